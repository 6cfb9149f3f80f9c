// The batch document against a real zqserver (and zqagent where the batch
// runs): a new batch and its parts, the warnings before a store, the store
// with its deletions and read-back, a reopened batch that is the same batch,
// Save and Execute Now, damaged diagrams, the windows opened from the
// diagram, what the navigator asks, and the demo's batch drawn in a view.
#include <batch/batch_doc.h>
#include <batch/batch_resources.h>

#include <console/console_database.h>
#include <console/server_connection.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <against_server.h>
#include <diagram_fixture.h>
#include <fake_server_client.h>
#include <frame_fixture.h>
#include <mutation_seed.h>
#include <picture.h>
#include <piped_program.h>
#include <processes.h>

#include "batch_parts.h"
#include "plan_diagram.h"
#include "zqserver_copy.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <cstdlib>
#include <functional>
#include <map>
#include <string>
#include <thread>
#include <vector>

// A grid view that records the Delete command with the selection it found.
class DeleteRecordingView : public CGoGridView
{
    DECLARE_DYNCREATE(DeleteRecordingView)
public:
    static std::vector<long> s_deleted;  // user values of the selection

protected:
    afx_msg void OnDelete()
    {
        for (POSITION pos = GetSelection()->GetHeadPosition(); pos != NULL;)
            s_deleted.push_back(GetSelection()->GetNext(pos)->GetUserValue());
    }
    DECLARE_MESSAGE_MAP()
};
std::vector<long> DeleteRecordingView::s_deleted;
IMPLEMENT_DYNCREATE(DeleteRecordingView, CGoGridView)
BEGIN_MESSAGE_MAP(DeleteRecordingView, CGoGridView)
    ON_COMMAND(ID_NODE_DELETE, OnDelete)
END_MESSAGE_MAP()

// A window opened from the diagram: it writes down what the batch
// document asks of it, and leaves its owner's map as it closes.
class EmbeddedStandIn : public CDocumentBase
{
    DECLARE_DYNCREATE(EmbeddedStandIn)
public:
    EmbeddedStandIn() { s_open.push_back(this); }
    ~EmbeddedStandIn() override { s_open.erase(std::find(s_open.begin(), s_open.end(), this)); }
    void AttachEmbedded(BOOL bEmbedded, long id) override
    {
        calls.push_back("attach " + std::to_string(bEmbedded) + " " + std::to_string(id));
        m_attached = id;
    }
    void SetTitle(LPCTSTR lpszTitle) override
    {
        CDocumentBase::SetTitle(lpszTitle);
        calls.push_back(std::string("title ") + lpszTitle);
    }
    BOOL OnOpenDocument(LPCTSTR) override
    {
        calls.push_back("open " + std::to_string(GetType()) + " " + std::to_string(GetID()));
        return TRUE;
    }
    void Refresh() override { calls.push_back("refresh"); }
    // The user's close: Cancel (s_cancel) keeps the window open.
    void OnCloseDocument() override
    {
        if (s_cancel)
        {
            s_closed.push_back("kept " + std::to_string(m_attached));
            m_bMayClose = FALSE;
            return;
        }
        CloseEmbedded();
    }
    void CloseEmbedded() override
    {
        s_closed.push_back(std::string(IsModified() ? "modified " : "") + std::to_string(m_attached));
        // A schedule window is given its type as it opens; a script window
        // is not.
        if (EmbeddingOwner* owner = dynamic_cast<EmbeddingOwner*>(GetOwnerBatchDocument()))
        {
            if (GetType() == kClassSchedule)
                owner->ForgetScheduleDocument(this);
            else
                owner->ForgetScriptDocument(this);
        }
        delete this;
    }

    std::vector<std::string> calls;
    static std::vector<EmbeddedStandIn*> s_open;
    static std::vector<std::string> s_closed;
    static BOOL s_cancel;

private:
    long m_attached = 0;
};
IMPLEMENT_DYNCREATE(EmbeddedStandIn, CDocumentBase)
std::vector<EmbeddedStandIn*> EmbeddedStandIn::s_open;
std::vector<std::string> EmbeddedStandIn::s_closed;
BOOL EmbeddedStandIn::s_cancel = FALSE;

namespace
{
const long kDone = 0;
const DWORD kStartWait = 30000;
const DWORD kRunWait = 90000;

// ---------------------------------------------------------------------------
// What the documents tell the navigator, as "add 32 name", "remove 38 name",
// "parts", "update 36 name" and "rename name".
class RecordingNavigator : public DocumentNavigator
{
public:
    void SetItemId(long, long, long) override {}
    void RemoveItem(long, long) override {}
    void RemoveAllPartItems(long, long) override { lines.push_back("parts"); }
    void UpdatePartItem(CPPersistBase* object, long, long) override { Log("update", object); }
    void AddPartItem(CPPersistBase* object, long, long) override { Log("add", object); }
    void RemovePartItem(CPPersistBase* object, long, long) override { Log("remove", object); }
    void RenameItem(long, long, const char* name) override { lines.push_back(std::string("rename ") + name); }
    BOOL GetSelectedPart(long& classID, long& id) override
    {
        classID = selectedClass;
        id = selectedID;
        return selectedClass != 0;
    }
    std::vector<std::string> Take()
    {
        std::vector<std::string> taken;
        taken.swap(lines);
        return taken;
    }

    std::vector<std::string> lines;
    long selectedClass = 0;
    long selectedID = 0;

private:
    void Log(const char* what, CPPersistBase* object)
    {
        lines.push_back(std::string(what) + " " + std::to_string(object->getClassID()) + " " +
                        (const char*)object->GetName());
    }
};

// Message boxes answer `g_nAnswer`, or what `g_onBox` answers while the box
// is up, and keep their texts.
int g_nAnswer = IDOK;
std::function<int(const std::string&)> g_onBox;
std::vector<std::string> g_messages;
int AnswerBox(LPCTSTR lpszText, UINT)
{
    g_messages.push_back(lpszText);
    return g_onBox ? g_onBox(lpszText) : g_nAnswer;
}

// The "Batch Job Warnings" dialog answers `s_nAnswer` as it opens; its
// lines are kept.
class WarningsAnswer
{
public:
    explicit WarningsAnswer(int nAnswer)
    {
        s_nAnswer = nAnswer;
        s_shown.clear();
        m_hHook = ::SetWindowsHookEx(WH_CBT, Hook, NULL, ::GetCurrentThreadId());
    }
    ~WarningsAnswer() { ::UnhookWindowsHookEx(m_hHook); }
    // The lines of each dialog shown, in order.
    static std::vector<std::vector<std::string>> s_shown;

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        if (nCode == HCBT_ACTIVATE)
        {
            HWND hWnd = (HWND)wParam;
            HWND hList = ::GetDlgItem(hWnd, IDC_BATCH_WARNING_LIST);
            char title[64] = "";
            ::GetWindowTextA(hWnd, title, sizeof title);
            if (hList != NULL && std::string(title) == "Batch Job Warnings")
            {
                std::vector<std::string> lines;
                int count = (int)::SendMessage(hList, LB_GETCOUNT, 0, 0);
                for (int i = 0; i < count; ++i)
                {
                    char line[256] = "";
                    ::SendMessageA(hList, LB_GETTEXT, i, (LPARAM)line);
                    lines.push_back(line);
                }
                s_shown.push_back(lines);
                ::PostMessage(hWnd, WM_COMMAND, s_nAnswer, 0);
            }
        }
        return ::CallNextHookEx(NULL, nCode, wParam, lParam);
    }
    static int s_nAnswer;
    HHOOK m_hHook;
};
std::vector<std::vector<std::string>> WarningsAnswer::s_shown;
int WarningsAnswer::s_nAnswer = IDOK;

// ---------------------------------------------------------------------------
// The document under test: the property sheets answer as the test says
// (OK renames the part), the Delete command of the active view is recorded
// by the view below, and `beforeStore` runs between a save's comparison and
// its store, as another console's calls would.
class TestBatchDoc : public CBatchDoc
{
public:
    TestBatchDoc() { m_bAutoDelete = FALSE; }
    BOOL StoreAndDelete(const std::vector<long>& addedElsewhere, SaveTurn& turn) override
    {
        if (beforeStore)
            beforeStore();
        return CBatchDoc::StoreAndDelete(addedElsewhere, turn);
    }
    BOOL RunPartSheet(int nClass, CPPersistBase* pPart, LPCTSTR lpszTitle) override
    {
        sheets.push_back(std::to_string(nClass) + " " + (const char*)CString(lpszTitle));
        if (sheetOk)
            pPart->SetName(sheetName.c_str());
        return sheetOk;
    }
    void SaveDiagramBytes(Bytes& bytes)
    {
        CMemFile file;
        {
            CArchive ar(&file, CArchive::store);
            Serialize(ar);
            ar.Close();
        }
        bytes.resize(file.GetLength());
        file.SeekToBegin();
        file.Read(bytes.data(), (UINT)bytes.size());
    }
    std::function<void()> beforeStore;
    std::vector<std::string> sheets;
    BOOL sheetOk = TRUE;
    std::string sheetName = "renamed";
};

// A template that makes its documents without a frame.
class FramelessTemplate : public CMultiDocTemplate
{
public:
    FramelessTemplate() : CMultiDocTemplate(0, RUNTIME_CLASS(EmbeddedStandIn), RUNTIME_CLASS(CFrameWnd), RUNTIME_CLASS(CView))
    {
    }
    CDocument* OpenDocumentFile(LPCTSTR, BOOL) override
    {
        CDocument* pDoc = CreateNewDocument();
        pDoc->OnNewDocument();
        return pDoc;
    }
};

