// The month calendar: the grid of a month, the keys that move the
// selection, choosing and cancelling, highlighting, clicks and drags with
// what the notify window hears, and the frames of the day panels.
#include <controls/calendar.h>
#include <gtest/gtest.h>

#include "datetime_test_support.h"
#include "frame_fixture.h"
#include "recorder.h"

#include <ctime>
#include <functional>
#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Strings;

const DWORD kNavigable = SECCAL_KEYBOARD | SECCAL_SELECTABLE | SECCAL_HIGHLIGHTABLE | SECCAL_MONTHBUTTONS;
const DWORD kPopupLike = kNavigable | SECCAL_CLICKSELECTS | SECCAL_DBLCLKCHOOSES | SECCAL_OTHERMONTHSELECT;

// The grid as days, those outside the shown month in brackets.
std::string Grid(SECCalendar& calendar)
{
    std::string grid;
    // Each seventh box (i % 7 == 6) closes a week with '|' and every other box is followed by a
    // space. In March 2000, box 6 is 4 March, so the first week reads "(27) (28) (29) 1 2 3 4|".
    for (int i = 0; i < SECCalendar::kBoxes; i++)
    {
        SECDayBox& box = calendar.Box(i);
        std::string day = std::to_string(box.GetDate().GetDay());
        grid += (box.IsOutside() ? "(" + day + ")" : day) + (i % 7 == 6 ? "|" : " ");
    }
    return grid;
}

TEST(CalendarGrid, MonthsStartOnTheSundayOnOrBeforeTheFirst)
{
    // The locale is held for the whole loop so the expected titles can be compared as fixed text.
    ScopedFixedLocale locale;
    struct GridCase
    {
        COleDateTime shown;
        const char* grid;
        const char* title;
    };
    // 1 March 2000 fell on a Wednesday, so that grid starts on Sunday 27 February with three
    // bracketed leading days. 1 August 1999 was itself a Sunday, so that grid starts on the 1st
    // with no leading days. Both expected grids hold six weeks of seven. The shown day (15 or 31)
    // does not shift the grid.
    const GridCase kCases[] = {
        {{2000, 3, 15, 0, 0, 0},
         "(27) (28) (29) 1 2 3 4|5 6 7 8 9 10 11|12 13 14 15 16 17 18|19 20 21 22 23 24 25|"
         "26 27 28 29 30 31 (1)|(2) (3) (4) (5) (6) (7) (8)|",
         "Mar 2000"},
        {{1999, 8, 31, 0, 0, 0},
         "1 2 3 4 5 6 7|8 9 10 11 12 13 14|15 16 17 18 19 20 21|22 23 24 25 26 27 28|"
         "29 30 31 (1) (2) (3) (4)|(5) (6) (7) (8) (9) (10) (11)|",
         "Aug 1999"},
    };
    for (const GridCase& c : kCases)
    {
        SECCalendar calendar;
        ASSERT_TRUE(calendar.SetDisplayDate(c.shown, FALSE));
        EXPECT_EQ(c.grid, Grid(calendar));
        EXPECT_STREQ(c.title, calendar.Title().GetText());
        EXPECT_EQ(12, calendar.Box(0).GetDate().GetHour()) << "days are kept at noon";
    }
}

