// The mouse gestures of CGoView: one state machine in m_nMouseState.
#include <diagram/diagram.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

namespace
{
// Distance kept from the extent's edges when a drop point lies outside the document.
const int kDropMargin = 15;  // a drop outside the extent lands this far inside
// Cursor shown when the target view accepts the objects but draws no feedback.
const int kDropCursor = 6;

// Moves an object by (dx, dy), whatever point its SetLocation places.
void MoveObjectBy(CGoObject* pObject, int dx, int dy)
{
    CRect rect = pObject->GetBoundingRect();
    rect.OffsetRect(dx, dy);
    pObject->SetBoundingRect(rect);
}
}  // namespace

template <class Fn>
void CGoView::WithMouse(CPoint point, Fn fn)
{
    // OnPrepareDC applies the view's mapping and scroll origin, so DPtoLP gives document
    // coordinates. The DC lives only while fn runs.
    CClientDC dc(this);
    OnPrepareDC(&dc);
    CPoint logical = point;
    dc.DPtoLP(&logical);
    m_ptLastDevice = point;
    fn(&dc, logical);
}

void CGoView::OnLButtonDown(UINT nFlags, CPoint point)
{
    m_bFeedbackShown = FALSE;
    m_bEditorEnded = FALSE;
    m_bFirstStep = TRUE;
    // The key flags at the press are kept for DropToOtherView, which hands them to the target when
    // the button goes up.
    m_nKeyFlagsAtPress = nFlags;
    WithMouse(point, [&](CDC* pDC, CPoint l) { DoLButtonDown(nFlags, point.x, point.y, l.x, l.y, pDC); });
}

void CGoView::OnMouseMove(UINT nFlags, CPoint point)
{
    WithMouse(point, [&](CDC* pDC, CPoint l) { DoMouseMove(nFlags, point.x, point.y, l.x, l.y, pDC); });
}

void CGoView::OnLButtonUp(UINT nFlags, CPoint point)
{
    WithMouse(point, [&](CDC* pDC, CPoint l) { DoLButtonUp(nFlags, point.x, point.y, l.x, l.y, pDC); });
    // Cleared after the handler so no gesture starts with the previous one's object.
    m_pTracked = NULL;
}

void CGoView::CallClickChain(CGoObject* pObject, BOOL (CGoObject::*pHook)(UINT, CPoint, CPoint, CDC*, CView*),
                             UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC)
{
    // Bubbles from the object up through its parents and stops at the first hook that returns
    // TRUE. For a port inside a node, if the port returns FALSE and the node returns TRUE, the
    // chain ends at the node.
    for (CGoObject* pAt = pObject; pAt != NULL; pAt = pAt->GetParent())
        if ((pAt->*pHook)(nFlags, ptDevice, ptLogical, pDC, this))
            return;
}

void CGoView::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    WithMouse(point, [&](CDC* pDC, CPoint l) {
        for (CGoObject* pAt = PickObject(pDC, l.x, l.y, FALSE); pAt != NULL; pAt = pAt->GetParent())
            if (pAt->OnLButtonDblClk(nFlags, point, l, pDC, this))
                return;
        // Reached when no object or parent handled the double click, and also when nothing was
        // picked.
        OnBackgroundDblClk(nFlags, point.x, point.y, l.x, l.y, pDC);
    });
}

BOOL CGoView::OnBackgroundDblClk(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    (void)nFlags, (void)xDevice, (void)yDevice, (void)x, (void)y, (void)pDC;
    return FALSE;
}

void CGoView::OnMouseOverBackground(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    (void)nFlags, (void)xDevice, (void)yDevice, (void)x, (void)y, (void)pDC;
}

void CGoView::OnRButtonDown(UINT nFlags, CPoint point)
{
    m_bFeedbackShown = FALSE;
    m_bFirstStep = FALSE;
    m_bEditorEnded = FALSE;
    m_nKeyFlagsAtPress = nFlags;
    WithMouse(point, [&](CDC* pDC, CPoint l) { DoRButtonDown(nFlags, point.x, point.y, l.x, l.y, pDC); });
}

void CGoView::OnRButtonUp(UINT nFlags, CPoint point)
{
    // The state is set idle before dispatching, so no left-button gesture stays active after a
    // right release.
    m_nMouseState = kGoMouseIdle;
    WithMouse(point, [&](CDC* pDC, CPoint l) { DoRButtonUp(nFlags, point.x, point.y, l.x, l.y, pDC); });
    m_pTracked = NULL;
}

void CGoView::DoRButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    if (!m_bEditorEnded)
        m_pTracked = PickObject(pDC, x, y, TRUE);
    // Capture is taken only when something was picked, so DoRButtonUp ignores releases after a
    // press on the background.
    if (m_pTracked != NULL)
    {
        SetCapture();
        m_pTracked->OnRButtonDown(nFlags, CPoint(xDevice, yDevice), CPoint(x, y), pDC, this);
        UpdateWindow();
    }
    m_nMouseState = kGoMouseIdle;
}

