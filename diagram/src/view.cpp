/*
 * Shows a CGoDocument in a scroll view. It converts between the document's y-up logical
 * coordinates and device pixels through OnPrepareDC at the current zoom. OnDraw paints background,
 * document objects and the view's own objects, through a reused offscreen bitmap when allowed.
 * OnUpdate turns document hints into repaints, clears pointers to removed objects, and hides and
 * shows selection handles around nested selection updates. While an in-place editor exists, edit
 * commands go to it. Printing tiles the drawing over pages in reading order.
 */
#include <diagram/diagram.h>

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstdlib>

IMPLEMENT_DYNCREATE(CGoView, CScrollView)

BEGIN_MESSAGE_MAP(CGoView, CScrollView)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SIZE()
    ON_WM_TIMER()
    ON_WM_KEYDOWN()
    ON_WM_SYSCOLORCHANGE()
    ON_MESSAGE(WM_USER, OnUserRedraw)
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_MOUSEMOVE()
    ON_WM_RBUTTONDOWN()
    ON_WM_RBUTTONUP()
END_MESSAGE_MAP()

int CGoView::s_nScrollInset = 11;
int CGoView::s_nScrollDelay = 50;
int CGoView::s_nScrollInterval = 50;
// Zero means not yet registered; the first constructed view registers the format.
UINT CGoView::s_cfObjectDescriptor = 0;

namespace
{
// A page scroll moves 80% of the client area. At any zoom other than 100, a line scroll moves the
// remaining 20%.
const float kPageFraction = 0.8f;
const int kCornerMark = 50;
const int kPageNumberInset = 10;
const int kPageNumberHeight = 30;

// A rectangle in y-up form: top above bottom, left before right.
CRect YUp(const CRect& rect)
{
    // For example, (10, 5, 30, 40) becomes (10, 40, 30, 5), which is the form DrawIfMeets and
    // SelectInRect compare against.
    return CRect(std::min(rect.left, rect.right), std::max(rect.top, rect.bottom), std::max(rect.left, rect.right),
                 std::min(rect.top, rect.bottom));
}
}  // namespace

CGoView::CGoView()
    : m_nScaleBase(100), m_fPixelsX(32), m_fPixelsY(32), m_nZoom(100), m_pTracked(NULL), m_pSelection(NULL),
      m_pTempLink(NULL), m_pTempPort(NULL), m_pSourcePort(NULL), m_pCandidatePort(NULL), m_nHandleSpot(0),
      m_nMouseState(kGoMouseIdle), m_bInitialised(FALSE), m_nSelectionDepth(0), m_nPagesAcross(1), m_nPagesDown(1),
      m_bPreview(FALSE), m_bFeedbackShown(FALSE), m_bFirstStep(FALSE), m_pFeedbackView(NULL), m_pDragRect(NULL),
      m_nKeyFlagsAtPress(0), m_pEditor(NULL), m_pRelinked(NULL), m_bEditorEnded(FALSE), m_bPressedInside(FALSE),
      m_nTimerId(0), m_pTimerObject(NULL), m_nZoomSaved(100), m_pZoomBox(NULL), m_hZoomCursor(NULL),
      m_bZoomOutlineDrawn(FALSE), m_nNextControlId(2000), m_dwScrollStart(0), m_dwScrollDelay(0),
      m_nLastScrollCode(0xFFFF)
{
    m_sizeOffscreen = CSize(0, 0);
    m_ptAnchor = m_ptLast = m_ptLastDevice = m_ptGrabOffset = CPoint(0, 0);
    // The selection and drag rectangle belong to the view and are deleted in the destructor.
    m_pSelection = new CGoSelection;
    m_pSelection->SetView(this);
    m_pDragRect = new CGoRectangle(0, 0, 100, 100);
    // A null brush leaves the drag rectangle hollow, so only its outline is drawn.
    m_pDragRect->SetBrushKind(NULL_BRUSH);
    if (s_cfObjectDescriptor == 0)
        s_cfObjectDescriptor = ::RegisterClipboardFormat(TEXT("Object Descriptor"));
    // The first view reads the drag-scroll settings for all: each read is a
    // lookup in the registry.
    static const bool bScrollSettingsRead = [] {
        s_nScrollInset = ::GetProfileInt(TEXT("windows"), TEXT("DragScrollInset"), 11);
        s_nScrollDelay = ::GetProfileInt(TEXT("windows"), TEXT("DragScrollDelay"), 50);
        s_nScrollInterval = ::GetProfileInt(TEXT("windows"), TEXT("DragScrollInterval"), 50);
        return true;
    }();
    (void)bScrollSettingsRead;
}

