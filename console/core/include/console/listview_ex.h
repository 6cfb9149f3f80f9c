// CListViewEx: a report-style list view that draws its rows itself, so that
// a selected row is highlighted across all its columns (the schedule view
// derives from it).
//
// GUARANTEES
// - Created with LVS_REPORT | LVS_OWNERDRAWFIXED (LVS_SMALLICON cleared) and
//   full-row selection on; SetFullRowSel(FALSE) leaves report mode and drops
//   only the owner drawing.
// - A row counts as highlighted when it is selected or drop-highlighted and
//   the list has the focus or shows its selection always; its highlight runs
//   from the label's left edge to the end of the last column and, with
//   m_bClientWidthSel (the default), on to the right edge of the client area.
// - Highlighted rows use the system highlight colours; other rows the colours
//   last given with LVM_SETTEXTCOLOR, LVM_SETTEXTBKCOLOR and LVM_SETBKCOLOR
//   (the window colours at first).
// - A cell text wider than its column is cut and ends in "..."; at least one
//   character stays.
// - Focus moving to or from the list's own child (its label editor) does not
//   repaint the selection.
#pragma once

#include <framework/framework.h>

class CListViewEx : public CListView
{
    DECLARE_DYNCREATE(CListViewEx)
public:
    CListViewEx();

    // Switches full-row drawing; TRUE when the window style changed.
    BOOL SetFullRowSel(BOOL bFullRowSel);
    BOOL GetFullRowSel() const { return m_bFullRowSel; }

    // The text as it fits nWidth pixels with nSpare pixels to spare in the
    // DC's font: unchanged when it fits, else cut from the end (down to one
    // character) and ended with "...".
    static CString ShortenText(CDC* pDC, LPCTSTR lpszText, int nWidth, int nSpare);

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;

    BOOL m_bFullRowSel;
    BOOL m_bClientWidthSel;

protected:
    virtual void DrawItem(LPDRAWITEMSTRUCT lpDrawItemStruct);
    // Invalidates the focused row and, unless the selection shows always,
    // every selected row, from the label's left edge; then updates at once.
    void RepaintSelectedItems();
    // After the focus moved to or from pOther: the selection shows with the
    // focus (unless it always shows), so it is repainted.
    void RepaintAfterFocusMove(CWnd* pOther);
    BOOL IsReportWithFullRow() const;

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg LRESULT OnSetImageList(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetTextColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetTextBkColor(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnSetBkColor(WPARAM wParam, LPARAM lParam);

    int m_cxClient;
    int m_cxStateImageOffset;  // width of a state image, 0 without a state image list
    COLORREF m_clrText;
    COLORREF m_clrTextBk;
    COLORREF m_clrBkgnd;
    DECLARE_MESSAGE_MAP()
};
