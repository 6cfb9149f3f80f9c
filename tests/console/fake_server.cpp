// A stand-in for zqserver towards a console, from the same interface
// definition: it serves ServerInterface on \pipe\zqserver1, answers
// GetObjectByID with an image and ListObjectNames with a list that the test
// gives it, and follows commands on its standard input, each answered with
// one line:
//   "image <hex>", "list <hex>"  set the replies ("ok")
//   "mutate <seed>"  from now on each reply is its bytes with a few changed,
//                    cut or lengthened, by a generator seeded so ("ok")
//   "lost [code]"  the pipe is lost for good: Ping raises the code (1727 if
//                  none is given) and a new session is refused ("ok")
//   "restart"  the sessions opened so far are stale, as after a restart: a
//              RenameObject on one raises 6 ("ok")
//   "session <code>"  OpenSession answers the status <code> with no session
//                     from now on, as a stopping server does; 0 opens
//                     sessions again ("ok")
//   "calls"  "calls <renames> <sessions>": RenameObject and OpenSession calls
//   "refuse <code>"  account tests (TestBatchLogon, TestFileAccess) answer
//                    the status <code> from now on; 0 accepts again ("ok")
//   "read <code>"  GetObjectByID answers the status <code> with no image
//                  from now on; 0 answers the image again ("ok")
//   "store <code>"  StoreObjects answers the status <code> from now on ("ok")
//   "lock <code>"  LockObjects answers the status <code> from now on ("ok")
//   "counts"  "counts <reads> <stores>": GetObjectByID and StoreObjects calls
//   "quit"
#include <server_interface.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <random>
#include <string>
#include <vector>

namespace
{
CRITICAL_SECTION gLock;
std::vector<unsigned char> gImage;
std::vector<unsigned char> gList;
bool gMutating = false;
std::mt19937 gRandom;
volatile bool gLost = false;
volatile LONG gLostCode = RPC_S_CALL_FAILED_DNE;
volatile LONG gRenames = 0;
volatile LONG gSessions = 0;
volatile LONG gAccountStatus = 0;
volatile LONG gReadStatus = 0;
volatile LONG gStoreStatus = 0;
volatile LONG gLockStatus = 0;
volatile LONG gReads = 0;
volatile LONG gStores = 0;
volatile LONG gSessionStatus = 0;
// A session holds the restart count it was opened in.
volatile LONG gRestarts = 0;

std::vector<unsigned char> FromHex(const char* hex)
{
    std::vector<unsigned char> bytes;
    for (; hex[0] && hex[1] && hex[0] != '\n'; hex += 2) {
        char pair[3] = {hex[0], hex[1], 0};
        bytes.push_back((unsigned char)strtoul(pair, NULL, 16));
    }
    return bytes;
}

// A reply of `bytes`, changed when mutating, allocated for the stub.
void Reply(const std::vector<unsigned char>& original, RpcBlob* blob)
{
    EnterCriticalSection(&gLock);
    std::vector<unsigned char> bytes = original;
    if (gMutating && !bytes.empty()) {
        for (int flips = 1 + gRandom() % 4; flips > 0; --flips)
            bytes[gRandom() % bytes.size()] = (unsigned char)gRandom();
        switch (gRandom() % 4) {
        case 0:
            bytes.resize(gRandom() % bytes.size());
            break;
        case 1:
            for (int extra = gRandom() % 64; extra > 0; --extra)
                bytes.push_back((unsigned char)gRandom());
            break;
        }
    }
    LeaveCriticalSection(&gLock);
    blob->size = (unsigned long)bytes.size();
    blob->data = (unsigned char*)MIDL_user_allocate(bytes.size() + 1);
    if (!bytes.empty())
        memcpy(blob->data, bytes.data(), bytes.size());
}

LONG Done(LONG* status)
{
    *status = 0;
    return 0;
}
}  // namespace

void __RPC_USER ServerInterfaceContext_rundown(ServerInterfaceContext context)
{
    delete static_cast<LONG*>(context);
}

LONG OpenSession(ServerInterfaceContext* context, RpcBlob*, LONG* status)
{
    InterlockedIncrement(&gSessions);
    if (gLost)
        RpcRaiseException(ERROR_ACCESS_DENIED);
    if (gSessionStatus != 0) {
        *context = NULL;
        *status = gSessionStatus;
        return 0;
    }
    *context = new LONG(gRestarts);
    return Done(status);
}
LONG CloseSession(ServerInterfaceContext* context)
{
    ServerInterfaceContext_rundown(*context);
    *context = NULL;
    return 0;
}
LONG Ping(void)
{
    if (gLost)
        RpcRaiseException(gLostCode);
    return 0;
}
LONG NextClientNumber(LONG* number, LONG* status)
{
    *number = 12201;
    return Done(status);
}
LONG RegisterConsole(handle_t, ServerInterfaceContext, const char*, const char*, LONG* s)
{
    return Done(s);
}
LONG GetObjectByID(ServerInterfaceContext, LONG, LONG, RpcBlob* image, LONG* s)
{
    InterlockedIncrement(&gReads);
    if (gReadStatus != 0) {
        *s = gReadStatus;
        return 0;
    }
    Reply(gImage, image);
    return Done(s);
}
LONG ListObjectNames(ServerInterfaceContext, LONG, LONG, RpcBlob* list, LONG* s)
{
    Reply(gList, list);
    return Done(s);
}
LONG RenameObject(ServerInterfaceContext context, LONG, const char*, LONG* s)
{
    if (*static_cast<LONG*>(context) != gRestarts)
        RpcRaiseException(ERROR_INVALID_HANDLE);
    InterlockedIncrement(&gRenames);
    return Done(s);
}

