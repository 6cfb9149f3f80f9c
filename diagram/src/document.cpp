#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>
#include <set>
#include <unordered_set>
#include <vector>

IMPLEMENT_DYNCREATE(CGoDocument, CDocumentBase)

BEGIN_MESSAGE_MAP(CGoDocument, CDocumentBase)
    ON_COMMAND(ID_EDIT_CLEAR_ALL, ClearAll)
    ON_UPDATE_COMMAND_UI(ID_EDIT_CLEAR_ALL, OnUpdateClearAll)
END_MESSAGE_MAP()

namespace
{
// Extent, line step and minimum content in scale units (a 21 x 28 cm sheet).
const int kSheetWidth = 21;
const int kSheetHeight = 28;
const int kLineStep = 3;

BOOL IsWindowsNT()
{
    OSVERSIONINFO info = { sizeof(info) };
    return ::GetVersionEx(&info) && info.dwPlatformId == VER_PLATFORM_WIN32_NT;
}
}  // namespace

CGoDocument::CGoDocument() : m_objects(10)
{
    InitDefaults();
}

CGoDocument::~CGoDocument()
{
    // Closing deletes the objects first; a document destroyed without
    // closing still owns whatever is left.
    DeleteContents();
}

void CGoDocument::InitDefaults()
{
    m_nScaleBase = GoGlobals().GetScaleBase();
    m_sizeExtent = CSize(kSheetWidth * m_nScaleBase, kSheetHeight * m_nScaleBase);
    m_sizeLine = CSize(kLineStep * m_nScaleBase, kLineStep * m_nScaleBase);
    m_sizeMinContent = CSize(kSheetWidth * m_nScaleBase / 2, kSheetHeight * m_nScaleBase / 2);
    BOOL bNT = IsWindowsNT();
    m_nCoordLimit = bNT ? 0x7FFFFFFF : 32000;
    m_nMinZoom = bNT ? 2 : 5;
    m_nMaxZoom = bNT ? 5000 : 1000;
    m_pDrawingView = NULL;
    m_nDrawingZoom = 100;
    m_crBackground = GoGlobals().MapColor(::GetSysColor(COLOR_WINDOW));
    m_bFollowSysColor = TRUE;
    m_bLoading = FALSE;
}

BOOL CGoDocument::OnNewDocument()
{
    return CDocumentBase::OnNewDocument() != 0;
}

BOOL CGoDocument::OnOpenDocument(LPCTSTR lpszPathName)
{
    return CDocumentBase::OnOpenDocument(lpszPathName) > 0;
}

void CGoDocument::DeleteContents()
{
    // The views let go of every object at once and repaint once (a
    // selection, a drag or an edit held over a new diagram would point at a
    // deleted one); the objects then leave without a hint each, and the
    // one being deleted is not looked for in the list it has left (a walk
    // of the rest for each would take the square of the diagram's size).
    if (m_objects.IsEmpty())
        return;
    UpdateAllViews(NULL, kGoHintRemoveObject, NULL);
    while (!m_objects.IsEmpty())
    {
        m_pLeaving = static_cast<CGoObject*>(m_objects.RemoveHead());
        delete m_pLeaving;
    }
    m_pLeaving = NULL;
    m_bPickOrderStale = TRUE;
}

void CGoDocument::SendRemoveHint(CGoObject* pObject)
{
    if (m_pLeaving == NULL)
        UpdateAllViews(NULL, kGoHintRemoveObject, pObject);
}

void CGoDocument::Serialize(CArchive& ar)
{
    m_bLoading = TRUE;
    void* pOuterDocument = ar.m_pDocument;
    ar.m_pDocument = this;
    try
    {
        if (ar.IsStoring())
        {
            ar << (LONG)m_sizeExtent.cx << (LONG)m_sizeExtent.cy;
            ar.WriteCount(m_objects.GetCount());
            for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
                ar << m_objects.GetNext(pos);
        }
        else
        {
            LONG cx, cy;
            ar >> cx >> cy;
            m_sizeExtent = CSize(cx, cy);
            LoadObjects(ar);
        }
    }
    catch (...)
    {
        // A broken archive leaves an empty document, not half a diagram.
        ar.m_pDocument = pOuterDocument;
        m_bLoading = FALSE;
        if (ar.IsLoading())
        {
            RepairOwnership();
            DetachStrayLabels();
            DeleteContents();
        }
        throw;
    }
    ar.m_pDocument = pOuterDocument;
    m_bLoading = FALSE;
    UpdateAllViews(NULL, kGoHintRedrawAll);
}

