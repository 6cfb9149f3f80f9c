// The field logic of the date-time field: the locale, date splitting, the
// format grammar, showing the value in the gadgets and what each field does
// with a step, a typed value, Home or End. Nothing here needs the window.
#include <controls/datetime.h>

#include <cmath>

// Bounds of the DATE range the fields can show; SetDateTime, Validate and SplitOleDate all test
// against them.
const double SECDateTimeCtrl::kMinDate = -657434.0;
const double SECDateTimeCtrl::kMaxDate = 2958465.0;

namespace
{
// Every lookup goes through this locale; Install can swap it, and g_pLocale never becomes NULL.
SECDTLocale g_defaultLocale;
SECDTLocale* g_pLocale = &g_defaultLocale;

CString LocaleText(LCTYPE type)
{
    // ANSI lookup for the user's default locale into a 256-byte buffer; a failed lookup gives an
    // empty string.
    char buffer[256];
    if (::GetLocaleInfoA(::GetUserDefaultLCID(), type, buffer, sizeof(buffer)) == 0)
        return CString();
    return CString(buffer);
}

BOOL LocaleName(LCTYPE type, CString& strName)
{
    // strName is left untouched when the lookup fails or returns nothing.
    CString strText = LocaleText(type);
    if (strText.IsEmpty())
        return FALSE;
    strName = strText;
    return TRUE;
}

BOOL IsLeapYear(int nYear)
{
    // Gregorian rule: 1900 is not a leap year, 2000 is.
    return (nYear % 4 == 0 && nYear % 100 != 0) || nYear % 400 == 0;
}

int DaysInMonth(int nYear, int nMonth)
{
    static const int kDays[12] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
    // nMonth must be 1 to 12, since it indexes the table.
    return nMonth == 2 && IsLeapYear(nYear) ? 29 : kDays[nMonth - 1];
}

// Lowers a day that the month does not have to the month's last day.
void ClampDay(SECDTDate& fields)
{
    // Only days above 28 are tested. Example: day 31 moved into February becomes 29 in a leap year
    // and 28 otherwise.
    if (fields.nMonth >= 1 && fields.nMonth <= 12)
        while (fields.nDay > 28 && fields.nDay > DaysInMonth(fields.nYear, fields.nMonth))
            --fields.nDay;
}

// The step of a code: 1 for keys, the spin's amount (capped) for the spin.
int StepOf(int nCode, int nValue, int nCap)
{
    // OnYearNotify passes the amount itself as cap, so only the clock and day fields limit a spin
    // to 2.
    if (nCode == SECDT_SPINUP || nCode == SECDT_SPINDOWN)
        return nValue < nCap ? nValue : nCap;
    return 1;
}

bool IsUp(int nCode) { return nCode == SECDT_STEPUP || nCode == SECDT_SPINUP; }
bool IsDown(int nCode) { return nCode == SECDT_STEPDOWN || nCode == SECDT_SPINDOWN; }
// CANSET and SET both carry a typed value; only SET applies it (see OfferCandidate).
bool IsTyped(int nCode) { return nCode == SECDT_CANSET || nCode == SECDT_SET; }

// A wrapping clock field (second, minute, hour): the new value, or -1 when
// a typed value is out of range.
int ClockField(int nCode, int nValue, int nCurrent, int nLast)
{
    // Steps wrap to the other end instead of carrying the remainder. Example: minute 58 spun up by
    // 5 is capped to 2, gives 60 > 59 and wraps to 0; 0 stepped down becomes nLast.
    int nStep = StepOf(nCode, nValue, 2);
    if (IsUp(nCode))
        return nCurrent + nStep > nLast ? 0 : nCurrent + nStep;
    if (IsDown(nCode))
        return nCurrent - nStep < 0 ? nLast : nCurrent - nStep;
    if (IsTyped(nCode))
        return nValue >= 0 && nValue <= nLast ? nValue : -1;
    if (nCode == SECDT_HOME)
        return 0;
    if (nCode == SECDT_END)
        return nLast;
    // Any other code leaves the field as it is.
    return nCurrent;
}

// The repeats each format letter reads at most.
int MaxRun(char c)
{
    // Letters not listed are literal text. Longer runs split into several fields: dddddd gives
    // dddd, then dd.
    switch (c)
    {
    case 'h': case 'H': case 'm': case 's': case 't': case 'g':
        return 2;
    case 'd': case 'M': case 'y':
        return 4;
    default:
        return 0;
    }
}
}  // namespace

