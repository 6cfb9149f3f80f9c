/*
 * Wraps the Win32 registry calls around two handles. One is a root key that Connect chooses,
 * locally or on another computer. The other is a current key that Open and CreateKey replace with
 * a path below that root. Most calls record their Win32 status through Done, so after a FALSE
 * return GetLastStatus tells why. Value reads and writes act on the current key through QueryValue
 * and SetValue, while QueryInfo, run by Open, caches the counts and longest sizes that the binary
 * and string-array readers use to size their buffers.
 */
#include <frames/registry.h>

#include <cstring>
#include <vector>

IMPLEMENT_DYNAMIC(SECRegistry, CObject)

namespace
{
// Size in bytes of the fixed name, class and string-value buffers used below.
const DWORD kNameBufferSize = 2048;

// A key path as the registry calls take it: one trailing backslash dropped,
// and the leading ones too, which the registry refuses (161,
// ERROR_BAD_PATHNAME). An empty path is the root itself.
CString RegistryPath(const CString& strPath)
{
    CString strResult = strPath;
    // Only one trailing backslash goes, but every leading one: "\Software\App\" becomes
    // "Software\App".
    if (!strResult.IsEmpty() && strResult[strResult.GetLength() - 1] == '\\')
        strResult = strResult.Left(strResult.GetLength() - 1);
    strResult.TrimLeft('\\');
    return strResult;
}

// The child below the parent.
CString JoinKeyPath(const CString& strParent, const CString& strChild)
{
    CString strParentPath = RegistryPath(strParent);
    // Parent "Software\" and child "App" give "Software\App"; an empty parent gives the child path
    // alone.
    return strParentPath.IsEmpty() ? RegistryPath(strChild) : strParentPath + "\\" + RegistryPath(strChild);
}

struct RootName
{
    HKEY hKey;
    const char* name;
};
// Maps each predefined root handle to the name Connect stores in m_strRootName.
const RootName kRootNames[] = {
    { HKEY_CLASSES_ROOT, "HKEY_CLASSES_ROOT" },     { HKEY_CURRENT_USER, "HKEY_CURRENT_USER" },
    { HKEY_LOCAL_MACHINE, "HKEY_LOCAL_MACHINE" },   { HKEY_USERS, "HKEY_USERS" },
    { HKEY_CURRENT_CONFIG, "HKEY_CURRENT_CONFIG" }, { HKEY_DYN_DATA, "HKEY_DYN_DATA" },
};

CTime TimeFromFileTime(const FILETIME& ft)
{
    const ULONGLONG kUnixEpoch = 116444736000000000ULL;  // 1970-01-01 in 100 ns units since 1601
    ULONGLONG ticks = ((ULONGLONG)ft.dwHighDateTime << 32) | ft.dwLowDateTime;
    // Ticks at or before the epoch give CTime(0); later ones are divided by 10,000,000 into whole
    // seconds.
    return CTime(ticks > kUnixEpoch ? (time_t)((ticks - kUnixEpoch) / 10000000) : 0);
}
}  // namespace

SECRegistry::SECRegistry()
{
    Initialize();
}

SECRegistry::~SECRegistry()
{
    // Handles are closed only when held; Initialize then resets the fields either way.
    if (m_hKey != NULL || m_hRootKey != NULL)
        Close();
    Initialize();
}

BOOL SECRegistry::Done(LONG lStatus)
{
    // Keeps the status for GetLastStatus and turns it into TRUE only for ERROR_SUCCESS.
    m_lStatus = lStatus;
    return lStatus == ERROR_SUCCESS;
}

void SECRegistry::CloseCurrentKey()
{
    // The root handle is never closed here, since after Connect the current key may be that same
    // handle; Close releases it.
    if (m_hKey != NULL && m_hKey != m_hRootKey)
        ::RegCloseKey(m_hKey);
    m_hKey = NULL;
}

