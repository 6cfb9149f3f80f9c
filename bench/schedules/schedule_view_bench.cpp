// The schedule view of a template with 1,000 periods, its rows filled with
// their next runs, beside the anchor measured in the same run: the same
// 1,000 rows of texts (taken beforehand) put into a bare report list view
// of the same size, columns and icons, with its redraw off while it fills.
// The figure of each is the median of its fills; prints both and the ratio,
// and beneath them the paint that follows each fill.
#include <schedules/sched_doc.h>
#include <schedules/schedule_view.h>

#include <model/clock.h>

#include <stdio.h>

#include <algorithm>
#include <vector>

#include "bench_clock.h"
#include "bench_goal.h"
#include "bench_clock_seam.h"
#include "random_period.h"

namespace {

CWinApp gApp(TEXT("Schedule view bench"));

// The batch document that holds the schedule, as an embedded window's owner.
class OwnerDoc : public CDocumentBase
{
};

const int kFills = 5;
const double kGoal = 1.2;

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    return values[values.size() / 2];
}

struct RowTexts {
    BOOL including;
    CString name, next, type;
};

// Fills a bare list view with the rows, redraw off, as the view fills.
double FillBare(CListCtrl& list, const std::vector<RowTexts>& rows)
{
    double begin = Now();
    list.SetRedraw(FALSE);
    list.DeleteAllItems();
    for (const RowTexts& texts : rows) {
        LVITEM item = {};
        item.mask = LVIF_TEXT | LVIF_IMAGE | LVIF_PARAM;
        item.iItem = list.GetItemCount();
        item.pszText = const_cast<LPSTR>("");
        item.iImage = texts.including ? 0 : 1;
        item.lParam = (LPARAM)&texts;
        const int row = list.InsertItem(&item);
        list.SetItemText(row, 1, texts.name);
        list.SetItemText(row, 2, texts.next);
        list.SetItemText(row, 3, texts.type);
    }
    list.SetRedraw(TRUE);
    return Now() - begin;
}

}  // namespace

int main()
{
    const int kPeriods = 1000;
    INITCOMMONCONTROLSEX init = {sizeof(init), ICC_LISTVIEW_CLASSES};
    ::InitCommonControlsEx(&init);
    RegisterModelKeys(kConsoleProgram);
    const time_t now = PinBenchClock();

    CMDIFrameWnd* main = new CMDIFrameWnd;
    main->Create(NULL, "Schedules", WS_OVERLAPPEDWINDOW | WS_VISIBLE, CRect(0, 0, 640, 480));
    gApp.m_pMainWnd = main;
    CMultiDocTemplate* schedules = new CMultiDocTemplate(151, RUNTIME_CLASS(CSchedFormDoc),
                                                         RUNTIME_CLASS(CMDIChildWnd),
                                                         RUNTIME_CLASS(CScheduleView));
    gApp.AddDocTemplate(schedules);

    OwnerDoc owner;
    owner.OnNewDocument();
    CNeoDatabase* database = owner.GetDatabase();
    const NeoID scheduleID = 1;
    {
        CNeoLock lock;
        CNeoRef<CPSchedule> schedule(static_cast<CPSchedule*>(CPSchedule::Create()));
        schedule->setID(scheduleID);
        database->addObject(schedule.get(), TRUE, NULL);
        RandomPeriods random(38);
        for (int i = 0; i < kPeriods; ++i) {
            CNeoRef<CPScheduleItem> item(static_cast<CPScheduleItem*>(CPScheduleItem::Create()));
            item->GetEvaluator() = random.Make(now);
            item->GetEvaluator().SetOwner(item.get());
            item->setID(scheduleID + 1 + i);
            item->SetParentID(scheduleID);
            item->SetRunInstance(1);
            database->addObject(item.get(), TRUE, NULL);
        }
    }

    CSchedFormDoc* doc = static_cast<CSchedFormDoc*>(schedules->CreateNewDocument());
    CFrameWnd* frame = schedules->CreateNewFrame(doc, NULL);
    schedules->InitialUpdateFrame(frame, doc);
    doc->SetOwnerBatchDocument(&owner);
    doc->AttachEmbedded(TRUE, scheduleID);

    POSITION at = doc->GetFirstViewPosition();
    CScheduleView* view = static_cast<CScheduleView*>(doc->GetNextView(at));
    std::vector<RowTexts> texts;
    for (int i = 0, n = doc->CollectItems(); i < n; ++i) {
        CPScheduleItem* period = doc->GetItem(i);
        ScheduleEvaluator& record = period->GetEvaluator();
        texts.push_back({record.m_including, period->GetName(), record.GetNextRunText(),
                         record.GetTypeName()});
    }
    // The bare list fills a window of its own beside the main one, as large
    // as the view, so that both are seen when they paint.
    CRect client;
    view->GetClientRect(&client);
    CWnd beside;
    CRect outer(CPoint(660, 0), client.Size());
    ::AdjustWindowRect(&outer, WS_OVERLAPPED | WS_CAPTION, FALSE);
    beside.CreateEx(0, AfxRegisterWndClass(0), "Bare list", WS_OVERLAPPED | WS_CAPTION | WS_VISIBLE, outer, NULL, 0);
    CListCtrl bare;
    bare.Create(WS_CHILD | WS_VISIBLE | LVS_REPORT, client, &beside, 1);
    bare.SetImageList(view->GetListCtrl().GetImageList(LVSIL_SMALL), LVSIL_SMALL);
    const char* columns[] = {"Type", "Name", "Next Occurrence", "Occurs"};
    const int widths[] = {40, 100, 150, 100};
    for (int c = 0; c < 4; ++c)
        bare.InsertColumn(c, columns[c], c == 0 ? LVCFMT_CENTER : LVCFMT_LEFT, widths[c]);

    // Each fill is followed by the paint of the rows in view, timed apart.
    auto paint = [](CWnd& window) {
        double begin = Now();
        window.RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE);
        return Now() - begin;
    };
    std::vector<double> viewFills, bareFills, viewPaints, barePaints;
    for (int i = 0; i < kFills; ++i) {
        double begin = Now();
        doc->UpdateAllViews(NULL, kHintRebuild);
        viewFills.push_back(Now() - begin);
        viewPaints.push_back(paint(*view));
        bareFills.push_back(FillBare(bare, texts));
        barePaints.push_back(paint(bare));
    }
    int rows = view->GetListCtrl().GetItemCount();
    const double viewMs = Median(viewFills) * 1000, bareMs = Median(bareFills) * 1000;
    printf("schedule view of %d periods filled with their next runs: %.2f ms (%d rows)\n", kPeriods,
           viewMs, rows);
    printf("anchor, the same %d rows of texts put into a bare list view, redraw off: %.2f ms\n",
           (int)texts.size(), bareMs);
    printf("ratio: %.2f (goal at most %.1f: %s)\n", viewMs / bareMs, kGoal, Met(viewMs / bareMs <= kGoal));
    printf("    then painted: the view %.2f ms (the next runs of the rows in view worked out), the bare list %.2f ms\n",
           Median(viewPaints) * 1000, Median(barePaints) * 1000);

    beside.DestroyWindow();
    doc->OnCloseDocument();
    main->DestroyWindow();
    SetClock(NULL);
    return rows == kPeriods ? 0 : 1;
}
