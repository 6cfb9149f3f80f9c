// SECControlBar: the dockable bar every console bar derives from. See the
// manual (frames.h) for what it guarantees.
#pragma once

#include <framework/framework.h>

#include <vector>

class SECDockBar;
class SECControlBarInfo;

// Extended style bits of a control bar (SECControlBar::m_dwExStyle).
#define CBRS_EX_STDCONTEXTMENU 0x0001  // right click shows Allow Docking, Hide
#define CBRS_EX_SIZE_TO_FIT 0x0002     // children keep their share of the client area
#define CBRS_EX_FIXEDSIZE 0x0004       // not stretched in a row
#define CBRS_EX_PLAINROW 0x0008        // set by the dock bar: the row has no proportional bars
#define CBRS_EX_INNERMARGIN 0x0010     // the inside is inset by the inner margin
#define CBRS_EX_ALLOW_MDI_FLOAT 0x0020 // may float as an MDI child
#define CBRS_EX_FILLCHILD 0x0040       // the first child fills the inside
#define CBRS_EX_OWNROW 0x0080          // alone in its row
#define CBRS_EX_FLATLOOK 0x0100        // 1-pixel borders
#define CBRS_EX_GRIPPER 0x0200
#define CBRS_EX_GRIPPER_CLOSE 0x0400
#define CBRS_EX_GRIPPER_EXPAND 0x0800

// Commands of the bar's context menu; 0x38FF lets the dock site add items.
#define ID_SEC_ALLOWDOCKING 43040
#define ID_SEC_HIDE 43041
#define ID_SEC_FLOAT_MDI 43042
#define WM_SEC_EXTENDCONTEXTMENU 0x38FF  // wParam the bar, lParam its CMenu*
// Tooltip ids of the gripper buttons.
#define SEC_TOOLID_CLOSE 1024
#define SEC_TOOLID_EXPAND 2048
// String resources; a program without them gets the English texts.
#define IDS_SEC_HIDE_TIP 20655
#define IDS_SEC_EXPAND_TIP 20657
#define IDS_SEC_CONTRACT_TIP 20658
#define IDS_SEC_TOOLBAR_TITLE 20674  // a user toolbar's title, "ToolBar%d"
#define IDS_SEC_MENUBAR_TITLE 20619  // "Menu bar"
#define IDS_SEC_RESET 20536          // "&Reset"
#define IDS_SEC_DELETE 20537         // "&Delete"

// The string resource nID, or the toolkit's own English text for it.
CString SECLoadString(UINT nID);

// Gripper metrics and the tooltips of its buttons. A horizontally docked
// bar's gripper is a strip at its left, GetWidth() wide; a vertically docked
// bar's a strip at its top, GetHeight() high.
class SECGripperInfo : public CObject
{
    DECLARE_DYNAMIC(SECGripperInfo)
public:
    SECGripperInfo();
    virtual int GetWidth() const;
    virtual int GetHeight() const;

    // Leading gap, first line, middle gap, second line, trailing gap.
    int m_nHorz[5];
    int m_nVert[5];
    int m_nEndMargin;  // at both ends of the strip and the inside's far sides
    CString m_strHideTip;
    CString m_strExpandTip;
    CString m_strContractTip;
};

class SECControlBar : public CControlBar
{
    DECLARE_DYNCREATE(SECControlBar)
public:
    SECControlBar();
    ~SECControlBar();

