// The menu bar: a frame's menu as a bar of titles whose popups drop, switch
// with the arrow keys and the mouse, open with Alt+letter and wrap to the
// system menu; driven by posted input, as the menu loop takes it.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "toolbar_fixture.h"
#include "frames_test_resources.h"
#include "menu_fixture.h"
#include "picture.h"
#include "recorder.h"

namespace
{
// The ampersand marks each title's mnemonic letter; the same strings build the menu and are
// measured in the first test.
const LPCTSTR kTitles[] = { TEXT("&File"), TEXT("&Edit"), TEXT("&View") };
// Names that Describe gives the popups, in the order of kTitles and of the menu's positions.
const char* const kTitleNames[] = { "File", "Edit", "View" };
const int kTitleCount = 3;
// Title indexes serve both as menu positions and as bar button indexes, since the bar holds one
// button per title in order.
const int kFile = 0, kEdit = 1, kView = 2;

// The test menu: three titles with two commands each.
HMENU MakeMenu()
{
    // Ids repeat across popups (Red and Green are in File and View), so only Edit's commands
    // identify their popup; the command test picks Edit's Blue.
    const UINT kIDs[kTitleCount][2] = { { ID_RED, ID_GREEN }, { ID_BLUE, ID_MAGENTA }, { ID_GREEN, ID_RED } };
    const LPCTSTR kItems[kTitleCount][2] = { { TEXT("&Red"), TEXT("&Green\tCtrl+G") },
                                             { TEXT("&Blue"), TEXT("&Magenta") },
                                             { TEXT("&Green"), TEXT("&Red") } };
    // The caller owns the menu; the host destroys it in RemoveMenuBar.
    HMENU hMenu = ::CreateMenu();
    for (int i = 0; i < kTitleCount; ++i)
    {
        HMENU hPopup = ::CreatePopupMenu();
        for (int j = 0; j < 2; ++j)
            ::AppendMenu(hPopup, MF_STRING, kIDs[i][j], kItems[i][j]);
        ::AppendMenu(hMenu, MF_POPUP, (UINT_PTR)hPopup, kTitles[i]);
    }
    return hMenu;
}

// A frame (of TBase) that makes its menu bar and the feature in WM_CREATE
// and gives its messages to the feature first; it lets a test act each
// time a menu waits for input.
template <class TBase>
class MenuBarHost : public TBase
{
public:
    // Null until AddMenuBar and again once RemoveMenuBar runs; PreTranslateMessage checks it.
    SECMenuBarFeature* m_pFeature = NULL;
    SECMenuBar* m_pBar = NULL;
    SECBmpMgr* m_pBmpMgr = NULL;
    HMENU m_hMenu = NULL;
    // Counts WM_INITMENUPOPUP so that RunMenus can tell a newly opened popup from another idle
    // wait of the same one.
    int m_nPopupsOpened = 0;
    // Called with the popup window handle that WM_ENTERIDLE carries in lParam.
    std::function<void(HWND hPopup)> m_onMenuIdle;

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITMENUPOPUP)
            ++m_nPopupsOpened;
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU && m_onMenuIdle)
            m_onMenuIdle((HWND)lParam);
        // The feature goes before the base sees WM_DESTROY, so HostWindowProc gets a null feature
        // for this message and those after it.
        if (message == WM_DESTROY)
            RemoveMenuBar();
        // The lambda captures by reference, so the base's WindowProc gets the same message and
        // parameters.
        LRESULT lResult = SECWndPlugIn::HostWindowProc(this, m_pFeature, message, wParam, lParam,
                                                       [&] { return TBase::WindowProc(message, wParam, lParam); });
        // Returning -1 from WM_CREATE fails the window's creation, so a bar that cannot be made
        // fails the whole frame.
        if (message == WM_CREATE && lResult != -1 && !AddMenuBar())
            return -1;
        return lResult;
    }
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        // Alt+letter reaches the bar only by this path, which is why the tests pump with
        // PumpAsApplication.
        if (m_pFeature != NULL && m_pFeature->PreTranslateMessage(pMsg))
            return TRUE;
        return TBase::PreTranslateMessage(pMsg);
    }

