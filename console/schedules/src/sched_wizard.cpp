#include <schedules/sched_wizard.h>

#include "schedules_resources.h"

namespace {

// The Occur page's choices, in the order of its combo.
const long kOccurTypes[] = {kScheduleOnce,   kScheduleHourly,  kScheduleDaily,
                            kScheduleWeekly, kScheduleMonthly, kScheduleYearlyByMonth};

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

LRESULT CSchedWizPage::Refuse(const char* message, UINT focusID)
{
    AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
    if (CWnd* control = GetDlgItem(focusID))
        control->SetFocus();
    return -1;
}

BEGIN_MESSAGE_MAP(CSchedWizGreeting, CSchedWizPage)
    ON_EN_CHANGE(IDC_PERIOD_NAME, UpdateButtons)
END_MESSAGE_MAP()

CSchedWizGreeting::CSchedWizGreeting(CSchedWizard* wizard)
    : CSchedWizPage(wizard, IDD_SCHED_GREETING)
{
}

BOOL CSchedWizGreeting::OnSetActive()
{
    if (IsEditing()) {
        SetDlgItemText(IDC_PERIOD_NAME, Period().GetName());
        SetDlgItemText(IDC_DESCRIPTION, Period().GetDescription());
    }
    UpdateButtons();
    return CSchedWizPage::OnSetActive();
}

void CSchedWizGreeting::UpdateButtons()
{
    CString name;
    GetDlgItemText(IDC_PERIOD_NAME, name);
    name.TrimLeft();
    name.TrimRight();
    SetButtons(name.IsEmpty() ? 0 : PSWIZB_NEXT);
}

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

void CSchedWizOccur::UpdateButtons()
{
    BOOL chosen = SendDlgItemMessage(IDC_OCCURRENCE, CB_GETCURSEL, 0, 0) != CB_ERR;
    SetButtons(chosen ? PSWIZB_BACK | PSWIZB_NEXT : PSWIZB_BACK);
}

LRESULT CSchedWizOccur::OnWizardNext()
{
    int index = (int)SendDlgItemMessage(IDC_OCCURRENCE, CB_GETCURSEL, 0, 0);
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

CSchedWizFinish::CSchedWizFinish(CSchedWizard* wizard) : CSchedWizPage(wizard, IDD_SCHED_FINISH)
{
}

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
      m_finish(this),
      m_occur(this),
      m_period(NULL),
      m_editing(FALSE)
{
    SetWizardMode();
    AddPage(&m_greeting);
    AddPage(&m_occur);
}

void CSchedWizard::SetType(long type)
{
    while (GetPageCount() > 2)
        RemovePage(2);
    CSchedWizTypePage* pages[] = {NULL, &m_hourly, &m_daily, NULL, &m_yearly,
                                  NULL, &m_weekly, &m_monthly, &m_yearly};
    if (type >= 1 && type <= 8 && pages[type])
        AddPage(pages[type]);
    AddPage(&m_finish);
}
