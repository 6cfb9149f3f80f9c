/*
 * Wraps the framework's control classes around the Win32 messages of the standard and common
 * controls, and runs the framework's tooltips. Owner-draw notifications reflected to a list, combo
 * box or button reach its DrawItem or MeasureItem. Text getters size a CString buffer from the
 * control's own length query. Image lists go through the handle map held in the thread's
 * AfxGetWndState. The tooltip half keeps one tip control per thread in that same state, together
 * with a record of the last tool added to it (lastTool, hWndLastTool, nLastToolHit).
 * FilterToolTipMessage compares each mouse message's hit test against that record and swaps the
 * tool when the result changes.
 */
#include "handlemap.h"

#include <cstdlib>
#include <cstring>

// CImageList alone uses the DYNCREATE form, so it can also be built from its runtime class; the
// others only carry runtime type information.
IMPLEMENT_DYNAMIC(CButton, CWnd)
IMPLEMENT_DYNAMIC(CStatic, CWnd)
IMPLEMENT_DYNAMIC(CEdit, CWnd)
IMPLEMENT_DYNAMIC(CListBox, CWnd)
IMPLEMENT_DYNAMIC(CComboBox, CWnd)
IMPLEMENT_DYNCREATE(CImageList, CObject)
IMPLEMENT_DYNAMIC(CListCtrl, CWnd)
IMPLEMENT_DYNAMIC(CToolTipCtrl, CWnd)

// Owner-drawn controls draw and measure themselves.
BOOL CButton::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Only WM_DRAWITEM is handled here; every other reflected message, WM_MEASUREITEM included,
    // goes to the base class.
    if (message != WM_DRAWITEM)
        return CWnd::OnChildNotify(message, wParam, lParam, pResult);
    DrawItem((LPDRAWITEMSTRUCT)lParam);
    return TRUE;
}

namespace {

// Draws or measures an owner-drawn list's item; FALSE for other messages.
template <class List>
BOOL DrawOrMeasureItem(List* list, UINT message, LPARAM lParam)
{
    // lParam is cast to the struct that matches the message, so the message test must come before
    // the cast.
    if (message == WM_DRAWITEM)
        list->DrawItem((LPDRAWITEMSTRUCT)lParam);
    else if (message == WM_MEASUREITEM)
        list->MeasureItem((LPMEASUREITEMSTRUCT)lParam);
    else
        return FALSE;
    return TRUE;
}

}  // namespace

BOOL CListBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    // Short-circuit: when the helper drew or measured, the base class never sees the message.
    return DrawOrMeasureItem(this, message, lParam) ||
           CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

BOOL CComboBox::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return DrawOrMeasureItem(this, message, lParam) ||
           CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CEdit::SetSel(int nStartChar, int nEndChar, BOOL bNoScroll)
{
    // Unless bNoScroll is set, EM_SCROLLCARET follows the selection to bring the caret into view.
    SendMessage(EM_SETSEL, nStartChar, nEndChar);
    if (!bNoScroll)
        SendMessage(EM_SCROLLCARET);
}

void CEdit::GetSel(int& nStartChar, int& nEndChar) const
{
    // EM_GETSEL writes the start and end offsets through the two pointers; the zero defaults are
    // what come back if it writes nothing.
    DWORD dwStart = 0, dwEnd = 0;
    SendMessage(EM_GETSEL, (WPARAM)&dwStart, (LPARAM)&dwEnd);
    nStartChar = (int)dwStart;
    nEndChar = (int)dwEnd;
}

void CListBox::GetText(int nIndex, CString& rString) const
{
    // The length excludes the terminator, hence n + 1 below; a bad index (LB_ERR) gives an empty
    // string instead of an error.
    int n = GetTextLen(nIndex);
    if (n == LB_ERR)
    {
        rString = TEXT("");
        return;
    }
    // The LPTSTR overload writes straight into the CString's buffer, and ReleaseBuffer then takes
    // the length from the terminator.
    GetText(nIndex, rString.GetBuffer(n + 1));
    rString.ReleaseBuffer();
}

