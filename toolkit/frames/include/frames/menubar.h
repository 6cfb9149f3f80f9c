// The menu bar: a frame's menu shown as a toolbar of text buttons, one per
// top-level title (SECMenuBar), and the window plug-in that makes it behave
// like a menu (SECMenuBarFeature).
//
// GUARANTEES
// - The bar is full length (CBRS_EX_OWNROW): alone in its row, docked
//   across the whole side.
// - SECMenuBar::SetMenu makes one text menu button (SECTBMenuBtn) per
//   top-level item, with the item's text and mnemonic, measured in the
//   system menu font (made again on WM_SETTINGCHANGE). Titles have no
//   command: the command-UI update leaves them alone, and a saved layout
//   gives the bar its title only, never buttons.
// - A title's popup drops below its button (TrackPopupMenu, flags 0, owned
//   by the host: a chosen item is a WM_COMMAND to the host). The popup is
//   the host's answer to "WM_SECGETMENU" (mdiframe.h; wParam the bar's
//   menu, lParam the title's position), or the title's own submenu when
//   the host gives none.
// - While a popup of the bar is open, a process-wide message-filter hook
//   (WH_MSGFILTER, MSGF_MENU) watches it: a mouse move onto another title
//   switches to that title's popup, onto another button closes the popup;
//   Left and Right move to the previous and next title once the menu has
//   handled the key, unless it opened a submenu; past the last (or first)
//   title they open the system menu, and from there the first (or last)
//   title. A press on another title closes the popup and the bar then
//   takes the press (it opens that title).
// - Alt+letter (WM_SYSCHAR, through PreTranslateMessage) drops the title
//   whose mnemonic the letter is, with its first item selected; Alt+Space
//   and SC_KEYMENU open the system menu. Every WM_SYSCHAR is kept from the
//   host while the feature has a bar.
// - The system menu is the active MDI child's when the host is an MDI
//   frame with one, else the host's; it opens at the host's top-left corner
//   and its chosen command goes, as WM_SYSCOMMAND, to the window it belongs
//   to. A double click on the host's icon corner while it is open runs its
//   default item.
// - One menu is tracked at a time: a request while one is open closes it
//   (WM_CANCELMODE to the host) and is served next; the latest wins.
// - The popups are bitmap menus (SECBmpMenuPlugIn, custom marks on).
// - SECMDIMenuBar, the bar of an MDI frame: while the active child is
//   maximised, its icon (which drops the child's system menu) stands
//   before the titles and its minimise, restore and close buttons at the
//   bar's right end; they send SC_MINIMIZE, SC_RESTORE and SC_CLOSE to the
//   child. Otherwise both are hidden.
// - SelectMenuById of the icon id of the children that float bars
//   (IDR_SEC_MDIFLOAT, which has no menu) shows the frame's own menu.
//
// USE
// - The host makes the feature in its WM_CREATE, gives it the bar
//   (SetMenuBar) and attaches it; its WindowProc calls
//   SECWndPlugIn::HostWindowProc (plugin.h) and its PreTranslateMessage
//   offers the message to the feature's first. The bar's owner must be the
//   host (a toolbar's owner is its dock site by default).
//
// OWNERSHIP
// - The host owns the feature and the bar; the feature never owns the bar.
#pragma once

#include <frames/bmpmenu.h>
#include <frames/toolbar.h>

#include <map>

class SECMenuBar : public SECCustomToolBar
{
    DECLARE_DYNCREATE(SECMenuBar)
public:
    SECMenuBar();

    // Full length: CBRS_EX_OWNROW is added to dwExStyle.
    BOOL CreateEx(DWORD dwExStyle, CWnd* pParentWnd, DWORD dwStyle, UINT nID, LPCTSTR lpszTitle = NULL) override;
    using SECCustomToolBar::CreateEx;

    // One text button per top-level item of hMenu (not owned).
    virtual void SetMenu(HMENU hMenu);
    HMENU GetMenu() const { return m_hMenu; }
    // The menu for a document kind's id, shown by SelectMenu; 0 names the
    // frame's own menu.
    void SetMenuForId(UINT nID, HMENU hMenu) { m_menus[nID] = hMenu; }
    // Shows the menu stored for nID (the buttons stay when it shows
    // already); FALSE when none is stored.
    BOOL SelectMenu(UINT nID);
    // The visible title whose mnemonic is ch (either case), -1.
    virtual int FindMnemonic(TCHAR ch) const;

    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    void LoadExtendedInfo(SECControlBarInfo* pInfo) override;

protected:
    void CreateMenuFont();
    // The title buttons of hMenu, replacing all; no layout.
    void MakeTitleButtons(HMENU hMenu);
    afx_msg void OnSettingChange(UINT uFlags, LPCTSTR lpszSection);
    DECLARE_MESSAGE_MAP()

