/*
 * The toolkit's SDI frame takes its message handling from the frame base and offers commands to a
 * command hook before the normal routing. A frame without a hook of its own uses that of its
 * top-level toolkit frame.
 */
#include <frames/framewnd.h>
#include <frames/mdiframe.h>

IMPLEMENT_DYNCREATE(SECFrameWnd, CFrameWnd)

BEGIN_MESSAGE_MAP(SECFrameWnd, SECFrameBase<CFrameWnd>)
    SEC_FRAME_BASE_MESSAGES()
END_MESSAGE_MAP()

BOOL SECFrameWnd::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // A frame's own hook wins; otherwise it takes the hook of a top-level SECFrameWnd or
    // SECMDIFrameWnd.
    CCmdTarget* pHook = m_pCommandHook;
    if (pHook == NULL)
    {
        CWnd* pTop = GetTopLevelParent();
        if (auto* pFrame = DYNAMIC_DOWNCAST(SECFrameWnd, pTop))
            pHook = pFrame->GetCommandHook();
        else if (auto* pMdiFrame = DYNAMIC_DOWNCAST(SECMDIFrameWnd, pTop))
            pHook = pMdiFrame->GetCommandHook();
    }
    if (pHook != NULL && pHook->OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    return CFrameWnd::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

// Does nothing, so the menu stays unchanged.
void SECFrameWnd::OnUpdateFloatingFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt)
{
    (void)bActivate;
    (void)pActivateWnd;
    (void)hMenuAlt;
}
