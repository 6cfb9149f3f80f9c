// The script window's frame, tab window, editor view and panes.
#include <scripts/script_window.h>

#include <console/status_panes.h>
#include <editor/token_style.h>
#include <frames/bmpmenu.h>

#include <algorithm>

// ---- Frame ----------------------------------------------------------------

IMPLEMENT_DYNCREATE(CScriptChildFrame, SECMDIChildWnd)

BEGIN_MESSAGE_MAP(CScriptChildFrame, SECMDIChildWnd)
    ON_WM_SIZE()
END_MESSAGE_MAP()

BOOL CScriptChildFrame::OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext)
{
    // Two rows in one column: the editor view goes in row 0 and the tab window with the Watch and
    // Output panes goes in row 1.
    BOOL bCreated = m_wndSplitter.CreateStatic(this, 2, 1, WS_CHILD | WS_VISIBLE, AFX_IDW_PANE_FIRST);
    if (!bCreated)
        return FALSE;
    CSize size(lpcs->cx, 2 * lpcs->cy - 300);
    if (!m_wndSplitter.CreateView(0, 0, RUNTIME_CLASS(CScriptView), size, pContext) ||
        !m_wndSplitter.CreateView(1, 0, RUNTIME_CLASS(CTabbedWnd), size, pContext))
        return FALSE;
    // Keyboard input goes to the editor first, not to the panes below it.
    m_wndSplitter.SetActivePane(0, 0);
    return bCreated;
}

void CScriptChildFrame::OnSize(UINT nType, int cx, int cy)
{
    // OnSize can arrive before the splitter's window exists, so GetPane is only called once it
    // does.
    CWnd* pPanes = m_wndSplitter.m_hWnd != NULL ? m_wndSplitter.GetPane(1, 0) : NULL;
    if (pPanes != NULL && cy > 0) {
        CRect panes;
        pPanes->GetWindowRect(&panes);
        if (m_cyPanes == 0) {
            // The output's lines and the tab strip, in the dialog font.
            CClientDC dc(this);
            CFont* pOld = dc.SelectObject(CFont::FromHandle((HFONT)::GetStockObject(DEFAULT_GUI_FONT)));
            TEXTMETRIC tm;
            dc.GetTextMetrics(&tm);
            dc.SelectObject(pOld);
            // On the first sizing the panes get the larger of room for kOutputLines + 2 text lines
            // and a third of the frame: with 128 pixels of lines and cy 600, that is max(128, 200)
            // = 200.
            m_cyPanes = std::max((kOutputLines + 2) * (int)tm.tmHeight, cy / 3);
        } else if (panes.Height() > 0) {
            m_cyPanes = panes.Height();  // as laid out last, or as the user dragged it
        }
        int cyEditor, cyMin;
        m_wndSplitter.GetRowInfo(0, cyEditor, cyMin);
        // The editor row gets what is left after the panes and the splitter bar, never less than
        // 0. With cy 600 and m_cyPanes 200, row 0 gets 400 minus the bar, so resizing the frame
        // changes only the editor's height.
        m_wndSplitter.SetRowInfo(0, std::max(cy - m_cyPanes - (int)CSplitterWnd::splitterSize, 0), cyMin);
    }
    // The base handler runs after the row info is set, so it lays out the splitter with the new
    // heights.
    SECMDIChildWnd::OnSize(nType, cx, cy);
}

// ---- Tab window -----------------------------------------------------------

IMPLEMENT_DYNCREATE(CTabbedWnd, CWnd)

BEGIN_MESSAGE_MAP(CTabbedWnd, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_ERASEBKGND()
END_MESSAGE_MAP()

int CTabbedWnd::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CWnd::OnCreate(lpcs) == -1)
        return -1;
    // Without its tab window the pane stays empty; the window still opens.
    if (!m_wndTab.Create(this, WS_CHILD | WS_VISIBLE | 0x10, AFX_IDW_PANE_FIRST))
        return 0;
    // CreateView passed its create context through lpCreateParams, so both tab views are built on
    // the same document.
    CCreateContext* pContext = (CCreateContext*)lpcs->lpCreateParams;
    m_wndTab.AddTab(RUNTIME_CLASS(CScriptWatchView), "  Watch  ", pContext);
    m_wndTab.AddTab(RUNTIME_CLASS(CScriptOutputView), "  Output  ", pContext);
    m_wndTab.ActivateTab(0);
    // The tab window fills the client area, and OnSize keeps it that way.
    m_wndTab.SetWindowPos(NULL, 0, 0, lpcs->cx, lpcs->cy, SWP_NOZORDER);
    m_wndTab.ShowWindow(SW_SHOW);
    return 0;
}

