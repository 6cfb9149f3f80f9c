/*
 * Lets a CGoView take OLE drops and describe its own dragged selection with an object descriptor.
 * MakeObjectDescriptor packs the selection's size and the anchor's offset from its top-left
 * corner, in HIMETRIC, into a global block. GetObjectDescriptorInfo reads these back from incoming
 * data, and ReadDraggedSize turns them into screen pixels for the feedback rectangle. During a
 * drag, OnDragOver either moves the view's own selection live (a move within its own drag) or
 * draws an XOR focus rectangle, keeping what is on screen in m_dropLastEffect and m_ptFeedback so
 * that each step undoes the last. OnDrop finishes a live move or offers the data to DropData as a
 * move, then a copy, then a link.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>

// The descriptor is copied raw from and into global memory, so its size must be the 52 bytes the
// checks and copies rely on.
static_assert(sizeof(OBJECTDESCRIPTOR) == 52, "the descriptor's layout");

namespace
{
// Tested against the device point in OnDragOver: outside this rectangle the effect is
// DROPEFFECT_NONE.
const CRect kDropArea(0, 0, 32000, 32000);  // device pixels where drops are taken

// HIMETRIC to the screen's pixels.
CSize HimetricToPixels(CSize size)
{
    CWindowDC screen(NULL);
    // Measured on the screen DC, so the pixels match the screen rather than this view's zoom.
    screen.HIMETRICtoDP(&size);
    return size;
}

UINT DescriptorFormat()
{
    // Registered on first use and cached in the static; the system returns the same id for the
    // same name, so every process agrees on the format.
    if (CGoView::s_cfObjectDescriptor == 0)
        CGoView::s_cfObjectDescriptor = ::RegisterClipboardFormat(TEXT("Object Descriptor"));
    return CGoView::s_cfObjectDescriptor;
}
}  // namespace

BOOL CGoView::GetObjectDescriptorInfo(COleDataObject* pDataObject, CSize* pSize, CSize* pOffset)
{
    *pSize = CSize(0, 0);
    // Outputs are zeroed first, so every failing path leaves zero size and offset.
    if (pOffset != NULL)
        *pOffset = CSize(0, 0);
    HGLOBAL hGlobal = pDataObject->GetGlobalData((CLIPFORMAT)DescriptorFormat());
    if (hGlobal == NULL)
        return FALSE;
    // Only a block that holds the whole descriptor, as long as it says, is read.
    BOOL bRead = FALSE;
    SIZE_T cbBlock = ::GlobalSize(hGlobal);
    // A block smaller than the descriptor is never locked. The struct is copied out so the block
    // can be unlocked at once.
    const void* pBlock = cbBlock >= sizeof(OBJECTDESCRIPTOR) ? ::GlobalLock(hGlobal) : NULL;
    if (pBlock != NULL)
    {
        OBJECTDESCRIPTOR descriptor;
        std::memcpy(&descriptor, pBlock, sizeof(descriptor));
        ::GlobalUnlock(hGlobal);
        // The descriptor's own cbSize must also cover the struct and fit inside the block before
        // its fields count.
        if (descriptor.cbSize >= sizeof(OBJECTDESCRIPTOR) && descriptor.cbSize <= cbBlock)
        {
            *pSize = CSize(descriptor.sizel.cx, descriptor.sizel.cy);
            if (pOffset != NULL)
                *pOffset = CSize(descriptor.pointl.x, descriptor.pointl.y);
            bRead = TRUE;
        }
    }
    ::GlobalFree(hGlobal);
    return bRead;
}

HGLOBAL CGoView::MakeObjectDescriptor(CDC* pDC, CPoint* pTopLeft)
{
    CSize size(0, 0), offset(0, 0);
    if (pDC != NULL)
    {
        // Starting from an empty rect at the anchor keeps the anchor inside the bounds. Logical y
        // grows upward, so top takes the max and bottom the min.
        CRect bounds(m_ptAnchor, m_ptAnchor);
        for (POSITION pos = m_pSelection->GetHeadPosition(); pos != NULL;)
        {
            const CRect& r = m_pSelection->GetNext(pos)->GetBoundingRect();
            bounds.left = std::min(bounds.left, r.left);
            bounds.top = std::max(bounds.top, r.top);
            bounds.right = std::max(bounds.right, r.right);
            bounds.bottom = std::min(bounds.bottom, r.bottom);
        }
        // Example: bounds (100, -50, 300, -150) and anchor (150, -80) give size (200, 100) and
        // offset (50, -30) before conversion.
        size = CSize(bounds.right - bounds.left, bounds.top - bounds.bottom);
        offset = CSize(m_ptAnchor.x - bounds.left, m_ptAnchor.y - bounds.top);
        pDC->LPtoHIMETRIC(&size);
        pDC->LPtoHIMETRIC(&offset);
        // Mapping to HIMETRIC can flip signs, so the size is made positive. The offset's y is
        // below the top and so is made positive too.
        size = CSize(std::abs(size.cx), std::abs(size.cy));
        offset.cy = std::abs(offset.cy);
        if (pTopLeft != NULL)
            *pTopLeft = bounds.TopLeft();
    }
    // Moveable, shareable memory as clipboard and OLE data transfer expect. The caller owns the
    // returned handle; NULL means the allocation failed.
    HGLOBAL hGlobal = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_DDESHARE, sizeof(OBJECTDESCRIPTOR));
    if (hGlobal == NULL)
        return NULL;
    OBJECTDESCRIPTOR* pDescriptor = (OBJECTDESCRIPTOR*)::GlobalLock(hGlobal);
    // Zeroing leaves every name offset and flag in the descriptor at zero; only size, aspect,
    // extent and point are filled.
    std::memset(pDescriptor, 0, sizeof(*pDescriptor));
    pDescriptor->cbSize = sizeof(OBJECTDESCRIPTOR);
    pDescriptor->dwDrawAspect = DVASPECT_CONTENT;
    pDescriptor->sizel.cx = size.cx;
    pDescriptor->sizel.cy = size.cy;
    pDescriptor->pointl.x = offset.cx;
    pDescriptor->pointl.y = offset.cy;
    ::GlobalUnlock(hGlobal);
    return hGlobal;
}

void CGoView::ReadDraggedSize(COleDataObject* pDataObject)
{
    CSize size, offset;
    // The result is ignored: when no descriptor is readable both sizes are zero, and the feedback
    // rectangle is empty.
    GetObjectDescriptorInfo(pDataObject, &size, &offset);
    m_sizeDragged = HimetricToPixels(size);
    m_sizeDropGrab = HimetricToPixels(offset);
}

void CGoView::EraseDropFeedback()
{
    // The focus rectangle draws by XOR: drawn again, it goes.
    CClientDC dc(this);
    // Must use the same point and size that drew the rectangle, or the XOR leaves marks behind.
    CRect rect(m_ptFeedback, m_sizeDragged);
    dc.DrawFocusRect(&rect);
}

DROPEFFECT CGoView::OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    ReadDraggedSize(pDataObject);
    m_dropEffect = GetDropEffect(dwKeyState);
    // Enter reads the dragged size once, then shares OnDragOver's drawing.
    return OnDragOver(pDataObject, dwKeyState, point);
}

DROPEFFECT CGoView::OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point)
{
    (void)pDataObject;
    CPoint logical = DPtoLP(point);
    // The feedback rectangle's corner sits the grab offset above and left of the cursor, so the
    // cursor keeps its place within the dragged shape.
    CPoint topLeft = point - m_sizeDropGrab;
    DROPEFFECT effect = DROPEFFECT_NONE;
    if (kDropArea.PtInRect(point))
        m_dropEffect = effect = GetDropEffect(dwKeyState);
    // Redrawing an unchanged XOR rectangle would erase it, so an unmoved step with the same effect
    // returns at once.
    if (topLeft == m_ptFeedback && effect == m_dropLastEffect)
        return effect;
    // A move of this view's own selection moves the objects themselves; a focus rectangle left
    // from a copy or link step is erased first.
    if (m_bOwnDrag && effect == DROPEFFECT_MOVE)
    {
        if (m_dropLastEffect != DROPEFFECT_NONE && m_dropLastEffect != DROPEFFECT_MOVE)
            EraseDropFeedback();
        m_ptFeedback = topLeft;
        CClientDC dc(this);
        OnPrepareDC(&dc);
        DragSelection(&dc, topLeft.x, topLeft.y, logical.x, logical.y, WM_MOUSEMOVE, FALSE);
        UpdateWindow();
        m_dropLastEffect = DROPEFFECT_MOVE;
        return DROPEFFECT_MOVE;
    }
    if (m_dropLastEffect != DROPEFFECT_NONE)
    {
        // The last step either moved the own selection, which goes back to its start, or drew a
        // rectangle, which is drawn again to erase it.
        if ((m_dropLastEffect & DROPEFFECT_MOVE) && m_bOwnDrag)
            UndoLiveDrag();
        else
            EraseDropFeedback();
    }
    m_dropLastEffect = effect;
    if (effect == DROPEFFECT_NONE)
        return DROPEFFECT_NONE;
    OnDragOverPoint(logical.x, logical.y);
    m_ptFeedback = topLeft;
    CClientDC dc(this);
    CRect rect(m_ptFeedback, m_sizeDragged);
    dc.DrawFocusRect(&rect);
    return effect;
}

void CGoView::OnDragLeave()
{
    // Undoes whichever feedback the drag left: the live move or the focus rectangle.
    if (m_bOwnDrag && m_dropEffect == DROPEFFECT_MOVE)
        UndoLiveDrag();
    else if (m_dropLastEffect != DROPEFFECT_NONE)
    {
        EraseDropFeedback();
        OnDropFeedbackGone();
    }
    m_dropLastEffect = m_dropEffect = DROPEFFECT_NONE;
}

void CGoView::UndoLiveDrag()
{
    // DragSelection puts the tracked object's grab point at the given logical point, so passing
    // m_ptAnchor returns the selection to where the gesture began.
    CPoint device = LPtoDP(m_ptAnchor) - m_sizeDropGrab;
    CClientDC dc(this);
    OnPrepareDC(&dc);
    DragSelection(&dc, device.x, device.y, m_ptAnchor.x, m_ptAnchor.y, WM_MOUSEMOVE, FALSE);
    OnLiveDragEnd();
    UpdateWindow();
}

BOOL CGoView::DropData(BOOL bLink, COleDataObject* pDataObject, CPoint* ptAdjusted, CPoint* ptPointer,
                       DROPEFFECT dropEffect, LPARAM lReserved)
{
    (void)bLink, (void)pDataObject, (void)ptAdjusted, (void)ptPointer, (void)dropEffect, (void)lReserved;
    // Accepts nothing by default; OnDrop treats FALSE as refusing that effect.
    return FALSE;
}

BOOL CGoView::OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point)
{
    CPoint logical = DPtoLP(point);
    // An own move already shows the objects at the cursor; this last step finishes it with a
    // button-up move.
    if ((dropEffect & DROPEFFECT_MOVE) && m_bOwnDrag)
    {
        CClientDC dc(this);
        OnPrepareDC(&dc);
        DragSelection(&dc, point.x, point.y, logical.x, logical.y, WM_LBUTTONUP, FALSE);
        NotifyEndMove();
        m_bOwnDrag = FALSE;
        m_dropLastEffect = m_dropEffect = DROPEFFECT_NONE;
        return TRUE;
    }
    // OnDragLeave clears the feedback and effects, so the dragged size is read again for the drop
    // position.
    OnDragLeave();
    ReadDraggedSize(pDataObject);
    // The logical top-left where the dropped object should land, found from the cursor minus the
    // grab offset.
    CPoint adjusted = DPtoLP(point - m_sizeDropGrab);
    const struct
    {
        DROPEFFECT effect;
        BOOL bLink;
    } tries[] = { { DROPEFFECT_MOVE, FALSE }, { DROPEFFECT_COPY, FALSE }, { DROPEFFECT_LINK, TRUE } };
    // Each effect the source allows is tried in the order move, copy, link; the first that
    // DropData accepts ends the drop.
    for (const auto& t : tries)
        if ((dropEffect & t.effect) && DropData(t.bLink, pDataObject, &adjusted, &logical, t.effect, 0))
            return TRUE;
    return FALSE;
}
