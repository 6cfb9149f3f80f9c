/*
 * Tests CGoBitmap on .bmp files that the fixture's MakeBmp builds from a colour function and that
 * are then patched at fixed header offsets. A picture of 64 by 32 pixels becomes 200 by 100 units.
 * A damaged file is refused with one message and leaves the bitmap as it was, while a file that
 * cannot be opened is refused silently. Resources draw or fall back to grey, and archives reload
 * the file or keep the stored rectangle. Under seeded random mutations, every file is either
 * refused or has a layout that CGoDib::CheckLayout accepts.
 */
#include "diagram_fixture.h"

#include <mutation_seed.h>
#include <temp_path.h>

#include <cstdlib>
#include <cstring>
#include <random>

namespace
{
const COLORREF kBlue = RGB(0, 0, 255);
const std::string kInvalid = "Invalid bitmap file";

// The left 32 columns are red and the rest blue; the row is ignored.
COLORREF Halves(int x, int)
{
    return x < 32 ? kRed : kBlue;
}

COLORREF Ramp(int x, int y)
{
    return (COLORREF)(x + y);
}

void PutLong(Bytes& bytes, size_t at, LONG n)
{
    // Writes the four bytes of n in host order, which on Windows matches the little-endian .bmp
    // fields; at + 4 must not pass the end of bytes.
    std::memcpy(&bytes[at], &n, 4);
}

void PutWord(Bytes& bytes, size_t at, WORD w)
{
    std::memcpy(&bytes[at], &w, 2);
}

// Offsets in a .bmp file.
const size_t kOffBits = 10, kWidth = 18, kHeight = 22, kPlanes = 26, kBitCount = 28, kCompression = 30,
             kSizeImage = 34, kClrUsed = 46, kInfoSize = 14;

TEST(DiagramBitmap, AFileOf64By32PixelsMakesAShapeOf200By100Units)
{
    std::string path = WriteTempFile("halves.bmp", MakeBmp(64, 32, 24, Halves));
    RecordedDocument recorded;
    // The starting 10 by 10 rectangle gives way to the picture's size: 64 by 32 pixels make 200 by
    // 100 units, 3.125 units a pixel, kept at the corner (100, -100).
    CGoBitmap* pBitmap = new CGoBitmap(CRect(100, -100, 110, -110));
    recorded.doc.AddObjectTail(pBitmap, FALSE);
    recorded.view.Name(pBitmap, "bitmap");
    EXPECT_TRUE(pBitmap->SetFileName(path.c_str()));
    EXPECT_TRUE(pBitmap->GetBoundingRect() == CRect(100, -100, 300, -200));
    EXPECT_EQ((std::vector<std::string>{ "1:bitmap", "1:bitmap" }), recorded.view.Take());
    EXPECT_TRUE(pBitmap->SetFileName(path.c_str()));  // the same name does nothing
    EXPECT_TRUE(recorded.view.Take().empty());

    struct Case
    {
        int zoom;
        BOOL stretch;
        int blueFrom;  // first blue pixel of a row
        int width;     // pixels drawn
    };
    // Stretched, the picture follows the zoom: at 50 percent its 64 columns take 32 pixels and
    // blue starts at 16. Unstretched, it keeps its own 64 pixels at any zoom.
    const Case cases[] = {
        { 100, TRUE, 32, 64 },
        { 50, TRUE, 16, 32 },
        { 50, FALSE, 32, 64 },  // own pixel size
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zoom << " % stretch " << c.stretch);
        pBitmap->SetStretch(c.stretch);
        Canvas canvas(120, 80, c.zoom);
        pBitmap->Draw(canvas.DC());
        CPoint origin = canvas.ToDevice(100, -100);
        int y = origin.y + 2;
        EXPECT_EQ(kRed, canvas.PixelAt(origin.x, y));
        EXPECT_EQ(kRed, canvas.PixelAt(origin.x + c.blueFrom - 1, y));
        EXPECT_EQ(kBlue, canvas.PixelAt(origin.x + c.blueFrom, y));
        EXPECT_EQ(kBlue, canvas.PixelAt(origin.x + c.width - 1, y));
        EXPECT_EQ(RGB(255, 255, 255), canvas.PixelAt(origin.x + c.width, y));
    }
}

