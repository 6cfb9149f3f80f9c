// The date-time field's window: creation, gadget list and layout, painting,
// keyboard, mouse and focus routing, the parent's notifications and the
// drop-down calendar.
#include <controls/calendar.h>
#include <controls/datetime.h>
#include <frames/syscolors.h>

// Runs a date-time entry control as a row of gadget objects kept in m_gadgets. The drop-down
// button and spin gadgets come first, when the style asks for them, as right-aligned fixed gadgets
// (indices below m_nFixed); the fields and literal text parsed from the format follow them. Create
// adds the fixed gadgets, then ParseFormat and LayoutGadgets fill and place the rest, and
// WindowProc routes painting, keys, mouse and focus to the gadgets. Gadgets report edits through
// OnGadgetNotify, which hands them to per-field handlers, and the drop-down calendar returns its
// choice through SECCAL_CHOSEN. m_nCurrent indexes the current field, m_nScroll shifts every
// non-fixed gadget left, and m_pCapture receives mouse input while it is set.
IMPLEMENT_DYNAMIC(SECDateTimeCtrl, CWnd)

SECDateTimeCtrl::SECDateTimeCtrl()
    : m_pListClass(RUNTIME_CLASS(SECDTListGadget)),
      m_pNumericClass(RUNTIME_CLASS(SECDTNumericGadget)),
      m_pStaticClass(RUNTIME_CLASS(SECDTStaticGadget)),
      m_pButtonClass(RUNTIME_CLASS(SECDTButtonGadget)),
      m_pSpinClass(RUNTIME_CLASS(SECDTSpinGadget)),
      m_value(COleDateTime::GetCurrentTime()),
      m_minimum(kMinDate),
      m_maximum(kMaxDate)
{
}

SECDateTimeCtrl::~SECDateTimeCtrl()
{
    // The popup goes first, then every gadget, fixed ones included.
    DeletePopup();
    DeleteGadgets(0);
    if (m_hWnd != NULL)
        DestroyWindow();
}

SECDTGadget* SECDateTimeCtrl::Gadget(int nIndex) const
{
    // Out-of-range indexes give NULL instead of failing, and callers such as Char (which asks for
    // m_nCurrent + 1) and MoveToField rely on that.
    if (nIndex < 0 || nIndex >= m_gadgets.GetSize())
        return NULL;
    return static_cast<SECDTGadget*>(m_gadgets[nIndex]);
}

void SECDateTimeCtrl::DeleteGadgets(int nFrom)
{
    // Deletes from the end down to nFrom, so passing m_nFixed keeps the button and spin gadgets
    // while dropping all parsed ones.
    while (m_gadgets.GetSize() > nFrom)
    {
        delete Gadget((int)m_gadgets.GetSize() - 1);
        m_gadgets.RemoveAt(m_gadgets.GetSize() - 1);
    }
}

BOOL SECDateTimeCtrl::Create(DWORD dwExStyle, DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID,
                             CCreateContext* pContext)
{
    (void)pContext;
    // Clears the gadgets of any earlier creation so the fixed ones are not added twice.
    DeleteGadgets(0);
    g_sysColors.UpdateSysColors();
    // Only the low 16 bits of the style are kept as control style; the SEC_DTS_ flags are tested
    // there.
    m_dwCtrlStyle = dwStyle & 0xFFFF;
    // CS_DBLCLKS lets double-clicks arrive, and WindowProc treats them as ordinary button presses.
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_DBLCLKS, g_sysColors.m_hcurArrow);
    if (!CWnd::CreateEx(dwExStyle, lpszClass, NULL, dwStyle | WS_CHILD, rect, pParentWnd, nID))
        return FALSE;
    // The parent's font is taken once at creation; a NULL answer means the system font.
    m_hFont = (HFONT)pParentWnd->SendMessage(WM_GETFONT);
    if (m_hFont == NULL)
        m_hFont = (HFONT)::GetStockObject(SYSTEM_FONT);
    m_nFixed = 0;
    // The button is added before the spin, so with both styles the button is index 0 and
    // LayoutGadgets puts it at the right edge with the spin to its left.
    if (m_dwCtrlStyle & SEC_DTS_DROPDOWN)
    {
        SECDTButtonGadget* pButton = static_cast<SECDTButtonGadget*>(NewGadget(m_pButtonClass));
        pButton->Initialise(this, m_nButtonBitmap, SECDT_BUTTON);
        AddGadget(pButton, TRUE);
        ++m_nFixed;
    }
    if (m_dwCtrlStyle & SEC_DTS_SPIN)
    {
        SECDTGadget* pSpin = NewGadget(m_pSpinClass);
        pSpin->Initialise(this, SECDT_SPIN);
        AddGadget(pSpin, TRUE);
        ++m_nFixed;
    }
    // Starts on the first gadget after the fixed ones, which may be a literal; RebuildGadgets
    // later picks a selectable one.
    m_nCurrent = m_nFixed;
    // Parsing must come before layout, since LayoutGadgets sizes only gadgets already in the list.
    ParseFormat();
    LayoutGadgets();
    return TRUE;
}

