/*
 * Reads, writes, measures and copies an object's stored members from a table of field
 * descriptions. Each StoredField locates its member in the object and says how it is stored.
 * Texts, part lists and ID lists do their own stream work, 32-bit members go through memcpy, and
 * times travel as 8 raw bytes. A FieldTable chains to its base table; its Length, Read and Write
 * pass over only the fields carried in the stream's format kind, so a measured length matches what
 * is written. Copy and CopyRunState pick fields by their flags.
 */
#include <model/fields.h>

#include <model/id_array.h>
#include <model/persist_base.h>

#include <string.h>

namespace {

template <class T>
T& At(const StoredField& field, CPPersistBase* object)
{
    // The field's member must really be a T; no check is made.
    return *static_cast<T*>(field.locate(object));
}

template <class T>
const T& At(const StoredField& field, const CPPersistBase* object)
{
    return *static_cast<const T*>(field.locate(const_cast<CPPersistBase*>(object)));
}

// 32-bit members are long, unsigned long or BOOL: copied, not aliased.
unsigned long Word(const StoredField& field, const CPPersistBase* object)
{
    unsigned long value;
    // memcpy reads the four bytes whatever the member's declared type, so one path serves long,
    // unsigned long and BOOL.
    memcpy(&value, field.locate(const_cast<CPPersistBase*>(object)), sizeof value);
    return value;
}

void SetWord(const StoredField& field, CPPersistBase* object, unsigned long value)
{
    memcpy(field.locate(object), &value, sizeof value);
}

// Calls `use` with the member of a field that reads, writes and counts
// itself (a text, a part list or an ID list); false for any other field.
template <class Object, class Use>
bool UseEmbedded(const StoredField& field, Object* object, Use use)
{
    switch (field.kind) {
    case kFieldText:
        use(At<ENeoBlob>(field, object));
        return true;
    case kFieldParts:
        use(At<ENeoPartMgr>(field, object));
        return true;
    case kFieldIdList:
        use(At<PersistentIdArray>(field, object));
        return true;
    default:
        return false;
    }
}

NeoTag StreamTag(const StoredField& field, NeoTag objectTag)
{
    // A field tagged kObjectTag takes the object's own tag; any other field keeps its own tag.
    return field.tag == kObjectTag ? objectTag : field.tag;
}

}  // namespace

// Word and SetWord copy sizeof(unsigned long) bytes, which must be the 4 that Length counts.
static_assert(sizeof(unsigned long) == 4, "32-bit fields are read as unsigned long");
static_assert(sizeof(DATE) == 8, "a stored time is 8 bytes");

long StoredField::Length(const CPPersistBase* object) const
{
    long length = 0;
    if (UseEmbedded(*this, object, [&](const auto& part) { length = part.getFileLength(); }))
        return length;
    switch (kind) {
    case kFieldRaw:
        // Raw members count at their own size; IDs, longs, booleans and unknown kinds count 4.
        return (long)size;
    case kFieldTime:
        return sizeof(DATE);
    default:
        return 4;
    }
}

void StoredField::Read(CPPersistBase* object, CNeoStream* stream, NeoTag objectTag) const
{
    NeoTag streamTag = StreamTag(*this, objectTag);
    if (UseEmbedded(*this, object, [&](auto& part) { part.readObject(stream, streamTag); }))
        return;
    switch (kind) {
    case kFieldRaw:
        stream->readBytes(locate(object), size);
        break;
    case kFieldID:
        SetWord(*this, object, (unsigned long)stream->readID(streamTag));
        break;
    case kFieldLong:
        SetWord(*this, object, (unsigned long)stream->readLong(streamTag));
        break;
    case kFieldULong:
        SetWord(*this, object, stream->readULong(streamTag));
        break;
    case kFieldBoolean:
        SetWord(*this, object, (unsigned long)stream->readBoolean(streamTag));
        break;
    case kFieldTime: {
        DATE value = 0;
        // The time is read as raw bytes with no tag, matching Write, and is then rebuilt as a
        // COleDateTime.
        stream->readBytes(&value, sizeof value);
        At<COleDateTime>(*this, object) = COleDateTime(value);
        break;
    }
    default:
        break;
    }
}

