/*
 * Runs the console application: it keeps a single instance, sets up the server connection, profile
 * settings, editors and one document template per object type, then loads and shows the main
 * frame. Objects are opened by type and ID. A window already open is brought forward; otherwise
 * the object is read from the server into a new document registered under that key. New documents
 * get decreasing negative IDs until saved. On exit, every modified document is asked before any is
 * saved or closed. Shutdown undoes startup: the connection, globals, token styles, notification
 * thread, RPC server and the instance window class.
 */
#include <shell/console_app.h>

#include <shell/about.h>
#include <shell/agent_wizard.h>
#include <shell/main_frame.h>
#include <shell/navigator.h>
#include <shell/property_viewer.h>

#include <batch/batch_doc.h>
#include <batch/batch_view.h>
#include <batch/job_dialog.h>
#include <console/console_rpc.h>
#include <console/docbase.h>
#include <console/server_connection.h>
#include <editor/source_view.h>
#include <editor/token_style.h>
#include <model/persist_base.h>
#include <runlog/batch_log_doc.h>
#include <runlog/batch_log_frame.h>
#include <runlog/batch_log_views.h>
#include <runlog/log_panes.h>
#include <schedules/sched_doc.h>
#include <schedules/schedule_view.h>
#include <scripts/script_doc.h>
#include <scripts/script_resources.h>
#include <scripts/script_window.h>

#include <shell_resources.h>

#include <vector>

// A top-level window of this class found at startup is taken as another running console. The class
// is registered only by a console that started.
const TCHAR kInstanceClassName[] = TEXT("ZQInstanceClass");
SECWorkspaceManager gWorkspaceManager;

namespace
{
const TCHAR kCompanyKey[] = TEXT("Orvane\\Vantorel");
// This is the number of entries in the recent-file list.
const int kRecentFiles = 4;
// The document templates' resources (menu, icon, strings).
const UINT kBatchTemplateID = 136;
const UINT kScheduleTemplateID = 151;
const UINT kBatchLogTemplateID = 259;

// A run-log property's whole text, in the Property Viewer.
void ShowPropertyViewer(CWnd* pParent, LPCTSTR lpszName, LPCTSTR lpszText)
{
    PropertyViewerDialog dialog(pParent);
    dialog.SetText(lpszName, lpszText);
    dialog.DoModal();
}

// Types without a default name get an empty title.
const char* DefaultNameOf(long type)
{
    switch (type) {
    case kClassBatch: return "Batch Diagram";
    case kClassSchedule: return "Schedule";
    case kClassProcessScript: return "Server Script";
    }
    return "";
}

// Commands not in the table map to type 0.
long TypeOfNewCommand(UINT nID)
{
    switch (nID) {
    case ID_NEW_BATCH: return kClassBatch;
    case ID_NEW_SCHEDULE: return kClassSchedule;
    case ID_NEW_SCRIPT: return kClassProcessScript;
    }
    return 0;
}
}  // namespace

BEGIN_MESSAGE_MAP(ConsoleApp, CNeoAppMFC)
    ON_COMMAND(ID_NEW_BATCH, OnNewBatch)
    ON_COMMAND(ID_NEW_SCHEDULE, OnNewSchedule)
    ON_COMMAND(ID_NEW_SCRIPT, OnNewScript)
    ON_COMMAND(ID_NEW_PROCESS, OnNewProcess)
    ON_UPDATE_COMMAND_UI(ID_NEW_BATCH, OnUpdateNewDocument)
    ON_UPDATE_COMMAND_UI(ID_NEW_SCHEDULE, OnUpdateNewDocument)
    ON_UPDATE_COMMAND_UI(ID_NEW_SCRIPT, OnUpdateNewDocument)
    ON_COMMAND(ID_AGENT_WIZARD, OnAgentWizard)
    ON_UPDATE_COMMAND_UI(ID_AGENT_WIZARD, OnUpdateAgentWizard)
    ON_COMMAND(ID_NO_ACTION, OnNothing)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_HELP_TUTORIAL, OnHelpTutorial)
END_MESSAGE_MAP()

ConsoleApp::ConsoleApp()
    : CNeoAppMFC("Vantorel Administrator"), m_pMainFrame(NULL), m_nTemporaryId(0),
      m_bClassRegistered(FALSE)
{
}

ConsoleApp::~ConsoleApp()
{
    ForgetDocumentTemplates();
}

