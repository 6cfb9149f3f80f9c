/*
 * Draws a Windows or enhanced metafile, named by file, stretched over an object's rectangle. Every
 * play reads and checks the whole file again and loads it into a short-lived Picture. On screen,
 * that Picture drops palette, escape and full-box rectangle records and maps pen and brush
 * colours; printing plays every record unchanged. When caching is on, the picture is rendered once
 * into a shared, reference-counted bitmap piece keyed by device size and file name, with an
 * optional mask. Later draws copy from that piece, and a new file or a changed size releases it.
 * The aspect ratio comes from a placeable file's box whenever the file name changes.
 */
#include <diagram/diagram.h>

#include <cmath>
#include <cstring>
#include <vector>

IMPLEMENT_SERIAL(CGoMetaFile, CGoObject, 2)

namespace
{
const DWORD kPlaceableKey = 0x9AC6CDD7;
// Files over 64 MiB are read as empty and so fail to load.
const DWORD kMaxFileSize = 64 * 1024 * 1024;

#pragma pack(push, 2)
// The header that a placeable Windows metafile carries before its own.
struct PlaceableHeader
{
    DWORD dwKey;
    WORD wHandle;
    SHORT left, top, right, bottom;
    WORD wUnitsPerInch;
    DWORD dwReserved;
    WORD wChecksum;
};
// The Windows metafile header as it lies in the file.
struct MetaHeader
{
    WORD wType;
    WORD wHeaderWords;
    WORD wVersion;
    DWORD dwSizeWords;
    WORD wObjects;
    DWORD dwMaxRecordWords;
    WORD wUnused;
};
#pragma pack(pop)
// The packed layouts must match the on-disk sizes exactly, because both headers are copied
// straight from the file bytes.
static_assert(sizeof(PlaceableHeader) == 22, "placeable header layout");
static_assert(sizeof(MetaHeader) == 18, "metafile header layout");

// Record functions the screen filter looks at.
const WORD kSelectPalette = 0x0234;
const WORD kRealizePalette = 0x0035;
const WORD kCreatePen = 0x02FA;
const WORD kCreateBrush = 0x02FC;
const WORD kRectangle = 0x041B;
const WORD kEscape = 0x0626;
// Windows records give their size in 16-bit words, so every byte offset below is words times two.
const DWORD kRecordHeaderWords = 3;  // size (DWORD) and function (WORD)

std::vector<BYTE> ReadWholeFile(LPCTSTR lpszFileName)
{
    std::vector<BYTE> bytes;
    HANDLE hFile = ::CreateFile(lpszFileName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return bytes;
    DWORD dwSize = ::GetFileSize(hFile, NULL);
    DWORD dwRead = 0;
    if (dwSize != INVALID_FILE_SIZE && dwSize <= kMaxFileSize)
    {
        bytes.resize(dwSize);
        // An empty file, a failed read or a short read all come back as an empty vector, the same
        // as a file that cannot be opened.
        if (dwSize == 0 || !::ReadFile(hFile, bytes.data(), dwSize, &dwRead, NULL) || dwRead != dwSize)
            bytes.clear();
    }
    ::CloseHandle(hFile);
    return bytes;
}

// TRUE when the records from the header to the end record all lie within
// the block, each at least a record header long.
BOOL WindowsRecordsFit(const BYTE* pBits, DWORD cb, DWORD dwHeaderWords)
{
    DWORD offset = dwHeaderWords * 2;
    // The loop test keeps offset at or below cb, so cb - offset cannot wrap. With cb=100 and a
    // 9-word header, the first record starts at byte 18, and its size may be at most 41 words.
    while (offset + kRecordHeaderWords * 2 <= cb)
    {
        DWORD dwWords;
        WORD wFunction;
        std::memcpy(&dwWords, pBits + offset, 4);
        std::memcpy(&wFunction, pBits + offset + 4, 2);
        if (dwWords < kRecordHeaderWords || dwWords > (cb - offset) / 2)
            return FALSE;
        // Function 0 is the end record. Running off the block without reaching it fails.
        if (wFunction == 0)
            return TRUE;
        offset += dwWords * 2;
    }
    return FALSE;
}

BOOL EnhancedRecordsFit(const BYTE* pBits, DWORD cb)
{
    DWORD offset = 0;
    while (offset + 8 <= cb)
    {
        DWORD dwType, dwSize;
        std::memcpy(&dwType, pBits + offset, 4);
        std::memcpy(&dwSize, pBits + offset + 4, 4);
        // Each record must be at least 8 bytes, a multiple of 4 and wholly within cb. EMR_EOF ends
        // the walk successfully; reaching the end of the block without it fails.
        if (dwSize < 8 || dwSize % 4 != 0 || dwSize > cb - offset)
            return FALSE;
        if (dwType == EMR_EOF)
            return TRUE;
        offset += dwSize;
    }
    return FALSE;
}

// One picture loaded from a file for one play.
class Picture
{
public:
    // Only one of the two handles is set by a successful load, and the destructor deletes
    // whichever is held.
    ~Picture()
    {
        if (m_hMeta != NULL)
            ::DeleteMetaFile(m_hMeta);
        if (m_hEnhanced != NULL)
            ::DeleteEnhMetaFile(m_hEnhanced);
    }
    BOOL Load(LPCTSTR lpszFileName);
    void Play(CDC* pDC, const CRect& rectDevice, BOOL bPrinting);

private:
    BOOL LoadWindows(const std::vector<BYTE>& file);
    BOOL LoadEnhanced(const std::vector<BYTE>& file);
    static int CALLBACK PlayRecord(HDC hDC, HANDLETABLE* pTable, METARECORD* pRecord, int nObjects, LPARAM lParam);
    BOOL CoversBox(const METARECORD* pRecord) const;

    HMETAFILE m_hMeta = NULL;
    HENHMETAFILE m_hEnhanced = NULL;
    BOOL m_bPlaceable = FALSE;
    BOOL m_bPrinting = FALSE;
    PlaceableHeader m_placeable = {};
};

BOOL Picture::Load(LPCTSTR lpszFileName)
{
    CString strUpper = lpszFileName;
    strUpper.MakeUpper();
    // The extension may appear anywhere in the path, in any case. A name holding both, such as
    // "a.wmf.emf", loads as a Windows metafile because .WMF is checked first.
    BOOL bWindows = strUpper.Find(TEXT(".WMF")) >= 0;
    if (!bWindows && strUpper.Find(TEXT(".EMF")) < 0)
        return FALSE;
    std::vector<BYTE> file = ReadWholeFile(lpszFileName);
    return bWindows ? LoadWindows(file) : LoadEnhanced(file);
}

BOOL Picture::LoadWindows(const std::vector<BYTE>& file)
{
    DWORD dwKey = 0;
    // A file shorter than four bytes keeps a zero key and is treated as not placeable.
    if (file.size() >= 4)
        std::memcpy(&dwKey, file.data(), 4);
    m_bPlaceable = dwKey == kPlaceableKey;
    DWORD offset = m_bPlaceable ? sizeof(PlaceableHeader) : 0;
    if (file.size() < offset + sizeof(MetaHeader))
        return FALSE;
    if (m_bPlaceable)
        std::memcpy(&m_placeable, file.data(), sizeof(m_placeable));
    MetaHeader header;
    std::memcpy(&header, file.data() + offset, sizeof(header));
    // The size the header declares must lie within the file: nothing is
    // read past it.
    DWORD cbAvailable = (DWORD)file.size() - offset;
    // The type must be 1 or 2, and the header must declare itself 9 words long, which is the 18
    // bytes of MetaHeader.
    if ((header.wType != 1 && header.wType != 2) || header.dwSizeWords > cbAvailable / 2 ||
        header.wHeaderWords * 2u != sizeof(MetaHeader))
        return FALSE;
    DWORD cb = header.dwSizeWords * 2;
    const BYTE* pBits = file.data() + offset;
    if (!WindowsRecordsFit(pBits, cb, header.wHeaderWords))
        return FALSE;
    m_hMeta = ::SetMetaFileBitsEx(cb, pBits);
    return m_hMeta != NULL;
}

BOOL Picture::LoadEnhanced(const std::vector<BYTE>& file)
{
    ENHMETAHEADER header;
    if (file.size() < sizeof(header))
        return FALSE;
    std::memcpy(&header, file.data(), sizeof(header));
    // The header must be a real EMR_HEADER with the signature, and its declared byte count must
    // fit within the file. Only those nBytes are walked and loaded.
    if (header.iType != EMR_HEADER || header.dSignature != ENHMETA_SIGNATURE || header.nBytes > file.size() ||
        header.nSize < sizeof(header) || !EnhancedRecordsFit(file.data(), header.nBytes))
        return FALSE;
    m_hEnhanced = ::SetEnhMetaFileBits(header.nBytes, file.data());
    return m_hEnhanced != NULL;
}

BOOL Picture::CoversBox(const METARECORD* pRecord) const
{
    // Only placeable files have a box to compare against. The record must hold the four coordinate
    // words after its 3-word header, so rdSize must be at least 7.
    if (!m_bPlaceable || pRecord->rdSize < kRecordHeaderWords + 4)
        return FALSE;
    const SHORT* p = (const SHORT*)pRecord->rdParm;  // bottom, right, top, left
    CRect rect(p[3], p[2], p[1], p[0]);
    CRect box(m_placeable.left, m_placeable.top, m_placeable.right, m_placeable.bottom);
    rect.NormalizeRect();
    box.NormalizeRect();
    // TRUE when the rectangle reaches or passes the box on every side. PlayRecord then skips such
    // rectangles on screen.
    return rect.left <= box.left && rect.top <= box.top && rect.right >= box.right && rect.bottom >= box.bottom;
}

int CALLBACK Picture::PlayRecord(HDC hDC, HANDLETABLE* pTable, METARECORD* pRecord, int nObjects, LPARAM lParam)
{
    const Picture* pThis = (const Picture*)lParam;
    // Returning 1 keeps the enumeration going. Every record is played as it is when printing.
    if (pThis->m_bPrinting)
        return ::PlayMetaFileRecord(hDC, pTable, pRecord, nObjects), 1;
    // Where a pen or brush record keeps its colour, in words after the
    // record header.
    DWORD dwColorWord = 0;
    switch (pRecord->rdFunction)
    {
    case kSelectPalette:
    case kRealizePalette:
    case kEscape:
        return 1;
    case kRectangle:
        if (pThis->CoversBox(pRecord))
            return 1;
        break;
    case kCreatePen: dwColorWord = 3; break;
    case kCreateBrush: dwColorWord = 1; break;
    }
    // The size check keeps the 2-word colour inside the record. A pen's colour sits at words 6–7,
    // so rdSize must be at least 8. The colour is rewritten in a copy, leaving the metafile's own
    // record untouched.
    if (dwColorWord != 0 && pRecord->rdSize >= kRecordHeaderWords + dwColorWord + 2)
    {
        std::vector<WORD> copy(pRecord->rdSize);
        std::memcpy(copy.data(), pRecord, pRecord->rdSize * 2);
        COLORREF color;
        std::memcpy(&color, copy.data() + kRecordHeaderWords + dwColorWord, 4);
        color = GoGlobals().MapColor(color);
        std::memcpy(copy.data() + kRecordHeaderWords + dwColorWord, &color, 4);
        ::PlayMetaFileRecord(hDC, pTable, (METARECORD*)copy.data(), nObjects);
        return 1;
    }
    ::PlayMetaFileRecord(hDC, pTable, pRecord, nObjects);
    return 1;
}

int CALLBACK PlayEnhancedRecord(HDC hDC, HANDLETABLE* pTable, const ENHMETARECORD* pRecord, int nObjects, LPARAM)
{
    ::PlayEnhMetaFileRecord(hDC, pTable, pRecord, nObjects);
    return 1;
}

void Picture::Play(CDC* pDC, const CRect& rectDevice, BOOL bPrinting)
{
    m_bPrinting = bPrinting;
    // All mapping changes made here are undone by RestoreDC, so the caller's DC comes back as it
    // was.
    int nSaved = pDC->SaveDC();
    HDC hDC = pDC->GetSafeHdc();
    // Enhanced files play in plain device units, stretched by the system to rectDevice.
    if (m_hEnhanced != NULL)
    {
        ::SetMapMode(hDC, MM_TEXT);
        ::SetWindowOrgEx(hDC, 0, 0, NULL);
        ::SetViewportOrgEx(hDC, 0, 0, NULL);
        ::EnumEnhMetaFile(hDC, m_hEnhanced, PlayEnhancedRecord, NULL, &rectDevice);
    }
    else
    {
        ::SetMapMode(hDC, MM_ANISOTROPIC);
        // A placeable box maps onto rectDevice. A box of (0,0)-(1000,500) drawn into a 200 by 100
        // rectangle scales both axes by 0.2.
        if (m_bPlaceable)
        {
            ::SetWindowOrgEx(hDC, m_placeable.left, m_placeable.top, NULL);
            ::SetWindowExtEx(hDC, m_placeable.right - m_placeable.left, m_placeable.bottom - m_placeable.top, NULL);
        }
        else
        {
            // One unit a pixel unless the picture sets its own window.
            ::SetWindowOrgEx(hDC, 0, 0, NULL);
            ::SetWindowExtEx(hDC, rectDevice.Width(), rectDevice.Height(), NULL);
        }
        ::SetViewportOrgEx(hDC, rectDevice.left, rectDevice.top, NULL);
        ::SetViewportExtEx(hDC, rectDevice.Width(), rectDevice.Height(), NULL);
        ::EnumMetaFile(hDC, m_hMeta, PlayRecord, (LPARAM)this);
    }
    pDC->RestoreDC(nSaved);
}

// The ratio of a placeable file's box; 1.0 for any other file or an empty box.
float ReadAspectRatio(LPCTSTR lpszFileName)
{
    PlaceableHeader header = {};
    HANDLE hFile = ::CreateFile(lpszFileName, GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
        return 1.0f;
    DWORD dwRead = 0;
    BOOL bRead = ::ReadFile(hFile, &header, sizeof(header), &dwRead, NULL) && dwRead == sizeof(header);
    ::CloseHandle(hFile);
    // The sign does not matter because fabs takes the magnitude. For left 0, right 200, top 0,
    // bottom 100: cx=200, cy=-100, and the ratio is 2.0.
    int cx = header.right - header.left, cy = header.top - header.bottom;
    if (!bRead || header.dwKey != kPlaceableKey || cx == 0 || cy == 0)
        return 1.0f;
    return std::fabs((float)cx / (float)cy);
}

int DrawingZoom(const CGoObject* pObject)
{
    // A document with a drawing view takes its zoom from the document. Otherwise the object's own
    // CGoView is used, and 100 is returned when there is neither.
    CGoDocument* pDocument = pObject->GetDocument();
    if (pDocument != NULL && pDocument->GetDrawingView() != NULL)
        return pDocument->GetDrawingZoom();
    if (CGoView* pView = DYNAMIC_DOWNCAST(CGoView, pObject->GetView()))
        return pView->GetZoom();
    return 100;
}
}  // namespace

CGoMetaFile::~CGoMetaFile()
{
    ReleasePiece();
}

void CGoMetaFile::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << m_strFileName << (WORD)m_bKeep;
        return;
    }
    CString strFileName;
    WORD wKeep;
    ar >> strFileName >> wKeep;
    m_bKeep = wKeep;
    // Reading the ratio again is not a change: the flags stay as stored.
    WORD wFlags = m_wFlags;
    // SetFileName does nothing when the stored name equals the current one, as with an empty name
    // on a fresh object.
    SetFileName(strFileName);
    m_wFlags = wFlags;
}

