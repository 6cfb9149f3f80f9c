// The masked date-time field (SECDateTimeCtrl) and its gadgets: a child
// window whose text is a row of windowless gadgets, one per part of a date
// format (numbers, name lists, literal text), with an optional drop-down
// button and spin arrows at its right edge.
//
// Guarantees:
// - The stored value is always a valid COleDateTime between 1 January 100
//   and 31 December 9999. SetDateTime refuses an invalid value or one
//   outside that range (FALSE, nothing changed) and tells the parent
//   nothing.
// - The parent hears WM_COMMAND with EN_SETFOCUS, EN_KILLFOCUS and, after
//   every change the user makes (a field, or a day taken from the drop-down
//   calendar), EN_CHANGE; never for a change to the same value, never from
//   SetDateTime, and nothing at all with WS_EX_NOPARENTNOTIFY.
// - Field rules: a step past a field's end wraps (time, day, month) or stops
//   (year 100..9999); a day that does not exist in the new month is lowered
//   to the month's last day; a typed number outside the field's range, or
//   one that makes no date, is refused with a beep and the old value shown.
// - A number typed into a 12-hour field keeps the value's AM or PM.
// - Choosing a day in the drop-down keeps the value's time of day.
// - The field logic needs no window: ParseFormat, the handlers and
//   GetDateTime work on a control that was never created, so that tests
//   drive them directly. Locale names and formats come through
//   SECDTLocale, which a program or test may replace.
// - Each gadget holds at most one timer: starting one stops the old one
//   first, so a held spin arrow never steps twice per tick.
#pragma once

#include <framework/framework.h>

class SECDateTimeCtrl;
class SECPopupCalendar;

// Field ids of the gadgets that ParseFormat makes; literal text has -1.
const int SECDT_HOUR12 = 1;
const int SECDT_HOUR24 = 2;
const int SECDT_MINUTE = 4;
const int SECDT_SECOND = 8;
const int SECDT_AMPM = 16;
const int SECDT_DAY = 32;
const int SECDT_DAYNAME = 64;
const int SECDT_MONTH = 128;
const int SECDT_MONTHNAME = 256;
const int SECDT_YEAR2 = 512;
const int SECDT_YEAR4 = 1024;
const int SECDT_LITERAL = -1;
const int SECDT_BUTTON = 0x4000;  // the drop-down button's id
const int SECDT_SPIN = 0x8000;    // the spin arrows' id

// Codes a gadget sends its control (OnGadgetNotify).
const int SECDT_STEPUP = 1;      // Up, numeric-pad +
const int SECDT_STEPDOWN = 2;    // Down, numeric-pad -
const int SECDT_SPINUP = 3;      // spin, value = amount 1, 2 or 5
const int SECDT_SPINDOWN = 4;
const int SECDT_DROPDOWN = 5;    // the button was clicked
const int SECDT_CANSET = 6;      // may this number or index be set?
const int SECDT_SET = 7;         // set it
const int SECDT_HOME = 8;
const int SECDT_END = 9;
const int SECDT_TYPING = 10;     // value 1: typing began, 0: it ended
const int SECDT_FULL = 11;       // the field was typed to its full width

// Control styles (the low word of the window style).
const DWORD SEC_DTS_DROPDOWN = 0x0001;       // button at the right; F4, Alt+Down
const DWORD SEC_DTS_SPIN = 0x0002;           // spin arrows at the right
const DWORD SEC_DTS_KEEPCENTURY = 0x0010;    // a typed two-digit year keeps the value's century
const DWORD SEC_DTS_VALUECENTURY = 0x0020;   // two-digit years lie around the value's year, not today's

// Gadget styles.
const DWORD SECDT_FOCUSABLE = 1;
const DWORD SECDT_CLICKABLE = 2;
const DWORD SECDT_RIGHTALIGN = 4;

// The drop-down button's bitmap: a 7 x 4 black arrow on light grey.
const UINT IDB_SECDT_DROPDOWN = 23000;

// Locale texts for the fields and the calendar. The default reads the
// user's locale with GetLocaleInfoA; a program may install another.
class SECDTLocale
{
public:
    virtual ~SECDTLocale() {}
    virtual CString ShortDateFormat();
    // 0 AM, 1 PM.
    virtual CString Designator(int nIndex);
    // nDay 1 = Sunday ... 7 = Saturday; FALSE when the locale has none.
    virtual BOOL GetDayName(int nDay, BOOL bFull, CString& strName);
    // nMonth 1-12.
    virtual BOOL GetMonthName(int nMonth, BOOL bFull, CString& strName);

    // The locale in use; Install returns the previous one (NULL puts the
    // default back). The caller keeps ownership.
    static SECDTLocale& Current();
    static SECDTLocale* Install(SECDTLocale* pLocale);
};

