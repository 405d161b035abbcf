// The application's profile: registry values under the application's key,
// or an ini file when no registry key was set.
#include "afximpl.h"

#include <stdio.h>
#include <vector>

namespace {

// Values larger than this are not profile data: they read as absent.
const DWORD kMaxProfileValue = 1024 * 1024;

// Opens a key below HKEY_CURRENT_USER\Software; bCreate makes what is missing.
HKEY OpenKey(LPCTSTR pszRegistryKey, LPCTSTR pszProfileName, LPCTSTR pszSection, BOOL bCreate,
             REGSAM samOpen = KEY_READ)
{
    // Callers treat NULL as a missing key. The path is Software, the registry key, the profile
    // name and, if given, the section. The caller closes the returned key.
    if (pszRegistryKey == NULL || pszProfileName == NULL)
        return NULL;
    CString strPath = CString("Software\\") + pszRegistryKey + "\\" + pszProfileName;
    if (pszSection != NULL)
        strPath += CString("\\") + pszSection;
    HKEY hKey = NULL;
    LONG lResult;
    if (bCreate)
    {
        // samOpen does not count in this branch: the key is opened for reading and writing, and
        // missing levels above it are made too.
        DWORD dw;
        lResult = ::RegCreateKeyExA(HKEY_CURRENT_USER, strPath, 0, NULL, REG_OPTION_NON_VOLATILE,
                                    KEY_READ | KEY_WRITE, NULL, &hKey, &dw);
    }
    else
        lResult = ::RegOpenKeyExA(HKEY_CURRENT_USER, strPath, 0, samOpen, &hKey);
    return lResult == ERROR_SUCCESS ? hKey : NULL;
}

// A value of the expected type with its size checked, or FALSE.
BOOL QueryValue(HKEY hKey, LPCTSTR pszEntry, DWORD dwWantType, std::vector<BYTE>& data)
{
    DWORD dwType = 0, dwCount = 0;
    // Asks for type and size only, so both can be refused before memory is taken.
    if (::RegQueryValueExA(hKey, pszEntry, NULL, &dwType, NULL, &dwCount) != ERROR_SUCCESS)
        return FALSE;
    // Strings are accepted in both registry forms, and REG_EXPAND_SZ text is returned unexpanded.
    // Other types must match exactly.
    BOOL bString = dwWantType == REG_SZ;
    if (bString ? (dwType != REG_SZ && dwType != REG_EXPAND_SZ) : dwType != dwWantType)
        return FALSE;
    if (dwCount > kMaxProfileValue)
        return FALSE;
    data.resize((size_t)dwCount + 1);   // room for a terminator strings may lack
    // The spare byte is not offered to the call: if the value grew since its size was asked, the
    // call fails instead of returning a part.
    DWORD dwRead = dwCount;
    if (::RegQueryValueExA(hKey, pszEntry, NULL, &dwType, data.data(), &dwRead) != ERROR_SUCCESS
        || dwRead > dwCount)
        return FALSE;
    // Shrunk to what was read, so the callers can take data.size() as the value's length.
    data.resize(dwRead);
    return TRUE;
}

// Writes each byte as two letters from A to P, high half first: 0x3F has the halves 3 and 15 and
// becomes DP. This lets an ini file hold binary data as plain text.
void EncodeBinary(CString& str, const BYTE* pData, UINT nBytes)
{
    LPSTR p = str.GetBuffer((int)nBytes * 2);
    for (UINT i = 0; i < nBytes; i++)
    {
        p[i * 2] = (char)('A' + (pData[i] >> 4));
        p[i * 2 + 1] = (char)('A' + (pData[i] & 0x0F));
    }
    // No terminator was written, so the length is given.
    str.ReleaseBuffer((int)nBytes * 2);
}

// The reverse of EncodeBinary: DP gives 3 * 16 + 15 = 0x3F. On success the caller owns an array
// made with new[] and must release it with delete[].
BOOL DecodeBinary(const CString& str, LPBYTE* ppData, UINT* pBytes)
{
    int nLen = str.GetLength();
    // Empty text, odd lengths and, in the loop below, characters outside A to P are refused before
    // the allocation, so a failure leaves both results untouched.
    if (nLen == 0 || (nLen & 1) != 0)
        return FALSE;
    for (int i = 0; i < nLen; i++)
        if (str[i] < 'A' || str[i] > 'P')
            return FALSE;
    UINT nBytes = (UINT)nLen / 2;
    BYTE* pData = new BYTE[nBytes];
    for (UINT i = 0; i < nBytes; i++)
        pData[i] = (BYTE)(((str[(int)i * 2] - 'A') << 4) | (str[(int)i * 2 + 1] - 'A'));
    *ppData = pData;
    *pBytes = nBytes;
    return TRUE;
}

} // namespace

