/*
 * Records, for each live WindowAttempt, the class name of every window created on the test's
 * thread, through a CBT hook installed for the attempt's lifetime. Attempts nest: each one
 * remembers the attempt that was innermost when it started, and only the innermost records.
 * Attempts must therefore end in the reverse order they began. WhyNotMade turns the record into a
 * failure message.
 */
#include "frame_fixture.h"

#include <sstream>

namespace
{
WindowAttempt* g_pAttempt = NULL;  // the innermost attempt of the test's thread
}  // namespace

WindowAttempt::WindowAttempt()
    : m_hHook(::SetWindowsHookEx(WH_CBT, Record, NULL, ::GetCurrentThreadId())), m_pOuter(g_pAttempt)
{
    g_pAttempt = this;
}

WindowAttempt::~WindowAttempt()
{
    ::UnhookWindowsHookEx(m_hHook);
    // Handing the record back to the outer attempt lets it go on recording once this one ends.
    g_pAttempt = m_pOuter;
}

LRESULT CALLBACK WindowAttempt::Record(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_CREATEWND && g_pAttempt != NULL)
    {
        char name[128] = "";
        ::GetClassNameA((HWND)wParam, name, sizeof name);
        g_pAttempt->m_made.push_back(name);
    }
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

std::string WindowAttempt::WhyNotMade(DWORD error) const
{
    std::ostringstream why;
    why << "no window made: error " << error << "; windows made meanwhile:";
    for (const std::string& name : m_made)
        why << " " << name;
    if (m_made.empty())
        why << " none";
    // A thread keeps the desktop window it found first; its program keeps it.
    HWND hDesktop = ::GetDesktopWindow();
    DWORD program = 0;
    ::GetWindowThreadProcessId(hDesktop, &program);
    // A zero-time wait times out only while the desktop window's program is still running.
    HANDLE hProgram = program != 0 ? ::OpenProcess(SYNCHRONIZE, FALSE, program) : NULL;
    const bool bRuns = hProgram != NULL && ::WaitForSingleObject(hProgram, 0) == WAIT_TIMEOUT;
    if (hProgram != NULL)
        ::CloseHandle(hProgram);
    why << "; the desktop's window " << hDesktop << (::IsWindow(hDesktop) ? "" : " (gone)") << " of program "
        << program << (bRuns ? "" : " (ended)");
    return why.str();
}
