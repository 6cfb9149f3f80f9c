/*
 * A frame base, compiled for CFrameWnd and CMDIFrameWnd, that gives EnableDocking toolkit dock
 * bars and floating frames and wraps each dock, redock and float of a toolkit bar in its before
 * and after notifications. OnCreate builds a plug-in from the menu-bar and bitmap-menu settings,
 * so these must be set before the window exists. The plug-in sees messages first through
 * WindowProc and PreTranslateMessage, and OnDestroy deletes it. LoadFrame records the menu
 * resource id and keeps a copy of that menu for the menu bar. With the custom caption on, the
 * non-client handlers draw the caption off-screen.
 */
#include <frames/bmpmenu.h>
#include <frames/controlbar.h>
#include <frames/dib.h>
#include <frames/dockstate.h>
#include <frames/framebase.h>
#include <frames/menubar.h>
#include <frames/syscolors.h>
#include <frames/tbmanager.h>
#include <frames/toolbar.h>

#include <algorithm>

// Registered during static initialisation; every module that registers the same string gets the
// same id.
const UINT WM_SECGETMENU = ::RegisterWindowMessage(TEXT("WM_SECGETMENU"));

namespace
{
// Pairs each fixed dock bar id with the alignment bit a bar needs to dock on that side; DockBarFor
// and ReDockControlBar search the sides in this order: top, bottom, left, right.
const struct
{
    UINT nID;
    DWORD dwAlign;
} kSides[] = {
    { AFX_IDW_DOCKBAR_TOP, CBRS_ALIGN_TOP },
    { AFX_IDW_DOCKBAR_BOTTOM, CBRS_ALIGN_BOTTOM },
    { AFX_IDW_DOCKBAR_LEFT, CBRS_ALIGN_LEFT },
    { AFX_IDW_DOCKBAR_RIGHT, CBRS_ALIGN_RIGHT },
};

// Single line, vertically centred, cut with an ellipsis, '&' drawn as is; the previous font is put
// back, but the text colour stays set on the DC.
void DrawCaptionText(CDC* pDC, const CString& text, CFont& font, COLORREF colour, CRect rect)
{
    CFont* pOld = pDC->SelectObject(&font);
    pDC->SetTextColor(colour);
    pDC->DrawText(text, &rect, DT_SINGLELINE | DT_VCENTER | DT_END_ELLIPSIS | DT_NOPREFIX);
    pDC->SelectObject(pOld);
}

// Measures the text in the given font without leaving that font selected.
int TextWidth(CDC* pDC, const CString& text, CFont& font)
{
    CFont* pOld = pDC->SelectObject(&font);
    int cx = pDC->GetTextExtent(text).cx;
    pDC->SelectObject(pOld);
    return cx;
}

NONCLIENTMETRICS NonClientMetrics()
{
    NONCLIENTMETRICS metrics = {};
    // cbSize has to be filled in before the call.
    metrics.cbSize = sizeof(metrics);
    ::SystemParametersInfo(SPI_GETNONCLIENTMETRICS, sizeof(metrics), &metrics, 0);
    return metrics;
}
}  // namespace

// A dynamic bar floats top-aligned, whatever side it left.
DWORD SECFloatStyleFor(CControlBar* pBar, DWORD dwStyle)
{
    // Example: a dynamic bar floated with CBRS_ALIGN_LEFT (a vertical orientation) gets
    // CBRS_SIZE_DYNAMIC | CBRS_ALIGN_TOP; a horizontal style keeps its alignment, and a bar
    // without CBRS_SIZE_DYNAMIC gets dwStyle back unchanged.
    if (pBar->m_dwStyle & CBRS_SIZE_DYNAMIC)
    {
        dwStyle |= CBRS_SIZE_DYNAMIC;
        if (dwStyle & CBRS_ORIENT_VERT)
            dwStyle = (dwStyle & ~CBRS_ALIGN_ANY) | CBRS_ALIGN_TOP;
    }
    return dwStyle;
}

// Finds a floating frame that can be reused for this float: the bar's dock bar must float, hold
// exactly one bar, have the same alignment bits as dwStyle and sit in a frame of class pClass; in
// any other case NULL, and the caller makes a new frame.
CFrameWnd* SECLoneFloatingFrame(CControlBar* pBar, DWORD dwStyle, CRuntimeClass* pClass)
{
    CDockBar* pDockBar = pBar->m_pDockBar;
    if (pDockBar == NULL || !pDockBar->m_bFloating || pDockBar->GetDockedCount() != 1 ||
        (pDockBar->m_dwStyle & CBRS_ALIGN_ANY) != (dwStyle & CBRS_ALIGN_ANY))
        return NULL;
    CFrameWnd* pFrame = pDockBar->GetParentFrame();
    return pFrame != NULL && pFrame->IsKindOf(pClass) ? pFrame : NULL;
}

