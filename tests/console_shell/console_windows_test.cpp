// The console's windows in its main frame against a real zqserver, as a
// person uses them: the batch diagram's background menu is drawn as the
// frame's menus are, its access letters underlined under the letters it
// answers to; the context menus prompt in the status bar; Change Icon
// leaves a script's Import where it opened and names a file without an
// icon; the status pane's caret place
// belongs to the window in front; a toolbar floating over the main window
// runs its commands for the window that has the focus, and a drag of it
// leaves the keyboard there; a bar closed while it holds the keyboard
// leaves it to the window in front; keys pressed in the navigator act
// there while a script window is open, and after a question asked from it.
#include "box_answerer.h"
#include "console_templates.h"
#include "server_fixture.h"

#include <batch_parts.h>

#include <batch/batch_view_resources.h>
#include <console/console_database.h>
#include <frames/bmpmgr.h>
#include <frames/tbmanager.h>
#include <frames/toolbarbtn.h>
#include <model/batch.h>
#include <shell/batch_controller.h>
#include <shell/navigator.h>
#include <shell_resources.h>

#include <menu_font.h>
#include <menu_prompt.h>
#include <message_box.h>
#include <picture.h>
#include <processes.h>
#include <shown_menu.h>
#include <temp_path.h>
#include <user_input.h>

#include <dlgs.h>

#include <stdio.h>

#include <algorithm>
#include <functional>
#include <string>
#include <vector>

namespace
{
using ConsoleWindows = ConnectedConsole;

template <class View>
View* ViewOf(CDocument* pDoc)
{
    for (POSITION at = pDoc->GetFirstViewPosition(); at != NULL;)
        if (View* pView = dynamic_cast<View*>(pDoc->GetNextView(at)))
            return pView;
    return NULL;
}

// Shift+F10 on a new batch's empty diagram shows its background menu. Each
// item is drawn as the main frame's bitmap menus draw theirs: the item's
// access letter is underlined, in the item's text colour, where the menu font
// measures that letter in the label, and the character before it is not.
TEST_F(ConsoleWindows, TheDiagramsBackgroundMenuUnderlinesTheLettersItAnswersTo)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->ShowWindow(SW_SHOW);
    pFrame->SetForegroundWindow();
    CBatchDoc* pBatch = DYNAMIC_DOWNCAST(CBatchDoc, TheShellApp().NewDocument(kClassBatch));
    ASSERT_TRUE(pBatch != NULL);
    CBatchView* pView = ViewOf<CBatchView>(pBatch);
    ASSERT_TRUE(pView != NULL);
    pView->SetFocus();
    SettleWindows();
    // The pointer stays off the menu. A late report of an earlier position
    // of the pointer (the display's, while other tests draw on it) can still
    // highlight an item: its text is then drawn in the highlight's colours.
    MoveMouseTo(POINT{::GetSystemMetrics(SM_CXSCREEN) - 1, ::GetSystemMetrics(SM_CYSCREEN) - 1});

    const ShownMenu& shown = MenuShownBy(pFrame->m_hWnd, [] { PressKeys({VK_SHIFT, VK_F10}); });
    ASSERT_FALSE(shown.popup.Empty()) << "the menu was shown";
    EXPECT_FALSE(shown.picture.SavePng("batch_view_background_menu").empty());
    ASSERT_EQ(8u, shown.ownerDrawn.size());
    for (int i : {0, 1, 3, 4, 5, 7})
        EXPECT_TRUE(shown.ownerDrawn[i]) << "item " << i << " drawn by the bitmap menus";

    MenuFontDC menuFont;
    CDC& dc = menuFont.dc;
    TEXTMETRIC tm = {};
    dc.GetTextMetrics(&tm);
    // The label starts after the image box (the small image and 4 pixels,
    // 1 in from the item's left), a column and a pixel.
    const int kLabelLeft = pFrame->GetToolBarManager()->GetBmpMgr()->GetSmallSize().cx + 7;
    const struct {
        int item;
        std::string label;  // as shown
        int letter;         // the underlined one
    } cases[] = {
        {0, "Add Batch Trigger", 11},
        {1, "Add Batch Step", 10},
        {7, "Save", 2},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.label);
        std::vector<int> ends(c.label.size());
        int fit = 0;
        SIZE size = {};
        ::GetTextExtentExPointA(dc.GetSafeHdc(), c.label.c_str(), (int)c.label.size(), INT_MAX, &fit, ends.data(),
                                &size);
        const RECT& item = shown.itemRects[c.item];
        const bool bHighlighted =
            shown.popup.At(item.right - 2, (item.top + item.bottom) / 2) == ::GetSysColor(COLOR_HIGHLIGHT);
        const COLORREF kText = ::GetSysColor(bHighlighted ? COLOR_HIGHLIGHTTEXT : COLOR_MENUTEXT);
        const int x = item.left + kLabelLeft;
        const int y = item.top + (item.bottom - item.top - tm.tmHeight) / 2 + tm.tmAscent + 1;
        auto inked = [&](int from, int to) {
            int count = 0;
            for (int column = from; column < to; ++column)
                count += shown.popup.At(column, y) == kText;
            return count;
        };
        const int letterLeft = x + (c.letter > 0 ? ends[c.letter - 1] : 0);
        const int letterRight = x + ends[c.letter] - 1;
        EXPECT_EQ(letterRight - letterLeft, inked(letterLeft, letterRight)) << "the letter's underline";
        if (c.letter > 0) {
            EXPECT_EQ(0, inked(x + (c.letter > 1 ? ends[c.letter - 2] : 0), letterLeft))
                << "none under the character before";
        }
    }
    pBatch->SetModifiedFlag(FALSE);
    pBatch->OnCloseDocument();
    TheShellApp().CloseFrame();
}

