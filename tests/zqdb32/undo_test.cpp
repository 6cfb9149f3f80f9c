// Undo of the changes made since a point: memory shows what it showed at
// the point, with the same objects where the caller holds them, and the
// next commit writes what memory held then.
#include "fixtures.h"

#include <functional>
#include <string.h>
#include <map>
#include <memory>
#include <thread>
#include <vector>

#include "held_flush.h"
#include "wait_bound.h"

namespace {

// Committed: a "alpha" and b "beta" under parent 100, c "gamma" under 200.
// Changed and not committed at the point: a's number, and n "nu", new.
// The test holds a reference to each of them throughout.
class zqdb32Undo : public FileDatabaseTest {
protected:
    zqdb32Undo()
    {
        const struct {
            char handle;
            const char* name;
            NeoID parent;
        } committed[] = {{'a', "alpha", 100}, {'b', "beta", 100}, {'c', "gamma", 200}};
        for (const auto& c : committed) {
            fHeld[c.handle] = MakeThing(kThingID, c.name, c.parent, 1);
            fDB.addObject(fHeld[c.handle]);
        }
        fDB.commit();
        thing('a')->fNumber = 10;
        thing('a')->setDirty();
        fHeld['n'] = MakeThing(kThingID, "nu", 200, 4);
        fDB.addObject(thing('n'));
    }
    ~zqdb32Undo()
    {
        for (auto& held : fHeld)
            held.second->unrefer();
    }

    CThing* thing(char handle) { return fHeld[handle]; }

    // Every object with its fields, in ID order, and what the searches by
    // each name and parent used here find.
    std::string shown()
    {
        std::string text;
        std::unique_ptr<CNeoIndexIterator> all(fDB.getIterator(kThingID, NULL));
        for (CNeoPersist* object = all->first(); object; object = all->nextObject()) {
            CThing* found = static_cast<CThing*>(object);
            text += std::to_string(found->getID()) + " " + found->name() + " " +
                    std::to_string(found->fParent) + " " + std::to_string(found->fNumber) + "; ";
            found->unrefer();
        }
        auto search = [&](const std::string& what, CNeoSelect* select) {
            CNeoFoundObjects found;
            fDB.findObject(kThingID, select, TRUE, NULL, &found);
            text += what + ":";
            for (int i = 0; i < found.GetSize(); ++i)
                text += " " + std::to_string(found.at<CNeoPersist>(i)->getID());
            text += "; ";
        };
        for (const char* name : {"alpha", "beta", "gamma", "nu", "changed", "added"}) {
            CNeoStringSelect byName(kNameTag, name);
            search(name, &byName);
        }
        for (unsigned long parent : {100, 200, 300}) {
            CNeoULongSelect byParent(kNeoParentTag, parent);
            search("under " + std::to_string(parent), &byParent);
        }
        return text;
    }

