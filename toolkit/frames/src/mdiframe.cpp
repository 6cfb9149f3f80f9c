#include <frames/controlbar.h>
#include <frames/dockcontext.h>
#include <frames/dockstate.h>
#include <frames/mdiframe.h>
#include <frames/syscolors.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(SECMDIFrameWnd, CMDIFrameWnd)

const UINT WM_SECGETMENU = ::RegisterWindowMessage(TEXT("WM_SECGETMENU"));
const CPoint SECMDIFrameWnd::s_ptFirstMdiFloat(30, 30);
const CSize SECMDIFrameWnd::s_sizeMdiFloatStep(20, 23);
const int SECMDIFrameWnd::s_nMdiFloatMargin = 30;

namespace
{
const struct
{
    UINT nID;
    DWORD dwAlign;
} kSides[] = {
    { AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP },
    { AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM },
    { AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT },
    { AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT },
};

// The window style of the MDI children that float bars.
const DWORD kMdiFloatStyle = WS_CHILD | WS_CLIPCHILDREN | WS_CAPTION | WS_SYSMENU | WS_THICKFRAME;

// A dynamic bar floats top-aligned, whatever side it left.
DWORD FloatStyleFor(CControlBar* pBar, DWORD dwStyle)
{
    if (pBar->m_dwStyle & CBRS_SIZE_DYNAMIC)
    {
        dwStyle |= CBRS_SIZE_DYNAMIC;
        if (dwStyle & CBRS_ORIENT_VERT)
            dwStyle = (dwStyle & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_TOP;
    }
    return dwStyle;
}

// The frame of pBar when the bar floats alone in a frame of kind pClass
// aligned as dwStyle asks.
CFrameWnd* LoneFloatingFrame(CControlBar* pBar, DWORD dwStyle, CRuntimeClass* pClass)
{
    CDockBar* pDockBar = pBar->m_pDockBar;
    if (pDockBar == NULL || !pDockBar->m_bFloating || pDockBar->GetDockedCount() != 1 ||
        (pDockBar->m_dwStyle & CBRS_ALIGN_ANY) != (dwStyle & CBRS_ALIGN_ANY))
        return NULL;
    CFrameWnd* pFrame = pDockBar->GetParentFrame();
    return pFrame != NULL && pFrame->IsKindOf(pClass) ? pFrame : NULL;
}

void DrawCaptionText(CDC* pDC, const CString& text, CFont& font, COLORREF colour, CRect rect)
{
    CFont* pOld = pDC->SelectObject(&font);
    pDC->SetTextColor(colour);
    pDC->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SelectObject(pOld);
}

int TextWidth(CDC* pDC, const CString& text, CFont& font)
{
    CFont* pOld = pDC->SelectObject(&font);
    int cx = pDC->GetTextExtent(text).cx;
    pDC->SelectObject(pOld);
    return cx;
}
}  // namespace

BEGIN_MESSAGE_MAP(SECMDIFrameWnd, CMDIFrameWnd)
    ON_MESSAGE(WM_NCACTIVATE, OnNcActivate)
    ON_WM_NCPAINT()
    ON_MESSAGE(WM_SETTEXT, OnSetText)
    ON_WM_ENABLE()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_SEC_EXTENDCONTEXTMENU, OnExtendContextMenu)
    ON_REGISTERED_MESSAGE(WM_SECGETMENU, OnGetMenu)
END_MESSAGE_MAP()

SECMDIFrameWnd::SECMDIFrameWnd()
    : m_pMdiFloatClass(RUNTIME_CLASS(SECControlBarMDIChildWnd)), m_ptNextMdiFloat(s_ptFirstMdiFloat),
      m_pActiveFloatingFrame(NULL), m_nCaptionAlignment(0), m_bCaptionActive(FALSE), m_bCustomCaption(FALSE),
      m_bMdiFloatInProgress(FALSE), m_rectLastView(0, 0, 0, 0), m_bWin4(LOBYTE(LOWORD(::GetVersion())) >= 4)
{
    // EnableDocking makes toolkit dock bars; floated bars get toolkit frames.
    m_pDockBarClass = RUNTIME_CLASS(SECDockBar);
    m_pFloatingFrameClass = RUNTIME_CLASS(SECMiniDockFrameWnd);
}