// ---------------------------------------------------------------------------
class BatchDocTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }

    void SetUp() override
    {
        ASSERT_TRUE(StartServerAndConnect(m_server, m_connection, kStartWait));
        SetDocumentNavigator(&m_navigator);
        m_pfnOldBox = AfxSetMessageBoxHandler(AnswerBox);
        g_nAnswer = IDOK;
        g_onBox = nullptr;
        g_messages.clear();
    }
    void TearDown() override
    {
        g_onBox = nullptr;
        for (CBatchDoc* doc : m_docs)
        {
            doc->DeleteContents();
            delete doc;
        }
        AfxSetMessageBoxHandler(m_pfnOldBox);
        SetDocumentNavigator(NULL);
        m_connection.Disconnect();
        gServerConnection = NULL;
        m_server.Kill();
        m_agent.Kill();
    }

    // A new batch as the application makes one.
    TestBatchDoc* NewBatch()
    {
        TestBatchDoc* doc = Keep(new TestBatchDoc);
        EXPECT_TRUE(doc->OnNewDocument());
        doc->SetTitle("");  // the framework's first title, which is not shown
        RegisterDocument(doc, kClassBatch, -1 - (long)m_docs.size());
        doc->SetDefaultTitle("Batch Diagram");
        return doc;
    }
    // The stored batch opened as the application opens one.
    TestBatchDoc* OpenBatch(long id)
    {
        TestBatchDoc* doc = Keep(new TestBatchDoc);
        doc->SetObject(NULL, kClassBatch, id);
        doc->SetTitle("");
        EXPECT_TRUE(doc->OnOpenDocument(NULL));
        return doc;
    }
    TestBatchDoc* Keep(TestBatchDoc* doc)
    {
        m_docs.push_back(doc);
        return doc;
    }

    // Parts made as the wizards and the view make them.
    CPProcessExe* AddStep(TestBatchDoc* doc, const char* name, const char* commands = "exit 0", int x = 300, int y = -500)
    {
        return AddProcessStep(doc, name, commands, x, y);
    }
    CPTriggerItemBase* AddTrigger(TestBatchDoc* doc, const char* name, int x = 300, int y = -100)
    {
        CPTriggerItemBase* trigger = AddScheduleTrigger(doc, name, x, y);
        EXPECT_TRUE(trigger != NULL) << "the server gave the schedule an ID";
        return trigger;
    }
    CPBatchLink* AddLink(TestBatchDoc* doc, CPPersistBase* from, CPPersistBase* to)
    {
        return AddDiagramLink(doc, from, to);
    }
    // A new batch with a trigger linked to its step "A", saved; the step's ID.
    TestBatchDoc* SavedBatchWithAStep(long* stepID)
    {
        TestBatchDoc* doc = NewBatch();
        CPProcessExe* a = AddStep(doc, "A");
        AddLink(doc, AddTrigger(doc, "start"), a);
        *stepID = a->getID();
        EXPECT_TRUE(doc->OnSaveDocument(NULL));
        return doc;
    }

    // What the server holds of the batch: "class name key parent" per
    // object, in ID order; empty when it has no such batch.
    std::vector<std::string> ServerImage(long batchID, Bytes* diagram = NULL)
    {
        CNeoLock lock;
        ConsoleDatabase scratch;
        if (m_connection.GetObjectByID(scratch.get(), kClassBatch, batchID) != kDone)
            return {};
        return Describe(scratch.get(), diagram);
    }
    static std::vector<std::string> Describe(CNeoDatabase* database, Bytes* diagram = NULL)
    {
        std::vector<std::string> lines;
        CNeoFoundObjects found;
        database->findObject(kClassPersistBase, NULL, TRUE, NULL, &found);
        for (INT_PTR i = 0; i < found.GetSize(); ++i)
        {
            CPPersistBase* object = found.at<CPPersistBase>((int)i);
            lines.push_back(std::to_string(object->getClassID()) + " " + (const char*)object->GetName() + " " +
                            std::to_string(object->GetDiagramKey()) + " " + std::to_string(object->GetParentID()));
            CPBatch* batch = DYNAMIC_DOWNCAST(CPBatch, object);
            if (batch != NULL && diagram != NULL)
            {
                const ENeoBlob& blob = batch->GetDiagramData();
                const BYTE* bytes = static_cast<const BYTE*>(blob.getBlob());
                diagram->assign(bytes, bytes + blob.getLength());
            }
        }
        return lines;
    }
    // "class name" of each part that has a diagram key and no node or link
    // in the diagram.
    static std::vector<std::string> Undrawn(TestBatchDoc* doc)
    {
        std::vector<std::string> lines;
        CNeoFoundObjects found;
        doc->GetDatabase()->findObject(kClassPersistBase, NULL, TRUE, NULL, &found);
        for (INT_PTR i = 0; i < found.GetSize(); ++i)
        {
            CPPersistBase* part = found.at<CPPersistBase>((int)i);
            if (part->GetDiagramKey() > 0 && doc->FindDiagramObject(part) == NULL)
                lines.push_back(std::to_string(part->getClassID()) + " " + (const char*)part->GetName());
        }
        return lines;
    }
    // "class key rect" of each diagram object, depth first.
    static std::vector<std::string> Layout(CGoDocument* doc)
    {
        std::vector<std::string> lines;
        for (POSITION pos = doc->GetFirstObjectPos(); pos != NULL;)
        {
            CGoObject* pObject = doc->GetNextObject(pos);
            CRect r = pObject->GetBoundingRect();
            char line[160];
            sprintf(line, "%s %ld %ld,%ld,%ld,%ld", pObject->GetRuntimeClass()->m_lpszClassName,
                    (long)pObject->GetUserValue(), r.left, r.top, r.right, r.bottom);
            lines.push_back(line);
        }
        return lines;
    }

    ZqserverCopy m_server;
    PipedProgram m_agent{ProgramBesideMe("zqagent.exe"), "-debug"};
    ServerConnection m_connection;
    RecordingNavigator m_navigator;
    std::vector<CBatchDoc*> m_docs;
    AFX_MESSAGEBOX_HANDLER m_pfnOldBox = NULL;
};

TEST_F(BatchDocTest, ANewBatchProposesTheServersAgentAndItsPartsJoinTheNavigator)
{
    TestBatchDoc* doc = NewBatch();
    CPBatch* batch = doc->GetBatch();
    ASSERT_NE(nullptr, batch);
    EXPECT_TRUE(batch->IsNewObject());
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(0, std::string(doc->GetTitle()).find("Batch Diagram ")) << doc->GetTitle();
    EXPECT_EQ(doc->GetTitle(), batch->GetName());
    ASSERT_EQ(1, batch->GetDefaultAgents().GetCount());
    {
        CNeoLock lock;
        ConsoleDatabase agents;
        ASSERT_EQ(kDone, m_connection.GetObjectsByClass(agents.get(), 0, kClassAgent));
        CNeoRef<CPPersistBase> agent(batch->GetDefaultAgents().FindObjectAt(0, agents.get(), kClassAgent));
        ASSERT_TRUE(agent);
        EXPECT_EQ(0, agent->GetName().CompareNoCase(ComputerName().c_str())) << "the server's own agent";
    }

    CPProcessExe* a = AddStep(doc, "A");
    CPProcessExe* b = AddStep(doc, "B");
    CPTriggerItemBase* trigger = AddTrigger(doc, "nightly");
    CPBatchLink* link = AddLink(doc, a, b);
    EXPECT_EQ((std::vector<std::string>{ "add 32 A", "add 32 B", "add 36 nightly", "add 38 Link 1" }), m_navigator.Take());
    EXPECT_EQ(1, a->GetAllowedAgents().GetCount()) << "a step runs on the batch's default agents";
    EXPECT_EQ(a->GetParentID(), batch->getID());
    EXPECT_EQ(trigger->GetParentID(), batch->getID());
    CNeoRef<CPSchedule> schedule(static_cast<CPTriggerSchedule*>(trigger)->GetSchedule(doc->GetDatabase()));
    ASSERT_TRUE(schedule) << "the trigger's schedule copy joined the database";
    EXPECT_EQ(trigger->getID(), schedule->GetParentID());

    // The link's first condition: equal to 0.
    CNeoFoundObjects conditions;
    FindChildren(doc->GetDatabase(), kClassBatchLinkItem, link->getID(), TRUE, &conditions);
    ASSERT_EQ(1, conditions.GetSize());
    EXPECT_EQ(kEqualTo, conditions.at<CPBatchLinkItem>(0)->GetOperator());
    EXPECT_EQ(0u, conditions.at<CPBatchLinkItem>(0)->GetValue());
    EXPECT_EQ(0u, conditions.at<CPBatchLinkItem>(0)->GetUpperValue());

    EXPECT_TRUE(doc->LinkExists(a, b));
    EXPECT_FALSE(doc->LinkExists(b, a)) << "a link has a direction";
    EXPECT_EQ(a, doc->FindByDiagramKey(a->GetDiagramKey()));
    EXPECT_EQ(nullptr, doc->FindByDiagramKey(-1));
    EXPECT_EQ(kClassProcessExe, doc->GetPartClass(a->GetDiagramKey()));
    EXPECT_EQ(trigger, doc->FirstTrigger());
    EXPECT_EQ(nullptr, doc->NextTrigger());
    EXPECT_EQ(a, doc->FindStep(0, a->getID()));
    EXPECT_EQ(nullptr, doc->FindStep(0, link->getID()));

    // Names: unique in the document and on the server.
    b->SetName("A");
    EXPECT_FALSE(doc->IsNameUnique(b)) << "a twin inside the document";
    b->SetName("B");
    EXPECT_TRUE(doc->IsNameUnique(b));

    // The Rules page's removal: the trigger and its schedule copy go, the
    // navigator follows, and the caller decides about the server.
    m_navigator.Take();
    const long scheduleID = schedule->getID(), triggerID = trigger->getID();
    EXPECT_TRUE(doc->DeleteTrigger(triggerID));
    EXPECT_FALSE(doc->DeleteTrigger(triggerID));
    EXPECT_EQ(std::vector<std::string>{ "remove 36 nightly" }, m_navigator.Take());
    EXPECT_EQ(nullptr, doc->FirstTrigger());
    EXPECT_EQ(nullptr, doc->FindObject(kClassSchedule, scheduleID));
    EXPECT_TRUE(doc->GetPendingDeletions().empty());
}

TEST_F(BatchDocTest, DiagramKeysCountOnFromTheBatchsCounter)
{
    const struct
    {
        long counter;
        long first;
    } cases[] = { { 0, 1 }, { -1, 2 }, { 41, 42 } };
    TestBatchDoc* doc = NewBatch();
    for (const auto& c : cases)
    {
        doc->GetBatch()->SetDiagramKeyCounter(c.counter);
        EXPECT_EQ(c.first, doc->NextDiagramKey()) << c.counter;
        EXPECT_EQ(c.first + 1, doc->NextDiagramKey()) << c.counter;
    }
}

