/*
 * Keeps a most-recent-first list of host names in a binary file and uses it to fill the host box
 * of a connect dialog. Load parses the file through ListReader, which checks every read against
 * the bytes left, and Save writes the same count-and-length-prefixed layout with Append. The
 * dialog loads the list when it opens. It puts a host at the front only after the server
 * connection accepts it, and writes the list back on both OK and Cancel.
 */
#include <console/connect_dialog.h>

#include <console/server_connection.h>
#include <console/utility.h>

#include "../res/console_core_resources.h"

#include <stdio.h>
#include <string.h>

namespace
{
// A hosts file larger than this is not a list of host names.
const long kMaxFileSize = 64 * 1024;

// Reads the archived string list with every length checked against the
// bytes left.
class ListReader
{
public:
    ListReader(const BYTE* bytes, size_t size) : m_at(bytes), m_end(bytes + size) {}

    bool Read(void* value, size_t size)
    {
        if ((size_t)(m_end - m_at) < size)
            return false;
        memcpy(value, m_at, size);
        m_at += size;
        return true;
    }
    // The count is a WORD, where 0xFFFF marks a DWORD count that follows. For example, FF FF
    // followed by a DWORD holding 70000 gives a count of 70000.
    bool ReadCount(DWORD& count)
    {
        WORD small = 0;
        if (!Read(&small, sizeof small))
            return false;
        count = small;
        return small != 0xFFFF || Read(&count, sizeof count);
    }
    // The length prefix nests: one byte, then a WORD if that byte is 0xFF, then a DWORD if the
    // WORD is 0xFFFF. So a length up to 254 takes one byte, and 300 takes three: FF, then 300 as a
    // WORD.
    bool ReadString(CString& text)
    {
        BYTE byteLength = 0;
        if (!Read(&byteLength, 1))
            return false;
        DWORD length = byteLength;
        if (byteLength == 0xFF) {
            WORD wordLength = 0;
            if (!Read(&wordLength, sizeof wordLength))
                return false;
            length = wordLength;
            if (wordLength == 0xFFFF && !Read(&length, sizeof length))
                return false;
        }
        // The text must lie wholly inside the buffer, so a truncated last string fails the whole
        // load.
        if ((size_t)(m_end - m_at) < length)
            return false;
        text = CString((const char*)m_at, (int)length);
        m_at += length;
        return true;
    }
    size_t Left() const { return m_end - m_at; }

private:
    const BYTE* m_at;
    const BYTE* m_end;
};

void Append(std::vector<BYTE>& bytes, const void* value, size_t size)
{
    const BYTE* at = static_cast<const BYTE*>(value);
    bytes.insert(bytes.end(), at, at + size);
}
}  // namespace

// The list is cleared first, so any failure leaves it empty; the new hosts replace it only once
// every string has been read.
BOOL RecentHosts::Load(const char* path)
{
    m_hosts.clear();
    FILE* file = fopen(path, "rb");
    if (file == NULL)
        return FALSE;
    // One byte more than the limit is read, so a file over the limit shows itself by a size above
    // kMaxFileSize and is rejected.
    std::vector<BYTE> bytes(kMaxFileSize + 1);
    size_t size = fread(bytes.data(), 1, bytes.size(), file);
    fclose(file);
    if (size > (size_t)kMaxFileSize)
        return FALSE;
    ListReader reader(bytes.data(), size);
    DWORD count = 0;
    // Each string takes at least its length byte.
    if (!reader.ReadCount(count) || count > reader.Left())
        return FALSE;
    std::vector<CString> hosts(count);
    for (CString& host : hosts)
        if (!reader.ReadString(host))
            return FALSE;
    m_hosts.swap(hosts);
    return TRUE;
}