// A context menu prompts in the status bar for the item the keys highlight,
// as the frame's own menus do, whichever window owns it: the batch
// diagram's background menu (whose add items add where it opened, not at
// the next click), the navigator's menu, the script editor's and the
// schedule window's (whose Refresh Schedule lists the window's own copy).
// Once the menu has closed, the prompt goes.
TEST_F(ConsoleWindows, ContextMenusPromptForTheHighlightedItem)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    const SECStatusBar& status = pFrame->GetStatusBar();
    CBatchDoc* pBatch = DYNAMIC_DOWNCAST(CBatchDoc, TheShellApp().NewDocument(kClassBatch));
    ASSERT_TRUE(pBatch != NULL);
    CBatchView* pDiagram = ViewOf<CBatchView>(pBatch);
    CScriptDoc* pScript = DYNAMIC_DOWNCAST(CScriptDoc, TheShellApp().NewDocument(kClassProcessScript));
    ASSERT_TRUE(pScript != NULL);
    CScriptView* pEditor = ViewOf<CScriptView>(pScript);
    CSchedFormDoc* pSchedule = DYNAMIC_DOWNCAST(CSchedFormDoc, TheShellApp().NewDocument(kClassSchedule));
    ASSERT_TRUE(pSchedule != NULL);
    CScheduleView* pPeriods = ViewOf<CScheduleView>(pSchedule);
    ASSERT_TRUE(pDiagram != NULL && pEditor != NULL && pPeriods != NULL);
    CWnd& tree = pFrame->GetNavigator().GetTree();
    auto rightClickIn = [](CWnd& window) {
        CRect client;
        window.GetClientRect(&client);
        window.ClientToScreen(&client);
        ClickAt(client.CenterPoint(), true);
    };
    const struct {
        const char* owner;
        std::function<void()> open;
        std::vector<WORD> walk;  // the keys that highlight the item
        const char* prompt;
        const char* picture;
    } cases[] = {
        {"the batch diagram",
         [&] {
             pFrame->MDIActivate(pDiagram->GetParentFrame());
             pDiagram->SetFocus();
             PressKeys({VK_SHIFT, VK_F10});
         },
         {VK_DOWN}, "Add a trigger where this menu opened", "context_menu_prompt_diagram"},
        {"the navigator", [&] { rightClickIn(tree); }, {VK_DOWN}, "Open the selected object",
         "context_menu_prompt_navigator"},
        {"the script editor",
         [&] {
             pFrame->MDIActivate(pEditor->GetParentFrame());
             SettleWindows();
             rightClickIn(*pEditor);
         },
         {VK_DOWN}, "Replace the script with a file's text", "context_menu_prompt_script"},
        {"the schedule window",
         [&] {
             pFrame->MDIActivate(pPeriods->GetParentFrame());
             SettleWindows();
             rightClickIn(*pPeriods);
         },
         {VK_UP, VK_UP}, "List this window's periods again, with their next occurrences",
         "context_menu_prompt_schedule"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.owner);
        const MenuPrompt& prompt = PromptShownBy(pFrame->m_hWnd, [&] { return status.GetPaneText(0); }, c.prompt, [&] {
            c.open();
            for (WORD key : c.walk)
                PressKeys({key});
        });
        EXPECT_STREQ(c.prompt, prompt.shown);
        EXPECT_FALSE(prompt.picture.SavePng(c.picture).empty());
        EXPECT_TRUE(SettleUntil([&] { return status.GetPaneText(0).IsEmpty(); })) << "after the menu";
    }
    for (CDocumentBase* pDoc : {(CDocumentBase*)pBatch, (CDocumentBase*)pScript, (CDocumentBase*)pSchedule}) {
        pDoc->SetModifiedFlag(FALSE);
        pDoc->OnCloseDocument();
    }
    TheShellApp().CloseFrame();
}

// A file dialog as it shows: the folder it opened in, and its picture as
// it opened; then it takes `name` (typed into its File name box) or, with
// none, is cancelled.
struct ShownFileDialog {
    std::string title;
    std::string name;
    std::string folder;
    bool shown = false;
};
ShownFileDialog g_fileDialog;

void CALLBACK AnswerFileDialog(HWND, UINT, UINT_PTR idEvent, DWORD)
{
    HWND hDialog = ::FindWindowA(NULL, g_fileDialog.title.c_str());
    if (hDialog == NULL || !::IsWindowVisible(hDialog))
        return;
    ::KillTimer(NULL, idEvent);
    g_fileDialog.shown = true;
    char folder[MAX_PATH] = "";
    ::SendMessageA(hDialog, CDM_GETFOLDERPATH, MAX_PATH, (LPARAM)folder);
    g_fileDialog.folder = folder;
    ::UpdateWindow(hDialog);
    EXPECT_FALSE(Picture::OfWindow(hDialog).SavePng(g_fileDialog.name.empty() ? "file_dialog_import"
                                                                             : "file_dialog_change_icon")
                     .empty());
    if (g_fileDialog.name.empty()) {
        ::PostMessage(hDialog, WM_COMMAND, IDCANCEL, 0);
        return;
    }
    if (!::SetDlgItemTextA(hDialog, edt1, g_fileDialog.name.c_str()))
        ::SetDlgItemTextA(hDialog, cmb13, g_fileDialog.name.c_str());
    ::PostMessage(hDialog, WM_COMMAND, IDOK, 0);
}

// Runs `command`, answering the file dialog titled so as it shows.
const ShownFileDialog& FileDialogOf(const char* title, const char* name, const std::function<void()>& command)
{
    g_fileDialog = ShownFileDialog();
    g_fileDialog.title = title;
    g_fileDialog.name = name;
    UINT_PTR nTimer = ::SetTimer(NULL, 0, 100, AnswerFileDialog);
    command();
    ::KillTimer(NULL, nTimer);
    return g_fileDialog;
}

int AnswerOk(LPCTSTR, UINT)
{
    return IDOK;
}

// The main frame shown with a new batch's diagram whose process step's node
// is the selection; the batch reads unchanged. NULL on a failure.
CBatchView* NewDiagramWithSelectedStep()
{
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    if (pFrame == NULL)
        return NULL;
    pFrame->ShowWindow(SW_SHOW);
    CBatchDoc* pBatch = DYNAMIC_DOWNCAST(CBatchDoc, TheShellApp().NewDocument(kClassBatch));
    CBatchView* pDiagram = pBatch != NULL ? ViewOf<CBatchView>(pBatch) : NULL;
    if (pDiagram == NULL)
        return NULL;
    const long key = (long)AddProcessStep(pBatch, "step", "exit 0", 200, -200)->GetDiagramKey();
    for (POSITION pos = pBatch->GetFirstObjectPos(); pos != NULL;) {
        CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, pBatch->GetNextObject(pos));
        if (pNode != NULL && pNode->GetUserValue() == key) {
            pDiagram->GetSelection()->SelectObject(pNode);
            pBatch->SetModifiedFlag(FALSE);
            return pDiagram;
        }
    }
    return NULL;
}

