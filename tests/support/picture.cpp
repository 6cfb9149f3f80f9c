/*
 * Captures windows or device contexts as 32-bit 0x00RRGGBB pixels, reads single pixels back as
 * COLORREF, and writes pictures as uncompressed PNG files. OfWindow paints a visible window again
 * and copies it from the screen, and asks a hidden one to print itself instead. OfWindows lays
 * several windows over the desktop colour. All three capture through OfDC. A window that is gone
 * adds a non-fatal test failure and gives an empty picture.
 */
#include "picture.h"

#include <gtest/gtest.h>

#include <cstdio>

namespace
{
unsigned long Crc32(const unsigned char* p, size_t n, unsigned long crc = 0)
{
    // The table is built on the first call. Because crc is inverted on the way in and on the way
    // out, passing a previous result continues a running CRC. With no bytes, the input comes back
    // unchanged: 0 gives 0xFFFFFFFF, which is then inverted back to 0.
    static unsigned long table[256];
    static bool ready = false;
    if (!ready)
    {
        for (unsigned long i = 0; i < 256; ++i)
        {
            unsigned long c = i;
            for (int k = 0; k < 8; ++k)
                c = (c & 1) ? 0xEDB88320UL ^ (c >> 1) : c >> 1;
            table[i] = c;
        }
        ready = true;
    }
    crc ^= 0xFFFFFFFFUL;
    for (size_t i = 0; i < n; ++i)
        crc = table[(crc ^ p[i]) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFUL;
}

// PNG stores its integers big-endian, most significant byte first.
void Put32(std::vector<unsigned char>& out, unsigned long v)
{
    out.push_back((unsigned char)(v >> 24));
    out.push_back((unsigned char)(v >> 16));
    out.push_back((unsigned char)(v >> 8));
    out.push_back((unsigned char)v);
}

// The length counts only the data. The CRC covers the type and the data, but not the length.
void Chunk(std::vector<unsigned char>& out, const char* type, const std::vector<unsigned char>& data)
{
    Put32(out, (unsigned long)data.size());
    std::vector<unsigned char> body(type, type + 4);
    body.insert(body.end(), data.begin(), data.end());
    out.insert(out.end(), body.begin(), body.end());
    Put32(out, Crc32(body.data(), body.size()));
}

// A window that is gone (or no window) fails the test that wanted its
// picture, which is then empty.
bool WindowRect(HWND hWnd, RECT* rc)
{
    if (GetWindowRect(hWnd, rc))
        return true;
    ADD_FAILURE() << "no picture of window " << hWnd << ": system error " << GetLastError();
    return false;
}

std::string PicturesFolder()
{
    char path[MAX_PATH];
    GetModuleFileNameA(NULL, path, MAX_PATH);
    std::string folder(path);
    // <build>/tests/<area>/program.exe -> <build>/pictures
    for (int up = 0; up < 3; ++up)
    {
        size_t slash = folder.find_last_of("\\/");
        if (slash == std::string::npos)
            break;
        folder.resize(slash);
    }
    folder += "\\pictures";
    // The result is not checked, so a folder that already exists is simply used.
    CreateDirectoryA(folder.c_str(), NULL);
    return folder;
}
}  // namespace

// pixels must hold width*height entries, row by row. For example, a 2 x 1 picture gives 7 raw
// bytes: one filter byte, then 6 bytes of RGB.
std::vector<unsigned char> EncodePng(int width, int height, const std::vector<DWORD>& pixels)
{
    // Raw scanlines: filter byte 0, then RGB.
    std::vector<unsigned char> raw;
    raw.reserve((size_t)height * (width * 3 + 1));
    for (int y = 0; y < height; ++y)
    {
        raw.push_back(0);
        for (int x = 0; x < width; ++x)
        {
            DWORD p = pixels[(size_t)y * width + x];
            raw.push_back((unsigned char)(p >> 16));
            raw.push_back((unsigned char)(p >> 8));
            raw.push_back((unsigned char)p);
        }
    }
    // zlib stream of stored blocks (at most 65535 bytes each) and Adler-32.
    std::vector<unsigned char> z = { 0x78, 0x01 };
    size_t pos = 0;
    do
    {
        // A stored block's length field is 16 bits, so a 100 x 300 picture, with 90300 raw bytes,
        // needs two blocks: 65535 bytes and 24765 bytes. The do-while still emits one final, empty
        // block when raw is empty.
        size_t n = raw.size() - pos < 65535 ? raw.size() - pos : 65535;
        bool last = pos + n == raw.size();
        // The header byte carries BFINAL on the last block, with block type 00 (stored). It is
        // followed by LEN in little-endian and NLEN, LEN's one's complement.
        z.push_back(last ? 1 : 0);
        z.push_back((unsigned char)(n & 0xFF));
        z.push_back((unsigned char)(n >> 8));
        z.push_back((unsigned char)(~n & 0xFF));
        z.push_back((unsigned char)((~n >> 8) & 0xFF));
        z.insert(z.end(), raw.begin() + pos, raw.begin() + pos + n);
        pos += n;
    } while (pos < raw.size());
    // The zlib trailer is the Adler-32 of the uncompressed scanlines, written big-endian.
    unsigned long a = 1, b = 0;
    for (unsigned char c : raw)
    {
        a = (a + c) % 65521;
        b = (b + a) % 65521;
    }
    Put32(z, (b << 16) | a);

    std::vector<unsigned char> png = { 0x89, 'P', 'N', 'G', '\r', '\n', 0x1A, '\n' };
    std::vector<unsigned char> header;
    Put32(header, (unsigned long)width);
    Put32(header, (unsigned long)height);
    // Bit depth 8 with colour type 2 (truecolour), followed by compression, filter and interlace
    // methods of 0.
    header.insert(header.end(), { 8, 2, 0, 0, 0 });  // 8-bit RGB
    Chunk(png, "IHDR", header);
    Chunk(png, "IDAT", z);
    Chunk(png, "IEND", {});
    return png;
}

Picture Picture::OfDC(HDC hDC, int x, int y, int width, int height)
{
    Picture picture;
    // A zero or negative size gives an empty picture without a test failure.
    if (width <= 0 || height <= 0)
        return picture;
    BITMAPINFO bmi = {};
    bmi.bmiHeader.biSize = sizeof(bmi.bmiHeader);
    bmi.bmiHeader.biWidth = width;
    // A negative height makes the DIB top-down, so row y starts at y*width, as At and EncodePng
    // expect.
    bmi.bmiHeader.biHeight = -height;  // top-down
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 32;
    bmi.bmiHeader.biCompression = BI_RGB;
    void* bits = NULL;
    HBITMAP hDib = CreateDIBSection(hDC, &bmi, DIB_RGB_COLORS, &bits, NULL, 0);
    if (!hDib)
    {
        ADD_FAILURE() << "no picture of " << width << " x " << height << ": system error "
                      << GetLastError();
        return picture;
    }
    HDC hMem = CreateCompatibleDC(hDC);
    HGDIOBJ hOld = SelectObject(hMem, hDib);
    BitBlt(hMem, 0, 0, width, height, hDC, x, y, SRCCOPY);
    // Flushing makes sure the BitBlt has finished before the section's bits are read.
    GdiFlush();
    picture.m_width = width;
    picture.m_height = height;
    const DWORD* p = static_cast<const DWORD*>(bits);
    picture.m_pixels.assign(p, p + (size_t)width * height);
    SelectObject(hMem, hOld);
    DeleteDC(hMem);
    DeleteObject(hDib);
    return picture;
}

Picture Picture::OfWindows(const std::vector<HWND>& windows, RECT* pBounds)
{
    // pBounds is cleared first, so a caller sees an empty rectangle when a window is gone.
    RECT bounds = {};
    *pBounds = bounds;
    for (HWND hWnd : windows)
    {
        RECT rc;
        if (!WindowRect(hWnd, &rc))
            return Picture();
        UnionRect(&bounds, &bounds, &rc);
    }
    *pBounds = bounds;
    int width = bounds.right - bounds.left, height = bounds.bottom - bounds.top;
    HDC hScreen = GetDC(NULL);
    HDC hMemory = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, width, height);
    HGDIOBJ hOld = SelectObject(hMemory, hBitmap);
    // Any part of the union of the window rectangles that no window covers keeps the desktop
    // colour.
    RECT all = { 0, 0, width, height };
    HBRUSH hDesktop = CreateSolidBrush(GetSysColor(COLOR_DESKTOP));
    FillRect(hMemory, &all, hDesktop);
    DeleteObject(hDesktop);
    // Windows are copied in list order, so a later window is drawn over an earlier one where they
    // overlap.
    for (HWND hWnd : windows)
    {
        RECT rc;
        GetWindowRect(hWnd, &rc);
        HDC hWindow = GetWindowDC(hWnd);
        BitBlt(hMemory, rc.left - bounds.left, rc.top - bounds.top, rc.right - rc.left, rc.bottom - rc.top, hWindow,
               0, 0, SRCCOPY);
        ReleaseDC(hWnd, hWindow);
    }
    Picture picture = OfDC(hMemory, 0, 0, width, height);
    SelectObject(hMemory, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMemory);
    ReleaseDC(NULL, hScreen);
    return picture;
}