CGoView::~CGoView()
{
    delete m_pSelection;
    delete m_pDragRect;
    // The zoom box is taken out of the view-object list first, so the loop below cannot delete it
    // a second time.
    if (m_pZoomBox != NULL)
    {
        POSITION pos = m_viewObjects.Find(m_pZoomBox);
        if (pos != NULL)
            m_viewObjects.RemoveAt(pos);
        delete m_pZoomBox;
    }
    while (!m_viewObjects.IsEmpty())
        delete m_viewObjects.RemoveHead();
    delete m_pTempPort;
}

int CGoView::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CScrollView::OnCreate(lpcs) == -1)
        return -1;
    // Resizing repaints only what it uncovers.
    ::SetClassLongPtr(m_hWnd, GCL_STYLE, ::GetClassLongPtr(m_hWnd, GCL_STYLE) & ~(CS_HREDRAW | CS_VREDRAW));
    return 0;
}

void CGoView::OnDestroy()
{
    // The editor goes with the view's window: its text is written back while
    // both are still there, and the text no longer names either.
    EndEdit();
    CScrollView::OnDestroy();
}

void CGoView::OnSize(UINT nType, int cx, int cy)
{
    // Before the initial update, sizing takes the base path; afterwards it goes through the
    // overridable OnSizeView.
    if (m_bInitialised)
        OnSizeView(nType, cx, cy);
    else
        CScrollView::OnSize(nType, cx, cy);
}

void CGoView::OnSizeView(UINT nType, int cx, int cy)
{
    CScrollView::OnSize(nType, cx, cy);
}

void CGoView::OnTimer(UINT_PTR nIDEvent)
{
    (void)nIDEvent;
    // The timer keeps running only while the object returns true; a null object or a false return
    // stops it.
    if (m_pTimerObject == NULL || !m_pTimerObject->OnTimer(this))
        StopObjectTimer();
}

void CGoView::StopObjectTimer()
{
    m_pTimerObject = NULL;
    // KillTimer needs a live window and an id, so a view with neither only forgets the object.
    if (m_hWnd != NULL && m_nTimerId != 0)
        KillTimer(m_nTimerId);
}

void CGoView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    BOOL bCtrl = ::GetKeyState(VK_CONTROL) < 0;
    switch (nChar)
    {
    // Escape cancels any tracking at the last known mouse position with no key flags.
    case VK_ESCAPE: EndTracking(0, m_ptLastDevice.x, m_ptLastDevice.y); return;
    // The low byte is the horizontal scroll code and the high byte the vertical one, and 0xFF
    // means no scroll on that axis. Ctrl with Page Up or Page Down therefore scrolls sideways.
    case VK_PRIOR: OnScroll(bCtrl ? MAKEWORD(SB_PAGEUP, 0xFF) : MAKEWORD(0xFF, SB_PAGEUP), 0); return;
    case VK_NEXT: OnScroll(bCtrl ? MAKEWORD(SB_PAGEDOWN, 0xFF) : MAKEWORD(0xFF, SB_PAGEDOWN), 0); return;
    default: CScrollView::OnKeyDown(nChar, nRepCnt, nFlags);
    }
}

void CGoView::OnSysColorChange()
{
    if (GetGoDocument() != NULL)
        GetGoDocument()->OnSysColorChange();
}

LRESULT CGoView::OnUserRedraw(WPARAM, LPARAM)
{
    Invalidate(TRUE);
    return 0;
}

BOOL CGoView::OnScroll(UINT nScrollCode, UINT nPos, BOOL bDoScroll)
{
    return CScrollView::OnScroll(nScrollCode, nPos, bDoScroll);
}

BOOL CGoView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // Only real command execution is redirected. Update-UI queries use a non-zero code, and
    // handler lookups pass handler info, so both still reach the normal routing.
    if (m_pEditor != NULL && nCode == 0 && pHandlerInfo == NULL)
    {
        switch (nID)
        {
        case ID_EDIT_CLEAR:
        {
            int nStart, nEnd;
            m_pEditor->GetSel(nStart, nEnd);
            // Clear with no selection deletes the character after the caret: a caret at 4 selects
            // 4 to 5 first.
            if (nStart == nEnd)
            {
                m_pEditor->SetSel(nStart, nStart + 1);
                m_pEditor->SendMessage(EM_SCROLLCARET);
            }
            m_pEditor->SendMessage(WM_CLEAR);
            return TRUE;
        }
        case ID_EDIT_COPY: m_pEditor->SendMessage(WM_COPY); return TRUE;
        case ID_EDIT_CUT: m_pEditor->SendMessage(WM_CUT); return TRUE;
        case ID_EDIT_PASTE: m_pEditor->SendMessage(WM_PASTE); return TRUE;
        case ID_EDIT_UNDO: m_pEditor->SendMessage(EM_UNDO); return TRUE;
        default: break;
        }
    }
    return CScrollView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CGoView::OnPrepareDC(CDC* pDC, CPrintInfo* pInfo)
{
    CScrollView::OnPrepareDC(pDC, pInfo);
    // Zoom scaling is applied on top of the base scroll mapping, so every DC this view prepares
    // shares the same transform.
    GoGlobals().PrepareDC(pDC, pInfo != NULL, m_nZoom);
    m_bPreview = pInfo != NULL ? pInfo->m_bPreview : FALSE;
}

