// Tab controls: the strip of tabs along one edge of a tab window (tabwnd.h).
//
// Guarantees:
// - Every operation that takes a tab index refuses an index outside the
//   list: it does nothing, returns FALSE or NULL. No index ever crashes.
// - At most one tab is active. Activating a tab sends WM_SECTAB_ACTIVATED to
//   the parent; deleting the active tab activates the tab that takes its
//   place (the new last one when it was last) and sends the message for it;
//   deleting a tab before the active one keeps the same tab active.
// - Labels are shortened to fit the strip one character per layout step,
//   always as the full label less at least 3 characters followed by "...",
//   and grown back one character a step; below the room for every label as
//   "..." plus 9 pixels only icons are drawn. While any label is shortened
//   or hidden, the full label shows as the tab's tooltip.
// - Text widths come from MeasureLabel (the active font on a screen DC);
//   a subclass may replace it.
#pragma once

#include <framework/framework.h>

// Messages from a tab control to its parent.
const UINT WM_SECTAB_ACTIVATED = 0x7E8;    // wParam: the active index
const UINT WM_SECTAB_DBLCLK = 0x7E9;       // wParam: the double-clicked index
const UINT WM_SECTAB_SELCLEARED = 0x7EA;   // the selection marks were cleared
const UINT WM_SECTAB_REACTIVATED = 0x7EB;  // wParam: the active index, clicked again

// Tab styles: the side of the view the strip lies on (the first set bit of
// these four; none means the right), and whether the active tab is drawn
// larger than the others.
const DWORD TWS_TABS_BOTTOM = 0x010;
const DWORD TWS_TABS_TOP = 0x020;
const DWORD TWS_TABS_LEFT = 0x040;
const DWORD TWS_TABS_RIGHT = 0x080;
const DWORD TWS_TABS_SIDES = 0x0F0;
const DWORD TWS_FLAT_ACTIVE = 0x100;

const UINT SEC_IDW_TABCTRL = 59952;  // the tab control of a tab window

// One tab: its label, the window it shows (not owned) and two data words.
class SECTab : public CObject
{
    DECLARE_DYNCREATE(SECTab)
public:
    CString m_csLabel;  // the text drawn
    int m_nWidth = 0;
    int m_nHeight = 0;
    BOOL m_bSelected = FALSE;
    CWnd* m_pClient = NULL;
    DWORD m_dwData1 = 0;
    DWORD m_dwData2 = 0;
};

// A tab of the 3-D control: its rectangle, icon and enabled state, and the
// full label of which m_csLabel may be a shortened copy.
class SEC3DTab : public SECTab
{
    DECLARE_DYNCREATE(SEC3DTab)
public:
    SEC3DTab() { m_nWidth = 90; }
    ~SEC3DTab();
    CRect m_rcTab;
    HICON m_hIcon = NULL;
    BOOL m_bOwnIcon = FALSE;  // loaded by the control, destroyed with the tab
    BOOL m_bEnabled = TRUE;
    CString m_csFullLabel;
};

// The tab list and the activation logic; draws nothing.
class SECTabControlBase : public CWnd
{
    DECLARE_DYNAMIC(SECTabControlBase)
public:
    SECTabControlBase();
    ~SECTabControlBase();

    // Creates the window (style plus WS_CHILD, double clicks on) and its
    // drawing objects; FALSE when the window cannot be made.
    virtual BOOL Create(DWORD dwStyle, const RECT& rect, CWnd* pParentWnd, UINT nID);
    virtual void InitGdiObjects(DWORD dwStyle) { (void)dwStyle; }
    virtual SECTab* NewTab() { return new SECTab; }
    virtual void RecalcLayout() {}
    virtual void EnsureVisible(int nIndex) { (void)nIndex; }
    virtual void DeleteGdiObjects() {}
    // Insert or append a tab (not selected, not active); NULL for an index
    // past the end of the list (nIndex == count appends).
    virtual SECTab* InsertTab(int nIndex, LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1 = 0, DWORD dwData2 = 0);
    virtual SECTab* AddTab(LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1 = 0, DWORD dwData2 = 0);
    virtual void SetTabIcon(int nIndex, LPCTSTR lpszIconName, int cx = 16, int cy = 16);
    virtual void SetTabIcon(int nIndex, UINT nIconID, int cx = 16, int cy = 16);
    virtual void SetTabIcon(int nIndex, HICON hIcon);
    virtual void DeleteTab(int nIndex);
    virtual void RenameTab(int nIndex, LPCTSTR lpszLabel);
    virtual void ActivateTab(int nIndex);
    // Tells the parent that the active tab was clicked again.
    virtual void ReactivateTab();
    // Marks a tab selected (apart from the active tab) and tells the parent.
    virtual void SelectTab(int nIndex);
    virtual void ClearSelection();
    virtual void ScrollToTab(int nIndex) { (void)nIndex; }
    virtual void InvalidateTab(int nIndex) { (void)nIndex; }

