/*
 * Manages the toolbars of one frame window, finding them each time by walking the frame's
 * control-bar list for SECCustomToolBar objects. It pushes the shared options (tool tips, fly-by,
 * cool look, large buttons) onto those bars and stores the options in the application profile or
 * in a persistent tree. It creates bars from registered definitions or from saved bar info, and
 * hands each one the manager, the bitmap manager and the draw context it holds. During
 * customization it disables the frame's other children while the dock bars stay enabled. It passes
 * bar events to listener windows through a registered message.
 */
#include <frames/bmpmgr.h>
#include <frames/framewnd.h>
#include <frames/mdiframe.h>
#include <frames/menubar.h>
#include <frames/perstree.h>
#include <frames/tbmanager.h>

#include <algorithm>

// Gives the manager MFC runtime-class information, so IsKindOf and DYNAMIC_DOWNCAST work on it
// with SECControlBarManager as its base.
IMPLEMENT_DYNAMIC(SECToolBarManager, SECControlBarManager)

namespace
{
// These value names serve as profile entries under the section and as keys in the ToolBarMgr tree
// node, so both LoadState/SaveState pairs depend on them matching.
const LPCTSTR kToolTips = TEXT("ToolTips");
const LPCTSTR kCoolLook = TEXT("CoolLook");
const LPCTSTR kLargeButtons = TEXT("LargeButtons");
// These are the extended bits that both LoadState overloads pass to EnableCoolLook; any other
// caller may pass different bits.
const DWORD kCoolBits = CBRS_EX_FLATLOOK | CBRS_EX_GRIPPER;
// The frame lays out at its next idle time (idleLayout | idleNotify).
const UINT kDelayedLayout = 12;

// Builds the per-profile section name: for example, the profile name "Main" gives the section
// "Main-ToolBarManager".
CString ProfileSection(LPCTSTR lpszProfileName)
{
    CString section;
    section.Format(TEXT("%s-ToolBarManager"), lpszProfileName);
    return section;
}
}  // namespace

// The bitmap manager and the command source are created with new here and released, not deleted,
// in the destructor. New bars are made from m_pToolBarClass, which starts as SECCustomToolBar.
SECToolBarManager::SECToolBarManager(CFrameWnd* pFrameWnd, CWnd* pOwner)
    : SECControlBarManager(pFrameWnd), m_pToolBarClass(RUNTIME_CLASS(SECCustomToolBar)), m_pOwner(pOwner),
      m_hWndDialog(NULL), m_bCustomizing(FALSE), m_nCustomizeMode(0), m_bToolTips(TRUE), m_bFlyBy(TRUE),
      m_bCoolLook(FALSE), m_dwCoolBits(kCoolBits), m_bLargeButtons(FALSE), m_pBtnMap(NULL), m_pSelectedBar(NULL),
      m_pMenuBar(NULL), m_pCommandSource(new SECBtnCommandSource), m_pBmpMgr(new SECBmpMgr)
{
    // The draw context's construction may throw CResourceException. Catching it leaves
    // m_pDrawContext empty, so get() then hands every bar a null shared context.
    try
    {
        m_pDrawContext.reset(new SECBtnDrawContext);
    }
    catch (CResourceException* e)
    {
        e->Delete();  // toolbars then paint with contexts of their own
    }
}

// Drops only the manager's own references; each bar took its own reference in SetBmpMgr, so the
// bitmap manager lives on while bars still hold it.
SECToolBarManager::~SECToolBarManager()
{
    m_pBmpMgr->Release();
    m_pCommandSource->Release();
}

// Builds a fresh list on each call, keeping every bar whose class is SECCustomToolBar or derived
// from it, the menu bar included. With no frame the result is empty. Callers loop over this copy,
// so bars created or destroyed during their loop do not disturb it.
std::vector<SECCustomToolBar*> SECToolBarManager::GetToolBars() const
{
    std::vector<SECCustomToolBar*> bars;
    if (m_pFrameWnd == NULL)
        return bars;
    for (POSITION pos = m_pFrameWnd->m_listControlBars.GetHeadPosition(); pos != NULL;)
    {
        auto* pBar = (CControlBar*)m_pFrameWnd->m_listControlBars.GetNext(pos);
        if (pBar->IsKindOf(RUNTIME_CLASS(SECCustomToolBar)))
            bars.push_back((SECCustomToolBar*)pBar);
    }
    return bars;
}

