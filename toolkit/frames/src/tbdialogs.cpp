/*
 * Builds the Toolbars dialog, the Toolbars property page and the New Toolbar prompt from dialog
 * templates written into memory. SECToolbarListLogic holds what the dialog and page share. Open
 * fills the check list from the toolbar manager, registers the host as a listener and enters
 * customization. The host forwards list, button and bar-notify messages to it, and Close undoes
 * Open in reverse, then applies the option boxes. SECCheckListBox is an owner-drawn list that
 * keeps one check per item data, the toolbar's control ID.
 */
#include <frames/menubar.h>
#include <frames/tbdialogs.h>

#include <algorithm>

namespace
{
const WORD kButtonClass = 0x0080, kEditClass = 0x0081, kStaticClass = 0x0082, kListClass = 0x0083;

// A dialog template in memory: DS_SETFONT with the shell font, then items.
class TemplateWriter
{
public:
    // Writes the header in order: style, extended style, item count, position and size, no menu,
    // the default class, the title, then point size 8 and the font name that DS_SETFONT requires.
    // nItems must equal the number of Item calls. A page is a child control; a dialog is a modal
    // popup with a system menu.
    TemplateWriter(std::vector<WORD>& words, LPCWSTR lpszTitle, int cx, int cy, int nItems, BOOL bPage = FALSE)
        : m_words(words)
    {
        m_words.clear();
        DWORD dwStyle = DS_SETFONT | WS_CAPTION | (bPage ? WS_CHILD | DS_CONTROL : DS_MODALFRAME | WS_POPUP | WS_SYSMENU);
        Dword(dwStyle);
        Dword(0);
        m_words.push_back((WORD)nItems);
        for (int n : { 0, 0, cx, cy })
            m_words.push_back((WORD)n);
        m_words.push_back(0);  // no menu
        m_words.push_back(0);  // the dialog class
        Text(lpszTitle);
        m_words.push_back(8);
        Text(L"MS Shell Dlg");
    }
    void Item(WORD wClass, UINT nID, LPCWSTR lpszText, DWORD dwStyle, int x, int y, int cx, int cy)
    {
        // Each item template must start on a DWORD boundary, so an odd word count from the start
        // needs one pad word.
        if (m_words.size() % 2 != 0)
            m_words.push_back(0);  // DWORD alignment
        Dword(dwStyle | WS_CHILD | WS_VISIBLE);
        Dword(0);
        for (int n : { x, y, cx, cy })
            m_words.push_back((WORD)n);
        m_words.push_back((WORD)nID);
        // 0xFFFF followed by an atom names a predefined class instead of a class string.
        m_words.push_back(0xFFFF);
        m_words.push_back(wClass);
        Text(lpszText);
        m_words.push_back(0);  // no creation data
    }

private:
    void Dword(DWORD dw)
    {
        m_words.push_back(LOWORD(dw));
        m_words.push_back(HIWORD(dw));
    }
    // Copies the UTF-16 units and then the terminating 0.
    void Text(LPCWSTR lpsz)
    {
        for (; *lpsz != 0; ++lpsz)
            m_words.push_back((WORD)*lpsz);
        m_words.push_back(0);
    }
    std::vector<WORD>& m_words;
};

const DWORD kPush = BS_PUSHBUTTON | WS_TABSTOP;
const DWORD kCheck = BS_AUTOCHECKBOX | WS_TABSTOP;

// The page has neither "&Close" nor "&C&ustomize...".
void BuildToolbarsTemplate(std::vector<WORD>& words, BOOL bPage)
{
    // The count must match the Item calls below: 11, or 9 without the two dialog-only buttons.
    TemplateWriter t(words, L"Toolbars", 230, 134, bPage ? 9 : 11, bPage);
    t.Item(kListClass, IDC_SEC_TOOLBAR_LIST, L"",
           LBS_OWNERDRAWFIXED | LBS_HASSTRINGS | LBS_NOTIFY | LBS_NOINTEGRALHEIGHT | WS_VSCROLL | WS_BORDER |
               WS_TABSTOP,
           7, 7, 140, 80);
    t.Item(kStaticClass, IDC_SEC_TOOLBAR_NAME_LABEL, L"Toolbar name:", SS_LEFT, 7, 92, 140, 8);
    t.Item(kEditClass, IDC_SEC_TOOLBAR_NAME, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 102, 140, 12);
    if (!bPage)
        t.Item(kButtonClass, IDOK, L"&Close", BS_DEFPUSHBUTTON | WS_TABSTOP, 155, 7, 68, 14);
    t.Item(kButtonClass, IDC_SEC_TOOLBAR_NEW, L"&New...", kPush, 155, 25, 68, 14);
    if (!bPage)
        t.Item(kButtonClass, IDC_SEC_TOOLBAR_CUSTOMIZE, L"&C&ustomize...", kPush, 155, 43, 68, 14);
    t.Item(kButtonClass, IDC_SEC_TOOLBAR_RESET, L"&Reset", kPush, 155, 61, 68, 14);
    t.Item(kButtonClass, ID_HELP, L"&Help", kPush, 155, 79, 68, 14);
    t.Item(kButtonClass, IDC_SEC_TOOLTIPS, L"&Show Tooltips", kCheck, 7, 119, 70, 10);
    t.Item(kButtonClass, IDC_SEC_COOLLOOK, L"C&ool Look", kCheck, 80, 119, 60, 10);
    t.Item(kButtonClass, IDC_SEC_LARGEBUTTONS, L"&Large Buttons", kCheck, 145, 119, 78, 10);
}

void BuildNewToolBarTemplate(std::vector<WORD>& words)
{
    TemplateWriter t(words, L"New Toolbar", 186, 62, 5);
    t.Item(kStaticClass, 0xFFFF, L"&Toolbar name:", SS_LEFT, 7, 7, 110, 8);
    t.Item(kEditClass, IDC_SEC_NEWTOOLBAR_NAME, L"", ES_AUTOHSCROLL | WS_BORDER | WS_TABSTOP, 7, 18, 110, 12);
    t.Item(kButtonClass, IDOK, L"&OK", BS_DEFPUSHBUTTON | WS_TABSTOP, 129, 7, 50, 14);
    t.Item(kButtonClass, IDCANCEL, L"&Cancel", kPush, 129, 24, 50, 14);
    t.Item(kButtonClass, ID_HELP, L"&Help", kPush, 129, 41, 50, 14);
}

// Fetched during static initialization and used by the message maps of both the dialog and the
// page.
const UINT s_nBarNotify = SECToolBarManager::BarNotifyMessage();
// wParam of "WM_TOOLBARSTYLECHANGING".
const WPARAM kLargeButtonsChanging = 1, kCoolLookChanging = 2;

BOOL IsUserBar(UINT nID)
{
    // User-created toolbars have IDs in this range, both ends included; only these can be renamed
    // or deleted.
    return nID >= kFirstUserToolBarID && nID <= kLastUserToolBarID;
}
}  // namespace

