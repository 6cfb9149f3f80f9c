/*
 * Wraps the system property sheet. Each CPropertyPage fills a PROPSHEETPAGE whose lParam is the
 * page object, so PageProc and PageCallback find it, and turns PSN_ notifications into virtual
 * calls whose answers go back through DWLP_MSGRESULT. CPropertySheet keeps its pages in m_pages
 * and always creates the system sheet modeless; DoModal disables the owner and waits until the
 * sheet has no current page or EndDialog clears m_bModal. Before the window exists the start page
 * and title live in m_psh, afterwards they go out as PSM_ messages. Each page's m_pSheet points
 * back to its sheet and is cleared on removal or when the sheet is destroyed.
 */
#include "handlemap.h"

IMPLEMENT_DYNAMIC(CPropertyPage, CDialog)
IMPLEMENT_DYNAMIC(CPropertySheet, CWnd)

// ---------------------------------------------------------------- pages

CPropertyPage::CPropertyPage() : m_psp(), m_pSheet(NULL), m_bModified(FALSE), m_hPage(NULL)
{
}

CPropertyPage::CPropertyPage(UINT nIDTemplate, UINT nIDCaption) : CPropertyPage()
{
    Construct(nIDTemplate, nIDCaption);
}

CPropertyPage::CPropertyPage(LPCTSTR lpszTemplateName, UINT nIDCaption) : CPropertyPage()
{
    Construct(lpszTemplateName, nIDCaption);
}

CPropertyPage::~CPropertyPage()
{
    // A page still listed in a sheet leaves its handle alone here; only a page with no sheet
    // destroys it.
    if (m_hPage != NULL && m_pSheet == NULL)
        ::DestroyPropertySheetPage(m_hPage);
}

void CPropertyPage::Construct(UINT nIDTemplate, UINT nIDCaption)
{
    Construct(MAKEINTRESOURCE(nIDTemplate), nIDCaption);
    // The numeric id doubles as the help id; the string form leaves m_nIDHelp unchanged.
    m_nIDHelp = nIDTemplate;
}

void CPropertyPage::Construct(LPCTSTR lpszTemplateName, UINT nIDCaption)
{
    m_lpszTemplateName = lpszTemplateName;
    // A zero caption id keeps any earlier caption.
    if (nIDCaption != 0)
        m_strCaption.LoadString(nIDCaption);
}

void CPropertyPage::ConstructIndirect(LPCDLGTEMPLATE lpTemplate, UINT nIDCaption)
{
    m_lpDialogTemplate = lpTemplate;
    if (nIDCaption != 0)
        m_strCaption.LoadString(nIDCaption);
}

HPROPSHEETPAGE CPropertyPage::CreatePageHandle()
{
    // The handle is made once and reused until PSPCB_RELEASE clears it in PageCallback.
    if (m_hPage != NULL)
        return m_hPage;
    m_psp.dwSize = sizeof(m_psp);
    // PSP_USECALLBACK is what makes the system call PageCallback, which is how m_hPage learns its
    // handle is gone.
    m_psp.dwFlags |= PSP_USECALLBACK;
    m_psp.hInstance = AfxGetResourceHandle();
    // An in-memory template wins over a resource name when both are set.
    if (m_lpDialogTemplate != NULL)
    {
        m_psp.dwFlags |= PSP_DLGINDIRECT;
        m_psp.pResource = m_lpDialogTemplate;
    }
    else
        m_psp.pszTemplate = m_lpszTemplateName;
    m_psp.pfnDlgProc = PageProc;
    // The system hands this structure back at WM_INITDIALOG and PSPCB_RELEASE, and both callbacks
    // read the page object from lParam.
    m_psp.lParam = (LPARAM)this;
    m_psp.pfnCallback = PageCallback;
    if (!m_strCaption.IsEmpty())
    {
        m_psp.dwFlags |= PSP_USETITLE;
        m_psp.pszTitle = m_strCaption;
    }
    m_hPage = ::CreatePropertySheetPage(&m_psp);
    return m_hPage;
}

UINT CALLBACK CPropertyPage::PageCallback(HWND, UINT message, LPPROPSHEETPAGE ppsp)
{
    // The system destroys a removed page's handle: forget it.
    if (message == PSPCB_RELEASE && ppsp != NULL && ppsp->lParam != 0)
        reinterpret_cast<CPropertyPage*>(ppsp->lParam)->m_hPage = NULL;
    return TRUE;
}

