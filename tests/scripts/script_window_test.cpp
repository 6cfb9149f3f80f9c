// The script window as a batch diagram opens a script step, in an MDI
// frame with the window's own template: drops onto the watch pane, the
// runner stopped at a breakpoint with the watches' values, the engine's
// output, the margin marks and the coloured keywords, the caret's place in
// the status bar, closing while the runner works, and its picture.
#include "script_fixture.h"

#include <scripts/script_window.h>

#include <console/status_panes.h>
#include <editor/source_view.h>

#include <frame_fixture.h>
#include <gui_test_app.h>
#include <message_box.h>
#include <picture.h>
#include <recorder.h>
#include <temp_path.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

namespace
{

const char kLoopScript[] =
    "Dim count\n"                      // 1
    "count = 0\n"                      // 2
    "For i = 1 To 3\n"                 // 3
    "\tcount = count + i\n"            // 4
    "\tPrint \"count is \" & count\n"  // 5
    "Next\n"                           // 6
    "Print \"done\"";                  // 7
const int kZeroLine = 2;
const int kForLine = 3;
const int kBodyLine = 4;
const int kPrintLine = 5;
const long kStepID = 41;
const std::vector<std::string> kAllOutput = {"count is 1", "count is 3", "count is 6", "done"};
const char kNotFound[] = "< Variable not found >";
const DWORD kWaitMs = 10000;  // the runner's timer ticks every 10 ms under Wine

// The texts the main frame's status pane would show, in order. Wine's MDI
// client tells a child of its activation twice; the pane shows the same
// text again, so a repeat is kept once.
class RecordedPanes : public ConsoleStatusPanes
{
public:
    void SetCaretPosText(int nColumn, int nLine, BOOL bShow) override
    {
        Show(bShow ? "Line " + std::to_string(nLine) + ", Column " + std::to_string(nColumn) : "hidden");
    }
    void SetZoomText(int, BOOL) override { Show("zoom"); }
    void Show(const std::string& text)
    {
        if (texts.empty() || texts.back() != text)
            texts.push_back(text);
    }
    std::vector<std::string> texts;
};

HGLOBAL GlobalText(const char* text)
{
    size_t size = strlen(text) + 1;
    HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE, size);
    memcpy(::GlobalLock(hText), text, size);
    ::GlobalUnlock(hText);
    return hText;
}

std::vector<std::string> Column(CListCtrl& list, int column)
{
    std::vector<std::string> rows;
    for (int i = 0; i < list.GetItemCount(); ++i)
        rows.push_back((const char*)list.GetItemText(i, column));
    return rows;
}

std::vector<std::string> Lines(CListBox& list)
{
    std::vector<std::string> lines;
    for (int i = 0; i < list.GetCount(); ++i) {
        CString text;
        list.GetText(i, text);
        lines.push_back((const char*)text);
    }
    return lines;
}

// The 32-bit pixels (0x00BBGGRR) of a bitmap resource, top row first.
std::vector<COLORREF> BitmapPixels(UINT nID, int width, int height)
{
    std::vector<COLORREF> pixels;
    HBITMAP hBitmap = ::LoadBitmap(AfxGetResourceHandle(), MAKEINTRESOURCE(nID));
    if (!hBitmap)
        return pixels;
    BITMAPINFO info = {};
    info.bmiHeader.biSize = sizeof info.bmiHeader;
    info.bmiHeader.biWidth = width;
    info.bmiHeader.biHeight = -height;
    info.bmiHeader.biPlanes = 1;
    info.bmiHeader.biBitCount = 32;
    std::vector<DWORD> rgb(width * height);
    HDC hScreen = ::GetDC(NULL);
    ::GetDIBits(hScreen, hBitmap, 0, height, rgb.data(), &info, DIB_RGB_COLORS);
    ::ReleaseDC(NULL, hScreen);
    ::DeleteObject(hBitmap);
    for (DWORD p : rgb)
        pixels.push_back(RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF));
    return pixels;
}

// Handles what is queued now. The runner's 1 ms timer keeps the queue
// busy while a script window is open, so waiting for a quiet queue
// (SettleWindows) would always take its longest time.
void DispatchQueued()
{
    MSG msg;
    while (::PeekMessage(&msg, NULL, 0, 0, PM_REMOVE)) {
        ::TranslateMessage(&msg);
        ::DispatchMessage(&msg);
    }
}

bool ShowsBitmap(const Picture& picture, int x, int y, const std::vector<COLORREF>& bitmap, int width, int height)
{
    for (int row = 0; row < height; ++row)
        for (int col = 0; col < width; ++col)
            if (picture.At(x + col, y + row) != bitmap[row * width + col])
                return false;
    return true;
}

// The file dialog titled s_title, once it shows, gets s_path typed into
// the box that has the focus (its file name) and Enter, as a person does.
// A thread timer's procedure: the dialog runs its own message loop.
struct FileDialogTyping {
    static std::string s_title;
    static std::string s_path;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        HWND hDialog = ::FindWindow(NULL, s_title.c_str());
        HWND hFocus = ::GetFocus();
        if (!hDialog || !::IsWindowVisible(hDialog) || !hFocus || !::IsChild(hDialog, hFocus))
            return;
        ::KillTimer(NULL, id);
        for (char c : s_path)
            ::PostMessage(hFocus, WM_CHAR, (BYTE)c, 1);
        ::PostMessage(hFocus, WM_KEYDOWN, VK_RETURN, 1);
        ::PostMessage(hFocus, WM_KEYUP, VK_RETURN, 0xC0000001);
    }
    static void Answer(const std::string& title, const std::string& path)
    {
        s_title = title;
        s_path = path;
        ::SetTimer(NULL, 0, 50, Tick);
    }
};
std::string FileDialogTyping::s_title;
std::string FileDialogTyping::s_path;

// Clicks a button of each real message box of this thread as it shows, in
// the order given (IDOK, IDCANCEL, ...), as a person answers them, and keeps
// their texts. A thread timer's procedure: the boxes run their own loops.
struct BoxClicks {
    static std::vector<int> s_buttons;
    static std::vector<std::string> s_texts;
    static void CALLBACK Tick(HWND, UINT, UINT_PTR id, DWORD)
    {
        HWND hBox = ShownMessageBox(NULL, "Server Script");
        if (hBox == NULL)
            return;
        ForEachBoxText(hBox, [](const std::string& text) { s_texts.push_back(text); });
        ::SendMessage(::GetDlgItem(hBox, s_buttons.front()), BM_CLICK, 0, 0);
        s_buttons.erase(s_buttons.begin());
        if (s_buttons.empty())
            ::KillTimer(NULL, id);
    }
    static void Answer(const std::vector<int>& buttons)
    {
        s_buttons = buttons;
        s_texts.clear();
        ::SetTimer(NULL, 0, 50, Tick);
    }
};
std::vector<int> BoxClicks::s_buttons;
std::vector<std::string> BoxClicks::s_texts;

