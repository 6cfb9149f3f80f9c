// The list-box editor: title strip, buttons, commands and in-place editing
// (SECListBoxEditor, SECListBoxEdit), the subclassed list box
// (SECListBoxEditorHelper) and the button tracking (SECFakeButton).
#include <controls/controlsres.h>
#include <controls/listboxeditor.h>

#include "modal.h"

#include <algorithm>

namespace
{
// The title strip's child ID is the highest free ID at or below this one, found by searching
// downward among the dialog's children.
const UINT kFirstStripID = 32767;
// The three tables run in parallel, indexed New, Delete, Up, Down, which is the order RunButton
// uses.
const UINT kButtonBitmaps[SECListBoxEditor::kButtons] = {IDB_LBE_NEW, IDB_LBE_DELETE, IDB_LBE_UP, IDB_LBE_DOWN};
const UINT kButtonTips[SECListBoxEditor::kButtons] = {IDS_LBE_NEW, IDS_LBE_DELETE, IDS_LBE_UP, IDS_LBE_DOWN};
const DWORD kButtonOptions[SECListBoxEditor::kButtons] = {LBE_NEWBUTTON, LBE_DELBUTTON, LBE_UPBUTTON, LBE_DOWNBUTTON};

// A button bitmap whose greys take the current 3-D colours; the caller deletes it.
HBITMAP LoadButtonBitmap(int nButton)
{
    LPCTSTR lpszName = MAKEINTRESOURCE(kButtonBitmaps[nButton]);
    return (HBITMAP)::LoadImage(AfxFindResourceHandle(lpszName, RT_BITMAP), lpszName, IMAGE_BITMAP, 0, 0,
                                LR_LOADMAP3DCOLORS);
}

// Both multiple-selection and extended-selection styles count.
BOOL IsMultipleSelection(const CListBox* pListBox)
{
    return (pListBox->GetStyle() & (LBS_MULTIPLESEL | LBS_EXTENDEDSEL)) != 0;
}
}  // namespace

// Moves the focus to the next or previous tab stop after pFrom. If that stop is an edit control,
// all its text is selected, as dialog tabbing does. Class names longer than the 16-character
// buffer are cut short and do not match.
void SECMoveToTabStop(CWnd* pDialog, CWnd* pFrom, BOOL bPrevious)
{
    HWND hNext = ::GetNextDlgTabItem(pDialog->GetSafeHwnd(), pFrom->GetSafeHwnd(), bPrevious);
    if (hNext == NULL)
        return;
    ::SetFocus(hNext);
    char szClass[16];
    if (::GetClassName(hNext, szClass, sizeof(szClass)) && lstrcmpi(szClass, "Edit") == 0)
        ::SendMessage(hNext, EM_SETSEL, 0, -1);
}

// In a multiple-selection list, every row is cleared and then just one is selected with the caret
// on it. Either way exactly one row ends up selected, which is what GetSelection needs.
void SECSelectListRow(CListBox* pListBox, int nIndex)
{
    if (IsMultipleSelection(pListBox))
    {
        pListBox->SetSel(-1, FALSE);
        pListBox->SetSel(nIndex, TRUE);
        pListBox->SetCaretIndex(nIndex);
    }
    else
        pListBox->SetCurSel(nIndex);
}

// ---------------------------------------------------------------- SECListBoxEdit

BEGIN_MESSAGE_MAP(SECListBoxEdit, CEdit)
    ON_WM_KEYDOWN()
    ON_WM_CHAR()
    ON_WM_GETDLGCODE()
    ON_WM_KILLFOCUS()
END_MESSAGE_MAP()

SECListBoxEdit::SECListBoxEdit(SECListBoxEditor* pEditor, int nIndex, BOOL bNewItem, int nPrevSel)
    : m_bNewItem(bNewItem), m_nIndex(nIndex), m_nPrevSel(nPrevSel), m_nBrowseID(0),
      m_bSpaceAdvance(FALSE), m_nSpaceCount(1), m_pEditor(pEditor)
{
}

// This is the window's last message, so the editor's pointer is cleared if it still points here
// before the object deletes itself. Every SECListBoxEdit must therefore be made with new.
void SECListBoxEdit::PostNcDestroy()
{
    if (m_pEditor->m_pEdit == this)
        m_pEditor->m_pEdit = NULL;
    delete this;
}

// m_bDone is set first so that Commit, Cancel and OnKillFocus do nothing while the window is torn
// down. The notification goes to the list box, whose helper calls SECListBoxEditor::EndEdit.
void SECListBoxEdit::EndEditing()
{
    // The list box ends the edit, which destroys this object: nothing of it
    // is touched after the notification.
    m_bDone = TRUE;
    NMHDR nm;
    nm.hwndFrom = m_hWnd;
    nm.idFrom = LBE_IDC_EDIT;
    nm.code = LBE_ENDEDIT;
    GetParent()->SendMessage(WM_NOTIFY, LBE_IDC_EDIT, (LPARAM)&nm);
}

// Writes the text into the row by deleting and re-inserting it at the same index, keeping its item
// data, and then selects it again. If the row no longer exists, the edit simply ends.
void SECListBoxEdit::Commit()
{
    if (m_bDone)
        return;
    CListBox* pListBox = m_pEditor->GetListBox();
    CString text;
    GetWindowText(text);
    if (m_nIndex >= 0 && m_nIndex < pListBox->GetCount())
    {
        // Replaced in place: a sorted list keeps the row where it is.
        DWORD_PTR dwData = pListBox->GetItemData(m_nIndex);
        pListBox->DeleteString(m_nIndex);
        pListBox->InsertString(m_nIndex, text);
        pListBox->SetItemData(m_nIndex, dwData);
        SECSelectListRow(pListBox, m_nIndex);
    }
    EndEditing();
}

