// Drag reordering of list-box editor rows (SECListBoxDragWnd): a modal loop
// that follows the pointer, draws the drop line, scrolls the list near its
// edges and moves the row on release.
#include <controls/listboxeditor.h>

#include "modal.h"

namespace
{
// Window class of the popup that holds the mouse capture during a drag. It is created with zero
// size and no WS_VISIBLE, so it is never seen, and DefWindowProc is enough for it.
const char kDragWndClass[] = "SECListBoxDragWnd";
// Auto-scroll steps start 300 ms apart and get 50 ms shorter each step, down to 50 ms. The gaps
// run 300, 250, 200, 150, 100, 50, 50 and so on.
const DWORD kFirstScrollInterval = 300;
const DWORD kMinScrollInterval = 50;
const DWORD kScrollIntervalStep = 50;
// Bit flags combined in m_nScrollDirection. Only the up and down bits lead to scrolling; the left
// and right bits are recorded but nothing here acts on them.
const UINT kScrollLeft = 1, kScrollUp = 2, kScrollRight = 4, kScrollDown = 8;

// Registers the class on first use. Later calls find it with GetClassInfo and return at once. If
// registration fails, a CResourceException is thrown, and the list-box helper catches it.
void RegisterDragWndClass()
{
    WNDCLASS wc;
    HINSTANCE hInstance = AfxGetInstanceHandle();
    if (::GetClassInfo(hInstance, kDragWndClass, &wc))
        return;
    memset(&wc, 0, sizeof(wc));
    wc.style = CS_HREDRAW | CS_VREDRAW;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = hInstance;
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)::GetStockObject(WHITE_BRUSH);
    wc.lpszClassName = kDragWndClass;
    if (!::RegisterClass(&wc))
        AfxThrowResourceException();
}
}  // namespace

SECListBoxDragWnd::SECListBoxDragWnd(CListBox* pListBox, BOOL bTrailingRow)
    : m_bTrailingRow(bTrailingRow), m_dwScrollInterval(kFirstScrollInterval), m_pListBox(pListBox)
{
}

// Run destroys the window on its normal path. This call covers the early return after CreateEx and
// any exception raised while the loop runs.
SECListBoxDragWnd::~SECListBoxDragWnd()
{
    DestroyWindow();
}

// Turns the row under the pointer, and which half of it the pointer is over, into a drop index.
// That index is the row the dragged one goes before, or -1 for after the last row. *pnLineItem
// gets the row whose edge carries the drop line. With five rows and a trailing row, the pointer
// over row 4 becomes row 3 lower half, which returns 4 with line row 3. Without a trailing row,
// the lower half of row 4 returns -1.
int SECListBoxDragWnd::DropIndex(int nItem, BOOL bLowerHalf, int nCount, BOOL bTrailingRow, int* pnLineItem)
{
    // The nCount > 1 test keeps a list made only of the trailing row from stepping to row -1.
    if (bTrailingRow && nItem == nCount - 1 && nCount > 1)
    {
        nItem--;  // over the trailing row: just below the row before it
        bLowerHalf = TRUE;
    }
    if (pnLineItem != NULL)
        *pnLineItem = nItem;
    if (!bLowerHalf)
        return nItem;
    return nItem + 1 < nCount ? nItem + 1 : -1;
}

// Converts a drop index, taken in the list as it stands, into the InsertString index that applies
// after the dragged row is deleted. Dragging row 1 to drop 4 gives 3, and dragging row 3 to drop 1
// gives 1. A drop of -1 with a trailing row and six rows gives 4, which is just before the
// trailing row once five rows remain.
int SECListBoxDragWnd::TargetIndex(int nFrom, int nDrop, int nCount, BOOL bTrailingRow)
{
    if (nDrop > nFrom)
        return nDrop - 1;  // the rows after the dragged one move up with it taken out
    if (nDrop == -1 && bTrailingRow)
        return nCount - 2;  // before the trailing row
    return nDrop;
}

