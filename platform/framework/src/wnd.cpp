/*
 * Gives each thread a state object, reached through a TLS slot, that holds handle maps from system
 * handles to wrapper objects, a CBT hook, the message being handled and menu and tooltip
 * bookkeeping. CreateEx and CreateDlgWindow arm the hook so that the window being created is
 * attached and subclassed before it gets its first creation message. From then on AfxWndProc finds
 * the permanent CWnd, records the message in msgCur and calls WindowProc. That calls OnWndMsg,
 * which offers reflectable messages to the child control first, routes WM_COMMAND and WM_NOTIFY
 * through OnCmdMsg, and otherwise walks the message maps from the derived class to its bases.
 * CCmdUI applies update handlers' enable, check and text decisions to menu items and controls.
 */
#include "handlemap.h"

#include <cstdlib>
#include <cstring>

// Runtime class records: CWnd can also be created from its class record, while the other two can
// only be identified.
IMPLEMENT_DYNAMIC(CCmdTarget, CObject)
IMPLEMENT_DYNCREATE(CWnd, CCmdTarget)
IMPLEMENT_DYNAMIC(CScrollBar, CWnd)

// ---------------------------------------------------------------- thread state

namespace
{
// Allocated during static initialisation; each thread keeps its own AfxWndState pointer here, so
// maps, hook and current message are never shared between threads.
DWORD g_stateSlot = TlsAlloc();

// Setters handed to the handle maps so that each map can write a handle into its wrapper type; a
// DC gets the same HDC as both output and attribute handle.
void SetWndHandle(CWnd* p, HWND h) { p->m_hWnd = h; }
void SetMenuHandle(CMenu* p, HMENU h) { p->m_hMenu = h; }
void SetDCHandle(CDC* p, HDC h) { p->m_hDC = p->m_hAttribDC = h; }
void SetGdiHandle(CGdiObject* p, HGDIOBJ h) { p->m_hObject = h; }
void SetImageListHandle(CImageList* p, HIMAGELIST h) { p->m_hImageList = h; }

// Runs for every window created or destroyed on a thread that has called AfxGetWndState.
// HCBT_CREATEWND arrives before the window's WM_NCCREATE, so subclassing here lets the object's
// map see every creation message.
LRESULT CALLBACK CbtHook(int nCode, WPARAM wParam, LPARAM lParam)
{
    AfxWndState* pState = AfxPeekWndState();
    if (pState != NULL)
    {
        HWND hWnd = (HWND)wParam;
        if (nCode == HCBT_CREATEWND && pState->pWndInit != NULL)
        {
            // The first window made during CreateEx is the one being created.
            CWnd* pWnd = pState->pWndInit;
            // Cleared before subclassing, so that children created during this window's creation
            // are not attached to the same object.
            pState->pWndInit = NULL;
            pWnd->SubclassWindow(hWnd);
        }
        else if (nCode == HCBT_DESTROYWND)
        {
            // Passes every destroyed handle to the window map, whether or not it was attached.
            pState->windows.Forget(hWnd);
        }
    }
    // Passes the event on; a NULL hook handle is accepted here.
    return CallNextHookEx(NULL, nCode, wParam, lParam);
}
}  // namespace

AfxWndState::AfxWndState()
    : windows(SetWndHandle), menus(SetMenuHandle), dcs(SetDCHandle), gdiObjects(SetGdiHandle),
      imageLists(SetImageListHandle), nTempMapLock(0), hCbtHook(NULL), pWndInit(NULL), msgCur(),
      hMenuTracking(NULL), pToolTip(NULL), hWndLastTool(NULL), nLastToolHit(-1), lastTool(),
      hWndFlyBy(NULL), nFlyByID(-1)
{
}

// Asks all five handle maps to drop their temporary wrappers; callers check nTempMapLock before
// calling.
void AfxWndState::DeleteTemps()
{
    windows.DeleteTemp();
    menus.DeleteTemp();
    dcs.DeleteTemp();
    gdiObjects.DeleteTemp();
    imageLists.DeleteTemp();
}

// Never allocates: returns NULL on a thread that has not yet called AfxGetWndState, which lets the
// hook and the destructor avoid creating state.
AfxWndState* AfxPeekWndState()
{
    return static_cast<AfxWndState*>(TlsGetValue(g_stateSlot));
}

AfxWndState* AfxGetWndState()
{
    AfxWndState* pState = AfxPeekWndState();
    if (pState == NULL)
    {
        pState = new AfxWndState;
        // The slot is filled before the hook is installed, so the hook can already find the state
        // when the first window event arrives.
        TlsSetValue(g_stateSlot, pState);
        // Kept for the thread's life: it also drops temporaries of destroyed windows.
        pState->hCbtHook = SetWindowsHookEx(WH_CBT, CbtHook, NULL, GetCurrentThreadId());
    }
    return pState;
}

// pWndInit is one-shot: it is set just before a create call and cleared by the hook or by
// AfxUnhookWindowCreate, whichever comes first.
void AfxHookWindowCreate(CWnd* pWnd)
{
    AfxGetWndState()->pWndInit = pWnd;
}

// Called even when the hook never fired, so that a later, unrelated window is not attached to this
// object.
void AfxUnhookWindowCreate()
{
    AfxGetWndState()->pWndInit = NULL;
}

// Does nothing on a thread without state or while any lock is held.
void AfxDeleteTempMaps()
{
    AfxWndState* pState = AfxPeekWndState();
    if (pState != NULL && pState->nTempMapLock == 0)
        pState->DeleteTemps();
}

void AfxLockTempMaps()
{
    ++AfxGetWndState()->nTempMapLock;
}

