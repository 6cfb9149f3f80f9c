// The MDI client's scroll bars in a toolkit main frame of three children,
// worked as a person works it: children dragged by their captions past the
// client's edges, closed with Ctrl+F4, minimised, maximised and restored,
// cascaded, and bars floated or hidden beside the client. The bars show
// while a child reaches past the client's edge and go when none does.
// Pictures: mdi_scroll_<way>.png, the client area after each way.
#include "gui_test_app.h"
#include "mdi_fixture.h"
#include "picture.h"
#include "user_input.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
const int kMainWidth = 700;
const int kMainHeight = 520;
const CSize kChildSize(200, 150);

// Which of the client's scroll bars show.
struct Bars
{
    bool bHorz, bVert;
    bool operator==(const Bars& other) const { return bHorz == other.bHorz && bVert == other.bVert; }
};

void PrintTo(const Bars& bars, std::ostream* os)
{
    *os << (bars.bHorz ? "horizontal" : "no horizontal") << " and " << (bars.bVert ? "vertical" : "no vertical");
}

const Bars kNoBars = { false, false };
const Bars kBothBars = { true, true };
const Bars kHorzBar = { true, false };

// The console's main frame with three children tiled (reaching the
// client's right and bottom edges), in front of every other window, as the
// test's input reaches the window in front.
class MdiScrollBars
{
public:
    MdiMain main{ kMainWidth, kMainHeight };
    std::vector<HWND> children;
    HWND hClient;
    HWND hTop = NULL, hBottom = NULL;  // tiled, the child made last is on top

    MdiScrollBars()
    {
        hClient = main.pFrame->m_hWndMDIClient;
        TheTestApp().m_pMainWnd = main.pFrame;
        ::SetWindowPos(main.pFrame->m_hWnd, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        main.pFrame->SetForegroundWindow();
        REQUIRE_TRUE(SettleUntil([&] { return ::GetForegroundWindow() == main.pFrame->m_hWnd; }));
        const CPoint places[] = { CPoint(10, 10), CPoint(230, 10), CPoint(10, 180) };
        for (const CPoint& at : places)
        {
            auto* pChild = new CMDIChildWnd;
            REQUIRE_TRUE(pChild->Create(NULL, TEXT("Child"), WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                        CRect(at, kChildSize), (CMDIFrameWnd*)main.pFrame));
            children.push_back(pChild->m_hWnd);
        }
        main.pFrame->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ);
        SettleWindows();
        hTop = children.back();
        hBottom = children.front();
    }
    ~MdiScrollBars()
    {
        TheTestApp().m_pMainWnd = NULL;
        MSG msg;
        while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }

    Bars Shown() const
    {
        SCROLLBARINFO horz = { sizeof horz }, vert = { sizeof vert };
        ::GetScrollBarInfo(hClient, OBJID_HSCROLL, &horz);
        ::GetScrollBarInfo(hClient, OBJID_VSCROLL, &vert);
        return { !(horz.rgstate[0] & STATE_SYSTEM_INVISIBLE), !(vert.rgstate[0] & STATE_SYSTEM_INVISIBLE) };
    }
    // Handles the input given until the bars are `bars` (or 2 s more) and
    // the display is quiet: what shows then.
    Bars SettleOn(Bars bars) const
    {
        PumpUntil(
            [&] {
                AfxIdleUpdateFrames();  // the frame's delayed layout, as the program's idle time runs it
                return Shown() == bars && !::GetInputState();
            },
            2000);
        SettleWindows();
        return Shown();
    }
    CRect ClientRect() const
    {
        CRect client;
        ::GetClientRect(hClient, &client);
        return client;
    }
    CRect ChildRect(HWND hChild) const
    {
        CRect rect;
        ::GetWindowRect(hChild, &rect);
        ::MapWindowPoints(NULL, hClient, (POINT*)&rect, 2);
        return rect;
    }
    // Drags the child by its caption so that its top-left corner goes to
    // `to` (client coordinates), and waits until the system has moved it.
    void DragCaption(HWND hChild, CPoint to)
    {
        CRect window;
        ::GetWindowRect(hChild, &window);
        CPoint grip(window.left + 40, window.top + ::GetSystemMetrics(SM_CYFRAME) +
                                          ::GetSystemMetrics(SM_CYCAPTION) / 2);
        CPoint target = to;
        ::ClientToScreen(hClient, &target);
        CPoint drop = grip + (target - window.TopLeft());
        MoveMouseTo(grip);
        const CPoint halfway((grip.x + drop.x) / 2, (grip.y + drop.y) / 2);
        INPUT drag[] = { MouseInputAt(grip, MOUSEEVENTF_LEFTDOWN), MouseInputAt(halfway, 0), MouseInputAt(drop, 0),
                         MouseInputAt(drop, MOUSEEVENTF_LEFTUP) };
        ::SendInput(ARRAYSIZE(drag), drag, sizeof(INPUT));
        EXPECT_TRUE(PumpUntil([&] { return ChildRect(hChild).TopLeft() == to && !::GetInputState(); }))
            << "the child was not moved";
    }
    // Closes the active child with Ctrl+F4.
    void CloseActive()
    {
        HWND hActive = (HWND)::SendMessage(hClient, WM_MDIGETACTIVE, 0, 0);
        PressKeys({ VK_CONTROL, VK_F4 });
        EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hActive) && !::GetInputState(); })) << "the child stays";
    }
    // A system command of a child's caption buttons.
    void Command(HWND hChild, UINT nCommand)
    {
        ::PostMessage(hChild, WM_SYSCOMMAND, nCommand, 0);
        SettleWindows();
    }
    // Drags the bar by its middle to the screen point and waits until
    // done() holds.
    void DragBar(SECControlBar& bar, CPoint to, const std::function<bool()>& done)
    {
        CRect rect;
        bar.GetWindowRect(&rect);
        const CPoint press = rect.CenterPoint();
        MoveMouseTo(press);
        INPUT drag[] = { MouseInputAt(press, MOUSEEVENTF_LEFTDOWN), MouseInputAt(to, 0),
                         MouseInputAt(to, MOUSEEVENTF_LEFTUP) };
        ::SendInput(ARRAYSIZE(drag), drag, sizeof(INPUT));
        EXPECT_TRUE(PumpUntil([&] { return done() && !::GetInputState() && ::GetCapture() == NULL; }))
            << "the drag did not end where it should";
    }
};