// Drags row nIndex, pressed at ptStart in the list's client coordinates. It returns TRUE and fills
// nFrom and nTo only when the row was really moved. A bad index or the trailing row is refused
// before any window is made.
BOOL SECListBoxDragWnd::Run(int nIndex, CPoint ptStart, int& nFrom, int& nTo)
{
    int nCount = m_pListBox->GetCount();
    if (nIndex < 0 || nIndex >= nCount || (m_bTrailingRow && nIndex == nCount - 1))
        return FALSE;
    RegisterDragWndClass();
    if (!CreateEx(0, kDragWndClass, "", WS_POPUP, 0, 0, 0, 0, NULL, NULL))
        return FALSE;
    // The capture sends the pointer's messages here even when the pointer is outside the list, so
    // the release is seen wherever it happens.
    SetCapture();
    m_hPrevCursor = ::GetCursor();
    m_nDragIndex = nIndex;
    m_ptStart = ptStart;
    // The hold is timed by the input's own times: the press is the message
    // being handled, the release the message that ends the loop.
    m_dwStartTime = ::GetMessageTime();
    m_bDragging = TRUE;

    // Every message of the thread passes here until the button is released,
    // whichever window the pointer's messages are addressed to.
    while (m_bDragging && !m_bCancelled)
    {
        MSG msg;
        if (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            switch (msg.message)
            {
            // The quit request is posted again so that the application's own loop still ends once
            // the drag has been cancelled.
            case WM_QUIT:
                ::PostQuitMessage((int)msg.wParam);
                m_bCancelled = TRUE;
                break;
            case WM_KEYDOWN:
            case WM_KEYUP:
                // Esc cancels the drag. Other keys are swallowed while dragging.
                if (msg.wParam == VK_ESCAPE)
                    m_bCancelled = TRUE;
                break;
            case WM_MOUSEMOVE:
            case WM_LBUTTONUP:
            {
                // The signed casts keep negative coordinates for points left of or above the
                // window. The point is made relative to the screen through msg.hwnd, the window it
                // was given for.
                CPoint point((short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam));
                ::ClientToScreen(msg.hwnd, &point);
                OnPointer(point);
                if (msg.message == WM_LBUTTONUP)
                {
                    m_dwEndTime = msg.time;
                    m_bDragging = FALSE;
                }
                break;
            }
            default:
                // Other messages, such as paints and timers, take the normal route, so windows
                // keep painting during the drag.
                if (!AfxGetThread()->PreTranslateMessage(&msg))
                {
                    ::TranslateMessage(&msg);
                    ::DispatchMessage(&msg);
                }
                RunIdleTwice();
                break;
            }
        }
        else if (::GetCapture() != m_hWnd)
            m_bCancelled = TRUE;  // another window took the mouse
        else
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, IdleWait(), QS_ALLINPUT);
        // Scrolling is checked on every turn, including after a wait times out. It therefore goes
        // on while the pointer rests outside the list, and IdleWait sizes the wait to end when the
        // next step is due.
        if (m_bDragging && !m_bCancelled && (m_nScrollDirection & (kScrollUp | kScrollDown)))
            AutoScroll();
    }
    // The drop line is erased before Drop changes the rows under it.
    DrawLine(-1);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    ::SetCursor(m_hPrevCursor);
    DestroyWindow();
    return Drop(nFrom, nTo);
}