SECMDIFrameWnd::~SECMDIFrameWnd()
{
    while (!m_listCreatedBars.IsEmpty())
        delete (CControlBar*)m_listCreatedBars.RemoveHead();
    for (POSITION pos = m_mapTemplateMenus.GetStartPosition(); pos != NULL;)
    {
        UINT nID;
        HMENU hMenu;
        m_mapTemplateMenus.GetNextAssoc(pos, nID, hMenu);
        ::DestroyMenu(hMenu);
    }
}

// ---------------------------------------------------------------- docking

CDockBar* SECMDIFrameWnd::DockBarFor(CControlBar* pBar, UINT nDockBarID)
{
    if (nDockBarID != 0)
    {
        if (CDockBar* pDockBar = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(nDockBarID)))
            return pDockBar;
    }
    for (const auto& side : kSides)
    {
        if (pBar->m_dwStyle & side.dwAlign)
        {
            if (CDockBar* pDockBar = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(side.nID)))
                return pDockBar;
        }
    }
    return FindDockBar(pBar, 0);
}

void SECMDIFrameWnd::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeDock();
    if (pDockBar == NULL)
        pDockBar = DockBarFor(pBar, 0);
    if (pDockBar != NULL)
    {
        pBar->m_pDockSite = this;
        pDockBar->DockControlBar(pBar, lpRect);
    }
    if (pSEC != NULL)
        pSEC->OnAfterDock();
}

void SECMDIFrameWnd::ReDockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeDock();
    // Without a dock bar, the side that kept the bar's place.
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    for (const auto& side : kSides)
    {
        CDockBar* pSide = DYNAMIC_DOWNCAST(CDockBar, GetControlBar(side.nID));
        for (int i = 1; pDockBar == NULL && pSide != NULL && i < (int)pSide->m_arrBars.GetSize(); ++i)
        {
            if (CDockBar::IsPlaceholder(pSide->m_arrBars[i]) && (UINT)(UINT_PTR)pSide->m_arrBars[i] == nID)
                pDockBar = pSide;
        }
    }
    if (pDockBar == NULL)
        pDockBar = DockBarFor(pBar, 0);
    if (pDockBar != NULL)
    {
        pBar->m_pDockSite = this;
        if (SECDockBar* pSECDockBar = DYNAMIC_DOWNCAST(SECDockBar, pDockBar))
            pSECDockBar->ReDockControlBar(pBar, lpRect);
        else
            pDockBar->DockControlBar(pBar, lpRect);
    }
    if (pSEC != NULL)
        pSEC->OnAfterDock();
}

void SECMDIFrameWnd::DockControlBarAtPosition(CControlBar* pBar, UINT nDockBarID, const SECDockPos& pos,
                                              float fProportion, int nThickness)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeDock();
    CDockBar* pDockBar = DockBarFor(pBar, nDockBarID);
    if (pSEC != NULL)
        pSEC->m_fRowProportion = fProportion;
    if (pDockBar != NULL && nThickness > 0)
    {
        // The thickness across the dock bar the bar goes to.
        DWORD dwMode = (pDockBar->m_dwStyle & CBRS_ORIENT_HORZ) ? LM_HORZ | LM_HORZDOCK | LM_LENGTHY : LM_VERTDOCK;
        pBar->CalcDynamicLayout(nThickness, dwMode | LM_COMMIT);
    }
    pBar->m_pDockSite = this;
    if (SECDockBar* pSECDockBar = DYNAMIC_DOWNCAST(SECDockBar, pDockBar))
        pSECDockBar->DockControlBarAt(pBar, pos);
    else if (pDockBar != NULL)
        pDockBar->DockControlBar(pBar);
    if (pSEC != NULL)
        pSEC->OnAfterDock();
}

void SECMDIFrameWnd::DockControlBarEx(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow, float fProportion,
                                      int nThickness)
{
    DockControlBarAtPosition(pBar, nDockBarID, { nRow, nCol, 0 }, fProportion, nThickness);
}

// --------------------------------------------------------------- floating

void SECMDIFrameWnd::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    if (auto* pMini = DYNAMIC_DOWNCAST(SECMiniDockFrameWnd,
                                       LoneFloatingFrame(pBar, dwStyle, RUNTIME_CLASS(SECMiniDockFrameWnd))))
    {
        pMini->RecalcLayoutAndMove(point.x, point.y);
        pMini->UpdateWindow();
        return;
    }
    FloatInNewFrame(pBar, point, dwStyle);
}