// Locks nest. For example, after two AfxLockTempMaps calls the first unlock returns FALSE and the
// second returns TRUE, deleting temporaries if asked to. An unlock at count zero changes nothing
// and returns FALSE.
BOOL AfxUnlockTempMaps(BOOL bDeleteTemps)
{
    AfxWndState* pState = AfxGetWndState();
    if (pState->nTempMapLock > 0 && --pState->nTempMapLock == 0)
    {
        if (bDeleteTemps)
            pState->DeleteTemps();
        return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------- message maps

const AFX_MSGMAP* CCmdTarget::GetThisMessageMap()
{
    // The root map has only the terminating entry (nMessage 0) and no base, so every lookup chain
    // stops here.
    static const AFX_MSGMAP_ENTRY entries[] = { { 0, NULL, 0, 0, 0, NULL } };
    static const AFX_MSGMAP map = { NULL, entries };
    return &map;
}

const AFX_MSGMAP* CCmdTarget::GetMessageMap() const
{
    return GetThisMessageMap();
}

namespace
{
// Registered-message entries compare the value stored behind pnRegistered, and a stored 0 never
// matches. Other entries need an equal message. Only WM_COMMAND and WM_NOTIFY, and their reflected
// forms, also compare the code; non-reflected ones also need nID within [nID, nLastID]. For
// example, an entry for IDs 100 to 105 with code 0 matches WM_COMMAND for ID 103 with code 0, but
// not for ID 106.
BOOL EntryMatches(const AFX_MSGMAP_ENTRY* e, UINT nMessage, int nCode, UINT nID)
{
    if (e->pnRegistered != NULL)
        return *e->pnRegistered != 0 && *e->pnRegistered == nMessage;
    if (e->nMessage != nMessage)
        return FALSE;
    // Strips the reflection offset, so that a reflected WM_COMMAND is also checked by code.
    UINT nBase = nMessage >= WM_REFLECT_BASE ? nMessage - WM_REFLECT_BASE : nMessage;
    if (nBase != WM_COMMAND && nBase != WM_NOTIFY)
        return TRUE;
    if (e->nCode != nCode)
        return FALSE;
    // Reflected notifications arrive at the control itself with ID 0, so the ID range is ignored
    // for them.
    if (nMessage >= WM_REFLECT_BASE)
        return TRUE;
    return nID >= e->nID && nID <= e->nLastID;
}
}  // namespace

// Searches the given map and then each base map in turn, and returns the first entry that matches,
// so a derived class's entry hides a base entry for the same message. It calls nothing.
const AFX_MSGMAP_ENTRY* CCmdTarget::FindEntry(const AFX_MSGMAP* pMap, UINT nMessage, int nCode, UINT nID)
{
    for (; pMap != NULL; pMap = pMap->pfnGetBaseMap != NULL ? pMap->pfnGetBaseMap() : NULL)
    {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nMessage != 0; ++e)
        {
            if (EntryMatches(e, nMessage, nCode, nID))
                return e;
        }
    }
    return NULL;
}

// Walks from this object's own map up through its bases. With pHandlerInfo set it only reports the
// first match, which is how callers test whether a handler exists.
BOOL CCmdTarget::DispatchEntries(UINT nMessage, int nCode, UINT nID, AFX_MSGCALL& call,
                                 AFX_CMDHANDLERINFO* pHandlerInfo)
{
    for (const AFX_MSGMAP* pMap = GetMessageMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap != NULL ? pMap->pfnGetBaseMap() : NULL)
    {
        for (const AFX_MSGMAP_ENTRY* e = pMap->lpEntries; e->nMessage != 0; ++e)
        {
            if (!EntryMatches(e, nMessage, nCode, nID))
                continue;
            if (pHandlerInfo != NULL)
            {
                pHandlerInfo->pTarget = this;
                pHandlerInfo->pEntry = e;
                return TRUE;
            }
            // A handler that returns FALSE declines the message, and the search goes on to later
            // entries and base maps.
            if (e->pfn(this, call))
                return TRUE;
        }
    }
    return FALSE;
}

// nCode carries either a plain command code for WM_COMMAND or, in its high word, a message number
// with the code in the low word. CN_UPDATE_COMMAND_UI is always kept as a WM_COMMAND code, even if
// its high word is non-zero.
BOOL CCmdTarget::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    UINT nMessage = WM_COMMAND;
    int nMapCode = nCode;
    if (nCode != CN_UPDATE_COMMAND_UI && HIWORD(nCode) != 0)
    {
        nMessage = HIWORD(nCode);
        // The short cast sign-extends the code, so a low word of 0xFFFE becomes -2 and matches
        // entries written with negative notification codes.
        nMapCode = (short)LOWORD(nCode);
    }
    AFX_MSGCALL call = { nMessage, 0, 0, nID, pExtra, 0 };
    return DispatchEntries(nMessage, nMapCode, nID, call, pHandlerInfo);
}

void CCmdTarget::BeginWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(1);
}

void CCmdTarget::EndWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(-1);
}

void CCmdTarget::RestoreWaitCursor()
{
    if (CWinApp* pApp = AfxGetApp())
        pApp->DoWaitCursor(0);
}

// ---------------------------------------------------------------- CCmdUI

CCmdUI::CCmdUI()
    : m_nID(0), m_nIndex(0), m_pMenu(NULL), m_pSubMenu(NULL), m_pOther(NULL), m_nIndexMax(0),
      m_bEnableChanged(FALSE), m_bContinueRouting(FALSE)
{
}

// Menu items are addressed by position. A popup item (m_pSubMenu set) is left unchanged because it
// only borrows its first command's ID.
void CCmdUI::Enable(BOOL bOn)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu == NULL)
            m_pMenu->EnableMenuItem(m_nIndex, MF_BYPOSITION | (bOn ? MF_ENABLED : MF_DISABLED | MF_GRAYED));
    }
    else if (m_pOther != NULL)
    {
        // Focus is moved to the parent before a focused control is disabled, so focus does not
        // stay on a window that no longer takes input.
        if (!bOn && ::GetFocus() == m_pOther->m_hWnd)
            ::SetFocus(::GetParent(m_pOther->m_hWnd));
        m_pOther->EnableWindow(bOn);
    }
    // Set whatever the target was, because it tells DoUpdate that the handler made an enable
    // decision.
    m_bEnableChanged = TRUE;
}

// Controls are changed only if they report DLGC_BUTTON. For buttons the raw nCheck is sent, so 2
// asks for the indeterminate state. In menus any non-zero value means checked.
void CCmdUI::SetCheck(int nCheck)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu == NULL)
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | (nCheck ? MF_CHECKED : MF_UNCHECKED));
    }
    else if (m_pOther != NULL && (m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON))
    {
        m_pOther->SendMessage(BM_SETCHECK, nCheck);
    }
}

void CCmdUI::SetRadio(BOOL bOn)
{
    if (m_pMenu != NULL && m_pSubMenu == NULL)
    {
        // A range of just this one item draws the radio bullet without unchecking its neighbours.
        if (bOn)
            m_pMenu->CheckMenuRadioItem(m_nIndex, m_nIndex, m_nIndex, MF_BYPOSITION);
        else
            m_pMenu->CheckMenuItem(m_nIndex, MF_BYPOSITION | MF_UNCHECKED);
        return;
    }
    // Controls, and popup items (where SetCheck does nothing), fall back to a check of 1 or 0.
    SetCheck(bOn ? 1 : 0);
}

void CCmdUI::SetText(LPCTSTR lpszText)
{
    if (m_pMenu != NULL)
    {
        if (m_pSubMenu != NULL)
            return;
        UINT nState = m_pMenu->GetMenuState(m_nIndex, MF_BYPOSITION);
        // Keeps only state bits such as checked or grayed. Bitmap, owner-draw, separator and popup
        // type bits and the bits in 0xFF00 are removed, so that the item can be rewritten as a
        // plain string.
        nState &= ~(MF_BITMAP | MF_OWNERDRAW | MF_SEPARATOR | MF_POPUP | 0xFF00);
        m_pMenu->ModifyMenu(m_nIndex, MF_BYPOSITION | MF_STRING | nState, m_nID, lpszText);
    }
    else if (m_pOther != NULL)
    {
        m_pOther->SetWindowText(lpszText);
    }
}

BOOL CCmdUI::DoUpdate(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    // ID 0, and any ID whose low word is 0xFFFF (which includes (UINT)-1 for popup items), is
    // skipped and reported as handled.
    if (m_nID == 0 || LOWORD(m_nID) == 0xFFFF)
        return TRUE;
    m_bEnableChanged = FALSE;
    BOOL bResult = pTarget->OnCmdMsg(m_nID, CN_UPDATE_COMMAND_UI, this, NULL);
    // If the update handler never called Enable and disabling was asked for, the handler-info
    // probe makes the command enabled only when a CN_COMMAND entry exists somewhere on the route.
    if (bDisableIfNoHndler && !m_bEnableChanged)
    {
        AFX_CMDHANDLERINFO info = { NULL, NULL };
        Enable(pTarget->OnCmdMsg(m_nID, CN_COMMAND, NULL, &info));
    }
    return bResult;
}

// ---------------------------------------------------------------- CWnd basics

BEGIN_MESSAGE_MAP(CWnd, CCmdTarget)
END_MESSAGE_MAP()

CWnd::CWnd() : m_hWnd(NULL), m_pfnSuper(NULL), m_bToolTips(FALSE)
{
}

