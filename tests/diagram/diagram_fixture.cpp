/*
 * Implements the diagram test helpers. A memory canvas gives pixels that can be read back, and a
 * recording view logs update hints. Archive helpers store and load through in-memory files, and
 * byte builders produce class records, bitmap files and metafiles. A message box catcher answers
 * OK and keeps the texts. Builders fill a document with shapes or linked nodes, and ViewHost puts
 * a view in a frame, drives it with sent mouse and key messages, and renders it onto a Canvas.
 */
#include "diagram_fixture.h"
#include "require.h"

#include <picture.h>
#include <temp_path.h>

#include <cmath>
#include <cstdio>
#include <cstring>

Canvas::Canvas(int cxPixels, int cyPixels, int nZoom) : m_cx(cxPixels), m_cy(cyPixels)
{
    m_dc.CreateCompatibleDC(NULL);
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    info.bmiHeader.biWidth = cxPixels;
    // A negative height makes the DIB top-down, so row 0 is the top row and PixelAt can index the
    // bits as yDevice * m_cx + xDevice.
    info.bmiHeader.biHeight = -cyPixels;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    m_hBitmap = ::CreateDIBSection(m_dc, &info, DIB_RGB_COLORS, (void**)&m_pBits, NULL, 0);
    // The DC's original bitmap is kept so the destructor can select it back before the DIB is
    // deleted.
    m_hOld = ::SelectObject(m_dc, m_hBitmap);
    Clear();
    // The globals set the DC's mapping as a view at this zoom would, which LogicalPixel and
    // ToDevice rely on.
    GoGlobals().PrepareDC(&m_dc, FALSE, nZoom);
}

// Selecting the old bitmap back comes first, because a bitmap still selected into a DC cannot be
// deleted.
Canvas::~Canvas()
{
    ::SelectObject(m_dc, m_hOld);
    m_dc.DeleteDC();
    ::DeleteObject(m_hBitmap);
}

void Canvas::Clear(COLORREF color)
{
    // DIB pixels hold red in bits 16 to 23 while a COLORREF holds red in its low byte, so the
    // channels are swapped: RGB(255, 0, 0), stored as 0x0000FF, becomes pixel 0xFF0000.
    DWORD pixel = (GetRValue(color) << 16) | (GetGValue(color) << 8) | GetBValue(color);
    ::GdiFlush();
    for (int i = 0; i < m_cx * m_cy; i++)
        m_pBits[i] = pixel;
}

COLORREF Canvas::PixelAt(int xDevice, int yDevice)
{
    ::GdiFlush();
    // Points outside the bitmap give CLR_INVALID instead of reading past the buffer.
    if (xDevice < 0 || yDevice < 0 || xDevice >= m_cx || yDevice >= m_cy)
        return CLR_INVALID;
    DWORD pixel = m_pBits[yDevice * m_cx + xDevice];
    return RGB((pixel >> 16) & 0xFF, (pixel >> 8) & 0xFF, pixel & 0xFF);
}

CPoint Canvas::ToDevice(int x, int y) const
{
    CPoint point(x, y);
    // Uses the mapping that PrepareDC set, so it answers the same way drawing through the DC does.
    m_dc.LPtoDP(&point);
    return point;
}

COLORREF Canvas::LogicalPixel(int x, int y)
{
    CPoint point = ToDevice(x, y);
    return PixelAt(point.x, point.y);
}

std::string Canvas::Save(const std::string& name)
{
    int nSaved = m_dc.SaveDC();
    // The mapping is reset to plain pixels with zero origins for the copy, so the whole bitmap
    // from pixel (0, 0) is saved whatever the zoom. RestoreDC then puts the logical mapping back.
    m_dc.SetMapMode(MM_TEXT);
    m_dc.SetViewportOrg(0, 0);
    m_dc.SetWindowOrg(0, 0);
    std::string path = Picture::OfDC(m_dc, 0, 0, m_cx, m_cy).SavePng(name);
    m_dc.RestoreDC(nSaved);
    return path;
}

