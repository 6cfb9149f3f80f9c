/*
 * Edits a schedule trigger's name, description and execute-now flag in a one-page property sheet.
 * On activation the rules page copies those fields from its sheet's trigger into its controls, and
 * on leaving it copies them back, holding a CNeoLock around each access to the trigger.
 * RunScheduleTriggerSheet shows the sheet modally and, on OK, marks the trigger dirty and the
 * document modified.
 */
#include <schedules/schedule_properties.h>

#include <console/docbase.h>

#include <model/triggers.h>

#include "schedules_resources.h"

IMPLEMENT_DYNCREATE(CSchedulePropertyRules, CPropertyPage)

CSchedulePropertyRules::CSchedulePropertyRules() : CPropertyPage(IDD_SCHEDULE_RULES), m_executeNow(0) {}

// Returns NULL when the page is not in a CScheduleProperties sheet or no context is set; both
// activation handlers then leave the trigger alone.
CPTriggerItemBase* CSchedulePropertyRules::Trigger() const
{
    CScheduleProperties* sheet = DYNAMIC_DOWNCAST(CScheduleProperties, GetSheet());
    return sheet ? sheet->GetSheetContext() : NULL;
}

void CSchedulePropertyRules::DoDataExchange(CDataExchange* pDX)
{
    CPropertyPage::DoDataExchange(pDX);
    DDX_Text(pDX, IDC_DESCRIPTION, m_description);
    DDX_Check(pDX, IDC_EXECUTE_NOW, m_executeNow);
    DDX_Text(pDX, IDC_TRIGGER_NAME, m_name);
}

BOOL CSchedulePropertyRules::OnSetActive()
{
    if (CPTriggerItemBase* trigger = Trigger()) {
        CNeoLock lock;
        m_name = trigger->GetName();
        m_description = trigger->GetDescription();
        m_executeNow = trigger->GetExecuteNow() ? 1 : 0;
        UpdateData(FALSE);
    }
    return CPropertyPage::OnSetActive();
}

BOOL CSchedulePropertyRules::OnKillActive()
{
    if (CPTriggerItemBase* trigger = Trigger()) {
        // The controls are read into the members before the lock is taken, so only the writes to
        // the trigger happen under it.
        UpdateData(TRUE);
        CNeoLock lock;
        trigger->SetName(m_name);
        trigger->SetDescription(m_description);
        trigger->SetExecuteNow(m_executeNow != 0);
    }
    return CPropertyPage::OnKillActive();
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNAMIC(CScheduleProperties, CPropertySheet)

CScheduleProperties::CScheduleProperties(LPCTSTR lpszCaption, CWnd* pParentWnd, UINT iSelectPage)
    : CPropertySheet(lpszCaption, pParentWnd, iSelectPage), m_pRules(new CSchedulePropertyRules),
      m_pTrigger(NULL)
{
    AddPage(m_pRules);
}

// The sheet owns the rules page it created in its constructor.
CScheduleProperties::~CScheduleProperties()
{
    delete m_pRules;
}

BOOL RunScheduleTriggerSheet(CDocumentBase* pBatchDoc, CPTriggerSchedule* pTrigger,
                             LPCTSTR lpszTitle, CWnd* pParent)
{
    CScheduleProperties sheet(lpszTitle, pParent);
    sheet.SetSheetContext(pTrigger);
    // Cancel returns FALSE without marking the trigger or the document.
    if (sheet.DoModal() != IDOK)
        return FALSE;
    {
        CNeoLock lock;
        pTrigger->setDirty(2);
    }
    if (pBatchDoc)
        pBatchDoc->SetModifiedFlag(TRUE);
    return TRUE;
}
