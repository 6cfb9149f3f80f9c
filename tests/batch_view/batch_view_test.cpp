// The batch view: the linking rules, diagram keys, Delete, Toggle Start
// Step, the Edit menu's enabled commands, the modified mark after every kind
// of edit, the commands that need the focus, the background popup's pending
// point, zoom with its status pane, a link's sheet from the diagram, and
// pictures of a small batch.
#include "batch_view_fixture.h"

#include <batch/batch_resources.h>
#include <batch/batch_view_resources.h>
#include <model/batch.h>
#include <model/steps.h>
#include <picture.h>
#include <shown_menu.h>
#include <user_input.h>

#include <algorithm>
#include <functional>

namespace
{
// The exact texts CreateLink shows when it refuses a link. Tests compare whole strings, so any
// change of wording fails them.
const char kStepToTrigger[] =
    "You cannot connect a step to a trigger.\n\nHint: Valid links connect the other way linking triggers to steps.";
const char kTriggerToTrigger[] = "Triggers cannot be linked to each other.";
const char kTwice[] = "Only one Link in the same direction is permitted between Batch Steps.\n\nThe new Link has been "
                      "ignored.";

// Looks up the stored part by the diagram key that the link carries as its user value. The result
// is NULL when no part has that key or the part is not a batch link.
CPBatchLink* StoredLink(CBatchDoc* pDoc, CGoLink* pLink)
{
    CPPersistBase* pPart = pDoc->FindByDiagramKey(pLink->GetUserValue());
    return pPart != NULL && IsOfClass(pPart, kClassBatchLink) ? static_cast<CPBatchLink*>(pPart) : NULL;
}

// Counts top objects of the class, including derived classes, since IsKindOf accepts subclasses.
int CountOf(CGoDocument* pDoc, CRuntimeClass* pClass)
{
    int n = 0;
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
        if (pDoc->GetNextTopObject(pos)->IsKindOf(pClass))
            ++n;
    return n;
}

// A probe for update handlers.
struct ProbeCmdUI : CCmdUI
{
    // A value of -1 means the handler never called Enable, and likewise never called SetCheck for
    // the field below.
    int nEnabled = -1;
    int nChecked = -1;
    void Enable(BOOL bOn) override { nEnabled = bOn ? 1 : 0; }
    void SetCheck(int nCheck) override { nChecked = nCheck; }
};
}  // namespace