void RecordingView::OnUpdate(CView*, LPARAM lHint, CObject* pHint)
{
    // Each entry is the hint number, followed by ":" and the test's name for the hint object, or
    // "?" if unnamed; hint 3 with an object named "box" records "3:box".
    std::string entry = std::to_string((long)lHint);
    if (pHint != NULL)
        entry += ":" + (m_names.count(pHint) ? m_names[pHint] : std::string("?"));
    m_hints.push_back(entry);
    CGoDocument* pDoc = static_cast<CGoDocument*>(GetDocument());
    // -1 records a hint that arrived while the view had no document.
    m_objectCounts.push_back(pDoc != NULL ? pDoc->GetObjectCount() : -1);
}

std::vector<std::string> RecordingView::Take()
{
    std::vector<std::string> hints;
    // The swap hands over the hints and leaves the list empty; the counts are cleared with them so
    // both start again together.
    hints.swap(m_hints);
    m_objectCounts.clear();
    return hints;
}

namespace
{
Bytes TakeBytes(CMemFile& file)
{
    // The whole file is read from its start, and an empty file skips the read.
    Bytes bytes(file.GetLength());
    file.SeekToBegin();
    if (!bytes.empty())
        file.Read(bytes.data(), (UINT)bytes.size());
    return bytes;
}
}  // namespace

Bytes StoreObject(CObject* pObject)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        // Writing through the pointer stores an object reference with its class record, the form
        // LoadObject reads back with ReadObject.
        ar << pObject;
        ar.Close();
    }
    return TakeBytes(file);
}

Bytes StoreDocument(CGoDocument& doc)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    return TakeBytes(file);
}

CObject* LoadObject(const Bytes& bytes, CRuntimeClass* pClass, CGoDocument* pDocument)
{
    // The memory file is attached to the caller's bytes without a copy; const_cast only satisfies
    // the constructor, since loading only reads.
    CMemFile file(const_cast<BYTE*>(bytes.data()), (UINT)bytes.size());
    CArchive ar(&file, CArchive::load);
    // The document is put on the archive so objects being loaded can reach it; it is NULL unless
    // given.
    ar.m_pDocument = pDocument;
    return ar.ReadObject(pClass);
}

void LoadDocument(CGoDocument& doc, const Bytes& bytes)
{
    CMemFile file(const_cast<BYTE*>(bytes.data()), (UINT)bytes.size());
    CArchive ar(&file, CArchive::load);
    doc.Serialize(ar);
}

Bytes ClassRecord(const char* pszName, WORD wSchema)
{
    Bytes bytes;
    // 0xFFFF is the archive's tag for a class seen for the first time. Then come the schema, the
    // name length and the name bytes without a terminator, all little-endian: "CGoEdit" with
    // schema 1 gives FF FF 01 00 07 00 and seven name bytes, 13 in all.
    AppendWord(bytes, 0xFFFF);
    AppendWord(bytes, wSchema);
    AppendWord(bytes, (WORD)std::strlen(pszName));
    bytes.insert(bytes.end(), pszName, pszName + std::strlen(pszName));
    return bytes;
}

void Append(Bytes& bytes, const Bytes& more)
{
    bytes.insert(bytes.end(), more.begin(), more.end());
}

void AppendLong(Bytes& bytes, LONG n)
{
    for (int i = 0; i < 4; i++)
        bytes.push_back((BYTE)((DWORD)n >> (8 * i)));
}

void AppendWord(Bytes& bytes, WORD w)
{
    bytes.push_back((BYTE)w);
    bytes.push_back((BYTE)(w >> 8));
}

