/*
 * Draws a row of tabs, one per MDI child sheet, under the MDI client area of a frame, and
 * activates a sheet when its tab is clicked. The subclassed client shrinks itself by margins the
 * workbook sets, which leaves a strip for the tabs. The client also passes activation and menu
 * refreshes on to the frame as WM_SEC_WORKBOOK_ACTIVATE. Sheets register in LoadFrame and leave in
 * OnDestroy, and each keeps its position in the workbook's vector as m_nTabIndex. Painting,
 * hit-testing, invalidation and tooltips all come from GetTabPolygon. It builds each tab from
 * m_rectLayout, which is the client's rectangle in frame coordinates and is refreshed by
 * RecalcLayout, and from the shared m_nTabWidth.
 */
#include <frames/syscolors.h>
#include <frames/workbook.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(SECWorkbook, SECMDIFrameWnd)
IMPLEMENT_DYNCREATE(SECWorksheet, SECMDIChildWnd)
IMPLEMENT_DYNCREATE(SECControlBarWorksheet, SECWorksheet)

// ------------------------------------------------------------ MDI client

BEGIN_MESSAGE_MAP(SECWorkbookClient, CWnd)
    ON_WM_WINDOWPOSCHANGING()
    ON_MESSAGE(WM_MDIACTIVATE, OnMDIActivate)
    ON_MESSAGE(WM_SEC_WORKBOOK_MENU, OnMenuRefreshed)
END_MESSAGE_MAP()

// The frame's layout gives the client the whole pane; the margins stay free.
void SECWorkbookClient::OnWindowPosChanging(WINDOWPOS* lpwndpos)
{
    // With SWP_NOMOVE set, x and y are ignored by the system, so they are shifted only when a move
    // really happens.
    if (!(lpwndpos->flags & SWP_NOMOVE))
    {
        lpwndpos->x += m_rectMargins.left;
        lpwndpos->y += m_rectMargins.top;
    }
    if (!(lpwndpos->flags & SWP_NOSIZE))
    {
        // Clamped at zero, so a frame smaller than its margins gives an empty client instead of a
        // negative size. Example: cy 20 with a bottom margin of 30 gives 0.
        lpwndpos->cx = std::max(0, lpwndpos->cx - (int)(m_rectMargins.left + m_rectMargins.right));
        lpwndpos->cy = std::max(0, lpwndpos->cy - (int)(m_rectMargins.top + m_rectMargins.bottom));
    }
    CWnd::OnWindowPosChanging(lpwndpos);
}

LRESULT SECWorkbookClient::OnMDIActivate(WPARAM wParam, LPARAM lParam)
{
    // When wParam and lParam are both -1, the handler answers 0 without calling the default
    // procedure and without notifying the frame.
    if (wParam == (WPARAM)-1 && lParam == (LPARAM)-1)
        return 0;
    // The default procedure runs first, so the frame's MDIGetActive already returns the newly
    // activated child when it handles the notice.
    LRESULT lResult = Default();
    GetParent()->SendMessage(WM_SEC_WORKBOOK_ACTIVATE, 0, 0);
    return lResult;
}

// SECWorksheet::OnUpdateFrameMenu sends this after a child's menu update, and the frame then
// checks again which sheet is active.
LRESULT SECWorkbookClient::OnMenuRefreshed(WPARAM, LPARAM)
{
    GetParent()->SendMessage(WM_SEC_WORKBOOK_ACTIVATE, 0, 0);
    return 0;
}

// --------------------------------------------------------------- workbook

BEGIN_MESSAGE_MAP(SECWorkbook, SECMDIFrameWnd)
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_MESSAGE(WM_SEC_WORKBOOK_ACTIVATE, OnSheetActivated)
    ON_WM_DESTROY()
    ON_COMMAND_RANGE(ID_VIEW_TOOLBAR, ID_VIEW_STATUS_BAR, OnToggleBar)
END_MESSAGE_MAP()

SECWorkbook::SECWorkbook()
    : m_bShowTabs(FALSE), m_bShowIcons(TRUE), m_pClient(NULL), m_nTabWidth(100), m_nActiveIndex(0),
      m_bToolTips(FALSE)
{
    // Sets m_pMdiFloatClass to SECControlBarWorksheet, a sheet type that repaints its own tab
    // after each layout.
    m_pMdiFloatClass = RUNTIME_CLASS(SECControlBarWorksheet);
}

