// The batch view: commands, linking rules, the background popup, deleting,
// start steps, zoom and the batch's status on the server.
#include <batch/batch_doc.h>
#include <batch/batch_link_dialog.h>
#include <batch/batch_resources.h>
#include <batch/batch_view.h>
#include <batch/batch_view_resources.h>
#include <batch/batch_wizards.h>

#include <console/server_connection.h>
#include <console/status_panes.h>
#include <frames/bmpmenu.h>
#include <model/batch.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <algorithm>
#include <vector>

// IMPLEMENT_DYNCREATE lets the framework create this view from its runtime class.
IMPLEMENT_DYNCREATE(CBatchView, CGoGridView)

BEGIN_MESSAGE_MAP(CBatchView, CGoGridView)
    ON_COMMAND(ID_ADD_BATCH_STEP, OnAddStep)
    ON_COMMAND(ID_ADD_BATCH_TRIGGER, OnAddTrigger)
    ON_COMMAND(ID_SELECT_OBJECTS, OnSelectObjects)
    ON_UPDATE_COMMAND_UI(ID_ADD_BATCH_STEP, OnUpdateAddStep)
    ON_UPDATE_COMMAND_UI(ID_ADD_BATCH_TRIGGER, OnUpdateAddTrigger)
    ON_UPDATE_COMMAND_UI(ID_SELECT_OBJECTS, OnUpdateSelectObjects)
    ON_COMMAND(ID_ZOOM_OUT_10, OnZoomOut10)
    ON_COMMAND(ID_ZOOM_IN_10, OnZoomIn10)
    ON_COMMAND(ID_SCALE_100, OnScale100)
    ON_COMMAND(ID_SCALE_200, OnScale200)
    ON_COMMAND(ID_SCALE_75, OnScale75)
    ON_COMMAND(ID_SCALE_50, OnScale50)
    ON_COMMAND(ID_SCALE_25, OnScale25)
    ON_COMMAND(ID_SUPER_ZOOM, OnSuperZoom)
    ON_COMMAND(ID_SCALE_TO_FIT, OnScaleToFit)
    ON_COMMAND(ID_BATCH_PROPERTIES_SHEET, OnBatchProperties)
    ON_COMMAND(ID_NODE_CHANGE_ICON, OnChangeIcon)
    ON_COMMAND(ID_NODE_PROPERTIES, OnNodeProperties)
    ON_COMMAND(ID_LINK_PROPERTIES, OnLinkProperties)
    ON_COMMAND(ID_EDIT_SERVER_SCRIPT, OnOpenDetail)
    ON_COMMAND(ID_EDIT_SCHEDULE, OnOpenDetail)
    ON_UPDATE_COMMAND_UI(ID_TOGGLE_START_STEP, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_NODE_CHANGE_ICON, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_NODE_PROPERTIES, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_LINK_PROPERTIES, OnUpdateSelectionCommand)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SERVER_SCRIPT, OnUpdateEditServerScript)
    ON_UPDATE_COMMAND_UI(ID_EDIT_SCHEDULE, OnUpdateEditSchedule)
    ON_COMMAND(ID_OBJECT_PROPERTIES, OnProperties)
    ON_COMMAND(ID_NODE_DELETE, OnDelete)
    ON_UPDATE_COMMAND_UI(ID_NODE_DELETE, OnUpdateDelete)
    ON_COMMAND(ID_TOGGLE_START_STEP, OnToggleStartStep)
    ON_COMMAND(ID_QUEUE_BATCH, OnQueue)
    ON_COMMAND(ID_EXECUTE_BATCH_NOW, OnExecuteNow)
    ON_COMMAND(ID_STOP_BATCH, OnStopExecution)
    ON_UPDATE_COMMAND_UI(ID_QUEUE_BATCH, OnUpdateBatchStatus)
    ON_UPDATE_COMMAND_UI(ID_EXECUTE_BATCH_NOW, OnUpdateBatchStatus)
    ON_UPDATE_COMMAND_UI(ID_STOP_BATCH, OnUpdateBatchStatus)
    ON_WM_CONTEXTMENU()
    ON_MESSAGE(WM_MENUSELECT, OnContextMenuSelect)
    ON_WM_KEYDOWN()
END_MESSAGE_MAP()