BOOL SECDateTimeCtrl::CreateOverPlaceholder(UINT nID, CWnd* pParentWnd, DWORD dwCtrlStyle, DWORD dwStyle,
                                            DWORD dwExStyle)
{
    // The placeholder is looked up before Create, while it is still the only child with this ID.
    HWND hPlaceholder = ::GetDlgItem(pParentWnd->GetSafeHwnd(), nID);
    if (hPlaceholder == NULL)
        return FALSE;
    // Created with an empty rectangle, then moved onto the placeholder's rectangle, placed after
    // it in the z-order and shown; the placeholder is destroyed last.
    if (!Create(dwExStyle, dwCtrlStyle | dwStyle, CRect(0, 0, 0, 0), pParentWnd, nID))
        return FALSE;
    CRect rect;
    ::GetWindowRect(hPlaceholder, &rect);
    pParentWnd->ScreenToClient(&rect);
    ::SetWindowPos(m_hWnd, hPlaceholder, rect.left, rect.top, rect.Width(), rect.Height(),
                   SWP_NOREDRAW | SWP_NOACTIVATE | SWP_SHOWWINDOW);
    ::DestroyWindow(hPlaceholder);
    return TRUE;
}

BOOL SECDateTimeCtrl::SetDateTime(const COleDateTime& value)
{
    // A date the fields cannot show is refused like an invalid one.
    if (value.GetStatus() != COleDateTime::valid || value.m_dt < kMinDate || value.m_dt > kMaxDate)
        return FALSE;
    // Without a window only the value is stored, and Create's ParseFormat shows it later; with
    // one, ApplyValue refreshes just the changed fields. Neither path calls OnChanging or sends
    // EN_CHANGE.
    if (m_hWnd == NULL)
        m_value = value;
    else
        ApplyValue(value);
    return TRUE;
}

void SECDateTimeCtrl::NotifyChange() { SendToParent(EN_CHANGE); }

void SECDateTimeCtrl::SendToParent(UINT nCode)
{
    // WS_EX_NOPARENTNOTIFY silences every notification, the focus ones included.
    if (m_hWnd == NULL || (GetExStyle() & WS_EX_NOPARENTNOTIFY))
        return;
    HWND hParent = ::GetParent(m_hWnd);
    if (hParent != NULL)
        ::SendMessage(hParent, WM_COMMAND, MAKEWPARAM(GetDlgCtrlID(), nCode), (LPARAM)m_hWnd);
}

BOOL SECDateTimeCtrl::IsSelectable(int nIndex) const
{
    SECDTGadget* pGadget = Gadget(nIndex);
    // Right-aligned gadgets are never selectable, so the button and spin never become the current
    // field after a rebuild.
    return pGadget != NULL && (pGadget->GetStyle() & (SECDT_FOCUSABLE | SECDT_CLICKABLE)) != 0 &&
           (pGadget->GetStyle() & SECDT_RIGHTALIGN) == 0;
}

void SECDateTimeCtrl::CancelInteraction()
{
    if (m_pCapture != NULL)
        CaptureGadget(m_pCapture, FALSE);
    DeletePopup();
    // Resets to index 0 with no scroll; RebuildGadgets chooses a real current field afterwards.
    m_nCurrent = 0;
    m_nScroll = 0;
}

