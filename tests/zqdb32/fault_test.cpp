// Fails one step of the file layer during a call, for every step the call
// takes, and checks what a reopen finds: the database before the call or
// after it, never a mix, and a call that said it failed.
#include "crash_workload.h"
#include "fixtures.h"

#include <algorithm>
#include <string.h>
#include <functional>
#include <string>
#include <vector>

namespace {

const unsigned long kSeed = 4242;
const DWORD kInjectedError = ERROR_WRITE_FAULT;
const long kMaxCommits = 300;   // the workload compacts well before this
const long kManyIDs = 2000;     // more than the library reserves at a time

// What happens after the failed step.
enum AfterFault {
    kRetry,     // the disk is back: the call is made again and succeeds
    kDiskGone,  // every later step fails too, then the database is closed
};

// Counts the file layer's steps while armed and fails the chosen one.
struct FaultPlan {
    long failAt = 0;  // 0: count only
    AfterFault after = kRetry;
    long steps = 0;
    std::vector<std::string> seen;
};
FaultPlan gPlan;

DWORD PlannedFault(const char* step)
{
    if (strcmp(step, "read") == 0)
        return 0;  // the steps that change the disk
    ++gPlan.steps;
    gPlan.seen.push_back(step);
    bool fail = gPlan.failAt > 0 && (gPlan.steps == gPlan.failAt ||
                                     (gPlan.after == kDiskGone && gPlan.steps > gPlan.failAt));
    return fail ? kInjectedError : 0;
}

void Arm(long failAt, AfterFault after)
{
    gPlan = FaultPlan();
    gPlan.failAt = failAt;
    gPlan.after = after;
    gNeoFileFault = PlannedFault;
}

void Disarm()
{
    gNeoFileFault = NULL;
}

// The call's outcome: "done", or the failure's code and OS error.
std::string Outcome(const std::function<void()>& call)
{
    try {
        call();
        return "done";
    } catch (CNeoException* e) {
        std::string text = "code " + std::to_string(e->getCode()) + " error " +
                           std::to_string(e->getOSError()) + ": " + (const char*)e->getText();
        e->Delete();
        return text;
    }
}

std::string FailedAsInjected()
{
    return "code " + std::to_string(CNeoException::kIO) + " error " + std::to_string(kInjectedError);
}

enum Operation { kCommit, kTwoStepCommit, kCompactingCommit, kReservation };

bool IsCompactionStep(const std::string& step)
{
    return step == "write new" || step == "flush new" || step == "rename";
}

class zqdb32Faults : public FileDatabaseTest {
protected:
    zqdb32Faults() : fWorkload(kSeed) {}
    ~zqdb32Faults() { Disarm(); }

    // Commits the workload until a commit compacts the file; keeps the
    // image before that commit (fBeforeCompacting, commit number
    // fCompacting) and before the one ahead of it (fBeforePlain).
    void findCompactingCommit()
    {
        Bytes previous;
        for (long n = 1; n <= kMaxCommits; ++n) {
            fDB.close();
            Bytes image = ReadFileBytes(fPath);
            fDB.open();
            fWorkload.apply(n, fState, &fDB);
            Arm(0, kRetry);
            fDB.commit();
            Disarm();
            if (std::find(gPlan.seen.begin(), gPlan.seen.end(), "rename") != gPlan.seen.end()) {
                fCompacting = n;
                fBeforeCompacting = image;
                fBeforePlain = previous;
                return;
            }
            previous = image;
        }
        FAIL() << "no commit of the workload compacted the file";
    }

    // Puts the image back and opens it.
    void restore(const Bytes& image)
    {
        fDB.close();
        WriteFileBytes(fPath, image);
        fDB.open();
    }

    CrashWorkload fWorkload;
    DatabaseState fState;
    long fCompacting = 0;
    Bytes fBeforeCompacting, fBeforePlain;
};

}  // namespace