namespace
{
// Percentage points per zoom-in or zoom-out step: 100 becomes 110 or 90.
const int kZoomStep = 10;
// The minimum content size, in both directions, that OnScaleToFit sets before fitting.
const int kFitMargin = 100;
// The value OnScaleToFit passes to ZoomToFit.
const int kFitMinimum = 6;
// The room a node added from the keyboard is given, in pixels.
const int kKeyboardPlace = 90;

// These three are routed away from the view while it lacks focus (OnCmdMsg), and
// OnUpdateBatchStatus enables them only with focus.
BOOL IsFocusCommand(UINT nID)
{
    return nID == ID_QUEUE_BATCH || nID == ID_EXECUTE_BATCH_NOW || nID == ID_STOP_BATCH;
}

// The background menu's add items add where the menu opened, not where the
// user clicks next as the commands do from the toolbar and the Batch menu.
LPCTSTR BackgroundMenuPrompt(UINT nID)
{
    // OnContextMenuSelect uses these prompts only while the background menu is being tracked.
    // Other IDs give NULL.
    switch (nID)
    {
    case ID_ADD_BATCH_STEP:
        return TEXT("Add a step where this menu opened");
    case ID_ADD_BATCH_TRIGGER:
        return TEXT("Add a trigger where this menu opened");
    default:
        return NULL;
    }
}
}  // namespace

CBatchView::CBatchView()
{
}

CBatchDoc* CBatchView::GetBatchDocument() const
{
    // DYNAMIC_DOWNCAST gives NULL when the document is not a CBatchDoc, so callers check the
    // result.
    return DYNAMIC_DOWNCAST(CBatchDoc, m_pDocument);
}

CPPersistBase* CBatchView::PartOf(CGoObject* pObject) const
{
    CBatchDoc* pDoc = GetBatchDocument();
    // Keys start at 1: an object without one (-1) stands for no part.
    if (pDoc == NULL || pObject == NULL || pObject->GetUserValue() <= 0)
        return NULL;
    // The diagram object's user value is the same key the part stores with SetDiagramKey.
    return pDoc->FindByDiagramKey(pObject->GetUserValue());
}

// ---------------------------------------------------------------------------
// Framework steps

BOOL CBatchView::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    // The Batch Controller takes these while its list has the focus.
    if (IsFocusCommand(nID) && ::GetFocus() != m_hWnd)
        return FALSE;
    // Every other command, and these three while the view has focus, follow the normal route.
    return CGoGridView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

void CBatchView::OnActivateView(BOOL bActivate, CView* pActivateView, CView* pDeactiveView)
{
    CGoGridView::OnActivateView(bActivate, pActivateView, pDeactiveView);
    // The pane shows the zoom only for the view becoming active, and it is hidden when this view
    // is deactivated.
    if (bActivate && pActivateView == this)
    {
        ShowZoom(TRUE);
        if (CBatchDoc* pDoc = GetBatchDocument())
            pDoc->SetActiveView(this);
    }
    else if (!bActivate && pDeactiveView == this)
        ShowZoom(FALSE);
}

void CBatchView::OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint)
{
    CGoGridView::OnUpdate(pSender, lHint, pHint);
    // Any document update refreshes the pane, in case the zoom changed.
    ShowZoom(TRUE);
}

void CBatchView::SetZoom(int nPercent, float fPageFraction)
{
    // Each zoom change goes through here, so the pane follows the zoom-in, zoom-out and scale
    // commands.
    CGoGridView::SetZoom(nPercent, fPageFraction);
    ShowZoom(TRUE);
}

void CBatchView::ShowZoom(BOOL bShow)
{
    // The pane is the front window's: a window behind it keeps its zoom to itself.
    if (bShow && !IsFrontView(this))
        return;
    // When there are no status panes, nothing is shown.
    if (ConsoleStatusPanes* pPanes = GetConsoleStatusPanes())
        pPanes->SetZoomText(GetZoom(), bShow);
}

// ---------------------------------------------------------------------------
// Adding steps and triggers

void CBatchView::DoLButtonDown(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    // The base class handles the press first; only then are the mode read and reset.
    CGoGridView::DoLButtonDown(nFlags, xDevice, yDevice, x, y, pDC);
    int nMode = m_nMode;
    // Add mode lasts for one click. The mode is reset before the wizard runs, so a cancelled
    // wizard also returns to select mode.
    m_nMode = kBatchViewSelect;
    if (nMode != kBatchViewAddStep && nMode != kBatchViewAddTrigger)
        return;
    // The wizard takes the mouse: the press starts no gesture.
    EndTracking(nFlags, xDevice, yDevice);
    if (nMode == kBatchViewAddStep)
        AddStepAt(x, y);
    else
        AddTriggerAt(x, y);
}

