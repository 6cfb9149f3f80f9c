#include "plan_diagram.h"

#include <batch/batch_nodes.h>

namespace
{
const int kLeft = 100;
const int kTop = -100;
const int kRowStep = 450;     // from one row of nodes to the next
const int kColumnStep = 700;  // between the nodes of the last row
const int kLabelGap = 20;     // from a link's arrow to its label
const int kLabelRise = 90;    // from a target's top port up to its link's label

template <class Node>
Node* AddNode(CGoDocument& doc, CPoint at, const std::string& name, int nKind, long nKey, BOOL bStart)
{
    Node* pNode = new Node;
    pNode->Create(at.x, at.y, 0, 0, TEXT(""), CString(name.c_str()), nKind);
    pNode->SetUserValue(nKey);
    pNode->GetStartMark()->SetVisible(bStart);
    doc.AddObjectTail(pNode, FALSE);
    return pNode;
}
}  // namespace

std::vector<unsigned char> DrawPlanDiagram(const BatchPlan& plan)
{
    CGoDocument doc;
    doc.m_bAutoDelete = FALSE;
    const int nRow = (int)plan.steps.size() - 1;
    const int xMiddle = kLeft + (nRow > 1 ? (nRow - 1) * kColumnStep / 2 : 0);
    CBatchDiagramNode* pTrigger =
        AddNode<CBatchTriggerNode>(doc, CPoint(xMiddle, kTop), "start", kBatchIconScheduleTrigger, PlanTriggerKey(), FALSE);
    std::vector<CBatchDiagramNode*> steps;
    for (size_t i = 0; i < plan.steps.size(); ++i)
    {
        CPoint at = i == 0 ? CPoint(xMiddle, kTop - kRowStep) : CPoint(kLeft + (int)(i - 1) * kColumnStep, kTop - 2 * kRowStep);
        int nKind = plan.steps[i].script.empty() ? kBatchIconProcessStep : kBatchIconScriptStep;
        steps.push_back(AddNode<CBatchProcNode>(doc, at, plan.steps[i].name, nKind, PlanStepKey(i), FALSE));
    }
    for (size_t j = 0; j < plan.links.size(); ++j)
    {
        const StepLink& planned = plan.links[j];
        CBatchDiagramNode* pFrom = planned.from < 0 ? pTrigger : steps.at(planned.from);
        CGoPort* pTop = steps.at(planned.to)->GetTopPort();
        CGoLabeledLink* pLink = new CGoLabeledLink(pFrom->GetBottomPort(), pTop, CString(planned.name.c_str()));
        // Links that share their way down part above their targets: each
        // label stands there, beside its own arrow.
        pLink->SetLabelLocation(pTop->GetSpotLocation(kGoSpotTopCenter).x + kLabelGap,
                                pTop->GetBoundingRect().top + kLabelRise);
        pLink->SetUserValue(PlanLinkKey(plan, j));
        doc.AddObjectTail(pLink, FALSE);
    }
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        doc.Serialize(ar);
        ar.Close();
    }
    std::vector<unsigned char> bytes(file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), (UINT)bytes.size());
    doc.DeleteContents();
    return bytes;
}

BatchPlan DrawnThreeStepPlan(const char* name, int checkExit)
{
    BatchPlan plan = ThreeStepPlan(name, checkExit);
    plan.diagram = DrawPlanDiagram(plan);
    return plan;
}
