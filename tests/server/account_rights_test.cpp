/*
 * Tests the account-rights helpers and the server's privilege check against FakeAccounts, whose
 * overridden platform calls answer with statuses each case sets and record what the code asks of
 * them: handles closed, the policy's system and access, the rights added, lookups and buffers
 * freed. Calls it does not override, and the RealCalls tests, go to the system itself. Each test
 * constructs a FakeAccounts before calling the code under test, and a fresh one per table case, so
 * counts never carry over. Log entries are read back from a RecordingSink, and SCOPED_TRACE names
 * the failing case.
 */
#include "recording_shell.h"

#include <service/account_rights.h>
#include <server/server_service.h>

#include <gtest/gtest.h>

#include <map>

namespace {

// LSA statuses; ntstatus.h, which names them, clashes with windows.h.
const NTSTATUS kLsaSuccess = 0;
const NTSTATUS kLsaAccessDenied = (NTSTATUS)0xC0000022;

// Platform calls with chosen answers; what is not overridden is real.
class FakeAccounts : public Win32AccountCalls {
public:

    // Tokens: privileges by name with their attribute bits.
    virtual BOOL OpenProcessToken(DWORD, HANDLE* token)
    {
        *token = (HANDLE)0x1234;
        // The handle is written even when tokenOpens is FALSE, so only the return value tells the
        // caller that the open failed.
        return tokenOpens;
    }
    virtual BOOL CloseToken(HANDLE handle)
    {
        // Recorded so a test can check that an opened token is closed exactly once.
        closedHandles.push_back(handle);
        return TRUE;
    }
    virtual BOOL LookupPrivilegeValue(const char*, const char* name, LUID* luid)
    {
        // A name always gives the same LUID, the one GetTokenInformation below builds for it, so a
        // privilege is found only when the two LowPart hashes agree; HighPart is 7 for all of
        // them.
        luid->HighPart = 7;
        luid->LowPart = Luid(name);
        return TRUE;
    }
    virtual BOOL GetTokenInformation(HANDLE, TOKEN_INFORMATION_CLASS infoClass, void* info,
                                     DWORD length, DWORD* returned)
    {
        EXPECT_EQ(TokenPrivileges, infoClass);
        // One DWORD count plus one entry per privilege: with two privileges and a 12-byte
        // LUID_AND_ATTRIBUTES that is 4 + 24 = 28 bytes. The size is reported before the check, so
        // a caller can retry with a buffer that big.
        DWORD needed = sizeof(DWORD) + (DWORD)privileges.size() * sizeof(LUID_AND_ATTRIBUTES);
        *returned = needed;
        // A zero or short buffer fails with ERROR_INSUFFICIENT_BUFFER, which is the first half of
        // the two-call pattern the code under test must handle.
        if (length < needed) {
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        TOKEN_PRIVILEGES* list = (TOKEN_PRIVILEGES*)info;
        list->PrivilegeCount = 0;
        for (const auto& privilege : privileges) {
            // Entries come out in std::map order, sorted by name, each with the attribute bits the
            // test gave, including 0 for a privilege that is listed but disabled.
            LUID_AND_ATTRIBUTES& entry = list->Privileges[list->PrivilegeCount++];
            entry.Luid.HighPart = 7;
            entry.Luid.LowPart = Luid(privilege.first);
            entry.Attributes = privilege.second;
        }
        return TRUE;
    }

    // LSA and accounts.
    virtual NTSTATUS LsaOpenPolicy(LSA_UNICODE_STRING* system, LSA_OBJECT_ATTRIBUTES*,
                                   ACCESS_MASK access, LSA_HANDLE* policy)
    {
        // LSA lengths are in bytes, so halving gives wide characters; a null system is recorded as
        // empty, which the grant test reads as this computer.
        policySystem = system ? std::wstring(system->Buffer, system->Length / 2) : L"";
        policyAccess = access;
        *policy = (LSA_HANDLE)0x99;
        ++policiesOpened;
        // The handle is set even on failure. policiesOpened counts every attempt, and the grant
        // test expects no LsaClose after a refused open.
        return policyStatus;
    }
    virtual NTSTATUS LsaAddAccountRights(LSA_HANDLE, PSID, LSA_UNICODE_STRING* rights, ULONG count)
    {
        // Rights are expected one per call, and the single name is kept for the test to compare.
        EXPECT_EQ(1u, count);
        addedRights.push_back(std::wstring(rights->Buffer, rights->Length / 2));
        return addStatus;
    }
    virtual NTSTATUS LsaClose(LSA_HANDLE)
    {
        ++policiesClosed;
        return kLsaSuccess;
    }
    virtual BOOL LookupAccountName(const char*, const char* account, PSID sid, DWORD* sidSize,
                                   char* domain, DWORD* domainSize, SID_NAME_USE* use)
    {
        ++lookups;
        // Any name but knownAccount, alice by default, fails as not mapped, as mallory does in the
        // tests.
        if (account != knownAccount) {
            SetLastError(ERROR_NONE_MAPPED);
            return FALSE;
        }
        // First asks for more room, as for a long domain name.
        if (*domainSize < 40) {
            *sidSize = 200;
            *domainSize = 40;
            SetLastError(ERROR_INSUFFICIENT_BUFFER);
            return FALSE;
        }
        // On the second call the SID buffer is zeroed up to the size the caller passed, and the
        // 28-character domain fits in the 40 asked for.
        memset(sid, 0, *sidSize);
        strcpy(domain, "A-DOMAIN-NAME-OF-SOME-LENGTH");
        *use = SidTypeUser;
        return TRUE;
    }
    virtual NET_API_STATUS NetGetDCName(const wchar_t*, const wchar_t*, BYTE** buffer)
    {
        // A failing status returns before anything is allocated, so the caller has nothing to
        // free.
        if (dcStatus != NERR_Success)
            return dcStatus;
        static const wchar_t controller[] = L"\\\\CONTROLLER";
        // The name is put in a real NetApi buffer so the code under test can release it through
        // NetApiBufferFree, which the fake counts.
        NetApiBufferAllocate(sizeof controller, (void**)buffer);
        memcpy(*buffer, controller, sizeof controller);
        return NERR_Success;
    }
    virtual NET_API_STATUS NetWkstaGetInfo(const wchar_t* server, DWORD level, BYTE** buffer)
    {
        // Only failure is faked; on success this machine's real workstation data comes back, which
        // the LocalComputerName test compares with GetComputerNameA.
        if (wkstaStatus != NERR_Success)
            return wkstaStatus;
        return Win32AccountCalls::NetWkstaGetInfo(server, level, buffer);
    }
    virtual NET_API_STATUS NetApiBufferFree(void* buffer)
    {
        // Counted before the real free, so the test sees each release of the controller's name.
        ++buffersFreed;
        return Win32AccountCalls::NetApiBufferFree(buffer);
    }
    // Null unless a test sets a reason; with one, CheckPrivileges logs it in an information entry
    // instead of failing.
    virtual const char* WhyNoServicePrivileges() { return noPrivilegesReason; }

    static DWORD Luid(const std::string& name)
    {
        // A multiplicative hash: for "ab" it gives 1*31+97 = 128, then 128*31+98 = 4066.
        DWORD value = 1;
        for (char c : name)
            value = value * 31 + (unsigned char)c;
        return value;
    }

    BOOL tokenOpens = TRUE;
    std::map<std::string, DWORD> privileges;
    std::vector<HANDLE> closedHandles;
    NTSTATUS policyStatus = kLsaSuccess;
    NTSTATUS addStatus = kLsaSuccess;
    NET_API_STATUS dcStatus = NERR_Success;
    NET_API_STATUS wkstaStatus = NERR_Success;
    std::string knownAccount = "alice";
    std::wstring policySystem;
    ACCESS_MASK policyAccess = 0;
    std::vector<std::wstring> addedRights;
    int policiesOpened = 0;
    int policiesClosed = 0;
    int lookups = 0;
    int buffersFreed = 0;
    const char* noPrivilegesReason = NULL;

private:
    // Declared last, so it is constructed after every field above is initialised and destroyed
    // before any of them.
    ScopedStandIn<AccountCalls> m_installed{*this};
};

const char kTcb[] = "SeTcbPrivilege";
const char kAssign[] = "SeAssignPrimaryTokenPrivilege";

TEST(PrivilegeCheck, FailureTextsInOrder)
{
    const char* noToken = "The internal function: OpenProcessToken failed because the Service "
                          "Logon Account has insufficient privileges";
    const char* noTcb = "The Service Logon Account has insufficient user rights. Requires \"Act "
                        "as part of the sperating system\"";
    const char* noAssign = "The Service Logon Account has insufficient user rights. Requires "
                           "\"Replace a process level token\"";
    // The cases pin the order of the checks: an unopened token is reported first, then a missing
    // SeTcbPrivilege whatever else is held, then a missing SeAssignPrimaryTokenPrivilege. Being
    // listed is enough, even with attributes 0.
    struct Case {
        const char* name;
        BOOL tokenOpens;
        std::map<std::string, DWORD> privileges;
        const char* failure;  // NULL: the check passes
    } cases[] = {
        {"token cannot be opened", FALSE, {{kTcb, 0}, {kAssign, 0}}, noToken},
        {"no privileges", TRUE, {}, noTcb},
        {"tcb missing whatever the other", TRUE, {{kAssign, SE_PRIVILEGE_ENABLED}}, noTcb},
        {"assign missing", TRUE, {{kTcb, SE_PRIVILEGE_ENABLED}, {"SeDebugPrivilege", 0}}, noAssign},
        {"both held, one disabled", TRUE, {{kTcb, 0}, {kAssign, SE_PRIVILEGE_ENABLED}}, NULL},
    };
    ServerApp app;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccounts accounts;
        accounts.tokenOpens = c.tokenOpens;
        accounts.privileges = c.privileges;
        RecordingSink sink;
        ServerService service(app);
        EXPECT_EQ(c.failure == NULL, service.CheckPrivileges());
        if (c.failure) {
            ASSERT_EQ(1u, sink.entries.size());
            EXPECT_EQ(EVENTLOG_ERROR_TYPE, sink.entries[0].type);
            EXPECT_EQ(c.failure, sink.entries[0].text);
        } else {
            EXPECT_TRUE(sink.entries.empty());
        }
        // Once the token opened, exactly one handle must be closed, whether the check passed or
        // failed.
        if (c.tokenOpens) {
            EXPECT_EQ(1u, accounts.closedHandles.size());
        }
    }
}

TEST(PrivilegeCheck, PassesWithANoteWhereNoServiceHoldsThem)
{
    ServerApp app;
    FakeAccounts accounts;
    accounts.noPrivilegesReason = "No service holds them here";
    // Only SeTcbPrivilege is held, so the assign check fails. With a reason set, the check still
    // passes and logs one information entry: the reason, then the text it would have failed with.
    accounts.privileges = {{kTcb, SE_PRIVILEGE_ENABLED}};
    RecordingSink sink;
    ServerService service(app);
    EXPECT_TRUE(service.CheckPrivileges());
    ASSERT_EQ(1u, sink.entries.size());
    EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, sink.entries[0].type);
    EXPECT_EQ("No service holds them here: privilege check passed without: The Service Logon "
              "Account has insufficient user rights. Requires \"Replace a process level token\"",
              sink.entries[0].text);
}

