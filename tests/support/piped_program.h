// A helper program that a test runs on this process's console: its output
// is read through a pipe and its input written through one. Service
// programs run this way with "-debug"; a stop is Ctrl+C, as a user gives it,
// which reaches every program on the console at once. A thread reads the
// output while the program runs, so that a program that prints much never
// stalls on a full pipe (and, holding a lock as it prints, stalls others).
#ifndef TESTS_SUPPORT_PIPED_PROGRAM_H
#define TESTS_SUPPORT_PIPED_PROGRAM_H

#include <windows.h>

#include <atomic>
#include <condition_variable>
#include <mutex>
#include <string>
#include <thread>

class PipedProgram {
public:
    PipedProgram(const std::string& path, const std::string& arguments);
    // Ends a program still running, as Kill does.
    ~PipedProgram();
    PipedProgram(const PipedProgram&) = delete;
    PipedProgram& operator=(const PipedProgram&) = delete;

    // Starts it; with a `startLine`, waits (bounded) until it prints a line
    // starting so. FALSE when it did not start or print it.
    bool Start(const std::string& startLine = "", DWORD timeoutMs = 20000);
    // The next line starting with `prefix` (lines before it are skipped);
    // empty after `timeoutMs`.
    std::string WaitForLine(const std::string& prefix, DWORD timeoutMs);
    // Writes a line to its standard input.
    void Send(const std::string& line);
    // Ends it at once, as a crash would.
    void Kill();
    // Suspends every thread of it, as a stopped process; Thaw resumes them.
    void Freeze();
    void Thaw();
    // Ctrl+C, then everything it printed until it ended: its exit code, or
    // -1 when it had to be killed.
    int Stop(std::string& output, DWORD timeoutMs = 20000);
    // As Stop, after a Ctrl+C already sent to the console.
    int Finish(std::string& output, DWORD timeoutMs = 20000);
    bool Running() const { return m_process.hProcess != NULL; }
    // What it printed that no WaitForLine has taken, so far.
    std::string Printed();

private:
    void ReadOutput();
    void StopReading();

    std::string m_commandLine;
    PROCESS_INFORMATION m_process;
    HANDLE m_input;
    HANDLE m_output;
    // What the reader has read and no WaitForLine has taken.
    std::string m_pending;
    bool m_pipeEnded = false;
    std::mutex m_mutex;
    std::condition_variable m_arrived;
    std::atomic<bool> m_stopReading{false};
    std::thread m_reader;
};

#endif
