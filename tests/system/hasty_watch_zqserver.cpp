// zqserver whose watch over the agents of running steps keeps time 12 times
// as fast: it pings an agent about every 400 ms and takes one that has not
// answered for 5 s as having lost its steps. Agents named "standin-<name>"
// are stand-in agents of the tests, on this computer's pipe \pipe\standin-<name>,
// which "standin-<name>.<domain>" reaches as well. The rest is the server as
// it is.
#include <server/agent_link.h>
#include <server/agent_watch.h>
#include <server/server_service.h>

#include <string.h>

ServerApp theApp;
ServerService theService(theApp);

namespace {

DWORD HastyTicks()
{
    return GetTickCount() * 12;
}

class AgentsAndStandIns : public AgentLinkTransport {
protected:
    std::string EndpointOf(const char* host) override
    {
        if (strncmp(host, "standin-", 8) == 0)
            return std::string("\\pipe\\") + std::string(host).substr(0, strcspn(host, "."));
        return AgentLinkTransport::EndpointOf(host);
    }
};

}  // namespace

int main(int argc, char** argv)
{
    AgentWatch::SetClock(HastyTicks);
    AgentsAndStandIns agents;
    SetAgentTransport(&agents);
    return theService.RunCommandLine(argc, argv);
}
