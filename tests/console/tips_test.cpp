// Tip of the Day: reading Tips.txt (comments, gaps, wrap-around, overlong
// lines, files without tips, mutated files), the place of the next tip and
// "StartUp" in the profile, a missing file, and the dialog itself.
#include <shell/tips.h>
#include <gtest/gtest.h>

#include <stdio.h>

#include <random>
#include <string>
#include <vector>

#include "../../console/shell/res/console_shell_resources.h"
#include "mutation_seed.h"
#include "picture.h"
#include "temp_path.h"

namespace
{
// A 1500-character line is expected back cut to 999 characters, with its line end gone.
const std::string kLong(1500, 'x');
const std::string kLongCut(999, 'x');

// A failed open ends only this helper; the test then goes on and reads whatever file is there.
void WriteFile(const std::string& path, const std::string& content)
{
    FILE* f = fopen(path.c_str(), "wb");
    ASSERT_NE(nullptr, f);
    fwrite(content.data(), 1, content.size(), f);
    fclose(f);
}

// Moves the file's modification time by whole hours.
void ShiftModificationTime(const std::string& path, int nHours)
{
    // The file is opened for writing with no sharing, because SetFileTime needs write access.
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    FILETIME written;
    ::GetFileTime(h, NULL, NULL, &written);
    ULARGE_INTEGER t = {{written.dwLowDateTime, written.dwHighDateTime}};
    // FILETIME counts 100-ns units, so one hour is 3600 × 10,000,000 = 36,000,000,000. A shift of
    // 5 hours adds 180,000,000,000.
    t.QuadPart += (ULONGLONG)nHours * 36000000000ULL;
    written.dwLowDateTime = t.LowPart;
    written.dwHighDateTime = t.HighPart;
    ::SetFileTime(h, NULL, NULL, &written);
    ::CloseHandle(h);
}

class TipTest : public ::testing::Test
{
protected:
    // Deletes the tip section from this program's profile so that no saved place, time stamp or
    // StartUp is left over. The tests call this again between their own cases.
    void SetUp() override
    {
        HKEY hApp = AfxGetApp()->GetAppRegistryKey();
        ASSERT_NE(nullptr, hApp);
        ::RegDeleteKeyA(hApp, kTipSection);
        ::RegCloseKey(hApp);
        m_path = TempPath("Tips.txt");
    }

    // Gives -1 while StartUp has never been written.
    static int StartUp() { return (int)AfxGetApp()->GetProfileInt(kTipSection, "StartUp", -1); }

    // The tips one dialog shows: its first and then nNext more.
    std::vector<std::string> Tips(int nNext)
    {
        // A fresh dialog on each call means the place kept by an earlier dialog carries over only
        // through the profile. Tips(0) gives just the first tip.
        CTipDlg dialog(NULL, m_path.c_str());
        std::vector<std::string> tips{(LPCSTR)dialog.GetTip()};
        for (int i = 0; i < nNext; ++i)
        {
            dialog.NextTip();
            tips.push_back((LPCSTR)dialog.GetTip());
        }
        return tips;
    }

    std::string m_path;
};

TEST_F(TipTest, TipsSkipCommentsAndGapsAndWrapToTheStart)
{
    const struct
    {
        const char* name;
        std::string content;
        std::vector<std::string> expect;
    } kCases[] = {
        {"comments and gaps", "; comment\n\nFirst\n indented\n\ttabbed\n;x\nSecond\n",
         {"First\n", "Second\n", "First\n", "Second\n"}},
        {"no line end at the end", "A\nB", {"A\n", "B", "A\n", "B"}},
        {"windows line ends", "; c\r\n\r\nFirst\r\nSecond\r\n", {"First\n", "Second\n", "First\n"}},
        {"one tip", "\nOnly\n\n", {"Only\n", "Only\n", "Only\n"}},
        {"overlong line", kLong + "\nShort\n", {kLongCut, "Short\n", kLongCut}},
        {"all comments", "; one\n\n  two\n\tthree\n;\n", {kNoTipText, kNoTipText}},
        {"empty file", "", {kNoTipText, kNoTipText}},
    };
    // For each case the profile is reset and the file rewritten. Four expected tips mean Tips(3):
    // the first tip and three NextTip calls. Lines starting with ';', blank lines and lines that
    // begin with a space or tab are skipped, and "\r\n" comes back as "\n".
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        SetUp();
        WriteFile(m_path, c.content);
        EXPECT_EQ(c.expect, Tips((int)c.expect.size() - 1));
    }
}

