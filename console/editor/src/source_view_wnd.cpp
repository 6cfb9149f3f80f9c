// CSourceViewMfc: the source view's window; CSourceSplitterWnd.
#include <editor/source_doc.h>
#include <editor/source_view_wnd.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(CSourceViewMfc, CView)

BEGIN_MESSAGE_MAP(CSourceViewMfc, CView)
    ON_WM_SETFOCUS()
    ON_WM_KILLFOCUS()
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_TIMER()
    ON_WM_SIZE()
    ON_WM_HSCROLL()
    ON_WM_VSCROLL()
    ON_WM_ERASEBKGND()
    ON_WM_GETDLGCODE()
    ON_WM_MOUSEWHEEL()
    ON_COMMAND(ID_EDIT_CUT, OnEditCut)
    ON_COMMAND(ID_EDIT_COPY, OnEditCopy)
    ON_COMMAND(ID_EDIT_PASTE, OnEditPaste)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CUT, OnUpdateNeedSelection)
    ON_UPDATE_COMMAND_UI(ID_EDIT_COPY, OnUpdateNeedSelection)
    ON_UPDATE_COMMAND_UI(ID_EDIT_PASTE, OnUpdateEditPaste)
    ON_COMMAND(ID_EDIT_FIND, OnEditFind)
    ON_COMMAND(ID_EDIT_REPLACE, OnEditReplace)
    ON_COMMAND(ID_EDIT_REPEAT, OnEditRepeat)
    ON_REGISTERED_MESSAGE(CSourceViewMfc::s_nFindReplaceMessage, OnFindReplace)
END_MESSAGE_MAP()

namespace
{
const int kWheelNotch = 120;
const int kLinesPerNotch = 3;
}  // namespace

// m_dropPos (-1, -1) stands for no drop position.
CSourceViewMfc::CSourceViewMfc()
    : m_nWheelRemainder(0), m_bInUpdateScrollBars(FALSE), m_printRect(), m_bPrintSelection(FALSE),
      m_bDroppedHere(FALSE), m_dropEffect(DROPEFFECT_NONE), m_dropPos(SourcePosAt(-1, -1)), m_bDropCaretShown(FALSE)
{
}

CSourceViewMfc::~CSourceViewMfc()
{
}

CSourceBuffer* CSourceViewMfc::GetBuffer()
{
    // Returns NULL when the document is not a CSourceBuffer.
    return dynamic_cast<CSourceBuffer*>(GetDocument());
}

CPoint CSourceViewMfc::GetScrollPosition()
{
    // Positions count columns and lines, not pixels.
    return CPoint(::GetScrollPos(m_hWnd, SB_HORZ), ::GetScrollPos(m_hWnd, SB_VERT));
}

int CSourceViewMfc::GetScrollLimit(int nBar)
{
    SCROLLINFO si = { sizeof(si), SIF_RANGE | SIF_PAGE };
    if (!::GetScrollInfo(m_hWnd, nBar, &si))
        return 0;
    // The largest position the bar can take is the range less a page. Example: nMax 109, page 10,
    // nMin 0 gives 109 - 9 = 100.
    return std::max(si.nMax - std::max((int)si.nPage - 1, 0) - si.nMin, 0);
}

BOOL CSourceViewMfc::PreCreateWindow(CREATESTRUCT& cs)
{
    // CS_DBLCLKS is needed for OnLButtonDblClk to receive double-clicks.
    cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS | CS_HREDRAW | CS_VREDRAW, NULL, (HBRUSH)(COLOR_WINDOW + 1), NULL);
    // The bars are dropped from the create style; UpdateScrollBars shows them once metrics exist.
    cs.style &= ~(WS_HSCROLL | WS_VSCROLL);
    return CView::PreCreateWindow(cs);
}

void CSourceViewMfc::OnInitialUpdate()
{
    RecalcMetrics();
    // Registers the drop target only once, even if OnInitialUpdate runs again.
    if (m_dropTarget.m_hWnd == NULL)
        m_dropTarget.Register(this);
    // Calls the CView version directly, since this class's OnUpdate would recompute the metrics a
    // second time.
    CView::OnUpdate(NULL, 0, NULL);
}

void CSourceViewMfc::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    // Hint 0 means a full refresh; any other hint carries a SourceUpdateHint for the shared view
    // code.
    if (lHint == 0)
    {
        RecalcMetrics();
        CView::OnUpdate(pSender, 0, NULL);
    }
    else
        CSourceView::OnUpdate(static_cast<const SourceUpdateHint*>(pHint));
}

