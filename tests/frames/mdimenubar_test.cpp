// An MDI frame's own menu bar: the frame loads its menu for the bar and
// keeps it off its window, the bar follows the active child's menu and the
// Window popup lists the children, and a maximised child's icon and caption
// buttons stand on the bar and command the child.
#include <frames/frames.h>
#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "toolbar_fixture.h"
#include "frames_test_resources.h"
#include "menu_fixture.h"
#include "picture.h"
#include "recorder.h"

namespace
{
const UINT kFloatBarID = 0xE830;

// A toolkit frame (TFrame) that uses a menu bar; its toolbar manager finds
// the bar and makes its window in WM_CREATE, as a program's frame does.
template <class TFrame>
class ManagedMenuBarFrame : public TFrame
{
public:
    std::unique_ptr<SECToolBarManager> m_pManager;  // goes after the window
    std::vector<HMENU> m_popups;                    // the popups opened, each closed at once

    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_INITMENUPOPUP)
            m_popups.push_back((HMENU)wParam);
        if (message == WM_ENTERIDLE && wParam == MSGF_MENU)
            ::EndMenu();
        LRESULT lResult = TFrame::WindowProc(message, wParam, lParam);
        if (message == WM_CREATE && lResult != -1)
        {
            this->EnableDocking(CBRS_ALIGN_ANY);
            m_pManager.reset(new SECToolBarManager(this));
            this->SetControlBarManager(m_pManager.get());
            m_pManager->CreateDefaultToolBars();
        }
        return lResult;
    }
};
using MenuBarMainFrame = ManagedMenuBarFrame<SECMDIFrameWnd>;

using Child = RecordedWindow<SECMDIChildWnd>;

struct MenuBarMain
{
    MenuBarMainFrame* pFrame;
    HMENU hDocumentMenu;  // the Schedule document kind's menu