// Only the permanent owner of the handle destroys the window. Temporary or detached objects leave
// the window alive, and the WM_NCDESTROY branch of AfxWndProc detaches the object during
// destruction.
CWnd::~CWnd()
{
    if (m_hWnd != NULL && AfxPeekWndState() != NULL &&
        AfxPeekWndState()->windows.LookupPermanent(m_hWnd) == this)
    {
        // A permanent window outliving its object: end it now, so that no
        // message reaches the freed object.
        DestroyWindow();
    }
}

// Unlike FromHandlePermanent, this uses the map's FromHandle, which can hand back a temporary
// wrapper that AfxDeleteTempMaps later deletes, so the pointer should not be kept past idle time.
CWnd* CWnd::FromHandle(HWND hWnd)
{
    return AfxGetWndState()->windows.FromHandle(hWnd);
}

// Returns only objects attached with Attach or SubclassWindow; the routing code below uses it so
// that child notifications reach attached objects only.
CWnd* CWnd::FromHandlePermanent(HWND hWnd)
{
    return AfxLookupPermanent(&AfxWndState::windows, hWnd);
}

void CWnd::DeleteTempMap()
{
    AfxGetWndState()->windows.DeleteTemp();
}

BOOL CWnd::Attach(HWND hWndNew)
{
    return AfxGetWndState()->windows.Attach(this, hWndNew);
}

HWND CWnd::Detach()
{
    return AfxGetWndState()->windows.Detach(this, m_hWnd);
}

// The window is attached before its procedure is swapped, so the first message through AfxWndProc
// already finds the object.
BOOL CWnd::SubclassWindow(HWND hWnd)
{
    if (!Attach(hWnd))
        return FALSE;
    PreSubclassWindow();
    WNDPROC pfnOld = (WNDPROC)SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)AfxWndProc);
    // If the window already ran AfxWndProc, m_pfnSuper is not set to it, because DefWindowProc
    // would otherwise call AfxWndProc again without end.
    if (pfnOld != AfxWndProc)
        m_pfnSuper = pfnOld;
    return TRUE;
}

BOOL CWnd::SubclassDlgItem(UINT nID, CWnd* pParent)
{
    HWND hWndControl = ::GetDlgItem(pParent->GetSafeHwnd(), nID);
    return hWndControl != NULL && SubclassWindow(hWndControl);
}

// Restores the previous procedure and then detaches; the window itself keeps living.
HWND CWnd::UnsubclassWindow()
{
    if (m_pfnSuper != NULL)
        SetWindowLongPtr(m_hWnd, GWLP_WNDPROC, (LONG_PTR)m_pfnSuper);
    m_pfnSuper = NULL;
    return Detach();
}

// With no class name given, a shared class is used: double-clicks enabled, arrow cursor,
// window-colour background. Returning FALSE here cancels CreateEx.
BOOL CWnd::PreCreateWindow(CREATESTRUCT& cs)
{
    if (cs.lpszClass == NULL)
        cs.lpszClass = AfxRegisterWndClass(CS_DBLCLKS, ::LoadCursor(NULL, IDC_ARROW),
                                           (HBRUSH)(COLOR_WINDOW + 1));
    return TRUE;
}

// WS_CHILD is always added, and pContext reaches WM_CREATE as the create parameter.
BOOL CWnd::Create(LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle, const RECT& rect,
                  CWnd* pParentWnd, UINT nID, CCreateContext* pContext)
{
    return CreateEx(0, lpszClassName, lpszWindowName, dwStyle | WS_CHILD, rect, pParentWnd, nID,
                    (LPVOID)pContext);
}

// Converts the rectangle to position and size: (10, 20, 110, 70) gives x 10, y 20, width 100 and
// height 50.
BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    const RECT& rect, CWnd* pParentWnd, UINT nID, LPVOID lpParam)
{
    return CreateEx(dwExStyle, lpszClassName, lpszWindowName, dwStyle, rect.left, rect.top,
                    rect.right - rect.left, rect.bottom - rect.top, pParentWnd->GetSafeHwnd(),
                    (HMENU)(UINT_PTR)nID, lpParam);
}

BOOL CWnd::CreateEx(DWORD dwExStyle, LPCTSTR lpszClassName, LPCTSTR lpszWindowName, DWORD dwStyle,
                    int x, int y, int nWidth, int nHeight, HWND hWndParent, HMENU nIDorHMenu,
                    LPVOID lpParam)
{
    CREATESTRUCT cs;
    cs.dwExStyle = dwExStyle;
    cs.lpszClass = lpszClassName;
    cs.lpszName = lpszWindowName;
    cs.style = dwStyle;
    cs.x = x;
    cs.y = y;
    cs.cx = nWidth;
    cs.cy = nHeight;
    cs.hwndParent = hWndParent;
    cs.hMenu = nIDorHMenu;
    cs.hInstance = AfxGetInstanceHandle();
    cs.lpCreateParams = lpParam;
    // A refused creation still gets PostNcDestroy, the same final call that a destroyed window
    // would give the object.
    if (!PreCreateWindow(cs))
    {
        PostNcDestroy();
        return FALSE;
    }
    // From here until AfxUnhookWindowCreate, the next window created on this thread becomes this
    // object's window.
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateWindowEx(cs.dwExStyle, cs.lpszClass, cs.lpszName, cs.style, cs.x, cs.y,
                                 cs.cx, cs.cy, cs.hwndParent, cs.hMenu, cs.hInstance,
                                 cs.lpCreateParams);
    AfxUnhookWindowCreate();
    // If the hook attached the window, the WM_NCDESTROY branch in AfxWndProc has already detached
    // it and called PostNcDestroy, so it is not repeated here.
    if (hWnd == NULL)
    {
        // A window that failed in WM_CREATE was attached and destroyed already.
        if (m_hWnd == NULL)
            PostNcDestroy();
        return FALSE;
    }
    return TRUE;
}

namespace
{
// Every message reached the window's map before this procedure; only the
// first focus of WM_INITDIALOG is left to the dialog manager.
INT_PTR CALLBACK PlainDialogProc(HWND, UINT message, WPARAM, LPARAM)
{
    return message == WM_INITDIALOG;
}
}  // namespace

// Uses the same hook pattern as CreateEx: the dialog window is the first one created, and its
// controls, created afterwards, are not attached.
BOOL CWnd::CreateDlgWindow(LPCDLGTEMPLATE lpTemplate, HWND hWndParent, HINSTANCE hInst, DLGPROC dlgProc)
{
    if (lpTemplate == NULL)
        return FALSE;
    AfxHookWindowCreate(this);
    HWND hWnd = ::CreateDialogIndirectParam(hInst, lpTemplate, hWndParent, dlgProc, 0);
    AfxUnhookWindowCreate();
    // A failed creation that still left a handle attached is detached, so that the object does not
    // keep a dead handle.
    if (hWnd == NULL && m_hWnd != NULL)
        Detach();
    return hWnd != NULL;
}

// A missing resource at any step leaves lpTemplate NULL, which makes CreateDlgWindow return FALSE.
BOOL CWnd::CreateDlg(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hResource = ::FindResource(hInst, lpszTemplateName, RT_DIALOG);
    HGLOBAL hTemplate = hResource != NULL ? ::LoadResource(hInst, hResource) : NULL;
    LPCDLGTEMPLATE lpTemplate = hTemplate != NULL ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : NULL;
    return CreateDlgIndirect(lpTemplate, pParentWnd, hInst);
}

BOOL CWnd::CreateDlgIndirect(LPCDLGTEMPLATE lpTemplate, CWnd* pParentWnd, HINSTANCE hInst)
{
    return CreateDlgWindow(lpTemplate, pParentWnd->GetSafeHwnd(), hInst, PlainDialogProc);
}