CString SECDTLocale::ShortDateFormat() { return LocaleText(LOCALE_SSHORTDATE); }

// Index 0 is the AM designator and any other index the PM one.
CString SECDTLocale::Designator(int nIndex) { return LocaleText(nIndex == 0 ? LOCALE_S1159 : LOCALE_S2359); }

BOOL SECDTLocale::GetDayName(int nDay, BOOL bFull, CString& strName)
{
    if (nDay < 1 || nDay > 7)
        return FALSE;
    // The locale counts from Monday (1) to Sunday (7).
    int nLocaleDay = nDay == 1 ? 7 : nDay - 1;
    LCTYPE first = bFull ? LOCALE_SDAYNAME1 : LOCALE_SABBREVDAYNAME1;
    // The seven name constants are consecutive, so adding the offset selects one; nDay 1, Sunday
    // here, maps to 7, and nDay 2 maps to 1.
    return LocaleName(first + nLocaleDay - 1, strName);
}

BOOL SECDTLocale::GetMonthName(int nMonth, BOOL bFull, CString& strName)
{
    if (nMonth < 1 || nMonth > 12)
        return FALSE;
    LCTYPE first = bFull ? LOCALE_SMONTHNAME1 : LOCALE_SABBREVMONTHNAME1;
    // The month-name constants are likewise consecutive from the first.
    return LocaleName(first + nMonth - 1, strName);
}

SECDTLocale& SECDTLocale::Current() { return *g_pLocale; }

// Returns the previous locale so the caller can restore it; NULL restores the default.
SECDTLocale* SECDTLocale::Install(SECDTLocale* pLocale)
{
    SECDTLocale* pOld = g_pLocale;
    g_pLocale = pLocale != NULL ? pLocale : &g_defaultLocale;
    return pOld;
}

