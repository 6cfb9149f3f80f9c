/*
 * Lays out the control bars docked along one edge of a frame, in rows held in m_arrBars. The array
 * holds bar pointers, control-id placeholders and NULL entries that end rows, and its loops start
 * at index 1. CalcFixedLayout normalises each row's proportions, sizes and moves the bars through
 * DeferWindowPos, and rebuilds the splitters and client edges that DoPaint draws and the mouse
 * handlers hit-test; OnSizeParent drives it during the frame's RepositionBars and takes the dock
 * bar's own band from the frame's free area. A splitter drag computes limits, tracks the mouse in
 * a modal loop, resizes bars, then delays a frame layout. The insert and dock methods place a bar
 * by point, row and column, or placeholder, RemoveControlBar leaves a placeholder, and bars whose
 * size changed are queued for the paint that RepaintChangedBars starts.
 */
#include <frames/dockbar.h>
#include <frames/dockstate.h>
#include <frames/syscolors.h>
#include <frames/toolbar.h>

#include <algorithm>

IMPLEMENT_DYNCREATE(SECDockBar, CDockBar)

namespace
{
// Bars in a row share its length; a row's thickness is its thickest bar.
// Along/across name the two axes of a dock bar: along its edge (x for a
// top or bottom dock bar) and across it.
LONG& Along(CSize& size, BOOL bHorz) { return bHorz ? size.cx : size.cy; }
LONG& Across(CSize& size, BOOL bHorz) { return bHorz ? size.cy : size.cx; }
// Copies for temporaries such as rect.Size(). Example: a size of (300, 28) in a horizontal dock
// bar is 300 along and 28 across; a vertical dock bar swaps the two.
LONG Along(const CSize& size, BOOL bHorz) { return bHorz ? size.cx : size.cy; }
LONG Across(const CSize& size, BOOL bHorz) { return bHorz ? size.cy : size.cx; }
}  // namespace

BEGIN_MESSAGE_MAP(SECDockBar, CDockBar)
    ON_WM_CREATE()
    ON_WM_DESTROY()
    ON_WM_SETCURSOR()
    ON_WM_MOUSEMOVE()
    ON_WM_LBUTTONDOWN()
    ON_MESSAGE(WM_SIZEPARENT, OnSizeParent)
END_MESSAGE_MAP()

SECDockBar::SECDockBar(BOOL bFloating)
    : CDockBar(bFloating), m_bMdiChild(FALSE), m_pLayout(NULL), m_pFixedBar(NULL), m_bRepainting(FALSE),
      m_bRepaint(FALSE), m_fMinProportion(0.05f)
{
}

// OnDestroy deletes these too but empties the arrays, so nothing is deleted twice.
SECDockBar::~SECDockBar()
{
    for (int i = 0; i < (int)m_arrSplitters.GetSize(); ++i)
        delete m_arrSplitters[i];
    for (int i = 0; i < (int)m_arrClientEdges.GetSize(); ++i)
        delete m_arrClientEdges[i];
}

// ---------------------------------------------------------------- helpers

float SECDockBar::GetProportion(CControlBar* pBar)
{
    // A bar that is not an SECControlBar always counts as a full share of 1.0, and SetProportion
    // leaves it unchanged.
    return pBar != NULL && pBar->IsKindOf(RUNTIME_CLASS(SECControlBar)) ? ((SECControlBar*)pBar)->m_fRowProportion
                                                                        : 1.0f;
}

void SECDockBar::SetProportion(CControlBar* pBar, float fProportion)
{
    if (pBar != NULL && pBar->IsKindOf(RUNTIME_CLASS(SECControlBar)))
        ((SECControlBar*)pBar)->m_fRowProportion = fProportion;
}

DWORD SECDockBar::GetExStyle(CControlBar* pBar)
{
    // A bar that is not an SECControlBar is treated as fixed-size.
    return pBar != NULL && pBar->IsKindOf(RUNTIME_CLASS(SECControlBar)) ? ((SECControlBar*)pBar)->m_dwExStyle
                                                                        : CBRS_EX_FIXEDSIZE;
}

BOOL SECDockBar::IsVisibleBar(int nIndex) const
{
    CControlBar* pBar = GetDockedControlBar(nIndex);
    return pBar != NULL && pBar->m_hWnd != NULL && pBar->IsVisible();
}

int SECDockBar::RowStart(int nIndex) const
{
    // Walks back while the previous entry is not NULL, so placeholders count as row members.
    // Example: in [NULL, A, B, NULL, C], RowStart(2) is 1 and RowEnd(1) is 3.
    while (nIndex > 1 && m_arrBars[nIndex - 1] != NULL)
        --nIndex;
    return nIndex;
}

int SECDockBar::RowEnd(int nIndex) const
{
    while (nIndex < (int)m_arrBars.GetSize() && m_arrBars[nIndex] != NULL)
        ++nIndex;
    return nIndex;
}

int SECDockBar::AppendAsLastRow(CControlBar* pBar)
{
    // The array always ends with a row end.
    m_arrBars.Add(pBar);
    // Example: an array of size 3 gets the bar at 3 and the row end at 4, and 3 is returned.
    m_arrBars.Add(NULL);
    return (int)m_arrBars.GetSize() - 2;
}

int SECDockBar::FindPlaceholder(UINT nID) const
{
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        // A placeholder carries its control id in the pointer value itself.
        if (IsPlaceholder(m_arrBars[i]) && (UINT)(UINT_PTR)m_arrBars[i] == nID)
            return i;
    }
    return -1;
}

int SECDockBar::RowAt(CPoint ptClient) const
{
    BOOL bHorz = IsHorzDockBar();
    int nAcross = bHorz ? ptClient.y : ptClient.x;
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        if (!IsVisibleBar(i))
            continue;
        CRect rect;
        GetDockedControlBar(i)->GetWindowRect(&rect);
        ScreenToClient(&rect);
        // Returns the start of the row of the first visible bar whose across range holds the
        // point, or -1 if no bar does.
        if (nAcross >= (bHorz ? rect.top : rect.left) && nAcross < (bHorz ? rect.bottom : rect.right))
            return RowStart(i);
    }
    return -1;
}

void SECDockBar::AddToRepaint(CControlBar* pBar)
{
    if (pBar == NULL)
        return;
    for (int i = 0; i < (int)m_arrBarsToRepaint.GetSize(); ++i)
    {
        // Each bar is queued once, however many changes touch it.
        if (m_arrBarsToRepaint[i] == pBar)
            return;
    }
    m_arrBarsToRepaint.Add(pBar);
}

void SECDockBar::AddBarsToRepaint(int nFrom, int nTo)
{
    // Entry 0 is skipped, and nTo is capped at the array's size.
    for (int i = std::max(nFrom, 1); i < nTo && i < (int)m_arrBars.GetSize(); ++i)
        AddToRepaint(GetDockedControlBar(i));
}

DWORD SECDockBar::LayoutMode(CControlBar* pBar) const
{
    // A floating bar that sizes dynamically keeps its most recently used width; a docked bar is
    // laid out by its orientation.
    if ((pBar->m_dwStyle & CBRS_SIZE_DYNAMIC) && (pBar->m_dwStyle & CBRS_FLOATING))
        return LM_HORZ | LM_MRUWIDTH;
    return (pBar->m_dwStyle & CBRS_ORIENT_HORZ) ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK;
}

void SECDockBar::DelayLayout()
{
    if (CFrameWnd* pFrame = GetParentFrame())
        pFrame->DelayRecalcLayout();
}

void SECDockBar::InsertEntry(int nIndex, void* pEntry)
{
    m_arrBars.InsertAt(nIndex, pEntry);
    // The insert shifts every later entry, so those bars are queued for repaint.
    AddBarsToRepaint(nIndex + 1, (int)m_arrBars.GetSize());
}

// ------------------------------------------------------------ proportions

void SECDockBar::UpdateMinProportion()
{
    m_fMinProportion = 0.05f;
    CRect client;
    GetClientRect(&client);
    // The dock bar's length runs along its edge: a height for a left or right dock bar.
    int nLength = (m_dwStyle & (CBRS_ALIGN_LEFT | CBRS_ALIGN_RIGHT)) ? client.Height() : client.Width();
    if (nLength > 0)
        m_fMinProportion = (float)kMinBarLength / nLength;
    m_fMinProportion = std::min(1.0f, std::max(0.0f, m_fMinProportion));
}

float SECDockBar::ClampProportion(float fCarry, CControlBar* pBar)
{
    if (pBar == NULL)
        return fCarry;
    // Adds the carried shortfall to this bar. If the bar stays at or above the minimum, the carry
    // is used up; otherwise the bar is raised to the minimum and the rest is returned. Example:
    // with a minimum of 0.05, a bar at 0.02 with no carry becomes 0.05 and returns -0.03, and a
    // next bar at 0.5 then becomes 0.47 and returns 0.
    float fResult = GetProportion(pBar) + fCarry;
    SetProportion(pBar, fResult);
    if (fResult >= m_fMinProportion)
        return 0.0f;
    SetProportion(pBar, m_fMinProportion);
    return fResult - m_fMinProportion;
}

