/*
 * Builds the schedule wizard's type pages, which turn typed number lists, week-day boxes and
 * combos into the minute, hour, day and month masks of the record returned by Record(), and back
 * again. When editing, each page loads from the record on activation. On Next it parses and checks
 * its fields with ReadList and the week-day helpers, refusing with a message and focus on the
 * faulty control, and then stores all its masks with one Set call. The monthly and yearly pages
 * share CSchedWizDaysOfMonthPage, which chooses between day numbers and a week position with week
 * days. It also maps a combo index to a week block of the days mask and a from-start or from-end
 * mode.
 */
#include <schedules/sched_wizard.h>

#include "schedules_resources.h"

#include <console/utility.h>

#include <string.h>

namespace {

// Week-day boxes, Sunday first: the index is the week day and the offset in
// a week block of a week-position mask.
const UINT kWeekDayBoxes[7] = {IDC_SUN, IDC_MON, IDC_TUE, IDC_WED, IDC_THU, IDC_FRI, IDC_SAT};
// Month boxes, January first: the index is the bit number in the two-byte months mask of the
// yearly page.
const UINT kMonthBoxes[12] = {IDC_JAN, IDC_FEB, IDC_MAR, IDC_APR, IDC_MAY, IDC_JUN,
                              IDC_JUL, IDC_AUG, IDC_SEP, IDC_OCT, IDC_NOV, IDC_DEC};

const char kBadMinutes[] = "The specified minutes are invalid.";
const char kBadHours[] = "The specified hours are invalid.";
const char kBadDays[] = "The specified days are invalid.";
const char kNoWeekDays[] = "This Schedule Item is incomplete and\nrequires that week days be specified.";
const char kNoMonths[] = "Please select Schedule Item months.";
const char kNoYearWeekDays[] = "Please select Schedule Item week days.";

// Day-mode values: whether day numbers or week positions count from the start or from the end.
const long kFromStart = 1, kFromEnd = 2;
// Day sub-mode values: whether the days mask holds week positions or day numbers.
const long kWeekPositions = 0, kDayNumbers = 1;

// Appends the items in order and selects the first, so a combo filled this way always has a
// selection.
void FillCombo(CWnd* page, UINT id, std::initializer_list<const char*> items)
{
    for (const char* item : items)
        page->SendDlgItemMessage(id, CB_ADDSTRING, 0, (LPARAM)item);
    page->SendDlgItemMessage(id, CB_SETCURSEL, 0, 0);
}

// Returns CB_ERR when nothing is selected; the const_cast is needed only because
// SendDlgItemMessage is not a const member.
int ComboIndex(const CWnd* page, UINT id)
{
    return (int)const_cast<CWnd*>(page)->SendDlgItemMessage(id, CB_GETCURSEL, 0, 0);
}

void SetComboIndex(CWnd* page, UINT id, int index)
{
    page->SendDlgItemMessage(id, CB_SETCURSEL, index, 0);
}

// Ids without a control on this page are skipped rather than dereferenced.
void Enable(CWnd* page, std::initializer_list<UINT> ids, BOOL enable)
{
    for (UINT id : ids)
        if (CWnd* control = page->GetDlgItem(id))
            control->EnableWindow(enable);
}

// A week-position mask read back: the week block of its first set bit among
// 1..35 (block 1 when none) gives the position index, and the bits of the
// block give the week days.
void ReadWeekPositions(const unsigned char (&days)[46], int* position, int* weekDays)
{
    int first = ScheduleEvaluator::FirstSetBit(1, days, 35);
    // Example: a first set bit of 16 gives block (15 / 7) * 7 + 1 = 15 and position 2, and bits
    // 15..21 are read as Sunday..Saturday.
    int block = (first - 1) / 7 * 7 + 1;
    *position = (block - 1) / 7;
    *weekDays = 0;
    for (int day = 0; day < 7; ++day)
        if (ScheduleEvaluator::IsBitSet(days, block + day))
            *weekDays |= 1 << day;
}

// Sets the bits of the checked week days in the week block starting at
// `base`.
void WriteWeekPositions(int base, int weekDays, unsigned char (&days)[46])
{
    // Example: base 8 with Monday and Wednesday checked (2 | 8) sets bits 9 and 11.
    for (int day = 0; day < 7; ++day)
        if ((weekDays >> day) & 1)
            ScheduleEvaluator::SetBit(days, base + day);
}

}  // namespace