void SECDateTimeCtrl::RebuildGadgets()
{
    // Taken before CancelInteraction zeroes m_nCurrent.
    int nOld = m_nCurrent;
    CancelInteraction();
    // The format may now yield a different list of fields, so only the fixed gadgets survive.
    DeleteGadgets(m_nFixed);
    ParseFormat();
    LayoutGadgets();
    // Keeps the same index when it still lands on a selectable gadget; otherwise takes the first
    // selectable one, or 0 when there is none.
    if (IsSelectable(nOld))
        m_nCurrent = nOld;
    else
    {
        m_nCurrent = 0;
        for (int i = 0; i < m_gadgets.GetSize(); i++)
            if (IsSelectable(i))
            {
                m_nCurrent = i;
                break;
            }
    }
    // Only a focused control marks a current field, matching the WM_SETFOCUS handling.
    if (m_hWnd != NULL && ::GetFocus() == m_hWnd && Gadget(m_nCurrent) != NULL)
        Gadget(m_nCurrent)->SetCurrent(TRUE);
    Invalidate(FALSE);
}

void SECDateTimeCtrl::LayoutGadgets()
{
    // Reset even without a window, so ScrollIntoView never sees a stale width.
    m_nFixedWidth = 0;
    if (m_hWnd == NULL)
        return;
    CClientDC dc(this);
    // The control font is selected so CalcSize measures text as Draw will paint it.
    HGDIOBJ hOldFont = ::SelectObject(dc.GetSafeHdc(), m_hFont);
    CRect client;
    GetClientRect(&client);
    // Left-aligned gadgets start one pixel in and are laid edge to edge; right-aligned ones do not
    // advance x.
    int x = 1;
    for (int i = 0; i < m_gadgets.GetSize(); i++)
    {
        SECDTGadget* pGadget = Gadget(i);
        pGadget->CalcSize(&dc);
        CRect rect = pGadget->GetRect();
        // CalcSize marks a gadget that spans the whole client height with a bottom of -1.
        BOOL bFullHeight = rect.bottom == -1;
        rect.OffsetRect(x, 1);
        if (bFullHeight)
        {
            rect.top = client.top;
            rect.bottom = client.bottom;
        }
        // Right-aligned gadgets stack from the right edge inward. Example: width 100, button 16
        // and spin 12 wide gives button 84..100, spin 72..84 and m_nFixedWidth 28.
        if (pGadget->GetStyle() & SECDT_RIGHTALIGN)
        {
            int nWidth = rect.Width();
            rect.left = client.right - nWidth;
            rect.right = client.right;
            client.right -= nWidth;
            m_nFixedWidth += nWidth;
        }
        else
            x += rect.Width();
        pGadget->SetRect(rect);
    }
    ::SelectObject(dc.GetSafeHdc(), hOldFont);
}

void SECDateTimeCtrl::ScrollIntoView(int nIndex)
{
    SECDTGadget* pGadget = Gadget(nIndex);
    if (pGadget == NULL || m_hWnd == NULL)
        return;
    CRect client;
    GetClientRect(&client);
    // The strip left for fields, one pixel in from each side and short of the fixed gadgets, moved
    // by m_nScroll into layout coordinates.
    CRect visible(client.left + 1, client.top, client.right - 1 - m_nFixedWidth, client.bottom);
    visible.OffsetRect(m_nScroll, 0);
    const CRect& rect = pGadget->GetRect();
    if (rect.left >= visible.left && rect.right <= visible.right)
        return;
    // A gadget cut off on the left is brought to the left edge.
    if (rect.left < visible.left)
        m_nScroll = rect.left;
    else
    {
        // Otherwise scrolls just enough to bring the right edge in, unless that pushes the left
        // edge out, when the left edge wins. Example: strip 1..51, gadget 40..70, scroll 0:
        // nOffset is 19, the strip becomes 20..70, the gadget fits, scroll 19.
        int nOffset = m_nScroll + rect.right - visible.right;
        m_nScroll = rect.left < visible.left + (nOffset - m_nScroll) ? rect.left : nOffset;
    }
    Invalidate(FALSE);
}

int SECDateTimeCtrl::NextField(int nFrom, int nStep) const
{
    // Walks one way from nFrom inside the non-fixed range and stops at the first focusable gadget,
    // skipping literals and clickable-only gadgets. It gives -1 at either end, which MoveToField
    // ignores, so the arrows do not wrap.
    for (int i = nFrom + nStep; i >= m_nFixed && i < m_gadgets.GetSize(); i += nStep)
        if (Gadget(i)->GetStyle() & SECDT_FOCUSABLE)
            return i;
    return -1;
}

