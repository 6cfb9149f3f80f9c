// Help display: every help request of the console (F1 in a dialog, page or
// frame, the Help menu, a dialog's help button) ends in ConsoleHelp::Show
// with a help id, 0x20000 plus the resource or command id it is about.
//
// GUARANTEES
// - An id without a topic shows nothing and returns 0.
// - When the system's browser component (shdocvw.dll) is version 4.71 or
//   later, the topic is shown in the compiled help file through the HTML
//   help viewer (hhctrl.ocx, loaded on first use and kept until the
//   ConsoleHelp object goes); Show returns 0 then, also when the viewer
//   cannot be had.
// - Otherwise the topic file Help\<topic> beside the program is opened with
//   the shell's default verb; Show returns 1 when the shell reports success.
//   An anchor in the topic ("...htm#Connecting") is left out there: the
//   shell opens files, and a file name with an anchor names no file.
// - A missing help file or topic file shows nothing beyond what the viewer
//   or the shell show themselves.
#pragma once

#include <framework/framework.h>

const DWORD kHelpIdBase = 0x20000;

// The topic of a help id (file name, maybe with an anchor), or NULL.
LPCSTR HelpTopicOf(DWORD_PTR helpId);

// The folder of the running program, with its trailing backslash.
CString ProgramFolder();
// The compiled help file beside the program: Help\zqhelp.chm.
CString HelpFilePath();

class ConsoleHelp
{
public:
    ConsoleHelp();
    virtual ~ConsoleHelp();

    // Shows the topic of helpId for the main window hWndMain; see above.
    int Show(DWORD_PTR helpId, HWND hWndMain, LPCSTR lpszHelpFile);

protected:
    // The browser component's version as major x 100 + minor, 0 when unknown.
    virtual DWORD BrowserVersion();
    // Shows the topic of the help file in the viewer; FALSE when the viewer
    // module or its entry cannot be had.
    virtual BOOL ShowInViewer(HWND hWndMain, LPCSTR lpszHelpFile, LPCSTR lpszTopic);
    // The shell's result for opening the file (above 32: success).
    virtual INT_PTR OpenWithShell(LPCSTR lpszPath);

private:
    typedef HWND(WINAPI* HtmlHelpFn)(HWND, LPCSTR, UINT, DWORD_PTR);
    HMODULE m_hViewer;
    HtmlHelpFn m_pfnHtmlHelp;
};
