// Schedule windows against a real zqserver (and zqagent for the run): a
// standalone schedule saved and opened again, a failed save, a window
// embedded in a stand-in batch document, the schedule trigger sheet, and a
// batch that a once period made in the wizard starts in the minute the
// view showed.
#include <schedules/sched_doc.h>
#include <schedules/sched_wizard.h>
#include <schedules/schedule_properties.h>
#include <schedules/schedule_view.h>

#include <console/server_connection.h>

#include <model/batch.h>
#include <model/clock.h>
#include <model/triggers.h>

#include <batch_client.h>
#include <frame_fixture.h>
#include <gui_test_app.h>
#include <picture.h>
#include <piped_program.h>
#include <processes.h>
#include <shown_menu.h>
#include <user_input.h>

#include "against_server.h"
#include "console_windows.h"
#include "zqserver_copy.h"

#include "../../console/schedules/res/schedules_resources.h"

#include <gtest/gtest.h>

#include <locale.h>
#include <time.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

GuiTestApp g_app(TEXT("Schedule Window Tests"));

namespace
{
const DWORD kStartWait = 30000;
const long kScheduleType = 23;
const UINT kScheduleTemplateID = 151;

std::vector<std::string> g_messages;
int g_answer = IDYES;
int Answer(LPCTSTR text, UINT)
{
    g_messages.push_back(text);
    return g_answer;
}

// How the next wizard run goes: fills the pages of the modeless wizard and
// answers whether it reached Finish.
std::function<bool(CSchedWizard&)> g_driveWizard;

// The schedule view with its wizard driven by the test instead of a modal
// loop.
class DrivenScheduleView : public CScheduleView
{
    DECLARE_DYNCREATE(DrivenScheduleView)
protected:
    INT_PTR RunWizard(CSchedWizard& wizard) override
    {
        if (!g_driveWizard || !wizard.Create())
            return IDCANCEL;
        SettleWindows();
        const bool finished = g_driveWizard(wizard);
        wizard.DestroyWindow();
        return finished ? ID_WIZFINISH : IDCANCEL;
    }
};
IMPLEMENT_DYNCREATE(DrivenScheduleView, CScheduleView)

// A batch document as the schedule window sees its owner: a database of
// its own, and what the window told it.
class OwnerDoc : public CDocumentBase, public EmbeddingOwner
{
    DECLARE_DYNCREATE(OwnerDoc)
public:
    void ForgetScriptDocument(CDocumentBase*) override {}
    void ForgetScheduleDocument(CDocumentBase* window) override { forgotten.push_back(window); }
    void AddPendingDelete(CPPersistBase* object) override { pendingDeletes.push_back(object->getID()); }
    std::vector<CDocumentBase*> forgotten;
    std::vector<NeoID> pendingDeletes;
};
IMPLEMENT_DYNCREATE(OwnerDoc, CDocumentBase)

void Next(CSchedWizard& wizard)
{
    wizard.PressButton(PSBTN_NEXT);
    SettleWindows();
}

// Greeting and Occur of a new period: its name and occurrence index.
void EnterNameAndOccurrence(CSchedWizard& wizard, const char* name, int occurrence)
{
    wizard.GetActivePage()->SetDlgItemText(IDC_PERIOD_NAME, name);
    SettleWindows();
    Next(wizard);
    wizard.GetActivePage()->SendDlgItemMessage(IDC_OCCURRENCE, CB_SETCURSEL, occurrence, 0);
    Next(wizard);
}

// A period of each kind the view shows, made as the wizard makes them.
CPScheduleItem* MakePeriod(const char* name, long type, bool inclusive = true)
{
    CPScheduleItem* period = static_cast<CPScheduleItem*>(CPScheduleItem::Create());
    period->SetName(name);
    ScheduleEvaluator& record = period->GetEvaluator();
    unsigned char minutes[8] = {}, hours[3] = {}, days[46] = {};
    ScheduleEvaluator::SetBit(minutes, 30);
    ScheduleEvaluator::SetBit(hours, 8);
    ScheduleEvaluator::SetBit(days, 1);
    switch (type) {
    case kScheduleOnce:
        record.SetOnce(time(NULL) + 3 * 86400);
        break;
    case kScheduleHourly:
        record.SetHourly(minutes, 0);
        break;
    case kScheduleDaily:
        record.SetDaily(minutes, 0, hours, 0);
        break;
    case kScheduleWeekly:
        record.SetWeekly(minutes, 0, hours, 0, days, 0);
        break;
    case kScheduleMonthly:
        record.SetMonthly(minutes, 0, hours, 0, days, 1, 1);
        break;
    }
    record.m_including = inclusive ? 1 : 0;
    return period;
}

class ScheduleWindows : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }

    void SetUp() override
    {
        // Day and month names as the C locale has them.
        setlocale(LC_TIME, "C");
        g_messages.clear();
        g_answer = IDYES;
        AfxSetMessageBoxHandler(Answer);
        ASSERT_TRUE(StartServerAndConnect(m_server, m_connection, kStartWait));
        ASSERT_TRUE(MakeFrameWindow(m_main, new CMDIFrameWnd, [](CMDIFrameWnd* pMain) {
            return pMain->Create(NULL, TEXT("Schedules"), WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 620, 360));
        }));
        g_app.m_pMainWnd = m_main;
        m_template = new CMultiDocTemplate(kScheduleTemplateID, RUNTIME_CLASS(CSchedFormDoc),
                                           RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(DrivenScheduleView));
        g_app.AddDocTemplate(m_template);
        SetDocumentTemplate(kScheduleType, m_template);
    }
    void TearDown() override
    {
        g_driveWizard = nullptr;
        CloseConsoleWindows(m_main, m_connection, m_server);
    }

    // A new schedule window, as New Schedule opens one.
    CSchedFormDoc* NewSchedule(const char* title)
    {
        CSchedFormDoc* doc = static_cast<CSchedFormDoc*>(m_template->OpenDocumentFile(NULL));
        if (doc) {
            doc->SetTitle(title);
            RegisterDocument(doc, kScheduleType, -1);
        }
        return doc;
    }
    // The window of a stored schedule, as the navigator opens it.
    CSchedFormDoc* OpenSchedule(NeoID id)
    {
        CSchedFormDoc* doc = static_cast<CSchedFormDoc*>(m_template->CreateNewDocument());
        doc->SetObject(NULL, kScheduleType, id);
        if (!doc->OnOpenDocument(NULL)) {
            delete doc;
            return NULL;
        }
        CFrameWnd* frame = m_template->CreateNewFrame(doc, NULL);
        m_template->InitialUpdateFrame(frame, doc);
        return doc;
    }
    // The window of a schedule in the owner's database, as the batch
    // diagram opens it.
    CSchedFormDoc* OpenEmbedded(OwnerDoc& owner, NeoID id, const char* title)
    {
        CSchedFormDoc* doc = static_cast<CSchedFormDoc*>(m_template->OpenDocumentFile(NULL));
        if (!doc)
            return NULL;
        doc->SetOwnerBatchDocument(&owner);
        doc->AttachEmbedded(TRUE, id);
        doc->SetTitle(title);
        doc->SetObject(NULL, kScheduleType, id);
        doc->OnOpenDocument(NULL);
        return doc;
    }
    static CScheduleView* ViewOf(CDocument* doc)
    {
        POSITION at = doc->GetFirstViewPosition();
        return static_cast<CScheduleView*>(doc->GetNextView(at));
    }
    // "name|next occurrence|occurs" of each row.
    static std::vector<std::string> Rows(CDocument* doc)
    {
        CListCtrl& list = ViewOf(doc)->GetListCtrl();
        std::vector<std::string> rows;
        for (int row = 0; row < list.GetItemCount(); ++row)
            rows.push_back(std::string(list.GetItemText(row, 1)) + "|" +
                           (const char*)list.GetItemText(row, 2) + "|" +
                           (const char*)list.GetItemText(row, 3));
        return rows;
    }
    static std::vector<std::string> Names(CSchedFormDoc* doc)
    {
        std::vector<std::string> names;
        for (int i = 0, n = doc->CollectItems(); i < n; ++i)
            names.push_back((const char*)doc->GetItem(i)->GetName());
        return names;
    }
    static void SelectRow(CDocument* doc, int row)
    {
        CListCtrl& list = ViewOf(doc)->GetListCtrl();
        for (int i = 0; i < list.GetItemCount(); ++i)
            list.SetItemState(i, i == row ? LVIS_SELECTED : 0, LVIS_SELECTED);
    }
    static void Command(CDocument* doc, UINT id) { ViewOf(doc)->SendMessage(WM_COMMAND, id); }

    ZqserverCopy m_server;
    ServerConnection m_connection;
    // The batch document of embedded windows, which outlives them.
    OwnerDoc m_owner;
    CMDIFrameWnd* m_main = NULL;
    CMultiDocTemplate* m_template = NULL;
};

