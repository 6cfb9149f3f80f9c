// Server-script templates stored on zqserver (run as a program): a new
// script saved and reopened with its text, a save the server cannot take
// leaving the window modified, and a save read back by its ID.
#include "script_fixture.h"

#include "against_server.h"
#include "zqserver_copy.h"
#include "require.h"

#include <model/object_stream.h>

#include <gtest/gtest.h>

namespace
{

// The wait given to StartServerAndConnect in SetUp; the server copy is started afresh for each
// test.
const DWORD kStartWait = 30000;
// A comment line, blank lines and code, so the test checks that empty lines also survive the round
// trip. It is stored with StoredBytes, so the blob gets the two trailing NULs.
const char kText[] = "' counts\n\nDim count\ncount = 1\n\nPrint count\n";

// Each test gets its own started server and connection. TearDown disconnects before killing the
// server and runs even when SetUp's ASSERT fails.
class ScriptsAgainstServer : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { RegisterModelKeys(kConsoleProgram); }
    void SetUp() override
    {
        ASSERT_TRUE(StartServerAndConnect(m_server, m_connection, kStartWait));
    }
    void TearDown() override
    {
        m_connection.Disconnect();
        gServerConnection = NULL;
        m_server.Kill();
    }
    // A new script template document with the text (lines split at LF).
    ScriptDocProbe* NewScript(const char* title, const std::string& text)
    {
        // The caller owns the returned document and deletes it.
        ScriptDocProbe* doc = new ScriptDocProbe;
        EXPECT_TRUE(doc->OnNewDocument());
        REQUIRE_TRUE(doc->CreateNewScript());
        doc->SetTitle(title);
        doc->SetTitle(title);
        // The text is stored as the step's bytes first. LoadText then splits them into the
        // editor's lines, which is what a save writes back.
        SetStoredText(doc->GetScript(), StoredBytes(text));
        doc->LoadText(doc->GetScript());
        // Marked modified so that OnSaveDocument has something to store.
        doc->SetModified(TRUE);
        return doc;
    }

    ZqserverCopy m_server;
    ServerConnection m_connection;
};

TEST_F(ScriptsAgainstServer, ASavedScriptReopensWithItsLines)
{
    ScriptDocProbe* doc = NewScript("Counter", kText);
    // The expected exit code and server message of a script that has never been stored.
    EXPECT_EQ(255u, doc->GetScript()->GetExitCode());
    EXPECT_STREQ("The server script violated a constraint and was terminated by the Vantorel server.",
                 doc->GetScript()->GetServerMessage());
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_FALSE(doc->IsModified());
    // The ID is kept so the deleted document's script can be opened again from the server.
    long id = doc->GetObjectID();
    std::vector<std::string> saved;
    for (int i = 0; i < doc->GetLineCount(); ++i)
        saved.push_back(doc->GetLineText(i));
    delete doc;

    ScriptDocProbe* reopened = new ScriptDocProbe;
    // OnOpenDocument(NULL) reads the object registered here by class and ID, not a file.
    RegisterDocument(reopened, kClassProcessScript, id);
    ASSERT_TRUE(reopened->OnOpenDocument(NULL));
    EXPECT_STREQ("Counter", reopened->GetScript()->GetName());
    std::vector<std::string> lines;
    for (int i = 0; i < reopened->GetLineCount(); ++i)
        lines.push_back(reopened->GetLineText(i));
    EXPECT_EQ(saved, lines);
    const ENeoBlob& blob = reopened->GetScript()->GetScriptText();
    // The blob holds the text with the two trailing NULs, exactly as NewScript stored it.
    EXPECT_EQ(StoredBytes(kText), std::string((const char*)blob.getBlob(), blob.getLength()));
    delete reopened;
}

TEST_F(ScriptsAgainstServer, ASaveTheServerCannotTakeStaysModifiedAndSaysSo)
{
    ScriptDocProbe* doc = NewScript("Lost server", kText);
    // Killing the server before the save makes the store fail. The test then expects one message,
    // and the document still modified and still new.
    m_server.Kill();
    AnsweredBoxes boxes;
    EXPECT_FALSE(doc->OnSaveDocument(NULL));
    ASSERT_EQ(1u, boxes.texts.size());
    EXPECT_EQ(0u, boxes.texts[0].find("The Server Script \"Lost server\" could not be saved on the server."))
        << boxes.texts[0];
    EXPECT_NE(std::string::npos, boxes.texts[0].find("cannot be reached")) << "said in words: " << boxes.texts[0];
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsNew());
    delete doc;
}

