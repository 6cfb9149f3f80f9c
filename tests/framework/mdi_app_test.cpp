// The MDI sample program: a main frame with two document templates. A
// diagram child holds a static splitter with a list view of runs and a
// scrolling diagram view; a notes child holds a form view. Scripted
// messages drive command routing, menus and accelerators per template,
// mouse activation, closing with modified documents and ending Windows,
// the Window menu, the title as children are maximised and tiled, the New
// command's choice of kind, scrolling and the print loop; keys and clicks
// through the system's input drive the menu bar and a maximised child's
// icon menu, and a child moved past the client's edge brings up its scroll
// bars; the focus goes back where it was when the frame is activated again
// after a message box or another program. Pictures go to build/<arch>/pictures/mdi_main.png, mdi_tiled.png,
// mdi_scrolled.png, mdi_maximised_child_buttons.png,
// mdi_icon_menu_closed.png and mdi_window_menu_numbered.png.
#include <framework/framework.h>
#include <gtest/gtest.h>

#include "gui_test_app.h"
#include "gui_resources.h"
#include "picture.h"
#include "recorder.h"
#include "frame_fixture.h"
#include "user_input.h"
#include "popup_menu.h"
#include "shown_menu.h"
#include "message_box.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <functional>
#include <string>
#include <thread>
#include <vector>