TEST_F(BatchDocTest, SaveShowsTheProblemsAndDontSaveStoresNothing)
{
    const std::string kNoTriggers = "The Batch Job doesn't have any triggers.";
    const std::string kNoSteps = "The Batch Job doesn't have any Batch Steps. There is nothing to execute.";
    const std::string kHeader = "The following Batch Steps don't have any Agents";
    struct Case
    {
        const char* name;
        bool trigger;
        std::vector<bool> stepAgents;  // a step each, with or without its agent
        std::vector<std::string> lines;
    } cases[] = {
        { "nothing at all", false, {}, { kNoTriggers, kNoSteps } },
        { "a trigger only", true, {}, { kNoSteps } },
        { "steps, no trigger", false, { true }, { kNoTriggers } },
        { "two steps without agents", true, { false, true, false }, { "", kHeader, "\tstep 0", "\tstep 2" } },
        { "all well", true, { true, true }, {} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestBatchDoc* doc = NewBatch();
        if (c.trigger)
            AddTrigger(doc, "trigger");
        for (size_t i = 0; i < c.stepAgents.size(); ++i)
        {
            CPProcessExe* step = AddStep(doc, ("step " + std::to_string(i)).c_str());
            if (!c.stepAgents[i])
                step->GetAllowedAgents().RemoveAll();
        }
        CStringArray lines;
        doc->CollectWarnings(lines);
        std::vector<std::string> collected;
        for (INT_PTR i = 0; i < lines.GetSize(); ++i)
            collected.push_back((LPCTSTR)lines[i]);
        EXPECT_EQ(c.lines, collected);

        // Don't Save stores nothing; Save Anyway stores.
        WarningsAnswer answer(IDCANCEL);
        const long batchID = doc->GetBatch()->getID();
        EXPECT_EQ(c.lines.empty(), !!doc->OnSaveDocument(NULL));
        if (c.lines.empty())
            continue;
        EXPECT_EQ(std::vector<std::vector<std::string>>{ c.lines }, WarningsAnswer::s_shown) << "shown at once";
        EXPECT_TRUE(ServerImage(batchID).empty());
        EXPECT_TRUE(doc->IsModified());
        WarningsAnswer anyway(IDOK);
        EXPECT_TRUE(doc->OnSaveDocument(NULL));
        EXPECT_FALSE(ServerImage(batchID).empty());
    }
}

TEST_F(BatchDocTest, SaveStoresSendsThePendingDeletionsOnceAndReadsBack)
{
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    CPProcessExe* a = AddStep(doc, "A");
    CPProcessExe* b = AddStep(doc, "B", "exit 0", 900, -500);
    AddLink(doc, trigger, a);
    CPBatchLink* ab = AddLink(doc, a, b);
    const long batchID = doc->GetBatch()->getID();
    const long bID = b->getID(), abID = ab->getID();
    const long bKey = b->GetDiagramKey(), abKey = ab->GetDiagramKey();

    // A part never stored is forgotten without a trace.
    CPProcessExe* c = AddStep(doc, "C");
    EXPECT_TRUE(doc->DeleteObject(c->GetDiagramKey()));
    EXPECT_TRUE(doc->GetPendingDeletions().empty());
    EXPECT_FALSE(doc->DeleteObject(12345));

    m_navigator.Take();
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_EQ((std::vector<std::string>{ "parts", "add 36 start", "add 32 A", "add 32 B", "add 38 Link 1", "add 38 Link 2" }),
              m_navigator.Take())
        << "the navigator lists the parts read back: triggers, process steps, script steps, links";
    EXPECT_FALSE(doc->IsModified());
    EXPECT_FALSE(doc->IsNew());
    EXPECT_EQ(batchID, doc->GetID());
    EXPECT_FALSE(doc->GetBatch()->IsNewObject()) << "the batch was read back";
    std::vector<std::string> stored = ServerImage(batchID);
    EXPECT_EQ(Describe(doc->GetDatabase()), stored);
    EXPECT_EQ(9u, stored.size()) << "batch, trigger, its schedule, two steps, two links with a condition each";

    // A part read from the server goes with the next store, once.
    EXPECT_TRUE(doc->DeleteObject(abKey));
    EXPECT_TRUE(doc->DeleteObject(bKey));
    EXPECT_EQ(nullptr, doc->FindObject(kClassBatchLink, abID));
    CNeoRef<CPProcessExe> told(static_cast<CPProcessExe*>(CPProcessExe::Create()));
    told->setID(bID);
    doc->AddPendingDelete(told.get());  // told again, as a window may
    EXPECT_EQ((std::vector<long>{ abID, bID }), doc->GetPendingDeletions());
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(doc->GetPendingDeletions().empty());
    stored = ServerImage(batchID);
    EXPECT_EQ(6u, stored.size()) << "B, its link and the link's condition are gone";
    EXPECT_EQ(Describe(doc->GetDatabase()), stored);
    CNeoLock lock;
    ConsoleDatabase scratch;
    EXPECT_NE(kDone, m_connection.GetObjectByID(scratch.get(), kClassProcessExe, bID));
}

TEST_F(BatchDocTest, AReopenedBatchIsTheSameBatchToTheByte)
{
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start", 500, -100);
    CPProcessExe* a = AddStep(doc, "A", "exit 0", 200, -500);
    CPProcessExe* b = AddStep(doc, "B with a longer name", "exit 0", 800, -500);
    AddLink(doc, trigger, a);
    AddLink(doc, a, b);
    AddLink(doc, b, a);
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    Bytes stored;
    std::vector<std::string> image = ServerImage(doc->GetID(), &stored);
    ASSERT_FALSE(stored.empty());

    TestBatchDoc* reopened = OpenBatch(doc->GetID());
    EXPECT_EQ(doc->GetTitle(), reopened->GetTitle());
    EXPECT_FALSE(reopened->IsModified());
    EXPECT_EQ(image, Describe(reopened->GetDatabase()));
    EXPECT_EQ(Layout(doc), Layout(reopened));
    EXPECT_EQ(9, reopened->GetObjectCount()) << "three nodes, three links and their labels";
    Bytes again;
    reopened->SaveDiagramBytes(again);
    EXPECT_EQ(stored, again) << "the diagram archive is byte-stable";
    ASSERT_TRUE(reopened->OnSaveDocument(NULL));
    Bytes twice;
    EXPECT_EQ(image, ServerImage(doc->GetID(), &twice));
    EXPECT_EQ(stored, twice);
}

TEST_F(BatchDocTest, AFailedStoreKeepsTheWorkAndSaysSo)
{
    TestBatchDoc* doc = NewBatch();
    AddTrigger(doc, "start");
    const long aKey = AddStep(doc, "A")->GetDiagramKey();
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(doc->DeleteObject(aKey));
    AddStep(doc, "B");
    m_navigator.Take();

    m_server.Kill();
    g_messages.clear();
    EXPECT_FALSE(doc->OnSaveDocument(NULL));
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_EQ(0u, g_messages[0].find("The batch job \"" + std::string(doc->GetTitle()) + "\" could not be stored"))
        << g_messages[0];
    EXPECT_NE(std::string::npos, g_messages[0].find("cannot be reached")) << "said in words: " << g_messages[0];
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(1u, doc->GetPendingDeletions().size());
    EXPECT_TRUE(m_navigator.Take().empty()) << "the navigator kept listing the parts, the message's time too";

    // Once the server is back, the same save goes through.
    ASSERT_TRUE(m_server.StartDebug());
    ASSERT_TRUE(ConnectWithin(m_connection, kStartWait));
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(doc->GetPendingDeletions().empty());
    EXPECT_EQ(Describe(doc->GetDatabase()), ServerImage(doc->GetID()));
}

// A batch that a second console (a process of its own) deleted while this
// one had it open: the next save says so and asks first. No stores nothing
// and keeps the work; Yes stores the batch again whole.
TEST_F(BatchDocTest, SavingABatchAnotherConsoleDeletedAsksBeforeStoringItAnew)
{
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    CPProcessExe* a = AddStep(doc, "A");
    AddLink(doc, trigger, a);
    const long aID = a->getID();
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(g_messages.empty()) << "a batch the server has is stored without a question";
    const long id = doc->GetID();

    std::string output;
    ASSERT_EQ(0, RunProgram("\"" + ProgramBesideMe("second_client.exe") + "\" delete " + std::to_string(id), output))
        << output;
    ASSERT_TRUE(ServerImage(id).empty());
    // The person moves a node (the store read the batch back: its parts
    // are found afresh).
    CGoObject* node = doc->FindDiagramObject(doc->FindObject(kClassProcessExe, aID));
    ASSERT_TRUE(node != NULL);
    const CPoint moved = node->GetLocation() + CPoint(120, 0);
    node->SetLocation(moved);
    doc->SetModifiedFlag(TRUE);

    const std::string question = "The batch job \"" + std::string(doc->GetTitle()) + "\" is no longer on the server";
    for (int answer : { IDNO, IDYES })
    {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        g_messages.clear();
        g_nAnswer = answer;
        EXPECT_EQ(answer == IDYES, !!doc->OnSaveDocument(NULL));
        ASSERT_EQ(1u, g_messages.size());
        EXPECT_EQ(0u, g_messages[0].find(question)) << g_messages[0];
        EXPECT_EQ(answer == IDNO, !!doc->IsModified());
        EXPECT_EQ(answer == IDYES, !ServerImage(id).empty());
    }
    EXPECT_EQ(Describe(doc->GetDatabase()), ServerImage(id)) << "its trigger, schedule, step and link are back";
    node = doc->FindDiagramObject(doc->FindObject(kClassProcessExe, aID));
    ASSERT_TRUE(node != NULL);
    EXPECT_EQ(moved, node->GetLocation()) << "with the node where the person moved it";
}

// A name given in Batch Properties and discarded with No at the close
// leaves the navigator: the batch's item shows the stored name again.
TEST_F(BatchDocTest, ANameDiscardedAtTheCloseLeavesTheNavigator)
{
    TestBatchDoc* doc = NewBatch();
    AddTrigger(doc, "start");
    AddStep(doc, "A");
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const std::string stored = (const char*)doc->GetTitle();
    m_navigator.Take();
    // As the OK of Batch Properties leaves it.
    doc->SetBatchName("renamed");
    doc->UpdateNavigatorItem(NULL);
    doc->SetModifiedFlag(TRUE);
    EXPECT_EQ(std::vector<std::string>{ "rename renamed" }, m_navigator.Take());
    g_nAnswer = IDNO;
    doc->OnCloseDocument();
    EXPECT_EQ((std::vector<std::string>{ "rename " + stored, "parts" }), m_navigator.Take());
}

// The batch's statuses, each change once, until it is idle (or the time is
// up). A run just asked for shows another status first: then idle counts
// only after it (`afterAnother`), as the batch was idle before the run.
std::vector<long> StatusesUntilIdle(ServerConnection& connection, long id, bool afterAnother = true)
{
    std::vector<long> seen;
    for (DWORD start = GetTickCount(); GetTickCount() - start < kRunWait; Sleep(50))
    {
        long status = connection.GetBatchStatus(id);
        if (seen.empty() || seen.back() != status)
            seen.push_back(status);
        if (status == kBatchIdle && (seen.size() > 1 || !afterAnother))
            break;
    }
    return seen;
}

// Save and Execute Now on a batch that has no step to start (saved with
// Save Anyway) says why: it has no trigger, or its trigger leads to no
// step; the batch stays idle.
TEST_F(BatchDocTest, ExecuteNowWithNoStepToStartSaysSo)
{
    const struct
    {
        const char* name;
        bool trigger;
        const char* said;  // the start of the message
    } cases[] = { { "no trigger", false, "The batch job has no trigger to start it" },
                  { "a trigger linked to no step", true, "The batch job has no step to start" } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        TestBatchDoc* doc = NewBatch();
        if (c.trigger)
            AddTrigger(doc, "start");
        AddStep(doc, "step");
        WarningsAnswer anyway(IDOK);
        g_messages.clear();
        doc->OnCmdMsg(ID_BATCH_SAVE_AND_EXECUTE, CN_COMMAND, NULL, NULL);
        ASSERT_FALSE(doc->IsNew()) << "saved first";
        ASSERT_EQ(1u, g_messages.size());
        EXPECT_EQ(0u, g_messages[0].find(c.said)) << g_messages[0];
        EXPECT_EQ(kBatchIdle, m_connection.GetBatchStatus(doc->GetID()));
    }
}

// Steps that no agent can run: one whose Agents page names none, and one
// whose agent the server no longer holds (deleted, and perhaps made again as
// a new agent). The save's warnings name both, and so does Execute Now of
// the stored batch, once it has started it.
TEST_F(BatchDocTest, TheWarningsAndExecuteNowNameTheStepsThatNoAgentCanRun)
{
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    CPAgent gone;
    gone.setID(m_connection.NewObjectID());  // an ID that names no agent
    AddLink(doc, trigger, AddStep(doc, "has its agent"));
    CPProcessExe* none = AddStep(doc, "names none");
    none->GetAllowedAgents().RemoveAll();
    CPProcessExe* deleted = AddStep(doc, "names a deleted agent");
    deleted->GetAllowedAgents().RemoveAll();
    deleted->GetAllowedAgents().Append(&gone);
    AddLink(doc, trigger, none);
    AddLink(doc, trigger, deleted);
    WarningsAnswer anyway(IDOK);
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_EQ((std::vector<std::vector<std::string>>{
                  { "", kStepsWithoutAgents, "\tnames none", "\tnames a deleted agent" } }),
              WarningsAnswer::s_shown);

    g_messages.clear();
    EXPECT_FALSE(ExecuteBatchNow(doc->GetID()));
    EXPECT_EQ(kBatchExecuting, m_connection.GetBatchStatus(doc->GetID()));
    ASSERT_EQ(1u, g_messages.size());
    const std::string& said = g_messages[0];
    const std::string named = std::string(kStepsWithoutAgents) + ":\n\tnames none\n\tnames a deleted agent\n";
    EXPECT_NE(std::string::npos, said.find(named)) << said;
    EXPECT_EQ(std::string::npos, said.find("has its agent")) << said;
}

TEST_F(BatchDocTest, SaveAndExecuteNowRunsTheBatchOnTheAgent)
{
    ASSERT_TRUE(m_agent.Start(kListeningLine, kStartWait));
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    AddLink(doc, trigger, AddStep(doc, "step"));
    doc->OnCmdMsg(ID_BATCH_SAVE_AND_EXECUTE, CN_COMMAND, NULL, NULL);
    ASSERT_FALSE(doc->IsNew()) << "saved first";
    std::vector<long> seen = StatusesUntilIdle(m_connection, doc->GetID());
    ASSERT_GE(seen.size(), 2u);
    EXPECT_EQ(kBatchExecuting, seen.front()) << "executing at once";
    EXPECT_EQ(kBatchIdle, seen.back()) << "then idle again";
}

TEST_F(BatchDocTest, SaveAndExecuteNowOnAnExecutingBatchStopsItAndSavesWithoutStartingIt)
{
    ASSERT_TRUE(m_agent.Start(kListeningLine, kStartWait));
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    AddLink(doc, trigger, AddStep(doc, "long step", "ping -n 20 127.0.0.1 > nul"));
    doc->OnCmdMsg(ID_BATCH_SAVE_AND_EXECUTE, CN_COMMAND, NULL, NULL);
    ASSERT_EQ(kBatchExecuting, m_connection.GetBatchStatus(doc->GetID()));

    g_nAnswer = IDYES;
    g_messages.clear();
    doc->SetModifiedFlag(TRUE);
    doc->OnCmdMsg(ID_BATCH_SAVE_AND_EXECUTE, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(std::vector<std::string>{ "The batch job is currently executing. Stop the batch job as save anyway?" },
              g_messages);
    EXPECT_FALSE(doc->IsModified()) << "saved";
    // A stop that found the step not yet on the agent leaves the batch idle
    // at once; a start after the save would show Executing first.
    std::vector<long> seen = StatusesUntilIdle(m_connection, doc->GetID(), false);
    EXPECT_EQ(kBatchIdle, seen.back()) << "stopped";
    EXPECT_EQ(seen.end(), std::find(seen.begin(), seen.end(), kBatchExecuting)) << "and not started again";
}

// Another console (a process of its own) stored the batch after this one
// read it: it deleted a step with its link, or described a step. The next
// save of the moved node says so and asks first: No stores nothing and
// keeps the work; Yes stores this window's batch whole. A run of the batch
// since it was read changes what the server holds, but no client stored
// anything: that save asks nothing.
TEST_F(BatchDocTest, SavingOverAnotherConsolesChangesAsksFirst)
{
    ASSERT_TRUE(m_agent.Start(kListeningLine, kStartWait));
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    CPProcessExe* a = AddStep(doc, "A");
    CPProcessExe* b = AddStep(doc, "B");
    AddLink(doc, trigger, a);
    CPBatchLink* ab = AddLink(doc, a, b);
    const long aID = a->getID(), bID = b->getID(), abID = ab->getID();
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const long id = doc->GetID();
    // The person moves node A and saves (File Save).
    auto moveAndSave = [&] {
        CGoObject* node = doc->FindDiagramObject(doc->FindObject(kClassProcessExe, aID));
        ASSERT_TRUE(node != NULL);
        node->SetLocation(node->GetLocation() + CPoint(40, 0));
        doc->SetModifiedFlag(TRUE);
        g_messages.clear();
        doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
    };

    ASSERT_EQ(kDone, m_connection.SetBatchStatus(id, kBatchExecuting));
    ASSERT_EQ(kBatchIdle, StatusesUntilIdle(m_connection, id).back()) << "A and B ran";
    moveAndSave();
    EXPECT_TRUE(g_messages.empty()) << g_messages[0];
    EXPECT_FALSE(doc->IsModified());

    const std::string question = "The batch job \"" + std::string(doc->GetTitle()) + "\" was changed on the server";
    ASSERT_EQ(0, RunSecondClient("delete " + std::to_string(bID) + " " + std::to_string(abID)));
    const std::vector<std::string> pruned = ServerImage(id);
    ASSERT_EQ(Describe(doc->GetDatabase()).size(), pruned.size() + 3) << "B, its link and the link's condition";
    for (int answer : { IDNO, IDYES })
    {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        g_nAnswer = answer;
        moveAndSave();
        ASSERT_EQ(1u, g_messages.size());
        EXPECT_EQ(0u, g_messages[0].find(question)) << g_messages[0];
        EXPECT_EQ(answer == IDNO, !!doc->IsModified());
        EXPECT_EQ(answer == IDNO, ServerImage(id) == pruned);
    }
    EXPECT_EQ(Describe(doc->GetDatabase()), ServerImage(id)) << "B and its link are back";
    moveAndSave();
    EXPECT_TRUE(g_messages.empty()) << "this window's own store is no one else's change";

    ASSERT_EQ(0, RunSecondClient("describe " + std::to_string(kClassBatch) + " " + std::to_string(id) + " " +
                                 std::to_string(aID) + " elsewhere"));
    g_nAnswer = IDNO;
    moveAndSave();
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_EQ(0u, g_messages[0].find(question)) << g_messages[0];
    EXPECT_TRUE(doc->IsModified());
}

// Another console added a step with its link to the batch, keyed from the
// batch's counter as a console draws them, after this window read it. Yes
// to "changed on the server" stores this window's batch whole, and says
// so: the parts added there go, so that the server holds the parts that
// this window's diagram draws, and a window opened afterwards draws them
// all.
TEST_F(BatchDocTest, YesStoresThisWindowsBatchWholeAndThePartsAddedElsewhereGo)
{
    long aID = 0;
    TestBatchDoc* doc = SavedBatchWithAStep(&aID);
    ASSERT_FALSE(doc->IsModified());
    const long id = doc->GetID();
    ASSERT_EQ(0, RunSecondClient("addstep " + std::to_string(id) + " " + std::to_string(aID) + " \"added elsewhere\""));
    ASSERT_EQ(Describe(doc->GetDatabase()).size() + 3, ServerImage(id).size()) << "a step, a link and its condition";

    CGoObject* node = doc->FindDiagramObject(doc->FindObject(kClassProcessExe, aID));
    ASSERT_TRUE(node != NULL);
    node->SetLocation(node->GetLocation() + CPoint(40, 0));
    doc->SetModifiedFlag(TRUE);
    g_nAnswer = IDYES;
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_EQ(0u, g_messages[0].find("The batch job \"" + std::string(doc->GetTitle()) + "\" was changed on the server"))
        << g_messages[0];
    EXPECT_NE(std::string::npos, g_messages[0].find("It is stored whole: the 2 parts added there since this window "
                                                    "read it (\"added elsewhere\", \"Link elsewhere\") are deleted."))
        << g_messages[0];
    EXPECT_FALSE(doc->IsModified());
    EXPECT_EQ(Describe(doc->GetDatabase()), ServerImage(id)) << "this window's batch, and nothing more";
    TestBatchDoc* reopened = OpenBatch(id);
    EXPECT_EQ(std::vector<std::string>{}, Undrawn(reopened));
    EXPECT_EQ(Layout(doc), Layout(reopened));
}

// After a save the window holds the batch as a read from the server gives
// it, without reading it again: no part new, the run-as password withheld,
// the same client fields. So the next saves, with nothing changed
// elsewhere, ask nothing.
TEST_F(BatchDocTest, AfterASaveTheWindowHoldsTheBatchAsTheServerDoes)
{
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    AddLink(doc, trigger, AddStep(doc, "A"));
    doc->GetBatch()->SetAccount("DOMAIN\\ops");
    doc->GetBatch()->SetPassword("secret");
    for (const char* added : { "B", "C" })
    {
        SCOPED_TRACE(added);
        AddStep(doc, added);
        g_messages.clear();
        ASSERT_TRUE(doc->OnSaveDocument(NULL));
        EXPECT_EQ(std::vector<std::string>{}, g_messages);
        const long id = doc->GetID();
        CNeoLock lock;
        ConsoleDatabase read;
        ASSERT_EQ(kDone, m_connection.GetObjectByID(read.get(), kClassBatch, id));
        EXPECT_TRUE(ClientContent(read.get(), id) == ClientContent(doc->GetDatabase(), id));
        EXPECT_EQ(Describe(read.get()), Describe(doc->GetDatabase()));
        BOOL bWithheld = doc->GetBatch()->HasPassword();
        doc->GetBatch()->ForEachPassword([&](ENeoBlob& password) {
            bWithheld = bWithheld && (password.isEmpty() || IsWithheldPassword(password));
        });
        EXPECT_TRUE(bWithheld) << "the password as a read gives it";
        CNeoFoundObjects parts;
        doc->GetDatabase()->findObject(kClassPersistBase, NULL, TRUE, NULL, &parts);
        for (INT_PTR i = 0; i < parts.GetSize(); ++i)
            EXPECT_FALSE(parts.at<CPPersistBase>((int)i)->IsNewObject()) << parts.at<CPPersistBase>((int)i)->GetName();
    }
}

// The comparison comes right before the store: another console's change
// stored while the "currently executing" question is up is asked about
// too. No stores nothing; Yes stores this window's batch.
TEST_F(BatchDocTest, AChangeStoredElsewhereWhileTheStopQuestionIsUpIsAskedAbout)
{
    long aID = 0;
    TestBatchDoc* doc = SavedBatchWithAStep(&aID);
    ASSERT_FALSE(doc->IsModified());
    const long id = doc->GetID();
    auto storedDescription = [&] {
        CNeoLock lock;
        ConsoleDatabase scratch;
        m_connection.GetObjectByID(scratch.get(), kClassBatch, id);
        CNeoRef<CPPersistBase> step(CPPersistBase::FindByID(scratch.get(), kClassProcessExe, aID));
        return step ? std::string(step->GetDescription()) : std::string("(none)");
    };
    const std::string executing = "The batch job is currently executing. Stop the batch job as save anyway?";
    const std::string changed = "The batch job \"" + std::string(doc->GetTitle()) + "\" was changed on the server";
    for (int answer : { IDNO, IDYES })
    {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        const DWORD start = GetTickCount();
        while (m_connection.GetBatchStatus(id) != kBatchIdle && GetTickCount() - start < WaitBound(kRunWait))
            Sleep(50);
        // No agent takes the step: the run waits on it.
        ASSERT_EQ(kDone, m_connection.SetBatchStatus(id, kBatchExecuting));
        ASSERT_EQ(kBatchExecuting, m_connection.GetBatchStatus(id));
        doc->SetModifiedFlag(TRUE);
        g_messages.clear();
        g_onBox = [&](const std::string& text) {
            if (text != executing)
                return answer;
            EXPECT_EQ(0, RunSecondClient("describe " + std::to_string(kClassBatch) + " " + std::to_string(id) + " " +
                                         std::to_string(aID) + " elsewhere"));
            return IDYES;
        };
        doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
        ASSERT_EQ(2u, g_messages.size());
        EXPECT_EQ(executing, g_messages[0]);
        EXPECT_EQ(0u, g_messages[1].find(changed)) << g_messages[1];
        EXPECT_EQ(answer == IDNO, !!doc->IsModified());
        EXPECT_EQ(answer == IDNO ? "elsewhere" : "", storedDescription());
    }
}

// The diagram keys of a description (Describe), each part's once, in
// order; parts with no node or link (-1) are left out.
std::vector<long> KeysOf(const std::vector<std::string>& described)
{
    std::vector<long> keys;
    for (const std::string& line : described)
    {
        // "class name key parent": the name may hold blanks.
        const size_t parent = line.rfind(' ');
        const size_t key = line.rfind(' ', parent - 1);
        const long value = atol(line.substr(key + 1, parent - key - 1).c_str());
        if (value > 0)
            keys.push_back(value);
    }
    return keys;
}

// Two windows of one batch each add a step with its link, keyed from the
// batch's counter as each read it. The later save asks about the parts
// stored since, and Yes stores its batch whole: its new parts take keys
// past every key the other window's store gave out (a key names its part in
// the run logs and is never given twice), and its diagram draws each part
// by its key.
TEST_F(BatchDocTest, TwoWindowsOfABatchNeverGiveOutOneKeyTwice)
{
    long aID = 0;
    TestBatchDoc* first = SavedBatchWithAStep(&aID);
    const long id = first->GetID();
    TestBatchDoc* second = OpenBatch(id);
    for (TestBatchDoc* doc : { first, second })
        AddLink(doc, doc->FindObject(kClassProcessExe, aID),
                AddStep(doc, doc == first ? "first's step" : "second's step", "exit 0", 900, -500));
    const std::vector<long> before = KeysOf(ServerImage(id));
    ASSERT_TRUE(second->OnSaveDocument(NULL));
    std::vector<long> givenOut;
    for (long key : KeysOf(ServerImage(id)))
        if (std::find(before.begin(), before.end(), key) == before.end())
            givenOut.push_back(key);
    ASSERT_EQ(2u, givenOut.size()) << "the second window's step and link";

    g_nAnswer = IDYES;
    g_messages.clear();
    ASSERT_TRUE(first->OnSaveDocument(NULL));
    ASSERT_EQ(1u, g_messages.size()) << "asked about the second window's parts";
    const std::vector<std::string> stored = ServerImage(id);
    EXPECT_EQ(Describe(first->GetDatabase()), stored);
    std::vector<long> keys = KeysOf(stored);
    for (long key : givenOut)
        EXPECT_EQ(keys.end(), std::find(keys.begin(), keys.end(), key)) << "key " << key << " named the second window's part";
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys.end(), std::adjacent_find(keys.begin(), keys.end())) << "two parts share a key";
    for (POSITION pos = first->GetFirstObjectPos(); pos != NULL;)
    {
        const long key = first->GetNextObject(pos)->GetUserValue();
        EXPECT_TRUE(key <= 0 || first->FindByDiagramKey(key) != NULL) << "no part has the key " << key;
    }
    EXPECT_EQ(std::vector<std::string>{}, Undrawn(first));
    TestBatchDoc* reopened = OpenBatch(id);
    EXPECT_EQ(std::vector<std::string>{}, Undrawn(reopened));
    EXPECT_EQ(Layout(first), Layout(reopened));
}

// Two consoles save one batch at once, each with a step and a link added:
// this program, and a second run of it in a process of its own (the second
// console, which gets its work from the variable below). The calls of one
// are held between its comparison and its store while the other compares,
// as a busy server holds them; whichever store reaches the server first,
// the server ends with one window's batch whole, every part drawn by the
// stored diagram, or the later save is asked first.
const char kSecondConsoleJob[] = "VANTOREL_SECOND_CONSOLE";

class TwoConsolesTest : public BatchDocTest
{
protected:
    void SetUp() override
    {
        if (getenv(kSecondConsoleJob) == NULL)
        {
            BatchDocTest::SetUp();
            return;
        }
        // The second console uses the first's server.
        gServerConnection = &m_connection;
        SetDocumentNavigator(&m_navigator);
        m_pfnOldBox = AfxSetMessageBoxHandler(AnswerBox);
        g_onBox = nullptr;
        g_messages.clear();
        ASSERT_TRUE(ConnectWithin(m_connection, kStartWait));
    }

    // The second console's work, "<batch> <part> <answer> <held> <waits>":
    // it opens the batch, adds a step with a link from the part, and saves
    // it, answering its questions with <answer>. Its lines: "opened" when
    // <waits> is 1, which then waits for a line on its input before the
    // save; "saving" as the save begins, "compared" between its comparison
    // and its store (when <held> is 1 it then waits for a line on its
    // input), then "saved <result>", "message <text>" for each message and
    // "part <description>" for each object its window holds.
    void RunSecondConsole(const char* job)
    {
        long batchID = 0, partID = 0;
        int held = 0, waits = 0;
        ASSERT_EQ(5, sscanf(job, "%ld %ld %d %d %d", &batchID, &partID, &g_nAnswer, &held, &waits));
        TestBatchDoc* doc = OpenBatch(batchID);
        AddLink(doc, doc->FindObject(kClassProcessExe, partID), AddStep(doc, "second console's step", "exit 0", 300, -900));
        char line[16];
        doc->beforeStore = [&] {
            Say("compared");
            CNeoCriticalRelease release;
            if (held)
                fgets(line, sizeof line, stdin);
        };
        if (waits)
        {
            Say("opened");
            CNeoCriticalRelease release;
            fgets(line, sizeof line, stdin);
        }
        Say("saving");
        const BOOL bSaved = doc->OnSaveDocument(NULL);
        Say("saved " + std::to_string(bSaved));
        for (std::string message : g_messages)
        {
            std::replace(message.begin(), message.end(), '\n', ' ');
            Say("message " + message);
        }
        for (const std::string& line : Describe(doc->GetDatabase()))
            Say("part " + line);
    }
    static void Say(const std::string& line)
    {
        printf("%s\n", line.c_str());
        fflush(stdout);
    }

    // The second console, started with its work; FALSE when it did not start.
    BOOL StartSecondConsole(const std::string& job)
    {
        const ::testing::TestInfo* test = ::testing::UnitTest::GetInstance()->current_test_info();
        char program[MAX_PATH];
        GetModuleFileNameA(NULL, program, MAX_PATH);
        SetEnvironmentVariableA(kSecondConsoleJob, job.c_str());
        const BOOL bStarted = StartWithPipes(std::string("\"") + program + "\" --gtest_filter=" + test->test_suite_name() +
                                                 "." + test->name(),
                                             &m_second, &m_secondInput, &m_secondOutput);
        SetEnvironmentVariableA(kSecondConsoleJob, NULL);
        return bStarted;
    }
    // The next line of the second console that starts with `prefix`; empty
    // when none came within WaitBound(timeoutMs).
    std::string SecondConsoleLine(const std::string& prefix, DWORD timeoutMs)
    {
        return ReadLineFrom(m_secondOutput, m_secondPending, prefix, timeoutMs);
    }
    void TellSecondConsole(const char* line)
    {
        DWORD written = 0;
        WriteFile(m_secondInput, line, (DWORD)strlen(line), &written, NULL);
    }
    // The second console's lines from here to its end.
    std::vector<std::string> FinishSecondConsole()
    {
        std::string output;
        const int exitCode = FinishProgram(m_second, m_secondInput, m_secondOutput, output, WaitBound(120000));
        EXPECT_EQ(0, exitCode) << m_secondPending << output;
        output = m_secondPending + output;
        m_secondPending.clear();
        std::vector<std::string> lines;
        for (size_t at = 0; at < output.size();)
        {
            size_t end = output.find('\n', at);
            if (end == std::string::npos)
                end = output.size();
            lines.push_back(output.substr(at, end - at));
            at = end + 1;
        }
        return lines;
    }

    PROCESS_INFORMATION m_second = {};
    HANDLE m_secondInput = NULL;
    HANDLE m_secondOutput = NULL;
    std::string m_secondPending;
};

TEST_F(TwoConsolesTest, SavingOneBatchAtOnceStoresOneWindowsBatchWholeOrAsksTheLater)
{
    if (const char* job = getenv(kSecondConsoleJob))
    {
        RunSecondConsole(job);
        return;
    }
    // The order in which the stores reach the server, and the second
    // console's answer to a question.
    const struct
    {
        const char* name;
        bool secondStoresFirst;
        int answer;
    } cases[] = {
        { "the second console's store first", true, IDNO },
        { "this console's store first", false, IDYES },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        long aID = 0;
        TestBatchDoc* doc = SavedBatchWithAStep(&aID);
        const long id = doc->GetID();
        AddLink(doc, doc->FindObject(kClassProcessExe, aID), AddStep(doc, "first console's step", "exit 0", 900, -900));
        // This console's calls are held after its comparison until the
        // second console has stored, or has compared and is held in turn;
        // a console that waits for the other's turn does neither, and is
        // given a moment.
        doc->beforeStore = [&] {
            CNeoCriticalRelease release;
            ASSERT_TRUE(StartSecondConsole(std::to_string(id) + " " + std::to_string(aID) + " " + std::to_string(c.answer) +
                                           (c.secondStoresFirst ? " 0" : " 1") + " 0"));
            ASSERT_NE("", SecondConsoleLine("saving", kStartWait));
            SecondConsoleLine(c.secondStoresFirst ? "saved" : "compared", 2000);
        };
        g_messages.clear();
        ASSERT_TRUE(doc->OnSaveDocument(NULL));
        EXPECT_EQ(std::vector<std::string>{}, g_messages) << "the first to compare is asked nothing";
        TellSecondConsole("store\n");
        std::vector<std::string> secondWindow;
        std::vector<std::string> said;
        for (const std::string& line : FinishSecondConsole())
        {
            if (line.compare(0, 5, "part ") == 0)
                secondWindow.push_back(line.substr(5));
            else if (line.compare(0, 6, "saved ") == 0 || line.compare(0, 8, "message ") == 0)
                said.push_back(line);
        }
        const std::string changed = "message The batch job \"" + std::string(doc->GetTitle()) + "\" was changed on the server";
        said.resize(2);
        EXPECT_EQ(c.answer == IDYES ? "saved 1" : "saved 0", said[0]);
        EXPECT_EQ(0u, said[1].find(changed)) << "the later save is asked: " << said[1];

        const std::vector<std::string> stored = ServerImage(id);
        EXPECT_EQ(c.answer == IDYES ? secondWindow : Describe(doc->GetDatabase()), stored) << "one window's batch whole";
        std::vector<long> keys = KeysOf(stored);
        std::sort(keys.begin(), keys.end());
        EXPECT_EQ(keys.end(), std::adjacent_find(keys.begin(), keys.end())) << "two parts share a key";
        EXPECT_EQ(std::vector<std::string>{}, Undrawn(OpenBatch(id))) << "every part drawn";
    }
}

// A batch deleted on the server while both consoles had it open, saved
// from both with Yes to storing it anew, the second console's comparison
// done and its store held when this console compares: this console waits
// for that store, then finds the batch there and is asked as for any change
// elsewhere. Its Yes stores its window's batch whole.
TEST_F(TwoConsolesTest, ABatchDeletedElsewhereIsStoredAnewByOneSaveAndTheOtherIsAsked)
{
    if (const char* job = getenv(kSecondConsoleJob))
    {
        RunSecondConsole(job);
        return;
    }
    long aID = 0;
    TestBatchDoc* doc = SavedBatchWithAStep(&aID);
    const long id = doc->GetID();
    ASSERT_TRUE(StartSecondConsole(std::to_string(id) + " " + std::to_string(aID) + " " + std::to_string(IDYES) + " 1 1"));
    ASSERT_NE("", SecondConsoleLine("opened", kStartWait));
    std::string output;
    ASSERT_EQ(0, RunProgram("\"" + ProgramBesideMe("second_client.exe") + "\" delete " + std::to_string(id), output))
        << output;
    AddLink(doc, doc->FindObject(kClassProcessExe, aID), AddStep(doc, "first console's step", "exit 0", 900, -900));

    // The second console stores once this one has compared, or after a
    // moment in which this one waits for its turn.
    std::atomic<bool> told(false);
    auto letSecondStore = [&] {
        if (!told.exchange(true))
            TellSecondConsole("store\n");
    };
    std::thread later;
    const std::string gone = "The batch job \"" + std::string(doc->GetTitle()) + "\" is no longer on the server";
    g_onBox = [&](const std::string& text) {
        if (text.find(gone) == 0)
        {
            CNeoCriticalRelease release;
            TellSecondConsole("save\n");
            EXPECT_NE("", SecondConsoleLine("compared", kStartWait));
            later = std::thread([&] {
                Sleep(2000);
                letSecondStore();
            });
        }
        return IDYES;
    };
    std::string secondSaved;
    doc->beforeStore = [&] {
        CNeoCriticalRelease release;
        letSecondStore();
        secondSaved = SecondConsoleLine("saved", kStartWait);
    };
    g_messages.clear();
    EXPECT_TRUE(doc->OnSaveDocument(NULL));
    if (later.joinable())
        later.join();
    ASSERT_EQ(2u, g_messages.size()) << ::testing::PrintToString(g_messages);
    EXPECT_EQ(0u, g_messages[0].find(gone)) << g_messages[0];
    EXPECT_EQ(0u, g_messages[1].find("The batch job \"" + std::string(doc->GetTitle()) + "\" was changed on the server"))
        << "asked about the batch the other console stored: " << g_messages[1];
    EXPECT_EQ("saved 1", secondSaved);
    std::vector<std::string> said;
    for (const std::string& line : FinishSecondConsole())
        if (line.compare(0, 8, "message ") == 0)
            said.push_back(line);
    ASSERT_EQ(1u, said.size()) << ::testing::PrintToString(said);
    EXPECT_EQ(0u, said[0].find("message " + gone)) << said[0];

    const std::vector<std::string> stored = ServerImage(id);
    EXPECT_EQ(Describe(doc->GetDatabase()), stored) << "this window's batch whole";
    std::vector<long> keys = KeysOf(stored);
    std::sort(keys.begin(), keys.end());
    EXPECT_EQ(keys.end(), std::adjacent_find(keys.begin(), keys.end())) << "two parts share a key";
    EXPECT_EQ(std::vector<std::string>{}, Undrawn(OpenBatch(id))) << "every part drawn";
}

// A save during which the server restarted, and another console stored a
// change meanwhile: the lock ended with the session, so the store is not
// sent, the work stays and the message says why; the next save compares
// again and asks about the change.
TEST_F(BatchDocTest, ASaveWhoseSessionWasRenewedStoresNothingAndComparesAgainNextTime)
{
    long aID = 0;
    TestBatchDoc* doc = SavedBatchWithAStep(&aID);
    const long id = doc->GetID();
    AddLink(doc, doc->FindObject(kClassProcessExe, aID), AddStep(doc, "first console's step", "exit 0", 900, -900));
    doc->beforeStore = [&] {
        CNeoCriticalRelease release;
        m_server.Kill();
        ASSERT_TRUE(m_server.StartDebug());
        std::string output;
        ASSERT_EQ(0, RunProgram("\"" + ProgramBesideMe("second_client.exe") + "\" addstep " + std::to_string(id) + " " +
                                    std::to_string(aID) + " elsewhere",
                                output))
            << output;
    };
    g_messages.clear();
    EXPECT_FALSE(doc->OnSaveDocument(NULL));
    doc->beforeStore = nullptr;
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_EQ(0u, g_messages[0].find("The batch job could not be stored on the server.")) << g_messages[0];
    EXPECT_NE(std::string::npos, g_messages[0].find("lost and made again")) << g_messages[0];
    EXPECT_TRUE(doc->IsModified());
    const std::vector<std::string> stored = ServerImage(id);
    EXPECT_NE(stored.end(), std::find_if(stored.begin(), stored.end(), [](const std::string& line) {
                  return line.find(" elsewhere ") != std::string::npos;
              })) << "the other console's change stays";

    g_nAnswer = IDNO;
    g_messages.clear();
    EXPECT_FALSE(doc->OnSaveDocument(NULL));
    ASSERT_EQ(1u, g_messages.size());
    EXPECT_EQ(0u, g_messages[0].find("The batch job \"" + std::string(doc->GetTitle()) + "\" was changed on the server"))
        << g_messages[0];
    EXPECT_EQ(stored, ServerImage(id));
}

// The batch document against the stand-in server (tests/console), which
// answers GetObjectByID as a test tells it and counts the stores.
class BatchDocAgainstFakeServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }
    void SetUp() override
    {
        m_pfnOldBox = AfxSetMessageBoxHandler(AnswerBox);
        g_nAnswer = IDOK;
        g_messages.clear();
        gServerConnection = &m_connection;
        ASSERT_TRUE(m_fake.Start());
        ASSERT_EQ(kDone, m_connection.Connect(""));
    }
    void TearDown() override
    {
        if (m_doc != NULL)
        {
            m_doc->DeleteContents();
            delete m_doc;
        }
        m_connection.Disconnect();
        gServerConnection = NULL;
        m_fake.Quit();
        AfxSetMessageBoxHandler(m_pfnOldBox);
    }
    std::string Command(const std::string& line) { return m_fake.Command(line); }
    // The StoreObjects calls the server took.
    long Stores()
    {
        long reads = -1, stores = -1;
        sscanf(Command("counts").c_str(), "counts %ld %ld", &reads, &stores);
        return stores;
    }
    // The image GetObjectByID answers: the batch `id` named `name` with a
    // trigger and a step that may run on an agent, so that it saves with no
    // warning.
    std::string BatchImage(long id, const char* name)
    {
        CNeoLock lock;
        ConsoleDatabase image;
        CFocusDatabases focus(image.get(), image.get());
        auto file = [&](CNeoPersist* created, NeoID objectID, NeoID parent, const char* objectName) {
            CNeoRef<CPPersistBase> object(static_cast<CPPersistBase*>(created));
            object->setID(objectID);
            object->SetParentID(parent);
            object->SetName(objectName);
            image->addObject(object.get(), TRUE, NULL);
        };
        file(CPBatch::Create(), id, 0, name);
        file(CPTriggerDirNotify::Create(), id + 1, id, "watch");
        CPProcessExe* step = static_cast<CPProcessExe*>(CPProcessExe::Create());
        CPAgent agent;
        agent.setID(id + 3);
        step->GetAllowedAgents().Append(&agent);
        file(step, id + 2, id, "step");
        unsigned long length = 0;
        const BYTE* bytes = GetImageBytes(image.get(), &length);
        std::string hex;
        char pair[3];
        for (unsigned long i = 0; i < length; ++i)
        {
            snprintf(pair, sizeof pair, "%02x", bytes[i]);
            hex += pair;
        }
        return hex;
    }

    // The window of the batch "shared" (ID 7) that the server answers with;
    // `m_image` holds that answer.
    void OpenShared()
    {
        m_image = BatchImage(7, "shared");
        ASSERT_EQ("ok", Command("image " + m_image));
        m_doc = new TestBatchDoc;
        m_doc->SetObject(NULL, kClassBatch, 7);
        m_doc->SetTitle("");
        ASSERT_TRUE(m_doc->OnOpenDocument(NULL));
    }

    FakeServer m_fake;
    ServerConnection m_connection;
    AFX_MESSAGEBOX_HANDLER m_pfnOldBox = NULL;
    TestBatchDoc* m_doc = NULL;
    std::string m_image;
};

