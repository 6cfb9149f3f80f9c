// Cost of one batch scheduler pass per stored batch: idle batches (nothing
// to do) at 1,000 and 10,000 batches, bare and as drawn (ten steps with
// their links and conditions, a schedule trigger and a directory trigger
// each), and executing batches whose ten run instances are all still
// running at their agents at 100, 1,000 and 10,000 batches. A pass must
// stay flat per batch: the per-batch cost at each larger size is printed as
// a ratio of the one at the smallest size. A pass is also printed as a share
// of the scheduler's period, the time it has: the goal for 10,000 drawn
// batches, the realistic kind, and for 1,000 executing ones is at most 1%,
// for the steady pass and for the pass right after a console stored a batch
// or deleted one (the larger of the two is printed). The first pass, which
// ticks every batch, is printed beside, per batch.
#include "bench_clock.h"
#include "bench_goal.h"

#include <server/batch_scheduler.h>

#include <model/batch.h>
#include <model/steps.h>

#include "sample_batch.h"
#include "temp_path.h"

#include <algorithm>
#include <functional>
#include <memory>
#include <stdio.h>
#include <string>
#include <vector>

namespace {

const int kStepsPerBatch = 10;
const int kTimedPasses = 20;
const double kPeriod = 0.250;  // seconds between the scheduler's passes

enum Kind { kIdle, kIdleDrawn, kRunning };

// Files an object and drops the creator's reference; returns its ID.
NeoID Add(CNeoDatabase* db, CPPersistBase* object)
{
    db->addObject(object);
    NeoID id = object->getID();
    object->unrefer();
    return id;
}

// An idle batch, or one in its monitoring phase whose step definitions each
// have a run instance dispatched to an agent and waiting for its result.
void AddBatch(CNeoDatabase* db, long number, Kind kind)
{
    if (kind == kIdleDrawn) {
        BuildSampleBatch(db, kStepsPerBatch);
        return;
    }
    CString name;
    name.Format("batch %ld", number);
    CPBatch* batch = new CPBatch;
    batch->SetName(name);
    batch->SetStatusValue(kind == kIdle ? kBatchIdle : kBatchExecuting);
    db->addObject(batch);
    if (kind == kRunning) {
        batch->SetPhaseValue(kPhaseMonitoring);
        for (int i = 0; i < kStepsPerBatch; ++i) {
            CPProcessExe* definition = new CPProcessExe;
            name.Format("step %d", i + 1);
            definition->SetName(name);
            definition->SetProgramPath("C:\\tools\\load.exe");
            definition->SetParentID(batch->getID());
            db->addObject(definition);
            CPProcessBase* instance = static_cast<CPProcessBase*>(definition->clone());
            instance->MarkRunInstance(1, definition->getID(), batch->GetRunNumber());
            instance->SetRunState(kStepRunning);
            batch->GetRunningList().addPart(Add(db, instance));
            definition->unrefer();
        }
    }
    batch->unrefer();
}

// FALSE when a batch is no longer as it was built (an idle batch started, a
// running one left its monitoring phase or lost a run instance): the timed
// passes did not do what they were meant to.
BOOL StillAsBuilt(CNeoDatabase* db, Kind kind)
{
    std::unique_ptr<CNeoIndexIterator> batches(db->getIterator(kClassBatch, NULL));
    for (CNeoPersist* object = batches->first(); object; object = batches->nextObject()) {
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(object));
        if (kind != kRunning ? batch->GetStatus() != kBatchIdle
                          : batch->GetStatus() != kBatchExecuting ||
                                batch->GetPhase() != kPhaseMonitoring ||
                                batch->GetRunningList().getCount() != kStepsPerBatch)
            return FALSE;
    }
    return TRUE;
}

struct Passes {
    double best;     // the fastest of the timed passes, in seconds; negative when they went wrong
    double full;     // the first pass, which ticks every batch
    double changed;  // the slower of the passes right after a store and after a delete
};

