/*
 * Shows an About box with a picture and a strip of credits that scrolls up one pixel on each timer
 * tick. The timer handler takes a new credit line once the current one has been fed in, and then
 * scrolls. CreditStyleOf turns each line's last character into a font or a bitmap. Each tick draws
 * one row of the current line onto the bottom of a white memory bitmap the size of the credits
 * control. The control is then scrolled, and the owner-draw handler copies the memory bitmap into
 * the part that needs repainting.
 */
#include <shell/about.h>

#include "console_shell_resources.h"

namespace
{
// The console's credits: 41 lines, the last character of each its style.
const LPCSTR kCredits[] = {
    "Vantorel Administrator\n",
    "Version 1.0\r",
    "",
    "Batch job scheduling for Windows NT networks",
    "",
    "CREDITS_LOGO\b",
    "",
    "Design and Development\t",
    "The Vantorel team",
    "",
    "Server and Agents\t",
    "Job server and agent engine",
    "Remote procedure calls",
    "",
    "Administrator Console\t",
    "Batch diagrams and run logs",
    "Schedules and the schedule wizard",
    "Server scripts and the script runner",
    "",
    "Automation Components\t",
    "Services, processes and mail",
    "",
    "Object Database\t",
    "Persistent objects and indexes",
    "",
    "Testing\t",
    "Every window, every run",
    "",
    "Documentation\t",
    "Help topics and tips",
    "",
    "Special Thanks\t",
    "Everyone who ran a batch at three in the morning",
    "",
    "",
    "Thank you for using\r",
    "Vantorel\n",
    "",
    "",
    "",
    "",
};
// The count is checked so that adding or dropping a credit without updating the array breaks the
// build rather than the wrap-around in TakeNextLine.
static_assert(sizeof kCredits / sizeof kCredits[0] == 41, "the credits hold 41 lines");

const int kFirstLineHeight = 15;
// The name is formatted into this at %s. A bitmap line's name must be a quoted (string) resource
// name because LoadBitmap is given the text, not a numeric ID.
const char kMissingBitmapFormat[] =
    "Could not find bitmap resource \"%s\". Be sure to assign the bitmap a QUOTED resource name";
}  // namespace

// The marker is dropped from the text length and the rest keeps its characters. For example,
// "Testing\t" has length 8, so it becomes "Testing" (7) at 17 px bold. An empty string has no last
// character, so it falls to the plain case with text length 0, which is the blank style used at
// start and after a failure.
CreditStyle CreditStyleOf(LPCSTR lpszLine)
{
    int nLength = lstrlenA(lpszLine);
    char last = nLength > 0 ? lpszLine[nLength - 1] : '\0';
    switch (last)
    {
    case '\b':
        return {TRUE, 0, FW_NORMAL, nLength - 1};
    case '\t':
        return {FALSE, 17, FW_BOLD, nLength - 1};
    case '\n':
        return {FALSE, 21, FW_BOLD, nLength - 1};
    case '\r':
        return {FALSE, 19, FW_BOLD, nLength - 1};
    default:
        return {FALSE, 15, FW_THIN, nLength};
    }
}

BEGIN_MESSAGE_MAP(AboutDialog, CDialog)
    ON_WM_TIMER()
    ON_WM_PAINT()
    ON_WM_DRAWITEM()
    ON_WM_DESTROY()
END_MESSAGE_MAP()

AboutDialog::AboutDialog(CWnd* pParent) : AboutDialog(kCredits, (int)(sizeof kCredits / sizeof kCredits[0]), pParent)
{
}

// The style starts blank, so ticks before the first line is taken draw nothing but white rows.
// m_nTick starts at 1 because the timer handler pre-increments it and takes a line when it reaches
// the line height.
AboutDialog::AboutDialog(const LPCSTR* ppCredits, int nCredits, CWnd* pParent)
    : CDialog(IDD_ABOUT, pParent), m_ppCredits(ppCredits), m_nCredits(nCredits), m_style(CreditStyleOf("")),
      m_nLine(0), m_nTick(1), m_nLineHeight(kFirstLineHeight), m_hCredits(NULL), m_hOldMemBitmap(NULL),
      m_hOldMemFont(NULL)
{
}