// Splits an OLE DATE into calendar fields by counting whole days from year 0 through Gregorian
// 400-year, century and four-year cycles. Worked: DATE 0 gives nDays 693959, four 400-year cycles,
// century 2, 24 four-year groups and year 3 of the group, so year 1899, day of year 364, month 12,
// day 30, day of week 7. Out of range it returns FALSE and leaves fields untouched.
BOOL SplitOleDate(DATE dtSrc, SECDTDate& fields)
{
    if (dtSrc > SECDateTimeCtrl::kMaxDate || dtSrc < SECDateTimeCtrl::kMinDate)
        return FALSE;
    static const long kMonthStarts[13] = {0, 31, 59, 90, 120, 151, 181, 212, 243, 273, 304, 334, 365};
    const double kHalfSecond = 1.0 / 172800.0;
    // Adding half a second with the value's own sign rounds to the nearest second before the
    // truncations below.
    double date = dtSrc + (dtSrc >= 0 ? kHalfSecond : -kHalfSecond);
    // The cast truncates toward zero, so DATE -1.25 gives day -1.
    long nDays = (long)date + 693959L;  // days since 1 January of year 0
    // Negative OLE dates keep their time as a positive fraction, so the time is taken from the
    // absolute value: -1.25 still yields 6 hours.
    double dblTime = std::fabs(date);
    long nSecsInDay = (long)((dblTime - std::floor(dblTime)) * 86400.0);

    // 1 is Sunday and 7 Saturday, the numbering that GetDayName and the day-name list use.
    fields.nDayOfWeek = (int)((nDays - 1) % 7L) + 1;
    // Gregorian cycle lengths: 146097 days in 400 years, 36524 in a common century, 1461 in four
    // years.
    long n400Years = nDays / 146097L;
    nDays %= 146097L;
    long nCentury = (nDays - 1) / 36524L;
    long n4Years, n4Day;
    bool bLeap4 = true;
    // Only the first century of each 400-year cycle starts with a leap year, hence the -1; in the
    // other centuries the first four-year group lacks its leap day, which bLeap4 false records.
    if (nCentury != 0)
    {
        nDays = (nDays - 1) % 36524L;
        n4Years = (nDays + 1) / 1461L;
        if (n4Years != 0)
            n4Day = (nDays + 1) % 1461L;
        else
        {
            bLeap4 = false;
            n4Day = nDays;
        }
    }
    else
    {
        n4Years = nDays / 1461L;
        n4Day = nDays % 1461L;
    }
    long nYearIn4;
    if (bLeap4)
    {
        // In a leap group the first year has 366 days, hence the -1 before dividing.
        nYearIn4 = (n4Day - 1) / 365;
        if (nYearIn4 != 0)
            n4Day = (n4Day - 1) % 365;
    }
    else
    {
        nYearIn4 = n4Day / 365;
        n4Day %= 365;
    }
    fields.nDayOfYear = (int)n4Day + 1;
    fields.nYear = (int)(n400Years * 400 + nCentury * 100 + n4Years * 4 + nYearIn4);
    bool bDone = false;
    // In a group's leap year, 0-based day 59 is 29 February; later days step back by one so the
    // common-year table applies.
    if (nYearIn4 == 0 && bLeap4)
    {
        if (n4Day == 59)
        {
            fields.nMonth = 2;
            fields.nDay = 29;
            bDone = true;
        }
        else if (n4Day >= 60)
            --n4Day;
    }
    if (!bDone)
    {
        ++n4Day;
        // Shifting by 5 divides by 32, which never overshoots the month, and the loop moves up to
        // the month that holds the day. Example: day 364 starts at month 12 and stays there,
        // giving day 364 - 334 = 30.
        int nMonth = (int)(n4Day >> 5) + 1;
        while (n4Day > kMonthStarts[nMonth])
            ++nMonth;
        fields.nMonth = nMonth;
        fields.nDay = (int)(n4Day - kMonthStarts[nMonth - 1]);
    }
    // nSecsInDay stays below 86400, so the hour is 0 to 23.
    fields.nSecond = (int)(nSecsInDay % 60);
    fields.nMinute = (int)((nSecsInDay / 60) % 60);
    fields.nHour = (int)(nSecsInDay / 3600);
    return TRUE;
}

void SECDateTimeCtrl::SetFormat(LPCTSTR lpszFormat)
{
    m_strFormat = lpszFormat;
    // The value 3 is what GetFormatString tests for to use m_strFormat; without a window the new
    // format waits for Create's ParseFormat.
    m_nFormatSource = 3;
    if (m_hWnd != NULL)
        RebuildGadgets();
}

CString SECDateTimeCtrl::GetFormatString() const
{
    // Otherwise the locale's short-date format is read afresh on each call.
    return m_nFormatSource == 3 ? m_strFormat : SECDTLocale::Current().ShortDateFormat();
}

SECDTGadget* SECDateTimeCtrl::NewGadget(CRuntimeClass* pClass)
{
    return static_cast<SECDTGadget*>(pClass->CreateObject());
}

void SECDateTimeCtrl::AddGadget(SECDTGadget* pGadget, BOOL bRightAligned)
{
    // Right-aligned gadgets are laid out from the right edge and never scroll or become current.
    if (bRightAligned)
        pGadget->SetStyle(pGadget->GetStyle() | SECDT_RIGHTALIGN);
    // Every gadget starts at 0; UpdateGadgets fills in the real values after parsing.
    pGadget->SetValue(0);
    m_gadgets.Add(pGadget);
}