// Sets idle flags instead of calling RecalcLayout, so several option changes in a row cost a
// single layout.
void SECToolBarManager::MarkFrameForLayout()
{
    if (m_pFrameWnd != NULL)
        m_pFrameWnd->m_nIdleFlags |= kDelayedLayout;
}

// ---------------------------------------------------------------- options

void SECToolBarManager::ModifyBarStyles(DWORD dwRemove, DWORD dwAdd)
{
    // dwRemove is cleared before dwAdd is set, so a bit in both ends up set. The tool-tip windows
    // are switched only when CBRS_TOOLTIPS is among the bits being changed.
    for (SECCustomToolBar* pBar : GetToolBars())
    {
        pBar->SetBarStyle((pBar->GetBarStyle() & ~dwRemove) | dwAdd);
        if ((dwAdd | dwRemove) & CBRS_TOOLTIPS)
            pBar->EnableToolTips((dwAdd & CBRS_TOOLTIPS) != 0);
    }
}

// Shared by the on/off options: the member is updated through its reference before the bars
// change. Normalizing first means, for example, that bOn = 5 against a stored TRUE counts as no
// change and returns at once.
void SECToolBarManager::SetStyleOption(BOOL& bOption, BOOL bOn, DWORD dwBarStyle)
{
    bOn = bOn != FALSE;
    if (bOn == bOption)
        return;
    bOption = bOn;
    ModifyBarStyles(bOn ? 0 : dwBarStyle, bOn ? dwBarStyle : 0);
}

void SECToolBarManager::EnableToolTips(BOOL bOn)
{
    SetStyleOption(m_bToolTips, bOn, CBRS_TOOLTIPS);
}

void SECToolBarManager::EnableFlyBy(BOOL bOn)
{
    SetStyleOption(m_bFlyBy, bOn, CBRS_FLYBY);
}

// Unlike SetStyleOption this also records dwExBits. Turning the look off removes the bits passed
// in that call, not those passed when it was turned on.
void SECToolBarManager::EnableCoolLook(BOOL bOn, DWORD dwExBits)
{
    bOn = bOn != FALSE;
    if (bOn == m_bCoolLook)
        return;
    m_bCoolLook = bOn;
    m_dwCoolBits = dwExBits;
    for (SECCustomToolBar* pBar : GetToolBars())
    {
        pBar->ModifyExtendedStyle(bOn ? 0 : dwExBits, bOn ? dwExBits : 0, (dwExBits & CBRS_EX_FLATLOOK) != 0);
        pBar->RecalcButtonSizes();
        // Only bars that already have a window are repainted; every bar is resized because its
        // button sizes depend on the look.
        if ((dwExBits & CBRS_EX_FLATLOOK) && pBar->m_hWnd != NULL)
            pBar->Invalidate();
    }
    MarkFrameForLayout();
}

void SECToolBarManager::SetLargeButtons(BOOL bOn)
{
    bOn = bOn != FALSE;
    if (bOn == m_bLargeButtons)
        return;
    m_bLargeButtons = bOn;
    ApplyLargeButtons();
}

// The bitmap manager switches image sets first, so RecalcButtonSizes measures the new images. A
// floating bar sits in its own mini frame, which the main frame's layout does not reach, so that
// frame lays out at once. Docked bars wait for the idle layout, which is requested only when there
// is at least one bar.
void SECToolBarManager::ApplyLargeButtons()
{
    m_pBmpMgr->SetUseSmall(!m_bLargeButtons);
    std::vector<SECCustomToolBar*> bars = GetToolBars();
    for (SECCustomToolBar* pBar : bars)
    {
        pBar->RecalcButtonSizes();
        if (pBar->IsFloating())
        {
            if (CFrameWnd* pFloat = pBar->GetParentFrame())
                pFloat->RecalcLayout();
        }
    }
    if (!bars.empty())
        MarkFrameForLayout();
}

