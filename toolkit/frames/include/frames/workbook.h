// SECWorkbook: an MDI frame that shows its children as the sheets of a
// workbook, a strip of tabs below the MDI client; SECWorksheet: a child that
// is a sheet of its workbook. See the manual (frames.h).
//
// GUARANTEES
// - Every sheet's tab is min((client width + 5) / number of sheets, 90)
//   pixels wide (10 sheets in a 700-pixel client: 70 each); the active tab
//   is 4 pixels wider (2 on each side) and 2 taller, drawn in front.
// - A hidden sheet takes no tab and leaves no gap; removing a sheet
//   renumbers the sheets after it; removing the last one leaves an empty
//   strip (no tab width is computed from zero sheets).
// - A title that does not fit its tab is shortened one character at a time
//   and ends in "..."; the tab then has a tooltip with the whole title.
// - A click on a tab activates its sheet.
// - A bar floated in the main window is a sheet (SECControlBarWorksheet)
//   titled as the bar; closing it hides the bar, and its tab goes with it.
#pragma once

#include <frames/mdiframe.h>

#include <vector>

class SECWorksheet;

// The MDI client of a workbook: keeps margins around itself for the strip
// and tells the workbook when the active child changes.
class SECWorkbookClient : public CWnd
{
public:
    CRect m_rectMargins;  // left, top, right, bottom

protected:
    afx_msg void OnWindowPosChanging(WINDOWPOS* lpwndpos);
    afx_msg LRESULT OnMDIActivate(WPARAM wParam, LPARAM lParam);
    afx_msg LRESULT OnMenuRefreshed(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};

// Private messages between the client and the workbook.
const UINT WM_SEC_WORKBOOK_ACTIVATE = 0x84D;   // to the workbook: the active child changed
const UINT WM_SEC_WORKBOOK_MENU = 0x84E;       // to the client: a sheet's menu was updated

class SECWorkbook : public SECMDIFrameWnd
{
    DECLARE_DYNCREATE(SECWorkbook)
public:
    SECWorkbook();
    ~SECWorkbook();

    enum { kMaxTabWidth = 90, kTabHeight = 23, kBevel = 2, kActiveOverlap = 4, kActiveLift = 2, kIconSize = 16 };

    // The MDI client's window rectangle in frame coordinates.
    virtual CRect GetClientFrameRect() const;
    virtual BOOL CanActivateSheet(SECWorksheet* pSheet)
    {
        (void)pSheet;
        return TRUE;
    }
    virtual void AddSheet(SECWorksheet* pSheet);
    virtual void RemoveSheet(SECWorksheet* pSheet);
    // Whether the title fits the tab's text rectangle in the tab font.
    virtual BOOL TabTextFits(SECWorksheet* pSheet);
    // The 7-point outline of the sheet's tab; FALSE for a hidden sheet.
    virtual BOOL GetTabPolygon(SECWorksheet* pSheet, POINT* pPoints, int& nCount);
    // The title of the sheet's active document, else its window text.
    virtual CString GetSheetTitle(SECWorksheet* pSheet);
    virtual void GetTabTextRect(const POINT* pPoints, int nIconWidth, CRect& rect);
    virtual void DrawTab(CDC* pDC, SECWorksheet* pSheet);
    virtual void DrawClientBorder(CDC* pDC);
    virtual void DrawTabLabel(CDC* pDC, SECWorksheet* pSheet);
    // The sheet's icon when icons are shown, else NULL.
    virtual HICON GetSheetIcon(SECWorksheet* pSheet);
    virtual void SetSheetIcon(SECWorksheet* pSheet, HICON hIcon, BOOL bRedraw = TRUE);

    // The text shown for a title in width pixels: the title, or its first
    // characters followed by "..." (one character fewer per step).
    static CString ShortenTitle(CDC* pDC, const CString& strTitle, int nWidth);

    void RecalcLayout(BOOL bNotify = TRUE) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

    int GetSheetCount() const { return (int)m_sheets.size(); }
    SECWorksheet* GetSheet(int nIndex) const { return m_sheets[nIndex]; }
    int GetTabWidth() const { return m_nTabWidth; }
    int GetActiveIndex() const { return m_nActiveIndex; }
    // The sheet whose tab holds point (frame client coordinates), or NULL.
    SECWorksheet* SheetAt(CPoint point);
    void ShowTabs(BOOL bShow);
    void ShowIcons(BOOL bShow);
    // Repaints the strip from the sheet at nFrom to its end.
    void InvalidateTabs(int nFrom = 0);
    void InvalidateTab(SECWorksheet* pSheet);

protected:
    // The tab width for the current client and sheet count; FALSE when it did not change.
    BOOL UpdateTabWidth();
    // The region of the sheet's tab, with its outline in pPoints (7 points).
    BOOL GetTabRegion(SECWorksheet* pSheet, CRgn& region, POINT* pPoints);
    BOOL IsActiveSheet(SECWorksheet* pSheet) const;

    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;

    std::vector<SECWorksheet*> m_sheets;  // in tab order; not owned
    BOOL m_bShowTabs;
    BOOL m_bShowIcons;
    CFont m_font;
    SECWorkbookClient* m_pClient;  // owned
    CPen m_penWhite, m_penBlack, m_penShadow, m_penFace;
    int m_nTabWidth;
    CRect m_rectLayout;  // the client rectangle of the last layout
    int m_nActiveIndex;
    BOOL m_bToolTips;

    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnPaint();
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg LRESULT OnSheetActivated(WPARAM wParam, LPARAM lParam);
    afx_msg void OnDestroy();
    afx_msg void OnToggleBar(UINT nID);
    DECLARE_MESSAGE_MAP()
};

class SECWorksheet : public SECMDIChildWnd
{
    DECLARE_DYNCREATE(SECWorksheet)
public:
    SECWorksheet();
    ~SECWorksheet();

    // The child's loading, then the sheet joins its workbook with the
    // 16 x 16 icon of its resource id.
    BOOL LoadFrame(UINT nIDResource, DWORD dwDefaultStyle = WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE,
                   CWnd* pParentWnd = NULL, CCreateContext* pContext = NULL) override;
    void OnUpdateFrameTitle(BOOL bAddToTitle) override;
    void OnUpdateFrameMenu(BOOL bActivate, CWnd* pActivateWnd, HMENU hMenuAlt) override;
    using SECMDIChildWnd::OnUpdateFrameMenu;
    // The workbook the sheet is in, or NULL.
    SECWorkbook* GetWorkbook() const;

    HICON m_hIcon;  // owned
    int m_nTabIndex;
    BOOL m_bPressed;  // while its tab is being clicked

protected:
    afx_msg void OnDestroy();
    afx_msg void OnShowWindow(BOOL bShow, UINT nStatus);
    DECLARE_MESSAGE_MAP()
};

extern template class SECFloatBarChild<SECWorksheet>;

// The sheet in which a bar floats inside the workbook's client.
class SECControlBarWorksheet : public SECFloatBarChild<SECWorksheet>
{
    DECLARE_DYNCREATE(SECControlBarWorksheet)
public:
    // The child's layout; the tab shows the title it takes from its bars.
    void RecalcLayout(BOOL bNotify = TRUE) override;

protected:
    DECLARE_MESSAGE_MAP()
};
