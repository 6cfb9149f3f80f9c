// SECFileSystem: path utilities.
//
// GUARANTEES
// - GetPath gives the folder part of a path: everything up to and including
//   its last backslash, or "" when it has none (forward slashes do not
//   separate). Without bKeepDrive the drive, up to and including the first
//   ':', is dropped as well: "C:\Dir\file.exe" gives "C:\Dir\" or "\Dir\".
#pragma once

#include <framework/framework.h>

class SECFileSystem : public CObject
{
public:
    CString GetPath(const CString& strPath, BOOL bKeepDrive = TRUE) const;
};
