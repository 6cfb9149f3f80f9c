/*
 * Implements the base stored object, whose fields are described once in a static field table. That
 * table drives its record length, reading, writing, field copying, value lookup by tag and
 * run-state transfer. The parent ID is an index key, so changing it takes the object out of its
 * database and files it again. Copying into another database or into an image goes through
 * CopyTarget: CopyInto writes into an image, or updates or adds the object in the target database,
 * and CopyChildren then goes on down the tree. For a client, passwords can be replaced by a
 * six-byte mark holding the object ID and the password's position. CFocusDatabases swaps the
 * global databases for one scope, and CPDocCounter is a stored counter.
 */
#include <model/persist_base.h>

#include <string.h>

#include <vector>

IMPLEMENT_DYNCREATE(CPPersistBase, CNeoPersistMFC)

CPPersistBase::CPPersistBase()
    : m_newObject(FALSE), m_stepType(0), m_parentID(0), m_diagramKey(-1), m_runInstance(0),
      m_counter(0)
{
}

CPPersistBase::~CPPersistBase()
{
}

CNeoPersist* CPPersistBase::Create()
{
    return new CPPersistBase;
}

const FieldTable& CPPersistBase::GetStoredFields() const
{
    // The array is a function-local static: it is built on the first call and then shared by every
    // object of the class.
    static const StoredField kFields[] = {
        // Set by the console on objects it creates; a stored copy keeps its own.
        Field<kFieldBoolean, &CPPersistBase::m_newObject>(kTagNewObject).NotUpdated(),
        Field<kFieldText, &CPPersistBase::m_description>(kTagDescription).Answers(kTagDescription),
        Field<kFieldText, &CPPersistBase::m_name>(kTagName).Answers(kTagName),
        Field<kFieldText, &CPPersistBase::m_account>(kTagAccount),
        Field<kFieldText, &CPPersistBase::m_password>(kTagPassword).Password(),
        Field<kFieldRaw, &CPPersistBase::m_stepType>(),
        Field<kFieldID, &CPPersistBase::m_parentID>(kNeoParentTag).Answers(kNeoParentTag),
        Field<kFieldID, &CPPersistBase::m_diagramKey>(kTagDiagramKey).Answers(kTagDiagramKey),
        Field<kFieldRaw, &CPPersistBase::m_runInstance>().Answers(kTagRunInstance),
        // Counted by the server as a run dispatches a step or takes a link.
        Field<kFieldID, &CPPersistBase::m_counter>().RunState(),
    };
    static const FieldTable kTable(NULL, kFields);
    return kTable;
}

long CPPersistBase::getFileLength(const CNeoFormat* format) const
{
    // The table adds its fields' length for the kind of format given, on top of the base record.
    return CNeoPersistMFC::getFileLength(format) +
           GetStoredFields().Length(this, FieldTable::KindOf(format));
}

void CPPersistBase::readObject(CNeoStream* stream, NeoTag tag)
{
    CNeoPersistMFC::readObject(stream, tag);
    GetStoredFields().Read(this, stream, tag);
}

void CPPersistBase::writeObject(CNeoStream* stream, NeoTag tag)
{
    CNeoPersistMFC::writeObject(stream, tag);
    GetStoredFields().Write(this, stream, tag);
}

BOOL CPPersistBase::getValue(NeoTag tag, NeoType type, void* value) const
{
    const StoredField* field = GetStoredFields().FindValue(tag);
    // Tags the table answers are read from its field; any other tag goes to the base class.
    return field ? field->GetValue(this, type, value) : CNeoPersistMFC::getValue(tag, type, value);
}

BOOL CPPersistBase::setValue(NeoTag tag, NeoType type, const void* value)
{
    // Only the parent tag is handled here; setting any other tag is left to the base class.
    if (tag != kNeoParentTag)
        return CNeoPersistMFC::setValue(tag, type, value);
    unsigned long parent = 0;
    // An unsigned long value is used as it is; any other type is converted, and if conversion
    // fails the object stays unchanged and FALSE is returned.
    if (type == kNeoULongType)
        parent = *static_cast<const unsigned long*>(value);
    else if (!ConvertType(value, type, &parent, kNeoULongType))
        return FALSE;
    // The parent is indexed: take the object out of its database while the
    // key changes and file it again. The reference keeps it alive meanwhile.
    CNeoDatabase* database = getDatabase();
    // getTagIndex returns -1 when the class has no index on the parent tag; the object is then
    // changed in place, not filed again.
    bool refile = database && database->getTagIndex(getClassID(), kNeoParentTag) != -1;
    refer();
    if (refile)
        database->removeObject(this, TRUE);
    m_parentID = (NeoID)parent;
    if (refile)
        database->addObject(this, TRUE, NULL);
    // The object is marked changed whether or not it was filed again.
    setDirty(kNeoChanged);
    unrefer();
    return TRUE;
}

