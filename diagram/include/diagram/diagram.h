// diagram: the diagram class library of the console. Shapes (CGo... classes)
// live in a CGoDocument, draw themselves on a device context prepared by
// CGoGlobals::PrepareDC, and tell the document's views what changed through
// update hints.
//
// GUARANTEES
// - Coordinates are logical units with y growing upward: a rectangle's top is
//   greater than its bottom, and a diagram lies at x >= 0, y <= 0. At 100 %
//   zoom on screen 100 units are 32 pixels; on paper 100 units are 1 cm.
// - Every change of an object's rectangle goes through
//   CGoObject::SetBoundingRect: an equal rectangle sends nothing; a real
//   change sends one redraw request (hint 1, with the old rectangle in
//   CGoObject::PreviousRect()), then OnBoundsChanged and the parent's
//   OnChildChanged.
// - Redraw requests go to the document's views as update hints (GoHint); an
//   object whose document is loading sends none.
// - Pens and brushes are borrowed from the globals' pools for one drawing
//   call. A stock object is selected only when the pool does not already know
//   it to be selected; every DC prepared by CGoGlobals::PrepareDC starts with
//   a clean record, so a fresh DC always gets its stock objects.
// - Archives: little-endian; each class writes its base's record first, then
//   its own fields; store order is load order. Every class has schema 2
//   except CGoStroke (3); another schema number, an unknown class or a record
//   cut short throws CArchiveException. A document whose load throws is left
//   empty, not loading, and rethrows.
// - A .bmp file is used only when its headers, colour table and pixel rows
//   all lie inside the file; any other file is refused with the message
//   "Invalid bitmap file" and nothing is drawn from it.
//
// RECORDS (archive layouts)
//   CGoObject           LONG left, top, right, bottom; WORD flags;
//                       object reference parent (a CGoObject, or null);
//                       DWORD user value
//   CGoDrawable         CGoObject; WORD pen kind, pen style, pen width,
//                       brush kind (colours are not stored)
//   CGoStroke (3)       CGoDrawable; count (WORD, or 0xFFFF + DWORD), then
//                       the points as DWORDs x0, y0, x1, y1, ...; DWORD Bezier
//   CGoRectangle, CGoEllipse, CGo3DRect, CGo3DNoteRect, CGoHandle, CGoRuler
//                       CGoDrawable only
//   CGoRoundRectangle   CGoDrawable; LONG corner width, corner height
//   CGoPolygon          CGoStroke; WORD fill mode
//   CGoPolyPolyline     CGoStroke only (run lengths are not stored)
//   CGoBitmap           CGoObject; string resource name; then, without a
//                       resource name, string file name and WORD stretch,
//                       else DWORD resource height, DWORD resource width and
//                       WORD stretch (pixels are never stored)
//   CGoDocument         LONG extent cx, cy; count; each object as an object
//                       reference with its class
//
// USE
// - The application class derives from CWinApp and CGoGlobals, calls Init in
//   InitInstance (before any diagram is drawn) and Exit in ExitInstance. A
//   program that shows the no-drop cursor (index 11) links the cursor
//   resource of diagram/res/diagram.rc into its own resources.
// - Shapes are made in code and added with CGoDocument::AddObjectTail (or
//   Head); the document owns and deletes them. Deleting an object takes it
//   out of its document first.
// - Draw on a DC prepared with CGoGlobals::PrepareDC; while a view draws, it
//   names itself and its zoom with CGoDocument::SetDrawingView, which shapes
//   read for zoom-dependent detail.
//
// LIMITS
// - GUI thread only; nothing is locked. Stroke hit tests share statics and
//   are not re-entrant.
// - Areas, selections and the diagram views come with their own classes: an
//   object loaded as a top-level object of a document must have no parent,
//   and the document's walk and pick visit top-level objects only.
// - Only .bmp files with an information header of 40 bytes or more are read.
#pragma once

#include <console/docbase.h>
#include <framework/framework.h>

#include <climits>
#include <vector>

class CGoDocument;

// Update hints that the document and the objects send to the views.
enum GoHint
{
    kGoHintRedrawObject = 1,  // hint object: the object to redraw
    kGoHintRedrawAll = 2,
    kGoHintClearSelection = 4,
    kGoHintRemoveObject = 5,  // hint object: the object leaving the document
    kGoHintHideHandles = 6,
    kGoHintShowHandles = 7,
    kGoHintExtentGrew = 8,
    kGoHintUpdateNow = 9,
};