// ------------------------------------------------------------ check list

BEGIN_MESSAGE_MAP(SECCheckListBox, CListBox)
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

int SECCheckListBox::InsertEntry(int nIndex, LPCTSTR lpszText, UINT nData, BOOL bCheck)
{
    // Checks are keyed by item data, not index, so they survive other entries being inserted or
    // deleted. The check is stored before the insert so the first draw sees it. Entries sharing
    // item data share one check.
    m_checks[nData] = bCheck;
    nIndex = InsertString(nIndex, lpszText);
    if (nIndex >= 0)
        SetItemData(nIndex, nData);
    return nIndex;
}

BOOL SECCheckListBox::GetCheck(int nIndex) const
{
    // An entry with no stored check reads as unchecked.
    auto it = m_checks.find((UINT)GetItemData(nIndex));
    return it != m_checks.end() && it->second;
}

void SECCheckListBox::SetCheck(int nIndex, BOOL bCheck)
{
    // Out-of-range indexes, such as -1 from a failed lookup, are ignored; only the item's own
    // rectangle is repainted.
    if (nIndex < 0 || nIndex >= GetCount())
        return;
    m_checks[(UINT)GetItemData(nIndex)] = bCheck != FALSE;
    CRect rect;
    GetItemRect(nIndex, &rect);
    InvalidateRect(&rect);
}

