/*
 * Maps help ids to topic pages and shows them. ConsoleHelp::Show looks the id up in kTopics
 * through HelpTopicOf. When the browser library reports version 4.71 or later, it opens the topic
 * in the HTML Help viewer; otherwise it opens the topic's page file from the Help folder with the
 * shell. The viewer library and its HtmlHelpA entry are loaded on first use and kept in m_hViewer
 * and m_pfnHtmlHelp, and the destructor frees the library.
 */
#include <shell/help.h>

#include <console/utility.h>

#include <shellapi.h>
#include <shlwapi.h>

#include <string.h>

namespace
{
struct HelpTopic
{
    UINT id;  // resource or command id
    LPCSTR topic;
};

// The table is searched linearly by id, so its order is free and several ids may share a page. Ids
// are stored without kHelpIdBase. A '#' in a topic names an anchor within the page.
const HelpTopic kTopics[] = {
    {101, "Schedule Period Weekly.htm"},
    {106, "Link Rules.htm"},
    {107, "Schedule Period Yearly.htm"},
    {128, "Administrator Console.htm"},
    {136, "Batch Job Editor.htm"},
    {151, "Schedule Triggers.htm"},
    {157, "Quick Start Guide.htm#Connecting"},
    {164, "Schedule Period Monthly.htm"},
    {165, "Schedule Period Daily.htm"},
    {166, "Schedule Period Hourly.htm"},
    {167, "Schedule Period Once Only.htm"},
    {178, "Process Rules.htm"},
    {179, "Process Environment.htm"},
    {180, "Process Constraints.htm"},
    {182, "Server Script Editor.htm"},
    {191, "Server Script Rules.htm"},
    {192, "Server Script Environment.htm"},
    {194, "Server Script Constraints.htm"},
    {209, "Link Constraints.htm"},
    {210, "Link Environment.htm"},
    {212, "batch rules.htm"},
    {214, "Adding a Trigger.htm"},
    {215, "Adding a Trigger.htm"},
    {216, "Adding a Trigger.htm"},
    {257, "Adding a Trigger.htm"},
    {218, "Directory Change Triggers.htm"},
    {221, "Adding a batch step.htm"},
    {223, "Adding a batch step.htm"},
    {224, "Adding a batch step.htm"},
    {225, "Adding a batch step.htm"},
    {226, "Adding a batch step.htm"},
    {239, "Agents.htm"},
    {240, "Agents.htm"},
    {241, "Agents.htm"},
    {250, "Process Agents.htm"},
    {251, "batch default agents.htm"},
    {259, "View Batch Job Logs.htm"},
    {263, "Directory Change Triggers.htm"},
    {277, "Schedule Triggers.htm"},
    {278, "Schedule Triggers.htm"},
    {280, "Schedule Period Duration.htm"},
    {292, "Welcome.htm"},
    {32838, "Welcome.htm"},
    {32956, "Contact.htm"},
    {32959, "Quick Start Guide.htm"},
};

const UINT HH_DISPLAY_TOPIC = 0;
// Compared with BrowserVersion's major * 100 + minor: version 4.71 gives 4 * 100 + 71 = 471.
const DWORD kViewerBrowserVersion = 471;  // 4.71
}  // namespace

LPCSTR HelpTopicOf(DWORD_PTR helpId)
{
    // Ids below the base have no topic. The check also keeps the unsigned subtraction below from
    // wrapping around.
    if (helpId < kHelpIdBase)
        return NULL;
    for (const HelpTopic& entry : kTopics)
        if (entry.id == helpId - kHelpIdBase)
            return entry.topic;
    return NULL;
}

CString ProgramFolder()
{
    char path[MAX_PATH] = "";
    ::GetModuleFileNameA(NULL, path, sizeof path);
    CSplitPath split(path);
    // HelpFilePath and Show append "Help\\..." straight after this text, with no separator of
    // their own.
    return CString(split.GetDrive()) + split.GetDir();
}

CString HelpFilePath()
{
    return ProgramFolder() + "Help\\zqhelp.chm";
}

ConsoleHelp::ConsoleHelp() : m_hViewer(NULL), m_pfnHtmlHelp(NULL)
{
}

ConsoleHelp::~ConsoleHelp()
{
    if (m_hViewer != NULL)
        ::FreeLibrary(m_hViewer);
}

int ConsoleHelp::Show(DWORD_PTR helpId, HWND hWndMain, LPCSTR lpszHelpFile)
{
    LPCSTR lpszTopic = HelpTopicOf(helpId);
    if (lpszTopic == NULL)
        return 0;
    if (BrowserVersion() >= kViewerBrowserVersion)
    {
        // The viewer gets the topic with its anchor. ShowInViewer's result is not passed on, so
        // this path returns 0.
        ShowInViewer(hWndMain, lpszHelpFile, lpszTopic);
        return 0;
    }
    CString topicFile(lpszTopic);
    // The shell opens a file, which cannot carry an anchor, so "Quick Start Guide.htm#Connecting"
    // becomes "Quick Start Guide.htm".
    int nAnchor = topicFile.Find('#');
    if (nAnchor >= 0)
        topicFile = topicFile.Left(nAnchor);
    // ShellExecute reports success with a value above 32, which becomes 1; anything lower gives 0.
    return OpenWithShell(ProgramFolder() + "Help\\" + topicFile) > 32 ? 1 : 0;
}

DWORD ConsoleHelp::BrowserVersion()
{
    // The library is loaded and freed on each call. A missing library, a missing DllGetVersion
    // export or a failed call gives 0, which sends Show down the shell path.
    HMODULE hBrowser = ::LoadLibraryA("shdocvw.dll");
    if (hBrowser == NULL)
        return 0;
    DWORD version = 0;
    DLLGETVERSIONPROC pfnGetVersion = (DLLGETVERSIONPROC)(void*)::GetProcAddress(hBrowser, "DllGetVersion");
    DLLVERSIONINFO info = {};
    info.cbSize = sizeof info;
    if (pfnGetVersion != NULL && SUCCEEDED(pfnGetVersion(&info)))
        version = info.dwMajorVersion * 100 + info.dwMinorVersion;
    ::FreeLibrary(hBrowser);
    return version;
}

BOOL ConsoleHelp::ShowInViewer(HWND hWndMain, LPCSTR lpszHelpFile, LPCSTR lpszTopic)
{
    // Later calls reuse the cached pointer. If the export is missing, the library stays loaded and
    // the next call only retries GetProcAddress.
    if (m_pfnHtmlHelp == NULL)
    {
        if (m_hViewer == NULL)
            m_hViewer = ::LoadLibraryA("hhctrl.ocx");
        if (m_hViewer == NULL)
            return FALSE;
        m_pfnHtmlHelp = (HtmlHelpFn)(void*)::GetProcAddress(m_hViewer, "HtmlHelpA");
        if (m_pfnHtmlHelp == NULL)
            return FALSE;
    }
    m_pfnHtmlHelp(hWndMain, lpszHelpFile, HH_DISPLAY_TOPIC, (DWORD_PTR)lpszTopic);
    return TRUE;
}

INT_PTR ConsoleHelp::OpenWithShell(LPCSTR lpszPath)
{
    return (INT_PTR)::ShellExecuteA(NULL, NULL, lpszPath, NULL, NULL, SW_SHOWNORMAL);
}