BOOL ConsoleApp::BringRunningConsoleForward()
{
    // This runs before anything is set up, so a second start only brings the first forward and
    // exits.
    HWND running = ::FindWindow(kInstanceClassName, NULL);
    if (running == NULL)
        return FALSE;
    if (::IsIconic(running))
        ::ShowWindow(running, SW_RESTORE);
    ::SetForegroundWindow(::GetLastActivePopup(running));
    return TRUE;
}

BOOL ConsoleApp::RegisterInstanceClass()
{
    WNDCLASS wc = {};
    wc.style = CS_VREDRAW | CS_HREDRAW | CS_DBLCLKS;
    wc.lpfnWndProc = ::DefWindowProc;
    wc.hInstance = AfxGetInstanceHandle();
    wc.hIcon = ::LoadIcon(wc.hInstance, MAKEINTRESOURCE(IDR_MAINFRAME));
    wc.hCursor = ::LoadCursor(NULL, IDC_ARROW);
    wc.hbrBackground = (HBRUSH)(COLOR_WINDOW + 1);
    wc.lpszClassName = kInstanceClassName;
    // The result is remembered so ExitInstance unregisters the class only if this instance
    // registered it.
    m_bClassRegistered = ::RegisterClass(&wc) != 0;
    return m_bClassRegistered;
}

BOOL ConsoleApp::InitInstance()
{
    if (BringRunningConsoleForward() || !RegisterInstanceClass())
        return FALSE;
    ::LoadLibrary(TEXT("riched20.dll"));

    m_strHelpPath = HelpFilePath();
    m_pszHelpFilePath = m_strHelpPath;

    RegisterModelKeys(kConsoleProgram);

    SplashWnd* pSplash = new SplashWnd;
    if (pSplash->Create())
        pSplash->UpdateWindow();
    else
        delete pSplash;

    gServerConnection = new ServerConnection;
    if (!CGoGlobals::Init())
        return FALSE;

    // The registry key is set before the recent files and the token styles are read, so both come
    // from the same key.
    SetRegistryKey(kCompanyKey);
    LoadStdProfileSettings(kRecentFiles);
    AfxOleInit();

    SetSourceEditorOption(SV_OPT_WRAPMARK | SV_OPT_AUTOINDENT | SV_OPT_MARGIN | SV_OPT_FIXEDMARGIN |
                              SV_OPT_LINENUMBERS,
                          TRUE);
    g_tokenStyles.LoadFromProfile();
    SetPropertyTextViewer(ShowPropertyViewer);
    LoadScriptKeywords();
    // Templates are created before the main frame loads, because the new-document commands are
    // enabled by whether a template exists.
    CreateDocTemplates();

    if (!LoadMainFrame())
        return FALSE;

    // The command line opens nothing: every document comes from the server.
    m_pMainFrame->ShowAsLeft(m_nCmdShow);
    m_pMainFrame->UpdateWindow();

    CString base;
    base.LoadString(IDS_REGISTRY_BASE);
    gWorkspaceManager.Create(base + TEXT("\\Workspace Manager"));

    // The notification thread starts last, once the frame that shows its results exists.
    gNotificationQueue.StartThread();
    return TRUE;
}

void ConsoleApp::CreateDocTemplates()
{
    struct Template {
        long type;
        UINT resource;
        CRuntimeClass* document;
        CRuntimeClass* frame;
        CRuntimeClass* view;
    } templates[] = {
        {kClassBatch, kBatchTemplateID, RUNTIME_CLASS(CBatchDoc), RUNTIME_CLASS(CChildFrame),
         RUNTIME_CLASS(CBatchView)},
        {kClassSchedule, kScheduleTemplateID, RUNTIME_CLASS(CSchedFormDoc), RUNTIME_CLASS(CChildFrame),
         RUNTIME_CLASS(CScheduleView)},
        {kClassProcessScript, IDR_SCRIPT_TEMPLATE, RUNTIME_CLASS(CScriptDoc), RUNTIME_CLASS(CScriptChildFrame),
         RUNTIME_CLASS(CScriptView)},
        {kClassBatchLogConnector, kBatchLogTemplateID, RUNTIME_CLASS(CBatchLogDoc),
         RUNTIME_CLASS(CBatchLogFrame), RUNTIME_CLASS(CBatchLogView)},
    };
    for (const Template& t : templates) {
        CMultiDocTemplate* pTemplate = new CMultiDocTemplate(t.resource, t.document, t.frame, t.view);
        AddDocTemplate(pTemplate);
        // Each template is also mapped by object type; TemplateOf and the open and new paths look
        // it up that way.
        SetDocumentTemplate(t.type, pTemplate);
    }
}

