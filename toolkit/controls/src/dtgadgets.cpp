// The gadgets of the date-time field: literal text, typed numbers, name
// lists with type-ahead, the drop-down button and the repeating spin
// arrows, with the timers that drive the last two kinds.
#include <controls/datetime.h>
#include <frames/bmpmgr.h>
#include <frames/syscolors.h>

#include <algorithm>
#include <map>
#include <mbstring.h>

namespace
{
// The timer service in use starts as this default object; Install swaps the pointer, and passing
// NULL puts the default back.
SECDTTimerService g_defaultTimers;
SECDTTimerService* g_pTimers = &g_defaultTimers;

// Timer id to the gadget that holds it.
std::map<UINT_PTR, SECDTGadget*>& TimerMap()
{
    // Maps each running timer id to the gadget that started it, so the shared TimerProc can route
    // a tick back to its owner. As a function-local static, the map is built on first use.
    static std::map<UINT_PTR, SECDTGadget*> map;
    return map;
}

// Used for both measuring and drawing, so sizes computed in CalcSize match the drawn text: one
// line only, and '&' is shown literally rather than as an underline prefix.
const UINT kDrawFlags = DT_SINGLELINE | DT_NOPREFIX | DT_EXTERNALLEADING;
// The button and the spin gadget both report this fixed width with a height of -1 from CalcSize.
const int kFixedGadgetWidth = 16;

bool IsDigitKey(UINT nChar)
{
    // Accepts both the top-row digit codes and the numeric keypad codes, so OnKeyDown can let
    // either kind through to OnChar without committing.
    return (nChar >= '0' && nChar <= '9') || (nChar >= VK_NUMPAD0 && nChar <= VK_NUMPAD9);
}

// The field codes of the navigation keys; 0 for other keys.
int KeyCode(UINT nChar)
{
    // Several keys can share one code: for example, both VK_UP and VK_ADD map to SECDT_STEPUP.
    switch (nChar)
    {
    case VK_END: return SECDT_END;
    case VK_HOME: return SECDT_HOME;
    case VK_UP: case VK_ADD: return SECDT_STEPUP;
    case VK_DOWN: case VK_SUBTRACT: return SECDT_STEPDOWN;
    default: return 0;
    }
}

void Frame3d(CDC* pDC, CRect& rect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // Draws a one-pixel bevel and then shrinks the rectangle by one pixel on each side. Two calls
    // in a row therefore give a two-pixel border, with the second ring drawn inside the first.
    pDC->Draw3dRect(&rect, clrTopLeft, clrBottomRight);
    rect.DeflateRect(1, 1);
}
}  // namespace

UINT_PTR SECDTTimerService::Start(UINT nElapse)
{
    // With a NULL window, SetTimer ignores the id argument and returns a new system-chosen id, or
    // 0 on failure. Each tick is sent to TimerProc.
    return ::SetTimer(NULL, 1, nElapse, SECDTGadget::TimerProc);
}

void SECDTTimerService::Stop(UINT_PTR nID) { ::KillTimer(NULL, nID); }

SECDTTimerService& SECDTTimerService::Current() { return *g_pTimers; }

SECDTTimerService* SECDTTimerService::Install(SECDTTimerService* pService)
{
    // The previous service is returned so the caller can restore it later.
    SECDTTimerService* pOld = g_pTimers;
    g_pTimers = pService != NULL ? pService : &g_defaultTimers;
    return pOld;
}

IMPLEMENT_DYNAMIC(SECDTGadget, CObject)
IMPLEMENT_DYNCREATE(SECDTStaticGadget, SECDTGadget)
IMPLEMENT_DYNCREATE(SECDTNumericGadget, SECDTGadget)
IMPLEMENT_DYNCREATE(SECDTListGadget, SECDTGadget)
IMPLEMENT_DYNCREATE(SECDTButtonGadget, SECDTGadget)
IMPLEMENT_DYNCREATE(SECDTSpinGadget, SECDTGadget)

SECDTGadget::~SECDTGadget() { StopTimer(); }

BOOL SECDTGadget::Initialise(SECDateTimeCtrl* pCtrl, int nID)
{
    m_pCtrl = pCtrl;
    m_nID = nID;
    return TRUE;
}

