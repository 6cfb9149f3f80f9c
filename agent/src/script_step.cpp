// Script steps: the agent's members of CPProcessScript, which run a step's
// script on Enable40.dll (model/script_engine.h).
#include <model/steps.h>

#include <model/script_engine.h>

namespace
{

double SecondsSince(const LARGE_INTEGER& start)
{
    LARGE_INTEGER now, frequency;
    QueryPerformanceCounter(&now);
    QueryPerformanceFrequency(&frequency);
    return (double)(now.QuadPart - start.QuadPart) / (double)frequency.QuadPart;
}

}  // namespace

long CPProcessScript::Start()
{
    // Start and Kill run under the database lock (the script alone runs with
    // it released): a cancel that came before this thread ran is seen here,
    // one that came while the script ran is seen before the step would be
    // completed, and the step ends once, cancelled or completed.
    if (m_killed)
        return 0;
    SetRunState(kStepRunning);
    m_terminationCode = GetExitCode();
    if (!HasSoundLimits() || !CheckStartMemory() || !LogonAndImpersonate(1)) {
        Complete();
        return 0;
    }
    CreateCaptureFiles();
    Run();
    // A script that ends by itself decides the exit code: a run-time error
    // after SetExitCode keeps the value set. One ended by its limit or a
    // kill ends with the termination code, as a killed process does. The
    // message's last line names the code.
    SetExitCode(m_aborted ? m_terminationCode : (unsigned long)m_exitCodeValue);
    AppendServerMessage("");
    CollectOutput();
    CloseCaptureFiles();
    LogonAndImpersonate(0);
    // A step cancelled from outside is not returned.
    if (!m_killed)
        Complete();
    return 1;
}

long CPProcessScript::Kill()
{
    InterlockedExchange(&m_killed, 1);
    return 0;
}

BOOL CPProcessScript::CheckStartMemory()
{
    return HasStartMemory(
        "Constraint violated, server script didn't start!\r\nAvailable memory is less than %u "
        "kilobytes");
}

long CPProcessScript::CheckConstraints()
{
    // The limit's line names the code the script then ends with.
    SetExitCode(m_terminationCode);
    if (DurationExceeded((ULONGLONG)SecondsSince(m_started)))
        return 0;
    SetExitCode((unsigned long)m_exitCodeValue);
    return 1;
}

long CPProcessScript::Run()
{
    // While the script runs the step's exit code is the script's, taken
    // again before each line of the server message: each line names the
    // code the script holds as it is written.
    SetExitCode((unsigned long)m_exitCodeValue);
    m_aborted = FALSE;
    m_engine = 0;
    const ScriptEngineLibrary& engine = ScriptEngine();
    if (!engine.Loaded()) {
        AppendServerMessage("The script engine Enable40.dll could not be loaded.");
        return 0;
    }
    if (engine.create(NULL, 0, NULL, &m_engine) != kEngineOK) {
        m_engine = 0;
        return 0;
    }
    ScriptEngineMap::Add(m_engine, this);
    CString script = GetScript();
    // The script may wait long inside a call (an automation object talking
    // to a slow peer): it runs with the library lock released, so that the
    // agent's procedures and other steps go on meanwhile. The call-backs
    // take the lock back while they touch the step.
    CNeoCriticalRelease release;
    bool ran = engine.setMessage(m_engine, OutputCallback) == kEngineOK &&
               engine.setYield(m_engine, YieldCallback) == kEngineOK &&
               engine.setExtension(m_engine, ExtensionCallback) == kEngineOK &&
               !script.IsEmpty() && engine.setScript(m_engine, script) == kEngineOK &&
               engine.compile(m_engine) == kEngineOK;
    if (ran) {
        QueryPerformanceCounter(&m_started);
        ran = engine.run(m_engine) == kEngineOK;
    }
    ScriptEngineMap::Remove(m_engine);
    engine.destroy(m_engine);
    m_engine = 0;
    return ran ? 1 : 0;
}

void CPProcessScript::OnOutput(const EngineMessage* record)
{
    switch (record->kind) {
    case kMessageOutput: {
        HANDLE output = GetCaptureWriteHandle(kStdOutCapture);
        if (!output || !record->text)
            return;
        CString line = CString(record->text) + "\r\n";
        DWORD written = 0;
        WriteFile(output, (LPCTSTR)line, (DWORD)line.GetLength(), &written, NULL);
        return;
    }
    case kMessageGeneral:
    case kMessageCompileError:
    case kMessageRuntimeError: {
        CString text;
        text.Format("\r\n%s", record->errorText ? record->errorText : "");
        SetExitCode((unsigned long)m_exitCodeValue);
        AppendServerMessage(text);
        return;
    }
    default:
        return;
    }
}

long CPProcessScript::OnYield()
{
    if (CheckConstraints() && !m_killed)
        return 0;
    m_aborted = TRUE;
    return 1;
}

long __stdcall CPProcessScript::OutputCallback(const EngineMessage* record)
{
    if (CPProcessScript* step = ScriptEngineMap::Find(record->context)) {
        CNeoLock lock;
        step->OnOutput(record);
    }
    return 0;
}

long __stdcall CPProcessScript::YieldCallback(EngineHandle engine)
{
    CPProcessScript* step = ScriptEngineMap::Find(engine);
    if (!step)
        return 0;
    CNeoLock lock;
    return step->OnYield();
}