void CPPersistBase::SetParentID(NeoID parentID)
{
    // Setting the parent it already has does nothing.
    if (parentID == m_parentID)
        return;
    CNeoDatabase* database = getDatabase();
    // With no old parent, or no database, the ID is assigned without filing the object again.
    // Example: an object stored with parent 0 that is given parent 7 only gets the new ID and is
    // marked changed.
    if (m_parentID == 0 || !database) {
        m_parentID = parentID;
        // A change the next commit would otherwise not write.
        if (database)
            setDirty(kNeoChanged);
        return;
    }
    refer();
    database->removeObject(this, TRUE);
    m_parentID = parentID;
    database->addObject(this, TRUE, NULL);
    unrefer();
}

void CPPersistBase::update(const CNeoPersist* other)
{
    // Only a copy whose record changes is marked: storing an object again as
    // it was writes nothing.
    CNeoBufferStream before(NeoGetFormat(1));
    // Reserving the record's length up front lets writeObject fill the buffer without growing it.
    before.reserve(getFileLength(NeoGetFormat(1)));
    writeObject(&before, kObjectTag);
    GetStoredFields().Copy(this, static_cast<const CPPersistBase*>(other));
    CNeoBufferStream after(NeoGetFormat(1));
    after.reserve(getFileLength(NeoGetFormat(1)));
    writeObject(&after, kObjectTag);
    // Example: updating from an object whose fields are all equal gives two identical records, so
    // the object is not marked changed.
    if (before.length() != after.length() ||
        memcmp(before.data(), after.data(), before.length()) != 0)
        setDirty(kNeoChanged);
}

void CPPersistBase::TakeRunState(const CPPersistBase* other)
{
    // Run-state fields are copied from other, or, when other is NULL, from a new object of the
    // same class, which sets them back to their constructor values; CNeoRef frees that object
    // again.
    if (other) {
        GetStoredFields().CopyRunState(this, other);
        return;
    }
    CNeoRef<CNeoPersist> fresh(CNeoMetaClass::GetMetaClass(getClassID())->create());
    GetStoredFields().CopyRunState(this, static_cast<CPPersistBase*>(fresh.get()));
}

void CPPersistBase::CopyChildren(const CopyTarget&, CNeoDatabase*, NeoID)
{
}

CString CPPersistBase::GetTypeName() const
{
    return CString();
}

CString CPPersistBase::GetTypeDetails() const
{
    return CString();
}

CString CPPersistBase::GetDescription() const
{
    return m_description.getText(kMaxNameLength);
}

CString CPPersistBase::GetName() const
{
    return m_name.getText(kMaxNameLength);
}

void CPPersistBase::SetDescription(const char* text)
{
    m_description.setText(text);
}

void CPPersistBase::SetName(const char* text)
{
    m_name.setText(text);
}

void CPPersistBase::DeleteWithChildren(CNeoDatabase*)
{
}

void CPPersistBase::RemoveWithChildren(CNeoDatabase* database)
{
    // Children are deleted before the object itself is removed from the database.
    DeleteWithChildren(database);
    database->removeObject(this, TRUE);
}

void CPPersistBase::DeleteChildrenOfClass(CNeoDatabase* database, NeoClassID classID)
{
    CNeoFoundObjects found;
    // The search is deep and selects on this object's ID as the parent.
    CNeoOffspring::FindByParent(database, classID, getID(), TRUE, &found);
    for (int i = 0; i < found.GetSize(); ++i)
        found.at<CPPersistBase>(i)->RemoveWithChildren(database);
}

int CPPersistBase::GetDebugText(CFile* file) const
{
    CString text;
    text.Format("Name:\t\t%s\nID:\t\t%d\nOriginal ID:%d\nParentID:\t%d\nMark:\t\t%d\nStep Type:\t%d\n",
                (const char*)GetName(), (int)getID(), (int)getID(), (int)m_parentID,
                (int)getMark(), (int)m_stepType);
    file->Write((const char*)text, text.GetLength());
    // The count returned is always 1.
    return 1;
}

