// Objects, searches, iteration and the object cache of a database.
#include "fixtures.h"
#include "image_bytes.h"
#include "key_file_bytes.h"

#include <algorithm>
#include <functional>
#include <map>
#include <memory>
#include <set>
#include <string.h>

namespace {

// The file layer of a system without room for a view of a file.
DWORD RefuseView(const char* step)
{
    return strcmp(step, "map") == 0 ? ERROR_NOT_ENOUGH_MEMORY : 0;
}

// As RefuseView, and the file's reads too once gReadsRefused is set.
bool gReadsRefused = false;
DWORD RefuseViewAndReads(const char* step)
{
    return gReadsRefused && strcmp(step, "read") == 0 ? ERROR_READ_FAULT : RefuseView(step);
}

// Five objects with letters as handles:
//   a Thing    "alpha" parent -  number  1 note "red"
//   b SubThing "beta"  parent a  number  2 note "blue"
//   c Thing    "gamma" parent a  number -7 note "red"
//   d Other    "delta" parent a  number  2 note "red"
//   e SubThing "beta"  parent c  number  5
class zqdb32Search : public FileDatabaseTest {
protected:
    zqdb32Search()
    {
        fIDs['a'] = add(MakeThing(kThingID, "alpha", 0, 1, "red"));
        fIDs['b'] = add(MakeThing(kSubThingID, "beta", fIDs['a'], 2, "blue"));
        fIDs['c'] = add(MakeThing(kThingID, "gamma", fIDs['a'], -7, "red"));
        fIDs['d'] = add(MakeThing(kOtherID, "delta", fIDs['a'], 2, "red"));
        fIDs['e'] = add(MakeThing(kSubThingID, "beta", fIDs['c'], 5));
    }

    // The letters of every match, in the order found.
    std::string find(NeoClassID classID, CNeoSelect* select)
    {
        CObArray found;
        CNeoPersist* first = fDB.findObject(classID, select, TRUE, NULL, &found);
        EXPECT_EQ(first, found.GetSize() ? found.GetAt(0) : NULL);
        std::string letters;
        for (int i = 0; i < found.GetSize(); ++i) {
            CNeoPersist* object = static_cast<CNeoPersist*>(found.GetAt(i));
            letters += letterOf(object->getID());
            object->unrefer();
        }
        return letters;
    }

    char letterOf(NeoID id)
    {
        for (const auto& handle : fIDs)
            if (handle.second == id)
                return handle.first;
        return '?';
    }

    std::string parentsOf(char parent)
    {
        CObArray found;
        CNeoOffspring::FindByParent(&fDB, kThingID, fIDs[parent], TRUE, &found);
        std::string letters;
        for (int i = 0; i < found.GetSize(); ++i) {
            letters += letterOf(static_cast<CNeoPersist*>(found.GetAt(i))->getID());
            static_cast<CNeoPersist*>(found.GetAt(i))->unrefer();
        }
        return letters;
    }

    std::map<char, NeoID> fIDs;
};

// A thing whose record carries a byte more than a thing reads back: a
// record that is damaged although every checksum holds.
class CTrailingThing : public CThing {
public:
    virtual void writeObject(CNeoStream* stream, NeoTag tag)
    {
        CThing::writeObject(stream, tag);
        stream->writeChar(0, kNeoNullTag);
    }
};

// Suite names start with the library's name, so that ctest -R zqdb32 picks them.
typedef FileDatabaseTest zqdb32File;

CNeoSelect* And(CNeoSelect* a, CNeoSelect* b)
{
    CNeoAndSelect* both = new CNeoAndSelect;
    both->addTerm(a);
    both->addTerm(b);
    return both;
}

}  // namespace

TEST_F(zqdb32File, ObjectsAndFieldsComeBackAfterReopen)
{
    NeoID parent = add(MakeThing(kThingID, "parent", 0, 123456789, std::string("a\0b", 3)));
    NeoID child = add(MakeThing(kSubThingID, "child", parent, -42));
    EXPECT_NE(parent, child);
    fDB.commit();
    reopen();

    EXPECT_EQ(fDB.countObjects(kThingID), 2);
    CThing* p = FindThing(fDB, parent);
    CThing* c = FindThing(fDB, child);
    ASSERT_TRUE(p && c);
    EXPECT_EQ(p->getClassID(), kThingID);
    EXPECT_EQ(p->name(), "parent");
    EXPECT_EQ(p->note(), std::string("a\0b", 3));
    EXPECT_EQ(p->fNumber, 123456789);
    EXPECT_EQ(c->getClassID(), kSubThingID);
    EXPECT_EQ(c->fParent, parent);
    EXPECT_EQ(c->fNumber, -42);
    p->unrefer();
    c->unrefer();
}

TEST_F(zqdb32File, CommitAndCompactLeavesNoByteOfAReplacedValueInTheFile)
{
    // One small change leaves far too little garbage for a commit to compact.
    NeoID id = add(MakeThing(kThingID, "thing", 0, 1, "old-secret-value"));
    add(MakeThing(kThingID, "other", 0, 2, "kept"));
    fDB.commit();
    auto fileHolds = [&](const std::string& text) {
        std::vector<unsigned char> bytes = ReadFileBytes(fPath);
        return std::search(bytes.begin(), bytes.end(), text.begin(), text.end()) != bytes.end();
    };
    CThing* thing = FindThing(fDB, id);
    thing->fNote.setBlob("new-value", 9);
    thing->setDirty();
    thing->unrefer();
    fDB.commitAndCompact();
    EXPECT_FALSE(fileHolds("old-secret-value"));
    EXPECT_TRUE(fileHolds("new-value"));

    reopen();
    EXPECT_EQ(fDB.countObjects(kThingID), 2);
    thing = FindThing(fDB, id);
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->note(), "new-value");
    thing->unrefer();
    add(MakeThing(kThingID, "after", 0, 3));
    fDB.commit();
    reopen();
    EXPECT_EQ(fDB.countObjects(kThingID), 3);
}

