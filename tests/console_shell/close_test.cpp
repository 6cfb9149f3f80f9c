// Console documents against a real zqserver: new documents take temporary
// IDs, then the server's at their first save; closing the console asks
// every modified document through the message box before it saves or
// closes any: Cancel (or a save that fails) keeps the console and every
// document; Yes saves, No drops. A save whose reconnect a stopping server
// refused stores once the server answers again.
#include "batch_parts.h"
#include "box_answerer.h"
#include "console_templates.h"
#include "server_fixture.h"
#include "shell_documents.h"
#include "shell_resources.h"
#include "shell_test_app.h"

#include <message_box.h>
#include <processes.h>

#include <seguard/seguard.h>

#include <batch/batch_resources.h>
#include <batch/batch_sheet_resources.h>
#include <batch/batch_view.h>
#include <batch/batch_view_resources.h>
#include <schedules/sched_doc.h>
#include <schedules/schedule_view.h>
#include <scripts/script_doc.h>
#include <scripts/script_resources.h>
#include <scripts/script_window.h>
#include <shell/batch_controller.h>
#include <shell/navigator.h>
#include <server/transfer_records.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
using ConsoleDocuments = ConnectedConsole;

// The message boxes' answers, in turn, and the texts they were asked with.
std::vector<int> g_answers;
std::vector<std::string> g_asked;

int AnswerInTurn(LPCTSTR lpszText, UINT)
{
    g_asked.push_back(lpszText);
    if (g_answers.empty())
        return IDCANCEL;
    int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

// The document's views of the class, in the document's order.
template <class View>
std::vector<View*> ViewsOf(CDocument* doc)
{
    std::vector<View*> views;
    for (POSITION at = doc->GetFirstViewPosition(); at != NULL;)
        if (View* view = dynamic_cast<View*>(doc->GetNextView(at)))
            views.push_back(view);
    return views;
}

// What the user does in "Batch Properties" once it shows: selects the
// trigger whose details are s_details, presses Remove, then OK. A thread
// timer's procedure: the sheet runs its own message loop.
struct RemoveTriggerInBatchProperties {
    static std::string s_details;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        HWND sheet = ::GetActiveWindow();
        char title[64] = "";
        ::GetWindowTextA(sheet, title, sizeof title);
        if (sheet == NULL || std::string(title) != "Batch Properties" || !::IsWindowVisible(sheet))
            return;
        ::KillTimer(NULL, id);
        HWND page = (HWND)::SendMessage(sheet, PSM_GETCURRENTPAGEHWND, 0, 0);
        HWND list = ::GetDlgItem(page, IDC_TRIGGER_LIST);
        for (int row = 0; row < ListView_GetItemCount(list); ++row) {
            char details[64] = "";
            ListView_GetItemText(list, row, 1, details, sizeof details);
            ListView_SetItemState(list, row, s_details == details ? LVIS_SELECTED : 0, LVIS_SELECTED);
        }
        ::SendDlgItemMessage(page, IDC_REMOVE, BM_CLICK, 0, 0);
        ::PostMessage(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    }
};
std::string RemoveTriggerInBatchProperties::s_details;

// The main frame shown with the navigator filled, and a new batch named
// `name` in it; NULL when either is not made.
CBatchDoc* NewBatchInShownFrame(const char* name, CMainFrame*& frame)
{
    frame = TheShellApp().OpenFrame();
    if (frame == NULL)
        return NULL;
    frame->ShowWindow(SW_SHOW);
    frame->GetNavigator().BuildTree();
    CBatchDoc* batch = DYNAMIC_DOWNCAST(CBatchDoc, TheShellApp().NewDocument(kClassBatch));
    if (batch != NULL)
        batch->SetBatchName(name);
    return batch;
}

// Whether the application offers a command now.
bool Offered(UINT id)
{
    struct Probe : CCmdUI {
        void Enable(BOOL bOn) override { enabled = bOn; }
        BOOL enabled = FALSE;
    } probe;
    probe.m_nID = id;
    probe.DoUpdate(&TheShellApp(), FALSE);
    return probe.enabled == TRUE;
}

// A session of the test's own on this computer's server: its calls answer
// 1255 once the server's stop has begun.
class StopProbe
{
public:
    // Opens the session, asking until the server answers (true) or the
    // bound has passed (false). It binds the process's one binding to the
    // server anew (a connect that failed has let it go), as the console's
    // connection does at its next connect.
    bool OpenWithin(DWORD bound)
    {
        if (BindServerInterface(LocalComputerName().c_str()) != RPC_S_OK)
            return false;
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < bound; ::Sleep(100)) {
            RpcBlob none = {0, NULL};
            LONG status = -1;
            if (Guarded([&] { ::OpenSession(&m_session, &none, &status); }) == 0 && status == 0)
                return true;
        }
        return false;
    }
    // Asks until the server says that it stops (true), or until it is gone
    // or the bound has passed (false).
    bool WaitForStop(DWORD bound)
    {
        for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < bound;) {
            LONG value = 0, status = 0;
            if (Guarded([&] { ::GetBatchStatus(m_session, 0, &value, &status); }) != 0)
                return false;
            if (status == (LONG)kStatusStopping)
                return true;
        }
        return false;
    }

