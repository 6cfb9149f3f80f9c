// The month calendar and its drop-down form: grid filling, selection and
// highlight, navigation, keyboard and mouse, painting and popup placement.
#include <controls/calendar.h>
#include <frames/syscolors.h>

#include "day_columns.h"

#include <algorithm>

// Implements a month calendar window that draws a title panel, a weekday bar and a grid of day
// boxes, plus a popup subclass that opens beside an anchor rectangle and reports a choice or a
// cancel to its parent. SetDisplayDate fixes the shown month, stored at noon, and FillGrid gives
// each box its date, flags, highlight and selection. Selection and highlight changes go through
// SelectDate and SetHighlight, which repaint the boxes and post notifications to m_pNotify. Keys,
// mouse clicks and title-button commands all arrive in WindowProc and end in the navigation
// methods. These work out a target date and pass it to MoveSelection or MoveDisplay.
IMPLEMENT_DYNAMIC(SECCalendar, CWnd)
IMPLEMENT_DYNAMIC(SECPopupCalendar, SECCalendar)

namespace
{
// Top edges of the grid rows as fractions of client height; row r spans kRows[r] to kRows[r+1], so
// the boxes start below the top quarter, which the title and day bar use.
const double kRows[7] = {0.25, 0.375, 0.5, 0.625, 0.75, 0.875, 1.0};
const COleDateTimeSpan kOneDay(1, 0, 0, 0);

// Splits a second count into days, hours, minutes and seconds; 90061 gives 1 day, 1 hour, 1 minute
// and 1 second. Negative counts give all-negative fields, because C++ integer division truncates
// toward zero.
COleDateTimeSpan SecondsSpan(long lSeconds)
{
    return COleDateTimeSpan(lSeconds / 86400, (int)(lSeconds / 3600 % 24), (int)(lSeconds / 60 % 60),
                            (int)(lSeconds % 60));
}
}  // namespace

SECCalendar::SECCalendar() : m_shown(1970, 1, 1, 12, 0, 0)
{
    // All three LOGFONTs start as copies of the system font. The CFonts are built from them before
    // the face, precision and size edits below, so those edits take effect only when FitFonts
    // rebuilds the fonts.
    LOGFONT lf;
    ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof(lf), &lf);
    m_lfTitle = m_lfDayBar = m_lfBox = lf;
    m_titleFont.CreateFontIndirect(&m_lfTitle);
    m_dayBarFont.CreateFontIndirect(&m_lfDayBar);
    m_boxFont.CreateFontIndirect(&m_lfBox);
    for (LOGFONT* p : {&m_lfTitle, &m_lfDayBar, &m_lfBox})
    {
        strcpy(p->lfFaceName, "Arial");
        p->lfOutPrecision = OUT_TT_ONLY_PRECIS;
        p->lfQuality = DRAFT_QUALITY;
    }
    m_lfTitle.lfHeight *= 2;
    m_lfTitle.lfWidth *= 2;
    m_lfTitle.lfOutPrecision = OUT_CHARACTER_PRECIS;
    m_lfTitle.lfPitchAndFamily = VARIABLE_PITCH;
    m_title.SetCalendar(this);
    m_dayBar.SetCalendar(this);
    for (SECDayBox& box : m_boxes)
        box.SetCalendar(this);
}

SECCalendar::~SECCalendar() {}

// Keeps the date and sets the time to 12:00:00, so == comparisons between the shown, selected,
// highlighted and box dates ignore the time of day.
COleDateTime SECCalendar::Noon(const COleDateTime& date)
{
    COleDateTime noon;
    noon.SetDateTime(date.GetYear(), date.GetMonth(), date.GetDay(), 12, 0, 0);
    return noon;
}

// Returns a date with invalid status when nothing is selected or the selected date has no box in
// the current grid.
COleDateTime SECCalendar::GetSelectedDate() const
{
    if (m_pSelectedBox == NULL || !m_bHasSelection)
    {
        COleDateTime none;
        none.SetStatus(COleDateTime::invalid);
        return none;
    }
    return m_pSelectedBox->GetDate();
}

void SECCalendar::LoadColours()
{
    m_clrDayText = ::GetSysColor(COLOR_WINDOWTEXT);
    m_clrDayBarText = ::GetSysColor(COLOR_BTNTEXT);
    m_clrTitleText = ::GetSysColor(COLOR_CAPTIONTEXT);
    m_clrGrey = ::GetSysColor(COLOR_GRAYTEXT);
}