TEST_F(zqdb32File, CompactingAFileOfManyMegabytesKeepsEveryLatestRecord)
{
    // Enough records that compaction reads the file in several windows,
    // with the garbage of earlier versions between them.
    const int kThings = 1500;
    const size_t kNoteLength = 2500;
    const long kVersions = 3;  // the third commit leaves more garbage than live bytes
    auto noteOf = [&](int thing, long version) {
        std::string note = std::to_string(thing) + "/" + std::to_string(version) + ":";
        note.resize(kNoteLength, (char)('a' + (thing + version) % 26));
        return note;
    };
    std::vector<NeoID> ids;
    for (int i = 0; i < kThings; ++i)
        ids.push_back(add(MakeThing(kThingID, "thing", 0, i, noteOf(i, 0))));
    fDB.commit();
    unsigned long live = (unsigned long)ReadFileBytes(fPath).size();
    for (long version = 1; version < kVersions; ++version) {
        for (int i = 0; i < kThings; ++i) {
            CThing* thing = FindThing(fDB, ids[i]);
            std::string note = noteOf(i, version);
            thing->fNote.setBlob(note.data(), (unsigned long)note.size());
            thing->setDirty();
            thing->unrefer();
        }
        fDB.commit();
    }
    EXPECT_LT(ReadFileBytes(fPath).size(), live * 3 / 2) << "the file was not compacted";

    reopen();
    for (int i = 0; i < kThings; ++i) {
        CThing* thing = FindThing(fDB, ids[i]);
        ASSERT_TRUE(thing) << i;
        EXPECT_EQ(thing->fNumber, i);
        EXPECT_EQ(thing->note(), noteOf(i, kVersions - 1)) << i;
        thing->unrefer();
    }
}

TEST_F(zqdb32Search, SelectionsFindTheRightObjects)
{
    NeoID a = fIDs['a'], c = fIDs['c'], d = fIDs['d'];
    struct Case {
        NeoClassID classID;
        std::function<CNeoSelect*()> select;
        std::string expected;
    };
    const Case cases[] = {
        {kThingID, [] { return new CNeoStringSelect(kNameTag, "beta"); }, "be"},
        {kSubThingID, [] { return new CNeoStringSelect(kNameTag, "beta"); }, "be"},
        {kThingID, [] { return new CNeoStringSelect(kNameTag, "nobody"); }, ""},
        {kThingID, [=] { return new CNeoULongSelect(kNeoParentTag, a); }, "bc"},
        {kNeoPersistID, [=] { return new CNeoULongSelect(kNeoParentTag, a); }, "bcd"},
        {kThingID, [] { return new CNeoLongSelect(kNumberTag, -7); }, "c"},
        {kThingID, [] { return new CNeoLongSelect(kNumberTag, 2); }, "b"},
        {kOtherID, [] { return new CNeoLongSelect(kNumberTag, 2); }, "d"},
        {kThingID, [] { return new CNeoStringSelect(kNoteTag, "red"); }, "ac"},
        {kThingID, [=] { return And(new CNeoStringSelect(kNameTag, "beta"),
                                    new CNeoULongSelect(kNeoParentTag, c)); }, "e"},
        {kThingID, [=] { return And(new CNeoIDSelect(c), new CNeoLongSelect(kNumberTag, -7)); }, "c"},
        {kThingID, [=] { return And(new CNeoIDSelect(c), new CNeoLongSelect(kNumberTag, 1)); }, ""},
        {kThingID, [=] { return new CNeoIDSelect(d); }, ""},
        {kNeoPersistID, [=] { return new CNeoIDSelect(d); }, "d"},
        {kThingID, [] { return new CNeoClassSelect(kSubThingID); }, "be"},
        {kThingID, [] { return nullptr; }, "abce"},
        {kSubThingID, [] { return nullptr; }, "be"},
        {kNeoPersistID, [] { return nullptr; }, "abcde"},
    };
    // New objects, committed ones and ones read back from the file.
    for (const char* when : {"before commit", "after commit", "after reopen"}) {
        if (std::string(when) == "after commit")
            fDB.commit();
        if (std::string(when) == "after reopen")
            reopen();
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            CNeoSelect* select = cases[i].select();
            EXPECT_EQ(find(cases[i].classID, select), cases[i].expected) << "case " << i << ", " << when;
            delete select;
        }
    }
}

// A file's indexes are built in bulk when it opens: keys that share their
// first eight bytes, differ only in length or hold zero bytes (numbers)
// still file every object under its own key, in ID order.
TEST_F(zqdb32File, KeysAlikeInTheirFirstBytesAreFiledApartAtOpen)
{
    const struct {
        const char* name;
        long number;
    } things[] = {{"record-10", 256},  {"record-1", 1},   {"record-100", 65536},
                  {"record-1", 256},   {"record-", -1},   {"rec", 0},
                  {"record-10", -256}, {"record-1", 1},   {"zz", 16777216}};
    std::vector<NeoID> ids;
    for (const auto& thing : things)
        ids.push_back(add(MakeThing(kThingID, thing.name, 0, thing.number)));
    auto found = [&](CNeoSelect* select) {
        CNeoFoundObjects objects;
        fDB.findObject(kThingID, select, TRUE, NULL, &objects);
        std::vector<NeoID> result;
        for (int i = 0; i < objects.GetSize(); ++i)
            result.push_back(objects.at<CNeoPersist>(i)->getID());
        return result;
    };
    auto check = [&](const char* when) {
        for (const auto& thing : things) {
            std::vector<NeoID> byName, byNumber;
            for (size_t i = 0; i < ids.size(); ++i) {
                if (std::string(things[i].name) == thing.name)
                    byName.push_back(ids[i]);
                if (things[i].number == thing.number)
                    byNumber.push_back(ids[i]);
            }
            CNeoStringSelect name(kNameTag, thing.name);
            CNeoLongSelect number(kNumberTag, thing.number);
            EXPECT_EQ(found(&name), byName) << thing.name << ", " << when;
            EXPECT_EQ(found(&number), byNumber) << thing.number << ", " << when;
        }
    };
    fDB.commit();
    check("committed");
    reopen();
    check("reopened");
}