private:
    BOOL AddMenuBar()
    {
        // Docking must be enabled on the frame before DockControlBar below can place the bar.
        this->EnableDocking(CBRS_ALIGN_ANY);
        m_pBar = new SECMenuBar;
        // With auto-delete the bar is never deleted in RemoveMenuBar; only the feature, bitmap
        // manager and menu are freed there.
        m_pBar->m_bAutoDelete = TRUE;
        if (!m_pBar->CreateEx(0, this, WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_SIZE_DYNAMIC, kMenuBarID,
                              SECLoadString(IDS_SEC_MENUBAR_TITLE)))
            return FALSE;
        // Kept in m_hMenu so Describe can match popups against its submenus and RemoveMenuBar can
        // destroy it.
        m_hMenu = MakeMenu();
        m_pBar->SetMenu(m_hMenu);
        m_pBar->EnableDocking(CBRS_ALIGN_ANY);
        this->DockControlBar(m_pBar, AFX_IDW_DOCKBAR_TOP);
        m_pBmpMgr = new SECBmpMgr;
        m_pBmpMgr->LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A));
        m_pFeature = new SECMenuBarFeature;
        m_pFeature->SetBitmapManager(m_pBmpMgr);
        m_pFeature->SetMenuBar(m_pBar);
        // Attached last, once the bar and bitmap manager are set on it.
        m_pFeature->Attach(this);
        return TRUE;
    }
    void RemoveMenuBar()
    {
        delete m_pFeature;
        m_pFeature = NULL;
        // Null when bar creation failed before the manager was made; the manager is released, not
        // deleted.
        if (m_pBmpMgr != NULL)
            m_pBmpMgr->Release();
        m_pBmpMgr = NULL;
        ::DestroyMenu(m_hMenu);
    }
};

// It records the commands it gets (CommandFrame).
using MenuBarFrame = MenuBarHost<CommandFrame>;
using MdiMenuBarFrame = MenuBarHost<CMDIFrameWnd>;

// Laying out and settling first gives the title buttons final rectangles before tests read them.
template <class TFrame = MenuBarFrame>
TFrame* MakeMenuBarFrame()
{
    TFrame* pFrame = MakeFrame<TFrame>();
    pFrame->RecalcLayout();
    SettleWindows();
    return pFrame;
}

// What a test does once a popup waits for input.
enum class Act { End, Right, Left, Enter, MoveToEdit, MoveToView, ClickFile, ClickEdit, DoubleClickIcon };

// In the bar's client coordinates, which mouse messages posted to the bar expect.
CPoint TitleCentre(SECMenuBar* pBar, int nIndex)
{
    return pBar->GetButton(nIndex)->GetRect().CenterPoint();
}

