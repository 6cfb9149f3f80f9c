// Pictures: the BMP bytes of files and archives, what a load refuses, and
// loads of mutated files and archives that give a whole picture or none.
#include <frames/dib.h>
#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <random>

#include "bmp_fixture.h"
#include "mutation_seed.h"
#include "temp_path.h"

namespace
{
// The four colours given to every fixture as its colour table; indexed fixtures use only these
// entries, since their pixel values are (x + y) % 4, and the palette test expects them back in
// this order.
const std::vector<COLORREF> kColors = { RGB(255, 0, 0), RGB(0, 255, 0), RGB(0, 0, 255), RGB(255, 255, 0) };

// Builds a bottom-level test picture of the given depth, 5 by 2 unless told otherwise. A 24-bit
// picture takes a colour from each pixel's position; any other depth takes an index from it, so a
// 4-, 8- or 1-bit table lists the colours the pixels point at.
Bytes Fixture(int bits, int width = 5, int height = 2)
{
    return MakeBmp(bits, width, height, kColors, [bits](int x, int y) -> DWORD {
        // For x = 4, y = 1 a 24-bit pixel is RGB(40, 20, 30), and an indexed one is (4 + 1) % 4 =
        // 1.
        return bits == 24 ? RGB(10 * x, 20 * y, 30) : (DWORD)(x + y) % 4;
    });
}

// The bytes Write produces for the picture. A failed write is recorded as a test failure, but
// whatever the file then holds is still returned.
Bytes SavedBytes(SECDib& dib)
{
    CMemFile file;
    EXPECT_TRUE(dib.Write(&file));
    // The length is read before Detach, which hands the buffer to the caller and leaves the file
    // empty; the buffer is then copied and freed here.
    UINT size = file.GetLength();
    BYTE* buffer = file.Detach();
    Bytes bytes(buffer, buffer + size);
    free(buffer);
    return bytes;
}

// The bytes Serialize stores for the picture, read back from memory the same way as SavedBytes.
Bytes ArchivedBytes(SECDib& dib)
{
    CMemFile file;
    {
        // The archive lives in its own scope because its destructor flushes its buffer into the
        // file; reading the length before that would miss the stored bytes.
        CArchive ar(&file, CArchive::store);
        dib.Serialize(ar);
    }
    UINT size = file.GetLength();
    BYTE* buffer = file.Detach();
    Bytes bytes(buffer, buffer + size);
    free(buffer);
    return bytes;
}

// Loads through an archive; FALSE when Serialize threw.
BOOL LoadArchived(SECDib& dib, const Bytes& bytes)
{
    // The const_cast is needed only because this constructor takes a writable buffer; a load only
    // reads it.
    CMemFile file(const_cast<BYTE*>(bytes.data()), (UINT)bytes.size());
    CArchive ar(&file, CArchive::load);
    try
    {
        dib.Serialize(ar);
        return TRUE;
    }
    catch (CArchiveException* e)
    {
        e->Delete();
        return FALSE;
    }
}

// For each depth the file is as long as its headers, table and two padded rows. The pixels loaded
// are the file's own, and both Write and Serialize give back the same bytes.
TEST(DibBytesTest, FilesKeepTheirBytesAndRowsArePadded)
{
    struct
    {
        int bits;
        int rowBytes;
        int colors;
    } const cases[] = {
        { 1, 4, 2 }, { 4, 4, 16 }, { 8, 8, 256 }, { 24, 16, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.bits);
        Bytes file = Fixture(c.bits);
        // For example, at 8 bits the expected size is kTableAt + 4 × 256 + 2 × 8; rows are padded
        // to 4 bytes, so 5 pixels take 8 bytes at 8 bits and 16 at 24.
        EXPECT_EQ(kTableAt + 4 * c.colors + 2 * c.rowBytes, (int)file.size());
        SECDib dib;
        ASSERT_TRUE(LoadBytes(dib, file));
        EXPECT_EQ(5, dib.GetWidth());
        EXPECT_EQ(2, dib.GetHeight());
        EXPECT_EQ(c.bits, dib.GetBitsPerPixel());
        EXPECT_EQ(c.rowBytes, (int)dib.GetRowBytes());
        EXPECT_EQ(c.colors, dib.GetColorCount());
        // The pixels start right after the colour table, so the 24-bit file, which has no table,
        // has them at kTableAt itself.
        EXPECT_EQ(0, memcmp(dib.GetPixels(), &file[kTableAt + 4 * c.colors], 2 * c.rowBytes));
        EXPECT_EQ(file, SavedBytes(dib));
        EXPECT_EQ(file, ArchivedBytes(dib));
        // Only pictures with a colour table get a palette.
        EXPECT_EQ(c.colors != 0, dib.GetPalette() != NULL);
    }
}

TEST(DibBytesTest, SavedFilesLoadBackAndUnreadableOnesKeepThePicture)
{
    const std::string path = TempPath("picture.bmp");
    // The kept picture differs from the saved one, so a failed load that still replaced it would
    // show in the bytes compared below.
    const Bytes kPicture = Fixture(4, 9, 5), kKept = Fixture(24, 3, 3);
    SECDib saved, loaded;
    ASSERT_TRUE(LoadBytes(saved, kPicture));
    ASSERT_TRUE(saved.SaveFile(path.c_str()));
    ASSERT_TRUE(loaded.LoadFile(path.c_str()));
    EXPECT_EQ(kPicture, SavedBytes(loaded));

    ASSERT_TRUE(LoadBytes(loaded, kKept));
    const std::string missing = TempPath("missing.bmp"), noFolder = TempPath("no folder\\picture.bmp");
    EXPECT_FALSE(loaded.LoadFile(missing.c_str()));
    const std::string folder = TempPath("folder");
    ::CreateDirectoryA(folder.c_str(), NULL);
    EXPECT_FALSE(loaded.LoadFile(folder.c_str())) << "a folder";
    ::RemoveDirectoryA(folder.c_str());
    EXPECT_EQ(kKept, SavedBytes(loaded));
    EXPECT_FALSE(loaded.SaveFile(noFolder.c_str()));
    // A SECDib that never loaded anything has no picture and refuses to save.
    SECDib empty;
    EXPECT_FALSE(empty.SaveFile(path.c_str()));
    ::DeleteFileA(path.c_str());
}

TEST(DibBytesTest, PaletteTakesTheColourTableInItsOwnOrder)
{
    SECDib dib;
    ASSERT_TRUE(LoadBytes(dib, Fixture(8)));
    ASSERT_NE(nullptr, dib.GetPalette());
    // The 8-bit fixture's table has 256 entries, and the palette takes all of them, though only
    // the first four are the fixture's colours.
    EXPECT_EQ(256, dib.GetPalette()->GetEntryCount());
    PALETTEENTRY entries[4];
    ASSERT_EQ(4u, dib.GetPalette()->GetPaletteEntries(0, 4, entries));
    for (int i = 0; i < 4; ++i)
        EXPECT_EQ(kColors[i], RGB(entries[i].peRed, entries[i].peGreen, entries[i].peBlue)) << i;
}

TEST(DibBytesTest, ArchivedPictureLoadsBackWhole)
{
    // Every depth, at a size (7 by 3) whose rows need padding, must survive a store and a load
    // through an archive.
    for (int bits : { 1, 4, 8, 24 })
    {
        SECDib source, copy;
        ASSERT_TRUE(LoadBytes(source, Fixture(bits, 7, 3)));
        ASSERT_TRUE(LoadArchived(copy, ArchivedBytes(source)));
        EXPECT_EQ(SavedBytes(source), SavedBytes(copy)) << bits;
    }
}

TEST(DibBytesTest, FilesThatLieAboutTheirSizesAreRefusedAndTheOldPictureKept)
{
    const Bytes k8Bit = Fixture(8), k4Bit = Fixture(4), k24Bit = Fixture(24);
    // Each case either writes one header field, as a word or a long, or shortens a valid file.
    // Examples: a 4-bit table holds 16 colours, so 17 names one too many. The 24-bit file has no
    // table, so a 41-byte header reaches its first pixel byte. Three rows of 24-bit pixels need 48
    // bytes, where the file holds 32. "header cut" leaves only 30 bytes.
    struct
    {
        const char* name;
        const Bytes& base;
        int at;        // field changed, or -1 to cut the file
        int size;      // 2 or 4 bytes
        DWORD value;   // new value, or bytes cut off the end
    } const cases[] = {
        { "not BM", k8Bit, kTypeAt, 2, 0x4D43 },
        { "pixel offset below 54", k24Bit, kOffsetAt, 4, 53 },
        { "pixel offset past the end", k8Bit, kOffsetAt, 4, (DWORD)k8Bit.size() + 1 },
        { "pixel offset inside the table", k8Bit, kOffsetAt, 4, kTableAt + 4 * 16 },
        { "header shorter than 40", k8Bit, kHeaderSizeAt, 4, 12 },
        { "header past the pixels", k24Bit, kHeaderSizeAt, 4, 41 },
        { "colours beyond the table", k4Bit, kClrUsedAt, 4, 17 },
        { "width 0", k8Bit, kWidthAt, 4, 0 },
        { "height 0", k8Bit, kHeightAt, 4, 0 },
        { "top-down rows", k8Bit, kHeightAt, 4, (DWORD)-2 },
        { "width huge", k8Bit, kWidthAt, 4, 0x7FFFFFFF },
        { "height huge", k24Bit, kHeightAt, 4, 40000 },
        { "rows beyond the pixels", k24Bit, kHeightAt, 4, 3 },
        { "2 bits per pixel", k8Bit, kBitsAt, 2, 2 },
        { "compressed", k8Bit, kCompressionAt, 4, BI_RLE8 },
        { "two planes", k8Bit, kPlanesAt, 2, 2 },
        { "short pixels", k8Bit, -1, 0, 1 },
        { "header cut", k8Bit, -1, 0, (DWORD)k8Bit.size() - 30 },
    };
    const Bytes kKept = Fixture(24, 3, 3);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes file = c.base;
        // The at field chooses among the three mutations: below zero cuts value bytes off the end;
        // otherwise size says whether a word or a long is written.
        if (c.at < 0)
            file.resize(file.size() - c.value);
        else if (c.size == 2)
            PutWord(file, c.at, (WORD)c.value);
        else
            PutLong(file, c.at, c.value);
        SECDib dib;
        // A different picture is loaded first so that a refusal can be checked to leave it
        // untouched.
        ASSERT_TRUE(LoadBytes(dib, kKept));
        EXPECT_FALSE(LoadBytes(dib, file));
        EXPECT_EQ(kKept, SavedBytes(dib));
        // Cut files and the changed type field are tried only as files.
        if (c.at < 0 || c.at == kTypeAt)
            continue;
        // The archive form checks the same sizes (the cut ones end its reads).
        EXPECT_FALSE(LoadArchived(dib, file));
        EXPECT_EQ(kKept, SavedBytes(dib));
    }
}