// Copies entries up to the first one with a null pClass and appends a value-initialized entry as
// the end marker, which scans such as CreateButton's stop at. A null or empty map leaves the
// vector empty, without a marker.
void SECToolBarManager::SetSecondButtonMap(const SECBtnMapEntry* pMap)
{
    m_btnMap2.clear();
    for (; pMap != NULL && pMap->pClass != NULL; ++pMap)
        m_btnMap2.push_back(*pMap);
    if (!m_btnMap2.empty())
        m_btnMap2.push_back(SECBtnMapEntry{});
}

BOOL SECToolBarManager::LoadToolBarResource(LPCTSTR lpszSmall, LPCTSTR lpszLarge)
{
    return m_pBmpMgr->LoadToolBarResource(lpszSmall, lpszLarge, TRUE);
}

// Sends one button style change to every bar, so a command's buttons look alike everywhere;
// SECCustomToolBar::ApplyStyleChange routes here whenever the bar has a manager.
void SECToolBarManager::ApplyStyleChange(UINT nID, int nCode, const UINT* pData)
{
    for (SECCustomToolBar* pBar : GetToolBars())
        pBar->ApplyStyleChangeHere(nID, nCode, pData);
}

// The caller gets a new reference and must Release it, as SendCommand does once the command
// returns.
SECBtnCommandSource* SECToolBarManager::AddRefCommandSource()
{
    m_pCommandSource->AddRef();
    return m_pCommandSource;
}

// ---------------------------------------------------------------- profile

void SECToolBarManager::LoadState(LPCTSTR lpszProfileName)
{
    // Each stored value defaults to the current setting, so a missing entry leaves that option
    // unchanged. The setters skip options that did not change. AttachToolBars then binds the bars
    // that exist, or creates the defined set when the frame has none.
    CWinApp* pApp = AfxGetApp();
    CString section = ProfileSection(lpszProfileName);
    BOOL bToolTips = pApp->GetProfileInt(section, kToolTips, m_bToolTips) != 0;
    BOOL bCoolLook = pApp->GetProfileInt(section, kCoolLook, m_bCoolLook) != 0;
    BOOL bLarge = pApp->GetProfileInt(section, kLargeButtons, m_bLargeButtons) != 0;
    EnableToolTips(bToolTips);
    EnableCoolLook(bCoolLook, kCoolBits);
    SetLargeButtons(bLarge);
    AttachToolBars();
}

void SECToolBarManager::SaveState(LPCTSTR lpszProfileName)
{
    // Writes the same three values that the profile LoadState reads; the fly-by setting is not
    // among them.
    CWinApp* pApp = AfxGetApp();
    CString section = ProfileSection(lpszProfileName);
    pApp->WriteProfileInt(section, kToolTips, m_bToolTips);
    pApp->WriteProfileInt(section, kCoolLook, m_bCoolLook);
    pApp->WriteProfileInt(section, kLargeButtons, m_bLargeButtons);
}

// Unlike the profile overload, the defaults here are fixed (tool tips and cool look on, large
// buttons off) rather than the current settings. The bars exist and are bound before the base
// class restores its part of the state.
BOOL SECToolBarManager::LoadState(SECPersistentTreeNode* pNode)
{
    SECPersistentTreeNode* pMgr = pNode != NULL ? pNode->FindChild(TEXT("ToolBarMgr")) : NULL;
    bool bToolTips = true, bCoolLook = true, bLarge = false;
    if (pMgr != NULL)
    {
        pMgr->GetKeyValue(kToolTips, bToolTips, true);
        pMgr->GetKeyValue(kCoolLook, bCoolLook, true);
        pMgr->GetKeyValue(kLargeButtons, bLarge, true);
    }
    // Without a node the defaults apply like saved options do.
    EnableToolTips(bToolTips);
    EnableCoolLook(bCoolLook, kCoolBits);
    SetLargeButtons(bLarge);
    AttachToolBars();
    return SECControlBarManager::LoadState(pNode);
}

