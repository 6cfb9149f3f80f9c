// The 3-D tab control: tab geometry on all four sides, label shortening and
// growing with a fixed text width, deleting tabs around the active one,
// refused indexes, and the tooltips of shortened labels.
#include <controls/tabctrl.h>
#include <gtest/gtest.h>

#include "frame_fixture.h"
#include "recorder.h"

#include <algorithm>
#include <cstdlib>
#include <string>
#include <vector>

inline void PrintTo(const CRect& r, std::ostream* out)
{
    *out << "(" << r.left << ", " << r.top << ", " << r.right << ", " << r.bottom << ")";
}

namespace
{
const char kWatch[] = "  Watch  ";
const char kOutput[] = "  Output  ";
const int kThickness = 22;
const int kStart = 7;
const int kGrowth = 3;

// Labels 5 pixels a character, so that fitting steps can be followed by hand.
class FixedWidthTabs : public SEC3DTabControl
{
public:
    int MeasureLabel(const CString& label) const override { return 5 * label.GetLength(); }
};

// The parent of the control records what the control tells it.
class TabControlTest : public testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "Tabs", WS_POPUP | WS_VISIBLE,
                                      CRect(30, 30, 530, 430), NULL, 0));
    }
    void TearDown() override { m_parent.DestroyWindow(); }

    void Create(SEC3DTabControl& control, DWORD dwStyle, CSize size)
    {
        ASSERT_TRUE(control.Create(dwStyle | WS_VISIBLE, CRect(CPoint(0, 0), size), &m_parent, SEC_IDW_TABCTRL));
    }
    // The tab messages the parent received, as "0x07E8 1" (message, wParam).
    std::vector<std::string> TabMessages() const
    {
        std::vector<std::string> names;
        for (const RecordedMessage& m : m_recorder.Messages())
        {
            if (m.hWnd == m_parent.m_hWnd && m.message >= WM_SECTAB_ACTIVATED && m.message <= WM_SECTAB_REACTIVATED)
                names.push_back(MessageRecorder::Name(m.message) + " " + std::to_string((int)m.wParam));
        }
        return names;
    }

    MessageRecorder m_recorder;
    RecordedWindow<CWnd> m_parent;
};

std::vector<std::string> Labels(const SEC3DTabControl& control)
{
    std::vector<std::string> labels;
    for (int i = 0; i < control.GetTabCount(); i++)
        labels.push_back((LPCTSTR)control.GetTab(i)->m_csLabel);
    return labels;
}
}  // namespace

// Two tabs, the first active, on each side: lengths of 6 + label + 6 (the
// label measured in the active font) laid along the strip from 7 pixels in,
// 22 thick; the active tab 3 pixels longer at each end and 3 deeper away
// from the view.
TEST_F(TabControlTest, TabsLieAlongTheirSideWithTheActiveTabLarger)
{
    struct Case
    {
        const char* name;
        DWORD dwStyle;
        CSize size;
        int nAcross;       // where the tabs start across the strip
        CRect activeGrowth;  // added to the active tab's rectangle
    };
    const Case cases[] = {
        {"bottom", TWS_TABS_BOTTOM, CSize(400, 30), 2, CRect(-kGrowth, 0, kGrowth, kGrowth)},
        {"top", TWS_TABS_TOP, CSize(400, 30), 30 - 25, CRect(-kGrowth, -kGrowth, kGrowth, 0)},
        {"left", TWS_TABS_LEFT, CSize(30, 300), 30 - 25, CRect(-kGrowth, -kGrowth, 0, kGrowth)},
        {"right", TWS_TABS_RIGHT, CSize(30, 300), 2, CRect(0, -kGrowth, kGrowth, kGrowth)},
        {"flat bottom", TWS_TABS_BOTTOM | TWS_FLAT_ACTIVE, CSize(400, 30), 2, CRect(0, 0, 0, 0)},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        SEC3DTabControl control;
        Create(control, c.dwStyle, c.size);
        control.AddTab(kWatch, NULL);
        control.AddTab(kOutput, NULL);
        control.ActivateTab(0);
        int nLength[2] = {6 + control.MeasureLabel(kWatch) + 6, 6 + control.MeasureLabel(kOutput) + 6};
        BOOL bHorizontal = (c.dwStyle & (TWS_TABS_BOTTOM | TWS_TABS_TOP)) != 0;
        int nAlong = kStart;
        for (int i = 0; i < 2; i++)
        {
            CRect expected = bHorizontal ? CRect(nAlong, c.nAcross, nAlong + nLength[i], c.nAcross + kThickness)
                                         : CRect(c.nAcross, nAlong, c.nAcross + kThickness, nAlong + nLength[i]);
            if (i == 0)
                expected = CRect(expected.left + c.activeGrowth.left, expected.top + c.activeGrowth.top,
                                 expected.right + c.activeGrowth.right, expected.bottom + c.activeGrowth.bottom);
            CRect actual;
            EXPECT_TRUE(control.GetTabRect(i, actual));
            EXPECT_EQ(expected, actual) << "tab " << i;
            nAlong += nLength[i];
        }
        control.DestroyWindow();
    }
}

