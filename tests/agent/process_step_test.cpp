// Process steps as the agent runs them: output capture, creation flags,
// environment, command lines, constraints, logon and cancelling.
#include "agent_fixture.h"
#include "agent_child_names.h"
#include "agent_test_util.h"

#include <oscalls/oscalls.h>

#include <string.h>

#include <thread>

namespace
{

// Appended to output that exceeds the capture limit.
const char kBanner[] =
    "\r\n---------------------- ..Snip.. -----------------------\r\n"
    "Output is to long and has been truncated by Vantorel\r\n"
    "-------------------------------------------------------\r\n";
const int kCaptureLimit = 2048;
// The banner with its NUL.
const int kBannerBytes = sizeof kBanner;
// The limit counts a terminating NUL. Cut output is kLongestUncut bytes plus the banner without
// its NUL, so its length is 2048 - (L + 1) + L = 2047 for a banner of L characters.
const int kLongestUncut = kCaptureLimit - kBannerBytes;

// Names for the table columns, so that each case reads as what it expects.
const bool kKept = false;
const bool kCut = true;
const bool kBroken = true;
const bool kHolds = false;

// Start's results.
const long kEnded = 0;
// Start returns this when the step was killed by a call from outside its own thread.
const long kKilledFromOutside = 1;

// A non-interactive exe step that runs agent_child with the given commands as its arguments;
// callers hold it in a CNeoRef.
CPProcessExe* NewStep(const std::string& commands)
{
    CPProcessExe* step = static_cast<CPProcessExe*>(CPProcessExe::Create());
    step->SetName("step");
    step->SetProgramPath(ChildPath().c_str());
    step->SetArguments(commands.c_str());
    step->SetInteractive(0);
    return step;
}

bool Contains(const CString& text, const char* part)
{
    return strstr(text, part) != NULL;
}

class ProcessSteps : public AgentManagers
{
};

TEST_F(ProcessSteps, OutputIsCutWithABannerEndingAtTheLimit)
{
    struct Case {
        const char* what;
        int bytes;
        bool cut;
    } cases[] = {
        {"longest output kept whole", kLongestUncut, kKept},
        {"one byte more", kLongestUncut + 1, kCut},
        {"far more", 10000, kCut},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        // Counting before the step makes files left by earlier tests irrelevant: each case must
        // end with the same count once its step is removed.
        int before = CaptureFileCount();
        // agent_child writes the given number of 'o' bytes to standard output and 'e' bytes to
        // standard error, then exits with 7, as the expectations below show.
        CNeoRef<CPProcessExe> step(NewStep("out " + std::to_string(c.bytes) + " err 5 exit 7"));
        step->SetCaptureOptions(kCaptureStdOut | kCaptureStdErr);
        EXPECT_EQ(kEnded, RunStep(step.get()));
        CString out = step->GetStandardOutput();
        if (c.cut) {
            EXPECT_EQ(kCaptureLimit - 1, out.GetLength());
            EXPECT_EQ(std::string(kLongestUncut, 'o') + kBanner, std::string(out));
        } else {
            EXPECT_EQ(std::string(c.bytes, 'o'), std::string(out));
        }
        EXPECT_EQ(std::string("eeeee"), std::string(step->GetStandardError()));
        EXPECT_EQ(7u, step->GetExitCode());
        EXPECT_EQ(std::string("Process step step completed successfully. Exit code: 7"),
                  std::string(step->GetServerMessage()));
        // Each finished step lands in the completed queue; removing it lets the next case expect
        // exactly one again.
        EXPECT_EQ(1, gCompletedQueue->Count());
        gCompletedQueue->Remove(step.get());
        EXPECT_EQ(before, CaptureFileCount());
    }
}

TEST_F(ProcessSteps, CaptureOptionsChooseTheStreams)
{
    CNeoRef<CPProcessExe> step(NewStep("out 3 err 4"));
    // With only standard error chosen, standard output comes back empty even though the child
    // wrote to it.
    step->SetCaptureOptions(kCaptureStdErr);
    RunStep(step.get());
    EXPECT_EQ(std::string(""), std::string(step->GetStandardOutput()));
    EXPECT_EQ(std::string("eeee"), std::string(step->GetStandardError()));
    gCompletedQueue->Remove(step.get());
}

// Files whose kind decides the flags of program kind 0.
class ExecutableFiles
{
public:
    ExecutableFiles()
    {
        char folder[MAX_PATH + 1];
        GetTempPathA(MAX_PATH, folder);
        base = std::string(folder) + "agent-kind-" + std::to_string(GetCurrentProcessId());
        // An MZ header without a valid PE signature behind it is classified as kPlainMZ.
        BYTE mz[64] = {'M', 'Z'};
        mz[60] = 8;  // the "PE" offset points at zeros
        Write("mz.exe", mz, sizeof mz);
        Write("plain.cmd", (const BYTE*)"@echo off\r\nexit 0\r\n", 18);
        // The byte 0xE9 has its high bit set, which makes this batch file kOtherFile instead of
        // kSevenBitBatch.
        BYTE eightBit[] = {'@', 'e', 'c', 'h', 'o', ' ', 0xE9, '\r', '\n'};
        Write("eight.cmd", eightBit, sizeof eightBit);
        Write("plain.txt", (const BYTE*)"text", 4);
    }
    ~ExecutableFiles()
    {
        for (const char* name : {"mz.exe", "plain.cmd", "eight.cmd", "plain.txt"})
            DeleteFileA(Path(name).c_str());
    }
    std::string Path(const char* name) const { return base + "-" + name; }

private:
    void Write(const char* name, const BYTE* bytes, DWORD count)
    {
        HANDLE file =
            CreateFileA(Path(name).c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
        DWORD written = 0;
        WriteFile(file, bytes, count, &written, NULL);
        CloseHandle(file);
    }
    std::string base;
};

TEST_F(ProcessSteps, CreationFlagsFollowTheProgramKindAndFile)
{
    // Only program kind 0 takes its flags from the file's kind. Kinds 1 to 3 get fixed flags
    // whatever the file, and an unlisted kind such as 9 gets kNormal even for a portable image.
    const DWORD kDetached = 0x228, kSeparateVdm = 0xA20, kNewConsole = 0x230, kNormal = 0x20;
    ExecutableFiles files;
    struct Case {
        long programKind;
        std::string path;
        long executableKind;
        DWORD flags;
    } cases[] = {
        {0, ChildPath(), CPProcessExe::kPortableImage, kDetached},
        {0, files.Path("mz.exe"), CPProcessExe::kPlainMZ, kSeparateVdm},
        {0, files.Path("plain.cmd"), CPProcessExe::kSevenBitBatch, kDetached},
        {0, files.Path("eight.cmd"), CPProcessExe::kOtherFile, kNormal},
        {0, files.Path("plain.txt"), CPProcessExe::kOtherFile, kNormal},
        {0, files.Path("missing.exe"), CPProcessExe::kOtherFile, kNormal},
        {1, files.Path("plain.txt"), CPProcessExe::kOtherFile, kNewConsole},
        {2, files.Path("plain.txt"), CPProcessExe::kOtherFile, kSeparateVdm},
        {3, files.Path("plain.txt"), CPProcessExe::kOtherFile, kNewConsole},
        {9, ChildPath(), CPProcessExe::kPortableImage, kNormal},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.programKind) + " " + c.path);
        CNeoRef<CPProcessExe> step(NewStep(""));
        step->SetProgramKind(c.programKind);
        step->SetProgramPath(c.path.c_str());
        // The executable kind is read from the file itself; a file that does not exist counts as
        // kOtherFile.
        EXPECT_EQ(c.executableKind, CPProcessExe::GetExecutableKind(c.path.c_str()));
        EXPECT_EQ(c.flags, step->GetCreationFlags());
    }
}

