/*
 * Implements the buttons a custom toolbar holds: a plain image button, a text button that drops a
 * menu, an icon button that drops the active MDI child's system menu, and a minimize/restore/close
 * caption strip. Each kind has a static SECBtnClass whose factory creates a new button of that
 * kind. Presses run as PressStart, then PressTrack while the pointer moves, then PressEnd or
 * PressAbort; the result is kept in the TBBS_PRESSED bit of m_nStyle. Draw builds the button
 * off-screen in a shared SECBtnDrawContext: frame, image and state overlays through a monochrome
 * mask, then optional transparency, then one blit to the target.
 */
#include <frames/bmpmgr.h>
#include <frames/syscolors.h>
#include <frames/tbmanager.h>
#include <frames/toolbar.h>
#include <frames/toolbarbtn.h>

#include <mbstring.h>

namespace
{
// Raster operations of the state paints: the brush where the source is 0
// (PSDPxax), the brush where it is 1 (DSPDxax), and D AND NOT S.
const DWORD kRopBrushOnZero = 0xB8074A;
const DWORD kRopBrushOnOne = 0xE20746;
const DWORD kRopAndNotSource = 0x220326;

template <class T>
SECStdBtn* CreateKind()
{
    // Heap object of the kind T; SECBtnClass::CreateButton calls it through pfnCreate.
    return new T;
}

// The active MDI child of the frame that docks pToolBar, or NULL.
CWnd* ActiveMdiChild(SECCustomToolBar* pToolBar)
{
    // The dock site comes first; the parent frame is used only when the bar has none.
    CFrameWnd* pFrame = pToolBar->m_pDockSite != NULL ? pToolBar->m_pDockSite : pToolBar->GetParentFrame();
    // Returns NULL when the frame is not an MDI frame, so caption buttons on an SDI frame do
    // nothing.
    auto* pMdiFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, pFrame);
    return pMdiFrame != NULL ? pMdiFrame->MDIGetActive() : NULL;
}
}  // namespace

const SECBtnClass SECStdBtn::s_class = { &CreateKind<SECStdBtn> };
const SECBtnClass SECTBMenuBtn::s_class = { &CreateKind<SECTBMenuBtn> };
const SECBtnClass SECCapMenuBtn::s_class = { &CreateKind<SECCapMenuBtn> };
const SECBtnClass SECBtnCaption::s_class = { &CreateKind<SECBtnCaption> };
BOOL SECStdBtn::s_bNotifying = FALSE;

SECStdBtn* SECBtnClass::CreateButton() const
{
    try
    {
        // Yields NULL when there is no factory or construction throws, so callers test for NULL
        // instead of catching.
        return pfnCreate != NULL ? pfnCreate() : NULL;
    }
    catch (...)
    {
        return NULL;
    }
}

// ------------------------------------------------------------ draw context

SECBtnDrawContext::SECBtnDrawContext()
{
    // All three memory DCs must exist for painting to work, so a failure in any one throws before
    // the brush is built.
    if (!m_dcMask.CreateCompatibleDC(NULL) || !m_dcImage.CreateCompatibleDC(NULL) ||
        !m_dcButton.CreateCompatibleDC(NULL))
        AfxThrowResourceException();
    RebuildDitherBrush();
    // RebuildDitherBrush keeps the old brush when it fails; right after construction there is no
    // old brush, so a NULL handle here means it failed.
    if (m_brDither.m_hObject == NULL)
        AfxThrowResourceException();
}

SECBtnDrawContext::~SECBtnDrawContext()
{
    // Restores the DCs' original bitmaps and frees the per-paint bitmaps before the DCs themselves
    // go away.
    EndPaint();
}

void SECBtnDrawContext::RebuildDitherBrush()
{
    // Rows alternate 0x55 and 0xAA; 0 bits face, 1 bits highlight.
    static const WORD kPattern[8] = { 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA, 0x5555, 0xAAAA };
    // Eight rows of two bytes each; a one-bit 8x8 bitmap needs rows padded to a WORD, so only the
    // low byte of each entry is drawn.
    HBITMAP hPattern = ::CreateBitmap(8, 8, 1, 1, kPattern);
    // Bitmaps are made compatible with the screen DC, because one made compatible with a fresh
    // memory DC would be monochrome.
    HDC hScreen = ::GetDC(NULL);
    HBITMAP hColour = ::CreateCompatibleBitmap(hScreen, 8, 8);
    HDC hFrom = ::CreateCompatibleDC(hScreen);
    HDC hTo = ::CreateCompatibleDC(hScreen);
    ::ReleaseDC(NULL, hScreen);
    HBRUSH hBrush = NULL;
    // The pattern and colour bitmaps and both DCs are freed on every path below, whether or not
    // the brush was made.
    if (hPattern != NULL && hColour != NULL && hFrom != NULL && hTo != NULL)
    {
        // A monochrome source takes the target's text colour for 0 bits and
        // its background colour for 1 bits.
        HGDIOBJ hOldFrom = ::SelectObject(hFrom, hPattern);
        HGDIOBJ hOldTo = ::SelectObject(hTo, hColour);
        ::SetTextColor(hTo, g_sysColors.m_clrBtnFace);
        ::SetBkColor(hTo, g_sysColors.m_clrBtnHilite);
        ::BitBlt(hTo, 0, 0, 8, 8, hFrom, 0, 0, SRCCOPY);
        ::SelectObject(hFrom, hOldFrom);
        ::SelectObject(hTo, hOldTo);
        // Face and highlight colours are copied into the brush now, so it reflects g_sysColors
        // only as of the last call.
        hBrush = ::CreatePatternBrush(hColour);
    }
    for (HDC hDC : { hFrom, hTo })
    {
        if (hDC != NULL)
            ::DeleteDC(hDC);
    }
    for (HBITMAP hBitmap : { hPattern, hColour })
    {
        if (hBitmap != NULL)
            ::DeleteObject(hBitmap);
    }
    // On failure the existing brush stays in place, so a rebuild can never leave the context
    // without a dither.
    if (hBrush == NULL)
        return;
    m_brDither.DeleteObject();
    m_brDither.Attach(hBrush);
}

