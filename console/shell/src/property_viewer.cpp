/*
 * Shows a named property's text in a read-only-looking rich edit box in a fixed-width font.
 * SetText stores the name and text, and OnInitDialog later reads them: it titles the window, lays
 * out the controls, sets Courier New at 10 points and streams the text in through ReadText, which
 * advances m_nReadPos. Layout places the text control and the centred close button from a window
 * size. OnNcCalcSize calls Layout on each frame size calculation, so the controls follow the
 * window as it is resized.
 */
#include <shell/property_viewer.h>

#include "console_shell_resources.h"

#include <richedit.h>

#include <algorithm>

namespace
{
const int kMargin = 8;
// The text control sits at (kMargin, kMargin) and is the window size less these losses: a 400 x
// 300 window gives a 376 x 228 control.
const int kWidthLoss = 24;
const int kHeightLoss = 72;
// The button's top lies this far above the window's bottom edge: a 300-high window puts it at y
// 245.
const int kButtonFromBottom = 55;
const LONG kTextTwips = 200;  // 10 points
}  // namespace

BEGIN_MESSAGE_MAP(PropertyViewerDialog, CDialog)
    ON_WM_NCCALCSIZE()
END_MESSAGE_MAP()

PropertyViewerDialog::PropertyViewerDialog(CWnd* pParent) : CDialog(IDD_PROPERTY_VIEWER, pParent), m_nReadPos(0)
{
    // The rich edit's window class comes with its library.
    static HMODULE hRichEdit = ::LoadLibraryA("riched20.dll");
    (void)hRichEdit;
}

// Only OnInitDialog reads these strings, so a call after the dialog is shown changes nothing on
// screen.
void PropertyViewerDialog::SetText(LPCSTR lpszName, LPCSTR lpszText)
{
    m_strName = lpszName;
    m_strText = lpszText;
}

BOOL PropertyViewerDialog::OnInitDialog()
{
    CDialog::OnInitDialog();
    SetWindowText("Property Viewer: " + m_strName);
    CRect rcWindow;
    GetWindowRect(rcWindow);
    // Layout takes the whole window size, the same measure OnNcCalcSize passes, so both callers
    // give one layout.
    Layout(rcWindow.Width(), rcWindow.Height());

    HWND hText = ::GetDlgItem(m_hWnd, IDC_PROPERTY_TEXT);
    CHARFORMATA format = {};
    format.cbSize = sizeof format;
    // SCF_DEFAULT makes this the format of text added later, so it must come before EM_STREAMIN.
    format.dwMask = CFM_FACE | CFM_SIZE;
    format.yHeight = kTextTwips;
    lstrcpynA(format.szFaceName, "Courier New", LF_FACESIZE);
    ::SendMessage(hText, EM_SETCHARFORMAT, SCF_DEFAULT, (LPARAM)&format);

    // A text beyond the control's default limit would be cut silently.
    ::SendMessage(hText, EM_EXLIMITTEXT, 0, std::max(m_strText.GetLength() + 1, 32767));
    // Each initialisation streams from the start of the text.
    m_nReadPos = 0;
    EDITSTREAM stream = {};
    // The cookie carries this object into the static callback.
    stream.dwCookie = (DWORD_PTR)this;
    stream.pfnCallback = ReadText;
    ::SendMessage(hText, EM_STREAMIN, SF_TEXT, (LPARAM)&stream);
    // The focus goes to the text with the caret at its start: the dialog's
    // own choice would select the whole text.
    ::SetFocus(hText);
    ::SendMessage(hText, EM_SETSEL, 0, 0);
    ::UpdateWindow(hText);
    // FALSE because the focus was already set by hand.
    return FALSE;
}

// The control calls this repeatedly with a cb-byte buffer; a read that returns no bytes ends the
// stream.
DWORD CALLBACK PropertyViewerDialog::ReadText(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb)
{
    PropertyViewerDialog* pThis = (PropertyViewerDialog*)dwCookie;
    LONG nLeft = pThis->m_strText.GetLength() - pThis->m_nReadPos;
    LONG nCount = std::min<LONG>(cb, nLeft);
    LPCSTR lpszFrom = (LPCSTR)pThis->m_strText + pThis->m_nReadPos;
    // A line end split between two reads would count as two.
    if (nCount > 1 && nCount < nLeft && lpszFrom[nCount - 1] == '\r')
        --nCount;
    // Example: "ab\r\ncd" with cb 3 reads "ab", then "\r\nc", then "d". Without nCount > 1, a read
    // of a lone '\r' would return no bytes and end the stream early.
    memcpy(pbBuff, lpszFrom, nCount);
    pThis->m_nReadPos += nCount;
    *pcb = nCount;
    return 0;
}

void PropertyViewerDialog::Layout(int cx, int cy)
{
    HWND hText = ::GetDlgItem(m_hWnd, IDC_PROPERTY_TEXT);
    HWND hClose = ::GetDlgItem(m_hWnd, IDOK);
    // Calls made while the controls are not there yet do nothing.
    if (hText == NULL || hClose == NULL)
        return;
    ::SetWindowPos(hText, NULL, kMargin, kMargin, cx - kWidthLoss, cy - kHeightLoss, SWP_NOZORDER | SWP_NOACTIVATE);
    // Only the button's width is read; SWP_NOSIZE keeps its size while it is centred.
    CRect rcButton;
    ::GetWindowRect(hClose, rcButton);
    ::SetWindowPos(hClose, NULL, cx / 2 - rcButton.Width() / 2, cy - kButtonFromBottom, 0, 0,
                   SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void PropertyViewerDialog::OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp)
{
    // The rectangle is read before the base handler, whose default processing replaces it with the
    // client area.
    const RECT& rc = lpncsp->rgrc[0];
    Layout(rc.right - rc.left, rc.bottom - rc.top);
    CDialog::OnNcCalcSize(bCalcValidRects, lpncsp);
}