TEST_F(BatchViewTest, LinksFollowTheLinkingRulesAndTheirNamesCountEveryTry)
{
    // Two triggers and two steps placed apart. The cases below only use their ports.
    CBatchTriggerNode* pT1 = AddTrigger(100, -100);
    CBatchTriggerNode* pT2 = AddTrigger(100, -600);
    CBatchProcNode* pA = AddStep(600, -100);
    CBatchProcNode* pB = AddStep(600, -600);
    ASSERT_TRUE(pT1 && pT2 && pA && pB);
    // Each try runs against the diagram the earlier tries left. The batch's link counter rises on
    // every try that passes the node-kind checks, including the refused duplicate, so label
    // numbers skip: "A to B twice" uses 3, and "B to A" becomes "Link 4". Tries refused for their
    // nodes (within one node, step to trigger, trigger to trigger) leave the counter at 0.
    struct Case
    {
        const char* name;
        CGoPort* pFrom;
        CGoPort* pTo;
        const char* message;  // "" none
        const char* label;    // NULL: refused
        long nCounter;        // the batch's link counter afterwards
    } cases[] = {
        { "within one node", pA->GetRightPort(), pA->GetLeftPort(), "", NULL, 0 },
        { "step to trigger", pA->GetLeftPort(), pT1->GetRightPort(), kStepToTrigger, NULL, 0 },
        { "trigger to trigger", pT1->GetBottomPort(), pT2->GetTopPort(), kTriggerToTrigger, NULL, 0 },
        { "trigger to step", pT1->GetRightPort(), pA->GetLeftPort(), "", "Link 1", 1 },
        { "A to B", pA->GetBottomPort(), pB->GetTopPort(), "", "Link 2", 2 },
        { "A to B twice", pA->GetRightPort(), pB->GetRightPort(), kTwice, NULL, 3 },
        { "B to A", pB->GetLeftPort(), pA->GetLeftPort(), "", "Link 4", 4 },
        { "trigger to B", pT2->GetRightPort(), pB->GetLeftPort(), "", "Link 5", 5 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Counted before the try so that each case checks only its own addition.
        int nLinks = CountOf(m_pDoc, RUNTIME_CLASS(CGoLabeledLink));
        // Drops texts left over from earlier cases so the next call sees only this try's box.
        TakeMessages();
        CGoLink* pLink = m_pView->CreateLink(c.pFrom, c.pTo);
        std::vector<std::string> messages = TakeMessages();
        // An empty expected message means no box was shown at all, not a box with empty text.
        EXPECT_EQ(c.message[0] ? std::vector<std::string>{ c.message } : std::vector<std::string>{}, messages);
        EXPECT_EQ(c.nCounter, (long)m_pDoc->GetBatch()->GetLinkCounter());
        if (c.label == NULL)
        {
            EXPECT_EQ(nullptr, pLink);
            EXPECT_EQ(nLinks, CountOf(m_pDoc, RUNTIME_CLASS(CGoLabeledLink))) << "nothing added";
            continue;
        }
        CGoLabeledLink* pLabeled = DYNAMIC_DOWNCAST(CGoLabeledLink, pLink);
        ASSERT_NE(nullptr, pLabeled);
        EXPECT_EQ(nLinks + 1, CountOf(m_pDoc, RUNTIME_CLASS(CGoLabeledLink)));
        EXPECT_EQ(CString(c.label), pLabeled->GetLabel()->GetText());
        // The stored link must be found through the diagram link's key. It must carry the label as
        // its name, stay new until a save, have a nonzero server ID, and join the parts behind the
        // two ports' nodes.
        CPBatchLink* pStored = StoredLink(m_pDoc, pLink);
        ASSERT_NE(nullptr, pStored) << "the stored link has the link's key";
        EXPECT_EQ(CString(c.label), pStored->GetName());
        EXPECT_TRUE(pStored->IsNewObject());
        EXPECT_NE(0, pStored->getID());
        EXPECT_EQ(Part(c.pFrom->GetParent())->getID(), pStored->GetSourceID());
        EXPECT_EQ(Part(c.pTo->GetParent())->getID(), pStored->GetTargetID());
    }
}

TEST_F(BatchViewTest, TheFirstDiagramKeyIsOneOrTwoAfterACounterOfMinusOne)
{
    // A new batch counts from 0; a counter of -1 starts again at 1.
    ASSERT_EQ(0, m_pDoc->GetBatch()->GetDiagramKeyCounter());
    CBatchTriggerNode* pTrigger = AddTrigger(100, -100);
    ASSERT_NE(nullptr, pTrigger);
    // With the counter at 0, the first add takes key 1, shown both in the node's user value and in
    // its part's diagram key.
    EXPECT_EQ(1, pTrigger->GetUserValue());
    EXPECT_EQ(1, Part(pTrigger)->GetDiagramKey());
    {
        // Changed under the database lock, as the wizards do when they touch model objects.
        CNeoLock lock;
        m_pDoc->GetBatch()->SetDiagramKeyCounter(-1);
    }
    CBatchProcNode* pStep = AddStep(600, -100);
    ASSERT_NE(nullptr, pStep);
    // The trigger already holds key 1, so after the reset to -1 the step is expected to take 2.
    EXPECT_EQ(2, pStep->GetUserValue());
    EXPECT_EQ(CString("Step"), CString(Part(pStep)->GetName()).Left(4)) << "the label is the step's name";
    EXPECT_EQ(Part(pStep)->GetName(), pStep->GetLabel()->GetText());
    CGoLink* pLink = m_pView->CreateLink(pTrigger->GetRightPort(), pStep->GetLeftPort());
    ASSERT_NE(nullptr, pLink);
    EXPECT_EQ(3, pLink->GetUserValue()) << "links draw from the same counter";
    EXPECT_EQ(kBatchViewSelect, m_pView->GetMode()) << "each add ends in select mode";
}

TEST_F(BatchViewTest, DeleteTakesANodeWithItsLinksOutOfTheDatabaseAndTheDiagram)
{
    CBatchTriggerNode* pTrigger = AddTrigger(100, -100);
    CBatchProcNode* pA = AddStep(600, -100);
    CBatchProcNode* pB = AddStep(600, -600);
    CBatchProcNode* pC = AddStep(1100, -100);
    ASSERT_TRUE(pTrigger && pA && pB && pC);
    CGoLink* pIn = m_pView->CreateLink(pTrigger->GetRightPort(), pA->GetLeftPort());
    CGoLink* pOut = m_pView->CreateLink(pA->GetBottomPort(), pB->GetTopPort());
    CGoLink* pOther = m_pView->CreateLink(pB->GetRightPort(), pC->GetBottomPort());
    ASSERT_TRUE(pIn && pOut && pOther);
    // Keys are read now because the save reads the diagram back. The later checks go by key rather
    // than through the node pointers made before it.
    const LONG nKeyA = pA->GetUserValue(), nKeyIn = pIn->GetUserValue(), nKeyOut = pOut->GetUserValue();
    const LONG nKeyB = pB->GetUserValue(), nKeyOther = pOther->GetUserValue();
    Save();
    // The step's server ID, used to find it once among the pending deletions and to check that it
    // is gone from the database after the next save.
    const NeoID idA = m_pDoc->FindByDiagramKey(nKeyA)->getID();

    // A stored node goes with the links at its ports.
    ProbeCmdUI ui;
    ui.m_nID = ID_NODE_DELETE;
    // Deselect(NULL) clears the whole selection. With nothing selected, the update handler must
    // grey Delete.
    m_pView->GetSelection()->Deselect(NULL);
    m_pView->OnCmdMsg(ID_NODE_DELETE, CN_UPDATE_COMMAND_UI, &ui, NULL);
    EXPECT_EQ(0, ui.nEnabled) << "nothing selected";
    CBatchProcNode* pStoredA = NULL;
    // The node holding A's key after the read-back is the one selected, not pA.
    for (POSITION pos = m_pDoc->GetFirstObjectPos(); pos != NULL;)
        if (CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, m_pDoc->GetNextTopObject(pos)))
            if (pNode->GetUserValue() == nKeyA)
                pStoredA = pNode;
    ASSERT_NE(nullptr, pStoredA) << "read back after the save";
    m_pView->GetSelection()->SelectObject(pStoredA);
    m_pView->OnCmdMsg(ID_NODE_DELETE, CN_UPDATE_COMMAND_UI, &ui, NULL);
    EXPECT_EQ(1, ui.nEnabled);
    Command(ID_NODE_DELETE);
    // A, the link into A and the link out of A lose their parts. B and the link from B to C keep
    // theirs.
    for (LONG nKey : { nKeyA, nKeyIn, nKeyOut })
        EXPECT_EQ(nullptr, m_pDoc->FindByDiagramKey(nKey)) << "key " << nKey;
    for (LONG nKey : { nKeyB, nKeyOther })
        EXPECT_NE(nullptr, m_pDoc->FindByDiagramKey(nKey)) << "key " << nKey;
    EXPECT_EQ(1, CountOf(m_pDoc, RUNTIME_CLASS(CGoLabeledLink))) << "only the link from B to C is left";
    EXPECT_EQ(2, CountOf(m_pDoc, RUNTIME_CLASS(CBatchProcNode)));
    EXPECT_EQ(0, m_pView->GetSelection()->GetCount());
    // Deleting stored parts queues their server IDs for the next save, three here, each once.
    const std::vector<long> pending = m_pDoc->GetPendingDeletions();
    EXPECT_EQ(3u, pending.size()) << "the step and its two links, once each";
    EXPECT_EQ(1, std::count(pending.begin(), pending.end(), (long)idA));

    // A step never stored goes without a trace, the stored one from the
    // server with the next save.
    CBatchProcNode* pNew = AddStep(1100, -600);
    ASSERT_NE(nullptr, pNew);
    const LONG nKeyNew = pNew->GetUserValue();
    m_pView->GetSelection()->SelectObject(pNew);
    m_pView->DeleteSelection();
    EXPECT_EQ(nullptr, m_pDoc->FindByDiagramKey(nKeyNew));
    EXPECT_EQ(pending, m_pDoc->GetPendingDeletions()) << "a step never stored is not deleted on the server";
    // The second save carries out the pending deletions and reads the batch back without A.
    Save();
    EXPECT_EQ(nullptr, m_pDoc->FindByDiagramKey(nKeyA)) << "read back without it";
    EXPECT_EQ(nullptr, m_pDoc->FindObject(kClassProcessExe, idA));
    EXPECT_NE(nullptr, m_pDoc->FindByDiagramKey(nKeyB));
    EXPECT_NE(nullptr, m_pDoc->FindByDiagramKey(nKeyOther));
}

