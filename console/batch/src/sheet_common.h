// What the batch's sheets and wizards share inside the library.
#pragma once

#include <framework/framework.h>

class CBatchDoc;
class CPTriggerItemBase;

// A control's text without blanks at either end.
CString TrimmedItemText(CWnd* page, UINT id);

// For a field that takes a run of digits alone: when the text is no such
// run (empty, a sign, a letter) or a number below `low` or beyond the
// largest a page stores (its fields are signed 32-bit), the text that
// names it as typed and the range `low` to 2147483647. Empty when it fits.
CString DigitsRefusal(const CString& typed, long low);
// For a field whose text is read as atol reads it (any text, its leading
// number taken): the text that names a leading number outside low to high
// as typed, and the range; a number a long cannot hold, which would be
// stored wrapped, is outside any. Empty when it fits or the text has no
// leading number.
CString LeadingNumberOutside(const CString& text, long low, long high);

// Splits a typed command, "program arguments", at the end of the program's
// path. A path may hold blanks when it is in double quotes or ends in a
// program's extension (the earliest ".exe", ".bat", ".cmd" or ".com" followed
// by a blank or the end); any other path ends at the first blank.
void SplitCommand(const CString& command, CString& executable, CString& arguments);

// A program's path as a step keeps it: in double quotes when SplitCommand
// would not read it back whole (a blank in a path without a program's
// extension), so that the sheet opened on the step takes it again.
CString StoredProgramPath(const CString& program);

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
// After an edit of the account's field `userID`: when the person typed in
// it, a mask not typed over gives way to an empty field, since the stored
// password belongs to the account before; the new account's is typed.
void ForgetMaskOfOtherAccount(CWnd* page, UINT userID, UINT passwordID);
// Before a logon test: when the field shows the mask not typed over, says
// that the stored password cannot be tested (the server keeps it and gives
// it to no console) and that typing it tests it, puts the focus in the
// field and returns TRUE.
BOOL RefuseTestOfWithheldPassword(CWnd* page, UINT passwordID);
