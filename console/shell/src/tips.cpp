/*
 * Shows one tip at a time from a text file and keeps its place across runs in the application
 * profile. The constructor opens the file and seeks to the saved byte offset. That offset goes
 * back to 0 when the file's modification stamp differs from the stored one. NextTip reads lines
 * from the current offset, passing over blank, indented and ';' lines and wrapping to the start
 * once. The destructor stores the offset ftell gives and closes the file, so the next run starts
 * after the last tip shown. ShowTipOfTheDay builds the dialog and honours the startup check box
 * that OnOK saves.
 */
#include <shell/tips.h>

#include <shell/help.h>

#include "console_shell_resources.h"

#include <sys/stat.h>
#include <time.h>

const char kTipSection[] = "Tip";
const char kNoTipsFileText[] = "Tips file does not exist in the prescribed directory";
const char kNoTipText[] = "The tips file holds no tips.";

namespace
{
const char kStartUpEntry[] = "StartUp";
const char kFilePosEntry[] = "FilePos";
const char kTimeStampEntry[] = "TimeStamp";
const char kTroubleText[] = "Trouble reading the tips file.";
// A 1200-character line keeps its first 999 characters.
const int kMaxTipLength = 999;

// A blank line reaches here as "\n", since ReadLine turns "\r\n" into "\n".
BOOL IsSkipped(const CString& line)
{
    return line.IsEmpty() || line[0] == ' ' || line[0] == '\t' || line[0] == '\r' || line[0] == '\n' ||
           line[0] == ';';
}

// Reads one line of at most kMaxTipLength characters with its line end;
// the rest of a longer line is dropped. FALSE at the end of the file.
BOOL ReadLine(FILE* pStream, CString& line)
{
    char buffer[kMaxTipLength + 1];
    if (fgets(buffer, sizeof buffer, pStream) == NULL)
        return FALSE;
    line = buffer;
    // The file is read as bytes, so that offsets stay true: a Windows line
    // end becomes a plain one.
    int nLength = line.GetLength();
    // "tip\r\n" (5 characters) becomes "tip\n".
    if (nLength >= 2 && line[nLength - 2] == '\r' && line[nLength - 1] == '\n')
        line = line.Left(nLength - 2) + "\n";
    else if (line.IsEmpty() || line[nLength - 1] != '\n')
    {
        // No line end means fgets stopped at the buffer size or at the end of the file. The rest
        // of the line is skipped so that the next read starts on a new line.
        int c;
        while ((c = fgetc(pStream)) != EOF && c != '\n')
        {
        }
    }
    return TRUE;
}

// The file's modification time as ctime text without trailing blanks.
CString TimeStampOf(FILE* pStream)
{
    struct _stat status;
    // On failure the stamp is empty, which never equals a real saved stamp.
    if (_fstat(_fileno(pStream), &status) != 0)
        return CString();
    // ctime text ends in a newline; TrimRight removes it before the stamp is stored.
    const char* text = ctime(&status.st_mtime);
    CString stamp(text != NULL ? text : "");
    stamp.TrimRight();
    return stamp;
}
}  // namespace

BEGIN_MESSAGE_MAP(CTipDlg, CDialog)
    ON_BN_CLICKED(IDC_NEXTTIP, OnNextTip)
    ON_BN_CLICKED(ID_HELP_CONTENTS, OnHelpContents)
    ON_WM_PAINT()
    ON_WM_CTLCOLOR()
END_MESSAGE_MAP()

CTipDlg::CTipDlg(CWnd* pParent, LPCTSTR lpszTipsPath) : CDialog(IDD_TIP, pParent), m_pStream(NULL)
{
    CWinApp* pApp = AfxGetApp();
    // Only the value 1, the default, turns the tip on at startup.
    m_bStartup = pApp->GetProfileInt(kTipSection, kStartUpEntry, 1) == 1;
    long position = (long)pApp->GetProfileInt(kTipSection, kFilePosEntry, 0);

    CString path = lpszTipsPath != NULL ? CString(lpszTipsPath) : ProgramFolder() + "Tips.txt";
    m_pStream = fopen(path, "rb");
    if (m_pStream == NULL)
    {
        // With no file this message is the tip, OnInitDialog disables Next Tip, and the destructor
        // saves nothing.
        m_strTip = kNoTipsFileText;
        return;
    }
    CString stamp = TimeStampOf(m_pStream);
    // On the first run the stored stamp is empty, so the file is read from offset 0 and its stamp
    // is stored at once.
    if (stamp != pApp->GetProfileString(kTipSection, kTimeStampEntry, ""))
    {
        position = 0;
        pApp->WriteProfileString(kTipSection, kTimeStampEntry, stamp);
    }
    // An offset past the end still seeks; NextTip then hits the end and wraps to the start.
    if (fseek(m_pStream, position, SEEK_SET) != 0)
        AfxMessageBox(kTroubleText);
    else
        NextTip();
}

CTipDlg::~CTipDlg()
{
    if (m_pStream != NULL)
    {
        // The offset just past the tip last read is what starts the next run.
        AfxGetApp()->WriteProfileInt(kTipSection, kFilePosEntry, (int)ftell(m_pStream));
        fclose(m_pStream);
    }
}

// Example: a file of only ';' lines reads to its end, seeks to 0, reads to the end again and gives
// kNoTipText.
void CTipDlg::NextTip()
{
    if (m_pStream == NULL)
        return;
    BOOL bWrapped = FALSE;
    CString line;
    for (;;)
    {
        if (!ReadLine(m_pStream, line))
        {
            // Once read through from the start without a tip: there is none.
            if (bWrapped)
            {
                m_strTip = kNoTipText;
                return;
            }
            if (fseek(m_pStream, 0, SEEK_SET) != 0)
            {
                AfxMessageBox(kTroubleText);
                return;
            }
            bWrapped = TRUE;
            continue;
        }
        if (!IsSkipped(line))
        {
            // The tip keeps its trailing "\n".
            m_strTip = line;
            return;
        }
    }
}