// Accepts every date, so the range checks that call it during navigation never refuse anything in
// this class.
BOOL SECCalendar::IsDateAllowed(int nYear, int nMonth, int nDay)
{
    (void)nYear;
    (void)nMonth;
    (void)nDay;
    return TRUE;
}

BOOL SECCalendar::Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    (void)pContext;
    g_sysColors.UpdateSysColors();
    LoadColours();
    LPCTSTR lpszClass = AfxRegisterWndClass(GetClassStyle(), g_sysColors.m_hcurArrow);
    CRect windowRect = rect;
    // Only the high word of the style goes to CreateEx. A popup gets neither WS_CHILD nor a
    // control ID.
    DWORD dwWindowStyle = dwStyle | WS_CLIPCHILDREN | ((dwStyle & WS_POPUP) ? 0 : WS_CHILD);
    if (!CWnd::CreateEx(0, lpszClass, "SECCalendar", dwWindowStyle & ~0xFFFF, windowRect,
                        pParentWnd, (dwStyle & WS_POPUP) ? 0 : nID))
        return FALSE;
    // The parent receives every later notification and the chosen or cancelled message from
    // Finish.
    m_pNotify = pParentWnd;
    BOOL bPanels = CreatePanels();
    // A zero serial value means no date has been set, so the calendar starts on the current date.
    if (m_shown.m_dt == 0)
        m_shown = COleDateTime::GetCurrentTime();
    // Fills the grid before layout and without redrawing; the panels must already exist, because
    // FillGrid writes their state.
    SetDisplayDate(m_shown, FALSE);
    // Layout, font fitting and colours are applied only when every panel was created; on failure
    // the window stays but Create returns FALSE.
    if (bPanels)
    {
        LayoutPanels();
        if (m_dwStyle & SECCAL_FITFONTS)
            FitFonts();
        m_title.SetTextColor(m_clrTitleText);
        m_dayBar.SetTextColor(m_clrDayBarText);
        m_title.SetGreyTextColor(m_clrGrey);
        m_dayBar.SetGreyTextColor(m_clrGrey);
        for (SECDayBox& box : m_boxes)
        {
            box.SetTextColor(m_clrDayText);
            box.SetGreyTextColor(m_clrGrey);
        }
    }
    m_bCreated = TRUE;
    UpdateWindow();
    SetFocus();
    return bPanels;
}

BOOL SECCalendar::CreatePanels()
{
    CRect client;
    GetClientRect(&client);
    BOOL bResult = TRUE;
    // Each panel is created with the whole client rectangle; LayoutPanels sets the real rectangles
    // later. Because the Create call comes first in each &&, every panel is created even after an
    // earlier one fails.
    for (SECDayBox& box : m_boxes)
        bResult = box.Create(client, this, FALSE, FALSE, m_dwOtherFlags, m_dwStyle, m_nBevel) && bResult;
    // The title and day bar lose the selectable and highlightable bits, so SetSelected and
    // SetHighlighted refuse them.
    DWORD dwPanelStyle = m_dwStyle & ~(SECCAL_SELECTABLE | SECCAL_HIGHLIGHTABLE);
    bResult = m_dayBar.Create(client, this, FALSE, FALSE, m_dwInMonthFlags, dwPanelStyle, m_nBevel) && bResult;
    bResult = m_title.Create(client, this, FALSE, FALSE, m_dwInMonthFlags | SECPANEL_CENTER, dwPanelStyle, m_nBevel) &&
              bResult;
    return bResult;
}

void SECCalendar::LayoutPanels()
{
    CRect client;
    GetClientRect(&client);
    int h = client.Height() - 1;
    int H = client.Height();
    int W = client.Width();
    // The title takes the top 17.5% of the height and the day bar runs to 25%. For a client 200
    // pixels high, h is 199: the title covers 0 to 34, the bar 34 to 49, and the first box row
    // runs from 50 to 74. Box rectangles end one pixel short of the next box's start so neighbours
    // do not overlap.
    m_title.SetRect(CRect(client.left, client.top, client.right - 1, client.top + (int)(0.175 * h)));
    m_dayBar.SetRect(CRect(client.left, client.top + (int)(0.175 * h), client.right - 1, client.top + (int)(0.25 * h)));
    for (int r = 0; r < 6; r++)
        for (int c = 0; c < 7; c++)
            m_boxes[r * 7 + c].SetRect(CRect((int)(W * kDayColumns[c]), (int)(H * kRows[r]),
                                             (int)(W * kDayColumns[c + 1]) - 1, (int)(H * kRows[r + 1]) - 1));
}