CGoObject* CGoMetaFile::Clone() const
{
    CGoMetaFile* pClone = static_cast<CGoMetaFile*>(CGoObject::Clone());
    pClone->m_fAspectRatio = m_fAspectRatio;
    pClone->m_bKeep = m_bKeep;
    // When the clone's name differs, SetFileName reads the ratio from the file again, replacing
    // the value copied above. The clone also starts with no piece of its own.
    pClone->SetFileName(m_strFileName);
    return pClone;
}

CString CGoMetaFile::SetFileName(LPCTSTR lpszFileName)
{
    if (m_strFileName != lpszFileName)
    {
        ReleasePiece();
        m_strFileName = lpszFileName;
        m_fAspectRatio = ReadAspectRatio(lpszFileName);
        // The piece is released before the name changes, because its cache key contains the old
        // name.
        Invalidate(TRUE);
    }
    return m_strFileName;
}

void CGoMetaFile::OnBoundsChanged(const CRect& rectPrevious)
{
    // Sizes are compared as magnitudes because these rectangles can have negative heights. A move
    // that keeps the size keeps the piece.
    CSize previous(std::abs(rectPrevious.Width()), std::abs(rectPrevious.Height()));
    if (previous != GetSize())
        ReleasePiece();
}

void CGoMetaFile::ReleasePiece()
{
    if (m_pPiece == NULL)
        return;
    // The cache is released by the name it was acquired under, which is why the name is kept
    // alongside the piece.
    GoGlobals().ReleaseCachedBitmap(m_strPieceName);
    m_pPiece = NULL;
    m_strPieceName.Empty();
}

