// A second client of the server, in a process of its own, as another
// administrator's console would be: it changes a batch and ends.
//   second_client store <name>          prints the stored batch's ID
//   second_client rename <id> <name>
//   second_client status <id> <status>
//   second_client delete <id>
// The exit code is the server's status (0 done), or 1 for a bad command.
#include <batch_client.h>

#include <seguard/seguard.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

int main(int argc, char** argv)
{
    if (argc < 3)
        return 1;
    BatchClient client;
    if (!client.Connect(30000))
        return 2;
    const char* command = argv[1];
    LONG status = 1;
    if (strcmp(command, "store") == 0) {
        BatchPlan plan{argv[2], {{"step", "exit 0", "", ""}}, {{"start", -1, 0, -1, 0}}};
        long stored = 1;
        NeoID id = client.StoreBatch(plan, client.LocalAgentID(), &stored);
        status = stored;
        printf("%ld\n", (long)id);
    } else if (strcmp(command, "rename") == 0 && argc == 4) {
        Guarded([&] { RenameObject(client.Context(), atol(argv[2]), argv[3], &status); });
    } else if (strcmp(command, "status") == 0 && argc == 4) {
        status = client.SetStatus(atol(argv[2]), atol(argv[3]));
    } else if (strcmp(command, "delete") == 0) {
        LONG id = atol(argv[2]);
        Guarded([&] { DeleteObjects(client.Context(), 1, &id, &status); });
    }
    fflush(stdout);
    return (int)status;
}