INT_PTR CALLBACK CPropertyPage::PageProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // A multi-line edit moves on by Tab by asking its dialog, the page, for
    // the next control: the sheet answers, so that the focus leaves the page
    // for the sheet's buttons as it does from any other control.
    if (message == WM_NEXTDLGCTL && LOWORD(lParam) == 0)
    {
        ::SendMessage(::GetParent(hWnd), WM_NEXTDLGCTL, wParam, lParam);
        return TRUE;
    }
    // Every other message returns FALSE so the dialog manager does its default work.
    if (message != WM_INITDIALOG)
        return FALSE;
    CPropertyPage* pPage = reinterpret_cast<CPropertyPage*>(((LPPROPSHEETPAGE)lParam)->lParam);
    // A page not yet attached subclasses the system-made window here, so later messages reach the
    // C++ object.
    if (pPage->m_hWnd == NULL)
        pPage->SubclassWindow(hWnd);
    // The return value tells the dialog manager whether to set the default focus.
    return pPage->OnInitDialog();
}

void CPropertyPage::SetModified(BOOL bChanged)
{
    m_bModified = bChanged;
    // Before the page has a window only the flag changes and no message is sent.
    if (m_hWnd == NULL)
        return;
    // The page's parent is the sheet window, which enables or disables its Apply button from these
    // messages.
    HWND hWndSheet = ::GetParent(m_hWnd);
    ::SendMessage(hWndSheet, bChanged ? PSM_CHANGED : PSM_UNCHANGED, (WPARAM)m_hWnd, 0);
}

BOOL CPropertyPage::OnSetActive()
{
    return TRUE;
}

BOOL CPropertyPage::OnKillActive()
{
    // Leaving a page runs its data exchange; a failure keeps the page active through the
    // PSN_KILLACTIVE answer below.
    return UpdateData(TRUE);
}

BOOL CPropertyPage::OnApply()
{
    // Apply accepts the page through OnOK, which clears m_bModified.
    OnOK();
    return TRUE;
}

void CPropertyPage::OnReset()
{
    OnCancel();
}

BOOL CPropertyPage::OnQueryCancel()
{
    return TRUE;
}

LRESULT CPropertyPage::OnWizardBack()
{
    return 0;
}

LRESULT CPropertyPage::OnWizardNext()
{
    return 0;
}

BOOL CPropertyPage::OnWizardFinish()
{
    return TRUE;
}

void CPropertyPage::OnOK()
{
    m_bModified = FALSE;
}

void CPropertyPage::OnCancel()
{
}

BOOL CPropertyPage::PreTranslateMessage(MSG* pMsg)
{
    // A page inside a live sheet skips CDialog's dialog-message handling and leaves keys to the
    // sheet's PreTranslateMessage; a page on its own behaves as a dialog.
    if (m_pSheet != NULL && m_pSheet->m_hWnd != NULL)
        return CWnd::PreTranslateMessage(pMsg);
    return CDialog::PreTranslateMessage(pMsg);
}

BOOL CPropertyPage::OnNotify(WPARAM wParam, LPARAM lParam, LRESULT* pResult)
{
    NMHDR* pNMHDR = (NMHDR*)lParam;
    // PSN_ codes run downward from PSN_FIRST to PSN_LAST, so anything outside that band is an
    // ordinary notification.
    if (pNMHDR->code > PSN_FIRST || pNMHDR->code < PSN_LAST)
        return CDialog::OnNotify(wParam, lParam, pResult);
    LRESULT lResult = 0;
    switch (pNMHDR->code)
    {
    case PSN_SETACTIVE:
        // Returning -1 keeps the sheet from showing this page.
        lResult = OnSetActive() ? 0 : -1;
        break;
    case PSN_KILLACTIVE:
        // Nonzero keeps the page active, so a successful OnKillActive answers 0.
        lResult = !OnKillActive();
        break;
    case PSN_APPLY:
        // PSNRET_INVALID_NOCHANGEPAGE keeps the sheet open on this page; only an accepted Apply
        // records IDOK as the sheet's result.
        lResult = OnApply() ? PSNRET_NOERROR : PSNRET_INVALID_NOCHANGEPAGE;
        if (lResult == PSNRET_NOERROR && m_pSheet != NULL)
            m_pSheet->m_nModalResult = IDOK;
        break;
    case PSN_RESET:
        OnReset();
        break;
    case PSN_QUERYCANCEL:
        // Nonzero stops the cancel.
        lResult = !OnQueryCancel();
        break;
    case PSN_WIZBACK:
        // As the system reads this answer, 0 moves to the adjacent page, -1 stays, and a template
        // id jumps to that page.
        lResult = OnWizardBack();
        break;
    case PSN_WIZNEXT:
        lResult = OnWizardNext();
        break;
    case PSN_WIZFINISH:
        // Nonzero keeps the wizard open; a finish that goes through makes ID_WIZFINISH the value
        // DoModal returns.
        lResult = !OnWizardFinish();
        if (lResult == 0 && m_pSheet != NULL)
            m_pSheet->m_nModalResult = ID_WIZFINISH;
        break;
    default:
        return CDialog::OnNotify(wParam, lParam, pResult);
    }
    // The sheet reads the answer from the dialog's result slot.
    ::SetWindowLongPtr(m_hWnd, DWLP_MSGRESULT, lResult);
    *pResult = lResult;
    return TRUE;
}

