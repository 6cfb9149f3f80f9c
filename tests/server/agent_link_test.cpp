// AgentLink against stand-in agents (standin_agent.exe) on pipes of this
// process's own, alone and as the transport through which steps are placed.
#include "engine_fixture.h"
#include "peer_programs.h"

#include <server/agent_link.h>

#include <processes.h>
#include <wait_bound.h>

#include <atomic>
#include <functional>
#include <memory>
#include <thread>

namespace {

const long kAccepts = 0;
const long kFirstHandle = 700;
const long kNearLoad = 10;
const long kFarLoad = 30;
const DWORD kStartWait = 20000;
// The calls' bound in these tests.
const DWORD kShortBound = 500;
const DWORD kStillWaiting = 0xFFFFFFFF;

// A stand-in agent on its own pipe with a load and an answer to steps.
class StandInProgram {
public:
    StandInProgram(const std::string& name, long load, long executeStatus, long firstHandle)
        : endpoint(TestPipe(name)),
          program(ProgramBesideMe("standin_agent.exe"),
                  endpoint + " " + std::to_string(load) + " " + std::to_string(executeStatus) +
                      " " + std::to_string(firstHandle))
    {
    }
    bool Start() { return program.Start("ready", kStartWait); }
    // What it printed, all calls answered.
    std::vector<std::string> Calls() { return QuitAndCollect(program); }
    // Only its "execute" lines.
    std::vector<std::string> Executions()
    {
        std::vector<std::string> executed;
        for (const std::string& line : Calls())
            if (line.rfind("execute", 0) == 0)
                executed.push_back(line);
        return executed;
    }