    MenuBarMain()
    {
        pFrame = new MenuBarMainFrame;
        pFrame->m_pMenuBar = new SECMDIMenuBar;
        EXPECT_TRUE(pFrame->LoadFrame(IDR_CONSOLE_MAIN, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        CRect rect(0, 0, 560, 360);
        pFrame->CalcWindowRect(&rect);
        pFrame->SetWindowPos(NULL, 20, 20, rect.Width(), rect.Height(), SWP_NOZORDER);
        hDocumentMenu = ::LoadMenu(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_DOC_SECOND));
        pFrame->m_mapTemplateMenus.SetAt(IDR_DOC_SECOND, hDocumentMenu);  // destroyed with the frame
        pFrame->RecalcLayout();
        SettleWindows();
    }
    ~MenuBarMain()
    {
        if (::IsWindow(pFrame->m_hWnd))
            pFrame->DestroyWindow();
    }
    SECMenuBar* Bar() const { return pFrame->GetMenuBar(); }
    // A document child of the Schedule kind, shown and active: loaded with
    // its resource id, or from the kind's template.
    Child* Open(LPCTSTR lpszTitle, CDocTemplate* pTemplate = NULL)
    {
        auto* pChild = new Child;
        CCreateContext context;
        context.m_pNewDocTemplate = pTemplate;
        EXPECT_TRUE(pChild->LoadFrame(pTemplate != NULL ? IDR_DOC_FIRST : IDR_DOC_SECOND,
                                      WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW, pFrame,
                                      pTemplate != NULL ? &context : NULL));
        pChild->SetWindowText(lpszTitle);
        pChild->ActivateFrame();
        return pChild;
    }
    // "main", "document" or "other": the menu the bar shows.
    std::string MenuShown() const
    {
        HMENU hMenu = Bar()->GetMenu();
        return hMenu == pFrame->GetMenuHandle() ? "main" : hMenu == hDocumentMenu ? "document" : "other";
    }
    // The children the MDI client lists in the Window popup of the menu shown.
    std::vector<std::string> Listed() const
    {
        std::vector<std::string> titles;
        HMENU hWindow = CMDIFrameWnd::GetWindowMenuPopup(Bar()->GetMenu());
        for (int i = 0; hWindow != NULL && i < ::GetMenuItemCount(hWindow); ++i)
        {
            if (::GetMenuItemID(hWindow, i) < AFX_IDM_FIRST_MDICHILD)
                continue;
            char text[128] = "";
            ::GetMenuStringA(hWindow, i, text, sizeof text, MF_BYPOSITION);
            std::string item(text);
            titles.push_back(item.substr(item.find(' ') + 1));  // "&1 Title"
        }
        return titles;
    }
};

// Handles this thread's messages until none is left.
void Pump()
{
    MSG msg;
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
    {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

// A 16 x 16 icon in one colour with a white square inside (destroyed by the caller).
HICON MakeIcon(COLORREF colour)
{
    HDC hScreen = ::GetDC(NULL);
    HBITMAP hColour = ::CreateCompatibleBitmap(hScreen, 16, 16);
    HDC hDC = ::CreateCompatibleDC(hScreen);
    HGDIOBJ hOld = ::SelectObject(hDC, hColour);
    CRect all(0, 0, 16, 16), inner(4, 4, 12, 12);
    HBRUSH hBrush = ::CreateSolidBrush(colour);
    ::FillRect(hDC, &all, hBrush);
    ::DeleteObject(hBrush);
    ::FillRect(hDC, &inner, (HBRUSH)::GetStockObject(WHITE_BRUSH));
    ::SelectObject(hDC, hOld);
    ::DeleteDC(hDC);
    ::ReleaseDC(NULL, hScreen);
    const WORD kOpaque[16] = {};
    HBITMAP hMask = ::CreateBitmap(16, 16, 1, 1, kOpaque);
    ICONINFO info = { TRUE, 0, 0, hMask, hColour };
    HICON hIcon = ::CreateIconIndirect(&info);
    ::DeleteObject(hMask);
    ::DeleteObject(hColour);
    return hIcon;
}

SECCapMenuBtn* IconButton(SECMenuBar* pBar)
{
    return (SECCapMenuBtn*)pBar->GetButton(0);
}

SECBtnCaption* CaptionButtons(SECMenuBar* pBar)
{
    return (SECBtnCaption*)pBar->GetButton(pBar->GetButtonCount() - 1);
}

bool ShowsChildButtons(SECMenuBar* pBar)
{
    return !(IconButton(pBar)->m_nStyle & TBBS_HIDDEN) && !(CaptionButtons(pBar)->m_nStyle & TBBS_HIDDEN);
}
}  // namespace

TEST(SECMDIMenuBarTest, TheFrameShowsItsMenuOnAFullLengthBarOfItsOwn)
{
    MenuBarMain main;
    SECMenuBar* pBar = main.Bar();
    ASSERT_TRUE(pBar->m_hWnd != NULL) << "made by the toolbar manager";
    EXPECT_EQ(kMenuBarID, (UINT)pBar->GetDlgCtrlID());
    EXPECT_TRUE(::GetMenu(main.pFrame->m_hWnd) == NULL) << "no menu on the window";
    EXPECT_TRUE(main.pFrame->m_hMenuDefault == NULL);
    HMENU hMenu = main.pFrame->GetMenuHandle();
    ASSERT_TRUE(hMenu != NULL);
    EXPECT_EQ(hMenu, pBar->GetMenu());
    EXPECT_TRUE(main.pFrame->GetPlugIn()->IsKindOf(RUNTIME_CLASS(SECMenuBarFeature)));

    // Titles File and Window between the child's hidden icon and caption buttons.
    ASSERT_EQ(4, pBar->GetButtonCount());
    EXPECT_EQ(SECStdBtn::kCaptionMenu, pBar->GetButton(0)->m_nType);
    EXPECT_EQ(CString(TEXT("&File")), ((SECTBMenuBtn*)pBar->GetButton(1))->m_strText);
    EXPECT_EQ(CString(TEXT("&Window")), ((SECTBMenuBtn*)pBar->GetButton(2))->m_strText);
    EXPECT_EQ(SECStdBtn::kCaption, pBar->GetButton(3)->m_nType);
    EXPECT_FALSE(ShowsChildButtons(pBar));
    EXPECT_EQ(1, pBar->FirstMenuButton()) << "a hidden icon is passed over";

    // The frame's menu for its own id only; "WM_SECGETMENU" gives its popups.
    EXPECT_EQ(hMenu, main.pFrame->GetTemplateMenu(IDR_CONSOLE_MAIN));
    EXPECT_TRUE(main.pFrame->GetTemplateMenu(IDR_DOC_FIRST) == NULL);
    EXPECT_EQ((LRESULT)::GetSubMenu(hMenu, 1), main.pFrame->SendMessage(WM_SECGETMENU, IDR_CONSOLE_MAIN, 1));

    // Full length: the bar runs the whole top edge.
    CRect dock, bar;
    pBar->m_pDockBar->GetClientRect(&dock);
    pBar->GetWindowRect(&bar);
    pBar->m_pDockBar->ScreenToClient(&bar);
    EXPECT_LE(bar.left, dock.left);
    EXPECT_GE(bar.right, dock.right);
}

// A single-document frame keeps its menu off its window and on its bar too.
TEST(SECFrameMenuBarTest, ASingleDocumentFrameShowsItsMenuOnItsBar)
{
    auto* pFrame = new ManagedMenuBarFrame<SECFrameWnd>;
    pFrame->m_pMenuBar = new SECMenuBar;
    ASSERT_TRUE(pFrame->LoadFrame(IDR_CONSOLE_MAIN, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
    SECMenuBar* pBar = pFrame->GetMenuBar();
    ASSERT_TRUE(pBar->m_hWnd != NULL);
    EXPECT_TRUE(::GetMenu(pFrame->m_hWnd) == NULL);
    HMENU hMenu = pFrame->GetMenuHandle();
    ASSERT_TRUE(hMenu != NULL);
    EXPECT_EQ(hMenu, pBar->GetMenu());
    EXPECT_EQ(2, pBar->GetButtonCount());
    EXPECT_TRUE(pFrame->GetPlugIn()->IsKindOf(RUNTIME_CLASS(SECMenuBarFeature)));
    EXPECT_EQ((LRESULT)::GetSubMenu(hMenu, 0), pFrame->SendMessage(WM_SECGETMENU, IDR_CONSOLE_MAIN, 0));
    EXPECT_EQ(0, pFrame->SendMessage(WM_SECGETMENU, IDR_DOC_FIRST, 0));
    pFrame->DestroyWindow();
}

// The bar shows the active child's menu, the frame's own for a bar floated
// in the main window and once the last child is gone; the Window popup of
// the menu shown lists the children.
TEST(SECMDIMenuBarTest, TheBarFollowsTheActiveChildAndItsWindowPopupListsTheChildren)
{
    MenuBarMain main;
    ColourBar tools;
    ASSERT_TRUE(tools.CreateIn(main.pFrame, TEXT("Tools"), CBRS_EX_ALLOW_MDI_FLOAT, kFloatBarID));
    main.pFrame->DockControlBar(&tools);
    // The kind's template: a child loaded from it records the template's id
    // for the bar and takes no menu of its own.
    CMultiDocTemplate scheduleTemplate(IDR_DOC_SECOND, RUNTIME_CLASS(CDocument), RUNTIME_CLASS(SECMDIChildWnd), NULL);
    ASSERT_TRUE(scheduleTemplate.m_hMenuShared != NULL);
    std::vector<Child*> children;
    enum class Act { Open, OpenFromTemplate, FloatBar, ActivateFirst, DockBar, CloseAll };
    const struct
    {
        const char* name;
        Act act;
        const char* menu;
        std::vector<std::string> listed;
    } kSteps[] = {
        { "a document child shows its kind's menu", Act::Open, "document", { "Schedule 1" } },
        { "a second child, from the kind's template", Act::OpenFromTemplate, "document",
          { "Schedule 1", "Schedule 2" } },
        { "a bar floated in the main window has no menu: the frame's shows", Act::FloatBar, "main",
          { "Schedule 1", "Schedule 2", "Tools" } },
        { "a document child activated again", Act::ActivateFirst, "document",
          { "Schedule 1", "Schedule 2", "Tools" } },
        { "the bar docked again: its child goes", Act::DockBar, "document", { "Schedule 1", "Schedule 2" } },
        { "the last child gone: the frame's menu", Act::CloseAll, "main", {} },
    };
    for (const auto& step : kSteps)
    {
        switch (step.act)
        {
        case Act::Open:
        case Act::OpenFromTemplate:
        {
            CString title;
            title.Format(TEXT("Schedule %d"), (int)children.size() + 1);
            children.push_back(main.Open(title, step.act == Act::OpenFromTemplate ? &scheduleTemplate : NULL));
            EXPECT_EQ((UINT)IDR_DOC_SECOND, children.back()->m_nMenuBarMenuID) << step.name;
            EXPECT_TRUE(children.back()->m_hMenuShared == NULL) << step.name << ": no menu of its own";
            break;
        }
        case Act::FloatBar:
            main.pFrame->FloatControlBarInMdiChild(&tools, CPoint(-1, -1));
            main.pFrame->MDIActivate(tools.GetParentFrame());
            break;
        case Act::ActivateFirst:
            main.pFrame->MDIActivate(children.front());
            break;
        case Act::DockBar:
            main.pFrame->DockControlBar(&tools);
            break;
        case Act::CloseAll:
            for (Child* pChild : children)
                pChild->MDIDestroy();
            break;
        }
        Pump();
        EXPECT_TRUE(::GetMenu(main.pFrame->m_hWnd) == NULL) << step.name;
        EXPECT_EQ(step.menu, main.MenuShown()) << step.name;
        EXPECT_EQ(step.listed, main.Listed()) << step.name;
    }
}

// While the active child is maximised the bar carries its icon before the
// titles and its caption buttons at its right end; each caption button
// sends its system command to the child, and the buttons go as the child
// stops being maximised.
TEST(SECMDIMenuBarTest, AMaximisedChildsCaptionButtonsCommandTheChild)
{
    MenuBarMain main;
    SECMenuBar* pBar = main.Bar();
    const struct
    {
        const char* name;
        int nPart;
        UINT nCommand;
        bool bIconic;
        bool bOpen;
    } kCases[] = {
        { "minimise", SECBtnCaption::kMinimize, SC_MINIMIZE, true, true },
        { "restore", SECBtnCaption::kRestore, SC_RESTORE, false, true },
        { "close", SECBtnCaption::kClose, SC_CLOSE, false, false },
    };
    HICON hIcon = MakeIcon(RGB(0, 96, 192));
    for (const auto& c : kCases)
    {
        Child* pChild = main.Open(TEXT("Nightly batch"));
        HWND hChild = pChild->m_hWnd;
        pChild->SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)hIcon);
        main.pFrame->MDIMaximize(pChild);
        Pump();
        ASSERT_TRUE(ShowsChildButtons(pBar)) << c.name;
        EXPECT_EQ(hIcon, IconButton(pBar)->m_hIcon) << c.name << ": the child's icon";
        EXPECT_EQ(0, pBar->FirstMenuButton()) << c.name << ": the icon drops the child's system menu";
        SECBtnCaption* pCaption = CaptionButtons(pBar);
        CRect inside;
        pBar->GetClientRect(&inside);
        pBar->CalcInsideRect(inside, TRUE, TRUE);
        EXPECT_EQ(inside.right, pCaption->GetRect().right) << c.name << ": at the right end";

        MessageRecorder recorder;
        int x = pCaption->m_x + c.nPart * pCaption->m_cxPart + (c.nPart == SECBtnCaption::kClose ? 2 : 0) +
                pCaption->m_cxPart / 2;
        int y = pCaption->m_y + pCaption->m_cyPart / 2;
        pBar->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(x, y));
        pBar->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(x, y));
        Pump();
        std::vector<UINT> commands;
        for (const RecordedMessage& m : recorder.Messages())
        {
            if (m.hWnd == hChild && m.message == WM_SYSCOMMAND)
                commands.push_back((UINT)m.wParam & 0xFFF0);
        }
        EXPECT_EQ(std::vector<UINT>{ c.nCommand }, commands) << c.name;
        EXPECT_EQ(c.bOpen, !!::IsWindow(hChild)) << c.name;
        if (::IsWindow(hChild))
        {
            EXPECT_EQ(c.bIconic, !!::IsIconic(hChild)) << c.name;
            EXPECT_FALSE(::IsZoomed(hChild)) << c.name;
            pChild->MDIDestroy();
        }
        Pump();
        EXPECT_FALSE(ShowsChildButtons(pBar)) << c.name;
    }
    ::DestroyIcon(hIcon);
}

