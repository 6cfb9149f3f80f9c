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

// The message boxes' answers, in turn, and the texts they were asked with.
std::vector<int> g_answers;
std::vector<std::string> g_asked;

int AnswerInTurn(LPCTSTR lpszText, UINT)
{
    g_asked.push_back(lpszText);
    if (g_answers.empty())
        return IDCANCEL;
    int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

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

// Closing the console asks every modified document in turn; Cancel, or a
// Yes whose save fails, stops the exit with that document and the ones not
// yet asked still open and modified.
TEST_F(ConsoleDocuments, ExitAsksEveryModifiedDocumentAndCancelStopsIt)
{
    TheShellApp().InstallBatchTemplate();
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    const int kDocuments = 3;
    struct Case {
        const char* what;
        std::vector<int> answers;
        BOOL saveWorks;
        BOOL exits;
        int asked;
        int saves;
        int leftOpen;
    } cases[] = {
        {"No to all", {IDNO, IDNO, IDNO}, TRUE, TRUE, 3, 0, 0},
        {"Yes to all", {IDYES, IDYES, IDYES}, TRUE, TRUE, 3, 3, 0},
        {"Yes, then Cancel", {IDYES, IDCANCEL}, TRUE, FALSE, 2, 1, 2},
        {"Yes with a failing save", {IDYES}, FALSE, FALSE, 1, 1, 3},
    };
    AfxSetMessageBoxHandler(AnswerInTurn);
    for (const Case& c : cases) {
        for (int i = 0; i < kDocuments; ++i)
            ASSERT_TRUE(TheShellApp().NewDocument(kClassBatch) != NULL) << c.what;
        g_answers = c.answers;
        g_asked.clear();
        StandInBatchDoc::s_saveWorks = c.saveWorks;
        StandInBatchDoc::s_saves = 0;

        EXPECT_EQ(c.exits, TheShellApp().SaveAllModified()) << c.what;
        EXPECT_EQ(c.asked, (int)g_asked.size()) << c.what;
        for (const std::string& text : g_asked)
            EXPECT_EQ(0u, text.find("Save changes to Batch Diagram")) << c.what << ": " << text;
        EXPECT_EQ(c.saves, StandInBatchDoc::s_saves) << c.what;
        EXPECT_EQ(c.leftOpen, GetDocumentCount()) << c.what;
        for (int i = 0; i < GetDocumentCount(); ++i)
            EXPECT_TRUE(GetDocumentAt(i)->IsModified()) << c.what << ": nothing of the work is lost";

        while (GetDocumentCount() > 0) {
            CDocumentBase* pDoc = GetDocumentAt(0);
            pDoc->SetModifiedFlag(FALSE);
            pDoc->OnCloseDocument();
        }
    }
    AfxSetMessageBoxHandler(NULL);
    StandInBatchDoc::s_saveWorks = TRUE;
    TheShellApp().CloseFrame();
}
// A batch's own windows ask first, at the exit and at the navigator's
// delete; their Cancel stops either with nothing closed or deleted, their
// Yes makes the batch ask for itself at the exit. The delete closes the
// batch without its own question.
TEST_F(ConsoleDocuments, TheWindowsOfABatchAskFirstAndCancelStopsTheExitAndTheDelete)
{
    TheShellApp().InstallBatchTemplate();
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.BuildTree();
    const struct {
        const char* what;
        BOOL byDelete;
        std::vector<int> answers;
        std::vector<std::string> asked;  // the start of each question
        BOOL closed;
    } cases[] = {
        {"exit, Cancel", FALSE, {IDCANCEL}, {"Save changes to Batch Diagram"}, FALSE},
        {"exit, Yes", FALSE, {IDYES, IDNO}, {"Save changes to Batch Diagram", "Save changes to Batch Diagram"}, TRUE},
        {"delete, Cancel", TRUE, {IDYES, IDCANCEL}, {"Delete Batch Diagram", "Save changes to Batch Diagram"}, FALSE},
        {"delete, Yes", TRUE, {IDYES, IDYES}, {"Delete Batch Diagram", "Save changes to Batch Diagram"}, TRUE},
    };
    AfxSetMessageBoxHandler(AnswerInTurn);
    StandInBatchDoc::s_windows = TRUE;
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        CDocumentBase* pDoc = TheShellApp().NewDocument(kClassBatch);
        ASSERT_TRUE(pDoc != NULL);
        pDoc->SetModifiedFlag(FALSE);
        const long id = pDoc->GetID();
        g_answers = c.answers;
        g_asked.clear();
        if (c.byDelete) {
            navigator.GetTree().SelectItem(navigator.FindItem(kClassBatch, id));
            navigator.DeleteSelection();
        } else {
            EXPECT_EQ(c.closed, TheShellApp().SaveAllModified());
        }
        ASSERT_EQ(c.asked.size(), g_asked.size());
        for (size_t i = 0; i < c.asked.size(); ++i)
            EXPECT_EQ(0u, g_asked[i].find(c.asked[i])) << g_asked[i];
        EXPECT_EQ(c.closed, FindDocument(kClassBatch, id) == NULL);
        EXPECT_EQ(c.closed, navigator.FindItem(kClassBatch, id) == NULL) << "the item goes with the batch only";
        if (CDocumentBase* pLeft = FindDocument(kClassBatch, id)) {
            EXPECT_FALSE(pLeft->IsModified());
            g_answers = {IDNO};
            pLeft->CloseDependentWindows();
            pLeft->OnCloseDocument();
        }
    }
    StandInBatchDoc::s_windows = FALSE;
    AfxSetMessageBoxHandler(NULL);
    TheShellApp().CloseFrame();
}
}  // namespace