TEST(DiagramBitmap, FilesThatDoNotHoldTheirOwnLayoutAreRefused)
{
    const Bytes good = MakeBmp(16, 8, 8, Ramp);
    struct Case
    {
        const char* name;
        void (*damage)(Bytes&);
        std::string message;
    };
    // Each damage goes to a fresh copy of a 16 by 8 file with one byte a pixel, whose 16-byte rows
    // end the file. Width 17 would need 20-byte rows after rounding to four; height -9 asks for 9
    // top-down rows, 144 bytes where 128 exist; 300 colours exceed the 256 that 8 bits can name.
    const Case cases[] = {
        { "not BM", [](Bytes& b) { b[0] = 'X'; }, kInvalid },
        { "empty", [](Bytes& b) { b.clear(); }, kInvalid },
        { "header only", [](Bytes& b) { b.resize(20); }, kInvalid },
        { "info header past the end", [](Bytes& b) { PutLong(b, kInfoSize, 5000); }, kInvalid },
        { "info header too small", [](Bytes& b) { PutLong(b, kInfoSize, 12); }, kInvalid },
        { "more colours than the bits name", [](Bytes& b) { PutLong(b, kClrUsed, 300); }, kInvalid },
        { "pixels before the colour table ends", [](Bytes& b) { PutLong(b, kOffBits, 60); }, kInvalid },
        { "pixels past the end", [](Bytes& b) { PutLong(b, kOffBits, (LONG)b.size()); }, kInvalid },
        { "rows cut short", [](Bytes& b) { b.resize(b.size() - 1); }, kInvalid },
        { "too wide for the rows", [](Bytes& b) { PutLong(b, kWidth, 17); }, kInvalid },
        { "too high for the rows", [](Bytes& b) { PutLong(b, kHeight, -9); }, kInvalid },
        { "huge height", [](Bytes& b) { PutLong(b, kHeight, 0x7FFFFFFF); }, kInvalid },
        { "zero width", [](Bytes& b) { PutLong(b, kWidth, 0); }, kInvalid },
        { "two planes", [](Bytes& b) { PutWord(b, kPlanes, 2); }, kInvalid },
        { "odd bit count", [](Bytes& b) { PutWord(b, kBitCount, 7); }, kInvalid },
        { "run lengths of unknown size", [](Bytes& b) { PutLong(b, kCompression, BI_RLE8); PutLong(b, kSizeImage, 0); }, kInvalid },
        { "run lengths past the end", [](Bytes& b) { PutLong(b, kCompression, BI_RLE8); PutLong(b, kSizeImage, 5000); }, kInvalid },
        { "unknown compression", [](Bytes& b) { PutLong(b, kCompression, 9); }, kInvalid },
    };
    // TempPath gives the path WriteTempFile writes damaged.bmp to, so each case overwrites the one
    // file.
    std::string path = TempPath("damaged.bmp");
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Bytes bytes = good;
        c.damage(bytes);
        WriteTempFile("damaged.bmp", bytes);
        MessageCapture messages;
        CGoBitmap bitmap(CRect(0, 0, 10, -10));
        EXPECT_FALSE(bitmap.SetFileName(path.c_str()));
        EXPECT_EQ(std::vector<std::string>{ c.message }, messages.Take());
        EXPECT_TRUE(bitmap.GetBoundingRect() == CRect(0, 0, 10, -10));
        // A refused file leaves an empty DIB behind, whereas a file that cannot be opened leaves
        // none.
        EXPECT_TRUE(bitmap.GetDib()->IsEmpty());
        Canvas canvas(8, 8);
        EXPECT_TRUE(bitmap.Draw(canvas.DC()));  // draws nothing
    }

    // Every depth and a top-down file are read.
    for (int bits : { 1, 4, 8, 24, 32 })
    {
        for (bool topDown : { false, true })
        {
            SCOPED_TRACE(testing::Message() << bits << " bits, top-down " << topDown);
            // Width 13 makes rows that need padding to four bytes at every depth but 32, where 13
            // pixels take exactly 52 bytes.
            std::string depth = WriteTempFile("depth.bmp", MakeBmp(13, 5, bits, Ramp, topDown));
            CGoBitmap bitmap;
            ASSERT_TRUE(bitmap.SetFileName(depth.c_str()));
            EXPECT_EQ(bits, bitmap.GetDib()->GetBitCount());
        }
    }
}

TEST(DiagramBitmap, AFileThatCannotBeOpenedChangesNothing)
{
    MessageCapture messages;
    CGoBitmap bitmap(CRect(0, 0, 10, -10));
    EXPECT_FALSE(bitmap.SetFileName(TempPath("absent.bmp").c_str()));
    EXPECT_TRUE(messages.Take().empty());
    EXPECT_TRUE(bitmap.GetBoundingRect() == CRect(0, 0, 10, -10));
    EXPECT_EQ(NULL, bitmap.GetDib());
}

TEST(DiagramBitmap, ResourcesDrawStretchedOrAsAGreyRectangleWhenMissing)
{
    struct Case
    {
        const char* resource;
        COLORREF left, right;
    };
    // HALVES is drawn stretched over 400 units; a name with no resource fills the rectangle with
    // grey. Either way nothing is drawn past x = 400.
    const Case cases[] = {
        { "HALVES", kRed, kBlue },
        { "NO_SUCH_BITMAP", RGB(192, 192, 192), RGB(192, 192, 192) },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.resource);
        CGoBitmap bitmap(CRect(0, 0, 400, -100));
        bitmap.SetResource(c.resource, 8, 4);
        Canvas canvas(140, 40);
        EXPECT_TRUE(bitmap.Draw(canvas.DC()));
        EXPECT_EQ(c.left, canvas.LogicalPixel(10, -50));
        EXPECT_EQ(c.right, canvas.LogicalPixel(390, -50));
        EXPECT_EQ(RGB(255, 255, 255), canvas.LogicalPixel(420, -50));
    }
}