// A script another console deleted after this window read it: the save
// says so and asks first. No stores nothing and keeps the text modified;
// Yes stores it again.
TEST_F(ScriptsAgainstServer, ASaveOfAScriptDeletedOnTheServerAsksFirst)
{
    ScriptDocProbe* doc = NewScript("Gone", kText);
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const long id = doc->GetObjectID();
    // A zero result means the server took the delete. Marking the document modified again makes
    // the next save attempt a store.
    ASSERT_EQ(0, m_connection.DeleteObjects(1, &id));
    doc->SetModified(TRUE);
    // No runs first: Yes puts the object back, so a later No would no longer meet a deleted
    // script.
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        AnsweredBoxes boxes(answer);
        EXPECT_EQ(answer == IDYES, !!doc->OnSaveDocument(NULL));
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ(0u, boxes.texts[0].find("The Server Script \"Gone\" is no longer on the server")) << boxes.texts[0];
        EXPECT_EQ(answer == IDNO, !!doc->IsModified());
        CNeoLock lock;
        ConsoleDatabase scratch;
        // GetObjectByID answers 0 only when the object exists. So the object is back after Yes and
        // still absent after No.
        EXPECT_EQ(answer == IDYES, m_connection.GetObjectByID(scratch.get(), kClassProcessScript, id) == 0);
    }
    delete doc;
}

// Another console stored the script after this window read it (it
// described it): the save says so and asks first. No stores nothing and
// keeps the text modified; Yes stores this window's script over it.
TEST_F(ScriptsAgainstServer, ASaveOverAnotherConsolesChangesAsksFirst)
{
    ScriptDocProbe* doc = NewScript("Shared", "Print 1");
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    const long id = doc->GetObjectID();
    // A second client changes the stored description to "elsewhere", which makes the server's copy
    // differ from the one this window read.
    ASSERT_EQ(0, RunSecondClient("describe 31 " + std::to_string(id) + " " + std::to_string(id) + " elsewhere"));
    doc->SetModified(TRUE);
    // Reads the object fresh into a scratch database under the lock. "(none)" stands for an object
    // that is not found.
    auto storedDescription = [&] {
        CNeoLock lock;
        ConsoleDatabase scratch;
        EXPECT_EQ(0, m_connection.GetObjectByID(scratch.get(), kClassProcessScript, id));
        CNeoRef<CPPersistBase> stored(CPPersistBase::FindByID(scratch.get(), kClassProcessScript, id));
        return stored ? std::string(stored->GetDescription()) : std::string("(none)");
    };
    for (int answer : {IDNO, IDYES}) {
        SCOPED_TRACE(answer == IDNO ? "No" : "Yes");
        AnsweredBoxes boxes(answer);
        // The save goes through command routing, as the menu's Save does, rather than calling
        // OnSaveDocument directly.
        doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
        ASSERT_EQ(1u, boxes.texts.size());
        EXPECT_EQ(0u, boxes.texts[0].find("The Server Script \"Shared\" was changed on the server")) << boxes.texts[0];
        EXPECT_EQ(answer == IDNO, !!doc->IsModified());
        // After Yes, the description is this window's own, which is empty.
        EXPECT_EQ(answer == IDNO ? "elsewhere" : "", storedDescription());
    }
    // The store that Yes made is now the latest one, so saving again must not ask.
    AnsweredBoxes boxes;
    doc->SetModified(TRUE);
    doc->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
    EXPECT_TRUE(boxes.texts.empty()) << "this window's own store is no one else's change";
    delete doc;
}

TEST_F(ScriptsAgainstServer, ASaveReadsItsOwnScriptBackWhenAnotherHasItsName)
{
    ScriptDocProbe* first = NewScript("Twin", "Print 1");
    ASSERT_TRUE(first->OnSaveDocument(NULL));
    ScriptDocProbe* second = NewScript("Twin", "Print 2");
    // NewScript has already given the second script an ID, and it must differ from the first's
    // even though the names match.
    const long id = second->GetObjectID();
    ASSERT_NE(first->GetObjectID(), id);
    ASSERT_TRUE(second->OnSaveDocument(NULL));
    // The save keeps that ID. The blob then shows the script was read back by ID, not by the name
    // it shares.
    EXPECT_EQ(id, second->GetObjectID());
    const ENeoBlob& blob = second->GetScript()->GetScriptText();
    EXPECT_EQ(StoredBytes("Print 2"), std::string((const char*)blob.getBlob(), blob.getLength()));
    delete first;
    delete second;
}

}  // namespace