void CGoDocument::LoadObjects(CArchive& ar)
{
    DWORD nCount = ar.ReadCount();
    m_bPickOrderStale = TRUE;
    // The objects listed so far, looked up in a set: a walk of the list for
    // each object read would take the square of their number.
    std::unordered_set<CGoObject*> listed;
    for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
        listed.insert(static_cast<CGoObject*>(m_objects.GetNext(pos)));
    for (DWORD i = 0; i < nCount; i++)
    {
        CGoObject* pObject = static_cast<CGoObject*>(ar.ReadObject(RUNTIME_CLASS(CGoObject)));
        // Each top-level object appears once and has no parent; anything
        // else would be owned twice or by an object outside the list.
        if (pObject == NULL || !listed.insert(pObject).second)
            AfxThrowArchiveException(CArchiveException::badIndex);
        if (pObject->m_pParent != NULL)
        {
            // An area that lists it owns it already; else the list takes
            // it, to delete it with the rest.
            CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, pObject->m_pParent);
            if (pArea == NULL || pArea->m_children.Find(pObject) == NULL)
            {
                pObject->m_pParent = NULL;
                m_objects.AddTail(pObject);
            }
            AfxThrowArchiveException(CArchiveException::badIndex);
        }
        m_objects.AddTail(pObject);
    }
    BOOL bRepaired = RepairOwnership();
    for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
        static_cast<CGoObject*>(m_objects.GetNext(pos))->SetDocument(this);
    if (bRepaired)
        AfxThrowArchiveException(CArchiveException::badIndex);
    DetachStrayLabels();
}