TEST_F(zqdb32Search, AndSelectionsFindTheSameInEitherOrder)
{
    typedef std::function<CNeoSelect*()> Term;
    auto name = [](const char* value) -> Term { return [=] { return new CNeoStringSelect(kNameTag, value); }; };
    auto parent = [](NeoID id) -> Term { return [=] { return new CNeoULongSelect(kNeoParentTag, id); }; };
    auto number = [](long value) -> Term { return [=] { return new CNeoLongSelect(kNumberTag, value); }; };
    auto note = [](const char* value) -> Term { return [=] { return new CNeoStringSelect(kNoteTag, value); }; };
    auto ofClass = [](NeoClassID id) -> Term { return [=] { return new CNeoClassSelect(id); }; };
    NeoID a = fIDs['a'], c = fIDs['c'];
    struct Case {
        Term one, other;
        std::string expected;
    };
    const Case cases[] = {
        {name("beta"), parent(c), "e"},
        {name("beta"), parent(a), "b"},
        {number(2), parent(a), "b"},
        {number(-7), name("gamma"), "c"},
        {note("red"), parent(a), "c"},  // a term no index answers
        {ofClass(kSubThingID), parent(a), "b"},
        {name("beta"), number(99), ""},
    };
    for (const char* when : {"before commit", "after reopen"}) {
        if (std::string(when) == "after reopen") {
            fDB.commit();
            reopen();
        }
        for (size_t i = 0; i < sizeof cases / sizeof cases[0]; ++i) {
            CNeoSelect* forward = And(cases[i].one(), cases[i].other());
            CNeoSelect* backward = And(cases[i].other(), cases[i].one());
            EXPECT_EQ(find(kThingID, forward), cases[i].expected) << "case " << i << ", " << when;
            EXPECT_EQ(find(kThingID, backward), cases[i].expected) << "case " << i << " reversed, " << when;
            delete forward;
            delete backward;
        }
    }
}

TEST_F(zqdb32Search, FindsReferenceWhatTheyReturn)
{
    CNeoStringSelect beta(kNameTag, "beta");
    CObArray all;
    fDB.findObject(kThingID, &beta, TRUE, NULL, &all);
    ASSERT_EQ(all.GetSize(), 2);
    for (int i = 0; i < all.GetSize(); ++i) {
        EXPECT_EQ(static_cast<CNeoPersist*>(all.GetAt(i))->getUseCount(), 1);
        static_cast<CNeoPersist*>(all.GetAt(i))->unrefer();
    }

    // Without a list: the first match in ID order.
    CNeoPersist* found = fDB.findObject(kThingID, &beta);
    ASSERT_TRUE(found);
    EXPECT_EQ(found->getID(), fIDs['b']);
    EXPECT_EQ(found->getUseCount(), 1);
    // While referenced, every find returns the same object.
    CNeoPersist* again = fDB.findObject(kThingID, &beta);
    EXPECT_EQ(again, found);
    EXPECT_EQ(found->getUseCount(), 2);
    again->unrefer();
    found->unrefer();
}

TEST_F(zqdb32Search, ChangedKeysAreSearchedByTheirNewValues)
{
    CThing* c = FindThing(fDB, fIDs['c']);
    c->fName.setText("omega");
    c->fNumber = 77;
    c->setDirty();
    auto check = [&](const char* when) {
        CNeoStringSelect omega(kNameTag, "omega"), gamma(kNameTag, "gamma");
        CNeoLongSelect n77(kNumberTag, 77), n7(kNumberTag, -7);
        EXPECT_EQ(find(kThingID, &omega), "c") << when;
        EXPECT_EQ(find(kThingID, &gamma), "") << when;
        EXPECT_EQ(find(kThingID, &n77), "c") << when;
        EXPECT_EQ(find(kThingID, &n7), "") << when;
    };
    check("held and changed");
    c->unrefer();
    check("changed");
    fDB.commit();
    check("committed");
    reopen();
    check("reopened");

    // Marked changed first and changed afterwards while still held.
    CThing* held = FindThing(fDB, fIDs['c']);
    held->setDirty();
    held->fName.setText("psi");
    CNeoStringSelect psi(kNameTag, "psi");
    EXPECT_EQ(find(kThingID, &psi), "c");
    held->unrefer();
    EXPECT_EQ(find(kThingID, &psi), "c");
}

// A class registered while the database is open, after searches that
// learnt the class tree: its objects belong to their base class and carry
// its keys.
TEST_F(zqdb32Search, AClassRegisteredLaterBelongsToItsBaseClass)
{
    const NeoClassID kLateID = 5004;
    struct CLate : CThing {
        static CNeoPersist* Create() { return new CLate; }
        virtual NeoClassID getClassID() const { return kLateID; }
    };
    CNeoStringSelect beta(kNameTag, "beta");
    EXPECT_EQ(find(kThingID, NULL), "abce");
    EXPECT_EQ(find(kThingID, &beta), "be");
    CNeoMetaClass late(kLateID, kSubThingID, "CLate", CLate::Create, 0, 0);
    fIDs['f'] = add(MakeThing(kLateID, "beta", fIDs['a'], 9));
    EXPECT_EQ(find(kThingID, NULL), "abcef");
    EXPECT_EQ(find(kSubThingID, &beta), "bef");
    EXPECT_EQ(fDB.countObjects(kThingID), 5);
    EXPECT_EQ(parentsOf('a'), "bcf");
}

TEST_F(zqdb32Search, RemoveAndAddBackMovesToAnotherParent)
{
    fDB.commit();
    CThing* b = FindThing(fDB, fIDs['b']);
    fDB.removeObject(b);
    b->fParent = fIDs['c'];
    fDB.addObject(b);
    EXPECT_EQ(b->getID(), fIDs['b']);
    b->unrefer();
    EXPECT_EQ(parentsOf('a'), "c");
    EXPECT_EQ(parentsOf('c'), "be");
    fDB.commit();
    reopen();
    EXPECT_EQ(parentsOf('a'), "c");
    EXPECT_EQ(parentsOf('c'), "be");
}

// Keys read at open are filed in bulk; a key changed away and back, a
// removal and a new object under a key read at open are searched as any.
TEST_F(zqdb32Search, KeysReadAtOpenFollowLaterChanges)
{
    fDB.commit();
    reopen();
    CNeoStringSelect beta(kNameTag, "beta"), gamma(kNameTag, "gamma");
    CThing* c = FindThing(fDB, fIDs['c']);
    c->fName.setText("beta");
    c->setDirty();
    EXPECT_EQ(find(kThingID, &beta), "bce");
    EXPECT_EQ(find(kThingID, &gamma), "");
    c->fName.setText("gamma");
    c->setDirty();
    c->unrefer();
    EXPECT_EQ(find(kThingID, &beta), "be");
    EXPECT_EQ(find(kThingID, &gamma), "c");
    CThing* b = FindThing(fDB, fIDs['b']);
    fDB.removeObject(b);
    b->unrefer();
    fIDs['f'] = add(MakeThing(kThingID, "beta", fIDs['a'], 3));
    for (const char* when : {"changed", "reopened"}) {
        if (std::string(when) == "reopened") {
            fDB.commit();
            reopen();
        }
        EXPECT_EQ(find(kThingID, &beta), "ef") << when;
        EXPECT_EQ(find(kThingID, &gamma), "c") << when;
        EXPECT_EQ(parentsOf('a'), "cf") << when;
    }
}