void CTabbedWnd::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_wndTab.m_hWnd) {
        m_wndTab.SetWindowPos(NULL, 0, 0, cx, cy, SWP_NOZORDER);
        m_wndTab.ShowWindow(SW_SHOW);
    }
}

BOOL CTabbedWnd::OnEraseBkgnd(CDC* pDC)
{
    // The brush is created on the first erase and reused on every later one.
    static HBRUSH s_hWindowBrush = ::CreateSolidBrush(::GetSysColor(COLOR_WINDOW));
    CRect rect;
    GetClientRect(&rect);
    ::FillRect(pDC->m_hDC, &rect, s_hWindowBrush);
    // TRUE tells Windows the background is already erased.
    return TRUE;
}

// ---- Editor view ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CScriptView, CSourceViewMfc)

BEGIN_MESSAGE_MAP(CScriptView, CSourceViewMfc)
    ON_WM_TIMER()
    ON_WM_DESTROY()
    ON_WM_KEYDOWN()
    ON_WM_RBUTTONUP()
    ON_CONTEXT_MENU_PROMPTS()
    ON_COMMAND(ID_SCRIPT_TOGGLE_BREAKPOINT, OnToggleBreakpoint)
END_MESSAGE_MAP()

CScriptView::CScriptView() : m_nPointSize(10) {}

void CScriptView::OnInitialUpdate()
{
    HDC hScreen = ::GetDC(NULL);
    // Fonts are built for m_nPointSize, which is 10 from the constructor, at the screen's
    // horizontal resolution.
    CreateScreenFonts(m_nPointSize, ::GetDeviceCaps(hScreen, LOGPIXELSX));
    ::ReleaseDC(NULL, hScreen);
    // If the document is already running when the view opens, the runner timer starts here rather
    // than waiting for a kHintRunning update.
    if (GetDocument()->IsRunningFreely())
        SetTimer(kRunnerTimer, 1, NULL);
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->ShowWindow(SW_SHOWMAXIMIZED);
    CSourceViewMfc::OnInitialUpdate();
}

void CScriptView::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kRunnerTimer) {
        CSourceViewMfc::OnTimer(nIDEvent);
        return;
    }
    CScriptDoc* pDoc = GetDocument();
    // Each tick lets the document run its script one step further.
    pDoc->OnTimerTick();
    // Until the next Run: a stopped or paused runner leaves the queue quiet,
    // and the runner's commands show that it stopped.
    if (!pDoc->IsRunningFreely()) {
        KillTimer(kRunnerTimer);
        PostMessage(WM_KICKIDLE);
    }
}

void CScriptView::OnDestroy()
{
    // The runner timer is stopped before the window goes away, so no tick reaches a destroyed
    // view.
    KillTimer(kRunnerTimer);
    CSourceViewMfc::OnDestroy();
}

void CScriptView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // F9 toggles the breakpoint on the caret's line; every other key goes to the editor.
    if (nChar == VK_F9)
        ToggleBreakpoint();
    else
        CSourceViewMfc::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CScriptView::OnToggleBreakpoint()
{
    ToggleBreakpoint();
}

void CScriptView::OnRButtonUp(UINT nFlags, CPoint point)
{
    CPoint screen = point;
    ClientToScreen(&screen);
    // The document places its menu in screen coordinates, with this view as the menu's owner.
    GetDocument()->ShowContextMenu(screen.x, screen.y, this);
    Default();
}

