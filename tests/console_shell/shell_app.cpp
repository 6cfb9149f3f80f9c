/*
 * Implements the shell fixture's helpers. A test application records each object the navigator
 * asks it to open. A message-box handler keeps each box's text, runs the optional look callback
 * and returns the set answer. ServerDoc's save creates an idle batch named after the document on
 * its first stored save, sends the database to the server, then runs the base save.
 */
#include "shell_fixture.h"

#include <console/server_connection.h>

#include <model/batch.h>

#include <gui_test_app.h>

namespace
{
// The application, which the navigator asks to open objects.
class ShellTestApp : public GuiTestApp, public ObjectOpener
{
public:
    using GuiTestApp::GuiTestApp;
    void OpenObject(long type, long id) override { opened.push_back({type, id}); }
    std::vector<std::pair<long, long>> opened;
};
ShellTestApp g_app(TEXT("Console Shell Tests"));

int g_answer = 0;
std::vector<std::string> g_asked;
std::function<void()> g_look;

int Answer(LPCTSTR text, UINT)
{
    g_asked.push_back(text);
    if (g_look)
        g_look();
    return g_answer;
}
}  // namespace

IMPLEMENT_DYNCREATE(ServerDoc, CDocumentBase)

BOOL ServerDoc::OnSaveDocument(LPCTSTR lpszPathName)
{
    if (!saveWorks)
        return FALSE;
    // A storedID of 0 marks the first stored save, so later saves reuse the batch already added.
    if (storeOnServer && storedID == 0) {
        CNeoLock lock;
        CNeoRef<CPBatch> batch(static_cast<CPBatch*>(CPBatch::Create()));
        batch->setID(gServerConnection->NewObjectID());
        batch->SetName(GetTitle());
        batch->SetStatusValue(kBatchIdle);
        batch->SetSavedStatus(kBatchIdle);
        GetDatabase()->addObject(batch.get(), TRUE, NULL);
        storedID = (long)batch->getID();
    }
    if (storeOnServer && gServerConnection->StoreObjects(GetDatabase()) != 0)
        return FALSE;
    return CDocumentBase::OnSaveDocument(lpszPathName);
}

void AnswerMessageBoxes(int answer, std::function<void()> look)
{
    g_answer = answer;
    g_asked.clear();
    g_look = std::move(look);
    // An answer of 0 removes the handler, so real message boxes show again.
    AfxSetMessageBoxHandler(answer ? Answer : NULL);
}

std::vector<std::string> AskedMessages()
{
    return g_asked;
}

std::vector<std::pair<long, long>> TakeOpened()
{
    std::vector<std::pair<long, long>> opened;
    // The swap empties the recorded list, so each call returns only the opens since the previous
    // call.
    opened.swap(g_app.opened);
    return opened;
}
