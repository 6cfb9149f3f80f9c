// The toolkit frames with the pieces they hold: the bitmap-menu plug-in made
// at creation with the toolbar manager's images, seeing the frame's menus
// first and giving them back when the frame goes, and a customizing toolbar
// manager that keeps the frame from being moved, sized or closed.
#include "frames_test_resources.h"
#include "gui_test_app.h"

#include <frames/frames.h>
#include <frames/framewnd.h>

#include "frame_fixture.h"
#include "require.h"

#include <functional>
#include <memory>

namespace
{
// A frame of either toolkit kind with its toolbar manager, set up before
// the window is made as a program does.
struct LinkedFrame
{
    CFrameWnd* pFrame = NULL;
    std::unique_ptr<SECToolBarManager> manager;

    template <class TFrame>
    static LinkedFrame Make(BOOL bBmpMenus)
    {
        LinkedFrame linked;
        auto* pFrame = new TFrame;
        linked.pFrame = pFrame;
        linked.manager.reset(new SECToolBarManager(pFrame));
        EXPECT_TRUE(linked.manager->LoadToolBarResource(MAKEINTRESOURCE(IDR_TOOLBAR_A)));
        pFrame->SetControlBarManager(linked.manager.get());
        pFrame->EnableBmpMenus(bBmpMenus);
        REQUIRE_TRUE(pFrame->Create(NULL, TEXT("Frame test"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(20, 20, 420, 320)));
        return linked;
    }
    // The frame's window goes before its manager.
    void Destroy()
    {
        if (::IsWindow(pFrame->GetSafeHwnd()))
            pFrame->DestroyWindow();
        manager.reset();
    }
};

struct FrameKind
{
    const char* name;
    std::function<LinkedFrame(BOOL)> make;
    std::function<SECWndPlugIn*(CFrameWnd*)> plugIn;
};

const FrameKind kFrameKinds[] = {
    { "single-document frame", [](BOOL b) { return LinkedFrame::Make<SECFrameWnd>(b); },
      [](CFrameWnd* p) { return static_cast<SECFrameWnd*>(p)->GetPlugIn(); } },
    { "MDI frame", [](BOOL b) { return LinkedFrame::Make<SECMDIFrameWnd>(b); },
      [](CFrameWnd* p) { return static_cast<SECMDIFrameWnd*>(p)->GetPlugIn(); } },
};

BOOL IsOwnerDrawn(HMENU hMenu, UINT nPos)
{
    MENUITEMINFO info = {};
    info.cbSize = sizeof(info);
    info.fMask = MIIM_FTYPE;
    EXPECT_TRUE(::GetMenuItemInfo(hMenu, nPos, TRUE, &info));
    return (info.fType & MFT_OWNERDRAW) != 0;
}

TEST(SECFrameLinksTest, BitmapMenusComeWithTheFrameAndGoBeforeIt)
{
    for (const FrameKind& kind : kFrameKinds)
    {
        for (BOOL bBmpMenus : { FALSE, TRUE })
        {
            SCOPED_TRACE(std::string(kind.name) + (bBmpMenus ? ", bitmap menus" : ", plain menus"));
            LinkedFrame linked = kind.make(bBmpMenus);
            SECWndPlugIn* pPlugIn = kind.plugIn(linked.pFrame);
            ASSERT_EQ(bBmpMenus, pPlugIn != NULL);

            HMENU hPopup = ::CreatePopupMenu();
            ::AppendMenu(hPopup, MF_STRING, ID_RED, TEXT("&Red"));
            ::AppendMenu(hPopup, MF_STRING, ID_GREEN, TEXT("&Green"));
            if (pPlugIn != NULL)
            {
                auto* pBmpMenus = DYNAMIC_DOWNCAST(SECBmpMenuPlugIn, pPlugIn);
                ASSERT_TRUE(pBmpMenus != NULL);
                EXPECT_TRUE(pBmpMenus->IsAttached());
                EXPECT_EQ(linked.manager->GetBmpMgr(), pBmpMenus->GetBitmapManager())
                    << "the menus show the toolbars' images";
            }

            // The popup is converted as it opens, through the frame.
            linked.pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)hPopup, MAKELPARAM(0, FALSE));
            EXPECT_EQ(bBmpMenus, IsOwnerDrawn(hPopup, 0));
            EXPECT_EQ(bBmpMenus, IsOwnerDrawn(hPopup, 1));

            // The plug-in gives the menu its own items back as the frame goes.
            linked.Destroy();
            EXPECT_FALSE(IsOwnerDrawn(hPopup, 0));
            EXPECT_FALSE(IsOwnerDrawn(hPopup, 1));
            ::DestroyMenu(hPopup);
        }
    }
}

TEST(SECFrameLinksTest, ACustomizingManagerKeepsTheFrameWhereItIs)
{
    for (const FrameKind& kind : kFrameKinds)
    {
        SCOPED_TRACE(kind.name);
        LinkedFrame linked = kind.make(FALSE);
        CFrameWnd* pFrame = linked.pFrame;
        CRect window;
        pFrame->GetWindowRect(&window);
        const LPARAM kOnCaption = MAKELPARAM(window.left + 40, window.top + ::GetSystemMetrics(SM_CYFRAME) + 4);
        const LPARAM kOnRightEdge = MAKELPARAM(window.right - 1, window.CenterPoint().y);
        MSG close = { pFrame->m_hWnd, WM_SYSCOMMAND, SC_CLOSE, 0 };

        const struct
        {
            const char* name;
            BOOL bCustomizing;
        } steps[] = { { "before customizing", FALSE }, { "customizing", TRUE }, { "after customizing", FALSE } };
        for (const auto& step : steps)
        {
            SCOPED_TRACE(step.name);
            if (step.bCustomizing)
                linked.manager->EnterCustomization();
            else if (linked.manager->IsCustomizing())
            {
                linked.manager->LeaveCustomization();
                pFrame->EnableWindow(TRUE);  // the customization dialog's part as it closes
            }
            const LRESULT lCaption = pFrame->SendMessage(WM_NCHITTEST, 0, kOnCaption);
            const LRESULT lEdge = pFrame->SendMessage(WM_NCHITTEST, 0, kOnRightEdge);
            if (step.bCustomizing)
            {
                EXPECT_EQ(HTERROR, lCaption);
                EXPECT_EQ(HTERROR, lEdge);
            }
            else
            {
                EXPECT_EQ(HTCAPTION, lCaption);
                EXPECT_EQ(HTRIGHT, lEdge);
            }
            EXPECT_EQ(step.bCustomizing, pFrame->PreTranslateMessage(&close)) << "Alt+F4 swallowed";
            EXPECT_TRUE(::IsWindow(pFrame->m_hWnd));
        }
        linked.Destroy();
    }
}
}  // namespace
