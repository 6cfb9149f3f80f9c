/*
 * Console helpers: a file dialog for executables, a path splitter into fixed-size drive,
 * directory, name and extension fields, system error text for message boxes and labels, a
 * universal name lookup for network paths, and a digit check.
 */
#include <console/utility.h>

#include <oscalls/oscalls.h>

#include <winnetwk.h>

#include <string.h>

IMPLEMENT_DYNAMIC(CFileSelectDialog, CFileDialog)

CFileSelectDialog::CFileSelectDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt,
                                     LPCTSTR lpszFileName, DWORD dwFlags, LPCTSTR,
                                     CWnd* pParentWnd)
    : CFileDialog(bOpenFileDialog, lpszDefExt, lpszFileName, dwFlags,
                  "Executable Files (*.exe, *.bat)|*.exe;*.bat||", pParentWnd)
{
    // The title and filter are fixed here; the constructor's unnamed filter argument is ignored.
    m_ofn.lpstrTitle = "Select Executable File";
}

namespace
{
// Copies [begin, end) into a field, cut to its size.
template <size_t N>
void CopyPart(char (&field)[N], const char* begin, const char* end)
{
    size_t length = end - begin;
    // N - 1 leaves room for the NUL, so an over-long part is cut rather than overflowing the
    // field.
    if (length > N - 1)
        length = N - 1;
    memcpy(field, begin, length);
    field[length] = '\0';
}
}  // namespace

// Each part is cut from one string by pointers: for "C:\src\a.tar.gz" the drive is "C:", the
// directory "\src\", the name "a.tar" and the extension ".gz"; a NULL path gives four empty
// fields.
CSplitPath::CSplitPath(const char* path)
{
    const char* at = path ? path : "";
    const char* end = at + strlen(at);
    const char* drive = at;
    if (at[0] != '\0' && at[1] == ':')
        at += 2;
    CopyPart(m_drive, drive, at);
    const char* name = at;
    for (const char* p = at; p < end; ++p)
        if (*p == '\\' || *p == '/')
            name = p + 1;
    CopyPart(m_dir, at, name);
    const char* ext = end;
    // Scans back from the end but not past the name start, so a dot in a directory is never taken,
    // and ".profile" becomes an empty name with that whole extension.
    for (const char* p = end; p > name;)
        if (*--p == '.') {
            ext = p;
            break;
        }
    CopyPart(m_name, name, ext);
    CopyPart(m_ext, ext, end);
}

namespace
{
// The system's text for an error code without the line break at its end;
// empty when the system has none.
CString SystemText(DWORD code)
{
    char* text = NULL;
    DWORD length = FormatMessageA(FORMAT_MESSAGE_ALLOCATE_BUFFER | FORMAT_MESSAGE_FROM_SYSTEM |
                                      FORMAT_MESSAGE_IGNORE_INSERTS,
                                  NULL, code, MAKELANGID(LANG_NEUTRAL, SUBLANG_DEFAULT),
                                  (LPSTR)&text, 0, NULL);
    CString result;
    if (length != 0 && text != NULL)
        result = text;
    if (text)
        LocalFree(text);
    result.TrimRight();
    return result;
}
}  // namespace

int MessageBoxLastError(UINT formatID, UINT type)
{
    CString text = SystemText(GetLastError());
    // No box is shown and 0 is returned when the last error has no system text.
    if (text.IsEmpty())
        return 0;
    CString format;
    format.LoadString(formatID);
    CString message;
    message.Format(format, (LPCTSTR)text);
    return AfxMessageBox(message, type);
}

CString SystemErrorText(long code)
{
    CString result = SystemText((DWORD)code);
    if (result.IsEmpty())
        result.Format("Error %ld", code);
    return result;
}

CString GetUniversalName(const char* path)
{
    union {
        UNIVERSAL_NAME_INFOA info;
        char bytes[260];
    } answer;
    DWORD size = sizeof answer;
    if (Os<NetworkDriveCalls>().GetUniversalName(path, &answer, &size) != NO_ERROR ||
        answer.info.lpUniversalName == NULL)
        return path;
    return answer.info.lpUniversalName;
}

CString OutOfRangeText(const char* typed, long low, long high)
{
    CString text;
    text.Format("%s is outside the range %ld to %ld.", typed, low, high);
    return text;
}

int IsAllDigits(const char* text)
{
    // NULL or empty text does not count as all digits.
    if (text == NULL || *text == '\0')
        return 0;
    for (; *text; ++text)
        if (*text < '0' || *text > '9')
            return 0;
    return 1;
}
