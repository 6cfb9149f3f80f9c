// Persistent objects, the class registry, record fields, locations and
// selections.
#include <zqdb32/zqdb32.h>

#include <string.h>

// ---------------------------------------------------------------------------
CNeoPersist::CNeoPersist()
    : fID(0), fMark(0), fUseCount(1), fDirty(FALSE), fBusy(FALSE), fDatabase(NULL)
{
}

CNeoPersist::~CNeoPersist()
{
}

// Copies the object by writing it into a memory stream in format kind 1 and reading that stream
// into a fresh instance made by the registered factory for this class ID. An unregistered class
// throws before anything is written. If the copy's read throws, the copy is deleted and the same
// exception is passed on, so the caller never receives a half-read object.
CNeoPersist* CNeoPersist::clone()
{
    CNeoLock lock;
    CNeoMetaClass* meta = CNeoMetaClass::GetMetaClass(getClassID());
    if (!meta)
        CNeoException::Throw(CNeoException::kUnknownClass, "An object of an unregistered class was cloned");
    CNeoBufferStream out(NeoGetFormat(1));
    // The base getFileLength reports 0, and reserve ignores lengths of zero or less, so only
    // subclasses that report a size get a buffer reserved in advance.
    out.reserve(getFileLength(NeoGetFormat(1)));
    writeObject(&out, kNeoNullTag);
    CNeoPersist* copy = meta->create();
    CNeoBufferStream in(out.data(), out.length(), NeoGetFormat(1));
    try {
        copy->readObject(&in, kNeoNullTag);
    } catch (...) {
        delete copy;
        throw;
    }
    // The ID is set after the read, so the copy carries this object's ID whatever readObject left
    // in it.
    copy->fID = fID;
    return copy;
}

long CNeoPersist::getFileLength(const CNeoFormat*) const
{
    return 0;
}

void CNeoPersist::readObject(CNeoStream*, NeoTag)
{
}

void CNeoPersist::writeObject(CNeoStream*, NeoTag)
{
}

// The base class has no fields: it answers FALSE for every tag, so value selections never match a
// plain CNeoPersist.
BOOL CNeoPersist::getValue(NeoTag, NeoType, void*) const
{
    return FALSE;
}

BOOL CNeoPersist::setValue(NeoTag, NeoType, const void*)
{
    return FALSE;
}

void CNeoPersist::add(CNeoDatabase*) {}
void CNeoPersist::remove(CNeoDatabase*) {}
void CNeoPersist::commit(CNeoDatabase*) {}

void CNeoPersist::update(const CNeoPersist*)
{
    setDirty(kNeoChanged);
}

// Only an object that belongs to no database may be renumbered, because the database keeps its
// objects by ID.
void CNeoPersist::setID(NeoID id)
{
    if (fDatabase)
        CNeoException::Throw(CNeoException::kBadArgument,
                             "The ID of an object in a database cannot change");
    fID = id;
}

// The count starts at 1 in the constructor, so the database hears of a reference only when an
// object it had been told was unreferenced (count 0) is taken again.
void CNeoPersist::refer()
{
    CNeoLock lock;
    if (++fUseCount == 1 && fDatabase)
        fDatabase->noteReferenced(this, TRUE);
}

// On the last release an object in a database is reported back to it and stays alive; an object
// with no database deletes itself, so nothing may touch it after this call.
void CNeoPersist::unrefer()
{
    CNeoLock lock;
    if (--fUseCount >= 1)
        return;
    if (fDatabase)
        fDatabase->noteReferenced(this, FALSE);
    else
        delete this;
}

// The change kind is ignored. Undo is noted first, then the ID joins the database's changed set,
// the object itself joins fHeldChanged only while something still holds it, and it is re-indexed.
void CNeoPersist::setDirty(short)
{
    CNeoLock lock;
    if (fDatabase)
        fDatabase->noteUndo(fID);
    fDirty = TRUE;
    if (fDatabase) {
        fDatabase->fChanged.insert(fID);
        if (fUseCount > 0)
            fDatabase->fHeldChanged.insert(this);
        fDatabase->indexObject(fID, this);
    }
}