TEST(TokenPrivileges, ListedPrivilegesCountEnabledOrNot)
{
    FakeAccounts accounts;
    // Attributes 0, ENABLED and ENABLED_BY_DEFAULT all count as held; only a privilege absent from
    // the list makes the answer false.
    accounts.privileges = {{kTcb, 0}, {"SeBackupPrivilege", SE_PRIVILEGE_ENABLED},
                           {"SeDebugPrivilege", SE_PRIVILEGE_ENABLED_BY_DEFAULT}};
    HANDLE token = (HANDLE)0x1234;
    EXPECT_TRUE(TokenHasPrivilege(token, "", kTcb));
    EXPECT_TRUE(TokenHasPrivilege(token, "", "SeDebugPrivilege"));
    EXPECT_FALSE(TokenHasPrivilege(token, "", kAssign));
}

TEST(TokenPrivileges, RealProcessToken)
{
    HANDLE token;
    ASSERT_TRUE(OpenProcessToken(GetCurrentProcess(), TOKEN_QUERY, &token));
    // Uses the test process's own token, so it expects the account running the tests to hold
    // SeTcbPrivilege.
    EXPECT_TRUE(TokenHasPrivilege(token, "", kTcb));
    EXPECT_FALSE(TokenHasPrivilege(token, "", "NoSuchPrivilege"));
    CloseHandle(token);
}