TEST_F(ProcessSteps, EnvironmentIsSortedWithoutRegardToCase)
{
    struct Case {
        std::string block;
        bool inherits;
        std::string sorted;
    } cases[] = {
        {std::string("b=2\0A=1\0c=3\0\0", 13), false, std::string("A=1\0b=2\0c=3\0\0", 13)},
        {std::string("Z=1\0\0", 5), false, std::string("Z=1\0\0", 5)},
        {std::string("\0\0", 2), true, ""},
        {"", true, ""},
    };
    for (const Case& c : cases) {
        CNeoRef<CPProcessExe> step(NewStep(""));
        step->SetEnvironment(c.block.data(), (unsigned long)c.block.size());
        const void* block = step->BuildEnvironmentBlock();
        // A block with no variables, whether "\0\0" or empty, gives NULL, which leaves the process
        // with the agent's own environment.
        EXPECT_EQ(c.inherits, block == NULL);
        if (block) {
            // Only sorted.size() bytes are compared, and that length takes in the block's closing
            // double NUL.
            EXPECT_EQ(c.sorted, std::string((const char*)block, c.sorted.size()));
        }
    }
}

TEST_F(ProcessSteps, CommandLinesQuoteThePathAndFlattenArguments)
{
    struct Case {
        const char* path;
        const char* arguments;
        const char* commandLine;
    } cases[] = {
        {"C:\\my tools\\run.exe", "", "\"C:\\my tools\\run.exe\" "},
        // A path written with quotes of its own is quoted once, as a whole.
        {"\"C:\\my tools\\run.exe\"", "", "\"C:\\my tools\\run.exe\" "},
        {"run.exe", "-a 1", "\"run.exe\" -a 1"},
        {"run.exe", "first\r\nsecond", "\"run.exe\" first second"},
        {"run.exe", "a\tb\t", "\"run.exe\" ab"},
    };
    for (const Case& c : cases) {
        CNeoRef<CPProcessExe> step(NewStep(c.arguments));
        step->SetProgramPath(c.path);
        // The path is always quoted once and followed by a space, even with no arguments. Line
        // breaks in the arguments come out as one space and tabs as nothing.
        EXPECT_EQ(std::string(c.commandLine), std::string(step->BuildCommandLine()));
    }
}

