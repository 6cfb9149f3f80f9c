// What the batch's sheets and wizards share inside the library.
#pragma once

#include <framework/framework.h>

class CBatchDoc;
class CPTriggerItemBase;

// A control's text without blanks at either end.
CString TrimmedItemText(CWnd* page, UINT id);

// The system's text for an error code, or "Error <code>" when the system
// has none, so that a failure is never shown as an empty message.
CString SystemErrorText(long code);

// Runs the "Modify Batch Trigger Wizard" on a trigger of the document and
// writes the result back; TRUE after Finish.
BOOL ModifyTrigger(CBatchDoc* pDoc, CPTriggerItemBase* trigger, CWnd* pParent);