// Behaviour bits of CGoObject::GetFlags.
enum GoFlag : WORD
{
    kGoBoundsChanging = 0x0001,  // a redraw request also repaints PreviousRect()
    kGoVisible = 0x0002,
    kGoSelectable = 0x0004,
    kGoMovable = 0x0008,
    kGoResizable = 0x0010,
    kGoAdjustingChildren = 0x0020,  // an area drops its children's redraw requests
    kGoErase = 0x0040,              // erase the background when redrawn
    kGoCornerHandlesOnly = 0x0080,
    kGoOwnView = 0x0100,         // redraw through the object's own view
    kGoRegrabOffset = 0x0200,    // the view retakes the drag offset after each step
    kGoLinkLabel = 0x0400,
};
const WORD kGoDefaultFlags = kGoVisible | kGoSelectable | kGoMovable | kGoResizable;

// Spots: nine points of the bounding rectangle. Point-list handles number
// their points from kGoFirstPointSpot.
enum GoSpot
{
    kGoSpotCenter = 0,
    kGoSpotTopLeft,
    kGoSpotTopCenter,
    kGoSpotTopRight,
    kGoSpotRightMiddle,
    kGoSpotBottomRight,
    kGoSpotBottomCenter,
    kGoSpotBottomLeft,
    kGoSpotLeftMiddle,
    kGoFirstPointSpot,
};

// The minimum width and height that the views pass to DoResize.
const int kGoMinResize = 60;

// ---------------------------------------------------------------------------
// CGoObject: the root of every shape. Owns its bounding rectangle, flags and
// a user value (-1 when unset; the console keeps its diagram key there).
// Parent, document and view are back-pointers, not owned.
class CGoObject : public CObject
{
    DECLARE_SERIAL(CGoObject)
public:
    CGoObject();
    explicit CGoObject(const CRect& rect);
    explicit CGoObject(CPoint point);
    CGoObject(CPoint point, CSize size);  // (x, y, x + cx, y - cy)
    ~CGoObject() override;

    void Serialize(CArchive& ar) override;