BOOL CGoDocument::RepairOwnership()
{
    // Every object has one owner: the list, or the one area that it names
    // as its parent. An area listing anything else (itself, an ancestor, an
    // object owned already) lets it go, so that nothing is deleted twice
    // and no walk goes round in a circle.
    std::set<CGoObject*> owned, anchors;
    // The list's own objects, looked up in a set: a walk of the list for
    // each callout would take the square of the diagram's size.
    std::unordered_set<CGoObject*> listed;
    std::vector<CGoArea*> areas;
    for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
    {
        CGoObject* pObject = static_cast<CGoObject*>(m_objects.GetNext(pos));
        owned.insert(pObject);
        listed.insert(pObject);
        if (CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, pObject))
            areas.push_back(pArea);
    }
    BOOL bRepaired = FALSE;
    for (size_t i = 0; i < areas.size(); i++)
    {
        CGoArea* pArea = areas[i];
        for (POSITION pos = pArea->m_children.GetHeadPosition(); pos != NULL;)
        {
            POSITION at = pos;
            CGoObject* pChild = static_cast<CGoObject*>(pArea->m_children.GetNext(pos));
            if (pChild == NULL || !pChild->IsKindOf(RUNTIME_CLASS(CGoObject)) || pChild->m_pParent != pArea ||
                !owned.insert(pChild).second)
            {
                pArea->m_children.RemoveAt(at);
                bRepaired = TRUE;
                continue;
            }
            if (CGoArea* pChildArea = DYNAMIC_DOWNCAST(CGoArea, pChild))
                areas.push_back(pChildArea);
        }
        bRepaired |= RepairParts(pArea, owned, anchors, areas);
    }
    // An item names as its list only the loaded list that holds it: it
    // leaves that list when deleted.
    for (CGoObject* pObject : owned)
    {
        CGoItem* pItem = DYNAMIC_DOWNCAST(CGoItem, pObject);
        CGoItemList* pList = pItem != NULL ? pItem->m_pOwnerList : NULL;
        if (pList != NULL && (owned.count(pList) == 0 || pList->m_items.Find(pItem) == NULL))
        {
            pItem->m_pOwnerList = NULL;
            bRepaired = TRUE;
        }
    }
    // A port destroys the links it tells, and a link deletes its label;
    // either then leaves the list or the area that it names as its parent.
    // So a port tells only owned links, and a link keeps only an owned
    // label: one owned nowhere may name an area deleted before it.
    for (CGoObject* pObject : owned)
    {
        if (CGoPort* pPort = DYNAMIC_DOWNCAST(CGoPort, pObject))
        {
            for (int i = pPort->GetLinkCount() - 1; i >= 0; i--)
            {
                CGoLink* pLink = pPort->GetLink(i);
                if (owned.count(pLink) == 0)
                {
                    pPort->RemoveLink(pLink);
                    bRepaired = TRUE;
                }
            }
        }
        else if (CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject))
        {
            if (pLink->GetLabel() != NULL && owned.count(pLink->GetLabel()) == 0)
            {
                pLink->SetLabel(NULL);
                bRepaired = TRUE;
            }
        }
    }
    // A callout deletes its anchor and an anchor deletes the callouts it
    // tells; either then leaves the list or the area that holds it. So a
    // callout keeps its anchor only where both are held that way (not as
    // an item's part, say) and the anchor tells it: else one deleted first
    // would leave the other a dangling pointer.
    auto held = [&](CGoObject* pObject) {
        if (pObject->m_pParent == NULL)
            return listed.count(pObject) != 0 || owned.count(pObject) == 0;
        CGoArea* pHolder = DYNAMIC_DOWNCAST(CGoArea, pObject->m_pParent);
        return pHolder != NULL && owned.count(pHolder) != 0 && pHolder->m_children.Find(pObject) != NULL;
    };
    std::set<CGoAnchor*> anchored;
    for (CGoObject* pObject : owned)
    {
        if (CGoAnchor* pAnchor = DYNAMIC_DOWNCAST(CGoAnchor, pObject))
            anchored.insert(pAnchor);
        CGoCallout* pCallout = DYNAMIC_DOWNCAST(CGoCallout, pObject);
        CGoAnchor* pAnchor = pCallout != NULL ? pCallout->m_pAnchor : NULL;
        if (pAnchor == NULL)
            continue;
        anchored.insert(pAnchor);
        if (!held(pAnchor) || !held(pCallout) || pAnchor->m_attached.Find(pCallout) == NULL)
        {
            pCallout->m_pAnchor = NULL;
            bRepaired = TRUE;
        }
    }
    // An anchor, loaded or a callout's alone, tells only the loaded
    // callouts that keep it, else its deletion would reach an object owned
    // elsewhere or not one at all.
    for (CGoAnchor* pAnchor : anchored)
    {
        for (POSITION pos = pAnchor->m_attached.GetHeadPosition(); pos != NULL;)
        {
            POSITION at = pos;
            CGoCallout* pCallout = static_cast<CGoCallout*>(pAnchor->m_attached.GetNext(pos));
            if (owned.count(pCallout) == 0 || !pCallout->IsKindOf(RUNTIME_CLASS(CGoCallout)) ||
                pCallout->m_pAnchor != pAnchor)
            {
                pAnchor->m_attached.RemoveAt(at);
                bRepaired = TRUE;
            }
        }
    }
    return bRepaired;
}