BOOL SECBtnDrawContext::BeginPaint(int cx, int cy)
{
    // Frees any bitmaps from a previous call that was not closed with EndPaint.
    EndPaint();
    HDC hScreen = ::GetDC(NULL);
    // Full-colour bitmap that the button is composed in, at the origin, before BlitToTarget copies
    // it out.
    m_hButton = ::CreateCompatibleBitmap(hScreen, cx, cy);
    ::ReleaseDC(NULL, hScreen);
    // One-bit mask the same size; CreateMask and PaintTransparent fill it.
    m_hMask = ::CreateBitmap(cx, cy, 1, 1, NULL);
    if (m_hButton == NULL || m_hMask == NULL)
    {
        // Releases whichever bitmap was created, so a FALSE return leaves no bitmap selected or
        // allocated.
        EndPaint();
        return FALSE;
    }
    m_hOldButton = ::SelectObject(m_dcButton, m_hButton);
    m_hOldMask = ::SelectObject(m_dcMask, m_hMask);
    // Records the size the bitmaps cover; the button's m_cx and m_cy must fit inside it, since
    // drawing is clipped to it.
    m_size = CSize(cx, cy);
    return TRUE;
}

// Safe to call repeatedly: every handle is checked and then cleared.
void SECBtnDrawContext::EndPaint()
{
    if (m_hOldButton != NULL)
        ::SelectObject(m_dcButton, m_hOldButton);
    if (m_hOldMask != NULL)
        ::SelectObject(m_dcMask, m_hOldMask);
    // The image bitmap is only put back out of its DC, never deleted; it came from SelectImage
    // rather than from BeginPaint.
    if (m_hOldImage != NULL)
        ::SelectObject(m_dcImage, m_hOldImage);
    if (m_hButton != NULL)
        ::DeleteObject(m_hButton);
    if (m_hMask != NULL)
        ::DeleteObject(m_hMask);
    m_hButton = m_hMask = m_hImage = NULL;
    m_hOldButton = m_hOldMask = m_hOldImage = NULL;
}

// Selecting the same bitmap again costs nothing.
void SECBtnDrawContext::SelectImage(HBITMAP hBitmap)
{
    if (hBitmap == m_hImage)
        return;
    HGDIOBJ hOld = ::SelectObject(m_dcImage, hBitmap);
    // Only the first selection's displaced bitmap is kept, so EndPaint restores the DC's original
    // one, not an earlier image.
    if (m_hOldImage == NULL)
        m_hOldImage = hOld;
    m_hImage = hBitmap;
}

// ------------------------------------------------------------ plain button

SECStdBtn::SECStdBtn()
    : m_nID(0), m_nImage(0), m_nStyle(0), m_x(-1), m_y(-1), m_cx(23), m_cy(22), m_nType(kPlain), m_pToolBar(NULL)
{
}

// Each subclass overrides this to return its own static class, so a button can create another of
// its own kind.
const SECBtnClass* SECStdBtn::GetButtonClass() const
{
    return &s_class;
}

void SECStdBtn::AttachToolBar(SECCustomToolBar* pToolBar)
{
    m_pToolBar = pToolBar;
    // The size depends on the bar's image size, so it is recomputed whenever the bar changes.
    RecalcSize();
}

void SECStdBtn::Setup(SECCustomToolBar* pToolBar, const UINT_PTR* pParams)
{
    (void)pParams;
    // The plain button takes no parameters.
    AttachToolBar(pToolBar);
}

CSize SECStdBtn::ImageSize() const
{
    // Without a bar, the 16x15 default gives the constructor's 23x22 size through RecalcSize.
    return m_pToolBar != NULL ? m_pToolBar->GetImageSize() : CSize(16, 15);
}

void SECStdBtn::Invalidate(BOOL bErase)
{
    // Does nothing before the bar's window exists.
    if (m_pToolBar != NULL && m_pToolBar->m_hWnd != NULL)
    {
        CRect rect = GetRect();
        m_pToolBar->InvalidateRect(&rect, bErase);
    }
}