TEST_F(BatchViewTest, ToggleStartStepActsOnAStepNodeOnly)
{
    CBatchTriggerNode* pTrigger = AddTrigger(100, -100);
    CBatchProcNode* pStep = AddStep(600, -100);
    ASSERT_TRUE(pTrigger && pStep);
    CGoLink* pLink = m_pView->CreateLink(pTrigger->GetRightPort(), pStep->GetLeftPort());
    ASSERT_NE(nullptr, pLink);
    CPProcessBase* pStored = static_cast<CPProcessBase*>(Part(pStep));
    // Expected flags are taken relative to the first state, so the test holds whatever flag a new
    // step starts with.
    const long nInitial = pStored->GetStartStep();
    struct Case
    {
        const char* name;
        CGoObject* pSelected;
        long nStart;  // the step's flag afterwards
    } cases[] = {
        { "the step", pStep, nInitial ? 0 : 1 },
        { "the trigger: ignored", pTrigger, nInitial ? 0 : 1 },
        { "the link: ignored", pLink, nInitial ? 0 : 1 },
        { "the step again", pStep, nInitial ? 1 : 0 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Cleared in each case, so only this case's command can mark the batch modified.
        m_pDoc->SetModifiedFlag(FALSE);
        m_pView->GetSelection()->SelectObject(c.pSelected);
        Command(ID_TOGGLE_START_STEP);
        // The stored flag and the node's start mark must agree. With the trigger or the link
        // selected, neither changes and the batch stays unmodified.
        EXPECT_EQ(c.nStart != 0, pStored->GetStartStep() != 0);
        EXPECT_EQ(c.nStart != 0, pStep->GetStartMark()->IsVisible());
        EXPECT_EQ(c.pSelected == pStep, m_pDoc->IsModified() != 0);
    }
}

// The Edit menu, dropped from the window's menu bar by Alt+E, enables a
// command on the first selected object only while that is one the command
// acts on: with nothing selected they are greyed as Delete is.
TEST_F(BatchViewTest, TheEditMenuEnablesWhatActsOnTheSelection)
{
    CBatchProcNode *pA, *pB;
    CGoLabeledLink* pLink = AddLinkedSteps(pA, pB);
    CBatchTriggerNode* pTrigger = AddTrigger(100, -700);
    ASSERT_TRUE(pLink && pTrigger);
    CMenu menu;
    // The batch window's real menu is put on the frame so Alt+E drops the actual Edit menu.
    ASSERT_TRUE(menu.LoadMenu(IDR_BATCH_WINDOW_MENU));
    m_pFrame->SetMenu(&menu);
    m_pFrame->SetForegroundWindow();
    m_pView->SetFocus();
    // Keyboard input goes to the foreground window, so the test waits until the frame is
    // foreground before pressing keys.
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == m_pFrame->m_hWnd; }));
    const char* kGreyed = " (greyed)";
    const struct
    {
        const char* name;
        CGoObject* pSelected;
        // Delete, Toggle Start Step, Change Icon, Step or Trigger Properties,
        // Link Properties: "" enabled, else greyed.
        std::vector<const char*> states;
    } cases[] = {
        { "nothing", NULL, { kGreyed, kGreyed, kGreyed, kGreyed, kGreyed } },
        { "a step", pA, { "", "", "", "", kGreyed } },
        { "a trigger", pTrigger, { "", kGreyed, "", "", kGreyed } },
        { "a link", pLink, { "", kGreyed, kGreyed, kGreyed, "" } },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pView->GetSelection()->Deselect(NULL);
        if (c.pSelected != NULL)
            m_pView->GetSelection()->SelectObject(c.pSelected);
        // MenuShownBy runs the key press and returns the items of the menu that appeared. Greyed
        // items carry " (greyed)" after their text, and separators show as empty strings.
        const ShownMenu& shown = MenuShownBy(m_pFrame->m_hWnd, [&] { PressKeys({ VK_MENU, 'E' }); });
        // For every selection here the script and schedule editors are greyed and Properties is
        // enabled. Only the five items in the case row change.
        const std::vector<std::string> expected = {
            std::string("&Delete") + c.states[0],
            std::string("Toggle S&tart Step") + c.states[1],
            std::string("Change &Icon...") + c.states[2],
            "",
            "Edit Server &Script (greyed)",
            "Edit Sc&hedule (greyed)",
            "",
            std::string("Step or Trigger P&roperties...") + c.states[3],
            std::string("&Link Properties...") + c.states[4],
            "&Properties...",
        };
        EXPECT_EQ(expected, shown.items);
    }
    // The menu is taken off the frame before the CMenu on the stack is destroyed at scope end.
    m_pFrame->SetMenu(NULL);
}

