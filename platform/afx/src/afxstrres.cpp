// String resources through the framework's resource chain, message
// formatting with %1..%9, and exception reports.
#include "afximpl.h"
#include <afxdll.h>

namespace {

// String nID of module hInst as it is stored (UTF-16 in blocks of 16);
// FALSE when the module lacks it (an empty entry counts as missing).
BOOL FindStringIn(HINSTANCE hInst, UINT nID, const WCHAR** ppsz, int* pnLen)
{
    // FindResource takes a null module for the program's own executable, so a null handle must
    // stop here or the wrong module would answer.
    if (hInst == NULL)
        return FALSE;
    // String nID sits in block nID / 16 + 1 at index nID % 16: string 100 is entry 4 of block 7.
    HRSRC hRes = ::FindResourceA(hInst, MAKEINTRESOURCE((nID >> 4) + 1), RT_STRING);
    if (hRes == NULL)
        return FALSE;
    DWORD cb = ::SizeofResource(hInst, hRes);
    HGLOBAL hGlobal = ::LoadResource(hInst, hRes);
    const WORD* p = hGlobal != NULL ? (const WORD*)::LockResource(hGlobal) : NULL;
    if (p == NULL)
        return FALSE;
    const WORD* pEnd = p + cb / sizeof(WORD);
    // Each entry is a length word followed by that many characters with no terminator, so the
    // entries before the wanted one have to be stepped over one by one.
    for (UINT i = 0; i < (nID & 15); i++)
    {
        if (p >= pEnd)
            return FALSE;
        // A bad length can carry p past pEnd; the test at the top of the loop, or the one after
        // it, catches that before p is read again.
        p += 1 + *p;
    }
    if (p >= pEnd)
        return FALSE;
    UINT nLen = *p;
    // pEnd - p - 1 is the number of words left after the length word. With 5 words left in all, a
    // length of 4 fits and 5 is refused.
    if (nLen == 0 || nLen > (UINT)(pEnd - p - 1))
        return FALSE;
    *ppsz = (const WCHAR*)(p + 1);
    *pnLen = (int)nLen;
    // The caller gets a pointer into the resource itself, without a terminator, and has to work
    // with the length.
    return TRUE;
}

// The chain: current resource handle, extension modules in load order,
// the framework's own module.
template <class F>
HINSTANCE WalkResourceChain(F found)
{
    // Asked first, so an entry here hides one with the same number further down the chain.
    HINSTANCE hInst = AfxGetResourceHandle();
    if (found(hInst))
        return hInst;
    HINSTANCE hFound = NULL;
    // The lock covers the whole walk, including the calls of found. A hit leaves by break, not by
    // return, so the unlock below is reached.
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    for (CDynLinkLibrary* pDLL = AfxGetFirstDynLinkLibrary(); pDLL != NULL; pDLL = pDLL->m_pNextDLL)
        if (pDLL->m_hResource != NULL && found((HINSTANCE)pDLL->m_hResource))
        {
            hFound = (HINSTANCE)pDLL->m_hResource;
            break;
        }
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    if (hFound != NULL)
        return hFound;
    HINSTANCE hFramework = AfxGetFrameworkModuleState()->m_hCurrentInstanceHandle;
    // When the current handle is the framework's own, it was asked at the start and is not
    // searched twice.
    if (hFramework != hInst && found(hFramework))
        return hFramework;
    return NULL;
}

} // namespace

HINSTANCE AFXAPI AfxFindStringResourceHandle(UINT nID)
{
    // Only the yes or no matters here; CString::LoadString fetches the text again from the module
    // found.
    return WalkResourceChain([nID](HINSTANCE h) {
        const WCHAR* psz;
        int nLen;
        return FindStringIn(h, nID, &psz, &nLen);
    });
}

HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType)
{
    HINSTANCE hInst = WalkResourceChain([lpszName, lpszType](HINSTANCE h) {
        return h != NULL && ::FindResourceA(h, lpszName, lpszType) != NULL;
    });
    // Not found anywhere: the current resource handle, so the caller's own
    // call fails the usual way.
    return hInst != NULL ? hInst : AfxGetResourceHandle();
}