    std::string endpoint;
    PipedProgram program;
};

// A step as CPAgent::CreateProcess hands it over: a free object.
CNeoRef<CPProcessBase> FreeStep(const char* name)
{
    CPProcessExe* step = new CPProcessExe;
    step->SetName(name);
    return CNeoRef<CPProcessBase>(step);
}

TEST(AgentLinkAlone, BindFailuresLeaveTheLinkUnboundWithoutRaising)
{
    struct Case {
        const char* what;
        std::string host;
        std::string endpoint;
    } cases[] = {
        {"nothing listens", "alpha", TestPipe("nobody")},
        {"host name too long", std::string(AgentLink::kMaxHostName + 1, 'h'), TestPipe("nobody")},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        AgentLink link;
        RPC_STATUS status = RPC_S_OK;
        EXPECT_NO_THROW(status = link.Bind(c.host.c_str(), c.endpoint.c_str()));
        EXPECT_NE(status, RPC_S_OK);
        EXPECT_FALSE(link.IsBound());
        EXPECT_EQ(link.GetHostName(), "");
    }
}

TEST(AgentLinkAlone, BindingAgainClosesTheFirstSession)
{
    StandInProgram agent("twice", kNearLoad, kAccepts, kFirstHandle);
    ASSERT_TRUE(agent.Start());
    {
        AgentLink link;
        ASSERT_EQ(link.Bind("alpha", agent.endpoint.c_str()), RPC_S_OK);
        ASSERT_EQ(link.Bind("beta", agent.endpoint.c_str()), RPC_S_OK);
        EXPECT_TRUE(link.IsBound());
        EXPECT_EQ(link.GetHostName(), "beta");
        EXPECT_EQ(link.GetLoad(), kNearLoad);
    }
    EXPECT_EQ(Rows(agent.Calls()), "open\nclose\nopen\nclose\n");
}

TEST(AgentLinkAlone, ExecuteStepAnswersTheHandleOrThrowsTheAgentsStatus)
{
    InMemoryDatabase keys;  // the server's index keys, for the step's image
    struct Case {
        long status;
        const char* calls;
    } cases[] = {
        {kAccepts, "open\nexecute nightly copy\ncancel 700\nclose\n"},
        {kAgentCannotCallBack, "open\nexecute nightly copy\nclose\n"},
        {kAgentStopping, "open\nexecute nightly copy\nclose\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(testing::Message() << "agent status " << c.status);
        StandInProgram agent("execute", kNearLoad, c.status, kFirstHandle);
        ASSERT_TRUE(agent.Start());
        {
            CNeoLock lock;  // callers encode the step under the lock
            AgentLink link;
            ASSERT_EQ(link.Bind("alpha", agent.endpoint.c_str()), RPC_S_OK);
            CNeoRef<CPProcessBase> step = FreeStep("nightly copy");
            long thrown = kAccepts;
            long handle = 0;
            try {
                handle = link.ExecuteStep(step.get());
            } catch (long status) {
                thrown = status;
            }
            EXPECT_EQ(thrown, c.status);
            if (c.status == kAccepts) {
                EXPECT_EQ(handle, kFirstHandle);
                EXPECT_EQ(link.CancelStep(handle), kStatusDone);
            }
            // The step goes back out of the link's private image.
            EXPECT_EQ(step->getDatabase(), nullptr);
        }
        EXPECT_EQ(Rows(agent.Calls()), c.calls);
    }
}

// A link asks an agent which of this server's steps it holds, and has it
// cancel the steps of this server's earlier processes only; an agent older
// than these calls is asked what it knows: its handles, and to cancel every
// step of this server.
TEST(AgentLinkAlone, AnAgentOlderThanTheCallsIsAskedWhatItKnows)
{
    char name[MAX_COMPUTERNAME_LENGTH + 1] = "";
    DWORD length = sizeof name;
    GetComputerNameA(name, &length);
    const std::string server = std::string("\\\\") + name;
    struct Case {
        const char* what;
        const char* act;
        BOOL saysHeld;
        std::string calls;
    } cases[] = {
        {"a new agent", "act new", TRUE,
         "open\nping\ncancel steps of " + server + " but " +
             std::to_string(ServerIncarnation()) + "'s\nclose\n"},
        {"an older agent", "act old", FALSE,
         "open\ntoo old for AgentHeldSteps\nping\ntoo old for "
         "AgentCancelEarlierServerSteps\ncancel steps of " + server + "\nclose\n"},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInProgram agent("older", kNearLoad, kAccepts, kFirstHandle);
        ASSERT_TRUE(agent.Start());
        agent.program.Send(c.act);
        ASSERT_FALSE(agent.program.WaitForLine("acting", kStartWait).empty());
        {
            AgentLink link;
            ASSERT_EQ(link.Bind("alpha", agent.endpoint.c_str()), RPC_S_OK);
            AgentHolding holding = link.Ping();
            EXPECT_EQ(holding.saysHeld, c.saysHeld);
            EXPECT_FALSE(holding.handedOut.Known());
            EXPECT_EQ(link.CancelServerSteps(), kStatusDone);
        }
        EXPECT_EQ(Rows(agent.Calls()), c.calls);
    }
}

// The code a link's call answers, or its AgentUnreachable code (the agent's
// refusal as the status it threw). A call that stays away far past the
// bound is a failure: the agent is thawed so that it ends.
DWORD CallOutcome(StandInProgram& agent, const std::function<void()>& call)
{
    std::atomic<DWORD> outcome{kStillWaiting};
    std::thread caller([&] {
        CNeoLock lock;  // callers encode a step under the lock
        try {
            call();
            outcome = 0;
        } catch (const AgentUnreachable& e) {
            outcome = e.code;
        } catch (long status) {
            outcome = (DWORD)status;
        }
    });
    for (DWORD start = GetTickCount();
         outcome == kStillWaiting && GetTickCount() - start < WaitBound(10 * kShortBound);)
        Sleep(10);
    if (outcome == kStillWaiting) {
        ADD_FAILURE() << "the call still waits for the agent";
        agent.program.Send("thaw");
    }
    caller.join();
    return outcome;
}

// A call that the agent takes and does not answer is given up at the bound
// and fails as not answered; until the agent answers that call, no other
// call goes to it (it would only wait again), from this link or another.
// Once it answers, calls go through again, and a step it took after its
// hand-over was given up is cancelled there: no one watches it.
TEST(AgentLinkAlone, ACallTheAgentDoesNotAnswerIsGivenUpAndNoOtherWaitsForIt)
{
    InMemoryDatabase keys;  // the server's index keys, for the step's image
    CNeoRef<CPProcessBase> step = FreeStep("nightly copy");
    AgentLink::SetCallBound(kShortBound);
    StandInProgram agent("frozen", kNearLoad, kAccepts, kFirstHandle);
    ASSERT_TRUE(agent.Start());
    // What it printed from here on, up to the line `last`.
    auto linesUntil = [&](const std::string& last) {
        std::string lines;
        for (std::string line; lines.empty() || line != last;) {
            line = agent.program.WaitForLine("", kStartWait);
            if (line.empty())
                return lines + "(nothing more)\n";
            lines += line + "\n";
        }
        return lines;
    };
    AgentLink link, other;
    ASSERT_EQ(link.Bind("alpha", agent.endpoint.c_str()), RPC_S_OK);
    agent.program.Send("freeze");
    EXPECT_EQ(linesUntil("frozen"), "open\nfrozen\n");
    EXPECT_EQ(CallOutcome(agent, [&] { link.Ping(); }), (DWORD)ERROR_TIMEOUT);
    EXPECT_FALSE(link.IsBound());
    struct Call {
        const char* what;
        std::function<void()> call;
    } unasked[] = {
        {"bind", [&] { throw AgentUnreachable{(DWORD)other.Bind("alpha", agent.endpoint.c_str())}; }},
        {"load", [&] { link.GetLoad(); }},
        {"cancel", [&] { link.CancelStep(kFirstHandle); }},
    };
    for (const Call& c : unasked) {
        SCOPED_TRACE(c.what);
        EXPECT_EQ(CallOutcome(agent, c.call), (DWORD)ERROR_TIMEOUT);
    }
    agent.program.Send("thaw");
    EXPECT_EQ(linesUntil("thawed"), "ping\nthawed\n");
    // Calls go to it again once the ping given up has its answer.
    RPC_STATUS bound = ERROR_TIMEOUT;
    for (DWORD start = GetTickCount();
         bound == ERROR_TIMEOUT && GetTickCount() - start < WaitBound(kStartWait); Sleep(20))
        bound = other.Bind("alpha", agent.endpoint.c_str());
    ASSERT_EQ(bound, RPC_S_OK);
    EXPECT_EQ(other.GetLoad(), kNearLoad);
    agent.program.Send("freeze");
    EXPECT_EQ(linesUntil("frozen"), "open\nfrozen\n");
    EXPECT_EQ(CallOutcome(agent, [&] { other.ExecuteStep(step.get()); }), (DWORD)ERROR_TIMEOUT);
    agent.program.Send("thaw");
    EXPECT_EQ(linesUntil("cancel " + std::to_string(kFirstHandle)),
              "execute nightly copy\nthawed\ncancel 700\n");
    AgentLink::SetCallBound(0);
}

// The server's own agent link, with each host's pipe given by the test. No
// host has a service that could be started here.
class MappedAgentLinks : public AgentLinkTransport {
public:
    std::map<std::string, std::string> endpoints;
    virtual BOOL StartAgentService(const char*) { return FALSE; }

protected:
    virtual std::string EndpointOf(const char* host)
    {
        auto mapped = endpoints.find(host);
        return mapped == endpoints.end() ? TestPipe("nobody") : mapped->second;
    }
};

// Agents "near", "far" and "silent" (no agent listens there), reached
// through real agent links; each run places one step allowed on all three.
class LinkedAgentChoice : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        SetAgentTransport(&m_links);
        m_links.endpoints["silent"] = TestPipe("silent");
        for (const char* host : {"near", "far", "silent"})
            m_agentIDs[host] = AddAgent(host);
    }