// WM_LBE_EDITKEY with 1 marks the edit as cancelled in the editor, so EndEdit reports nothing. A
// new row made for this edit is removed and the previous selection is restored.
void SECListBoxEdit::Cancel()
{
    if (m_bDone)
        return;
    CListBox* pListBox = m_pEditor->GetListBox();
    pListBox->SendMessage(WM_LBE_EDITKEY, 1);
    if (m_bNewItem && m_nIndex >= 0 && m_nIndex < pListBox->GetCount())
    {
        pListBox->DeleteString(m_nIndex);
        if (m_nPrevSel >= 0 && m_nPrevSel < pListBox->GetCount())
            SECSelectListRow(pListBox, m_nPrevSel);
    }
    EndEditing();
}

// The list and dialog are read before Commit because Commit ends the edit and deletes this object.
void SECListBoxEdit::MoveFocus(BOOL bPrevious)
{
    CWnd* pListBox = m_pEditor->GetListBox();
    CWnd* pDialog = pListBox->GetParent();
    Commit();
    SECMoveToTabStop(pDialog, pListBox, bPrevious);
}

void SECListBoxEdit::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    CWnd* pListBox = m_pEditor->GetListBox();
    // Every key first sends 0, which clears a cancel mark left by an earlier Esc.
    pListBox->SendMessage(WM_LBE_EDITKEY, 0);
    switch (nChar)
    {
    case VK_UP:
    case VK_DOWN:
    case VK_PRIOR:
    case VK_NEXT:
    case VK_HOME:
    case VK_END:
    {
        // Committed, and the key moves the list's selection.
        HWND hListBox = pListBox->m_hWnd;
        // The window handle and lParam are copied before Commit deletes this object. The key is
        // then posted so the list handles it after the edit is gone.
        LPARAM lParam = GetCurrentMessage()->lParam;
        Commit();
        ::PostMessage(hListBox, WM_KEYDOWN, nChar, lParam);
        return;
    }
    case VK_TAB:
        // A negative key state means Shift is held down, so Shift+Tab moves backwards.
        MoveFocus(::GetKeyState(VK_SHIFT) < 0);
        return;
    case VK_RETURN:
        Commit();
        return;
    case VK_ESCAPE:
        Cancel();
        return;
    case VK_F2:
        // The focus goes to the browse button, which OnKillFocus lets through without committing.
        // The command is then posted to the list, whose helper passes it to the editor's OnBrowse.
        if (m_nBrowseID != 0)
        {
            CWnd* pButton = pListBox->GetDlgItem(m_nBrowseID);
            if (pButton != NULL)
                pButton->SetFocus();
            pListBox->PostMessage(WM_COMMAND, m_nBrowseID);
            return;
        }
        break;
    }
    CEdit::OnKeyDown(nChar, nRepCnt, nFlags);
}

// With space advance on, a space typed at the end of the text may move on instead of being
// inserted. For example, with m_nSpaceCount 2, text "abc " and the caret at 4, the check gives 4 −
// 3 + 1 = 2. That counts the trailing blanks plus the space being typed, so the focus moves on.
void SECListBoxEdit::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (nChar == ' ' && m_bSpaceAdvance)
    {
        CString text;
        GetWindowText(text);
        int nStart, nEnd;
        GetSel(nStart, nEnd);
        CString trimmed = text;
        trimmed.TrimRight();
        // Enough blanks typed at the end move on to the next field.
        if (nEnd == text.GetLength() && nEnd - trimmed.GetLength() + 1 >= m_nSpaceCount)
        {
            MoveFocus(FALSE);
            return;
        }
    }
    if (nChar == VK_RETURN || nChar == VK_ESCAPE || nChar == VK_TAB)
        return;  // handled as keys; no beep
    CEdit::OnChar(nChar, nRepCnt, nFlags);
}

// Asking for all keys keeps Tab, Enter, Esc and the arrows from being taken by dialog navigation,
// so they reach OnKeyDown.
UINT SECListBoxEdit::OnGetDlgCode()
{
    return DLGC_WANTALLKEYS;
}

// Losing the focus commits the text. The one exception is when the focus goes to the browse
// button, a sibling under the same parent.
void SECListBoxEdit::OnKillFocus(CWnd* pNewWnd)
{
    CEdit::OnKillFocus(pNewWnd);
    if (m_bDone)
        return;
    if (m_nBrowseID != 0 && pNewWnd != NULL && pNewWnd->GetDlgCtrlID() == (int)m_nBrowseID &&
        ::GetParent(pNewWnd->m_hWnd) == ::GetParent(m_hWnd))
        return;
    Commit();
}

// ---------------------------------------------------------------- SECListBoxEditorHelper

BEGIN_MESSAGE_MAP(SECListBoxEditorHelper, CListBox)
    ON_WM_KEYDOWN()
    ON_WM_SYSKEYDOWN()
    ON_WM_CHAR()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_LBE_EDITKEY, OnEditKey)
    ON_NOTIFY(LBE_ENDEDIT, LBE_IDC_EDIT, OnEndEdit)
    ON_COMMAND(LBE_IDC_BROWSE, OnBrowse)
END_MESSAGE_MAP()

void SECListBoxEditorHelper::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Insert and Delete work only with LBE_SHORTCUTS; F2 opens the edit only with LBE_BROWSE.
    DWORD dwOptions = m_pEditor->GetOptions();
    if (nChar == VK_INSERT && (dwOptions & LBE_SHORTCUTS))
        m_pEditor->NewItem();
    else if (nChar == VK_DELETE && (dwOptions & LBE_SHORTCUTS))
        m_pEditor->DeleteSelected();
    else if (nChar == VK_F2 && (dwOptions & LBE_BROWSE))
        m_pEditor->EditCurrent(0);
    else
        CListBox::OnKeyDown(nChar, nRepCnt, nFlags);
}