TEST_F(ProcessSteps, BrokenConstraintsKillTheProcessAndLeaveNoCaptureFiles)
{
    struct Case {
        const char* what;
        void (*limit)(CPProcessExe* step);
        const char* message;
    } cases[] = {
        {"duration",
         [](CPProcessExe* step) {
             step->SetDurationLimit(1);
             step->SetDurationUnit(kSeconds);
         },
         "Constraint violated! Execution duration exceeded 1 second(s)\r\nExit code: 3"},
        {"working set", [](CPProcessExe* step) { step->SetWorkingSetLimit(1); },
         "Constraint violated! Memory used exceeds 1 kilobytes(working set)."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        int before = CaptureFileCount();
        // The child writes and then sleeps 20 seconds, so only the broken constraint can end it
        // within the 10 seconds checked below.
        CNeoRef<CPProcessExe> step(NewStep("out 10 sleep 20000"));
        // The duration case's message ends with "Exit code: 3", the code set here.
        step->SetExitCode(3);
        c.limit(step.get());
        DWORD started = GetTickCount();
        EXPECT_EQ(kEnded, RunStep(step.get()));
        EXPECT_LT(GetTickCount() - started, 10000u);
        EXPECT_TRUE(Contains(step->GetServerMessage(), c.message)) << step->GetServerMessage();
        EXPECT_EQ(1, gCompletedQueue->Count());
        gCompletedQueue->Remove(step.get());
        EXPECT_EQ(before, CaptureFileCount());
    }
}

// CPU times a test chooses, beside the real creation time.
class ChosenCpuTimes : public Win32ProcessTimeCalls
{
public:
    // FILETIME counts 100-nanosecond units, 10,000,000 to the second.
    ChosenCpuTimes(ULONGLONG userSeconds, ULONGLONG kernelSeconds)
        : m_user(userSeconds * 10000000), m_kernel(kernelSeconds * 10000000)
    {
    }
    virtual BOOL GetProcessTimes(HANDLE process, DWORD id, FILETIME* creation, FILETIME* exit,
                                 FILETIME* kernel, FILETIME* user)
    {
        // The real call runs first so that its failure and the real creation and exit times pass
        // through; only the kernel and user times are replaced.
        if (!Win32ProcessTimeCalls::GetProcessTimes(process, id, creation, exit, kernel, user))
            return FALSE;
        *kernel = {(DWORD)m_kernel, (DWORD)(m_kernel >> 32)};
        *user = {(DWORD)m_user, (DWORD)(m_user >> 32)};
        return TRUE;
    }

private:
    ULONGLONG m_user;
    ULONGLONG m_kernel;
};

TEST_F(ProcessSteps, CpuLimitCountsUserAndKernelTimeTogether)
{
    struct Case {
        ULONGLONG user, kernel;
        long limit, unit;
        bool broken;
    } cases[] = {
        {30, 30, 1, kMinutes, kBroken},
        {29, 30, 1, kMinutes, kHolds},
        {0, 60, 1, kMinutes, kBroken},
        {5, 4, 10, kSeconds, kHolds},
        {3599, 1, 1, kHours, kBroken},
        {3599, 1, 1, 7, kHolds},  // an unknown unit turns the check off
    };
    // A limit is broken once user plus kernel time reaches it: 30 + 30 = 60 seconds breaks 1
    // minute and 29 + 30 holds. 3599 + 1 = 3600 breaks 1 hour, and 5 + 4 holds against 10 seconds.
    for (const Case& c : cases) {
        SCOPED_TRACE(std::to_string(c.user) + " + " + std::to_string(c.kernel));
        ChosenCpuTimes times(c.user, c.kernel);
        ScopedStandIn<ProcessTimeCalls> installed(times);
        CNeoRef<CPProcessExe> step(NewStep("sleep 300"));
        step->SetCpuTimeLimit(c.limit);
        step->SetCpuTimeUnit(c.unit);
        RunStep(step.get());
        EXPECT_EQ(c.broken, Contains(step->GetServerMessage(), "CPU time exceeded"))
            << step->GetServerMessage();
        gCompletedQueue->Remove(step.get());
    }
}

// Logons that fail where a test chooses, recording the names they were given.
class ChosenLogon : public Win32LogonCalls
{
public:
    ChosenLogon(bool logonWorks, bool canImpersonate, bool impersonationWorks)
        : m_logonWorks(logonWorks),
          m_canImpersonate(canImpersonate),
          m_impersonationWorks(impersonationWorks)
    {
    }
    virtual BOOL LogonUser(const char* user, const char* domain, const char*, DWORD, DWORD,
                           HANDLE* token)
    {
        // The names are recorded as "domain|user" whether or not the logon works.
        names = std::string(domain) + "|" + user;
        // The last error is set before returning, so a failed logon reports ERROR_LOGON_FAILURE.
        SetLastError(ERROR_LOGON_FAILURE);
        *token = m_logonWorks ? CreateEventA(NULL, FALSE, FALSE, NULL) : NULL;
        return m_logonWorks;
    }
    virtual BOOL CloseToken(HANDLE token) { return CloseHandle(token); }
    virtual BOOL CanImpersonate() { return m_canImpersonate; }
    virtual BOOL Impersonate(HANDLE)
    {
        // A failed impersonation reports ERROR_ACCESS_DENIED.
        SetLastError(ERROR_ACCESS_DENIED);
        return m_impersonationWorks;
    }
    virtual BOOL RevertToSelf() { return TRUE; }
    std::string names;

private:
    bool m_logonWorks, m_canImpersonate, m_impersonationWorks;
};

// The account this test runs as, which resolves on every platform.
std::string CurrentUser()
{
    char name[256] = "";
    DWORD size = sizeof name;
    // If the call fails, the name stays empty.
    GetUserNameA(name, &size);
    return name;
}

TEST_F(ProcessSteps, LogonFailuresAreReportedAndTheAgentsAccountIsSaid)
{
    const std::string user = CurrentUser();
    // When the logon works but CanImpersonate says no, the step still runs, and the message names
    // the account that it did not run as.
    const std::string ranAsAgent = "Process step step completed successfully. Exit code: 0\r\n"
                                   "Account " + user + " was logged on, but this platform cannot "
                                   "start processes as it: the step ran as the agent's account.";
    struct Case {
        std::string account;
        ChosenLogon logon;
        std::string names;
        std::string message;
    } cases[] = {
        {"NIGHT\\batch", ChosenLogon(false, true, true), "NIGHT|batch",
         "Impersonation of account NIGHT\\batch failed. The account may be invalid or password "
         "may have expired. Error: 52e"},
        {"batch", ChosenLogon(true, true, false), "|batch",
         "Impersonation of account batch failed. The account was valid but Vantorel was unable "
         "to impersonate the account. Error: 5"},
        {user, ChosenLogon(true, false, false), "|" + user, ranAsAgent},
    };
    // Not const, because ChosenLogon records the names it was given.
    for (Case& c : cases) {
        SCOPED_TRACE(c.message);
        // "NIGHT\\batch" is split into domain NIGHT and user batch, and "batch" gets an empty
        // domain. The errors show in hex: 52e is the code set by LogonUser, and 5 is the one set
        // by Impersonate.
        ScopedStandIn<LogonCalls> installed(c.logon);
        CNeoRef<CPProcessExe> step(NewStep(""));
        step->SetAlternateAccount(c.account.c_str());
        RunStep(step.get());
        EXPECT_EQ(c.names, c.logon.names);
        EXPECT_EQ(c.message, std::string(step->GetServerMessage()));
        gCompletedQueue->Remove(step.get());
    }
}

TEST_F(ProcessSteps, InputsThatCannotRunAsGivenFailTheStepUnrun)
{
    // Set before Start and expected unchanged afterwards, which shows that a rejected step keeps
    // the exit code it arrived with.
    const unsigned long kArrivedCode = 3;
    // Process creation takes 32767 characters with the terminating NUL.
    const int kLongestCommandLine = 32766;
    // Every command line starts with this prefix, so argument lengths are worked out from its
    // size: kLongestCommandLine + 1 - prefix gives a command line of exactly 32767 characters.
    const std::string commandLineStart = "\"" + ChildPath() + "\" ";
    struct Case {
        const char* what;
        std::string path;
        std::string arguments;
        void (*limit)(CPProcessExe* step);
        const char* message;  // the start of the server message
    } cases[] = {
        {"a command line of 1 MB", ChildPath(), std::string(1024 * 1024, 'a'), NULL,
         "Step 'step' was not started: its command line has 1048"},
        {"one character more than process creation takes", ChildPath(),
         std::string(kLongestCommandLine + 1 - commandLineStart.size(), 'a'), NULL,
         "Step 'step' was not started: its command line has 32767 characters, more than the "
         "32766 that a process can be given."},
        // A logon that proves nothing does not let an unknown account run.
        {"an account that does not exist", ChildPath(), "exit 9",
         [](CPProcessExe* step) { step->SetAccount("no-such-user"); },
         "Impersonation of account no-such-user failed."},
        {"a negative start memory limit", ChildPath(), "exit 9",
         [](CPProcessExe* step) { step->SetStartMemoryLimit(-1); },
         "Step 'step' was not started: its start memory limit of -1 is negative."},
        {"a negative duration limit", ChildPath(), "exit 9",
         [](CPProcessExe* step) { step->SetDurationLimit(-1); },
         "Step 'step' was not started: its duration limit of -1 is negative."},
        {"a negative working set limit", ChildPath(), "exit 9",
         [](CPProcessExe* step) { step->SetWorkingSetLimit(-5); },
         "Step 'step' was not started: its working set limit of -5 is negative."},
        {"a negative CPU time limit", ChildPath(), "exit 9",
         [](CPProcessExe* step) { step->SetCpuTimeLimit(-1); },
         "Step 'step' was not started: its CPU time limit of -1 is negative."},
        // A limit in a unit the agent does not know would never be checked.
        {"a duration limit in an unknown unit", ChildPath(), "exit 9",
         [](CPProcessExe* step) {
             step->SetDurationLimit(5);
             step->SetDurationUnit(3);
         },
         "Step 'step' was not started: its duration limit is in unit 3, which is none of seconds "
         "(0), minutes (1) and hours (2)."},
        {"a CPU time limit in an unknown unit", ChildPath(), "exit 9",
         [](CPProcessExe* step) {
             step->SetCpuTimeLimit(1);
             step->SetCpuTimeUnit(-1);
         },
         "Step 'step' was not started: its CPU time limit is in unit -1"},
        // The quote would end the quoted path and pass "exit 9" as arguments.
        {"a quote inside the program path", ChildPath() + "\" exit 9 \"", "", NULL,
         "Unable to execute process step 'step'."},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        CNeoRef<CPProcessExe> step(NewStep(c.arguments));
        step->SetProgramPath(c.path.c_str());
        step->SetExitCode(kArrivedCode);
        if (c.limit)
            c.limit(step.get());
        EXPECT_EQ(kEnded, RunStep(step.get()));
        CString message = step->GetServerMessage();
        // Only the start of the message is compared, because some messages go on past the part the
        // table fixes, such as the 1 MB case's full character count.
        EXPECT_EQ(std::string(c.message), std::string(message).substr(0, strlen(c.message)));
        EXPECT_EQ(kArrivedCode, step->GetExitCode());
        EXPECT_EQ(1, gCompletedQueue->Count());
        gCompletedQueue->Remove(step.get());
    }

    // The longest command line that process creation takes runs whole.
    CNeoRef<CPProcessExe> longest(
        NewStep("exit 9 " + std::string(kLongestCommandLine - commandLineStart.size() - 7, 'a')));
    // "exit 9 " is 7 characters, so the arguments bring the command line to exactly 32766 and the
    // child still runs and exits with 9.
    EXPECT_EQ(kEnded, RunStep(longest.get()));
    EXPECT_EQ(9u, longest->GetExitCode());
    gCompletedQueue->Remove(longest.get());
}

TEST_F(ProcessSteps, StepsThatCannotStartAreCompletedWithTheReason)
{
    int before = CaptureFileCount();
    CNeoRef<CPProcessExe> missing(NewStep(""));
    // The folder does not exist, so process creation fails and the message carries the system's
    // error code.
    missing->SetProgramPath("C:\\no such folder\\none.exe");
    EXPECT_EQ(kEnded, RunStep(missing.get()));
    EXPECT_TRUE(Contains(missing->GetServerMessage(),
                         "Unable to execute process step 'step'.\r\n"
                         "Error: 2, "))
        << missing->GetServerMessage();
    // A step that never started leaves no capture files behind.
    EXPECT_EQ(before, CaptureFileCount());

    CNeoRef<CPProcessExe> greedy(NewStep(""));
    // A start memory limit of 0x7FFFFFFF kilobytes is more than is available, so the memory check
    // refuses the start; the message gives the limit in decimal.
    greedy->SetStartMemoryLimit(0x7FFFFFFF);
    RunStep(greedy.get());
    EXPECT_EQ(std::string("\r\nConstraint violated, process didn't start!\r\nAvailable memory is "
                          "less than 2147483647 kilobytes\r\nExit code: 0"),
              std::string(greedy->GetServerMessage()));

    // Script steps go through the same start memory check, with wording of their own.
    CNeoRef<CPProcessScript> script(static_cast<CPProcessScript*>(CPProcessScript::Create()));
    script->SetName("report");
    script->SetScript("Print 1");
    script->SetStartMemoryLimit(0x7FFFFFFF);
    EXPECT_EQ(kEnded, RunStep(script.get()));
    EXPECT_EQ(std::string("\r\nConstraint violated, server script didn't start!\r\nAvailable memory "
                          "is less than 2147483647 kilobytes\r\nExit code: 0"),
              std::string(script->GetServerMessage()));
    // All three steps that did not start were still completed.
    EXPECT_EQ(3, gCompletedQueue->Count());
    for (CPProcessBase* step : {(CPProcessBase*)missing.get(), (CPProcessBase*)greedy.get(),
                                (CPProcessBase*)script.get()})
        gCompletedQueue->Remove(step);
}

TEST_F(ProcessSteps, ACancelWhileRunningEndsTheStepUnreturnedAndALateOneDoesNothing)
{
    int before = CaptureFileCount();
    CNeoRef<CPProcessExe> step(NewStep("sleep 20000"));
    long result = -1;
    // Start runs on its own thread so that this thread can kill the step while the child sleeps.
    std::thread runner([&] { result = RunStep(step.get()); });
    // A second gives the child time to be running before the kill.
    Sleep(1000);
    {
        // The kill holds the library lock, as an agent call does.
        CNeoLock lock;
        step->Kill();
    }
    runner.join();
    EXPECT_EQ(kKilledFromOutside, result);
    // A killed step is neither queued nor left with capture files.
    EXPECT_EQ(0, gCompletedQueue->Count());
    EXPECT_EQ(before, CaptureFileCount());

    CNeoRef<CPProcessExe> finished(NewStep("exit 4"));
    EXPECT_EQ(kEnded, RunStep(finished.get()));
    {
        CNeoLock lock;
        // A kill after the step ended changes neither its exit code nor its place in the queue.
        finished->Kill();
    }
    EXPECT_EQ(4u, finished->GetExitCode());
    EXPECT_EQ(1, gCompletedQueue->Count());
    gCompletedQueue->Remove(finished.get());
}

// A step whose program started one of its own: the kill ends both, and the
// capture files that both held are deleted.
TEST_F(ProcessSteps, ACancelEndsTheProgramsTheStepStartedToo)
{
    const DWORD kStartWait = 10000;
    // The process ID makes the mutex name unique to this test process.
    const long n = (long)GetCurrentProcessId();
    int before = CaptureFileCount();
    // The program the child starts is seen only through the mutex named by HeldMutexName(n).
    CNeoRef<CPProcessExe> step(NewStep("spawn " + std::to_string(n) + " sleep 20000"));
    step->SetCaptureOptions(kCaptureStdOut | kCaptureStdErr);
    long result = -1;
    std::thread runner([&] { result = RunStep(step.get()); });
    // A named mutex exists only while some handle to it is open, so a successful open means the
    // started program still runs.
    auto held = [&] {
        HANDLE mutex = OpenMutexA(SYNCHRONIZE, FALSE, HeldMutexName(n).c_str());
        if (mutex != NULL)
            CloseHandle(mutex);
        return mutex != NULL;
    };
    // Polls every 50 ms for at most 10 seconds.
    for (DWORD start = GetTickCount(); !held() && GetTickCount() - start < kStartWait;)
        Sleep(50);
    EXPECT_TRUE(held()) << "the step's program started its own";
    {
        CNeoLock lock;
        step->Kill();
    }
    runner.join();
    EXPECT_EQ(kKilledFromOutside, result);
    // The mutex being gone after the kill shows that the program the child started ended too.
    EXPECT_FALSE(held()) << "the program the step started runs on";
    EXPECT_EQ(before, CaptureFileCount());
    EXPECT_EQ(0, gCompletedQueue->Count());
}

// Process times that wait, at every read, until the test lets them go.
class HeldProcessTimes : public Win32ProcessTimeCalls
{
public:
    // Manual-reset events stay set, so once go is set every later read passes straight through.
    HeldProcessTimes()
        : entered(CreateEventA(NULL, TRUE, FALSE, NULL)), go(CreateEventA(NULL, TRUE, FALSE, NULL))
    {
    }
    ~HeldProcessTimes()
    {
        CloseHandle(entered);
        CloseHandle(go);
    }
    virtual BOOL GetProcessTimes(HANDLE process, DWORD id, FILETIME* creation, FILETIME* exit,
                                 FILETIME* kernel, FILETIME* user)
    {
        // Signals that the watch has arrived, then blocks for at most kHoldLimit until the test
        // sets go.
        SetEvent(entered);
        WaitForSingleObject(go, kHoldLimit);
        return Win32ProcessTimeCalls::GetProcessTimes(process, id, creation, exit, kernel, user);
    }

    static const DWORD kHoldLimit = 20000;
    HANDLE entered;
    HANDLE go;
};

TEST_F(ProcessSteps, AStepsWatchHoldsNoLockAndAKillDuringItEndsTheStepUnreturned)
{
    const DWORD kWait = 5000;
    int before = CaptureFileCount();
    HeldProcessTimes times;
    ScopedStandIn<ProcessTimeCalls> installed(times);
    CNeoRef<CPProcessExe> step(NewStep("sleep 20000"));
    // A one-hour limit is never reached during the test; the wait on times.entered below relies on
    // this watched step reading its process times.
    step->SetDurationLimit(1);
    step->SetDurationUnit(kHours);
    long result = -1;
    std::thread runner([&] { result = RunStep(step.get()); });
    // The runner is now blocked inside GetProcessTimes.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(times.entered, HeldProcessTimes::kHoldLimit));
    // An agent call while the watch waits in the system: it takes the
    // database lock at once and cancels the step.
    HANDLE locked = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::thread caller([&] {
        CNeoLock lock;
        SetEvent(locked);
        step->Kill();
    });
    // If the watch held the library lock while waiting in the system, the caller could not take
    // the lock and this wait would time out after 5 seconds.
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(locked, kWait));
    // Releases the watch, which then finds the step killed.
    SetEvent(times.go);
    caller.join();
    runner.join();
    CloseHandle(locked);
    EXPECT_EQ(kKilledFromOutside, result);
    EXPECT_EQ(0, gCompletedQueue->Count());
    EXPECT_EQ(before, CaptureFileCount());
}

TEST_F(ProcessSteps, AStepCancelledBeforeItsThreadRanNeverStartsAndIsNotReturned)
{
    int before = CaptureFileCount();
    // The kill comes before Start, so the child never runs: Start returns kKilledFromOutside and
    // the exit code stays 0.
    CNeoRef<CPProcessExe> step(NewStep("exit 7"));
    {
        CNeoLock lock;
        step->Kill();
    }
    EXPECT_EQ(kKilledFromOutside, RunStep(step.get()));
    EXPECT_EQ(0u, step->GetExitCode()) << "the process never ran";
    EXPECT_EQ(0, gCompletedQueue->Count());
    EXPECT_EQ(before, CaptureFileCount());
}

}  // namespace
