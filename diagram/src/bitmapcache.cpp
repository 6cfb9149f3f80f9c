/*
 * Hands out pieces of shared off-screen bitmaps for named cached images. A store is one
 * device-compatible bitmap, with a one-bit mask when asked, cut into slices from left to right,
 * each a multiple of 8 pixels wide; a store never takes a slice back. Acquiring a name returns its
 * descriptor with one more reference, and releasing the last reference parks the descriptor, grown
 * back to its whole slice, for reuse by a later request of any name.
 */
#include <diagram/diagram.h>

namespace
{
const int kStoreWidthInPieces = 10;

int RoundDownTo8(int n)
{
    // With the callers' added 7 this rounds up to a multiple of 8: 13 + 7 = 20 becomes 16.
    return n & ~7;
}
}  // namespace

CGoBitmapCacheStore::CGoBitmapCacheStore(CDC* pDC, int cx, int cy, BOOL bMask)
    : m_bHasMask(bMask), m_size(cx, cy)
{
    m_bitmap.CreateCompatibleBitmap(pDC, cx, cy);
    if (bMask)
        m_mask.CreateBitmap(cx, cy, 1, 1, NULL);
}

BOOL CGoBitmapCacheStore::Allocate(CGoBitmapCacheDesc* pDesc, int cx, int cy)
{
    // Fails when the piece is taller than the store, wider than the room right of the cursor, or
    // the bitmap could not be created.
    if (cy > m_size.cy || cx > m_size.cx - m_nCursor || m_bitmap.GetSafeHandle() == NULL)
        return FALSE;
    // With the cursor at 16 and cx 13, the next slice starts at 32, so this one is 16 wide.
    int nNext = RoundDownTo8(m_nCursor + cx + 7);
    pDesc->m_ptPos = CPoint(m_nCursor, 0);
    pDesc->m_nAllocWidth = nNext - m_nCursor;
    pDesc->m_pStore = this;
    m_nCursor = nNext;
    return TRUE;
}

CGoBitmapCacheDesc::CGoBitmapCacheDesc(CDC* pDC, int cx, int cy, UINT nFlags) : m_size(cx, cy)
{
    GoGlobals().FindBitmapStore(pDC, this, cx, cy, nFlags);
}

void CGoBitmapCacheDesc::ResetSize()
{
    m_size = CSize(m_nAllocWidth, m_pStore != NULL ? m_pStore->GetSize().cy : 0);
}

CGoBitmapCacheDesc* CGoGlobals::AcquireCachedBitmap(CDC* pDC, LPCTSTR lpszName, int cx, int cy, UINT nFlags)
{
    void* pFound;
    if (m_cacheIndex.Lookup(lpszName, pFound))
    {
        CGoBitmapCacheDesc* pDesc = static_cast<CGoBitmapCacheDesc*>(pFound);
        pDesc->AddRef();
        return pDesc;
    }
    // The smallest released piece that is large enough and has a mask when
    // one is asked for.
    POSITION posPick = NULL;
    CGoBitmapCacheDesc* pPick = NULL;
    for (POSITION pos = m_releasedDescs.GetHeadPosition(); pos != NULL;)
    {
        POSITION posThis = pos;
        CGoBitmapCacheDesc* pDesc = static_cast<CGoBitmapCacheDesc*>(m_releasedDescs.GetNext(pos));
        CSize size = pDesc->GetSize();
        if (size.cx < cx || size.cy < cy || pDesc->GetStore()->HasMask() != (nFlags != 0))
            continue;
        // A candidate replaces the pick only when it is smaller in both width and height.
        if (pPick == NULL || (size.cx < pPick->GetSize().cx && size.cy < pPick->GetSize().cy))
        {
            pPick = pDesc;
            posPick = posThis;
        }
    }
    if (pPick != NULL)
    {
        m_releasedDescs.RemoveAt(posPick);
        pPick->SetSize(cx, cy);
    }
    else
    {
        pPick = new CGoBitmapCacheDesc(pDC, cx, cy, nFlags);
        if (pPick->GetStore() == NULL)
        {
            delete pPick;
            return NULL;
        }
    }
    m_cacheIndex.SetAt(lpszName, pPick);
    pPick->AddRef();
    return pPick;
}

void CGoGlobals::ReleaseCachedBitmap(LPCTSTR lpszName)
{
    void* pFound;
    if (!m_cacheIndex.Lookup(lpszName, pFound))
        return;
    CGoBitmapCacheDesc* pDesc = static_cast<CGoBitmapCacheDesc*>(pFound);
    if (pDesc->Release() > 0)
        return;
    m_cacheIndex.RemoveKey(lpszName);
    pDesc->ResetSize();
    m_releasedDescs.AddHead(pDesc);
}

CGoBitmapCacheStore* CGoGlobals::FindBitmapStore(CDC* pDC, CGoBitmapCacheDesc* pDesc, int cx, int cy, UINT nFlags)
{
    BOOL bMask = nFlags != 0;
    for (POSITION pos = m_stores.GetHeadPosition(); pos != NULL;)
    {
        CGoBitmapCacheStore* pStore = static_cast<CGoBitmapCacheStore*>(m_stores.GetNext(pos));
        if (pStore->HasMask() == bMask && pStore->Allocate(pDesc, cx, cy))
            return pStore;
    }
    CGoBitmapCacheStore* pStore = new CGoBitmapCacheStore(
        pDC, RoundDownTo8(cx + 7) * kStoreWidthInPieces, RoundDownTo8(cy + 7), bMask);
    m_stores.AddHead(pStore);
    return pStore->Allocate(pDesc, cx, cy) ? pStore : NULL;
}