// A save whose comparison cannot read the batch from the server (refused,
// or given a damaged answer, or kept locked by another client), stores
// nothing, and one whose store the server refuses after the comparison
// stores nothing either: each says why, and the window keeps its work.
TEST_F(BatchDocAgainstFakeServer, ASaveThatCannotCompareOrStoreKeepsTheWorkAndSaysWhy)
{
    OpenShared();
    const std::string notCompared =
        "The batch job \"shared\" could not be stored: it could not be read again from the server first";
    const struct
    {
        const char* name;
        std::vector<std::string> commands;
        std::string message;
        std::string says;
        long stores;  // StoreObjects calls
    } cases[] = {
        { "read refused", { "read 167" }, notCompared, "The object is busy on the server", 0 },
        { "read damaged", { "read 0", "image 00" }, notCompared, "The server's answer could not be read.", 0 },
        { "store refused", { "image " + m_image, "store 112" }, "The batch job could not be stored on the server.",
          "The server's disk is full", 1 },
        { "kept locked elsewhere", { "lock 167" }, notCompared, "The object is busy on the server", 0 },
    };
    // A save waits a moment for another client's turn, then gives up.
    const DWORD wait = SaveTurn::SetWait(200);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        for (const std::string& command : c.commands)
            ASSERT_EQ("ok", Command(command));
        m_doc->SetModifiedFlag(TRUE);
        g_messages.clear();
        const long before = Stores();
        EXPECT_FALSE(m_doc->OnSaveDocument(NULL));
        ASSERT_EQ(1u, g_messages.size());
        EXPECT_EQ(0u, g_messages[0].find(c.message)) << g_messages[0];
        EXPECT_NE(std::string::npos, g_messages[0].find(c.says)) << g_messages[0];
        EXPECT_TRUE(m_doc->IsModified());
        EXPECT_EQ(c.stores, Stores() - before);
    }
    SaveTurn::SetWait(wait);
}