UINT CListBox::ItemFromPoint(CPoint pt, BOOL& bOutside) const
{
    // The reply packs the nearest item in the low word and an outside flag in the high word, e.g.
    // 0x00010003 gives item 3 with bOutside nonzero.
    DWORD dw = (DWORD)SendMessage(LB_ITEMFROMPOINT, 0, MAKELPARAM(pt.x, pt.y));
    bOutside = HIWORD(dw);
    return LOWORD(dw);
}

void CComboBox::GetLBText(int nIndex, CString& rString) const
{
    // Same pattern as CListBox::GetText, using the combo box's list length query.
    int n = GetLBTextLen(nIndex);
    if (n == CB_ERR)
    {
        rString = TEXT("");
        return;
    }
    GetLBText(nIndex, rString.GetBuffer(n + 1));
    rString.ReleaseBuffer();
}

// ---------------------------------------------------------------- image lists

CImageList* CImageList::FromHandle(HIMAGELIST hImageList)
{
    return AfxGetWndState()->imageLists.FromHandle(hImageList);
}

void CImageList::DeleteTempMap()
{
    AfxGetWndState()->imageLists.DeleteTemp();
}

BOOL CImageList::Attach(HIMAGELIST hImageList)
{
    // Attach and Detach both go through the thread's map, so m_hImageList and the map change
    // together.
    return AfxGetWndState()->imageLists.Attach(this, hImageList);
}

HIMAGELIST CImageList::Detach()
{
    return AfxGetWndState()->imageLists.Detach(this, m_hImageList);
}

BOOL CImageList::Create(UINT nBitmapID, int cx, int nGrow, COLORREF crMask)
{
    // The bitmap resource is cut into images cx pixels wide and loaded as a DIB section; if
    // loading fails, NULL goes to Attach, whose result is returned.
    return Attach(ImageList_LoadImage(AfxGetResourceHandle(), MAKEINTRESOURCE(nBitmapID), cx, nGrow,
                                      crMask, IMAGE_BITMAP, LR_CREATEDIBSECTION));
}

BOOL CImageList::DeleteImageList()
{
    // With nothing attached this returns FALSE; otherwise the handle is detached from the map
    // first and then destroyed.
    if (m_hImageList == NULL)
        return FALSE;
    return ImageList_Destroy(Detach());
}

// ---------------------------------------------------------------- list view

int CListCtrl::InsertColumn(int nCol, LPCTSTR lpszColumnHeading, int nFormat, int nWidth, int nSubItem)
{
    // Text and format are always sent; width and subitem join the mask only when not -1, so
    // passing -1 leaves the control's own value.
    LVCOLUMN column = {};
    column.mask = LVCF_TEXT | LVCF_FMT;
    column.pszText = (LPTSTR)lpszColumnHeading;
    column.fmt = nFormat;
    if (nWidth != -1)
    {
        column.mask |= LVCF_WIDTH;
        column.cx = nWidth;
    }
    if (nSubItem != -1)
    {
        column.mask |= LVCF_SUBITEM;
        column.iSubItem = nSubItem;
    }
    return (int)SendMessage(LVM_INSERTCOLUMN, nCol, (LPARAM)&column);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem)
{
    LVITEM item = {};
    item.mask = LVIF_TEXT;
    item.iItem = nItem;
    item.pszText = (LPTSTR)lpszItem;
    // Passes on to the LVITEM overload; only the text is set, through LVIF_TEXT.
    return InsertItem(&item);
}

int CListCtrl::InsertItem(int nItem, LPCTSTR lpszItem, int nImage)
{
    LVITEM item = {};
    item.mask = LVIF_TEXT | LVIF_IMAGE;
    item.iItem = nItem;
    item.pszText = (LPTSTR)lpszItem;
    item.iImage = nImage;
    return InsertItem(&item);
}