void SECDateTimeCtrl::AddLiteral(const CString& strText)
{
    // An empty run adds nothing, so adjacent fields get no gadget between them.
    if (strText.IsEmpty())
        return;
    SECDTStaticGadget* pGadget = static_cast<SECDTStaticGadget*>(NewGadget(m_pStaticClass));
    pGadget->Initialise(this, strText, SECDT_LITERAL);
    AddGadget(pGadget, FALSE);
}

// One field for a run of nRun repeats of a format letter.
void SECDateTimeCtrl::AddField(LPCTSTR lpszLetters, int nRun)
{
    struct Numeric { char letter; int nMin, nMax, nID; };
    static const Numeric kNumerics[] = {
        {'h', 1, 12, SECDT_HOUR12}, {'H', 0, 23, SECDT_HOUR24}, {'m', 0, 59, SECDT_MINUTE},
        {'s', 0, 59, SECDT_SECOND}, {'d', 1, 31, SECDT_DAY},    {'M', 1, 12, SECDT_MONTH},
    };
    char letter = lpszLetters[0];
    SECDTLocale& locale = SECDTLocale::Current();
    // Runs of g add no gadget at all.
    if (letter == 'g')
        return;  // the era is not shown
    if (letter == 'y')
    {
        // y and yy give a two-digit field (0 to 99), yyy and yyyy a four-digit one (0 to 9999).
        BOOL bFour = nRun >= 3;
        SECDTNumericGadget* pGadget = static_cast<SECDTNumericGadget*>(NewGadget(m_pNumericClass));
        pGadget->Initialise(this, 0, bFour ? 9999 : 99, 0, nRun == 2, bFour ? SECDT_YEAR4 : SECDT_YEAR2);
        AddGadget(pGadget, FALSE);
        return;
    }
    // h, H, m, s and one- or two-letter d and M become numeric fields with the table's range; t in
    // every case, and ddd, dddd, MMM and MMMM, go to the list code below.
    if (nRun <= 2 && letter != 't')
    {
        for (const Numeric& numeric : kNumerics)
            if (numeric.letter == letter)
            {
                SECDTNumericGadget* pGadget = static_cast<SECDTNumericGadget*>(NewGadget(m_pNumericClass));
                pGadget->Initialise(this, numeric.nMin, numeric.nMax, 0, nRun == 2, numeric.nID);
                AddGadget(pGadget, FALSE);
                return;
            }
    }
    CStringArray items;
    int nID = 0;
    // Four letters ask the locale for full names, three for abbreviations.
    BOOL bFull = nRun == 4;
    if (letter == 't')
    {
        nID = SECDT_AMPM;
        for (int i = 0; i < 2; i++)
        {
            CString strText = locale.Designator(i);
            if (nRun == 1 && !strText.IsEmpty())
                strText = strText.Left(::IsDBCSLeadByte((BYTE)strText[0]) && strText.GetLength() > 1 ? 2 : 1);
            items.Add(strText);
        }
    }
    else if (letter == 'd')
    {
        nID = SECDT_DAYNAME;
        // Item 0 is Sunday, matching UpdateGadgets' nDayOfWeek - 1; each name passes through
        // OnDayName before it is added.
        for (int nDay = 1; nDay <= 7; nDay++)
        {
            CString strName;
            locale.GetDayName(nDay, bFull, strName);
            OnDayName(strName);
            items.Add(strName);
        }
    }
    else
    {
        // Only M runs of three or four reach here; item i is month i + 1.
        nID = SECDT_MONTHNAME;
        for (int nMonth = 1; nMonth <= 12; nMonth++)
        {
            CString strName;
            locale.GetMonthName(nMonth, bFull, strName);
            OnMonthName(strName);
            items.Add(strName);
        }
    }
    SECDTListGadget* pGadget = static_cast<SECDTListGadget*>(NewGadget(m_pListClass));
    pGadget->Initialise(this, items, 0, nID);
    AddGadget(pGadget, FALSE);
}

