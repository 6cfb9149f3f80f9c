// The calendar's panels: framed rectangles with a text, the title with its
// navigation buttons, the weekday bar and the day boxes.
#include <controls/calendar.h>
#include <controls/datetime.h>
#include <frames/syscolors.h>

#include "day_columns.h"

#include <algorithm>

// Implements the framed regions the calendar draws in its own window: the panels are not windows
// themselves, though the title owns child buttons. SECPanel keeps a rectangle, text, flags and a
// back pointer to the calendar. It draws an outer line, a bevel and a highlight ring whose widths
// are cached in m_insets; setters set m_bDirty, and the widths are recomputed before the next use.
// It also fills the background, draws the text and runs the font-fitting loop. The title, weekday
// bar and day box replace its font choice, text drawing, size estimate and stop rule. Day boxes
// turn mouse clicks into selection, highlight and month changes on the calendar.
IMPLEMENT_DYNCREATE(SECPanel, CObject)
IMPLEMENT_DYNCREATE(SECCalTitle, SECPanel)
IMPLEMENT_DYNCREATE(SECDayBar, SECPanel)
IMPLEMENT_DYNCREATE(SECDayBox, SECPanel)

namespace
{
// Measures with a temporary font built from pLogFont when one is given and can be created,
// otherwise with pFont. The old font is selected back before the temporary is destroyed.
CSize TextExtent(CDC* pDC, CFont* pFont, const LOGFONT* pLogFont, LPCTSTR lpszText)
{
    CFont temporary;
    if (pLogFont != NULL && temporary.CreateFontIndirect(pLogFont))
        pFont = &temporary;
    CFont* pOld = pDC->SelectObject(pFont);
    CSize size = pDC->GetTextExtent(lpszText, (int)strlen(lpszText));
    pDC->SelectObject(pOld);
    return size;
}
}  // namespace

BOOL SECPanel::Create(const CRect& rect, SECCalendar* pCalendar, BOOL bSelected, BOOL bHighlighted, DWORD dwFlags,
                      DWORD dwStyle, int nBevel)
{
    m_rect = rect;
    m_pCalendar = pCalendar;
    m_bSelected = bSelected;
    m_bHighlighted = bHighlighted;
    m_dwFlags = dwFlags;
    m_dwStyle = dwStyle;
    m_nBevel = nBevel;
    m_bCreated = TRUE;
    ComputeInsets();
    return TRUE;
}

// Like the other geometry and flag setters, marks the insets stale; colour setters do not, because
// colours do not change them.
CRect SECPanel::SetRect(const CRect& rect)
{
    CRect old = m_rect;
    m_rect = rect;
    m_bDirty = TRUE;
    return old;
}

CString SECPanel::SetText(const CString& strText)
{
    CString old = m_strText;
    m_strText = strText;
    m_bDirty = TRUE;
    return old;
}

DWORD SECPanel::SetFlags(DWORD dwFlags)
{
    DWORD old = m_dwFlags;
    m_dwFlags = dwFlags;
    m_bDirty = TRUE;
    return old;
}

DWORD SECPanel::SetStyle(DWORD dwStyle)
{
    DWORD old = m_dwStyle;
    m_dwStyle = dwStyle;
    m_bDirty = TRUE;
    return old;
}

COLORREF SECPanel::SetTextColor(COLORREF clr)
{
    COLORREF old = m_clrText;
    m_clrText = clr;
    return old;
}

void SECPanel::Redraw(BOOL bRedraw)
{
    if (!bRedraw || !m_bCreated || m_pCalendar->GetSafeHwnd() == NULL)
        return;
    CRect rect = m_rect;
    // Grown by one because the frame rings reach one pixel past the right and bottom edges.
    rect.InflateRect(1, 1);
    m_pCalendar->InvalidateRect(&rect, FALSE);
    m_pCalendar->UpdateWindow();
}

BOOL SECPanel::SetSelected(BOOL bSelected, BOOL bRedraw)
{
    // A panel without SECCAL_SELECTABLE keeps its state and reports FALSE.
    if ((m_dwStyle & SECCAL_SELECTABLE) == 0)
        return FALSE;
    m_bSelected = bSelected;
    m_bDirty = TRUE;
    Redraw(bRedraw);
    return TRUE;
}

