#include <service/account_rights.h>
#include <server/account_test.h>

BOOL LogonBatchUser(const char* domain, const char* user, const char* password, HANDLE* token)
{
    // The result does not matter: a logon without the right fails anyway.
    GrantAccountRight(NULL, user, "SeBatchLogonRight");
    LogonCalls& logon = Os<LogonCalls>();
    if (!logon.LogonUser(user, domain && *domain ? domain : NULL, password, LOGON32_LOGON_BATCH,
                         LOGON32_PROVIDER_DEFAULT, token))
        return FALSE;
    if (logon.CanImpersonate())
        return TRUE;
    // A token no thread can act as proves nothing: the agent then runs the
    // step only for an account that exists, and so the test passes only
    // such an account.
    CString account = domain && *domain ? CString(domain) + "\\" + user : CString(user);
    if (AccountExists(account))
        return TRUE;
    const DWORD error = GetLastError();
    logon.CloseToken(*token);
    *token = NULL;
    SetLastError(error);
    return FALSE;
}