private:
    ServerInterfaceContext m_session = NULL;
};

// A batch renamed in the navigator while its window holds unsaved changes,
// then closed with No: the changes go, the new name stays in the tree, in
// the Batch Controller and on the server.
TEST_F(ConsoleDocuments, ANavigatorRenameOutlivesChangesDiscardedAtTheClose)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->ShowWindow(SW_SHOW);
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.BuildTree();
    CBatchDoc* batch = DYNAMIC_DOWNCAST(CBatchDoc, TheShellApp().NewDocument(kClassBatch));
    ASSERT_TRUE(batch != NULL);
    batch->SetBatchName("nightly");
    AddScheduleTrigger(batch, "start", 200, -100);
    AddProcessStep(batch, "copy", "echo copy", 200, -300);
    ASSERT_TRUE(batch->OnSaveDocument(NULL));
    const long id = batch->GetID();
    batch->OnCloseDocument();
    pFrame->GetBatchController().Refresh();

    SECTreeCtrl& tree = navigator.GetTree();
    HTREEITEM item = navigator.FindItem(kClassBatch, id);
    ASSERT_TRUE(item != NULL);
    ASSERT_TRUE(tree.SelectItem(item));
    tree.SendMessage(WM_KEYDOWN, VK_RETURN);
    batch = DYNAMIC_DOWNCAST(CBatchDoc, FindDocument(kClassBatch, id));
    ASSERT_TRUE(batch != NULL) << "opened from the navigator";
    AddProcessStep(batch, "unsaved", "echo unsaved", 400, -300);
    ASSERT_TRUE(batch->IsModified());

    SECListEdit* edit = tree.EditLabel(item);
    ASSERT_TRUE(edit != NULL);
    edit->SetWindowText("nightly run");
    edit->SendMessage(WM_KEYDOWN, VK_RETURN);
    AfxSetMessageBoxHandler(AnswerInTurn);
    g_answers = {IDNO};
    g_asked.clear();
    POSITION at = batch->GetFirstViewPosition();
    batch->GetNextView(at)->GetParentFrame()->SendMessage(WM_CLOSE);
    AfxSetMessageBoxHandler(NULL);

    EXPECT_EQ(std::vector<std::string>{"Save changes to nightly run"}, g_asked);
    EXPECT_TRUE(FindDocument(kClassBatch, id) == NULL);
    EXPECT_STREQ("nightly run", tree.GetItemText(item));
    CListCtrl* rows = pFrame->GetBatchController().GetList();
    ASSERT_EQ(1, rows->GetItemCount());
    EXPECT_STREQ("nightly run", rows->GetItemText(0, 0));
    CObList names;
    ASSERT_EQ(1, m_connection.ListObjectNames(names, 0, kClassBatch));
    EXPECT_STREQ("nightly run", static_cast<CSObjectNames*>(names.GetHead())->GetName());
    DeleteTransferList(names);
    TheShellApp().CloseFrame();
}