// Returns FALSE for an object with no window. Detaching and PostNcDestroy happen later, in
// AfxWndProc on WM_NCDESTROY.
BOOL CWnd::DestroyWindow()
{
    if (m_hWnd == NULL)
        return FALSE;
    return ::DestroyWindow(m_hWnd);
}

// ---------------------------------------------------------------- window procedure

LRESULT CALLBACK AfxWndProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // Windows with no permanent object get plain default processing.
    AfxWndState* pState = AfxGetWndState();
    CWnd* pWnd = pState->windows.LookupPermanent(hWnd);
    if (pWnd == NULL)
        return ::DefWindowProc(hWnd, message, wParam, lParam);

    // The outer message is saved and restored, so that a handler that sends another message still
    // sees its own message in Default and GetCurrentMessage afterwards.
    MSG msgSaved = pState->msgCur;
    pState->msgCur.hwnd = hWnd;
    pState->msgCur.message = message;
    pState->msgCur.wParam = wParam;
    pState->msgCur.lParam = lParam;
    LRESULT lResult = pWnd->WindowProc(message, wParam, lParam);
    // PostNcDestroy comes last because it may delete pWnd. Nothing touches the object after it.
    if (message == WM_NCDESTROY)
    {
        // The object may be gone after PostNcDestroy: detach first.
        if (pState->windows.LookupPermanent(hWnd) == pWnd)
        {
            WNDPROC pfnSuper = pWnd->m_pfnSuper;
            // The old procedure is put back only if AfxWndProc is still installed, so that a
            // procedure chained on top of ours later is not removed.
            if (pfnSuper != NULL && (WNDPROC)GetWindowLongPtr(hWnd, GWLP_WNDPROC) == AfxWndProc)
                SetWindowLongPtr(hWnd, GWLP_WNDPROC, (LONG_PTR)pfnSuper);
            pWnd->m_pfnSuper = NULL;
            pWnd->Detach();
            pWnd->PostNcDestroy();
        }
    }
    pState->msgCur = msgSaved;
    return lResult;
}

const MSG* CWnd::GetCurrentMessage()
{
    return &AfxGetWndState()->msgCur;
}

// The message maps get the first chance; unclaimed messages go to the previous or system
// procedure.
LRESULT CWnd::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    LRESULT lResult = 0;
    if (!OnWndMsg(message, wParam, lParam, &lResult))
        lResult = DefWindowProc(message, wParam, lParam);
    return lResult;
}

// A subclassed window passes messages to the procedure it had before.
LRESULT CWnd::DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (m_pfnSuper != NULL)
        return ::CallWindowProc(m_pfnSuper, m_hWnd, message, wParam, lParam);
    return ::DefWindowProc(m_hWnd, message, wParam, lParam);
}

// Replays msgCur, so that it is only meaningful inside a message handled by AfxWndProc; on a fresh
// thread msgCur is all zeros.
LRESULT CWnd::Default()
{
    const MSG& m = AfxGetWndState()->msgCur;
    return DefWindowProc(m.message, m.wParam, m.lParam);
}

// The child a reflectable message comes from, or FALSE when it is not one.
BOOL CWnd::ReflectedChildMessage(UINT message, WPARAM wParam, LPARAM lParam, HWND* phWndChild)
{
    // A WM_COMMAND from a menu or accelerator has lParam 0 and is not reflected. WM_MEASUREITEM
    // carries no window handle, so the caller finds the child by CtlID. Owner-drawn menu items are
    // never reflected.
    switch (message)
    {
    case WM_COMMAND:
        *phWndChild = (HWND)lParam;
        return lParam != 0;
    case WM_NOTIFY:
        *phWndChild = ((NMHDR*)lParam)->hwndFrom;
        return TRUE;
    case WM_DRAWITEM:
        if (((LPDRAWITEMSTRUCT)lParam)->CtlType == ODT_MENU)
            return FALSE;
        *phWndChild = ((LPDRAWITEMSTRUCT)lParam)->hwndItem;
        return TRUE;
    case WM_MEASUREITEM:
        if (((LPMEASUREITEMSTRUCT)lParam)->CtlType == ODT_MENU)
            return FALSE;
        *phWndChild = NULL;
        return TRUE;
    case WM_CTLCOLORBTN:
    case WM_CTLCOLOREDIT:
    case WM_CTLCOLORLISTBOX:
    case WM_CTLCOLORSTATIC:
    case WM_CTLCOLORSCROLLBAR:
    case WM_HSCROLL:
    case WM_VSCROLL:
        *phWndChild = (HWND)lParam;
        return lParam != 0;
    default:
        return FALSE;
    }
}

namespace
{
// The menu, among hMenu and its popups, that holds the item nItemID.
HMENU FindMenuOfItem(HMENU hMenu, UINT nItemID)
{
    // Depth-first: popup items are searched before the rest of their menu, and the innermost menu
    // holding the ID is returned; the result is NULL when the ID is absent or hMenu is NULL.
    if (hMenu == NULL)
        return NULL;
    int nCount = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < nCount; ++i)
    {
        if (HMENU hSub = ::GetSubMenu(hMenu, i))
        {
            if (HMENU hFound = FindMenuOfItem(hSub, nItemID))
                return hFound;
        }
        else if (::GetMenuItemID(hMenu, i) == nItemID)
        {
            return hMenu;
        }
    }
    return NULL;
}
}  // namespace

// WM_COMMAND and WM_NOTIFY are settled entirely by OnCommand and OnNotify. Other messages go to a
// reflecting child first, then to the maps, and then to the menu fallbacks below.
BOOL CWnd::OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    if (message == WM_COMMAND)
    {
        if (OnCommand(wParam, lParam))
        {
            *pResult = 0;
            return TRUE;
        }
        return FALSE;
    }
    if (message == WM_NOTIFY)
    {
        LRESULT lResult = 0;
        if (OnNotify(wParam, lParam, &lResult))
        {
            *pResult = lResult;
            return TRUE;
        }
        return FALSE;
    }

    HWND hWndChild = NULL;
    if (ReflectedChildMessage(message, wParam, lParam, &hWndChild))
    {
        if (message == WM_MEASUREITEM)
            hWndChild = ::GetDlgItem(m_hWnd, ((LPMEASUREITEMSTRUCT)lParam)->CtlID);
        CWnd* pChild = FromHandlePermanent(hWndChild);
        // The pChild != this check keeps a window from reflecting a message to itself.
        if (pChild != NULL && pChild != this && pChild->OnChildNotify(message, wParam, lParam, pResult))
            return TRUE;
    }

    // Code and ID are 0 because EntryMatches ignores both for messages other than command and
    // notify messages.
    AFX_MSGCALL call = { message, wParam, lParam, 0, NULL, 0 };
    if (DispatchEntries(message, 0, 0, call, NULL))
    {
        *pResult = call.lResult;
        return TRUE;
    }

    // Owner-drawn menu items no map took go to their CMenu.
    if (message == WM_DRAWITEM && ((LPDRAWITEMSTRUCT)lParam)->CtlType == ODT_MENU)
    {
        LPDRAWITEMSTRUCT pDIS = (LPDRAWITEMSTRUCT)lParam;
        // For a menu item, the system puts the HMENU in the hwndItem field.
        if (CMenu* pMenu = AfxGetWndState()->menus.LookupPermanent((HMENU)pDIS->hwndItem))
        {
            pMenu->DrawItem(pDIS);
            *pResult = TRUE;
            return TRUE;
        }
    }
    if (message == WM_MEASUREITEM && ((LPMEASUREITEMSTRUCT)lParam)->CtlType == ODT_MENU)
    {
        // The message names no menu: look in the popup being tracked and the menu bar.
        LPMEASUREITEMSTRUCT pMIS = (LPMEASUREITEMSTRUCT)lParam;
        AfxWndState* pState = AfxGetWndState();
        // The popup being tracked is searched before the window's menu bar.
        HMENU hMenu = FindMenuOfItem(pState->hMenuTracking, pMIS->itemID);
        if (hMenu == NULL)
            hMenu = FindMenuOfItem(::GetMenu(m_hWnd), pMIS->itemID);
        if (CMenu* pMenu = pState->menus.LookupPermanent(hMenu))
        {
            pMenu->MeasureItem(pMIS);
            *pResult = TRUE;
            return TRUE;
        }
    }
    // Update handlers run first, and returning FALSE still lets default processing build the
    // popup.
    if (message == WM_INITMENUPOPUP)
    {
        OnInitMenuPopup(CMenu::FromHandle((HMENU)wParam), LOWORD(lParam), (BOOL)HIWORD(lParam));
        return FALSE;  // default processing as well
    }
    return FALSE;
}

