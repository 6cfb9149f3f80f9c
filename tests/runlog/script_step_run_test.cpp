// A script written in the console runs on the agent (zqserver and zqagent
// run as programs): a new batch whose schedule trigger leads to a script
// step; the step's window opened from the diagram, its text typed and
// stepped there, then saved into the batch; Save and Execute Now runs the
// batch on zqagent, and the lines the script printed show in the run-log
// window.
#include "batch_parts.h"
#include "looped_batch.h"
#include "run_fixture.h"

#include <batch/batch_resources.h>
#include <model/run_log.h>
#include <scripts/script_doc.h>
#include <scripts/script_resources.h>
#include <scripts/script_window.h>

#include <against_server.h>
#include <frame_fixture.h>
#include <gui_test_app.h>
#include <piped_program.h>
#include <processes.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace
{
const DWORD kProgramsStartWait = 30000;
const DWORD kRunWait = 90000;
const long kBatchIdle = 0;
const char kBatchTitle[] = "typed script";
// What the user types into the step's window ("\r" is Enter).
const char kTyped[] = "Dim count\rFor count = 1 To 2\rPrint \"line \" & count\rNext\rSetExitCode 3";
const char kPrinted[] = "line 1\r\nline 2\r\n";
const long kSetExitCode = 3;

int g_nBoxes = 0;
int CountBox(LPCTSTR, UINT)
{
    ++g_nBoxes;
    return IDOK;
}

template <class View>
View* FindView(CDocument* doc)
{
    for (POSITION pos = doc->GetFirstViewPosition(); pos != NULL;)
        if (View* pView = dynamic_cast<View*>(doc->GetNextView(pos)))
            return pView;
    return NULL;
}

std::vector<std::string> Lines(CListBox& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i)
    {
        CString text;
        list.GetText(i, text);
        lines.push_back((const char*)text);
    }
    return lines;
}

// The batch document, closed (and its windows with it) when the test ends.
class OwnedBatch : public CBatchDoc
{
public:
    OwnedBatch() { m_bAutoDelete = FALSE; }
};