void CBatchView::AddStepAt(int x, int y)
{
    // The counter is static and shared by every view, giving "New Step 0", "New Step 1" and so on.
    // The step's own name replaces the label below.
    static int s_nNewStep = 0;
    CBatchDoc* pDoc = GetBatchDocument();
    if (pDoc == NULL)
        return;
    // NULL means the wizard was cancelled, and nothing is added.
    CPProcessBase* pStep = RunStepWizard();
    if (pStep == NULL)
        return;
    CString strLabel;
    strLabel.Format(TEXT("New Step %d"), s_nNewStep++);
    CBatchProcNode* pNode = new CBatchProcNode;
    pNode->Create(x, y, 0, 0, TEXT(""), strLabel,
                  IsOfClass(pStep, kClassProcessScript) ? kBatchIconScriptStep : kBatchIconProcessStep);
    pDoc->AddObjectTail(pNode);
    // The key links the two sides: the node holds it as its user value and the step as its diagram
    // key, which is how PartOf finds the step.
    LONG nKey = pDoc->NextDiagramKey();
    pNode->SetUserValue(nKey);
    CString strName;
    BOOL bStart;
    {
        CNeoLock lock;
        pStep->SetDiagramKey(nKey);
        pStep->setDirty(kNeoChanged);
        strName = pStep->GetName();
        bStart = pStep->GetStartStep() != 0;
    }
    // The label and start mark are set from the step after the lock is released.
    pNode->SetLabelText(strName);
    pNode->GetStartMark()->SetVisible(bStart);
}

void CBatchView::AddTriggerAt(int x, int y)
{
    CBatchDoc* pDoc = GetBatchDocument();
    if (pDoc == NULL)
        return;
    CPTriggerItemBase* pTrigger = RunTriggerWizard();
    if (pTrigger == NULL)
        return;
    CBatchTriggerNode* pNode = new CBatchTriggerNode;
    pNode->Create(x, y, 0, 0, TEXT(""), pTrigger->GetName(),
                  IsOfClass(pTrigger, kClassTriggerSchedule) ? kBatchIconScheduleTrigger : kBatchIconDirectoryTrigger);
    // Unlike a step, a trigger gets its key before its node is added to the document.
    LONG nKey = pDoc->NextDiagramKey();
    {
        CNeoLock lock;
        pTrigger->SetDiagramKey(nKey);
    }
    pNode->SetUserValue(nKey);
    pNode->GetStartMark()->SetVisible(FALSE);
    pDoc->AddObjectTail(pNode);
    // AddPart gives the trigger to the document. It must come before the unrefer below drops the
    // wizard's reference.
    pDoc->AddPart(pTrigger);
    CNeoLock lock;
    pTrigger->unrefer();  // the document's database holds it now
}

CPProcessBase* CBatchView::RunStepWizard()
{
    return RunBatchStepWizard(GetBatchDocument(), this);
}

CPTriggerItemBase* CBatchView::RunTriggerWizard()
{
    return RunBatchTriggerWizard(GetBatchDocument(), this);
}

BOOL CBatchView::RunBatchPropertiesSheet()
{
    return RunBatchProperties(GetBatchDocument(), this);
}

void CBatchView::UsePendingPoint()
{
    // A pending point exists only after the background menu was opened. Without one, Add waits for
    // the next click.
    if (!m_bPending)
        return;
    m_bPending = FALSE;
    // The posted press carries the point where the menu opened, so DoLButtonDown adds the node
    // there in the mode just set.
    PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(m_ptPending.x, m_ptPending.y));
}

void CBatchView::OnAddStep()
{
    // The mode holds until the next left press, which DoLButtonDown uses for the add.
    m_nMode = kBatchViewAddStep;
    UsePendingPoint();
}

void CBatchView::OnAddTrigger()
{
    m_nMode = kBatchViewAddTrigger;
    UsePendingPoint();
}

void CBatchView::OnSelectObjects()
{
    m_nMode = kBatchViewSelect;
}

void CBatchView::OnUpdateAddStep(CCmdUI* pCmdUI)
{
    // The check mark shows which of the three modes is current.
    pCmdUI->SetCheck(m_nMode == kBatchViewAddStep);
}

void CBatchView::OnUpdateAddTrigger(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nMode == kBatchViewAddTrigger);
}

void CBatchView::OnUpdateSelectObjects(CCmdUI* pCmdUI)
{
    pCmdUI->SetCheck(m_nMode == kBatchViewSelect);
}