// For each font, starts from its LOGFONT at the system font's size, lets the panel grow or shrink
// it to fit, then rebuilds the CFont from the result.
void SECCalendar::FitFonts()
{
    CClientDC dc(this);
    LOGFONT lfSystem;
    ::GetObject(::GetStockObject(SYSTEM_FONT), sizeof(lfSystem), &lfSystem);
    struct Fit { SECPanel* pPanel; LOGFONT* pLogFont; CFont* pFont; };
    Fit fits[3] = {{&m_boxes[0], &m_lfBox, &m_boxFont}, {&m_title, &m_lfTitle, &m_titleFont},
                   {&m_dayBar, &m_lfDayBar, &m_dayBarFont}};
    for (Fit& fit : fits)
    {
        LOGFONT lf = *fit.pLogFont;
        lf.lfHeight = lfSystem.lfHeight;
        lf.lfWidth = lfSystem.lfWidth;
        // All day boxes share one font, so they fit against the first box's rectangle; the title
        // and bar fit against their own interiors.
        const CRect* pRect = fit.pPanel == &m_boxes[0] ? &m_boxes[0].GetRect() : NULL;
        *fit.pLogFont = fit.pPanel->FitFont(&dc, lf, pRect);
        fit.pFont->DeleteObject();
        fit.pFont->CreateFontIndirect(fit.pLogFont);
    }
}

CSize SECCalendar::CalcWindowSize(CDC* pDC)
{
    // Flags are set first because each panel's CalcSize reads them (the day box's border width
    // depends on them).
    m_boxes[0].SetFlags(m_dwOtherFlags);
    m_dayBar.SetFlags(m_dwInMonthFlags);
    m_title.SetFlags(m_dwInMonthFlags | SECPANEL_CENTER);
    CSize box = m_boxes[0].CalcSize(pDC, NULL);
    CSize bar = m_dayBar.CalcSize(pDC, NULL);
    CSize title = m_title.CalcSize(pDC, NULL);
    // Width is the widest of seven boxes, the bar and the title; height adds the title, the bar
    // and six box rows. A 30x20 box, a 180x16 bar and a 150x30 title give 210 by 166.
    return CSize(std::max(std::max(7 * box.cx, bar.cx), title.cx), title.cy + bar.cy + 6 * box.cy);
}

BOOL SECCalendar::SetDisplayDate(const COleDateTime& date, BOOL bRedraw)
{
    // A refused date beeps and leaves the display unchanged.
    if (!IsDateAllowed(date.GetYear(), date.GetMonth(), date.GetDay()))
    {
        Beep();
        return FALSE;
    }
    m_shown = Noon(date);
    m_title.SetTitleDate(m_shown);
    FillGrid();
    if (bRedraw && m_hWnd != NULL)
    {
        Invalidate(FALSE);
        UpdateWindow();
    }
    return TRUE;
}

// Walks back from the shown date to the 1st of the month, then on to the weekday the day bar
// treats as first, so the first row starts on or before the 1st. The boxes then get consecutive
// days. bInMonth flips at each 1st: the first 1st turns it on and the next month's 1st turns it
// off, which greys the trailing days.
void SECCalendar::FillGrid()
{
    m_focus = m_shown;
    COleDateTime day = m_shown;
    while (day.GetDay() != 1)
        day -= kOneDay;
    while (day.GetDayOfWeek() != m_dayBar.FirstDayOfWeek())
        day -= kOneDay;
    BOOL bInMonth = FALSE;
    m_pSelectedBox = NULL;
    for (SECDayBox& box : m_boxes)
    {
        day = Noon(day);
        // If the 1st is a Wednesday and weeks start on Sunday, the first three boxes get
        // previous-month days marked as outside.
        if (day.GetDay() == 1)
            bInMonth = !bInMonth;
        box.SetDate(day);
        box.SetFlags(bInMonth ? m_dwInMonthFlags : m_dwOtherFlags);
        box.SetStyle(m_dwStyle);
        box.SetOutside(!bInMonth);
        // binary_search needs m_highlights sorted; SetHighlight keeps it sorted and free of
        // duplicates.
        box.SetHighlighted(std::binary_search(m_highlights.begin(), m_highlights.end(), day), FALSE);
        BOOL bSelected = m_bHasSelection && m_selected == day;
        box.SetSelected(bSelected, FALSE);
        // A box without SECCAL_SELECTABLE refuses SetSelected, so m_pSelectedBox and m_focus move
        // to the selected date only when the box actually took the selection.
        if (bSelected && box.IsSelected())
        {
            m_focus = m_selected;
            m_pSelectedBox = &box;
        }
        day += kOneDay;
    }
}