void CGoView::OnInitialUpdate()
{
    SetZoom(m_nZoom, kPageFraction);
    m_bInitialised = TRUE;
}

void CGoView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CScrollView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // Handles are shown only in the active view and hidden when it loses activation.
    for (POSITION pos = m_pSelection->GetHeadPosition(); pos != NULL;)
        m_pSelection->SetHandlesVisible(m_pSelection->GetNext(pos), bActivate);
}

void CGoView::ActivateFrame()
{
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->BringWindowToTop();
}

void CGoView::CloseParent()
{
    if (CWnd* pParent = GetParent())
        pParent->SendMessage(WM_CLOSE);
}

// ---------------------------------------------------------------------------
// Zoom and scrolling

void CGoView::SetZoom(int nPercent, float fPageFraction)
{
    CGoDocument* pDoc = GetGoDocument();
    // The change is judged against the requested percentage, before clamping and capping.
    BOOL bChanged = nPercent != m_nZoom;
    int z = std::min(std::max(nPercent, pDoc->GetMinZoom()), pDoc->GetMaxZoom());
    m_nScaleBase = pDoc->GetScaleBase();
    CSize pixels = GoGlobals().GetPixelsPerScaleUnit();
    m_fPixelsX = (float)pixels.cx;
    m_fPixelsY = (float)pixels.cy;
    m_nZoom = z;
    // Zoomed sizes are whole pixels, cut down and computed in integers: a
    // floating-point product may land a hair above a whole number on one
    // target and a hair below it on another.
    // The coordinate limit caps the zoom: no scroll size may pass it.
    long long limit = pDoc->GetCoordinateLimit();
    CSize extent = pDoc->GetExtent();
    auto cap = [&](LONG nExtent, LONG nPixels) {
        // a is the extent in scale units, at least 10. With scale base 100, extent 50000 and 32
        // pixels per unit, a is 500; a limit of 32000 then gives zLimit 32000*100/16000 = 200. The
        // zoom is capped only when that is below the document maximum.
        long long a = std::max((int)nExtent, 10 * m_nScaleBase) / m_nScaleBase;
        long long zLimit = limit * 100 / std::max(1LL, a * nPixels);
        if (m_nZoom > zLimit && zLimit < pDoc->GetMaxZoom())
            m_nZoom = (int)zLimit;
    };
    cap(extent.cx, pixels.cx);
    cap(extent.cy, pixels.cy);

    auto pixelsOf = [&](LONG nUnits, LONG nPixels) {
        // Units are cut to whole scale units before scaling: 2550 units at base 100 gives 25, and
        // at zoom 150 with 32 pixels that is 25*150*32/100 = 1200.
        return (int)((long long)(nUnits / m_nScaleBase) * m_nZoom * nPixels / 100);
    };
    CSize total(pixelsOf(extent.cx, pixels.cx), pixelsOf(extent.cy, pixels.cy));
    CSize step = pDoc->GetLineStep();
    CSize line(pixelsOf(step.cx, pixels.cx), pixelsOf(step.cy, pixels.cy));
    CRect client(0, 0, 0, 0);
    // Before the window exists the client rect stays empty, so page and line sizes from it are
    // zero.
    if (m_hWnd != NULL)
        GetClientRect(&client);
    CSize page((int)(client.Width() * fPageFraction), (int)(client.Height() * fPageFraction));
    // This tests the clamped request, not m_nZoom after the coordinate cap.
    if (z != 100)
        line = CSize((int)(client.Width() * (1 - fPageFraction)), (int)(client.Height() * (1 - fPageFraction)));
    SetScrollSizes(MM_TEXT, total, page, line);
    if (bChanged)
    {
        // Handles keep their pixel size: build them again at the new scale.
        BeginSelectionUpdate();
        EndSelectionUpdate();
        if (m_hWnd != NULL)
            Invalidate(!GoGlobals().m_bOffscreen);
    }
}

