// The test programs' own main: a program a test started ends with the test
// program, even when that crashes, so that a server it left cannot serve the
// next test's client.
#include "processes.h"
#include "wait_bound.h"

#include <gtest/gtest.h>

#include <windows.h>

#include <string>

TEST(TestProgram, AProgramItStartedEndsWhenItCrashes)
{
    PROCESS_INFORMATION crashing;
    HANDLE input, output;
    ASSERT_TRUE(StartWithPipes(ProgramBesideMe("crashing_test_program.exe") +
                                   " --gtest_filter=Crash.WithAProgramRunning",
                               &crashing, &input, &output));
    std::string pending;
    const std::string started = ReadLineFrom(output, pending, "started ", 30000);
    ASSERT_FALSE(started.empty()) << pending;
    HANDLE sleeper = OpenProcess(SYNCHRONIZE, FALSE, strtoul(started.c_str() + 8, NULL, 10));
    ASSERT_TRUE(sleeper != NULL);
    DWORD written;
    WriteFile(input, "go\n", 3, &written, NULL);
    std::string printed;
    EXPECT_NE(0, FinishProgram(crashing, input, output, printed, 30000));
    EXPECT_EQ(WAIT_OBJECT_0, WaitForSingleObject(sleeper, WaitBound(10000)))
        << "the program it started still runs";
    TerminateProcess(sleeper, 1);
    CloseHandle(sleeper);
}

// A test program that is the first on its desktop starts the desktop's own
// program; that program must not end with the test program's job, or it
// takes the desktop from every program after it. A second program keeps the
// desktop in use, so that its program has no reason of its own to end.
TEST(TestProgram, TheDesktopItStartedOutlivesIt)
{
    const std::string desktop = "VantorelJobTest" + std::to_string(GetCurrentProcessId());
    const std::string program = ProgramBesideMe("crashing_test_program.exe");
    PROCESS_INFORMATION first, keeper;
    HANDLE firstInput, firstOutput, keeperInput, keeperOutput;
    ASSERT_TRUE(StartWithPipes(program + " --gtest_filter=Crash.SaysItsDesktopsProgram", &first,
                               &firstInput, &firstOutput, desktop.c_str()));
    std::string pending;
    const std::string said = ReadLineFrom(firstOutput, pending, "desktop program ", 30000);
    ASSERT_FALSE(said.empty()) << pending;
    HANDLE desktopProgram =
        OpenProcess(SYNCHRONIZE, FALSE, strtoul(said.c_str() + 16, NULL, 10));
    ASSERT_TRUE(desktopProgram != NULL) << said;
    ASSERT_TRUE(StartWithPipes(program + " --gtest_filter=Crash.WithAProgramRunning", &keeper,
                               &keeperInput, &keeperOutput, desktop.c_str()));
    std::string keeperPending;
    EXPECT_FALSE(ReadLineFrom(keeperOutput, keeperPending, "started ", 30000).empty())
        << keeperPending;

    DWORD written;
    WriteFile(firstInput, "go\n", 3, &written, NULL);
    std::string printed;
    EXPECT_EQ(0, FinishProgram(first, firstInput, firstOutput, printed, 30000)) << printed;
    EXPECT_EQ(WAIT_TIMEOUT, WaitForSingleObject(desktopProgram, 2000))
        << "the desktop's program ended with the test program that started it";

    WriteFile(keeperInput, "go\n", 3, &written, NULL);
    FinishProgram(keeper, keeperInput, keeperOutput, printed, 30000);
    CloseHandle(desktopProgram);
}

// A fixture's SetUp that fails as its main frame's window is refused says
// why, and its test ends as a failure: the TearDown does not reach the
// frame, which deleted itself with its window.
TEST(TestProgram, AFrameRefusedInSetUpFailsItsTestCleanly)
{
    std::string printed;
    EXPECT_EQ(1, RunProgram(ProgramBesideMe("crashing_test_program.exe") +
                                " --gtest_filter=FrameSetUp.FailsAsItsWindowIsRefused",
                            printed));
    EXPECT_NE(std::string::npos, printed.find("no window made: error")) << printed;
    EXPECT_NE(std::string::npos, printed.find("[  FAILED  ] FrameSetUp.FailsAsItsWindowIsRefused")) << printed;
}
