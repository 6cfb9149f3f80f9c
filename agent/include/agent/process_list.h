// ProcessListManager: every running or finished-but-unreturned step with the
// database thread that runs it, the handles that name steps to servers, and
// the links back to the servers (one per host, dropped once its host has no
// step left).
//
// Lock rule: used on database threads or under a ThreadMediatorGuard, so
// gNeoCritical serialises it; remote calls through links run with it
// released; HandedOut may be read on any thread. A step handle is never 0
// and never handed out twice, also not by a later agent process on this
// computer (service/step_handles.h says how far that holds).
#ifndef AGENT_PROCESS_LIST_H
#define AGENT_PROCESS_LIST_H

#include <agent/server_link.h>
#include <service/step_handles.h>

#include <model/steps.h>

#include <map>
#include <memory>
#include <string>
#include <vector>

// The links back to the servers, by host name.
typedef std::map<std::string, std::shared_ptr<ServerLink>> ServerLinkMap;

class ProcessListManager
{
public:
    ProcessListManager();
    ~ProcessListManager();
    ProcessListManager(const ProcessListManager&) = delete;
    ProcessListManager& operator=(const ProcessListManager&) = delete;

    // Starts the step on a database thread of its own and keeps a reference
    // to it; its handle, or 0 when the list is stopping.
    long Add(CPProcessBase* step);
    // The mapped step with this handle, or NULL.
    CPProcessBase* FindStep(long handle) const;
    int Count() const { return (int)m_steps.size(); }
    // The handles this process has handed out so far.
    StepHandles HandedOut() const { return {m_handles.first, m_handles.count}; }
    // Kills the running step `handle`, unmaps it and drops its host's link
    // when that was the host's last step. A step that has ended is left to
    // go back to its server: nothing of it runs, and its result is the truth
    // of the run that started it (the server logs it against that run only).
    // Nothing for a handle no step has (any more).
    void CancelStep(long handle);
    // CancelStep for every step of a host, but those that the host's server
    // process `kept` handed over (0: none is kept); drops the host's link
    // when no step of the host is left. The steps are found first and
    // cancelled by handle: each cancel waits for its step's thread with the
    // lock released, and meanwhile steps may end, go and come.
    void CancelServerSteps(const char* host, long kept = 0);
    // The handles of the steps of a host that the list holds: running, or
    // ended and not yet returned.
    std::vector<long> HeldSteps(const char* host) const;
    // Unmaps a step that has been returned.
    void Remove(CPProcessBase* step);
    BOOL IsStopping() const { return m_stopping; }
    // Kills every step, waits (bounded) for their threads and drops every
    // link.
    void Stop();

    // The bound link to a host, binding a new one when there is none: 0, or
    // the bind's code.
    long BindServerLink(const char* host);
    // The host's link, shared so that it outlives a drop during a call; NULL
    // when there is none.
    std::shared_ptr<ServerLink> FindServerLink(const char* host) const;
    int ServerLinkCount() const { return (int)m_serverLinks.size(); }

    // How long a stop or cancel waits for a step's thread to end.
    static constexpr DWORD kThreadEndWait = 2000;

private:
    struct Entry {
        CPProcessBase* step;  // referenced
        CNeoThreadMFC* thread;
    };
    typedef std::map<long, Entry>::iterator Iterator;

    static UINT StepThreadProc(void* data);
    Iterator Find(CPProcessBase* step);
    // TRUE once the step has ended and waits in the completed queue.
    BOOL HasEnded(CPProcessBase* step) const;
    // Kills the step and unmaps it.
    void KillStep(Iterator entry);
    // Kills the step `handle` and unmaps it, unless it has ended or is gone.
    void KillRunningStep(long handle);
    // Takes a step out of the map: waits (bounded) for its thread and lets
    // the step go.
    void Unmap(Iterator entry);
    BOOL HostHasSteps(const CString& host) const;
    void DropServerLinkIfIdle(const CString& host);

    std::map<long, Entry> m_steps;
    StepHandles m_handles;  // its count grows once the handle is mapped
    ServerLinkMap m_serverLinks;
    volatile BOOL m_stopping;
};

// The agent's one ProcessListManager while it runs (NULL before and after).
extern ProcessListManager* gProcessList;

#endif