// Control notifications are offered to the control for reflection first, and an unreflected one
// with ID 0 is dropped.
BOOL CWnd::OnCommand(WPARAM wParam, LPARAM lParam)
{
    UINT nID = LOWORD(wParam);
    int nCode = HIWORD(wParam);
    HWND hWndCtrl = (HWND)lParam;
    if (hWndCtrl != NULL)
    {
        CWnd* pChild = FromHandlePermanent(hWndCtrl);
        LRESULT lResult = 0;
        if (pChild != NULL && pChild != this &&
            pChild->OnChildNotify(WM_COMMAND, wParam, lParam, &lResult))
            return TRUE;
        if (nID == 0)
            return FALSE;
    }
    else
    {
        // Menus and accelerators differ only in the high word, so both are turned into CN_COMMAND
        // and reach the same map entries.
        nCode = CN_COMMAND;  // a menu item or an accelerator
    }
    return OnCmdMsg(nID, nCode, NULL, NULL);
}

BOOL CWnd::OnNotify(WPARAM, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    CWnd* pChild = FromHandlePermanent(pNMHDR->hwndFrom);
    if (pChild != NULL && pChild != this && pChild->OnChildNotify(WM_NOTIFY, 0, lParam, pResult))
        return TRUE;
    // The handler gets pResult through AFX_NOTIFY, so that it can set the notification's return
    // value.
    AFX_NOTIFY notify = { pResult, pNMHDR };
    return OnCmdMsg((UINT)pNMHDR->idFrom, AFX_NOTIFY_CODE(WM_NOTIFY, pNMHDR->code), &notify, NULL);
}

// Default reflection; a control class overrides this to handle or intercept its own notifications.
BOOL CWnd::OnChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    return ReflectChildNotify(message, wParam, lParam, pResult);
}

// Reflected entries are keyed by message plus WM_REFLECT_BASE with ID 0, matching the reflection
// rule in EntryMatches.
BOOL CWnd::ReflectChildNotify(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    switch (message)
    {
    case WM_COMMAND:
        return OnCmdMsg(0, AFX_NOTIFY_CODE(WM_COMMAND + WM_REFLECT_BASE, HIWORD(wParam)), NULL, NULL);
    case WM_NOTIFY:
    {
        NMHDR* pNMHDR = (NMHDR*)lParam;
        AFX_NOTIFY notify = { pResult, pNMHDR };
        return OnCmdMsg(0, AFX_NOTIFY_CODE(WM_NOTIFY + WM_REFLECT_BASE, pNMHDR->code), &notify, NULL);
    }
    default:
    {
        AFX_MSGCALL call = { message + WM_REFLECT_BASE, wParam, lParam, 0, NULL, 0 };
        if (!DispatchEntries(message + WM_REFLECT_BASE, 0, 0, call, NULL))
            return FALSE;
        // A colour handler that gives no brush leaves the choice to the parent.
        if (message >= WM_CTLCOLORMSGBOX && message <= WM_CTLCOLORSTATIC && call.lResult == 0)
            return FALSE;
        // pResult may be NULL for reflected messages other than command and notify messages.
        if (pResult != NULL)
            *pResult = call.lResult;
        return TRUE;
    }
    }
}

// Tooltips see every message but never consume it.
BOOL CWnd::PreTranslateMessage(MSG* pMsg)
{
    if (m_bToolTips)
        FilterToolTipMessage(pMsg);
    return FALSE;
}

// Offers the message to each attached window from the target up through its parents. The walk
// stops after hWndStop has had its turn, or at the top when hWndStop is NULL.
BOOL CWnd::WalkPreTranslateTree(HWND hWndStop, MSG* pMsg)
{
    for (HWND hWnd = pMsg->hwnd; hWnd != NULL; hWnd = ::GetParent(hWnd))
    {
        CWnd* pWnd = FromHandlePermanent(hWnd);
        if (pWnd != NULL && pWnd->PreTranslateMessage(pMsg))
            return TRUE;
        if (hWnd == hWndStop)
            break;
    }
    return FALSE;
}

// Runs until ContinueModal fails. It does one pass of idle work before blocking, then re-checks
// ContinueModal, because that work may have ended the loop.
void CWnd::RunModalPump()
{
    HWND hWndOwner = ::GetWindow(m_hWnd, GW_OWNER);
    BOOL bIdle = TRUE;
    MSG msg;
    while (ContinueModal())
    {
        if (bIdle && CWinThread::OnlyTimersWait())
        {
            bIdle = FALSE;
            if (hWndOwner != NULL)
                ::SendMessage(hWndOwner, WM_ENTERIDLE, MSGF_DIALOGBOX, (LPARAM)m_hWnd);
            AfxDeleteTempMaps();
            continue;  // the idle work may have ended the loop
        }
        // On WM_QUIT the quit is posted again so that the enclosing message loop ends too.
        if (!::GetMessage(&msg, NULL, 0, 0))
        {
            ::PostQuitMessage((int)msg.wParam);
            break;
        }
        CWinThread* pThread = AfxGetThread();
        // Thread-level filtering runs first, then this window's own; only unclaimed messages are
        // translated and dispatched.
        BOOL bDone = pThread != NULL ? pThread->PreTranslateMessage(&msg) : WalkPreTranslateTree(NULL, &msg);
        if (!bDone && !PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessage(&msg);
        }
        // Without a thread object every message counts as idle-worthy.
        if (pThread == NULL || pThread->IsIdleMessage(&msg))
            bIdle = TRUE;
    }
}

// Keyboard and mouse messages, and any message aimed at a window, are offered up the parent chain
// as far as the main window; other thread messages are left alone.
BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST ||
        pMsg->message >= WM_MOUSEFIRST && pMsg->message <= WM_MOUSELAST || pMsg->hwnd != NULL)
    {
        CWnd* pMainWnd = AfxGetMainWnd();
        HWND hWndStop = pMainWnd != NULL ? pMainWnd->m_hWnd : NULL;
        if (CWnd::WalkPreTranslateTree(hWndStop, pMsg))
            return TRUE;
        // A modeless dialog or window outside the main window's tree.
        if (pMainWnd != NULL && pMsg->hwnd != NULL && !::IsChild(hWndStop, pMsg->hwnd) &&
            pMsg->hwnd != hWndStop)
        {
            // A window outside the main window's tree, such as a modeless dialog, gives the main
            // window one extra chance at its message.
            CWnd* pTop = CWnd::FromHandlePermanent(hWndStop);
            if (pTop != NULL && pTop->PreTranslateMessage(pMsg))
                return TRUE;
        }
    }
    return FALSE;
}

// ---------------------------------------------------------------- helpers