BOOL CGoDocument::RepairParts(CGoArea* pArea, std::set<CGoObject*>& owned, std::set<CGoObject*>& anchors,
                              std::vector<CGoArea*>& areas)
{
    BOOL bRepaired = FALSE;
    if (CGoItem* pItem = DYNAMIC_DOWNCAST(CGoItem, pArea))
    {
        // An item owns its icon and label alone.
        auto claim = [&](auto*& rpPart) {
            if (rpPart == NULL)
                return;
            if ((rpPart->m_pParent != NULL && rpPart->m_pParent != pItem) || !owned.insert(rpPart).second)
            {
                rpPart = NULL;
                bRepaired = TRUE;
            }
            else if (CGoArea* pPartArea = DYNAMIC_DOWNCAST(CGoArea, rpPart))
                areas.push_back(pPartArea);
        };
        claim(pItem->m_pIcon);
        claim(pItem->m_pLabel);
        // A list holds items only, each owned by it alone.
        if (CGoItemList* pList = DYNAMIC_DOWNCAST(CGoItemList, pItem))
        {
            for (POSITION pos = pList->m_items.GetHeadPosition(); pos != NULL;)
            {
                POSITION at = pos;
                CObject* pEntry = pList->m_items.GetNext(pos);
                if (pEntry == NULL || !pEntry->IsKindOf(RUNTIME_CLASS(CGoItem)) ||
                    static_cast<CGoItem*>(pEntry)->m_pParent != NULL || !owned.insert(static_cast<CGoItem*>(pEntry)).second)
                {
                    pList->m_items.RemoveAt(at);
                    bRepaired = TRUE;
                    continue;
                }
                areas.push_back(static_cast<CGoItem*>(pEntry));
            }
        }
    }
    else if (CGoCallout* pCallout = DYNAMIC_DOWNCAST(CGoCallout, pArea))
    {
        // A callout's text and balloons are its own children; its anchor
        // is no other callout's.
        auto ownChild = [&](auto*& rpPart) {
            if (rpPart != NULL && (rpPart->m_pParent != pCallout || pCallout->m_children.Find(rpPart) == NULL))
            {
                rpPart = NULL;
                bRepaired = TRUE;
            }
        };
        ownChild(pCallout->m_pText);
        ownChild(pCallout->m_pBalloon);
        ownChild(pCallout->m_pShadow);
        if (pCallout->m_pAnchor != NULL && !anchors.insert(pCallout->m_pAnchor).second)
        {
            pCallout->m_pAnchor = NULL;
            bRepaired = TRUE;
        }
    }
    return bRepaired;
}

void CGoDocument::DetachStrayLabels()
{
    // A link and its label name each other; one that names a partner
    // that does not name it back would reach it after it was deleted.
    // The lists are walked directly: the walk by positions finds each area
    // again in its owner's list on leaving it, which for a large diagram
    // costs the square of its size. Only names not returned are cleared,
    // so the order of the objects does not matter.
    std::vector<const CObList*> lists(1, &m_objects);
    while (!lists.empty())
    {
        const CObList* pList = lists.back();
        lists.pop_back();
        for (POSITION pos = pList->GetHeadPosition(); pos != NULL;)
        {
            CGoObject* pObject = static_cast<CGoObject*>(pList->GetNext(pos));
            if (CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject))
            {
                if (pLink->GetLabel() != NULL && pLink->GetLabel()->GetLink() != pLink)
                    pLink->SetLabel(NULL);
            }
            else if (CGoLinkText* pLabel = DYNAMIC_DOWNCAST(CGoLinkText, pObject))
            {
                if (pLabel->GetLink() != NULL && pLabel->GetLink()->GetLabel() != pLabel)
                    pLabel->SetLink(NULL);
            }
            else if (CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, pObject))
                lists.push_back(&pArea->m_children);
        }
    }
}

POSITION CGoDocument::Added(POSITION pos, CGoObject* pObject, BOOL bRedraw)
{
    m_bPickOrderStale = TRUE;
    pObject->SetDocument(this);
    SetModifiedFlag(TRUE);
    if (bRedraw)
        pObject->Invalidate(FALSE);
    return pos;
}

POSITION CGoDocument::AddObjectHead(CGoObject* pObject, BOOL bRedraw)
{
    pObject->m_pParent = NULL;
    return Added(m_objects.AddHead(pObject), pObject, bRedraw);
}

POSITION CGoDocument::AddObjectTail(CGoObject* pObject, BOOL bRedraw)
{
    pObject->m_pParent = NULL;
    return Added(m_objects.AddTail(pObject), pObject, bRedraw);
}