// ---------------------------------------------------------------------------
// Links

BOOL CBatchView::IsTriggerNode(CGoObject* pNode)
{
    // Returns FALSE for NULL.
    return pNode != NULL && pNode->IsKindOf(RUNTIME_CLASS(CBatchTriggerNode));
}

CGoLink* CBatchView::CreateLink(CGoPort* pFrom, CGoPort* pTo)
{
    CBatchDoc* pDoc = GetBatchDocument();
    if (pDoc == NULL || pFrom == NULL || pTo == NULL)
        return NULL;
    CGoObject* pFromNode = pFrom->GetParent();
    CGoObject* pToNode = pTo->GetParent();
    // A link from a node to itself is refused.
    if (pFromNode == pToNode)
        return NULL;
    if (!pFrom->IsKindOf(RUNTIME_CLASS(CBatchNodePort)) || !pTo->IsKindOf(RUNTIME_CLASS(CBatchNodePort)))
        return NULL;
    // Trigger-to-trigger and step-to-trigger links are refused. Trigger-to-step and step-to-step
    // links go on.
    if (IsTriggerNode(pFromNode) && IsTriggerNode(pToNode))
    {
        AfxMessageBox(TEXT("Triggers cannot be linked to each other."), MB_ICONINFORMATION);
        return NULL;
    }
    if (IsTriggerNode(pToNode))
    {
        AfxMessageBox(TEXT("You cannot connect a step to a trigger.\n\n"
                           "Hint: Valid links connect the other way linking triggers to steps."),
                      MB_ICONINFORMATION);
        return NULL;
    }
    CString strLabel;
    {
        CNeoLock lock;
        CPBatch* pBatch = pDoc->GetBatch();
        // The counter rises before the checks below, so a link refused later still uses up its
        // number: with the counter at 4, a refused link takes "Link 5" and the next one is "Link
        // 6".
        pBatch->SetLinkCounter(pBatch->GetLinkCounter() + 1);
        pBatch->setDirty(kNeoChanged);
        strLabel.Format(TEXT("Link %ld"), (long)pBatch->GetLinkCounter());
    }
    // The link object is made before the checks, and each failure path below deletes it.
    CGoLabeledLink* pLink = new CGoLabeledLink(pFrom, pTo, strLabel);
    CPPersistBase* pFromPart = PartOf(pFromNode);
    CPPersistBase* pToPart = PartOf(pToNode);
    if (pFromPart == NULL || pToPart == NULL)
    {
        delete pLink;  // a node whose part is gone links nothing
        return NULL;
    }
    // Only the same direction counts as a duplicate: A to B and B to A may both exist.
    if (pDoc->LinkExists(pFromPart, pToPart))
    {
        delete pLink;
        AfxMessageBox(TEXT("Only one Link in the same direction is permitted between Batch Steps.\n\n"
                           "The new Link has been ignored."),
                      MB_ICONINFORMATION);
        return NULL;
    }
    // The link and its first condition each need an ID from the server.
    const NeoID id = NewObjectIDFor("Link");
    // A second ID is asked for only when the first was granted, so a 0 here covers both failures.
    const NeoID conditionID = id != 0 ? NewObjectIDFor("Link") : 0;
    if (conditionID == 0)
    {
        delete pLink;
        return NULL;
    }
    const LONG nKey = pDoc->NextDiagramKey();
    {
        CNeoLock lock;
        // CNeoRef holds the stored link while AddLink takes it along with its condition's ID.
        CNeoRef<CPBatchLink> stored(static_cast<CPBatchLink*>(CPBatchLink::Create()));
        stored->setID(id);
        stored->SetNewObject(TRUE);
        stored->SetName(strLabel);
        stored->SetSourceID(pFromPart->getID());
        stored->SetTargetID(pToPart->getID());
        stored->SetDiagramKey(nKey);
        pDoc->AddLink(stored.get(), conditionID);
    }
    // The diagram link gets the same key as the stored link, so PartOf finds it.
    pLink->SetUserValue(nKey);
    pDoc->AddObjectTail(pLink);
    return pLink;
}

void CBatchView::DeleteBatchLink(LONG nLinkId)
{
    CBatchDoc* pDoc = GetBatchDocument();
    // Keys of 0 or below name no part and are ignored.
    if (pDoc != NULL && nLinkId > 0)
        pDoc->DeleteObject(nLinkId, FALSE);
}