TEST_F(ConsoleDocuments, NewDocumentsTakeTemporaryIdsThenTheServersAtTheFirstSave)
{
    TheShellApp().InstallBatchTemplate();
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.BuildTree();
    long next = m_connection.NextDocumentNumber();
    CDocumentBase* docs[2];
    for (int i = 0; i < 2; ++i) {
        docs[i] = TheShellApp().NewDocument(kClassBatch);
        ASSERT_TRUE(docs[i] != NULL);
        long temporary = -(i + 1);
        EXPECT_EQ(temporary, docs[i]->GetID());
        EXPECT_EQ(docs[i], FindDocument(kClassBatch, temporary));
        EXPECT_TRUE(navigator.FindItem(kClassBatch, temporary) != NULL);
        EXPECT_STREQ(("Batch Diagram " + std::to_string(next + 1 + i)).c_str(), docs[i]->GetTitle());
    }
    StandInBatchDoc::s_saveWorks = TRUE;
    ASSERT_TRUE(docs[0]->OnSaveDocument(NULL));
    long stored = docs[0]->GetID();
    EXPECT_GT(stored, 0);
    EXPECT_TRUE(FindDocument(kClassBatch, -1) == NULL);
    EXPECT_EQ(docs[0], FindDocument(kClassBatch, stored));
    EXPECT_TRUE(navigator.FindItem(kClassBatch, -1) == NULL);
    EXPECT_TRUE(navigator.FindItem(kClassBatch, stored) != NULL);
    for (CDocumentBase* pDoc : docs) {
        pDoc->SetModifiedFlag(FALSE);
        pDoc->OnCloseDocument();
    }
    TheShellApp().CloseFrame();
}

// Closing the console asks every modified document before it saves any;
// Cancel, or a Yes whose save fails, stops the exit with every document
// still open and modified.
TEST_F(ConsoleDocuments, ExitAsksEveryModifiedDocumentAndCancelStopsIt)
{
    TheShellApp().InstallBatchTemplate();
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    const int kDocuments = 3;
    struct Case {
        const char* what;
        std::vector<int> answers;
        BOOL saveWorks;
        BOOL exits;
        int asked;
        int saves;
        int leftOpen;
    } cases[] = {
        {"No to all", {IDNO, IDNO, IDNO}, TRUE, TRUE, 3, 0, 0},
        {"Yes to all", {IDYES, IDYES, IDYES}, TRUE, TRUE, 3, 3, 0},
        {"Yes, then Cancel", {IDYES, IDCANCEL}, TRUE, FALSE, 2, 0, 3},
        {"Yes with a failing save", {IDYES, IDYES, IDYES}, FALSE, FALSE, 3, 1, 3},
    };
    AfxSetMessageBoxHandler(AnswerInTurn);
    for (const Case& c : cases) {
        for (int i = 0; i < kDocuments; ++i)
            ASSERT_TRUE(TheShellApp().NewDocument(kClassBatch) != NULL) << c.what;
        g_answers = c.answers;
        g_asked.clear();
        StandInBatchDoc::s_saveWorks = c.saveWorks;
        StandInBatchDoc::s_saves = 0;

        EXPECT_EQ(c.exits, TheShellApp().SaveAllModified()) << c.what;
        EXPECT_EQ(c.asked, (int)g_asked.size()) << c.what;
        for (const std::string& text : g_asked)
            EXPECT_EQ(0u, text.find("Save changes to Batch Diagram")) << c.what << ": " << text;
        EXPECT_EQ(c.saves, StandInBatchDoc::s_saves) << c.what;
        EXPECT_EQ(c.leftOpen, GetDocumentCount()) << c.what;
        for (int i = 0; i < GetDocumentCount(); ++i)
            EXPECT_TRUE(GetDocumentAt(i)->IsModified()) << c.what << ": nothing of the work is lost";

        while (GetDocumentCount() > 0) {
            CDocumentBase* pDoc = GetDocumentAt(0);
            pDoc->SetModifiedFlag(FALSE);
            pDoc->OnCloseDocument();
        }
    }
    AfxSetMessageBoxHandler(NULL);
    StandInBatchDoc::s_saveWorks = TRUE;
    TheShellApp().CloseFrame();
}
// File > Exit with a batch, a script and a schedule modified asks each
// window before it saves or closes any, through the boxes a person sees. A
// Cancel after two No, or a Yes whose save is refused (a script too long
// to run) after a No, keeps the console with all three windows open and
// modified; the next exit asks again.
TEST_F(ConsoleDocuments, AnExitThatStopsKeepsTheWindowsAnsweredBeforeIt)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->ShowWindow(SW_SHOW);
    pFrame->GetNavigator().BuildTree();
    std::vector<std::pair<long, long>> keys;
    std::vector<std::string> questions;
    for (long type : {kClassBatch, kClassProcessScript, kClassSchedule}) {
        CDocumentBase* pDoc = TheShellApp().NewDocument(type);
        ASSERT_TRUE(pDoc != NULL && pDoc->IsModified());
        keys.push_back({type, pDoc->GetID()});
        questions.push_back("Save changes to " + std::string(pDoc->GetTitle()));
    }
    CScriptDoc* script = DYNAMIC_DOWNCAST(CScriptDoc, FindDocument(keys[1].first, keys[1].second));
    const std::string tooLong = "Print 1\n" + std::string(kEngineMaxScriptLength, ' ') + std::string(2, '\0');
    script->GetScript()->SetScriptText(tooLong.data(), (unsigned long)tooLong.size());
    script->LoadText(script->GetScript());
    script->SetModifiedFlag(TRUE);

    const struct {
        const char* what;
        std::vector<int> answers;  // batch, script, schedule
        const char* refusal;       // the start of the box after the questions
    } exits[] = {
        {"No, No, then Cancel", {IDNO, IDNO, IDCANCEL}, nullptr},
        {"No, a Yes that fails, then No", {IDNO, IDYES, IDNO}, "The Server Script \""},
    };
    AfxSetMessageBoxHandler(NULL);
    for (const auto& e : exits) {
        SCOPED_TRACE(e.what);
        BoxAnswerer person(e.answers);
        pFrame->SendMessage(WM_COMMAND, ID_APP_EXIT);
        std::vector<std::string> asked = person.Finish();
        if (e.refusal != nullptr) {
            ASSERT_EQ(asked.size(), questions.size() + 1);
            EXPECT_EQ(asked.back().find(e.refusal), 0u) << asked.back();
            asked.pop_back();
        }
        EXPECT_EQ(asked, questions);
        ASSERT_TRUE(::IsWindow(pFrame->m_hWnd));
        for (const auto& key : keys) {
            CDocumentBase* pDoc = FindDocument(key.first, key.second);
            ASSERT_TRUE(pDoc != NULL) << "the window of class " << key.first << " is open";
            EXPECT_TRUE(pDoc->IsModified()) << key.first;
        }
    }
    for (const auto& key : keys) {
        CDocumentBase* pDoc = FindDocument(key.first, key.second);
        pDoc->SetModifiedFlag(FALSE);
        pDoc->OnCloseDocument();
    }
    TheShellApp().CloseFrame();
}