BOOL SECPanel::SetHighlighted(BOOL bHighlighted, BOOL bRedraw)
{
    // A panel that cannot be highlighted is forced to unhighlighted.
    if ((m_dwStyle & SECCAL_HIGHLIGHTABLE) == 0)
    {
        m_bHighlighted = FALSE;
        return FALSE;
    }
    m_bHighlighted = bHighlighted;
    m_bDirty = TRUE;
    Redraw(bRedraw);
    return TRUE;
}

BOOL SECPanel::HitTest(CPoint point) const { return m_rect.PtInRect(point); }

// The insets are cumulative frame depths, chosen by the selected or unselected flag bits: [1] adds
// the outer line, [2] the bevel and [3] the ring, which counts only while highlighted. A selected,
// highlighted panel with all three flags and a bevel of 2 gives 0, 1, 3 and 5.
void SECPanel::ComputeInsets()
{
    DWORD line = m_bSelected ? SECPANEL_LINE_SEL : SECPANEL_LINE_UNSEL;
    DWORD bevel = m_bSelected ? SECPANEL_BEVEL_SEL : SECPANEL_BEVEL_UNSEL;
    DWORD ring = m_bSelected ? SECPANEL_RING_SEL : SECPANEL_RING_UNSEL;
    m_insets[0] = 0;
    m_insets[1] = (m_dwFlags & line) ? 1 : 0;
    m_insets[2] = m_insets[1] + ((m_dwFlags & bevel) ? m_nBevel : 0);
    m_insets[3] = m_insets[2] + (m_bHighlighted && (m_dwFlags & ring) ? m_nBevel : 0);
    m_bDirty = FALSE;
}

void SECPanel::Insets(int insets[4])
{
    if (m_bDirty)
        ComputeInsets();
    memcpy(insets, m_insets, sizeof(m_insets));
}

CRect SECPanel::Interior()
{
    if (m_bDirty)
        ComputeInsets();
    CRect rect = m_rect;
    rect.DeflateRect(m_insets[3], m_insets[3]);
    // A panel smaller than its frame gets an empty interior.
    if (rect.Width() < 0 || rect.Height() < 0)
        rect.SetRectEmpty();
    return rect;
}

void SECPanel::DrawRing(CDC* pDC, int nFrom, int nTo, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    if (nFrom == nTo)
        return;
    COLORREF clrBk = pDC->GetBkColor();
    // Draws one-pixel rectangles from depth nFrom inward, one per step up to nTo inclusive,
    // stopping early if the rectangle collapses. The background colour is restored because
    // Draw3dRect fills with it.
    CRect rect(m_rect.left + nFrom, m_rect.top + nFrom, m_rect.right - nFrom + 1, m_rect.bottom - nFrom + 1);
    for (int i = nFrom; i <= nTo && rect.Width() > 0 && rect.Height() > 0; i++)
    {
        pDC->Draw3dRect(&rect, clrTopLeft, clrBottomRight);
        rect.DeflateRect(1, 1);
    }
    pDC->SetBkColor(clrBk);
}

void SECPanel::DrawOuterLine(CDC* pDC) { DrawRing(pDC, m_insets[0], m_insets[1], m_clrLine, m_clrLine); }

void SECPanel::DrawBevel(CDC* pDC)
{
    // Selected panels swap the bevel colours, putting the shadow at the top left.
    if (m_bSelected)
        DrawRing(pDC, m_insets[1], m_insets[2], g_sysColors.m_clrBtnShadow, g_sysColors.m_clrBtnHilite);
    else
        DrawRing(pDC, m_insets[1], m_insets[2], g_sysColors.m_clrBtnHilite, g_sysColors.m_clrBtnShadow);
}

void SECPanel::DrawInnerRing(CDC* pDC) { DrawRing(pDC, m_insets[2], m_insets[3], m_clrRing, m_clrRing); }

void SECPanel::DrawBackground(CDC* pDC)
{
    CRect rect = Interior();
    rect.right += 1;
    rect.bottom += 1;
    // An opaque ExtTextOut with no text fills the rectangle in the current background colour,
    // which Draw has set to the button face.
    pDC->ExtTextOut(0, 0, ETO_OPAQUE, &rect, "", 0, NULL);
}

