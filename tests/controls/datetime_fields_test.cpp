// The date-time field's logic without a window: the format grammar, each
// field's steps, typed values and limits, two-digit years, the code order of
// typing, type-ahead on names, spin repeats on a fake timer, and date
// splitting checked against the system's own conversion.
#include <controls/datetime.h>
#include <gtest/gtest.h>

#include "datetime_test_support.h"

#include <string>
#include <vector>

namespace
{
typedef std::vector<std::string> Strings;

// A format that mixes names, numbers and a run of two spaces; the grammar test expects that run as
// one literal gadget "'  '" between the year and the hour, so neighbouring literal characters stay
// together.
const char kConsoleFormat[] = "dddd d MMMM yyyy  HH:mm";

// Each gadget as "N<id> text", "L<id> text" or "'literal'".
Strings Describe(const SECDateTimeCtrl& ctrl)
{
    // Gadgets are listed in control order, and this string form is what the grammar and field
    // tables compare against.
    Strings parts;
    for (int i = 0; i < ctrl.Gadgets().GetSize(); i++)
    {
        SECDTGadget* pGadget = ctrl.Gadget(i);
        CString strText;
        pGadget->GetText(strText);
        // Static gadgets are checked first; any other gadget that is not a list gadget is reported
        // as "N", whatever its class.
        if (pGadget->IsKindOf(RUNTIME_CLASS(SECDTStaticGadget)))
            parts.push_back("'" + std::string(strText) + "'");
        else
        {
            const char* kind = pGadget->IsKindOf(RUNTIME_CLASS(SECDTListGadget)) ? "L" : "N";
            parts.push_back(kind + std::to_string(pGadget->GetID()) + " " + std::string(strText));
        }
    }
    return parts;
}

// A control never created, showing value in format (the locale's short
// date format when format is NULL).
void Prepare(LoggingDateTimeCtrl& ctrl, const char* format, const COleDateTime& value)
{
    // The value is set before ParseFormat builds the gadgets, and the tables expect the gadgets to
    // show it. A NULL format skips SetFormat, which under ScopedFixedLocale leaves "M/d/yyyy", as
    // the NULL row shows.
    ctrl.SetDateTime(value);
    if (format != NULL)
        ctrl.SetFormat(format);
    ctrl.ParseFormat();
}

struct GrammarCase
{
    const char* format;
    Strings gadgets;
};

TEST(DateTimeFormat, FormatsBecomeRowsOfGadgets)
{
    ScopedFixedLocale locale;
    const COleDateTime kSunday(2000, 3, 5, 7, 8, 9);
    // Traced rows: "hhh" splits into "hh" then "h", giving "07" and "7"; "yyyyy" becomes a
    // four-digit year followed by a one-digit one; "gg" yields no gadget, so only its space
    // remains; double quotes keep an apostrophe inside ("It's"); two quotes in a row ("H''m")
    // leave nothing; an unclosed quote runs to the end; in "at noon" the lone "t" becomes the
    // one-letter designator "A", while "a" and " noon" stay literal.
    const GrammarCase kCases[] = {
        {kConsoleFormat,
         {"L64 Sunday", "' '", "N32 5", "' '", "L256 March", "' '", "N1024 2000", "'  '", "N2 07", "':'", "N4 08"}},
        {NULL, {"N128 3", "'/'", "N32 5", "'/'", "N1024 2000"}},
        {"HH:mm:ss", {"N2 07", "':'", "N4 08", "':'", "N8 09"}},
        {"h:m:s t", {"N1 7", "':'", "N4 8", "':'", "N8 9", "' '", "L16 A"}},
        {"hh tt", {"N1 07", "' '", "L16 AM"}},
        {"hhh", {"N1 07", "N1 7"}},
        {"ddd dd MMM MM yy", {"L64 Sun", "' '", "N32 05", "' '", "L256 Mar", "' '", "N128 03", "' '", "N512 00"}},
        {"y yyy yyyyy", {"N512 0", "' '", "N1024 2000", "' '", "N1024 2000", "N512 0"}},
        {"gg yyyy", {"' '", "N1024 2000"}},
        {"'d'd \"It's\"H", {"'d'", "N32 5", "' '", "'It's'", "N2 7"}},
        {"H''m", {"N2 7", "N4 8"}},
        {"H 'rest d", {"N2 7", "' '", "'rest d'"}},
        {"at noon", {"'a'", "L16 A", "' noon'"}},
        {"", {}},
    };
    // A fresh control per row, so gadgets parsed from one format cannot carry into the next.
    for (const GrammarCase& c : kCases)
    {
        LoggingDateTimeCtrl ctrl;
        Prepare(ctrl, c.format, kSunday);
        EXPECT_EQ(c.gadgets, Describe(ctrl)) << "format " << (c.format ? c.format : "(locale)");
    }
}

// The user's locale names the days from Sunday and the months from January;
// a number outside the range fails and leaves the name as it was.
TEST(DateTimeLocale, DayAndMonthNamesComeFromTheUsersLocale)
{
    struct Case
    {
        bool bDay;
        int nNumber;
        BOOL bFull;
        BOOL bFound;
        const char* name;
    };
    const Case cases[] = {
        {true, 1, TRUE, TRUE, "Sunday"},    {true, 2, FALSE, TRUE, "Mon"},     {true, 7, TRUE, TRUE, "Saturday"},
        {true, 0, TRUE, FALSE, "unchanged"}, {true, 8, FALSE, FALSE, "unchanged"},
        {false, 1, TRUE, TRUE, "January"},  {false, 12, FALSE, TRUE, "Dec"},  {false, 13, TRUE, FALSE, "unchanged"},
    };
    // No ScopedFixedLocale is installed here, so the expected English names come from whatever
    // locale Current() returns, not from FixedLocale.
    SECDTLocale& locale = SECDTLocale::Current();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::string(c.bDay ? "day " : "month ") + std::to_string(c.nNumber));
        // Seeding the string shows that a failed lookup, for 0, 8 or 13, leaves it untouched.
        CString strName = "unchanged";
        BOOL bFound = c.bDay ? locale.GetDayName(c.nNumber, c.bFull, strName)
                             : locale.GetMonthName(c.nNumber, c.bFull, strName);
        EXPECT_EQ(c.bFound, bFound);
        EXPECT_STREQ(c.name, strName);
    }
}

