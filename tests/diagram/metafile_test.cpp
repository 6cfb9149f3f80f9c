/*
 * Tests the metafile shape: how it reads its aspect ratio, when it plays a file, which records it
 * skips, how it shares cache pieces, its masks, its archive round trip and its handling of damaged
 * headers. Several tests depend on the process-wide metafile settings in GoGlobals(). CacheSetting
 * sets the cache flag for one test and puts the old value back when the test ends. PlaceableFile
 * and the Make* fixtures build each picture in memory and write it to a temporary path, which the
 * shape then reads by name. CountRecords inspects what a draw wrote into a recording DC.
 */
#include "diagram_fixture.h"

#include <mutation_seed.h>
#include <temp_path.h>

#include <cstring>
#include <random>

namespace
{
// The y axis grows downward as negative numbers. The 140 x 80 canvases below leave room to the
// right of the shape, so a probe at x 420 lies outside it.
const CRect kShapeRect(0, 0, 400, -200);  // 128 x 64 pixels at 100 %

// Turns the metafile cache on or off while it lives.
class CacheSetting
{
public:
    // The old value is read in the initialiser, before the new one is written. The destructor
    // restores it even when an ASSERT leaves the test early, so later tests see the original
    // setting.
    explicit CacheSetting(BOOL bOn) : m_bOld(GoGlobals().m_bCacheMetafiles) { GoGlobals().m_bCacheMetafiles = bOn; }
    ~CacheSetting() { GoGlobals().m_bCacheMetafiles = m_bOld; }

private:
    BOOL m_bOld;
};

// Wraps a Windows metafile in a placeable header and writes it to a temporary file under the given
// name. Returns the path, which callers pass to SetFileName.
std::string PlaceableFile(const char* name = "picture.wmf")
{
    return WriteTempFile(name, MakePlaceableMetafile(MakeWindowsMetafile()));
}

// The records of one type an enhanced metafile holds.
struct RecordCount
{
    DWORD dwType;
    int n;
};

// Callback for EnumEnhMetaFile. The comparison adds 1 to the count when the record type matches
// and 0 otherwise. Returning nonzero lets the enumeration go on to the next record.
int CALLBACK CountRecord(HDC, HANDLETABLE*, const ENHMETARECORD* pRecord, int, LPARAM lParam)
{
    RecordCount* pCount = (RecordCount*)lParam;
    pCount->n += pRecord->iType == pCount->dwType;
    return 1;
}

// A NULL DC makes EnumEnhMetaFile walk the records without playing them, so only the count
// changes.
int CountRecords(HENHMETAFILE hEnhanced, DWORD dwType)
{
    RecordCount count = { dwType, 0 };
    ::EnumEnhMetaFile(NULL, hEnhanced, CountRecord, &count, NULL);
    return count.n;
}

// Only a placeable box with both sides nonzero gives a ratio other than 1. For example, 2000 x
// 1000 gives 2.0. A zero side, a file with no placeable header, a file cut to 12 bytes (shorter
// than the 22-byte placeable header) and a missing file all give 1.0.
TEST(DiagramMetaFile, TheAspectRatioComesFromAPlaceableBoxAndNeverDividesByZero)
{
    const Bytes metafile = MakeWindowsMetafile();
    const Bytes placeable = MakePlaceableMetafile(metafile);
    struct Case
    {
        const char* what;
        Bytes bytes;
        float ratio;
    };
    const Case cases[] = {
        { "box 2000 x 1000", MakePlaceableMetafile(metafile, 0, 0, 2000, 1000), 2.0f },
        { "box 1000 x 2000", MakePlaceableMetafile(metafile, 0, 0, 1000, 2000), 0.5f },
        { "zero height", MakePlaceableMetafile(metafile, 0, 0, 2000, 0), 1.0f },
        { "zero width", MakePlaceableMetafile(metafile, 10, 0, 10, 1000), 1.0f },
        { "not placeable", metafile, 1.0f },
        { "a short file", Bytes(placeable.begin(), placeable.begin() + 12), 1.0f },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Each case uses a new shape, so no ratio carries over from the case before.
        CGoMetaFile shape(kShapeRect);
        shape.SetFileName(WriteTempFile("ratio.wmf", c.bytes).c_str());
        EXPECT_FLOAT_EQ(c.ratio, shape.GetAspectRatio());
    }
    CGoMetaFile missing(kShapeRect);
    // For a file that does not exist, SetFileName still returns the name as it was given.
    EXPECT_EQ(CString(TEXT("no such file.wmf")), missing.SetFileName(TEXT("no such file.wmf")));
    EXPECT_FLOAT_EQ(1.0f, missing.GetAspectRatio());
}

// The kind of file is chosen from its name, not its contents. ".wmf" matches in any case and need
// not be the last extension, as "Mixed.WmF.old" shows. Enhanced bytes under a .wmf name are
// refused, and so is a name with another extension. A header whose size claims more than the file
// holds is also refused.
TEST(DiagramMetaFile, WindowsAndEnhancedFilesPlayByTheKindTheirNameSays)
{
    CacheSetting uncached(FALSE);
    const Bytes placeable = MakePlaceableMetafile(MakeWindowsMetafile());
    struct Case
    {
        const char* name;
        Bytes bytes;
        BOOL played;
    };
    const Case cases[] = {
        { "lower.wmf", placeable, TRUE },
        { "Mixed.WmF.old", placeable, TRUE },
        { "plain.wmf", MakeWindowsMetafile(), TRUE },
        { "enhanced.EMF", MakeEnhancedMetafile(), TRUE },
        { "picture.bmp", placeable, FALSE },
        { "enhanced-as-windows.wmf", MakeEnhancedMetafile(), FALSE },
        // The declared size reaches one word past the file.
        { "long-size.wmf", [&] {
              Bytes bytes = placeable;
              // Counts the words after the 22-byte placeable header and adds one. For example, 122
              // bytes leave 100 bytes, which is 50 words, so 51 is written. The value goes into
              // the size field at offset 6 of the standard header.
              DWORD dwWords = (DWORD)(bytes.size() - 22) / 2 + 1;
              std::memcpy(&bytes[22 + 6], &dwWords, 4);
              return bytes;
          }(), FALSE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Canvas canvas(140, 80);
        CGoMetaFile shape(kShapeRect);
        shape.SetFileName(WriteTempFile(c.name, c.bytes).c_str());
        EXPECT_EQ(c.played, shape.Draw(canvas.DC()));
        // Red on the left quarter, and nothing beyond the shape.
        EXPECT_EQ(c.played ? kPictureRed : kWhite, canvas.LogicalPixel(50, -100));
        EXPECT_EQ(kWhite, canvas.LogicalPixel(420, -100));
    }
}

// Drawing on a DC that is not printing records one rectangle fewer than drawing while printing. On
// the canvas, the right part of the shape stays white.
TEST(DiagramMetaFile, TheBackgroundRectangleIsSkippedOnScreenAndPrinted)
{
    CacheSetting uncached(FALSE);
    CGoMetaFile shape(kShapeRect);
    shape.SetFileName(PlaceableFile().c_str());

    Canvas canvas(140, 80);
    EXPECT_TRUE(shape.Draw(canvas.DC()));
    EXPECT_EQ(kPictureRed, canvas.LogicalPixel(50, -100));
    EXPECT_EQ(kWhite, canvas.LogicalPixel(300, -100));

    // Drawn on a printing DC recording an enhanced metafile, and on the
    // same DC not printing.
    for (BOOL bPrinting : { FALSE, TRUE })
    {
        SCOPED_TRACE(bPrinting ? "printing" : "screen");
        CDC dc;
        // A memory enhanced metafile records each GDI call the shape makes. Detach hands the
        // handle to CloseEnhMetaFile, so the CDC does not release it again.
        dc.Attach(::CreateEnhMetaFile(NULL, NULL, NULL, NULL));
        dc.SetPrinting(bPrinting);
        GoGlobals().PrepareDC(&dc, FALSE, 100);
        EXPECT_TRUE(shape.Draw(&dc));
        HENHMETAFILE hEnhanced = ::CloseEnhMetaFile(dc.Detach());
        EXPECT_EQ(bPrinting ? 2 : 1, CountRecords(hEnhanced, EMR_RECTANGLE));
        ::DeleteEnhMetaFile(hEnhanced);
    }
}

// With caching on, shapes of the same size and file share one cache piece, counted by reference. A
// shape drawn from another file gets a piece of its own. Moving a shape keeps its piece. Resizing
// it or changing its file name releases the piece. Below 100 % no piece is made at all.
TEST(DiagramMetaFile, ShapesOfOneSizeAndFileShareACachePieceUntilOneChanges)
{
    CacheSetting cached(TRUE);
    std::string path = PlaceableFile("shared.wmf");
    RecordedDocument recorded;
    CGoMetaFile* pA = new CGoMetaFile(kShapeRect);
    CGoMetaFile* pB = new CGoMetaFile(CRect(500, 0, 900, -200));
    CGoMetaFile* pOther = new CGoMetaFile(CRect(0, -300, 400, -500));
    for (CGoMetaFile* p : { pA, pB, pOther })
        recorded.doc.AddObjectTail(p, FALSE);
    pA->SetFileName(path.c_str());
    pB->SetFileName(path.c_str());
    pOther->SetFileName(PlaceableFile("other.wmf").c_str());

    Canvas canvas(320, 180);
    for (CGoMetaFile* p : { pA, pB, pOther })
        EXPECT_TRUE(p->Draw(canvas.DC()));
    ASSERT_NE(nullptr, pA->GetCachePiece());
    EXPECT_EQ(pA->GetCachePiece(), pB->GetCachePiece());
    EXPECT_NE(pA->GetCachePiece(), pOther->GetCachePiece());
    EXPECT_EQ(2, pA->GetCachePiece()->GetRefCount());
    // Copied from the piece, both look as played.
    for (int x : { 50, 550 })
    {
        // Probes at x 50 and 550 fall on the red left quarter of shapes A and B. Probes at x 300
        // and 800 fall on their white right parts.
        EXPECT_EQ(kPictureRed, canvas.LogicalPixel(x, -100));
        EXPECT_EQ(kWhite, canvas.LogicalPixel(x + 250, -100));
    }

    struct Step
    {
        const char* what;
        void (*change)(CGoMetaFile*);
    };
    const Step steps[] = {
        { "moved: kept", [](CGoMetaFile* p) { p->SetLocation(600, -20); } },
        { "resized: released", [](CGoMetaFile* p) { p->SetSize(300, 200); } },
    };
    // pShared is read only while A still holds the piece. After the resize A is its only holder,
    // with a count of 1. It is not touched again after A's file name changes.
    const CGoBitmapCacheDesc* pShared = pA->GetCachePiece();
    // Drawing B again makes sure it holds the shared piece right before it is moved and resized.
    pB->Draw(canvas.DC());
    steps[0].change(pB);
    EXPECT_EQ(pShared, pB->GetCachePiece()) << steps[0].what;
    steps[1].change(pB);
    EXPECT_EQ(nullptr, pB->GetCachePiece()) << steps[1].what;
    EXPECT_EQ(1, pShared->GetRefCount());
    pA->SetFileName(TEXT("elsewhere.wmf"));
    EXPECT_EQ(nullptr, pA->GetCachePiece());

    // Below 100 % nothing is cached; the picture is played.
    recorded.doc.SetDrawingView(&recorded.view, 50);
    Canvas half(140, 80, 50);
    EXPECT_TRUE(pB->Draw(half.DC()));
    EXPECT_EQ(nullptr, pB->GetCachePiece());
    recorded.doc.SetDrawingView(NULL, 100);
}

// With the mask setting a new piece carries a mask, the picture in black on
// white, and the shape looks as without it.
TEST(DiagramMetaFile, AMaskedPieceHoldsThePictureInBlackOnWhite)
{
    // The mask flag is switched off right after Draw and before any ASSERT can leave the test, so
    // it never stays on for later tests. The picture is red on its left quarter. For a 128 x 64
    // piece, the mask probes fall at 16 and 96 across and 32 down from the piece's position,
    // inside and outside the red.
    CacheSetting cached(TRUE);
    std::string path = PlaceableFile("masked.wmf");
    for (BOOL bMask : { FALSE, TRUE })
    {
        SCOPED_TRACE(bMask ? "masked" : "plain");
        GoGlobals().m_bMaskMetafiles = bMask;
        CGoMetaFile shape(kShapeRect);
        shape.SetFileName(path.c_str());
        Canvas canvas(140, 80);
        EXPECT_TRUE(shape.Draw(canvas.DC()));
        GoGlobals().m_bMaskMetafiles = FALSE;
        EXPECT_EQ(kPictureRed, canvas.LogicalPixel(50, -100));
        EXPECT_EQ(kWhite, canvas.LogicalPixel(300, -100));

        const CGoBitmapCacheDesc* pPiece = shape.GetCachePiece();
        ASSERT_NE(nullptr, pPiece);
        ASSERT_EQ(bMask, pPiece->GetMask() != NULL);
        if (!bMask)
            continue;
        CDC memory;
        memory.CreateCompatibleDC(canvas.DC());
        // The mask bitmap is selected into a memory DC so its pixels can be read. The old object
        // is put back afterwards.
        HGDIOBJ hOld = ::SelectObject(memory, pPiece->GetMask()->GetSafeHandle());
        CPoint pos = pPiece->GetPosition();
        CSize size = pPiece->GetSize();
        EXPECT_EQ(RGB(0, 0, 0), memory.GetPixel(pos.x + size.cx / 8, pos.y + size.cy / 2));
        EXPECT_EQ(kWhite, memory.GetPixel(pos.x + size.cx * 3 / 4, pos.y + size.cy / 2));
        ::SelectObject(memory, hOld);
    }
}

// The file must still exist when the copy is loaded, because the ratio 3000 / 1000 = 3 is read
// from it again. The clone reads the same file too. The original lives on the stack, so only the
// copy and the clone are deleted.
TEST(DiagramMetaFile, AnArchiveRoundTripReadsTheRatioAgain)
{
    std::string path = WriteTempFile("round.wmf", MakePlaceableMetafile(MakeWindowsMetafile(), 0, 0, 3000, 1000));
    CGoMetaFile shape(kShapeRect);
    shape.SetFileName(path.c_str());
    shape.SetKeep(TRUE);
    CObject* pLoaded = LoadObject(StoreObject(&shape), RUNTIME_CLASS(CGoMetaFile));
    CGoMetaFile* pCopy = static_cast<CGoMetaFile*>(pLoaded);
    EXPECT_EQ(shape.GetFileName(), pCopy->GetFileName());
    EXPECT_TRUE(pCopy->GetKeep());
    EXPECT_FLOAT_EQ(3.0f, pCopy->GetAspectRatio());
    EXPECT_EQ(shape.GetFlags(), pCopy->GetFlags());
    CGoMetaFile* pClone = static_cast<CGoMetaFile*>(pCopy->Clone());
    EXPECT_EQ(shape.GetFileName(), pClone->GetFileName());
    EXPECT_FLOAT_EQ(3.0f, pClone->GetAspectRatio());
    delete pClone;
    delete pCopy;
}

// The header fields that say what a metafile is and how long: its type,
// header size and total size (placeable: the whole extra header too).
// Record contents are the system's to play and are left alone.
std::vector<size_t> HeaderOffsets(bool bEnhanced, bool bPlaceable)
{
    // Offsets are listed one byte at a time, so each mutation picks a single byte of a chosen
    // field. A placeable file gives its 22 header bytes plus 10 at offsets 22 to 31, which is 32
    // in all. An enhanced file gives 12.
    std::vector<size_t> offsets;
    auto field = [&](size_t at, size_t n) {
        for (size_t i = 0; i < n; i++)
            offsets.push_back(at + i);
    };
    if (bEnhanced)
    {
        field(0, 4);   // type
        field(40, 4);  // signature
        field(48, 4);  // file size
        return offsets;
    }
    size_t base = bPlaceable ? 22 : 0;
    if (bPlaceable)
        field(0, 22);
    field(base, 10);  // type, header size, version, size in words
    return offsets;
}

// Makes 500 damaged files, taking each of the three sources in turn, and changes only header
// bytes. Every file must either play or be refused without a crash. The seed is printed, so any
// run can be repeated. The test also requires at least one played file and at least one refused
// file.
TEST(DiagramMetaFile, MutatedFilesArePlayedOrRefusedNeverACrash)
{
    CacheSetting uncached(FALSE);
    const int kRuns = 500;
    unsigned seed = MutationSeed();
    std::mt19937 random(seed);
    struct Source
    {
        const char* name;
        Bytes bytes;
        std::vector<size_t> header;
    };
    const Bytes plain = MakeWindowsMetafile(), placeable = MakePlaceableMetafile(plain),
                enhanced = MakeEnhancedMetafile();
    const Source sources[] = {
        { "mutated.wmf", placeable, HeaderOffsets(false, true) },
        { "mutated-plain.wmf", plain, HeaderOffsets(false, false) },
        { "mutated.emf", enhanced, HeaderOffsets(true, false) },
    };
    Canvas canvas(140, 80);
    int nPlayed = 0, nRefused = 0;
    for (int run = 0; run < kRuns; run++)
    {
        const Source& source = sources[run % 3];
        Bytes bytes = source.bytes;
        int nChanges = 1 + (int)(random() % 3);
        for (int i = 0; i < nChanges; i++)
        {
            // An earlier truncation in the same run can leave an offset past the end of the file,
            // so that offset is skipped.
            size_t at = source.header[random() % source.header.size()];
            if (at >= bytes.size())
                continue;
            switch (random() % 4)
            {
            case 0: bytes[at] = (BYTE)random(); break;
            case 1: bytes[at] ^= (BYTE)(1 << (random() % 8)); break;
            case 2: bytes[at] = 0; break;
            // Truncates to a random length between 1 and the full size. For example, 100 bytes
            // give random() % 101, and the max keeps at least one byte.
            default: bytes.resize(std::max<size_t>(random() % (bytes.size() + 1), 1)); break;
            }
        }
        std::string path = WriteTempFile(source.name, bytes);
        // The last argument alternates between 0 and 1 from one run to the next.
        if (CGoMetaFile::PlayFile(canvas.DC(), path.c_str(), CRect(0, 0, 128, 64), run % 2))
            nPlayed++;
        else
            nRefused++;
    }
    std::printf("%d mutated metafiles (seed %u): %d played, %d refused\n", kRuns, seed, nPlayed, nRefused);
    EXPECT_GT(nPlayed, 0);
    EXPECT_GT(nRefused, 0);
}
}  // namespace
