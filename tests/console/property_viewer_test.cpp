// The Property Viewer: the title, the whole text in a fixed-pitch font
// (also beyond the rich edit's default limit), and its layout at any size.
#include <shell/property_viewer.h>
#include <gtest/gtest.h>

#include <richedit.h>

#include <string>

#include "../../console/shell/res/console_shell_resources.h"
#include "picture.h"

namespace
{
std::string TextOf(HWND hText)
{
    // GTL_USECRLF counts each line break as CR LF, the same way the given text spells it, so the
    // size comparison below can match.
    GETTEXTLENGTHEX length = {GTL_NUMCHARS | GTL_USECRLF, CP_ACP};
    LONG n = (LONG)::SendMessage(hText, EM_GETTEXTLENGTHEX, (WPARAM)&length, 0);
    // Uses one byte more than the count for the terminator that EM_GETTEXTEX writes.
    std::string text(n + 1, '\0');
    GETTEXTEX get = {(DWORD)(n + 1), GT_USECRLF, CP_ACP, NULL, NULL};
    LONG got = (LONG)::SendMessage(hText, EM_GETTEXTEX, (WPARAM)&get, (LPARAM)&text[0]);
    // Cuts the string to the characters actually copied, dropping the terminator and any slack.
    text.resize(got);
    return text;
}

TEST(PropertyViewer, ShowsTheWholeTextInAFixedPitchFontUnderItsName)
{
    std::string lines;
    // Builds a text just over 100000 characters long, well past the rich edit's default limit of
    // 32767, so the dialog must raise that limit for the whole text to show.
    for (int i = 0; lines.size() < 100000; ++i)
        lines += "line " + std::to_string(i) + ": C:\\Jobs\\nightly.exe /all /log C:\\Logs\\nightly.log\r\n";
    const struct
    {
        const char* name;
        std::string text;
        const char* picture;
    } kCases[] = {
        {"Command Line", "C:\\Jobs\\nightly.exe /all\r\nexit code 0\r\n", "propertyviewer"},
        {"Output", lines, ""},
        {"Empty", "", ""},
    };
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        PropertyViewerDialog dialog;
        // The text is set before Create, so the dialog fills its control while it initialises.
        dialog.SetText(c.name, c.text.c_str());
        ASSERT_TRUE(dialog.Create(IDD_PROPERTY_VIEWER, NULL));
        CString title;
        dialog.GetWindowText(title);
        EXPECT_STREQ((std::string("Property Viewer: ") + c.name).c_str(), (LPCSTR)title);

        HWND hText = ::GetDlgItem(dialog.m_hWnd, IDC_PROPERTY_TEXT);
        std::string shown = TextOf(hText);
        // Comparing sizes first gives a readable failure; the equality check avoids printing 100
        // KB of text when it fails.
        EXPECT_EQ(c.text.size(), shown.size());
        EXPECT_TRUE(c.text == shown) << "the text differs from what was given";
        CHARFORMATA format = {};
        format.cbSize = sizeof format;
        ::SendMessage(hText, EM_GETCHARFORMAT, SCF_DEFAULT, (LPARAM)&format);
        EXPECT_STREQ("Courier New", format.szFaceName);
        // yHeight is in twips, so 200 means 10 points.
        EXPECT_EQ(200, format.yHeight);
        EXPECT_NE(0, ::GetWindowLongPtr(hText, GWL_STYLE) & ES_READONLY);
        // Only the first case has a picture name, so only it is shown and saved.
        if (*c.picture)
        {
            dialog.ShowWindow(SW_SHOW);
            dialog.UpdateWindow();
            Picture::OfWindow(dialog.m_hWnd).SavePng(c.picture);
        }
        dialog.DestroyWindow();
    }
}

TEST(PropertyViewer, TextAndCloseFollowTheWindowsSize)
{
    PropertyViewerDialog dialog;
    dialog.SetText("Name", "text");
    ASSERT_TRUE(dialog.Create(IDD_PROPERTY_VIEWER, NULL));
    HWND hText = ::GetDlgItem(dialog.m_hWnd, IDC_PROPERTY_TEXT);
    HWND hClose = ::GetDlgItem(dialog.m_hWnd, IDOK);
    CRect rcButton;
    ::GetWindowRect(hClose, rcButton);
    const CSize kSizes[] = {CSize(400, 300), CSize(700, 520), CSize(260, 180)};
    for (const CSize& size : kSizes)
    {
        SCOPED_TRACE(testing::Message() << size.cx << " x " << size.cy);
        dialog.SetWindowPos(NULL, 0, 0, size.cx, size.cy, SWP_NOMOVE | SWP_NOZORDER);
        CRect rcText, rcClose;
        ::GetWindowRect(hText, rcText);
        ::GetWindowRect(hClose, rcClose);
        dialog.ScreenToClient(rcText);
        dialog.ScreenToClient(rcClose);
        // The sizes are window sizes, not client sizes. For example, at 400 x 300 the text must
        // fill (8, 8) to (384, 236).
        EXPECT_EQ(CRect(8, 8, 8 + size.cx - 24, 8 + size.cy - 72), rcText);
        // The Close button is centred across the window's width and sits 55 pixels above its
        // bottom; for example, at 400 x 300 its top is at y 245.
        EXPECT_EQ(CPoint(size.cx / 2 - rcButton.Width() / 2, size.cy - 55), rcClose.TopLeft());
        EXPECT_EQ(rcButton.Size(), rcClose.Size());
    }
    dialog.DestroyWindow();
}
}  // namespace
