// Console documents against a real zqserver: new documents take temporary
// IDs, then the server's at their first save; closing the console asks
// every modified document, in turn, through the message box: Cancel (or a
// save that fails) keeps the console and the documents not yet closed; Yes
// saves, No drops.
#include "batch_parts.h"
#include "console_templates.h"
#include "server_fixture.h"
#include "shell_documents.h"
#include "shell_test_app.h"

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

// Closing the console asks every modified document in turn; Cancel, or a
// Yes whose save fails, stops the exit with that document and the ones not
// yet asked still open and modified.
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
        {"Yes, then Cancel", {IDYES, IDCANCEL}, TRUE, FALSE, 2, 1, 2},
        {"Yes with a failing save", {IDYES}, FALSE, FALSE, 1, 1, 3},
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
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->ShowWindow(SW_SHOW);
    pFrame->GetNavigator().BuildTree();
    CBatchDoc* batch = DYNAMIC_DOWNCAST(CBatchDoc, TheShellApp().NewDocument(kClassBatch));
    ASSERT_TRUE(batch != NULL);
    batch->SetBatchName("nightly");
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
        {{IDNO, IDNO}, {window + "report", "Save changes to nightly"}, true},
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
