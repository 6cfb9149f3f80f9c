/*
 * Batches, their links and the conditions on those links, with the copying, deleting and exit-code
 * tests they share. ExitCodeMatches holds the six comparisons; CPBatchLinkItem::Matches applies
 * them to one condition, and CPBatchLink::Evaluate runs every condition of a link. Copying goes
 * down the tree: CPBatch::CopyChildren copies trigger items, steps and links, and each copied link
 * then brings its own conditions across with CPBatchLink::CopyChildren. Each class lists its
 * stored members in a static field table chained to the base record's table. CPOwedCancel instead
 * reads and writes its three members itself, in a fixed order.
 */
#include <model/batch.h>
#include <model/run_log.h>

#include <set>

IMPLEMENT_DYNCREATE(CPBatch, CPPersistBase)
IMPLEMENT_DYNCREATE(CPBatchLink, CPPersistBase)
IMPLEMENT_DYNCREATE(CPBatchLinkItem, CPPersistBase)
IMPLEMENT_DYNCREATE(CPAgent, CPPersistBase)

bool ExitCodeMatches(long op, unsigned long value, unsigned long upperValue,
                     unsigned long exitCode)
{
    // Values compare as unsigned. kBetween includes both bounds and kNotBetween excludes them:
    // with value 10 and upperValue 20, an exit code of 20 is between, and 21 is not between. An
    // unknown operator matches nothing.
    switch (op) {
    case kLessThan:
        return exitCode < value;
    case kGreaterThan:
        return exitCode > value;
    case kEqualTo:
        return exitCode == value;
    case kNotEqualTo:
        return exitCode != value;
    case kBetween:
        return value <= exitCode && exitCode <= upperValue;
    case kNotBetween:
        return exitCode < value || exitCode > upperValue;
    default:
        return false;
    }
}

// ---------------------------------------------------------------------------
CPBatch::CPBatch()
    : m_value(0), m_terminationExitCode(-1), m_durationUnit(2), m_durationLimit(1),
      m_restartCount(0), m_restartOperator(0), m_restartValue(0), m_restartUpperValue(0),
      m_diagramKeyCounter(0), m_linkCounter(0), m_runNumber(0), m_phase(0), m_status(kBatchIdle),
      m_startList(this, kClassProcessBase), m_runningList(this, kClassProcessBase),
      m_savedStatus(kBatchIdle), m_defaultAgents(this), m_reference(0)
{
#ifdef VANTOREL_SERVER_BUILD
    // These members exist only in the server build, so they are set here rather than in the
    // initializer list.
    m_logonToken = NULL;
    m_loggedOn = FALSE;
    m_armed = FALSE;
#endif
}

CNeoPersist* CPBatch::Create()
{
    return new CPBatch;
}

void CPBatch::SetRestartRule(long op, unsigned long value, unsigned long upperValue)
{
    m_restartOperator = op;
    m_restartValue = value;
    m_restartUpperValue = upperValue;
}

const FieldTable& CPBatch::GetStoredFields() const
{
    // The value 0x65000003 and the run state belong to the server: a
    // console's copy does not overwrite them, and a batch new to the server
    // starts its run state as a new batch does, whatever the copy held.
    static const StoredField kFields[] = {
        Field<kFieldText, &CPBatch::m_diagramData>(kTagDiagramData),
        Field<kFieldLong, &CPBatch::m_value>(kTagBatchValue).NotUpdated(),
        Field<kFieldText, &CPBatch::m_terminationMessage>(),
        Field<kFieldText, &CPBatch::m_secondText>(),
        Field<kFieldLong, &CPBatch::m_terminationExitCode>(kNeoNullTag),
        Field<kFieldRaw, &CPBatch::m_durationUnit>(),
        Field<kFieldRaw, &CPBatch::m_durationLimit>(),
        Field<kFieldRaw, &CPBatch::m_restartCount>(),
        Field<kFieldRaw, &CPBatch::m_restartOperator>(),
        Field<kFieldRaw, &CPBatch::m_restartValue>(),
        Field<kFieldRaw, &CPBatch::m_restartUpperValue>(),
        Field<kFieldID, &CPBatch::m_diagramKeyCounter>(),
        Field<kFieldID, &CPBatch::m_linkCounter>(),
        Field<kFieldID, &CPBatch::m_runNumber>().Answers(kTagBatchRunNumber).NotUpdated().RunState(),
        Field<kFieldRaw, &CPBatch::m_phase>().NotUpdated().RunState(),
        Field<kFieldRaw, &CPBatch::m_status>().Answers(kTagBatchStatus).NotUpdated().RunState(),
        Field<kFieldParts, &CPBatch::m_startList>().NotUpdated().RunState(),
        Field<kFieldParts, &CPBatch::m_runningList>().NotUpdated().RunState(),
        Field<kFieldRaw, &CPBatch::m_savedStatus>().NotUpdated().RunState(),
        Field<kFieldIdList, &CPBatch::m_defaultAgents>(),
        Field<kFieldID, &CPBatch::m_reference>(),
    };
    // The table is built once, on the first call, and shared by every batch. It chains to the base
    // record's table, so the base fields come before these.
    static const FieldTable kTable(&CPPersistBase::GetStoredFields(), kFields);
    return kTable;
}

