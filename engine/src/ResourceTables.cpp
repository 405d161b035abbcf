// String and number tables from the current resource module.
#include "ClassLib.h"
#include <stdio.h>
#include <stdlib.h>

int WINAPI LoadStringArray(UINT nID, CStringArray* pArray)
{
    return LoadStringArray(nID, nID, pArray);
}

int WINAPI LoadStringArray(UINT nFirstID, UINT nLastID, CStringArray* pArray)
{
    if (pArray == NULL || nFirstID > nLastID)
        return 0;
    int nCount = 0;
    for (UINT nID = nFirstID;; nID++)
    {
        CString str;
        str.LoadString(nID);   // a missing string stays empty
        pArray->Add(str);
        nCount++;
        if (nID == nLastID)
            break;
    }
    return nCount;
}

int WINAPI LoadDWordArray(UINT nID, CDWordArray* pArray)
{
    if (pArray == NULL)
        return 0;
    HINSTANCE hInst = AfxGetResourceHandle();
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCEA(nID), (LPCSTR)RT_RCDATA);
    if (hRes == NULL)
        return 0;
    HGLOBAL hData = ::LoadResource(hInst, hRes);
    const char* p = hData != NULL ? (const char*)::LockResource(hData) : NULL;
    if (p == NULL)
        return 0;
    // The table ends with an empty string, or at the end of the resource
    // when a table lacks that terminator.
    const char* pEnd = p + ::SizeofResource(hInst, hRes);
    int nCount = 0;
    while (p < pEnd && *p != '\0')
    {
        const char* pNul = (const char*)memchr(p, '\0', (size_t)(pEnd - p));
        size_t nLength = (size_t)((pNul != NULL ? pNul : pEnd) - p);
        CString strNumber(p, (int)nLength);   // terminated even at the end
        unsigned int nValue = 0;              // what a string that is no number gives
        sscanf(strNumber, "%x", &nValue);
        pArray->Add((DWORD)nValue);
        nCount++;
        p += nLength + 1;
    }
    return nCount;
}

int WINAPI GetIntFromResStr(UINT nID, int nDefault)
{
    CString str;
    if (!str.LoadString(nID) || str.IsEmpty())
        return nDefault;
    return atoi(str);
}