TEST_F(BatchViewTest, EveryKindOfEditMarksTheBatchModified)
{
    // Closing a batch asks only when it is modified: every edit the view
    // makes, the layout included, marks it; a click that moves nothing does
    // not. (A link's label is not dragged on its own: it follows its link's
    // route, which follows the nodes.)
    CBatchTriggerNode* pTrigger = AddTrigger(100, -100);
    CBatchProcNode* pStep = AddStep(700, -100);
    ASSERT_TRUE(pTrigger && pStep);
    CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, m_pView->CreateLink(pTrigger->GetRightPort(),
                                                                                    pStep->GetLeftPort()));
    ASSERT_NE(nullptr, pLink);
    // Drags what lies at the logical point by (dx, dy), as the mouse does.
    auto drag = [this](CPoint at, int dx, int dy) {
        m_pView->GetSelection()->Deselect(NULL);
        Mouse(WM_LBUTTONDOWN, at.x, at.y, MK_LBUTTON);
        for (int step = 1; step <= 4; ++step)
            Mouse(WM_MOUSEMOVE, at.x + dx * step / 4, at.y + dy * step / 4, MK_LBUTTON);
        Mouse(WM_LBUTTONUP, at.x + dx, at.y + dy);
    };
    // The centre is taken once: the move case drags from it, and the final check proves that the
    // node left it.
    const CPoint stepAt = pStep->GetSpotLocation(kGoSpotCenter);
    // Set by the add-step case and read by the draw-link case, so the cases must run in the listed
    // order.
    CBatchProcNode* pOther = NULL;
    struct Case
    {
        const char* name;
        std::function<void()> edit;
        BOOL bModified;
    } cases[] = {
        { "a click on a node", [&] { drag(stepAt, 0, 0); }, FALSE },
        { "moving a node", [&] { drag(stepAt, 300, -200); }, TRUE },
        { "adding a step", [&] { pOther = AddStep(1300, -100); }, TRUE },
        { "adding a trigger", [&] { AddTrigger(100, -900); }, TRUE },
        { "drawing a link", [&] { m_pView->CreateLink(pStep->GetRightPort(), pOther->GetLeftPort()); }, TRUE },
        { "toggling the start step",
          [&] {
              m_pView->GetSelection()->SelectObject(pStep);
              Command(ID_TOGGLE_START_STEP);
          },
          TRUE },
        { "deleting", [&] {
              m_pView->GetSelection()->SelectObject(pLink);
              Command(ID_NODE_DELETE);
          },
          TRUE },
    };
    // The flag is cleared before each edit, so an expected TRUE must come from that edit alone.
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_pDoc->SetModifiedFlag(FALSE);
        c.edit();
        EXPECT_EQ(c.bModified, m_pDoc->IsModified() != 0);
    }
    EXPECT_NE(stepAt, pStep->GetSpotLocation(kGoSpotCenter)) << "the node moved";
}