// Only pairs of kNeoLongType and kNeoULongType convert; any other pair answers FALSE and leaves
// target untouched. For example, a long of -1 read as unsigned gives 4294967295.
BOOL CNeoPersist::ConvertType(const void* source, NeoType sourceType, void* target,
                              NeoType targetType)
{
    // Signed and unsigned 32-bit values convert by their bit pattern.
    bool sourceNumber = sourceType == kNeoLongType || sourceType == kNeoULongType;
    bool targetNumber = targetType == kNeoLongType || targetType == kNeoULongType;
    if (!sourceNumber || !targetNumber)
        return FALSE;
    *static_cast<unsigned long*>(target) = *static_cast<const unsigned long*>(source);
    return TRUE;
}

// Each entry must be a CNeoPersist this list holds a reference to; every entry is released once
// and the list is left empty.
void CNeoFoundObjects::releaseAll()
{
    for (int i = 0; i < GetSize(); ++i)
        static_cast<CNeoPersist*>(GetAt(i))->unrefer();
    RemoveAll();
}

IMPLEMENT_DYNAMIC(CNeoPersistMFC, CObject)

// ---------------------------------------------------------------------------
static std::map<NeoClassID, CNeoMetaClass*>& MetaClasses()
{
    // A function-local static is built on first use, so metaclasses constructed during static
    // initialization in other files can register whatever order those files initialize in.
    static std::map<NeoClassID, CNeoMetaClass*> classes;
    return classes;
}

// Changed under gNeoCritical, read by databases under it.
static unsigned long gRegistryVersion = 1;

unsigned long CNeoMetaClass::GetRegistryVersion()
{
    return gRegistryVersion;
}

// Registering an ID that is already present replaces the earlier metaclass. Every change bumps the
// registry version so that databases can tell their cached view is stale.
CNeoMetaClass::CNeoMetaClass(NeoClassID id, NeoClassID superID, const char* name,
                             NeoFactory factory, long, NeoTag)
    : fID(id), fSuperID(superID), fName(name), fFactory(factory)
{
    CNeoLock lock;
    MetaClasses()[id] = this;
    ++gRegistryVersion;
}

// The entry is erased only while it still points to this metaclass, so destroying a metaclass that
// a later one replaced leaves the newer registration in place.
CNeoMetaClass::~CNeoMetaClass()
{
    CNeoLock lock;
    auto found = MetaClasses().find(fID);
    if (found != MetaClasses().end() && found->second == this)
        MetaClasses().erase(found);
    ++gRegistryVersion;
}

CNeoMetaClass* CNeoMetaClass::GetMetaClass(NeoClassID id)
{
    CNeoLock lock;
    auto found = MetaClasses().find(id);
    return found == MetaClasses().end() ? NULL : found->second;
}

std::vector<CNeoMetaClass*> CNeoMetaClass::GetAll()
{
    CNeoLock lock;
    std::vector<CNeoMetaClass*> all;
    for (const auto& meta : MetaClasses())
        all.push_back(meta.second);
    return all;
}

// A tag that is already keyed is ignored and does not bump the version; the last two arguments are
// unused.
void CNeoMetaClass::addKey(long valueType, NeoTag tag, long, BOOL)
{
    CNeoLock lock;
    for (const Key& key : fKeys)
        if (key.tag == tag)
            return;
    fKeys.push_back(Key{valueType, tag});
    ++gRegistryVersion;
}

CNeoPersist* CNeoMetaClass::create() const
{
    if (!fFactory)
        CNeoException::Throw(CNeoException::kUnknownClass,
                             "The class " + fName + " cannot create objects");
    return fFactory();
}