namespace
{
// Shared by the handler and MessageCapture, which clears it on creation and hands it over in Take.
std::vector<std::string> g_capturedTexts;

int CaptureMessage(LPCTSTR lpszText, UINT)
{
    g_capturedTexts.push_back(lpszText);
    // Answers every captured box with OK so code waiting on the answer carries on.
    return IDOK;
}
}  // namespace

// Installs the capturing handler and keeps what the set call returns, so the destructor can put it
// back.
MessageCapture::MessageCapture() : m_pfnOld(AfxSetMessageBoxHandler(CaptureMessage))
{
    g_capturedTexts.clear();
}

MessageCapture::~MessageCapture()
{
    AfxSetMessageBoxHandler(m_pfnOld);
}

std::vector<std::string> MessageCapture::Take()
{
    std::vector<std::string> messages;
    messages.swap(g_capturedTexts);
    return messages;
}

Bytes MakeBmp(int width, int height, int bitsPerPixel, COLORREF (*pixel)(int x, int y), bool topDown)
{
    // Only formats of 8 bits or fewer carry a palette, 2 to the power of the bit count: 2, 16 or
    // 256 entries.
    int nColors = bitsPerPixel <= 8 ? 1 << bitsPerPixel : 0;
    // Rows are padded to a multiple of four bytes: width 5 at 24 bits is 120 bits, rounded up to
    // 128, a stride of 16 bytes.
    int stride = ((width * bitsPerPixel + 31) / 32) * 4;
    // Pixel data starts after the 14-byte file header, the 40-byte info header and four bytes per
    // palette entry: 8 bits gives 54 + 1024 = 1078.
    DWORD offBits = 14 + 40 + nColors * 4;
    Bytes bytes;
    // The bitmap file signature, followed by the total file size and a reserved zero.
    AppendWord(bytes, 0x4D42);
    AppendLong(bytes, (LONG)(offBits + stride * height));
    AppendLong(bytes, 0);
    AppendLong(bytes, (LONG)offBits);
    AppendLong(bytes, 40);
    AppendLong(bytes, width);
    // A negative height marks a top-down file, matching the row order written below.
    AppendLong(bytes, topDown ? -height : height);
    AppendWord(bytes, 1);
    AppendWord(bytes, (WORD)bitsPerPixel);
    AppendLong(bytes, BI_RGB);
    AppendLong(bytes, stride * height);
    // Resolution and colour-count fields are left zero.
    AppendLong(bytes, 0);
    AppendLong(bytes, 0);
    AppendLong(bytes, 0);
    AppendLong(bytes, 0);
    for (int i = 0; i < nColors; i++)
    {
        // The palette is an even grey ramp from 0 to 255: at 4 bits, index 1 is 1 * 255 / 15 = 17.
        BYTE grey = (BYTE)(i * 255 / (nColors - 1));
        bytes.insert(bytes.end(), { grey, grey, grey, 0 });
    }
    for (int row = 0; row < height; row++)
    {
        // A bottom-up file stores the last image row first, so file row 0 holds y = height - 1.
        int y = topDown ? row : height - 1 - row;
        Bytes line(stride, 0);
        for (int x = 0; x < width; x++)
        {
            COLORREF c = pixel(x, y);
            switch (bitsPerPixel)
            {
            // Eight pixels per byte, the leftmost in the high bit: x = 3 sets bit 4 of byte 0 from
            // the low bit of the value.
            case 1: line[x / 8] |= (BYTE)((c & 1) << (7 - x % 8)); break;
            // Two pixels per byte, the even x in the high nibble.
            case 4: line[x / 2] |= (BYTE)((c & 0xF) << (x % 2 ? 0 : 4)); break;
            case 8: line[x] = (BYTE)c; break;
            default:
                // 24 and 32 bits store blue, green and red in that order; at 32 bits the fourth
                // byte of each pixel stays zero.
                line[x * bitsPerPixel / 8] = GetBValue(c);
                line[x * bitsPerPixel / 8 + 1] = GetGValue(c);
                line[x * bitsPerPixel / 8 + 2] = GetRValue(c);
            }
        }
        Append(bytes, line);
    }
    return bytes;
}