// Five periods made in a standalone window show their rows, are saved and
// come back from the server in a window opened on the stored schedule.
TEST_F(ScheduleWindows, SavedPeriodsComeBackFromTheServer)
{
    CSchedFormDoc* doc = NewSchedule("Weekdays");
    ASSERT_TRUE(doc != NULL);
    const struct {
        const char* name;
        long type;
        bool inclusive;
    } periods[] = {
        {"release", kScheduleOnce, true},   {"poll", kScheduleHourly, true},
        {"nightly", kScheduleDaily, true},  {"weekly report", kScheduleWeekly, true},
        {"month start", kScheduleMonthly, false},
    };
    std::vector<std::string> expected;
    for (const auto& p : periods) {
        CPScheduleItem* period = MakePeriod(p.name, p.type, p.inclusive);
        expected.push_back(std::string(p.name) + "|" + (const char*)period->GetEvaluator().GetNextRunText() +
                           "|" + period->GetEvaluator().GetTypeName());
        doc->AddItem(period);
        doc->UpdateAllViews(NULL, kHintAppend, period);
    }
    EXPECT_EQ(Rows(doc), expected);
    ViewOf(doc)->GetParentFrame()->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN);
    SettleWindows();
    EXPECT_FALSE(Picture::OfWindow(m_main->m_hWnd).SavePng("schedule_view_five_periods").empty());

    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(g_messages.empty());
    const NeoID id = doc->GetObjectID();
    EXPECT_EQ(doc->GetID(), id) << "the document takes the stored schedule's ID";
    EXPECT_EQ(Rows(doc), expected) << "rows of the schedule read back";

    CSchedFormDoc* reopened = OpenSchedule(id);
    ASSERT_TRUE(reopened != NULL);
    EXPECT_STREQ(reopened->GetSchedule()->GetName(), "Weekdays");
    EXPECT_EQ(Rows(reopened), expected);
    for (int i = 0, n = reopened->CollectItems(); i < n; ++i) {
        EXPECT_EQ(reopened->GetItem(i)->GetRunInstance(), 1);
        EXPECT_FALSE(reopened->GetItem(i)->IsNewObject()) << "the server has it";
    }
    EXPECT_TRUE(OpenSchedule(id + 1000) == NULL) << "a schedule the server does not have";
}

