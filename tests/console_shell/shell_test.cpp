// The navigator and the Batch Controller in a frame of their own, against
// zqserver (and zqagent where a batch runs) run as programs, with the
// server's notifications delivered as the console delivers them. A second
// client in a process of its own changes batches as another console would.
#include "shell_fixture.h"

#include <shell/batch_controller.h>
#include <shell/navigator.h>
#include <shell/notifications.h>

#include <console/console_database.h>
#include <console/server_connection.h>

#include <frames/framewnd.h>

#include <model/batch.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <server/transfer_records.h>

#include <frame_fixture.h>
#include <picture.h>
#include <piped_program.h>
#include <processes.h>
#include <recorder.h>

#include "against_server.h"
#include "zqserver_copy.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

namespace
{
const long kDone = 0;
const DWORD kStartWait = 30000;
const DWORD kEventWait = 15000;
const DWORD kRunWait = 60000;
const long kStepOfBatch = 2;
const long kScriptStepOfBatch = 4;
const int kBarThickness = 260;

// Objects stored through the console's connection.
class Stored : public Scratch
{
public:
    // A new object's ID.
    template <class T>
    NeoID Object(NeoID parent, const char* name, long stepType = 0)
    {
        CNeoLock lock;
        CNeoRef<T> object(Add<T>(parent, name));
        object->SetStepType(stepType);
        return object->getID();
    }
    NeoID AddBatch(const char* name)
    {
        CNeoLock lock;
        CNeoRef<CPBatch> batch(Add<CPBatch>(0, name));
        batch->SetStatusValue(kBatchIdle);
        batch->SetSavedStatus(kBatchIdle);
        return batch->getID();
    }
    long Store() { return gServerConnection->StoreObjects(get()); }
};

// A document open as a stored object's window, with that object's title.
ServerDoc* OpenedServerDoc(const char* title)
{
    auto* doc = new ServerDoc;
    doc->OnNewDocument();
    doc->OnOpenDocument(NULL);
    doc->SetTitle("");
    doc->SetTitle(title);
    return doc;
}

class ShellAgainstServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }

    void SetUp() override
    {
        ASSERT_TRUE(StartServerAndConnect(m_server, m_connection, kStartWait));
        m_frame = MakeFrame<SECFrameWnd>();
        CRect rect(0, 0, 640, 480);
        m_frame->CalcWindowRect(&rect);
        m_frame->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOMOVE | SWP_NOZORDER);
        m_frame->EnableDocking(CBRS_ALIGN_ANY);
        const DWORD kBarStyle = WS_CHILD | WS_VISIBLE | CBRS_LEFT | CBRS_SIZE_DYNAMIC | CBRS_TOOLTIPS;
        const DWORD kBarExStyle = 0xf31;
        ASSERT_TRUE(m_navigator.Create(m_frame, "Navigator", kBarStyle, kBarExStyle, kNavigatorBarID));
        ASSERT_TRUE(m_controller.Create(m_frame, "Batch Controller", kBarStyle, kBarExStyle,
                                        kBatchControllerBarID));
        m_navigator.EnableDocking(CBRS_ALIGN_ANY);
        m_controller.EnableDocking(CBRS_ALIGN_ANY);
        m_frame->DockControlBarEx(&m_navigator, AFX_IDW_DOCKBAR_LEFT, 0, 1, 0.5f, kBarThickness);
        m_frame->DockControlBarEx(&m_controller, AFX_IDW_DOCKBAR_LEFT, 1, 1, 0.5f, kBarThickness);
        m_frame->RecalcLayout();
        ASSERT_TRUE(m_notifications.Start(&m_navigator, &m_controller));
        ASSERT_TRUE(gNotificationQueue.StartThread());
    }
    void TearDown() override
    {
        // As the main frame does: the dispatch stops before the bars go.
        m_notifications.Stop();
        gNotificationQueue.StopThread();
        gNotificationQueue.Discard();
        if (m_frame)
            m_frame->DestroyWindow();
        AnswerMessageBoxes(0);
        while (GetDocumentCount() > 0)
            delete GetDocumentAt(0);
        m_connection.Disconnect();
        gServerConnection = NULL;
        m_server.Kill();
        m_agent.Kill();
    }

    // The texts of a folder's items, in tree order.
    std::vector<std::string> ItemsOf(long type)
    {
        std::vector<std::string> names;
        SECTreeCtrl& tree = m_navigator.GetTree();
        for (HTREEITEM item = tree.GetChildItem(m_navigator.GetFolder(type)); item;
             item = tree.GetNextSiblingItem(item))
            names.push_back((const char*)tree.GetItemText(item));
        return names;
    }
    // "name status" of each Batch Controller row, top first.
    std::vector<std::string> Rows()
    {
        std::vector<std::string> rows;
        CListCtrl* list = m_controller.GetList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            rows.push_back(std::string(list->GetItemText(row, 0)) + " " +
                           (const char*)list->GetItemText(row, 1));
        return rows;
    }
    std::string StatusOf(long id)
    {
        CListCtrl* list = m_controller.GetList();
        for (int row = 0; row < list->GetItemCount(); ++row)
            if ((long)list->GetItemData(row) == id)
                return (const char*)list->GetItemText(row, 1);
        return "(no row)";
    }
    // Runs the second client; its output's first line.
    std::string SecondClient(const std::string& arguments)
    {
        std::string output;
        int code = RunProgram("\"" + ProgramBesideMe("second_client.exe") + "\" " + arguments, output);
        EXPECT_EQ(code, 0) << arguments << ": " << output;
        return output.substr(0, output.find('\n'));
    }
    // Runs the stored batch once, with the agent started; TRUE once this
    // console has heard the run start and end (its Batch Controller row
    // Executing, then Idle) and "Batch Logs" lists its log.
    bool RunToItsLog(long id)
    {
        m_controller.Refresh();
        if (!m_agent.Start(kListeningLine, kStartWait) ||
            m_connection.SetBatchStatus(id, kBatchExecuting) != kDone)
            return false;
        bool executing = false;
        return SettleUntil([&] {
            executing = executing || StatusOf(id) == "Executing";
            return executing && StatusOf(id) == "Idle" && !ItemsOf(kClassBatchLogConnector).empty();
        }, kRunWait);
    }
    void SavePicture(const char* name)
    {
        m_frame->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
        SettleWindows();
        EXPECT_FALSE(Picture::OfWindow(m_frame->m_hWnd).SavePng(name).empty());
    }

    ZqserverCopy m_server;
    PipedProgram m_agent{ProgramBesideMe("zqagent.exe"), "-debug"};
    ServerConnection m_connection;
    SECFrameWnd* m_frame = NULL;
    RecordedWindow<CNavigator> m_navigator;
    BatchControllerBar m_controller;
    ShellNotifications m_notifications;
};

