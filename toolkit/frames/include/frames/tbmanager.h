// SECToolBarManager: what a frame's toolbars share (command images, the
// drawing context, button maps, options, customize mode) and the toolbars
// it makes: the defaults, user toolbars, and bars of a saved layout.
//
// GUARANTEES
// - User toolbars take the lowest free id from kFirstUserToolBarID to
//   kLastUserToolBarID (59424-59646) and are titled "ToolBar<id - 59423>";
//   a given title is cut to kMaxTitleLength characters. The menu bar's id
//   (59647) is never given to a user toolbar.
// - CreateDefaultToolBars makes the defined bars in order, each docked
//   beside the previous one it names; a bar that cannot be made ends it.
// - A saved layout (SECDockState with m_pManager set) re-creates toolbars
//   of type kToolBarTypeId with their saved id, title and buttons.
// - Options in the profile ("<name>-ToolBarManager": "ToolTips",
//   "CoolLook", "LargeButtons") or a tree node "ToolBarMgr" (the same
//   names, "True"/"False"); loading applies them to every toolbar, also
//   when the tree has no "ToolBarMgr" node (then tooltips and cool look
//   on, large buttons off).
// - The menu bar (given with SetMenuBar, else the toolkit frame's own) is
//   made first by CreateDefaultToolBars: id kMenuBarID (59647), titled
//   "Menu bar", docked at the top, its buttons from SetMenuBarButtons (a
//   frame's bar shows its menu instead); a saved layout's record
//   of type kMenuBarTypeId makes it again with its saved id.
// - Listeners get the registered message "WM_BARNOTIFY" (wParam the bar's
//   id, lParam the code: 0 shown, 1 hidden, 2 created, 3 destroyed, 4
//   selection changed).
//
// OWNERSHIP
// - The manager owns its definitions, its second button map, the command
//   source record (reference-counted) and the drawing context; it shares
//   the bitmap manager with its toolbars by reference count. It does not
//   own the frame or the toolbars (they delete themselves with their
//   windows, and tell the manager): destroy it after the frame's window.
#pragma once

#include <frames/barmanager.h>
#include <frames/toolbar.h>

#include <memory>
#include <vector>

class SECBmpMgr;
class SECMenuBar;

// Bar type ids in a saved layout.
const DWORD kToolBarTypeId = 14946;
const DWORD kMenuBarTypeId = 14947;
// Codes of "WM_BARNOTIFY".
enum { kBarShown = 0, kBarHidden = 1, kBarCreated = 2, kBarDestroyed = 3, kBarSelectionChanged = 4 };

// One default toolbar.
struct SECToolBarDefinition
{
    UINT nID;
    CString strTitle;
    int nCount;
    const UINT* pIDs;  // not owned; 0 a separator
    DWORD dwDockSides;  // CBRS_ALIGN_* bits
    UINT nDockBarID;
    UINT nBesideID;  // 0: at the dock bar's end
    BOOL bDocked;
    BOOL bVisible;
};

class SECToolBarManager : public SECControlBarManager
{
    DECLARE_DYNAMIC(SECToolBarManager)
public:
    enum { kMaxTitleLength = 127 };

    explicit SECToolBarManager(CFrameWnd* pFrameWnd, CWnd* pOwner = NULL);
    ~SECToolBarManager() override;

    BOOL LoadState(SECPersistentTreeNode* pNode) override;
    void LoadState(LPCTSTR lpszProfileName) override;
    BOOL SaveState(SECPTNFactory& factory, SECPersistentTreeNode* pParent) override;
    void SaveState(LPCTSTR lpszProfileName) override;
    DWORD GetBarTypeId(CControlBar* pBar) override;
    SECControlBarInfoEx* CreateBarInfoEx(SECControlBarInfo* pInfo) override;
    CControlBar* CreateBar(SECControlBarInfo* pInfo) override;

    // The first visible toolbar whose window (its floating frame's when it
    // floats) meets the screen rectangle.
    virtual SECCustomToolBar* FindToolBarInRect(const CRect& rect);
    virtual SECCustomToolBar* FindToolBarById(UINT nID);
    virtual void CreateDefaultToolBars();
    virtual void ApplyLargeButtons();
    // After a layout is loaded: every toolbar shares this manager; a frame
    // without toolbars gets the defaults.
    virtual void AttachToolBars();

