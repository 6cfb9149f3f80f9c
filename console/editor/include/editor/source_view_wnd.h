// The source view window: a framework view over a source document that
// shows and edits its text through CSourceView, and the splitter whose
// wheel scrolls all source views of its active row together.
//
// Guarantees:
// - The scroll bars count columns and lines: the horizontal range fits
//   the widest possible line, the vertical one lets the last line reach
//   the top. A view scrolled past a new range (after a resize or a shorter
//   document) is scrolled back.
// - One wheel notch (120) scrolls three lines; smaller deltas add up until
//   they make a notch. Inside a splitter the view leaves the wheel to it.
// - Edit Cut and Copy are enabled with a selection, Paste when the
//   clipboard holds text.
// - Edit Find and Edit Replace share one modeless dialog in the process
//   (source_view_find.cpp); it reports to the view that opened it. A search
//   selects its match or clears the selection; Replace All over the
//   selection (within a column block: its columns only) or the document is
//   one undoable step. Find Next repeats the last search.
// - Selected text (a stream or a column block) can be dragged within a
//   view, to other views and to other programs, moved or copied (Ctrl);
//   text dropped from another program is inserted as a stream. A move
//   within one document is one undo step, and a move whose insertion fails
//   puts the dragged text back: a drop never loses text. Drops need OLE
//   initialised on the GUI thread (AfxOleInit) before the view is created.
#pragma once

#include <editor/source_view.h>

#include <framework/framework.h>
#include <framework/ole.h>
#include <framework/splitter.h>

class CSourceViewMfc : public CView, public CSourceView
{
    DECLARE_DYNCREATE(CSourceViewMfc)
public:
    CSourceViewMfc();
    ~CSourceViewMfc();

    // The view's part of the editor.
    CSourceBuffer* GetBuffer() override;
    HWND GetWindowHandle() override { return m_hWnd; }
    HINSTANCE GetInstanceHandle() override { return AfxGetInstanceHandle(); }
    CPoint GetScrollPosition() override;
    void ScrollTo(int nColumn, int nLine) override;
    void UpdateScrollBars() override;
    void ShowError(int nKind, int nDocError, int nViewError) override;

    // The framework's.
    BOOL PreCreateWindow(CREATESTRUCT& cs) override;
    void OnInitialUpdate() override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    void OnDraw(CDC* pDC) override;
    // Scrolls the window contents by sizeScroll pixels of position change.
    BOOL OnScrollBy(CSize sizeScroll, BOOL bDoScroll = TRUE) override;

    // Adds a wheel delta and scrolls three lines per whole notch.
    void ScrollByWheel(short zDelta);

    // Printing: the dialog offers the selection when there is one; the
    // text rectangle is computed on the chosen printer (a failure shows
    // "Invalid printing margins." and cancels); the pages are counted
    // before the first is printed.
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override;
    void OnBeginPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override;
    void OnEndPrinting(CDC* pDC, CPrintInfo* pInfo) override;
    // The document's path name centred above the text, then the page number.
    void DrawPageDecoration(int nPage, CDC* pDC, const RECT& page, const RECT& text) override;
    const RECT& GetPrintRect() const { return m_printRect; }

    // Find and replace.
    // Whether a search that reached one end of the document goes on from
    // the other; the plain view answers FALSE.
    virtual BOOL AskWrapSearch(const CString& strFind);
    // Selects the next match of pszText from the state's start in its
    // direction (asking to wrap at the end) and stores it in found; without
    // one the selection is cleared and the result is FALSE.
    BOOL FindNext(SourceFindState& state, LPCSTR pszText, SourcePos& found);
    // Scrolls the match at (column, line) into view and moves the dialog
    // out of its way.
    void ShowMatch(LPCSTR pszText, int nColumn, int nLine, CWnd* pDialog);
    // Searches for the state's find text from the selection's end (down) or
    // start (up), or the caret, and shows the match or says it found none.
    void FindFromSelection(CWnd* pDialog);
    // Opens the find dialog (bFindOnly) or the replace dialog, or brings
    // the open one of that kind forward.
    void OnEditFindReplace(BOOL bFindOnly);