// A date split into its fields (day of week 1 = Sunday).
struct SECDTDate
{
    int nSecond, nMinute, nHour, nDay, nMonth, nYear, nDayOfWeek, nDayOfYear;
};
// Splits an OLE date rounded to the nearest second; FALSE outside
// 1 January 100 .. 31 December 9999.
BOOL SplitOleDate(DATE date, SECDTDate& fields);

// The timers of gadgets: a thread timer without a window by default. Tests
// install a fake and fire its ids through SECDTGadget::TimerProc.
class SECDTTimerService
{
public:
    virtual ~SECDTTimerService() {}
    // Returns the new timer's id, 0 when none could be made.
    virtual UINT_PTR Start(UINT nElapse);
    virtual void Stop(UINT_PTR nID);

    static SECDTTimerService& Current();
    static SECDTTimerService* Install(SECDTTimerService* pService);
};

// One windowless part of a date-time field.
class SECDTGadget : public CObject
{
    DECLARE_DYNAMIC(SECDTGadget)
public:
    SECDTGadget() {}
    ~SECDTGadget();

    virtual void GetText(CString& strText) const { strText.Empty(); }
    // The gadget's size as a rectangle at (0, 0); a bottom of -1 asks for
    // the client area's full height.
    virtual void CalcSize(CDC* pDC) = 0;
    virtual void Draw(CDC* pDC) = 0;
    virtual BOOL SetCurrent(BOOL bCurrent);
    virtual void OnKeyDown(UINT nChar) { (void)nChar; }
    virtual void OnChar(UINT nChar) { (void)nChar; }
    virtual void OnLButtonDown(UINT nFlags, CPoint point) { (void)nFlags; (void)point; }
    virtual void OnLButtonUp(UINT nFlags, CPoint point) { (void)nFlags; (void)point; }
    virtual void OnMouseMove(UINT nFlags, CPoint point) { (void)nFlags; (void)point; }
    virtual void OnCancelMode() {}
    virtual void OnTimer() {}
    virtual void OnSysColorChange() {}

    BOOL Initialise(SECDateTimeCtrl* pCtrl, int nID);
    DWORD GetStyle() const { return m_nStyle; }
    void SetStyle(DWORD nStyle) { m_nStyle = nStyle; }
    void SetValue(int nValue) { m_nValue = nValue; }
    int GetValue() const { return m_nValue; }
    int GetID() const { return m_nID; }
    BOOL IsCurrent() const { return m_bCurrent; }
    const CRect& GetRect() const { return m_rect; }
    void SetRect(const CRect& rect) { m_rect = rect; }
    BOOL Notify(int nCode, int nID, int nValue);
    void Invalidate(BOOL bUpdateNow = FALSE);
    void CaptureMouse(BOOL bCapture);
    void StartTimer(UINT nElapse);
    void StopTimer();
    BOOL HasTimer() const;

    static void CALLBACK TimerProc(HWND hWnd, UINT message, UINT_PTR nID, DWORD dwTime);

protected:
    // The colours a field draws with: highlighted while current.
    void SelectFieldColours(CDC* pDC) const;
    void SelectControlColours(CDC* pDC) const;
    // The gadget's text centred in its rectangle, in the field colours.
    void DrawFieldText(CDC* pDC) const;

    CRect m_rect;
    BOOL m_bCurrent = FALSE;
    DWORD m_nStyle = SECDT_FOCUSABLE;
    int m_nID = -1;
    int m_nValue = 0;
    SECDateTimeCtrl* m_pCtrl = NULL;
};

class SECDTStaticGadget : public SECDTGadget
{
    DECLARE_DYNCREATE(SECDTStaticGadget)
public:
    SECDTStaticGadget() { m_nStyle = 0; }
    BOOL Initialise(SECDateTimeCtrl* pCtrl, LPCTSTR lpszText, int nID);
    void GetText(CString& strText) const override { strText = m_strText; }
    void CalcSize(CDC* pDC) override;
    void Draw(CDC* pDC) override;
    const CString& Text() const { return m_strText; }

protected:
    CString m_strText;
};

// A number typed digit by digit; committed when the field's width is full,
// on a key that is not a digit, on losing the field focus or on cancel.
class SECDTNumericGadget : public SECDTGadget
{
    DECLARE_DYNCREATE(SECDTNumericGadget)
public:
    BOOL Initialise(SECDateTimeCtrl* pCtrl, int nMin, int nMax, int nValue, BOOL bZeroPad, int nID);
    void GetText(CString& strText) const override;
    void CalcSize(CDC* pDC) override;
    void Draw(CDC* pDC) override;
    BOOL SetCurrent(BOOL bCurrent) override;
    void OnKeyDown(UINT nChar) override;
    void OnChar(UINT nChar) override;
    void OnCancelMode() override;
    BOOL IsTyping() const { return m_nTypedDigits > 0 || m_bTyping; }

protected:
    // Offers the typed number to the control; TRUE when it was taken.
    BOOL Commit();