    int GetTabCount() const { return (int)m_pTabArray->GetSize(); }
    // The tab at nIndex, or NULL.
    SECTab* GetTab(int nIndex) const;
    // The full label, selected mark, window and data of a tab; FALSE past the end.
    BOOL GetTabInfo(int nIndex, CString& rLabel, BOOL& bSelected, CWnd*& pClient, DWORD& dwData1, DWORD& dwData2) const;
    // The index of the last tab that shows pClient, or -1.
    int FindTab(const CWnd* pClient) const;
    // The active index in nIndex; FALSE when no tab is active.
    BOOL GetActiveTab(int& nIndex) const;
    BOOL IsValidIndex(int nIndex) const { return nIndex >= 0 && nIndex < GetTabCount(); }

protected:
    CObArray* m_pTabArray;  // owned tabs
    int m_nActiveTab;
    BOOL m_bActiveTab;
    HCURSOR m_hcurArrow;

    void InvalidateFrom(int nIndex);
    afx_msg BOOL OnSetCursor(CWnd* pWnd, UINT nHitTest, UINT message);
    afx_msg void OnDestroy();
    DECLARE_MESSAGE_MAP()
};

// Three-dimensional tabs with icons on any side, labels fitted to the strip.
class SEC3DTabControl : public SECTabControlBase
{
    DECLARE_DYNCREATE(SEC3DTabControl)
public:
    SEC3DTabControl();
    ~SEC3DTabControl();

    void InitGdiObjects(DWORD dwStyle) override;
    SECTab* NewTab() override { return new SEC3DTab; }
    void RecalcLayout() override;
    void EnsureVisible(int nIndex) override;
    void DeleteGdiObjects() override;
    SECTab* InsertTab(int nIndex, LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1 = 0, DWORD dwData2 = 0) override;
    SECTab* AddTab(LPCTSTR lpszLabel, CWnd* pClient, DWORD dwData1 = 0, DWORD dwData2 = 0) override;
    void SetTabIcon(int nIndex, LPCTSTR lpszIconName, int cx = 16, int cy = 16) override;
    void SetTabIcon(int nIndex, UINT nIconID, int cx = 16, int cy = 16) override;
    void SetTabIcon(int nIndex, HICON hIcon) override;
    void RenameTab(int nIndex, LPCTSTR lpszLabel) override;
    void InvalidateTab(int nIndex) override;
    INT_PTR OnToolHitTest(CPoint point, TOOLINFO* pTI) const override;

    // Both fonts from the face "Arial Narrow", 15 high, turned for the side.
    virtual void CreateFonts(DWORD dwStyle);
    virtual void EnableTab(int nIndex, BOOL bEnable = TRUE);
    virtual BOOL IsTabEnabled(int nIndex) const;
    // Replaces the normal (nWhich 0) or active (1) font by pFont turned for
    // the side; FALSE, keeping the previous font, when it cannot be made.
    virtual BOOL SetTabFont(CFont* pFont, int nWhich, BOOL bRedraw = TRUE);
    virtual BOOL GetTabRect(int nIndex, CRect& rect) const;
    virtual void DrawTab(CDC* pDC, int nIndex);
    virtual void FillColor(CDC* pDC, int x, int y, int cx, int cy, COLORREF color);
    virtual void DrawBottomTab(CDC* pDC, SEC3DTab* pTab);
    virtual void DrawTopTab(CDC* pDC, SEC3DTab* pTab);
    virtual void DrawLeftTab(CDC* pDC, SEC3DTab* pTab);
    virtual void DrawRightTab(CDC* pDC, SEC3DTab* pTab);
    virtual void DrawTabContent(CDC* pDC, SEC3DTab* pTab, const CRect& rect);
    // Copies an image of a tab's content, embossed as a disabled item.
    virtual void DrawDisabled(CDC* pDC, CBitmap* pImage, const CRect& rect);
    // The width of a label in the active font.
    virtual int MeasureLabel(const CString& label) const;

    BOOL AreLabelsShortened() const { return m_bLabelsShortened; }
    BOOL AreLabelsShown() const { return m_bShowLabels; }
    // 1: labels are shortened to fit; 0: they are shown only when all fit.
    void EnableLabelFitting(BOOL bEnable) { m_bFitLabels = bEnable; }

protected:
    BOOL m_bLabelsShortened = FALSE;
    int m_nLastLength = 0;     // the strip length at the previous size
    int m_nMinimalLength = 0;  // the strip length with every label "..."
    int m_nCountedTabs = 0;    // the tab count when m_nMinimalLength was made
    BOOL m_bFitLabels = TRUE;
    CFont m_fonts[2];          // normal, active
    CPen m_penBlack[2];        // inactive tabs, the active tab
    CPen m_penShadow;
    CPen m_penHighlight;
    CBrush m_brushFace;
    COLORREF m_clrText = 0;
    COLORREF m_clrActiveText = 0;
    BOOL m_bShowLabels = TRUE;

    BOOL IsHorizontal() const;
    DWORD Side() const;  // one of TWS_TABS_BOTTOM, _TOP, _LEFT, _RIGHT
    int Escapement() const;
    SEC3DTab* Get3DTab(int nIndex) const { return (SEC3DTab*)GetTab(nIndex); }
    int StripLength() const;
    int TabLength(const SEC3DTab* pTab, BOOL bLabel) const;
    int NaturalLength() const;
    // One step of label fitting for a strip nLength long.
    void FitLabels(int nLength);
    int HitTest(CPoint point) const;
    CPen* BlackPen(const SEC3DTab* pTab);  // the active tab has a pen of its own

    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnPaint();
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnDestroy();
    afx_msg LRESULT OnStyleChanged(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()
};
