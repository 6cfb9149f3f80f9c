// CLogSplitter: a static splitter that can hide one column and show it
// again, keeping its panes.
//
// GUARANTEES
// - HideColumn (with at least two columns shown) hides that column's pane
//   in every row and parks it under the id first pane + row * 16 + the
//   number of columns shown before; the panes to its right move one column
//   left (their ids follow). When the active pane was in that column, the
//   next column's pane (or column 0's) becomes active.
// - ShowColumn brings the parked panes back at that column (shown without
//   being activated), the panes from there move one column right, and the
//   column gets back the ideal width it had when it was hidden.
// - Hiding a hidden column, or showing with every column shown, does
//   nothing.
#pragma once

#include <framework/framework.h>

class CLogSplitter : public CSplitterWnd
{
    DECLARE_DYNCREATE(CLogSplitter)
public:
    CLogSplitter() : m_nHiddenCol(-1) {}

    void HideColumn(int nColumn);
    void ShowColumn(int nColumn);
    // The ideal and least widths the hidden column comes back with; nothing
    // while every column is shown.
    void SetHiddenColumnInfo(int cxIdeal, int cxMin);
    // The column last hidden, -1 when every column is shown.
    int GetHiddenColumn() const { return m_nHiddenCol; }
    // The number of columns the splitter was made with.
    int GetMaxColumnCount() const { return m_nMaxCols; }

private:
    int m_nHiddenCol;
};