// A stored period deleted is deleted on the server with the next save; a
// period deleted before it ever reached the server sends nothing.
TEST_F(ScheduleWindows, DeletingSendsOnlyPeriodsTheServerHas)
{
    CSchedFormDoc* doc = NewSchedule("Deletions");
    for (const char* name : {"first", "second", "third"})
        doc->AddItem(MakePeriod(name, kScheduleDaily));
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const NeoID id = doc->GetObjectID();

    CPScheduleItem* fresh = MakePeriod("fresh", kScheduleHourly);
    doc->AddItem(fresh);
    EXPECT_TRUE(fresh->IsNewObject());
    EXPECT_EQ(fresh->GetRunInstance(), 1);
    doc->UpdateAllViews(NULL, kHintRebuild);
    ASSERT_EQ(Rows(doc).size(), 4u);
    g_answer = IDYES;
    SelectRow(doc, 3);
    Command(doc, ID_DELETE_PERIOD);
    EXPECT_EQ(g_messages, std::vector<std::string>{"Are you sure you want to delete this Schedule Period?"});
    EXPECT_EQ(doc->GetRemovedIDs().GetSize(), 0) << "the new period never reached the server";

    g_messages.clear();
    SelectRow(doc, 1);
    ViewOf(doc)->GetListCtrl().SetItemState(2, LVIS_SELECTED, LVIS_SELECTED);
    g_answer = IDNO;
    Command(doc, ID_DELETE_PERIOD);
    EXPECT_EQ(g_messages, std::vector<std::string>{"Are you sure you want to delete selected Schedule Periods?"});
    EXPECT_EQ(Rows(doc).size(), 3u) << "No keeps the rows";
    g_answer = IDYES;
    Command(doc, ID_DELETE_PERIOD);
    EXPECT_EQ(Rows(doc).size(), 1u);
    EXPECT_EQ(doc->GetRemovedIDs().GetSize(), 2);
    EXPECT_TRUE(doc->IsModified());
    g_messages.clear();
    SelectRow(doc, -1);
    Command(doc, ID_DELETE_PERIOD);
    EXPECT_TRUE(g_messages.empty()) << "nothing selected: nothing to ask";
    EXPECT_EQ(Rows(doc).size(), 1u);

    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_EQ(doc->GetRemovedIDs().GetSize(), 0);
    CSchedFormDoc* reopened = OpenSchedule(id);
    ASSERT_TRUE(reopened != NULL);
    EXPECT_EQ(Names(reopened), std::vector<std::string>{"first"});
}

// A row shows its period as the row was made until the next rebuild, also
// once the period is deleted and its memory given to other periods.
TEST_F(ScheduleWindows, RowsOutliveTheirPeriodsUntilTheNextRebuild)
{
    CSchedFormDoc* doc = NewSchedule("Outlived");
    for (const char* name : {"first", "second", "third"})
        doc->AddItem(MakePeriod(name, kScheduleDaily));
    doc->UpdateAllViews(NULL, kHintRebuild);
    std::vector<std::string> made;
    for (int i = 0, n = doc->CollectItems(); i < n; ++i) {
        ScheduleEvaluator& record = doc->GetItem(i)->GetEvaluator();
        made.push_back(std::string(doc->GetItem(i)->GetName()) + "|" + (const char*)record.GetNextRunText() + "|" +
                       record.GetTypeName());
    }
    while (doc->CollectItems() > 0)
        doc->DeleteItem(doc->GetItem(0));
    for (const char* name : {"later", "later still", "last"})
        doc->AddItem(MakePeriod(name, kScheduleOnce));

    EXPECT_EQ(Rows(doc), made) << "the rows are read first after the deletion";
    ViewOf(doc)->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
    doc->UpdateAllViews(NULL, kHintRebuild);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"later", "later still", "last"}));
    ASSERT_EQ(Rows(doc).size(), 3u);
    EXPECT_EQ(Rows(doc)[2].substr(0, 5), "last|");
}

// A save the server does not take says so and keeps the document modified
// with its deletions; nothing is lost for the next save.
TEST_F(ScheduleWindows, AFailedSaveKeepsTheDocumentModified)
{
    CSchedFormDoc* doc = NewSchedule("Unsaved");
    doc->AddItem(MakePeriod("kept", kScheduleDaily));
    doc->AddItem(MakePeriod("gone", kScheduleDaily));
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    doc->CollectItems();
    doc->DeleteItem(doc->GetItem(1));
    ASSERT_EQ(doc->GetRemovedIDs().GetSize(), 1);

    m_server.Kill();
    g_messages.clear();
    EXPECT_FALSE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_EQ(doc->GetRemovedIDs().GetSize(), 1) << "the deletion waits for the next save";
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].find("The Schedule \"Unsaved\" could not be stored"), 0u) << g_messages[0];
    EXPECT_NE(g_messages[0].find("cannot be reached"), std::string::npos) << "said in words: " << g_messages[0];
    EXPECT_EQ(Names(doc), std::vector<std::string>{"kept"});
}