    // A new object of the same run-time class with this rectangle and these
    // flags; free of parent, document and view, user value -1.
    virtual CGoObject* Clone() const;
    virtual void OnBoundsChanged(const CRect& rectPrevious) { (void)rectPrevious; }
    virtual void OnChildChanged(CGoObject* pChild) { (void)pChild; }
    virtual void OnEndMove() {}
    // Keeps the top-left corner.
    virtual void SetSize(int cx, int cy);
    virtual void SetSize(CSize size) { SetSize(size.cx, size.cy); }
    virtual CPoint GetLocation() const { return CPoint(m_rect.left, m_rect.top); }
    // The point of a spot 0 to 8 (other numbers give the centre).
    virtual CPoint GetSpotLocation(int nSpot) const;
    // Moves the top-left corner, keeping the size.
    virtual void SetLocation(int x, int y);
    // The closed rectangle test in logical units.
    virtual BOOL PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice);
    // Redraw request: through the document's views (hint 1), or the object's
    // own view; dropped while the parent adjusts its children or the
    // document loads.
    virtual void Invalidate(BOOL bErase = FALSE);
    virtual void OnUserHook(LPARAM lParam) { (void)lParam; }
    virtual BOOL IsVisible() const { return (m_wFlags & kGoVisible) != 0; }
    virtual void SetDocument(CGoDocument* pDocument) { m_pDocument = pDocument; }
    virtual void OnAnchorDeleted(CGoObject* pAnchor) { (void)pAnchor; }
    virtual void OnAnchorMoved(CGoObject* pAnchor) { (void)pAnchor; }
    // Red outline with both diagonals; every shape draws itself instead.
    virtual BOOL Draw(CDC* pDC);
    // Resizes through a handle: the sides named by nSpot follow (x, y) in
    // rectTracking, no narrower or lower than the minimum; on WM_LBUTTONUP
    // the object takes rectTracking. TRUE: the view draws the tracking
    // rectangle; FALSE: the object redrew itself.
    virtual BOOL DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot,
                          UINT nMessage, int nMinWidth, int nMinHeight);
    virtual CGoObject* GetSelectionObject() { return this; }

    // Mouse hooks the view calls; TRUE when the object consumed the event.
    virtual BOOL OnMouseOver(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnClick(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnLButtonDown(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnMouseMoveOutside(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnMouseMoveInside(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnLButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnRClick(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnRButtonDown(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    virtual BOOL OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView);
    // Timer tick from the view; FALSE stops the object's timer.
    virtual BOOL OnTimer(CView* pView) { (void)pView; return FALSE; }

    const CRect& GetBoundingRect() const { return m_rect; }
    CSize GetSize() const;  // absolute width and height
    void SetBoundingRect(int left, int top, int right, int bottom);
    void SetBoundingRect(const CRect& rect) { SetBoundingRect(rect.left, rect.top, rect.right, rect.bottom); }
    void SetBoundingRectXYWH(int x, int y, int cx, int cy) { SetBoundingRect(x, y, x + cx, y - cy); }
    void SetLocation(CPoint point) { SetLocation(point.x, point.y); }
    void MoveBy(int x, int y, int dx, int dy) { SetLocation(x + dx, y + dy); }
    void SetSpotLocation(int nSpot, int x, int y, int dx = 0, int dy = 0);
    void SetSpotLocation(int nSpot, const CGoObject* pOther, int nOtherSpot, int dx = 0, int dy = 0);

    WORD GetFlags() const { return m_wFlags; }
    void SetVisible(BOOL bVisible);
    BOOL IsSelectable() const { return (m_wFlags & kGoSelectable) != 0; }
    void SetSelectable(BOOL bOn) { SetFlag(kGoSelectable, bOn); }
    BOOL IsMovable() const { return (m_wFlags & kGoMovable) != 0; }
    void SetMovable(BOOL bOn) { SetFlag(kGoMovable, bOn); }
    BOOL IsResizable() const { return (m_wFlags & kGoResizable) != 0; }
    void SetResizable(BOOL bOn) { SetFlag(kGoResizable, bOn); }
    // Sets or clears any behaviour bit without a redraw.
    void SetFlag(WORD wBit, BOOL bOn);

    CGoObject* GetParent() const { return m_pParent; }
    CGoDocument* GetDocument() const { return m_pDocument; }
    CView* GetView() const { return m_pView; }
    void SetView(CView* pView) { m_pView = pView; }
    LONG GetUserValue() const { return m_nUserValue; }
    void SetUserValue(LONG nValue) { m_nUserValue = nValue; }

    // The rectangle an object had before its last change (one for the whole
    // program; the views read it while they repaint).
    static const CRect& PreviousRect() { return s_rectPrevious; }

protected:
    // Replaces the rectangle with the changing flag set and one redraw
    // request, without OnBoundsChanged; used by strokes for their own bounds.
    void ReplaceBounds(const CRect& rect);
    // Copies this object's fields into a clone of the same class.
    void CopyObjectTo(CGoObject* pClone) const;

    CRect m_rect;
    WORD m_wFlags;
    CGoObject* m_pParent;  // the area holding the object; NULL at top level
    CGoDocument* m_pDocument;
    CView* m_pView;  // only for view-only objects (handles, outlines)
    LONG m_nUserValue;

    static CRect s_rectPrevious;
    friend class CGoDocument;
};

// ---------------------------------------------------------------------------
// CGoGlobals: the library's process-wide resources, one instance, a base of
// the application object. Reach it with GoGlobals().
const int kGoCustomKind = 18;  // pen or brush kind made from the shape's own fields
const int kGoNoStock = 9999;   // no stock object recorded as selected
const int kGoStockCount = 255;
const int kGoCursorCount = 32;
const int kGoNoDropCursorID = 30982;

class CGoPalette;
class CGoHandle;
class CGoBitmapCacheDesc;
class CGoBitmapCacheStore;

class CGoGlobals
{
public:
    CGoGlobals();
    virtual ~CGoGlobals();

    virtual BOOL Init();
    // Frees every pooled object, cache piece and cursor; returns 0.
    virtual int Exit();

    // Palette: GetPaletteHandle is NULL and MapColor the identity while the
    // palette is off. SetPalette takes ownership of pPalette (may be NULL).
    void SetPalette(CGoPalette* pPalette, BOOL bOn);
    HPALETTE GetPaletteHandle() const;
    COLORREF MapColor(COLORREF color);

    // Pens and brushes (see GUARANTEES). Kind 18: an empty wrapper from the
    // pool (new when the pool is empty) for the caller to create its object
    // in. A stock number: its wrapper, or NULL when it is the stock object
    // last handed out (still selected) or no stock object has that number.
    CGdiObject* GetPen(int nKind);
    CGdiObject* GetBrush(int nKind);
    // Kind 18: deletes the object and pools the wrapper; stock kinds: nothing.
    void ReleasePen(CGdiObject* pPen, int nKind);
    void ReleaseBrush(CGdiObject* pBrush, int nKind);
    // Forgets which stock pen and brush are selected (a new DC has none).
    void ResetCurrentStock();

    CGoHandle* TakePooledHandle();
    void PoolHandle(CGoHandle* pHandle);

    // Cursors 0-10 are the system's, 11 the no-drop resource; the cursor is
    // made current. NULL (and no change) when the index loads nothing.
    HCURSOR SetCursor(int nIndex);

    CSize GetPixelsPerScaleUnit() const { return m_sizePixelsPerUnit; }
    int GetScaleBase() const { return m_nScaleBase; }
    // Anisotropic mapping, window extent (scale base, scale base), y up;
    // on screen the viewport is the pixels per unit times the zoom, on
    // paper one scale unit is 10 mm. Also starts the stock record afresh.
    void PrepareDC(CDC* pDC, BOOL bPrinting, int nZoomPercent);

    // Bitmap cache: named pieces carved out of shared stores. Acquire adds a
    // reference (NULL when no store could be made); Release drops one and
    // keeps an unused piece for reuse.
    CGoBitmapCacheDesc* AcquireCachedBitmap(CDC* pDC, LPCTSTR lpszName, int cx, int cy, UINT nFlags);
    void ReleaseCachedBitmap(LPCTSTR lpszName);
    CGoBitmapCacheStore* FindBitmapStore(CDC* pDC, CGoBitmapCacheDesc* pDesc, int cx, int cy, UINT nFlags);

    int m_nPickDistance;
    BOOL m_bCacheMetafiles;
    BOOL m_bOffscreen;
    COLORREF m_crPrimarySelection;
    COLORREF m_crOtherSelection;
    COLORREF m_crHandleOutline;

private:
    CGdiObject* GetStock(int nKind, int& nCurrent);
    CGdiObject* GetCustom(CObList& pool);
    void ReleaseCustom(CGdiObject* pObject, CObList& pool);

    CMapStringToPtr m_cacheIndex;
    CObList m_stores;
    CObList m_releasedDescs;
    CObList m_handlePool;
    CGoPalette* m_pPalette;
    BOOL m_bPaletteOn;
    CObList m_penPool;
    CObList m_brushPool;
    CGdiObject* m_stock[kGoStockCount];
    int m_nCurrentStockPen;
    int m_nCurrentStockBrush;
    HCURSOR m_cursors[kGoCursorCount];
    CSize m_sizePixelsPerUnit;
    int m_nScaleBase;
};

// The one instance (the application object's CGoGlobals base).
CGoGlobals& GoGlobals();

// ---------------------------------------------------------------------------
// CGoDrawable: a shape with a pen and a brush. Kinds below 18 are stock
// object numbers (0 white brush ... 4 black brush, 5 null brush, 6 white pen,
// 7 black pen, 8 null pen); 18 makes the pen or brush from the fields.
class CGoDrawable : public CGoObject
{
    DECLARE_SERIAL(CGoDrawable)
public:
    CGoDrawable();
    explicit CGoDrawable(const CRect& rect);
    CGoDrawable(int x, int y, int cx, int cy);

    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    // The filled rectangle with the shape's pen and brush.
    BOOL Draw(CDC* pDC) override;

    // Borrow and select: rpPen is the borrowed object, rpOld what was
    // selected before; both NULL when nothing was selected (the stock
    // object is already in place, or a custom one could not be made).
    virtual void SelectPen(CDC* pDC, CGdiObject*& rpPen, CGdiObject*& rpOld);
    // Custom kind only: reselects rpOld and returns the pen to the pool.
    virtual void RestorePen(CDC* pDC, CGdiObject* pPen, CGdiObject* pOld);
    virtual void SelectBrush(CDC* pDC, CGdiObject*& rpBrush, CGdiObject*& rpOld);
    virtual void RestoreBrush(CDC* pDC, CGdiObject* pBrush, CGdiObject* pOld);

    // Setters return the previous value; a change redraws with erase.
    // A pen wider than 1 always has the inside-frame style (6).
    int SetPenKind(int nKind);
    int SetPenStyle(int nStyle);
    int SetPenWidth(int nWidth);
    COLORREF SetPenColor(COLORREF color);
    int SetBrushKind(int nKind);
    COLORREF SetBrushColor(COLORREF color);
    int GetPenKind() const { return m_nPenKind; }
    int GetPenStyle() const { return m_nPenStyle; }
    int GetPenWidth() const { return m_nPenWidth; }
    int GetBrushKind() const { return m_nBrushKind; }
    COLORREF GetPenColor() const { return m_crPen; }
    COLORREF GetBrushColor() const { return m_crBrush; }

protected:
    void CopyDrawableTo(CGoDrawable* pClone) const;
    // Selects pen and brush, runs draw, restores both.
    template <class DrawFn>
    void WithPenAndBrush(CDC* pDC, DrawFn draw)
    {
        CGdiObject *pPen, *pOldPen, *pBrush, *pOldBrush;
        SelectPen(pDC, pPen, pOldPen);
        SelectBrush(pDC, pBrush, pOldBrush);
        draw();
        RestorePen(pDC, pPen, pOldPen);
        RestoreBrush(pDC, pBrush, pOldBrush);
    }

    WORD m_nPenKind;
    WORD m_nPenStyle;
    WORD m_nPenWidth;
    WORD m_nBrushKind;
    COLORREF m_crPen;
    COLORREF m_crBrush;

private:
    void InitDefaults();
};

// Default colours of a new drawable (before the palette maps them).
const COLORREF kGoDefaultPenColor = RGB(0, 0, 0);
const COLORREF kGoDefaultBrushColor = RGB(255, 255, 255);

// ---------------------------------------------------------------------------
// CGoStroke: a point list drawn as a polyline or, with the Bezier flag, as
// cubic Bezier segments (1 + 3n points). Moving the stroke moves its points.
class CGoStroke : public CGoDrawable
{
    DECLARE_SERIAL(CGoStroke)
public:
    CGoStroke();
    explicit CGoStroke(int nPenWidth);

    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    BOOL Draw(CDC* pDC) override;
    // Bezier strokes: the rectangle; polylines: within 10 units of a segment.
    BOOL PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice) override;
    void OnBoundsChanged(const CRect& rectPrevious) override;
    // Handle spots from 9 move points; the stroke redraws itself (FALSE).
    BOOL DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot,
                  UINT nMessage, int nMinWidth, int nMinHeight) override;

    virtual void DrawXorOutline(CDC* pDC);
    virtual void DrawXorOutlineWide(CDC* pDC, int nUnused);
    virtual void ClearPoints();
    // Bounds around the points, grown by max(highlight, pen width + 3); one
    // redraw request; points stay where they are. Needs at least one point.
    virtual void RecalcBounds();
    virtual int GetFirstHitPoint() const { return 0; }
    virtual int GetHitPointEnd() const { return GetNumPoints(); }

    void AddPoint(int x, int y);
    void SetPoint(int nIndex, int x, int y);
    void SetPointAndUpdate(int nIndex, int x, int y);
    CPoint GetPoint(int nIndex) const;
    int GetNumPoints() const { return m_points.GetSize() / 2; }
    BOOL IsBezier() const { return m_bBezier; }
    void SetBezier(BOOL bBezier) { m_bBezier = bBezier; }
    void SetHighlight(int nWidth, COLORREF color) { m_nHighlightWidth = nWidth; m_crHighlight = color; }
    int GetHighlightWidth() const { return m_nHighlightWidth; }

protected:
    void CopyStrokeTo(CGoStroke* pClone) const;
    std::vector<POINT> PointArray() const;
    void DrawPoints(CDC* pDC);
    void DrawXor(CDC* pDC, int nWidth);

    BOOL m_bKeepPoints;
    int m_nHighlightWidth;
    COLORREF m_crHighlight;
    BOOL m_bBezier;
    CDWordArray m_points;  // x0, y0, x1, y1, ...
};

// ---------------------------------------------------------------------------
// Closed shapes: drawables that differ in what they draw in their rectangle.
class CGoRectangle : public CGoDrawable
{
    DECLARE_SERIAL(CGoRectangle)
public:
    CGoRectangle() {}
    explicit CGoRectangle(const CRect& rect) : CGoDrawable(rect) {}
    CGoRectangle(int x, int y, int cx, int cy) : CGoDrawable(x, y, cx, cy) {}
};

class CGoEllipse : public CGoDrawable
{
    DECLARE_SERIAL(CGoEllipse)
public:
    CGoEllipse() {}
    explicit CGoEllipse(const CRect& rect) : CGoDrawable(rect) {}
    BOOL Draw(CDC* pDC) override;
};

class CGoRoundRectangle : public CGoDrawable
{
    DECLARE_SERIAL(CGoRoundRectangle)
public:
    CGoRoundRectangle() {}
    explicit CGoRoundRectangle(const CRect& rect) : CGoDrawable(rect) {}
    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    BOOL Draw(CDC* pDC) override;
    void SetCorner(int cx, int cy) { m_sizeCorner = CSize(cx, cy); }
    CSize GetCorner() const { return m_sizeCorner; }

private:
    CSize m_sizeCorner;  // stored as 8 raw bytes: width, height
};

// A rectangle with a black frame and a bevel in device pixels: style 1 or 3
// sunken, 2 raised, others none. The style is not stored; it starts at 1.
class CGo3DRect : public CGoRectangle
{
    DECLARE_SERIAL(CGo3DRect)
public:
    CGo3DRect() {}
    explicit CGo3DRect(const CRect& rect) : CGoRectangle(rect) {}
    BOOL Draw(CDC* pDC) override;
    int GetBevelStyle() const { return m_nBevelStyle; }
    void SetBevelStyle(int nStyle) { m_nBevelStyle = nStyle; }

private:
    int m_nBevelStyle = 1;
};

// A note: the rectangle 4 pixels short of its right and bottom sides; with
// note style 1 and at 70 % zoom or more, a shadow and a folded corner. The
// style is not stored; it starts at 1.
class CGo3DNoteRect : public CGoRectangle
{
    DECLARE_SERIAL(CGo3DNoteRect)
public:
    CGo3DNoteRect() {}
    explicit CGo3DNoteRect(const CRect& rect) : CGoRectangle(rect) {}
    BOOL Draw(CDC* pDC) override;
    int GetNoteStyle() const { return m_nNoteStyle; }
    void SetNoteStyle(int nStyle) { m_nNoteStyle = nStyle; }

private:
    int m_nNoteStyle = 1;
};

// A selection handle: the selection sets its target and spot; the pointer
// over it shows its cursor. Never selectable itself.
class CGoHandle : public CGoRectangle
{
    DECLARE_SERIAL(CGoHandle)
public:
    CGoHandle() {}
    CGoHandle(const CRect& rect, int nCursor);
    CGoHandle(int x, int y, int cx, int cy, int nCursor);
    BOOL OnMouseOver(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;

    CGoObject* GetTarget() const { return m_pTarget; }
    void SetTarget(CGoObject* pTarget) { m_pTarget = pTarget; }
    int GetSpot() const { return m_nSpot; }
    void SetSpot(int nSpot) { m_nSpot = nSpot; }
    int GetCursor() const { return m_nCursor; }

private:
    CGoObject* m_pTarget = NULL;
    int m_nSpot = 0;
    int m_nCursor = 0;
};

// A ruler with unit ticks and numbers along its longer side.
class CGoRuler : public CGoRectangle
{
    DECLARE_SERIAL(CGoRuler)
public:
    enum Units { kMillimetres = 0, kCentimetres = 1, kInches = 2 };
    // One tick: its distance from the ruler's start, its length, and the
    // number written beside it (0 for none), all in logical units.
    struct Tick
    {
        int nPos;
        int nLength;
        int nNumber;
    };

    CGoRuler() {}
    explicit CGoRuler(const CRect& rect) : CGoRectangle(rect) {}
    BOOL Draw(CDC* pDC) override;
    // Moves on to the next units.
    BOOL OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;

    // Values above 2 become millimetres; redraws.
    void SetUnits(int nUnits);
    int GetUnits() const { return m_nUnits; }
    void SetFaceName(LPCTSTR lpszFace) { m_strFace = lpszFace; }
    void SetCaption(LPCTSTR lpszCaption) { m_strCaption = lpszCaption; }
    // The ticks drawn at a zoom: majors (numbered), then halves and tenths
    // (or sixteenths of an inch) from 100 % zoom on; only those from nFrom
    // up to nTo along the ruler.
    std::vector<Tick> GetTicks(int nZoomPercent, LONG nFrom = 0, LONG nTo = LONG_MAX) const;

private:
    struct Scale
    {
        LPCTSTR lpszLabel;
        int nStep;
        int nMultiplier;
        int nSubdivisions;
        int nSparseEvery;  // below 25 %: only multiples of this
    };
    Scale GetScale(int nScaleBase) const;
    BOOL IsVertical() const;

    CString m_strFace;
    CString m_strCaption;
    int m_nUnits = kMillimetres;
};

// ---------------------------------------------------------------------------
// Polygons and poly-polylines: strokes that fill or split their point list.
class CGoPolygon : public CGoStroke
{
    DECLARE_SERIAL(CGoPolygon)
public:
    CGoPolygon() {}
    explicit CGoPolygon(int nPenWidth) : CGoStroke(nPenWidth) {}
    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    BOOL Draw(CDC* pDC) override;
    // The rectangle, then the polygon's region with its fill mode.
    BOOL PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice) override;
    // ALTERNATE (1) or WINDING (2); returns the previous mode, no redraw.
    int SetFillMode(int nMode);
    int GetFillMode() const { return m_nFillMode; }

private:
    int m_nFillMode = ALTERNATE;
};

// Several polylines in one point list: run i has GetRunLengths()[i] points.
// Runs that would reach past the last point are not drawn. While the open
// point flag is set, the last point and run are provisional and the next
// RecalcBounds drops them.
class CGoPolyPolyline : public CGoStroke
{
    DECLARE_SERIAL(CGoPolyPolyline)
public:
    CGoPolyPolyline() {}
    explicit CGoPolyPolyline(int nPenWidth) : CGoStroke(nPenWidth) {}
    CGoObject* Clone() const override;
    void ClearPoints() override;
    void RecalcBounds() override;
    BOOL Draw(CDC* pDC) override;
    BOOL PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice) override;

    CDWordArray& GetRunLengths() { return m_runs; }
    BOOL HasOpenPoint() const { return m_bOpenPoint; }
    void SetOpenPoint(BOOL bOpen) { m_bOpenPoint = bOpen; }

private:
    BOOL m_bOpenPoint = FALSE;
    CDWordArray m_runs;
};

// ---------------------------------------------------------------------------
// Pictures.

// A bitmap that remembers its description (BITMAP) once attached.
class CDib2 : public CBitmap
{
public:
    CDib2() { ZeroMemory(&m_bm, sizeof(m_bm)); }
    // LoadImage as a DIB section of its own size; FALSE when absent.
    BOOL LoadResource(HINSTANCE hInstance, LPCTSTR lpszName);
    BOOL AttachBitmap(HBITMAP hBitmap);
    const BITMAP& GetDescription() const { return m_bm; }

private:
    BITMAP m_bm;
};

// A whole .bmp file in one block of movable memory, checked on reading.
class CGoDib
{
public:
    CGoDib() {}
    ~CGoDib() { Free(); }

    // Reads and checks the whole file. On failure shows "Unable to allocate
    // DIB memory", "Bitmap file read error" or "Invalid bitmap file" and is
    // left empty.
    BOOL Read(CFile& file);
    BOOL IsEmpty() const { return m_hMem == NULL; }
    DWORD GetFileSize() const { return m_dwSize; }
    int GetBitCount() const { return m_nBitCount; }
    // The header's width and height (height negative for top-down rows).
    LONG Width() const;
    LONG Height() const;
    const BITMAPINFO* GetInfo() const { return (const BITMAPINFO*)m_pInfoHeader; }
    const BYTE* GetColorTable() const { return m_pColors; }
    const BYTE* GetBits() const { return m_pBits; }
    // Error text of a block that is not a usable .bmp, or NULL.
    static LPCTSTR CheckLayout(const BYTE* pFile, DWORD dwSize);

private:
    void Free();

    HGLOBAL m_hMem = NULL;
    DWORD m_dwSize = 0;
    int m_nBitCount = 0;
    BYTE* m_pFileHeader = NULL;
    BYTE* m_pInfoHeader = NULL;
    BYTE* m_pColors = NULL;
    BYTE* m_pBits = NULL;
};

// A picture shape: a bitmap resource of the program (by name, with its size
// in pixels given by the application) or a .bmp file.
class CGoBitmap : public CGoObject
{
    DECLARE_SERIAL(CGoBitmap)
public:
    CGoBitmap() {}
    explicit CGoBitmap(const CRect& rect) : CGoObject(rect) {}
    ~CGoBitmap() override;

    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    BOOL Draw(CDC* pDC) override;

    virtual CString GetFileName() const { return m_strFileName; }
    // Reads the file and takes its size (32 pixels make 100 units); FALSE
    // when it cannot be opened or read. The same name does nothing.
    virtual BOOL SetFileName(LPCTSTR lpszFileName);
    virtual void SetResource(LPCTSTR lpszName, int cx, int cy);

    BOOL GetStretch() const { return m_bStretch; }
    void SetStretch(BOOL bStretch) { m_bStretch = bStretch; }
    const CGoDib* GetDib() const { return m_pDib; }

private:
    void FillGrey(CDC* pDC);
    BOOL DrawResource(CDC* pDC);

    CGoDib* m_pDib = NULL;
    CString m_strFileName;
    BOOL m_bStretch = TRUE;
    CString m_strResource;
    int m_nResWidth = 0;
    int m_nResHeight = 0;
    BOOL m_bResLoaded = FALSE;
    CDib2 m_resBitmap;
};

// A strip of one compatible bitmap (and an optional 1-bit mask) that cache
// pieces are carved from, left to right, on 8-pixel boundaries; space is
// never given back.
class CGoBitmapCacheStore : public CObject
{
public:
    CGoBitmapCacheStore(CDC* pDC, int cx, int cy, BOOL bMask);
    // Places the piece; FALSE when it is higher than the store or wider
    // than the room left.
    BOOL Allocate(CGoBitmapCacheDesc* pDesc, int cx, int cy);
    CBitmap* GetBitmap() { return &m_bitmap; }
    CBitmap* GetMask() { return m_bHasMask ? &m_mask : NULL; }
    BOOL HasMask() const { return m_bHasMask; }
    CSize GetSize() const { return m_size; }
    int GetCursor() const { return m_nCursor; }

private:
    CBitmap m_bitmap;
    CBitmap m_mask;
    BOOL m_bHasMask;
    CSize m_size;
    int m_nCursor = 0;
};

// One piece of a store, reference counted by the globals' cache index.
class CGoBitmapCacheDesc : public CObject
{
public:
    // Asks the globals for a place; GetStore() is NULL when none was found.
    CGoBitmapCacheDesc(CDC* pDC, int cx, int cy, UINT nFlags);

    CGoBitmapCacheStore* GetStore() const { return m_pStore; }
    CBitmap* GetBitmap() const { return m_pStore->GetBitmap(); }
    CBitmap* GetMask() const { return m_pStore->GetMask(); }
    CPoint GetPosition() const { return m_ptPos; }
    CSize GetSize() const { return m_size; }
    int GetAllocatedWidth() const { return m_nAllocWidth; }
    void SetSize(int cx, int cy) { m_size = CSize(cx, cy); }
    // Back to the whole piece: its allocated width and the store's height.
    void ResetSize();
    int AddRef() { return ++m_nRefs; }
    int Release() { return --m_nRefs; }

private:
    int m_nRefs = 0;
    int m_nAllocWidth = 0;
    CSize m_size;
    CPoint m_ptPos;
    CGoBitmapCacheStore* m_pStore = NULL;
    friend class CGoBitmapCacheStore;
};

// Maps colours onto a shared 256-entry logical palette, handing out entries
// 0 to 245 as new colours come.
class CGoPalette : public CObject
{
    DECLARE_DYNCREATE(CGoPalette)
public:
    static constexpr int kEntries = 256;
    static constexpr int kUsableEntries = 246;

    CGoPalette();
    // A palette-index colour (0x01000000 | i) for an active palette;
    // otherwise the colour unchanged.
    COLORREF MapColor(COLORREF color);
    void SetActive(BOOL bActive) { m_bActive = bActive; }
    BOOL IsActive() const { return m_bActive; }
    int GetNextFree() const { return m_nNextFree; }
    CPalette* GetPalette() { return &m_palette; }

private:
    void Realize();

    CPalette m_palette;
    int m_nNextFree = 0;
    BOOL m_bActive = FALSE;
};

// ---------------------------------------------------------------------------
// CGoDocument: the ordered list of top-level objects (bottom first: the tail
// is drawn last and picked first; owned, and deleted by DeleteContents or at
// the latest by the destructor), the extent, and the zoom and coordinate
// limits of the platform.
class CGoDocument : public CDocumentBase
{
    DECLARE_DYNCREATE(CGoDocument)
public:
    CGoDocument();
    ~CGoDocument() override;

    BOOL OnNewDocument() override;
    BOOL OnOpenDocument(LPCTSTR lpszPathName) override;
    // Deletes every top-level object.
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;

    // Adding sets the document, marks it modified and (if asked) redraws.
    POSITION AddObjectHead(CGoObject* pObject, BOOL bRedraw = TRUE);
    POSITION AddObjectTail(CGoObject* pObject, BOOL bRedraw = TRUE);
    POSITION InsertObjectBefore(POSITION pos, CGoObject* pObject);
    // Takes the object out without deleting it (hint 5 first); an object
    // not in the list is left alone.
    void RemoveObject(CGoObject* pObject);
    void BringToFront(CGoObject* pObject);
    void SendToBack(CGoObject* pObject);
    POSITION GetFirstObjectPos() const { return m_objects.GetHeadPosition(); }
    CGoObject* GetNextObject(POSITION& rPos) const;
    int GetObjectCount() const { return m_objects.GetCount(); }
    // The topmost visible object hit at the logical point (selectable only,
    // when asked); NULL when none.
    CGoObject* PickObject(CDC* pDC, int x, int y, BOOL bSelectableOnly);
    // Right-most right edge and lowest bottom of the top-level objects, no
    // less than the minimum content size.
    CSize GetContentSize() const;
    // Grows the extent to hold (x, -depth) with a scale unit to spare;
    // hint 8 when it grew.
    void GrowExtent(int x, int nDepth);
    void OnSysColorChange();
    void ClearAll();

    CSize GetExtent() const { return m_sizeExtent; }
    CSize GetLineStep() const { return m_sizeLine; }
    CSize GetMinContentSize() const { return m_sizeMinContent; }
    void SetMinContentSize(CSize size) { m_sizeMinContent = size; }
    LONG GetCoordinateLimit() const { return m_nCoordLimit; }
    int GetMinZoom() const { return m_nMinZoom; }
    int GetMaxZoom() const { return m_nMaxZoom; }
    int GetScaleBase() const { return m_nScaleBase; }
    COLORREF GetBackgroundColor() const { return m_crBackground; }
    BOOL IsLoading() const { return m_bLoading; }
    // The view whose drawing pass runs, and its zoom (100 when none).
    void SetDrawingView(CView* pView, int nZoomPercent);
    CView* GetDrawingView() const { return m_pDrawingView; }
    int GetDrawingZoom() const { return m_nDrawingZoom; }

protected:
    afx_msg void OnUpdateClearAll(CCmdUI* pCmdUI);
    void InitDefaults();

    CObList m_objects;
    CSize m_sizeExtent;
    CSize m_sizeLine;
    CSize m_sizeMinContent;
    LONG m_nCoordLimit;
    int m_nMinZoom;
    int m_nMaxZoom;
    int m_nScaleBase;
    CView* m_pDrawingView;
    int m_nDrawingZoom;
    COLORREF m_crBackground;
    BOOL m_bFollowSysColor;
    BOOL m_bLoading;

private:
    void LoadObjects(CArchive& ar);
    POSITION Added(POSITION pos, CGoObject* pObject, BOOL bRedraw);
    DECLARE_MESSAGE_MAP()
};