void SECCalendar::PostToNotify(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_bCreated && m_pNotify->GetSafeHwnd() != NULL)
        m_pNotify->PostMessage(message, wParam, lParam);
}

// Keeps a single selection. The stored date is updated even when it has no box in the grid, so
// FillGrid reselects it once its month is shown. Then every box is visited: the matching one is
// set and reported with its address, and any other selected box is cleared. Always returns TRUE.
BOOL SECCalendar::SelectDate(const COleDateTime& dateIn, BOOL bSelect)
{
    COleDateTime date = Noon(dateIn);
    if (bSelect)
    {
        m_selected = date;
        m_focus = date;
        m_bHasSelection = TRUE;
    }
    else
        m_bHasSelection = FALSE;
    for (SECDayBox& box : m_boxes)
    {
        if (box.GetDate() == date)
        {
            box.SetSelected(bSelect, TRUE);
            m_pSelectedBox = &box;
            PostToNotify(SECCAL_SELCHANGED, bSelect, (LPARAM)&box);
        }
        else if (box.IsSelected())
            box.SetSelected(FALSE, TRUE);
    }
    if (!bSelect)
        m_pSelectedBox = NULL;
    if (m_bCreated)
        SetFocus();
    return TRUE;
}

// The date must already be at noon, because matching uses exact equality.
SECDayBox* SECCalendar::FindBox(const COleDateTime& date)
{
    for (SECDayBox& box : m_boxes)
        if (box.GetDate() == date)
            return &box;
    return NULL;
}

BOOL SECCalendar::ToggleSelection(const COleDateTime& dateIn)
{
    COleDateTime date = Noon(dateIn);
    SECDayBox* pBox = FindBox(date);
    // Fails when the date has no box in the current grid.
    return pBox != NULL && SelectDate(date, !pBox->IsSelected());
}

// Any number of dates can be highlighted. A matching box is repainted and reported, and the sorted
// list is updated through lower_bound: with {5, 9} listed, turning on 7 inserts between them and
// turning on 9 again changes nothing.
BOOL SECCalendar::SetHighlight(const COleDateTime& dateIn, BOOL bOn)
{
    COleDateTime date = Noon(dateIn);
    for (SECDayBox& box : m_boxes)
        if (box.GetDate() == date)
        {
            box.SetHighlighted(bOn, TRUE);
            PostToNotify(SECCAL_HILITECHANGED, bOn, (LPARAM)&box);
        }
    auto it = std::lower_bound(m_highlights.begin(), m_highlights.end(), date);
    bool bListed = it != m_highlights.end() && *it == date;
    if (bOn && !bListed)
        m_highlights.insert(it, date);
    else if (!bOn && bListed)
        m_highlights.erase(it);
    return TRUE;
}

BOOL SECCalendar::ToggleHighlight(const COleDateTime& dateIn)
{
    COleDateTime date = Noon(dateIn);
    SECDayBox* pBox = FindBox(date);
    return pBox != NULL && SetHighlight(date, !pBox->IsHighlighted());
}

BOOL SECCalendar::AllowsMove(const COleDateTime& base, const COleDateTimeSpan& span)
{
    // A rough target: whole years, 28-day months and days, each field
    // possibly out of its range; only a derived IsDateAllowed reads it.
    long nDays = span.GetDays();
    // A 400-day span gives year + 1, month + 1 (35 / 28) and day + 7 (35 % 28).
    if (IsDateAllowed(base.GetYear() + nDays / 365, base.GetMonth() + (nDays % 365) / 28,
                      base.GetDay() + (nDays % 365) % 28))
        return TRUE;
    Beep();
    return FALSE;
}