// m_bWin4 is set when the major version, the low byte of GetVersion's low word, is 4 or more; the
// custom caption works only then.
template <class TBase>
SECFrameBase<TBase>::SECFrameBase()
    : m_bActivateView(FALSE), m_nCaptionAlignment(0), m_bCaptionActive(FALSE), m_bCustomCaption(FALSE),
      m_bWin4(LOBYTE(LOWORD(::GetVersion())) >= 4), m_rectLastView(0, 0, 0, 0),
      m_pControlBarManager(NULL), m_bBmpMenus(FALSE), m_bBmpMenuOption(FALSE), m_pMenuBar(NULL), m_hMenuBarMenu(NULL),
      m_nMenuBarMenuID(0), m_pCommandHook(NULL), m_pPlugIn(NULL)
{
    // EnableDocking makes toolkit dock bars; floated bars get toolkit frames.
    this->m_pDockBarClass = RUNTIME_CLASS(SECDockBar);
    this->m_pFloatingFrameClass = RUNTIME_CLASS(SECMiniDockFrameWnd);
}

// The frame owns the bars recorded in m_listCreatedBars (the list LoadBarState passes to
// SECDockState), the command hook, the plug-in, the menu bar, and its own copy of the menu bar's
// menu.
template <class TBase>
SECFrameBase<TBase>::~SECFrameBase()
{
    while (!m_listCreatedBars.IsEmpty())
        delete (CControlBar*)m_listCreatedBars.RemoveHead();
    delete m_pCommandHook;
    delete m_pPlugIn;
    delete m_pMenuBar;
    if (m_hMenuBarMenu != NULL)
        ::DestroyMenu(m_hMenuBarMenu);
}

// Falls back to the active frame's view when the frame has none; without a view nothing is passed
// on.
template <class TBase>
void SECFrameBase<TBase>::ActivateView(UINT nState, CWnd* pWndOther, BOOL bMinimized)
{
    (void)pWndOther;
    CView* pView = this->GetActiveView();
    if (pView == NULL)
        pView = this->GetActiveFrame()->GetActiveView();
    if (pView == NULL)
        return;
    // The focus is the frame's (ActivateFocus): the window that had it gets
    // it back, a bar's as a view's.
    if (nState != WA_INACTIVE && !bMinimized && m_bActivateView)
        pView->OnActivateView(TRUE, pView, pView);
    // Called in every state, so the view also hears of deactivation.
    pView->OnActivateFrame(nState, this);
}

// ---------------------------------------------------------------- docking

template <class TBase>
CDockBar* SECFrameBase<TBase>::DockBarFor(CControlBar* pBar, UINT nDockBarID)
{
    // A nonzero id wins if it names a dock bar; otherwise the first side whose alignment the bar
    // allows and whose dock bar exists. Example: a bar with CBRS_ALIGN_ANY goes to the top dock
    // bar. If neither finds one, FindDockBar decides, and the callers check for NULL.
    if (nDockBarID != 0)
    {
        if (CDockBar* pDockBar = DYNAMIC_DOWNCAST(CDockBar, this->GetControlBar(nDockBarID)))
            return pDockBar;
    }
    for (const auto& side : kSides)
    {
        if (pBar->m_dwStyle & side.dwAlign)
        {
            if (CDockBar* pDockBar = DYNAMIC_DOWNCAST(CDockBar, this->GetControlBar(side.nID)))
                return pDockBar;
        }
    }
    return this->FindDockBar(pBar, 0);
}

// Only toolkit bars get notified, and OnAfterDock still runs when no dock bar is found and the bar
// is not docked.
template <class TBase>
void SECFrameBase<TBase>::DockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeDock();
    if (pDockBar == NULL)
        pDockBar = DockBarFor(pBar, 0);
    if (pDockBar != NULL)
    {
        // The dock site is set before the dock bar takes the bar.
        pBar->m_pDockSite = this;
        pDockBar->DockControlBar(pBar, lpRect);
    }
    if (pSEC != NULL)
        pSEC->OnAfterDock();
}

template <class TBase>
void SECFrameBase<TBase>::ReDockControlBar(CControlBar* pBar, CDockBar* pDockBar, LPCRECT lpRect)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeDock();
    // Without a dock bar, the side that kept the bar's place.
    UINT nID = (UINT)pBar->GetDlgCtrlID() & 0xFFFF;
    // A placeholder stores a bar id as a pointer value and is compared with the low 16 bits of the
    // control id; entry 0 is not checked. The inner loop stops once a side matches, so the first
    // matching side wins, and a dock bar the caller passes in skips the search.
    for (const auto& side : kSides)
    {
        CDockBar* pSide = DYNAMIC_DOWNCAST(CDockBar, this->GetControlBar(side.nID));
        for (int i = 1; pDockBar == NULL && pSide != NULL && i < (int)pSide->m_arrBars.GetSize(); ++i)
        {
            if (CDockBar::IsPlaceholder(pSide->m_arrBars[i]) && (UINT)(UINT_PTR)pSide->m_arrBars[i] == nID)
                pDockBar = pSide;
        }
    }
    if (pDockBar == NULL)
        pDockBar = DockBarFor(pBar, 0);
    if (pDockBar != NULL)
    {
        pBar->m_pDockSite = this;
        // A toolkit dock bar redocks the bar in its kept place; a plain one just docks it.
        if (SECDockBar* pSECDockBar = DYNAMIC_DOWNCAST(SECDockBar, pDockBar))
            pSECDockBar->ReDockControlBar(pBar, lpRect);
        else
            pDockBar->DockControlBar(pBar, lpRect);
    }
    if (pSEC != NULL)
        pSEC->OnAfterDock();
}

