// CListBoxView: a view that is a plain list box, for panes that show lines
// of text (the script window's output pane derives from it).
//
// The list box scrolls both ways, fills its view to the last pixel (no
// integral height) and can scroll 5000 pixels across once the view's
// initial update ran, so long lines stay readable.
#pragma once

#include <framework/framework.h>

class CListBoxView : public CCtrlView
{
    DECLARE_DYNCREATE(CListBoxView)
public:
    CListBoxView();

    // The view as its control (CListBox adds no data to CWnd).
    CListBox& GetListBox() const { return *(CListBox*)this; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;

    static constexpr int kHorizontalExtent = 5000;

protected:
    CFont m_font;  // for derived panes; empty until they create it
};