void SECCheckListBox::Toggle(int nIndex)
{
    SetCheck(nIndex, !GetCheck(nIndex));
    // The index is kept for the parent, which reads it back with GetToggledIndex while handling
    // CLBN_CHKCHANGE.
    m_nToggled = nIndex;
    GetParent()->SendMessage(WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), CLBN_CHKCHANGE), (LPARAM)m_hWnd);
}

void SECCheckListBox::OnLButtonDown(UINT nFlags, CPoint point)
{
    BOOL bOutside = TRUE;
    int nIndex = (int)ItemFromPoint(point, bOutside);
    // Default runs first, so the click selects the item as usual. The check toggles only inside
    // the square box at the item's left, as wide as the item is high: for a 16-pixel item at left
    // 0, x must be below 16.
    Default();
    CRect rect;
    if (!bOutside && GetItemRect(nIndex, &rect) != LB_ERR && point.x < rect.left + rect.Height())
        Toggle(nIndex);
    (void)nFlags;
}

void SECCheckListBox::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // Space toggles the selected entry and never reaches the list box; other keys get default
    // handling.
    if (nChar == VK_SPACE && GetCurSel() >= 0)
        Toggle(GetCurSel());
    else
        Default();
    (void)nRepCnt;
    (void)nFlags;
}

void SECCheckListBox::MeasureItem(LPMEASUREITEMSTRUCT lpMIS)
{
    CClientDC dc(this);
    CFont* pOld = dc.SelectObject(GetFont());
    // The item height is the font's line height plus 2, at least 14, which also sets the check box
    // size in DrawItem.
    lpMIS->itemHeight = std::max<UINT>(dc.GetTextExtent(TEXT("Ag")).cy + 2, 14);
    dc.SelectObject(pOld);
}

void SECCheckListBox::DrawItem(LPDRAWITEMSTRUCT lpDIS)
{
    // itemID is -1 when the list is empty and only focus is drawn.
    if ((int)lpDIS->itemID < 0)
        return;
    CDC* pDC = CDC::FromHandle(lpDIS->hDC);
    CRect rect(lpDIS->rcItem);
    // The box is a square the height of the item, inset by 1 pixel; the text area starts 2 pixels
    // right of it.
    CRect box(rect.left + 1, rect.top + 1, rect.left + rect.Height() - 1, rect.bottom - 1);
    pDC->FillSolidRect(rect, ::GetSysColor(COLOR_WINDOW));
    ::DrawFrameControl(lpDIS->hDC, box, DFC_BUTTON,
                       DFCS_BUTTONCHECK | (GetCheck((int)lpDIS->itemID) ? DFCS_CHECKED : 0));
    CRect text(rect.left + rect.Height() + 2, rect.top, rect.right, rect.bottom);
    BOOL bSelected = (lpDIS->itemState & ODS_SELECTED) != 0;
    pDC->FillSolidRect(text, ::GetSysColor(bSelected ? COLOR_HIGHLIGHT : COLOR_WINDOW));
    pDC->SetBkMode(TRANSPARENT);
    pDC->SetTextColor(::GetSysColor(bSelected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT));
    CString entry;
    GetText((int)lpDIS->itemID, entry);
    text.left += 2;
    pDC->DrawText(entry, text, DT_SINGLELINE | DT_VCENTER | DT_NOPREFIX);
    if (lpDIS->itemState & ODS_FOCUS)
        pDC->DrawFocusRect(text);
}

// ----------------------------------------------------------------- logic