void SECMDIFrameWnd::FloatControlBarFromMdi(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    FloatInNewFrame(pBar, point, dwStyle);
}

void SECMDIFrameWnd::FloatInNewFrame(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeFloat();
    CMiniDockFrameWnd* pMini = CreateFloatingFrame(FloatStyleFor(pBar, dwStyle));
    CDockBar* pDockBar = pMini != NULL ? pMini->GetFloatingDockBar() : NULL;
    if (pDockBar != NULL)
    {
        pBar->m_pDockSite = this;
        pDockBar->DockControlBar(pBar);
        if (auto* pSECMini = DYNAMIC_DOWNCAST(SECMiniDockFrameWnd, pMini))
        {
            if (pSEC != NULL && !(pSEC->m_dwExStyle & CBRS_EX_FIXEDSIZE))
                pSECMini->EnableFreeSizing();
            pSECMini->RecalcLayoutAndMove(point.x, point.y);
        }
        pMini->UpdateWindow();
        DelayRecalcLayout();
    }
    else if (pMini != NULL)
    {
        pMini->DestroyWindow();
    }
    if (pSEC != NULL)
        pSEC->OnAfterFloat();
}

SECControlBarMDIChildWnd* SECMDIFrameWnd::CreateMdiFloatingFrame(DWORD dwStyle)
{
    (void)dwStyle;  // the child's dock bar takes its own alignment
    auto* pChild = (SECControlBarMDIChildWnd*)m_pMdiFloatClass->CreateObject();
    if (pChild == NULL)
        AfxThrowMemoryException();
    if (!pChild->LoadFrame(IDR_SEC_MDIFLOAT, kMdiFloatStyle, this, NULL))
    {
        if (pChild->m_hWnd == NULL)
            delete pChild;  // a child with a window deleted itself with it
        return NULL;
    }
    return pChild;
}