void CGoView::ZoomToFit(int nMinPercent)
{
    CGoDocument* pDoc = GetGoDocument();
    CSize content = pDoc->GetContentSize();
    CRect window;
    GetWindowRect(&window);
    int nZoom = 100;
    if (pDoc->GetObjectCount() > 0)
    {
        // Window pixels become scale units, then a percentage of the content: 640 pixels at 32 per
        // unit is 20, and at base 100 against a content width of 4000 that gives 2000*100/4000 =
        // 50.
        int zx = (int)(window.Width() / m_fPixelsX) * m_nScaleBase * 100 / std::max(1L, content.cx);
        int zy = (int)(window.Height() / m_fPixelsY) * m_nScaleBase * 100 / std::max(1L, content.cy);
        nZoom = std::min(zx, zy);
    }
    // Scrolling to the origin first shows the content from its corner at the new zoom.
    ScrollToPosition(CPoint(0, 0));
    SetZoom(std::max(nZoom, nMinPercent), kPageFraction);
}

void CGoView::ZoomToRect(const CRect& rect)
{
    // The corner is taken from the rectangle exactly as given, before YUp reorders it.
    CPoint corner(rect.left, rect.top);
    CRect r = YUp(rect);
    int w = std::max(1L, r.right - r.left), h = std::max(1L, r.top - r.bottom);
    CRect client;
    GetClientRect(&client);
    int zx = (int)(client.Width() / m_fPixelsX) * m_nScaleBase * 100 / w;
    int zy = (int)(client.Height() / m_fPixelsY) * m_nScaleBase * 100 / h;
    // The smaller axis ratio wins so the whole rectangle fits, with 5 percent as the floor.
    SetZoom(std::max(std::min(zx, zy), 5), kPageFraction);
    ScrollToLogical(corner.x, corner.y);
}

void CGoView::ScrollToLogical(int x, int y)
{
    // LPtoDP gives a point relative to the client area; adding the scroll position turns it into
    // an absolute scroll target.
    CPoint device = LPtoDP(CPoint(x, y)) + GetDeviceScrollPosition();
    ScrollToPosition(device);
}

CPoint CGoView::LPtoDP(CPoint point)
{
    // Uses a client DC prepared as for painting, so the conversion includes scroll offset and
    // zoom.
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.LPtoDP(&point);
    return point;
}

CPoint CGoView::DPtoLP(CPoint point)
{
    CClientDC dc(this);
    OnPrepareDC(&dc);
    dc.DPtoLP(&point);
    return point;
}

void CGoView::GetVisibleRect(CRect* pRect)
{
    CRect client;
    GetClientRect(&client);
    CPoint topLeft = DPtoLP(client.TopLeft()), bottomRight = DPtoLP(client.BottomRight());
    *pRect = CRect(topLeft.x, topLeft.y, bottomRight.x, bottomRight.y);
}

void CGoView::GetVisibleSize(CRect* pRect)
{
    GetVisibleRect(pRect);
    // Same extent as the visible rect, moved so its left and top are zero.
    pRect->OffsetRect(-pRect->left, -pRect->top);
}

void CGoView::EnsureVisible(CGoObject* pObject)
{
    CRect v;
    GetVisibleRect(&v);
    const CRect& o = pObject->GetBoundingRect();
    const int m = kGoEnsureVisibleMargin;
    int dy = 0;
    // dx and dy are how far the view origin must move. For example, with the object's left at 400,
    // the view's left at 500 and margin m, dx is 100+m and the new left is 400-m.
    if (o.top > v.top)
        dy = o.top - v.top + m;
    else if (o.bottom < v.bottom)
    {
        dy = o.bottom - v.bottom - m;
        if (o.top - v.top > dy)
            dy = o.top - v.top + m;
    }
    int dx = 0;
    if (o.left < v.left)
        dx = v.left - o.left + m;
    else if (o.right > v.right)
    {
        dx = v.right - o.right - m;
        if (v.left - o.left > dx)
            dx = v.left - o.left + m;
    }
    if (dx == 0 && dy == 0)
        return;
    ScrollToLogical(v.left - dx, v.top + dy);
}

// ---------------------------------------------------------------------------
// Drawing

