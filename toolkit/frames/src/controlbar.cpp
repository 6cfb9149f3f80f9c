/*
 * Implements a dockable, resizable control bar on top of CControlBar, with an optional gripper
 * strip that can carry close and expand buttons, flat or 3-D borders, and child windows that
 * either fill the client area or scale with it. The bar keeps three sizes: docked horizontally,
 * docked vertically and floating. CalcDynamicLayout writes them on commit, CalcFixedLayout reads
 * the docked ones back, and GetBarInfo/SetBarInfo copy them with the dock style and row proportion
 * into an SECControlBarInfo. The extended style word m_dwExStyle steers layout (OnSize,
 * GetInsideRect, CalcInsideRect), painting (DrawBorders, DrawGripper) and mouse handling. The
 * gripper button rectangles that the mouse and tooltip handlers hit-test are set when the gripper
 * is drawn. User-visible strings come from resources, with built-in English text as a fallback
 * through SECLoadString.
 */
#include <frames/barmanager.h>
#include <frames/dockbar.h>
#include <frames/dockcontext.h>
#include <frames/dockstate.h>
#include <frames/minidock.h>
#include <frames/syscolors.h>

#include <algorithm>
#include <cstring>
#include <tchar.h>

// DYNCREATE lets a bar be built from its runtime class, whose name GetBarInfo stores in the saved
// state.
IMPLEMENT_DYNAMIC(SECGripperInfo, CObject)
IMPLEMENT_DYNCREATE(SECControlBar, CControlBar)

namespace
{
// The English texts of the toolkit's strings, for a program whose
// resources do not carry them.
const struct
{
    // ID that SECLoadString compares against when the resource lookup fails.
    UINT nID;
    LPCTSTR lpszText;
} kDefaultStrings[] = {
    { IDS_SEC_HIDE_TIP, TEXT("Hide docked window") },
    { IDS_SEC_EXPAND_TIP, TEXT("Expand docked window") },
    { IDS_SEC_CONTRACT_TIP, TEXT("Contract docked window") },
    { ID_SEC_ALLOWDOCKING, TEXT("Allow Docking") },
    { ID_SEC_HIDE, TEXT("Hide") },
    { ID_SEC_FLOAT_MDI, TEXT("Float In Main Window") },
    { IDS_SEC_DRAG_PROMPT, TEXT("Press the Ctrl key to prevent docking.") },
    { IDS_SEC_TOOLBAR_TITLE, TEXT("ToolBar%d") },
    { IDS_SEC_MENUBAR_TITLE, TEXT("Menu bar") },
    { IDS_SEC_RESET, TEXT("&Reset") },
    { IDS_SEC_DELETE, TEXT("&Delete") },
};

// Adds the five gripper metrics to get the strip's thickness; the defaults {4, 3, 1, 3, 6} give 17
// pixels.
int Sum(const int (&metrics)[5])
{
    int nSum = 0;
    for (int n : metrics)
        nSum += n;
    return nSum;
}
}  // namespace

// Resources come first; the fallback table is searched only when LoadString fails. For example,
// IDS_SEC_HIDE_TIP missing from the resources yields "Hide docked window".
CString SECLoadString(UINT nID)
{
    CString text;
    if (text.LoadString(nID))
        return text;
    for (const auto& s : kDefaultStrings)
    {
        if (s.nID == nID)
            return s.lpszText;
    }
    // An ID found neither in the resources nor in the table yields an empty string.
    return text;
}

// ------------------------------------------------------------- gripper

SECGripperInfo::SECGripperInfo()
    : m_nHorz{ 4, 3, 1, 3, 6 }, m_nVert{ 4, 3, 1, 3, 6 }, m_nEndMargin(3),
      m_strHideTip(SECLoadString(IDS_SEC_HIDE_TIP)), m_strExpandTip(SECLoadString(IDS_SEC_EXPAND_TIP)),
      m_strContractTip(SECLoadString(IDS_SEC_CONTRACT_TIP))
{
}

// Thickness of the strip across a horizontal bar. DrawGripper reads the metrics as leading gap,
// first ridge, gap, second ridge, trailing gap.
int SECGripperInfo::GetWidth() const
{
    return Sum(m_nHorz);
}

// Same sum over the metrics used when the bar is vertical.
int SECGripperInfo::GetHeight() const
{
    return Sum(m_nVert);
}

// ---------------------------------------------------------- control bar

const CSize SECControlBar::s_sizeDefault(300, 180);
// Shared by every bar: while TRUE, OnSize moves children with SWP_NOREDRAW, so they repaint only
// through later invalidation.
BOOL SECControlBar::s_bOptimizedRedraw = TRUE;

// The three command IDs are the items that OnContextMenu puts on the standard context menu.
BEGIN_MESSAGE_MAP(SECControlBar, CControlBar)
    ON_WM_SIZE()
    ON_WM_LBUTTONDOWN()
    ON_WM_LBUTTONUP()
    ON_WM_LBUTTONDBLCLK()
    ON_WM_CONTEXTMENU()
    ON_WM_DESTROY()
    ON_WM_ERASEBKGND()
    ON_COMMAND(ID_SEC_ALLOWDOCKING, OnAllowDocking)
    ON_COMMAND(ID_SEC_HIDE, OnHide)
    ON_COMMAND(ID_SEC_FLOAT_MDI, OnFloatInMainWindow)
END_MESSAGE_MAP()

SECControlBar::SECControlBar()
    : m_szDockHorz(s_sizeDefault), m_szDockVert(s_sizeDefault), m_szFloat(s_sizeDefault), m_dwSavedDockStyle(0),
      m_fRowProportion(1.0f), m_fSavedRowProportion(1.0f), m_dwExStyle(0), m_rectInnerMargin(10, 10, 10, 10),
      m_rectCloseBtn(0, 0, 0, 0), m_bClosePressed(FALSE), m_rectExpandBtn(0, 0, 0, 0), m_bExpandPressed(FALSE),
      m_bExpandEnabled(TRUE), m_bCanExpand(TRUE), m_bHorz(TRUE)
{
}