// A schedule another console deleted after this window read it: the save
// says so and asks first. No stores nothing and keeps the window modified;
// Yes stores it again with its periods.
TEST_F(ScheduleWindows, ASaveOfAScheduleDeletedOnTheServerAsksFirst)
{
    CSchedFormDoc* doc = NewSchedule("Gone");
    doc->AddItem(MakePeriod("first", kScheduleDaily));
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const long id = doc->GetObjectID();
    ASSERT_EQ(m_connection.DeleteObjects(1, &id), 0);
    doc->AddItem(MakePeriod("second", kScheduleHourly));
    doc->SetModifiedFlag(TRUE);
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        g_messages.clear();
        g_answer = answer;
        EXPECT_EQ(doc->OnSaveDocument(NULL), answer == IDYES);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].find("The Schedule \"Gone\" is no longer on the server"), 0u) << g_messages[0];
        EXPECT_EQ(doc->IsModified(), answer == IDNO);
    }
    CSchedFormDoc* reopened = OpenSchedule(id);
    ASSERT_TRUE(reopened != NULL);
    EXPECT_EQ(Names(reopened), (std::vector<std::string>{"first", "second"}));
}

// Another console stored the schedule after this window read it (it
// described a period): the save says so and asks first. No stores nothing
// and keeps the window modified; Yes stores this window's schedule over it.
TEST_F(ScheduleWindows, ASaveOverAnotherConsolesChangesAsksFirst)
{
    CSchedFormDoc* doc = NewSchedule("Shared");
    doc->AddItem(MakePeriod("first", kScheduleDaily));
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const long id = doc->GetObjectID();
    ASSERT_EQ(doc->CollectItems(), 1);
    const long periodID = doc->GetItem(0)->getID();
    ASSERT_EQ(0, RunSecondClient("describe 23 " + std::to_string(id) + " " + std::to_string(periodID) +
                                 " elsewhere"));
    doc->AddItem(MakePeriod("second", kScheduleHourly));
    doc->SetModifiedFlag(TRUE);
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        g_messages.clear();
        g_answer = answer;
        doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
        ASSERT_EQ(g_messages.size(), 1u);
        EXPECT_EQ(g_messages[0].find("The Schedule \"Shared\" was changed on the server"), 0u) << g_messages[0];
        EXPECT_EQ(doc->IsModified(), answer == IDNO);
        CSchedFormDoc* stored = OpenSchedule(id);
        ASSERT_TRUE(stored != NULL);
        ASSERT_EQ(stored->CollectItems(), answer == IDNO ? 1 : 2);
        EXPECT_STREQ(stored->GetItem(0)->GetDescription(), answer == IDNO ? "elsewhere" : "");
        stored->OnCloseDocument();
    }
    g_messages.clear();
    doc->SetModifiedFlag(TRUE);
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
    EXPECT_TRUE(g_messages.empty()) << "this window's own store is no one else's change";
}

// Another console added a period after this window read the schedule. Yes
// to "changed on the server" stores this window's schedule whole, and says
// so: the period added there goes.
TEST_F(ScheduleWindows, YesStoresThisWindowsScheduleWholeAndAPeriodAddedElsewhereGoes)
{
    CSchedFormDoc* doc = NewSchedule("Shared");
    doc->AddItem(MakePeriod("first", kScheduleDaily));
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const long id = doc->GetObjectID();
    ASSERT_EQ(0, RunSecondClient("addperiod " + std::to_string(id) + " \"added elsewhere\""));
    doc->AddItem(MakePeriod("second", kScheduleHourly));
    doc->SetModifiedFlag(TRUE);
    g_messages.clear();
    g_answer = IDYES;
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].find("The Schedule \"Shared\" was changed on the server"), 0u) << g_messages[0];
    EXPECT_NE(g_messages[0].find("It is stored whole: the part added there since this window read it (\"added "
                                 "elsewhere\") is deleted."),
              std::string::npos)
        << g_messages[0];
    EXPECT_FALSE(doc->IsModified());
    CSchedFormDoc* stored = OpenSchedule(id);
    ASSERT_TRUE(stored != NULL);
    EXPECT_EQ(Names(stored), (std::vector<std::string>{"first", "second"}));
    stored->OnCloseDocument();
}

// Nothing is stored without an ID from the server. With the server gone, a
// new window opens without its schedule's ID and a period made in the
// wizard is refused in words; once the server is back, a period is added
// and the first save gives the schedule its ID, and its periods with it.
TEST_F(ScheduleWindows, NothingIsStoredWithoutAnIDFromTheServer)
{
    m_server.Kill();
    CSchedFormDoc* doc = NewSchedule("Offline");
    ASSERT_TRUE(doc != NULL);
    EXPECT_EQ(doc->GetObjectID(), 0);
    g_driveWizard = [](CSchedWizard&) { return true; };
    g_messages.clear();
    Command(doc, ID_NEW_PERIOD);
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].find("The server did not give an ID for the new Schedule Period."), 0u) << g_messages[0];
    EXPECT_NE(g_messages[0].find("cannot be reached"), std::string::npos) << g_messages[0];
    EXPECT_TRUE(Rows(doc).empty());
    EXPECT_TRUE(Names(doc).empty());
    g_messages.clear();
    EXPECT_FALSE(doc->OnSaveDocument(NULL));
    ASSERT_EQ(g_messages.size(), 1u);
    EXPECT_EQ(g_messages[0].find("The Schedule \"Offline\" could not be saved"), 0u) << g_messages[0];

    ASSERT_TRUE(m_server.StartDebug());
    ASSERT_TRUE(ConnectWithin(m_connection, kStartWait));
    g_messages.clear();
    Command(doc, ID_NEW_PERIOD);
    EXPECT_EQ(Rows(doc).size(), 1u);
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    const NeoID id = doc->GetObjectID();
    ASSERT_NE(id, 0);
    CSchedFormDoc* reopened = OpenSchedule(id);
    ASSERT_TRUE(reopened != NULL);
    EXPECT_STREQ(reopened->GetSchedule()->GetName(), "Offline");
    EXPECT_EQ(Names(reopened).size(), 1u);
}

