/*
 * Holds finished steps until their servers store them. Add refers a step, puts it at the front and
 * wakes the worker. Each ReturnCompleted pass copies the queue and writes each step's image in
 * this manager's in-memory database. It sends the images through the host links with the database
 * lock released. On status 0 it takes the step out of the queue and the process list. Stop ends
 * the worker and lets go the references still queued.
 */
#include <agent/completed_queue.h>

#include <agent/agent_service.h>
#include <agent/process_list.h>
#include <service/section_lock.h>

#include <stdio.h>

#include <algorithm>
#include <vector>

CompletedQueueManager* gCompletedQueue = NULL;

CompletedQueueManager::CompletedQueueManager()
{
    InitializeCriticalSection(&m_lock);
    m_database.fSetting = 2;
    m_database.setLocation(&m_location);
}

CompletedQueueManager::~CompletedQueueManager()
{
    Stop();
    DeleteCriticalSection(&m_lock);
}

BOOL CompletedQueueManager::Start()
{
    {
        CNeoLock lock;
        ResetImage(&m_database);
    }
    m_worker.Start(kPeriod, [this] { ReturnCompleted(); });
    return TRUE;
}

void CompletedQueueManager::Add(CPProcessBase* step)
{
    // This is the queue's own reference, given back by Remove, by a successful pass or by Stop.
    step->refer();
    {
        SectionLock lock(m_lock);
        m_queue.push_front(step);
    }
    // Returned at once rather than at the next pass.
    m_worker.Wake();
}

void CompletedQueueManager::Remove(CPProcessBase* step)
{
    BOOL found = FALSE;
    {
        SectionLock lock(m_lock);
        auto entry = std::find(m_queue.begin(), m_queue.end(), step);
        if (entry != m_queue.end()) {
            m_queue.erase(entry);
            found = TRUE;
        }
    }
    // The step is unreferred only when this call took it out, so a repeated Remove releases
    // nothing.
    if (found)
        step->unrefer();
}

BOOL CompletedQueueManager::Holds(CPProcessBase* step)
{
    SectionLock lock(m_lock);
    return std::find(m_queue.begin(), m_queue.end(), step) != m_queue.end();
}

int CompletedQueueManager::Count()
{
    SectionLock lock(m_lock);
    return (int)m_queue.size();
}

std::vector<BYTE> CompletedQueueManager::StepImage(CPProcessBase* step)
{
    // Each image holds only this clone: the database is emptied first, and the clone is removed
    // once its bytes are copied.
    CFocusDatabases focus(&m_database, &m_database);
    ResetImage(&m_database);
    CNeoRef<CPProcessBase> clone(static_cast<CPProcessBase*>(step->clone()));
    clone->setDirty(kNeoChanged);
    m_database.addObject(clone.get(), TRUE, NULL);
    unsigned long length = 0;
    const BYTE* bytes = GetImageBytes(&m_database, &length);
    std::vector<BYTE> image(bytes, bytes + length);
    m_database.removeObject(clone.get(), TRUE);
    return image;
}

void CompletedQueueManager::ReturnCompleted()
{
    if (gProcessList == NULL)
        return;
    CFocusDatabases focus(gNeoDatabase, gNeoTargetDatabase);
    // A snapshot: steps added or removed during the pass wait for the next.
    // Every running step wants the database lock too: the pass takes it
    // once to write the images, gives it up while the servers store the
    // steps, and takes it once more to let the returned steps go.
    struct Return {
        CPProcessBase* step;  // referenced
        NeoID id;
        std::shared_ptr<ServerLink> link;
        std::vector<BYTE> image;
        long status;
    };
    std::vector<Return> returns;
    {
        SectionLock lock(m_lock);
        for (CPProcessBase* step : m_queue) {
            // The pass's own reference keeps the step alive even if Remove or Stop lets go the
            // queue's meanwhile.
            step->refer();
            // A step whose host has no link keeps ERROR_NOT_FOUND, so it is neither sent nor
            // removed.
            returns.push_back({step, step->getID(), nullptr, {}, ERROR_NOT_FOUND});
        }
    }
    for (Return& r : returns) {
        r.link = gProcessList->FindServerLink(r.step->GetHostName());
        if (r.link)
            r.image = StepImage(r.step);
    }
    {
        CNeoCriticalRelease release;
        for (Return& r : returns)
            if (r.link)
                r.status = r.link->ReturnStep(r.id, r.image.data(), (unsigned long)r.image.size());
    }
    // A failed return leaves the step queued for the next pass; the pass's reference is dropped
    // either way.
    for (Return& r : returns) {
        if (r.status == 0) {
            printf("Returning completed process %s\n", (LPCTSTR)r.step->GetName());
            fflush(stdout);
            Remove(r.step);
            gProcessList->Remove(r.step);
        }
        r.step->unrefer();
    }
}

void CompletedQueueManager::Stop()
{
    if (!m_worker.IsRunning())
        return;
    printf("Stopping completed queue manager.....");
    fflush(stdout);
    m_worker.Stop(kStopWait);
    // The queue is taken out under the lock and let go outside it, as Remove does.
    std::list<CPProcessBase*> left;
    {
        SectionLock lock(m_lock);
        left.swap(m_queue);
    }
    for (CPProcessBase* step : left)
        step->unrefer();
    m_database.close(FALSE);
    printf("stopped.");
    fflush(stdout);
}