SECControlBar::~SECControlBar()
{
    // The window goes first, while this object's handlers still run.
    if (m_hWnd != NULL)
        DestroyWindow();
}

// Uses the default window class and an empty rectangle; the real size comes later from docking
// layout.
BOOL SECControlBar::Create(CWnd* pParentWnd, LPCTSTR lpszWindowName, DWORD dwStyle, DWORD dwExStyle, UINT nID,
                           CCreateContext* pContext)
{
    return CreateEx(NULL, lpszWindowName, nID, dwStyle, dwExStyle, CRect(0, 0, 0, 0), pParentWnd, pContext);
}

BOOL SECControlBar::CreateEx(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, UINT nID, DWORD dwStyle,
                             DWORD dwExStyle, const RECT& rect, CWnd* pParentWnd, CCreateContext* pContext)
{
    // Styles are stored before the window exists so that OnSize, which can run during creation,
    // already sees them. Only the CBRS_ bar bits are kept.
    m_dwStyle = dwStyle & CBRS_ALL;
    m_dwExStyle = dwExStyle;
    if (!CWnd::Create(lpszClassName, lpszWindowName, dwStyle, rect, pParentWnd, nID, pContext))
        return FALSE;
    // Records the client rectangle and the children that exist now. Children added later are not
    // scaled until RecordChildRects runs again.
    if (m_dwExStyle & CBRS_EX_SIZE_TO_FIT)
        RecordChildRects();
    // Whatever the rectangle passed in, every mode starts at 300x180.
    m_szDockHorz = m_szDockVert = m_szFloat = s_sizeDefault;
    // Needed for OnToolHitTest's gripper button tips to appear.
    EnableToolTips(TRUE);
    return TRUE;
}

// Docking and dragging then go through SECDockContext, which GetBarInfo, SetBarInfo and
// OnFloatInMainWindow cast to.
CDockContext* SECControlBar::CreateDockContext()
{
    return new SECDockContext(this);
}

// The base class fills the common fields. The extended fields are written only when pInfo really
// is an SECControlBarInfo; a plain CControlBarInfo stops after the base call.
void SECControlBar::GetBarInfo(CControlBarInfo* pInfo)
{
    CControlBar::GetBarInfo(pInfo);
    auto* pSEC = dynamic_cast<SECControlBarInfo*>(pInfo);
    if (pSEC == NULL)
        return;
    pSEC->m_szDockHorz = m_szDockHorz;
    pSEC->m_szDockVert = m_szDockVert;
    pSEC->m_szFloat = m_szFloat;
    pSEC->m_dwSavedDockStyle = m_dwSavedDockStyle;
    pSEC->m_dwDockStyle = m_dwDockStyle;
    pSEC->m_fRowProportion = m_fRowProportion;
    pSEC->m_dwBarStyle = m_dwStyle;
    pSEC->m_dwExStyle = m_dwExStyle;
    auto* pContext = dynamic_cast<SECDockContext*>(m_pDockContext);
    // FALSE whenever the dock context is not an SECDockContext.
    pSEC->m_bWasFloating = pContext != NULL && pContext->m_bWasFloating;
    // Runtime class name saved so that loading can re-create a bar of the same class.
    pSEC->m_strClassName = GetRuntimeClass()->m_lpszClassName;
    GetWindowText(pSEC->m_strWindowName);
    // The type ID is asked of the info's manager and is 0 when the info has none.
    pSEC->m_dwTypeID = pSEC->m_pManager != NULL ? pSEC->m_pManager->GetBarTypeId(this) : 0;
    // Called after every standard field is filled, so a derived class can add to them or override
    // them.
    SaveExtendedInfo(pSEC);
}

// Mirrors GetBarInfo, but applies only the sizes, dock styles, row proportion and floating flag.
// Class name, window name and the style words it saved are not applied here.
void SECControlBar::SetBarInfo(CControlBarInfo* pInfo, CFrameWnd* pFrameWnd)
{
    CControlBar::SetBarInfo(pInfo, pFrameWnd);
    auto* pSEC = dynamic_cast<SECControlBarInfo*>(pInfo);
    if (pSEC == NULL)
        return;
    m_szDockHorz = pSEC->m_szDockHorz;
    m_szDockVert = pSEC->m_szDockVert;
    m_szFloat = pSEC->m_szFloat;
    m_dwSavedDockStyle = pSEC->m_dwSavedDockStyle;
    EnableDocking(pSEC->m_dwDockStyle);  // a bar the user made undockable stays so
    m_fRowProportion = pSEC->m_fRowProportion;
    if (auto* pContext = dynamic_cast<SECDockContext*>(m_pDockContext))
        pContext->m_bWasFloating = pSEC->m_bWasFloating;
    LoadExtendedInfo(pSEC);
}

// Runs the base OnWindowPosChanging as though the bar had no borders. The border bits are cleared
// for that call only and restored right after, so later painting still draws them.
void SECControlBar::WindowPosChangingWithoutBorders(WINDOWPOS* lpWndPos)
{
    DWORD dwStyle = m_dwStyle;
    m_dwStyle &= ~CBRS_BORDER_ANY;
    CControlBar::OnWindowPosChanging(lpWndPos);
    m_dwStyle = dwStyle;
}

// Returns NULL when the bar is not docked or its dock bar is a plain CDockBar, so callers must
// check the result.
SECDockBar* SECControlBar::GetSECDockBar() const
{
    return m_pDockBar != NULL && m_pDockBar->IsKindOf(RUNTIME_CLASS(SECDockBar)) ? (SECDockBar*)m_pDockBar : NULL;
}

