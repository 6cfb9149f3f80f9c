// Running the batch's sheets and wizards for the view and the document.
#include <batch/batch_wizards.h>

#include <batch/batch_doc.h>
#include <batch/batch_sheets.h>

#include <model/batch.h>
#include <model/steps.h>
#include <model/triggers.h>

#include "sheet_common.h"

// Reads a dialog control's text with blanks stripped from both ends.
CString TrimmedItemText(CWnd* page, UINT id)
{
    CString text;
    page->GetDlgItemText(id, text);
    text.TrimLeft();
    text.TrimRight();
    return text;
}

// Splits a command into program and arguments. With a leading quote, the program is the text up to
// the next quote, or all of it if no quote closes. "C:\a b\x.exe" /q gives C:\a b\x.exe and /q.
// Otherwise the program ends at the earliest .exe, .bat, .cmd or .com, matched case-insensitively,
// that ends the text or is followed by a blank. Failing that it ends at the first blank, else at
// the end.
void SplitCommand(const CString& command, CString& executable, CString& arguments)
{
    int end = -1;       // where the path ends
    int restAt = -1;    // where the arguments start
    if (command.Left(1) == "\"") {
        end = command.Find('"', 1);
        executable = end < 0 ? command.Mid(1) : command.Mid(1, end - 1);
        restAt = end < 0 ? command.GetLength() : end + 1;
    } else {
        CString lower = command;
        lower.MakeLower();
        for (const char* extension : {".exe", ".bat", ".cmd", ".com"}) {
            // Keeps only the first fitting match of each extension, and the earliest of the four
            // wins. Each extension is four characters long, hence after = at + 4.
            for (int at = lower.Find(extension); at >= 0; at = lower.Find(extension, at + 1)) {
                int after = at + 4;
                if (after == lower.GetLength() || lower[after] == ' ') {
                    if (end < 0 || after < end)
                        end = after;
                    break;
                }
            }
        }
        if (end < 0)
            end = command.Find(' ');
        if (end < 0)
            end = command.GetLength();
        executable = command.Left(end);
        restAt = end;
    }
    // Leading blanks of the arguments are dropped; trailing ones stay.
    arguments = command.Mid(restAt);
    arguments.TrimLeft();
}

// Quotes the program only when SplitCommand would not read it back whole. C:\My Tools\run splits
// at the blank, so it returns quoted; C:\My Tools\run.exe returns as it is.
CString StoredProgramPath(const CString& program)
{
    CString executable, arguments;
    SplitCommand(program, executable, arguments);
    return executable == program ? program : "\"" + program + "\"";
}

// Edits a schedule or directory trigger in place. Any other trigger returns FALSE without showing
// the wizard. Cancel, or a schedule the wizard refuses to apply, returns FALSE before the document
// is touched.
BOOL ModifyTrigger(CBatchDoc* pDoc, CPTriggerItemBase* trigger, CWnd* pParent)
{
    CPTriggerSchedule* scheduled = DYNAMIC_DOWNCAST(CPTriggerSchedule, trigger);
    CPTriggerDirNotify* watching = DYNAMIC_DOWNCAST(CPTriggerDirNotify, trigger);
    if (!scheduled && !watching)
        return FALSE;
    CBatchTriggerWizard wizard("Modify Batch Trigger Wizard", pParent);
    if (scheduled)
        wizard.LoadScheduleTrigger(scheduled);
    else
        wizard.LoadDirectoryTrigger(watching);
    if (wizard.DoModal() != ID_WIZFINISH)
        return FALSE;
    // The trigger keeps its type: what the wizard writes follows it.
    if (scheduled) {
        if (!wizard.ApplyScheduleTrigger(scheduled, pDoc))
            return FALSE;
    } else {
        wizard.ApplyDirectoryTrigger(watching);
    }
    pDoc->OnPartRenamed(trigger);
    pDoc->SetModifiedFlag(TRUE);
    return TRUE;
}

CPProcessBase* RunBatchStepWizard(CBatchDoc* pDoc, CWnd* pParent)
{
    CBatchStepWizard wizard("Batch Step Wizard", pParent);
    // The wizard is given the document before it opens. NULL means cancelled.
    wizard.m_pDoc = pDoc;
    if (wizard.DoModal() != ID_WIZFINISH)
        return NULL;
    return wizard.GetCreatedStep();
}

CPTriggerItemBase* RunBatchTriggerWizard(CBatchDoc*, CWnd* pParent)
{
    CBatchTriggerWizard wizard("Batch Trigger Wizard", pParent);
    if (wizard.DoModal() != ID_WIZFINISH)
        return NULL;
    // The trigger is created only after Finish.
    return wizard.CreateTrigger();
}

BOOL RunBatchProperties(CBatchDoc* pDoc, CWnd* pParent)
{
    CBatchDialog sheet(pDoc, pParent);
    if (sheet.DoModal() != IDOK)
        return FALSE;
    // Only OK marks the document modified.
    pDoc->SetModifiedFlag(TRUE);
    return TRUE;
}

BOOL RunDirectoryTriggerSheet(CBatchDoc* pDoc, CPTriggerDirNotify* pTrigger, LPCTSTR lpszTitle,
                              CWnd* pParent)
{
    CBatchTriggerDialog sheet(pTrigger, lpszTitle, pParent);
    if (sheet.DoModal() != IDOK)
        return FALSE;
    pDoc->SetModifiedFlag(TRUE);
    return TRUE;
}