// Nothing happens until the pointer leaves a circle around the press, whose radius is the diagonal
// of the double-click rectangle. With a 4×4 rectangle, moves up to about 5.6 pixels are ignored.
void SECListBoxDragWnd::OnPointer(CPoint ptScreen)
{
    CPoint point = ptScreen;
    m_pListBox->ScreenToClient(&point);
    if (!m_bMoved)
    {
        int dx = point.x - m_ptStart.x, dy = point.y - m_ptStart.y;
        int cx = ::GetSystemMetrics(SM_CXDOUBLECLK), cy = ::GetSystemMetrics(SM_CYDOUBLECLK);
        if (dx * dx + dy * dy <= cx * cx + cy * cy)
            return;
        m_bMoved = TRUE;
    }
    int nCount = m_pListBox->GetCount();
    BOOL bOutside = TRUE;
    // bOutside starts as TRUE, so an empty list counts as outside. Outside any row, the last drop
    // index and line stay as they were.
    int nItem = nCount > 0 ? (int)m_pListBox->ItemFromPoint(point, bOutside) : -1;
    if (!bOutside && nItem >= 0 && nItem < nCount)
    {
        CRect rcItem;
        m_pListBox->GetItemRect(nItem, &rcItem);
        int nLineItem;
        m_nDropIndex = DropIndex(nItem, point.y >= rcItem.CenterPoint().y, nCount, m_bTrailingRow, &nLineItem);
        CRect rcLine;
        m_pListBox->GetItemRect(nLineItem, &rcLine);
        // The line goes on the top edge of the row the drop lands before. Otherwise it goes on the
        // bottom edge of the line row, which is the same place as the top edge of the next row.
        DrawLine(m_nDropIndex == nLineItem ? rcLine.top : rcLine.bottom);
    }
    // Edges are watched only once kMinDragTime has passed since the press, so a quick flick past
    // an edge does not start scrolling.
    if (::GetTickCount() - m_dwStartTime > kMinDragTime)
    {
        CRect rcList;
        m_pListBox->GetWindowRect(&rcList);
        UINT nDirection = 0;
        if (ptScreen.x < rcList.left)
            nDirection |= kScrollLeft;
        if (ptScreen.y < rcList.top)
            nDirection |= kScrollUp;
        if (ptScreen.x >= rcList.right)
            nDirection |= kScrollRight;
        if (ptScreen.y >= rcList.bottom)
            nDirection |= kScrollDown;
        // Leaving the list after having been inside it restarts the scroll at the slow interval.
        // While a direction is already set, the interval is left alone.
        if (nDirection == 0)
            m_bWasInside = TRUE;
        else if (m_nScrollDirection == 0 && m_bWasInside)
            m_dwScrollInterval = kFirstScrollInterval;  // left the list: scrolling starts slow
        m_nScrollDirection = nDirection;
    }
}

// Returns how long Run waits for input. While scrolling up or down, the wait ends just after the
// next step is due; otherwise it is 50 ms. With an interval of 200 and the last step 120 ms ago,
// the wait is 81 ms.
DWORD SECListBoxDragWnd::IdleWait() const
{
    if (!(m_nScrollDirection & (kScrollUp | kScrollDown)))
        return kMinScrollInterval;
    DWORD dwSince = ::GetTickCount() - m_dwLastScroll;
    // A step that was due and did not come means the list is at its end.
    return dwSince <= m_dwScrollInterval ? m_dwScrollInterval - dwSince + 1 : kMinScrollInterval;
}

// Takes one step once the interval has passed and moves the drop position to the row brought into
// view. Scrolling up drops before the new top row. Scrolling down drops after the last fully
// visible row.
void SECListBoxDragWnd::AutoScroll()
{
    DWORD dwNow = ::GetTickCount();
    if (dwNow - m_dwLastScroll <= m_dwScrollInterval)
        return;
    int nCount = m_pListBox->GetCount();
    int nTop = m_pListBox->GetTopIndex();
    CRect client, rcRow;
    m_pListBox->GetClientRect(&client);
    int nLineItem = -1;
    if (m_nScrollDirection & kScrollUp)
    {
        // At the top no step is taken and m_dwLastScroll is not updated, so IdleWait finds the
        // step overdue and waits only the minimum.
        if (nTop == 0)
            return;
        m_pListBox->SetTopIndex(nTop - 1);
        m_nDropIndex = DropIndex(nTop - 1, FALSE, nCount, m_bTrailingRow, &nLineItem);
    }
    else
    {
        m_pListBox->GetItemRect(nCount - 1, &rcRow);
        // If the last row's bottom is already inside the client area, there is nothing further
        // down to bring into view.
        if (rcRow.bottom <= client.bottom)
            return;
        m_pListBox->SetTopIndex(nTop + 1);
        // The last fully visible row (the one before it when none is).
        int nLast = m_pListBox->GetTopIndex();
        while (nLast + 1 < nCount)
        {
            m_pListBox->GetItemRect(nLast + 1, &rcRow);
            if (rcRow.bottom > client.bottom)
                break;
            nLast++;
        }
        m_nDropIndex = DropIndex(nLast, TRUE, nCount, m_bTrailingRow, &nLineItem);
    }
    m_dwLastScroll = dwNow;
    // Each step shortens the interval, so scrolling speeds up the longer the pointer stays
    // outside.
    if (m_dwScrollInterval > kMinScrollInterval)
        m_dwScrollInterval -= kScrollIntervalStep;
    // The scrolled rows are painted before the line is drawn, so a later paint can neither erase
    // the line nor leave it doubled.
    m_pListBox->UpdateWindow();
    m_yLine = -1;  // the scroll took the old line with it
    m_pListBox->GetItemRect(nLineItem, &rcRow);
    DrawLine(m_nDropIndex == nLineItem ? rcRow.top : rcRow.bottom);
}

