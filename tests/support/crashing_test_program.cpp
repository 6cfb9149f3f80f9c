// A test program, with the main every test program has, that support_tests
// runs: it starts a program and then ends as a crash ends it, at once and
// with no fixture cleaning up (a real fault would put Wine's fault line into
// the output of the test that runs it, which fails any test), or it says
// which program keeps its desktop.
#include "processes.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

TEST(Crash, Sleeps)
{
    Sleep(120000);
}

// Starts a sleeping program, says its id, waits for a line and ends.
TEST(Crash, WithAProgramRunning)
{
    PROCESS_INFORMATION sleeper;
    HANDLE input, output;
    ASSERT_TRUE(StartWithPipes("\"" + ProgramBesideMe("crashing_test_program.exe") +
                                   "\" --gtest_filter=Crash.Sleeps",
                               &sleeper, &input, &output));
    std::printf("started %lu\n", (unsigned long)sleeper.dwProcessId);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
    TerminateProcess(GetCurrentProcess(), 3);
}

// Says the id of the program that keeps its desktop, waits for a line and
// ends.
TEST(Crash, SaysItsDesktopsProgram)
{
    DWORD id = 0;
    GetWindowThreadProcessId(GetDesktopWindow(), &id);
    std::printf("desktop program %lu\n", (unsigned long)id);
    std::fflush(stdout);
    std::string line;
    std::getline(std::cin, line);
}