void SECDateTimeCtrl::MoveToField(int nIndex)
{
    // A -1 from NextField and the current field itself are both ignored.
    if (nIndex < 0 || nIndex == m_nCurrent)
        return;
    if (Gadget(m_nCurrent) != NULL)
        Gadget(m_nCurrent)->SetCurrent(FALSE);
    m_nCurrent = nIndex;
    Gadget(m_nCurrent)->SetCurrent(TRUE);
    ScrollIntoView(m_nCurrent);
}

int SECDateTimeCtrl::HitTest(CPoint point) const
{
    const DWORD kHittable = SECDT_FOCUSABLE | SECDT_CLICKABLE;
    // Fixed gadgets are tested by their whole rectangle in client coordinates, since they do not
    // scroll.
    for (int i = 0; i < m_nFixed; i++)
        if ((Gadget(i)->GetStyle() & kHittable) && Gadget(i)->GetRect().PtInRect(point))
            return i;
    // Fields match by x alone, in layout coordinates: the first hittable field whose right edge is
    // at or past x wins, so a click on a literal goes to the field on its right. Example: fields
    // ending at 20 and 45 with a literal between them; a click at x 25 gives the second field.
    int x = point.x + m_nScroll;
    int nLast = -1;
    for (int i = m_nFixed; i < m_gadgets.GetSize(); i++)
    {
        if ((Gadget(i)->GetStyle() & kHittable) == 0)
            continue;
        if (Gadget(i)->GetRect().right >= x)
            return i;
        nLast = i;
    }
    // A click past the last field gives the last hittable one; with none hittable, m_nFixed is
    // returned if any non-fixed gadget exists, else -1.
    if (nLast < 0 && m_gadgets.GetSize() > m_nFixed)
        nLast = m_nFixed;
    return nLast;
}

void SECDateTimeCtrl::InvalidateGadget(SECDTGadget* pGadget, BOOL bUpdateNow)
{
    if (m_hWnd == NULL)
        return;
    CRect rect = pGadget->GetRect();
    // Scrolled gadgets are shifted back into client coordinates before invalidating.
    if ((pGadget->GetStyle() & SECDT_RIGHTALIGN) == 0)
        rect.OffsetRect(-m_nScroll, 0);
    InvalidateRect(&rect, TRUE);
    if (bUpdateNow)
        UpdateWindow();
}

void SECDateTimeCtrl::CaptureGadget(SECDTGadget* pGadget, BOOL bCapture)
{
    // While m_pCapture is set, WindowProc sends mouse moves, button-ups and WM_CANCELMODE to that
    // gadget.
    if (bCapture)
    {
        SetCapture();
        m_pCapture = pGadget;
    }
    else
    {
        m_pCapture = NULL;
        ::ReleaseCapture();
    }
}

CString SECDateTimeCtrl::BuildText() const
{
    CString strText;
    // Every gadget's text joins in list order, fixed gadgets included.
    for (int i = 0; i < m_gadgets.GetSize(); i++)
    {
        CString strPart;
        Gadget(i)->GetText(strPart);
        strText += strPart;
    }
    return strText;
}

LRESULT SECDateTimeCtrl::GetText(int nMax, LPTSTR lpszBuffer) const
{
    // An invalid value or a zero-sized buffer yields no text and writes nothing.
    if (m_value.GetStatus() != COleDateTime::valid || nMax <= 0)
        return 0;
    CString strText = BuildText();
    int nLength = strText.GetLength();
    if (nLength > nMax - 1)
    {
        // Whole characters only: a lead byte without its trail byte goes.
        nLength = 0;
        LPCTSTR p = strText;
        while (p[nLength] != 0)
        {
            // A lead byte counts two together with its trail byte. Example: nMax 4 and "ab"
            // followed by a two-byte character: a and b fit, the pair would reach 4 > 3, so 2 is
            // returned.
            int nChar = ::IsDBCSLeadByte((BYTE)p[nLength]) && p[nLength + 1] != 0 ? 2 : 1;
            if (nLength + nChar > nMax - 1)
                break;
            nLength += nChar;
        }
    }
    memcpy(lpszBuffer, (LPCTSTR)strText, nLength);
    lpszBuffer[nLength] = 0;
    // The count excludes the terminator, as WM_GETTEXT expects.
    return nLength;
}