SECWorkbook::~SECWorkbook()
{
    // OnDestroy also deletes the client and sets the pointer to NULL, so this delete only acts if
    // the window never reached OnDestroy.
    delete m_pClient;
}

BOOL SECWorkbook::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    if (!SECMDIFrameWnd::OnCreateClient(lpcs, pContext))
        return FALSE;
    // Created after the base class has made the MDI client window. Subclassing m_hWndMDIClient
    // routes the client's position changes and activation messages to SECWorkbookClient.
    m_pClient = new SECWorkbookClient;
    m_pClient->SubclassWindow(m_hWndMDIClient);
    // Falls back to ANSI_VAR_FONT when the stock GUI font is unavailable. The font is copied
    // through a LOGFONT so that m_font owns its own font object.
    HFONT hFont = (HFONT)::GetStockObject(DEFAULT_GUI_FONT);
    if (hFont == NULL)
        hFont = (HFONT)::GetStockObject(ANSI_VAR_FONT);
    LOGFONT lf;
    ::GetObject(hFont, sizeof(lf), &lf);
    m_font.CreateFontIndirect(&lf);
    // These pens draw the tab bevels and the client border. The system colours are read once, when
    // the frame is created.
    m_penWhite.CreatePen(PS_SOLID, 1, RGB(255, 255, 255));
    m_penBlack.CreatePen(PS_SOLID, 1, RGB(0, 0, 0));
    m_penShadow.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNSHADOW));
    m_penFace.CreatePen(PS_SOLID, 1, ::GetSysColor(COLOR_BTNFACE));
    // Called only after m_pClient exists, so the tab margin reaches the client.
    ShowTabs(TRUE);
    return TRUE;
}

void SECWorkbook::OnDestroy()
{
    // Unsubclassed before the delete, so the HWND no longer routes messages to the freed object.
    if (m_pClient != NULL && m_pClient->m_hWnd != NULL)
        m_pClient->UnsubclassWindow();
    delete m_pClient;
    m_pClient = NULL;
    SECMDIFrameWnd::OnDestroy();
}

void SECWorkbook::ShowTabs(BOOL bShow)
{
    m_bShowTabs = bShow;
    if (m_pClient != NULL)
        m_pClient->m_rectMargins.SetRect(0, 0, 0, bShow ? kTabHeight + kActiveLift + 2 : 0);
    if (m_hWnd != NULL)
    {
        // Skipped before the window exists, because ShowTabs can run before creation. RecalcLayout
        // applies the new margin to the client.
        RecalcLayout();
        Invalidate();
    }
}

void SECWorkbook::ShowIcons(BOOL bShow)
{
    m_bShowIcons = bShow;
    InvalidateTabs();
}

// Gives the client's window rectangle in frame client coordinates. RecalcLayout stores it as
// m_rectLayout, and OnEraseBkgnd excludes it.
CRect SECWorkbook::GetClientFrameRect() const
{
    CRect rect;
    ::GetWindowRect(m_hWndMDIClient, &rect);
    ScreenToClient(&rect);
    return rect;
}

BOOL SECWorkbook::UpdateTabWidth()
{
    int nOld = m_nTabWidth;
    // Removing the last sheet leaves the width as it was: there is no tab
    // to divide the client among.
    if (!m_sheets.empty())
        m_nTabWidth = std::min((m_rectLayout.Width() + 5) / (int)m_sheets.size(), (int)kMaxTabWidth);
    // TRUE tells callers that every tab has moved, so they repaint the whole strip instead of
    // starting at one tab.
    return m_nTabWidth != nOld;
}

void SECWorkbook::RecalcLayout(BOOL bNotify)
{
    // The base layout runs first, so the client is already in its new position when its rectangle
    // is read.
    SECMDIFrameWnd::RecalcLayout(bNotify);
    if (!m_bShowTabs || m_hWndMDIClient == NULL)
        return;
    CRect rect = GetClientFrameRect();
    // Tabs are recomputed only when the client rectangle changes, so layouts without a resize do
    // not repaint them.
    if (rect != m_rectLayout)
    {
        m_rectLayout = rect;
        UpdateTabWidth();
        InvalidateTabs();
    }
}

