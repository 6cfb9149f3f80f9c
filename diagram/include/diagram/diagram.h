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
// - A shape's Draw leaves the DC as it found it, but for one thing: in a
//   view's drawing pass (while the document names a drawing view) a text
//   leaves its font selected for the next text, and the pass restores the
//   DC when it ends.
// - Pens and brushes are borrowed from the globals' pools for one drawing
//   call. A stock object is selected only when the pool does not already know
//   it to be selected; every DC prepared by CGoGlobals::PrepareDC starts with
//   a clean record, so a fresh DC always gets its stock objects.
// - Archives: little-endian; each class writes its base's record first, then
//   its own fields; store order is load order. Every class has schema 2
//   except CGoStroke (3); another schema number, an unknown class or a record
//   cut short throws CArchiveException. A document whose load throws is left
//   empty, not loading, and rethrows.
// - A loaded document gives every object one owner: the top-level list, or
//   the one area that lists it and that it names as its parent; a link and
//   its label name each other. An archive that says otherwise throws (or,
//   for a label, loses the link), so nothing is deleted twice.
// - Signed fields stored as WORDs (port styles and spots, text weights,
//   heights, alignments) load signed: a style of -1 stays -1.
// - A labelled link is stored as it looks unselected, whatever its state.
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
//   CGoArea, CGoPort, CGoText, CGoLink, CGoLabeledLink, CGoLinkText
//                       see each class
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
// - Show a document in a CGoView (or CGoGridView) made by a frame from its
//   run-time class; subclasses change a gesture by overriding the virtual
//   step it calls (CreateLink, CanLinkFrom, OnBackgroundClick, ...).
// - Ports draw cells of the shared strips CGoPort::s_pImages and s_pMask,
//   which the application loads; once drawn, the strips stay selected into
//   the library's memory DCs until the globals' exit frees them.
//
// LIMITS
// - GUI thread only; nothing is locked. Stroke hit tests share statics and
//   are not re-entrant.
// - An object loaded as a top-level object of a document must have no
//   parent; children of areas are reached through their areas.
// - Only .bmp files with an information header of 40 bytes or more are read.
#pragma once

#include <console/docbase.h>
#include <framework/framework.h>

#include <climits>
#include <set>
#include <vector>

class CGoArea;
class CGoDocument;
class CGoSelection;
class CGoView;

// Update hints that the document and the objects send to the views.
enum GoHint
{
    kGoHintRedrawObject = 1,  // hint object: the object to redraw
    kGoHintRedrawAll = 2,
    kGoHintClearSelection = 4,
    kGoHintRemoveObject = 5,  // hint object: the object leaving the document; NULL: all of them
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
    // Selection handles: a resizable object gets sizing handles at its
    // corners (and side centres unless kGoCornerHandlesOnly), any other one
    // outline. Lost and Hide remove them (Hide only them, whatever else a
    // subclass's Lost undoes); Show builds them again.
    virtual void GainedSelection(CGoSelection* pSelection);
    virtual void LostSelection(CGoSelection* pSelection);
    virtual void HideSelectionHandles(CGoSelection* pSelection);
    virtual void ShowSelectionHandles(CGoSelection* pSelection) { GainedSelection(pSelection); }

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
    // Within the rectangle grown by the margin (a quick test before PtInObject).
    BOOL IsNear(int x, int y, CSize margin) const
    {
        return m_rect.left - margin.cx <= x && x <= m_rect.right + margin.cx && m_rect.bottom - margin.cy <= y &&
               y <= m_rect.top + margin.cy;
    }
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
    friend class CGoArea;
};

// ---------------------------------------------------------------------------
// CGoGlobals: the library's process-wide resources, one instance, a base of
// the application object. Reach it with GoGlobals().
const int kGoCustomKind = 18;  // pen or brush kind made from the shape's own fields
const int kGoNoStock = 9999;   // no stock object recorded as selected
const int kGoStockCount = 255;
const int kGoCursorCount = 32;
const int kGoNoDropCursorID = 30982;
const int kGoNoDropCursor = 11;  // SetCursor's index of the no-drop resource
// The pen colour of outlines drawn, and drawn again to erase them, in XOR.
const COLORREF kGoXorGrey = RGB(128, 128, 128);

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
    // Cached metafile pieces carry a 1-bit mask, drawn with AND before the
    // picture is drawn with OR. Off after Init.
    BOOL m_bMaskMetafiles = FALSE;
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
    // A resizable stroke: one sizing handle per point (spot 9 + index).
    void GainedSelection(CGoSelection* pSelection) override;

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
    // Around the points, grown by max(highlight, pen width + 3); needs a point.
    CRect StrokeBounds() const;
    // The point list as POINTs, in place (GetNumPoints of them).
    const POINT* Points() const;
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
    // A pooled handle takes a new rectangle and cursor, spot 0.
    void Reuse(const CRect& rect, int nCursor)
    {
        m_rect = rect;
        m_nSpot = 0;
        m_nCursor = nCursor;
    }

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
    int GetRefCount() const { return m_nRefs; }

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
    // Deletes every top-level object, each removed from the views first.
    void DeleteContents() override;
    void Serialize(CArchive& ar) override;

    // Adding sets the document, marks it modified and (if asked) redraws.
    POSITION AddObjectHead(CGoObject* pObject, BOOL bRedraw = TRUE);
    POSITION AddObjectTail(CGoObject* pObject, BOOL bRedraw = TRUE);
    POSITION InsertObjectBefore(POSITION pos, CGoObject* pObject);
    // Takes the object out of its area or the list without deleting it
    // (hint 5 first); an object in neither is left alone. Bring and send
    // move a child within its area.
    void RemoveObject(CGoObject* pObject);
    // Hint 5 for an object that leaves; none while the document empties
    // (DeleteContents sends hint 5 with no object: every object leaves).
    void SendRemoveHint(CGoObject* pObject);
    void BringToFront(CGoObject* pObject);
    void SendToBack(CGoObject* pObject);
    POSITION GetFirstObjectPos() const { return m_objects.GetHeadPosition(); }
    // Depth-first: into an area's children, then on to the next sibling or
    // up to the parent's; parents before children, bottom first.
    CGoObject* GetNextObject(POSITION& rPos) const;
    // The top-level objects only, from GetFirstObjectPos.
    CGoObject* GetNextTopObject(POSITION& rPos) const { return static_cast<CGoObject*>(m_objects.GetNext(rPos)); }
    int GetObjectCount() const { return m_objects.GetCount(); }
    // The topmost visible object hit at the logical point (selectable only,
    // when asked); a hit area answers with its PickChild and is never the
    // result itself. NULL when none. Objects are hit only within their
    // rectangle grown by two pixels (PickGeometry): farther ones are not asked.
    CGoObject* PickObject(CDC* pDC, int x, int y, BOOL bSelectableOnly);
    // The logical point in device units, and two device pixels (and a
    // unit) in logical units: one conversion for a whole pick.
    static void PickGeometry(CDC* pDC, int x, int y, CPoint& device, CSize& margin);
    // The pick over a list, topmost (tail) first: a hit area answers with
    // its PickChild, else, with bAreaItself, it is the result itself.
    static CGoObject* PickInList(const CObList& list, CDC* pDC, int x, int y, BOOL bSelectableOnly,
                                 BOOL bAreaItself);
    // Right-most right edge and lowest bottom of the top-level objects, no
    // less than the minimum content size.
    CSize GetContentSize() const;
    // Grows the extent to hold (x, -depth) with a scale unit to spare;
    // hint 8 when it grew.
    void GrowExtent(int x, int nDepth);
    void OnSysColorChange();
    void ClearAll();

    CSize GetExtent() const { return m_sizeExtent; }
    void SetExtent(CSize size) { m_sizeExtent = size; }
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
    // The top-level list as an array for picks, bottom first; every change
    // of the list marks it stale.
    std::vector<CGoObject*> m_pickOrder;
    BOOL m_bPickOrderStale = TRUE;
    // While the document empties, the object it took off the list and is
    // deleting (its own removal has nothing left to find); else NULL.
    CGoObject* m_pLeaving = NULL;

    // The list that holds the object: its area's children or the top level.
    const CObList& ListOf(const CGoObject* pObject) const;
    void LoadObjects(CArchive& ar);
    // TRUE when a loaded area had to let go of children it may not own.
    BOOL RepairOwnership();
    // The same for the parts an item or a callout names beside its children:
    // an item's icon and label are owned by it alone, a callout's text and
    // balloons must be its own children, and its anchor no other callout's.
    BOOL RepairParts(CGoArea* pArea, std::set<CGoObject*>& owned, std::set<CGoObject*>& anchors,
                     std::vector<CGoArea*>& areas);
    void DetachStrayLabels();
    POSITION Added(POSITION pos, CGoObject* pObject, BOOL bRedraw);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// CGoSelection: the ordered selection of one view (the head is the primary
// object) and the handles that show it. Handles are view objects of the
// view, made and pooled only here. Each entry is what the object's
// GetSelectionObject returned.
class CGoSelection : public CObject
{
    DECLARE_DYNCREATE(CGoSelection)
public:
    CGoSelection() {}
    ~CGoSelection() override;

    void SetView(CGoView* pView) { m_pView = pView; }
    CGoView* GetView() const { return m_pView; }