namespace
{
const CSize kMainClient(640, 440);
const CRect kDiagramChildRect(10, 10, 420, 330);
const CRect kNotesChildRect(200, 100, 600, 360);
const int kRunListWidth = 120;
const CSize kDiagramTotal(2000, 1500);
const CSize kDiagramPage(400, 300);
const CSize kDiagramLine(20, 10);
const COLORREF kDiagramFill = RGB(255, 224, 160);
const int kPrintedPages = 3;

// Which level of the routing handled each command, in order.
std::vector<std::string> g_handled;
// What the diagram view's print steps saw, in order.
std::vector<std::string> g_printSteps;

class SampleDoc : public CDocument
{
    DECLARE_DYNCREATE(SampleDoc)
public:
    int m_nSaves = 0;
    BOOL OnSaveDocument(LPCTSTR) override
    {
        ++m_nSaves;
        SetModifiedFlag(FALSE);
        return TRUE;
    }

protected:
    afx_msg void OnDocCommand() { g_handled.push_back("document"); }
    afx_msg void OnSharedCommand() { g_handled.push_back("document"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(SampleDoc, CDocument)
BEGIN_MESSAGE_MAP(SampleDoc, CDocument)
    ON_COMMAND(ID_DOC_CMD, OnDocCommand)
    ON_COMMAND(ID_SHARED_CMD, OnSharedCommand)
END_MESSAGE_MAP()

class DiagramView : public CScrollView
{
    DECLARE_DYNCREATE(DiagramView)
public:
    int m_nPages = kPrintedPages;  // 0: the length is left unknown

    void OnInitialUpdate() override
    {
        SetScrollSizes(MM_TEXT, kDiagramTotal, kDiagramPage, kDiagramLine);
        CScrollView::OnInitialUpdate();
    }
    void OnDraw(CDC* pDC) override { pDC->FillSolidRect(0, 0, kDiagramTotal.cx, kDiagramTotal.cy, kDiagramFill); }
    // Claims one command before its message map is asked.
    BOOL OnCmdMsg(UINT nID, int nCode, void* pExtra, AFX_CMDHANDLERINFO* pHandlerInfo) override
    {
        if (nID == ID_OVERRIDE_CMD && nCode == CN_COMMAND && pHandlerInfo == NULL)
        {
            g_handled.push_back("view override");
            return TRUE;
        }
        return CScrollView::OnCmdMsg(nID, nCode, pExtra, pHandlerInfo);
    }
    void OnBeginPrinting(CDC*, CPrintInfo* pInfo) override
    {
        if (m_nPages > 0)
            pInfo->SetMaxPage(m_nPages);
        g_printSteps.push_back("begin");
    }
    void OnPrepareDC(CDC* pDC, CPrintInfo* pInfo = NULL) override
    {
        CScrollView::OnPrepareDC(pDC, pInfo);
        if (pInfo != NULL)
            g_printSteps.push_back("prepare " + std::to_string(pInfo->m_nCurPage));
    }
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        g_printSteps.push_back("print " + std::to_string(pInfo->m_nCurPage));
        CScrollView::OnPrint(pDC, pInfo);
    }
    void OnEndPrinting(CDC*, CPrintInfo*) override { g_printSteps.push_back("end"); }

protected:
    afx_msg void OnViewCommand() { g_handled.push_back("view"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DiagramView, CScrollView)
BEGIN_MESSAGE_MAP(DiagramView, CScrollView)
    ON_COMMAND(ID_VIEW_CMD, OnViewCommand)
END_MESSAGE_MAP()

class RunListView : public CListView
{
    DECLARE_DYNCREATE(RunListView)
public:
    void OnInitialUpdate() override
    {
        CListCtrl& list = GetListCtrl();
        list.ModifyStyle(LVS_TYPEMASK, LVS_REPORT);
        list.InsertColumn(0, "Instance", LVCFMT_LEFT, 60);
        list.InsertItem(0, "1");
        list.InsertItem(1, "2");
    }
};
IMPLEMENT_DYNCREATE(RunListView, CListView)

class NotesView : public CFormView
{
    DECLARE_DYNCREATE(NotesView)
public:
    NotesView() : CFormView(IDD_NOTES_FORM) {}
};
IMPLEMENT_DYNCREATE(NotesView, CFormView)

class DiagramFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(DiagramFrame)
public:
    CSplitterWnd m_splitter;
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        return m_splitter.CreateStatic(this, 1, 2) &&
               m_splitter.CreateView(0, 0, RUNTIME_CLASS(RunListView), CSize(kRunListWidth, 0), pContext) &&
               m_splitter.CreateView(0, 1, RUNTIME_CLASS(DiagramView), CSize(0, 0), pContext);
    }
    DiagramView* GetDiagramView() { return (DiagramView*)m_splitter.GetPane(0, 1); }

protected:
    afx_msg void OnChildCommand() { g_handled.push_back("child frame"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(DiagramFrame, CMDIChildWnd)
BEGIN_MESSAGE_MAP(DiagramFrame, CMDIChildWnd)
    ON_COMMAND(ID_CHILD_CMD, OnChildCommand)
END_MESSAGE_MAP()

class MainFrame : public CMDIFrameWnd
{
protected:
    afx_msg void OnMainCommand() { g_handled.push_back("main frame"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(MainFrame, CMDIFrameWnd)
    ON_COMMAND(ID_MAIN_CMD, OnMainCommand)
END_MESSAGE_MAP()

// The application's part of the sample's commands.
class SampleCommands : public CCmdTarget
{
protected:
    afx_msg void OnAppCommand() { g_handled.push_back("application"); }
    DECLARE_MESSAGE_MAP()
};
BEGIN_MESSAGE_MAP(SampleCommands, CCmdTarget)
    ON_COMMAND(ID_APP_CMD, OnAppCommand)
    ON_COMMAND(ID_SHARED_CMD, OnAppCommand)
END_MESSAGE_MAP()

// Answers the save question with one button and keeps its text.
int g_nAnswer = IDCANCEL;
std::string g_question;
int AnswerSaveQuestion(LPCTSTR lpszText, UINT)
{
    g_question = lpszText;
    return g_nAnswer;
}

// The sample running: the main frame with a diagram and a notes document open.
class MdiSampleTest : public testing::Test
{
protected:
    void SetUp() override
    {
        g_handled.clear();
        g_printSteps.clear();
        m_pMain = new MainFrame;
        ASSERT_TRUE(m_pMain->LoadFrame(IDR_MDI_MAIN, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE));
        CRect rect(CPoint(0, 0), kMainClient);
        m_pMain->CalcWindowRect(&rect);
        m_pMain->SetWindowPos(NULL, 0, 0, rect.Width(), rect.Height(), SWP_NOZORDER);
        m_pMain->ShowWindow(SW_SHOW);
        m_hMain = m_pMain->m_hWnd;
        TheTestApp().m_pMainWnd = m_pMain;
        TheTestApp().m_pCommandTarget = &m_commands;

        m_pDiagramTemplate = new CMultiDocTemplate(IDR_DIAGRAM, RUNTIME_CLASS(SampleDoc),
                                                   RUNTIME_CLASS(DiagramFrame), RUNTIME_CLASS(DiagramView));
        m_pNotesTemplate = new CMultiDocTemplate(IDR_NOTES, RUNTIME_CLASS(SampleDoc),
                                                 RUNTIME_CLASS(CMDIChildWnd), RUNTIME_CLASS(NotesView));
        TheTestApp().AddDocTemplate(m_pDiagramTemplate);
        TheTestApp().AddDocTemplate(m_pNotesTemplate);
        m_pDiagramDoc = (SampleDoc*)m_pDiagramTemplate->OpenDocumentFile(NULL);
        ASSERT_NE(nullptr, m_pDiagramDoc);
        m_pDiagramFrame = (DiagramFrame*)GetFrameOf(m_pDiagramDoc);
        m_pDiagramFrame->MoveWindow(kDiagramChildRect);
        m_pNotesDoc = (SampleDoc*)m_pNotesTemplate->OpenDocumentFile(NULL);
        ASSERT_NE(nullptr, m_pNotesDoc);
        m_pNotesFrame = GetFrameOf(m_pNotesDoc);
        m_pNotesFrame->MoveWindow(kNotesChildRect);
        AfxIdleUpdateFrames();
    }
    void TearDown() override
    {
        AfxSetMessageBoxHandler(NULL);
        AfxSetPrinterDCHandler(NULL);
        TheTestApp().m_pCommandTarget = NULL;
        if (::IsWindow(m_hMain))
        {
            TheTestApp().CloseAllDocuments(FALSE);
            m_pMain->DestroyWindow();
        }
        TheTestApp().m_pMainWnd = NULL;
        TheTestApp().RemoveDocTemplates();
        // A closed main window asks the message loop to end: not this one.
        MSG msg;
        while (::PeekMessage(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE))
        {
        }
    }

public:
    static CFrameWnd* GetFrameOf(CDocument* pDoc)
    {
        POSITION pos = pDoc->GetFirstViewPosition();
        return pDoc->GetNextView(pos)->GetParentFrame();
    }
protected:
    // The routing's record of one command sent to the main frame.
    std::string Route(UINT nID)
    {
        g_handled.clear();
        m_pMain->SendMessage(WM_COMMAND, nID);
        return g_handled.empty() ? "" : g_handled.front();
    }
    DiagramView* Diagram() { return m_pDiagramFrame->GetDiagramView(); }

    SampleCommands m_commands;
    MainFrame* m_pMain = NULL;  // valid while m_hMain is a window
    HWND m_hMain = NULL;
    CMultiDocTemplate* m_pDiagramTemplate = NULL;
    CMultiDocTemplate* m_pNotesTemplate = NULL;
    SampleDoc* m_pDiagramDoc = NULL;
    SampleDoc* m_pNotesDoc = NULL;
    DiagramFrame* m_pDiagramFrame = NULL;
    CFrameWnd* m_pNotesFrame = NULL;
};

TEST_F(MdiSampleTest, CommandsGoToViewDocumentFramesAndApplicationInTurn)
{
    enum Child { kDiagram, kNotes };
    static const struct
    {
        Child active;
        UINT nID;
        const char* handler;
    } cases[] = {
        { kDiagram, ID_VIEW_CMD, "view" },
        { kDiagram, ID_OVERRIDE_CMD, "view override" },
        { kDiagram, ID_DOC_CMD, "document" },
        { kDiagram, ID_CHILD_CMD, "child frame" },
        { kDiagram, ID_MAIN_CMD, "main frame" },
        { kDiagram, ID_APP_CMD, "application" },
        { kDiagram, ID_SHARED_CMD, "document" },  // the document comes before the application
        { kDiagram, ID_UNHANDLED_CMD, "" },
        { kNotes, ID_VIEW_CMD, "" },  // the form view has no such handler
        { kNotes, ID_DOC_CMD, "document" },
        { kNotes, ID_CHILD_CMD, "" },
        { kNotes, ID_MAIN_CMD, "main frame" },
        { kNotes, ID_APP_CMD, "application" },
    };
    // The diagram's commands go to its diagram view, not the run list.
    m_pDiagramFrame->m_splitter.SetActivePane(0, 1);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nID);
        m_pMain->MDIActivate(c.active == kDiagram ? (CWnd*)m_pDiagramFrame : m_pNotesFrame);
        EXPECT_EQ(c.handler, Route(c.nID));
    }
    EXPECT_EQ(Diagram(), m_pDiagramFrame->m_splitter.GetActivePane());
}

TEST_F(MdiSampleTest, EachTemplateBringsItsMenuAndAcceleratorsAndTheTitle)
{
    const int kWindowPopup = 2;  // File, Diagram or Notes, Window
    enum Active { kDiagram, kNotes, kNone };
    static const struct
    {
        Active active;
        UINT nMenuID;
        bool bCtrlDTranslated;
        const char* mainTitle;
    } cases[] = {
        { kDiagram, IDR_DIAGRAM, true, "Vantorel MDI - Diagram1" },
        { kNotes, IDR_NOTES, false, "Vantorel MDI - Notes1" },
        { kNone, IDR_MDI_MAIN, false, "Vantorel MDI" },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nMenuID);
        if (c.active == kNone)
        {
            // Closing both documents leaves the frame's own menu.
            m_pDiagramDoc->OnCloseDocument();
            m_pNotesDoc->OnCloseDocument();
            AfxIdleUpdateFrames();
            EXPECT_EQ(nullptr, m_pMain->MDIGetActive());
        }
        else
        {
            m_pMain->MDIActivate(c.active == kDiagram ? (CWnd*)m_pDiagramFrame : m_pNotesFrame);
        }
        HMENU hExpected = c.active == kDiagram ? m_pDiagramTemplate->m_hMenuShared
                          : c.active == kNotes ? m_pNotesTemplate->m_hMenuShared
                                               : m_pMain->m_hMenuDefault;
        EXPECT_EQ(hExpected, ::GetMenu(m_pMain->m_hWnd));
        CString title;
        m_pMain->GetWindowText(title);
        EXPECT_STREQ(c.mainTitle, title);
        if (c.active == kNone)
            continue;

        // The Window popup lists both children after its own commands.
        HMENU hWindow = ::GetSubMenu(hExpected, kWindowPopup);
        int nChildren = 0;
        for (int i = 0; i < ::GetMenuItemCount(hWindow); ++i)
            nChildren += ::GetMenuItemID(hWindow, i) >= AFX_IDM_FIRST_MDICHILD;
        EXPECT_EQ(2, nChildren);

        // Ctrl+D is the diagram template's accelerator only.
        g_handled.clear();
        CView* pView = c.active == kDiagram ? (CView*)Diagram() : m_pNotesFrame->GetActiveView();
        MSG msg = { pView->m_hWnd, WM_KEYDOWN, 'D', 1 };
        SetModifierKeys(false, true);
        BOOL bTranslated = TheTestApp().PreTranslateMessage(&msg);
        SetModifierKeys(false, false);
        EXPECT_EQ(c.bCtrlDTranslated, bTranslated != FALSE);
        EXPECT_EQ(c.bCtrlDTranslated, g_handled == std::vector<std::string>{ "document" });
    }
}

TEST_F(MdiSampleTest, TheWindowMenuListsEachChildEnabledAndItsEntryActivatesIt)
{
    m_pMain->MDIActivate(m_pNotesFrame);
    HMENU hWindow = CMDIFrameWnd::GetWindowMenuPopup(::GetMenu(m_hMain));
    m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)hWindow, 0);
    UINT nDiagramEntry = 0;
    for (int i = 0; i < ::GetMenuItemCount(hWindow); ++i)
    {
        UINT nID = ::GetMenuItemID(hWindow, i);
        char szText[64] = "";
        ::GetMenuStringA(hWindow, i, szText, sizeof(szText), MF_BYPOSITION);
        SCOPED_TRACE(szText);
        if (nID == 0)
            continue;  // the separator before the children
        EXPECT_EQ(0u, ::GetMenuState(hWindow, i, MF_BYPOSITION) & (MF_GRAYED | MF_DISABLED));
        if (nID >= AFX_IDM_FIRST_MDICHILD && strstr(szText, "Diagram1") != NULL)
            nDiagramEntry = nID;
    }
    ASSERT_NE(0u, nDiagramEntry);

    // The frame leaves the entry's command to the MDI client, which activates the child once.
    MessageRecorder recorder;
    m_pMain->SendMessage(WM_COMMAND, nDiagramEntry);
    std::vector<std::string> names = recorder.Names(m_pMain->m_hWndMDIClient);
    EXPECT_EQ(1, std::count(names.begin(), names.end(), "WM_MDIACTIVATE"));
    EXPECT_EQ(m_pDiagramFrame, m_pMain->MDIGetActive());
}

// Window > New Window opens a second frame of the active child's kind on its
// document; the document lives on until its last frame closes.
TEST_F(MdiSampleTest, NewWindowOpensASecondFrameOnTheActiveDocument)
{
    auto ViewCount = [this] {
        int nViews = 0;
        for (POSITION pos = m_pDiagramDoc->GetFirstViewPosition(); pos != NULL; m_pDiagramDoc->GetNextView(pos))
            ++nViews;
        return nViews;
    };
    const int nViewsOfOneFrame = ViewCount();
    m_pMain->MDIActivate(m_pDiagramFrame);
    HMENU hWindow = CMDIFrameWnd::GetWindowMenuPopup(::GetMenu(m_hMain));
    m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)hWindow, 0);
    EXPECT_EQ(0u, ::GetMenuState(hWindow, ID_WINDOW_NEW, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));

    m_pMain->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    CMDIChildWnd* pSecond = m_pMain->MDIGetActive();
    ASSERT_NE(nullptr, pSecond);
    EXPECT_NE(m_pDiagramFrame, pSecond);
    EXPECT_TRUE(pSecond->IsKindOf(RUNTIME_CLASS(DiagramFrame)));
    EXPECT_TRUE(pSecond->IsWindowVisible());
    EXPECT_EQ(m_pDiagramDoc, pSecond->GetActiveDocument());
    EXPECT_EQ(2 * nViewsOfOneFrame, ViewCount());

    pSecond->SendMessage(WM_CLOSE);
    ASSERT_TRUE(::IsWindow(m_pDiagramFrame->m_hWnd)) << "the first frame stays";
    EXPECT_EQ(nViewsOfOneFrame, ViewCount());
    EXPECT_EQ(m_pDiagramFrame, m_pMain->MDIGetActive());
}

// The Window menu names every child by its title: the last one opened too,
// and a document's new title.
TEST_F(MdiSampleTest, TheWindowMenuNamesEachChildByItsTitle)
{
    auto Entries = [this] {
        std::vector<std::string> entries;
        HMENU hWindow = CMDIFrameWnd::GetWindowMenuPopup(::GetMenu(m_hMain));
        for (int i = 0; i < ::GetMenuItemCount(hWindow); ++i)
        {
            char szText[64] = "";
            ::GetMenuStringA(hWindow, i, szText, sizeof(szText), MF_BYPOSITION);
            if (::GetMenuItemID(hWindow, i) >= AFX_IDM_FIRST_MDICHILD)
                entries.push_back(szText);
        }
        return entries;
    };
    const std::vector<std::string> kOpened = { "&1 Diagram1", "&2 Notes1" };
    EXPECT_EQ(kOpened, Entries());
    m_pNotesDoc->SetTitle(TEXT("Renamed notes"));
    AfxIdleUpdateFrames();
    const std::vector<std::string> kRenamed = { "&1 Diagram1", "&2 Renamed notes" };
    EXPECT_EQ(kRenamed, Entries());
}

// A document shown in two frames is named with each frame's number in their
// captions, the main frame's title and the Window menu, so that a person
// tells the frames apart; the number goes when one frame is left.
TEST_F(MdiSampleTest, TheFramesOfOneDocumentAreNumberedInTheirTitles)
{
    auto Caption = [](CWnd* pWnd) {
        CString text;
        pWnd->GetWindowText(text);
        return std::string(text);
    };
    m_pMain->MDIActivate(m_pDiagramFrame);
    m_pMain->SendMessage(WM_COMMAND, ID_WINDOW_NEW);
    CMDIChildWnd* pSecond = m_pMain->MDIGetActive();
    ASSERT_NE(m_pDiagramFrame, pSecond);
    pSecond->MoveWindow(kNotesChildRect + CPoint(-150, 40));
    AfxIdleUpdateFrames();
    EXPECT_EQ("Diagram1:1", Caption(m_pDiagramFrame));
    EXPECT_EQ("Diagram1:2", Caption(pSecond));
    EXPECT_EQ("Notes1", Caption(m_pNotesFrame));
    EXPECT_EQ("Vantorel MDI - Diagram1:2", Caption(m_pMain));

    m_pMain->SetForegroundWindow();
    ASSERT_TRUE(SettleUntil([&] { return ::GetForegroundWindow() == m_hMain; }));
    const ShownMenu& shown = MenuShownBy(m_hMain, [] { PressKeys({ VK_MENU, 'W' }); });
    ASSERT_GE(shown.items.size(), 3u) << "the Window menu did not drop";
    EXPECT_EQ((std::vector<std::string>{ "&1 Diagram1:1", "&2 Notes1", "&3 Diagram1:2" }),
              std::vector<std::string>(shown.items.end() - 3, shown.items.end()));
    EXPECT_FALSE(shown.picture.SavePng("mdi_window_menu_numbered").empty());

    pSecond->SendMessage(WM_CLOSE);
    AfxIdleUpdateFrames();
    EXPECT_EQ("Diagram1", Caption(m_pDiagramFrame));
}

TEST_F(MdiSampleTest, TheTitleFollowsMaximisingRestoringAndTiling)
{
    enum Step { kMaximize, kRestore, kTile };
    static const struct
    {
        Step step;
        const char* title;
    } steps[] = {
        { kMaximize, "Vantorel MDI - [Diagram1]" },  // the MDI client names the maximised child
        { kRestore, "Vantorel MDI - Diagram1" },
        { kMaximize, "Vantorel MDI - [Diagram1]" },
        { kTile, "Vantorel MDI - Diagram1" },
    };
    m_pMain->MDIActivate(m_pDiagramFrame);
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.title);
        switch (s.step)
        {
        case kMaximize: m_pMain->MDIMaximize(m_pDiagramFrame); break;
        case kRestore: m_pMain->MDIRestore(m_pDiagramFrame); break;
        case kTile: m_pMain->SendMessage(WM_COMMAND, ID_WINDOW_TILE_HORZ); break;
        }
        AfxIdleUpdateFrames();
        CString title;
        m_pMain->GetWindowText(title);
        EXPECT_STREQ(s.title, title);
    }
    m_pMain->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    EXPECT_NE("", Picture::OfWindow(m_hMain).SavePng("mdi_tiled"));
}