Picture Picture::OfWindow(HWND hWnd)
{
    RECT rc;
    if (!WindowRect(hWnd, &rc))
        return Picture();
    int width = rc.right - rc.left, height = rc.bottom - rc.top;
    if (IsWindowVisible(hWnd))
    {
        // The forced, synchronous repaint of the frame and all children makes the screen current
        // before it is copied.
        RedrawWindow(hWnd, NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_FRAME | RDW_ALLCHILDREN);
        return AsShown(hWnd);
    }
    // Hidden: the window paints itself into a memory DC.
    HDC hScreen = GetDC(NULL);
    HDC hMem = CreateCompatibleDC(hScreen);
    HBITMAP hBitmap = CreateCompatibleBitmap(hScreen, width, height);
    HGDIOBJ hOld = SelectObject(hMem, hBitmap);
    // A hidden window has nothing on screen to copy, so it paints its frame, client area and
    // children into the memory bitmap instead.
    SendMessage(hWnd, WM_PRINT, (WPARAM)hMem, PRF_NONCLIENT | PRF_CLIENT | PRF_ERASEBKGND | PRF_CHILDREN);
    Picture picture = OfDC(hMem, 0, 0, width, height);
    SelectObject(hMem, hOld);
    DeleteObject(hBitmap);
    DeleteDC(hMem);
    ReleaseDC(NULL, hScreen);
    return picture;
}