void CSourceViewMfc::OnDraw(CDC* pDC)
{
    Draw(pDC);
}

// ---------------------------------------------------------------- scrolling

void CSourceViewMfc::UpdateScrollBars()
{
    // Guards against re-entry, since showing or resizing scroll bars can send WM_SIZE, which calls
    // back here. It also waits until cell sizes are known.
    if (m_bInUpdateScrollBars || m_nCharWidth <= 0 || m_nLineHeight <= 0)
        return;
    m_bInUpdateScrollBars = TRUE;
    ::ShowScrollBar(m_hWnd, SB_BOTH, TRUE);
    CRect client;
    GetClientRect(&client);
    // One cell fewer than fits; for example, 800 px / 8 = 100, so the page is 99 columns.
    m_nPageColumns = std::max(client.Width() / m_nCharWidth - 1, 0);
    m_nPageLines = std::max(client.Height() / m_nLineHeight - 1, 0);
    CSourceBuffer* pBuffer = GetBuffer();
    int nMaxLine = pBuffer != NULL ? pBuffer->GetMaxLineLength() : 0;
    struct Bar
    {
        int nBar, nMax, nPage, nUnit;
    } bars[] = {
        { SB_HORZ, std::max(nMaxLine * GetTabSize() + m_nPageColumns - 2, 0), m_nPageColumns, m_nCharWidth },
        { SB_VERT, std::max(LineCount() + m_nPageLines - 2, 0), m_nPageLines, m_nLineHeight },
    };
    CSize reduced(0, 0);
    for (const Bar& bar : bars)
    {
        int nOld = ::GetScrollPos(m_hWnd, bar.nBar);
        SCROLLINFO si = { sizeof(si), SIF_RANGE | SIF_PAGE | SIF_DISABLENOSCROLL };
        si.nMin = 0;
        si.nMax = bar.nMax;
        si.nPage = bar.nPage;
        if (nOld > bar.nMax)
        {
            si.fMask |= SIF_POS;
            si.nPos = bar.nMax;
        }
        ::SetScrollInfo(m_hWnd, bar.nBar, &si, TRUE);
        // The system keeps a position within the range less the page.
        int nNew = ::GetScrollPos(m_hWnd, bar.nBar);
        // When the range shrinks below the old position, the contents shift back by the lost
        // pixels; for example, 5 lines at 16 px gives -80.
        if (nNew < nOld)
            (bar.nBar == SB_HORZ ? reduced.cx : reduced.cy) = (nNew - nOld) * bar.nUnit;
    }
    if (reduced != CSize(0, 0))
    {
        OnScrollBy(reduced);
        if (reduced.cx != 0)
            UpdateCaretInMargin();
    }
    m_bInUpdateScrollBars = FALSE;
}

void CSourceViewMfc::ScrollTo(int nColumn, int nLine)
{
    // Clamped to the range that GetScrollLimit reports, for example -3 becomes 0.
    nColumn = std::min(std::max(nColumn, 0), GetScrollLimit(SB_HORZ));
    nLine = std::min(std::max(nLine, 0), GetScrollLimit(SB_VERT));
    CPoint old = GetScrollPosition();
    if (nColumn != old.x)
        ::SetScrollPos(m_hWnd, SB_HORZ, nColumn, TRUE);
    if (nLine != old.y)
        ::SetScrollPos(m_hWnd, SB_VERT, nLine, TRUE);
    if (nColumn != old.x || nLine != old.y)
        OnScrollBy(CSize((nColumn - old.x) * m_nCharWidth, (nLine - old.y) * m_nLineHeight));
    UpdateCaretInMargin();
}