BEGIN_MESSAGE_MAP(CSchedWizTypePage, CSchedWizPage)
    ON_CONTROL_RANGE(EN_KILLFOCUS, IDC_DAYS_OF_MONTH, IDC_DAYS_OF_YEAR, OnListKillFocus)
END_MESSAGE_MAP()

CSchedWizTypePage::CSchedWizTypePage(CSchedWizard* wizard, UINT nIDTemplate)
    : CSchedWizPage(wizard, nIDTemplate)
{
}

// Inclusive bounds of each number field; the days-of-month field takes the default 1..31.
// ParseField, ReadList, MaskToField and the out-of-range message all read them here, so a field's
// range is changed in one place.
void CSchedWizTypePage::GetBounds(UINT fieldID, long* low, long* high)
{
    switch (fieldID) {
    case IDC_MINUTES:
        *low = 0, *high = 59;
        break;
    case IDC_HOURS:
        *low = 0, *high = 23;
        break;
    case IDC_DAYS_OF_YEAR:
        *low = 1, *high = 366;
        break;
    default:
        *low = 1, *high = 31;
        break;
    }
}

// Parses the field's current text against its bounds, so callers can then ask FindOutOfBounds for
// a typed value outside them.
void CSchedWizTypePage::ParseField(UINT fieldID, COrdinalRangeList& list) const
{
    CString text;
    GetDlgItemText(fieldID, text);
    long low, high;
    GetBounds(fieldID, &low, &high);
    list.Set(text, low, high);
}

// Returns 0 after writing the parsed numbers into mask (size bytes). It returns -1 from Refuse,
// with the field focused, when a number is out of bounds or the list is empty; the caller returns
// that value from OnWizardNext to stay on the page.
LRESULT CSchedWizTypePage::ReadList(UINT fieldID, const char* message, unsigned char* mask,
                                    int size)
{
    COrdinalRangeList list;
    ParseField(fieldID, list);
    CString typed;
    if (list.FindOutOfBounds(&typed)) {
        // Read as the whole range, one typo would run the period every
        // minute or every day.
        long low, high;
        GetBounds(fieldID, &low, &high);
        return Refuse(CString(message) + "\n\n" + OutOfRangeText(typed, low, high), fieldID);
    }
    // Text whose normalized form is empty, such as a blank field, is refused with the plain
    // message.
    if (list.Format().IsEmpty())
        return Refuse(message, fieldID);
    list.ToBitmap(mask, size);
    return 0;
}

// Writes the numbers set in a mask back as text: BitmapToText lists them up to the field's upper
// bound, and the round trip through Set and Format gives the same normalized form that
// OnListKillFocus shows.
void CSchedWizTypePage::MaskToField(UINT fieldID, const unsigned char* mask)
{
    long low, high;
    GetBounds(fieldID, &low, &high);
    CString numbers;
    COrdinalRangeList::BitmapToText(numbers, mask, (int)high);
    COrdinalRangeList list;
    list.Set(numbers, low, high);
    SetDlgItemText(fieldID, list.Format());
}

// Bit n is the box of kWeekDayBoxes[n]; for example, Monday and Wednesday checked give 2 | 8 = 10.
int CSchedWizTypePage::GetCheckedWeekDays() const
{
    int days = 0;
    for (int day = 0; day < 7; ++day)
        if (IsDlgButtonChecked(kWeekDayBoxes[day]))
            days |= 1 << day;
    return days;
}

void CSchedWizTypePage::SetCheckedWeekDays(int days)
{
    for (int day = 0; day < 7; ++day)
        CheckDlgButton(kWeekDayBoxes[day], (days >> day) & 1);
}

// When editing, every activation reloads the page from the record, so it shows what the last Next
// stored; a new period keeps whatever the controls hold.
BOOL CSchedWizTypePage::OnSetActive()
{
    if (IsEditing())
        Load();
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CSchedWizPage::OnSetActive();
}

