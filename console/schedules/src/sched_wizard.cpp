/*
 * Runs the schedule wizard: a property sheet whose fixed greeting and occurrence pages are
 * followed by pages chosen for the occurrence type. Each page reaches the sheet through m_wizard
 * for the period, the record, the editing flag and the buttons. When editing, a page loads its
 * controls on activation, and it writes them back on Next. Refuse and CheckDate keep a page active
 * on bad input by returning nonzero. The occurrence page calls SetType, which rebuilds every page
 * after the second, so that the later pages match the chosen type.
 */
#include <schedules/sched_wizard.h>

#include "schedules_resources.h"

#include <model/clock.h>

namespace {

// The Occur page's choices, in the order of its combo.
const long kOccurTypes[] = {kScheduleOnce,   kScheduleHourly,  kScheduleDaily,
                            kScheduleWeekly, kScheduleMonthly, kScheduleYearlyByMonth};

// Maps a record type to its Occur combo index: a by-days yearly period also shows as Every Year
// (5), and an unknown type falls back to Once (0).
int OccurIndex(long type)
{
    if (type == kScheduleYearlyByDay)
        return 5;
    for (int i = 0; i < 6; ++i)
        if (kOccurTypes[i] == type)
            return i;
    return 0;
}

}  // namespace

CSchedWizPage::CSchedWizPage(CSchedWizard* wizard, UINT nIDTemplate)
    : CPropertyPageBitmap(IDB_SCHEDULE_WIZARD, nIDTemplate), m_wizard(wizard)
{
}

// Dereferenced without a check, so the wizard must hold a period before any page asks for it.
CPScheduleItem& CSchedWizPage::Period() const
{
    return *m_wizard->GetPeriod();
}

BOOL CSchedWizPage::IsEditing() const
{
    return m_wizard->IsEditing();
}

void CSchedWizPage::SetButtons(DWORD buttons)
{
    // Posted: the sheet may still be switching pages.
    m_wizard->PostMessage(PSM_SETWIZBUTTONS, 0, buttons);
}

// Shows the message, focuses the control if the page has it, and returns -1, the value an
// OnWizardNext returns to keep the wizard on the current page.
LRESULT CSchedWizPage::Refuse(const char* message, UINT focusID)
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (CWnd* control = GetDlgItem(focusID)) {
        control->SetFocus();
        // A field's text is selected, so that what is typed replaces it.
        if (control->SendMessage(WM_GETDLGCODE) & DLGC_HASSETSEL)
            control->SendMessage(EM_SETSEL, 0, -1);
    }
    return -1;
}

BEGIN_MESSAGE_MAP(CSchedWizGreeting, CSchedWizPage)
    ON_EN_CHANGE(IDC_PERIOD_NAME, UpdateButtons)
END_MESSAGE_MAP()

CSchedWizGreeting::CSchedWizGreeting(CSchedWizard* wizard)
    : CSchedWizPage(wizard, IDD_SCHED_GREETING)
{
}

// When editing, the name and description are refilled from the period on each activation;
// UpdateButtons then decides whether Next is offered.
BOOL CSchedWizGreeting::OnSetActive()
{
    if (IsEditing()) {
        SetDlgItemText(IDC_PERIOD_NAME, Period().GetName());
        SetDlgItemText(IDC_DESCRIPTION, Period().GetDescription());
    }
    UpdateButtons();
    return CSchedWizPage::OnSetActive();
}

// Runs on every edit of the name: Next is enabled only when the name holds a non-blank character,
// and no Back button is offered on this page.
void CSchedWizGreeting::UpdateButtons()
{
    CString name;
    GetDlgItemText(IDC_PERIOD_NAME, name);
    name.TrimLeft();
    name.TrimRight();
    SetButtons(name.IsEmpty() ? 0 : PSWIZB_NEXT);
}

// Stores the name as typed, without the trimming used to test it.
LRESULT CSchedWizGreeting::OnWizardNext()
{
    CString name, description;
    GetDlgItemText(IDC_PERIOD_NAME, name);
    GetDlgItemText(IDC_DESCRIPTION, description);
    Period().SetName(name);
    Period().SetDescription(description);
    return CSchedWizPage::OnWizardNext();
}