BOOL CString::LoadString(UINT nID)
{
    const WCHAR* psz = NULL;
    int nLen = 0;
    HINSTANCE hInst = AfxFindStringResourceHandle(nID);
    if (hInst == NULL || !FindStringIn(hInst, nID, &psz, &nLen))
    {
        Empty();
        return FALSE;
    }
    // With an explicit length the count leaves out a terminator, so nBytes is the length of the
    // string proper.
    int nBytes = ::WideCharToMultiByte(CP_ACP, 0, psz, nLen, NULL, 0, NULL, NULL);
    if (nBytes <= 0)
    {
        Empty();
        return FALSE;
    }
    LPSTR p = GetBuffer(nBytes);
    ::WideCharToMultiByte(CP_ACP, 0, psz, nLen, p, nBytes, NULL, NULL);
    // The conversion wrote no terminator, so the length is handed over instead of being measured.
    ReleaseBuffer(nBytes);
    return TRUE;
}

int AFXAPI AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf)
{
    if (lpszBuf == NULL || nMaxBuf == 0)
        return 0;
    CString str;
    if (!str.LoadString(nID))
    {
        lpszBuf[0] = '\0';
        return 0;
    }
    // Copies at most nMaxBuf - 1 characters and terminates: "Hello" into a buffer of 4 gives "Hel"
    // and a result of 3.
    lstrcpynA(lpszBuf, str, (int)nMaxBuf);
    return lstrlenA(lpszBuf);
}

// ---------------------------------------------------------------------------
// Formatting

void AFXAPI AfxFormatStrings(CString& rString, LPCTSTR lpszFormat, LPCTSTR const* rglpsz,
                             int nString)
{
    // Built apart from rString, so the format or an argument may point into rString's own text.
    CString strResult;
    if (lpszFormat != NULL)
        for (LPCTSTR p = lpszFormat; *p != '\0'; p++)
        {
            // Just one digit is read: "%12" is argument 1 followed by the character 2. Any other
            // '%' is copied as it stands, and inserted text is not searched for further
            // placeholders.
            if (*p == '%' && p[1] >= '1' && p[1] <= '9')
            {
                int i = p[1] - '1';
                // A placeholder without an argument vanishes from the result.
                if (i < nString && rglpsz != NULL && rglpsz[i] != NULL)
                    strResult += rglpsz[i];
                p++;
            }
            else
                strResult += *p;
        }
    rString = strResult;
}

void AFXAPI AfxFormatString1(CString& rString, UINT nIDS, LPCTSTR lpsz1)
{
    CString strFormat;
    // A failed load empties strFormat, and the result is then empty too.
    strFormat.LoadString(nIDS);
    LPCTSTR args[1] = {lpsz1};
    AfxFormatStrings(rString, strFormat, args, 1);
}

void AFXAPI AfxFormatString2(CString& rString, UINT nIDS, LPCTSTR lpsz1, LPCTSTR lpsz2)
{
    CString strFormat;
    strFormat.LoadString(nIDS);
    LPCTSTR args[2] = {lpsz1, lpsz2};
    AfxFormatStrings(rString, strFormat, args, 2);
}

BOOL AFXAPI AfxExtractSubString(CString& rString, LPCTSTR lpszFullString, int iSubString,
                                TCHAR chSep)
{
    // Emptied before any check, so each failure leaves rString empty.
    rString.Empty();
    if (lpszFullString == NULL || iSubString < 0)
        return FALSE;
    // Each round passes one separator. For "a,b,c" and index 1 the pointer stops at "b,c"; too few
    // separators mean failure.
    while (iSubString--)
    {
        lpszFullString = strchr(lpszFullString, chSep);
        if (lpszFullString == NULL)
            return FALSE;
        lpszFullString++;
    }
    LPCTSTR pchEnd = strchr(lpszFullString, chSep);
    int nLen = pchEnd == NULL ? lstrlenA(lpszFullString) : (int)(pchEnd - lpszFullString);
    rString = CString(lpszFullString, nLen);
    // An empty piece still counts as found: index 1 of "a,,b" gives an empty string and TRUE.
    return TRUE;
}

// ---------------------------------------------------------------------------
// Odds and ends of the object model that need the window layer

CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject)
{
    return pObject != NULL && pObject->IsKindOf(pClass) ? pObject : NULL;
}

int CException::ReportError(UINT nType, UINT nMessageID)
{
    char szErrorMessage[512];
    UINT nHelpContext = 0;
    // The exception's own text comes first; nMessageID serves when it has none, and the general
    // failure text when that is 0 as well.
    if (GetErrorMessage(szErrorMessage, sizeof(szErrorMessage), &nHelpContext))
        return AfxMessageBox(szErrorMessage, nType, nHelpContext);
    if (nMessageID == 0)
        nMessageID = AFX_IDP_INTERNAL_FAILURE;
    return AfxMessageBox(nMessageID, nType, nHelpContext);
}
