// The DLL's operations: the table of engines and the calls into them.
#include "interpreter.h"

#include <string.h>

#include <map>
#include <memory>
#include <string>

namespace
{

using script::Interpreter;

// Per-handle state: the host's call-backs, the script text, the program compiled from it and the
// interpreter built on that program, plus the COM state of the thread that compiled it.
struct Engine {
    EngineHandle handle;
    EngineMessageCallback onMessage = nullptr;
    EngineYieldCallback onYield = nullptr;
    EngineExtensionCallback onExtension = nullptr;
    std::string source;
    bool hasSource = false;
    std::unique_ptr<script::Program> program;
    std::unique_ptr<Interpreter> interpreter;
    // COM is entered once per engine, on the thread of its first successful compile; comThread
    // lets the destructor undo it only on that same thread.
    bool comInitialised = false;
    DWORD comThread = 0;
    bool busy = false;  // inside a run or step: no reentry

    // The interpreter goes first because it was built on program.get(); its own destructor stops a
    // paused script, which unwinds script code that still reads the program.
    ~Engine()
    {
        interpreter.reset();
        program.reset();
        if (comInitialised && comThread == GetCurrentThreadId())
            CoUninitialize();
    }
};

// The table of engines. Its lock guards the table only; an engine is used
// by one thread at a time.
CRITICAL_SECTION gTableLock;
// Created at process attach. The values are shared_ptr, so an engine that Find has returned
// outlives EngineDestroy erasing it from the table.
std::map<EngineHandle, std::shared_ptr<Engine>>* gEngines;
// Incremented under the table lock, so handles are unique and never reused; starting from zero,
// the first handle is 1.
EngineHandle gLastHandle;

struct TableLock {
    TableLock() { EnterCriticalSection(&gTableLock); }
    ~TableLock() { LeaveCriticalSection(&gTableLock); }
};

// Looks the handle up under the lock and returns a shared copy, or null when it is unknown; the
// caller uses the engine after the lock is released.
std::shared_ptr<Engine> Find(EngineHandle handle)
{
    TableLock lock;
    auto found = gEngines->find(handle);
    return found == gEngines->end() ? nullptr : found->second;
}

// Stores one call-back through a member pointer. It reaches the interpreter only at the next run
// or step, when Execute copies all three, so a call-back set between two steps applies to the next
// one.
template <class Callback>
long SetCallback(EngineHandle context, Callback Engine::*member, Callback callback)
{
    std::shared_ptr<Engine> engine = Find(context);
    if (!engine)
        return kEngineBadContext;
    (*engine).*member = callback;
    return kEngineOK;
}

// Calls the step or run of a compiled engine.
long Execute(EngineHandle context, Interpreter::StepMode mode, long* line)
{
    std::shared_ptr<Engine> engine = Find(context);
    if (!engine)
        return kEngineBadContext;
    if (!engine->interpreter || engine->busy)
        return kEngineBadState;
    Interpreter& in = *engine->interpreter;
    in.onMessage = engine->onMessage;
    in.onYield = engine->onYield;
    in.onExtension = engine->onExtension;
    // Busy for the whole Resume, so a call-back that calls run, step, SetScript or Compile on the
    // same engine gets kEngineBadState instead of re-entering it.
    engine->busy = true;
    long result = in.Resume(mode, line);
    engine->busy = false;
    return result;
}

}  // namespace

BOOL WINAPI DllMain(HINSTANCE, DWORD reason, void*)
{
    // Only process attach does work: the table and its lock are created here, and nothing is torn
    // down on detach.
    if (reason == DLL_PROCESS_ATTACH) {
        InitializeCriticalSection(&gTableLock);
        gEngines = new std::map<EngineHandle, std::shared_ptr<Engine>>;
    }
    return TRUE;
}

