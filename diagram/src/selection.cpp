/*
 * Keeps the diagram's current selection and the handle objects that show it in one view. The head
 * of the object list is the primary selection, which ColorFor gives the primary colour; every
 * other member gets the other colour. Each addition to the list is followed by the target's
 * GainedSelection, which calls back AddOutlineHandle or AddSizingHandle, and each removal by
 * LostSelection, which calls RemoveHandles. Handles come from and go back to a pool in the
 * globals, and while in use each one is held both in m_handles and in the view's object list.
 */
#include <diagram/diagram.h>

IMPLEMENT_DYNCREATE(CGoSelection, CObject)

namespace
{
// The resize cursor of a handle spot (indexes of the globals' table).
int CursorForSpot(int nSpot)
{
    // Maps a handle's spot to a cursor index: opposite corners share one cursor, opposite sides
    // share another, and any spot not listed gets 0.
    switch (nSpot)
    {
    case kGoSpotCenter: return 5;
    case kGoSpotTopLeft:
    case kGoSpotBottomRight: return 7;
    case kGoSpotTopCenter:
    case kGoSpotBottomCenter: return 10;
    case kGoSpotTopRight:
    case kGoSpotBottomLeft: return 8;
    case kGoSpotRightMiddle:
    case kGoSpotLeftMiddle: return 9;
    default: return 0;
    }
}

const int kOutlineMargin = 5;
const int kOutlinePenWidth = 4;
}  // namespace

CGoSelection::~CGoSelection()
{
    // The view deletes its view objects, the handles among them.
    m_handles.RemoveAll();
}

CGoObject* CGoSelection::SelectObject(CGoObject* pObject)
{
    // Clearing first makes the new target the only and primary member, so the handles
    // GainedSelection makes after AddHead take the primary colour.
    Deselect(NULL);
    // The list holds the object pObject hands selection to, which may differ from pObject itself.
    CGoObject* pTarget = pObject->GetSelectionObject();
    m_objects.AddHead(pTarget);
    pTarget->GainedSelection(this);
    return GetPrimary();
}

CGoObject* CGoSelection::AddObject(CGoObject* pObject)
{
    // An object already selected, itself or through its selection object, stays where it is and
    // keeps its handles.
    if (IsSelected(pObject))
        return pObject;
    CGoObject* pTarget = pObject->GetSelectionObject();
    // Added at the tail, so it is primary only when the selection was empty; then ColorFor finds
    // it at the head and its handles take the primary colour.
    m_objects.AddTail(pTarget);
    pTarget->GainedSelection(this);
    return m_objects.IsEmpty() ? NULL : pTarget;
}

void CGoSelection::ToggleObject(CGoObject* pObject)
{
    CGoObject* pTarget = pObject->GetSelectionObject();
    // Searches for the target rather than pObject, so toggling any part whose selection object is
    // selected removes that object.
    POSITION pos = m_objects.Find(pTarget);
    if (pos == NULL)
    {
        m_objects.AddTail(pTarget);
        pTarget->GainedSelection(this);
        return;
    }
    // Taken before the removal, because afterwards the head is already the next object.
    BOOL bWasPrimary = pos == m_objects.GetHeadPosition();
    m_objects.RemoveAt(pos);
    pTarget->LostSelection(this);
    if (bWasPrimary && !m_objects.IsEmpty())
    {
        // Its handles come back in the primary colour.
        CGoObject* pPrimary = GetPrimary();
        // Dropping and remaking the handles reruns ColorFor now that this object is at the head.
        pPrimary->LostSelection(this);
        pPrimary->GainedSelection(this);
    }
}

void CGoSelection::Deselect(CGoObject* pObject)
{
    // NULL empties the selection, taking each object off the head and then dropping its handles.
    if (pObject == NULL)
    {
        while (!m_objects.IsEmpty())
            static_cast<CGoObject*>(m_objects.RemoveHead())->LostSelection(this);
        return;
    }
    // An object not in the list is ignored, so deselecting twice does nothing the second time.
    POSITION pos = m_objects.Find(pObject);
    if (pos == NULL)
        return;
    m_objects.RemoveAt(pos);
    pObject->LostSelection(this);
}