CWnd* CWnd::GetTopLevelParent() const
{
    // Climbs while the window has the child style; the first non-child is returned, possibly as a
    // temporary wrapper.
    HWND hWnd = m_hWnd;
    while (hWnd != NULL && (GetWindowLongPtr(hWnd, GWL_STYLE) & WS_CHILD))
        hWnd = ::GetParent(hWnd);
    return FromHandle(hWnd);
}

// Falls back to the main window when pParent is NULL or has no window.
CWnd* CWnd::GetSafeOwner(CWnd* pParent)
{
    CWnd* pWnd = pParent != NULL && pParent->m_hWnd != NULL ? pParent : AfxGetMainWnd();
    HWND hTop = pWnd != NULL ? pWnd->GetTopLevelParent()->GetSafeHwnd() : NULL;
    // A modal dialog up over the window owns what comes next, so that
    // closing that leaves the window disabled behind the dialog.
    return FromHandle(hTop != NULL ? ::GetLastActivePopup(hTop) : NULL);
}

// Returns FALSE when no bit changes. For example, removing WS_BORDER from a style without it does
// nothing. A non-zero nFlags also sends a frame-change SetWindowPos so that the non-client area is
// recomputed.
BOOL CWnd::ModifyStyle(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = GetStyle();
    DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNew)
        return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_STYLE, (LONG_PTR)dwNew);
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | nFlags);
    return TRUE;
}

// Same as ModifyStyle, applied to the extended style.
BOOL CWnd::ModifyStyleEx(DWORD dwRemove, DWORD dwAdd, UINT nFlags)
{
    DWORD dwStyle = GetExStyle();
    DWORD dwNew = (dwStyle & ~dwRemove) | dwAdd;
    if (dwStyle == dwNew)
        return FALSE;
    ::SetWindowLongPtr(m_hWnd, GWL_EXSTYLE, (LONG_PTR)dwNew);
    if (nFlags != 0)
        ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE | SWP_FRAMECHANGED | nFlags);
    return TRUE;
}

// The buffer gets room for the terminating zero, and ReleaseBuffer then sets the string's real
// length.
void CWnd::GetWindowText(CString& rString) const
{
    int n = ::GetWindowTextLength(m_hWnd);
    ::GetWindowText(m_hWnd, rString.GetBuffer(n + 1), n + 1);
    rString.ReleaseBuffer();
}

// The result is empty, with length 0, when no child has that ID.
int CWnd::GetDlgItemText(int nID, CString& rString) const
{
    HWND hWnd = ::GetDlgItem(m_hWnd, nID);
    rString = TEXT("");
    if (hWnd != NULL)
        FromHandle(hWnd)->GetWindowText(rString);
    return rString.GetLength();
}

// ---------------------------------------------------------------- scroll bars

namespace
{
// The window and bar code that a scroll call on pWnd's nBar addresses: a
// scroll bar control named by GetScrollBarCtrl (as SB_CTL), else the
// window's own bar.
HWND ScrollTarget(const CWnd* pWnd, int& nBar)
{
    // Only SB_HORZ and SB_VERT are redirected; SB_CTL and SB_BOTH go to the window as given.
    if (nBar == SB_HORZ || nBar == SB_VERT)
    {
        if (CScrollBar* pBar = pWnd->GetScrollBarCtrl(nBar))
        {
            nBar = SB_CTL;
            return pBar->m_hWnd;
        }
    }
    return pWnd->m_hWnd;
}
}  // namespace

int CWnd::SetScrollPos(int nBar, int nPos, BOOL bRedraw)
{
    HWND hWnd = ScrollTarget(this, nBar);
    return ::SetScrollPos(hWnd, nBar, nPos, bRedraw);
}

int CWnd::GetScrollPos(int nBar) const
{
    HWND hWnd = ScrollTarget(this, nBar);
    return ::GetScrollPos(hWnd, nBar);
}

void CWnd::SetScrollRange(int nBar, int nMin, int nMax, BOOL bRedraw)
{
    HWND hWnd = ScrollTarget(this, nBar);
    ::SetScrollRange(hWnd, nBar, nMin, nMax, bRedraw);
}

// cbSize is filled in here, so callers need not set it.
BOOL CWnd::SetScrollInfo(int nBar, LPSCROLLINFO lpsi, BOOL bRedraw)
{
    HWND hWnd = ScrollTarget(this, nBar);
    lpsi->cbSize = sizeof(SCROLLINFO);
    return ::SetScrollInfo(hWnd, nBar, lpsi, bRedraw);
}

// Both cbSize and fMask are set from the arguments and overwrite whatever the caller left in lpsi.
BOOL CWnd::GetScrollInfo(int nBar, LPSCROLLINFO lpsi, UINT nMask)
{
    HWND hWnd = ScrollTarget(this, nBar);
    lpsi->cbSize = sizeof(SCROLLINFO);
    lpsi->fMask = nMask;
    return ::GetScrollInfo(hWnd, nBar, lpsi);
}

void CWnd::ShowScrollBar(UINT nBar, BOOL bShow)
{
    int nCode = (int)nBar;
    HWND hWnd = ScrollTarget(this, nCode);
    // A control is shown or hidden as a window; SB_BOTH names both controls.
    if (nCode == SB_CTL)
        ::ShowScrollBar(hWnd, SB_CTL, bShow);
    else if (nCode == SB_BOTH && (GetScrollBarCtrl(SB_HORZ) != NULL || GetScrollBarCtrl(SB_VERT) != NULL))
    {
        // Each half goes through ScrollTarget again, so a side without a control shows or hides
        // the window's own bar.
        ShowScrollBar(SB_HORZ, bShow);
        ShowScrollBar(SB_VERT, bShow);
    }
    else
        ::ShowScrollBar(hWnd, nCode, bShow);
}

// The range is inclusive; the first checked button wins, and 0 means none is checked or the range
// is empty.
int CWnd::GetCheckedRadioButton(int nIDFirst, int nIDLast) const
{
    for (int nID = nIDFirst; nID <= nIDLast; ++nID)
    {
        if (::IsDlgButtonChecked(m_hWnd, nID))
            return nID;
    }
    return 0;
}

// WM_SETFONT hands the control the handle itself, so the CFont must live as long as the control
// uses it.
void CWnd::SetFont(CFont* pFont, BOOL bRedraw)
{
    ::SendMessage(m_hWnd, WM_SETFONT, (WPARAM)pFont->GetSafeHandle(), bRedraw);
}

// The wrapper comes from the GDI map and may be temporary.
CFont* CWnd::GetFont() const
{
    return CFont::FromHandle((HFONT)::SendMessage(m_hWnd, WM_GETFONT, 0, 0));
}

// Does nothing when this window, or a window containing it, is already active.
void CWnd::ActivateTopParent()
{
    HWND hActive = ::GetActiveWindow();
    if (hActive == m_hWnd || (hActive != NULL && ::IsChild(hActive, m_hWnd)))
        return;
    // Up through parents and owners.
    HWND hTop = m_hWnd;
    while (::GetParent(hTop) != NULL)
        hTop = ::GetParent(hTop);
    ::SetActiveWindow(hTop);
}