AboutDialog::~AboutDialog()
{
}

BOOL AboutDialog::OnInitDialog()
{
    CDialog::OnInitDialog();

    // 1. The dialog's font.
    CClientDC screen(NULL);
    // This converts 10 points to pixels; the negative value asks for character height. At 96 dpi:
    // -10 * 96 / 72 = -13.
    m_dialogFont.CreateFont(-10 * screen.GetDeviceCaps(LOGPIXELSY) / 72, 0, 0, 0, FW_NORMAL, FALSE, FALSE, FALSE,
                            ANSI_CHARSET, OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY,
                            DEFAULT_PITCH | FF_SWISS, "Arial");
    GetDlgItem(IDOK)->SetFont(&m_dialogFont);

    // 2. The background picture with its palette.
    HBITMAP hSection = (HBITMAP)::LoadImage(AfxFindResourceHandle(MAKEINTRESOURCE(IDB_ABOUT), RT_BITMAP),
                                            MAKEINTRESOURCE(IDB_ABOUT), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION);
    // Without the picture, m_picture stays empty: the layout below then uses the credits control's
    // own width, and OnPaint draws nothing.
    if (hSection != NULL)
    {
        CBitmap section;
        section.Attach(hSection);
        CDC* pDC = GetDC();
        m_picture.CreateFromBitmap(pDC, &section);
        if (CPalette* pPalette = m_picture.GetPalette())
        {
            CPalette* pOld = pDC->SelectPalette(pPalette, FALSE);
            // A nonzero result means palette entries were mapped anew, so the whole dialog is
            // repainted with the new colours.
            if (pDC->RealizePalette() != 0)
                Invalidate();
            pDC->SelectPalette(pOld, FALSE);
        }
        ReleaseDC(pDC);
    }

    // 3. The credits area below the picture, the button below it, the
    // dialog around both.
    m_hCredits = ::GetDlgItem(m_hWnd, IDC_CREDITS);
    CRect rcCredits, rcButton;
    ::GetWindowRect(m_hCredits, rcCredits);
    GetDlgItem(IDOK)->GetWindowRect(rcButton);
    // Layout example: a 300x200 picture, a 100 px credits area and a 75x23 button give credits at
    // y 200, the button at (112, 306), and a client area of 300x335.
    int cx = m_picture.IsEmpty() ? rcCredits.Width() : m_picture.GetWidth();
    int yCredits = m_picture.GetHeight();
    int yButton = yCredits + rcCredits.Height() + 6;
    ::MoveWindow(m_hCredits, 0, yCredits, cx, rcCredits.Height(), FALSE);
    GetDlgItem(IDOK)->MoveWindow((cx - rcButton.Width()) / 2, yButton, rcButton.Width(), rcButton.Height(), FALSE);
    CRect rcWindow(0, 0, cx, yButton + rcButton.Height() + 6);
    ::AdjustWindowRectEx(rcWindow, GetStyle(), FALSE, GetExStyle());
    SetWindowPos(NULL, 0, 0, rcWindow.Width(), rcWindow.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    CenterWindow();

    // 4. The credits' memory context, blank.
    ::GetClientRect(m_hCredits, m_rcCredits);
    m_memDC.CreateCompatibleDC(&screen);
    // The bitmap is compatible with the screen, not with the memory DC, because a fresh memory DC
    // holds only a 1x1 monochrome bitmap.
    m_memBitmap.CreateCompatibleBitmap(&screen, m_rcCredits.Width(), m_rcCredits.Height());
    // The context's own bitmap and font go back into it before it is
    // deleted: their handles are kept, not the wrappers, which are
    // temporaries that the framework frees at the next idle time.
    m_hOldMemBitmap = ::SelectObject(m_memDC.GetSafeHdc(), m_memBitmap.GetSafeHandle());
    // This is the DC's original font, captured before TakeNextLine selects any line font into it.
    m_hOldMemFont = ::GetCurrentObject(m_memDC.GetSafeHdc(), OBJ_FONT);
    m_memDC.FillSolidRect(&m_rcCredits, RGB(255, 255, 255));

    // 5. The scrolling.
    SetTimer(kCreditsTimer, kCreditsPeriod);
    return TRUE;
}

// Objects are put back in the reverse of how they were replaced, and only while the DC exists, so
// a dialog destroyed before OnInitDialog finished skips this step.
void AboutDialog::OnDestroy()
{
    KillTimer(kCreditsTimer);
    if (m_memDC.GetSafeHdc() != NULL)
    {
        ::SelectObject(m_memDC.GetSafeHdc(), m_hOldMemFont);
        ::SelectObject(m_memDC.GetSafeHdc(), m_hOldMemBitmap);
        m_memDC.DeleteDC();
    }
    m_lineFont.DeleteObject();
    m_dialogFont.DeleteObject();
    CDialog::OnDestroy();
}

// The line is taken and its style read. The previous font or bitmap is released, and the new one
// is prepared together with m_nLineHeight, which sets how many ticks the line lasts. m_nLine wraps
// modulo the count, so after index 40 of the 41 credits the roll starts again at 0.
void AboutDialog::TakeNextLine()
{
    LPCSTR lpszLine = m_ppCredits[m_nLine];
    m_nLine = (m_nLine + 1) % m_nCredits;
    m_style = CreditStyleOf(lpszLine);
    m_strLine = CString(lpszLine, m_style.nTextLength);

    ::SelectObject(m_memDC.GetSafeHdc(), m_hOldMemFont);
    m_lineFont.DeleteObject();
    m_lineBitmap.DeleteObject();
    if (m_style.bBitmap)
    {
        HBITMAP hBitmap = ::LoadBitmap(AfxFindResourceHandle(m_strLine, RT_BITMAP), m_strLine);
        // A missing bitmap stops the roll instead of skipping the line; m_lineBitmap was deleted
        // above, so nothing stale is drawn.
        if (hBitmap == NULL)
        {
            StopWithMissingBitmap();
            return;
        }
        m_lineBitmap.Attach(hBitmap);
        BITMAP info;
        m_lineBitmap.GetObject(sizeof info, &info);
        // A bitmap line lasts as many ticks as the picture has rows, so each row is fed in once.
        m_nLineHeight = info.bmHeight;
    }
    else
    {
        m_lineFont.CreateFont(m_style.nHeight, 0, 0, 0, m_style.nWeight, FALSE, FALSE, FALSE, ANSI_CHARSET,
                              OUT_DEFAULT_PRECIS, CLIP_DEFAULT_PRECIS, DEFAULT_QUALITY, DEFAULT_PITCH | FF_SWISS,
                              "Arial");
        m_memDC.SelectObject(&m_lineFont);
        m_nLineHeight = m_style.nHeight;
    }
}

// The timer is killed before the modal box so that no tick takes another line while the box is up.
// The line and style are reset to blank, so the strip keeps its last picture and no text.
void AboutDialog::StopWithMissingBitmap()
{
    KillTimer(kCreditsTimer);
    CString message;
    message.Format(kMissingBitmapFormat, (LPCSTR)m_strLine);
    m_strLine.Empty();
    m_style = CreditStyleOf("");
    AfxMessageBox(message);
}

// Ticks from any other timer go to the base class.
void AboutDialog::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent != kCreditsTimer)
    {
        CDialog::OnTimer(nIDEvent);
        return;
    }
    ++m_nTick;
    // The check is done before the increment resets: with height 15, a line is taken when m_nTick
    // reaches 15 and is restarted at 1, so its rows 0 to 13 go onto the strip over 14 ticks. A
    // zero-height bitmap takes a new line on every tick instead of dividing by zero.
    if (m_nLineHeight <= 0 || m_nTick % m_nLineHeight == 0)
    {
        TakeNextLine();
        m_nTick = 1;
    }
    ScrollCredits();
}

