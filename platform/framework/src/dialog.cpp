/*
 * Builds dialog windows from a resource or from an in-memory template, both modeless (Create,
 * CreateIndirect) and modal (DoModal), and moves values between dialog controls and members (DDX_
 * and DDV_ functions). Every creation path ends in CreateFromTemplate, whose DialogProc only runs
 * OnInitDialog and centres a modal dialog that did not move itself. DoModal disables the owner,
 * runs RunModalLoop until EndDialog stores m_nModalResult and clears m_bModalRunning, then hides
 * the dialog, re-enables the owner and destroys the window. Each DDX_ function calls PrepareCtrl
 * first, which records the control that CDataExchange::Fail focuses and DDV_MaxChars limits.
 */
#include "handlemap.h"

#include <errno.h>
#include <limits.h>

IMPLEMENT_DYNAMIC(CDialog, CWnd)

CDialog::CDialog()
    : m_lpszTemplateName(NULL), m_nIDHelp(0), m_pParentWnd(NULL), m_lpDialogTemplate(NULL),
      m_nModalResult(-1), m_bModal(FALSE), m_bModalRunning(FALSE)
{
}

CDialog::CDialog(UINT nIDTemplate, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = MAKEINTRESOURCE(nIDTemplate);
    // The template ID doubles as the help ID; the constructor taking a string name leaves it 0.
    m_nIDHelp = nIDTemplate;
    m_pParentWnd = pParentWnd;
}

CDialog::CDialog(LPCTSTR lpszTemplateName, CWnd* pParentWnd) : CDialog()
{
    m_lpszTemplateName = lpszTemplateName;
    m_pParentWnd = pParentWnd;
}

CDialog::~CDialog()
{
    // The window is destroyed with its object, so the HWND does not outlive it.
    if (m_hWnd != NULL)
        DestroyWindow();
}

LPCDLGTEMPLATE CDialog::LoadTemplate() const
{
    // A template given to InitModalIndirect takes precedence over the template name.
    if (m_lpDialogTemplate != NULL)
        return m_lpDialogTemplate;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hResource = ::FindResource(hInst, m_lpszTemplateName, RT_DIALOG);
    HGLOBAL hTemplate = hResource != NULL ? ::LoadResource(hInst, hResource) : NULL;
    // NULL when the resource is missing or fails to load; DoModal turns that into a result of -1.
    return hTemplate != NULL ? (LPCDLGTEMPLATE)::LockResource(hTemplate) : NULL;
}

INT_PTR CALLBACK CDialog::DialogProc(HWND hWnd, UINT message, WPARAM, LPARAM)
{
    // FALSE leaves every other message to the dialog manager's default handling.
    if (message != WM_INITDIALOG)
        return FALSE;
    // Without a CDialog already attached to hWnd, TRUE lets the system set the default focus.
    CDialog* pDlg = DYNAMIC_DOWNCAST(CDialog, CWnd::FromHandlePermanent(hWnd));
    if (pDlg == NULL)
        return TRUE;
    CRect before, after;
    ::GetWindowRect(hWnd, &before);
    BOOL bResult = pDlg->OnInitDialog();
    ::GetWindowRect(hWnd, &after);
    // A modal dialog that did not place itself comes up over the middle of its owner.
    if (pDlg->m_bModal && before == after)
        pDlg->CenterWindow();
    // OnInitDialog's result goes back to the system; FALSE means it set the focus itself.
    return bResult;
}

BOOL CDialog::CreateFromTemplate(LPCDLGTEMPLATE lpTemplate, HWND hWndParent)
{
    return CreateDlgWindow(lpTemplate, hWndParent, AfxGetResourceHandle(), DialogProc);
}

BOOL CDialog::Create(UINT nIDTemplate, CWnd* pParentWnd)
{
    return Create(MAKEINTRESOURCE(nIDTemplate), pParentWnd);
}

BOOL CDialog::Create(LPCTSTR lpszTemplateName, CWnd* pParentWnd)
{
    m_lpszTemplateName = lpszTemplateName;
    // The help ID is taken from an integer template name only when none was set before.
    if (IS_INTRESOURCE(lpszTemplateName) && m_nIDHelp == 0)
        m_nIDHelp = (UINT)(UINT_PTR)lpszTemplateName;
    m_pParentWnd = pParentWnd;
    // The name is set before LoadTemplate, yet a template from an earlier InitModalIndirect still
    // takes precedence.
    return CreateFromTemplate(LoadTemplate(), pParentWnd->GetSafeHwnd());
}

