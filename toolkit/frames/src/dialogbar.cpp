/*
 * Builds a dockable bar from a dialog template, reusing SECControlBar's sizing and docking. Create
 * makes the dialog and takes its size as the starting size for every mode. It also records the
 * child rectangles so size-to-fit scaling has a reference. OLE controls are created on
 * WM_INITDIALOG when SetOccDialogInfo has supplied their info beforehand.
 */
#include <frames/dialogbar.h>
#include <frames/dockstate.h>

IMPLEMENT_DYNCREATE(SECDialogBar, SECControlBar)

BEGIN_MESSAGE_MAP(SECDialogBar, SECControlBar)
    ON_MESSAGE(WM_INITDIALOG, OnInitDialog)
END_MESSAGE_MAP()

SECDialogBar::SECDialogBar() : m_sizeDefault(0, 0), m_lpszTemplateName(NULL), m_pOccDialogInfo(NULL)
{
}

// Must be called before Create for OnInitDialog to see the info; always returns TRUE.
BOOL SECDialogBar::SetOccDialogInfo(_AFX_OCC_DIALOG_INFO* pOccDialogInfo)
{
    m_pOccDialogInfo = pOccDialogInfo;
    return TRUE;
}

LRESULT SECDialogBar::OnInitDialog(WPARAM, LPARAM)
{
    Default();
    // Controls are created only when both an OCC manager and dialog info exist; a failure makes
    // the message return FALSE.
    COccManager* pManager = AfxGetApp() != NULL ? AfxGetApp()->m_pOccManager : NULL;
    if (pManager != NULL && m_pOccDialogInfo != NULL &&
        !pManager->CreateDlgControls(this, m_lpszTemplateName, m_pOccDialogInfo))
        return FALSE;
    return TRUE;
}

BOOL SECDialogBar::Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, DWORD dwStyle, DWORD dwExStyle, UINT nID)
{
    m_dwStyle = dwStyle & CBRS_ALL;
    m_dwExStyle = dwExStyle;
    // A derived bar may still refuse the window.
    CREATESTRUCT cs = {};
    cs.style = dwStyle | WS_CHILD;
    cs.hMenu = (HMENU)(UINT_PTR)nID;
    cs.hInstance = AfxGetInstanceHandle();
    cs.hwndParent = pParentWnd->GetSafeHwnd();
    // PreCreateWindow serves only as a veto; cs is not used afterwards.
    if (!PreCreateWindow(cs))
        return FALSE;
    m_dwStyle = dwStyle & CBRS_ALL;

    m_lpszTemplateName = lpszTemplateName;
    if (!CreateDlg(lpszTemplateName, pParentWnd))
        return FALSE;
    SetDlgCtrlID(nID);
    CRect rect;
    GetWindowRect(&rect);
    // The template's window size becomes the default docked and floating size below.
    m_sizeDefault = rect.Size();
    ModifyStyle(WS_CAPTION, WS_CLIPSIBLINGS);
    // A failed DLGINIT destroys the half-built window before returning FALSE.
    if (!ExecuteDlgInit(lpszTemplateName))
    {
        DestroyWindow();
        return FALSE;
    }
    // Recorded after initialization so size-to-fit scales the dialog's final child layout.
    RecordChildRects();
    // Shows or hides the bar according to WS_VISIBLE without moving or resizing it.
    SetWindowPos(NULL, 0, 0, 0, 0,
                 SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE |
                     ((dwStyle & WS_VISIBLE) ? SWP_SHOWWINDOW : SWP_HIDEWINDOW));
    m_szDockHorz = m_szDockVert = m_szFloat = m_sizeDefault;
    return TRUE;
}

void SECDialogBar::OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler)
{
    // Enables or disables the dialog's controls through their command handlers in pTarget.
    UpdateDialogControls(pTarget, bDisableIfNoHndler);
}

void SECDialogBar::GetBarInfo(CControlBarInfo* pInfo)
{
    if (auto* pSEC = dynamic_cast<SECControlBarInfo*>(pInfo))
        pSEC->m_nResourceID = IS_INTRESOURCE(m_lpszTemplateName) ? (UINT)(UINT_PTR)m_lpszTemplateName : 0;
    SECControlBar::GetBarInfo(pInfo);
}
