// Run logs of batch runs, link following and the log items of run
// instances.

#include <model/batch.h>
#include <model/run_log.h>
#include <model/steps.h>

namespace {
const long kMaxRunLogs = 10;
// What the item of a step says whose result arrived but was not followed:
// its run had ended, or had ended the step and gone on.
const char kResultNotCollected[] = "The run ended before the step's result was collected.";
const char kResultAfterStepEnd[] =
    "The result came after the run had ended the step as lost: the run did not follow it.";

// A step's message with `note` said on a line of its own.
CString WithNote(const CString& said, const char* note)
{
    return said.IsEmpty() ? CString(note) : said + "\r\n" + note;
}

CString NotCollected(const CString& said)
{
    return WithNote(said, kResultNotCollected);
}

// The batch's run-log connector, referenced; created when asked for and
// missing, otherwise NULL.
CPBatchLogConnector* FindConnector(CPBatch* batch, BOOL create)
{
    CNeoDatabase* database = batch->getDatabase();
    CNeoULongSelect underBatch(kNeoParentTag, batch->getID());
    CNeoPersist* found = database->findObject(kClassBatchLogConnector, &underBatch);
    if (found || !create)
        return static_cast<CPBatchLogConnector*>(found);
    CPBatchLogConnector* connector =
        static_cast<CPBatchLogConnector*>(CPBatchLogConnector::Create());
    connector->SetName(batch->GetName());
    connector->SetParentID(batch->getID());
    database->addObject(connector, TRUE, NULL);
    return connector;
}
}  // namespace

CPBatchLog* CPBatch::FindRunLog(BOOL create)
{
    CNeoRef<CPBatchLogConnector> connector(FindConnector(this, create));
    if (!connector)
        return NULL;
    CNeoDatabase* database = getDatabase();
    CNeoAndSelect thisRun;
    thisRun.addTerm(new CNeoULongSelect(kNeoParentTag, connector->getID()));
    thisRun.addTerm(new CNeoULongSelect(kTagRunNumberKey, m_runNumber));
    CNeoPersist* found = database->findObject(kClassBatchLog, &thisRun);
    if (found || !create)
        return static_cast<CPBatchLog*>(found);
    connector->PruneLogs(database, kMaxRunLogs);
    CPBatchLog* log = static_cast<CPBatchLog*>(CPBatchLog::Create());
    log->SetName(GetName());
    log->SetDescription(GetDescription());
    log->SetParentID(connector->getID());
    log->SetRunNumber(m_runNumber);
    log->SetBatchBlob(m_diagramData);
    database->addObject(log, TRUE, NULL);
    return log;
}

void CPBatch::NameRunLogs()
{
    CNeoRef<CPBatchLogConnector> connector(FindConnector(this, FALSE));
    if (!connector || connector->GetName() == GetName())
        return;
    connector->SetName(GetName());
    connector->setDirty(kNeoChanged);
    CNeoFoundObjects logs;
    FindChildren(getDatabase(), kClassBatchLog, connector->getID(), TRUE, &logs);
    for (int i = 0; i < logs.GetSize(); ++i) {
        logs.at<CPPersistBase>(i)->SetName(GetName());
        logs.at<CPPersistBase>(i)->setDirty(kNeoChanged);
    }
}

void CPBatch::ContinueRunNumbers()
{
    CNeoRef<CPBatchLogConnector> connector(FindConnector(this, FALSE));
    if (!connector)
        return;
    CNeoFoundObjects logs;
    FindChildren(getDatabase(), kClassBatchLog, connector->getID(), TRUE, &logs);
    for (int i = 0; i < logs.GetSize(); ++i) {
        const long run = logs.at<CPBatchLog>(i)->GetRunNumber();
        if (run > m_runNumber) {
            m_runNumber = run;
            setDirty(kNeoChanged);
        }
    }
}

CPBatchLog* CPBatch::OpenRunLog()
{
    return FindRunLog(TRUE);
}

void CPBatch::LogRunStart()
{
    CNeoRef<CPBatchLog> log(OpenRunLog());
    log->SetStartTimeNow();
    log->setDirty(kNeoChanged);
}

void CPBatch::LogRunEnd(const COleDateTime& end)
{
    // Only a run that is still open ends: the end of the last run is kept,
    // and a batch that never ran gets no log.
    CNeoRef<CPBatchLog> log(FindRunLog(FALSE));
    if (!log || log->GetEndTime().m_dt != 0)
        return;
    log->SetEndTime(end);
    log->setDirty(kNeoChanged);
    // The trigger that started the run is over with it.
    CNeoFoundObjects triggers;
    FindChildren(getDatabase(), kClassBatchLogItemTrigger, log->getID(), TRUE, &triggers);
    for (int i = 0; i < triggers.GetSize(); ++i) {
        CPBatchLogItemBase* trigger = triggers.at<CPBatchLogItemBase>(i);
        if (trigger->GetEndTime().m_dt == 0) {
            trigger->SetEndTime(end < trigger->GetStartTime() ? trigger->GetStartTime() : end);
            trigger->setDirty(kNeoChanged);
        }
    }
}

void CPBatch::AddLogItem(CPBatchLogItemBase* item)
{
    CNeoRef<CPBatchLog> log(OpenRunLog());
    item->setID(0);
    item->SetParentID(log->getID());
    getDatabase()->addObject(item, TRUE, NULL);
}

