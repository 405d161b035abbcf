// String conversions between the process's ANSI code page and the wide
// strings of COM.  The macros convert into stack buffers (alloca) that live
// until the calling function returns; USES_CONVERSION declares their state.
// A null source gives a null result.  Narrowing takes a buffer of twice the
// wide length plus 2 bytes, enough for any double-byte code page.
#ifndef QUIRE_ATLCONV_H
#define QUIRE_ATLCONV_H

#include <windows.h>
#include <ole2.h>
#include <malloc.h>

inline LPWSTR WINAPI AtlA2WHelper(LPWSTR lpw, LPCSTR lpa, int nChars, UINT acp = CP_ACP)
{
    lpw[0] = L'\0';
    MultiByteToWideChar(acp, 0, lpa, -1, lpw, nChars);
    lpw[nChars - 1] = L'\0';
    return lpw;
}

inline LPSTR WINAPI AtlW2AHelper(LPSTR lpa, LPCWSTR lpw, int nChars, UINT acp = CP_ACP)
{
    lpa[0] = '\0';
    WideCharToMultiByte(acp, 0, lpw, -1, lpa, nChars, NULL, NULL);
    lpa[nChars - 1] = '\0';
    return lpa;
}

#define USES_CONVERSION                                                        \
    int _convert = 0; (void)_convert;                                          \
    UINT _acp = CP_ACP; (void)_acp;                                            \
    LPCWSTR _lpw = NULL; (void)_lpw;                                           \
    LPCSTR _lpa = NULL; (void)_lpa

#define A2W(lpa)                                                               \
    (((_lpa = (lpa)) == NULL) ? NULL                                           \
     : (_convert = lstrlenA(_lpa) + 1,                                         \
        AtlA2WHelper((LPWSTR)alloca(_convert * sizeof(WCHAR)), _lpa, _convert, _acp)))

#define W2A(lpw)                                                               \
    (((_lpw = (lpw)) == NULL) ? NULL                                           \
     : (_convert = (lstrlenW(_lpw) + 1) * 2,                                   \
        AtlW2AHelper((LPSTR)alloca(_convert), _lpw, _convert, _acp)))

#define A2CW(lpa) ((LPCWSTR)A2W(lpa))
#define W2CA(lpw) ((LPCSTR)W2A(lpw))

// OLE strings are wide; this build's TCHAR is ANSI.
#define OLE2A(lpo)  W2A(lpo)
#define A2OLE(lpa)  A2W(lpa)
#define OLE2CA(lpo) W2CA(lpo)
#define A2COLE(lpa) A2CW(lpa)
#define OLE2W(lpo)  (lpo)
#define W2OLE(lpw)  (lpw)
#define OLE2CW(lpo) ((LPCWSTR)(lpo))
#define W2COLE(lpw) ((LPCOLESTR)(lpw))

#ifdef _UNICODE
#define T2A   W2A
#define A2T   A2W
#define T2W(lp) (lp)
#define W2T(lp) (lp)
#define T2OLE(lp) (lp)
#define OLE2T(lp) (lp)
#else
#define T2A(lp) (lp)
#define A2T(lp) (lp)
#define T2W   A2W
#define W2T   W2A
#define T2OLE A2W
#define OLE2T W2A
#endif
#define T2CA(lp)   ((LPCSTR)T2A(lp))
#define A2CT(lp)   ((LPCTSTR)A2T(lp))
#define T2CW(lp)   ((LPCWSTR)T2W(lp))
#define W2CT(lp)   ((LPCTSTR)W2T(lp))
#define T2COLE(lp) ((LPCOLESTR)T2OLE(lp))
#define OLE2CT(lp) ((LPCTSTR)OLE2T(lp))

// A new BSTR from an ANSI string (null for null); the caller frees it.
inline BSTR A2WBSTR(LPCSTR lp, int nLen = -1)
{
    if (lp == NULL)
        return NULL;
    if (nLen < 0)
        nLen = lstrlenA(lp);
    int nConvertedLen = nLen > 0 ? MultiByteToWideChar(CP_ACP, 0, lp, nLen, NULL, 0) : 0;
    BSTR str = SysAllocStringLen(NULL, nConvertedLen);
    if (str != NULL && nConvertedLen > 0)
        MultiByteToWideChar(CP_ACP, 0, lp, nLen, str, nConvertedLen);
    return str;
}
#define A2BSTR(lp)   A2WBSTR(lp)
#define OLE2BSTR(lp) SysAllocString(lp)
#define W2BSTR(lp)   SysAllocString(lp)
#ifdef _UNICODE
#define T2BSTR(lp) SysAllocString(lp)
#else
#define T2BSTR(lp) A2WBSTR(lp)
#endif

#endif
