// The schedule window of a schedule trigger opened from a real batch
// document, both in MDI children of one frame made by their templates,
// against a real zqserver: the window edits the trigger's schedule copy in
// the batch's database, its save marks the batch modified, No on closing
// puts the last save back, and the batch takes the window with it.
#include <batch/batch_doc.h>
#include <batch/batch_sheet_resources.h>
#include <batch/batch_sheets.h>
#include <batch/batch_view.h>
#include <schedules/sched_doc.h>
#include <schedules/schedule_view.h>

#include <console/console_database.h>
#include <console/server_connection.h>

#include <model/schedule.h>
#include <model/triggers.h>

#include <diagram/diagram.h>

#include <frame_fixture.h>
#include <gui_test_app.h>
#include <picture.h>

#include "against_server.h"
#include "batch_parts.h"
#include "console_windows.h"
#include "zqserver_copy.h"

#include <gtest/gtest.h>

#include <deque>
#include <string>
#include <vector>

namespace
{
// The console's application is also the diagram library's globals.
class EmbeddedScheduleApp : public GuiTestApp, public CGoGlobals
{
public:
    EmbeddedScheduleApp() : GuiTestApp(TEXT("Embedded Schedule Tests")) { Init(); }
};
EmbeddedScheduleApp g_app;

const DWORD kStartWait = 30000;
const UINT kBatchTemplateID = 136;
const UINT kScheduleTemplateID = 151;

// Message boxes take the answers queued (Cancel when none is left) and
// keep their texts.
std::deque<int> g_answers;
std::vector<std::string> g_questions;
int Answer(LPCTSTR text, UINT)
{
    g_questions.push_back(text);
    if (g_answers.empty())
        return IDCANCEL;
    const int answer = g_answers.front();
    g_answers.pop_front();
    return answer;
}

CPScheduleItem* DailyPeriod(const char* name)
{
    CPScheduleItem* period = static_cast<CPScheduleItem*>(CPScheduleItem::Create());
    period->SetName(name);
    unsigned char minutes[8] = {}, hours[3] = {};
    ScheduleEvaluator::SetBit(minutes, 15);
    ScheduleEvaluator::SetBit(hours, 6);
    period->GetEvaluator().SetDaily(minutes, 0, hours, 0);
    return period;
}

int DocumentCount(CDocTemplate* pTemplate)
{
    int count = 0;
    for (POSITION at = pTemplate->GetFirstDocPosition(); at != NULL; pTemplate->GetNextDoc(at))
        ++count;
    return count;
}

class EmbeddedSchedule : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }

    void SetUp() override
    {
        g_answers.clear();
        g_questions.clear();
        AfxSetMessageBoxHandler(Answer);
        ASSERT_TRUE(StartServerAndConnect(m_server, m_connection, kStartWait));
        ASSERT_TRUE(MakeFrameWindow(m_main, new CMDIFrameWnd, [](CMDIFrameWnd* pMain) {
            return pMain->Create(NULL, TEXT("Console"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 760, 520));
        }));
        g_app.m_pMainWnd = m_main;
        m_batches = new CMultiDocTemplate(kBatchTemplateID, RUNTIME_CLASS(CBatchDoc), RUNTIME_CLASS(CMDIChildWnd),
                                          RUNTIME_CLASS(CBatchView));
        m_schedules = new CMultiDocTemplate(kScheduleTemplateID, RUNTIME_CLASS(CSchedFormDoc),
                                            RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(CScheduleView));
        for (CMultiDocTemplate* pTemplate : {m_batches, m_schedules})
            g_app.AddDocTemplate(pTemplate);
        SetDocumentTemplate(kClassBatch, m_batches);
        SetDocumentTemplate(kClassSchedule, m_schedules);
    }
    void TearDown() override
    {
        // What a failed case left open goes without being saved.
        g_answers.assign(8, IDNO);
        CloseConsoleWindows(m_main, m_connection, m_server);
    }

    // A new batch window with a schedule trigger "start" whose schedule
    // copy is "start schedule", as New Batch and the trigger wizard make it.
    CBatchDoc* NewBatchWithTrigger()
    {
        CBatchDoc* batch = DYNAMIC_DOWNCAST(CBatchDoc, m_batches->OpenDocumentFile(NULL));
        if (batch == NULL)
            return NULL;
        batch->SetDefaultTitle("Batch Diagram");
        RegisterDocument(batch, kClassBatch, -1);
        CPTriggerSchedule* trigger = AddScheduleTrigger(batch, "start", 200, -100);
        EXPECT_TRUE(trigger != NULL);
        if (trigger == NULL)
            return batch;
        CNeoLock lock;
        m_key = trigger->GetDiagramKey();
        CNeoRef<CPSchedule> schedule(trigger->GetSchedule(batch->GetDatabase()));
        m_scheduleID = schedule ? (long)schedule->getID() : 0;
        return batch;
    }
    // The schedule window open on the trigger's schedule, or NULL.
    CSchedFormDoc* ScheduleWindow(CBatchDoc* batch)
    {
        return DYNAMIC_DOWNCAST(CSchedFormDoc, batch->GetScheduleWindow(m_scheduleID));
    }
    static CFrameWnd* FrameOf(CDocument* doc)
    {
        POSITION at = doc->GetFirstViewPosition();
        return at ? doc->GetNextView(at)->GetParentFrame() : NULL;
    }
    // The periods of the schedule copy in the batch's database.
    std::vector<std::string> Periods(CBatchDoc* batch)
    {
        CNeoLock lock;
        CNeoFoundObjects items;
        FindChildren(batch->GetDatabase(), kClassScheduleItem, m_scheduleID, TRUE, &items);
        std::vector<std::string> names;
        for (int i = 0; i < items.GetSize(); ++i)
            names.push_back((const char*)items.at<CPScheduleItem>(i)->GetName());
        return names;
    }
    // A period added as the view's New Schedule Period adds it.
    static void AddPeriod(CSchedFormDoc* doc, const char* name)
    {
        CPScheduleItem* period = DailyPeriod(name);
        doc->AddItem(period);
        doc->UpdateAllViews(NULL, kHintAppend, period);
        doc->SetModifiedFlag(TRUE);
    }
    static void Close(CDocument* doc) { FrameOf(doc)->SendMessage(WM_CLOSE); }
    // The periods of the schedule copy as the server has them.
    std::vector<std::string> StoredPeriods()
    {
        ConsoleDatabase stored;
        EXPECT_EQ(0, m_connection.GetObjectByID(stored.get(), kClassSchedule, m_scheduleID));
        CNeoLock lock;
        CNeoFoundObjects items;
        FindChildren(stored.get(), kClassScheduleItem, m_scheduleID, TRUE, &items);
        std::vector<std::string> names;
        for (int i = 0; i < items.GetSize(); ++i)
            names.push_back((const char*)items.at<CPScheduleItem>(i)->GetName());
        return names;
    }

    ZqserverCopy m_server;
    ServerConnection m_connection;
    CMDIFrameWnd* m_main = NULL;
    CMultiDocTemplate* m_batches = NULL;
    CMultiDocTemplate* m_schedules = NULL;
    LONG m_key = 0;
    long m_scheduleID = 0;
};

