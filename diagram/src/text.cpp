/*
 * Implements a text object that fits its box to its words and draws them with a shared cache of
 * fonts. The setters that change the text or the font call Measure, which sets the box in the
 * logical units of the view's mapping. Box changes made while the kGoTextSizing bit is set skip
 * the re-measure in OnBoundsChanged, so Measure, SetSize and DoResize don't call back into
 * Measure. Draw gets its fonts from FontFor, may shrink a single-line text to fit its box and
 * caches that shrink per zoom. Double-clicking an editable text opens an edit control over it
 * through BeginEdit, and EndEdit removes the control and shows the text again.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <vector>

IMPLEMENT_SERIAL(CGoText, CGoObject, 2)

namespace
{
const TCHAR kDefaultFace[] = TEXT("Arial");
const int kShrinkSteps = 9;  // a single-line text too wide for its box shrinks at most this much

UINT AlignFormat(int nAlignment)
{
    // Any alignment other than center or right is drawn left-aligned.
    return nAlignment == kGoAlignCenter ? DT_CENTER : nAlignment == kGoAlignRight ? DT_RIGHT : DT_LEFT;
}

// The view that shows the document (the one drawing, else the first).
CGoView* ViewOf(CGoDocument* pDocument)
{
    if (pDocument == NULL)
        return NULL;
    // The view drawing the document comes first, so measuring uses the mapping the text is drawn
    // with.
    if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, pDocument->GetDrawingView()))
        return pView;
    for (POSITION pos = pDocument->GetFirstViewPosition(); pos != NULL;)
        if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, pDocument->GetNextView(pos)))
            return pView;
    return NULL;
}

// The fonts texts drew with last, shared: a diagram uses a few fonts for
// many texts, and making a font is slow. The list runs from the least to
// the most recently used, and the least recently used goes when it is
// full. The only font a drawing leaves selected (in a view's drawing pass,
// see CGoText::Draw) is one of the two used last, so it never goes.
struct CachedFont
{
    LOGFONT logFont;
    CFont* pFont;
};
const size_t kFontCacheSize = 16;
std::vector<CachedFont> s_fontCache;

CFont* FontFor(const LOGFONT& logFont)
{
    // Searched from the back, where the most recently used fonts sit. memcmp compares the whole
    // LOGFONT, unused bytes included, so those bytes must match; MakeLogFont's zeroing makes them
    // match.
    for (auto it = s_fontCache.rbegin(); it != s_fontCache.rend(); ++it)
    {
        if (std::memcmp(&it->logFont, &logFont, sizeof(logFont)) != 0)
            continue;
        // Moves the found entry to the back and shifts the later ones down by one. Example: with
        // entries A B C D, finding B gives A C D B.
        std::rotate(it.base() - 1, it.base(), s_fontCache.end());
        return s_fontCache.back().pFont;
    }
    // At 16 fonts, the front entry, unused for the longest time, is deleted before the new one
    // goes in.
    if (s_fontCache.size() == kFontCacheSize)
    {
        delete s_fontCache.front().pFont;
        s_fontCache.erase(s_fontCache.begin());
    }
    CFont* pFont = new CFont;
    pFont->CreateFontIndirect(&logFont);
    s_fontCache.push_back({ logFont, pFont });
    return pFont;
}

// Sets a style bit for the lifetime of the object.
class StyleBit
{
public:
    // Records whether the bit was already set, so a nested StyleBit leaves the bit set for the
    // outer one.
    StyleBit(WORD& wStyle, WORD wBit) : m_wStyle(wStyle), m_wBit(wBit), m_bWasSet((wStyle & wBit) != 0)
    {
        m_wStyle |= wBit;
    }
    ~StyleBit()
    {
        if (!m_bWasSet)
            m_wStyle &= (WORD)~m_wBit;
    }

private:
    WORD& m_wStyle;
    WORD m_wBit;
    BOOL m_bWasSet;
};
}  // namespace

void CGoText::FreeFontCache()
{
    // Deletes every cached font and empties the cache; FontFor fills it again on next use.
    for (CachedFont& cached : s_fontCache)
        delete cached.pFont;
    s_fontCache.clear();
}

CGoText::CGoText()
{
    ZeroMemory(&m_editorLogFont, sizeof(m_editorLogFont));
}

// The box runs down from y by the font height, since top is the larger y here, and across by the
// wrap width; Measure at the end fits it to the text.
CGoText::CGoText(int x, int y, int nWrapWidth, int nFontHeight, LPCTSTR lpszText, LPCTSTR lpszFace, int nWeight,
                 BOOL bUnderline, BOOL bItalic, int nAlignment, BOOL bMultiLine, BOOL bEditable)
    : CGoObject(CRect(x, y, x + nWrapWidth, y - nFontHeight))
{
    ZeroMemory(&m_editorLogFont, sizeof(m_editorLogFont));
    // A null text becomes empty, and a null or empty face becomes Arial.
    m_strText = lpszText != NULL ? lpszText : TEXT("");
    m_strFace = lpszFace != NULL && *lpszFace != 0 ? lpszFace : kDefaultFace;
    m_nWeight = nWeight;
    m_nFontHeight = nFontHeight;
    m_nAlignment = nAlignment;
    m_wStyle = (WORD)((bUnderline ? kGoTextUnderline : 0) | (bItalic ? kGoTextItalic : 0) |
                      (bMultiLine ? kGoTextMultiLine : 0) | (bEditable ? kGoTextEditable : 0));
    // A single-line text keeps no wrap width, so its width comes from the text alone.
    m_nWrapWidth = bMultiLine ? nWrapWidth : 0;
    Measure();
}

CGoText::~CGoText()
{
    if (m_pEditor != NULL)
        EndEdit(NULL);
}

void CGoText::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_strText;
        // Each number is written as a 16-bit WORD, so it must fit in 16 signed bits; kGoTextSizing
        // is masked out so a text saved mid-sizing does not store the bit.
        ar << (WORD)m_nWeight << (WORD)m_nAlignment << (WORD)m_nFontHeight << (WORD)m_nWrapWidth
           << (WORD)(m_wStyle & ~kGoTextSizing);
        ar << m_strFace;
        ar << (DWORD)m_crText << (DWORD)m_crBk << (WORD)m_nBkMode;
        return;
    }
    WORD wWeight, wAlign, wHeight, wWrap, wStyle, wBkMode;
    DWORD dwText, dwBk;
    ar >> m_strText;
    ar >> wWeight >> wAlign >> wHeight >> wWrap >> wStyle;
    ar >> m_strFace;
    ar >> dwText >> dwBk >> wBkMode;
    // The numbers are signed: read back as they were stored.
    m_nWeight = (SHORT)wWeight;
    m_nAlignment = (SHORT)wAlign;
    // Example: a font height of -12 is stored as 65524 and read back through SHORT as -12.
    m_nFontHeight = (SHORT)wHeight;
    m_nWrapWidth = (SHORT)wWrap;
    // Masked on load as well, so the bit never comes back set from a file.
    m_wStyle = (WORD)(wStyle & ~kGoTextSizing);
    m_crText = dwText;
    m_crBk = dwBk;
    m_nBkMode = (SHORT)wBkMode;
}

void CGoText::CopyTextTo(CGoText* pClone) const
{
    // Copies only the stored attributes; the edit state, the shrink cache and the escapement stay
    // with each object.
    pClone->m_strText = m_strText;
    pClone->m_nWeight = m_nWeight;
    pClone->m_nFontHeight = m_nFontHeight;
    pClone->m_nWrapWidth = m_nWrapWidth;
    pClone->m_nAlignment = m_nAlignment;
    pClone->m_wStyle = m_wStyle;
    pClone->m_strFace = m_strFace;
    pClone->m_crText = m_crText;
    pClone->m_crBk = m_crBk;
    pClone->m_nBkMode = m_nBkMode;
}

CGoObject* CGoText::Clone() const
{
    CGoText* pClone = static_cast<CGoText*>(CGoObject::Clone());
    CopyTextTo(pClone);
    return pClone;
}

void CGoText::MakeLogFont(LOGFONT* pLogFont) const
{
    // Zeroed first so that FontFor's byte comparison finds equal fonts equal.
    ZeroMemory(pLogFont, sizeof(*pLogFont));
    pLogFont->lfHeight = m_nFontHeight;
    pLogFont->lfWeight = m_nWeight;
    pLogFont->lfItalic = (m_wStyle & kGoTextItalic) != 0;
    pLogFont->lfUnderline = (m_wStyle & kGoTextUnderline) != 0;
    pLogFont->lfEscapement = m_nEscapement;
    pLogFont->lfOrientation = m_nEscapement;
    // TrueType fonts only, at draft quality; escapement and orientation both take m_nEscapement.
    pLogFont->lfOutPrecision = OUT_TT_ONLY_PRECIS;
    pLogFont->lfQuality = DRAFT_QUALITY;
    // lstrcpyn cuts a longer face name to LF_FACESIZE - 1 characters and always ends it with a
    // terminator.
    lstrcpyn(pLogFont->lfFaceName, m_strFace, LF_FACESIZE);
}

int CGoText::CurrentZoom() const
{
    // Uses the document's drawing zoom while a view is drawing it, else the zoom of the text's own
    // CGoView, else 100.
    if (m_pDocument != NULL && m_pDocument->GetDrawingView() != NULL)
        return m_pDocument->GetDrawingZoom();
    if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, m_pView))
        return pView->GetZoom();
    return 100;
}

void CGoText::PrepareMeasureDC(CDC* pDC) const
{
    // The DC is prepared the way the view draws, so measured sizes come out in the same logical
    // units; without a view the globals prepare it at zoom 100.
    if (CGoView* pView = ViewOf(m_pDocument))
        pView->OnPrepareDC(pDC);
    else
        GoGlobals().PrepareDC(pDC, FALSE, 100);
}

void CGoText::Measure()
{
    // Clearing the shrink cache makes the next Draw recompute the shrink for the new size.
    m_nShrinkZoom = 0;
    CClientDC dc(AfxGetMainWnd());
    PrepareMeasureDC(&dc);
    LOGFONT logFont;
    MakeLogFont(&logFont);
    CFont* pOldFont = dc.SelectObject(FontFor(logFont));
    // Takes the current text from GetText before measuring; Draw compares the two to decide when
    // to measure again.
    m_strText = GetText();
    const CRect before = m_rect;
    if (IsMultiLine())
    {
        CRect rect = m_rect;
        if (m_nWrapWidth > 0)
            rect.right = rect.left + m_nWrapWidth;
        CRect measured = rect;
        // With DT_CALCRECT, DrawText only measures, fitting measured to the text with rect's width
        // as the wrap limit.
        dc.DrawText(m_strText, &measured, DT_CALCRECT | DT_WORDBREAK | DT_NOPREFIX | AlignFormat(m_nAlignment));
        // The platform may give the height either way up: keep the top.
        int nWidth = std::abs(measured.right - measured.left);
        // An empty text gets zero height.
        int nHeight = m_strText.IsEmpty() ? 0 : std::abs(measured.bottom - measured.top);
        measured.SetRect(measured.left, rect.top, measured.left + nWidth, rect.top - nHeight);
        // Widens by one hundredth of the right edge's coordinate, plus one. Example: a right edge
        // at 500 becomes 506.
        measured.right += measured.right / 100 + 1;
        CSize size = GetSize();
        // The box is resized only when its width or height changed, so an unchanged text causes no
        // bounds change.
        if (measured.Width() != size.cx || std::abs(measured.Height()) != size.cy)
        {
            if (m_nWrapWidth > 0)
            {
                // With a wrap width, the box keeps at least its old left edge and the full wrap
                // width, even when the words are narrower.
                measured.left = std::min(measured.left, before.left);
                measured.right = std::max(measured.right, (LONG)(before.left + m_nWrapWidth));
            }
            // Set for the SetBoundingRect call so OnBoundsChanged does not measure again.
            StyleBit sizing(m_wStyle, kGoTextSizing);
            SetBoundingRect(measured);
        }
    }
    else
    {
        // A single line resizes only on a width change, through SetSize, which keeps the
        // alignment's anchor in place.
        CSize extent = dc.GetTextExtent(m_strText);
        extent.cx = std::abs(extent.cx);
        extent.cy = std::abs(extent.cy);
        if (extent.cx != GetSize().cx)
            SetSize(extent.cx, extent.cy);
    }
    dc.SelectObject(pOldFont);
    // When the box changed, the hide-handles and then show-handles hints go to all views so the
    // handles follow the new box; this is skipped while the text is being edited or its document
    // is loading.
    if (m_rect != before && m_pEditor == NULL && m_pDocument != NULL && !m_pDocument->IsLoading())
    {
        m_pDocument->UpdateAllViews(NULL, kGoHintHideHandles, this);
        m_pDocument->UpdateAllViews(NULL, kGoHintShowHandles, this);
    }
}

CPoint CGoText::GetAnchorPoint() const
{
    switch (m_nAlignment)
    {
    // Center alignment takes half the width. Example: left 100 with width 40 gives (120, top).
    case kGoAlignCenter: return CPoint(m_rect.left + GetSize().cx / 2, m_rect.top);
    case kGoAlignRight: return CPoint(m_rect.right, m_rect.top);
    default: return CPoint(m_rect.left, m_rect.top);
    }
}

void CGoText::SetSize(int cx, int cy)
{
    StyleBit sizing(m_wStyle, kGoTextSizing);
    // A zero width becomes 5.
    if (cx == 0)
        cx = 5;
    int nOldWidth = GetSize().cx;
    switch (m_nAlignment)
    {
    case kGoAlignLeft: SetBoundingRect(m_rect.left, m_rect.top, m_rect.left + cx, m_rect.top - cy); break;
    case kGoAlignCenter:
    {
        // Center alignment keeps the old center. Example: left 100, old width 40 and new width 60
        // give left 120 - 30 = 90.
        int left = m_rect.left + nOldWidth / 2 - cx / 2;
        SetBoundingRect(left, m_rect.top, left + cx, m_rect.top - cy);
        break;
    }
    case kGoAlignRight: SetBoundingRect(m_rect.right - cx, m_rect.top, m_rect.right, m_rect.top - cy); break;
    // Any other alignment leaves the box unchanged.
    default: break;
    }
}

void CGoText::SetLocation(int x, int y)
{
    CSize size = GetSize();
    switch (m_nAlignment)
    {
    // x, y is the anchor that GetAnchorPoint returns, with y as the top.
    case kGoAlignLeft: SetBoundingRect(x, y, x + size.cx, y - size.cy); break;
    case kGoAlignCenter: SetBoundingRect(x - size.cx / 2, y, x - size.cx / 2 + size.cx, y - size.cy); break;
    case kGoAlignRight: SetBoundingRect(x - size.cx, y, x, y - size.cy); break;
    default: break;
    }
}

void CGoText::OnBoundsChanged(const CRect& rectPrevious)
{
    // Any box change clears the shrink cache. Outside sizing, only a change of height re-measures,
    // so moving the text does not re-measure it.
    m_nShrinkZoom = 0;
    if (m_wStyle & kGoTextSizing)
        return;
    if (std::abs(rectPrevious.top - rectPrevious.bottom) != GetSize().cy)
        Measure();
}

int CGoText::SetFontHeight(int nHeight)
{
    // Each of these setters returns the previous value and re-measures only when the value
    // changes.
    int nPrevious = m_nFontHeight;
    if (nHeight != nPrevious)
    {
        m_nFontHeight = nHeight;
        Measure();
    }
    return nPrevious;
}

int CGoText::SetWrapWidth(int nWidth)
{
    int nPrevious = m_nWrapWidth;
    if (nWidth != nPrevious)
    {
        m_nWrapWidth = nWidth;
        Measure();
    }
    return nPrevious;
}

int CGoText::SetWeight(int nWeight)
{
    int nPrevious = m_nWeight;
    if (nWeight != nPrevious)
    {
        m_nWeight = nWeight;
        Measure();
        Invalidate(TRUE);
    }
    return nPrevious;
}

void CGoText::SetFaceName(LPCTSTR lpszFace)
{
    if (m_strFace == lpszFace)
        return;
    m_strFace = lpszFace;
    Measure();
    Invalidate(TRUE);
}

void CGoText::SetText(LPCTSTR lpszText)
{
    if (m_strText == lpszText)
        return;
    m_strText = lpszText;
    Measure();
    Invalidate(TRUE);
}

void CGoText::SetBkMode(int nMode)
{
    if (nMode == m_nBkMode)
        return;
    m_nBkMode = nMode;
    Invalidate(TRUE);
}

void CGoText::SetTextColor(COLORREF color)
{
    // Compared after mapping through the globals, so a colour that maps to the current one counts
    // as no change.
    color = GoGlobals().MapColor(color);
    if (color == m_crText)
        return;
    m_crText = color;
    Invalidate(TRUE);
}

void CGoText::SetBkColor(COLORREF color)
{
    color = GoGlobals().MapColor(color);
    if (color == m_crBk)
        return;
    m_crBk = color;
    Invalidate(TRUE);
}

void CGoText::SetEditable(BOOL bEditable)
{
    if (bEditable)
        m_wStyle |= kGoTextEditable;
    else
        m_wStyle &= (WORD)~kGoTextEditable;
}

BOOL CGoText::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    // Below kGoTextMinZoom nothing is drawn.
    int nZoom = CurrentZoom();
    if (nZoom < kGoTextMinZoom)
        return TRUE;
    BOOL bPrinting = pDC->IsPrinting();
    // Below kGoTextLineZoom, a text with a font height under 100 is drawn as a line between its
    // left-middle and right-middle spots, using the DC's current pen.
    if (nZoom < kGoTextLineZoom && m_nFontHeight < 100)
    {
        // Too small to read: a line where the text stands.
        COLORREF crOld = m_crText != 0 ? pDC->SetTextColor(m_crText) : 0;
        CPoint left = GetSpotLocation(kGoSpotLeftMiddle), right = GetSpotLocation(kGoSpotRightMiddle);
        pDC->MoveTo(left.x, left.y);
        pDC->LineTo(right.x, right.y);
        if (m_crText != 0)
            pDC->SetTextColor(crOld);
        return TRUE;
    }
    LOGFONT logFont;
    MakeLogFont(&logFont);
    // Printing uses nine tenths of the height after dropping to whole tens. Example: -12 gives -9,
    // and -40 gives -36.
    if (bPrinting)
        logFont.lfHeight = (logFont.lfHeight / 10) * 9;
    // If the text changed since the last measure, the box is fitted before drawing.
    if (GetText() != m_strText)
        Measure();
    HDC hDC = pDC->m_hDC;
    // Straight GDI calls: a text is drawn often, and with few calls.
    // Selecting a font is slow and the texts of a diagram share a few fonts:
    // a font already selected is not selected again, and in a view's drawing
    // pass (which restores the DC when it ends) the font stays selected for
    // the next text.
    const HGDIOBJ hOldFont = ::GetCurrentObject(hDC, OBJ_FONT);
    const BOOL bKeepFont = m_pDocument != NULL && m_pDocument->GetDrawingView() != NULL;
    auto selectFont = [&](HGDIOBJ hFont) {
        if (::GetCurrentObject(hDC, OBJ_FONT) == hFont)
            return;
        // When the DC has a separate attribute DC, the font is selected there too, since measuring
        // goes through that DC.
        if (pDC->m_hAttribDC != NULL && pDC->m_hAttribDC != hDC)
            ::SelectObject(pDC->m_hAttribDC, hFont);
        ::SelectObject(hDC, hFont);
    };
    selectFont(FontFor(logFont)->GetSafeHandle());
    // A single-line text narrower than its words shrinks; how much is kept
    // for the zoom until the text or its box changes.
    if (!IsMultiLine() && (bPrinting || m_nShrinkZoom != nZoom))
    {
        int nWidth = GetSize().cx, nShrink = 0;
        // Each step lowers lfHeight by one and selects that font, for at most kShrinkSteps steps,
        // until the text's extent fits within the box width.
        for (; nShrink < kShrinkSteps && std::abs(pDC->GetTextExtent(m_strText).cx) > nWidth; nShrink++)
        {
            logFont.lfHeight--;
            selectFont(FontFor(logFont)->GetSafeHandle());
        }
        // Printing recomputes every time and caches nothing, so the screen's cached count stays
        // valid.
        if (!bPrinting)
        {
            m_nShrinkZoom = nZoom;
            m_nShrink = nShrink;
        }
    }
    else if (!IsMultiLine() && m_nShrink > 0)
    {
        // The count cached for this zoom is applied without measuring again.
        logFont.lfHeight -= m_nShrink;
        selectFont(FontFor(logFont)->GetSafeHandle());
    }
    // The mode and colours are changed only when they differ from the defaults (OPAQUE, or a
    // colour of 0), and each change is undone after drawing; printing keeps the DC's colours.
    int nOldMode = m_nBkMode != OPAQUE ? ::SetBkMode(hDC, m_nBkMode) : 0;
    BOOL bBk = !bPrinting && m_crBk != 0, bText = !bPrinting && m_crText != 0;
    COLORREF crOldBk = bBk ? ::SetBkColor(hDC, m_crBk) : 0;
    COLORREF crOldText = bText ? ::SetTextColor(hDC, m_crText) : 0;
    if (IsMultiLine())
    {
        CRect rect = m_rect;
        // Multi-line text wraps inside the box and is not clipped to it; a single line is clipped
        // to the box.
        pDC->DrawText(m_strText, &rect, DT_WORDBREAK | DT_NOCLIP | DT_NOPREFIX | AlignFormat(m_nAlignment));
    }
    else
        pDC->ExtTextOut(m_rect.left, m_rect.top, ETO_CLIPPED, &m_rect, m_strText, m_strText.GetLength(), NULL);
    if (m_nBkMode != OPAQUE)
        ::SetBkMode(hDC, nOldMode);
    if (bBk)
        ::SetBkColor(hDC, crOldBk);
    if (bText)
        ::SetTextColor(hDC, crOldText);
    if (!bKeepFont)
        selectFont(hOldFont);
    return TRUE;
}

BOOL CGoText::DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                       int nMinWidth, int nMinHeight)
{
    (void)pDC, (void)pView, (void)x, (void)nMessage, (void)nMinWidth, (void)nMinHeight;
    // Only the top-middle and bottom-middle handles resize a text; any other spot returns FALSE
    // and changes nothing.
    if (nSpot != kGoSpotTopCenter && nSpot != kGoSpotBottomCenter)
        return FALSE;
    CRect rect = m_rect;
    // The moved edge stops at kGoTextMinHeight from the other edge, with top as the larger y.
    if (nSpot == kGoSpotTopCenter)
        rect.top = std::max(y, (int)rect.bottom + kGoTextMinHeight);
    else
        rect.bottom = std::min(y, (int)rect.top - kGoTextMinHeight);
    int nNewHeight = rect.top - rect.bottom;
    int nFontHeight = nNewHeight;
    if (IsMultiLine())
    {
        // Multi-line text spreads the new height over its line count, estimated as the current
        // height divided by the font height less 3. Example: font 20 and height 51 give 3 lines,
        // so a new height of 90 gives font 30.
        int nLines = m_nFontHeight <= 3 ? 1 : std::max(1, (int)GetSize().cy / (m_nFontHeight - 3));
        nFontHeight = nNewHeight / nLines;
    }
    m_nFontHeight = nFontHeight;
    {
        StyleBit sizing(m_wStyle, kGoTextSizing);
        SetBoundingRect(rect);
    }
    // Measure then fits the box to the new font, and rectTracking follows so the drag shows the
    // box as measured.
    Measure();
    rectTracking = m_rect;
    return FALSE;
}

BOOL CGoText::OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView)
{
    (void)nFlags, (void)ptLogical, (void)pDC;
    CGoView* pGoView = DYNAMIC_DOWNCAST(CGoView, pView);
    if (!IsEditable() || pGoView == NULL)
        return FALSE;
    // The editor is placed using the click in screen coordinates.
    pGoView->ClientToScreen(&ptDevice);
    BeginEdit(pGoView, ptDevice.x, ptDevice.y);
    return TRUE;
}

void CGoText::BeginEdit(CGoView* pView, int xScreen, int yScreen)
{
    // Asking to edit while an edit is already open does nothing.
    if (m_pEditor != NULL)
        return;
    // Paired with EndSelectionUpdate in the failure path below and in EndEdit.
    pView->BeginSelectionUpdate();
    m_pEditor = new CGoTextEdit(m_strText, this);
    m_pEditingView = pView;
    pView->SetEditor(m_pEditor);

    CClientDC dc(pView);
    pView->OnPrepareDC(&dc);
    CRect device = m_rect;
    dc.LPtoDP(&device);
    device.NormalizeRect();
    DWORD dwStyle = WS_CHILD | WS_VISIBLE | WS_BORDER;
    if (m_nAlignment == kGoAlignCenter)
        dwStyle |= ES_CENTER;
    else if (m_nAlignment == kGoAlignRight)
        dwStyle |= ES_RIGHT;
    MakeLogFont(&m_editorLogFont);
    if (IsMultiLine())
    {
        dwStyle |= ES_MULTILINE | ES_AUTOVSCROLL;
        // A multi-line editor's font height is the text's font height converted to device pixels;
        // a single-line editor takes the box's height in pixels.
        CPoint origin(0, 0), height(0, m_nFontHeight);
        dc.LPtoDP(&origin);
        dc.LPtoDP(&height);
        m_editorLogFont.lfHeight = std::abs(height.y - origin.y);
    }
    else
    {
        dwStyle |= ES_AUTOHSCROLL;
        m_editorLogFont.lfHeight = device.Height();
    }
    m_pEditorFont = new CFont;
    m_pEditorFont->CreateFontIndirect(&m_editorLogFont);
    CPoint click(xScreen, yScreen);
    if (!m_pEditor->Create(dwStyle, device, pView, kGoEditorID, m_pEditorFont, click))
    {
        pView->SetEditor(NULL);
        delete m_pEditor;
        m_pEditor = NULL;
        delete m_pEditorFont;
        m_pEditorFont = NULL;
        pView->EndSelectionUpdate();
        return;
    }
    // Hidden while the editor covers it; EndEdit shows it again.
    SetVisible(FALSE);
}

void CGoText::EndEdit(CGoView* pView)
{
    if (m_pEditor == NULL)
        return;
    // NULL, as passed by the destructor, means the view the edit began in.
    if (pView == NULL)
        pView = m_pEditingView;
    CGoTextEdit* pEditor = m_pEditor;
    if (pView != NULL)
        pView->SetEditor(NULL);
    // Destroying the control writes its text back (and deletes it).
    pEditor->DestroyWindow();
    m_pEditor = NULL;
    delete m_pEditorFont;
    m_pEditorFont = NULL;
    m_pEditingView = NULL;
    SetVisible(TRUE);
    if (pView != NULL)
        pView->EndSelectionUpdate();
}
