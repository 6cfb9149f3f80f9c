// What the batch view and the batch document call to run the batch's
// sheets and wizards. Each works on the document's own database only.
#pragma once

#include <framework/framework.h>

class CBatchDoc;
class CPProcessBase;
class CPTriggerItemBase;
class CPTriggerDirNotify;

// Runs the "Batch Step Wizard": the step it made and added to the document
// (AddStep), or NULL on Cancel.
CPProcessBase* RunBatchStepWizard(CBatchDoc* pDoc, CWnd* pParent);
// Runs the "Batch Trigger Wizard": the trigger item it made, not yet added
// to the document (the caller adds it with AddPart), or NULL on Cancel.
CPTriggerItemBase* RunBatchTriggerWizard(CBatchDoc* pDoc, CWnd* pParent);
// Runs the "Batch Properties" sheet; TRUE on OK (the document is then
// marked modified).
BOOL RunBatchProperties(CBatchDoc* pDoc, CWnd* pParent);
// Runs the "Directory Change Trigger Properties" sheet on a trigger of the
// document, titled `lpszTitle` when it is not NULL; TRUE on OK (the
// document is then marked modified).
BOOL RunDirectoryTriggerSheet(CBatchDoc* pDoc, CPTriggerDirNotify* pTrigger, LPCTSTR lpszTitle,
                              CWnd* pParent);