BOOL CDialog::CreateIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    m_pParentWnd = pParentWnd;
    return CreateFromTemplate(lpDialogTemplate, pParentWnd->GetSafeHwnd());
}

BOOL CDialog::InitModalIndirect(LPCDLGTEMPLATE lpDialogTemplate, CWnd* pParentWnd)
{
    // Only stored here; nothing is created until DoModal.
    m_lpDialogTemplate = lpDialogTemplate;
    m_pParentWnd = pParentWnd;
    return TRUE;
}

INT_PTR CDialog::DoModal()
{
    LPCDLGTEMPLATE lpTemplate = LoadTemplate();
    if (lpTemplate == NULL)
        return -1;
    CWnd* pOwner = GetSafeOwner(m_pParentWnd);
    HWND hWndOwner = pOwner->GetSafeHwnd();
    BOOL bEnableOwner = FALSE;
    // Only an owner that was enabled is disabled, and only that one is re-enabled below, so a
    // window disabled by someone else stays disabled.
    if (hWndOwner != NULL && ::IsWindowEnabled(hWndOwner))
    {
        ::EnableWindow(hWndOwner, FALSE);
        bEnableOwner = TRUE;
    }
    m_nModalResult = -1;
    // m_bModal is TRUE only while the window is being created, which is when DialogProc reads it
    // to decide on centring.
    m_bModal = TRUE;
    BOOL bCreated = CreateFromTemplate(lpTemplate, hWndOwner);
    m_bModal = FALSE;
    if (bCreated)
    {
        // An EndDialog call inside OnInitDialog has already set the result with the loop not
        // running, so the loop is skipped.
        if (m_bModalRunning || m_nModalResult == -1)
            RunModalLoop();
        // The dialog is hidden without activating anything before the owner is enabled again.
        if (m_hWnd != NULL)
            ::SetWindowPos(m_hWnd, NULL, 0, 0, 0, 0,
                           SWP_HIDEWINDOW | SWP_NOSIZE | SWP_NOMOVE | SWP_NOACTIVATE | SWP_NOZORDER);
    }
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, TRUE);
    // Activation goes back to the owner if the dialog still holds it.
    if (hWndOwner != NULL && ::GetActiveWindow() == m_hWnd)
        ::SetActiveWindow(hWndOwner);
    DestroyWindow();
    // -1 when the window could not be created or nothing set a result.
    return m_nModalResult;
}

int CDialog::RunModalLoop()
{
    // Set first, so an EndDialog call during the loop posts the wake-up instead of calling
    // ::EndDialog.
    m_bModalRunning = TRUE;
    if (m_hWnd != NULL && !(GetStyle() & WS_VISIBLE))
        ShowWindow(SW_SHOWNORMAL);
    RunModalPump();
    m_bModalRunning = FALSE;
    return m_nModalResult;
}

void CDialog::EndDialog(int nResult)
{
    // The result is stored on both paths, so DoModal returns it either way.
    m_nModalResult = nResult;
    if (m_bModalRunning)
    {
        m_bModalRunning = FALSE;
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);  // wake the loop
    }
    else if (m_hWnd != NULL)
    {
        ::EndDialog(m_hWnd, nResult);
    }
}

BOOL CDialog::OnInitDialog()
{
    // Applies the template's dialog init data, then UpdateData(FALSE) fills the controls from the
    // members.
    ExecuteDlgInit(m_lpszTemplateName);
    UpdateData(FALSE);
    return TRUE;
}

BOOL CDialog::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Only keyboard messages go to IsDialogMessage, which gives Tab, arrow keys, Enter and Escape
    // their dialog meaning.
    if (pMsg->message >= WM_KEYFIRST && pMsg->message <= WM_KEYLAST && m_hWnd != NULL)
        return ::IsDialogMessage(m_hWnd, pMsg);
    return FALSE;
}

