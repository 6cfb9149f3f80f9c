// A batch diagram's bytes as the batch document stores them in its batch
// (and the server copies them into each run's log).
#pragma once

#include <diagram/diagram.h>
#include <zqdb32/zqdb32.h>

#include <stdlib.h>

inline ENeoBlob DiagramBlob(CGoDocument& diagram)
{
    CMemFile file;
    {
        CArchive archive(&file, CArchive::store);
        diagram.Serialize(archive);
        archive.Close();
    }
    ENeoBlob blob;
    DWORD length = file.GetLength();
    BYTE* bytes = file.Detach();
    blob.setBlob(bytes, length);
    free(bytes);
    return blob;
}