TEST(GrantAccountRight, FoldsEveryFailureTo13)
{
    // Every failure, whatever its status, comes back as ERROR_INVALID_DATA. The policy is opened
    // before the account is looked up, so an unknown account still opens one. An empty domain is
    // treated as NULL and never asks for a controller; a named domain with no controller opens no
    // policy at all.
    struct Case {
        const char* name;
        const char* domain;
        const char* account;
        NET_API_STATUS dcStatus;
        NTSTATUS policyStatus;
        NTSTATUS addStatus;
        DWORD result;
        int policiesOpened;
        int rightsAdded;
    } cases[] = {
        {"granted", NULL, "alice", NERR_Success, kLsaSuccess, kLsaSuccess, ERROR_SUCCESS, 1, 1},
        {"empty domain is this computer", "", "alice", NERR_DCNotFound, kLsaSuccess, kLsaSuccess,
         ERROR_SUCCESS, 1, 1},
        {"unknown account", NULL, "mallory", NERR_Success, kLsaSuccess, kLsaSuccess,
         ERROR_INVALID_DATA, 1, 0},
        {"policy refused", NULL, "alice", NERR_Success, kLsaAccessDenied, kLsaSuccess,
         ERROR_INVALID_DATA, 1, 0},
        {"add refused", NULL, "alice", NERR_Success, kLsaSuccess, kLsaAccessDenied,
         ERROR_INVALID_DATA, 1, 1},
        {"no domain controller", "CORP", "alice", NERR_DCNotFound, kLsaSuccess, kLsaSuccess,
         ERROR_INVALID_DATA, 0, 0},
        {"on the domain controller", "CORP", "alice", NERR_Success, kLsaSuccess, kLsaSuccess,
         ERROR_SUCCESS, 1, 1},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        FakeAccounts accounts;
        accounts.dcStatus = c.dcStatus;
        accounts.policyStatus = c.policyStatus;
        accounts.addStatus = c.addStatus;
        EXPECT_EQ(c.result, GrantAccountRight(c.domain, c.account, "SeBatchLogonRight"));
        EXPECT_EQ(c.policiesOpened, accounts.policiesOpened);
        EXPECT_EQ(c.rightsAdded, (int)accounts.addedRights.size());
        if (c.rightsAdded) {
            EXPECT_EQ(L"SeBatchLogonRight", accounts.addedRights[0]);
        }
        if (c.policiesOpened) {
            EXPECT_EQ((ACCESS_MASK)(POLICY_CREATE_ACCOUNT | POLICY_LOOKUP_NAMES),
                      accounts.policyAccess);
            // With a named domain the policy is opened on the controller's name from NetGetDCName;
            // otherwise it is opened with no system, recorded as empty.
            EXPECT_EQ(c.domain && *c.domain ? L"\\\\CONTROLLER" : L"", accounts.policySystem);
        }
        // The policy is closed (when it was opened) and the controller's
        // name freed on every way out.
        EXPECT_EQ(c.policyStatus == kLsaSuccess ? c.policiesOpened : 0, accounts.policiesClosed);
        // The controller's buffer exists only when a named domain's lookup succeeded, so exactly
        // then one free is expected.
        EXPECT_EQ(c.domain && *c.domain && c.dcStatus == NERR_Success ? 1 : 0,
                  accounts.buffersFreed);
    }
}