BOOL CListCtrl::SetItemText(int nItem, int nSubItem, LPCTSTR lpszText)
{
    // No mask is needed, since LVM_SETITEMTEXT takes the item index in wParam and reads only
    // iSubItem and pszText.
    LVITEM item = {};
    item.iSubItem = nSubItem;
    item.pszText = (LPTSTR)lpszText;
    return (BOOL)SendMessage(LVM_SETITEMTEXT, nItem, (LPARAM)&item);
}

CString CListCtrl::GetItemText(int nItem, int nSubItem) const
{
    // Grow the buffer until the text fits.
    CString text;
    // The buffer starts at 256 characters and doubles. A count of nLen - 1 means the text may have
    // been cut, so with nLen 256 a 255-character reply retries at 512, while a 200-character reply
    // returns.
    for (int nLen = 256;; nLen *= 2)
    {
        LVITEM item = {};
        item.iSubItem = nSubItem;
        item.cchTextMax = nLen;
        item.pszText = text.GetBuffer(nLen);
        int nCopied = (int)SendMessage(LVM_GETITEMTEXT, nItem, (LPARAM)&item);
        // The length is set from the copied count, not by scanning for a terminator.
        text.ReleaseBuffer(nCopied);
        if (nCopied < nLen - 1)
            return text;
    }
}

BOOL CListCtrl::SetItemData(int nItem, DWORD_PTR dwData)
{
    LVITEM item = {};
    // With only LVIF_PARAM in the mask, SetItem changes the item data and nothing else.
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    item.lParam = (LPARAM)dwData;
    return SetItem(&item);
}

DWORD_PTR CListCtrl::GetItemData(int nItem) const
{
    LVITEM item = {};
    item.mask = LVIF_PARAM;
    item.iItem = nItem;
    // The result of GetItem is ignored; when it fails, the zeroed lParam makes 0 the returned
    // data.
    GetItem(&item);
    return (DWORD_PTR)item.lParam;
}

BOOL CListCtrl::SetItemState(int nItem, UINT nState, UINT nMask)
{
    // Only the state bits set in nMask change; the other bits of the item's state stay as they
    // are.
    LVITEM item = {};
    item.state = nState;
    item.stateMask = nMask;
    return (BOOL)SendMessage(LVM_SETITEMSTATE, nItem, (LPARAM)&item);
}

BOOL CListCtrl::GetItemRect(int nItem, LPRECT lpRect, UINT nCode) const
{
    // LVM_GETITEMRECT reads which part of the item to measure from the left member of the rect it
    // fills, so nCode goes in before sending.
    lpRect->left = (LONG)nCode;
    return (BOOL)SendMessage(LVM_GETITEMRECT, nItem, (LPARAM)lpRect);
}

int CListCtrl::HitTest(CPoint pt, UINT* pFlags) const
{
    LVHITTESTINFO info = {};
    info.pt = pt;
    // The item index, or -1 when the point hits no item; the hit flags are copied out only when
    // the caller asked for them.
    int nItem = (int)SendMessage(LVM_HITTEST, 0, (LPARAM)&info);
    if (pFlags != NULL)
        *pFlags = info.flags;
    return nItem;
}

// ---------------------------------------------------------------- tool tips

BOOL CToolTipCtrl::Create(CWnd* pParentWnd, DWORD dwStyle)
{
    // Registers the common control classes, the tooltip class among them, before CreateEx names
    // TOOLTIPS_CLASS.
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
    ::InitCommonControlsEx(&icc);
    return CreateEx(WS_EX_TOPMOST, TOOLTIPS_CLASS, NULL, WS_POPUP | dwStyle, CW_USEDEFAULT, CW_USEDEFAULT,
                    CW_USEDEFAULT, CW_USEDEFAULT, pParentWnd->GetSafeHwnd(), NULL, NULL);
}

