// The 3-D tab window: where the view and the tabs go on each side, the ids
// of the windows it makes, which window shows as tabs come and go, the
// order of the tab messages, and a picture of the console's Watch/Output
// pane.
#include <controls/tabwnd.h>
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "picture.h"
#include "recorder.h"

#include <functional>
#include <string>
#include <vector>

namespace
{
const char kWatchTitle[] = "  Watch  ";
const char kOutputTitle[] = "  Output  ";
const COLORREF kWatchFill = RGB(255, 255, 255);
const COLORREF kOutputFill = RGB(255, 255, 224);

// A pane that fills itself with one colour and writes a few lines.
class LinesView : public CView
{
public:
    LinesView(COLORREF fill, std::vector<const char*> lines) : m_fill(fill), m_lines(lines) {}
    void OnDraw(CDC* pDC) override
    {
        CRect rect;
        GetClientRect(&rect);
        pDC->FillSolidRect(&rect, m_fill);
        pDC->SetBkMode(TRANSPARENT);
        TEXTMETRIC tm;
        pDC->GetTextMetrics(&tm);
        int y = 2;
        for (const char* line : m_lines)
        {
            pDC->TextOut(4, y, line, (int)strlen(line));
            y += tm.tmHeight;
        }
    }

private:
    COLORREF m_fill;
    std::vector<const char*> m_lines;
};

class WatchView : public LinesView
{
    DECLARE_DYNCREATE(WatchView)
public:
    WatchView() : LinesView(kWatchFill, {"nCount = 3", "strFile = \"daily.log\""}) {}
};

class OutputView : public LinesView
{
    DECLARE_DYNCREATE(OutputView)
public:
    OutputView() : LinesView(kOutputFill, {"Step \"load\" started", "Step \"load\" ended with 0"}) {}
};

// A window that refuses to be made, and goes with its failure.
class RefusedPane : public CWnd
{
    DECLARE_DYNCREATE(RefusedPane)
public:
    BOOL PreCreateWindow(CREATESTRUCT&) override { return FALSE; }
    void PostNcDestroy() override { delete this; }
};

IMPLEMENT_DYNCREATE(WatchView, CView)
IMPLEMENT_DYNCREATE(OutputView, CView)
IMPLEMENT_DYNCREATE(RefusedPane, CWnd)

const CSize kClient(300, 200);

class TabWindowTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "Tab window", WS_POPUP | WS_VISIBLE,
                                      CRect(40, 40, 600, 500), NULL, 0));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    void Create(SEC3DTabWnd& tabs, DWORD dwSide)
    {
        ASSERT_TRUE(tabs.Create(&m_parent, WS_CHILD | WS_VISIBLE | dwSide, AFX_IDW_PANE_FIRST));
        tabs.MoveWindow(0, 0, kClient.cx, kClient.cy);
    }
    // The tab messages hWnd received, as "0x07E8 1" (message, wParam).
    std::vector<std::string> TabMessages(HWND hWnd) const
    {
        std::vector<std::string> names;
        for (const RecordedMessage& m : m_recorder.Messages())
        {
            if (m.hWnd == hWnd && m.message >= WM_SECTAB_ACTIVATED && m.message <= WM_SECTAB_REACTIVATED)
                names.push_back(MessageRecorder::Name(m.message) + " " + std::to_string((int)m.wParam));
        }
        return names;
    }

    MessageRecorder m_recorder;
    RecordedWindow<CWnd> m_parent;
};
}  // namespace