// Fails when there is no parent or when the factory cannot create the ToolBarMgr node. Each BOOL
// is compared with FALSE so that a bool value is stored, matching the bools LoadState reads.
BOOL SECToolBarManager::SaveState(SECPTNFactory& factory, SECPersistentTreeNode* pParent)
{
    if (pParent == NULL)
        return FALSE;
    SECPersistentTreeNode* pMgr = factory.CreateNode(TEXT("ToolBarMgr"), pParent);
    if (pMgr == NULL)
        return FALSE;
    pMgr->SetKeyValue(kToolTips, m_bToolTips != FALSE);
    pMgr->SetKeyValue(kCoolLook, m_bCoolLook != FALSE);
    pMgr->SetKeyValue(kLargeButtons, m_bLargeButtons != FALSE);
    return TRUE;
}

// ------------------------------------------------------------------- bars

DWORD SECToolBarManager::BarStyle() const
{
    // The style given to each bar the manager creates: a visible child on the top edge with
    // dynamic sizing, plus fly-by and tool tips only while those options are on.
    return WS_CHILD | WS_VISIBLE | CBRS_TOP | CBRS_BORDER_BOTTOM | CBRS_SIZE_DYNAMIC | (m_bFlyBy ? CBRS_FLYBY : 0) |
           (m_bToolTips ? CBRS_TOOLTIPS : 0);
}

// Creates the object from m_pToolBarClass unless the caller passes one, as MakeMenuBar does.
// Manager, bitmap manager and context are set before CreateEx, whose kBarCreated notice reaches
// listeners through the manager. A bar created here is deleted if creation fails, and otherwise
// gets m_bAutoDelete so it deletes itself with its window. A caller's object stays the caller's.
SECCustomToolBar* SECToolBarManager::MakeToolBar(UINT nID, LPCTSTR lpszTitle, SECCustomToolBar* pBar)
{
    if (m_pFrameWnd == NULL)
        return NULL;
    BOOL bOwnObject = pBar == NULL;
    if (bOwnObject)
        pBar = (SECCustomToolBar*)m_pToolBarClass->CreateObject();
    if (pBar == NULL)
        return NULL;
    if (m_pOwner != NULL)
        pBar->SetOwnerWnd(m_pOwner);
    pBar->SetManager(this);
    pBar->SetBmpMgr(m_pBmpMgr);
    pBar->SetDrawContext(m_pDrawContext.get());
    if (!pBar->CreateEx(CoolExStyle(), m_pFrameWnd, BarStyle(), nID, lpszTitle))
    {
        if (bOwnObject)
            delete pBar;
        return NULL;
    }
    pBar->m_bAutoDelete = bOwnObject;
    SetImageSizes(pBar);
    return pBar;
}

SECCustomToolBar* SECToolBarManager::CreateNewToolBar(LPCTSTR lpszTitle)
{
    if (m_pFrameWnd == NULL)
        return NULL;
    // Takes the lowest ID in the user range that no control bar of the frame uses; when all are
    // taken, no bar is made. A given title is cut to kMaxTitleLength characters. Otherwise the
    // title is numbered by the ID's place in the range: kFirstUserToolBarID gives 1 and the next
    // ID gives 2.
    UINT nID = kFirstUserToolBarID;
    while (nID <= kLastUserToolBarID && m_pFrameWnd->GetControlBar(nID) != NULL)
        ++nID;
    if (nID > kLastUserToolBarID)
        return NULL;
    CString title;
    if (lpszTitle != NULL)
        title = CString(lpszTitle).Left(kMaxTitleLength);
    else
        title.Format(SECLoadString(IDS_SEC_TOOLBAR_TITLE), (int)(nID - (kFirstUserToolBarID - 1)));
    SECCustomToolBar* pBar = MakeToolBar(nID, title);
    if (pBar == NULL)
        return NULL;
    pBar->SetCustomizeMode(m_nCustomizeMode);
    pBar->EnableDocking(CBRS_ALIGN_ANY);
    return pBar;
}

SECCustomToolBar* SECToolBarManager::FindToolBarById(UINT nID)
{
    for (SECCustomToolBar* pBar : GetToolBars())
    {
        if ((UINT)pBar->GetDlgCtrlID() == nID)
            return pBar;
    }
    return NULL;
}