void SECPanel::DrawText(CDC* pDC)
{
    CRect rect = Interior();
    UINT nOldAlign;
    if (m_dwFlags & SECPANEL_CENTER)
    {
        TEXTMETRIC tm;
        pDC->GetTextMetrics(&tm);
        nOldAlign = pDC->SetTextAlign(TA_CENTER | TA_BASELINE);
        // The baseline sits half an ascent below the vertical middle, which centres the capitals;
        // uncentred text starts a tenth of the way in from the top left.
        pDC->ExtTextOut(rect.left + rect.Width() / 2, rect.top + rect.Height() / 2 + tm.tmAscent / 2,
                        ETO_OPAQUE | ETO_CLIPPED, &rect, m_strText, m_strText.GetLength(), NULL);
    }
    else
    {
        nOldAlign = pDC->SetTextAlign(TA_LEFT | TA_TOP);
        pDC->ExtTextOut(rect.left + rect.Width() / 10, rect.top + rect.Height() / 10, ETO_OPAQUE | ETO_CLIPPED,
                        &rect, m_strText, m_strText.GetLength(), NULL);
    }
    pDC->SetTextAlign(nOldAlign);
}

BOOL SECPanel::Draw(CDC* pDC)
{
    if (m_bDirty)
        ComputeInsets();
    COLORREF clrBk = pDC->SetBkColor(g_sysColors.m_clrBtnFace);
    COLORREF clrText = pDC->SetTextColor(m_clrText);
    // The frame is drawn first and the highlight ring last, after the background and text. Colours
    // are restored afterwards.
    DrawOuterLine(pDC);
    DrawBevel(pDC);
    DrawBackground(pDC);
    DrawText(pDC);
    DrawInnerRing(pDC);
    pDC->SetBkColor(clrBk);
    pDC->SetTextColor(clrText);
    return TRUE;
}

CFont* SECPanel::PanelFont() { return &m_pCalendar->DayBoxFont(); }

CSize SECPanel::CalcSize(CDC* pDC, const LOGFONT* pLogFont)
{
    return TextExtent(pDC, PanelFont(), pLogFont, m_strText);
}

BOOL SECPanel::FitDone(const LOGFONT& lf, CSize size) const
{
    (void)size;
    // The base rule stops shrinking once either font dimension drops below 1.
    return lf.lfHeight < 1 || lf.lfWidth < 1;
}

LOGFONT SECPanel::FitFont(CDC* pDC, const LOGFONT& lfStart, const CRect* pRect)
{
    LOGFONT lf = lfStart;
    // With no rectangle given, the panel fits to its own interior; an empty target gives a
    // zero-size font.
    CRect target = pRect != NULL ? *pRect : Interior();
    if (target.Width() <= 0 || target.Height() <= 0)
    {
        lf.lfHeight = 0;
        lf.lfWidth = 0;
        return lf;
    }
    CSize size = CalcSize(pDC, &lf);
    // Doubles the font while the text is smaller than the target in both directions, with a cap at
    // 0x4000. For a 40x30 target and 10x8 text, sizes go 20x16 and then 40x32. The second loop
    // then shrinks the font by ShrinkFactor, at least one unit per step, until the text fits or
    // FitDone stops it.
    while (size.cx < target.Width() && size.cy < target.Height() && lf.lfHeight < 0x4000 && lf.lfWidth < 0x4000)
    {
        lf.lfHeight *= 2;
        lf.lfWidth *= 2;
        size = CalcSize(pDC, &lf);
    }
    while ((size.cx > target.Width() || size.cy > target.Height()) && !FitDone(lf, size))
    {
        lf.lfHeight = std::min((LONG)(lf.lfHeight * ShrinkFactor()), lf.lfHeight - 1);
        lf.lfWidth = std::min((LONG)(lf.lfWidth * ShrinkFactor()), lf.lfWidth - 1);
        size = CalcSize(pDC, &lf);
    }
    return lf;
}

// The title.

CButton& SECCalTitle::Button(UINT nID)
{
    switch (nID)
    {
    case SECCAL_IDPREVYEAR: return m_prevYear;
    case SECCAL_IDPREVMONTH: return m_prevMonth;
    case SECCAL_IDNEXTMONTH: return m_nextMonth;
    default: return m_nextYear;
    }
}