// Alt+Up and Alt+Down arrive as system keys and move the selected row when shortcuts are on.
void SECListBoxEditorHelper::OnSysKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    if (m_pEditor->GetOptions() & LBE_SHORTCUTS)
    {
        if (nChar == VK_UP)
        {
            m_pEditor->MoveUp();
            return;
        }
        if (nChar == VK_DOWN)
        {
            m_pEditor->MoveDown();
            return;
        }
    }
    CListBox::OnSysKeyDown(nChar, nRepCnt, nFlags);
}

void SECListBoxEditorHelper::OnChar(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // With LBE_AUTOEDIT, a printable character or Backspace typed without Ctrl starts an edit that
    // begins with that character. EditCurrent handles space and Backspace on its own terms.
    if ((m_pEditor->GetOptions() & LBE_AUTOEDIT) && ::GetKeyState(VK_CONTROL) >= 0 &&
        (nChar >= ' ' || nChar == VK_BACK))
        m_pEditor->EditCurrent(nChar);
    else
        CListBox::OnChar(nChar, nRepCnt, nFlags);
}

void SECListBoxEditorHelper::OnLButtonDblClk(UINT, CPoint)
{
    m_pEditor->EditCurrent(0);
}

// An open edit is closed first: empty text cancels it, which removes a new row, and any other text
// commits it. The selection is remembered only when no edit was open, because committing changes
// the selection. After the default handling selects the row under the pointer, an optional modal
// drag follows. A changed, valid selection is then reported to the dialog as LBN_SELCHANGE.
void SECListBoxEditorHelper::OnLButtonDown(UINT nFlags, CPoint point)
{
    int nPrevious = -1;
    BOOL bRemembered = FALSE;
    if (SECListBoxEdit* pEdit = m_pEditor->GetEdit())
    {
        if (pEdit->GetWindowTextLength() == 0)
            pEdit->Cancel();
        else
            pEdit->Commit();
    }
    else
    {
        nPrevious = m_pEditor->GetSelection();
        bRemembered = TRUE;
    }
    CListBox::OnLButtonDown(nFlags, point);
    if (m_pEditor->GetOptions() & LBE_DRAGNDROP)
    {
        int nFrom, nTo;
        try
        {
            SECListBoxDragWnd drag(this, m_pEditor->HasTrailingRow());
            // GetSelection returns -1 for zero or several selected rows, and Run refuses that.
            if (drag.Run(m_pEditor->GetSelection(), point, nFrom, nTo))
                m_pEditor->OnItemMoved(nFrom, nTo, m_pEditor->RowText(nTo), TRUE);
        }
        catch (CResourceException* e)
        {
            e->Delete();  // no drag without its window
        }
    }
    int nNow = m_pEditor->GetSelection();
    if (bRemembered && nNow != nPrevious && nNow >= 0 && nNow < GetCount())
        m_pEditor->Notify(LBN_SELCHANGE, TRUE);
}

// wParam is 1 from Cancel and 0 from each key pressed in the edit.
LRESULT SECListBoxEditorHelper::OnEditKey(WPARAM wParam, LPARAM)
{
    m_pEditor->SetEditCancelled((BOOL)wParam);
    return 0;
}

void SECListBoxEditorHelper::OnEndEdit(NMHDR*, LRESULT* pResult)
{
    m_pEditor->EndEdit();
    *pResult = 0;
}

void SECListBoxEditorHelper::OnBrowse()
{
    m_pEditor->OnBrowse();
}

// ---------------------------------------------------------------- SECFakeButton

