// A script step that waits inside an automation call (a mail sent to an SMTP
// peer that never answers) holds up neither the agent's procedures nor its
// other steps, and is cancelled like any running step.
#include <winsock2.h>

#include "agent_fixture.h"
#include "automation.h"
#include "components.h"
#include "scripted_peer.h"
#include "wait_bound.h"

#include <service/remote_call.h>

#include <mutex>
#include <string>
#include <thread>
#include <vector>

namespace
{

// What the test records, in the order it happens.
const char kSecondStepAccepted[] = "second step accepted";
const char kStuckStepCancelled[] = "stuck step cancelled";
const char kPeerReleased[] = "peer released";

// How long the peer stalls at most: the stuck call ends then, whatever the
// agent did, so that a test of a faulty agent ends too.
const DWORD kLongestStall = 30000;
// Bounds of the waits for what the agent's threads do.
const DWORD kConnectWait = 30000;
const DWORD kStepEndWait = 60000;

// An SMTP peer on a loopback port that accepts one connection and says
// nothing until it is released.
class StallingPeer
{
public:
    StallingPeer()
    {
        m_listener = ListenOnLoopback(m_port);
        m_connected = CreateEventA(NULL, TRUE, FALSE, NULL);
        m_released = CreateEventA(NULL, TRUE, FALSE, NULL);
        m_thread = std::thread([this] {
            SOCKET client = accept(m_listener, NULL, NULL);
            SetEvent(m_connected);
            WaitForSingleObject(m_released, INFINITE);
            closesocket(client);
        });
    }
    ~StallingPeer()
    {
        SetEvent(m_released);
        closesocket(m_listener);  // ends an accept that never got a client
        m_thread.join();
        CloseHandle(m_connected);
        CloseHandle(m_released);
    }
    int Port() const { return m_port; }
    bool WaitUntilConnected(DWORD ms) { return WaitForSingleObject(m_connected, ms) == 0; }
    void Release() { SetEvent(m_released); }

private:
    SOCKET m_listener;
    unsigned short m_port = 0;
    HANDLE m_connected;
    HANDLE m_released;
    std::thread m_thread;
};

class Events
{
public:
    void Add(const char* name)
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        m_names.push_back(name);
    }
    std::vector<std::string> Names()
    {
        std::lock_guard<std::mutex> lock(m_mutex);
        return m_names;
    }

private:
    std::mutex m_mutex;
    std::vector<std::string> m_names;
};

CPProcessScript* NewScriptStep(const std::string& script)
{
    CPProcessScript* step = static_cast<CPProcessScript*>(CPProcessScript::Create());
    step->SetName("script");
    step->SetScript(script.c_str());
    step->SetCaptureOptions(kCaptureStdOut);
    return step;
}

// Runs a body as the agent's remote procedures do, under their guard.
template <class Body>
void AsRemoteProcedure(Body body)
{
    EXPECT_EQ(0, MediatedCall(body));
}

// Whether a step's thread has ended its run: the output it printed is
// collected at the end, under the library lock, with the completion.
bool WaitForCollectedOutput(CPProcessBase* step)
{
    for (DWORD start = GetTickCount(); GetTickCount() - start < WaitBound(kStepEndWait); Sleep(50)) {
        CNeoLock lock;
        if (!step->GetStandardOutput().IsEmpty())
            return true;
    }
    return false;
}

class ScriptWait : public AgentManagers
{
protected:
    static void SetUpTestSuite()
    {
        for (const ComponentFacts& component : AllComponents()) {
            if (strcmp(component.library, "ZQEMAILLib") == 0) {
                ASSERT_EQ(0, Regsvr32(component.dll, false));
            }
        }
    }
};

TEST_F(ScriptWait, AStepStuckInACallLetsOthersStartAndIsCancelled)
{
    StallingPeer peer;
    CNeoRef<CPProcessScript> stuck(NewScriptStep(
        "Print \"sending\"\n"
        "Set message = CreateObject(\"ZQMail.ZQMessage\")\n"
        "message.From = \"ann@x.test\"\n"
        "message.AddToRecipient \"bob@x.test\"\n"
        "Set mail = CreateObject(\"ZQMail.SMTP\")\n"
        "sent = mail.SendMessage(\"127.0.0.1\", " +
        std::to_string(peer.Port()) + ", message)\n"));
    CNeoRef<CPProcessScript> second(NewScriptStep("Print \"second\""));

    long stuckHandle = 0;
    AsRemoteProcedure([&] { stuckHandle = gProcessList->Add(stuck.get()); });
    ASSERT_NE(0, stuckHandle);
    ASSERT_TRUE(peer.WaitUntilConnected(kConnectWait)) << "the script never called the peer";

    Events events;
    std::once_flag released;
    auto release = [&] {
        std::call_once(released, [&] {
            events.Add(kPeerReleased);
            peer.Release();
        });
    };
    HANDLE done = CreateEventA(NULL, TRUE, FALSE, NULL);
    std::thread watchdog([&] {
        if (WaitForSingleObject(done, kLongestStall) != WAIT_OBJECT_0)
            release();
    });
    AsRemoteProcedure([&] {
        if (gProcessList->Add(second.get()))
            events.Add(kSecondStepAccepted);
    });
    AsRemoteProcedure([&] {
        gProcessList->CancelStep(stuckHandle);
        events.Add(kStuckStepCancelled);
    });
    release();
    SetEvent(done);
    watchdog.join();
    CloseHandle(done);

    const std::vector<std::string> expected = {kSecondStepAccepted, kStuckStepCancelled,
                                               kPeerReleased};
    EXPECT_EQ(expected, events.Names());

    // Both runs end; only the step that was not cancelled is completed.
    ASSERT_TRUE(WaitForCollectedOutput(stuck.get()));
    ASSERT_TRUE(WaitForCollectedOutput(second.get()));
    CNeoLock lock;
    EXPECT_EQ(1, gCompletedQueue->Count());
    gCompletedQueue->Remove(stuck.get());
    EXPECT_EQ(1, gCompletedQueue->Count());
    gCompletedQueue->Remove(second.get());
}

}  // namespace