void CBatchView::MoveSelection(int dx, int dy, int x, int y, UINT nMessage)
{
    // The bounding rects are recorded before the move so they can be compared afterwards.
    std::vector<std::pair<CGoObject*, CRect>> before;
    for (POSITION pos = GetSelection()->GetHeadPosition(); pos != NULL;)
    {
        CGoObject* pObject = GetSelection()->GetNext(pos);
        before.emplace_back(pObject, pObject->GetBoundingRect());
    }
    CGoGridView::MoveSelection(dx, dy, x, y, nMessage);
    CBatchDoc* pDoc = GetBatchDocument();
    for (const auto& entry : before)
    {
        // The document is marked modified only when some object really moved. A drag that ends
        // where it began changes nothing.
        if (pDoc != NULL && entry.first->GetBoundingRect() != entry.second)
        {
            pDoc->SetModifiedFlag(TRUE);
            break;
        }
    }
}

BOOL CBatchView::RunLinkSheet(CGoLabeledLink* pLink, CGoView* pView, BOOL bTriggerPages, CString& strLabel)
{
    (void)pView;
    CBatchDoc* pDoc = GetBatchDocument();
    if (pDoc == NULL || pLink == NULL)
        return FALSE;
    CBatchLinkDialog sheet(TEXT("Link Properties"), this);
    // The link's diagram key tells the sheet which stored link to edit.
    sheet.SetLinkKey(pLink->GetUserValue());
    // When the document cannot give the sheet its data, nothing is shown.
    if (!sheet.SetDocument(pDoc))
        return FALSE;
    sheet.AddPages(bTriggerPages);
    if (RunLinkDialog(sheet) != IDOK)
        return FALSE;
    // The caller gets the new label. The document is marked modified only on OK.
    strLabel = sheet.GetLinkName();
    pDoc->SetModifiedFlag(TRUE);
    return TRUE;
}

// ---------------------------------------------------------------------------
// The right button and the background

void CBatchView::DoRButtonUp(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    // The right button is fully handled here, so capture is released and the mouse state set to
    // idle, leaving no drag in progress.
    if (::GetCapture() == m_hWnd)
        ::ReleaseCapture();
    m_nMouseState = kGoMouseIdle;
    OpenContextMenu(PickObject(pDC, x, y, TRUE), nFlags, CPoint(xDevice, yDevice), CPoint(x, y), pDC);
}

void CBatchView::OpenContextMenu(CGoObject* pHit, UINT nFlags, CPoint ptDevice, CPoint ptLogical, CDC* pDC)
{
    if (pHit != NULL)
    {
        // The hit object and then its parents are asked in turn, and the first one that handles
        // the right button ends the walk.
        for (CGoObject* pObject = pHit; pObject != NULL; pObject = pObject->GetParent())
            if (pObject->OnRButtonUp(nFlags, ptDevice, ptLogical, pDC, this))
                break;
        return;
    }
    CBatchDoc* pDoc = GetBatchDocument();
    CMenu menu;
    if (pDoc == NULL || !menu.LoadMenu(IDR_BATCH_BACKGROUND_MENU) || menu.GetSubMenu(0) == NULL)
        return;
    // The menu's device-coordinate point is stored before tracking, so an Add chosen from it can
    // use that point.
    m_ptPending = ptDevice;
    CMenu* pPopup = menu.GetSubMenu(0);
    // The server commands are greyed while the document IsNew.
    for (UINT nID : { ID_STOP_BATCH, ID_EXECUTE_BATCH_NOW, ID_QUEUE_BATCH })
        pPopup->EnableMenuItem(nID, MF_BYCOMMAND | (pDoc->IsNew() ? MF_GRAYED : MF_ENABLED));
    CPoint ptScreen = ptDevice;
    ClientToScreen(&ptScreen);
    // The flag is TRUE only during tracking, so OnContextMenuSelect gives the background prompts
    // to this menu alone.
    m_bBackgroundMenu = TRUE;
    TrackBackgroundMenu(pPopup, ptScreen);
    m_bBackgroundMenu = FALSE;
    // OnAddStep and OnAddTrigger consume the pending point through UsePendingPoint, which clears
    // it.
    m_bPending = TRUE;
}

LRESULT CBatchView::OnContextMenuSelect(WPARAM wParam, LPARAM lParam)
{
    // Pop-up and separator entries are excluded. For the rest, LOWORD is the command ID.
    const BOOL bItem = (HIWORD(wParam) & (MF_POPUP | MF_SEPARATOR)) == 0;
    return RouteMenuSelect(wParam, lParam, m_bBackgroundMenu && bItem ? BackgroundMenuPrompt(LOWORD(wParam)) : NULL);
}