// What the console said in a message box, answered OK.
std::string g_said;

int RecordSaid(LPCTSTR lpszText, UINT)
{
    g_said += lpszText;
    return IDOK;
}

// Change Icon opens in the Icon Library beside the program and takes the
// icon chosen there; a script's Import afterwards opens in the process's
// current folder, as before, not among the icons, and that folder is still
// the current one.
TEST_F(ConsoleWindows, ChangeIconLeavesImportWhereItOpened)
{
    const std::string kept = TempPath("current folder");
    ::CreateDirectoryA(kept.c_str(), NULL);
    char before[MAX_PATH] = "", current[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, before);
    ASSERT_TRUE(::SetCurrentDirectoryA(kept.c_str()));
    ::GetCurrentDirectoryA(MAX_PATH, current);
    ConsoleTemplates templates;
    CBatchView* pDiagram = NewDiagramWithSelectedStep();
    ASSERT_TRUE(pDiagram != NULL);
    CBatchDoc* pBatch = (CBatchDoc*)pDiagram->GetDocument();

    const ShownFileDialog& icon = FileDialogOf("Select Icon", "Process Step.ico", [&] {
        pDiagram->SendMessage(WM_COMMAND, ID_NODE_CHANGE_ICON);
    });
    ASSERT_TRUE(icon.shown);
    EXPECT_EQ(0, lstrcmpiA(ProgramBesideMe("Icon Library").c_str(), icon.folder.c_str())) << icon.folder;
    EXPECT_TRUE(pBatch->IsModified()) << "the chosen icon was taken";

    CScriptDoc* pScript = DYNAMIC_DOWNCAST(CScriptDoc, TheShellApp().NewDocument(kClassProcessScript));
    ASSERT_TRUE(pScript != NULL);
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(AnswerOk);
    const ShownFileDialog& import = FileDialogOf("Server Script Import", "", [&] {
        ViewOf<CScriptView>(pScript)->SendMessage(WM_COMMAND, ID_SCRIPT_IMPORT);
    });
    AfxSetMessageBoxHandler(previous);
    ASSERT_TRUE(import.shown);
    EXPECT_EQ(0, lstrcmpiA(current, import.folder.c_str())) << import.folder;
    char after[MAX_PATH] = "";
    ::GetCurrentDirectoryA(MAX_PATH, after);
    EXPECT_STREQ(current, after);

    for (CDocumentBase* pDoc : {(CDocumentBase*)pBatch, (CDocumentBase*)pScript}) {
        pDoc->SetModifiedFlag(FALSE);
        pDoc->OnCloseDocument();
    }
    TheShellApp().CloseFrame();
    ::SetCurrentDirectoryA(before);
    ::RemoveDirectoryA(kept.c_str());
}

// Change Icon with a file that holds no icon says so, naming the file; the
// step keeps its picture and the batch reads unchanged.
TEST_F(ConsoleWindows, ChangeIconWithAFileThatHoldsNoIconSaysSo)
{
    ConsoleTemplates templates;
    CBatchView* pDiagram = NewDiagramWithSelectedStep();
    ASSERT_TRUE(pDiagram != NULL);
    CBatchDoc* pBatch = (CBatchDoc*)pDiagram->GetDocument();
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(RecordSaid);
    const struct {
        const char* file;
        const char* content;
    } cases[] = {{"notes.ico", "a text, not an icon"}, {"empty.ico", ""}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.file);
        const std::string path = TempPath(c.file);
        FILE* f = fopen(path.c_str(), "wb");
        ASSERT_TRUE(f != NULL);
        fputs(c.content, f);
        fclose(f);
        g_said.clear();
        const ShownFileDialog& icon = FileDialogOf("Select Icon", path.c_str(), [&] {
            pDiagram->SendMessage(WM_COMMAND, ID_NODE_CHANGE_ICON);
        });
        ASSERT_TRUE(icon.shown);
        EXPECT_NE(std::string::npos, g_said.find(c.file)) << g_said;
        EXPECT_NE(std::string::npos,
                  g_said.find(" holds no icon, so the picture stays as it was. Choose an icon file (.ico)."))
            << g_said;
        EXPECT_FALSE(pBatch->IsModified()) << "the picture stays";
        ::DeleteFileA(path.c_str());
    }
    AfxSetMessageBoxHandler(previous);
    pBatch->OnCloseDocument();
    TheShellApp().CloseFrame();
}