TEST_F(zqdb32Search, RemovedObjectsStayRemovedAfterReopen)
{
    fDB.commit();
    CThing* c = FindThing(fDB, fIDs['c']);
    fDB.removeObject(c);
    EXPECT_EQ(c->getDatabase(), nullptr);
    c->unrefer();  // now a free object: this deletes it
    // Removed, added back and removed again within one commit.
    CThing* b = FindThing(fDB, fIDs['b']);
    fDB.removeObject(b);
    fDB.addObject(b);
    fDB.removeObject(b);
    b->unrefer();
    EXPECT_EQ(find(kNeoPersistID, NULL), "ade");
    fDB.commit();
    reopen();
    EXPECT_EQ(find(kNeoPersistID, NULL), "ade");
    EXPECT_EQ(parentsOf('a'), "");
}

TEST_F(zqdb32Search, IteratorWalksInIDOrderSeeingAdditionsAndSkippingRemovals)
{
    fDB.commit();
    CNeoIndexIterator* it = fDB.getIterator(kThingID, NULL);
    std::string walked;
    for (CNeoPersist* object = it->first(); object; object = it->nextObject()) {
        char letter = letterOf(object->getID());
        walked += letter;
        if (letter == 'a') {
            fIDs['f'] = add(MakeThing(kThingID, "late", 0, 9));
            CThing* c = FindThing(fDB, fIDs['c']);
            fDB.removeObject(c);
            c->unrefer();
        }
        if (letter == 'b') {  // the current object itself goes away
            fDB.removeObject(object);
            EXPECT_EQ(it->currentObject(), nullptr);
        }
        object->unrefer();
    }
    EXPECT_EQ(walked, "abef");
    EXPECT_EQ(it->nextObject(), nullptr);
    CNeoPersist* again = it->first();
    ASSERT_TRUE(again);
    EXPECT_EQ(again->getID(), fIDs['a']);
    CNeoPersist* current = it->currentObject();
    EXPECT_EQ(current, again);
    current->unrefer();
    again->unrefer();
    delete it;

    CNeoIndexIterator* selective = fDB.getIterator(kThingID, new CNeoLongSelect(kNumberTag, 5));
    CNeoPersist* only = selective->first();
    ASSERT_TRUE(only);
    EXPECT_EQ(only->getID(), fIDs['e']);
    only->unrefer();
    EXPECT_EQ(selective->nextObject(), nullptr);
    delete selective;
}

// A walk over a class without subclasses keeps its place between steps;
// objects that join or leave, and a subclass registered on the way, are
// still seen or skipped as the walk reaches them.
TEST_F(zqdb32Search, AWalkOverOneClassFollowsChangesMadeDuringIt)
{
    const NeoClassID kLateOtherID = 5005;
    struct CLateOther : COther {
        static CNeoPersist* Create() { return new CLateOther; }
        virtual NeoClassID getClassID() const { return kLateOtherID; }
    };
    std::unique_ptr<CNeoMetaClass> late;
    for (char letter : {'p', 'q', 'r'})
        fIDs[letter] = add(MakeThing(kOtherID, "other", 0, 0));
    fDB.commit();
    std::unique_ptr<CNeoIndexIterator> it(fDB.getIterator(kOtherID, NULL));
    std::string walked;
    for (CNeoPersist* object = it->first(); object; object = it->nextObject()) {
        char letter = letterOf(object->getID());
        walked += letter;
        if (letter == 'd') {  // one joins behind the walk, one ahead leaves
            fIDs['s'] = add(MakeThing(kOtherID, "later", 0, 0));
            CThing* q = FindThing(fDB, fIDs['q']);
            fDB.removeObject(q);
            q->unrefer();
        }
        if (letter == 'p')  // the current object itself goes away
            fDB.removeObject(object);
        if (letter == 'r') {
            late.reset(new CNeoMetaClass(kLateOtherID, kOtherID, "CLateOther", CLateOther::Create, 0, 0));
            fIDs['t'] = add(MakeThing(kLateOtherID, "latest", 0, 0));
        }
        object->unrefer();
    }
    EXPECT_EQ(walked, "dprst");
}

TEST_F(zqdb32Search, PurgeDropsOnlyUnreferencedCommittedIdleObjects)
{
    fDB.commit();
    reopen();  // every object now read from the file and unreferenced
    CThing* held = FindThing(fDB, fIDs['a']);
    CThing* dirty = FindThing(fDB, fIDs['b']);
    dirty->fNumber = 222;
    dirty->setDirty();
    dirty->unrefer();
    CThing* busy = FindThing(fDB, fIDs['c']);
    busy->setBusy();
    busy->unrefer();
    CThing* kept = FindThing(fDB, fIDs['d']);
    kept->fKeepInMemory = TRUE;
    kept->unrefer();
    CThing* uncommitted = MakeThing(kThingID, "new", 0, 0);
    fIDs['f'] = add(uncommitted);

    EXPECT_EQ(fDB.cachedCount(), 6);
    fDB.purge(1000);
    EXPECT_EQ(fDB.cachedCount(), 5);  // only e went

    long reads = CThing::gReads;
    for (char survivor : std::string("abcdf")) {
        CThing* thing = FindThing(fDB, fIDs[survivor]);
        EXPECT_EQ(CThing::gReads, reads) << survivor << " was read again";
        thing->unrefer();
    }
    CThing* b = FindThing(fDB, fIDs['b']);
    EXPECT_EQ(b->fNumber, 222);  // the unsaved change is still there
    EXPECT_TRUE(b->isDirty());
    b->unrefer();
    CThing* e = FindThing(fDB, fIDs['e']);
    EXPECT_EQ(CThing::gReads, reads + 1);
    EXPECT_EQ(e->name(), "beta");
    EXPECT_EQ(e->fParent, fIDs['c']);
    e->unrefer();
    CNeoStringSelect beta(kNameTag, "beta");
    EXPECT_EQ(find(kThingID, &beta), "be");

    held->unrefer();
    fDB.commit();
    reopen();
    b = FindThing(fDB, fIDs['b']);
    EXPECT_EQ(b->fNumber, 222);
    b->unrefer();
}