// nIDTool 0 makes the window itself the tool (TTF_IDISHWND with its HWND in uId) and gives its
// parent as hwnd; any other ID names a tool that pWnd owns.
void CToolTipCtrl::FillInToolInfo(TOOLINFO& ti, CWnd* pWnd, UINT_PTR nIDTool) const
{
    // Zeroing means DelTool and UpdateTipText send only these identity fields, with no stale flags
    // or rect.
    memset(&ti, 0, sizeof(ti));
    ti.cbSize = sizeof(ti);
    ti.hwnd = pWnd->GetSafeHwnd();
    if (nIDTool == 0)
    {
        ti.uFlags = TTF_IDISHWND;
        ti.uId = (UINT_PTR)pWnd->GetSafeHwnd();
        ti.hwnd = ::GetParent(ti.hwnd);
    }
    else
    {
        ti.uId = nIDTool;
    }
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, LPCTSTR lpszText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    // An explicit rect wins; an ID tool without one covers pWnd's whole client area. A window tool
    // (ID 0) needs no rect.
    if (lpRectTool != NULL)
        ti.rect = *lpRectTool;
    else if (nIDTool != 0)
        ::GetClientRect(pWnd->GetSafeHwnd(), &ti.rect);
    // TTF_SUBCLASS has the tip watch the tool window's mouse messages itself, so no relaying is
    // needed for these tools.
    ti.uFlags |= TTF_SUBCLASS;
    ti.lpszText = (LPTSTR)lpszText;
    return (BOOL)SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::AddTool(CWnd* pWnd, UINT nIDText, LPCRECT lpRectTool, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    if (lpRectTool != NULL)
        ti.rect = *lpRectTool;
    else if (nIDTool != 0)
        ::GetClientRect(pWnd->GetSafeHwnd(), &ti.rect);
    ti.uFlags |= TTF_SUBCLASS;
    // A string resource: the module and the integer ID together name it.
    ti.hinst = AfxGetResourceHandle();
    ti.lpszText = MAKEINTRESOURCE(nIDText);
    return (BOOL)SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
}

BOOL CToolTipCtrl::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    AfxWndState* pState = AfxGetWndState();
    CWnd* pTool = CWnd::FromHandlePermanent(pState->hWndLastTool);
    // Acts only when the thread's own tip is hiding (TTN_POP) and the last tool's window still has
    // a permanent CWnd.
    if (message == WM_NOTIFY && ((NMHDR*)lParam)->code == TTN_POP && pState->pToolTip == this && pTool != NULL)
    {
        // Not a tip that goes because the pointer went to another tool.
        CPoint point;
        ::GetCursorPos(&point);
        pTool->ScreenToClient(&point);
        TOOLINFO ti = {};
        ti.cbSize = sizeof(ti);
        // The hit test is run again at the pointer's current place; only the hit number is needed,
        // so any text it allocated is freed at once.
        const INT_PTR nHit = pTool->OnToolHitTest(point, &ti);
        AfxFreeToolText(ti);
        // The same tool still under the pointer means the tip went on its own, not for another
        // tool, so the tip window is sent WM_CLOSE.
        if (nHit != -1 && nHit == pState->nLastToolHit)
            PostMessage(WM_CLOSE);
    }
    return CWnd::OnChildNotify(message, wParam, lParam, pResult);
}

void CToolTipCtrl::DelTool(CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    SendMessage(TTM_DELTOOL, 0, (LPARAM)&ti);
}

void CToolTipCtrl::UpdateTipText(LPCTSTR lpszText, CWnd* pWnd, UINT_PTR nIDTool)
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    ti.lpszText = (LPTSTR)lpszText;
    SendMessage(TTM_UPDATETIPTEXT, 0, (LPARAM)&ti);
}

void CToolTipCtrl::GetText(CString& str, CWnd* pWnd, UINT_PTR nIDTool) const
{
    TOOLINFO ti;
    FillInToolInfo(ti, pWnd, nIDTool);
    TCHAR sz[1024] = {};
    ti.lpszText = sz;
    // The buffer starts zeroed, so if the tool is not found, str comes back empty.
    SendMessage(TTM_GETTEXT, 0, (LPARAM)&ti);
    str = sz;
}

