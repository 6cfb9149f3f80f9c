// What each facility decides, real calls against fallback, and stand-ins
// taking the place of the platform's choice.
#include <oscalls/oscalls.h>

#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <string>

namespace {

// Names for the expected answers in the table below.
const bool kCan = true;
const bool kCannot = false;

TEST(Facilities, RealAndFallbackDecisions)
{
    Win32LogonCalls realLogon;
    FallbackLogonCalls fallbackLogon;
    Win32AccountCalls realAccounts;
    FallbackAccountCalls fallbackAccounts;
    Win32MenuLetterCalls realMenus;
    FallbackMenuLetterCalls fallbackMenus;
    // Each case pairs one decision as the real platform calls answer it with the fallback's
    // answer. The real calls are expected to say yes and the fallback no. For
    // WhyNoServicePrivileges, a NULL reason counts as yes.
    struct Case {
        const char* decision;
        bool real;
        bool fallback;
        bool expectedReal;
        bool expectedFallback;
    } cases[] = {
        {"a logged-on token can be impersonated", realLogon.CanImpersonate() != FALSE,
         fallbackLogon.CanImpersonate() != FALSE, kCan, kCannot},
        {"a service can hold its privileges", realAccounts.WhyNoServicePrivileges() == NULL,
         fallbackAccounts.WhyNoServicePrivileges() == NULL, kCan, kCannot},
        {"a menu leaves a shared letter to its owner", realMenus.LeavesSharedLettersToOwner() != FALSE,
         fallbackMenus.LeavesSharedLettersToOwner() != FALSE, kCan, kCannot},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.decision);
        EXPECT_EQ(c.expectedReal, c.real);
        EXPECT_EQ(c.expectedFallback, c.fallback);
    }
}

// The platform's answer is what its calls do: a token that the facility says
// can be impersonated is impersonated.
TEST(Facilities, PlatformChoiceMatchesImpersonation)
{
    // The current user is logged on with an empty password. Where the platform refuses, the test
    // is skipped, as there is no token to compare against.
    char user[256];
    DWORD size = sizeof user;
    ASSERT_TRUE(GetUserNameA(user, &size));
    LogonCalls& logon = Os<LogonCalls>();
    HANDLE token = NULL;
    if (!logon.LogonUser(user, NULL, "", LOGON32_LOGON_INTERACTIVE, LOGON32_PROVIDER_DEFAULT,
                         &token))
        GTEST_SKIP() << "this platform refuses the logon without a password";
    BOOL impersonated = logon.Impersonate(token);
    // RevertToSelf runs only after a successful impersonation, and the token is closed either way.
    if (impersonated)
        logon.RevertToSelf();
    logon.CloseToken(token);
    // The facility's own answer must agree with what the impersonation attempt just did.
    EXPECT_EQ(logon.CanImpersonate(), impersonated);
}

// Checks that ScopedStandIn replaces the facility Os returns for as long as it lives and that an
// inner one hides an outer one. Leaving each scope brings back the previous one, ending with
// Facility::Platform().
template <class Facility, class StandIn>
void ExpectStandInsTakeItsPlace()
{
    Facility& platform = Os<Facility>();
    EXPECT_EQ(&Facility::Platform(), &platform);
    {
        StandIn outer;
        ScopedStandIn<Facility> installOuter(outer);
        EXPECT_EQ(&outer, &Os<Facility>());
        {
            StandIn inner;
            ScopedStandIn<Facility> installInner(inner);
            EXPECT_EQ(&inner, &Os<Facility>());
        }
        EXPECT_EQ(&outer, &Os<Facility>());
    }
    EXPECT_EQ(&platform, &Os<Facility>());
}

TEST(Facilities, StandInsNestAndLeaveThePlatformsChoice)
{
    ExpectStandInsTakeItsPlace<LogonCalls, FallbackLogonCalls>();
    ExpectStandInsTakeItsPlace<AccountCalls, FallbackAccountCalls>();
    // The event log case installs the Win32 class rather than a fallback. The nesting check does
    // not depend on which class is installed.
    ExpectStandInsTakeItsPlace<EventLogCalls, Win32EventLogCalls>();
    ExpectStandInsTakeItsPlace<ProcessTimeCalls, FallbackProcessTimeCalls>();
    ExpectStandInsTakeItsPlace<SlotCalls, FallbackSlotCalls>();
    ExpectStandInsTakeItsPlace<PipeBindingCalls, FallbackPipeBindingCalls>();
    ExpectStandInsTakeItsPlace<BrowseCalls, FallbackBrowseCalls>();
}

