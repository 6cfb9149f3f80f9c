/*
 * Opens a connector's run-log window the way zqadmin opens a navigator item, and hands the tests
 * its document, frame and panes. The constructor builds an MDI main frame, registers a run-log
 * template, creates the document and its frame, opens the document on the connector and picks out
 * the views. The destructor closes the document, destroys the main frame and removes the
 * templates, so each window lasts for one test. Find, Click and Rows let tests locate diagram
 * objects, click the diagram and read list rows.
 */
#include "run_fixture.h"

#include <console/docbase.h>

#include <frame_fixture.h>
#include <gui_test_app.h>

namespace
{
const long kRunLogTemplate = 259;
}  // namespace

// ---------------------------------------------------------------------------
RunLogWindow::RunLogWindow(long nConnectorID, LPCTSTR lpszTitle)
{
    m_pMain = MakeFrame<CMDIFrameWnd>();
    // The client area is 1000 by 680; CalcWindowRect grows it to the window size that SetWindowPos
    // needs.
    CRect rect(0, 0, 1000, 680);
    m_pMain->CalcWindowRect(&rect);
    m_pMain->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOZORDER);
    AfxGetApp()->m_pMainWnd = m_pMain;
    m_pTemplate = new CMultiDocTemplate(kRunLogTemplate, RUNTIME_CLASS(CBatchLogDoc), RUNTIME_CLASS(CBatchLogFrame),
                                       RUNTIME_CLASS(CBatchLogView));
    AfxGetApp()->AddDocTemplate(m_pTemplate);
    // As zqadmin opens a navigator item.
    doc = static_cast<CBatchLogDoc*>(m_pTemplate->CreateNewDocument());
    frame = static_cast<CBatchLogFrame*>(m_pTemplate->CreateNewFrame(doc, NULL));
    EXPECT_TRUE(frame != NULL);
    // Without a frame, the pane pointers stay NULL; the tests assert frame first, and the
    // destructor then skips closing the document.
    if (frame == NULL)
        return;
    doc->SetObject(NULL, kClassBatchLogConnector, nConnectorID);
    doc->SetTitle(lpszTitle);
    RegisterDocument(doc, kClassBatchLogConnector, nConnectorID);
    EXPECT_TRUE(doc->OnOpenDocument(NULL));
    m_pTemplate->InitialUpdateFrame(frame, doc, TRUE);
    m_pMain->MDIMaximize(frame);
    // The upper panes sit at fixed places in their splitter. The instances and properties panes
    // are found among the document's views instead.
    runs = static_cast<CBatchLogListView*>(frame->GetUpperSplitter().GetPane(0, 0));
    diagram = static_cast<CBatchLogView*>(frame->GetUpperSplitter().GetPane(0, 1));
    for (POSITION pos = doc->GetFirstViewPosition(); pos != NULL;)
    {
        CView* pView = doc->GetNextView(pos);
        if (auto* pInstances = DYNAMIC_DOWNCAST(CLogBatchScriptProcessView, pView))
            instances = pInstances;
        if (auto* pProperties = DYNAMIC_DOWNCAST(CLogBatchView, pView))
            properties = pProperties;
    }
    SettleWindows();
}

RunLogWindow::~RunLogWindow()
{
    if (frame != NULL)
        doc->OnCloseDocument();
    SettleWindows();
    AfxGetApp()->m_pMainWnd = NULL;
    m_pMain->DestroyWindow();
    static_cast<GuiTestApp*>(AfxGetApp())->RemoveDocTemplates();
}

CGoObject* RunLogWindow::Find(long nKey, CRuntimeClass* pClass) const
{
    // Returns the first object of the asked class whose key matches, or NULL.
    for (POSITION pos = doc->GetFirstObjectPos(); pos != NULL;)
    {
        CGoObject* pObject = doc->GetNextObject(pos);
        if (!pObject->IsKindOf(pClass))
            continue;
        CGoLinkText* pLabel = DYNAMIC_DOWNCAST(CGoLinkText, pObject);
        // A link's label has no user value of its own to match, so it is matched by its link's
        // value; asking for key 6 as CGoLinkText finds the pong-to-ping label.
        long nValue = pLabel != NULL && pLabel->GetLink() != NULL ? pLabel->GetLink()->GetUserValue()
                                                                   : pObject->GetUserValue();
        if (nValue == nKey)
            return pObject;
    }
    return NULL;
}

void RunLogWindow::Click(CPoint logical)
{
    // The diagram's logical coordinates are turned into the device coordinates that mouse messages
    // carry. Down and up are both sent synchronously.
    CPoint device = diagram->LPtoDP(logical);
    diagram->SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(device.x, device.y));
    diagram->SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(device.x, device.y));
}

std::vector<std::string> RunLogWindow::Rows(CListCtrl& list)
{
    std::vector<std::string> rows;
    // Reads only the first two columns of each row.
    for (int row = 0; row < list.GetItemCount(); ++row)
        rows.push_back(std::string(list.GetItemText(row, 0)) + " | " + (const char*)list.GetItemText(row, 1));
    return rows;
}