void CGoView::DoRButtonUp(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    if (GetCapture() != this)
        return;
    if (m_pTracked != NULL)
    {
        CPoint device(xDevice, yDevice), logical(x, y);
        // SelectObject returns the object that actually becomes selected. It is asked again after
        // the OnRButtonUp chain, which may have changed the selection, so OnRClick reaches the
        // current target.
        CGoObject* pTarget = m_pSelection->SelectObject(m_pTracked);
        CallClickChain(pTarget, &CGoObject::OnRButtonUp, nFlags, device, logical, pDC);
        pTarget = m_pSelection->SelectObject(m_pTracked);
        CallClickChain(pTarget, &CGoObject::OnRClick, nFlags, device, logical, pDC);
    }
    m_nMouseState = kGoMouseIdle;
    ReleaseCapture();
}

// ---------------------------------------------------------------------------
// Button down, moves, button up

void CGoView::DoLButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    // A press while the editor is open only ends the editing.
    if (m_pEditor != NULL)
        EndEdit();
    // If ending the edit set m_bEditorEnded, this press does nothing more.
    if (m_bEditorEnded)
        return;
    m_nSelectionDepth = 0;
    m_ptAnchor = m_ptLast = CPoint(x, y);
    // 0xFFFF means no scroll direction was seen, so CheckAutoScroll restarts its delay on the
    // first edge contact.
    m_nLastScrollCode = 0xFFFF;
    m_bOutlineDrawn = FALSE;
    m_gestureStart.clear();
    // In zoom-box mode the press starts a box with the visible rect's aspect. The outline that
    // followed the cursor is XOR-erased first.
    if (m_nMouseState == kGoMouseZoomBox)
    {
        if (m_bZoomOutlineDrawn)
            DrawXorRect(pDC, m_rectZoomOutline);
        m_bZoomOutlineDrawn = FALSE;
        SetCapture();
        TrackDragRect(pDC, x, y, x, y, &m_rectZoomVisible);
        return;
    }
    if (CGoHandle* pHandle = PickHandle(pDC, x, y))
    {
        SetCapture();
        m_nHandleSpot = pHandle->GetSpot();
        m_pTracked = pHandle->GetTarget();
        m_nMouseState = kGoMouseResizing;
        // m_nMouseState must already be kGoMouseResizing so that SaveGestureStart records only the
        // tracked object.
        SaveGestureStart();
        BeginSelectionUpdate();
        UpdateWindow();
        // The button-down call seeds m_rectTracking from the object's current bounds.
        ResizeObject(pDC, x, y, WM_LBUTTONDOWN);
        return;
    }
    CGoPort* pPort = PickPort(pDC, x, y);
    // A port whose links cannot start here falls through to ordinary object picking.
    if (pPort != NULL && StartLinkDrag(pPort, x, y))
        return;
    m_pTracked = PickObject(pDC, x, y, TRUE);
    if (m_pTracked != NULL)
    {
        SetCapture();
        // An object that returns TRUE tracks the press itself; otherwise the press waits to see
        // whether it is a click or a move.
        if (!m_pTracked->OnLButtonDown(nFlags, CPoint(xDevice, yDevice), CPoint(x, y), pDC, this))
            m_nMouseState = kGoMousePressed;
        else
        {
            m_nMouseState = kGoMouseObjectTracks;
            m_bPressedInside = TRUE;
            UpdateWindow();
        }
        return;
    }
    if (!(nFlags & MK_SHIFT))
        ClearSelection();
    // Clearing the selection can end an edit as well, and then no rubber band starts.
    if (m_bEditorEnded)
        return;
    UpdateWindow();
    SetCapture();
    m_nMouseState = kGoMouseRubberBand;
    // A zero-size band drawn now is XOR-erased by the first mouse move.
    TrackDragRect(pDC, x, y, x, y, NULL);
}