// A maximised child's icon on the menu bar drops the child's system menu as
// an ordinary popup: the frame's command update leaves its commands as the
// system set them, so Close stays there for the button and Ctrl+F4.
TEST_F(MdiSampleTest, AMaximisedChildsIconMenuKeepsItsSystemCommands)
{
    m_pMain->MDIActivate(m_pNotesFrame);
    m_pMain->MDIMaximize(m_pNotesFrame);
    AfxIdleUpdateFrames();
    HMENU hSystem = ::GetSystemMenu(m_pNotesFrame->m_hWnd, FALSE);
    ASSERT_NE(nullptr, hSystem);
    const UINT kCommands[] = { SC_RESTORE, SC_MINIMIZE, SC_CLOSE };
    std::vector<UINT> before, after;
    for (UINT command : kCommands)
        before.push_back(::GetMenuState(hSystem, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    m_pMain->SendMessage(WM_INITMENUPOPUP, (WPARAM)hSystem, MAKELPARAM(0, FALSE));
    for (UINT command : kCommands)
        after.push_back(::GetMenuState(hSystem, command, MF_BYCOMMAND) & (MF_GRAYED | MF_DISABLED));
    EXPECT_EQ(before, after) << "states of Restore, Minimize and Close";
    EXPECT_EQ(0u, after.back()) << "Close is enabled";
}

// The menu loops that real input starts: whether the menu bar's own loop
// was entered (not a popup's, as a context menu's), and whether a popup
// showed, seen from a thread timer that runs inside the loops. The timer
// ends each loop, or answers a popup with Escape (bEscape).
// The names of the maximised child's buttons on hMain's menu bar that, as
// shown now, differ from the caption buttons the system draws in their
// place (DrawFrameControl into a bitmap of the same size).
std::vector<std::string> ButtonsNotDrawnAsCaptionButtons(HWND hMain)
{
    static const struct
    {
        HBITMAP hItem;
        UINT nState;
        const char* name;
    } buttons[] = {
        { HBMMENU_MBAR_MINIMIZE, DFCS_CAPTIONMIN, "minimise" },
        { HBMMENU_MBAR_RESTORE, DFCS_CAPTIONRESTORE, "restore" },
        { HBMMENU_MBAR_CLOSE, DFCS_CAPTIONCLOSE, "close" },
    };
    std::vector<std::string> differing;
    Picture shown = Picture::AsShown(hMain);
    CRect window;
    ::GetWindowRect(hMain, &window);
    HMENU hMenu = ::GetMenu(hMain);
    for (int i = 0; i < ::GetMenuItemCount(hMenu); ++i)
    {
        MENUITEMINFO info = { sizeof info, MIIM_BITMAP };
        CRect item;
        if (!::GetMenuItemInfo(hMenu, i, TRUE, &info) || !::GetMenuItemRect(hMain, hMenu, i, &item))
            continue;
        for (const auto& button : buttons)
        {
            if (button.hItem != info.hbmpItem)
                continue;
            item.OffsetRect(-window.left, -window.top);
            item.DeflateRect(1, 1);
            HDC hScreen = ::GetDC(NULL);
            HDC hMemory = ::CreateCompatibleDC(hScreen);
            HBITMAP hBitmap = ::CreateCompatibleBitmap(hScreen, item.Width(), item.Height());
            HGDIOBJ hOld = ::SelectObject(hMemory, hBitmap);
            RECT drawn = { 0, 0, item.Width(), item.Height() };
            ::DrawFrameControl(hMemory, &drawn, DFC_CAPTION, button.nState);
            Picture expected = Picture::OfDC(hMemory, 0, 0, item.Width(), item.Height());
            ::SelectObject(hMemory, hOld);
            ::DeleteObject(hBitmap);
            ::DeleteDC(hMemory);
            ::ReleaseDC(NULL, hScreen);
            bool same = true;
            for (int y = 0; y < item.Height() && same; ++y)
                for (int x = 0; x < item.Width() && same; ++x)
                    same = expected.At(x, y) == shown.At(item.left + x, item.top + y);
            if (!same)
                differing.push_back(button.name);
        }
    }
    return differing;
}

struct MenuLoopWatch
{
    bool bEscape = false;
    bool bMenuBar = false;
    bool bPopupShown = false;
};
MenuLoopWatch g_menuLoop;

LRESULT CALLBACK WatchMenuBarLoop(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* p = (const CWPSTRUCT*)lParam;
    if (nCode == HC_ACTION && p->message == WM_ENTERMENULOOP && !p->wParam)
        g_menuLoop.bMenuBar = true;
    return CallNextHookEx(NULL, nCode, wParam, lParam);
}

bool InMenuMode()
{
    GUITHREADINFO info = { sizeof info };
    return ::GetGUIThreadInfo(::GetCurrentThreadId(), &info) && (info.flags & GUI_INMENUMODE);
}

void CALLBACK WatchMenuLoop(HWND, UINT, UINT_PTR, DWORD)
{
    if (!InMenuMode())
        return;
    g_menuLoop.bPopupShown |= ShownPopupMenu() != NULL;
    // Escape closes the popup, then leaves the menu bar.
    if (!g_menuLoop.bEscape)
        ::EndMenu();
    else if (g_menuLoop.bPopupShown)
        PressKeys({ VK_ESCAPE });
}

// The sample in front, for keys and clicks through the system's input.
class MdiInputTest : public MdiSampleTest
{
protected:
    void SetUp() override
    {
        MdiSampleTest::SetUp();
        // Above the windows of tests running beside, which could take a click.
        ::SetWindowPos(m_hMain, HWND_TOPMOST, 0, 0, 0, 0, SWP_NOMOVE | SWP_NOSIZE);
        m_pMain->SetForegroundWindow();
        ASSERT_TRUE(SettleUntil([&] { return ::GetForegroundWindow() == m_hMain; }));
        g_menuLoop = MenuLoopWatch();
        g_handled.clear();
        m_nTimer = ::SetTimer(NULL, 0, 100, WatchMenuLoop);
        m_hHook = ::SetWindowsHookEx(WH_CALLWNDPROC, WatchMenuBarLoop, NULL, ::GetCurrentThreadId());
    }
    void TearDown() override
    {
        // No input of this test, nor a menu it opened, is left to the next.
        g_menuLoop.bEscape = false;
        PumpUntil([] { return !InMenuMode() && !::GetInputState(); }, 2000);
        ::UnhookWindowsHookEx(m_hHook);
        ::KillTimer(NULL, m_nTimer);
        MdiSampleTest::TearDown();
    }
    // Presses the keys (PressKeys) and handles the thread's messages until
    // their releases have been read (the last key's toggle state tells that
    // it was pressed) and no menu is tracked; answers whether they were.
    bool PressAndHandle(const std::vector<WORD>& keys, bool bRollOff = false)
    {
        SHORT toggled = ::GetKeyState(keys.back()) & 1;
        PressKeys(keys, bRollOff);
        return PumpUntil([&] {
            return (::GetKeyState(keys.back()) & 1) != toggled &&
                   std::all_of(keys.begin(), keys.end(), [](WORD key) { return ::GetKeyState(key) >= 0; }) &&
                   !InMenuMode();
        });
    }
    UINT_PTR m_nTimer = 0;
    HHOOK m_hHook = NULL;
};

// A key that runs a command with Alt held is done when released: letting
// go of Alt (first, as a hand rolling off the keys does) leaves the menu bar
// alone.
TEST_F(MdiInputTest, AltWithAnAcceleratorsKeyLeavesTheMenuBarAlone)
{
    ASSERT_TRUE(PressAndHandle({ VK_MENU, '1' }, true));
    EXPECT_EQ(std::vector<std::string>{ "main frame" }, g_handled);
    EXPECT_FALSE(g_menuLoop.bMenuBar) << "the menu bar went into menu mode";
}

// A maximised child's icon menu opened with a click and closed with Escape
// leaves the child's system commands working: Ctrl+F4 closes it.
TEST_F(MdiInputTest, AMaximisedChildClosesWithCtrlF4AfterItsIconMenuWasOpened)
{
    m_pMain->MDIActivate(m_pNotesFrame);
    m_pMain->MDIMaximize(m_pNotesFrame);
    AfxIdleUpdateFrames();
    HWND hNotes = m_pNotesFrame->m_hWnd;
    CRect icon;
    ASSERT_TRUE(::GetMenuItemRect(m_hMain, ::GetMenu(m_hMain), 0, &icon));
    g_menuLoop.bEscape = true;
    ClickAt(icon.CenterPoint());
    ASSERT_TRUE(PumpUntil([] { return g_menuLoop.bPopupShown && !InMenuMode(); }));
    SettleWindows();
    EXPECT_EQ(std::vector<std::string>{}, ButtonsNotDrawnAsCaptionButtons(m_hMain))
        << "after the icon menu was closed";
    EXPECT_NE("", Picture::AsShown(m_hMain).SavePng("mdi_icon_menu_closed"));
    ASSERT_TRUE(PressAndHandle({ VK_CONTROL, VK_F4 }));
    EXPECT_TRUE(PumpUntil([&] { return !::IsWindow(hNotes); })) << "the child is still open";
}

// The buttons the MDI client puts on the bar for a maximised child look as
// the caption's buttons do (the system draws them flat and grey, as if
// disabled), when maximised and after a menu of the bar was tracked.
TEST_F(MdiSampleTest, AMaximisedChildsButtonsOnTheBarAreDrawnAsCaptionButtons)
{
    m_pMain->MDIActivate(m_pNotesFrame);
    m_pMain->MDIMaximize(m_pNotesFrame);
    AfxIdleUpdateFrames();
    SettleWindows();
    EXPECT_EQ(std::vector<std::string>{}, ButtonsNotDrawnAsCaptionButtons(m_hMain)) << "maximised";
    EXPECT_NE("", Picture::AsShown(m_hMain).SavePng("mdi_maximised_child_buttons"));
}

TEST_F(MdiSampleTest, ClickingAChildsViewActivatesChildAndView)
{
    m_pMain->MDIActivate(m_pNotesFrame);
    CView* pRunList = (CView*)m_pDiagramFrame->m_splitter.GetPane(0, 0);
    ASSERT_EQ(pRunList, m_pDiagramFrame->GetActiveView()) << "the first pane starts active";
    Diagram()->SendMessage(WM_MOUSEACTIVATE, (WPARAM)m_pMain->m_hWnd, MAKELPARAM(HTCLIENT, WM_LBUTTONDOWN));
    EXPECT_EQ(m_pDiagramFrame, m_pMain->MDIGetActive());
    EXPECT_EQ(Diagram(), m_pDiagramFrame->GetActiveView());
    EXPECT_EQ(m_pDiagramDoc, m_pDiagramFrame->GetActiveDocument());
}

// The windows painted in a frame while a hook counts.
static std::vector<HWND> g_framesPainted;
static LRESULT CALLBACK CountFramePaints(int nCode, WPARAM wParam, LPARAM lParam)
{
    const CWPSTRUCT* p = (const CWPSTRUCT*)lParam;
    if (nCode == HC_ACTION && p->message == WM_NCPAINT)
        g_framesPainted.push_back(p->hwnd);
    return CallNextHookEx(NULL, nCode, wParam, lParam);
}

// A bar of the main frame holding an edit control, as a navigator holds
// its tree: a place the focus goes to outside the children.
class InputBar : public CControlBar
{
public:
    BOOL Create(CFrameWnd* pFrame)
    {
        if (!CWnd::Create(NULL, TEXT("Input"), WS_CHILD | WS_VISIBLE | CBRS_LEFT, CRect(0, 0, 0, 0), pFrame,
                          kLeftBarID))
            return FALSE;
        EnableDocking(CBRS_ALIGN_LEFT);
        pFrame->EnableDocking(CBRS_ALIGN_LEFT);
        pFrame->DockControlBar(this);
        pFrame->RecalcLayout();
        return m_edit.Create(WS_CHILD | WS_VISIBLE | WS_BORDER | ES_AUTOHSCROLL, CRect(4, 4, 96, 28), this, 1);
    }
    CSize CalcFixedLayout(BOOL, BOOL) override { return CSize(100, 200); }
    CEdit m_edit;
};

// The sample in front with a bar beside the children. A menu that input
// opened by mistake is ended (MdiInputTest's watch), so that the test fails
// instead of waiting in the menu for ever.
class MdiFocusTest : public MdiInputTest
{
protected:
    void SetUp() override
    {
        MdiInputTest::SetUp();
        if (HasFatalFailure())
            return;
        ASSERT_TRUE(m_bar.Create(m_pMain));
        m_pMain->MDIActivate(m_pDiagramFrame);
        ASSERT_TRUE(SettleUntil([&] { return ::GetForegroundWindow() == m_hMain; }));
    }
    CView* RunList() { return (CView*)m_pDiagramFrame->m_splitter.GetPane(0, 0); }
    // Where the focus is: "run list", "diagram", "bar" or "elsewhere".
    std::string FocusName()
    {
        HWND hFocus = ::GetFocus();
        return hFocus == RunList()->m_hWnd ? "run list"
               : hFocus == Diagram()->m_hWnd ? "diagram"
               : hFocus == m_bar.m_edit.m_hWnd ? "bar"
                                                : "elsewhere";
    }
    // Waits until the focus leaves `from` (the input came through); its place.
    std::string FocusAfter(const std::string& from)
    {
        PumpUntil([&] { return FocusName() != from; }, 3000);
        return FocusName();
    }
    InputBar m_bar;
};

// A click into a view takes the focus from the bar that has it, also when
// the view is its frame's active view already: typed keys and the view's
// commands then go to the view.
TEST_F(MdiFocusTest, AClickIntoAViewTakesTheFocusFromABar)
{
    const struct
    {
        const char* clicked;
        CView* pActiveBefore;
        CView* pClicked;
    } cases[] = {
        { "diagram", Diagram(), Diagram() },
        { "run list", Diagram(), RunList() },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.clicked);
        m_pDiagramFrame->SetActiveView(c.pActiveBefore);
        m_bar.m_edit.SetFocus();
        ASSERT_EQ("bar", FocusName());
        CRect client;
        c.pClicked->GetClientRect(&client);
        ClickInWindow(c.pClicked->m_hWnd, client.CenterPoint());
        EXPECT_EQ(c.clicked, FocusAfter("bar"));
        EXPECT_EQ(c.pClicked, m_pDiagramFrame->GetActiveView());
    }
}

// A window of another thread, as another program's: shown in front of
// every window and active until the test lets it go.
class OtherProgram
{
public:
    OtherProgram()
        : m_thread([this] {
              HWND hWnd = ::CreateWindowEx(WS_EX_TOPMOST, TEXT("STATIC"), TEXT("Other program"),
                                           WS_POPUP | WS_CAPTION | WS_VISIBLE, 700, 100, 200, 120, NULL, NULL,
                                           NULL, NULL);
              ::SetForegroundWindow(hWnd);
              m_hWnd = hWnd;
              while (!m_bDone)
              {
                  MSG msg;
                  while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE))
                      ::DispatchMessage(&msg);
                  ::MsgWaitForMultipleObjects(0, NULL, FALSE, 20, QS_ALLINPUT);
              }
              ::DestroyWindow(hWnd);
          })
    {
    }
    ~OtherProgram()
    {
        m_bDone = true;
        m_thread.join();
    }
    HWND Window() const { return m_hWnd; }