BEGIN_MESSAGE_MAP(CSchedWizOccur, CSchedWizPage)
    ON_CBN_SELCHANGE(IDC_OCCURRENCE, UpdateButtons)
END_MESSAGE_MAP()

CSchedWizOccur::CSchedWizOccur(CSchedWizard* wizard)
    : CSchedWizPage(wizard, IDD_SCHED_OCCUR), m_lastType(-1)
{
}

// The items must stay in the order of kOccurTypes, because OccurIndex and OnWizardNext translate
// between combo index and type through that array.
BOOL CSchedWizOccur::OnInitDialog()
{
    CSchedWizPage::OnInitDialog();
    for (const char* item :
         {"Once", "Every Hour", "Every Day", "Every Week", "Every Month", "Every Year"})
        SendDlgItemMessage(IDC_OCCURRENCE, CB_ADDSTRING, 0, (LPARAM)item);
    SendDlgItemMessage(IDC_OCCURRENCE, CB_SETCURSEL, 0, 0);
    CheckRadioButton(IDC_INCLUSIVE, IDC_EXCLUSIVE, IDC_INCLUSIVE);
    return TRUE;
}

BOOL CSchedWizOccur::OnSetActive()
{
    if (IsEditing()) {
        SendDlgItemMessage(IDC_OCCURRENCE, CB_SETCURSEL, OccurIndex(Record().m_type), 0);
        CheckRadioButton(IDC_INCLUSIVE, IDC_EXCLUSIVE,
                         Record().m_including ? IDC_INCLUSIVE : IDC_EXCLUSIVE);
    }
    UpdateButtons();
    return CSchedWizPage::OnSetActive();
}

