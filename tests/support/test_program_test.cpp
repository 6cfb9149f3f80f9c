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