void StoredField::Write(const CPPersistBase* object, CNeoStream* stream, NeoTag objectTag) const
{
    NeoTag streamTag = StreamTag(*this, objectTag);
    if (UseEmbedded(*this, object, [&](const auto& part) { part.writeObject(stream, streamTag); }))
        return;
    switch (kind) {
    case kFieldRaw:
        stream->writeBytes(locate(const_cast<CPPersistBase*>(object)), size);
        break;
    case kFieldID:
        stream->writeID((NeoID)Word(*this, object), streamTag);
        break;
    case kFieldLong:
        stream->writeLong((long)Word(*this, object), streamTag);
        break;
    case kFieldULong:
        stream->writeULong(Word(*this, object), streamTag);
        break;
    case kFieldBoolean:
        stream->writeBoolean((BOOL)Word(*this, object), streamTag);
        break;
    case kFieldTime: {
        DATE value = At<COleDateTime>(*this, object).m_dt;
        stream->writeBytes(&value, sizeof value);
        break;
    }
    default:
        break;
    }
}

void StoredField::Copy(CPPersistBase* to, const CPPersistBase* from) const
{
    switch (kind) {
    case kFieldTime:
        At<COleDateTime>(*this, to) = At<COleDateTime>(*this, from);
        break;
    case kFieldText:
        At<ENeoBlob>(*this, to) = At<ENeoBlob>(*this, from);
        break;
    case kFieldParts:
        At<ENeoPartMgr>(*this, to).copyFrom(At<ENeoPartMgr>(*this, from));
        break;
    case kFieldIdList:
        At<PersistentIdArray>(*this, to).update(At<PersistentIdArray>(*this, from));
        break;
    default:
        // Raw, ID, long and boolean members are copied byte for byte at the field's size.
        memcpy(locate(to), locate(const_cast<CPPersistBase*>(from)), size);
        break;
    }
}

BOOL StoredField::GetValue(const CPPersistBase* object, NeoType type, void* value) const
{
    if (kind == kFieldText) {
        if (type != kNeoStringType)
            return FALSE;
        *static_cast<CNeoString*>(value) = At<ENeoBlob>(*this, object).getText(kMaxNameLength);
        return TRUE;
    }
    // Only 4-byte members can answer, so a raw field of another size gives FALSE.
    if (size != 4)
        return FALSE;
    unsigned long field = Word(*this, object);
    if (type == valueType) {
        *static_cast<unsigned long*>(value) = field;
        return TRUE;
    }
    // Any other requested type is converted from the field's own valueType.
    return CNeoPersist::ConvertType(&field, valueType, value, type);
}

// ---------------------------------------------------------------------------
long FieldTable::Length(const CPPersistBase* object, short kind) const
{
    long length = 0;
    // This uses the same IsCarriedIn filter as Read and Write, so the total matches the bytes
    // written for that format kind.
    ForEach([&](const StoredField& field) {
        if (field.IsCarriedIn(kind))
            length += field.Length(object);
    });
    return length;
}

void FieldTable::Read(CPPersistBase* object, CNeoStream* stream, NeoTag objectTag) const
{
    short kind = stream->getFormatKind();
    ForEach([&](const StoredField& field) {
        if (field.IsCarriedIn(kind))
            field.Read(object, stream, objectTag);
    });
}

void FieldTable::Write(const CPPersistBase* object, CNeoStream* stream, NeoTag objectTag) const
{
    short kind = stream->getFormatKind();
    ForEach([&](const StoredField& field) {
        if (field.IsCarriedIn(kind))
            field.Write(object, stream, objectTag);
    });
}

void FieldTable::Copy(CPPersistBase* to, const CPPersistBase* from) const
{
    ForEach([&](const StoredField& field) {
        // Fields flagged NotUpdated keep the receiver's value.
        if (field.flags & StoredField::kNotUpdated)
            return;
        // When IsWithheldPassword holds for the source's password text, the receiver keeps its
        // own.
        if ((field.flags & StoredField::kPassword) &&
            IsWithheldPassword(At<ENeoBlob>(field, const_cast<CPPersistBase*>(from))))
            return;
        field.Copy(to, from);
    });
}

void FieldTable::CopyRunState(CPPersistBase* to, const CPPersistBase* from) const
{
    ForEach([&](const StoredField& field) {
        // Takes only RunState fields, whether or not they are NotUpdated. Run state that Copy
        // skips can still be brought over this way.
        if (field.flags & StoredField::kRunState)
            field.Copy(to, from);
    });
}

const StoredField* FieldTable::FindValue(NeoTag valueTag) const
{
    // Tag 0 matches nothing.
    if (valueTag == 0)
        return NULL;
    // The base record first: the indexed tags (parent, name, run-instance
    // flag) are there, and searches ask them of every object they pass.
    if (const StoredField* found = m_base ? m_base->FindValue(valueTag) : NULL)
        return found;
    // A linear search, in which the first field with the tag wins.
    for (size_t i = 0; i < m_count; ++i) {
        if (m_fields[i].valueTag == valueTag)
            return &m_fields[i];
    }
    return NULL;
}