void SECStdBtn::RecalcSize()
{
    CSize image = ImageSize();
    // Example with a 16x15 image: a button is 23x22 and a separator is (16+8)/3 = 8 wide.
    m_cx = (m_nStyle & TBBS_SEPARATOR) ? (image.cx + 8) / 3 : image.cx + 7;
    m_cy = image.cy + 7;
    if (m_pToolBar != NULL)
        m_pToolBar->RaiseWidestButton(m_cx);
}

void SECStdBtn::ApplyStyleChange(int nCode, const UINT* pData)
{
    if (nCode != kBtnStyleChange)
        return;
    // pData[0] holds bits to set and pData[1] bits to clear; clearing runs first, so a bit in both
    // ends up set.
    SetStyle((m_nStyle & ~pData[1]) | pData[0]);
    Invalidate();
}

INT_PTR SECStdBtn::ToolHit(CPoint point, TOOLINFO* pTI) const
{
    (void)point;
    if (pTI != NULL)
    {
        pTI->uFlags = 0;
        // The tool id is the command id, and its text is asked for later through
        // LPSTR_TEXTCALLBACK.
        pTI->hwnd = m_pToolBar->GetSafeHwnd();
        pTI->uId = m_nID;
        pTI->rect = GetRect();
        pTI->lpszText = LPSTR_TEXTCALLBACK;
    }
    return m_nID;
}

LRESULT SECStdBtn::Notify(int nCode, UINT_PTR a, UINT_PTR b)
{
    // The toolbar notification header, extended with the button's index and two caller values, is
    // zeroed first so unset fields are predictable.
    SECBtnNotifyRecord record = {};
    CWnd* pOwner = m_pToolBar->GetOwnerWnd();
    record.tb.hdr.hwndFrom = m_pToolBar->m_hWnd;
    record.tb.hdr.idFrom = m_pToolBar->GetDlgCtrlID();
    record.tb.hdr.code = (UINT)nCode;
    record.tb.iItem = (int)m_nID;
    record.nIndex = m_pToolBar->FindButton(this);
    record.a = a;
    record.b = b;
    // SendMessage returns only after the owner has handled it, so a pointer to this stack record
    // is valid for the whole call. Returns 0 when there is no owner.
    return pOwner != NULL ? pOwner->SendMessage(WM_NOTIFY, record.tb.hdr.idFrom, (LPARAM)&record) : 0;
}

// ---------------------------------------------------------------- presses

BOOL SECStdBtn::PressStart(int x, int y)
{
    (void)x;
    (void)y;
    // A disabled button never starts a press.
    if (m_nStyle & TBBS_DISABLED)
        return FALSE;
    if (!(m_nStyle & TBBS_DROPDOWN))
    {
        m_nStyle |= TBBS_PRESSED;
        // TRUE: the press stays held until PressEnd or PressAbort.
        return TRUE;
    }
    // A drop-down button shows itself pressed while its owner drops the menu.
    m_nStyle |= TBBS_PRESSED;
    Invalidate();
    // Paints the pressed look now, because the owner may show a modal menu before this returns.
    m_pToolBar->UpdateWindow();
    // The static flag is set only while the drop-down notification runs, so other code can tell it
    // is inside one.
    s_bNotifying = TRUE;
    Notify(TBN_DROPDOWN, 0, 0);
    s_bNotifying = FALSE;
    // The press ends as soon as the owner returns, so FALSE tells the caller there is no press to
    // track.
    m_nStyle &= ~TBBS_PRESSED;
    Invalidate();
    m_pToolBar->RefreshHotTracking();
    return FALSE;
}

void SECStdBtn::PressTrack(int x, int y)
{
    // The button looks pressed only while the pointer is over it; leaving and re-entering toggles
    // it.
    if (Contains(x, y))
        m_nStyle |= TBBS_PRESSED;
    else
        m_nStyle &= ~TBBS_PRESSED;
}

void SECStdBtn::PressAbort()
{
    m_nStyle &= ~TBBS_PRESSED;
    Invalidate();
}

UINT SECStdBtn::PressEnd(int x, int y)
{
    // The pressed look always ends here, whether or not the release counts.
    m_nStyle &= ~TBBS_PRESSED;
    // Released outside the button: returns 0, meaning no command.
    if (!Contains(x, y))
        return 0;
    // A check box flips state only when enabled and the bar has a manager.
    if ((m_nStyle & TBBS_CHECKBOX) && !(m_nStyle & TBBS_DISABLED) && m_pToolBar->GetManager() != NULL)
    {
        UINT data[2];
        if (m_nStyle & TBBS_CHECKED)
        {
            // Checked: clear both checked and indeterminate.
            data[0] = 0;
            data[1] = TBBS_CHECKED | TBBS_INDETERMINATE;
        }
        else
        {
            // Unchecked or indeterminate: set checked and clear indeterminate.
            data[0] = TBBS_CHECKED;
            data[1] = TBBS_INDETERMINATE;
        }
        m_pToolBar->ApplyStyleChange(m_nID, kBtnStyleChange, data);
    }
    // The command id is returned whether or not the check state changed.
    return m_nID;
}

// --------------------------------------------------------------- painting