void AfxFreeToolText(TOOLINFO& ti)
{
    // Only heap text is freed; the callback marker, NULL and integer resource IDs are not heap
    // pointers. Setting NULL afterwards makes a second call do nothing.
    if (ti.lpszText != LPSTR_TEXTCALLBACK && ti.lpszText != NULL && !IS_INTRESOURCE(ti.lpszText))
        free(ti.lpszText);
    ti.lpszText = NULL;
}

// The framework's tips: the thread's one tip control follows the tool that
// OnToolHitTest names under the mouse.
namespace
{
// The thread's tip control, made for pWnd's top-level window when there is
// none, or when the window that owned it has closed and taken it along.
CToolTipCtrl* ThreadToolTip(AfxWndState* pState, CWnd* pWnd)
{
    // An object whose window has gone is kept, and only its window is made again.
    if (pState->pToolTip != NULL && pState->pToolTip->m_hWnd != NULL)
        return pState->pToolTip;
    if (pState->pToolTip == NULL)
        pState->pToolTip = new CToolTipCtrl;
    // The tools went with the old window.
    AfxFreeToolText(pState->lastTool);
    // With the record cleared, the next FilterToolTipMessage sees a change and adds its tool to
    // the new window.
    memset(&pState->lastTool, 0, sizeof(pState->lastTool));
    pState->hWndLastTool = NULL;
    pState->nLastToolHit = -1;
    // TTS_ALWAYSTIP shows tips even when the owner window is inactive. On failure the object stays
    // without a window, and NULL tells callers to skip tips.
    if (!pState->pToolTip->Create(pWnd->GetTopLevelParent(), TTS_ALWAYSTIP))
        return NULL;
    // The tip starts inactive; FilterToolTipMessage activates it once a tool is under the mouse.
    pState->pToolTip->SendMessage(TTM_ACTIVATE, FALSE);
    return pState->pToolTip;
}

// Takes the last tool off the thread's tip. A tip that has shown checks on
// a timer of its own for the pointer to leave the tool it showed, until it
// sees it leave; with that tool gone first it checks on for good. So where
// the pointer has left the tool's window, or rests on no tool, the tip goes
// with the tool, and the next tool makes a new one.
void DropLastTool(AfxWndState* pState, BOOL bCloseTip)
{
    CToolTipCtrl* pTip = pState->pToolTip;
    // An nLastToolHit of -1 means no tool was added, so there is nothing to delete and no tip to
    // close.
    if (pState->nLastToolHit != -1)
        pTip->SendMessage(TTM_DELTOOL, 0, (LPARAM)&pState->lastTool);
    if (bCloseTip && pState->nLastToolHit != -1)
        pTip->DestroyWindow();
    AfxFreeToolText(pState->lastTool);
    memset(&pState->lastTool, 0, sizeof(pState->lastTool));
    pState->hWndLastTool = NULL;
    pState->nLastToolHit = -1;
}
}  // namespace

BOOL CWnd::EnableToolTips(BOOL bEnable)
{
    // The flag is stored even when the tip cannot be made.
    m_bToolTips = bEnable;
    AfxWndState* pState = AfxGetWndState();
    if (bEnable && ThreadToolTip(pState, this) == NULL)
        return FALSE;
    // Turning tips off tears down the tip only when this window owns the current tool; tools of
    // other windows are left alone.
    if (!bEnable && pState->pToolTip != NULL && pState->pToolTip->m_hWnd != NULL && pState->hWndLastTool == m_hWnd)
        DropLastTool(pState, TRUE);
    return TRUE;
}