BOOL CGoSelection::IsSelected(CGoObject* pObject) const
{
    if (pObject == NULL)
        return FALSE;
    // A match on the object's selection object also counts, and that lookup is skipped when the
    // object is its own selection object.
    if (m_objects.Find(pObject) != NULL)
        return TRUE;
    CGoObject* pTarget = pObject->GetSelectionObject();
    return pTarget != pObject && m_objects.Find(pTarget) != NULL;
}

CGoObject* CGoSelection::GetPrimary() const
{
    return m_objects.IsEmpty() ? NULL : static_cast<CGoObject*>(m_objects.GetHead());
}

void CGoSelection::HideHandles(CGoObject* pObject)
{
    if (pObject != NULL)
    {
        pObject->HideSelectionHandles(this);
        return;
    }
    // NULL covers every selected object; a given object is passed on without checking that it is
    // selected, unlike ShowHandles.
    for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
        static_cast<CGoObject*>(m_objects.GetNext(pos))->HideSelectionHandles(this);
}

void CGoSelection::ShowHandles(CGoObject* pObject)
{
    if (pObject != NULL)
    {
        // Only a selected object gets its handles back, so asking for an unselected one shows
        // nothing.
        if (IsSelected(pObject))
            pObject->ShowSelectionHandles(this);
        return;
    }
    for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
        static_cast<CGoObject*>(m_objects.GetNext(pos))->ShowSelectionHandles(this);
}

void CGoSelection::SetHandlesVisible(CGoObject* pObject, BOOL bVisible)
{
    // Flips visibility in place, leaving the handles in both lists, whereas
    // CGoObject::HideSelectionHandles removes them.
    for (POSITION pos = m_handles.GetHeadPosition(); pos != NULL;)
    {
        CGoHandle* pHandle = static_cast<CGoHandle*>(m_handles.GetNext(pos));
        if (pHandle->GetTarget() == pObject)
            pHandle->SetVisible(bVisible);
    }
}

void CGoSelection::DeleteSelectedObjects()
{
    while (!m_objects.IsEmpty())
    {
        // Out of the selection before it goes (an object outside any
        // document sends no hint 5 that would take it out).
        CGoObject* pPrimary = GetPrimary();
        // Deselecting first sends the handles that point at this object back to the pool before
        // the object is deleted.
        Deselect(pPrimary);
        delete pPrimary;
    }
}

COLORREF CGoSelection::ColorFor(CGoObject* pObject) const
{
    // The colour depends on whether the object is at the head when the handle is made, which is
    // why ToggleObject remakes the handles of a new head.
    return pObject == GetPrimary() ? GoGlobals().m_crPrimarySelection : GoGlobals().m_crOtherSelection;
}

CGoHandle* CGoSelection::AddOutlineHandle(CGoObject* pObject)
{
    // The bounding box grown by kOutlineMargin on every side; top is raised and bottom lowered
    // because top is the larger logical y here.
    CRect rect = pObject->GetBoundingRect();
    rect.left -= kOutlineMargin;
    rect.top += kOutlineMargin;
    rect.right += kOutlineMargin;
    rect.bottom -= kOutlineMargin;
    // A pooled handle is reused when one is available; the settings below override what it held
    // before.
    CGoHandle* pHandle = GoGlobals().TakePooledHandle();
    if (pHandle != NULL)
        pHandle->Reuse(rect, 0);
    else
        pHandle = new CGoHandle(rect, 0);
    // Spot 0 and not selectable: the outline marks the selection and offers no resize point.
    pHandle->SetSelectable(FALSE);
    pHandle->SetFlag(kGoVisible, TRUE);
    pHandle->SetSpot(0);
    pHandle->SetTarget(pObject);
    pHandle->SetPenKind(kGoCustomKind);
    pHandle->SetPenColor(ColorFor(pObject));
    pHandle->SetPenWidth(kOutlinePenWidth);
    pHandle->SetBrushKind(NULL_BRUSH);
    AddHandle(pHandle);
    return pHandle;
}

