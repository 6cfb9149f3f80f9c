/*
 * Keeps a list of object IDs serialized as a blob. Each call that reads or changes the list first
 * reloads the DWORD array from m_blob through an in-memory archive, and each change writes the
 * whole array back, so the blob stays the record between calls. GetAt and FindObjectAt use the
 * array as it was last loaded and do not reload it.
 */
#include <model/id_array.h>

namespace {
const UINT kGrowBy = 1024;
const int kArchiveBuffer = 4096;
}  // namespace

PersistentIdArray::PersistentIdArray(CPPersistBase* owner) : m_owner(owner)
{
}

void PersistentIdArray::Load()
{
    if (m_blob.isEmpty()) {
        // Nothing stored yet: the list is empty, whatever was loaded before.
        m_ids.RemoveAll();
        return;
    }
    CMemFile file(kGrowBy);
    file.Write(m_blob.getBlob(), (UINT)m_blob.getLength());
    file.SeekToBegin();
    CArchive archive(&file, CArchive::load, kArchiveBuffer);
    m_ids.Serialize(archive);
    archive.Close();
}

void PersistentIdArray::Store()
{
    CMemFile file(kGrowBy);
    CArchive archive(&file, CArchive::store, kArchiveBuffer);
    m_ids.Serialize(archive);
    archive.Close();
    UINT length = (UINT)file.GetLength();
    // Detach takes the buffer away from the memory file, so the file no longer releases it and it
    // is freed here after setBlob.
    BYTE* bytes = file.Detach();
    m_blob.setBlob(bytes, length);
    free(bytes);
}

void PersistentIdArray::Append(const CNeoPersist* object)
{
    Load();
    m_ids.Add((DWORD)object->getID());
    Store();
}

CPPersistBase* PersistentIdArray::PopFirst()
{
    Load();
    // Popping from an empty list returns NULL and stores nothing.
    if (m_ids.GetSize() == 0)
        return NULL;
    NeoID id = (NeoID)m_ids[0];
    m_ids.RemoveAt(0);
    // The ID is removed and stored even when there is no database or no object of that ID is
    // found.
    Store();
    CNeoDatabase* database = m_owner->getDatabase();
    return database ? CPPersistBase::FindByID(database, kClassProcessBase, id) : NULL;
}

void PersistentIdArray::RemoveAll()
{
    m_ids.RemoveAll();
    Store();
}

CPPersistBase* PersistentIdArray::FindObjectAt(int index, CNeoDatabase* database,
                                               NeoClassID classID) const
{
    const NeoID id = GetAt(index);
    return id != 0 && database ? CPPersistBase::FindByID(database, classID, id) : NULL;
}

NeoID PersistentIdArray::GetAt(int index) const
{
    // An index out of range yields 0, which FindObjectAt treats as no object.
    return index < 0 || index >= m_ids.GetSize() ? 0 : (NeoID)m_ids[index];
}

int PersistentIdArray::GetCount()
{
    Load();
    return m_ids.GetSize();
}