// Returns the first visible bar whose screen area overlaps rect. A floating bar is tested by its
// mini frame's rectangle, caption included, so a drop on the caption still counts as a drop on
// that bar.
SECCustomToolBar* SECToolBarManager::FindToolBarInRect(const CRect& rect)
{
    for (SECCustomToolBar* pBar : GetToolBars())
    {
        if (pBar->m_hWnd == NULL || !pBar->IsWindowVisible())
            continue;
        CRect window, overlap;
        CWnd* pWnd = pBar->IsFloating() ? (CWnd*)pBar->GetParentFrame() : (CWnd*)pBar;
        pWnd->GetWindowRect(&window);
        if (overlap.IntersectRect(&window, &rect))
            return pBar;
    }
    return NULL;
}

void SECToolBarManager::DefineDefaultToolBar(UINT nID, LPCTSTR lpszTitle, int nCount, const UINT* pIDs,
                                             DWORD dwDockSides, UINT nDockBarID, UINT nBesideID, BOOL bDocked,
                                             BOOL bVisible)
{
    // Definitions keep their order, and CreateDefaultToolBars follows it. pIDs is kept as a
    // pointer, so the caller's ID array must stay alive for as long as the definition is used.
    m_definitions.push_back(std::unique_ptr<SECToolBarDefinition>(new SECToolBarDefinition{
        nID, lpszTitle, nCount, pIDs, dwDockSides, nDockBarID, nBesideID, bDocked, bVisible }));
}

// The first definition with the ID wins, so a later definition with a duplicate ID is never found.
BOOL SECToolBarManager::GetDefaultButtons(UINT nID, int& nCount, const UINT*& pIDs) const
{
    for (const auto& pDef : m_definitions)
    {
        if (pDef->nID == nID)
        {
            nCount = pDef->nCount;
            pIDs = pDef->pIDs;
            return TRUE;
        }
    }
    return FALSE;
}

void SECToolBarManager::CreateDefaultToolBars()
{
    if (m_pFrameWnd == NULL)
        return;
    // The menu bar gets its window before any toolbar, so a definition can name it as nBesideID.
    SECMenuBar* pMenuBar = GetMenuBar();
    if (pMenuBar != NULL && pMenuBar->m_hWnd == NULL)
        MakeMenuBar(kMenuBarID, TRUE);
    for (const auto& pDef : m_definitions)
    {
        // Stops at the first bar that cannot be made; bars already made stay as they are, and the
        // hide/float pass below is skipped.
        SECCustomToolBar* pBar = MakeToolBar(pDef->nID, pDef->strTitle);
        if (pBar == NULL)
            return;
        pBar->SetButtons(pDef->pIDs, pDef->nCount);
        pBar->EnableDocking(pDef->dwDockSides);
        CControlBar* pBeside = pDef->nBesideID != 0 ? m_pFrameWnd->GetControlBar(pDef->nBesideID) : NULL;
        if (pBeside == NULL)
        {
            m_pFrameWnd->DockControlBar(pBar, pDef->nDockBarID);
            continue;
        }
        // Docking beside another bar needs that bar's current place, so the frame lays out before
        // the rectangle is read.
        m_pFrameWnd->RecalcLayout();
        CRect rect;
        pBeside->GetWindowRect(&rect);
        BOOL bAcross = pDef->nDockBarID == AFX_IDW_DOCKBAR_TOP || pDef->nDockBarID == AFX_IDW_DOCKBAR_BOTTOM;
        // The rectangle is shifted one pixel along the dock row: to the right on the top or bottom
        // dock bar, down on the side ones. This gives the new bar a position next to pBeside
        // instead of its exact spot.
        rect.OffsetRect(bAcross ? 1 : 0, bAcross ? 0 : 1);
        m_pFrameWnd->DockControlBar(pBar, pDef->nDockBarID, &rect);
    }
    m_pFrameWnd->RecalcLayout();
    // Hiding and floating wait until every defined bar is docked and laid out; ToggleDocking
    // floats a bar from the docked position it just got.
    for (const auto& pDef : m_definitions)
    {
        CControlBar* pBar = m_pFrameWnd->GetControlBar(pDef->nID);
        if (pBar == NULL)
            continue;
        if (!pDef->bVisible)
            m_pFrameWnd->ShowControlBar(pBar, FALSE, FALSE);
        if (!pDef->bDocked && pBar->m_pDockContext != NULL)
            pBar->m_pDockContext->ToggleDocking();
    }
}