TEST_F(zqdb32File, AndSearchReadsOnlyTheObjectsOfItsRarestKey)
{
    const long kCommonFlag = 0, kOtherFlag = 1, kCommon = 500, kChildren = 3;
    NeoID parent = add(MakeThing(kThingID, "parent", 0, kOtherFlag));
    for (long i = 0; i < kCommon; ++i)
        add(MakeThing(kThingID, "common", 0, kCommonFlag));
    for (long i = 0; i < kChildren; ++i)
        add(MakeThing(kThingID, "child", parent, kCommonFlag));
    add(MakeThing(kThingID, "other child", parent, kOtherFlag));
    fDB.commit();
    // Keys filed as the objects were added, and keys read in bulk at open.
    for (bool reopened : {false, true})
    for (bool flagFirst : {true, false}) {
        if (reopened && flagFirst)
            reopen();
        fDB.purge(0x7FFFFFFF);
        ASSERT_EQ(fDB.cachedCount(), 0);
        CNeoSelect* flag = new CNeoLongSelect(kNumberTag, kCommonFlag);
        CNeoSelect* byParent = new CNeoULongSelect(kNeoParentTag, (unsigned long)parent);
        CNeoSelect* both = flagFirst ? And(flag, byParent) : And(byParent, flag);
        long reads = CThing::gReads;
        CNeoFoundObjects found;
        fDB.findObject(kThingID, both, TRUE, NULL, &found);
        EXPECT_EQ(found.GetSize(), kChildren) << (flagFirst ? "flag first" : "parent first") << reopened;
        // The parent's four children, and nothing with the common flag only.
        EXPECT_EQ(CThing::gReads - reads, kChildren + 1) << (flagFirst ? "flag first" : "parent first") << reopened;
        delete both;
    }
}

TEST_F(zqdb32File, ASecondOpenOfTheFileIsRefused)
{
    CNeoFileLocation location(fPath.c_str());
    CNeoDatabase second;
    second.setLocation(&location);
    CNeoException* error = NULL;
    try {
        second.open();
    } catch (CNeoException* e) {
        error = e;
    }
    ASSERT_TRUE(error) << "a second database opened the file";
    EXPECT_EQ(error->getCode(), CNeoException::kIO);
    std::string text = TextOf(error);
    EXPECT_NE(text.find(fPath), std::string::npos) << text;
    EXPECT_NE(text.find("already open"), std::string::npos) << text;
    EXPECT_FALSE(second.isOpen());
    // Once the first lets it go, the file opens.
    fDB.close();
    second.open();
    EXPECT_TRUE(second.isOpen());
    second.close();
    fDB.open();
}

TEST_F(zqdb32File, IsDirtyUntilCommit)
{
    EXPECT_FALSE(fDB.isDirty());
    NeoID id = add(MakeThing(kThingID, "x", 0, 0));
    EXPECT_TRUE(fDB.isDirty());
    fDB.commit();
    EXPECT_FALSE(fDB.isDirty());
    CThing* thing = FindThing(fDB, id);
    EXPECT_FALSE(thing->isDirty());
    thing->setDirty();
    EXPECT_TRUE(thing->isDirty());
    EXPECT_TRUE(fDB.isDirty());
    fDB.commit();
    EXPECT_FALSE(thing->isDirty());
    fDB.removeObject(thing);
    thing->unrefer();
    EXPECT_TRUE(fDB.isDirty());
    fDB.commit();
    EXPECT_FALSE(fDB.isDirty());
}

TEST_F(zqdb32File, ObjectsHeldAtCloseBecomeFree)
{
    NeoID id = add(MakeThing(kThingID, "x", 0, 0));
    fDB.commit();
    CThing* held = FindThing(fDB, id);
    fDB.close();
    EXPECT_EQ(held->getDatabase(), nullptr);
    EXPECT_EQ(held->name(), "x");
    held->unrefer();
    CNeoException* error = NULL;
    try {
        FindThing(fDB, id);
    } catch (CNeoException* e) {
        error = e;
    }
    ASSERT_TRUE(error);
    EXPECT_EQ(error->getCode(), CNeoException::kNotOpen);
    error->Delete();
    fDB.open();
}

TEST(zqdb32TagIndex, NumbersTheKeysOfAClassAndItsAncestors)
{
    RegisterThings();
    CNeoDatabase db;
    std::set<long> numbers;
    for (NeoTag tag : {kNameTag, kNeoParentTag, kNumberTag}) {
        long number = db.getTagIndex(kThingID, tag);
        EXPECT_GE(number, 0);
        numbers.insert(number);
        EXPECT_EQ(db.getTagIndex(kSubThingID, tag), number);
    }
    EXPECT_EQ(numbers.size(), 3u);
    EXPECT_EQ(db.getTagIndex(kThingID, kNoteTag), -1);
    EXPECT_EQ(db.getTagIndex(kOtherID, kNameTag), -1);
    EXPECT_EQ(db.getTagIndex(987654, kNameTag), -1);
}

TEST(zqdb32MemoryImage, BytesOpenElsewhere)
{
    RegisterThings();
    Bytes image;
    NeoID id;
    {
        CNeoDatabase db;
        CMemoryStream* stream = new CMemoryStream(&db);
        db.setStream(stream);
        db.open();
        CThing* thing = MakeThing(kSubThingID, "in memory", 7, 8, "note");
        db.addObject(thing);
        id = thing->getID();
        thing->unrefer();
        db.commit();
        image = stream->bytes();
    }
    CNeoDatabase copy;
    copy.setStream(new CMemoryStream(&copy, image));
    copy.open(kNeoReadWrite, FALSE);
    CThing* thing = FindThing(copy, id);
    ASSERT_TRUE(thing);
    EXPECT_EQ(thing->getClassID(), kSubThingID);
    EXPECT_EQ(thing->name(), "in memory");
    EXPECT_EQ(thing->note(), "note");
    EXPECT_EQ(thing->fParent, 7);
    thing->unrefer();
}

