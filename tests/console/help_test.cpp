// The help display: help ids to their topics, shown by the viewer or the
// shell as the browser component's version says (both recorded here, never
// started), and a topic file in the Help folder for every topic.
#include <shell/help.h>
#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace
{
// The cases show 470 going to OpenWithShell and 471 going to ShowInViewer, so these two adjacent
// versions sit on either side of where Show changes its path.
const DWORD kOldBrowser = 470;
const DWORD kNewBrowser = 471;
// In the cases, Show returns 1 when the shell call gives kShellDone and 0 when it gives
// kShellFileNotFound, even though the file was still handed to the shell.
const INT_PTR kShellDone = 42;
const INT_PTR kShellFileNotFound = 2;
const HWND kMainWindow = (HWND)(LONG_PTR)0x1234;
const char kHelpFile[] = "C:\\Vantorel\\Help\\zqhelp.chm";

// Records what would be shown instead of showing it.
class RecordingHelp : public ConsoleHelp
{
public:
    // These fields are public so each case can set them before calling Show. With the defaults, a
    // bare RecordingHelp takes the viewer path and the shell call succeeds.
    DWORD m_version = kNewBrowser;
    INT_PTR m_shellResult = kShellDone;
    std::vector<std::string> m_shown;

protected:
    DWORD BrowserVersion() override { return m_version; }
    // Checks that Show passes the main window through unchanged, and always reports success, so a
    // viewer case's result comes from Show alone.
    BOOL ShowInViewer(HWND hWndMain, LPCSTR lpszHelpFile, LPCSTR lpszTopic) override
    {
        EXPECT_EQ(kMainWindow, hWndMain);
        m_shown.push_back(std::string("viewer ") + lpszHelpFile + " | " + lpszTopic);
        return TRUE;
    }
    INT_PTR OpenWithShell(LPCSTR lpszPath) override
    {
        m_shown.push_back(std::string("shell ") + lpszPath);
        return m_shellResult;
    }
};

TEST(Help, IdsReachTheTopicOfTheirIdThroughTheViewerOrTheShell)
{
    const std::string folder = (LPCSTR)ProgramFolder();
    const std::string viewer = std::string("viewer ") + kHelpFile + " | ";
    // The shell path is built from the program folder rather than kHelpFile: the shell opens the
    // loose topic file under Help, while the viewer gets the help file given to Show plus the
    // topic.
    const std::string shell = "shell " + folder + "Help\\";
    const struct
    {
        DWORD_PTR helpId;
        DWORD version;
        INT_PTR shellResult;
        int expectResult;
        std::string expectShown;  // empty: nothing shown
    } kCases[] = {
        {kHelpIdBase + 32838, kNewBrowser, kShellDone, 0, viewer + "Welcome.htm"},
        {kHelpIdBase + 32959, kNewBrowser, kShellDone, 0, viewer + "Quick Start Guide.htm"},
        {kHelpIdBase + 157, kNewBrowser, kShellDone, 0, viewer + "Quick Start Guide.htm#Connecting"},
        {kHelpIdBase + 292, kOldBrowser, kShellDone, 1, shell + "Welcome.htm"},
        {kHelpIdBase + 32956, kOldBrowser, kShellDone, 1, shell + "Contact.htm"},
        {kHelpIdBase + 257, kOldBrowser, kShellDone, 1, shell + "Adding a Trigger.htm"},
        // The shell opens the file of an anchored topic.
        {kHelpIdBase + 157, kOldBrowser, kShellDone, 1, shell + "Quick Start Guide.htm"},
        {kHelpIdBase + 259, kOldBrowser, kShellFileNotFound, 0, shell + "View Batch Job Logs.htm"},
        // Ids without a topic.
        {kHelpIdBase + 999, kNewBrowser, kShellDone, 0, ""},
        {kHelpIdBase + 129, kOldBrowser, kShellDone, 0, ""},
        {kHelpIdBase + 0, kOldBrowser, kShellDone, 0, ""},
        {128, kNewBrowser, kShellDone, 0, ""},
    };
    // Each case uses a fresh RecordingHelp, so m_shown holds only that case's requests.
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.helpId << std::dec << " version " << c.version);
        RecordingHelp help;
        help.m_version = c.version;
        help.m_shellResult = c.shellResult;
        EXPECT_EQ(c.expectResult, help.Show(c.helpId, kMainWindow, kHelpFile));
        std::vector<std::string> expect;
        if (!c.expectShown.empty())
            expect.push_back(c.expectShown);
        EXPECT_EQ(expect, help.m_shown);
    }
}

TEST(Help, EveryTopicHasItsFileInTheHelpFolder)
{
    std::set<std::string> files;
    int nIds = 0;
    // Scans the window from kHelpIdBase to kHelpIdBase + 0xFFFF, so ids below the base, such as
    // the bare 128 above, are never counted.
    for (UINT id = 0; id <= 0xFFFF; ++id)
    {
        LPCSTR topic = HelpTopicOf(kHelpIdBase + id);
        if (topic == NULL)
            continue;
        ++nIds;
        std::string file = topic;
        // Cutting at '#' maps an anchored topic to its file, and when there is no '#', find
        // returns npos and substr keeps the whole name. The set then merges "Quick Start
        // Guide.htm" and "Quick Start Guide.htm#Connecting" into one file.
        files.insert(file.substr(0, file.find('#')));
    }
    // Adding or removing a topic in the table must change this count.
    EXPECT_EQ(45, nIds);
    for (const std::string& file : files)
    {
        std::string path = std::string("Z:") + SHELL_FILES_DIR + "/Help/" + file;
        // GetFileAttributesA returns INVALID_FILE_ATTRIBUTES when the path cannot be found, and
        // the streamed path names the missing file.
        EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(path.c_str())) << path;
    }
    // The help file must sit in the same Help folder the shell cases open topic files from.
    EXPECT_STREQ((LPCSTR)(ProgramFolder() + "Help\\zqhelp.chm"), (LPCSTR)HelpFilePath());
}
}  // namespace
