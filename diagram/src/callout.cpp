/*
 * Builds callouts: an area whose children are a gray shadow, a balloon and a text, tied to a
 * separate anchor object. The anchor keeps a list of attached objects and tells each one when it
 * moves or is deleted; the callout answers by reshaping both balloons around the text with a
 * pointer toward the anchor, or by deleting itself. Deleting any part tears down the whole callout
 * through DeleteParts, with m_bDeleting stopping the destructors from reentering it. Dragging the
 * balloon's pointer handle moves the anchor and, on release, may place it inside the area under
 * the cursor.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>

IMPLEMENT_SERIAL(CGoAnchor, CGoObject, 2)
IMPLEMENT_SERIAL(CGoCallout, CGoArea, 2)
IMPLEMENT_SERIAL(CGoCalloutText, CGoText, 2)
IMPLEMENT_SERIAL(CGoCalloutBalloon, CGoPolygon, 2)

namespace
{
const int kFold = 30;  // the folded corner of a folded balloon
const int kMaxPointer = 40;
const COLORREF kShadowColor = RGB(128, 128, 128);
const COLORREF kBalloonColor = RGB(255, 255, 225);
}  // namespace

// ---------------------------------------------------------------------------
// CGoAnchor

CGoAnchor::CGoAnchor() : m_attached(10)
{
}

CGoAnchor::CGoAnchor(CPoint point) : CGoObject(point), m_attached(10)
{
    SetSelectable(FALSE);
    SetResizable(FALSE);
}

CGoAnchor::~CGoAnchor()
{
    // Each attached object may detach itself (and more) while it is told.
    CObList attached;
    // The walk runs over a copy so that entries removed from m_attached by OnAnchorDeleted do not
    // break it.
    attached.AddTail(&m_attached);
    for (POSITION pos = attached.GetHeadPosition(); pos != NULL;)
        static_cast<CGoObject*>(attached.GetNext(pos))->OnAnchorDeleted(this);
}

void CGoAnchor::Serialize(CArchive& ar)
{
    CGoObject::Serialize(ar);
    m_attached.Serialize(ar);
}

CGoObject* CGoAnchor::Clone() const
{
    return CGoObject::Clone();
}

void CGoAnchor::OnBoundsChanged(const CRect& rectPrevious)
{
    (void)rectPrevious;
    for (POSITION pos = m_attached.GetHeadPosition(); pos != NULL;)
        static_cast<CGoObject*>(m_attached.GetNext(pos))->OnAnchorMoved(this);
}

void CGoAnchor::AddAttached(CGoObject* pObject)
{
    if (m_attached.Find(pObject) == NULL)
        m_attached.AddTail(pObject);
}

void CGoAnchor::RemoveAttached(CGoObject* pObject)
{
    POSITION pos = m_attached.Find(pObject);
    if (pos != NULL)
        m_attached.RemoveAt(pos);
}

void CGoAnchor::MoveToTopLevel()
{
    if (m_pParent == NULL || m_pDocument == NULL)
        return;
    // Kept in a local because RemoveObject hands the anchor SetDocument(NULL) before it is added
    // back at the top level.
    CGoDocument* pDocument = m_pDocument;
    pDocument->RemoveObject(this);
    m_pParent = NULL;
    pDocument->AddObjectTail(this);
}

void CGoAnchor::MoveInto(CGoArea* pArea)
{
    if (m_pDocument != NULL)
        m_pDocument->RemoveObject(this);
    pArea->AddChildTail(this);
}

// ---------------------------------------------------------------------------
// CGoCallout

CGoCallout::CGoCallout(CGoCalloutText* pText, CGoAnchor* pAnchor, int nShape)
    : m_pText(pText), m_pBalloon(new CGoCalloutBalloon(nShape, FALSE)),
      m_pShadow(new CGoCalloutBalloon(nShape, TRUE)), m_pAnchor(pAnchor)
{
    m_pShadow->SetPenKind(kGoCustomKind);
    m_pShadow->SetPenColor(kShadowColor);
    m_pShadow->SetBrushKind(kGoCustomKind);
    m_pShadow->SetBrushColor(kShadowColor);
    m_pShadow->SetSelectable(FALSE);
    m_pBalloon->SetBrushKind(kGoCustomKind);
    m_pBalloon->SetBrushColor(kBalloonColor);
    AddChildTail(m_pShadow, FALSE);
    AddChildTail(m_pBalloon, FALSE);
    AddChildTail(m_pText, FALSE);
    m_pAnchor->AddAttached(this);
    UpdateBalloons();
}

CGoCallout::~CGoCallout()
{
    // Set first: deleting the anchor calls OnAnchorDeleted, which then only forgets it, and each
    // part's destructor calls DeleteParts, which then returns at once.
    m_bDeleting = TRUE;
    delete m_pAnchor;  // tells this callout, which only forgets it now
    m_pAnchor = NULL;
    DeletePart(m_pShadow, NULL);
    DeletePart(m_pText, NULL);
    DeletePart(m_pBalloon, NULL);
}

void CGoCallout::Serialize(CArchive& ar)
{
    CGoArea::Serialize(ar);
    if (ar.IsStoring())
    {
        // The four parts are written in the order they are read back below.
        ar << (CObject*)m_pAnchor << (CObject*)m_pText << (CObject*)m_pBalloon << (CObject*)m_pShadow;
        return;
    }
    m_pAnchor = static_cast<CGoAnchor*>(ar.ReadObject(RUNTIME_CLASS(CGoAnchor)));
    m_pText = static_cast<CGoCalloutText*>(ar.ReadObject(RUNTIME_CLASS(CGoCalloutText)));
    m_pBalloon = static_cast<CGoCalloutBalloon*>(ar.ReadObject(RUNTIME_CLASS(CGoCalloutBalloon)));
    m_pShadow = static_cast<CGoCalloutBalloon*>(ar.ReadObject(RUNTIME_CLASS(CGoCalloutBalloon)));
}

CGoObject* CGoCallout::Clone() const
{
    // The area clones the children in order: each part's clone sits where
    // the part does. A clone whose parts had no names would be taken apart
    // twice when its text goes.
    CGoCallout* pClone = static_cast<CGoCallout*>(CGoArea::Clone());
    POSITION posClone = pClone->GetFirstChildPos();
    for (POSITION pos = GetFirstChildPos(); pos != NULL;)
    {
        CGoObject* pPart = GetNextChild(pos);
        CGoObject* pPartClone = pClone->GetNextChild(posClone);
        if (pPart == m_pText)
            pClone->m_pText = static_cast<CGoCalloutText*>(pPartClone);
        else if (pPart == m_pBalloon)
            pClone->m_pBalloon = static_cast<CGoCalloutBalloon*>(pPartClone);
        else if (pPart == m_pShadow)
            pClone->m_pShadow = static_cast<CGoCalloutBalloon*>(pPartClone);
    }
    // The anchor is not a child, so the area clone lacks it: the clone gets its own copy and
    // registers with it.
    if (m_pAnchor != NULL)
    {
        pClone->m_pAnchor = static_cast<CGoAnchor*>(m_pAnchor->Clone());
        pClone->m_pAnchor->AddAttached(pClone);
    }
    return pClone;
}

void CGoCallout::OnAnchorDeleted(CGoObject* pAnchor)
{
    static_cast<CGoAnchor*>(pAnchor)->RemoveAttached(this);
    m_pAnchor = NULL;
    // Only an anchor deleted on its own takes the callout with it; inside this callout's
    // destructor the callout is already going.
    if (!m_bDeleting)
        delete this;
}

void CGoCallout::OnAnchorMoved(CGoObject* pAnchor)
{
    (void)pAnchor;
    UpdateBalloons();
}

void CGoCallout::UpdateBalloons()
{
    // Both text and anchor are needed to place the balloons; otherwise the shapes stay as they
    // were.
    if (m_pText == NULL || m_pAnchor == NULL)
        return;
    CPoint anchor = m_pAnchor->GetLocation();
    const CRect& text = m_pText->GetBoundingRect();
    if (m_pBalloon != NULL)
        m_pBalloon->Reshape(text, anchor);
    if (m_pShadow != NULL)
        m_pShadow->Reshape(text, anchor);
    RecalcBounds();
}

void CGoCallout::HideBalloons()
{
    for (CGoCalloutBalloon* p : { m_pBalloon, m_pShadow })
        if (p != NULL)
            p->SetVisible(FALSE);
}

void CGoCallout::ShowBalloons()
{
    for (CGoCalloutBalloon* p : { m_pBalloon, m_pShadow })
        if (p != NULL)
            p->SetVisible(TRUE);
}

void CGoCallout::DeletePart(CGoObject* pPart, CGoObject* pExcept)
{
    if (pPart == NULL)
        return;
    // Out of the child list first: the area must not reach it again.
    if (m_pDocument != NULL)
        m_pDocument->RemoveObject(pPart);
    RemoveChild(pPart);
    // The pointer is cleared before deletion, so UpdateBalloons and later DeletePart calls skip
    // the part that is gone.
    if (pPart == m_pText)
        m_pText = NULL;
    else if (pPart == m_pBalloon)
        m_pBalloon = NULL;
    else if (pPart == m_pShadow)
        m_pShadow = NULL;
    // pExcept is the part whose destructor started the teardown; deleting it here would delete it
    // twice.
    if (pPart != pExcept)
        delete pPart;
}

void CGoCallout::DeleteParts(CGoObject* pExcept)
{
    // Reentry guard: the text's destructor calls this, which deletes the balloon, whose destructor
    // calls this again and returns here.
    if (m_bDeleting)
        return;
    m_bDeleting = TRUE;
    DeletePart(m_pShadow, pExcept);
    DeletePart(m_pText, pExcept);
    DeletePart(m_pBalloon, pExcept);
    // The callout's own destructor then finds every part pointer NULL and only deletes the anchor.
    delete this;
}

// ---------------------------------------------------------------------------
// CGoCalloutText

CGoCalloutText::CGoCalloutText(int x, int y, LPCTSTR lpszText)
    : CGoText(x, y, 0, 40, lpszText, NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, TRUE, TRUE)
{
}

CGoCalloutText::~CGoCalloutText()
{
    if (CGoCallout* pCallout = GetCallout())
        pCallout->DeleteParts(this);
}

void CGoCalloutText::OnBoundsChanged(const CRect& rectPrevious)
{
    CGoText::OnBoundsChanged(rectPrevious);
    if (CGoCallout* pCallout = GetCallout())
        pCallout->UpdateBalloons();
}

void CGoCalloutText::BeginEdit(CGoView* pView, int xScreen, int yScreen)
{
    // The balloons are hidden before the editor opens and shown again in EndEdit after it closes.
    if (CGoCallout* pCallout = GetCallout())
        pCallout->HideBalloons();
    CGoText::BeginEdit(pView, xScreen, yScreen);
}

void CGoCalloutText::EndEdit(CGoView* pView)
{
    CGoText::EndEdit(pView);
    if (CGoCallout* pCallout = GetCallout())
        pCallout->ShowBalloons();
}

// ---------------------------------------------------------------------------
// CGoCalloutBalloon

CGoCalloutBalloon::~CGoCalloutBalloon()
{
    // The shadow too: the callout must not keep a part that is gone.
    if (CGoCallout* pCallout = GetCallout())
        pCallout->DeleteParts(this);
}

void CGoCalloutBalloon::Serialize(CArchive& ar)
{
    CGoPolygon::Serialize(ar);
    if (ar.IsStoring())
    {
        // The box and shape are written in this order and read back in the same order below.
        ar << (LONG)m_nBoxLeft << (LONG)m_nBoxTop << (LONG)m_nBoxWidth << (LONG)m_nBoxHeight;
        ar << (WORD)m_nShape << (WORD)m_bShadow;
        return;
    }
    LONG left, top, width, height;
    WORD wShape, wShadow;
    ar >> left >> top >> width >> height >> wShape >> wShadow;
    m_nBoxLeft = left;
    m_nBoxTop = top;
    m_nBoxWidth = width;
    m_nBoxHeight = height;
    m_nShape = wShape;
    m_bShadow = wShadow;
}

CRect CGoCalloutBalloon::GetBox() const
{
    // y grows upward, so the bottom lies height below top: left 10, top -20, width 100 and height
    // 50 give (10, -20, 110, -70).
    return CRect(m_nBoxLeft, m_nBoxTop, m_nBoxLeft + m_nBoxWidth, m_nBoxTop - m_nBoxHeight);
}

// Returns 1 top, 2 right, 3 bottom, 4 left, or 0 for a point between the left and right edges that
// faces neither top nor bottom, as one inside the box does. Above or below, the point faces that
// edge when within the span or vertically farther from it than horizontally: box (0, 0, 100, -50)
// and point (120, 80) give 1, point (150, 30) gives 2.
int CGoCalloutBalloon::FacingSide(const CRect& box, CPoint point)
{
    int x = point.x, y = point.y;
    auto faces = [&](int nEdge) {
        return (box.left < x && x < box.right) || (x < box.left && std::abs(x - box.left) < std::abs(y - nEdge)) ||
               std::abs(x - box.right) < std::abs(y - nEdge);
    };
    if (y > box.top && faces(box.top))
        return 1;
    if (y < box.bottom && faces(box.bottom))
        return 3;
    if (x > box.right)
        return 2;
    if (x >= box.left)
        return 0;
    return 4;
}

void CGoCalloutBalloon::Reshape(const CRect& rectText, CPoint ptAnchor)
{
    CSize text(std::abs(rectText.Width()), std::abs(rectText.Height()));
    m_nBoxLeft = rectText.left - kGoCalloutMargin;
    m_nBoxTop = rectText.top + kGoCalloutMargin;
    m_nBoxWidth = text.cx + 2 * kGoCalloutMargin;
    m_nBoxHeight = text.cy + 2 * kGoCalloutMargin;
    if (m_bShadow)
    {
        // The shadow's box and anchor both shift by the shadow offset, so its pointer runs
        // parallel to the balloon's.
        m_nBoxLeft += kGoShadowDx;
        m_nBoxTop += kGoShadowDy;
        ptAnchor.Offset(kGoShadowDx, kGoShadowDy);
    }
    const CRect box = GetBox();
    const int l = box.left, t = box.top, r = box.right, b = box.bottom;
    m_nSide = FacingSide(box, ptAnchor);
    m_ptPointer = ptAnchor;
    // The pointer's base is a fifth of the side, at most kMaxPointer, centered on it: a width of
    // 300 gives pw 40 and ox 130, a width of 100 gives pw 20 and ox 40.
    int pw = std::min(m_nBoxWidth / 5, kMaxPointer), ox = (m_nBoxWidth - pw) / 2;
    int ph = std::min(m_nBoxHeight / 5, kMaxPointer), oy = (m_nBoxHeight - ph) / 2;

    ClearPoints();
    // The folded shape starts with a closed triangle over the cut top-left corner, then runs the
    // outline from the cut's upper end to its lower end; both go clockwise, so WINDING keeps the
    // twice-covered triangle filled.
    if (m_nShape == kGoBalloonFolded)
    {
        SetFillMode(WINDING);
        AddPoint(l + kFold, t);
        AddPoint(l + kFold, t - kFold);
        AddPoint(l, t - kFold);
        AddPoint(l + kFold, t);
    }
    else
        AddPoint(l, t);
    // Adds a spike from a through the anchor to z, only on the chosen side; side 0 gets none.
    auto pointer = [&](int nSide, CPoint a, CPoint z) {
        if (m_nSide != nSide)
            return;
        AddPoint(a.x, a.y);
        AddPoint(ptAnchor.x, ptAnchor.y);
        AddPoint(z.x, z.y);
    };
    pointer(1, CPoint(l + ox, t), CPoint(l + ox + pw, t));
    // Corners go clockwise (top-right, bottom-right, bottom-left), each side's spike inserted
    // between the corners that bound it.
    AddPoint(r, t);
    pointer(2, CPoint(r, t - oy), CPoint(r, t - oy - ph));
    AddPoint(r, b);
    pointer(3, CPoint(r - ox, b), CPoint(r - ox - pw, b));
    AddPoint(l, b);
    pointer(4, CPoint(l, b + oy), CPoint(l, b + oy + ph));
    if (m_nShape == kGoBalloonFolded)
        AddPoint(l, t - kFold);
    RecalcBounds();
}

void CGoCalloutBalloon::OnBoundsChanged(const CRect& rectPrevious)
{
    CGoPolygon::OnBoundsChanged(rectPrevious);
    CGoCallout* pCallout = GetCallout();
    // The callout moving all its parts moves the text itself.
    if (m_bShadow || pCallout == NULL || pCallout->GetText() == NULL || (pCallout->GetFlags() & kGoAdjustingChildren))
        return;
    CGoCalloutText* pText = pCallout->GetText();
    CPoint anchor = pText->GetAnchorPoint();
    // The text moves by the balloon's offset; its own OnBoundsChanged then reshapes the balloons
    // around the text's new place.
    pText->SetLocation(anchor.x + m_rect.left - rectPrevious.left, anchor.y + m_rect.top - rectPrevious.top);
}

void CGoCalloutBalloon::GainedSelection(CGoSelection* pSelection)
{
    pSelection->AddSizingHandle(this, m_ptPointer.x, m_ptPointer.y, kGoPointerSpot, TRUE);
}

BOOL CGoCalloutBalloon::DoResize(CDC* pDC, CView* pView, CRect& rectTracking, int x, int y, int nSpot, UINT nMessage,
                                 int nMinWidth, int nMinHeight)
{
    (void)pView, (void)rectTracking, (void)nSpot, (void)nMinWidth, (void)nMinHeight;
    CGoCallout* pCallout = GetCallout();
    CGoAnchor* pAnchor = pCallout != NULL ? pCallout->GetAnchor() : NULL;
    if (pAnchor == NULL)
        return FALSE;
    if (nMessage == WM_LBUTTONDOWN)
        pAnchor->MoveToTopLevel();
    else if (nMessage == WM_LBUTTONUP && m_pDocument != NULL)
    {
        BOOL bSelectable = IsSelectable();
        // The pick asks for selectable objects only, so the balloon is made unselectable to let
        // the pick see what lies under it.
        SetSelectable(FALSE);
        CGoObject* pHit = m_pDocument->PickObject(pDC, x, y, TRUE);
        SetSelectable(bSelectable);
        // The nearest area at or above the hit, never the callout itself
        // (which would then own its anchor twice).
        for (CGoObject* p = pHit; p != NULL; p = p->GetParent())
        {
            if (p == pCallout || p == pAnchor)
                break;
            if (CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, p))
            {
                pAnchor->MoveInto(pArea);
                break;
            }
        }
    }
    // Every message of the drag moves the anchor to the cursor and redraws the balloons toward it.
    pAnchor->SetLocation(x, y);
    pCallout->UpdateBalloons();
    return FALSE;
}