BOOL SECCalendar::MoveSelection(const COleDateTimeSpan& span)
{
    // The range check runs from the selected box's date, or from the shown date when there is
    // none; without a selected box the move then beeps and fails.
    if (!AllowsMove(m_pSelectedBox != NULL ? m_pSelectedBox->GetDate() : m_shown, span))
        return FALSE;
    if (m_pSelectedBox == NULL)
    {
        Beep();
        return FALSE;
    }
    COleDateTime target = Noon(m_pSelectedBox->GetDate() + span);
    // When the target lies in another month, the display changes first so that the refilled grid
    // holds a box for the target before SelectDate looks for it.
    if (target.GetMonth() != m_shown.GetMonth() || target.GetYear() != m_shown.GetYear())
        SetDisplayDate(target, TRUE);
    SelectDate(target, TRUE);
    return TRUE;
}

BOOL SECCalendar::MoveDisplay(const COleDateTimeSpan& span)
{
    // Shifts only the shown date; the stored selection is kept and reappears if its box is in the
    // new grid.
    return AllowsMove(m_shown, span) && SetDisplayDate(m_shown + span, TRUE);
}

BOOL SECCalendar::MoveSelection(long lSeconds) { return MoveSelection(SecondsSpan(lSeconds)); }
BOOL SECCalendar::MoveDisplay(long lSeconds) { return MoveDisplay(SecondsSpan(lSeconds)); }
BOOL SECCalendar::SetHighlight(time_t time, BOOL bOn) { return SetHighlight(COleDateTime(time), bOn); }
BOOL SECCalendar::SelectDate(time_t time, BOOL bSelect) { return SelectDate(COleDateTime(time), bSelect); }
BOOL SECCalendar::ToggleSelection(time_t time) { return ToggleSelection(COleDateTime(time)); }
BOOL SECCalendar::ToggleHighlight(time_t time) { return ToggleHighlight(COleDateTime(time)); }

COleDateTime SECCalendar::NavigationBase(BOOL bMoveSelection) const
{
    if (bMoveSelection && m_pSelectedBox != NULL)
        return m_pSelectedBox->GetDate();
    return m_shown;
}

BOOL SECCalendar::MoveTo(const COleDateTime& target, BOOL bMoveSelection)
{
    // The span is the distance from the base to the target's noon; a base of the 15th and a target
    // of the 1st of the next 31-day month give 17 days.
    COleDateTimeSpan span = Noon(target) - NavigationBase(bMoveSelection);
    BOOL bResult = bMoveSelection ? MoveSelection(span) : MoveDisplay(span);
    return bResult;
}

BOOL SECCalendar::NextDay(BOOL bMove) { return bMove ? MoveSelection(kOneDay) : MoveDisplay(kOneDay); }
BOOL SECCalendar::PrevDay(BOOL bMove) { return bMove ? MoveSelection(-kOneDay) : MoveDisplay(-kOneDay); }

BOOL SECCalendar::NextWeek(BOOL bMove)
{
    if (m_hWnd != NULL)
        SetFocus();
    COleDateTimeSpan week(7, 0, 0, 0);
    return bMove ? MoveSelection(week) : MoveDisplay(week);
}

BOOL SECCalendar::PrevWeek(BOOL bMove)
{
    if (m_hWnd != NULL)
        SetFocus();
    COleDateTimeSpan week(-7, 0, 0, 0);
    return bMove ? MoveSelection(week) : MoveDisplay(week);
}

BOOL SECCalendar::MoveMonth(int nDirection, BOOL bMove)
{
    COleDateTime base = NavigationBase(bMove);
    // Starts from the 1st of the base month, jumps 27 days, then steps one day at a time until it
    // reaches a 1st, whatever the month lengths. Going forward from the 1st of February, +27 gives
    // the 28th, and one step gives the 1st of March in a non-leap year. Going back from the 1st of
    // March, −27 gives the 2nd of February, and one step back gives the 1st.
    COleDateTime target(base.GetYear(), base.GetMonth(), 1, 12, 0, 0);
    target += COleDateTimeSpan(27 * nDirection, 0, 0, 0);
    while (target.GetDay() != 1)
        target += COleDateTimeSpan(nDirection, 0, 0, 0);
    BOOL bResult = MoveTo(target, bMove);
    // Reselects the date in the selected box, which repaints it and posts another
    // SECCAL_SELCHANGED.
    if (bResult && m_pSelectedBox != NULL && m_bHasSelection)
        SelectDate(m_pSelectedBox->GetDate(), TRUE);
    return bResult;
}

