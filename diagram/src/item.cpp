/*
 * Models the entries of an icon view. An item owns an optional icon object and text label,
 * remembers a grid cell as row, column and offset from the grid point, and has its parts as
 * children only while laid out. Layout scales the icon into a box, styles the label and pins it to
 * the icon, and DetachFromView takes the parts away again. CGoItemList is itself an item that owns
 * a list of items, links each to itself and its document, and can open an icon view of its own.
 */
#include <diagram/diagram.h>

IMPLEMENT_SERIAL(CGoItem, CGoArea, 2)
IMPLEMENT_SERIAL(CGoItemList, CGoItem, 2)

namespace
{
// Left-side spots align left, right-side spots right, and all others center.
int AlignmentForSpot(int nSpot)
{
    switch (nSpot)
    {
    case kGoSpotTopLeft:
    case kGoSpotBottomLeft:
    case kGoSpotLeftMiddle:
        return kGoAlignLeft;
    case kGoSpotTopRight:
    case kGoSpotRightMiddle:
    case kGoSpotBottomRight:
        return kGoAlignRight;
    default:
        return kGoAlignCenter;
    }
}

// Stores an owned part as a reference followed by its own record again, so
// that loading reads both into the same object.
template <class Part>
void SerializePart(CArchive& ar, Part*& rpPart, CRuntimeClass* pClass)
{
    if (ar.IsStoring())
    {
        ar << (CObject*)rpPart;
        if (rpPart != NULL)
            rpPart->Serialize(ar);
        return;
    }
    rpPart = static_cast<Part*>(ar.ReadObject(pClass));
    if (rpPart != NULL)
        rpPart->Serialize(ar);
}
}  // namespace

// ---------------------------------------------------------------------------
// CGoItem

CGoItem::CGoItem()
{
    // Items are neither selectable nor resizable by default.
    SetSelectable(FALSE);
    SetResizable(FALSE);
}

CGoItem::CGoItem(CGoObject* pIcon, CGoText* pLabel) : CGoItem()
{
    // The item takes ownership of both parts; its destructor deletes them.
    m_pIcon = pIcon;
    m_pLabel = pLabel;
}

CGoItem::~CGoItem()
{
    // Out of the list first: leaving it passes the document to the parts.
    if (m_pOwnerList != NULL)
        m_pOwnerList->RemoveItem(this);
    // Detaching removes the parts as children before they are deleted.
    DetachFromView();
    delete m_pIcon;
    delete m_pLabel;
    m_pIcon = NULL;
    m_pLabel = NULL;
}

void CGoItem::Serialize(CArchive& ar)
{
    // Order is base data, grab-children flag as a WORD, owner list, label, then icon; loading
    // reads the same order.
    CGoObject::Serialize(ar);
    if (ar.IsStoring())
        ar << (WORD)GetGrabChildren();
    else
    {
        WORD wGrab;
        ar >> wGrab;
        SetGrabChildren(wGrab);
    }
    if (ar.IsStoring())
        ar << (CObject*)m_pOwnerList;
    else
        m_pOwnerList = static_cast<CGoItemList*>(ar.ReadObject(RUNTIME_CLASS(CGoItemList)));
    SerializePart(ar, m_pLabel, RUNTIME_CLASS(CGoText));
    SerializePart(ar, m_pIcon, RUNTIME_CLASS(CGoObject));
}

// Parts get the document even while they are not children.
void CGoItem::SetDocument(CGoDocument* pDocument)
{
    CGoArea::SetDocument(pDocument);
    if (m_pIcon != NULL)
        m_pIcon->SetDocument(pDocument);
    if (m_pLabel != NULL)
        m_pLabel->SetDocument(pDocument);
}

BOOL CGoItem::OnLButtonDblClk(UINT, CPoint, CPoint, CDC*, CView*)
{
    return Open();
}

void CGoItem::SetCell(int nRow, int nColumn, int dx, int dy)
{
    // The offset is the spot's distance from the cell's grid point; a negative row makes the view
    // look for a free cell.
    m_nRow = nRow;
    m_nColumn = nColumn;
    m_ptCellOffset = CPoint(dx, dy);
}

