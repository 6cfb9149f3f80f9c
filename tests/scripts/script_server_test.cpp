// Server-script templates stored on zqserver (run as a program): a new
// script saved and reopened with its text, and a save the server cannot
// take leaving the window modified.
#include "script_fixture.h"

#include "against_server.h"
#include "zqserver_copy.h"

#include <model/object_stream.h>

#include <gtest/gtest.h>

namespace
{

const DWORD kStartWait = 30000;
const char kText[] = "' counts\n\nDim count\ncount = 1\n\nPrint count\n";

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
        ScriptDocProbe* doc = new ScriptDocProbe;
        EXPECT_TRUE(doc->OnNewDocument());
        EXPECT_TRUE(doc->CreateNewScript());
        doc->SetTitle(title);
        doc->SetTitle(title);
        SetStoredText(doc->GetScript(), StoredBytes(text));
        doc->LoadText(doc->GetScript());
        doc->SetModified(TRUE);
        return doc;
    }

    ZqserverCopy m_server;
    ServerConnection m_connection;
};

TEST_F(ScriptsAgainstServer, ASavedScriptReopensWithItsLines)
{
    ScriptDocProbe* doc = NewScript("Counter", kText);
    EXPECT_EQ(255u, doc->GetScript()->GetExitCode());
    EXPECT_STREQ("The server script violated a constraint and was terminated by the Vantorel server.",
                 doc->GetScript()->GetServerMessage());
    ASSERT_TRUE(doc->OnSaveDocument(NULL));
    EXPECT_FALSE(doc->IsModified());
    long id = doc->GetObjectID();
    std::vector<std::string> saved;
    for (int i = 0; i < doc->GetLineCount(); ++i)
        saved.push_back(doc->GetLineText(i));
    delete doc;

    ScriptDocProbe* reopened = new ScriptDocProbe;
    RegisterDocument(reopened, kClassProcessScript, id);
    ASSERT_TRUE(reopened->OnOpenDocument(NULL));
    EXPECT_STREQ("Counter", reopened->GetScript()->GetName());
    std::vector<std::string> lines;
    for (int i = 0; i < reopened->GetLineCount(); ++i)
        lines.push_back(reopened->GetLineText(i));
    EXPECT_EQ(saved, lines);
    const ENeoBlob& blob = reopened->GetScript()->GetScriptBlob();
    EXPECT_EQ(StoredBytes(kText), std::string((const char*)blob.getBlob(), blob.getLength()));
    delete reopened;
}

TEST_F(ScriptsAgainstServer, ASaveTheServerCannotTakeStaysModified)
{
    ScriptDocProbe* doc = NewScript("Lost server", kText);
    m_server.Kill();
    EXPECT_FALSE(doc->OnSaveDocument(NULL));
    EXPECT_TRUE(doc->IsModified());
    EXPECT_TRUE(doc->IsNew());
    delete doc;
}

}  // namespace
