// The schedule wizard on a period in this process: the records each type
// page writes, invalid input that keeps the page, reloading in edit mode,
// and the pages as pictures.
#include <schedules/sched_wizard.h>

#include <model/clock.h>

#include <gui_test_app.h>
#include <picture.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "../../console/schedules/res/schedules_resources.h"
#include "require.h"

GuiTestApp g_app(TEXT("Schedule Wizard Tests"));

namespace {

// Record replaces the MFC message box while a test runs. It keeps each text in order and returns
// g_answer in place of a pressed button, so a test can read what was asked and steer a yes/no
// question.
std::vector<std::string> g_messages;
int g_answer = IDOK;
int Record(LPCTSTR text, UINT)
{
    g_messages.push_back(text);
    return g_answer;
}

// Up to three rounds of emptying the queue with 10 ms between them. Messages posted while others
// are handled, such as page changes, focus moves and button updates, are dispatched before a test
// reads the result.
void Pump()
{
    MSG msg;
    for (int round = 0; round < 3; ++round) {
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        Sleep(10);
    }
}

// These are indices of the active page. The page that SetType picks sits at 2, and the page after
// it (m_duration in the tests below) is at 3. The summary page at 4 makes the five pages counted
// in the weekly run.
const int kGreeting = 0, kOccur = 1, kTypePage = 2, kAfterTypePage = 3;

// A modeless wizard over a fresh period.
struct Wizard {
    // The period gets a non-empty name and is attached before Create. Pump then lets the first
    // page settle before a test touches it.
    Wizard()
    {
        period.SetName("period");
        wizard.SetPeriod(&period);
        REQUIRE_TRUE(wizard.Create());
        Pump();
    }
    // A modeless wizard has no DoModal to end it, so each Wizard destroys its window, and every
    // case starts from a new one.
    ~Wizard() { wizard.DestroyWindow(); }

    // Shows the pages of a type and makes its type page active.
    CPropertyPage* TypePage(long type)
    {
        // SetType chooses which page stands at kTypePage. Only then is that index made active, and
        // the active page is read after the pump.
        wizard.SetType(type);
        wizard.SetActivePage(kTypePage);
        Pump();
        return wizard.GetActivePage();
    }
    void Next()
    {
        wizard.PressButton(PSBTN_NEXT);
        Pump();
    }
    BOOL ButtonEnabled(UINT id) { return wizard.GetDlgItem(id)->IsWindowEnabled(); }