// With three tips, the second dialog shows Second and then Third, so the third dialog wraps to
// First. Moving the file's time by 5 hours makes it count as changed, so the next dialog starts
// again at First.
TEST_F(TipTest, TheNextTipsPlaceIsKeptUntilTheFileChanges)
{
    WriteFile(m_path, "; tips\nFirst\nSecond\nThird\n");
    // Each dialog shows the tip after the one its predecessor showed.
    const struct
    {
        const char* name;
        int nShiftHours;  // move the file's time before the dialog (0: untouched)
        std::vector<std::string> expect;
    } kDialogs[] = {
        {"first dialog", 0, {"First\n"}},
        {"second dialog", 0, {"Second\n", "Third\n"}},
        {"third dialog wraps", 0, {"First\n"}},
        {"changed file starts again", 5, {"First\n"}},
        {"then goes on", 0, {"Second\n"}},
    };
    for (const auto& d : kDialogs)
    {
        SCOPED_TRACE(d.name);
        if (d.nShiftHours != 0)
            ShiftModificationTime(m_path, d.nShiftHours);
        EXPECT_EQ(d.expect, Tips((int)d.expect.size() - 1));
    }
    EXPECT_FALSE(AfxGetApp()->GetProfileString(kTipSection, "TimeStamp", "").IsEmpty());
}

// Without the file nothing opens, the tip text is kNoTipsFileText, both kinds of request only
// beep, and StartUp is never written.
TEST_F(TipTest, MissingFileOnlyBeeps)
{
    CTipDlg dialog(NULL, m_path.c_str());
    EXPECT_FALSE(dialog.IsTipsFileOpen());
    EXPECT_STREQ(kNoTipsFileText, (LPCSTR)dialog.GetTip());
    for (BOOL bAtStartUp : {TRUE, FALSE})
        EXPECT_EQ(kTipBeeped, ShowTipOfTheDay(bAtStartUp, NULL, m_path.c_str()));
    EXPECT_EQ(-1, StartUp());
}

TEST_F(TipTest, MutatedFilesGiveBoundedTipsAndEnd)
{
    // The seed is printed so that a failing run can be repeated with the same files.
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    const int kFiles = 300;
    int nNoTip = 0;
    for (int i = 0; i < kFiles; ++i)
    {
        std::string content;
        int nLength = (int)(random() % 3000);
        for (int j = 0; j < nLength; ++j)
        {
            // Each character has a 1 in 8 chance of being a newline, ';', a space or any byte, and
            // is otherwise a lowercase letter. Files are 0 to 2999 characters long.
            switch (random() % 8)
            {
            case 0: content += '\n'; break;
            case 1: content += ';'; break;
            case 2: content += ' '; break;
            case 3: content += (char)(random() % 256); break;
            default: content += (char)('a' + random() % 26); break;
            }
        }
        SetUp();
        WriteFile(m_path, content);
        for (const std::string& tip : Tips(4))
        {
            // Every answer, tip or kNoTipText, must be non-empty and at most 999 characters.
            ASSERT_LE(tip.size(), 999u) << "seed " << seed << " file " << i;
            ASSERT_FALSE(tip.empty()) << "seed " << seed << " file " << i;
            nNoTip += tip == kNoTipText;
        }
    }
    printf("mutated tips files: seed %u, %d files, %d answers without a tip\n", seed, kFiles, nNoTip);
}

// Works the dialog that ShowTipOfTheDay runs modally, from a timer of the
// modal loop: pictures it, clicks Next Tip, sets the check box and closes it.
struct DialogScript
{
    // bKeepShowing is the state the check box is left in before OK. An empty picture name means no
    // picture is saved.
    bool bKeepShowing = true;
    std::string picture;
    std::string shownTip, nextTip;
    HWND hDialog = NULL;
};
// This is a global because the timer callback gets no pointer of its own to the script.
DialogScript* g_pScript = NULL;