// The status pane shows a script window's caret place only while that
// window is in front: a schedule window, which has no caret, shows none,
// also when the script runs behind it to a breakpoint, which moves the
// script's caret.
TEST_F(ConsoleWindows, TheCaretPlaceIsShownOnlyForTheWindowInFront)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrame();
    ASSERT_TRUE(pFrame != NULL);
    pFrame->ShowWindow(SW_SHOW);
    const SECStatusBar& status = pFrame->GetStatusBar();
    CScriptDoc* pScript = DYNAMIC_DOWNCAST(CScriptDoc, TheShellApp().NewDocument(kClassProcessScript));
    ASSERT_TRUE(pScript != NULL);
    const char* kLines[] = {"Dim total", "For i = 1 To 20", "total = total + i", "Next", "Print total"};
    for (int i = 0; i < (int)(sizeof kLines / sizeof kLines[0]); ++i)
        pScript->GetLine(i).text = kLines[i];
    pScript->GetLine(4).breakpoint = 1;
    pScript->SetModified(TRUE);
    CScriptView* pEditor = ViewOf<CScriptView>(pScript);
    ASSERT_TRUE(pEditor != NULL);
    CMDIChildWnd* pScriptFrame = DYNAMIC_DOWNCAST(CMDIChildWnd, pEditor->GetParentFrame());
    pEditor->MoveCaret(4, 1, FALSE);
    EXPECT_STREQ("Line 2, Column 5", status.GetPaneText(1));

    CDocumentBase* pSchedule = TheShellApp().NewDocument(kClassSchedule);
    ASSERT_TRUE(pSchedule != NULL);
    CMDIChildWnd* pScheduleFrame = DYNAMIC_DOWNCAST(CMDIChildWnd, ViewOf<CView>(pSchedule)->GetParentFrame());
    SettleWindows();
    EXPECT_STREQ("", status.GetPaneText(1)) << "the schedule window in front";

    // F5 in the script window, then the schedule window brought to the
    // front before the runner takes its first statement.
    pFrame->MDIActivate(pScriptFrame);
    EXPECT_STREQ("Line 2, Column 5", status.GetPaneText(1));
    pFrame->SendMessage(WM_COMMAND, ID_SCRIPT_RUN);
    pFrame->MDIActivate(pScheduleFrame);
    ASSERT_TRUE(PumpUntil([&] { return pScript->IsPaused(); }, 20000)) << "the breakpoint";
    EXPECT_EQ(5, pEditor->GetCaret().line + 1) << "the runner moved the script's caret";
    EXPECT_STREQ("", status.GetPaneText(1)) << "the schedule window in front";
    EXPECT_FALSE(Picture::OfWindow(pFrame->m_hWnd).SavePng("caret_pane_schedule_in_front").empty());

    pFrame->MDIActivate(pScriptFrame);
    EXPECT_STREQ("Line 5, Column 1", status.GetPaneText(1)) << "the script window in front again";

    pScript->Stop();
    for (CDocumentBase* pDoc : {(CDocumentBase*)pScript, pSchedule}) {
        pDoc->SetModifiedFlag(FALSE);
        pDoc->OnCloseDocument();
    }
    TheShellApp().CloseFrame();
}

// The run number of the batch on the server, or -1 when it cannot be read.
long RunNumberOf(NeoID batchID)
{
    ConsoleDatabase read;
    CNeoLock lock;
    if (gServerConnection->GetObjectByID(read.get(), kClassBatch, batchID) != 0)
        return -1;
    CNeoRef<CPBatch> batch(static_cast<CPBatch*>(read.Find(kClassBatch, batchID)));
    return batch ? (long)batch->GetRunNumber() : -1;
}

// Answers OK to the warnings that a batch is saved with, here that no
// agent may run its step.
void CALLBACK AcceptBatchWarnings(HWND, UINT, UINT_PTR, DWORD)
{
    HWND hBox = ::FindWindowA(NULL, "Batch Job Warnings");
    if (hBox != NULL && ::IsWindowVisible(hBox))
        ::PostMessage(hBox, WM_COMMAND, IDOK, 0);
}

// The Batch Controller's rows as the server has them, and the Batch
// Diagrams toolbar floated over the middle of the main window with its
// Execute Now button (pExecute NULL when the bar did not float there).
struct RowsAndFloatingBar {
    explicit RowsAndFloatingBar(CMainFrame* pFrame)
        : rows(*pFrame->GetBatchController().GetList()),
          pBar(pFrame->GetToolBarManager()->FindToolBarById(IDW_BATCH_BAR))
    {
        pFrame->GetBatchController().Refresh();
        if (pBar == NULL)
            return;
        CRect client;
        pFrame->GetClientRect(&client);
        pFrame->ClientToScreen(&client);
        pFrame->FloatControlBar(pBar, client.CenterPoint() + CSize(60, 120));
        SettleWindows();
        pFloating = pBar->GetParentFrame();
        if (!pBar->IsFloating() || !pFloating->IsWindowVisible())
            return;
        for (int i = 0; i < pBar->GetButtonCount() && pExecute == NULL; ++i)
            pExecute = pBar->GetButton(i)->m_nID == ID_BATCH_EXECUTE ? pBar->GetButton(i) : NULL;
    }
    CListCtrl& rows;
    SECCustomToolBar* pBar;
    CFrameWnd* pFloating = NULL;
    SECStdBtn* pExecute = NULL;
};

// Clicks the Batch Controller's row of the batch; FALSE when it has none.
bool ClickRowOf(CListCtrl& rows, NeoID batchID)
{
    for (int i = 0; i < rows.GetItemCount(); ++i)
        if ((NeoID)rows.GetItemData(i) == batchID) {
            CRect item;
            rows.GetItemRect(i, &item, LVIR_LABEL);
            ClickInWindow(rows.m_hWnd, item.CenterPoint());
            return true;
        }
    return false;
}

// A new batch named so, whose trigger leads to a step "step", stored and
// left open: Execute Now starts a run, which counts in the batch's run
// number (the step waits for an agent). NULL when it could not be stored.
CBatchDoc* StoreRunnableBatch(const char* name)
{
    CBatchDoc* pBatch = DYNAMIC_DOWNCAST(CBatchDoc, TheShellApp().NewDocument(kClassBatch));
    if (pBatch == NULL)
        return NULL;
    pBatch->SetBatchName(name);
    CPPersistBase* pTrigger = AddScheduleTrigger(pBatch, "start", 100, -100);
    if (pTrigger == NULL)
        return NULL;
    AddDiagramLink(pBatch, pTrigger, AddProcessStep(pBatch, "step", "exit 0", 100, -300));
    UINT_PTR nTimer = ::SetTimer(NULL, 0, 100, AcceptBatchWarnings);
    const BOOL bSaved = pBatch->OnSaveDocument(NULL);
    ::KillTimer(NULL, nTimer);
    return bSaved ? pBatch : NULL;
}