    // The object's target becomes the whole selection; returns the target
    // (NULL when the selection ended empty).
    CGoObject* SelectObject(CGoObject* pObject);
    // Adds the target at the tail; an object already selected is returned
    // unchanged.
    CGoObject* AddObject(CGoObject* pObject);
    // Removes or adds the target; when the primary goes, the next one
    // rebuilds its handles in the primary colour.
    void ToggleObject(CGoObject* pObject);
    // NULL removes everything; an object leaves only when it is listed.
    void Deselect(CGoObject* pObject);
    BOOL IsSelected(CGoObject* pObject) const;
    CGoObject* GetPrimary() const;
    int GetCount() const { return m_objects.GetCount(); }
    POSITION GetHeadPosition() const { return m_objects.GetHeadPosition(); }
    CGoObject* GetNext(POSITION& rPos) const { return static_cast<CGoObject*>(m_objects.GetNext(rPos)); }

    // NULL: every selected object.
    void HideHandles(CGoObject* pObject);
    void ShowHandles(CGoObject* pObject);
    void SetHandlesVisible(CGoObject* pObject, BOOL bVisible);
    // Deletes the primary object until the selection is empty.
    void DeleteSelectedObjects();

    // The object's rectangle grown by 5 units, a 4-wide pen in the selection
    // colour, not selectable.
    CGoHandle* AddOutlineHandle(CGoObject* pObject);
    // A 5 x 5 pixel square centred on (x, y), selectable (found by the
    // view's PickHandle) for every spot but 0.
    CGoHandle* AddSizingHandle(CGoObject* pObject, int x, int y, int nSpot, BOOL bFilled);
    void AddHandle(CGoHandle* pHandle);
    // Every handle of the object leaves the view and goes to the pool.
    void RemoveHandles(CGoObject* pObject);
    int GetHandleCount() const { return m_handles.GetCount(); }

private:
    COLORREF ColorFor(CGoObject* pObject) const;

    CObList m_objects;
    CObList m_handles;  // newest first
    CGoView* m_pView = NULL;
};

// Mouse states of a view's gestures.
enum GoMouseState
{
    kGoMouseIdle = 0,
    kGoMousePressed = 1,        // on an object; not dragged yet
    kGoMouseResizing = 2,
    kGoMouseMoving = 3,
    kGoMouseDragOut = 4,        // Ctrl held: towards another view
    kGoMouseLinkFrom = 5,       // from the source port to the pointer
    kGoMouseLinkTo = 6,         // from the pointer to the source port
    kGoMouseRubberBand = 7,
    kGoMouseObjectTracks = 9,   // the pressed object handles the mouse
    kGoMouseZoomBox = 10,
};

const int kGoClickSlop = 10;           // a press that moves no further is a click
const int kGoEnsureVisibleMargin = 35;
const int kGoDropCascade = 70;         // each further dropped clone lands (+70, -70)
const UINT kGoEditorID = 999;          // the in-place editor's control id
const UINT kGoLinkMenuID = 233;        // a labelled link's context menu resource
const int kGoZoomCursorID = 30978;

class CGoPort;
class CGoLink;
class CGoRectangle;
class CGoTextEdit;

// ---------------------------------------------------------------------------
// CGoView: the scrolling, zooming window of one CGoDocument. Logical units
// map to pixels through CGoGlobals::PrepareDC at the view's zoom; the
// scroll view itself runs in MM_TEXT pixels. It draws off-screen, answers
// the GoHint updates, keeps a selection, picks objects, prints in page
// tiles of one sheet each, hosts the in-place text editor and turns mouse
// messages into gestures (a state machine in GoMouseState). Every decision
// is a virtual operation for subclasses.
//
// GUARANTEES
// - The zoom stays within the document's limits and never gives a scroll
//   size past the platform's coordinate limit.
// - Escape ends a gesture by putting things back: moved and resized objects
//   return to where they were, a link drag is aborted, a rubber band
//   selects nothing, the zoom box ends with the old zoom and scroll
//   position.
// - Every gesture ends in state 0 with the capture released.
class CGoView : public CScrollView
{
    DECLARE_DYNCREATE(CGoView)
public:
    CGoView();
    ~CGoView() override;

    CGoDocument* GetGoDocument() const { return static_cast<CGoDocument*>(m_pDocument); }
    CGoSelection* GetSelection() const { return m_pSelection; }
    int GetZoom() const { return m_nZoom; }
    int GetMouseState() const { return m_nMouseState; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll = TRUE) override;
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL) override;
    void OnInitialUpdate() override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override { return DoPreparePrinting(pInfo); }
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;

    virtual void ActivateFrame();
    virtual void DrawBackground(CDC* pDC) { (void)pDC; }
    // Draws every object of the list whose rectangle meets the clip
    // rectangle, edges included, bottom first.
    virtual void DrawDocument(CGoDocument* pDocument, const CRect& rectClip, CDC* pDC);
    virtual void DrawViewObjects(const CRect& rectClip, CDC* pDC);
    virtual CGoObject* PickObject(CDC* pDC, int x, int y, BOOL bSelectableOnly);
    virtual void OnBackgroundClick(int x, int y) { (void)x, (void)y; }
    virtual BOOL CanAcceptObjects(CGoView* pSource, CGoObject* pPrimary, int xScreen, int yScreen);
    // Clones the topmost ancestor of each of the source's selected objects,
    // centred on the drop point and cascading by (+70, -70).
    virtual void DropObjects(CGoView* pSource, CGoObject* pPrimary, int xScreen, int yScreen, UINT nKeyFlags);
    virtual BOOL ShowDropFeedback(CGoView* pSource, CGoRectangle* pDragRect, int xScreen, int yScreen);
    virtual BOOL HideDropFeedback(CGoView* pSource, CGoRectangle* pDragRect, int xScreen, int yScreen);
    virtual void DragToOtherView(CDC* pDC, int xDevice, int yDevice, int x, int y, UINT nMessage);
    virtual void DropToOtherView(CDC* pDC, int xDevice, int yDevice, int x, int y, UINT nMessage);
    virtual void OnDropRefused() { ::MessageBeep(MB_ICONASTERISK); }
    virtual void ClearSelection();
    // Scrolls the object into view with a 35-unit margin.
    virtual void EnsureVisible(CGoObject* pObject);
    virtual void CloseParent();
    // Clamped to the document's limits and to what the coordinate limit
    // allows; sets the scroll sizes (page: the fraction of the client; line:
    // the document's step at 100 %, else the rest of the client).
    virtual void SetZoom(int nPercent, float fPageFraction = 0.8f);
    virtual void OnZoomBoxEnded() {}
    // The marked port whose to-side link point is nearest, at most nMax
    // units away (-1: the globals' pick distance); a tie goes to the later
    // port of the depth-first walk.
    virtual CGoPort* PickNearestPort(CDC* pDC, int x, int y, int nMax = -1);
    // Selects the selectable top-level objects strictly inside the rectangle.
    virtual void SelectInRect(const CRect& rect);
    virtual void DragSelection(CDC* pDC, int xDevice, int yDevice, int x, int y, UINT nMessage, BOOL bAutoScroll);
    virtual void MoveSelection(int dx, int dy, int x, int y, UINT nMessage);
    virtual void OnLiveDragEnd() {}
    virtual void NotifyEndMove();
    virtual void EndSelectionUpdate();
    virtual void BeginSelectionUpdate();
    virtual void ResizeObject(CDC* pDC, int x, int y, UINT nMessage);
    virtual CGoHandle* PickHandle(CDC* pDC, int x, int y);
    virtual CGoPort* PickPort(CDC* pDC, int x, int y);
    virtual BOOL CanLinkFrom(CGoPort* pPort) { (void)pPort; return TRUE; }
    virtual BOOL CanLinkTo(CGoPort* pPort) { (void)pPort; return TRUE; }
    virtual BOOL IsValidLink(CGoPort* pFrom, CGoPort* pTo) { (void)pFrom, (void)pTo; return TRUE; }
    // A plain link added at the document's tail.
    virtual CGoLink* CreateLink(CGoPort* pFrom, CGoPort* pTo);
    virtual void OnLinkAborted(CGoPort* pFrom, CGoPort* pTo) { (void)pFrom, (void)pTo; }
    virtual void DoLButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC);
    virtual void DoLButtonUp(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC);
    virtual void DoMouseMove(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC);
    virtual BOOL OnBackgroundDblClk(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC);
    virtual void OnMouseOverBackground(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC);
    virtual void OnSizeView(UINT nType, int cx, int cy);
    // Ends the gesture early, putting back what it changed (see
    // GUARANTEES); FALSE without capture.
    virtual BOOL EndTracking(UINT nFlags, int xDevice, int yDevice);
    virtual void DoRButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC);
    virtual void DoRButtonUp(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC);
    // NULL also marks that an edit just ended (the press that ended it
    // starts no gesture).
    virtual void SetEditor(CGoTextEdit* pEditor);
    virtual void EndEdit();
    virtual int NextControlId() { return m_nNextControlId++; }
    virtual void SetNextControlId(int nId) { m_nNextControlId = nId; }

    CGoTextEdit* GetEditor() const { return m_pEditor; }
    void AddViewObject(CGoObject* pObject);
    // Repaints it and takes it out of the view (or its parent); not deleted.
    void RemoveViewObject(CGoObject* pObject);
    // Like the document's pick, over the view objects; an area hit with no
    // child hit is itself the result.
    CGoObject* PickViewObject(CDC* pDC, int x, int y, BOOL bSelectableOnly);
    void ZoomToFit(int nMinPercent);
    void ZoomToRect(const CRect& rect);
    // The logical point becomes the window's top-left.
    void ScrollToLogical(int x, int y);
    void GetVisibleRect(CRect* pRect);
    void GetVisibleSize(CRect* pRect);
    CPoint LPtoDP(CPoint point);
    CPoint DPtoLP(CPoint point);
    void StopObjectTimer();
    void SetObjectTimer(CGoObject* pObject, UINT nId) { m_pTimerObject = pObject; m_nTimerId = nId; }

    BOOL StartLinkDrag(CGoPort* pPort, int x, int y);
    // A link drag that replaces pOld: the old link is deleted only when the
    // new one is made.
    BOOL StartRelink(CGoLink* pOld, CGoPort* pPort, int x, int y);
    void CheckAutoScroll(int xDevice, int yDevice);
    void TrackDragRect(CDC* pDC, int ax, int ay, int cx, int cy, const CRect* pAspect);
    void DrawXorRect(CDC* pDC, const CRect& rect);
    void BeginZoomBox(BOOL bFitFirst);
    void EndZoomBox(BOOL bRestore);
    void ZoomBoxToRect(const CRect& rect);
    void ZoomBoxToPoint(int x, int y);
    void MarkLinkTargetsFrom();
    void MarkLinkTargetsTo();

    // Printing: the tile of one page in logical units, the page counts.
    CSize GetPageTile() const { return m_sizeTile; }
    int GetPagesAcross() const { return m_nPagesAcross; }
    int GetPagesDown() const { return m_nPagesDown; }
    CGoObject* GetTrackedObject() const { return m_pTracked; }
    CGoObject* GetZoomBox() const { return m_pZoomBox; }
    CGoLink* GetTemporaryLink() const { return m_pTempLink; }

    // Auto-scroll settings from the [windows] profile section.
    static int s_nScrollInset;
    static int s_nScrollDelay;
    static int s_nScrollInterval;
    static UINT s_cfObjectDescriptor;

    // OLE drop target (for a view its owner registers with
    // COleDropTarget::Register). The dragged data's size and grab offset
    // come from its "Object Descriptor"; a focus rectangle of that size
    // follows the pointer; the view's own move (SetOwnDrag) moves the
    // selection live and is put back when the drag leaves. A drop is
    // offered to DropData as move, then copy, then link, as the effect
    // allows. Points beyond device coordinate 32000 get DROPEFFECT_NONE.
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave() override;
    BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    // Moves the selection back to where the gesture began.
    virtual void UndoLiveDrag();
    // Makes objects of the data; ptAdjusted is where the dragged shapes'
    // top-left lands, ptPointer the pointer (both logical). TRUE: taken.
    virtual BOOL DropData(BOOL bLink, COleDataObject* pDataObject, CPoint* ptAdjusted, CPoint* ptPointer,
                          DROPEFFECT dropEffect, LPARAM lReserved);
    // The effect the keys ask for: none here, so a plain view refuses drops.
    virtual DROPEFFECT GetDropEffect(DWORD dwKeyState) { (void)dwKeyState; return DROPEFFECT_NONE; }
    virtual void OnDragOverPoint(int x, int y) { (void)x, (void)y; }
    virtual void OnDropFeedbackGone() {}
    // A 52-byte OBJECTDESCRIPTOR in shareable global memory: the bounds of
    // the anchor point and the selection and the anchor's offset in them
    // (HIMETRIC, y positive), zero without a DC; NULL when no memory.
    virtual HGLOBAL MakeObjectDescriptor(CDC* pDC, CPoint* pTopLeft);
    // Size and grab offset (HIMETRIC) of the data's descriptor; FALSE and
    // zeros without one, or with one shorter than 52 bytes or than its own
    // cbSize.
    virtual BOOL GetObjectDescriptorInfo(COleDataObject* pDataObject, CSize* pSize, CSize* pOffset);
    void SetOwnDrag(BOOL bOwn) { m_bOwnDrag = bOwn; }
    BOOL IsOwnDrag() const { return m_bOwnDrag; }
    CPoint GetFeedbackTopLeft() const { return m_ptFeedback; }
    CSize GetDraggedSize() const { return m_sizeDragged; }