CPPersistBase* CPPersistBase::FindByID(CNeoDatabase* database, NeoClassID classID, NeoID id)
{
    // An object in no database (a free copy) finds nothing.
    if (!database)
        return NULL;
    CNeoIDSelect select(id);
    return static_cast<CPPersistBase*>(database->findObject(classID, &select));
}

CPPersistBase* CPPersistBase::FindSameInDatabase(CNeoDatabase* database, NeoClassID classID,
                                                 const CPPersistBase* object)
{
    // An object flagged as new is not looked up and gives NULL.
    return object->m_newObject ? NULL : FindByID(database, classID, object->getID());
}

CPPersistBase* CPPersistBase::CopyInto(const CopyTarget& target, NeoClassID classID,
                                       const CPPersistBase* object)
{
    if (target.IsImage()) {
        CPPersistBase* same = const_cast<CPPersistBase*>(object);
        // In an image the object itself is written, not a clone, with the new flag cleared; NULL
        // means the image already held it.
        if (!target.WriteToImage(same, TRUE))
            return NULL;
        // The extra reference matches the one a database copy hands back, so callers release
        // either result the same way.
        same->refer();
        return same;
    }
    // An object the console has just created may already be stored (a second
    // save): it is updated then, never added twice.
    CNeoDatabase* database = target.GetDatabase();
    CPPersistBase* stored = object->m_newObject ? FindByID(database, classID, object->getID())
                                                : FindSameInDatabase(database, classID, object);
    CNeoRef<CPPersistBase> copy(
        stored ? stored : static_cast<CPPersistBase*>(const_cast<CPPersistBase*>(object)->clone()));
    if (stored) {
        copy->update(object);
        // An existing stored copy is moved under this receiver.
        copy->SetParentID(getID());
    } else {
        database->addObject(copy.get(), TRUE, NULL);
        // A fresh clone keeps the parent it had in the source, unless it was new; then it is
        // placed under this receiver.
        if (object->m_newObject)
            copy->SetParentID(getID());
    }
    // Once filed under its receiver the copy is no longer new.
    copy->m_newObject = FALSE;
    // release hands the reference over to the caller.
    return copy.release();
}

void CPPersistBase::CopyChildrenOfClass(const CopyTarget& target, CNeoDatabase* source,
                                        NeoID parentID, NeoClassID classID, long flagValue)
{
    CNeoFoundObjects children;
    FindChildren(source, classID, parentID, TRUE, &children);
    CopyFoundOfClass(target, source, children, classID, flagValue);
}

void CPPersistBase::CopyFoundOfClass(const CopyTarget& target, CNeoDatabase* source,
                                     const CNeoFoundObjects& children, NeoClassID classID,
                                     long flagValue)
{
    CFocusDatabases focus(source, target.GetDatabase());
    for (int i = 0; i < children.GetSize(); ++i) {
        CPPersistBase* object = children.at<CPPersistBase>(i);
        // Objects with no parent (0 or below), with a run-instance other than flagValue, or not of
        // classID's kind are skipped.
        if (object->m_parentID <= 0 || object->m_runInstance != flagValue ||
            !IsOfClass(object, classID))
            continue;
        CNeoRef<CPPersistBase> copy(CopyInto(target, classID, object));
        // Children are followed only when a copy was made; an object the image already holds
        // yields NULL, which also stops the recursion from repeating.
        if (copy)
            copy->CopyChildren(target, source, object->getID());
    }
}

BOOL IsOfClass(const CNeoPersist* object, NeoClassID classID)
{
    const CNeoMetaClass* meta = CNeoMetaClass::GetMetaClass(object->getClassID());
    // An unknown class ID has no metaclass and counts as not of the class.
    return meta && meta->isKindOf(classID);
}

namespace {
const unsigned long kMarkLength = 6;
}

BOOL IsWithheldPassword(const ENeoBlob& field)
{
    return WithheldPasswordSource(field, NULL, NULL);
}

