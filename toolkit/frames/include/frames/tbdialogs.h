// The Toolbars dialog (SECToolbarListDialog) and page (SECToolbarListPage):
// a frame's toolbars in a check list, shown, hidden, created, reset,
// deleted and renamed through its toolbar manager (tbmanager.h), with the
// manager's tooltip, cool-look and large-button options.
//
// GUARANTEES
// - While open, the dialog (or page) is the manager's customization dialog
//   and a listener of "WM_BARNOTIFY", the manager is customizing and the
//   toolbars are in customize mode 1; closing undoes all of it and applies
//   the options.
// - The list holds every toolbar and the menu bar: title, the bar's id as
//   item data, checked while the bar is visible. It follows "WM_BARNOTIFY":
//   shown checks and hidden unchecks the bar's entry; a made bar gets a
//   checked entry before the first of a larger id; a destroyed bar's entry
//   goes and the selection moves to the entry now in its place (or the one
//   before it).
// - Checking or unchecking an entry shows or hides its bar at once; the
//   menu bar stays checked and shown.
// - A selected user toolbar (kFirstUserToolBarID to kLastUserToolBarID)
//   can be renamed (at most kMaxNameLength characters, the rest cut) and
//   deleted ("&Delete"); a built-in one is reset to its defined buttons
//   ("&Reset") and its name cannot be edited.
// - "&New..." asks a name in the New Toolbar dialog (SECNewToolBar: OK
//   only with a name, cut to kMaxNameLength) and floats the new user
//   toolbar 5 pixels right of and below the top dock bar's bottom-left
//   corner (the client area's bottom-right corner without one); with every
//   user id taken nothing is made. The dialog then closes with
//   IDC_SEC_TOOLBAR_CUSTOMIZE, as "C&ustomize..." does; the page stays.
// - The page sends "WM_TOOLBARSTYLECHANGING" (wParam 2 cool look, 1 large
//   buttons) to the other pages of its sheet after changing those options.
//
// The dialogs build their own templates: a program needs no resources.
#pragma once

#include <frames/tbmanager.h>

#include <map>

#define IDC_SEC_TOOLBAR_LIST 43094
#define IDC_SEC_NEWTOOLBAR_NAME 43096
#define IDC_SEC_TOOLBAR_NAME_LABEL 43097
#define IDC_SEC_TOOLBAR_NEW 43098
#define IDC_SEC_TOOLBAR_CUSTOMIZE 43099
#define IDC_SEC_TOOLBAR_RESET 43100
#define IDC_SEC_TOOLTIPS 43101
#define IDC_SEC_TOOLBAR_NAME 43102
#define IDC_SEC_LARGEBUTTONS 43103
#define IDC_SEC_COOLLOOK 43104
// WM_COMMAND code of a check list whose entry was checked or unchecked.
#define CLBN_CHKCHANGE 40

// A list box whose entries carry a check box; a click on the box or the
// space bar toggles the entry's check and tells the parent (CLBN_CHKCHANGE).
// Checks are kept by each entry's item data.
class SECCheckListBox : public CListBox
{
public:
    // Inserts an entry (nIndex -1: at the end); its index.
    int InsertEntry(int nIndex, LPCTSTR lpszText, UINT nData, BOOL bCheck);
    BOOL GetCheck(int nIndex) const;
    void SetCheck(int nIndex, BOOL bCheck);
    // The entry the last toggle changed, -1.
    int GetToggledIndex() const { return m_nToggled; }

    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override;

protected:
    void Toggle(int nIndex);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    DECLARE_MESSAGE_MAP()

    std::map<UINT, BOOL> m_checks;
    int m_nToggled = -1;
};

// What the Toolbars dialog and page share.
class SECToolbarListLogic
{
public:
    enum { kMaxNameLength = 128 };

    // Fills the list and the options, listens and starts customizing.
    void Open(CWnd* pHost, SECToolBarManager* pManager);
    // Stops customizing and listening, applies the options.
    void Close();
    void ApplyOptions();
    // The entry of a bar id, -1.
    int FindEntry(UINT nID) const;
    BOOL GetSelectedBar(SECCustomToolBar*& pBar, UINT& nID) const;
    void OnSelectionChange();
    void OnBarNotify(UINT nID, int nCode);
    void OnRename();
    // TRUE when the New Toolbar dialog ended with OK.
    BOOL NewToolBar();
    void ResetOrDelete();
    void OnCheckChange();
    // The three check boxes into the options.
    void ReadOptions();

    BOOL m_bToolTips = TRUE, m_bCoolLook = FALSE, m_bLargeButtons = FALSE;
    SECToolBarManager* m_pManager = NULL;
    SECCheckListBox m_list;
    CWnd* m_pHost = NULL;
};

class SECToolbarListDialog : public CDialog
{
public:
    SECToolbarListDialog(SECToolBarManager* pManager, CWnd* pParent = NULL);
    // Modal: IDOK, IDCANCEL or IDC_SEC_TOOLBAR_CUSTOMIZE.
    INT_PTR DoModal() override;
    // Modeless, for programs that keep it beside their frame.
    BOOL CreateModeless();
    // Ends the dialog (modal or modeless) after undoing its state.
    void CloseDialog(int nResult);

    SECToolbarListLogic m_logic;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override { CloseDialog(IDOK); }
    void OnCancel() override { CloseDialog(IDCANCEL); }
    afx_msg void OnActivate(UINT nState, CWnd* pWndOther, BOOL bMinimized);
    afx_msg LRESULT OnFloatStatus(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnBarNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCheckChange() { m_logic.OnCheckChange(); }
    afx_msg void OnSelChange() { m_logic.OnSelectionChange(); }
    afx_msg void OnNameKillFocus() { m_logic.OnRename(); }
    afx_msg void OnNew();
    afx_msg void OnCustomize() { CloseDialog(IDC_SEC_TOOLBAR_CUSTOMIZE); }
    afx_msg void OnReset() { m_logic.ResetOrDelete(); }
    afx_msg void OnOption(UINT nID);
    DECLARE_MESSAGE_MAP()

    SECToolBarManager* m_pManager;
    std::vector<WORD> m_template;
    BOOL m_bModeless = FALSE;
};

// The Toolbars page: the dialog's list and options in a property sheet;
// it stops customizing when its window goes.
class SECToolbarListPage : public CPropertyPage
{
public:
    explicit SECToolbarListPage(SECToolBarManager* pManager);
    // The registered "WM_TOOLBARSTYLECHANGING".
    static UINT StyleChangingMessage();

    SECToolbarListLogic m_logic;

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnDestroy();
    afx_msg LRESULT OnBarNotify(WPARAM wParam, LPARAM lParam);
    afx_msg void OnCheckChange() { m_logic.OnCheckChange(); }
    afx_msg void OnSelChange() { m_logic.OnSelectionChange(); }
    afx_msg void OnNameKillFocus() { m_logic.OnRename(); }
    afx_msg void OnNew() { m_logic.NewToolBar(); }
    afx_msg void OnReset() { m_logic.ResetOrDelete(); }
    afx_msg void OnOption(UINT nID);
    DECLARE_MESSAGE_MAP()

    SECToolBarManager* m_pManager;
    std::vector<WORD> m_template;
};

// Asks the name of a new toolbar.
class SECNewToolBar : public CDialog
{
public:
    explicit SECNewToolBar(CWnd* pParent = NULL);
    INT_PTR DoModal() override;

    CString m_strToolbarName;

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    afx_msg void OnNameChange();
    DECLARE_MESSAGE_MAP()

    std::vector<WORD> m_template;
};
