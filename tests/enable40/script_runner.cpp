/*
 * Runs scripts on one Enable40 engine per ScriptRunner and records what the engine reports back.
 * The constructor creates the engine and files the runner in a process-wide map keyed by its
 * handle, because the static message and yield callbacks receive only that handle. Compile must
 * come before Run. During a run, OnMessage stores each message, and OnYield counts yields, tracks
 * the longest gap between them and returns 1 to stop the script. Output, Errors and FirstErrorText
 * read the stored messages afterwards.
 */
#include "script_runner.h"

#include <stdio.h>

#include <algorithm>
#include <map>
#include <mutex>

namespace
{

std::mutex gRunnersLock;
// Every lookup, insert and erase takes gRunnersLock.
std::map<EngineHandle, ScriptRunner*> gRunners;

// Gives null for a handle with no runner, so a callback for an unknown engine does nothing.
ScriptRunner* RunnerOf(EngineHandle handle)
{
    std::lock_guard<std::mutex> lock(gRunnersLock);
    auto found = gRunners.find(handle);
    return found == gRunners.end() ? nullptr : found->second;
}

}  // namespace

ScriptRunner::ScriptRunner() : handle(0)
{
    EngineCreate("Server Script", 0, NULL, &handle);
    {
        std::lock_guard<std::mutex> lock(gRunnersLock);
        // The runner is filed before the callbacks are set, so the first callback already finds
        // it.
        gRunners[handle] = this;
    }
    EngineSetMessageCallback(handle, OnMessage);
    EngineSetYieldCallback(handle, OnYield);
}

ScriptRunner::~ScriptRunner()
{
    // The engine is destroyed before its entry is erased, so any callback during EngineDestroy
    // still finds this runner.
    EngineDestroy(handle);
    std::lock_guard<std::mutex> lock(gRunnersLock);
    gRunners.erase(handle);
}

long ScriptRunner::Compile(const std::string& source)
{
    long result = EngineSetScript(handle, source.c_str());
    // A nonzero result from EngineSetScript is returned as is, and the script is not compiled.
    return result ? result : EngineCompile(handle);
}

long ScriptRunner::Run()
{
    longestYieldGap = 0;
    // Starting the clock here makes the first gap run from the start of the run to the first
    // yield.
    m_lastYieldAt = GetTickCount();
    long result = EngineRun(handle);
    // Closes the last gap, from the final yield to the end of the run.
    NoteYieldGap();
    return result;
}

void ScriptRunner::NoteYieldGap()
{
    DWORD now = GetTickCount();
    // DWORD subtraction stays correct across a GetTickCount wrap: last 0xFFFFFFF0 and now 0x10
    // give 0x20.
    longestYieldGap = std::max(longestYieldGap, now - m_lastYieldAt);
    m_lastYieldAt = now;
}

long ScriptRunner::CompileAndRun(const std::string& source)
{
    long result = Compile(source);
    return result ? result : Run();
}

std::string ScriptRunner::Output() const
{
    std::string text;
    for (const RecordedMessage& m : messages)
        if (m.kind == kMessageOutput)
            text += (text.empty() ? "" : "|") + m.text;
    return text;
}

std::string ScriptRunner::Errors() const
{
    std::string text;
    for (const RecordedMessage& m : messages)
        if (m.kind != kMessageOutput)
            text += (text.empty() ? "" : "|") + std::to_string(m.kind) + ":" +
                    std::to_string(m.line);
    return text;
}

std::string ScriptRunner::FirstErrorText() const
{
    for (const RecordedMessage& m : messages)
        if (m.kind != kMessageOutput)
            return m.text;
    return "";
}

long __stdcall ScriptRunner::OnMessage(const EngineMessage* message)
{
    if (ScriptRunner* runner = RunnerOf(message->context)) {
        // A null text is stored as an empty string.
        const char* text = message->kind == kMessageOutput ? message->text : message->errorText;
        runner->messages.push_back(RecordedMessage{message->kind, message->line, text ? text : ""});
        // Only the flag is set here; the script stops when OnYield next returns 1.
        if (message->kind == kMessageOutput && !runner->abortAfterOutput.empty() &&
            runner->messages.back().text == runner->abortAfterOutput) {
            runner->abortedAt = GetTickCount();
            runner->abort = true;
        }
    }
    return 0;
}

long __stdcall ScriptRunner::OnYield(EngineHandle context)
{
    ScriptRunner* runner = RunnerOf(context);
    if (!runner)
        return 0;
    ++runner->yields;
    runner->NoteYieldGap();
    // With yieldLimit 3, yields 1 to 3 return 0 and the fourth returns 1.
    bool spent = runner->yieldLimit > 0 && runner->yields > runner->yieldLimit;
    return runner->abort || spent ? 1 : 0;
}

std::string ResultName(long result)
{
    static const struct {
        long result;
        const char* name;
    } names[] = {
        {kEngineOK, "kEngineOK"},
        {kEngineBadContext, "kEngineBadContext"},
        {kEngineBadState, "kEngineBadState"},
        {kEngineBufferFull, "kEngineBufferFull"},
        {kEngineSyntaxError, "kEngineSyntaxError"},
        {kEngineRuntimeError, "kEngineRuntimeError"},
        {kEngineAborted, "kEngineAborted"},
        {kEngineVariableNotDefined, "kEngineVariableNotDefined"},
    };
    for (const auto& n : names)
        if (n.result == result)
            return n.name;
    // A result with no name is shown as eight hex digits, so 5 gives "0x00000005".
    char text[32];
    snprintf(text, sizeof text, "0x%08lX", (unsigned long)result);
    return text;
}