// A created calendar in a popup parent that records what it is told.
class CalendarTest : public testing::Test
{
protected:
    // The parent is a visible popup brought to the foreground, so the calendar sits in an active
    // window and everything the parent receives is recorded.
    void SetUp() override
    {
        ASSERT_TRUE(m_parent.CreateEx(0, AfxRegisterWndClass(0), "Calendar", WS_POPUP | WS_VISIBLE,
                                      CRect(40, 40, 340, 300), NULL, 0));
        m_parent.SetForegroundWindow();
    }
    void TearDown() override
    {
        // Modifier keys are released so no held Ctrl carries into the next test, and the child
        // calendar is destroyed before its parent.
        SetModifierKeys(false, false);
        m_calendar.DestroyWindow();
        m_parent.DestroyWindow();
    }
    void Create(DWORD dwStyle)
    {
        // The style is set before the window is made. The messages of creation are settled and
        // cleared so that Told reports only what each test causes.
        m_calendar.SetCalendarStyle(dwStyle);
        ASSERT_TRUE(m_calendar.Create(WS_VISIBLE, CRect(0, 0, 280, 240), &m_parent, 1));
        SettleWindows();
        m_recorder.Clear();
    }
    // The calendar messages the parent received, as "0x602 0".
    Strings Told()
    {
        // Settling first lets posted messages reach the parent before the record is read. Clearing
        // afterwards means each call returns only what arrived since the previous one, so a bare
        // Told() discards earlier notices.
        SettleWindows();
        Strings told;
        for (const RecordedMessage& m : m_recorder.Messages())
            if (m.hWnd == m_parent.m_hWnd && m.message >= SECCAL_SELCHANGED && m.message <= SECCAL_CANCELLED)
            {
                char text[32];
                sprintf(text, "0x%X %d", m.message, (int)m.wParam);
                told.push_back(text);
            }
        m_recorder.Clear();
        return told;
    }
    void Key(UINT nKey, bool bCtrl = false)
    {
        // Ctrl is held only around this one WM_KEYDOWN and released afterwards, so the next key
        // arrives without it.
        SetModifierKeys(false, bCtrl);
        m_calendar.SendMessage(WM_KEYDOWN, nKey);
        SetModifierKeys(false, false);
    }
    LPARAM Centre(int nBox)
    {
        // Box rectangles are in calendar client coordinates, which is what mouse messages carry in
        // lParam.
        CPoint centre = m_calendar.Box(nBox).GetRect().CenterPoint();
        return MAKELPARAM(centre.x, centre.y);
    }
    int BoxOf(const COleDateTime& date)
    {
        // Boxes hold their day at noon, so the search compares against Noon(date). In the March
        // 2000 grid, 8 March is box 10, 14 March is box 16 and the bracketed 1 April is box 34. A
        // day not on the grid gives -1.
        for (int i = 0; i < SECCalendar::kBoxes; i++)
            if (m_calendar.Box(i).GetDate() == SECCalendar::Noon(date))
                return i;
        return -1;
    }

    MessageRecorder m_recorder;
    RecordedWindow<CWnd> m_parent;
    SECCalendar m_calendar;
};

TEST_F(CalendarTest, NavigationKeysMoveTheSelection)
{
    Create(kNavigable);
    struct KeyCase
    {
        COleDateTime start;
        UINT nKey;
        bool bCtrl;
        COleDateTime expected;
    };
    // The arrows step a day or a week across month and year ends, and numpad 6 acts as Right. Home
    // and End go to the month's first and last day, End giving the 29th in February 2000. PageUp,
    // PageDown and Ctrl+Right go to the 1st of the neighbouring month. Ctrl+PageDown and
    // Ctrl+Up/Down move a year, and 29 February falls back to the 28th in 1999 and 2001.
    const KeyCase kCases[] = {
        {{2000, 1, 31, 0, 0, 0}, VK_NEXT, false, {2000, 2, 1, 12, 0, 0}},
        {{2000, 2, 29, 0, 0, 0}, VK_DOWN, true, {2001, 2, 28, 12, 0, 0}},
        {{2000, 2, 29, 0, 0, 0}, VK_UP, true, {1999, 2, 28, 12, 0, 0}},
        {{2000, 4, 10, 0, 0, 0}, VK_END, false, {2000, 4, 30, 12, 0, 0}},
        {{2000, 2, 10, 0, 0, 0}, VK_END, false, {2000, 2, 29, 12, 0, 0}},
        {{2000, 4, 10, 0, 0, 0}, VK_HOME, false, {2000, 4, 1, 12, 0, 0}},
        {{2000, 4, 30, 0, 0, 0}, VK_RIGHT, false, {2000, 5, 1, 12, 0, 0}},
        {{2000, 4, 1, 0, 0, 0}, VK_LEFT, false, {2000, 3, 31, 12, 0, 0}},
        {{2000, 4, 10, 0, 0, 0}, VK_DOWN, false, {2000, 4, 17, 12, 0, 0}},
        {{2000, 4, 3, 0, 0, 0}, VK_UP, false, {2000, 3, 27, 12, 0, 0}},
        {{2000, 4, 10, 0, 0, 0}, VK_RIGHT, true, {2000, 5, 1, 12, 0, 0}},
        {{2000, 4, 10, 0, 0, 0}, VK_PRIOR, false, {2000, 3, 1, 12, 0, 0}},
        {{2000, 4, 10, 0, 0, 0}, VK_NEXT, true, {2001, 4, 10, 12, 0, 0}},
        {{2000, 12, 31, 0, 0, 0}, VK_NUMPAD6, false, {2001, 1, 1, 12, 0, 0}},
    };
    for (const KeyCase& c : kCases)
    {
        // Each case first shows and selects its own start day, so no case depends on the one
        // before.
        m_calendar.SetDisplayDate(c.start, TRUE);
        m_calendar.SelectDate(c.start, TRUE);
        Key(c.nKey, c.bCtrl);
        EXPECT_EQ(DateText(c.expected), DateText(m_calendar.GetSelectedDate()))
            << DateText(c.start) << " key " << c.nKey << (c.bCtrl ? " with Ctrl" : "");
        EXPECT_EQ(c.expected.GetMonth(), m_calendar.GetDisplayDate().GetMonth()) << "the selection stays in view";
    }
}

