// CBatchView: the editing view of a batch diagram window (document
// CBatchDoc, frame CChildFrame, menu 136). A grid view with the batch's
// commands on top: steps and triggers are added by their wizards where the
// user clicks, nodes are linked under the batch's linking rules, parts are
// deleted with their links, start steps toggled, the diagram zoomed, and
// the batch queued, started or stopped on the server.
//
// GUARANTEES
// - Linking rules (CreateLink): no link within one node, none between
//   ports that are not the nodes' own, none between two triggers, none into
//   a trigger, and at most one link in each direction between two parts;
//   refused links add nothing to the document. Each attempt that passes the
//   trigger rules advances the batch's link counter ("Link %d"), also when
//   the link is then refused, so link names may skip numbers. An accepted
//   link is a labelled link with a new stored link (ID from the server, one
//   condition "equal to 0") under the same diagram key.
// - Delete (Edit > Delete, and the Delete key in the view) takes every
//   selected part out of the database (a node with the links at its ports)
//   by diagram key, then out of the diagram. A part that was never stored
//   adds no pending deletion; the document decides.
// - The commands on the first selected object are enabled only while it is
//   one they act on: Toggle Start Step a step, Change Icon and Step or
//   Trigger Properties a step or trigger, Link Properties a link.
// - Queue, Execute Now and Stop Execution are this view's only while it has
//   the keyboard focus (the Batch Controller takes them otherwise), and
//   enabled only for a batch the server has.
// - A right click on empty space remembers the point; an add command
//   chosen next (from that menu or later) adds there without another click.
//   That menu's prompts say so: its add items add where it opened.
// - The main frame's status pane 1 shows "Zoom <n>%" while the view is
//   active (found as the main window's status bar, AFX_IDW_STATUS_BAR).
// - The view answers for the document's labelled links (IGoLinkHost): their
//   sheet is the link property sheet, their deletion deletes the stored link.
//
// USE
// - The batch template makes it with CBatchDoc and CChildFrame.
#pragma once

#include <batch/batch_nodes.h>

#include <diagram/diagram.h>

class CBatchDoc;
class CPPersistBase;
class CPProcessBase;
class CPTriggerItemBase;

// What the mouse adds in the view.
enum BatchViewMode
{
    kBatchViewAddStep = 0,
    kBatchViewAddTrigger = 2,
    kBatchViewSelect = 3,
};

class CBatchView : public CGoGridView, public IGoLinkHost
{
    DECLARE_DYNCREATE(CBatchView)
public:
    CBatchView();

    CBatchDoc* GetBatchDocument() const;
    int GetMode() const { return m_nMode; }
    BOOL HasPendingPoint() const { return m_bPending; }
    CPoint GetPendingPoint() const { return m_ptPending; }

    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    void OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView) override;
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override;
    // Objects of a batch diagram stay in their window.
    void DragToOtherView(CDC*, int, int, int, int, UINT) override {}
    void DropToOtherView(CDC*, int, int, int, int, UINT) override {}
    CGoLink* CreateLink(CGoPort* pFrom, CGoPort* pTo) override;
    void DoLButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC) override;
    BOOL OnBackgroundDblClk(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC) override;
    void DoRButtonUp(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC) override;
    // The zoom also shows in the status pane while the view is active.
    void SetZoom(int nPercent, float fPageFraction = 0.8f) override;
    // A node or a link's label moved is a change of the batch's layout: the
    // batch is marked modified.
    void MoveSelection(int dx, int dy, int x, int y, UINT nMessage) override;

    // IGoLinkHost
    void DeleteBatchLink(LONG nLinkId) override;
    BOOL IsTriggerNode(CGoObject* pNode) override;
    BOOL RunLinkSheet(CGoLabeledLink* pLink, CGoView* pView, BOOL bTriggerPages, CString& strLabel) override;

    // Delete (also called by the navigator, with the part's node selected).
    void DeleteSelection();

protected:
    // The wizards and sheets the commands run; the step wizard answers the
    // step it added to the document, the trigger wizard a trigger not added
    // yet, the properties TRUE on OK.
    virtual CPProcessBase* RunStepWizard();
    virtual CPTriggerItemBase* RunTriggerWizard();
    virtual BOOL RunBatchPropertiesSheet();
    virtual INT_PTR RunLinkDialog(CPropertySheet& sheet) { return sheet.DoModal(); }
    // Tracks the background popup at the screen point (owner: this view).
    virtual void TrackBackgroundMenu(CMenu* pPopup, CPoint ptScreen);
    // What the right button opens at a point: pHit's menu (asked up its
    // parents), else the background popup, whose add commands then use the
    // point.
    void OpenContextMenu(CGoObject* pHit, UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC);

    // The first selected object, made the only selection (NULL: none).
    CGoObject* SelectFirst();
    // The stored part of a diagram object (by its key), or NULL.
    CPPersistBase* PartOf(CGoObject* pObject) const;
    // "Zoom <n>%" in the main frame's status pane while this is the front
    // view (IsFrontView), or an empty pane.
    void ShowZoom(BOOL bShow);
    void SetScale(int nPercent);
    void SetBatchStatus(long nStatus);
    // Adds the step or trigger the mode's wizard makes at the logical point.
    void AddStepAt(int x, int y);
    void AddTriggerAt(int x, int y);
    void UsePendingPoint();

    afx_msg void OnAddStep();
    afx_msg void OnAddTrigger();
    afx_msg void OnSelectObjects();
    afx_msg void OnUpdateAddStep(CCmdUI* pCmdUI);
    afx_msg void OnUpdateAddTrigger(CCmdUI* pCmdUI);
    afx_msg void OnUpdateSelectObjects(CCmdUI* pCmdUI);
    afx_msg void OnZoomOut10();
    afx_msg void OnZoomIn10();
    afx_msg void OnScale100();
    afx_msg void OnScale200();
    afx_msg void OnScale75();
    afx_msg void OnScale50();
    afx_msg void OnScale25();
    afx_msg void OnSuperZoom();
    afx_msg void OnScaleToFit();
    afx_msg void OnBatchProperties();
    afx_msg void OnChangeIcon();
    afx_msg void OnNodeProperties();
    afx_msg void OnLinkProperties();
    afx_msg void OnOpenDetail();
    afx_msg void OnUpdateSelectionCommand(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditServerScript(CCmdUI* pCmdUI);
    afx_msg void OnUpdateEditSchedule(CCmdUI* pCmdUI);
    afx_msg void OnProperties();
    afx_msg void OnDelete();
    afx_msg void OnUpdateDelete(CCmdUI* pCmdUI);
    afx_msg void OnToggleStartStep();
    afx_msg void OnQueue();
    afx_msg void OnExecuteNow();
    afx_msg void OnStopExecution();
    afx_msg void OnUpdateBatchStatus(CCmdUI* pCmdUI);
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint point);
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags);
    afx_msg LRESULT OnContextMenuSelect(WPARAM wParam, LPARAM lParam);
    DECLARE_MESSAGE_MAP()

    CPoint FreePlace(CDC* pDC) const;

    CPoint m_ptPending;
    BOOL m_bPending = FALSE;
    // Set while the background popup is tracked.
    BOOL m_bBackgroundMenu = FALSE;
    int m_nMode = kBatchViewSelect;
};