void CPBatch::CopyChildren(const CopyTarget& target, CNeoDatabase* source, NeoID parentID)
{
    CFocusDatabases focus(source, target.GetDatabase());
    // One search finds every child; each kind is then copied in turn.
    CNeoFoundObjects children;
    FindChildren(source, kClassPersistBase, parentID, TRUE, &children);
    // Each call is handed the same found list together with the class to copy. Trigger items go
    // first, then steps, then links.
    CopyFoundOfClass(target, source, children, kClassTriggerItemBase, 0);
    // Step definitions only: run instances belong to the run that made them.
    // Steps have no children of their own to copy.
    CopyFoundOfClass(target, source, children, kClassProcessBase, 0);
    CopyLinks(target, source, children);
}

void CPBatch::CopyLinks(const CopyTarget& target, CNeoDatabase* source,
                        const CNeoFoundObjects& children)
{
    for (int i = 0; i < children.GetSize(); ++i) {
        // The one search also returns children of other classes; those are passed over here.
        if (!IsOfClass(children.at<CNeoPersist>(i), kClassBatchLink))
            continue;
        CPBatchLink* link = children.at<CPBatchLink>(i);
        // A link that leaves nothing is not worth keeping.
        if (link->GetSourceID() <= 0)
            continue;
        CNeoRef<CPPersistBase> copy(CopyInto(target, kClassBatchLink, link));
        // A link whose copy does not come back is skipped, and so are its conditions.
        if (!copy)
            continue;
        // In a database target the copy is filed under this batch, whose ID may differ from the
        // source batch's. An image target is not reparented.
        if (!target.IsImage() && copy->GetParentID() != getID())
            copy->SetParentID(getID());
        // The conditions are looked up under the source link's ID. The copy files them under its
        // own ID.
        copy->CopyChildren(target, source, link->getID());
    }
}

void CPBatch::DeleteWithChildren(CNeoDatabase* database)
{
    // No commit of its own: the caller commits the batch's removal together
    // with its children's, so a crash never leaves a batch half deleted.
    DeleteChildrenOfClass(database, kClassTriggerItemBase);
    DeleteChildrenOfClass(database, kClassProcessBase);
    DeleteChildrenOfClass(database, kClassBatchLink);
}

// ---------------------------------------------------------------------------
CPBatchLink::CPBatchLink()
    : m_traversalMaximum(0), m_terminationExitCode(255), m_traversalCount(0), m_sourceID(0),
      m_targetID(0), m_lastExitCode(0), m_matchedOperator(0), m_matchedValue(0),
      m_matchedUpperValue(0)
{
}

CNeoPersist* CPBatchLink::Create()
{
    return new CPBatchLink;
}

const FieldTable& CPBatchLink::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldText, &CPBatchLink::m_terminationMessage>(),
        Field<kFieldID, &CPBatchLink::m_traversalMaximum>(),
        Field<kFieldID, &CPBatchLink::m_terminationExitCode>(),
        Field<kFieldID, &CPBatchLink::m_traversalCount>().RunState(),
        Field<kFieldID, &CPBatchLink::m_sourceID>().Answers(kTagLinkSource),
        Field<kFieldID, &CPBatchLink::m_targetID>().Answers(kTagLinkTarget),
        Field<kFieldRaw, &CPBatchLink::m_lastExitCode>().RunState(),
    };
    static const FieldTable kTable(&CPPersistBase::GetStoredFields(), kFields);
    return kTable;
}