TEST(DiagramBitmap, LoadingReadsTheFileAgainOrKeepsTheStoredRectangle)
{
    std::string path = WriteTempFile("reload.bmp", MakeBmp(64, 32, 24, Halves));
    CGoBitmap bitmap(CRect(0, 0, 10, -10));
    bitmap.SetFileName(path.c_str());
    bitmap.SetBoundingRect(50, -50, 350, -250);
    Bytes stored = StoreObject(&bitmap);

    // The file still exists, so loading reads it again and the rectangle goes back to the
    // picture's 200 by 100 at the stored corner (50, -50), dropping the stored 300 by 200.
    CGoBitmap* pLoaded = static_cast<CGoBitmap*>(LoadObject(stored, RUNTIME_CLASS(CGoBitmap)));
    EXPECT_FALSE(pLoaded->GetDib()->IsEmpty());
    EXPECT_TRUE(pLoaded->GetBoundingRect() == CRect(50, -50, 250, -150));  // the picture's size again
    delete pLoaded;

    ::DeleteFileA(path.c_str());
    // With the file gone, the loaded bitmap has no DIB but keeps the stored rectangle and file
    // name.
    pLoaded = static_cast<CGoBitmap*>(LoadObject(stored, RUNTIME_CLASS(CGoBitmap)));
    EXPECT_EQ(NULL, pLoaded->GetDib());
    EXPECT_TRUE(pLoaded->GetBoundingRect() == CRect(50, -50, 350, -250));
    EXPECT_EQ(CString(path.c_str()), pLoaded->GetFileName());
    delete pLoaded;

    // A resource picture stores its name and size, never pixels.
    CGoBitmap resource(CRect(0, 0, 10, -10));
    resource.SetResource(TEXT("HALVES"), 8, 4);
    // The stored tail is the name after a count of its 6 characters, then two longs, 4 before 8,
    // the reverse of the order passed to SetResource, then a word of 1; only this tail is
    // compared.
    Bytes tail = { 6, 'H', 'A', 'L', 'V', 'E', 'S' };
    AppendLong(tail, 4);
    AppendLong(tail, 8);
    AppendWord(tail, 1);
    Bytes resourceBytes = StoreObject(&resource);
    EXPECT_TRUE(std::equal(tail.begin(), tail.end(), resourceBytes.end() - tail.size()));
}

TEST(DiagramBitmap, MutatedFilesAreReadOrRefusedNeverDrawnFromOutside)
{
    const int kRuns = 500;
    // mt19937 gives the same mutations for the same seed, so the printed seed lets a run be
    // repeated.
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    const Bytes sources[] = { MakeBmp(16, 8, 8, Ramp), MakeBmp(9, 7, 24, Halves), MakeBmp(33, 3, 1, Ramp),
                              MakeBmp(5, 6, 4, Ramp, true) };
    std::string path = TempPath("mutated.bmp");
    MessageCapture messages;
    Canvas canvas(64, 64);
    int nRead = 0, nRefused = 0;
    for (int run = 0; run < kRuns; run++)
    {
        Bytes bytes = sources[run % 4];
        int nChanges = 1 + (int)(random() % 4);
        for (int i = 0; i < nChanges; i++)
        {
            // Mostly the headers, where a wrong number points outside the file.
            size_t at = random() % 3 ? random() % 58 : random() % bytes.size();
            // Two draws in three pick a byte among the first 58, else anywhere. Then comes a
            // random byte, one flipped bit, a random long where four bytes fit, or a cut to
            // between 1 byte and the current size; never empty, so random() % bytes.size() stays
            // defined.
            switch (random() % 4)
            {
            case 0: bytes[at] = (BYTE)random(); break;
            case 1: bytes[at] ^= (BYTE)(1 << (random() % 8)); break;
            case 2: if (at + 4 <= bytes.size()) PutLong(bytes, at, (LONG)random()); break;
            default: bytes.resize(std::max<size_t>(random() % (bytes.size() + 1), 1)); break;
            }
        }
        WriteTempFile("mutated.bmp", bytes);
        CGoBitmap bitmap(CRect(0, 0, 100, -100));
        bitmap.SetStretch(run % 2);
        if (bitmap.SetFileName(path.c_str()))
        {
            nRead++;
            // Whatever the bitmap accepts, CheckLayout returns NULL for the same bytes; Draw then
            // runs on those pixels.
            EXPECT_EQ(NULL, CGoDib::CheckLayout(bytes.data(), (DWORD)bytes.size()));
            bitmap.Draw(canvas.DC());
        }
        else
        {
            nRefused++;
            EXPECT_EQ(std::vector<std::string>{ kInvalid }, messages.Take());
        }
    }
    std::printf("%d mutated .bmp files (seed %u): %d read and drawn, %d refused\n", kRuns, seed, nRead, nRefused);
    EXPECT_EQ(kRuns, nRead + nRefused);
    // At least one refusal shows that the mutations reach the checks.
    EXPECT_GT(nRefused, 0);
}
}  // namespace