    HMENU m_hMenu;
    CFont m_menuFont;
    std::map<UINT, HMENU> m_menus;
};

class SECMDIMenuBar : public SECMenuBar
{
    DECLARE_DYNCREATE(SECMDIMenuBar)
public:
    // The child's icon first, the titles, then the caption buttons.
    void SetMenu(HMENU hMenu) override;
    // Shows or hides the icon and caption buttons as the active child is
    // maximised or not, with the child's icon; TRUE when that changed.
    BOOL SyncWithChild();
    // The idle update keeps the buttons in step with the child.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // The maximised child whose buttons the bar shows, or NULL.
    CMDIChildWnd* GetMaximizedChild() const;

protected:
    void PlaceButtons(const CRect& inside) override;
    // Docked across, the caption buttons stand at the bar's right end.
    void AlignCaptionButtons();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()
};

// A menu request: what a menu button's notification carries, kept while
// another menu closes. nIndex -1 and nPos -1 without a menu: the system menu.
struct SECMenuRequest
{
    HWND hWndBar;
    int nIndex;
    HMENU hMenu;
    int nPos;
};

// The menu logic of a menu bar's host.
class SECMenuBarMessages
{
public:
    SECMenuBarMessages();
    virtual ~SECMenuBarMessages();

    // After Left (backward) or Right: the next title, once the menu has
    // handled the key ("WM_SEC_MENUPROD" posted to the host).
    virtual void RequestMove(BOOL bForward);
    // Closes the tracked menu (WM_CANCELMODE to the host).
    virtual void CancelMenu();
    // The bar shows the menu stored for nID; the frame lays out again.
    virtual void SelectMenuById(UINT nID);
    // A press in the host's icon corner while the system menu is open:
    // closes it (a double click also runs its default item). TRUE inside.
    virtual BOOL FilterIconClick(const MSG* pMsg);
    virtual CWnd* GetHost() const = 0;
    virtual void TrackMenu(SECCustomToolBar* pBar, HMENU hMenu, const SECMenuRequest& request);
    virtual void TrackSystemMenu(SECCustomToolBar* pBar, HMENU hMenu, const SECMenuRequest& request);
    virtual void SetMenuHook(BOOL bOn);
    // WM_SYSCHAR: Alt+Space or Alt+mnemonic; TRUE when consumed.
    virtual BOOL OnSysChar(const MSG* pMsg);
    virtual void OnMenuSelect();
    virtual void OnMenuProd();
    // The bar's menu notifications (kNotifyTrackMenu, kNotifyCloseMenu);
    // FALSE for any other.
    virtual BOOL OnBarNotify(const NMHDR* pRecord, LRESULT* pResult);
    virtual void OnInitPopup();
    // SC_KEYMENU opens the system menu; TRUE when consumed.
    virtual BOOL OnSysCommand(UINT nCmd);
    virtual BOOL OnNcActivate() { return FALSE; }

    void SetMenuBar(SECMenuBar* pMenuBar) { m_pMenuBar = pMenuBar; }
    SECMenuBar* GetMenuBar() const { return m_pMenuBar; }
    // Closes a dropped title and opens the system menu.
    void OpenSystemMenu();
    // TRUE while a popup of a menu bar is open.
    static BOOL IsTracking();
    static UINT MenuProdMessage();

protected:
    // The popup a request shows, or NULL.
    HMENU MenuOf(const SECMenuRequest& request) const;
    // The window whose system menu the bar opens: the active MDI child, or the host.
    HWND SystemMenuOwner() const;
    void DropTitle(int nIndex);

    SECMenuBar* m_pMenuBar;    // not owned
    BOOL m_bOpenedByKeyboard;  // the next popup gets its first item selected
    BOOL m_bItemSelected;      // WM_MENUSELECT since the last move request
    BOOL m_bForward;           // the pending move's direction
};

class SECMenuBarFeature : public SECBmpMenuPlugIn, public SECMenuBarMessages
{
    DECLARE_DYNAMIC(SECMenuBarFeature)
public:
    SECMenuBarFeature();

    CWnd* GetHost() const override;
    // Offers WM_SYSCHAR to OnSysChar.
    BOOL PreTranslateMessage(MSG* pMsg) override;

protected:
    afx_msg LRESULT OnMenuSelectMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMenuProdMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnInitMenuPopupMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSysCommandMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNcActivateMessage(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnNotifyMessage(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
