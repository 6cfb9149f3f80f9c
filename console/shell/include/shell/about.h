// AboutDialog: the console's About box (Help > About): a background picture
// and below it a credits area in which a fixed list of lines scrolls upwards
// without end while the dialog is open.
//
// The last character of a credit line selects its style and is not shown:
// backspace: the line is the quoted resource name of a bitmap drawn instead
// of text; tab, line feed, carriage return: bold Arial of height 17, 21 and
// 19; anything else: light Arial of height 15. Empty lines make gaps.
//
// GUARANTEES
// - Timer kCreditsTimer ticks every kCreditsPeriod ms; each tick scrolls the
//   credits up one pixel and uncovers one pixel row of the current line; a
//   line stays current for its height in ticks, then the next one follows
//   (after the last, the first again). At first the current line is an empty
//   gap of height 15.
// - A bitmap line whose resource is missing stops the timer and says so once.
#pragma once

#include <framework/framework.h>
#include <frames/dib.h>

// How a credit line is drawn.
struct CreditStyle
{
    BOOL bBitmap;   // the text names a bitmap resource
    int nHeight;    // text height in pixels (a bitmap line: its bitmap's)
    int nWeight;
    int nTextLength;  // characters shown: the style character left out
};
CreditStyle CreditStyleOf(LPCSTR lpszLine);

class AboutDialog : public CDialog
{
public:
    static constexpr UINT_PTR kCreditsTimer = 150;
    static constexpr UINT kCreditsPeriod = 70;

    // The console's credits.
    explicit AboutDialog(CWnd* pParent = NULL);
    // Credits of the caller's own (kept by the caller while the dialog lives).
    AboutDialog(const LPCSTR* ppCredits, int nCredits, CWnd* pParent = NULL);
    ~AboutDialog() override;

    // The line index of the next line to take, and the current line.
    int GetLineIndex() const { return m_nLine; }
    const CString& GetCurrentLine() const { return m_strLine; }

protected:
    BOOL OnInitDialog() override;

    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnPaint();
    afx_msg void OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct);
    afx_msg void OnDestroy();

    // Takes the next line of the list as the current one.
    void TakeNextLine();
    // Moves the credits up one pixel and draws the current line's row c - 1
    // (c the tick counter) into the uncovered bottom row.
    void ScrollCredits();
    void StopWithMissingBitmap();

    const LPCSTR* m_ppCredits;
    int m_nCredits;

    SECDib m_picture;
    CFont m_dialogFont;
    CFont m_lineFont;     // the current line's, while it is a text line
    CBitmap m_lineBitmap; // the current line's, while it is a bitmap line
    CString m_strLine;    // as shown: without its style character
    CreditStyle m_style;
    int m_nLine;
    int m_nTick;
    int m_nLineHeight;
    CRect m_rcCredits;    // client rectangle of the credits area
    HWND m_hCredits;
    CDC m_memDC;          // the credits as shown, for painting and scrolling
    CBitmap m_memBitmap;
    HGDIOBJ m_hOldMemBitmap;  // the context's own, selected back at the end
    HGDIOBJ m_hOldMemFont;
    DECLARE_MESSAGE_MAP()
};
