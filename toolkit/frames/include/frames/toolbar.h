// SECCustomToolBar: a dockable bar of button objects (toolbarbtn.h) that
// wraps its rows to the room it is given, paints off screen, tracks
// presses and the hot button, and lets buttons be dragged between bars.
//
// GUARANTEES
// - Rows: a row breaks before the button that would make it wider than
//   the width + 2, after the last separator of the row when there is one.
//   Rows are then balanced: a last button (or the group after a row's
//   last inner separator) moves down while the rows below stay narrower
//   than the widest; ten 23-pixel buttons at width 170 make rows of 5 and
//   5, not 7 and 3. A row that ends at a separator adds (2 x separator
//   width) / 3 to the height. The last button of each row but the last
//   carries TBBS_WRAPPED.
// - Docked horizontally without CBRS_SIZE_DYNAMIC the bar is one row;
//   docked vertically with it, one button per row. Sizes are cached per
//   mode and computed again when marked dirty or committed.
// - A press sends its command (WM_COMMAND to the owner) only when released
//   on the button; the status bar gets the button's prompt while pressed.
// - The manager's listeners hear a bar made (at once), shown and hidden
//   (the visibility it settles at, once the messages that changed it are
//   handled) and destroyed (at once).
// - In the cool look (CBRS_EX_FLATLOOK) the hot button follows the mouse
//   as it moves and loses its highlight when the cursor leaves the bar
//   (WM_MOUSELEAVE) or the button is disabled; a pointer at rest costs
//   nothing: no timer of the bar's runs.
// - Customizing (the manager's mode, or Alt held): a button dragged onto
//   another bar moves there (copied with Ctrl), onto empty desktop with
//   Ctrl starts a new floating user toolbar, elsewhere it is removed. A
//   user toolbar (id kFirstUserToolBarID or above) left empty is destroyed.
// - Saved state (SECCustomToolBarInfoEx) in an archive, a profile section
//   ("Title", "Buttons") or a tree node "ToolBarInfoEx". "Buttons" packs
//   records of a 32-bit id, an 8-bit length and that many bytes; a record
//   whose length passes the end of the value ends the load, the records
//   before it kept.
//
// - Menu buttons (kinds 3 and 4): while one's menu is open, the menu bar's
//   message hook hands mouse messages over the bar to FilterMenuMessage: a
//   move onto another menu button switches to its menu, onto any other
//   button closes the menu (kNotifyCloseMenu), and a press on the open
//   menu's own button closes it.
//
// - A bar with CBRS_EX_OWNROW is alone in its row and, docked, as long as
//   its dock bar.
//
// - A delayed hide of a floating bar while the manager customizes happens
//   at once (the bar posts itself "WM_NODELAYHIDE"), so the bar leaves the
//   screen while the customization dialog stays up.
// - A bar that is no dock bar's (no dock context) spans its parent's client
//   width (horizontal) or height at every WM_SIZEPARENT. In a rebar band,
//   a bar with an extended style of CBRS_EX_OWNROW or above keeps the
//   band's minimum child width (and, own-row, height) at its laid-out size.
#pragma once

#include <frames/controlbar.h>
#include <frames/dockstate.h>
#include <frames/toolbarbtn.h>

#include <algorithm>
#include <vector>

class SECBmpMgr;
class SECToolBarManager;

// User toolbars take ids from here up to kLastUserToolBarID; the menu bar
// has the id after them, and is no user toolbar.
const UINT kFirstUserToolBarID = 59424;
const UINT kLastUserToolBarID = 59646;
const UINT kMenuBarID = 59647;
const UINT kIdlePromptID = 57345;
// Notification codes sent by menu buttons to the toolbar's owner.
const int kNotifyTrackMenu = -2120;
const int kNotifyCloseMenu = -2121;
// Transparent buttons: together with CBRS_EX_FLATLOOK.
#define CBRS_EX_TRANSPARENT 0x1000

// One button of a button map: the kind, command id, style and the words
// its Setup gets. A table ends with an entry whose class is NULL.
struct SECBtnMapEntry
{
    const SECBtnClass* pClass;
    UINT nID;
    UINT nStyle;
    UINT_PTR params[5];
};

// Command-UI of one button: Enable and SetCheck change its style, and
// only that button repaints.
class SECCustomToolCmdUI : public CCmdUI
{
public:
    void Enable(BOOL bOn = TRUE) override;
    void SetCheck(int nCheck = 1) override;
};