// The proportion is stored before the bar is docked, so it is already in place while the dock call
// runs.
template <class TBase>
void SECFrameBase<TBase>::DockControlBarAtPosition(CControlBar* pBar, UINT nDockBarID, const SECDockPos& pos,
                                                   float fProportion, int nThickness)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeDock();
    CDockBar* pDockBar = DockBarFor(pBar, nDockBarID);
    if (pSEC != NULL)
        pSEC->m_fRowProportion = fProportion;
    // A thickness of 0 or less leaves the bar's size as it is.
    if (pDockBar != NULL && nThickness > 0)
    {
        // The thickness across the dock bar the bar goes to.
        DWORD dwMode = (pDockBar->m_dwStyle & CBRS_ORIENT_HORZ) ? LM_HORZ | LM_HORZDOCK | LM_LENGTHY : LM_VERTDOCK;
        // On a horizontal (top or bottom) dock bar, LM_LENGTHY commits the thickness as the bar's
        // height; on a side dock bar, LM_VERTDOCK commits it as the width.
        pBar->CalcDynamicLayout(nThickness, dwMode | LM_COMMIT);
    }
    pBar->m_pDockSite = this;
    // Only a toolkit dock bar can place the bar at a position; a plain one docks it at its own
    // default place. With no dock bar the dock site is set but the bar is not docked.
    if (SECDockBar* pSECDockBar = DYNAMIC_DOWNCAST(SECDockBar, pDockBar))
        pSECDockBar->DockControlBarAt(pBar, pos);
    else if (pDockBar != NULL)
        pDockBar->DockControlBar(pBar);
    if (pSEC != NULL)
        pSEC->OnAfterDock();
}

template <class TBase>
void SECFrameBase<TBase>::DockControlBarEx(CControlBar* pBar, UINT nDockBarID, int nCol, int nRow,
                                           float fProportion, int nThickness)
{
    // The column and row are swapped into the position as { row, column, 0 }.
    DockControlBarAtPosition(pBar, nDockBarID, { nRow, nCol, 0 }, fProportion, nThickness);
}

template <class TBase>
void SECFrameBase<TBase>::ShowControlBar(CControlBar* pBar, BOOL bShow, BOOL bDelay)
{
    SECDockBar* pDockBar = DYNAMIC_DOWNCAST(SECDockBar, pBar->m_pDockBar);
    // Shown at once, the bar's share is back before the layout this makes.
    if (pDockBar != NULL && bShow && !bDelay && !pBar->IsWindowVisible())
        pDockBar->GiveBackShare(pBar);
    // After the base call, a bar in a toolkit dock bar is passed to BeginBarChange, whether it was
    // shown or hidden; floating bars and bars in plain dock bars skip both steps.
    TBase::ShowControlBar(pBar, bShow, bDelay);
    if (pDockBar != NULL)
        pDockBar->BeginBarChange(pBar);
}

// --------------------------------------------------------------- floating

template <class TBase>
void SECFrameBase<TBase>::FloatControlBar(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    // If the bar is already alone in a matching toolkit floating frame, that frame is just moved
    // to the point; in any other case a new frame is made.
    if (auto* pMini = DYNAMIC_DOWNCAST(SECMiniDockFrameWnd,
                                       SECLoneFloatingFrame(pBar, dwStyle, RUNTIME_CLASS(SECMiniDockFrameWnd))))
    {
        pMini->RecalcLayoutAndMove(point.x, point.y);
        pMini->UpdateWindow();
        return;
    }
    FloatInNewFrame(pBar, point, dwStyle);
}

template <class TBase>
void SECFrameBase<TBase>::FloatInNewFrame(CControlBar* pBar, CPoint point, DWORD dwStyle)
{
    SECControlBar* pSEC = DYNAMIC_DOWNCAST(SECControlBar, pBar);
    if (pSEC != NULL)
        pSEC->NotifyBeforeFloat();
    // The style is adjusted first, so a dynamic bar floats top-aligned.
    CMiniDockFrameWnd* pMini = this->CreateFloatingFrame(SECFloatStyleFor(pBar, dwStyle));
    CDockBar* pDockBar = pMini != NULL ? pMini->GetFloatingDockBar() : NULL;
    // If no floating dock bar is available, the new frame is destroyed and the bar is not docked
    // there; OnAfterFloat still runs.
    if (pDockBar != NULL)
    {
        pBar->m_pDockSite = this;
        pDockBar->DockControlBar(pBar);
        if (auto* pSECMini = DYNAMIC_DOWNCAST(SECMiniDockFrameWnd, pMini))
        {
            // Free sizing goes only to toolkit bars without CBRS_EX_FIXEDSIZE; plain bars float
            // without it.
            if (pSEC != NULL && !(pSEC->m_dwExStyle & CBRS_EX_FIXEDSIZE))
                pSECMini->EnableFreeSizing();
            pSECMini->RecalcLayoutAndMove(point.x, point.y);
        }
        pMini->UpdateWindow();
        // The frame the bar came from lays itself out later, once, rather than now.
        this->DelayRecalcLayout();
    }
    else if (pMini != NULL)
    {
        pMini->DestroyWindow();
    }
    if (pSEC != NULL)
        pSEC->OnAfterFloat();
}