// Embedded in a batch document: a save moves the snapshot and hands the
// deleted stored periods to the owner; No puts the schedule and its periods
// back as the last save left them.
TEST_F(ScheduleWindows, EmbeddedNoRestoresTheLastSave)
{
    OwnerDoc& owner = m_owner;
    ASSERT_TRUE(owner.OnNewDocument());
    CNeoDatabase* batchDatabase = owner.GetDatabase();
    NeoID scheduleID = 0;
    std::vector<NeoID> storedIDs;
    {
        CNeoLock lock;
        CNeoRef<CPSchedule> schedule(static_cast<CPSchedule*>(CPSchedule::Create()));
        schedule->setID(gServerConnection->NewObjectID());
        schedule->SetName("copy");
        schedule->SetDescription("opened");
        schedule->SetRunInstance(1);
        batchDatabase->addObject(schedule.get(), TRUE, NULL);
        scheduleID = schedule->getID();
        for (const char* name : {"a", "b", "c"}) {
            CNeoRef<CPScheduleItem> item(MakePeriod(name, kScheduleDaily));
            item->setID(gServerConnection->NewObjectID());
            item->SetParentID(scheduleID);
            item->SetRunInstance(1);
            batchDatabase->addObject(item.get(), TRUE, NULL);
            storedIDs.push_back(item->getID());
        }
    }
    CSchedFormDoc* doc = OpenEmbedded(owner, scheduleID, "Batch 1 - start");
    ASSERT_TRUE(doc != NULL);
    EXPECT_TRUE(doc->IsEmbedded());
    EXPECT_EQ(doc->GetDatabase(), batchDatabase);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"a", "b", "c"}));
    EXPECT_FALSE(doc->IsModified());

    // First save: b (stored) and a new period deleted; the description changed.
    doc->AddItem(MakePeriod("new", kScheduleHourly));
    doc->CollectItems();
    doc->DeleteItem(doc->GetItem(3));
    doc->CollectItems();
    doc->DeleteItem(doc->GetItem(1));
    doc->GetSchedule()->SetDescription("first save");
    owner.SetModifiedFlag(FALSE);
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_FALSE(doc->IsModified());
    EXPECT_TRUE(owner.IsModified()) << "the batch stores everything";
    EXPECT_EQ(owner.pendingDeletes, std::vector<NeoID>{storedIDs[1]});

    // Then c deleted, a renamed, a period added and the description changed
    // again; No on closing.
    doc->CollectItems();
    doc->DeleteItem(doc->GetItem(1));
    doc->GetItem(0)->SetName("renamed");
    doc->AddItem(MakePeriod("late", kScheduleHourly));
    doc->GetSchedule()->SetDescription("after the save");
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"renamed", "late"}));
    g_answer = IDNO;
    CDocumentBase* closed = doc;
    doc->OnCloseDocument();
    EXPECT_EQ(g_messages, std::vector<std::string>{"Save changes to Batch 1 - start"});
    EXPECT_EQ(owner.forgotten, std::vector<CDocumentBase*>{closed});
    EXPECT_EQ(owner.pendingDeletes, std::vector<NeoID>{storedIDs[1]}) << "No sends nothing";

    CNeoLock lock;
    CNeoRef<CPPersistBase> schedule(CPPersistBase::FindByID(batchDatabase, kClassSchedule, scheduleID));
    ASSERT_TRUE(schedule);
    EXPECT_STREQ(schedule->GetDescription(), "first save") << "the snapshot of the last save";
    CNeoFoundObjects items;
    FindChildren(batchDatabase, kClassScheduleItem, scheduleID, TRUE, &items);
    std::vector<std::string> names;
    for (int i = 0; i < items.GetSize(); ++i)
        names.push_back((const char*)items.at<CPScheduleItem>(i)->GetName());
    EXPECT_EQ(names, (std::vector<std::string>{"a", "c"}))
        << "c comes back, a has its name again, late goes, b stays deleted";
}