// A save reads the batch once, to compare it with what this window holds
// of it, and then holds what it stored as what the server has.
TEST_F(BatchDocAgainstFakeServer, ASaveReadsTheBatchOnce)
{
    OpenShared();
    ASSERT_EQ("counts 1 0", Command("counts"));
    m_doc->SetModifiedFlag(TRUE);
    EXPECT_TRUE(m_doc->OnSaveDocument(NULL));
    EXPECT_EQ(std::vector<std::string>{}, g_messages);
    EXPECT_EQ("counts 2 1", Command("counts"));
}

TEST_F(BatchDocTest, DamagedDiagramsOpenEmptyOrWithAMessageAndThePartsStay)
{
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start", 500, -100);
    CPProcessExe* a = AddStep(doc, "A", "exit 0", 200, -500);
    CPProcessExe* b = AddStep(doc, "B", "exit 0", 800, -500);
    AddLink(doc, trigger, a);
    AddLink(doc, a, b);
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const long id = doc->GetID();
    Bytes original;
    const std::vector<std::string> parts = ServerImage(id, &original);

    CNeoLock lock;
    ConsoleDatabase scratch;
    ASSERT_EQ(kDone, m_connection.GetObjectByID(scratch.get(), kClassBatch, id));
    CNeoRef<CPPersistBase> found(CPPersistBase::FindByID(scratch.get(), kClassBatch, id));
    CPBatch* stored = static_cast<CPBatch*>(found.get());
    const unsigned seed = MutationSeed();
    srand(seed);
    const int kRuns = 1000;
    int nDrawn = 0, nRefused = 0, nEmpty = 0;
    for (int i = 0; i < kRuns; ++i)
    {
        Bytes bytes = original;
        switch (i % 3)
        {
        case 0: bytes[rand() % bytes.size()] ^= (BYTE)(1 + rand() % 255); break;
        case 1: bytes.resize(rand() % bytes.size()); break;
        default:
        {
            size_t at = rand() % (bytes.size() - 3);
            DWORD value = (DWORD)(rand() % 64);
            memcpy(&bytes[at], &value, sizeof value);
        }
        }
        ENeoBlob blob;
        blob.setBlob(bytes.data(), (unsigned long)bytes.size());
        stored->SetDiagramData(blob);
        stored->setDirty(kNeoChanged);
        ASSERT_EQ(kDone, m_connection.StoreObjects(scratch.get()));

        g_messages.clear();
        TestBatchDoc* opened = new TestBatchDoc;
        opened->SetObject(NULL, kClassBatch, id);
        ASSERT_TRUE(opened->OnOpenDocument(NULL)) << "seed " << seed << " run " << i;
        EXPECT_EQ(parts.size(), Describe(opened->GetDatabase()).size()) << "seed " << seed << " run " << i;
        if (!g_messages.empty())
        {
            EXPECT_EQ(0, opened->GetObjectCount()) << "seed " << seed << " run " << i;
            ++nRefused;
        }
        else if (opened->GetObjectCount() == 0)
            ++nEmpty;
        else
        {
            ++nDrawn;
            Canvas canvas(100, 100);
            for (POSITION pos = opened->GetFirstObjectPos(); pos != NULL;)
                opened->GetNextTopObject(pos)->Draw(canvas.DC());
        }
        opened->DeleteContents();
        delete opened;
    }
    printf("mutated diagram blobs (seed %u): %d drawn, %d empty, %d refused with a message\n", seed, nDrawn, nEmpty,
           nRefused);
    EXPECT_EQ(parts, ServerImage(id)) << "the stored parts are untouched";
}