protected:
    // Reads the descriptor into the dragged size and grab offset (pixels).
    void ReadDraggedSize(COleDataObject* pDataObject);
    void EraseDropFeedback();

    BOOL m_bOwnDrag = FALSE;
    CPoint m_ptFeedback;
    CSize m_sizeDragged;
    CSize m_sizeDropGrab;
    DROPEFFECT m_dropLastEffect = DROPEFFECT_NONE;
    DROPEFFECT m_dropEffect = DROPEFFECT_NONE;

public:

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnSysColorChange();
    afx_msg LRESULT OnUserRedraw(WPARAM, LPARAM);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnRButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);

    // The repaint of hint 1: the rectangle in pixels grown by one.
    void InvalidateLogical(const CRect& rect, BOOL bErase);
    void DrawIfMeets(CGoObject* pObject, const CRect& rectClip, CDC* pDC);
    // The off-screen bitmap, kept between paints, at least this size.
    BOOL PrepareOffscreen(CDC* pDC, CSize size);
    // Where each moved or resized object stood when the gesture began (and
    // a text's font height), for Escape.
    void SaveGestureStart();
    void RestoreGestureStart();

    CObList m_viewObjects;
    int m_nScaleBase;
    float m_fPixelsX, m_fPixelsY;
    int m_nZoom;
    CGoObject* m_pTracked;
    CPoint m_ptAnchor, m_ptLast;
    CPoint m_ptLastDevice;
    CPoint m_ptGrabOffset;
    CGoSelection* m_pSelection;
    CGoLink* m_pTempLink;
    CGoPort* m_pTempPort;
    CGoPort* m_pSourcePort;
    CGoPort* m_pCandidatePort;
    CRect m_rectTracking;
    int m_nHandleSpot;
    int m_nMouseState;
    BOOL m_bInitialised;
    int m_nSelectionDepth;
    int m_nPagesAcross, m_nPagesDown;
    CSize m_sizeTile;
    BOOL m_bPreview;
    BOOL m_bFeedbackShown;
    BOOL m_bFirstStep;
    CGoView* m_pFeedbackView;
    CPoint m_ptFeedbackScreen;
    CGoRectangle* m_pDragRect;
    UINT m_nKeyFlagsAtPress;
    CGoTextEdit* m_pEditor;
    CGoLink* m_pRelinked;  // the link a re-link replaces once the new one is made
    BOOL m_bEditorEnded;
    BOOL m_bPressedInside;
    UINT m_nTimerId;
    CGoObject* m_pTimerObject;
    CRect m_rectZoomVisible;
    CPoint m_ptZoomScroll;
    int m_nZoomSaved;
    CGoRectangle* m_pZoomBox;
    HCURSOR m_hZoomCursor;
    BOOL m_bZoomOutlineDrawn;
    BOOL m_bOutlineDrawn = FALSE;  // a resize outline is on the screen
    CRect m_rectZoomOutline;
    CRect m_rectRubber;
    CBitmap m_bmOffscreen;
    CSize m_sizeOffscreen;
    int m_nOffscreenBits = 0;
    int m_nNextControlId;
    DWORD m_dwScrollStart;
    DWORD m_dwScrollDelay;
    UINT m_nLastScrollCode;
    struct SavedRect
    {
        CGoObject* pObject;
        CRect rect;
        int nFontHeight;  // of a text, which a live resize changes
    };
    std::vector<SavedRect> m_gestureStart;

private:
    // Opens a prepared client DC and calls a Do... operation with the
    // pointer in both coordinate systems.
    template <class Fn>
    void WithMouse(CPoint point, Fn fn);
    void CallClickChain(CGoObject* pObject, BOOL (CGoObject::*pHook)(UINT, CPoint, CPoint, CDC*, CView*),
                        UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC);
    void EndLinkGesture(CDC* pDC, int x, int y, BOOL bAbort);
    // Tells the object that took the press when the pointer left it or came
    // back over it; TRUE when it did.
    BOOL TrackPressedInside(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC);
    void FollowZoomOutline(CDC* pDC, int x, int y);
    DECLARE_MESSAGE_MAP()
};

// ---------------------------------------------------------------------------
// CGoGridView: a view with grid marks or lines behind the diagram that can
// snap moved and resized objects to the grid, live or on release. Grid
// settings belong to the view and are not stored.
enum GoGridStyle
{
    kGoGridNone = 0,
    kGoGridSmallCrosses = 1,
    kGoGridLargeCrosses = 2,
    kGoGridDottedLines = 3,  // large crosses when the grid is staggered
};
enum GoSnapMode
{
    kGoSnapNever = 0,
    kGoSnapLive = 1,
    kGoSnapOnRelease = 2,  // any value but 0 and 1
};

class CGoGridView : public CGoView
{
    DECLARE_DYNCREATE(CGoGridView)
public:
    CGoGridView();
    ~CGoGridView() override;

    void DrawBackground(CDC* pDC) override;
    void MoveSelection(int dx, int dy, int x, int y, UINT nMessage) override;
    void OnLiveDragEnd() override;
    void ResizeObject(CDC* pDC, int x, int y, UINT nMessage) override;

    virtual void SetGridOrigin(int x, int y);
    virtual CPoint GetGridOrigin() const { return m_ptOrigin; }
    virtual void SetGridWidth(int cx);
    virtual int GetGridWidth() const { return m_nWidth; }
    virtual void SetGridHeight(int cy);
    virtual int GetGridHeight() const { return m_nHeight; }
    virtual void SetGridStagger(int d);
    virtual int GetGridStagger() const { return m_nStagger; }
    virtual CPoint GetGridPoint(int nRow, int nColumn) const;
    virtual void SetGridStyle(int nStyle);
    virtual int GetGridStyle() const { return m_nStyle; }
    virtual void SetSnapSpot(int nSpot);
    virtual int GetSnapSpot() const { return m_nSnapSpot; }
    virtual void SetMoveSnapMode(int nMode);
    virtual int GetMoveSnapMode() const { return m_nMoveSnap; }
    virtual void SetResizeSnapMode(int nMode);
    virtual int GetResizeSnapMode() const { return m_nResizeSnap; }
    virtual void SnapObject(CGoObject* pObject, int nSpot);
    virtual void SnapObjectToGrid(CGoObject* pObject) { SnapObject(pObject, m_nSnapSpot); }
    virtual void SnapAll(int nSpot);
    virtual void SnapAllToGrid() { SnapAll(m_nSnapSpot); }
    // 0 geometry, 1 style (both repaint), 2 snap spot, 3 snap modes.
    virtual void OnGridChanged(int nWhat);