void CGoView::DoMouseMove(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    CPoint device(xDevice, yDevice), logical(x, y);
    // Without capture no gesture is under way, and the move only reports hovering: view objects
    // first, then document objects and their parents, then the background.
    if (GetCapture() != this)
    {
        if (m_nMouseState == kGoMouseZoomBox)
        {
            FollowZoomOutline(pDC, x, y);
            return;
        }
        if (CGoObject* pViewObject = PickViewObject(pDC, x, y, FALSE))
        {
            pViewObject->OnMouseOver(nFlags, device, logical, pDC, this);
            return;
        }
        CGoObject* pObject = PickObject(pDC, x, y, FALSE);
        if (pObject != NULL)
        {
            CallClickChain(pObject, &CGoObject::OnMouseOver, nFlags, device, logical, pDC);
            return;
        }
        GoGlobals().SetCursor(0);
        OnMouseOverBackground(nFlags, xDevice, yDevice, x, y, pDC);
        return;
    }
    switch (m_nMouseState)
    {
    case kGoMousePressed:
    {
        if (m_pTracked == NULL)
            break;
        // A move within kGoClickSlop of the press in both axes leaves the press a click candidate.
        if (std::abs(x - m_ptAnchor.x) <= kGoClickSlop && std::abs(y - m_ptAnchor.y) <= kGoClickSlop)
            break;
        CGoObject* pTarget;
        // Shift adds to the selection; an object already selected moves with the selection as it
        // is; any other object becomes the only selection.
        if (nFlags & MK_SHIFT)
            pTarget = m_pSelection->AddObject(m_pTracked);
        else if (m_pSelection->IsSelected(m_pTracked))
            pTarget = m_pTracked->GetSelectionObject();
        else
            pTarget = m_pSelection->SelectObject(m_pTracked);
        m_pTracked = pTarget;
        if (pTarget == NULL)
            break;
        // The grab offset keeps the pressed point under the cursor for the whole move.
        m_ptGrabOffset = m_ptAnchor - m_pTracked->GetLocation();
        m_nMouseState = kGoMouseMoving;
        // With the state now moving, SaveGestureStart records the whole selection so a cancel can
        // restore it.
        SaveGestureStart();
        BeginSelectionUpdate();
        UpdateWindow();
    }
        // A move past the slop moves at once.
        [[fallthrough]];
    case kGoMouseMoving:
        // Holding Control switches the gesture to dragging into another view, and it stays that
        // way until the release.
        if (nFlags & MK_CONTROL)
        {
            DragToOtherView(pDC, xDevice, yDevice, x, y, WM_MOUSEMOVE);
            m_nMouseState = kGoMouseDragOut;
        }
        else
        {
            DragSelection(pDC, xDevice, yDevice, x, y, WM_MOUSEMOVE, TRUE);
            UpdateWindow();
        }
        if (m_pTracked != NULL && (m_pTracked->GetFlags() & kGoRegrabOffset))
            m_ptGrabOffset = logical - m_pTracked->GetLocation();
        break;
    case kGoMouseDragOut: DragToOtherView(pDC, xDevice, yDevice, x, y, WM_MOUSEMOVE); break;
    case kGoMouseResizing: ResizeObject(pDC, x, y, WM_MOUSEMOVE); break;
    case kGoMouseLinkFrom:
    case kGoMouseLinkTo:
    {
        CheckAutoScroll(xDevice, yDevice);
        BOOL bFrom = m_nMouseState == kGoMouseLinkFrom;
        // With no port nearby, the temporary port follows the cursor with a center spot. A new
        // nearest port snaps it to that port's link point and spot; an unchanged candidate is not
        // set again.
        CGoPort* pNearest = PickNearestPort(pDC, x, y, -1);
        if (pNearest == NULL)
        {
            m_pTempPort->SetLocation(x, y);
            if (bFrom)
                m_pTempPort->SetToSpot(kGoPortCenter);
            else
                m_pTempPort->SetFromSpot(kGoPortCenter);
        }
        else if (pNearest != m_pCandidatePort)
        {
            if (bFrom)
            {
                m_pTempPort->SetToSpot(pNearest->GetToSpot());
                m_pTempPort->SetLocation(pNearest->GetToLinkPoint());
            }
            else
            {
                m_pTempPort->SetFromSpot(pNearest->GetFromSpot());
                m_pTempPort->SetLocation(pNearest->GetFromLinkPoint());
            }
        }
        m_pCandidatePort = pNearest;
        break;
    }
    case kGoMouseRubberBand:
    case kGoMouseZoomBox:
    {
        const CRect* pAspect = m_nMouseState == kGoMouseZoomBox ? &m_rectZoomVisible : NULL;
        // The first call XOR-erases the band drawn at m_ptLast, and the second draws it at the
        // cursor.
        TrackDragRect(pDC, m_ptAnchor.x, m_ptAnchor.y, m_ptLast.x, m_ptLast.y, pAspect);
        TrackDragRect(pDC, m_ptAnchor.x, m_ptAnchor.y, x, y, pAspect);
        break;
    }
    case kGoMouseObjectTracks:
        if (m_pTracked != NULL && TrackPressedInside(nFlags, device, logical, pDC))
            UpdateWindow();
        break;
    default: break;
    }
    // Updated for every captured state because the next move erases feedback drawn at this point.
    m_ptLast = logical;
}

void CGoView::DoLButtonUp(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    if (GetCapture() != this)
        return;
    CPoint device(xDevice, yDevice), logical(x, y);
    switch (m_nMouseState)
    {
    case kGoMousePressed:
        if (m_pTracked == NULL)
            break;
        // Shift or Control toggles the object in the selection instead of clicking it.
        if (nFlags & (MK_SHIFT | MK_CONTROL))
            m_pSelection->ToggleObject(m_pTracked);
        else
            CallClickChain(m_pSelection->SelectObject(m_pTracked), &CGoObject::OnClick, nFlags, device, logical,
                           pDC);
        break;
    case kGoMouseResizing:
        ResizeObject(pDC, x, y, WM_LBUTTONUP);
        NotifyEndMove();
        EndSelectionUpdate();
        break;
    case kGoMouseMoving:
        DragSelection(pDC, xDevice, yDevice, x, y, WM_LBUTTONUP, TRUE);
        NotifyEndMove();
        EndSelectionUpdate();
        // A port that was dragged does not stay selected.
        if (m_pTracked != NULL && m_pTracked->IsKindOf(RUNTIME_CLASS(CGoPort)))
            ClearSelection();
        break;
    case kGoMouseDragOut:
        DragToOtherView(pDC, xDevice, yDevice, x, y, WM_LBUTTONUP);
        EndSelectionUpdate();
        break;
    case kGoMouseLinkFrom:
    case kGoMouseLinkTo: EndLinkGesture(pDC, x, y, FALSE); break;
    case kGoMouseRubberBand:
        TrackDragRect(pDC, m_ptAnchor.x, m_ptAnchor.y, m_ptLast.x, m_ptLast.y, NULL);
        // A band with no size counts as a click on the background. Otherwise the rect is built
        // with top as the larger y, as logical y grows upward.
        if (m_ptLast != m_ptAnchor)
            SelectInRect(CRect(std::min(m_ptAnchor.x, m_ptLast.x), std::max(m_ptAnchor.y, m_ptLast.y),
                               std::max(m_ptAnchor.x, m_ptLast.x), std::min(m_ptAnchor.y, m_ptLast.y)));
        else
            OnBackgroundClick(m_ptLast.x, m_ptLast.y);
        break;
    case kGoMouseObjectTracks:
        if (m_pTracked == NULL)
            break;
        TrackPressedInside(nFlags, device, logical, pDC);
        UpdateWindow();
        m_pTracked->OnLButtonUp(nFlags, device, logical, pDC, this);
        break;
    case kGoMouseZoomBox:
        // Redrawing with the same arguments erases the last box and sets m_rectRubber to its
        // aspect-corrected corners, which ZoomBoxToRect then uses.
        TrackDragRect(pDC, m_ptAnchor.x, m_ptAnchor.y, m_ptLast.x, m_ptLast.y, &m_rectZoomVisible);
        if (m_ptLast != m_ptAnchor)
            ZoomBoxToRect(m_rectRubber);
        else
            ZoomBoxToPoint(m_ptAnchor.x, m_ptAnchor.y);
        break;
    default: break;
    }
    // Every release ends the gesture, whatever state it was in.
    m_gestureStart.clear();
    m_nMouseState = kGoMouseIdle;
    ReleaseCapture();
}

