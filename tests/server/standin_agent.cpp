// A stand-in for zqagent towards the server: it serves AgentInterface on the
// endpoint of its first argument, reports the load of its second argument,
// answers AgentExecuteStep with the status of its third (0: it takes the step
// and hands out handles from its fourth argument on). It prints "ready" once
// it listens, then one line per call: "open", "close", "execute <step name>",
// "cancel <handle>" and "ping", until its standard input closes or says
// "quit". After "freeze" it takes each call and answers none, as an agent
// whose process was stopped, until "thaw"; it says "frozen" and "thawed".
// AgentPing and AgentReserved (the server's ping, which it answers with
// zeros: it does not say which handles it handed out) each say "ping"; after
// "hold pings" it answers neither (and says "pings held"). After "refuse
// cancels" each AgentCancelStep fails (it says "cancel refused <handle>")
// until "take cancels"; it says "cancels refused" and "cancels taken".
// "return CODE" returns the last step it took to its server as finished with
// that exit code, as an agent returns a finished step, and says "returned"
// with the server's status. After "hold executes" it answers no
// AgentExecuteStep (and says "executes held"), as an agent that has started
// the step and not yet answered, until "answer executes" ("executes
// answered"). AgentCancelServerSteps says "cancel steps of <host>", and
// AgentCancelEarlierServerSteps "cancel steps of <host> but <incarnation>'s";
// AgentHeldSteps says "ping" and answers zeros and no step, as AgentReserved
// does. After "act old" it fails these two as an agent older than them does
// (it says "too old for <call>"), until "act new"; it says "acting old" and
// "acting new".
#include <agent/server_link.h>
#include <model/object_stream.h>
#include <model/persist_base.h>
#include <model/steps.h>

#include <agent_interface.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <memory>
#include <string>
#include <vector>

namespace
{

CRITICAL_SECTION gLock;
long gLoad = 0;
long gExecuteStatus = 0;
long gNextHandle = 1;
// Set while calls are answered; and while pings are.
HANDLE gAnswering = CreateEventA(NULL, TRUE, TRUE, NULL);
HANDLE gAnsweringPings = CreateEventA(NULL, TRUE, TRUE, NULL);
HANDLE gAnsweringExecutes = CreateEventA(NULL, TRUE, TRUE, NULL);
volatile LONG gRefusingCancels = 0;
volatile LONG gActingOld = 0;
// The last step taken, as it came, and the server it came from (under gLock).
std::vector<BYTE> gLastStep;
std::string gLastHost;

// Holds a call while frozen.
void Hold()
{
    WaitForSingleObject(gAnswering, INFINITE);
}

// Says that a call came, and holds it while frozen.
void Say(const std::string& line)
{
    EnterCriticalSection(&gLock);
    printf("%s\n", line.c_str());
    fflush(stdout);
    LeaveCriticalSection(&gLock);
    Hold();
}

// The name of the first step in an object stream; empty when there is none.
std::string StepName(const RpcBlob* blob)
{
    if (blob == NULL || blob->size == 0 || blob->data == NULL)
        return "";
    CNeoLock lock;
    CNeoMemLocation location;
    CNeoDatabase image;
    image.setLocation(&location);
    std::string name;
    try {
        ResetImage(&image);
        LoadImage(&image, blob->data, blob->size);
        CFocusDatabases focus(&image, &image);
        std::unique_ptr<CNeoIndexIterator> steps(image.getIterator(kClassProcessBase, NULL));
        CNeoRef<CPProcessBase> step(static_cast<CPProcessBase*>(steps->first()));
        if (step)
            name = (const char*)step->GetName();
    } catch (CNeoException* e) {
        e->Delete();
    }
    image.close(FALSE);
    return name;
}

}  // namespace

void __RPC_USER AgentSessionRundown(AgentSessionContext context)
{
    delete static_cast<char*>(context);
}

LONG AgentOpenSession(handle_t, AgentSessionContext* context, RpcBlob*, LONG* status)
{
    *context = new char(0);
    *status = 0;
    Say("open");
    return 0;
}

LONG AgentCloseSession(handle_t, AgentSessionContext* context)
{
    delete static_cast<char*>(*context);
    *context = NULL;
    Say("close");
    return 0;
}

LONG AgentExecuteStep(handle_t, const char* host, RpcBlob* step, LONG* handle, LONG* status)
{
    EnterCriticalSection(&gLock);
    gLastHost = host ? host : "";
    gLastStep.assign(step && step->data ? step->data : NULL,
                     step && step->data ? step->data + step->size : NULL);
    LeaveCriticalSection(&gLock);
    Say("execute " + StepName(step));
    WaitForSingleObject(gAnsweringExecutes, INFINITE);
    *status = gExecuteStatus;
    *handle = gExecuteStatus == 0 ? InterlockedIncrement(&gNextHandle) - 1 : 0;
    return 0;
}

LONG AgentCancelStep(handle_t, LONG handle, LONG* status)
{
    if (gRefusingCancels) {
        Say("cancel refused " + std::to_string(handle));
        RpcRaiseException(RPC_S_CALL_FAILED);
    }
    Say("cancel " + std::to_string(handle));
    *status = 0;
    return 0;
}

LONG AgentCancelServerSteps(handle_t, const char* host, LONG* status)
{
    Say(std::string("cancel steps of ") + (host ? host : ""));
    *status = 0;
    return 0;
}