BOOL CTipDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    // The fonts are members because OnPaint and the tip control use them for the dialog's whole
    // life.
    m_headingFont.CreateFont(22, 0, 0, 0, FW_BOLD, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                             CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Verdana");
    m_tipFont.CreateFont(16, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE, ANSI_CHARSET, OUT_DEFAULT_PRECIS,
                         CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS, "Verdana");
    GetDlgItem(IDC_TIPSTRING)->SetFont(&m_tipFont);
    if (m_pStream == NULL)
        GetDlgItem(IDC_NEXTTIP)->EnableWindow(FALSE);
    return TRUE;
}

void CTipDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
    DDX_Check(pDX, IDC_STARTUP, m_bStartup);
    DDX_Text(pDX, IDC_TIPSTRING, m_strTip);
}

void CTipDlg::OnOK()
{
    // The base OnOK transfers the controls into the members first, so the check box state is what
    // gets saved; Cancel saves nothing.
    CDialog::OnOK();
    AfxGetApp()->WriteProfileInt(kTipSection, kStartUpEntry, m_bStartup ? 1 : 0);
}

void CTipDlg::OnNextTip()
{
    NextTip();
    UpdateData(FALSE);
    // The control is repainted so that its new text gets OnCtlColor's white background.
    GetDlgItem(IDC_TIPSTRING)->Invalidate();
}

void CTipDlg::OnHelpContents()
{
    if (CWnd* pMain = AfxGetMainWnd())
        pMain->SendMessage(WM_COMMAND, ID_HELP_CONTENTS);
}

HBRUSH CTipDlg::OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
{
    // A stock brush is returned, so nothing has to free it.
    if (pWnd->GetDlgCtrlID() == IDC_TIPSTRING)
    {
        pDC->SetBkColor(RGB(255, 255, 255));
        return (HBRUSH)::GetStockObject(WHITE_BRUSH);
    }
    return CDialog::OnCtlColor(pDC, pWnd, nCtlColor);
}

void CTipDlg::OnPaint()
{
    CPaintDC dc(this);
    CRect rcFrame;
    GetDlgItem(IDC_BULB)->GetWindowRect(rcFrame);
    ScreenToClient(rcFrame);
    dc.FillSolidRect(&rcFrame, ::GetSysColor(COLOR_WINDOW));

    // The bulb in a band on the left.
    CRect rcTip;
    GetDlgItem(IDC_TIPSTRING)->GetWindowRect(rcTip);
    ScreenToClient(rcTip);
    // The band runs from the frame's left side to 8 pixels short of the tip's left edge.
    CRect rcBand(rcFrame.left, rcFrame.top, rcTip.left - 8, rcFrame.bottom);
    dc.FillSolidRect(&rcBand, ::GetSysColor(COLOR_BTNSHADOW));
    // The bulb is loaded on each paint and deleted after the copy.
    HBITMAP hBulb = (HBITMAP)::LoadImage(AfxFindResourceHandle(MAKEINTRESOURCE(IDB_LIGHTBULB), RT_BITMAP),
                                         MAKEINTRESOURCE(IDB_LIGHTBULB), IMAGE_BITMAP, 0, 0, 0);
    if (hBulb != NULL)
    {
        BITMAP info;
        ::GetObject(hBulb, sizeof info, &info);
        // The bulb is centred in the band, 8 pixels below its top: a band 60 wide and a bitmap 32
        // wide give an x offset of 14.
        HDC hMemDC = ::CreateCompatibleDC(dc.GetSafeHdc());
        // The old object is selected back before the DC and the bitmap are deleted, since a
        // selected bitmap cannot be deleted.
        HGDIOBJ hOld = ::SelectObject(hMemDC, hBulb);
        ::BitBlt(dc.GetSafeHdc(), rcBand.left + (rcBand.Width() - info.bmWidth) / 2, rcBand.top + 8,
                 info.bmWidth, info.bmHeight, hMemDC, 0, 0, SRCCOPY);
        ::SelectObject(hMemDC, hOld);
        ::DeleteDC(hMemDC);
        ::DeleteObject(hBulb);
    }

    // The heading above the tip.
    CFont* pOldFont = dc.SelectObject(&m_headingFont);
    dc.SetBkColor(::GetSysColor(COLOR_WINDOW));
    dc.SetTextColor(::GetSysColor(COLOR_WINDOWTEXT));
    // The heading spans from the tip's left edge to 8 pixels short of the frame's right side, and
    // from 8 below the frame's top down to the tip.
    CRect rcHeading(rcTip.left, rcFrame.top + 8, rcFrame.right - 8, rcTip.top);
    ::DrawText(dc.GetSafeHdc(), "Did you know...", -1, rcHeading, DT_SINGLELINE | DT_NOPREFIX | DT_VCENTER);
    dc.SelectObject(pOldFont);
}

TipShowing ShowTipOfTheDay(BOOL bAtStartUp, CWnd* pParent, LPCTSTR lpszTipsPath)
{
    CTipDlg dialog(pParent, lpszTipsPath);
    if (!dialog.IsTipsFileOpen())
    {
        ::MessageBeep(MB_OK);
        return kTipBeeped;
    }
    // Outside startup the dialog shows whatever the setting. The dialog's destructor saves the
    // position when this function returns.
    if (bAtStartUp && !dialog.m_bStartup)
        return kTipSwitchedOff;
    dialog.DoModal();
    return kTipShown;
}
