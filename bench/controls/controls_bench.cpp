// The list control with 100,000 rows of two columns and the tree control with 100,000
// nodes under 100 parents, each filled with redraw off and then paged down
// 100 times with a paint after each page. The anchors are the system's list
// view and tree view, filled and paged the same way in the same run; the
// ratio is control time / system time.
#include "bench_clock.h"

#include <controls/controls.h>

#include <stdio.h>

#include <string>

namespace
{
const int kItems = 100000;
const int kParents = 100;
const int kChildrenPerParent = kItems / kParents;
const int kPages = 100;
const CRect kRect(0, 0, 400, 300);

CWinApp g_app(TEXT("Controls bench"));

// fill is seconds from redraw off to the first full paint; page is seconds for all kPages pages
// together, which Print divides by kPages.
struct Figures
{
    double fill = 0;
    double page = 0;
};

// Pages down kPages times, painting the window and its children (scroll
// bars, header) after each page.
double PageDown(HWND hWnd)
{
    double start = Now();
    // VK_NEXT is Page Down; RDW_UPDATENOW paints at once, so each page's paint falls inside the
    // timing, and RDW_ALLCHILDREN includes the scroll bars and header.
    for (int i = 0; i < kPages; i++)
    {
        ::SendMessage(hWnd, WM_KEYDOWN, VK_NEXT, 1);
        ::RedrawWindow(hWnd, NULL, NULL, RDW_UPDATENOW | RDW_ALLCHILDREN);
    }
    return Now() - start;
}

std::string ItemText(int i)
{
    return "item " + std::to_string(i);
}

std::string ValueText(int i)
{
    // The values repeat every 977 rows, e.g. row 1000 shows "value 23".
    return "value " + std::to_string(i % 977);
}

Figures ControlList(CWnd* pParent)
{
    SECListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT | LVS_NOLABELWRAP, 0, kRect, pParent, 1);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    list.InsertColumn(1, "Value", LVCFMT_LEFT, 150);
    Figures f;
    double start = Now();
    // With redraw off the inserts do not paint; the fill time still ends only after redraw is back
    // on and UpdateWindow has painted.
    list.SetRedraw(FALSE);
    for (int i = 0; i < kItems; i++)
    {
        list.InsertItemText(i, ItemText(i).c_str());
        list.SetItemFields(i, 1, LVIF_TEXT | LVIF_DI_SETITEM, ValueText(i).c_str(), 0, 0, 0, 0);
    }
    list.SetRedraw(TRUE);
    list.RecalcLayout();
    list.UpdateWindow();
    f.fill = Now() - start;
    f.page = PageDown(list.m_hWnd);
    // Each control is destroyed before the next is made in the same rectangle, so a later
    // measurement paints only its own control.
    list.DestroyWindow();
    return f;
}

Figures SystemList(CWnd* pParent)
{
    CListCtrl list;
    list.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, kRect, pParent, 2);
    list.InsertColumn(0, "Name", LVCFMT_LEFT, 200);
    list.InsertColumn(1, "Value", LVCFMT_LEFT, 150);
    Figures f;
    double start = Now();
    list.SetRedraw(FALSE);
    for (int i = 0; i < kItems; i++)
    {
        list.InsertItem(i, ItemText(i).c_str());
        list.SetItemText(i, 1, ValueText(i).c_str());
    }
    list.SetRedraw(TRUE);
    // Focuses and selects row 0 so Page Down starts at the top, as TVM_SELECTITEM does for the
    // system tree.
    list.SetItemState(0, LVIS_FOCUSED | LVIS_SELECTED, LVIS_FOCUSED | LVIS_SELECTED);
    list.UpdateWindow();
    f.fill = Now() - start;
    f.page = PageDown(list.m_hWnd);
    list.DestroyWindow();
    return f;
}

Figures ControlTree(CWnd* pParent)
{
    SECTreeCtrl tree;
    tree.Create(WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT, 0, kRect, pParent, 3);
    Figures f;
    double start = Now();
    tree.SetRedraw(FALSE);
    int n = 0;
    for (int p = 0; p < kParents; p++)
    {
        HTREEITEM hParent = tree.InsertItem(ItemText(n++).c_str());
        // Each parent is itself one of its kChildrenPerParent nodes, so 999 children follow it:
        // 100 parents times 1,000 gives kItems nodes, with n running from 0 to 99,999 across both
        // loops.
        for (int c = 0; c < kChildrenPerParent - 1; c++)
            tree.InsertItem(ItemText(n++).c_str(), hParent);
        // Expanding every parent makes all 100,000 nodes rows that paging can reach.
        tree.Expand(hParent, TVE_EXPAND, FALSE);
    }
    tree.SetRedraw(TRUE);
    tree.ResetItemHeights();
    tree.UpdateWindow();
    f.fill = Now() - start;
    f.page = PageDown(tree.m_hWnd);
    tree.DestroyWindow();
    return f;
}