// TRUE only for an SECDockBar whose m_bMdiChild flag is set.
BOOL SECControlBar::IsMdiFloating() const
{
    SECDockBar* pDockBar = GetSECDockBar();
    return pDockBar != NULL && pDockBar->m_bMdiChild;
}

// The gripper counts only while docked; a floating bar with the style reserves no strip here.
BOOL SECControlBar::IsDockedWithGripper() const
{
    return (m_dwExStyle & CBRS_EX_GRIPPER) && !IsFloating();
}

// -------------------------------------------------------- extended style

void SECControlBar::SetExtendedStyle(DWORD dwExStyle, BOOL bRedraw)
{
    // A floating bar's frame sizes by its edges only while the bar keeps a
    // fixed size, else freely.
    if (auto* pMini = IsFloating() ? DYNAMIC_DOWNCAST(SECMiniDockFrameWnd, GetParentFrame()) : NULL)
        pMini->EnableFreeSizing(!(dwExStyle & CBRS_EX_FIXEDSIZE));
    // Old value kept to decide below whether a restyle and repaint are needed.
    DWORD dwOld = m_dwExStyle;
    // When size-to-fit stays on, the existing record is kept, so proportions are not re-based on
    // an already scaled layout. Turning it on with a window re-records; any other case, including
    // turning it on before the window exists, frees the record.
    if (!((dwOld & CBRS_EX_SIZE_TO_FIT) && (dwExStyle & CBRS_EX_SIZE_TO_FIT)))
    {
        if ((dwExStyle & CBRS_EX_SIZE_TO_FIT) && m_hWnd != NULL)
            RecordChildRects();
        else
            FreeChildRects();
    }
    // Stored only after the child rectangles are handled, since RecordChildRects runs with the old
    // style still in place.
    m_dwExStyle = dwExStyle;
    // Brought to the top of its siblings and repainted with its new look,
    // keeping its place and size until the next layout.
    if (dwOld != dwExStyle && bRedraw && m_hWnd != NULL)
    {
        ::SetWindowPos(m_hWnd, HWND_TOP, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE | SWP_NOACTIVATE | SWP_FRAMECHANGED);
        // RDW_FRAME repaints the non-client area as well, which SWP_FRAMECHANGED may have resized.
        RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_FRAME);
    }
}

// Removal is applied before addition, so a bit present in both dwRemove and dwAdd ends up set.
void SECControlBar::ModifyExtendedStyle(DWORD dwRemove, DWORD dwAdd, BOOL bRedraw)
{
    SetExtendedStyle((m_dwExStyle & ~dwRemove) | dwAdd, bRedraw);
}

// Entry 0 holds the client rectangle with a NULL handle as the reference. Entries 1..n hold each
// child's rectangle in client coordinates, in Z order. Freeing first stops repeated calls from
// appending.
void SECControlBar::RecordChildRects()
{
    FreeChildRects();
    CRect client;
    GetClientRect(&client);
    // OnSize scales against this entry, and it scales only when size() > 1, that is, when at least
    // one child was found.
    m_childRects.push_back({ NULL, client });
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        CRect rect;
        ::GetWindowRect(hChild, &rect);
        ScreenToClient(&rect);
        m_childRects.push_back({ hChild, rect });
    }
}

// --------------------------------------------------------------- layout

CSize SECControlBar::CalcFixedLayout(BOOL, BOOL bHorz)
{
    // The stretch flag is ignored; only the orientation picks between the two stored docked sizes.
    return bHorz ? m_szDockHorz : m_szDockVert;
}

// On LM_COMMIT, nLength is stored in the slot chosen by dock mode and axis. With LM_STRETCH it is
// first scaled by m_fRowProportion, so 400 with a proportion of 0.5 stores 200. A committed
// floating width also becomes m_nMRUWidth.
CSize SECControlBar::CalcDynamicLayout(int nLength, DWORD nMode)
{
    if (nMode & LM_COMMIT)
    {
        int nValue = (nMode & LM_STRETCH) ? (int)(nLength * m_fRowProportion) : nLength;
        BOOL bHeight = (nMode & LM_LENGTHY) != 0;
        if (nMode & LM_HORZDOCK)
            (bHeight ? m_szDockHorz.cy : m_szDockHorz.cx) = nValue;
        else if (nMode & LM_VERTDOCK)
            (bHeight ? m_szDockVert.cy : m_szDockVert.cx) = nValue;
        else if (bHeight)
            m_szFloat.cy = nValue;
        else
            m_szFloat.cx = m_nMRUWidth = nValue;
    }
    // Without LM_COMMIT the call only queries. The docked size is picked by LM_HORZ; otherwise the
    // floating size is returned.
    if (nMode & (LM_HORZDOCK | LM_VERTDOCK))
        return CalcFixedLayout((nMode & LM_STRETCH) != 0, (nMode & LM_HORZ) != 0);
    return m_szFloat;
}

// Client rectangle minus the gripper strip on the leading edge and the end margin on the other
// three sides, or minus the inner margin. The gripper wins when both apply. A docked horizontal
// 200x40 bar with default metrics gives left 17, top 3, right 197, bottom 37.
void SECControlBar::GetInsideRect(CRect& rect)
{
    GetClientRect(&rect);
    int nMargin = m_gripperInfo.m_nEndMargin;
    if (IsDockedWithGripper())
    {
        if (m_dwStyle & CBRS_ORIENT_HORZ)
        {
            rect.left += m_gripperInfo.GetWidth();
            rect.top += nMargin;
        }
        else
        {
            rect.top += m_gripperInfo.GetHeight();
            rect.left += nMargin;
        }
        rect.right -= nMargin;
        rect.bottom -= nMargin;
    }
    else if (m_dwExStyle & CBRS_EX_INNERMARGIN)
    {
        rect.left += m_rectInnerMargin.left;
        rect.top += m_rectInnerMargin.top;
        rect.right -= m_rectInnerMargin.right;
        rect.bottom -= m_rectInnerMargin.bottom;
    }
}