// ----------------------------------------------------------------- layout

template <class TBase>
void SECFrameBase<TBase>::RecalcLayout(BOOL bNotify)
{
    // While the remembered view rectangle is empty, as it is before the first layout, the whole
    // frame and its children are repainted; after that each toolkit dock bar repaints only its
    // changed bars.
    TBase::RecalcLayout(bNotify);
    if (m_rectLastView.Width() <= 0 || m_rectLastView.Height() <= 0)
    {
        this->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
    }
    else
    {
        for (const auto& side : kSides)
        {
            if (SECDockBar* pDockBar = DYNAMIC_DOWNCAST(SECDockBar, this->GetControlBar(side.nID)))
                pDockBar->RepaintChangedBars();
        }
    }
    // reposQuery only computes the space left for the view and moves no bar; the result becomes
    // the rectangle the next layout checks.
    this->RepositionBars(0, 0xFFFF, AFX_IDW_PANE_FIRST, CWnd::reposQuery, &m_rectLastView);
}

template <class TBase>
void SECFrameBase<TBase>::OnSetPreviewMode(BOOL bPreview, CPrintPreviewState* pState)
{
    TBase::OnSetPreviewMode(bPreview, pState);
    if (!bPreview)
        this->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN);
}

template <class TBase>
void SECFrameBase<TBase>::OnSysColorChange()
{
    // The shared colour table is refreshed before the base handler runs, so whatever that handler
    // triggers sees the new colours.
    g_sysColors.UpdateSysColors();
    TBase::OnSysColorChange();
    // Toolbar images are kept in the button colours: rebuild them once per
    // bitmap manager the frame's toolbars share.
    std::vector<SECBmpMgr*> reloaded;
    for (POSITION pos = this->m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        auto* pBar = (CControlBar*)this->m_listControlBars.GetNext(pos);
        if (!pBar->IsKindOf(RUNTIME_CLASS(SECCustomToolBar)))
            continue;
        SECBmpMgr* pBmpMgr = static_cast<SECCustomToolBar*>(pBar)->GetBmpMgr();
        // The list makes a shared manager reload once: three toolbars on one bitmap manager cause
        // a single ReloadAll.
        if (pBmpMgr != NULL && std::find(reloaded.begin(), reloaded.end(), pBmpMgr) == reloaded.end())
        {
            pBmpMgr->ReloadAll(TRUE);
            reloaded.push_back(pBmpMgr);
        }
    }
}

template <class TBase>
BOOL SECFrameBase<TBase>::IsCustomizing() const
{
    // TRUE only while the bar manager is a toolbar manager in customize mode; any other manager,
    // or none, gives FALSE.
    return m_pControlBarManager != NULL && m_pControlBarManager->IsKindOf(RUNTIME_CLASS(SECToolBarManager)) &&
           static_cast<SECToolBarManager*>(m_pControlBarManager)->IsCustomizing();
}

template <class TBase>
LRESULT SECFrameBase<TBase>::OnNcHitTest(CPoint point)
{
    // A customizing toolbar manager keeps the frame where it is.
    if (IsCustomizing())
        return HTERROR;
    // Outside customizing, hit testing is the base class's.
    return TBase::OnNcHitTest(point);
}

// ------------------------------------------------------------- plug-in

template <class TBase>
void SECFrameBase<TBase>::EnableBmpMenus(BOOL bEnable, BOOL bOption)
{
    // Only OnCreate reads these flags, so they take effect only if set before the window is
    // created.
    m_bBmpMenus = bEnable;
    m_bBmpMenuOption = bOption;
}

template <class TBase>
int SECFrameBase<TBase>::OnCreate(LPCREATESTRUCT lpcs)
{
    if (TBase::OnCreate(lpcs) == -1)
        return -1;
    SECBmpMenuPlugIn* pPlugIn = NULL;
    // A menu bar comes first: its feature plug-in is made with or without bitmap menus. Bitmap
    // menus alone get the plain plug-in, and with neither there is no plug-in.
    if (m_pMenuBar != NULL)
    {
        auto* pFeature = new SECMenuBarFeature;
        pFeature->SetMenuBar(m_pMenuBar);
        pPlugIn = pFeature;
    }
    else if (m_bBmpMenus)
    {
        pPlugIn = new SECBmpMenuPlugIn;
    }
    if (pPlugIn == NULL)
        return 0;
    // The toolbar manager's bitmap manager is shared with the menus only when bitmap menus were
    // asked for.
    if (m_bBmpMenus && m_pControlBarManager != NULL && m_pControlBarManager->IsKindOf(RUNTIME_CLASS(SECToolBarManager)))
        pPlugIn->SetBitmapManager(static_cast<SECToolBarManager*>(m_pControlBarManager)->GetBmpMgr());
    // The plug-in is attached to this frame first; m_pPlugIn then owns it until OnDestroy.
    pPlugIn->Attach(this);
    m_pPlugIn = pPlugIn;
    return 0;
}