// A new side given to the control's style turns its tabs to that side.
TEST_F(TabControlTest, ChangingTheSideTurnsTheTabs)
{
    SEC3DTabControl control;
    Create(control, TWS_TABS_BOTTOM, CSize(300, 300));
    control.AddTab(kWatch, NULL);
    control.ModifyStyle(TWS_TABS_BOTTOM, TWS_TABS_LEFT);
    CRect rect;
    ASSERT_TRUE(control.GetTabRect(0, rect));
    EXPECT_EQ(CRect(300 - 25, kStart, 300 - 25 + kThickness, kStart + 6 + control.MeasureLabel(kWatch) + 6), rect);
}

// Narrowing the strip shortens the longest label by one character a fitting
// step, as its full label less at least 3 characters and "..."; at the
// room for every label as "..." plus 9 only the tabs are left; widening
// gives the characters back one a step, the shortest label first. Each size
// runs the fitting once, or once per tab when the strip is far from the
// labels' natural length (5 pixels a character here).
TEST_F(TabControlTest, LabelsShrinkAndGrowOneCharacterAStep)
{
    struct Step
    {
        int nWidth;
        const char* watch;
        const char* output;
        BOOL bShown;
    };
    const Step steps[] = {
        {300, kWatch, kOutput, TRUE},
        {125, "  Watc...", "  Outp...", TRUE},  // a jump from 300: several steps
        {115, "  Wat...", "  Outp...", TRUE},
        {105, "  Wat...", "  Out...", TRUE},
        {95, "  Wa...", "  Out...", TRUE},
        {85, "  Wa...", "  Ou...", TRUE},
        {75, "  W...", "  O...", TRUE},
        {65, "  ...", "  ...", TRUE},
        {60, "...", "...", FALSE},  // at most 2 x (6 + 15 + 6) + 9: labels hidden
        {70, " ...", "...", TRUE},
        {80, " ...", " ...", TRUE},
        {90, "  ...", " ...", TRUE},
        {100, "  ...", "  ...", TRUE},
        {110, "  W...", "  O...", TRUE},
        {120, "  Wa...", "  Ou...", TRUE},
        {130, "  Wat...", "  Out...", TRUE},
        {140, "  Watc...", "  Outp...", TRUE},
        {150, kWatch, "  Outpu...", TRUE},  // 1 or 2 characters short: the full label
        {160, kWatch, kOutput, TRUE},
    };
    FixedWidthTabs control;
    Create(control, TWS_TABS_BOTTOM, CSize(300, 30));
    control.AddTab(kWatch, NULL);
    control.AddTab(kOutput, NULL);
    for (const Step& step : steps)
    {
        control.MoveWindow(0, 0, step.nWidth, 30);
        EXPECT_EQ(std::vector<std::string>({step.watch, step.output}), Labels(control)) << "width " << step.nWidth;
        EXPECT_EQ(step.bShown, control.AreLabelsShown()) << "width " << step.nWidth;
    }
}

// Labels of one to three characters shrink to "..." and come back whole:
// no label is ever cut to a negative length or longer than its full label.
TEST_F(TabControlTest, ShortLabelsShrinkToAnEllipsisOnly)
{
    const char* const labels[] = {"A", "BC", "DEF", "GHIJKLMN"};
    FixedWidthTabs control;
    Create(control, TWS_TABS_TOP, CSize(400, 30));
    for (const char* label : labels)
        control.AddTab(label, NULL);
    for (int nWidth = 400; nWidth >= 100; nWidth -= 5)
    {
        control.MoveWindow(0, 0, nWidth, 30);
        for (int i = 0; i < control.GetTabCount(); i++)
        {
            std::string full = labels[i], label = (LPCTSTR)control.GetTab(i)->m_csLabel;
            if (label == full)
                continue;
            ASSERT_GE(label.size(), 3u) << "width " << nWidth;
            std::string kept = label.substr(0, label.size() - 3);
            EXPECT_EQ("...", label.substr(kept.size())) << "width " << nWidth;
            EXPECT_EQ(0u, full.find(kept)) << "width " << nWidth;
            EXPECT_LE(kept.size() + 3, std::max<size_t>(full.size(), 3)) << "width " << nWidth;
        }
    }
    control.MoveWindow(0, 0, 400, 30);
    control.MoveWindow(0, 0, 800, 30);
    EXPECT_EQ(std::vector<std::string>(std::begin(labels), std::end(labels)), Labels(control));
}