private:
    std::atomic<HWND> m_hWnd{ NULL };
    std::atomic<bool> m_bDone{ false };
    std::thread m_thread;
};

// A frame that loses the activation and gets it back gives the focus back
// to the window that had it, as every program does: a bar's edit box, or
// the view that had it. A message box (answered with Enter, from the
// keyboard) and another program's window take the activation in turn.
TEST_F(MdiFocusTest, TheFocusGoesBackWhereItWasWhenTheFrameIsActivatedAgain)
{
    const struct
    {
        const char* focus;
        std::function<void()> put;
    } places[] = {
        { "bar", [&] { m_bar.m_edit.SetFocus(); } },
        { "run list",
          [&] {
              m_pDiagramFrame->m_splitter.SetActivePane(0, 0);
              RunList()->SetFocus();
          } },
        { "diagram",
          [&] {
              m_pDiagramFrame->m_splitter.SetActivePane(0, 1);
              Diagram()->SetFocus();
          } },
    };
    const struct
    {
        const char* what;
        std::function<void()> take;  // takes the activation, then lets the frame have it again
    } takers[] = {
        { "a message box",
          [&] {
              std::thread person([gui = ::GetCurrentThreadId()] {
                  for (DWORD start = ::GetTickCount(); ::GetTickCount() - start < WaitBound(5000); ::Sleep(20))
                  {
                      HWND hBox = ShownMessageBox(NULL, NULL, gui);
                      if (hBox != NULL && ::GetForegroundWindow() == hBox)
                      {
                          PressKeys({ VK_RETURN });
                          return;
                      }
                  }
              });
              ::MessageBox(m_hMain, TEXT("Go on?"), TEXT("Question"), MB_OK);
              person.join();
          } },
        { "another program",
          [&] {
              OtherProgram other;
              SettleUntil([&] { return other.Window() != NULL && ::GetForegroundWindow() == other.Window(); });
              m_pMain->SetForegroundWindow();
          } },
    };
    std::vector<std::string> expected, seen;
    for (const auto& taker : takers)
        for (const auto& place : places)
        {
            place.put();
            ASSERT_TRUE(SettleUntil([&] { return FocusName() == place.focus; }))
                << place.focus << " after " << taker.what << ": the focus is on the " << FocusName()
                << (::GetActiveWindow() == m_hMain ? "" : ", the frame is not active");
            taker.take();
            SettleUntil([&] { return ::GetActiveWindow() == m_hMain && FocusName() == place.focus; }, 2000);
            expected.push_back(std::string(place.focus) + " after " + taker.what + ": " + place.focus);
            seen.push_back(std::string(place.focus) + " after " + taker.what + ": " + FocusName());
        }
    EXPECT_EQ(expected, seen);
}

