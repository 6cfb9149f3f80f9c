/*
 * Drives ServiceShell's static ControlHandler against a RecordingShell and compares the calls that
 * shell records, its state and its paused flag with expected values, while a RecordingSink
 * collects the event-log entries. Each test builds its sink and shell on the stack first, then
 * sends control codes or calls shell methods directly. The tests cover control codes against
 * states, the start, shutdown and stop entries, a paused worker that must leave the library lock
 * free, debug command lines, error text in log entries, and argument keeping.
 */
#include "recording_shell.h"

#include <zqdb32/zqdb32.h>

#include <gtest/gtest.h>

#include <process.h>

// The last three texts are the entries EntriesOfStartStopAndShutdown expects, in that order.
const ServiceConstants kTestConstants = {
    "vtshelltest", "Shell Test", "RpcSs", "test started", "test shutting down", "test stopped",
};

namespace {

using Calls = std::vector<std::string>;

// A control code of the service's own (128 to 255).
const DWORD kUserControl = 128;

// One row of the control table: running and paused set up the shell before the code is sent;
// calls, state and pausedAfter are what must follow.
struct ControlCase {
    const char* name;
    BOOL running;
    BOOL paused;
    DWORD code;
    Calls calls;
    DWORD state;
    BOOL pausedAfter;
};

TEST(ServiceShellControl, CodesAgainstStates)
{
    // Pausing a shell that never ran reports only SERVICE_START_PENDING, a stop while paused
    // leaves the paused flag set, and only shutdown adds "save" between its own call and "signal".
    const ControlCase cases[] = {
        {"pause while running", TRUE, FALSE, SERVICE_CONTROL_PAUSE,
         {"report SERVICE_PAUSE_PENDING/1", "pause", "report SERVICE_PAUSED/0"}, SERVICE_PAUSED,
         TRUE},
        {"pause while paused", TRUE, TRUE, SERVICE_CONTROL_PAUSE, {"report SERVICE_PAUSED/0"},
         SERVICE_PAUSED, TRUE},
        {"pause while not running", FALSE, FALSE, SERVICE_CONTROL_PAUSE,
         {"report SERVICE_START_PENDING/0"}, SERVICE_START_PENDING, FALSE},
        {"continue while paused", TRUE, TRUE, SERVICE_CONTROL_CONTINUE,
         {"report SERVICE_CONTINUE_PENDING/1", "continue", "report SERVICE_RUNNING/0"},
         SERVICE_RUNNING, FALSE},
        {"continue while not paused", TRUE, FALSE, SERVICE_CONTROL_CONTINUE,
         {"report SERVICE_RUNNING/0"}, SERVICE_RUNNING, FALSE},
        {"interrogate", TRUE, FALSE, SERVICE_CONTROL_INTERROGATE, {"report SERVICE_RUNNING/0"},
         SERVICE_RUNNING, FALSE},
        {"user code", TRUE, FALSE, kUserControl, {"control 128", "report SERVICE_RUNNING/0"},
         SERVICE_RUNNING, FALSE},
        {"stop", TRUE, FALSE, SERVICE_CONTROL_STOP,
         {"report SERVICE_STOP_PENDING/1", "stop", "signal"}, SERVICE_STOPPED, FALSE},
        {"stop while paused", TRUE, TRUE, SERVICE_CONTROL_STOP,
         {"report SERVICE_STOP_PENDING/1", "stop", "signal"}, SERVICE_STOPPED, TRUE},
        {"shutdown", TRUE, FALSE, SERVICE_CONTROL_SHUTDOWN,
         {"report SERVICE_STOP_PENDING/1", "shutdown", "save", "signal"}, SERVICE_STOPPED, FALSE},
    };
    for (const ControlCase& c : cases) {
        SCOPED_TRACE(c.name);
        RecordingSink sink;
        RecordingShell shell;
        // A shell left alone stays unstarted, which the "pause while not running" row relies on.
        if (c.running)
            shell.MakeRunning(c.paused);
        ServiceShell::ControlHandler(c.code);
        EXPECT_EQ(c.calls, shell.calls);
        EXPECT_EQ(ServiceStateName(c.state), ServiceStateName(shell.GetCurrentState()));
        EXPECT_EQ(c.pausedAfter, shell.IsPaused());
    }
}

TEST(ServiceShellControl, EntriesOfStartStopAndShutdown)
{
    RecordingSink sink;
    RecordingShell shell;
    ASSERT_TRUE(shell.OnInit());
    shell.MakeRunning(FALSE);
    // Init, shutdown and the stop after it must leave exactly three entries, all informational,
    // with the shell no longer running.
    ServiceShell::ControlHandler(SERVICE_CONTROL_SHUTDOWN);
    ServiceShell::ControlHandler(SERVICE_CONTROL_STOP);
    ASSERT_EQ(3u, sink.entries.size());
    EXPECT_EQ("test started", sink.entries[0].text);
    EXPECT_EQ("test shutting down", sink.entries[1].text);
    EXPECT_EQ("test stopped", sink.entries[2].text);
    for (const RecordedEntry& entry : sink.entries)
        EXPECT_EQ(EVENTLOG_INFORMATION_TYPE, entry.type);
    EXPECT_FALSE(shell.IsRunning());
}

// A worker that holds the database lock while it works, as the server's
// does: pausing must leave the lock free for other threads.
struct PauseProbe {
    // Stop ends CountingWorker; rounds counts its loop turns and is only changed with
    // InterlockedIncrement.
    HANDLE stop;
    volatile LONG rounds;
};
PauseProbe gProbe;

// Holds CNeoLock for its whole life and gives it up only inside the CNeoCriticalRelease scope
// around WaitWhilePaused; a false return from that wait, as after gProbe.stop is set, ends the
// loop.
unsigned __stdcall CountingWorker(void*)
{
    CNeoLock lock;
    for (;;) {
        {
            CNeoCriticalRelease release;
            if (!ServiceShell::Instance()->WaitWhilePaused(gProbe.stop))
                break;
        }
        InterlockedIncrement(&gProbe.rounds);
        Sleep(1);
    }
    return 0;
}

// Sets done only once it owns the lock, so a worker that kept the lock while paused leaves done
// unset past the 5000 ms wait.
DWORD WINAPI TakeLibraryLock(void* done)
{
    CNeoLock lock;
    SetEvent(done);
    return 0;
}

TEST(ServiceShellPause, WorkerWaitsWithoutItsLocksAndResumes)
{
    RecordingSink sink;
    RecordingShell shell(CountingWorker);
    gProbe.stop = CreateEventA(NULL, TRUE, FALSE, NULL);
    gProbe.rounds = 0;
    shell.MakeRunning(FALSE);
    // The test starts CountingWorker itself rather than through the shell.
    HANDLE worker = (HANDLE)_beginthreadex(NULL, 0, CountingWorker, NULL, 0, NULL);
    ASSERT_TRUE(worker != NULL);

    ServiceShell::ControlHandler(SERVICE_CONTROL_PAUSE);
    ASSERT_TRUE(shell.IsPaused());
    // The 100 ms lets the worker settle into its wait before rounds is read; an unchanged count
    // after another 100 ms shows it no longer turns.
    Sleep(100);
    LONG pausedAt = gProbe.rounds;
    HANDLE locked = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE taker = CreateThread(NULL, 0, TakeLibraryLock, locked, 0, NULL);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(locked, 5000)) << "the paused worker holds the lock";
    Sleep(100);
    EXPECT_EQ(pausedAt, gProbe.rounds);