void SECStdBtn::Draw(CDC* pDC, SECBtnDrawContext& context)
{
    CRect rect = GetRect();
    // Skips all work when the button lies outside the clip region.
    if (!pDC->RectVisible(&rect))
        return;
    // A separator draws straight to the target and never uses the off-screen bitmaps.
    if (PaintSeparator(pDC))
        return;
    // Order matters: image, then frame and state overlays, then transparency over the finished
    // face, then the customize mark, then the copy out.
    SelectImage(context);
    PaintState(context);
    PaintTransparent(pDC, context);
    PaintSelection(&context.m_dcButton);
    BlitToTarget(pDC, context);
}

void SECStdBtn::SelectImage(SECBtnDrawContext& context)
{
    HBITMAP hBitmap = NULL;
    int nIndex = 0;
    SECBmpMgr* pBmpMgr = m_pToolBar->GetBmpMgr();
    // Without an image, the previous bitmap and m_nImage stay as they were.
    if (pBmpMgr != NULL && pBmpMgr->GetImage(m_nID, hBitmap, nIndex) && hBitmap != NULL)
    {
        context.SelectImage(hBitmap);
        // The index picks a cell in a horizontal strip; cells start at image width times index.
        m_nImage = nIndex;
    }
}

void SECStdBtn::PaintState(SECBtnDrawContext& context)
{
    // The frame is drawn at the context origin, not at m_x and m_y; PaintFrame then narrows these
    // values to the inside of the border.
    int x = 0, y = 0, cx = m_cx, cy = m_cy;
    if (m_pToolBar->GetCustomizeMode() != 0)
    {
        // In customize mode the frame is drawn as if unpressed and no state overlay is added.
        PaintFrame(context, TRUE, x, y, cx, cy, -1);
        return;
    }
    PaintFrame(context, FALSE, x, y, cx, cy, -1);
    // A pressed button shows only its sunken frame and shifted image.
    if (m_nStyle & TBBS_PRESSED)
        return;
    // Disabled wins over checked, and checked wins over indeterminate.
    if (m_nStyle & TBBS_DISABLED)
        PaintDisabled(context, x, y, cx, cy);
    else if (m_nStyle & TBBS_CHECKED)
        PaintChecked(context, x, y, cx, cy);
    else if (m_nStyle & TBBS_INDETERMINATE)
        PaintMixed(context, x, y, cx, cy);
}

BOOL SECStdBtn::PaintBorders(CDC& dc, BOOL bIgnorePressed, CRect& rect)
{
    BOOL bCool = m_pToolBar->IsCoolLook();
    // Checked buttons are drawn sunken like pressed ones unless the caller asks to ignore the
    // pressed state.
    BOOL bDown = !bIgnorePressed && (m_nStyle & (TBBS_PRESSED | TBBS_CHECKED)) != 0;
    if (!bDown)
    {
        if (!bCool)
        {
            dc.Draw3dRect(&rect, g_sysColors.m_clrBtnHilite, g_sysColors.m_clrWindowFrame);
            // Classic raised frame: two rings, highlight/frame then face/shadow.
            rect.DeflateRect(1, 1);
            dc.Draw3dRect(&rect, g_sysColors.m_clrBtnFace, g_sysColors.m_clrBtnShadow);
            rect.DeflateRect(1, 1);
        }
        else
        {
            // Flat look shows a raised outline only while hot, and never when pressed is ignored.
            if ((m_nStyle & TBBS_HOT) && !bIgnorePressed)
                dc.Draw3dRect(&rect, g_sysColors.m_clrBtnHilite, g_sysColors.m_clrBtnShadow);
            // The inset is 2 pixels in every branch, so the space inside the border is the same
            // size whatever the look.
            rect.DeflateRect(2, 2);
        }
        return FALSE;
    }
    // Sunken frame: one ring in the flat look, two in the classic look.
    dc.Draw3dRect(&rect, bCool ? g_sysColors.m_clrBtnShadow : g_sysColors.m_clrWindowFrame,
                  g_sysColors.m_clrBtnHilite);
    rect.DeflateRect(1, 1);
    if (!bCool)
        dc.Draw3dRect(&rect, g_sysColors.m_clrBtnShadow, g_sysColors.m_clrBtnFace);
    rect.DeflateRect(1, 1);
    // TRUE makes the image shift down and right by one pixel.
    return TRUE;
}

CPoint SECStdBtn::ImageOrigin(BOOL bDown) const
{
    CSize image = ImageSize();
    int nDown = bDown ? 1 : 0;
    // Example: a 23x22 button with a 16x15 image gives (3,3), or (4,4) when down.
    return CPoint((m_cx - image.cx - 1) / 2 + nDown, (m_cy - image.cy) / 2 + nDown);
}

