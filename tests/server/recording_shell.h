// A service shell that records its status reports and calls instead of
// talking to the service control manager, and an event log that records
// entries.
#ifndef TESTS_SERVER_RECORDING_SHELL_H
#define TESTS_SERVER_RECORDING_SHELL_H

#include <service/service_shell.h>

#include <oscalls/oscalls.h>

#include "status_names.h"

#include <string>
#include <vector>

// One event-log entry as the sink received it: its type and its own copy of the text.
struct RecordedEntry {
    WORD type;
    std::string text;
};

class RecordingSink : public EventLogCalls {
public:
    // The first argument is ignored; each report is appended to entries in arrival order.
    virtual void Report(const char*, WORD type, const char* text)
    {
        entries.push_back({type, text});
    }
    std::vector<RecordedEntry> entries;

private:
    // Declared after entries, so it is built from this object once entries already exists and is
    // destroyed before it.
    ScopedStandIn<EventLogCalls> m_installed{*this};
};

extern const ServiceConstants kTestConstants;

class RecordingShell : public ServiceShell {
public:
    explicit RecordingShell(ServiceWorkerProc worker = NULL)
        : ServiceShell(kTestConstants, worker, 7, 5000)
    {
    }
    virtual BOOL ReportStatus(DWORD state, DWORD, DWORD checkPoint, DWORD, DWORD)
    {
        // Keeps only the state name and checkpoint, e.g. "report <state>/3", and always returns
        // TRUE.
        calls.push_back("report " + ServiceStateName(state) + "/" + std::to_string(checkPoint));
        return TRUE;
    }
    virtual BOOL OnInit()
    {
        calls.push_back("init");
        // When initResult is FALSE the && skips ServiceShell::OnInit entirely and init fails.
        return initResult && ServiceShell::OnInit();
    }
    virtual void OnStop()
    {
        calls.push_back("stop");
        ServiceShell::OnStop();
    }
    virtual void OnShutdown()
    {
        calls.push_back("shutdown");
        ServiceShell::OnShutdown();
    }
    // These overrides only record the call; unlike stop and shutdown they never reach
    // ServiceShell.
    virtual void SaveBeforeShutdown() { calls.push_back("save"); }
    virtual void OnPause() { calls.push_back("pause"); }
    virtual void OnContinue() { calls.push_back("continue"); }
    virtual void OnControl(DWORD code) { calls.push_back("control " + std::to_string(code)); }
    virtual void SignalStop()
    {
        calls.push_back("signal");
        ServiceShell::SignalStop();
    }
    // Puts the shell where a started service is.
    void MakeRunning(BOOL paused)
    {
        // Running and paused flags are set before the state value.
        SetRunning(TRUE);
        SetPaused(paused);
        SetState(paused ? SERVICE_PAUSED : SERVICE_RUNNING);
    }

    const CStringArray& Arguments() const { return m_arguments; }

    BOOL initResult = TRUE;
    // Names of every recorded call, in call order, for tests to compare.
    std::vector<std::string> calls;
};

#endif
