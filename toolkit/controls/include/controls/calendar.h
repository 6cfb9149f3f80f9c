// The month calendar (SECCalendar) and its drop-down form under a date-time
// field (SECPopupCalendar): a title with month, year and navigation
// buttons, a bar of weekday names and six weeks of day boxes. The calendar
// draws nothing itself; its panels (SECPanel and kin) draw their frames and
// texts and turn clicks into calendar operations.
//
// Guarantees:
// - The grid starts on the Sunday on or before the 1st of the shown month
//   and holds 42 days; days outside the month are marked so.
// - Every date kept is at noon of its day, so days compare equal.
// - The notify window (the parent given to Create) hears, posted, once the
//   calendar exists: SECCAL_SELCHANGED (new state, day box) when a day's
//   selection changes, SECCAL_HILITECHANGED (new state, day box) when its
//   highlight does, SECCAL_CHOSEN when a day is chosen and SECCAL_CANCELLED
//   when the calendar is dismissed; after either of the last two the
//   calendar hides.
// - A popup lies under its anchor, left-aligned, unless it would reach the
//   bottom of the work area: then above it; unless it would reach the right
//   of the work area: then right-aligned with the anchor.
#pragma once

#include <framework/framework.h>

#include <vector>

class SECCalendar;

const UINT SECCAL_SELCHANGED = 0x600;
const UINT SECCAL_HILITECHANGED = 0x601;
const UINT SECCAL_CHOSEN = 0x602;
const UINT SECCAL_CANCELLED = 0x603;

// Calendar styles.
const DWORD SECCAL_DBLCLKCHOOSES = 0x100;      // release or double click on a day chooses it
const DWORD SECCAL_OTHERMONTHSELECT = 0x200;   // days of the neighbouring months are selectable in place
const DWORD SECCAL_SELECTABLE = 0x4000;
const DWORD SECCAL_HIGHLIGHTABLE = 0x8000;
const DWORD SECCAL_FITFONTS = 0x10000;
const DWORD SECCAL_SIZETOFIT = 0x20000;
const DWORD SECCAL_MONTHBUTTONS = 0x80000;
const DWORD SECCAL_YEARBUTTONS = 0x100000;
const DWORD SECCAL_KEYBOARD = 0x200000;
const DWORD SECCAL_CLICKSELECTS = 0x1000000;   // a click selects (not toggles) and tracks drags

// Panel flags.
const DWORD SECPANEL_BEVEL_SEL = 2;
const DWORD SECPANEL_BEVEL_UNSEL = 4;
const DWORD SECPANEL_LINE_SEL = 8;
const DWORD SECPANEL_LINE_UNSEL = 16;
const DWORD SECPANEL_RING_SEL = 32;
const DWORD SECPANEL_RING_UNSEL = 64;
const DWORD SECPANEL_CENTER = 0x80;
const DWORD SECPANEL_GREYOUTSIDE = 0x100;
const DWORD SECPANEL_FULLMONTH = 0x10000000;
const DWORD SECPANEL_FULLDAYS = 0x20000000;

// Title button command ids.
const UINT SECCAL_IDNEXTMONTH = 20520;
const UINT SECCAL_IDPREVYEAR = 20521;
const UINT SECCAL_IDNEXTYEAR = 20522;
const UINT SECCAL_IDPREVMONTH = 20523;

// A framed rectangle of the calendar: outer line, bevel, inner ring, text.
class SECPanel : public CObject
{
    DECLARE_DYNCREATE(SECPanel)
public:
    virtual ~SECPanel() {}
    virtual void DrawInnerRing(CDC* pDC);
    virtual BOOL Draw(CDC* pDC);
    virtual void DrawBevel(CDC* pDC);
    virtual void DrawOuterLine(CDC* pDC);
    virtual void DrawBackground(CDC* pDC);
    virtual void DrawText(CDC* pDC);
    // The preferred size with lf (or the calendar's font for the panel).
    virtual CSize CalcSize(CDC* pDC, const LOGFONT* pLogFont);
    // Fits lf's height and width so that the preferred size fills pRect
    // (or the interior).
    LOGFONT FitFont(CDC* pDC, const LOGFONT& lf, const CRect* pRect);