TEST_F(ShellAgainstServer, FoldersListTheServersObjectsLessTheStepsOfBatches)
{
    Stored stored;
    NeoID nightly = stored.AddBatch("nightly");
    stored.Object<CPProcessExe>(nightly, "copy files", kStepOfBatch);
    stored.Object<CPProcessScript>(nightly, "check", kScriptStepOfBatch);
    stored.AddBatch("weekly");
    stored.Object<CPProcessExe>(0, "cleanup");
    stored.Object<CPProcessExe>(0, "archive");
    stored.Object<CPProcessScript>(0, "report");
    stored.Object<CPSchedule>(0, "weekdays");
    ASSERT_EQ(stored.Store(), kDone);

    m_navigator.BuildTree();
    m_controller.Refresh();
    struct Case {
        long type;
        const char* folder;
        std::vector<std::string> items;
    } cases[] = {
        {kClassBatch, "Batches", {"nightly", "weekly"}},
        {kClassBatchLogConnector, "Batch Logs", {}},
        {kClassSchedule, "Schedule Trigger Templates", {"weekdays"}},
        {kClassProcessExe, "Process Templates", {"cleanup", "archive"}},
        {kClassProcessScript, "Server Script Templates", {"report"}},
        {kClassAgent, "Agents", {ComputerName()}},
    };
    SECTreeCtrl& tree = m_navigator.GetTree();
    EXPECT_STREQ(tree.GetItemText(m_navigator.GetRoot()), ("Server on " + ComputerName()).c_str());
    HTREEITEM folder = tree.GetChildItem(m_navigator.GetRoot());
    for (const Case& c : cases) {
        SCOPED_TRACE(c.folder);
        ASSERT_TRUE(folder != NULL);
        EXPECT_STREQ(tree.GetItemText(folder), c.folder);
        EXPECT_EQ((long)tree.GetItemData(folder), c.type);
        EXPECT_EQ(ItemsOf(c.type), c.items);
        folder = tree.GetNextSiblingItem(folder);
    }
    // The server's order, reversed.
    EXPECT_EQ(Rows(), (std::vector<std::string>{"weekly Idle", "nightly Idle"}));

    tree.Expand(m_navigator.GetFolder(kClassBatch), TVE_EXPAND);
    tree.Expand(m_navigator.GetFolder(kClassProcessExe), TVE_EXPAND);
    tree.SelectItem(tree.GetChildItem(m_navigator.GetFolder(kClassProcessExe)));
    SavePicture("console_shell_bars");
}

// Label edits: what is refused, what reaches the server, the open
// document and the Batch Controller, and the notifications in their order.
TEST_F(ShellAgainstServer, LabelEditsRenameOnTheServer)
{
    Stored stored;
    NeoID batch = stored.AddBatch("nightly");
    NeoID cleanup = stored.Object<CPProcessExe>(0, "cleanup");
    stored.Object<CPProcessExe>(0, "purge");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    m_controller.Refresh();
    ServerDoc* open = OpenedServerDoc("nightly");
    RegisterDocument(open, kClassBatch, (long)batch);

    const std::vector<std::string> kBeganAndEnded = {"WM_NOTIFY TVN_BEGINLABELEDITA",
                                                     "WM_NOTIFY TVN_ENDLABELEDITA"};
    const std::vector<std::string> kRefusedAtOnce = {"WM_NOTIFY TVN_BEGINLABELEDITA"};
    const std::string computer = ComputerName();
    NeoID agent = 0;
    {
        CObList agents;
        ASSERT_EQ(m_connection.ListObjectNames(agents, 0, kClassAgent), 1);
        agent = static_cast<CSObjectNames*>(agents.GetHead())->GetID();
        DeleteTransferList(agents);
    }
    struct Case {
        const char* name;
        long type;
        NeoID id;
        const char* typed;
        const char* shown;  // the item's text afterwards
        const char* last;   // LastLabelText
        std::vector<std::string> notified;
    } cases[] = {
        {"trimmed", kClassProcessExe, cleanup, "  tidy up  ", "tidy up", "tidy up", kBeganAndEnded},
        {"blanks only", kClassProcessExe, cleanup, "   ", "tidy up", "", kBeganAndEnded},
        {"a sibling's name in other case", kClassProcessExe, cleanup, "PURGE", "tidy up", "PURGE",
         kBeganAndEnded},
        {"a batch", kClassBatch, batch, "nightly run", "nightly run", "nightly run", kBeganAndEnded},
        {"an agent", kClassAgent, agent, "elsewhere", computer.c_str(), "nightly run",
         kRefusedAtOnce},
    };
    SECTreeCtrl& tree = m_navigator.GetTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.Expand(m_navigator.GetFolder(c.type), TVE_EXPAND);
        HTREEITEM item = m_navigator.FindItem(c.type, (long)c.id);
        ASSERT_TRUE(item != NULL);
        ASSERT_TRUE(tree.SelectItem(item));
        EXPECT_TRUE(m_navigator.IsCommandEnabled(kCmdNavigatorRename));
        MessageRecorder recorder;
        SECListEdit* edit = tree.EditLabel(item);
        if (edit) {
            edit->SetWindowText(c.typed);
            edit->SendMessage(WM_KEYDOWN, VK_RETURN);
        }
        std::vector<std::string> labelNotices;
        for (const std::string& name : recorder.Names(m_navigator.m_hWnd))
            if (name.find("LABELEDIT") != std::string::npos)
                labelNotices.push_back(name);
        EXPECT_EQ(labelNotices, c.notified);
        EXPECT_STREQ(tree.GetItemText(item), c.shown);
        EXPECT_STREQ(LastLabelText, c.last);
        ConsoleDatabase reread;
        ASSERT_EQ(m_connection.GetObjectByID(reread.get(), c.type, c.id), kDone);
        CNeoLock lock;
        CNeoRef<CPPersistBase> object(reread.Find(c.type, c.id));
        ASSERT_TRUE(object);
        EXPECT_STREQ(object->GetName(), c.shown) << "the server's name";
    }
    EXPECT_STREQ(open->GetTitle(), "nightly run");
    EXPECT_EQ(Rows(), (std::vector<std::string>{"nightly run Idle"}));
}

