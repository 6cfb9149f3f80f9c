// The Connect dialog, the one place where a user names the server, and the
// recently used server names it keeps in "hosts.list" beside the program.
#pragma once

#include <framework/framework.h>

#include <vector>

// The recent hosts, most recent first.
//
// GUARANTEES
// - Add trims trailing blanks and ignores an empty name; a name already
//   listed (letter case aside) moves to the top without dropping another;
//   a new name goes to the top, and the eighth is dropped when there is
//   one, so the list holds at most kMaxHosts.
// - Load reads the framework's archived string list (a 16-bit count, or
//   0xFFFF and a 32-bit one; each string as its length, one byte below 255,
//   else 0xFF and a 16-bit length, else 0xFF, 0xFFFF and a 32-bit one, then
//   its bytes). Every count and length is checked against the file: a
//   missing, short or damaged file gives no hosts, and nothing is shown.
// - Save writes the list, top first, in that form; a file error is ignored.
class RecentHosts
{
public:
    static constexpr int kMaxHosts = 8;

    // FALSE (and no hosts) when the file is missing or damaged.
    BOOL Load(const char* path);
    BOOL Save(const char* path) const;
    void Add(const char* host);

    const std::vector<CString>& GetHosts() const { return m_hosts; }

    // "hosts.list" beside the program.
    static CString DefaultPath();

private:
    std::vector<CString> m_hosts;
};

// Dialog 157: an editable combo box of recent hosts; Connect connects
// gServerConnection and closes with IDOK, showing the failure's text under
// "Connect Error" otherwise. The recent hosts are written back on every
// close.
class ConnectDialog : public CDialog
{
public:
    explicit ConnectDialog(CWnd* pParent = NULL, const char* hostsPath = NULL);

    // Connects to the host in the combo box: 0, or the failure's code (the
    // dialog then stays open). OnOK runs it and shows the failure.
    long ConnectToHost();

protected:
    BOOL OnInitDialog() override;
    void OnOK() override;
    void OnCancel() override;

private:
    void SaveHosts();

    CString m_hostsPath;
    RecentHosts m_recent;
};
