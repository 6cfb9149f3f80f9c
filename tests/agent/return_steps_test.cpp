// Finished steps going back to their servers: the completed-step queue, the
// links per host and a stand-in server that refuses, dies and comes back.
#include "agent_fixture.h"
#include "agent_test_util.h"
#include "step_images.h"

#include <string>
#include <thread>

namespace {

const char kHost[] = ".";
const char kOtherHost[] = "localhost";
// A restarted server may refuse the first calls on a new binding.
const int kPassesAfterRestart = 3;
// Long enough for a script step's thread to be running its script.
const DWORD kScriptRuns = 500;

class ReturnedSteps : public AgentManagers {
protected:
    ReturnedSteps() : server(Endpoint()) {}
    static std::string Endpoint()
    {
        return "\\pipe\\zqserver-agent-" + std::to_string(GetCurrentProcessId());
    }
    void SetUp() override
    {
        AgentManagers::SetUp();
        ServerLink::SetEndpoint(Endpoint().c_str());
        ASSERT_TRUE(server.Start());
    }
    // Hands a script step from `host` to the process list, as
    // AgentExecuteStep does, and waits until it is finished (with a script
    // that never ends: until it runs); its handle.
    long Hand(const char* host, NeoID id, const char* script = "")
    {
        CNeoLock lock;
        EXPECT_EQ(0, gProcessList->BindServerLink(host));
        int queued = gCompletedQueue->Count();
        CNeoRef<CPProcessScript> step(NewScriptStep(id, "step"));
        step->SetHostName(host);
        step->SetScript(script);
        long handle = gProcessList->Add(step.get());
        EXPECT_NE(0, handle);
        if (*script != 0) {
            CNeoCriticalRelease release;
            Sleep(kScriptRuns);
            return handle;
        }
        for (int i = 0; i < 500 && gCompletedQueue->Count() == queued; ++i) {
            CNeoCriticalRelease release;
            Sleep(10);
        }
        return handle;
    }
    void Pass()
    {
        CNeoLock lock;
        gCompletedQueue->ReturnCompleted();
    }
    int Links()
    {
        CNeoLock lock;
        return gProcessList->ServerLinkCount();
    }

    StandinServer server;
};

TEST_F(ReturnedSteps, EveryStepArrivesOnceLatestFirstAndItsLinkGoesWithTheLast)
{
    for (NeoID id : {1, 2, 3})
        Hand(kHost, id);
    EXPECT_EQ(1, Links());
    Pass();
    EXPECT_EQ("posted 3\nposted 2\nposted 1\n", server.Collect(3, 5000));
    EXPECT_EQ(0, gCompletedQueue->Count());
    EXPECT_EQ(0, Links());
    Pass();
    EXPECT_EQ("", server.Collect(1, 1000));
}

TEST_F(ReturnedSteps, RefusedStepsStayQueuedUntilTheServerTakesThem)
{
    Hand(kHost, 7);
    ASSERT_TRUE(server.SetRefusing(true));
    Pass();
    EXPECT_EQ("refused 7\n", server.Collect(1, 5000));
    EXPECT_EQ(1, gCompletedQueue->Count());
    EXPECT_EQ(1, Links());
    ASSERT_TRUE(server.SetRefusing(false));
    Pass();
    EXPECT_EQ("posted 7\n", server.Collect(1, 5000));
    EXPECT_EQ(0, gCompletedQueue->Count());
    EXPECT_EQ(0, Links());
}

TEST_F(ReturnedSteps, AServerThatDiesAndComesBackGetsEachStepOnce)
{
    struct Case {
        const char* what;
        bool passWhileDown;
    } cases[] = {
        {"the old session dead after a restart", false},
        {"a pass while the server is down", true},
    };
    NeoID id = 10;
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        Hand(kHost, ++id);
        server.Kill();
        if (c.passWhileDown) {
            Pass();
            EXPECT_EQ(1, gCompletedQueue->Count());
        }
        ASSERT_TRUE(server.Start());
        // The queue's passes, a second apart, until the step is taken.
        for (int pass = 0; pass < kPassesAfterRestart && gCompletedQueue->Count() > 0; ++pass) {
            Sleep(CompletedQueueManager::kPeriod);
            Pass();
        }
        EXPECT_EQ("posted " + std::to_string(id) + "\n", server.Collect(2, 3000));
        EXPECT_EQ(0, gCompletedQueue->Count());
    }
}

// A cancel kills a running step, which is never returned; a step that has
// ended is returned all the same, the truth of the run that started it.
TEST_F(ReturnedSteps, ACancelledRunningStepIsNeverReturnedAnEndedOneIsAndLinksArePerHost)
{
    long ended = Hand(kHost, 21);
    Hand(kOtherHost, 22);
    long running = Hand(kHost, 23, "Do\nLoop");
    EXPECT_EQ(2, Links());
    {
        CNeoLock lock;
        gProcessList->CancelStep(ended);
        gProcessList->CancelStep(running);
        EXPECT_EQ(2, gProcessList->Count());
    }
    EXPECT_EQ(2, gCompletedQueue->Count());
    EXPECT_EQ(2, Links());
    Pass();
    EXPECT_EQ("posted 22\nposted 21\n", server.Collect(3, 3000));
    EXPECT_EQ(0, Links());

    // A host's cancel drops its link also without steps.
    CNeoLock lock;
    EXPECT_EQ(0, gProcessList->BindServerLink(kHost));
    EXPECT_EQ(1, gProcessList->ServerLinkCount());
    gProcessList->CancelServerSteps(kHost);
    EXPECT_EQ(0, gProcessList->ServerLinkCount());
}

