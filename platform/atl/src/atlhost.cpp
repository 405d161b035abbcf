// Control hosting through the platform's component run time (atl.dll).
// The library stays loaded once used: host windows run its code.
#include "atlhost.h"

namespace
{
FARPROC HostProc(const char* name)
{
    static HMODULE s_hAtl = ::LoadLibraryA("atl.dll");
    return s_hAtl != NULL ? ::GetProcAddress(s_hAtl, name) : NULL;
}

template <class F>
F Host(const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(HostProc(name)));
}

const HRESULT E_NOHOST = HRESULT_FROM_WIN32(ERROR_PROC_NOT_FOUND);
}

BOOL WINAPI AtlAxWinInit()
{
    typedef BOOL(WINAPI * Fn)();
    static Fn f = Host<Fn>("AtlAxWinInit");
    if (f == NULL)
        return FALSE;
    // The platform's init fails once the class is there: that is success.
    WNDCLASSEXA wc;
    wc.cbSize = sizeof wc;
    return f() || ::GetClassInfoExA(::GetModuleHandleA("atl.dll"), "AtlAxWin", &wc)
           || ::GetClassInfoExA(NULL, "AtlAxWin", &wc);
}

HRESULT WINAPI AtlAxAttachControl(IUnknown* pControl, HWND hWnd, IUnknown** ppUnkContainer)
{
    typedef HRESULT(WINAPI * Fn)(IUnknown*, HWND, IUnknown**);
    static Fn f = Host<Fn>("AtlAxAttachControl");
    if (ppUnkContainer != NULL)
        *ppUnkContainer = NULL;
    if (pControl == NULL)
        return E_INVALIDARG;
    if (f == NULL)
        return E_NOHOST;
    // The platform's host attaches nothing (and says S_OK) when no one asks
    // for the container; the window keeps the host alive without our
    // reference.
    IUnknown* pContainer = NULL;
    HRESULT hr = f(pControl, hWnd, &pContainer);
    if (ppUnkContainer != NULL)
        *ppUnkContainer = pContainer;
    else if (pContainer != NULL)
        pContainer->Release();
    return hr;
}

HRESULT WINAPI AtlAxCreateControl(LPCOLESTR lpszName, HWND hWnd, IStream* pStream,
                                  IUnknown** ppUnkContainer)
{
    typedef HRESULT(WINAPI * Fn)(LPCOLESTR, HWND, IStream*, IUnknown**);
    static Fn f = Host<Fn>("AtlAxCreateControl");
    if (ppUnkContainer != NULL)
        *ppUnkContainer = NULL;
    if (lpszName == NULL)
        return E_INVALIDARG;
    return f != NULL ? f(lpszName, hWnd, pStream, ppUnkContainer) : E_NOHOST;
}

HRESULT WINAPI AtlAxGetControl(HWND h, IUnknown** pp)
{
    typedef HRESULT(WINAPI * Fn)(HWND, IUnknown**);
    static Fn f = Host<Fn>("AtlAxGetControl");
    if (pp == NULL)
        return E_POINTER;
    *pp = NULL;
    return f != NULL ? f(h, pp) : E_NOHOST;
}

HRESULT WINAPI AtlAxGetHost(HWND h, IUnknown** pp)
{
    typedef HRESULT(WINAPI * Fn)(HWND, IUnknown**);
    static Fn f = Host<Fn>("AtlAxGetHost");
    if (pp == NULL)
        return E_POINTER;
    *pp = NULL;
    return f != NULL ? f(h, pp) : E_NOHOST;
}