const COLORREF kPictureGrey = RGB(128, 128, 128);
const COLORREF kPictureRed = RGB(255, 0, 0);

namespace
{
void DrawPicture(HDC hDC)
{
    HBRUSH hGrey = ::CreateSolidBrush(kPictureGrey), hRed = ::CreateSolidBrush(kPictureRed);
    HGDIOBJ hOld = ::SelectObject(hDC, hGrey);
    ::SelectObject(hDC, ::GetStockObject(NULL_PEN));
    ::Rectangle(hDC, 0, 0, 2001, 1001);
    ::SelectObject(hDC, hRed);
    ::Rectangle(hDC, 0, 0, 501, 1001);
    ::SelectObject(hDC, hOld);
    ::DeleteObject(hGrey);
    ::DeleteObject(hRed);
}
}  // namespace

Bytes MakeWindowsMetafile()
{
    HDC hDC = ::CreateMetaFile(NULL);
    ::SetWindowOrgEx(hDC, 0, 0, NULL);
    ::SetWindowExtEx(hDC, 2000, 1000, NULL);
    DrawPicture(hDC);
    HMETAFILE hMeta = ::CloseMetaFile(hDC);
    // The first call with no buffer gives the size; the second copies the records into a buffer of
    // that size.
    Bytes bytes(::GetMetaFileBitsEx(hMeta, 0, NULL));
    ::GetMetaFileBitsEx(hMeta, (UINT)bytes.size(), bytes.data());
    ::DeleteMetaFile(hMeta);
    return bytes;
}

Bytes MakePlaceableMetafile(const Bytes& metafile, short left, short top, short right, short bottom)
{
    Bytes bytes;
    // The placeable header is 22 bytes: key, zero handle, the four box words, 1440 units per inch,
    // a reserved zero long and the checksum.
    AppendLong(bytes, (LONG)0x9AC6CDD7);
    AppendWord(bytes, 0);
    for (short n : { left, top, right, bottom })
        AppendWord(bytes, (WORD)n);
    AppendWord(bytes, 1440);
    AppendLong(bytes, 0);
    WORD wChecksum = 0;
    // The checksum is the XOR of the ten words before it (20 bytes); negative box values enter as
    // their two's-complement words.
    for (size_t i = 0; i < bytes.size(); i += 2)
        wChecksum ^= (WORD)(bytes[i] | bytes[i + 1] << 8);
    AppendWord(bytes, wChecksum);
    Append(bytes, metafile);
    return bytes;
}

Bytes MakeEnhancedMetafile()
{
    HDC hScreen = ::GetDC(NULL);
    // The frame in 0.01 mm: 2000 x 1000 reference pixels.
    int nWidthMM = ::GetDeviceCaps(hScreen, HORZSIZE), nHeightMM = ::GetDeviceCaps(hScreen, VERTSIZE);
    int nWidthPixels = ::GetDeviceCaps(hScreen, HORZRES), nHeightPixels = ::GetDeviceCaps(hScreen, VERTRES);
    // The frame is given in 0.01 mm, found from the screen's millimetres per pixel: a 1920-pixel,
    // 508 mm wide screen gives 2000 * 508 * 100 / 1920 = 52916, truncated.
    RECT frame = { 0, 0, 2000 * nWidthMM * 100 / nWidthPixels, 1000 * nHeightMM * 100 / nHeightPixels };
    // The screen DC is only the reference for the new metafile and is released right after it is
    // created.
    HDC hDC = ::CreateEnhMetaFile(hScreen, NULL, &frame, NULL);
    ::ReleaseDC(NULL, hScreen);
    DrawPicture(hDC);
    HENHMETAFILE hEnhanced = ::CloseEnhMetaFile(hDC);
    Bytes bytes(::GetEnhMetaFileBits(hEnhanced, 0, NULL));
    ::GetEnhMetaFileBits(hEnhanced, (UINT)bytes.size(), bytes.data());
    ::DeleteEnhMetaFile(hEnhanced);
    return bytes;
}

