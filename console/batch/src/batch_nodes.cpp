// The batch diagram's nodes: parts, layout, archive, and what a double or
// right click does.
#include <batch/batch_nodes.h>
#include <batch/batch_resources.h>

#include <frames/bmpmenu.h>

IMPLEMENT_SERIAL(CBatchDiagramNode, CGoArea, 3)
IMPLEMENT_SERIAL(CBatchProcNode, CBatchDiagramNode, 3)
IMPLEMENT_SERIAL(CBatchTriggerNode, CBatchDiagramNode, 3)

const TCHAR kStartStepText[] = TEXT("  START STEP  ");

namespace
{
// Wrap width and height for the name label below the icon; the two after them are for the start
// mark.
const int kLabelWrap = 30;
const int kLabelHeight = 50;
const int kMarkWrap = 20;
const int kMarkHeight = 35;
// The start mark is drawn as red text on a light grey background.
const COLORREF kMarkText = RGB(255, 0, 0);
const COLORREF kMarkBack = 0xC0C0C0;

// A single-line, left-aligned, not editable text in the default face.
CGoText* MakeText(CPoint at, int nWrap, int nHeight, LPCTSTR lpszText)
{
    return new CGoText(at.x, at.y, nWrap, nHeight, lpszText, NULL, FW_NORMAL, FALSE, FALSE, kGoAlignLeft, FALSE, FALSE);
}

// The part a loaded reference names, which must be listed among the node's
// children. (Its parent may not be read yet: a link stored before the node
// reaches the node through a port. A listed child that names another parent
// fails the document's load as a whole.)
template <class T>
T* ReadPart(CArchive& ar, CGoArea* pNode, CRuntimeClass* pClass)
{
    // ReadObject returns NULL for a stored null reference. The loop runs only while pPart is
    // non-null, so a null part, like a part that is not among the node's children, ends at the
    // badIndex throw.
    T* pPart = static_cast<T*>(ar.ReadObject(pClass));
    for (POSITION pos = pNode->GetFirstChildPos(); pPart != NULL && pos != NULL;)
        if (pNode->GetNextChild(pos) == pPart)
            return pPart;
    AfxThrowArchiveException(CArchiveException::badIndex);
}
}  // namespace

// ---------------------------------------------------------------------------
void CBatchDiagramNode::Create(int x, int y, int cx, int cy, LPCTSTR lpszText, LPCTSTR lpszName, int nIconKind)
{
    (void)cx, (void)cy, (void)lpszText;
    // Only the creation point is kept; the size and text arguments are ignored.
    m_ptCreation = CPoint(x, y);
    SetSelectable(TRUE);
    SetResizable(FALSE);

    m_pIcon = new CBatchNodeIcon(x, y, kBatchIconSize, kBatchIconSize, nIconKind);
    m_pIcon->SetSelectable(FALSE);
    AddChildTail(m_pIcon);

    // The label is first placed at the icon's bottom centre. LayoutParts moves it again at the end
    // of Create.
    m_pLabel = MakeText(m_pIcon->GetSpotLocation(kGoSpotBottomCenter), kLabelWrap, kLabelHeight, lpszName);
    m_pLabel->SetTextColor(0);
    m_pLabel->SetBkMode(TRANSPARENT);
    m_pLabel->SetAlignment(kGoAlignCenter);
    m_pLabel->SetSelectable(FALSE);
    AddChildTail(m_pLabel);

    // One row per port: where to store the new port, the icon spot it starts at, and the side
    // passed to the port as its spot.
    struct PortPlace
    {
        CBatchNodePort** ppPort;
        int nIconSpot;
        int nPortSpot;
    } ports[] = {
        { &m_pLeft, kGoSpotLeftMiddle, kGoPortLeft },
        { &m_pTop, kGoSpotTopCenter, kGoPortTop },
        { &m_pRight, kGoSpotRightMiddle, kGoPortRight },
        { &m_pBottom, kGoSpotBottomCenter, kGoPortBottom },
    };
    // Each pass creates one port at its icon spot, adds it as a child, and stores it through the
    // row's pointer, so m_pLeft to m_pBottom are set in table order.
    for (const PortPlace& place : ports)
    {
        CPoint at = m_pIcon->GetSpotLocation(place.nIconSpot);
        CBatchNodePort* pPort = new CBatchNodePort(at.x, at.y, 0, place.nPortSpot, place.nPortSpot);
        pPort->RecalcSize();
        AddChildTail(pPort);
        *place.ppPort = pPort;
    }

    // The start mark shares the label's starting spot; LayoutParts then moves it below the bottom
    // port.
    m_pStartMark = MakeText(m_pIcon->GetSpotLocation(kGoSpotBottomCenter), kMarkWrap, kMarkHeight, kStartStepText);
    m_pStartMark->SetTextColor(kMarkText);
    m_pStartMark->SetBkColor(kMarkBack);
    m_pStartMark->SetAlignment(kGoAlignCenter);
    m_pStartMark->SetSelectable(FALSE);
    AddChildTail(m_pStartMark);

    // The parts are placed relative to the icon before the whole area is moved to (x, y).
    LayoutParts();
    SetLocation(x, y);
    Invalidate();
}

