/*
 * Helpers that the agent tests share: the path and command line of agent_child.exe beside the
 * test, an RPC binding to the agent's local pipe, a count of capture files in the temporary
 * folder, and StandinServer, which drives standin_server.exe through its standard input and
 * output. StandinServer::Start launches the program and waits for its "ready" line. Every later
 * read of m_output passes m_pending along, and Start clears it, so Start must come before Send,
 * SetRefusing, WaitForLine or Collect.
 */
#include "agent_test_util.h"

#include <agent/agent_rpc.h>

#include <local_binding.h>

std::string ChildPath()
{
    return ProgramBesideMe("agent_child.exe");
}

std::string ChildCommandLine(const std::string& commands)
{
    // The path is quoted so that a folder with spaces stays one argument; the commands follow
    // unquoted for the child to split.
    return "\"" + ChildPath() + "\" " + commands;
}

handle_t BindAgent()
{
    return BindLocalPipe(AGENT_PIPE_ENDPOINT);
}

int CaptureFileCount()
{
    char folder[MAX_PATH + 1] = "";
    GetTempPathA(MAX_PATH, folder);
    WIN32_FIND_DATAA found;
    // AgentManagers points TMP at a folder of the test's own, so only this test's files are
    // counted; no match gives 0.
    HANDLE search = FindFirstFileA((std::string(folder) + "AGT*.tmp").c_str(), &found);
    if (search == INVALID_HANDLE_VALUE)
        return 0;
    int count = 0;
    do {
        ++count;
    } while (FindNextFileA(search, &found));
    FindClose(search);
    return count;
}

StandinServer::StandinServer(const std::string& endpoint, const std::string& stepFolder)
    : m_endpoint(endpoint), m_stepFolder(stepFolder), m_process(), m_input(NULL), m_output(NULL)
{
}

StandinServer::~StandinServer()
{
    Kill();
}

bool StandinServer::Start()
{
    // Killing first keeps a second Start from leaving the earlier server running.
    Kill();
    m_pending.clear();
    std::string commandLine = "\"" + ProgramBesideMe("standin_server.exe") + "\" " + m_endpoint;
    if (!m_stepFolder.empty())
        commandLine += " \"" + m_stepFolder + "\"";
    if (!StartWithPipes(commandLine, &m_process, &m_input, &m_output))
        return false;
    // An empty result means no "ready" line came within 20 seconds; the process then runs on until
    // Kill or the destructor.
    return !WaitForLine("ready", 20000).empty();
}

void StandinServer::Kill()
{
    // A server that was never started, or was already killed, has a zero hProcess, and Kill then
    // does nothing.
    if (!m_process.hProcess)
        return;
    TerminateProcess(m_process.hProcess, 1);
    std::string ignored;
    FinishProgram(m_process, m_input, m_output, ignored, 5000);
    m_process = PROCESS_INFORMATION();
}

void StandinServer::Send(const std::string& line)
{
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(m_input, text.data(), (DWORD)text.size(), &written, NULL);
}

bool StandinServer::SetRefusing(bool refusing, DWORD timeoutMs)
{
    Send(refusing ? "refuse" : "accept");
    return !WaitForLine(refusing ? "refusing" : "accepting", timeoutMs).empty();
}

std::string StandinServer::WaitForLine(const std::string& prefix, DWORD timeoutMs)
{
    return ReadLineFrom(m_output, m_pending, prefix, timeoutMs);
}

std::string StandinServer::Collect(int count, DWORD timeoutMs)
{
    std::string lines;
    // (LONG)(end - now) stays correct across a GetTickCount wrap, where a plain end > now test
    // would not.
    DWORD end = GetTickCount() + timeoutMs;
    for (int seen = 0; seen < count;) {
        DWORD now = GetTickCount();
        if ((LONG)(end - now) <= 0)
            break;
        std::string line = ReadLineFrom(m_output, m_pending, "", end - now);
        if (line.empty())
            break;
        // Other lines are read and dropped, so count 2 over "posted 1", "log", "refused 2" returns
        // the two matching lines.
        if (line.rfind("posted ", 0) == 0 || line.rfind("refused ", 0) == 0) {
            lines += line + "\n";
            ++seen;
        }
    }
    return lines;
}