void CScriptView::ShowCaretPos(BOOL bShow)
{
    // The pane is the front window's: a caret moved behind it (the runner
    // stopping at a breakpoint) is not shown over another window.
    if (bShow && !IsFrontView(this))
        return;
    if (ConsoleStatusPanes* panes = GetConsoleStatusPanes()) {
        SourcePos caret = GetCaret();
        panes->SetCaretPosText(IndexToDisplay(caret.column, caret.line) + 1, caret.line + 1, bShow);
    }
}

void CScriptView::SetCaret(int nColumn, int nLine)
{
    CSourceViewMfc::SetCaret(nColumn, nLine);
    // Every caret move by code or by the user updates the status pane.
    ShowCaretPos(TRUE);
}

void CScriptView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    // On deactivation bShow is FALSE, so the pane is told to stop showing this view's position.
    ShowCaretPos(bActivate);
    CSourceViewMfc::OnActivateView(bActivate, pActivateView, pDeactiveView);
}

void CScriptView::ToggleBreakpoint()
{
    int nLine = GetCaret().line;
    ScriptLine& line = GetDocument()->GetLine(nLine);
    // Any nonzero value clears the breakpoint, and 0 sets it to 1.
    line.breakpoint = line.breakpoint ? 0 : 1;
    CRect client;
    GetClientRect(&client);
    int top = (nLine - GetScrollPosition().y) * GetLineHeight();
    CRect strip(0, top, client.Width(), top + GetLineHeight());
    InvalidateRect(&strip, FALSE);
}

void CScriptView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    switch (lHint) {
    case kHintCurrentLine:
        // The runner's line changed: the mark moves there, or leaves when
        // the runner has no line.
        if (ScriptLine* pLine = GetDocument()->GetCurrentLine()) {
            // The runner's lineNumber is 1-based, while caret lines are 0-based.
            MoveCaret(0, pLine->lineNumber - 1, FALSE);
            pLine->current = TRUE;
        }
        // The whole view is repainted, so the line that held the mark before is redrawn too.
        Invalidate(TRUE);
        return;
    case kHintRunning:
        SetTimer(kRunnerTimer, 1, NULL);
        return;
    case kHintEngineMessage:
    case kHintPaused:
    case kHintClearOutput:
        // These hints are meant for the output and watch panes; the editor has nothing to change.
        return;
    default:
        CSourceViewMfc::OnUpdate(pSender, lHint, pHint);
    }
}

void CScriptView::BeginPaint(int nFirstLine, const RECT& clip, CDC* pDC, SourcePaintContext& ctx)
{
    // The base fills the margin with this brush: it must be set first.
    ctx.hMarginBrush = (HBRUSH)(COLOR_SCROLLBAR + 1);
    CSourceViewMfc::BeginPaint(nFirstLine, clip, pDC, ctx);
}

namespace
{

void DrawMarginBitmap(HDC hDC, UINT nID, int x, int y, int cx, int cy)
{
    // The bitmap is loaded for each mark and freed after drawing; a missing resource draws
    // nothing.
    HBITMAP hBitmap = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(nID));
    if (!hBitmap)
        return;
    HDC hMem = ::CreateCompatibleDC(hDC);
    HGDIOBJ hOld = ::SelectObject(hMem, hBitmap);
    ::BitBlt(hDC, x, y, cx, cy, hMem, 0, 0, SRCCOPY);
    ::SelectObject(hMem, hOld);
    ::DeleteDC(hMem);
    ::DeleteObject(hBitmap);
}

}  // namespace

void CScriptView::DrawLinePrefix(SourcePaintContext& ctx)
{
    CSourceViewMfc::DrawLinePrefix(ctx);
    CScriptDoc* pDoc = GetDocument();
    // Printouts get no marks, and rows past the last document line have no ScriptLine to read.
    if (ctx.bPrinting || ctx.nLine >= pDoc->GetLineCount())
        return;
    const ScriptLine& line = pDoc->GetLine(ctx.nLine);
    // The breakpoint mark sits at the margin's left and is drawn only while the margin option is
    // on. The current-line arrow is drawn at the margin's right edge either way.
    if (line.breakpoint && IsOptionSet(SV_OPT_MARGIN))
        DrawMarginBitmap(ctx.hDC, IDB_SCRIPT_BREAKPOINT, ctx.x + 2, ctx.y + 2, 12, 12);
    if (line.current)
        DrawMarginBitmap(ctx.hDC, IDB_SCRIPT_CURRENT_LINE, GetMarginWidth() - 14, ctx.y + 2, 10, 11);
}