BOOL CGoMetaFile::PlayFile(CDC* pDC, LPCTSTR lpszFileName, const CRect& rectDevice, BOOL bPrinting)
{
    // Each play loads the file anew. A file that fails to load draws nothing and gives FALSE.
    Picture picture;
    if (!picture.Load(lpszFileName))
        return FALSE;
    picture.Play(pDC, rectDevice, bPrinting);
    return TRUE;
}

BOOL CGoMetaFile::Draw(CDC* pDC)
{
    if (!IsVisible())
        return TRUE;
    if (m_strFileName.IsEmpty())
        return CGoObject::Draw(pDC);
    CRect rectDevice = m_rect;
    pDC->LPtoDP(&rectDevice);
    rectDevice.NormalizeRect();
    BOOL bPrinting = pDC->IsPrinting();
    // The cache is used only on screen and only when enabled. If it cannot serve the draw, the
    // file is played directly.
    if (GoGlobals().m_bCacheMetafiles && !bPrinting && DrawCached(pDC, rectDevice))
        return TRUE;
    return PlayFile(pDC, m_strFileName, rectDevice, bPrinting);
}

BOOL CGoMetaFile::DrawCached(CDC* pDC, const CRect& rectDevice)
{
    CSize size = rectDevice.Size();
    if (m_pPiece == NULL)
    {
        // No piece is made below 100% zoom or for an empty device rectangle. A 200 by 100
        // rectangle for pic.wmf gets the key "200 100 pic.wmf".
        if (DrawingZoom(this) < 100 || size.cx <= 0 || size.cy <= 0)
            return FALSE;
        CString strName;
        strName.Format(TEXT("%d %d %s"), size.cx, size.cy, (LPCTSTR)m_strFileName);
        CGoBitmapCacheDesc* pPiece =
            GoGlobals().AcquireCachedBitmap(pDC, strName, size.cx, size.cy, GoGlobals().m_bMaskMetafiles ? 1 : 0);
        if (pPiece == NULL)
            return FALSE;
        m_pPiece = pPiece;
        m_strPieceName = strName;
        // The first holder renders the piece; later ones share it as it is.
        if (pPiece->GetRefCount() == 1 && !RenderPiece(pDC))
        {
            ReleasePiece();
            return FALSE;
        }
    }
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    CPoint pos = m_pPiece->GetPosition();
    CSize piece = m_pPiece->GetSize();
    CSize logical = GetSize();
    // The destination height is negated, so the copy runs from m_rect.top toward smaller y, where
    // bottom lies.
    auto copy = [&](CBitmap* pBitmap, DWORD dwRop) {
        ::SelectObject(memory, pBitmap->GetSafeHandle());
        pDC->StretchBlt(m_rect.left, m_rect.top, logical.cx, -logical.cy, &memory, pos.x, pos.y, piece.cx, piece.cy,
                        dwRop);
    };
    HGDIOBJ hOld = ::GetCurrentObject(memory, OBJ_BITMAP);
    CBitmap* pMask = m_pPiece->GetMask();
    if (pMask != NULL)
        copy(pMask, SRCAND);
    copy(m_pPiece->GetBitmap(), pMask != NULL ? SRCPAINT : SRCCOPY);
    ::SelectObject(memory, hOld);
    return TRUE;
}