void CGoItem::Layout(BOOL bIcon, int cxIcon, int cyIcon, int nIconSpot, BOOL bLabel, int nWrapWidth, int nFontHeight,
                     int nLabelSpot, int dx, int dy)
{
    // Parts are taken off first so repeated layouts do not add them twice.
    DetachFromView();
    BOOL bHasIcon = bIcon && m_pIcon != NULL;
    BOOL bHasLabel = bLabel && m_pLabel != NULL;
    if (bHasIcon)
    {
        CSize size = m_pIcon->GetSize();
        // The icon keeps its aspect ratio inside the box: 200 by 100 in a 100 by 100 box becomes
        // 100 by 50. A zero side counts as ratio 1 and fills the box.
        double ratio = size.cx != 0 && size.cy != 0 ? (double)size.cx / size.cy : 1.0;
        if (ratio >= 1.0)
            m_pIcon->SetSize(cxIcon, (int)(cyIcon / ratio));
        else
            m_pIcon->SetSize((int)(cxIcon * ratio), cyIcon);
        AddChildHead(m_pIcon, TRUE);
    }
    if (bHasLabel)
    {
        m_pLabel->SetWrapWidth(nWrapWidth);
        m_pLabel->SetFontHeight(nFontHeight);
        m_pLabel->SetAlignment(AlignmentForSpot(nLabelSpot));
        AddChildHead(m_pLabel, TRUE);
    }
    // With both parts, the label's nLabelSpot is pinned to the icon's nIconSpot plus (dx, dy).
    if (bHasIcon && bHasLabel)
        m_pLabel->SetSpotLocation(nLabelSpot, m_pIcon, nIconSpot, dx, dy);
    m_bLaidOut = TRUE;
}

void CGoItem::AttachToView(CGoIconView* pView)
{
    pView->AttachItem(this);
}

void CGoItem::DetachFromView()
{
    while (GetChildCount() > 0)
    {
        POSITION pos = GetFirstChildPos();
        RemoveChild(GetNextChild(pos));
    }
    m_bLaidOut = FALSE;
    // Without parts the bounds shrink to one unit at the old top-left corner; in y-up coordinates
    // bottom is top - 1.
    m_rect = CRect(m_rect.left, m_rect.top, m_rect.left + 1, m_rect.top - 1);
}

BOOL CGoItem::Open()
{
    ::MessageBeep(MB_OK);
    return TRUE;
}

CGoIconView* CGoItem::GetView() const
{
    // An item in a list belongs to that list's view; a top-level item belongs to the first icon
    // view of its document that shows no list.
    if (m_pOwnerList != NULL)
        return m_pOwnerList->GetListView();
    if (m_pDocument == NULL)
        return NULL;
    for (POSITION pos = m_pDocument->GetFirstViewPosition(); pos != NULL;)
    {
        CGoIconView* pView = DYNAMIC_DOWNCAST(CGoIconView, m_pDocument->GetNextView(pos));
        if (pView != NULL && pView->GetItemList() == NULL)
            return pView;
    }
    return NULL;
}

// ---------------------------------------------------------------------------
// CGoItemList

CGoItemList::CGoItemList() : m_items(10)
{
}

CGoItemList::CGoItemList(CGoObject* pIcon, CGoText* pLabel) : CGoItem(pIcon, pLabel), m_items(10)
{
}

CGoItemList::~CGoItemList()
{
    // The open view leaves this list first. Each owner pointer is cleared before deletion so the
    // item's destructor does not remove it from this list.
    if (m_pListView != NULL)
        m_pListView->ChangeItemList(NULL);
    while (!m_items.IsEmpty())
    {
        CGoItem* pItem = static_cast<CGoItem*>(m_items.RemoveHead());
        pItem->m_pOwnerList = NULL;
        pItem->SetDocument(NULL);
        delete pItem;
    }
}

void CGoItemList::Serialize(CArchive& ar)
{
    CGoItem::Serialize(ar);
    // The list flag and the contained items follow the item data.
    if (ar.IsStoring())
        ar << m_wListFlag;
    else
        ar >> m_wListFlag;
    m_items.Serialize(ar);
}

