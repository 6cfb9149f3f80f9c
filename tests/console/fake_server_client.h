// The stand-in server (fake_server.exe, copied beside the test program) as
// a test drives it: started listening on zqserver's pipe, given commands on
// its standard input (fake_server.cpp lists them), each answered with one
// line, and told to quit.
#pragma once

#include <piped_program.h>
#include <processes.h>

#include <string>

class FakeServer
{
public:
    bool Start() { return m_program.Start("listening"); }
    // A command and its answer line, without the line's end.
    std::string Command(const std::string& line)
    {
        m_program.Send(line);
        std::string answer = m_program.WaitForLine("", 10000);
        while (!answer.empty() && (answer.back() == '\r' || answer.back() == '\n'))
            answer.pop_back();
        return answer;
    }
    void Quit()
    {
        m_program.Send("quit");
        std::string output;
        m_program.Finish(output, 5000);
    }

private:
    PipedProgram m_program{ProgramBesideMe("fake_server.exe"), ""};
};
