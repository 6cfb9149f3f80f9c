// The run-log window on the log of a real run (zqserver and zqagent run as
// programs): the list of runs, the read-only diagram, what clicks on it
// show in the two panes, the log items behind them, the instances column
// that comes and goes, each property row's own text, mutated diagrams and a
// picture; and a log of two runs, whose window shows the selected run.
#include "run_fixture.h"

#include <batch/batch_nodes.h>
#include <model/run_log.h>
#include <server/transfer_records.h>

#include <frame_fixture.h>
#include <mutation_seed.h>
#include <picture.h>
#include <user_input.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cstdlib>
#include <functional>
#include <set>

namespace
{
// The text the properties pane shows when there is no item for what was asked.
const char* const kNoProperties = "No properties exist for this object";

// Shared by every RunLog test: the suite's single run, started once in SetUpTestSuite.
LoopedRun* g_run = NULL;

class RunLog : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        // A failure is stored, not asserted, so that each test's SetUp reports it.
        g_run = new LoopedRun;
        std::string failure;
        if (!g_run->Start(failure))
            s_failure = failure.empty() ? "the run failed" : failure;
    }
    static void TearDownTestSuite()
    {
        // Both programs' output is printed only when some test failed.
        if (::testing::UnitTest::GetInstance()->Failed())
            printf("%s\n", g_run->Printed().c_str());
        g_run->Stop();
        delete g_run;
        g_run = NULL;
    }
    void SetUp() override { ASSERT_TRUE(s_failure.empty()) << s_failure; }

    static std::string s_failure;
};
std::string RunLog::s_failure;

// The time as zqadmin shows it on this machine, whose locale is US English.
std::string UsTime(const COleDateTime& time)
{
    SYSTEMTIME st;
    VariantTimeToSystemTime(time.m_dt, &st);
    char text[64];
    // Hour 0 shows as 12 AM, 12 as 12 PM and 13 as 1 PM.
    int hour = st.wHour % 12 == 0 ? 12 : st.wHour % 12;
    sprintf(text, "%d/%d/%d %d:%02d:%02d %s", st.wMonth, st.wDay, st.wYear, hour, st.wMinute, st.wSecond,
            st.wHour < 12 ? "AM" : "PM");
    return text;
}

// A windowless view that keeps the run-log hints the document sends, as
// "hint key instance".
class HintRecorder : public CView
{
public:
    void OnDraw(CDC*) override {}
    void OnUpdate(CView*, LPARAM lHint, CObject* pHint) override
    {
        // Hints below kHintLoadRun, or without a CLogHint, are not kept. A kept hint reads, for
        // example, "101 2 1": hint 101, key 2 (ping), instance 1.
        if (lHint < kHintLoadRun || pHint == NULL)
            return;
        const CLogHint* pLog = static_cast<CLogHint*>(pHint);
        hints.push_back(std::to_string(lHint) + " " + std::to_string(pLog->m_nKey) + " " +
                        std::to_string(pLog->m_nInstance));
    }
    std::vector<std::string> hints;
};

CPoint Centre(CGoObject* pObject)
{
    return pObject->GetSpotLocation(kGoSpotCenter);
}

// A list's column titles as its header shows them: "&&" is an "&", a lone
// "&" marks the next letter and is not shown.
std::vector<std::string> ShownTitles(CListCtrl& list)
{
    HWND hHeader = (HWND)list.SendMessage(LVM_GETHEADER);
    std::vector<std::string> titles;
    const int count = (int)::SendMessage(hHeader, HDM_GETITEMCOUNT, 0, 0);
    // Each title is read into 64 chars, so a longer title is cut short.
    for (int column = 0; column < count; ++column) {
        char text[64] = "";
        HDITEM item = {};
        item.mask = HDI_TEXT;
        item.pszText = text;
        item.cchTextMax = sizeof text;
        ::SendMessage(hHeader, HDM_GETITEM, column, (LPARAM)&item);
        std::string shown;
        for (const char* c = text; *c; ++c) {
            // On an "&" the next char is taken as shown: "&&" gives "&" and "&I" gives "I". A
            // trailing lone "&" ends the title.
            if (*c == '&' && *++c == '\0')
                break;
            shown += *c;
        }
        titles.push_back(shown);
    }
    return titles;
}

// The run's instance numbers of a step, as the instances pane lists them.
std::vector<std::string> InstanceTexts(long stepKey)
{
    std::vector<std::string> texts;
    for (long instance : g_run->Instances(stepKey))
        texts.push_back(std::to_string(instance));
    return texts;
}

bool InstancesShown(RunLogWindow& window)
{
    // The pane counts as shown only when the lower splitter has both columns and the pane is
    // visible.
    return window.frame->GetLowerSplitter().GetColumnCount() == 2 && window.instances->IsWindowVisible();
}