TEST(ScriptFromTheConsole, TypedAndSteppedInItsWindowItRunsOnTheAgentAndItsLinesShowInTheRunLog)
{
    RegisterModelKeys(kConsoleProgram);
    ZqserverCopy server;
    ServerConnection connection;
    PipedProgram agent(ProgramBesideMe("zqagent.exe"), "-debug");
    ASSERT_TRUE(StartServerAndConnect(server, connection, kProgramsStartWait));
    ASSERT_TRUE(agent.Start(kListeningLine, kProgramsStartWait));
    AFX_MESSAGEBOX_HANDLER pfnOldBox = AfxSetMessageBoxHandler(CountBox);

    // zqadmin's frame and its script template (the batch opens the step's
    // window through it).
    CMDIFrameWnd* pMain = MakeFrame<CMDIFrameWnd>();
    AfxGetApp()->m_pMainWnd = pMain;
    auto* pScripts = new CMultiDocTemplate(IDR_SCRIPT_TEMPLATE, RUNTIME_CLASS(CScriptDoc),
                                           RUNTIME_CLASS(CScriptChildFrame), RUNTIME_CLASS(CScriptView));
    AfxGetApp()->AddDocTemplate(pScripts);
    SetDocumentTemplate(kClassProcessScript, pScripts);

    OwnedBatch batch;
    ASSERT_TRUE(batch.OnNewDocument());
    batch.SetTitle(kBatchTitle);
    CPTriggerSchedule* trigger = AddScheduleTrigger(&batch, "start", 300, -100);
    ASSERT_TRUE(trigger != NULL);
    CPProcessScript* step = AddScriptStep(&batch, "counter", 300, -500);
    AddDiagramLink(&batch, trigger, step);
    {
        CNeoLock lock;
        CPAgent local;
        local.setID(IdOfName(kClassAgent, ComputerName()));
        ASSERT_NE(0, local.getID());
        step->GetAllowedAgents().Append(&local);
    }
    const long stepKey = step->GetDiagramKey();

    // Typed into the window opened from the diagram.
    batch.OpenScriptStep(stepKey);
    auto* script = dynamic_cast<CScriptDoc*>(batch.GetScriptWindow(step->getID()));
    ASSERT_TRUE(script != NULL);
    CScriptView* editor = FindView<CScriptView>(script);
    CScriptOutputView* output = FindView<CScriptOutputView>(script);
    ASSERT_TRUE(editor != NULL && output != NULL);
    for (const char* p = kTyped; *p != 0; ++p)
        editor->SendMessage(WM_CHAR, (BYTE)*p, 1);
    EXPECT_TRUE(script->IsModified());

    // Stepped there until the first line is printed, then stopped.
    for (int steps = 0; steps < 10 && output->GetListBox().GetCount() == 0; ++steps)
        script->OnCmdMsg(ID_SCRIPT_STEP_INTO, CN_COMMAND, NULL, NULL);
    EXPECT_EQ(std::vector<std::string>{"line 1"}, Lines(output->GetListBox()));
    EXPECT_TRUE(script->IsStepping());
    script->OnCmdMsg(ID_SCRIPT_STOP, CN_COMMAND, NULL, NULL);
    EXPECT_FALSE(script->IsStepping());

    // Saved into the batch, which stores it and runs it at once.
    script->OnCmdMsg(ID_FILE_SAVE, CN_COMMAND, NULL, NULL);
    EXPECT_FALSE(script->IsModified());
    EXPECT_TRUE(batch.IsModified());
    batch.OnCmdMsg(ID_BATCH_SAVE_AND_EXECUTE, CN_COMMAND, NULL, NULL);
    ASSERT_FALSE(batch.IsNew()) << "saved first";
    EXPECT_EQ(0, g_nBoxes) << "no warnings";

    const std::string batchName = (const char*)batch.GetBatch()->GetName();
    long connectorID = 0, logID = 0;
    for (DWORD start = GetTickCount(); logID == 0 && GetTickCount() - start < kRunWait; Sleep(250))
    {
        if (connectorID == 0)
            connectorID = IdOfName(kClassBatchLogConnector, batchName);
        logID = EndedLog(connectorID);
    }
    ASSERT_NE(0, logID) << "the run ended";
    batch.OnCloseDocument();
    EXPECT_EQ(NULL, batch.GetScriptWindow(step->getID())) << "closed with the batch";
    AfxGetApp()->m_pMainWnd = NULL;
    pMain->DestroyWindow();

    // The run-log window shows the step's exit code and opens what it printed.
    {
        RunLogWindow window(connectorID, batchName.c_str());
        ASSERT_TRUE(window.frame != NULL);
        static std::vector<std::string> s_opened;
        s_opened.clear();
        SetPropertyTextViewer([](CWnd*, LPCTSTR lpszName, LPCTSTR lpszText) {
            s_opened.push_back(std::string(lpszName) + ": " + lpszText);
        });
        window.properties->ShowItem(stepKey, 1);
        std::vector<std::string> rows = RunLogWindow::Rows(window.properties->GetList());
        for (int row = 0; row < (int)rows.size(); ++row)
            if (rows[row].rfind("Standard out |", 0) == 0)
                window.properties->OpenRow(row);
        EXPECT_EQ(std::vector<std::string>{std::string("Standard out: ") + kPrinted}, s_opened);
        CPBatchLogItemBase* item = window.doc->GetLogItem(stepKey, 1);
        ASSERT_TRUE(item != NULL);
        EXPECT_EQ(kSetExitCode, item->GetExitCode());
        SetPropertyTextViewer(NULL);
    }

    AfxSetMessageBoxHandler(pfnOldBox);
    ForgetDocumentTemplates();  // the run-log window removed the templates
    connection.Disconnect();
    gServerConnection = NULL;
    server.Kill();
    agent.Kill();
}
}  // namespace