// An explicitly set m_pMenuBar comes first. Otherwise the menu bar comes from the frame if the
// frame is one of the toolkit's two frame classes, and is null for any other frame.
SECMenuBar* SECToolBarManager::GetMenuBar() const
{
    if (m_pMenuBar != NULL)
        return m_pMenuBar;
    if (auto* pFrame = DYNAMIC_DOWNCAST(SECMDIFrameWnd, m_pFrameWnd))
        return pFrame->GetMenuBar();
    if (auto* pFrame = DYNAMIC_DOWNCAST(SECFrameWnd, m_pFrameWnd))
        return pFrame->GetMenuBar();
    return NULL;
}

// Gives the frame's existing menu-bar object a window. Going through MakeToolBar binds it like any
// other bar, and because the object is passed in, m_bAutoDelete stays off. The stored menu-bar IDs
// replace its buttons only when some have been set.
SECCustomToolBar* SECToolBarManager::MakeMenuBar(UINT nID, BOOL bDock)
{
    SECMenuBar* pMenuBar = GetMenuBar();
    if (MakeToolBar(nID, SECLoadString(IDS_SEC_MENUBAR_TITLE), pMenuBar) == NULL)
        return NULL;
    if (!m_menuBarIDs.empty())
        pMenuBar->SetButtons(m_menuBarIDs.data(), (int)m_menuBarIDs.size());
    pMenuBar->EnableDocking(CBRS_ALIGN_ANY);
    if (bDock)
        m_pFrameWnd->DockControlBar(pMenuBar, AFX_IDW_DOCKBAR_TOP);
    return pMenuBar;
}

// Rebinds bars that existed before this call, for example bars the frame restored, to this
// manager. The defined set is created only on a frame with no toolbars, so calling this after a
// restore does not duplicate bars.
void SECToolBarManager::AttachToolBars()
{
    std::vector<SECCustomToolBar*> bars = GetToolBars();
    for (SECCustomToolBar* pBar : bars)
    {
        pBar->SetManager(this);
        pBar->SetBmpMgr(m_pBmpMgr);
        pBar->SetDrawContext(m_pDrawContext.get());
        if (pBar->m_hWnd != NULL)
            pBar->Invalidate();
    }
    if (bars.empty())
        CreateDefaultToolBars();
}

// The menu-bar test must come first: a menu bar is also an SECCustomToolBar and would otherwise be
// typed as a plain toolbar. Bars of any other class get 0.
DWORD SECToolBarManager::GetBarTypeId(CControlBar* pBar)
{
    if (pBar != NULL && pBar->IsKindOf(RUNTIME_CLASS(SECMenuBar)))
        return kMenuBarTypeId;
    return pBar != NULL && pBar->IsKindOf(RUNTIME_CLASS(SECCustomToolBar)) ? kToolBarTypeId : 0;
}

// Only the two type IDs this manager assigns get toolbar extended info; other types get null.
SECControlBarInfoEx* SECToolBarManager::CreateBarInfoEx(SECControlBarInfo* pInfo)
{
    DWORD dwType = pInfo != NULL ? pInfo->m_dwTypeID : 0;
    return dwType == kToolBarTypeId || dwType == kMenuBarTypeId ? new SECCustomToolBarInfoEx : NULL;
}

// An ID the frame already uses yields null, so a saved bar is not created twice. A restored
// toolbar is created empty and without a title; LoadExtendedInfo can fill in both from the saved
// info.
CControlBar* SECToolBarManager::CreateBar(SECControlBarInfo* pInfo)
{
    if (pInfo == NULL || m_pFrameWnd == NULL || m_pFrameWnd->GetControlBar(pInfo->m_nBarID) != NULL)
        return NULL;
    // The menu bar is the frame's own object, given its window again.
    if (pInfo->m_dwTypeID == kMenuBarTypeId)
        return GetMenuBar() != NULL && GetMenuBar()->m_hWnd == NULL ? MakeMenuBar(pInfo->m_nBarID, FALSE) : NULL;
    if (pInfo->m_dwTypeID != kToolBarTypeId)
        return NULL;
    SECCustomToolBar* pBar = MakeToolBar(pInfo->m_nBarID, NULL);
    if (pBar == NULL)
        return NULL;
    pBar->SetCustomizeMode(m_nCustomizeMode);
    pBar->EnableDocking(CBRS_ALIGN_ANY);
    return pBar;
}

