// A process for the process tests to find, name and kill: it sleeps a
// minute and ends with 0. Given an inherited event's handle as its argument,
// it sets the event first, so the test knows its modules are loaded.
#include <windows.h>

#include <cstdint>
#include <cstdlib>

int main(int argc, char** argv)
{
    if (argc > 1)
        SetEvent(HANDLE(uintptr_t(strtoull(argv[1], nullptr, 10))));
    Sleep(60000);
    return 0;
}
