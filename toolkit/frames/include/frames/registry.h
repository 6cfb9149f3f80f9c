// SECRegistry: one registry root (of this machine or of another one) and at
// most one open key below it.
//
// GUARANTEES
// - Every operation records the Win32 status of its last registry call in
//   the object (GetLastStatus) and answers TRUE only when that status is 0.
//   The class sets 87 (ERROR_INVALID_PARAMETER) itself for a null name, data
//   or descriptor, and 6 (ERROR_INVALID_HANDLE) for a remote connection to
//   HKEY_CLASSES_ROOT or HKEY_CURRENT_USER, which are local only.
// - Operations work on the current key: the key of the last Open or
//   CreateKey, or the root itself right after Connect. Closing the current
//   key when it is the root forgets the root too, so a handle is closed once.
// - Key names: one trailing backslash and any leading ones are dropped
//   before the registry sees them (it refuses leading ones with 161), so ""
//   and "\" open the root itself. Open records the name as the caller gave
//   it (GetKeyName).
// - Reads leave their out argument as it was on failure, except
//   GetStringValue, which empties its string. String reads never reach past
//   the bytes the registry returned, whether or not the data ends in zeros.
// - Binary and multi-string reads size their buffer from the largest value
//   of the current key as Open found it; after CreateKey without Open that
//   size is 0 and such a read fails with 234 (ERROR_MORE_DATA).
// - DeleteKey(name, TRUE) deletes the deepest keys first and stops at the
//   first subkey that cannot be deleted. A name starting with a backslash is
//   a path from the root; any other name is first tried below the current
//   key. When the deleted key held this object's key, the object is left on
//   the deleted key's parent.
// - The object caches no values, only what Open learned about the key.
//
// LIMITS
// - GUI-thread object; no lock. Key and value names are read into 2048-byte
//   buffers: enumeration cuts longer names (and still succeeds), and string
//   values of 2048 bytes or more fail with 234.
#pragma once

#include <framework/framework.h>

class SECRegistry : public CObject
{
    DECLARE_DYNAMIC(SECRegistry)
public:
    SECRegistry();
    ~SECRegistry() override;