void SECDateTimeCtrl::Draw(CDC* pDC)
{
    CRect clip;
    pDC->GetClipBox(&clip);
    // Fills only the part being painted, using the colour Paint read back after the parent's
    // reply.
    pDC->FillSolidRect(&clip, m_clrBk);
    HGDIOBJ hOldFont = ::SelectObject(pDC->GetSafeHdc(), m_hFont);
    for (int i = 0; i < m_nFixed; i++)
    {
        SECDTGadget* pGadget = Gadget(i);
        if (pDC->RectVisible(&pGadget->GetRect()))
        {
            pGadget->Draw(pDC);
            // Each drawn fixed gadget is cut from the clip so scrolled fields cannot paint under
            // it.
            pDC->ExcludeClipRect(&pGadget->GetRect());
        }
    }
    // Shifting the viewport lets fields draw and be clip-tested at their unscrolled layout
    // positions.
    CPoint oldOrigin = pDC->OffsetViewportOrg(-m_nScroll, 0);
    for (int i = m_nFixed; i < m_gadgets.GetSize(); i++)
    {
        SECDTGadget* pGadget = Gadget(i);
        if (pDC->RectVisible(&pGadget->GetRect()))
            pGadget->Draw(pDC);
    }
    pDC->SetViewportOrg(oldOrigin);
    ::SelectObject(pDC->GetSafeHdc(), hOldFont);
}

BOOL SECDateTimeCtrl::DrawsOwnEdge() const
{
    // The control paints its own two-pixel client edge only when g_sysColors.m_bWin4 is false and
    // WS_EX_CLIENTEDGE is set; WM_NCCALCSIZE and WM_NCPAINT both ask this.
    return !g_sysColors.m_bWin4 && (GetExStyle() & WS_EX_CLIENTEDGE) != 0;
}

void SECDateTimeCtrl::PaintOwnEdge()
{
    CWindowDC dc(this);
    CRect rect;
    GetWindowRect(&rect);
    // Window rectangle moved to the window DC's origin.
    rect.OffsetRect(-rect.left, -rect.top);
    dc.Draw3dRect(&rect, g_sysColors.m_clrBtnShadow, g_sysColors.m_clrBtnHilite);
    // Two one-pixel rings, matching the two pixels WM_NCCALCSIZE takes off the client area.
    rect.DeflateRect(1, 1);
    dc.Draw3dRect(&rect, g_sysColors.m_clrWindowFrame, g_sysColors.m_clrBtnFace);
}

void SECDateTimeCtrl::Paint()
{
    CPaintDC dc(this);
    BOOL bEnabled = IsWindowEnabled();
    // Defaults come from system colours, with m_nDisabledBk and m_nDisabledText used as
    // GetSysColor indexes when disabled.
    dc.SetBkColor(bEnabled ? g_sysColors.m_clrWindow : ::GetSysColor(m_nDisabledBk));
    dc.SetTextColor(bEnabled ? g_sysColors.m_clrWindowText : ::GetSysColor(m_nDisabledText));
    HWND hParent = ::GetParent(m_hWnd);
    // The parent may change the DC colours in its WM_CTLCOLOR handler; the brush it returns is not
    // used, only the colours read back below.
    if (hParent != NULL)
        ::SendMessage(hParent, bEnabled ? WM_CTLCOLOREDIT : WM_CTLCOLORSTATIC, (WPARAM)dc.GetSafeHdc(),
                      (LPARAM)m_hWnd);
    // Kept in members because the memory DC below starts without these colours.
    m_clrBk = dc.GetBkColor();
    m_clrText = dc.GetTextColor();

    CRect client;
    GetClientRect(&client);
    CDC memDC;
    CBitmap bitmap;
    // Draws off-screen and copies once to avoid flicker; if the DC or bitmap cannot be made, it
    // draws straight to the screen.
    if (!memDC.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, client.Width(), client.Height()))
    {
        Draw(&dc);
        return;
    }
    CBitmap* pOld = memDC.SelectObject(&bitmap);
    memDC.IntersectClipRect(&client);
    Draw(&memDC);
    dc.BitBlt(0, 0, client.Width(), client.Height(), &memDC, 0, 0, SRCCOPY);
    memDC.SelectObject(pOld);
}