BOOL SECCalendar::MoveYear(int nDirection, BOOL bMove)
{
    COleDateTime base = NavigationBase(bMove);
    // The check uses 31 December of the current year when moving forward and of the previous year
    // when moving back.
    if (!IsDateAllowed(base.GetYear() + (nDirection > 0 ? 0 : -1), 12, 31))
    {
        Beep();
        return FALSE;
    }
    // A 29 February base becomes the 28th, which exists in every target year.
    int nDay = base.GetMonth() == 2 && base.GetDay() == 29 ? 28 : base.GetDay();
    COleDateTime target(base.GetYear() + nDirection, base.GetMonth(), nDay, 12, 0, 0);
    BOOL bResult = MoveTo(target, bMove);
    if (bResult && m_pSelectedBox != NULL && m_bHasSelection)
        SelectDate(m_pSelectedBox->GetDate(), TRUE);
    return bResult;
}

BOOL SECCalendar::NextMonth(BOOL bMove) { return MoveMonth(1, bMove); }
BOOL SECCalendar::PrevMonth(BOOL bMove) { return MoveMonth(-1, bMove); }
BOOL SECCalendar::NextYear(BOOL bMove) { return MoveYear(1, bMove); }
BOOL SECCalendar::PrevYear(BOOL bMove) { return MoveYear(-1, bMove); }

// Returns NULL for points outside the grid, such as over the title or bar.
SECDayBox* SECCalendar::BoxAt(CPoint point)
{
    for (SECDayBox& box : m_boxes)
        if (box.HitTest(point))
            return &box;
    return NULL;
}

// Posts with no parameters and hides the window without destroying it; unlike PostToNotify, it
// does not wait for m_bCreated.
void SECCalendar::Finish(UINT message)
{
    if (m_pNotify->GetSafeHwnd() != NULL)
        m_pNotify->PostMessage(message, 0, 0);
    ShowWindow(SW_HIDE);
}

// Each panel is drawn with its own font, and only when its rectangle meets the update region; the
// DC's original font is put back at the end.
void SECCalendar::Paint()
{
    CPaintDC dc(this);
    CFont* pOld = dc.SelectObject(&m_titleFont);
    if (dc.RectVisible(&m_title.GetRect()))
        m_title.Draw(&dc);
    dc.SelectObject(&m_dayBarFont);
    if (dc.RectVisible(&m_dayBar.GetRect()))
        m_dayBar.Draw(&dc);
    dc.SelectObject(&m_boxFont);
    for (SECDayBox& box : m_boxes)
        if (dc.RectVisible(&box.GetRect()))
            box.Draw(&dc);
    dc.SelectObject(pOld);
}

void SECCalendar::KeyDown(UINT nChar)
{
    // A negative key state means Ctrl is held; with Ctrl, the arrow and page keys move by month or
    // year instead of by day, week or month.
    BOOL bCtrl = ::GetKeyState(VK_CONTROL) < 0;
    switch (nChar)
    {
    case VK_ESCAPE: case VK_CANCEL: Finish(SECCAL_CANCELLED); break;
    // Return chooses only when a selected date has a box in the grid; otherwise it cancels.
    case VK_RETURN: Finish(m_pSelectedBox != NULL && m_bHasSelection ? SECCAL_CHOSEN : SECCAL_CANCELLED); break;
    case VK_SPACE: ToggleSelection(m_focus); break;
    case VK_HOME: SelectDate(COleDateTime(m_shown.GetYear(), m_shown.GetMonth(), 1, 12, 0, 0), TRUE); break;
    case VK_END:
    {
        // The 28th plus four days always lands in the next month; stepping back until the month
        // matches gives the last day. For a 30-day month, that is the 2nd of the next month and
        // then two steps back to the 30th.
        COleDateTime last = COleDateTime(m_shown.GetYear(), m_shown.GetMonth(), 28, 12, 0, 0) +
                            COleDateTimeSpan(4, 0, 0, 0);
        while (last.GetMonth() != m_shown.GetMonth())
            last -= kOneDay;
        SelectDate(last, TRUE);
        break;
    }
    case VK_RIGHT: case VK_NUMPAD6: bCtrl ? NextMonth(TRUE) : NextDay(TRUE); break;
    case VK_LEFT: case VK_NUMPAD4: bCtrl ? PrevMonth(TRUE) : PrevDay(TRUE); break;
    case VK_DOWN: case VK_NUMPAD2: bCtrl ? NextYear(TRUE) : NextWeek(TRUE); break;
    case VK_UP: case VK_NUMPAD8: bCtrl ? PrevYear(TRUE) : PrevWeek(TRUE); break;
    case VK_NEXT: bCtrl ? NextYear(TRUE) : NextMonth(TRUE); break;
    case VK_PRIOR: bCtrl ? PrevYear(TRUE) : PrevMonth(TRUE); break;
    }
}