    // The nearest of the four grid points around (x, y); ties go to the
    // upper row, then the left column.
    CPoint NearestGridPoint(int x, int y) const;
    // One coordinate to the nearer of its two grid lines (ties: right, lower).
    void SnapX(CPoint& point) const;
    void SnapY(CPoint& point) const;

private:
    void ColumnCandidates(int x, int& c0, int& c1) const;
    void RowCandidates(int nColumn, int y, int& r0, int& r1) const;
    void DrawCrosses(CDC* pDC, const CRect& rectClip, int nArm);
    void DrawLines(CDC* pDC, const CRect& rectClip);

    CPoint m_ptOrigin;
    int m_nWidth;
    int m_nHeight;
    int m_nStagger = 0;
    int m_nStyle = kGoGridNone;
    int m_nSnapSpot = kGoSpotTopLeft;
    int m_nMoveSnap = kGoSnapNever;
    int m_nResizeSnap = kGoSnapNever;
    std::vector<CPoint> m_savedSpots;  // empty outside a live-snapping move
};

// ---------------------------------------------------------------------------
// CGoArea: a group that owns an ordered list of children (head drawn first)
// and keeps its rectangle the union of theirs. Moving it moves them;
// resizing it scales their places (and the sizes of resizable children).
//   Record: CGoObject; WORD grab children; the child list (count, then each
//   child as an object reference).
class CGoArea : public CGoObject
{
    DECLARE_SERIAL(CGoArea)
public:
    CGoArea();
    ~CGoArea() override;

    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    void OnBoundsChanged(const CRect& rectPrevious) override;
    void OnChildChanged(CGoObject* pChild) override;
    void SetDocument(CGoDocument* pDocument) override;
    BOOL Draw(CDC* pDC) override;
    BOOL OnLButtonDblClk(UINT, CPoint, CPoint, CDC*, CView*) override { return FALSE; }

    // The topmost visible child hit (an area asks its own children first).
    // With bSelectableOnly a child that may not be selected gives its
    // nearest grabbing ancestor, or the search goes on below it.
    virtual CGoObject* PickChild(CDC* pDC, int x, int y, BOOL bSelectableOnly);
    virtual void SetGrabChildren(BOOL bGrab) { m_bGrabChildren = bGrab; }
    virtual BOOL GetGrabChildren() const { return m_bGrabChildren; }
    // The union of the children, stored without a redraw; TRUE when it
    // changed. No children: FALSE and the rectangle stays.
    virtual BOOL RecalcBounds();

    void AddChildHead(CGoObject* pChild, BOOL bRedraw = TRUE);
    void AddChildTail(CGoObject* pChild, BOOL bRedraw = TRUE);
    POSITION GetFirstChildPos() const { return m_children.GetHeadPosition(); }
    CGoObject* GetNextChild(POSITION& rPos) const { return static_cast<CGoObject*>(m_children.GetNext(rPos)); }
    int GetChildCount() const { return m_children.GetCount(); }
    void BringChildToFront(CGoObject* pChild);
    void SendChildToBack(CGoObject* pChild);
    // Takes a child out of the list (the document does this when it
    // removes the child).
    void RemoveChild(CGoObject* pChild);

private:
    void Adopt(CGoObject* pChild, BOOL bRedraw);

    CObList m_children;
    BOOL m_bGrabChildren = TRUE;
    BOOL m_bBoundsDirty = TRUE;
    friend class CGoDocument;
};

// ---------------------------------------------------------------------------
// CGoPort: where links attach. Port spots (not object spots) name its link
// points: 1 centre, 2 top, 3 right, 4 bottom, 5 left, with the angle a link
// leaves at (-1, 90, 0, 270, 180). It draws a cell of the shared image strip
// chosen by its style (-1: nothing), and nothing below 40 % zoom.
//   Record: CGoObject; WORD style, from spot, to spot, image width, image
//   height (read back signed, so a style of -1 stays -1). Links are not
//   stored: each loaded link attaches itself again.
enum GoPortSpot
{
    kGoPortCenter = 1,
    kGoPortTop = 2,
    kGoPortRight = 3,
    kGoPortBottom = 4,
    kGoPortLeft = 5,
};
const int kGoPortMinZoom = 40;

class CGoPort : public CGoObject
{
    DECLARE_SERIAL(CGoPort)
public:
    CGoPort();
    // An empty rectangle at (x, y), not selectable, not resizable.
    CGoPort(int x, int y, int nStyle, int nToSpot, int nFromSpot);
    // Destroys every attached link.
    ~CGoPort() override;

    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    void OnBoundsChanged(const CRect& rectPrevious) override;
    BOOL Draw(CDC* pDC) override;

    // The style's image size (0 x 0 below style 0) in units at 100 % zoom;
    // clears the link-target mark.
    virtual void RecalcSize();
    virtual BOOL HasPortImage() const { return FALSE; }
    virtual int GetImageWidth() const { return 16; }
    virtual int GetImageHeight() const { return 16; }
    virtual int GetImageOffset() const { return GetStyle() * 16; }
    virtual int GetStyle() const { return m_nStyle; }
    virtual void SetStyle(int nStyle);
    virtual CBitmap* GetImageBitmap() const { return s_pImages; }
    virtual CBitmap* GetMaskBitmap() const { return s_pMask; }
    virtual CPoint GetLinkPoint(int nPortSpot) const;
    virtual CPoint GetFromLinkPoint() const { return GetLinkPoint(m_nFromSpot); }
    virtual CPoint GetToLinkPoint() const { return GetLinkPoint(m_nToSpot); }
    virtual int SpotToAngle(int nPortSpot) const;
    virtual int GetFromAngle() const { return SpotToAngle(m_nFromSpot); }
    virtual int GetToAngle() const { return SpotToAngle(m_nToSpot); }
    virtual int GetMinEndSegment() const { return 0; }
    virtual void AddLink(CGoLink* pLink) { m_links.AddTail((CObject*)pLink); }
    virtual void RemoveLink(CGoLink* pLink);

    // Return the previous spot; a change re-routes the links.
    int SetFromSpot(int nSpot);
    int SetToSpot(int nSpot);
    int GetFromSpot() const { return m_nFromSpot; }
    int GetToSpot() const { return m_nToSpot; }
    void SetLinkTargetMark(BOOL bMark) { m_bLinkTargetMark = bMark; }
    BOOL GetLinkTargetMark() const { return m_bLinkTargetMark; }
    void EnableLinks(BOOL bEnable) { m_bLinksEnabled = bEnable; }
    BOOL AreLinksEnabled() const { return m_bLinksEnabled; }
    int GetLinkCount() const { return m_links.GetCount(); }
    CGoLink* GetLink(int nIndex) const;
    void NotifyLinks();

    // The shared strips that subclasses load; the globals' exit frees them
    // (and the memory DCs that draw them).
    static CBitmap* s_pImages;
    static CBitmap* s_pMask;
    static CBitmap* s_pExtra;
    static void FreeSharedImages();

private:
    int m_nFromSpot = kGoPortCenter;
    int m_nToSpot = kGoPortCenter;
    int m_nStyle = -1;
    int m_nImageWidth = 0;
    int m_nImageHeight = 0;
    CObList m_links;
    BOOL m_bLinkTargetMark = FALSE;
    BOOL m_bLinksEnabled = TRUE;
};

// ---------------------------------------------------------------------------
// CGoText: a string with a font, alignment and colours whose rectangle is
// measured from the text; editable texts open an edit control over
// themselves on a double click.
//   Record: CGoObject; string text; WORD weight, alignment, font height,
//   wrap width, style; string face; DWORD text colour, background colour;
//   WORD background mode (WORDs read back signed).
enum GoTextStyle : WORD
{
    kGoTextUnderline = 0x01,
    kGoTextItalic = 0x02,
    kGoTextMultiLine = 0x04,
    kGoTextEditable = 0x08,
    kGoTextSizing = 0x10,  // internal: the text is setting its own size
};
enum GoTextAlign
{
    kGoAlignLeft = 1,
    kGoAlignCenter = 2,
    kGoAlignRight = 3,
};
const int kGoTextMinZoom = 10;    // drawn not at all below
const int kGoTextLineZoom = 40;   // below, small texts are drawn as a line
const int kGoTextMinHeight = 12;  // a handle resize keeps at least this height

class CGoTextEdit;