// Example: class 5 with super 3, and 3 with super 1, where 1 is unregistered. isKindOf(1) fails on
// 5, looks up 3, and matches its super ID. A class whose super ID is its own ID is a root, and the
// walk stops there.
BOOL CNeoMetaClass::isKindOf(NeoClassID id) const
{
    // Walk the super IDs; the last one need not be registered (the library's
    // own base classes are not). A guard stops a registry that loops.
    const CNeoMetaClass* meta = this;
    for (int depth = 0; meta && depth < 64; ++depth) {
        if (meta->fID == id || meta->fSuperID == id)
            return TRUE;
        if (meta->fSuperID == meta->fID)
            break;
        meta = GetMetaClass(meta->fSuperID);
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
ENeoBlob::ENeoBlob()
{
}

ENeoBlob::ENeoBlob(const ENeoBlob& other) : fBytes(other.fBytes)
{
}

ENeoBlob& ENeoBlob::operator=(const ENeoBlob& other)
{
    fBytes = other.fBytes;
    return *this;
}

// A null pointer gives an empty blob whatever length is passed.
void ENeoBlob::setBlob(const void* bytes, unsigned long length)
{
    const unsigned char* begin = static_cast<const unsigned char*>(bytes);
    fBytes.assign(begin, begin + (bytes ? length : 0));
}

// A negative maxLength means no limit. Example: the bytes "ab", 0, "cd" with maxLength 4 are cut
// to 4 bytes, and the scan stops at the zero, giving "ab".
CString ENeoBlob::getText(int maxLength) const
{
    size_t length = fBytes.size();
    if (maxLength >= 0 && length > (size_t)maxLength)
        length = (size_t)maxLength;
    // A text ends at its first zero byte, if it has one.
    const char* text = fBytes.empty() ? "" : reinterpret_cast<const char*>(&fBytes[0]);
    size_t end = 0;
    while (end < length && text[end])
        ++end;
    return CString(text, (int)end);
}

void ENeoBlob::setText(const char* text)
{
    setBlob(text, text ? (unsigned long)strlen(text) : 0);
}

// Example: a length of 150000 reads pieces of 65536, 65536 and 18928. The blob's bytes are
// replaced only after the whole read succeeds, so a failed read leaves the old contents.
void ENeoBlob::readObject(CNeoStream* stream, NeoTag tag)
{
    unsigned long length = stream->readULong(tag);
    std::vector<unsigned char> bytes;
    // Read in pieces so that an impossible length fails at the stream's end
    // instead of allocating gigabytes first.
    while (bytes.size() < length) {
        size_t piece = length - bytes.size();
        if (piece > 65536)
            piece = 65536;
        size_t at = bytes.size();
        bytes.resize(at + piece);
        stream->readChunk(&bytes[at], (unsigned long)piece);
    }
    fBytes.swap(bytes);
}

// The layout is a 4-byte length followed by the raw bytes, which is exactly what readObject
// expects.
void ENeoBlob::writeObject(CNeoStream* stream, NeoTag tag) const
{
    stream->writeULong((unsigned long)fBytes.size(), tag);
    if (!fBytes.empty())
        stream->writeChunk(&fBytes[0], (unsigned long)fBytes.size());
}

// ---------------------------------------------------------------------------
ENeoPartMgr::ENeoPartMgr(CNeoPersist* owner, NeoClassID partClass)
    : fOwner(owner), fPartClass(partClass)
{
}

// Out-of-range indexes give ID 0, which getPart treats as no part.
NeoID ENeoPartMgr::getPartID(long index) const
{
    return index >= 0 && index < getCount() ? fIDs[index] : 0;
}

BOOL ENeoPartMgr::contains(NeoID id) const
{
    for (NeoID part : fIDs)
        if (part == id)
            return TRUE;
    return FALSE;
}

// Returns NULL when there is no part at that index or the owner is not in a database; otherwise it
// looks up the part by its ID, limited to fPartClass.
CNeoPersist* ENeoPartMgr::getPart(long index) const
{
    NeoID id = getPartID(index);
    CNeoDatabase* database = fOwner->getDatabase();
    if (!id || !database)
        return NULL;
    CNeoIDSelect select(id);
    return database->findObject(fPartClass, &select);
}

// Duplicates are not checked; removePart removes only the first matching entry.
void ENeoPartMgr::addPart(NeoID id)
{
    fIDs.push_back(id);
}

BOOL ENeoPartMgr::removePart(NeoID id)
{
    for (size_t i = 0; i < fIDs.size(); ++i)
        if (fIDs[i] == id) {
            fIDs.erase(fIDs.begin() + i);
            return TRUE;
        }
    return FALSE;
}

// The list is replaced only after every ID has been read, so a failure partway keeps the old list.
void ENeoPartMgr::readObject(CNeoStream* stream, NeoTag tag)
{
    unsigned long count = stream->readULong(tag);
    std::vector<NeoID> ids;
    for (unsigned long i = 0; i < count; ++i)  // a bad count fails at the stream's end
        ids.push_back(stream->readID(tag));
    fIDs.swap(ids);
}

void ENeoPartMgr::writeObject(CNeoStream* stream, NeoTag tag) const
{
    stream->writeULong((unsigned long)fIDs.size(), tag);
    for (NeoID id : fIDs)
        stream->writeID(id, tag);
}

// ---------------------------------------------------------------------------
BOOL CNeoContainerLocation::isEqual(const CNeoContainerLocation* other) const
{
    // Two locations are equal when their class ID and name match; a null other is never equal.
    return other && other->getClassID() == getClassID() && other->getName() == getName();
}

CNeoFileLocation::CNeoFileLocation(const char* path) : fPath(path)
{
}

CNeoContainerStream* CNeoFileLocation::createStream(CNeoDatabase* database)
{
    return new CNeoFileStream(database, fPath);
}

// A failed delete throws with the system error code.
void CNeoFileLocation::removeFile()
{
    if (!DeleteFileA(fPath))
        CNeoException::Failure(GetLastError(), "File delete failed!");
}

// ---------------------------------------------------------------------------
// Numbers are index keys as their four bytes; strings as their characters.
static std::string NumberKey(unsigned long value)
{
    return std::string(reinterpret_cast<const char*>(&value), 4);
}

// An object that does not report the tag as a long never matches.
BOOL CNeoLongSelect::matches(const CNeoPersist* object) const
{
    long value = 0;
    return object->getValue(fTag, kNeoLongType, &value) && value == fValue;
}

void CNeoLongSelect::getKeys(std::vector<Key>& keys) const
{
    keys.push_back(Key{fTag, kNeoLongKey, NumberKey((unsigned long)fValue)});
}

BOOL CNeoULongSelect::matches(const CNeoPersist* object) const
{
    unsigned long value = 0;
    return object->getValue(fTag, kNeoULongType, &value) && value == fValue;
}

void CNeoULongSelect::getKeys(std::vector<Key>& keys) const
{
    keys.push_back(Key{fTag, kNeoULongKey, NumberKey(fValue)});
}

BOOL CNeoStringSelect::matches(const CNeoPersist* object) const
{
    CNeoString value;
    return object->getValue(fTag, kNeoStringType, &value) && value == fValue;
}

void CNeoStringSelect::getKeys(std::vector<Key>& keys) const
{
    keys.push_back(Key{fTag, kNeoStringKey, (const char*)fValue});
}

// Subclasses of fClassID match too; an object whose own class is unregistered never matches.
BOOL CNeoClassSelect::matches(const CNeoPersist* object) const
{
    CNeoMetaClass* meta = CNeoMetaClass::GetMetaClass(object->getClassID());
    return meta && meta->isKindOf(fClassID);
}

// The AND selection owns its terms and deletes them; addTerm ignores its second argument.
CNeoAndSelect::~CNeoAndSelect()
{
    for (CNeoSelect* term : fTerms)
        delete term;
}

void CNeoAndSelect::addTerm(CNeoSelect* term, long)
{
    fTerms.push_back(term);
}

// With no terms every object matches.
BOOL CNeoAndSelect::matches(const CNeoPersist* object) const
{
    for (CNeoSelect* term : fTerms)
        if (!term->matches(object))
            return FALSE;
    return TRUE;
}

void CNeoAndSelect::getKeys(std::vector<Key>& keys) const
{
    for (CNeoSelect* term : fTerms)
        term->getKeys(keys);
}

// The first term that names a single ID decides it; later terms are not asked.
BOOL CNeoAndSelect::getSingleID(NeoID& id) const
{
    for (CNeoSelect* term : fTerms)
        if (term->getSingleID(id))
            return TRUE;
    return FALSE;
}

// ---------------------------------------------------------------------------
CNeoAppMFC* gNeoApp = NULL;

// The most recently constructed application becomes the global one that NeoGetFormat consults; the
// destructor clears it only if no later application has replaced it.
CNeoAppMFC::CNeoAppMFC(const char* name) : CWinApp(name)
{
    gNeoApp = this;
}

CNeoAppMFC::~CNeoAppMFC()
{
    if (gNeoApp == this)
        gNeoApp = NULL;
}

CNeoFormat* CNeoAppMFC::GetFormat(short kind)
{
    return NeoLibraryFormat(kind);
}
