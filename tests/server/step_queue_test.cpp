// The step queue hands a step to its agent only once the commit of its
// dispatch (its count, its run-log item) is on disk, so that the agent's
// result finds them after a crash: while the disk refuses that commit, the
// step waits in the queue and no agent has it.
#include "engine_fixture.h"
#include "full_disk.h"
#include "sample_batch.h"
#include "wait_bound.h"

#include <gtest/gtest.h>

#include <functional>

namespace {

const DWORD kQueueWait = 30000;

bool WaitUntil(const std::function<bool()>& done)
{
    const DWORD bound = WaitBound(kQueueWait);
    for (DWORD start = GetTickCount(); GetTickCount() - start < bound; Sleep(10)) {
        CNeoLock lock;
        if (done())
            return true;
    }
    return false;
}

// A run instance of a step of the batch "nightly" that the agent "alpha"
// may run, committed and queued (referenced).
CPProcessBase* QueuedStep(CNeoDatabase* db)
{
    CNeoLock lock;
    CFocusDatabases focus(db, db);
    CNeoRef<CPPersistBase> agent(
        CPPersistBase::FindByID(db, kClassAgent, FileUnder(db, new CPAgent, 0, "alpha")));
    const NeoID batchID = FileUnder(db, new CPBatch, 0, "nightly");
    CPProcessExe* step = new CPProcessExe;
    step->SetProgramPath("C:\\tools\\work.exe");
    CPProcessBase* instance = static_cast<CPProcessBase*>(
        CPPersistBase::FindByID(db, kClassProcessBase, FileUnder(db, step, batchID, "step", 1)));
    instance->GetAllowedAgents().Append(agent.get());
    db->commit();
    gStepQueue.Add(instance);
    return instance;
}

TEST(StepQueue, AStepGoesToItsAgentOnlyOnceItsDispatchIsOnDisk)
{
    FileDatabase file("step-queue-dispatch.db");
    CNeoDatabase* db = file.get();
    StandInAgent agents;
    agents.hosts["alpha"];
    SetAgentTransport(&agents);
    CNeoRef<CPProcessBase> instance(QueuedStep(db));
    {
        FullDisk full("flush");
        gStepQueue.Start(db);
        // Two passes have had their commit refused: the first pass is over.
        EXPECT_TRUE(WaitUntil([&] { return full.Refused() >= 2; })) << "no commit was refused";
        CNeoLock lock;
        EXPECT_EQ(agents.offeredTo, std::vector<std::string>()) << "offered while the disk refused";
        EXPECT_TRUE(gStepQueue.Contains(instance.get()));
    }
    EXPECT_TRUE(WaitUntil([&] { return !agents.offeredTo.empty(); })) << "not offered once on disk";
    CNeoLock lock;
    EXPECT_EQ(agents.offeredTo, std::vector<std::string>({"alpha"}));
    gStepQueue.Stop();
    SetAgentTransport(NULL);
}

}  // namespace