BOOL RecentHosts::Save(const char* path) const
{
    std::vector<BYTE> bytes;
    DWORD count = (DWORD)m_hosts.size();
    // Counts below 0xFFFF fit the WORD. Since 0xFFFF itself is the marker, larger counts go out as
    // the marker plus a DWORD.
    if (count < 0xFFFF) {
        WORD small = (WORD)count;
        Append(bytes, &small, sizeof small);
    } else {
        WORD mark = 0xFFFF;
        Append(bytes, &mark, sizeof mark);
        Append(bytes, &count, sizeof count);
    }
    for (const CString& host : m_hosts) {
        DWORD length = host.GetLength();
        // This follows the same nesting as ReadString. A length of 10 writes one byte, 1000 writes
        // FF and a WORD, and larger lengths write FF, FFFF and a DWORD.
        if (length < 0xFF) {
            BYTE small = (BYTE)length;
            Append(bytes, &small, 1);
        } else if (length < 0xFFFE) {
            BYTE mark = 0xFF;
            WORD middle = (WORD)length;
            Append(bytes, &mark, 1);
            Append(bytes, &middle, sizeof middle);
        } else {
            BYTE mark = 0xFF;
            WORD wordMark = 0xFFFF;
            Append(bytes, &mark, 1);
            Append(bytes, &wordMark, sizeof wordMark);
            Append(bytes, &length, sizeof length);
        }
        Append(bytes, (const char*)host, length);
    }
    FILE* file = fopen(path, "wb");
    if (file == NULL)
        return FALSE;
    BOOL written = fwrite(bytes.data(), 1, bytes.size(), file) == bytes.size();
    return fclose(file) == 0 && written;
}

// Moves a host to the front, matching without regard to case after trailing spaces are cut. A new
// name on a full list pushes out the entry at index kMaxHosts - 1.
void RecentHosts::Add(const char* host)
{
    CString name = host;
    name.TrimRight(' ');
    if (name.IsEmpty())
        return;
    bool found = false;
    for (size_t i = 0; i < m_hosts.size(); ++i)
        if (m_hosts[i].CompareNoCase(name) == 0) {
            m_hosts.erase(m_hosts.begin() + i);
            found = true;
            break;
        }
    if (!found && m_hosts.size() >= kMaxHosts)
        m_hosts.erase(m_hosts.begin() + (kMaxHosts - 1));
    m_hosts.insert(m_hosts.begin(), name);
}

// The hosts file sits beside the executable: a module path of C:\App\console.exe gives
// C:\App\hosts.list.
CString RecentHosts::DefaultPath()
{
    char path[MAX_PATH] = "";
    GetModuleFileNameA(NULL, path, sizeof path);
    char* slash = strrchr(path, '\\');
    if (slash != NULL)
        slash[1] = '\0';
    return CString(path) + "hosts.list";
}

// ---------------------------------------------------------------------------
ConnectDialog::ConnectDialog(CWnd* pParent, const char* hostsPath)
    : CDialog(IDD_CONNECT, pParent),
      m_hostsPath(hostsPath ? CString(hostsPath) : RecentHosts::DefaultPath())
{
}

// Returns FALSE because the focus is set to the host box here, which tells the dialog framework
// not to move it.
BOOL ConnectDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString caption;
    caption.Format("Connect to %s server", "Vantorel");
    SetWindowText(caption);
    m_recent.Load(m_hostsPath);
    CComboBox* hosts = static_cast<CComboBox*>(GetDlgItem(IDC_HOST));
    hosts->ResetContent();
    for (const CString& host : m_recent.GetHosts())
        hosts->AddString(host);
    // An empty list, which is also what a failed load leaves, offers the local computer name
    // instead.
    if (m_recent.GetHosts().empty()) {
        char computer[129] = "";
        GetLocalComputerName(computer, sizeof computer);
        hosts->SetWindowText(computer);
    } else {
        hosts->SetCurSel(0);
    }
    hosts->SetFocus();
    return FALSE;
}

long ConnectDialog::ConnectToHost()
{
    CString host;
    GetDlgItem(IDC_HOST)->GetWindowText(host);
    long code = gServerConnection->Connect(host);
    if (code == 0)
        m_recent.Add(host);
    return code;
}

void ConnectDialog::OnOK()
{
    HCURSOR previous = SetCursor(LoadCursor(NULL, IDC_WAIT));
    long code = ConnectToHost();
    SetCursor(previous);
    // A failed connect shows the error text and keeps the dialog open for another try.
    if (code != 0) {
        ::MessageBoxA(m_hWnd, ServerConnection::GetErrorText(code), "Connect Error", MB_OK);
        return;
    }
    SaveHosts();
    EndDialog(IDOK);
}

void ConnectDialog::OnCancel()
{
    SaveHosts();
    CDialog::OnCancel();
}

// Save's result is ignored, so a write failure closes the dialog just the same.
void ConnectDialog::SaveHosts()
{
    m_recent.Save(m_hostsPath);
}
