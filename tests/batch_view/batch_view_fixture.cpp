/*
 * Builds the fixture the batch view tests share. It provides a test application that also holds
 * the diagram library's globals, a message-box handler that records texts instead of showing
 * windows, a frame holding a TestBatchView over a new CBatchDoc connected to a freshly started
 * server, and helpers that drive the view by commands and by mouse messages given in logical
 * coordinates. SetUp must run before any helper. TearDown undoes SetUp roughly in reverse:
 * windows, status panes, document, handler, connection, RPC server, global connection, server
 * process. The two wizard overrides number their parts from one counter for the whole file.
 */
#include "batch_view_fixture.h"

#include <against_server.h>
#include <batch/batch_view_resources.h>
#include <console/console_rpc.h>
#include <frame_fixture.h>
#include <gui_test_app.h>
#include <model/steps.h>
#include <model/triggers.h>

#include <diagram/diagram.h>

namespace
{
// The application: a GUI test application that is also the diagram
// library's globals, as the console's is.
class BatchViewTestApp : public GuiTestApp, public CGoGlobals
{
public:
    // Init runs while the file-scope object is built, so it has run before any test's SetUp makes
    // a view.
    BatchViewTestApp() : GuiTestApp(TEXT("Batch View Tests")) { Init(); }
};
// A single object at file scope, built once for the whole test process and shared by every test.
BatchViewTestApp g_app;

// What the recording handler returns for every message box. It is IDOK until AnswerMessageBoxes
// changes it.
int g_nAnswer = IDOK;
// Texts of the message boxes raised since the last AnswerMessageBoxes or TakeMessages, in the
// order they were raised.
std::vector<std::string> g_messages;

// Stands in for a real message box: it keeps the text and returns the chosen answer without
// showing a window, so no test blocks on a modal box. The style argument is ignored.
int Answer(LPCTSTR lpszText, UINT)
{
    g_messages.push_back(lpszText);
    return g_nAnswer;
}

// Milliseconds SetUp allows for the server to start and accept the connection.
const DWORD kStartWait = 30000;
// The client size in device pixels that SetUp gives the view, so drawing, pictures and device
// positions come out the same in every run.
const CSize kClient(640, 420);
// One counter behind both "Step <n>" and "Trigger <n>", never reset between tests. Names therefore
// keep rising across the process: after a first trigger, the next step is "Step 2".
int g_nParts = 0;
}  // namespace

// Lets the frame create the view from its runtime class through the CCreateContext that SetUp
// builds.
IMPLEMENT_DYNCREATE(TestBatchView, CBatchView)

void AnswerMessageBoxes(int answer)
{
    g_nAnswer = answer;
    g_messages.clear();
    // Clearing the texts before installing the handler means each call starts a fresh record.
    AfxSetMessageBoxHandler(Answer);
}

std::vector<std::string> TakeMessages()
{
    // Swapping empties the kept list, so each call returns only the texts that arrived since the
    // previous call.
    std::vector<std::string> messages;
    messages.swap(g_messages);
    return messages;
}