// Switches the profile from the ini file to the registry, as the other methods test
// m_pszRegistryKey. Call it before settings are read or written, for values in the ini file are
// not carried over.
void CWinApp::SetRegistryKey(LPCTSTR lpszRegistryKey)
{
    if (lpszRegistryKey == NULL)
        return;
    // Both copies are made before anything is freed, so running out of memory leaves the old names
    // in place, and passing the current key string itself works.
    LPSTR pszKey = _strdup(lpszRegistryKey);
    LPSTR pszProfile = _strdup(m_pszAppName != NULL ? m_pszAppName : "");
    if (pszKey == NULL || pszProfile == NULL)
    {
        free(pszKey);
        free(pszProfile);
        AfxThrowMemoryException();
    }
    // Both members are released with free, so other code that sets them must allocate with malloc
    // or _strdup.
    free((void*)m_pszRegistryKey);
    m_pszRegistryKey = pszKey;
    // The registry subkey is the application's name.
    free((void*)m_pszProfileName);
    m_pszProfileName = pszProfile;
}

void CWinApp::SetRegistryKey(UINT nIDRegistryKey)
{
    CString strKey;
    // A missing string resource leaves the profile as it was.
    if (strKey.LoadString(nIDRegistryKey))
        SetRegistryKey(strKey);
}

// Creates the key if needed. The caller must close the handle, which is NULL when no registry key
// was set.
HKEY CWinApp::GetAppRegistryKey()
{
    return OpenKey(m_pszRegistryKey, m_pszProfileName, NULL, TRUE);
}

// The write methods use this because it makes a missing section. Reads call OpenKey without
// bCreate, so looking up a setting leaves no empty key behind.
HKEY CWinApp::GetSectionKey(LPCTSTR lpszSection)
{
    return OpenKey(m_pszRegistryKey, m_pszProfileName, lpszSection, TRUE);
}

UINT CWinApp::GetProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nDefault)
{
    if (lpszSection == NULL || lpszEntry == NULL)
        return (UINT)nDefault;
    if (m_pszRegistryKey == NULL)
        return ::GetPrivateProfileIntA(lpszSection, lpszEntry, nDefault, m_pszProfileName);

    HKEY hSecKey = OpenKey(m_pszRegistryKey, m_pszProfileName, lpszSection, FALSE);
    if (hSecKey == NULL)
        return (UINT)nDefault;
    std::vector<BYTE> data;
    BOOL bOK = QueryValue(hSecKey, lpszEntry, REG_DWORD, data) && data.size() == sizeof(DWORD);
    ::RegCloseKey(hSecKey);
    if (!bOK)
        return (UINT)nDefault;
    DWORD dwValue;
    memcpy(&dwValue, data.data(), sizeof(DWORD));
    // The bits come back unchanged: a stored -1 reads as 0xFFFFFFFF and is -1 again when cast to
    // int.
    return dwValue;
}

BOOL CWinApp::WriteProfileInt(LPCTSTR lpszSection, LPCTSTR lpszEntry, int nValue)
{
    if (lpszSection == NULL || lpszEntry == NULL)
        return FALSE;
    if (m_pszRegistryKey == NULL)
    {
        // The longest number, -2147483648, takes 11 characters and a terminator.
        char szT[16];
        sprintf(szT, "%d", nValue);
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, szT, m_pszProfileName);
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return FALSE;
    DWORD dwValue = (DWORD)nValue;
    LONG lResult = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_DWORD, (const BYTE*)&dwValue,
                                    sizeof(dwValue));
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

CString CWinApp::GetProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszDefault)
{
    if (lpszSection == NULL || lpszEntry == NULL)
        return lpszDefault;
    if (m_pszRegistryKey == NULL)
    {
        // The ini reader answers the length it copied: grow until it fits.
        CString str;
        // A length of nSize - 1 may mean the text was cut, so it is read again with twice the
        // room: a 255-character value fills the 256-byte buffer and is returned from the 512-byte
        // try. If the largest buffer is filled too, the default is returned.
        for (DWORD nSize = 256; nSize <= kMaxProfileValue; nSize *= 2)
        {
            DWORD nLen = ::GetPrivateProfileStringA(lpszSection, lpszEntry,
                                                    lpszDefault != NULL ? lpszDefault : "",
                                                    str.GetBuffer((int)nSize), nSize,
                                                    m_pszProfileName);
            str.ReleaseBuffer(nLen < nSize ? (int)nLen : (int)nSize - 1);
            if (nLen < nSize - 1)
                return str;
        }
        return lpszDefault;
    }

    HKEY hSecKey = OpenKey(m_pszRegistryKey, m_pszProfileName, lpszSection, FALSE);
    if (hSecKey == NULL)
        return lpszDefault;
    std::vector<BYTE> data;
    BOOL bOK = QueryValue(hSecKey, lpszEntry, REG_SZ, data);
    ::RegCloseKey(hSecKey);
    if (!bOK)
        return lpszDefault;
    // Up to the first terminator, or all bytes when the value has none.
    const char* p = (const char*)data.data();
    int nLen = 0;
    while (nLen < (int)data.size() && p[nLen] != '\0')
        nLen++;
    return CString(p, nLen);
}