BOOL CGoView::TrackPressedInside(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC)
{
    // Returns TRUE only when the cursor crosses the tracked object's edge, so OnMouseMoveInside
    // and OnMouseMoveOutside fire once per crossing.
    BOOL bInside = PickObject(pDC, ptLogical.x, ptLogical.y, TRUE) == m_pTracked;
    if (bInside == m_bPressedInside)
        return FALSE;
    if (bInside)
        m_pTracked->OnMouseMoveInside(nFlags, ptDevice, ptLogical, pDC, this);
    else
        m_pTracked->OnMouseMoveOutside(nFlags, ptDevice, ptLogical, pDC, this);
    m_bPressedInside = bInside;
    return TRUE;
}

BOOL CGoView::EndTracking(UINT nFlags, int xDevice, int yDevice)
{
    (void)nFlags;
    // Returns FALSE when there is nothing to cancel. Without capture, only a zoom box waiting for
    // its first press is ended, with the saved zoom restored.
    if (GetCapture() != this)
    {
        // Between the presses of the zoom box: leave it as it was.
        if (m_nMouseState != kGoMouseZoomBox)
            return FALSE;
        WithMouse(CPoint(xDevice, yDevice), [&](CDC* pDC, CPoint) {
            if (m_bZoomOutlineDrawn)
                DrawXorRect(pDC, m_rectZoomOutline);
            m_bZoomOutlineDrawn = FALSE;
        });
        EndZoomBox(TRUE);
        return TRUE;
    }
    WithMouse(CPoint(xDevice, yDevice), [&](CDC* pDC, CPoint l) {
        switch (m_nMouseState)
        {
        // A cancelled resize erases its outline and puts back the saved bounds and font height.
        case kGoMouseResizing:
            if (m_bOutlineDrawn)
                DrawXorRect(pDC, m_rectTracking);
            RestoreGestureStart();
            EndSelectionUpdate();
            break;
        case kGoMouseMoving:
            RestoreGestureStart();
            OnLiveDragEnd();
            EndSelectionUpdate();
            break;
        case kGoMouseDragOut:
            if (m_bFeedbackShown && m_pFeedbackView != NULL)
                m_pFeedbackView->HideDropFeedback(this, m_pDragRect, m_ptFeedbackScreen.x, m_ptFeedbackScreen.y);
            m_bFeedbackShown = FALSE;
            GoGlobals().SetCursor(0);
            EndSelectionUpdate();
            break;
        case kGoMouseLinkFrom:
        case kGoMouseLinkTo: EndLinkGesture(pDC, l.x, l.y, TRUE); break;
        case kGoMouseRubberBand: TrackDragRect(pDC, m_ptAnchor.x, m_ptAnchor.y, m_ptLast.x, m_ptLast.y, NULL); break;
        case kGoMouseObjectTracks:
            if (m_pTracked == NULL)
                break;
            if (m_bPressedInside)
                m_pTracked->OnMouseMoveOutside(0, CPoint(xDevice, yDevice), l, pDC, this);
            m_bPressedInside = FALSE;
            UpdateWindow();
            m_pTracked->OnLButtonUp(0, CPoint(xDevice, yDevice), l, pDC, this);
            break;
        case kGoMouseZoomBox:
            TrackDragRect(pDC, m_ptAnchor.x, m_ptAnchor.y, m_ptLast.x, m_ptLast.y, &m_rectZoomVisible);
            EndZoomBox(TRUE);
            break;
        default: break;
        }
    });
    m_gestureStart.clear();
    m_nMouseState = kGoMouseIdle;
    m_pTracked = NULL;
    ReleaseCapture();
    return TRUE;
}