TEST(DibBytesTest, LongerInfoHeadersAndShortColourTablesAreRead)
{
    // An 8-bit picture naming 4 colours, with a 124-byte header.
    Bytes small = Fixture(8);
    // Takes the file header and the 40-byte info header.
    Bytes file(small.begin(), small.begin() + kTableAt);
    // Pads the info header out to 124 bytes with zeros.
    file.insert(file.end(), 124 - 40, 0);
    // Only the first four table entries (16 bytes) follow.
    file.insert(file.end(), small.begin() + kTableAt, small.begin() + kTableAt + 16);
    // The last 16 bytes are the fixture's two 8-byte rows.
    file.insert(file.end(), small.end() - 16, small.end());
    PutLong(file, kHeaderSizeAt, 124);
    PutLong(file, kClrUsedAt, 4);
    // The pixels now start at 14 + 124 + 16 = 154.
    PutLong(file, kOffsetAt, 14 + 124 + 16);
    SECDib dib;
    ASSERT_TRUE(LoadBytes(dib, file));
    // The loaded info header is 40 bytes, whatever size the file gave.
    EXPECT_EQ(40u, dib.GetInfo()->bmiHeader.biSize);
    EXPECT_EQ(0, memcmp(dib.GetColorTable(), &small[kTableAt], 16));
    EXPECT_EQ(0, memcmp(dib.GetPixels(), &small[small.size() - 16], 16));
    // The palette still has 256 entries, though the file named only 4 colours.
    EXPECT_EQ(256, dib.GetPalette()->GetEntryCount());
}