void CBatchDiagramNode::LayoutParts()
{
    // If any part is missing, as before Create or before a load has read every part, nothing is
    // moved.
    if (m_pIcon == NULL || m_pLabel == NULL || m_pStartMark == NULL || m_pLeft == NULL || m_pTop == NULL ||
        m_pRight == NULL || m_pBottom == NULL)
        return;
    // Each part hangs from the one placed before it: top port above the icon, label under the
    // icon, bottom port under the label, start mark under the bottom port. A label that wraps to
    // more lines therefore pushes the bottom port and the mark down. That is why the label has to
    // be placed before m_pBottom.
    m_pTop->SetSpotLocation(kGoSpotBottomCenter, m_pIcon, kGoSpotTopCenter);
    m_pLabel->SetSpotLocation(kGoSpotTopCenter, m_pIcon, kGoSpotBottomCenter);
    m_pBottom->SetSpotLocation(kGoSpotTopCenter, m_pLabel, kGoSpotBottomCenter);
    m_pLeft->SetSpotLocation(kGoSpotRightMiddle, m_pIcon, kGoSpotLeftMiddle);
    m_pRight->SetSpotLocation(kGoSpotLeftMiddle, m_pIcon, kGoSpotRightMiddle);
    m_pStartMark->SetSpotLocation(kGoSpotTopCenter, m_pBottom, kGoSpotBottomCenter);
}

// The label's height can change with its text, and the bottom port and start mark sit below it, so
// the layout is redone after every change.
void CBatchDiagramNode::SetLabelText(LPCTSTR lpszText)
{
    if (m_pLabel == NULL)
        return;
    m_pLabel->SetText(lpszText);
    LayoutParts();
}

void CBatchDiagramNode::Serialize(CArchive& ar)
{
    CGoArea::Serialize(ar);
    if (ar.IsStoring())
    {
        // The stored order is label, four ports (left, top, right, bottom), icon, a null in the
        // bitmap's place, then start mark. Load reads the same order, so any change here must be
        // made on both sides.
        ar << m_pLabel << m_pLeft << m_pTop << m_pRight << m_pBottom << m_pIcon << (CObject*)NULL << m_pStartMark;
        return;
    }
    // Each ReadPart also checks that the part it read is one of this node's children.
    m_pLabel = ReadPart<CGoText>(ar, this, RUNTIME_CLASS(CGoText));
    m_pLeft = ReadPart<CBatchNodePort>(ar, this, RUNTIME_CLASS(CBatchNodePort));
    m_pTop = ReadPart<CBatchNodePort>(ar, this, RUNTIME_CLASS(CBatchNodePort));
    m_pRight = ReadPart<CBatchNodePort>(ar, this, RUNTIME_CLASS(CBatchNodePort));
    m_pBottom = ReadPart<CBatchNodePort>(ar, this, RUNTIME_CLASS(CBatchNodePort));
    m_pIcon = ReadPart<CBatchNodeIcon>(ar, this, RUNTIME_CLASS(CBatchNodeIcon));
    // The console never sets the bitmap: only a null reference is sound.
    if (ar.ReadObject(RUNTIME_CLASS(CGoBitmap)) != NULL)
        AfxThrowArchiveException(CArchiveException::badIndex);
    m_pStartMark = ReadPart<CGoText>(ar, this, RUNTIME_CLASS(CGoText));
}

IBatchNodeHost* CBatchDiagramNode::GetHost() const
{
    // The result is NULL when there is no document or when the document does not implement
    // IBatchNodeHost.
    return dynamic_cast<IBatchNodeHost*>(GetDocument());
}

int CBatchDiagramNode::GetPartClass() const
{
    IBatchNodeHost* pHost = GetHost();
    // The host maps the node's user value to a part class. Without a host the class is 0, which
    // matches no kBatchClass case in ShowProperties or OpenDetail.
    return pHost != NULL ? pHost->GetPartClass(GetUserValue()) : 0;
}

BOOL CBatchDiagramNode::OnLButtonDblClk(UINT, CPoint, CPoint, CDC*, CView*)
{
    // A double click always counts as handled, even when ShowProperties does nothing for the
    // node's class.
    ShowProperties();
    return TRUE;
}

BOOL CBatchDiagramNode::OnRButtonUp(UINT, CPoint, CPoint, CDC*, CView*)
{
    // The base node takes the right click without showing a menu.
    return TRUE;
}