void CGoView::SaveGestureStart()
{
    m_gestureStart.clear();
    auto save = [&](CGoObject* pObject) {
        CGoText* pText = DYNAMIC_DOWNCAST(CGoText, pObject);
        // Non-text objects store a font height of 0, which RestoreGestureStart never uses.
        m_gestureStart.push_back({ pObject, pObject->GetBoundingRect(), pText != NULL ? pText->GetFontHeight() : 0 });
    };
    if (m_nMouseState == kGoMouseResizing)
    {
        if (m_pTracked != NULL)
            save(m_pTracked);
        return;
    }
    for (POSITION pos = m_pSelection->GetHeadPosition(); pos != NULL;)
        save(m_pSelection->GetNext(pos));
}

void CGoView::RestoreGestureStart()
{
    for (const SavedRect& saved : m_gestureStart)
    {
        // A text resizes by its font height: the old height comes back
        // first, and the text measures itself to its old size.
        if (CGoText* pText = DYNAMIC_DOWNCAST(CGoText, saved.pObject))
            pText->SetFontHeight(saved.nFontHeight);
        // Set after the font height, so the restored size is what remains.
        saved.pObject->SetBoundingRect(saved.rect);
    }
    m_gestureStart.clear();
}

// ---------------------------------------------------------------------------
// Moving and resizing

void CGoView::DragSelection(CDC* pDC, int xDevice, int yDevice, int x, int y, UINT nMessage, BOOL bAutoScroll)
{
    (void)pDC;
    if (m_pTracked == NULL)
        return;
    CPoint location = m_pTracked->GetLocation();
    // dx and dy bring location plus grab offset to the cursor: location (100, -100), offset (10,
    // -5) and cursor (150, -130) give dx=40, dy=-25.
    int dx = x - location.x - m_ptGrabOffset.x;
    int dy = y - location.y - m_ptGrabOffset.y;
    if (bAutoScroll)
        CheckAutoScroll(xDevice, yDevice);
    CSize extent = GetGoDocument()->GetExtent();
    // Inside the document extent, where y is negative, each step moves the selection. Outside it
    // only the button-up moves it.
    if (x > 0 && y < 0 && x < extent.cx && std::abs(y) < extent.cy)
    {
        MoveSelection(dx, dy, x, y, nMessage);
        return;
    }
    if (nMessage != WM_LBUTTONUP)
        return;
    if (x < 0)
        x = kDropMargin;
    if (y > 0)
        y = -kDropMargin;
    if (x > extent.cx)
        x = extent.cx - kDropMargin;
    if (std::abs(y) > extent.cy)
        y = kDropMargin - extent.cy;
    MoveSelection(dx, dy, x, y, nMessage);
}

void CGoView::MoveSelection(int dx, int dy, int x, int y, UINT nMessage)
{
    (void)x, (void)y, (void)nMessage;
    for (POSITION pos = m_pSelection->GetHeadPosition(); pos != NULL;)
    {
        CGoObject* pObject = m_pSelection->GetNext(pos);
        if (pObject->IsMovable())
            MoveObjectBy(pObject, dx, dy);
    }
}

void CGoView::NotifyEndMove()
{
    for (POSITION pos = m_pSelection->GetHeadPosition(); pos != NULL;)
        m_pSelection->GetNext(pos)->OnEndMove();
}

void CGoView::ResizeObject(CDC* pDC, int x, int y, UINT nMessage)
{
    if (m_pTracked == NULL || !m_pTracked->IsResizable())
        return;
    if (nMessage == WM_LBUTTONDOWN)
        m_rectTracking = m_pTracked->GetBoundingRect();
    CRect previous = m_rectTracking;
    // DoResize returns TRUE when it shows the new size as an outline in m_rectTracking. The old
    // outline is erased except on the first step and the new one drawn except on the last;
    // otherwise the object resized itself and the window is repainted.
    if (m_pTracked->DoResize(pDC, this, m_rectTracking, x, y, m_nHandleSpot, nMessage, kGoMinResize, kGoMinResize))
    {
        if (nMessage != WM_LBUTTONDOWN)
            DrawXorRect(pDC, previous);
        if (nMessage != WM_LBUTTONUP)
            DrawXorRect(pDC, m_rectTracking);
        // Kept so EndTracking knows whether an outline must be erased.
        m_bOutlineDrawn = nMessage != WM_LBUTTONUP;
    }
    else
        UpdateWindow();
}

// ---------------------------------------------------------------------------
// Drawing links

BOOL CGoView::StartLinkDrag(CGoPort* pPort, int x, int y)
{
    // Returns FALSE with no state changed, so DoLButtonDown goes on to pick an object.
    if (!pPort->AreLinksEnabled())
        return FALSE;
    // When the port can both start and end links, the link is drawn from it.
    BOOL bFrom = CanLinkFrom(pPort);
    if (!bFrom && !CanLinkTo(pPort))
        return FALSE;
    SetCapture();
    m_pSourcePort = pPort;
    // The temporary port and link form a view-only rubber link from the source to the cursor.
    m_pTempPort = new CGoPort(x, y, -1, kGoPortCenter, kGoPortCenter);
    if (bFrom)
    {
        m_nMouseState = kGoMouseLinkFrom;
        m_pTempLink = new CGoLink(pPort, m_pTempPort);
        // Every document port is marked by whether a link between it and the source, in this
        // direction, is valid.
        MarkLinkTargetsFrom();
    }
    else
    {
        m_nMouseState = kGoMouseLinkTo;
        m_pTempLink = new CGoLink(m_pTempPort, pPort);
        MarkLinkTargetsTo();
    }
    AddViewObject(m_pTempLink);
    m_pCandidatePort = NULL;
    return TRUE;
}