// Open from the diagram, a save that marks the batch modified, the
// picture of both windows, No on closing, and a second open that only
// activates the window.
TEST_F(EmbeddedSchedule, TheTriggersScheduleOpensInsideItsBatch)
{
    CBatchDoc* batch = NewBatchWithTrigger();
    ASSERT_TRUE(batch != NULL);
    ASSERT_NE(0, m_scheduleID);
    batch->OpenSchedule(m_key);
    CSchedFormDoc* doc = ScheduleWindow(batch);
    ASSERT_TRUE(doc != NULL);
    EXPECT_TRUE(doc->IsEmbedded());
    EXPECT_EQ(batch->GetDatabase(), doc->GetDatabase());
    EXPECT_EQ(std::string(batch->GetTitle()) + " - start schedule", (const char*)doc->GetTitle());
    EXPECT_EQ(m_main->m_hWndMDIClient, ::GetParent(FrameOf(doc)->m_hWnd)) << "an MDI child of the console";
    EXPECT_FALSE(doc->IsModified());

    AddPeriod(doc, "early");
    batch->SetModifiedFlag(FALSE);
    FrameOf(doc)->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(batch->IsModified()) << "the batch stores the schedule";
    EXPECT_EQ(std::vector<std::string>{"early"}, Periods(batch));
    EXPECT_TRUE(g_questions.empty());

    // The schedule window over the lower right of the batch diagram, which
    // fills the console's frame.
    m_main->MDIRestore(FrameOf(doc));
    CRect client;
    ::GetClientRect(m_main->m_hWndMDIClient, &client);
    FrameOf(batch)->MoveWindow(0, 0, client.Width(), client.Height());
    FrameOf(doc)->MoveWindow(client.Width() * 3 / 10, client.Height() * 3 / 10, client.Width() * 2 / 3,
                             client.Height() * 2 / 3);
    m_main->MDIActivate(FrameOf(doc));
    m_main->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SettleWindows();
    EXPECT_TRUE(::IsWindowVisible(FrameOf(batch)->m_hWnd) && ::IsWindowVisible(FrameOf(doc)->m_hWnd));
    EXPECT_FALSE(Picture::OfWindow(m_main->m_hWnd).SavePng("schedule_embedded").empty());

    // A period added after the save goes with No; the saved one stays.
    AddPeriod(doc, "late");
    g_answers = {IDNO};
    Close(doc);
    EXPECT_EQ(std::vector<std::string>{"Save changes to " + std::string(batch->GetTitle()) + " - start schedule"},
              g_questions);
    EXPECT_EQ(nullptr, ScheduleWindow(batch)) << "the batch forgot the window";
    EXPECT_EQ(0, DocumentCount(m_schedules));
    EXPECT_EQ(std::vector<std::string>{"early"}, Periods(batch));

    // Open again; a second open activates the same window.
    batch->OpenSchedule(m_key);
    doc = ScheduleWindow(batch);
    ASSERT_TRUE(doc != NULL);
    m_main->MDIActivate(FrameOf(batch));
    batch->OpenSchedule(m_key);
    EXPECT_EQ(doc, ScheduleWindow(batch));
    EXPECT_EQ(1, DocumentCount(m_schedules));
    EXPECT_EQ(FrameOf(doc), m_main->MDIGetActive());
}

