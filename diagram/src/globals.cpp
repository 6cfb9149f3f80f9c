/*
 * Keeps one process-wide instance that holds drawing defaults, the optional palette and recycled
 * GDI wrappers, and other code reaches it through GoGlobals(). The constructor registers the
 * instance, Init sets the defaults and Exit frees everything it owns. Pens and brushes come in two
 * forms. Stock kinds are wrapped once and cached, and the selected one is tracked per DC. Custom
 * kinds use pooled wrappers that go back to the pool after their handle is deleted. PrepareDC sets
 * a scaled mapping with y pointing up and clears the stock tracking for the new DC.
 */
#include <diagram/diagram.h>

#include <cmath>

namespace
{
// Set by the constructor. GoGlobals dereferences it unchecked, so an instance must exist before
// any caller uses it.
CGoGlobals* g_pGlobals = NULL;

// Positions below kGoNoDropCursor in SetCursor read this table. The order must match those
// indices.
const LPCTSTR kSystemCursors[] = {
    IDC_ARROW, IDC_IBEAM, IDC_WAIT, IDC_CROSS, IDC_UPARROW, IDC_SIZE,
    IDC_ICON, IDC_SIZENWSE, IDC_SIZENESW, IDC_SIZEWE, IDC_SIZENS,
};

void DeleteAll(CObList& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}
}  // namespace

// Valid only while a registered CGoGlobals is alive.
CGoGlobals& GoGlobals()
{
    return *g_pGlobals;
}

CGoGlobals::CGoGlobals()
    : m_cacheIndex(10), m_stores(10), m_releasedDescs(10), m_handlePool(10), m_pPalette(NULL),
      m_bPaletteOn(FALSE), m_penPool(10), m_brushPool(10)
{
    ZeroMemory(m_stock, sizeof(m_stock));
    ZeroMemory(m_cursors, sizeof(m_cursors));
    g_pGlobals = this;
}

// The pointer is cleared only if it still names this instance, so destroying an older instance
// leaves a newer registration in place.
CGoGlobals::~CGoGlobals()
{
    if (g_pGlobals == this)
        g_pGlobals = NULL;
}

BOOL CGoGlobals::Init()
{
    // With the 32-pixel unit and scale base set here, 100 logical units cover 32 pixels at 100 %
    // zoom.
    m_nPickDistance = 45;
    m_bCacheMetafiles = TRUE;
    m_bMaskMetafiles = FALSE;
    m_bOffscreen = TRUE;
    m_crPrimarySelection = RGB(0, 255, 0);
    m_crOtherSelection = RGB(0, 255, 255);
    m_crHandleOutline = RGB(0, 0, 0);
    m_bPaletteOn = FALSE;
    ZeroMemory(m_stock, sizeof(m_stock));
    ZeroMemory(m_cursors, sizeof(m_cursors));
    m_nCurrentStockPen = kGoNoStock;
    m_nCurrentStockBrush = kGoNoStock;
    m_sizePixelsPerUnit = CSize(32, 32);
    m_nScaleBase = 100;
    return TRUE;
}

int CGoGlobals::Exit()
{
    delete m_pPalette;
    m_pPalette = NULL;
    m_bPaletteOn = FALSE;
    // Pieces still named in the index go too: nothing may use them now.
    for (POSITION pos = m_cacheIndex.GetStartPosition(); pos != NULL;)
    {
        CString name;
        void* pDesc;
        m_cacheIndex.GetNextAssoc(pos, name, pDesc);
        delete static_cast<CGoBitmapCacheDesc*>(pDesc);
    }
    m_cacheIndex.RemoveAll();
    DeleteAll(m_releasedDescs);
    DeleteAll(m_stores);
    DeleteAll(m_penPool);
    DeleteAll(m_brushPool);
    DeleteAll(m_handlePool);
    CGoPort::FreeSharedImages();
    CGoText::FreeFontCache();
    // Stock handles belong to the system. Detach keeps the delete from destroying them.
    for (CGdiObject*& pStock : m_stock)
    {
        if (pStock != NULL)
            pStock->Detach();
        delete pStock;
        pStock = NULL;
    }
    m_nCurrentStockPen = m_nCurrentStockBrush = kGoNoStock;
    for (HCURSOR& hCursor : m_cursors)
    {
        if (hCursor != NULL)
            ::DestroyCursor(hCursor);
        hCursor = NULL;
    }
    return 0;
}

void CGoGlobals::SetPalette(CGoPalette* pPalette, BOOL bOn)
{
    // The palette passes to this object, so passing the current one again keeps it alive.
    if (pPalette != m_pPalette)
        delete m_pPalette;
    m_pPalette = pPalette;
    // Mapping stays off without a palette. This is why the next two methods may dereference it
    // when it is on.
    m_bPaletteOn = bOn && pPalette != NULL;
}

HPALETTE CGoGlobals::GetPaletteHandle() const
{
    return m_bPaletteOn ? (HPALETTE)m_pPalette->GetPalette()->GetSafeHandle() : NULL;
}

COLORREF CGoGlobals::MapColor(COLORREF color)
{
    return m_bPaletteOn ? m_pPalette->MapColor(color) : color;
}

