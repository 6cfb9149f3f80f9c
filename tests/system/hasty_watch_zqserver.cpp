// zqserver whose watch over the agents of running steps keeps time 12 times
// as fast: it pings an agent about every 400 ms and takes one that has not
// answered for 5 s as having lost its steps. The rest is the server as it is.
#include <server/agent_link.h>
#include <server/agent_watch.h>
#include <server/server_service.h>

ServerApp theApp;
ServerService theService(theApp);

namespace {

DWORD HastyTicks()
{
    return GetTickCount() * 12;
}

}  // namespace

int main(int argc, char** argv)
{
    AgentWatch::SetClock(HastyTicks);
    AgentLinkTransport agents;
    SetAgentTransport(&agents);
    return theService.RunCommandLine(argc, argv);
}