// The message map covers the whole id range from the days-of-month field to the days-of-year
// field, so ids in that range that are not list fields are ignored here.
void CSchedWizTypePage::OnListKillFocus(UINT fieldID)
{
    if (fieldID != IDC_DAYS_OF_MONTH && fieldID != IDC_HOURS && fieldID != IDC_MINUTES &&
        fieldID != IDC_DAYS_OF_YEAR)
        return;
    // A value out of bounds stays as typed, for Next to name it.
    COrdinalRangeList list;
    ParseField(fieldID, list);
    CString typed;
    if (!list.FindOutOfBounds(&typed))
        SetDlgItemText(fieldID, list.Format());
}

// Hours are optional: the hourly page passes NULL because it has only minutes. Hours are checked
// before minutes, so when both are wrong the hours message comes first.
LRESULT CSchedWizTypePage::MinutesAndHours(unsigned char (&minutes)[8],
                                           unsigned char (*hours)[3])
{
    if (hours && ReadList(IDC_HOURS, kBadHours, *hours, sizeof *hours))
        return -1;
    if (ReadList(IDC_MINUTES, kBadMinutes, minutes, sizeof minutes))
        return -1;
    return 0;
}

CSchedWizHourly::CSchedWizHourly(CSchedWizard* wizard)
    : CSchedWizTypePage(wizard, IDD_SCHED_HOURLY)
{
}

// Only the minutes mask is shown; this page has no hours field.
void CSchedWizHourly::Load()
{
    unsigned char minutes[8];
    Record().GetHourly(minutes);
    MaskToField(IDC_MINUTES, minutes);
}

LRESULT CSchedWizHourly::OnWizardNext()
{
    unsigned char minutes[8];
    if (MinutesAndHours(minutes, NULL))
        return -1;
    Record().SetHourly(minutes, 0);
    return CSchedWizTypePage::OnWizardNext();
}

CSchedWizDaily::CSchedWizDaily(CSchedWizard* wizard) : CSchedWizTypePage(wizard, IDD_SCHED_DAILY)
{
}

void CSchedWizDaily::Load()
{
    unsigned char minutes[8], hours[3];
    Record().GetDaily(minutes, hours);
    MaskToField(IDC_MINUTES, minutes);
    MaskToField(IDC_HOURS, hours);
}

LRESULT CSchedWizDaily::OnWizardNext()
{
    unsigned char minutes[8], hours[3];
    // Minutes first, then hours: the order of the page.
    if (ReadList(IDC_MINUTES, kBadMinutes, minutes, sizeof minutes))
        return -1;
    if (ReadList(IDC_HOURS, kBadHours, hours, sizeof hours))
        return -1;
    Record().SetDaily(minutes, 0, hours, 0);
    return CSchedWizTypePage::OnWizardNext();
}

// Posts Back and Next again while leaving the page, so the next page starts with both buttons
// unless it sets its own.
BOOL CSchedWizDaily::OnKillActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CSchedWizTypePage::OnKillActive();
}

CSchedWizWeekly::CSchedWizWeekly(CSchedWizard* wizard)
    : CSchedWizTypePage(wizard, IDD_SCHED_WEEKLY)
{
}

void CSchedWizWeekly::Load()
{
    unsigned char minutes[8], hours[3], days[46];
    long minuteMode, hourMode, dayMode;
    Record().GetWeekly(minutes, &minuteMode, hours, &hourMode, days, &dayMode);
    MaskToField(IDC_MINUTES, minutes);
    MaskToField(IDC_HOURS, hours);
    // The weekly days mask keeps the week days in the low seven bits of its first byte, Sunday in
    // bit 0, which is the layout OnWizardNext writes.
    SetCheckedWeekDays(days[0] & 0x7F);
}

LRESULT CSchedWizWeekly::OnWizardNext()
{
    // days starts zeroed so that only its first byte carries the week days.
    unsigned char minutes[8], hours[3], days[46] = {};
    if (ReadList(IDC_MINUTES, kBadMinutes, minutes, sizeof minutes))
        return -1;
    if (ReadList(IDC_HOURS, kBadHours, hours, sizeof hours))
        return -1;
    int weekDays = GetCheckedWeekDays();
    // A week with no day checked is refused, with focus on Monday's box.
    if (!weekDays)
        return Refuse(kNoWeekDays, IDC_MON);
    days[0] = (unsigned char)weekDays;
    Record().SetWeekly(minutes, 0, hours, 0, days, 0);
    return CSchedWizTypePage::OnWizardNext();
}

