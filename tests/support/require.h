// REQUIRE_TRUE: ASSERT_TRUE for a helper whose caller goes on to use what it
// made (a fixture's constructor, a function that creates a window).
#pragma once

#include <gtest/gtest.h>

#include <string>

// A fatal failure in a helper ends only the helper: the test would go on
// with what was not made (a null window), fault, and take its program down
// with the first failure unread. REQUIRE_TRUE records the failure (with the
// message of a condition that is an AssertionResult) and ends the whole
// test with an exception that the test runner takes as a failure already
// reported. Only on the test's own thread, outside window procedures and
// destructors, where an exception may not pass.
inline std::string RequiredText(const char* condition, const ::testing::AssertionResult& result)
{
    const std::string text = std::string("Required: ") + condition;
    return *result.message() ? text + "\n" + result.message() : text;
}

#define REQUIRE_TRUE(condition)                                                                  \
    do {                                                                                         \
        const ::testing::AssertionResult required_ = ::testing::AssertionResult(condition);      \
        if (!required_) {                                                                        \
            GTEST_MESSAGE_AT_(__FILE__, __LINE__, RequiredText(#condition, required_).c_str(),   \
                              ::testing::TestPartResult::kFatalFailure);                         \
            throw ::testing::AssertionException(::testing::TestPartResult(                       \
                ::testing::TestPartResult::kFatalFailure, __FILE__, __LINE__, #condition));      \
        }                                                                                        \
    } while (0)