TEST_F(RunLog, TheWindowListsTheRunsAndShowsTheFirstRunsDiagramReadOnly)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    CListCtrl& runs = window.runs->GetListCtrl();
    ASSERT_EQ(1, runs.GetItemCount());
    ASSERT_TRUE(window.doc->GetCurrentLog() != NULL);
    CPBatchLog* pLog = window.doc->GetCurrentLog();
    // One row: the run number and the start time in the US format that UsTime builds. Its item
    // data is the log's ID.
    EXPECT_EQ(std::vector<std::string>{"1 | " + UsTime(pLog->GetStartTime())}, RunLogWindow::Rows(runs));
    EXPECT_EQ((DWORD_PTR)g_run->LogID(), runs.GetItemData(0));
    EXPECT_EQ((UINT)LVIS_SELECTED, runs.GetItemState(0, LVIS_SELECTED));
    // Both lists show an "&" in this title, so their headers must escape it as "&&" for
    // ShownTitles to read it this way.
    const std::vector<std::string> kTimeTitles = {"Instance", "Date & Time"};
    EXPECT_EQ(kTimeTitles, ShownTitles(runs));
    EXPECT_EQ(kTimeTitles, ShownTitles(window.instances->GetList()));

    // The run's diagram: three nodes, three links with their labels, all
    // fixed in place; nodes answer no right click, links show no menu.
    int nodes = 0, links = 0;
    for (POSITION pos = window.doc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = window.doc->GetNextObject(pos);
        EXPECT_FALSE(pObject->IsMovable());
        EXPECT_FALSE(pObject->IsResizable());
        if (auto* pNode = DYNAMIC_DOWNCAST(CBatchDiagramNode, pObject))
        {
            nodes++;
            EXPECT_TRUE(pNode->IsReadOnly());
        }
        if (auto* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject))
        {
            links++;
            EXPECT_FALSE(pLink->IsSelectable());
        }
    }
    EXPECT_EQ(3, nodes);
    EXPECT_EQ(3, links);
    // The read-only view makes no link between objects.
    EXPECT_TRUE(window.diagram->CreateLink(NULL, NULL) == NULL);
    EXPECT_FALSE(window.doc->IsModified()) << "a run's window has nothing to save";

    // Below: the log's own properties, without the instances column.
    EXPECT_EQ("Batch Properties", std::string(window.properties->GetCaption()));
    EXPECT_FALSE(InstancesShown(window));
    std::vector<std::string> rows = RunLogWindow::Rows(window.properties->GetList());
    ASSERT_FALSE(rows.empty());
    EXPECT_EQ("Name | looper", rows[0]);
}

// Each click names what it hit; the panes follow.
TEST_F(RunLog, ClicksOnTheDiagramShowTheItemsOfWhatTheyHit)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    HintRecorder recorder;
    // Added as an extra view, the recorder receives every hint the document sends to its views.
    window.doc->AddView(&recorder);
    struct Case
    {
        const char* what;
        long key;
        CRuntimeClass* pClass;
        std::vector<std::string> hints;
        const char* caption;
        bool instancesShown;
        std::vector<std::string> instances;
    };
    // The step's expected numbers come from the server's own counts, which can start above 1; each
    // link's pane is expected to list 1, 2 and 3.
    const std::vector<std::string> kThreeRounds = {"1", "2", "3"};
    const Case kCases[] = {
        {"a step's icon", kKeyPing, RUNTIME_CLASS(CBatchProcNode), {"106 2 -1", "101 2 1"}, "Process Properties", true, InstanceTexts(kKeyPing)},
        {"a link", kKeyPingToPong, RUNTIME_CLASS(CGoLabeledLink), {"105 5 -1", "101 5 1"}, "Link Properties", true, kThreeRounds},
        {"a link's label", kKeyPongToPing, RUNTIME_CLASS(CGoLinkText), {"105 6 -1", "101 6 1"}, "Link Properties", true, kThreeRounds},
        {"a trigger", kKeyTrigger, RUNTIME_CLASS(CBatchTriggerNode), {"101 1 -1"}, "Trigger Properties", false, {}},
        {"empty space", 0, NULL, {"101 0 -1"}, "Batch Properties", false, {}},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        // This point lies far from every object, so the click hits empty space; it is kept when
        // there is no class to find.
        CPoint at(1500, -1500);  // far from every object
        if (c.pClass != NULL)
        {
            CGoObject* pObject = window.Find(c.key, c.pClass);
            ASSERT_TRUE(pObject != NULL);
            at = Centre(pObject);
            // For a link, the click goes to the midpoint of the segment between its points 1 and
            // 2, so that it lands on the line itself and not just inside its bounds.
            if (auto* pLink = DYNAMIC_DOWNCAST(CGoLabeledLink, pObject))
                at = pLink->GetPoint(1) + CSize((pLink->GetPoint(2).x - pLink->GetPoint(1).x) / 2,
                                                (pLink->GetPoint(2).y - pLink->GetPoint(1).y) / 2);
        }
        recorder.hints.clear();
        window.Click(at);
        // A pane's own hint, sent while it handles the click's, arrives
        // first: the order is not compared.
        std::sort(recorder.hints.begin(), recorder.hints.end());
        std::vector<std::string> expected = c.hints;
        std::sort(expected.begin(), expected.end());
        EXPECT_EQ(expected, recorder.hints);
        EXPECT_EQ(c.caption, std::string(window.properties->GetCaption()));
        EXPECT_EQ(c.instancesShown, InstancesShown(window));
        if (!c.instancesShown)
            continue;
        std::vector<std::string> numbers;
        CListCtrl& list = window.instances->GetList();
        for (int row = 0; row < list.GetItemCount(); ++row)
            numbers.push_back((const char*)list.GetItemText(row, 0));
        EXPECT_EQ(c.instances, numbers);
        // Each time the pane is shown, its first row is selected.
        EXPECT_EQ((UINT)LVIS_SELECTED, list.GetItemState(0, LVIS_SELECTED));
        EXPECT_EQ("Instances", std::string(window.instances->GetCaption()));
    }
    window.doc->RemoveView(&recorder);

    // A run shown again (as when another run is picked) leaves nothing of the
    // old diagram selected: the next click used to end the console.
    window.Click(Centre(window.Find(kKeyPing, RUNTIME_CLASS(CBatchProcNode))));
    // Kept only to report how much the click selected before the run was shown again.
    const int nSelectedBefore = window.diagram->GetSelection()->GetCount();
    window.doc->ShowRunDiagram(window.doc->GetCurrentLog());
    EXPECT_EQ(0, window.diagram->GetSelection()->GetCount()) << nSelectedBefore << " selected before";
    // One more click, after the diagram was shown again.
    window.Click(CPoint(1500, -1500));
}