// Properties edits the period of the row last clicked, through a copy:
// Cancel leaves it, Finish writes it.
TEST_F(ScheduleWindows, PropertiesEditsTheRowLastClicked)
{
    CSchedFormDoc* doc = NewSchedule("Edits");
    doc->AddItem(MakePeriod("first", kScheduleDaily));
    doc->AddItem(MakePeriod("second", kScheduleDaily));
    doc->UpdateAllViews(NULL, kHintRebuild);
    doc->SetModifiedFlag(FALSE);
    CScheduleView* view = ViewOf(doc);
    int runs = 0;
    g_driveWizard = [&](CSchedWizard& wizard) {
        ++runs;
        EXPECT_TRUE(wizard.IsEditing());
        wizard.GetActivePage()->SetDlgItemText(IDC_PERIOD_NAME, "renamed");
        Next(wizard);
        return runs == 2;
    };
    Command(doc, ID_PERIOD_PROPERTIES);
    EXPECT_EQ(runs, 0) << "no row was clicked";

    CRect second;
    view->GetListCtrl().GetItemRect(1, &second, LVIR_BOUNDS);
    view->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(second.left + 60, second.CenterPoint().y));
    view->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(second.left + 60, second.CenterPoint().y));
    SettleWindows();
    ASSERT_EQ(view->GetLastClickedRow(), 1);
    SelectRow(doc, 0);
    Command(doc, ID_PERIOD_PROPERTIES);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"first", "second"})) << "Cancel";
    EXPECT_FALSE(doc->IsModified());
    Command(doc, ID_PERIOD_PROPERTIES);
    EXPECT_EQ(Names(doc), (std::vector<std::string>{"first", "renamed"}));
    EXPECT_TRUE(doc->IsModified());
}

// Shift+F10 and the context-menu key pop up the list's menu at the selected
// row, which Properties then edits, or at the top-left with no row selected.
TEST_F(ScheduleWindows, TheContextMenuKeysPopUpTheMenuAtTheSelectedRow)
{
    CSchedFormDoc* doc = NewSchedule("Keys");
    doc->AddItem(MakePeriod("first", kScheduleDaily));
    doc->AddItem(MakePeriod("second", kScheduleDaily));
    doc->UpdateAllViews(NULL, kHintRebuild);
    CScheduleView* view = ViewOf(doc);
    CListCtrl& list = view->GetListCtrl();
    m_main->SetForegroundWindow();
    view->SetFocus();
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == m_main->m_hWnd; }));
    const struct {
        const char* name;
        std::vector<WORD> keys;
        int row;
    } cases[] = {
        {"Shift+F10 on the second row", {VK_SHIFT, VK_F10}, 1},
        {"the context-menu key on no row", {VK_APPS}, -1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        SelectRow(doc, c.row);
        CPoint expected(0, 0);
        if (c.row >= 0) {
            list.SetItemState(c.row, LVIS_FOCUSED, LVIS_FOCUSED);
            CRect label;
            list.GetItemRect(c.row, &label, LVIR_LABEL);
            expected = label.CenterPoint();
        }
        view->ClientToScreen(&expected);
        const ShownMenu& shown = MenuShownBy(m_main->m_hWnd, [&] { PressKeys(c.keys); });
        ASSERT_FALSE(shown.items.empty()) << "no menu came";
        EXPECT_EQ("&New Schedule Period", shown.items[0]);
        EXPECT_EQ(expected, CPoint(shown.rect.left, shown.rect.top));
        EXPECT_EQ(c.row, view->GetLastClickedRow());
    }
}

// Select All needs rows; Properties and Delete Period a selected row. The
// Delete key deletes the selection, F5 shows the periods again.
TEST_F(ScheduleWindows, CommandsFollowTheRowsAndTheSelection)
{
    struct Probe : CCmdUI {
        void Enable(BOOL bOn) override { enabled = bOn; }
        BOOL enabled = -1;
    };
    auto enabled = [](CScheduleView* view, UINT id) {
        Probe probe;
        probe.m_nID = id;
        probe.DoUpdate(view, FALSE);
        return probe.enabled == TRUE;
    };
    CSchedFormDoc* doc = NewSchedule("Commands");
    CScheduleView* view = ViewOf(doc);
    const UINT commands[] = {ID_SELECT_ALL_PERIODS, ID_PERIOD_PROPERTIES, ID_DELETE_PERIOD};
    const struct {
        const char* state;
        int rows;
        int selected;
        bool expected[3];
    } cases[] = {
        {"no rows", 0, -1, {false, false, false}},
        {"rows, none selected", 2, -1, {true, false, false}},
        {"one selected", 2, 0, {true, true, true}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.state);
        while (doc->CollectItems() < c.rows)
            doc->AddItem(MakePeriod("period", kScheduleDaily));
        doc->UpdateAllViews(NULL, kHintRebuild);
        SelectRow(doc, c.selected);
        for (int i = 0; i < 3; ++i)
            EXPECT_EQ(enabled(view, commands[i]), c.expected[i]) << commands[i];
    }
    g_answer = IDYES;
    view->SendMessage(WM_KEYDOWN, VK_DELETE, 0);
    EXPECT_EQ(Rows(doc).size(), 1u);
    doc->AddItem(MakePeriod("added", kScheduleHourly));
    ASSERT_EQ(Rows(doc).size(), 1u) << "the view shows it on the next refresh";
    view->SendMessage(WM_KEYDOWN, VK_F5, 0);
    EXPECT_EQ(Rows(doc).size(), 2u);
}

time_t g_clock;
time_t TestClock()
{
    return g_clock;
}
// The model's clock reads g_clock while it lives.
struct TestClockSet {
    TestClockSet() { SetClock(TestClock); }
    ~TestClockSet() { SetClock(NULL); }
};

bool SamePixels(const Picture& a, const Picture& b)
{
    if (a.Width() != b.Width() || a.Height() != b.Height())
        return false;
    for (int y = 0; y < a.Height(); ++y)
        for (int x = 0; x < a.Width(); ++x)
            if (a.At(x, y) != b.At(x, y))
                return false;
    return true;
}

