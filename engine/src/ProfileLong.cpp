// Numbers kept in the application's profile as hexadecimal text.
#include "ClassLib.h"
#include <stdlib.h>

long WINAPI GETPROFILELONG(const char* lpszSection, const char* lpszEntry, long nDefault)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return nDefault;
    CString strValue = pApp->GetProfileString(lpszSection, lpszEntry, NULL);
    if (strValue.IsEmpty())
        return nDefault;
    // Read unsigned, so that every value written (negative ones as their
    // 32-bit two's complement, "ffffffff" for -1) reads back as it was.
    return (long)strtoul(strValue, NULL, 16);
}

BOOL WINAPI WRITEPROFILELONG(const char* lpszSection, const char* lpszEntry, long nValue)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL)
        return FALSE;
    CString strValue;
    strValue.Format("%lx", (unsigned long)nValue);
    return pApp->WriteProfileString(lpszSection, lpszEntry, strValue);
}