BOOL SECDTGadget::SetCurrent(BOOL bCurrent)
{
    // Gadgets without SECDT_FOCUSABLE refuse to become current and return FALSE. A repaint happens
    // only when the state actually changes.
    if ((m_nStyle & SECDT_FOCUSABLE) == 0)
        return FALSE;
    if (m_bCurrent != bCurrent)
    {
        m_bCurrent = bCurrent;
        Invalidate(FALSE);
    }
    return TRUE;
}

BOOL SECDTGadget::Notify(int nCode, int nID, int nValue) { return m_pCtrl->OnGadgetNotify(nCode, nID, nValue); }

void SECDTGadget::Invalidate(BOOL bUpdateNow) { m_pCtrl->InvalidateGadget(this, bUpdateNow); }

void SECDTGadget::CaptureMouse(BOOL bCapture) { m_pCtrl->CaptureGadget(this, bCapture); }

void SECDTGadget::StartTimer(UINT nElapse)
{
    // One timer per gadget: a restart replaces the running one.
    StopTimer();
    // If Start returns 0, nothing is recorded, so HasTimer stays FALSE and no tick can reach this
    // gadget.
    UINT_PTR nID = SECDTTimerService::Current().Start(nElapse);
    if (nID != 0)
        TimerMap()[nID] = this;
}

void SECDTGadget::StopTimer()
{
    // A linear scan that removes only the first entry owned by this gadget. StartTimer always
    // stops the old timer first, so a gadget holds at most one entry.
    std::map<UINT_PTR, SECDTGadget*>& map = TimerMap();
    for (auto it = map.begin(); it != map.end(); ++it)
        if (it->second == this)
        {
            SECDTTimerService::Current().Stop(it->first);
            map.erase(it);
            return;
        }
}

BOOL SECDTGadget::HasTimer() const
{
    for (const auto& entry : TimerMap())
        if (entry.second == this)
            return TRUE;
    return FALSE;
}

void CALLBACK SECDTGadget::TimerProc(HWND, UINT, UINT_PTR nID, DWORD)
{
    // Ticks for ids that are no longer in the map, such as timers that have already been stopped,
    // are ignored.
    auto it = TimerMap().find(nID);
    if (it != TimerMap().end())
        it->second->OnTimer();
}

void SECDTGadget::SelectFieldColours(CDC* pDC) const
{
    // The current field is drawn in the system highlight colours; all other fields use the
    // control's own colours.
    if (m_bCurrent)
    {
        pDC->SetTextColor(g_sysColors.m_clrHighlightText);
        pDC->SetBkColor(g_sysColors.m_clrHighlight);
    }
    else
        SelectControlColours(pDC);
}

void SECDTGadget::DrawFieldText(CDC* pDC) const
{
    SelectFieldColours(pDC);
    pDC->SetBkMode(OPAQUE);
    CString strText;
    GetText(strText);
    CRect rect = m_rect;
    // The whole gadget rectangle is filled before drawing, so any leftover pixels from a previous,
    // wider value are cleared. The text is then centred in that rectangle.
    pDC->FillSolidRect(&rect, pDC->GetBkColor());
    pDC->DrawText(strText, &rect, DT_CENTER | kDrawFlags);
}

void SECDTGadget::SelectControlColours(CDC* pDC) const
{
    pDC->SetTextColor(m_pCtrl->TextColor());
    pDC->SetBkColor(m_pCtrl->BkColor());
}

// Literal text.

BOOL SECDTStaticGadget::Initialise(SECDateTimeCtrl* pCtrl, LPCTSTR lpszText, int nID)
{
    SECDTGadget::Initialise(pCtrl, nID);
    m_strText = lpszText;
    return TRUE;
}

void SECDTStaticGadget::CalcSize(CDC* pDC)
{
    CRect rect(0, 0, 0, 0);
    // DT_CALCRECT only measures the text, giving its size at the origin. The control is left to
    // position the rectangle.
    pDC->DrawText(m_strText, &rect, DT_CALCRECT | kDrawFlags);
    m_rect = rect;
}

void SECDTStaticGadget::Draw(CDC* pDC)
{
    SelectControlColours(pDC);
    pDC->SetBkMode(OPAQUE);
    CRect rect = m_rect;
    pDC->DrawText(m_strText, &rect, kDrawFlags);
}