INT_PTR CWnd::OnToolHitTest(CPoint point, TOOLINFO* pTI) const
{
    // A child control with a tip names itself; its text comes from the owner.
    HWND hWndChild = ::ChildWindowFromPointEx(m_hWnd, point, CWP_SKIPINVISIBLE | CWP_SKIPTRANSPARENT);
    // The window itself, or empty space (NULL), is no tool.
    if (hWndChild == NULL || hWndChild == m_hWnd)
        return -1;
    int nID = ::GetDlgCtrlID(hWndChild);
    // Controls with ID 0 or -1 give no tip.
    if (nID == 0 || nID == -1)
        return -1;
    // pTI may be NULL when a caller wants only the hit number.
    if (pTI != NULL)
    {
        pTI->hwnd = m_hWnd;
        pTI->uId = (UINT_PTR)hWndChild;
        pTI->uFlags |= TTF_IDISHWND;
        pTI->lpszText = LPSTR_TEXTCALLBACK;
    }
    // The control ID is the hit number, so moving from one control to another changes nHit and
    // swaps the tool.
    return nID;
}

void CWnd::FilterToolTipMessage(MSG* pMsg)
{
    UINT message = pMsg->message;
    // Only mouse moves and button messages matter; anything else returns before a tip is made.
    if (message != WM_MOUSEMOVE && message != WM_LBUTTONDOWN && message != WM_LBUTTONUP &&
        message != WM_RBUTTONDOWN && message != WM_RBUTTONUP && message != WM_MBUTTONDOWN &&
        message != WM_MBUTTONUP)
        return;
    AfxWndState* pState = AfxGetWndState();
    CToolTipCtrl* pTip = ThreadToolTip(pState, this);
    if (pTip == NULL)
        return;
    // Coordinates are signed 16-bit values, mapped from the window that got the message (possibly
    // a child) into this window's client area, where OnToolHitTest works.
    CPoint point((short)LOWORD(pMsg->lParam), (short)HIWORD(pMsg->lParam));
    ::MapWindowPoints(pMsg->hwnd, m_hWnd, &point, 1);

    TOOLINFO ti = {};
    ti.cbSize = sizeof(ti);
    INT_PTR nHit = OnToolHitTest(point, &ti);
    // A change is a different hit number, or the same number in a different window.
    if (pState->nLastToolHit != nHit || pState->hWndLastTool != m_hWnd)
    {
        // A new tool under the mouse: the tip now shows it alone.
        DropLastTool(pState, nHit == -1 || pState->hWndLastTool != m_hWnd);
        // DropLastTool may have destroyed the tip window, so it is fetched again.
        pTip = ThreadToolTip(pState, this);
        if (pTip == NULL)
        {
            // ti will not be stored, so the text the hit test allocated is freed here.
            AfxFreeToolText(ti);
            return;
        }
        pState->nLastToolHit = nHit;
        pState->hWndLastTool = m_hWnd;
        if (nHit != -1)
        {
            // Tools not named by an HWND drop TTF_SUBCLASS; their mouse messages come through the
            // TTM_RELAYEVENT below.
            if (!(ti.uFlags & TTF_IDISHWND))
                ti.uFlags &= ~TTF_SUBCLASS;
            pTip->SendMessage(TTM_ADDTOOL, 0, (LPARAM)&ti);
            pTip->SendMessage(TTM_ACTIVATE, TRUE);
            // The record takes ti with any allocated text; AfxFreeToolText frees it when the tool
            // is dropped.
            pState->lastTool = ti;
        }
        else
        {
            pTip->SendMessage(TTM_ACTIVATE, FALSE);
        }
    }
    if (nHit != -1)
    {
        // The copy is rewritten to this window and its client coordinates, the space the tool was
        // hit-tested in. It is relayed on every message, not only on a change, so the tip sees
        // each move.
        MSG msg = *pMsg;
        msg.hwnd = m_hWnd;
        msg.lParam = MAKELPARAM(point.x, point.y);
        pTip->SendMessage(TTM_RELAYEVENT, 0, (LPARAM)&msg);
    }
}