void SECWorkbook::InvalidateTabs(int nFrom)
{
    if (m_hWnd == NULL || !m_bShowTabs)
        return;
    CRect client;
    GetClientRect(&client);
    // With nFrom > 0 the strip starts at that tab's left edge, moved left by kActiveOverlap to
    // cover a widened neighbour. Example: left 0, nFrom 2, width 100 gives 200 - kActiveOverlap.
    // The strip runs to the frame's right and bottom edges.
    CRect strip(m_rectLayout.left + (nFrom > 0 ? nFrom * m_nTabWidth - kActiveOverlap : 0), m_rectLayout.bottom,
                client.right, client.bottom);
    InvalidateRect(&strip);
}

void SECWorkbook::InvalidateTab(SECWorksheet* pSheet)
{
    POINT points[7];
    int nCount = 0;
    if (m_hWnd == NULL || !GetTabPolygon(pSheet, points, nCount))
        return;
    // Builds the bounding rectangle of the polygon's vertices.
    CRect rect(points[0], points[0]);
    for (int i = 1; i < nCount; i++)
        rect |= CRect(points[i], points[i]);
    // Inflated so the rectangle also covers the wider, raised shape and the bevel lines the same
    // tab has when it is drawn in front.
    rect.InflateRect(kActiveOverlap, 1, kActiveOverlap + 1, kActiveLift + 1);
    InvalidateRect(&rect);
}

void SECWorkbook::AddSheet(SECWorksheet* pSheet)
{
    // The index is set before push_back, so it equals the sheet's position in the vector.
    pSheet->m_nTabIndex = (int)m_sheets.size();
    m_sheets.push_back(pSheet);
    // A changed width moves every tab and repaints the whole strip. Otherwise only the area from
    // the new tab onward is repainted.
    InvalidateTabs(UpdateTabWidth() ? 0 : pSheet->m_nTabIndex);
    // Tooltips are tried each time a sheet is added until enabling them succeeds once.
    if (!m_bToolTips)
        m_bToolTips = EnableToolTips(TRUE);
}

void SECWorkbook::RemoveSheet(SECWorksheet* pSheet)
{
    // A sheet that is not in the list is ignored.
    auto it = std::find(m_sheets.begin(), m_sheets.end(), pSheet);
    if (it == m_sheets.end())
        return;
    int nIndex = (int)(it - m_sheets.begin());
    m_sheets.erase(it);
    // Later sheets are renumbered so that each m_nTabIndex stays equal to its position in the
    // vector.
    for (int i = nIndex; i < (int)m_sheets.size(); i++)
        m_sheets[i]->m_nTabIndex = i;
    // The active index is clamped to the last sheet. An empty list gives 0.
    if (m_nActiveIndex >= (int)m_sheets.size())
        m_nActiveIndex = std::max(0, (int)m_sheets.size() - 1);
    InvalidateTabs(UpdateTabWidth() ? 0 : nIndex);
}

// Compares indexes, not pointers. After a removal, whichever sheet moves into the active slot
// counts as active until OnSheetActivated runs.
BOOL SECWorkbook::IsActiveSheet(SECWorksheet* pSheet) const
{
    return pSheet->m_nTabIndex == m_nActiveIndex;
}

