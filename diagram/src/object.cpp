/*
 * Defines the base diagram object: a bounding rectangle in logical coordinates whose top lies
 * above its bottom (y grows upward), a flag word, and links to a parent, a document and a view.
 * Every geometry change goes through SetBoundingRect, which swaps the rectangle in ReplaceBounds,
 * then calls the virtual OnBoundsChanged, and only then calls the parent's OnChildChanged.
 * Repainting goes through Invalidate, which broadcasts a redraw hint to the document's views or,
 * for objects with kGoOwnView set, tells their own view alone. Serialize, Clone and the do-nothing
 * mouse hooks give derived shapes a base to extend.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <climits>
#include <cstdlib>

IMPLEMENT_SERIAL(CGoObject, CObject, 2)

CRect CGoObject::s_rectPrevious;

// A default object has an empty rectangle at the origin, no flags and a user value of -1; only the
// rectangle-based constructors apply kGoDefaultFlags.
CGoObject::CGoObject()
    : m_rect(0, 0, 0, 0), m_wFlags(0), m_pParent(NULL), m_pDocument(NULL), m_pView(NULL),
      m_nUserValue(-1)
{
}

CGoObject::CGoObject(const CRect& rect) : CGoObject()
{
    m_rect = rect;
    m_wFlags = kGoDefaultFlags;
}

CGoObject::CGoObject(CPoint point) : CGoObject(CRect(point, point))
{
}

// The size extends right and down: point (10, 100) with size (40, 30) gives left 10, top 100,
// right 50, bottom 70.
CGoObject::CGoObject(CPoint point, CSize size)
    : CGoObject(CRect(point.x, point.y, point.x + size.cx, point.y - size.cy))
{
}

CGoObject::~CGoObject()
{
    // An attached object removes itself from its document's list before it is destroyed.
    if (m_pDocument != NULL)
        m_pDocument->RemoveObject(this);
}

// Writes the rectangle, flags, parent and user value, and loading reads them back in the same
// order; the parent goes through the archive as an object reference, so a shared parent is written
// once.
void CGoObject::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        ar << (LONG)m_rect.left << (LONG)m_rect.top << (LONG)m_rect.right << (LONG)m_rect.bottom;
        ar << m_wFlags;
        ar << (CObject*)m_pParent;
        // The user value travels as a DWORD and is cast back to LONG, so -1 survives the round
        // trip.
        ar << (DWORD)m_nUserValue;
        return;
    }
    LONG left, top, right, bottom;
    ar >> left >> top >> right >> bottom;
    m_rect.SetRect(left, top, right, bottom);
    ar >> m_wFlags;
    m_pParent = static_cast<CGoObject*>(ar.ReadObject(RUNTIME_CLASS(CGoObject)));
    DWORD dwUser;
    ar >> dwUser;
    m_nUserValue = (LONG)dwUser;
    // The document being loaded puts itself into the archive.
    m_pDocument = static_cast<CGoDocument*>(ar.m_pDocument);
}

// Copies only the rectangle and flags; parent, document, view and user value keep the new object's
// defaults. Derived Clone overrides copy their own fields after calling down to this.
void CGoObject::CopyObjectTo(CGoObject* pClone) const
{
    pClone->m_rect = m_rect;
    pClone->m_wFlags = m_wFlags;
}

CGoObject* CGoObject::Clone() const
{
    // CreateObject builds an instance of the object's actual runtime class, so a derived shape
    // clones as that shape.
    CGoObject* pClone = static_cast<CGoObject*>(GetRuntimeClass()->CreateObject());
    CopyObjectTo(pClone);
    return pClone;
}

void CGoObject::SetSize(int cx, int cy)
{
    // The top-left corner stays fixed; only the right and bottom move.
    SetBoundingRect(m_rect.left, m_rect.top, m_rect.left + cx, m_rect.top - cy);
}

// Unknown spot numbers fall to the centre. Halves truncate: left 0, top 100 and size 25 by 25 give
// a centre of (12, 88).
CPoint CGoObject::GetSpotLocation(int nSpot) const
{
    CSize size = GetSize();
    int xCenter = m_rect.left + size.cx / 2;
    int yMiddle = m_rect.top - size.cy / 2;
    switch (nSpot)
    {
    case kGoSpotTopLeft: return CPoint(m_rect.left, m_rect.top);
    case kGoSpotTopCenter: return CPoint(xCenter, m_rect.top);
    case kGoSpotTopRight: return CPoint(m_rect.right, m_rect.top);
    case kGoSpotRightMiddle: return CPoint(m_rect.right, yMiddle);
    case kGoSpotBottomRight: return CPoint(m_rect.right, m_rect.bottom);
    case kGoSpotBottomCenter: return CPoint(xCenter, m_rect.bottom);
    case kGoSpotBottomLeft: return CPoint(m_rect.left, m_rect.bottom);
    case kGoSpotLeftMiddle: return CPoint(m_rect.left, yMiddle);
    default: return CPoint(xCenter, yMiddle);
    }
}

void CGoObject::SetLocation(int x, int y)
{
    CSize size = GetSize();
    // Moves the top-left to (x, y) and keeps the size.
    SetBoundingRect(x, y, x + size.cx, y - size.cy);
}

BOOL CGoObject::PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice)
{
    (void)pDC, (void)xDevice, (void)yDevice;
    // Edges count as inside. The DC and device point are unused here, but derived shapes get them
    // for finer tests.
    return m_rect.left <= x && x <= m_rect.right && m_rect.bottom <= y && y <= m_rect.top;
}

void CGoObject::Invalidate(BOOL bErase)
{
    // Objects in a document without kGoOwnView redraw through the document; others redraw only
    // through their own view, if they have one.
    if (m_pDocument != NULL && !(m_wFlags & kGoOwnView))
    {
        // While the parent has kGoAdjustingChildren set, a child's repaint requests are dropped.
        if (m_pParent != NULL && (m_pParent->m_wFlags & kGoAdjustingChildren))
            return;
        // The erase choice is stored on the object as kGoErase, because the hint itself passes
        // only the object.
        SetFlag(kGoErase, bErase);
        // No repaint is broadcast while the document is loading.
        if (!m_pDocument->IsLoading())
            m_pDocument->UpdateAllViews(NULL, kGoHintRedrawObject, this);
    }
    else if (m_pView != NULL)
    {
        SetFlag(kGoErase, bErase);
        m_pView->OnUpdate(NULL, kGoHintRedrawObject, this);
    }
}

// Default look: a one-pixel red outline crossed by both diagonals, with the old pen put back
// afterwards.
BOOL CGoObject::Draw(CDC* pDC)
{
    CPen pen(PS_SOLID, 1, RGB(255, 0, 0));
    CPen* pOld = pDC->SelectObject(&pen);
    pDC->MoveTo(m_rect.left, m_rect.top);
    pDC->LineTo(m_rect.right, m_rect.top);
    pDC->LineTo(m_rect.right, m_rect.bottom);
    pDC->LineTo(m_rect.left, m_rect.bottom);
    pDC->LineTo(m_rect.left, m_rect.top);
    pDC->LineTo(m_rect.right, m_rect.bottom);
    pDC->MoveTo(m_rect.right, m_rect.top);
    pDC->LineTo(m_rect.left, m_rect.bottom);
    pDC->SelectObject(pOld);
    return TRUE;
}

// Moves only the edges that belong to the dragged spot: a middle spot moves one edge, a corner
// moves two. The object is changed through SetBoundingRect only on WM_LBUTTONUP; during the drag,
// only rectTracking changes.
BOOL CGoObject::DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot,
                         UINT nMessage, int nMinWidth, int nMinHeight)
{
    (void)pDC, (void)pView;
    const CRect old = rectTracking;
    BOOL bLeft = nSpot == kGoSpotTopLeft || nSpot == kGoSpotBottomLeft || nSpot == kGoSpotLeftMiddle;
    BOOL bRight = nSpot == kGoSpotTopRight || nSpot == kGoSpotRightMiddle || nSpot == kGoSpotBottomRight;
    BOOL bTop = nSpot == kGoSpotTopLeft || nSpot == kGoSpotTopCenter || nSpot == kGoSpotTopRight;
    BOOL bBottom = nSpot == kGoSpotBottomRight || nSpot == kGoSpotBottomCenter || nSpot == kGoSpotBottomLeft;
    if (bLeft)
        rectTracking.left = x;
    if (bRight)
        rectTracking.right = x;
    if (bTop)
        rectTracking.top = y;
    if (bBottom)
        rectTracking.bottom = y;

    // An edge dragged past the minimum is pinned that far from the opposite edge's starting value:
    // with left 0, right 200 and a minimum width of 50, dragging the left edge to 190 gives left
    // 150.
    if (bLeft && rectTracking.right - rectTracking.left < nMinWidth)
        rectTracking.left = old.right - nMinWidth;
    if (bRight && rectTracking.right - rectTracking.left < nMinWidth)
        rectTracking.right = old.left + nMinWidth;
    if (bTop && rectTracking.top - rectTracking.bottom < nMinHeight)
        rectTracking.top = old.bottom + nMinHeight;
    if (bBottom && rectTracking.top - rectTracking.bottom < nMinHeight)
        rectTracking.bottom = old.top - nMinHeight;

    if (nMessage == WM_LBUTTONUP)
        SetBoundingRect(rectTracking);
    return TRUE;
}

// Each hook the macro expands ignores its arguments and returns FALSE; derived classes override
// the ones they respond to.
#define GO_MOUSE_HOOK(name) \
    BOOL CGoObject::name(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView) \
    { \
        (void)nFlags, (void)ptDevice, (void)ptLogical, (void)pDC, (void)pView; \
        return FALSE; \
    }
GO_MOUSE_HOOK(OnMouseOver)
GO_MOUSE_HOOK(OnClick)
GO_MOUSE_HOOK(OnLButtonDblClk)
GO_MOUSE_HOOK(OnLButtonDown)
GO_MOUSE_HOOK(OnMouseMoveOutside)
GO_MOUSE_HOOK(OnMouseMoveInside)
GO_MOUSE_HOOK(OnLButtonUp)
GO_MOUSE_HOOK(OnRClick)
GO_MOUSE_HOOK(OnRButtonDown)
GO_MOUSE_HOOK(OnRButtonUp)
#undef GO_MOUSE_HOOK

CSize CGoObject::GetSize() const
{
    // Far-apart sides (a damaged archive) give the largest size, not an overflow.
    auto span = [](LONG a, LONG b) { return (LONG)std::min(std::llabs((long long)b - a), (long long)LONG_MAX); };
    // Sizes are absolute side distances, so either side order gives a positive width and height.
    return CSize(span(m_rect.left, m_rect.right), span(m_rect.top, m_rect.bottom));
}

void CGoObject::SetBoundingRect(int left, int top, int right, int bottom)
{
    // Setting the same rectangle again does nothing: no repaint and no bounds or child notice.
    if (left == m_rect.left && top == m_rect.top && right == m_rect.right && bottom == m_rect.bottom)
        return;
    CRect rect(left, top, right, bottom);
    CRect previous = m_rect;
    ReplaceBounds(rect);
    // OnBoundsChanged runs with the new rectangle already in place and receives the old one; the
    // parent is told last. A port, for instance, re-routes its links here.
    OnBoundsChanged(previous);
    if (m_pParent != NULL)
        m_pParent->OnChildChanged(this);
}

void CGoObject::ReplaceBounds(const CRect& rect)
{
    // The old rectangle is kept in the shared static, and kGoBoundsChanging is raised around the
    // repaint, so code reached through Invalidate can read both while the change is under way.
    s_rectPrevious = m_rect;
    SetFlag(kGoBoundsChanging, TRUE);
    m_rect = rect;
    Invalidate(FALSE);
    SetFlag(kGoBoundsChanging, FALSE);
}

void CGoObject::SetSpotLocation(int nSpot, int x, int y, int dx, int dy)
{
    // Places the top-left itself: a text's SetLocation places its anchor.
    CPoint spot = GetSpotLocation(nSpot);
    CRect rect = m_rect;
    // Offsets the whole rectangle so the chosen spot lands on (x + dx, y + dy): rectangle
    // 10,50,30,20 with its top-left sent to (100, 200) and dx 5 is offset by (95, 150), giving
    // 105,200,125,170.
    rect.OffsetRect(x + dx - spot.x, y + dy - spot.y);
    SetBoundingRect(rect);
}

void CGoObject::SetSpotLocation(int nSpot, const CGoObject* pOther, int nOtherSpot, int dx, int dy)
{
    // Aligns one spot of this object with a spot of pOther, plus the given offset.
    CPoint target = pOther->GetSpotLocation(nOtherSpot);
    SetSpotLocation(nSpot, target.x, target.y, dx, dy);
}

void CGoObject::SetVisible(BOOL bVisible)
{
    // Both sides are negated so any nonzero BOOL counts as TRUE; a repeated call changes and
    // repaints nothing.
    if (!bVisible == !IsVisible())
        return;
    SetFlag(kGoVisible, bVisible);
    // Hiding asks for an erase so the old pixels are cleared; showing only repaints.
    Invalidate(!bVisible);
}

void CGoObject::SetFlag(WORD wBit, BOOL bOn)
{
    // Sets or clears every bit in wBit; the WORD cast keeps the complement inside the flag word.
    if (bOn)
        m_wFlags |= wBit;
    else
        m_wFlags &= (WORD)~wBit;
}