void CGoItemList::SetDocument(CGoDocument* pDocument)
{
    CGoItem::SetDocument(pDocument);
    for (POSITION pos = m_items.GetHeadPosition(); pos != NULL;)
        static_cast<CGoItem*>(m_items.GetNext(pos))->SetDocument(pDocument);
}

BOOL CGoItemList::Draw(CDC* pDC)
{
    CGoArea::Draw(pDC);
    // Contained items are drawn here only for a tree view; icon views draw list items themselves.
    if (m_pDocument != NULL && DYNAMIC_DOWNCAST(CGoTreeView, m_pDocument->GetDrawingView()) != NULL)
        for (POSITION pos = m_items.GetHeadPosition(); pos != NULL;)
            static_cast<CGoItem*>(m_items.GetNext(pos))->Draw(pDC);
    return TRUE;
}

CGoIconView* CGoItemList::GetListView() const
{
    // A list inside another list reports its owner's open view first, then its own.
    if (m_pOwnerList != NULL && m_pOwnerList->m_pListView != NULL)
        return m_pOwnerList->m_pListView;
    return m_pListView;
}

BOOL CGoItemList::Open()
{
    // An open view is brought forward; otherwise a new frame for the same document shows this
    // list. TRUE is returned in every case.
    if (m_pListView != NULL)
    {
        if (CFrameWnd* pFrame = m_pListView->GetParentFrame())
            pFrame->BringWindowToTop();
        return TRUE;
    }
    CDocTemplate* pTemplate = m_pDocument != NULL ? m_pDocument->GetDocTemplate() : NULL;
    if (pTemplate == NULL)
        return TRUE;
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(m_pDocument, NULL);
    if (pFrame == NULL)
        return TRUE;
    pTemplate->InitialUpdateFrame(pFrame, m_pDocument);
    if (CGoIconView* pView = DYNAMIC_DOWNCAST(CGoIconView, pFrame->GetActiveView()))
        pView->SetItemList(this);
    return TRUE;
}

void CGoItemList::Join(CGoItem* pItem)
{
    pItem->m_pOwnerList = this;
    pItem->SetDocument(m_pDocument);
}

void CGoItemList::Added(CGoItem* pItem)
{
    Join(pItem);
    // Additions at either end also mark the document modified and invalidate the item; the insert
    // calls below only link it.
    if (m_pDocument != NULL)
        m_pDocument->SetModifiedFlag();
    pItem->Invalidate(TRUE);
}

void CGoItemList::AddItemHead(CGoItem* pItem)
{
    m_items.AddHead(pItem);
    Added(pItem);
}

void CGoItemList::AddItemTail(CGoItem* pItem)
{
    m_items.AddTail(pItem);
    Added(pItem);
}

void CGoItemList::InsertItemBefore(POSITION pos, CGoItem* pItem)
{
    m_items.InsertBefore(pos, pItem);
    Join(pItem);
}

void CGoItemList::InsertItemAfter(POSITION pos, CGoItem* pItem)
{
    m_items.InsertAfter(pos, pItem);
    Join(pItem);
}

void CGoItemList::RemoveItem(CGoItem* pItem)
{
    // Views are told while the item is still in the list, so this list's view still sees it as
    // shown and other views drop the hint; then it loses its owner and document. An item not in
    // the list is ignored.
    POSITION pos = m_items.Find(pItem);
    if (pos == NULL)
        return;
    pItem->SetFlag(kGoErase, TRUE);
    if (m_pDocument != NULL)
        m_pDocument->UpdateAllViews(NULL, kGoHintRemoveObject, pItem);
    m_items.RemoveAt(pos);
    pItem->m_pOwnerList = NULL;
    pItem->SetDocument(NULL);
}

CGoObject* CGoItemList::PickItem(CDC* pDC, int x, int y, BOOL bSelectableOnly)
{
    return CGoDocument::PickInList(m_items, pDC, x, y, bSelectableOnly, TRUE);
}
