// Step handles of agent processes on one computer: a process started right
// after another, in the same second, hands out none of that one's handles.
#include <service/step_handles.h>

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(StepHandles, ProcessesStartedTogetherShareNoHandle)
{
    const long kHandedOut = 1000;  // by each process
    std::vector<StepHandles> processes;
    for (int i = 0; i < 3; ++i) {
        processes.push_back(StepHandles::StartingNow());
        processes.back().count = kHandedOut;
    }
    for (size_t a = 0; a < processes.size(); ++a) {
        EXPECT_NE(processes[a].first, 0);
        for (size_t b = 0; b < processes.size(); ++b)
            if (a != b) {
                EXPECT_FALSE(processes[a].Holds(processes[b].first)) << a << " holds " << b << "'s";
            }
    }
}

}  // namespace