TEST_F(BatchDocTest, WindowsOpenedFromTheDiagramFollowTheBatch)
{
    FramelessTemplate scripts, schedules;
    SetDocumentTemplate(kClassProcessScript, &scripts);
    SetDocumentTemplate(kClassSchedule, &schedules);
    EmbeddedStandIn::s_closed.clear();

    TestBatchDoc* doc = NewBatch();
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(AddTrigger(doc, "start"));
    CNeoLock lock;
    CNeoRef<CPProcessScript> script(static_cast<CPProcessScript*>(CPProcessScript::Create()));
    script->setID(m_connection.NewObjectID());
    script->SetNewObject(TRUE);
    script->SetName("report");
    script->SetDiagramKey(doc->NextDiagramKey());
    doc->AddStep(script.get());
    CNeoRef<CPSchedule> schedule(trigger->GetSchedule(doc->GetDatabase()));
    const long scheduleID = schedule->getID(), scriptID = script->getID();
    const std::string title = (LPCTSTR)doc->GetTitle();

    doc->OpenScriptStep(script->GetDiagramKey());
    doc->OpenScriptStep(script->GetDiagramKey());  // activates the same window
    doc->OpenSchedule(trigger->GetDiagramKey());
    doc->OpenScriptStep(trigger->GetDiagramKey());  // no script step: nothing
    ASSERT_EQ(2u, EmbeddedStandIn::s_open.size());
    EmbeddedStandIn* scriptWindow = EmbeddedStandIn::s_open[0];
    EmbeddedStandIn* scheduleWindow = EmbeddedStandIn::s_open[1];
    EXPECT_EQ(scriptWindow, doc->GetScriptWindow(scriptID));
    EXPECT_EQ(scheduleWindow, doc->GetScheduleWindow(scheduleID));
    EXPECT_EQ(doc, scriptWindow->GetOwnerBatchDocument());
    const std::string scriptOpen = "open 0 0", scheduleOpen = "open 23 " + std::to_string(scheduleID);
    EXPECT_EQ((std::vector<std::string>{ "attach 1 " + std::to_string(scriptID), "title " + title + " - report", scriptOpen }),
              scriptWindow->calls);
    EXPECT_EQ((std::vector<std::string>{ "attach 1 " + std::to_string(scheduleID), "title " + title + " - start schedule",
                                         scheduleOpen }),
              scheduleWindow->calls);

    // A script step's sheet refreshes its open window instead of the navigator.
    m_navigator.Take();
    doc->OnStepPropertiesChanged(script.get());
    EXPECT_EQ("refresh", scriptWindow->calls.back());
    EXPECT_TRUE(m_navigator.Take().empty());

    // A schedule trigger renamed in its sheet: its schedule copy, which
    // Batch Properties lists, and the caption of its window follow.
    CString name;
    ASSERT_TRUE(doc->RunPartProperties(trigger->GetDiagramKey(), kBatchClassScheduleTrigger, "start", name));
    EXPECT_EQ("title " + title + " - renamed", scheduleWindow->calls.back());
    EXPECT_STREQ("renamed", schedule->GetName());

    // A store binds the windows again to their objects.
    AddStep(doc, "A");
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_EQ("attach 1 " + std::to_string(scriptID), scriptWindow->calls.back());
    EXPECT_EQ("attach 1 " + std::to_string(scheduleID), scheduleWindow->calls.back());

    // Deleting the step closes its window without a question.
    scriptWindow->SetModifiedFlag(TRUE);
    g_messages.clear();
    EXPECT_TRUE(doc->DeleteObject(script->GetDiagramKey()));
    EXPECT_EQ(std::vector<std::string>{ std::to_string(scriptID) }, EmbeddedStandIn::s_closed) << "unmodified";
    EXPECT_EQ(nullptr, doc->GetScriptWindow(scriptID));
    EXPECT_TRUE(g_messages.empty());

    // Closing the batch closes the schedule window through its own close,
    // modified as it is; No keeps the batch as stored.
    g_nAnswer = IDNO;
    doc->OnCloseDocument();
    EXPECT_EQ((std::vector<std::string>{ std::to_string(scriptID), "modified " + std::to_string(scheduleID) }),
              EmbeddedStandIn::s_closed);
    EXPECT_TRUE(EmbeddedStandIn::s_open.empty());
    ForgetDocumentTemplates();
}

