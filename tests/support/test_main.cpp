// The main of every test program. Once the tests have run and their verdict
// is flushed, the process ends at once with the result: nothing runs after
// the verdict (no static destructors, library teardown or DLL detach) that
// could still fail a program whose tests passed. A stack overflow ends the
// program with its exception code: Wine may otherwise end it with 0, which
// would count as a pass.
// Where the test runner names a file in VANTOREL_VERDICT_FILE, the result is
// also written there just before the process ends: 32-bit Wine now and then
// dies of a signal while it tears down a process that has already ended
// itself, and tools/wine-run then reports the result the program gave.
#include <gtest/gtest.h>

#include <windows.h>

#include <cstdio>
#include <iostream>
#include <string>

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

// The file the result goes to, taken out of the environment so that the
// programs a test starts do not write it too.
std::string TakeVerdictFile()
{
    char path[MAX_PATH];
    DWORD length = GetEnvironmentVariableA("VANTOREL_VERDICT_FILE", path, sizeof path);
    if (length == 0 || length >= sizeof path)
        return std::string();
    SetEnvironmentVariableA("VANTOREL_VERDICT_FILE", NULL);
    return path;
}

// Puts this program in a job that ends with it, so that every program a
// test starts (zqserver, zqagent, zqadmin, a stand-in server) ends with it
// too: a test program that crashed would otherwise leave its server serving
// the pipe, and the next test's client would reach that server, not its own.
// The job's handle stays open until the process ends. The desktop is made
// first: a program that finds its desktop without a window starts the
// desktop's own program (Wine's explorer), which would be in the job and end
// with this test program, taking the desktop from every program after it.
void EndStartedProgramsWithThisOne()
{
    GetDesktopWindow();
    HANDLE job = CreateJobObjectA(NULL, NULL);
    if (!job)
        return;
    JOBOBJECT_EXTENDED_LIMIT_INFORMATION limits = {};
    limits.BasicLimitInformation.LimitFlags = JOB_OBJECT_LIMIT_KILL_ON_JOB_CLOSE;
    if (!SetInformationJobObject(job, JobObjectExtendedLimitInformation, &limits, sizeof limits) ||
        !AssignProcessToJobObject(job, GetCurrentProcess()))
        CloseHandle(job);
}

}  // namespace

int main(int argc, char** argv)
{
    AddVectoredExceptionHandler(1, EndOnStackOverflow);
    const std::string verdictFile = TakeVerdictFile();
    EndStartedProgramsWithThisOne();
    testing::InitGoogleTest(&argc, argv);
    int result = RUN_ALL_TESTS();
    std::cout.flush();
    std::cerr.flush();
    std::fflush(NULL);
    if (!verdictFile.empty())
    {
        if (FILE* file = std::fopen(verdictFile.c_str(), "w"))
        {
            std::fprintf(file, "%d\n", result);
            std::fclose(file);
        }
    }
    TerminateProcess(GetCurrentProcess(), (UINT)result);
    return result;
}