void SECToolbarListLogic::Open(CWnd* pHost, SECToolBarManager* pManager)
{
    m_pHost = pHost;
    m_pManager = pManager;
    m_list.SubclassWindow(pHost->GetDlgItem(IDC_SEC_TOOLBAR_LIST)->m_hWnd);
    std::vector<SECCustomToolBar*> bars = pManager->GetToolBars();
    // Sorted by control ID, which is the order OnBarNotify keeps when it inserts a new bar; each
    // check shows whether that bar is visible.
    std::sort(bars.begin(), bars.end(),
              [](SECCustomToolBar* a, SECCustomToolBar* b) { return a->GetDlgCtrlID() < b->GetDlgCtrlID(); });
    for (SECCustomToolBar* pBar : bars)
    {
        CString title;
        pBar->GetWindowText(title);
        m_list.InsertEntry(-1, title, pBar->GetDlgCtrlID(), pBar->IsWindowVisible());
    }
    m_bToolTips = pManager->ToolTipsEnabled();
    m_bCoolLook = pManager->CoolLookEnabled();
    m_bLargeButtons = pManager->LargeButtons();
    pHost->CheckDlgButton(IDC_SEC_TOOLTIPS, m_bToolTips);
    pHost->CheckDlgButton(IDC_SEC_COOLLOOK, m_bCoolLook);
    pHost->CheckDlgButton(IDC_SEC_LARGEBUTTONS, m_bLargeButtons);
    pHost->SendDlgItemMessage(IDC_SEC_TOOLBAR_NAME, EM_LIMITTEXT, kMaxNameLength);
    // The host gets bar notifications from here until Close removes it. OnSelectionChange then
    // sets up the name box and the reset button for the initial selection.
    pManager->AddListener(pHost);
    pManager->SetCustomizationDialog(pHost);
    pManager->EnterCustomization();
    pManager->SetCustomizeMode(1);
    OnSelectionChange();
}

void SECToolbarListLogic::Close()
{
    // Reverses Open, then applies the option values held here, which ReadOptions last took from
    // the check boxes.
    m_pManager->LeaveCustomization();
    m_pManager->SetCustomizeMode(0);
    m_pManager->RemoveListener(m_pHost);
    m_pManager->SetCustomizationDialog(NULL);
    ApplyOptions();
}

void SECToolbarListLogic::ApplyOptions()
{
    m_pManager->EnableToolTips(m_bToolTips);
    // Cool look also passes the flat-look and gripper extra styles.
    m_pManager->EnableCoolLook(m_bCoolLook, CBRS_EX_FLATLOOK | CBRS_EX_GRIPPER);
    m_pManager->SetLargeButtons(m_bLargeButtons);
}

void SECToolbarListLogic::ReadOptions()
{
    m_bToolTips = m_pHost->IsDlgButtonChecked(IDC_SEC_TOOLTIPS) != 0;
    m_bCoolLook = m_pHost->IsDlgButtonChecked(IDC_SEC_COOLLOOK) != 0;
    m_bLargeButtons = m_pHost->IsDlgButtonChecked(IDC_SEC_LARGEBUTTONS) != 0;
}

int SECToolbarListLogic::FindEntry(UINT nID) const
{
    for (int i = 0; i < m_list.GetCount(); ++i)
    {
        if ((UINT)m_list.GetItemData(i) == nID)
            return i;
    }
    return -1;
}

BOOL SECToolbarListLogic::GetSelectedBar(SECCustomToolBar*& pBar, UINT& nID) const
{
    int nSel = m_list.GetCurSel();
    if (nSel < 0)
        return FALSE;
    nID = (UINT)m_list.GetItemData(nSel);
    // Returns FALSE when nothing is selected or the manager has no bar with the ID; nID is set
    // either way.
    pBar = m_pManager->FindToolBarById(nID);
    return pBar != NULL;
}