// One saved button: command id (0 a separator) and its extra bytes.
struct SECBtnInfo
{
    UINT nID = 0;
    std::vector<BYTE> extra;  // at most 255 bytes
};
typedef std::vector<SECBtnInfo> SECBtnInfoArray;
// A toolbar's buttons, owned by the toolbar.
typedef std::vector<SECStdBtn*> SECBtnArray;

// The outline of a button dragged while customizing: it moves whole (never
// resized), anywhere on the desktop, drawn as a drag rectangle as thick as
// the handles less 1.
class SECToolBarRectTracker : public CRectTracker
{
public:
    explicit SECToolBarRectTracker(const CRect& rect) : CRectTracker(rect, hatchedBorder) {}
    // Follows the mouse from point (pWnd's client coordinates) until the
    // button is released (TRUE when the outline moved) or the drag cancelled.
    BOOL TrackMove(CWnd* pWnd, CPoint point)
    {
        return TrackHandle(hitMiddle, pWnd, point, CWnd::GetDesktopWindow());
    }
};

// A toolbar's saved title and buttons.
class SECCustomToolBarInfoEx : public SECControlBarInfoEx
{
    DECLARE_DYNCREATE(SECCustomToolBarInfoEx)
public:
    void Serialize(CArchive& ar, SECDockState* pDockState) override;
    BOOL LoadFromTree(SECPersistentTreeNode* pNode) override;
    BOOL LoadState(CBarInfoStore& section) override;
    BOOL SaveToTree(SECPTNFactory& factory, SECPersistentTreeNode* pNode) override;
    BOOL SaveState(CBarInfoStore& section) override;

    // The packed "Buttons" value, and back: records up to the first that
    // passes the end. FALSE when such a record cut the load short.
    void PackButtons(CByteArray& data) const;
    BOOL UnpackButtons(const BYTE* pData, UINT nBytes);

    CString m_strTitle;
    SECBtnInfoArray m_btnInfo;
};

// A row of the layout: its last button, whether it ends at a separator,
// its width (the separator it ends at left out) and height.
struct SECToolBarRow
{
    int nLast;
    BOOL bSeparator;
    int nWidth;
    int nHeight;
};

class SECCustomToolBar : public SECControlBar
{
    DECLARE_DYNCREATE(SECCustomToolBar)
public:
    SECCustomToolBar();
    ~SECCustomToolBar() override;

    // SECControlBar's creation: the bar style as given (CBRS_* bits).
    BOOL CreateEx(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, UINT nID, DWORD dwStyle, DWORD dwExStyle,
                  const RECT& rect, CWnd* pParentWnd, CCreateContext* pContext = NULL) override;
    virtual BOOL Create(CWnd* pParentWnd, DWORD dwStyle, UINT nID, LPCTSTR lpszTitle = NULL);
    // Creates the window: extended style | CBRS_EX_FIXEDSIZE, bar style
    // kept to the CBRS_* bits; the manager hears code 2.
    virtual BOOL CreateEx(DWORD dwExStyle, CWnd* pParentWnd, DWORD dwStyle, UINT nID, LPCTSTR lpszTitle = NULL);
    using SECControlBar::Create;

    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    CSize CalcDynamicLayout(int nLength, DWORD nMode) override;
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void OnBarStyleChange(DWORD dwOldStyle, DWORD dwNewStyle) override;
    void DoPaint(CDC* pDC) override;
    void SaveExtendedInfo(SECControlBarInfo* pInfo) override;
    void LoadExtendedInfo(SECControlBarInfo* pInfo) override;
    void AdjustForGripper(CRect& rect, BOOL bHorz) override;
    // While the manager customizes, a floating bar being hidden posts
    // itself "WM_NODELAYHIDE" and goes at once; otherwise the framework's.
    void DelayShow(BOOL bShow) override;