std::string FileBytes(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

class ScriptWindowTest : public ::testing::Test
{
protected:
    static void SetUpTestSuite()
    {
        RegisterModelKeys(kConsoleProgram);
        LoadScriptKeywords();
        // The editor's options as zqadmin sets them at start-up.
        for (DWORD bit : {SV_OPT_WRAPMARK, SV_OPT_AUTOINDENT, SV_OPT_MARGIN, SV_OPT_FIXEDMARGIN,
                          SV_OPT_LINENUMBERS})
            SetSourceEditorOption(bit, TRUE);
    }

    void SetUp() override
    {
        ASSERT_TRUE(AfxOleInit());
        SetConsoleStatusPanes(&m_panes);
        ASSERT_TRUE(MakeFrameWindow(m_pMain, new CMDIFrameWnd, [](CMDIFrameWnd* pMain) {
            return pMain->LoadFrame(IDR_SCRIPT_TEMPLATE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
        }));
        m_pMain->SetWindowPos(NULL, 0, 0, 720, 540, SWP_NOZORDER);
        TheTestApp().m_pMainWnd = m_pMain;
        m_pTemplate = new CMultiDocTemplate(IDR_SCRIPT_TEMPLATE, RUNTIME_CLASS(CScriptDoc),
                                            RUNTIME_CLASS(CScriptChildFrame), RUNTIME_CLASS(CScriptView));
        TheTestApp().AddDocTemplate(m_pTemplate);
        m_step = static_cast<CPProcessScript*>(CPProcessScript::Create());
        m_step->setID(kStepID);
        m_step->SetName("Loop");
        SetStoredText(m_step, StoredBytes(kLoopScript));
        {
            CNeoLock lock;
            m_owner.GetDatabase()->addObject(m_step);
        }
        OpenWindow();
    }

    // Also after a failed SetUp: a fault here would leave the program
    // waiting in Wine's debugger.
    void TearDown() override
    {
        if (m_pDoc) {
            AnsweredBoxes boxes(IDNO);  // an edited step is not kept
            m_pDoc->OnCloseDocument();
        }
        DispatchQueued();
        TheTestApp().m_pMainWnd = NULL;
        if (m_pMain)
            m_pMain->DestroyWindow();
        TheTestApp().RemoveDocTemplates();
        SetConsoleStatusPanes(NULL);
        if (m_step)
            m_step->unrefer();
        ::OleUninitialize();
    }

    // Opens the step's window as the batch document does.
    void OpenWindow()
    {
        m_pDoc = DYNAMIC_DOWNCAST(CScriptDoc, m_pTemplate->OpenDocumentFile(NULL));
        ASSERT_TRUE(m_pDoc != NULL);
        m_pDoc->SetOwnerBatchDocument(&m_owner);
        m_pDoc->AttachEmbedded(TRUE, kStepID);
        m_pDoc->SetTitle("Nightly - Loop");
        ASSERT_TRUE(m_pDoc->OnOpenDocument(NULL));
        for (POSITION pos = m_pDoc->GetFirstViewPosition(); pos;) {
            CView* pView = m_pDoc->GetNextView(pos);
            if (auto* pEditor = DYNAMIC_DOWNCAST(CScriptView, pView))
                m_pView = pEditor;
            if (auto* pWatch = DYNAMIC_DOWNCAST(CScriptWatchView, pView))
                m_pWatch = pWatch;
            if (auto* pOutput = DYNAMIC_DOWNCAST(CScriptOutputView, pView))
                m_pOutput = pOutput;
        }
        ASSERT_TRUE(m_pView && m_pWatch && m_pOutput);
        m_pFrame = DYNAMIC_DOWNCAST(CScriptChildFrame, m_pView->GetParentFrame());
        ASSERT_TRUE(m_pFrame != NULL);
        DispatchQueued();
    }

    // A menu command or key of the window, as the main frame routes it.
    void Command(UINT nID) { m_pMain->SendMessage(WM_COMMAND, nID); }
    // A key pressed in the focused editor (with Ctrl), through the
    // application's message loop and the window's accelerators.
    void PressKey(UINT vk, bool bCtrl = false)
    {
        m_pView->SetFocus();
        SetModifierKeys(false, bCtrl);
        m_pView->PostMessage(WM_KEYDOWN, vk, 1);
        m_pView->PostMessage(WM_KEYUP, vk, 0xC0000001);
        MSG msg;
        EXPECT_TRUE(PumpUntil([&] { return !::PeekMessage(&msg, NULL, WM_KEYFIRST, WM_KEYLAST, PM_NOREMOVE); }));
        SetModifierKeys(false, false);
    }
    // F9 on a line (1-based), through the editor's keys.
    void ToggleBreakpointOn(int line)
    {
        m_pView->MoveCaret(0, line - 1, FALSE);
        m_pView->SendMessage(WM_KEYDOWN, VK_F9, 0);
    }
    // Run, then the view's timer steps until the runner pauses or ends.
    bool RunUntilStopped()
    {
        Command(ID_SCRIPT_RUN);
        return SettleUntil([this] { return !m_pDoc->IsRunning() || m_pDoc->IsPaused(); }, kWaitMs);
    }
    // Drops text (NULL: a drag without text) onto the watch pane as a drag
    // from the editor ends there; answers the drop's effect.
    DWORD DropOnWatch(const char* text)
    {
        COleDataSource source;
        source.CacheGlobalData(text ? CF_TEXT : CF_BITMAP, GlobalText(text ? text : ""));
        LPDATAOBJECT pData = source.GetDataObject();
        LPDROPTARGET pDrop = m_pWatch->GetDropTarget().GetDropTarget();
        CRect rect;
        m_pWatch->GetWindowRect(&rect);
        POINTL at = {rect.left + 20, rect.top + 30};
        const DWORD kAllowed = DROPEFFECT_COPY | DROPEFFECT_MOVE;
        DWORD effect = kAllowed;
        pDrop->DragEnter(pData, MK_LBUTTON, at, &effect);
        effect = kAllowed;
        pDrop->DragOver(MK_LBUTTON, at, &effect);
        effect = kAllowed;
        pDrop->Drop(pData, 0, at, &effect);
        pDrop->Release();
        pData->Release();
        return effect;
    }
    std::vector<std::string> WatchValues() { return Column(m_pWatch->GetListCtrl(), 1); }
    std::vector<std::string> Output() { return Lines(m_pOutput->GetListBox()); }
    int CurrentLine() const
    {
        return m_pDoc->GetCurrentLine() ? (int)m_pDoc->GetCurrentLine()->lineNumber : 0;
    }

    OwnerDoc m_owner;
    RecordedPanes m_panes;
    CPProcessScript* m_step = NULL;
    CMDIFrameWnd* m_pMain = NULL;
    CMultiDocTemplate* m_pTemplate = NULL;
    CScriptDoc* m_pDoc = NULL;
    CScriptChildFrame* m_pFrame = NULL;
    CScriptView* m_pView = NULL;
    CScriptWatchView* m_pWatch = NULL;
    CScriptOutputView* m_pOutput = NULL;
};

// A drop adds the trimmed name once, whatever its letter case; a drag
// without text is refused.
TEST_F(ScriptWindowTest, DropsAddEachNameOnce)
{
    struct Drop {
        const char* text;
        DWORD effect;
        std::vector<std::string> names;
    } drops[] = {
        {"  count ", DROPEFFECT_COPY, {"count"}},
        {"COUNT", DROPEFFECT_COPY, {"count"}},
        {"i", DROPEFFECT_COPY, {"count", "i"}},
        {NULL, DROPEFFECT_NONE, {"count", "i"}},
    };
    for (const Drop& drop : drops) {
        SCOPED_TRACE(drop.text ? drop.text : "no text");
        EXPECT_EQ(drop.effect, DropOnWatch(drop.text));
        EXPECT_EQ(drop.names, Column(m_pWatch->GetListCtrl(), 0));
    }
}

// Run stops before the line with the breakpoint; the watches show their
// values then, keep them while the script runs freely, and take the new
// ones when it is paused.
TEST_F(ScriptWindowTest, WatchesShowValuesWhenTheRunnerStops)
{
    DropOnWatch("count");
    DropOnWatch("nothing");
    ToggleBreakpointOn(kPrintLine);
    EXPECT_EQ(1, m_pDoc->GetLine(kPrintLine - 1).breakpoint);
    struct Stop {
        int line;
        std::vector<std::string> values;
        std::vector<std::string> output;
    } stops[] = {
        {kPrintLine, {"1", kNotFound}, {}},
        {kPrintLine, {"3", kNotFound}, {"count is 1"}},
    };
    for (const Stop& stop : stops) {
        ASSERT_TRUE(RunUntilStopped());
        EXPECT_TRUE(m_pDoc->IsPaused());
        EXPECT_EQ(stop.line, CurrentLine());
        EXPECT_EQ(stop.values, WatchValues());
        EXPECT_EQ(stop.output, Output());
    }

    // Without the breakpoint: Print, Next and the body's sum run (count
    // becomes 6), the watch still shows 3 until Pause.
    ToggleBreakpointOn(kPrintLine);
    EXPECT_EQ(0, m_pDoc->GetLine(kPrintLine - 1).breakpoint);
    Command(ID_SCRIPT_RUN);
    for (int tick = 0; tick < 3; ++tick)
        m_pDoc->OnTimerTick();
    EXPECT_TRUE(m_pDoc->IsRunning());
    EXPECT_EQ((std::vector<std::string>{"3", kNotFound}), WatchValues());
    Command(ID_SCRIPT_PAUSE);
    EXPECT_EQ((std::vector<std::string>{"6", kNotFound}), WatchValues());

    ASSERT_TRUE(RunUntilStopped());
    EXPECT_FALSE(m_pDoc->IsRunning());
    EXPECT_EQ(kAllOutput, Output());
}

// The output pane shows what the script prints, empties on Clear Output,
// and shows a compile error as an empty line and the error's line.
TEST_F(ScriptWindowTest, OutputShowsPrintedLinesAndCompileErrors)
{
    ASSERT_TRUE(RunUntilStopped());
    EXPECT_EQ(kAllOutput, Output());
    Command(ID_SCRIPT_CLEAR_OUTPUT);
    EXPECT_TRUE(Output().empty());

    m_pDoc->GetLine(kForLine - 1).text = "For i = 1 To";
    m_pDoc->SetModified(TRUE);
    AnsweredBoxes boxes;
    Command(ID_SCRIPT_RUN);
    EXPECT_EQ(1u, boxes.texts.size());
    std::vector<std::string> lines = Output();
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("", lines[0]);
    EXPECT_EQ(0u, lines[1].find("### Compilation error: ")) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(" on line 3")) << lines[1];
    EXPECT_FALSE(m_pDoc->IsRunning());
}

// The caret's place (1-based line and display column) reaches the status
// bar when it moves and when the window is activated; deactivated, the
// window empties the pane.
TEST_F(ScriptWindowTest, CaretPlaceReachesTheStatusBar)
{
    CMDIChildWnd* pOther = new CMDIChildWnd;
    enum Action { kMoveCaret, kOpenOther, kActivateScript, kRunToBreakpoint };
    const char* kActionNames[] = {"caret moved", "another window opened", "script window activated",
                                  "stopped at a breakpoint"};
    struct Step {
        Action action;
        std::vector<std::string> texts;
    } steps[] = {
        {kMoveCaret, {"Line 4, Column 5"}},  // after the tab: display column 4
        {kOpenOther, {"hidden"}},
        {kActivateScript, {"Line 4, Column 5"}},
        {kRunToBreakpoint, {"Line 5, Column 1"}},
    };
    m_pDoc->GetLine(kPrintLine - 1).breakpoint = 1;
    for (const Step& step : steps) {
        SCOPED_TRACE(kActionNames[step.action]);
        m_panes.texts.clear();
        switch (step.action) {
        case kMoveCaret:
            m_pView->MoveCaret(1, kBodyLine - 1, FALSE);
            break;
        case kOpenOther:
            ASSERT_TRUE(pOther->Create(NULL, "Other", WS_CHILD | WS_VISIBLE | WS_OVERLAPPEDWINDOW,
                                       CFrameWnd::rectDefault, m_pMain));
            break;
        case kActivateScript:
            m_pMain->MDIActivate(m_pFrame);
            break;
        case kRunToBreakpoint:
            ASSERT_TRUE(RunUntilStopped());
            break;
        }
        DispatchQueued();
        EXPECT_EQ(step.texts, m_panes.texts);
    }
    pOther->DestroyWindow();
}

// Closing the window while the runner is paused or running ends its
// engine context: it leaves both maps, the owner forgets the window, and
// the timer no longer reaches the document.
TEST_F(ScriptWindowTest, ClosingWhileTheRunnerWorksEndsItsContext)
{
    const struct {
        const char* what;
        bool paused;
    } cases[] = {{"paused at a breakpoint", true}, {"running", false}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        if (!m_pDoc)
            OpenWindow();
        m_pDoc->GetLine(kBodyLine - 1).breakpoint = c.paused ? 1 : 0;
        Command(ID_SCRIPT_RUN);
        if (c.paused) {
            ASSERT_TRUE(SettleUntil([this] { return m_pDoc->IsPaused(); }, kWaitMs));
        }
        ASSERT_EQ(c.paused, m_pDoc->IsPaused() != FALSE);
        ASSERT_TRUE(m_pDoc->IsRunning());
        EngineHandle context = m_pDoc->GetContext();
        ASSERT_NE(0u, context);
        m_owner.forgotten.clear();
        CDocumentBase* closed = m_pDoc;
        m_pFrame->SendMessage(WM_CLOSE);
        m_pDoc = NULL;
        DispatchQueued();
        EXPECT_TRUE(CScriptDoc::FromContext(context) == NULL);
        EXPECT_TRUE(ScriptEngineMap::Find(context) == NULL);
        char value[16];
        EXPECT_NE(kEngineOK, ScriptEngine().getVariable(context, "count", value, sizeof value));
        EXPECT_EQ(std::vector<CDocumentBase*>{closed}, m_owner.forgotten);
    }
}

int ClientHeight(CWnd* pWnd)
{
    CRect client;
    pWnd->GetClientRect(&client);
    return client.Height();
}

// The output pane opens tall enough to read several lines and keeps its
// height when the window grows; the wheel over the editor scrolls it.
TEST_F(ScriptWindowTest, TheOutputPaneOpensReadableAndTheWheelScrollsTheEditor)
{
    CTabbedWnd* pPanes = DYNAMIC_DOWNCAST(CTabbedWnd, m_pFrame->GetSplitter().GetPane(1, 0));
    ASSERT_TRUE(pPanes != NULL);
    pPanes->GetTabWnd().ActivateTab(1);
    DispatchQueued();
    int nItemHeight = (int)m_pOutput->GetListBox().SendMessage(LB_GETITEMHEIGHT, 0, 0);
    ASSERT_GT(nItemHeight, 0);
    EXPECT_GE(ClientHeight(m_pOutput), 5 * nItemHeight) << "lines the output pane shows";
    EXPECT_GE(ClientHeight(m_pView), 10 * m_pView->GetLineHeight()) << "lines the editor shows";
    int cyPanes = ClientHeight(pPanes);
    int cyEditor = ClientHeight(m_pView);
    m_pMain->SetWindowPos(NULL, 0, 0, 720, 700, SWP_NOZORDER | SWP_NOMOVE);
    DispatchQueued();
    EXPECT_EQ(cyPanes, ClientHeight(pPanes)) << "the panes keep their height";
    EXPECT_EQ(cyEditor + 160, ClientHeight(m_pView)) << "the editor takes the frame's growth";

    // The wheel goes to the editor when it has the focus, as a click in it
    // gives it.
    m_pFrame->SetActiveView(m_pView);
    for (int i = 0; i < 60; ++i)
        m_pView->SendMessage(WM_CHAR, '\r', 0);
    m_pView->ScrollTo(0, 0);
    CRect window;
    m_pView->GetWindowRect(&window);
    m_pView->SendMessage(WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)-WHEEL_DELTA),
                         MAKELPARAM(window.left + 40, window.top + 40));
    EXPECT_GT(m_pView->GetScrollPosition().y, 0) << "one notch down";
}