BOOL CGoMetaFile::RenderPiece(CDC* pDC)
{
    // A piece is a region of a shared bitmap, so everything draws inside rectPiece, at the piece's
    // position.
    CRect rectPiece(m_pPiece->GetPosition(), m_pPiece->GetSize());
    CDC memory;
    memory.CreateCompatibleDC(pDC);
    HGDIOBJ hOld = ::SelectObject(memory, m_pPiece->GetBitmap()->GetSafeHandle());
    HPALETTE hPalette = GoGlobals().GetPaletteHandle();
    if (hPalette != NULL)
        ::SelectPalette(memory, hPalette, FALSE);
    memory.FillSolidRect(&rectPiece, RGB(255, 255, 255));
    BOOL bPlayed = PlayFile(&memory, m_strFileName, rectPiece, FALSE);
    // The mask is rendered only when the picture played. It gets a second play onto white, with a
    // white background colour and black text colour.
    if (bPlayed && m_pPiece->GetMask() != NULL)
    {
        ::SelectObject(memory, m_pPiece->GetMask()->GetSafeHandle());
        memory.FillSolidRect(&rectPiece, RGB(255, 255, 255));
        memory.SetBkColor(RGB(255, 255, 255));
        memory.SetTextColor(RGB(0, 0, 0));
        bPlayed = PlayFile(&memory, m_strFileName, rectPiece, FALSE);
    }
    ::SelectObject(memory, hOld);
    // FALSE makes DrawCached release the piece and fall back to playing the file directly.
    return bPlayed;
}