// The full label is the tooltip of a tab only while labels are shortened.
TEST_F(TabControlTest, ShortenedLabelsShowTheirFullLabelAsTooltip)
{
    FixedWidthTabs control;
    Create(control, TWS_TABS_BOTTOM, CSize(300, 30));
    control.AddTab(kWatch, NULL);
    control.AddTab(kOutput, NULL);
    CRect rect;
    control.GetTabRect(1, rect);
    TOOLINFO ti = {};
    EXPECT_EQ(-1, control.OnToolHitTest(rect.CenterPoint(), &ti));

    control.MoveWindow(0, 0, 100, 30);
    control.GetTabRect(1, rect);
    ASSERT_EQ(2, control.OnToolHitTest(rect.CenterPoint(), &ti));
    EXPECT_STREQ(kOutput, ti.lpszText);
    EXPECT_EQ(rect, CRect(ti.rect));
    free(ti.lpszText);
}

// Deleting a tab before the active one keeps that tab active; deleting the
// active tab activates the one taking its place (the new last one when it
// was last) and tells the parent; deleting the only tab leaves none active.
TEST_F(TabControlTest, DeletingATabKeepsTheRightTabActive)
{
    struct Case
    {
        int nTabs;
        int nActive;
        int nDelete;
        const char* activeAfter;  // NULL: no tab active
        std::vector<std::string> messages;
    };
    const Case cases[] = {
        {3, 2, 0, "C", {}},
        {3, 2, 1, "C", {}},
        {3, 1, 1, "C", {"0x07E8 1"}},
        {3, 2, 2, "B", {"0x07E8 1"}},
        {3, 0, 0, "B", {"0x07E8 0"}},
        {3, 0, 2, "A", {}},
        {1, 0, 0, NULL, {}},
        {3, 1, 3, "B", {}},   // past the end: refused
        {3, 1, -1, "B", {}},  // before the start: refused
    };
    const char* const labels[] = {"A", "B", "C"};
    SEC3DTabControl control;
    Create(control, TWS_TABS_BOTTOM, CSize(300, 30));
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.nTabs << " tabs, active " << c.nActive << ", delete " << c.nDelete);
        while (control.GetTabCount() > 0)
            control.DeleteTab(0);
        for (int i = 0; i < c.nTabs; i++)
            control.AddTab(labels[i], NULL);
        control.ActivateTab(c.nActive);
        m_recorder.Clear();
        control.DeleteTab(c.nDelete);
        int nActive = -1;
        if (c.activeAfter == NULL)
        {
            EXPECT_FALSE(control.GetActiveTab(nActive));
        }
        else
        {
            ASSERT_TRUE(control.GetActiveTab(nActive));
            EXPECT_STREQ(c.activeAfter, control.GetTab(nActive)->m_csLabel);
            EXPECT_TRUE(control.GetTab(nActive)->m_bSelected);
        }
        EXPECT_EQ(c.messages, TabMessages());
    }
}

// Every operation refuses an index outside the list and changes nothing.
TEST_F(TabControlTest, IndexesOutsideTheListAreRefused)
{
    SEC3DTabControl control;
    Create(control, TWS_TABS_BOTTOM, CSize(300, 30));
    control.AddTab(kWatch, NULL);
    control.AddTab(kOutput, NULL);
    control.ActivateTab(0);
    m_recorder.Clear();
    for (int nIndex : {-1, 2, 100})
    {
        SCOPED_TRACE(nIndex);
        control.ActivateTab(nIndex);
        control.SelectTab(nIndex);
        control.RenameTab(nIndex, "x");
        control.EnableTab(nIndex, FALSE);
        control.SetTabIcon(nIndex, ::LoadIcon(NULL, IDI_APPLICATION));
        control.InvalidateTab(nIndex);
        control.DeleteTab(nIndex);
        EXPECT_EQ(NULL, control.InsertTab(nIndex == -1 ? -1 : 3, "x", NULL));
        EXPECT_FALSE(control.IsTabEnabled(nIndex));
        CRect rect;
        EXPECT_FALSE(control.GetTabRect(nIndex, rect));
        CString label;
        BOOL bSelected;
        CWnd* pWnd;
        DWORD dw1, dw2;
        EXPECT_FALSE(control.GetTabInfo(nIndex, label, bSelected, pWnd, dw1, dw2));
        EXPECT_EQ(NULL, control.GetTab(nIndex));
    }
    int nActive;
    EXPECT_TRUE(control.GetActiveTab(nActive));
    EXPECT_EQ(0, nActive);
    EXPECT_EQ(2, control.GetTabCount());
    EXPECT_EQ(std::vector<std::string>({kWatch, kOutput}), Labels(control));
    EXPECT_TRUE(TabMessages().empty());
}