void SECDockBar::NormalizeRow(int nFirst, CControlBar* pFixedBar, int& nProportional, int& nFixedSize)
{
    // Only visible bars are counted and rescaled. The two counts split them by CBRS_EX_FIXEDSIZE,
    // and the caller uses them to pick the layout and reserve room for splitters.
    nProportional = nFixedSize = 0;
    UpdateMinProportion();
    int nEnd = RowEnd(nFirst);
    float fSum = 0.0f, fFixed = 0.0f;
    std::vector<CControlBar*> visible;
    for (int i = nFirst; i < nEnd; ++i)
    {
        if (!IsVisibleBar(i))
            continue;
        CControlBar* pBar = GetDockedControlBar(i);
        visible.push_back(pBar);
        if (pBar == pFixedBar)
            fFixed = GetProportion(pBar);
        else
            fSum += GetProportion(pBar);
        if (GetExStyle(pBar) & CBRS_EX_FIXEDSIZE)
            ++nFixedSize;
        else
            ++nProportional;
    }
    // The scale makes the shares sum to 1, and an all-zero row keeps scale 1 instead of dividing
    // by zero. Example: 0.5, 0.5 and 1.0 become 0.25, 0.25 and 0.5.
    float fScale = (fSum == 0.0f && fFixed == 0.0f) ? 1.0f : 1.0f / (fSum + fFixed);
    float fCarry = 0.0f;
    for (CControlBar* pBar : visible)
    {
        SetProportion(pBar, GetProportion(pBar) * fScale);
        fCarry = ClampProportion(fCarry, pBar);
    }
    // A shortfall left after the last bar is taken from the row's bars again, starting at the
    // first.
    for (size_t i = 0; fCarry != 0.0f && i < visible.size(); ++i)
        fCarry = ClampProportion(fCarry, visible[i]);
    if (fCarry != 0.0f)
    {
        // Any remainder goes to pFixedBar, or else to the first entry of the row that yields a
        // bar.
        CControlBar* pTaker = pFixedBar;
        for (int i = nFirst; pTaker == NULL && i < nEnd; ++i)
            pTaker = GetDockedControlBar(i);
        if (pTaker != NULL)
            SetProportion(pTaker, GetProportion(pTaker) + fCarry);
    }
}

// ----------------------------------------------------------------- layout

SECDockBar::Splitter* SECDockBar::AddSplitter(int nKind, int nOrientation, const CRect& rect, int nBarIndex)
{
    // Reuses an idle splitter with the same kind, orientation and rectangle, so a layout that
    // moves nothing keeps the same objects. CalcFixedLayout clears m_bInUse before laying out and
    // deletes the splitters left idle afterwards.
    for (int i = 0; i < (int)m_arrSplitters.GetSize(); ++i)
    {
        Splitter* p = (Splitter*)m_arrSplitters[i];
        if (!p->m_bInUse && p->m_rect == rect && p->m_nKind == nKind && p->m_nOrientation == nOrientation)
        {
            p->m_bInUse = TRUE;
            p->m_nBarIndex = nBarIndex;
            return p;
        }
    }
    Splitter* p = new Splitter;
    p->m_nKind = nKind;
    p->m_nOrientation = nOrientation;
    p->m_rect = rect;
    p->m_nBarIndex = nBarIndex;
    p->m_bInUse = TRUE;
    // The limits stay zero until CalcSplitterLimits sets them at drag time.
    p->m_nMin = p->m_nMax = 0;
    m_arrSplitters.Add(p);
    return p;
}

SECDockBar::ClientEdge* SECDockBar::AddClientEdge(int nOrientation, const CRect& rect)
{
    for (int i = 0; i < (int)m_arrClientEdges.GetSize(); ++i)
    {
        ClientEdge* p = (ClientEdge*)m_arrClientEdges[i];
        // Reused on the same terms as splitters, without a kind.
        if (!p->m_bInUse && p->m_rect == rect && p->m_nOrientation == nOrientation)
        {
            p->m_bInUse = TRUE;
            return p;
        }
    }
    ClientEdge* p = new ClientEdge;
    p->m_nOrientation = nOrientation;
    p->m_rect = rect;
    p->m_bInUse = TRUE;
    m_arrClientEdges.Add(p);
    return p;
}

