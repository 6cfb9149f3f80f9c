// The console's members of the stored classes: the schedule trigger's
// pending schedule copy, the batch's default agents and the agent's cancel
// of a step.
#include <console/agent_connection.h>
#include <console/console_database.h>
#include <console/server_connection.h>

#include <model/batch.h>
#include <model/object_stream.h>
#include <model/schedule.h>
#include <model/steps.h>
#include <model/triggers.h>

namespace
{
const long kStatusDone = 0;
}  // namespace

// Releases a schedule that is still pending when the trigger goes away without having been
// attached.
CPTriggerSchedule::~CPTriggerSchedule()
{
    DropPending();
}

// Gives up this trigger's references to the pending schedule and its items and leaves both empty,
// so a second call does nothing.
void CPTriggerSchedule::DropPending()
{
    if (m_pendingSchedule)
        m_pendingSchedule->unrefer();
    m_pendingSchedule = NULL;
    for (CPPersistBase* item : m_pendingItems)
        item->unrefer();
    m_pendingItems.clear();
}

CString CPTriggerSchedule::GetTypeDetails() const
{
    if (gServerConnection == NULL)
        return CString();
    // The schedule is fetched into a scratch database under the lock. A missing connection, a
    // failed fetch or an absent object each yield an empty name.
    CNeoLock lock;
    ConsoleDatabase scratch;
    if (gServerConnection->GetObjectByID(scratch.get(), kClassSchedule, m_scheduleID) !=
        kStatusDone)
        return CString();
    CNeoRef<CPPersistBase> schedule(FindByID(scratch.get(), kClassSchedule, m_scheduleID));
    return schedule ? schedule->GetName() : CString();
}

CPSchedule* CPTriggerSchedule::GetSchedule(CNeoDatabase* database) const
{
    return static_cast<CPSchedule*>(FindByID(database, kClassSchedule, m_scheduleID));
}

BOOL CPTriggerSchedule::CreateNewSchedule(const char* name, const char* description)
{
    // The ID is requested before anything is dropped, so a failure keeps the earlier pending
    // schedule as it was.
    NeoID id = gServerConnection ? gServerConnection->NewObjectID() : 0;
    if (id == 0)
        return FALSE;
    DropPending();
    CPSchedule* schedule = static_cast<CPSchedule*>(CPSchedule::Create());
    schedule->setID(id);
    schedule->SetName(name);
    schedule->SetDescription(description);
    schedule->SetNewObject(TRUE);
    // The new schedule stays pending until OnAttach stores it, but m_scheduleID points at it at
    // once.
    m_pendingSchedule = schedule;
    m_scheduleID = id;
    return TRUE;
}

BOOL CPTriggerSchedule::CopyScheduleTemplate(const char* name, const char* description,
                                             NeoID templateID)
{
    if (gServerConnection == NULL)
        return FALSE;
    CNeoLock lock;
    ConsoleDatabase scratch;
    if (gServerConnection->GetObjectByID(scratch.get(), kClassSchedule, templateID) != kStatusDone)
        return FALSE;
    CNeoRef<CPPersistBase> original(FindByID(scratch.get(), kClassSchedule, templateID));
    if (!original)
        return FALSE;
    CObArray items;
    FindChildren(scratch.get(), kClassScheduleItem, templateID, TRUE, &items);
    // Every copy gets an ID of its own: the template's IDs would store the
    // copy over the template.
    std::vector<CPPersistBase*> copies;
    // complete turns FALSE at the first zero ID, yet every object is still cloned, so copies holds
    // them all for release.
    BOOL complete = TRUE;
    auto copyOf = [&](CPPersistBase* object) {
        CPPersistBase* copy = static_cast<CPPersistBase*>(object->clone());
        copies.push_back(copy);
        NeoID id = gServerConnection->NewObjectID();
        complete = complete && id != 0;
        copy->setID(id);
        copy->SetNewObject(TRUE);
        return copy;
    };
    // The schedule is cloned first, so copies.front() is the schedule and the rest are its items
    // in FindChildren's order.
    CPPersistBase* schedule = copyOf(original.get());
    schedule->SetName(name);
    schedule->SetDescription(description);
    for (INT_PTR i = 0; i < items.GetSize(); ++i) {
        CPPersistBase* item = static_cast<CPPersistBase*>(items[i]);
        copyOf(item);
        item->unrefer();
    }
    // On failure every clone is released and the pending state is left untouched.
    if (!complete) {
        for (CPPersistBase* copy : copies)
            copy->unrefer();
        return FALSE;
    }
    DropPending();
    m_pendingSchedule = copies.front();
    m_pendingItems.assign(copies.begin() + 1, copies.end());
    m_scheduleID = m_pendingSchedule->getID();
    return TRUE;
}

void CPTriggerSchedule::OnAttach(CNeoDatabase* database)
{
    // Does nothing unless CreateNewSchedule or CopyScheduleTemplate left a schedule pending.
    if (m_pendingSchedule == NULL)
        return;
    m_pendingSchedule->SetRunInstance(1);
    m_pendingSchedule->SetParentID(getID());
    database->addObject(m_pendingSchedule, TRUE, NULL);
    m_pendingSchedule->setDirty(kNeoChanged);
    for (CPPersistBase* item : m_pendingItems) {
        item->SetRunInstance(1);
        // Items hang under the schedule while the schedule hangs under this trigger. Each gets run
        // instance 1 and is marked changed.
        item->SetParentID(m_pendingSchedule->getID());
        database->addObject(item, TRUE, NULL);
        item->setDirty(kNeoChanged);
    }
    DropPending();
}

// ---------------------------------------------------------------------------
void CPBatch::AssignBatchAgents(CPProcessBase* step)
{
    // The step's allowed agents are updated from the batch's default agents and then loaded.
    step->GetAllowedAgents().update(m_defaultAgents);
    step->GetAllowedAgents().Load();
}

long CPAgent::CancelStep(long handle)
{
    AgentConnection agent;
    // A failed connect returns its status before any cancel is tried. Otherwise the cancel's
    // status is returned after disconnecting.
    long status = agent.Connect(GetName());
    if (status != 0)
        return status;
    status = agent.CancelStep(handle);
    agent.Disconnect();
    return status;
}
