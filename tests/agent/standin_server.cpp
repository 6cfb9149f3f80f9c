// A stand-in for zqserver towards agents: it serves ServerInterface on the
// endpoint of its first argument, prints "posted <step IDs>" for each call
// that returns steps (or "refused <step IDs>" while refusing), keeps the
// call's bytes as "<step ID>.step" for each of its steps in the folder of its
// second argument when one is given, and answers commands on its standard
// input: "refuse" (answer posts with status 1; prints "refusing" once in
// force), "accept" (prints "accepting"), "old" (from now on it answers a call
// with several steps as a server without that procedure does; prints "old")
// and "quit".
#include <server_interface.h>

#include <stdio.h>
#include <string.h>

#include <string>

namespace
{

const LONG kStatusRefused = 1;

CRITICAL_SECTION gLock;
volatile bool gRefusing = false;
volatile bool gOld = false;
const char* gStepFolder = NULL;
LONG gClientNumber = 12200;

void Say(const char* format, const char* value)
{
    EnterCriticalSection(&gLock);
    printf(format, value);
    fflush(stdout);
    LeaveCriticalSection(&gLock);
}

LONG Refuse(LONG* status)
{
    *status = kStatusRefused;
    return 0;
}

}  // namespace

void __RPC_USER ServerInterfaceContext_rundown(ServerInterfaceContext context)
{
    delete static_cast<char*>(context);
}

LONG OpenSession(ServerInterfaceContext* context, RpcBlob*, LONG* status)
{
    *context = new char(0);
    *status = 0;
    return 0;
}

LONG CloseSession(ServerInterfaceContext* context)
{
    ServerInterfaceContext_rundown(*context);
    *context = NULL;
    return 0;
}

namespace
{

// Records one call that returns `count` steps.
LONG Post(LONG count, const LONG* stepIDs, RpcBlob* steps, LONG* status)
{
    std::string ids;
    for (LONG i = 0; i < count; ++i)
        ids += (i ? " " : "") + std::to_string(stepIDs[i]);
    if (gRefusing || steps == NULL || steps->size == 0) {
        Say("refused %s\n", ids.c_str());
        return Refuse(status);
    }
    for (LONG i = 0; gStepFolder && i < count; ++i) {
        char path[MAX_PATH];
        snprintf(path, sizeof path, "%s\\%ld.step", gStepFolder, (long)stepIDs[i]);
        if (FILE* file = fopen(path, "wb")) {
            fwrite(steps->data, 1, steps->size, file);
            fclose(file);
        }
    }
    Say("posted %s\n", ids.c_str());
    *status = 0;
    return 0;
}

}  // namespace

LONG PostProcessUpdate(ServerInterfaceContext, LONG stepID, RpcBlob* step, LONG* status)
{
    return Post(1, &stepID, step, status);
}

LONG PostProcessUpdates(ServerInterfaceContext, LONG count, LONG* stepIDs, RpcBlob* steps,
                        LONG* status)
{
    if (gOld)
        RpcRaiseException(RPC_S_PROCNUM_OUT_OF_RANGE);
    return Post(count, stepIDs, steps, status);
}

LONG Ping(void)
{
    return 0;
}

LONG NextClientNumber(LONG* number, LONG* status)
{
    *number = InterlockedIncrement(&gClientNumber);
    *status = 0;
    return 0;
}

// Everything else is refused: agents do not call it.
LONG DeleteObjects(ServerInterfaceContext, LONG, LONG[], LONG* s)
{
    return Refuse(s);
}
LONG LockObjects(ServerInterfaceContext, LONG, LONG[], LONG* s)
{
    return Refuse(s);
}
LONG UnlockObjects(ServerInterfaceContext, LONG, LONG[], LONG* s)
{
    return Refuse(s);
}
LONG GetObjectsByClass(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG AddObjects(ServerInterfaceContext, RpcBlob*, LONG, LONG[], LONG* s)
{
    return Refuse(s);
}
LONG StoreObjects(ServerInterfaceContext, RpcBlob*, LONG, LONG[], LONG* s)
{
    return Refuse(s);
}
LONG GetObjectByID(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG GetObjectByName(ServerInterfaceContext, LONG, const char*, RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG RenameObject(ServerInterfaceContext, LONG, const char*, LONG* s)
{
    return Refuse(s);
}
LONG IsNameFree(ServerInterfaceContext, LONG, const char*, LONG*, LONG* s)
{
    return Refuse(s);
}
LONG NoOp(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG StopServerListening(void)
{
    return 0;
}
LONG TestBatchLogon(const char*, const char*, const char*, LONG* s)
{
    return Refuse(s);
}
LONG TestFileAccess(const char*, const char*, const char*, const char*, LONG* s)
{
    return Refuse(s);
}
LONG GetServerEnvironment(RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG Reserved19(void)
{
    return 0;
}
LONG Reserved20(void)
{
    return 0;
}
LONG Reserved21(void)
{
    return 0;
}
LONG Reserved22(void)
{
    return 0;
}
LONG Reserved23(void)
{
    return 0;
}
LONG NextDocumentNumber(ServerInterfaceContext, LONG*, LONG* s)
{
    return Refuse(s);
}
LONG NewObjectID(ServerInterfaceContext, LONG*, LONG* s)
{
    return Refuse(s);
}
LONG ListObjectNames(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG ListObjectNamesByKey(ServerInterfaceContext, LONG, LONG, LONG, RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG ListBatchLogs(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s)
{
    return Refuse(s);
}
LONG GetBatchStatus(ServerInterfaceContext, LONG, LONG*, LONG* s)
{
    return Refuse(s);
}
LONG SetBatchStatus(ServerInterfaceContext, LONG, LONG, LONG* s)
{
    return Refuse(s);
}
LONG GetBatchName(ServerInterfaceContext, LONG, char[256], LONG* s)
{
    return Refuse(s);
}
LONG RegisterConsole(handle_t, ServerInterfaceContext, const char*, const char*, LONG* s)
{
    return Refuse(s);
}
LONG ListUnregisteredAgents(ServerInterfaceContext, RpcBlob*, LONG* s)
{
    return Refuse(s);
}

int main(int argc, char** argv)
{
    if (argc != 2 && argc != 3)
        return 2;
    if (argc == 3)
        gStepFolder = argv[2];
    InitializeCriticalSection(&gLock);
    if (RpcServerUseProtseqEpA((RPC_CSTR) "ncacn_np", 20, (RPC_CSTR)argv[1], NULL) != RPC_S_OK ||
        RpcServerRegisterIf(ServerInterface_v1_0_s_ifspec, NULL, NULL) != RPC_S_OK ||
        RpcServerListen(1, 20, TRUE) != RPC_S_OK)
        return 3;
    printf("ready\n");
    fflush(stdout);
    char line[64];
    while (fgets(line, sizeof line, stdin)) {
        if (strncmp(line, "quit", 4) == 0)
            break;
        if (strncmp(line, "refuse", 6) == 0) {
            gRefusing = true;
            Say("refusing\n", "");
        } else if (strncmp(line, "accept", 6) == 0) {
            gRefusing = false;
            Say("accepting\n", "");
        } else if (strncmp(line, "old", 3) == 0) {
            gOld = true;
            Say("old\n", "");
        }
    }
    return 0;
}