template <class TBase>
void SECFrameBase<TBase>::OnDestroy()
{
    // The plug-in goes while the window is still there, so that it can give
    // the menus back their own items.
    delete m_pPlugIn;
    // Cleared so that the destructor's delete does not free it a second time.
    m_pPlugIn = NULL;
    TBase::OnDestroy();
}

template <class TBase>
LRESULT SECFrameBase<TBase>::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    // A change of display mode makes SECPicture forget its screen depth before the message is
    // handled.
    if (message == WM_DISPLAYCHANGE)
        SECPicture::ForgetScreenDepth();
    // The base procedure is wrapped in a lambda, so HostWindowProc decides whether and when it
    // runs.
    return SECWndPlugIn::HostWindowProc(this, m_pPlugIn, message, wParam, lParam,
                                        [&] { return TBase::WindowProc(message, wParam, lParam); });
}

template <class TBase>
BOOL SECFrameBase<TBase>::PreTranslateMessage(MSG* pMsg)
{
    // A message the plug-in handles gets no further translation.
    if (m_pPlugIn != NULL && m_pPlugIn->PreTranslateMessage(pMsg))
        return TRUE;
    // The low four bits of a system command are masked off; a close command is swallowed while
    // toolbars are being customized.
    if (pMsg->message == WM_SYSCOMMAND && (pMsg->wParam & 0xFFF0) == SC_CLOSE && IsCustomizing())
        return TRUE;
    return TBase::PreTranslateMessage(pMsg);
}

// -------------------------------------------------------------- bar state

template <class TBase>
void SECFrameBase<TBase>::SaveBarState(LPCTSTR lpszProfileName)
{
    // If the state cannot be gathered, nothing is written; bar ids are tidied before saving.
    SECDockState state(m_pControlBarManager);
    if (!state.GetState(this))
        return;
    state.CleanUpBarIds();
    state.SaveState(lpszProfileName);
}

template <class TBase>
BOOL SECFrameBase<TBase>::LoadBarState(LPCTSTR lpszProfileName)
{
    SECDockState state(m_pControlBarManager);
    // Bars the state has to create are recorded in the frame's list, so that the destructor
    // deletes them.
    state.m_pCreatedBars = &m_listCreatedBars;
    // The frame becomes the application's main window if none is set yet, before the state is
    // loaded.
    if (AfxGetApp() != NULL && AfxGetApp()->m_pMainWnd == NULL)
        AfxGetApp()->m_pMainWnd = this;
    // SetState runs only if LoadState succeeds.
    return state.LoadState(lpszProfileName) && state.SetState(this);
}

// -------------------------------------------------------- commands, menus

template <class TBase>
CCmdTarget* SECFrameBase<TBase>::CreateCommandHook(CRuntimeClass* pClass)
{
    // A NULL class, a class not derived from CCmdTarget, or a failed CreateObject returns NULL and
    // keeps the current hook; otherwise the old hook is deleted and the frame owns the new one.
    if (pClass == NULL || !pClass->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)))
        return NULL;
    auto* pHook = (CCmdTarget*)pClass->CreateObject();
    if (pHook == NULL)
        return NULL;
    delete m_pCommandHook;
    m_pCommandHook = pHook;
    return pHook;
}

template <class TBase>
HMENU SECFrameBase<TBase>::GetTemplateMenu(UINT nIDResource)
{
    // Only the id the frame was loaded from has a template menu, and only when there is a menu
    // bar; any other id gives NULL.
    return m_pMenuBar != NULL && nIDResource == m_nMenuBarMenuID ? m_hMenuBarMenu : NULL;
}

template <class TBase>
HMENU SECFrameBase<TBase>::LoadFrameMenu(UINT nIDResource)
{
    // With a menu bar the window has no menu: the bar shows it.
    return m_pMenuBar != NULL ? NULL : TBase::LoadFrameMenu(nIDResource);
}

template <class TBase>
BOOL SECFrameBase<TBase>::LoadFrame(UINT nIDResource, DWORD dwDefaultStyle, CWnd* pParentWnd, CCreateContext* pContext)
{
    // Stored first, so the id is already set while the base LoadFrame creates the window.
    m_nMenuBarMenuID = nIDResource;
    if (!TBase::LoadFrame(nIDResource, dwDefaultStyle, pParentWnd, pContext))
        return FALSE;
    if (m_pMenuBar != NULL)
    {
        HINSTANCE hInst = AfxGetResourceHandle();
        // The menu is loaded only if the resource exists; otherwise m_hMenuBarMenu stays NULL.
        if (::FindResource(hInst, MAKEINTRESOURCE(nIDResource), RT_MENU) != NULL)
            m_hMenuBarMenu = ::LoadMenu(hInst, MAKEINTRESOURCE(nIDResource));
        // -1 selects the frame's own menu.
        SetMenuBarMenu((UINT)-1);
    }
    return TRUE;
}