BEGIN_MESSAGE_MAP(CSchedWizDaysOfMonthPage, CSchedWizTypePage)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_BY_DAYS, IDC_BY_WEEKS, OnSubModeClicked)
END_MESSAGE_MAP()

CSchedWizDaysOfMonthPage::CSchedWizDaysOfMonthPage(CSchedWizard* wizard, UINT nIDTemplate,
                                                   int positionsFromStart)
    : CSchedWizTypePage(wizard, nIDTemplate), m_positionsFromStart(positionsFromStart)
{
}

// The position combo gets m_positionsFromStart names counted from the start, then as many counted
// from the end: 10 entries on the monthly page (5) and 8 on the yearly page (4). Index i below
// m_positionsFromStart is week block i from the start; index m_positionsFromStart + i is block i
// from the end.
BOOL CSchedWizDaysOfMonthPage::OnInitDialog()
{
    CSchedWizTypePage::OnInitDialog();
    const char* positions[] = {"First", "Second", "Third", "Fourth", "Fifth"};
    const char* lastPositions[] = {"Last", "Second Last", "Third Last", "Fourth Last",
                                   "Fifth Last"};
    for (const char** names : {positions, lastPositions})
        for (int i = 0; i < m_positionsFromStart; ++i)
            SendDlgItemMessage(IDC_WEEK_POSITION, CB_ADDSTRING, 0, (LPARAM)names[i]);
    SetComboIndex(this, IDC_WEEK_POSITION, 0);
    FillCombo(this, IDC_DAYS_FROM, {"begining", "end"});
    // Week positions are the initial sub-mode, and OnSubMode then enables only their controls.
    CheckRadioButton(IDC_BY_DAYS, IDC_BY_WEEKS, IDC_BY_WEEKS);
    OnSubMode();
    return TRUE;
}

void CSchedWizDaysOfMonthPage::OnSubModeClicked(UINT id)
{
    CheckRadioButton(IDC_BY_DAYS, IDC_BY_WEEKS, id);
    OnSubMode();
}

// Enables either the week-position controls or the day-number controls, never both, according to
// the checked radio button.
void CSchedWizDaysOfMonthPage::OnSubMode()
{
    BOOL weeks = IsDlgButtonChecked(IDC_BY_WEEKS);
    Enable(this, {IDC_WEEK_POSITION, IDC_SUN, IDC_MON, IDC_TUE, IDC_WED, IDC_THU, IDC_FRI, IDC_SAT},
           weeks);
    Enable(this, {IDC_DAYS_OF_MONTH, IDC_DAYS_FROM, IDC_FROM_TEXT}, !weeks);
}

// Inverse of DaysOfMonthToMask: a week-position mask sets the combo to its block index, shifted by
// m_positionsFromStart for the from-end mode; any other sub-mode is loaded as day numbers. Example
// on the monthly page: block 2 with kFromEnd selects index 7, Third Last.
void CSchedWizDaysOfMonthPage::LoadDaysOfMonth(const unsigned char (&days)[46], long dayMode,
                                               long daySubMode)
{
    if (daySubMode == kWeekPositions) {
        int position, weekDays;
        ReadWeekPositions(days, &position, &weekDays);
        SetComboIndex(this, IDC_WEEK_POSITION,
                      position + (dayMode == kFromEnd ? m_positionsFromStart : 0));
        SetCheckedWeekDays(weekDays);
        CheckRadioButton(IDC_BY_DAYS, IDC_BY_WEEKS, IDC_BY_WEEKS);
    } else {
        MaskToField(IDC_DAYS_OF_MONTH, days);
        SetComboIndex(this, IDC_DAYS_FROM, dayMode == kFromEnd ? 1 : 0);
        CheckRadioButton(IDC_BY_DAYS, IDC_BY_WEEKS, IDC_BY_DAYS);
    }
}