    int m_nMin = 0;
    int m_nMax = 0;
    int m_nDigits = 1;
    int m_nTyped = 0;
    int m_nTypedDigits = 0;
    BOOL m_bTyping = FALSE;  // a first digit came (a leading zero counts no digit)
    BOOL m_bZeroPad = FALSE;
};

// A list of names with type-ahead: typed characters search the items, the
// prefix lives 2000 ms after the last one.
class SECDTListGadget : public SECDTGadget
{
    DECLARE_DYNCREATE(SECDTListGadget)
public:
    static constexpr UINT kTypeAheadMs = 2000;

    BOOL Initialise(SECDateTimeCtrl* pCtrl, const CStringArray& items, int nValue, int nID);
    void GetText(CString& strText) const override;
    void CalcSize(CDC* pDC) override;
    void Draw(CDC* pDC) override;
    BOOL SetCurrent(BOOL bCurrent) override;
    void OnKeyDown(UINT nChar) override;
    void OnChar(UINT nChar) override;
    void OnTimer() override { EndTypeAhead(); }
    const CString& Prefix() const { return m_strPrefix; }

protected:
    // The first item from nStart on (wrapping) that starts with the prefix
    // and that the control takes; -1 when none.
    int FindMatch(int nStart);
    void EndTypeAhead();

    CStringArray m_items;
    char m_pending[3] = {0, 0, 0};
    CString m_strPrefix;
    BOOL m_bTyping = FALSE;
};

class SECDTButtonGadget : public SECDTGadget
{
    DECLARE_DYNCREATE(SECDTButtonGadget)
public:
    SECDTButtonGadget() { m_nStyle = SECDT_CLICKABLE; }
    BOOL Initialise(SECDateTimeCtrl* pCtrl, UINT nBitmapID, int nID);
    void CalcSize(CDC* pDC) override;
    void Draw(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnCancelMode() override;
    void OnSysColorChange() override;
    BOOL IsPressed() const { return (m_nState & kPressed) != 0; }

protected:
    enum { kTracking = 1, kPressed = 2 };
    UINT m_nState = 0;
    CBitmap m_bitmap;
    UINT m_nBitmapID = 0;
};

// Up and down arrows that repeat while held: the first repeat after 500 ms,
// then every 100 ms; the amount is 1, then 2 from the 21st repeat and 5
// from the 51st.
class SECDTSpinGadget : public SECDTGadget
{
    DECLARE_DYNCREATE(SECDTSpinGadget)
public:
    static constexpr UINT kFirstDelayMs = 500;
    static constexpr UINT kRepeatMs = 100;

    SECDTSpinGadget() { m_nStyle = SECDT_CLICKABLE; }
    void CalcSize(CDC* pDC) override;
    void Draw(CDC* pDC) override;
    void OnLButtonDown(UINT nFlags, CPoint point) override;
    void OnLButtonUp(UINT nFlags, CPoint point) override;
    void OnMouseMove(UINT nFlags, CPoint point) override;
    void OnCancelMode() override { EndTracking(); }
    void OnTimer() override;

    enum { kUpPressed = 1, kDownPressed = 2, kTrackUp = 4, kTrackDown = 8, kTimer = 16, kFirstDelay = 32 };
    UINT State() const { return m_nState; }

protected:
    // 1 upper half, 2 lower half, 0 outside.
    int HitHalf(CPoint point) const;
    void DrawHalf(CDC* pDC, const CRect& rect, BOOL bPressed, BOOL bUp) const;
    void EndTracking();

    UINT m_nState = 0;
    int m_nRepeats = 0;
};

typedef CObArray SECDTGadgetArray;

class SECDateTimeCtrl : public CWnd
{
    DECLARE_DYNAMIC(SECDateTimeCtrl)
public:
    SECDateTimeCtrl();
    ~SECDateTimeCtrl();

    static const double kMinDate;  // 1 January 100
    static const double kMaxDate;  // 31 December 9999

    BOOL Create(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                CCreateContext* pContext = NULL);
    // Creates the control in the place (and tab order) of a dialog item,
    // which it destroys.
    BOOL CreateOverPlaceholder(UINT nID, CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle, DWORD dwExStyle);
    void SetFormat(LPCTSTR lpszFormat);
    // The custom format, or the locale's short date format.
    CString GetFormatString() const;
    BOOL SetDateTime(const COleDateTime& value);
    const COleDateTime& GetDateTime() const { return m_value; }