void SECMDIFrameWnd::FloatControlBarInMdiChild(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeMdiFloat();
    CWnd* pClient = CWnd::FromHandle(m_hWndMDIClient);
    CRect client;
    pClient->GetWindowRect(&client);
    if (point.x < 0 || point.y < 0)
    {
        point = m_ptNextMdiFloat;
        m_ptNextMdiFloat += s_sizeMdiFloatStep;
        if (m_ptNextMdiFloat.x > client.Width() - s_nMdiFloatMargin)
            m_ptNextMdiFloat.x = s_ptFirstMdiFloat.x;
        if (m_ptNextMdiFloat.y > client.Height() - s_nMdiFloatMargin)
            m_ptNextMdiFloat.y = s_ptFirstMdiFloat.y;
    }
    else
    {
        pClient->ScreenToClient(&point);
    }
    point.x = std::max(0L, std::min(point.x, (LONG)client.Width()));
    point.y = std::max(0L, std::min(point.y, (LONG)client.Height() - s_nMdiFloatMargin));

    if (CFrameWnd* pChild = LoneFloatingFrame(pBar, dwStyle, RUNTIME_CLASS(SECControlBarMDIChildWnd)))
    {
        pChild->SetWindowPos(NULL, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pChild->RecalcLayout();
        pChild->UpdateWindow();
    }
    else if (SECControlBarMDIChildWnd* pNew = CreateMdiFloatingFrame(FloatStyleFor(pBar, dwStyle)))
    {
        pBar->m_pDockSite = this;
        pNew->m_wndSECDockBar.DockControlBar(pBar);
        pNew->SizeToBars();
        pNew->SetWindowPos(NULL, point.x, point.y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
        pNew->RecalcLayout();
        pNew->UpdateWindow();
        DelayRecalcLayout();
    }
    if (pSEC != NULL)
        pSEC->OnAfterMdiFloat();
}

// ------------------------------------------------- active floating frame

void SECMDIFrameWnd::SetActiveFloatingFrame(CFrameWnd* pFrame)
{
    if (pFrame == m_pActiveFloatingFrame)
        return;
    DeactivateFloatingFrame(FALSE);
    if (pFrame != NULL)
    {
        pFrame->SendMessage(WM_NCACTIVATE, TRUE, 0);
        ::SendMessage(m_hWndMDIClient, WM_NCACTIVATE, FALSE, 0);
    }
    m_pActiveFloatingFrame = pFrame;
    OnUpdateFrameTitle(TRUE);
}

void SECMDIFrameWnd::DeactivateFloatingFrame(BOOL bActivateClient)
{
    if (m_pActiveFloatingFrame != NULL)
    {
        if (::IsWindow(m_pActiveFloatingFrame->m_hWnd))
            m_pActiveFloatingFrame->SendMessage(WM_NCACTIVATE, FALSE, 0);
        m_pActiveFloatingFrame = NULL;
    }
    if (bActivateClient)
        ::SendMessage(m_hWndMDIClient, WM_NCACTIVATE, TRUE, 0);
}

CFrameWnd* SECMDIFrameWnd::GetActiveFrame()
{
    return m_pActiveFloatingFrame != NULL ? m_pActiveFloatingFrame : CMDIFrameWnd::GetActiveFrame();
}

BOOL SECMDIFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (m_pActiveFloatingFrame != NULL && m_pActiveFloatingFrame->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CMDIFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// ----------------------------------------------------------------- layout

void SECMDIFrameWnd::RecalcLayout(BOOL bNotify)
{
    CMDIFrameWnd::RecalcLayout(bNotify);
    if (m_rectLastView.Width() <= 0 || m_rectLastView.Height() <= 0)
    {
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    else
    {
        for (const auto& side : kSides)
        {
            if (SECDockBar* pDockBar = DYNAMIC_DOWNCAST(SECDockBar, GetControlBar(side.nID)))
                pDockBar->RepaintChangedBars();
        }
    }
    RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, reposQuery, &m_rectLastView);
}

void SECMDIFrameWnd::OnSysColorChange()
{
    g_sysColors.UpdateSysColors();
    CMDIFrameWnd::OnSysColorChange();
}

// -------------------------------------------------------------- bar state

void SECMDIFrameWnd::SaveBarState(LPCTSTR lpszProfileName)
{
    SECDockState state;
    if (!state.GetState(this))
        return;
    state.CleanUpBarIds();
    state.SaveState(lpszProfileName);
}

BOOL SECMDIFrameWnd::LoadBarState(LPCTSTR lpszProfileName)
{
    SECDockState state;
    state.m_pCreatedBars = &m_listCreatedBars;
    if (AfxGetApp() != NULL && AfxGetApp()->m_pMainWnd == NULL)
        AfxGetApp()->m_pMainWnd = this;
    return state.LoadState(lpszProfileName) && state.SetState(this);
}

// ------------------------------------------------------------------ menus

HMENU SECMDIFrameWnd::GetTemplateMenu(UINT nIDResource)
{
    if (CWinApp* pApp = AfxGetApp())
    {
        for (POSITION pos = pApp->GetFirstDocTemplatePosition(); pos != NULL;)
        {
            auto* pTemplate = DYNAMIC_DOWNCAST(CMultiDocTemplate, pApp->GetNextDocTemplate(pos));
            if (pTemplate != NULL && pTemplate->GetResourceID() == nIDResource)
                return pTemplate->m_hMenuShared;
        }
    }
    HMENU hMenu = NULL;
    return m_mapTemplateMenus.Lookup(nIDResource, hMenu) ? hMenu : NULL;
}

LRESULT SECMDIFrameWnd::OnGetMenu(WPARAM wParam, LPARAM lParam)
{
    HMENU hMenu = GetTemplateMenu((UINT)wParam);
    return hMenu != NULL ? (LRESULT)::GetSubMenu(hMenu, (int)lParam) : 0;
}

// A bar's context menu: Float In Main Window for a bar that may float as an
// MDI child; docking is not offered while it does.
LRESULT SECMDIFrameWnd::OnExtendContextMenu(WPARAM wParam, LPARAM lParam)
{
    auto* pBar = DYNAMIC_DOWNCAST(SECControlBar, (CObject*)wParam);
    CMenu* pMenu = (CMenu*)lParam;
    if (pBar == NULL || pMenu == NULL)
        return 0;
    BOOL bMdiFloating = pBar->IsMdiFloating();
    if (bMdiFloating)
        pMenu->EnableMenuItem(ID_SEC_ALLOWDOCKING, MF_BYCOMMAND | MF_GRAYED);
    if (pBar->m_dwExStyle & CBRS_EX_ALLOW_MDI_FLOAT)
    {
        pMenu->AppendMenu(MF_SEPARATOR, 0, (LPCTSTR)NULL);
        pMenu->AppendMenu(MF_STRING | (bMdiFloating ? MF_CHECKED : 0), ID_SEC_FLOAT_MDI,
                          SECLoadString(ID_SEC_FLOAT_MDI));
    }
    return 0;
}

// ---------------------------------------------------------------- caption

BOOL SECMDIFrameWnd::EnableCustomCaption(BOOL bEnable, BOOL bRedraw)
{
    if (!m_bWin4)
        return FALSE;
    BOOL bOld = m_bCustomCaption;
    m_bCustomCaption = bEnable;
    if (m_hWnd != NULL)
    {
        if (bRedraw)
            PostMessage(WM_NCPAINT, 1, 0);
        PostMessage(WM_NCACTIVATE, ::GetActiveWindow() == m_hWnd, 0);
    }
    return bOld;
}

void SECMDIFrameWnd::CreateCaptionFontItalic(CFont& font)
{
    NONCLIENTMETRICS metrics = {};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    metrics.lfCaptionFont.lfItalic = TRUE;
    font.CreateFontIndirect(&metrics.lfCaptionFont);
}

void SECMDIFrameWnd::CreateCaptionFont(CFont& font)
{
    NONCLIENTMETRICS metrics = {};
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    font.CreateFontIndirect(&metrics.lfCaptionFont);
}

CRect SECMDIFrameWnd::GetCaptionRect()
{
    CRect window;
    GetWindowRect(&window);
    DWORD dwStyle = GetStyle();
    int cxSize = ::GetSystemMetrics(SM_CXSIZE);
    CRect rect;
    rect.left = ::GetSystemMetrics(SM_CXFRAME);
    rect.top = ::GetSystemMetrics(SM_CYFRAME) - ((dwStyle & WS_THICKFRAME) ? 0 : 1);
    rect.right = window.Width() - cxSize - 1;
    rect.bottom = rect.top + ::GetSystemMetrics(SM_CYSIZE);
    if (m_bWin4)
    {
        CMenu* pSysMenu = GetSystemMenu(FALSE);
        BOOL bClose = pSysMenu != NULL && !(pSysMenu->GetMenuState(SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
        int nButtons = ((dwStyle & WS_MINIMIZEBOX) ? 1 : 0) + ((dwStyle & WS_MAXIMIZEBOX) ? 1 : 0) + (bClose ? 1 : 0);
        rect.right -= nButtons * cxSize;
        if (dwStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))
            rect.right -= ::GetSystemMetrics(SM_CXBORDER);
    }
    return rect;
}

void SECMDIFrameWnd::FillGradient(CDC* pDC, const CRect& rect, COLORREF crFrom, COLORREF crTo, int nBands)
{
    int nWidth = rect.Width();
    int n = std::min(nBands, nWidth);
    if (n <= 0)
        return;
    int nBandWidth = nWidth / n;
    // Channels in 1/256ths, each band a step further towards crTo.
    int from[3] = { GetRValue(crFrom), GetGValue(crFrom), GetBValue(crFrom) };
    int to[3] = { GetRValue(crTo), GetGValue(crTo), GetBValue(crTo) };
    int value[3], step[3];
    for (int c = 0; c < 3; ++c)
    {
        value[c] = from[c] * 256;
        step[c] = (to[c] - from[c]) * 256 / n;
    }
    for (int i = 0; i < n; ++i)
    {
        CRect band(rect.left + i * nBandWidth, rect.top, i == n - 1 ? rect.right : rect.left + (i + 1) * nBandWidth,
                   rect.bottom);
        int channel[3];
        for (int c = 0; c < 3; ++c)
        {
            channel[c] = value[c] / 256;
            channel[c] = step[c] >= 0 ? std::min(channel[c], to[c]) : std::max(channel[c], to[c]);
            value[c] += step[c];
        }
        pDC->FillSolidRect(&band, RGB(channel[0], channel[1], channel[2]));
    }
}

void SECMDIFrameWnd::PaintCaption(CDC* pDC, const CRect& rect, BOOL bActive, LPCTSTR lpszText)
{
    CRect text(rect);
    if (GetStyle() & WS_SYSMENU)
    {
        int cxIcon = ::GetSystemMetrics(SM_CXSIZE);
        CRect icon(rect.left, rect.top, rect.left + cxIcon, rect.top + ::GetSystemMetrics(SM_CYSIZE));
        pDC->FillSolidRect(&icon, bActive ? RGB(0, 0, 0) : ::GetSysColor(COLOR_INACTIVECAPTION));
        HICON hIcon = (HICON)::GetClassLongPtr(m_hWnd, cxIcon < 30 ? GCLP_HICONSM : GCLP_HICON);
        if (hIcon != NULL)
            ::DrawIconEx(pDC->m_hDC, icon.left, icon.top, hIcon, icon.Width(), icon.Height(), 0, NULL, DI_NORMAL);
        text.left = icon.right;
    }
    if (bActive)
        FillGradient(pDC, CRect(text.left, text.top, text.right, text.bottom + 1), RGB(0, 0, 0),
                     ::GetSysColor(COLOR_ACTIVECAPTION), kCaptionBands);
    else
        pDC->FillSolidRect(&text, ::GetSysColor(COLOR_INACTIVECAPTION));

    // The text before the first '-' in italics, the rest from the '-' on upright.
    CString whole(lpszText);
    int nDash = whole.Find(TEXT('-'));
    CString first = nDash < 0 ? whole : whole.Left(nDash);
    CString second = nDash < 0 ? CString() : whole.Mid(nDash);
    CFont italic, upright;
    CreateCaptionFontItalic(italic);
    CreateCaptionFont(upright);
    int cxFirst = TextWidth(pDC, first, italic);
    int cxTotal = cxFirst + TextWidth(pDC, second, upright);
    int x = text.left + 3;
    if (m_nCaptionAlignment == 1)
        x = std::max(x, (int)(text.left + text.right - cxTotal) / 2);
    else if (m_nCaptionAlignment != 0)
        x = std::max(x, (int)text.right - cxTotal - 3);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);
    DrawCaptionText(pDC, first, italic, RGB(255, 255, 255), CRect(x, text.top, text.right, text.bottom));
    DrawCaptionText(pDC, second, upright, bActive ? RGB(255, 255, 255) : ::GetSysColor(COLOR_INACTIVECAPTIONTEXT),
                    CRect(x + cxFirst, text.top, text.right, text.bottom));
    pDC->SetBkMode(nOldMode);
}

void SECMDIFrameWnd::DrawCaption()
{
    CRect rect = GetCaptionRect();
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    CWindowDC dc(this);
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height()))
    {
        // Without the off-screen picture the system draws the caption.
        m_bCustomCaption = FALSE;
        SendMessage(WM_NCPAINT, 1, 0);
        return;
    }
    CBitmap* pOld = memory.SelectObject(&bitmap);
    CString text;
    GetWindowText(text);
    PaintCaption(&memory, CRect(0, 0, rect.Width(), rect.Height()), m_bCaptionActive, text);
    dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memory, 0, 0, SRCCOPY);
    memory.SelectObject(pOld);
}

