// The notification queue: what each event code does with the sink free and
// busy, the bound of 2001 waiting records, and many callers at once.
#include "recording_sink.h"

#include <console/server_connection.h>

#include <piped_program.h>
#include <processes.h>

#include <gtest/gtest.h>

#include <map>
#include <string>
#include <thread>
#include <vector>

namespace
{
const BOOL kFree = FALSE;
const BOOL kBusy = TRUE;

class NotificationQueueTest : public ::testing::Test
{
protected:
    void SetUp() override { m_queue.SetSink(&m_sink); }
    void TearDown() override
    {
        m_queue.StopThread();
        m_queue.SetSink(NULL);
        m_queue.Discard();
    }

    // The queue the call-back routines append to.
    NotificationQueue& m_queue = gNotificationQueue;
    RecordingSink m_sink;
};

TEST_F(NotificationQueueTest, EachCodeWithTheSinkFreeAndBusy)
{
    struct Case {
        const char* event;
        long code;
        BOOL busy;
        const char* delivered;  // "" when the sink gets nothing
        int left;               // records still waiting
    } cases[] = {
        {"status change", 1, kFree, "status b 7 Executing", 0},
        {"run phase", 2, kFree, "", 0},
        {"batch added", 3, kFree, "add b 7 Executing", 0},
        {"batch deleted", 4, kFree, "delete 7", 0},
        {"object renamed", 5, kFree, "rename 32 7 old|new", 0},
        {"unknown code", 9, kFree, "", 0},
        {"status change while busy", 1, kBusy, "", 1},
        {"run phase while busy", 2, kBusy, "", 0},
        {"batch added while busy", 3, kBusy, "", 1},
        {"batch deleted while busy", 4, kBusy, "", 1},
        {"object renamed while busy", 5, kBusy, "", 1},
        {"unknown code while busy", 9, kBusy, "", 0},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.event);
        m_queue.Discard();
        m_sink.Clear();
        m_sink.m_busy = c.busy;
        if (c.code == 5)
            NotifyObjectEvent(c.code, 32, 7, "old", "new");
        else
            m_queue.Append(c.code, "b", 7, 4);
        m_queue.Dispatch();
        std::vector<std::string> expected;
        if (*c.delivered)
            expected.push_back(c.delivered);
        EXPECT_EQ(m_sink.Lines(), expected);
        EXPECT_EQ(m_queue.GetPending(), c.left);
    }
}

// Records that wait while the Batch Controller is busy arrive later, in the
// order they came; the phases among them are gone.
TEST_F(NotificationQueueTest, RecordsHeldWhileBusyArriveInOrder)
{
    m_sink.m_busy = kBusy;
    NotifyBatchEvent(3, "b", 7, 3);
    NotifyBatchEvent(2, "b", 7, 1);
    NotifyBatchEvent(1, "b", 7, 4);
    NotifyObjectEvent(5, 21, 7, "b", "c");
    NotifyBatchEvent(1, "c", 7, 3);
    m_queue.Dispatch();
    EXPECT_TRUE(m_sink.Lines().empty());
    m_sink.m_busy = kFree;
    m_queue.Dispatch();
    EXPECT_EQ(m_sink.Lines(), (std::vector<std::string>{"add b 7 Idle", "status b 7 Executing",
                                                         "rename 21 7 b|c", "status c 7 Idle"}));
}

TEST_F(NotificationQueueTest, AtMost2001WaitAndRoomComesBackAfterARound)
{
    m_sink.m_busy = kBusy;
    for (int i = 0; i < NotificationQueue::kMaxRecords + 1; ++i)
        m_queue.Append(1, "b", i, 4);
    EXPECT_EQ(m_queue.GetPending(), 2001);
    m_queue.AppendEx(5, 21, 1, "a", "b");
    EXPECT_EQ(m_queue.GetPending(), 2001);

    m_sink.m_busy = kFree;
    m_queue.Dispatch();
    EXPECT_EQ(m_queue.GetPending(), 0);
    std::vector<std::string> lines = m_sink.Lines();
    ASSERT_EQ(lines.size(), 2001u);
    EXPECT_EQ(lines.back(), "status b 2000 Executing");
    m_queue.Append(1, "b", 2002, 4);
    EXPECT_EQ(m_queue.GetPending(), 1);
}

// 20 callers append at once while the thread drains the queue: every event
// arrives once, each caller's in its order.
TEST_F(NotificationQueueTest, TwentyCallersWhileTheThreadDrains)
{
    const int kCallers = 20;
    const int kEach = 50;
    ASSERT_TRUE(m_queue.StartThread());
    std::vector<std::thread> callers;
    for (int caller = 0; caller < kCallers; ++caller)
        callers.emplace_back([this, caller] {
            for (int i = 0; i < kEach; ++i)
                m_queue.Append(1, std::to_string(caller).c_str(), i, 4);
        });
    for (std::thread& caller : callers)
        caller.join();
    for (DWORD start = GetTickCount();
         m_sink.Lines().size() < (size_t)(kCallers * kEach) && GetTickCount() - start < 10000;)
        Sleep(20);
    std::map<std::string, std::vector<long>> byCaller;
    for (const std::string& line : m_sink.Lines()) {
        char name[16] = "";
        long id = -1;
        ASSERT_EQ(sscanf(line.c_str(), "status %15s %ld", name, &id), 2) << line;
        byCaller[name].push_back(id);
    }
    ASSERT_EQ(byCaller.size(), (size_t)kCallers);
    std::vector<long> inOrder;
    for (int i = 0; i < kEach; ++i)
        inOrder.push_back(i);
    for (const auto& caller : byCaller)
        EXPECT_EQ(caller.second, inOrder) << "caller " << caller.first;
}

