// A screen DC with the system's menu font selected, to measure text as the
// menus draw it; the DC's own font comes back at the end.
#pragma once

#include <framework/framework.h>

struct MenuFontDC
{
    MenuFontDC() : dc(NULL)
    {
        NONCLIENTMETRICS metrics = {};
        metrics.cbSize = sizeof metrics;
        ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof metrics, &metrics, 0);
        font.CreateFontIndirect(&metrics.lfMenuFont);
        pOld = dc.SelectObject(&font);
    }
    ~MenuFontDC() { dc.SelectObject(pOld); }
    MenuFontDC(const MenuFontDC&) = delete;
    MenuFontDC& operator=(const MenuFontDC&) = delete;

    CFont font;
    CClientDC dc;
    CFont* pOld;
};
