// The parts of the compiler's COM support (comdef.h, comutil.h) that its
// headers declare and leave to a support library.
#include <comdef.h>

#include <new>

namespace _com_util {

// A new BSTR of the ANSI string; null for null.
BSTR WINAPI ConvertStringToBSTR(const char* pSrc)
{
    if (pSrc == NULL)
        return NULL;
    int n = lstrlenA(pSrc);
    int wide = n ? MultiByteToWideChar(CP_ACP, 0, pSrc, n, NULL, 0) : 0;
    if (n && wide == 0)
        _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
    BSTR b = ::SysAllocStringLen(NULL, wide);
    if (b == NULL)
        _com_issue_error(E_OUTOFMEMORY);
    if (wide)
        MultiByteToWideChar(CP_ACP, 0, pSrc, n, b, wide);
    return b;
}

// A new ANSI string (freed with delete[]) of the BSTR; null for null.
char* WINAPI ConvertBSTRToString(BSTR pSrc)
{
    if (pSrc == NULL)
        return NULL;
    int n = (int)::SysStringLen(pSrc);
    int narrow = n ? WideCharToMultiByte(CP_ACP, 0, pSrc, n, NULL, 0, NULL, NULL) : 0;
    if (n && narrow == 0)
        _com_issue_error(HRESULT_FROM_WIN32(GetLastError()));
    char* s = new (std::nothrow) char[narrow + 1];
    if (s == NULL)
        _com_issue_error(E_OUTOFMEMORY);
    if (narrow)
        WideCharToMultiByte(CP_ACP, 0, pSrc, n, s, narrow, NULL, NULL);
    s[narrow] = '\0';
    return s;
}

}  // namespace _com_util

// Raises the failure hr of interface riid on punk, with the object's error
// information when it offers some for that interface.
void WINAPI _com_issue_errorex(HRESULT hr, IUnknown* punk, REFIID riid)
{
    IErrorInfo* perrinfo = NULL;
    if (punk != NULL) {
        ISupportErrorInfo* psei = NULL;
        if (SUCCEEDED(punk->QueryInterface(IID_ISupportErrorInfo, (void**)&psei))) {
            if (psei->InterfaceSupportsErrorInfo(riid) == S_OK) {
                if (GetErrorInfo(0, &perrinfo) != S_OK)
                    perrinfo = NULL;
            }
            psei->Release();
        }
    }
    // The handler (throwing _com_error by default) takes over the reference.
    __mingw_com_error_handler(hr, perrinfo);
}

// The stand-in for an optional argument left out.
_variant_t vtMissing(DISP_E_PARAMNOTFOUND, VT_ERROR);