template <class TFrame>
void Perform(TFrame* pFrame, Act act)
{
    SECMenuBar* pBar = pFrame->m_pBar;
    // A move carries no button flag; both the down and the up of a click carry MK_LBUTTON.
    auto post = [&](UINT message, int nTitle) {
        CPoint at = TitleCentre(pBar, nTitle);
        pBar->PostMessage(message, message == WM_MOUSEMOVE ? 0 : MK_LBUTTON, MAKELPARAM(at.x, at.y));
    };
    switch (act)
    {
    case Act::End: ::EndMenu(); break;
    // Keys are posted to the frame rather than to the bar or popup.
    case Act::Right: pFrame->PostMessage(WM_KEYDOWN, VK_RIGHT, 1); break;
    case Act::Left: pFrame->PostMessage(WM_KEYDOWN, VK_LEFT, 1); break;
    case Act::Enter: pFrame->PostMessage(WM_KEYDOWN, VK_RETURN, 1); break;
    case Act::MoveToEdit: post(WM_MOUSEMOVE, kEdit); break;
    case Act::MoveToView: post(WM_MOUSEMOVE, kView); break;
    case Act::ClickFile:
    case Act::ClickEdit:
        post(WM_LBUTTONDOWN, act == Act::ClickFile ? kFile : kEdit);
        post(WM_LBUTTONUP, act == Act::ClickFile ? kFile : kEdit);
        break;
    case Act::DoubleClickIcon:
    {
        // Inside the sizing frame at the window's top-left corner.
        CRect window;
        pFrame->GetWindowRect(&window);
        // Offsets past the sizing border put the point in the caption's icon corner; it is then
        // made client-relative for WM_LBUTTONDBLCLK.
        CPoint at(window.left + ::GetSystemMetrics(SM_CXFRAME) + 2, window.top + ::GetSystemMetrics(SM_CYFRAME) + 2);
        pFrame->ScreenToClient(&at);
        pFrame->PostMessage(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        break;
    }
    }
}

// "File:0": the popup of File with its first item selected; "System:-1"
// the system menu with none.
template <class TFrame>
std::string Describe(TFrame* pFrame, HWND hPopup)
{
    // MN_GETHMENU turns the popup window into the menu it shows.
    auto hMenu = (HMENU)::SendMessage(hPopup, MN_GETHMENU, 0, 0);
    std::string name = "?";
    for (int i = 0; i < kTitleCount; ++i)
    {
        if (::GetSubMenu(pFrame->m_hMenu, i) == hMenu)
            name = kTitleNames[i];
    }
    // The system menu checks come after the title loop, so they win over a title match.
    if (hMenu == ::GetSystemMenu(pFrame->m_hWnd, FALSE))
        name = "System";
    // DYNAMIC_DOWNCAST gives NULL for a non-MDI frame, so "ChildSystem" only arises in an MDI
    // frame with an active child.
    auto* pMDIFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pFrame);
    if (pMDIFrame != NULL && pMDIFrame->MDIGetActive() != NULL &&
        hMenu == ::GetSystemMenu(pMDIFrame->MDIGetActive()->m_hWnd, FALSE))
        name = "ChildSystem";
    int nSelected = -1;
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        // The highlighted item's position; it stays -1 when none is, as after a click.
        if (::GetMenuState(hMenu, i, MF_BYPOSITION) & MF_HILITE)
            nSelected = i;
    }
    return name + ":" + std::to_string(nSelected);
}

// Starts the case, then at each popup that opens records it, shows it to
// onPopup and performs the next act (End after the last); the popups seen
// in order.
template <class TFrame>
std::vector<std::string> RunMenus(TFrame* pFrame, const std::function<void()>& start,
                                  const std::vector<Act>& acts,
                                  const std::function<void(HWND hPopup)>& onPopup = nullptr)
{
    std::vector<std::string> seen;
    const HWND hWnd = pFrame->m_hWnd;
    // Starting from the current count keeps popups from earlier cases on the same frame from
    // counting.
    int nActed = pFrame->m_nPopupsOpened;
    pFrame->m_onMenuIdle = [&](HWND hPopup) {
        // Idle arrives many times per popup; acting only when the count has grown gives one act
        // per popup. With acts {Right}: File opens, seen has 1 so acts[0] = Right; Edit opens,
        // seen has 2 > 1 so End.
        if (pFrame->m_nPopupsOpened == nActed || hPopup == NULL)
            return;
        nActed = pFrame->m_nPopupsOpened;
        seen.push_back(Describe(pFrame, hPopup));
        if (onPopup)
            onPopup(hPopup);
        Perform(pFrame, seen.size() <= acts.size() ? acts[seen.size() - 1] : Act::End);
    };
    {
        // The timeout covers start and pump and is killed when the block ends.
        MenuTimeout timeout;
        start();
        PumpAsApplication();
    }
    // An act that closed the frame leaves pFrame dangling, so the callback, whose captures are
    // this function's locals, is cleared only while the frame still exists.
    if (CWnd::FromHandlePermanent(hWnd) == pFrame)  // a close among the acts deleted it
        pFrame->m_onMenuIdle = nullptr;
    return seen;
}

template <class TFrame>
void ClickTitle(TFrame* pFrame, int nTitle)
{
    // The up is posted with no button flag, unlike Perform's clicks.
    CPoint at = TitleCentre(pFrame->m_pBar, nTitle);
    pFrame->m_pBar->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
    pFrame->m_pBar->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
}

