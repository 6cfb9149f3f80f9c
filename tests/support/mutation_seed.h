// The seed of a test's loop over mutated inputs: it varies from run to run,
// so that runs together cover more of them, and the test prints it with its
// counts (and with a failure). VANTOREL_MUTATION_SEED, when set, gives the
// seed instead, so that a failing run can be repeated.
#ifndef TESTS_SUPPORT_MUTATION_SEED_H
#define TESTS_SUPPORT_MUTATION_SEED_H

#include <windows.h>

#include <stdlib.h>
#include <string.h>

#include <vector>

inline unsigned MutationSeed()
{
    char szSeed[16];
    DWORD nLength = ::GetEnvironmentVariableA("VANTOREL_MUTATION_SEED", szSeed, sizeof szSeed);
    if (nLength > 0 && nLength < sizeof szSeed)
        return (unsigned)strtoul(szSeed, NULL, 10);
    return ::GetTickCount() ^ (::GetCurrentProcessId() << 16);
}

// Damages a copy of good bytes (at least four) in one of three ways, taken
// in turn by `round`: one byte flipped, the tail cut off, or a small number
// written over four bytes somewhere (a count or a length gone wrong). The
// places come from rand(), seeded by the test.
inline void MutateBytes(std::vector<BYTE>& bytes, int round)
{
    switch (round % 3)
    {
    case 0: bytes[rand() % bytes.size()] ^= (BYTE)(1 + rand() % 255); break;
    case 1: bytes.resize(rand() % bytes.size()); break;
    default:
    {
        size_t at = rand() % (bytes.size() - 3);
        DWORD value = (DWORD)(rand() % 64);
        memcpy(&bytes[at], &value, sizeof value);
    }
    }
}

#endif
