/*
 * Shows a bitmap resource centered on the screen in a popup window that removes and deletes
 * itself. Create loads the bitmap, sizes the window to it, builds the drawn picture and starts the
 * display timer. The window closes when the timer fires, when Close is called or, in timed mode,
 * on a key or mouse press. OnClose stops the timer, re-enables a disabled parent and destroys the
 * window and then the hidden owner. PostNcDestroy then deletes the object, so after a successful
 * Create the object must be heap-allocated and not touched once closed.
 */
#include <frames/splash.h>

IMPLEMENT_DYNAMIC(SECSplashWnd, CWnd)

namespace
{
// The string resource nID, or its English text when the program lacks it.
CString LoadTitle(UINT nID, LPCTSTR lpszDefault)
{
    CString text;
    if (!text.LoadString(nID))
        text = lpszDefault;
    return text;
}

// Any key press and any mouse button press, in the client or the nonclient area, counts as input
// that can close the splash.
bool IsCloseInput(UINT message)
{
    switch (message)
    {
    case WM_KEYDOWN:
    case WM_SYSKEYDOWN:
    case WM_LBUTTONDOWN:
    case WM_RBUTTONDOWN:
    case WM_MBUTTONDOWN:
    case WM_NCLBUTTONDOWN:
    case WM_NCRBUTTONDOWN:
    case WM_NCMBUTTONDOWN:
        return true;
    default:
        return false;
    }
}
}  // namespace

BEGIN_MESSAGE_MAP(SECSplashWnd, CWnd)
    ON_WM_PAINT()
    ON_WM_TIMER()
    ON_WM_CLOSE()
    ON_MESSAGE(WM_QUERYNEWPALETTE, OnQueryNewPalette)
    ON_MESSAGE(WM_PALETTECHANGED, OnPaletteChanged)
END_MESSAGE_MAP()

SECSplashWnd::SECSplashWnd(UINT nBitmapID, UINT nDisplayTime, BOOL bStayUntilClosed, BOOL bTopMost)
    : m_hWndHiddenOwner(NULL), m_hWndParent(NULL), m_bCloseOnInput(TRUE), m_bModal(FALSE), m_nTimerID(0),
      m_bTopMost(bTopMost), m_nHeight(0), m_nWidth(0), m_bStayUntilClosed(bStayUntilClosed),
      m_nDisplayTime(nDisplayTime), m_nBitmapID(nBitmapID), m_bCustomTitle(FALSE), m_bDeleteWithWindow(FALSE)
{
}