// Fills days, dayMode and daySubMode from the page and returns 0, or returns -1 after a refusal.
// days is cleared first so that only the chosen week block or the typed day numbers end up set.
LRESULT CSchedWizDaysOfMonthPage::DaysOfMonthToMask(const char* noWeekDaysMessage,
                                                    unsigned char (&days)[46], long* dayMode,
                                                    long* daySubMode)
{
    memset(days, 0, sizeof days);
    if (IsDlgButtonChecked(IDC_BY_WEEKS)) {
        int weekDays = GetCheckedWeekDays();
        if (!weekDays)
            return Refuse(noWeekDaysMessage, IDC_MON);
        // "First" and "Last" both name week block 1.
        int position = ComboIndex(this, IDC_WEEK_POSITION);
        bool fromStart = position < m_positionsFromStart;
        // Example on the monthly page: index 7 (Third Last) is not below 5, so it is block 2
        // counted from the end, and the week days go to bits 15..21.
        int block = fromStart ? position : position - m_positionsFromStart;
        WriteWeekPositions(7 * block + 1, weekDays, days);
        *dayMode = fromStart ? kFromStart : kFromEnd;
        *daySubMode = kWeekPositions;
    } else {
        // Day numbers use the days-of-month bounds 1..31 and fill the same 46-byte mask.
        if (ReadList(IDC_DAYS_OF_MONTH, kBadDays, days, sizeof days))
            return -1;
        *dayMode = ComboIndex(this, IDC_DAYS_FROM) == 0 ? kFromStart : kFromEnd;
        *daySubMode = kDayNumbers;
    }
    return 0;
}

CSchedWizMonthly::CSchedWizMonthly(CSchedWizard* wizard)
    : CSchedWizDaysOfMonthPage(wizard, IDD_SCHED_MONTHLY, 5)
{
}

// Also greys the 'of month' text while week positions are chosen.
void CSchedWizMonthly::OnSubMode()
{
    CSchedWizDaysOfMonthPage::OnSubMode();
    Enable(this, {IDC_OF_MONTH_TEXT}, !IsDlgButtonChecked(IDC_BY_WEEKS));
}

// A record whose day mode is neither from start nor from end keeps the day controls as
// OnInitDialog set them; OnSubMode then matches the enabling to the checked radio button.
void CSchedWizMonthly::Load()
{
    unsigned char minutes[8], hours[3], days[46];
    long dayMode, subMode;
    Record().GetMonthly(minutes, hours, days, &dayMode, &subMode);
    MaskToField(IDC_MINUTES, minutes);
    MaskToField(IDC_HOURS, hours);
    if (dayMode == kFromStart || dayMode == kFromEnd)
        LoadDaysOfMonth(days, dayMode, subMode);
    OnSubMode();
}

LRESULT CSchedWizMonthly::OnWizardNext()
{
    unsigned char minutes[8], hours[3], days[46];
    long dayMode, subMode;
    // Days are checked before minutes and hours, and the || stops at the first refusal, so only
    // one message shows.
    if (DaysOfMonthToMask(kNoWeekDays, days, &dayMode, &subMode) ||
        MinutesAndHours(minutes, &hours))
        return -1;
    Record().SetMonthly(minutes, 0, hours, 0, days, dayMode, subMode);
    return CSchedWizTypePage::OnWizardNext();
}

// Yearly: "Month(s):" selects months with days of the month; "Day(s):"
// selects days of the year.
BEGIN_MESSAGE_MAP(CSchedWizYearly, CSchedWizDaysOfMonthPage)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_BY_MONTHS, IDC_BY_DAYS_OF_YEAR, OnYearModeClicked)
END_MESSAGE_MAP()

CSchedWizYearly::CSchedWizYearly(CSchedWizard* wizard)
    : CSchedWizDaysOfMonthPage(wizard, IDD_SCHED_YEARLY, 4)
{
}

// Starts in the by-months mode; OnYearMode runs after the base initialization so that it overrides
// the enabling OnSubMode set there.
BOOL CSchedWizYearly::OnInitDialog()
{
    CSchedWizDaysOfMonthPage::OnInitDialog();
    FillCombo(this, IDC_DAYS_OF_YEAR_FROM, {"begining", "end"});
    CheckRadioButton(IDC_BY_MONTHS, IDC_BY_DAYS_OF_YEAR, IDC_BY_MONTHS);
    OnYearMode();
    return TRUE;
}

void CSchedWizYearly::OnYearModeClicked(UINT id)
{
    CheckRadioButton(IDC_BY_MONTHS, IDC_BY_DAYS_OF_YEAR, id);
    OnYearMode();
}

