// Tab windows: several child windows in one rectangle, one shown at a time,
// switched by a tab control (tabctrl.h) along one edge.
//
// Guarantees:
// - A child window made by the tab window gets the id given, or 60160 plus
//   the number of tabs before it when the id is -1 (60160, 60161, ...).
// - AddTab and InsertTab by run-time class add no tab and return NULL when
//   the window cannot be made; operations on an index outside the tab list
//   do nothing (or return FALSE or NULL).
// - Only the active tab's window is visible: a window added or inserted
//   as a tab is hidden until its tab is activated.
// - Activating a tab hides the window shown before, shows the tab's window
//   in the inside rectangle and gives it the focus (a view becomes its
//   frame's active view); the notify window hears WM_SECTAB_ACTIVATED with
//   the index. Removing the active tab hides its window (which stays a
//   child, not destroyed) and shows the tab that takes its place.
// - SEC3DTabWnd with tabs below the view and client size cx by cy puts the
//   view at x 6 to cx - 8 and y 4 to cy - 31 (ends exclusive) and the tab
//   control below it, from y cy - 30 to the bottom.
#pragma once

#include <controls/tabctrl.h>

const UINT SEC_IDW_FIRST_TABWND = 60160;  // the window of the first tab added with id -1

class SECTabWndBase : public CWnd
{
    DECLARE_DYNAMIC(SECTabWndBase)
public:
    SECTabWndBase();
    ~SECTabWndBase();

    // Creates the window (scroll bars taken out of the style) and its tab
    // control; FALSE when either fails. The parent becomes the notify window.
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE, UINT nID = AFX_IDW_PANE_FIRST);
    BOOL Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                CWnd* pParentWnd, UINT nID, CCreateContext* pContext = NULL) override;
    // A 1 x 1 pixel scroll bar child (dwStyle plus WS_CHILD) for derived
    // windows; the tab window itself uses none. FALSE without a window.
    virtual BOOL CreateScrollBar(DWORD dwStyle, UINT nID);
    // FALSE here: a tab window without a tab control cannot be created.
    virtual BOOL CreateTabControl(DWORD dwStyle, UINT nID);
    // Makes a window of pViewClass (id -1: the next free tab id) and inserts
    // or adds a tab for it; NULL, with no tab, when it cannot be made.
    virtual CWnd* InsertTab(CRuntimeClass* pViewClass, int nIndex, LPCTSTR lpszLabel,
                            CCreateContext* pContext = NULL, UINT nID = (UINT)-1);
    virtual SECTab* InsertTab(CWnd* pWnd, int nIndex, LPCTSTR lpszLabel);
    virtual CWnd* AddTab(CRuntimeClass* pViewClass, LPCTSTR lpszLabel,
                         CCreateContext* pContext = NULL, UINT nID = (UINT)-1);
    virtual SECTab* AddTab(CWnd* pWnd, LPCTSTR lpszLabel);
    virtual void SetTabIcon(int nIndex, LPCTSTR lpszIconName, int cx = 16, int cy = 16);
    virtual void SetTabIcon(int nIndex, UINT nIconID, int cx = 16, int cy = 16);
    virtual void SetTabIcon(int nIndex, HICON hIcon);
    // Called after a tab was inserted or added.
    virtual void OnTabInserted(int nIndex, BOOL bFlag) { (void)nIndex; (void)bFlag; }
    virtual void RemoveTab(int nIndex);
    virtual void RemoveTab(CWnd* pWnd);
    virtual void RenameTab(int nIndex, LPCTSTR lpszLabel);
    virtual void RenameTab(CWnd* pWnd, LPCTSTR lpszLabel);
    virtual void ActivateTab(int nIndex);
    virtual void ActivateTab(CWnd* pWnd);
    virtual void ActivateTab(CWnd* pWnd, int nIndex);
    virtual void ClearSelection();
    virtual void ScrollToTab(int nIndex);
    virtual void ScrollToTab(CWnd* pWnd);
    // Gives the active tab's window the focus (a view: its frame's active view).
    virtual void FocusActiveWindow();
    virtual void SetNotifyWindow(CWnd* pWnd) { m_pNotifyWnd = pWnd != NULL ? pWnd : GetParent(); }
    virtual CWnd* GetNotifyWindow() const { return m_pNotifyWnd; }
    // The rectangle of the child windows: the client rectangle here.
    virtual void GetInsideRect(CRect& rect) const { GetClientRect(&rect); }
    virtual void RecalcLayout() {}

    int GetTabCount() const { return m_pTabCtrl != NULL ? m_pTabCtrl->GetTabCount() : 0; }
    BOOL GetTabInfo(int nIndex, CString& rLabel, BOOL& bSelected, CWnd*& pWnd, DWORD& dwData1, DWORD& dwData2) const;
    // The index of the last tab that shows pWnd in nIndex; FALSE when none does.
    BOOL FindTab(const CWnd* pWnd, int& nIndex) const;
    CWnd* GetActiveWnd() const { return m_pActiveWnd; }
    SECTabControlBase* GetTabControl() const { return m_pTabCtrl; }

protected:
    SECTabControlBase* m_pTabCtrl;  // owned
    CWnd* m_pActiveWnd;
    CWnd* m_pWndCreating;  // the child window while CreateTabWindow makes it
    CWnd* m_pNotifyWnd;

    CWnd* CreateTabWindow(CRuntimeClass* pViewClass, CCreateContext* pContext, UINT nID);
    void ShowActiveWindow(CWnd* pWnd);
    void HideInactive(CWnd* pWnd);

    afx_msg void OnDestroy();
    afx_msg LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnTabReactivated(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// A tab window with 3-D tabs on one side and a sunken frame round the view.
// The window style's bits 0xFF0 are the tab styles (TWS_*).
class SEC3DTabWnd : public SECTabWndBase
{
    DECLARE_DYNCREATE(SEC3DTabWnd)
public:
    SEC3DTabWnd();

    BOOL Create(CWnd* pParentWnd, DWORD dwStyle = WS_CHILD | WS_VISIBLE | TWS_TABS_BOTTOM, UINT nID = AFX_IDW_PANE_FIRST) override;
    using SECTabWndBase::Create;
    BOOL CreateTabControl(DWORD dwStyle, UINT nID) override;
    void GetInsideRect(CRect& rect) const override;
    void RecalcLayout() override;
    DWORD GetTabStyle() const { return m_dwTabStyle; }

protected:
    int m_nStripHeight = 30;
    int m_nStripWidth = 30;
    DWORD m_dwTabStyle = 0;

    DWORD Side() const;
    CRect ViewRect() const;  // where the active window lies
    CRect RectInParent(CWnd* pWnd) const;

    afx_msg LRESULT OnNcCreate(WPARAM wParam, LPARAM lParam);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg LRESULT OnTabActivated(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
