/*
 * Maps RGB colours onto one shared logical palette, filling its entries on demand. The constructor
 * makes a palette of kEntries zeroed entries. MapColor returns a palette-index colour and realizes
 * the palette into the main window whenever it adds an entry.
 */
#include <diagram/diagram.h>

#include <vector>

IMPLEMENT_DYNCREATE(CGoPalette, CObject)

namespace
{
const COLORREF kPaletteIndexBit = 0x01000000;
}  // namespace

CGoPalette::CGoPalette()
{
    std::vector<BYTE> buffer(sizeof(LOGPALETTE) + (kEntries - 1) * sizeof(PALETTEENTRY), 0);
    LOGPALETTE* pLog = (LOGPALETTE*)buffer.data();
    pLog->palVersion = 0x300;
    pLog->palNumEntries = kEntries;
    m_palette.CreatePalette(pLog);
}

COLORREF CGoPalette::MapColor(COLORREF color)
{
    // Colours that already carry the index bit, and every colour while the palette is inactive,
    // pass through unchanged.
    if ((color & kPaletteIndexBit) || !m_bActive)
        return color;
    UINT nNearest = m_palette.GetNearestPaletteIndex(color);
    if (nNearest >= (UINT)kEntries)
        return color;
    int i = (int)nNearest;
    // A nearest index at or past the free mark moves the mark beyond it, so that entry is never
    // overwritten.
    if (i >= m_nNextFree && i < kUsableEntries)
        m_nNextFree = i + 1;
    PALETTEENTRY entry;
    m_palette.GetPaletteEntries(i, 1, &entry);
    if (RGB(entry.peRed, entry.peGreen, entry.peBlue) == (color & 0xFFFFFF))
        return kPaletteIndexBit | i;
    // An exact match reuses its index. Once the usable entries run out, the nearest index is
    // returned instead of adding a new entry.
    if (m_nNextFree >= kUsableEntries)
        return kPaletteIndexBit | i;
    int nNew = m_nNextFree++;
    PALETTEENTRY added = { GetRValue(color), GetGValue(color), GetBValue(color), 0 };
    m_palette.SetPaletteEntries(nNew, 1, &added);
    Realize();
    return kPaletteIndexBit | nNew;
}

void CGoPalette::Realize()
{
    CWnd* pMain = AfxGetMainWnd();
    if (pMain == NULL || pMain->GetSafeHwnd() == NULL)
        return;
    CClientDC dc(pMain);
    CPalette* pOld = dc.SelectPalette(&m_palette, FALSE);
    dc.RealizePalette();
    dc.SelectPalette(pOld, FALSE);
}
