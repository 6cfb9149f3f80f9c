// Shared pieces of the diagram tests: a memory canvas mapped as a view maps
// its DC, a view that records the hints it is sent, archive helpers, message
// box capture and .bmp files made in code.
#pragma once

#include <diagram/diagram.h>
#include <gtest/gtest.h>

#include <map>
#include <string>
#include <vector>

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
// Writes bytes to a scratch file and returns its path.
std::string WriteTempFile(const std::string& name, const Bytes& bytes);

// A five-pointed star drawn with crossing edges, its first point on top.
void AddStar(CGoStroke& stroke, int x = 500, int y = -500, int radius = 400);
// Adds one shape of every kind (17 objects in two rows, 1800 x 500 units),
// the last a picture read from bitmapFile.
void AddEveryShape(CGoDocument& doc, const std::string& bitmapFile);
