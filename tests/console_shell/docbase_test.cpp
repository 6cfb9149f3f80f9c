// The document base on its own: the registry of open documents, the first
// title, and the close routine's answers as the navigator sees them.
#include "shell_fixture.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
// Type key for every document here; the navigator logs it with the id, so kBatch with kNewID reads
// "21/-1".
const long kBatch = 21;
// Id of a document never stored; a working save moves it to kStoredID, which the navigator sees as
// "id 21/-1 -> 7001".
const long kNewID = -1;
const long kStoredID = 7001;

// A navigator that writes down what the documents tell it.
class RecordingNavigator : public DocumentNavigator
{
public:
    // Only id changes, removals and part clearing are logged; the close cases expect no part
    // update, add, remove or rename calls.
    void SetItemId(long type, long oldID, long newID) override
    {
        Log("id " + Key(type, oldID) + " -> " + std::to_string(newID));
    }
    void RemoveItem(long type, long id) override { Log("remove " + Key(type, id)); }
    void RemoveAllPartItems(long type, long parentID) override { Log("parts " + Key(type, parentID)); }
    void UpdatePartItem(CPPersistBase*, long, long) override {}
    void AddPartItem(CPPersistBase*, long, long) override {}
    void RemovePartItem(CPPersistBase*, long, long) override {}
    void RenameItem(long, long, const char*) override {}

    // Lines in the order the calls came; each close case clears them first.
    std::vector<std::string> lines;

private:
    // Key(21, -1) gives "21/-1".
    static std::string Key(long type, long id) { return std::to_string(type) + "/" + std::to_string(id); }
    void Log(const std::string& line) { lines.push_back(line); }
};

class DocumentBaseTest : public ::testing::Test
{
protected:
    // Installed before any document exists; TearDown withdraws it before m_navigator dies and sets
    // the scripted message box answer back to 0.
    void SetUp() override { SetDocumentNavigator(&m_navigator); }
    void TearDown() override
    {
        SetDocumentNavigator(NULL);
        AnswerMessageBoxes(0);
    }
    RecordingNavigator m_navigator;
};

TEST_F(DocumentBaseTest, RegistryFindsRefusesTwinsAndForgetsOnlyTheDestroyed)
{
    auto* first = new ServerDoc;
    auto* twin = new ServerDoc;
    auto* other = new ServerDoc;
    // Registering returns the document that holds the key, which is the new one only when the key
    // was free.
    EXPECT_EQ(RegisterDocument(first, kBatch, kNewID), first);
    EXPECT_EQ(RegisterDocument(twin, kBatch, kNewID), first) << "a second document of the key";
    EXPECT_EQ(twin->GetID(), kNewID) << "the refused document still takes the key";
    EXPECT_EQ(RegisterDocument(other, 23, kNewID), other);
    // Two, not three: the refused twin holds no entry.
    EXPECT_EQ(GetDocumentCount(), 2);
    EXPECT_EQ(FindDocument(kBatch, kNewID), first);
    EXPECT_EQ(FindDocument(23, kNewID), other);
    EXPECT_EQ(FindDocument(kBatch, -2), nullptr);

    // The refused twin goes; the registered one stays found.
    delete twin;
    // Destroying the twin must not drop the entry of first, even though both carry the same key.
    EXPECT_EQ(FindDocument(kBatch, kNewID), first);

    std::vector<CDocumentBase*> refreshed;
    first->onRefresh = [&](CDocumentBase* document) { refreshed.push_back(document); };
    other->onRefresh = first->onRefresh;
    // The test expects the registration order: first, then other.
    RefreshAllDocuments();
    EXPECT_EQ(refreshed, (std::vector<CDocumentBase*>{first, other}));

    // Unregistering drops only the entry; first still needs its delete.
    UnregisterDocument(kBatch, kNewID);
    EXPECT_EQ(FindDocument(kBatch, kNewID), nullptr);
    delete first;
    delete other;
    EXPECT_EQ(GetDocumentCount(), 0);
}

TEST_F(DocumentBaseTest, TheFirstTitleIsIgnored)
{
    ServerDoc document;
    document.SetTitle("Batch1");
    // The first title a document is given is dropped, so "Batch1" leaves it empty.
    EXPECT_STREQ(document.GetTitle(), "");
    document.SetTitle("Nightly");
    EXPECT_STREQ(document.GetTitle(), "Nightly");
}

// What the close routine does with each answer: whether the document stays
// open, and what the navigator is told.
TEST_F(DocumentBaseTest, CloseAsksAndKeepsWhatWasNotSaved)
{
    // Named values keep the case table readable column by column.
    const BOOL kModified = TRUE, kClean = FALSE;
    const BOOL kNew = TRUE, kStored = FALSE;
    const BOOL kSaves = TRUE, kFails = FALSE;
    struct Case {
        const char* name;
        BOOL modified;
        BOOL isNew;
        int answer;  // 0: no question expected
        BOOL saveWorks;
        BOOL staysOpen;
        std::vector<std::string> told;
    } cases[] = {
        {"unchanged and never stored", kClean, kNew, 0, kSaves, FALSE, {"parts 21/-1", "remove 21/-1"}},
        {"unchanged and stored", kClean, kStored, 0, kSaves, FALSE, {"parts 21/-1"}},
        {"Cancel", kModified, kNew, IDCANCEL, kSaves, TRUE, {}},
        {"No, never stored", kModified, kNew, IDNO, kSaves, FALSE, {"parts 21/-1", "remove 21/-1"}},
        {"No, stored", kModified, kStored, IDNO, kSaves, FALSE, {"parts 21/-1"}},
        {"Yes, the save works", kModified, kNew, IDYES, kSaves, FALSE,
         {"id 21/-1 -> 7001", "parts 21/7001"}},
        {"Yes, the save fails", kModified, kNew, IDYES, kFails, TRUE, {}},
    };
    // Each case uses a fresh document, so no state carries over between cases.
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        m_navigator.lines.clear();
        auto* document = new ServerDoc;
        ASSERT_TRUE(document->OnNewDocument());
        // Opening marks the document as stored; a stored document is never announced with
        // "remove".
        if (!c.isNew)
            document->OnOpenDocument(NULL);
        document->SetModifiedFlag(c.modified);
        document->saveWorks = c.saveWorks;
        document->storedID = kStoredID;
        // The empty title uses up the ignored first one, so the second title is the one the save
        // question names.
        document->SetTitle("");
        document->SetTitle("Batch Diagram 12");
        // Registered under kNewID even when stored, so lookups stay the same for every case.
        RegisterDocument(document, kBatch, kNewID);
        AnswerMessageBoxes(c.answer);

        // With "Yes, the save works" the navigator hears "id 21/-1 -> 7001" first, then "parts
        // 21/7001" under the new id.
        document->OnCloseDocument();
        EXPECT_EQ(AskedMessages(), c.answer ? std::vector<std::string>{"Save changes to Batch Diagram 12"}
                                            : std::vector<std::string>{});
        EXPECT_EQ(m_navigator.lines, c.told);
        CDocumentBase* open = FindDocument(kBatch, kNewID);
        // Only Cancel and a failed save keep the document registered; every other answer ends in
        // close.
        EXPECT_EQ(open != NULL, c.staysOpen);
        if (open) {
            EXPECT_FALSE(open->MayClose());
            EXPECT_TRUE(open->IsModified()) << "nothing of the work is lost";
            EXPECT_FALSE(open->IsClosing());
            delete open;
        }
        // Zero either way: the close deleted the document, or the delete above did.
        EXPECT_EQ(GetDocumentCount(), 0);
    }
}
}  // namespace