POSITION CGoDocument::InsertObjectBefore(POSITION pos, CGoObject* pObject)
{
    pObject->m_pParent = NULL;
    return Added(m_objects.InsertBefore(pos, pObject), pObject, TRUE);
}

void CGoDocument::RemoveObject(CGoObject* pObject)
{
    if (pObject == m_pLeaving)
        return;
    CGoArea* pParent = static_cast<CGoArea*>(pObject->m_pParent);
    POSITION pos = pParent != NULL ? pParent->m_children.Find(pObject) : m_objects.Find(pObject);
    if (pos == NULL)
        return;
    pObject->SetFlag(kGoErase, TRUE);
    SendRemoveHint(pObject);
    if (pParent != NULL)
        pParent->m_children.RemoveAt(pos);
    else
        m_objects.RemoveAt(pos);
    m_bPickOrderStale |= pParent == NULL;
    pObject->SetDocument(NULL);
}

void CGoDocument::BringToFront(CGoObject* pObject)
{
    if (pObject->m_pParent != NULL)
    {
        static_cast<CGoArea*>(pObject->m_pParent)->BringChildToFront(pObject);
        return;
    }
    POSITION pos = m_objects.Find(pObject);
    if (pos == NULL)
        return;
    m_objects.RemoveAt(pos);
    m_objects.AddTail(pObject);
    m_bPickOrderStale = TRUE;
    pObject->Invalidate(TRUE);
}

void CGoDocument::SendToBack(CGoObject* pObject)
{
    if (pObject->m_pParent != NULL)
    {
        static_cast<CGoArea*>(pObject->m_pParent)->SendChildToBack(pObject);
        return;
    }
    POSITION pos = m_objects.Find(pObject);
    if (pos == NULL)
        return;
    m_objects.RemoveAt(pos);
    m_objects.AddHead(pObject);
    m_bPickOrderStale = TRUE;
    pObject->Invalidate(TRUE);
}

const CObList& CGoDocument::ListOf(const CGoObject* pObject) const
{
    return pObject->m_pParent != NULL ? static_cast<CGoArea*>(pObject->m_pParent)->m_children : m_objects;
}

CGoObject* CGoDocument::GetNextObject(POSITION& rPos) const
{
    if (rPos == NULL)
        return NULL;
    // Positions are list nodes: any list reads the object at one.
    CGoObject* pObject = static_cast<CGoObject*>(m_objects.GetAt(rPos));
    CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, pObject);
    if (pArea != NULL && pArea->GetChildCount() > 0)
    {
        rPos = pArea->GetFirstChildPos();
        return pObject;
    }
    POSITION pos = rPos;
    ListOf(pObject).GetNext(pos);
    for (const CGoObject* pLevel = pObject; pos == NULL && pLevel->m_pParent != NULL;)
    {
        pLevel = pLevel->m_pParent;
        const CObList& list = ListOf(pLevel);
        pos = list.Find((CObject*)pLevel);
        if (pos != NULL)
            list.GetNext(pos);
    }
    rPos = pos;
    return pObject;
}

void CGoDocument::PickGeometry(CDC* pDC, int x, int y, CPoint& device, CSize& margin)
{
    const int kProbe = 1000;  // logical units whose pixel size gives the scale
    POINT points[3] = { { x, y }, { 0, 0 }, { kProbe, kProbe } };
    ::LPtoDP(pDC->m_hAttribDC, points, 3);
    device = points[0];
    auto twoPixels = [](LONG nPixels) {
        nPixels = std::labs(nPixels);
        return nPixels == 0 ? kProbe : 2 * kProbe / (int)nPixels + 1;
    };
    margin = CSize(twoPixels(points[2].x - points[1].x), twoPixels(points[2].y - points[1].y));
}