// A batch's own windows ask first, at the exit and at the navigator's
// delete; their Cancel stops either with nothing closed or deleted, their
// Yes makes the batch ask for itself at the exit. The delete closes the
// batch without its own question.
TEST_F(ConsoleDocuments, TheWindowsOfABatchAskFirstAndCancelStopsTheExitAndTheDelete)
{
    TheShellApp().InstallBatchTemplate();
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.BuildTree();
    const struct {
        const char* what;
        BOOL byDelete;
        std::vector<int> answers;
        std::vector<std::string> asked;  // the start of each question
        BOOL closed;
    } cases[] = {
        {"exit, Cancel", FALSE, {IDCANCEL}, {"Save changes to Batch Diagram"}, FALSE},
        {"exit, Yes", FALSE, {IDYES, IDNO}, {"Save changes to Batch Diagram", "Save changes to Batch Diagram"}, TRUE},
        {"delete, Cancel", TRUE, {IDYES, IDCANCEL}, {"Delete Batch Diagram", "Save changes to Batch Diagram"}, FALSE},
        {"delete, Yes", TRUE, {IDYES, IDYES}, {"Delete Batch Diagram", "Save changes to Batch Diagram"}, TRUE},
    };
    AfxSetMessageBoxHandler(AnswerInTurn);
    StandInBatchDoc::s_windows = TRUE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDocumentBase* pDoc = TheShellApp().NewDocument(kClassBatch);
        ASSERT_TRUE(pDoc != NULL);
        pDoc->SetModifiedFlag(FALSE);
        const long id = pDoc->GetID();
        g_answers = c.answers;
        g_asked.clear();
        if (c.byDelete) {
            navigator.GetTree().SelectItem(navigator.FindItem(kClassBatch, id));
            navigator.DeleteSelection();
        } else {
            EXPECT_EQ(c.closed, TheShellApp().SaveAllModified());
        }
        ASSERT_EQ(c.asked.size(), g_asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(0u, g_asked[i].find(c.asked[i])) << g_asked[i];
        EXPECT_EQ(c.closed, FindDocument(kClassBatch, id) == NULL);
        EXPECT_EQ(c.closed, navigator.FindItem(kClassBatch, id) == NULL) << "the item goes with the batch only";
        if (CDocumentBase* pLeft = FindDocument(kClassBatch, id)) {
            EXPECT_FALSE(pLeft->IsModified());
            g_answers = {IDNO};
            pLeft->CloseDependentWindows();
            pLeft->OnCloseDocument();
        }
    }
    StandInBatchDoc::s_windows = FALSE;
    AfxSetMessageBoxHandler(NULL);
    TheShellApp().CloseFrame();
}