void SECToolbarListLogic::OnSelectionChange()
{
    CEdit* pEdit = (CEdit*)m_pHost->GetDlgItem(IDC_SEC_TOOLBAR_NAME);
    pEdit->SetWindowText(TEXT(""));
    BOOL bUser = FALSE;
    SECCustomToolBar* pBar = NULL;
    UINT nID = 0;
    if (GetSelectedBar(pBar, nID))
    {
        CString title;
        pBar->GetWindowText(title);
        pEdit->SetWindowText(title);
        // Only user toolbars get an enabled name box, and for them the reset button reads Delete.
        bUser = IsUserBar(nID);
    }
    pEdit->EnableWindow(bUser);
    m_pHost->GetDlgItem(IDC_SEC_TOOLBAR_NAME_LABEL)->EnableWindow(bUser);
    m_pHost->SetDlgItemText(IDC_SEC_TOOLBAR_RESET, SECLoadString(bUser ? IDS_SEC_DELETE : IDS_SEC_RESET));
    // Clearing the modify flag makes OnRename ignore the text set above.
    pEdit->SendMessage(EM_SETMODIFY, FALSE);
}

void SECToolbarListLogic::OnRename()
{
    CWnd* pEdit = m_pHost->GetDlgItem(IDC_SEC_TOOLBAR_NAME);
    SECCustomToolBar* pBar = NULL;
    UINT nID = 0;
    // Renames only when the box is enabled, was edited since its modify flag was last cleared, and
    // a bar is selected.
    if (!pEdit->IsWindowEnabled() || !pEdit->SendMessage(EM_GETMODIFY) || !GetSelectedBar(pBar, nID))
        return;
    CString name;
    pEdit->GetWindowText(name);
    if (name.GetLength() > kMaxNameLength)
    {
        name = name.Left(kMaxNameLength);
        pEdit->SetWindowText(name);
    }
    pBar->SetWindowText(name);
    // A floating bar's frame caption takes the new name as well.
    if (pBar->IsFloating())
    {
        if (CFrameWnd* pFloat = pBar->GetParentFrame())
            pFloat->SetWindowText(name);
    }
    int nSel = m_list.GetCurSel();
    BOOL bCheck = m_list.GetCheck(nSel);
    // The entry is replaced at the same index with its old check and reselected, so the list shows
    // the new text.
    m_list.DeleteString(nSel);
    m_list.InsertEntry(nSel, name, nID, bCheck);
    m_list.SetCurSel(nSel);
    pEdit->SendMessage(EM_SETMODIFY, FALSE);
}

void SECToolbarListLogic::OnBarNotify(UINT nID, int nCode)
{
    // For an unknown ID nEntry is -1, which SetCheck ignores.
    int nEntry = FindEntry(nID);
    switch (nCode)
    {
    case kBarShown:
    case kBarHidden:
        m_list.SetCheck(nEntry, nCode == kBarShown);
        break;
    case kBarCreated:
    {
        SECCustomToolBar* pBar = m_pManager->FindToolBarById(nID);
        // Skips bars the manager doesn't know and bars already listed. The new entry goes before
        // the first larger ID and starts checked: IDs 10, 20, 30 and a new 25 give position 2.
        if (pBar == NULL || nEntry >= 0)
            break;
        int nAt = 0;
        while (nAt < m_list.GetCount() && (UINT)m_list.GetItemData(nAt) < nID)
            ++nAt;
        CString title;
        pBar->GetWindowText(title);
        m_list.InsertEntry(nAt, title, nID, TRUE);
        break;
    }
    case kBarDestroyed:
    {
        if (nEntry < 0)
            break;
        BOOL bSelected = m_list.GetCurSel() == nEntry;
        m_list.DeleteString(nEntry);
        if (bSelected)
        {
            // Selects the entry now at the same index, or the last one. In an emptied list this
            // passes -1, which clears the selection, and the name box is refreshed.
            m_list.SetCurSel(std::min(nEntry, m_list.GetCount() - 1));
            OnSelectionChange();
        }
        break;
    }
    }
}

void SECToolbarListLogic::OnCheckChange()
{
    int nEntry = m_list.GetToggledIndex();
    if (nEntry < 0 || nEntry >= m_list.GetCount())
        return;
    UINT nID = (UINT)m_list.GetItemData(nEntry);
    if (nID == kMenuBarID)
    {
        m_list.SetCheck(nEntry, TRUE);  // the menu bar is never hidden
        return;
    }
    SECCustomToolBar* pBar = m_pManager->FindToolBarById(nID);
    CFrameWnd* pFrame = m_pManager->GetFrameWnd();
    if (pBar == NULL || pFrame == NULL)
        return;
    // Shows or hides the bar at once rather than delayed, then lays out the frame again.
    pFrame->ShowControlBar(pBar, m_list.GetCheck(nEntry), FALSE);
    pFrame->RecalcLayout();
}