// The memory image moves up one row by copying rows 1..bottom onto 0..bottom-1. The freed bottom
// row is whitened, and one row of the current line is painted there.
void AboutDialog::ScrollCredits()
{
    int cx = m_rcCredits.Width();
    int yBottom = m_rcCredits.Height() - 1;
    if (cx <= 0 || yBottom < 0)
        return;
    ::BitBlt(m_memDC.GetSafeHdc(), 0, 0, cx, yBottom, m_memDC.GetSafeHdc(), 0, 1, SRCCOPY);
    CRect rcRow(0, yBottom, cx, yBottom + 1);
    m_memDC.FillSolidRect(&rcRow, RGB(255, 255, 255));

    // Row m_nTick - 1 of the line lands on the bottom row.
    int yLine = yBottom - (m_nTick - 1);
    if (m_lineBitmap.GetSafeHandle() != NULL)
    {
        BITMAP info;
        m_lineBitmap.GetObject(sizeof info, &info);
        CDC bitmapDC;
        bitmapDC.CreateCompatibleDC(&m_memDC);
        CBitmap* pOld = bitmapDC.SelectObject(&m_lineBitmap);
        ::BitBlt(m_memDC.GetSafeHdc(), (cx - info.bmWidth) / 2, yBottom, info.bmWidth, 1, bitmapDC.GetSafeHdc(), 0,
                 m_nTick - 1, SRCCOPY);
        bitmapDC.SelectObject(pOld);
    }
    else if (!m_strLine.IsEmpty())
    {
        int nSaved = ::SaveDC(m_memDC.GetSafeHdc());
        ::IntersectClipRect(m_memDC.GetSafeHdc(), rcRow.left, rcRow.top, rcRow.right, rcRow.bottom);
        m_memDC.SetTextColor(RGB(0, 0, 0));
        m_memDC.SetBkColor(RGB(255, 255, 255));
        CRect rcLine(0, yLine, cx, yLine + m_nLineHeight);
        ::DrawText(m_memDC.GetSafeHdc(), m_strLine, -1, rcLine, DT_CENTER | DT_SINGLELINE | DT_NOPREFIX | DT_TOP);
        ::RestoreDC(m_memDC.GetSafeHdc(), nSaved);
    }

    ::ScrollWindowEx(m_hCredits, 0, -1, NULL, NULL, NULL, NULL, SW_INVALIDATE);
}

