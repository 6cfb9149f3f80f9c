// REQUIRE_TRUE: ASSERT_TRUE for a helper whose caller goes on to use what it
// made (a fixture's constructor, a function that creates a window).
#pragma once

#include <gtest/gtest.h>

// A fatal failure in a helper ends only the helper: the test would go on
// with what was not made (a null window), fault, and take its program down
// with the first failure unread. REQUIRE_TRUE records the failure and ends
// the whole test with an exception that the test runner takes as a failure
// already reported. Only on the test's own thread, outside window procedures
// and destructors, where an exception may not pass.
#define REQUIRE_TRUE(condition)                                                                  \
    do {                                                                                         \
        if (!(condition)) {                                                                      \
            GTEST_MESSAGE_AT_(__FILE__, __LINE__, "Required: " #condition,                       \
                              ::testing::TestPartResult::kFatalFailure);                         \
            throw ::testing::AssertionException(::testing::TestPartResult(                       \
                ::testing::TestPartResult::kFatalFailure, __FILE__, __LINE__, #condition));      \
        }                                                                                        \
    } while (0)