class CGoText : public CGoObject
{
    DECLARE_SERIAL(CGoText)
public:
    CGoText();
    CGoText(int x, int y, int nWrapWidth, int nFontHeight, LPCTSTR lpszText, LPCTSTR lpszFace, int nWeight,
            BOOL bUnderline, BOOL bItalic, int nAlignment, BOOL bMultiLine, BOOL bEditable);
    ~CGoText() override;

    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    void OnBoundsChanged(const CRect& rectPrevious) override;
    // Keeps the side the alignment names.
    void SetSize(int cx, int cy) override;
    // Puts the anchor point at (x, y).
    void SetLocation(int x, int y) override;
    BOOL Draw(CDC* pDC) override;
    // Of its eight handles, top-centre and bottom-centre set the font
    // height live (multi-line: the height per line); the others only mark.
    BOOL DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                  int nMinWidth, int nMinHeight) override;
    BOOL OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;

    virtual CPoint GetAnchorPoint() const;
    virtual void OnTextHook(LPARAM lParam) { (void)lParam; }
    virtual int SetFontHeight(int nHeight);
    virtual int GetFontHeight() const { return m_nFontHeight; }
    virtual int SetWrapWidth(int nWidth);
    virtual int GetWrapWidth() const { return m_nWrapWidth; }
    virtual int SetWeight(int nWeight);
    virtual int GetWeight() const { return m_nWeight; }
    virtual int SetAlignment(int nAlignment) { return m_nAlignment = nAlignment; }
    virtual int GetAlignment() const { return m_nAlignment; }
    virtual void SetFaceName(LPCTSTR lpszFace);
    virtual CString GetFaceName() const { return m_strFace; }
    virtual void SetText(LPCTSTR lpszText);
    virtual CString GetText() const { return m_strText; }
    // Opens the editor over the text at the screen point.
    virtual void BeginEdit(CGoView* pView, int xScreen, int yScreen);
    // Closes it (NULL: in the view it was opened in), writing its text back.
    virtual void EndEdit(CGoView* pView);
    virtual void MakeLogFont(LOGFONT* pLogFont) const;

    void SetBkMode(int nMode);
    void SetTextColor(COLORREF color);
    void SetBkColor(COLORREF color);
    int GetBkMode() const { return m_nBkMode; }
    COLORREF GetTextColor() const { return m_crText; }
    WORD GetStyle() const { return m_wStyle; }
    BOOL IsMultiLine() const { return (m_wStyle & kGoTextMultiLine) != 0; }
    BOOL IsEditable() const { return (m_wStyle & kGoTextEditable) != 0; }
    void SetEditable(BOOL bEditable);
    CGoTextEdit* GetEditor() const { return m_pEditor; }
    // Measures the text and takes the measured size.
    void Measure();
    // Deletes the fonts that texts share for drawing (the globals' exit).
    static void FreeFontCache();

protected:
    void CopyTextTo(CGoText* pClone) const;
    int CurrentZoom() const;
    void PrepareMeasureDC(CDC* pDC) const;

    CString m_strText;
    int m_nWeight = FW_NORMAL;
    int m_nFontHeight = 0;
    int m_nWrapWidth = 0;
    int m_nAlignment = kGoAlignLeft;
    WORD m_wStyle = 0;
    int m_nEscapement = 0;
    CString m_strFace;
    COLORREF m_crText = 0;
    COLORREF m_crBk = 0;
    int m_nBkMode = OPAQUE;
    CGoTextEdit* m_pEditor = NULL;
    CFont* m_pEditorFont = NULL;
    LOGFONT m_editorLogFont;
    CGoView* m_pEditingView = NULL;
    int m_nShrinkZoom = 0;  // the zoom m_nShrink was found for (0: none)
    int m_nShrink = 0;      // font units a single line loses to fit its box
};

// The in-place editor: a multi-line edit control over the text. Enter (on
// a single-line text) and Escape end the editing; destroying the control
// writes its text back, or the text before editing after Escape.
class CGoTextEdit : public CEdit
{
public:
    CGoTextEdit(LPCTSTR lpszText, CGoText* pOwner);
    BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParent, UINT nID, CFont* pFont, CPoint ptClick);
    // Fits the control around the owner's measured text.
    void SizeToText();
    CGoText* GetOwnerText() const { return m_pOwner; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
    void PostNcDestroy() override { delete this; }

private:
    CGoText* m_pOwner;
    CString m_strInitial;
    CPoint m_ptTopLeft;
    CPoint m_ptClick;
    CFont* m_pFont = NULL;
    BOOL m_bMultiLine = FALSE;
    int m_nAlignment = kGoAlignLeft;
    int m_nAnchorX = 0;
    UINT m_nLastChar = 0;
    BOOL m_bPainted = FALSE;
};

// ---------------------------------------------------------------------------
// Links: strokes between two ports that route themselves whenever a port
// moves, with optional arrowheads (50 units long, 36 wide).
//   CGoLink record: CGoStroke; from port, to port (object references);
//   WORD end arrowhead, start arrowhead.
//   CGoLabeledLink record: CGoLink; the label (object reference).
//   CGoLinkText record: CGoText; its link (object reference).
const int kGoArrowLength = 50;
const int kGoLabeledEnd = 50;   // least end segment of a labelled route
const int kGoLabeledStep = 100; // the detour of a labelled route around a node

class CGoLink : public CGoStroke
{
    DECLARE_SERIAL(CGoLink)
public:
    CGoLink();
    // Listed in both ports; not movable; routed.
    CGoLink(CGoPort* pFrom, CGoPort* pTo);
    ~CGoLink() override;

    void Serialize(CArchive& ar) override;
    BOOL Draw(CDC* pDC) override;
    // Dragging a handle re-links: the link goes and a new link drag starts
    // from the port that stays. Returns FALSE.
    BOOL DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                  int nMinWidth, int nMinHeight) override;
    void GainedSelection(CGoSelection* pSelection) override;
    void RecalcBounds() override;
    int GetFirstHitPoint() const override { return 1; }
    int GetHitPointEnd() const override { return GetNumPoints() - 1; }

    virtual CPoint GetEndPoint() const { return GetPoint(GetNumPoints() - 1); }
    virtual CPoint GetBeforeEndPoint() const;
    virtual CPoint GetStartPoint() const { return GetPoint(0); }
    virtual CPoint GetAfterStartPoint() const;
    virtual BOOL DrawArrowhead(CDC* pDC, int xFrom, int yFrom, int xTip, int yTip);
    virtual void Route();
    virtual void OnPortMoved() { Route(); }
    // Off both ports, then deleted.
    virtual void DestroyLink();
    virtual void OnDeleteRequest() { delete this; }

    void SetArrowheads(BOOL bStart, BOOL bEnd);
    BOOL HasStartArrowhead() const { return m_bStartArrow; }
    BOOL HasEndArrowhead() const { return m_bEndArrow; }
    CGoPort* GetFromPort() const { return m_pFrom; }
    CGoPort* GetToPort() const { return m_pTo; }
    // The three corners of the arrowhead with its tip at (xTip, yTip).
    static void ArrowheadPoints(int xFrom, int yFrom, int xTip, int yTip, POINT points[3]);

protected:
    void Detach();

    CGoPort* m_pFrom = NULL;
    CGoPort* m_pTo = NULL;
    BOOL m_bStartArrow = FALSE;
    BOOL m_bEndArrow = FALSE;
};

class CGoLinkText;
class CGoLabeledLink;

// What a labelled link asks of the console. A view of the link's document
// that implements it (the console's batch view) answers for every labelled
// link of the document, also for links loaded from an archive.
class IGoLinkHost
{
public:
    virtual ~IGoLinkHost() {}
    // The stored link of the diagram key goes with the diagram link.
    virtual void DeleteBatchLink(LONG nLinkId) = 0;
    // TRUE when the node is a trigger node.
    virtual BOOL IsTriggerNode(CGoObject* pNode) = 0;
    // Runs the link sheet; TRUE and the new label text on OK.
    virtual BOOL RunLinkSheet(CGoLabeledLink* pLink, CGoView* pView, BOOL bTriggerPages, CString& strLabel) = 0;
};

// The console's link: routed orthogonally around the nodes that own its
// ports, red while selected, labelled, with a context menu and properties.
// The console's calls (delete the batch link, tell a trigger node, open the
// link sheet) are virtual seams that go to the document's link host (see
// IGoLinkHost) and do nothing without one.
class CGoLabeledLink : public CGoLink
{
    DECLARE_SERIAL(CGoLabeledLink)
public:
    CGoLabeledLink() {}
    CGoLabeledLink(CGoPort* pFrom, CGoPort* pTo, LPCTSTR lpszLabel);
    ~CGoLabeledLink() override;

    void Serialize(CArchive& ar) override;
    void SetDocument(CGoDocument* pDocument) override;
    CPoint GetBeforeEndPoint() const override { return GetPoint(GetNumPoints() - 2); }
    CPoint GetAfterStartPoint() const override { return GetPoint(1); }
    void Route() override;
    // Its routed line is hit along its whole length (its end segments reach
    // far from the nodes), except where it lies on one of its ports, so that
    // a press there still starts a link from the port.
    int GetFirstHitPoint() const override { return 0; }
    int GetHitPointEnd() const override { return GetNumPoints(); }
    BOOL PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice) override;
    void OnDeleteRequest() override;
    void GainedSelection(CGoSelection* pSelection) override;
    void LostSelection(CGoSelection* pSelection) override;
    BOOL OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;
    BOOL OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;

    // The console's seams: delete the stored link of this id; tell whether
    // a node is a trigger node (the links leaving one get the trigger pages
    // of the sheet); run the link sheet (TRUE and the new label text on OK).
    virtual void DeleteBatchLink(LONG nLinkId);
    virtual BOOL IsTriggerNode(CGoObject* pNode);
    virtual BOOL RunLinkSheet(CGoView* pView, BOOL bTriggerPages, CString& strLabel);
    // The first view of the link's document that is a link host, or NULL.
    IGoLinkHost* GetLinkHost() const;
    // Selects the link and runs the sheet, with the trigger pages when the
    // from port's node is a trigger node.
    void ShowProperties(CGoView* pView);

    void SetLabelLocation(int x, int y);
    void SetLabel(CGoLinkText* pLabel) { m_pLabel = pLabel; }
    CGoLinkText* GetLabel() const { return m_pLabel; }
    void SuppressMenu(BOOL bSuppress) { m_bMenuSuppressed = bSuppress; }

