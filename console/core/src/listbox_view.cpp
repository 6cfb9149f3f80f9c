/*
 * Wraps a list box control as a view with both scroll bars, no snapping of its height to whole
 * rows, and a fixed horizontal extent set on the first update.
 */
#include <console/listbox_view.h>

IMPLEMENT_DYNCREATE(CListBoxView, CCtrlView)

CListBoxView::CListBoxView() : CCtrlView(TEXT("LISTBOX"), AFX_WS_DEFAULT_VIEW)
{
}

BOOL CListBoxView::PreCreateWindow(CREATESTRUCT& cs)
{
    cs.style |= WS_VSCROLL | WS_HSCROLL | LBS_NOINTEGRALHEIGHT;
    return CCtrlView::PreCreateWindow(cs);
}

void CListBoxView::OnInitialUpdate()
{
    CCtrlView::OnInitialUpdate();
    GetListBox().SetHorizontalExtent(kHorizontalExtent);
}