// F6 takes the focus to the splitter's next pane and on to the main
// frame's bar and round; Shift+F6 goes back.
TEST_F(MdiFocusTest, F6AndShiftF6TakeTheFocusRoundThePanesAndTheBars)
{
    m_pDiagramFrame->m_splitter.SetActivePane(0, 0);
    ASSERT_EQ("run list", FocusName());
    const struct
    {
        bool bShift;
        const char* focus;
    } presses[] = {
        { false, "diagram" }, { false, "bar" }, { false, "run list" }, { true, "bar" }, { true, "diagram" },
    };
    std::vector<std::string> expected, seen;
    for (const auto& press : presses)
    {
        std::string before = FocusName();
        if (press.bShift)
            PressKeys({ VK_SHIFT, VK_F6 });
        else
            PressKeys({ VK_F6 });
        expected.push_back(std::string(press.bShift ? "Shift+F6 " : "F6 ") + press.focus);
        seen.push_back(std::string(press.bShift ? "Shift+F6 " : "F6 ") + FocusAfter(before));
    }
    EXPECT_EQ(expected, seen);
    EXPECT_EQ(Diagram(), m_pDiagramFrame->GetActiveView()) << "a pane that takes the focus is the active view";
}

TEST_F(MdiSampleTest, TheMenuBarIsDrawnAgainOnlyWhenTheMenuChanges)
{
    // Drawing the bar repaints the whole frame.
    static const struct
    {
        const char* step;
        bool bMenuChanges;
    } steps[] = {
        { "a second notes window opens", false },
        { "the diagram window is activated", true },
    };
    for (const auto& s : steps)
    {
        SCOPED_TRACE(s.step);
        m_pMain->UpdateWindow();
        g_framesPainted.clear();
        HHOOK hHook = ::SetWindowsHookEx(WH_CALLWNDPROC, CountFramePaints, NULL, ::GetCurrentThreadId());
        if (s.bMenuChanges)
            m_pMain->MDIActivate(m_pDiagramFrame);
        else
            EXPECT_NE(nullptr, m_pNotesTemplate->OpenDocumentFile(NULL));
        m_pMain->UpdateWindow();
        ::UnhookWindowsHookEx(hHook);
        EXPECT_EQ(s.bMenuChanges, std::count(g_framesPainted.begin(), g_framesPainted.end(), m_hMain) > 0);
    }
}