// Stopped at a breakpoint: the margin shows the breakpoint on each line
// that has one and the current-line mark on the stopped line, keywords are
// drawn in their colour; the picture shows it with a watch and the output.
TEST_F(ScriptWindowTest, PictureStoppedAtABreakpoint)
{
    DropOnWatch("count");
    DropOnWatch("i");
    ToggleBreakpointOn(kZeroLine);
    ToggleBreakpointOn(kPrintLine);
    ASSERT_TRUE(RunUntilStopped());  // at count = 0
    ASSERT_TRUE(RunUntilStopped());  // the loop's first Print
    ASSERT_TRUE(RunUntilStopped());  // its second
    ASSERT_EQ(kPrintLine, CurrentLine());
    EXPECT_TRUE(m_pDoc->GetCurrentLine()->current);
    m_pMain->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    SettleWindows();

    CRect client;
    m_pView->GetClientRect(&client);
    HDC hDC = ::GetDC(m_pView->m_hWnd);
    Picture editor = Picture::OfDC(hDC, 0, 0, client.Width(), client.Height());
    ::ReleaseDC(m_pView->m_hWnd, hDC);
    const int kLineHeight = m_pView->GetLineHeight();
    const std::vector<COLORREF> breakpoint = BitmapPixels(IDB_SCRIPT_BREAKPOINT, 12, 12);
    const std::vector<COLORREF> current = BitmapPixels(IDB_SCRIPT_CURRENT_LINE, 10, 11);
    ASSERT_FALSE(breakpoint.empty() || current.empty());
    const struct {
        int line;
        bool breakpoint, current;
    } marks[] = {
        {kZeroLine, true, false},
        {kForLine, false, false},
        {kPrintLine, true, true},
    };
    const COLORREF kMarginColour = ::GetSysColor(COLOR_SCROLLBAR);
    for (const auto& m : marks) {
        SCOPED_TRACE("line " + std::to_string(m.line));
        int top = (m.line - 1) * kLineHeight + 2;
        EXPECT_EQ(m.breakpoint, ShowsBitmap(editor, 2, top, breakpoint, 12, 12));
        EXPECT_EQ(m.current, ShowsBitmap(editor, m_pView->GetMarginWidth() - 14, top, current, 10, 11));
        if (!m.breakpoint) {
            EXPECT_EQ(kMarginColour, editor.At(2, top)) << "the margin's own colour";
        }
    }
    // "For" is a reserved word, "i" is not: only the first is in the
    // keyword colour.
    const COLORREF kKeywordColour = RGB(0, 0, 255);
    auto cellHasColour = [&](int column, int line, COLORREF colour) {
        int left = m_pView->GetMarginWidth() + column * m_pView->GetCharWidth();
        for (int y = (line - 1) * kLineHeight; y < line * kLineHeight; ++y)
            for (int x = left; x < left + m_pView->GetCharWidth(); ++x)
                if (editor.At(x, y) == colour)
                    return true;
        return false;
    };
    EXPECT_TRUE(cellHasColour(0, kForLine, kKeywordColour));
    EXPECT_FALSE(cellHasColour(4, kForLine, kKeywordColour));

    EXPECT_EQ((std::vector<std::string>{"3", "2"}), WatchValues());
    EXPECT_EQ((std::vector<std::string>{"count is 1"}), Output());
    EXPECT_FALSE(Picture::OfWindow(m_pMain->m_hWnd).SavePng("script_window_breakpoint").empty());

    // The same stop with the output pane in front.
    CTabbedWnd* pTabbed = DYNAMIC_DOWNCAST(CTabbedWnd, m_pFrame->GetSplitter().GetPane(1, 0));
    ASSERT_TRUE(pTabbed != NULL);
    pTabbed->GetTabWnd().ActivateTab(1);
    m_pMain->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ERASE | RDW_ALLCHILDREN);
    SettleWindows();
    EXPECT_FALSE(Picture::OfWindow(m_pMain->m_hWnd).SavePng("script_window_output").empty());
}