void SECCalendar::LButtonDown(CPoint point)
{
    SECDayBox* pBox = BoxAt(point);
    if (pBox == NULL)
        return;
    // Notes whether the selection lies in the shown month, so that a drag released outside the
    // window can restore it.
    m_bRestore = m_bHasSelection && m_selected.GetMonth() == m_shown.GetMonth() &&
                 m_selected.GetYear() == m_shown.GetYear();
    m_saved = m_selected;
    pBox->OnLButtonDown(0, point);
    // Capture and dragging begin only when the click left the box selected and clicks select.
    if (pBox->IsSelected() && (m_dwStyle & SECCAL_CLICKSELECTS))
    {
        SetCapture();
        m_bDragging = TRUE;
    }
}

void SECCalendar::MouseMove(CPoint point)
{
    CRect client;
    GetClientRect(&client);
    // While dragging, moving outside the client area clears the selection; inside, passing over an
    // unselected box selects it through that box's click handling.
    if (!client.PtInRect(point))
    {
        if (m_pSelectedBox != NULL && m_bHasSelection)
            SelectDate(m_pSelectedBox->GetDate(), FALSE);
        return;
    }
    SECDayBox* pBox = BoxAt(point);
    if (pBox != NULL && !pBox->IsSelected())
        pBox->OnLButtonDown(0, point);
}

void SECCalendar::EndDrag(BOOL bRestore)
{
    m_bDragging = FALSE;
    ::ReleaseCapture();
    // The saved selection comes back only for a cancelled drag, and only if it was in the month
    // shown when the drag started.
    if (bRestore && m_bRestore)
        SelectDate(m_saved, TRUE);
}

void SECCalendar::LButtonUp(CPoint point)
{
    CRect client;
    GetClientRect(&client);
    if (!client.PtInRect(point))
    {
        EndDrag(TRUE);
        return;
    }
    // A release inside applies the box's click handling once more for the box under the pointer. A
    // SECCAL_CHOSEN posted here comes back through WindowProc to Finish.
    EndDrag(FALSE);
    SECDayBox* pBox = BoxAt(point);
    if (pBox != NULL)
        pBox->OnLButtonDown(0, point);
    if (m_dwStyle & SECCAL_DBLCLKCHOOSES)
        PostMessage(SECCAL_CHOSEN, 0, 0);
}

LRESULT SECCalendar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Coordinates are read as signed shorts, so points left of or above the client area stay
    // negative under capture, and the PtInRect tests see them as outside.
    CPoint point((short)LOWORD(lParam), (short)HIWORD(lParam));
    switch (message)
    {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Erasing is skipped; each panel paints its own background in Draw.
        return 1;
    case WM_KEYDOWN:
        if (m_dwStyle & SECCAL_KEYBOARD)
            KeyDown((UINT)wParam);
        break;
    case WM_GETDLGCODE:
        // Asks the dialog manager for all keys, so arrows, Return and Escape reach KeyDown.
        return DLGC_WANTALLKEYS;
    case WM_LBUTTONDOWN:
    {
        // Default handling runs first, then the calendar's own click logic.
        LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        LButtonDown(point);
        return lResult;
    }
    case WM_MOUSEMOVE:
        if (m_bDragging)
            MouseMove(point);
        break;
    case WM_LBUTTONUP:
        if (m_bDragging)
            LButtonUp(point);
        break;
    case WM_CANCELMODE:
        if (m_bDragging)
            EndDrag(TRUE);
        break;
    case WM_LBUTTONDBLCLK:
        if (SECDayBox* pBox = BoxAt(point))
            pBox->OnLButtonDblClk((UINT)wParam, point);
        return 0;
    case WM_RBUTTONDOWN:
        if (SECDayBox* pBox = BoxAt(point))
            pBox->OnRButtonDown((UINT)wParam, point);
        return 0;
    case WM_NCHITTEST:
    {
        LRESULT lHit = CWnd::WindowProc(message, wParam, lParam);
        // Border hit codes become HTCLIENT, so the frame cannot be used to resize the window.
        return lHit >= HTLEFT && lHit <= HTBORDER ? HTCLIENT : lHit;
    }
    // Title buttons move only the display, not the selection.
    case WM_COMMAND:
        switch (LOWORD(wParam))
        {
        case SECCAL_IDNEXTMONTH: NextMonth(FALSE); return 0;
        case SECCAL_IDPREVMONTH: PrevMonth(FALSE); return 0;
        case SECCAL_IDNEXTYEAR: NextYear(FALSE); return 0;
        case SECCAL_IDPREVYEAR: PrevYear(FALSE); return 0;
        }
        break;
    // These messages arrive when the calendar posts them to itself, and they are passed on to the
    // parent through Finish.
    case SECCAL_CHOSEN:
    case SECCAL_CANCELLED:
        Finish(message);
        return 0;
    case WM_SYSCOLORCHANGE:
        // Only the calendar's colour fields reload; the panels keep the colours they were given in
        // Create.
        g_sysColors.UpdateSysColors();
        LoadColours();
        break;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}