// Exit as it once went dead: a batch with the schedule windows of its two
// triggers and its script step's window in two frames; one trigger removed
// in Batch Properties, the batch saved, then a period deleted, the script
// typed in and a step added. The removed trigger's window goes with it, and
// each Exit asks every window still open, then the batch, until the
// answers let the console close.
TEST_F(ConsoleDocuments, EveryExitAsksTheWindowsOfABatchThatLostATrigger)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = NULL;
    CBatchDoc* batch = NewBatchInShownFrame("nightly", pFrame);
    ASSERT_TRUE(batch != NULL);
    CPTriggerSchedule* start = AddScheduleTrigger(batch, "start", 200, -100);
    CPTriggerSchedule* spare = AddScheduleTrigger(batch, "spare", 400, -100);
    CPProcessScript* report = AddScriptStep(batch, "report", 200, -300);
    ASSERT_TRUE(start != NULL && spare != NULL && report != NULL);
    const long startScheduleID = start->GetScheduleID(), spareScheduleID = spare->GetScheduleID();
    const long spareID = spare->getID(), reportID = report->getID();
    CBatchView* view = ViewsOf<CBatchView>(batch).front();
    // The node's menu: its window opens. A save reads the batch back, so
    // the part is looked up by its ID each time.
    auto open = [&](CPPersistBase* (*find)(CBatchDoc*, long), long id, UINT command) {
        CGoObject* node = batch->FindDiagramObject(find(batch, id));
        ASSERT_TRUE(node != NULL);
        view->GetSelection()->SelectObject(node);
        view->SendMessage(WM_COMMAND, command);
    };
    auto trigger = [](CBatchDoc* doc, long id) -> CPPersistBase* { return doc->FindTrigger(id); };
    auto step = [](CBatchDoc* doc, long id) -> CPPersistBase* { return doc->FindStep(0, id); };
    const long startID = start->getID();
    AfxSetMessageBoxHandler(AnswerInTurn);
    g_answers.clear();
    g_asked.clear();

    open(trigger, startID, ID_EDIT_SCHEDULE);
    CSchedFormDoc* schedule = DYNAMIC_DOWNCAST(CSchedFormDoc, batch->GetScheduleWindow(startScheduleID));
    ASSERT_TRUE(schedule != NULL);
    CPScheduleItem* period = static_cast<CPScheduleItem*>(CPScheduleItem::Create());
    period->SetName("early");
    schedule->AddItem(period);
    schedule->SetModifiedFlag(TRUE);
    view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    ASSERT_FALSE(batch->IsModified()) << "stored with its period";
    open(trigger, spareID, ID_EDIT_SCHEDULE);
    ASSERT_TRUE(batch->GetScheduleWindow(spareScheduleID) != NULL);
    open(step, reportID, ID_EDIT_SERVER_SCRIPT);
    CScriptDoc* script = DYNAMIC_DOWNCAST(CScriptDoc, batch->GetScriptWindow(reportID));
    ASSERT_TRUE(script != NULL);
    pFrame->MDIActivate(ViewsOf<CScriptView>(script).front()->GetParentFrame());
    pFrame->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    ASSERT_EQ(2u, ViewsOf<CScriptView>(script).size());

    RemoveTriggerInBatchProperties::s_details = "spare schedule";
    ::SetTimer(NULL, 0, 50, RemoveTriggerInBatchProperties::Tick);
    view->SendMessage(WM_COMMAND, ID_BATCH_PROPERTIES_SHEET);
    ASSERT_TRUE(batch->FindTrigger(spareID) == NULL) << "removed";
    ASSERT_EQ(nullptr, batch->GetScheduleWindow(spareScheduleID)) << "its schedule window went with it";
    view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    ASSERT_FALSE(batch->IsModified());

    CScheduleView* periods = ViewsOf<CScheduleView>(schedule).front();
    ASSERT_EQ(1, periods->GetListCtrl().GetItemCount());
    periods->GetListCtrl().SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    g_answers = {IDYES};
    periods->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    ASSERT_EQ(0, periods->GetListCtrl().GetItemCount());
    ViewsOf<CScriptView>(script).front()->SendMessage(WM_CHAR, 'x', 0);
    ASSERT_TRUE(script->IsModified());
    AddProcessStep(batch, "tidy", "echo tidy", 400, -300);

    const std::string window = "Save changes to nightly - ";
    const struct {
        std::vector<int> answers;
        std::vector<std::string> asked;
        bool closes;
    } exits[] = {
        {{IDCANCEL}, {window + "start schedule"}, false},
        {{IDNO, IDCANCEL}, {window + "start schedule", window + "report"}, false},
        {{IDNO, IDNO, IDNO}, {window + "start schedule", window + "report", "Save changes to nightly"}, true},
    };
    const HWND hMain = pFrame->m_hWnd;
    for (const auto& e : exits) {
        g_answers = e.answers;
        g_asked.clear();
        pFrame->SendMessage(WM_COMMAND, ID_APP_EXIT);
        ASSERT_EQ(e.asked, g_asked);
        ASSERT_EQ(e.closes, !::IsWindow(hMain));
        if (!e.closes) {
            EXPECT_TRUE(FindDocument(kClassBatch, batch->GetID()) == batch && batch->IsModified());
        }
    }
    AfxSetMessageBoxHandler(NULL);
    MSG msg;
    while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
    }
}
}  // namespace