BOOL SECDateTimeCtrl::KeyDown(UINT nChar)
{
    // Every key is claimed (TRUE), so none reaches the default window procedure.
    switch (nChar)
    {
    case VK_LEFT:
        MoveToField(NextField(m_nCurrent, -1));
        return TRUE;
    case VK_RIGHT:
        MoveToField(NextField(m_nCurrent, 1));
        return TRUE;
    case VK_F4:
        // F4 opens the calendar only with SEC_DTS_DROPDOWN but is swallowed either way.
        if (m_dwCtrlStyle & SEC_DTS_DROPDOWN)
            OnDropDown(0, 0, 0);
        return TRUE;
    default:
        if (Gadget(m_nCurrent) != NULL)
            Gadget(m_nCurrent)->OnKeyDown(nChar);
        return TRUE;
    }
}

BOOL SECDateTimeCtrl::Char(UINT nChar)
{
    SECDTGadget* pNext = Gadget(m_nCurrent + 1);
    // When the gadget after the current field is a literal, typing its one-character separator
    // (spaces trimmed) jumps to the next field instead of reaching the field; a blank literal
    // answers to space. Example: in format d/MM with the day current, typing / moves to the month.
    // Fixed current gadgets are excluded.
    if (pNext != NULL && pNext->GetID() == SECDT_LITERAL && m_nCurrent >= m_nFixed)
    {
        CString strText;
        pNext->GetText(strText);
        CString strTrimmed = strText;
        strTrimmed.TrimLeft();
        strTrimmed.TrimRight();
        BOOL bBlank = strTrimmed.IsEmpty();
        if ((nChar == ' ' && bBlank) || (strTrimmed.GetLength() == 1 && (UINT)(BYTE)strTrimmed[0] == nChar))
        {
            MoveToField(NextField(m_nCurrent, 1));
            return TRUE;
        }
    }
    if (Gadget(m_nCurrent) != NULL)
        Gadget(m_nCurrent)->OnChar(nChar);
    return TRUE;
}

void SECDateTimeCtrl::LButtonDown(UINT nFlags, CPoint point)
{
    int nHit = HitTest(point);
    SECDTGadget* pHit = Gadget(nHit);
    if (pHit == NULL)
        return;
    BOOL bFocusable = (pHit->GetStyle() & SECDT_FOCUSABLE) != 0;
    // When unfocused, m_nCurrent is set directly before SetFocus, because the WM_SETFOCUS handler
    // marks Gadget(m_nCurrent); this way the clicked field is the one it marks.
    if (::GetFocus() != m_hWnd)
    {
        if (bFocusable)
        {
            m_nCurrent = nHit;
            ScrollIntoView(nHit);
        }
        SetFocus();
    }
    else if (bFocusable && nHit != m_nCurrent)
        MoveToField(nHit);
    if (pHit->GetStyle() & SECDT_CLICKABLE)
    {
        // Clickable gadgets get the point in the coordinates of their own rectangle: layout
        // coordinates unless they are right-aligned.
        if ((pHit->GetStyle() & SECDT_RIGHTALIGN) == 0)
            point.x += m_nScroll;
        pHit->OnLButtonDown(nFlags, point);
    }
}

BOOL SECDateTimeCtrl::OnGadgetNotify(int nCode, int nID, int nValue)
{
    // Typing notifications are left unhandled (FALSE).
    if (nCode == SECDT_TYPING)
        return FALSE;
    switch (nID)
    {
    case SECDT_HOUR12: case SECDT_HOUR24: return OnHourNotify(nCode, nID, nValue);
    case SECDT_MINUTE: return OnMinuteNotify(nCode, nID, nValue);
    case SECDT_SECOND: return OnSecondNotify(nCode, nID, nValue);
    case SECDT_AMPM: return OnAmPmNotify(nCode, nID, nValue);
    case SECDT_DAY: case SECDT_DAYNAME: return OnDayNotify(nCode, nID, nValue);
    case SECDT_MONTH: case SECDT_MONTHNAME: return OnMonthNotify(nCode, nID, nValue);
    case SECDT_YEAR2: case SECDT_YEAR4: return OnYearNotify(nCode, nID, nValue);
    case SECDT_BUTTON: return OnDropDown(nCode, nID, nValue);
    // The spin has no value of its own: its code is replayed as if the current field had sent it,
    // so spinning on the minute field steps the minute. Nothing happens when the current gadget is
    // fixed or missing, which also limits the recursion to one level.
    case SECDT_SPIN:
    {
        SECDTGadget* pCurrent = Gadget(m_nCurrent);
        if (pCurrent == NULL || pCurrent->GetID() == SECDT_BUTTON || pCurrent->GetID() == SECDT_SPIN)
            return FALSE;
        return OnGadgetNotify(nCode, pCurrent->GetID(), nValue);
    }
    default:
        return FALSE;
    }
}

