// SECDialogBar: a toolkit control bar whose contents come from a dialog
// template. See the manual (frames.h).
#pragma once

#include <frames/controlbar.h>

class SECDialogBar : public SECControlBar
{
    DECLARE_DYNCREATE(SECDialogBar)
public:
    SECDialogBar();

    // Makes the bar from the dialog template (a WS_CHILD template of the
    // resource handle) in pParentWnd with the bar style (CBRS_* bits of
    // dwStyle), the extended style and the control id. The bar takes the
    // template's size as its docked and floating sizes; it shows at once
    // only with WS_VISIBLE. FALSE when the template is missing, the window
    // cannot be made or its initialisation data fails.
    BOOL Create(CWnd* pParentWnd, LPCTSTR lpszTemplateName, DWORD dwStyle, DWORD dwExStyle, UINT nID);
    BOOL Create(CWnd* pParentWnd, UINT nIDTemplate, DWORD dwStyle, DWORD dwExStyle, UINT nID)
    {
        return Create(pParentWnd, MAKEINTRESOURCE(nIDTemplate), dwStyle, dwExStyle, nID);
    }

    // The ActiveX control sites of the template, for the bar's creation:
    // at WM_INITDIALOG the application's control-site manager, when it
    // has one, makes those controls. Returns TRUE.
    virtual BOOL SetOccDialogInfo(_AFX_OCC_DIALOG_INFO* pOccDialogInfo);

    // The controls' update handlers run against the frame.
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override;
    // The saved state carries the template id (a named template: 0).
    void GetBarInfo(CControlBarInfo* pInfo) override;

    CSize m_sizeDefault;           // of the dialog as made
    LPCTSTR m_lpszTemplateName;  // the template the bar was made from
    _AFX_OCC_DIALOG_INFO* m_pOccDialogInfo;  // not owned; NULL without control sites

protected:
    // FALSE when the template's ActiveX controls cannot be made.
    afx_msg LRESULT OnInitDialog(WPARAM, LPARAM);
    DECLARE_MESSAGE_MAP()
};