void SECStdBtn::PaintFrame(SECBtnDrawContext& context, BOOL bIgnorePressed, int& x, int& y, int& cx, int& cy,
                           int nImageWidth)
{
    CSize image = ImageSize();
    // A negative width means use the bar's image width.
    if (nImageWidth < 0)
        nImageWidth = image.cx;
    CDC& dc = context.m_dcButton;
    dc.FillSolidRect(x, y, cx, cy, g_sysColors.m_clrBtnFace);
    CRect rect(x, y, x + cx, y + cy);
    BOOL bDown = PaintBorders(dc, bIgnorePressed, rect);
    CPoint origin = ImageOrigin(bDown);
    // The source x steps through the horizontal image strip by m_nImage cells.
    BlitImage(x + origin.x, y + origin.y, nImageWidth, image.cy, context, nImageWidth * m_nImage, 0);
    // Callers draw the state overlays inside this narrowed rectangle, so they never cover the
    // border.
    x = rect.left;
    y = rect.top;
    cx = rect.Width();
    cy = rect.Height();
}

void SECStdBtn::BlitImage(int x, int y, int cx, int cy, SECBtnDrawContext& context, int sx, int sy)
{
    context.m_dcButton.BitBlt(x, y, cx, cy, &context.m_dcImage, sx, sy, SRCCOPY);
}

void SECStdBtn::CreateMask(SECBtnDrawContext& context, BOOL bDown)
{
    CSize image = ImageSize();
    CPoint origin = ImageOrigin(bDown);
    // Starts all white so pixels outside the image cell count as background.
    context.m_dcMask.PatBlt(0, 0, m_cx, m_cy, WHITENESS);
    COLORREF oldBk = context.m_dcImage.SetBkColor(g_sysColors.m_clrBtnFace);
    // In a colour-to-mono copy, source pixels equal to the background colour become 1 and the rest
    // 0, so this marks face pixels as 1.
    context.m_dcMask.BitBlt(origin.x, origin.y, image.cx, image.cy, &context.m_dcImage, image.cx * m_nImage, 0,
                            SRCCOPY);
    context.m_dcImage.SetBkColor(g_sysColors.m_clrBtnHilite);
    // OR-ing a second pass marks highlight pixels too, so the mask is 0 only on the image's other
    // pixels.
    context.m_dcMask.BitBlt(origin.x, origin.y, image.cx, image.cy, &context.m_dcImage, image.cx * m_nImage, 0,
                            SRCPAINT);
    context.m_dcImage.SetBkColor(oldBk);
}

void SECStdBtn::PrepareMaskBlits(CDC& dc)
{
    // The mask's 0 bits come through as black and its 1 bits as white.
    dc.SetTextColor(RGB(0, 0, 0));
    dc.SetBkColor(RGB(255, 255, 255));
}

void SECStdBtn::PaintDisabled(SECBtnDrawContext& context, int x, int y, int cx, int cy)
{
    // A disabled checked button uses the down origin to match its sunken frame.
    CreateMask(context, (m_nStyle & TBBS_CHECKED) != 0);
    CDC& dc = context.m_dcButton;
    // Wipes the image so only the embossed outline made from the mask is left.
    dc.FillSolidRect(x, y, cx, cy, g_sysColors.m_clrBtnFace);
    PrepareMaskBlits(dc);
    CBrush hilite(g_sysColors.m_clrBtnHilite);
    CBrush shadow(g_sysColors.m_clrBtnShadow);
    CBrush* pOld = dc.SelectObject(&hilite);
    // Highlight copy one pixel right and down, then the shadow copy on top, gives the embossed
    // look.
    dc.BitBlt(x + 1, y + 1, cx - 1, cy - 1, &context.m_dcMask, x, y, kRopBrushOnZero);
    dc.SelectObject(&shadow);
    dc.BitBlt(x, y, cx, cy, &context.m_dcMask, x, y, kRopBrushOnZero);
    if (m_nStyle & TBBS_CHECKED)
    {
        // The dither only where neither the image nor its emboss is.
        context.m_dcMask.BitBlt(1, 1, m_cx - 1, m_cy - 1, &context.m_dcMask, 0, 0, SRCAND);
        dc.SelectObject(&context.m_brDither);
        dc.BitBlt(x, y, cx, cy, &context.m_dcMask, x, y, kRopBrushOnOne);
    }
    dc.SelectObject(pOld);
}

void SECStdBtn::PaintChecked(SECBtnDrawContext& context, int x, int y, int cx, int cy)
{
    // Always down: a checked frame is drawn sunken, so the image sits shifted by one.
    CreateMask(context, TRUE);
    CDC& dc = context.m_dcButton;
    PrepareMaskBlits(dc);
    CBrush* pOld = dc.SelectObject(&context.m_brDither);
    // Dithers the background around the image and leaves the image pixels untouched.
    dc.BitBlt(x, y, cx, cy, &context.m_dcMask, x, y, kRopBrushOnOne);
    dc.SelectObject(pOld);
}

void SECStdBtn::PaintMixed(SECBtnDrawContext& context, int x, int y, int cx, int cy)
{
    // The mask shift follows the checked bit, so it lines up with where PaintFrame placed the
    // image.
    CreateMask(context, (m_nStyle & TBBS_CHECKED) != 0);
    CDC& dc = context.m_dcButton;
    PrepareMaskBlits(dc);
    CBrush shadow(g_sysColors.m_clrBtnShadow);
    CBrush* pOld = dc.SelectObject(&shadow);
    // Image pixels become shadow and the background becomes dither, so the mixed state shows as a
    // greyed image.
    dc.BitBlt(x, y, cx, cy, &context.m_dcMask, x, y, kRopBrushOnZero);
    dc.SelectObject(&context.m_brDither);
    dc.BitBlt(x, y, cx, cy, &context.m_dcMask, x, y, kRopBrushOnOne);
    dc.SelectObject(pOld);
}