// Numbers.

BOOL SECDTNumericGadget::Initialise(SECDateTimeCtrl* pCtrl, int nMin, int nMax, int nValue, BOOL bZeroPad, int nID)
{
    SECDTGadget::Initialise(pCtrl, nID);
    m_nMin = nMin;
    m_nMax = nMax;
    m_nValue = nValue;
    m_bZeroPad = bZeroPad;
    // The field width in digits comes from the maximum value. For example, a maximum of 59 gives 2
    // digits, 9 gives 1, and anything from 1000 up gives 4.
    m_nDigits = nMax < 10 ? 1 : nMax < 100 ? 2 : nMax < 1000 ? 3 : 4;
    return TRUE;
}

void SECDTNumericGadget::GetText(CString& strText) const
{
    // While the user is typing, the partly typed number is shown in place of the stored value.
    int nShown = IsTyping() ? m_nTyped : m_nValue;
    if (m_bZeroPad)
    {
        char format[16];
        // Builds a format such as "%02d" for a 2-digit field, so a value of 5 shows as "05".
        sprintf(format, "%%0%dd", m_nDigits);
        strText.Format(format, nShown);
    }
    else
        strText.Format("%d", nShown);
}

void SECDTNumericGadget::CalcSize(CDC* pDC)
{
    // The width is taken from a string of m_nDigits zeros, such as "00", so the field does not
    // change size as the digits change.
    CSize size = pDC->GetTextExtent(CString('0', m_nDigits));
    m_rect.SetRect(0, 0, size.cx, size.cy);
}

void SECDTNumericGadget::Draw(CDC* pDC) { DrawFieldText(pDC); }

BOOL SECDTNumericGadget::Commit()
{
    // The typing state is cleared before the control is asked, so the repaint after a refusal
    // shows the old stored value again. The control can veto the value through SECDT_CANSET.
    // SECDT_TYPING 0 is always sent last, and the return value tells the caller whether the value
    // was taken.
    m_nTypedDigits = 0;
    m_bTyping = FALSE;
    BOOL bTaken = Notify(SECDT_CANSET, m_nID, m_nTyped);
    if (bTaken)
    {
        m_nValue = m_nTyped;
        Notify(SECDT_SET, m_nID, m_nTyped);
    }
    else
    {
        ::MessageBeep((UINT)-1);
        Invalidate(FALSE);
    }
    Notify(SECDT_TYPING, m_nID, 0);
    return bTaken;
}

void SECDTNumericGadget::OnChar(UINT nChar)
{
    if (nChar >= '0' && nChar <= '9')
    {
        int nDigit = (int)(nChar - '0');
        if (!IsTyping())
        {
            Notify(SECDT_TYPING, m_nID, 1);
            m_nTyped = 0;
            m_bTyping = TRUE;
        }
        // Typed digits are built up into a number. For example, with a maximum of 59, typing '4'
        // gives 4 with one digit, which waits for more; typing '5' next gives 45 with two digits
        // and commits. SECDT_FULL is sent only when that commit is accepted.
        m_nTyped = m_nTyped * 10 + nDigit;
        ++m_nTypedDigits;
        if (m_nTyped == 0)
            m_nTypedDigits = 0;  // leading zeros count no digit
        if (m_nTypedDigits >= m_nDigits && Commit())
            Notify(SECDT_FULL, m_nID, 0);
        Invalidate(TRUE);
        return;
    }
    // Any non-digit character typed mid-entry throws away the typed number without committing it,
    // and beeps.
    if (IsTyping())
    {
        ::MessageBeep((UINT)-1);
        m_nTypedDigits = 0;
        m_bTyping = FALSE;
        Invalidate(FALSE);
        Notify(SECDT_TYPING, m_nID, 0);
    }
}

void SECDTNumericGadget::OnKeyDown(UINT nChar)
{
    // A non-digit key pressed while typing commits first. If the control refuses that commit, the
    // key is swallowed and no navigation happens.
    if (!IsDigitKey(nChar) && IsTyping() && !Commit())
        return;
    int nCode = KeyCode(nChar);
    if (nCode != 0)
        Notify(nCode, m_nID, 0);
}