std::string WriteTempFile(const std::string& name, const Bytes& bytes)
{
    std::string path = TempPath(name);
    FILE* pFile = std::fopen(path.c_str(), "wb");
    // If the file cannot be opened nothing is written, but the path is still returned.
    if (pFile != NULL)
    {
        std::fwrite(bytes.data(), 1, bytes.size(), pFile);
        std::fclose(pFile);
    }
    return path;
}

// A five-pointed star drawn with crossing edges, its first point on top.
void AddStar(CGoStroke& stroke, int x, int y, int radius)
{
    const double kPi = 3.14159265358979;
    for (int i = 0; i < 5; i++)
    {
        // Each step turns 4π/5 (144 degrees), so each point skips one corner and the edges cross;
        // starting at π/2 with y growing upward puts the first point on top.
        double angle = kPi / 2 + i * 4 * kPi / 5;
        // The int casts truncate toward zero: with radius 400, the second point lands at about
        // (-235, -323) from the centre.
        stroke.AddPoint(x + (int)(radius * std::cos(angle)), y + (int)(radius * std::sin(angle)));
    }
    // The bounds are recalculated after the points are added, so the stroke's rectangle covers
    // them.
    stroke.RecalcBounds();
}

// Every kind of shape, laid out in two rows inside a 1800 x 800 area.
void AddEveryShape(CGoDocument& doc, const std::string& bitmapFile)
{
    // Rectangles are (left, top, right, bottom) with y growing upward, so each top is above its
    // bottom; the numeric constructors take position and size instead.
    doc.AddObjectTail(new CGoObject(CRect(20, -20, 180, -180)));
    CGoDrawable* pDrawable = new CGoDrawable(220, -20, 160, 160);
    pDrawable->SetBrushKind(LTGRAY_BRUSH);
    doc.AddObjectTail(pDrawable);
    CGoRectangle* pRectangle = new CGoRectangle(420, -20, 160, 160);
    pRectangle->SetPenKind(kGoCustomKind);
    pRectangle->SetPenWidth(4);
    pRectangle->SetPenColor(RGB(0, 0, 160));
    pRectangle->SetBrushKind(kGoCustomKind);
    pRectangle->SetBrushColor(RGB(255, 255, 160));
    doc.AddObjectTail(pRectangle);
    CGoEllipse* pEllipse = new CGoEllipse(CRect(620, -20, 820, -180));
    pEllipse->SetBrushKind(kGoCustomKind);
    pEllipse->SetBrushColor(RGB(160, 220, 255));
    doc.AddObjectTail(pEllipse);
    CGoRoundRectangle* pRound = new CGoRoundRectangle(CRect(860, -20, 1060, -180));
    pRound->SetCorner(60, 60);
    pRound->SetBrushKind(kGoCustomKind);
    pRound->SetBrushColor(RGB(200, 255, 200));
    doc.AddObjectTail(pRound);
    CGo3DRect* pSunken = new CGo3DRect(CRect(1100, -20, 1260, -180));
    pSunken->SetBrushKind(LTGRAY_BRUSH);
    doc.AddObjectTail(pSunken);
    CGo3DRect* pRaised = new CGo3DRect(CRect(1300, -20, 1460, -180));
    pRaised->SetBevelStyle(2);
    pRaised->SetBrushKind(LTGRAY_BRUSH);
    doc.AddObjectTail(pRaised);
    CGo3DNoteRect* pNote = new CGo3DNoteRect(CRect(1500, -20, 1760, -180));
    pNote->SetBrushKind(kGoCustomKind);
    pNote->SetBrushColor(RGB(255, 255, 200));
    doc.AddObjectTail(pNote);
    CGoHandle* pHandle = new CGoHandle(20, -220, 30, 30, 7);
    pHandle->SetBrushKind(BLACK_BRUSH);
    doc.AddObjectTail(pHandle);

    CGoRuler* pRuler = new CGoRuler(CRect(80, -220, 700, -290));
    pRuler->SetUnits(CGoRuler::kCentimetres);
    doc.AddObjectTail(pRuler);
    CGoStroke* pStroke = new CGoStroke(2);
    for (CPoint p : { CPoint(80, -330), CPoint(200, -460), CPoint(320, -330), CPoint(440, -460) })
        pStroke->AddPoint(p.x, p.y);
    pStroke->SetHighlight(8, RGB(0, 255, 0));
    pStroke->RecalcBounds();
    doc.AddObjectTail(pStroke);
    CGoStroke* pBezier = new CGoStroke(1);
    pBezier->SetBezier(TRUE);
    for (CPoint p : { CPoint(480, -460), CPoint(520, -300), CPoint(660, -500), CPoint(700, -330) })
        pBezier->AddPoint(p.x, p.y);
    pBezier->RecalcBounds();
    doc.AddObjectTail(pBezier);
    CGoPolygon* pStar = new CGoPolygon(1);
    AddStar(*pStar, 870, -350, 130);
    // Winding fill makes the star's centre pentagon filled as well; alternate fill would leave it
    // empty.
    pStar->SetFillMode(WINDING);
    pStar->SetBrushKind(kGoCustomKind);
    pStar->SetBrushColor(RGB(255, 200, 0));
    doc.AddObjectTail(pStar);
    CGoPolyPolyline* pLines = new CGoPolyPolyline(1);
    for (CPoint p : { CPoint(1040, -240), CPoint(1200, -240), CPoint(1040, -300), CPoint(1200, -300), CPoint(1120, -460) })
        pLines->AddPoint(p.x, p.y);
    // The run lengths split the five points into a two-point line and a three-point line.
    pLines->GetRunLengths().Add(2);
    pLines->GetRunLengths().Add(3);
    pLines->RecalcBounds();
    doc.AddObjectTail(pLines);
    CGoBitmap* pResource = new CGoBitmap(CRect(1240, -220, 1440, -320));
    pResource->SetResource(TEXT("HALVES"), 8, 4);
    doc.AddObjectTail(pResource);
    CGoBitmap* pMissing = new CGoBitmap(CRect(1240, -360, 1440, -460));
    // This names no bitmap resource, so the shape covers a failed load.
    pMissing->SetResource(TEXT("NO_SUCH_BITMAP"), 8, 4);
    doc.AddObjectTail(pMissing);
    CGoBitmap* pFile = new CGoBitmap(CRect(1480, -220, 1480, -220));
    pFile->SetFileName(bitmapFile.c_str());
    doc.AddObjectTail(pFile);
}