TEST_F(BatchViewTest, QueueExecuteAndStopBelongToTheViewOnlyWithTheFocus)
{
    CBatchTriggerNode* pTrigger = AddTrigger(100, -100);
    CBatchProcNode* pStep = AddStep(600, -100);
    ASSERT_TRUE(pTrigger && pStep);
    const UINT kCommands[] = { ID_QUEUE_BATCH, ID_EXECUTE_BATCH_NOW, ID_STOP_BATCH };
    // Another window of the program to take the focus (the frame would
    // hand it on to its view).
    CEdit other;
    // A visible popup edit, a separate top-level window of the program, can take the focus away
    // from the view.
    ASSERT_TRUE(other.Create(WS_POPUP | WS_VISIBLE, CRect(0, 0, 40, 20), NULL, 0));
    // Without the focus, OnCmdMsg does not handle the update and the probe keeps -1. With the
    // focus, the commands are handled but enabled only once the batch is stored.
    struct Case
    {
        const char* name;
        bool bFocus;
        bool bSaved;
        int nHandled;  // what OnCmdMsg answers for the update
        int nEnabled;
    } cases[] = {
        { "no focus, new", false, false, 0, -1 },
        { "focus, new", true, false, 1, 0 },
        { "focus, stored", true, true, 1, 1 },
        { "no focus, stored", false, true, 0, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Saved once, at the first case that needs it. The last case finds the batch already
        // stored.
        if (c.bSaved && m_pDoc->IsNew())
            Save();
        if (c.bFocus)
            m_pView->SetFocus();
        else
            other.SetFocus();
        for (UINT nID : kCommands)
        {
            ProbeCmdUI ui;
            ui.m_nID = nID;
            EXPECT_EQ(c.nHandled, m_pView->OnCmdMsg(nID, CN_UPDATE_COMMAND_UI, &ui, NULL) ? 1 : 0) << nID;
            EXPECT_EQ(c.nEnabled, ui.nEnabled) << nID;
            if (!c.bFocus)
            {
                // Without the focus, the commands themselves go unhandled too, not only their
                // updates.
                EXPECT_FALSE(m_pView->OnCmdMsg(nID, CN_COMMAND, NULL, NULL)) << nID;
            }
        }
    }
    // With the focus, the stored batch is queued on the server.
    m_pView->SetFocus();
    // The third case stored the batch, so queueing reaches the server. The status is read back
    // over the test's own connection.
    EXPECT_TRUE(m_pView->OnCmdMsg(ID_QUEUE_BATCH, CN_COMMAND, NULL, NULL));
    EXPECT_EQ((long)kBatchQueued, m_connection.GetBatchStatus(m_pDoc->GetObjectID()));
    EXPECT_TRUE(m_pView->OnCmdMsg(ID_STOP_BATCH, CN_COMMAND, NULL, NULL));
    // After Stop, any status other than queued is accepted.
    EXPECT_NE((long)kBatchQueued, m_connection.GetBatchStatus(m_pDoc->GetObjectID()));
    other.DestroyWindow();
}

TEST_F(BatchViewTest, ARightClickOnEmptySpaceKeepsThePointForTheNextAdd)
{
    const CPoint kPoints[] = { CPoint(200, -300), CPoint(900, -200) };
    // Choosing Add Batch Step from the menu adds a step at the click.
    m_pView->m_nMenuAnswer = ID_ADD_BATCH_STEP;
    Mouse(WM_RBUTTONDOWN, kPoints[0].x, kPoints[0].y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, kPoints[0].x, kPoints[0].y);
    // The new batch's background menu greys exactly the three execution commands.
    EXPECT_EQ((std::vector<std::string>{ "&Queue", "Execute &Now", "S&top Execution" }), m_pView->m_greyed)
        << "a new batch can be neither queued, started nor stopped";
    EXPECT_TRUE(m_pView->HasPendingPoint());
    // The pending point is kept in device pixels, not logical ones.
    EXPECT_EQ(m_pView->LPtoDP(kPoints[0]), m_pView->GetPendingPoint());
    Pump();
    EXPECT_FALSE(m_pView->HasPendingPoint()) << "the add took the point";
    // The step is expected at the click point taken to device pixels and back, the form in which
    // the pending point is kept.
    CPoint expected = m_pView->DPtoLP(m_pView->LPtoDP(kPoints[0]));
    int nSteps = CountOf(m_pDoc, RUNTIME_CLASS(CBatchProcNode));
    EXPECT_EQ(1, nSteps);

    // A closed menu leaves the point for a later add command.
    m_pView->m_nMenuAnswer = 0;
    Mouse(WM_RBUTTONDOWN, kPoints[1].x, kPoints[1].y, MK_RBUTTON);
    Mouse(WM_RBUTTONUP, kPoints[1].x, kPoints[1].y);
    Pump();
    EXPECT_TRUE(m_pView->HasPendingPoint());
    EXPECT_EQ(0, CountOf(m_pDoc, RUNTIME_CLASS(CBatchTriggerNode)));
    // With a point pending, the add command places the trigger at that point instead of waiting
    // for a click.
    Command(ID_ADD_BATCH_TRIGGER);
    Pump();
    EXPECT_FALSE(m_pView->HasPendingPoint());
    CBatchTriggerNode* pTrigger = NULL;
    for (POSITION pos = m_pDoc->GetFirstObjectPos(); pos != NULL;)
        if (CBatchTriggerNode* pNode = DYNAMIC_DOWNCAST(CBatchTriggerNode, m_pDoc->GetNextTopObject(pos)))
            pTrigger = pNode;
    ASSERT_NE(nullptr, pTrigger);
    EXPECT_EQ(m_pView->DPtoLP(m_pView->LPtoDP(kPoints[1])), pTrigger->GetCreationPoint());
    for (POSITION pos = m_pDoc->GetFirstObjectPos(); pos != NULL;)
        if (CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, m_pDoc->GetNextTopObject(pos)))
        {
            // The step still stands where the first menu's add placed it.
            EXPECT_EQ(expected, pNode->GetCreationPoint());
        }

    // A double click on empty space opens the batch's properties.
    Mouse(WM_LBUTTONDBLCLK, 1500, -900);
    // The properties-sheet override only counts its runs and returns FALSE.
    EXPECT_EQ(1, m_pView->m_nPropertiesRuns);
}

TEST_F(BatchViewTest, ZoomCommandsSetTheZoomAndTheStatusPaneShowsIt)
{
    // The cases run in order, each starting from the zoom the previous one left. Zooming in from
    // 25 gives 35 and zooming out from 100 gives 90, so these commands add or take away 10 points,
    // not ten percent.
    struct Case
    {
        UINT nID;
        int nZoom;
    } cases[] = {
        { ID_SCALE_75, 75 },   { ID_SCALE_200, 200 }, { ID_SCALE_50, 50 },     { ID_SCALE_25, 25 },
        { ID_ZOOM_IN_10, 35 }, { ID_SCALE_100, 100 }, { ID_ZOOM_OUT_10, 90 }, { ID_ZOOM_IN_10, 100 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nID);
        Command(c.nID);
        EXPECT_EQ(c.nZoom, m_pView->GetZoom());
        EXPECT_EQ(std::to_string(c.nZoom) + "%", m_status.text);
    }
    // Deactivation clears the pane. Reactivation shows the kept zoom, 100 after the last case, and
    // makes this view the document's active view.
    m_pView->OnActivateView(FALSE, NULL, m_pView);
    EXPECT_EQ("", m_status.text) << "cleared as the view leaves";
    m_pView->OnActivateView(TRUE, m_pView, NULL);
    EXPECT_EQ("100%", m_status.text);
    EXPECT_EQ((CGoGridView*)m_pView, m_pDoc->GetActiveView());
}