// Stops the enumeration at the first visible window of the standard dialog class.
BOOL CALLBACK FindDialog(HWND hWnd, LPARAM)
{
    char className[16] = "";
    ::GetClassNameA(hWnd, className, sizeof className);
    if (::IsWindowVisible(hWnd) && strcmp(className, "#32770") == 0)
    {
        g_pScript->hDialog = hWnd;
        return FALSE;
    }
    return TRUE;
}

std::string ItemText(HWND hDialog, int nID)
{
    // 1100 bytes holds a 999-character tip and its terminator.
    char text[1100] = "";
    ::GetDlgItemTextA(hDialog, nID, text, sizeof text);
    return text;
}

// Runs on each timer tick inside the modal loop and returns until the dialog is visible. The timer
// is killed before any work so that a later tick does not click again. The tip is read before and
// after Next Tip.
void CALLBACK WorkDialog(HWND, UINT, UINT_PTR idEvent, DWORD)
{
    ::EnumThreadWindows(::GetCurrentThreadId(), FindDialog, 0);
    HWND hDialog = g_pScript->hDialog;
    if (hDialog == NULL)
        return;
    ::KillTimer(NULL, idEvent);
    ::UpdateWindow(hDialog);
    g_pScript->shownTip = ItemText(hDialog, IDC_TIPSTRING);
    if (!g_pScript->picture.empty())
        Picture::OfWindow(hDialog).SavePng(g_pScript->picture);
    ::SendMessage(::GetDlgItem(hDialog, IDC_NEXTTIP), BM_CLICK, 0, 0);
    g_pScript->nextTip = ItemText(hDialog, IDC_TIPSTRING);
    ::SendDlgItemMessage(hDialog, IDC_STARTUP, BM_SETCHECK, g_pScript->bKeepShowing ? BST_CHECKED : BST_UNCHECKED, 0);
    ::SendMessage(hDialog, WM_COMMAND, IDOK, 0);
}

TEST_F(TipTest, TheDialogShowsTipsAndKeepsStartUp)
{
    WriteFile(m_path, "; tips\nDouble-click a batch in the Navigator to open its diagram; the diagram is saved to the "
                      "server when you save the batch.\nPress F1 in any dialog for help on it.\n");
    EXPECT_EQ(-1, StartUp());
    // Each request: at start-up or not, the box as the user leaves it,
    // and what the request does then.
    const struct
    {
        BOOL bAtStartUp;
        bool bKeepShowing;
        TipShowing expect;
        int nExpectStartUp;
        int nExpectTip;  // index in kTips of the tip shown first; the other follows
        const char* picture;
    } kRequests[] = {
        {TRUE, false, kTipShown, 0, 0, "tipofday"},
        // Not shown, yet its tip is read: the next dialog starts after it.
        {TRUE, true, kTipSwitchedOff, 0, 0, ""},
        {FALSE, true, kTipShown, 1, 1, ""},
        {TRUE, true, kTipShown, 1, 1, ""},
    };
    const char* kTips[] = {"Double-click", "Press F1"};
    for (const auto& r : kRequests)
    {
        SCOPED_TRACE(testing::Message() << "start-up " << r.bAtStartUp << " keep " << r.bKeepShowing);
        DialogScript script;
        script.bKeepShowing = r.bKeepShowing;
        script.picture = r.picture;
        g_pScript = &script;
        // A thread timer with no window fires inside ShowTipOfTheDay's modal loop. It is killed
        // afterwards in case the dialog never appeared.
        UINT_PTR timer = ::SetTimer(NULL, 0, 100, WorkDialog);
        EXPECT_EQ(r.expect, ShowTipOfTheDay(r.bAtStartUp, NULL, m_path.c_str()));
        ::KillTimer(NULL, timer);
        g_pScript = NULL;
        EXPECT_EQ(r.nExpectStartUp, StartUp());
        if (r.expect != kTipShown)
            continue;
        // A find result of 0 means the text starts with the expected tip. With two tips, Next Tip
        // always gives the other one.
        EXPECT_EQ(0u, script.shownTip.find(kTips[r.nExpectTip])) << script.shownTip;
        EXPECT_EQ(0u, script.nextTip.find(kTips[1 - r.nExpectTip])) << script.nextTip;
    }
}
}  // namespace