// The view and the tab control for each side of a 300 x 200 client area
// (right and bottom ends exclusive).
TEST_F(TabWindowTest, ViewAndTabsTakeTheirSide)
{
    struct Case
    {
        const char* name;
        DWORD dwSide;
        CRect view;
        CRect tabs;
    };
    const int cx = kClient.cx, cy = kClient.cy;
    const Case cases[] = {
        {"bottom", TWS_TABS_BOTTOM, CRect(6, 4, cx - 8, cy - 31), CRect(6, cy - 30, cx - 7, cy)},
        {"top", TWS_TABS_TOP, CRect(6, 31, cx - 8, cy - 4), CRect(6, 0, cx - 7, 31)},
        {"left", TWS_TABS_LEFT, CRect(31, 4, cx - 8, cy - 6), CRect(0, 4, 31, cy - 6)},
        {"right", TWS_TABS_RIGHT, CRect(6, 4, cx - 32, cy - 6), CRect(cx - 31, 0, cx, cy - 10)},
        {"none", 0, CRect(6, 4, cx - 32, cy - 6), CRect(cx - 31, 0, cx, cy - 10)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SEC3DTabWnd tabs;
        Create(tabs, c.dwSide);
        CWnd* pView = tabs.AddTab(RUNTIME_CLASS(WatchView), kWatchTitle);
        ASSERT_NE(nullptr, pView);
        tabs.ActivateTab(0);
        EXPECT_EQ(c.view, RectInFrame(pView, &tabs));
        EXPECT_EQ(c.tabs, RectInFrame(tabs.GetTabControl(), &tabs));
        tabs.AddTab(RUNTIME_CLASS(OutputView), kOutputTitle);
        SettleWindows();
        EXPECT_NE("", Picture::OfWindow(tabs.m_hWnd).SavePng(std::string("controls_tabs_") + c.name));

        // Minimised or without width, the window keeps its layout.
        tabs.MoveWindow(0, 0, 0, kClient.cy);
        tabs.ShowWindow(SW_MINIMIZE);
        EXPECT_EQ(c.view, RectInFrame(pView, &tabs));
        tabs.DestroyWindow();
    }
}

// Windows made with id -1 are numbered from 60160 by the tabs before them;
// a class whose window cannot be made, or that makes no window, adds no tab.
TEST_F(TabWindowTest, MadeWindowsTakeTabIdsAndFailuresAddNoTab)
{
    struct Case
    {
        CRuntimeClass* pClass;
        UINT nID;
        int nExpectedID;  // 0: no window, no tab
    };
    const Case cases[] = {
        {RUNTIME_CLASS(WatchView), (UINT)-1, 60160},
        {RUNTIME_CLASS(OutputView), (UINT)-1, 60161},
        {RUNTIME_CLASS(RefusedPane), (UINT)-1, 0},
        {RUNTIME_CLASS(CImageList), (UINT)-1, 0},
        {RUNTIME_CLASS(WatchView), 300, 300},
        {RUNTIME_CLASS(OutputView), (UINT)-1, 60163},
    };
    SEC3DTabWnd tabs;
    Create(tabs, TWS_TABS_BOTTOM);
    int nTabs = 0;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pClass->m_lpszClassName);
        CWnd* pWnd = tabs.AddTab(c.pClass, "tab", NULL, c.nID);
        if (c.nExpectedID == 0)
        {
            EXPECT_EQ(nullptr, pWnd);
            EXPECT_EQ(nTabs, tabs.GetTabCount());
            continue;
        }
        ASSERT_NE(nullptr, pWnd);
        EXPECT_EQ(c.nExpectedID, pWnd->GetDlgCtrlID());
        EXPECT_EQ(++nTabs, tabs.GetTabCount());
        int nIndex;
        EXPECT_TRUE(tabs.FindTab(pWnd, nIndex));
        EXPECT_EQ(nTabs - 1, nIndex);
    }
    EXPECT_EQ(nullptr, tabs.InsertTab(RUNTIME_CLASS(WatchView), 9, "late"));
    EXPECT_EQ(nTabs, tabs.GetTabCount());
    tabs.DestroyWindow();
}

// CreateScrollBar makes a 1 x 1 scroll bar child with the id and style
// asked; a tab window without a window makes none.
TEST_F(TabWindowTest, CreateScrollBarMakesAOnePixelChild)
{
    struct Case
    {
        DWORD dwStyle;
        UINT nID;
    };
    const Case cases[] = {{SBS_HORZ, 500}, {SBS_VERT | WS_VISIBLE, 501}};
    SEC3DTabWnd tabs;
    EXPECT_FALSE(tabs.CreateScrollBar(SBS_HORZ, 500));
    Create(tabs, TWS_TABS_BOTTOM);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nID);
        ASSERT_TRUE(tabs.CreateScrollBar(c.dwStyle, c.nID));
        HWND hBar = ::GetDlgItem(tabs.m_hWnd, (int)c.nID);
        ASSERT_NE((HWND)NULL, hBar);
        char szClass[32] = "";
        ::GetClassNameA(hBar, szClass, sizeof(szClass));
        EXPECT_STRCASEEQ("ScrollBar", szClass);
        EXPECT_EQ(c.dwStyle | WS_CHILD, (DWORD)::GetWindowLong(hBar, GWL_STYLE) & (c.dwStyle | WS_CHILD | WS_POPUP));
        CRect rect;
        ::GetWindowRect(hBar, &rect);
        EXPECT_EQ(CSize(1, 1), rect.Size());
    }
    tabs.DestroyWindow();
}

// Only the active tab's window is visible; removing a tab keeps the right
// window shown, and an index outside the list changes nothing.
TEST_F(TabWindowTest, RemovingTabsKeepsTheRightWindowShown)
{
    struct Case
    {
        int nActive;
        int nRemove;
        int nShownAfter;  // index into the windows made
    };
    const Case cases[] = {
        {2, 0, 2}, {1, 1, 2}, {2, 2, 1}, {0, 2, 0}, {1, 5, 1}, {1, -1, 1},
    };
    SEC3DTabWnd tabs;
    Create(tabs, TWS_TABS_BOTTOM);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "active " << c.nActive << ", remove " << c.nRemove);
        // The last case's tabs go, with their windows.
        while (tabs.GetTabCount() > 0)
        {
            CString label;
            BOOL bSelected;
            CWnd* pWnd;
            DWORD dw1, dw2;
            tabs.GetTabInfo(0, label, bSelected, pWnd, dw1, dw2);
            tabs.RemoveTab(0);
            pWnd->DestroyWindow();
        }
        CWnd* windows[3];
        for (CWnd*& pWnd : windows)
            pWnd = tabs.AddTab(RUNTIME_CLASS(WatchView), "tab");
        tabs.ActivateTab(c.nActive);
        tabs.RemoveTab(c.nRemove);
        EXPECT_EQ(windows[c.nShownAfter], tabs.GetActiveWnd());
        for (int i = 0; i < 3; i++)
        {
            EXPECT_EQ(i == c.nShownAfter, (bool)windows[i]->IsWindowVisible()) << "window " << i;
            EXPECT_EQ(tabs.m_hWnd, ::GetParent(windows[i]->m_hWnd)) << "window " << i;  // removed, not destroyed
        }
        if (c.nRemove >= 0 && c.nRemove < 3)
            windows[c.nRemove]->DestroyWindow();  // a removed tab's window is its owner's to destroy
    }
    tabs.DestroyWindow();
}