BOOL CDialog::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Fallback handling for OK and Cancel when no message map entry took the command.
    if (nCode != CN_COMMAND && nCode != BN_CLICKED)
        return FALSE;
    if (nID == IDOK || nID == IDCANCEL)
    {
        // With pHandlerInfo the caller only asks whether a handler exists, so this dialog is named
        // as the target with no map entry and nothing runs.
        if (pHandlerInfo != NULL)
        {
            pHandlerInfo->pTarget = this;
            pHandlerInfo->pEntry = NULL;
            return TRUE;
        }
        if (nID == IDOK)
            OnOK();
        else
            OnCancel();
        return TRUE;
    }
    return FALSE;
}

void CDialog::OnOK()
{
    // When validation fails the dialog stays open.
    if (!UpdateData(TRUE))
        return;
    EndDialog(IDOK);
}

void CDialog::OnCancel()
{
    EndDialog(IDCANCEL);
}

// ---------------------------------------------------------------- data exchange

HWND CDataExchange::PrepareCtrl(int nIDC)
{
    // Remembered for Fail and DDV_MaxChars, which act on the last prepared control, so a DDV call
    // must follow its DDX call.
    m_idLastControl = nIDC;
    return ::GetDlgItem(m_pDlgWnd->m_hWnd, nIDC);
}

void CDataExchange::Fail()
{
    // Failing matters only while saving; when loading, the call returns and the exchange goes on.
    if (!m_bSaveAndValidate)
        return;
    HWND hWnd = ::GetDlgItem(m_pDlgWnd->m_hWnd, m_idLastControl);
    if (hWnd != NULL)
    {
        ::SetFocus(hWnd);
        ::SendMessage(hWnd, EM_SETSEL, 0, -1);
    }
    // The exception unwinds the rest of the exchange.
    AfxThrowUserException();
}

void DDX_Text(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        CWnd::FromHandle(hWnd)->GetWindowText(value);
    else
        ::SetWindowText(hWnd, value);
}

namespace
{
// Integer fields: a text that is not a number fails the exchange, and so
// does one the field cannot hold, which would be stored as another number.
void DDX_Number(CDataExchange* pDX, int nIDC, long& value, BOOL bSigned)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        CString text;
        CWnd::FromHandle(hWnd)->GetWindowText(text);
        LPCTSTR p = text;
        // Leading spaces are skipped here and trailing ones below, so " 12 " is read as 12.
        while (*p == ' ')
            ++p;
        LPTSTR end = NULL;
        // Cleared so that ERANGE reflects this conversion only.
        errno = 0;
        long n = bSigned ? strtol(p, &end, 10) : (long)strtoul(p, &end, 10);
        const BOOL bBeyond = errno == ERANGE;
        // The characters the conversion used, quoted in the range message.
        CString typed(p, end != NULL ? (int)(end - p) : 0);
        while (end != NULL && *end == ' ')
            ++end;
        // Rejects empty text, trailing characters, and a minus sign for unsigned fields, which
        // strtoul would accept and wrap; e.g. "12a" and, unsigned, "-5" fail.
        if (*p == '\0' || end == NULL || *end != '\0' || (!bSigned && *p == '-'))
        {
            AfxMessageBox(TEXT("Please enter a number."), MB_OK | MB_ICONEXCLAMATION);
            // The exchange is saving here, so Fail throws and the range check below is not
            // reached.
            pDX->Fail();
        }
        if (bBeyond)
        {
            CString message;
            if (bSigned)
                message.Format(TEXT("Please enter a number.\n\n%s is outside the range %ld to %ld."),
                               (LPCTSTR)typed, LONG_MIN, LONG_MAX);
            else
                message.Format(TEXT("Please enter a number.\n\n%s is outside the range 0 to %lu."),
                               (LPCTSTR)typed, ULONG_MAX);
            AfxMessageBox(message, MB_OK | MB_ICONEXCLAMATION);
            pDX->Fail();
        }
        // Stored only when both checks passed.
        value = n;
    }
    else
    {
        TCHAR sz[32];
        // Loading writes the number back with the format that matches its sign.
        wsprintf(sz, bSigned ? TEXT("%ld") : TEXT("%lu"), value);
        ::SetWindowText(hWnd, sz);
    }
}
}  // namespace