SECFakeButton::SECFakeButton(const CRect& rcScreen, HBITMAP hNormal) : m_hNormal(hNormal), m_rcButton(rcScreen)
{
    // The pressed look: the image one pixel right and down in a sunken frame.
    CWindowDC screen(NULL);
    // Builds the pressed image once, at button size. hNormal stays owned by the caller and must
    // outlive this object, since Draw selects it.
    CDC dc, source;
    dc.CreateCompatibleDC(&screen);
    source.CreateCompatibleDC(&screen);
    int w = rcScreen.Width(), h = rcScreen.Height();
    m_bmpPressed.CreateCompatibleBitmap(&screen, w, h);
    CBitmap* pOld = dc.SelectObject(&m_bmpPressed);
    HGDIOBJ hOldSource = ::SelectObject(source.GetSafeHdc(), hNormal);
    dc.FillSolidRect(0, 0, w, h, ::GetSysColor(COLOR_BTNFACE));
    // The image is copied one pixel right and down. The edge is then drawn sunken: dark shadow and
    // highlight outside, shadow and face inside.
    dc.BitBlt(1, 1, w - 1, h - 1, &source, 0, 0, SRCCOPY);
    dc.FillSolidRect(0, 0, w, 1, ::GetSysColor(COLOR_3DDKSHADOW));
    dc.FillSolidRect(0, 0, 1, h, ::GetSysColor(COLOR_3DDKSHADOW));
    dc.FillSolidRect(0, h - 1, w, 1, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.FillSolidRect(w - 1, 0, 1, h, ::GetSysColor(COLOR_BTNHIGHLIGHT));
    dc.FillSolidRect(1, 1, w - 2, 1, ::GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(1, 1, 1, h - 2, ::GetSysColor(COLOR_BTNSHADOW));
    dc.FillSolidRect(1, h - 2, w - 2, 1, ::GetSysColor(COLOR_BTNFACE));
    dc.FillSolidRect(w - 2, 1, 1, h - 2, ::GetSysColor(COLOR_BTNFACE));
    ::SelectObject(source.GetSafeHdc(), hOldSource);
    dc.SelectObject(pOld);
}

// Destroys the popup that held the capture while tracking.
SECFakeButton::~SECFakeButton()
{
    DestroyWindow();
}

// Paints straight onto the screen at m_rcButton, in screen coordinates, bypassing window painting.
// The editor invalidates the strip afterwards so the real paint replaces this image.
void SECFakeButton::Draw()
{
    CWindowDC screen(NULL);
    CDC source;
    source.CreateCompatibleDC(&screen);
    HGDIOBJ hOld = ::SelectObject(source.GetSafeHdc(), m_bPressed ? (HBITMAP)m_bmpPressed.GetSafeHandle() : m_hNormal);
    screen.BitBlt(m_rcButton.left, m_rcButton.top, m_rcButton.Width(), m_rcButton.Height(), &source, 0, 0, SRCCOPY);
    ::SelectObject(source.GetSafeHdc(), hOld);
}

// Holds the capture and shows the pressed look while the pointer is over the button. It returns
// TRUE only when the button is released inside it; losing the capture or a quit request ends
// tracking unpressed.
BOOL SECFakeButton::Track()
{
    if (!CreateEx(0, "static", "", WS_POPUP, 0, 0, 0, 0, NULL, NULL))
        return FALSE;
    SetCapture();
    Draw();
    // Every message of the thread passes here while the button is held, so
    // that the release is seen whichever window it is addressed to.
    while (!m_bDone)
    {
        MSG msg;
        if (!::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            RunIdleTwice();
            ::MsgWaitForMultipleObjects(0, NULL, FALSE, 100, QS_ALLINPUT);
            // Each wait lasts at most 100 ms, so a capture taken by another window is noticed soon
            // after.
            if (::GetCapture() != m_hWnd)
            {
                m_bPressed = FALSE;
                m_bDone = TRUE;
            }
            continue;
        }
        switch (msg.message)
        {
        case WM_QUIT:
            ::PostQuitMessage((int)msg.wParam);
            m_bPressed = FALSE;
            m_bDone = TRUE;
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        {
            CPoint point((short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam));
            ::ClientToScreen(msg.hwnd, &point);
            BOOL bInside = m_rcButton.PtInRect(point);
            if (bInside != m_bPressed)
            {
                m_bPressed = bInside;
                Draw();
            }
            // Every move updates the look, but only the release ends the loop.
            m_bDone = msg.message == WM_LBUTTONUP;
            break;
        }
        default:
            if (!AfxGetThread()->PreTranslateMessage(&msg))
            {
                ::TranslateMessage(&msg);
                ::DispatchMessage(&msg);
            }
            break;
        }
    }
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    // The result is kept before the final draw restores the normal look.
    BOOL bPressed = m_bPressed;
    m_bPressed = FALSE;
    Draw();
    return bPressed;
}

// ---------------------------------------------------------------- SECListBoxEditor

BEGIN_MESSAGE_MAP(SECListBoxEditor, CWnd)
    ON_WM_PAINT()
    ON_WM_LBUTTONDOWN()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_NCHITTEST()
END_MESSAGE_MAP()

SECListBoxEditor::SECListBoxEditor()
{
    // All buttons count as present until Initialize calls SetButtons.
    for (BOOL& bPresent : m_bButtonPresent)
        bPresent = TRUE;
}

// The browse button and edit go first. m_bDone is set so the edit does not commit into a list
// being torn down. The list window belongs to the dialog, so only the subclassing is undone before
// the helper object is deleted.
SECListBoxEditor::~SECListBoxEditor()
{
    if (m_pBrowseButton != NULL)
    {
        m_pBrowseButton->DestroyWindow();
        delete m_pBrowseButton;
    }
    if (m_pEdit != NULL)
    {
        m_pEdit->m_bDone = TRUE;
        m_pEdit->DestroyWindow();  // deletes itself
    }
    if (m_pListBox != NULL)
    {
        if (m_pListBox->m_hWnd != NULL)
            m_pListBox->UnsubclassWindow();
        delete m_pListBox;
    }
    DestroyWindow();
}

// Returns an empty string for an index outside the list.
CString SECListBoxEditor::RowText(int nIndex) const
{
    CString text;
    if (nIndex >= 0 && nIndex < m_pListBox->GetCount())
        m_pListBox->GetText(nIndex, text);
    return text;
}

// Returns -1 when there is no list or nothing is selected. In a multiple-selection list it also
// returns -1 unless exactly one row is selected.
int SECListBoxEditor::GetSelection() const
{
    if (m_pListBox == NULL)
        return -1;
    if (!IsMultipleSelection(m_pListBox))
        return m_pListBox->GetCurSel();
    if (m_pListBox->GetSelCount() != 1)
        return -1;
    int nIndex = -1;
    m_pListBox->GetSelItems(1, &nIndex);
    return nIndex;
}

void SECListBoxEditor::SelectRow(int nIndex)
{
    SECSelectListRow(m_pListBox, nIndex);
}

// The WM_COMMAND carries the list's own ID and window handle, so the dialog sees it as coming from
// the list itself. Posting delays it; sending makes it arrive before this returns.
void SECListBoxEditor::Notify(UINT nCode, BOOL bPost)
{
    CWnd* pDialog = m_pListBox->GetParent();
    WPARAM wParam = MAKEWPARAM(m_pListBox->GetDlgCtrlID(), nCode);
    if (bPost)
        pDialog->PostMessage(WM_COMMAND, wParam, (LPARAM)m_pListBox->m_hWnd);
    else
        pDialog->SendMessage(WM_COMMAND, wParam, (LPARAM)m_pListBox->m_hWnd);
}

// Appends an empty row when the list is empty or its last row has text, so the list ends with an
// empty row.
void SECListBoxEditor::AppendTrailingRowIfNeeded()
{
    int nCount = m_pListBox->GetCount();
    if (nCount == 0 || m_pListBox->GetTextLen(nCount - 1) > 0)
        m_pListBox->InsertString(-1, "");
}

BOOL SECListBoxEditor::Initialize(CWnd* pDialog, UINT nID, DWORD dwOptions)
{
    CWnd* pList = pDialog->GetDlgItem(nID);
    if (pList == NULL)
        return FALSE;
    m_dwOptions = dwOptions;

    // If 32767 and 32766 are both taken, the strip gets 32765. If the search reaches 0, it uses 1.
    UINT nStripID = kFirstStripID;
    while (nStripID > 0 && pDialog->GetDlgItem(nStripID) != NULL)
        nStripID--;
    if (nStripID == 0)
        nStripID = 1;
    CRect rcList;
    pList->GetWindowRect(&rcList);
    pDialog->ScreenToClient(&rcList);
    // The strip is made one pixel high at the list's top and is sized once its font is known.
    if (!CreateEx(0, "static", "", WS_CHILD | SS_SUNKEN, CRect(rcList.left, rcList.top, rcList.right, rcList.top + 1),
                  pDialog, nStripID))
        return FALSE;
    // CalcTitleHeight measures text in this font, so the font must be set first.
    SetFont(pDialog->GetFont(), FALSE);

    // The strip takes the top of the list's place in its Z order (and so
    // in the dialog's tab order), the list the rest below it.
    m_nTitleHeight = CalcTitleHeight();
    HWND hBefore = ::GetWindow(pList->m_hWnd, GW_HWNDPREV);
    ::SetWindowPos(m_hWnd, hBefore != NULL ? hBefore : HWND_TOP, rcList.left, rcList.top, rcList.Width(),
                   m_nTitleHeight, SWP_NOACTIVATE);
    // The list moves down by the strip height plus two borders and keeps its bottom edge. A list
    // from 10 to 110 with a 20-pixel title and 1-pixel borders becomes 32 to 110.
    int yList = rcList.top + m_nTitleHeight + 2 * ::GetSystemMetrics(SM_CYBORDER);
    ::SetWindowPos(pList->m_hWnd, m_hWnd, rcList.left, yList, rcList.Width(), rcList.bottom - yList, SWP_NOACTIVATE);

    SetButtons(dwOptions);
    // The helper subclasses the existing list, so its messages pass through the helper first.
    m_pListBox = new SECListBoxEditorHelper(this);
    m_pListBox->SubclassDlgItem(nID, pDialog);
    // The edit over a row is the list's child: the list paints round it.
    m_pListBox->ModifyStyle(0, WS_CLIPCHILDREN);
    // Buttons are laid out against the strip's final width.
    LayoutButtons();

    // Tooltips need both LBE_BUTTONS and LBE_TOOLTIPS. Each tool's ID is its button's string ID.
    if ((dwOptions & LBE_BUTTONS) && (dwOptions & LBE_TOOLTIPS) && m_toolTip.Create(this, TTS_ALWAYSTIP))
    {
        for (int i = 0; i < kButtons; i++)
        {
            if (m_bButtonPresent[i])
                m_toolTip.AddTool(this, kButtonTips[i], &m_rcButtons[i], kButtonTips[i]);
        }
        m_toolTip.Activate(TRUE);
    }
    if (HasTrailingRow())
        AppendTrailingRowIfNeeded();
    // The notification is posted, so the dialog receives it after Initialize returns.
    Notify(LBN_SELCHANGE, TRUE);
    ShowWindow(SW_SHOW);
    // OnSize and OnMove skip layout until this is set, so the SetWindowPos calls above do not
    // trigger it.
    m_bInitialized = TRUE;
    return TRUE;
}

// The tooltip control only sees mouse moves that are relayed to it this way.
BOOL SECListBoxEditor::PreTranslateMessage(MSG* pMsg)
{
    if ((m_dwOptions & LBE_TOOLTIPS) && pMsg->message == WM_MOUSEMOVE && m_toolTip.m_hWnd != NULL)
        m_toolTip.RelayEvent(pMsg);
    return CWnd::PreTranslateMessage(pMsg);
}

void SECListBoxEditor::SetButtons(DWORD dwOptions)
{
    for (int i = 0; i < kButtons; i++)
        m_bButtonPresent[i] = (dwOptions & kButtonOptions[i]) != 0;
}

// Loads the bitmap just to read its size and then deletes it. A missing bitmap gives 0 by 0.
void SECListBoxEditor::ButtonBitmapSize(int nButton, CSize& size) const
{
    size = CSize(0, 0);
    HBITMAP hBitmap = LoadButtonBitmap(nButton);
    BITMAP bm;
    if (hBitmap != NULL && ::GetObject(hBitmap, sizeof(bm), &bm))
        size = CSize(bm.bmWidth, bm.bmHeight);
    if (hBitmap != NULL)
        ::DeleteObject(hBitmap);
}

// The title is the text height plus four borders, or the tallest button bitmap plus 2, whichever
// is larger.
int SECListBoxEditor::CalcTitleHeight()
{
    CClientDC dc(this);
    CFont* pOld = dc.SelectObject(GetFont());
    TEXTMETRIC tm;
    dc.GetTextMetrics(&tm);
    dc.SelectObject(pOld);
    int nHeight = tm.tmHeight + 4 * ::GetSystemMetrics(SM_CYBORDER);
    for (int i = 0; i < kButtons; i++)
    {
        CSize size;
        ButtonBitmapSize(i, size);
        nHeight = std::max(nHeight, (int)size.cy + 2);
    }
    return nHeight;
}

// Packs the present buttons from the right edge leftwards, each a bitmap wide and full height.
// With a right edge of 200 and 16-pixel bitmaps, Down covers 184 to 200 and Up 168 to 184. Absent
// buttons get empty rectangles, which no hit test matches.
void SECListBoxEditor::LayoutButtons()
{
    CRect client;
    GetClientRect(&client);
    int x = client.right;
    for (int i = kButtons - 1; i >= 0; i--)
    {
        if (!m_bButtonPresent[i])
        {
            m_rcButtons[i].SetRectEmpty();
            continue;
        }
        CSize size;
        ButtonBitmapSize(i, size);
        m_rcButtons[i].SetRect(x - size.cx, client.top, x, client.bottom);
        x -= size.cx;
    }
}

// Every tool is removed and the present ones added again with their new rectangles.
void SECListBoxEditor::UpdateToolTips()
{
    if (!(m_dwOptions & LBE_BUTTONS) || !(m_dwOptions & LBE_TOOLTIPS) || m_toolTip.m_hWnd == NULL)
        return;
    for (int i = 0; i < kButtons; i++)
    {
        m_toolTip.DelTool(this, kButtonTips[i]);
        if (m_bButtonPresent[i])
            m_toolTip.AddTool(this, kButtonTips[i], &m_rcButtons[i], kButtonTips[i]);
    }
    m_toolTip.Activate(TRUE);
}

// Acts only when the strip is taller than the title. Resizing the strip to m_nTitleHeight raises
// OnSize again, but this check then returns, so the calls do not loop.
void SECListBoxEditor::LayoutTitleStrip()
{
    CRect rcStrip;
    GetWindowRect(&rcStrip);
    if (rcStrip.Height() <= m_nTitleHeight)
        return;
    // The owner sized the strip over the whole area: the list takes the rest.
    CWnd* pDialog = GetParent();
    pDialog->ScreenToClient(&rcStrip);
    ::SetWindowPos(m_hWnd, NULL, 0, 0, rcStrip.Width(), m_nTitleHeight, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    int yList = rcStrip.top + m_nTitleHeight + 2 * ::GetSystemMetrics(SM_CYBORDER);
    m_pListBox->SetWindowPos(NULL, rcStrip.left, yList, rcStrip.Width(), rcStrip.bottom - yList,
                             SWP_NOZORDER | SWP_NOACTIVATE);
    LayoutButtons();
    UpdateToolTips();
    Invalidate();
    m_pListBox->Invalidate();
}

void SECListBoxEditor::OnSize(UINT nType, int cx, int cy)
{
    CWnd::OnSize(nType, cx, cy);
    if (m_bInitialized)
        LayoutTitleStrip();
}

void SECListBoxEditor::OnMove(int x, int y)
{
    CWnd::OnMove(x, y);
    if (m_bInitialized)
        LayoutTitleStrip();
}

LRESULT SECListBoxEditor::OnNcHitTest(CPoint)
{
    return HTCLIENT;  // a static window would let clicks through to the dialog
}

// The face is filled only down to m_nTitleHeight − 2. The caption is drawn left-aligned and
// vertically centred.
void SECListBoxEditor::OnPaint()
{
    CPaintDC dc(this);
    CRect rc;
    GetClientRect(&rc);
    rc.bottom = std::min(rc.bottom, (LONG)(m_nTitleHeight - 2));
    dc.FillSolidRect(&rc, ::GetSysColor(COLOR_BTNFACE));
    CFont* pOldFont = dc.SelectObject(GetFont());
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    dc.SetBkMode(TRANSPARENT);
    CString caption;
    GetWindowText(caption);
    CRect rcText = rc;
    rcText.left += 2 * ::GetSystemMetrics(SM_CXBORDER);
    dc.DrawText(caption, &rcText, DT_LEFT | DT_VCENTER | DT_SINGLELINE);
    dc.SelectObject(pOldFont);
    if (!(m_dwOptions & LBE_BUTTONS))
        return;
    CDC mem;
    mem.CreateCompatibleDC(&dc);
    COLORREF highlight = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    for (int i = 0; i < kButtons; i++)
    {
        if (!m_bButtonPresent[i])
            continue;
        // Bitmaps are loaded fresh on each paint, with LR_LOADMAP3DCOLORS, and deleted straight
        // after use.
        HBITMAP hBitmap = LoadButtonBitmap(i);
        if (hBitmap == NULL)
            continue;
        const CRect& r = m_rcButtons[i];
        HGDIOBJ hOld = ::SelectObject(mem.GetSafeHdc(), hBitmap);
        dc.BitBlt(r.left, r.top, r.Width(), r.Height(), &mem, 0, 0, SRCCOPY);
        ::SelectObject(mem.GetSafeHdc(), hOld);
        ::DeleteObject(hBitmap);
        // A highlight on the left and top edges gives each button a raised look.
        dc.FillSolidRect(r.left, r.top, 1, r.Height() - 1, highlight);
        dc.FillSolidRect(r.left, r.top, r.Width(), 1, highlight);
    }
}

void SECListBoxEditor::OnLButtonDown(UINT nFlags, CPoint point)
{
    // Clicks are passed on when there are no buttons or while an edit is open.
    if (!(m_dwOptions & LBE_BUTTONS) || m_pEdit != NULL)
    {
        CWnd::OnLButtonDown(nFlags, point);
        return;
    }
    for (int i = 0; i < kButtons; i++)
    {
        if (!m_bButtonPresent[i] || !m_rcButtons[i].PtInRect(point))
            continue;
        CRect rcScreen = m_rcButtons[i];
        ClientToScreen(&rcScreen);
        HBITMAP hBitmap = LoadButtonBitmap(i);
        BOOL bReleasedInside = FALSE;
        {
            // The scope ends the tracking popup before its bitmap is deleted. Tracking is modal,
            // so the command runs only after the release.
            SECFakeButton button(rcScreen, hBitmap);
            bReleasedInside = button.Track();
        }
        ::DeleteObject(hBitmap);
        // Repainting replaces the images Track drew straight onto the screen.
        Invalidate();
        if (bReleasedInside)
            RunButton(i);
        return;
    }
}

void SECListBoxEditor::RunButton(int nButton)
{
    switch (nButton)
    {
    case kNew: NewItem(); break;
    case kDelete: DeleteSelected(); break;
    case kUp: MoveUp(); break;
    case kDown: MoveDown(); break;
    }
}

// ---------------------------------------------------------------- editing

void SECListBoxEditor::OnEditStart()
{
    Notify(LBN_SELCHANGE, TRUE);
}

void SECListBoxEditor::OnEditEnd()
{
    // When no single row is selected after an edit, the last row is selected.
    if (GetSelection() < 0 && m_pListBox->GetCount() > 0)
        SelectRow(m_pListBox->GetCount() - 1);
    Notify(LBN_SELCHANGE, TRUE);
}

// A space or Backspace typed into the list moves to the next or previous tab stop when space
// advance is on; otherwise it opens a plain edit. Any other character starts the edit with that
// character and the caret after it. The row's current text is saved for EndEdit's comparison.
void SECListBoxEditor::EditCurrent(UINT ch)
{
    if (ch == ' ' || ch == VK_BACK)
    {
        if (m_bSpaceAdvance)
        {
            SECMoveToTabStop(m_pListBox->GetParent(), m_pListBox, ch == VK_BACK);
            return;
        }
        ch = 0;
    }
    int nSel = GetSelection();
    if (nSel < 0)
        return;
    m_strStartText = RowText(nSel);
    char szInitial[2] = {(char)ch, 0};
    StartEdit(nSel, FALSE, ch != 0 ? szInitial : NULL);
}

// Refuses while another edit is open or the index is outside the list. The edit covers the row,
// grown 2 pixels up and down. With LBE_BROWSE, a strip at the right of the row is kept for the
// button: the width of "..." plus two spaces and two borders.
BOOL SECListBoxEditor::StartEdit(int nIndex, BOOL bNewItem, LPCTSTR lpszInitial)
{
    if (m_pListBox == NULL || nIndex < 0 || nIndex >= m_pListBox->GetCount() || m_pEdit != NULL)
        return FALSE;
    OnEditStart();
    int nPrevious = GetSelection();
    SelectRow(nIndex);
    CRect rcItem;
    m_pListBox->GetItemRect(nIndex, &rcItem);
    rcItem.InflateRect(0, 2);
    CRect rcEdit = rcItem, rcBrowse;
    if (m_dwOptions & LBE_BROWSE)
    {
        CClientDC dc(m_pListBox);
        CFont* pOld = dc.SelectObject(m_pListBox->GetFont());
        int cxBrowse = dc.GetTextExtent("...").cx + 2 * (::GetSystemMetrics(SM_CXBORDER) + dc.GetTextExtent(" ").cx);
        dc.SelectObject(pOld);
        rcEdit.right -= cxBrowse;
        rcBrowse.SetRect(rcEdit.right, rcItem.top, rcItem.right, rcItem.bottom);
    }
    SECListBoxEdit* pEdit = new SECListBoxEdit(this, nIndex, bNewItem, nPrevious);
    pEdit->m_bSpaceAdvance = m_bSpaceAdvance;
    pEdit->m_nSpaceCount = m_nSpaceCount;
    if (!pEdit->Create(WS_CHILD | WS_BORDER | ES_AUTOHSCROLL, rcEdit, m_pListBox, LBE_IDC_EDIT))
        return FALSE;  // the edit deleted itself with its window
    pEdit->SetFont(m_pListBox->GetFont(), FALSE);
    if (lpszInitial != NULL)
    {
        pEdit->SetWindowText(lpszInitial);
        int nLength = pEdit->GetWindowTextLength();
        pEdit->SetSel(nLength, nLength);
    }
    else
    {
        pEdit->SetWindowText(RowText(nIndex));
        pEdit->SetSel(0, -1);
    }
    // m_pEdit is set only once Create has succeeded.
    m_pEdit = pEdit;
    m_bNewItemEdit = bNewItem;
    if (m_dwOptions & LBE_BROWSE)
    {
        m_pBrowseButton = new CButton;
        // If the button cannot be made, m_nBrowseID stays 0, so F2 and OnKillFocus ignore it.
        // EndEdit still deletes the object.
        if (m_pBrowseButton->Create("...", WS_CHILD | WS_VISIBLE, rcBrowse, m_pListBox, LBE_IDC_BROWSE))
        {
            m_pBrowseButton->SetFont(m_pListBox->GetFont(), FALSE);
            pEdit->m_nBrowseID = LBE_IDC_BROWSE;
        }
    }
    pEdit->ShowWindow(SW_SHOW);
    pEdit->SetFocus();
    return TRUE;
}

// Runs when the edit reports LBE_ENDEDIT through the list helper. m_pEdit is cleared before the
// window is destroyed, so re-entered calls see no edit open. The focus returns to the list only if
// the edit had it.
void SECListBoxEditor::EndEdit()
{
    if (m_pBrowseButton != NULL)
    {
        m_pBrowseButton->DestroyWindow();
        delete m_pBrowseButton;
        m_pBrowseButton = NULL;
    }
    if (m_pEdit == NULL)
        return;
    SECListBoxEdit* pEdit = m_pEdit;
    m_pEdit = NULL;
    BOOL bHadFocus = ::GetFocus() == pEdit->m_hWnd;
    pEdit->m_bDone = TRUE;
    pEdit->DestroyWindow();  // deletes itself
    if (bHadFocus)
        m_pListBox->SetFocus();

    int nSel = GetSelection();
    int nCount = m_pListBox->GetCount();
    BOOL bLastRow = nSel == nCount - 1;
    BOOL bTrailingRow = bLastRow && HasTrailingRow();
    // Cancelled edits and a missing selection report nothing. If the last row changed from a
    // non-empty start text, it is reported as changed. An existing row other than the trailing one
    // is reported as changed only if its text differs. New rows and the trailing row are reported
    // as added, and a trailing row that now has text gets a fresh empty row after it.
    if (nSel != -1 && !m_bEditCancelled)
    {
        CString text = RowText(nSel);
        if (bLastRow && text != m_strStartText && !m_strStartText.IsEmpty())
            OnItemChanged(nSel, m_strStartText, text);
        else if (!m_bNewItemEdit && !bTrailingRow)
        {
            if (text != m_strStartText)
                OnItemChanged(nSel, m_strStartText, text);
        }
        else
        {
            OnItemAdded(nSel, text);
            CString trimmed = text;
            trimmed.TrimLeft();
            if (bTrailingRow && !trimmed.IsEmpty())
                m_pListBox->InsertString(-1, "");
        }
    }
    m_strStartText.Empty();
    m_bNewItemEdit = FALSE;
    m_bEditCancelled = FALSE;  // an Esc cancels this edit only
    OnEditEnd();
}

// Text that is blank once trailing spaces are trimmed deletes the row. An edited last row gets a
// new empty row after it when the list keeps a trailing row.
void SECListBoxEditor::OnItemChanged(int nIndex, const CString&, const CString& strNew)
{
    CString trimmed = strNew;
    trimmed.TrimRight();
    if (trimmed.IsEmpty())
        DeleteItem(nIndex);
    else if (nIndex == m_pListBox->GetCount() - 1 && HasTrailingRow())
        m_pListBox->InsertString(-1, "");
}

void SECListBoxEditor::OnItemAdded(int nIndex, const CString& strText)
{
    CString trimmed = strText;
    trimmed.TrimRight();
    if (trimmed.IsEmpty())
        DeleteItem(nIndex);
}

// The indices are stored before LBE_MOVED is sent, so the dialog can read m_nLastIndex and
// m_nLastTarget while handling it.
void SECListBoxEditor::OnItemMoved(int nFrom, int nTo, const CString&, BOOL)
{
    m_nLastIndex = nFrom;
    m_nLastTarget = nTo;
    Notify(LBE_MOVED, FALSE);
}

// ---------------------------------------------------------------- commands

BOOL SECListBoxEditor::NewItem()
{
    // Makes sure the list ends with an empty row and edits that row as new. With a trailing row,
    // one more empty row is added so the new row is not the trailing one. For rows "a" and "", the
    // list becomes "a", "", "" and row 1 is edited.
    if (m_pListBox == NULL || m_pEdit != NULL)
        return FALSE;
    AppendTrailingRowIfNeeded();
    int nRow = m_pListBox->GetCount() - 1;
    if (HasTrailingRow())
        m_pListBox->InsertString(-1, "");  // the new row stays before a trailing row
    return StartEdit(nRow, TRUE, NULL);
}

BOOL SECListBoxEditor::DeleteItem(int nIndex)
{
    int nCount = m_pListBox->GetCount();
    if (nIndex < 0 || nIndex >= nCount)
        return FALSE;
    // An empty last row is the trailing row and is never deleted.
    if (HasTrailingRow() && nIndex == nCount - 1 && m_pListBox->GetTextLen(nIndex) == 0)
        return FALSE;  // the trailing row stays
    CString text = RowText(nIndex);
    // OnItemDeleting can refuse the deletion.
    if (!OnItemDeleting(nIndex, text))
        return FALSE;
    m_pListBox->SetRedraw(FALSE);
    m_pListBox->DeleteString(nIndex);
    // A single-selection list selects the same index again, or the new last row when the last row
    // was deleted.
    if (!IsMultipleSelection(m_pListBox) && m_pListBox->GetCount() > 0)
        m_pListBox->SetCurSel(std::min(nIndex, m_pListBox->GetCount() - 1));
    m_pListBox->SetRedraw(TRUE);
    m_pListBox->Invalidate();
    // The index is stored before LBE_DELETED is sent so the dialog can read it.
    m_nLastIndex = nIndex;
    Notify(LBE_DELETED, FALSE);
    return TRUE;
}

BOOL SECListBoxEditor::DeleteSelected()
{
    if (m_pListBox == NULL || m_pEdit != NULL)
        return FALSE;
    if (!IsMultipleSelection(m_pListBox))
        return DeleteItem(m_pListBox->GetCurSel());
    BOOL bDeleted = FALSE;
    // Deletes the first selected row until none is selected. A refusal stops the loop, because
    // that row would otherwise be tried again forever.
    while (m_pListBox->GetSelCount() > 0)
    {
        int nFirst = -1;
        m_pListBox->GetSelItems(1, &nFirst);
        if (!DeleteItem(nFirst))
            break;
        bDeleted = TRUE;
    }
    return bDeleted;
}

// Swaps row nIndex with the row above it by deleting and re-inserting, keeping the item data. It
// does not change the selection.
void SECListBoxEditor::MoveItemUp(int nIndex)
{
    if (nIndex <= 0 || nIndex >= m_pListBox->GetCount())
        return;
    CString text = RowText(nIndex);
    DWORD_PTR dwData = m_pListBox->GetItemData(nIndex);
    m_pListBox->DeleteString(nIndex);
    m_pListBox->InsertString(nIndex - 1, text);
    m_pListBox->SetItemData(nIndex - 1, dwData);
}

BOOL SECListBoxEditor::MoveUp()
{
    if (m_pListBox == NULL || m_pEdit != NULL)
        return FALSE;
    int nSel = GetSelection();
    // The trailing row is left out of the range. With five rows including a trailing row, only
    // rows 1 to 3 can move up.
    int nLimit = HasTrailingRow() ? m_pListBox->GetCount() - 1 : m_pListBox->GetCount();
    if (nSel <= 0 || nSel >= nLimit)
        return FALSE;
    MoveItemUp(nSel);
    SelectRow(nSel - 1);
    OnItemMoved(nSel, nSel - 1, RowText(nSel - 1), FALSE);
    return TRUE;
}

BOOL SECListBoxEditor::MoveDown()
{
    if (m_pListBox == NULL || m_pEdit != NULL)
        return FALSE;
    int nSel = GetSelection();
    int nLimit = HasTrailingRow() ? m_pListBox->GetCount() - 1 : m_pListBox->GetCount();
    // With five rows including a trailing row, rows 0 to 2 can move down, so nothing is ever
    // placed below the trailing row.
    if (nSel < 0 || nSel >= nLimit - 1)
        return FALSE;
    // Moving a row down is done by moving the row below it up.
    MoveItemUp(nSel + 1);
    SelectRow(nSel + 1);
    OnItemMoved(nSel, nSel + 1, RowText(nSel + 1), FALSE);
    return TRUE;
}