// The pass after `change`, committed as the server's store and delete
// calls commit theirs, in seconds.
double PassAfter(CNeoDatabase* db, BatchScheduler& scheduler, const std::function<void()>& change)
{
    change();
    db->commit(FALSE, TRUE, NULL);
    double start = Now();
    scheduler.Pass();
    return Now() - start;
}

// Passes over `count` batches of a kind; the fastest is the least disturbed
// by other work on the machine.
Passes TimePasses(long count, Kind kind)
{
    std::string path = TempPath("scheduler-bench.db");
    Passes result = {-1, 0, 0};
    {
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open(kNeoReadWrite, TRUE);
        for (long i = 0; i < count; ++i)
            AddBatch(&db, i + 1, kind);
        db.commit(FALSE, TRUE, NULL);
        BatchScheduler scheduler(&db);
        std::vector<double> passes;
        double start = Now();
        scheduler.Pass();
        result.full = Now() - start;
        for (int i = 0; i < kTimedPasses; ++i) {
            double start = Now();
            scheduler.Pass();
            passes.push_back(Now() - start);
        }
        if (StillAsBuilt(&db, kind))
            result.best = *std::min_element(passes.begin(), passes.end());
        // A console stores one more idle batch, then deletes it.
        NeoID stored = 0;
        double afterStore = PassAfter(&db, scheduler, [&] {
            CFocusDatabases focus(&db, &db);
            stored = BuildSampleBatch(&db, kStepsPerBatch);
        });
        double afterDelete = PassAfter(&db, scheduler, [&] {
            CFocusDatabases focus(&db, &db);
            CNeoRef<CPBatch> batch(
                static_cast<CPBatch*>(CPPersistBase::FindByID(&db, kClassBatch, stored)));
            batch->DeleteWithChildren(&db);
            db.removeObject(batch.get());
        });
        result.changed = std::max(afterStore, afterDelete);
    }
    DeleteFileA(path.c_str());
    return result;
}

}  // namespace

int main()
{
    RegisterModelClasses();
    RegisterModelKeys(kServerProgram);
    struct Case {
        Kind kind;
        const char* name;
        std::vector<long> sizes;
        long goalSize;  // the size whose passes have the goal, or 0 for none
    } cases[] = {{kIdle, "idle", {1000, 10000}, 0},
                 {kIdleDrawn, "drawn", {1000, 10000}, 10000},
                 {kRunning, "running", {100, 1000, 10000}, 1000}};
    const double goal = 0.01;  // the largest share of the period

    printf("batch scheduler pass (fastest of %d); period %.0f ms\n", kTimedPasses, kPeriod * 1e3);
    printf("%8s  %-8s %14s %14s %8s %10s %14s %16s\n", "batches", "kind", "us per pass",
           "us per batch", "ratio", "of period", "after change", "full us/batch");
    int status = 0;
    for (const Case& c : cases) {
        double firstPerBatch = 0;
        for (long size : c.sizes) {
            Passes passes = TimePasses(size, c.kind);
            if (passes.best < 0) {
                printf("%8ld  %-8s the passes changed the batches\n", size, c.name);
                status = 1;
                continue;
            }
            double perBatch = passes.best * 1e6 / size;
            if (firstPerBatch == 0)
                firstPerBatch = perBatch;
            printf("%8ld  %-8s %14.1f %14.4f %8.2f %9.2f%% %13.2f%% %16.3f", size, c.name,
                   passes.best * 1e6, perBatch, perBatch / firstPerBatch,
                   passes.best / kPeriod * 100, passes.changed / kPeriod * 100,
                   passes.full * 1e6 / size);
            if (size == c.goalSize)
                printf(" (goal at most %.0f%% steady and after a change: %s)", goal * 100,
                       Met(passes.best / kPeriod <= goal && passes.changed / kPeriod <= goal));
            printf("\n");
        }
    }
    fflush(stdout);
    return status;
}