void SECRegistry::Initialize()
{
    // Only resets fields and closes nothing, so callers close open handles first, as Close and the
    // destructor do.
    m_lStatus = ERROR_SUCCESS;
    m_hKey = NULL;
    m_hRootKey = NULL;
    m_nLongestSubkeyName = m_nLongestClassName = m_nLongestValueName = 0;
    m_nLongestValueData = m_nSecurityDescriptorSize = 0;
    m_lastWriteFileTime = FILETIME{ 0, 0 };
    m_strClassName.Empty();
    m_strComputerName.Empty();
    m_strKeyName.Empty();
    m_strRootName.Empty();
    m_nSubkeys = m_nValues = 0;
    m_lastWrite = CTime(0);
    m_bRemote = FALSE;
}

BOOL SECRegistry::CreateKey(LPCTSTR lpszName, LPCTSTR lpszClass, DWORD dwOptions, REGSAM samDesired,
                            LPSECURITY_ATTRIBUTES pSecurity, LPDWORD pdwDisposition)
{
    if (lpszName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    CString strPath = RegistryPath(lpszName);
    // The previous current key is closed before the call, so on failure the object has no current
    // key.
    CloseCurrentKey();
    DWORD dwDisposition = 0;
    // The path is taken below the root key, not below the current key; a NULL class is passed as
    // an empty string.
    if (!Done(::RegCreateKeyExA(m_hRootKey, strPath, 0, (LPSTR)(lpszClass != NULL ? lpszClass : ""), dwOptions,
                                samDesired, pSecurity, &m_hKey, &dwDisposition)))
    {
        m_hKey = NULL;
        return FALSE;
    }
    if (pdwDisposition != NULL)
        *pdwDisposition = dwDisposition;
    // The name is kept as given, untrimmed. QueryInfo is not run, so the cached counts and sizes
    // still describe the earlier key.
    m_strKeyName = lpszName;
    return TRUE;
}

BOOL SECRegistry::Close()
{
    LONG lStatus = ERROR_SUCCESS;
    if (m_hKey != NULL)
    {
        lStatus = ::RegCloseKey(m_hKey);
        // When the current key is the root handle itself, clearing m_hRootKey keeps it from being
        // closed twice.
        if (m_hKey == m_hRootKey)
            m_hRootKey = NULL;
        m_hKey = NULL;
    }
    if (m_hRootKey != NULL)
    {
        LONG lRootStatus = ::RegCloseKey(m_hRootKey);
        // The first failing close decides the status.
        if (lStatus == ERROR_SUCCESS)
            lStatus = lRootStatus;
        m_hRootKey = NULL;
    }
    Initialize();
    return Done(lStatus);
}

BOOL SECRegistry::Connect(HKEY hRoot, LPCTSTR lpszComputerName)
{
    // Close runs before m_bRemote is set, because its Initialize would clear it.
    if (m_hKey != NULL || m_hRootKey != NULL)
        Close();
    m_bRemote = lpszComputerName != NULL && *lpszComputerName != '\0';
    // These two roots are used as their predefined handles on the local machine only; a computer
    // name for them fails with ERROR_INVALID_HANDLE.
    if (hRoot == HKEY_CLASSES_ROOT || hRoot == HKEY_CURRENT_USER)
    {
        if (m_bRemote)
            return Done(ERROR_INVALID_HANDLE);
        m_hRootKey = m_hKey = hRoot;
        Done(ERROR_SUCCESS);
    }
    else
    {
        HKEY hConnected = NULL;
        // A NULL computer name connects to the local registry.
        if (!Done(::RegConnectRegistryA(m_bRemote ? lpszComputerName : NULL, hRoot, &hConnected)))
            return FALSE;
        m_hRootKey = m_hKey = hConnected;
    }

    if (m_bRemote)
        m_strComputerName = lpszComputerName;
    else
    {
        char name[MAX_PATH] = "";
        DWORD dwSize = sizeof(name);
        // The local computer name is empty when GetComputerNameA fails.
        m_strComputerName = ::GetComputerNameA(name, &dwSize) ? name : "";
    }
    // A root not in the table leaves m_strRootName empty.
    for (const RootName& root : kRootNames)
        if (root.hKey == hRoot)
            m_strRootName = root.name;
    return TRUE;
}

BOOL SECRegistry::DeleteKey(LPCTSTR lpszName, BOOL bRecursive)
{
    // A NULL name is refused always, and an empty name only for recursive deletes.
    if (lpszName == NULL || (bRecursive && *lpszName == '\0'))
        return Done(ERROR_INVALID_PARAMETER);
    CString strName = lpszName;
    // A separate object opens the target, so this object's current key stays open during the
    // delete.
    SECRegistry scratch;
    if (!scratch.Connect(m_hRootKey, m_bRemote ? (LPCTSTR)m_strComputerName : NULL))
        return Done(scratch.GetLastStatus());

    // A name starting with a backslash is taken from the root. Any other name is tried first below
    // the current key and then from the root. For current key "Software\App" and name "Old", the
    // first try is "Software\App\Old".
    BOOL bFromRoot = strName[0] == '\\';
    BOOL bBelowCurrent = !bFromRoot && scratch.Open(JoinKeyPath(m_strKeyName, strName), KEY_ALL_ACCESS);
    if (!bBelowCurrent && !scratch.Open(strName, KEY_ALL_ACCESS))
        return Done(scratch.GetLastStatus());

    Done(ERROR_SUCCESS);
    if (bRecursive)
    {
        // Each deletion removes subkey 0, so index 0 is asked every time.
        CString strSubkey;
        while (scratch.EnumerateKeys(0, strSubkey))
        {
            BOOL bDeleted = scratch.DeleteKey(strSubkey, TRUE);
            // Each nested delete's status is copied here, so a failure stops the loop and makes
            // the check below return FALSE. The end of enumeration leaves the last success in
            // place.
            Done(scratch.GetLastStatus());
            if (!bDeleted)
                break;
        }
        if (m_lStatus != ERROR_SUCCESS)
            return FALSE;
    }

    // Here the name is relative to this object's own open key.
    if (bBelowCurrent)
        return Done(::RegDeleteKeyA(m_hKey, strName));

    // From the root the name needs a backslash to split off its parent. "\Software\App\Old" gives
    // parent "\Software\App" and leaf "Old", "\Top" gives the root itself and "Top", and a plain
    // "Old" is refused.
    int nLastSlash = strName.ReverseFind('\\');
    if (nLastSlash < 0)
        return Done(ERROR_INVALID_PARAMETER);
    CString strParent = strName.Left(nLastSlash), strLeaf = strName.Mid(nLastSlash + 1);
    if (!scratch.Open(strParent, KEY_ALL_ACCESS))
        return Done(scratch.GetLastStatus());
    if (!Done(::RegDeleteKeyA(scratch.GetKey(), strLeaf)))
        return FALSE;
    // When this object's own key went with the deleted one, move to the parent.
    if (!scratch.Open(m_strKeyName, KEY_ALL_ACCESS))
        Open(strParent, KEY_ALL_ACCESS);
    return m_lStatus == ERROR_SUCCESS;
}

BOOL SECRegistry::DeleteValue(LPCTSTR lpszValueName)
{
    if (lpszValueName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    return Done(::RegDeleteValueA(m_hKey, lpszValueName));
}

LONG SECRegistry::EnumerateKeys(DWORD dwIndex, LPTSTR lpszName, LPDWORD pdwNameSize, LPTSTR lpszClass,
                                LPDWORD pdwClassSize)
{
    if (lpszName == NULL || pdwNameSize == NULL)
        return m_lStatus = ERROR_INVALID_PARAMETER;
    // The enumerated key's last write time lands in m_lastWriteFileTime; m_lastWrite is not
    // updated.
    return m_lStatus = ::RegEnumKeyExA(m_hKey, dwIndex, lpszName, pdwNameSize, NULL, lpszClass, pdwClassSize,
                                       &m_lastWriteFileTime);
}

BOOL SECRegistry::EnumerateKeys(DWORD dwIndex, CString& strName, CString& strClass)
{
    char name[kNameBufferSize] = "", className[kNameBufferSize] = "";
    // One byte less than the buffer is offered, so a terminating zero always fits.
    DWORD dwNameSize = kNameBufferSize - 1, dwClassSize = kNameBufferSize - 1;
    LONG lStatus = EnumerateKeys(dwIndex, name, &dwNameSize, className, &dwClassSize);
    // ERROR_MORE_DATA still counts as success; FALSE means another status, such as the end of the
    // subkeys.
    if (lStatus != ERROR_SUCCESS && lStatus != ERROR_MORE_DATA)
        return FALSE;
    strName = CString(name, (int)strnlen(name, kNameBufferSize - 1));
    strClass = CString(className, (int)strnlen(className, kNameBufferSize - 1));
    return TRUE;
}

BOOL SECRegistry::EnumerateKeys(DWORD dwIndex, CString& strName)
{
    CString strClass;
    return EnumerateKeys(dwIndex, strName, strClass);
}

BOOL SECRegistry::EnumerateValues(DWORD dwIndex, CString& strName, LPDWORD pdwType, LPBYTE pData,
                                  LPDWORD pdwDataSize)
{
    char name[kNameBufferSize + 1] = "";
    DWORD dwNameSize = kNameBufferSize, dwType = 0;
    // pData and pdwDataSize go straight to the registry; ERROR_MORE_DATA still returns TRUE.
    m_lStatus = ::RegEnumValueA(m_hKey, dwIndex, name, &dwNameSize, NULL, &dwType, pData, pdwDataSize);
    if (m_lStatus != ERROR_SUCCESS && m_lStatus != ERROR_MORE_DATA)
        return FALSE;
    strName = CString(name, (int)strnlen(name, kNameBufferSize));
    if (pdwType != NULL)
        *pdwType = dwType;
    return TRUE;
}

BOOL SECRegistry::Flush()
{
    return Done(::RegFlushKey(m_hKey));
}

BOOL SECRegistry::GetBinaryValue(LPCTSTR lpszValueName, CByteArray& data)
{
    if (lpszValueName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    // The buffer is sized from m_nLongestValueData cached by QueryInfo, plus one byte so it is
    // never empty. QueryValue overwrites dwType, so the stored type is not checked.
    std::vector<BYTE> buffer(m_nLongestValueData + 1);
    DWORD dwType = REG_BINARY, dwSize = m_nLongestValueData;
    if (!QueryValue(lpszValueName, &dwType, buffer.data(), &dwSize))
        return FALSE;
    data.RemoveAll();
    for (DWORD i = 0; i < dwSize; ++i)
        data.Add(buffer[i]);
    return TRUE;
}

BOOL SECRegistry::GetDoubleWordValue(LPCTSTR lpszValueName, DWORD& dwValue)
{
    // dwValue changes only on success, and the stored type is not checked.
    DWORD dwType = REG_DWORD, dwSize = sizeof(DWORD), dwRead = 0;
    if (!QueryValue(lpszValueName, &dwType, (LPBYTE)&dwRead, &dwSize))
        return FALSE;
    dwValue = dwRead;
    return TRUE;
}

BOOL SECRegistry::GetSecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR pDescriptor, LPDWORD pdwSize)
{
    if (pDescriptor == NULL || pdwSize == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    return Done(::RegGetKeySecurity(m_hKey, info, pDescriptor, pdwSize));
}

BOOL SECRegistry::GetStringValue(LPCTSTR lpszValueName, CString& strValue)
{
    char buffer[kNameBufferSize] = "";
    // Values longer than the 2048-byte buffer fail and leave strValue empty. strnlen stops at
    // dwSize, so a value stored without its zero still ends at the data.
    DWORD dwType = REG_SZ, dwSize = kNameBufferSize;
    if (!QueryValue(lpszValueName, &dwType, (LPBYTE)buffer, &dwSize))
    {
        strValue.Empty();
        return FALSE;
    }
    strValue = CString(buffer, (int)strnlen(buffer, dwSize));
    return TRUE;
}

BOOL SECRegistry::GetStringArrayValue(LPCTSTR lpszValueName, CStringArray& values)
{
    if (lpszValueName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    std::vector<char> buffer(m_nLongestValueData + 1);
    DWORD dwType = REG_MULTI_SZ, dwSize = m_nLongestValueData;
    if (!QueryValue(lpszValueName, &dwType, (LPBYTE)buffer.data(), &dwSize))
        return FALSE;
    // Zero-terminated strings closed by one more zero; a string that runs to
    // the end of the data without its zero ends there.
    values.RemoveAll();
    DWORD dwAt = 0;
    // For data "ab\0c\0\0" of size 6, the loop adds "ab", moves to 3, adds "c", moves to 5 and
    // stops, since 5 is not below 6 - 1. A size of 0 or 1 gives an empty array.
    while (dwSize > 1 && dwAt < dwSize - 1)
    {
        size_t nLength = strnlen(&buffer[dwAt], dwSize - dwAt);
        values.Add(CString(&buffer[dwAt], (int)nLength));
        dwAt += (DWORD)nLength + 1;
    }
    return TRUE;
}

BOOL SECRegistry::GetValue(LPCTSTR lpszValueName, CString& strValue)
{
    return GetStringValue(lpszValueName, strValue);
}

BOOL SECRegistry::GetValue(LPCTSTR lpszValueName, CStringArray& values)
{
    return GetStringArrayValue(lpszValueName, values);
}

BOOL SECRegistry::GetValue(LPCTSTR lpszValueName, DWORD& dwValue)
{
    return GetDoubleWordValue(lpszValueName, dwValue);
}

BOOL SECRegistry::GetValue(LPCTSTR lpszValueName, CByteArray& data)
{
    return GetBinaryValue(lpszValueName, data);
}

BOOL SECRegistry::Load(LPCTSTR lpszSubkey, LPCTSTR lpszFileName)
{
    if (lpszSubkey == NULL || lpszFileName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    // The hive is loaded below the root key rather than the current key.
    return Done(::RegLoadKeyA(m_hRootKey, lpszSubkey, lpszFileName));
}

BOOL SECRegistry::NotifyChange(HANDLE hEvent, DWORD dwFilter, BOOL bWatchSubtree, BOOL bAsynchronous)
{
    // The registry call takes the subtree flag before the filter, hence the changed order.
    return Done(::RegNotifyChangeKeyValue(m_hKey, bWatchSubtree, dwFilter, hEvent, bAsynchronous));
}

BOOL SECRegistry::Open(LPCTSTR lpszName, REGSAM samDesired)
{
    if (lpszName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    // Without a prior Connect, paths are opened below HKEY_CLASSES_ROOT.
    if (m_hRootKey == NULL)
        m_hRootKey = HKEY_CLASSES_ROOT;
    // The old current key is closed first, so a failed Open leaves the object with no current key.
    CloseCurrentKey();
    HKEY hKey = NULL;
    if (!Done(::RegOpenKeyExA(m_hRootKey, RegistryPath(lpszName), 0, samDesired, &hKey)))
        return FALSE;
    m_hKey = hKey;
    // If QueryInfo fails, Open returns FALSE although the key is open and m_hKey and the name are
    // set.
    QueryInfo();
    m_strKeyName = lpszName;
    return m_lStatus == ERROR_SUCCESS;
}

BOOL SECRegistry::QueryInfo()
{
    char className[kNameBufferSize] = "";
    DWORD dwClassSize = kNameBufferSize - 1;
    // One call fills the subkey and value counts, the longest name, class and data sizes, the
    // security descriptor size and the last write time.
    if (!Done(::RegQueryInfoKeyA(m_hKey, className, &dwClassSize, NULL, &m_nSubkeys, &m_nLongestSubkeyName,
                                 &m_nLongestClassName, &m_nValues, &m_nLongestValueName, &m_nLongestValueData,
                                 &m_nSecurityDescriptorSize, &m_lastWriteFileTime)))
        return FALSE;
    m_strClassName = CString(className, (int)strnlen(className, kNameBufferSize - 1));
    m_lastWrite = TimeFromFileTime(m_lastWriteFileTime);
    return TRUE;
}

BOOL SECRegistry::QueryValue(LPCTSTR lpszValueName, LPDWORD pdwType, LPBYTE pData, LPDWORD pdwSize)
{
    if (lpszValueName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    DWORD dwType = 0;
    // The type is read into a local and copied out only on success; whatever pdwType held on entry
    // is ignored.
    if (!Done(::RegQueryValueExA(m_hKey, lpszValueName, NULL, &dwType, pData, pdwSize)))
        return FALSE;
    if (pdwType != NULL)
        *pdwType = dwType;
    return TRUE;
}

BOOL SECRegistry::Replace(LPCTSTR lpszSubkey, LPCTSTR lpszNewFile, LPCTSTR lpszOldFile)
{
    if (lpszNewFile == NULL || lpszOldFile == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    // Replace, Restore, Save and UnLoad act on the current key.
    return Done(::RegReplaceKeyA(m_hKey, lpszSubkey, lpszNewFile, lpszOldFile));
}

BOOL SECRegistry::Restore(LPCTSTR lpszFileName, DWORD dwFlags)
{
    if (lpszFileName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    return Done(::RegRestoreKeyA(m_hKey, lpszFileName, dwFlags));
}

BOOL SECRegistry::Save(LPCTSTR lpszFileName, LPSECURITY_ATTRIBUTES pSecurity)
{
    if (lpszFileName == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    return Done(::RegSaveKeyA(m_hKey, lpszFileName, pSecurity));
}

BOOL SECRegistry::SetBinaryValue(LPCTSTR lpszValueName, const CByteArray& data)
{
    // One spare byte, so that an empty value still has a data pointer.
    std::vector<BYTE> bytes(data.GetSize() + 1);
    for (INT_PTR i = 0; i < data.GetSize(); ++i)
        bytes[i] = data[i];
    return SetValue(lpszValueName, REG_BINARY, bytes.data(), (DWORD)data.GetSize());
}

BOOL SECRegistry::SetDoubleWordValue(LPCTSTR lpszValueName, DWORD dwValue)
{
    return SetValue(lpszValueName, REG_DWORD, (const BYTE*)&dwValue, sizeof(DWORD));
}

BOOL SECRegistry::SetSecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR pDescriptor)
{
    if (pDescriptor == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    return Done(::RegSetKeySecurity(m_hKey, info, pDescriptor));
}

BOOL SECRegistry::SetStringValue(LPCTSTR lpszValueName, const CString& strValue)
{
    // The length counts the terminating zero that REG_SZ data carries.
    return SetValue(lpszValueName, REG_SZ, (const BYTE*)(LPCTSTR)strValue, strValue.GetLength() + 1);
}

BOOL SECRegistry::SetStringArrayValue(LPCTSTR lpszValueName, const CStringArray& values)
{
    // For {"ab", "c"} the block is "ab\0c\0\0", 6 bytes; an empty array gives a single zero.
    std::vector<char> block;
    for (INT_PTR i = 0; i < values.GetSize(); ++i)
    {
        LPCTSTR lpsz = values[i];
        block.insert(block.end(), lpsz, lpsz + strlen(lpsz) + 1);
    }
    block.push_back('\0');
    return SetValue(lpszValueName, REG_MULTI_SZ, (const BYTE*)block.data(), (DWORD)block.size());
}

BOOL SECRegistry::SetValue(LPCTSTR lpszValueName, DWORD dwType, const BYTE* pData, DWORD dwSize)
{
    // NULL data is refused even when dwSize is 0.
    if (lpszValueName == NULL || pData == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    return Done(::RegSetValueExA(m_hKey, lpszValueName, 0, dwType, pData, dwSize));
}

BOOL SECRegistry::SetValue(LPCTSTR lpszValueName, const CString& strValue)
{
    return SetStringValue(lpszValueName, strValue);
}

BOOL SECRegistry::SetValue(LPCTSTR lpszValueName, const CStringArray& values)
{
    return SetStringArrayValue(lpszValueName, values);
}

BOOL SECRegistry::SetValue(LPCTSTR lpszValueName, DWORD dwValue)
{
    return SetDoubleWordValue(lpszValueName, dwValue);
}

BOOL SECRegistry::SetValue(LPCTSTR lpszValueName, const CByteArray& data)
{
    return SetBinaryValue(lpszValueName, data);
}

BOOL SECRegistry::UnLoad(LPCTSTR lpszSubkey)
{
    if (lpszSubkey == NULL)
        return Done(ERROR_INVALID_PARAMETER);
    return Done(::RegUnLoadKeyA(m_hKey, lpszSubkey));
}