void SECToolbarListLogic::ResetOrDelete()
{
    SECCustomToolBar* pBar = NULL;
    UINT nID = 0;
    if (!GetSelectedBar(pBar, nID))
        return;
    if (IsUserBar(nID))
    {
        pBar->DestroyWindow();  // its entry goes with "WM_BARNOTIFY"
        return;
    }
    if (auto* pMenuBar = DYNAMIC_DOWNCAST(SECMenuBar, pBar))
    {
        // The menu bar is reset by setting its current menu again.
        pMenuBar->SetMenu(pMenuBar->GetMenu());
        return;
    }
    int nCount = 0;
    const UINT* pIDs = NULL;
    // A bar without default buttons in the manager is left unchanged.
    if (!m_pManager->GetDefaultButtons(nID, nCount, pIDs))
        return;
    pBar->SetButtons(pIDs, nCount);
    m_pManager->GetFrameWnd()->RecalcLayout();
    pBar->Invalidate();
}

BOOL SECToolbarListLogic::NewToolBar()
{
    // Customization is left while the name prompt runs modally and entered again afterwards, even
    // on cancel.
    m_pManager->LeaveCustomization();
    SECNewToolBar dialog(m_pHost);
    BOOL bOK = dialog.DoModal() == IDOK;
    m_pManager->EnterCustomization();
    if (!bOK)
        return FALSE;
    SECCustomToolBar* pBar = m_pManager->CreateNewToolBar(dialog.m_strToolbarName);
    CFrameWnd* pFrame = m_pManager->GetFrameWnd();
    // TRUE means the prompt was accepted, whether or not a bar was made and placed.
    if (pBar == NULL || pFrame == NULL)
        return TRUE;
    CPoint at;
    // The new bar floats 5 pixels below and right of the top dock bar's bottom-left corner.
    // Without a top dock bar it uses the frame client's bottom-right.
    if (CWnd* pTop = pFrame->GetControlBar(AFX_IDW_DOCKBAR_TOP))
    {
        CRect rect;
        pTop->GetWindowRect(&rect);
        at = CPoint(rect.left, rect.bottom);
    }
    else
    {
        CRect client;
        pFrame->GetClientRect(&client);
        pFrame->ClientToScreen(&client);
        at = client.BottomRight();
    }
    pFrame->FloatControlBar(pBar, at + CPoint(5, 5), CBRS_ALIGN_TOP);
    return TRUE;
}

// ---------------------------------------------------------------- dialog

BEGIN_MESSAGE_MAP(SECToolbarListDialog, CDialog)
    ON_WM_ACTIVATE()
    ON_MESSAGE(WM_FLOATSTATUS, OnFloatStatus)
    ON_REGISTERED_MESSAGE(s_nBarNotify, OnBarNotify)
    ON_CONTROL(CLBN_CHKCHANGE, IDC_SEC_TOOLBAR_LIST, OnCheckChange)
    ON_LBN_SELCHANGE(IDC_SEC_TOOLBAR_LIST, OnSelChange)
    ON_EN_KILLFOCUS(IDC_SEC_TOOLBAR_NAME, OnNameKillFocus)
    ON_BN_CLICKED(IDC_SEC_TOOLBAR_NEW, OnNew)
    ON_BN_CLICKED(IDC_SEC_TOOLBAR_CUSTOMIZE, OnCustomize)
    ON_BN_CLICKED(IDC_SEC_TOOLBAR_RESET, OnReset)
    ON_COMMAND_RANGE(IDC_SEC_TOOLTIPS, IDC_SEC_COOLLOOK, OnOption)
END_MESSAGE_MAP()