void CPBatchLink::CopyChildren(const CopyTarget& target, CNeoDatabase* source, NeoID parentID)
{
    // Makes the conditions under this link in the target match the source link's conditions. For
    // example, the target holds 10 and 11, and the source holds 10 and 12 with ID 12 free there.
    // Then 10 is updated, 12 is added, and 11 is removed.
    CNeoFoundObjects incoming;
    FindChildren(source, kClassBatchLinkItem, parentID, TRUE, &incoming);
    // An image target just receives each source condition. Nothing in it is updated or removed.
    if (target.IsImage()) {
        for (int i = 0; i < incoming.GetSize(); ++i)
            target.WriteToImage(incoming.at<CPPersistBase>(i), TRUE);
        return;
    }
    CNeoDatabase* database = target.GetDatabase();
    CFocusDatabases focus(source, database);
    CNeoFoundObjects stored;
    // This is gathered before any change, so conditions added below are never among those checked
    // for removal.
    FindChildren(database, kClassBatchLinkItem, getID(), TRUE, &stored);
    // IDs in the target that must survive: conditions updated in place and copies just added.
    std::set<NeoID> kept;
    for (int i = 0; i < incoming.GetSize(); ++i) {
        CPPersistBase* condition = incoming.at<CPPersistBase>(i);
        CNeoIDSelect byID(condition->getID());
        CNeoRef<CNeoPersist> holder(database->findObject(kNeoPersistID, &byID));
        // The ID is reused only when it belongs to a condition already under this link. That
        // condition then takes the source's fields in place.
        if (holder && holder->getClassID() == kClassBatchLinkItem &&
            static_cast<CPPersistBase*>(holder.get())->GetParentID() == getID()) {
            CPPersistBase* same = static_cast<CPPersistBase*>(holder.get());
            same->update(condition);
            kept.insert(same->getID());
            continue;
        }
        CNeoRef<CPPersistBase> copy(static_cast<CPPersistBase*>(condition->clone()));
        // The condition keeps its ID unless another object holds it there.
        if (holder)
            copy->setID(0);
        copy->SetParentID(getID());
        copy->SetNewObject(FALSE);
        // The copy goes under this link in the target database, keeping the source ID when no
        // other object held it.
        database->addObject(copy.get(), TRUE, NULL);
        kept.insert(copy->getID());
    }
    // Stored conditions the source no longer has are removed.
    for (int i = 0; i < stored.GetSize(); ++i) {
        CPPersistBase* condition = stored.at<CPPersistBase>(i);
        if (!kept.count(condition->getID()))
            database->removeObject(condition, TRUE);
    }
}

void CPBatchLink::DeleteItems(CNeoDatabase* database)
{
    DeleteChildrenOfClass(database, kClassBatchLinkItem);
}

// ---------------------------------------------------------------------------
CPBatchLinkItem::CPBatchLinkItem() : m_value(0), m_upperValue(0), m_operator(kLessThan)
{
}

CNeoPersist* CPBatchLinkItem::Create()
{
    return new CPBatchLinkItem;
}

void CPBatchLinkItem::SetCondition(long op, unsigned long value, unsigned long upperValue)
{
    m_operator = op;
    m_value = value;
    m_upperValue = upperValue;
}

CString CPBatchLinkItem::GetConditionText() const
{
    return FormatLinkCondition(m_operator, (long)m_value, (long)m_upperValue);
}

// Operator codes 0 to 5 read as less than, greater than, equal to, not equal to, between and not
// between. For example, 4 with 10 and 20 gives "between 10 and 20". Any other code yields the
// error text instead of failing.
CString FormatLinkCondition(long op, long value, long upperValue)
{
    CString text;
    switch (op) {
    case 0: text.Format("less than %d", (int)value); break;
    case 1: text.Format("greater than %d", (int)value); break;
    case 2: text.Format("equal to %d", (int)value); break;
    case 3: text.Format("not equal to %d", (int)value); break;
    case 4: text.Format("between %d and %d", (int)value, (int)upperValue); break;
    case 5: text.Format("not between %d and %d", (int)value, (int)upperValue); break;
    default: text = "!!Error, Logic Range not found."; break;
    }
    return text;
}

const FieldTable& CPBatchLinkItem::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldRaw, &CPBatchLinkItem::m_value>(),
        Field<kFieldRaw, &CPBatchLinkItem::m_upperValue>(),
        Field<kFieldRaw, &CPBatchLinkItem::m_operator>(),
    };
    static const FieldTable kTable(&CPPersistBase::GetStoredFields(), kFields);
    return kTable;
}

