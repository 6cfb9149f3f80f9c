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

// Splits a typed command, "program arguments", at the end of the program's
// path. A path may hold blanks when it is in double quotes or ends in a
// program's extension (the earliest ".exe", ".bat", ".cmd" or ".com" followed
// by a blank or the end); any other path ends at the first blank.
void SplitCommand(const CString& command, CString& executable, CString& arguments);

// Runs the "Modify Batch Trigger Wizard" on a trigger of the document and
// writes the result back; TRUE after Finish.
BOOL ModifyTrigger(CBatchDoc* pDoc, CPTriggerItemBase* trigger, CWnd* pParent);

// A run-as password in a page's masked edit field. The server withholds a
// stored password (model/persist_base.h): the field then shows a mask, and
// the object takes a password only when one is typed in the field.
class CPPersistBase;
void ShowPassword(CWnd* page, UINT id, const CPPersistBase* object);
void StoreTypedPassword(CWnd* page, UINT id, CPPersistBase* object);
// The password the field stands for: empty for the mask not typed over.
CString FieldPassword(const CWnd* page, UINT id);
