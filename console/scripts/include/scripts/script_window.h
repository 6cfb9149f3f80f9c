// The server-script window: an MDI child frame split into the colouring
// editor (with breakpoints and the runner's current line in its margin, and
// the 1 ms timer that drives the runner) above a tab window with the watch
// and output panes.
#pragma once

#include <scripts/script_doc.h>

#include <console/listbox_view.h>
#include <editor/source_view_wnd.h>
#include <controls/tabwnd.h>
#include <frames/mdiframe.h>

// The editor's row and the panes' row share the frame: the panes' row opens
// kOutputLines lines tall (a third of the frame when that is more) and keeps
// its height, also one the user dragged, when the frame is resized; the
// wheel over the editor scrolls it.
class CScriptChildFrame : public SECMDIChildWnd
{
    DECLARE_DYNCREATE(CScriptChildFrame)
public:
    static const int kOutputLines = 8;
    BOOL OnCreateClient(LPCREATESTRUCT lpcs, CCreateContext* pContext) override;
    CSplitterWnd& GetSplitter() { return m_wndSplitter; }

protected:
    afx_msg void OnSize(UINT nType, int cx, int cy);
    DECLARE_MESSAGE_MAP()

    CSourceSplitterWnd m_wndSplitter;
    int m_cyPanes = 0;  // the panes' row; 0 until first placed
};

// Holds the tab window of the watch and output panes.
class CTabbedWnd : public CWnd
{
    DECLARE_DYNCREATE(CTabbedWnd)
public:
    SEC3DTabWnd& GetTabWnd() { return m_wndTab; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    DECLARE_MESSAGE_MAP()

protected:
    SEC3DTabWnd m_wndTab;
};

class CScriptView : public CSourceViewMfc
{
    DECLARE_DYNCREATE(CScriptView)
public:
    // Ticks the runner (1 ms) from Run until it stops, pauses or ends.
    static const UINT_PTR kRunnerTimer = 10;

    CScriptView();
    CScriptDoc* GetDocument() const { return (CScriptDoc*)m_pDocument; }

    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void BeginPaint(int nFirstLine, const RECT& clip, CDC* pDC, SourcePaintContext& ctx) override;
    void DrawLinePrefix(SourcePaintContext& ctx) override;
    CTokenStyle* GetTokenStyle(int nToken) override;
    CTokenStyle* GetDefaultStyle() override;
    // The base, then the caret's place in the main frame's status bar.
    void SetCaret(int nColumn, int nLine) override;
    // Inverts the breakpoint of the caret's line and redraws that line.
    void ToggleBreakpoint();

protected:
    // The status bar shows the caret's place while the view is active and
    // nothing once it is deactivated.
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    // "Line, Column" of the caret (1-based, display column) or an empty pane.
    void ShowCaretPos(BOOL bShow);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnDestroy();
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnToggleBreakpoint();
    DECLARE_MESSAGE_MAP()

protected:
    int m_nPointSize;
};

class CScriptOutputView : public CListBoxView
{
    DECLARE_DYNCREATE(CScriptOutputView)
public:
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;

protected:
    afx_msg void OnRButtonUp(UINT nFlags, CPoint point);
    DECLARE_MESSAGE_MAP()
};

class CScriptWatchView;

// The watch pane's drop target: text dropped onto it becomes a watch.
class CWatchDropTarget : public COleDropTarget
{
public:
    explicit CWatchDropTarget(CScriptWatchView* pView) : m_pView(pView) {}
    DROPEFFECT OnDragOver(CWnd* pWnd, COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    BOOL OnDrop(CWnd* pWnd, COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;

private:
    CScriptWatchView* m_pView;
};

class CScriptWatchView : public CListView
{
    DECLARE_DYNCREATE(CScriptWatchView)
public:
    CScriptWatchView();
    CScriptDoc* GetDocument() const { return (CScriptDoc*)m_pDocument; }

    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    // Adds a row for the trimmed name unless one exists (letter case
    // ignored).
    void AddWatch(const char* pszText);
    // Asks the engine for every watched variable's value.
    void RefreshValues();
    COleDropTarget& GetDropTarget() { return m_dropTarget; }

protected:
    afx_msg int OnCreate(LPCREATESTRUCT lpcs);
    afx_msg void OnDestroy();
    afx_msg void OnKeyDownList(NMHDR* pNMHDR, LRESULT* pResult);
    DECLARE_MESSAGE_MAP()

protected:
    CWatchDropTarget m_dropTarget;
};
