/*
 * Routes each group of operating-system calls through a Platform() accessor that returns one
 * process-wide object: the plain Win32 implementation or, under Wine, a fallback that makes up for
 * what the calls do not deliver there. PlatformChoice decides once per facility from the cached
 * Wine check, and both objects of each pair live for the whole process. The fallbacks reuse the
 * Win32 calls and patch their results: they sum thread times, name only this machine when browsing
 * finds nothing, write to the local mailslot and number pipe associations. Two helpers are built
 * on these calls: an account lookup and a call run against a time bound.
 */
#include <oscalls/oscalls.h>

#include <tlhelp32.h>
#include <winnetwk.h>
#include <stdio.h>

namespace {

// Wine runs the programs on Linux, where logons give placeholder tokens and
// no token carries the service privileges. It cannot be told apart by
// what the calls return (they succeed), so it is recognised by the export
// its ntdll adds.
bool RunsOnWine()
{
    // Initialised once, thread-safely, on the first call. Every later call reads the cached
    // answer, so the module lookup costs nothing after that.
    static const bool onWine = [] {
        HMODULE ntdll = GetModuleHandleA("ntdll.dll");
        return ntdll && GetProcAddress(ntdll, "wine_get_version") != NULL;
    }();
    return onWine;
}

// The one real or fallback implementation a facility uses on this platform.
template <class Real, class Fallback>
Real& PlatformChoice()
{
    // Each Real/Fallback pair gets its own two statics, and both are constructed on first use
    // whichever one is returned. Callers may hold the returned reference for the life of the
    // process.
    static Real real;
    static Fallback fallback;
    if (RunsOnWine())
        return fallback;
    return real;
}

}  // namespace

// ---------------------------------------------------------------------------
// Logon.

LogonCalls& LogonCalls::Platform()
{
    return PlatformChoice<Win32LogonCalls, FallbackLogonCalls>();
}

BOOL Win32LogonCalls::LogonUser(const char* user, const char* domain, const char* password,
                                DWORD logonType, DWORD provider, HANDLE* token)
{
    return ::LogonUserA(user, domain, password, logonType, provider, token);
}

BOOL Win32LogonCalls::CloseToken(HANDLE token)
{
    return ::CloseHandle(token);
}

BOOL Win32LogonCalls::CanImpersonate()
{
    // This is a constant rather than a probe: per the Wine note above, a trial call would succeed
    // on either platform.
    return TRUE;
}

BOOL FallbackLogonCalls::CanImpersonate()
{
    return FALSE;
}

BOOL Win32LogonCalls::Impersonate(HANDLE token)
{
    return ::ImpersonateLoggedOnUser(token);
}

BOOL Win32LogonCalls::RevertToSelf()
{
    return ::RevertToSelf();
}

// ---------------------------------------------------------------------------
// Accounts.

AccountCalls& AccountCalls::Platform()
{
    return PlatformChoice<Win32AccountCalls, FallbackAccountCalls>();
}

BOOL Win32AccountCalls::OpenProcessToken(DWORD access, HANDLE* token)
{
    return ::OpenProcessToken(GetCurrentProcess(), access, token);
}

BOOL Win32AccountCalls::LookupPrivilegeValue(const char* system, const char* name, LUID* luid)
{
    return ::LookupPrivilegeValueA(system, name, luid);
}

BOOL Win32AccountCalls::GetTokenInformation(HANDLE token, TOKEN_INFORMATION_CLASS infoClass,
                                            void* info, DWORD length, DWORD* returned)
{
    return ::GetTokenInformation(token, infoClass, info, length, returned);
}

BOOL Win32AccountCalls::CloseToken(HANDLE token)
{
    return ::CloseHandle(token);
}

const char* Win32AccountCalls::WhyNoServicePrivileges()
{
    // NULL means the service privileges are available; the fallback returns a reason text instead.
    return NULL;
}

const char* FallbackAccountCalls::WhyNoServicePrivileges()
{
    return "Running under Wine";
}

