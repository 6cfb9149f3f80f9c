// Writes through a null pointer: the test prefix must end the program at
// once, with a backtrace in its output, rather than wait in a debugger.
#include <cstdio>

int main()
{
    std::puts("faulting on purpose");
    std::fflush(stdout);
    volatile int* nowhere = nullptr;
    *nowhere = 1;
    return 0;
}