BOOL CPBatchLink::Evaluate(unsigned long exitCode)
{
    // The exit code is recorded and the traversal counted before the limit test, so a traversal
    // over the limit is still counted and logged.
    m_lastExitCode = exitCode;
    ++m_traversalCount;
    setDirty(kNeoChanged);
    // A maximum of 0 means no limit. With a maximum of 3, the fourth call makes the count 4 and
    // returns FALSE without testing any condition.
    if (m_traversalMaximum != 0 && m_traversalCount > m_traversalMaximum)
        return FALSE;
    CNeoFoundObjects conditions;
    FindChildren(getDatabase(), kClassBatchLinkItem, getID(), TRUE, &conditions);
    BOOL matched = FALSE;
    // Every condition is tested, with no early exit. When several match, the last one's operator
    // and bounds are kept for the log. The result is TRUE if any matched.
    for (int i = 0; i < conditions.GetSize(); ++i) {
        CPBatchLinkItem* condition = conditions.at<CPBatchLinkItem>(i);
        if (!condition->Matches(exitCode))
            continue;
        matched = TRUE;
        m_matchedOperator = condition->GetOperator();
        m_matchedValue = condition->GetValue();
        m_matchedUpperValue = condition->GetUpperValue();
    }
    return matched;
}

void CPBatchLink::ResetCounters()
{
    m_traversalCount = 0;
    m_lastExitCode = 0;
}

// Clears m_counter as well as the traversal count and last exit code, then marks the link changed.
void CPBatchLink::ResetForRun()
{
    m_counter = 0;
    ResetCounters();
    setDirty(kNeoChanged);
}

CPBatchLogItemBase* CPBatchLink::FillLogItem(CPBatchLogItemBase* item)
{
    // A NULL item makes a new link log entry. A given item is cast to a link entry without a
    // check.
    CPBatchLogItemLink* logItem = item ? static_cast<CPBatchLogItemLink*>(item)
                                       : static_cast<CPBatchLogItemLink*>(CPBatchLogItemLink::Create());
    CPPersistBase::FillLogItem(logItem);
    // Start and end are both stamped now, so the traversal is logged as a single instant.
    logItem->SetStartTimeNow();
    logItem->SetEndTimeNow();
    logItem->SetExitCode((long)m_lastExitCode);
    // Count and counter both carry the traversal count.
    logItem->SetCount(m_traversalCount);
    logItem->SetCounter(m_traversalCount);
    // The termination message is logged only when the traversal ran past its maximum. This is the
    // same test Evaluate uses to refuse.
    if (m_traversalMaximum != 0 && m_traversalCount > m_traversalMaximum)
        logItem->SetServerMessage(m_terminationMessage.getText());
    // These come from Evaluate's last match. Evaluate leaves them unchanged when nothing matches,
    // and ResetCounters does not clear them, so they may date from an earlier traversal.
    logItem->SetCondition(m_matchedOperator, (long)m_matchedValue, (long)m_matchedUpperValue);
    return logItem;
}

bool CPBatchLinkItem::Matches(unsigned long exitCode) const
{
    return ExitCodeMatches(m_operator, m_value, m_upperValue, exitCode);
}

// ---------------------------------------------------------------------------
CNeoPersist* CPAgent::Create()
{
    return new CPAgent;
}

// ---------------------------------------------------------------------------
CPOwedCancel::CPOwedCancel() : m_agentID(0), m_stepHandle(0)
{
}

CNeoPersist* CPOwedCancel::Create()
{
    return new CPOwedCancel;
}

long CPOwedCancel::getFileLength(const CNeoFormat* format) const
{
    // This must equal what writeObject writes: 8 covers the agent ID and the step handle, followed
    // by the agent name's own length.
    return CNeoPersist::getFileLength(format) + 8 + m_agentName.getFileLength();
}

void CPOwedCancel::readObject(CNeoStream* stream, NeoTag tag)
{
    // Reads in the same order writeObject writes: base record, agent ID, step handle, agent name.
    CNeoPersist::readObject(stream, tag);
    m_agentID = stream->readID(tag);
    m_stepHandle = stream->readLong(tag);
    m_agentName.readObject(stream, tag);
}

void CPOwedCancel::writeObject(CNeoStream* stream, NeoTag tag)
{
    CNeoPersist::writeObject(stream, tag);
    stream->writeID(m_agentID, tag);
    stream->writeLong(m_stepHandle, tag);
    m_agentName.writeObject(stream, tag);
}

void CPOwedCancel::update(const CNeoPersist* other)
{
    CNeoPersist::update(other);
    // other must be a CPOwedCancel, since it is cast without a check. All three members are then
    // copied through Set.
    const CPOwedCancel* owed = static_cast<const CPOwedCancel*>(other);
    Set(owed->m_agentID, owed->m_agentName.getText(), owed->m_stepHandle);
}

void CPOwedCancel::Set(NeoID agentID, const char* agentName, long stepHandle)
{
    m_agentID = agentID;
    m_agentName.setText(agentName);
    m_stepHandle = stepHandle;
}