NTSTATUS Win32AccountCalls::LsaOpenPolicy(LSA_UNICODE_STRING* system,
                                          LSA_OBJECT_ATTRIBUTES* attributes, ACCESS_MASK access,
                                          LSA_HANDLE* policy)
{
    return ::LsaOpenPolicy(system, attributes, access, policy);
}

NTSTATUS Win32AccountCalls::LsaAddAccountRights(LSA_HANDLE policy, PSID sid,
                                                LSA_UNICODE_STRING* rights, ULONG count)
{
    return ::LsaAddAccountRights(policy, sid, rights, count);
}

NTSTATUS Win32AccountCalls::LsaRemoveAccountRights(LSA_HANDLE policy, PSID sid,
                                                   BOOLEAN allRights, LSA_UNICODE_STRING* rights,
                                                   ULONG count)
{
    return ::LsaRemoveAccountRights(policy, sid, allRights, rights, count);
}

NTSTATUS Win32AccountCalls::LsaClose(LSA_HANDLE policy)
{
    return ::LsaClose(policy);
}

BOOL Win32AccountCalls::LookupAccountName(const char* system, const char* account, PSID sid,
                                          DWORD* sidSize, char* domain, DWORD* domainSize,
                                          SID_NAME_USE* use)
{
    return ::LookupAccountNameA(system, account, sid, sidSize, domain, domainSize, use);
}

NET_API_STATUS Win32AccountCalls::NetGetDCName(const wchar_t* server, const wchar_t* domain,
                                               BYTE** buffer)
{
    return ::NetGetDCName(server, domain, buffer);
}

NET_API_STATUS Win32AccountCalls::NetWkstaGetInfo(const wchar_t* server, DWORD level,
                                                  BYTE** buffer)
{
    // The server parameter of NetWkstaGetInfo is not const in its declaration; the cast only
    // adapts the type.
    return ::NetWkstaGetInfo(const_cast<wchar_t*>(server), level, buffer);
}

NET_API_STATUS Win32AccountCalls::NetApiBufferFree(void* buffer)
{
    return ::NetApiBufferFree(buffer);
}

// TRUE only when the name resolves on this computer. The SID and domain go into stack buffers that
// are then discarded, sized for the largest SID and 256 domain bytes, and any lookup failure reads
// as no account.
BOOL AccountExists(const char* account)
{
    BYTE sid[SECURITY_MAX_SID_SIZE];
    DWORD sidSize = sizeof sid;
    char domain[256];
    DWORD domainSize = sizeof domain;
    SID_NAME_USE use;
    return Os<AccountCalls>().LookupAccountName(NULL, account, sid, &sidSize, domain, &domainSize,
                                                &use);
}

// ---------------------------------------------------------------------------
// Event log.

EventLogCalls& EventLogCalls::Platform()
{
    // There is no fallback here: under Wine too, the event log and network-drive calls use the
    // Win32 object.
    static Win32EventLogCalls real;
    return real;
}

void Win32EventLogCalls::Report(const char* source, WORD type, const char* text)
{
    // The source is registered and released around each entry, so nothing is held between reports.
    // When registration fails, the entry is dropped without any sign.
    HANDLE eventSource = RegisterEventSourceA(NULL, source);
    if (!eventSource)
        return;
    const char* strings[1] = {text};
    // Writes one insertion string, with no category, no SID and no raw data.
    ReportEventA(eventSource, type, 0, 0xC0000000, NULL, 1, 0, strings, NULL);
    DeregisterEventSource(eventSource);
}

// ---------------------------------------------------------------------------
// Process times.

ProcessTimeCalls& ProcessTimeCalls::Platform()
{
    return PlatformChoice<Win32ProcessTimeCalls, FallbackProcessTimeCalls>();
}

