#include <runlog/log_splitter.h>

#include <vector>

IMPLEMENT_DYNCREATE(CLogSplitter, CSplitterWnd)

namespace
{
const int kPanesPerRow = 16;  // pane ids leave 16 per row
}  // namespace

void CLogSplitter::HideColumn(int nColumn)
{
    if (m_nCols < 2 || nColumn < 0 || nColumn >= m_nCols)
        return;
    m_nHiddenCol = nColumn;
    int nActiveRow, nActiveCol;
    if (GetActivePane(&nActiveRow, &nActiveCol) != NULL && nActiveCol == nColumn)
    {
        if (++nActiveCol >= m_nCols)
            nActiveCol = 0;
        SetActivePane(nActiveRow, nActiveCol);
    }
    for (int row = 0; row < m_nRows; ++row)
    {
        CWnd* pHidden = GetPane(row, nColumn);
        if (pHidden == NULL)
            continue;
        pHidden->ShowWindow(SW_HIDE);
        // Parked beside the columns shown so far, where no pane of the
        // row has its id.
        pHidden->SetDlgCtrlID(AFX_IDW_PANE_FIRST + row * kPanesPerRow + m_nCols);
        for (int col = nColumn + 1; col < m_nCols; ++col)
            if (CWnd* pPane = GetPane(row, col))
                pPane->SetDlgCtrlID(IdFromRowCol(row, col - 1));
    }
    --m_nCols;
    // The freed slot keeps the hidden column's width for ShowColumn.
    m_pColInfo[m_nCols].nIdealSize = m_pColInfo[nColumn].nIdealSize;
    m_pColInfo[m_nCols].nMinSize = m_pColInfo[nColumn].nMinSize;
    RecalcLayout();
}

void CLogSplitter::ShowColumn(int nColumn)
{
    if (m_nCols >= m_nMaxCols || nColumn < 0 || nColumn > m_nCols)
        return;
    const int nFreed = m_nCols;  // the slot that kept the hidden column's width
    ++m_nCols;
    std::vector<CWnd*> shown;
    for (int row = 0; row < m_nRows; ++row)
    {
        CWnd* pShown = GetDlgItem(AFX_IDW_PANE_FIRST + row * kPanesPerRow + m_nCols);
        if (pShown == NULL)
            continue;
        // The parked pane's id is free only once the panes have moved right.
        pShown->SetDlgCtrlID(0);
        for (int col = m_nCols - 2; col >= nColumn; --col)
            if (CWnd* pPane = GetPane(row, col))
                pPane->SetDlgCtrlID(IdFromRowCol(row, col + 1));
        pShown->SetDlgCtrlID(IdFromRowCol(row, nColumn));
        shown.push_back(pShown);
    }
    m_pColInfo[nColumn].nIdealSize = m_pColInfo[nFreed].nIdealSize;
    m_pColInfo[nColumn].nMinSize = m_pColInfo[nFreed].nMinSize;
    m_nHiddenCol = -1;
    // Placed first and shown then: a pane shown where it was parked would
    // paint its frame twice.
    RecalcLayout();
    for (CWnd* pShown : shown)
        pShown->ShowWindow(SW_SHOWNA);
}

void CLogSplitter::SetHiddenColumnInfo(int cxIdeal, int cxMin)
{
    if (m_nHiddenCol < 0)
        return;
    m_pColInfo[m_nCols].nIdealSize = cxIdeal;
    m_pColInfo[m_nCols].nMinSize = cxMin;
}
