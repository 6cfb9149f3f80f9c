/*
 * Helpers for Windows account administration: they turn ANSI text into wide strings, open a
 * computer's LSA policy, look up an account's SID, grant it a named right, test whether a token
 * holds a privilege, and read the computer name. GrantAccountRight chains the others. It widens
 * the right's name, may find a domain controller, opens the policy, looks the account up and adds
 * the right. It then frees each resource it obtained, whichever step failed.
 */
#include <service/account_rights.h>

#include <stdlib.h>
#include <string.h>

namespace {

// GrantAccountRight returns this whenever any step fails and 0 on success.
const DWORD kGrantFailed = 13;

// Points the LSA string at `text` without copying it, so text must outlive the string. Lengths are
// in bytes and the maximum counts the terminator: three characters give Length 6 and MaximumLength
// 8.
void MakeLsaString(LSA_UNICODE_STRING* target, const wchar_t* text)
{
    USHORT length = (USHORT)wcslen(text);
    target->Buffer = const_cast<wchar_t*>(text);
    target->Length = (USHORT)(length * sizeof(wchar_t));
    target->MaximumLength = (USHORT)((length + 1) * sizeof(wchar_t));
}

}  // namespace

// Converts `text` from the ANSI code page into `target`, which must hold length + 1 wide
// characters. Zeroing all of them first leaves a terminator after any result of at most `length`
// characters. A null pointer or a length of 0 or less leaves target untouched.
void AnsiToWide(wchar_t* target, const char* text, int length)
{
    if (!target || !text || length <= 0)
        return;
    memset(target, 0, (length + 1) * sizeof(wchar_t));
    MultiByteToWideChar(CP_ACP, MB_USEGLYPHCHARS, text, -1, target, length);
}

// A null `system` passes a null name, which LsaOpenPolicy takes as the local computer; the object
// attributes are zeroed because LsaOpenPolicy reserves them.
NTSTATUS OpenLsaPolicy(const wchar_t* system, ACCESS_MASK access, LSA_HANDLE* policy)
{
    LSA_OBJECT_ATTRIBUTES attributes;
    memset(&attributes, 0, sizeof attributes);
    LSA_UNICODE_STRING systemName;
    LSA_UNICODE_STRING* systemArgument = NULL;
    if (system) {
        MakeLsaString(&systemName, system);
        systemArgument = &systemName;
    }
    return Os<AccountCalls>().LsaOpenPolicy(systemArgument, &attributes, access, policy);
}

// Adds or removes one right, returning the NTSTATUS, which is 0 on success; on removal, FALSE
// keeps the account's other rights.
NTSTATUS SetAccountRight(LSA_HANDLE policy, PSID sid, const wchar_t* right, BOOL add)
{
    LSA_UNICODE_STRING rightName;
    MakeLsaString(&rightName, right);
    if (add)
        return Os<AccountCalls>().LsaAddAccountRights(policy, sid, &rightName, 1);
    return Os<AccountCalls>().LsaRemoveAccountRights(policy, sid, FALSE, &rightName, 1);
}

// Starts with 128 bytes for the SID and 16 for the domain. When the lookup fails for lack of room,
// it has stored the sizes it needs, so both buffers grow to them and the lookup runs again. Any
// other error or a failed reallocation ends the loop. On success *sid is a process-heap block the
// caller frees with HeapFree; on failure it is NULL. The domain name is discarded.
BOOL GetAccountSid(const char* system, const char* account, PSID* sid)
{
    AccountCalls& accounts = Os<AccountCalls>();
    HANDLE heap = GetProcessHeap();
    DWORD sidSize = 128;
    DWORD domainSize = 16;
    *sid = HeapAlloc(heap, 0, sidSize);
    char* domain = (char*)HeapAlloc(heap, 0, domainSize);
    BOOL found = FALSE;
    while (*sid && domain) {
        SID_NAME_USE use;
        if (accounts.LookupAccountName(system, account, *sid, &sidSize, domain, &domainSize,
                                       &use)) {
            found = TRUE;
            break;
        }
        if (GetLastError() != ERROR_INSUFFICIENT_BUFFER)
            break;
        PSID largerSid = HeapReAlloc(heap, 0, *sid, sidSize);
        if (!largerSid)
            break;
        *sid = largerSid;
        char* largerDomain = (char*)HeapReAlloc(heap, 0, domain, domainSize);
        if (!largerDomain)
            break;
        domain = largerDomain;
    }
    if (domain)
        HeapFree(heap, 0, domain);
    if (!found && *sid) {
        HeapFree(heap, 0, *sid);
        *sid = NULL;
    }
    return found;
}

