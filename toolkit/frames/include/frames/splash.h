// SECSplashWnd: a bitmap resource shown in a borderless popup centred on the
// screen while an application starts.
//
// GUARANTEES
// - The window is the bitmap's size, centred on the screen; it paints the
//   picture 1:1 with the picture's own palette, then PaintOverlay.
// - A timed window closes when its display time (timer 1245) has passed, or
//   on the first key or mouse click it is offered (PreTranslateMessage) when
//   close-on-input is on; a window that stays until closed ignores both and
//   ends only through Close (or WM_CLOSE).
// - Without a parent and without a main window (and without SetTitle) the
//   splash is owned by a hidden popup titled "SECSplashWndParent" and is
//   topmost; closing the splash closes that owner too. A parent disabled by
//   SetModal is enabled again when the splash closes.
// - Closing destroys the splash first and its hidden owner after it: the
//   object, which deletes itself with its window, is never touched again.
//
// OWNERSHIP
// - Made with new; once Create succeeded the object deletes itself when its
//   window is destroyed. When Create fails the caller still owns it.
//
// LIMITS
// - A missing bitmap resource gives a window of size 0 with an empty picture.
#pragma once

#include <framework/framework.h>

#include <frames/dib.h>

#define SEC_SPLASH_TIMER 1245
// Window titles: the splash and its hidden owner (English texts when the
// program's resources lack them).
#define IDS_SEC_SPLASH_TITLE 20661
#define IDS_SEC_SPLASH_OWNER_TITLE 20662

class SECSplashWnd : public CWnd
{
    DECLARE_DYNAMIC(SECSplashWnd)
public:
    SECSplashWnd(UINT nBitmapID, UINT nDisplayTime, BOOL bStayUntilClosed = FALSE, BOOL bTopMost = FALSE);

    // The owner is pParentWnd, else the application's main window, else a
    // hidden popup; the style's WS_VISIBLE shows the window at once.
    virtual BOOL Create(CWnd* pParentWnd = NULL, DWORD dwStyle = WS_POPUP | WS_VISIBLE, DWORD dwExStyle = 0);
    // A title of its own (and a taskbar button); call before Create.
    virtual void SetTitle(LPCTSTR lpszTitle);
    virtual void Close();
    virtual void RestartTimer();
    // Starts the display time again with nMilliseconds: the window is timed.
    virtual BOOL SetDisplayTime(UINT nMilliseconds);
    // Disables the parent while on (enables it when off); the splash stays enabled.
    virtual void SetModal(BOOL bModal);
    virtual void SetTopMost(BOOL bTopMost);
    virtual void SetCloseOnInput(BOOL bCloseOnInput);
    // Called at the end of every paint to draw over the picture.
    virtual void PaintOverlay(CDC* pDC, const CRect& rectClient);

    BOOL PreTranslateMessage(MSG* pMsg) override;

    HWND GetHiddenOwner() const { return m_hWndHiddenOwner; }
    const SECDib& GetPicture() const { return m_picture; }

protected:
    void PostNcDestroy() override;
    // Realizes the picture's palette for the window; TRUE when colours changed.
    BOOL RealizePicturePalette(BOOL bBackground);

    afx_msg void OnPaint();
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnClose();
    afx_msg LRESULT OnQueryNewPalette(WPARAM, LPARAM);
    afx_msg LRESULT OnPaletteChanged(WPARAM wParam, LPARAM);
    DECLARE_MESSAGE_MAP()

private:
    HWND m_hWndHiddenOwner;
    HWND m_hWndParent;
    BOOL m_bCloseOnInput;
    BOOL m_bModal;
    UINT_PTR m_nTimerID;
    BOOL m_bTopMost;
    int m_nHeight;
    int m_nWidth;
    BOOL m_bStayUntilClosed;
    UINT m_nDisplayTime;
    UINT m_nBitmapID;
    BOOL m_bCustomTitle;
    CString m_strTitle;
    SECDib m_picture;
    BOOL m_bDeleteWithWindow;  // set once Create succeeded; a failed Create leaves the object to its caller
};