CGoHandle* CGoSelection::AddSizingHandle(CGoObject* pObject, int x, int y, int nSpot, BOOL bFilled)
{
    // Builds a square of device pixels around the point, from 2 before it to 3 after, and maps it
    // back, so a handle has the same screen size at every zoom. Example: device point (100, 100)
    // gives corners (98, 98) and (103, 103).
    CPoint device = m_pView->LPtoDP(CPoint(x, y));
    CPoint topLeft = m_pView->DPtoLP(CPoint(device.x - 2, device.y - 2));
    CPoint bottomRight = m_pView->DPtoLP(CPoint(device.x + 3, device.y + 3));
    CRect rect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
    int nCursor = CursorForSpot(nSpot);
    CGoHandle* pHandle = GoGlobals().TakePooledHandle();
    if (pHandle != NULL)
        pHandle->Reuse(rect, nCursor);
    else
        pHandle = new CGoHandle(rect, nCursor);
    pHandle->SetFlag(kGoVisible, TRUE);
    pHandle->SetTarget(pObject);
    pHandle->SetSpot(nSpot);
    // Spot 0 makes a handle that can't be picked; every other spot is selectable.
    pHandle->SetSelectable(nSpot != 0);
    pHandle->SetPenKind(kGoCustomKind);
    pHandle->SetPenColor(GoGlobals().m_crHandleOutline);
    pHandle->SetPenWidth(1);
    // Filled handles take the selection colour from ColorFor; unfilled ones show only the outline
    // pen.
    if (bFilled)
    {
        pHandle->SetBrushKind(kGoCustomKind);
        pHandle->SetBrushColor(ColorFor(pObject));
    }
    else
        pHandle->SetBrushKind(NULL_BRUSH);
    AddHandle(pHandle);
    return pHandle;
}

void CGoSelection::AddHandle(CGoHandle* pHandle)
{
    // The handle goes into both lists, and RemoveHandles takes it out of both.
    m_handles.AddHead(pHandle);
    m_pView->AddViewObject(pHandle);
}

void CGoSelection::RemoveHandles(CGoObject* pObject)
{
    for (POSITION pos = m_handles.GetHeadPosition(); pos != NULL;)
    {
        // GetNext moves pos on, so the handle's own position is saved for RemoveAt, and pos stays
        // valid after the removal.
        POSITION at = pos;
        CGoHandle* pHandle = static_cast<CGoHandle*>(m_handles.GetNext(pos));
        if (pHandle->GetTarget() != pObject)
            continue;
        m_handles.RemoveAt(at);
        m_pView->RemoveViewObject(pHandle);
        // Cleared before pooling so a pooled handle keeps no pointer to an object that may be
        // deleted next.
        pHandle->SetTarget(NULL);
        GoGlobals().PoolHandle(pHandle);
    }
}

void CGoObject::GainedSelection(CGoSelection* pSelection)
{
    // An object that can't be resized gets only the outline handle.
    if (!IsResizable())
    {
        pSelection->AddOutlineHandle(this);
        return;
    }
    // Four filled corner handles always, then four side handles unless kGoCornerHandlesOnly is
    // set.
    static const int kCorners[] = { kGoSpotTopLeft, kGoSpotTopRight, kGoSpotBottomRight, kGoSpotBottomLeft };
    static const int kSides[] = { kGoSpotTopCenter, kGoSpotRightMiddle, kGoSpotBottomCenter, kGoSpotLeftMiddle };
    for (int nSpot : kCorners)
    {
        CPoint point = GetSpotLocation(nSpot);
        pSelection->AddSizingHandle(this, point.x, point.y, nSpot, TRUE);
    }
    if (m_wFlags & kGoCornerHandlesOnly)
        return;
    for (int nSpot : kSides)
    {
        CPoint point = GetSpotLocation(nSpot);
        pSelection->AddSizingHandle(this, point.x, point.y, nSpot, TRUE);
    }
}

void CGoObject::LostSelection(CGoSelection* pSelection)
{
    pSelection->RemoveHandles(this);
}

void CGoObject::HideSelectionHandles(CGoSelection* pSelection)
{
    pSelection->RemoveHandles(this);
}

void CGoStroke::GainedSelection(CGoSelection* pSelection)
{
    if (!IsResizable())
    {
        pSelection->AddOutlineHandle(this);
        return;
    }
    // One handle per point, with spot kGoFirstPointSpot + i, which CGoStroke::DoResize turns back
    // into the point index.
    for (int i = 0; i < GetNumPoints(); i++)
    {
        CPoint point = GetPoint(i);
        pSelection->AddSizingHandle(this, point.x, point.y, kGoFirstPointSpot + i, TRUE);
    }
}