// What the tab control tells the tab window, and what the window passes on
// to its notify window, for clicks, double clicks, a cleared selection and
// activation by code.
TEST_F(TabWindowTest, TabMessagesReachTheTabWindowInOrder)
{
    RecordedWindow<SEC3DTabWnd> tabs;
    Create(tabs, TWS_TABS_BOTTOM);
    tabs.AddTab(RUNTIME_CLASS(WatchView), kWatchTitle);
    tabs.AddTab(RUNTIME_CLASS(OutputView), kOutputTitle);
    tabs.ActivateTab(0);
    SettleWindows();
    SEC3DTabControl* pControl = (SEC3DTabControl*)tabs.GetTabControl();
    auto click = [&](UINT message, int nIndex) {
        CRect rect;
        pControl->GetTabRect(nIndex, rect);
        CPoint point = rect.CenterPoint();
        pControl->PostMessage(message, MK_LBUTTON, MAKELPARAM(point.x, point.y));
        pControl->PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(point.x, point.y));
    };
    struct Step
    {
        const char* name;
        std::function<void()> action;
        std::vector<std::string> atTabWindow;
        std::vector<std::string> atNotifyWindow;
    };
    const Step steps[] = {
        {"click Output", [&] { click(WM_LBUTTONDOWN, 1); }, {"0x07E8 1"}, {"0x07E8 1"}},
        {"click Output again", [&] { click(WM_LBUTTONDOWN, 1); }, {"0x07EB 1"}, {}},
        {"double-click Watch", [&] { click(WM_LBUTTONDBLCLK, 0); }, {"0x07E9 0"}, {}},
        {"clear the selection", [&] { tabs.ClearSelection(); }, {"0x07EA 0"}, {}},
        {"activate Watch", [&] { tabs.ActivateTab(0); }, {"0x07E8 0"}, {"0x07E8 0"}},
        {"click disabled Output", [&] { pControl->EnableTab(1, FALSE); click(WM_LBUTTONDOWN, 1); }, {}, {}},
    };
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        m_recorder.Clear();
        step.action();
        SettleWindows();
        EXPECT_EQ(step.atTabWindow, TabMessages(tabs.m_hWnd));
        EXPECT_EQ(step.atNotifyWindow, TabMessages(m_parent.m_hWnd));
    }
    EXPECT_EQ(RUNTIME_CLASS(WatchView), tabs.GetActiveWnd()->GetRuntimeClass());
    tabs.DestroyWindow();
}

// The console's script output pane: Watch and Output tabs at the bottom of
// a frame's client area, Output shown.
TEST(TabWindowPictureTest, WatchAndOutputTabsAtTheBottom)
{
    CFrameWnd* pFrame = MakeFrame();
    SEC3DTabWnd* pTabs = new SEC3DTabWnd;
    ASSERT_TRUE(pTabs->Create(pFrame, WS_CHILD | WS_VISIBLE | TWS_TABS_BOTTOM, AFX_IDW_PANE_FIRST));
    pTabs->AddTab(RUNTIME_CLASS(WatchView), kWatchTitle);
    CWnd* pOutput = pTabs->AddTab(RUNTIME_CLASS(OutputView), kOutputTitle);
    pTabs->ActivateTab(1);
    pFrame->RecalcLayout();
    ASSERT_TRUE(SettleUntil([&] { return pOutput->IsWindowVisible(); }));
    SettleWindows();

    CRect client;
    pTabs->GetClientRect(&client);
    EXPECT_EQ(CRect(6, 4, client.right - 8, client.bottom - 31), RectInFrame(pOutput, pTabs));
    Picture picture = Picture::OfWindow(pTabs->m_hWnd);
    EXPECT_EQ(kOutputFill, picture.At(client.Width() / 2, client.Height() / 2));
    EXPECT_EQ(::GetSysColor(COLOR_BTNFACE), picture.At(1, 1));
    EXPECT_NE("", Picture::OfWindow(pFrame->m_hWnd).SavePng("controls_tabs"));
    pFrame->DestroyWindow();
    delete pTabs;
}