BOOL SECCalTitle::Create(const CRect& rect, SECCalendar* pCalendar, BOOL bSelected, BOOL bHighlighted, DWORD dwFlags,
                         DWORD dwStyle, int nBevel)
{
    BOOL bResult = SECPanel::Create(rect, pCalendar, bSelected, bHighlighted, dwFlags, dwStyle, nBevel);
    // Buttons are created hidden at 1x1 as children of the calendar window, so their clicks reach
    // the calendar's WM_COMMAND handling; LayoutButtons sizes them.
    const CRect kTiny(0, 0, 1, 1);
    m_bMonthButtons = (dwStyle & SECCAL_MONTHBUTTONS) != 0;
    if (m_bMonthButtons)
        bResult = m_prevMonth.Create("<", WS_CHILD, kTiny, pCalendar, SECCAL_IDPREVMONTH) &&
                  m_nextMonth.Create(">", WS_CHILD, kTiny, pCalendar, SECCAL_IDNEXTMONTH) && bResult;
    m_bYearButtons = (dwStyle & SECCAL_YEARBUTTONS) != 0;
    if (m_bYearButtons)
        bResult = m_prevYear.Create("<<", WS_CHILD, kTiny, pCalendar, SECCAL_IDPREVYEAR) &&
                  m_nextYear.Create(">>", WS_CHILD, kTiny, pCalendar, SECCAL_IDNEXTYEAR) && bResult;
    return bResult;
}

CRect SECCalTitle::SetRect(const CRect& rect)
{
    CRect old = SECPanel::SetRect(rect);
    LayoutButtons();
    return old;
}

// Buttons take the middle three fifths of the height, and horizontal positions count in 200ths of
// the width. Year buttons sit 10 to 30 in from each edge, and month buttons move to 30 to 50 when
// year buttons exist; for w = 200 these are pixels.
void SECCalTitle::LayoutButtons()
{
    int w = m_rect.Width();
    int h = m_rect.Height();
    int top = m_rect.top + h / 5;
    int bottom = m_rect.bottom - h / 5;
    auto place = [&](CButton& button, BOOL bShow, int left, int right) {
        if (button.GetSafeHwnd() == NULL)
            return;
        WINDOWPLACEMENT wp = {sizeof(wp)};
        ::GetWindowPlacement(button.m_hWnd, &wp);
        wp.rcNormalPosition = CRect(left, top, right, bottom);
        wp.showCmd = bShow ? SW_SHOW : SW_HIDE;
        ::SetWindowPlacement(button.m_hWnd, &wp);
        button.EnableWindow(TRUE);
    };
    if (m_bYearButtons)
    {
        place(m_prevMonth, m_bMonthButtons, m_rect.left + 30 * w / 200, m_rect.left + 50 * w / 200);
        place(m_nextMonth, m_bMonthButtons, m_rect.right - 50 * w / 200, m_rect.right - 30 * w / 200);
    }
    else
    {
        place(m_prevMonth, m_bMonthButtons, m_rect.left + 10 * w / 200, m_rect.left + 30 * w / 200);
        place(m_nextMonth, m_bMonthButtons, m_rect.right - 30 * w / 200, m_rect.right - 10 * w / 200);
    }
    place(m_prevYear, m_bYearButtons, m_rect.left + 10 * w / 200, m_rect.left + 30 * w / 200);
    place(m_nextYear, m_bYearButtons, m_rect.right - 30 * w / 200, m_rect.right - 10 * w / 200);
}

BOOL SECCalTitle::Draw(CDC* pDC)
{
    BOOL bResult = SECPanel::Draw(pDC);
    // Visible buttons get the title font and are repainted at once after the panel.
    CButton* buttons[4] = {&m_prevYear, &m_prevMonth, &m_nextMonth, &m_nextYear};
    for (CButton* pButton : buttons)
        if (pButton->GetSafeHwnd() != NULL && pButton->IsWindowVisible())
        {
            pButton->SendMessage(WM_SETFONT, (WPARAM)m_pCalendar->TitleFont().GetSafeHandle());
            pButton->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        }
    return bResult;
}