// New documents get -1 and -2; F5 keeps their items; the first save gives
// the item and the registry the server's ID; closing asks and keeps or
// drops the item by the answer.
TEST_F(ShellAgainstServer, NeverStoredDocumentsThroughRefreshSaveAndClose)
{
    Stored stored;
    stored.AddBatch("nightly");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();

    long counter = 0;
    ServerDoc* documents[2];
    for (ServerDoc*& document : documents) {
        document = new ServerDoc;
        document->storeOnServer = TRUE;
        ASSERT_TRUE(document->OnNewDocument());
        document->SetTitle("");
        document->SetDefaultTitle("Batch Diagram");
        EXPECT_EQ(RegisterDocument(document, kClassBatch, --counter), document);
        m_navigator.AddItem(document->GetTitle(), kClassBatch, counter);
    }
    EXPECT_EQ(documents[0]->GetID(), -1);
    EXPECT_EQ(documents[1]->GetID(), -2);
    int first = 0, second = 0;
    ASSERT_EQ(sscanf(documents[0]->GetTitle(), "Batch Diagram %d", &first), 1);
    ASSERT_EQ(sscanf(documents[1]->GetTitle(), "Batch Diagram %d", &second), 1);
    EXPECT_EQ(second, first + 1);
    const std::string firstTitle = (const char*)documents[0]->GetTitle();
    const std::string secondTitle = (const char*)documents[1]->GetTitle();

    m_navigator.GetTree().SendMessage(WM_KEYDOWN, VK_F5);
    EXPECT_EQ(ItemsOf(kClassBatch), (std::vector<std::string>{"nightly", firstTitle, secondTitle}));
    EXPECT_TRUE(m_navigator.FindItem(kClassBatch, -1) && m_navigator.FindItem(kClassBatch, -2));

    ASSERT_TRUE(documents[0]->OnSaveDocument(NULL));
    const long storedID = documents[0]->GetID();
    EXPECT_GT(storedID, 0);
    EXPECT_FALSE(documents[0]->IsNew());
    EXPECT_EQ(FindDocument(kClassBatch, -1), nullptr);
    EXPECT_EQ(FindDocument(kClassBatch, storedID), documents[0]);
    EXPECT_EQ(m_navigator.FindItem(kClassBatch, -1), nullptr);
    EXPECT_TRUE(m_navigator.FindItem(kClassBatch, storedID) != NULL);
    m_navigator.Refresh();
    EXPECT_EQ(ItemsOf(kClassBatch), (std::vector<std::string>{"nightly", firstTitle, secondTitle}))
        << "the stored one once, from the server";

    struct Case {
        const char* name;
        ServerDoc* document;
        int answer;
        bool staysOpen;
        std::vector<std::string> items;
    } cases[] = {
        {"Cancel", documents[1], IDCANCEL, true, {"nightly", firstTitle, secondTitle}},
        {"No, never stored", documents[1], IDNO, false, {"nightly", firstTitle}},
        {"Yes, stored", documents[0], IDYES, false, {"nightly", firstTitle}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        const long type = c.document->GetType(), id = c.document->GetID();
        c.document->SetModifiedFlag(TRUE);
        AnswerMessageBoxes(c.answer);
        c.document->OnCloseDocument();
        EXPECT_EQ(AskedMessages().size(), 1u);
        EXPECT_EQ(FindDocument(type, id) != NULL, c.staysOpen);
        EXPECT_EQ(ItemsOf(kClassBatch), c.items);
    }
}

// Selecting an item of a closed folder opens it, which lists the folder
// again from the server: the items of objects still there stay the items
// their callers hold, and the selection takes; a batch stored since comes
// in, one deleted since goes.
TEST_F(ShellAgainstServer, FillingAFolderKeepsTheItemsOfObjectsStillThere)
{
    Stored stored;
    NeoID nightly = stored.AddBatch("nightly");
    NeoID weekly = stored.AddBatch("weekly");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    ServerDoc* unsaved = OpenedServerDoc("unsaved");
    RegisterDocument(unsaved, kClassBatch, -1);
    m_navigator.AddItem("unsaved", kClassBatch, -1);
    SECTreeCtrl& tree = m_navigator.GetTree();
    HTREEITEM folder = m_navigator.GetFolder(kClassBatch);
    ASSERT_FALSE(tree.IsItemExpanded(folder));
    const HTREEITEM held[] = {m_navigator.FindItem(kClassBatch, (long)nightly),
                              m_navigator.FindItem(kClassBatch, -1)};

    Stored later;
    later.AddBatch("monthly");
    ASSERT_EQ(later.Store(), kDone);
    ASSERT_EQ(m_connection.DeleteObjects(1, &weekly), kDone);
    ASSERT_TRUE(tree.SelectItem(held[0]));

    EXPECT_TRUE(tree.IsItemExpanded(folder));
    EXPECT_EQ(ItemsOf(kClassBatch), (std::vector<std::string>{"nightly", "monthly", "unsaved"}));
    EXPECT_EQ(tree.GetSelectedItem(), held[0]);
    EXPECT_EQ(m_navigator.FindItem(kClassBatch, (long)nightly), held[0]);
    EXPECT_EQ(m_navigator.FindItem(kClassBatch, -1), held[1]);
}

// Delete asks first; an open document goes without its save question, a
// never-stored one is not asked of the server. A deleted batch's row goes
// at once, in a console that the server does not tell of changes too.
TEST_F(ShellAgainstServer, DeleteAsksThenClosesAndDeletes)
{
    Stored stored;
    NeoID plain = stored.Object<CPProcessExe>(0, "plain");
    NeoID edited = stored.AddBatch("edited");
    NeoID kept = stored.AddBatch("kept");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    m_controller.Refresh();
    m_notifications.Stop();  // not updated live, as a second console
    auto* open = new ServerDoc;
    open->OnNewDocument();
    open->OnOpenDocument(NULL);
    open->SetModifiedFlag(TRUE);
    RegisterDocument(open, kClassBatch, (long)edited);

    struct Case {
        const char* name;
        long type;
        NeoID id;
        int answer;
        bool gone;
        std::vector<std::string> rows;
    } cases[] = {
        {"No", kClassBatch, kept, IDNO, false, {"kept Idle", "edited Idle"}},
        {"no document", kClassProcessExe, plain, IDYES, true, {"kept Idle", "edited Idle"}},
        {"an open, modified document", kClassBatch, edited, IDYES, true, {"kept Idle"}},
    };
    SECTreeCtrl& tree = m_navigator.GetTree();
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        tree.Expand(m_navigator.GetFolder(c.type), TVE_EXPAND);
        ASSERT_TRUE(tree.SelectItem(m_navigator.FindItem(c.type, (long)c.id)));
        AnswerMessageBoxes(c.answer);
        tree.SendMessage(WM_KEYDOWN, VK_DELETE);
        EXPECT_EQ(AskedMessages().size(), 1u) << "the delete question only";
        EXPECT_EQ(m_navigator.FindItem(c.type, (long)c.id) == NULL, c.gone);
        EXPECT_EQ(FindDocument(c.type, (long)c.id), nullptr);
        ConsoleDatabase reread;
        EXPECT_EQ(m_connection.GetObjectByID(reread.get(), c.type, c.id), c.gone ? 232 : kDone);
        EXPECT_EQ(Rows(), c.rows);
    }
}