BOOL SECSplashWnd::Create(CWnd* pParentWnd, DWORD dwStyle, DWORD dwExStyle)
{
    dwExStyle &= ~WS_EX_TOOLWINDOW;
    if (pParentWnd == NULL)
        pParentWnd = AfxGetThread() != NULL ? AfxGetThread()->m_pMainWnd : NULL;
    HWND hWndOwner = pParentWnd->GetSafeHwnd();
    m_hWndParent = hWndOwner;
    // With no owner, a hidden tool window becomes the owner. An owned window gets no taskbar
    // button unless it has WS_EX_APPWINDOW, which is set only for a custom title. Such a splash is
    // also forced topmost.
    if (hWndOwner == NULL && !m_bCustomTitle)
    {
        m_hWndHiddenOwner = ::CreateWindowEx(WS_EX_TOOLWINDOW, AfxRegisterWndClass(0),
                                             LoadTitle(IDS_SEC_SPLASH_OWNER_TITLE, TEXT("SECSplashWndParent")),
                                             WS_POPUP, 0, 0, 0, 0, NULL, NULL, AfxGetInstanceHandle(), NULL);
        hWndOwner = m_hWndHiddenOwner;
        m_bTopMost = TRUE;
    }

    CBitmap bitmap;
    HINSTANCE hInst = AfxFindResourceHandle(MAKEINTRESOURCE(m_nBitmapID), RT_BITMAP);
    bitmap.Attach(::LoadImage(hInst, MAKEINTRESOURCE(m_nBitmapID), IMAGE_BITMAP, 0, 0, LR_CREATEDIBSECTION));
    BITMAP info = {};
    // If the bitmap fails to load, width and height stay 0 and the window is created with zero
    // size.
    if (bitmap.GetSafeHandle() != NULL && bitmap.GetBitmap(&info))
    {
        m_nWidth = info.bmWidth;
        m_nHeight = info.bmHeight;
    }

    // Centers on the primary screen: a 1920-pixel-wide screen and a 400-pixel bitmap give x = 760.
    int x = (::GetSystemMetrics(SM_CXSCREEN) - m_nWidth) / 2;
    int y = (::GetSystemMetrics(SM_CYSCREEN) - m_nHeight) / 2;
    if (m_bTopMost)
        dwExStyle |= WS_EX_TOPMOST;
    CString title = m_strTitle;
    if (m_bCustomTitle)
        dwExStyle |= WS_EX_APPWINDOW;
    else
        title = LoadTitle(IDS_SEC_SPLASH_TITLE, TEXT("SECSplashWnd"));
    LPCTSTR lpszClass = AfxRegisterWndClass(CS_CLASSDC);
    // The window is created hidden so nothing is drawn before the picture exists. On failure the
    // hidden owner is destroyed and the object is left to its caller.
    if (!CreateEx(dwExStyle, lpszClass, title, dwStyle & ~WS_VISIBLE, x, y, m_nWidth, m_nHeight, hWndOwner, NULL))
    {
        if (m_hWndHiddenOwner != NULL)
            ::DestroyWindow(m_hWndHiddenOwner);
        m_hWndHiddenOwner = NULL;
        return FALSE;
    }
    m_bDeleteWithWindow = TRUE;
    if (bitmap.GetSafeHandle() != NULL)
    {
        CClientDC dc(this);
        m_picture.CreateFromBitmap(&dc, &bitmap);
    }
    RealizePicturePalette(FALSE);
    // SetTimer returns the ID that OnTimer and OnClose compare against. With bStayUntilClosed no
    // timer runs, and only Close or SetDisplayTime ends the display.
    if (!m_bStayUntilClosed)
        m_nTimerID = SetTimer(SEC_SPLASH_TIMER, m_nDisplayTime);
    if (dwStyle & WS_VISIBLE)
    {
        ShowWindow(SW_SHOW);
        UpdateWindow();
    }
    return TRUE;
}

void SECSplashWnd::SetTitle(LPCTSTR lpszTitle)
{
    m_bCustomTitle = TRUE;
    m_strTitle = lpszTitle;
}

void SECSplashWnd::Close()
{
    SendMessage(WM_CLOSE);
}

void SECSplashWnd::RestartTimer()
{
    SetDisplayTime(m_nDisplayTime);
}

// SetTimer with the same ID replaces a running timer, so the countdown starts over. Clearing
// bStayUntilClosed also turns on closing on input.
BOOL SECSplashWnd::SetDisplayTime(UINT nMilliseconds)
{
    m_nDisplayTime = nMilliseconds;
    m_nTimerID = SetTimer(SEC_SPLASH_TIMER, nMilliseconds);
    m_bStayUntilClosed = FALSE;
    return TRUE;
}

void SECSplashWnd::SetModal(BOOL bModal)
{
    // Does nothing before Create, since m_hWndParent is only set there, or when no parent window
    // was found.
    if (m_hWndParent == NULL)
        return;
    m_bModal = bModal;
    ::EnableWindow(m_hWndParent, !bModal);
    if (m_hWnd != NULL)
        EnableWindow(TRUE);
}

void SECSplashWnd::SetTopMost(BOOL bTopMost)
{
    m_bTopMost = bTopMost;
    if (m_hWnd != NULL)
        ::SetWindowPos(m_hWnd, bTopMost ? HWND_TOPMOST : HWND_NOTOPMOST, 0, 0, 0, 0,
                       SWP_NOSIZE | SWP_NOMOVE | SWP_FRAMECHANGED | SWP_NOACTIVATE);
}