template <class TBase>
void SECFrameBase<TBase>::SetMenuBarMenu(UINT nID)
{
    // Nothing happens without both a menu bar and the menu-bar plug-in that OnCreate makes.
    auto* pFeature = DYNAMIC_DOWNCAST(SECMenuBarFeature, m_pPlugIn);
    if (m_pMenuBar == NULL || pFeature == NULL)
        return;
    // -1 and 0 both mean the frame's own id. Example: for a frame loaded from id 128,
    // SetMenuBarMenu(0) registers the menu under 0 and 128 and selects 128.
    if (nID == (UINT)-1 || nID == 0)
        nID = m_nMenuBarMenuID;
    // 0 names the frame's own menu to the bar.
    m_pMenuBar->SetMenuForId(0, m_hMenuBarMenu);
    // Only the frame's own id returns a menu here, so any other id is selected without a menu
    // being registered for it here.
    if (HMENU hMenu = GetTemplateMenu(nID))
        m_pMenuBar->SetMenuForId(nID, hMenu);
    pFeature->SelectMenuById(nID);
}

template <class TBase>
LRESULT SECFrameBase<TBase>::OnGetMenu(WPARAM wParam, LPARAM lParam)
{
    // wParam is the menu id and lParam the popup's position in it; an id without a template menu
    // gives 0.
    HMENU hMenu = GetTemplateMenu((UINT)wParam);
    return hMenu != NULL ? (LRESULT)::GetSubMenu(hMenu, (int)lParam) : 0;
}

// ---------------------------------------------------------------- caption

template <class TBase>
BOOL SECFrameBase<TBase>::EnableCustomCaption(BOOL bEnable, BOOL bRedraw)
{
    // Before Windows 4 nothing changes and FALSE is returned; otherwise the previous setting is
    // returned.
    if (!m_bWin4)
        return FALSE;
    BOOL bOld = m_bCustomCaption;
    m_bCustomCaption = bEnable;
    if (this->m_hWnd != NULL)
    {
        // The messages are posted, so the repaint comes after the caller returns; the activation
        // message carries whether the frame is the active window, so the caption is drawn in the
        // right state.
        if (bRedraw)
            this->PostMessage(WM_NCPAINT, 1, 0);
        this->PostMessage(WM_NCACTIVATE, ::GetActiveWindow() == this->m_hWnd, 0);
    }
    return bOld;
}

template <class TBase>
void SECFrameBase<TBase>::CreateCaptionFontItalic(CFont& font)
{
    // Same as the system caption font, but italic.
    NONCLIENTMETRICS metrics = NonClientMetrics();
    metrics.lfCaptionFont.lfItalic = TRUE;
    font.CreateFontIndirect(&metrics.lfCaptionFont);
}

template <class TBase>
void SECFrameBase<TBase>::CreateCaptionFont(CFont& font)
{
    NONCLIENTMETRICS metrics = NonClientMetrics();
    font.CreateFontIndirect(&metrics.lfCaptionFont);
}

template <class TBase>
CRect SECFrameBase<TBase>::GetCaptionRect()
{
    // Works in window coordinates. It starts inside the sizing frame (one pixel higher without
    // WS_THICKFRAME), is one caption button tall, and leaves room on the right for one button. On
    // Windows 4 it also leaves room for each box and for a close item that is not greyed, plus a
    // border when a box shows. Example: 400 wide, cxSize 18, both boxes and close: right is 400 -
    // 18 - 1 - 54 - SM_CXBORDER.
    CRect window;
    this->GetWindowRect(&window);
    DWORD dwStyle = this->GetStyle();
    int cxSize = ::GetSystemMetrics(SM_CXSIZE);
    CRect rect;
    rect.left = ::GetSystemMetrics(SM_CXFRAME);
    rect.top = ::GetSystemMetrics(SM_CYFRAME) - ((dwStyle & WS_THICKFRAME) ? 0 : 1);
    rect.right = window.Width() - cxSize - 1;
    rect.bottom = rect.top + ::GetSystemMetrics(SM_CYSIZE);
    if (m_bWin4)
    {
        CMenu* pSysMenu = this->GetSystemMenu(FALSE);
        BOOL bClose = pSysMenu != NULL && !(pSysMenu->GetMenuState(SC_CLOSE, MF_BYCOMMAND) & MF_GRAYED);
        int nButtons = ((dwStyle & WS_MINIMIZEBOX) ? 1 : 0) + ((dwStyle & WS_MAXIMIZEBOX) ? 1 : 0) + (bClose ? 1 : 0);
        rect.right -= nButtons * cxSize;
        if (dwStyle & (WS_MINIMIZEBOX | WS_MAXIMIZEBOX))
            rect.right -= ::GetSystemMetrics(SM_CXBORDER);
    }
    return rect;
}