    ServiceShell::ControlHandler(SERVICE_CONTROL_CONTINUE);
    EXPECT_FALSE(shell.IsPaused());
    // Allows up to 500 × 10 ms = 5 s for the resumed worker to count a round.
    for (int i = 0; i < 500 && gProbe.rounds == pausedAt; ++i)
        Sleep(10);
    EXPECT_GT(gProbe.rounds, pausedAt);

    // A stop reaches a paused worker too.
    ServiceShell::ControlHandler(SERVICE_CONTROL_PAUSE);
    // The stop arrives while the worker is paused, and it must still end within 5 s.
    SetEvent(gProbe.stop);
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(worker, 5000));
    WaitForSingleObject(taker, 5000);
    CloseHandle(taker);
    CloseHandle(locked);
    CloseHandle(worker);
    CloseHandle(gProbe.stop);
}

LONG gWorkerArgument;
unsigned __stdcall RecordArgumentWorker(void* argument)
{
    gWorkerArgument = (LONG)(INT_PTR)argument;
    return 0;
}

TEST(ServiceShellDebug, RunsWorkerOnlyAfterInitAndEndsWithCode1WhenInitRefused)
{
    RecordingSink sink;
    char program[] = "service.exe";
    char debug[] = "-debug";
    char* arguments[] = {program, debug};
    // With init refused the run returns 1 and the worker never sets its argument (0); with init
    // accepted it returns 0 and the worker receives 1.
    for (BOOL initResult : {FALSE, TRUE}) {
        SCOPED_TRACE(initResult);
        RecordingShell shell(RecordArgumentWorker);
        shell.initResult = initResult;
        gWorkerArgument = 0;
        EXPECT_EQ(initResult ? 0 : 1, shell.RunCommandLine(2, arguments));
        EXPECT_TRUE(shell.IsDebugMode());
        EXPECT_EQ(initResult ? 1 : 0, gWorkerArgument);
    }
}