// ---------------------------------------------------------------- sheets

CPropertySheet::CPropertySheet() : m_psh(), m_pParentWnd(NULL), m_nModalResult(IDCANCEL), m_bModal(FALSE)
{
}

CPropertySheet::CPropertySheet(UINT nIDCaption, CWnd* pParentWnd, UINT iSelectPage) : CPropertySheet()
{
    CString caption;
    caption.LoadString(nIDCaption);
    Construct(caption, pParentWnd, iSelectPage);
}

CPropertySheet::CPropertySheet(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage) : CPropertySheet()
{
    Construct(pszCaption, pParentWnd, iSelectPage);
}

CPropertySheet::~CPropertySheet()
{
    // The window goes first; then every listed page loses its back pointer, so a page outliving
    // the sheet does not keep a pointer to it.
    if (m_hWnd != NULL)
        DestroyWindow();
    for (int i = 0; i < m_pages.GetSize(); ++i)
        static_cast<CPropertyPage*>(m_pages[i])->m_pSheet = NULL;
}

void CPropertySheet::Construct(LPCTSTR pszCaption, CWnd* pParentWnd, UINT iSelectPage)
{
    // A null caption becomes empty.
    m_strCaption = pszCaption != NULL ? pszCaption : TEXT("");
    m_pParentWnd = pParentWnd;
    m_psh.nStartPage = iSelectPage;
}

void CPropertySheet::AddPage(CPropertyPage* pPage)
{
    m_pages.Add(pPage);
    // Once the sheet exists the page joins it at once; before that, CreateSheet makes its handle
    // with the rest.
    pPage->m_pSheet = this;
    if (m_hWnd != NULL)
        ::SendMessage(m_hWnd, PSM_ADDPAGE, 0, (LPARAM)pPage->CreatePageHandle());
}

void CPropertySheet::RemovePage(CPropertyPage* pPage)
{
    int nPage = GetPageIndex(pPage);
    if (nPage >= 0)
        RemovePage(nPage);
}

void CPropertySheet::RemovePage(int nPage)
{
    CPropertyPage* pPage = GetPage(nPage);
    if (pPage == NULL)
        return;
    if (m_hWnd != NULL)
        ::SendMessage(m_hWnd, PSM_REMOVEPAGE, nPage, 0);
    pPage->m_pSheet = NULL;
    m_pages.RemoveAt(nPage);
}

int CPropertySheet::GetPageCount() const
{
    return (int)m_pages.GetSize();
}

CPropertyPage* CPropertySheet::GetPage(int nPage) const
{
    // Out of range gives NULL, which RemovePage relies on.
    return nPage >= 0 && nPage < m_pages.GetSize() ? static_cast<CPropertyPage*>(m_pages[nPage]) : NULL;
}

int CPropertySheet::GetPageIndex(CPropertyPage* pPage) const
{
    for (int i = 0; i < m_pages.GetSize(); ++i)
    {
        if (m_pages[i] == pPage)
            return i;
    }
    return -1;
}

CPropertyPage* CPropertySheet::GetActivePage() const
{
    // Before creation the start page stands for the active one.
    if (m_hWnd == NULL)
        return GetPage(m_psh.nStartPage);
    HWND hWndPage = (HWND)::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0);
    // Only a window already attached to a CPropertyPage yields a page; anything else gives NULL.
    return DYNAMIC_DOWNCAST(CPropertyPage, CWnd::FromHandlePermanent(hWndPage));
}

int CPropertySheet::GetActiveIndex() const
{
    if (m_hWnd == NULL)
        return m_psh.nStartPage;
    return GetPageIndex(GetActivePage());
}

BOOL CPropertySheet::SetActivePage(int nPage)
{
    if (m_hWnd == NULL)
    {
        // Stored without a range check, for CreateSheet to pass as nStartPage.
        m_psh.nStartPage = nPage;
        return TRUE;
    }
    return (BOOL)::SendMessage(m_hWnd, PSM_SETCURSEL, nPage, 0);
}