BOOL CSourceViewMfc::OnScrollBy(CSize sizeScroll, BOOL)
{
    // The caret is hidden so that ScrollWindowEx does not copy it along with the text.
    if (m_bHasFocus)
        ::HideCaret(m_hWnd);
    CRect client;
    GetClientRect(&client);
    if (IsOptionSet(SV_OPT_MARGIN) && IsOptionSet(SV_OPT_FIXEDMARGIN))
    {
        // The text scrolls under a margin that stays; the margin's marks
        // are drawn again for the lines that now stand beside it.
        CRect text = client;
        text.left = m_nMarginCells * m_nCharWidth;
        ::ScrollWindowEx(m_hWnd, -sizeScroll.cx, -sizeScroll.cy, &text, &text, NULL, NULL, SW_INVALIDATE);
        if (sizeScroll.cy != 0)
        {
            // Paints the scrolled text first, then invalidates the margin so that its marks are
            // redrawn beside the new lines during the UpdateWindow below.
            UpdateWindow();
            CRect strip(0, 0, text.left, client.bottom);
            InvalidateRect(&strip, FALSE);
        }
    }
    else
        ::ScrollWindowEx(m_hWnd, -sizeScroll.cx, -sizeScroll.cy, NULL, NULL, NULL, NULL, SW_INVALIDATE);
    UpdateWindow();
    if (m_bHasFocus)
        ::ShowCaret(m_hWnd);
    return TRUE;
}

void CSourceViewMfc::OnHScroll(UINT nSBCode, UINT, CScrollBar*)
{
    CPoint position = GetScrollPosition();
    int nColumn = position.x;
    SCROLLINFO si = { sizeof(si), SIF_TRACKPOS };
    switch (nSBCode)
    {
    case SB_LINELEFT: nColumn -= 1; break;
    case SB_LINERIGHT: nColumn += 1; break;
    // A horizontal page is a fixed 10 columns, while a vertical page is m_nPageLines.
    case SB_PAGELEFT: nColumn -= 10; break;
    case SB_PAGERIGHT: nColumn += 10; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ::GetScrollInfo(m_hWnd, SB_HORZ, &si);
        // nTrackPos carries the full 32-bit thumb position.
        nColumn = si.nTrackPos;
        break;
    }
    ScrollTo(nColumn, position.y);
}

void CSourceViewMfc::OnVScroll(UINT nSBCode, UINT, CScrollBar*)
{
    CPoint position = GetScrollPosition();
    int nLine = position.y;
    SCROLLINFO si = { sizeof(si), SIF_TRACKPOS };
    switch (nSBCode)
    {
    case SB_LINEUP: nLine -= 1; break;
    case SB_LINEDOWN: nLine += 1; break;
    case SB_PAGEUP: nLine -= m_nPageLines; break;
    case SB_PAGEDOWN: nLine += m_nPageLines; break;
    case SB_THUMBPOSITION:
    case SB_THUMBTRACK:
        ::GetScrollInfo(m_hWnd, SB_VERT, &si);
        nLine = si.nTrackPos;
        break;
    }
    ScrollTo(position.x, nLine);
}

void CSourceViewMfc::ScrollByWheel(short zDelta)
{
    m_nWheelRemainder += zDelta;
    // Dividing by a negative notch makes a positive delta scroll up. Partial deltas accumulate: 60
    // + 60 is one notch, and 240 gives -2 notches, which is 6 lines up. The remainder keeps its
    // sign, so 130 leaves 10.
    int nNotches = m_nWheelRemainder / -kWheelNotch;
    if (nNotches == 0)
        return;
    CPoint position = GetScrollPosition();
    ScrollTo(position.x, position.y + kLinesPerNotch * nNotches);
    m_nWheelRemainder %= kWheelNotch;
}

BOOL CSourceViewMfc::OnMouseWheel(UINT, short zDelta, CPoint)
{
    CWnd* pParent = GetParent();
    // Inside a splitter, the wheel goes to the default handling, and CSourceSplitterWnd scrolls
    // the row's panes together.
    if (pParent != NULL && pParent->IsKindOf(RUNTIME_CLASS(CSplitterWnd)))
    {
        Default();  // the system hands a child's wheel to its parent
        return FALSE;
    }
    ScrollByWheel(zDelta);
    return TRUE;
}

// ---------------------------------------------------------------- messages

void CSourceViewMfc::OnSetFocus(CWnd*)
{
    // Focus lets the window procedure run first, while the input handlers run the view code first.
    Default();
    CSourceView::OnSetFocus();
}

void CSourceViewMfc::OnKillFocus(CWnd*)
{
    Default();
    CSourceView::OnKillFocus();
}

void CSourceViewMfc::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CSourceView::OnKeyDown(nChar, nRepCnt, nFlags);
    Default();
}

void CSourceViewMfc::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CSourceView::OnChar(nChar, nRepCnt, nFlags);
    Default();
}

void CSourceViewMfc::OnLButtonDown(UINT nFlags, CPoint point)
{
    if (DragSelection(point))
        return;
    CSourceView::OnLButtonDown(nFlags, point);
    Default();
}