// Window > New Window opens a second frame that shows the run as the
// document holds it: the runs listed with the shown one selected, its
// diagram, and the run log's own properties; the first frame keeps the step
// it showed. The two frames are told apart by their titles.
TEST_F(RunLog, NewWindowShowsTheRunsAndTheLogsProperties)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    window.Click(Centre(window.Find(kKeyPing, RUNTIME_CLASS(CBatchProcNode))));
    ASSERT_EQ("Process Properties", std::string(window.properties->GetCaption()));
    const std::vector<std::string> runs = RunLogWindow::Rows(window.runs->GetListCtrl());
    // Clicks empty space to read the log's own properties, then clicks ping again so the first
    // frame shows the process.
    const std::vector<std::string> logProperties = [&] {
        window.Click(CPoint(1500, -1500));
        std::vector<std::string> rows = RunLogWindow::Rows(window.properties->GetList());
        window.Click(Centre(window.Find(kKeyPing, RUNTIME_CLASS(CBatchProcNode))));
        return rows;
    }();

    CMDIFrameWnd* pMain = static_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // Sent through the main frame, as the menu command is; the new frame becomes the active MDI
    // child.
    pMain->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    SettleWindows();
    auto* pSecond = DYNAMIC_DOWNCAST(CBatchLogFrame, pMain->MDIGetActive());
    ASSERT_TRUE(pSecond != NULL && pSecond != window.frame);
    auto* pRuns = static_cast<CBatchLogListView*>(pSecond->GetUpperSplitter().GetPane(0, 0));
    CLogBatchView* pProperties = NULL;
    // The second frame's properties view is found among the document's views by its parent frame.
    for (POSITION pos = window.doc->GetFirstViewPosition(); pos != NULL;)
        if (auto* pView = DYNAMIC_DOWNCAST(CLogBatchView, window.doc->GetNextView(pos)))
            if (pView->GetParentFrame() == pSecond)
                pProperties = pView;
    ASSERT_TRUE(pProperties != NULL);
    EXPECT_FALSE(Picture::OfWindow(pMain->m_hWnd).SavePng("runlog_new_window").empty());

    CListCtrl& list = pRuns->GetListCtrl();
    EXPECT_EQ(runs, RunLogWindow::Rows(list));
    ASSERT_EQ(1, list.GetItemCount());
    EXPECT_EQ((DWORD_PTR)g_run->LogID(), list.GetItemData(0));
    EXPECT_EQ((UINT)LVIS_SELECTED, list.GetItemState(0, LVIS_SELECTED));
    EXPECT_EQ("Batch Properties", std::string(pProperties->GetCaption()));
    EXPECT_EQ(logProperties, RunLogWindow::Rows(pProperties->GetList()));
    EXPECT_EQ("Process Properties", std::string(window.properties->GetCaption())) << "the first frame keeps its step";
    CString first, second;
    window.frame->GetWindowText(first);
    pSecond->GetWindowText(second);
    // With two frames on one document, MFC appends ":1" and ":2" to the document's title.
    EXPECT_EQ("looper:1", std::string(first));
    EXPECT_EQ("looper:2", std::string(second));
}