void SECControlBar::OnSize(UINT nType, int cx, int cy)
{
    // A minimized or empty bar skips child placement, but the base handler below still runs.
    if (nType != SIZE_MINIMIZED && cx > 0 && cy > 0)
    {
        CPoint origin(0, 0);
        CSize usable(cx, cy);
        int nMargin = m_gripperInfo.m_nEndMargin;
        // Here the strip is reserved whenever CBRS_EX_GRIPPER is set, floating or not.
        if (m_dwExStyle & CBRS_EX_GRIPPER)
        {
            if (m_dwStyle & CBRS_ORIENT_HORZ)
            {
                origin = CPoint(m_gripperInfo.GetWidth(), nMargin);
                // For cx 200 and cy 40 with defaults: origin (17, 3), usable (200 - 3 - 17, 40 -
                // 6) = (180, 34).
                usable = CSize(cx - nMargin - m_gripperInfo.GetWidth(), cy - 2 * nMargin);
            }
            else
            {
                origin = CPoint(nMargin, m_gripperInfo.GetHeight());
                usable = CSize(cx - 2 * nMargin, cy - nMargin - m_gripperInfo.GetHeight());
            }
        }
        else if (m_dwExStyle & CBRS_EX_INNERMARGIN)
        {
            origin = m_rectInnerMargin.TopLeft();
            usable = CSize(cx - m_rectInnerMargin.left - m_rectInnerMargin.right,
                           cy - m_rectInnerMargin.top - m_rectInnerMargin.bottom);
        }
        // Clamped at 0 when margins exceed the window, so no child gets a negative size.
        usable.cx = std::max(0L, usable.cx);
        usable.cy = std::max(0L, usable.cy);
        UINT nFlags = SWP_NOZORDER | SWP_NOACTIVATE | (s_bOptimizedRedraw ? SWP_NOREDRAW : 0);

        // Each child keeps its share of the client area at recording time. With a recorded client
        // of 200x100, a child at (20,10,120,60) and usable 400x50, the child becomes (40,5,240,30)
        // before the offset. Integer division truncates.
        if ((m_dwExStyle & CBRS_EX_SIZE_TO_FIT) && m_childRects.size() > 1)
        {
            // Every child keeps its share of the client area at recording.
            CSize recorded = m_childRects[0].rect.Size();
            CPoint offset = origin;
            // With both styles set, the inner margin's top-left is added on top of the gripper
            // origin; the usable size is not reduced by it.
            if ((m_dwExStyle & CBRS_EX_GRIPPER) && (m_dwExStyle & CBRS_EX_INNERMARGIN))
                offset += m_rectInnerMargin.TopLeft();
            // The count includes entry 0. A NULL handle after any failure stops further deferral,
            // and all moves take effect together in EndDeferWindowPos.
            HDWP hDWP = ::BeginDeferWindowPos((int)m_childRects.size());
            // The loop never runs while a recorded dimension is zero, which avoids dividing by it.
            for (size_t i = 1; i < m_childRects.size() && recorded.cx > 0 && recorded.cy > 0; ++i)
            {
                const CRect& r = m_childRects[i].rect;
                CRect scaled(r.left * usable.cx / recorded.cx, r.top * usable.cy / recorded.cy,
                             r.right * usable.cx / recorded.cx, r.bottom * usable.cy / recorded.cy);
                scaled.OffsetRect(offset);
                if (hDWP != NULL)
                    hDWP = ::DeferWindowPos(hDWP, m_childRects[i].hWnd, NULL, scaled.left, scaled.top,
                                            scaled.Width(), scaled.Height(), nFlags);
            }
            if (hDWP != NULL)
                ::EndDeferWindowPos(hDWP);
            // A floating bar invalidates itself because its children moved, possibly without
            // redraw.
            if (IsFloating())
                Invalidate();
        }
        else if ((m_dwExStyle & CBRS_EX_FILLCHILD) && !IsFloating())
        {
            // Only the topmost child is stretched over the usable area, and only while docked;
            // other children are left where they are.
            if (HWND hChild = ::GetTopWindow(m_hWnd))
                ::SetWindowPos(hChild, NULL, origin.x, origin.y, usable.cx, usable.cy, nFlags);
        }
    }
    // Runs in every case, including the skipped ones above.
    CControlBar::OnSize(nType, cx, cy);
}

// Without the flat look this defers to the base class. With it, one pixel is taken off each
// bordered side, then the gripper or left border and the stored border widths. For a vertical bar
// the widths are applied rotated: the top border width goes on the left. bGripper matters only
// when vertical.
void SECControlBar::CalcInsideRect(CRect& rect, BOOL bHorz, BOOL bGripper) const
{
    if (!(m_dwExStyle & CBRS_EX_FLATLOOK))
    {
        CControlBar::CalcInsideRect(rect, bHorz);
        return;
    }
    if (m_dwStyle & CBRS_BORDER_LEFT) rect.left++;
    if (m_dwStyle & CBRS_BORDER_TOP) rect.top++;
    if (m_dwStyle & CBRS_BORDER_RIGHT) rect.right--;
    if (m_dwStyle & CBRS_BORDER_BOTTOM) rect.bottom--;
    BOOL bGripperShown = IsDockedWithGripper();
    if (bHorz)
    {
        if (bGripperShown)
            const_cast<SECControlBar*>(this)->AdjustForGripper(rect, TRUE);
        else
            rect.left += m_cxLeftBorder;
        rect.top += m_cyTopBorder;
        rect.right -= m_cxRightBorder;
        rect.bottom -= m_cyBottomBorder;
    }
    else
    {
        rect.left += m_cyTopBorder;
        if (bGripper && bGripperShown)
            const_cast<SECControlBar*>(this)->AdjustForGripper(rect, FALSE);
        else
            rect.top += m_cxLeftBorder;
        rect.right -= m_cyBottomBorder;
        rect.bottom -= m_cxRightBorder;
    }
}