// A batch's logs outlive it in the Batch Logs folder, listed under its
// name, until Delete there: the question names them as the batch's logs,
// and the server deletes them with their holder in one change.
TEST_F(ShellAgainstServer, DeleteInTheBatchLogsFolderRemovesTheLogsOfADeletedBatch)
{
    long id = atol(SecondClient("store logged").c_str());
    ASSERT_GT(id, 0);
    m_navigator.BuildTree();
    ASSERT_TRUE(RunToItsLog(id)) << "the run did not end with its log";
    HTREEITEM logs = m_navigator.GetTree().GetChildItem(m_navigator.GetFolder(kClassBatchLogConnector));
    const long connector = (long)m_navigator.GetTree().GetItemData(logs);
    ASSERT_EQ(m_connection.DeleteObjects(1, &id), kDone);
    CObList listed;
    ASSERT_EQ(m_connection.ListBatchLogs(listed, 0, connector), 1) << "listed";
    ASSERT_EQ(listed.GetCount(), 1);
    const long log = static_cast<CSBatchLogDetails*>(listed.GetHead())->GetID();
    DeleteTransferList(listed);

    ASSERT_TRUE(m_navigator.GetTree().SelectItem(logs));
    AnswerMessageBoxes(IDYES);
    m_navigator.GetTree().SendMessage(WM_KEYDOWN, VK_DELETE);
    EXPECT_EQ(AskedMessages(), std::vector<std::string>{"Delete the batch logs of logged?"});
    EXPECT_TRUE(ItemsOf(kClassBatchLogConnector).empty());
    ConsoleDatabase reread;
    EXPECT_EQ(m_connection.GetObjectByID(reread.get(), kClassBatchLogConnector, connector), 232);
    EXPECT_EQ(m_connection.GetObjectByID(reread.get(), kClassBatchLog, log), 232);
    AnswerMessageBoxes(0);
}

// The server names a batch's logs after the batch: "Batch Logs" shows a new
// name at once, from a save here (as a batch window stores its database,
// named in Batch Properties), a rename elsewhere, and a label edit here also
// where the server does not tell this console of changes.
TEST_F(ShellAgainstServer, ABatchsNewNameShowsUnderBatchLogsAtOnce)
{
    const long id = atol(SecondClient("store logged").c_str());
    ASSERT_GT(id, 0);
    m_navigator.BuildTree();
    ASSERT_TRUE(RunToItsLog(id)) << "the run did not end with its log";
    ASSERT_EQ(ItemsOf(kClassBatchLogConnector), std::vector<std::string>{"logged"});
    using Names = std::vector<std::string>;

    ServerDoc* open = OpenedServerDoc("logged");
    open->storeOnServer = TRUE;
    open->storedID = id;
    RegisterDocument(open, kClassBatch, id);
    ASSERT_EQ(m_connection.GetObjectByID(open->GetDatabase(), kClassBatch, id), kDone);
    {
        CNeoLock lock;
        CNeoRef<CPPersistBase> batch(CPPersistBase::FindByID(open->GetDatabase(), kClassBatch, id));
        ASSERT_TRUE(batch.get() != NULL);
        batch->SetName("saved");
        batch->setDirty(kNeoChanged);
    }
    open->SetTitle("saved");
    ASSERT_TRUE(open->OnSaveDocument(NULL));
    EXPECT_EQ(ItemsOf(kClassBatchLogConnector), Names{"saved"}) << "saved here";

    SecondClient("rename " + std::to_string(id) + " renamed");
    EXPECT_TRUE(SettleUntil([&] { return ItemsOf(kClassBatchLogConnector) == Names{"renamed"}; }, kEventWait))
        << "renamed elsewhere";

    m_notifications.Stop();
    SECTreeCtrl& tree = m_navigator.GetTree();
    HTREEITEM item = m_navigator.FindItem(kClassBatch, id);
    ASSERT_TRUE(item != NULL && tree.SelectItem(item));
    SECListEdit* edit = tree.EditLabel(item);
    ASSERT_TRUE(edit != NULL);
    edit->SetWindowText("edited");
    edit->SendMessage(WM_KEYDOWN, VK_RETURN);
    EXPECT_EQ(ItemsOf(kClassBatchLogConnector), Names{"edited"}) << "a label edit here";
}

// A batch's open run-log window is titled after the batch, which its Window
// menu entry shows: renamed elsewhere, it takes the new name; deleted
// elsewhere (its logs stay), it says so; stored again from a window that
// still had the batch, it is the batch's again.
TEST_F(ShellAgainstServer, ARunLogWindowsTitleFollowsItsBatchsRenameAndDelete)
{
    const long id = atol(SecondClient("store logged").c_str());
    ASSERT_GT(id, 0);
    m_navigator.BuildTree();
    ASSERT_TRUE(RunToItsLog(id)) << "the run did not end with its log";
    SECTreeCtrl& tree = m_navigator.GetTree();
    const long connector = (long)tree.GetItemData(tree.GetChildItem(m_navigator.GetFolder(kClassBatchLogConnector)));
    ServerDoc* runLog = OpenedServerDoc("logged");
    RegisterDocument(runLog, kClassBatchLogConnector, connector);
    ServerDoc* batch = OpenedServerDoc("logged");
    batch->storeOnServer = TRUE;
    batch->storedID = id;
    RegisterDocument(batch, kClassBatch, id);
    const struct {
        const char* what;
        std::function<void()> act;
    } steps[] = {
        {"renamed elsewhere", [&] { SecondClient("rename " + std::to_string(id) + " renamed"); }},
        {"read by a window",
         [&] { EXPECT_EQ(m_connection.GetObjectByID(batch->GetDatabase(), kClassBatch, id), kDone); }},
        {"deleted elsewhere", [&] { SecondClient("delete " + std::to_string(id)); }},
        {"stored again from that window", [&] { EXPECT_TRUE(batch->OnSaveDocument(NULL)); }},
    };
    const std::vector<std::string> expected = {
        "renamed elsewhere: renamed",
        "read by a window: renamed",
        "deleted elsewhere: renamed (deleted)",
        "stored again from that window: renamed",
    };
    std::vector<std::string> seen;
    for (size_t i = 0; i < std::size(steps); ++i) {
        steps[i].act();
        const std::string title = expected[i].substr(expected[i].find(": ") + 2);
        SettleUntil([&] { return runLog->GetTitle() == title.c_str(); }, kEventWait);
        seen.push_back(std::string(steps[i].what) + ": " + (const char*)runLog->GetTitle());
    }
    EXPECT_EQ(expected, seen);
}

