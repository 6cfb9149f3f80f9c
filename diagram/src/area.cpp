/*
 * Keeps an ordered list of child objects inside a group whose bounding rectangle is the union of
 * the children's rectangles, in coordinates where top is greater than bottom. Adding a child sets
 * its parent and document and widens the bounds, and moving or resizing the group translates or
 * scales every child. Head-to-tail order is paint order, so the tail is drawn last and is the
 * first tried when picking. The area owns its children and deletes them when it is destroyed.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>

IMPLEMENT_SERIAL(CGoArea, CGoObject, 2)

CGoArea::CGoArea() : CGoObject(CRect(0, 0, 0, 0)), m_children(10)
{
}

CGoArea::~CGoArea()
{
    // Each child is told apart from its document (remove hint, then a NULL document) before it is
    // deleted, so the document is not left holding a pointer to freed memory.
    while (!m_children.IsEmpty())
    {
        CGoObject* pChild = static_cast<CGoObject*>(m_children.RemoveHead());
        if (CGoDocument* pDocument = pChild->GetDocument())
            pDocument->SendRemoveHint(pChild);
        pChild->SetDocument(NULL);
        delete pChild;
    }
}

void CGoArea::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    if (ar.IsStoring())
    {
        // The flag goes out as a WORD before the child list, and loading reads it back in the same
        // order.
        ar << (WORD)m_bGrabChildren;
        m_children.Serialize(ar);
        return;
    }
    WORD wGrab;
    ar >> wGrab;
    m_bGrabChildren = wGrab;
    // The document that loads the area checks that each child is its own
    // (CGoDocument::Serialize).
    m_children.Serialize(ar);
}

CGoObject* CGoArea::Clone() const
{
    CGoArea* pClone = static_cast<CGoArea*>(CGoObject::Clone());
    pClone->m_bGrabChildren = m_bGrabChildren;
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
        pClone->AddChildTail(static_cast<CGoObject*>(m_children.GetNext(pos))->Clone(), TRUE);
    return pClone;
}

void CGoArea::Adopt(CGoObject* pChild, BOOL bRedraw)
{
    pChild->SetDocument(m_pDocument);
    OnChildChanged(pChild);
    if (bRedraw)
        pChild->Invalidate(TRUE);
}

void CGoArea::AddChildHead(CGoObject* pChild, BOOL bRedraw)
{
    // The parent is set before Adopt, so the child already belongs to this area when the bounds
    // are updated.
    pChild->m_pParent = this;
    m_children.AddHead(pChild);
    Adopt(pChild, bRedraw);
}

void CGoArea::AddChildTail(CGoObject* pChild, BOOL bRedraw)
{
    pChild->m_pParent = this;
    m_children.AddTail(pChild);
    Adopt(pChild, bRedraw);
}

void CGoArea::BringChildToFront(CGoObject* pChild)
{
    POSITION pos = m_children.Find(pChild);
    if (pos == NULL)
        return;
    m_children.RemoveAt(pos);
    // The tail is drawn last, so moving a child there puts it on top of its siblings.
    m_children.AddTail(pChild);
    pChild->Invalidate(TRUE);
}

void CGoArea::SendChildToBack(CGoObject* pChild)
{
    POSITION pos = m_children.Find(pChild);
    if (pos == NULL)
        return;
    m_children.RemoveAt(pos);
    m_children.AddHead(pChild);
    pChild->Invalidate(TRUE);
}

void CGoArea::RemoveChild(CGoObject* pChild)
{
    POSITION pos = m_children.Find(pChild);
    // This only unlinks the child: it is not deleted, its parent and document are left unchanged,
    // and the bounds are not marked dirty.
    if (pos != NULL)
        m_children.RemoveAt(pos);
}

CGoObject* CGoArea::PickChild(CDC* pDC, int x, int y, BOOL bSelectableOnly)
{
    CPoint device;
    CSize margin;
    CGoDocument::PickGeometry(pDC, x, y, device, margin);
    // Walks from tail to head, so the topmost child under the point is tried first.
    for (POSITION pos = m_children.GetTailPosition(); pos != NULL;)
    {
        CGoObject* pChild = static_cast<CGoObject*>(m_children.GetPrev(pos));
        if (!pChild->IsNear(x, y, margin) || !pChild->IsVisible() || !pChild->PtInObject(pDC, x, y, device.x, device.y))
            continue;
        if (CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, pChild))
        {
            // A hit on a nested child takes priority over the enclosing area itself.
            if (CGoObject* pHit = pArea->PickChild(pDC, x, y, bSelectableOnly))
                return pHit;
        }
        if (!bSelectableOnly || pChild->IsSelectable())
            return pChild;
        // If the hit child cannot be selected, the nearest ancestor that grabs its children is
        // returned in its place; if there is none, lower siblings are tried next.
        for (CGoObject* pAncestor = pChild->GetParent(); pAncestor != NULL; pAncestor = pAncestor->GetParent())
        {
            CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, pAncestor);
            if (pArea != NULL && pArea->GetGrabChildren())
                return pArea;
        }
    }
    return NULL;
}

BOOL CGoArea::RecalcBounds()
{
    // The flag is cleared even when the list is empty, in which case m_rect is kept unchanged.
    m_bBoundsDirty = FALSE;
    if (m_children.IsEmpty())
        return FALSE;
    // Starts inverted so that the first child sets every side. Children (0,10,5,0) and (3,20,8,2),
    // given as left, top, right, bottom, give (0,20,8,0).
    CRect rect(LONG_MAX, LONG_MIN, LONG_MIN, LONG_MAX);
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
    {
        const CRect& child = static_cast<CGoObject*>(m_children.GetNext(pos))->GetBoundingRect();
        rect.left = std::min(rect.left, child.left);
        rect.right = std::max(rect.right, child.right);
        rect.top = std::max(rect.top, child.top);
        rect.bottom = std::min(rect.bottom, child.bottom);
    }
    BOOL bChanged = rect != m_rect;
    m_rect = rect;
    if (m_pDocument != NULL)
        m_pDocument->GrowExtent(rect.right, -rect.bottom);
    return bChanged;
}

void CGoArea::OnChildChanged(CGoObject* pChild)
{
    m_bBoundsDirty = TRUE;
    const CRect& child = pChild->GetBoundingRect();
    // If the child lies inside the current bounds, they are left as they are (possibly larger than
    // needed) and the dirty flag makes Draw recompute them later.
    BOOL bInside = child.left >= m_rect.left && child.right <= m_rect.right && child.top <= m_rect.top &&
                   child.bottom >= m_rect.bottom;
    if (!bInside)
        RecalcBounds();
}

void CGoArea::OnBoundsChanged(const CRect& rectPrevious)
{
    if (m_children.IsEmpty())
        return;
    // The flag stays set while children are moved, and it is cleared on both exit paths.
    SetFlag(kGoAdjustingChildren, TRUE);
    CSize size = GetSize();
    CSize previous(std::labs(rectPrevious.right - rectPrevious.left), std::labs(rectPrevious.top - rectPrevious.bottom));
    // When only the position changed, every child moves by the same offset and no recalculation is
    // needed.
    if (size == previous)
    {
        int dx = m_rect.left - rectPrevious.left, dy = m_rect.top - rectPrevious.top;
        for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
        {
            CGoObject* pChild = static_cast<CGoObject*>(m_children.GetNext(pos));
            const CRect& child = pChild->GetBoundingRect();
            pChild->SetBoundingRect(child.left + dx, child.top + dy, child.right + dx, child.bottom + dy);
        }
        SetFlag(kGoAdjustingChildren, FALSE);
        return;
    }
    // A previous size of zero keeps the scale at 1. For example, a width going from 100 to 200
    // gives sx = 2, so a child 30 units right of the old left edge ends up 60 units right of the
    // new one.
    float sx = previous.cx == 0 ? 1.0f : (float)size.cx / previous.cx;
    float sy = previous.cy == 0 ? 1.0f : (float)size.cy / previous.cy;
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
    {
        CGoObject* pChild = static_cast<CGoObject*>(m_children.GetNext(pos));
        const CRect& child = pChild->GetBoundingRect();
        int left = m_rect.left + (int)(std::labs(child.left - rectPrevious.left) * sx);
        int top = m_rect.top - (int)(std::labs(child.top - rectPrevious.top) * sy);
        CSize childSize = pChild->GetSize();
        // Children that cannot be resized keep their size and only have their position scaled.
        if (pChild->IsResizable())
            childSize = CSize((int)(childSize.cx * sx), (int)(childSize.cy * sy));
        pChild->SetBoundingRectXYWH(left, top, childSize.cx, childSize.cy);
    }
    SetFlag(kGoAdjustingChildren, FALSE);
    // The integer casts truncate, so the final bounds come from the children's new union rather
    // than from the requested rectangle.
    RecalcBounds();
}

void CGoArea::SetDocument(CGoDocument* pDocument)
{
    m_pDocument = pDocument;
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
        static_cast<CGoObject*>(m_children.GetNext(pos))->SetDocument(pDocument);
}

BOOL CGoArea::Draw(CDC* pDC)
{
    // The pending bounds are brought up to date even when the area is hidden.
    if (m_bBoundsDirty)
        RecalcBounds();
    if (!IsVisible())
        return TRUE;
    for (POSITION pos = m_children.GetHeadPosition(); pos != NULL;)
        static_cast<CGoObject*>(m_children.GetNext(pos))->Draw(pDC);
    return TRUE;
}