// Execute Now on the Batch Diagrams toolbar floating over the main window,
// clicked with the pointer, runs the batch of the window that has the focus,
// as the docked button does: a batch chosen in the Batch Controller, or the
// batch of the diagram clicked last. The focus stays in that window, which
// keeps the keyboard: Alt+F opens the File menu afterwards.
TEST_F(ConsoleWindows, AFloatingToolbarsExecuteNowRunsTheBatchChosenWhereTheFocusIs)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    g_said.clear();
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(RecordSaid);
    // Two stored batches that run; the second stays open.
    std::vector<CBatchDoc*> batches;
    for (const char* name : {"first", "second"}) {
        CBatchDoc* pBatch = StoreRunnableBatch(name);
        ASSERT_TRUE(pBatch != NULL);
        ASSERT_EQ(0, RunNumberOf(pBatch->GetObjectID()));
        batches.push_back(pBatch);
    }
    const NeoID rowID = batches[0]->GetObjectID();
    batches[0]->OnCloseDocument();
    CBatchDoc* pOpen = batches[1];
    CBatchView* pDiagram = ViewOf<CBatchView>(pOpen);
    ASSERT_TRUE(pDiagram != NULL);
    pFrame->MDIActivate(pDiagram->GetParentFrame());
    pDiagram->GetParentFrame()->MoveWindow(0, 0, 420, 300);
    RowsAndFloatingBar bars(pFrame);
    ASSERT_TRUE(bars.pExecute != NULL);
    CListCtrl& rows = bars.rows;
    SECCustomToolBar* pBar = bars.pBar;
    CFrameWnd* pFloating = bars.pFloating;
    SECStdBtn* pExecute = bars.pExecute;

    const struct {
        const char* chosen;
        NeoID batchID;
        NeoID otherID;
        std::function<void()> choose;  // clicks where the batch is chosen
        CWnd* focus;                    // which then has the focus
        const char* picture;
    } cases[] = {
        {"a row of the Batch Controller", rowID, pOpen->GetObjectID(),
         [&] { ASSERT_TRUE(ClickRowOf(rows, rowID)); },
         &rows, "console_floating_bar_executed_the_row"},
        {"an open diagram", pOpen->GetObjectID(), rowID,
         [&] {
             CRect inside;
             pDiagram->GetClientRect(&inside);
             ClickInWindow(pDiagram->m_hWnd, CPoint(inside.right - 20, inside.bottom - 20));
         },
         pDiagram, "console_floating_bar_executed_the_diagram"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.chosen);
        c.choose();
        ASSERT_TRUE(::PumpUntil([&] { return CWnd::GetFocus() == c.focus && !::GetInputState(); }));
        AfxIdleUpdateFrames();
        ASSERT_FALSE(pExecute->HasStyle(TBBS_DISABLED)) << "Execute Now is enabled for the batch chosen";
        const long ran = RunNumberOf(c.batchID), otherRan = RunNumberOf(c.otherID);

        CRect button = pExecute->GetRect();
        pBar->ClientToScreen(&button);
        ClickAt(button.CenterPoint());
        EXPECT_TRUE(::PumpUntil([&] { return RunNumberOf(c.batchID) > ran; }, 10000)) << "the batch ran";
        ::PumpUntil([] { return !::GetInputState(); });
        EXPECT_EQ(otherRan, RunNumberOf(c.otherID)) << "the other batch did not run";
        EXPECT_EQ(c.focus, CWnd::GetFocus()) << "the focus stayed";
        AfxIdleUpdateFrames();
        EXPECT_FALSE(pExecute->HasStyle(TBBS_DISABLED)) << "Execute Now is still enabled";
        SettleWindows();
        RECT bounds;
        EXPECT_NE("", Picture::OfWindows({pFrame->m_hWnd, pFloating->m_hWnd}, &bounds).SavePng(c.picture));

        const ShownMenu& shown = MenuShownBy(pFrame->m_hWnd, [] { PressKeys({VK_MENU, 'F'}); });
        EXPECT_FALSE(shown.items.empty() || shown.items[0] != "&New") << "Alt+F opens the File menu";
        ::PumpUntil([] { return !::GetInputState(); });
    }
    EXPECT_EQ("", g_said) << "nothing was said";
    AfxSetMessageBoxHandler(previous);
    pOpen->SetModifiedFlag(FALSE);
    pOpen->OnCloseDocument();
    TheShellApp().CloseFrame();
}

// Clicks the middle of the tree item's label.
void ClickTreeItem(SECTreeCtrl& tree, HTREEITEM item)
{
    tree.EnsureVisible(item);
    CRect label;
    ASSERT_TRUE(tree.GetMainItemRect(tree.GetItemRow(item), &label, LVCR_LABEL));
    ClickInWindow(tree.m_hWnd, label.CenterPoint());
}