void SECStdBtn::PaintCustomizeMark(CDC* pDC)
{
    CRect rect(0, 0, m_cx, m_cy);
    // Draws only an outline three pixels thick; the inside is left as it is.
    pDC->DrawDragRect(&rect, CSize(3, 3), NULL, CSize(3, 3));
}

void SECStdBtn::PaintSelection(CDC* pDC)
{
    if (m_nStyle & TBBS_CUSTOMSELECTED)
        PaintCustomizeMark(pDC);
}

BOOL SECStdBtn::PaintSeparator(CDC* pDC)
{
    if (!(m_nStyle & TBBS_SEPARATOR))
        return FALSE;
    // Classic look or a wrapped separator leaves an empty gap and draws nothing.
    if (!m_pToolBar->IsCoolLook() || (m_nStyle & TBBS_WRAPPED))
        return TRUE;  // a gap
    DWORD dwEx = m_pToolBar->GetExtendedStyle();
    // Unless the bar is both flat and transparent, the separator's background is painted first.
    if ((dwEx & (CBRS_EX_FLATLOOK | CBRS_EX_TRANSPARENT)) != (CBRS_EX_FLATLOOK | CBRS_EX_TRANSPARENT))
        pDC->FillSolidRect(m_x, m_y, m_cx, m_cy, g_sysColors.m_clrBtnFace);
    // Example with a 16-pixel image: width 8, so the shadow line sits at m_x+4 and the highlight
    // at m_x+5.
    int x = m_x + (ImageSize().cx + 8) / 3 / 2;
    pDC->FillSolidRect(x, m_y, 1, m_cy, g_sysColors.m_clrBtnShadow);
    pDC->FillSolidRect(x + 1, m_y, 1, m_cy, g_sysColors.m_clrBtnHilite);
    return TRUE;
}

void SECStdBtn::PaintTransparent(CDC* pDC, SECBtnDrawContext& context)
{
    DWORD dwEx = m_pToolBar->GetExtendedStyle();
    // Runs only when both flat and transparent bits are set.
    if ((dwEx & (CBRS_EX_FLATLOOK | CBRS_EX_TRANSPARENT)) != (CBRS_EX_FLATLOOK | CBRS_EX_TRANSPARENT))
        return;
    // Face pixels of the button take the bar's background: XOR it in,
    // clear the face pixels, XOR it out again.
    CDC& button = context.m_dcButton;
    COLORREF oldBk = button.SetBkColor(g_sysColors.m_clrBtnFace);
    // With a face background colour, the mask gets 1 on face pixels of the finished button.
    context.m_dcMask.BitBlt(0, 0, m_cx, m_cy, &button, 0, 0, SRCCOPY);
    PrepareMaskBlits(button);
    button.BitBlt(0, 0, m_cx, m_cy, pDC, m_x, m_y, SRCINVERT);
    // Per pixel: face pixels become B, since (F^B) AND NOT 1 is 0 and 0^B is B; other pixels X
    // give X^B^B, which is X.
    button.BitBlt(0, 0, m_cx, m_cy, &context.m_dcMask, 0, 0, kRopAndNotSource);
    // Reads the target at m_x and m_y, so the target must already hold the bar's background there.
    button.BitBlt(0, 0, m_cx, m_cy, pDC, m_x, m_y, SRCINVERT);
    button.SetBkColor(oldBk);
}

void SECStdBtn::BlitToTarget(CDC* pDC, SECBtnDrawContext& context)
{
    // The only write of a non-separator button to the target.
    pDC->BitBlt(m_x, m_y, m_cx, m_cy, &context.m_dcButton, 0, 0, SRCCOPY);
}

// ------------------------------------------------------------ text button

SECTBMenuBtn::SECTBMenuBtn() : m_hMenu(NULL), m_nMenuPos(-1), m_chMnemonic(0), m_nParam(0)
{
    // The type code lets code tell the button kinds apart without checking classes.
    m_nType = kTextMenu;
}

const SECBtnClass* SECTBMenuBtn::GetButtonClass() const
{
    return &s_class;
}

void SECTBMenuBtn::Setup(SECCustomToolBar* pToolBar, const UINT_PTR* pParams)
{
    m_pToolBar = pToolBar;
    if (pParams != NULL)
    {
        // pParams holds the menu, its position, a text pointer or 0, and a value kept in m_nParam.
        m_hMenu = (HMENU)pParams[0];
        m_nMenuPos = (int)(INT_PTR)pParams[1];
        m_strText = pParams[2] != 0 ? (LPCTSTR)pParams[2] : TEXT("");
        m_nParam = pParams[3];
        // The mnemonic is worked out once here, from the new text.
        m_chMnemonic = ExtractMnemonic();
    }
    RecalcSize();
}