void SECSplashWnd::SetCloseOnInput(BOOL bCloseOnInput)
{
    m_bCloseOnInput = bCloseOnInput;
}

void SECSplashWnd::PaintOverlay(CDC*, const CRect&)
{
}

// Acts only in timed mode with close-on-input on. The close is posted rather than sent, so the
// object is not deleted while this call still runs. Returning TRUE stops the input from being
// handled further.
BOOL SECSplashWnd::PreTranslateMessage(MSG* pMsg)
{
    if (!m_bStayUntilClosed && m_bCloseOnInput && IsCloseInput(pMsg->message))
    {
        PostMessage(WM_CLOSE);
        return TRUE;
    }
    return CWnd::PreTranslateMessage(pMsg);
}

// Returns FALSE with no palette or no window. The window repaints only when realization changed
// the system palette; bBackground is TRUE when another window made the change.
BOOL SECSplashWnd::RealizePicturePalette(BOOL bBackground)
{
    CPalette* pPalette = m_picture.GetPalette();
    if (pPalette == NULL || m_hWnd == NULL)
        return FALSE;
    CClientDC dc(this);
    CPalette* pOld = dc.SelectPalette(pPalette, bBackground);
    BOOL bChanged = dc.RealizePalette() != 0;
    dc.SelectPalette(pOld, TRUE);
    if (bChanged)
        Invalidate(FALSE);
    return bChanged;
}

void SECSplashWnd::OnPaint()
{
    CPaintDC dc(this);
    CPalette* pPalette = m_picture.GetPalette();
    CPalette* pOld = pPalette != NULL ? dc.SelectPalette(pPalette, TRUE) : NULL;
    if (pPalette != NULL)
        dc.RealizePalette();
    if (!m_picture.IsEmpty())
        m_picture.StretchDraw(&dc, 0, 0, m_picture.GetWidth(), m_picture.GetHeight(), 0, 0, m_picture.GetWidth(),
                              m_picture.GetHeight());
    if (pPalette != NULL)
        dc.SelectPalette(pOld, TRUE);
    // PaintOverlay runs after the picture is drawn at its own size, so whatever it draws lies over
    // the picture; it is empty here.
    CRect client;
    GetClientRect(&client);
    PaintOverlay(&dc, client);
}

void SECSplashWnd::OnTimer(UINT_PTR nIDEvent)
{
    if (nIDEvent == m_nTimerID)
        PostMessage(WM_CLOSE);
}

void SECSplashWnd::OnClose()
{
    if (m_nTimerID != 0)
        KillTimer(m_nTimerID);
    // Undoes SetModal(TRUE), but only if the parent window still exists.
    if (m_bModal && ::IsWindow(m_hWndParent))
        ::EnableWindow(m_hWndParent, TRUE);
    // The owner goes after the splash: destroying it first would destroy
    // the splash with it and free this object while its handler still runs.
    HWND hWndHiddenOwner = m_hWndHiddenOwner;
    DestroyWindow();  // deletes this object
    if (hWndHiddenOwner != NULL)
        ::SendMessage(hWndHiddenOwner, WM_CLOSE, 0, 0);
}

LRESULT SECSplashWnd::OnQueryNewPalette(WPARAM, LPARAM)
{
    return RealizePicturePalette(FALSE);
}

// Skips notices caused by this window or its children, which would otherwise realize again in
// answer to its own change.
LRESULT SECSplashWnd::OnPaletteChanged(WPARAM wParam, LPARAM)
{
    HWND hWndFrom = (HWND)wParam;
    if (hWndFrom != m_hWnd && !::IsChild(m_hWnd, hWndFrom))
        RealizePicturePalette(TRUE);
    return 0;
}

// Deletes the object only after a successful Create, since m_bDeleteWithWindow is set there.
void SECSplashWnd::PostNcDestroy()
{
    if (m_bDeleteWithWindow)
        delete this;
}