    std::map<char, CThing*> fHeld;
};

TEST_F(zqdb32Undo, PutsBackWhatWasChangedAddedAndRemovedSinceThePoint)
{
    auto changeField = [&](char handle) {
        thing(handle)->fName.setText("changed");
        thing(handle)->fNumber = 99;
        thing(handle)->setDirty();
    };
    auto move = [&](char handle) {
        fDB.removeObject(thing(handle));
        thing(handle)->fParent = 300;
        fDB.addObject(thing(handle));
    };
    NeoID added = 0;
    auto add = [&] {
        CNeoRef<CThing> thing(MakeThing(kThingID, "added", 300, 5));
        fDB.addObject(thing.get());
        added = thing->getID();
    };
    const struct {
        const char* what;
        std::function<void()> change;
    } cases[] = {
        {"a committed object changed", [&] { changeField('b'); }},
        {"an object changed again before its first change was committed", [&] { changeField('a'); }},
        {"a new object changed before it was committed", [&] { changeField('n'); }},
        {"a committed object removed", [&] { fDB.removeObject(thing('c')); }},
        {"a new object removed before it was committed", [&] { fDB.removeObject(thing('n')); }},
        {"a changed object removed", [&] { changeField('b'); fDB.removeObject(thing('b')); }},
        {"an object filed again under another parent", [&] { move('c'); }},
        {"an object added", add},
        {"all of them", [&] {
             changeField('a');
             move('b');
             changeField('b');
             fDB.removeObject(thing('c'));
             fDB.removeObject(thing('n'));
             add();
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string before = shown();
        added = 0;
        fDB.setUndoPoint();
        c.change();
        ASSERT_NE(shown(), before);
        fDB.undoToPoint();
        EXPECT_EQ(shown(), before);
        for (auto& held : fHeld)
            EXPECT_EQ(held.second->getDatabase(), &fDB) << held.first << " left the database";
        EXPECT_TRUE(thing('a')->isDirty() && thing('n')->isDirty()) << "changes of before the point";
        EXPECT_FALSE(thing('b')->isDirty() || thing('c')->isDirty());
        if (added) {
            CNeoRef<CThing> gone(FindThing(fDB, added));
            EXPECT_FALSE(gone);
            EXPECT_GT(fDB.getUniqueID(), added) << "the added object's ID came again";
        }
    }
    // What memory held at the point is what the file gets.
    const std::string atThePoint = shown();
    fDB.commit();
    for (auto& held : fHeld)
        held.second->unrefer();
    fHeld.clear();
    reopen();
    EXPECT_EQ(shown(), atThePoint);
}

TEST_F(zqdb32Undo, ACommitWaitsForThePointToEnd)
{
    fDB.setUndoPoint();
    thing('b')->fNumber = 8;
    thing('b')->setDirty();
    std::string refused;
    try {
        fDB.commit();
    } catch (CNeoException* e) {
        refused = std::to_string(e->getCode());
        e->Delete();
    }
    EXPECT_EQ(refused, std::to_string(CNeoException::kBadArgument));
    fDB.clearUndoPoint();
    fDB.commit();
    const NeoID id = thing('b')->getID();
    for (auto& held : fHeld)
        held.second->unrefer();
    fHeld.clear();
    reopen();
    CNeoRef<CThing> b(FindThing(fDB, id));
    ASSERT_TRUE(b);
    EXPECT_EQ(b->fNumber, 8);
}

DWORD RefuseReads(const char* step)
{
    return strcmp(step, "read") == 0 ? ERROR_READ_FAULT : 0;
}

// An undo that cannot read the record of an object it puts back: the object
// nobody holds leaves memory, is found under the keys it had at the point
// and read again from its record, and nothing of its change is committed.
TEST_F(zqdb32Undo, AnObjectWhoseRecordCannotBeReadBackLeavesNothingOfItsChange)
{
    for (auto& held : fHeld)
        held.second->unrefer();
    fHeld.clear();
    fDB.commit();
    const NeoID id = [&] {
        CNeoStringSelect byName(kNameTag, "beta");
        CNeoRef<CThing> beta(static_cast<CThing*>(fDB.findObject(kThingID, &byName)));
        return beta->getID();
    }();
    const std::string before = shown();
    fDB.setUndoPoint();
    {
        CNeoRef<CThing> beta(FindThing(fDB, id));
        beta->fName.setText("changed");
        beta->fNumber = 99;
        beta->setDirty();
    }
    gNeoFileFault = RefuseReads;
    std::string refused;
    try {
        fDB.undoToPoint();
    } catch (CNeoException* e) {
        refused = std::to_string(e->getCode()) + " " + std::to_string(e->getOSError());
        e->Delete();
    }
    gNeoFileFault = NULL;
    EXPECT_EQ(refused, std::to_string(CNeoException::kIO) + " " + std::to_string(ERROR_READ_FAULT));
    EXPECT_FALSE(fDB.isDirty()) << "the failed change is left to be committed";
    EXPECT_EQ(shown(), before);
    fDB.commit();
    reopen();
    EXPECT_EQ(shown(), before);
}

// A change that a point took, and that no block on disk carries yet, may
// still be given up: it is seen from the object, from each object it is
// filed under, now or at the point, at any depth, and from its class; from
// no other object or class, and from none once it is given up or on disk.
TEST_F(FileDatabaseTest, AChangeThatMayBeGivenUpIsSeenFromEveryObjectAboveIt)
{
    // r > c > g > e and s > t, filed under one another; o of another class.
    std::map<std::string, NeoID> ids;
    ids["r"] = add(MakeThing(kThingID, "r", 0, 1));
    ids["c"] = add(MakeThing(kThingID, "c", ids["r"], 1));
    ids["g"] = add(MakeThing(kThingID, "g", ids["c"], 1));
    ids["e"] = add(MakeThing(kThingID, "e", ids["g"], 1));
    ids["s"] = add(MakeThing(kThingID, "s", 0, 1));
    ids["t"] = add(MakeThing(kThingID, "t", ids["s"], 1));
    const NeoID other = add(MakeThing(kOtherID, "o", 0, 1));
    fDB.commit();
    auto change = [&](NeoID id, const std::function<void(CThing*)>& how) {
        CNeoRef<CThing> thing(FindThing(fDB, id));
        how(thing.get());
        thing->setDirty();
    };
    auto remove = [&](const char* name) {
        CNeoRef<CThing> thing(FindThing(fDB, ids[name]));
        fDB.removeObject(thing.get(), TRUE);
    };
    auto seen = [&] {
        std::string text;
        for (const char* name : {"r", "c", "g", "e", "s", "t"})
            text += fDB.mayBeGivenUp(ids[name]) ? name : "";
        text += fDB.mayBeGivenUpIn(kThingID) ? " things" : "";
        text += fDB.mayBeGivenUpIn(kOtherID) ? " others" : "";
        return text;
    };
    const struct {
        const char* what;
        std::function<void()> make;
        const char* seen;
    } cases[] = {
        {"the deepest changed", [&] { change(ids["e"], [](CThing* e) { e->fNumber = 2; }); }, "rcge things"},
        {"one added under the deepest", [&] { add(MakeThing(kThingID, "x", ids["e"], 1)); },
         "rcge things"},
        {"one removed with the one under it",
         [&] {
             remove("e");
             remove("g");
         },
         "rcge things"},
        {"the deepest moved under the other root",
         [&] { change(ids["e"], [&](CThing* e) { e->fParent = ids["t"]; }); }, "rcgest things"},
        {"one of another class changed", [&] { change(other, [](CThing* o) { o->fNumber = 2; }); },
         " others"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fDB.setUndoPoint();
        c.make();
        std::unique_ptr<CNeoUndoRecord> record(fDB.takeUndoPoint());
        fDB.writeCommit();
        EXPECT_EQ(seen(), c.seen) << "while its block is not on disk";
        fDB.dropNotOnDisk({record.get()});
        EXPECT_EQ(seen(), "") << "once given up";
    }
    fDB.setUndoPoint();
    change(ids["e"], [](CThing* e) { e->fNumber = 3; });
    std::unique_ptr<CNeoUndoRecord> record(fDB.takeUndoPoint());
    fDB.flushCommit(fDB.writeCommit());
    EXPECT_EQ(seen(), "") << "once on disk";
}

// A question asked of the database while a flush is held up, and its answer.
struct HeldQuestion {
    const char* what;
    std::function<long()> ask;
    long answer;
};

// Asks each question: each is answered truly and at once, not after the
// held flush.
void ExpectAnsweredAtOnce(const std::vector<HeldQuestion>& questions, const char* flush)
{
    for (const HeldQuestion& q : questions) {
        const DWORD start = GetTickCount();
        EXPECT_EQ(q.ask(), q.answer) << q.what;
        EXPECT_LT(GetTickCount() - start, WaitBound(100)) << q.what << ": waited for " << flush;
    }
}

// Changes the object `id` and writes the commit: the block it gives.
long CommitAnotherChange(CNeoDatabase& db, NeoID id)
{
    CNeoRef<CThing> thing(FindThing(db, id));
    thing->fNumber = 8;
    thing->setDirty();
    return (long)db.writeCommit();
}

// While another thread flushes a block, without the library lock, every
// question about changes that may be given up, a read of an object from its
// record and a commit of another change are answered at once, the block
// counted as not on disk yet: the commit writes nothing and names that
// block, to be flushed first.
TEST_F(FileDatabaseTest, AFlushUnderWayHoldsUpNoQuestionAndNoRead)
{
    const NeoID changed = add(MakeThing(kThingID, "changed", 0, 1));
    const NeoID kept = add(MakeThing(kThingID, "kept", 0, 7));
    fDB.commit();
    const unsigned long durable = fDB.durableBlock();
    fDB.setUndoPoint();
    {
        CNeoRef<CThing> thing(FindThing(fDB, changed));
        thing->fNumber = 2;
        thing->setDirty();
    }
    std::unique_ptr<CNeoUndoRecord> record(fDB.takeUndoPoint());
    const unsigned long block = fDB.writeCommit();
    // "kept" is read from its record when next used.
    fDB.purge(100);
    HeldFlush slow;
    std::thread flush([&] { fDB.flushCommit(block); });
    if (!slow.Began(30000)) {
        slow.End();
        flush.join();
        FAIL() << "the flush did not begin";
    }
    ExpectAnsweredAtOnce({
        {"may the changed one be given up", [&] { return (long)fDB.mayBeGivenUp(changed); }, TRUE},
        {"may the kept one be given up", [&] { return (long)fDB.mayBeGivenUp(kept); }, FALSE},
        {"may its class be", [&] { return (long)fDB.mayBeGivenUpIn(kThingID); }, TRUE},
        {"may another class be", [&] { return (long)fDB.mayBeGivenUpIn(kOtherID); }, FALSE},
        {"is the database dirty", [&] { return (long)fDB.isDirty(); }, FALSE},
        {"the last block on disk", [&] { return (long)fDB.durableBlock(); }, (long)durable},
        {"the kept one's number",
         [&] {
             CNeoRef<CThing> thing(FindThing(fDB, kept));
             return thing ? thing->fNumber : -1L;
         },
         7},
        {"the block a commit of another change gives", [&] { return CommitAnotherChange(fDB, kept); },
         (long)block},
    }, "the flush");
    slow.End();
    flush.join();
    EXPECT_FALSE(fDB.mayBeGivenUp(changed)) << "once on disk";
    EXPECT_EQ(fDB.durableBlock(), block);
    EXPECT_TRUE(fDB.isDirty()) << "the other change waits for its own block";
}

// Two-step commits replace a 4 KB record each until the log is wasteful
// enough to compact. The compaction's new file is flushed by the commit's
// flushCommit(), without the library lock: while that flush is held up, a
// read of an object from its record and a commit of another change are
// answered at once; the commit that waited then writes its changes into the
// compacted file.
TEST_F(FileDatabaseTest, ACompactionsFlushHoldsUpNoRead)
{
    const NeoID kept = add(MakeThing(kThingID, "kept", 0, 7));
    const NeoID changing = add(MakeThing(kThingID, "changing", 0, 0, std::string(4000, 'a')));
    fDB.commit();
    HeldFlush slow(5000, "flush new");
    long last = 0;
    std::thread commits([&] {
        for (long n = 1; n <= 100 && !slow.Began(0); ++n) {
            unsigned long needed;
            {
                CNeoLock lock;
                CNeoRef<CThing> thing(FindThing(fDB, changing));
                thing->fNumber = last = n;
                thing->fNote.setText(std::string(4000, (char)('a' + n % 26)).c_str());
                thing->setDirty();
                needed = fDB.pendingBlock();
            }
            while (fDB.durableBlock() < needed)
                fDB.flushCommit(fDB.writeCommit());
        }
    });
    const bool began = slow.Began(WaitBound(30000));
    EXPECT_TRUE(began) << "no compaction";
    if (began)
        ExpectAnsweredAtOnce({
            {"the kept one's number, read from its record",
             [&] {
                 fDB.purge(100);
                 CNeoRef<CThing> thing(FindThing(fDB, kept));
                 return thing ? thing->fNumber : -1L;
             },
             7},
            {"the block a commit of another change gives", [&] { return CommitAnotherChange(fDB, kept); },
             (long)fDB.durableBlock()},
        }, "the compaction's flush");
    slow.End();
    commits.join();
    gNeoFileFault = NULL;
    fDB.commit();
    EXPECT_LT(LogEnd(ReadFileBytes(fPath)), 64u * 1024) << "not compacted";
    reopen();
    CNeoRef<CThing> thing(FindThing(fDB, changing));
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->fNumber, last) << "the commit that waited for the compaction";
}

}  // namespace
