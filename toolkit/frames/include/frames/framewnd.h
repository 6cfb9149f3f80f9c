// SECFrameWnd: the single-document frame of the toolkit. See the manual
// (frames.h).
#pragma once

#include <frames/framebase.h>

class SECFrameWnd : public SECFrameBase<CFrameWnd>
{
    DECLARE_DYNCREATE(SECFrameWnd)
public:
    // Commands go to the command hook first: this frame's own, else that
    // of its top-level frame when that is a toolkit frame.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Called by an SECMDIFrameWnd whose active floating frame this is, in
    // place of the MDI child's menu update; does nothing here.
    virtual void OnUpdateFloatingFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt);

protected:
    DECLARE_MESSAGE_MAP()
};