SECPopupCalendar* SECDateTimeCtrl::CreatePopupCalendar()
{
    // Callers must call DeletePopup first; OnDropDown does.
    m_pPopup = new SECPopupCalendar;
    return m_pPopup;
}

BOOL SECDateTimeCtrl::OnDropDown(int nCode, int nID, int nValue)
{
    (void)nCode;
    (void)nID;
    (void)nValue;
    // Ends any interaction in the current gadget before the popup appears.
    if (Gadget(m_nCurrent) != NULL)
        Gadget(m_nCurrent)->OnCancelMode();
    // Only one popup exists at a time.
    DeletePopup();
    SECPopupCalendar* pPopup = CreatePopupCalendar();
    pPopup->SetDeactivateMode(0);
    pPopup->SetCalendarStyle(pPopup->GetCalendarStyle() | SECCAL_OTHERMONTHSELECT | SECCAL_CLICKSELECTS);
    pPopup->SetOtherMonthFlags(pPopup->GetOtherMonthFlags() | 0x102);
    // Shows the month of the current value with that day selected.
    pPopup->SetDisplayDate(m_value, FALSE);
    pPopup->SelectDate(m_value, TRUE);
    CRect anchor;
    // The control's screen rectangle is the popup's anchor.
    GetWindowRect(&anchor);
    // A failed Create leaves no popup behind, yet the drop-down still reports TRUE.
    if (!pPopup->Create(WS_POPUP | WS_VISIBLE | WS_THICKFRAME | 1, anchor, this, 0))
        DeletePopup();
    return TRUE;
}

void SECDateTimeCtrl::DeletePopup()
{
    SECPopupCalendar* pPopup = m_pPopup;
    // Cleared before the delete, so any code reached during the delete already sees no popup.
    m_pPopup = NULL;
    delete pPopup;
}

void SECDateTimeCtrl::TakePopupDate()
{
    if (m_pPopup == NULL)
        return;
    if (m_pPopup->HasSelection())
    {
        COleDateTime chosen = m_pPopup->GetSelectedDate();
        COleDateTime candidate;
        // The picked date keeps the current time of day. COleDateTime::SetDateTime returns 0 on
        // success; the candidate must then differ from the value, pass this class's own Validate
        // at level 0 (the qualified call bypasses overrides), and not be vetoed by OnChanging.
        if (candidate.SetDateTime(chosen.GetYear(), chosen.GetMonth(), chosen.GetDay(), m_value.GetHour(),
                                  m_value.GetMinute(), m_value.GetSecond()) == 0 &&
            candidate != m_value && SECDateTimeCtrl::Validate(candidate, 0) && OnChanging(candidate))
        {
            ApplyValue(candidate);
            NotifyChange();
        }
    }
    // The popup is closed whether or not the date was taken.
    DeletePopup();
}