CTokenStyle* CScriptView::GetTokenStyle(int nToken)
{
    // A token outside the style table gets NULL rather than an out-of-range entry.
    return nToken >= 0 && nToken < g_tokenStyles.GetSize() ? &g_tokenStyles[nToken] : NULL;
}

CTokenStyle* CScriptView::GetDefaultStyle()
{
    // Entry 0 is the default style, so g_tokenStyles must hold at least one entry.
    return &g_tokenStyles[0];
}

// ---- Output pane ----------------------------------------------------------

IMPLEMENT_DYNCREATE(CScriptOutputView, CListBoxView)

BEGIN_MESSAGE_MAP(CScriptOutputView, CListBoxView)
    ON_WM_RBUTTONUP()
    ON_CONTEXT_MENU_PROMPTS()
END_MESSAGE_MAP()

void CScriptOutputView::OnInitialUpdate()
{
    CListBoxView::OnInitialUpdate();
    // The font is made only once and reused on later initial updates.
    if (!m_font.m_hObject) {
        HDC hDC = ::GetDC(m_hWnd);
        // Nine points in pixels, negative so that it is the character height: at 96 dpi, 9 * 96 /
        // 72 = 12, giving -12.
        int height = -(9 * ::GetDeviceCaps(hDC, LOGPIXELSY) / 72);
        ::ReleaseDC(m_hWnd, hDC);
        m_font.CreateFont(height, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET,
                          OUT_STROKE_PRECIS, CLIP_STROKE_PRECIS, DRAFT_QUALITY,
                          VARIABLE_PITCH | FF_SWISS, "Arial");
    }
    SendMessage(WM_SETFONT, (WPARAM)m_font.m_hObject, TRUE);
}

void CScriptOutputView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    CListBox& list = GetListBox();
    if (lHint == kHintEngineMessage && pHint) {
        const EngineMessage* record = (const EngineMessage*)pHint;
        // A missing error or output text prints as empty rather than being passed on as NULL.
        const char* error = record->errorText ? record->errorText : "";
        CString text;
        switch (record->kind) {
        case kMessageOutput:
            list.AddString(record->text ? record->text : "");
            break;
        case kMessageGeneral:
            text.Format("General error: %s", error);
            list.AddString(text);
            break;
        case kMessageCompileError:
        case kMessageRuntimeError:
            text.Format(record->kind == kMessageCompileError ? "### Compilation error: %s on line %i"
                                                             : "### Runtime error: %s on line %i",
                        error, (int)record->line);
            list.AddString("");
            list.AddString(text);
            break;
        default:
            break;
        }
    } else if (lHint == kHintClearOutput) {
        list.ResetContent();
    }
    // Scrolls so the newest line is visible after any update; a cleared list gives index -1.
    list.SetTopIndex(list.GetCount() - 1);
}

void CScriptOutputView::OnRButtonUp(UINT nFlags, CPoint point)
{
    CMenu menu;
    if (menu.LoadMenu(IDR_SCRIPT_POPUP_OUTPUT))
        if (CMenu* popup = menu.GetSubMenu(0)) {
            CPoint screen = point;
            ClientToScreen(&screen);
            // The first submenu is tracked at the click's screen position, with this view
            // receiving its commands.
            SECBmpMenuPlugIn::TrackPopup(popup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, screen.x, screen.y, this);
        }
    Default();
}

// ---- Watch pane -----------------------------------------------------------

DROPEFFECT CWatchDropTarget::OnDragOver(CWnd*, COleDataObject* pDataObject, DWORD, CPoint)
{
    // Only plain text can be dropped, and always as a copy.
    return pDataObject->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
}