TEST_F(MdiSampleTest, ClosingAModifiedDocumentAsksToSave)
{
    enum Target { kChild, kMain };
    static const struct
    {
        Target target;
        int nAnswer;
        int nSaves;
        bool bDocumentOpen;
        bool bMainOpen;
    } cases[] = {
        { kChild, IDYES, 1, false, true },
        { kChild, IDNO, 0, false, true },
        { kChild, IDCANCEL, 0, true, true },
        { kMain, IDCANCEL, 0, true, true },
        { kMain, IDNO, 0, false, false },
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << (c.target == kMain ? "main " : "child ") << c.nAnswer);
        TearDown();
        SetUp();
        m_pDiagramDoc->SetModifiedFlag();
        m_pDiagramDoc->SetPathName(TEXT("diagram.vsd"), FALSE);  // Yes saves there without asking for a name
        AfxSetMessageBoxHandler(AnswerSaveQuestion);
        g_nAnswer = c.nAnswer;
        g_question.clear();
        HWND hChild = m_pDiagramFrame->m_hWnd;
        (c.target == kMain ? (CWnd*)m_pMain : m_pDiagramFrame)->SendMessage(WM_CLOSE);

        EXPECT_EQ("Save changes to Diagram1?", g_question);
        EXPECT_EQ(c.bDocumentOpen, ::IsWindow(hChild) != FALSE);
        EXPECT_EQ(c.bMainOpen, ::IsWindow(m_hMain) != FALSE);
        if (c.bDocumentOpen)
        {
            EXPECT_TRUE(m_pDiagramDoc->IsModified());
            EXPECT_EQ(c.nSaves, m_pDiagramDoc->m_nSaves);
            POSITION pos = m_pDiagramTemplate->GetFirstDocPosition();
            EXPECT_EQ(m_pDiagramDoc, m_pDiagramTemplate->GetNextDoc(pos));
        }
        else
        {
            EXPECT_EQ(nullptr, m_pDiagramTemplate->GetFirstDocPosition()) << "the document is gone";
        }
    }
}