BOOL SECDTNumericGadget::SetCurrent(BOOL bCurrent)
{
    // Pending digits are committed both when the field stops being current and when it becomes
    // current.
    if (IsTyping())
        Commit();
    return SECDTGadget::SetCurrent(bCurrent);
}

void SECDTNumericGadget::OnCancelMode()
{
    if (IsTyping())
        Commit();
}

// Name lists.

BOOL SECDTListGadget::Initialise(SECDateTimeCtrl* pCtrl, const CStringArray& items, int nValue, int nID)
{
    SECDTGadget::Initialise(pCtrl, nID);
    m_items.RemoveAll();
    for (INT_PTR i = 0; i < items.GetSize(); i++)
        m_items.Add(items[i]);
    m_nValue = nValue;
    return TRUE;
}

void SECDTListGadget::GetText(CString& strText) const
{
    // An index outside the item list shows as empty text rather than failing.
    if (m_nValue >= 0 && m_nValue < m_items.GetSize())
        strText = m_items[m_nValue];
    else
        strText.Empty();
}

void SECDTListGadget::CalcSize(CDC* pDC)
{
    // Uses the widest and tallest item, so the field keeps one size whatever item is shown.
    CSize most(0, 0);
    for (INT_PTR i = 0; i < m_items.GetSize(); i++)
    {
        CSize size = pDC->GetTextExtent(m_items[i]);
        most.cx = std::max(most.cx, size.cx);
        most.cy = std::max(most.cy, size.cy);
    }
    m_rect.SetRect(0, 0, most.cx, most.cy);
}

void SECDTListGadget::Draw(CDC* pDC) { DrawFieldText(pDC); }

int SECDTListGadget::FindMatch(int nStart)
{
    int nCount = (int)m_items.GetSize();
    // The search is cyclic from nStart and wraps around. For example, with 12 items and nStart 11,
    // the order is 11, 0, 1 and so on up to 10. An out-of-range start begins at 0.
    if (nStart < 0 || nStart >= nCount)
        nStart = 0;
    int nLength = m_strPrefix.GetLength();
    for (int n = 0; n < nCount; n++)
    {
        int i = (nStart + n) % nCount;
        // The prefix comparison is case-insensitive and multibyte-aware, over the prefix's byte
        // length. An item also needs the control's SECDT_CANSET approval; the first item approved
        // is set and returned, and -1 means no item matched and was accepted.
        if (_mbsnbicmp((const unsigned char*)(LPCTSTR)m_items[i], (const unsigned char*)(LPCTSTR)m_strPrefix,
                       nLength) == 0 &&
            Notify(SECDT_CANSET, m_nID, i))
        {
            Notify(SECDT_SET, m_nID, i);
            return i;
        }
    }
    return -1;
}

void SECDTListGadget::EndTypeAhead()
{
    StopTimer();
    m_bTyping = FALSE;
    m_strPrefix.Empty();
}

void SECDTListGadget::OnChar(UINT nChar)
{
    // m_pending collects the bytes of one character. A DBCS lead byte is held until its trail byte
    // arrives, and only then is the whole character used.
    int nPending = (int)strlen(m_pending);
    m_pending[nPending] = (char)nChar;
    if (nPending == 0 && ::IsDBCSLeadByte((BYTE)nChar))
        return;  // wait for the trail byte
    CString strChar(m_pending);
    memset(m_pending, 0, sizeof(m_pending));

    // For the first character typed, the search starts one past the current item. For example,
    // with item 2 current, it starts at 3, so the current item is found again only after the
    // search wraps. If nothing matches, the prefix is dropped and the gadget beeps.
    if (m_strPrefix.IsEmpty())
    {
        m_strPrefix = strChar;
        if (FindMatch(m_nValue + 1) < 0)
        {
            m_strPrefix.Empty();
            ::MessageBeep((UINT)-1);
            return;
        }
        Invalidate(FALSE);
        // The type-ahead timer restarts with every accepted key.
        StartTimer(kTypeAheadMs);
        m_bTyping = TRUE;
    }
    else if (m_strPrefix.GetLength() == strChar.GetLength() &&
             _mbsicmp((const unsigned char*)(LPCTSTR)m_strPrefix, (const unsigned char*)(LPCTSTR)strChar) == 0)
    {
        // The same first character again cycles through its items.
        FindMatch(m_nValue + 1);
        Invalidate(FALSE);
        StartTimer(kTypeAheadMs);
        m_bTyping = TRUE;
    }
    else
    {
        // A longer prefix is searched from the current item itself, so the current item stays
        // selected if it still matches. On failure, the timer stops and the whole prefix is
        // discarded.
        m_strPrefix += strChar;
        if (FindMatch(m_nValue) < 0)
        {
            StopTimer();
            ::MessageBeep((UINT)-1);
            m_strPrefix.Empty();
            return;
        }
        StartTimer(kTypeAheadMs);
        Invalidate(FALSE);
    }
}