// The margin shows the current-line mark on the line the runner stopped at
// and nowhere else: when the runner leaves the line, stepping on, running
// to the end or stopped, the window paints the mark away.
TEST_F(ScriptWindowTest, TheCurrentLineMarkLeavesWithTheRunner)
{
    const std::vector<COLORREF> mark = BitmapPixels(IDB_SCRIPT_CURRENT_LINE, 10, 11);
    ASSERT_FALSE(mark.empty());
    // The lines that show the mark once the window has painted what it
    // made invalid, and nothing more.
    auto markedLines = [&] {
        m_pMain->UpdateWindow();
        m_pView->UpdateWindow();
        CRect client;
        m_pView->GetClientRect(&client);
        HDC hDC = ::GetDC(m_pView->m_hWnd);
        Picture editor = Picture::OfDC(hDC, 0, 0, client.Width(), client.Height());
        ::ReleaseDC(m_pView->m_hWnd, hDC);
        std::vector<int> lines;
        for (int line = 1; line <= 7; ++line)
            if (ShowsBitmap(editor, m_pView->GetMarginWidth() - 14, (line - 1) * m_pView->GetLineHeight() + 2,
                            mark, 10, 11))
                lines.push_back(line);
        return lines;
    };
    const struct {
        const char* action;
        std::function<void()> act;
        std::vector<int> marked;
    } steps[] = {
        {"run to the first breakpoint", [&] { RunUntilStopped(); }, {kZeroLine}},
        {"step over", [&] { Command(ID_SCRIPT_STEP_OVER); }, {kForLine}},
        {"run on to the next breakpoint", [&] { RunUntilStopped(); }, {kPrintLine}},
        {"stop", [&] { Command(ID_SCRIPT_STOP); }, {}},
        {"run to the first breakpoint again", [&] { RunUntilStopped(); }, {kZeroLine}},
        {"the other breakpoint off, run to the end",
         [&] {
             ToggleBreakpointOn(kPrintLine);
             RunUntilStopped();
         },
         {}},
    };
    ToggleBreakpointOn(kZeroLine);
    ToggleBreakpointOn(kPrintLine);
    for (const auto& step : steps) {
        SCOPED_TRACE(step.action);
        step.act();
        EXPECT_EQ(step.marked, markedLines());
    }
    EXPECT_FALSE(m_pDoc->IsRunning());
}


