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
std::vector<int> g_answers;
std::vector<std::string> g_questions;

int Answer(LPCTSTR text, UINT)
{
    g_questions.push_back(text);
    if (g_answers.empty())
        return IDCANCEL;
    int answer = g_answers.front();
    g_answers.erase(g_answers.begin());
    return answer;
}

using ConsoleDocuments = ConnectedConsole;

TEST_F(ConsoleDocuments, ClosingAsksEveryModifiedDocumentAndCancelKeepsTheConsole)
{
    TheShellApp().InstallBatchTemplate();
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(Answer);
    struct Case {
        const char* what;
        std::vector<int> answers;
        BOOL saveWorks;
        int questions;
        int saves;
        std::vector<bool> openAfter;  // first and second document
        bool consoleOpen;
    } cases[] = {
        {"Cancel on the first", {IDCANCEL}, TRUE, 1, 0, {true, true}, true},
        {"Yes, then Cancel", {IDYES, IDCANCEL}, TRUE, 2, 1, {false, true}, true},
        {"No, then Yes", {IDNO, IDYES}, TRUE, 2, 1, {false, false}, false},
        {"Yes with a failing save", {IDYES}, FALSE, 1, 1, {true, true}, true},
    };
    for (const Case& c : cases) {
        CMainFrame* pFrame = TheShellApp().OpenFrame();
        ASSERT_TRUE(pFrame != NULL) << c.what;
        HWND hFrame = pFrame->m_hWnd;
        long ids[2];
        for (int i = 0; i < 2; ++i) {
            CDocumentBase* pDoc = TheShellApp().NewDocument(kClassBatch);
            ASSERT_TRUE(pDoc != NULL) << c.what;
            pDoc->SetModifiedFlag(TRUE);
            ids[i] = pDoc->GetID();
        }
        g_answers = c.answers;
        g_questions.clear();
        StandInBatchDoc::s_saveWorks = c.saveWorks;
        StandInBatchDoc::s_saves = 0;
        ::SendMessage(hFrame, WM_CLOSE, 0, 0);
        EXPECT_EQ(c.questions, (int)g_questions.size()) << c.what;
        if (!g_questions.empty())
            EXPECT_EQ(0u, g_questions[0].find("Save changes to Batch Diagram")) << c.what;
        EXPECT_EQ(c.saves, StandInBatchDoc::s_saves) << c.what;
        EXPECT_EQ(c.consoleOpen, ::IsWindow(hFrame) != FALSE) << c.what;
        for (int i = 0; i < 2; ++i)
            EXPECT_EQ(c.openAfter[i], FindDocument(kClassBatch, ids[i]) != NULL)
                << c.what << ", document " << i + 1;
        // What the case left open goes without a question.
        while (GetDocumentCount() > 0) {
            CDocumentBase* pDoc = GetDocumentAt(0);
            pDoc->SetModifiedFlag(FALSE);
            pDoc->OnCloseDocument();
        }
        TheShellApp().CloseFrame();
    }
    AfxSetMessageBoxHandler(previous);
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
}  // namespace