// With days of the year chosen, every month-based control is disabled, week boxes and day-number
// fields included, because OnSubMode would otherwise enable one of those groups.
void CSchedWizYearly::OnYearMode()
{
    BOOL months = IsDlgButtonChecked(IDC_BY_MONTHS);
    for (UINT box : kMonthBoxes)
        Enable(this, {box}, months);
    Enable(this, {IDC_BY_WEEKS, IDC_BY_DAYS, IDC_OF_MONTH_TEXT}, months);
    Enable(this, {IDC_DAYS_OF_YEAR, IDC_DAYS_OF_YEAR_FROM, IDC_FROM_YEAR_TEXT, IDC_OF_YEAR_TEXT},
           !months);
    if (months) {
        OnSubMode();
    } else {
        Enable(this, {IDC_WEEK_POSITION, IDC_SUN, IDC_MON, IDC_TUE, IDC_WED, IDC_THU, IDC_FRI,
                      IDC_SAT, IDC_DAYS_OF_MONTH, IDC_DAYS_FROM, IDC_FROM_TEXT},
               FALSE);
    }
}

// Only the two yearly record types are loaded; any other type keeps the defaults from
// OnInitDialog. Month box n is checked from bit n of the two-byte months mask.
void CSchedWizYearly::Load()
{
    const ScheduleEvaluator& record = Record();
    if (record.m_type == kScheduleYearlyByDay) {
        unsigned char minutes[8], hours[3], days[46];
        long dayMode;
        record.GetYearlyByDays(minutes, hours, days, &dayMode);
        MaskToField(IDC_MINUTES, minutes);
        MaskToField(IDC_HOURS, hours);
        MaskToField(IDC_DAYS_OF_YEAR, days);
        SetComboIndex(this, IDC_DAYS_OF_YEAR_FROM, dayMode == kFromEnd ? 1 : 0);
        CheckRadioButton(IDC_BY_MONTHS, IDC_BY_DAYS_OF_YEAR, IDC_BY_DAYS_OF_YEAR);
    } else if (record.m_type == kScheduleYearlyByMonth) {
        unsigned char minutes[8], hours[3], days[46], months[2];
        long dayMode, subMode;
        record.GetYearlyByMonths(minutes, hours, days, months, &dayMode, &subMode);
        MaskToField(IDC_MINUTES, minutes);
        MaskToField(IDC_HOURS, hours);
        for (int month = 0; month < 12; ++month)
            CheckDlgButton(kMonthBoxes[month], ScheduleEvaluator::IsBitSet(months, month));
        CheckRadioButton(IDC_BY_MONTHS, IDC_BY_DAYS_OF_YEAR, IDC_BY_MONTHS);
        if (dayMode == kFromStart || dayMode == kFromEnd)
            LoadDaysOfMonth(days, dayMode, subMode);
    }
    OnYearMode();
}

// In by-months mode at least one month and a valid days-of-month choice are required; otherwise a
// valid days-of-year list is required. subMode starts as day numbers, the value the by-days branch
// leaves, and minutes and hours are checked last so that day errors are reported first.
LRESULT CSchedWizYearly::OnWizardNext()
{
    unsigned char minutes[8], hours[3], days[46] = {}, months[2] = {};
    long dayMode, subMode = kDayNumbers;
    BOOL byMonths = IsDlgButtonChecked(IDC_BY_MONTHS);
    if (byMonths) {
        for (int month = 0; month < 12; ++month)
            if (IsDlgButtonChecked(kMonthBoxes[month]))
                ScheduleEvaluator::SetBit(months, month);
        // Twelve month bits fit in the two bytes, so both bytes being zero means no month was
        // checked.
        if (!months[0] && !months[1])
            return Refuse(kNoMonths, IDC_JAN);
        if (DaysOfMonthToMask(kNoYearWeekDays, days, &dayMode, &subMode))
            return -1;
    } else {
        if (ReadList(IDC_DAYS_OF_YEAR, kBadDays, days, sizeof days))
            return -1;
        dayMode = ComboIndex(this, IDC_DAYS_OF_YEAR_FROM) == 0 ? kFromStart : kFromEnd;
    }
    if (MinutesAndHours(minutes, &hours))
        return -1;
    if (byMonths)
        Record().SetYearlyByMonths(minutes, 0, hours, 0, days, dayMode, months, subMode);
    else
        Record().SetYearlyByDays(minutes, 0, hours, 0, days, dayMode);
    return CSchedWizTypePage::OnWizardNext();
}