CSize SECDockBar::CalcFixedLayout(BOOL bStretch, BOOL bHorz)
{
    CSize size = CControlBar::CalcFixedLayout(bStretch, bHorz);
    CSize maxSize = m_rectLayout.Size();
    // Outside OnSizeParent there is no layout rectangle, so the frame's client size is the limit.
    if (m_rectLayout.IsRectEmpty())
    {
        CRect client;
        if (CWnd* pParent = GetParentFrame())
            pParent->GetClientRect(&client);
        maxSize = client.Size();
    }
    // A query only measures: no window moves, and splitters and client edges are left as they
    // were.
    const BOOL bQuery = m_bLayoutQuery;
    const DWORD dwSide = m_dwStyle & CBRS_ALIGN_ANY;
    HDWP hDWP = NULL;
    if (!bQuery)
    {
        hDWP = ::BeginDeferWindowPos((int)m_arrBars.GetSize());
        for (int i = 0; i < (int)m_arrSplitters.GetSize(); ++i)
            ((Splitter*)m_arrSplitters[i])->m_bInUse = FALSE;
        for (int i = 0; i < (int)m_arrClientEdges.GetSize(); ++i)
            ((ClientEdge*)m_arrClientEdges[i])->m_bInUse = FALSE;
    }
    // The bar border is two pixels when m_bWin4 is set, else one.
    const int nBorder0 = g_sysColors.m_bWin4 ? 2 : 1;
    const int nMaxAlong = Along(maxSize, bHorz);
    int nChanged = -1;
    // The last docked bar's index; on a left dock bar it gets a gap before its row's trailing
    // splitter.
    int nLastBar = -1;
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        if (GetDockedControlBar(i) != NULL)
            nLastBar = i;
    }

    BOOL bAnyVisible = FALSE;
    int nAlong = 0, nAcross = 0;
    CPoint ptStart(0, 0);
    BOOL bStartKnown = FALSE, bFirstRow = TRUE;
    int nLargestBorder = 0;
    // Moves one bar. An unchanged bar is skipped. In a real layout a docked bar's rectangle is
    // recorded as its most recent dock position. A size change queues a repaint, and a change
    // across the dock bar records nChanged, so that rows beyond it are repainted after the loop.
    auto place = [&](CControlBar* pBar, int nIndex, const CRect& rect) {
        CRect current;
        pBar->GetWindowRect(&current);
        ScreenToClient(&current);
        if (rect == current)
            return;
        if (!(pBar->m_dwStyle & CBRS_FLOATING) && pBar->m_pDockContext != NULL && !bQuery)
            pBar->m_pDockContext->m_rectMRUDockPos = rect;
        if (hDWP != NULL)
        {
            UINT nFlags = SWP_NOZORDER | SWP_NOACTIVATE;
            if (SECControlBar::s_bOptimizedRedraw)
                nFlags |= SWP_NOREDRAW;
            // A move with the same size only repositions.
            if (rect.Size() == current.Size())
                nFlags |= SWP_NOSIZE;
            hDWP = ::DeferWindowPos(hDWP, pBar->m_hWnd, NULL, rect.left, rect.top, rect.Width(), rect.Height(),
                                    nFlags);
        }
        if (rect.Size() != current.Size())
        {
            AddToRepaint(pBar);
            if (Across(rect.Size(), bHorz) != Across(current.Size(), bHorz))
                nChanged = nIndex;
        }
    };
    // Maps along/across to x/y for this dock bar's orientation.
    auto rectAt = [&](int along, int across, CSize barSize) {
        return bHorz ? CRect(CPoint(along, across), barSize) : CRect(CPoint(across, along), barSize);
    };

    // The loop advances past each row's NULL end to the next row's first entry.
    for (int nFirst = 1; nFirst < (int)m_arrBars.GetSize();)
    {
        int nEnd = RowEnd(nFirst);
        int nProportional, nFixedSize;
        // Shares are normalised before measuring. m_pFixedBar is cleared after the loop, so it
        // holds for this layout only.
        NormalizeRow(nFirst, m_pFixedBar, nProportional, nFixedSize);
        bAnyVisible |= nProportional + nFixedSize > 0;

        // Measure: the row's border, thickness and length.
        int nRowBorder = 0, nThickness = 0, nRowLength = 0, nGap = 0;
        // Every row starts a border width before the origin along, and only the first row does so
        // across.
        nAlong = -nBorder0;
        if (bFirstRow)
            nAcross = -nBorder0;
        for (int i = nFirst; i < nEnd; ++i)
        {
            if (!IsVisibleBar(i))
                continue;
            CControlBar* pBar = GetDockedControlBar(i);
            if (!bStartKnown)
            {
                // The first visible bar's position is used by the final size.
                ptStart = CPoint(nAlong, nAcross);
                bStartKnown = TRUE;
            }
            if (dwSide == CBRS_ALIGN_LEFT)
                nGap = i == nLastBar ? 2 : 0;
            nRowBorder = std::max(nRowBorder, nBorder0);
            DWORD nMode = LayoutMode(pBar) | (nProportional > 0 ? LM_STRETCH : 0);
            CSize barSize;
            if (!m_bFloating)
            {
                // The length runs along the dock bar: a height in a vertical one.
                barSize = pBar->CalcDynamicLayout(nMaxAlong - kSplitterSize * (nProportional + nFixedSize) +
                                                      kSplitterSize,
                                                  nMode | (bHorz ? 0 : LM_LENGTHY) | LM_COMMIT);
            }
            else
            {
                // A floating bar is measured at its natural size, then committed at that width.
                barSize = pBar->CalcDynamicLayout(-1, nMode);
                pBar->CalcDynamicLayout(Along(barSize, TRUE), nMode | LM_COMMIT);
            }
            nRowLength += Along(barSize, bHorz);
            nThickness = std::max(nThickness, (int)Across(barSize, bHorz));
        }
        nLargestBorder = std::max(nLargestBorder, nRowBorder);
        if (nThickness > 0)
        {
            // Adds the splitters between bars less one border, then widens the result's length to
            // fit.
            nRowLength += kSplitterSize * (nProportional + nFixedSize) - nRowBorder - kSplitterSize;
            Along(size, bHorz) = std::max((int)Along(size, bHorz), nRowLength + nAlong);
        }

        // A row with at least one sizeable bar gets a leading edge, bars with splitters between
        // them, and a trailing edge. A row of only fixed bars is laid out as a plain row below.
        if (nThickness > 0 && nProportional > 0)
        {
            // The leading edge of the row.
            if (!m_bFloating)
            {
                if (bHorz)
                    nAlong += nRowBorder + 1;
                // The first row of a bottom or right dock bar starts one pixel further across.
                if (bFirstRow && (dwSide == CBRS_ALIGN_BOTTOM || dwSide == CBRS_ALIGN_RIGHT))
                    nAcross += 1;
                if (!bQuery)
                {
                    // The splitter that resizes the row's thickness sits on the side facing the
                    // frame's interior; the side facing the frame's edge gets a 2-pixel client
                    // edge.
                    switch (dwSide)
                    {
                    case CBRS_ALIGN_TOP:
                        AddClientEdge(0, CRect(0, nAcross, maxSize.cx, nAcross + 2));
                        break;
                    case CBRS_ALIGN_BOTTOM:
                        AddSplitter(Splitter::kRowEdge, 0, CRect(0, nAcross, maxSize.cx, nAcross + kSplitterSize),
                                    nFirst);
                        break;
                    case CBRS_ALIGN_LEFT:
                        AddClientEdge(1, CRect(nAcross, 0, nAcross + 2, maxSize.cy + nAlong));
                        break;
                    case CBRS_ALIGN_RIGHT:
                        AddSplitter(Splitter::kRowEdge, 1,
                                    CRect(nAcross, 0, nAcross + kSplitterSize, maxSize.cy - nRowBorder), nFirst);
                        break;
                    }
                }
                // Advances across by what was just placed: 2 for an edge, kSplitterSize for a
                // splitter.
                nAcross += (dwSide == CBRS_ALIGN_TOP || dwSide == CBRS_ALIGN_LEFT) ? 2 : kSplitterSize;
            }
            // The bars, with a splitter after each but the last.
            int nLastVisible = -1;
            // The last visible bar gets no splitter after it and may stretch.
            for (int i = nFirst; i < nEnd; ++i)
            {
                if (IsVisibleBar(i))
                    nLastVisible = i;
            }
            for (int i = nFirst; i < nEnd; ++i)
            {
                if (!IsVisibleBar(i))
                    continue;
                CControlBar* pBar = GetDockedControlBar(i);
                if (pBar->IsKindOf(RUNTIME_CLASS(SECControlBar)))
                    ((SECControlBar*)pBar)->m_dwExStyle &= ~CBRS_EX_PLAINROW;
                DWORD nMode = LayoutMode(pBar);
                // The last visible sizeable bar takes the rest of the length. The exception is a
                // floating-style bar in a horizontal dock bar, which keeps its own length.
                BOOL bStretchLast = i == nLastVisible && !(GetExStyle(pBar) & CBRS_EX_FIXEDSIZE) &&
                                    !(bHorz && (pBar->m_dwStyle & CBRS_FLOATING));
                CSize barSize;
                // Docked bars are committed at the row's thickness; LM_LENGTHY makes that value a
                // height in a horizontal dock bar.
                if (bQuery || m_bFloating)
                    barSize = pBar->CalcDynamicLayout(-1, nMode);
                else
                    barSize = pBar->CalcDynamicLayout(nThickness, nMode | (bHorz ? LM_LENGTHY : 0) | LM_COMMIT);
                if (bStretchLast)
                {
                    // Fills the remaining length up to the maximum; a query only records it.
                    int nRest = nMaxAlong - nAlong;
                    if (!bQuery)
                        barSize = pBar->CalcDynamicLayout(nRest, nMode | (bHorz ? 0 : LM_LENGTHY) | LM_COMMIT);
                    else
                        Along(barSize, bHorz) = nRest;
                }
                CRect rect = rectAt(nAlong, nAcross, barSize);
                nAlong += Along(barSize, bHorz);
                if (i != nLastVisible)
                {
                    if (!bQuery)
                    {
                        CRect split = bHorz ? CRect(rect.right, rect.top, rect.right + kSplitterSize,
                                                    rect.top + nThickness)
                                            : CRect(rect.left, rect.bottom, rect.left + nThickness,
                                                    rect.bottom + kSplitterSize);
                        // A splitter between bars is vertical in a horizontal dock bar. Its index
                        // is that of the bar before it.
                        AddSplitter(Splitter::kBetweenBars, bHorz ? 1 : 0, split, i);
                    }
                    nAlong += kSplitterSize;
                }
                place(pBar, i, rect);
            }
            // Every entry of the row, hidden bars included, gets its pending show or hide applied.
            for (int i = nFirst; i < nEnd; ++i)
            {
                if (CControlBar* pBar = GetDockedControlBar(i))
                    pBar->RecalcDelayShow(m_pLayout);
            }
            // The trailing edge of the row.
            if (!m_bFloating)
            {
                int nFar = nAcross + nThickness;
                if (!bQuery)
                {
                    switch (dwSide)
                    {
                    case CBRS_ALIGN_TOP:
                        AddSplitter(Splitter::kRowEdge, 0, CRect(0, nFar, maxSize.cx, nFar + kSplitterSize), nFirst);
                        break;
                    case CBRS_ALIGN_BOTTOM:
                        AddClientEdge(0, CRect(0, nFar, maxSize.cx, nFar + 2));
                        break;
                    case CBRS_ALIGN_LEFT:
                        AddSplitter(Splitter::kRowEdge, 1,
                                    CRect(nFar + nGap, 0, nFar + nGap + kSplitterSize, maxSize.cy - 2 * nRowBorder),
                                    nFirst);
                        break;
                    case CBRS_ALIGN_RIGHT:
                        AddClientEdge(1, CRect(nFar, 0, nFar + 2, maxSize.cy + nAlong));
                        break;
                    }
                }
                // The advance mirrors the leading edge: a splitter after top and left rows, an
                // edge after bottom and right rows.
                nAcross += (dwSide == CBRS_ALIGN_TOP || dwSide == CBRS_ALIGN_LEFT) ? kSplitterSize : 2;
            }
        }
        else if (nThickness > 0)
        {
            // Bars of their own lengths, where they were dragged.
            for (int i = nFirst; i < nEnd; ++i)
            {
                if (!IsVisibleBar(i))
                    continue;
                CControlBar* pBar = GetDockedControlBar(i);
                if (pBar->IsKindOf(RUNTIME_CLASS(SECControlBar)))
                    ((SECControlBar*)pBar)->m_dwExStyle |= CBRS_EX_PLAINROW;
                CSize barSize = pBar->CalcDynamicLayout(-1, LayoutMode(pBar));
                CRect rect = rectAt(nAlong, nAcross, barSize);
                // A full-length bar ends as far past the maximum as it starts before zero.
                // Example: a left of -2 gives a right of nMaxAlong + 2.
                if ((GetExStyle(pBar) & CBRS_EX_OWNROW) && !(bHorz && m_bFloating))
                {
                    // A full-length bar runs the whole side.
                    if (bHorz)
                        rect.right = nMaxAlong - rect.left;
                    else
                        rect.bottom = nMaxAlong - rect.top;
                    place(pBar, i, rect);
                }
                else
                {
                    if (!m_bFloating)
                    {
                        CRect current;
                        pBar->GetWindowRect(&current);
                        ScreenToClient(&current);
                        int nCurrent = bHorz ? current.left : current.top;
                        int nLength = Along(barSize, bHorz);
                        // A bar stays where it was dragged, but never overlaps the previous one.
                        // If it would run past the end, it is pulled back so that its end, less a
                        // border, meets the maximum. Example: nAlong 0, current 700, length 150,
                        // maximum 800 and border 2 give a start of max(652, 0) = 652.
                        int nStart = std::max(nAlong, nCurrent);
                        if (nStart + nLength > nMaxAlong)
                            nStart = std::max(nMaxAlong - (nLength - nRowBorder), nAlong);
                        rect = rectAt(nStart, nAcross, barSize);
                        AddToRepaint(pBar);
                    }
                    place(pBar, i, rect);
                    // The next bar starts where this one ends, less a border, so neighbouring
                    // borders overlap.
                    nAlong = (bHorz ? rect.left : rect.top) + Along(barSize, bHorz) - nRowBorder;
                }
                pBar->RecalcDelayShow(m_pLayout);
            }
        }
        else
        {
            // A row with no visible bars still applies its pending show states.
            for (int i = nFirst; i < nEnd; ++i)
            {
                if (CControlBar* pBar = GetDockedControlBar(i))
                    pBar->RecalcDelayShow(m_pLayout);
            }
        }
        if (nThickness > 0)
        {
            // Rows overlap by a border. The result's thickness grows to the row's far side.
            nAcross += nThickness - nRowBorder;
            Across(size, bHorz) = std::max((int)Across(size, bHorz), nAcross);
            bFirstRow = FALSE;
        }
        nFirst = nEnd + 1;
    }

    if (!bQuery)
    {
        if (hDWP != NULL)
            ::EndDeferWindowPos(hDWP);
        // Splitters and edges not reused in this pass are deleted. Walking backwards keeps indices
        // valid across RemoveAt.
        for (int i = (int)m_arrSplitters.GetSize() - 1; i >= 0; --i)
        {
            if (!((Splitter*)m_arrSplitters[i])->m_bInUse)
            {
                delete m_arrSplitters[i];
                m_arrSplitters.RemoveAt(i);
            }
        }
        for (int i = (int)m_arrClientEdges.GetSize() - 1; i >= 0; --i)
        {
            if (!((ClientEdge*)m_arrClientEdges[i])->m_bInUse)
            {
                delete m_arrClientEdges[i];
                m_arrClientEdges.RemoveAt(i);
            }
        }
        if (nChanged > 0)
        {
            // Bars further from the frame's edge moved with the changed row.
            if (dwSide == CBRS_ALIGN_TOP || dwSide == CBRS_ALIGN_LEFT)
                AddBarsToRepaint(nChanged, (int)m_arrBars.GetSize());
            else
                AddBarsToRepaint(1, nChanged);
        }
    }
    m_pFixedBar = NULL;
    if (!bAnyVisible)
        Across(size, bHorz) = 0;
    else
        Across(size, bHorz) = nAcross + (bHorz ? ptStart.y : ptStart.x) + 2 + nLargestBorder;
    return size;
}