    CPScheduleItem period;
    CSchedWizard wizard;
};

void Text(CWnd* page, UINT id, const char* text)
{
    page->SetDlgItemText(id, text);
}
// CheckDlgButton only changes the check state and sends no BN_CLICKED, so the page reads these
// boxes only when Next asks for them.
void Check(CWnd* page, std::initializer_list<UINT> ids)
{
    for (UINT id : ids)
        page->CheckDlgButton(id, BST_CHECKED);
}
void Click(CWnd* page, UINT id)
{
    // Click sends the BN_CLICKED notification itself, so the page handler runs the same way as for
    // a real click. The monthly and yearly cases use it to switch a page to its by-days or
    // by-days-of-year controls.
    page->SendMessage(WM_COMMAND, MAKEWPARAM(id, BN_CLICKED), (LPARAM)page->GetDlgItem(id)->m_hWnd);
}
void Choose(CWnd* page, UINT id, int index)
{
    // CB_SETCURSEL sends no CBN_SELCHANGE, so only the index stored in the combo counts when Next
    // reads it.
    page->SendDlgItemMessage(id, CB_SETCURSEL, index, 0);
}

// Lists every set bit across all N bytes, for example {0, 15, 30, ..., 35} for minutes typed as
// "0, 15, 30-35". A vector compares in one expectation and prints readably on failure.
template <size_t N>
std::vector<int> Bits(const unsigned char (&set)[N])
{
    std::vector<int> bits;
    for (int bit = 0; bit < (int)N * 8; ++bit)
        if (ScheduleEvaluator::IsBitSet(set, bit))
            bits.push_back(bit);
    return bits;
}

// For a refused case, the recordType and sets go unread, because the loop checks only the message,
// the page and the untouched type.
struct PageCase {
    const char* name;
    long type;
    std::function<void(CWnd*)> fill;
    // What the record holds after Next, or the message that kept the page.
    long recordType;
    std::vector<int> minutes, hours, days, months;
    long dayMode, daySubMode;
    const char* message;
};

TEST(SchedWizard, EachTypePageWritesItsRecordOrKeepsThePageWithItsMessage)
{
    // The handler goes in before any page exists and is restored after the loop. This way every
    // box raised by Next lands in g_messages instead of on screen.
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(Record);
    const char* none = NULL;
    const PageCase cases[] = {
        {"hourly", kScheduleHourly, [](CWnd* p) { Text(p, IDC_MINUTES, "0, 15, 30-35"); },
         kScheduleHourly, {0, 15, 30, 31, 32, 33, 34, 35}, {}, {}, {}, 0, 1, none},
        {"hourly 99 minutes", kScheduleHourly, [](CWnd* p) { Text(p, IDC_MINUTES, "99"); }, -1,
         {}, {}, {}, {}, 0, 0, "The specified minutes are invalid.\n\n99 is outside the range 0 to 59."},
        {"hourly 99999999999 minutes, beyond a long", kScheduleHourly,
         [](CWnd* p) { Text(p, IDC_MINUTES, "99999999999"); }, -1, {}, {}, {}, {}, 0, 0,
         "The specified minutes are invalid.\n\n99999999999 is outside the range 0 to 59."},
        {"hourly 50-75 minutes", kScheduleHourly, [](CWnd* p) { Text(p, IDC_MINUTES, "50-75"); },
         -1, {}, {}, {}, {}, 0, 0,
         "The specified minutes are invalid.\n\n75 is outside the range 0 to 59."},
        {"hourly abc", kScheduleHourly, [](CWnd* p) { Text(p, IDC_MINUTES, "abc"); }, -1, {}, {},
         {}, {}, 0, 0, "The specified minutes are invalid."},
        {"daily", kScheduleDaily,
         [](CWnd* p) {
             Text(p, IDC_HOURS, "8,20");
             Text(p, IDC_MINUTES, "0");
         },
         kScheduleDaily, {0}, {8, 20}, {}, {}, 0, 1, none},
        {"daily hour 24", kScheduleDaily,
         [](CWnd* p) {
             Text(p, IDC_HOURS, "8,24");
             Text(p, IDC_MINUTES, "0");
         },
         -1, {}, {}, {}, {}, 0, 0, "The specified hours are invalid.\n\n24 is outside the range 0 to 23."},
        {"daily without hours", kScheduleDaily, [](CWnd* p) { Text(p, IDC_MINUTES, "0"); }, -1,
         {}, {}, {}, {}, 0, 0, "The specified hours are invalid."},
        {"weekly", kScheduleWeekly,
         [](CWnd* p) {
             Check(p, {IDC_MON, IDC_FRI});
             Text(p, IDC_HOURS, "8");
             Text(p, IDC_MINUTES, "30");
         },
         kScheduleWeekly, {30}, {8}, {1, 5}, {}, 0, 1, none},
        {"weekly without days", kScheduleWeekly,
         [](CWnd* p) {
             Text(p, IDC_HOURS, "8");
             Text(p, IDC_MINUTES, "30");
         },
         -1, {}, {}, {}, {}, 0, 0,
         "This Schedule Item is incomplete and\nrequires that week days be specified."},
        {"monthly last Saturday", kScheduleMonthly,
         [](CWnd* p) {
             Choose(p, IDC_WEEK_POSITION, 5);
             Check(p, {IDC_SAT});
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         kScheduleMonthly, {0}, {9}, {7}, {}, 2, 0, none},
        {"monthly second Tuesday and Thursday", kScheduleMonthly,
         [](CWnd* p) {
             Choose(p, IDC_WEEK_POSITION, 1);
             Check(p, {IDC_TUE, IDC_THU});
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         kScheduleMonthly, {0}, {9}, {10, 12}, {}, 1, 0, none},
        {"monthly last three days", kScheduleMonthly,
         [](CWnd* p) {
             // Switches to day-of-month mode. Index 1 of IDC_DAYS_FROM then makes the stored days
             // 1 to 3 with day mode 2 and sub mode 1, not the days 29 to 31.
             Click(p, IDC_BY_DAYS);
             Text(p, IDC_DAYS_OF_MONTH, "1-3");
             Choose(p, IDC_DAYS_FROM, 1);
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         kScheduleMonthly, {0}, {9}, {1, 2, 3}, {}, 2, 1, none},
        {"monthly days 1,15,40", kScheduleMonthly,
         [](CWnd* p) {
             Click(p, IDC_BY_DAYS);
             Text(p, IDC_DAYS_OF_MONTH, "1,15,40");
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         -1, {}, {}, {}, {}, 0, 0, "The specified days are invalid.\n\n40 is outside the range 1 to 31."},
        {"monthly 0 days", kScheduleMonthly,
         [](CWnd* p) {
             Click(p, IDC_BY_DAYS);
             Text(p, IDC_DAYS_OF_MONTH, "0");
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         -1, {}, {}, {}, {}, 0, 0, "The specified days are invalid.\n\n0 is outside the range 1 to 31."},
        {"yearly 29 February and April", kScheduleYearlyByMonth,
         [](CWnd* p) {
             Check(p, {IDC_FEB, IDC_APR});
             Click(p, IDC_BY_DAYS);
             Text(p, IDC_DAYS_OF_MONTH, "29");
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         kScheduleYearlyByMonth, {0}, {9}, {29}, {1, 3}, 1, 1, none},
        {"yearly last Monday of December", kScheduleYearlyByMonth,
         [](CWnd* p) {
             Check(p, {IDC_DEC, IDC_MON});
             Choose(p, IDC_WEEK_POSITION, 4);
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         kScheduleYearlyByMonth, {0}, {9}, {2}, {11}, 2, 0, none},
        {"yearly without months", kScheduleYearlyByMonth,
         [](CWnd* p) {
             Check(p, {IDC_MON});
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         -1, {}, {}, {}, {}, 0, 0, "Please select Schedule Item months."},
        {"yearly without week days", kScheduleYearlyByMonth,
         [](CWnd* p) {
             Check(p, {IDC_JAN});
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         -1, {}, {}, {}, {}, 0, 0, "Please select Schedule Item week days."},
        {"yearly day 367", kScheduleYearlyByMonth,
         [](CWnd* p) {
             Click(p, IDC_BY_DAYS_OF_YEAR);
             Text(p, IDC_DAYS_OF_YEAR, "367");
             Text(p, IDC_HOURS, "9");
             Text(p, IDC_MINUTES, "0");
         },
         -1, {}, {}, {}, {}, 0, 0, "The specified days are invalid.\n\n367 is outside the range 1 to 366."},
        {"yearly last day of the year", kScheduleYearlyByMonth,
         [](CWnd* p) {
             // Here the yearly-by-month page writes a record of the other type,
             // kScheduleYearlyByDay. Day 1 with IDC_DAYS_OF_YEAR_FROM at index 1 is stored as day
             // 1 with day mode 2.
             Click(p, IDC_BY_DAYS_OF_YEAR);
             Text(p, IDC_DAYS_OF_YEAR, "1");
             Choose(p, IDC_DAYS_OF_YEAR_FROM, 1);
             Text(p, IDC_HOURS, "23");
             Text(p, IDC_MINUTES, "59");
         },
         kScheduleYearlyByDay, {59}, {23}, {1}, {}, 2, 1, none},
    };
    for (const PageCase& c : cases) {
        SCOPED_TRACE(c.name);
        // A new wizard and period for each case, so no record or page state carries over.
        Wizard w;
        CWnd* page = w.TypePage(c.type);
        ASSERT_TRUE(page != NULL);
        c.fill(page);
        // Cleared after fill and before Next, so only the messages raised by Next are compared.
        g_messages.clear();
        w.Next();
        const ScheduleEvaluator& record = w.period.GetEvaluator();
        if (c.message) {
            EXPECT_EQ(g_messages, std::vector<std::string>{c.message});
            EXPECT_EQ(w.wizard.GetActiveIndex(), kTypePage);
            // A new period's type is kScheduleOnce, so an unchanged type shows the refused page
            // wrote nothing.
            EXPECT_EQ(record.m_type, kScheduleOnce) << "nothing is written";
            continue;
        }
        EXPECT_TRUE(g_messages.empty());
        EXPECT_EQ(w.wizard.GetActiveIndex(), kAfterTypePage);
        EXPECT_EQ(record.m_type, c.recordType);
        EXPECT_EQ(Bits(record.m_minuteSet), c.minutes);
        EXPECT_EQ(Bits(record.m_hourSet), c.hours);
        // The day fields are compared only for pages that have days; hourly and daily cases give
        // no expected values for them.
        if (c.type != kScheduleHourly && c.type != kScheduleDaily) {
            EXPECT_EQ(Bits(record.m_daySet), c.days);
            EXPECT_EQ(record.m_dayMode, c.dayMode);
            EXPECT_EQ(record.m_daySubMode, c.daySubMode);
        }
        EXPECT_EQ(Bits(record.m_monthSet), c.months);
    }
    AfxSetMessageBoxHandler(previous);
}

// A refused list has the focus with its whole text selected: what is typed
// next replaces it.
TEST(SchedWizard, ARefusedListHasTheFocusWithItsTextSelected)
{
    // The handler is restored before the first ASSERT, so a failed assertion cannot leave it
    // installed.
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(Record);
    Wizard w;
    CWnd* page = w.TypePage(kScheduleDaily);
    Text(page, IDC_HOURS, "25");
    Text(page, IDC_MINUTES, "0");
    // The focus starts on the minutes, so a focus on the hours afterwards can only come from the
    // refusal.
    page->GetDlgItem(IDC_MINUTES)->SetFocus();
    w.Next();
    AfxSetMessageBoxHandler(previous);
    CWnd* hours = page->GetDlgItem(IDC_HOURS);
    ASSERT_EQ(hours->m_hWnd, ::GetFocus());
    DWORD start = 0, end = 0;
    hours->SendMessage(EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    // "25" has two characters, so a selection from 0 to 2 covers the whole text.
    EXPECT_EQ(0u, start);
    EXPECT_EQ(2u, end);
}

// A list with a value out of bounds stays as typed, for Next to name it.
TEST(SchedWizard, ListsAreShownFormattedWhenTheyLoseTheFocus)
{
    Wizard w;
    CWnd* page = w.TypePage(kScheduleDaily);
    Text(page, IDC_MINUTES, "99");
    Text(page, IDC_HOURS, "3,2,1");
    // Each list loses the focus at least once: minutes, then hours, then minutes again. The
    // ordinal list turns "3,2,1" into "2nd-3rd, 1st", while "99" is out of bounds and stays as
    // typed; parsed, it would be widened to every minute.
    page->GetDlgItem(IDC_MINUTES)->SetFocus();
    page->GetDlgItem(IDC_HOURS)->SetFocus();
    page->GetDlgItem(IDC_MINUTES)->SetFocus();
    Pump();
    CString minutes, hours;
    page->GetDlgItemText(IDC_MINUTES, minutes);
    page->GetDlgItemText(IDC_HOURS, hours);
    EXPECT_STREQ(minutes, "99");
    EXPECT_STREQ(hours, "2nd-3rd, 1st");
}

TEST(SchedWizard, EditModeReloadsEachTypePageFromThePeriod)
{
    // The buffer sizes are 8, 3, 46 and 2 bytes, which hold 60 minutes, 24 hours, day bits up to
    // 367 and 12 months.
    unsigned char minutes[8] = {}, hours[3] = {}, days[46] = {}, months[2] = {};
    ScheduleEvaluator::SetBit(minutes, 5);
    ScheduleEvaluator::SetBit(hours, 22);
    ScheduleEvaluator::SetBit(days, 7);  // last Saturday, counted from the end
    struct {
        const char* name;
        long type;
        UINT positionCombo;
        int position;
        std::vector<UINT> checked;
    } cases[] = {
        {"monthly", kScheduleMonthly, IDC_WEEK_POSITION, 5, {IDC_SAT}},
        {"yearly", kScheduleYearlyByMonth, IDC_WEEK_POSITION, 4, {IDC_SAT, IDC_MAR}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        ScheduleEvaluator& record = w.period.GetEvaluator();
        // Setting the same bit on every pass changes nothing. The monthly record does not take
        // months at all.
        ScheduleEvaluator::SetBit(months, 2);
        if (c.type == kScheduleMonthly)
            record.SetMonthly(minutes, 0, hours, 0, days, 2, 0);
        else
            record.SetYearlyByMonths(minutes, 0, hours, 0, days, 2, months, 0);
        // Editing is switched on before the type page is shown, so the page loads its controls
        // from the record.
        w.wizard.SetEditing(TRUE);
        CWnd* page = w.TypePage(c.type);
        CString text;
        page->GetDlgItemText(IDC_MINUTES, text);
        EXPECT_STREQ(text, "5th");
        page->GetDlgItemText(IDC_HOURS, text);
        EXPECT_STREQ(text, "22nd");
        // The same record, day bit 7 with day mode 2, shows as index 5 on the monthly page and as
        // index 4 on the yearly page. These are the indices the writing cases above chose for a
        // last weekday.
        EXPECT_EQ((int)page->SendDlgItemMessage(c.positionCombo, CB_GETCURSEL, 0, 0), c.position);
        for (UINT id : c.checked)
            EXPECT_TRUE(page->IsDlgButtonChecked(id)) << id;
        EXPECT_FALSE(page->IsDlgButtonChecked(IDC_MON));
        EXPECT_TRUE(page->IsDlgButtonChecked(IDC_BY_WEEKS));
    }
}

TEST(SchedWizard, AWeeklyPeriodFromGreetingToFinish)
{
    Wizard w;
    // The name is emptied here, and the Next button is expected off while it stays empty or blank.
    w.period.SetName("");
    ASSERT_EQ(w.wizard.GetActiveIndex(), kGreeting);
    CWnd* greeting = w.wizard.GetActivePage();
    Pump();
    EXPECT_FALSE(w.ButtonEnabled(ID_WIZNEXT)) << "no name yet";
    EXPECT_FALSE(w.ButtonEnabled(ID_WIZBACK));
    // A name of spaces alone keeps Next off, just like an empty one.
    Text(greeting, IDC_PERIOD_NAME, "   ");
    Pump();
    EXPECT_FALSE(w.ButtonEnabled(ID_WIZNEXT)) << "a blank name";
    Text(greeting, IDC_PERIOD_NAME, "Nightly");
    Text(greeting, IDC_DESCRIPTION, "Runs the nightly batch.");
    Pump();
    EXPECT_TRUE(w.ButtonEnabled(ID_WIZNEXT));
    Picture::OfWindow(w.wizard.m_hWnd).SavePng("schedule_wizard_greeting");
    w.Next();
    // Passing the first page writes the typed name into the period.
    ASSERT_EQ(w.wizard.GetActiveIndex(), kOccur);
    EXPECT_STREQ(w.period.GetName(), "Nightly");

    CWnd* occur = w.wizard.GetActivePage();
    Choose(occur, IDC_OCCURRENCE, 3);
    // The exclusive radio is what makes m_including 0 once the occurrence page is passed.
    occur->CheckRadioButton(IDC_INCLUSIVE, IDC_EXCLUSIVE, IDC_EXCLUSIVE);
    Picture::OfWindow(w.wizard.m_hWnd).SavePng("schedule_wizard_occur");
    w.Next();
    ASSERT_EQ(w.wizard.GetActiveIndex(), kTypePage);
    // The count is five: the greeting, occurrence, weekly, duration and summary pages.
    EXPECT_EQ(w.wizard.GetPageCount(), 5);
    EXPECT_EQ(w.period.GetEvaluator().m_including, 0);

    CWnd* weekly = w.wizard.GetActivePage();
    Check(weekly, {IDC_MON, IDC_WED, IDC_FRI});
    Text(weekly, IDC_HOURS, "20");
    Text(weekly, IDC_MINUTES, "0");
    Picture::OfWindow(w.wizard.m_hWnd).SavePng("schedule_wizard_weekly");
    w.Next();
    ASSERT_EQ(w.wizard.GetActiveIndex(), kAfterTypePage);
    Picture::OfWindow(w.wizard.m_hWnd).SavePng("schedule_wizard_duration");
    w.Next();
    ASSERT_EQ(w.wizard.GetActiveIndex(), kAfterTypePage + 1);
    CString summary;
    w.wizard.GetActivePage()->GetDlgItemText(IDC_SUMMARY, summary);
    // The summary lays out the name, the inclusion type and the occurrence with tabs and CRLF line
    // ends.
    EXPECT_STREQ(summary, "Name:\t\tNightly\r\nType:\t\tExclusive\r\nOccurs:\t\tWeekly\r\n");
    EXPECT_TRUE(w.ButtonEnabled(ID_WIZFINISH));
    Picture::OfWindow(w.wizard.m_hWnd).SavePng("schedule_wizard_finish");
}

// The lists are typed already in ordinal form, which the ordinal list parses like plain numbers.
// The pictures therefore show the text a user sees after formatting.
TEST(SchedWizard, TypePagesAsPictures)
{
    struct {
        const char* picture;
        long type;
        std::function<void(CWnd*)> fill;
    } pages[] = {
        {"schedule_wizard_hourly", kScheduleHourly,
         [](CWnd* p) { Text(p, IDC_MINUTES, "0th, 15th, 30th-35th"); }},
        {"schedule_wizard_daily", kScheduleDaily,
         [](CWnd* p) {
             Text(p, IDC_HOURS, "8th, 20th");
             Text(p, IDC_MINUTES, "0th");
         }},
        {"schedule_wizard_monthly", kScheduleMonthly,
         [](CWnd* p) {
             Choose(p, IDC_WEEK_POSITION, 5);
             Check(p, {IDC_SAT});
             Text(p, IDC_HOURS, "9th");
             Text(p, IDC_MINUTES, "0th");
         }},
        {"schedule_wizard_yearly", kScheduleYearlyByMonth,
         [](CWnd* p) {
             Check(p, {IDC_FEB, IDC_APR});
             Click(p, IDC_BY_DAYS);
             Text(p, IDC_DAYS_OF_MONTH, "29th");
             Text(p, IDC_HOURS, "9th");
             Text(p, IDC_MINUTES, "0th");
         }},
    };
    for (const auto& p : pages) {
        SCOPED_TRACE(p.picture);
        Wizard w;
        CWnd* page = w.TypePage(p.type);
        p.fill(page);
        Pump();
        // UpdateWindow paints the wizard before it is captured, so the picture holds the filled-in
        // controls.
        w.wizard.UpdateWindow();
        EXPECT_FALSE(Picture::OfWindow(w.wizard.m_hWnd).SavePng(p.picture).empty());
    }
}

// TestNow returns gNow and is passed to SetClock. This pins the wizard's idea of the present, and
// "past" means before gNow; each test hands SetClock NULL when it is done.
time_t gNow;
time_t TestNow()
{
    return gNow;
}

// The seconds default to 0, so most dates fall on a whole minute.
COleDateTime Date(int year, int month, int day, int hour, int minute, int second = 0)
{
    return COleDateTime(year, month, day, hour, minute, second);
}

// CheckDate returns 0 to accept a date and 1 to refuse it. The range check holds whatever warn is,
// while the question about a past time is asked only when warn is TRUE.
TEST(SchedWizard, DatesOutsideTheStoredRangeAreRefusedAndPastOnesConfirmed)
{
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(Record);
    SetClock(TestNow);
    gNow = OleDateToTime(Date(2024, 5, 14, 10, 0).m_dt);
    const char* invalid =
        "An invalid date has been selected. Dates must fall\nbetween January 1, 1970 and "
        "January 18, 2038";
    const char* past =
        "Warning! An earlier time than the current time has been selected. Use Anyway?";
    struct {
        const char* name;
        COleDateTime date;
        BOOL warn;
        int answer;
        int result;
        const char* message;
    } cases[] = {
        {"last second", Date(2038, 1, 18, 14, 14, 7), TRUE, IDOK, 0, NULL},
        {"one second later", Date(2038, 1, 18, 14, 14, 8), TRUE, IDOK, 1, invalid},
        {"before 1970", Date(1969, 12, 31, 23, 59, 59), FALSE, IDOK, 1, invalid},
        {"past, confirmed", Date(2024, 5, 14, 9, 0), TRUE, IDYES, 0, past},
        {"past, declined", Date(2024, 5, 14, 9, 0), TRUE, IDNO, 1, past},
        {"past, not asked", Date(2024, 5, 14, 9, 0), FALSE, IDNO, 0, NULL},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        g_messages.clear();
        g_answer = c.answer;
        EXPECT_EQ(CSchedWizard::CheckDate(c.date, c.warn), c.result);
        EXPECT_EQ(g_messages, c.message ? std::vector<std::string>{c.message}
                                        : std::vector<std::string>{});
    }
    SetClock(NULL);
    AfxSetMessageBoxHandler(previous);
}

TEST(SchedWizard, OnceAndDurationPagesWriteTheTimeAndTheWindow)
{
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(Record);
    SetClock(TestNow);
    gNow = OleDateToTime(Date(2024, 5, 14, 10, 0).m_dt);
    {
        Wizard w;
        w.wizard.SetType(kScheduleOnce);
        w.wizard.SetActivePage(kTypePage);
        Pump();
        // The date control is set directly. Its value is 9:30, half an hour before gNow, so Next
        // asks about a past time; g_answer is IDNO, so that question is declined.
        w.wizard.m_once.m_date.SetDateTime(Date(2024, 5, 14, 9, 30));
        g_answer = IDNO;
        w.Next();
        EXPECT_EQ(w.wizard.GetActiveIndex(), kTypePage) << "a past time declined";
        // After the decline, GetOnce still reads 0, the value of a new period.
        EXPECT_EQ(w.period.GetEvaluator().GetOnce(), 0);
        w.wizard.m_once.m_date.SetDateTime(Date(2024, 5, 15, 7, 5));
        Picture::OfWindow(w.wizard.m_hWnd).SavePng("schedule_wizard_once");
        // A time after gNow raises no question. The page then moves on and stores exactly
        // OleDateToTime of the chosen date.
        w.Next();
        EXPECT_EQ(w.wizard.GetActiveIndex(), kAfterTypePage);
        EXPECT_EQ(w.period.GetEvaluator().GetOnce(), OleDateToTime(Date(2024, 5, 15, 7, 5).m_dt));
    }
    struct {
        const char* name;
        bool startFrom;
        COleDateTime start, until;
        int answer;
        bool kept;
        long rule, storedStart, storedEnd;
        size_t questions;
    } cases[] = {
        {"no window", false, Date(2024, 5, 1, 0, 0), Date(2024, 6, 1, 0, 0), IDOK, false,
         kValidBetween, 0, 0, 0},
        {"start in the past is not asked about", true, Date(2024, 5, 1, 0, 0),
         Date(2024, 6, 1, 0, 0), IDOK, false, kValidBetween, (long)OleDateToTime(Date(2024, 5, 1, 0, 0).m_dt),
         (long)OleDateToTime(Date(2024, 6, 1, 0, 0).m_dt), 0},
        {"end before start, refused whatever the answer", true, Date(2024, 6, 1, 0, 0),
         Date(2024, 5, 1, 0, 0), IDYES, true, kValidBetween, 0, 0, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        Wizard w;
        w.TypePage(kScheduleHourly);
        w.wizard.SetActivePage(kAfterTypePage);
        Pump();
        CSchedWizDuration& page = w.wizard.m_duration;
        // CheckDlgButton sets the tick and Click then notifies the page, so both its state and its
        // handler agree that Start From is on.
        if (c.startFrom)
            page.CheckDlgButton(IDC_START_FROM, BST_CHECKED), Click(&page, IDC_START_FROM);
        page.m_start.SetDateTime(c.start);
        page.m_until.SetDateTime(c.until);
        g_messages.clear();
        g_answer = c.answer;
        w.Next();
        // A past start raises no question. An end before the start raises one message and keeps
        // the page even when IDYES is answered, and then nothing is stored.
        EXPECT_EQ(g_messages.size(), c.questions);
        EXPECT_EQ(w.wizard.GetActiveIndex(), c.kept ? kAfterTypePage : kAfterTypePage + 1);
        const ScheduleEvaluator& record = w.period.GetEvaluator();
        EXPECT_EQ(record.m_validity, c.rule);
        EXPECT_EQ(record.m_start, c.storedStart);
        EXPECT_EQ(record.m_end, c.storedEnd);
    }

    // A period valid for 5 days keeps its unit and count when edited.
    Wizard w;
    // The stored unit is kPeriodDays and the count is 5. Editing the start date must keep both
    // while m_start takes the new date.
    w.period.GetEvaluator().SetValidity(kValidForPeriods, 1000000, 0, kPeriodDays, 5, 0);
    w.wizard.SetEditing(TRUE);
    w.TypePage(kScheduleHourly);
    w.wizard.SetActivePage(kAfterTypePage);
    Pump();
    w.wizard.m_duration.m_start.SetDateTime(Date(2024, 5, 20, 0, 0));
    w.Next();
    const ScheduleEvaluator& record = w.period.GetEvaluator();
    EXPECT_EQ(record.m_validity, kValidForPeriods);
    EXPECT_EQ(record.m_periodUnit, kPeriodDays);
    EXPECT_EQ(record.m_periodCount, 5);
    EXPECT_EQ(record.m_start, (long)OleDateToTime(Date(2024, 5, 20, 0, 0).m_dt));
    SetClock(NULL);
    AfxSetMessageBoxHandler(previous);
}

// "Start From:" ticked alone leaves "Until:" in the start's minute, and an
// "Until:" may be set before the start: windows the server never finds the
// period in. Next says so, whatever is answered, stays, and puts the focus
// on "Until:"; a later end goes on.
TEST(SchedWizard, AnUntilNotAfterTheStartsMinuteIsRefused)
{
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(Record);
    SetClock(TestNow);
    // The present has 25 seconds past the minute. This lets the last check show that m_start keeps
    // the seconds of the present.
    gNow = OleDateToTime(Date(2024, 5, 14, 10, 0, 25).m_dt);
    Wizard w;
    w.TypePage(kScheduleHourly);
    w.wizard.SetActivePage(kAfterTypePage);
    Pump();
    CSchedWizDuration& page = w.wizard.m_duration;
    // BM_CLICK ticks Start From by way of a real click, which sets Until inside the start's
    // minute.
    page.GetDlgItem(IDC_START_FROM)->SendMessage(BM_CLICK);
    const struct {
        const char* name;
        bool setUntil;
        COleDateTime until;
    } cases[] = {
        {"in the start's minute, as ticking left it", false, COleDateTime()},
        {"a day before the start", true, Date(2024, 5, 13, 10, 0)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.setUntil)
            page.m_until.SetDateTime(c.until);
        g_messages.clear();
        g_answer = IDYES;
        // Clicking the wizard's Next button itself runs the same path a user's click would.
        w.wizard.GetDlgItem(ID_WIZNEXT)->SendMessage(BM_CLICK);
        Pump();
        EXPECT_EQ(g_messages, std::vector<std::string>{"The end time must be later than the start time."});
        EXPECT_EQ(w.wizard.GetActiveIndex(), kAfterTypePage);
        EXPECT_EQ(::GetFocus(), page.m_until.m_hWnd);
        EXPECT_EQ(w.period.GetEvaluator().m_start, 0) << "nothing written";
    }
    // The answer goes back to IDOK so that no later box is answered yes.
    g_answer = IDOK;

    page.m_until.SetDateTime(Date(2024, 5, 14, 10, 1));
    g_messages.clear();
    w.wizard.GetDlgItem(ID_WIZNEXT)->SendMessage(BM_CLICK);
    Pump();
    EXPECT_TRUE(g_messages.empty());
    EXPECT_EQ(w.wizard.GetActiveIndex(), kAfterTypePage + 1);
    // With Start From ticked alone, the start stored is gNow, seconds included, while the end is
    // 10:01:00.
    EXPECT_EQ(w.period.GetEvaluator().m_start, (long)gNow);
    EXPECT_EQ(w.period.GetEvaluator().m_end, (long)OleDateToTime(Date(2024, 5, 14, 10, 1).m_dt));
    SetClock(NULL);
    AfxSetMessageBoxHandler(previous);
}

}  // namespace
