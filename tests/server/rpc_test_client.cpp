// A ServerInterface client as the agent uses it.
// Usage: rpc_test_client <endpoint> ping | hold [<id>] | agents | document
//   ping: Ping and NextClientNumber, prints "number <n>".
//   hold: opens a session (and locks the object <id>), prints "open" and
//     waits until it is killed.
//   agents: prints "agent <name>" for each stored agent.
//   document: opens a session, prints "open", waits for a line on its input,
//     then asks for the next document number (a change) and prints
//     "document <n> status <status>" (at once when no session opened).
//   Any call that raises prints "failed <code>" (exit code 1).
#include <server/server_client.h>
#include <server/transfer_records.h>

#include <seguard/seguard.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

namespace {

int NextDocument()
{
    ServerInterfaceContext context = NULL;
    RpcBlob empty = {0, NULL};
    LONG number = 0, status = 0;
    DWORD fault = Guarded([&] { OpenSession(&context, &empty, &status); });
    if (fault == 0 && status == 0) {
        printf("open\n");
        char line[16];
        fgets(line, sizeof line, stdin);
        fault = Guarded([&] { NextDocumentNumber(context, &number, &status); });
    }
    if (fault != 0) {
        printf("failed %lu\n", fault);
        return 1;
    }
    printf("document %ld status %ld\n", (long)number, (long)status);
    return 0;
}

}  // namespace

int main(int argc, char** argv)
{
    if (argc != 3 && !(argc == 4 && strcmp(argv[2], "hold") == 0)) {
        fprintf(stderr, "usage: rpc_test_client <endpoint> ping|hold [<id>]|agents|document\n");
        return 2;
    }
    setvbuf(stdout, NULL, _IONBF, 0);
    if (BindServerInterface("", argv[1]) != RPC_S_OK)
        return 1;
    if (strcmp(argv[2], "document") == 0)
        return NextDocument();
    LONG number = 0, status = 0;
    ServerInterfaceContext context = NULL;
    RpcBlob empty = {0, NULL};
    bool hold = strcmp(argv[2], "hold") == 0;
    bool agents = strcmp(argv[2], "agents") == 0;
    RpcBlob names = {0, NULL};
    DWORD fault = Guarded([&] {
        Ping();
        if (hold || agents)
            OpenSession(&context, &empty, &status);
        if (hold && argc == 4) {
            LONG locked[] = {atol(argv[3])};
            LockObjects(context, 1, locked, &status);
        }
        if (agents) {
            ListObjectNames(context, 0, 40, &names, &status);
            CloseSession(&context);
        } else if (!hold) {
            NextClientNumber(&number, &status);
        }
    });
    if (fault != 0) {
        printf("failed %lu\n", fault);
        return 1;
    }
    if (agents) {
        CObList list;
        LoadTransferList(names.data, names.size, list);
        for (POSITION at = list.GetHeadPosition(); at;)
            printf("agent %s\n", (const char*)static_cast<CSObjectNames*>(list.GetNext(at))->GetName());
        DeleteTransferList(list);
        MIDL_user_free(names.data);
        return status;
    }
    if (!hold) {
        printf("number %ld\n", (long)number);
        return 0;
    }
    printf("open\n");
    Sleep(60000);
    return 0;
}
