// zqserver as it runs with its database folder on a disk that fills: while a
// file named "disk full" lies beside the program, every step of its database
// file's layer that writes (a write, a flush, a growth, a compaction's new
// file) is refused with ERROR_DISK_FULL, as a full disk refuses them; a view
// of the file for reading is still given. The rest is the server as it is.
#include <server/agent_link.h>
#include <server/server_service.h>

#include <string.h>

#include <string>

ServerApp theApp;
ServerService theService(theApp);

namespace {

std::string gFullMark;

DWORD RefusedWhileFull(const char* step)
{
    return strcmp(step, "map") != 0 && GetFileAttributesA(gFullMark.c_str()) != INVALID_FILE_ATTRIBUTES
               ? ERROR_DISK_FULL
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
    gNeoFileFault = RefusedWhileFull;
    AgentLinkTransport agents;
    SetAgentTransport(&agents);
    return theService.RunCommandLine(argc, argv);
}