// A NULL value deletes the entry and a NULL entry the whole section. The ini call gives NULL the
// same meanings, so its arguments are passed on as they are.
BOOL CWinApp::WriteProfileString(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPCTSTR lpszValue)
{
    if (lpszSection == NULL)
        return FALSE;
    if (m_pszRegistryKey == NULL)
        return ::WritePrivateProfileStringA(lpszSection, lpszEntry, lpszValue, m_pszProfileName);

    if (lpszEntry == NULL)
    {
        // The whole section goes.
        HKEY hAppKey = OpenKey(m_pszRegistryKey, m_pszProfileName, NULL, FALSE, KEY_READ | KEY_WRITE);
        // The key is opened, not created, so a deletion where nothing exists returns FALSE and
        // leaves no new key.
        if (hAppKey == NULL)
            return FALSE;
        // Takes the section's values along, but fails when the section has subkeys.
        LONG lResult = ::RegDeleteKeyA(hAppKey, lpszSection);
        ::RegCloseKey(hAppKey);
        return lResult == ERROR_SUCCESS;
    }
    if (lpszValue == NULL)
    {
        // Write access is asked for explicitly, as deleting a value fails with the default
        // KEY_READ.
        HKEY hSecKey = OpenKey(m_pszRegistryKey, m_pszProfileName, lpszSection, FALSE,
                               KEY_READ | KEY_WRITE);
        if (hSecKey == NULL)
            return FALSE;
        LONG lResult = ::RegDeleteValueA(hSecKey, lpszEntry);
        ::RegCloseKey(hSecKey);
        return lResult == ERROR_SUCCESS;
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return FALSE;
    // The size of a REG_SZ value includes its terminator.
    LONG lResult = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_SZ, (const BYTE*)lpszValue,
                                    (DWORD)strlen(lpszValue) + 1);
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}

BOOL CWinApp::GetProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE* ppData,
                               UINT* pBytes)
{
    if (ppData == NULL || pBytes == NULL)
        return FALSE;
    *ppData = NULL;
    *pBytes = 0;
    if (lpszSection == NULL || lpszEntry == NULL)
        return FALSE;
    // A missing entry comes back as an empty string, which DecodeBinary refuses.
    if (m_pszRegistryKey == NULL)
        return DecodeBinary(GetProfileString(lpszSection, lpszEntry, NULL), ppData, pBytes);

    HKEY hSecKey = OpenKey(m_pszRegistryKey, m_pszProfileName, lpszSection, FALSE);
    if (hSecKey == NULL)
        return FALSE;
    std::vector<BYTE> data;
    BOOL bOK = QueryValue(hSecKey, lpszEntry, REG_BINARY, data);
    ::RegCloseKey(hSecKey);
    // A value without bytes reads as FALSE, the same as in the ini file.
    if (!bOK || data.size() == 0)
        return FALSE;
    *pBytes = (UINT)data.size();
    *ppData = new BYTE[*pBytes];
    // The caller owns this copy and must release it with delete[].
    memcpy(*ppData, data.data(), *pBytes);
    return TRUE;
}

BOOL CWinApp::WriteProfileBinary(LPCTSTR lpszSection, LPCTSTR lpszEntry, LPBYTE pData,
                                 UINT nBytes)
{
    // NULL is allowed with zero bytes. Such a value is written, but GetProfileBinary answers FALSE
    // for it.
    if (lpszSection == NULL || lpszEntry == NULL || (pData == NULL && nBytes != 0))
        return FALSE;
    if (m_pszRegistryKey == NULL)
    {
        CString str;
        EncodeBinary(str, pData, nBytes);
        return WriteProfileString(lpszSection, lpszEntry, str);
    }
    HKEY hSecKey = GetSectionKey(lpszSection);
    if (hSecKey == NULL)
        return FALSE;
    LONG lResult = ::RegSetValueExA(hSecKey, lpszEntry, 0, REG_BINARY, pData, nBytes);
    ::RegCloseKey(hSecKey);
    return lResult == ERROR_SUCCESS;
}