private:
    CGoLinkText* m_pLabel = NULL;
    BOOL m_bMenuSuppressed = FALSE;
    BOOL m_bSelectedLook = FALSE;  // red while selected; stored as unselected
};

// A link's label: a top-level text of the document that selects its link.
class CGoLinkText : public CGoText
{
    DECLARE_SERIAL(CGoLinkText)
public:
    CGoLinkText() {}
    CGoLinkText(int x, int y, LPCTSTR lpszText);
    ~CGoLinkText() override;

    void Serialize(CArchive& ar) override;
    CGoObject* GetSelectionObject() override;
    BOOL OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;
    BOOL OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;

    void SetLink(CGoLabeledLink* pLink) { m_pLink = pLink; }
    CGoLabeledLink* GetLink() const { return m_pLink; }

private:
    CGoLabeledLink* m_pLink = NULL;
};

// ---------------------------------------------------------------------------
// CGoMetaFile: a picture shape that plays a Windows metafile (a name
// containing ".WMF" in any case: plain, or with the 22-byte placeable
// header) or an enhanced metafile (".EMF") into its rectangle. A name with
// neither is not played and Draw reports FALSE; an empty name draws the
// default outline.
// - On screen at 100 % zoom or more, with the globals' m_bCacheMetafiles on,
//   the picture is played once into a bitmap cache piece named
//   "<device width> <device height> <file name>" and copied from there;
//   shapes of the same device size and file share the piece. A change of
//   size or file, and the destructor, release it. With the globals'
//   m_bMaskMetafiles on, a new piece gets a mask too (the picture played in
//   black on white), copied with AND before the piece is copied with OR.
// - Windows metafiles drawn on screen skip palette and escape records and a
//   rectangle covering the whole placeable box (the picture's background),
//   and map pen and brush colours through the globals' palette; on a
//   printing DC (CDC::IsPrinting) every record plays.
// - A placeable file is played only when its metafile header is of type 1
//   or 2 and the size it declares lies within the file.
//   Record: CGoObject; string file name; WORD keep flag. Loading reads the
//   aspect ratio from the file again.
class CGoMetaFile : public CGoObject
{
    DECLARE_SERIAL(CGoMetaFile)
public:
    CGoMetaFile() {}
    explicit CGoMetaFile(const CRect& rect) : CGoObject(rect) {}
    ~CGoMetaFile() override;

    void Serialize(CArchive& ar) override;
    CGoObject* Clone() const override;
    void OnBoundsChanged(const CRect& rectPrevious) override;
    BOOL Draw(CDC* pDC) override;

    virtual CString GetFileName() const { return m_strFileName; }
    // A different name releases the cache piece, reads the aspect ratio and
    // redraws; returns the current name.
    virtual CString SetFileName(LPCTSTR lpszFileName);
    // |width / height| of a placeable file's box; 1.0 for any other file
    // and whenever width or height is zero.
    virtual float GetAspectRatio() const { return m_fAspectRatio; }

    BOOL GetKeep() const { return m_bKeep; }
    void SetKeep(BOOL bKeep) { m_bKeep = bKeep; }
    const CGoBitmapCacheDesc* GetCachePiece() const { return m_pPiece; }
    // Plays a metafile into a rectangle of device pixels of the DC (with the
    // screen filter unless bPrinting); FALSE when it cannot be loaded.
    static BOOL PlayFile(CDC* pDC, LPCTSTR lpszFileName, const CRect& rectDevice, BOOL bPrinting);

private:
    BOOL DrawCached(CDC* pDC, const CRect& rectDevice);
    // Plays the picture into the new cache piece, and into its mask.
    BOOL RenderPiece(CDC* pDC);
    void ReleasePiece();

    CString m_strFileName;
    CGoBitmapCacheDesc* m_pPiece = NULL;
    CString m_strPieceName;  // the name the piece was acquired under
    float m_fAspectRatio = 1.0f;
    BOOL m_bKeep = FALSE;
};

// ---------------------------------------------------------------------------
// Anchors and callouts. A callout is a comment balloon (an area of a shadow,
// a balloon and a text, in drawing order) whose pointer aims at an anchor:
// a point object elsewhere in the document, at the top level or inside a
// node it was dropped on, which the callout owns. Whatever part goes, the
// whole callout goes, each part deleted once.
//   CGoAnchor record: CGoObject; the attached list (count, references).
//   CGoCallout record: CGoArea; anchor, text, balloon, shadow (references).
//   CGoCalloutText record: CGoText.
//   CGoCalloutBalloon record: CGoPolygon; LONG box left, top, width,
//   height; WORD shape, is-shadow.

// An anchor tells its attached objects when it moves (OnAnchorMoved) and
// when it goes (OnAnchorDeleted). Not selectable.
class CGoAnchor : public CGoObject
{
    DECLARE_SERIAL(CGoAnchor)
public:
    CGoAnchor();
    explicit CGoAnchor(CPoint point);
    ~CGoAnchor() override;

    void Serialize(CArchive& ar) override;
    // A plain object copy: no attached objects.
    CGoObject* Clone() const override;
    void OnBoundsChanged(const CRect& rectPrevious) override;

    virtual void AddAttached(CGoObject* pObject);
    virtual void RemoveAttached(CGoObject* pObject);
    int GetAttachedCount() const { return m_attached.GetCount(); }
    // Out of the area that holds it, to the document's tail.
    void MoveToTopLevel();
    // Out of the document's list (or its area) into the area, last.
    void MoveInto(CGoArea* pArea);

private:
    friend class CGoDocument;  // checks the attached list of a loaded anchor
    CObList m_attached;
};

class CGoCalloutText;
class CGoCalloutBalloon;

// Balloon shapes.
enum GoBalloonShape
{
    kGoBalloonBox = 0,
    kGoBalloonFolded = 1,  // a folded top-left corner of 30 units
};
const int kGoCalloutMargin = 30;  // the balloon box around the text
const int kGoShadowDx = 13, kGoShadowDy = -11;
const int kGoPointerSpot = kGoFirstPointSpot + 1;  // the balloon's pointer handle

class CGoCallout : public CGoArea
{
    DECLARE_SERIAL(CGoCallout)
public:
    CGoCallout() {}
    // A callout of the text pointing at the anchor: the shadow, balloon and
    // text become its children; the anchor is attached, not added.
    CGoCallout(CGoCalloutText* pText, CGoAnchor* pAnchor, int nShape = kGoBalloonBox);
    // Deletes the anchor and every part.
    ~CGoCallout() override;

    void Serialize(CArchive& ar) override;
    // A callout of clones of the parts, pointing at a clone of the anchor.
    CGoObject* Clone() const override;
    void OnAnchorDeleted(CGoObject* pAnchor) override;
    void OnAnchorMoved(CGoObject* pAnchor) override;

    // Rebuilds balloon and shadow around the text towards the anchor.
    void UpdateBalloons();
    void HideBalloons();
    void ShowBalloons();
    // Deletes every part but pExcept (which its own destructor is taking
    // away), then the callout; nothing while the callout already goes.
    void DeleteParts(CGoObject* pExcept);

    CGoAnchor* GetAnchor() const { return m_pAnchor; }
    CGoCalloutText* GetText() const { return m_pText; }
    CGoCalloutBalloon* GetBalloon() const { return m_pBalloon; }
    CGoCalloutBalloon* GetShadow() const { return m_pShadow; }
    BOOL IsDeleting() const { return m_bDeleting; }

private:
    friend class CGoDocument;  // checks the parts of a loaded callout
    void DeletePart(CGoObject* pPart, CGoObject* pExcept);

    CGoCalloutText* m_pText = NULL;
    CGoCalloutBalloon* m_pBalloon = NULL;
    CGoCalloutBalloon* m_pShadow = NULL;
    CGoAnchor* m_pAnchor = NULL;
    BOOL m_bDeleting = FALSE;
};

// The callout's text: moving it reshapes the balloons; editing it hides them.
class CGoCalloutText : public CGoText
{
    DECLARE_SERIAL(CGoCalloutText)
public:
    CGoCalloutText() {}
    CGoCalloutText(int x, int y, LPCTSTR lpszText);
    ~CGoCalloutText() override;

    void OnBoundsChanged(const CRect& rectPrevious) override;
    void BeginEdit(CGoView* pView, int xScreen, int yScreen) override;
    void EndEdit(CGoView* pView) override;
    CGoCallout* GetCallout() const { return static_cast<CGoCallout*>(m_pParent); }
};

// A balloon: a box with a pointer on the side that faces the anchor (top 1,
// right 2, bottom 3, left 4; none 0 when the anchor lies inside the box).
// Moving the balloon moves the text; dragging its pointer handle moves the
// anchor, and releasing it over a node makes the anchor the node's child.
class CGoCalloutBalloon : public CGoPolygon
{
    DECLARE_SERIAL(CGoCalloutBalloon)
public:
    CGoCalloutBalloon() {}
    CGoCalloutBalloon(int nShape, BOOL bShadow) : CGoPolygon(1), m_nShape(nShape), m_bShadow(bShadow) {}
    ~CGoCalloutBalloon() override;