// Appends the text as the last child of hParent, or as a root for TVI_ROOT; the tree view copies
// the text on insert, so the string need only last for the SendMessage call.
HTREEITEM SystemInsert(HWND hTree, HTREEITEM hParent, const std::string& text)
{
    TVINSERTSTRUCT tvis = {};
    tvis.hParent = hParent;
    tvis.hInsertAfter = TVI_LAST;
    tvis.item.mask = TVIF_TEXT;
    tvis.item.pszText = (LPTSTR)text.c_str();
    return (HTREEITEM)::SendMessage(hTree, TVM_INSERTITEM, 0, (LPARAM)&tvis);
}

Figures SystemTree(CWnd* pParent)
{
    // WC_TREEVIEW is available because main registers the tree view classes first; ID 4 follows
    // the IDs 1 to 3 of the other controls.
    HWND hTree = ::CreateWindowEx(0, WC_TREEVIEW, "", WS_CHILD | WS_VISIBLE | TVS_HASBUTTONS | TVS_HASLINES | TVS_LINESATROOT,
                                  kRect.left, kRect.top, kRect.Width(), kRect.Height(), pParent->m_hWnd, (HMENU)4,
                                  AfxGetInstanceHandle(), NULL);
    Figures f;
    double start = Now();
    ::SendMessage(hTree, WM_SETREDRAW, FALSE, 0);
    int n = 0;
    // The first root becomes the selected item after the fill, so paging starts from the top.
    HTREEITEM hFirst = NULL;
    for (int p = 0; p < kParents; p++)
    {
        HTREEITEM hParent = SystemInsert(hTree, TVI_ROOT, ItemText(n++));
        if (hFirst == NULL)
            hFirst = hParent;
        for (int c = 0; c < kChildrenPerParent - 1; c++)
            SystemInsert(hTree, hParent, ItemText(n++));
        ::SendMessage(hTree, TVM_EXPAND, TVE_EXPAND, (LPARAM)hParent);
    }
    ::SendMessage(hTree, WM_SETREDRAW, TRUE, 0);
    ::SendMessage(hTree, TVM_SELECTITEM, TVGN_CARET, (LPARAM)hFirst);
    ::UpdateWindow(hTree);
    f.fill = Now() - start;
    f.page = PageDown(hTree);
    ::DestroyWindow(hTree);
    return f;
}

void Print(const char* name, const Figures& control, const Figures& system)
{
    // A ratio above 1 means the control is slower than the system's; per-page figures are total
    // seconds times 1000 over kPages, e.g. 0.5 s for 100 pages prints 5.0 ms a page.
    printf("%s fill: %.3f s, anchor %.3f s, ratio %.2f\n", name, control.fill, system.fill, control.fill / system.fill);
    printf("%s page: %.1f ms a page, anchor %.1f ms, ratio %.2f\n", name, 1000 * control.page / kPages,
           1000 * system.page / kPages, control.page / system.page);
}
}  // namespace

int main()
{
    // Registers the list view and tree view classes before any of them is created.
    INITCOMMONCONTROLSEX icc = {sizeof(icc), ICC_LISTVIEW_CLASSES | ICC_TREEVIEW_CLASSES};
    ::InitCommonControlsEx(&icc);
    CWnd parent;
    // A visible popup of the same size as the controls, so the children it hosts are shown and
    // paint.
    parent.CreateEx(0, AfxRegisterWndClass(0), "Controls bench", WS_POPUP | WS_VISIBLE, kRect, NULL, 0);
    Figures controlList = ControlList(&parent);
    Figures systemList = SystemList(&parent);
    Print("list, 100,000 items,", controlList, systemList);
    Figures controlTree = ControlTree(&parent);
    Figures systemTree = SystemTree(&parent);
    Print("tree, 100,000 nodes,", controlTree, systemTree);
    parent.DestroyWindow();
    return 0;
}
