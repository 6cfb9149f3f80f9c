// The process that agent tests run as a step. Its arguments are commands,
// done in order: "out N" and "err N" write N bytes to standard output or
// error, "sleep MS" waits, "touch KB" uses that much memory, "created 0"
// writes the creation time of its process (a FILETIME as a decimal number of
// 100 ns units) to standard output, "exit CODE" ends with that code.
// "spawn N" starts a copy of itself with "hold N sleep 20000", which shares
// its standard handles and does not wait for it; "hold N" keeps the mutex
// named by HeldMutexName(N) until the process ends; "beat N" appends the
// process's ID as a line to the file HeartbeatFileName(N) beside the program
// every 100 ms until the process ends.
#include <windows.h>

#include <stdio.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <vector>

#include "agent_child_names.h"

namespace {
std::string gBeatFile;

DWORD CALLBACK Beat(void*)
{
    for (;;) {
        if (FILE* beats = fopen(gBeatFile.c_str(), "a")) {
            fprintf(beats, "%lu\n", GetCurrentProcessId());
            fclose(beats);
        }
        Sleep(100);
    }
}
}  // namespace

int main(int argc, char** argv)
{
    std::vector<char> memory;
    for (int i = 1; i + 1 < argc; i += 2) {
        const char* command = argv[i];
        long value = atol(argv[i + 1]);
        if (strcmp(command, "out") == 0 || strcmp(command, "err") == 0) {
            std::vector<char> bytes(value, strcmp(command, "out") == 0 ? 'o' : 'e');
            fwrite(bytes.data(), 1, bytes.size(), strcmp(command, "out") == 0 ? stdout : stderr);
            fflush(NULL);
        } else if (strcmp(command, "sleep") == 0) {
            Sleep(value);
        } else if (strcmp(command, "touch") == 0) {
            memory.assign((size_t)value * 1024, 'm');
        } else if (strcmp(command, "created") == 0) {
            FILETIME created, exited, kernel, user;
            GetProcessTimes(GetCurrentProcess(), &created, &exited, &kernel, &user);
            printf("%llu\n", ((unsigned long long)created.dwHighDateTime << 32) |
                                 created.dwLowDateTime);
            fflush(stdout);
        } else if (strcmp(command, "spawn") == 0) {
            char path[MAX_PATH] = "";
            GetModuleFileNameA(NULL, path, MAX_PATH);
            std::string line = "\"" + std::string(path) + "\" hold " + std::to_string(value) + " sleep 20000";
            STARTUPINFOA startup = {};
            startup.cb = sizeof startup;
            PROCESS_INFORMATION started = {};
            if (CreateProcessA(NULL, &line[0], NULL, NULL, TRUE, 0, NULL, NULL, &startup, &started)) {
                CloseHandle(started.hProcess);
                CloseHandle(started.hThread);
            }
        } else if (strcmp(command, "beat") == 0) {
            char path[MAX_PATH] = "";
            GetModuleFileNameA(NULL, path, MAX_PATH);
            gBeatFile = path;
            gBeatFile = gBeatFile.substr(0, gBeatFile.find_last_of('\\') + 1) + HeartbeatFileName(value);
            CreateThread(NULL, 0, Beat, NULL, 0, NULL);
        } else if (strcmp(command, "hold") == 0) {
            CreateMutexA(NULL, FALSE, HeldMutexName(value).c_str());
        } else if (strcmp(command, "exit") == 0) {
            return (int)value;
        }
    }
    return 0;
}