// The process id is unused here; only the fallback needs it to find the process's threads.
BOOL Win32ProcessTimeCalls::GetProcessTimes(HANDLE process, DWORD, FILETIME* creation,
                                            FILETIME* exit, FILETIME* kernel, FILETIME* user)
{
    return ::GetProcessTimes(process, creation, exit, kernel, user);
}

namespace {
ULONGLONG FileTimeValue(const FILETIME& time)
{
    // Joins the two halves into one 64-bit count of 100-ns units: high 1 and low 5 give
    // 4294967301.
    return ((ULONGLONG)time.dwHighDateTime << 32) | time.dwLowDateTime;
}

FILETIME ToFileTime(ULONGLONG value)
{
    FILETIME time = {(DWORD)value, (DWORD)(value >> 32)};
    return time;
}
}  // namespace

BOOL FallbackProcessTimeCalls::GetProcessTimes(HANDLE process, DWORD processId, FILETIME* creation,
                                               FILETIME* exit, FILETIME* kernel, FILETIME* user)
{
    // Creation and exit come from the real call. Kernel and user are set to zero, then replaced by
    // the threads' sum for a running process; an ended process keeps the zeros.
    if (!Win32ProcessTimeCalls::GetProcessTimes(process, processId, creation, exit, kernel, user))
        return FALSE;
    *kernel = ToFileTime(0);
    *user = ToFileTime(0);
    // An ended process has no threads left to walk: the walk, costly when
    // many processes run, would find nothing.
    if (FileTimeValue(*exit) != 0)
        return TRUE;
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return FALSE;
    ULONGLONG kernelSum = 0, userSum = 0;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    // Walks every thread on the system and keeps those owned by processId; a thread that cannot be
    // opened or read adds nothing. Example: kernel times of 15,000,000 and 5,000,000 units sum to
    // 20,000,000, which is 2 s.
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        HANDLE thread = OpenThread(THREAD_QUERY_INFORMATION, FALSE, entry.th32ThreadID);
        if (!thread)
            continue;
        FILETIME threadCreation, threadExit, threadKernel, threadUser;
        if (GetThreadTimes(thread, &threadCreation, &threadExit, &threadKernel, &threadUser)) {
            kernelSum += FileTimeValue(threadKernel);
            userSum += FileTimeValue(threadUser);
        }
        CloseHandle(thread);
    }
    CloseHandle(snapshot);
    *kernel = ToFileTime(kernelSum);
    *user = ToFileTime(userSum);
    return TRUE;
}

// ---------------------------------------------------------------------------
// Announcement slots.

SlotCalls& SlotCalls::Platform()
{
    return PlatformChoice<Win32SlotCalls, FallbackSlotCalls>();
}