TEST_F(BatchViewTest, ADoubleClickedLinkRunsTheLinkSheetAndTakesItsName)
{
    CBatchTriggerNode* pTrigger = AddTrigger(100, -100);
    CBatchProcNode* pA = AddStep(700, -100);
    CBatchProcNode* pB = AddStep(700, -700);
    ASSERT_TRUE(pTrigger && pA && pB);
    // A link from a trigger gets a one-page sheet, and a link between steps does not, as the
    // override records from the page count.
    struct Case
    {
        const char* name;
        CGoPort* pFrom;
        CGoPort* pTo;
        BOOL bTriggerPages;
    } cases[] = {
        { "from the trigger", pTrigger->GetRightPort(), pA->GetLeftPort(), TRUE },
        { "between steps", pA->GetBottomPort(), pB->GetTopPort(), FALSE },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        CGoLabeledLink* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, m_pView->CreateLink(c.pFrom, c.pTo));
        ASSERT_NE(nullptr, pLink);
        // The flag is cleared after the link is made, so the final check proves that the rename
        // marked the batch modified.
        m_pDoc->SetModifiedFlag(FALSE);
        m_pView->m_bSheetRan = FALSE;
        m_pView->m_strSheetName = CString(c.name) + TEXT(" renamed");
        // The double click lands on the centre of the link's label.
        CPoint at = pLink->GetLabel()->GetSpotLocation(kGoSpotCenter);
        Mouse(WM_LBUTTONDBLCLK, at.x, at.y);
        EXPECT_TRUE(m_pView->m_bSheetRan);
        EXPECT_EQ(c.bTriggerPages, m_pView->m_bSheetTriggerPages);
        EXPECT_EQ(m_pView->m_strSheetName, pLink->GetLabel()->GetText());
        // The new name must reach both the diagram label and the stored link.
        EXPECT_EQ(m_pView->m_strSheetName, StoredLink(m_pDoc, pLink)->GetName());
        EXPECT_TRUE(m_pDoc->IsModified());
    }
}

TEST_F(BatchViewTest, PicturesOfFourStepsATriggerAndConditionalLinks)
{
    CBatchTriggerNode* pTrigger = AddTrigger(100, -300);
    CBatchProcNode* pFirst = AddStep(600, -300);
    CBatchProcNode* pGood = AddStep(1200, -100);
    CBatchProcNode* pBad = AddStep(1200, -700);
    CBatchProcNode* pLast = AddStep(1800, -300);
    ASSERT_TRUE(pTrigger && pFirst && pGood && pBad && pLast);
    // The first step is marked as the start so its start mark appears in the pictures. Deselecting
    // afterwards keeps selection handles out of them.
    m_pView->GetSelection()->SelectObject(pFirst);
    Command(ID_TOGGLE_START_STEP);
    m_pView->GetSelection()->Deselect(NULL);
    ASSERT_TRUE(m_pView->CreateLink(pTrigger->GetRightPort(), pFirst->GetLeftPort()));
    ASSERT_TRUE(m_pView->CreateLink(pFirst->GetTopPort(), pGood->GetLeftPort()));
    ASSERT_TRUE(m_pView->CreateLink(pFirst->GetBottomPort(), pBad->GetLeftPort()));
    ASSERT_TRUE(m_pView->CreateLink(pGood->GetRightPort(), pLast->GetTopPort()));
    ASSERT_TRUE(m_pView->CreateLink(pBad->GetRightPort(), pLast->GetBottomPort()));
    // The same diagram is captured at 100 and at 50 percent, after a full redraw and a pump so
    // painting has finished.
    for (int nZoom : { 100, 50 })
    {
        Command(nZoom == 100 ? ID_SCALE_100 : ID_SCALE_50);
        m_pView->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        Pump();
        Picture picture = Picture::OfWindow(m_pFrame->m_hWnd);
        EXPECT_FALSE(picture.SavePng("batch_view_" + std::to_string(nZoom)).empty());
    }
}

TEST_F(BatchViewTest, ALinkTheServerGivesNoIDForIsRefusedWithAMessage)
{
    CBatchProcNode* pA = AddStep(100, -100);
    CBatchProcNode* pB = AddStep(700, -100);
    ASSERT_TRUE(pA && pB);
    // Killing the server process makes the ID request for the new link fail.
    m_server.Kill();
    TakeMessages();
    EXPECT_EQ(nullptr, m_pView->CreateLink(pA->GetRightPort(), pB->GetLeftPort()));
    const std::vector<std::string> messages = TakeMessages();
    ASSERT_EQ(1u, messages.size());
    // The box text must begin with the fixed heading, give the cause in words, and end in the
    // ignored-link line.
    EXPECT_EQ(0u, messages[0].find("The server did not give an ID for the new Link.\n\n")) << messages[0];
    EXPECT_NE(std::string::npos, messages[0].find("cannot be reached")) << "why, in words: " << messages[0];
    EXPECT_NE(std::string::npos, messages[0].find("The new Link has been ignored.")) << messages[0];
    EXPECT_EQ(0, CountOf(m_pDoc, RUNTIME_CLASS(CGoLabeledLink)));
    // Neither a diagram link nor a stored link remains between the two parts.
    EXPECT_FALSE(m_pDoc->LinkExists(Part(pA), Part(pB))) << "no stored link either";

    // Nor a first condition: it would number itself in the local database,
    // which could store over another object on the server.
    CNeoLock lock;
    CNeoFoundObjects conditions;
    m_pDoc->GetDatabase()->findObject(kClassBatchLinkItem, NULL, TRUE, NULL, &conditions);
    EXPECT_EQ(0, conditions.GetSize());
}

