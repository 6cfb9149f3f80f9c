// A dock state (or any object that serializes itself) as archive bytes and
// back, for golden-byte and mutation tests.
#pragma once

#include <framework/framework.h>

#include <vector>

inline std::vector<BYTE> Archived(CObject& object)
{
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        object.Serialize(ar);
        ar.Close();
    }
    std::vector<BYTE> bytes((size_t)file.GetLength());
    file.SeekToBegin();
    file.Read(bytes.data(), (UINT)bytes.size());
    return bytes;
}

// FALSE when loading throws (the exception is deleted).
inline bool LoadArchived(CObject& object, const std::vector<BYTE>& bytes)
{
    CMemFile file((BYTE*)bytes.data(), (UINT)bytes.size());
    CArchive ar(&file, CArchive::load);
    try
    {
        object.Serialize(ar);
        return true;
    }
    catch (CException* e)
    {
        e->Delete();
        return false;
    }
}