// Whether the runner's timer still ticks: the queue is handled, and after
// some periods of the timer a tick waits, or none does.
bool RunnerTicks(CWnd* pView)
{
    const DWORD kPeriods = 40;  // the timer ticks every 10 ms under Wine
    for (int round = 0; round < 2; ++round) {
        DispatchQueued();
        ::Sleep(kPeriods);
    }
    MSG msg;
    return ::PeekMessage(&msg, pView->m_hWnd, WM_TIMER, WM_TIMER, PM_NOREMOVE) != FALSE;
}

// The runner's timer ticks from Run until the runner stops, pauses or
// ends; an open window that runs nothing leaves the queue quiet.
TEST_F(ScriptWindowTest, TheRunnerTimerTicksOnlyDuringAFreeRun)
{
    enum Action { kOpened, kRunToBreakpoint, kStepInto, kRunOn, kPause, kStop };
    const char* kActionNames[] = {"opened", "run to a breakpoint", "step into", "run on", "pause", "stop"};
    const struct {
        Action action;
        bool ticks;
    } steps[] = {
        {kOpened, false},  {kRunToBreakpoint, false}, {kStepInto, false}, {kRunOn, true},
        {kPause, false},   {kRunOn, true},            {kStop, false},
    };
    m_pDoc->GetLine(kForLine - 1).text = "For i = 1 To 100000";
    m_pDoc->SetModified(TRUE);
    ToggleBreakpointOn(kBodyLine);
    for (const auto& step : steps) {
        SCOPED_TRACE(kActionNames[step.action]);
        switch (step.action) {
        case kOpened:
            break;
        case kRunToBreakpoint:
            ASSERT_TRUE(RunUntilStopped());
            ASSERT_TRUE(m_pDoc->IsPaused());
            ToggleBreakpointOn(kBodyLine);
            break;
        case kStepInto:
            Command(ID_SCRIPT_STEP_INTO);
            break;
        case kRunOn:
            Command(ID_SCRIPT_RUN);
            break;
        case kPause:
            Command(ID_SCRIPT_PAUSE);
            break;
        case kStop:
            Command(ID_SCRIPT_STOP);
            break;
        }
        EXPECT_EQ(step.ticks, RunnerTicks(m_pView));
        EXPECT_EQ(step.ticks, m_pDoc->IsRunningFreely() != FALSE);
    }
}

// The application's loop from a change of what a command may do to the
// update of the command's button at idle time, counted in the messages it
// handled (a message hook counts them, and ends the loop after many, when
// idle time never comes). Each runner tick takes longer than the timer's
// period, as on a loaded machine, and a tick of a running script makes the
// change.
const UINT kSelectCommand = 0xE7F0;
const UINT kExecuteCommand = 0xE7F1;
const int kMessagesAtMost = 200;

class ButtonState : public CCmdUI
{
public:
    void Enable(BOOL bOn) override
    {
        enabled = bOn;
        m_bEnableChanged = TRUE;
    }
    BOOL enabled = FALSE;
};

// A bar with one button, Execute, updated at idle time as a toolbar's
// buttons are; the loop ends once the button is enabled.
class ExecuteBar : public SolidBar
{
public:
    ExecuteBar() : SolidBar(kTopBarSize, kTopFill) {}
    void OnUpdateCmdUI(CFrameWnd* pTarget, BOOL bDisableIfNoHndler) override
    {
        ButtonState button;
        button.m_nID = kExecuteCommand;
        button.DoUpdate(pTarget, bDisableIfNoHndler);
        if (button.enabled && messagesToUpdate < 0) {
            messagesToUpdate = messages;
            ::PostQuitMessage(0);
        }
    }
    int messages = 0;
    int messagesToUpdate = -1;
    bool selectPosted = false;
};

ExecuteBar* g_pExecuteBar = NULL;
CWnd* g_pRunnerView = NULL;