void CBatchDiagramNode::RunProperties(int nClass, LPCTSTR lpszTitle)
{
    IBatchNodeHost* pHost = GetHost();
    if (pHost == NULL)
        return;
    // The node is selected before the host's dialog runs. strName is used only when the dialog
    // reports success, and then it becomes the label.
    pHost->SelectNode(this);
    CString strName;
    if (pHost->RunPartProperties(GetUserValue(), nClass, lpszTitle, strName))
        SetLabelText(strName);
}

BOOL LoadNodeMenu(CMenu& menu, UINT nMenuID, UINT nOptionalItem, BOOL bEnableOptional)
{
    // Fails when the menu resource cannot be loaded or has no first popup. nOptionalItem is looked
    // up by command ID in that popup and is enabled or grayed.
    if (!menu.LoadMenu(nMenuID) || menu.GetSubMenu(0) == NULL)
        return FALSE;
    menu.GetSubMenu(0)->EnableMenuItem(nOptionalItem, MF_BYCOMMAND | (bEnableOptional ? MF_ENABLED : MF_GRAYED));
    return TRUE;
}

BOOL CBatchDiagramNode::TrackNodeMenu(UINT nMenuID, UINT nOptionalItem, BOOL bEnableOptional, CPoint ptDevice,
                                      CView* pView)
{
    // A read-only node swallows the click: no selection change and no menu.
    if (m_bReadOnly)
        return TRUE;
    // The node is selected even if the menu fails to load below. A view that is not a CGoView
    // skips the selection.
    if (CGoView* pGoView = DYNAMIC_DOWNCAST(CGoView, pView))
        pGoView->GetSelection()->SelectObject(this);
    CMenu menu;
    if (pView == NULL || !LoadNodeMenu(menu, nMenuID, nOptionalItem, bEnableOptional))
        return TRUE;
    // TrackPopup needs screen coordinates, but the click arrives in the view's device coordinates.
    CPoint ptScreen = ptDevice;
    pView->ClientToScreen(&ptScreen);
    SECBmpMenuPlugIn::TrackPopup(menu.GetSubMenu(0), TPM_LEFTALIGN | TPM_RIGHTBUTTON, ptScreen.x, ptScreen.y, pView);
    return TRUE;
}

// ---------------------------------------------------------------------------
void CBatchProcNode::ShowProperties()
{
    int nClass = GetPartClass();
    // Only process and server-script steps have a properties dialog. Any other class does nothing.
    if (nClass == kBatchClassProcessStep)
        RunProperties(nClass, TEXT("Process Step Properties"));
    else if (nClass == kBatchClassScriptStep)
        RunProperties(nClass, TEXT("Server Script Step Properties"));
}

void CBatchProcNode::OpenDetail()
{
    // Only a server-script step opens a detail view; it is keyed by the node's user value.
    if (GetPartClass() == kBatchClassScriptStep)
        GetHost()->OpenScriptStep(GetUserValue());
}

BOOL CBatchProcNode::OnRButtonUp(UINT, CPoint ptDevice, CPoint, CDC*, CView* pView)
{
    // The menu's Edit Server Script item is enabled only for a script step. It stays visible but
    // grayed for a process step.
    return TrackNodeMenu(IDR_STEP_NODE_MENU, ID_EDIT_SERVER_SCRIPT, GetPartClass() == kBatchClassScriptStep,
                         ptDevice, pView);
}

void CBatchProcNode::SelectIcon()
{
    // The call is delegated to the icon when there is one.
    if (GetIcon() != NULL)
        GetIcon()->SelectIcon();
}

// ---------------------------------------------------------------------------
void CBatchTriggerNode::ShowProperties()
{
    int nClass = GetPartClass();
    // Directory-change and schedule triggers get their own dialog titles; any other class does
    // nothing.
    if (nClass == kBatchClassDirectoryTrigger)
        RunProperties(nClass, TEXT("Directory Change Trigger Properties"));
    else if (nClass == kBatchClassScheduleTrigger)
        RunProperties(nClass, TEXT("Schedule Trigger Properties"));
}

void CBatchTriggerNode::OpenDetail()
{
    // Only a schedule trigger opens a detail view, namely its schedule.
    if (GetPartClass() == kBatchClassScheduleTrigger)
        GetHost()->OpenSchedule(GetUserValue());
}

BOOL CBatchTriggerNode::OnRButtonUp(UINT, CPoint ptDevice, CPoint, CDC*, CView* pView)
{
    // The Edit Schedule item is enabled only for a schedule trigger.
    return TrackNodeMenu(IDR_TRIGGER_NODE_MENU, ID_EDIT_SCHEDULE, GetPartClass() == kBatchClassScheduleTrigger,
                         ptDevice, pView);
}