// A hidden sheet has no tab. The method then returns FALSE with nCount set to 0.
BOOL SECWorkbook::GetTabPolygon(SECWorksheet* pSheet, POINT* pPoints, int& nCount)
{
    nCount = 0;
    if (!pSheet->IsWindowVisible())
        return FALSE;
    // Hidden sheets before this one take no slot, so the visible tabs close up. Example: index 3
    // with one hidden sheet before it is drawn in slot 2.
    int nHiddenBefore = 0;
    for (int i = 0; i < pSheet->m_nTabIndex; i++)
        nHiddenBefore += m_sheets[i]->IsWindowVisible() ? 0 : 1;
    // A pressed tab takes the front shape during a click, before activation finishes.
    BOOL bFront = IsActiveSheet(pSheet) || pSheet->m_bPressed;
    // A front tab is kActiveOverlap wider, is shifted left by half of that so it stays centred,
    // and is kActiveLift taller.
    int x0 = m_rectLayout.left + (pSheet->m_nTabIndex - nHiddenBefore) * m_nTabWidth - (bFront ? kActiveOverlap / 2 : 0);
    int y0 = m_rectLayout.bottom + 1;
    int cx = m_nTabWidth + (bFront ? kActiveOverlap : 0);
    int cy = kTabHeight + (bFront ? kActiveLift : 0);
    // Seven points, with the last repeating the first: down the left edge, along the lower-left
    // bevel, across the bottom, up the lower-right bevel, then up the right edge. Points 2 to 4
    // mark the text and tooltip bounds.
    const POINT points[7] = { { x0, y0 },
                              { x0, y0 + cy - kBevel },
                              { x0 + kBevel, y0 + cy },
                              { x0 + cx - kBevel, y0 + cy },
                              { x0 + cx, y0 + cy - kBevel },
                              { x0 + cx, y0 },
                              { x0, y0 } };
    std::copy(points, points + 7, pPoints);
    nCount = 7;
    return TRUE;
}

BOOL SECWorkbook::GetTabRegion(SECWorksheet* pSheet, CRgn& region, POINT* pPoints)
{
    int nCount = 0;
    // A region is created only when the polygon exists. pPoints must have room for seven points.
    return GetTabPolygon(pSheet, pPoints, nCount) && region.CreatePolygonRgn(pPoints, nCount, WINDING);
}

void SECWorkbook::GetTabTextRect(const POINT* pPoints, int nIconWidth, CRect& rect)
{
    // Horizontally the text sits between the left bevel plus the icon width plus 3 and the right
    // bevel minus 2. Vertically it spans from the tab's top to its bottom.
    rect.SetRect(pPoints[2].x + nIconWidth + 3, pPoints[0].y, pPoints[4].x - 2, pPoints[3].y);
}

CString SECWorkbook::GetSheetTitle(SECWorksheet* pSheet)
{
    // The active document's title is preferred, and the window text is used when there is no
    // document.
    if (CDocument* pDoc = pSheet->GetActiveDocument())
        return pDoc->GetTitle();
    CString strTitle;
    pSheet->GetWindowText(strTitle);
    return strTitle;
}

HICON SECWorkbook::GetSheetIcon(SECWorksheet* pSheet)
{
    // When icons are off, NULL is returned, so the text rectangle also takes back the icon's
    // width.
    return m_bShowIcons ? pSheet->m_hIcon : NULL;
}

void SECWorkbook::SetSheetIcon(SECWorksheet* pSheet, HICON hIcon, BOOL bRedraw)
{
    // The sheet's destructor destroys m_hIcon, so the handle set here is released together with
    // the sheet.
    pSheet->m_hIcon = hIcon;
    if (bRedraw)
        InvalidateTab(pSheet);
}

CString SECWorkbook::ShortenTitle(CDC* pDC, const CString& strTitle, int nWidth)
{
    // Example: "Workbook1" (9 characters) starts with nKeep 6, so "Workbo..." is tried, then
    // "Workb...", and so on. The loop stops when the text fits, when it is shorter than 4
    // characters, or when nKeep drops below 0. A title under 4 characters is never shortened.
    CString strShown = strTitle;
    // Each step keeps one character fewer of the title before the "...".
    for (int nKeep = strTitle.GetLength() - 3;
         strShown.GetLength() >= 4 && pDC->GetTextExtent(strShown).cx > nWidth && nKeep >= 0; nKeep--)
        strShown = strTitle.Left(nKeep) + TEXT("...");
    return strShown;
}

BOOL SECWorkbook::TabTextFits(SECWorksheet* pSheet)
{
    POINT points[7];
    int nCount = 0;
    if (!GetTabPolygon(pSheet, points, nCount))
        return TRUE;
    CRect rect;
    GetTabTextRect(points, GetSheetIcon(pSheet) != NULL ? kIconSize : 0, rect);
    // Measured with m_font, the font OnPaint uses, so the test matches what is drawn.
    CClientDC dc(this);
    CFont* pOldFont = dc.SelectObject(&m_font);
    BOOL bFits = dc.GetTextExtent(GetSheetTitle(pSheet)).cx <= rect.Width();
    dc.SelectObject(pOldFont);
    return bFits;
}