Picture Picture::AsShown(HWND hWnd)
{
    RECT rc;
    if (!WindowRect(hWnd, &rc))
        return Picture();
    HDC hDC = GetWindowDC(hWnd);
    Picture picture = OfDC(hDC, 0, 0, rc.right - rc.left, rc.bottom - rc.top);
    ReleaseDC(hWnd, hDC);
    return picture;
}

COLORREF Picture::At(int x, int y) const
{
    // Coordinates outside the picture, or any coordinate in an empty picture, give CLR_INVALID.
    if (x < 0 || y < 0 || x >= m_width || y >= m_height)
        return CLR_INVALID;
    DWORD p = m_pixels[(size_t)y * m_width + x];
    // The stored 0x00RRGGBB becomes COLORREF's 0x00BBGGRR. For example, 0x00FF8000 becomes
    // RGB(255, 128, 0).
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

std::string Picture::SavePng(const std::string& name) const
{
    std::string path = PicturesFolder() + "\\" + name + ".png";
    std::vector<unsigned char> png = EncodePng(m_width, m_height, m_pixels);
    FILE* f = fopen(path.c_str(), "wb");
    if (f == NULL)
        return "";
    bool ok = fwrite(png.data(), 1, png.size(), f) == png.size();
    // A failed close counts as a failed save, just as a short write does. Either gives an empty
    // path.
    ok = fclose(f) == 0 && ok;
    return ok ? path : "";
}
