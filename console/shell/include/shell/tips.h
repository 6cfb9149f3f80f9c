// Tip of the Day: one tip at a time from Tips.txt beside the program, shown
// after connecting (while the user keeps it switched on) and from
// Help > Show Tip of the Day.
//
// Tips.txt holds one tip per line; lines that begin with a blank, a tab, a
// line end or ";" are comments or gaps. The profile section "Tip" keeps
// "StartUp" (1: show at start-up; default 1), "FilePos" (the byte offset of
// the next tip) and "TimeStamp" (the file's modification time as ctime
// text): a file with a new time starts again at its first tip.
//
// GUARANTEES
// - The tip after the last one is the first one of the file.
// - A line is at most 999 characters; the rest of a longer line is dropped,
//   never read as a tip of its own.
// - The search for a tip ends after the file was read through once from its
//   start: a file without tips gives kNoTipText, never an endless search.
// - Without Tips.txt the tip text is kNoTipsFileText, and showing the tip
//   only beeps.
// - The offset of the next tip is written to "FilePos" when the dialog
//   object goes; "StartUp" when the dialog is closed with Close.
#pragma once

#include <framework/framework.h>

#include <stdio.h>

extern const char kTipSection[];       // "Tip"
extern const char kNoTipsFileText[];
extern const char kNoTipText[];

class CTipDlg : public CDialog
{
public:
    // lpszTipsPath NULL: Tips.txt beside the program.
    explicit CTipDlg(CWnd* pParent = NULL, LPCTSTR lpszTipsPath = NULL);
    ~CTipDlg() override;

    BOOL IsTipsFileOpen() const { return m_pStream != NULL; }
    const CString& GetTip() const { return m_strTip; }
    // Reads the next tip into the tip text.
    void NextTip();

    BOOL m_bStartup;  // the check box "Show this Tip ... next time"

protected:
    BOOL OnInitDialog() override;
    void DoDataExchange(CDataExchange* pDX) override;
    void OnOK() override;

    afx_msg void OnNextTip();
    afx_msg void OnHelpContents();
    afx_msg void OnPaint();
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor);

    CString m_strTip;
    FILE* m_pStream;  // NULL when Tips.txt could not be opened
    CFont m_headingFont;
    CFont m_tipFont;
    DECLARE_MESSAGE_MAP()
};

// What a request to show the tip did.
enum TipShowing
{
    kTipBeeped,       // no Tips.txt
    kTipSwitchedOff,  // at start-up while "StartUp" is not 1
    kTipShown,
};
// Shows the tip modally: at start-up only while "StartUp" is 1, on request
// always; without Tips.txt it beeps instead.
TipShowing ShowTipOfTheDay(BOOL bAtStartUp, CWnd* pParent, LPCTSTR lpszTipsPath = NULL);