TEST_F(zqdb32Faults, AFailedStepLeavesTheLastOrTheNextCommit)
{
    findCompactingCommit();
    ASSERT_GT(fCompacting, 1);
    const struct {
        const char* name;
        Operation operation;
    } operations[] = {{"commit", kCommit},
                      {"commit written, then flushed", kTwoStepCommit},
                      {"commit that compacts", kCompactingCommit},
                      {"ID reservation", kReservation}};
    const AfterFault afters[] = {kRetry, kDiskGone};
    for (const auto& op : operations) {
        const long n = op.operation == kCompactingCommit ? fCompacting : fCompacting - 1;
        const Bytes& image = op.operation == kCompactingCommit ? fBeforeCompacting : fBeforePlain;
        const DatabaseState before = fWorkload.stateAfter(n - 1);
        const DatabaseState after = op.operation == kReservation ? before : fWorkload.stateAfter(n);
        for (AfterFault afterFault : afters) {
            long steps = 0;
            for (long failAt = 1;; ++failAt) {
                SCOPED_TRACE(std::string(op.name) + (afterFault == kRetry ? ", retried" : ", disk gone") +
                             ", step " + std::to_string(failAt) + " fails");
                restore(image);
                DatabaseState changed = before;  // the workload picks from it
                if (op.operation != kReservation)
                    fWorkload.apply(n, changed, &fDB);
                NeoID firstID = 0;
                auto call = [&] {
                    if (op.operation == kReservation)
                        firstID = fDB.getUniqueID(kManyIDs);
                    else if (op.operation == kTwoStepCommit)
                        fDB.flushCommit(fDB.writeCommit());
                    else
                        fDB.commit();
                };
                Arm(failAt, afterFault);
                std::string outcome = Outcome(call);
                if (gPlan.steps < failAt) {  // every step passed
                    Disarm();
                    EXPECT_EQ("done", outcome);
                    break;
                }
                steps = failAt;
                const std::string failedStep = gPlan.seen[failAt - 1];
                // A compaction only saves room: its steps failing fail no commit.
                bool onlyCompaction = true;
                for (size_t j = failAt - 1; j < gPlan.seen.size(); ++j)
                    if (j == (size_t)failAt - 1 || afterFault == kDiskGone)
                        onlyCompaction &= IsCompactionStep(gPlan.seen[j]);
                if (onlyCompaction)
                    EXPECT_EQ("done", outcome) << failedStep << " failed";
                else
                    EXPECT_EQ(0u, outcome.find(FailedAsInjected())) << outcome << "\nsteps: " << gPlan.steps;
                if (afterFault == kRetry) {
                    EXPECT_EQ("done", Outcome(call)) << "after " << failedStep << " failed";
                } else {
                    fDB.close();  // its own steps fail too
                }
                Disarm();
                fDB.close();
                fDB.open();
                DatabaseState found = ReadState(fDB);
                if (afterFault == kRetry) {
                    EXPECT_TRUE(found == after) << failedStep << " failed: not the retried call's state";
                } else {
                    EXPECT_TRUE(found == before || found == after)
                        << failedStep << " failed: a mix of two commits";
                }
                if (op.operation == kReservation && firstID > 0) {
                    EXPECT_GT(fDB.getUniqueID(), firstID + kManyIDs - 1)
                        << "an ID handed out before the reopen came again";
                }
            }
            EXPECT_GE(steps, 2) << op.name << ": a write and a flush at least";
        }
    }
}

TEST_F(zqdb32Faults, ABlockWhoseFlushFailedCountsAsOnDiskOnlyOnceWrittenAgainAndFlushed)
{
    fWorkload.apply(1, fState, &fDB);
    const unsigned long block = fDB.writeCommit();
    Arm(1, kRetry);
    EXPECT_EQ(0u, Outcome([&] { fDB.flushCommit(block); }).find(FailedAsInjected()));
    // The disk is back, but the failed flush may have lost the block's bytes:
    // a flush now would vouch for bytes that may not be there.
    Arm(0, kRetry);
    EXPECT_EQ(0u, Outcome([&] { fDB.flushCommit(block); }).find(FailedAsInjected()));
    EXPECT_TRUE(gPlan.seen.empty());
    EXPECT_TRUE(fDB.isDirty());
    EXPECT_EQ("done", Outcome([&] { fDB.commit(); }));
    EXPECT_EQ(std::vector<std::string>({"write", "flush"}), gPlan.seen);
    EXPECT_EQ("done", Outcome([&] { fDB.flushCommit(block); }));
    EXPECT_FALSE(fDB.isDirty());
    Disarm();
    fDB.close();
    fDB.open();
    EXPECT_TRUE(ReadState(fDB) == fWorkload.stateAfter(1));
}

// Refuses a compaction's new file while gRefuseNewFile is set, and counts
// the compactions that replaced the file.
bool gRefuseNewFile = false;
long gRenames = 0;
DWORD RefuseNewFile(const char* step)
{
    if (strcmp(step, "rename") == 0)
        ++gRenames;
    return gRefuseNewFile && strcmp(step, "write new") == 0 ? kInjectedError : 0;
}

// A compaction only saves room: while its new file cannot be written, the
// commits that would compact append their blocks as without it, either kind
// of commit, and a later commit compacts once the file can be written.
TEST_F(zqdb32Faults, ACompactionThatCannotBeWrittenFailsNoCommit)
{
    findCompactingCommit();
    ASSERT_GT(fCompacting, 1);
    restore(fBeforeCompacting);
    DatabaseState state = fWorkload.stateAfter(fCompacting - 1);
    gRefuseNewFile = true;
    gRenames = 0;
    gNeoFileFault = RefuseNewFile;
    long n = fCompacting;
    for (; n < fCompacting + 10; ++n) {
        fWorkload.apply(n, state, &fDB);
        auto call = [&] {
            if (n % 2)
                fDB.commit();
            else
                fDB.flushCommit(fDB.writeCommit());
        };
        EXPECT_EQ("done", Outcome(call)) << "commit " << n;
    }
    EXPECT_EQ(gRenames, 0);
    gRefuseNewFile = false;
    for (; gRenames == 0 && n < kMaxCommits; ++n) {
        fWorkload.apply(n, state, &fDB);
        fDB.commit();
    }
    EXPECT_GT(gRenames, 0) << "the compaction was not tried again";
    Disarm();
    fDB.close();
    fDB.open();
    EXPECT_TRUE(ReadState(fDB) == fWorkload.stateAfter(n - 1));
}