void SECDateTimeCtrl::ParseFormat()
{
    // Scans the format left to right, collecting literal characters until a quote or a field
    // letter flushes them into a static gadget. Example: d/MM/yyyy yields day, "/", month, "/" and
    // a four-digit year, appended after the fixed gadgets; callers delete the old parsed gadgets
    // first, as Create and RebuildGadgets do.
    CString strFormat = GetFormatString();
    LPCTSTR p = strFormat;
    CString strLiteral;
    while (*p != 0)
    {
        char c = *p;
        // A DBCS pair is copied whole, so its trail byte is never read as a field letter.
        if (::IsDBCSLeadByte((BYTE)c) && p[1] != 0)
        {
            strLiteral += CString(p, 2);
            p += 2;
            continue;
        }
        // Single or double quotes enclose literal text; the quote characters are dropped, and an
        // empty pair adds nothing.
        if (c == '\'' || c == '"')
        {
            AddLiteral(strLiteral);
            strLiteral.Empty();
            LPCTSTR pEnd = strchr(p + 1, c);
            if (pEnd == NULL)
            {
                // An unclosed quote: the rest is literal text.
                AddLiteral(CString(p + 1));
                p += strlen(p);
                break;
            }
            AddLiteral(CString(p + 1, (int)(pEnd - p - 1)));
            p = pEnd + 1;
            continue;
        }
        int nMax = MaxRun(c);
        if (nMax == 0)
        {
            strLiteral += c;
            ++p;
            continue;
        }
        AddLiteral(strLiteral);
        strLiteral.Empty();
        int nRun = 1;
        // The run stops at MaxRun, leaving any extra letters to the next pass.
        while (nRun < nMax && p[nRun] == c)
            ++nRun;
        AddField(p, nRun);
        p += nRun;
    }
    AddLiteral(strLiteral);
    // Fills every field from m_value.
    UpdateGadgets(0xFFFF);
}

void SECDateTimeCtrl::UpdateGadgets(int nMask)
{
    SECDTDate f;
    // Nothing changes if m_value cannot be split.
    if (!SplitOleDate(m_value, f))
        return;
    for (INT_PTR i = 0; i < m_gadgets.GetSize(); i++)
    {
        SECDTGadget* pGadget = Gadget((int)i);
        int nID = pGadget->GetID();
        // Field IDs are tested as bits of nMask, so a caller can refresh a subset; 0xFFFF
        // refreshes them all.
        if (nID == SECDT_LITERAL || (nID & nMask) == 0)
            continue;
        int nValue = 0;
        switch (nID)
        {
        // Midnight shows 12, 13:00 shows 1 and noon 12.
        case SECDT_HOUR12: nValue = f.nHour == 0 ? 12 : f.nHour > 12 ? f.nHour - 12 : f.nHour; break;
        case SECDT_HOUR24: nValue = f.nHour; break;
        case SECDT_MINUTE: nValue = f.nMinute; break;
        case SECDT_SECOND: nValue = f.nSecond; break;
        // Index 1 of the designator list is PM.
        case SECDT_AMPM: nValue = f.nHour >= 12 ? 1 : 0; break;
        case SECDT_DAY: nValue = f.nDay; break;
        case SECDT_DAYNAME: nValue = f.nDayOfWeek - 1; break;
        case SECDT_MONTH: nValue = f.nMonth; break;
        case SECDT_MONTHNAME: nValue = f.nMonth - 1; break;
        // Year 1987 shows 87.
        case SECDT_YEAR2: nValue = f.nYear % 100; break;
        case SECDT_YEAR4: nValue = f.nYear; break;
        }
        pGadget->SetValue(nValue);
        pGadget->Invalidate(FALSE);
    }
}

