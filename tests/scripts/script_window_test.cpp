// The script window: its panes in the frame, watches added by drops and
// filled when the runner stops, the output of the engine's messages, the
// margin marks, and its picture stopped at a breakpoint.
#include "script_fixture.h"

#include <scripts/script_window.h>

#include <picture.h>

#include <gtest/gtest.h>

#include <string>

namespace
{

const char kLoopScript[] =
    "Dim count\n"                 // 1
    "For i = 1 To 3\n"            // 2
    "  count = count + i\n"       // 3
    "  Print \"count is \" & count\n"  // 4
    "Next\n"                      // 5
    "Print \"done\"";             // 6
const int kLoopBody = 3;

// A CF_TEXT data object with one text, for the watch pane's drops.
class TextData : public IDataObject
{
public:
    explicit TextData(const char* text) : m_text(text) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (riid == IID_IUnknown || riid == IID_IDataObject) {
            *ppv = this;
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP GetData(FORMATETC* format, STGMEDIUM* medium) override
    {
        if (QueryGetData(format) != S_OK)
            return DV_E_FORMATETC;
        HGLOBAL hText = GlobalAlloc(GMEM_MOVEABLE, m_text.size() + 1);
        memcpy(GlobalLock(hText), m_text.c_str(), m_text.size() + 1);
        GlobalUnlock(hText);
        medium->tymed = TYMED_HGLOBAL;
        medium->hGlobal = hText;
        medium->pUnkForRelease = NULL;
        return S_OK;
    }
    STDMETHODIMP GetDataHere(FORMATETC*, STGMEDIUM*) override { return E_NOTIMPL; }
    STDMETHODIMP QueryGetData(FORMATETC* format) override
    {
        return format->cfFormat == CF_TEXT && (format->tymed & TYMED_HGLOBAL) ? S_OK : DV_E_FORMATETC;
    }
    STDMETHODIMP GetCanonicalFormatEtc(FORMATETC*, FORMATETC*) override { return E_NOTIMPL; }
    STDMETHODIMP SetData(FORMATETC*, STGMEDIUM*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP EnumFormatEtc(DWORD, IEnumFORMATETC**) override { return E_NOTIMPL; }
    STDMETHODIMP DAdvise(FORMATETC*, DWORD, IAdviseSink*, DWORD*) override { return E_NOTIMPL; }
    STDMETHODIMP DUnadvise(DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP EnumDAdvise(IEnumSTATDATA**) override { return E_NOTIMPL; }

private:
    std::string m_text;
};

// Drops text onto the watch pane through its registered drop target.
void DropText(CScriptWatchView* pWatch, const char* text)
{
    TextData data(text);
    LPDROPTARGET target = pWatch->GetDropTarget().GetDropTarget();
    CRect rect;
    pWatch->GetWindowRect(&rect);
    POINTL at = {rect.left + 10, rect.top + 30};
    DWORD effect = DROPEFFECT_COPY;
    ASSERT_TRUE(target != NULL);
    target->DragEnter(&data, 0, at, &effect);
    target->DragOver(0, at, &effect);
    EXPECT_EQ((DWORD)DROPEFFECT_COPY, effect);
    target->Drop(&data, 0, at, &effect);
    target->Release();
}

std::vector<std::string> Rows(CListCtrl& list, int column)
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

void Pump()
{
    MSG msg;
    for (int i = 0; i < 50 && PeekMessage(&msg, NULL, 0, 0, PM_REMOVE); ++i) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
}

class ScriptWindowTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        OleInitialize(NULL);
        m_pMain = new CMDIFrameWnd;
        ASSERT_TRUE(m_pMain->LoadFrame(IDR_SCRIPT_TEMPLATE, WS_OVERLAPPEDWINDOW | WS_VISIBLE));
        m_pMain->SetWindowPos(NULL, 10, 10, 640, 480, SWP_NOZORDER);
        AfxGetApp()->m_pMainWnd = m_pMain;
        m_pTemplate = new CMultiDocTemplate(IDR_SCRIPT_TEMPLATE, RUNTIME_CLASS(CScriptDoc),
                                            RUNTIME_CLASS(CScriptChildFrame), RUNTIME_CLASS(CScriptView));
        m_script = static_cast<CPProcessScript*>(CPProcessScript::Create());
        m_pDoc = new ScriptDocProbe;
        m_pDoc->Use(m_script);
        m_pDoc->SetTitle("Loop");
        m_pDoc->SetTitle("Loop");
        SetStoredText(m_script, StoredBytes(kLoopScript));
        m_pDoc->LoadText(m_script);
        m_pTemplate->AddDocument(m_pDoc);
        m_pFrame = (CScriptChildFrame*)m_pTemplate->CreateNewFrame(m_pDoc, NULL);
        ASSERT_TRUE(m_pFrame != NULL);
        m_pTemplate->InitialUpdateFrame(m_pFrame, m_pDoc);
        CTabbedWnd* pTabbed = (CTabbedWnd*)m_pFrame->GetSplitter().GetPane(1, 0);
        m_pView = (CScriptView*)m_pFrame->GetSplitter().GetPane(0, 0);
        m_pWatch = NULL;
        m_pOutput = NULL;
        POSITION pos = m_pDoc->GetFirstViewPosition();
        while (pos) {
            CView* pView = m_pDoc->GetNextView(pos);
            if (CScriptWatchView* w = dynamic_cast<CScriptWatchView*>(pView))
                m_pWatch = w;
            if (CScriptOutputView* o = dynamic_cast<CScriptOutputView*>(pView))
                m_pOutput = o;
        }
        ASSERT_TRUE(pTabbed && m_pWatch && m_pOutput);
        m_pFrame->GetSplitter().SetRowInfo(0, 220, 10);
        m_pFrame->GetSplitter().RecalcLayout();
        Pump();
    }
    void TearDown() override
    {
        m_pDoc->Stop();
        m_pDoc->OnCloseDocument();
        m_pTemplate->RemoveDocument(NULL);
        delete m_pTemplate;
        AfxGetApp()->m_pMainWnd = NULL;
        m_pMain->DestroyWindow();
        m_script->unrefer();
        OleUninitialize();
    }
    void TickUntilStopped()
    {
        for (int i = 0; i < 1000 && m_pDoc->IsRunning() && !m_pDoc->IsPaused(); ++i)
            m_pDoc->OnTimerTick();
    }

    CMDIFrameWnd* m_pMain;
    CMultiDocTemplate* m_pTemplate;
    CPProcessScript* m_script;
    ScriptDocProbe* m_pDoc;
    CScriptChildFrame* m_pFrame;
    CScriptView* m_pView;
    CScriptWatchView* m_pWatch;
    CScriptOutputView* m_pOutput;
};

TEST_F(ScriptWindowTest, DropsAddEachNameOnce)
{
    DropText(m_pWatch, "  count ");
    DropText(m_pWatch, "COUNT");
    DropText(m_pWatch, "i");
    EXPECT_EQ((std::vector<std::string>{"count", "i"}), Rows(m_pWatch->GetListCtrl(), 0));
}

TEST_F(ScriptWindowTest, WatchesShowValuesWhenTheRunnerStops)
{
    DropText(m_pWatch, "count");
    DropText(m_pWatch, "nothing");
    m_pDoc->GetLine(kLoopBody - 1).breakpoint = 1;
    m_pDoc->Run();
    TickUntilStopped();
    ASSERT_TRUE(m_pDoc->IsPaused());
    // Stopped before the body's first run: count is still empty.
    EXPECT_EQ((std::vector<std::string>{"< Empty Variable >", "< Variable not found >"}),
              Rows(m_pWatch->GetListCtrl(), 1));
    m_pDoc->Run();
    TickUntilStopped();
    EXPECT_EQ("1", Rows(m_pWatch->GetListCtrl(), 1)[0]);
    // A free run leaves the values as they were until it stops.
    m_pDoc->GetLine(kLoopBody - 1).breakpoint = 0;
    m_pDoc->Run();
    m_pDoc->OnTimerTick();
    m_pDoc->OnTimerTick();
    EXPECT_EQ("1", Rows(m_pWatch->GetListCtrl(), 1)[0]);
    m_pDoc->Pause();
    EXPECT_NE("1", Rows(m_pWatch->GetListCtrl(), 1)[0]);
}

TEST_F(ScriptWindowTest, OutputShowsPrintedLinesAndErrors)
{
    m_pDoc->Run();
    TickUntilStopped();
    EXPECT_EQ((std::vector<std::string>{"count is 1", "count is 3", "count is 6", "done"}),
              Lines(m_pOutput->GetListBox()));
    m_pDoc->UpdateAllViews(NULL, kHintClearOutput, NULL);
    EXPECT_EQ(0, m_pOutput->GetListBox().GetCount());
    m_pDoc->GetLine(0).text = "If Then";
    {
        AnsweredBoxes boxes;
        m_pDoc->Run();
    }
    std::vector<std::string> lines = Lines(m_pOutput->GetListBox());
    ASSERT_EQ(2u, lines.size());
    EXPECT_EQ("", lines[0]);
    EXPECT_EQ(0u, lines[1].find("### Compilation error: ")) << lines[1];
    EXPECT_NE(std::string::npos, lines[1].find(" on line 1")) << lines[1];
}

TEST_F(ScriptWindowTest, PictureStoppedAtABreakpoint)
{
    DropText(m_pWatch, "count");
    DropText(m_pWatch, "i");
    m_pView->MoveCaret(0, kLoopBody, FALSE);  // line 4: Print
    m_pView->ToggleBreakpoint();
    EXPECT_EQ(1, m_pDoc->GetLine(kLoopBody).breakpoint);
    m_pDoc->Run();
    TickUntilStopped();
    m_pDoc->Run();
    TickUntilStopped();
    ASSERT_TRUE(m_pDoc->IsPaused());
    EXPECT_EQ(kLoopBody + 1, (int)m_pDoc->GetCurrentLine()->lineNumber);
    EXPECT_TRUE(m_pDoc->GetCurrentLine()->current);
    m_pMain->RedrawWindow(NULL, NULL, RDW_INVALIDATE | RDW_UPDATENOW | RDW_ALLCHILDREN | RDW_ERASE);
    Pump();
    Picture picture = Picture::OfWindow(m_pMain->m_hWnd);
    EXPECT_FALSE(picture.SavePng("script_window_breakpoint").empty());
    EXPECT_EQ((std::vector<std::string>{"count is 1", "count is 3"}), Lines(m_pOutput->GetListBox()));
    EXPECT_EQ((std::vector<std::string>{"3", "2"}), Rows(m_pWatch->GetListCtrl(), 1));
}

}  // namespace
