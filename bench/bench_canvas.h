// A memory DC drawing into a 32-bit top-down DIB section of a given size,
// whose pixels a benchmark can read (0x00RRGGBB, row after row).
#ifndef BENCH_BENCH_CANVAS_H
#define BENCH_BENCH_CANVAS_H

#include <framework/framework.h>

class BenchCanvas
{
public:
    explicit BenchCanvas(CSize size)
    {
        dc.CreateCompatibleDC(NULL);
        BITMAPINFO info = {};
        info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
        info.bmiHeader.biWidth = size.cx;
        info.bmiHeader.biHeight = -size.cy;
        info.bmiHeader.biPlanes = 1;
        info.bmiHeader.biBitCount = 32;
        void* pBits = NULL;
        m_hBitmap = ::CreateDIBSection(dc, &info, DIB_RGB_COLORS, &pBits, NULL, 0);
        m_pPixels = static_cast<const DWORD*>(pBits);
        m_hOld = ::SelectObject(dc, m_hBitmap);
    }
    ~BenchCanvas()
    {
        ::SelectObject(dc, m_hOld);
        ::DeleteObject(m_hBitmap);
    }
    BenchCanvas(const BenchCanvas&) = delete;
    BenchCanvas& operator=(const BenchCanvas&) = delete;

    const DWORD* Pixels() const { return m_pPixels; }

    CDC dc;

private:
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    const DWORD* m_pPixels;
};

#endif