BOOL CPropertySheet::SetActivePage(CPropertyPage* pPage)
{
    int nPage = GetPageIndex(pPage);
    // A page not in this sheet fails without sending anything.
    return nPage >= 0 && SetActivePage(nPage);
}

void CPropertySheet::SetTitle(LPCTSTR lpszText, UINT nStyle)
{
    m_strCaption = lpszText;
    // Only the PSH_PROPTITLE bit of nStyle is kept in the header, so a later creation shows the
    // same style.
    m_psh.dwFlags = (m_psh.dwFlags & ~PSH_PROPTITLE) | (nStyle & PSH_PROPTITLE);
    if (m_hWnd != NULL)
        ::SendMessage(m_hWnd, PSM_SETTITLE, nStyle, (LPARAM)lpszText);
}

void CPropertySheet::SetWizardButtons(DWORD dwFlags)
{
    // Before the sheet exists the buttons are neither sent nor stored.
    if (m_hWnd != NULL)
        ::SendMessage(m_hWnd, PSM_SETWIZBUTTONS, 0, dwFlags);
}

LRESULT CPropertySheet::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
{
    if (message != PSM_SETWIZBUTTONS)
        return CWnd::WindowProc(message, wParam, lParam);
    // The buttons change, sent or posted: the focus on one of them, on the
    // sheet itself or nowhere in the active sheet is kept on a button.
    HWND hBefore = ::GetFocus();
    LRESULT lResult = CWnd::WindowProc(message, wParam, lParam);
    // The focus counts as the sheet's when it is the sheet, when nothing has focus while the sheet
    // is active, or when it sits on a direct child such as a button; focus inside a page has the
    // page as parent and is left alone.
    if (hBefore == m_hWnd || (hBefore == NULL && ::GetActiveWindow() == m_hWnd) ||
        (hBefore != NULL && ::GetParent(hBefore) == m_hWnd))
        KeepFocusOnAButton();
    return lResult;
}

void CPropertySheet::KeepFocusOnAButton()
{
    // A button hidden or disabled under the focus (Next giving way to
    // Finish) leaves the keyboard nowhere, or on the sheet itself: the
    // focus goes to the default button, which the system keeps enabled.
    HWND hFocus = ::GetFocus();
    if (hFocus != NULL && hFocus != m_hWnd && ::IsWindowVisible(hFocus) && ::IsWindowEnabled(hFocus))
        return;
    // DM_GETDEFID gives the default button's id in its low word.
    HWND hDefault = ::GetDlgItem(m_hWnd, LOWORD(::SendMessage(m_hWnd, DM_GETDEFID, 0, 0)));
    // WM_NEXTDLGCTL with lParam TRUE moves the focus to that control the way the dialog manager
    // does.
    if (hDefault != NULL && ::IsWindowVisible(hDefault) && ::IsWindowEnabled(hDefault))
        ::SendMessage(m_hWnd, WM_NEXTDLGCTL, (WPARAM)hDefault, TRUE);
}

void CPropertySheet::SetFinishText(LPCTSTR lpszText)
{
    if (m_hWnd != NULL)
        ::SendMessage(m_hWnd, PSM_SETFINISHTEXT, 0, (LPARAM)lpszText);
}

// The system's Finish button comes without an access letter, where Back
// and Next have theirs: it gets its first letter.
void CPropertySheet::GiveFinishItsLetter()
{
    CWnd* pFinish = GetDlgItem(kFinishButtonID);
    CString text;
    if (pFinish != NULL)
        pFinish->GetWindowText(text);
    // With no Finish button the text stays empty and nothing happens; text already holding an
    // ampersand is kept, so "Finish" becomes "&Finish" only once.
    if (!text.IsEmpty() && text.Find('&') < 0)
        pFinish->SetWindowText(CString(TEXT("&")) + text);
}

int CALLBACK CPropertySheet::SheetCallback(HWND, UINT, LPARAM)
{
    return 0;
}