template <class TBase>
void SECFrameBase<TBase>::FillGradient(CDC* pDC, const CRect& rect, COLORREF crFrom, COLORREF crTo, int nBands)
{
    // Cuts the rectangle into at most nBands bands of equal width, with the last band taking the
    // remainder. Example: 100 pixels in 64 bands gives bands 1 pixel wide and a last band 37 wide;
    // a width or band count of 0 draws nothing.
    int nWidth = rect.Width();
    int n = std::min(nBands, nWidth);
    if (n <= 0)
        return;
    int nBandWidth = nWidth / n;
    // Channels in 1/256ths, each band a step further towards crTo.
    int from[3] = { GetRValue(crFrom), GetGValue(crFrom), GetBValue(crFrom) };
    int to[3] = { GetRValue(crTo), GetGValue(crTo), GetBValue(crTo) };
    int value[3], step[3];
    // Example: red from 0 to 128 over 64 bands steps 512/256, 2 per band; clamping to the target
    // keeps a rounded step from overshooting.
    for (int c = 0; c < 3; ++c)
    {
        value[c] = from[c] * 256;
        step[c] = (to[c] - from[c]) * 256 / n;
    }
    for (int i = 0; i < n; ++i)
    {
        CRect band(rect.left + i * nBandWidth, rect.top, i == n - 1 ? rect.right : rect.left + (i + 1) * nBandWidth,
                   rect.bottom);
        int channel[3];
        for (int c = 0; c < 3; ++c)
        {
            channel[c] = value[c] / 256;
            channel[c] = step[c] >= 0 ? std::min(channel[c], to[c]) : std::max(channel[c], to[c]);
            value[c] += step[c];
        }
        pDC->FillSolidRect(&band, RGB(channel[0], channel[1], channel[2]));
    }
}

template <class TBase>
void SECFrameBase<TBase>::PaintCaption(CDC* pDC, const CRect& rect, BOOL bActive, LPCTSTR lpszText)
{
    // With a system menu, the icon square at the left is filled black when active, else with the
    // inactive caption colour. It takes the small class icon when buttons are under 30 pixels and
    // the large one otherwise, and the text starts after it.
    CRect text(rect);
    if (this->GetStyle() & WS_SYSMENU)
    {
        int cxIcon = ::GetSystemMetrics(SM_CXSIZE);
        CRect icon(rect.left, rect.top, rect.left + cxIcon, rect.top + ::GetSystemMetrics(SM_CYSIZE));
        pDC->FillSolidRect(&icon, bActive ? RGB(0, 0, 0) : ::GetSysColor(COLOR_INACTIVECAPTION));
        HICON hIcon = (HICON)::GetClassLongPtr(this->m_hWnd, cxIcon < 30 ? GCLP_HICONSM : GCLP_HICON);
        if (hIcon != NULL)
            ::DrawIconEx(pDC->m_hDC, icon.left, icon.top, hIcon, icon.Width(), icon.Height(), 0, NULL, DI_NORMAL);
        text.left = icon.right;
    }
    // Active: a gradient from black to the active caption colour, one pixel taller at the bottom;
    // inactive: flat.
    if (bActive)
        FillGradient(pDC, CRect(text.left, text.top, text.right, text.bottom + 1), RGB(0, 0, 0),
                     ::GetSysColor(COLOR_ACTIVECAPTION), kCaptionBands);
    else
        pDC->FillSolidRect(&text, ::GetSysColor(COLOR_INACTIVECAPTION));

    // The text before the first '-' in italics, the rest from the '-' on upright.
    CString whole(lpszText);
    // Example: "Doc1 - Editor" gives "Doc1 " in italics and "- Editor" upright; without a dash the
    // whole text is italic.
    int nDash = whole.Find(TEXT('-'));
    CString first = nDash < 0 ? whole : whole.Left(nDash);
    CString second = nDash < 0 ? CString() : whole.Mid(nDash);
    CFont italic, upright;
    CreateCaptionFontItalic(italic);
    CreateCaptionFont(upright);
    int cxFirst = TextWidth(pDC, first, italic);
    int cxTotal = cxFirst + TextWidth(pDC, second, upright);
    int x = text.left + 3;
    // 0 is left, 3 pixels in; 1 is centred; any other value is right with a 3-pixel margin.
    // Centred or right text never starts left of the 3-pixel indent.
    if (m_nCaptionAlignment == 1)
        x = std::max(x, (int)(text.left + text.right - cxTotal) / 2);
    else if (m_nCaptionAlignment != 0)
        x = std::max(x, (int)text.right - cxTotal - 3);
    int nOldMode = pDC->SetBkMode(TRANSPARENT);
    // The first part is always white; the second is white when active and the inactive caption
    // text colour otherwise.
    DrawCaptionText(pDC, first, italic, RGB(255, 255, 255), CRect(x, text.top, text.right, text.bottom));
    DrawCaptionText(pDC, second, upright, bActive ? RGB(255, 255, 255) : ::GetSysColor(COLOR_INACTIVECAPTIONTEXT),
                    CRect(x + cxFirst, text.top, text.right, text.bottom));
    pDC->SetBkMode(nOldMode);
}