// Alt and a title's letter reach the frame's own bar through the frame's
// message pre-processing and drop that title's popup.
TEST(SECMDIMenuBarTest, AltAndATitlesLetterDropsItsPopupFromTheFramesOwnBar)
{
    MenuBarMain main;
    main.pFrame->m_popups.clear();
    {
        MenuTimeout timeout;
        PressAlt(main.pFrame, 'w');
        PumpAsApplication();
    }
    EXPECT_EQ(std::vector<HMENU>{ ::GetSubMenu(main.pFrame->GetMenuHandle(), 1) }, main.pFrame->m_popups);
    EXPECT_FALSE(SECMenuBarMessages::IsTracking());
}

// A click on the maximised child's icon drops the child's system menu.
TEST(SECMDIMenuBarTest, TheIconDropsTheMaximisedChildsSystemMenu)
{
    MenuBarMain main;
    Child* pChild = main.Open(TEXT("Nightly batch"));
    main.pFrame->MDIMaximize(pChild);
    Pump();
    ASSERT_TRUE(ShowsChildButtons(main.Bar()));
    CPoint at = IconButton(main.Bar())->GetRect().CenterPoint();
    main.pFrame->m_popups.clear();
    {
        MenuTimeout timeout;
        main.Bar()->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(at.x, at.y));
        main.Bar()->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(at.x, at.y));
        Pump();
    }
    EXPECT_EQ(std::vector<HMENU>{ ::GetSystemMenu(pChild->m_hWnd, FALSE) }, main.pFrame->m_popups);
    EXPECT_FALSE(SECMenuBarMessages::IsTracking());
}

TEST(SECMDIMenuBarTest, PictureOfAMaximisedChildsIconAndCaptionButtonsOnTheBar)
{
    MenuBarMain main;
    Child* pChild = main.Open(TEXT("Nightly batch"));
    HICON hIcon = MakeIcon(RGB(0, 96, 192));
    pChild->SendMessage(WM_SETICON, ICON_SMALL, (LPARAM)hIcon);
    main.pFrame->MDIMaximize(pChild);
    SettleWindows();
    ASSERT_TRUE(ShowsChildButtons(main.Bar()));
    main.pFrame->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    Picture picture = Picture::OfWindow(main.pFrame->m_hWnd);
    ASSERT_FALSE(picture.Empty());
    EXPECT_FALSE(picture.SavePng("frames_mdimenubar").empty());
    // The icon's colour shows at the bar's left end.
    CRect icon = IconButton(main.Bar())->GetRect();
    main.Bar()->ClientToScreen(&icon);
    CRect window;
    main.pFrame->GetWindowRect(&window);
    EXPECT_EQ(RGB(0, 96, 192), picture.At(icon.left + 1 - window.left, icon.top + 1 - window.top));
    main.pFrame->DestroyWindow();
    ::DestroyIcon(hIcon);
}
