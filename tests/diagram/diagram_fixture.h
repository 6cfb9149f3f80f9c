// Shared pieces of the diagram tests: a memory canvas mapped as a view maps
// its DC, a view that records the hints it is sent, archive helpers, message
// box capture and .bmp files made in code.
#pragma once

#include <diagram/diagram.h>
#include <gtest/gtest.h>

#include <initializer_list>
#include <map>
#include <string>
#include <vector>

// The colours the pictures are checked for.
const COLORREF kWhite = RGB(255, 255, 255);
const COLORREF kBlack = RGB(0, 0, 0);
const COLORREF kRed = RGB(255, 0, 0);

// A 32-bit DIB section in a memory DC, prepared by the globals at a zoom;
// logical (0, 0) is the top-left pixel.
class Canvas
{
public:
    Canvas(int cxPixels, int cyPixels, int nZoom = 100);
    ~Canvas();
    CDC* DC() { return &m_dc; }
    void Clear(COLORREF color = RGB(255, 255, 255));
    COLORREF PixelAt(int xDevice, int yDevice);
    // The pixel under a logical point.
    COLORREF LogicalPixel(int x, int y);
    CPoint ToDevice(int x, int y) const;
    // Saves the whole canvas as <name>.png under the pictures folder.
    std::string Save(const std::string& name);
    int Width() const { return m_cx; }
    int Height() const { return m_cy; }

private:
    CDC m_dc;
    HBITMAP m_hBitmap;
    HGDIOBJ m_hOld;
    DWORD* m_pBits;
    int m_cx, m_cy;
};

// A view without a window that records the update hints it is sent, as
// "hint" or "hint:name" with the names the test gave to objects.
class RecordingView : public CView
{
public:
    void OnDraw(CDC*) override {}
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void Name(CObject* pObject, const std::string& name) { m_names[pObject] = name; }
    std::vector<std::string> Take();

    std::vector<std::string> m_hints;
    // Objects in the document when each hint arrived.
    std::vector<int> m_objectCounts;

private:
    std::map<CObject*, std::string> m_names;
};

// A document with a recording view attached (and detached before it goes;
// the document is no template's, so it does not delete itself then).
struct RecordedDocument
{
    RecordedDocument()
    {
        doc.m_bAutoDelete = FALSE;
        doc.AddView(&view);
    }
    ~RecordedDocument() { doc.RemoveView(&view); }
    CGoDocument doc;
    RecordingView view;
};

typedef std::vector<BYTE> Bytes;

Bytes StoreObject(CObject* pObject);
Bytes StoreDocument(CGoDocument& doc);
// Loads an object reference of the class; throws what the archive throws.
CObject* LoadObject(const Bytes& bytes, CRuntimeClass* pClass, CGoDocument* pDocument = NULL);
void LoadDocument(CGoDocument& doc, const Bytes& bytes);
// The class record that starts an object of a new class.
Bytes ClassRecord(const char* pszName, WORD wSchema);
void Append(Bytes& bytes, const Bytes& more);
void AppendLong(Bytes& bytes, LONG n);
void AppendWord(Bytes& bytes, WORD w);

// Captures the texts of message boxes while it lives (answering OK).
class MessageCapture
{
public:
    MessageCapture();
    ~MessageCapture();
    std::vector<std::string> Take();

private:
    AFX_MESSAGEBOX_HANDLER m_pfnOld;
};

// A .bmp file: bitsPerPixel 1, 4, 8, 24 or 32, rows bottom-up unless
// topDown; pixel (x, y) of colour pixel(x, y) (for palette formats, an
// index into a greyscale table).
Bytes MakeBmp(int width, int height, int bitsPerPixel, COLORREF (*pixel)(int x, int y), bool topDown = false);
// Metafile pictures made with the system's GDI, 2000 x 1000 units: a grey
// background rectangle over the whole picture and a red rectangle over its
// left quarter. The Windows metafile sets its own window; the placeable one
// adds the 22-byte header with the box (left, top, right, bottom).
extern const COLORREF kPictureGrey;
extern const COLORREF kPictureRed;
Bytes MakeWindowsMetafile();
Bytes MakePlaceableMetafile(const Bytes& metafile, short left = 0, short top = 0, short right = 2000,
                            short bottom = 1000);
Bytes MakeEnhancedMetafile();
// Writes bytes to a scratch file and returns its path.
std::string WriteTempFile(const std::string& name, const Bytes& bytes);

// A five-pointed star drawn with crossing edges, its first point on top.
void AddStar(CGoStroke& stroke, int x = 500, int y = -500, int radius = 400);
// Adds one shape of every kind (17 objects in two rows, 1800 x 500 units),
// the last a picture read from bitmapFile.
void AddEveryShape(CGoDocument& doc, const std::string& bitmapFile);

// A frame at a fixed place holding one view of its own document (no
// template's) with a client area of a known size, shown without taking the
// foreground. Mouse messages go to the view at logical points.
class ViewHost
{
public:
    explicit ViewHost(CRuntimeClass* pViewClass = RUNTIME_CLASS(CGoView), CSize client = CSize(400, 300));
    ~ViewHost();
    template <class T = CGoView>
    T* View() const
    {
        return static_cast<T*>(m_pView);
    }
    CPoint Device(int x, int y) const { return m_pView->LPtoDP(CPoint(x, y)); }
    // Sends a mouse message at the logical point (a move also with the
    // button held when flags says so).
    void Mouse(UINT message, int x, int y, UINT flags = 0);
    // Press at a, move through the points, release at the last one.
    void Drag(CPoint a, std::initializer_list<CPoint> through, UINT flags = 0);
    void Key(UINT nVirtualKey);
    // Paints the client area into the canvas as the view paints itself.
    void Render(Canvas& canvas);

    CGoDocument doc;
    CFrameWnd* m_pFrame;
    CGoView* m_pView;
};

// Ports with a 16-pixel image strip of four coloured cells and its mask:
// the shared images the console's ports fill in.
void LoadPortImages();

// Two nodes (areas of a box, a text and four ports) joined by a labelled
// link from the first node's right port to the second node's left port,
// and a plain link from bottom to top; the first node at (x, y).
struct LinkedNodes
{
    CGoArea* pFrom;
    CGoArea* pTo;
    CGoPort* pFromPorts[4];  // top, right, bottom, left
    CGoPort* pToPorts[4];
    CGoLabeledLink* pLink;
    CGoLink* pPlain;
};
CGoArea* AddNode(CGoDocument& doc, int x, int y, LPCTSTR lpszLabel, CGoPort* ports[4]);
LinkedNodes AddLinkedNodes(CGoDocument& doc, int x = 100, int y = -100);
