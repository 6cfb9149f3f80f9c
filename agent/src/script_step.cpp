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

// Adds `line`, when it says something, on a line of its own.
void AddLine(CString& text, const CString& line)
{
    if (!line.IsEmpty())
        text += (text.IsEmpty() ? "" : "\r\n") + line;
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
    m_terminationMessage = GetServerMessage();
    if (!HasSoundLimits() || !CheckStartMemory() || !LogonAndImpersonate(1)) {
        Complete();
        return 0;
    }
    CreateCaptureFiles();
    End(Run());
    CollectOutput();
    CloseCaptureFiles();
    LogonAndImpersonate(0);
    // A step cancelled from outside is not returned.
    if (!m_killed)
        Complete();
    return 1;
}

void CPProcessScript::End(BOOL ranToItsEnd)
{
    // Only a script that ran to its end chose its exit code. The termination
    // message is the server's word for a limit or a kill.
    unsigned long code = m_terminationCode;
    CString how;
    if (m_aborted) {
        how = m_terminationMessage;
    } else if (ranToItsEnd) {
        code = (unsigned long)m_exitCodeValue;
        how.Format("Server script step %s completed successfully.", (LPCTSTR)GetName());
    } else {
        if (m_exitCodeSet)
            code = (unsigned long)m_exitCodeValue;
        how.Format("Server script step %s did not run to its end.", (LPCTSTR)GetName());
    }
    CString exitLine, message;
    exitLine.Format("Exit code: %d", (int)code);
    for (const CString& line : {how, m_said, m_violation, m_runNote, exitLine})
        AddLine(message, line);
    SetExitCode(code);
    SetServerMessage(message);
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
    m_violation = DurationViolation((ULONGLONG)SecondsSince(m_started));
    return m_violation.IsEmpty();
}

long CPProcessScript::Run()
{
    m_aborted = FALSE;
    m_said.Empty();
    m_violation.Empty();
    m_engine = 0;
    const ScriptEngineLibrary& engine = ScriptEngine();
    if (!engine.Loaded()) {
        Say("The script engine Enable40.dll could not be loaded.");
        return 0;
    }
    CString script = GetScript();
    if (script.IsEmpty()) {
        Say("The step holds no script to run.");
        return 0;
    }
    if (engine.create(NULL, 0, NULL, &m_engine) != kEngineOK) {
        m_engine = 0;
        Say("The script engine could not make an engine for the script.");
        return 0;
    }
    ScriptEngineMap::Add(m_engine, this);
    // The script may wait long inside a call (an automation object talking
    // to a slow peer): it runs with the library lock released, so that the
    // agent's procedures and other steps go on meanwhile. The call-backs
    // take the lock back while they touch the step.
    CNeoCriticalRelease release;
    bool ran = engine.setMessage(m_engine, OutputCallback) == kEngineOK &&
               engine.setYield(m_engine, YieldCallback) == kEngineOK &&
               engine.setExtension(m_engine, ExtensionCallback) == kEngineOK &&
               engine.setScript(m_engine, script) == kEngineOK &&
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

void CPProcessScript::Say(const char* text)
{
    AddLine(m_said, text);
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
    case kMessageRuntimeError:
        Say(record->errorText ? record->errorText : "");
        return;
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