// A window left open shows each period's next occurrence as of the minute
// on the clock: once the minute turns, the rows on the screen change by
// themselves, the hourly period on to its next hour and the once period,
// its minute gone (the batch ran), to its end.
TEST_F(ScheduleWindows, NextOccurrencesFollowTheClock)
{
    struct tm at = {};
    at.tm_year = 2024 - 1900;
    at.tm_mon = 4;
    at.tm_mday = 14;
    at.tm_hour = 10;
    at.tm_min = 30;
    at.tm_isdst = -1;
    const time_t run = mktime(&at);
    auto Shown = [](time_t t) {
        char text[64];
        strftime(text, sizeof text, "%a  %x  %H:%M", localtime(&t));
        return std::string(text);
    };
    TestClockSet clock;
    g_clock = run - 40;
    CSchedFormDoc* doc = NewSchedule("Clock");
    ASSERT_TRUE(doc != NULL);
    doc->AddItem(MakePeriod("poll", kScheduleHourly));
    CPScheduleItem* once = MakePeriod("release", kScheduleOnce);
    once->GetEvaluator().SetOnce(run);
    doc->AddItem(once);
    doc->UpdateAllViews(NULL, kHintRebuild);
    SettleWindows();
    ASSERT_EQ(Rows(doc), (std::vector<std::string>{"poll|" + Shown(run) + "|Hourly", "release|" + Shown(run) + "|Once"}));
    HWND hList = ViewOf(doc)->m_hWnd;
    const Picture before = Picture::AsShown(hList);

    g_clock = run + 60;
    EXPECT_TRUE(SettleUntil([&] { return !SamePixels(Picture::AsShown(hList), before); }, 3000))
        << "the rows still show the minute gone";
    SettleWindows();
    EXPECT_FALSE(Picture::AsShown(hList).SavePng("schedule_view_next_minute").empty());
    EXPECT_EQ(Rows(doc), (std::vector<std::string>{"poll|" + Shown(run + 3600) + "|Hourly",
                                                   "release|" + Shown(run) + "(Duration has ended)|Once"}));

    // A row drawn after the minute turns, before the timer looks, keeps the
    // timer from missing the turn: the other rows change all the same.
    const Picture ended = Picture::AsShown(hList);
    g_clock = run + 3600 + 60;
    ::SendMessage(hList, LVM_REDRAWITEMS, 1, 1);
    ::UpdateWindow(hList);
    ASSERT_TRUE(SamePixels(Picture::AsShown(hList), ended)) << "the ended row draws as it was";
    EXPECT_TRUE(SettleUntil([&] { return !SamePixels(Picture::AsShown(hList), ended); }, 3000))
        << "the hourly row still shows the hour gone";
    EXPECT_EQ(Rows(doc), (std::vector<std::string>{"poll|" + Shown(run + 7200) + "|Hourly",
                                                   "release|" + Shown(run) + "(Duration has ended)|Once"}));
}

// A thread timer's procedure: presses OK on the modal trigger sheet once it
// is shown.
void CALLBACK PressOkOfTriggerSheet(HWND, UINT, UINT_PTR id, DWORD)
{
    if (HWND sheet = ::FindWindow(NULL, "Schedule Trigger Properties")) {
        ::KillTimer(NULL, id);
        ::SendMessage(sheet, PSM_PRESSBUTTON, PSBTN_OK, 0);
    }
}

// The trigger sheet shows the trigger's name, description and queue option
// and writes them on OK; Cancel leaves the trigger as it was.
TEST_F(ScheduleWindows, TheTriggerSheetWritesOnOkOnly)
{
    CNeoRef<CPTriggerSchedule> trigger(static_cast<CPTriggerSchedule*>(CPTriggerSchedule::Create()));
    trigger->SetName("nightly");
    trigger->SetDescription("Starts the nightly run.");
    for (int button : {PSBTN_CANCEL, PSBTN_OK}) {
        CScheduleProperties sheet("Schedule Trigger Properties", m_main);
        sheet.SetSheetContext(trigger.get());
        ASSERT_TRUE(sheet.Create(m_main));
        SettleWindows();
        CWnd* page = sheet.GetActivePage();
        CString text;
        page->GetDlgItemText(IDC_TRIGGER_NAME, text);
        EXPECT_STREQ(text, "nightly");
        page->GetDlgItemText(IDC_DESCRIPTION, text);
        EXPECT_STREQ(text, "Starts the nightly run.");
        EXPECT_FALSE(page->IsDlgButtonChecked(IDC_EXECUTE_NOW));
        if (button == PSBTN_OK) {
            EXPECT_FALSE(Picture::OfWindow(sheet.m_hWnd).SavePng("schedule_trigger_sheet").empty());
        }
        page->SetDlgItemText(IDC_TRIGGER_NAME, "hourly");
        page->CheckDlgButton(IDC_EXECUTE_NOW, BST_CHECKED);
        sheet.PressButton(button);
        SettleWindows();
        if (::IsWindow(sheet.m_hWnd))
            sheet.DestroyWindow();
        EXPECT_STREQ(trigger->GetName(), button == PSBTN_OK ? "hourly" : "nightly");
        EXPECT_EQ(trigger->GetExecuteNow() != 0, button == PSBTN_OK);
    }
    EXPECT_STREQ(trigger->GetDescription(), "Starts the nightly run.");

    // Run modally for a batch document, whose OK marks it modified.
    OwnerDoc& batch = m_owner;
    ASSERT_TRUE(batch.OnNewDocument());
    batch.SetModifiedFlag(FALSE);
    ::SetTimer(NULL, 0, 300, PressOkOfTriggerSheet);
    EXPECT_TRUE(RunScheduleTriggerSheet(&batch, trigger.get(), "Schedule Trigger Properties", m_main));
    EXPECT_TRUE(batch.IsModified());
}