TEST_F(CalendarTest, EnterChoosesASelectionAndEscapeCancels)
{
    Create(kNavigable);
    m_calendar.SetDisplayDate(COleDateTime(2000, 3, 1, 0, 0, 0), TRUE);
    m_calendar.SelectDate(COleDateTime(2000, 3, 8, 0, 0, 0), TRUE);
    // Selecting reports 0x600 with wParam 1. Enter then reports 0x602 and leaves the calendar
    // hidden.
    EXPECT_EQ(Strings({"0x600 1"}), Told());
    Key(VK_RETURN);
    EXPECT_EQ(Strings({"0x602 0"}), Told());
    EXPECT_FALSE(m_calendar.IsWindowVisible());

    m_calendar.ShowWindow(SW_SHOW);
    // SelectDate with FALSE clears the selection, reported as 0x600 with wParam 0.
    m_calendar.SelectDate(COleDateTime(2000, 3, 8, 0, 0, 0), FALSE);
    EXPECT_EQ(Strings({"0x600 0"}), Told());
    Key(VK_RETURN);
    EXPECT_EQ(Strings({"0x603 0"}), Told()) << "Enter with no day selected cancels";

    m_calendar.ShowWindow(SW_SHOW);
    m_calendar.SelectDate(COleDateTime(2000, 3, 8, 0, 0, 0), TRUE);
    // This call drops the selection notice so only the Escape message is compared.
    Told();
    Key(VK_ESCAPE);
    EXPECT_EQ(Strings({"0x603 0"}), Told());
}

TEST_F(CalendarTest, RightClickingTwiceHighlightsAndClears)
{
    Create(kNavigable);
    m_calendar.SetDisplayDate(COleDateTime(2000, 3, 1, 0, 0, 0), TRUE);
    int nBox = BoxOf(COleDateTime(2000, 3, 8, 0, 0, 0));
    // Each right-button press on the same box toggles its highlight, and each change is reported
    // as 0x601 with the new state in wParam.
    m_calendar.SendMessage(WM_RBUTTONDOWN, 0, Centre(nBox));
    EXPECT_TRUE(m_calendar.Box(nBox).IsHighlighted());
    m_calendar.SendMessage(WM_RBUTTONDOWN, 0, Centre(nBox));
    EXPECT_FALSE(m_calendar.Box(nBox).IsHighlighted());
    EXPECT_EQ(Strings({"0x601 1", "0x601 0"}), Told());

    // A highlight outlives a change of month.
    m_calendar.SetHighlight(COleDateTime(2000, 3, 8, 0, 0, 0), TRUE);
    // Moving one month on and back shows March again, so nBox is once more 8 March's box.
    m_calendar.NextMonth(FALSE);
    m_calendar.PrevMonth(FALSE);
    EXPECT_TRUE(m_calendar.Box(nBox).IsHighlighted());
}