// Moves the leading edge past the gripper strip: left edge by its width when horizontal, top edge
// by its height otherwise.
void SECControlBar::AdjustForGripper(CRect& rect, BOOL bHorz)
{
    if (bHorz)
        rect.left += m_gripperInfo.GetWidth();
    else
        rect.top += m_gripperInfo.GetHeight();
}

// ------------------------------------------------------------- painting

void SECControlBar::DoPaint(CDC* pDC)
{
    // Only borders and, with the flat look, the gripper are painted here. The background is left
    // to OnEraseBkgnd.
    CRect rect;
    GetClientRect(&rect);
    DrawBorders(pDC, rect);
}

// Shrinks rect in place past what it draws, so the caller is left with the inside area. Returns at
// once when no border bit is set. The flat look only insets one pixel per bordered side and draws
// the gripper.
void SECControlBar::DrawBorders(CDC* pDC, CRect& rect)
{
    DWORD dwStyle = m_dwStyle;
    if (!(dwStyle & CBRS_BORDER_ANY))
        return;
    if (m_dwExStyle & CBRS_EX_FLATLOOK)
    {
        if (dwStyle & CBRS_BORDER_LEFT) rect.left++;
        if (dwStyle & CBRS_BORDER_TOP) rect.top++;
        if (dwStyle & CBRS_BORDER_RIGHT) rect.right--;
        if (dwStyle & CBRS_BORDER_BOTTOM) rect.bottom--;
        if (m_dwExStyle & CBRS_EX_GRIPPER)
            DrawGripper(pDC, rect);
        return;
    }
    const SECSysColorCache& c = g_sysColors;
    BOOL bPlainRow = (m_dwExStyle & CBRS_EX_PLAINROW) != 0;
    // A normal row uses button face for the outer line. A plain row uses button shadow on Win4 or
    // window frame otherwise, paired with a highlight inner line.
    COLORREF clr = !bPlainRow ? c.m_clrBtnFace : (c.m_bWin4 ? c.m_clrBtnShadow : c.m_clrWindowFrame);
    COLORREF clrInner = bPlainRow ? c.m_clrBtnHilite : c.m_clrBtnFace;
    BOOL b3D = (dwStyle & CBRS_BORDER_3D) != 0;
    // The 3-D look gives up a pixel on the right and bottom so the inner line fits inside the
    // outer one.
    if (b3D)
    {
        rect.right--;
        rect.bottom--;
    }
    if (dwStyle & CBRS_BORDER_TOP)
        rect.top += c.m_cyBorder;
    if (dwStyle & CBRS_BORDER_BOTTOM)
        rect.bottom -= c.m_cyBorder;
    // Equals rect.right, so the top and bottom lines run from x = 0 to the right edge.
    int cx = rect.Width() + rect.left;
    if (dwStyle & CBRS_ORIENT_HORZ)
    {
        if (dwStyle & CBRS_BORDER_LEFT) pDC->FillSolidRect(0, rect.top, 1, rect.Height(), clr);
        if (dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(0, 0, cx, 1, clr);
        if (dwStyle & CBRS_BORDER_RIGHT) pDC->FillSolidRect(rect.right, rect.top, 1, rect.Height(), clr);
        if (dwStyle & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(0, rect.bottom, cx, 1, clr);
        if (b3D)
        {
            if (dwStyle & CBRS_BORDER_LEFT) pDC->FillSolidRect(1, rect.top, 1, rect.Height(), clrInner);
            if (dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(0, 1, cx, 1, clrInner);
            if (dwStyle & CBRS_BORDER_RIGHT) pDC->FillSolidRect(rect.right + 1, rect.top, 1, rect.Height(), clrInner);
            if (dwStyle & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(0, rect.bottom + 1, cx, 1, clrInner);
        }
    }
    else
    {
        if (dwStyle & CBRS_BORDER_LEFT) pDC->FillSolidRect(0, rect.top - 2, 1, rect.Height() + 6, clr);
        if (dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(2, 0, cx - 3, 1, clr);
        if (dwStyle & CBRS_BORDER_RIGHT) pDC->FillSolidRect(rect.right, rect.top - 2, 1, rect.Height() + 6, clr);
        if (dwStyle & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(2, rect.bottom, cx - 3, 1, clr);
        if (b3D)
        {
            if (dwStyle & CBRS_BORDER_LEFT) pDC->FillSolidRect(1, rect.top - 2, 1, rect.Height() + 3, clrInner);
            if (dwStyle & CBRS_BORDER_TOP) pDC->FillSolidRect(2, 1, cx - 3, 1, clrInner);
            if (dwStyle & CBRS_BORDER_RIGHT) pDC->FillSolidRect(rect.right + 1, rect.top - 2, 1, rect.Height() + 3, clrInner);
            if (dwStyle & CBRS_BORDER_BOTTOM) pDC->FillSolidRect(2, rect.bottom + 1, cx - 3, 1, clrInner);
        }
    }
    // The inset uses the system border widths from the color cache, whatever the drawn line count.
    if (dwStyle & CBRS_BORDER_LEFT) rect.left += c.m_cxBorder;
    if (dwStyle & CBRS_BORDER_TOP) rect.top += c.m_cyBorder;
    if (dwStyle & CBRS_BORDER_RIGHT) rect.right -= c.m_cxBorder;
    if (dwStyle & CBRS_BORDER_BOTTOM) rect.bottom -= c.m_cyBorder;
}

// Floating bars get no gripper. The strip is rect inset by one pixel and cut to the gripper
// thickness. Enabled buttons are laid out first and shrink the strip, then two ridges are drawn in
// what is left.
void SECControlBar::DrawGripper(CDC* pDC, const CRect& rect)
{
    if (m_dwStyle & CBRS_FLOATING)
        return;
    const SECSysColorCache& c = g_sysColors;
    const SECGripperInfo& g = m_gripperInfo;
    CRect r(rect);
    r.InflateRect(-1, -1);
    BOOL bHorz = (m_dwStyle & CBRS_ORIENT_HORZ) != 0;
    if (bHorz)
    {
        r.right = r.left + g.GetWidth();
        r.top += g.m_nEndMargin;
        r.bottom -= g.m_nEndMargin;
    }
    else
    {
        r.bottom = r.top + g.GetHeight();
        r.left += g.m_nEndMargin;
        r.right -= g.m_nEndMargin;
    }
    // Close is placed before expand, so it takes the first square and expand takes the next one.
    if (m_dwExStyle & CBRS_EX_GRIPPER_CLOSE)
        LayoutCloseButton(pDC, r, bHorz);
    if (m_dwExStyle & CBRS_EX_GRIPPER_EXPAND)
        LayoutExpandButton(pDC, r, bHorz);
    const int* m = bHorz ? g.m_nHorz : g.m_nVert;
    // With the defaults the ridges start 4 and 8 pixels into the strip, each 3 pixels thick.
    int nFirst = m[0], nSecond = m[0] + m[1] + m[2];
    if (bHorz)
    {
        pDC->Draw3dRect(r.left + nFirst, r.top, m[1], r.Height(), c.m_clrBtnHilite, c.m_clrBtnShadow);
        pDC->Draw3dRect(r.left + nSecond, r.top, m[3], r.Height(), c.m_clrBtnHilite, c.m_clrBtnShadow);
    }
    else
    {
        pDC->Draw3dRect(r.left, r.top + nFirst, r.Width(), m[1], c.m_clrBtnHilite, c.m_clrBtnShadow);
        pDC->Draw3dRect(r.left, r.top + nSecond, r.Width(), m[3], c.m_clrBtnHilite, c.m_clrBtnShadow);
    }
}

namespace
{
// A square button at the start of the gripper strip; the strip keeps what
// lies after it.
CRect LayoutGripperSquare(CRect& strip, const SECGripperInfo& g, BOOL bHorz)
{
    CRect button;
    if (bHorz)
    {
        // The button spans the strip's width minus the leading and trailing gaps, each widened by
        // 2 pixels, and is as tall as it is wide. For a strip from 1 to 18 with defaults this
        // gives 3..14, an 11x11 square. The strip then resumes 2 pixels below it.
        button.left = std::max(0L, strip.left + g.m_nHorz[0] - 2);
        // The min only matters when the trailing gap is under 2 pixels.
        button.right = std::min(strip.right, strip.right - g.m_nHorz[4] + 2);
        button.top = strip.top;
        button.bottom = button.top + button.Width();
        strip.top = button.bottom + 2;
    }
    else
    {
        // A vertical strip places the square at its right end, and the strip's right edge moves 2
        // pixels left of it.
        button.top = std::max(0L, strip.top + g.m_nVert[0] - 2);
        button.bottom = std::min(strip.bottom, strip.bottom - g.m_nVert[4] + 2);
        button.right = strip.right;
        button.left = button.right - button.Height();
        strip.right = button.left - 2;
    }
    return button;
}
}  // namespace

void SECControlBar::LayoutCloseButton(CDC* pDC, CRect& rectStrip, BOOL bHorz)
{
    // The stored rectangle is what OnLButtonDown, OnLButtonUp and OnToolHitTest hit-test.
    m_rectCloseBtn = LayoutGripperSquare(rectStrip, m_gripperInfo, bHorz);
    DrawCloseButton(pDC);
}

void SECControlBar::LayoutExpandButton(CDC* pDC, CRect& rectStrip, BOOL bHorz)
{
    CRect button = LayoutGripperSquare(rectStrip, m_gripperInfo, bHorz);
    // Refreshes the orientation and expand flags before drawing, so the arrow and enabled state
    // match the current dock bar.
    UpdateExpandState(bHorz);
    m_rectExpandBtn = button;
    DrawExpandButton(pDC);
}

void SECControlBar::DrawCloseButtonPressed(CDC* pDC)
{
    pDC->DrawFrameControl(&m_rectCloseBtn, DFC_CAPTION, DFCS_CAPTIONCLOSE | DFCS_PUSHED);
}

void SECControlBar::DrawCloseButton(CDC* pDC)
{
    pDC->DrawFrameControl(&m_rectCloseBtn, DFC_CAPTION, DFCS_CAPTIONCLOSE);
}

namespace
{
// The arrow points left or up while the bar can expand, and right or down once it can only
// contract.
UINT ExpandArrow(BOOL bHorz, BOOL bCanExpand)
{
    if (bHorz)
        return bCanExpand ? DFCS_SCROLLLEFT : DFCS_SCROLLRIGHT;
    return bCanExpand ? DFCS_SCROLLUP : DFCS_SCROLLDOWN;
}
}  // namespace

void SECControlBar::DrawExpandButtonPressed(CDC* pDC)
{
    // Drawn one pixel larger at the top and left than the stored hit rectangle.
    CRect rect(m_rectExpandBtn.left - 1, m_rectExpandBtn.top - 1, m_rectExpandBtn.right, m_rectExpandBtn.bottom);
    pDC->DrawFrameControl(&rect, DFC_SCROLL,
                          ExpandArrow(m_bHorz, m_bCanExpand) | (m_bExpandEnabled ? DFCS_PUSHED : DFCS_INACTIVE));
}

void SECControlBar::DrawExpandButton(CDC* pDC)
{
    CRect rect(m_rectExpandBtn.left - 1, m_rectExpandBtn.top - 1, m_rectExpandBtn.right, m_rectExpandBtn.bottom);
    pDC->DrawFrameControl(&rect, DFC_SCROLL,
                          ExpandArrow(m_bHorz, m_bCanExpand) | (m_bExpandEnabled ? 0 : DFCS_INACTIVE));
}

// Without an SECDockBar the button shows the expand arrow but is disabled. A bar alone in its row
// is disabled too.
void SECControlBar::UpdateExpandState(BOOL bHorz)
{
    m_bHorz = bHorz;
    SECDockBar* pDockBar = GetSECDockBar();
    m_bCanExpand = pDockBar == NULL || !pDockBar->IsBarExpanded(this);
    m_bExpandEnabled = pDockBar != NULL && !pDockBar->IsBarAloneInRow(this);
}

BOOL SECControlBar::OnEraseBkgnd(CDC* pDC)
{
    // Paints the four margin bands between the clip box and the inside rectangle with button face.
    // Default erasing then runs as well.
    if (m_dwExStyle & CBRS_EX_INNERMARGIN)
    {
        CRect clip, inside;
        pDC->GetClipBox(&clip);
        GetInsideRect(inside);
        CBrush face(::GetSysColor(COLOR_BTNFACE));
        CBrush* pOld = pDC->SelectObject(&face);
        pDC->PatBlt(clip.left, clip.top, clip.Width(), inside.top - clip.top, PATCOPY);
        pDC->PatBlt(clip.left, inside.bottom, clip.Width(), clip.bottom - inside.bottom, PATCOPY);
        pDC->PatBlt(clip.left, inside.top, inside.left - clip.left, inside.Height(), PATCOPY);
        pDC->PatBlt(inside.right, inside.top, clip.right - inside.right, inside.Height(), PATCOPY);
        pDC->SelectObject(pOld);
    }
    return (BOOL)Default();
}

// ---------------------------------------------------------------- mouse

void SECControlBar::ReleasePressedButtons()
{
    // Nothing to do unless a button is pressed. Otherwise both flags are cleared and any buttons
    // present are redrawn raised.
    if (!m_bClosePressed && !m_bExpandPressed)
        return;
    m_bClosePressed = m_bExpandPressed = FALSE;
    CClientDC dc(this);
    if (HasCloseButton())
        DrawCloseButton(&dc);
    if (HasExpandButton())
        DrawExpandButton(&dc);
}

// A press on a gripper button captures the mouse so the release still arrives here, and returns
// without starting a drag. A floating bar clears the flag instead of pressing.
void SECControlBar::OnLButtonDown(UINT nFlags, CPoint point)
{
    if ((m_dwExStyle & CBRS_EX_GRIPPER_CLOSE) && m_rectCloseBtn.PtInRect(point))
    {
        if (IsFloating())
            m_bClosePressed = FALSE;
        else if (!m_bClosePressed && CanPressCloseButton())
        {
            m_bClosePressed = TRUE;
            CClientDC dc(this);
            DrawCloseButtonPressed(&dc);
            SetCapture();
        }
        return;
    }
    if ((m_dwExStyle & CBRS_EX_GRIPPER_EXPAND) && m_bExpandEnabled && m_rectExpandBtn.PtInRect(point))
    {
        if (IsFloating())
            m_bExpandPressed = FALSE;
        else if (!m_bExpandPressed && CanPressExpandButton())
        {
            m_bExpandPressed = TRUE;
            CClientDC dc(this);
            DrawExpandButtonPressed(&dc);
            SetCapture();
        }
        return;
    }
    ReleasePressedButtons();
    CFrameWnd* pParentFrame = GetParentFrame();
    // A bar floating in a frame other than a CMiniDockFrameWnd gets default handling; anywhere
    // else the base class starts a drag.
    if (IsFloating() && pParentFrame != NULL && !pParentFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
        Default();
    else
        CControlBar::OnLButtonDown(nFlags, point);
}

// Capture is released first. A click completes only when the release lands inside the button that
// was pressed. A release elsewhere just raises the buttons.
void SECControlBar::OnLButtonUp(UINT nFlags, CPoint point)
{
    (void)nFlags;
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    if ((m_dwExStyle & CBRS_EX_GRIPPER_CLOSE) && m_bClosePressed && m_rectCloseBtn.PtInRect(point))
    {
        m_bClosePressed = FALSE;
        CClientDC dc(this);
        DrawCloseButton(&dc);
        OnHide();
        return;
    }
    if ((m_dwExStyle & CBRS_EX_GRIPPER_EXPAND) && m_bExpandEnabled && m_bExpandPressed &&
        m_rectExpandBtn.PtInRect(point))
    {
        m_bExpandPressed = FALSE;
        {
            // The inner scope releases the device context before ExpandBar runs.
            CClientDC dc(this);
            DrawExpandButton(&dc);
        }
        if (SECDockBar* pDockBar = GetSECDockBar())
            pDockBar->ExpandBar(this, m_bCanExpand ? 1 : 0);
        return;
    }
    ReleasePressedButtons();
    Default();
}

// Double clicks on gripper buttons are swallowed so the base handler's dock toggle does not fire.
void SECControlBar::OnLButtonDblClk(UINT nFlags, CPoint point)
{
    if (((m_dwExStyle & CBRS_EX_GRIPPER_CLOSE) && m_rectCloseBtn.PtInRect(point)) ||
        ((m_dwExStyle & CBRS_EX_GRIPPER_EXPAND) && m_rectExpandBtn.PtInRect(point)))
        return;
    CFrameWnd* pParentFrame = GetParentFrame();
    if (IsFloating() && pParentFrame != NULL && !pParentFrame->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)))
        Default();
    else
        CControlBar::OnLButtonDblClk(nFlags, point);
}

// Returns -1 unless CBRS_TOOLTIPS is set. A base hit wins, and floating bars get no gripper tips.
// The expand tip follows m_bCanExpand; nHit stays -1 when neither button is hit.
INT_PTR SECControlBar::OnToolHitTest(CPoint point, TOOLINFO* pTI) const
{
    if (!(m_dwStyle & CBRS_TOOLTIPS))
        return -1;
    INT_PTR nHit = CControlBar::OnToolHitTest(point, pTI);
    if (nHit != -1 || IsFloating())
        return nHit;
    const CString* pText = NULL;
    const CRect* pRect = NULL;
    if ((m_dwExStyle & CBRS_EX_GRIPPER_CLOSE) && m_rectCloseBtn.PtInRect(point))
    {
        nHit = SEC_TOOLID_CLOSE;
        pText = &m_gripperInfo.m_strHideTip;
        pRect = &m_rectCloseBtn;
    }
    else if ((m_dwExStyle & CBRS_EX_GRIPPER_EXPAND) && m_rectExpandBtn.PtInRect(point))
    {
        nHit = SEC_TOOLID_EXPAND;
        pText = m_bCanExpand ? &m_gripperInfo.m_strExpandTip : &m_gripperInfo.m_strContractTip;
        pRect = &m_rectExpandBtn;
    }
    if (pText != NULL && pTI != NULL)
    {
        pTI->hwnd = m_hWnd;
        pTI->uId = (UINT_PTR)nHit;
        pTI->rect = *pRect;
        pTI->lpszText = _tcsdup((LPCTSTR)*pText);  // the tip frees it
    }
    return nHit;
}

// --------------------------------------------------------- context menu

void SECControlBar::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // Without CBRS_EX_STDCONTEXTMENU the message goes to default handling.
    if (!(m_dwExStyle & CBRS_EX_STDCONTEXTMENU))
    {
        Default();
        return;
    }
    CMenu menu;
    if (!menu.CreatePopupMenu())
        return;
    // Checked while any alignment bit allows docking; OnAllowDocking toggles it.
    menu.AppendMenu(MF_STRING | ((m_dwDockStyle & CBRS_ALIGN_ANY) ? MF_CHECKED : 0), ID_SEC_ALLOWDOCKING,
                    SECLoadString(ID_SEC_ALLOWDOCKING));
    menu.AppendMenu(MF_STRING, ID_SEC_HIDE, SECLoadString(ID_SEC_HIDE));
    // A derived class and then the dock site may add items before the menu is shown.
    OnExtendContextMenu(&menu);
    if (m_pDockContext != NULL && m_pDockContext->m_pDockSite != NULL)
        m_pDockContext->m_pDockSite->SendMessage(WM_SEC_EXTENDCONTEXTMENU, (WPARAM)this, (LPARAM)&menu);
    // A keyboard invocation gives (-1, -1). The menu then appears a quarter of pWnd's width in and
    // 10 pixels down; a client 200 wide gives (50, 10) before conversion to screen.
    if (point.x == -1 && point.y == -1 && pWnd != NULL)
    {
        CRect client;
        pWnd->GetClientRect(&client);
        point = CPoint(client.Width() / 4, 10);
        pWnd->ClientToScreen(&point);
    }
    // The chosen command reaches this bar as WM_COMMAND and goes through the message map.
    menu.TrackPopupMenu(TPM_RIGHTBUTTON, point.x, point.y, this);
    menu.DestroyMenu();
}

// Switches docking off and on. Turning it off saves the alignment bits and floats a docked bar
// while docking is still enabled. A later call restores the saved bits, such as CBRS_ALIGN_TOP |
// CBRS_ALIGN_BOTTOM.
void SECControlBar::OnAllowDocking()
{
    if (m_dwDockStyle & CBRS_ALIGN_ANY)
    {
        m_dwSavedDockStyle = m_dwDockStyle & CBRS_ALIGN_ANY;
        if (!IsFloating() && m_pDockContext != NULL)
            m_pDockContext->ToggleDocking();
        EnableDocking(0);
    }
    else
    {
        EnableDocking(m_dwSavedDockStyle);
    }
}

// Does nothing unless the dock context is an SECDockContext.
void SECControlBar::OnFloatInMainWindow()
{
    if (auto* pContext = dynamic_cast<SECDockContext*>(m_pDockContext))
        pContext->ToggleMdiFloat();
}

// Hides at once (bDelay FALSE) through the docking frame, if the bar has one.
void SECControlBar::OnHide()
{
    if (CFrameWnd* pFrame = GetDockingFrame())
        pFrame->ShowControlBar(this, FALSE, FALSE);
}

// ------------------------------------------------------------ lifetime

void SECControlBar::OnDestroy()
{
    // Removes this bar from its dock bar's repaint list so that list holds no destroyed window.
    if (SECDockBar* pDockBar = GetSECDockBar())
    {
        // Walks backward so RemoveAt does not shift entries that are still to be checked.
        for (int i = (int)pDockBar->m_arrBarsToRepaint.GetSize() - 1; i >= 0; --i)
        {
            if (pDockBar->m_arrBarsToRepaint[i] == this)
                pDockBar->m_arrBarsToRepaint.RemoveAt(i);
        }
    }
    FreeChildRects();
    // The frame is fetched before the base handler runs; afterwards a delayed recalc re-lays out
    // the frame without this bar.
    CFrameWnd* pFrame = GetDockingFrame();
    CControlBar::OnDestroy();
    if (pFrame != NULL)
        pFrame->DelayRecalcLayout();
}