template <class TBase>
BOOL SECFrameBase<TBase>::PaintsCaption() const
{
    // An iconic frame keeps the system caption.
    return m_bCustomCaption && !this->IsIconic();
}

template <class TBase>
void SECFrameBase<TBase>::DrawCaption()
{
    // Painted into a memory bitmap the size of the caption and copied to the window in one BitBlt.
    CRect rect = GetCaptionRect();
    if (rect.Width() <= 0 || rect.Height() <= 0)
        return;
    CWindowDC dc(this);
    CDC memory;
    CBitmap bitmap;
    if (!memory.CreateCompatibleDC(&dc) || !bitmap.CreateCompatibleBitmap(&dc, rect.Width(), rect.Height()))
    {
        // Without the off-screen picture the system draws the caption.
        m_bCustomCaption = FALSE;
        // The custom caption stays off until EnableCustomCaption turns it on again.
        this->SendMessage(WM_NCPAINT, 1, 0);
        return;
    }
    CBitmap* pOld = memory.SelectObject(&bitmap);
    CString text;
    this->GetWindowText(text);
    PaintCaption(&memory, CRect(0, 0, rect.Width(), rect.Height()), m_bCaptionActive, text);
    dc.BitBlt(rect.left, rect.top, rect.Width(), rect.Height(), &memory, 0, 0, SRCCOPY);
    // The old bitmap goes back into the memory DC before the bitmap object is destroyed.
    memory.SelectObject(pOld);
}

template <class TBase>
LRESULT SECFrameBase<TBase>::OnNcActivate(WPARAM wParam, LPARAM lParam)
{
    // While customizing, the frame does not stay active on behalf of its floating frames.
    if (IsCustomizing())
        this->m_bStayActive = FALSE;
    if (!m_bCustomCaption)
        return this->Default();
    // Active too while one of the frame's floating frames is.
    BOOL bActive = (wParam != 0 || this->m_bStayActive) && this->IsWindowEnabled();
    m_bCaptionActive = bActive;
    if (!PaintsCaption())
        return this->DefWindowProc(WM_NCACTIVATE, bActive, lParam);
    // The system's own caption is not painted: the window counts as hidden
    // while it handles the activation.
    DWORD dwStyle = this->GetStyle();
    ::SetWindowLong(this->m_hWnd, GWL_STYLE, dwStyle & ~WS_VISIBLE);
    // Passed the computed state, not wParam, so staying active and being disabled count.
    LRESULT lResult = this->DefWindowProc(WM_NCACTIVATE, bActive, lParam);
    ::SetWindowLong(this->m_hWnd, GWL_STYLE, dwStyle);
    DrawCaption();
    // An MDI frame's procedure passed the activation on to the active child
    // while the frame counted as hidden, so the child's caption was not
    // painted: one renamed meanwhile (by a properties sheet) kept the
    // inactive caption it was painted with. Shown again, it paints now.
    if (auto* pMDIFrame = DYNAMIC_DOWNCAST(CMDIFrameWnd, this))
    {
        if (pMDIFrame->m_hWndMDIClient != NULL)
            ::SendMessage(pMDIFrame->m_hWndMDIClient, WM_NCACTIVATE, bActive, lParam);
    }
    return lResult;
}

template <class TBase>
void SECFrameBase<TBase>::OnNcPaint()
{
    // The system paints the borders and caption first; the custom caption is drawn over them.
    this->Default();
    if (PaintsCaption())
        DrawCaption();
}

template <class TBase>
LRESULT SECFrameBase<TBase>::OnSetText(WPARAM wParam, LPARAM lParam)
{
    (void)wParam;
    (void)lParam;
    if (!PaintsCaption())
        return this->Default();
    DWORD dwStyle = this->GetStyle();
    ::SetWindowLong(this->m_hWnd, GWL_STYLE, dwStyle & ~WS_VISIBLE);
    // With the visible bit cleared, the default handler stores the text without painting its own
    // caption; the custom caption is then redrawn with the new text.
    this->Default();
    ::SetWindowLong(this->m_hWnd, GWL_STYLE, dwStyle);
    DrawCaption();
    return TRUE;
}

template <class TBase>
void SECFrameBase<TBase>::OnEnable(BOOL bEnable)
{
    TBase::OnEnable(bEnable);
    if (m_bCustomCaption)
    {
        // A disabled frame's caption is drawn inactive.
        m_bCaptionActive = bEnable && ::GetActiveWindow() == this->m_hWnd;
        if (PaintsCaption())
            DrawCaption();
    }
}

// The template's members are compiled in this file for these two base classes.
template class SECFrameBase<CFrameWnd>;
template class SECFrameBase<CMDIFrameWnd>;