void SECWorkbook::DrawTab(CDC* pDC, SECWorksheet* pSheet)
{
    POINT p[7];
    CRgn region;
    if (!GetTabRegion(pSheet, region, p))
        return;
    // Fills the tab with the button face, then draws a white edge down the left side and a shadow
    // line one pixel inside the bottom and right. A black outline goes last.
    CBrush face(::GetSysColor(COLOR_BTNFACE));
    pDC->FillRgn(&region, &face);
    CPen* pOldPen = pDC->SelectObject(&m_penWhite);
    pDC->MoveTo(p[0].x, p[0].y);
    pDC->LineTo(p[1].x, p[1].y);
    pDC->LineTo(p[2].x, p[2].y);
    pDC->SelectObject(&m_penShadow);
    pDC->MoveTo(p[2].x, p[2].y - 1);
    pDC->LineTo(p[3].x - 1, p[3].y - 1);
    pDC->LineTo(p[4].x - 1, p[4].y - 1);
    pDC->LineTo(p[5].x - 1, p[5].y);
    pDC->SelectObject(&m_penBlack);
    pDC->MoveTo(p[2].x, p[2].y);
    pDC->LineTo(p[3].x, p[3].y);
    pDC->LineTo(p[4].x, p[4].y);
    pDC->LineTo(p[5].x, p[5].y - 1);
    pDC->SelectObject(pOldPen);
}

void SECWorkbook::DrawClientBorder(CDC* pDC)
{
    CRect rect = m_rectLayout;
    rect.InflateRect(1, 1);
    // Draws a 3D frame one pixel outside the client, then a black line along the client's bottom
    // edge, where the tabs hang.
    pDC->Draw3dRect(&rect, ::GetSysColor(COLOR_BTNSHADOW), ::GetSysColor(COLOR_BTNHIGHLIGHT));
    CPen* pOldPen = pDC->SelectObject(&m_penBlack);
    pDC->MoveTo(m_rectLayout.left, m_rectLayout.bottom);
    pDC->LineTo(m_rectLayout.right, m_rectLayout.bottom);
    pDC->SelectObject(pOldPen);
}

void SECWorkbook::DrawTabLabel(CDC* pDC, SECWorksheet* pSheet)
{
    POINT p[7];
    int nCount = 0;
    if (!GetTabPolygon(pSheet, p, nCount))
        return;
    HICON hIcon = GetSheetIcon(pSheet);
    if (hIcon != NULL)
        ::DrawIconEx(pDC->m_hDC, p[2].x + 1, p[0].y + 4, hIcon, kIconSize, kIconSize, 0, NULL, DI_NORMAL);
    CRect rect;
    GetTabTextRect(p, hIcon != NULL ? kIconSize : 0, rect);
    CString strShown = ShortenTitle(pDC, GetSheetTitle(pSheet), rect.Width());
    pDC->DrawText(strShown, &rect, DT_CENTER | DT_SINGLELINE | DT_VCENTER);
}

// Everything except the MDI client rectangle is painted in button face. The client area is left to
// the client window.
BOOL SECWorkbook::OnEraseBkgnd(CDC* pDC)
{
    CRect client;
    GetClientRect(&client);
    CRect mdi = GetClientFrameRect();
    pDC->ExcludeClipRect(&mdi);
    pDC->FillSolidRect(&client, ::GetSysColor(COLOR_BTNFACE));
    return TRUE;
}

