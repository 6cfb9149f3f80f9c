// The run-as password fields of the batch's and the steps' sheets.
#include "sheet_common.h"

#include <model/persist_base.h>

namespace {

// Shown, as dots, for a password that is set but withheld.
const char kMask[] = "********";

// TRUE while the field shows the mask that nobody typed over.
BOOL ShowsMask(const CWnd* page, UINT id, CString& text)
{
    page->GetDlgItemText(id, text);
    // Setting the text clears the edit's modified flag; typing sets it.
    return text == kMask && !::SendMessage(::GetDlgItem(page->m_hWnd, id), EM_GETMODIFY, 0, 0);
}

}  // namespace

void ShowPassword(CWnd* page, UINT id, const CPPersistBase* object)
{
    CString password = object->GetPassword();
    page->SetDlgItemText(id, password.IsEmpty() && object->HasPassword() ? kMask : password);
}

void StoreTypedPassword(CWnd* page, UINT id, CPPersistBase* object)
{
    CString password;
    if (!ShowsMask(page, id, password))
        object->SetPassword(password);
}

CString FieldPassword(const CWnd* page, UINT id)
{
    CString password;
    return ShowsMask(page, id, password) ? CString() : password;
}

void ForgetMaskOfOtherAccount(CWnd* page, UINT userID, UINT passwordID)
{
    CString password;
    if (::SendMessage(::GetDlgItem(page->m_hWnd, userID), EM_GETMODIFY, 0, 0) &&
        ShowsMask(page, passwordID, password))
        page->SetDlgItemText(passwordID, "");
}

BOOL RefuseTestOfWithheldPassword(CWnd* page, UINT passwordID)
{
    CString password;
    if (!ShowsMask(page, passwordID, password))
        return FALSE;
    AfxMessageBox("The stored password cannot be tested here: the server keeps it and gives it to "
                  "no console.\n\nType the account's password in the 'Password:' box to test it.",
                  MB_OK | MB_ICONINFORMATION);
    page->GetDlgItem(passwordID)->SetFocus();
    return TRUE;
}