// This paints only the picture at its natural size at the top-left. The credits control paints
// itself through OnDrawItem.
void AboutDialog::OnPaint()
{
    CPaintDC dc(this);
    if (m_picture.IsEmpty())
        return;
    CPalette* pOld = NULL;
    if (CPalette* pPalette = m_picture.GetPalette())
    {
        pOld = dc.SelectPalette(pPalette, FALSE);
        dc.RealizePalette();
    }
    m_picture.StretchDraw(&dc, 0, 0, m_picture.GetWidth(), m_picture.GetHeight(), 0, 0, m_picture.GetWidth(),
                          m_picture.GetHeight());
    if (pOld != NULL)
        dc.SelectPalette(pOld, FALSE);
}

void AboutDialog::OnDrawItem(int nIDCtl, LPDRAWITEMSTRUCT lpDrawItemStruct)
{
    if (nIDCtl != IDC_CREDITS || m_memDC.GetSafeHdc() == NULL)
    {
        CDialog::OnDrawItem(nIDCtl, lpDrawItemStruct);
        return;
    }
    // The whole memory image is copied to the item rectangle. This fills both the strip that
    // ScrollWindowEx invalidated and any other repaint.
    const RECT& rc = lpDrawItemStruct->rcItem;
    ::BitBlt(lpDrawItemStruct->hDC, rc.left, rc.top, rc.right - rc.left, rc.bottom - rc.top, m_memDC.GetSafeHdc(),
             0, 0, SRCCOPY);
}
