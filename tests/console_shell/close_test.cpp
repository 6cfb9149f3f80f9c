// Console documents against a real zqserver: new documents take temporary
// IDs, then the server's at their first save; closing the console asks
// every modified document, in turn, through the message box: Cancel (or a
// save that fails) keeps the console and the documents not yet closed; Yes
// saves, No drops.
#include "server_fixture.h"
#include "shell_documents.h"
#include "shell_test_app.h"

#include <string>
#include <vector>

namespace
{
using ConsoleDocuments = ConnectedConsole;

TEST_F(ConsoleDocuments, NewDocumentsTakeTemporaryIdsThenTheServersAtTheFirstSave)
{
    TheShellApp().InstallBatchTemplate();
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.BuildTree();
    long next = m_connection.NextDocumentNumber();
    CDocumentBase* docs[2];
    for (int i = 0; i < 2; ++i) {
        docs[i] = TheShellApp().NewDocument(kClassBatch);
        ASSERT_TRUE(docs[i] != NULL);
        long temporary = -(i + 1);
        EXPECT_EQ(temporary, docs[i]->GetID());
        EXPECT_EQ(docs[i], FindDocument(kClassBatch, temporary));
        EXPECT_TRUE(navigator.FindItem(kClassBatch, temporary) != NULL);
        EXPECT_STREQ(("Batch Diagram " + std::to_string(next + 1 + i)).c_str(), docs[i]->GetTitle());
    }
    StandInBatchDoc::s_saveWorks = TRUE;
    ASSERT_TRUE(docs[0]->OnSaveDocument(NULL));
    long stored = docs[0]->GetID();
    EXPECT_GT(stored, 0);
    EXPECT_TRUE(FindDocument(kClassBatch, -1) == NULL);
    EXPECT_EQ(docs[0], FindDocument(kClassBatch, stored));
    EXPECT_TRUE(navigator.FindItem(kClassBatch, -1) == NULL);
    EXPECT_TRUE(navigator.FindItem(kClassBatch, stored) != NULL);
    for (CDocumentBase* pDoc : docs) {
        pDoc->SetModifiedFlag(FALSE);
        pDoc->OnCloseDocument();
    }
    TheShellApp().CloseFrame();
}
}  // namespace