void SECDateTimeCtrl::ApplyValue(const COleDateTime& value)
{
    SECDTDate o, n;
    int nMask = 0xFFFF;
    // Compares old and new fields so that only gadgets whose value changes are refreshed. Example:
    // 10:59 to 11:00 marks the hour, AM/PM and minute gadgets. If either value cannot be split,
    // every gadget is refreshed.
    if (SplitOleDate(m_value, o) && SplitOleDate(value, n))
    {
        nMask = 0;
        if (o.nHour != n.nHour) nMask |= SECDT_HOUR12 | SECDT_HOUR24 | SECDT_AMPM;
        if (o.nMinute != n.nMinute) nMask |= SECDT_MINUTE;
        if (o.nSecond != n.nSecond) nMask |= SECDT_SECOND;
        if (o.nDayOfWeek != n.nDayOfWeek) nMask |= SECDT_DAYNAME;
        if (o.nDay != n.nDay) nMask |= SECDT_DAY;
        if (o.nMonth != n.nMonth) nMask |= SECDT_MONTH | SECDT_MONTHNAME;
        if (o.nYear != n.nYear) nMask |= SECDT_YEAR2 | SECDT_YEAR4;
    }
    // m_value is replaced before UpdateGadgets, which reads it.
    m_value = value;
    UpdateGadgets(nMask);
}

BOOL SECDateTimeCtrl::Validate(COleDateTime& candidate, int nLevel)
{
    (void)nLevel;
    // nLevel is ignored here; the test is the same as SetDateTime's.
    return candidate.GetStatus() == COleDateTime::valid && candidate.m_dt >= kMinDate &&
           candidate.m_dt <= kMaxDate;
}

BOOL SECDateTimeCtrl::OnChanging(const COleDateTime& newValue)
{
    (void)newValue;
    // Allows every change; TakePopupDate and OfferCandidate treat FALSE as a veto.
    return TRUE;
}

int SECDateTimeCtrl::GetCentury(int nYear, int nTwoDigits)
{
    int nReference = nYear;
    // With SEC_DTS_VALUECENTURY the value's own year is the reference; otherwise it is the current
    // UTC year from GetSystemTime.
    if ((m_dwCtrlStyle & SEC_DTS_VALUECENTURY) == 0)
    {
        SYSTEMTIME now;
        ::GetSystemTime(&now);
        nReference = now.wYear;
    }
    // Picks the century that puts the result within 50 years of the reference. Example: reference
    // 2010 and typed 80 give (2010 - 80 + 50) / 100 * 100 = 1900, so 1980; typed 40 gives 2000, so
    // 2040.
    return ((nReference - nTwoDigits + 50) / 100) * 100;
}

BOOL SECDateTimeCtrl::OfferCandidate(int nCode, COleDateTime& candidate, int nLevel)
{
    if (!Validate(candidate, nLevel))
        return FALSE;
    // CANSET only asks whether the value would be accepted; nothing changes.
    if (nCode == SECDT_CANSET)
        return TRUE;
    // The same value again is no change: nothing to apply or tell.
    if (candidate == m_value)
        return TRUE;
    if (!OnChanging(candidate))
        return FALSE;
    // ApplyValue, then EN_CHANGE, then a synchronous repaint so the field shows the new value at
    // once.
    ApplyValue(candidate);
    NotifyChange();
    if (m_hWnd != NULL)
        UpdateWindow();
    return TRUE;
}

BOOL SECDateTimeCtrl::OfferFields(int nCode, SECDTDate f, int nLevel)
{
    COleDateTime candidate;
    // COleDateTime::SetDateTime returns nonzero for fields that make no date, such as 30 February,
    // and the offer fails.
    if (candidate.SetDateTime(f.nYear, f.nMonth, f.nDay, f.nHour, f.nMinute, f.nSecond) != 0)
        return FALSE;
    return OfferCandidate(nCode, candidate, nLevel);
}

BOOL SECDateTimeCtrl::OnSixtyNotify(int nCode, int nValue, int SECDTDate::*pField, int nLevel)
{
    SECDTDate f;
    if (!SplitOleDate(m_value, f))
        return FALSE;
    // The pointer to member picks which field of f the clock arithmetic changes.
    f.*pField = ClockField(nCode, nValue, f.*pField, 59);
    if (f.*pField < 0)
        return FALSE;
    // Home and End pass a level one above the field's own; the level only reaches Validate.
    return OfferFields(nCode, f, nCode == SECDT_HOME || nCode == SECDT_END ? nLevel + 1 : nLevel);
}