LRESULT CALLBACK CountMessage(int nCode, WPARAM wParam, LPARAM lParam)
{
    const MSG* pMsg = (const MSG*)lParam;
    ExecuteBar* pBar = g_pExecuteBar;
    if (nCode == HC_ACTION && wParam == PM_REMOVE && pBar != NULL) {
        if (++pBar->messages == kMessagesAtMost)
            ::PostQuitMessage(0);
        if (pMsg->message == WM_TIMER && pMsg->hwnd == g_pRunnerView->m_hWnd) {
            ::Sleep(30);
            if (!pBar->selectPosted) {
                AfxGetMainWnd()->PostMessage(WM_COMMAND, kSelectCommand);
                pBar->selectPosted = true;
            }
        }
    }
    return ::CallNextHookEx(NULL, nCode, wParam, lParam);
}

// Selecting enables Execute, as a batch chosen in a list does.
class Selection : public CCmdTarget
{
public:
    BOOL selected = FALSE;

protected:
    void OnSelect()
    {
        selected = TRUE;
        g_pExecuteBar->messages = 0;
    }
    void OnExecute() {}
    void OnUpdateExecute(CCmdUI* pCmdUI) { pCmdUI->Enable(selected); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(Selection, CCmdTarget)
    ON_COMMAND(kSelectCommand, OnSelect)
    ON_COMMAND(kExecuteCommand, OnExecute)
    ON_UPDATE_COMMAND_UI(kExecuteCommand, OnUpdateExecute)
END_MESSAGE_MAP()

// While the window is open, stopped or running a script, a button's state
// follows a selection within a few messages.
TEST_F(ScriptWindowTest, ButtonStatesFollowASelectionWhileTheWindowIsOpen)
{
    ExecuteBar bar;
    CreateDocked(m_pMain, bar, "Execute", CBRS_TOP, kTopBarID, CBRS_ALIGN_TOP);
    m_pMain->RecalcLayout();
    Selection selection;
    TheTestApp().m_pCommandTarget = &selection;
    g_pExecuteBar = &bar;
    g_pRunnerView = m_pView;
    HHOOK hCounter = ::SetWindowsHookEx(WH_GETMESSAGE, CountMessage, NULL, ::GetCurrentThreadId());
    m_pDoc->GetLine(kForLine - 1).text = "For i = 1 To 100000";
    m_pDoc->SetModified(TRUE);
    for (bool running : {false, true}) {
        SCOPED_TRACE(running ? "a script running" : "nothing running");
        DispatchQueued();
        selection.selected = FALSE;
        bar.messagesToUpdate = -1;
        bar.selectPosted = !running;
        if (running)
            Command(ID_SCRIPT_RUN);
        else
            m_pMain->PostMessage(WM_COMMAND, kSelectCommand);
        TheTestApp().Run();
        EXPECT_TRUE(selection.selected);
        EXPECT_EQ(running, m_pDoc->IsRunningFreely() != FALSE);
        EXPECT_GE(bar.messagesToUpdate, 0) << "no update in " << bar.messages << " messages";
        EXPECT_LE(bar.messagesToUpdate, 3);
    }
    ::UnhookWindowsHookEx(hCounter);
    g_pExecuteBar = NULL;
    g_pRunnerView = NULL;
    TheTestApp().m_pCommandTarget = NULL;
}

// F3 repeats the last search from the selection in its direction, as
// Edit > Find Next does; not found, it says so and clears the selection.
// With nothing searched for yet it opens the find dialog.
TEST_F(ScriptWindowTest, F3FindsTheNextMatchOfTheLastSearch)
{
    const SourcePos kNone = {-1, -1};
    struct Case {
        const char* what;
        int up;
        SourcePos caret;
        std::vector<SourcePos> matches;  // one per F3; kNone: not found
    } cases[] = {
        {"down", 0, {0, 0}, {{4, 0}, {0, 1}, {1, 3}, {9, 3}, {8, 4}, {21, 4}, kNone}},
        {"up", 1, {0, 6}, {{21, 4}, {8, 4}, {9, 3}}},
    };
    AnsweredBoxes boxes(IDOK);
    for (const Case& c : cases) {
        SCOPED_TRACE(c.what);
        SourceFindState& state = CSourceViewMfc::s_find;
        lstrcpyA(state.findText, "count");
        state.text = state.findText;
        state.textLength = 5;
        state.up = c.up;
        state.matchCase = state.wholeWord = 0;
        m_pView->MoveCaret(c.caret.column, c.caret.line, FALSE);
        for (size_t i = 0; i < c.matches.size(); ++i) {
            PressKey(VK_F3);
            const SourcePos& want = c.matches[i];
            if (want.line < 0) {
                EXPECT_FALSE(m_pView->HasSelection()) << "press " << i;
                continue;
            }
            ASSERT_TRUE(m_pView->HasSelection()) << "press " << i;
            EXPECT_EQ(want.column, m_pView->GetSelectionStart().column) << "press " << i;
            EXPECT_EQ(want.line, m_pView->GetSelectionStart().line) << "press " << i;
            EXPECT_EQ(want.column + 5, m_pView->GetSelectionEnd().column) << "press " << i;
        }
    }
    EXPECT_EQ(std::vector<std::string>{"Cannot find the string 'count'"}, boxes.texts);

    CSourceViewMfc::s_find.findText[0] = '\0';
    CSourceViewMfc::s_find.textLength = 0;
    PressKey(VK_F3);
    ASSERT_TRUE(CSourceViewMfc::s_find.dialog != NULL);
    EXPECT_TRUE(CSourceViewMfc::s_find.findOnly);
    CSourceViewMfc::s_find.dialog->SendMessage(WM_CLOSE);
}

// A file with a line too long for the editor, imported and then cancelled
// at the notice about its long lines, leaves the window as it was: the
// text, the caret and the view where they stood (as the status bar says),
// and the runner stopped at its breakpoint, both marked in the margin.
TEST_F(ScriptWindowTest, ALongLineImportCancelledAtItsNoticeLeavesTheWindowAsItWas)
{
    const std::string importPath = TempPath("long.bas");
    {
        std::ofstream out(importPath, std::ios::binary);
        out << "Print 1\r\n' " << std::string(1500, 'x') << "\r\nPrint 3";
    }
    std::vector<std::string> before;
    for (int line = 0; line < m_pDoc->GetLineCount(); ++line)
        before.push_back(m_pDoc->GetLineText(line));
    ToggleBreakpointOn(kPrintLine);
    ASSERT_TRUE(RunUntilStopped());
    ASSERT_EQ(kPrintLine, CurrentLine());
    m_pView->MoveCaret(4, 5, FALSE);
    const CPoint scrolled = m_pView->GetScrollPosition();
    ASSERT_EQ("Line 6, Column 5", m_panes.texts.back());

    BoxClicks::Answer({IDOK, IDCANCEL});
    FileDialogTyping::Answer("Server Script Import", importPath);
    Command(ID_SCRIPT_IMPORT);
    SettleWindows();
    ASSERT_EQ(2u, BoxClicks::s_texts.size()) << "the warning and the notice";
    EXPECT_NE(std::string::npos, BoxClicks::s_texts[1].find("exceeds the maximum allowable length"));

    std::vector<std::string> after;
    for (int line = 0; line < m_pDoc->GetLineCount(); ++line)
        after.push_back(m_pDoc->GetLineText(line));
    EXPECT_EQ(before, after);
    EXPECT_EQ(4, m_pView->GetCaret().column);
    EXPECT_EQ(5, m_pView->GetCaret().line);
    EXPECT_EQ(scrolled, m_pView->GetScrollPosition());
    EXPECT_EQ("Line 6, Column 5", m_panes.texts.back());
    EXPECT_EQ(kPrintLine, CurrentLine());
    EXPECT_TRUE(m_pDoc->IsPaused());
    // The editor as it shows now, without a repaint first.
    CRect client;
    m_pView->GetClientRect(&client);
    HDC hDC = ::GetDC(m_pView->m_hWnd);
    const Picture editor = Picture::OfDC(hDC, 0, 0, client.Width(), client.Height());
    ::ReleaseDC(m_pView->m_hWnd, hDC);
    const int top = (kPrintLine - 1) * m_pView->GetLineHeight() + 2;
    EXPECT_TRUE(ShowsBitmap(editor, 2, top, BitmapPixels(IDB_SCRIPT_BREAKPOINT, 12, 12), 12, 12));
    EXPECT_TRUE(ShowsBitmap(editor, m_pView->GetMarginWidth() - 14, top, BitmapPixels(IDB_SCRIPT_CURRENT_LINE, 10, 11),
                            10, 11));
    EXPECT_FALSE(Picture::OfWindow(m_pFrame->m_hWnd).SavePng("script_import_cancelled").empty());
    ::DeleteFileA(importPath.c_str());
}

// Import through its question and its dialog puts the editor at the start
// of the new text, however far the old one was scrolled. Export through its
// dialog adds the ".bas" the dialog offers to a name typed without one.
TEST_F(ScriptWindowTest, ImportAndExportThroughTheirDialogs)
{
    const std::string kLong(900, 'x');
    const std::string importPath = TempPath("imported.bas");
    const std::string exportPath = TempPath("exported");
    {
        std::ofstream out(importPath, std::ios::binary);
        out << "Print 1\r\nPrint 2";
    }
    m_pDoc->GetLine(6).text = ("Print \"" + kLong + "\"").c_str();
    PressKey(VK_END, true);
    ASSERT_GT(m_pView->GetScrollPosition().x, 0) << "the long line scrolled the view";
    {
        AnsweredBoxes boxes(IDOK);
        FileDialogTyping::Answer("Server Script Import", importPath);
        Command(ID_SCRIPT_IMPORT);
        EXPECT_EQ(1u, boxes.texts.size()) << "the import warning";
    }
    ASSERT_EQ(2, m_pDoc->GetLineCount());
    EXPECT_STREQ("Print 2", m_pDoc->GetLineText(1));
    EXPECT_EQ(CPoint(0, 0), m_pView->GetScrollPosition());
    EXPECT_EQ(0, m_pView->GetCaret().column);
    EXPECT_EQ(0, m_pView->GetCaret().line);
    ASSERT_FALSE(m_panes.texts.empty());
    EXPECT_EQ("Line 1, Column 1", m_panes.texts.back());

    ::DeleteFileA((exportPath + ".bas").c_str());
    FileDialogTyping::Answer("Server Script Export", exportPath);
    Command(ID_SCRIPT_EXPORT);
    EXPECT_EQ("Print 1\r\nPrint 2", FileBytes(exportPath + ".bas"));
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(exportPath.c_str()));
    ::DeleteFileA((exportPath + ".bas").c_str());
    ::DeleteFileA(importPath.c_str());
}

std::string StoredScriptOf(CPProcessScript* step)
{
    const ENeoBlob& blob = step->GetScriptText();
    return std::string((const char*)blob.getBlob(), blob.getLength());
}

// A script longer than the engine runs, as stored (lines joined by LF), is
// refused with that reason: its import keeps the window's script, and its
// save stores nothing and leaves the window modified and open, also when
// the save is the close's Yes. A script of the engine's length is imported
// and saved.
TEST_F(ScriptWindowTest, AScriptTooLongToRunIsNeitherImportedNorSaved)
{
    // Comment lines of 1000 characters, the last one shorter.
    auto scriptOf = [](size_t length) {
        std::string file;
        size_t left = length;
        for (; left > 1000; left -= 1001)
            file += "'" + std::string(999, 'x') + "\r\n";
        return left ? file + "'" + std::string(left - 1, 'x') : file;
    };
    const size_t kLimit = kEngineMaxScriptLength;
    const std::string kTooLongToImport =
        "The script in the file is too long to run: a script has at most 2097152 characters, and "
        "this one has 2097153.\n\nThe file was not imported.";
    const struct {
        const char* what;
        size_t length;
        std::vector<std::string> refusal;  // empty: imported
    } cases[] = {
        {"one character more than the engine runs", kLimit + 1, {kTooLongToImport}},
        {"the engine's length", kLimit, {}},
    };
    const std::string importPath = TempPath("too_long.bas");
    const std::string stored = StoredScriptOf(m_step);
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        const std::string file = scriptOf(c.length);
        {
            std::ofstream out(importPath, std::ios::binary | std::ios::trunc);
            out << file;
        }
        const int linesBefore = m_pDoc->GetLineCount();
        const int linesOfFile = 1 + (int)std::count(file.begin(), file.end(), '\n');
        std::vector<int> answers(1 + c.refusal.size(), IDOK);
        BoxClicks::Answer(answers);
        FileDialogTyping::Answer("Server Script Import", importPath);
        Command(ID_SCRIPT_IMPORT);
        SettleWindows();
        ASSERT_EQ(answers.size(), BoxClicks::s_texts.size()) << "the warning, and the refusal";
        EXPECT_EQ(c.refusal, std::vector<std::string>(BoxClicks::s_texts.begin() + 1, BoxClicks::s_texts.end()));
        EXPECT_EQ(c.refusal.empty() ? linesOfFile : linesBefore, m_pDoc->GetLineCount());
    }
    ASSERT_TRUE(m_pDoc->IsModified());

