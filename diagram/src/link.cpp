/*
 * Connects two ports with stroked polyline links and keeps the arrowheads, bounds, selection look
 * and label of each link in step with its points. A CGoLink registers itself with both ports,
 * builds a four-point route from their link points and angles, and widens its bounds to cover the
 * arrowheads that ArrowheadPoints computes for both drawing and bounds. CGoLabeledLink replaces
 * that route with an orthogonal one that detours around the port nodes, owns one CGoLinkText, and
 * places that label after each route. CGoLinkText names its link back, so selecting or clicking
 * the label acts on the link. The link's document views provide the host calls for deleting and
 * editing links.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cmath>
#include <cstdlib>

IMPLEMENT_SERIAL(CGoLink, CGoStroke, 2)
IMPLEMENT_SERIAL(CGoLabeledLink, CGoLink, 2)
IMPLEMENT_SERIAL(CGoLinkText, CGoText, 2)

namespace
{
// Each end segment of the plain route is a third of the port-to-port distance on its axis, kept
// between these bounds. A 300-unit gap gives 100, cut to 45. A 20-unit gap gives 6, raised to 12.
const int kPlainMinEnd = 12;
const int kPlainMaxEnd = 45;
const int kLabelOffset = 10;
const int kLabelFontHeight = 50;
// Only the fallback labeled route uses this, when neither node's edge leaves a gap between them.
const int kNodeClearance = 10;  // a route around both nodes keeps this far off
const COLORREF kSelectedRed = RGB(255, 0, 0);

// Rounds half up for positive values; negative ones are truncated.
int RoundArrow(double d)
{
    int n = (int)d;
    if (d - n >= 0.5)
        n++;
    return n;
}

// The offset a route takes leaving at an angle; vertical legs are nVertical.
CPoint LeavingOffset(int nAngle, int nHorizontal, int nVertical)
{
    // Angle 0 leaves toward +x, 90 toward +y, 180 toward -x and 270 toward -y. Any other angle
    // gives a zero offset, so the route point lands on the port point itself.
    switch (nAngle)
    {
    case 0: return CPoint(nHorizontal, 0);
    case 90: return CPoint(0, nVertical);
    case 180: return CPoint(-nHorizontal, 0);
    case 270: return CPoint(0, -nVertical);
    default: return CPoint(0, 0);
    }
}
}  // namespace

// ---------------------------------------------------------------------------
// CGoLink

CGoLink::CGoLink()
{
}

// Both ports are dereferenced, so neither may be NULL. Registering with them before Route means
// each port knows this link from its first routed state.
CGoLink::CGoLink(CGoPort* pFrom, CGoPort* pTo) : CGoStroke(1), m_pFrom(pFrom), m_pTo(pTo)
{
    pFrom->AddLink(this);
    pTo->AddLink(this);
    SetMovable(FALSE);
    Route();
}

CGoLink::~CGoLink()
{
    // A link already detached by DestroyLink has NULL ports here, so the second Detach does
    // nothing.
    Detach();
}

void CGoLink::Detach()
{
    if (m_pFrom != NULL)
        m_pFrom->RemoveLink(this);
    if (m_pTo != NULL)
        m_pTo->RemoveLink(this);
    // Clearing both pointers makes Route return early and makes a later Detach harmless.
    m_pFrom = m_pTo = NULL;
}

// The link must be heap-allocated, and the caller must not touch it after this returns.
void CGoLink::DestroyLink()
{
    Detach();
    delete this;
}

void CGoLink::Serialize(CArchive& ar)
{
    CGoStroke::Serialize(ar);
    if (ar.IsStoring())
    {
        // Loading reads these fields back in the same order: from port, to port, end flag, then
        // start flag.
        ar << (CObject*)m_pFrom << (CObject*)m_pTo << (WORD)m_bEndArrow << (WORD)m_bStartArrow;
        return;
    }
    m_pFrom = static_cast<CGoPort*>(ar.ReadObject(RUNTIME_CLASS(CGoPort)));
    m_pTo = static_cast<CGoPort*>(ar.ReadObject(RUNTIME_CLASS(CGoPort)));
    WORD wEnd, wStart;
    ar >> wEnd >> wStart;
    m_bEndArrow = wEnd;
    m_bStartArrow = wStart;
    // Points come back from CGoStroke::Serialize and are not routed again. Only the port
    // registrations that Detach removed are restored.
    if (m_pFrom != NULL)
        m_pFrom->AddLink(this);
    if (m_pTo != NULL)
        m_pTo->AddLink(this);
}

void CGoLink::SetArrowheads(BOOL bStart, BOOL bEnd)
{
    m_bStartArrow = bStart;
    m_bEndArrow = bEnd;
    // Re-routing ends in RecalcBounds, so the bounds grow or shrink with the heads just switched
    // on or off.
    Route();
}

CPoint CGoLink::GetBeforeEndPoint() const
{
    // The shaft point sets the arrow's direction. When the last two points coincide, the one
    // before them is used so the direction is not zero-length. With fewer than three points, the
    // start point serves.
    int n = GetNumPoints();
    if (n < 3)
        return GetPoint(0);
    CPoint before = GetPoint(n - 2);
    return before == GetPoint(n - 1) ? GetPoint(n - 3) : before;
}

CPoint CGoLink::GetAfterStartPoint() const
{
    // This mirrors GetBeforeEndPoint for the start arrow. With fewer than three points it returns
    // the last point.
    int n = GetNumPoints();
    if (n < 3)
        return GetPoint(n - 1);
    CPoint after = GetPoint(1);
    return after == GetPoint(0) ? GetPoint(2) : after;
}

void CGoLink::Route()
{
    if (m_pFrom == NULL || m_pTo == NULL)
        return;
    CPoint from = m_pFrom->GetFromLinkPoint(), to = m_pTo->GetToLinkPoint();
    // The horizontal distance dx sets both end segments, each raised to its port's minimum. The
    // vertical distance dy only sets the length of vertical leaving legs.
    int dx = std::clamp((int)std::abs(from.x - to.x) / 3, kPlainMinEnd, kPlainMaxEnd);
    int dy = std::clamp((int)std::abs(from.y - to.y) / 3, kPlainMinEnd, kPlainMaxEnd);
    int e1 = std::max(dx, m_pFrom->GetMinEndSegment());
    int e2 = std::max(dx, m_pTo->GetMinEndSegment());
    ClearPoints();
    AddPoint(from.x, from.y);
    CPoint leave = from + LeavingOffset(m_pFrom->GetFromAngle(), e1, dy);
    AddPoint(leave.x, leave.y);
    // The approach point sits off the to port in the direction of its to-angle, so the link enters
    // along that angle.
    CPoint arrive = to + LeavingOffset(m_pTo->GetToAngle(), e2, dy);
    AddPoint(arrive.x, arrive.y);
    AddPoint(to.x, to.y);
    RecalcBounds();
}

void CGoLink::ArrowheadPoints(int xFrom, int yFrom, int xTip, int yTip, POINT points[3])
{
    double d = std::sqrt((double)(xTip - xFrom) * (xTip - xFrom) + (double)(yTip - yFrom) * (yTip - yFrom));
    // A zero-length shaft, or a NaN length, gives a unit vector of (0,0). All three points then
    // fall on the tip.
    if (!(d > 0))
        d = 1;
    double ux = (xTip - xFrom) / d, uy = (yTip - yFrom) / d;
    // h is the half-width of the head at its base. Because it is static, it is computed only once,
    // on the first call.
    static const int h = RoundArrow(std::tan(0.34905555555555556) * kGoArrowLength);
    // The head is modelled pointing along +x with its tip at the origin. Each corner is then
    // rotated by the unit vector and moved to the tip. For a shaft along +x (ux=1, uy=0), the
    // corners are (xTip-kGoArrowLength, yTip±h).
    const POINT local[3] = { { -kGoArrowLength, h }, { 0, 0 }, { -kGoArrowLength, -h } };
    for (int i = 0; i < 3; i++)
    {
        points[i].x = xTip + RoundArrow(ux * local[i].x - uy * local[i].y);
        points[i].y = yTip + RoundArrow(uy * local[i].x + ux * local[i].y);
    }
}

void CGoLink::RecalcBounds()
{
    if (GetNumPoints() == 0)
        return;
    CRect bounds = StrokeBounds();
    auto widen = [&](CPoint shaft, CPoint tip) {
        POINT points[3];
        ArrowheadPoints(shaft.x, shaft.y, tip.x, tip.y, points);
        // In this rectangle top holds the larger y and bottom the smaller, so top takes the max
        // and bottom the min.
        for (const POINT& p : points)
        {
            bounds.left = std::min(bounds.left, p.x);
            bounds.right = std::max(bounds.right, p.x);
            bounds.top = std::max(bounds.top, p.y);
            bounds.bottom = std::min(bounds.bottom, p.y);
        }
    };
    if (m_bEndArrow)
        widen(GetBeforeEndPoint(), GetEndPoint());
    if (m_bStartArrow)
        widen(GetAfterStartPoint(), GetStartPoint());
    // The flag is raised only while SetBoundingRect runs and is lowered again straight after.
    m_bKeepPoints = TRUE;
    SetBoundingRect(bounds);
    m_bKeepPoints = FALSE;
}

BOOL CGoLink::DrawArrowhead(CDC* pDC, int xFrom, int yFrom, int xTip, int yTip)
{
    POINT points[3];
    ArrowheadPoints(xFrom, yFrom, xTip, yTip, points);
    CGdiObject *pPen = NULL, *pOldPen = NULL, *pBrush, *pOldBrush;
    // The pen is swapped in only for the custom kind; otherwise the outline uses whatever pen the
    // DC already has. The brush is always the link's own.
    if (m_nPenKind == kGoCustomKind)
        SelectPen(pDC, pPen, pOldPen);
    SelectBrush(pDC, pBrush, pOldBrush);
    pDC->Polygon(points, 3);
    RestoreBrush(pDC, pBrush, pOldBrush);
    if (m_nPenKind == kGoCustomKind)
        RestorePen(pDC, pPen, pOldPen);
    return TRUE;
}

BOOL CGoLink::Draw(CDC* pDC)
{
    // Fewer than two points leaves no shaft to draw or aim a head along. The heads are drawn after
    // the stroke so they lie on top of it.
    if (!IsVisible() || GetNumPoints() < 2)
        return TRUE;
    CGoStroke::Draw(pDC);
    if (m_bEndArrow)
    {
        CPoint shaft = GetBeforeEndPoint(), tip = GetEndPoint();
        DrawArrowhead(pDC, shaft.x, shaft.y, tip.x, tip.y);
    }
    if (m_bStartArrow)
    {
        CPoint shaft = GetAfterStartPoint(), tip = GetStartPoint();
        DrawArrowhead(pDC, shaft.x, shaft.y, tip.x, tip.y);
    }
    return TRUE;
}

void CGoLink::GainedSelection(CGoSelection* pSelection)
{
    if (!IsResizable())
    {
        pSelection->AddOutlineHandle(this);
        return;
    }
    // Only interior points get handles, so the ends stay fixed to their ports. With four points,
    // points 1 and 2 get spots kGoFirstPointSpot+1 and +2.
    for (int i = 1; i < GetNumPoints() - 1; i++)
    {
        CPoint point = GetPoint(i);
        pSelection->AddSizingHandle(this, point.x, point.y, kGoFirstPointSpot + i, TRUE);
    }
}

BOOL CGoLink::DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                       int nMinWidth, int nMinHeight)
{
    (void)pDC, (void)rectTracking, (void)nMessage, (void)nMinWidth, (void)nMinHeight;
    CGoView* pGoView = DYNAMIC_DOWNCAST(CGoView, pView);
    // Dragging the handle at spot +1 (the point next to the from port) keeps the to port and
    // relinks the from end. Any other spot keeps the from port. FALSE is always returned, whether
    // or not a relink starts.
    CGoPort* pStays = nSpot == kGoFirstPointSpot + 1 ? m_pTo : m_pFrom;
    if (pGoView == NULL || pStays == NULL)
        return FALSE;
    // The link goes only once its replacement is made (the view deletes
    // it then); a refused or cancelled drag keeps it.
    pGoView->StartRelink(this, pStays, x, y);
    return FALSE;
}

// ---------------------------------------------------------------------------
// CGoLabeledLink

CGoLabeledLink::CGoLabeledLink(CGoPort* pFrom, CGoPort* pTo, LPCTSTR lpszLabel) : CGoLink(pFrom, pTo)
{
    // The label starts at the from node's location. The Route below moves it next to the second
    // route point.
    CPoint at = pFrom->GetLocation();
    m_pLabel = new CGoLinkText(at.x, at.y, lpszLabel);
    m_pLabel->SetLink(this);
    SetArrowheads(FALSE, TRUE);
    SetBrushKind(BLACK_BRUSH);
    // This direct call gives the link its labeled route and places the label, whatever points the
    // base constructor and SetArrowheads left behind.
    Route();
}

CGoLabeledLink::~CGoLabeledLink()
{
    if (m_pLabel != NULL)
    {
        CGoLinkText* pLabel = m_pLabel;
        // m_pLabel is cleared and the label's back pointer is dropped before the delete. The
        // label's destructor then has no link to call back into.
        m_pLabel = NULL;
        pLabel->SetLink(NULL);
        delete pLabel;
    }
}

void CGoLabeledLink::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // A link stored while selected is stored as it looks unselected.
        WORD wPen = m_nPenKind, wBrush = m_nBrushKind;
        if (m_bSelectedLook)
        {
            m_nPenKind = BLACK_PEN;
            m_nBrushKind = BLACK_BRUSH;
        }
        // Only the pen and brush kinds are swapped to black for storing. The red colours
        // themselves are stored, and the kinds are restored afterwards.
        CGoLink::Serialize(ar);
        m_nPenKind = wPen;
        m_nBrushKind = wBrush;
        ar << (CObject*)m_pLabel;
        return;
    }
    CGoLink::Serialize(ar);
    m_pLabel = static_cast<CGoLinkText*>(ar.ReadObject(RUNTIME_CLASS(CGoLinkText)));
    // The label is this link's alone: it names this link (or nothing yet,
    // while the label itself is still being read).
    if (m_pLabel != NULL && m_pLabel->GetLink() != this && m_pLabel->GetLink() != NULL)
    {
        m_pLabel = NULL;
        // The stale pointer is cleared before throwing, so this link's destructor does not delete
        // a label another link names.
        AfxThrowArchiveException(CArchiveException::badIndex);
    }
}

void CGoLabeledLink::SetDocument(CGoDocument* pDocument)
{
    m_pDocument = pDocument;
    // The label joins the new document only when it is not already in it, which keeps repeat calls
    // from adding it twice.
    if (m_pLabel != NULL && pDocument != NULL && m_pLabel->GetDocument() != pDocument)
        pDocument->AddObjectHead(m_pLabel, TRUE);
}

void CGoLabeledLink::SetLabelLocation(int x, int y)
{
    if (m_pLabel != NULL)
        m_pLabel->SetLocation(x, y);
}

void CGoLabeledLink::Route()
{
    if (m_pFrom == NULL || m_pTo == NULL)
        return;
    const CPoint from = m_pFrom->GetFromLinkPoint(), to = m_pTo->GetToLinkPoint();
    const int x1 = from.x, y1 = from.y, x2 = to.x, y2 = to.y;
    const int a1 = m_pFrom->GetFromAngle(), a2 = m_pTo->GetToAngle();
    const int e1 = std::max(kGoLabeledEnd, m_pFrom->GetMinEndSegment());
    const int e2 = std::max(kGoLabeledEnd, m_pTo->GetMinEndSegment());
    // S is the step a route takes out of a vertical port, and the distance it keeps above or below
    // the to port on its approach.
    const int S = kGoLabeledStep;
    ClearPoints();
    AddPoint(x1, y1);
    int X = x1, Y = y1;
    auto add = [&](int x, int y) {
        AddPoint(x, y);
        X = x;
        Y = y;
    };
    // The routes that need no detour around the nodes; FALSE: none fits.
    auto special = [&]() -> BOOL {
        // Each branch adds only the middle points; the approach and end points are added after
        // special returns. For a1=0, a2=180, from (0,0) to (100,40): the branch adds (50,0), then
        // the approach adds (50,40) and (100,40).
        if (a1 == 0 && a2 == 180 && x1 < x2)
            return add(x1 + (x2 - x1) / 2, y1), TRUE;
        if (a1 == 0 && a2 == 90 && y1 > y2 + S)
            return add(x2, y1), TRUE;
        if (a1 == 90 && a2 == 270 && y1 + S < y2 - S)
            return add(x1, y2 - S), TRUE;
        if (a1 == 90 && a2 == 90 && y1 < y2)
            return add(x1, y2 + S), TRUE;
        if (a1 == 90 && a2 == 90 && y1 > y2)
            return add(x1, y1 + S), add(x2, y1 + S), TRUE;
        if (a1 == 90 && a2 == 0 && y1 > y2 - S)
            return add(x1, y1 + S), add(x2 + S, y1 + S), TRUE;
        if (a1 == 90 && a2 == 0 && y1 < y2 - S)
            return add(x1, y2), add(x2 + S, y2), TRUE;
        if (a1 == 90 && a2 == 180 && y1 + S > y2)
            return add(x1, y1 + S), add(x1 + 2 * S, y1 + S), add(x1 + 2 * S, y2), add(x2 - S, y2), TRUE;
        if (a1 == 180 && a2 == 0 && x1 > x2)
            return add(x1 - (x1 - x2) / 2, y1), TRUE;
        if (a1 == 270 && a2 == 90 && y1 - S > y2)
            return add(x1, y2 + S), TRUE;
        if (a1 == 270 && (a2 == 180 || a2 == 0) && y1 - S < y2)
        {
            add(x1, y1 - S);
            int M = x1 + (x2 - x1) / 2;
            return add(M, y1 - S), add(M, y2), TRUE;
        }
        if (a1 == 270 && a2 == 180 && y1 - S > y2)
            return add(x1, y2), add(x2 - e2, y2), TRUE;
        if (a1 == 270 && a2 == 0 && y1 - S > y2)
            return add(x1, y2), add(x2 + e2, y2), TRUE;
        return FALSE;
    };
    if (!special())
    {
        // Fallback: leave along a1, by e1 horizontally or by S vertically. X and Y then track that
        // point.
        CPoint leave = from + LeavingOffset(a1, e1, S);
        add(leave.x, leave.y);
        // Each node rectangle is the port's parent's bounds when there is a parent, else the
        // port's own bounds.
        CRect node1 = m_pFrom->GetParent() != NULL ? m_pFrom->GetParent()->GetBoundingRect() : m_pFrom->GetBoundingRect();
        CRect node2 = m_pTo->GetParent() != NULL ? m_pTo->GetParent()->GetBoundingRect() : m_pTo->GetBoundingRect();
        if (a2 == 90)
        {
            int M = X + (x2 - X) / 2;
            add(M, Y);
            add(M, y2 + S);
        }
        else if (a2 == 180 && X > x2 - e2)
        {
            int ym;
            // ym is the midpoint of the gap between node1's top and node2's bottom when that gap
            // exists. Otherwise it lies kNodeClearance past the larger top. The else branch
            // mirrors this using bottoms and subtraction.
            if (Y < y2)
                ym = node1.top < node2.bottom ? node2.bottom + (node1.top - node2.bottom) / 2
                                              : std::max(node1.top, node2.top) + kNodeClearance;
            else
                ym = node1.bottom > node2.top ? node1.bottom + (node2.top - node1.bottom) / 2
                                              : std::min(node1.bottom, node2.bottom) - kNodeClearance;
            add(X, ym);
            add(x2 - e2, ym);
        }
        else if (a2 == 270)
        {
            if (Y < node1.top)
            {
                if (Y < y2 - S)
                    add(x2, Y);
                else
                    add(X, y2 - S);
            }
            else if (Y <= y2 - S)
                add(X, y2 - S);
            else
            {
                int M = X + (x2 - X) / 2;
                add(M, Y);
                add(M, y2 - S);
            }
        }
    }
    // The approach to the to port.
    if (a2 == 0 || a2 == 180)
        AddPoint(X, y2);
    else if (a2 == 90)
        AddPoint(x2, y2 + S);
    else if (a2 == 270)
        AddPoint(x2, y2 - S);
    AddPoint(x2, y2);
    RecalcBounds();
    CPoint second = GetPoint(1);
    // The label sits kLabelOffset right of the second route point, and the same distance lower in
    // y.
    SetLabelLocation(second.x + kLabelOffset, second.y - kLabelOffset);
}

IGoLinkHost* CGoLabeledLink::GetLinkHost() const
{
    if (m_pDocument == NULL)
        return NULL;
    // Only the first of the document's views that implements IGoLinkHost is used. NULL means no
    // document or no such view, and every host call then does nothing or returns FALSE.
    for (POSITION pos = m_pDocument->GetFirstViewPosition(); pos != NULL;)
        if (IGoLinkHost* pHost = dynamic_cast<IGoLinkHost*>(m_pDocument->GetNextView(pos)))
            return pHost;
    return NULL;
}

void CGoLabeledLink::DeleteBatchLink(LONG nLinkId)
{
    if (IGoLinkHost* pHost = GetLinkHost())
        pHost->DeleteBatchLink(nLinkId);
}

BOOL CGoLabeledLink::IsTriggerNode(CGoObject* pNode)
{
    IGoLinkHost* pHost = GetLinkHost();
    return pHost != NULL && pHost->IsTriggerNode(pNode);
}

BOOL CGoLabeledLink::RunLinkSheet(CGoView* pView, BOOL bTriggerPages, CString& strLabel)
{
    // The view passed in takes precedence as host. The document's views are searched only when it
    // is not one.
    IGoLinkHost* pHost = dynamic_cast<IGoLinkHost*>(pView);
    if (pHost == NULL)
        pHost = GetLinkHost();
    return pHost != NULL && pHost->RunLinkSheet(this, pView, bTriggerPages, strLabel);
}

void CGoLabeledLink::OnDeleteRequest()
{
    // The link's user value is passed to the host as the link id. The link must be heap-allocated,
    // and nothing may touch it after the delete.
    DeleteBatchLink(GetUserValue());
    delete this;
}

void CGoLabeledLink::GainedSelection(CGoSelection* pSelection)
{
    // m_bSelectedLook tells Serialize to store the black look instead of this red one.
    m_bSelectedLook = TRUE;
    SetPenKind(kGoCustomKind);
    SetBrushKind(kGoCustomKind);
    SetPenColor(kSelectedRed);
    SetBrushColor(kSelectedRed);
    if (m_pDocument != NULL)
    {
        if (m_pLabel != NULL)
            m_pDocument->BringToFront(m_pLabel);
        // The link is brought forward after its label, and in LostSelection it is sent back before
        // the label. The order of each pair decides how the two end up stacked.
        m_pDocument->BringToFront(this);
    }
    CGoLink::GainedSelection(pSelection);
}

void CGoLabeledLink::LostSelection(CGoSelection* pSelection)
{
    m_bSelectedLook = FALSE;
    SetPenKind(BLACK_PEN);
    SetBrushKind(BLACK_BRUSH);
    if (m_pDocument != NULL)
    {
        m_pDocument->SendToBack(this);
        if (m_pLabel != NULL)
            m_pDocument->SendToBack(m_pLabel);
    }
    CGoLink::LostSelection(pSelection);
}

BOOL CGoLabeledLink::PtInObject(CDC* pDC, int x, int y, int xDevice, int yDevice)
{
    for (CGoPort* pPort : { m_pFrom, m_pTo })
    {
        // A point over either port counts as no hit, so clicks there are not taken by the link.
        if (pPort != NULL && pPort->IsNear(x, y, CSize(0, 0)))
            return FALSE;
    }
    return CGoLink::PtInObject(pDC, x, y, xDevice, yDevice);
}

BOOL CGoLabeledLink::OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView)
{
    (void)nFlags, (void)ptLogical, (void)pDC;
    CGoView* pGoView = DYNAMIC_DOWNCAST(CGoView, pView);
    // FALSE leaves the click to the caller when menus are suppressed or the view is not a CGoView.
    // Otherwise TRUE is returned even if the menu fails to load.
    if (m_bMenuSuppressed || pGoView == NULL)
        return FALSE;
    pGoView->GetSelection()->SelectObject(this);
    pGoView->ClientToScreen(&ptDevice);
    CMenu menu;
    if (menu.LoadMenu(kGoLinkMenuID))
    {
        if (CMenu* pPopup = menu.GetSubMenu(0))
            pPopup->TrackPopupMenu(TPM_RIGHTBUTTON, ptDevice.x, ptDevice.y, pGoView);
    }
    return TRUE;
}

BOOL CGoLabeledLink::OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView)
{
    (void)nFlags, (void)ptDevice, (void)ptLogical, (void)pDC;
    ShowProperties(DYNAMIC_DOWNCAST(CGoView, pView));
    return TRUE;
}

void CGoLabeledLink::ShowProperties(CGoView* pView)
{
    if (pView != NULL)
        pView->GetSelection()->SelectObject(this);
    // The trigger pages are requested only when the from port's node is one the host counts as a
    // trigger node.
    BOOL bTriggerPages = m_pFrom != NULL && m_pFrom->GetParent() != NULL && IsTriggerNode(m_pFrom->GetParent());
    CString label;
    // The label text changes only when the sheet reports success. A cancelled sheet leaves it as
    // it was.
    if (RunLinkSheet(pView, bTriggerPages, label) && m_pLabel != NULL)
        m_pLabel->SetText(label);
}

// ---------------------------------------------------------------------------
// CGoLinkText

CGoLinkText::CGoLinkText(int x, int y, LPCTSTR lpszText)
    : CGoText(x, y, 0, kLabelFontHeight, lpszText, TEXT("Arial"), FW_NORMAL, FALSE, FALSE, kGoAlignLeft, FALSE,
              FALSE)
{
    // kGoLinkLabel marks this text as a link label.
    SetFlag(kGoLinkLabel, TRUE);
}

CGoLinkText::~CGoLinkText()
{
    // This drops the link's pointer to this label so the link never deletes or uses it again.
    if (m_pLink != NULL)
        m_pLink->SetLabel(NULL);
}

void CGoLinkText::Serialize(CArchive& ar)
{
    CGoText::Serialize(ar);
    if (ar.IsStoring())
    {
        ar << (CObject*)m_pLink;
        return;
    }
    CObject* pLink = ar.ReadObject(RUNTIME_CLASS(CGoObject));
    // The link is read as any CGoObject and downcast. Anything that is not a CGoLabeledLink leaves
    // the label with no link.
    m_pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pLink);
}

CGoObject* CGoLinkText::GetSelectionObject()
{
    // Selecting the label selects its link, or the label itself once it has none.
    return m_pLink != NULL ? static_cast<CGoObject*>(m_pLink) : this;
}

BOOL CGoLinkText::OnLButtonDblClk(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView)
{
    // Clicks on the label act as clicks on its link. A label with no link reports them as
    // unhandled.
    return m_pLink != NULL && m_pLink->OnLButtonDblClk(nFlags, ptDevice, ptLogical, pDC, pView);
}

BOOL CGoLinkText::OnRButtonUp(UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC, CView* pView)
{
    return m_pLink != NULL && m_pLink->OnRButtonUp(nFlags, ptDevice, ptLogical, pDC, pView);
}