TEST_F(CalendarTest, DragChoosesTheDayUnderThePointerOrRestores)
{
    Create(kPopupLike);
    m_calendar.SetDisplayDate(COleDateTime(2000, 3, 1, 0, 0, 0), TRUE);
    m_calendar.SelectDate(COleDateTime(2000, 3, 8, 0, 0, 0), TRUE);
    // The selection notice is discarded. nFirst is 14 March (box 16) and nNextMonth is the
    // bracketed 1 April (box 34) of the same March grid.
    Told();
    int nFirst = BoxOf(COleDateTime(2000, 3, 14, 0, 0, 0));
    int nNextMonth = BoxOf(COleDateTime(2000, 4, 1, 0, 0, 0));

    // Press on a day, drag to a day of the next month, release: chosen there,
    // and the shown month stays.
    m_calendar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Centre(nFirst));
    // The press selects at once: the day under the pointer replaces 8 March before any release.
    EXPECT_EQ(DateText(COleDateTime(2000, 3, 14, 12, 0, 0)), DateText(m_calendar.GetSelectedDate()));
    m_calendar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, Centre(nNextMonth));
    m_calendar.SendMessage(WM_LBUTTONUP, 0, Centre(nNextMonth));
    EXPECT_EQ(DateText(COleDateTime(2000, 4, 1, 12, 0, 0)), DateText(m_calendar.GetSelectedDate()));
    EXPECT_EQ(3, m_calendar.GetDisplayDate().GetMonth());
    Strings told = Told();
    ASSERT_FALSE(told.empty());
    // Only the last notice is pinned down: the release ends with 0x602.
    EXPECT_EQ("0x602 0", told.back());

    // Released outside: the day selected before comes back and nothing is chosen.
    m_calendar.ShowWindow(SW_SHOW);
    // The calendar is shown and 8 March reselected, so the second drag starts from the same state
    // as the first.
    m_calendar.SelectDate(COleDateTime(2000, 3, 8, 0, 0, 0), TRUE);
    Told();
    m_calendar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, Centre(nFirst));
    m_calendar.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(-5, -5));
    // While the pointer is off the calendar nothing is selected. Releasing there brings back 8
    // March, the day selected before the press, not 14 March taken by the press.
    EXPECT_FALSE(m_calendar.HasSelection());
    m_calendar.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(-5, -5));
    EXPECT_EQ(DateText(COleDateTime(2000, 3, 8, 12, 0, 0)), DateText(m_calendar.GetSelectedDate()));
    for (const std::string& message : Told())
        EXPECT_NE("0x602 0", message);
}

// The time_t forms act on the local day of the time, the seconds forms move
// by the span; one calendar goes through the steps in order.
TEST_F(CalendarTest, TimeAndSecondsFormsActOnTheirDay)
{
    Create(kNavigable);
    m_calendar.SetDisplayDate(COleDateTime(2000, 3, 1, 0, 0, 0), TRUE);
    // march builds a local time_t for a day of March 2000. tm_year counts from 1900 and tm_mon
    // from 0, and tm_isdst -1 lets mktime settle daylight saving itself.
    auto march = [](int nDay, int nHour) {
        tm local = {};
        local.tm_year = 100;
        local.tm_mon = 2;
        local.tm_mday = nDay;
        local.tm_hour = nHour;
        local.tm_isdst = -1;
        return mktime(&local);
    };
    // One step: a named call that must return TRUE, then the expected selection text, shown month,
    // highlight state of 20 March and notices.
    struct Step
    {
        const char* name;
        std::function<BOOL()> act;
        const char* selected;
        int nShownMonth;
        bool bHighlighted20;  // 20 March
        Strings told;
    };
    // Steps share one calendar and run in order. Traced: 8 March, plus 2 days 5 hours, lands on 10
    // March because the selection sits at noon and 17:00 is the same day. Minus 30 days gives 9
    // February (10 back to 29 February, then 20 more), and February is shown. Moving the display
    // 40 days brings March back with no selection and no notice. 15 March at 23:00 and at 00:00
    // are the same day, so the second toggle clears it. The same holds for 20 March at 08:00 and
    // 17:00.
    const Step steps[] = {
        {"select", [&] { return m_calendar.SelectDate(march(8, 9), TRUE); }, "2000-03-08 12:00:00", 3, false, {"0x600 1"}},
        {"move 2 days 5 hours", [&] { return m_calendar.MoveSelection(2 * 86400L + 5 * 3600L); }, "2000-03-10 12:00:00", 3,
         false, {"0x600 1"}},
        {"move back 30 days", [&] { return m_calendar.MoveSelection(-30 * 86400L); }, "2000-02-09 12:00:00", 2, false,
         {"0x600 1"}},
        {"show 40 days on", [&] { return m_calendar.MoveDisplay(40 * 86400L); }, "invalid", 3, false, {}},
        {"toggle selection", [&] { return m_calendar.ToggleSelection(march(15, 23)); }, "2000-03-15 12:00:00", 3, false,
         {"0x600 1"}},
        {"toggle it off", [&] { return m_calendar.ToggleSelection(march(15, 0)); }, "invalid", 3, false, {"0x600 0"}},
        {"highlight", [&] { return m_calendar.SetHighlight(march(20, 8), TRUE); }, "invalid", 3, true, {"0x601 1"}},
        {"toggle highlight", [&] { return m_calendar.ToggleHighlight(march(20, 17)); }, "invalid", 3, false, {"0x601 0"}},
    };
    // Drops the notices from the SetDisplayDate call above so the first step sees only its own.
    Told();
    for (const Step& step : steps)
    {
        SCOPED_TRACE(step.name);
        EXPECT_TRUE(step.act());
        EXPECT_EQ(step.selected, DateText(m_calendar.GetSelectedDate()));
        EXPECT_EQ(step.nShownMonth, m_calendar.GetDisplayDate().GetMonth());
        // The nBox >= 0 test covers months whose grid lacks 20 March. February 2000 starts on
        // Sunday 30 January, so its six weeks end at 11 March.
        int nBox = BoxOf(COleDateTime(2000, 3, 20, 0, 0, 0));
        EXPECT_EQ(step.bHighlighted20, nBox >= 0 && m_calendar.Box(nBox).IsHighlighted());
        EXPECT_EQ(step.told, Told());
    }
}