// Centres on the alternate owner if given, otherwise on the parent for a child or the owner for a
// top-level window, otherwise on the work area.
void CWnd::CenterWindow(CWnd* pAlternateOwner)
{
    HWND hWndCenter = pAlternateOwner != NULL ? pAlternateOwner->m_hWnd
                      : (GetStyle() & WS_CHILD) ? ::GetParent(m_hWnd)
                                                : ::GetWindow(m_hWnd, GW_OWNER);
    CRect rcArea;
    // A child is positioned in its parent's client coordinates, so the parent's client rectangle
    // is used; others use screen rectangles.
    if (hWndCenter != NULL && !(GetStyle() & WS_CHILD))
        ::GetWindowRect(hWndCenter, &rcArea);
    else if (hWndCenter != NULL)
        ::GetClientRect(hWndCenter, &rcArea);
    else
        ::SystemParametersInfo(SPI_GETWORKAREA, 0, &rcArea, 0);
    CRect rc;
    GetWindowRect(&rc);
    // For example, an area spanning 0 to 800 with a window 200 wide gives x = 0 + (800 - 200) / 2
    // = 300.
    int x = rcArea.left + (rcArea.Width() - rc.Width()) / 2;
    int y = rcArea.top + (rcArea.Height() - rc.Height()) / 2;
    ::SetWindowPos(m_hWnd, NULL, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

// Grows a client rectangle to the window rectangle for the current styles, assuming no menu bar.
void CWnd::CalcWindowRect(LPRECT lpClientRect, UINT)
{
    ::AdjustWindowRectEx(lpClientRect, GetStyle(), FALSE, GetExStyle());
}

// Each DC obtained here must be given back with ReleaseDC.
CDC* CWnd::GetDC()
{
    return CDC::FromHandle(::GetDC(m_hWnd));
}

CDC* CWnd::GetWindowDC()
{
    return CDC::FromHandle(::GetWindowDC(m_hWnd));
}

int CWnd::ReleaseDC(CDC* pDC)
{
    return ::ReleaseDC(m_hWnd, pDC->GetSafeHdc());
}

CMenu* CWnd::GetMenu() const
{
    return CMenu::FromHandle(::GetMenu(m_hWnd));
}

BOOL CWnd::SetMenu(CMenu* pMenu)
{
    return ::SetMenu(m_hWnd, pMenu->GetSafeHmenu());
}

CMenu* CWnd::GetSystemMenu(BOOL bRevert) const
{
    return CMenu::FromHandle(::GetSystemMenu(m_hWnd, bRevert));
}

// With an application object the message goes through its DoMessageBox; otherwise the window's own
// message box shows, with the caption.
int CWnd::MessageBox(LPCTSTR lpszText, LPCTSTR lpszCaption, UINT nType)
{
    if (lpszCaption == NULL && AfxGetApp() != NULL)
        lpszCaption = AfxGetApp()->m_pszAppName;
    (void)lpszCaption;
    return AfxGetApp() != NULL ? AfxGetApp()->DoMessageBox(lpszText, nType, 0)
                               : ::MessageBox(m_hWnd, lpszText, lpszCaption, nType);
}

// Messages are sent, not posted, to each direct child in z-order. With bDeep the walk descends
// only into children that have children of their own.
void CWnd::SendMessageToDescendants(UINT message, WPARAM wParam, LPARAM lParam, BOOL bDeep)
{
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        ::SendMessage(hChild, message, wParam, lParam);
        // The recursion uses FromHandle, so unattached children are reached through temporary
        // wrappers.
        if (bDeep && ::GetTopWindow(hChild) != NULL)
            FromHandle(hChild)->SendMessageToDescendants(message, wParam, lParam, TRUE);
    }
}

// One CCmdUI is reused for every child. m_pMenu stays NULL, so Enable and SetCheck act on the
// control.
void CWnd::UpdateDialogControls(CCmdTarget* pTarget, BOOL bDisableIfNoHndler)
{
    CCmdUI state;
    for (HWND hChild = ::GetTopWindow(m_hWnd); hChild != NULL; hChild = ::GetWindow(hChild, GW_HWNDNEXT))
    {
        state.m_nID = ::GetDlgCtrlID(hChild);
        state.m_pOther = FromHandle(hChild);
        // Buttons without a command handler stay as they are.
        BOOL bDisable = bDisableIfNoHndler && (state.m_pOther->SendMessage(WM_GETDLGCODE) & DLGC_BUTTON) &&
                        ((GetWindowLongPtr(hChild, GWL_STYLE) & 0x0F) == BS_PUSHBUTTON ||
                         (GetWindowLongPtr(hChild, GWL_STYLE) & 0x0F) == BS_DEFPUSHBUTTON);
        // Only push buttons and default push buttons, checked on the low four style bits, are
        // disabled for lack of a handler.
        state.DoUpdate(pTarget, bDisable);
    }
}

// ---------------------------------------------------------------- handlers

int CWnd::OnCreate(LPCREATESTRUCT) { return (int)Default(); }
// Each default handler replays the message in msgCur, so a derived override that calls the base
// gets default processing of the original wParam and lParam, not of the arguments it passes.
void CWnd::OnDestroy() { Default(); }
void CWnd::OnNcDestroy() { Default(); }
void CWnd::OnClose() { Default(); }
void CWnd::OnPaint() { Default(); }
BOOL CWnd::OnEraseBkgnd(CDC*) { return (BOOL)Default(); }
void CWnd::OnSize(UINT, int, int) { Default(); }
void CWnd::OnMove(int, int) { Default(); }
void CWnd::OnShowWindow(BOOL, UINT) { Default(); }
void CWnd::OnTimer(UINT_PTR) { Default(); }
void CWnd::OnLButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnLButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnLButtonDblClk(UINT, CPoint) { Default(); }
void CWnd::OnRButtonDown(UINT, CPoint) { Default(); }
void CWnd::OnRButtonUp(UINT, CPoint) { Default(); }
void CWnd::OnMouseMove(UINT, CPoint) { Default(); }
BOOL CWnd::OnMouseWheel(UINT, short, CPoint) { return (BOOL)Default(); }
void CWnd::OnKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnKeyUp(UINT, UINT, UINT) { Default(); }
void CWnd::OnChar(UINT, UINT, UINT) { Default(); }
void CWnd::OnSysKeyDown(UINT, UINT, UINT) { Default(); }
void CWnd::OnSetFocus(CWnd*) { Default(); }
void CWnd::OnKillFocus(CWnd*) { Default(); }
void CWnd::OnContextMenu(CWnd*, CPoint) { Default(); }
void CWnd::OnHScroll(UINT, UINT, CScrollBar*) { Default(); }
void CWnd::OnVScroll(UINT, UINT, CScrollBar*) { Default(); }
BOOL CWnd::OnSetCursor(CWnd*, UINT, UINT) { return (BOOL)Default(); }
UINT CWnd::OnGetDlgCode() { return (UINT)Default(); }
void CWnd::OnDrawItem(int, LPDRAWITEMSTRUCT) { Default(); }
void CWnd::OnMeasureItem(int, LPMEASUREITEMSTRUCT) { Default(); }
HBRUSH CWnd::OnCtlColor(CDC*, CWnd*, UINT) { return (HBRUSH)Default(); }
void CWnd::OnMenuSelect(UINT, UINT, HMENU) { Default(); }
int CWnd::OnMouseActivate(CWnd*, UINT, UINT) { return (int)Default(); }
void CWnd::OnActivate(UINT, CWnd*, BOOL) { Default(); }
void CWnd::OnCancelMode() { Default(); }
void CWnd::OnCaptureChanged(CWnd*) { Default(); }
void CWnd::OnSysColorChange() { Default(); }
void CWnd::OnSettingChange(UINT, LPCTSTR) { Default(); }
LRESULT CWnd::OnNcHitTest(CPoint) { return Default(); }
void CWnd::OnNcPaint() { Default(); }
void CWnd::OnNcCalcSize(BOOL, NCCALCSIZE_PARAMS*) { Default(); }
void CWnd::OnGetMinMaxInfo(MINMAXINFO*) { Default(); }
void CWnd::OnWindowPosChanging(WINDOWPOS*) { Default(); }
void CWnd::OnWindowPosChanged(WINDOWPOS*) { Default(); }
void CWnd::OnSysCommand(UINT, LPARAM) { Default(); }
void CWnd::OnDropFiles(HDROP) { Default(); }
void CWnd::OnEnable(BOOL) { Default(); }
void CWnd::OnEnterIdle(UINT, CWnd*) { Default(); }

// Runs the update handlers of the popup's items against this window, so
// that the popup shows each command enabled, checked and named as its
// handler says. Items without any handler are disabled; the entries an MDI
// client lists for its children (from AFX_IDM_FIRST_MDICHILD) are its own.
// System menus are left as the system keeps them: a maximised MDI child's
// icon on the menu bar drops that child's system menu as an ordinary popup,
// known by holding system commands (from SC_SIZE up) and nothing else.
static bool HoldsOnlySystemCommands(HMENU hMenu)
{
    int count = ::GetMenuItemCount(hMenu);
    for (int i = 0; i < count; ++i)
    {
        UINT id = ::GetMenuItemID(hMenu, i);  // 0: a separator; (UINT)-1: a submenu
        if (id != 0 && (id == (UINT)-1 || id < SC_SIZE))
            return false;
    }
    // Separators are ignored, and an empty menu returns false, so it is still updated like an
    // ordinary popup.
    return count > 0;
}

void CWnd::OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
{
    if (bSysMenu || pPopupMenu == NULL || HoldsOnlySystemCommands(pPopupMenu->m_hMenu))
        return;
    CCmdUI state;
    state.m_pMenu = pPopupMenu;
    // m_nIndexMax is refreshed after each item, because an update handler may insert or delete
    // menu items.
    state.m_nIndexMax = pPopupMenu->GetMenuItemCount();
    for (state.m_nIndex = 0; state.m_nIndex < state.m_nIndexMax; ++state.m_nIndex)
    {
        state.m_nID = pPopupMenu->GetMenuItemID(state.m_nIndex);
        // IDs at or above AFX_IDM_FIRST_MDICHILD are skipped, except (UINT)-1, which marks a popup
        // item.
        if (state.m_nID == 0 || (state.m_nID >= AFX_IDM_FIRST_MDICHILD && state.m_nID != (UINT)-1))
            continue;  // a separator or an MDI child's entry
        state.m_pSubMenu = NULL;
        if (state.m_nID == (UINT)-1)
        {
            // A popup item: it takes the state of its first command.
            state.m_pSubMenu = pPopupMenu->GetSubMenu(state.m_nIndex);
            // The popup is skipped when its first item is a separator (ID 0) or another popup
            // ((UINT)-1).
            if (state.m_pSubMenu == NULL || (state.m_nID = state.m_pSubMenu->GetMenuItemID(0)) == 0 ||
                state.m_nID == (UINT)-1)
                continue;
            // FALSE: popup items are never disabled merely for lacking a handler.
            state.DoUpdate(this, FALSE);
        }
        else
        {
            state.DoUpdate(this, TRUE);
        }
        // An update handler may have added or removed items.
        UINT nCount = pPopupMenu->GetMenuItemCount();
        // After items are removed, the index moves back by the number removed and then past any
        // items still carrying this ID. For example, with 5 items, index 3 and 2 removed, the
        // index becomes 1 before that skip.
        if (nCount < state.m_nIndexMax)
        {
            state.m_nIndex -= state.m_nIndexMax - nCount;
            while (state.m_nIndex < nCount && pPopupMenu->GetMenuItemID(state.m_nIndex) == state.m_nID)
                ++state.m_nIndex;
        }
        state.m_nIndexMax = nCount;
    }
}

// ---------------------------------------------------------------- classes

LPCTSTR AfxRegisterWndClass(UINT nClassStyle, HCURSOR hCursor, HBRUSH hbrBackground, HICON hIcon)
{
    // The name is built from the instance and all four arguments, so equal arguments give the same
    // class. The returned pointer points into this static list.
    static CStringArray names;
    CString name;
    name.Format(TEXT("Vantorel:%p:%x:%p:%p:%p"), (void*)AfxGetInstanceHandle(), nClassStyle,
                (void*)hCursor, (void*)hbrBackground, (void*)hIcon);
    for (int i = 0; i < names.GetSize(); ++i)
    {
        if (names[i] == name)
            return names[i];
    }
    WNDCLASS wc = {};
    wc.style = nClassStyle;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hCursor = hCursor;
    wc.hbrBackground = hbrBackground;
    wc.hIcon = hIcon;
    wc.lpszClassName = name;
    WNDCLASS existing;
    // A class already registered under the name is reused; NULL is returned only when registration
    // fails. Its procedure is DefWindowProc until the create hook subclasses each window to
    // AfxWndProc.
    if (!::GetClassInfo(wc.hInstance, name, &existing) && !::RegisterClass(&wc))
        return NULL;
    names.Add(name);
    return names[names.GetSize() - 1];
}

// ---------------------------------------------------------------- dialog data

BOOL CWnd::UpdateData(BOOL bSaveAndValidate)
{
    // A CUserException from DoDataExchange is deleted and gives FALSE; any other exception
    // propagates.
    CDataExchange dx(this, bSaveAndValidate);
    try
    {
        DoDataExchange(&dx);
    }
    catch (CUserException* e)
    {
        e->Delete();
        return FALSE;
    }
    return TRUE;
}

BOOL CWnd::ExecuteDlgInit(LPCTSTR lpszResourceName)
{
    if (lpszResourceName == NULL)
        return TRUE;
    HINSTANCE hInst = AfxGetResourceHandle();
    // A missing init resource is not an error: the dialog simply has no data to add.
    HRSRC hResource = ::FindResource(hInst, lpszResourceName, MAKEINTRESOURCE(240));
    if (hResource == NULL)
        return TRUE;  // a dialog without init data
    HGLOBAL hData = ::LoadResource(hInst, hResource);
    return hData != NULL && ExecuteDlgInit(::LockResource(hData));
}

// Each record is a WORD control ID, a WORD message and a DWORD length, followed by that many bytes
// of text; a control ID of 0 ends the list.
BOOL CWnd::ExecuteDlgInit(LPVOID lpResource)
{
    if (lpResource == NULL)
        return TRUE;
    const BYTE* p = (const BYTE*)lpResource;
    BOOL bSuccess = TRUE;
    for (;;)
    {
        WORD nIDC;
        memcpy(&nIDC, p, sizeof(WORD));
        if (nIDC == 0)
            break;
        WORD nMsg;
        DWORD dwLen;
        memcpy(&nMsg, p + 2, sizeof(WORD));
        memcpy(&dwLen, p + 4, sizeof(DWORD));
        const char* pszText = (const char*)(p + 8);
        // Records hold the 16-bit numbers of the add-string messages or the 32-bit ones.
        UINT nMessage = nMsg == 0x0403 ? CB_ADDSTRING : nMsg == 0x0401 ? LB_ADDSTRING : nMsg;
        // Only add-string records are applied; other messages are skipped by length.
        if (nMessage == CB_ADDSTRING || nMessage == LB_ADDSTRING)
        {
            // A trailing zero counted in the length is left out. For example, length 4 holding
            // "abc" plus its zero gives a three-character string.
            CString text(pszText, dwLen > 0 && pszText[dwLen - 1] == '\0' ? (int)dwLen - 1 : (int)dwLen);
            LRESULT r = ::SendDlgItemMessage(m_hWnd, nIDC, nMessage, 0, (LPARAM)(LPCTSTR)text);
            if (r == CB_ERR || r == CB_ERRSPACE)
                bSuccess = FALSE;
        }
        // A failed add marks the result FALSE but does not stop the remaining records.
        p += 8 + dwLen;
    }
    return bSuccess;
}