void CGoView::OnDraw(CDC* pDC)
{
    CGoDocument* pDoc = GetGoDocument();
    // The drawing view is set for the whole paint; both return paths reset it to NULL and 100.
    pDoc->SetDrawingView(this, m_nZoom);
    CRect clipBox;
    pDC->GetClipBox(&clipBox);
    CRect clip = YUp(clipBox);
    HPALETTE hPalette = GoGlobals().GetPaletteHandle();
    HPALETTE hOldPalette = NULL;
    if (hPalette != NULL)
    {
        hOldPalette = ::SelectPalette(pDC->m_hDC, hPalette, FALSE);
        ::RealizePalette(pDC->m_hDC);
    }
    CRect device = clip;
    pDC->LPtoDP(&device);
    device.NormalizeRect();

    // The offscreen path is used only for screen output, when globally enabled, and while no
    // editor is open.
    BOOL bOffscreen = !pDC->IsPrinting() && GoGlobals().m_bOffscreen && m_pEditor == NULL;
    CDC memDC;
    CDC* pDraw = pDC;
    CBitmap* pOldBitmap = NULL;
    // If the memory DC or bitmap cannot be made, drawing goes straight to pDC, but bOffscreen
    // stays true and the background fill below still runs.
    if (bOffscreen && memDC.CreateCompatibleDC(pDC) && PrepareOffscreen(pDC, device.Size()))
    {
        pOldBitmap = memDC.SelectObject(&m_bmOffscreen);
        OnPrepareDC(&memDC);
        if (hPalette != NULL)
        {
            ::SelectPalette(memDC.m_hDC, hPalette, FALSE);
            ::RealizePalette(memDC.m_hDC);
        }
        CPoint origin = memDC.GetViewportOrg();
        // Shifting the viewport by the clip's device corner makes that corner land on bitmap pixel
        // 0,0. A clip starting at device x 200 draws at x 0 in the bitmap.
        memDC.SetViewportOrg(origin.x - device.left, origin.y - device.top);
        memDC.SetBrushOrg(clip.left % 8, clip.top % 8);
        memDC.IntersectClipRect(clipBox);
        pDraw = &memDC;
    }
    if (bOffscreen)
    {
        // The whole clip box in the document's background colour.
        CBrush background;
        if (!background.CreateSolidBrush(pDoc->GetBackgroundColor()))
        {
            pDoc->SetDrawingView(NULL, 100);
            return;
        }
        int nSaved = pDraw->SaveDC();
        CRect fill = device;
        // The fill is done in raw pixels; inside the bitmap the clip area starts at 0,0.
        if (pDraw == &memDC)
            fill.OffsetRect(-device.left, -device.top);
        pDraw->SetMapMode(MM_TEXT);
        pDraw->SetViewportOrg(0, 0);
        pDraw->SetWindowOrg(0, 0);
        pDraw->SetBrushOrg(0, 0);
        pDraw->FillRect(&fill, &background);
        pDraw->RestoreDC(nSaved);
    }
    DrawBackground(pDraw);
    GoGlobals().ResetCurrentStock();
    // DrawDocument and DrawViewObjects run inside one saved DC state, so any DC changes they make
    // are undone afterwards.
    int nSaved = pDraw->SaveDC();
    DrawDocument(pDoc, clip, pDraw);
    DrawViewObjects(clip, pDraw);
    pDraw->RestoreDC(nSaved);
    if (pDraw == &memDC)
    {
        // Both DCs are reset to identity pixel mapping so BitBlt copies the bitmap one-to-one onto
        // the clip's device rectangle.
        int nTarget = pDC->SaveDC();
        pDC->SetMapMode(MM_TEXT);
        pDC->SetViewportOrg(0, 0);
        pDC->SetWindowOrg(0, 0);
        memDC.SetMapMode(MM_TEXT);
        memDC.SetViewportOrg(0, 0);
        memDC.SetWindowOrg(0, 0);
        pDC->BitBlt(device.left, device.top, device.Width(), device.Height(), &memDC, 0, 0, SRCCOPY);
        pDC->RestoreDC(nTarget);
        memDC.SelectObject(pOldBitmap);
    }
    if (hPalette != NULL)
        ::SelectPalette(pDC->m_hDC, hOldPalette, FALSE);
    // The editor is a child window over the view, so it is asked to repaint on top of what was
    // just drawn.
    if (m_pEditor != NULL)
        m_pEditor->Invalidate();
    pDoc->SetDrawingView(NULL, 100);
}