namespace
{
// Opens the window of a batch's part with its node's menu command.
void OpenPartWindow(CBatchDoc* batch, CPPersistBase* part, UINT command)
{
    CBatchView* view = ViewsOf<CBatchView>(batch).front();
    CGoObject* node = batch->FindDiagramObject(part);
    ASSERT_TRUE(node != NULL);
    view->GetSelection()->SelectObject(node);
    view->SendMessage(WM_COMMAND, command);
}

// zqserver restarted, so that the console's session is stale, and stopped
// again: the console's reconnect at its Save meets the stop, when the server
// refuses new sessions. That Save says why it stored nothing, never with the
// null session's "Null context handle" nor an unknown error, and the console
// keeps what needs its server; once the server is started again the next
// Save stores the change.
TEST_F(ConsoleDocuments, ASaveAfterAReconnectThatAStoppingServerRefusedStoresOnceItAnswers)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = NULL;
    CBatchDoc* batch = NewBatchInShownFrame("kept", pFrame);
    ASSERT_TRUE(batch != NULL);
    AddScheduleTrigger(batch, "start", 200, -100);
    AddProcessStep(batch, "first", "echo first", 200, -300);
    CBatchView* view = ViewsOf<CBatchView>(batch).front();
    view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
    ASSERT_FALSE(batch->IsModified());
    const long batchID = batch->GetID();

