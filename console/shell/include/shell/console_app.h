// ConsoleApp: zqadmin's application object. It lets one console run per
// desktop, starts the console's parts in a fixed order (splash, server
// connection, diagram resources, profile, templates, main frame, workspace
// manager, notification thread) and ends them in the reverse, and owns the
// commands that create new server objects, open stored ones and run the
// agent wizard.
//
// GUARANTEES
// - A second start finds the first console's frame by its window class
//   kInstanceClassName, brings it forward and ends without a message.
// - New documents are registered under the temporary ids -1, -2, ... in
//   creation order; the first save gives them their server id.
// - OpenObject brings an open document of (type, id) forward instead of
//   loading its object again; an object that cannot be loaded opens
//   nothing and shows nothing.
// - SaveAllModified asks every modified document (Yes, No or Cancel)
//   before it saves or closes any; Cancel, or a Yes whose save fails,
//   stops the exit with every document open (those saved by then stay
//   saved), and the next exit asks again.
// - The commands of a document type stay disabled while the type has no
//   template.
#pragma once

#include <diagram/diagram.h>
#include <zqdb32/zqdb32.h>

#include <console/console_database.h>

#include <frames/workspace.h>

#include <shell/help.h>
#include <shell/navigator.h>

class CMainFrame;
class CDocumentBase;

// The window class of the main frame, by which a second console finds it.
extern const TCHAR kInstanceClassName[];
// The console's workspace manager, bound to the profile at start-up.
extern SECWorkspaceManager gWorkspaceManager;

class ConsoleApp : public CNeoAppMFC, public CGoGlobals, public ObjectOpener
{
public:
    ConsoleApp();
    ~ConsoleApp() override;

    BOOL InitInstance() override;
    int ExitInstance() override;
    BOOL SaveAllModified() override;
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override;
    // Every help request ends here: the topic of the help id (0x20000 plus
    // a resource or command id) in the help file beside the program.
    void WinHelp(DWORD_PTR dwData, UINT nCmd = HELP_CONTEXT) override;

    // Opens the stored object of (type, id) in its document, or brings its
    // open document forward.
    void OpenObject(long type, long id) override;
    // A new document of type 21, 23 or 31 with its navigator item; NULL
    // when the type has no template or the document could not be made.
    CDocumentBase* NewDocument(long type);

    // Brings a running console's frame forward: TRUE when there is one.
    static BOOL BringRunningConsoleForward();

    CMainFrame* GetMainFrame() const { return m_pMainFrame; }
    // The temporary id given last (0 before the first new document).
    long GetLastTemporaryId() const { return m_nTemporaryId; }

protected:
    // Start-up step 11: the document templates, added in the order batch,
    // schedule, script, run log.
    virtual void CreateDocTemplates();
    // Start-up step 12: the main frame object (not yet loaded).
    virtual CMainFrame* CreateMainFrame();
    // Start-up step 12: creates and loads the main frame, which becomes the
    // main window. FALSE when it cannot be loaded; the frame has then
    // deleted itself and there is no main frame.
    BOOL LoadMainFrame();
    // The template of a document type, or NULL.
    CMultiDocTemplate* TemplateOf(long type) const;

    afx_msg void OnNewBatch();
    afx_msg void OnNewSchedule();
    afx_msg void OnNewScript();
    afx_msg void OnNewProcess();
    afx_msg void OnUpdateNewDocument(CCmdUI* pCmdUI);
    afx_msg void OnAgentWizard();
    afx_msg void OnUpdateAgentWizard(CCmdUI* pCmdUI);
    afx_msg void OnNothing();
    afx_msg void OnAppAbout();
    afx_msg void OnHelpTutorial();
    DECLARE_MESSAGE_MAP()

protected:
    CMainFrame* m_pMainFrame;
    long m_nTemporaryId;
    ConsoleDatabase m_objects;

    // The navigator's "Process Templates" folder, read again.
    void RefreshProcessTemplates();

    // The main frame's window class; FALSE when it cannot be registered.
    BOOL RegisterInstanceClass();

private:
    CString m_strHelpPath;
    ConsoleHelp m_help;
    BOOL m_bClassRegistered;
};