// A bar closed with its X while it holds the keyboard gives the keyboard to
// the window in front, the open batch diagram: the next key and command act
// there, never on what the hidden bar had chosen. Delete asks nothing about
// a batch chosen in the hidden navigator; File > Open... is greyed for the
// batch chosen there; Up and Execute Now run the diagram's batch, not the
// one the hidden Batch Controller would have moved to.
TEST_F(ConsoleWindows, ABarClosedWithTheKeyboardLeavesItToTheWindowInFront)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    g_said.clear();
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(RecordSaid);
    std::vector<NeoID> ids;
    CBatchDoc* pOpen = NULL;
    for (const char* name : {"open", "second", "third"}) {
        CBatchDoc* pBatch = StoreRunnableBatch(name);
        ASSERT_TRUE(pBatch != NULL);
        ids.push_back(pBatch->GetObjectID());
        if (pOpen == NULL)
            pOpen = pBatch;
        else
            pBatch->OnCloseDocument();
    }
    CBatchView* pDiagram = ViewOf<CBatchView>(pOpen);
    ASSERT_TRUE(pDiagram != NULL);
    pFrame->MDIActivate(pDiagram->GetParentFrame());
    pDiagram->GetParentFrame()->MoveWindow(0, 0, 420, 300);
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.Refresh();
    SECTreeCtrl& tree = navigator.GetTree();
    tree.Expand(tree.GetParentItem(navigator.FindItem(kClassBatch, ids[0])), TVE_EXPAND);
    HTREEITEM openItem = navigator.FindItem(kClassBatch, ids[0]);
    HTREEITEM secondItem = navigator.FindItem(kClassBatch, ids[1]);
    ASSERT_TRUE(openItem != NULL && secondItem != NULL);
    BatchControllerBar& controller = pFrame->GetBatchController();
    CListCtrl& rows = *controller.GetList();
    // The row to choose: Up from it moves to a batch that is not open.
    int chosen = -1;
    for (int i = 1; i < rows.GetItemCount() && chosen < 0; ++i)
        chosen = (NeoID)rows.GetItemData(i) != ids[0] && (NeoID)rows.GetItemData(i - 1) != ids[0] ? i : -1;
    ASSERT_LE(1, chosen);
    const NeoID aboveID = (NeoID)rows.GetItemData(chosen - 1);
    SECCustomToolBar* pBatchBar = pFrame->GetToolBarManager()->FindToolBarById(IDW_BATCH_BAR);
    ASSERT_TRUE(pBatchBar != NULL);
    SECStdBtn* pExecute = NULL;
    for (int i = 0; i < pBatchBar->GetButtonCount() && pExecute == NULL; ++i)
        pExecute = pBatchBar->GetButton(i)->m_nID == ID_BATCH_EXECUTE ? pBatchBar->GetButton(i) : NULL;
    ASSERT_TRUE(pExecute != NULL);

    const struct {
        const char* what;
        SECControlBar* bar;
        std::function<void()> choose;  // clicks where something is chosen in the bar
        CWnd* chooser;                  // which then has the focus
        std::function<void()> act;     // keys and clicks once the bar is closed
        const char* picture;
    } cases[] = {
        {"Delete after the navigator chose a batch", &navigator, [&] { ClickTreeItem(tree, secondItem); }, &tree,
         [&] {
             PressKeys({VK_DELETE});
             ::PumpUntil([] { return !::GetInputState(); });
             EXPECT_EQ("", g_said) << "no question about the batch chosen in the hidden navigator";
             EXPECT_FALSE(pOpen->IsModified()) << "the diagram is as it was";
         },
         "closed_navigator_then_delete"},
        {"File > Open... after the navigator chose a batch", &navigator, [&] { ClickTreeItem(tree, openItem); },
         &tree,
         [&] {
             const ShownMenu& shown = MenuShownBy(pFrame->m_hWnd, [] { PressKeys({VK_MENU, 'F'}); });
             const auto open = std::find_if(shown.items.begin(), shown.items.end(),
                                            [](const std::string& item) { return item.rfind("&Open...", 0) == 0; });
             ASSERT_TRUE(open != shown.items.end());
             EXPECT_EQ("&Open... (greyed)", *open);
         },
         "closed_navigator_then_file_menu"},
        {"Up and Execute Now after the Batch Controller chose a row", &controller,
         [&] {
             CRect item;
             rows.GetItemRect(chosen, &item, LVIR_LABEL);
             ClickInWindow(rows.m_hWnd, item.CenterPoint());
         },
         &rows,
         [&] {
             const long ranOpen = RunNumberOf(ids[0]), ranAbove = RunNumberOf(aboveID);
             PressKeys({VK_UP});
             ::PumpUntil([] { return !::GetInputState(); });
             AfxIdleUpdateFrames();
             ASSERT_FALSE(pExecute->HasStyle(TBBS_DISABLED)) << "Execute Now is there for the diagram";
             CRect button = pExecute->GetRect();
             pBatchBar->ClientToScreen(&button);
             ClickAt(button.CenterPoint());
             EXPECT_TRUE(::PumpUntil([&] { return RunNumberOf(ids[0]) > ranOpen; }, 10000)) << "the diagram's batch ran";
             EXPECT_EQ(ranAbove, RunNumberOf(aboveID)) << "the batch above the hidden row did not run";
             EXPECT_TRUE(rows.GetItemState(chosen, LVIS_SELECTED) != 0) << "the hidden row stays chosen";
         },
         "closed_controller_then_execute_now"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        pFrame->ShowControlBar(c.bar, TRUE, FALSE);
        SettleWindows();
        c.choose();
        ASSERT_TRUE(::PumpUntil([&] { return CWnd::GetFocus() == c.chooser && !::GetInputState(); }));
        ASSERT_FALSE(c.bar->m_rectCloseBtn.IsRectEmpty());
        ClickInWindow(c.bar->m_hWnd, c.bar->m_rectCloseBtn.CenterPoint());
        ASSERT_TRUE(::PumpUntil([&] { return !c.bar->IsWindowVisible() && !::GetInputState(); }));
        EXPECT_EQ(pDiagram, CWnd::GetFocus()) << "the diagram has the keyboard";
        c.act();
        ::PumpUntil([] { return !::GetInputState(); });
        SettleWindows();
        EXPECT_NE("", Picture::OfWindow(pFrame->m_hWnd).SavePng(c.picture));
    }
    EXPECT_EQ("", g_said) << "nothing was said";
    AfxSetMessageBoxHandler(previous);
    pOpen->SetModifiedFlag(FALSE);
    pOpen->OnCloseDocument();
    TheShellApp().CloseFrame();
}