    // One character more, typed, and the save refuses; at the engine's
    // length again, it stores.
    const std::string kTooLongToSave =
        "The Server Script \"Nightly - Loop\" is too long to run: a script has at most 2097152 "
        "characters, and this one has 2097153.\n\nIt was not saved.";
    m_pDoc->GetLine(0).text += "x";
    {
        AnsweredBoxes boxes;
        Command(ID_FILE_SAVE);
        EXPECT_EQ(std::vector<std::string>{kTooLongToSave}, boxes.texts);
    }
    EXPECT_TRUE(m_pDoc->IsModified());
    EXPECT_TRUE(stored == StoredScriptOf(m_step)) << "the step keeps its script";
    std::vector<std::string> closing;
    {
        AnsweredBoxes boxes(IDYES);
        m_pDoc->OnCloseDocument();
        closing = boxes.texts;
    }
    const bool kept = ::IsWindow(m_pFrame->m_hWnd);
    if (!kept)
        m_pDoc = NULL;  // closed: nothing for TearDown to close
    EXPECT_EQ((std::vector<std::string>{"Save changes to Nightly - Loop", kTooLongToSave}), closing);
    ASSERT_TRUE(kept) << "the refused save keeps the window";
    EXPECT_TRUE(stored == StoredScriptOf(m_step)) << "the step keeps its script";
    CString& first = m_pDoc->GetLine(0).text;
    first = first.Left(first.GetLength() - 1);
    {
        AnsweredBoxes boxes;
        Command(ID_FILE_SAVE);
        EXPECT_EQ(std::vector<std::string>{}, boxes.texts);
    }
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_EQ(kLimit + 2, StoredScriptOf(m_step).size());
    ::DeleteFileA(importPath.c_str());
}