BOOL SECCalTitle::SetTitleDate(const COleDateTime& date)
{
    CString strMonth;
    // The text is the month name, full or short by SECPANEL_FULLMONTH, followed by the year
    // number.
    SECDTLocale::Current().GetMonthName(date.GetMonth(), (m_dwFlags & SECPANEL_FULLMONTH) != 0, strMonth);
    CString strText;
    strText.Format("%s %d", (LPCTSTR)strMonth, date.GetYear());
    SetText(strText);
    return TRUE;
}

CFont* SECCalTitle::PanelFont() { return &m_pCalendar->TitleFont(); }

CSize SECCalTitle::CalcSize(CDC* pDC, const LOGFONT* pLogFont)
{
    // Measures a long sample title in the chosen month style. With buttons it widens by 2.2 to
    // leave room for them on both sides, otherwise by 1.2; the height gets 1.2.
    CSize extent = TextExtent(pDC, PanelFont(), pLogFont,
                              (m_dwFlags & SECPANEL_FULLMONTH) ? "September, 2000" : "Sep, 2000");
    double dWidth = (m_bMonthButtons || m_bYearButtons) ? 2.2 : 1.2;
    return CSize((int)(extent.cx * dWidth), (int)(extent.cy * 1.2));
}

BOOL SECCalTitle::FitDone(const LOGFONT& lf, CSize size) const
{
    (void)size;
    // Title fitting stops once either dimension drops below 2.
    return lf.lfHeight < 2 || lf.lfWidth < 2;
}

// The weekday bar.

CFont* SECDayBar::PanelFont() { return &m_pCalendar->DayBarFont(); }

void SECDayBar::DrawText(CDC* pDC)
{
    CRect rect = Interior();
    // Columns use the same fractions as the box grid, so the day names sit above their columns.
    int w = rect.Width() - 1;
    TEXTMETRIC tm;
    pDC->GetTextMetrics(&tm);
    for (int i = 1; i <= 7; i++)
    {
        CRect column(rect.left + (int)(w * kDayColumns[i - 1]), rect.top, rect.left + (int)(w * kDayColumns[i]),
                     rect.bottom);
        CString strName;
        // Rotates names so the first column shows m_nFirstDay: with it at 2, i = 1 gives day 2 and
        // i = 7 wraps to day 1.
        SECDTLocale::Current().GetDayName((m_nFirstDay + i - 2) % 7 + 1, (m_dwFlags & SECPANEL_FULLDAYS) != 0,
                                       strName);
        if (strName.IsEmpty() || column.IsRectEmpty())
            continue;
        UINT nOldAlign = pDC->SetTextAlign(TA_CENTER | TA_BASELINE);
        COLORREF clrBk = pDC->SetBkColor(g_sysColors.m_clrBtnFace);
        COLORREF clrText = pDC->SetTextColor(m_clrText);
        pDC->ExtTextOut(column.left + column.Width() / 2, column.top + column.Height() / 2 + tm.tmAscent / 2,
                        ETO_OPAQUE | ETO_CLIPPED, &column, strName, strName.GetLength(), NULL);
        pDC->SetTextAlign(nOldAlign);
        pDC->SetBkColor(clrBk);
        pDC->SetTextColor(clrText);
    }
}

CSize SECDayBar::CalcSize(CDC* pDC, const LOGFONT* pLogFont)
{
    CString strName;
    // Estimates the bar as seven times the width of one day name.
    SECDTLocale::Current().GetDayName(4, (m_dwFlags & SECPANEL_FULLDAYS) != 0, strName);
    CSize extent = TextExtent(pDC, PanelFont(), pLogFont, strName);
    return CSize(extent.cx * 7, extent.cy);
}

BOOL SECDayBar::FitDone(const LOGFONT& lf, CSize size) const
{
    (void)lf;
    // Stops on the measured text size rather than on font dimensions.
    return size.cx < 3 || size.cy < 3;
}

// The day boxes.

CFont* SECDayBox::PanelFont() { return &m_pCalendar->DayBoxFont(); }

COleDateTime SECDayBox::SetDate(const COleDateTime& date)
{
    COleDateTime old = m_date;
    m_date = date;
    m_bHasDate = TRUE;
    return old;
}