void CSourceViewMfc::OnLButtonUp(UINT nFlags, CPoint point)
{
    CSourceView::OnLButtonUp(nFlags, point);
    Default();
}

void CSourceViewMfc::OnMouseMove(UINT nFlags, CPoint point)
{
    CSourceView::OnMouseMove(nFlags, point);
    Default();
}

void CSourceViewMfc::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    CSourceView::OnLButtonDblClk(nFlags, point);
    Default();
}

void CSourceViewMfc::OnTimer(UINT_PTR nIDEvent)
{
    CSourceView::OnTimer(nIDEvent);
    Default();
}

void CSourceViewMfc::OnSize(UINT, int, int)
{
    if (m_nCharWidth != 0 && m_nLineHeight != 0)
        UpdateScrollBars();
    Default();
}

BOOL CSourceViewMfc::OnEraseBkgnd(CDC*)
{
    // Skipping the erase avoids flicker.
    return TRUE;  // the painter fills every pixel
}

UINT CSourceViewMfc::OnGetDlgCode()
{
    // Asks for every key, so that arrows and Tab reach the editor even inside a dialog.
    return DLGC_WANTARROWS | DLGC_WANTTAB | DLGC_WANTALLKEYS | DLGC_WANTCHARS;
}

void CSourceViewMfc::ShowError(int nKind, int nDocError, int nViewError)
{
    // Commands from cut through copy count as clipboard commands.
    bool bClipboard = nKind >= kSourceCutCommand && nKind <= kSourceCopyCommand;
    CString text;
    if (nDocError == 5)
        text = "Command failed. Maximum line length exceeded.";
    else if (nDocError == 7)
        text = "Command failed. Document is read-only.";
    else if (bClipboard && nViewError == kViewNoMemory)
        text = "Clipboard memory error.";
    else if (bClipboard)
    {
        DWORD dwError = ::GetLastError();
        // Reports the thread's last system error in hex and decimal.
        text.Format("Clipboard error: %x (%d).", dwError, dwError);
    }
    else if (nKind == kSourcePrintCommand && nViewError == kViewBadMargins)
        text = "Invalid printing margins.";
    else if (nKind == kSourcePrintCommand)
        text.Format("Printing error: %x (%d).", nViewError, nViewError);
    else
        text.Format("Command failed. Doc error %x (%d). View error %x (%d).", nDocError, nDocError, nViewError,
                    nViewError);
    AfxMessageBox(text, MB_ICONERROR);
}

// ---------------------------------------------------------------- Edit commands

void CSourceViewMfc::OnEditCut()
{
    Cut();
}

void CSourceViewMfc::OnEditCopy()
{
    Copy();
}

void CSourceViewMfc::OnEditPaste()
{
    Paste();
}

void CSourceViewMfc::OnUpdateNeedSelection(CCmdUI* pCmdUI)
{
    // Cut and Copy share this handler.
    pCmdUI->Enable(HasSelection());
}

void CSourceViewMfc::OnUpdateEditPaste(CCmdUI* pCmdUI)
{
    // Paste is enabled only when the clipboard holds CF_TEXT.
    pCmdUI->Enable(::IsClipboardFormatAvailable(CF_TEXT));
}

// ---------------------------------------------------------------- splitter

IMPLEMENT_DYNCREATE(CSourceSplitterWnd, CSplitterWnd)

BEGIN_MESSAGE_MAP(CSourceSplitterWnd, CSplitterWnd)
    ON_WM_MOUSEWHEEL()
END_MESSAGE_MAP()

BOOL CSourceSplitterWnd::OnMouseWheel(UINT, short zDelta, CPoint)
{
    int nRow = 0, nColumn = 0;
    // With no active pane, the wheel is consumed without scrolling.
    if (GetActivePane(&nRow, &nColumn) == NULL)
        return TRUE;
    // Each source view in the active row scrolls by the same delta, so side-by-side panes stay
    // level; each pane keeps its own remainder.
    for (int i = 0; i < GetColumnCount(); i++)
    {
        CWnd* pPane = GetPane(nRow, i);
        if (pPane != NULL && pPane->IsKindOf(RUNTIME_CLASS(CSourceViewMfc)))
            static_cast<CSourceViewMfc*>(pPane)->ScrollByWheel(zDelta);
    }
    return TRUE;
}