// A question asked from the navigator gives the keyboard back to the
// navigator once a person answers it: the next Delete asks again about the
// navigator's batch, and F2 starts its rename there, while a batch diagram
// with a step chosen in it, or a run-log window, is the window in front;
// the diagram keeps its step. The boxes are real, answered with N.
TEST_F(ConsoleWindows, AfterAQuestionFromTheNavigatorItsKeysActThere)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(NULL);
    CBatchDoc* pOpen = StoreRunnableBatch("open");
    CBatchDoc* pSecond = StoreRunnableBatch("second");
    ASSERT_TRUE(pOpen != NULL && pSecond != NULL);
    const NeoID openID = pOpen->GetObjectID(), secondID = pSecond->GetObjectID();
    pSecond->OnCloseDocument();
    // The open batch's run gives it a log (its step waits for an agent).
    ASSERT_EQ(0, gServerConnection->SetBatchStatus(openID, kBatchExecuting));
    CNavigator& navigator = pFrame->GetNavigator();
    SECTreeCtrl& tree = navigator.GetTree();
    navigator.Refresh();
    HTREEITEM logItem = NULL;
    ASSERT_TRUE(::PumpUntil([&] {
        navigator.FillRunLogs();
        logItem = tree.GetChildItem(navigator.GetFolder(kClassBatchLogConnector));
        return logItem != NULL;
    }, 10000));
    const long connector = (long)tree.GetItemData(logItem);
    TheShellApp().OpenObject(kClassBatchLogConnector, connector);
    CDocumentBase* pRunLog = FindDocument(kClassBatchLogConnector, connector);
    ASSERT_TRUE(pRunLog != NULL);
    CView* pRunLogView = ViewOf<CView>(pRunLog);
    CBatchView* pDiagram = ViewOf<CBatchView>(pOpen);
    ASSERT_TRUE(pRunLogView != NULL && pDiagram != NULL);
    auto steps = [&] {
        std::vector<CBatchProcNode*> nodes;
        for (POSITION pos = pOpen->GetFirstObjectPos(); pos != NULL;)
            if (CBatchProcNode* pNode = DYNAMIC_DOWNCAST(CBatchProcNode, pOpen->GetNextObject(pos)))
                nodes.push_back(pNode);
        return nodes;
    };
    ASSERT_EQ(1u, steps().size());
    tree.Expand(navigator.GetFolder(kClassBatch), TVE_EXPAND);
    HTREEITEM secondItem = navigator.FindItem(kClassBatch, secondID);
    ASSERT_TRUE(secondItem != NULL);

    const struct {
        const char* front;
        CView* view;
    } cases[] = {
        {"a batch diagram with a step chosen", pDiagram},
        {"a run-log window", pRunLogView},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.front);
        pFrame->MDIActivate(c.view->GetParentFrame());
        c.view->GetParentFrame()->MoveWindow(0, 0, 420, 300);
        if (c.view == pDiagram && !steps().empty())
            pDiagram->GetSelection()->SelectObject(steps().front());
        c.view->SetFocus();
        ClickTreeItem(tree, secondItem);
        ASSERT_TRUE(::PumpUntil([&] { return CWnd::GetFocus() == &tree && !::GetInputState(); }));
        BoxAnswerer person(BoxAnswerer::Key('N'));
        std::vector<std::string> seen;
        for (int press = 1; press <= 2; ++press) {
            PressKeys({VK_DELETE});
            ::PumpUntil([&] { return person.Answered() == press && !::GetInputState(); }, 5000);
            SettleWindows();
            const std::vector<std::string> texts = person.Texts();
            seen.push_back("Delete " + std::to_string(press) + ": " +
                           ((int)texts.size() >= press ? texts[press - 1] : std::string("nothing asked")));
        }
        PressKeys({VK_F2});
        ::PumpUntil([&] { return tree.GetEditControl() != NULL && !::GetInputState(); }, 3000);
        seen.push_back(std::string("F2: ") + (tree.GetEditControl() != NULL ? "the navigator renames" : "no rename"));
        seen.push_back("the diagram's steps: " + std::to_string(steps().size()));
        EXPECT_EQ((std::vector<std::string>{"Delete 1: Delete second?", "Delete 2: Delete second?",
                                            "F2: the navigator renames", "the diagram's steps: 1"}),
                  seen);
        PressKeys({VK_ESCAPE});
        ::PumpUntil([&] { return tree.GetEditControl() == NULL && !::GetInputState(); }, 3000);
    }
    EXPECT_FALSE(Picture::OfWindow(pFrame->m_hWnd).SavePng("navigator_keys_after_a_question").empty());
    AfxSetMessageBoxHandler(previous);
    gServerConnection->SetBatchStatus(openID, kBatchIdle);
    pRunLog->OnCloseDocument();
    pOpen->SetModifiedFlag(FALSE);
    pOpen->OnCloseDocument();
    TheShellApp().CloseFrame();
}

// Keys pressed in the navigator while a script window is the active one
// act in the navigator: F5 refreshes the tree and runs no script, Ctrl+X in
// a rename box cuts the box's text and leaves the script's chosen line,
// and the main window's own keys still act (Alt+1 hides the Batch
// Controller).
TEST_F(ConsoleWindows, KeysInTheNavigatorActThereWhileAScriptWindowIsActive)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    g_said.clear();
    AFX_MESSAGEBOX_HANDLER previous = AfxSetMessageBoxHandler(RecordSaid);
    CBatchDoc* pBatch = StoreRunnableBatch("nightly");
    ASSERT_TRUE(pBatch != NULL);
    const NeoID batchID = pBatch->GetObjectID();
    pBatch->OnCloseDocument();
    CNavigator& navigator = pFrame->GetNavigator();
    navigator.Refresh();
    SECTreeCtrl& tree = navigator.GetTree();
    tree.Expand(tree.GetParentItem(navigator.FindItem(kClassBatch, batchID)), TVE_EXPAND);

    // A script whose first statement holds a breakpoint: a run stops there.
    CScriptDoc* pScript = DYNAMIC_DOWNCAST(CScriptDoc, TheShellApp().NewDocument(kClassProcessScript));
    ASSERT_TRUE(pScript != NULL);
    const char* kLines[] = {"Dim total", "total = 1", "Print total"};
    for (int i = 0; i < 3; ++i)
        pScript->GetLine(i).text = kLines[i];
    pScript->GetLine(1).breakpoint = 1;
    pScript->SetModifiedFlag(FALSE);
    CScriptView* pEditor = ViewOf<CScriptView>(pScript);
    ASSERT_TRUE(pEditor != NULL);
    pFrame->MDIActivate(pEditor->GetParentFrame());
    pEditor->GetParentFrame()->ShowWindow(SW_RESTORE);
    pEditor->GetParentFrame()->MoveWindow(0, 0, 420, 300);
    pEditor->MoveCaret(0, 0, FALSE);
    pEditor->MoveCaret(0, 1, TRUE);
    BatchControllerBar& controller = pFrame->GetBatchController();

    const struct {
        const char* keys;
        std::vector<WORD> press;
        std::function<CWnd*()> focus;  // puts the focus in the navigator, and says where
        std::function<void()> check;
    } cases[] = {
        {"F5 in the tree",
         {VK_F5},
         [&]() -> CWnd* {
             HTREEITEM item = navigator.FindItem(kClassBatch, batchID);
             ClickTreeItem(tree, item);
             tree.SetItemText(item, "stale");
             return &tree;
         },
         [&] {
             HTREEITEM item = navigator.FindItem(kClassBatch, batchID);
             ASSERT_TRUE(item != NULL);
             EXPECT_STREQ("nightly", tree.GetItemText(item)) << "the tree was read again";
         }},
        {"Ctrl+X in a rename box",
         {VK_CONTROL, 'X'},
         [&]() -> CWnd* {
             SECListEdit* pEdit = tree.EditLabel(navigator.FindItem(kClassBatch, batchID));
             if (pEdit != NULL)
                 pEdit->SetSel(0, -1);
             return pEdit;
         },
         [&] {
             CWnd* pEdit = tree.GetEditControl();
             ASSERT_TRUE(pEdit != NULL);
             CString text;
             pEdit->GetWindowText(text);
             EXPECT_STREQ("", text) << "the box's text was cut";
             PressKeys({VK_ESCAPE});
             ::PumpUntil([&] { return tree.GetEditControl() == NULL && !::GetInputState(); });
         }},
        {"Alt+1 in the tree",
         {VK_MENU, '1'},
         [&]() -> CWnd* {
             ClickTreeItem(tree, tree.GetParentItem(navigator.FindItem(kClassBatch, batchID)));
             return &tree;
         },
         [&] {
             EXPECT_FALSE(controller.IsWindowVisible()) << "the Batch Controller was hidden";
             pFrame->ShowControlBar(&controller, TRUE, FALSE);
         }},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.keys);
        CWnd* pFocus = c.focus();
        ASSERT_TRUE(pFocus != NULL);
        ASSERT_TRUE(::PumpUntil([&] { return CWnd::GetFocus() == pFocus && !::GetInputState(); }));
        ASSERT_EQ(pEditor->GetParentFrame(), pFrame->MDIGetActive()) << "the script window is the active one";
        PressKeys(c.press);
        ::PumpUntil([] { return !::GetInputState(); });
        SettleWindows();
        EXPECT_FALSE(pScript->IsRunning()) << "no script ran";
        EXPECT_FALSE(pScript->IsModified()) << "the script is as it was";
        EXPECT_STREQ("Dim total", pScript->GetLineText(0));
        c.check();
    }
    EXPECT_FALSE(Picture::OfWindow(pFrame->m_hWnd).SavePng("navigator_keys_beside_a_script").empty());
    EXPECT_EQ("", g_said) << "nothing was said";
    AfxSetMessageBoxHandler(previous);
    pScript->Stop();
    pScript->SetModifiedFlag(FALSE);
    pScript->OnCloseDocument();
    TheShellApp().CloseFrame();
}