// Days in the month can be selected and highlighted; outside days lose both and get back only
// selection under SECCAL_OTHERMONTHSELECT.
BOOL SECDayBox::SetOutside(BOOL bOutside)
{
    BOOL old = m_bOutside;
    m_bOutside = bOutside;
    if (!bOutside)
        m_dwStyle |= SECCAL_SELECTABLE | SECCAL_HIGHLIGHTABLE;
    else
    {
        m_dwStyle &= ~(SECCAL_SELECTABLE | SECCAL_HIGHLIGHTABLE);
        if (m_dwStyle & SECCAL_OTHERMONTHSELECT)
            m_dwStyle |= SECCAL_SELECTABLE;
    }
    m_bDirty = TRUE;
    return old;
}

void SECDayBox::DrawText(CDC* pDC)
{
    CRect rect = Interior();
    CString strText;
    strText.Format("%d", m_date.GetDay());
    // Outside days are drawn grey only when SECPANEL_GREYOUTSIDE is set.
    if (m_bOutside && (m_dwFlags & SECPANEL_GREYOUTSIDE))
        pDC->SetTextColor(m_clrGrey);
    UINT nOldAlign = pDC->SetTextAlign(TA_LEFT | TA_TOP);
    int x = rect.left + rect.Width() / 10;
    int y = rect.top + rect.Height() / 10;
    if (m_dwFlags & SECPANEL_CENTER)
    {
        CSize extent = pDC->GetTextExtent(strText, strText.GetLength());
        x = rect.left + rect.Width() / 2 - extent.cx / 2;
        y = rect.top + rect.Height() / 2 - extent.cy / 2;
    }
    pDC->ExtTextOut(x, y, ETO_OPAQUE | ETO_CLIPPED, &rect, strText, strText.GetLength(), NULL);
    pDC->SetTextAlign(nOldAlign);
}

CSize SECDayBox::CalcSize(CDC* pDC, const LOGFONT* pLogFont)
{
    // "88" stands for the widest two-digit day. A 16x12 extent, centred, with all three
    // selected-frame flags and a bevel of 2 gives a border of 5 and a size of 21 by 17.
    CSize extent = TextExtent(pDC, PanelFont(), pLogFont, "88");
    double dScale = (m_dwFlags & SECPANEL_CENTER) ? 1.25 : 1.25 * 1.5;
    int nBorder = (m_dwFlags & SECPANEL_LINE_SEL ? 1 : 0) + (m_dwFlags & SECPANEL_BEVEL_SEL ? m_nBevel : 0) +
                  (m_dwFlags & SECPANEL_RING_SEL ? m_nBevel : 0);
    return CSize(std::max((int)(extent.cx * dScale), (int)extent.cx + nBorder),
                 std::max((int)(extent.cy * dScale), (int)extent.cy + nBorder));
}

BOOL SECDayBox::FitDone(const LOGFONT& lf, CSize size) const
{
    (void)size;
    return lf.lfHeight < 1 || lf.lfWidth < 1;
}

void SECDayBox::OnLButtonDown(UINT, CPoint)
{
    // The date is copied first because SetDisplayDate refills the grid and gives this box a
    // different date. An outside day that cannot be selected first moves the display to its month.
    COleDateTime date = m_date;
    if (m_bOutside && (m_dwStyle & SECCAL_OTHERMONTHSELECT) == 0 && !m_pCalendar->SetDisplayDate(date, TRUE))
        return;
    if (m_dwStyle & SECCAL_CLICKSELECTS)
        m_pCalendar->SelectDate(date, TRUE);
    else
        m_pCalendar->ToggleSelection(date);
}

void SECDayBox::OnRButtonDown(UINT, CPoint)
{
    // Right-clicking toggles the highlight, moving the display to the month of an outside day
    // first.
    COleDateTime date = m_date;
    if (m_bOutside && !m_pCalendar->SetDisplayDate(date, TRUE))
        return;
    m_pCalendar->ToggleHighlight(date);
}

void SECDayBox::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    // A double click selects the box if needed, then chooses it when SECCAL_DBLCLKCHOOSES is set.
    if (!m_bSelected)
        OnLButtonDown(nFlags, point);
    if (m_dwStyle & SECCAL_DBLCLKCHOOSES)
        m_pCalendar->PostMessage(SECCAL_CHOSEN, 0, 0);
}