TEST_F(RunLog, LogItemsAreFoundByDiagramKeyAndInstance)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    struct Case
    {
        const char* what;
        long key;
        long instance;
        NeoClassID classID;  // 0: none
        long counter;
    };
    // A step's numbers are the server's dispatch counts, a link's the times
    // it was followed.
    const std::vector<long> ping = g_run->Instances(kKeyPing), pong = g_run->Instances(kKeyPong);
    // Each step has one item for each round.
    ASSERT_EQ((size_t)kLoopRounds, ping.size());
    ASSERT_EQ((size_t)kLoopRounds, pong.size());
    // Instance -1 gives a step's first item, and a number past the last gives the last. Key 77
    // belongs to no part and gives NULL. For key 0, only the class is checked.
    const Case kCases[] = {
        {"key 0 is the log", 0, -1, kClassBatchLog, 0},
        {"instance -1 is the first", kKeyPing, -1, kClassBatchLogItemProcess, ping.front()},
        {"an instance", kKeyPong, pong[1], kClassBatchLogItemProcess, pong[1]},
        {"a link's instance", kKeyPongToPing, 3, kClassBatchLogItemLink, 3},
        {"a missing instance gives the last", kKeyPing, ping.back() + 1, kClassBatchLogItemProcess, ping.back()},
        {"the trigger", kKeyTrigger, -1, kClassBatchLogItemTrigger, 0},
        {"a key without items", 77, -1, 0, 0},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        CPBatchLogItemBase* pItem = window.doc->GetLogItem(c.key, c.instance);
        if (c.classID == 0)
        {
            EXPECT_TRUE(pItem == NULL);
            continue;
        }
        ASSERT_TRUE(pItem != NULL);
        EXPECT_EQ(c.classID, pItem->getClassID());
        if (c.key != 0)
        {
            EXPECT_EQ(c.key, pItem->GetLoggedDiagramKey());
            EXPECT_EQ(c.counter, (long)pItem->GetCounter());
        }
    }
    // Key 0 gives the current log object itself, not one of its items.
    EXPECT_TRUE(window.doc->GetLogItem(0, -1) == window.doc->GetCurrentLog());
}

TEST_F(RunLog, TheInstancesColumnComesBackWithItsWidthAndItsPaneIds)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    CLogSplitter& lower = window.frame->GetLowerSplitter();
    const CPoint step = Centre(window.Find(kKeyPing, RUNTIME_CLASS(CBatchProcNode)));
    const CPoint trigger = Centre(window.Find(kKeyTrigger, RUNTIME_CLASS(CBatchTriggerNode)));

    window.Click(step);
    ASSERT_TRUE(InstancesShown(window));
    int cx, cxMin;
    lower.GetColumnInfo(0, cx, cxMin);
    // The instances column's width when it first appears.
    EXPECT_EQ(185, cx);
    // The user widens the column.
    lower.SetColumnInfo(0, 240, 0);
    lower.RecalcLayout();

    // Two hide-and-show rounds show that the widened width survives each time, not just once.
    for (int round = 0; round < 2; ++round)
    {
        SCOPED_TRACE(round);
        window.Click(trigger);
        EXPECT_FALSE(InstancesShown(window));
        EXPECT_EQ(lower.IdFromRowCol(0, 0), window.properties->GetDlgCtrlID()) << "the properties fill the row";
        // While hidden, the instances pane keeps the ID of column 2, past the splitter's two
        // columns.
        EXPECT_EQ(lower.IdFromRowCol(0, 2), window.instances->GetDlgCtrlID()) << "parked past the two columns";
        window.Click(step);
        EXPECT_TRUE(InstancesShown(window));
        EXPECT_EQ(lower.IdFromRowCol(0, 0), window.instances->GetDlgCtrlID());
        EXPECT_EQ(lower.IdFromRowCol(0, 1), window.properties->GetDlgCtrlID());
        lower.GetColumnInfo(0, cx, cxMin);
        EXPECT_EQ(240, cx);
        CRect pane;
        window.instances->GetWindowRect(&pane);
        EXPECT_EQ(240, pane.Width());
    }
    // Showing a shown column, or hiding the last one shown, changes nothing.
    lower.ShowColumn(0);
    EXPECT_EQ(2, lower.GetColumnCount());
    lower.HideColumn(0);
    lower.HideColumn(0);
    EXPECT_EQ(1, lower.GetColumnCount());
    EXPECT_EQ(lower.IdFromRowCol(0, 0), window.properties->GetDlgCtrlID());
}