// The popup.

SECPopupCalendar::SECPopupCalendar()
{
    m_dwStyle = 0x39C100;
    m_dwInMonthFlags = 0x83;
    m_dwOtherFlags = 0x181;
}

SECPopupCalendar::~SECPopupCalendar()
{
    if (m_hWnd != NULL)
        DestroyWindow();
}

int SECPopupCalendar::SetDeactivateMode(int nMode)
{
    // Returns the previous mode as kChoose or kCancel; only a new mode of 1 selects kChoose.
    int nOld = m_nDeactivate == kChoose ? kChoose : kCancel;
    m_nDeactivate = nMode == 1 ? kChoose : kCancel;
    return nOld;
}

// Places the window below the anchor, aligned to its left edge. If it reaches the bottom of the
// work area, it moves above the anchor; if it reaches the right edge, its right edge lines up with
// the anchor's. An anchor from 500 to 520 with a 150-high window and a work-area bottom of 600
// gives 670, so the window shifts by −170 to cover 350 to 500.
CRect SECPopupCalendar::Place(const CRect& anchor, CSize size, const CRect& workArea)
{
    CRect rect(anchor.left, anchor.bottom, anchor.left + size.cx, anchor.bottom + size.cy);
    if (rect.bottom >= workArea.bottom)
        rect.OffsetRect(0, anchor.top - rect.bottom);
    if (rect.right >= workArea.right)
        rect.OffsetRect(anchor.right - rect.right, 0);
    return rect;
}

BOOL SECPopupCalendar::Create(DWORD dwStyle, const RECT& anchor, CWnd* pParentWnd, UINT nID)
{
    // The size is measured with the parent's DC, which is released before the window exists, and
    // is then enlarged by the popup frame before placement.
    m_dwStyle |= SECCAL_SIZETOFIT;
    CSize size;
    {
        CClientDC dc(pParentWnd);
        size = CalcWindowSize(&dc);
    }
    CRect frame(0, 0, size.cx, size.cy);
    ::AdjustWindowRectEx(&frame, (dwStyle | WS_POPUP) & ~0xFFFF, FALSE, 0);
    CRect workArea;
    ::SystemParametersInfo(SPI_GETWORKAREA, 0, &workArea, 0);
    CRect rect = Place(anchor, frame.Size(), workArea);
    if (!SECCalendar::Create(dwStyle | WS_POPUP, rect, pParentWnd, nID))
        return FALSE;
    SetFocus();
    return TRUE;
}

LRESULT SECPopupCalendar::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message == WM_ACTIVATE)
    {
        LRESULT lResult = SECCalendar::WindowProc(message, wParam, lParam);
        // After normal handling, losing activation closes the popup, choosing or cancelling by the
        // deactivate mode.
        if (LOWORD(wParam) == WA_INACTIVE)
            Finish(m_nDeactivate == kChoose && m_bHasSelection && m_pSelectedBox != NULL ? SECCAL_CHOSEN
                                                                                          : SECCAL_CANCELLED);
        return lResult;
    }
    return SECCalendar::WindowProc(message, wParam, lParam);
}