    virtual BOOL Validate(COleDateTime& candidate, int nLevel);
    virtual BOOL OnChanging(const COleDateTime& newValue);
    virtual void NotifyChange();
    // Appends the gadgets of the format after the fixed ones and shows the value.
    virtual void ParseFormat();
    virtual int GetCentury(int nYear, int nTwoDigits);
    virtual void LayoutGadgets();
    virtual void Draw(CDC* pDC);
    virtual BOOL OnDropDown(int nCode, int nID, int nValue);
    virtual SECPopupCalendar* CreatePopupCalendar();
    virtual BOOL OnGadgetNotify(int nCode, int nID, int nValue);
    virtual void OnMonthName(CString& strName) { (void)strName; }
    virtual void OnDayName(CString& strName) { (void)strName; }

    // Shows the value's fields in the gadgets whose ids are in nMask.
    void UpdateGadgets(int nMask);
    // Stores the value and refreshes the gadgets of the fields that changed.
    void ApplyValue(const COleDateTime& value);

    // For gadgets.
    void InvalidateGadget(SECDTGadget* pGadget, BOOL bUpdateNow);
    void CaptureGadget(SECDTGadget* pGadget, BOOL bCapture);
    COLORREF BkColor() const { return m_clrBk; }
    COLORREF TextColor() const { return m_clrText; }

    // State, for tests and derived controls.
    const SECDTGadgetArray& Gadgets() const { return m_gadgets; }
    SECDTGadget* Gadget(int nIndex) const;
    int CurrentField() const { return m_nCurrent; }
    int FixedCount() const { return m_nFixed; }
    int ScrollOffset() const { return m_nScroll; }
    SECPopupCalendar* Popup() const { return m_pPopup; }
    // The text of every gadget in order, as WM_GETTEXT gives it.
    CString BuildText() const;

    CRuntimeClass* m_pListClass;
    CRuntimeClass* m_pNumericClass;
    CRuntimeClass* m_pStaticClass;
    CRuntimeClass* m_pButtonClass;
    CRuntimeClass* m_pSpinClass;

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override {}

    // Field handlers (code, gadget id, value).
    BOOL OnHourNotify(int nCode, int nID, int nValue);
    BOOL OnMinuteNotify(int nCode, int nID, int nValue);
    BOOL OnSecondNotify(int nCode, int nID, int nValue);
    BOOL OnAmPmNotify(int nCode, int nID, int nValue);
    BOOL OnDayNotify(int nCode, int nID, int nValue);
    BOOL OnMonthNotify(int nCode, int nID, int nValue);
    BOOL OnYearNotify(int nCode, int nID, int nValue);
    // Validates, asks OnChanging, applies and tells the parent (code 6 only asks).
    BOOL OfferCandidate(int nCode, COleDateTime& candidate, int nLevel);
    BOOL OfferFields(int nCode, SECDTDate fields, int nLevel);
    // Minute and second: wrapping steps, 0-59, levels nLevel (Home/End + 1).
    BOOL OnSixtyNotify(int nCode, int nValue, int SECDTDate::*pField, int nLevel);

    SECDTGadget* NewGadget(CRuntimeClass* pClass);
    void AddGadget(SECDTGadget* pGadget, BOOL bRightAligned);
    void AddLiteral(const CString& strText);
    void AddField(LPCTSTR lpszLetters, int nRun);
    void RebuildGadgets();
    void CancelInteraction();
    void DeleteGadgets(int nFrom);
    BOOL IsSelectable(int nIndex) const;
    void MoveToField(int nIndex);
    int NextField(int nFrom, int nStep) const;
    void ScrollIntoView(int nIndex);
    int HitTest(CPoint point) const;
    void SendToParent(UINT nCode);
    void DeletePopup();
    void TakePopupDate();

    // Message handlers.
    // Systems before Windows 4 draw no client edge: the control draws it.
    BOOL DrawsOwnEdge() const;
    void PaintOwnEdge();
    void Paint();
    LRESULT GetText(int nMax, LPTSTR lpszBuffer) const;
    BOOL KeyDown(UINT nChar);
    BOOL Char(UINT nChar);
    void LButtonDown(UINT nFlags, CPoint point);

    COleDateTime m_value;
    COleDateTime m_minimum;
    COleDateTime m_maximum;
    int m_nFormatSource = 1;  // 1 locale short date, 3 custom
    CString m_strFormat;
    HFONT m_hFont = NULL;
    int m_nCurrent = 0;
    int m_nScroll = 0;
    int m_nFixedWidth = 0;
    int m_nFixed = 0;
    SECDTGadget* m_pCapture = NULL;
    SECPopupCalendar* m_pPopup = NULL;
    COLORREF m_clrBk = 0;
    COLORREF m_clrText = 0;
    int m_nDisabledBk = COLOR_BTNFACE;
    int m_nDisabledText = COLOR_GRAYTEXT;
    UINT m_nButtonBitmap = IDB_SECDT_DROPDOWN;
    DWORD m_dwCtrlStyle = 0;
    SECDTGadgetArray m_gadgets;
};