// One notification sent straight to OnGadgetNotify: nID picks the field, nCode the action, nValue
// the typed number or spin amount; bResult is what the call must return.
struct FieldCase
{
    const char* name;
    COleDateTime start;
    int nID;
    int nCode;
    int nValue;
    BOOL bResult;
    COleDateTime expected;
};

TEST(DateTimeFields, StepsTypedValuesAndLimits)
{
    ScopedFixedLocale locale;
    // Every nID in the table has a gadget here, including both the numeric month "M" and the month
    // name "MMMM".
    const char* kAllFields = "dddd d M MMMM yy yyyy H h mm ss tt";
    // Worked rows: a spin of 5 moves the hour only 2 (10 to 12) and the month only 1 (3 to 4), but
    // the year the full 5. Steps wrap inside their field without carrying, so day-up on 31 January
    // gives 1 January. A month or year change clamps the day: month-up on 31 January 2001 gives 28
    // February. Day names move within the Sunday-to-Saturday week: SET 1 from Wednesday 15 March
    // gives Monday 13. The month-name value is zero-based, so 1 is February. Years stay within 100
    // to 9999.
    const FieldCase kCases[] = {
        {"hour up wraps, the day stays", {2000, 3, 5, 23, 59, 0}, SECDT_HOUR24, SECDT_STEPUP, 0, TRUE, {2000, 3, 5, 0, 59, 0}},
        {"hour down wraps", {2000, 3, 5, 0, 0, 0}, SECDT_HOUR24, SECDT_STEPDOWN, 0, TRUE, {2000, 3, 5, 23, 0, 0}},
        {"hour spin capped at 2", {2000, 3, 5, 10, 0, 0}, SECDT_HOUR24, SECDT_SPINUP, 5, TRUE, {2000, 3, 5, 12, 0, 0}},
        {"hour End", {2000, 3, 5, 10, 0, 0}, SECDT_HOUR24, SECDT_END, 0, TRUE, {2000, 3, 5, 23, 0, 0}},
        {"hour typed 24 refused", {2000, 3, 5, 10, 0, 0}, SECDT_HOUR24, SECDT_SET, 24, FALSE, {2000, 3, 5, 10, 0, 0}},
        {"12 typed in the morning is midnight", {2000, 3, 5, 10, 0, 0}, SECDT_HOUR12, SECDT_SET, 12, TRUE, {2000, 3, 5, 0, 0, 0}},
        {"12 typed in the afternoon is noon", {2000, 3, 5, 15, 0, 0}, SECDT_HOUR12, SECDT_SET, 12, TRUE, {2000, 3, 5, 12, 0, 0}},
        {"a typed hour keeps PM", {2000, 3, 5, 15, 0, 0}, SECDT_HOUR12, SECDT_SET, 5, TRUE, {2000, 3, 5, 17, 0, 0}},
        {"a typed hour keeps AM", {2000, 3, 5, 3, 0, 0}, SECDT_HOUR12, SECDT_SET, 5, TRUE, {2000, 3, 5, 5, 0, 0}},
        {"12-hour 13 refused", {2000, 3, 5, 3, 0, 0}, SECDT_HOUR12, SECDT_SET, 13, FALSE, {2000, 3, 5, 3, 0, 0}},
        {"AM/PM up toggles", {2000, 3, 5, 15, 0, 0}, SECDT_AMPM, SECDT_STEPUP, 0, TRUE, {2000, 3, 5, 3, 0, 0}},
        {"AM/PM typed PM", {2000, 3, 5, 3, 0, 0}, SECDT_AMPM, SECDT_SET, 1, TRUE, {2000, 3, 5, 15, 0, 0}},
        {"AM/PM Home when AM", {2000, 3, 5, 3, 0, 0}, SECDT_AMPM, SECDT_HOME, 0, TRUE, {2000, 3, 5, 3, 0, 0}},
        {"AM/PM End", {2000, 3, 5, 3, 0, 0}, SECDT_AMPM, SECDT_END, 0, TRUE, {2000, 3, 5, 15, 0, 0}},
        {"minute typed 75 refused", {2000, 3, 5, 3, 4, 0}, SECDT_MINUTE, SECDT_SET, 75, FALSE, {2000, 3, 5, 3, 4, 0}},
        {"minute down wraps", {2000, 3, 5, 3, 0, 0}, SECDT_MINUTE, SECDT_STEPDOWN, 0, TRUE, {2000, 3, 5, 3, 59, 0}},
        {"second up wraps", {2000, 3, 5, 3, 0, 59}, SECDT_SECOND, SECDT_STEPUP, 0, TRUE, {2000, 3, 5, 3, 0, 0}},
        {"day up past the month's end", {2000, 1, 31, 0, 0, 0}, SECDT_DAY, SECDT_STEPUP, 0, TRUE, {2000, 1, 1, 0, 0, 0}},
        {"day down below 1 is the last day", {2000, 4, 1, 0, 0, 0}, SECDT_DAY, SECDT_STEPDOWN, 0, TRUE, {2000, 4, 30, 0, 0, 0}},
        {"day End in April", {2000, 4, 10, 0, 0, 0}, SECDT_DAY, SECDT_END, 0, TRUE, {2000, 4, 30, 0, 0, 0}},
        {"day Home", {2000, 4, 10, 0, 0, 0}, SECDT_DAY, SECDT_HOME, 0, TRUE, {2000, 4, 1, 0, 0, 0}},
        {"day 31 typed in April refused", {2000, 4, 10, 0, 0, 0}, SECDT_DAY, SECDT_SET, 31, FALSE, {2000, 4, 10, 0, 0, 0}},
        {"29 February typed in 2000", {2000, 2, 10, 0, 0, 0}, SECDT_DAY, SECDT_SET, 29, TRUE, {2000, 2, 29, 0, 0, 0}},
        {"29 February typed in 1900 refused", {1900, 2, 10, 0, 0, 0}, SECDT_DAY, SECDT_SET, 29, FALSE, {1900, 2, 10, 0, 0, 0}},
        {"Monday chosen from a Wednesday", {2000, 3, 15, 0, 0, 0}, SECDT_DAYNAME, SECDT_SET, 1, TRUE, {2000, 3, 13, 0, 0, 0}},
        {"Friday chosen from a Wednesday", {2000, 3, 15, 0, 0, 0}, SECDT_DAYNAME, SECDT_SET, 5, TRUE, {2000, 3, 17, 0, 0, 0}},
        {"day name End is Saturday", {2000, 3, 15, 0, 0, 0}, SECDT_DAYNAME, SECDT_END, 0, TRUE, {2000, 3, 18, 0, 0, 0}},
        {"day name Home is Sunday", {2000, 3, 15, 0, 0, 0}, SECDT_DAYNAME, SECDT_HOME, 0, TRUE, {2000, 3, 12, 0, 0, 0}},
        {"month up from 31 January", {2000, 1, 31, 0, 0, 0}, SECDT_MONTH, SECDT_STEPUP, 0, TRUE, {2000, 2, 29, 0, 0, 0}},
        {"month up from 31 January 2001", {2001, 1, 31, 0, 0, 0}, SECDT_MONTH, SECDT_STEPUP, 0, TRUE, {2001, 2, 28, 0, 0, 0}},
        {"month up wraps, the year stays", {2001, 12, 5, 0, 0, 0}, SECDT_MONTH, SECDT_STEPUP, 0, TRUE, {2001, 1, 5, 0, 0, 0}},
        {"month spin always 1", {2001, 3, 5, 0, 0, 0}, SECDT_MONTH, SECDT_SPINUP, 5, TRUE, {2001, 4, 5, 0, 0, 0}},
        {"month 13 refused", {2001, 3, 5, 0, 0, 0}, SECDT_MONTH, SECDT_SET, 13, FALSE, {2001, 3, 5, 0, 0, 0}},
        {"month name index 1 is February", {2001, 3, 31, 0, 0, 0}, SECDT_MONTHNAME, SECDT_SET, 1, TRUE, {2001, 2, 28, 0, 0, 0}},
        {"month End", {2001, 3, 5, 0, 0, 0}, SECDT_MONTH, SECDT_END, 0, TRUE, {2001, 12, 5, 0, 0, 0}},
        {"year up from 29 February", {2000, 2, 29, 0, 0, 0}, SECDT_YEAR4, SECDT_STEPUP, 0, TRUE, {2001, 2, 28, 0, 0, 0}},
        {"year 9999 up stays", {9999, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_STEPUP, 0, TRUE, {9999, 6, 1, 0, 0, 0}},
        {"year 100 down stays", {100, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_STEPDOWN, 0, TRUE, {100, 6, 1, 0, 0, 0}},
        {"year spin by 5", {2000, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_SPINUP, 5, TRUE, {2005, 6, 1, 0, 0, 0}},
        {"year Home is the minimum's", {2000, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_HOME, 0, TRUE, {100, 6, 1, 0, 0, 0}},
        {"year End is the maximum's", {2000, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_END, 0, TRUE, {9999, 6, 1, 0, 0, 0}},
        {"year 999 typed", {2000, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_SET, 999, TRUE, {999, 6, 1, 0, 0, 0}},
        {"year 99 typed refused", {2000, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_SET, 99, FALSE, {2000, 6, 1, 0, 0, 0}},
        {"a question changes nothing", {2000, 6, 1, 0, 0, 0}, SECDT_YEAR4, SECDT_CANSET, 2010, TRUE, {2000, 6, 1, 0, 0, 0}},
    };
    for (const FieldCase& c : kCases)
    {
        LoggingDateTimeCtrl ctrl;
        Prepare(ctrl, kAllFields, c.start);
        // Both the return value and the new date are checked, so a refused SET must leave the date
        // exactly as it was.
        EXPECT_EQ(c.bResult, ctrl.OnGadgetNotify(c.nCode, c.nID, c.nValue)) << c.name;
        EXPECT_EQ(DateText(c.expected), DateText(ctrl.GetDateTime())) << c.name;
        // The gadgets show the value they hold.
        LoggingDateTimeCtrl fresh;
        Prepare(fresh, kAllFields, ctrl.GetDateTime());
        EXPECT_EQ(Describe(fresh), Describe(ctrl)) << c.name;
    }
}

struct YearCase
{
    DWORD dwStyle;
    int nStartYear;
    int nTyped;
    int nExpected;
};

TEST(DateTimeFields, TwoDigitYears)
{
    ScopedFixedLocale locale;
    // With SEC_DTS_VALUECENTURY the two digits land within 49 years before to 50 after the start
    // year: for 1999, 49 gives 2049, 50 gives 1950, 0 gives 2000. SEC_DTS_KEEPCENTURY keeps the
    // start year's century (2150 and 7 give 2107) and wins when both styles are set.
    const YearCase kCases[] = {
        {SEC_DTS_VALUECENTURY, 1999, 49, 2049},
        {SEC_DTS_VALUECENTURY, 1999, 50, 1950},
        {SEC_DTS_VALUECENTURY, 1999, 0, 2000},
        {SEC_DTS_KEEPCENTURY, 1999, 49, 1949},
        {SEC_DTS_KEEPCENTURY, 2150, 7, 2107},
        {SEC_DTS_KEEPCENTURY | SEC_DTS_VALUECENTURY, 1999, 49, 1949},
    };
    for (const YearCase& c : kCases)
    {
        LoggingDateTimeCtrl ctrl;
        // The style is set before Prepare, on a control that has no window.
        ctrl.SetControlStyle(c.dwStyle);
        Prepare(ctrl, "yy", COleDateTime(c.nStartYear, 5, 6, 0, 0, 0));
        EXPECT_TRUE(ctrl.OnGadgetNotify(SECDT_SET, SECDT_YEAR2, c.nTyped));
        EXPECT_EQ(c.nExpected, ctrl.GetDateTime().GetYear()) << c.dwStyle << " " << c.nTyped;
    }
    // Without either style the window is around this year of the clock.
    SYSTEMTIME now;
    ::GetSystemTime(&now);
    // Without either style the same window is taken around the clock's year, so only the last two
    // digits and the bounds can be checked; the exact year depends on when the test runs.
    for (int nTyped : {0, 49, 50, 99})
    {
        LoggingDateTimeCtrl ctrl;
        Prepare(ctrl, "yy", COleDateTime(1999, 5, 6, 0, 0, 0));
        EXPECT_TRUE(ctrl.OnGadgetNotify(SECDT_SET, SECDT_YEAR2, nTyped));
        int nYear = ctrl.GetDateTime().GetYear();
        EXPECT_EQ(nTyped, nYear % 100);
        EXPECT_GE(nYear, now.wYear - 49);
        EXPECT_LE(nYear, now.wYear + 50);
    }
}

struct TypingCase
{
    const char* name;
    const char* format;
    const char* keys;  // characters; '>' is the Right key
    // The "code:value" strings LoggingDateTimeCtrl recorded, in the order the field sent them.
    Strings codes;
    // The field's text after the last key.
    const char* shown;
    COleDateTime value;
};

TEST(DateTimeFields, TypingSendsItsCodesInOrder)
{
    ScopedFixedLocale locale;
    const COleDateTime kStart(2000, 3, 5, 7, 8, 9);
    // Read across the rows: each typing session starts with "10:1" and ends with "10:0". A second
    // digit that fills the field, or Right, sends the number as "6:", followed by "7:" only when
    // the number is taken. A refused number lacks the "7:" entry and the field shows the old value
    // again. After "07" alone only "10:1" appears and the date is unchanged, because the leading
    // zero leaves room for another digit.
    const TypingCase kCases[] = {
        {"two digits fill the field", "mm", "17", {"10:1", "6:17", "7:17", "10:0", "11:0"}, "17", {2000, 3, 5, 7, 17, 9}},
        {"a leading zero is not counted", "mm", "07", {"10:1"}, "07", kStart},
        {"leaving commits", "mm", "07>", {"10:1", "6:7", "7:7", "10:0"}, "07", {2000, 3, 5, 7, 7, 9}},
        {"a refused number shows the old one", "mm", "99", {"10:1", "6:99", "10:0"}, "08", kStart},
        {"another character abandons", "mm", "1x", {"10:1", "10:0"}, "08", kStart},
        {"a three-digit year", "yyyy", "999>", {"10:1", "6:999", "7:999", "10:0"}, "999", {999, 3, 5, 7, 8, 9}},
        {"a year below 100 cannot be made", "yyyy", "99>", {"10:1", "6:99", "10:0"}, "2000", kStart},
    };
    for (const TypingCase& c : kCases)
    {
        LoggingDateTimeCtrl ctrl;
        Prepare(ctrl, c.format, kStart);
        // Each format here is one field with no literal, so gadget 0 is that field.
        SECDTGadget* pField = ctrl.Gadget(0);
        for (const char* p = c.keys; *p != 0; p++)
        {
            // A '>' in keys is sent as a Right key-down, not as a character.
            if (*p == '>')
                pField->OnKeyDown(VK_RIGHT);
            else
                pField->OnChar((UINT)*p);
        }
        EXPECT_EQ(c.codes, ctrl.codes) << c.name;
        CString strShown;
        pField->GetText(strShown);
        EXPECT_STREQ(c.shown, strShown) << c.name;
        EXPECT_EQ(DateText(c.value), DateText(ctrl.GetDateTime())) << c.name;
    }
}

TEST(DateTimeFields, TypeAheadOnNames)
{
    ScopedFixedLocale locale;
    FakeTimers timers;
    LoggingDateTimeCtrl ctrl;
    Prepare(ctrl, "MMMM dddd", COleDateTime(2001, 3, 5, 0, 0, 0));
    SECDTGadget* pMonth = ctrl.Field(SECDT_MONTHNAME);
    auto month = [&] { return ctrl.GetDateTime().GetMonth(); };

    // The same letter again cycles through the months that start with it.
    std::vector<int> cycle;
    for (int i = 0; i < 4; i++)
    {
        pMonth->OnChar('j');
        cycle.push_back(month());
    }
    // From March, "j" moves to the next month starting with J after the current one and wraps past
    // December: June, July, January, June.
    EXPECT_EQ(std::vector<int>({6, 7, 1, 6}), cycle);
    // Every keystroke starts the type-ahead timer again with kTypeAheadMs.
    EXPECT_EQ(std::vector<UINT>(4, SECDTListGadget::kTypeAheadMs), timers.starts);
    EXPECT_EQ(1u, timers.live.size()) << "each restart replaces the timer";

    // The prefix lives until the timer fires; then J starts afresh.
    ASSERT_TRUE(timers.Fire());
    EXPECT_TRUE(timers.live.empty());
    for (char c : std::string("JUL"))
        pMonth->OnChar((UINT)c);
    EXPECT_EQ(7, month());
    pMonth->OnChar('X');  // no month starts "JULX": beep, prefix gone
    EXPECT_EQ(7, month());
    // The prefix is emptied on a miss rather than kept, and its timer is stopped with it.
    EXPECT_STREQ("", static_cast<SECDTListGadget*>(pMonth)->Prefix());
    EXPECT_TRUE(timers.live.empty());

    // Day names by type-ahead move the date within its week.
    SECDTGadget* pDay = ctrl.Field(SECDT_DAYNAME);
    pDay->OnKeyDown(VK_END);  // ends type-ahead first
    // The date was 5 July 2001, a Thursday; End moves it to the Saturday of that week, 7 July.
    EXPECT_EQ(DateText(COleDateTime(2001, 7, 7, 0, 0, 0)), DateText(ctrl.GetDateTime()));
    pDay->OnChar('t');  // Tuesday, after the Saturday that was shown
    EXPECT_EQ(DateText(COleDateTime(2001, 7, 3, 0, 0, 0)), DateText(ctrl.GetDateTime()));
    pDay->OnChar('h');  // "TH": Thursday
    EXPECT_EQ(DateText(COleDateTime(2001, 7, 5, 0, 0, 0)), DateText(ctrl.GetDateTime()));
    pDay->OnKeyDown(VK_HOME);
    // Home moves to the Sunday of the same week, 1 July.
    EXPECT_EQ(DateText(COleDateTime(2001, 7, 1, 0, 0, 0)), DateText(ctrl.GetDateTime()));
}

TEST(DateTimeGadgets, HeldSpinRepeatsFasterAndFurther)
{
    ScopedFixedLocale locale;
    FakeTimers timers;
    LoggingDateTimeCtrl ctrl;
    // A lone year field, so every spin step changes the year by the logged amount.
    Prepare(ctrl, "yyyy", COleDateTime(2000, 1, 1, 0, 0, 0));
    SECDTSpinGadget spin;
    // The logging control drops notifications whose id is SECDT_SPIN, so the entries seen are the
    // codes the year field receives: "3:" from the upper arrow, "4:" from the lower.
    spin.Initialise(&ctrl, SECDT_SPIN);
    spin.SetRect(CRect(0, 0, 16, 20));
    // The spin is 20 pixels high, so y 3 lies in its upper arrow and y 17 in its lower; x 30 lies
    // outside its 16-pixel width.
    const CPoint kUpper(8, 3), kLower(8, 17), kOutside(30, 3);

    spin.OnLButtonDown(0, kUpper);
    EXPECT_EQ(Strings({"3:1"}), ctrl.codes) << "one step at once";
    EXPECT_EQ(std::vector<UINT>({SECDTSpinGadget::kFirstDelayMs}), timers.starts);
    ctrl.codes.clear();
    // Sixty fires: the first moves the timer from kFirstDelayMs to kRepeatMs, and later fires
    // start no new timer, so starts ends with just two entries.
    for (int i = 0; i < 60; i++)
    {
        ASSERT_TRUE(timers.Fire());
        ASSERT_EQ(1u, timers.live.size()) << "a restarted timer replaces the old one";
    }
    EXPECT_EQ(std::vector<UINT>({SECDTSpinGadget::kFirstDelayMs, SECDTSpinGadget::kRepeatMs}), timers.starts);
    // Repeats 1-20 step 1, 21-50 step 2, from the 51st 5.
    EXPECT_EQ("3:1", ctrl.codes[19]);
    EXPECT_EQ("3:2", ctrl.codes[20]);
    EXPECT_EQ("3:2", ctrl.codes[49]);
    EXPECT_EQ("3:5", ctrl.codes[50]);
    // 2000, plus 1 for the press, 20 × 1, 30 × 2 and 10 × 5, gives 2131.
    EXPECT_EQ(2000 + 1 + 20 + 30 * 2 + 10 * 5, ctrl.GetDateTime().GetYear());

    // Dragging off stops the repeats; back on restarts them at 100 ms, amount 1.
    spin.OnMouseMove(0, kOutside);
    EXPECT_TRUE(timers.live.empty());
    EXPECT_EQ(0u, spin.State() & SECDTSpinGadget::kUpPressed);
    spin.OnMouseMove(0, kLower);  // the other half does not count
    EXPECT_TRUE(timers.live.empty());
    spin.OnMouseMove(0, kUpper);
    // Back over the upper arrow the timer restarts at kRepeatMs and the repeat count starts over,
    // so the next fire steps by 1.
    EXPECT_EQ(SECDTSpinGadget::kRepeatMs, timers.starts.back());
    ctrl.codes.clear();
    ASSERT_TRUE(timers.Fire());
    EXPECT_EQ(Strings({"3:1"}), ctrl.codes);

    // Release stops the timer and clears every state flag, not only kUpPressed.
    spin.OnLButtonUp(0, kUpper);
    EXPECT_TRUE(timers.live.empty());
    EXPECT_EQ(0u, spin.State());

    // The lower arrow steps down.
    ctrl.codes.clear();
    spin.OnLButtonDown(0, kLower);
    // OnCancelMode ends the press before any timer fires, so only the immediate step is logged.
    spin.OnCancelMode();
    EXPECT_EQ(Strings({"4:1"}), ctrl.codes);
    EXPECT_TRUE(timers.live.empty());
}

TEST(DateTimeFields, SplittingMatchesTheSystemOverASweep)
{
    int nCompared = 0;
    // Steps of 997 days cross the whole supported range. The five times of day are midnight, one
    // second past, the last second of the first hour, noon and the last second of the day.
    for (double day = SECDateTimeCtrl::kMinDate; day <= SECDateTimeCtrl::kMaxDate; day += 997.0)
    {
        for (int nSeconds : {0, 1, 3599, 43200, 86399})
        {
            // Negative dates count their time of day forwards from the day too.
            DATE date = day + (day < 0 ? -1.0 : 1.0) * nSeconds / 86400.0;
            // For negative days the seconds are subtracted: day -2 at noon becomes -2.5, which is
            // 28 December 1899 at 12:00. That subtraction can fall below kMinDate, and such points
            // are skipped.
            if (date < SECDateTimeCtrl::kMinDate)
                continue;
            SECDTDate fields;
            SYSTEMTIME st;
            ASSERT_TRUE(SplitOleDate(date, fields)) << date;
            // The system's own conversion is the reference, and both conversions must accept every
            // point in range.
            ASSERT_TRUE(::VariantTimeToSystemTime(date, &st)) << date;
            std::string ours = std::to_string(fields.nYear) + "-" + std::to_string(fields.nMonth) + "-" +
                               std::to_string(fields.nDay) + " " + std::to_string(fields.nHour) + ":" +
                               std::to_string(fields.nMinute) + ":" + std::to_string(fields.nSecond) + " w" +
                               std::to_string(fields.nDayOfWeek);
            std::string theirs = std::to_string(st.wYear) + "-" + std::to_string(st.wMonth) + "-" +
                                 std::to_string(st.wDay) + " " + std::to_string(st.wHour) + ":" +
                                 std::to_string(st.wMinute) + ":" + std::to_string(st.wSecond) + " w" +
                                 std::to_string(st.wDayOfWeek + 1);
            ASSERT_EQ(theirs, ours) << "OLE date " << date;
            ++nCompared;
        }
    }
    // Makes the sweep itself part of the check, since an empty or short loop would otherwise pass.
    EXPECT_GT(nCompared, 10000);
    SECDTDate fields;
    // One day past either end of the range is refused.
    EXPECT_FALSE(SplitOleDate(SECDateTimeCtrl::kMaxDate + 1, fields));
    EXPECT_FALSE(SplitOleDate(SECDateTimeCtrl::kMinDate - 1, fields));
}
}  // namespace