BOOL SECDTListGadget::SetCurrent(BOOL bCurrent)
{
    EndTypeAhead();
    return SECDTGadget::SetCurrent(bCurrent);
}

void SECDTListGadget::OnKeyDown(UINT nChar)
{
    // Only navigation keys are handled here. They end any type-ahead before being passed to the
    // control.
    int nCode = KeyCode(nChar);
    if (nCode == 0)
        return;
    EndTypeAhead();
    Notify(nCode, m_nID, 0);
}

// The drop-down button.

BOOL SECDTButtonGadget::Initialise(SECDateTimeCtrl* pCtrl, UINT nBitmapID, int nID)
{
    SECDTGadget::Initialise(pCtrl, nID);
    m_nBitmapID = nBitmapID;
    // The result of Initialise is whatever LoadSysColorBitmap reports for the resource.
    return LoadSysColorBitmap(m_bitmap, MAKEINTRESOURCE(nBitmapID));
}

void SECDTButtonGadget::CalcSize(CDC* pDC)
{
    (void)pDC;
    m_rect.SetRect(0, 0, kFixedGadgetWidth, -1);
}

void SECDTButtonGadget::Draw(CDC* pDC)
{
    CRect rect = m_rect;
    BOOL bPressed = IsPressed();
    if (bPressed)
    {
        // When pressed, the button gets a flat shadow ring with a face-coloured ring inside it.
        // When raised, it gets a highlight-and-shadow bevel inside a window-frame edge.
        Frame3d(pDC, rect, g_sysColors.m_clrBtnShadow, g_sysColors.m_clrBtnShadow);
        Frame3d(pDC, rect, g_sysColors.m_clrBtnFace, g_sysColors.m_clrBtnFace);
    }
    else
    {
        Frame3d(pDC, rect, g_sysColors.m_clrBtnFace, g_sysColors.m_clrWindowFrame);
        Frame3d(pDC, rect, g_sysColors.m_clrBtnHilite, g_sysColors.m_clrBtnShadow);
    }
    pDC->FillSolidRect(&rect, g_sysColors.m_clrBtnFace);
    BITMAP bm;
    // Without a usable bitmap, only the frame and face are drawn.
    if (m_bitmap.GetSafeHandle() == NULL || !m_bitmap.GetBitmap(&bm))
        return;
    CDC memDC;
    if (!memDC.CreateCompatibleDC(pDC))
        return;
    CBitmap* pOld = memDC.SelectObject(&m_bitmap);
    // The bitmap is centred and nudged one pixel right and down while pressed. For example, a
    // width of 16 with an 8-pixel bitmap gives an offset of 4, or 5 when pressed.
    int x = m_rect.left + (m_rect.Width() - bm.bmWidth) / 2 + (bPressed ? 1 : 0);
    int y = m_rect.top + (m_rect.Height() - bm.bmHeight) / 2 + (bPressed ? 1 : 0);
    pDC->BitBlt(x, y, bm.bmWidth, bm.bmHeight, &memDC, 0, 0, SRCCOPY);
    // The old bitmap is put back before memDC is destroyed, so m_bitmap is not left selected into
    // it.
    memDC.SelectObject(pOld);
}

void SECDTButtonGadget::OnLButtonDown(UINT, CPoint)
{
    m_nState = kTracking | kPressed;
    Invalidate(FALSE);
    // Capturing the mouse lets moves and the release still reach this gadget when the pointer
    // leaves it.
    CaptureMouse(TRUE);
}