    virtual BOOL Create(const CRect& rect, SECCalendar* pCalendar, BOOL bSelected, BOOL bHighlighted,
                        DWORD dwFlags, DWORD dwStyle, int nBevel);
    virtual CRect SetRect(const CRect& rect);
    const CRect& GetRect() const { return m_rect; }
    CString SetText(const CString& strText);
    const CString& GetText() const { return m_strText; }
    DWORD SetFlags(DWORD dwFlags);
    DWORD GetFlags() const { return m_dwFlags; }
    DWORD SetStyle(DWORD dwStyle);
    DWORD GetStyle() const { return m_dwStyle; }
    BOOL SetSelected(BOOL bSelected, BOOL bRedraw);
    BOOL SetHighlighted(BOOL bHighlighted, BOOL bRedraw);
    BOOL IsSelected() const { return m_bSelected; }
    BOOL IsHighlighted() const { return m_bHighlighted; }
    COLORREF SetTextColor(COLORREF clr);
    void SetGreyTextColor(COLORREF clr) { m_clrGrey = clr; }
    BOOL HitTest(CPoint point) const;
    CRect Interior();
    // The calendar whose fonts the panel measures with, before Create.
    void SetCalendar(SECCalendar* pCalendar) { m_pCalendar = pCalendar; }
    // The four insets (outer line start, line end, bevel end, interior).
    void Insets(int insets[4]);

protected:
    void ComputeInsets();
    // Repaints the panel (one pixel around it too) when asked and created.
    void Redraw(BOOL bRedraw);
    void DrawRing(CDC* pDC, int nFrom, int nTo, COLORREF clrTopLeft, COLORREF clrBottomRight);
    // The calendar's font for this panel (title, day bar or day box).
    virtual CFont* PanelFont();
    virtual double ShrinkFactor() const { return 0.9; }
    virtual BOOL FitDone(const LOGFONT& lf, CSize size) const;

    COLORREF m_clrGrey = 0;
    SECCalendar* m_pCalendar = NULL;
    DWORD m_dwStyle = 0;
    DWORD m_dwFlags = 0x17F;
    CString m_strText;
    CRect m_rect;
    int m_nBevel = 3;
    BOOL m_bSelected = FALSE;
    BOOL m_bHighlighted = FALSE;
    COLORREF m_clrLine = RGB(0, 0, 0);
    COLORREF m_clrRing = RGB(255, 0, 0);
    COLORREF m_clrText = 0;
    BOOL m_bDirty = TRUE;
    BOOL m_bCreated = FALSE;
    int m_insets[4] = {0, 0, 0, 0};
};

class SECCalTitle : public SECPanel
{
    DECLARE_DYNCREATE(SECCalTitle)
public:
    BOOL Create(const CRect& rect, SECCalendar* pCalendar, BOOL bSelected, BOOL bHighlighted,
                DWORD dwFlags, DWORD dwStyle, int nBevel) override;
    BOOL Draw(CDC* pDC) override;
    CRect SetRect(const CRect& rect) override;
    CSize CalcSize(CDC* pDC, const LOGFONT* pLogFont) override;
    BOOL SetTitleDate(const COleDateTime& date);
    CButton& Button(UINT nID);

protected:
    CFont* PanelFont() override;
    double ShrinkFactor() const override { return 0.95; }
    BOOL FitDone(const LOGFONT& lf, CSize size) const override;
    void LayoutButtons();

    CButton m_prevYear, m_prevMonth, m_nextMonth, m_nextYear;
    BOOL m_bYearButtons = TRUE;
    BOOL m_bMonthButtons = TRUE;
};