// A step whose thread runs on, its kill notwithstanding, until the test
// lets it end; its kill says that it came.
class HeldUpStep : public CPProcessBase {
public:
    HeldUpStep(HANDLE release, HANDLE killed) : m_release(release), m_killed(killed) {}
    long Start() override
    {
        CNeoCriticalRelease release;
        WaitForSingleObject(m_release, 10000);
        return 0;
    }
    long Kill() override
    {
        if (m_killed)
            SetEvent(m_killed);
        return 0;
    }

private:
    HANDLE m_release, m_killed;
};

// A cancel of a host's steps waits for each step's thread with the lock
// released, while other calls go on: it ends the steps it found, by their
// handles, and leaves alone a step that came meanwhile, even one at the
// address of a step it found (a new step may be made where one has gone).
TEST_F(ReturnedSteps, ACancelOfAHostsStepsEndsOnlyTheStepsItFound)
{
    HANDLE releaseFirst = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE releaseSecond = CreateEventA(NULL, TRUE, TRUE, NULL);
    HANDLE firstKilled = CreateEventA(NULL, TRUE, FALSE, NULL);
    CNeoRef<HeldUpStep> first(new HeldUpStep(releaseFirst, firstKilled));
    CNeoRef<HeldUpStep> second(new HeldUpStep(releaseSecond, NULL));
    long secondHandle = 0;
    {
        CNeoLock lock;
        ASSERT_EQ(0, gProcessList->BindServerLink(kHost));
        first->SetHostName(kHost);
        second->SetHostName(kHost);
        ASSERT_NE(0, gProcessList->Add(first.get()));
        secondHandle = gProcessList->Add(second.get());
    }
    std::thread cancel([] {
        CNeoLock lock;
        gProcessList->CancelServerSteps(kHost);
    });
    // While the cancel waits for the first step's thread, the second step
    // goes and the same object comes again as a new step.
    ASSERT_EQ(WAIT_OBJECT_0, WaitForSingleObject(firstKilled, 10000));
    long comeAgain = 0;
    {
        CNeoLock lock;
        gProcessList->Remove(second.get());
        comeAgain = gProcessList->Add(second.get());
    }
    SetEvent(releaseFirst);
    cancel.join();
    {
        CNeoLock lock;
        EXPECT_TRUE(gProcessList->FindStep(secondHandle) == NULL);
        EXPECT_TRUE(gProcessList->FindStep(comeAgain) == second.get())
            << "the cancel ended a step it had not found";
    }
    for (HANDLE event : {releaseFirst, releaseSecond, firstKilled})
        CloseHandle(event);
}

// A cancel that comes before a script step's thread has begun (the thread
// waits for the lock that the cancel holds) ends the step: it does not run
// on to be returned as though no cancel had come.
TEST_F(ReturnedSteps, AScriptStepCancelledBeforeItsThreadBeganIsNeverReturned)
{
    {
        CNeoLock lock;
        ASSERT_EQ(0, gProcessList->BindServerLink(kHost));
        CNeoRef<CPProcessScript> step(NewScriptStep(41, "cancelled at once"));
        step->SetHostName(kHost);
        long handle = gProcessList->Add(step.get());
        gProcessList->CancelStep(handle);
    }
    Sleep(kScriptRuns);  // past the end of a step that ran on
    EXPECT_EQ(0, gCompletedQueue->Count());
    Pass();
    EXPECT_EQ("", server.Collect(1, 1000));
}

TEST_F(ReturnedSteps, AStoppedListTakesNoStepAndHandlesAreNeverReused)
{
    CNeoLock lock;
    CNeoRef<CPProcessScript> first(NewScriptStep(31, "first"));
    CNeoRef<CPProcessScript> second(NewScriptStep(32, "second"));
    // Running when it is cancelled: an ended step would stay until returned.
    first->SetScript("Do\nLoop");
    long firstHandle = gProcessList->Add(first.get());
    {
        CNeoCriticalRelease release;
        Sleep(kScriptRuns);
    }
    gProcessList->CancelStep(firstHandle);
    long secondHandle = gProcessList->Add(second.get());
    EXPECT_NE(0, firstHandle);
    EXPECT_NE(firstHandle, secondHandle);
    EXPECT_TRUE(gProcessList->FindStep(firstHandle) == NULL);
    gProcessList->Stop();
    EXPECT_TRUE(gProcessList->IsStopping());
    EXPECT_EQ(0, gProcessList->Add(first.get()));
}

}  // namespace