TEST(MenuBarTest, TheBarHoldsATitleButtonPerTopLevelItem)
{
    MenuBarFrame* pFrame = MakeMenuBarFrame();
    SECMenuBar* pBar = pFrame->m_pBar;
    ASSERT_EQ(kTitleCount, pBar->GetButtonCount());
    const TCHAR kMnemonics[] = { 'f', 'e', 'v' };
    CClientDC dc(pBar);
    // The bar's menu font must be selected for DrawText to measure the titles as the bar does.
    CFont* pOld = dc.SelectObject(CFont::FromHandle(pBar->GetMenuFont()));
    for (int i = 0; i < kTitleCount; ++i)
    {
        auto* pBtn = (SECTBMenuBtn*)pBar->GetButton(i);
        EXPECT_EQ(SECStdBtn::kTextMenu, pBtn->m_nType);
        EXPECT_EQ(kMnemonics[i], pBtn->m_chMnemonic);
        CRect text(0, 0, 0, 0);
        dc.DrawText(kTitles[i], -1, &text, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP);
        // Width is the text plus 10: a title 24 pixels wide gives a 34-pixel button.
        EXPECT_EQ(text.Width() + 10, pBtn->m_cx) << "measured in the menu font";
        // The mnemonic is looked up by its upper-case letter.
        EXPECT_EQ(i, pBar->FindMnemonic((TCHAR)toupper(kMnemonics[i])));
    }
    dc.SelectObject(pOld);
    EXPECT_EQ(-1, pBar->FindMnemonic('x'));
    EXPECT_EQ(kFile, pBar->FirstMenuButton());
    EXPECT_EQ(kView, pBar->LastMenuButton());
    // With no menu open, forward gives the first title and backward the last.
    EXPECT_EQ(kFile, pBar->NextMenuButton(TRUE)) << "no menu open: the first";
    EXPECT_EQ(kView, pBar->NextMenuButton(FALSE)) << "no menu open: the last";

    // No title is disabled by the command-UI update, though none has a handler.
    pFrame->SendMessage(WM_IDLEUPDATECMDUI, TRUE);
    // The WM_IDLEUPDATECMDUI sent above runs the command-UI update.
    for (int i = 0; i < kTitleCount; ++i)
        EXPECT_FALSE(pBar->GetButton(i)->m_nStyle & TBBS_DISABLED);
    pFrame->DestroyWindow();
}

TEST(MenuBarTest, PopupsOpenAndSwitchByKeyAndMouse)
{
    struct Case
    {
        const char* name;
        // Alt+x matches no title, so that case expects no popup at all.
        char chAlt;   // Alt+letter starts the case; 0: a click on File
        std::vector<Act> acts;
        std::vector<std::string> popups;
    };
    const Case kCases[] = {
        { "Alt+F opens File with its first item", 'F', {}, { "File:0" } },
        { "Alt+V opens View", 'v', {}, { "View:0" } },
        { "Right moves on and wraps through the system menu", 'F', { Act::Right, Act::Right, Act::Right, Act::Right },
          { "File:0", "Edit:0", "View:0", "System:0", "File:0" } },
        { "Left moves back, from the first title to the system menu", 'E', { Act::Left, Act::Left, Act::Left },
          { "Edit:0", "File:0", "System:0", "View:0" } },
        { "a click opens a title without selecting an item", 0, {}, { "File:-1" } },
        { "a click on another title closes the first and opens it", 0, { Act::ClickEdit },
          { "File:-1", "Edit:-1" } },
        { "the mouse moving onto a title switches to it", 0, { Act::MoveToView, Act::MoveToEdit },
          { "File:-1", "View:-1", "Edit:-1" } },
        { "a click on the open title closes it", 0, { Act::ClickFile }, { "File:-1" } },
        { "Alt with a letter of no title opens nothing", 'x', {}, {} },
    };
    // One frame serves every case, so each case must end with no menu open and no title pressed,
    // as checked after it.
    MenuBarFrame* pFrame = MakeMenuBarFrame();
    for (const Case& c : kCases)
    {
        auto start = [&] {
            if (c.chAlt != 0)
                PressAlt(pFrame, c.chAlt);
            else
                ClickTitle(pFrame, kFile);
        };
        EXPECT_EQ(c.popups, RunMenus(pFrame, start, c.acts)) << c.name;
        EXPECT_FALSE(SECMenuBarMessages::IsTracking()) << c.name;
        EXPECT_EQ(-1, pFrame->m_pBar->GetMenuButtonIndex()) << c.name << ": no title stays dropped";
        for (int i = 0; i < kTitleCount; ++i)
            EXPECT_FALSE(pFrame->m_pBar->GetButton(i)->m_nStyle & TBBS_PRESSED) << c.name;
    }
    // No case chooses an item: moving, switching and closing send no command.
    EXPECT_TRUE(pFrame->m_commands.empty());
    pFrame->DestroyWindow();
}

