// A free run of a loop of 10,000 statements in the script window: the view's
// 1 ms timer executes one statement per tick. Printed beside the rate the
// timer intends (1,000 statements a second) and beside EngineRun of the same
// script, measured in the same run.
#include "bench_clock.h"

#include <scripts/script_window.h>

#include <model/steps.h>

#include <stdio.h>

namespace
{

// The runner stops once per pass (at the assignment), so the loop is
// 10,000 statements as the window steps them.
const char kLoop[] = "Dim x\nFor i = 1 To 9999\n  x = i\nNext";
const double kIntendedPerSecond = 1000.0;

CWinApp g_app(TEXT("Script run bench"));

class BenchDoc : public CScriptDoc
{
public:
    void Use(CPProcessScript* script) { m_pScript = script; }
};

// The statements the loop executes, stepped one by one.
int CountStatements(BenchDoc* pDoc)
{
    int count = 0;
    pDoc->Stop();
    pDoc->StepInto();  // compiles and names the first statement
    while (pDoc->IsPaused() && pDoc->GetContext()) {
        long second = 0, line = 0;
        if (ScriptEngine().stepInto(pDoc->GetContext(), &second, &line) != kEngineOK || line < 0)
            break;
        ++count;
    }
    pDoc->Stop();
    return count + 1;
}

double EngineRunSeconds(const char* text)
{
    const ScriptEngineLibrary& engine = ScriptEngine();
    EngineHandle context = 0;
    engine.create("Server Script", 0, NULL, &context);
    engine.setScript(context, text);
    engine.compile(context);
    double start = Now();
    engine.run(context);
    double seconds = Now() - start;
    engine.destroy(context);
    return seconds;
}

}  // namespace

int main()
{
    OleInitialize(NULL);
    if (!ScriptEngine().Loaded()) {
        printf("Enable40.dll could not be loaded\n");
        return 1;
    }
    CMDIFrameWnd* pMain = new CMDIFrameWnd;
    pMain->LoadFrame(IDR_SCRIPT_TEMPLATE, WS_OVERLAPPEDWINDOW | WS_VISIBLE);
    g_app.m_pMainWnd = pMain;
    CMultiDocTemplate* pTemplate = new CMultiDocTemplate(IDR_SCRIPT_TEMPLATE, RUNTIME_CLASS(CScriptDoc),
                                                         RUNTIME_CLASS(CScriptChildFrame), RUNTIME_CLASS(CScriptView));
    CPProcessScript* script = static_cast<CPProcessScript*>(CPProcessScript::Create());
    std::string stored = std::string(kLoop) + std::string(2, '\0');
    script->SetScriptText(stored.data(), (unsigned long)stored.size());
    BenchDoc* pDoc = new BenchDoc;
    pDoc->Use(script);
    pDoc->LoadText(script);
    pTemplate->AddDocument(pDoc);
    CFrameWnd* pFrame = pTemplate->CreateNewFrame(pDoc, NULL);
    pTemplate->InitialUpdateFrame(pFrame, pDoc);

    int statements = CountStatements(pDoc);

    // The free run: the view's timer ticks while messages are pumped.
    pDoc->Run();
    double start = Now();
    MSG msg;
    while (pDoc->IsRunning() && GetMessage(&msg, NULL, 0, 0)) {
        TranslateMessage(&msg);
        DispatchMessage(&msg);
    }
    double windowSeconds = Now() - start;
    double windowRate = statements / windowSeconds;
    double engineRate = statements / EngineRunSeconds(kLoop);

    printf("free run in the script window: %d statements in %.2f s, %.0f statements/s\n", statements,
           windowSeconds, windowRate);
    printf("anchor, the 1 ms tick the window intends: %.0f statements/s; ratio %.3f\n", kIntendedPerSecond,
           windowRate / kIntendedPerSecond);
    printf("anchor, EngineRun of the same script: %.0f statements/s; ratio %.2e\n", engineRate,
           windowRate / engineRate);

    pDoc->Stop();
    pDoc->OnCloseDocument();
    pMain->DestroyWindow();
    delete pTemplate;
    OleUninitialize();
    return 0;
}