namespace
{
// Right-clicks the view at the logical point; what the menu showed.
std::vector<std::string> RightClickMenu(CGoView* pView, CFrameWnd* pFrame, CPoint at)
{
    // Sends a right button press and release at the point's device position, as a real right click
    // would arrive.
    return MenuShownBy(pFrame->m_hWnd, [&] {
               CPoint device = pView->LPtoDP(at);
               pView->SendMessage(WM_RBUTTONDOWN, MK_RBUTTON, MAKELPARAM(device.x, device.y));
               pView->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(device.x, device.y));
           })
        .items;
}
}  // namespace

// A node's menu offers the editor of its part only for a part that has one:
// the view's update handlers, which see the menu it tracks, agree.
TEST_F(BatchViewTest, ANodesMenuGreysTheEditorItsPartHasNot)
{
    CBatchTriggerNode* pTrigger = AddTrigger(100, -100);
    CBatchProcNode* pStep = AddStep(700, -100);
    ASSERT_TRUE(pTrigger && pStep);
    // Each node kind has its own menu: the trigger's lists the schedule editor, the step's the
    // script editor. Both editors are greyed for these parts.
    struct Case
    {
        const char* name;
        CGoObject* pNode;
        std::vector<std::string> items;
    } cases[] = {
        { "directory trigger", pTrigger,
          { "&Delete", "Change &Icon...", "Edit &Schedule (greyed)", "&Properties" } },
        { "process step", pStep, { "&Delete", "Change &Icon...", "Edit Server &Script (greyed)", "&Properties" } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.items, RightClickMenu(m_pView, m_pFrame, c.pNode->GetSpotLocation(kGoSpotCenter)));
    }
}

// A right click on a link's line, away from its label, selects the link and
// shows its menu.
TEST_F(BatchViewTest, ARightClickOnALinksLineShowsItsMenu)
{
    CBatchProcNode *pA, *pB;
    CGoLabeledLink* pLink = AddLinkedSteps(pA, pB);
    ASSERT_NE(nullptr, pLink);
    m_pView->GetSelection()->Deselect(NULL);
    m_pView->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
    Pump();
    // The last segment, right of the bend and below the label.
    CPoint at((pLink->GetPoint(pLink->GetNumPoints() - 2).x + pLink->GetEndPoint().x) / 2, pLink->GetEndPoint().y);
    EXPECT_EQ((std::vector<std::string>{ "&Delete", "", "P&roperties..." }), RightClickMenu(m_pView, m_pFrame, at));
    EXPECT_TRUE(m_pView->GetSelection()->IsSelected(pLink));
    // g_shownMenu keeps the last menu shown, including a picture of it.
    ASSERT_FALSE(g_shownMenu.picture.Empty()) << "the menu was shown";
    EXPECT_FALSE(g_shownMenu.picture.SavePng("batch_view_link_menu").empty());
}

// Shift+F10 and the context-menu key open what the right button opens: the
// selected node's menu at the node, or with nothing selected the background
// menu, whose add commands then use the window's top-left.
TEST_F(BatchViewTest, TheContextMenuKeysOpenTheMenuOfTheSelectionOrOfTheBackground)
{
    CBatchProcNode* pStep = AddStep(700, -100);
    ASSERT_TRUE(pStep);
    m_pFrame->SetForegroundWindow();
    m_pView->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == m_pFrame->m_hWnd; }));
    const struct
    {
        const char* name;
        std::vector<WORD> keys;
    } presses[] = { { "Shift+F10", { VK_SHIFT, VK_F10 } }, { "context-menu key", { VK_APPS } } };
    for (const auto& press : presses)
    {
        SCOPED_TRACE(press.name);
        // Each key is tried twice. With the step selected, it opens the node's menu at the node's
        // centre. With nothing selected, it opens the background menu, leaving a pending point at
        // the client's top-left (0, 0).
        m_pView->GetSelection()->SelectObject(pStep);
        const ShownMenu& shown = MenuShownBy(m_pFrame->m_hWnd, [&] { PressKeys(press.keys); });
        EXPECT_EQ((std::vector<std::string>{ "&Delete", "Change &Icon...", "Edit Server &Script (greyed)", "&Properties" }),
                  shown.items);
        CRect node = pStep->GetBoundingRect();
        // The node's centre is converted from logical to device to screen pixels to match the
        // menu's top-left corner.
        CPoint centre = m_pView->LPtoDP(node.CenterPoint());
        m_pView->ClientToScreen(&centre);
        EXPECT_EQ(centre, CPoint(shown.rect.left, shown.rect.top)) << "the menu stands at the node";

        m_pView->GetSelection()->Deselect(NULL);
        m_pView->m_greyed.clear();
        // The menu is answered with nothing chosen, so the point stays pending for the check
        // below.
        m_pView->m_nMenuAnswer = 0;
        PressKeys(press.keys);
        // The background popup goes through TrackBackgroundMenu, which fills m_greyed, so a
        // non-empty list shows that it ran.
        EXPECT_TRUE(PumpUntil([&] { return !m_pView->m_greyed.empty(); })) << "the background menu";
        EXPECT_TRUE(m_pView->HasPendingPoint());
        EXPECT_EQ(CPoint(0, 0), m_pView->GetPendingPoint());
    }
}