TEST(GrantAccountRight, RealCalls)
{
    char user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    // Uses the real calls for the current user; the repeated grant of a right already held must
    // also succeed.
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GrantAccountRight(NULL, user, "SeBatchLogonRight"));
    EXPECT_EQ((DWORD)ERROR_SUCCESS, GrantAccountRight(NULL, user, "SeBatchLogonRight"));  // held
    EXPECT_EQ((DWORD)ERROR_INVALID_DATA,
              GrantAccountRight(NULL, "no-such-account-xyz", "SeBatchLogonRight"));
}

TEST(AccountSid, GrowsItsBuffersAndFreesOnFailure)
{
    FakeAccounts accounts;
    PSID sid = NULL;
    EXPECT_TRUE(GetAccountSid(NULL, "alice", &sid));
    EXPECT_TRUE(sid != NULL);
    // Two lookups: the first only learns the sizes, and the second fills the grown buffers.
    EXPECT_EQ(2, accounts.lookups);
    // The SID comes from the process heap, so the caller frees it with HeapFree.
    HeapFree(GetProcessHeap(), 0, sid);
    EXPECT_FALSE(GetAccountSid(NULL, "mallory", &sid));
    // After a failed lookup the out pointer is null, leaving the caller nothing to free.
    EXPECT_TRUE(sid == NULL);
}