// Closing the batch closes its schedule window first (a modified one asks
// Yes or No); a batch kept open by Cancel holds no window that is gone.
TEST_F(EmbeddedSchedule, ClosingTheBatchClosesItsScheduleWindow)
{
    const struct {
        const char* what;
        bool scheduleModified;
        std::deque<int> answers;
        int questions;
        bool batchOpen;
    } cases[] = {
        {"No to the schedule and the batch", true, {IDNO, IDNO}, 2, false},
        {"Cancel on the batch", false, {IDCANCEL}, 1, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CBatchDoc* batch = NewBatchWithTrigger();
        ASSERT_TRUE(batch != NULL);
        batch->OpenSchedule(m_key);
        CSchedFormDoc* doc = ScheduleWindow(batch);
        ASSERT_TRUE(doc != NULL);
        if (c.scheduleModified)
            AddPeriod(doc, "unsaved");
        g_questions.clear();
        g_answers = c.answers;
        Close(batch);
        EXPECT_EQ(c.questions, (int)g_questions.size());
        EXPECT_EQ(0, DocumentCount(m_schedules)) << "no schedule window is left";
        EXPECT_EQ(c.batchOpen ? 1 : 0, DocumentCount(m_batches));
        if (!c.batchOpen) {
            EXPECT_EQ(0, GetDocumentCount()) << "nothing stays registered";
            EXPECT_EQ(nullptr, m_main->MDIGetActive());
            continue;
        }
        EXPECT_EQ(nullptr, ScheduleWindow(batch));
        batch->OpenSchedule(m_key);
        EXPECT_EQ(1, DocumentCount(m_schedules)) << "a new window opens";
        g_answers.assign(4, IDNO);
        Close(batch);
        EXPECT_EQ(0, DocumentCount(m_batches) + DocumentCount(m_schedules));
    }
}
// The batch stores what its schedule window shows, the periods removed
// there included: the window is saved with the batch and asks nothing at
// its close.
TEST_F(EmbeddedSchedule, SavingTheBatchSavesItsScheduleWindow)
{
    CBatchDoc* batch = NewBatchWithTrigger();
    ASSERT_TRUE(batch != NULL);
    CPProcessExe* step = AddProcessStep(batch, "copy", "copy a b", 200, -300);
    ASSERT_TRUE(step != NULL);
    CPAgent agent;
    agent.setID(4242);
    step->GetAllowedAgents().Append(&agent);
    batch->OpenSchedule(m_key);
    CSchedFormDoc* doc = ScheduleWindow(batch);
    ASSERT_TRUE(doc != NULL);
    AddPeriod(doc, "first");
    ASSERT_TRUE(batch->OnSaveDocument(NULL));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(std::vector<std::string>{"first"}, StoredPeriods());

    ASSERT_EQ(1, doc->CollectItems());
    doc->DeleteItem(doc->GetItem(0));
    AddPeriod(doc, "second");
    ASSERT_TRUE(batch->OnSaveDocument(NULL));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(std::vector<std::string>{"second"}, StoredPeriods()) << "the removed period is deleted";
    EXPECT_EQ(std::vector<std::string>{"second"}, Periods(batch));
    EXPECT_TRUE(g_questions.empty());

    Close(batch);
    EXPECT_TRUE(g_questions.empty()) << "nothing is left to save";
    EXPECT_EQ(0, DocumentCount(m_batches) + DocumentCount(m_schedules));
}
// A trigger given a new schedule drops its old copy: the window open on
// that copy closes with it, asking nothing.
TEST_F(EmbeddedSchedule, ANewScheduleForTheTriggerClosesTheOldOnesWindow)
{
    CBatchDoc* batch = NewBatchWithTrigger();
    ASSERT_TRUE(batch != NULL);
    batch->OpenSchedule(m_key);
    CSchedFormDoc* doc = ScheduleWindow(batch);
    ASSERT_TRUE(doc != NULL);
    AddPeriod(doc, "old");
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(batch->FindByDiagramKey(m_key));
    ASSERT_TRUE(trigger != NULL);

    CBatchTriggerWizard wizard("Modify Batch Trigger Wizard");
    wizard.LoadScheduleTrigger(trigger);
    ASSERT_TRUE(wizard.Create());
    for (int page = 0; page < 2; ++page)
        wizard.PressButton(PSBTN_NEXT);
    SettleWindows();
    ASSERT_EQ(wizard.GetActivePage(), &wizard.m_schedule);
    wizard.GetActivePage()->SendDlgItemMessage(IDC_NEW_SCHEDULE, BM_CLICK);
    wizard.PressButton(PSBTN_NEXT);
    SettleWindows();
    ASSERT_TRUE(wizard.ApplyScheduleTrigger(trigger, batch));
    wizard.DestroyWindow();
    EXPECT_NE(m_scheduleID, (long)trigger->GetScheduleID());
    EXPECT_EQ(nullptr, ScheduleWindow(batch));
    EXPECT_EQ(0, DocumentCount(m_schedules));
    EXPECT_TRUE(g_questions.empty());
}
}  // namespace