// Shift+F10 and the context-menu key: the first selected object's menu at
// its centre, or the background menu at the window's top-left. The mouse's
// menus come from the right button.
void CBatchView::OnContextMenu(CWnd* pWnd, CPoint point)
{
    // Windows sends (-1, -1) when the menu was asked for from the keyboard. Any other point came
    // from the mouse.
    if (point != CPoint(-1, -1))
    {
        CGoGridView::OnContextMenu(pWnd, point);
        return;
    }
    CClientDC dc(this);
    // OnPrepareDC sets the mapping, so the conversions below use the current zoom and scroll.
    OnPrepareDC(&dc);
    CGoObject* pFirst = NULL;
    if (GetSelection() != NULL && GetSelection()->GetCount() > 0)
    {
        POSITION pos = GetSelection()->GetHeadPosition();
        pFirst = GetSelection()->GetNext(pos);
    }
    CPoint ptDevice(0, 0), ptLogical(0, 0);
    if (pFirst != NULL)
    {
        ptLogical = pFirst->GetBoundingRect().CenterPoint();
        ptDevice = ptLogical;
        dc.LPtoDP(&ptDevice);
    }
    else
    {
        // With nothing selected, the menu opens at the first free place, converted here to logical
        // coordinates.
        ptDevice = FreePlace(&dc);
        ptLogical = ptDevice;
        dc.DPtoLP(&ptLogical);
    }
    OpenContextMenu(pFirst, 0, ptDevice, ptLogical, &dc);
}

// A step or trigger added from the keyboard goes where no object stands: the
// first free place down the window's columns from its top-left, so that it
// never hides another node. A window full of objects gives its top-left.
CPoint CBatchView::FreePlace(CDC* pDC) const
{
    std::vector<CRect> taken;
    CGoDocument* pDoc = GetGoDocument();
    for (POSITION pos = pDoc != NULL ? pDoc->GetFirstObjectPos() : NULL; pos != NULL;)
    {
        CRect rect = pDoc->GetNextObject(pos)->GetBoundingRect();
        // LPtoDP can flip a rect, so it is normalized before the overlap tests.
        pDC->LPtoDP(&rect);
        rect.NormalizeRect();
        taken.push_back(rect);
    }
    CRect client;
    GetClientRect(&client);
    // Cells are tried down each column first. Cell (0,0) is always tried even when the window is
    // smaller than one cell.
    for (int x = 0; x == 0 || x + kKeyboardPlace <= client.right; x += kKeyboardPlace)
        for (int y = 0; y == 0 || y + kKeyboardPlace <= client.bottom; y += kKeyboardPlace)
        {
            CRect place(x, y, x + kKeyboardPlace, y + kKeyboardPlace), both;
            // IntersectRect is FALSE for rects that only touch, so a node ending exactly at 90
            // does not block the next cell. A node at (10,10)-(60,60) blocks (0,0), and (0,90) is
            // returned.
            if (std::none_of(taken.begin(), taken.end(), [&](const CRect& rect) { return both.IntersectRect(place, rect); }))
                return place.TopLeft();
        }
    return CPoint(0, 0);
}

void CBatchView::TrackBackgroundMenu(CMenu* pPopup, CPoint ptScreen)
{
    // TPM_RIGHTBUTTON lets the right button choose items as well.
    SECBmpMenuPlugIn::TrackPopup(pPopup, TPM_LEFTALIGN | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, this);
}

BOOL CBatchView::OnBackgroundDblClk(UINT nFlags, int xDevice, int yDevice, int x, int y, CDC* pDC)
{
    // The batch properties open only when the base class did not handle the double-click. TRUE is
    // returned either way.
    if (!CGoGridView::OnBackgroundDblClk(nFlags, xDevice, yDevice, x, y, pDC))
        OnBatchProperties();
    return TRUE;
}

void CBatchView::OnBatchProperties()
{
    CBatchDoc* pDoc = GetBatchDocument();
    // A cancelled sheet leaves the modified flag and the navigator as they were.
    if (pDoc == NULL || !RunBatchPropertiesSheet())
        return;
    pDoc->SetModifiedFlag(TRUE);
    pDoc->UpdateNavigatorItem(NULL);
}

// ---------------------------------------------------------------------------
// Commands on the selection

