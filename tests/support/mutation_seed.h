// The seed of a test's loop over mutated inputs: it varies from run to run,
// so that runs together cover more of them, and the test prints it with its
// counts (and with a failure) so that a run can be repeated.
#ifndef TESTS_SUPPORT_MUTATION_SEED_H
#define TESTS_SUPPORT_MUTATION_SEED_H

#include <windows.h>

inline unsigned MutationSeed()
{
    return ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
}

#endif