LRESULT SECDockBar::OnSizeParent(WPARAM, LPARAM lParam)
{
    AFX_SIZEPARENTPARAMS* pLayout = (AFX_SIZEPARENTPARAMS*)lParam;
    // The layout state is saved and restored around the call, so CalcFixedLayout sees the frame's
    // parameters only while this call runs.
    BOOL bSavedQuery = m_bLayoutQuery;
    CRect savedRect = m_rectLayout;
    BOOL bSavedRedraw = SECControlBar::s_bOptimizedRedraw;
    m_pLayout = pLayout;
    // A NULL hDWP marks RepositionBars's query pass.
    m_bLayoutQuery = pLayout->hDWP == NULL;
    m_rectLayout = pLayout->rect;
    // Optimised redraw stays on only if this dock bar asked for a repaint.
    if (SECControlBar::s_bOptimizedRedraw)
        SECControlBar::s_bOptimizedRedraw = m_bRepaint;

    // The returned style has any pending show or hide applied.
    DWORD dwStyle = RecalcDelayShow(pLayout);
    if ((dwStyle & WS_VISIBLE) && (dwStyle & CBRS_ALIGN_ANY))
    {
        BOOL bHorz = (dwStyle & CBRS_ORIENT_HORZ) != 0;
        DWORD nMode = (pLayout->bStretch ? LM_STRETCH : 0) | LayoutMode(this);
        CSize size = CalcDynamicLayout(-1, nMode);
        CRect rect(pLayout->rect);
        CSize avail = rect.Size();
        if (bHorz)
        {
            // The length is clipped to the free area, the thickness is added to the total, and the
            // band is taken from the free rectangle. Example: a top dock bar 30 pixels thick at
            // top 0 covers 0 to 30, and the rest of the frame starts at 30.
            size.cx = std::min(size.cx, avail.cx);
            pLayout->sizeTotal.cy += size.cy;
            pLayout->sizeTotal.cx = std::max(pLayout->sizeTotal.cx, size.cx);
            if (dwStyle & CBRS_ALIGN_TOP)
            {
                rect.bottom = rect.top + size.cy;
                pLayout->rect.top += size.cy;
            }
            else
            {
                rect.top = rect.bottom - size.cy;
                pLayout->rect.bottom -= size.cy;
            }
            rect.right = rect.left + size.cx;
        }
        else
        {
            size.cy = std::min(size.cy, avail.cy);
            pLayout->sizeTotal.cx += size.cx;
            pLayout->sizeTotal.cy = std::max(pLayout->sizeTotal.cy, size.cy);
            if (dwStyle & CBRS_ALIGN_LEFT)
            {
                rect.right = rect.left + size.cx;
                pLayout->rect.left += size.cx;
            }
            else
            {
                rect.left = rect.right - size.cx;
                pLayout->rect.right -= size.cx;
            }
            rect.bottom = rect.top + size.cy;
        }
        if (pLayout->hDWP != NULL)
        {
            UINT nFlags = SWP_NOZORDER | SWP_NOACTIVATE;
            if (SECControlBar::s_bOptimizedRedraw)
            {
                CRect current;
                GetWindowRect(&current);
                // An unchanged size needs no copied bits. A changed thickness with the same length
                // moves without redrawing.
                if (current.Size() == rect.Size())
                    nFlags |= SWP_NOCOPYBITS;
                else if (Along(current.Size(), bHorz) == Along(rect.Size(), bHorz))
                    nFlags |= SWP_NOREDRAW;
            }
            pLayout->hDWP = ::DeferWindowPos(pLayout->hDWP, m_hWnd, NULL, rect.left, rect.top, rect.Width(),
                                             rect.Height(), nFlags);
        }
    }
    m_bLayoutQuery = bSavedQuery;
    m_rectLayout = savedRect;
    SECControlBar::s_bOptimizedRedraw = bSavedRedraw;
    m_pLayout = NULL;
    return 0;
}

// --------------------------------------------------------------- painting

void SECDockBar::Splitter::Draw(CDC* pDC)
{
    const SECSysColorCache& c = g_sysColors;
    const CRect& r = m_rect;
    // Orientation 0 is a horizontal ridge: a highlight line, the face, then a shadow line and a
    // frame line. The face leaves 3 rows for those lines.
    if (m_nOrientation == 0)
    {
        pDC->FillSolidRect(r.left, r.top + 1, r.Width(), r.Height() - 3, c.m_clrBtnFace);
        pDC->FillSolidRect(r.left, r.top, r.Width(), 1, c.m_clrBtnHilite);
        pDC->FillSolidRect(r.left, r.bottom - 2, r.Width(), 1, c.m_clrBtnShadow);
        pDC->FillSolidRect(r.left, r.bottom - 1, r.Width(), 1, c.m_clrWindowFrame);
    }
    else
    {
        pDC->FillSolidRect(r.left + 1, r.top, r.Width() - 3, r.Height(), c.m_clrBtnFace);
        pDC->FillSolidRect(r.left, r.top, 1, r.Height(), c.m_clrBtnHilite);
        pDC->FillSolidRect(r.right - 2, r.top, 1, r.Height(), c.m_clrBtnShadow);
        pDC->FillSolidRect(r.right - 1, r.top, 1, r.Height(), c.m_clrWindowFrame);
    }
}

void SECDockBar::ClientEdge::Draw(CDC* pDC)
{
    const SECSysColorCache& c = g_sysColors;
    const CRect& r = m_rect;
    // A two-line groove: the shadow, then the highlight.
    if (m_nOrientation == 1)
    {
        pDC->FillSolidRect(r.left, r.top, 1, r.Height(), c.m_clrBtnShadow);
        pDC->FillSolidRect(r.left + 1, r.top, 1, r.Height(), c.m_clrBtnHilite);
    }
    else
    {
        pDC->FillSolidRect(r.left, r.top, r.Width(), 1, c.m_clrBtnShadow);
        pDC->FillSolidRect(r.left, r.top + 1, r.Width(), 1, c.m_clrBtnHilite);
    }
}

void SECDockBar::DoPaint(CDC* pDC)
{
    for (int i = 0; i < (int)m_arrClientEdges.GetSize(); ++i)
        ((ClientEdge*)m_arrClientEdges[i])->Draw(pDC);
    for (int i = 0; i < (int)m_arrSplitters.GetSize(); ++i)
        ((Splitter*)m_arrSplitters[i])->Draw(pDC);
    // m_bRepainting is set only inside RepaintChangedBars's synchronous redraw. So queued bars are
    // invalidated only by that paint, after which the queue is emptied and the repaint request
    // cleared.
    if (m_bRepainting)
    {
        for (int i = 0; i < (int)m_arrBarsToRepaint.GetSize(); ++i)
            ((CControlBar*)m_arrBarsToRepaint[i])->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
        m_arrBarsToRepaint.RemoveAll();
        m_bRepaint = FALSE;
    }
    CDockBar::DoPaint(pDC);
}

void SECDockBar::RepaintChangedBars()
{
    m_bRepainting = TRUE;
    // With nothing queued no redraw happens, and the queue stays empty.
    if (m_arrBarsToRepaint.GetSize() > 0)
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_UPDATENOW | RDW_FRAME);
    m_bRepainting = FALSE;
}

// ------------------------------------------------------ splitter dragging

int SECDockBar::OnCreate(LPCREATESTRUCT lpcs)
{
    if (CDockBar::OnCreate(lpcs) == -1)
        return -1;
    // The split cursors are the program's resources when it has them,
    // else the system's sizing cursors.
    const struct
    {
        HCURSOR* phCursor;
        UINT nID;
        LPCTSTR lpszSystem;
    } cursors[] = {
        { &g_sysColors.m_hcurHSplit, AFX_IDC_HSPLITBAR, IDC_SIZEWE },
        { &g_sysColors.m_hcurVSplit, AFX_IDC_VSPLITBAR, IDC_SIZENS },
    };
    for (const auto& c : cursors)
    {
        if (*c.phCursor != NULL)
            continue;
        // The resource handle that holds the cursor is looked up first.
        HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(c.nID), RT_GROUP_CURSOR);
        *c.phCursor = ::LoadCursor(hInst, MAKEINTRESOURCE(c.nID));
        if (*c.phCursor == NULL)
            *c.phCursor = ::LoadCursor(NULL, c.lpszSystem);
    }
    return 0;
}