// The console's other calls answer "done" with nothing; the rest is unused.
LONG DeleteObjects(ServerInterfaceContext, LONG, LONG[], LONG* s) { return Done(s); }
LONG LockObjects(ServerInterfaceContext, LONG, LONG[], LONG* s)
{
    *s = gLockStatus;
    return 0;
}
LONG UnlockObjects(ServerInterfaceContext, LONG, LONG[], LONG* s) { return Done(s); }
LONG GetObjectsByClass(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s) { return Done(s); }
LONG AddObjects(ServerInterfaceContext, RpcBlob*, LONG, LONG[], LONG* s) { return Done(s); }
LONG StoreObjects(ServerInterfaceContext, RpcBlob*, LONG, LONG[], LONG* s)
{
    InterlockedIncrement(&gStores);
    *s = gStoreStatus;
    return 0;
}
LONG GetObjectByName(ServerInterfaceContext, LONG, const char*, RpcBlob*, LONG* s) { return Done(s); }
LONG IsNameFree(ServerInterfaceContext, LONG, const char*, LONG* free, LONG* s)
{
    *free = 1;
    return Done(s);
}
LONG NoOp(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s) { return Done(s); }
LONG PostProcessUpdate(ServerInterfaceContext, LONG, RpcBlob*, LONG* s) { return Done(s); }
LONG StopServerListening(void) { return 0; }
LONG TestBatchLogon(const char*, const char*, const char*, LONG* s)
{
    *s = gAccountStatus;
    return 0;
}
LONG TestFileAccess(const char*, const char*, const char*, const char*, LONG* s)
{
    *s = gAccountStatus;
    return 0;
}
LONG GetServerEnvironment(RpcBlob*, LONG* s) { return Done(s); }
LONG Reserved19(void) { return 0; }
LONG Reserved20(void) { return 0; }
LONG Reserved21(void) { return 0; }
LONG Reserved22(void) { return 0; }
LONG Reserved23(void) { return 0; }
LONG NextDocumentNumber(ServerInterfaceContext, LONG*, LONG* s) { return Done(s); }
LONG NewObjectID(ServerInterfaceContext, LONG*, LONG* s) { return Done(s); }
LONG ListObjectNamesByKey(ServerInterfaceContext, LONG, LONG, LONG, RpcBlob*, LONG* s) { return Done(s); }
LONG ListBatchLogs(ServerInterfaceContext, LONG, LONG, RpcBlob*, LONG* s) { return Done(s); }
LONG GetBatchStatus(ServerInterfaceContext, LONG, LONG*, LONG* s) { return Done(s); }
LONG SetBatchStatus(ServerInterfaceContext, LONG, LONG, LONG* s) { return Done(s); }
LONG GetBatchName(ServerInterfaceContext, LONG, char[256], LONG* s) { return Done(s); }
LONG ListUnregisteredAgents(ServerInterfaceContext, RpcBlob*, LONG* s) { return Done(s); }

int main()
{
    InitializeCriticalSection(&gLock);
    if (RpcServerUseProtseqEpA((RPC_CSTR) "ncacn_np", 20, (RPC_CSTR) "\\pipe\\zqserver1", NULL) !=
            RPC_S_OK ||
        RpcServerRegisterIf(ServerInterface_v1_0_s_ifspec, NULL, NULL) != RPC_S_OK ||
        RpcServerListen(1, 20, TRUE) != RPC_S_OK)
        return 3;
    printf("listening\n");
    fflush(stdout);
    static char line[1 << 20];
    while (fgets(line, sizeof line, stdin) && strncmp(line, "quit", 4) != 0) {
        EnterCriticalSection(&gLock);
        if (strncmp(line, "image ", 6) == 0)
            gImage = FromHex(line + 6);
        else if (strncmp(line, "list ", 5) == 0)
            gList = FromHex(line + 5);
        else if (strncmp(line, "mutate ", 7) == 0) {
            gRandom.seed(strtoul(line + 7, NULL, 10));
            gMutating = true;
        } else if (strncmp(line, "lost", 4) == 0) {
            if (line[4] == ' ')
                gLostCode = strtol(line + 5, NULL, 10);
            gLost = true;
        }
        else if (strncmp(line, "refuse ", 7) == 0)
            gAccountStatus = strtol(line + 7, NULL, 10);
        else if (strncmp(line, "read ", 5) == 0)
            gReadStatus = strtol(line + 5, NULL, 10);
        else if (strncmp(line, "store ", 6) == 0)
            gStoreStatus = strtol(line + 6, NULL, 10);
        else if (strncmp(line, "lock ", 5) == 0)
            gLockStatus = strtol(line + 5, NULL, 10);
        else if (strncmp(line, "restart", 7) == 0)
            InterlockedIncrement(&gRestarts);
        else if (strncmp(line, "session ", 8) == 0)
            gSessionStatus = strtol(line + 8, NULL, 10);
        LeaveCriticalSection(&gLock);
        if (strncmp(line, "calls", 5) == 0)
            printf("calls %ld %ld\n", gRenames, gSessions);
        else if (strncmp(line, "counts", 6) == 0)
            printf("counts %ld %ld\n", gReads, gStores);
        else
            printf("ok\n");
        fflush(stdout);
    }
    return 0;
}