// A delete or a rename the server does not take keeps the item, the open
// window with its unsaved edits, the old name everywhere, and says that
// nothing was changed, and why: in words when the server cannot be reached.
TEST_F(ShellAgainstServer, ADeleteOrRenameTheServerDidNotTakeKeepsEverything)
{
    Stored stored;
    NeoID edited = stored.AddBatch("edited");
    NeoID gone = stored.Object<CPProcessExe>(0, "gone");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    m_controller.Refresh();
    ServerDoc* open = OpenedServerDoc("edited");
    open->SetModifiedFlag(TRUE);
    RegisterDocument(open, kClassBatch, (long)edited);
    SECTreeCtrl& tree = m_navigator.GetTree();
    for (long type : {kClassBatch, kClassProcessExe})
        tree.Expand(m_navigator.GetFolder(type), TVE_EXPAND);
    // Another console deleted it meanwhile.
    long goneID = (long)gone;
    ASSERT_EQ(m_connection.DeleteObjects(1, &goneID), kDone);

    const std::string lost = "The server on " + ComputerName() + " cannot be reached.";
    auto rename = [&](long type, NeoID id) {
        HTREEITEM item = m_navigator.FindItem(type, (long)id);
        ASSERT_TRUE(tree.SelectItem(item));
        AnswerMessageBoxes(IDOK);
        SECListEdit* edit = tree.EditLabel(item);
        ASSERT_TRUE(edit != NULL);
        edit->SetWindowText("other name");
        edit->SendMessage(WM_KEYDOWN, VK_RETURN);
    };
    auto remove = [&](long type, NeoID id) {
        ASSERT_TRUE(tree.SelectItem(m_navigator.FindItem(type, (long)id)));
        AnswerMessageBoxes(IDYES);
        tree.SendMessage(WM_KEYDOWN, VK_DELETE);
    };
    struct Case {
        const char* name;
        bool serverKilled;
        std::function<void()> act;
        std::vector<std::string> said;  // the last message: its start, then what it holds
    } cases[] = {
        {"rename of an object the server no longer has", false, [&] { rename(kClassProcessExe, gone); },
         {"The server did not rename \"gone\". Nothing was changed.", "The server has no such object"}},
        {"delete with the server gone", true, [&] { remove(kClassBatch, edited); },
         {"The server did not delete \"edited\". Nothing was changed.", lost}},
        {"rename with the server gone", true, [&] { rename(kClassBatch, edited); },
         {"The server did not rename \"edited\". Nothing was changed.", lost}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        if (c.serverKilled)
            m_server.Kill();
        c.act();
        const std::vector<std::string> asked = AskedMessages();
        ASSERT_FALSE(asked.empty());
        EXPECT_EQ(asked.back().find(c.said[0]), 0u) << asked.back();
        for (const std::string& part : c.said)
            EXPECT_NE(asked.back().find(part), std::string::npos) << asked.back();
        EXPECT_EQ(ItemsOf(kClassBatch), std::vector<std::string>{"edited"});
        EXPECT_EQ(ItemsOf(kClassProcessExe), std::vector<std::string>{"gone"});
        EXPECT_EQ(FindDocument(kClassBatch, (long)edited), open) << "the window stays";
        EXPECT_TRUE(open->IsModified()) << "with its edits";
        EXPECT_STREQ(open->GetTitle(), "edited");
        EXPECT_EQ(Rows(), std::vector<std::string>{"edited Idle"});
    }
    AnswerMessageBoxes(0);
}

// What each level of the tree enables, in the bar's menu as in the main
// menu, and what Enter opens.
TEST_F(ShellAgainstServer, CommandsAndOpenFollowTheSelectedLevel)
{
    Stored stored;
    NeoID cleanup = stored.Object<CPProcessExe>(0, "cleanup");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    SECTreeCtrl& tree = m_navigator.GetTree();
    HTREEITEM processes = m_navigator.GetFolder(kClassProcessExe);
    tree.Expand(processes, TVE_EXPAND);

    const std::vector<std::string> kRefreshOnly = {"Re&fresh"};
    const std::vector<std::string> kObject = {"&Open Selection...", "&Delete", "Re&fresh", "Rena&me"};
    const std::vector<std::pair<long, long>> kNothing;
    struct Case {
        const char* name;
        HTREEITEM item;
        std::vector<std::string> enabled;
        std::vector<std::pair<long, long>> opened;
    } cases[] = {
        {"root", m_navigator.GetRoot(), kRefreshOnly, kNothing},
        {"folder", processes, kRefreshOnly, kNothing},
        {"object", m_navigator.FindItem(kClassProcessExe, (long)cleanup), kObject,
         {{kClassProcessExe, (long)cleanup}}},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        ASSERT_TRUE(tree.SelectItem(c.item));
        CMenu menu;
        ASSERT_TRUE(menu.CreatePopupMenu());
        menu.AppendMenu(MF_STRING, ID_SEC_ALLOWDOCKING, "Allow Docking");
        menu.AppendMenu(MF_STRING, ID_SEC_HIDE, "Hide");
        m_navigator.OnExtendContextMenu(&menu);
        std::vector<std::string> entries, enabled;
        for (int i = 0; i < (int)menu.GetMenuItemCount(); ++i) {
            char text[64] = "";
            menu.GetMenuString(i, text, sizeof text, MF_BYPOSITION);
            entries.push_back(text);
            const UINT id = menu.GetMenuItemID(i);
            if (id != 0 && id != ID_SEC_HIDE && !(menu.GetMenuState(i, MF_BYPOSITION) & MF_GRAYED)) {
                enabled.push_back(text);
                EXPECT_TRUE(m_navigator.IsCommandEnabled(id)) << text;
            }
        }
        EXPECT_EQ(entries, (std::vector<std::string>{"&Open Selection...", "", "&Delete", "Re&fresh",
                                                      "Rena&me", "", "P&roperties...", "", "Hide"}));
        EXPECT_EQ(enabled, c.enabled);
        tree.SendMessage(WM_KEYDOWN, VK_RETURN);
        EXPECT_EQ(TakeOpened(), c.opened);
    }
}

// F5 keeps the parts an open batch made and has not stored, not those the
// server has; a selected part leaves its folder selected.
TEST_F(ShellAgainstServer, RefreshKeepsTheNewPartsOfOpenBatches)
{
    Stored stored;
    NeoID batch = stored.AddBatch("nightly");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    SECTreeCtrl& tree = m_navigator.GetTree();
    tree.Expand(m_navigator.GetFolder(kClassBatch), TVE_EXPAND);
    auto* open = new ServerDoc;
    open->OnNewDocument();
    open->OnOpenDocument(NULL);
    RegisterDocument(open, kClassBatch, (long)batch);
    const char* kParts[] = {"stored step", "new step", "new link"};
    {
        CNeoLock lock;
        for (const char* name : kParts) {
            CNeoRef<CPPersistBase> part(static_cast<CPPersistBase*>(
                name[4] == 'l' ? CPBatchLink::Create() : CPProcessExe::Create()));
            part->setID(m_connection.NewObjectID());
            part->SetName(name);
            part->SetNewObject(name[0] == 'n');
            open->GetDatabase()->addObject(part.get(), TRUE, NULL);
            m_navigator.AddPartItem(part.get(), kClassBatch, (long)batch);
        }
    }
    HTREEITEM item = NULL;
    auto partsShown = [&] {
        std::vector<std::string> names;
        item = m_navigator.FindItem(kClassBatch, (long)batch);
        for (HTREEITEM part = tree.GetChildItem(item); part; part = tree.GetNextSiblingItem(part))
            names.push_back((const char*)tree.GetItemText(part));
        return names;
    };
    EXPECT_EQ(partsShown(), (std::vector<std::string>{"stored step", "new step", "new link"}));
    tree.Expand(item, TVE_EXPAND);
    ASSERT_TRUE(tree.SelectItem(tree.GetChildItem(item)));
    long classID = 0, id = 0;
    EXPECT_TRUE(m_navigator.GetSelectedPart(classID, id));
    EXPECT_EQ(classID, (long)kClassProcessExe);
    EXPECT_TRUE(m_navigator.IsCommandEnabled(kCmdNavigatorProperties));
    // Open and Delete on a part go to its batch document.
    tree.SendMessage(WM_KEYDOWN, VK_RETURN);
    tree.SendMessage(WM_KEYDOWN, VK_DELETE);
    const std::string part = "32/" + std::to_string(id);
    EXPECT_EQ(open->asked, (std::vector<std::string>{"properties " + part, "delete " + part}));

    m_navigator.Refresh();
    EXPECT_EQ(partsShown(), (std::vector<std::string>{"new step", "new link"}));
    EXPECT_EQ(tree.GetSelectedItem(), m_navigator.GetFolder(kClassBatch));
    EXPECT_FALSE(m_navigator.GetSelectedPart(classID, id));
}

// A second client's changes reach the rows and the navigator: a batch it
// adds is appended, a status of a batch without a row appends one, its
// rename renames the row and the item, its deletion removes the row.
TEST_F(ShellAgainstServer, RowsFollowASecondClient)
{
    m_navigator.BuildTree();
    m_controller.Refresh();
    EXPECT_TRUE(Rows().empty());
    const long id = atol(SecondClient("store remote").c_str());
    ASSERT_GT(id, 0);
    ASSERT_TRUE(SettleUntil([&] { return !Rows().empty(); }, kEventWait));
    EXPECT_EQ(Rows(), std::vector<std::string>{"remote Idle"});
    EXPECT_EQ((long)m_controller.GetList()->GetItemData(0), id);
    EXPECT_EQ(ItemsOf(kClassBatch), std::vector<std::string>{"remote"}) << "the navigator too";

    m_navigator.Refresh();
    m_controller.DeleteRow(id);
    SecondClient("status " + std::to_string(id) + " 5");
    ASSERT_TRUE(SettleUntil([&] { return !Rows().empty(); }, kEventWait));
    EXPECT_EQ(StatusOf(id), "Paused") << "a row appended for the batch";

    SecondClient("rename " + std::to_string(id) + " elsewhere");
    ASSERT_TRUE(SettleUntil([&] { return ItemsOf(kClassBatch) == std::vector<std::string>{"elsewhere"}; },
                            kEventWait));
    EXPECT_EQ(Rows(), std::vector<std::string>{"elsewhere Paused"});

    SecondClient("delete " + std::to_string(id));
    ASSERT_TRUE(SettleUntil([&] { return Rows().empty(); }, kEventWait));
    EXPECT_TRUE(ItemsOf(kClassBatch).empty());
}

// A rename by a second client, by its rename or by a save under another
// name, reaches the item, the row and the title of the batch's open window
// (which has an item), so that the window's next save keeps the new name.
TEST_F(ShellAgainstServer, RenamesElsewhereReachAnOpenWindow)
{
    Stored stored;
    const NeoID id = stored.AddBatch("shared");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    m_controller.Refresh();
    ServerDoc* open = OpenedServerDoc("shared");
    RegisterDocument(open, kClassBatch, (long)id);
    const struct {
        const char* how;
        std::string arguments;
        const char* name;
    } cases[] = {
        {"renamed", "rename " + std::to_string(id) + " renamed", "renamed"},
        {"stored under another name", "name 21 " + std::to_string(id) + " stored", "stored"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.how);
        SecondClient(c.arguments);
        ASSERT_TRUE(SettleUntil([&] { return ItemsOf(kClassBatch) == std::vector<std::string>{c.name}; },
                                kEventWait));
        EXPECT_EQ(Rows(), std::vector<std::string>{std::string(c.name) + " Idle"});
        EXPECT_STREQ(open->GetTitle(), c.name);
    }
}

// A batch this console stores shows in its own bars at once, also where the
// server does not tell this console of changes: a new batch gets its row,
// a batch stored under a new name shows it in its row and its item.
TEST_F(ShellAgainstServer, ABatchStoredHereShowsInThisConsolesBars)
{
    m_notifications.Stop();
    m_navigator.BuildTree();
    m_controller.Refresh();
    ServerDoc* doc = new ServerDoc;
    doc->storeOnServer = TRUE;
    ASSERT_TRUE(doc->OnNewDocument());
    doc->SetTitle("");
    doc->SetTitle("mine");
    RegisterDocument(doc, kClassBatch, -1);
    m_navigator.AddItem("mine", kClassBatch, -1);
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_EQ(Rows(), std::vector<std::string>{"mine Idle"});
    EXPECT_EQ((long)m_controller.GetList()->GetItemData(0), doc->GetID());
    // As Batch Properties leaves a new name in the window's title.
    doc->SetTitle("mine, renamed");
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_EQ(Rows(), std::vector<std::string>{"mine, renamed Idle"});
    EXPECT_EQ(ItemsOf(kClassBatch), std::vector<std::string>{"mine, renamed"});
}

// A batch another console adds shows in the navigator at once, also under
// the open "Batches" folder, as its row shows in the Batch Controller: the
// tree paints its item where it lays it out.
TEST_F(ShellAgainstServer, ABatchAddedElsewhereShowsUnderTheOpenFolder)
{
    Stored stored;
    stored.AddBatch("first");
    ASSERT_EQ(stored.Store(), kDone);
    m_navigator.BuildTree();
    m_controller.Refresh();
    SECTreeCtrl& tree = m_navigator.GetTree();
    tree.Expand(m_navigator.GetFolder(kClassBatch), TVE_EXPAND);
    SettleWindows();
    const long id = atol(SecondClient("store remote").c_str());
    ASSERT_TRUE(SettleUntil([&] { return Rows().size() == 2u; }, kEventWait));
    SettleWindows();
    HTREEITEM item = m_navigator.FindItem(kClassBatch, id);
    ASSERT_TRUE(item != NULL);
    CRect row;
    ASSERT_TRUE(tree.GetMainItemRect(tree.GetItemRow(item), &row, LVIR_LABEL));
    // The row as the screen shows it, in the window's own coordinates.
    CRect window;
    tree.GetWindowRect(&window);
    CPoint origin(0, 0);
    tree.ClientToScreen(&origin);
    row.OffsetRect(origin - window.TopLeft());
    const Picture shown = Picture::AsShown(tree.m_hWnd);
    shown.SavePng("console_shell_batch_added_elsewhere");
    const COLORREF background = ::GetSysColor(COLOR_WINDOW);
    int painted = 0;
    for (int y = row.top; y < row.bottom; ++y)
        for (int x = row.left; x < row.right; ++x)
            painted += shown.At(x, y) != background && shown.At(x, y) != CLR_INVALID;
    EXPECT_GT(painted, 0) << "the item \"remote\" is painted";
}

// Two batches of one name: a status event changes the row of its batch's
// ID only.
TEST_F(ShellAgainstServer, AStatusFindsItsRowByID)
{
    m_controller.AddRow("twin", 7, kBatchIdle);
    m_controller.AddRow("twin", 8, kBatchIdle);
    m_controller.UpdateRow("twin", 8, kBatchPaused);
    EXPECT_EQ(StatusOf(7), "Idle");
    EXPECT_EQ(StatusOf(8), "Paused");
}

// Pause with three of four rows selected sends three requests: the three
// turn Paused as the server's events come back. Queue, Execute Now and
// Stop are the bar's only while its list has the focus.
TEST_F(ShellAgainstServer, ThreeSelectedRowsSendThreeRequests)
{
    Stored stored;
    for (const char* name : {"a", "b", "c", "d"})
        stored.AddBatch(name);
    ASSERT_EQ(stored.Store(), kDone);
    m_controller.Refresh();
    CListCtrl* list = m_controller.GetList();
    ASSERT_EQ(list->GetItemCount(), 4);

    struct Probe : CCmdUI {
        BOOL enabled = -1;
        void Enable(BOOL bOn) override { enabled = bOn; }
    } probe;
    probe.m_nID = kCmdBatchPause;
    ASSERT_TRUE(m_controller.OnCmdMsg(kCmdBatchPause, CN_UPDATE_COMMAND_UI, &probe, NULL));
    EXPECT_FALSE(probe.enabled) << "no row selected";
    for (int row : {0, 1, 3})
        list->SetItemState(row, LVIS_SELECTED, LVIS_SELECTED);
    ASSERT_TRUE(m_controller.OnCmdMsg(kCmdBatchPause, CN_UPDATE_COMMAND_UI, &probe, NULL));
    EXPECT_TRUE(probe.enabled);

    m_frame->SetFocus();
    EXPECT_FALSE(m_controller.OnCmdMsg(kCmdBatchStop, CN_COMMAND, NULL, NULL))
        << "Stop passes on without the list's focus";
    m_controller.SendMessage(WM_COMMAND, kCmdBatchPause);
    EXPECT_FALSE(m_controller.IsBusy());
    ASSERT_TRUE(SettleUntil([&] {
        return Rows() == std::vector<std::string>{"d Paused", "c Paused", "b Idle", "a Paused"};
    }, kEventWait)) << ::testing::PrintToString(Rows());
}

// Execute Now on a stored batch: its row turns Executing, then Idle, as
// the server's status events arrive.
TEST_F(ShellAgainstServer, ARunTurnsItsRowExecutingThenIdle)
{
    ASSERT_TRUE(m_agent.Start(kListeningLine, kStartWait));
    const long id = atol(SecondClient("store followed").c_str());
    ASSERT_GT(id, 0);
    m_navigator.BuildTree();
    m_navigator.GetTree().Expand(m_navigator.GetFolder(kClassBatch), TVE_EXPAND);
    m_controller.Refresh();
    CListCtrl* list = m_controller.GetList();
    ASSERT_EQ(list->GetItemCount(), 1);
    list->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    m_frame->SetForegroundWindow();
    list->SetFocus();
    ASSERT_EQ(CWnd::GetFocus(), list);
    m_controller.SendMessage(WM_COMMAND, kCmdBatchExecuteNow);

    std::vector<std::string> seen = {StatusOf(id)};
    bool pictured = false;
    SettleUntil([&] {
        const std::string status = StatusOf(id);
        if (status != seen.back())
            seen.push_back(status);
        if (status == "Executing" && !pictured) {
            SavePicture("console_shell_executing");
            pictured = true;
        }
        return seen.size() >= 3;
    }, kRunWait);
    EXPECT_EQ(seen, (std::vector<std::string>{"Idle", "Executing", "Idle"}));
    EXPECT_TRUE(SettleUntil([&] { return ItemsOf(kClassBatchLogConnector) ==
                                         std::vector<std::string>{"followed"}; },
                            kEventWait))
        << "the run's log is listed without a refresh";
}

// A server killed while the console is connected: F5 says that it cannot
// be reached, in words and then the code, and leaves the folders and the
// rows as they were; so does a status request from the Batch Controller.
// Once it is back, the first F5 lists what changed meanwhile (an event the
// console could not hear) and then says that the console connected again;
// the server's events reach the console again afterwards.
TEST_F(ShellAgainstServer, ALostServerKeepsWhatWasShownUntilItAnswersAgain)
{
    const long first = atol(SecondClient("store before").c_str());
    ASSERT_GT(first, 0);
    m_navigator.BuildTree();
    m_controller.Refresh();
    const std::vector<std::string> shown = {"before"};
    ASSERT_EQ(ItemsOf(kClassBatch), shown);
    ASSERT_EQ(Rows(), std::vector<std::string>{"before Idle"});

    m_server.Kill();
    AnswerMessageBoxes(IDOK);
    m_navigator.Refresh();
    std::vector<std::string> asked = AskedMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].find("The server on " + ComputerName() + " cannot be reached."), 0u)
        << asked[0];
    EXPECT_NE(asked[0].find("Error code: "), std::string::npos) << asked[0];
    EXPECT_EQ(ItemsOf(kClassBatch), shown);
    EXPECT_EQ(Rows(), std::vector<std::string>{"before Idle"});
    m_navigator.FillFolder(m_navigator.GetFolder(kClassBatch));
    EXPECT_EQ(ItemsOf(kClassBatch), shown) << "an expanded folder keeps its items";
    SavePicture("console_shell_server_lost");
    AnswerMessageBoxes(IDOK);
    m_controller.GetList()->SetItemState(0, LVIS_SELECTED, LVIS_SELECTED);
    m_controller.SendMessage(WM_COMMAND, kCmdBatchPause);
    asked = AskedMessages();
    ASSERT_EQ(asked.size(), 1u) << "a status request the server never heard";
    EXPECT_EQ(asked[0].find("The server on " + ComputerName() + " cannot be reached."), 0u)
        << asked[0];

    // Restarted, the server answers F5 on a new session: the notice that
    // says so, and that the changes are read again, stands over them.
    ASSERT_TRUE(m_server.StartDebug());
    SecondClient("store meanwhile");
    const std::vector<std::string> read = {"before", "meanwhile"};
    std::vector<std::string> underTheNotice;
    AnswerMessageBoxes(IDOK, [&] { underTheNotice = ItemsOf(kClassBatch); });
    m_navigator.GetTree().SendMessage(WM_KEYDOWN, VK_F5);
    asked = AskedMessages();
    ASSERT_EQ(asked.size(), 1u);
    EXPECT_EQ(asked[0].find("The connection to the server on " + ComputerName() +
                            " was lost and has been made again."), 0u)
        << asked[0];
    EXPECT_EQ(underTheNotice, read);
    EXPECT_EQ(ItemsOf(kClassBatch), read);
    EXPECT_EQ(m_controller.GetList()->GetItemCount(), 2);

    SecondClient("store after");
    EXPECT_TRUE(SettleUntil([&] { return ItemsOf(kClassBatch).size() == 3; }, kEventWait))
        << "events come again";
    EXPECT_EQ(m_connection.GetCallbackFailure(), 0);
    AnswerMessageBoxes(0);
}