    // Text drag and drop. The view is the drop target of its window; a
    // drag starts from a click inside the selection (OnLButtonDown).
    DROPEFFECT OnDragEnter(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    // Moves the drop caret and scrolls when the point is within a cell of
    // the text area's edge; move, or copy with Ctrl, and none over the
    // dragged text itself.
    DROPEFFECT OnDragOver(COleDataObject* pDataObject, DWORD dwKeyState, CPoint point) override;
    void OnDragLeave() override;
    // Inserts the text at the drop caret and selects it; TRUE when dropped.
    BOOL OnDrop(COleDataObject* pDataObject, DROPEFFECT dropEffect, CPoint point) override;
    // Draws or erases the drop caret bar at p (inverting).
    void ToggleDropCaret(SourcePos p);
    // Where the drop caret stands; (-1, -1) when none.
    SourcePos GetDropPosition() const { return m_dropPos; }

    // While a view of this process drags text, and whether it is a block.
    static BOOL s_bDraggingHere;
    static BOOL s_bDraggingColumn;

    // The last search and the open dialog, for the whole process.
    static SourceFindState s_find;
    // The dialog's registered message.
    static const UINT s_nFindReplaceMessage;

protected:
    // Drags the selected text when the click lies inside the selection;
    // FALSE when it does not (the click then selects as usual).
    BOOL DragSelection(CPoint point);
    // Runs the system's drag loop for the source, started once the mouse
    // leaves rectStartDrag (screen coordinates); the effect of the drop.
    virtual DROPEFFECT RunDragLoop(COleDataSource& source, const CRect& rectStartDrag);
    // The drop caret's position and visibility.
    void MoveDropCaret(SourcePos p);

    // The largest position of a bar.
    int GetScrollLimit(int nBar);

    afx_msg void OnSetFocus(CWnd* pOldWnd);
    afx_msg void OnKillFocus(CWnd* pNewWnd);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnChar(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point);
    afx_msg void OnLButtonUp(UINT nFlags, CPoint point);
    afx_msg void OnMouseMove(UINT nFlags, CPoint point);
    afx_msg void OnLButtonDblClk(UINT nFlags, CPoint point);
    afx_msg void OnTimer(UINT_PTR nIDEvent);
    afx_msg void OnSize(UINT nType, int cx, int cy);
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg void OnVScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar);
    afx_msg BOOL OnEraseBkgnd(CDC* pDC);
    afx_msg UINT OnGetDlgCode();
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
    afx_msg void OnEditCut();
    afx_msg void OnEditCopy();
    afx_msg void OnEditPaste();
    afx_msg void OnUpdateNeedSelection(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditPaste(CCmdUI* pCmdUI);
    afx_msg void OnEditFind();
    afx_msg void OnEditReplace();
    // Find Next (F3): the last search again from the selection, in its
    // direction; the find dialog when nothing was searched for yet.
    afx_msg void OnEditRepeat();
    afx_msg LRESULT OnFindReplace(WPARAM wParam, LPARAM lParam);

    int m_nWheelRemainder;
    BOOL m_bInUpdateScrollBars;
    RECT m_printRect;        // the text rectangle of the print job
    BOOL m_bPrintSelection;  // the job prints the selection's lines
    COleDropTarget m_dropTarget;
    BOOL m_bDroppedHere;     // the last drag's drop landed in this view
    DROPEFFECT m_dropEffect; // the effect last reported to the drag source
    SourcePos m_dropPos;     // where the drop caret stands; (-1, -1) none
    BOOL m_bDropCaretShown;  // the drop caret is drawn at m_dropPos
    DECLARE_MESSAGE_MAP()
};

// Where a dialog at dialog goes so that it no longer covers the match: moved
// vertically, 20 pixels above the match when there is less room below it on
// a screen cyScreen high (never above the screen top), else 20 pixels below;
// a dialog that does not overlap the match stays.
CRect MoveDialogOffMatch(const CRect& dialog, const CRect& match, int cyScreen);

// A splitter whose wheel scrolls every source view of the active pane's row.
class CSourceSplitterWnd : public CSplitterWnd
{
    DECLARE_DYNCREATE(CSourceSplitterWnd)
protected:
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint point);
    DECLARE_MESSAGE_MAP()
};
