#include <agent/agent_service.h>

#include <agent/agent_rpc.h>
#include <agent/announce.h>
#include <agent/completed_queue.h>
#include <agent/load_statistics.h>
#include <agent/process_list.h>

#include <model/persist_base.h>

#include <service/pipe_listener.h>

#include <stdio.h>

namespace
{
const char kAnnouncementSlot[] = "zqbrowser1";
}  // namespace

const ServiceConstants AgentService::kConstants = {
    "zqagent",
    "Vantorel Agent",
    "RpcSs",
    "The Vantorel agent was started.",
    "The Vantorel agent is shutting down.",
    "The Vantorel agent was stopped.",
};

HANDLE AgentStopEvent()
{
    static HANDLE stopEvent = CreateEventA(NULL, FALSE, FALSE, NULL);
    return stopEvent;
}

AgentApp::AgentApp() : m_formats{NULL, NULL} {}

AgentApp::~AgentApp()
{
    delete m_formats[0];
    delete m_formats[1];
}

CNeoFormat* AgentApp::GetFormat(short kind)
{
    if (kind != 0 && kind != 1)
        return NULL;
    CNeoFormat*& format = m_formats[kind];
    if (!format)
        format = new CNeoFormat(kind, 1280, 1, 1, 1, 1, 16, 6, 4, 4, 4);
    format->setKind(kind);
    return format;
}

AgentService::AgentService()
    : ServiceShell(kConstants, AgentServiceMain,
                   SERVICE_ACCEPT_STOP | SERVICE_ACCEPT_PAUSE_CONTINUE | SERVICE_ACCEPT_SHUTDOWN,
                   5000)
{
}

BOOL AgentService::OnInit()
{
    return TRUE;
}

void AgentService::OnStop()
{
    SetEvent(AgentStopEvent());
}

namespace
{

// Serves the agent's pipe once this program holds it: announces the start,
// then listens. FALSE while another program holds the pipe: an agent that
// is still ending, or a second one that runs. The first refusal says so.
BOOL ServeOnceClaimed(BOOL* told)
{
    // Only the program that holds the agent's pipe makes itself known: a
    // second one would tell servers that the agent started anew, ending the
    // steps of the one that runs, and at its stop that it left. It announces
    // its start once it holds the pipe and before it listens, so that a
    // server hears of the start before this agent can take a step from it.
    if (!ClaimPipeEndpoint(AGENT_PIPE_ENDPOINT)) {
        if (!*told) {
            CString text;
            text.Format("Another Vantorel agent serves %s on this computer: this one takes no "
                        "steps and does not announce itself until that one has ended.",
                        AGENT_PIPE_ENDPOINT);
            ServiceShell::Instance()->LogEvent(EVENTLOG_WARNING_TYPE, text);
            *told = TRUE;
        }
        return FALSE;
    }
    gAnnouncer->Start(kAnnouncementSlot);
    RPC_STATUS status;
    {
        CNeoCriticalRelease release;
        status = StartAgentRpcServer();
    }
    if (status != RPC_S_OK) {
        // The agent runs on without remote procedures; say why.
        CString text;
        text.Format("The listener on %s could not start (RPC status %ld).", AGENT_PIPE_ENDPOINT,
                    (long)status);
        ServiceShell::Instance()->LogEvent(EVENTLOG_ERROR_TYPE, text);
    }
    return TRUE;
}

// Starts the managers; TRUE when this program serves the agent's pipe.
BOOL StartManagers(BOOL* told)
{
    gCompletedQueue->Start();
    BOOL serving = ServeOnceClaimed(told);
    SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOGPFAULTERRORBOX | SEM_NOOPENFILEERRORBOX);
    gStatistics->Start();
    return serving;
}

void StopManagers()
{
    gStatistics->Stop();
    gAnnouncer->Stop();
    gProcessList->Stop();
    gCompletedQueue->Stop();
    StopAgentRpcServer();
}

template <class Manager>
void DeleteManager(Manager*& manager)
{
    Manager* deleted = manager;
    manager = NULL;
    delete deleted;
}

}  // namespace

unsigned __stdcall AgentServiceMain(void*)
{
    HANDLE stop = AgentStopEvent();
    // A stop during the wait ends it early and stays set, so the agent
    // starts everything and stops at once, within the shell's wait hint.
    if (WaitForSingleObject(stop, AgentService::kStartDelay) == WAIT_OBJECT_0)
        SetEvent(stop);
    AgentApp* app = new AgentApp;
    gProcessList = new ProcessListManager;
    gCompletedQueue = new CompletedQueueManager;
    gAnnouncer = new AgentAnnounceManager;
    gStatistics = new PerformanceStatisticsManager;

    // The service thread is a database thread: it holds the library lock
    // except where it waits.
    CNeoThreadMFC thread(GetCurrentThread(), GetCurrentThreadId(), NULL, NULL, 0, 0);
    thread.handleSwapIn();
    {
        CNeoLock lock;
        gNeoDatabase = NULL;
        RegisterAgentKeys();
        // The pipe is claimed again every kClaimPeriod until this program
        // holds it.
        BOOL told = FALSE;
        BOOL serving = StartManagers(&told);
        for (;;) {
            app->OnIdle(2);
            DWORD woke;
            {
                CNeoCriticalRelease release;
                woke = WaitForSingleObject(stop, serving ? AgentService::kIdlePeriod
                                                         : AgentService::kClaimPeriod);
            }
            if (woke != WAIT_OBJECT_0 && !serving)
                serving = ServeOnceClaimed(&told);
            if (woke == WAIT_OBJECT_0)
                break;
        }
        StopManagers();
        DeleteManager(app);
        DeleteManager(gProcessList);
        DeleteManager(gCompletedQueue);
        DeleteManager(gAnnouncer);
        DeleteManager(gStatistics);
    }
    thread.handleSwapOut();
    return 0;
}
