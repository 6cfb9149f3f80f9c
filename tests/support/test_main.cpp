// The main of every test program. Once the tests have run and their verdict
// is flushed, the process ends at once with the result: nothing runs after
// the verdict (no static destructors, library teardown or DLL detach) that
// could still fail a program whose tests passed. A stack overflow ends the
// program with its exception code: Wine may otherwise end it with 0, which
// would count as a pass.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <iostream>

namespace {

// Runs on what is left of the overflowed stack: no library calls beyond
// the two system calls.
LONG CALLBACK EndOnStackOverflow(EXCEPTION_POINTERS* exception)
{
    if (exception->ExceptionRecord->ExceptionCode != EXCEPTION_STACK_OVERFLOW)
        return EXCEPTION_CONTINUE_SEARCH;
    static const char text[] = "\nThe test program overflowed its stack.\n";
    DWORD written;
    WriteFile(GetStdHandle(STD_ERROR_HANDLE), text, sizeof text - 1, &written, NULL);
    TerminateProcess(GetCurrentProcess(), EXCEPTION_STACK_OVERFLOW);
    return EXCEPTION_CONTINUE_SEARCH;
}

}  // namespace

int main(int argc, char** argv)
{
    AddVectoredExceptionHandler(1, EndOnStackOverflow);
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(NULL);
    TerminateProcess(GetCurrentProcess(), (UINT)result);
    return result;
}
