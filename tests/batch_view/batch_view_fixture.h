// What the batch view's tests share: a zqserver of their own with the
// console connected to it, a batch window (a frame that is the program's
// main window, holding a batch view on a new batch document), the main
// frame's status panes as the view reaches them, a view whose wizards add their part at once and whose menu
// is recorded, and message boxes answered without a window.
#pragma once

#include <batch/batch_doc.h>
#include <batch/batch_view.h>

#include <console/server_connection.h>
#include <console/status_panes.h>

#include "zqserver_copy.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

class CPProcessBase;
class CPTriggerItemBase;

// A view whose step wizard adds a process step named "Step <n>" (the
// server's ID, the batch's agents) and whose trigger wizard makes a
// directory trigger "Trigger <n>"; the background menu is recorded (the
// greyed items) and answered with the command the test chose (0: closed).
class TestBatchView : public CBatchView
{
    DECLARE_DYNCREATE(TestBatchView)
public:
    CPProcessBase* RunStepWizard() override;
    CPTriggerItemBase* RunTriggerWizard() override;
    BOOL RunBatchPropertiesSheet() override
    {
        ++m_nPropertiesRuns;
        return FALSE;
    }
    void TrackBackgroundMenu(CMenu* pPopup, CPoint ptScreen) override;
    INT_PTR RunLinkDialog(CPropertySheet& sheet) override;

    UINT m_nMenuAnswer = 0;
    std::vector<std::string> m_greyed;  // the greyed items of the last menu
    int m_nPropertiesRuns = 0;
    // What the link sheet does when the view runs it: its rules page gets
    // this name, then OK.
    CString m_strSheetName;
    BOOL m_bSheetRan = FALSE;
    BOOL m_bSheetTriggerPages = FALSE;

    using CBatchView::PartOf;
};

// Every message box from now on is answered `answer` and its text kept.
void AnswerMessageBoxes(int answer);
std::vector<std::string> TakeMessages();
void Pump();

// The status pane's zoom as the view last set it: "<percent>%", or empty
// when cleared.
class ZoomPane : public ConsoleStatusPanes
{
public:
    void SetCaretPosText(int, int, BOOL) override {}
    void SetZoomText(int nPercent, BOOL bShow) override { text = bShow ? std::to_string(nPercent) + "%" : ""; }
    std::string text;
};

class BatchViewTest : public ::testing::Test
{
protected:
    void SetUp() override;
    void TearDown() override;

    // Adds a step or a trigger by the view's add command and a click at the
    // logical point; its node.
    CBatchProcNode* AddStep(int x, int y);
    CBatchTriggerNode* AddTrigger(int x, int y);
    // Two steps, at (100, -100) and (700, -400), and the link drawn from the
    // first's right port to the second's left; the link, NULL where a step
    // or the link was not made.
    CGoLabeledLink* AddLinkedSteps(CBatchProcNode*& pA, CBatchProcNode*& pB);
    // Sends a mouse message at the logical point.
    void Mouse(UINT message, int x, int y, UINT flags = 0);
    void Command(UINT nID) { m_pView->SendMessage(WM_COMMAND, nID, 0); }
    // The stored part behind a diagram object.
    CPPersistBase* Part(CGoObject* pObject) { return m_pView->PartOf(pObject); }
    // Stores the batch (it must pass the batch's checks: a trigger, and
    // steps with agents).
    void Save();

    ZqserverCopy m_server;
    ServerConnection m_connection;
    CBatchDoc* m_pDoc = NULL;
    CFrameWnd* m_pFrame = NULL;
    ZoomPane m_status;
    TestBatchView* m_pView = NULL;
};