    // Starts a new Queued batch whose step may run on the three agents, runs
    // one pass of the step queue and returns the step's run instance.
    CNeoRef<CPProcessBase> PlaceStep(const char* batchName)
    {
        NeoID batch = AddBatch(batchName, kBatchQueued);
        NeoID trigger = AddScheduleTrigger(batch, 9, 0);
        NeoID step = AddStep(batch, "placed");
        {
            CNeoRef<CPProcessBase> definition(Step(step));
            definition->GetAllowedAgents().RemoveAll();
            for (const char* host : {"near", "far", "silent"})
                definition->GetAllowedAgents().Append(
                    Find<CPPersistBase>(kClassAgent, m_agentIDs[host]).get());
        }
        AddLink(batch, trigger, step, {});
        Tick(3);
        DispatchQueued();
        CNeoFoundObjects steps;
        FindChildren(db(), kClassProcessBase, batch, TRUE, &steps);
        for (int i = 0; i < steps.GetSize(); ++i)
            if (steps.at<CPProcessBase>(i)->GetRunInstance() == 1)
                return Step(steps.at<CPProcessBase>(i)->getID());
        return CNeoRef<CPProcessBase>();
    }

    MappedAgentLinks m_links;
    std::map<std::string, NeoID> m_agentIDs;
};

TEST_F(LinkedAgentChoice, LeastLoadedAgentIsTriedFirstAndARefusalMovesToTheNext)
{
    const long kNearHandle = 100, kFarHandle = 200;
    struct Case {
        const char* what;
        long nearStatus;
        const char* nearExecutions;
        const char* farExecutions;
        const char* placedOn;
        long handle;
    } cases[] = {
        {"near takes it", kAccepts, "execute placed\n", "", "near", kNearHandle},
        {"near cannot call back", kAgentCannotCallBack, "execute placed\n", "execute placed\n",
         "far", kFarHandle},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        StandInProgram nearAgent("near", kNearLoad, c.nearStatus, kNearHandle);
        StandInProgram farAgent("far", kFarLoad, kAccepts, kFarHandle);
        ASSERT_TRUE(nearAgent.Start());
        ASSERT_TRUE(farAgent.Start());
        m_links.endpoints["near"] = nearAgent.endpoint;
        m_links.endpoints["far"] = farAgent.endpoint;

        CNeoRef<CPProcessBase> instance = PlaceStep(c.what);
        ASSERT_TRUE(instance);
        EXPECT_EQ(instance->GetAgentStepHandle(), c.handle);
        EXPECT_EQ(instance->GetAgentID(), m_agentIDs[c.placedOn]);
        EXPECT_EQ(instance->GetRunState(), kStepRunning);
        EXPECT_EQ(Rows(nearAgent.Executions()), c.nearExecutions);
        EXPECT_EQ(Rows(farAgent.Executions()), c.farExecutions);
    }
}

}  // namespace