BOOL CGoView::StartRelink(CGoLink* pOld, CGoPort* pPort, int x, int y)
{
    if (!StartLinkDrag(pPort, x, y))
        return FALSE;
    // m_pRelinked is set only after StartLinkDrag succeeds, so a refused relink leaves the old
    // link alone.
    m_pRelinked = pOld;
    return TRUE;
}

void CGoView::MarkLinkTargetsFrom()
{
    CGoDocument* pDoc = GetGoDocument();
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
        if (CGoPort* pPort = DYNAMIC_DOWNCAST(CGoPort, pDoc->GetNextObject(pos)))
            pPort->SetLinkTargetMark(IsValidLink(m_pSourcePort, pPort));
}

void CGoView::MarkLinkTargetsTo()
{
    CGoDocument* pDoc = GetGoDocument();
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
        if (CGoPort* pPort = DYNAMIC_DOWNCAST(CGoPort, pDoc->GetNextObject(pos)))
            pPort->SetLinkTargetMark(IsValidLink(pPort, m_pSourcePort));
}

void CGoView::EndLinkGesture(CDC* pDC, int x, int y, BOOL bAbort)
{
    BOOL bFrom = m_nMouseState == kGoMouseLinkFrom;
    RemoveViewObject(m_pTempLink);
    delete m_pTempLink;
    m_pTempLink = NULL;
    delete m_pTempPort;
    m_pTempPort = NULL;
    CGoPort* pSource = m_pSourcePort;
    // A cancelled gesture never links, and it reports no port under the cursor to OnLinkAborted.
    CGoPort* pNearest = bAbort ? NULL : PickNearestPort(pDC, x, y, -1);
    CGoLink* pNew = NULL;
    if (pNearest != NULL && pNearest != pSource)
    {
        // The ports keep the gesture's direction: from the source in a from-drag, into it
        // otherwise.
        pNew = bFrom ? CreateLink(pSource, pNearest) : CreateLink(pNearest, pSource);
        m_pTracked = pNew;
    }
    else
    {
        CGoPort* pOther = bAbort ? NULL : PickPort(pDC, x, y);
        if (bFrom)
            OnLinkAborted(pSource, pOther);
        else
            OnLinkAborted(pOther, pSource);
    }
    m_pSourcePort = NULL;
    m_pCandidatePort = NULL;
    if (m_pRelinked != NULL)
    {
        // The old link goes only now that its replacement exists.
        CGoLink* pOld = m_pRelinked;
        m_pRelinked = NULL;
        if (pNew != NULL)
            pOld->OnDeleteRequest();
        EndSelectionUpdate();
    }
}

// ---------------------------------------------------------------------------
// Rubber band, auto-scroll

void CGoView::TrackDragRect(CDC* pDC, int ax, int ay, int cx, int cy, const CRect* pAspect)
{
    int y = cy;
    if (pAspect != NULL)
    {
        CRect aspect = *pAspect;
        aspect.NormalizeRect();
        // The width-to-height ratio of the visible rect; a zero height uses the width itself and a
        // zero ratio becomes 1.
        double ratio = aspect.Height() == 0 ? (double)aspect.Width() : (double)aspect.Width() / aspect.Height();
        if (ratio == 0)
            ratio = 1;
        int s = ax < cx ? -1 : 1;
        // Height follows width so the box keeps the ratio. With ratio 2, anchor (0, 0) and cursor
        // (100, -10), y = -50 and the box is (0, 0, 100, -50); cursor (100, 10) gives y = 50.
        y = cy > ay ? (int)(ay - (cx - ax) * s / ratio) : (int)((cx - ax) * s / ratio + ay);
    }
    CRect rect(std::min(ax, cx), std::max(ay, y), std::max(ax, cx), std::min(ay, y));
    DrawXorRect(pDC, rect);
    // Kept so the zoom box's release can zoom to exactly the drawn rect.
    m_rectRubber = rect;
}

void CGoView::DrawXorRect(CDC* pDC, const CRect& rect)
{
    CPen pen(PS_SOLID, 1, kGoXorGrey);
    CPen* pOld = pDC->SelectObject(&pen);
    // XOR drawing means the same rect drawn twice leaves the screen as it was, which all the
    // tracking feedback relies on.
    int nOldRop = pDC->SetROP2(R2_XORPEN);
    const POINT points[] = { { rect.left, rect.top },
                             { rect.right, rect.top },
                             { rect.right, rect.bottom },
                             { rect.left, rect.bottom },
                             { rect.left, rect.top } };
    // Five points close the outline back at the first corner.
    pDC->Polyline(points, 5);
    pDC->SetROP2(nOldRop);
    pDC->SelectObject(pOld);
}