TEST(LocalComputerName, NameOrStatus)
{
    char name[256] = "";
    ASSERT_EQ((NET_API_STATUS)NERR_Success, GetLocalComputerName(name, sizeof name));
    char expected[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD size = sizeof expected;
    ASSERT_TRUE(GetComputerNameA(expected, &size));
    // Compared without case, since the workstation name may differ in case from
    // GetComputerNameA's.
    EXPECT_STRCASEEQ(expected, name);

    char shortBuffer[3];
    ASSERT_EQ((NET_API_STATUS)NERR_Success, GetLocalComputerName(shortBuffer, sizeof shortBuffer));
    // A 3-byte buffer still succeeds, cut to two characters plus the terminator.
    EXPECT_EQ(2u, strlen(shortBuffer));

    FakeAccounts accounts;
    // With this status faked, the function must return it and leave the caller's buffer as it was.
    accounts.wkstaStatus = ERROR_ACCESS_DENIED;
    strcpy(name, "untouched");
    EXPECT_EQ((NET_API_STATUS)ERROR_ACCESS_DENIED, GetLocalComputerName(name, sizeof name));
    EXPECT_STREQ("untouched", name);
}

TEST(AnsiToWide, ZeroFillsAndConverts)
{
    wchar_t target[8];
    wmemset(target, L'x', 8);
    // With a count of 6, slots 3 to 6 are zeroed while slot 7 keeps its 'x', so the converter
    // writes at most count + 1 wide characters.
    AnsiToWide(target, "abc", 6);
    EXPECT_STREQ(L"abc", target);
    for (int i = 3; i <= 6; ++i)
        EXPECT_EQ(L'\0', target[i]);
    EXPECT_EQ(L'x', target[7]);
    AnsiToWide(NULL, "abc", 3);  // nothing to do, no crash
    // A null source must not crash either.
    AnsiToWide(target, NULL, 3);
}

}  // namespace