    void DefineDefaultToolBar(UINT nID, LPCTSTR lpszTitle, int nCount, const UINT* pIDs, DWORD dwDockSides,
                              UINT nDockBarID, UINT nBesideID = 0, BOOL bDocked = TRUE, BOOL bVisible = TRUE);
    BOOL GetDefaultButtons(UINT nID, int& nCount, const UINT*& pIDs) const;
    void EnableToolTips(BOOL bOn);
    void EnableFlyBy(BOOL bOn);
    void EnableCoolLook(BOOL bOn, DWORD dwExBits = CBRS_EX_FLATLOOK | CBRS_EX_GRIPPER);
    void SetLargeButtons(BOOL bOn);
    BOOL ToolTipsEnabled() const { return m_bToolTips; }
    BOOL FlyByEnabled() const { return m_bFlyBy; }
    BOOL CoolLookEnabled() const { return m_bCoolLook; }
    BOOL LargeButtons() const { return m_bLargeButtons; }
    void SetButtonMap(const SECBtnMapEntry* pMap) { m_pBtnMap = pMap; }
    const SECBtnMapEntry* GetButtonMap() const { return m_pBtnMap; }
    // A copy of the table, owned.
    void SetSecondButtonMap(const SECBtnMapEntry* pMap);
    const SECBtnMapEntry* GetSecondButtonMap() const { return m_btnMap2.empty() ? NULL : m_btnMap2.data(); }
    BOOL LoadToolBarResource(LPCTSTR lpszSmall, LPCTSTR lpszLarge = NULL);
    void ApplyStyleChange(UINT nID, int nCode, const UINT* pData);
    void SetImageSizes(SECCustomToolBar* pToolBar) { pToolBar->RecalcButtonSizes(); }
    SECBtnCommandSource* AddRefCommandSource();
    SECBtnCommandSource* GetCommandSource() const { return m_pCommandSource; }
    // The frame's menu bar, made by CreateDefaultToolBars or from a saved
    // layout (not owned): the one given, else the toolkit frame's own
    // (SECFrameWnd or SECMDIFrameWnd GetMenuBar); NULL: none.
    void SetMenuBar(SECMenuBar* pMenuBar) { m_pMenuBar = pMenuBar; }
    SECMenuBar* GetMenuBar() const;
    // The ids the menu bar's buttons are made from (copied).
    void SetMenuBarButtons(const UINT* pIDs, int nCount) { m_menuBarIDs.assign(pIDs, pIDs + nCount); }
    // A new floating-ready user toolbar titled lpszTitle (NULL: "ToolBar<n>"),
    // or NULL when every user id is taken or the window fails.
    SECCustomToolBar* CreateNewToolBar(LPCTSTR lpszTitle = NULL);

    void EnterCustomization();
    void LeaveCustomization();
    BOOL IsCustomizing() const { return m_bCustomizing; }
    void SetCustomizeMode(int nMode);
    int GetCustomizeMode() const { return m_nCustomizeMode; }
    void SetCustomizationDialog(CWnd* pDialog) { m_hWndDialog = pDialog->GetSafeHwnd(); }
    HWND GetCustomizationDialog() const { return m_hWndDialog; }
    // The dialog's window rectangle; empty without one.
    void GetCustomizationDialogRect(CRect& rect) const;
    SECCustomToolBar* GetSelectedBar() const { return m_pSelectedBar; }
    void SetSelectedBar(SECCustomToolBar* pBar) { m_pSelectedBar = pBar; }

    void AddListener(CWnd* pWnd);
    void RemoveListener(CWnd* pWnd);
    void NotifyListeners(UINT nBarID, int nCode);
    static UINT BarNotifyMessage();

    SECBmpMgr* GetBmpMgr() const { return m_pBmpMgr; }
    SECBtnDrawContext* GetDrawContext() const { return m_pDrawContext.get(); }
    // Every toolbar of the frame (docked, floating or hidden).
    std::vector<SECCustomToolBar*> GetToolBars() const;

    CRuntimeClass* m_pToolBarClass;
    CWnd* m_pOwner;

protected:
    // Creates pBar (NULL: a new toolbar of m_pToolBarClass) sharing this
    // manager, with the manager's styles; NULL when the window fails.
    SECCustomToolBar* MakeToolBar(UINT nID, LPCTSTR lpszTitle, SECCustomToolBar* pBar = NULL);
    // The menu bar's window with nID, docked at the top unless bDock is clear.
    SECCustomToolBar* MakeMenuBar(UINT nID, BOOL bDock);
    DWORD BarStyle() const;
    DWORD CoolExStyle() const { return m_bCoolLook ? m_dwCoolBits : 0; }
    void MarkFrameForLayout();
    void ModifyBarStyles(DWORD dwRemove, DWORD dwAdd);
    // An option that is a bar style bit of every toolbar.
    void SetStyleOption(BOOL& bOption, BOOL bOn, DWORD dwBarStyle);

    std::vector<HWND> m_disabledWnds;
    std::vector<std::unique_ptr<SECToolBarDefinition>> m_definitions;
    std::vector<HWND> m_listeners;
    HWND m_hWndDialog;
    BOOL m_bCustomizing;
    int m_nCustomizeMode;
    BOOL m_bToolTips;
    BOOL m_bFlyBy;
    BOOL m_bCoolLook;
    DWORD m_dwCoolBits;
    BOOL m_bLargeButtons;
    const SECBtnMapEntry* m_pBtnMap;
    std::vector<SECBtnMapEntry> m_btnMap2;
    SECCustomToolBar* m_pSelectedBar;
    SECMenuBar* m_pMenuBar;
    std::vector<UINT> m_menuBarIDs;
    SECBtnCommandSource* m_pCommandSource;
    SECBmpMgr* m_pBmpMgr;
    std::unique_ptr<SECBtnDrawContext> m_pDrawContext;
};
