/*
 * Wraps the system's open/save and find/replace dialogs. CFileDialog fills an OPENFILENAME whose
 * path and title buffers are its own members, shows it modally with DoModal, and splits the chosen
 * path into name, extension and title afterwards. CFindReplaceDialog fills a FINDREPLACE with its
 * own fixed buffers, creates the modeless dialog under a window-creation hook, and stores its own
 * pointer in the structure so GetNotifier can find the object again from a notification's lParam.
 */
#include "handlemap.h"

IMPLEMENT_DYNAMIC(CFileDialog, CDialog)
IMPLEMENT_DYNAMIC(CFindReplaceDialog, CDialog)

// ---------------------------------------------------------------- file dialog

CFileDialog::CFileDialog(BOOL bOpenFileDialog, LPCTSTR lpszDefExt, LPCTSTR lpszFileName, DWORD dwFlags,
                         LPCTSTR lpszFilter, CWnd* pParentWnd)
    : m_ofn(), m_bOpenFileDialog(bOpenFileDialog), m_szFileName(), m_szFileTitle()
{
    m_pParentWnd = pParentWnd;
    // The system reads every buffer below in place, so the pointers stay valid only while this
    // object lives; MAX_PATH counts characters.
    m_ofn.lStructSize = sizeof(m_ofn);
    m_ofn.Flags = dwFlags | OFN_EXPLORER;
    m_ofn.lpstrFile = m_szFileName;
    m_ofn.nMaxFile = MAX_PATH;
    m_ofn.lpstrFileTitle = m_szFileTitle;
    m_ofn.nMaxFileTitle = MAX_PATH;
    if (lpszDefExt != NULL)
    {
        // The extension is kept in a member so the pointer handed to the system outlives the
        // constructor's argument.
        m_strDefExt = lpszDefExt;
        m_ofn.lpstrDefExt = m_strDefExt;
    }
    if (lpszFileName != NULL)
        lstrcpyn(m_szFileName, lpszFileName, MAX_PATH);
    if (lpszFilter != NULL)
    {
        // "Text|*.txt|All|*.*||" becomes the system's NUL-separated list.
        m_strFilter = lpszFilter;
        // The buffer is taken with room for the terminator, and each '|' becomes a NUL in place.
        LPTSTR p = m_strFilter.GetBuffer(m_strFilter.GetLength() + 1);
        for (LPTSTR q = p; *q != '\0'; ++q)
        {
            if (*q == '|')
                *q = '\0';
        }
        // Releasing with the full length keeps the embedded NULs inside the string instead of
        // cutting it at the first one, so "Text|*.txt||" ends in the double NUL that closes the
        // list.
        m_strFilter.ReleaseBuffer(m_strFilter.GetLength());
        m_ofn.lpstrFilter = m_strFilter;
    }
}

// As a modal dialog: the system's file dialog, which places itself at the
// screen's top-left, comes up over the middle of its owner. The hook's
// window is a child of the file dialog.
UINT_PTR CALLBACK CFileDialog::CenteringHook(HWND hWnd, UINT message, WPARAM, LPARAM lParam)
{
    if (message == WM_NOTIFY && reinterpret_cast<LPNMHDR>(lParam)->code == CDN_INITDONE)
    {
        HWND hDialog = ::GetParent(hWnd);
        // The file dialog is centred on its owner window, which is the owner passed in DoModal.
        CWnd::FromHandle(hDialog)->CenterWindow(CWnd::FromHandle(::GetWindow(hDialog, GW_OWNER)));
    }
    // Returning 0 leaves every message, CDN_INITDONE included, to the dialog's default handling.
    return 0;
}

INT_PTR CFileDialog::DoModal()
{
    CWnd* pOwner = GetSafeOwner(m_pParentWnd);
    m_ofn.hwndOwner = pOwner->GetSafeHwnd();
    m_ofn.hInstance = AfxGetResourceHandle();
    // A caller's own hook is left alone, and without an owner there is nothing to centre on.
    if (!(m_ofn.Flags & OFN_ENABLEHOOK) && m_ofn.hwndOwner != NULL)
    {
        // A hooked dialog is resized only when asked to be.
        m_ofn.Flags |= OFN_ENABLEHOOK | OFN_ENABLESIZING;
        m_ofn.lpfnHook = CenteringHook;
    }
    BOOL bResult = m_bOpenFileDialog ? ::GetOpenFileName(&m_ofn) : ::GetSaveFileName(&m_ofn);
    // Both a cancel and a failure of the system call return IDCANCEL.
    return bResult ? IDOK : IDCANCEL;
}

CString CFileDialog::GetFileName() const
{
    CString path = GetPathName();
    // With no backslash ReverseFind gives -1, so Mid(0) returns the whole path; "C:\dir\a.txt"
    // gives "a.txt".
    int nSlash = path.ReverseFind('\\');
    return path.Mid(nSlash + 1);
}

CString CFileDialog::GetFileExt() const
{
    CString name = GetFileName();
    // Only the last dot counts: "archive.tar.gz" gives "gz", and "README" gives an empty string.
    int nDot = name.ReverseFind('.');
    return nDot < 0 ? CString() : name.Mid(nDot + 1);
}

CString CFileDialog::GetFileTitle() const
{
    CString name = GetFileName();
    int nDot = name.ReverseFind('.');
    // "archive.tar.gz" gives "archive.tar"; a name without a dot is returned whole.
    return nDot < 0 ? name : name.Left(nDot);
}

// ---------------------------------------------------------------- find and replace

CFindReplaceDialog::CFindReplaceDialog() : m_fr(), m_szFindWhat(), m_szReplaceWith()
{
    m_fr.lStructSize = sizeof(m_fr);
    m_fr.lpstrFindWhat = m_szFindWhat;
    // The lengths are in characters, not bytes, which is why the byte size is divided by
    // sizeof(TCHAR).
    m_fr.wFindWhatLen = sizeof(m_szFindWhat) / sizeof(TCHAR);
    m_fr.lpstrReplaceWith = m_szReplaceWith;
    m_fr.wReplaceWithLen = sizeof(m_szReplaceWith) / sizeof(TCHAR);
}

BOOL CFindReplaceDialog::Create(BOOL bFindDialogOnly, LPCTSTR lpszFindWhat, LPCTSTR lpszReplaceWith,
                                DWORD dwFlags, CWnd* pParentWnd)
{
    m_fr.Flags = dwFlags;
    // This pointer is what GetNotifier reads back from a notification's FINDREPLACE.
    m_fr.lCustData = (LPARAM)this;
    CWnd* pOwner = pParentWnd != NULL ? pParentWnd : AfxGetMainWnd();
    m_fr.hwndOwner = pOwner->GetSafeHwnd();
    if (lpszFindWhat != NULL)
        lstrcpyn(m_szFindWhat, lpszFindWhat, (int)m_fr.wFindWhatLen);
    if (lpszReplaceWith != NULL)
        lstrcpyn(m_szReplaceWith, lpszReplaceWith, (int)m_fr.wReplaceWithLen);
    // The hook attaches the window that FindText or ReplaceText creates to this object; the
    // success test below checks that the created window is the one now in m_hWnd.
    AfxHookWindowCreate(this);
    HWND hWnd = bFindDialogOnly ? ::FindText(&m_fr) : ::ReplaceText(&m_fr);
    AfxUnhookWindowCreate();
    return hWnd != NULL && m_hWnd == hWnd;
}

CFindReplaceDialog* CFindReplaceDialog::GetNotifier(LPARAM lParam)
{
    return reinterpret_cast<CFindReplaceDialog*>(((LPFINDREPLACE)lParam)->lCustData);
}