    void Serialize(CArchive& ar) override;
    void OnBoundsChanged(const CRect& rectPrevious) override;
    // One sizing handle on the pointer's tip (kGoPointerSpot).
    void GainedSelection(CGoSelection* pSelection) override;
    BOOL DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                  int nMinWidth, int nMinHeight) override;

    // The box around the text rectangle and the points towards the anchor.
    void Reshape(const CRect& rectText, CPoint ptAnchor);
    // The side the point faces from the box (0 to 4).
    static int FacingSide(const CRect& rectBox, CPoint point);
    int GetSide() const { return m_nSide; }
    CRect GetBox() const;
    BOOL IsShadow() const { return m_bShadow; }
    CGoCallout* GetCallout() const { return static_cast<CGoCallout*>(m_pParent); }

private:
    int m_nBoxLeft = 0, m_nBoxTop = 0, m_nBoxWidth = 0, m_nBoxHeight = 0;
    int m_nShape = kGoBalloonBox;
    BOOL m_bShadow = FALSE;
    int m_nSide = 0;
    CPoint m_ptPointer;
};

// ---------------------------------------------------------------------------
// Hosted controls: a rectangle shape that hosts a live control as a child
// window of a diagram view, one pixel inside the shape (a shape of 200 x 100
// pixels at (10, 10) hosts a window of 196 x 96 at (11, 11)), moved and
// resized with it, live while a handle drags. The window is made when the
// shape gets a document with a view, or at the latest when it is drawn;
// the shape's destructor destroys it. With the mouse-transparent flag the
// window lets the mouse through to the view, so the shape selects and
// moves like any other.
//   Record: CGoObject only (pen, brush, text, style and flag are not stored).
class CGoControl : public CGoRectangle
{
    DECLARE_SERIAL(CGoControl)
public:
    CGoControl() {}
    explicit CGoControl(const CRect& rect) : CGoRectangle(rect) {}
    ~CGoControl() override;

    void Serialize(CArchive& ar) override;
    // With a view of the document and no window yet, makes the window;
    // throws CResourceException when that fails.
    void SetDocument(CGoDocument* pDocument) override;
    void OnBoundsChanged(const CRect& rectPrevious) override;
    // Makes a missing window, has the window repaint itself, and draws the
    // frame.
    BOOL Draw(CDC* pDC) override;
    // Takes the tracking rectangle at once (no narrower or lower than the
    // minimum) and moves the window with it; FALSE.
    BOOL DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                  int nMinWidth, int nMinHeight) override;

    virtual void PositionWindow(CGoView* pView);
    // Makes the hosted window in the view: FALSE here, each kind its own.
    virtual BOOL CreateControl(CGoView* pView);
    virtual void ReleaseView(CGoView* pView);
    virtual CWnd* GetControlWindow() const { return m_pWindow; }

    CString GetText() const { return m_strText; }
    // Also the window's text when there is a window.
    void SetText(LPCTSTR lpszText);
    DWORD GetWindowStyle() const { return m_dwStyle; }
    // Extra style bits for a window made from now on.
    void SetWindowStyle(DWORD dwStyle) { m_dwStyle = dwStyle; }
    BOOL IsMouseTransparent() const { return m_bMouseTransparent; }
    void SetMouseTransparent(BOOL bTransparent) { m_bMouseTransparent = bTransparent; }
    CGoView* GetHostView() const { return m_pHostView; }
    // The shape's rectangle in the view's client pixels.
    CRect GetDeviceRect(CGoView* pView) const;

protected:
    // Creates pWindow (taken over) of the system class one pixel inside the
    // shape, with the control's style plus child, visible and dwExtraStyle.
    BOOL CreateHostedWindow(CGoView* pView, CWnd* pWindow, LPCTSTR lpszClass, DWORD dwExtraStyle,
                            LPCTSTR lpszCaption, UINT nID);

private:
    CGoView* FindView() const;

    CWnd* m_pWindow = NULL;
    CGoView* m_pHostView = NULL;
    CString m_strText;
    DWORD m_dwStyle = 0;
    BOOL m_bMouseTransparent = FALSE;
};

// The window of a hosted control: the system control that knows its shape
// and answers the hit test with HTTRANSPARENT while the shape is
// mouse-transparent.
template <class Control>
class CGoHostedWindow : public Control
{
public:
    explicit CGoHostedWindow(CGoControl* pShape) : m_pShape(pShape) {}
    CGoControl* GetShape() const { return m_pShape; }

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_NCHITTEST && m_pShape->IsMouseTransparent())
            return HTTRANSPARENT;
        return Control::WindowProc(message, wParam, lParam);
    }

    CGoControl* m_pShape;
};

typedef CGoHostedWindow<CButton> CGoCButton;
typedef CGoHostedWindow<CStatic> CGoCStatic;
typedef CGoHostedWindow<CEdit> CGoCEdit;
typedef CGoHostedWindow<CComboBox> CGoCComboBox;

// A transparent list box repaints its frame before each paint.
class CGoCListBox : public CGoHostedWindow<CListBox>
{
public:
    explicit CGoCListBox(CGoControl* pShape) : CGoHostedWindow<CListBox>(pShape) {}

protected:
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;
};

// The five kinds: a push button and a static text show the text as their
// caption, an edit box (bordered) as its contents.
class CGoButton : public CGoControl
{
    DECLARE_SERIAL(CGoButton)
public:
    CGoButton() {}
    explicit CGoButton(const CRect& rect) : CGoControl(rect) {}
    BOOL CreateControl(CGoView* pView) override;
    CButton* GetButton() const { return static_cast<CButton*>(GetControlWindow()); }
};

class CGoStatic : public CGoControl
{
    DECLARE_SERIAL(CGoStatic)
public:
    CGoStatic() {}
    explicit CGoStatic(const CRect& rect) : CGoControl(rect) {}
    BOOL CreateControl(CGoView* pView) override;
    CStatic* GetStatic() const { return static_cast<CStatic*>(GetControlWindow()); }
};

class CGoEdit : public CGoControl
{
    DECLARE_SERIAL(CGoEdit)
public:
    CGoEdit() {}
    explicit CGoEdit(const CRect& rect) : CGoControl(rect) {}
    BOOL CreateControl(CGoView* pView) override;
    CEdit* GetEdit() const { return static_cast<CEdit*>(GetControlWindow()); }
};

class CGoComboBox : public CGoControl
{
    DECLARE_SERIAL(CGoComboBox)
public:
    CGoComboBox() {}
    explicit CGoComboBox(const CRect& rect) : CGoControl(rect) {}
    BOOL CreateControl(CGoView* pView) override;
    CComboBox* GetComboBox() const { return static_cast<CComboBox*>(GetControlWindow()); }
};

class CGoListBox : public CGoControl
{
    DECLARE_SERIAL(CGoListBox)
public:
    CGoListBox() {}
    explicit CGoListBox(const CRect& rect) : CGoControl(rect) {}
    BOOL CreateControl(CGoView* pView) override;
    CListBox* GetListBox() const { return static_cast<CListBox*>(GetControlWindow()); }
};

// ---------------------------------------------------------------------------
// Icon items: an icon and a label laid out inside one cell of an icon view.
// An item keeps the cell the view gives it (SetCell); row -1 means not
// placed yet. An item list is an item that holds further items, shown in
// an icon view of their own when opened. The item owns its icon and label
// (children only while laid out); a list owns its items.
//   CGoItem record: CGoObject; WORD grab children; owner list, label and
//   icon as object references, the label's and the icon's records repeated
//   after their references (a missing label or icon is a null reference
//   without a record).
//   CGoItemList record: CGoItem; WORD list flag; the item list.
class CGoIconView;
class CGoItemList;

class CGoItem : public CGoArea
{
    DECLARE_SERIAL(CGoItem)
public:
    // Neither selectable nor resizable.
    CGoItem();
    CGoItem(CGoObject* pIcon, CGoText* pLabel);
    // Leaves its owner list and deletes icon and label.
    ~CGoItem() override;

    void Serialize(CArchive& ar) override;
    void SetDocument(CGoDocument* pDocument) override;
    // Opens the item.
    BOOL OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) override;

    virtual void SetCell(int nRow, int nColumn, int dx, int dy);
    virtual int GetRow() const { return m_nRow; }
    virtual int GetColumn() const { return m_nColumn; }
    // The item's offset from its cell's grid point.
    virtual CPoint GetCellOffset() const { return m_ptCellOffset; }
    // Detaches, then sizes the icon to fit cx x cy keeping its aspect ratio
    // (1.0 unless both its sides are non-zero), sets the label's wrap width,
    // font height and alignment (spots 0, 2, 6 centre; 1, 7, 8 left; 3, 4, 5
    // right), puts the label's spot on the icon's spot + (dx, dy), and
    // makes both children again.
    virtual void Layout(BOOL bIcon, int cxIcon, int cyIcon, int nIconSpot, BOOL bLabel, int nWrapWidth,
                        int nFontHeight, int nLabelSpot, int dx, int dy);
    // Laid out with the view's parameters and placed by it.
    virtual void AttachToView(CGoIconView* pView);
    // Empties the child list (nothing deleted) and shrinks to one unit.
    virtual void DetachFromView();
    virtual CGoIconView* GetListView() const { return NULL; }
    // A beep; TRUE.
    virtual BOOL Open();

    // The icon view showing the item: its owner list's, else the first of
    // the document's views that shows the document's top level. It hides
    // CGoObject::GetView, the view an object is attached to, which nothing
    // asks of an item.
    CGoIconView* GetView() const;
    CGoItemList* GetOwnerList() const { return m_pOwnerList; }
    CGoObject* GetIcon() const { return m_pIcon; }
    CGoText* GetLabel() const { return m_pLabel; }
    BOOL IsLaidOut() const { return m_bLaidOut; }
    BOOL IsPlaced() const { return m_bPlaced; }
    void SetPlaced(BOOL bPlaced) { m_bPlaced = bPlaced; }
    void SetTrialCell(int nRow, int nColumn) { m_nTrialRow = nRow, m_nTrialColumn = nColumn; }
    int GetTrialRow() const { return m_nTrialRow; }
    int GetTrialColumn() const { return m_nTrialColumn; }