BOOL WithheldPasswordSource(const ENeoBlob& field, NeoID* id, int* place)
{
    const unsigned char* bytes = static_cast<const unsigned char*>(field.getBlob());
    // A mark is exactly six bytes long and starts with 0. Bytes 1 to 4 hold the ID, low byte
    // first, and byte 5 holds the position. Example: ID 0x01020304 at position 2 is stored as 00
    // 04 03 02 01 02.
    if (field.getLength() != kMarkLength || bytes[0] != 0)
        return FALSE;
    if (id)
        *id = (NeoID)(bytes[1] | bytes[2] << 8 | bytes[3] << 16 | (unsigned long)bytes[4] << 24);
    if (place)
        *place = bytes[5];
    return TRUE;
}

void WithholdPasswords(CPPersistBase* object)
{
    const unsigned long id = (unsigned long)object->getID();
    int place = 0;
    object->ForEachPassword([&](ENeoBlob& field) {
        const unsigned char mark[kMarkLength] = {0, (unsigned char)id, (unsigned char)(id >> 8),
                                                 (unsigned char)(id >> 16),
                                                 (unsigned char)(id >> 24), (unsigned char)place++};
        // Empty passwords stay empty. place still counts them, so each mark's position matches the
        // order ForEachPassword visits.
        if (!field.isEmpty())
            field.setBlob(mark, kMarkLength);
    });
}

BOOL CopyTarget::WriteToImage(CPPersistBase* object, BOOL filed) const
{
    // An object the image already holds is not written again, and FALSE tells the caller so.
    if (m_image->holds(object->getID()))
        return FALSE;
    // The record is written with the flag a filed copy has and, for a client,
    // without passwords; the stored object keeps its own fields (all of this
    // under the library lock).
    CNeoLock lock;
    const BOOL wasNew = object->IsNewObject();
    std::vector<ENeoBlob> passwords;
    // The original password values are saved so that restore can put them back in the same
    // visiting order.
    if (m_withholds)
        object->ForEachPassword([&](ENeoBlob& field) { passwords.push_back(field); });
    auto restore = [&] {
        object->SetNewObject(wasNew);
        size_t next = 0;
        if (m_withholds)
            object->ForEachPassword([&](ENeoBlob& field) { field = passwords[next++]; });
    };
    if (filed)
        object->SetNewObject(FALSE);
    if (m_withholds)
        WithholdPasswords(object);
    try {
        m_image->add(object);
    } catch (...) {
        // The new flag and passwords are put back even when adding throws, before the error goes
        // on to the caller.
        restore();
        throw;
    }
    restore();
    return TRUE;
}

// ---------------------------------------------------------------------------
void FindChildren(CNeoDatabase* database, NeoClassID classID, NeoID parentID, BOOL deep,
                  CObArray* found, long)
{
    // A null database means the current global database.
    if (!database)
        database = gNeoDatabase;
    CNeoULongSelect select(kNeoParentTag, (unsigned long)parentID);
    // The last long parameter is not used.
    database->findObject(classID, &select, deep, NULL, found);
}


CFocusDatabases::CFocusDatabases(CNeoDatabase* source, CNeoDatabase* target)
    : m_source(gNeoDatabase), m_target(gNeoTargetDatabase)
{
    gNeoDatabase = source;
    gNeoTargetDatabase = target;
}

CFocusDatabases::~CFocusDatabases()
{
    gNeoDatabase = m_source;
    gNeoTargetDatabase = m_target;
}

// ---------------------------------------------------------------------------
CPDocCounter::CPDocCounter() : m_value(0)
{
}

CNeoPersist* CPDocCounter::Create()
{
    return new CPDocCounter;
}

long CPDocCounter::getFileLength(const CNeoFormat* format) const
{
    // The 4 bytes are the counter value that writeObject writes as an ID.
    return CNeoPersist::getFileLength(format) + 4;
}

void CPDocCounter::readObject(CNeoStream* stream, NeoTag tag)
{
    CNeoPersist::readObject(stream, tag);
    m_value = stream->readID(tag);
}

void CPDocCounter::writeObject(CNeoStream* stream, NeoTag tag)
{
    CNeoPersist::writeObject(stream, tag);
    stream->writeID(m_value, tag);
}

void CPDocCounter::update(const CNeoPersist* other)
{
    CNeoPersist::update(other);
    m_value = static_cast<const CPDocCounter*>(other)->m_value;
}

long CPDocCounter::Next()
{
    setDirty(kNeoChanged);
    // The counter is increased before it is returned, so the first call on a new counter gives 1;
    // the object is always marked changed.
    return ++m_value;
}