// Every row of an item opens the text of its own property; rows with an
// empty name are not listed.
TEST_F(RunLog, EachPropertyRowOpensItsOwnText)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    // Static, so the capture-free lambda passed as the viewer can reach it.
    static std::vector<std::string> s_opened;
    s_opened.clear();
    SetPropertyTextViewer([](CWnd*, LPCTSTR lpszName, LPCTSTR lpszText) {
        s_opened.push_back(std::string(lpszName) + ": " + lpszText);
    });
    struct Case
    {
        const char* what;
        long key;
        long instance;
    };
    const Case kCases[] = {
        {"a step", kKeyPing, 2},
        {"a link", kKeyPingToPong, 1},
        {"a trigger, with hidden rows", kKeyTrigger, -1},
        {"the log", 0, -1},
    };
    for (const Case& c : kCases)
    {
        SCOPED_TRACE(c.what);
        window.properties->ShowItem(c.key, c.instance);
        CPBatchLogItemBase* pItem = window.doc->GetLogItem(c.key, c.instance);
        ASSERT_TRUE(pItem != NULL);
        std::vector<std::string> named;
        for (int index = 0; index < pItem->GetRowCount(); ++index)
        {
            CString name, value;
            pItem->GetRow(index, name, value);
            if (!name.IsEmpty())
                named.push_back(std::string(name) + " | " + (const char*)value);
        }
        // The trigger must have fewer named rows than rows, because some of its rows have empty
        // names. Any other item only needs no more named rows than rows.
        EXPECT_LT(named.size(), (size_t)pItem->GetRowCount() + (c.key == kKeyTrigger ? 0 : 1));
        EXPECT_EQ(named, RunLogWindow::Rows(window.properties->GetList()));
        for (int row = 0; row < (int)named.size(); ++row)
        {
            s_opened.clear();
            // Each row must open exactly its own name and text, or nothing when the item's text
            // for that name is empty.
            window.properties->OpenRow(row);
            CString name = window.properties->GetList().GetItemText(row, 0), text;
            pItem->GetRowText(name, text);
            EXPECT_EQ(text.IsEmpty() ? std::vector<std::string>{}
                                     : std::vector<std::string>{std::string(name) + ": " + (const char*)text},
                      s_opened)
                << (const char*)name;
        }
    }
    // The step's output is opened whole, over its lines.
    window.properties->ShowItem(kKeyPing, 1);
    s_opened.clear();
    std::vector<std::string> rows = RunLogWindow::Rows(window.properties->GetList());
    for (int row = 0; row < (int)rows.size(); ++row)
        if (rows[row].rfind("Standard out |", 0) == 0)
            window.properties->OpenRow(row);
    EXPECT_EQ(std::vector<std::string>{std::string("Standard out: ") + kPingOutput}, s_opened);

    // Without an item: the message rows, which open nothing.
    window.properties->ShowItem(77, -1);
    // Both message rows have empty names, and the caption is empty.
    EXPECT_EQ((std::vector<std::string>{" | ", std::string(" | ") + kNoProperties}),
              RunLogWindow::Rows(window.properties->GetList()));
    EXPECT_EQ("", std::string(window.properties->GetCaption()));
    s_opened.clear();
    window.properties->OpenRow(0);
    window.properties->OpenRow(1);
    EXPECT_TRUE(s_opened.empty());
    // Reset before the test ends, so later tests do not use this viewer.
    SetPropertyTextViewer(NULL);
}

