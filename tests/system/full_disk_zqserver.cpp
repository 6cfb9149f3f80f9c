// zqserver as it runs with its database folder on a disk that fills: while a
// file named "disk full" lies beside the program, every step of its database
// file's layer that writes (a write, a flush, a growth, a compaction's new
// file) is refused with ERROR_DISK_FULL, as a full disk refuses them; reads
// and a view of the file for reading are still given. While a file named
// "flushes refused" lies there, only the flushes are refused, as by a disk
// that takes writes into its cache and then cannot put them on the disk.
// The rest is the server as it is.
#include <server/agent_link.h>
#include <server/server_service.h>

#include <string.h>

#include <string>

ServerApp theApp;
ServerService theService(theApp);

namespace {

std::string gFullMark, gFlushMark;

bool Marked(const std::string& mark)
{
    return GetFileAttributesA(mark.c_str()) != INVALID_FILE_ATTRIBUTES;
}

DWORD RefusedWhileFull(const char* step)
{
    if (strcmp(step, "map") == 0 || strcmp(step, "read") == 0)
        return 0;
    return Marked(gFullMark) || (strcmp(step, "flush") == 0 && Marked(gFlushMark)) ? ERROR_DISK_FULL
                                                                                    : 0;
}

}  // namespace

int main(int argc, char** argv)
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(NULL, path, sizeof path);
    if (char* name = strrchr(path, '\\'))
        name[1] = '\0';
    gFullMark = std::string(path) + "disk full";
    gFlushMark = std::string(path) + "flushes refused";
    gNeoFileFault = RefusedWhileFull;
    AgentLinkTransport agents;
    SetAgentTransport(&agents);
    return theService.RunCommandLine(argc, argv);
}
