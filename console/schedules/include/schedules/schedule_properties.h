// The "Schedule Trigger Properties" sheet of a batch's schedule trigger:
// its name, description and "Execute Now Trigger" queue option, on the one
// page "Rules". The trigger's schedule is edited in a schedule window.
//
// GUARANTEES
// - The page fills its controls from the trigger each time it becomes
//   active and writes them back when it loses activation (OK, or another
//   page); Cancel without leaving the page leaves the trigger untouched.
#pragma once

#include <framework/framework.h>

class CDocumentBase;
class CPTriggerItemBase;
class CPTriggerSchedule;

class CSchedulePropertyRules : public CPropertyPage
{
    DECLARE_DYNCREATE(CSchedulePropertyRules)
public:
    CSchedulePropertyRules();

    BOOL OnSetActive() override;
    BOOL OnKillActive() override;

    CString m_description;
    int m_executeNow;
    CString m_name;

protected:
    void DoDataExchange(CDataExchange* pDX) override;
    CPTriggerItemBase* Trigger() const;
};

class CScheduleProperties : public CPropertySheet
{
    DECLARE_DYNAMIC(CScheduleProperties)
public:
    CScheduleProperties(LPCTSTR lpszCaption, CWnd* pParentWnd = NULL, UINT iSelectPage = 0);
    ~CScheduleProperties() override;

    // The trigger item the sheet edits (not owned); set before DoModal.
    void SetSheetContext(CPTriggerItemBase* trigger) { m_pTrigger = trigger; }
    CPTriggerItemBase* GetSheetContext() const { return m_pTrigger; }

    CSchedulePropertyRules* m_pRules;

private:
    CPTriggerItemBase* m_pTrigger;
};

// Runs the sheet titled lpszTitle over pParent on the schedule trigger of
// a batch document; after OK the trigger is marked changed and the batch
// document modified. TRUE on OK.
BOOL RunScheduleTriggerSheet(CDocumentBase* pBatchDoc, CPTriggerSchedule* pTrigger,
                             LPCTSTR lpszTitle, CWnd* pParent);