BOOL CGoView::PrepareOffscreen(CDC* pDC, CSize size)
{
    // One bitmap serves every paint that fits in it; a larger paint or a
    // target of another depth makes a new one.
    int nBits = pDC->GetDeviceCaps(BITSPIXEL) * pDC->GetDeviceCaps(PLANES);
    // For example, a bitmap of 800x600 and a paint of 300x700 give a new 800x700 bitmap. Each side
    // grows to the larger of the two sizes and never shrinks.
    if (m_bmOffscreen.GetSafeHandle() != NULL && size.cx <= m_sizeOffscreen.cx && size.cy <= m_sizeOffscreen.cy &&
        nBits == m_nOffscreenBits)
        return TRUE;
    m_bmOffscreen.DeleteObject();
    CSize grown(std::max(size.cx, m_sizeOffscreen.cx), std::max(size.cy, m_sizeOffscreen.cy));
    grown.cx = std::max(1L, grown.cx);
    grown.cy = std::max(1L, grown.cy);
    if (!m_bmOffscreen.CreateCompatibleBitmap(pDC, grown.cx, grown.cy))
    {
        // A failed bitmap leaves no recorded size, so the next paint tries again from the
        // requested size.
        m_sizeOffscreen = CSize(0, 0);
        return FALSE;
    }
    m_sizeOffscreen = grown;
    m_nOffscreenBits = nBits;
    return TRUE;
}

void CGoView::DrawIfMeets(CGoObject* pObject, const CRect& rectClip, CDC* pDC)
{
    const CRect& r = pObject->GetBoundingRect();
    // This is an overlap test in y-up form: the object's top is at or above the clip's bottom and
    // its bottom at or below the clip's top. Touching edges count as overlapping.
    if (r.top >= rectClip.bottom && r.bottom <= rectClip.top && r.left <= rectClip.right && r.right >= rectClip.left)
        pObject->Draw(pDC);
}

void CGoView::DrawDocument(CGoDocument* pDocument, const CRect& rectClip, CDC* pDC)
{
    for (POSITION pos = pDocument->GetFirstObjectPos(); pos != NULL;)
        DrawIfMeets(pDocument->GetNextTopObject(pos), rectClip, pDC);
}

void CGoView::DrawViewObjects(const CRect& rectClip, CDC* pDC)
{
    for (POSITION pos = m_viewObjects.GetHeadPosition(); pos != NULL;)
        DrawIfMeets(static_cast<CGoObject*>(m_viewObjects.GetNext(pos)), rectClip, pDC);
}

// ---------------------------------------------------------------------------
// Updates

void CGoView::InvalidateLogical(const CRect& rect, BOOL bErase)
{
    CClientDC dc(this);
    OnPrepareDC(&dc);
    CRect device = rect;
    dc.LPtoDP(&device);
    device.NormalizeRect();
    // One extra pixel is invalidated on each side beyond the converted rectangle.
    device.InflateRect(1, 1);
    InvalidateRect(&device, bErase);
}

void CGoView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    (void)pSender;
    if (m_hWnd == NULL)
        return;
    CGoObject* pObject = static_cast<CGoObject*>(pHint);
    BOOL bOffscreen = GoGlobals().m_bOffscreen;
    auto repaint = [&]() {
        if (!m_bInitialised || pObject == NULL)
            return;
        // The background is erased only when drawing directly and the object asks for it with
        // kGoErase. An object whose bounds are changing also repaints the rectangle it left.
        InvalidateLogical(pObject->GetBoundingRect(), !bOffscreen && (pObject->GetFlags() & kGoErase));
        if (pObject->GetFlags() & kGoBoundsChanging)
            InvalidateLogical(CGoObject::PreviousRect(), !bOffscreen);
    };
    switch (lHint)
    {
    case kGoHintRedrawObject: repaint(); break;
    case kGoHintRedrawAll: Invalidate(TRUE); break;
    case kGoHintClearSelection: ClearSelection(); break;
    case kGoHintRemoveObject:
    {
        // No object: the document is emptied, every object of it leaves.
        CGoDocument* pDoc = GetGoDocument();
        auto leaves = [&](CGoObject* p) {
            // With a given object, only pointers equal to it leave. With NULL, every object
            // belonging to this view's document leaves.
            return p != NULL && (pObject != NULL ? p == pObject : p->GetDocument() == pDoc);
        };
        m_pSelection->Deselect(pObject);
        if (leaves(m_pTracked))
            m_pTracked = NULL;
        if (leaves(m_pRelinked))
            m_pRelinked = NULL;
        // The editor pointer is dropped without EndEdit, because its owner text is leaving.
        if (m_pEditor != NULL && leaves(m_pEditor->GetOwnerText()))
            m_pEditor = NULL;
        m_gestureStart.erase(std::remove_if(m_gestureStart.begin(), m_gestureStart.end(),
                                            [&](const SavedRect& s) { return leaves(s.pObject); }),
                             m_gestureStart.end());
        if (pObject == NULL)
            Invalidate(TRUE);
        else
            repaint();
        break;
    }
    case kGoHintHideHandles:
        // Handles change only outside a nested selection update; inside one, Begin and End make
        // the single hide and show.
        if (m_nSelectionDepth == 0)
            m_pSelection->HideHandles(pObject);
        break;
    case kGoHintShowHandles:
        if (m_nSelectionDepth == 0)
            m_pSelection->ShowHandles(pObject);
        break;
    // Recomputes scroll sizes at the current zoom from the larger extent.
    case kGoHintExtentGrew: SetZoom(m_nZoom, kPageFraction); break;
    case kGoHintUpdateNow: UpdateWindow(); break;
    default: break;
    }
}