// A floating toolbar dragged by its caption moves with the pointer and
// leaves the activation and the keyboard where they were, as a click on its
// buttons does: the main window stays active under the bar, the chosen row
// keeps the focus and Execute Now for it, and Alt+F opens the File menu
// with the bar still above the main window. Each drag alike.
TEST_F(ConsoleWindows, DraggingAFloatingToolbarLeavesTheKeyboardWhereItWas)
{
    ConsoleTemplates templates;
    CMainFrame* pFrame = TheShellApp().OpenFrameInFront();
    ASSERT_TRUE(pFrame != NULL);
    CBatchDoc* pBatch = StoreRunnableBatch("dragged");
    ASSERT_TRUE(pBatch != NULL);
    const NeoID batchID = pBatch->GetObjectID();
    RowsAndFloatingBar bars(pFrame);
    ASSERT_TRUE(bars.pExecute != NULL);
    CListCtrl& rows = bars.rows;
    CFrameWnd* pFloating = bars.pFloating;
    ASSERT_TRUE(ClickRowOf(rows, batchID));
    ASSERT_TRUE(::PumpUntil([&] { return CWnd::GetFocus() == &rows && !::GetInputState(); }));

    const struct {
        const char* drag;
        CSize by;
        const char* picture;
    } drags[] = {
        {"up and left", CSize(-70, -40), "console_floating_bar_dragged"},
        {"down and right again", CSize(50, 30), "console_floating_bar_dragged_again"},
    };
    for (const auto& d : drags) {
        SCOPED_TRACE(d.drag);
        // The bar as a person sees it, above the main window once the
        // display's late events and the idle time after the click are done.
        SettleWindows();
        AfxIdleUpdateFrames();
        ASSERT_TRUE(IsAbove(pFloating->m_hWnd, pFrame->m_hWnd)) << "the bar shows above the main window";
        CRect before, after;
        pFloating->GetWindowRect(&before);
        const POINT caption = PointOfHit(pFloating->m_hWnd, HTCAPTION);
        ASSERT_NE(-1, caption.x) << "the caption";
        DragBy(caption, d.by);
        EXPECT_TRUE(::PumpUntil([&] {
            pFloating->GetWindowRect(&after);
            return after.TopLeft() == before.TopLeft() + d.by && ::GetCapture() == NULL && !::GetInputState();
        })) << "the bar went with the pointer";
        SettleWindows();
        EXPECT_TRUE(bars.pBar->IsFloating());
        EXPECT_EQ(pFrame->m_hWnd, ::GetActiveWindow()) << "the main window stays active";
        EXPECT_EQ(&rows, CWnd::GetFocus()) << "the focus stayed in the row";
        AfxIdleUpdateFrames();
        EXPECT_FALSE(bars.pExecute->HasStyle(TBBS_DISABLED)) << "Execute Now stays enabled";
        EXPECT_TRUE(IsAbove(pFloating->m_hWnd, pFrame->m_hWnd)) << "the bar is above the main window";
        RECT bounds;
        EXPECT_NE("", Picture::OfWindows({pFrame->m_hWnd, pFloating->m_hWnd}, &bounds).SavePng(d.picture));

        const ShownMenu& shown = MenuShownBy(pFrame->m_hWnd, [] { PressKeys({VK_MENU, 'F'}); });
        EXPECT_FALSE(shown.items.empty() || shown.items[0] != "&New") << "Alt+F opens the File menu";
        ::PumpUntil([] { return !::GetInputState(); });
        EXPECT_TRUE(IsAbove(pFloating->m_hWnd, pFrame->m_hWnd)) << "the bar stays above after the menu";
    }
    pBatch->OnCloseDocument();
    TheShellApp().CloseFrame();
}
}  // namespace