BOOL CPropertySheet::CreateSheet(CWnd* pParentWnd, BOOL bModal)
{
    INITCOMMONCONTROLSEX icc = { sizeof(icc), ICC_WIN95_CLASSES };
    ::InitCommonControlsEx(&icc);
    int nPages = (int)m_pages.GetSize();
    // At least one slot is allocated, so an empty sheet still passes an array.
    HPROPSHEETPAGE* phPages = new HPROPSHEETPAGE[nPages > 0 ? nPages : 1];
    for (int i = 0; i < nPages; ++i)
        phPages[i] = GetPage(i)->CreatePageHandle();
    m_psh.dwSize = sizeof(m_psh);
    // PSH_MODELESS makes PropertySheet return the window at once; DoModal builds the modal
    // behaviour itself.
    m_psh.dwFlags |= PSH_MODELESS | PSH_USECALLBACK;
    m_psh.hwndParent = pParentWnd->GetSafeHwnd();
    m_psh.hInstance = AfxGetResourceHandle();
    m_psh.pszCaption = m_strCaption;
    m_psh.nPages = nPages;
    m_psh.phpage = phPages;
    m_psh.pfnCallback = SheetCallback;
    // Starts as IDCANCEL; Apply, Finish or EndDialog change it later.
    m_nModalResult = IDCANCEL;
    m_bModal = bModal;
    // The hook around the call lets the new window be attached to this object during creation; if
    // m_hWnd is still NULL afterwards it is subclassed below.
    AfxHookWindowCreate(this);
    HWND hWnd = (HWND)::PropertySheet(&m_psh);
    AfxUnhookWindowCreate();
    // The array is needed only for the call, so it is freed and phpage cleared, leaving no
    // dangling pointer in m_psh.
    delete[] phPages;
    m_psh.phpage = NULL;
    // Both NULL and -1 count as failure.
    if (hWnd == NULL || hWnd == (HWND)-1)
        return FALSE;
    if (m_hWnd == NULL)
        SubclassWindow(hWnd);
    if (IsWizard())
        GiveFinishItsLetter();
    // The rectangles around OnInitDialog show whether an override moved or sized the sheet.
    CRect before, after;
    ::GetWindowRect(hWnd, &before);
    OnInitDialog();
    ::GetWindowRect(hWnd, &after);
    // As a modal dialog: a modal sheet that did not place itself comes up
    // over the middle of its owner.
    if (bModal && before == after)
        CenterWindow();
    return TRUE;
}

BOOL CPropertySheet::Create(CWnd* pParentWnd, DWORD, DWORD)
{
    m_pParentWnd = pParentWnd;
    return CreateSheet(pParentWnd, FALSE);
}

BOOL CPropertySheet::OnInitDialog()
{
    return TRUE;
}

INT_PTR CPropertySheet::DoModal()
{
    CWnd* pOwner = GetSafeOwner(m_pParentWnd);
    HWND hWndOwner = pOwner->GetSafeHwnd();
    // Only an owner that was enabled gets disabled and enabled again, so one already disabled
    // stays that way.
    BOOL bEnableOwner = hWndOwner != NULL && ::IsWindowEnabled(hWndOwner);
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, FALSE);
    if (!CreateSheet(pOwner, TRUE))
    {
        if (bEnableOwner)
            ::EnableWindow(hWndOwner, TRUE);
        return -1;
    }
    RunModalPump();
    m_bModal = FALSE;
    // The owner is enabled again before the sheet is destroyed, so activation can pass back to it.
    if (bEnableOwner)
        ::EnableWindow(hWndOwner, TRUE);
    if (hWndOwner != NULL)
        ::SetActiveWindow(hWndOwner);
    DestroyWindow();
    // IDCANCEL unless Apply, a wizard's Finish or EndDialog set another value.
    return m_nModalResult;
}

BOOL CPropertySheet::ContinueModal()
{
    // The sheet asks to close by having no current page any more.
    return m_bModal && ::SendMessage(m_hWnd, PSM_GETCURRENTPAGEHWND, 0, 0) != 0;
}

void CPropertySheet::EndDialog(int nEndID)
{
    m_nModalResult = nEndID;
    if (m_bModal)
    {
        // Clearing m_bModal makes ContinueModal answer FALSE; the posted WM_NULL gives a loop
        // waiting for messages one to wake on, and DoModal then destroys the window.
        m_bModal = FALSE;
        ::PostMessage(m_hWnd, WM_NULL, 0, 0);
    }
    else
    {
        DestroyWindow();
    }
}

BOOL CPropertySheet::PreTranslateMessage(MSG* pMsg)
{
    if (CWnd::PreTranslateMessage(pMsg))
        return TRUE;
    // Any message for the sheet or a window inside it, pages included, goes through the sheet's
    // own dialog-message handling.
    if (m_hWnd != NULL && (pMsg->hwnd == m_hWnd || ::IsChild(m_hWnd, pMsg->hwnd)))
        return (BOOL)::SendMessage(m_hWnd, PSM_ISDIALOGMESSAGE, 0, (LPARAM)pMsg);
    return FALSE;
}