void Pump()
{
    MSG msg;
    // Three rounds of draining, with a 10 ms sleep after each. Messages posted while others are
    // handled, such as a menu's command, also get dispatched before Pump returns, taking at least
    // about 30 ms in all.
    for (int round = 0; round < 3; ++round)
    {
        while (PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
        {
            TranslateMessage(&msg);
            DispatchMessage(&msg);
        }
        Sleep(10);
    }
}

CPProcessBase* TestBatchView::RunStepWizard()
{
    // The step is created, numbered and named under the database lock. Adding it to the document
    // happens after that lock is released.
    CPProcessExe* pStep;
    {
        CNeoLock lock;
        pStep = static_cast<CPProcessExe*>(CPProcessExe::Create());
        // The ID is asked of the server connection rather than numbered locally, so it names an
        // object the server knows.
        pStep->setID(gServerConnection->NewObjectID());
        pStep->SetName(("Step " + std::to_string(++g_nParts)).c_str());
        // Marked new so the document treats the step as not yet stored until a save.
        pStep->SetNewObject(TRUE);
    }
    // The document receives the step first. Only then is the wizard's own reference released,
    // under the lock again. The pointer returned stays in use by the caller.
    GetBatchDocument()->AddStep(pStep);
    CNeoLock lock;
    pStep->unrefer();
    return pStep;
}

// Unlike the step wizard, this one does not add anything to the document. It returns the trigger
// with its creation reference still held and leaves adding it to the caller.
CPTriggerItemBase* TestBatchView::RunTriggerWizard()
{
    CNeoLock lock;
    CPTriggerDirNotify* pTrigger = static_cast<CPTriggerDirNotify*>(CPTriggerDirNotify::Create());
    pTrigger->setID(gServerConnection->NewObjectID());
    pTrigger->SetName(("Trigger " + std::to_string(++g_nParts)).c_str());
    pTrigger->SetDirectory("C:\\");
    return pTrigger;
}

// Records the popup instead of tracking it: m_greyed gets the text of each greyed item, skipping
// items without text such as separators, in menu order.
void TestBatchView::TrackBackgroundMenu(CMenu* pPopup, CPoint)
{
    m_greyed.clear();
    for (UINT i = 0; i < (UINT)pPopup->GetMenuItemCount(); ++i)
    {
        CString text;
        pPopup->GetMenuString(i, text, MF_BYPOSITION);
        if (!text.IsEmpty() && (pPopup->GetMenuState(i, MF_BYPOSITION) & MF_GRAYED))
            m_greyed.push_back((LPCTSTR)text);
    }
    // A chosen item reaches the owner as a posted command, after the menu.
    if (m_nMenuAnswer != 0)
        PostMessage(WM_COMMAND, m_nMenuAnswer, 0);
}

// Runs the link's property sheet modelessly instead of as a modal dialog. It records that the
// sheet ran and whether the sheet has exactly one page, which the tests compare with a
// trigger-to-step link. It then fills in the name and presses OK.
INT_PTR TestBatchView::RunLinkDialog(CPropertySheet& sheet)
{
    m_bSheetRan = TRUE;
    m_bSheetTriggerPages = sheet.GetPageCount() == 1;
    // A sheet that cannot be created counts as cancelled, yet m_bSheetRan is already set.
    if (!sheet.Create(this))
        return IDCANCEL;
    // Pumped so the sheet's pages and controls exist before one of them is written.
    Pump();
    // The active page's control with ID 1058 receives m_strSheetName.
    sheet.GetActivePage()->SetDlgItemText(1058, m_strSheetName);
    // OK is pressed by message, so the sheet's own OK handling applies the pages before the view
    // reads the result.
    sheet.SendMessage(PSM_PRESSBUTTON, PSBTN_OK);
    Pump();
    // The sheet may have closed its own window on OK, so only a window that is still live is
    // destroyed.
    if (sheet.m_hWnd != NULL)
        sheet.DestroyWindow();
    // IDOK is returned whenever creation succeeded, whatever the pages did with the input.
    return IDOK;
}

// ---------------------------------------------------------------------------
void BatchViewTest::SetUp()
{
    // The server is started and connected before the document exists, because adding parts takes
    // IDs from the connection. A failure here ends SetUp at once.
    RegisterModelKeys(kConsoleProgram);
    ASSERT_TRUE(StartServerAndConnect(m_server, m_connection, kStartWait));
    // Boxes raised during the rest of setup are answered OK and recorded too.
    AnswerMessageBoxes(IDOK);

    m_pDoc = new CBatchDoc;
    // The fixture owns the document and deletes it in TearDown, so destroying the frame must not
    // delete it as well.
    m_pDoc->m_bAutoDelete = FALSE;
    ASSERT_TRUE(m_pDoc->OnNewDocument());
    CCreateContext context;
    // The context makes the frame create a TestBatchView on this document as its pane while the
    // frame is being created.
    context.m_pNewViewClass = RUNTIME_CLASS(TestBatchView);
    context.m_pCurrentDoc = m_pDoc;
    ASSERT_TRUE(MakeFrameWindow(m_pFrame, new CFrameWnd, [&context](CFrameWnd* pFrame) {
        return pFrame->Create(NULL, TEXT("Batch Diagram"), WS_OVERLAPPEDWINDOW, CRect(30, 30, 300, 300), NULL, NULL, 0,
                              &context);
    }));
    // The frame stands as the application's main window, which TearDown clears before destroying
    // it.
    AfxGetApp()->m_pMainWnd = m_pFrame;
    // From here on the view reports its zoom to m_status. ZoomPane keeps only the zoom text and
    // ignores the caret position.
    SetConsoleStatusPanes(&m_status);
    // The view is looked up as the frame's first pane, the child ID a view made through the create
    // context takes. FromHandlePermanent yields NULL if no CWnd object belongs to that window.
    m_pView = static_cast<TestBatchView*>(CWnd::FromHandlePermanent(::GetDlgItem(*m_pFrame, AFX_IDW_PANE_FIRST)));
    ASSERT_NE(nullptr, m_pView);
    // Sends the initial update so the view shows the new document.
    m_pFrame->InitialUpdateFrame(m_pDoc, FALSE);
    m_pFrame->RecalcLayout();
    // The frame is grown or shrunk by the difference between the client size and kClient. For
    // example, if the frame is 270 wide with a client of 254, it becomes 270 + 640 - 254 = 656
    // wide, leaving a 640-pixel client.
    CRect outer, inner;
    m_pFrame->GetWindowRect(&outer);
    m_pView->GetClientRect(&inner);
    m_pFrame->SetWindowPos(NULL, 0, 0, outer.Width() + kClient.cx - inner.Width(),
                           outer.Height() + kClient.cy - inner.Height(), SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
    m_pFrame->ShowWindow(SW_SHOW);
    m_pFrame->SetActiveView(m_pView);
    // Pumped so showing, sizing and activation are all handled before a test starts.
    Pump();
}

void BatchViewTest::TearDown()
{
    // SetUp can stop at a failed assert before the frame exists.
    if (m_pFrame != NULL)
    {
        // Cleared before destruction so the application never holds a pointer to a destroyed
        // frame.
        AfxGetApp()->m_pMainWnd = NULL;
        m_pFrame->DestroyWindow();
    }
    SetConsoleStatusPanes(NULL);
    // Deleted only after the frame, and with it the view, is gone.
    delete m_pDoc;
    AfxSetMessageBoxHandler(NULL);
    // The connection is dropped before the RPC server stops and the server process is killed.
    // gServerConnection is then cleared so no later code reaches the closed connection.
    m_connection.Disconnect();
    StopConsoleRpcServer();
    gServerConnection = NULL;
    m_server.Kill();
}

void BatchViewTest::Mouse(UINT message, int x, int y, UINT flags)
{
    // Tests give logical points, and LPtoDP turns them into the client pixels the message carries,
    // at the view's current zoom and scroll.
    CPoint device = m_pView->LPtoDP(CPoint(x, y));
    m_pView->SendMessage(message, flags, MAKELPARAM(device.x, device.y));
}

namespace
{
// The last node of the class made at (x, y).
CBatchDiagramNode* NodeAt(CGoDocument* pDoc, CRuntimeClass* pClass, int x, int y)
{
    // Scans every top object and keeps the last match, so when several nodes share a creation
    // point the one listed last wins. The result is NULL when the add made nothing there.
    CBatchDiagramNode* pFound = NULL;
    for (POSITION pos = pDoc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = pDoc->GetNextTopObject(pos);
        if (pObject->IsKindOf(pClass) && static_cast<CBatchDiagramNode*>(pObject)->GetCreationPoint() == CPoint(x, y))
            pFound = static_cast<CBatchDiagramNode*>(pObject);
    }
    return pFound;
}
}  // namespace

CBatchProcNode* BatchViewTest::AddStep(int x, int y)
{
    // The add command puts the view in its add mode, and the click at the point makes the node.
    // The node is then found by the point it was made at.
    Command(ID_ADD_BATCH_STEP);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    return static_cast<CBatchProcNode*>(NodeAt(m_pDoc, RUNTIME_CLASS(CBatchProcNode), x, y));
}

CGoLabeledLink* BatchViewTest::AddLinkedSteps(CBatchProcNode*& pA, CBatchProcNode*& pB)
{
    // Two points well apart so the nodes cannot overlap. Either NULL ends the helper before any
    // link is tried.
    pA = AddStep(100, -100);
    pB = AddStep(700, -400);
    if (pA == NULL || pB == NULL)
        return NULL;
    // Also NULL when CreateLink refuses the link or returns a link that is not labeled.
    return DYNAMIC_DOWNCAST(CGoLabeledLink, m_pView->CreateLink(pA->GetRightPort(), pB->GetLeftPort()));
}

CBatchTriggerNode* BatchViewTest::AddTrigger(int x, int y)
{
    Command(ID_ADD_BATCH_TRIGGER);
    Mouse(WM_LBUTTONDOWN, x, y, MK_LBUTTON);
    Mouse(WM_LBUTTONUP, x, y);
    return static_cast<CBatchTriggerNode*>(NodeAt(m_pDoc, RUNTIME_CLASS(CBatchTriggerNode), x, y));
}

void BatchViewTest::Save()
{
    // Saves with no path, and a failed save ends the test. The pump afterwards handles messages
    // the save posted.
    ASSERT_TRUE(m_pDoc->OnSaveDocument(NULL));
    Pump();
}