void SECWorkbook::OnPaint()
{
    CPaintDC dc(this);
    // The paint DC is still created, so the update region is validated even when nothing is drawn.
    if (!m_bShowTabs || m_rectLayout.IsRectEmpty())
        return;
    dc.SetBkMode(TRANSPARENT);
    dc.SetTextColor(::GetSysColor(COLOR_BTNTEXT));
    CFont* pOldFont = dc.SelectObject(&m_font);
    SECWorksheet* pActive = NULL;
    // Tabs are drawn in list order, so each tab overlaps the one before it.
    for (SECWorksheet* pSheet : m_sheets)
    {
        DrawTab(&dc, pSheet);
        DrawTabLabel(&dc, pSheet);
        if (IsActiveSheet(pSheet))
            pActive = pSheet;
    }
    // The border is drawn over the tops of the inactive tabs. The active tab is then drawn again
    // so it sits in front and covers the border beneath it.
    DrawClientBorder(&dc);
    if (pActive != NULL)
    {
        DrawTab(&dc, pActive);
        DrawTabLabel(&dc, pActive);
    }
    dc.SelectObject(pOldFont);
}

SECWorksheet* SECWorkbook::SheetAt(CPoint point)
{
    // The active tab lies in front: it is asked first.
    std::vector<SECWorksheet*> order(m_sheets);
    // Works on a copy, so m_sheets keeps its order. stable_partition moves the active sheet to the
    // front, so in an overlap the active tab wins the click.
    std::stable_partition(order.begin(), order.end(), [this](SECWorksheet* p) { return IsActiveSheet(p); });
    for (SECWorksheet* pSheet : order)
    {
        POINT p[7];
        CRgn region;
        if (GetTabRegion(pSheet, region, p) && ::PtInRegion(region, point.x, point.y))
            return pSheet;
    }
    return NULL;
}

void SECWorkbook::OnLButtonDown(UINT nFlags, CPoint point)
{
    SECWorksheet* pSheet = SheetAt(point);
    // A click on the active tab, or on a tab that CanActivateSheet refuses, only reaches the base
    // handler.
    if (pSheet != NULL && !IsActiveSheet(pSheet) && CanActivateSheet(pSheet))
    {
        // The pressed shape is painted at once through UpdateWindow, before MDIActivate runs.
        pSheet->m_bPressed = TRUE;
        InvalidateTab(pSheet);
        UpdateWindow();
        pSheet->MDIActivate();
    }
    SECMDIFrameWnd::OnLButtonDown(nFlags, point);
}

void SECWorkbook::OnLButtonUp(UINT nFlags, CPoint point)
{
    // Releasing the button clears every pressed flag, wherever the pointer is.
    for (SECWorksheet* pSheet : m_sheets)
    {
        if (pSheet->m_bPressed)
        {
            pSheet->m_bPressed = FALSE;
            InvalidateTab(pSheet);
        }
    }
    SECMDIFrameWnd::OnLButtonUp(nFlags, point);
}

LRESULT SECWorkbook::OnSheetActivated(WPARAM, LPARAM)
{
    // Nothing happens when no worksheet is active or when the active one already holds
    // m_nActiveIndex.
    SECWorksheet* pActive = DYNAMIC_DOWNCAST(SECWorksheet, MDIGetActive());
    if (pActive == NULL || pActive->m_nTabIndex == m_nActiveIndex)
        return 0;
    // Guarded so an index past the end of the vector is never read.
    if (m_nActiveIndex < (int)m_sheets.size())
        InvalidateTab(m_sheets[m_nActiveIndex]);
    m_nActiveIndex = pActive->m_nTabIndex;
    InvalidateTab(pActive);
    // The immediate repaint is skipped when the active sheet is maximized.
    if (!pActive->IsZoomed())
        UpdateWindow();
    return 0;
}

void SECWorkbook::OnToggleBar(UINT nID)
{
    // Toggles the control bar that has the command's ID, without delaying the layout.
    if (CControlBar* pBar = GetControlBar(nID))
        ShowControlBar(pBar, !pBar->IsWindowVisible(), FALSE);
}