TCHAR SECTBMenuBtn::ExtractMnemonic() const
{
    // Example: "&File" gives 'f'; a trailing '&' or no '&' gives 0.
    int nAmp = m_strText.Find('&');
    if (nAmp < 0 || nAmp + 1 >= m_strText.GetLength())
        return 0;
    return (TCHAR)_mbctolower((unsigned char)m_strText[nAmp + 1]);
}

void SECTBMenuBtn::RecalcSize()
{
    CRect rect(0, 0, 0, 0);
    HDC hScreen = ::GetDC(NULL);
    // Measures with the bar's menu font, or the stock GUI font when there is no bar.
    HGDIOBJ hOld = ::SelectObject(hScreen, m_pToolBar != NULL ? m_pToolBar->GetMenuFont()
                                                               : (HFONT)::GetStockObject(DEFAULT_GUI_FONT));
    ::DrawText(hScreen, m_strText, -1, &rect, DT_CALCRECT | DT_SINGLELINE | DT_NOCLIP);
    ::SelectObject(hScreen, hOld);
    ::ReleaseDC(NULL, hScreen);
    // Padding of 10 wide and 6 high surrounds the measured text.
    m_cx = rect.Width() + 10;
    m_cy = rect.Height() + 6;
    if (m_pToolBar != NULL)
        m_pToolBar->RaiseWidestButton(m_cx);
}

BOOL SECTBMenuBtn::PressStart(int x, int y)
{
    (void)x;
    (void)y;
    if (m_nStyle & TBBS_DISABLED)
        return FALSE;
    // The pressed look stays set on return; FALSE means the caller starts no tracking, and
    // DropMenu has run the menu by then.
    m_nStyle |= TBBS_PRESSED;
    Invalidate();
    DropMenu();
    return FALSE;
}

void SECTBMenuBtn::DropMenu()
{
    // The bar runs the menu for this button; the position stored by Setup goes with it.
    m_pToolBar->TrackButtonMenu(this, m_hMenu, m_nMenuPos);
}

void SECTBMenuBtn::PaintFrame(SECBtnDrawContext& context, BOOL bIgnorePressed, int& x, int& y, int& cx, int& cy,
                              int nImageWidth)
{
    (void)nImageWidth;
    CDC& dc = context.m_dcButton;
    dc.FillSolidRect(x, y, cx, cy, g_sysColors.m_clrBtnFace);
    CRect rect(x, y, x + cx, y + cy);
    BOOL bDown = PaintBorders(dc, bIgnorePressed, rect);
    int nDown = bDown ? 1 : 0;
    // The text starts 4,3 inside the frame and moves by one when drawn down.
    CRect text(x + 4 + nDown, y + 3 + nDown, x + cx, y + cy);
    HFONT hFont = m_pToolBar->GetButtonTextFont();
    // The bar's button text font is used when set, otherwise its menu font.
    CFont* pOld = dc.SelectObject(CFont::FromHandle(hFont != NULL ? hFont : m_pToolBar->GetMenuFont()));
    dc.SetBkColor(g_sysColors.m_clrBtnFace);
    dc.SetTextColor(::GetSysColor(COLOR_MENUTEXT));
    dc.DrawText(m_strText, &text, DT_SINGLELINE);
    dc.SelectObject(pOld);
    // Hands the inside of the border back, like the base frame.
    x = rect.left;
    y = rect.top;
    cx = rect.Width();
    cy = rect.Height();
}

// ----------------------------------------------------- caption menu button

SECCapMenuBtn::SECCapMenuBtn() : m_hIcon(NULL)
{
    m_nType = kCaptionMenu;
}

const SECBtnClass* SECCapMenuBtn::GetButtonClass() const
{
    return &s_class;
}

void SECCapMenuBtn::RecalcSize()
{
    // Fixed 16x16 square for a small icon, whatever the image size.
    m_cx = m_cy = 16;
    if (m_pToolBar != NULL)
        m_pToolBar->RaiseWidestButton(m_cx);
}

void SECCapMenuBtn::PaintFrame(SECBtnDrawContext& context, BOOL bIgnorePressed, int& x, int& y, int& cx, int& cy,
                               int nImageWidth)
{
    (void)bIgnorePressed;
    (void)nImageWidth;
    // No border is drawn and x, y, cx and cy are left unchanged, so any overlay covers the whole
    // square.
    context.m_dcButton.FillSolidRect(x, y, cx, cy, g_sysColors.m_clrBtnFace);
    if (m_hIcon != NULL)
        ::DrawIconEx(context.m_dcButton, x, y, m_hIcon, 16, 16, 0, NULL, DI_NORMAL);
}

void SECCapMenuBtn::DropMenu()
{
    CWnd* pChild = ActiveMdiChild(m_pToolBar);
    if (pChild == NULL)
        return;
    HMENU hSysMenu = ::GetSystemMenu(pChild->m_hWnd, FALSE);
    if (hSysMenu == NULL)
        return;
    // GetMenuDefaultItem gives (UINT)-1 when no item is the default; Close then becomes the
    // default.
    if (::GetMenuDefaultItem(hSysMenu, FALSE, GMDI_GOINTOPOPUPS) == (UINT)-1)
        ::SetMenuDefaultItem(hSysMenu, SC_CLOSE, FALSE);
    // Position -1 is passed because the system menu is not a submenu of a bar menu.
    m_pToolBar->TrackButtonMenu(this, hSysMenu, -1);
}