// With a non-empty `domain` it first asks for a domain controller and fails if that call fails;
// otherwise controller stays NULL and the local policy is opened. The else-if chain stops at the
// first failed step, and the cleanup below frees only what was obtained.
DWORD GrantAccountRight(const char* domain, const char* account, const char* right)
{
    int rightLength = (int)strlen(right);
    wchar_t* wideRight = new wchar_t[rightLength + 1];
    AnsiToWide(wideRight, right, rightLength);
    wideRight[rightLength] = 0;

    AccountCalls& accounts = Os<AccountCalls>();
    DWORD result = kGrantFailed;
    BYTE* controller = NULL;
    LSA_HANDLE policy = NULL;
    PSID sid = NULL;
    if (domain && *domain && accounts.NetGetDCName(NULL, NULL, &controller) != NERR_Success) {
        controller = NULL;
    } else if (OpenLsaPolicy((const wchar_t*)controller, POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES,
                             &policy) != 0) {
        policy = NULL;
    } else if (GetAccountSid(NULL, account, &sid) &&
               SetAccountRight(policy, sid, wideRight, TRUE) == 0) {
        result = 0;
    }
    if (policy)
        accounts.LsaClose(policy);
    if (sid)
        HeapFree(GetProcessHeap(), 0, sid);
    if (controller)
        accounts.NetApiBufferFree(controller);
    delete[] wideRight;
    return result;
}

// Reads the token's privilege list, retrying once with the size the first 16-byte call reports. It
// answers whether the privilege's LUID appears in the list, enabled or not; a failed name lookup
// or read answers FALSE.
BOOL TokenHasPrivilege(HANDLE token, const char* system, const char* privilege)
{
    AccountCalls& accounts = Os<AccountCalls>();
    LUID luid;
    if (!accounts.LookupPrivilegeValue(system, privilege, &luid))
        return FALSE;
    DWORD size = 16;
    BYTE* buffer = new BYTE[size];
    if (!accounts.GetTokenInformation(token, TokenPrivileges, buffer, size, &size)) {
        delete[] buffer;
        buffer = new BYTE[size];
        if (!accounts.GetTokenInformation(token, TokenPrivileges, buffer, size, &size)) {
            delete[] buffer;
            return FALSE;
        }
    }
    const TOKEN_PRIVILEGES* list = (const TOKEN_PRIVILEGES*)buffer;
    BOOL held = FALSE;
    for (DWORD i = 0; i < list->PrivilegeCount && !held; ++i)
        held = list->Privileges[i].Luid.LowPart == luid.LowPart &&
               list->Privileges[i].Luid.HighPart == luid.HighPart;
    delete[] buffer;
    return held;
}

// Reads the name through workstation info level 100 and converts it to at most `length` multibyte
// bytes. Returns the Net API status; the info buffer is freed only on the success path.
NET_API_STATUS GetLocalComputerName(char* buffer, DWORD length)
{
    AccountCalls& accounts = Os<AccountCalls>();
    BYTE* info = NULL;
    NET_API_STATUS status = accounts.NetWkstaGetInfo(NULL, 100, &info);
    if (status != NERR_Success)
        return status;
    size_t written = wcstombs(buffer, ((const WKSTA_INFO_100*)info)->wki100_computername, length);
    // wcstombs returns (size_t)-1 on a character it cannot convert, which also meets this test.
    if (length && written >= length)
        buffer[length - 1] = '\0';  // a name that filled the buffer stays terminated
    accounts.NetApiBufferFree(info);
    return NERR_Success;
}