SECToolbarListDialog::SECToolbarListDialog(SECToolBarManager* pManager, CWnd* pParent)
    : m_pManager(pManager)
{
    m_pParentWnd = pParent;
    // The template lives in a member because InitModalIndirect and CreateIndirect read it from
    // that buffer when the dialog is created.
    BuildToolbarsTemplate(m_template, FALSE);
}

INT_PTR SECToolbarListDialog::DoModal()
{
    m_bModeless = FALSE;
    InitModalIndirect((LPCDLGTEMPLATE)m_template.data(), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL SECToolbarListDialog::CreateModeless()
{
    m_bModeless = TRUE;
    return CreateIndirect((LPCDLGTEMPLATE)m_template.data(), m_pParentWnd);
}

BOOL SECToolbarListDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    m_logic.Open(this, m_pManager);
    return TRUE;
}

void SECToolbarListDialog::CloseDialog(int nResult)
{
    m_logic.Close();
    // The logic is closed first, so the listener is removed before the window goes away.
    if (m_bModeless)
        DestroyWindow();
    else
        EndDialog(nResult);
}

void SECToolbarListDialog::OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    CDialog::OnActivate(nState, pWndOther, bMinimized);
    // Floating toolbars are told when this dialog activates or deactivates. OnFloatStatus answers
    // the same notice by drawing this caption active or inactive.
    if (CFrameWnd* pFrame = m_pManager->GetFrameWnd())
        pFrame->NotifyFloatingWindows(nState != WA_INACTIVE ? FS_ACTIVATE : FS_DEACTIVATE);
}

LRESULT SECToolbarListDialog::OnFloatStatus(WPARAM wParam, LPARAM)
{
    if (wParam & (FS_ACTIVATE | FS_DEACTIVATE))
        SendMessage(WM_NCACTIVATE, (wParam & FS_ACTIVATE) != 0);
    return 0;
}

LRESULT SECToolbarListDialog::OnBarNotify(WPARAM wParam, LPARAM lParam)
{
    m_logic.OnBarNotify((UINT)wParam, (int)lParam);
    return 0;
}

void SECToolbarListDialog::OnNew()
{
    // Accepting the prompt closes the dialog with IDC_SEC_TOOLBAR_CUSTOMIZE as its result.
    if (m_logic.NewToolBar())
        CloseDialog(IDC_SEC_TOOLBAR_CUSTOMIZE);
}

void SECToolbarListDialog::OnOption(UINT nID)
{
    // Other IDs in the command range are ignored; each option box takes effect at once.
    if (nID != IDC_SEC_TOOLTIPS && nID != IDC_SEC_COOLLOOK && nID != IDC_SEC_LARGEBUTTONS)
        return;
    m_logic.ReadOptions();
    m_logic.ApplyOptions();
}

// ------------------------------------------------------------------ page

BEGIN_MESSAGE_MAP(SECToolbarListPage, CPropertyPage)
    ON_WM_DESTROY()
    ON_REGISTERED_MESSAGE(s_nBarNotify, OnBarNotify)
    ON_CONTROL(CLBN_CHKCHANGE, IDC_SEC_TOOLBAR_LIST, OnCheckChange)
    ON_LBN_SELCHANGE(IDC_SEC_TOOLBAR_LIST, OnSelChange)
    ON_EN_KILLFOCUS(IDC_SEC_TOOLBAR_NAME, OnNameKillFocus)
    ON_BN_CLICKED(IDC_SEC_TOOLBAR_NEW, OnNew)
    ON_BN_CLICKED(IDC_SEC_TOOLBAR_RESET, OnReset)
    ON_COMMAND_RANGE(IDC_SEC_TOOLTIPS, IDC_SEC_COOLLOOK, OnOption)
END_MESSAGE_MAP()

SECToolbarListPage::SECToolbarListPage(SECToolBarManager* pManager) : m_pManager(pManager)
{
    // The page template is built before ConstructIndirect and kept in a member for the page's
    // lifetime.
    BuildToolbarsTemplate(m_template, TRUE);
    ConstructIndirect((LPCDLGTEMPLATE)m_template.data());
}