LRESULT SECMDIFrameWnd::OnNcActivate(WPARAM wParam, LPARAM lParam)
{
    if (!m_bCustomCaption)
        return Default();
    BOOL bActive = wParam != 0 && IsWindowEnabled();
    m_bCaptionActive = bActive;
    // The system's own caption is not painted: the window counts as hidden
    // while it handles the activation.
    DWORD dwStyle = GetStyle();
    ::SetWindowLong(m_hWnd, GWL_STYLE, dwStyle & ~WS_VISIBLE);
    LRESULT lResult = DefWindowProc(WM_NCACTIVATE, bActive, lParam);
    ::SetWindowLong(m_hWnd, GWL_STYLE, dwStyle);
    DrawCaption();
    return lResult;
}

void SECMDIFrameWnd::OnNcPaint()
{
    Default();
    if (m_bCustomCaption)
        DrawCaption();
}

LRESULT SECMDIFrameWnd::OnSetText(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (!m_bCustomCaption)
        return Default();
    DWORD dwStyle = GetStyle();
    ::SetWindowLong(m_hWnd, GWL_STYLE, dwStyle & ~WS_VISIBLE);
    Default();
    ::SetWindowLong(m_hWnd, GWL_STYLE, dwStyle);
    DrawCaption();
    return TRUE;
}

void SECMDIFrameWnd::OnEnable(BOOL bEnable)
{
    CMDIFrameWnd::OnEnable(bEnable);
    if (m_bCustomCaption)
    {
        // A disabled frame's caption is drawn inactive.
        m_bCaptionActive = bEnable && ::GetActiveWindow() == m_hWnd;
        DrawCaption();
    }
}