// A file whose lines are too long for the editor, imported through the
// notice: each long line becomes lines the engine reads as that line, and
// the script runs as the file's does; the notice names each such line and
// how it goes on. A string that an arithmetic operator takes, also from a
// line before or after, is not cut, since & binds looser; a number before
// Rem makes the rest a comment, as the engine reads it. A line with no place
// to cut within the editor's length is refused, and the script stays as it
// was.
TEST_F(ScriptWindowTest, LongLinesImportedRunAsTheFilesLines)
{
    const std::string kZeros(900, '0');
    const std::string kWords = [] {
        std::string words;
        for (int i = 0; i < 300; ++i)
            words += " aaaaaa";
        return words;
    }();
    const std::string kSum = "x = 1" + [] {
        std::string terms;
        for (int i = 0; i < 400; ++i)
            terms += " + 1";
        return terms;
    }();
    const std::string kNoBlank = "x=1" + [] {
        std::string terms;
        for (int i = 0; i < 600; ++i)
            terms += "+1";
        return terms;
    }();
    const struct {
        const char* what;
        std::string line2;  // between "Print 1" and "Print 3"
        const char* said;   // in the notice
        std::vector<std::string> output;  // empty: refused
    } cases[] = {
        {"a comment", "' " + std::string(2000, 'x'), "Line 2: its comment goes on as a comment (').", {"1", "3"}},
        {"a Rem comment", "Print 2 : Rem " + std::string(2000, 'x'), "Line 2: its comment goes on as a comment",
         {"1", "2", "3"}},
        {"a string", "Print \"" + std::string(1500, 'y') + "\"",
         "Line 2: a string is closed and joined to its rest (\" & _).", {"1", std::string(1500, 'y'), "3"}},
        {"a string of doubled quotes", "Print \"" + std::string(1300, '"') + "\"", "Line 2: a string is closed",
         {"1", std::string(650, '"'), "3"}},
        {"a statement", kSum + " : Print x", "Line 2: the statement goes on after a line continuation (_).",
         {"1", "401", "3"}},
        {"code without a blank", kNoBlank, "Line 2 of the file is longer than 1023 characters", {}},
        {"a string added to a number", "Print 2 : n =" + std::string(200, ' ') + "\"" + kZeros + "\" + 5 : Print n",
         "Line 2: the statement goes on after a line continuation (_).", {"1", "2", "5", "3"}},
        {"a string taken from a number on the line before", "n = 5 - _\r\n" + std::string(200, ' ') + "\"" +
         kZeros + "\" : Print n", "Line 3: the statement goes on", {"1", "5", "3"}},
        {"a string added to a number on the line after", std::string(200, ' ') + "n = \"" + kZeros +
         "\" _\r\n+ 5 : Print n", "Line 2: the statement goes on", {"1", "5", "3"}},
        {"a string operand longer than the editor's lines", "n = \"" + kZeros + kZeros + "\" * 1",
         "Line 2 of the file is longer than 1023 characters", {}},
        {"a comment after a hexadecimal number", "Print 2 : x = &H1Rem" + kWords,
         "Line 2: its comment goes on as a comment", {"1", "2", "3"}},
        {"a comment after a number with an exponent", "Print 2 : x = 1E5Rem" + kWords,
         "Line 2: its comment goes on as a comment", {"1", "2", "3"}},
    };
    const std::string importPath = TempPath("wrapped.bas");
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        {
            std::ofstream out(importPath, std::ios::binary | std::ios::trunc);
            out << "Print 1\r\n" << c.line2 << "\r\nPrint 3";
        }
        std::vector<std::string> before;
        for (int line = 0; line < m_pDoc->GetLineCount(); ++line)
            before.push_back(m_pDoc->GetLineText(line));
        BoxClicks::Answer({IDOK, IDOK});
        FileDialogTyping::Answer("Server Script Import", importPath);
        Command(ID_SCRIPT_IMPORT);
        SettleWindows();
        ASSERT_EQ(2u, BoxClicks::s_texts.size()) << "the warning and the notice";
        EXPECT_NE(std::string::npos, BoxClicks::s_texts[1].find(c.said)) << BoxClicks::s_texts[1];
        std::vector<std::string> lines;
        for (int line = 0; line < m_pDoc->GetLineCount(); ++line) {
            lines.push_back(m_pDoc->GetLineText(line));
            EXPECT_LT(lines.back().size(), 1024u) << "line " << line + 1;
        }
        if (c.output.empty()) {
            EXPECT_EQ(before, lines) << "refused";
            continue;
        }
        ASSERT_GT(lines.size(), 3u) << "wrapped";
        EXPECT_EQ("Print 1", lines.front());
        EXPECT_EQ("Print 3", lines.back());
        Command(ID_SCRIPT_CLEAR_OUTPUT);
        AnsweredBoxes compileErrors;
        ASSERT_TRUE(RunUntilStopped());
        EXPECT_EQ(std::vector<std::string>{}, compileErrors.texts);
        EXPECT_EQ(c.output, Output());
        EXPECT_EQ(EngineOutputOf("Print 1\r\n" + c.line2 + "\r\nPrint 3"), Output()) << "as the file runs";
    }
    ::DeleteFileA(importPath.c_str());
}

}  // namespace