void SECDTButtonGadget::OnMouseMove(UINT, CPoint point)
{
    if ((m_nState & kTracking) == 0)
        return;
    // While tracking, the pressed look follows whether the pointer is over the button.
    UINT nPressed = m_rect.PtInRect(point) ? kPressed : 0;
    if ((m_nState & kPressed) != nPressed)
    {
        m_nState = (m_nState & ~kPressed) | nPressed;
        Invalidate(FALSE);
    }
}

void SECDTButtonGadget::OnLButtonUp(UINT, CPoint point)
{
    if ((m_nState & kTracking) == 0)
        return;
    CaptureMouse(FALSE);
    m_nState &= ~kTracking;
    // The drop-down is requested only if the button is released over itself; releasing elsewhere
    // just restores the button.
    if (m_rect.PtInRect(point))
        Notify(SECDT_DROPDOWN, m_nID, 0);
    m_nState &= ~kPressed;
    Invalidate(FALSE);
}

void SECDTButtonGadget::OnCancelMode()
{
    if ((m_nState & kTracking) == 0)
        return;
    CaptureMouse(FALSE);
    // A cancel mode ends tracking without any notification.
    m_nState = 0;
    Invalidate(FALSE);
}

void SECDTButtonGadget::OnSysColorChange()
{
    m_bitmap.DeleteObject();
    LoadSysColorBitmap(m_bitmap, MAKEINTRESOURCE(m_nBitmapID));
}

// The spin arrows.

void SECDTSpinGadget::CalcSize(CDC* pDC)
{
    (void)pDC;
    m_rect.SetRect(0, 0, kFixedGadgetWidth, -1);
}

int SECDTSpinGadget::HitHalf(CPoint point) const
{
    if (!m_rect.PtInRect(point))
        return 0;
    // Returns 0 outside the gadget, 1 for the upper half, and 2 for the lower half, with the
    // middle row counting as upper. For example, with top 0 and height 21, y of 10 or less gives
    // 1.
    return point.y <= m_rect.top + m_rect.Height() / 2 ? 1 : 2;
}

void SECDTSpinGadget::DrawHalf(CDC* pDC, const CRect& half, BOOL bPressed, BOOL bUp) const
{
    CRect rect = half;
    if (bPressed)
    {
        Frame3d(pDC, rect, g_sysColors.m_clrBtnShadow, g_sysColors.m_clrBtnHilite);
        Frame3d(pDC, rect, g_sysColors.m_clrWindowFrame, g_sysColors.m_clrBtnFace);
    }
    else
    {
        Frame3d(pDC, rect, g_sysColors.m_clrBtnFace, g_sysColors.m_clrWindowFrame);
        Frame3d(pDC, rect, g_sysColors.m_clrBtnHilite, g_sysColors.m_clrBtnShadow);
    }
    // nInner is the height left after two one-pixel frames.
    int nInner = rect.Height();
    // The arrow size is a quarter of the inner height plus one, capped at 4. For example, an inner
    // height of 6 gives 2, while 16 gives 5, which is capped to 4.
    int s = std::min(nInner / 4 + 1, 4);
    int nShift = bPressed ? 1 : 0;
    int xMid = rect.left + rect.Width() / 2 + nShift;
    // The s rows of the arrow are centred vertically and shifted one pixel when pressed. For
    // example, with inner height 6 and s of 2, an up arrow's apex sits 2 rows below the inner top.
    int yApex = bUp ? rect.top + (nInner - s) / 2 + nShift : rect.bottom - (nInner - s) / 2 - 1 + nShift;
    // Below an inner height of 4, the arrow shrinks to a single pixel.
    if (s < 2)
    {
        pDC->SetPixel(xMid, yApex, RGB(0, 0, 0));
        return;
    }
    int yBase = bUp ? yApex + s - 1 : yApex - s + 1;
    // The triangle is 2*(s-1)+1 pixels wide at its base.
    POINT points[3] = {{xMid, yApex}, {xMid - (s - 1), yBase}, {xMid + (s - 1), yBase}};
    ::SetPolyFillMode(pDC->GetSafeHdc(), WINDING);
    pDC->Polygon(points, 3);
}

