/*
 * Runs a child edit control over a CGoText owner so its text can be edited in place. Create
 * records the placement, alignment and font, and always makes a multi-line control. The first
 * WM_PAINT applies the font, sizes the window to the text, takes focus and selects everything.
 * Later focus puts the caret at the original click point. Escape, or Enter in a single-line edit,
 * ends editing through the owner. WM_DESTROY writes the final text back, or the initial text if
 * the last key was Escape.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>

CGoTextEdit::CGoTextEdit(LPCTSTR lpszText, CGoText* pOwner) : m_pOwner(pOwner), m_strInitial(lpszText)
{
}

BOOL CGoTextEdit::Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID, CFont* pFont, CPoint ptClick)
{
    m_ptTopLeft = CPoint(rect.left, rect.top);
    m_ptClick = ptClick;
    m_pFont = pFont;
    m_bMultiLine = (dwStyle & ES_MULTILINE) != 0;
    // ES_CENTER is tested before ES_RIGHT, so a style with both counts as centred; neither gives
    // left alignment.
    m_nAlignment = (dwStyle & ES_CENTER) ? kGoAlignCenter : (dwStyle & ES_RIGHT) ? kGoAlignRight : kGoAlignLeft;
    // This x stays fixed while SizeToText resizes the control: for example, a centred rect from
    // 100 to 300 keeps 200 as its middle.
    m_nAnchorX = m_nAlignment == kGoAlignCenter ? (rect.left + rect.right) / 2
                 : m_nAlignment == kGoAlignRight ? rect.right
                                                 : rect.left;
    // Always a multi-line control, so that Enter reaches it.
    if (!CEdit::Create(dwStyle | ES_MULTILINE, rect, pParent, nID))
        return FALSE;
    SetWindowText(m_strInitial);
    return TRUE;
}

// Pushes the current text into the owner first, then sizes the window from the owner's bounding
// rect in device pixels, so the control matches how the text will be drawn.
void CGoTextEdit::SizeToText()
{
    CGoView* pView = DYNAMIC_DOWNCAST(CGoView, GetParent());
    if (pView == NULL)
        return;
    CClientDC dc(pView);
    pView->OnPrepareDC(&dc);
    CFont* pOld = dc.SelectObject(m_pFont);
    // The font is in pixels: measure "W" without the view's mapping.
    int nSaved = dc.SaveDC();
    dc.SetMapMode(MM_TEXT);
    CSize letter = dc.GetTextExtent(TEXT("W"), 1);
    dc.RestoreDC(nSaved);
    CString text;
    GetWindowText(text);
    m_pOwner->SetText(text);
    CRect device = m_pOwner->GetBoundingRect();
    dc.LPtoDP(&device);
    device.NormalizeRect();
    dc.SelectObject(pOld);
    int cx = device.Width(), cy = device.Height();
    // A single-line edit gets two letter widths of spare room so the caret can move past the last
    // character; with "W" 10 pixels wide, that adds 20.
    if (!m_bMultiLine)
        cx += 2 * letter.cx;
    // Empty text has zero height; one letter's height keeps the control visible and clickable.
    if (cy == 0)
        cy = letter.cy;
    // The anchor decides the left edge: centred, with anchor 200 and cx 80, the left edge is 160;
    // right-aligned, it is 120.
    int left = m_nAlignment == kGoAlignCenter ? m_nAnchorX - cx / 2
               : m_nAlignment == kGoAlignRight ? m_nAnchorX - cx
                                               : m_nAnchorX;
    CRect rect(left, m_ptTopLeft.y, left + cx, m_ptTopLeft.y + cy);
    if (GetStyle() & WS_BORDER)
        rect.InflateRect(::GetSystemMetrics(SM_CXBORDER), ::GetSystemMetrics(SM_CYBORDER));
    MoveWindow(rect.left, rect.top, rect.Width(), rect.Height());
}

LRESULT CGoTextEdit::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    switch (message)
    {
    case WM_PAINT:
        // Setup happens once, at the first paint rather than in Create, when the window exists and
        // can be measured.
        if (!m_bPainted)
        {
            m_bPainted = TRUE;
            SetFont(m_pFont, FALSE);
            SizeToText();
            SetFocus();
            SetSel(0, -1);
            SendMessage(EM_SCROLLCARET);
        }
        break;
    case WM_SETFOCUS:
    {
        // Default focus handling runs first, so the caret placed below overrides wherever focus
        // left it.
        LRESULT result = CEdit::WindowProc(message, wParam, lParam);
        CPoint click = m_ptClick;
        ScreenToClient(&click);
        LRESULT nChar = SendMessage(EM_CHARFROMPOS, 0, MAKELPARAM(click.x, click.y));
        SetSel(LOWORD(nChar), LOWORD(nChar));
        return result;
    }
    case WM_CHAR:
        // Kept so WM_DESTROY can tell an edit cancelled with Escape from one that was accepted.
        m_nLastChar = (UINT)wParam;
        if (wParam == VK_ESCAPE || (wParam == VK_RETURN && !m_bMultiLine))
        {
            // Deletes this control: nothing of it may be touched afterwards.
            m_pOwner->EndEdit(NULL);
            return 0;
        }
        break;
    case WM_DESTROY:
    {
        CString text;
        GetWindowText(text);
        // After Escape the owner gets back the text it had when editing began.
        m_pOwner->SetText(m_nLastChar == VK_ESCAPE ? m_strInitial : text);
        break;
    }
    default: break;
    }
    return CEdit::WindowProc(message, wParam, lParam);
}