CGoObject* CBatchView::SelectFirst()
{
    // Returns the primary selection after passing it to SelectObject, or NULL when nothing is
    // selected.
    CGoObject* pFirst = GetSelection()->GetPrimary();
    if (pFirst != NULL)
        GetSelection()->SelectObject(pFirst);
    return pFirst;
}

void CBatchView::OnChangeIcon()
{
    CGoObject* pFirst = SelectFirst();
    // A step node changes its own icon; other diagram nodes change theirs through their icon
    // object, if they have one.
    if (CBatchProcNode* pStep = DYNAMIC_DOWNCAST(CBatchProcNode, pFirst))
        pStep->SelectIcon();
    else if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pFirst))
        if (pNode->GetIcon() != NULL)
            pNode->GetIcon()->SelectIcon();
}

void CBatchView::OnNodeProperties()
{
    if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, SelectFirst()))
        pNode->ShowProperties();
}

void CBatchView::OnLinkProperties()
{
    if (CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, SelectFirst()))
        pLink->ShowProperties(this);
}

void CBatchView::OnOpenDetail()
{
    if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, SelectFirst()))
        pNode->OpenDetail();
}

void CBatchView::OnUpdateSelectionCommand(CCmdUI* pCmdUI)
{
    CGoObject* pFirst = GetSelection()->GetPrimary();
    CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pFirst);
    switch (pCmdUI->m_nID)
    {
    case ID_TOGGLE_START_STEP:
        pCmdUI->Enable(DYNAMIC_DOWNCAST(CBatchProcNode, pFirst) != NULL);
        break;
    case ID_NODE_CHANGE_ICON:
        pCmdUI->Enable(pNode != NULL && pNode->GetIcon() != NULL);
        break;
    case ID_NODE_PROPERTIES:
        pCmdUI->Enable(pNode != NULL);
        break;
    default:
        // Of the IDs mapped to this handler, only ID_LINK_PROPERTIES reaches the default case.
        pCmdUI->Enable(DYNAMIC_DOWNCAST(CGoLabeledLink, pFirst) != NULL);
        break;
    }
}

void CBatchView::OnUpdateEditServerScript(CCmdUI* pCmdUI)
{
    CWaitCursor wait;
    CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, GetSelection()->GetPrimary());
    // Enabled only for a step node whose part class is the script step.
    pCmdUI->Enable(pNode != NULL && pNode->GetPartClass() == kBatchClassScriptStep);
}

void CBatchView::OnUpdateEditSchedule(CCmdUI* pCmdUI)
{
    CWaitCursor wait;
    CBatchTriggerNode* pNode = DYNAMIC_DOWNCAST(CBatchTriggerNode, GetSelection()->GetPrimary());
    pCmdUI->Enable(pNode != NULL && pNode->GetPartClass() == kBatchClassScheduleTrigger);
}

void CBatchView::OnProperties()
{
    CGoObject* pFirst = GetSelection()->GetPrimary();
    if (pFirst == NULL)
    {
        // With nothing selected, Properties opens the batch's own sheet.
        OnBatchProperties();
        return;
    }
    CPPersistBase* pPart = PartOf(pFirst);
    if (pPart == NULL)
        return;
    // The dialog is chosen by the class of the stored part, not by the node's type.
    if (IsOfClass(pPart, kClassProcessBase))
        OnNodeProperties();
    else if (IsOfClass(pPart, kClassBatchLink))
        OnLinkProperties();
    else if (IsOfClass(pPart, kClassTriggerItemBase))
        if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pFirst))
            pNode->ShowProperties();
}

void CBatchView::DeleteSelection()
{
    CBatchDoc* pDoc = GetBatchDocument();
    if (pDoc == NULL)
        return;
    // The keys first, in selection order: a node's links, then the node.
    std::vector<LONG> keys;
    CGoSelection* pSelection = GetSelection();
    for (POSITION pos = pSelection->GetHeadPosition(); pos != NULL;)
    {
        CGoObject* pObject = pSelection->GetNext(pos);
        // Links on all four ports are collected before the node itself, so a node's links go
        // before the node.
        if (CBatchDiagramNode* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pObject))
            for (CGoPort* pPort : { (CGoPort*)pNode->GetLeftPort(), (CGoPort*)pNode->GetTopPort(),
                                    (CGoPort*)pNode->GetRightPort(), (CGoPort*)pNode->GetBottomPort() })
                for (int i = 0; pPort != NULL && i < pPort->GetLinkCount(); ++i)
                    keys.push_back(pPort->GetLink(i)->GetUserValue());
        // Every selected object adds its own key, links included. A link between two selected
        // nodes can therefore appear more than once.
        keys.push_back(pObject->GetUserValue());
    }
    for (LONG nKey : keys)
        if (nKey > 0)
            pDoc->DeleteObject(nKey, FALSE);  // a key already gone is passed over
    // The diagram objects are removed only after their parts are deleted.
    pSelection->DeleteSelectedObjects();
}