// Another program (a backup, say) that opens the compacted file as it takes
// the old one's place, letting it be read and renamed but not written, keeps
// the database from opening it again at once.
std::string gNewFile;
HANDLE gHolder = INVALID_HANDLE_VALUE;
DWORD HoldTheNewFile(const char* step)
{
    if (strcmp(step, "rename") == 0 && gHolder == INVALID_HANDLE_VALUE)
        gHolder = CreateFileA(gNewFile.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_DELETE, NULL,
                              OPEN_EXISTING, 0, NULL);
    return 0;
}

// A compaction whose new file has replaced the old one is done, also where
// the database cannot open it again at once: the commits after it land
// where the next open reads them.
TEST_F(zqdb32Faults, ACompactedFileThatCannotBeOpenedAgainAtOnceLosesNoLaterCommit)
{
    findCompactingCommit();
    ASSERT_GT(fCompacting, 1);
    restore(fBeforeCompacting);
    DatabaseState state = fWorkload.stateAfter(fCompacting - 1);
    gNewFile = fPath + ".new";
    gNeoFileFault = HoldTheNewFile;
    long n = fCompacting;
    fWorkload.apply(n, state, &fDB);
    EXPECT_EQ("done", Outcome([&] { fDB.commit(); }));
    Disarm();
    ASSERT_NE(gHolder, INVALID_HANDLE_VALUE) << "the compaction's new file was not held";
    HANDLE again = CreateFileA(fPath.c_str(), GENERIC_READ | GENERIC_WRITE, FILE_SHARE_READ, NULL,
                               OPEN_EXISTING, 0, NULL);
    EXPECT_EQ(again, INVALID_HANDLE_VALUE) << "the held file could be opened for writing";
    if (again != INVALID_HANDLE_VALUE)
        CloseHandle(again);
    CloseHandle(gHolder);
    gHolder = INVALID_HANDLE_VALUE;
    for (++n; n < fCompacting + 4; ++n) {
        fWorkload.apply(n, state, &fDB);
        EXPECT_EQ("done", Outcome([&] { fDB.commit(); })) << "commit " << n;
    }
    fDB.close();
    EXPECT_EQ("done", Outcome([&] { fDB.open(); }));
    EXPECT_TRUE(fDB.isOpen() && ReadState(fDB) == fWorkload.stateAfter(n - 1))
        << "commits after the compaction were lost";
}

// Refuses a compaction's new file, noting the commit at which each was tried.
long gCommitNumber = 0;
std::vector<long> gTriedAt;
DWORD RefuseNewFileNotingWhen(const char* step)
{
    if (strcmp(step, "write new") != 0)
        return 0;
    gTriedAt.push_back(gCommitNumber);
    return kInjectedError;
}

// Each compaction reads every record: while they fail, each is tried again
// only after twice the growth of the log that the one before waited for.
TEST_F(zqdb32Faults, ACompactionThatFailsIsTriedAgainAfterEverLongerGrowth)
{
    // One object whose 4 KB note changes at every commit: each commit adds
    // as much to the bytes that a compaction would drop.
    const NeoID id = add(MakeThing(kThingID, "changing", 0, 0, std::string(4000, 'a')));
    fDB.commit();
    gTriedAt.clear();
    gNeoFileFault = RefuseNewFileNotingWhen;
    for (gCommitNumber = 1; gCommitNumber <= 300; ++gCommitNumber) {
        CNeoRef<CThing> thing(FindThing(fDB, id));
        thing->fNote.setText(std::string(4000, (char)('a' + gCommitNumber % 26)).c_str());
        thing->setDirty();
        fDB.commit();
    }
    Disarm();
    std::string tried;
    for (long at : gTriedAt)
        tried += " " + std::to_string(at);
    ASSERT_GE(gTriedAt.size(), 3u) << "tried at commits" << tried;
    bool doubling = true;
    for (size_t i = 2; i < gTriedAt.size(); ++i)
        doubling &= gTriedAt[i] - gTriedAt[i - 1] >= 2 * (gTriedAt[i - 1] - gTriedAt[i - 2]) - 1;
    EXPECT_TRUE(doubling) << "tried at commits" << tried;
}
