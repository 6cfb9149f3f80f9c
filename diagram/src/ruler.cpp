/*
 * Rulers are rectangles that draw graduated ticks and numbers along their longer side in
 * millimetres, centimetres or inches. GetScale turns the chosen unit into a step in scale units, a
 * label multiplier and tick subdivisions. GetTicks lists the ticks for a zoom and a span and thins
 * the numbers as the zoom falls. Draw asks only for the ticks inside the clip box and paints them
 * with a font scaled against the zoom; a double-click cycles the units.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <climits>

IMPLEMENT_SERIAL(CGoRuler, CGoRectangle, 2)

namespace
{
const double kFontPerUnit = 0.37037037037037035;  // font height per scale unit at 100 %
const double kUnitsPerInch = 2.539998628401;       // scale units (cm) per inch
const int kNumbersEveryOther = 50;                 // below this zoom only even majors
const int kSparseNumbers = 25;                     // below this zoom only every 5th (6th)
const int kFullDetail = 100;                       // from this zoom halves and small ticks

int ScaleBaseOf(const CGoDocument* pDocument)
{
    // Uses the document's scale base, or the global one when the ruler has no document.
    return pDocument != NULL ? pDocument->GetScaleBase() : GoGlobals().GetScaleBase();
}
}  // namespace

// A ruler taller than it is wide is vertical; a square ruler counts as horizontal.
BOOL CGoRuler::IsVertical() const
{
    CSize size = GetSize();
    return size.cy > size.cx;
}

// One scale base is one centimetre. Millimetres and centimetres share that step and differ only in
// their numbers: mm reads 10, 20, ... and cm reads 1, 2, .... Inches step 2.54 times the base,
// with 16 subdivisions, and keep every sixth number at low zoom.
CGoRuler::Scale CGoRuler::GetScale(int nScaleBase) const
{
    switch (m_nUnits)
    {
    case kCentimetres: return { TEXT("cm"), nScaleBase, 1, 10, 5 };
    case kInches: return { TEXT("in"), (int)(nScaleBase * kUnitsPerInch), 1, 16, 6 };
    default: return { TEXT("mm"), nScaleBase, 10, 10, 5 };
    }
}

std::vector<CGoRuler::Tick> CGoRuler::GetTicks(int nZoomPercent, LONG nFrom, LONG nTo) const
{
    std::vector<Tick> ticks;
    int nBase = ScaleBaseOf(m_pDocument);
    Scale scale = GetScale(nBase);
    CSize size = GetSize();
    // Ticks stop at the long side or one past nTo, whichever comes first.
    long long nLength = std::min<long long>(std::max(size.cx, size.cy), (long long)nTo + 1);
    int nThickness = std::min(size.cx, size.cy);
    if (scale.nStep <= 0)
        return ticks;
    // Whole steps before nFrom are skipped without visiting them.
    long long nFirstStep = std::max<long long>(nFrom, 0) / scale.nStep;

    int nLong = std::min(nBase / 2, nThickness);
    // Majors start at step 1, so position 0 gets no tick. Both zoom filters can apply together:
    // centimetres at zoom 20 keep only k that are even and multiples of 5, which is every tenth.
    for (long long k = std::max<long long>(nFirstStep, 1); k * scale.nStep < nLength; k++)
    {
        if (nZoomPercent < kNumbersEveryOther && k % 2 != 0)
            continue;
        if (nZoomPercent < kSparseNumbers && k % scale.nSparseEvery != 0)
            continue;
        ticks.push_back({ (int)(k * scale.nStep), nLong, (int)(k * scale.nMultiplier) });
    }
    if (nZoomPercent < kFullDetail)
        return ticks;

    // From zoom 100 up, half ticks fall midway in each step, and small ticks fall at each
    // subdivision except that midpoint. Both carry number 0, which Draw leaves unlabelled.
    // Example: base 100, cm, length 1000, nFrom 250 gives majors 200 to 900, halves 250 to 950,
    // and small ticks 210, 220, 230, 240, 260 and so on.
    int nHalf = std::min(nBase / 3, nThickness);
    for (long long p = nFirstStep * scale.nStep + scale.nStep / 2; p < nLength; p += scale.nStep)
        ticks.push_back({ (int)p, nHalf, 0 });
    int nSmall = std::min(nBase / 5, nThickness);
    for (long long nMajor = nFirstStep * scale.nStep; nMajor < nLength; nMajor += scale.nStep)
    {
        for (int j = 1; j < scale.nSubdivisions; j++)
        {
            long long p = nMajor + (long long)j * scale.nStep / scale.nSubdivisions;
            if (j * 2 != scale.nSubdivisions && p < nLength)
                ticks.push_back({ (int)p, nSmall, 0 });
        }
    }
    return ticks;
}

BOOL CGoRuler::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    CGoRectangle::Draw(pDC);

    int nBase = ScaleBaseOf(m_pDocument);
    int nZoom = m_pDocument != NULL ? m_pDocument->GetDrawingZoom() : 100;
    // A zero or negative zoom falls back to 100, so the font calculation never divides by zero.
    if (nZoom <= 0)
        nZoom = 100;
    Scale scale = GetScale(nBase);
    BOOL bVertical = IsVertical();
    CSize size = GetSize();
    int nThickness = std::min(size.cx, size.cy);
    int nLong = std::min(nBase / 2, nThickness);

    CFont font;
    // The font grows as the zoom falls, so the text keeps its screen size: base 100 at zoom 50
    // gives 74.
    int nFontHeight = (int)(nBase * kFontPerUnit * (100.0 / nZoom));
    font.CreateFont(nFontHeight, 0, 0, 0, FW_NORMAL, 0, 0, 0, ANSI_CHARSET, OUT_TT_PRECIS, CLIP_LH_ANGLES,
                    DEFAULT_QUALITY, DEFAULT_PITCH, m_strFace);
    CFont* pOldFont = pDC->SelectObject(&font);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);

    int xLabel = m_rect.left + nBase / 10;
    // The unit label sits at the top-left, inside the long-tick band on a horizontal ruler;
    // ETO_CLIPPED keeps it within the ruler.
    int yLabel = bVertical ? m_rect.top - nBase / 10 : m_rect.top - nLong + nBase / 10;
    pDC->ExtTextOut(xLabel, yLabel, ETO_CLIPPED, &m_rect, scale.lpszLabel, lstrlen(scale.lpszLabel), NULL);
    if (!bVertical && !m_strCaption.IsEmpty())
        pDC->TextOut(m_rect.left + 2 * nBase, yLabel - 2 * nFontHeight, m_strCaption);

    // Only the part of the ruler inside the clip box is walked.
    CRect clip;
    pDC->GetClipBox(&clip);
    // Positions run down from the top on a vertical ruler and right from the left otherwise; min
    // and max handle either clip orientation. The span is widened by one scale base on each side
    // so ticks and numbers straddling the edge still draw, then clamped to 0..LONG_MAX.
    long long nFrom = bVertical ? (long long)m_rect.top - std::max(clip.top, clip.bottom)
                                : (long long)std::min(clip.left, clip.right) - m_rect.left;
    long long nTo = bVertical ? (long long)m_rect.top - std::min(clip.top, clip.bottom)
                              : (long long)std::max(clip.left, clip.right) - m_rect.left;
    auto clamp = [](long long n) { return (LONG)std::min<long long>(std::max<long long>(n, 0), LONG_MAX); };
    for (const Tick& tick : GetTicks(nZoom, clamp(nFrom - nBase), clamp(nTo + nBase)))
    {
        if (bVertical)
        {
            pDC->MoveTo(m_rect.right - tick.nLength, m_rect.top - tick.nPos);
            pDC->LineTo(m_rect.right, m_rect.top - tick.nPos);
        }
        else
        {
            pDC->MoveTo(m_rect.left + tick.nPos, m_rect.top);
            pDC->LineTo(m_rect.left + tick.nPos, m_rect.top - tick.nLength);
        }
        // Ticks without a number get only their line.
        if (tick.nNumber == 0)
            continue;
        CString number;
        number.Format(TEXT("%d"), tick.nNumber);
        CSize extent = pDC->GetTextExtent(number);
        if (bVertical)
            pDC->TextOut(m_rect.right - nBase / 15 - extent.cx - nLong, m_rect.top - tick.nPos + extent.cy / 2, number);
        else
            pDC->TextOut(m_rect.left + tick.nPos - nBase / 15 - extent.cx, yLabel, number);
    }

    pDC->SetBkMode(nOldMode);
    pDC->SelectObject(pOldFont);
    return TRUE;
}

BOOL CGoRuler::OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView)
{
    (void)nFlags, (void)ptDevice, (void)ptLogical, (void)pDC, (void)pView;
    // Steps to the next of three unit values, modulo 3, and repaints through SetUnits.
    SetUnits((m_nUnits + 1) % 3);
    return TRUE;
}

void CGoRuler::SetUnits(int nUnits)
{
    // Any unit outside 0..kInches falls back to millimetres.
    m_nUnits = (nUnits < 0 || nUnits > kInches) ? kMillimetres : nUnits;
    Invalidate(TRUE);
}