    bool tried = false;
    for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
        SCOPED_TRACE("attempt " + std::to_string(attempt));
        const long stepID =
            AddProcessStep(batch, ("later " + std::to_string(attempt)).c_str(), "echo later", 400 + 150 * attempt, -300)
                ->getID();
        ASSERT_TRUE(batch->IsModified());
        m_server.Kill();
        ASSERT_TRUE(m_server.StartDebug());
        StopProbe probe;
        ASSERT_TRUE(probe.OpenWithin(WaitBound(kStartWait)));
        ASSERT_TRUE(SendCtrlC());
        const bool stopping = probe.WaitForStop(WaitBound(5000));
        BoxAnswerer person({});
        if (stopping)
            view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        const std::vector<std::string> refused = person.Finish();
        std::string output;
        EXPECT_EQ(m_server.FinishDebug(output), 0) << output;
        // The reconnect failed: the server refused it, or had ended.
        tried = stopping && !m_connection.IsConnected();
        if (tried) {
            ASSERT_EQ(refused.size(), 1u) << ::testing::PrintToString(refused);
            EXPECT_EQ(refused[0].find("The batch job \"kept\" could not be stored"), 0u) << refused[0];
            for (const char* never : {"Null context handle", "1775", "An unknown error"})
                EXPECT_EQ(refused[0].find(never), std::string::npos) << refused[0];
            EXPECT_TRUE(batch->IsModified());
            EXPECT_TRUE(Offered(ID_AGENT_WIZARD)) << "the console still has its server";
        }
        ASSERT_TRUE(m_server.StartDebug());
        ASSERT_TRUE(StopProbe().OpenWithin(WaitBound(kStartWait))) << "the server answers again";
        if (!tried)
            continue;
        BoxAnswerer again({});
        view->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        const std::vector<std::string> said = again.Finish();
        for (const std::string& text : said)
            EXPECT_EQ(text.find("The connection to the server"), 0u) << "only the reconnect's notice: " << text;
        EXPECT_FALSE(batch->IsModified());
        CNeoLock lock;
        ConsoleDatabase stored;
        ASSERT_EQ(m_connection.GetObjectByID(stored.get(), kClassBatch, batchID), 0);
        CNeoRef<CPPersistBase> step(stored.Find(kClassProcessExe, stepID));
        EXPECT_TRUE(step) << "the step added before the stop is stored";
    }
    EXPECT_TRUE(tried) << "the server's stop never lasted until the save";
    batch->SetModifiedFlag(FALSE);
    batch->OnCloseDocument();
    TheShellApp().CloseFrame();
}