void CGoView::BeginSelectionUpdate()
{
    if (m_nSelectionDepth == 0)
        GetGoDocument()->UpdateAllViews(NULL, kGoHintHideHandles, NULL);
    // The count rises after the broadcast, so this view's own OnUpdate still sees depth 0 and
    // hides its handles.
    m_nSelectionDepth++;
}

void CGoView::EndSelectionUpdate()
{
    // The count falls before the broadcast so this view reshows its handles too; an End with no
    // matching Begin does nothing.
    if (m_nSelectionDepth > 0 && --m_nSelectionDepth == 0)
        GetGoDocument()->UpdateAllViews(NULL, kGoHintShowHandles, NULL);
}

// ---------------------------------------------------------------------------
// View objects, picking and selecting

void CGoView::AddViewObject(CGoObject* pObject)
{
    pObject->SetView(this);
    m_viewObjects.AddTail(pObject);
    pObject->Invalidate(FALSE);
}

void CGoView::RemoveViewObject(CGoObject* pObject)
{
    // Marking it kGoErase makes the repaint clear the area it covered when drawing directly. The
    // object is detached here, not deleted.
    pObject->SetFlag(kGoErase, TRUE);
    OnUpdate(this, kGoHintRedrawObject, pObject);
    // An object inside an area is removed through its parent; any other is taken out of the view's
    // own list.
    if (CGoArea* pParent = DYNAMIC_DOWNCAST(CGoArea, pObject->GetParent()))
        pParent->RemoveChild(pObject);
    else
    {
        POSITION pos = m_viewObjects.Find(pObject);
        if (pos != NULL)
            m_viewObjects.RemoveAt(pos);
    }
    pObject->SetView(NULL);
}

CGoObject* CGoView::PickViewObject(CDC* pDC, int x, int y, BOOL bSelectableOnly)
{
    return CGoDocument::PickInList(m_viewObjects, pDC, x, y, bSelectableOnly, TRUE);
}

CGoObject* CGoView::PickObject(CDC* pDC, int x, int y, BOOL bSelectableOnly)
{
    return GetGoDocument()->PickObject(pDC, x, y, bSelectableOnly);
}

CGoHandle* CGoView::PickHandle(CDC* pDC, int x, int y)
{
    return DYNAMIC_DOWNCAST(CGoHandle, PickViewObject(pDC, x, y, TRUE));
}

CGoPort* CGoView::PickPort(CDC* pDC, int x, int y)
{
    return DYNAMIC_DOWNCAST(CGoPort, PickObject(pDC, x, y, FALSE));
}

CGoPort* CGoView::PickNearestPort(CDC* pDC, int x, int y, int nMax)
{
    (void)pDC;
    // -1 selects the global pick distance. Only ports with a link target mark compete, and
    // distance is measured straight to each port's to-link point.
    double best = nMax == -1 ? GoGlobals().m_nPickDistance : nMax;
    CGoPort* pNearest = NULL;
    CGoDocument* pDoc = GetGoDocument();
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoPort* pPort = DYNAMIC_DOWNCAST(CGoPort, pDoc->GetNextObject(pos));
        if (pPort == NULL || !pPort->GetLinkTargetMark())
            continue;
        CPoint point = pPort->GetToLinkPoint();
        double distance = std::hypot((double)point.x - x, (double)point.y - y);
        // On a tie the later port wins.
        if (distance <= best)
        {
            best = distance;
            pNearest = pPort;
        }
    }
    return pNearest;
}

void CGoView::SelectInRect(const CRect& rect)
{
    CGoDocument* pDoc = GetGoDocument();
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = pDoc->GetNextTopObject(pos);
        // Handles and unselectable objects are never picked up by a rubber band.
        if (!pObject->IsSelectable() || pObject->IsKindOf(RUNTIME_CLASS(CGoHandle)))
            continue;
        const CRect& r = pObject->GetBoundingRect();
        // In y-up form the object must lie strictly inside on all four sides, so an object
        // touching the band's edge is left out.
        if (r.top < rect.top && r.bottom > rect.bottom && r.left > rect.left && r.right < rect.right)
            m_pSelection->AddObject(pObject);
    }
}

void CGoView::ClearSelection()
{
    m_pSelection->Deselect(NULL);
}