    // Removes the button (and a separator left doubled or at an end); a
    // user toolbar left empty is destroyed unless bNoRecalc. TRUE while
    // buttons remain; FALSE for an index out of range.
    virtual BOOL RemoveButton(int nIndex, BOOL bNoRecalc = FALSE);
    virtual void InsertButton(int nIndex, UINT nID, BOOL bSeparator = FALSE, BOOL bNoRecalc = FALSE);
    // The buttons of ids (0: a separator), replacing all.
    virtual void SetButtons(const UINT* pIDs, int nCount);
    // Without a dock context: as wide (horizontal) or high as the parent's client area.
    virtual void FitToParent();
    virtual void TrackButtonMenu(SECStdBtn* pBtn, HMENU hMenu, int nPos);
    virtual HFONT GetMenuFont() const { return m_hMenuFont; }
    virtual HFONT GetButtonTextFont() const { return m_hMenuFont; }
    // Moves last buttons (or separated groups) down to even out the rows.
    virtual void BalanceRows(int nRows, SECToolBarRow* pRows);
    virtual BOOL IsCopyDrag() const { return ::GetKeyState(VK_CONTROL) < 0; }
    virtual BOOL AcceptsDrops() const { return TRUE; }
    virtual void RemoveAllButtons();
    virtual BOOL IsCoolLook() const { return (m_dwExStyle & CBRS_EX_FLATLOOK) != 0; }
    virtual void OnMenuClosed();
    // Ends the press of the open menu's button and drops the menu of the
    // menu button at nIndex; nothing for another kind of button.
    virtual void SwitchMenu(int nIndex);
    // The first and last visible menu buttons, -1.
    virtual int FirstMenuButton() const;
    virtual int LastMenuButton() const;
    // From the open menu's button, the next (or previous) visible menu
    // button, -1 past the end; with no menu open, the first (or last).
    virtual int NextMenuButton(BOOL bForward) const;
    // A mouse message taken by an open menu (pMsg's point is in its
    // window's client coordinates); TRUE when the menu must not see it.
    virtual BOOL FilterMenuMessage(const MSG* pMsg);
    int GetMenuButtonIndex() const { return m_nMenuBtn; }
    BOOL IsMenuButton(int nIndex) const;
    // Customization drag of a button from point; the result is FinishDrag's.
    virtual BOOL DragButton(int nIndex, CPoint point);
    // Where a dragged button went (rect on the screen): onto a toolbar
    // (DropButton's result), into a new user toolbar with bCopy, or away.
    BOOL FinishDrag(int nIndex, const CRect& rectScreen, BOOL bCopy);
    // In a rebar (bInReBar) and with an extended style of CBRS_EX_OWNROW
    // or above: the band's minimum child width becomes size.cx (and, for an
    // own-row bar, its minimum height size.cy) where it differs.
    virtual void AdjustBandSize(BOOL bInReBar, CSize size);
    virtual int HitTest(int x, int y) const;
    virtual void UpdateButton(int nIndex);
    // Inserts a dragged button at the place rect (client coordinates)
    // names; copy keeps it in its source bar.
    virtual BOOL DropButton(CRect rect, SECStdBtn* pBtn, BOOL bCopy, BOOL bNoRecalc = FALSE);
    virtual SECStdBtn* CreateButton(UINT nID, SECCustomToolBar* pParent = NULL);
    virtual SECStdBtn* CreateSeparator(SECCustomToolBar* pParent = NULL);

    void SetManager(SECToolBarManager* pManager) { m_pManager = pManager; }
    SECToolBarManager* GetManager() const { return m_pManager; }
    // Shares pBmpMgr (adds a reference, releases the old one).
    void SetBmpMgr(SECBmpMgr* pBmpMgr);
    SECBmpMgr* GetBmpMgr() const { return m_pBmpMgr; }
    // The drawing context the manager shares (not owned).
    void SetDrawContext(SECBtnDrawContext* pContext) { m_pSharedContext = pContext; }
    // The window that gets commands and notifications; NULL: the dock site, else the parent.
    void SetOwnerWnd(CWnd* pOwner) { m_hWndOwner = pOwner->GetSafeHwnd(); }
    CWnd* GetOwnerWnd() const;
    void SetCustomizeMode(int nMode);
    int GetCustomizeMode() const { return m_nCustomizeMode; }
    CSize GetImageSize() const;
    void SetButtonMap(const SECBtnMapEntry* pMap) { m_pBtnMap = pMap; }
    void SetSecondButtonMap(const SECBtnMapEntry* pMap) { m_pBtnMap2 = pMap; }
    // Every button's size again for the current images.
    void RecalcButtonSizes();
    void RaiseWidestButton(int cx) { m_nWidestButton = std::max(m_nWidestButton, cx); }
    // Button index of pBtn, -1.
    int FindButton(const SECStdBtn* pBtn) const;
    int GetButtonCount() const { return (int)m_btns.size(); }
    SECStdBtn* GetButton(int nIndex) const { return m_btns[nIndex]; }
    void InvalidateButton(int nIndex);
    // The style change on every button of nID, on every toolbar of the manager.
    void ApplyStyleChange(UINT nID, int nCode, const UINT* pData);
    // Locally only.
    void ApplyStyleChangeHere(UINT nID, int nCode, const UINT* pData);
    void SelectButton(int nIndex);
    void ClearSelection() { SelectButton(-1); }
    int GetSelectedIndex() const { return m_nSelected; }
    int GetHotIndex() const { return m_nHot; }
    // Follows the cursor with the hot button (cool look).
    void RefreshHotTracking();
    // "WM_BARNOTIFY" through the manager.
    void NotifyManager(int nCode);

