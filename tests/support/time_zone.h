// Checks under a time zone of their own. The C run time reads the zone once
// per process, so the checks run in a child process of the test program
// that starts with TZ set; the parent expects it to pass.
#ifndef TESTS_SUPPORT_TIME_ZONE_H
#define TESTS_SUPPORT_TIME_ZONE_H

#include <framework/framework.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string.h>

#include <functional>
#include <string>

#include "processes.h"

// Runs `checks` when TZ already is `zone` (in the child); otherwise runs the
// current test alone in a child with TZ = `zone`.
inline void InTimeZone(const char* zone, const std::function<void()>& checks)
{
    const char* current = getenv("TZ");
    if (current && strcmp(current, zone) == 0) {
        checks();
        return;
    }
    const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
    char program[MAX_PATH];
    GetModuleFileNameA(NULL, program, MAX_PATH);
    CString command;
    command.Format("\"%s\" --gtest_filter=%s.%s", program, test->test_suite_name(), test->name());
    SetEnvironmentVariableA("TZ", zone);
    std::string output;
    int exitCode = RunProgram((const char*)command, output, 120000);
    SetEnvironmentVariableA("TZ", NULL);
    EXPECT_EQ(exitCode, 0) << "the checks failed in the child process:\n" << output;
    EXPECT_NE(output.find("[  PASSED  ] 1 test."), std::string::npos) << output;
    printf("%s", output.c_str());
}

#endif
