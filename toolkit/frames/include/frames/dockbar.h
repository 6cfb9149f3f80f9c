// SECDockBar: a frame edge that holds control bars in rows, sharing each
// row's length by the bars' row proportions. See the manual (frames.h).
#pragma once

#include <frames/controlbar.h>

// Where DockControlBarAt puts a bar: a row and a column, counted from the
// start unless a flag says otherwise.
struct SECDockPos
{
    int nRow;
    int nCol;
    DWORD dwFlags;
};
#define SEC_DOCKPOS_ROW_FROM_END 0x1  // rows counted from the last one
#define SEC_DOCKPOS_COL_FROM_END 0x2  // columns counted back from the row's end
#define SEC_DOCKPOS_NEW_ROW 0x4       // the bar starts a row of its own

class SECDockBar : public CDockBar
{
    DECLARE_DYNCREATE(SECDockBar)
public:
    explicit SECDockBar(BOOL bFloating = FALSE);
    ~SECDockBar();

    enum { kSplitterSize = 6, kMinBarLength = 18, kMinTrackLength = 24, kMinRowThickness = 19 };

    // A 6-pixel strip the user drags: between two bars of a row (kind
    // kBetweenBars; orientation 1, a vertical line moved sideways, in a
    // horizontal dock bar) or at the inner side of a row (kind kRowEdge).
    class Splitter : public CObject
    {
    public:
        enum { kRowEdge = 0, kBetweenBars = 1 };
        virtual void Draw(CDC* pDC);
        int m_nOrientation;
        int m_nKind;
        CRect m_rect;
        int m_nBarIndex;  // the bar before it, or the row's first entry
        BOOL m_bInUse;
        int m_nMin, m_nMax;  // bounds of its leading edge while dragged
    };
    // The 2-pixel etched line at the outer side of a row.
    class ClientEdge : public CObject
    {
    public:
        virtual void Draw(CDC* pDC);
        int m_nOrientation;
        CRect m_rect;
        BOOL m_bInUse;
    };

    virtual BOOL IsBarExpanded(CControlBar* pBar);
    virtual BOOL IsBarAloneInRow(CControlBar* pBar);
    virtual void DockControlBarAt(CControlBar* pBar, const SECDockPos& pos);
    virtual void DockControlBarAtRowColumn(CControlBar* pBar, int nCol, int nRow);
    virtual BOOL GetRowBars(CPtrList& list, CControlBar* pBar);
    // nMode 1 expands the bar over its row; anything else shares it equally.
    virtual void ExpandBar(CControlBar* pBar, int nMode);
    virtual void BeginBarChange(CControlBar* pBar);
    // A bar shown again takes back its share of its row from the other
    // visible bars, which spread over the whole row while it was hidden:
    // hiding and showing a bar leaves the row's split as it was.
    void GiveBackShare(CControlBar* pBar);
    virtual void RepaintChangedBars();
    virtual Splitter* AddSplitter(int nKind, int nOrientation, const CRect& rect, int nBarIndex);
    virtual void CalcSplitterLimits(Splitter* pSplitter);
    virtual ClientEdge* AddClientEdge(int nOrientation, const CRect& rect);
    // The toolbars of pBar's row are repainted after the next layout: a
    // splitter moved in the row changes the room their buttons wrap in.
    virtual void RepaintRowToolBars(CControlBar* pBar);
    virtual void NormalizeRow(int nFirst, CControlBar* pFixedBar, int& nProportional, int& nFixedSize);
    virtual void UpdateMinProportion();
    virtual float ClampProportion(float fCarry, CControlBar* pBar);
    virtual int InsertBarAtPoint(CControlBar* pBar, const CRect& rect, CPoint point);
    virtual int InsertBarAtPosition(CControlBar* pBar, const SECDockPos& pos);
    virtual int InsertBarAtRowColumn(CControlBar* pBar, int nCol, int nRow);
    virtual int InsertBarAsFirstRow(CControlBar* pBar);
    virtual int InsertBarAtIndex(int nIndex, CControlBar* pBar);
    // The outline to draw while pBar is dragged over this dock bar with its
    // rectangle at rect and the mouse at point (screen): the share the bar
    // would get in the row under the rectangle's centre, or the whole
    // length for a new row. Over the same row as the last call the last
    // outline follows the mouse. nLastRow, rectLastOutline and ptLast keep
    // the drag's state between calls (nLastRow -1 at the start).
    virtual CRect CalcDragOutline(CControlBar* pBar, const CRect& rect, CPoint point, int& nLastRow,
                                  CRect& rectLastOutline, CPoint& ptLast);
    virtual void MoveSplitter(Splitter* pSplitter, int nDelta);

    // The saved state: a floating dock bar of an MDI child is marked so,
    // with the child's placement (SECControlBarInfo).
    void GetBarInfo(CControlBarInfo* pInfo) override;
    void DockControlBar(CControlBar* pBar, LPCRECT lpRect = NULL) override;
    // Docks the bar at its placeholder when it has one, else as DockControlBar.
    void ReDockControlBar(CControlBar* pBar, LPCRECT lpRect = NULL);
    BOOL RemoveControlBar(CControlBar* pBar, int nPosExclude = -1) override;
    CSize CalcFixedLayout(BOOL bStretch, BOOL bHorz) override;
    void DoPaint(CDC* pDC) override;
    // Tracks the splitter with the mouse; the leading edge's displacement,
    // 0 when it did not move or the capture is held elsewhere or lost.
    int TrackSplitter(Splitter* pSplitter, CPoint ptStart);
    Splitter* SplitterAt(CPoint point) const;
    // The row proportion of a bar; a bar that is no SECControlBar has 1
    // and keeps it.
    static float GetProportion(CControlBar* pBar);
    static void SetProportion(CControlBar* pBar, float fProportion);
    // The extended style of a bar; a bar that is no SECControlBar counts
    // as fixed-size.
    static DWORD GetExStyle(CControlBar* pBar);

    CPtrArray m_arrBarsToRepaint;
    CObArray m_arrClientEdges;
    CObArray m_arrSplitters;
    BOOL m_bMdiChild;  // lives in an MDI-child float frame
    AFX_SIZEPARENTPARAMS* m_pLayout;
    CControlBar* m_pFixedBar;
    BOOL m_bRepainting;
    BOOL m_bRepaint;
    float m_fMinProportion;

protected:
    BOOL IsHorzDockBar() const { return (m_dwStyle & CBRS_ORIENT_HORZ) != 0; }
    BOOL IsVisibleBar(int nIndex) const;
    int RowEnd(int nIndex) const;     // index of the null entry ending the row
    int RowStart(int nIndex) const;   // index of the row's first entry
    // Adds the bar as a new last row; its index.
    int AppendAsLastRow(CControlBar* pBar);
    // The index of the placeholder for control id nID, or -1.
    int FindPlaceholder(UINT nID) const;
    // The first entry of the row whose bars lie across ptClient, or -1.
    int RowAt(CPoint ptClient) const;
    void AddToRepaint(CControlBar* pBar);
    void AddBarsToRepaint(int nFrom, int nTo);
    DWORD LayoutMode(CControlBar* pBar) const;
    int ResizeBarBy(CControlBar* pBar, int nDelta, int nExtent);
    void InsertEntry(int nIndex, void* pEntry);
    void FinishDocking(CControlBar* pBar, int nIndex);
    void DelayLayout();

    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg LRESULT OnSizeParent(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
