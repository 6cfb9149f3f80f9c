/*
 * Tracks the steps the agent runs and the links it holds to the servers that sent them. Add gives
 * each step a handle and a thread running StepThreadProc. Unmap, reached through Remove, the
 * cancel calls and Stop, takes a step out, waits a bounded time for its thread and drops the
 * list's reference. Server links are keyed by host and unbound once no step of that host is left.
 * Thread waits, Bind and Unbind run inside CNeoCriticalRelease, so the maps can change across
 * them, and m_stopping refuses new steps and links once Stop begins.
 */
#include <agent/process_list.h>

#include <agent/agent_service.h>
#include <agent/completed_queue.h>

#include <objbase.h>
#include <stdio.h>

#include <vector>

ProcessListManager* gProcessList = NULL;

ProcessListManager::ProcessListManager() : m_handles(StepHandles::StartingNow()), m_stopping(FALSE) {}

ProcessListManager::~ProcessListManager()
{
    Stop();
}

long ProcessListManager::Add(CPProcessBase* step)
{
    // A handle of 0 tells the caller that the step was not taken.
    if (m_stopping)
        return 0;
    step->refer();  // the list's reference
    step->refer();  // the thread's, let go when its run ends
    // A step handed over again carries the end of its last run.
    step->SetExitTime(0);
    CNeoThreadMFC* thread;
    {
        CFocusDatabases focus(NULL, NULL);
        thread = new CNeoThreadMFC(NULL, 0, StepThreadProc, step, 0, 0);
    }
    long handle = m_handles.Next();
    m_steps[handle] = Entry{step, thread};
    InterlockedIncrement(&m_handles.count);
    return handle;
}

UINT ProcessListManager::StepThreadProc(void* data)
{
    CPProcessBase* step = static_cast<CPProcessBase*>(data);
    CoInitialize(NULL);
    long result = step->Start();
    CNeoThreadMFC::FThread()->yield();
    CoUninitialize();
    // The step can outlive its removal from the list until this reference goes.
    step->unrefer();
    return (UINT)result;
}

CPProcessBase* ProcessListManager::FindStep(long handle) const
{
    auto entry = m_steps.find(handle);
    return entry == m_steps.end() ? NULL : entry->second.step;
}

ProcessListManager::Iterator ProcessListManager::Find(CPProcessBase* step)
{
    for (Iterator entry = m_steps.begin(); entry != m_steps.end(); ++entry)
        if (entry->second.step == step)
            return entry;
    return m_steps.end();
}

void ProcessListManager::Unmap(Iterator entry)
{
    // Copied first, since the iterator is invalid after the erase.
    Entry taken = entry->second;
    m_steps.erase(entry);
    HANDLE thread = taken.thread->getHandle();
    DWORD ended;
    {
        CNeoCriticalRelease release;
        // The lock is released so that the step's thread, whose Start takes CNeoLock before it
        // ends, can finish.
        ended = WaitForSingleObject(thread, kThreadEndWait);
    }
    // A thread that is still running keeps its object.
    if (ended == WAIT_OBJECT_0)
        delete taken.thread;
    taken.step->unrefer();
}

void ProcessListManager::KillStep(Iterator entry)
{
    entry->second.step->Kill();
    Unmap(entry);
}

BOOL ProcessListManager::HostHasSteps(const CString& host) const
{
    for (const auto& entry : m_steps)
        if (entry.second.step->GetHostName() == host)
            return TRUE;
    return FALSE;
}

void ProcessListManager::DropServerLinkIfIdle(const CString& host)
{
    if (HostHasSteps(host))
        return;
    auto found = m_serverLinks.find((LPCTSTR)host);
    if (found == m_serverLinks.end())
        return;
    // The copy keeps the link alive after the erase, while Unbind runs with the lock released.
    std::shared_ptr<ServerLink> link = found->second;
    m_serverLinks.erase(found);
    CNeoCriticalRelease release;
    link->Unbind();
}

BOOL ProcessListManager::HasEnded(CPProcessBase* step) const
{
    return gCompletedQueue && gCompletedQueue->Holds(step);
}

void ProcessListManager::KillRunningStep(long handle)
{
    Iterator entry = m_steps.find(handle);
    // A step already in the completed queue has ended and is left to be returned, not killed.
    if (entry != m_steps.end() && !HasEnded(entry->second.step))
        KillStep(entry);
}

void ProcessListManager::CancelStep(long handle)
{
    Iterator entry = m_steps.find(handle);
    if (entry == m_steps.end())
        return;
    // The host is read before the kill, since Unmap drops the list's reference to the step.
    CString host = entry->second.step->GetHostName();
    KillRunningStep(handle);
    DropServerLinkIfIdle(host);
}

void ProcessListManager::CancelServerSteps(const char* host, long kept)
{
    // Handles are gathered first because KillRunningStep erases entries, which would break an
    // iteration over the map.
    std::vector<long> handles;
    for (const auto& entry : m_steps) {
        const CPProcessBase* step = entry.second.step;
        // With kept 7, that host's steps of hand-over incarnation 7 are spared and the rest
        // cancelled; with kept 0, all of them are cancelled.
        if (step->GetHostName() == host &&
            !(kept != 0 && step->GetHandOverIncarnation() == kept))
            handles.push_back(entry.first);
    }
    for (long handle : handles)
        KillRunningStep(handle);
    DropServerLinkIfIdle(host);
}

std::vector<long> ProcessListManager::HeldSteps(const char* host) const
{
    std::vector<long> held;
    for (const auto& entry : m_steps)
        if (entry.second.step->GetHostName() == host)
            held.push_back(entry.first);
    return held;
}

void ProcessListManager::Remove(CPProcessBase* step)
{
    Iterator entry = Find(step);
    if (entry == m_steps.end())
        return;
    CString host = step->GetHostName();
    Unmap(entry);
    DropServerLinkIfIdle(host);
}

long ProcessListManager::BindServerLink(const char* host)
{
    // A host that is already bound gets 0, the same result as a fresh bind.
    if (m_serverLinks.count(host))
        return 0;
    std::shared_ptr<ServerLink> link(new ServerLink(host));
    long bound;
    {
        CNeoCriticalRelease release;
        bound = link->Bind();
    }
    if (bound != 0)
        return bound;
    // Checked again because the lock was released during Bind.
    if (m_serverLinks.count(host) || m_stopping) {
        // Another call bound the host meanwhile, or the agent is stopping.
        CNeoCriticalRelease release;
        link->Unbind();
        return m_stopping ? (long)ERROR_SERVICE_NOT_ACTIVE : 0;
    }
    m_serverLinks[host] = link;
    return 0;
}

std::shared_ptr<ServerLink> ProcessListManager::FindServerLink(const char* host) const
{
    auto found = m_serverLinks.find(host);
    return found == m_serverLinks.end() ? NULL : found->second;
}

void ProcessListManager::Stop()
{
    if (m_stopping)
        return;
    printf("Stopping process list manager.....");
    fflush(stdout);
    m_stopping = TRUE;
    // KillStep erases the first entry each time, so the loop ends.
    while (!m_steps.empty())
        KillStep(m_steps.begin());
    ServerLinkMap links;
    // The map is emptied before the lock is released, so no call finds a link that is being
    // unbound.
    links.swap(m_serverLinks);
    {
        CNeoCriticalRelease release;
        for (auto& link : links)
            link.second->Unbind();
    }
    printf("stopped!\n");
    fflush(stdout);
}
