// Small routines and the file dialog that several console pages share.
#pragma once

#include <framework/framework.h>

#include <service/account_rights.h>

// A file dialog for programs: its title is "Select Executable File" and its
// filter "Executable Files (*.exe, *.bat)" with "*.exe;*.bat", whatever
// filter the caller passes.
class CFileSelectDialog : public CFileDialog
{
    DECLARE_DYNAMIC(CFileSelectDialog)
public:
    explicit CFileSelectDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt = NULL,
                               LPCTSTR lpszFileName = NULL,
                               DWORD dwFlags = OFN_HIDEREADONLY | OFN_OVERWRITEPROMPT,
                               LPCTSTR lpszFilter = NULL, CWnd* pParentWnd = NULL);
};

// A path split into drive ("C:"), folder, file name and extension; a part
// longer than its field is cut to fit.
class CSplitPath
{
public:
    explicit CSplitPath(const char* path);
    const char* GetDrive() const { return m_drive; }
    const char* GetDir() const { return m_dir; }
    const char* GetName() const { return m_name; }
    const char* GetExt() const { return m_ext; }

private:
    char m_drive[3];
    char m_dir[256];
    char m_name[256];
    char m_ext[256];
};

// Shows the format of string `formatID` (one %s) filled with the system's
// text for the thread's last error; the box's result, or 0 without a box
// when the system has no text for it.
int MessageBoxLastError(UINT formatID, UINT type);

// The system's text for an error code, or "Error <code>" when the system
// has none, so that a failure is never shown as an empty message.
CString SystemErrorText(long code);

// The universal (UNC) name of a path on a connected network drive; the path
// unchanged when it has none (a local drive, or any failure).
CString GetUniversalName(const char* path);

// 1 when the text is not empty and all decimal digits, else 0.
int IsAllDigits(const char* text);

// How a page refuses a number typed out of its range, naming it as typed:
// "<typed> is outside the range <low> to <high>."
CString OutOfRangeText(const char* typed, long low, long high);