TEST_F(MdiSampleTest, ScrollCodesMoveWithinTheScrollSizes)
{
    DiagramView* pView = Diagram();
    CRect client;
    pView->GetClientRect(&client);
    const CPoint kLimit(kDiagramTotal.cx - client.Width(), kDiagramTotal.cy - client.Height());
    const CPoint kOrigin(0, 0);
    const UINT kThumbAt = 500;
    const BOOL kQuery = FALSE, kScroll = TRUE;
    static const auto Vert = [](UINT code) { return (UINT)MAKEWORD(0xFF, code); };
    static const auto Horz = [](UINT code) { return (UINT)MAKEWORD(code, 0xFF); };
    const struct
    {
        CPoint start;
        UINT nCode;
        UINT nPos;
        BOOL bDoScroll;
        BOOL bResult;
        CPoint end;
    } cases[] = {
        { kOrigin, Vert(SB_LINEDOWN), 0, kScroll, TRUE, CPoint(0, kDiagramLine.cy) },
        { kOrigin, Horz(SB_LINEDOWN), 0, kScroll, TRUE, CPoint(kDiagramLine.cx, 0) },
        { kOrigin, Horz(SB_PAGEDOWN), 0, kScroll, TRUE, CPoint(kDiagramPage.cx, 0) },
        { CPoint(0, kDiagramPage.cy), Vert(SB_PAGEUP), 0, kScroll, TRUE, kOrigin },
        { kOrigin, Vert(SB_THUMBTRACK), kThumbAt, kScroll, TRUE, CPoint(0, kThumbAt) },
        { kOrigin, Vert(SB_LINEUP), 0, kScroll, FALSE, kOrigin },
        { kOrigin, Vert(SB_LINEDOWN), 0, kQuery, TRUE, kOrigin },
        { kLimit, Vert(SB_LINEDOWN), 0, kQuery, FALSE, kLimit },
        { kOrigin, MAKEWORD(SB_BOTTOM, SB_BOTTOM), 0, kScroll, TRUE, kLimit },
        { kLimit, MAKEWORD(SB_TOP, SB_TOP), 0, kScroll, TRUE, kOrigin },
    };
    ASSERT_GT(kLimit.x, kDiagramPage.cx);
    ASSERT_GT(kLimit.y, kDiagramPage.cy);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(testing::Message() << std::hex << c.nCode << " from " << c.start.x << "," << c.start.y);
        pView->ScrollToPosition(c.start);
        ASSERT_EQ(c.start, pView->GetScrollPosition());
        EXPECT_EQ(c.bResult, pView->OnScroll(c.nCode, c.nPos, c.bDoScroll));
        EXPECT_EQ(c.end, pView->GetScrollPosition());
    }

    // OnScrollBy stops at the scroll sizes.
    static const struct
    {
        CSize by;
        BOOL bResult;
        CPoint end;
    } steps[] = {
        { CSize(-30, -30), FALSE, kOrigin },
        { CSize(kDiagramTotal.cx, 25), TRUE, CPoint(kLimit.x, 25) },
        { CSize(-10, kDiagramTotal.cy), TRUE, CPoint(kLimit.x - 10, kLimit.y) },
    };
    pView->ScrollToPosition(kOrigin);
    for (const auto& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.by.cx << "," << s.by.cy);
        EXPECT_EQ(s.bResult, pView->OnScrollBy(s.by));
        EXPECT_EQ(s.end, pView->GetScrollPosition());
    }

    // The wheel scrolls the system's lines per notch, down and back up.
    UINT nLines = 3;
    ::SystemParametersInfo(SPI_GETWHEELSCROLLLINES, 0, &nLines, 0);
    ASSERT_NE((UINT)WHEEL_PAGESCROLL, nLines);
    static const struct
    {
        short zDelta;
        int nLinesDown;
    } notches[] = { { -WHEEL_DELTA, 1 }, { -2 * WHEEL_DELTA, 3 }, { 3 * WHEEL_DELTA, 0 } };
    pView->ScrollToPosition(kOrigin);
    for (const auto& n : notches)
    {
        SCOPED_TRACE(n.zDelta);
        pView->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)n.zDelta), 0);
        EXPECT_EQ(CPoint(0, n.nLinesDown * (int)nLines * kDiagramLine.cy), pView->GetScrollPosition());
    }

    // Drawing is moved by the scroll position.
    CClientDC dc(pView);
    pView->OnPrepareDC(&dc);
    CPoint scrolled = pView->GetScrollPosition();
    EXPECT_EQ(CPoint(-scrolled.x, -scrolled.y), dc.GetViewportOrg());
}