// An agent older than the call does not know it.
void FailIfActingOld(const char* call)
{
    if (gActingOld) {
        Say(std::string("too old for ") + call);
        RpcRaiseException(RPC_S_PROCNUM_OUT_OF_RANGE);
    }
}

LONG AgentCancelEarlierServerSteps(handle_t, const char* host, LONG incarnation, LONG* status)
{
    FailIfActingOld("AgentCancelEarlierServerSteps");
    Say(std::string("cancel steps of ") + (host ? host : "") + " but " +
        std::to_string(incarnation) + "'s");
    *status = 0;
    return 0;
}

// Says that a ping came, and holds it while pings are held.
void HoldPing()
{
    Say("ping");
    WaitForSingleObject(gAnsweringPings, INFINITE);
}

LONG AgentPing(handle_t, LONG* alive, LONG* reserved)
{
    HoldPing();
    *alive = 1;
    *reserved = 0;
    return 0;
}

LONG AgentReserved(handle_t, AgentReservedPair* reserved)
{
    HoldPing();
    reserved->first = 0;
    reserved->second = 0;
    return 0;
}

LONG AgentHeldSteps(handle_t, const char*, AgentReservedPair* handedOut, RpcBlob* held,
                    LONG* status)
{
    FailIfActingOld("AgentHeldSteps");
    HoldPing();
    handedOut->first = 0;
    handedOut->second = 0;
    held->size = 0;
    held->data = NULL;
    *status = 0;
    return 0;
}

LONG AgentGetLoad(handle_t, AgentSessionContext*, LONG* load)
{
    Hold();
    *load = gLoad;
    return 0;
}

// Returns the last step taken, finished with the exit code: the server's
// status, or -1 when there is none.
long ReturnLastStep(unsigned long exitCode)
{
    EnterCriticalSection(&gLock);
    std::vector<BYTE> taken = gLastStep;
    std::string host = gLastHost;
    LeaveCriticalSection(&gLock);
    std::vector<BYTE> finished;
    long stepID = 0;
    {
        CNeoLock lock;
        CNeoMemLocation location;
        CNeoDatabase image;
        image.setLocation(&location);
        try {
            ResetImage(&image);
            LoadImage(&image, taken.data(), (unsigned long)taken.size());
            CFocusDatabases focus(&image, &image);
            std::unique_ptr<CNeoIndexIterator> steps(image.getIterator(kClassProcessBase, NULL));
            CNeoRef<CPProcessBase> step(static_cast<CPProcessBase*>(steps->first()));
            if (step) {
                step->SetExitCode(exitCode);
                step->setDirty(kNeoChanged);
                stepID = step->getID();
                unsigned long length = 0;
                const BYTE* bytes = GetImageBytes(&image, &length);
                finished.assign(bytes, bytes + length);
            }
        } catch (CNeoException* e) {
            e->Delete();
        }
        image.close(FALSE);
    }
    if (stepID == 0)
        return -1;
    ServerLink server(host.c_str());
    long status = server.ReturnStep(stepID, finished.data(), (unsigned long)finished.size());
    server.Unbind();
    return status;
}

int main(int argc, char** argv)
{
    if (argc != 5)
        return 2;
    gLoad = atol(argv[2]);
    gExecuteStatus = atol(argv[3]);
    gNextHandle = atol(argv[4]);
    InitializeCriticalSection(&gLock);
    RegisterAgentKeys();
    if (RpcServerUseProtseqEpA((RPC_CSTR) "ncacn_np", 20, (RPC_CSTR)argv[1], NULL) != RPC_S_OK ||
        RpcServerRegisterIf(AgentInterface_v1_0_s_ifspec, NULL, NULL) != RPC_S_OK ||
        RpcServerListen(1, 20, TRUE) != RPC_S_OK)
        return 3;
    Say("ready");
    char line[64];
    while (fgets(line, sizeof line, stdin) && strncmp(line, "quit", 4) != 0) {
        if (strncmp(line, "freeze", 6) == 0) {
            ResetEvent(gAnswering);
            printf("frozen\n");
        } else if (strncmp(line, "thaw", 4) == 0) {
            SetEvent(gAnswering);
            printf("thawed\n");
        } else if (strncmp(line, "hold pings", 10) == 0) {
            ResetEvent(gAnsweringPings);
            printf("pings held\n");
        } else if (strncmp(line, "hold executes", 13) == 0) {
            ResetEvent(gAnsweringExecutes);
            printf("executes held\n");
        } else if (strncmp(line, "answer executes", 15) == 0) {
            SetEvent(gAnsweringExecutes);
            printf("executes answered\n");
        } else if (strncmp(line, "refuse cancels", 14) == 0) {
            gRefusingCancels = 1;
            printf("cancels refused\n");
        } else if (strncmp(line, "take cancels", 12) == 0) {
            gRefusingCancels = 0;
            printf("cancels taken\n");
        } else if (strncmp(line, "act old", 7) == 0) {
            gActingOld = 1;
            printf("acting old\n");
        } else if (strncmp(line, "act new", 7) == 0) {
            gActingOld = 0;
            printf("acting new\n");
        } else if (strncmp(line, "return ", 7) == 0) {
            printf("returned %ld\n", ReturnLastStep(strtoul(line + 7, NULL, 10)));
        }
        fflush(stdout);
    }
    RpcMgmtStopServerListening(NULL);
    return 0;
}
