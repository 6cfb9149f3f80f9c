// SECWndPlugIn: an object with its own message map that sees a host
// window's messages before the host does, without subclassing the window.
//
// GUARANTEES
// - While attached, the plug-in borrows the host's window handle (its
//   handlers may use the host window) without entering the handle maps:
//   CWnd::FromHandle of the host still gives the host.
// - OnWndMsg dispatches a message through the plug-in's map only while
//   attached; a handler that calls Consume() keeps the message from the
//   host, and SetResult() gives the value the host's window procedure
//   returns for it. Default processing asked for by a handler does nothing
//   unless m_bAllowDefault is set.
// - The host's side is HostWindowProc, one line in the host's WindowProc:
//
//     LRESULT CMyFrame::WindowProc(UINT message, WPARAM wParam, LPARAM lParam)
//     {
//         return SECWndPlugIn::HostWindowProc(this, m_pPlugIn, message, wParam, lParam,
//             [&] { return CMDIFrameWnd::WindowProc(message, wParam, lParam); });
//     }
//
//   The plug-in (the pointer may be NULL) sees the message first; unless it
//   consumed it, the host processes it and the plug-in then hears
//   OnHostMessageDone (a bitmap menu converts the popup once more after the
//   frame's own WM_INITMENUPOPUP processing).
#pragma once

#include <framework/framework.h>

class SECWndPlugIn : public CWnd
{
    DECLARE_DYNAMIC(SECWndPlugIn)
public:
    SECWndPlugIn();
    ~SECWndPlugIn() override;

    // Commands reach the plug-in's map only while it is attached.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    BOOL OnWndMsg(UINT message, WPARAM wParam, LPARAM lParam, LRESULT* pResult) override;
    LRESULT DefWindowProc(UINT message, WPARAM wParam, LPARAM lParam) override;

    // The host window procedure's result for the current message.
    virtual void SetResult(LRESULT lResult);
    // Borrows the host's window handle; FALSE for a NULL host.
    virtual BOOL Attach(CWnd* pHost);
    // Gives the handle back; returns it.
    virtual HWND Detach();
    virtual BOOL IsAttached() const { return m_bAttached; }

    // The host's window procedure with the plug-in first (see above). The
    // host's pointer is read again after the host's processing, which may
    // have deleted the plug-in and cleared it. Either step may also destroy
    // the host's window (a close command), and with it the host and its
    // plug-in: once the window is no longer the host's, neither is touched.
    template <class PlugIn, class HostProc>
    static LRESULT HostWindowProc(CWnd* pHost, PlugIn* const& rpPlugIn, UINT message, WPARAM wParam,
                                  LPARAM lParam, HostProc hostProc)
    {
        const HWND hWndHost = pHost->m_hWnd;
        if (SECWndPlugIn* pPlugIn = rpPlugIn)
        {
            LRESULT lResult = 0;
            pPlugIn->OnWndMsg(message, wParam, lParam, &lResult);
            if (!IsStillHost(pHost, hWndHost))
                return lResult;
            if (rpPlugIn == pPlugIn && pPlugIn->m_bConsumed)
                return lResult;
        }
        LRESULT lResult = hostProc();
        if (!IsStillHost(pHost, hWndHost))
            return lResult;
        if (SECWndPlugIn* pPlugIn = rpPlugIn)
        {
            if (pPlugIn->IsAttached())
                pPlugIn->OnHostMessageDone(message, wParam, lParam);
        }
        return lResult;
    }
    // Whether the window pHost had is still pHost's (a window not yet made
    // counts as its own).
    static BOOL IsStillHost(CWnd* pHost, HWND hWndHost)
    {
        return hWndHost == NULL || CWnd::FromHandlePermanent(hWndHost) == pHost;
    }

    BOOL m_bConsumed;      // the host must not process the current message
    BOOL m_bAllowDefault;  // while clear, Default() in a handler does nothing
    BOOL m_bResultSet;
    LRESULT m_lResult;
    BOOL m_bAttached;

protected:
    // A handler keeps the current message from the host.
    void Consume() { m_bConsumed = TRUE; }
    // Called after the host processed a message that the plug-in let through.
    virtual void OnHostMessageDone(UINT message, WPARAM wParam, LPARAM lParam);
};