UINT SECToolbarListPage::StyleChangingMessage()
{
    // Registered once, on the first call.
    static const UINT s_nMessage = ::RegisterWindowMessage(TEXT("WM_TOOLBARSTYLECHANGING"));
    return s_nMessage;
}

BOOL SECToolbarListPage::OnInitDialog()
{
    CPropertyPage::OnInitDialog();
    m_logic.Open(this, m_pManager);
    return TRUE;
}

void SECToolbarListPage::OnDestroy()
{
    // Destroying the page takes the role CloseDialog has for the dialog.
    m_logic.Close();
    CPropertyPage::OnDestroy();
}

LRESULT SECToolbarListPage::OnBarNotify(WPARAM wParam, LPARAM lParam)
{
    m_logic.OnBarNotify((UINT)wParam, (int)lParam);
    return 0;
}

void SECToolbarListPage::OnOption(UINT nID)
{
    if (nID != IDC_SEC_TOOLTIPS && nID != IDC_SEC_COOLLOOK && nID != IDC_SEC_LARGEBUTTONS)
        return;
    m_logic.ReadOptions();
    m_logic.ApplyOptions();
    if (nID == IDC_SEC_TOOLTIPS)
        return;
    // The other pages of the sheet hear that the toolbars' look changed.
    WPARAM wWhat = nID == IDC_SEC_COOLLOOK ? kCoolLookChanging : kLargeButtonsChanging;
    for (HWND hSibling = ::GetWindow(::GetParent(m_hWnd), GW_CHILD); hSibling != NULL;
         hSibling = ::GetWindow(hSibling, GW_HWNDNEXT))
    {
        // FromHandlePermanent gives NULL for windows without a permanent CWnd, so only MFC
        // property pages other than this one get the message; wParam names the option.
        if (hSibling != m_hWnd && DYNAMIC_DOWNCAST(CPropertyPage, CWnd::FromHandlePermanent(hSibling)) != NULL)
            ::SendMessage(hSibling, StyleChangingMessage(), wWhat, 0);
    }
}

// ----------------------------------------------------------- new toolbar

BEGIN_MESSAGE_MAP(SECNewToolBar, CDialog)
    ON_EN_CHANGE(IDC_SEC_NEWTOOLBAR_NAME, OnNameChange)
END_MESSAGE_MAP()

SECNewToolBar::SECNewToolBar(CWnd* pParent)
{
    m_pParentWnd = pParent;
    BuildNewToolBarTemplate(m_template);
}

INT_PTR SECNewToolBar::DoModal()
{
    InitModalIndirect((LPCDLGTEMPLATE)m_template.data(), m_pParentWnd);
    return CDialog::DoModal();
}

BOOL SECNewToolBar::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The name box starts with m_strToolbarName, and OnNameChange enables or disables OK from it.
    SetDlgItemText(IDC_SEC_NEWTOOLBAR_NAME, m_strToolbarName);
    OnNameChange();
    return TRUE;
}

void SECNewToolBar::OnNameChange()
{
    CString name;
    GetDlgItem(IDC_SEC_NEWTOOLBAR_NAME)->GetWindowText(name);
    // Longer names are cut to kMaxNameLength. Resetting the text raises this handler again, but by
    // then the name fits. OK is available only for a non-empty name.
    if (name.GetLength() > SECToolbarListLogic::kMaxNameLength)
    {
        name = name.Left(SECToolbarListLogic::kMaxNameLength);
        SetDlgItemText(IDC_SEC_NEWTOOLBAR_NAME, name);
    }
    GetDlgItem(IDOK)->EnableWindow(!name.IsEmpty());
}

void SECNewToolBar::OnOK()
{
    GetDlgItem(IDC_SEC_NEWTOOLBAR_NAME)->GetWindowText(m_strToolbarName);
    // The name is read straight from the box, and an empty name keeps the dialog open.
    if (m_strToolbarName.IsEmpty())
        return;
    EndDialog(IDOK);
}