// Kinds are stock object indices. NULL means the kind is invalid, could not be loaded, or is
// already the current one. For example, GetPen(BLACK_PEN) called twice yields NULL the second time
// until ResetCurrentStock runs. Pens and brushes share the cache but track their current kind
// separately.
CGdiObject* CGoGlobals::GetStock(int nKind, int& nCurrent)
{
    if (nKind == nCurrent || nKind < 0 || nKind >= kGoStockCount)
        return NULL;
    if (m_stock[nKind] == NULL)
    {
        HGDIOBJ hStock = ::GetStockObject(nKind);
        if (hStock == NULL)
            return NULL;
        m_stock[nKind] = new CGdiObject;
        m_stock[nKind]->Attach(hStock);
    }
    nCurrent = nKind;
    return m_stock[nKind];
}

CGdiObject* CGoGlobals::GetCustom(CObList& pool)
{
    if (!pool.IsEmpty())
        return static_cast<CGdiObject*>(pool.RemoveHead());
    // Pooled wrappers hold no handle because ReleaseCustom deleted it, and a fresh one may be
    // NULL.
    return new (std::nothrow) CGdiObject;
}

void CGoGlobals::ReleaseCustom(CGdiObject* pObject, CObList& pool)
{
    if (pObject == NULL)
        return;
    pObject->DeleteObject();
    pool.AddHead(pObject);
}

CGdiObject* CGoGlobals::GetPen(int nKind)
{
    return nKind == kGoCustomKind ? GetCustom(m_penPool) : GetStock(nKind, m_nCurrentStockPen);
}

CGdiObject* CGoGlobals::GetBrush(int nKind)
{
    return nKind == kGoCustomKind ? GetCustom(m_brushPool) : GetStock(nKind, m_nCurrentStockBrush);
}

// Stock kinds stay cached until Exit, so only custom ones are returned.
void CGoGlobals::ReleasePen(CGdiObject* pPen, int nKind)
{
    if (nKind == kGoCustomKind)
        ReleaseCustom(pPen, m_penPool);
}

void CGoGlobals::ReleaseBrush(CGdiObject* pBrush, int nKind)
{
    if (nKind == kGoCustomKind)
        ReleaseCustom(pBrush, m_brushPool);
}

void CGoGlobals::ResetCurrentStock()
{
    m_nCurrentStockPen = kGoNoStock;
    m_nCurrentStockBrush = kGoNoStock;
}

CGoHandle* CGoGlobals::TakePooledHandle()
{
    // NULL tells the caller to make a new handle.
    return m_handlePool.IsEmpty() ? NULL : static_cast<CGoHandle*>(m_handlePool.RemoveHead());
}

void CGoGlobals::PoolHandle(CGoHandle* pHandle)
{
    m_handlePool.AddHead(pHandle);
}

HCURSOR CGoGlobals::SetCursor(int nIndex)
{
    // kGoNoDropCursor is the one index loaded from this module's resources. All lower indices come
    // from the system.
    if (nIndex < 0 || nIndex > kGoNoDropCursor)
        return NULL;
    HCURSOR& hCursor = m_cursors[nIndex];
    if (hCursor == NULL)
    {
        if (nIndex == kGoNoDropCursor)
        {
            LPCTSTR lpszName = MAKEINTRESOURCE(kGoNoDropCursorID);
            hCursor = ::LoadCursor(AfxFindResourceHandle(lpszName, RT_GROUP_CURSOR), lpszName);
        }
        else
        {
            hCursor = ::LoadCursor(NULL, kSystemCursors[nIndex]);
        }
        if (hCursor == NULL)
            return NULL;
    }
    // Skipping the call when the cursor is unchanged avoids resetting the same cursor on every
    // mouse move.
    if (::GetCursor() != hCursor)
        ::SetCursor(hCursor);
    return hCursor;
}

void CGoGlobals::PrepareDC(CDC* pDC, BOOL bPrinting, int nZoomPercent)
{
    // A stock object recorded as selected is not in this DC.
    ResetCurrentStock();
    pDC->SetMapMode(MM_ANISOTROPIC);
    int nWindow = m_nScaleBase;
    int cx, cy;
    if (bPrinting)
    {
        // Pixels per centimetre over 100 window units, so with the default base one unit is 0.1
        // mm. For example, a printer with 23.6 pixels per mm gets cx of 236.
        cx = (int)(pDC->GetDeviceCaps(HORZRES) * 10.0 / pDC->GetDeviceCaps(HORZSIZE));
        cy = (int)(-(pDC->GetDeviceCaps(VERTRES) * 10.0 / pDC->GetDeviceCaps(VERTSIZE)));
    }
    else
    {
        cx = (int)(m_sizePixelsPerUnit.cx * nZoomPercent * 0.01);
        cy = (int)(m_sizePixelsPerUnit.cy * nZoomPercent * -0.01);
        // Below about 3 % a scale unit spans less than a pixel: an extent of
        // 0 is refused by the platform, which would keep y pointing down.
        // A hundred scale units then carry the exact ratio instead.
        if (cx == 0 || cy == 0)
        {
            // At 2 %, 32 * 2 * 0.01 truncates to 0. The fallback gives 10000 units over 64 pixels,
            // which is the same ratio.
            nWindow = m_nScaleBase * 100;
            cx = m_sizePixelsPerUnit.cx * nZoomPercent;
            cy = -m_sizePixelsPerUnit.cy * nZoomPercent;
        }
    }
    pDC->SetWindowExt(nWindow, nWindow);
    pDC->SetViewportExt(cx, cy);
}