TEST(zqdb32MemoryImage, ACutImageIsRefusedNotOpenedShort)
{
    RegisterThings();
    Bytes image;
    {
        CNeoDatabase db;
        CMemoryStream* stream = new CMemoryStream(&db);
        db.setStream(stream);
        db.open();
        for (int commit = 0; commit < 2; ++commit) {
            CThing* thing = MakeThing(kThingID, "sent", 0, commit);
            db.addObject(thing);
            thing->unrefer();
            db.commit();
        }
        image = stream->bytes();
    }
    image.pop_back();
    CNeoDatabase copy;
    copy.setStream(new CMemoryStream(&copy, image));
    CNeoException* error = NULL;
    try {
        copy.open(kNeoReadWrite, FALSE);
    } catch (CNeoException* e) {
        error = e;
    }
    ASSERT_TRUE(error) << "an image without its last commit opened";
    EXPECT_EQ(error->getCode(), CNeoException::kDamaged);
    error->Delete();
}

// Block checksums are the standard CRC-32 of the payload, whatever its
// length: short ones, around the 16- and 64-byte steps of the folded path,
// and long ones with a tail.
TEST(zqdb32MemoryImage, BlockChecksumsAreTheStandardCrcOfEveryLength)
{
    RegisterThings();
    const size_t kNoteLengths[] = {0, 1, 15, 16, 17, 47, 48, 63, 64, 65, 79, 80, 127, 128, 129,
                                   1000, 4095, 40961};
    CNeoDatabase db;
    CMemoryStream* stream = new CMemoryStream(&db);
    db.setStream(stream);
    db.open();
    NeoID id = 1;
    for (size_t length : kNoteLengths) {
        std::string note(length, 'n');
        for (size_t i = 0; i < length; ++i)
            note[i] = (char)('a' + (i * 7 + length) % 26);
        CThing* thing = MakeThing(kThingID, "thing", 0, (long)length, note.c_str());
        thing->setID(id++);
        db.addObject(thing);
        thing->unrefer();
        db.commit();
    }
    EXPECT_EQ(WholeBlocks(stream->bytes()).size(), std::size(kNoteLengths));
}

TEST(zqdb32ImageWriter, WritesTheBytesOfADatabaseGivenTheSameObjects)
{
    RegisterThings();
    // IDs in the order they are added: none, one, and jumps past the
    // reserved range up and down, which write checkpoints into both slots.
    const std::vector<std::vector<NeoID>> kOrders = {
        {}, {5}, {3000, 10, 2000, 5000, 4000, 9000}, {1, 2, 3, 1030, 1029}};
    for (const auto& order : kOrders) {
        Bytes expected;
        {
            CNeoDatabase db;
            CMemoryStream* stream = new CMemoryStream(&db);
            db.setStream(stream);
            db.open();
            for (NeoID id : order) {
                CThing* thing = MakeThing(kSubThingID, "thing", id / 2, id, "a note");
                thing->setID(id);
                db.addObject(thing);
                thing->unrefer();
            }
            db.commit();
            expected = stream->bytes();
        }
        CNeoImageWriter writer;
        writer.start();
        for (NeoID id : order) {
            CThing* thing = MakeThing(kSubThingID, "thing", id / 2, id, "a note");
            thing->setID(id);
            writer.add(thing);
            EXPECT_TRUE(writer.holds(id));
            thing->unrefer();
        }
        unsigned long length = 0;
        const unsigned char* bytes = writer.finish(&length);
        EXPECT_EQ(ImageWithoutSalt(Bytes(bytes, bytes + length)), ImageWithoutSalt(expected))
            << order.size() << " objects";
        // Written into the caller's memory instead: the same bytes.
        Bytes into(writer.finishedLength());
        writer.finishInto(into.data());
        EXPECT_EQ(into, Bytes(bytes, bytes + length)) << order.size() << " objects";
    }
}

TEST(zqdb32ImageWriter, RefusesAnObjectWithoutIDOrTwice)
{
    RegisterThings();
    CNeoImageWriter writer;
    writer.start();
    CThing* thing = MakeThing(kThingID, "once", 0, 1);
    const NeoID kAdded = 8;
    thing->setID(kAdded);
    writer.add(thing);
    // No ID, a negative one, and one the image holds already.
    const NeoID kRefused[] = {0, -3, kAdded};
    for (NeoID id : kRefused) {
        thing->setID(id);
        CNeoException* error = NULL;
        try {
            writer.add(thing);
        } catch (CNeoException* e) {
            error = e;
        }
        ASSERT_TRUE(error) << id;
        EXPECT_EQ(error->getCode(), CNeoException::kBadArgument);
        error->Delete();
    }
    thing->unrefer();
    // The refused objects left nothing behind: the image opens with one object.
    unsigned long length = 0;
    const unsigned char* bytes = writer.finish(&length);
    CNeoDatabase copy;
    copy.setStream(new CMemoryStream(&copy, Bytes(bytes, bytes + length)));
    copy.open(kNeoReadWrite, FALSE);
    EXPECT_EQ(copy.countObjects(kThingID), 1);
}

