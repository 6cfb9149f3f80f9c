// What the shell's tests share: a console document that stores a batch on
// the server when it is saved (or fails to, when told), message boxes
// answered without a window, and the objects the application was asked to
// open.
#pragma once

#include <console/docbase.h>

#include <shell/navigator.h>

#include <functional>
#include <string>
#include <vector>

class ServerDoc : public CDocumentBase, public BatchPartEditor
{
    DECLARE_DYNCREATE(ServerDoc)
public:
    // What the navigator asks of the batch's parts, as "select 32/7".
    void SelectPart(long classID, long id) override { Ask("select", classID, id); }
    void ShowPartProperties(long classID, long id) override { Ask("properties", classID, id); }
    void DeletePart(long classID, long id) override { Ask("delete", classID, id); }
    std::vector<std::string> asked;

    long GetObjectClassID() override { return 21; }
    long GetObjectID() override { return storedID; }
    // Stores (with a server connection) a batch named as the document; then
    // the base's save.
    BOOL OnSaveDocument(LPCTSTR lpszPathName) override;
    void Refresh() override
    {
        if (onRefresh)
            onRefresh(this);
    }

    BOOL saveWorks = TRUE;
    BOOL storeOnServer = FALSE;
    long storedID = 0;
    std::function<void(CDocumentBase*)> onRefresh;

private:
    void Ask(const char* what, long classID, long id)
    {
        asked.push_back(std::string(what) + " " + std::to_string(classID) + "/" + std::to_string(id));
    }
};

// From now on every message box answers `answer` (0: the real boxes) and
// its text is kept; `look` (when given) runs as each box is asked, to see
// what shows under it.
void AnswerMessageBoxes(int answer, std::function<void()> look = nullptr);
// The texts asked since the last AnswerMessageBoxes.
std::vector<std::string> AskedMessages();
// The (type, ID) pairs the application was asked to open since last taken.
std::vector<std::pair<long, long>> TakeOpened();