void CBatchView::OnDelete()
{
    DeleteSelection();
}

void CBatchView::OnUpdateDelete(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(GetSelection()->GetCount() > 0);
}

void CBatchView::OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
{
    // The Delete key does what Edit > Delete does, while that is enabled.
    if (nChar == VK_DELETE && GetSelection()->GetCount() > 0)
        OnDelete();
    else
        CGoGridView::OnKeyDown(nChar, nRepCnt, nFlags);
}

void CBatchView::OnToggleStartStep()
{
    CBatchDoc* pDoc = GetBatchDocument();
    CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, GetSelection()->GetPrimary());
    // PartOf takes NULL, so a selection that is not a step node returns below.
    CPPersistBase* pPart = PartOf(pNode);
    if (pDoc == NULL || pPart == NULL || !IsOfClass(pPart, kClassProcessBase))
        return;
    BOOL bStart;
    {
        CNeoLock lock;
        CPProcessBase* pStep = static_cast<CPProcessBase*>(pPart);
        // Flips the flag: 0 becomes set, and any nonzero value becomes 0.
        pStep->SetStartStep(pStep->GetStartStep() == 0);
        pStep->setDirty(kNeoChanged);
        // The flag is read back for the start mark once the lock is released.
        bStart = pStep->GetStartStep() != 0;
    }
    if (pNode->GetStartMark() != NULL)
        pNode->GetStartMark()->SetVisible(bStart);
    pDoc->SetModifiedFlag(TRUE);
}

// ---------------------------------------------------------------------------
// Zoom

void CBatchView::SetScale(int nPercent)
{
    // The fixed scales repaint at once; the 10-point steps leave repainting to the framework.
    SetZoom(nPercent, 0.8f);
    Invalidate();
    UpdateWindow();
}

void CBatchView::OnZoomOut10()
{
    // For example, 100 becomes 90. Any lower limit is left to the base SetZoom.
    SetZoom(GetZoom() - kZoomStep, 0.8f);
}

void CBatchView::OnZoomIn10()
{
    SetZoom(GetZoom() + kZoomStep, 0.8f);
}

void CBatchView::OnScale100()
{
    SetScale(100);
}

void CBatchView::OnScale200()
{
    SetScale(200);
}

void CBatchView::OnScale75()
{
    SetScale(75);
}

void CBatchView::OnScale50()
{
    SetScale(50);
}

void CBatchView::OnScale25()
{
    SetScale(25);
}

void CBatchView::OnSuperZoom()
{
    BeginZoomBox(TRUE);
}

void CBatchView::OnScaleToFit()
{
    // The minimum content size is set before fitting, so the fit sees at least that size.
    if (CGoDocument* pDoc = GetGoDocument())
        pDoc->SetMinContentSize(CSize(kFitMargin, kFitMargin));
    ZoomToFit(kFitMinimum);
}

// ---------------------------------------------------------------------------
// The batch on the server

void CBatchView::SetBatchStatus(long nStatus)
{
    CBatchDoc* pDoc = GetBatchDocument();
    if (pDoc != NULL && gServerConnection != NULL)
        SayWhenStatusFailed(gServerConnection->SetBatchStatus(pDoc->GetObjectID(), nStatus));
}

void CBatchView::OnQueue()
{
    SetBatchStatus(kBatchQueued);
}

void CBatchView::OnExecuteNow()
{
    CBatchDoc* pDoc = GetBatchDocument();
    // Execute Now goes through ExecuteBatchNow, not through SetBatchStatus.
    if (pDoc != NULL && gServerConnection != NULL)
        ExecuteBatchNow(pDoc->GetObjectID());
}

void CBatchView::OnStopExecution()
{
    SetBatchStatus(kBatchStopping);
}

void CBatchView::OnUpdateBatchStatus(CCmdUI* pCmdUI)
{
    CBatchDoc* pDoc = GetBatchDocument();
    // Enabled only while the view has focus, as OnCmdMsg requires, and only for a document that is
    // not IsNew.
    pCmdUI->Enable(::GetFocus() == m_hWnd && pDoc != NULL && !pDoc->IsNew());
}