TEST_F(BatchDocTest, TheWindowsOfTheBatchAskFirstAndCancelKeepsThemAll)
{
    // The exit and the navigator's delete close the windows opened from the
    // diagram the way the user does: a Cancel keeps that window, and the
    // ones not asked yet, open.
    FramelessTemplate scripts, schedules;
    SetDocumentTemplate(kClassProcessScript, &scripts);
    SetDocumentTemplate(kClassSchedule, &schedules);
    TestBatchDoc* doc = NewBatch();
    CPTriggerSchedule* trigger = static_cast<CPTriggerSchedule*>(AddTrigger(doc, "start"));
    CPProcessScript* script = AddScriptStep(doc, "report", 600, -600);
    CNeoLock lock;
    CNeoRef<CPSchedule> schedule(trigger->GetSchedule(doc->GetDatabase()));
    doc->OpenScriptStep(script->GetDiagramKey());
    doc->OpenSchedule(trigger->GetDiagramKey());
    ASSERT_EQ(2u, EmbeddedStandIn::s_open.size());
    const std::string scheduleID = std::to_string(schedule->getID()), scriptID = std::to_string(script->getID());
    const struct
    {
        const char* what;
        BOOL bCancel;
        BOOL bClosed;
        std::vector<std::string> asked;
        size_t nOpen;
    } cases[] = {
        { "Cancel", TRUE, FALSE, { "kept " + scheduleID }, 2 },
        { "Yes or No", FALSE, TRUE, { "modified " + scheduleID, "modified " + scriptID }, 0 },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.what);
        EmbeddedStandIn::s_cancel = c.bCancel;
        EmbeddedStandIn::s_closed.clear();
        EXPECT_EQ(c.bClosed, doc->CloseDependentWindows());
        EXPECT_EQ(c.asked, EmbeddedStandIn::s_closed);
        EXPECT_EQ(c.nOpen, EmbeddedStandIn::s_open.size());
    }
    EmbeddedStandIn::s_cancel = FALSE;
    EXPECT_EQ(nullptr, doc->GetScriptWindow(script->getID()));
    doc->SetModifiedFlag(FALSE);
    doc->OnCloseDocument();
    ForgetDocumentTemplates();
}

