// The schedule view of a template with 1,000 periods, its rows filled with
// their next runs, beside 1,000 calls of the due test on the same periods
// in the same run; prints both and the ratio.
#include <schedules/sched_doc.h>
#include <schedules/schedule_view.h>

#include <model/clock.h>

#include <stdio.h>

#include "bench_clock.h"
#include "bench_clock_seam.h"
#include "random_period.h"

namespace {

CWinApp gApp(TEXT("Schedule view bench"));

// The batch document that holds the schedule, as an embedded window's owner.
class OwnerDoc : public CDocumentBase
{
};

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

    double begin = Now();
    doc->UpdateAllViews(NULL, kHintRebuild);
    double view = Now() - begin;
    POSITION at = doc->GetFirstViewPosition();
    int rows = static_cast<CScheduleView*>(doc->GetNextView(at))->GetListCtrl().GetItemCount();

    int due = 0;
    begin = Now();
    for (int i = 0, n = doc->CollectItems(); i < n; ++i)
        due += doc->GetItem(i)->GetEvaluator().IsDueNow();
    double dueTests = Now() - begin;

    printf("schedule view of %d periods filled with their next runs: %.2f ms (%d rows)\n",
           kPeriods, view * 1000, rows);
    printf("anchor, %d due tests on the same periods: %.3f ms (%d due)\n", kPeriods,
           dueTests * 1000, due);
    printf("ratio: %.1f\n", view / dueTests);

    doc->OnCloseDocument();
    main->DestroyWindow();
    SetClock(NULL);
    return rows == kPeriods ? 0 : 1;
}