BOOL SECDateTimeCtrl::OnSecondNotify(int nCode, int nID, int nValue)
{
    (void)nID;
    return OnSixtyNotify(nCode, nValue, &SECDTDate::nSecond, 0);
}

BOOL SECDateTimeCtrl::OnMinuteNotify(int nCode, int nID, int nValue)
{
    (void)nID;
    return OnSixtyNotify(nCode, nValue, &SECDTDate::nMinute, 1);
}

BOOL SECDateTimeCtrl::OnHourNotify(int nCode, int nID, int nValue)
{
    SECDTDate f;
    if (!SplitOleDate(m_value, f))
        return FALSE;
    // Example: at 15:00 typing 12 gives 12 and typing 3 gives 15; at 09:00 typing 12 gives 0.
    if (IsTyped(nCode) && nID == SECDT_HOUR12)
    {
        if (nValue < 1 || nValue > 12)
            return FALSE;
        // A typed 12-hour number keeps the value's half of the day.
        f.nHour = nValue % 12 + (f.nHour >= 12 ? 12 : 0);
    }
    else
    {
        // Steps and 24-hour typing run over 0 to 23, so stepping a 12-hour field up from 23
        // reaches 0.
        f.nHour = ClockField(nCode, nValue, f.nHour, 23);
        if (f.nHour < 0)
            return FALSE;
    }
    return OfferFields(nCode, f, nCode == SECDT_HOME || nCode == SECDT_END ? 3 : 2);
}

BOOL SECDateTimeCtrl::OnAmPmNotify(int nCode, int nID, int nValue)
{
    (void)nID;
    SECDTDate f;
    if (!SplitOleDate(m_value, f))
        return FALSE;
    BOOL bPM = f.nHour >= 12;
    // Any step flips the half of the day by 12 hours.
    if (IsUp(nCode) || IsDown(nCode))
        f.nHour += bPM ? -12 : 12;
    else if (IsTyped(nCode))
    {
        // Typed 1 means PM and 0 means AM, the designator list's indexes; a value already in that
        // half stays.
        if (nValue == 1 && !bPM)
            f.nHour += 12;
        else if (nValue == 0 && bPM)
            f.nHour -= 12;
    }
    else if (nCode == SECDT_HOME)
    {
        // Already in the wanted half: there is nothing to offer.
        if (!bPM)
            return TRUE;
        f.nHour -= 12;
    }
    else if (nCode == SECDT_END)
    {
        if (bPM)
            return TRUE;
        f.nHour += 12;
    }
    // Other codes offer f unchanged, which OfferCandidate accepts as no change.
    return OfferFields(nCode, f, 2);
}

BOOL SECDateTimeCtrl::OnDayNotify(int nCode, int nID, int nValue)
{
    SECDTDate f;
    if (!SplitOleDate(m_value, f))
        return FALSE;
    int nLevel = nCode == SECDT_HOME || nCode == SECDT_END ? 4 : 3;
    int nStep = StepOf(nCode, nValue, 2);
    // Up wraps to 1 past the month's last day; down below 1 jumps to 31, which ClampDay lowers.
    // Example: day 1 of a common-year February stepped down becomes 31, then 28. Steps on a
    // day-name field also change the day of the month here.
    if (IsUp(nCode))
    {
        f.nDay += nStep;
        if (f.nDay > DaysInMonth(f.nYear, f.nMonth))
            f.nDay = 1;
    }
    else if (IsDown(nCode))
    {
        f.nDay -= nStep;
        if (f.nDay < 1)
            f.nDay = 31;
    }
    else if (nID == SECDT_DAYNAME && nCode != 0 && nCode != SECDT_DROPDOWN && nCode != SECDT_FULL)
    {
        // Weekday moves go by whole days within the week.
        int nDays = 0;
        // A typed weekday index (0 Sunday to 6) moves within the current Sunday-to-Saturday week:
        // from a Wednesday (day of week 4), typing 0 moves 3 days back. Home goes to that week's
        // Sunday and any other code here to its Saturday.
        if (IsTyped(nCode))
        {
            if (nValue < 0 || nValue > 6)
                return FALSE;
            nDays = nValue + 1 - f.nDayOfWeek;
        }
        else
            nDays = nCode == SECDT_HOME ? 1 - f.nDayOfWeek : 7 - f.nDayOfWeek;
        // Moving by whole days with COleDateTimeSpan keeps the time of day and may change the
        // month or the year.
        COleDateTime moved = m_value + COleDateTimeSpan(nDays, 0, 0, 0);
        if (moved.GetStatus() != COleDateTime::valid)
            return FALSE;
        return OfferCandidate(nCode, moved, nLevel);
    }
    else if (IsTyped(nCode))
    {
        // A typed day must exist in the month.
        if (nValue < 1 || nValue > DaysInMonth(f.nYear, f.nMonth))
            return FALSE;
        f.nDay = nValue;
    }
    else if (nCode == SECDT_HOME)
        f.nDay = 1;
    else if (nCode == SECDT_END)
        f.nDay = 31;
    // End's 31 is lowered here to the month's last day.
    ClampDay(f);
    return OfferFields(nCode, f, nLevel);
}