// --------------------------------------------------------- caption buttons

SECBtnCaption::SECBtnCaption()
    : m_nFlags(0xB0000), m_cxPart(::GetSystemMetrics(SM_CXSIZE) - 2), m_cyPart(::GetSystemMetrics(SM_CYSIZE) - 4),
      m_nPressedPart(kNone)
{
    m_nType = kCaption;
}

const SECBtnClass* SECBtnCaption::GetButtonClass() const
{
    return &s_class;
}

void SECBtnCaption::RecalcSize()
{
    // Three parts with a 2-pixel gap before Close; for example 16-pixel parts give 50.
    m_cx = 3 * m_cxPart + 2;
    m_cy = m_cyPart;
    if (m_pToolBar != NULL)
        m_pToolBar->RaiseWidestButton(m_cx);
}

int SECBtnCaption::HitPart(int x, int y) const
{
    // A hidden strip answers no part.
    if (!(m_nFlags & kVisible))
        return kNone;
    auto inside = [&](int left) {
        return x >= left && x < left + m_cxPart && y >= m_y && y < m_y + m_cyPart;
    };
    // Minimize and Restore respond only when enabled; Close always responds while visible.
    if ((m_nFlags & kMinRestoreEnabled) && inside(m_x))
        return kMinimize;
    if ((m_nFlags & kMinRestoreEnabled) && inside(m_x + m_cxPart))
        return kRestore;
    // Close is offset by the 2-pixel gap, matching its left edge in PaintState.
    if (inside(m_x + 2 * m_cxPart + 2))
        return kClose;
    return kNone;
}

BOOL SECBtnCaption::PressStart(int x, int y)
{
    int nPart = HitPart(x, y);
    // A press starts only on a part that responds.
    if ((m_nStyle & TBBS_DISABLED) || nPart == kNone)
        return FALSE;
    m_nStyle |= TBBS_PRESSED;
    m_nPressedPart = nPart;
    return TRUE;
}

void SECBtnCaption::PressTrack(int x, int y)
{
    // Pressed only over the part where the press began; other parts never light.
    if (m_nPressedPart != kNone && HitPart(x, y) == m_nPressedPart)
        m_nStyle |= TBBS_PRESSED;
    else
        m_nStyle &= ~TBBS_PRESSED;
}

void SECBtnCaption::PressAbort()
{
    m_nPressedPart = kNone;
    SECStdBtn::PressAbort();
}

UINT SECBtnCaption::PressEnd(int x, int y)
{
    if (m_nPressedPart != kNone && HitPart(x, y) == m_nPressedPart)
    {
        // The part value indexes these commands in minimize, restore, close order.
        static const UINT kCommands[] = { SC_MINIMIZE, SC_RESTORE, SC_CLOSE };
        if (CWnd* pChild = ActiveMdiChild(m_pToolBar))
        {
            CPoint screen(x, y);
            m_pToolBar->ClientToScreen(&screen);
            // Posted, not sent, so the child acts only after this press has finished; the point is
            // in screen coordinates as WM_SYSCOMMAND expects.
            pChild->PostMessage(WM_SYSCOMMAND, kCommands[m_nPressedPart], MAKELPARAM(screen.x, screen.y));
        }
    }
    m_nStyle &= ~TBBS_PRESSED;
    m_nPressedPart = kNone;
    // Always 0, so the bar sees no command id; the action goes to the child instead.
    return 0;
}

void SECBtnCaption::PaintState(SECBtnDrawContext& context)
{
    CDC& dc = context.m_dcButton;
    // Filled even when hidden, so a hidden strip shows as plain face.
    dc.FillSolidRect(0, 0, m_cx, m_cy, g_sysColors.m_clrBtnFace);
    if (!(m_nFlags & kVisible))
        return;
    static const UINT kParts[] = { DFCS_CAPTIONMIN, DFCS_CAPTIONRESTORE, DFCS_CAPTIONCLOSE };
    const int kLefts[] = { 0, m_cxPart, 2 * m_cxPart + 2 };
    for (int nPart = kMinimize; nPart <= kClose; ++nPart)
    {
        UINT nState = kParts[nPart];
        // Minimize and Restore draw greyed when disabled; Close never does.
        if (nPart != kClose && !(m_nFlags & kMinRestoreEnabled))
            nState |= DFCS_INACTIVE;
        // Only the part that is both pressed and tracked draws pushed.
        if ((m_nStyle & TBBS_PRESSED) && m_nPressedPart == nPart)
            nState |= DFCS_PUSHED;
        CRect rect(kLefts[nPart], 0, kLefts[nPart] + m_cxPart, m_cyPart);
        dc.DrawFrameControl(&rect, DFC_CAPTION, nState);
    }
}