class SECDayBar : public SECPanel
{
    DECLARE_DYNCREATE(SECDayBar)
public:
    void DrawText(CDC* pDC) override;
    CSize CalcSize(CDC* pDC, const LOGFONT* pLogFont) override;
    int FirstDayOfWeek() const { return m_nFirstDay; }

protected:
    CFont* PanelFont() override;
    BOOL FitDone(const LOGFONT& lf, CSize size) const override;
    int m_nFirstDay = 1;
};

class SECDayBox : public SECPanel
{
    DECLARE_DYNCREATE(SECDayBox)
public:
    void DrawText(CDC* pDC) override;
    CSize CalcSize(CDC* pDC, const LOGFONT* pLogFont) override;
    COleDateTime SetDate(const COleDateTime& date);
    const COleDateTime& GetDate() const { return m_date; }
    BOOL SetOutside(BOOL bOutside);
    BOOL IsOutside() const { return m_bOutside; }
    void OnLButtonDown(UINT nFlags, CPoint point);
    void OnRButtonDown(UINT nFlags, CPoint point);
    void OnLButtonDblClk(UINT nFlags, CPoint point);

protected:
    CFont* PanelFont() override;
    BOOL FitDone(const LOGFONT& lf, CSize size) const override;
    COleDateTime m_date;
    BOOL m_bOutside = FALSE;
    BOOL m_bHasDate = FALSE;
};

class SECCalendar : public CWnd
{
    DECLARE_DYNAMIC(SECCalendar)
public:
    static const int kBoxes = 42;