void SECDTSpinGadget::Draw(CDC* pDC)
{
    // The full fill covers the middle row that two halves of Height()/2 leave uncovered when the
    // height is odd.
    pDC->FillSolidRect(&m_rect, g_sysColors.m_clrBtnFace);
    // The black stock pen and brush make Polygon draw solid arrows; both are restored afterwards.
    CGdiObject* pOldPen = pDC->SelectStockObject(BLACK_PEN);
    CGdiObject* pOldBrush = pDC->SelectStockObject(BLACK_BRUSH);
    int nHalf = m_rect.Height() / 2;
    DrawHalf(pDC, CRect(m_rect.left, m_rect.top, m_rect.right, m_rect.top + nHalf), (m_nState & kUpPressed) != 0, TRUE);
    DrawHalf(pDC, CRect(m_rect.left, m_rect.bottom - nHalf, m_rect.right, m_rect.bottom),
             (m_nState & kDownPressed) != 0, FALSE);
    pDC->SelectObject(pOldPen);
    pDC->SelectObject(pOldBrush);
}

void SECDTSpinGadget::OnLButtonDown(UINT, CPoint point)
{
    int nHalf = HitHalf(point);
    if (nHalf == 0)
        return;
    CaptureMouse(TRUE);
    m_nState = nHalf == 1 ? (kUpPressed | kTrackUp) : (kDownPressed | kTrackDown);
    // A click steps once at once, then waits kFirstDelayMs before auto-repeat begins.
    Notify(nHalf == 1 ? SECDT_SPINUP : SECDT_SPINDOWN, m_nID, 1);
    Invalidate(FALSE);
    m_nRepeats = 0;
    m_nState |= kTimer | kFirstDelay;
    StartTimer(kFirstDelayMs);
}

void SECDTSpinGadget::OnTimer()
{
    // The first tick switches the timer to the repeat interval.
    if (m_nState & kFirstDelay)
    {
        StartTimer(kRepeatMs);
        m_nState &= ~kFirstDelay;
    }
    ++m_nRepeats;
    // The repeat rate speeds up as the button is held: ticks 1 to 20 step by 1, ticks 21 to 50 by
    // 2, and later ticks by 5. For example, the 30th tick sends 2.
    int nAmount = m_nRepeats <= 20 ? 1 : m_nRepeats <= 50 ? 2 : 5;
    Notify((m_nState & kUpPressed) ? SECDT_SPINUP : SECDT_SPINDOWN, m_nID, nAmount);
}

void SECDTSpinGadget::OnMouseMove(UINT, CPoint point)
{
    if ((m_nState & (kTrackUp | kTrackDown)) == 0)
        return;
    // Only the half that was first pressed is tracked. Moving off it stops the repeat; moving back
    // resumes at the repeat rate with the tick count reset, so the speed-up starts over.
    BOOL bUp = (m_nState & kTrackUp) != 0;
    UINT nBit = bUp ? kUpPressed : kDownPressed;
    UINT nPressed = HitHalf(point) == (bUp ? 1 : 2) ? nBit : 0;
    if ((m_nState & nBit) != nPressed)
    {
        m_nState = (m_nState & ~nBit) | nPressed;
        Invalidate(FALSE);
    }
    if (nPressed == 0 && (m_nState & kTimer))
    {
        StopTimer();
        m_nState &= ~(kTimer | kFirstDelay);
    }
    else if (nPressed != 0 && (m_nState & kTimer) == 0)
    {
        m_nRepeats = 0;
        m_nState = (m_nState | kTimer) & ~kFirstDelay;
        StartTimer(kRepeatMs);
    }
}

void SECDTSpinGadget::OnLButtonUp(UINT, CPoint) { EndTracking(); }

// Button-up also ends tracking through this method, clearing all state and stopping the timer if
// it is running.
void SECDTSpinGadget::EndTracking()
{
    if ((m_nState & (kTrackUp | kTrackDown)) == 0)
        return;
    CaptureMouse(FALSE);
    if (m_nState & (kUpPressed | kDownPressed))
        Invalidate(FALSE);
    if (m_nState & kTimer)
        StopTimer();
    m_nState = 0;
}