    virtual BOOL Create(CWnd* pParentWnd, LPCTSTR lpszWindowName, DWORD dwStyle, DWORD dwExStyle, UINT nID,
                        CCreateContext* pContext = NULL);
    virtual BOOL CreateEx(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, UINT nID, DWORD dwStyle,
                          DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd, CCreateContext* pContext = NULL);
    // The client rectangle less the gripper (docked) or the inner margin.
    virtual void GetInsideRect(CRect& rect);
    CDockContext* CreateDockContext() override;
    virtual void SetExtendedStyle(DWORD dwExStyle, BOOL bRedraw = TRUE);
    virtual void ModifyExtendedStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw = TRUE);
    void DrawBorders(CDC* pDC, CRect& rect) override;
    // Docking hooks: the frames call the Notify step before a change and
    // the After step once it is done.
    virtual void NotifyBeforeDock() { OnBeforeDock(); }
    virtual void OnBeforeDock() {}
    virtual void OnAfterDock() {}
    virtual void NotifyBeforeFloat() { OnBeforeFloat(); }
    virtual void OnBeforeFloat() {}
    virtual void OnAfterFloat() {}
    virtual void NotifyBeforeMdiFloat() { OnBeforeMdiFloat(); }
    virtual void OnBeforeMdiFloat() {}
    virtual void OnAfterMdiFloat() {}
    // A derived bar appends its items to the context menu.
    virtual void OnExtendContextMenu(CMenu* pMenu) { (void)pMenu; }
    virtual BOOL CanPressCloseButton() { return TRUE; }
    virtual BOOL CanPressExpandButton() { return TRUE; }
    virtual void AdjustForGripper(CRect& rect, BOOL bHorz);
    virtual void DrawGripper(CDC* pDC, const CRect& rect);
    virtual void LayoutCloseButton(CDC* pDC, CRect& rectStrip, BOOL bHorz);
    virtual void DrawCloseButtonPressed(CDC* pDC);
    virtual void DrawCloseButton(CDC* pDC);
    virtual void LayoutExpandButton(CDC* pDC, CRect& rectStrip, BOOL bHorz);
    virtual void DrawExpandButtonPressed(CDC* pDC);
    virtual void DrawExpandButton(CDC* pDC);
    virtual void UpdateExpandState(BOOL bHorz);

    // The saved state: with an SECControlBarInfo also the sizes, row
    // proportion, styles, class and window name.
    void GetBarInfo(CControlBarInfo* pInfo) override;
    void SetBarInfo(CControlBarInfo* pInfo, CFrameWnd* pFrameWnd) override;
    // A derived bar's own state in its record's extension record: saved
    // at the end of GetBarInfo, loaded at the end of SetBarInfo.
    virtual void SaveExtendedInfo(SECControlBarInfo* pInfo) { (void)pInfo; }
    virtual void LoadExtendedInfo(SECControlBarInfo* pInfo) { (void)pInfo; }
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD nMode) override;
    void OnUpdateCmdUI(CFrameWnd*, BOOL) override {}
    void DoPaint(CDC* pDC) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

    // The inside of rect for toolbars and status bars: with the flat look
    // 1-pixel borders and the gripper (bGripper for a vertical bar).
    using CControlBar::CalcInsideRect;
    void CalcInsideRect(CRect& rect, BOOL bHorz, BOOL bGripper) const;
    // Records the child windows' rectangles for CBRS_EX_SIZE_TO_FIT.
    void RecordChildRects();
    void FreeChildRects() { m_childRects.clear(); }
    BOOL IsMdiFloating() const;
    DWORD GetExtendedStyle() const { return m_dwExStyle; }
    // The SECDockBar holding the bar, or NULL.
    SECDockBar* GetSECDockBar() const;

    static const CSize s_sizeDefault;  // (300, 180)
    // While set, bars moved by a layout are not redrawn at once; a dock bar
    // lays out with its own repaint flag in its place.
    static BOOL s_bOptimizedRedraw;

    CSize m_szDockHorz;
    CSize m_szDockVert;
    CSize m_szFloat;
    DWORD m_dwSavedDockStyle;
    float m_fRowProportion;       // share of the row's length
    float m_fSavedRowProportion;  // kept while floating
    DWORD m_dwExStyle;
    CRect m_rectInnerMargin;      // left, top, right, bottom
    SECGripperInfo m_gripperInfo;
    CRect m_rectCloseBtn;
    BOOL m_bClosePressed;
    CRect m_rectExpandBtn;
    BOOL m_bExpandPressed;
    BOOL m_bExpandEnabled;  // FALSE when the bar is alone in its row
    BOOL m_bCanExpand;      // FALSE when the bar is its row's expanded one
    BOOL m_bHorz;           // orientation seen by the last gripper layout

    // A child window and its rectangle; the first record has no window and
    // holds the client rectangle at recording.
    struct ChildRect
    {
        HWND hWnd;
        CRect rect;
    };
    std::vector<ChildRect> m_childRects;

protected:
    BOOL IsDockedWithGripper() const;
    BOOL HasCloseButton() const { return (m_dwExStyle & CBRS_EX_GRIPPER_CLOSE) && !IsFloating(); }
    BOOL HasExpandButton() const { return (m_dwExStyle & CBRS_EX_GRIPPER_EXPAND) && !IsFloating(); }
    void ReleasePressedButtons();
    void DrawGripperButton(const CRect& rect, UINT nType, UINT nState);

    // WM_WINDOWPOSCHANGING of a bar that draws its own edges: the
    // framework's handling with the CBRS_BORDER_* bits cleared for the call.
    void WindowPosChangingWithoutBorders(WINDOWPOS* lpWndPos);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnDestroy();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnAllowDocking();
    afx_msg void OnHide();
    afx_msg void OnFloatInMainWindow();
    DECLARE_MESSAGE_MAP()
};