// Next needs a selection; CB_GETCURSEL returns CB_ERR when there is none.
void CSchedWizOccur::UpdateButtons()
{
    BOOL chosen = SendDlgItemMessage(IDC_OCCURRENCE, CB_GETCURSEL, 0, 0) != CB_ERR;
    SetButtons(chosen ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

// m_lastType starts at -1, so the first Next always builds the type pages; later ones rebuild them
// only when the type changes.
LRESULT CSchedWizOccur::OnWizardNext()
{
    int index = (int)SendDlgItemMessage(IDC_OCCURRENCE, CB_GETCURSEL, 0, 0);
    // A combo index outside 0..5, such as CB_ERR, falls back to Once.
    long type = kOccurTypes[index >= 0 && index < 6 ? index : 0];
    if (type != m_lastType)
        m_wizard->SetType(type);
    m_lastType = type;
    Record().m_including = IsDlgButtonChecked(IDC_INCLUSIVE) ? 1 : 0;
    // "Every Year" keeps a period by days of the year, so that the Yearly
    // page opens on its own kind.
    if (!(type == kScheduleYearlyByMonth && Record().m_type == kScheduleYearlyByDay))
        Record().m_type = type;
    return CSchedWizPage::OnWizardNext();
}

namespace {

const char kDateFormat[] = "dddd d MMMM yyyy  HH:mm";

// A date control over the placeholder edit of a page.
void CreateDateControl(SECDateTimeCtrl& control, UINT placeholderID, CWnd* page)
{
    control.CreateOverPlaceholder(placeholderID, page, 0, WS_CHILD | WS_TABSTOP | WS_VISIBLE,
                                  WS_EX_CLIENTEDGE);
    control.SetFormat(kDateFormat);
}

// Converts a stored seconds count to a COleDateTime through time_t.
COleDateTime DateOf(long time)
{
    return COleDateTime((time_t)time);
}

}  // namespace

CSchedWizOnce::CSchedWizOnce(CSchedWizard* wizard) : CSchedWizPage(wizard, IDD_SCHED_ONCE)
{
}

BOOL CSchedWizOnce::OnInitDialog()
{
    CSchedWizPage::OnInitDialog();
    CreateDateControl(m_date, IDC_ONCE_DATE, this);
    // A new period starts at the current clock time.
    m_date.SetDateTime(ClockNowDate());
    return TRUE;
}

BOOL CSchedWizOnce::OnSetActive()
{
    if (IsEditing())
        m_date.SetDateTime(DateOf(Record().GetOnce()));
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CSchedWizPage::OnSetActive();
}

// Out-of-range dates are refused and past ones warned about here, before the date is stored as a
// seconds count.
LRESULT CSchedWizOnce::OnWizardNext()
{
    if (CSchedWizard::CheckDate(m_date.GetDateTime(), TRUE))
        return -1;
    Record().SetOnce(OleDateToTime(m_date.GetDateTime().m_dt));
    return CSchedWizPage::OnWizardNext();
}

BEGIN_MESSAGE_MAP(CSchedWizDuration, CSchedWizPage)
    ON_BN_CLICKED(IDC_START_FROM, OnStartFrom)
END_MESSAGE_MAP()

CSchedWizDuration::CSchedWizDuration(CSchedWizard* wizard)
    : CSchedWizPage(wizard, IDD_SCHED_DURATION), m_mode(-1), m_unit(0), m_count(1), m_runs(1)
{
}

// Both spin controls run from 1 to 32767 and start at 1, and the date controls start at now;
// OnStartFrom then sets their enabling from the checkbox.
BOOL CSchedWizDuration::OnInitDialog()
{
    CSchedWizPage::OnInitDialog();
    CreateDateControl(m_start, IDC_START_DATE, this);
    CreateDateControl(m_until, IDC_UNTIL_DATE, this);
    m_start.SetDateTime(ClockNowDate());
    m_until.SetDateTime(ClockNowDate());
    for (const char* unit : {"Hour(s)", "Day(s)", "Week(s)", "Month(s)"})
        SendDlgItemMessage(IDC_UNIT, CB_ADDSTRING, 0, (LPARAM)unit);
    for (UINT spin : {IDC_GO_FOR_SPIN, IDC_RUN_SPIN}) {
        SendDlgItemMessage(spin, UDM_SETRANGE32, 1, 32767);
        SendDlgItemMessage(spin, UDM_SETPOS32, 0, 1);
    }
    OnStartFrom();
    return TRUE;
}

// The start and until dates are usable only while the window checkbox is checked.
void CSchedWizDuration::OnStartFrom()
{
    BOOL on = IsDlgButtonChecked(IDC_START_FROM);
    m_start.EnableWindow(on);
    m_until.EnableWindow(on);
    if (on)
        m_start.SetFocus();
}

// A record with start and end both 0 has no validity window, the form OnWizardNext writes when the
// box is cleared, so the checkbox and mode are left as they are. Otherwise the mode, dates, unit,
// count and run limit are copied in, and the until date is loaded only for kValidBetween.
BOOL CSchedWizDuration::OnSetActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    if (IsEditing()) {
        long rule, start, end, unit, count, limit;
        Record().GetValidity(&rule, &start, &end, &unit, &count, &limit);
        if (start != 0 || end != 0) {
            CheckDlgButton(IDC_START_FROM, BST_CHECKED);
            m_mode = rule;
            m_start.SetDateTime(DateOf(start));
            if (rule == kValidBetween)
                m_until.SetDateTime(DateOf(end));
            m_unit = unit;
            m_count = count;
            m_runs = limit;
        }
        OnStartFrom();
    }
    return CSchedWizPage::OnSetActive();
}

BOOL CSchedWizDuration::OnKillActive()
{
    SetButtons(PSWIZB_BACK | PSWIZB_NEXT);
    return CSchedWizPage::OnKillActive();
}

// m_mode picks what is stored: periods use m_unit and m_count, runs use m_runs, and any other
// mode, -1 included, is treated as a window between two dates, which then needs an until date.
LRESULT CSchedWizDuration::OnWizardNext()
{
    ScheduleEvaluator& record = Record();
    if (!IsDlgButtonChecked(IDC_START_FROM)) {
        // No window: the period is valid at any time.
        record.SetValidity(kValidBetween, 0, 0, 0, 0, 0);
        m_mode = -1;
        return CSchedWizPage::OnWizardNext();
    }
    COleDateTime startDate = m_start.GetDateTime();
    // Start dates in the past are accepted without a warning.
    if (CSchedWizard::CheckDate(startDate, FALSE))
        return -1;
    long start = (long)OleDateToTime(startDate.m_dt);
    if (m_mode == kValidForPeriods) {
        record.SetValidity(kValidForPeriods, start, 0, m_unit, m_count, 0);
    } else if (m_mode == kValidForRuns) {
        record.SetValidity(kValidForRuns, start, 0, 0, 0, m_runs);
    } else {
        COleDateTime until = m_until.GetDateTime();
        if (CSchedWizard::CheckDate(until, FALSE))
            return -1;
        // The server asks a period once a minute: a window that ends before
        // the minute after its start never runs it.
        const long end = (long)OleDateToTime(until.m_dt);
        // Example: a start of 3600 and an end of 3659 seconds both fall in minute 60 and are
        // refused; an end of 3660 is minute 61 and is accepted.
        if (end / 60 <= start / 60)
            return Refuse("The end time must be later than the start time.", IDC_UNTIL_DATE);
        m_mode = kValidBetween;
        record.SetValidity(kValidBetween, start, end, 0, 0, 0);
    }
    return CSchedWizPage::OnWizardNext();
}

CSchedWizFinish::CSchedWizFinish(CSchedWizard* wizard) : CSchedWizPage(wizard, IDD_SCHED_FINISH)
{
}

// The summary is rebuilt on each activation, so it reflects changes made after going Back.
BOOL CSchedWizFinish::OnSetActive()
{
    CString summary;
    Period().GetSummaryText(summary);
    SetDlgItemText(IDC_SUMMARY, summary);
    SetButtons(PSWIZB_BACK | PSWIZB_FINISH);
    return CSchedWizPage::OnSetActive();
}

IMPLEMENT_DYNAMIC(CSchedWizard, CPropertySheet)

CSchedWizard::CSchedWizard(LPCTSTR caption, CWnd* parent, UINT firstPage)
    : CPropertySheet(caption, parent, firstPage),
      m_hourly(this),
      m_daily(this),
      m_weekly(this),
      m_monthly(this),
      m_yearly(this),
      m_greeting(this),
      m_once(this),
      m_duration(this),
      m_finish(this),
      m_occur(this),
      m_period(NULL),
      m_editing(FALSE)
{
    // Only the greeting and occurrence pages exist at first; SetType appends the rest once a type
    // is chosen.
    SetWizardMode();
    AddPage(&m_greeting);
    AddPage(&m_occur);
}

// Removes every page after the first two, then appends the pages for the type. Once gets its date
// page and no duration page. Any other type gets the entry of pages indexed by the type value,
// when that value is 1..8 and the slot is not NULL, followed by the duration page. Every type ends
// with the finish page.
void CSchedWizard::SetType(long type)
{
    while (GetPageCount() > 2)
        RemovePage(2);
    if (type == kScheduleOnce) {
        AddPage(&m_once);
    } else {
        CSchedWizTypePage* pages[] = {NULL, &m_hourly, &m_daily, NULL, &m_yearly,
                                      NULL, &m_weekly, &m_monthly, &m_yearly};
        if (type >= 1 && type <= 8 && pages[type])
            AddPage(pages[type]);
        AddPage(&m_duration);
    }
    AddPage(&m_finish);
}

// Returns 1 when the date must not be used: a date outside the fixed range is always refused, and
// a date before now is refused only when warnWhenPast is set and the user answers No. Otherwise it
// returns 0.
int CSchedWizard::CheckDate(const COleDateTime& date, BOOL warnWhenPast)
{
    if (date < COleDateTime(1970, 1, 1, 0, 0, 0) || date > COleDateTime(2038, 1, 18, 14, 14, 7)) {
        AfxMessageBox("An invalid date has been selected. Dates must fall\nbetween January 1, "
                      "1970 and January 18, 2038",
                      MB_OK | MB_ICONINFORMATION);
        return 1;
    }
    if (warnWhenPast && date < ClockNowDate() &&
        AfxMessageBox("Warning! An earlier time than the current time has been selected. Use "
                      "Anyway?",
                      MB_YESNO | MB_ICONQUESTION) == IDNO)
        return 1;
    return 0;
}