void SECDockBar::OnDestroy()
{
    for (int i = 0; i < (int)m_arrSplitters.GetSize(); ++i)
        delete m_arrSplitters[i];
    // The arrays are emptied as well as freed, so the destructor deletes nothing twice.
    m_arrSplitters.RemoveAll();
    for (int i = 0; i < (int)m_arrClientEdges.GetSize(); ++i)
        delete m_arrClientEdges[i];
    m_arrClientEdges.RemoveAll();
    CDockBar::OnDestroy();
}

SECDockBar::Splitter* SECDockBar::SplitterAt(CPoint point) const
{
    // Searched newest first, so where splitters overlap the last one added wins.
    for (int i = (int)m_arrSplitters.GetSize() - 1; i >= 0; --i)
    {
        Splitter* p = (Splitter*)m_arrSplitters[i];
        if (p->m_rect.PtInRect(point))
            return p;
    }
    return NULL;
}

BOOL SECDockBar::OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message)
{
    if (nHitTest == HTCLIENT && pWnd == this)
        return TRUE;  // WM_MOUSEMOVE chose it
    return CDockBar::OnSetCursor(pWnd, nHitTest, message);
}

void SECDockBar::OnMouseMove(UINT nFlags, CPoint point)
{
    Splitter* p = SplitterAt(point);
    ::SetCursor(p == NULL ? g_sysColors.m_hcurArrow
                          : p->m_nOrientation == 1 ? g_sysColors.m_hcurHSplit : g_sysColors.m_hcurVSplit);
    CDockBar::OnMouseMove(nFlags, point);
}

void SECDockBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    Splitter* p = SplitterAt(point);
    if (p == NULL)
    {
        CDockBar::OnLButtonDown(nFlags, point);
        return;
    }
    CalcSplitterLimits(p);
    // A cancelled or still drag returns 0, and nothing changes.
    int nDelta = TrackSplitter(p, point);
    if (nDelta != 0)
    {
        MoveSplitter(p, nDelta);
        DelayLayout();
    }
}

void SECDockBar::CalcSplitterLimits(Splitter* pSplitter)
{
    CRect client;
    GetClientRect(&client);
    const DWORD dwSide = m_dwStyle & CBRS_ALIGN_ANY;
    if (pSplitter->m_nKind == Splitter::kBetweenBars)
    {
        int nBefore = 0, nAfter = 0;
        // Counts docked bars, hidden ones included, on each side of the splitter; the bar at the
        // splitter's index is on the near side.
        int nFirst = RowStart(pSplitter->m_nBarIndex), nEnd = RowEnd(pSplitter->m_nBarIndex);
        for (int i = nFirst; i < nEnd; ++i)
        {
            if (GetDockedControlBar(i) != NULL)
                ++(i <= pSplitter->m_nBarIndex ? nBefore : nAfter);
        }
        BOOL bSideways = pSplitter->m_nOrientation == 1;
        // Each bar keeps kMinTrackLength of the client. Example: a client running 0 to 600 with
        // two bars before and one after allows from 2 * kMinTrackLength to 600 - kMinTrackLength.
        pSplitter->m_nMin = (bSideways ? client.left : client.top) + kMinTrackLength * nBefore;
        pSplitter->m_nMax = (bSideways ? client.right : client.bottom) - kMinTrackLength * nAfter;
        return;
    }
    int nThickness = 0;
    // A row splitter's index is its row's first entry, so this scans the whole row for its
    // thickest bar.
    for (int i = pSplitter->m_nBarIndex, nEnd = RowEnd(pSplitter->m_nBarIndex); i < nEnd; ++i)
    {
        if (CControlBar* pBar = GetDockedControlBar(i))
        {
            DWORD nMode = LayoutMode(pBar);
            if (nMode & LM_HORZ)
                nMode |= LM_LENGTHY;
            nThickness = std::max(nThickness, (int)Across(pBar->CalcDynamicLayout(-1, nMode), IsHorzDockBar()));
        }
    }
    CRect view(0, 0, 0, 0);
    if (CFrameWnd* pFrame = GetParentFrame())
    {
        // A query layout gives the area left for the view, which is then mapped into this dock
        // bar's coordinates.
        pFrame->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &view, NULL, TRUE);
        pFrame->MapWindowPoints(this, &view);
    }
    const CRect& s = pSplitter->m_rect;
    switch (dwSide)
    {
    case CBRS_ALIGN_TOP:
        // A top row may shrink to kMinRowThickness, and may grow until the view keeps
        // kMinRowThickness. The maximum never falls below the splitter's current far side. The
        // other sides mirror this.
        pSplitter->m_nMin = s.top - nThickness + kMinRowThickness;
        pSplitter->m_nMax = std::max(view.bottom - kMinRowThickness, s.bottom);
        break;
    case CBRS_ALIGN_BOTTOM:
        pSplitter->m_nMin = std::min(view.top + kMinRowThickness, s.top);
        pSplitter->m_nMax = s.top + nThickness - kMinRowThickness;
        break;
    case CBRS_ALIGN_LEFT:
        pSplitter->m_nMin = s.left - nThickness + kMinRowThickness;
        pSplitter->m_nMax = std::max(view.right - kMinRowThickness, s.right);
        break;
    default:
        pSplitter->m_nMin = std::min(view.left + kMinRowThickness, s.left);
        pSplitter->m_nMax = s.left + nThickness - kMinRowThickness;
        break;
    }
}

int SECDockBar::TrackSplitter(Splitter* pSplitter, CPoint ptStart)
{
    // No drag starts while another window holds the capture.
    if (::GetCapture() != NULL)
        return 0;
    CFrameWnd* pFrame = GetParentFrame();
    if (pFrame == NULL)
        return 0;
    SetCapture();
    // Pending paints run before the tracker is drawn by inversion, so they cannot wipe or double
    // it later.
    UpdateWindow();
    pFrame->UpdateWindow();

    BOOL bSideways = pSplitter->m_nOrientation == 1;
    const CRect original = pSplitter->m_rect;
    int nLead = bSideways ? original.left : original.top;
    // The mouse's offset within the splitter is kept, so the splitter does not jump to the cursor.
    const int nGrab = (bSideways ? ptStart.x : ptStart.y) - nLead;
    // The tracker is drawn on the frame, 1 pixel thinner across the splitter.
    auto trackerRect = [&](const CRect& rect) {
        CRect r(rect);
        if (bSideways)
            r.InflateRect(0, -1);
        else
            r.InflateRect(-1, 0);
        MapWindowPoints(pFrame, &r);
        return r;
    };
    const CSize edge = bSideways ? CSize(5, 0) : CSize(0, 5);
    // Keeps temporary CDC objects alive through the message loop below.
    AfxLockTempMaps();
    HDC hDC = ::GetDCEx(pFrame->m_hWnd, NULL, DCX_CACHE | DCX_CLIPSIBLINGS);
    CDC* pDC = CDC::FromHandle(hDC);
    CRect rect(original), drawn = trackerRect(rect);
    pDC->DrawDragRect(&drawn, edge, NULL, CSize(0, 0));

    BOOL bCancelled = FALSE;
    for (BOOL bDone = FALSE; !bDone;)
    {
        MSG msg;
        // WM_QUIT is posted again so the outer loop still ends, and the drag is cancelled.
        if (!::GetMessage(&msg, NULL, 0, 0))
        {
            ::PostQuitMessage((int)msg.wParam);
            bCancelled = TRUE;
            break;
        }
        // Losing the capture to another window cancels the drag.
        if (::GetCapture() != m_hWnd)
        {
            bCancelled = TRUE;
            break;
        }
        switch (msg.message)
        {
        case WM_KEYDOWN:
            if (msg.wParam == VK_ESCAPE)
                bCancelled = bDone = TRUE;
            break;
        case WM_RBUTTONDOWN:
            bCancelled = bDone = TRUE;
            break;
        case WM_MOUSEMOVE:
        case WM_LBUTTONUP:
        {
            // Coordinates are signed, so points left of or above a window stay negative.
            CPoint pt((short)LOWORD(msg.lParam), (short)HIWORD(msg.lParam));
            ::MapWindowPoints(msg.hwnd, m_hWnd, &pt, 1);
            int nNew = (bSideways ? pt.x : pt.y) - nGrab;
            // Keeps the splitter's leading edge between m_nMin and m_nMax less its own width.
            // Example: limits 40 and 400 with a 4-pixel splitter allow 40 to 396.
            nNew = std::max(pSplitter->m_nMin, std::min(nNew, pSplitter->m_nMax - kSplitterSize));
            CRect moved(rect);
            if (bSideways)
                moved.left = nNew, moved.right = nNew + kSplitterSize;
            else
                moved.top = nNew, moved.bottom = nNew + kSplitterSize;
            if (moved != rect)
            {
                CRect last = drawn;
                rect = moved;
                drawn = trackerRect(rect);
                // Passing the old rectangle erases it and draws the new one in one call.
                pDC->DrawDragRect(&drawn, edge, &last, edge);
            }
            bDone = msg.message == WM_LBUTTONUP;
            break;
        }
        default:
            // Other messages such as paints and timers are still dispatched, while keyboard
            // messages are dropped during the drag.
            if (msg.message < WM_KEYFIRST || msg.message > WM_KEYLAST)
                ::DispatchMessage(&msg);
            break;
        }
    }
    // Erase the tracker. The lock keeps the temporary pDC alive until here.
    pDC->DrawDragRect(&drawn, CSize(0, 0), &drawn, edge);
    ::ReleaseDC(pFrame->m_hWnd, hDC);
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    AfxUnlockTempMaps();
    if (bCancelled)
        return 0;
    // The result is the distance the leading edge moved.
    return (bSideways ? rect.left : rect.top) - nLead;
}