// Enter in each list does what the mouse does there, so that the keyboard
// reaches every run, instance and property text: the run list chooses its
// run, the instances pane shows the instance the arrow keys moved to, the
// properties pane opens the selected row's text.
TEST_F(RunLog, EnterInEachListDoesWhatTheMouseDoesThere)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    static std::vector<std::string> s_opened;
    s_opened.clear();
    SetPropertyTextViewer([](CWnd*, LPCTSTR lpszName, LPCTSTR) { s_opened.push_back(lpszName); });
    HintRecorder recorder;
    window.doc->AddView(&recorder);
    HWND hMain = window.frame->GetMDIFrame()->m_hWnd;
    ::SetForegroundWindow(hMain);
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == hMain; }));
    auto press = [](CWnd& list, const std::vector<WORD>& keys) {
        list.SetFocus();
        for (WORD key : keys)
            PressKeys({ key });
    };

    press(window.runs->GetListCtrl(), { VK_RETURN });
    // Enter on the run list sends two hints: one with the run's log ID, then one with key 0.
    const std::vector<std::string> kRunChosen = { "100 " + std::to_string(g_run->LogID()) + " -1", "101 0 -1" };
    EXPECT_TRUE(PumpUntil([&] { return recorder.hints == kRunChosen; })) << "the run list: " << recorder.hints.size();

    // Lists ping's instances in the pane; Down then moves to the second row before Enter.
    window.instances->Fill(kKeyPing);
    recorder.hints.clear();
    press(window.instances->GetList(), { VK_DOWN, VK_RETURN });
    const std::vector<std::string> kSecondInstance = { "101 " + std::to_string(kKeyPing) + " 2" };
    EXPECT_TRUE(PumpUntil([&] { return recorder.hints == kSecondInstance; }))
        << "the instances pane: " << recorder.hints.size();
    window.doc->RemoveView(&recorder);

    window.properties->ShowItem(kKeyPing, 1);
    CListCtrl& properties = window.properties->GetList();
    int nOutput = -1;
    for (int row = 0; row < properties.GetItemCount() && nOutput < 0; ++row)
        nOutput = properties.GetItemText(row, 0) == "Standard out" ? row : -1;
    ASSERT_GE(nOutput, 0);
    // The output row is both selected and focused, so Enter opens that row.
    properties.SetItemState(nOutput, LVIS_SELECTED | LVIS_FOCUSED, LVIS_SELECTED | LVIS_FOCUSED);
    press(properties, { VK_RETURN });
    EXPECT_TRUE(PumpUntil([&] { return s_opened == std::vector<std::string>{ "Standard out" }; }))
        << "the properties pane opened " << s_opened.size();
    SetPropertyTextViewer(NULL);
}

// F6 takes the focus from pane to pane of both rows, the instances pane
// among them while it is shown, and round; Shift+F6 goes back.
TEST_F(RunLog, F6TakesTheFocusToEveryPaneOfTheWindowInTurn)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    CMDIFrameWnd* pMain = window.frame->GetMDIFrame();
    // The F6 walk below relies on the main frame translating keys through this accelerator table.
    pMain->m_hAccelTable = ::LoadAccelerators(::GetModuleHandle(NULL), MAKEINTRESOURCE(128));
    ASSERT_TRUE(pMain->m_hAccelTable != NULL);
    ::SetForegroundWindow(pMain->m_hWnd);
    // The keys are real input and reach only the foreground window.
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == pMain->m_hWnd; }));
    const struct
    {
        const char* name;
        CWnd* pPane;
    } panes[] = {
        { "run list", window.runs }, { "diagram", window.diagram },
        { "instances", window.instances }, { "properties", window.properties },
    };
    auto focusName = [&]() -> std::string {
        HWND hFocus = ::GetFocus();
        // The focus belongs to a pane when it is the pane's window or any child of it, such as a
        // list inside a view.
        for (const auto& pane : panes)
            if (hFocus == pane.pPane->m_hWnd || ::IsChild(pane.pPane->m_hWnd, hFocus))
                return pane.name;
        return "elsewhere";
    };
    // Presses the keys from the run list; the focus after each.
    auto walk = [&](const std::vector<WORD>& keys, int nPresses) {
        window.frame->SetActiveView(window.runs);
        window.runs->SetFocus();
        if (focusName() != "run list")
            return std::vector<std::string>{ "the walk began at " + focusName() };
        std::vector<std::string> seen;
        for (int i = 0; i < nPresses; ++i)
        {
            const std::string before = focusName();
            PressKeys(keys);
            PumpUntil([&] { return focusName() != before; }, 3000);
            seen.push_back(focusName());
        }
        return seen;
    };
    EXPECT_EQ((std::vector<std::string>{ "diagram", "properties", "run list" }), walk({ VK_F6 }, 3))
        << "the instances pane hidden";
    window.Click(Centre(window.Find(kKeyPing, RUNTIME_CLASS(CBatchProcNode))));
    ASSERT_TRUE(InstancesShown(window));
    EXPECT_EQ((std::vector<std::string>{ "diagram", "instances", "properties", "run list" }), walk({ VK_F6 }, 4));
    // Going back from the run list, the focus reaches properties first, then instances.
    EXPECT_EQ((std::vector<std::string>{ "properties", "instances" }), walk({ VK_SHIFT, VK_F6 }, 2));
    EXPECT_EQ(window.instances, window.frame->GetActiveView()) << "a pane that takes the focus is the active view";
}

