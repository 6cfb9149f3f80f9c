// Change calls that wait together share one commit, and each is answered 0
// once its change is on disk, or, at a stop, with the failure that kept it
// off the disk.
#include <server/commit_group.h>
#include <server/server_client.h>
#include <service/thread_mediator.h>

#include "temp_path.h"
#include "wait_bound.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <atomic>
#include <memory>
#include <string>
#include <thread>
#include <vector>

namespace {

const NeoClassID kNoteID = 7301;

class CNote : public CNeoPersistMFC {
public:
    static CNeoPersist* Create() { return new CNote; }
    virtual NeoClassID getClassID() const { return kNoteID; }
    virtual void readObject(CNeoStream* stream, NeoTag) { fNumber = stream->readLong('numb'); }
    virtual void writeObject(CNeoStream* stream, NeoTag) { stream->writeLong(fNumber, 'numb'); }
    long fNumber = 0;
};
CNeoMetaClass gNoteMeta(kNoteID, kNeoPersistID, "CNote", CNote::Create, 0, 0);

// Flushes and writes asked of the file, and steps; the next `gFailing`
// steps named `gFailStep` fail with ERROR_DISK_FULL (all of them when
// negative).
std::atomic<int> gFlushes(0);
std::atomic<int> gWrites(0);
std::atomic<int> gSteps(0);
std::atomic<int> gFailing(0);
std::string gFailStep;
DWORD CountAndFailSteps(const char* step)
{
    ++gSteps;
    if (std::string(step) == "flush")
        ++gFlushes;
    if (std::string(step) == "write")
        ++gWrites;
    if (gFailing == 0 || gFailStep != step)
        return 0;
    if (gFailing > 0)
        --gFailing;
    return ERROR_DISK_FULL;
}

// A flush that lasts until the test lets it end.
HANDLE gFlushStarted;
HANDLE gFlushMayEnd;
DWORD SlowFlush(const char* step)
{
    if (std::string(step) == "flush") {
        SetEvent(gFlushStarted);
        WaitForSingleObject(gFlushMayEnd, INFINITE);
    }
    return 0;
}

// One change call as the server makes it: the body adds a note under an
// undo point (and sets `bodyDone` when given).
long AddNote(CommitGroup& group, CNeoDatabase& db, long number, HANDLE bodyDone = NULL)
{
    CommitGroup::Change change(group);
    {
        ThreadMediatorGuard guard;
        db.setUndoPoint();
        CNote* note = new CNote;
        note->fNumber = number;
        db.addObject(note);
        note->unrefer();
        change.BodyDone();
    }
    if (bodyDone)
        SetEvent(bodyDone);
    return change.WaitOnDisk();
}

long NotesOnDisk(CNeoDatabase& db)
{
    db.close();
    db.open(kNeoReadWrite, FALSE);
    return db.countObjects(kNoteID);
}

// A commit the disk refuses is made again until the disk takes it: every
// call is answered 0, once, when its change is on disk.
TEST(CommitGroup, CallsArrivingTogetherShareOneFlushAndAreAnsweredOnceOnDisk)
{
    const int kCalls = 7;
    const struct {
        const char* what;
        const char* failStep;
        int failing;
        int flushes;
    } cases[] = {
        {"flushed", "", 0, 1},
        {"its block refused three times", "write", 3, 1},
        {"its flush failed twice, its block written again each time", "flush", 2, 3},
    };
    for (const auto& c : cases) {
        const std::string path = TempPath("commit-group.db");
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open();
        db.getUniqueID(kCalls + 1);  // the IDs' own flush comes before
        CommitGroup group;
        group.SetDatabase(&db);
        gFlushes = 0;
        gFailStep = c.failStep;
        gFailing = c.failing;
        gNeoFileFault = CountAndFailSteps;

        std::vector<long> statuses(kCalls, -1);
        std::vector<std::thread> calls;
        {
            // The calls come while another call holds the lock.
            CNeoLock held;
            for (int i = 0; i < kCalls; ++i)
                calls.emplace_back([&, i] { statuses[i] = AddNote(group, db, i); });
            for (DWORD waited = 0; group.Coming() < kCalls && waited < 30000; waited += 10)
                Sleep(10);
            EXPECT_EQ(group.Coming(), kCalls) << c.what;
        }
        for (std::thread& call : calls)
            call.join();
        EXPECT_EQ(gFlushes, c.flushes) << c.what;
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(statuses[i], 0) << c.what << ", call " << i;
        gNeoFileFault = NULL;
        EXPECT_EQ(NotesOnDisk(db), kCalls) << c.what;
        db.close();
        DeleteFileA(path.c_str());
    }
}

// The numbers of the notes a database holds, in ID order.
std::string Notes(CNeoDatabase& db)
{
    CNeoLock lock;
    std::string numbers;
    std::unique_ptr<CNeoIndexIterator> all(db.getIterator(kNoteID, NULL));
    for (CNeoPersist* object = all->first(); object; object = all->nextObject()) {
        numbers += std::to_string(static_cast<CNote*>(object)->fNumber) + " ";
        object->unrefer();
    }
    return numbers;
}

// A change made outside the calls, as the server's engine makes them.
void AddEngineNote(CNeoDatabase& db, long number)
{
    ThreadMediatorGuard guard;
    CNote* note = new CNote;
    note->fNumber = number;
    db.addObject(note);
    note->unrefer();
}

// Calls that wait while the disk refuses their commit are answered with the
// failure, at the stop or once they have waited the disk wait, and nothing
// of them is left: not in memory, where the engine's change made meanwhile
// stays pending, and not in the file, also where the disk took the block
// and refused only its flush.
TEST(CommitGroup, CallsAnsweredWithTheDisksFailureLeaveNothingOfThemselves)
{
    const int kCalls = 3;
    const DWORD kShortDiskWait = 1500;
    const struct {
        const char* what;
        const char* failStep;
        bool stop;  // else the disk wait ends it
    } cases[] = {
        {"every write refused, then the stop", "write", true},
        {"every flush refused, then the stop", "flush", true},
        {"every write refused for the disk wait", "write", false},
        {"every flush refused for the disk wait", "flush", false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath("commit-group-refused.db");
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open();
        db.getUniqueID(kCalls + 2);
        AddEngineNote(db, 100);
        db.commit();
        CommitGroup group(c.stop ? CommitGroup::kDiskWaitMs : kShortDiskWait);
        group.SetDatabase(&db);
        gSteps = 0;
        gWrites = 0;
        gFailStep = c.failStep;
        gFailing = -1;
        gNeoFileFault = CountAndFailSteps;
        std::vector<long> statuses(kCalls, -1);
        std::vector<std::thread> calls;
        std::vector<HANDLE> bodies;
        for (int i = 0; i < kCalls; ++i) {
            bodies.push_back(CreateEventA(NULL, TRUE, FALSE, NULL));
            calls.emplace_back([&, i] { statuses[i] = AddNote(group, db, i, bodies[i]); });
        }
        AddEngineNote(db, 200);
        if (c.stop) {
            // Each call has ended its body, and the disk has refused a
            // commit: the commit is being made again.
            WaitForMultipleObjects(kCalls, bodies.data(), TRUE, WaitBound(30000));
            for (DWORD waited = 0; gSteps < 3 && waited < WaitBound(30000); waited += 10)
                Sleep(10);
            int writesAtStop;
            {
                ThreadMediatorGuard guard;
                group.Stop(kStatusStopping);
                writesAtStop = gWrites;
            }
            for (std::thread& call : calls)
                call.join();
            EXPECT_EQ(gWrites, writesAtStop) << "written after the stop";
        } else {
            for (std::thread& call : calls)
                call.join();
        }
        for (HANDLE body : bodies)
            CloseHandle(body);
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(statuses[i], ERROR_DISK_FULL) << "call " << i;
        gNeoFileFault = NULL;
        gFailing = 0;
        EXPECT_EQ(Notes(db), "100 200 ") << "in memory";
        if (!c.stop) {
            // The database goes on: the engine's change and the next call land.
            EXPECT_EQ(AddNote(group, db, 3), 0);
            EXPECT_EQ(Notes(db), "100 200 3 ");
        }
        db.close();
        db.open(kNeoReadWrite, FALSE);
        EXPECT_EQ(Notes(db), c.stop ? "100 " : "100 200 3 ") << "in the file";
        db.close();
        DeleteFileA(path.c_str());
    }
}

// The file layer of a disk that refuses a flush and, from the first flush it
// refused on, the steps named in gRefusedLater as well; gRefused counts the
// steps refused.
std::atomic<bool> gFlushRefused(false);
std::atomic<int> gRefused(0);
std::vector<std::string> gRefusedLater;
DWORD FlushesThenMoreRefused(const char* step)
{
    const bool later = gFlushRefused && std::find(gRefusedLater.begin(), gRefusedLater.end(),
                                                  std::string(step)) != gRefusedLater.end();
    if (std::string(step) == "flush" || later) {
        gFlushRefused = true;
        ++gRefused;
        return ERROR_DISK_FULL;
    }
    return 0;
}

// A change call as NextDocumentNumber makes it: its body adds one to the
// counter, a note, and keeps the number it took.
long Count(CommitGroup& group, CNeoDatabase& db, NeoID counter, long* number, HANDLE bodyDone = NULL)
{
    CommitGroup::Change change(group);
    {
        ThreadMediatorGuard guard;
        db.setUndoPoint();
        CNeoIDSelect byID(counter);
        CNeoRef<CNote> note(static_cast<CNote*>(db.findObject(kNoteID, &byID)));
        note->fNumber += 1;
        note->setDirty();
        *number = note->fNumber;
        change.BodyDone();
    }
    if (bodyDone)
        SetEvent(bodyDone);
    return change.WaitOnDisk();
}

// The bytes of a file that a database holds open, as a crash of its process
// would leave them.
std::string FileBytes(const std::string& path)
{
    std::string bytes;
    HANDLE file = CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, NULL,
                              OPEN_EXISTING, 0, NULL);
    if (file == INVALID_HANDLE_VALUE)
        return bytes;
    char buffer[65536];
    DWORD read = 0;
    while (ReadFile(file, buffer, sizeof buffer, &read, NULL) && read > 0)
        bytes.append(buffer, read);
    CloseHandle(file);
    return bytes;
}

// The counter's number in a database file of these bytes, as an open reads it.
long CounterIn(const std::string& bytes, NeoID counter)
{
    const std::string path = TempPath("commit-group-crashed.db");
    HANDLE file = CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(file, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    CloseHandle(file);
    long number = -1;
    {
        ThreadMediatorGuard guard;
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open(kNeoReadWrite, FALSE);
        CNeoIDSelect byID(counter);
        CNeoRef<CNote> note(static_cast<CNote*>(db.findObject(kNoteID, &byID)));
        number = note ? note->fNumber : -1;
        db.close();
    }
    DeleteFileA(path.c_str());
    return number;
}

// Three calls count while the disk refuses their commit: the first writes
// its block and the disk refuses the flush, then more; the other two count
// on from it. Or the disk refuses the steps from the first, and no block is
// ever written. Each call is answered by the disk wait, and each answer
// says what the file holds, as a crash would leave it when they are
// answered and as the database goes on: 0, the count is there; a failure,
// it is not; and a change that can come back is answered that the file may
// or may not hold it, and lands once the disk takes it. The next call
// counts on from what the file holds.
TEST(CommitGroup, EveryAnswerSaysWhatTheFileHoldsWhateverElseTheDiskRefuses)
{
    const DWORD kShortDiskWait = 2000;
    const long kStart = 3;
    enum End { kDiskWait, kStop };
    const struct {
        const char* what;
        std::vector<std::string> refusedLater;
        bool fromTheFirst;  // the later steps are refused from the first
        End end;
        long answered;    // the status of each of the three calls
        bool landsLater;  // answered undecided, it lands once the disk takes it
    } cases[] = {
        {"flushes refused", {}, false, kDiskWait, ERROR_DISK_FULL, false},
        {"flushes, then reads refused", {"read"}, false, kDiskWait, ERROR_DISK_FULL, false},
        {"flushes, then reads refused, given up at the stop", {"read"}, false, kStop, ERROR_DISK_FULL,
         false},
        {"flushes, then writes and truncation refused", {"write", "resize"}, false, kDiskWait,
         (long)kStatusOutcomeUnknown, true},
        {"flushes, then writes, truncation and reads refused", {"write", "resize", "read"}, false,
         kDiskWait, (long)kStatusOutcomeUnknown, true},
        {"flushes, then writes and truncation refused, at the stop", {"write", "resize"}, false, kStop,
         (long)kStatusOutcomeUnknown, false},
        {"writes, truncation and reads refused from the first", {"write", "resize", "read"}, true,
         kDiskWait, ERROR_DISK_FULL, false},
        {"writes, truncation and reads refused from the first, at the stop", {"write", "resize", "read"},
         true, kStop, ERROR_DISK_FULL, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath("commit-group-counter.db");
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open();
        NeoID counter = 0;
        {
            ThreadMediatorGuard guard;
            db.getUniqueID(10);
            CNote* note = new CNote;
            note->fNumber = kStart;
            db.addObject(note);
            counter = note->getID();
            note->unrefer();
            db.commit();
        }
        CommitGroup group(kShortDiskWait);
        group.SetDatabase(&db);
        gFlushRefused = c.fromTheFirst;
        gRefused = 0;
        gRefusedLater = c.refusedLater;
        gNeoFileFault = FlushesThenMoreRefused;

        const int kCalls = 3;
        std::vector<long> numbers(kCalls, 0);
        std::vector<std::atomic<long>> statuses(kCalls);
        std::vector<std::thread> calls;
        std::vector<HANDLE> bodies;
        for (int i = 0; i < kCalls; ++i) {
            statuses[i] = -1;
            bodies.push_back(CreateEventA(NULL, TRUE, FALSE, NULL));
            calls.emplace_back([&, i] { statuses[i] = Count(group, db, counter, &numbers[i], bodies[i]); });
            EXPECT_EQ(WaitForSingleObject(bodies[i], WaitBound(30000)), WAIT_OBJECT_0);
            // The first call's block is written and its flush refused before
            // the next call counts on.
            for (DWORD start = GetTickCount(); !gFlushRefused && GetTickCount() - start < WaitBound(30000);)
                Sleep(10);
        }
        if (c.end == kStop) {
            // A commit of all three was refused again.
            const int refused = gRefused;
            for (DWORD start = GetTickCount(); gRefused == refused && GetTickCount() - start < WaitBound(30000);)
                Sleep(10);
            ThreadMediatorGuard guard;
            group.Stop(kStatusStopping);
        }
        // Until every call is answered, by the disk wait.
        auto answered = [&] {
            int count = 0;
            for (const auto& status : statuses)
                count += status != -1 ? 1 : 0;
            return count;
        };
        const DWORD bound = kShortDiskWait + WaitBound(1000);
        for (DWORD start = GetTickCount(); answered() < kCalls && GetTickCount() - start < bound;)
            Sleep(10);
        const std::string crashed = FileBytes(path);
        const std::vector<long> answeredThen(statuses.begin(), statuses.end());
        EXPECT_EQ(answered(), kCalls) << "calls not answered by the disk wait";
        gNeoFileFault = NULL;
        for (std::thread& call : calls)
            call.join();
        for (HANDLE body : bodies)
            CloseHandle(body);
        std::string told;
        for (int i = 0; i < kCalls; ++i)
            told += std::to_string(numbers[i]) + " answered " + std::to_string(statuses[i]) + "; ";
        EXPECT_EQ(std::vector<long>(statuses.begin(), statuses.end()), std::vector<long>(kCalls, c.answered))
            << told;
        // What each answer says the file holds: the count up to the last call
        // answered 0, and none of those answered with a failure.
        auto expectAsAnswered = [&](long held, const std::vector<long>& answers, const char* file) {
            for (int i = 0; i < kCalls; ++i) {
                if (answers[i] == 0) {
                    EXPECT_GE(held, numbers[i]) << file << ": " << told;
                } else if (answers[i] != -1 && answers[i] != (long)kStatusOutcomeUnknown) {
                    EXPECT_LT(held, numbers[i]) << file << ": " << told;
                }
            }
        };
        expectAsAnswered(CounterIn(crashed, counter), answeredThen, "the file as a crash left it");
        // The database goes on after the disk wait: the next call counts on
        // from the last count answered 0.
        long next = -1;
        if (c.end == kDiskWait) {
            ASSERT_EQ(Count(group, db, counter, &next), 0);
            EXPECT_EQ(next, c.landsLater ? kStart + kCalls + 1 : kStart + 1) << "the next call's count";
        }
        {
            ThreadMediatorGuard guard;
            db.close();
        }
        const long held = CounterIn(FileBytes(path), counter);
        if (c.end == kDiskWait)
            EXPECT_EQ(held, next) << "the file as the database closed it";
        else
            expectAsAnswered(held, std::vector<long>(statuses.begin(), statuses.end()),
                             "the file as the database closed it");
        DeleteFileA(path.c_str());
    }
}

// While the disk refuses every flush, a call is answered with the failure
// once the disk wait has passed since it arrived, also where its body first
// waited for the library lock.
TEST(CommitGroup, ACallWaitsAtMostTheDiskWaitFromItsArrival)
{
    const DWORD kShortDiskWait = 3000;
    const struct {
        const char* what;
        DWORD lockHeld;  // as the call arrives
    } cases[] = {
        {"its body ran at once", 0},
        {"its body waited 2 s for the lock", 2000},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string path = TempPath("commit-group-arrival.db");
        CNeoDatabase db;
        db.setStream(new CNeoFileStream(&db, path.c_str()));
        db.open();
        db.getUniqueID(2);
        CommitGroup group(kShortDiskWait);
        group.SetDatabase(&db);
        gFailStep = "flush";
        gFailing = -1;
        gNeoFileFault = CountAndFailSteps;
        long status = -1;
        DWORD took = 0;
        std::thread call;
        {
            CNeoLock held;
            call = std::thread([&] {
                const DWORD arrived = GetTickCount();
                status = AddNote(group, db, 1);
                took = GetTickCount() - arrived;
            });
            for (DWORD waited = 0; group.Coming() < 1 && waited < 30000; waited += 10)
                Sleep(10);
            Sleep(c.lockHeld);
        }
        call.join();
        gNeoFileFault = NULL;
        gFailing = 0;
        EXPECT_EQ(status, ERROR_DISK_FULL);
        EXPECT_LE(took, kShortDiskWait + 1000) << "waited past the disk wait from its arrival";
        db.close();
        DeleteFileA(path.c_str());
    }
}

TEST(CommitGroup, AFlushInProgressHoldsUpNeitherReadersNorOtherCallsBodies)
{
    const std::string path = TempPath("commit-group-slow.db");
    CNeoDatabase db;
    db.setStream(new CNeoFileStream(&db, path.c_str()));
    db.open();
    db.getUniqueID(3);
    CommitGroup group;
    group.SetDatabase(&db);
    gFlushStarted = CreateEventA(NULL, TRUE, FALSE, NULL);
    gFlushMayEnd = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE read = CreateEventA(NULL, TRUE, FALSE, NULL);
    HANDLE secondBody = CreateEventA(NULL, TRUE, FALSE, NULL);
    gNeoFileFault = SlowFlush;

    long first = -1, second = -1, counted = -1;
    std::thread firstCall([&] { first = AddNote(group, db, 1); });
    ASSERT_EQ(WaitForSingleObject(gFlushStarted, 30000), WAIT_OBJECT_0);
    std::thread reader([&] {
        ThreadMediatorGuard guard;
        counted = db.countObjects(kNoteID);
        SetEvent(read);
    });
    EXPECT_EQ(WaitForSingleObject(read, 30000), WAIT_OBJECT_0) << "the reader waited for the flush";
    std::thread secondCall([&] { second = AddNote(group, db, 2, secondBody); });
    EXPECT_EQ(WaitForSingleObject(secondBody, 30000), WAIT_OBJECT_0)
        << "another call's body waited for the flush";
    EXPECT_EQ(first, -1) << "answered before its flush ended";
    SetEvent(gFlushMayEnd);
    for (std::thread* t : {&firstCall, &reader, &secondCall})
        t->join();
    gNeoFileFault = NULL;
    EXPECT_EQ(first, 0);
    EXPECT_EQ(second, 0);
    EXPECT_EQ(counted, 1);
    EXPECT_EQ(NotesOnDisk(db), 2);
    db.close();
    DeleteFileA(path.c_str());
    for (HANDLE event : {gFlushStarted, gFlushMayEnd, read, secondBody})
        CloseHandle(event);
}

}  // namespace