// Changes the bar's length by nDelta, but not below kMinBarLength, and with a positive nExtent not
// below the minimum share of it. The share is updated too. Returns the part of nDelta not applied.
// Example: length 100, nDelta -80, and a minimum share that sets nNew to 50 return 100 - 50 - 80 =
// -30.
int SECDockBar::ResizeBarBy(CControlBar* pBar, int nDelta, int nExtent)
{
    BOOL bHorz = IsHorzDockBar();
    DWORD nMode = LayoutMode(pBar);
    // A vertically docked bar's length is its height.
    if (!(nMode & LM_HORZ))
        nMode |= LM_LENGTHY;
    int nLength = Along(pBar->CalcDynamicLayout(-1, nMode), bHorz);
    int nNew = std::max(nLength + nDelta, (int)kMinBarLength);
    pBar->CalcDynamicLayout(nNew, nMode | LM_COMMIT);
    if (nExtent > 0)
    {
        float fProportion = (float)nNew / nExtent;
        if (fProportion < m_fMinProportion)
        {
            fProportion = m_fMinProportion;
            nNew = (int)(nExtent * m_fMinProportion);
            pBar->CalcDynamicLayout(nNew, nMode | LM_COMMIT);
        }
        SetProportion(pBar, fProportion);
    }
    return nLength - nNew + nDelta;
}

void SECDockBar::RepaintRowToolBars(CControlBar* pBar)
{
    int nIndex = pBar != NULL ? FindBar(pBar) : -1;
    if (nIndex <= 0)
        return;
    for (int i = RowStart(nIndex), nEnd = RowEnd(nIndex); i < nEnd; ++i)
    {
        CControlBar* pDocked = GetDockedControlBar(i);
        if (pDocked != NULL && pDocked->IsKindOf(RUNTIME_CLASS(SECCustomToolBar)))
            AddToRepaint(pDocked);
    }
}

void SECDockBar::MoveSplitter(Splitter* pSplitter, int nDelta)
{
    m_bRepaint = TRUE;
    const int nIndex = pSplitter->m_nBarIndex;
    // Custom toolbars in the row are queued, since moving the splitter resizes their row.
    RepaintRowToolBars(GetDockedControlBar(nIndex));
    const int nFirst = RowStart(nIndex), nEnd = RowEnd(nIndex);
    BOOL bHorz = IsHorzDockBar();
    if (pSplitter->m_nKind == Splitter::kBetweenBars)
    {
        int nVisible = 0;
        for (int i = nFirst; i < nEnd; ++i)
            nVisible += IsVisibleBar(i);
        CRect window;
        GetWindowRect(&window);
        // The length shared by the row's bars is the window's length less the splitters between
        // visible bars.
        int nExtent = Along(window.Size(), bHorz) - kSplitterSize * (nVisible - 1);
        UpdateMinProportion();
        // One bar next to the splitter grows; those on the other side give
        // the length, nearest first, down to their minimum.
        int nGrower = -1;
        std::vector<int> givers;
        // A splitter moved forward grows the bar before it and shrinks the bars after it. Moved
        // back, it grows the first visible bar after it and shrinks the bars from its own index
        // backwards.
        if (nDelta >= 0)
        {
            nGrower = nIndex;
            for (int i = nIndex + 1; i < nEnd; ++i)
                if (IsVisibleBar(i))
                    givers.push_back(i);
        }
        else
        {
            for (int i = nIndex + 1; i < nEnd && nGrower < 0; ++i)
                if (IsVisibleBar(i))
                    nGrower = i;
            for (int i = nIndex; i >= nFirst; --i)
                if (IsVisibleBar(i))
                    givers.push_back(i);
        }
        int nAmount = std::abs(nDelta);
        if (nGrower < 0)
            return;
        ResizeBarBy(GetDockedControlBar(nGrower), nAmount, nExtent);
        // Each giver gives what it can, and the rest passes to the next one until nothing is left.
        for (size_t k = 0; k < givers.size() && nAmount > 0; ++k)
        {
            CControlBar* pBar = GetDockedControlBar(givers[k]);
            nAmount = -ResizeBarBy(pBar, -nAmount, nExtent);
            AddToRepaint(pBar);
        }
        return;
    }
    DWORD dwSide = m_dwStyle & CBRS_ALIGN_ANY;
    // Moving a row splitter away from the frame's edge thickens the row. Example: on a top dock
    // bar, a delta of +10 makes each bar 10 thicker; on a bottom dock bar, -10 does.
    int d = (dwSide == CBRS_ALIGN_TOP || dwSide == CBRS_ALIGN_LEFT) ? -nDelta : nDelta;
    for (int i = nFirst; i < nEnd; ++i)
    {
        CControlBar* pBar = GetDockedControlBar(i);
        if (pBar == NULL)
            continue;
        DWORD nMode = LayoutMode(pBar);
        if (nMode & LM_HORZ)
            nMode |= LM_LENGTHY;
        int nThickness = Across(pBar->CalcDynamicLayout(-1, nMode), bHorz);
        pBar->CalcDynamicLayout(nThickness - d, nMode | LM_COMMIT);
        AddToRepaint(pBar);
    }
}

// ------------------------------------------------------------ drag outline

CRect SECDockBar::CalcDragOutline(CControlBar* pBar, const CRect& rect, CPoint point, int& nLastRow,
                                  CRect& rectLastOutline, CPoint& ptLast)
{
    BOOL bHorz = IsHorzDockBar();
    CPoint centre = rect.CenterPoint();
    ScreenToClient(&centre);
    int nRow = RowAt(centre);
    int nOthers = 0;
    BOOL bInRow = FALSE;
    float fSum = 0.0f;
    int nThickness = 0;
    DWORD nMode = bHorz ? LM_HORZ | LM_HORZDOCK : LM_VERTDOCK;
    // For the target row, counts the other docked bars, notes whether pBar is already in it, sums
    // the shares of the visible SECControlBars and finds the thickest visible bar.
    for (int i = nRow, nEnd = nRow > 0 ? RowEnd(nRow) : 0; i > 0 && i < nEnd; ++i)
    {
        CControlBar* pDocked = GetDockedControlBar(i);
        if (pDocked == NULL)
            continue;
        if (pDocked == pBar)
        {
            bInRow = TRUE;
            continue;
        }
        ++nOthers;
        if (IsVisibleBar(i) && pDocked->IsKindOf(RUNTIME_CLASS(SECControlBar)))
            fSum += GetProportion(pDocked);
        if (IsVisibleBar(i))
            nThickness = std::max(nThickness, (int)Across(pDocked->CalcDynamicLayout(-1, nMode), bHorz));
    }
    // Within the same row as last time, the last outline just follows the mouse and keeps its
    // size.
    if (nOthers >= 1 && nRow == nLastRow)
    {
        rectLastOutline.OffsetRect(point - ptLast);
        ptLast = point;
        return rectLastOutline;
    }

    CRect outline(rect);
    CRect window;
    GetWindowRect(&window);
    BOOL bFixed = pBar->IsKindOf(RUNTIME_CLASS(SECControlBar)) && (GetExStyle(pBar) & CBRS_EX_FIXEDSIZE);
    // Shrinks [nNear, nFar) to nLength around the mouse at nAt.
    auto shrink = [](LONG& nNear, LONG& nFar, int nLength, int nAt) {
        // The mouse keeps the same relative place in the shrunken span. Example: span 100 to 300
        // shrunk to 100 with the mouse at 150 gives 125 to 225.
        int nOld = nFar - nNear;
        if (nOld <= 0)
            return;
        double fAt = (double)(nAt - nNear) / nOld;
        int nDiff = nOld - nLength;
        nNear += (int)(nDiff * fAt);
        nFar -= (int)(nDiff * (1.0 - fAt));
    };
    // A sizeable bar joining another row shows its share of the new total. Example: others summing
    // to 1.0 plus a bar of 1.0 give half the window length, at the row's thickness.
    if (!bFixed && nOthers > 0 && !bInRow && fSum != 0.0f)
    {
        fSum += GetProportion(pBar);
        nThickness = std::max(nThickness, (int)Across(pBar->CalcDynamicLayout(-1, nMode), bHorz));
        int nLength = (int)(Along(window.Size(), bHorz) * (GetProportion(pBar) / fSum));
        if (bHorz)
        {
            shrink(outline.left, outline.right, nLength, point.x);
            shrink(outline.top, outline.bottom, nThickness, point.y);
        }
        else
        {
            shrink(outline.top, outline.bottom, nLength, point.y);
            shrink(outline.left, outline.right, nThickness, point.x);
        }
    }
    else if (!bFixed && nOthers == 0)
    {
        if (bHorz)
            outline.left = window.left, outline.right = window.right;
        else
            outline.top = window.top, outline.bottom = window.bottom;
    }
    // Remembered for the next call's same-row shortcut.
    nLastRow = nRow;
    rectLastOutline = outline;
    ptLast = point;
    return outline;
}