void CGoView::SetEditor(CGoTextEdit* pEditor)
{
    m_pEditor = pEditor;
    // Clearing the editor records that an edit has ended.
    if (pEditor == NULL)
        m_bEditorEnded = TRUE;
}

void CGoView::EndEdit()
{
    if (m_pEditor == NULL)
        return;
    CGoText* pText = m_pEditor->GetOwnerText();
    // The owner text finishes the edit against this view; the pointer is cleared afterwards, so a
    // second call does nothing.
    pText->EndEdit(this);
    m_pEditor = NULL;
}

CGoLink* CGoView::CreateLink(CGoPort* pFrom, CGoPort* pTo)
{
    CGoLink* pLink = new CGoLink(pFrom, pTo);
    GetGoDocument()->AddObjectTail(pLink, TRUE);
    return pLink;
}

// ---------------------------------------------------------------------------
// Printing

void CGoView::OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo)
{
    // HORZSIZE and VERTSIZE are in millimetres, so a tile is measured in tenths of a millimetre: a
    // 210 mm page gives 2100.
    m_sizeTile = CSize(pDC->GetDeviceCaps(HORZSIZE) * 10, pDC->GetDeviceCaps(VERTSIZE) * 10);
    LONG nRight = 0, nBottom = 0;
    CGoDocument* pDoc = GetGoDocument();
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = pDoc->GetNextTopObject(pos);
        nRight = std::max(nRight, pObject->GetBoundingRect().right);
        // Objects extend right and downward, with y decreasing, from the origin, so the extremes
        // are the largest right edge and the smallest bottom edge. A right edge of 5000 with
        // 2100-wide tiles gives 5000/2100+1 = 3 pages across.
        nBottom = std::min(nBottom, pObject->GetBoundingRect().bottom);
    }
    m_nPagesAcross = std::labs(nRight) / std::max(1L, m_sizeTile.cx) + 1;
    m_nPagesDown = std::labs(nBottom) / std::max(1L, m_sizeTile.cy) + 1;
    pInfo->SetMaxPage((WORD)(m_nPagesAcross * m_nPagesDown));
    pInfo->m_nCurPage = 1;
}

void CGoView::OnPrint(CDC* pDC, CPrintInfo* pInfo)
{
    // Pages run in rows. With 3 across, page 5 has n = 4, so column 1 and row 1, giving a tile
    // origin of one tile right and one tile down.
    int n = (int)pInfo->m_nCurPage - 1;
    int x0 = (n % m_nPagesAcross) * m_sizeTile.cx;
    int y0 = -(n / m_nPagesAcross) * m_sizeTile.cy;
    CPoint origin(x0, y0);
    // Converting with a zero viewport and then using the negated result as the viewport puts the
    // tile's top-left corner at device 0,0.
    pDC->SetViewportOrg(0, 0);
    pDC->LPtoDP(&origin);
    pDC->SetViewportOrg(-origin.x, -origin.y);
    const int tx = m_sizeTile.cx, ty = m_sizeTile.cy, m = kCornerMark;
    // The bottom marks sit 3 units above the tile edge.
    const int yBottom = y0 - ty + 3;
    // Each triple is an L of kCornerMark units at one tile corner, pointing into the tile.
    const POINT marks[][3] = {
        { { x0 + m, y0 }, { x0, y0 }, { x0, y0 - m } },
        { { x0 + tx - m, y0 }, { x0 + tx, y0 }, { x0 + tx, y0 - m } },
        { { x0 + m, yBottom }, { x0, yBottom }, { x0, yBottom + m } },
        { { x0 + tx - m, yBottom }, { x0 + tx, yBottom }, { x0 + tx, yBottom + m } },
    };
    for (const auto& mark : marks)
        pDC->Polyline(mark, 3);
    LOGFONT logFont = {};
    logFont.lfHeight = kPageNumberHeight;
    logFont.lfWeight = FW_NORMAL;
    lstrcpy(logFont.lfFaceName, TEXT("Arial"));
    CFont font;
    font.CreateFontIndirect(&logFont);
    CFont* pOldFont = pDC->SelectObject(&font);
    UINT nOldAlign = pDC->SetTextAlign(TA_RIGHT);
    TCHAR number[16];
    wsprintf(number, TEXT("%d"), (int)pInfo->m_nCurPage);
    // The page number is right-aligned and inset from the tile's top-right corner.
    pDC->TextOut(x0 + tx - kPageNumberInset, y0 - kPageNumberInset, number, lstrlen(number));
    pDC->SetTextAlign(nOldAlign);
    pDC->SelectObject(pOldFont);
    // The whole drawing is painted; only the part inside the page's clip box reaches the paper.
    OnDraw(pDC);
}
