// zqserver as it runs with its database folder on a disk that fills: while a
// file named "disk full" lies beside the program, every write and flush of
// its database file is refused with ERROR_DISK_FULL, as a full disk refuses
// them. The rest is the server as it is.
#include <server/agent_link.h>
#include <server/server_service.h>

#include <string.h>

#include <string>

ServerApp theApp;
ServerService theService(theApp);

namespace {

std::string gFullMark;

DWORD RefusedWhileFull(const char*)
{
    return GetFileAttributesA(gFullMark.c_str()) != INVALID_FILE_ATTRIBUTES ? ERROR_DISK_FULL : 0;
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
