/*
 * Fills one global cache during static initialization with the Windows 4 flag, ten system colors,
 * the arrow cursor and the border size from BorderFor; the split cursors stay NULL here.
 */
#include <frames/syscolors.h>

SECSysColorCache g_sysColors;

SECSysColorCache::SECSysColorCache()
    : m_hcurArrow(NULL), m_hcurHSplit(NULL), m_hcurVSplit(NULL)
{
    m_bWin4 = IsWin4(::GetVersion());
    UpdateSysColors();
    m_hcurArrow = ::LoadCursor(NULL, IDC_ARROW);
    m_cxBorder = m_cyBorder = BorderFor(m_bWin4);
}

// Reads every color anew on each call, so calling it again refreshes the cache.
void SECSysColorCache::UpdateSysColors()
{
    m_clrBtnFace = ::GetSysColor(COLOR_BTNFACE);
    m_clrBtnShadow = ::GetSysColor(COLOR_BTNSHADOW);
    m_clrBtnHilite = ::GetSysColor(COLOR_BTNHIGHLIGHT);
    m_clrWindowFrame = ::GetSysColor(COLOR_WINDOWFRAME);
    m_clrWindowText = ::GetSysColor(COLOR_WINDOWTEXT);
    m_clrWindow = ::GetSysColor(COLOR_WINDOW);
    m_clrHighlight = ::GetSysColor(COLOR_HIGHLIGHT);
    m_clrHighlightText = ::GetSysColor(COLOR_HIGHLIGHTTEXT);
    m_clr3DLight = ::GetSysColor(COLOR_3DLIGHT);
    m_clr3DDkShadow = ::GetSysColor(COLOR_3DDKSHADOW);
}