    SECCalendar();
    ~SECCalendar();

    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                        CCreateContext* pContext = NULL);
    virtual BOOL NextDay(BOOL bMoveSelection);
    virtual BOOL PrevDay(BOOL bMoveSelection);
    virtual BOOL NextWeek(BOOL bMoveSelection);
    virtual BOOL PrevWeek(BOOL bMoveSelection);
    virtual BOOL NextMonth(BOOL bMoveSelection);
    virtual BOOL PrevMonth(BOOL bMoveSelection);
    virtual BOOL NextYear(BOOL bMoveSelection);
    virtual BOOL PrevYear(BOOL bMoveSelection);
    // Each operation below also takes seconds (a span) or a time_t (a local
    // time); those forms convert and call the date form.
    virtual BOOL MoveSelection(long lSeconds);
    virtual BOOL MoveSelection(const COleDateTimeSpan& span);
    virtual BOOL MoveDisplay(long lSeconds);
    virtual BOOL MoveDisplay(const COleDateTimeSpan& span);
    virtual BOOL SetHighlight(time_t time, BOOL bOn);
    virtual BOOL SetHighlight(const COleDateTime& date, BOOL bOn);
    virtual BOOL SelectDate(time_t time, BOOL bSelect);
    virtual BOOL SelectDate(const COleDateTime& date, BOOL bSelect);
    virtual BOOL ToggleSelection(time_t time);
    virtual BOOL ToggleSelection(const COleDateTime& date);
    virtual BOOL ToggleHighlight(time_t time);
    virtual BOOL ToggleHighlight(const COleDateTime& date);
    virtual BOOL IsDateAllowed(int nYear, int nMonth, int nDay);
    virtual void LoadColours();
    virtual void Beep() { ::MessageBeep(MB_ICONEXCLAMATION); }
    virtual UINT GetClassStyle() { return CS_DBLCLKS; }

    BOOL SetDisplayDate(const COleDateTime& date, BOOL bRedraw);
    const COleDateTime& GetDisplayDate() const { return m_shown; }
    SECDayBox* GetSelectedBox() const { return m_pSelectedBox; }
    // The selected day; an invalid date when none is selected.
    COleDateTime GetSelectedDate() const;
    BOOL HasSelection() const { return m_bHasSelection; }
    DWORD GetCalendarStyle() const { return m_dwStyle; }
    void SetCalendarStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    DWORD GetInMonthFlags() const { return m_dwInMonthFlags; }
    void SetInMonthFlags(DWORD dwFlags) { m_dwInMonthFlags = dwFlags; }
    DWORD GetOtherMonthFlags() const { return m_dwOtherFlags; }
    void SetOtherMonthFlags(DWORD dwFlags) { m_dwOtherFlags = dwFlags; }

    SECDayBox& Box(int nIndex) { return m_boxes[nIndex]; }
    SECCalTitle& Title() { return m_title; }
    SECDayBar& DayBar() { return m_dayBar; }
    CFont& TitleFont() { return m_titleFont; }
    CFont& DayBarFont() { return m_dayBarFont; }
    CFont& DayBoxFont() { return m_boxFont; }
    const LOGFONT& DayBoxLogFont() const { return m_lfBox; }
    // The box under a client point, or NULL.
    SECDayBox* BoxAt(CPoint point);
    static COleDateTime Noon(const COleDateTime& date);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}
    SECDayBox* FindBox(const COleDateTime& date);
    // Asks IsDateAllowed about base moved by span; beeps on a refusal.
    BOOL AllowsMove(const COleDateTime& base, const COleDateTimeSpan& span);
    BOOL CreatePanels();
    void LayoutPanels();
    void FitFonts();
    CSize CalcWindowSize(CDC* pDC);
    void FillGrid();
    void PostToNotify(UINT message, WPARAM wParam, LPARAM lParam);
    void Finish(UINT message);  // posts SECCAL_CHOSEN or SECCAL_CANCELLED, hides
    COleDateTime NavigationBase(BOOL bMoveSelection) const;
    BOOL MoveTo(const COleDateTime& target, BOOL bMoveSelection);
    BOOL MoveMonth(int nDirection, BOOL bMoveSelection);
    BOOL MoveYear(int nDirection, BOOL bMoveSelection);
    void Paint();
    void KeyDown(UINT nChar);
    void LButtonDown(CPoint point);
    void MouseMove(CPoint point);
    void LButtonUp(CPoint point);
    void EndDrag(BOOL bRestore);

    SECDayBar m_dayBar;
    SECCalTitle m_title;
    int m_nBevel = 2;
    CWnd* m_pNotify = NULL;
    BOOL m_bCreated = FALSE;
    COleDateTime m_shown;
    COleDateTime m_selected;
    BOOL m_bHasSelection = FALSE;
    COleDateTime m_focus;
    SECDayBox m_boxes[kBoxes];
    SECDayBox* m_pSelectedBox = NULL;
    BOOL m_bDragging = FALSE;
    BOOL m_bRestore = FALSE;
    COleDateTime m_saved;
    std::vector<COleDateTime> m_highlights;  // sorted, no duplicates
    CFont m_titleFont, m_dayBarFont, m_boxFont;
    LOGFONT m_lfTitle, m_lfDayBar, m_lfBox;
    COLORREF m_clrDayText = 0, m_clrDayBarText = 0, m_clrTitleText = 0, m_clrGrey = 0;
    DWORD m_dwOtherFlags = 0x181;
    DWORD m_dwInMonthFlags = 0x83;
    DWORD m_dwStyle = 0;
};

// The drop-down calendar of a date-time field: an owned popup that chooses
// or cancels when it loses activation.
class SECPopupCalendar : public SECCalendar
{
    DECLARE_DYNAMIC(SECPopupCalendar)
public:
    enum { kChoose = 1, kCancel = 2 };

    SECPopupCalendar();
    ~SECPopupCalendar();
    UINT GetClassStyle() override { return CS_SAVEBITS | CS_DBLCLKS; }
    // Places the popup at the anchor (screen coordinates) by the rules of
    // the header and creates it; bit 1 of dwStyle asks for the left-aligned
    // place below.
    virtual BOOL Create(DWORD dwStyle, const RECT& anchor, CWnd* pParentWnd, UINT nID);
    // 1 chooses on deactivation, anything else cancels; returns the old mode
    // as kChoose or kCancel.
    int SetDeactivateMode(int nMode);
    // The window rectangle for a window of size, anchored at anchor within
    // the work area.
    static CRect Place(const CRect& anchor, CSize size, const CRect& workArea);

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    int m_nDeactivate = kChoose;
};