LRESULT SECDateTimeCtrl::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // Keyboard messages are handled only when gadgets exist, that is, after Create.
    BOOL bGadgets = m_gadgets.GetSize() > 0;
    switch (message)
    {
    case WM_PAINT:
        Paint();
        return 0;
    case WM_ERASEBKGND:
        // Draw fills the background itself, so erasing is skipped to avoid flicker.
        return 1;
    case WM_GETTEXT:
        // wParam is the buffer size in characters.
        return GetText((int)wParam, (LPTSTR)lParam);
    case WM_GETTEXTLENGTH:
    {
        // The length comes from a real copy into a 1024-byte buffer, so it never exceeds 1023.
        char buffer[1024];
        return GetText(sizeof(buffer), buffer);
    }
    case WM_GETDLGCODE:
        // Asks the dialog to leave arrows and characters to the control instead of using them for
        // navigation.
        if (bGadgets)
            return DLGC_WANTARROWS | DLGC_WANTCHARS;
        break;
    case WM_KEYDOWN:
        if (bGadgets && KeyDown((UINT)wParam))
            return 0;
        break;
    case WM_SYSKEYDOWN:
        // Alt+Down opens the calendar like F4 and is swallowed even without the drop-down style.
        if (bGadgets && wParam == VK_DOWN)
        {
            if (m_dwCtrlStyle & SEC_DTS_DROPDOWN)
                OnDropDown(0, 0, 0);
            return 0;
        }
        break;
    case WM_CHAR:
        if (bGadgets && Char((UINT)wParam))
            return 0;
        break;
    case WM_LBUTTONDOWN:
    case WM_LBUTTONDBLCLK:
        // Coordinates are signed 16-bit values; a double-click acts like a fresh press.
        LButtonDown((UINT)wParam, CPoint((short)LOWORD(lParam), (short)HIWORD(lParam)));
        return 0;
    case WM_LBUTTONUP:
    case WM_MOUSEMOVE:
        // Without a capturing gadget these go to the default procedure.
        if (m_pCapture != NULL)
        {
            CPoint point((short)LOWORD(lParam), (short)HIWORD(lParam));
            if ((m_pCapture->GetStyle() & SECDT_RIGHTALIGN) == 0)
                point.x += m_nScroll;
            if (message == WM_LBUTTONUP)
                m_pCapture->OnLButtonUp((UINT)wParam, point);
            else
                m_pCapture->OnMouseMove((UINT)wParam, point);
            return 0;
        }
        break;
    case WM_CANCELMODE:
        if (m_pCapture != NULL)
        {
            m_pCapture->OnCancelMode();
            return 0;
        }
        break;
    case WM_SETFOCUS:
    {
        // Default handling runs first, and the parent hears EN_SETFOCUS before the current field
        // is marked.
        LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        SendToParent(EN_SETFOCUS);
        if (Gadget(m_nCurrent) != NULL)
            Gadget(m_nCurrent)->SetCurrent(TRUE);
        return lResult;
    }
    case WM_KILLFOCUS:
    {
        // The field is unmarked before the parent hears EN_KILLFOCUS.
        LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        if (Gadget(m_nCurrent) != NULL)
            Gadget(m_nCurrent)->SetCurrent(FALSE);
        SendToParent(EN_KILLFOCUS);
        return lResult;
    }
    case WM_NCCALCSIZE:
        if (DrawsOwnEdge())
        {
            // The client area, first in the parameters, loses the edge.
            ::InflateRect((LPRECT)lParam, -2, -2);
            return 0;
        }
        break;
    case WM_NCPAINT:
        if (DrawsOwnEdge())
        {
            PaintOwnEdge();
            return 0;
        }
        break;
    case WM_ENABLE:
        Invalidate(FALSE);
        return 0;
    case WM_SETFONT:
        // A NULL font means the system font, as in Create.
        m_hFont = (HFONT)wParam != NULL ? (HFONT)wParam : (HFONT)::GetStockObject(SYSTEM_FONT);
        LayoutGadgets();
        Invalidate(FALSE);
        return 0;
    case WM_SIZE:
    {
        // Layout follows the base handling, once the new client size applies.
        LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
        LayoutGadgets();
        Invalidate(FALSE);
        return lResult;
    }
    case WM_SETTINGCHANGE:
        // The format and names come from locale settings, so the gadgets are parsed again.
        RebuildGadgets();
        return 0;
    case WM_SYSCOLORCHANGE:
        // The shared colour cache is refreshed before each gadget reacts; the message then reaches
        // the default procedure as well.
        g_sysColors.UpdateSysColors();
        for (int i = 0; i < m_gadgets.GetSize(); i++)
            Gadget(i)->OnSysColorChange();
        break;
    case WM_DESTROY:
        // Capture and popup are released while the window still exists.
        CancelInteraction();
        break;
    // The popup calendar reports a choice or a cancellation with these two messages.
    case SECCAL_CHOSEN:
        TakePopupDate();
        return 0;
    case SECCAL_CANCELLED:
        DeletePopup();
        return 0;
    }
    return CWnd::WindowProc(message, wParam, lParam);
}