// A mutation of a valid file: a header field set to a value near a limit or
// at random, a cut, or bytes overwritten at random.
Bytes Mutate(const Bytes& base, std::mt19937& random)
{
    static const int kFields[] = { kOffsetAt, kHeaderSizeAt, kWidthAt, kHeightAt, kClrUsedAt, kCompressionAt };
    static const DWORD kValues[] = { 0, 1, 2, 4, 8, 12, 16, 24, 32, 40, 53, 54, 255, 256, 257, 1000, 0x7FFF,
                                     0x8000, 0xFFFF, 0x7FFFFFFF, 0x80000000, 0xFFFFFFFF };
    Bytes file = base;
    // Five kinds of mutation, chosen evenly. They are: a field set to a listed value; a field
    // nudged by -4 to +4; the bits or planes word set; a cut; or one to four random bytes
    // overwritten.
    switch (random() % 5)
    {
    case 0:
        PutLong(file, kFields[random() % 6], kValues[random() % 22]);
        break;
    case 1:
    {
        int at = kFields[random() % 6];
        // For example, random() % 9 == 0 gives GetLong - 4, and 8 gives GetLong + 4.
        PutLong(file, at, GetLong(file, at) + (int)(random() % 9) - 4);
        break;
    }
    case 2:
        // The listed values are cut to a word here, so 0x7FFFFFFF becomes 0xFFFF and 0x80000000
        // becomes 0.
        PutWord(file, random() % 2 ? kBitsAt : kPlanesAt, (WORD)kValues[random() % 22]);
        break;
    case 3:
        // The new length is below the old one, so at least one byte is always cut, and possibly
        // the whole file.
        file.resize(random() % file.size());
        break;
    default:
        for (int n = 1 + random() % 4; n > 0; --n)
            file[random() % file.size()] = (BYTE)random();
        break;
    }
    return file;
}