TEST_F(BatchDocTest, TheNavigatorSelectsShowsAndDeletesPartsThroughTheActiveView)
{
    TestBatchDoc* doc = NewBatch();
    CPTriggerItemBase* trigger = AddTrigger(doc, "start");
    CPProcessExe* a = AddStep(doc, "A", "exit 0", 300, -500);
    CPBatchLink* link = AddLink(doc, trigger, a);

    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(DeleteRecordingView);
    context.m_pCurrentDoc = doc;
    CFrameWnd* pFrame = new CFrameWnd;
    ASSERT_TRUE(pFrame->Create(NULL, TEXT("Batch"), WS_OVERLAPPEDWINDOW, CRect(40, 40, 600, 500), NULL, NULL, 0, &context));
    pFrame->InitialUpdateFrame(doc, FALSE);
    auto* pView = static_cast<DeleteRecordingView*>(CWnd::FromHandlePermanent(::GetDlgItem(*pFrame, AFX_IDW_PANE_FIRST)));
    doc->SetActiveView(pView);

    doc->SelectPart(kClassProcessExe, a->getID());
    ASSERT_EQ(1, pView->GetSelection()->GetCount());
    EXPECT_EQ(a->GetDiagramKey(), pView->GetSelection()->GetPrimary()->GetUserValue());

    // Properties of a step through its node, of a trigger too; the
    // document's Properties command acts on steps and links only.
    struct Case
    {
        long classID;
        long id;
        bool byCommand;
        std::vector<std::string> sheets;
        std::string navigator;
    } cases[] = {
        { kClassProcessExe, a->getID(), false, { "32 Process Step Properties" }, "update 32 renamed" },
        { kClassTriggerSchedule, trigger->getID(), false, { "36 Schedule Trigger Properties" }, "update 36 renamed" },
        { kClassProcessExe, a->getID(), true, { "32 Process Step Properties" }, "update 32 renamed" },
        { kClassTriggerSchedule, trigger->getID(), true, {}, "" },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(std::to_string(c.classID) + (c.byCommand ? " by command" : ""));
        doc->sheets.clear();
        m_navigator.Take();
        doc->SetModifiedFlag(FALSE);
        if (c.byCommand)
        {
            m_navigator.selectedClass = c.classID;
            m_navigator.selectedID = c.id;
            doc->OnCmdMsg(ID_BATCH_PROPERTIES, CN_COMMAND, NULL, NULL);
        }
        else
            doc->ShowPartProperties(c.classID, c.id);
        EXPECT_EQ(c.sheets, doc->sheets);
        EXPECT_EQ(c.navigator.empty() ? std::vector<std::string>{} : std::vector<std::string>{ c.navigator },
                  m_navigator.Take());
        EXPECT_EQ(!c.sheets.empty(), !!doc->IsModified()) << "OK marks the batch modified";
    }
    auto* pNode = static_cast<CBatchDiagramNode*>(doc->FindDiagramObject(a));
    EXPECT_EQ(CString("renamed"), pNode->GetLabel()->GetText()) << "the node shows the name the sheet gave";

    DeleteRecordingView::s_deleted.clear();
    doc->DeletePart(kClassBatchLink, link->getID());
    EXPECT_EQ(std::vector<long>{ link->GetDiagramKey() }, DeleteRecordingView::s_deleted)
        << "the part's diagram object alone is selected for the view's Delete";
    pFrame->DestroyWindow();
}

TEST_F(BatchDocTest, TheWarningsDialogPicture)
{
    CStringArray lines;
    for (const char* line : { "The Batch Job doesn't have any triggers.", "", "The following Batch Steps don't have any Agents",
                              "\tCopy the order files", "\tReport" })
        lines.Add(line);
    CBatchWarningsDialog dialog(lines);
    ASSERT_TRUE(dialog.Create(IDD_BATCH_WARNINGS));
    dialog.ShowWindow(SW_SHOWNOACTIVATE);
    SettleWindows();
    EXPECT_EQ(5, (int)dialog.SendDlgItemMessage(IDC_BATCH_WARNING_LIST, LB_GETCOUNT, 0, 0));
    EXPECT_FALSE(Picture::OfWindow(dialog.m_hWnd).SavePng("batch_warnings").empty());
    dialog.DestroyWindow();
}

TEST_F(BatchDocTest, TheDemoBatchOpensAsItsDiagram)
{
    BatchClient client;
    ASSERT_TRUE(client.Connect(kStartWait));
    BatchPlan plan = DrawnThreeStepPlan("demo", 3);
    long status = -1;
    const NeoID id = client.StoreBatch(plan, client.LocalAgentID(), &status);
    ASSERT_NE(0, id) << status;
    client.Disconnect();

    TestBatchDoc* doc = OpenBatch(id);
    std::map<std::string, int> kinds;  // node and link kinds by stored class
    int nConditional = 0;
    for (POSITION pos = doc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = doc->GetNextTopObject(pos);
        if (pObject->GetUserValue() == -1)
            continue;  // a link's label
        CPPersistBase* part = doc->FindByDiagramKey(pObject->GetUserValue());
        ASSERT_NE(nullptr, part) << pObject->GetUserValue();
        kinds[std::string(pObject->GetRuntimeClass()->m_lpszClassName) + " " + std::to_string(part->getClassID())]++;
        CNeoFoundObjects conditions;
        FindChildren(doc->GetDatabase(), kClassBatchLinkItem, part->getID(), TRUE, &conditions);
        nConditional += conditions.GetSize() != 0;
    }
    EXPECT_EQ((std::map<std::string, int>{ { "CBatchProcNode 32", 3 }, { "CBatchTriggerNode 36", 1 }, { "CGoLabeledLink 38", 3 } }),
              kinds);
    EXPECT_EQ(2, nConditional);

    CCreateContext context;
    context.m_pNewViewClass = RUNTIME_CLASS(CGoGridView);
    context.m_pCurrentDoc = doc;
    CFrameWnd* pFrame = new CFrameWnd;
    ASSERT_TRUE(pFrame->Create(NULL, TEXT("demo"), WS_OVERLAPPEDWINDOW, CRect(20, 20, 700, 560), NULL, NULL, 0, &context));
    pFrame->InitialUpdateFrame(doc, FALSE);
    pFrame->ShowWindow(SW_SHOWNOACTIVATE);
    SettleWindows();
    EXPECT_FALSE(Picture::OfWindow(pFrame->m_hWnd).SavePng("batch_demo_diagram").empty());
    pFrame->DestroyWindow();
}
}  // namespace