extern "C" {

long __stdcall EngineCreate(const char*, long, HWND, EngineHandle* context)
{
    if (!context)
        return kEngineBadState;
    std::shared_ptr<Engine> engine(new Engine);
    TableLock lock;
    engine->handle = ++gLastHandle;
    (*gEngines)[engine->handle] = engine;
    *context = engine->handle;
    return kEngineOK;
}

long __stdcall EngineSetMessageCallback(EngineHandle context, EngineMessageCallback callback)
{
    return SetCallback(context, &Engine::onMessage, callback);
}

long __stdcall EngineSetYieldCallback(EngineHandle context, EngineYieldCallback callback)
{
    return SetCallback(context, &Engine::onYield, callback);
}

long __stdcall EngineSetExtensionCallback(EngineHandle context, EngineExtensionCallback callback)
{
    return SetCallback(context, &Engine::onExtension, callback);
}

long __stdcall EngineSetScript(EngineHandle context, const char* text)
{
    std::shared_ptr<Engine> engine = Find(context);
    if (!engine)
        return kEngineBadContext;
    if (!text || engine->busy)
        return kEngineBadState;
    // A text that would compile for seconds, out of reach of the yield
    // call-back, is refused; the text set before it is dropped too.
    if (strnlen(text, kEngineMaxScriptLength + 1) > (size_t)kEngineMaxScriptLength) {
        // Reached when strnlen, which reads at most max + 1 characters, finds more than the
        // maximum: with a limit of 100, a 101-character text gives 101 > 100 and is refused.
        engine->source = std::string();
        engine->hasSource = false;
        script::ReportMessage(engine->onMessage, context, kMessageGeneral,
                              "The script is too long: a script has at most " +
                                  std::to_string(kEngineMaxScriptLength) + " characters",
                              0, 0);
        return kEngineBufferFull;
    }
    engine->source = text;
    engine->hasSource = true;
    return kEngineOK;
}

long __stdcall EngineCompile(EngineHandle context)
{
    std::shared_ptr<Engine> engine = Find(context);
    if (!engine)
        return kEngineBadContext;
    if (!engine->hasSource || engine->busy)
        return kEngineBadState;
    // The interpreter is dropped before the program it points into, and both before compiling, so
    // a failed compile leaves no interpreter and a later run or step returns kEngineBadState.
    engine->interpreter.reset();
    engine->program.reset();
    try {
        engine->program = script::Compile(engine->source);
    } catch (script::CompileError& error) {
        script::ReportMessage(engine->onMessage, context, kMessageCompileError,
                              "Compile error: " + error.text, error.line, 0);
        return kEngineSyntaxError;
    } catch (std::bad_alloc&) {
        return kEngineBufferFull;
    }
    if (!engine->comInitialised) {
        HRESULT hr = CoInitializeEx(NULL, COINIT_APARTMENTTHREADED);
        // S_FALSE (COM already entered on this thread) still needs a matching CoUninitialize, so
        // both results count; any failure leaves comInitialised false and no uninitialise follows.
        engine->comInitialised = hr == S_OK || hr == S_FALSE;
        engine->comThread = GetCurrentThreadId();
    }
    engine->interpreter.reset(new Interpreter(context, engine->program.get()));
    return kEngineOK;
}

long __stdcall EngineRun(EngineHandle context)
{
    return Execute(context, Interpreter::kRunMode, nullptr);
}

long __stdcall EngineStepInto(EngineHandle context, long* secondResult, long* line)
{
    // The second result is always 0; the step's outcome is in the return value and in *line.
    if (secondResult)
        *secondResult = 0;
    return Execute(context, Interpreter::kStepInto, line);
}

long __stdcall EngineStepOver(EngineHandle context, long* secondResult, long* line)
{
    if (secondResult)
        *secondResult = 0;
    return Execute(context, Interpreter::kStepOver, line);
}

long __stdcall EngineGetVariable(EngineHandle context, const char* name, char* buffer, long size)
{
    std::shared_ptr<Engine> engine = Find(context);
    if (!engine)
        return kEngineBadContext;
    if (!name || !buffer || size <= 0)
        return kEngineBadState;
    std::string text;
    // An unknown name, or any name before the first successful compile, reads as
    // kEngineVariableNotDefined.
    if (!engine->interpreter || !engine->interpreter->GetVariable(name, &text))
        return kEngineVariableNotDefined;
    // Copies at most size - 1 characters and always terminates: with size 4, "hello" becomes "hel"
    // and a terminator, while "hi" is copied whole.
    size_t copied = text.size() < (size_t)size ? text.size() : (size_t)size - 1;
    memcpy(buffer, text.data(), copied);
    buffer[copied] = '\0';
    return kEngineOK;
}

long __stdcall EngineDestroy(EngineHandle context)
{
    // The table's reference is taken out under the lock and released only when this function
    // returns, so the engine's destructor, which may unwind a paused script, never runs inside the
    // table lock.
    std::shared_ptr<Engine> engine;
    {
        TableLock lock;
        auto found = gEngines->find(context);
        if (found == gEngines->end())
            return kEngineBadContext;
        engine = found->second;
        gEngines->erase(found);
    }
    // A paused script unwinds here; a busy one (destroyed from its own
    // call-back) is released when its call returns.
    return kEngineOK;
}

long __stdcall EngineSetOption(EngineHandle context, long, long)
{
    return Find(context) ? kEngineOK : kEngineBadContext;
}

}  // extern "C"