void DDX_Text(CDataExchange* pDX, int nIDC, int& value)
{
    long n = value;
    DDX_Number(pDX, nIDC, n, TRUE);
    value = (int)n;
}

void DDX_Text(CDataExchange* pDX, int nIDC, UINT& value)
{
    long n = (long)value;
    DDX_Number(pDX, nIDC, n, FALSE);
    value = (UINT)n;
}

void DDX_Text(CDataExchange* pDX, int nIDC, long& value)
{
    DDX_Number(pDX, nIDC, value, TRUE);
}

void DDX_Check(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        value = (int)::SendMessage(hWnd, BM_GETCHECK, 0, 0);
    else
        ::SendMessage(hWnd, BM_SETCHECK, (WPARAM)value, 0);
}

void DDX_Radio(CDataExchange* pDX, int nIDC, int& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    // -1 remains when no button in the group is checked.
    if (pDX->m_bSaveAndValidate)
        value = -1;
    // The group runs from the first button to the next control with WS_GROUP.
    int nIndex = 0;
    do
    {
        // nIndex counts only radio buttons, so other controls in the group do not shift the
        // numbering: for buttons A, a label, then B, B is index 1.
        if (::SendMessage(hWnd, WM_GETDLGCODE, 0, 0) & DLGC_RADIOBUTTON)
        {
            if (pDX->m_bSaveAndValidate)
            {
                if (::SendMessage(hWnd, BM_GETCHECK, 0, 0) != 0)
                    value = nIndex;
            }
            else
            {
                ::SendMessage(hWnd, BM_SETCHECK, nIndex == value, 0);
            }
            ++nIndex;
        }
        hWnd = ::GetWindow(hWnd, GW_HWNDNEXT);
    } while (hWnd != NULL && !(GetWindowLongPtr(hWnd, GWL_STYLE) & WS_GROUP));
}

void DDX_CBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessage(hWnd, CB_GETCURSEL, 0, 0);
    else
        ::SendMessage(hWnd, CB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_CBString(CDataExchange* pDX, int nIDC, CString& value)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
    {
        CWnd::FromHandle(hWnd)->GetWindowText(value);
    }
    else if (::SendMessage(hWnd, CB_SELECTSTRING, (WPARAM)-1, (LPARAM)(LPCTSTR)value) == CB_ERR)
    {
        ::SetWindowText(hWnd, value);
    }
}

void DDX_LBIndex(CDataExchange* pDX, int nIDC, int& index)
{
    HWND hWnd = pDX->PrepareCtrl(nIDC);
    if (pDX->m_bSaveAndValidate)
        index = (int)::SendMessage(hWnd, LB_GETCURSEL, 0, 0);
    else
        ::SendMessage(hWnd, LB_SETCURSEL, (WPARAM)index, 0);
}

void DDX_Control(CDataExchange* pDX, int nIDC, CWnd& rControl)
{
    // A control already attached is left as it is, so repeated exchanges subclass it only once.
    if (rControl.m_hWnd == NULL)
        rControl.SubclassWindow(pDX->PrepareCtrl(nIDC));
}

void DDV_MaxChars(CDataExchange* pDX, const CString& value, int nChars)
{
    // Saving checks the length; loading sets the edit limit on the last prepared control, so this
    // must follow its DDX_Text.
    if (pDX->m_bSaveAndValidate && value.GetLength() > nChars)
    {
        TCHAR sz[96];
        wsprintf(sz, TEXT("Enter no more than %d characters."), nChars);
        AfxMessageBox(sz, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
    else if (!pDX->m_bSaveAndValidate)
    {
        ::SendDlgItemMessage(pDX->m_pDlgWnd->m_hWnd, pDX->m_idLastControl, EM_LIMITTEXT, nChars, 0);
    }
}

void DDV_MinMaxInt(CDataExchange* pDX, int value, int minVal, int maxVal)
{
    // Checked only when saving; loading does nothing.
    if (pDX->m_bSaveAndValidate && (value < minVal || value > maxVal))
    {
        TCHAR sz[96];
        wsprintf(sz, TEXT("Enter an integer between %d and %d."), minVal, maxVal);
        AfxMessageBox(sz, MB_OK | MB_ICONEXCLAMATION);
        pDX->Fail();
    }
}