// A node added from the keyboard's background menu takes the first free place
// down the window's columns from its top-left, never the place of another.
TEST_F(BatchViewTest, TheKeyboardsBackgroundMenuAddsANodeWhereNoneStands)
{
    // Two steps down the left edge, the first at the window's top-left.
    std::vector<CBatchProcNode*> steps;
    // The steps are placed at device (0, 0) and (0, 90), converted to logical points for AddStep,
    // so they fill the top of the window's left column.
    for (CPoint device : { CPoint(0, 0), CPoint(0, 90) })
    {
        CPoint logical = m_pView->DPtoLP(device);
        steps.push_back(AddStep(logical.x, logical.y));
        ASSERT_TRUE(steps.back());
    }
    m_pFrame->SetForegroundWindow();
    m_pView->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == m_pFrame->m_hWnd; }));
    m_pView->GetSelection()->Deselect(NULL);
    // The menu is answered with Add Batch Step, which places its node using the pending point the
    // key press left.
    m_pView->m_nMenuAnswer = ID_ADD_BATCH_STEP;
    PressKeys({ VK_APPS });
    // The command arrives as a posted message, so the test waits until a third step exists.
    ASSERT_TRUE(PumpUntil([&] { return CountOf(m_pDoc, RUNTIME_CLASS(CBatchProcNode)) == 3; })) << "the menu's add";
    CBatchProcNode* pAdded = NULL;
    for (POSITION pos = m_pDoc->GetFirstObjectPos(); pos != NULL;)
        if (CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, m_pDoc->GetNextTopObject(pos)))
            if (std::find(steps.begin(), steps.end(), pNode) == steps.end())
                pAdded = pNode;
    ASSERT_TRUE(pAdded);
    // Bounding rectangles are turned into device pixels and normalized, so top lies above bottom
    // whichever way the logical y runs.
    auto inDevice = [&](CGoObject* pObject) {
        CRect rect = pObject->GetBoundingRect();
        rect = CRect(m_pView->LPtoDP(rect.TopLeft()), m_pView->LPtoDP(rect.BottomRight()));
        rect.NormalizeRect();
        return rect;
    };
    CRect added = inDevice(pAdded), both, client;
    // IntersectRect returns nonzero when the rectangles overlap, and the new step may overlap
    // neither earlier one.
    for (CBatchProcNode* pStep : steps)
        EXPECT_FALSE(both.IntersectRect(added, inDevice(pStep)))
            << "the new step at " << added.left << "," << added.top << " covers another";
    m_pView->GetClientRect(&client);
    EXPECT_TRUE(client.PtInRect(added.TopLeft())) << "the new step is in sight";
}

// The Delete key does what Edit > Delete does: a step clicked goes with its
// link, a link clicked goes alone, each out of the diagram and the batch.
TEST_F(BatchViewTest, TheDeleteKeyDeletesTheClickedStepOrLink)
{
    enum Clicked { kStep, kLink };
    for (Clicked clicked : { kLink, kStep })
    {
        SCOPED_TRACE(clicked == kStep ? "a step" : "a link");
        CBatchProcNode *pA, *pB;
        CGoLabeledLink* pLink = AddLinkedSteps(pA, pB);
        ASSERT_NE(nullptr, pLink);
        const LONG nKeyA = pA->GetUserValue(), nKeyB = pB->GetUserValue(), nKeyLink = pLink->GetUserValue();
        m_pView->GetSelection()->Deselect(NULL);
        m_pView->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        m_pFrame->SetForegroundWindow();
        m_pView->SetFocus();
        ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == m_pFrame->m_hWnd; }));
        // The link's last segment, right of the bend and below its label.
        CPoint at = clicked == kStep ? pB->GetSpotLocation(kGoSpotCenter)
                                     : CPoint((pLink->GetPoint(pLink->GetNumPoints() - 2).x + pLink->GetEndPoint().x) / 2,
                                              pLink->GetEndPoint().y);
        // A real click through the input queue, so the selection comes from the view's own mouse
        // handling.
        ClickInWindow(m_pView->m_hWnd, m_pView->LPtoDP(at));
        ASSERT_TRUE(PumpUntil([&] { return m_pView->GetSelection()->IsSelected(clicked == kStep ? (CGoObject*)pB : pLink); }))
            << "the click selected it";
        // A real key press, so Delete reaches the view from the keyboard rather than as a command.
        PressKeys({ VK_DELETE });
        EXPECT_TRUE(PumpUntil([&] { return m_pView->GetSelection()->GetCount() == 0; })) << "the key deleted nothing";
        // The link goes in both rounds and A always stays. B goes only when it was the one
        // clicked, leaving one step instead of two.
        EXPECT_EQ(nullptr, m_pDoc->FindByDiagramKey(nKeyLink));
        EXPECT_NE(nullptr, m_pDoc->FindByDiagramKey(nKeyA));
        EXPECT_EQ(clicked == kLink, m_pDoc->FindByDiagramKey(nKeyB) != nullptr);
        EXPECT_EQ(0, CountOf(m_pDoc, RUNTIME_CLASS(CGoLabeledLink)));
        EXPECT_EQ(clicked == kStep ? 1 : 2, CountOf(m_pDoc, RUNTIME_CLASS(CBatchProcNode)));
        // The next case starts on an empty diagram.
        for (POSITION pos = m_pDoc->GetFirstObjectPos(); pos != NULL;)
            m_pView->GetSelection()->AddObject(m_pDoc->GetNextTopObject(pos));
        // Deleting everything at the end of each round lets the second round's AddLinkedSteps find
        // only its own nodes at the same points.
        Command(ID_NODE_DELETE);
        ASSERT_EQ(0, CountOf(m_pDoc, RUNTIME_CLASS(CBatchProcNode)));
    }
}