CMainFrame* ConsoleApp::CreateMainFrame()
{
    return new CMainFrame;
}

BOOL ConsoleApp::LoadMainFrame()
{
    CMainFrame* pFrame = CreateMainFrame();
    // A frame that cannot be loaded has destroyed its window and deleted
    // itself already.
    if (!pFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE))
        return FALSE;
    // The main window pointers are set only after a successful load, so a failed load leaves both
    // unchanged.
    m_pMainFrame = pFrame;
    m_pMainWnd = pFrame;
    return TRUE;
}

// Shutdown runs in a fixed order: the server connection is dropped before the globals are released
// and the styles saved, then the background threads and the RPC server are stopped.
int ConsoleApp::ExitInstance()
{
    delete gServerConnection;
    gServerConnection = NULL;
    CGoGlobals::Exit();
    g_tokenStyles.SaveToProfile();
    gNotificationQueue.StopThread();
    StopConsoleRpcServer();
    if (m_bClassRegistered)
        ::UnregisterClass(kInstanceClassName, AfxGetInstanceHandle());
    m_bClassRegistered = FALSE;
    return CNeoAppMFC::ExitInstance();
}

BOOL ConsoleApp::OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo)
{
    if (CNeoAppMFC::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo))
        return TRUE;
    // Commands that neither the application nor its documents handle are offered to the workspace
    // manager.
    return gWorkspaceManager.OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
}

CMultiDocTemplate* ConsoleApp::TemplateOf(long type) const
{
    return GetDocumentTemplate(type);
}

namespace
{
// The registry is checked again because closing one document can close others opened from it.
BOOL IsRegistered(CDocumentBase* pDoc)
{
    for (int i = 0; i < GetDocumentCount(); ++i)
        if (GetDocumentAt(i) == pDoc)
            return TRUE;
    return FALSE;
}
}  // namespace

BOOL ConsoleApp::SaveAllModified()
{
    // Every modified document is asked (the windows opened from a batch
    // before the batch) before anything is saved or closed: Cancel, or a
    // Yes whose save fails, keeps the console with every window open. The
    // answers are then carried out. Closing changes the registry, so the
    // documents are taken first.
    std::vector<CDocumentBase*> documents;
    for (int i = 0; i < GetDocumentCount(); ++i)
        documents.push_back(GetDocumentAt(i));
    BOOL bAnswered = TRUE;
    for (size_t i = 0; bAnswered && i < documents.size(); ++i)
        bAnswered = documents[i]->AskExitQuestions();
    for (size_t i = 0; bAnswered && i < documents.size(); ++i)
        bAnswered = documents[i]->SaveAsAnswered();
    if (!bAnswered) {
        for (CDocumentBase* pDoc : documents)
            pDoc->ForgetExitAnswers();
        return FALSE;
    }
    // Only documents still registered and with a nonzero exit answer are closed here; the base
    // call then handles what remains.
    for (CDocumentBase* pDoc : documents)
        if (IsRegistered(pDoc) && pDoc->GetExitAnswer() != 0)
            pDoc->OnCloseDocument();
    return CNeoAppMFC::SaveAllModified();
}