ViewHost::ViewHost(CRuntimeClass* pViewClass, CSize client)
{
    // doc is a member of ViewHost, so it must not delete itself when its view is destroyed with
    // the frame.
    doc.m_bAutoDelete = FALSE;
    CCreateContext context;
    context.m_pNewViewClass = pViewClass;
    context.m_pCurrentDoc = &doc;
    m_pFrame = new CFrameWnd;
    REQUIRE_TRUE(m_pFrame->Create(NULL, TEXT("Diagram view"), WS_OVERLAPPEDWINDOW, CRect(40, 40, 200, 200), NULL, NULL,
                                  0, &context));
    // The view is the frame's first pane child, mapped back to its permanent C++ object.
    m_pView = static_cast<CGoView*>(CWnd::FromHandlePermanent(::GetDlgItem(*m_pFrame, AFX_IDW_PANE_FIRST)));
    m_pFrame->InitialUpdateFrame(&doc, FALSE);
    // The frame grows by what the view's client area lacks (its border and
    // scroll bars aside).
    CRect outer, inner;
    m_pFrame->GetWindowRect(&outer);
    m_pView->GetClientRect(&inner);
    // The frame grows by what the view's client area lacks: a 160-pixel frame around a 140-pixel
    // client grows to 420 for a 400-pixel client.
    m_pFrame->SetWindowPos(NULL, 0, 0, outer.Width() + client.cx - inner.Width(),
                           outer.Height() + client.cy - inner.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pFrame->ShowWindow(SW_SHOWNOACTIVATE);
    // Setting the zoom it already has makes SetZoom run again at the final client size.
    m_pView->SetZoom(m_pView->GetZoom());
}

ViewHost::~ViewHost()
{
    // Destroying the frame also destroys the view; the document stays, since auto-delete is off.
    m_pFrame->DestroyWindow();
}

void ViewHost::Mouse(UINT message, int x, int y, UINT flags)
{
    CPoint device = Device(x, y);
    // The logical point goes through the view's own mapping into device pixels, flags in wParam;
    // SendMessage returns only after the view has handled it, so its new state is seen at once.
    m_pView->SendMessage(message, flags, MAKELPARAM(device.x, device.y));
}

void ViewHost::Drag(CPoint a, std::initializer_list<CPoint> through, UINT flags)
{
    // Press and moves carry MK_LBUTTON and the release does not, as the button is up by then; with
    // no points the release happens at a.
    Mouse(WM_LBUTTONDOWN, a.x, a.y, flags | MK_LBUTTON);
    CPoint last = a;
    for (CPoint point : through)
    {
        Mouse(WM_MOUSEMOVE, point.x, point.y, flags | MK_LBUTTON);
        last = point;
    }
    Mouse(WM_LBUTTONUP, last.x, last.y, flags);
}

void ViewHost::Key(UINT nVirtualKey)
{
    // An lParam of 1 is a repeat count of one.
    m_pView->SendMessage(WM_KEYDOWN, nVirtualKey, 1);
}

void ViewHost::Render(Canvas& canvas)
{
    CDC* pDC = canvas.DC();
    // OnPrepareDC changes the canvas's mapping; saving and restoring the DC puts the canvas's own
    // mapping back after the view has drawn.
    int nSaved = pDC->SaveDC();
    m_pView->OnPrepareDC(pDC);
    m_pView->OnDraw(pDC);
    pDC->RestoreDC(nSaved);
}

void LoadPortImages()
{
    static const COLORREF kCells[] = { RGB(0, 160, 0), RGB(0, 0, 200), RGB(200, 0, 0), RGB(200, 160, 0) };
    const int kCell = 16, kCount = 4;
    // Any images already there are freed before new ones are made.
    CGoPort::FreeSharedImages();
    CDC screen;
    screen.Attach(::GetDC(NULL));
    CGoPort::s_pImages = new CBitmap;
    CGoPort::s_pImages->CreateCompatibleBitmap(&screen, kCell * kCount, kCell);
    CGoPort::s_pMask = new CBitmap;
    CGoPort::s_pMask->CreateBitmap(kCell * kCount, kCell, 1, 1, NULL);
    CDC image, mask;
    image.CreateCompatibleDC(&screen);
    mask.CreateCompatibleDC(&screen);
    CBitmap* pOldImage = image.SelectObject(CGoPort::s_pImages);
    CBitmap* pOldMask = mask.SelectObject(CGoPort::s_pMask);
    // A round dot in each cell: black outside in the image, white outside
    // in the mask, so that the corners stay transparent.
    image.FillSolidRect(0, 0, kCell * kCount, kCell, RGB(0, 0, 0));
    mask.FillSolidRect(0, 0, kCell * kCount, kCell, RGB(255, 255, 255));
    for (int i = 0; i < kCount; i++)
    {
        CBrush fill(kCells[i]);
        CBrush black(RGB(0, 0, 0));
        CGdiObject* pOldPen = image.SelectStockObject(NULL_PEN);
        CBrush* pOld = image.SelectObject(&fill);
        // Each dot is inset one pixel in its 16-pixel cell: cell 1 spans x 17 to 31.
        image.Ellipse(i * kCell + 1, 1, i * kCell + kCell - 1, kCell - 1);
        image.SelectObject(pOld);
        image.SelectObject(pOldPen);
        pOldPen = mask.SelectStockObject(NULL_PEN);
        pOld = mask.SelectObject(&black);
        mask.Ellipse(i * kCell + 1, 1, i * kCell + kCell - 1, kCell - 1);
        mask.SelectObject(pOld);
        mask.SelectObject(pOldPen);
    }
    image.SelectObject(pOldImage);
    mask.SelectObject(pOldMask);
    ::ReleaseDC(NULL, screen.Detach());
}

CGoArea* AddNode(CGoDocument& doc, int x, int y, LPCTSTR lpszLabel, CGoPort* ports[4])
{
    const int kBox = 300, kPort = 50;
    CGoArea* pNode = new CGoArea;
    CGoRectangle* pBox = new CGoRectangle(x, y, kBox, kBox);
    pBox->SetBrushKind(kGoCustomKind);
    pBox->SetBrushColor(RGB(255, 255, 220));
    pBox->SetSelectable(FALSE);
    pNode->AddChildTail(pBox, FALSE);
    CGoText* pText = new CGoText(x + 20, y - 120, 0, 50, lpszLabel, NULL, FW_BOLD, FALSE, FALSE, kGoAlignLeft, FALSE,
                                 TRUE);
    pText->SetSelectable(FALSE);
    pNode->AddChildTail(pText, FALSE);
    // Top, right, bottom, left: each port's spots face outward.
    const struct
    {
        int x, y, spot, style;
    } places[] = {
        { x + kBox / 2 - kPort / 2, y + kPort / 2, kGoPortTop, 0 },
        { x + kBox - kPort / 2, y - kBox / 2 + kPort / 2, kGoPortRight, 1 },
        { x + kBox / 2 - kPort / 2, y - kBox + kPort / 2, kGoPortBottom, 2 },
        { x - kPort / 2, y - kBox / 2 + kPort / 2, kGoPortLeft, 3 },
    };
    for (int i = 0; i < 4; i++)
    {
        ports[i] = new CGoPort(places[i].x, places[i].y, -1, places[i].spot, places[i].spot);
        ports[i]->SetStyle(places[i].style);
        // The ports array is filled in order top, right, bottom, left, which AddLinkedNodes
        // indexes.
        pNode->AddChildTail(ports[i], FALSE);
    }
    doc.AddObjectTail(pNode);
    return pNode;
}

LinkedNodes AddLinkedNodes(CGoDocument& doc, int x, int y)
{
    LinkedNodes nodes;
    nodes.pFrom = AddNode(doc, x, y, TEXT("Copy"), nodes.pFromPorts);
    // The second node sits 700 units right of the first and 400 units lower.
    nodes.pTo = AddNode(doc, x + 700, y - 400, TEXT("Report"), nodes.pToPorts);
    // Index 1 is the first node's right port and 3 the second node's left port; the plain link
    // joins bottom (2) to top (0).
    nodes.pLink = new CGoLabeledLink(nodes.pFromPorts[1], nodes.pToPorts[3], TEXT("= 0"));
    nodes.pLink->SetUserValue(7);
    doc.AddObjectTail(nodes.pLink);
    nodes.pPlain = new CGoLink(nodes.pFromPorts[2], nodes.pToPorts[0]);
    nodes.pPlain->SetArrowheads(FALSE, TRUE);
    nodes.pPlain->SetBrushKind(BLACK_BRUSH);
    doc.AddObjectTail(nodes.pPlain);
    return nodes;
}