// Picks the second kind in the New dialog once it shows, and presses OK.
LRESULT CALLBACK PickSecondKind(int nCode, WPARAM wParam, LPARAM lParam)
{
    if (nCode == HCBT_ACTIVATE)
    {
        HWND hList = ::FindWindowExA((HWND)wParam, NULL, "ListBox", NULL);
        if (hList != NULL)
        {
            ::SendMessage(hList, LB_SETCURSEL, 1, 0);
            ::PostMessage((HWND)wParam, WM_COMMAND, IDOK, 0);
        }
    }
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

TEST_F(MdiSampleTest, NewAsksWhichKindOfDocument)
{
    HHOOK hHook = ::SetWindowsHookEx(WH_CBT, PickSecondKind, NULL, ::GetCurrentThreadId());
    TheTestApp().OnFileNew();
    ::UnhookWindowsHookEx(hHook);
    CMDIChildWnd* pChild = m_pMain->MDIGetActive();
    ASSERT_NE(nullptr, pChild);
    CDocument* pDoc = pChild->GetActiveDocument();
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(m_pNotesTemplate, pDoc->GetDocTemplate());
    EXPECT_STREQ("Notes2", pDoc->GetTitle());
}

TEST_F(MdiSampleTest, EndingWindowsAsksToSaveAndMayBeRefused)
{
    static const struct
    {
        int nAnswer;
        LRESULT bMayEnd;
    } cases[] = { { IDCANCEL, FALSE }, { IDNO, TRUE } };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nAnswer);
        m_pDiagramDoc->SetModifiedFlag();
        AfxSetMessageBoxHandler(AnswerSaveQuestion);
        g_nAnswer = c.nAnswer;
        g_question.clear();
        EXPECT_EQ(c.bMayEnd, m_pMain->SendMessage(WM_QUERYENDSESSION));
        EXPECT_EQ("Save changes to Diagram1?", g_question);
    }
    m_pMain->SendMessage(WM_ENDSESSION, TRUE);
    EXPECT_EQ(nullptr, m_pDiagramTemplate->GetFirstDocPosition()) << "the documents are closed";
}

// The "printer" of the print tests: an enhanced metafile.
HDC g_hMetafileDC = NULL;
HDC GiveMetafile(CPrintInfo*)
{
    return g_hMetafileDC;
}

TEST_F(MdiSampleTest, ThePrintLoopRunsEachPageOnce)
{
    static const struct
    {
        int nPages;
        std::vector<std::string> steps;
    } cases[] = {
        { kPrintedPages,
          { "begin", "prepare 1", "print 1", "prepare 2", "print 2", "prepare 3", "print 3", "end" } },
        // A view that does not tell its length prints one page.
        { 0, { "begin", "prepare 1", "print 1", "prepare 2", "end" } },
    };
    m_pDiagramFrame->m_splitter.SetActivePane(0, 1);
    m_pMain->MDIActivate(m_pDiagramFrame);
    AfxSetPrinterDCHandler(GiveMetafile);
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.nPages);
        Diagram()->m_nPages = c.nPages;
        g_hMetafileDC = ::CreateEnhMetaFile(NULL, NULL, NULL, NULL);
        ASSERT_NE((HDC)NULL, g_hMetafileDC);
        g_printSteps.clear();
        Route(ID_FILE_PRINT);
        EXPECT_EQ(c.steps, g_printSteps);
        HENHMETAFILE hMetafile = ::CloseEnhMetaFile(g_hMetafileDC);
        ENHMETAHEADER header;
        ASSERT_TRUE(::GetEnhMetaFileHeader(hMetafile, sizeof(header), &header));
        EXPECT_GT(header.nRecords, 2u) << "the pages drew into the metafile";
        ::DeleteEnhMetaFile(hMetafile);
    }

    // Without the seam there is no printer to prepare.
    AfxSetPrinterDCHandler(NULL);
    CPrintInfo info;
    info.m_bDirect = TRUE;
    EXPECT_FALSE(Diagram()->DoPreparePrinting(&info));
}

// A child moved past the client's right and bottom edges is reached by
// scrolling: the MDI client shows both scroll bars, also after a child was
// maximised (which hid them) and restored.
TEST_F(MdiSampleTest, AChildPastTheClientsEdgeBringsUpItsScrollBars)
{
    HWND hClient = m_pMain->m_hWndMDIClient;
    m_pMain->MDIMaximize(m_pNotesFrame);
    SettleWindows();
    m_pMain->MDIRestore(m_pNotesFrame);
    SettleWindows();
    CRect client;
    ::GetClientRect(hClient, &client);
    m_pNotesFrame->SetWindowPos(NULL, client.right - 50, client.bottom - 40, 0, 0,
                                SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
    auto shown = [&] {
        SCROLLBARINFO bars[2] = {};
        bars[0].cbSize = bars[1].cbSize = sizeof(SCROLLBARINFO);
        ::GetScrollBarInfo(hClient, OBJID_HSCROLL, &bars[0]);
        ::GetScrollBarInfo(hClient, OBJID_VSCROLL, &bars[1]);
        return !(bars[0].rgstate[0] & STATE_SYSTEM_INVISIBLE) && !(bars[1].rgstate[0] & STATE_SYSTEM_INVISIBLE);
    };
    EXPECT_TRUE(SettleUntil(shown, 3000)) << "the client shows no scroll bars";
    SettleWindows();
    EXPECT_NE("", Picture::AsShown(m_hMain).SavePng("mdi_scrolled"));
}

TEST_F(MdiSampleTest, MainWindowWithTwoChildrenIsPictured)
{
    m_pDiagramFrame->m_splitter.SetActivePane(0, 1);
    m_pMain->MDIActivate(m_pDiagramFrame);
    m_pMain->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_ERASE | RDW_ALLCHILDREN | RDW_UPDATENOW | RDW_FRAME);
    Picture picture = Picture::OfWindow(m_pMain->m_hWnd);
    ASSERT_FALSE(picture.Empty());
    CRect mainRect, viewRect;
    m_pMain->GetWindowRect(&mainRect);
    Diagram()->GetWindowRect(&viewRect);
    CPoint inside = viewRect.CenterPoint() - CSize(mainRect.left, mainRect.top);
    EXPECT_EQ(kDiagramFill, picture.At(inside.x, inside.y));
    EXPECT_NE("", picture.SavePng("mdi_main"));
}
}  // namespace

namespace
{
TEST(SingleDocTemplateTest, OneDocumentAndFrameServeEveryNewDocument)
{
    CSingleDocTemplate docTemplate(IDR_FRAME, RUNTIME_CLASS(SampleDoc), RUNTIME_CLASS(CFrameWnd),
                                   RUNTIME_CLASS(DiagramView));
    CDocument* pFirst = docTemplate.OpenDocumentFile(NULL);
    ASSERT_NE(nullptr, pFirst);
    CFrameWnd* pFrame = MdiSampleTest::GetFrameOf(pFirst);
    EXPECT_EQ(pFrame, TheTestApp().m_pMainWnd) << "the first frame becomes the main window";
    CString title;
    pFrame->GetWindowText(title);
    EXPECT_STREQ("Batch frame - Batch", title);

    EXPECT_EQ(pFirst, docTemplate.OpenDocumentFile(NULL));
    EXPECT_EQ(pFrame, MdiSampleTest::GetFrameOf(pFirst));
    pFirst->OnCloseDocument();
    TheTestApp().m_pMainWnd = NULL;
    POSITION pos = docTemplate.GetFirstDocPosition();
    EXPECT_EQ(nullptr, pos);
}
}  // namespace