// ------------------------------------------------------- expand, contract

BOOL SECDockBar::IsBarExpanded(CControlBar* pBar)
{
    int nIndex = FindBar(pBar);
    if (nIndex <= 0)
        return FALSE;
    UpdateMinProportion();
    int nLarger = 0;
    BOOL bOneOfThem = FALSE;
    for (int i = RowStart(nIndex), nEnd = RowEnd(nIndex); i < nEnd; ++i)
    {
        // Expanded means that this bar is the only visible one in its row with more than the
        // minimum share.
        if (IsVisibleBar(i) && GetProportion(GetDockedControlBar(i)) > m_fMinProportion)
        {
            ++nLarger;
            bOneOfThem |= GetDockedControlBar(i) == pBar;
        }
    }
    return nLarger < 2 && bOneOfThem;
}

BOOL SECDockBar::IsBarAloneInRow(CControlBar* pBar)
{
    int nIndex = pBar != NULL ? FindBar(pBar) : -1;
    if (nIndex <= 0)
        return FALSE;
    for (int i = RowStart(nIndex), nEnd = RowEnd(nIndex); i < nEnd; ++i)
    {
        if (i != nIndex && IsVisibleBar(i))
            return FALSE;
    }
    return TRUE;
}

BOOL SECDockBar::GetRowBars(CPtrList& list, CControlBar* pBar)
{
    list.RemoveAll();
    if (pBar == NULL)
        return FALSE;
    // A bar not docked here gives an empty list and still TRUE; only a NULL bar gives FALSE.
    int nIndex = FindBar(pBar);
    if (nIndex > 0)
    {
        for (int i = RowStart(nIndex), nEnd = RowEnd(nIndex); i < nEnd; ++i)
        {
            CControlBar* pRowBar = GetDockedControlBar(i);
            if (pRowBar != NULL && list.Find(pRowBar) == NULL)
                list.AddTail(pRowBar);
        }
    }
    return TRUE;
}

void SECDockBar::ExpandBar(CControlBar* pBar, int nMode)
{
    int nIndex = FindBar(pBar);
    if (nIndex <= 0)
        return;
    int nFirst = RowStart(nIndex), nEnd = RowEnd(nIndex);
    for (int i = nFirst; i < nEnd; ++i)
    {
        if (CControlBar* pRowBar = GetDockedControlBar(i))
            SetProportion(pRowBar, nMode == 1 ? (pRowBar == pBar ? 1.0f : 0.0f) : 0.1f);
    }
    int nProportional, nFixedSize;
    // Passing pBar as the fixed bar makes it take any leftover share.
    NormalizeRow(nFirst, pBar, nProportional, nFixedSize);
    AddBarsToRepaint(nFirst, (int)m_arrBars.GetSize());
    DelayLayout();
}

void SECDockBar::BeginBarChange(CControlBar* pBar)
{
    int nIndex = FindBar(pBar);
    // A bar alone in its row can change the row's thickness, which moves every later row.
    if (nIndex > 0 && IsBarAloneInRow(pBar))
        AddBarsToRepaint(nIndex + 1, (int)m_arrBars.GetSize());
    AddToRepaint(pBar);
    // The next layout's NormalizeRow gives any leftover share to this bar.
    m_pFixedBar = pBar;
}

void SECDockBar::GiveBackShare(CControlBar* pBar)
{
    const int nIndex = FindBar(pBar);
    const float fShare = nIndex > 0 ? GetProportion(pBar) : 0.0f;
    // Nothing is done for a bar that is not docked here, or whose share is zero or complete.
    if (fShare <= 0.0f || fShare >= 1.0f)
        return;
    std::vector<CControlBar*> others;
    float fOthers = 0.0f;
    for (int i = RowStart(nIndex); i < RowEnd(nIndex); ++i)
    {
        if (i == nIndex || !IsVisibleBar(i))
            continue;
        others.push_back(GetDockedControlBar(i));
        fOthers += GetProportion(others.back());
    }
    // Rescales the other visible bars to fill what pBar does not hold. Example: a share of 0.2 and
    // others of 0.3 and 0.3 give each 0.3 * 0.8 / 0.6 = 0.4.
    for (CControlBar* pOther : others)
        SetProportion(pOther, GetProportion(pOther) * (1.0f - fShare) / fOthers);
}

// -------------------------------------------------------------- insertion

int SECDockBar::InsertBarAtIndex(int nIndex, CControlBar* pBar)
{
    AddToRepaint(pBar);
    InsertEntry(nIndex, pBar);
    auto isOwnRow = [&](int i) {
        CControlBar* p = i > 0 && i < (int)m_arrBars.GetSize() ? GetDockedControlBar(i) : NULL;
        return p != NULL && (GetExStyle(p) & CBRS_EX_OWNROW);
    };
    auto isDocked = [&](int i) { return i > 0 && i < (int)m_arrBars.GetSize() && GetDockedControlBar(i) != NULL; };
    BOOL bOwnRow = (GetExStyle(pBar) & CBRS_EX_OWNROW) != 0;
    // An own-row bar gets row ends against neighbouring bars, and a normal bar gets row ends
    // against a neighbouring own-row bar.
    if (bOwnRow ? isDocked(nIndex + 1) : isOwnRow(nIndex + 1))
        InsertEntry(nIndex + 1, NULL);
    if (bOwnRow ? isDocked(nIndex - 1) : isOwnRow(nIndex - 1))
        InsertEntry(nIndex++, NULL);
    return nIndex;
}

int SECDockBar::InsertBarAsFirstRow(CControlBar* pBar)
{
    if (pBar == NULL)
        return -1;
    int nFirst = 1;
    // Leading row ends are skipped. The bar then goes in front of the first row with its own row
    // end after it.
    while (nFirst < (int)m_arrBars.GetSize() && m_arrBars[nFirst] == NULL)
        ++nFirst;
    if (nFirst < (int)m_arrBars.GetSize())
    {
        InsertEntry(nFirst, NULL);
        InsertEntry(nFirst, pBar);
    }
    else
    {
        nFirst = AppendAsLastRow(pBar);
    }
    AddToRepaint(pBar);
    return nFirst;
}

int SECDockBar::InsertBarAtPoint(CControlBar* pBar, const CRect& rect, CPoint point)
{
    BOOL bHorz = IsHorzDockBar();
    for (int i = 1; i < (int)m_arrBars.GetSize(); ++i)
    {
        CControlBar* pDocked = GetDockedControlBar(i);
        if (pDocked == NULL || pDocked == pBar || !IsVisibleBar(i))
            continue;
        CRect barRect;
        pDocked->GetWindowRect(&barRect);
        ScreenToClient(&barRect);
        int nAcross = bHorz ? point.y : point.x;
        // Rows wholly before the point are skipped.
        if (nAcross >= (bHorz ? barRect.bottom : barRect.right))
            continue;
        if (nAcross < (bHorz ? barRect.top : barRect.left))
        {
            // Before this bar's row, across the edge: a new row there.
            int nStart = RowStart(i);
            InsertEntry(nStart, NULL);
            InsertEntry(nStart, pBar);
            AddToRepaint(pBar);
            return nStart;
        }
        // Within this bar's row: a rectangle starting before the bar goes in front of it, a bar
        // that ends its row takes the new bar after it, and otherwise the scan moves on.
        if ((bHorz ? rect.left : rect.top) < (bHorz ? barRect.left : barRect.top))
            return InsertBarAtIndex(i, pBar);
        if (i + 1 >= (int)m_arrBars.GetSize() || GetDockedControlBar(i + 1) == NULL)
            return InsertBarAtIndex(i + 1, pBar);
    }
    // Beyond every row: a new last row.
    AddToRepaint(pBar);
    m_bRepaint = TRUE;
    return AppendAsLastRow(pBar);
}

int SECDockBar::InsertBarAtPosition(CControlBar* pBar, const SECDockPos& pos)
{
    if (GetDockedCount() == 0 && m_arrBars.GetSize() <= 1)
    {
        AddToRepaint(pBar);
        return AppendAsLastRow(pBar);
    }
    // The rows: first index of each.
    std::vector<int> rows;
    // Collects the first index of each row, stepping past each row end.
    for (int i = 1; i < (int)m_arrBars.GetSize(); i = RowEnd(i) + 1)
        rows.push_back(i);
    int nRows = (int)rows.size();
    // Rows count from 1. Counted from the end, 1 is the last row.
    int nRow = (pos.dwFlags & SEC_DOCKPOS_ROW_FROM_END) ? nRows - pos.nRow : pos.nRow - 1;
    if (nRow < 0 || nRow >= nRows)
    {
        // Before the first row or after the last: a row of its own there.
        if (nRow < 0)
            return InsertBarAsFirstRow(pBar);
        AddToRepaint(pBar);
        return AppendAsLastRow(pBar);
    }
    int nStart = rows[nRow], nEnd = RowEnd(nStart);
    // A new row goes in front of the chosen row.
    if (pos.dwFlags & SEC_DOCKPOS_NEW_ROW)
    {
        InsertEntry(nStart, NULL);
        InsertEntry(nStart, pBar);
        AddToRepaint(pBar);
        return nStart;
    }
    std::vector<int> visible;
    for (int i = nStart; i < nEnd; ++i)
        if (IsVisibleBar(i))
            visible.push_back(i);
    // Columns index the row's visible bars from 0, and a column of 0 or less goes to the row's
    // start. Example: visible bars at 5, 6 and 7 put column 1 at 6, and column 5 after 7.
    if (visible.empty() || (pos.nCol <= 0 && !(pos.dwFlags & SEC_DOCKPOS_COL_FROM_END)))
        return InsertBarAtIndex(nStart, pBar);
    int nCount = (int)visible.size();
    // Counted from the end, column 1 is after the last visible bar.
    int nCol = (pos.dwFlags & SEC_DOCKPOS_COL_FROM_END) ? nCount - pos.nCol + 1 : pos.nCol;
    nCol = std::max(0, nCol);
    int nIndex = nCol >= nCount ? visible.back() + 1 : visible[nCol];
    return InsertBarAtIndex(nIndex, pBar);
}