// A file of many objects keeps its index keys beside it at close: the next
// open builds no object, and finds and iteration answer as when every object
// is built at open, also when the system gives no view of the file. A key
// file that is not that of the file as it stands is left unused, and damage
// to the file is refused with a key file as without.
TEST_F(zqdb32File, ALargeFileOpensFromItsKeysAndBuildsObjectsWhenUsed)
{
    const long kCount = 5000;
    auto nameOf = [](long i) { return "thing-" + std::to_string(i); };
    for (long i = 0; i < kCount; ++i)
        add(MakeThing(kThingID, nameOf(i).c_str(), 0, i));
    fDB.commit();
    fDB.close();
    const std::string keys = fPath + ".keys";
    const Bytes olderImage = ReadFileBytes(fPath), olderKeys = ReadFileBytes(keys);
    // One commit: thing 10 renamed, thing 11 removed; then one that writes
    // `rewritten` again as it is, as a server's stop rewrites its batches.
    auto renameAndRemove = [&](const char* newName, long rewritten) {
        fDB.open();
        CNeoStringSelect renamedOne(kNameTag, nameOf(10).c_str());
        CThing* renamed = static_cast<CThing*>(fDB.findObject(kThingID, &renamedOne));
        ASSERT_NE(renamed, nullptr);
        renamed->fName.setText(newName);
        renamed->setDirty();
        renamed->unrefer();
        CNeoStringSelect removedOne(kNameTag, nameOf(11).c_str());
        CNeoPersist* removed = fDB.findObject(kThingID, &removedOne);
        ASSERT_NE(removed, nullptr);
        fDB.removeObject(removed);
        removed->unrefer();
        fDB.commit();
        CNeoStringSelect rewrittenOne(kNameTag, nameOf(rewritten).c_str());
        CNeoPersist* same = fDB.findObject(kThingID, &rewrittenOne);
        ASSERT_NE(same, nullptr);
        same->setDirty();
        same->unrefer();
        fDB.commit();
        fDB.close();
    };
    // Copies of the file that took a commit of the same length instead:
    // their logs have the same length and last commit number, other
    // records; the second one's last commit is this file's too.
    Bytes otherCopysKeys, sameLastCommitKeys;
    for (auto copy : {std::make_pair(21L, &otherCopysKeys), std::make_pair(20L, &sameLastCommitKeys)}) {
        renameAndRemove("RENAMED", copy.first);
        *copy.second = ReadFileBytes(keys);
        WriteFileBytes(fPath, olderImage);
        WriteFileBytes(keys, olderKeys);
    }
    renameAndRemove("renamed", 20);
    const Bytes image = ReadFileBytes(fPath), currentKeys = ReadFileBytes(keys);
    ASSERT_FALSE(currentKeys.empty());

    const long kAll = -1, kRefused = -2;
    const struct {
        const char* keyFile;
        std::function<void()> apply;
        long readsAtOpen;  // kAll: every object
    } cases[] = {
        {"as closed", [] {}, 0},
        {"missing", [&] { DeleteFileA(keys.c_str()); }, kAll},
        {"a byte changed", [&] { Bytes b = currentKeys; b[b.size() / 2] ^= 0x10; WriteFileBytes(keys, b); }, kAll},
        {"cut short", [&] { WriteFileBytes(keys, Bytes(currentKeys.begin(), currentKeys.begin() + currentKeys.size() / 2)); }, kAll},
        {"from before the last commit", [&] { WriteFileBytes(keys, olderKeys); }, kAll},
        {"of a copy of the file that took another commit", [&] { WriteFileBytes(keys, otherCopysKeys); }, kAll},
        {"of a copy of the file that took another commit before the same last one",
         [&] { WriteFileBytes(keys, sameLastCommitKeys); }, kAll},
        {"as closed, the file given no view", [] { gNeoFileFault = RefuseView; }, 0},
        {"as closed, a record of the file damaged", [&] { Bytes b = image; b[kDataStart + kBlockHeader + 40] ^= 0x10; WriteFileBytes(fPath, b); }, kRefused},
    };
    for (const auto& c : cases) {
        gNeoFileFault = NULL;
        WriteFileBytes(fPath, image);
        WriteFileBytes(keys, currentKeys);
        c.apply();
        const long before = CThing::gReads;
        try {
            fDB.open(kNeoReadWrite, FALSE);
        } catch (CNeoException* e) {
            EXPECT_EQ(c.readsAtOpen, kRefused) << c.keyFile << ": " << TextOf(e);
            EXPECT_EQ(e->getCode(), CNeoException::kDamaged) << c.keyFile;
            e->Delete();
            continue;
        }
        EXPECT_EQ(CThing::gReads - before, c.readsAtOpen == kAll ? kCount - 1 : c.readsAtOpen) << c.keyFile;
        const struct {
            std::string name;
            long number;  // -1: none
        } finds[] = {{"renamed", 10}, {nameOf(10), -1}, {nameOf(11), -1}, {nameOf(4321), 4321}};
        for (const auto& f : finds) {
            CNeoStringSelect select(kNameTag, f.name.c_str());
            CThing* found = static_cast<CThing*>(fDB.findObject(kThingID, &select));
            EXPECT_EQ(found ? found->fNumber : -1, f.number) << c.keyFile << ", " << f.name;
            if (found)
                found->unrefer();
        }
        CNeoLongSelect byNumber(kNumberTag, 77);
        CObArray numbered;
        fDB.findObject(kThingID, &byNumber, TRUE, NULL, &numbered);
        ASSERT_EQ(numbered.GetSize(), 1) << c.keyFile;
        CThing* seventySeventh = static_cast<CThing*>(numbered.GetAt(0));
        EXPECT_EQ(seventySeventh->name(), nameOf(77)) << c.keyFile;
        seventySeventh->unrefer();
        long seen = 0;
        CNeoIndexIterator* it = fDB.getIterator(kThingID, NULL);
        for (CNeoPersist* object = it->first(); object; object = it->nextObject()) {
            ++seen;
            object->unrefer();
        }
        delete it;
        EXPECT_EQ(seen, kCount - 1) << c.keyFile;
        fDB.close();
    }
    DeleteFileA(keys.c_str());
}

// A key file that passes for the file's own but places a record wrongly, or
// that let open() pass over a record that does not read back, is refused
// by the find that builds the object, with the file's name. close() then
// deletes the key file instead of writing it again, and the next open reads
// every record: it answers rightly, or refuses the damaged file.
TEST_F(zqdb32File, AKeyFileThatLeadsToAWrongRecordIsRefusedWhenUsedAndDroppedAtClose)
{
    const long kCount = 4100;
    const std::string keys = fPath + ".keys";
    auto nameOf = [](long i) { return "thing-" + std::to_string(i); };
    // Thing 0, whose row the cases move, and thing 1 hold records of one length.
    enum Lie { kOntoAnotherRecord, kOneByteOn, kNone };
    const struct {
        const char* what;
        Lie lie;
        bool trailing;  // thing 0's record carries a byte more
        bool reopens;   // without its key file the file opens
    } cases[] = {
        {"a row moved onto another object's record", kOntoAnotherRecord, false, true},
        {"a row moved one byte into its record", kOneByteOn, false, true},
        {"a record that does not read back, its row right", kNone, true, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        fDB.close();
        DeleteFileA(fPath.c_str());
        fDB.open();
        NeoID ids[2] = {};
        for (long i = 0; i < kCount; ++i) {
            CThing* thing = i == 0 && c.trailing ? new CTrailingThing : MakeThing(kThingID, "", 0, 0);
            thing->fName.setText(nameOf(i).c_str());
            thing->fNumber = i;
            NeoID id = add(thing);
            if (i < 2)
                ids[i] = id;
        }
        fDB.commit();
        unsigned long marks[2];
        for (int i = 0; i < 2; ++i) {
            CNeoRef<CThing> thing(FindThing(fDB, ids[i]));
            marks[i] = (unsigned long)thing->getMark();
        }
        fDB.close();
        Bytes lying = ReadFileBytes(keys);
        if (c.lie != kNone) {
            ASSERT_TRUE(MoveKeyFileRow(lying, (unsigned long)ids[0], marks[0],
                                       c.lie == kOneByteOn ? marks[0] + 1 : marks[1]));
        }
        WriteFileBytes(keys, lying);

        fDB.open();
        EXPECT_FALSE(fDB.keyFileFailed());
        CNeoStringSelect first(kNameTag, nameOf(0).c_str());
        std::string refusal;
        try {
            CNeoRef<CThing> found(static_cast<CThing*>(fDB.findObject(kThingID, &first)));
            ADD_FAILURE() << "found " << (found ? found->name() : "nothing");
        } catch (CNeoException* e) {
            EXPECT_EQ(e->getCode(), CNeoException::kDamaged);
            refusal = TextOf(e);
        }
        EXPECT_EQ(0u, refusal.find(fPath + ": the record of object " + std::to_string(ids[0])))
            << refusal;
        EXPECT_TRUE(fDB.keyFileFailed());
        fDB.close();
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(keys.c_str()));

        const long before = CThing::gReads;
        try {
            fDB.open(kNeoReadWrite, FALSE);
        } catch (CNeoException* e) {
            EXPECT_FALSE(c.reopens) << TextOf(e);
            continue;
        }
        EXPECT_TRUE(c.reopens);
        EXPECT_EQ(CThing::gReads - before, kCount);
        for (long i : {0L, 1L, kCount - 1}) {
            CNeoStringSelect select(kNameTag, nameOf(i).c_str());
            CNeoRef<CThing> found(static_cast<CThing*>(fDB.findObject(kThingID, &select)));
            EXPECT_EQ(found ? found->fNumber : -1, i);
        }
    }
    fDB.close();
    DeleteFileA(keys.c_str());
}