// Joins the two 32-bit halves of a FILETIME into one count of 100-nanosecond units, so 5000000
// below is half a second.
ULONGLONG Ticks(const FILETIME& time)
{
    return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

// The fallback counts another process's own threads: a process that has
// barely run has used far less CPU than this one after a busy second.
TEST(Facilities, FallbackProcessTimesAreTheOtherProcesssOwn)
{
    // This process spends about a second of CPU first. If the fallback counted this process's
    // threads instead of the child's, the total would pass the half-second bound.
    DWORD busyUntil = GetTickCount() + 1000;
    while (GetTickCount() < busyUntil) {
    }
    char command[] = "cmd.exe /c exit";
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    // The child starts suspended, so it has hardly run when its times are read. It is terminated
    // at the end because it was never resumed.
    ASSERT_TRUE(CreateProcessA(NULL, command, NULL, NULL, FALSE, CREATE_SUSPENDED, NULL, NULL,
                               &startup, &process));
    FallbackProcessTimeCalls fallback;
    FILETIME creation, exit, kernel, user;
    EXPECT_TRUE(fallback.GetProcessTimes(process.hProcess, process.dwProcessId, &creation, &exit,
                                         &kernel, &user));
    const ULONGLONG kHalfSecond = 5000000;
    EXPECT_LT(Ticks(kernel) + Ticks(user), kHalfSecond);
    EXPECT_NE(0u, Ticks(creation));
    TerminateProcess(process.hProcess, 0);
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

// Once a process has ended, no thread of it is left to count: the fallback
// answers its creation and exit times with no CPU time.
TEST(Facilities, FallbackProcessTimesOfAnEndedProcess)
{
    char command[] = "cmd.exe /c exit";
    STARTUPINFOA startup = {sizeof startup};
    PROCESS_INFORMATION process = {};
    ASSERT_TRUE(CreateProcessA(NULL, command, NULL, NULL, FALSE, 0, NULL, NULL, &startup,
                               &process));
    // The child runs to its end, waited for up to 30 seconds. The thread snapshot then confirms
    // that no thread with its process ID is left.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(process.hProcess, 30000));
    int threadsLeft = 0;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    THREADENTRY32 entry = {sizeof entry};
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry))
        threadsLeft += entry.th32OwnerProcessID == process.dwProcessId;
    CloseHandle(snapshot);
    EXPECT_EQ(0, threadsLeft);
    FallbackProcessTimeCalls fallback;
    FILETIME creation, exit, kernel, user;
    EXPECT_TRUE(fallback.GetProcessTimes(process.hProcess, process.dwProcessId, &creation, &exit,
                                         &kernel, &user));
    // With no threads left, the fallback reports zero CPU time but still gives a nonzero exit time
    // no earlier than the creation time.
    EXPECT_EQ(0u, Ticks(kernel) + Ticks(user));
    EXPECT_LE(Ticks(creation), Ticks(exit));
    EXPECT_NE(0u, Ticks(exit));
    CloseHandle(process.hThread);
    CloseHandle(process.hProcess);
}

TEST(Facilities, FallbackSlotIsThisMachinesSlotOfTheName)
{
    // The process ID in the name keeps separate test runs on one machine apart.
    std::string name = "vantorel-slot-" + std::to_string(GetCurrentProcessId());
    // The reader creates this machine's slot at the path built here. The fallback, given only the
    // bare name, must open that same slot for writing.
    HANDLE reader =
        CreateMailslotA(("\\\\.\\mailslot\\remote\\" + name).c_str(), 0, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, reader);
    FallbackSlotCalls fallback;
    HANDLE writer = fallback.OpenBroadcastSlot(name.c_str());
    ASSERT_NE(INVALID_HANDLE_VALUE, writer);
    DWORD written = 0, read = 0;
    EXPECT_TRUE(WriteFile(writer, "hello", 5, &written, NULL));
    char text[8] = "";
    // One read takes the whole five-byte message, and read gives its length, because the buffer is
    // not zero-terminated by ReadFile.
    EXPECT_TRUE(ReadFile(reader, text, sizeof text, &read, NULL));
    EXPECT_EQ(std::string("hello"), std::string(text, read));
    CloseHandle(writer);
    CloseHandle(reader);
}

// Where the browser lists nothing, the fallback lists this machine; where
// it lists machines, the fallback gives the same list.
TEST(Facilities, FallbackBrowseListsAtLeastThisMachine)
{
    char computer[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof computer;
    ASSERT_TRUE(GetComputerNameA(computer, &length));
    const DWORD types = SV_TYPE_WORKSTATION | SV_TYPE_NT;
    BYTE* real = NULL;
    DWORD realRead = 0, realTotal = 0;
    // The real enumeration runs only to learn whether it lists anything, and its buffer is freed
    // at once.
    NET_API_STATUS realStatus =
        Win32BrowseCalls().ServerEnum(types, MAX_PREFERRED_LENGTH, &real, &realRead, &realTotal);
    if (realStatus == NERR_Success && real != NULL)
        NetApiBufferFree(real);
    FallbackBrowseCalls fallback;
    BYTE* buffer = NULL;
    DWORD read = 0, total = 0;
    ASSERT_EQ(NET_API_STATUS(NERR_Success),
              fallback.ServerEnum(types, MAX_PREFERRED_LENGTH, &buffer, &read, &total));
    ASSERT_NE(nullptr, buffer);
    // When the real call failed or listed none, the fallback must list exactly one SERVER_INFO_100
    // whose wide name, converted for comparison, is this computer's name. Otherwise the fallback's
    // count must equal the real one.
    if (realStatus != NERR_Success || realRead == 0) {
        ASSERT_EQ(1u, read);
        char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
        WideCharToMultiByte(CP_ACP, 0, ((SERVER_INFO_100*)buffer)->sv100_name, -1, name,
                            sizeof name, NULL, NULL);
        EXPECT_STREQ(computer, name);
    } else {
        EXPECT_EQ(realRead, read);
    }
    // The fallback's buffer goes back through the fallback's own FreeBuffer.
    EXPECT_EQ(NET_API_STATUS(NERR_Success), fallback.FreeBuffer(buffer));
}

}  // namespace


// A path on a local drive has no universal name: the call says so.
TEST(Facilities, LocalPathHasNoUniversalName)
{
    // Asking for the universal name of a local path must fail with some code other than NO_ERROR.
    // Which code is returned is not checked.
    char buffer[260];
    DWORD size = sizeof buffer;
    EXPECT_NE(DWORD(NO_ERROR), Win32NetworkDriveCalls().GetUniversalName("C:\\windows", buffer, &size));
}