TEST(CalendarPanels, FramesFollowFlagsAndState)
{
    // The calendar is not created as a window here. It only serves as the owner given to each box
    // and as the source of the day font.
    SECCalendar calendar;
    struct FrameCase
    {
        DWORD dwFlags;
        BOOL bSelected;
        BOOL bHighlighted;
        int insets[4];
    };
    // With 0x83, selection adds 2 to the last two insets and highlighting changes nothing. With
    // 0x17F, selection changes nothing and highlighting raises the fourth inset from 3 to 5.
    const FrameCase kCases[] = {
        {0x83, TRUE, FALSE, {0, 0, 2, 2}},
        {0x83, FALSE, FALSE, {0, 0, 0, 0}},
        {0x83, TRUE, TRUE, {0, 0, 2, 2}},  // no inner ring with these flags
        {0x17F, TRUE, TRUE, {0, 1, 3, 5}},
        {0x17F, FALSE, TRUE, {0, 1, 3, 5}},
        {0x17F, FALSE, FALSE, {0, 1, 3, 3}},
    };
    for (const FrameCase& c : kCases)
    {
        // A fresh box for each case, so selection and highlight from the previous case do not
        // carry over.
        SECDayBox box;
        box.Create(CRect(0, 0, 30, 20), &calendar, FALSE, FALSE, c.dwFlags, SECCAL_SELECTABLE | SECCAL_HIGHLIGHTABLE, 2);
        box.SetSelected(c.bSelected, FALSE);
        box.SetHighlighted(c.bHighlighted, FALSE);
        int insets[4];
        box.Insets(insets);
        EXPECT_EQ(std::vector<int>(c.insets, c.insets + 4), std::vector<int>(insets, insets + 4))
            << std::hex << c.dwFlags << " selected " << c.bSelected << " highlighted " << c.bHighlighted;
    }

    // Outside the month a box is selectable only with the neighbouring-month style.
    SECDayBox outside;
    // This box is made with 0 where the loop's boxes got SECCAL_SELECTABLE | SECCAL_HIGHLIGHTABLE.
    // Once outside, SetSelected refuses and returns FALSE.
    outside.Create(CRect(0, 0, 30, 20), &calendar, FALSE, FALSE, 0x83, 0, 2);
    outside.SetOutside(TRUE);
    EXPECT_FALSE(outside.SetSelected(TRUE, FALSE));
    EXPECT_FALSE(outside.IsSelected());
    // After SECCAL_OTHERMONTHSELECT is set, the box is marked outside again and the same selection
    // call succeeds.
    outside.SetStyle(SECCAL_OTHERMONTHSELECT);
    outside.SetOutside(TRUE);
    EXPECT_TRUE(outside.SetSelected(TRUE, FALSE));

    // A font fitted into a 1-pixel box shrinks to nothing.
    CClientDC dc(CWnd::GetDesktopWindow());
    // A desktop device context is enough to measure with. A 16 by 8 request cannot fit one pixel,
    // so the fitted height or width must reach zero or below.
    LOGFONT lf = calendar.DayBoxLogFont();
    lf.lfHeight = 16;
    lf.lfWidth = 8;
    const CRect kOnePixel(0, 0, 1, 1);
    LOGFONT fitted = outside.FitFont(&dc, lf, &kOnePixel);
    EXPECT_TRUE(fitted.lfHeight <= 0 || fitted.lfWidth <= 0);
}
}  // namespace
