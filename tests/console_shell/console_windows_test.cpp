// The console's windows in its main frame against a real zqserver, as a
// person uses them: the status pane's caret place belongs to the window in
// front.
#include "console_templates.h"
#include "server_fixture.h"

#include <picture.h>
#include <frame_fixture.h>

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
}  // namespace
