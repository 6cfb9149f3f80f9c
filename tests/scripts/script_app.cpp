// The application object of the script window's tests, and the answered
// message boxes.
#include "script_fixture.h"

#include <gui_test_app.h>

#include <stdio.h>

namespace
{
GuiTestApp g_app("Vantorel Script Tests");
AnsweredBoxes* g_pBoxes = NULL;
int g_nAnswer = IDOK;
std::vector<std::string>* g_pPrinted = NULL;

// Engine message call-back: keeps output messages that have text, and only while EngineOutputOf
// points g_pPrinted at its vector.
long __stdcall Printed(const EngineMessage* message)
{
    if (g_pPrinted && message->kind == kMessageOutput && message->text)
        g_pPrinted->push_back(message->text);
    return 0;
}

// Message box handler that AnsweredBoxes installs: records the box's text and returns the set
// answer without showing a box.
int Answer(LPCTSTR lpszText, UINT)
{
    if (g_pBoxes)
        g_pBoxes->texts.push_back(lpszText);
    return g_nAnswer;
}
}  // namespace

// Keeps the previous handler so that the destructor can restore it.
AnsweredBoxes::AnsweredBoxes(int answer) : m_pfnOld(AfxSetMessageBoxHandler(Answer))
{
    g_pBoxes = this;
    g_nAnswer = answer;
}

AnsweredBoxes::~AnsweredBoxes()
{
    AfxSetMessageBoxHandler(m_pfnOld);
    g_pBoxes = NULL;
}

std::vector<std::string> EngineOutputOf(const std::string& text)
{
    const ScriptEngineLibrary& engine = ScriptEngine();
    std::vector<std::string> printed;
    EngineHandle context = 0;
    // Without a loaded engine the result is kEngineBadState, so the output is only the failure
    // line.
    long result = engine.Loaded() ? engine.create("Server Script", 0, NULL, &context) : kEngineBadState;
    if (result == kEngineOK) {
        g_pPrinted = &printed;
        result = engine.setMessage(context, Printed);
        if (result == kEngineOK)
            result = engine.setScript(context, text.c_str());
        if (result == kEngineOK)
            result = engine.compile(context);
        if (result == kEngineOK)
            result = engine.run(context);
        engine.destroy(context);
        // Cleared after destroy so that later messages are not collected into a vector that no
        // longer exists.
        g_pPrinted = NULL;
    }
    // The first failing step skips the rest, and its code is appended after any printed lines. For
    // example, a result of 5 gives "failed: 0x5".
    if (result != kEngineOK) {
        char line[32];
        sprintf(line, "failed: 0x%lx", (unsigned long)result);
        printed.push_back(line);
    }
    return printed;
}
