// BMP files made byte by byte for the picture tests, and the places of the
// header fields that the tests change.
#pragma once

#include <frames/dib.h>

#include <cstring>
#include <vector>

typedef std::vector<BYTE> Bytes;

const int kTypeAt = 0;
const int kFileSizeAt = 2;
const int kOffsetAt = 10;
const int kHeaderSizeAt = 14;
const int kWidthAt = 18;
const int kHeightAt = 22;
const int kPlanesAt = 26;
const int kBitsAt = 28;
const int kCompressionAt = 30;
const int kClrUsedAt = 46;
const int kTableAt = 54;

inline void PutWord(Bytes& bytes, int at, WORD value)
{
    memcpy(&bytes[at], &value, sizeof value);
}

inline void PutLong(Bytes& bytes, int at, DWORD value)
{
    memcpy(&bytes[at], &value, sizeof value);
}

inline DWORD GetLong(const Bytes& bytes, int at)
{
    DWORD value;
    memcpy(&value, &bytes[at], sizeof value);
    return value;
}

inline int RowBytes(int bits, int width)
{
    return (bits * width + 31) / 32 * 4;
}

// A BMP as the picture classes write it: the full colour table of the depth
// (table entries past `colors` are 0), then rows whose pixel x of row y
// (bottom row first) is pixel(x, y): a colour index up to 8 bits, else a
// COLORREF. Padding bytes are 0.
template <class PixelFn>
Bytes MakeBmp(int bits, int width, int height, const std::vector<COLORREF>& colors, PixelFn pixel)
{
    int tableEntries = bits <= 8 ? 1 << bits : 0;
    int rowBytes = RowBytes(bits, width);
    int offset = kTableAt + 4 * tableEntries;
    Bytes bytes(offset + rowBytes * height, 0);
    bytes[0] = 'B';
    bytes[1] = 'M';
    PutLong(bytes, kFileSizeAt, (DWORD)bytes.size());
    PutLong(bytes, kOffsetAt, offset);
    PutLong(bytes, kHeaderSizeAt, 40);
    PutLong(bytes, kWidthAt, width);
    PutLong(bytes, kHeightAt, height);
    PutWord(bytes, kPlanesAt, 1);
    PutWord(bytes, kBitsAt, (WORD)bits);
    for (size_t i = 0; i < colors.size() && (int)i < tableEntries; ++i)
    {
        bytes[kTableAt + 4 * i] = GetBValue(colors[i]);
        bytes[kTableAt + 4 * i + 1] = GetGValue(colors[i]);
        bytes[kTableAt + 4 * i + 2] = GetRValue(colors[i]);
    }
    for (int y = 0; y < height; ++y)
    {
        BYTE* row = &bytes[offset + y * rowBytes];
        for (int x = 0; x < width; ++x)
        {
            DWORD value = pixel(x, y);
            if (bits == 24)
            {
                row[3 * x] = GetBValue(value);
                row[3 * x + 1] = GetGValue(value);
                row[3 * x + 2] = GetRValue(value);
            }
            else
            {
                int perByte = 8 / bits;
                int shift = 8 - bits * (x % perByte + 1);
                row[x / perByte] |= (BYTE)((value & ((1 << bits) - 1)) << shift);
            }
        }
    }
    return bytes;
}

// Reads the bytes into the picture as a file; FALSE when it refuses them.
inline BOOL LoadBytes(SECDib& dib, const Bytes& bytes)
{
    CMemFile file(const_cast<BYTE*>(bytes.data()), (UINT)bytes.size());
    return dib.Read(&file);
}