// A key file whose index rows are whole but wrong, its checksum made good
// again: rows that do not hold together are refused at open, which then
// reads every record; a row that does, but gives an object a key it does
// not have, is found out when the object is built, at the latest by
// close(), which then writes no key file; nor does a close that cannot read
// the records to check the rows. Either way the next open answers every
// search rightly.
TEST_F(zqdb32File, AKeyFileWithWrongIndexRowsIsNotUsedOrWrittenAgain)
{
    const long kCount = 4100;
    const std::string keys = fPath + ".keys";
    NeoID first = 0, second = 0;
    for (long i = 0; i < kCount; ++i) {
        NeoID id = add(MakeThing(kThingID, ("thing-" + std::to_string(i)).c_str(), 0, i));
        if (i == 0)
            first = id;
        if (i == 1)
            second = id;
    }
    const NeoID other = add(MakeThing(kOtherID, "other", 0, 7));
    fDB.commit();
    fDB.close();
    const Bytes image = ReadFileBytes(fPath), rightKeys = ReadFileBytes(keys);
    size_t numbers = 0;
    ASSERT_TRUE(KeyFileIndexAt(rightKeys, kNumberTag, &numbers));
    const unsigned long rows = Get32(rightKeys, (unsigned long)numbers);
    ASSERT_EQ(rows, (unsigned long)kCount);
    // The number index lists its keys' bytes in order: the row of thing 0
    // (key 00 00 00 00) comes first, and the last row is thing 4095's
    // (key ff 0f 00 00).
    auto rowAt = [&](unsigned long row) { return (unsigned long)numbers + 8 + 20 * row; };
    ASSERT_EQ(Get32(rightKeys, rowAt(0) + 16), (unsigned long)first);
    auto setWord = [](Bytes& b, unsigned long at, unsigned long value) { Put32(b, at, value); };

    const struct {
        const char* what;
        std::function<void(Bytes&)> change;
        bool refusedAtOpen;  // else found out when the object is built
        bool unreadAtClose = false;  // no view of the file, and its reads refused at the close
    } cases[] = {
        {"a row naming another object, listed already", [&](Bytes& b) { setWord(b, rowAt(0) + 16, second); }, true},
        {"a row naming no object", [&](Bytes& b) { setWord(b, rowAt(0) + 16, 999999); }, true},
        {"a row naming an object of a class the index does not file",
         [&](Bytes& b) { setWord(b, rowAt(0) + 16, other); }, true},
        {"a key out of order", [&](Bytes& b) { b[rowAt(0) + 4] ^= 0x80; }, true},
        {"a number with a key of three bytes", [&](Bytes& b) { setWord(b, rowAt(0), 3); }, true},
        {"a row left out", [&](Bytes& b) {
             b.erase(b.begin() + rowAt(0), b.begin() + rowAt(1));
             setWord(b, (unsigned long)numbers, rows - 1);
         }, true},
        {"the last row's key raised, still in order", [&](Bytes& b) { b[rowAt(rows - 1) + 7] ^= 0x40; }, false},
        {"the last row's key raised, and the records unread at the close",
         [&](Bytes& b) { b[rowAt(rows - 1) + 7] ^= 0x40; }, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        WriteFileBytes(fPath, image);
        Bytes lying = rightKeys;
        c.change(lying);
        FixKeyFileCrc(lying);
        WriteFileBytes(keys, lying);
        const long before = CThing::gReads;
        gReadsRefused = false;
        gNeoFileFault = c.unreadAtClose ? RefuseViewAndReads : NULL;
        fDB.open(kNeoReadWrite, FALSE);
        EXPECT_EQ(CThing::gReads - before, c.refusedAtOpen ? kCount + 1 : 0);
        gReadsRefused = true;
        fDB.close();
        gNeoFileFault = NULL;
        EXPECT_EQ(c.refusedAtOpen, GetFileAttributesA(keys.c_str()) != INVALID_FILE_ATTRIBUTES)
            << "a key file was written from rows not checked";
        fDB.open(kNeoReadWrite, FALSE);
        for (long i : {0L, 4095L, kCount - 1}) {
            CNeoLongSelect byNumber(kNumberTag, i);
            CNeoRef<CThing> found(static_cast<CThing*>(fDB.findObject(kThingID, &byNumber)));
            EXPECT_EQ(found ? found->name() : "none", "thing-" + std::to_string(i));
        }
        CNeoLongSelect seven(kNumberTag, 7);
        CNeoFoundObjects sevens;
        fDB.findObject(kThingID, &seven, TRUE, NULL, &sevens);
        EXPECT_EQ(sevens.GetSize(), 1) << "the thing numbered 7, not the other object";
        fDB.close();
    }
    DeleteFileA(keys.c_str());
}