namespace
{
// One object of a pick over a list, near the point: what it answers with
// (itself, or the child of an area), or NULL to go on to the next one below.
CGoObject* PickNear(CGoObject* pObject, CDC* pDC, int x, int y, CPoint device, BOOL bSelectableOnly,
                    BOOL bAreaItself)
{
    if (!pObject->IsVisible() || !pObject->PtInObject(pDC, x, y, device.x, device.y))
        return NULL;
    if (CGoArea* pArea = DYNAMIC_DOWNCAST(CGoArea, pObject))
    {
        if (CGoObject* pChild = pArea->PickChild(pDC, x, y, bSelectableOnly))
            return pChild;
        if (!bAreaItself)
            return NULL;
    }
    return !bSelectableOnly || pObject->IsSelectable() ? pObject : NULL;
}
}  // namespace

CGoObject* CGoDocument::PickInList(const CObList& list, CDC* pDC, int x, int y, BOOL bSelectableOnly,
                                   BOOL bAreaItself)
{
    CPoint device;
    CSize margin;
    PickGeometry(pDC, x, y, device, margin);
    for (POSITION pos = list.GetTailPosition(); pos != NULL;)
    {
        CGoObject* pObject = static_cast<CGoObject*>(list.GetPrev(pos));
        if (!pObject->IsNear(x, y, margin))
            continue;
        if (CGoObject* pHit = PickNear(pObject, pDC, x, y, device, bSelectableOnly, bAreaItself))
            return pHit;
    }
    return NULL;
}

CGoObject* CGoDocument::PickObject(CDC* pDC, int x, int y, BOOL bSelectableOnly)
{
    // A pick runs over most of the objects, top down, to find the few near
    // the point: it walks an array of them (rebuilt after the list changes)
    // in one tight loop, much faster than the list's chain of nodes.
    if (m_bPickOrderStale || m_pickOrder.size() != (size_t)m_objects.GetCount())
    {
        m_pickOrder.clear();
        for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
            m_pickOrder.push_back(static_cast<CGoObject*>(m_objects.GetNext(pos)));
        m_bPickOrderStale = FALSE;
    }
    CPoint device;
    CSize margin;
    PickGeometry(pDC, x, y, device, margin);
    for (auto it = m_pickOrder.rbegin(); it != m_pickOrder.rend(); ++it)
    {
        if (!(*it)->IsNear(x, y, margin))
            continue;
        if (CGoObject* pHit = PickNear(*it, pDC, x, y, device, bSelectableOnly, FALSE))
            return pHit;
    }
    return NULL;
}

CSize CGoDocument::GetContentSize() const
{
    LONG nRight = 0, nBottom = 0;
    for (POSITION pos = m_objects.GetHeadPosition(); pos != NULL;)
    {
        const CRect& rect = static_cast<CGoObject*>(m_objects.GetNext(pos))->GetBoundingRect();
        nRight = std::max(nRight, rect.right);
        nBottom = std::min(nBottom, rect.bottom);
    }
    return CSize(std::max(nRight, m_sizeMinContent.cx), std::max(std::labs(nBottom), m_sizeMinContent.cy));
}

void CGoDocument::GrowExtent(int x, int nDepth)
{
    BOOL bGrew = FALSE;
    if (m_sizeExtent.cx < x)
    {
        m_sizeExtent.cx = x + m_nScaleBase;
        bGrew = TRUE;
    }
    if (m_sizeExtent.cy < nDepth)
    {
        m_sizeExtent.cy = nDepth + m_nScaleBase;
        bGrew = TRUE;
    }
    if (bGrew)
        UpdateAllViews(NULL, kGoHintExtentGrew);
}

void CGoDocument::OnSysColorChange()
{
    if (!m_bFollowSysColor)
        return;
    m_crBackground = GoGlobals().MapColor(::GetSysColor(COLOR_WINDOW));
    UpdateAllViews(NULL, kGoHintRedrawAll);
}

void CGoDocument::ClearAll()
{
    DeleteContents();
    SetModifiedFlag(TRUE);
    UpdateAllViews(NULL, kGoHintRedrawAll);
}

void CGoDocument::OnUpdateClearAll(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(!m_objects.IsEmpty());
}

void CGoDocument::SetDrawingView(CView* pView, int nZoomPercent)
{
    m_pDrawingView = pView;
    m_nDrawingZoom = nZoomPercent > 0 ? nZoomPercent : 100;
}