    // Forgets everything (handles are not closed).
    virtual void Initialize();
    virtual BOOL CreateKey(LPCTSTR lpszName, LPCTSTR lpszClass = NULL, DWORD dwOptions = REG_OPTION_NON_VOLATILE,
                           REGSAM samDesired = KEY_ALL_ACCESS, LPSECURITY_ATTRIBUTES pSecurity = NULL,
                           LPDWORD pdwDisposition = NULL);
    // Closes the current key and the root, then Initialize.
    virtual BOOL Close();
    // A predefined root of this machine (computer name NULL or empty) or of
    // another one.
    virtual BOOL Connect(HKEY hRoot = HKEY_CLASSES_ROOT, LPCTSTR lpszComputerName = NULL);
    virtual BOOL DeleteKey(LPCTSTR lpszName, BOOL bRecursive = FALSE);
    virtual BOOL DeleteValue(LPCTSTR lpszValueName);
    // The raw enumeration: returns the status itself (0 on success).
    virtual LONG EnumerateKeys(DWORD dwIndex, LPTSTR lpszName, LPDWORD pdwNameSize, LPTSTR lpszClass,
                               LPDWORD pdwClassSize);
    // Succeeds with a cut name when the name is longer than the buffer.
    virtual BOOL EnumerateKeys(DWORD dwIndex, CString& strName, CString& strClass);
    virtual BOOL EnumerateKeys(DWORD dwIndex, CString& strName);
    // The value's name, its type when pdwType is given, and its data when a
    // buffer is given (pdwDataSize in: the buffer's size, out: the data's).
    virtual BOOL EnumerateValues(DWORD dwIndex, CString& strName, LPDWORD pdwType = NULL, LPBYTE pData = NULL,
                                 LPDWORD pdwDataSize = NULL);
    virtual BOOL Flush();
    virtual BOOL GetBinaryValue(LPCTSTR lpszValueName, CByteArray& data);
    virtual BOOL GetDoubleWordValue(LPCTSTR lpszValueName, DWORD& dwValue);
    virtual BOOL GetSecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR pDescriptor, LPDWORD pdwSize);
    virtual BOOL GetStringValue(LPCTSTR lpszValueName, CString& strValue);
    virtual BOOL GetStringArrayValue(LPCTSTR lpszValueName, CStringArray& values);
    virtual BOOL GetValue(LPCTSTR lpszValueName, CString& strValue);
    virtual BOOL GetValue(LPCTSTR lpszValueName, CStringArray& values);
    virtual BOOL GetValue(LPCTSTR lpszValueName, DWORD& dwValue);
    virtual BOOL GetValue(LPCTSTR lpszValueName, CByteArray& data);
    // RegLoadKey below the root.
    virtual BOOL Load(LPCTSTR lpszSubkey, LPCTSTR lpszFileName);
    virtual BOOL NotifyChange(HANDLE hEvent, DWORD dwFilter, BOOL bWatchSubtree, BOOL bAsynchronous);
    // Opens a key below the root (HKEY_CLASSES_ROOT when not connected) and
    // reads its information (QueryInfo).
    virtual BOOL Open(LPCTSTR lpszName, REGSAM samDesired = KEY_ALL_ACCESS);
    virtual BOOL QueryInfo();
    // *pdwType receives the type actually stored.
    virtual BOOL QueryValue(LPCTSTR lpszValueName, LPDWORD pdwType, LPBYTE pData, LPDWORD pdwSize);
    virtual BOOL Replace(LPCTSTR lpszSubkey, LPCTSTR lpszNewFile, LPCTSTR lpszOldFile);
    virtual BOOL Restore(LPCTSTR lpszFileName, DWORD dwFlags);
    virtual BOOL Save(LPCTSTR lpszFileName, LPSECURITY_ATTRIBUTES pSecurity = NULL);
    virtual BOOL SetBinaryValue(LPCTSTR lpszValueName, const CByteArray& data);
    virtual BOOL SetDoubleWordValue(LPCTSTR lpszValueName, DWORD dwValue);
    virtual BOOL SetSecurity(SECURITY_INFORMATION info, PSECURITY_DESCRIPTOR pDescriptor);
    // Stores the text with its terminating zero.
    virtual BOOL SetStringValue(LPCTSTR lpszValueName, const CString& strValue);
    // Each string with its zero, then one more zero (an empty array is one zero byte).
    virtual BOOL SetStringArrayValue(LPCTSTR lpszValueName, const CStringArray& values);
    virtual BOOL SetValue(LPCTSTR lpszValueName, DWORD dwType, const BYTE* pData, DWORD dwSize);
    virtual BOOL SetValue(LPCTSTR lpszValueName, const CString& strValue);
    virtual BOOL SetValue(LPCTSTR lpszValueName, const CStringArray& values);
    virtual BOOL SetValue(LPCTSTR lpszValueName, DWORD dwValue);
    virtual BOOL SetValue(LPCTSTR lpszValueName, const CByteArray& data);
    virtual BOOL UnLoad(LPCTSTR lpszSubkey);

    LONG GetLastStatus() const { return m_lStatus; }
    HKEY GetKey() const { return m_hKey; }
    HKEY GetRootKey() const { return m_hRootKey; }
    CString GetKeyName() const { return m_strKeyName; }
    CString GetRootName() const { return m_strRootName; }
    CString GetComputerName() const { return m_strComputerName; }
    CString GetClassName() const { return m_strClassName; }
    BOOL IsRemote() const { return m_bRemote; }
    DWORD GetSubkeyCount() const { return m_nSubkeys; }
    DWORD GetValueCount() const { return m_nValues; }
    DWORD GetLongestValueData() const { return m_nLongestValueData; }
    CTime GetLastWriteTime() const { return m_lastWrite; }

private:
    // Records lStatus and answers whether it is 0.
    BOOL Done(LONG lStatus);
    // Closes the current key unless it is the root.
    void CloseCurrentKey();

    LONG m_lStatus;
    HKEY m_hKey;
    HKEY m_hRootKey;
    DWORD m_nLongestSubkeyName;
    DWORD m_nLongestClassName;
    DWORD m_nLongestValueName;
    DWORD m_nLongestValueData;
    DWORD m_nSecurityDescriptorSize;
    FILETIME m_lastWriteFileTime;
    CString m_strClassName;
    CString m_strComputerName;
    CString m_strKeyName;
    CString m_strRootName;
    DWORD m_nSubkeys;
    DWORD m_nValues;
    CTime m_lastWrite;
    BOOL m_bRemote;
};