namespace {
HANDLE OpenSlot(const char* format, const char* name)
{
    char path[MAX_PATH];
    // _snprintf answers negative when the text does not fit, and a path that fills the buffer up
    // to its last byte is refused too. Both cases return INVALID_HANDLE_VALUE, just as a failed
    // open does.
    if (_snprintf(path, sizeof path, format, name) < 0 || strlen(path) >= sizeof path - 1)
        return INVALID_HANDLE_VALUE;
    // Opens an existing slot for writing only; sharing both read and write lets other writers hold
    // it at the same time.
    return CreateFileA(path, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                       OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
}
}  // namespace

HANDLE Win32SlotCalls::OpenBroadcastSlot(const char* name)
{
    // The * server sends to the slot of that name on every computer of the domain; the fallback's
    // dot reaches only this computer's slot.
    return OpenSlot("\\\\*\\mailslot\\remote\\%s", name);
}

HANDLE FallbackSlotCalls::OpenBroadcastSlot(const char* name)
{
    return OpenSlot("\\\\.\\mailslot\\remote\\%s", name);
}

// ---------------------------------------------------------------------------
// Pipe bindings.

PipeBindingCalls& PipeBindingCalls::Platform()
{
    return PlatformChoice<Win32PipeBindingCalls, FallbackPipeBindingCalls>();
}

RPC_STATUS Win32PipeBindingCalls::Compose(const char* address, const char* endpoint,
                                          const char* options, RPC_BINDING_HANDLE* binding)
{
    *binding = NULL;
    RPC_CSTR text = NULL;
    // The binding is cleared first so that a failed compose leaves NULL. The protocol is named
    // pipes, with no object UUID.
    RPC_STATUS status =
        RpcStringBindingComposeA(NULL, (RPC_CSTR) "ncacn_np", (RPC_CSTR)address,
                                 (RPC_CSTR)endpoint, (RPC_CSTR)options, &text);
    if (status != RPC_S_OK)
        return status;
    status = RpcBindingFromStringBindingA(text, binding);
    // The string binding is freed whether or not the handle was made; a handle that was made
    // belongs to the caller.
    RpcStringFreeA(&text);
    return status;
}

RPC_STATUS Win32PipeBindingCalls::Bind(const char* address, const char* endpoint,
                                       RPC_BINDING_HANDLE* binding)
{
    return Compose(address, endpoint, NULL, binding);
}

RPC_STATUS FallbackPipeBindingCalls::Bind(const char* address, const char* endpoint,
                                          RPC_BINDING_HANDLE* binding)
{
    // Shared by every thread. InterlockedIncrement gives each Bind a distinct number (1 on the
    // first call, 2 on the next), so no two bindings carry the same association option.
    static LONG bindings = 0;
    char options[32];
    snprintf(options, sizeof options, "association=%ld", InterlockedIncrement(&bindings));
    return Compose(address, endpoint, options, binding);
}

// ---------------------------------------------------------------------------
// Bounded calls.

namespace {
// Shared by the caller and the call's thread; the last to let go deletes it.
struct BoundedCall {
    // The state stays kRunning until one side moves it: the thread sets kEnded when the call
    // returns, and the caller sets kGivenUp when the bound passes. Whichever compare-exchange runs
    // first wins.
    enum { kRunning, kEnded, kGivenUp };
    std::function<void()> call;
    std::function<void()> afterGivenUp;
    LONG state;
    // Starts at 2, one hold for each side.
    LONG holders;
};

void LetGo(BoundedCall* bounded)
{
    if (InterlockedDecrement(&bounded->holders) == 0)
        delete bounded;
}

DWORD WINAPI BoundedCallThread(void* data)
{
    BoundedCall* bounded = static_cast<BoundedCall*>(data);
    bounded->call();
    // If the caller gave up first, the call finished late and afterGivenUp runs here, on this
    // thread. The thread's own state swap fails in that case and changes nothing.
    if (InterlockedCompareExchange(&bounded->state, BoundedCall::kEnded, BoundedCall::kRunning) ==
            BoundedCall::kGivenUp &&
        bounded->afterGivenUp)
        bounded->afterGivenUp();
    LetGo(bounded);
    return 0;
}
}  // namespace

// Answers 0 when the call ended within boundMs and ERROR_TIMEOUT when it did not; in that case the
// call keeps running on its thread. If thread creation fails, it answers that error, never 0.
DWORD RunBoundedCall(std::function<void()> call, DWORD boundMs, std::function<void()> afterGivenUp)
{
    BoundedCall* bounded =
        new BoundedCall{std::move(call), std::move(afterGivenUp), BoundedCall::kRunning, 2};
    HANDLE thread = CreateThread(NULL, 0, BoundedCallThread, bounded, 0, NULL);
    if (!thread) {
        DWORD error = GetLastError();
        // The thread never ran, so no other holder exists and the object is deleted outright.
        delete bounded;
        return error ? error : ERROR_NOT_ENOUGH_MEMORY;
    }
    // The result of the wait is not used; only the state swap below decides.
    WaitForSingleObject(thread, boundMs);
    // A call that ends as the bound passes counts as ended in time.
    BOOL ended = InterlockedCompareExchange(&bounded->state, BoundedCall::kGivenUp,
                                            BoundedCall::kRunning) == BoundedCall::kEnded;
    // Closing the handle does not stop the thread, which keeps its own hold on bounded until it
    // lets go.
    CloseHandle(thread);
    LetGo(bounded);
    return ended ? 0 : ERROR_TIMEOUT;
}

// ---------------------------------------------------------------------------
// Network drives.

NetworkDriveCalls& NetworkDriveCalls::Platform()
{
    static Win32NetworkDriveCalls real;
    return real;
}

DWORD Win32NetworkDriveCalls::GetUniversalName(const char* path, void* buffer, DWORD* size)
{
    return WNetGetUniversalNameA(path, UNIVERSAL_NAME_INFO_LEVEL, buffer, size);
}

// ---------------------------------------------------------------------------
// Network browsing.

BrowseCalls& BrowseCalls::Platform()
{
    return PlatformChoice<Win32BrowseCalls, FallbackBrowseCalls>();
}

NET_API_STATUS Win32BrowseCalls::ServerEnum(DWORD types, DWORD maxLength, BYTE** buffer,
                                            DWORD* entriesRead, DWORD* totalEntries)
{
    // Level 100, asked of the local computer: each entry gives only a name and a platform id.
    return ::NetServerEnum(NULL, 100, buffer, maxLength, entriesRead, totalEntries, types, NULL,
                           NULL);
}

NET_API_STATUS Win32BrowseCalls::FreeBuffer(void* buffer)
{
    return ::NetApiBufferFree(buffer);
}

NET_API_STATUS FallbackBrowseCalls::ServerEnum(DWORD types, DWORD maxLength, BYTE** buffer,
                                               DWORD* entriesRead, DWORD* totalEntries)
{
    NET_API_STATUS status =
        Win32BrowseCalls::ServerEnum(types, maxLength, buffer, entriesRead, totalEntries);
    // A real list, even a partial one, is passed through; only an empty or failed answer gets the
    // made-up entry.
    if ((status == NERR_Success || status == ERROR_MORE_DATA) && *entriesRead > 0)
        return status;
    if (status == NERR_Success && *buffer != NULL)
        FreeBuffer(*buffer);
    *buffer = NULL;
    *entriesRead = *totalEntries = 0;
    // One SERVER_INFO_100 naming this machine, its name stored behind it.
    wchar_t name[MAX_COMPUTERNAME_LENGTH + 1];
    DWORD length = MAX_COMPUTERNAME_LENGTH + 1;
    // On success, length comes back without the NUL, hence the +1 below.
    if (!GetComputerNameW(name, &length))
        return GetLastError();
    void* block = NULL;
    // One block holds the record with the name right behind it, so the caller's single FreeBuffer
    // releases both. Example: a 7-character name adds 8 wide characters, or 16 bytes, after the
    // record.
    DWORD size = sizeof(SERVER_INFO_100) + (length + 1) * sizeof(wchar_t);
    status = NetApiBufferAllocate(size, &block);
    if (status != NERR_Success)
        return status;
    SERVER_INFO_100* info = (SERVER_INFO_100*)block;
    info->sv100_platform_id = PLATFORM_ID_NT;
    info->sv100_name = (LMSTR)(info + 1);
    memcpy(info->sv100_name, name, (length + 1) * sizeof(wchar_t));
    *buffer = (BYTE*)block;
    *entriesRead = *totalEntries = 1;
    return NERR_Success;
}

// ---------------------------------------------------------------------------
// Menu letters.

MenuLetterCalls& MenuLetterCalls::Platform()
{
    return PlatformChoice<Win32MenuLetterCalls, FallbackMenuLetterCalls>();
}

BOOL Win32MenuLetterCalls::LeavesSharedLettersToOwner()
{
    // A fixed answer per platform, like CanImpersonate.
    return TRUE;
}

BOOL FallbackMenuLetterCalls::LeavesSharedLettersToOwner()
{
    return FALSE;
}