// A loaded picture is whole: it draws every row, and what it saves loads
// again to the same picture.
void ExpectWhole(SECDib& dib)
{
    // Draws into an 8 by 8 bitmap made compatible with the screen; the screen DC is released once
    // the bitmap and memory DC exist.
    HDC hScreen = ::GetDC(NULL);
    CDC memory;
    memory.Attach(::CreateCompatibleDC(hScreen));
    CBitmap bitmap;
    bitmap.Attach(::CreateCompatibleBitmap(hScreen, 8, 8));
    ::ReleaseDC(NULL, hScreen);
    HGDIOBJ hOld = ::SelectObject(memory, bitmap);
    // StretchDraw's result is expected to be the picture's height, the number of rows drawn.
    EXPECT_EQ(dib.GetHeight(), dib.StretchDraw(&memory, 0, 0, 8, 8, 0, 0, dib.GetWidth(), dib.GetHeight()));
    ::SelectObject(memory, hOld);
    ::DeleteDC(memory.Detach());
    // Saving and loading again must give the same bytes, so what was loaded is a picture Write can
    // reproduce.
    Bytes saved = SavedBytes(dib);
    SECDib again;
    ASSERT_TRUE(LoadBytes(again, saved));
    EXPECT_EQ(saved, SavedBytes(again));
}

TEST(DibMutationTest, EachMutatedFileOrArchiveLoadsWholeOrNotAtAll)
{
    const int kRuns = 1000;
    const Bytes kKept = Fixture(24, 3, 3);
    // Runs cycle through these four depths with run % 4.
    const Bytes kBases[] = { Fixture(1, 9, 4), Fixture(4, 5, 3), Fixture(8, 6, 2), Fixture(24, 5, 3) };
    // The seed is printed with the counts and added to the first failure, so a failing run can be
    // repeated.
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    for (const char* form : { "file", "archive" })
    {
        int loaded = 0, refused = 0;
        for (int run = 0; run < kRuns; ++run)
        {
            Bytes file = Mutate(kBases[run % 4], random);
            SECDib dib;
            // Each run starts from the kept picture, so a refusal can be checked against it.
            ASSERT_TRUE(LoadBytes(dib, kKept));
            BOOL bLoaded = form[0] == 'f' ? LoadBytes(dib, file) : LoadArchived(dib, file);
            if (bLoaded)
            {
                ++loaded;
                ExpectWhole(dib);
            }
            else
            {
                ++refused;
                EXPECT_EQ(kKept, SavedBytes(dib));
            }
            // Stops at the first run that failed, naming the form and run, rather than repeating a
            // fault a thousand times.
            if (HasFailure())
            {
                ADD_FAILURE() << form << " mutation " << run << " (seed " << seed << ")";
                return;
            }
        }
        printf("Mutated BMP %ss (seed %u): %d loaded, %d refused\n", form, seed, loaded, refused);
        // Both outcomes must occur, or the mutations are not testing both paths.
        EXPECT_GT(loaded, 0);
        EXPECT_GT(refused, 0);
    }
}
}  // namespace
