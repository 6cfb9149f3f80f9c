// The system colour cache: one process-wide SECSysColorCache, g_sysColors,
// that painting code reads instead of asking the system on every paint.
#pragma once

#include <windows.h>

class SECSysColorCache
{
public:
    // Built during static initialisation, before any window exists: the
    // Windows-4 flag, the colours, the arrow cursor and the border metrics.
    SECSysColorCache();
    // Never torn down: the cursors are shared handles nobody frees.
    ~SECSysColorCache() {}

    // Reloads the ten colours from the system; metrics, cursors and the
    // flag stay. Frames call it on WM_SYSCOLORCHANGE before repainting.
    void UpdateSysColors();

    // Fields in this order; readers take them directly.
    int m_cxBorder;          // 2 on Windows 4 and later, else 1
    int m_cyBorder;          // same as m_cxBorder
    COLORREF m_clrBtnFace;
    COLORREF m_clrBtnShadow;
    COLORREF m_clrBtnHilite;
    COLORREF m_clrWindowFrame;
    COLORREF m_clr3DLight;
    COLORREF m_clr3DDkShadow;
    COLORREF m_clrWindowText;
    COLORREF m_clrWindow;
    COLORREF m_clrHighlight;
    COLORREF m_clrHighlightText;
    HCURSOR m_hcurArrow;     // loaded at construction
    HCURSOR m_hcurHSplit;    // cursor resource 30980, loaded by the first dock bar
    HCURSOR m_hcurVSplit;    // cursor resource 30981, likewise
    BOOL m_bWin4;            // the system's major version is 4 or more

    // The flag for a GetVersion() value: its low byte is the major version.
    static BOOL IsWin4(DWORD dwVersion) { return LOBYTE(LOWORD(dwVersion)) >= 4; }
    static int BorderFor(BOOL bWin4) { return bWin4 ? 2 : 1; }
};

extern SECSysColorCache g_sysColors;