BOOL CWatchDropTarget::OnDrop(CWnd*, COleDataObject* pDataObject, DROPEFFECT, CPoint)
{
    HGLOBAL hText = pDataObject->GetGlobalData(CF_TEXT);
    if (!hText)
        return FALSE;
    SIZE_T size = ::GlobalSize(hText);
    if (const char* text = (const char*)::GlobalLock(hText)) {
        // Only a NUL-terminated text inside its block is taken.
        if (size && memchr(text, 0, size))
            m_pView->AddWatch(text);
        ::GlobalUnlock(hText);
    }
    ::GlobalFree(hText);
    // The drop counts as done even when the text was empty, a duplicate or not terminated.
    return TRUE;
}

IMPLEMENT_DYNCREATE(CScriptWatchView, CListView)

BEGIN_MESSAGE_MAP(CScriptWatchView, CListView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_NOTIFY_REFLECT(LVN_KEYDOWN, OnKeyDownList)
END_MESSAGE_MAP()

CScriptWatchView::CScriptWatchView() : m_dropTarget(this) {}

BOOL CScriptWatchView::PreCreateWindow(CREATESTRUCT& cs)
{
    // Report style with header columns is forced before the list control is created.
    cs.style |= WS_CHILD | WS_VISIBLE | WS_BORDER | LVS_REPORT;
    return CListView::PreCreateWindow(cs);
}

int CScriptWatchView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CListView::OnCreate(lpcs) == -1)
        return -1;
    // The view accepts drops only while its window exists; OnDestroy revokes it.
    m_dropTarget.Register(this);
    return 0;
}

void CScriptWatchView::OnDestroy()
{
    CListView::OnDestroy();
    m_dropTarget.Revoke();
}

void CScriptWatchView::OnInitialUpdate()
{
    CListView::OnInitialUpdate();
    CListCtrl& list = GetListCtrl();
    HWND hHeader = ListView_GetHeader(m_hWnd);
    // Columns are added only while the header has none, so a second initial update does not
    // duplicate them.
    if (!hHeader || Header_GetItemCount(hHeader) == 0) {
        list.InsertColumn(0, "Variable", LVCFMT_LEFT, 120);
        list.InsertColumn(1, "Value", LVCFMT_LEFT, 400);
    }
    ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
}

void CScriptWatchView::AddWatch(const char* pszText)
{
    CString name(pszText);
    name.TrimLeft();
    name.TrimRight();
    // Names are trimmed, and blank ones are ignored.
    if (name.IsEmpty())
        return;
    CListCtrl& list = GetListCtrl();
    // Names are compared case-insensitively: "x " after "X" is not added.
    for (int i = 0; i < list.GetItemCount(); ++i)
        if (list.GetItemText(i, 0).CompareNoCase(name) == 0)
            return;
    // The new row's value stays blank until the next refresh.
    list.InsertItem(list.GetItemCount(), name);
}

void CScriptWatchView::OnKeyDownList(NMHDR* pNMHDR, LRESULT* pResult)
{
    if (((NMLVKEYDOWN*)pNMHDR)->wVKey == VK_DELETE) {
        // Only the first selected row is deleted on each Delete key press.
        int nItem = GetListCtrl().GetNextItem(-1, LVNI_SELECTED);
        if (nItem >= 0)
            GetListCtrl().DeleteItem(nItem);
    }
    *pResult = 0;
}

void CScriptWatchView::OnUpdate(CView*, LPARAM lHint, CObject*)
{
    // Values are read only when the runner stops at a line or pauses, which is when the engine's
    // context has current values.
    if (lHint == kHintCurrentLine || lHint == kHintPaused)
        RefreshValues();
}

void CScriptWatchView::RefreshValues()
{
    CScriptDoc* pDoc = GetDocument();
    CListCtrl& list = GetListCtrl();
    // There is nothing to read without a document, an engine context, or at least one watch.
    if (!pDoc || !pDoc->GetContext() || list.GetItemCount() == 0)
        return;
    for (int i = 0; i < list.GetItemCount(); ++i) {
        char value[1024] = "";
        CString name = list.GetItemText(i, 0);
        // Each value is read into a 1024-byte buffer. An empty value and an unknown name are shown
        // as different placeholders.
        if (ScriptEngine().getVariable(pDoc->GetContext(), name, value, sizeof value) == kEngineOK)
            list.SetItemText(i, 1, value[0] ? value : "< Empty Variable >");
        else
            list.SetItemText(i, 1, "< Variable not found >");
    }
}
