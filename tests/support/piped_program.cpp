/*
 * Runs one helper program with piped input and output, while a thread of its own drains the output
 * into m_pending under m_mutex and signals m_arrived on each chunk and once the pipe ends.
 * WaitForLine takes lines out of that buffer, Printed copies it, and Finish hands what is left to
 * FinishProgram, which reads the rest. Start comes first; Kill, Stop and Finish each stop the
 * reader before FinishProgram closes the handles, then reset m_process so Running reads false.
 * Freeze and Thaw suspend and resume the program's threads, found through a Toolhelp snapshot.
 */
#include "piped_program.h"

#include <tlhelp32.h>

#include "processes.h"

// The path is quoted so that spaces in it survive; a space and the arguments follow only when
// there are any, e.g. "C:\a b\x.exe" and "-debug" give "\"C:\a b\x.exe\" -debug".
PipedProgram::PipedProgram(const std::string& path, const std::string& arguments)
    : m_commandLine("\"" + path + "\"" + (arguments.empty() ? "" : " " + arguments)),
      m_process(), m_input(NULL), m_output(NULL)
{
}

PipedProgram::~PipedProgram()
{
    Kill();
}

bool PipedProgram::Start(const std::string& startLine, DWORD timeoutMs)
{
    // A second Start on the same object first ends the earlier program and joins its reader, so
    // the members below are never shared with a running thread.
    Kill();
    // The program must share this process's console, or the Ctrl+C that Stop sends would not reach
    // it.
    UseOwnConsole();
    m_pending.clear();
    m_pipeEnded = false;
    if (!StartWithPipes(m_commandLine, &m_process, &m_input, &m_output))
        return false;
    // Cleared only now, as an earlier StopReading left it set and a new reader would end at once.
    m_stopReading = false;
    m_reader = std::thread(&PipedProgram::ReadOutput, this);
    // On a missing start line this returns false but leaves the program running; Kill or the
    // destructor ends it.
    return startLine.empty() || !WaitForLine(startLine, timeoutMs).empty();
}

void PipedProgram::ReadOutput()
{
    // Polled rather than a blocking read, so that the thread always stops
    // when asked: a program's children may hold the pipe open after it.
    while (!m_stopReading) {
        DWORD available = 0;
        // Fails once the pipe is broken, which ends the loop and marks the pipe ended.
        if (!PeekNamedPipe(m_output, NULL, 0, NULL, &available, NULL))
            break;
        if (available == 0) {
            Sleep(10);
            continue;
        }
        char buffer[4096];
        DWORD read = 0;
        // Reading no more than is available keeps ReadFile from blocking, so the stop flag is seen
        // within about 10 ms.
        if (!ReadFile(m_output, buffer, available < sizeof buffer ? available : sizeof buffer, &read, NULL))
            break;
        std::lock_guard<std::mutex> hold(m_mutex);
        m_pending.append(buffer, read);
        m_arrived.notify_all();
    }
    std::lock_guard<std::mutex> hold(m_mutex);
    // Lets a WaitForLine that is blocked give up at once instead of waiting out its timeout.
    m_pipeEnded = true;
    m_arrived.notify_all();
}

void PipedProgram::StopReading()
{
    m_stopReading = true;
    if (m_reader.joinable())
        m_reader.join();
}

std::string PipedProgram::WaitForLine(const std::string& prefix, DWORD timeoutMs)
{
    // The deadline is fixed once, so wakeups for chunks without the line do not lengthen the wait.
    const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeoutMs);
    std::unique_lock<std::mutex> hold(m_mutex);
    std::string line;
    for (;;) {
        if (TakeLine(m_pending, prefix, line))
            return line;
        // Lines skipped on the way are gone from m_pending, as TakeLine erases them.
        if (m_pipeEnded || m_arrived.wait_until(hold, deadline) == std::cv_status::timeout)
            return TakeLine(m_pending, prefix, line) ? line : std::string();
    }
}

std::string PipedProgram::Printed()
{
    std::lock_guard<std::mutex> hold(m_mutex);
    return m_pending;
}

void PipedProgram::Send(const std::string& line)
{
    std::string text = line + "\n";
    DWORD written = 0;
    WriteFile(m_input, text.data(), (DWORD)text.size(), &written, NULL);
}

void PipedProgram::Kill()
{
    if (!m_process.hProcess)
        return;
    // The reader must stop before FinishProgram closes m_output, which it polls.
    StopReading();
    TerminateProcess(m_process.hProcess, 99);
    std::string ignored;
    FinishProgram(m_process, m_input, m_output, ignored, 5000);
    m_process = PROCESS_INFORMATION();
}

namespace {
// Suspends or resumes every thread of the process.
void SuspendThreads(DWORD processId, bool suspend)
{
    // The snapshot holds the threads of every process; the loop keeps those whose owner is the
    // program.
    HANDLE snapshot = CreateToolhelp32Snapshot(TH32CS_SNAPTHREAD, 0);
    if (snapshot == INVALID_HANDLE_VALUE)
        return;
    THREADENTRY32 entry = {};
    entry.dwSize = sizeof entry;
    for (BOOL more = Thread32First(snapshot, &entry); more; more = Thread32Next(snapshot, &entry)) {
        if (entry.th32OwnerProcessID != processId)
            continue;
        // A thread that cannot be opened is left as it is.
        if (HANDLE thread = OpenThread(THREAD_SUSPEND_RESUME, FALSE, entry.th32ThreadID)) {
            if (suspend)
                SuspendThread(thread);
            else
                ResumeThread(thread);
            CloseHandle(thread);
        }
    }
    CloseHandle(snapshot);
}
}  // namespace

void PipedProgram::Freeze()
{
    if (m_process.hProcess)
        SuspendThreads(m_process.dwProcessId, true);
}

void PipedProgram::Thaw()
{
    if (m_process.hProcess)
        SuspendThreads(m_process.dwProcessId, false);
}

int PipedProgram::Stop(std::string& output, DWORD timeoutMs)
{
    if (!m_process.hProcess)
        return -1;
    if (!SendCtrlC()) {
        Kill();
        return -1;
    }
    return Finish(output, timeoutMs);
}

int PipedProgram::Finish(std::string& output, DWORD timeoutMs)
{
    if (!m_process.hProcess)
        return -1;
    // The reader stops; what it read comes first, and FinishProgram reads
    // the rest while the program ends.
    StopReading();
    // What the reader buffered goes first, and FinishProgram appends the rest and turns each CR LF
    // in the whole text into LF.
    output = m_pending;
    int code = FinishProgram(m_process, m_input, m_output, output, timeoutMs);
    m_process = PROCESS_INFORMATION();
    return code;
}
