/*
 * Returns the folder part of a path, up to and including its last backslash, and drops everything
 * through the first colon unless bKeepDrive is set.
 */
#include <frames/filesystem.h>

CString SECFileSystem::GetPath(const CString& strPath, BOOL bKeepDrive) const
{
    CString strFolder, strRest = strPath;
    for (int nSlash; (nSlash = strRest.Find('\\')) >= 0;)
    {
        strFolder += strRest.Left(nSlash + 1);
        strRest = strRest.Mid(nSlash + 1);
    }
    int nColon = strFolder.Find(':');
    if (!bKeepDrive && nColon >= 0)
        strFolder = strFolder.Mid(nColon + 1);
    return strFolder;
}
