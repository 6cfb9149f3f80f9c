/*
 * Builds batch parts inside a CBatchDoc in the same steps the wizards and the diagram view use.
 * NewPart gives a part a new object ID from gServerConnection, the new-object mark, its name and
 * the document's next diagram key. AddNode draws a node for the part that carries that same key.
 * Each Add function holds a CNeoLock for its whole run, registers the part with the document
 * through AddStep, AddPart or AddLink, and returns the part. AddDiagramLink needs both of its ends
 * to be drawn already, because it finds their nodes through the parts.
 */
#include "batch_parts.h"

#include <batch/batch_nodes.h>

#include <console/server_connection.h>

#include <string>

namespace
{
const long kBatchStep = 2;  // the step type of a batch's process step
// Every process step runs this program, and the step's commands follow "/c" in its arguments.
const char kCommandShell[] = "C:\\windows\\system32\\cmd.exe";

// A new part; the caller holds it in a CNeoRef.
template <class Part>
Part* NewPart(CBatchDoc* doc, const char* name)
{
    // The static Create of Part builds the object, and the cast gives back the type the caller
    // named.
    Part* part = static_cast<Part*>(Part::Create());
    part->setID(gServerConnection->NewObjectID());
    part->SetNewObject(TRUE);
    part->SetName(name);
    // The diagram key ties the part to what is drawn for it: AddNode puts it in the node's user
    // value, and AddDiagramLink puts the link's key on its drawn link.
    part->SetDiagramKey(doc->NextDiagramKey());
    return part;
}

// Draws the part as a node at (x, y), labelled with the part's name and showing the icon nIcon.
// The node's user value is the part's diagram key, so the node can be found from the part.
template <class Node>
Node* AddNode(CBatchDoc* doc, CPPersistBase* part, int x, int y, int nIcon)
{
    Node* pNode = new Node;
    pNode->Create(x, y, 0, 0, TEXT(""), CString(part->GetName()), nIcon);
    pNode->SetUserValue(part->GetDiagramKey());
    pNode->GetStartMark()->SetVisible(FALSE);  // as the view adds a new part
    doc->AddObjectTail(pNode);
    return pNode;
}
}  // namespace

// Example: the commands "exit 0" give the shell the arguments "/c exit 0".
CPProcessExe* AddProcessStep(CBatchDoc* doc, const char* name, const char* commands, int x, int y)
{
    // The lock covers the new part, its entry in the document's steps and its node, so all of them
    // change under one hold.
    CNeoLock lock;
    CNeoRef<CPProcessExe> step(NewPart<CPProcessExe>(doc, name));
    step->SetStepType(kBatchStep);
    step->SetProgramPath(kCommandShell);
    step->SetArguments((std::string("/c ") + commands).c_str());
    doc->AddStep(step.get());
    AddNode<CBatchProcNode>(doc, step.get(), x, y, kBatchIconProcessStep);
    return step.get();
}

CPProcessScript* AddScriptStep(CBatchDoc* doc, const char* name, int x, int y)
{
    CNeoLock lock;
    CNeoRef<CPProcessScript> step(NewPart<CPProcessScript>(doc, name));
    step->SetStepType(kBatchStep);
    doc->AddStep(step.get());
    AddNode<CBatchProcNode>(doc, step.get(), x, y, kBatchIconScriptStep);
    return step.get();
}

CPTriggerSchedule* AddScheduleTrigger(CBatchDoc* doc, const char* name, int x, int y)
{
    CNeoLock lock;
    // The trigger is built here and not through NewPart, so it gets no new-object mark. Its
    // diagram key is taken only after its schedule exists, so a failed schedule uses up no key.
    CNeoRef<CPTriggerSchedule> trigger(static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create()));
    trigger->setID(gServerConnection->NewObjectID());
    trigger->SetName(name);
    // For the name "start" the schedule is named "start schedule". On failure nothing has been
    // added to the document yet.
    if (!trigger->CreateNewSchedule((std::string(name) + " schedule").c_str(), ""))
        return NULL;
    trigger->SetDiagramKey(doc->NextDiagramKey());
    AddNode<CBatchTriggerNode>(doc, trigger.get(), x, y, kBatchIconScheduleTrigger);
    doc->AddPart(trigger.get());
    return trigger.get();
}

CPBatchLink* AddDiagramLink(CBatchDoc* doc, CPPersistBase* from, CPPersistBase* to)
{
    CNeoLock lock;
    CPBatch* batch = doc->GetBatch();
    // The counter is raised before it is read, so a batch whose counter is 0 gets "Link 1" as its
    // first link.
    batch->SetLinkCounter(batch->GetLinkCounter() + 1);
    CString label;
    label.Format("Link %d", (int)batch->GetLinkCounter());
    // Both parts must already have nodes in the document. The found objects are used as batch
    // diagram nodes so that their ports can be reached.
    auto* pFrom = static_cast<CBatchDiagramNode*>(doc->FindDiagramObject(from));
    auto* pTo = static_cast<CBatchDiagramNode*>(doc->FindDiagramObject(to));
    CGoLabeledLink* pLink = new CGoLabeledLink(pFrom->GetBottomPort(), pTo->GetTopPort(), label);
    CNeoRef<CPBatchLink> link(NewPart<CPBatchLink>(doc, label));
    link->SetSourceID(from->getID());
    link->SetTargetID(to->getID());
    // The link is given a second new object ID from the server here, besides the one NewPart gave
    // it.
    doc->AddLink(link.get(), gServerConnection->NewObjectID());
    pLink->SetUserValue(link->GetDiagramKey());
    doc->AddObjectTail(pLink);
    return link.get();
}