INT_PTR SECWorkbook::OnToolHitTest(CPoint point, TOOLINFO* pTI) const
{
    // const_cast is needed because the hit-test helpers are non-const.
    auto* pThis = const_cast<SECWorkbook*>(this);
    SECWorksheet* pSheet = pThis->SheetAt(point);
    // Only tabs whose title does not fit get a tooltip. -1 reports that there is no tool at the
    // point.
    if (pSheet == NULL || pThis->TabTextFits(pSheet))
        return -1;
    POINT p[7];
    int nCount = 0;
    pThis->GetTabPolygon(pSheet, p, nCount);
    if (pTI != NULL)
    {
        CString strTitle = pThis->GetSheetTitle(pSheet);
        pTI->hwnd = m_hWnd;
        // The ID is the tab index plus 1, so 0 is never used. It is also the return value, so
        // moving from one tab to another changes the tool.
        pTI->uId = (UINT_PTR)(pSheet->m_nTabIndex + 1);
        pTI->uFlags = 0;
        ::SetRect(&pTI->rect, p[0].x, p[0].y, p[4].x, p[3].y);
        // The buffer is sized for the title plus its terminator.
        pTI->lpszText = (LPTSTR)malloc((strTitle.GetLength() + 1) * sizeof(TCHAR));
        lstrcpy(pTI->lpszText, strTitle);
    }
    return pSheet->m_nTabIndex + 1;
}

// -------------------------------------------------------------- worksheet

BEGIN_MESSAGE_MAP(SECWorksheet, SECMDIChildWnd)
    ON_WM_DESTROY()
    ON_WM_SHOWWINDOW()
END_MESSAGE_MAP()

SECWorksheet::SECWorksheet() : m_hIcon(NULL), m_nTabIndex(0), m_bPressed(FALSE)
{
}

SECWorksheet::~SECWorksheet()
{
    // Destroys the icon that LoadFrame or SetSheetIcon gave this sheet.
    if (m_hIcon != NULL)
        ::DestroyIcon(m_hIcon);
}

SECWorkbook* SECWorksheet::GetWorkbook() const
{
    return DYNAMIC_DOWNCAST(SECWorkbook, GetMDIFrame());
}

BOOL SECWorksheet::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    if (!SECMDIChildWnd::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    // Only sheets whose MDI frame is a workbook register a tab.
    if (SECWorkbook* pBook = GetWorkbook())
    {
        pBook->AddSheet(this);
        // The icon comes from the resource with the frame's ID, at kIconSize. When there is none,
        // the handle is NULL and no icon is drawn.
        m_hIcon = (HICON)::LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nIDResource), IMAGE_ICON,
                                     SECWorkbook::kIconSize, SECWorkbook::kIconSize, 0);
    }
    return TRUE;
}

void SECWorksheet::OnUpdateFrameTitle(BOOL bAddToTitle)
{
    // The tab shows the title, so it is repainted after each title update.
    SECMDIChildWnd::OnUpdateFrameTitle(bAddToTitle);
    if (SECWorkbook* pBook = GetWorkbook())
        pBook->InvalidateTab(this);
}

void SECWorksheet::OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt)
{
    SECMDIChildWnd::OnUpdateFrameMenu(bActivate, pActivateWnd, hMenuAlt);
    // Sent to the MDI client, which passes it on to the frame as an activation notice.
    if (CMDIFrameWnd* pFrame = GetMDIFrame())
        ::SendMessage(pFrame->m_hWndMDIClient, WM_SEC_WORKBOOK_MENU, 0, 0);
}

void SECWorksheet::OnDestroy()
{
    // The sheet deregisters before the base destroy runs.
    if (SECWorkbook* pBook = GetWorkbook())
        pBook->RemoveSheet(this);
    SECMDIChildWnd::OnDestroy();
}

void SECWorksheet::OnShowWindow(BOOL bShow, UINT nStatus)
{
    SECMDIChildWnd::OnShowWindow(bShow, nStatus);
    // Showing or hiding a sheet shifts the tabs after it, so the strip is repainted from this tab
    // onward.
    if (SECWorkbook* pBook = GetWorkbook())
        pBook->InvalidateTabs(m_nTabIndex);
}

// ------------------------------------------------- sheets that float bars

BEGIN_MESSAGE_MAP(SECControlBarWorksheet, SECWorksheet)
    SEC_FLOAT_BAR_CHILD_MESSAGES()
END_MESSAGE_MAP()

void SECControlBarWorksheet::RecalcLayout(BOOL bNotify)
{
    // A layout change in a floating-bar sheet repaints its tab.
    SECFloatBarChild<SECWorksheet>::RecalcLayout(bNotify);
    if (SECWorkbook* pBook = GetWorkbook())
        pBook->InvalidateTab(this);
}