// The end-to-end run: a batch whose schedule trigger's copy gets a once
// period, entered in the wizard for a minute about to come, runs its step on zqagent
// in the minute the view shows.
TEST_F(ScheduleWindows, AOncePeriodFromTheWizardStartsTheBatchInTheMinuteShown)
{
    PipedProgram agent(ProgramBesideMe("zqagent.exe"), "-debug");
    ASSERT_TRUE(agent.Start(kListeningLine, kStartWait));
    // The batch, stored with the system tests' client in a session of its own.
    m_connection.Disconnect();
    NeoID batchID = 0;
    BatchClient client;
    {
        ASSERT_TRUE(client.Connect(kStartWait));
        NeoID agentID = 0;
        for (DWORD start = GetTickCount(); (agentID = client.LocalAgentID()) == 0 &&
                                           GetTickCount() - start < kStartWait;)
            Sleep(200);
        ASSERT_NE(agentID, 0);
        BatchPlan plan{"scheduled", {{"step", "exit 7", "", ""}}, {{"go", -1, 0, -1, 0}}};
        long status = -1;
        batchID = client.StoreBatch(plan, agentID, &status);
        ASSERT_NE(batchID, 0) << status;
        client.Disconnect();
    }
    ASSERT_TRUE(ConnectWithin(m_connection, kStartWait));

    // The batch document's part: the trigger gets a new schedule copy.
    OwnerDoc& batch = m_owner;
    ASSERT_TRUE(batch.OnNewDocument());
    ASSERT_EQ(m_connection.GetObjectByID(batch.GetDatabase(), kClassBatch, batchID), 0);
    NeoID scheduleID = 0;
    {
        CNeoLock lock;
        CNeoFoundObjects triggers;
        FindChildren(batch.GetDatabase(), kClassTriggerSchedule, batchID, TRUE, &triggers);
        ASSERT_EQ(triggers.GetSize(), 1);
        CPTriggerSchedule* trigger = triggers.at<CPTriggerSchedule>(0);
        ASSERT_TRUE(trigger->CreateNewSchedule("start", ""));
        trigger->OnAttach(batch.GetDatabase());
        trigger->setDirty(2);
        scheduleID = trigger->GetScheduleID();
    }
    CSchedFormDoc* doc = OpenEmbedded(batch, scheduleID, "scheduled - start");
    ASSERT_TRUE(doc != NULL);

    // The first whole minute at least kLeadTime ahead: time enough to enter,
    // save, store and queue it before it comes.
    const time_t kLeadTime = 25;
    const time_t once = (time(NULL) + kLeadTime + 59) / 60 * 60;
    g_driveWizard = [&](CSchedWizard& wizard) {
        EnterNameAndOccurrence(wizard, "soon", 0);
        if (wizard.GetActivePage() != &wizard.m_once)
            return false;
        wizard.m_once.m_date.SetDateTime(COleDateTime(once));
        Next(wizard);
        return wizard.GetActivePage() == &wizard.m_finish;
    };
    Command(doc, ID_NEW_PERIOD);
    ASSERT_EQ(Rows(doc).size(), 1u) << "the wizard reached Finish";
    EXPECT_TRUE(g_messages.empty()) << g_messages.front();
    const std::string shown = (const char*)ViewOf(doc)->GetListCtrl().GetItemText(0, 2);
    char expected[64];
    strftime(expected, sizeof expected, "%a  %x  %H:%M", localtime(&once));
    EXPECT_EQ(shown, expected);

    // Saved into the batch, and the batch stored and queued.
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(batch.IsModified());
    ASSERT_EQ(m_connection.StoreObjects(batch.GetDatabase()), 0);
    ASSERT_EQ(m_connection.SetBatchStatus(batchID, kBatchQueued), 0);

    // It starts in the minute shown.
    std::string started;
    for (DWORD start = GetTickCount(); started.empty() && GetTickCount() - start < 200000; Sleep(100)) {
        if (m_connection.GetBatchStatus(batchID) == kBatchExecuting) {
            time_t now = time(NULL);
            char minute[64];
            strftime(minute, sizeof minute, "%a  %x  %H:%M", localtime(&now));
            started = minute;
        }
    }
    EXPECT_EQ(started, shown);
    g_app.CloseAllDocuments(TRUE);
    m_connection.Disconnect();
    ASSERT_TRUE(client.Connect(kStartWait));
    ASSERT_TRUE(client.WaitForRunEnd(batchID, 1, kBatchQueued, 60000));
    std::vector<LoggedItem> log = client.LastRunLog(batchID);
    auto step = std::find_if(log.begin(), log.end(), [](const LoggedItem& item) {
        return item.classID == kClassBatchLogItemProcess && item.name == "step";
    });
    ASSERT_TRUE(step != log.end());
    EXPECT_TRUE(step->ended);
    EXPECT_EQ(step->exitCode, 7u) << "the step ran on zqagent";
    client.Disconnect();
    agent.Kill();
}
}  // namespace