TEST(MenuBarTest, AChosenItemIsACommandToTheHost)
{
    MenuBarFrame* pFrame = MakeMenuBarFrame();
    // Enter on Edit's first item chooses Blue.
    EXPECT_EQ(std::vector<std::string>{ "Edit:0" }, RunMenus(pFrame, [&] { PressAlt(pFrame, 'e'); }, { Act::Enter }));
    EXPECT_EQ(std::vector<UINT>{ ID_BLUE }, pFrame->m_commands);
    pFrame->DestroyWindow();
}

TEST(MenuBarTest, PictureOfAFrameWithItsMenuBarAndATitleOpen)
{
    MenuBarFrame* pFrame = MakeMenuBarFrame();
    Picture picture;
    CRect bounds, popup;
    // Runs while the popup is open; UpdateWindow paints the bar's pressed title before the picture
    // is taken.
    auto takePicture = [&](HWND hPopup) {
        pFrame->m_pBar->UpdateWindow();
        ::GetWindowRect(hPopup, &popup);
        picture = Picture::OfWindows({ pFrame->m_hWnd, hPopup }, &bounds);
    };
    RunMenus(pFrame, [&] { PressAlt(pFrame, 'f'); }, {}, takePicture);
    ASSERT_FALSE(picture.Empty()) << "the menu was shown";
    EXPECT_FALSE(picture.SavePng("frames_menubar").empty());

    // The popup drops at the File title's bottom-left corner.
    CRect title = pFrame->m_pBar->GetButton(kFile)->GetRect();
    // Converted to screen coordinates to compare with the popup's window rectangle.
    pFrame->m_pBar->ClientToScreen(&title);
    EXPECT_EQ(title.left, popup.left);
    EXPECT_EQ(title.bottom, popup.top);
    pFrame->DestroyWindow();
}

// A double click in the frame's icon corner while its system menu is open
// runs the menu's default item: Close.
TEST(MenuBarTest, ADoubleClickOnTheIconCornerRunsTheSystemMenusDefault)
{
    MenuBarFrame* pFrame = MakeMenuBarFrame();
    HWND hWnd = pFrame->m_hWnd;
    // Alt+space opens the frame's system menu with its first item selected.
    EXPECT_EQ(std::vector<std::string>{ "System:0" },
              RunMenus(pFrame, [&] { PressAlt(pFrame, ' '); }, { Act::DoubleClickIcon }));
    EXPECT_FALSE(::IsWindow(hWnd)) << "closed by the system menu's default item";
    // Cleanup only for when the double click did not close the frame.
    if (::IsWindow(hWnd))
        pFrame->DestroyWindow();
}

// In an MDI frame the system menu is the active child's, and its command
// goes to the child: its Close closes the child, not the frame.
TEST(MenuBarTest, AnMdiFramesSystemMenuIsTheActiveChildsAndCommandsIt)
{
    auto* pFrame = MakeMenuBarFrame<MdiMenuBarFrame>();
    auto* pChild = new CMDIChildWnd;
    ASSERT_TRUE(pChild->Create(NULL, TEXT("Batch"), WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, CFrameWnd::rectDefault,
                               pFrame));
    // Activated so that MDIGetActive in Describe finds the child and its system menu.
    pFrame->MDIActivate(pChild);
    HWND hChild = pChild->m_hWnd;
    SettleWindows();
    EXPECT_EQ(std::vector<std::string>{ "ChildSystem:0" },
              RunMenus(pFrame, [&] { PressAlt(pFrame, ' '); }, { Act::DoubleClickIcon }));
    EXPECT_FALSE(::IsWindow(hChild)) << "the child closed";
    EXPECT_TRUE(::IsWindow(pFrame->m_hWnd)) << "the frame stays";
    // The frame is still open and is destroyed here with any children it holds.
    pFrame->DestroyWindow();
}
}  // namespace