// Damaged diagrams in a log: the window shows what it can read and never
// fails.
TEST_F(RunLog, MutatedRunDiagramsNeverCrashTheWindow)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    CPBatchLog* pLog = window.doc->GetCurrentLog();
    ASSERT_TRUE(pLog != NULL);
    // The untouched bytes are kept, to give each run a fresh copy and to be restored after the
    // loop.
    const ENeoBlob original = pLog->GetBatchBlob();
    const BYTE* pBytes = static_cast<const BYTE*>(original.getBlob());
    const std::vector<BYTE> bytes(pBytes, pBytes + original.getLength());
    // The seed is printed with any failure and in the summary, so a failing run can be repeated.
    const unsigned seed = MutationSeed();
    srand(seed);
    const int kRuns = 1000;
    int nShown = 0;
    const CPoint kProbes[] = {CPoint(100, -150), CPoint(500, -150), CPoint(700, -130), CPoint(900, -300),
                              CPoint(1500, -1500)};
    for (int i = 0; i < kRuns; ++i)
    {
        std::vector<BYTE> mutated = bytes;
        // Each run mutates a fresh copy of the original, varied by the run's index.
        MutateBytes(mutated, i);
        ENeoBlob blob;
        blob.setBlob(mutated.data(), (unsigned long)mutated.size());
        pLog->SetBatchBlob(blob);
        window.doc->ShowRunDiagram(pLog);
        // Counts how many damaged diagrams still showed some object.
        nShown += window.doc->GetObjectCount() > 0;
        window.diagram->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW);
        // Every tenth run clicks points where the nodes lie and a point in empty space.
        if (i % 10 == 0)
            for (CPoint probe : kProbes)
                window.Click(probe);
        // Showing and clicking a damaged diagram must leave nothing modified in the document.
        ASSERT_FALSE(window.doc->IsModified()) << "seed " << seed << " run " << i;
    }
    printf("mutated run diagrams (seed %u): %d of %d drawn with objects\n", seed, nShown, kRuns);
    pLog->SetBatchBlob(original);
}

TEST_F(RunLog, PictureOfTheWindowWithAStepsInstances)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    window.Click(Centre(window.Find(kKeyPing, RUNTIME_CLASS(CBatchProcNode))));
    ASSERT_TRUE(InstancesShown(window));
    CWnd* pMain = AfxGetMainWnd();
    pMain->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    SettleWindows();
    EXPECT_FALSE(Picture::OfWindow(pMain->m_hWnd).SavePng("runlog_window").empty());
    // The properties pane's caption strip: navy behind white text.
    Picture pane = Picture::OfWindow(window.properties->m_hWnd);
    // Samples a pixel 3 from the right edge and 2 from the top of the pane.
    EXPECT_EQ(RGB(0, 0, 128), pane.At(pane.Width() - 3, 2));
}
// A maximised window closed over the maximised run log: the run log
// paints all it shows, its run list's header included, and nothing of the
// closed window stays.
TEST_F(RunLog, AWindowClosedOverItLeavesNothingStale)
{
    RunLogWindow window(g_run->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    CMDIFrameWnd* pMain = static_cast<CMDIFrameWnd*>(AfxGetMainWnd());
    // A colour that nothing in the run-log window uses, so any such pixel left after the cover
    // closes is stale.
    const COLORREF kCover = RGB(255, 0, 255);
    auto coverDots = [&](const Picture& picture) {
        int dots = 0;
        for (int y = 0; y < picture.Height(); ++y)
            for (int x = 0; x < picture.Width(); ++x)
                dots += picture.At(x, y) == kCover;
        return dots;
    };
    CBrush cover(kCover);
    // The cover window's class paints its whole background in the cover colour.
    LPCTSTR coverClass = AfxRegisterWndClass(0, ::LoadCursor(NULL, IDC_ARROW), cover, NULL);
    CMDIChildWnd* pCover = new CMDIChildWnd;
    ASSERT_TRUE(pCover->Create(coverClass, TEXT("cover"), WS_CHILD | WS_OVERLAPPEDWINDOW | WS_VISIBLE,
                               CFrameWnd::rectDefault, pMain));
    pMain->MDIMaximize(pCover);
    SettleWindows();
    ASSERT_GT(coverDots(Picture::OfWindow(pMain->m_hWnd)), 0) << "the cover is shown";
    pCover->MDIDestroy();
    SettleWindows();

    // Once the cover is destroyed, the run-log frame is the active MDI child again.
    EXPECT_EQ(window.frame->m_hWnd, pMain->MDIGetActive()->GetSafeHwnd());
    Picture shown = Picture::AsShown(pMain->m_hWnd);
    EXPECT_FALSE(shown.SavePng("runlog_after_a_window_closed_over_it").empty());
    EXPECT_EQ(0, coverDots(shown));
    HWND header = ListView_GetHeader(window.runs->GetListCtrl().m_hWnd);
    ASSERT_TRUE(header != NULL);
    EXPECT_TRUE(::IsWindowVisible(header));
    CRect headerRect;
    ::GetWindowRect(header, &headerRect);
    pMain->ScreenToClient(&headerRect);
    CRect mainWindow, mainClient;
    pMain->GetWindowRect(&mainWindow);
    pMain->GetClientRect(&mainClient);
    pMain->ClientToScreen(&mainClient);
    // The header's rectangle is moved from the main window's client coordinates to coordinates
    // from the window's outer corner, which is where the picture taken with AsShown starts.
    headerRect.OffsetRect(mainClient.left - mainWindow.left, mainClient.top - mainWindow.top);
    std::set<COLORREF> headerColours;
    for (int x = headerRect.left; x < headerRect.right; ++x)
        headerColours.insert(shown.At(x, headerRect.CenterPoint().y));
    // More than two colours along the header's middle row means that text is drawn there, not just
    // a flat fill.
    EXPECT_GT(headerColours.size(), 2u) << "the header shows its column names";
}
}  // namespace