BOOL SECDateTimeCtrl::OnMonthNotify(int nCode, int nID, int nValue)
{
    SECDTDate f;
    if (!SplitOleDate(m_value, f))
        return FALSE;
    // Months wrap between 12 and 1 without touching the year; the day is clamped afterwards, so
    // day 31 of January stepped up gives February's last day.
    if (IsUp(nCode))
        f.nMonth = f.nMonth == 12 ? 1 : f.nMonth + 1;
    else if (IsDown(nCode))
        f.nMonth = f.nMonth == 1 ? 12 : f.nMonth - 1;
    else if (IsTyped(nCode))
    {
        // Month-name items count from 0, month numbers from 1.
        int nMonth = nID == SECDT_MONTHNAME ? nValue + 1 : nValue;
        if (nMonth < 1 || nMonth > 12)
            return FALSE;
        f.nMonth = nMonth;
    }
    else if (nCode == SECDT_HOME)
        f.nMonth = 1;
    else if (nCode == SECDT_END)
        f.nMonth = 12;
    ClampDay(f);
    return OfferFields(nCode, f, nCode == SECDT_HOME || nCode == SECDT_END ? 5 : 4);
}

BOOL SECDateTimeCtrl::OnYearNotify(int nCode, int nID, int nValue)
{
    SECDTDate f;
    if (!SplitOleDate(m_value, f))
        return FALSE;
    // Passing nValue as its own cap leaves a spin's amount uncapped.
    int nStep = StepOf(nCode, nValue, nValue);
    // Steps stop at 100 and 9999 instead of wrapping.
    if (IsUp(nCode))
        f.nYear = f.nYear + nStep > 9999 ? 9999 : f.nYear + nStep;
    else if (IsDown(nCode))
        f.nYear = f.nYear - nStep < 100 ? 100 : f.nYear - nStep;
    else if (IsTyped(nCode))
    {
        if (nID == SECDT_YEAR2)
        {
            if (nValue < 0 || nValue > 99)
                return FALSE;
            // With SEC_DTS_KEEPCENTURY the current century stays: 1987 with typed 5 gives 1905.
            if (m_dwCtrlStyle & SEC_DTS_KEEPCENTURY)
                f.nYear = nValue + (f.nYear / 100) * 100;
            else
                f.nYear = nValue + GetCentury(f.nYear, nValue);
        }
        else
        {
            if (nValue < 0 || nValue > 9999)
                return FALSE;
            f.nYear = nValue;
        }
    }
    else if (nCode == SECDT_HOME)
        f.nYear = m_minimum.GetYear();
    else if (nCode == SECDT_END)
        f.nYear = m_maximum.GetYear();
    // Clamping covers 29 February moved into a common year.
    ClampDay(f);
    return OfferFields(nCode, f, 5);
}
