// Change calls that wait together share one commit, and each is answered
// only with the outcome of the flush that carried its change.
#include <server/commit_group.h>
#include <service/thread_mediator.h>

#include "temp_path.h"

#include <gtest/gtest.h>

#include <atomic>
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

// Flushes asked of the file, and the error the next ones fail with.
std::atomic<int> gFlushes(0);
DWORD gFlushError = 0;
DWORD CountFlushes(const char* step)
{
    if (std::string(step) != "flush")
        return 0;
    ++gFlushes;
    return gFlushError;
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

// One change call as the server makes it: the body adds a note (and sets
// `bodyDone` when given).
long AddNote(CommitGroup& group, CNeoDatabase& db, long number, HANDLE bodyDone = NULL)
{
    CommitGroup::Change change(group);
    {
        ThreadMediatorGuard guard;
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

TEST(CommitGroup, CallsArrivingTogetherShareOneFlushAndItsOutcome)
{
    const int kCalls = 7;
    const struct {
        const char* what;
        DWORD flushError;
        long status;  // of every call
    } cases[] = {
        {"flushed", 0, 0},
        {"the flush failed", ERROR_DISK_FULL, ERROR_DISK_FULL},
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
        gFlushError = c.flushError;
        gNeoFileFault = CountFlushes;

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
        EXPECT_EQ(gFlushes, 1) << c.what;
        for (int i = 0; i < kCalls; ++i)
            EXPECT_EQ(statuses[i], c.status) << c.what << ", call " << i;

        // What a failed commit left pending, the next one writes.
        gFlushError = 0;
        EXPECT_EQ(AddNote(group, db, kCalls), 0) << c.what;
        gNeoFileFault = NULL;
        EXPECT_EQ(NotesOnDisk(db), kCalls + 1) << c.what;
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