int SECDockBar::InsertBarAtRowColumn(CControlBar* pBar, int nCol, int nRow)
{
    return InsertBarAtPosition(pBar, { nRow, nCol, 0 });
}

// ---------------------------------------------------------------- docking

void SECDockBar::FinishDocking(CControlBar* pBar, int nIndex)
{
    CDockBar* pOld = pBar->m_pDockBar;
    // Only changes the parent when needed.
    if (pBar->GetParent() != this)
        pBar->SetParent(this);
    if (pOld == this)
    {
        // Within this dock bar, the entry at the old position is found by skipping the new one at
        // nIndex and removed. A row emptied by that removal loses its row end as well.
        int nOld = FindBar(pBar, nIndex);
        if (nOld > 0)
        {
            m_arrBars.RemoveAt(nOld);
            // A row left empty goes too.
            if (m_arrBars[nOld - 1] == NULL && nOld < (int)m_arrBars.GetSize() && m_arrBars[nOld] == NULL)
                m_arrBars.RemoveAt(nOld);
        }
    }
    else if (pOld != NULL)
    {
        pOld->RemoveControlBar(pBar);
    }
    pBar->m_pDockBar = this;
    // A placeholder kept for this bar's id is no longer needed once the bar is docked.
    RemovePlaceholder((UINT)pBar->GetDlgCtrlID() & 0xFFFF);
    DelayLayout();
}

void SECDockBar::DockControlBar(CControlBar* pBar, LPCRECT lpRect)
{
    CRect window;
    pBar->GetWindowRect(&window);
    if (pBar->m_pDockBar == this)
    {
        BOOL bFixed = (GetExStyle(pBar) & CBRS_EX_FIXEDSIZE) && pBar->IsKindOf(RUNTIME_CLASS(SECControlBar));
        // Nothing changes for a fixed bar with no target, or for a target equal to the bar's
        // current window.
        if ((lpRect == NULL && bFixed) || (lpRect != NULL && window == *lpRect))
            return;
        // Dropped where it already is: a bar that sizes with its row stays.
        if (lpRect != NULL && !bFixed)
        {
            CRect rect(*lpRect);
            ScreenToClient(&rect);
            BOOL bNewRow = FALSE;
            // A drop whose insertion point is the bar's own slot, or the one just after it, leaves
            // the bar where it is.
            int nInsert = FindInsertIndex(NULL, rect.CenterPoint(), bNewRow);
            int nOwn = FindBar(pBar);
            if (!bNewRow && (nInsert == nOwn || nInsert == nOwn + 1))
                return;
        }
    }
    if (pBar->m_pDockBar != NULL)
    {
        CRect covered(window);
        pBar->m_pDockBar->ScreenToClient(&covered);
        // The area the bar covered on its old dock bar is redrawn.
        pBar->m_pDockBar->InvalidateRect(&covered, TRUE);
    }
    PrepareToDock(pBar);
    // The dock bar takes on the bar's fixed or dynamic sizing style.
    m_dwStyle = (m_dwStyle & ~(CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC)) |
                (pBar->m_dwStyle & (CBRS_SIZE_FIXED | CBRS_SIZE_DYNAMIC));
    pBar->m_dwStyle |= CBRS_BORDER_ANY;

    int nIndex = -1;
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    if (lpRect != NULL)
    {
        CRect rect(*lpRect);
        ScreenToClient(&rect);
        nIndex = InsertBarAtPoint(pBar, rect, rect.CenterPoint());
        pBar->SetWindowPos(NULL, rect.left, rect.top, 0, 0, SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
    else
    {
        // Back at its placeholder, else in a new last row.
        nIndex = FindPlaceholder(nID);
        if (nIndex > 0)
            m_arrBars[nIndex] = pBar;
        else
            nIndex = AppendAsLastRow(pBar);
        AddToRepaint(pBar);
        // Placed at minus one border, so its border overlaps the dock bar's edge; the next layout
        // sizes it.
        pBar->SetWindowPos(NULL, -g_sysColors.m_cxBorder, -g_sysColors.m_cyBorder, 0, 0,
                           SWP_NOSIZE | SWP_NOZORDER | SWP_NOREDRAW | SWP_NOACTIVATE);
    }
    FinishDocking(pBar, nIndex);
}

void SECDockBar::ReDockControlBar(CControlBar* pBar, LPCRECT lpRect)
{
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    PrepareToDock(pBar);
    pBar->m_dwStyle |= CBRS_BORDER_ANY;
    // A saved placeholder wins, then the drop point, then a new last row.
    int nIndex = FindPlaceholder(nID);
    if (nIndex > 0)
        m_arrBars[nIndex] = pBar;
    else if (lpRect != NULL)
    {
        CRect rect(*lpRect);
        ScreenToClient(&rect);
        nIndex = InsertBarAtPoint(pBar, rect, rect.CenterPoint());
    }
    else
        nIndex = AppendAsLastRow(pBar);
    AddToRepaint(pBar);
    if (pBar->IsWindowVisible())
    {
        // The bar is hidden now and shown again by the next layout, once it has been placed.
        pBar->SetWindowPos(NULL, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                                                 SWP_HIDEWINDOW);
        pBar->DelayShow(TRUE);
    }
    m_pFixedBar = pBar;
    FinishDocking(pBar, nIndex);
}

void SECDockBar::GetBarInfo(CControlBarInfo* pInfo)
{
    CDockBar::GetBarInfo(pInfo);
    auto* pSEC = dynamic_cast<SECControlBarInfo*>(pInfo);
    CFrameWnd* pChild = GetParentFrame();
    if (pSEC == NULL || !m_bMdiChild || pChild == NULL)
        return;
    pSEC->m_bMDIChild = TRUE;
    // GetWindowPlacement requires length to be set first.
    pSEC->m_wpMDIChild.length = sizeof(pSEC->m_wpMDIChild);
    ::GetWindowPlacement(pChild->m_hWnd, &pSEC->m_wpMDIChild);
}

void SECDockBar::DockControlBarAt(CControlBar* pBar, const SECDockPos& pos)
{
    PrepareToDock(pBar);
    pBar->m_dwStyle |= CBRS_BORDER_ANY;
    FinishDocking(pBar, InsertBarAtPosition(pBar, pos));
}

void SECDockBar::DockControlBarAtRowColumn(CControlBar* pBar, int nCol, int nRow)
{
    DockControlBarAt(pBar, { nRow, nCol, 0 });
}

BOOL SECDockBar::RemoveControlBar(CControlBar* pBar, int nPosExclude)
{
    int nPos = FindBar(pBar, nPosExclude);
    if (nPos <= 0)
        return FALSE;
    if (IsBarAloneInRow(pBar))
    {
        AddBarsToRepaint(nPos + 1, (int)m_arrBars.GetSize());
        m_bRepaint = TRUE;
    }
    // The bar leaves its control id where it stood; a bar without an id
    // (whose placeholder would read as a row end) and a bar whose id
    // already has a placeholder leave nothing.
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    // The bar's id takes its slot as a placeholder, unless the id is 0 or already has one; in that
    // case the entry, and an emptied row's end, are removed.
    if (nID != 0 && FindPlaceholder(nID) < 0)
    {
        m_arrBars[nPos] = (void*)(UINT_PTR)nID;
    }
    else
    {
        m_arrBars.RemoveAt(nPos);
        if (m_arrBars[nPos - 1] == NULL && nPos < (int)m_arrBars.GetSize() && m_arrBars[nPos] == NULL)
            m_arrBars.RemoveAt(nPos);
    }
    // The departing bar is dropped from the repaint queue, so DoPaint does not redraw it.
    for (int i = (int)m_arrBarsToRepaint.GetSize() - 1; i >= 0; --i)
    {
        if (m_arrBarsToRepaint[i] == pBar)
            m_arrBarsToRepaint.RemoveAt(i);
    }
    if (pBar->m_pDockBar == this)
        pBar->m_pDockBar = NULL;
    if (pBar->m_pDockContext == NULL)
        return FALSE;
    CFrameWnd* pFrame = GetParentFrame();
    // A floating frame left with no visible bars is destroyed when nothing at all is docked, and
    // hidden otherwise. TRUE tells the caller the frame was destroyed.
    if (m_bFloating && pFrame != NULL && GetDockedVisibleCount() == 0)
    {
        if (GetDockedCount() == 0)
        {
            pFrame->DestroyWindow();
            return TRUE;
        }
        pFrame->ShowWindow(SW_HIDE);
    }
    else if (pFrame != NULL)
    {
        pFrame->DelayRecalcLayout();
    }
    return FALSE;
}