// Draws with R2_NOTXORPEN, so drawing a line twice removes it. One pass erases the old line at
// m_yLine and draws the new one at y; a y of -1 means no line.
void SECListBoxDragWnd::DrawLine(int y)
{
    if (y == m_yLine)
        return;
    CClientDC dc(m_pListBox);
    CRect client;
    m_pListBox->GetClientRect(&client);
    CPen pen(PS_SOLID, 1, RGB(128, 128, 128));
    CPen* pOld = dc.SelectObject(&pen);
    int nOldRop = dc.SetROP2(R2_NOTXORPEN);
    // Drawn again, a line goes away.
    for (int yDraw : {m_yLine, y})
    {
        if (yDraw < 0)
            continue;
        dc.MoveTo(client.left + 2, yDraw + 1);
        dc.LineTo(client.right + 1, yDraw + 1);
    }
    dc.SetROP2(nOldRop);
    dc.SelectObject(pOld);
    m_yLine = y;
}

// Refuses the move when the pointer never left the start circle, when the drag was cancelled, when
// the press lasted no longer than kMinDragTime, or when the drop is onto the row itself. DropIndex
// never returns -2, so that value marks that no drop position was found.
BOOL SECListBoxDragWnd::Drop(int& nFrom, int& nTo)
{
    if (!m_bMoved || m_bCancelled || m_dwEndTime - m_dwStartTime <= kMinDragTime ||
        m_nDropIndex == m_nDragIndex || m_nDropIndex == -2)
        return FALSE;
    int nCount = m_pListBox->GetCount();
    int nTarget = TargetIndex(m_nDragIndex, m_nDropIndex, nCount, m_bTrailingRow);
    // Dragging row 2 onto the lower half of row 2 gives drop 3, which yields target 2: the row
    // stays where it was.
    if (nTarget == m_nDragIndex)
        return FALSE;  // dropped just below itself: it stays where it is
    CString text;
    // The row is moved by deleting it and inserting it again, so its text and item data are
    // carried across by hand.
    m_pListBox->GetText(m_nDragIndex, text);
    DWORD_PTR dwData = m_pListBox->GetItemData(m_nDragIndex);
    int nTop = m_pListBox->GetTopIndex();
    // Redraw is switched off so the list is never painted without the row.
    m_pListBox->SetRedraw(FALSE);
    m_pListBox->DeleteString(m_nDragIndex);
    int nAt = m_pListBox->InsertString(nTarget, text);
    m_pListBox->SetItemData(nAt, dwData);
    SECSelectListRow(m_pListBox, nAt);
    // The top row is restored because deleting and inserting can scroll the list.
    m_pListBox->SetTopIndex(nTop);
    m_pListBox->SetRedraw(TRUE);
    m_pListBox->Invalidate();
    nFrom = m_nDragIndex;
    nTo = nAt;
    return TRUE;
}
