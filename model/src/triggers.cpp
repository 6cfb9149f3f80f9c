/*
 * Defines the stored trigger classes: a base item with an execute-now flag and a kind,
 * directory-change and schedule triggers built on it, and CPTrigger, which holds a list of parts.
 * Each field table chains to its base class's table, so derived triggers store the base fields
 * first. The kind is set by each subclass constructor and copied by update rather than stored as a
 * field. A schedule trigger refers to its schedule by ID and carries it along when copied or
 * deleted; CPTrigger copies its parts to an image or a database, updating parts that already exist
 * there by ID.
 */
#include <model/triggers.h>

IMPLEMENT_DYNCREATE(CPTriggerItemBase, CPPersistBase)

CPTriggerItemBase::CPTriggerItemBase() : m_executeNow(FALSE), m_kind(kTriggerNone)
{
}

// Each subclass passes its own kind here; the default constructor, used by Create, leaves
// kTriggerNone.
CPTriggerItemBase::CPTriggerItemBase(long kind) : m_executeNow(FALSE), m_kind(kind)
{
}

CNeoPersist* CPTriggerItemBase::Create()
{
    return new CPTriggerItemBase;
}

const FieldTable& CPTriggerItemBase::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldBoolean, &CPTriggerItemBase::m_executeNow>(),
    };
    static const FieldTable kTable(&CPPersistBase::GetStoredFields(), kFields);
    return kTable;
}

void CPTriggerItemBase::update(const CNeoPersist* other)
{
    CPPersistBase::update(other);
    // m_kind is not in the field table, so the base update does not copy it. The static_cast
    // assumes other is a CPTriggerItemBase or subclass.
    m_kind = static_cast<const CPTriggerItemBase*>(other)->m_kind;
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPTriggerDirNotify, CPTriggerItemBase)

CPTriggerDirNotify::CPTriggerDirNotify()
    : CPTriggerItemBase(kTriggerDirectory), m_watchSubtree(FALSE), m_changeFilter(0)
{
}

CNeoPersist* CPTriggerDirNotify::Create()
{
    return new CPTriggerDirNotify;
}

const FieldTable& CPTriggerDirNotify::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldText, &CPTriggerDirNotify::m_directory>(),
        Field<kFieldBoolean, &CPTriggerDirNotify::m_watchSubtree>(kNeoNullTag),
        Field<kFieldULong, &CPTriggerDirNotify::m_changeFilter>(kNeoNullTag),
    };
    static const FieldTable kTable(&CPTriggerItemBase::GetStoredFields(), kFields);
    return kTable;
}

CString CPTriggerDirNotify::GetTypeName() const
{
    return "Directory Change";
}

CString CPTriggerDirNotify::GetTypeDetails() const
{
    // The details shown for a directory trigger are just the watched directory.
    return GetDirectory();
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPTriggerSchedule, CPTriggerItemBase)

CPTriggerSchedule::CPTriggerSchedule()
    : CPTriggerItemBase(kTriggerSchedule), m_scheduleID(-1)
{
}

CNeoPersist* CPTriggerSchedule::Create()
{
    return new CPTriggerSchedule;
}

// m_scheduleID starts at -1 until a schedule is linked; m_lastFireTime is marked as run state.
const FieldTable& CPTriggerSchedule::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldText, &CPTriggerSchedule::m_note>(),
        Field<kFieldID, &CPTriggerSchedule::m_scheduleID>(kNeoNullTag),
        Field<kFieldTime, &CPTriggerSchedule::m_lastFireTime>().RunState(),
    };
    static const FieldTable kTable(&CPTriggerItemBase::GetStoredFields(), kFields);
    return kTable;
}

CString CPTriggerSchedule::GetTypeName() const
{
    return "Schedule";
}

void CPTriggerSchedule::CopyChildren(const CopyTarget& target, CNeoDatabase* source, NeoID parentID)
{
    // Copies the linked schedule along with the trigger, by its class kClassSchedule under
    // parentID.
    CopyChildrenOfClass(target, source, parentID, kClassSchedule, 1);
}

void CPTriggerSchedule::DeleteWithChildren(CNeoDatabase* database)
{
    // Removes only the referenced schedule and its children; when no schedule has m_scheduleID,
    // nothing is removed.
    CNeoRef<CPPersistBase> schedule(FindByID(database, kClassSchedule, m_scheduleID));
    if (schedule)
        schedule->RemoveWithChildren(database);
}

// ---------------------------------------------------------------------------
IMPLEMENT_DYNCREATE(CPTrigger, CPPersistBase)

CPTrigger::CPTrigger() : m_parts(this, kClassPersistBase)
{
}

CNeoPersist* CPTrigger::Create()
{
    return new CPTrigger;
}

const FieldTable& CPTrigger::GetStoredFields() const
{
    static const StoredField kFields[] = {
        Field<kFieldParts, &CPTrigger::m_parts>(),
    };
    static const FieldTable kTable(&CPPersistBase::GetStoredFields(), kFields);
    return kTable;
}

void CPTrigger::CopyChildren(const CopyTarget& target, CNeoDatabase* source, NeoID)
{
    // A clone keeps its ID, so the list already names every copy it makes.
    for (long i = 0; i < m_parts.getCount(); ++i) {
        // A part ID with no object in the source is skipped, not treated as an error.
        CNeoRef<CPPersistBase> part(FindByID(source, kClassPersistBase, m_parts.getPartID(i)));
        if (!part)
            continue;
        // For an image target each part is written out and the database branch is skipped.
        if (target.IsImage()) {
            target.WriteToImage(part.get(), FALSE);
            continue;
        }
        CNeoDatabase* database = target.GetDatabase();
        // The part is looked up by its own ID in the target. Copying the same trigger twice adds a
        // clone the first time and updates that clone in place the second time, so no duplicate
        // appears.
        CNeoRef<CNeoPersist> stored(FindByID(database, kClassPersistBase, part->getID()));
        if (stored) {
            stored->update(part.get());
        } else {
            CNeoRef<CNeoPersist> copy(part->clone());
            database->addObject(copy.get(), TRUE, NULL);
        }
    }
}