protected:
    CGoItemList* m_pOwnerList = NULL;
    CGoObject* m_pIcon = NULL;
    CGoText* m_pLabel = NULL;
    BOOL m_bLaidOut = FALSE;
    BOOL m_bPlaced = FALSE;
    int m_nTrialRow = 0, m_nTrialColumn = 0;
    int m_nRow = -1, m_nColumn = -1;
    CPoint m_ptCellOffset;
    friend class CGoItemList;
    friend class CGoDocument;  // checks the parts of a loaded item
};

class CGoItemList : public CGoItem
{
    DECLARE_SERIAL(CGoItemList)
public:
    CGoItemList();
    CGoItemList(CGoObject* pIcon, CGoText* pLabel);
    // Deletes every listed item.
    ~CGoItemList() override;

    void Serialize(CArchive& ar) override;
    void SetDocument(CGoDocument* pDocument) override;
    // An area; in a CGoTreeView also every listed item.
    BOOL Draw(CDC* pDC) override;
    // The view showing the owner list's items, else its own list view.
    CGoIconView* GetListView() const override;
    // Brings the list's view to the top, or opens a new frame of the
    // document's template whose view shows the list; TRUE.
    BOOL Open() override;

    // Adding sets the owner and the document, marks the document modified
    // and redraws; inserting sets owner and document only; removing sends
    // hint 5 and clears both (the item is not deleted).
    virtual void AddItemHead(CGoItem* pItem);
    virtual void AddItemTail(CGoItem* pItem);
    virtual void InsertItemBefore(POSITION pos, CGoItem* pItem);
    virtual void InsertItemAfter(POSITION pos, CGoItem* pItem);
    virtual void RemoveItem(CGoItem* pItem);
    virtual int GetItemCount() const { return m_items.GetCount(); }

    POSITION GetFirstItemPos() const { return m_items.GetHeadPosition(); }
    CGoItem* GetNextItem(POSITION& rPos) const { return static_cast<CGoItem*>(m_items.GetNext(rPos)); }
    POSITION FindItem(CGoItem* pItem) const { return m_items.Find(pItem); }
    void SetListView(CGoIconView* pView) { m_pListView = pView; }
    // The topmost item hit (an item answers with its PickChild, else
    // itself); NULL when none.
    CGoObject* PickItem(CDC* pDC, int x, int y, BOOL bSelectableOnly);
    WORD GetListFlag() const { return m_wListFlag; }
    void SetListFlag(WORD wFlag) { m_wListFlag = wFlag; }

private:
    void Join(CGoItem* pItem);
    // Joined, the document marked modified, the item redrawn.
    void Added(CGoItem* pItem);

    CGoIconView* m_pListView = NULL;
    CObList m_items;
    WORD m_wListFlag = 0;

    friend class CGoDocument;  // checks the items of a loaded list
};

// ---------------------------------------------------------------------------
// CGoIconView: a grid view that shows icon items in its cells, like a
// folder window: the document's top-level items, or the items of one item
// list. Arrange mode 0 gives new items a free cell and leaves moved items
// where they are dropped; 1 re-arranges every item after each change; 2
// (manual) places nothing and defers re-layouts. Orientation 0 fills the
// columns of a row within the window's width, then the next row; any other
// orientation fills the rows of a column within its height. The item
// sequence stays in cell order.
enum GoArrangeMode
{
    kGoArrangeFree = 0,
    kGoArrangeAuto = 1,
    kGoArrangeManual = 2,
};

class CGoIconView : public CGoGridView
{
    DECLARE_DYNCREATE(CGoIconView)
public:
    CGoIconView();
    // Detaches every shown item and tells the list it is no longer shown.
    ~CGoIconView() override;

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void DrawDocument(CGoDocument* pDocument, const CRect& rectClip, CDC* pDC) override;
    CGoObject* PickObject(CDC* pDC, int x, int y, BOOL bSelectableOnly) override;
    // Every shown item strictly inside.
    void SelectInRect(const CRect& rect) override;
    // On release each moved item takes the cell nearest its snap spot (the
    // rest as offset) and its place in the sequence.
    void MoveSelection(int dx, int dy, int x, int y, UINT nMessage) override;
    void ResizeObject(CDC* pDC, int x, int y, UINT nMessage) override;
    void OnSizeView(UINT nType, int cx, int cy) override;
    void OnGridChanged(int nWhat) override;

    // Shows the list's items (NULL: the document's top level) and names the
    // frame after the list.
    virtual void SetItemList(CGoItemList* pList);
    virtual void ChangeItemList(CGoItemList* pList);
    virtual CGoItemList* GetItemList() const { return m_pItemList; }
    // Lays out and places every item (manual mode: later).
    virtual void RelayoutItems();
    virtual void AutoArrange();
    // 0 both bars off, 1 horizontal on, 2 vertical on, 3 both, each
    // measuring the visible size again; 4 (outside a layout) the bars and
    // scroll sizes the placed items need.
    virtual void UpdateScrollBars(int nMode);

    void AddItem(CGoItem* pItem);
    void InsertItemAt(POSITION pos, CGoItem* pItem);
    // Out of the list or the document; not deleted.
    void RemoveItem(CGoItem* pItem);
    POSITION GetFirstItemPos() const;
    // The next shown item (objects that are not items are passed over).
    CGoItem* GetNextItem(POSITION& rPos) const;
    // Before the first shown item that comes after it in cell order.
    void InsertItemSorted(CGoItem* pItem);
    // TRUE when a comes before b in cell order.
    BOOL IsBefore(const CGoItem* a, const CGoItem* b) const;
    void BeginLayout();
    void EndLayout();
    // Lays the item out with the view's parameters, then places it at its
    // cell or finds it a free one.
    void AttachItem(CGoItem* pItem);
    // Puts the snap spot on the grid point of the item's cell plus its offset.
    void PlaceItem(CGoItem* pItem);
    void LayoutItems();
    // The first free cell in the orientation's order that fits the window.
    void FindFreeCell(CGoItem* pItem);
    void ArrangeItems();
    BOOL IsShown(const CGoObject* pObject) const;

    int GetArrangeMode() const { return m_nArrangeMode; }
    void SetArrangeMode(int nMode) { m_nArrangeMode = nMode; }
    int GetOrientation() const { return m_nOrientation; }
    void SetOrientation(int nOrientation) { m_nOrientation = nOrientation; }
    BOOL IsLayoutPending() const { return m_bLayoutPending; }
    // The item parameters: icon size, icon spot, label wrap width and font
    // height, label spot, and the label's offset from the icon's spot.
    void SetItemLayout(CSize sizeIcon, int nIconSpot, CPoint ptLabelFont, int nLabelSpot, CPoint ptLabelOffset);
    CRect GetVisibleArea() const { return m_rectVisible; }

private:
    struct Range
    {
        int nFirstRow, nLastRow, nFirstColumn, nLastColumn;
    };
    CRect CellRect(const CGoItem* pItem, int nSpot, int nRow, int nColumn) const;
    Range CandidateRanges(const CGoItem* pItem, int nSpot) const;
    BOOL Fits(const CRect& rect) const;
    BOOL Overlaps(const CGoItem* pItem, const CRect& rect, BOOL bTrial) const;
    // Walks the cells from the cursor; the cell found becomes the trial
    // cell (bTrial) or the item's cell, placed. FALSE when none was found.
    BOOL SearchCell(CGoItem* pItem, int& nRowCursor, int& nColumnCursor, BOOL bTrial);
    void Track(const CRect& rect);
    void MeasureVisible();
    void LayoutItem(CGoItem* pItem);

    int m_nLayoutDepth = 0;
    CGoItemList* m_pItemList = NULL;
    BOOL m_bFirstItem = TRUE;
    CSize m_sizeItem;
    CPoint m_ptLabelOffset;
    int m_nFirstCount = kGoSpotBottomCenter;
    BOOL m_bSecondItem = TRUE;
    int m_nSecondCount = kGoSpotTopCenter;
    CPoint m_ptImageOffset;
    int m_nArrangeMode = kGoArrangeFree;
    BOOL m_bLayoutPending = FALSE;
    int m_nOrientation = 0;
    CRect m_rectVisible;
    CSize m_sizeTracked;  // the largest right edge and depth of placed items
    BOOL m_bSizing = FALSE;
};

// A view whose objects do not move by dragging and whose initial update
// leaves zoom and state as they are.
class CGoTreeView : public CGoView
{
    DECLARE_DYNCREATE(CGoTreeView)
public:
    void OnInitialUpdate() override {}
    void DragSelection(CDC* pDC, int xDevice, int yDevice, int x, int y, UINT nMessage, BOOL bAutoScroll) override
    {
        (void)pDC, (void)xDevice, (void)yDevice, (void)x, (void)y, (void)nMessage, (void)bAutoScroll;
    }
    // Opening and closing an item list's branch: each hands the list to its
    // On... operation, which does nothing here and is an application's to
    // fill in.
    virtual void ExpandList(CGoItemList* pList) { OnExpandList(pList); }
    virtual void CollapseList(CGoItemList* pList) { OnCollapseList(pList); }
    virtual void OnExpandList(CGoItemList* pList) { (void)pList; }
    virtual void OnCollapseList(CGoItemList* pList) { (void)pList; }
};
