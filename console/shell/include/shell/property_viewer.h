// PropertyViewerDialog: shows the whole text of one property of a run-log
// item, read-only, in a fixed-pitch font ("Courier New", 10 points), under
// the title "Property Viewer: " + the property's name.
//
// GUARANTEES
// - The text arrives whole, however long (the rich edit's limit is raised
//   to it), as plain text.
// - The text fills the dialog 8 pixels in from its top left, 24 pixels
//   narrower and 72 pixels lower than the window; "Close" stays centred
//   55 pixels above its bottom edge, at every size.
#pragma once

#include <framework/framework.h>

class PropertyViewerDialog : public CDialog
{
public:
    explicit PropertyViewerDialog(CWnd* pParent = NULL);

    // The property's name and text, before DoModal.
    void SetText(LPCSTR lpszName, LPCSTR lpszText);

protected:
    BOOL OnInitDialog() override;
    afx_msg void OnNcCalcSize(BOOL bCalcValidRects, NCCALCSIZE_PARAMS* lpncsp);

    // Places the text and the button for a window of that size.
    void Layout(int cx, int cy);
    // EM_STREAMIN's call-back: the next at most cb bytes from the read
    // position, never ending between the two bytes of a line end.
    static DWORD CALLBACK ReadText(DWORD_PTR dwCookie, LPBYTE pbBuff, LONG cb, LONG* pcb);

    CString m_strName;
    CString m_strText;
    int m_nReadPos;
    DECLARE_MESSAGE_MAP()
};