void CGoView::CheckAutoScroll(int xDevice, int yDevice)
{
    CRect client;
    GetClientRect(&client);
    CRect inner = client;
    inner.DeflateRect(s_nScrollInset, s_nScrollInset);
    UINT nCode = 0xFFFF;
    CPoint point(xDevice, yDevice);
    // Scrolling happens only in the border band between the client rect and the rect shrunk by
    // s_nScrollInset.
    if (client.PtInRect(point) && !inner.PtInRect(point))
    {
        BYTE h = 0xFF, v = 0xFF;
        if (xDevice < inner.left)
            h = SB_LINEUP;
        else if (xDevice >= inner.right)
            h = SB_LINEDOWN;
        if (yDevice < inner.top)
            v = SB_LINEUP;
        else if (yDevice >= inner.bottom)
            v = SB_LINEDOWN;
        // The low byte holds the horizontal code and the high byte the vertical, with 0xFF meaning
        // no scroll on that axis. Left of the inner rect and below it gives h=SB_LINEUP (0),
        // v=SB_LINEDOWN (1), so nCode = 0x0100.
        nCode = MAKEWORD(h, v);
        // With bDoScroll FALSE, OnScroll only asks whether the scroll is possible; a direction
        // that cannot scroll counts as none.
        if (!OnScroll(nCode, 0, FALSE))
            nCode = 0xFFFF;
    }
    DWORD dwNow = ::GetTickCount();
    // A new direction restarts the timer with the first delay. Holding the same direction past it
    // scrolls one line and switches to the shorter repeat interval.
    if (nCode != m_nLastScrollCode)
    {
        m_dwScrollStart = dwNow;
        m_dwScrollDelay = s_nScrollDelay;
    }
    else if (nCode != 0xFFFF && dwNow - m_dwScrollStart > m_dwScrollDelay)
    {
        OnScroll(nCode, 0, TRUE);
        m_dwScrollStart = dwNow;
        m_dwScrollDelay = s_nScrollInterval;
    }
    m_nLastScrollCode = nCode;
}

// ---------------------------------------------------------------------------
// Dragging to another view

void CGoView::DragToOtherView(CDC* pDC, int xDevice, int yDevice, int x, int y, UINT nMessage)
{
    if (nMessage == WM_LBUTTONUP)
    {
        // The release drops the objects rather than showing feedback.
        DropToOtherView(pDC, xDevice, yDevice, x, y, WM_MOUSEMOVE);
        return;
    }
    if (m_bFirstStep)
    {
        m_bFirstStep = FALSE;
        // The drag rectangle takes the primary object's size once, at the first step of the
        // drag-out.
        if (CGoObject* pPrimary = m_pSelection->GetPrimary())
            m_pDragRect->SetSize(pPrimary->GetSize());
    }
    CPoint screen(xDevice, yDevice);
    ClientToScreen(&screen);
    CWnd* pUnder = CWnd::WindowFromPoint(screen);
    int nCursor = kGoNoDropCursor;
    // Feedback from the last step is hidden in whatever view showed it before any new feedback is
    // shown, since the cursor may now be over another view.
    if (m_bFeedbackShown && m_pFeedbackView != NULL)
        m_pFeedbackView->HideDropFeedback(this, m_pDragRect, m_ptFeedbackScreen.x, m_ptFeedbackScreen.y);
    m_bFeedbackShown = FALSE;
    CGoView* pTarget = DYNAMIC_DOWNCAST(CGoView, pUnder);
    if (pTarget != NULL && pTarget->CanAcceptObjects(this, m_pSelection->GetPrimary(), screen.x, screen.y))
    {
        // The cursor is kGoNoDropCursor where nothing accepts, kDropCursor where a view accepts
        // but shows no feedback, and 0 once feedback is shown.
        nCursor = kDropCursor;
        if (pTarget->ShowDropFeedback(this, m_pDragRect, screen.x, screen.y))
        {
            nCursor = 0;
            m_bFeedbackShown = TRUE;
            m_pFeedbackView = pTarget;
            m_ptFeedbackScreen = screen;
        }
    }
    GoGlobals().SetCursor(nCursor);
}

void CGoView::DropToOtherView(CDC* pDC, int xDevice, int yDevice, int x, int y, UINT nMessage)
{
    (void)pDC, (void)x, (void)y, (void)nMessage;
    if (m_bFeedbackShown && m_pFeedbackView != NULL)
        m_pFeedbackView->HideDropFeedback(this, m_pDragRect, m_ptFeedbackScreen.x, m_ptFeedbackScreen.y);
    m_bFeedbackShown = FALSE;
    CPoint screen(xDevice, yDevice);
    ClientToScreen(&screen);
    CGoView* pTarget = DYNAMIC_DOWNCAST(CGoView, CWnd::WindowFromPoint(screen));
    if (pTarget != NULL && pTarget->CanAcceptObjects(this, m_pSelection->GetPrimary(), screen.x, screen.y))
        pTarget->DropObjects(this, m_pSelection->GetPrimary(), screen.x, screen.y, m_nKeyFlagsAtPress);
    else
        OnDropRefused();
    GoGlobals().SetCursor(0);
}

BOOL CGoView::CanAcceptObjects(CGoView* pSource, CGoObject* pPrimary, int xScreen, int yScreen)
{
    (void)pSource, (void)pPrimary, (void)xScreen, (void)yScreen;
    return TRUE;
}

BOOL CGoView::ShowDropFeedback(CGoView* pSource, CGoRectangle* pDragRect, int xScreen, int yScreen)
{
    (void)pSource;
    CPoint point(xScreen, yScreen);
    ScreenToClient(&point);
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);
    // The drag rectangle is centered at the cursor in this view's logical coordinates and drawn
    // straight onto the window.
    pDragRect->SetSpotLocation(kGoSpotCenter, point.x, point.y);
    pDragRect->Draw(&dc);
    UpdateWindow();
    return TRUE;
}