// Stopping returns while a round is stuck in the sink.
TEST_F(NotificationQueueTest, StopReturnsWhileTheSinkHoldsARound)
{
    class StuckSink : public RecordingSink
    {
    public:
        void AddBatch(const char*, long, long) override
        {
            SetEvent(entered);
            WaitForSingleObject(release, 10000);
        }
        HANDLE entered = CreateEvent(NULL, TRUE, FALSE, NULL);
        HANDLE release = CreateEvent(NULL, TRUE, FALSE, NULL);
    } stuck;
    m_queue.SetSink(&stuck);
    m_queue.Append(3, "b", 1, 3);
    ASSERT_TRUE(m_queue.StartThread());
    ASSERT_EQ(WaitForSingleObject(stuck.entered, 10000), WAIT_OBJECT_0);
    // A stop that waited holding the lock would never return.
    DWORD start = GetTickCount();
    m_queue.StopThread();
    EXPECT_LT(GetTickCount() - start, 5000u);
    // Appending takes the lock the stuck round holds: only once it is let go.
    // The round ends once the sink lets go; taking the lock waits for it.
    SetEvent(stuck.release);
    m_queue.SetSink(&m_sink);
    CloseHandle(stuck.entered);
    CloseHandle(stuck.release);
}
LRESULT CALLBACK WakeWindowProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == NotificationQueue::kWakeMessage) {
        gNotificationQueue.Dispatch();
        return 0;
    }
    return DefWindowProcA(hWnd, message, wParam, lParam);
}

// Handles this thread's messages for up to `timeoutMs`, until done() holds.
template <class Done>
bool PumpUntil(Done done, DWORD timeoutMs)
{
    for (DWORD start = GetTickCount(); !done(); MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT)) {
        MSG msg;
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
            DispatchMessage(&msg);
        if (GetTickCount() - start > timeoutMs)
            return done();
    }
    return true;
}

// With a wake window the sink is called on that window's thread only,
// whatever thread appended; once the sink is taken away, records wait.
TEST_F(NotificationQueueTest, WithAWakeWindowTheSinkRunsOnItsThreadOnly)
{
    class ThreadSink : public RecordingSink
    {
    public:
        void UpdateBatchStatus(const char* name, long id, long status) override
        {
            threads.push_back(GetCurrentThreadId());
            RecordingSink::UpdateBatchStatus(name, id, status);
        }
        std::vector<DWORD> threads;
    } sink;
    WNDCLASSA windowClass = {};
    windowClass.lpfnWndProc = WakeWindowProc;
    windowClass.hInstance = GetModuleHandle(NULL);
    windowClass.lpszClassName = "QueueTestWake";
    RegisterClassA(&windowClass);
    HWND window = CreateWindowExA(0, "QueueTestWake", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                  windowClass.hInstance, NULL);
    ASSERT_TRUE(window != NULL);
    m_queue.SetSink(&sink, window);
    ASSERT_TRUE(m_queue.StartThread());
    std::thread caller([this] {
        for (int i = 0; i < 3; ++i)
            m_queue.Append(1, "b", i, 4);
    });
    caller.join();
    EXPECT_TRUE(PumpUntil([&] { return sink.Lines().size() == 3; }, 10000));
    EXPECT_EQ(sink.threads, std::vector<DWORD>(3, GetCurrentThreadId()));

    m_queue.SetSink(NULL);
    m_queue.Append(1, "b", 9, 4);
    PumpUntil([] { return false; }, 600);
    EXPECT_EQ(sink.Lines().size(), 3u);
    EXPECT_EQ(m_queue.GetPending(), 1);
    DestroyWindow(window);
}
}  // namespace

namespace
{
// The call-back server: a second start (a reconnect) counts as listening,
// and an endpoint that cannot be taken is a status, not the process's end.
TEST(ConsoleRpcServer, StartsAgainAndRefusesABadEndpointWithAStatus)
{
    const std::string endpoint = "\\pipe\\zqadmin-test-" + std::to_string(GetCurrentProcessId());
    EXPECT_EQ(StartConsoleRpcServer(0, endpoint.c_str()), 0);
    EXPECT_EQ(StartConsoleRpcServer(0, endpoint.c_str()), 0);
    EXPECT_NE(StartConsoleRpcServer(0, "no pipe at all"), 0);
    EXPECT_EQ(StopConsoleRpcServer(), 0);
}

// An endpoint that another process serves (a console on another desktop)
// is not taken, since the server's calls would reach that console only: the
// status says so, and the console's words tell that F5 refreshes.
TEST(ConsoleRpcServer, AnEndpointAnotherProcessServesIsLeftToIt)
{
    const std::string endpoint = "\\pipe\\zqadmin-other-" + std::to_string(GetCurrentProcessId());
    PipedProgram other(ProgramBesideMe("recording_console.exe"), endpoint);
    ASSERT_TRUE(other.Start("listening", 30000));
    const long status = StartConsoleRpcServer(0, endpoint.c_str());
    EXPECT_EQ(status, RPC_S_DUPLICATE_ENDPOINT);
    const std::string said = (LPCTSTR)ServerConnection::GetCallbackText(status);
    EXPECT_NE(said.find("not updated live"), std::string::npos) << said;
    EXPECT_NE(said.find("Refresh (F5)"), std::string::npos) << said;
    other.Kill();
}
}  // namespace