// A refresh while zqserver is stopping (Ctrl+C given, its calls answered
// that it stops): F5 in the navigator, or the Batch Controller's own, keeps
// the folders and the rows as they were and says why. A stop that ended
// before the refresh came is tried again.
TEST_F(ShellAgainstServer, ARefreshDuringTheServersStopKeepsWhatWasShownAndSaysWhy)
{
    ASSERT_GT(atol(SecondClient("store kept").c_str()), 0);
    const struct {
        const char* what;
        std::function<void()> refresh;
        const char* picture;
    } cases[] = {
        {"F5 in the navigator", [&] { m_navigator.GetTree().SendMessage(WM_KEYDOWN, VK_F5); },
         "console_shell_refresh_while_stopping"},
        {"the Batch Controller's refresh", [&] { m_controller.Refresh(); }, nullptr},
    };
    const std::string refused = "The server on " + ComputerName() +
                                " did not list its objects. What was last read from it stays shown "
                                "until it answers again.\n\nThe server is stopping";
    const std::string lost = "The server on " + ComputerName() + " cannot be reached.";
    const std::vector<std::string> shown = {"kept"};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        bool tried = false;
        for (int attempt = 0; attempt < 5 && !tried; ++attempt) {
            AnswerMessageBoxes(IDOK);  // a reconnect's notice
            if (m_navigator.GetRoot() == NULL)
                m_navigator.BuildTree();
            else
                m_navigator.Refresh();
            m_navigator.GetTree().Expand(m_navigator.GetFolder(kClassBatch), TVE_EXPAND);
            m_controller.Refresh();
            ASSERT_EQ(ItemsOf(kClassBatch), shown);
            ASSERT_EQ(Rows(), std::vector<std::string>{"kept Idle"});

            ASSERT_TRUE(SendCtrlC());
            bool stopping = false;
            for (DWORD start = GetTickCount(); !stopping && GetTickCount() - start < WaitBound(5000);) {
                m_connection.GetBatchStatus(0);
                stopping = ::GetLastError() == kStatusStopping;
                if (m_connection.GetLinkFailure() != 0)
                    break;
            }
            AnswerMessageBoxes(IDOK);
            if (stopping)
                c.refresh();
            const std::vector<std::string> asked = AskedMessages();
            std::string output;
            EXPECT_EQ(m_server.FinishDebug(output), 0) << output;
            tried = stopping && !(asked.size() == 1 && asked[0].find(lost) == 0);
            if (tried) {
                ASSERT_EQ(asked.size(), 1u);
                EXPECT_EQ(asked[0].find(refused), 0u) << asked[0];
                EXPECT_EQ(ItemsOf(kClassBatch), shown);
                EXPECT_EQ(Rows(), std::vector<std::string>{"kept Idle"});
                if (c.picture)
                    SavePicture(c.picture);
            }
            ASSERT_TRUE(m_server.StartDebug());
        }
        EXPECT_TRUE(tried) << "the server's stop never lasted until the refresh";
    }
    AnswerMessageBoxes(0);
}

// Once the dispatch is stopped no record reaches the bars, which may then
// go; the records wait in the queue.
TEST_F(ShellAgainstServer, NothingReachesTheBarsAfterTheDispatchStops)
{
    m_controller.Refresh();
    m_notifications.Stop();
    SecondClient("store late");
    for (DWORD start = GetTickCount(); gNotificationQueue.GetPending() == 0 &&
                                       GetTickCount() - start < kEventWait;)
        SettleWindows();
    EXPECT_GT(gNotificationQueue.GetPending(), 0);
    SettleWindows();
    EXPECT_TRUE(Rows().empty());
    m_frame->DestroyWindow();
    m_frame = NULL;
    SettleWindows();
    EXPECT_EQ(gBatchController, nullptr);
}
}  // namespace