TEST(ServiceShellEventLog, ErrorEntriesCarryTheSystemErrorText)
{
    RecordingSink sink;
    RecordingShell shell;
    // Error 5 is set afresh before each call so that every entry sees the same last error.
    SetLastError(ERROR_ACCESS_DENIED);
    shell.LogEvent(EVENTLOG_ERROR_TYPE, "Something failed");
    SetLastError(ERROR_ACCESS_DENIED);
    shell.LogEvent(EVENTLOG_ERROR_TYPE, NULL);
    SetLastError(ERROR_ACCESS_DENIED);
    shell.LogEvent(EVENTLOG_WARNING_TYPE, "plain");
    ASSERT_EQ(3u, sink.entries.size());

    char errorText[256];
    SetLastError(ERROR_ACCESS_DENIED);
    ServiceShell::GetLastErrorText(errorText, sizeof errorText);
    std::string text = errorText;
    // The text ends with the code in hex, " (0x5)" for ERROR_ACCESS_DENIED, and has no line break;
    // an error entry is the message, a newline, then that text, a NULL message gives the text
    // alone, and a warning gets none.
    ASSERT_GT(text.size(), 6u);
    EXPECT_EQ(" (0x5)", text.substr(text.size() - 6));
    EXPECT_EQ(std::string::npos, text.find('\n'));
    EXPECT_EQ("Something failed\n" + text, sink.entries[0].text);
    EXPECT_EQ(text, sink.entries[1].text);
    EXPECT_EQ("plain", sink.entries[2].text);
    EXPECT_EQ(EVENTLOG_WARNING_TYPE, sink.entries[2].type);
}

TEST(ServiceShellEventLog, ErrorTextTooLongForTheBufferIsEmpty)
{
    char small[20];
    strcpy(small, "old");
    SetLastError(ERROR_ACCESS_DENIED);  // "Access denied.\r\n" + 14 > 20
    EXPECT_STREQ("", ServiceShell::GetLastErrorText(small, sizeof small));
    // A code without system text also yields an empty string.
    SetLastError(0x7FFFFFFF);  // no text
    char buffer[256];
    EXPECT_STREQ("", ServiceShell::GetLastErrorText(buffer, sizeof buffer));
}

TEST(ServiceShellArguments, KeepsEveryArgument)
{
    RecordingShell shell;
    char first[] = "vtshelltest", second[] = "-x", third[] = "value";
    char* arguments[] = {first, second, third};
    // The program name counts as an argument, so three go in and three are kept.
    shell.ParseArguments(3, arguments);
    ASSERT_EQ(3, shell.Arguments().GetSize());
    EXPECT_STREQ("vtshelltest", shell.Arguments()[0]);
    EXPECT_STREQ("value", shell.Arguments()[2]);
}

}  // namespace
