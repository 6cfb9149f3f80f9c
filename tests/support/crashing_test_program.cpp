// A test program, with the main every test program has, that support_tests
// runs: it starts a program and then ends as a crash ends it, at once and
// with no fixture cleaning up (a real fault would put Wine's fault line into
// the output of the test that runs it, which fails any test), or it says
// which program keeps its desktop, or its SetUp fails as its frame's window
// is refused.
#include "frame_fixture.h"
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

// A frame that refuses its window while the window is being created.
class RefusedFrame : public CFrameWnd
{
protected:
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext*) override { return FALSE; }
};

// A main frame's fixture whose SetUp fails: its TearDown finds no frame.
class FrameSetUp : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(MakeFrameWindow(m_pFrame, new RefusedFrame, [](CFrameWnd* pFrame) {
            return pFrame->Create(NULL, TEXT("Refused"), WS_OVERLAPPEDWINDOW, CRect(0, 0, 200, 100));
        }));
    }
    void TearDown() override
    {
        if (m_pFrame)
            m_pFrame->DestroyWindow();
    }
    CFrameWnd* m_pFrame = NULL;
};

TEST_F(FrameSetUp, FailsAsItsWindowIsRefused)
{
}