BOOL CGoView::HideDropFeedback(CGoView* pSource, CGoRectangle* pDragRect, int xScreen, int yScreen)
{
    (void)pSource, (void)xScreen, (void)yScreen;
    // Invalidating the rectangle's bounds repaints whatever it covered.
    InvalidateLogical(pDragRect->GetBoundingRect(), TRUE);
    UpdateWindow();
    return TRUE;
}

void CGoView::DropObjects(CGoView* pSource, CGoObject* pPrimary, int xScreen, int yScreen, UINT nKeyFlags)
{
    (void)pPrimary, (void)nKeyFlags;
    CPoint point(xScreen, yScreen);
    ScreenToClient(&point);
    point = DPtoLP(point);
    CGoSelection* pSelection = pSource->GetSelection();
    for (POSITION pos = pSelection->GetHeadPosition(); pos != NULL;)
    {
        CGoObject* pTop = pSelection->GetNext(pos);
        // Each selected object is replaced by its topmost parent, so whole groups are cloned.
        while (pTop->GetParent() != NULL)
            pTop = pTop->GetParent();
        CGoObject* pClone = pTop->Clone();
        pClone->SetSpotLocation(kGoSpotCenter, point.x, point.y);
        GetGoDocument()->AddObjectTail(pClone, TRUE);
        // Each next clone lands kGoDropCascade to the right and below, as logical y grows upward.
        point.Offset(kGoDropCascade, -kGoDropCascade);
    }
}

// ---------------------------------------------------------------------------
// Zoom box

void CGoView::BeginZoomBox(BOOL bFitFirst)
{
    // A zoom box already on screen is left as it is.
    if (m_pZoomBox != NULL)
        return;
    // Scroll position, visible rect and zoom are saved before any fit, so the box shows the old
    // view and a cancel can restore it.
    m_ptZoomScroll = GetDeviceScrollPosition();
    GetVisibleRect(&m_rectZoomVisible);
    m_nZoomSaved = m_nZoom;
    if (bFitFirst)
        ZoomToFit(6);
    m_pZoomBox = new CGoRectangle(m_rectZoomVisible);
    m_pZoomBox->SetPenStyle(PS_DOT);
    m_pZoomBox->SetPenKind(kGoCustomKind);
    m_pZoomBox->SetBrushKind(NULL_BRUSH);
    AddViewObject(m_pZoomBox);
    if (m_hZoomCursor == NULL)
    {
        LPCTSTR lpszName = MAKEINTRESOURCE(kGoZoomCursorID);
        m_hZoomCursor = ::LoadCursor(AfxFindResourceHandle(lpszName, RT_GROUP_CURSOR), lpszName);
    }
    // The wait cursor shows during the full repaint, after which the zoom cursor is set.
    HCURSOR hOld = ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
    Invalidate(TRUE);
    UpdateWindow();
    ::SetCursor(hOld);
    ::SetCursor(m_hZoomCursor);
    m_bZoomOutlineDrawn = FALSE;
    // No capture is taken: between presses DoMouseMove sees the zoom state and moves the outline
    // with the cursor.
    m_nMouseState = kGoMouseZoomBox;
}

void CGoView::FollowZoomOutline(CDC* pDC, int x, int y)
{
    if (m_bZoomOutlineDrawn)
        DrawXorRect(pDC, m_rectZoomOutline);
    CRect visible = m_rectZoomVisible;
    int cx = std::abs(visible.right - visible.left), cy = std::abs(visible.top - visible.bottom);
    // The outline, sized like the saved visible rect, is centered on the cursor but kept at x ≥ 0
    // and y ≤ 0. A 400 by 300 rect at cursor (100, -50) gives (0, 0, 400, -300).
    int left = std::max(0, x - cx / 2), top = std::min(0, y + cy / 2);
    m_rectZoomOutline = CRect(left, top, left + cx, top - cy);
    DrawXorRect(pDC, m_rectZoomOutline);
    m_bZoomOutlineDrawn = TRUE;
}

void CGoView::EndZoomBox(BOOL bRestore)
{
    GoGlobals().SetCursor(0);
    if (m_pZoomBox != NULL)
    {
        RemoveViewObject(m_pZoomBox);
        delete m_pZoomBox;
        m_pZoomBox = NULL;
    }
    // The saved zoom and scroll come back only on a cancel while the box is still active.
    if (bRestore && m_nMouseState == kGoMouseZoomBox)
    {
        SetZoom(m_nZoomSaved, 0.8f);
        ScrollToPosition(m_ptZoomScroll);
    }
    m_bZoomOutlineDrawn = FALSE;
    m_nMouseState = kGoMouseIdle;
    OnZoomBoxEnded();
}

void CGoView::ZoomBoxToPoint(int x, int y)
{
    // EndZoomBox(FALSE) leaves the zoom as it is, so the saved zoom is set here before the view is
    // centered on the point with the same clamping as the outline.
    EndZoomBox(FALSE);
    SetZoom(m_nZoomSaved, 0.8f);
    int cx = std::abs(m_rectZoomVisible.right - m_rectZoomVisible.left);
    int cy = std::abs(m_rectZoomVisible.top - m_rectZoomVisible.bottom);
    ScrollToLogical(std::max(0, x - cx / 2), std::min(0, y + cy / 2));
}

void CGoView::ZoomBoxToRect(const CRect& rect)
{
    EndZoomBox(FALSE);
    ZoomToRect(rect);
}