// ---------------------------------------------------------- customization

void SECToolBarManager::SetCustomizeMode(int nMode)
{
    // Stored, so that bars made later by CreateNewToolBar or CreateBar start in the same mode;
    // each bar clears its selection when the mode changes.
    if (nMode == m_nCustomizeMode)
        return;
    m_nCustomizeMode = nMode;
    for (SECCustomToolBar* pBar : GetToolBars())
        pBar->SetCustomizeMode(nMode);
}

// Records exactly the children it disables, so LeaveCustomization enables only those. Children
// that were already disabled are not recorded and stay disabled afterwards.
void SECToolBarManager::EnterCustomization()
{
    if (m_bCustomizing || m_pFrameWnd == NULL)
        return;
    m_bCustomizing = TRUE;
    // The modal dialog disabled the frame; its bars must take drags while
    // the rest of the frame stays disabled.
    m_pFrameWnd->EnableWindow(TRUE);
    for (HWND hChild = ::GetWindow(m_pFrameWnd->m_hWnd, GW_CHILD); hChild != NULL;
         hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        // A child with no permanent MFC object cannot be identified as a CDockBar, so it is
        // disabled as well.
        CWnd* pChild = CWnd::FromHandlePermanent(hChild);
        if (::IsWindowEnabled(hChild) && (pChild == NULL || !pChild->IsKindOf(RUNTIME_CLASS(CDockBar))))
        {
            ::EnableWindow(hChild, FALSE);
            m_disabledWnds.push_back(hChild);
        }
    }
}

// Reverses EnterCustomization: the frame goes back to disabled while the dialog is up, and each
// recorded child that still exists is enabled again.
void SECToolBarManager::LeaveCustomization()
{
    if (!m_bCustomizing)
        return;
    m_bCustomizing = FALSE;
    if (m_pFrameWnd != NULL)
        m_pFrameWnd->EnableWindow(FALSE);  // the dialog enables it again as it closes
    for (HWND hWnd : m_disabledWnds)
    {
        if (::IsWindow(hWnd))
            ::EnableWindow(hWnd, TRUE);
    }
    m_disabledWnds.clear();
}

// With no dialog, or with its window gone, the rectangle stays empty, so an overlap test against
// it never succeeds; FinishDrag relies on this.
void SECToolBarManager::GetCustomizationDialogRect(CRect& rect) const
{
    rect.SetRectEmpty();
    if (m_hWndDialog != NULL && ::IsWindow(m_hWndDialog))
        ::GetWindowRect(m_hWndDialog, &rect);
}

// -------------------------------------------------------------- listeners

UINT SECToolBarManager::BarNotifyMessage()
{
    // Registered once, on first use, and kept in a static local, so every bar and listener sees
    // the same message ID. wParam carries the bar ID and lParam the notification code.
    static const UINT s_nMessage = ::RegisterWindowMessage(TEXT("WM_BARNOTIFY"));
    return s_nMessage;
}

// Listeners are kept as window handles, so a destroyed listener is never dereferenced; adding the
// same window twice has no effect.
void SECToolBarManager::AddListener(CWnd* pWnd)
{
    if (pWnd != NULL && std::find(m_listeners.begin(), m_listeners.end(), pWnd->m_hWnd) == m_listeners.end())
        m_listeners.push_back(pWnd->m_hWnd);
}

void SECToolBarManager::RemoveListener(CWnd* pWnd)
{
    if (pWnd != NULL)
        m_listeners.erase(std::remove(m_listeners.begin(), m_listeners.end(), pWnd->m_hWnd), m_listeners.end());
}

// Each listener handles the message synchronously before the next one is told.
void SECToolBarManager::NotifyListeners(UINT nBarID, int nCode)
{
    std::vector<HWND> listeners = m_listeners;  // a listener may leave while told
    for (HWND hWnd : listeners)
    {
        // Windows destroyed while listeners were being told are skipped.
        if (::IsWindow(hWnd))
            ::SendMessage(hWnd, BarNotifyMessage(), nBarID, nCode);
    }
}