namespace
{
// Shared by the two-run suite: one batch run twice.
LoopedRun* g_twoRuns = NULL;

// The looped batch run twice, for the run list's selection.
class RunLogOfTwoRuns : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        g_twoRuns = new LoopedRun;
        std::string failure;
        // Two rounds for each run. RunAgain makes the second run, and it is not called when Start
        // fails.
        if (!g_twoRuns->Start(failure, 2) || g_twoRuns->RunAgain(failure) == 0)
            s_failure = failure;
    }
    static void TearDownTestSuite()
    {
        if (::testing::UnitTest::GetInstance()->Failed())
            printf("%s\n", g_twoRuns->Printed().c_str());
        g_twoRuns->Stop();
        delete g_twoRuns;
        g_twoRuns = NULL;
    }
    void SetUp() override { ASSERT_TRUE(s_failure.empty()) << s_failure; }

    static std::string s_failure;
};
std::string RunLogOfTwoRuns::s_failure;

// The window shows the run of the row that is selected: a single click on
// the other run's row and the arrow keys each load that row's run once and
// show the log's own properties, as a double click does.
TEST_F(RunLogOfTwoRuns, TheWindowShowsTheRunOfTheSelectedRow)
{
    RunLogWindow window(g_twoRuns->ConnectorID());
    ASSERT_TRUE(window.frame != NULL);
    CListCtrl& runs = window.runs->GetListCtrl();
    ASSERT_EQ(2, runs.GetItemCount());
    HWND hMain = window.frame->GetMDIFrame()->m_hWnd;
    ::SetForegroundWindow(hMain);
    ASSERT_TRUE(PumpUntil([&] { return ::GetForegroundWindow() == hMain; }));
    HintRecorder recorder;
    window.doc->AddView(&recorder);
    auto shown = [&] {
        CPBatchLog* pLog = window.doc->GetCurrentLog();
        return pLog != NULL ? (long)pLog->getID() : 0L;
    };
    auto clickRow = [&](int row) {
        CRect rect;
        runs.GetItemRect(row, &rect, LVIR_LABEL);
        runs.ClientToScreen(&rect);
        // A real mouse click at the centre of the row's label.
        ClickAt(rect.CenterPoint());
    };
    auto pressKey = [&](WORD key) {
        runs.SetFocus();
        PressKeys({key});
    };
    const struct {
        const char* what;
        std::function<void()> act;
        int row;  // selected, and shown, after it
    } steps[] = {
        {"a click on the second row", [&] { clickRow(1); }, 1},
        {"Up to the first row", [&] { pressKey(VK_UP); }, 0},
        {"Down to the second row", [&] { pressKey(VK_DOWN); }, 1},
    };
    for (const auto& step : steps) {
        SCOPED_TRACE(step.what);
        recorder.hints.clear();
        step.act();
        const long logID = (long)runs.GetItemData(step.row);
        const std::vector<std::string> kChosen = {"100 " + std::to_string(logID) + " -1", "101 0 -1"};
        // Waits until no input is left in the queue and the hints match exactly, so a run loaded
        // twice would show up as extra hints.
        EXPECT_TRUE(PumpUntil([&] { return !::GetInputState() && recorder.hints == kChosen; }))
            << recorder.hints.size() << " hints";
        EXPECT_EQ(step.row, runs.GetNextItem(-1, LVNI_SELECTED));
        EXPECT_EQ(logID, shown());
        EXPECT_EQ("Batch Properties", std::string(window.properties->GetCaption()));
        const std::vector<std::string> properties = RunLogWindow::Rows(window.properties->GetList());
        // The run list's second column must match the log's "Start time" property row.
        const std::string started = "Start time | " + std::string(runs.GetItemText(step.row, 1));
        EXPECT_NE(properties.end(), std::find(properties.begin(), properties.end(), started)) << started;
    }
    window.doc->RemoveView(&recorder);
    CWnd* pMain = AfxGetMainWnd();
    pMain->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_FRAME);
    SettleWindows();
    EXPECT_FALSE(Picture::OfWindow(pMain->m_hWnd).SavePng("runlog_second_run_selected").empty());
}
}  // namespace