// File > Exit with a window of a batch answered No and the batch Yes, while
// zqserver is down: the batch's store fails, and every window stays open
// with its changes, the one answered No too. Once the server answers again,
// the same answers store the batch without what that window changed, and
// the console closes.
TEST_F(ConsoleDocuments, AnExitWhoseBatchStoreFailsKeepsTheWindowsAnsweredNo)
{
    ConsoleTemplates templates;
    struct Window {
        CDocumentBase* doc;
        long id;  // its part's ID in the server's batch
    };
    const struct {
        const char* what;
        const char* title;  // the window's, after the batch's
        // Opens the window from the batch's diagram and changes it.
        std::function<Window(CBatchDoc*, CPTriggerSchedule*, CPProcessScript*)> change;
        // The batch's window of the part, when it is open.
        std::function<CDocumentBase*(CBatchDoc*, long)> find;
        // Whether the window, or the server's batch, holds the change.
        std::function<bool(const Window&)> shows;
        std::function<bool(CNeoDatabase*, long)> stored;
    } cases[] = {
        {"a script window with a typed line and the step renamed", "looped",
         [](CBatchDoc* batch, CPTriggerSchedule*, CPProcessScript* step) {
             const long id = step->getID();
             OpenPartWindow(batch, step, ID_EDIT_SERVER_SCRIPT);
             CScriptDoc* script = DYNAMIC_DOWNCAST(CScriptDoc, batch->GetScriptWindow(id));
             if (script != NULL) {
                 ViewsOf<CScriptView>(script).front()->SendMessage(WM_CHAR, 'x', 0);
                 // As the window's Script Properties give the step a new name.
                 script->GetScript()->SetName("looped");
                 script->SetModifiedFlag(TRUE);
                 batch->SetModifiedFlag(TRUE);
                 script->UpdateEmbeddedTitle();
             }
             return Window{script, id};
         },
         [](CBatchDoc* batch, long id) { return batch->GetScriptWindow(id); },
         [](const Window& window) {
             CScriptDoc* script = static_cast<CScriptDoc*>(window.doc);
             return std::string(script->GetLineText(0)).find('x') != std::string::npos &&
                    std::string(script->GetScript()->GetName()) == "looped";
         },
         [](CNeoDatabase* batch, long id) {
             CNeoRef<CPProcessScript> step(
                 static_cast<CPProcessScript*>(CPPersistBase::FindByID(batch, kClassProcessScript, id)));
             const ENeoBlob& text = step->GetScriptText();
             const char* bytes = (const char*)text.getBlob();
             return std::string(step->GetName()) != "loop" ||
                    (bytes != NULL && std::string(bytes, text.getLength()).find('x') != std::string::npos);
         }},
        {"a schedule window with a period added", "start schedule",
         [](CBatchDoc* batch, CPTriggerSchedule* trigger, CPProcessScript*) {
             const long id = trigger->GetScheduleID();
             OpenPartWindow(batch, trigger, ID_EDIT_SCHEDULE);
             CSchedFormDoc* schedule = DYNAMIC_DOWNCAST(CSchedFormDoc, batch->GetScheduleWindow(id));
             if (schedule != NULL) {
                 CPScheduleItem* period = static_cast<CPScheduleItem*>(CPScheduleItem::Create());
                 period->SetName("early");
                 schedule->AddItem(period);
                 schedule->SetModifiedFlag(TRUE);
             }
             return Window{schedule, id};
         },
         [](CBatchDoc* batch, long id) { return batch->GetScheduleWindow(id); },
         [](const Window& window) { return static_cast<CSchedFormDoc*>(window.doc)->CollectItems() == 1; },
         [](CNeoDatabase* batch, long id) {
             CNeoFoundObjects periods;
             FindChildren(batch, kClassScheduleItem, id, TRUE, &periods);
             return periods.GetSize() != 0;
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CMainFrame* pFrame = NULL;
        CBatchDoc* batch = NewBatchInShownFrame("looper", pFrame);
        ASSERT_TRUE(batch != NULL);
        const long triggerID = AddScheduleTrigger(batch, "start", 200, -100)->getID();
        const long stepID = AddScriptStep(batch, "loop", 200, -300)->getID();
        ViewsOf<CBatchView>(batch).front()->SendMessage(WM_COMMAND, ID_FILE_SAVE);
        ASSERT_FALSE(batch->IsModified());
        const long batchID = batch->GetID();
        const Window window = c.change(batch, static_cast<CPTriggerSchedule*>(batch->FindTrigger(triggerID)),
                                       static_cast<CPProcessScript*>(batch->FindStep(0, stepID)));
        ASSERT_TRUE(window.doc != NULL && window.doc->IsModified() && c.shows(window));
        const long tidyID = AddProcessStep(batch, "tidy", "echo tidy", 400, -300)->getID();
        const std::vector<std::string> questions = {"Save changes to looper - " + std::string(c.title),
                                                    "Save changes to looper"};

        m_server.Kill();
        BoxAnswerer person({IDNO, IDYES});
        pFrame->SendMessage(WM_COMMAND, ID_APP_EXIT);
        std::vector<std::string> asked = person.Finish();
        ASSERT_EQ(asked.size(), 3u) << ::testing::PrintToString(asked);
        EXPECT_EQ(asked.back().find("The batch job \"looper\" could not be stored"), 0u) << asked.back();
        asked.pop_back();
        EXPECT_EQ(asked, questions);
        const HWND hMain = pFrame->m_hWnd;
        ASSERT_TRUE(::IsWindow(hMain));
        ASSERT_EQ(FindDocument(kClassBatch, batchID), batch);
        EXPECT_TRUE(batch->IsModified());
        CDocumentBase* kept = c.find(batch, window.id);
        ASSERT_EQ(kept, window.doc) << "the window answered No is open";
        EXPECT_TRUE(kept->IsModified());
        EXPECT_TRUE(c.shows(window)) << "with its change";

        ASSERT_TRUE(m_server.StartDebug());
        BoxAnswerer again({IDNO, IDYES});
        pFrame->SendMessage(WM_COMMAND, ID_APP_EXIT);
        asked = again.Finish();
        ASSERT_GE(asked.size(), 2u);
        asked.resize(2);
        EXPECT_EQ(asked, questions);
        EXPECT_FALSE(::IsWindow(hMain)) << "the console closed";
        MSG msg;
        while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE)) {
        }
        ASSERT_EQ(m_connection.Connect(m_local.c_str()), 0);
        CNeoLock lock;
        ConsoleDatabase stored;
        ASSERT_EQ(m_connection.GetObjectByID(stored.get(), kClassBatch, batchID), 0);
        CNeoRef<CPPersistBase> tidy(stored.Find(kClassProcessExe, tidyID));
        EXPECT_TRUE(tidy) << "the batch's Yes is stored";
        EXPECT_FALSE(c.stored(stored.get(), window.id)) << "the window's No is not";
    }
}
}  // namespace