void CPBatch::FollowLinks(CPProcessBase* instance, CObArray* next, CObArray* logItems)
{
    CNeoRef<CPProcessBase> definition(instance->FindDefinition());
    if (!definition)
        return;
    CNeoDatabase* database = getDatabase();
    CNeoFoundObjects links;
    CNeoLongSelect fromStep(kTagLinkSource, definition->getID());
    database->findObject(kClassBatchLink, &fromStep, TRUE, NULL, &links);
    for (int i = 0; i < links.GetSize(); ++i) {
        CPBatchLink* link = links.at<CPBatchLink>(i);
        CPPersistBase* target = FindByID(database, kClassProcessBase, link->GetTargetID());
        if (!target)
            continue;
        BOOL followed = link->Evaluate(instance->GetExitCode());
        if (followed) {
            next->Add(target);
            link->SetCounter(link->GetCounter() + 1);
        } else {
            target->unrefer();
        }
        CNeoRef<CPBatchLogItemBase> logItem(link->FillLogItem(NULL));
        AddLogItem(logItem.get());
        if (followed && logItems)
            logItems->Add(logItem.release());
    }
}

void CPBatch::SayStartDropped(CPBatchLogItemBase* linkItem, CPProcessBase* definition)
{
    CString said;
    said.Format("The link did not start step \"%s\": it runs as many instances as its Maximum "
                "Instances (%ld) allow.",
                (LPCTSTR)definition->GetName(), definition->GetActiveInstanceLimit());
    const CString before = linkItem->GetServerMessage();
    linkItem->SetServerMessage(before.IsEmpty() ? said : before + "\r\n" + said);
    linkItem->setDirty(kNeoChanged);
}

void CPProcessBase::CreateLogItem()
{
    CNeoRef<CPBatch> batch(
        static_cast<CPBatch*>(FindByID(getDatabase(), kClassBatch, m_parentID)));
    if (!batch)
        return;
    CNeoRef<CPBatchLogItemBase> item(FillLogItem(NULL));
    if (!item)
        return;
    batch->AddLogItem(item.get());
    m_logItemID = item->getID();
    setDirty(kNeoChanged);
}

void CPProcessBase::CompleteLogItem(const COleDateTime& end, UnfollowedResult unfollowed)
{
    CNeoRef<CPBatchLogItemBase> item(FindLogItem());
    if (!item)
        return;
    item->SetEndTime(end < item->GetStartTime() ? item->GetStartTime() : end);
    item->SetExitCode((long)m_exitCode);
    const CString said = GetServerMessage();
    item->SetServerMessage(unfollowed == kRunEndedFirst    ? NotCollected(said)
                           : unfollowed == kStepEndedFirst ? WithNote(said, kResultAfterStepEnd)
                                                           : said);
    item->SetStandardError(GetStandardError());
    item->SetStandardOut(GetStandardOutput());
    // The number of the hand-over whose result this is: each item of a run
    // has its own, also while another instance of the step runs.
    item->SetCounter(m_dispatchCount);
    item->SetCount(m_dispatchCount);
    item->setDirty(kNeoChanged);
}

CPBatchLogItemBase* CPProcessBase::FindLogItem()
{
    return static_cast<CPBatchLogItemBase*>(
        FindByID(getDatabase(), kClassBatchLogItemProcess, m_logItemID));
}

void CPProcessBase::NumberLogItem()
{
    CNeoRef<CPBatchLogItemBase> item(FindLogItem());
    if (!item || item->GetCounter() != 0)
        return;  // a retry's item keeps the number of the result it shows
    item->SetCounter(m_dispatchCount);
    item->setDirty(kNeoChanged);
}

void CPProcessBase::CloseLogItem(const char* message, const COleDateTime& end)
{
    CNeoRef<CPBatchLogItemBase> item(FindLogItem());
    if (!item)
        return;
    if (item->GetCounter() == 0) {
        // Ended before any agent took the step: the item takes the step's
        // next number all the same, which no later hand-over is given.
        CNeoRef<CPProcessBase> definition(FindDefinition());
        CPProcessBase* numbering = definition ? definition.get() : this;
        item->SetCounter(++numbering->m_dispatchCount);
        numbering->setDirty(kNeoChanged);
        item->setDirty(kNeoChanged);
    }
    if (item->GetEndTime().m_dt != 0) {
        // Its result completed the item, but the run ends before following it.
        CString said = item->GetServerMessage();
        if (m_runState == kStepFinished && said.Find(kResultNotCollected) < 0) {
            item->SetServerMessage(NotCollected(said));
            item->setDirty(kNeoChanged);
        }
        return;
    }
    item->SetEndTime(end < item->GetStartTime() ? item->GetStartTime() : end);
    if (message)
        item->SetServerMessage(message);
    item->setDirty(kNeoChanged);
}

void CPProcessBase::LogCancelTaken(const COleDateTime& at)
{
    CNeoRef<CPBatchLogItemBase> item(FindLogItem());
    if (!item || static_cast<CPBatchLogItemProcess*>(item.get())->HasResult())
        return;
    // An item still open ends as its run ends it.
    const COleDateTime ended = item->GetEndTime();
    if (ended.m_dt == 0 || !(ended < at))
        return;
    item->SetEndTime(at);
    item->setDirty(kNeoChanged);
}