    // The rows of buttons wrapped at nWidth (hidden ones left out by the
    // caller); *pSize the size of the rows.
    static std::vector<SECToolBarRow> WrapRows(const SECBtnArray& btns, int nWidth, int nSeparator,
                                               CSize* pSize);
    static CSize RowsSize(const std::vector<SECToolBarRow>& rows, int nSeparator);

    int m_nSeparatorWidth;
    DWORD m_dwDropFlags;  // bit 0: buttons may not be dropped on other bars
    CSize m_szHorzCache, m_szVertCache, m_szFloatCache;

protected:
    // The button area for the wrap request: a width, or a height to fit.
    CSize CalcWrapped(int nLength, BOOL bLengthIsHeight);
    CSize CalcLayout(int nLength, DWORD dwMode);
    virtual void PlaceButtons(const CRect& inside);
    void RecalcAndRepaint();
    BOOL HoldsManagerSelection() const;
    // The parent is a rebar: the bar sits in one of its bands.
    BOOL IsInReBar() const;
    // The hot button for a point of the mouse, over this bar or not.
    void TrackHot(CPoint point, BOOL bOver);
    void SetHot(int nIndex);
    // Moves a marking style bit from one button to another (-1: none).
    void MoveStyleBit(int nFrom, int nTo, UINT nBit);
    // A button (a separator for 0) at the end, without a layout; NULL when it cannot be made.
    SECStdBtn* AppendButton(UINT nID);
    // The button's command to the owner, with its screen rectangle in the
    // manager's command source.
    void SendCommand(SECStdBtn* pBtn, UINT nID);
    // The row of buttons around y: first and last index (trailing separators left out).
    BOOL FindRow(int y, int& nFirst, int& nLast) const;

    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnCancelMode();
    afx_msg LRESULT OnMouseLeave(WPARAM, LPARAM);
    afx_msg int OnMouseActivate(CWnd* pDesktopWnd, UINT nHitTest, UINT message);
    afx_msg void OnSysColorChange();
    // The framework's handling without the bar's borders (the bar draws
    // its own); a CBRS_SIZE_DYNAMIC bar repaints whole when resized, its
    // rows wrapping anew.
    afx_msg void OnWindowPosChanging(WINDOWPOS* pPos);
    afx_msg void OnWindowPosChanged(WINDOWPOS* pPos);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNoDelayHide(WPARAM, LPARAM);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnAddButtons(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnDeleteButton(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnVisibilitySettled(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()

protected:

    SECBtnArray m_btns;
    SECBmpMgr* m_pBmpMgr;
    SECToolBarManager* m_pManager;
    SECBtnDrawContext* m_pOwnContext;
    SECBtnDrawContext* m_pSharedContext;
    const SECBtnMapEntry* m_pBtnMap;
    const SECBtnMapEntry* m_pBtnMap2;
    HWND m_hWndOwner;
    HFONT m_hMenuFont;
    int m_nSelected;  // customize selection
    int m_nPressed;   // the button being pressed
    int m_nHot;
    int m_nMenuBtn;
    int m_nCustomizeMode;
    DWORD m_dwOrientation;
    BOOL m_bFloatDirty, m_bHorzDirty, m_bVertDirty;
    int m_nWidestButton;
    int m_nNotifiedVisible;  // the visibility listeners last heard of; -1 before creation
    BOOL m_bVisibilityPosted;
    // Posted to the bar itself after a change of its visibility.
    enum { kVisibilitySettled = WM_USER + 0x7E0 };

    static BOOL s_bAltDrag;  // the button moved with Alt is not selected
};