// Each way on a fresh frame: its steps, each with the bars that show after it.
TEST(MdiScrollBarsTest, ShowExactlyWhileAChildReachesPastTheClientsEdge)
{
    struct Step
    {
        const char* what;
        std::function<void(MdiScrollBars&)> act;
        Bars bars;
    };
    // A child past the right edge alone brings both bars: under the
    // horizontal one, the bottom child, reaching the client's bottom, is
    // past the client's edge too.
    const Step kTopChildPastTheRight = { "the top child dragged past the right edge",
                                         [](MdiScrollBars& f) {
                                             CRect rect = f.ChildRect(f.hTop);
                                             f.DragCaption(f.hTop, rect.TopLeft() + CSize(60, 0));
                                         },
                                         kBothBars };
    const Step kBottomChildPastBoth = { "the bottom child dragged past the right and bottom edges",
                                        [](MdiScrollBars& f) {
                                            CRect rect = f.ChildRect(f.hBottom);
                                            f.DragCaption(f.hBottom, rect.TopLeft() + CSize(120, 60));
                                        },
                                        kBothBars };
    const Step kClosed = { "the active child closed", [](MdiScrollBars& f) { f.CloseActive(); }, kNoBars };
    const struct
    {
        const char* name;  // the picture's too
        std::vector<Step> steps;
    } ways[] = {
        { "closed_past_both_edges", { kBottomChildPastBoth, kClosed } },
        { "closed_past_the_right_edge", { kTopChildPastTheRight, kClosed } },
        { "closed_beside_an_icon",
          { { "the top child minimised", [](MdiScrollBars& f) { f.Command(f.hTop, SC_MINIMIZE); },
              kNoBars },
            { "the middle child dragged past the right edge",
              [](MdiScrollBars& f) {
                  CRect rect = f.ChildRect(f.children[1]);
                  f.DragCaption(f.children[1], rect.TopLeft() + CSize(60, 0));
              },
              kBothBars },
            kClosed,
            { "cascaded", [](MdiScrollBars& f) { f.main.pFrame->SendMessage(WM_COMMAND, ID_WINDOW_CASCADE); },
              kNoBars } } },
        { "maximised_closed_and_the_next_restored",
          { kBottomChildPastBoth,
            { "maximised", [](MdiScrollBars& f) { f.Command(f.hBottom, SC_MAXIMIZE); }, kNoBars },
            { "closed: the next child comes up maximised",
              [](MdiScrollBars& f) {
                  f.CloseActive();
                  EXPECT_TRUE(::IsZoomed((HWND)::SendMessage(f.hClient, WM_MDIGETACTIVE, 0, 0)));
              },
              kNoBars },
            { "the next child restored",
              [](MdiScrollBars& f) {
                  f.Command((HWND)::SendMessage(f.hClient, WM_MDIGETACTIVE, 0, 0), SC_RESTORE);
              },
              kNoBars } } },
        // The bar leaves the top edge for the right one: the client is
        // higher, and narrower than the children.
        { "a_bar_at_the_right_floated",
          { { "a bar dragged to the right edge, where it docks",
              [](MdiScrollBars& f) {
                  CRect frame;
                  f.main.pFrame->GetWindowRect(&frame);
                  f.DragBar(f.main.tools, CPoint(frame.right - 2, frame.CenterPoint().y),
                            [&] { return DockBarID(f.main.tools) == AFX_IDW_DOCKBAR_RIGHT; });
              },
              kHorzBar },
            { "the bar dragged into the client, where it floats",
              [](MdiScrollBars& f) {
                  CPoint middle = f.ClientRect().CenterPoint();
                  ::ClientToScreen(f.hClient, &middle);
                  f.DragBar(f.main.tools, middle, [&] { return !!f.main.tools.IsFloating(); });
              },
              kNoBars } } },
        { "the_left_bars_hidden",
          { kTopChildPastTheRight,
            { "the navigator and the controller hidden",
              [](MdiScrollBars& f) {
                  f.main.navigator.SendMessage(WM_COMMAND, ID_SEC_HIDE);
                  f.main.controller.SendMessage(WM_COMMAND, ID_SEC_HIDE);
              },
              kNoBars } } },
    };
    for (const auto& way : ways)
    {
        SCOPED_TRACE(way.name);
        MdiScrollBars frame;
        ASSERT_EQ(kNoBars, frame.SettleOn(kNoBars)) << "tiled";
        for (const Step& step : way.steps)
        {
            SCOPED_TRACE(step.what);
            step.act(frame);
            EXPECT_EQ(step.bars, frame.SettleOn(step.bars));
        }
        // Every child shows whole in the client, the icon too.
        const CRect client = frame.ClientRect();
        for (HWND hChild : frame.children)
        {
            const CRect rect = frame.ChildRect(hChild);
            CRect inside;
            if (::IsWindow(hChild) && ::IsWindowVisible(hChild))
            {
                EXPECT_TRUE(inside.IntersectRect(&rect, &client) && inside == rect);
            }
        }
        EXPECT_NE("", Picture::AsShown(frame.hClient).SavePng(std::string("mdi_scroll_") + way.name));
    }
}
}  // namespace