void ConsoleApp::OpenObject(long type, long id)
{
    // An object already open is only brought forward, so each object has at most one window.
    if (CDocumentBase* pOpen = FindDocument(type, id)) {
        pOpen->ActivateFrame();
        return;
    }
    if (gServerConnection == NULL)
        return;
    if (type == kClassProcessExe) {
        // A process template has no window: its sheet edits it on the server.
        OpenProcessTemplate(id, m_pMainWnd);
        RefreshProcessTemplates();
        return;
    }
    CNeoLock lock;
    // The object is read into m_objects under the lock, and Find below takes it from there.
    const long status = gServerConnection->GetObjectByID(m_objects.get(), type, id);
    if (status != 0) {
        AfxMessageBox("The object could not be read from the server.\n\n" + ServerFailureText(status),
                      MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    CNeoRef<CPPersistBase> object(m_objects.Find(type, id));
    if (object && type == kClassAgent) {
        // Agents are added by the Agent Wizard and chosen on the steps' and
        // batches' Agents pages; none has a window of its own.
        AfxMessageBox("The agent \"" + object->GetName() +
                          "\" has no window to open. Agents are added with the Agent Wizard and "
                          "chosen for steps on their Agents pages.",
                      MB_OK | MB_ICONINFORMATION);
        return;
    }
    CMultiDocTemplate* pTemplate = TemplateOf(type);
    if (!object || pTemplate == NULL)
        return;
    CDocumentBase* pDoc = DYNAMIC_DOWNCAST(CDocumentBase, pTemplate->CreateNewDocument());
    if (pDoc == NULL)
        return;
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, NULL);
    // Without a frame, nothing owns the document yet, so it is deleted here.
    if (pFrame == NULL) {
        delete pDoc;
        return;
    }
    pDoc->SetObject(NULL, type, id);
    pDoc->SetTitle(object->GetName());
    // The document is registered under its type and ID before opening, so a second open of the
    // same object finds it.
    RegisterDocument(pDoc, type, id);
    // A failed open destroys the frame already made, which takes its document with it.
    if (!pDoc->OnOpenDocument(NULL)) {
        pFrame->DestroyWindow();
        return;
    }
    pTemplate->InitialUpdateFrame(pFrame, pDoc, TRUE);
}

CDocumentBase* ConsoleApp::NewDocument(long type)
{
    CMultiDocTemplate* pTemplate = TemplateOf(type);
    if (pTemplate == NULL)
        return NULL;
    CDocumentBase* pDoc = DYNAMIC_DOWNCAST(CDocumentBase, pTemplate->OpenDocumentFile(NULL));
    if (pDoc == NULL)
        return NULL;
    // A script window starts with its new script object, which takes an ID
    // from the server.
    CScriptDoc* pScript = DYNAMIC_DOWNCAST(CScriptDoc, pDoc);
    if (pScript != NULL && !pScript->CreateNewScript()) {
        // The modified flag is cleared so the failed script window closes without a save prompt.
        pDoc->SetModifiedFlag(FALSE);
        pDoc->OnCloseDocument();
        return NULL;
    }
    pDoc->SetDefaultTitle(DefaultNameOf(type));
    // Temporary IDs count down from -1, so the first new document is registered as -1 and the next
    // as -2, keeping each unsaved document's key distinct.
    --m_nTemporaryId;
    RegisterDocument(pDoc, type, m_nTemporaryId);
    if (m_pMainFrame != NULL)
        m_pMainFrame->GetNavigator().AddItem(pDoc->GetTitle(), type, m_nTemporaryId);
    return pDoc;
}

void ConsoleApp::OnNewBatch() { NewDocument(kClassBatch); }
void ConsoleApp::OnNewSchedule() { NewDocument(kClassSchedule); }
void ConsoleApp::OnNewScript() { NewDocument(kClassProcessScript); }

void ConsoleApp::OnNewProcess()
{
    // A process template is edited in a sheet on the server, so only the navigator folder needs
    // refreshing afterwards.
    NewProcessTemplate(m_pMainWnd);
    RefreshProcessTemplates();
}

void ConsoleApp::RefreshProcessTemplates()
{
    if (m_pMainFrame == NULL)
        return;
    CNavigator& navigator = m_pMainFrame->GetNavigator();
    // A navigator without a process-template folder is left alone.
    if (HTREEITEM hFolder = navigator.GetFolder(kClassProcessExe))
        navigator.FillFolder(hFolder);
}

void ConsoleApp::OnUpdateNewDocument(CCmdUI* pCmdUI)
{
    // A new-document command is enabled only when a template is registered for its type.
    pCmdUI->Enable(TemplateOf(TypeOfNewCommand(pCmdUI->m_nID)) != NULL);
}

void ConsoleApp::OnAgentWizard()
{
    CAgentWizard wizard(m_pMainWnd);
    wizard.DoModal();
    // The navigator is refreshed only if the wizard stored at least one agent.
    if (wizard.m_finish.GetStoredCount() > 0 && m_pMainFrame != NULL)
        m_pMainFrame->GetNavigator().Refresh();
}

void ConsoleApp::OnUpdateAgentWizard(CCmdUI* pCmdUI)
{
    pCmdUI->Enable(gServerConnection != NULL && gServerConnection->HasServer());
}

// This handler lets the no-action command stay enabled while doing nothing.
void ConsoleApp::OnNothing() {}

void ConsoleApp::OnAppAbout()
{
    AboutDialog dialog(m_pMainWnd);
    dialog.DoModal();
}

void ConsoleApp::OnHelpTutorial()
{
    // Help context IDs for commands are offset by kHelpIdBase.
    WinHelp(kHelpIdBase + ID_HELP_TUTORIAL);
}

// All help requests go through m_help with the main window and the stored help path; the command
// argument is ignored.
void ConsoleApp::WinHelp(DWORD_PTR dwData, UINT)
{
    m_help.Show(dwData, m_pMainWnd->GetSafeHwnd(), m_pszHelpFilePath);
}
