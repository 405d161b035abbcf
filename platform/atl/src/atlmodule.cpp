// The module object of a COM server: object map, lock count, registration
// scripts through the platform's registrar, type-library registration.
#include "atlcom.h"
#include "atliface.h"

#include <new>
#include <string>
#include <utility>
#include <vector>

// Runs the in-process side of a COM server: it hands out class factories, answers interface
// queries, writes and removes registry entries, and supplies error and type information. Init
// stores the object map that GetClassObject, RegisterServer, UnregisterServer and Term walk up to
// the entry whose pclsid is null. Class factories and type information are created on first use
// under the module's two locks and kept until Term, which releases the factories and then runs the
// functions queued by AddTermFunc. Registry scripts, whether passed in or loaded from a resource,
// go through RunScript, which checks them before the registrar sees them.
GUID CComModule::m_libid;

namespace {

// The full path of a module, however long.
std::wstring ModulePath(HINSTANCE h)
{
    // The buffer starts at 260 characters and doubles while the result fills it: 260, 520, 1040
    // and so on up to 33280, the first size past the 32768 limit, after which the function gives
    // up. An empty string means failure to the callers.
    std::wstring path(MAX_PATH, L'\0');
    for (;;) {
        DWORD n = GetModuleFileNameW(h, &path[0], (DWORD)path.size());
        if (n == 0)
            return std::wstring();
        // A return value equal to the buffer size means the path was cut off, so only a smaller
        // count is taken as complete.
        if (n < path.size()) {
            path.resize(n);
            return path;
        }
        if (path.size() >= 32768)
            return std::wstring();
        path.resize(path.size() * 2);
    }
}

// A registration script is text of the process's code page (a UTF-16 one
// keeps its byte-order mark); trailing zero bytes are padding.
HRESULT LoadScript(HINSTANCE h, LPCTSTR lpszRes, std::wstring& script)
{
    HRSRC hrsrc = FindResource(h, lpszRes, TEXT("REGISTRY"));
    if (hrsrc == NULL)
        return HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND);
    HGLOBAL hg = LoadResource(h, hrsrc);
    const char* data = hg ? (const char*)LockResource(hg) : NULL;
    DWORD size = SizeofResource(h, hrsrc);
    if (data == NULL)
        return HRESULT_FROM_WIN32(GetLastError());
    // The two mark bytes are skipped and the rest is counted in 16-bit units: a 10-byte resource
    // gives (10 - 2) / 2 = 4 characters.
    if (size >= 2 && (BYTE)data[0] == 0xFF && (BYTE)data[1] == 0xFE) {
        script.assign((const wchar_t*)(data + 2), (size - 2) / 2);
    } else {
        while (size > 0 && data[size - 1] == '\0')
            --size;
        // The first conversion call only measures. Size 0 is kept away from it because
        // MultiByteToWideChar treats a zero length as an error; an empty resource thus gives an
        // empty script.
        int n = size ? MultiByteToWideChar(CP_ACP, 0, data, (int)size, NULL, 0) : 0;
        script.assign(n, L'\0');
        if (n)
            MultiByteToWideChar(CP_ACP, 0, data, (int)size, &script[0], n);
    }
    // The text is later passed on as a zero-terminated string, so it ends at the first zero. This
    // also drops padding in a UTF-16 script, which the byte loop above doesn't trim.
    std::wstring::size_type end = script.find(L'\0');
    if (end != std::wstring::npos)
        script.resize(end);
    return S_OK;
}

// Quotes closed ('' is a quote inside a quoted string) and braces balanced:
// the platform's registrar may not return on a script that breaks either.
bool ScriptIsWellFormed(LPCOLESTR s)
{
    int depth = 0;
    for (; *s; ++s) {
        if (*s == L'\'') {
            // Skips a quoted string, so braces inside it don't count towards the depth. In 'it''s'
            // the middle pair is stepped over as one quote and the last quote ends the string;
            // reaching the terminator first means it was never closed.
            for (++s;; ++s) {
                if (*s == L'\0')
                    return false;
                if (*s == L'\'') {
                    if (s[1] != L'\'')
                        break;
                    ++s;
                }
            }
        } else if (*s == L'{') {
            ++depth;
        } else if (*s == L'}') {
            // Checked at each closing brace, not just at the end: "}{" sums to zero but is still
            // out of order.
            if (--depth < 0)
                return false;
        }
    }
    return depth == 0;
}

typedef HRESULT(WINAPI* GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);

// The registrar of the platform's component run time, straight from its
// library (it need not be registered itself).
HRESULT CreateRegistrar(HMODULE* phAtl, IRegistrar** ppReg)
{
    *ppReg = NULL;
    *phAtl = LoadLibraryW(L"atl.dll");
    if (*phAtl == NULL)
        return HRESULT_FROM_WIN32(GetLastError());
    GetClassObjectFn get = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(*phAtl, "DllGetClassObject")));
    // This is the result if the library loads but doesn't export DllGetClassObject.
    HRESULT hr = E_NOINTERFACE;
    if (get) {
        IClassFactory* pcf = NULL;
        hr = get(CLSID_Registrar, IID_IClassFactory, (void**)&pcf);
        if (SUCCEEDED(hr)) {
            hr = pcf->CreateInstance(NULL, IID_IRegistrar, (void**)ppReg);
            pcf->Release();
        }
    }
    // On failure both outputs are null and the library is already freed. On success the caller
    // owns both, and must release the registrar before freeing the library that holds its code.
    if (FAILED(hr)) {
        *ppReg = NULL;
        FreeLibrary(*phAtl);
        *phAtl = NULL;
    }
    return hr;
}

// Replacement texts land between quotes in a script: a quote in one is
// doubled so that it stays part of the text (an install path may hold one).
std::wstring Quoted(LPCOLESTR text)
{
    // A null text gives an empty string. For example, C:\it's becomes C:\it''s, which
    // ScriptIsWellFormed would also read as one unbroken string.
    std::wstring quoted;
    for (; text && *text; ++text) {
        quoted += *text;
        if (*text == L'\'')
            quoted += *text;
    }
    return quoted;
}

// Checks the script, gathers the replacements, then registers or unregisters through a fresh
// registrar. pFirst is an optional single entry placed ahead of the map, and the map ends at an
// entry with a null key. Can throw std::bad_alloc, which the callers turn into E_OUTOFMEMORY.
HRESULT RunScript(LPCOLESTR lpszScript, BOOL bRegister, const _ATL_REGMAP_ENTRY* pFirst,
                  const _ATL_REGMAP_ENTRY* pMapEntries)
{
    if (lpszScript == NULL)
        return E_POINTER;
    if (!ScriptIsWellFormed(lpszScript))
        return DISP_E_EXCEPTION;  // what the registrar answers for a syntax error
    // Filled before the registrar is created: the allocations that can throw are over by the time
    // there are a library and an interface to give back by hand. The keys are kept as bare
    // pointers, so the caller's entries must stay valid throughout.
    std::vector<std::pair<LPCOLESTR, std::wstring>> replacements;
    if (pFirst)
        replacements.emplace_back(pFirst->szKey, Quoted(pFirst->szData));
    for (const _ATL_REGMAP_ENTRY* e = pMapEntries; e && e->szKey; ++e)
        replacements.emplace_back(e->szKey, Quoted(e->szData));

    HMODULE hAtl;
    IRegistrar* pReg;
    HRESULT hr = CreateRegistrar(&hAtl, &pReg);
    if (FAILED(hr))
        return hr;
    for (const auto& r : replacements) {
        hr = pReg->AddReplacement(r.first, r.second.c_str());
        if (FAILED(hr))
            break;
    }
    if (SUCCEEDED(hr))
        hr = bRegister ? pReg->StringRegister(lpszScript) : pReg->StringUnregister(lpszScript);
    // The order matters: the registrar's Release runs code inside the library that the next line
    // lets go.
    pReg->Release();
    FreeLibrary(hAtl);
    return hr;
}

}  // namespace

// Out of memory is a result code here: these run inside COM entry points.
HRESULT WINAPI AtlRegistryScript(LPCOLESTR lpszScript, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries)
{
    try {
        return RunScript(lpszScript, bRegister, NULL, pMapEntries);
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}

/////////////////////////////////////////////////////////////////////////////
// CComModule

HRESULT CComModule::Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid)
{
    m_hInst = m_hInstResource = m_hInstTypeLib = h;
    m_pObjMap = p;
    m_nLockCnt = 0;
    m_pTermFuncs = NULL;
    m_csTypeInfoHolder.Init();
    m_csObjMap.Init();
    if (plibid != NULL)
        m_libid = *plibid;
    // The callbacks come last, so they find the locks ready and the termination list empty and may
    // already call AddTermFunc.
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid != NULL; ++e) {
        if (e->pfnObjectMain)
            e->pfnObjectMain(true);
    }
    return S_OK;
}

// Undoes Init: first the cached factories and the per-class callbacks, then the termination
// functions, and the locks last because those functions may still need them. With the map pointer
// cleared, a later GetClassObject finds no class.
void CComModule::Term()
{
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid != NULL; ++e) {
        if (e->pCF != NULL) {
            e->pCF->Release();
            e->pCF = NULL;
        }
        if (e->pfnObjectMain)
            e->pfnObjectMain(false);
    }
    // Functions run newest first. Each element is unlinked before its function is called, so one
    // that calls AddTermFunc meets an intact list, and its addition runs in this same loop.
    while (m_pTermFuncs != NULL) {
        _ATL_TERMFUNC_ELEM* elem = m_pTermFuncs;
        m_pTermFuncs = elem->pNext;
        elem->pFunc(elem->dw);
        delete elem;
    }
    m_pObjMap = NULL;
    m_csTypeInfoHolder.Term();
    m_csObjMap.Term();
}

// Queues pFunc to be called with dw during Term, which also deletes the element. If this fails
// nothing was queued, so the caller must clean up its own resource.
HRESULT CComModule::AddTermFunc(_ATL_TERMFUNC* pFunc, DWORD_PTR dw)
{
    _ATL_TERMFUNC_ELEM* elem = new (std::nothrow) _ATL_TERMFUNC_ELEM;
    if (elem == NULL)
        return E_OUTOFMEMORY;
    elem->pFunc = pFunc;
    elem->dw = dw;
    m_csObjMap.Lock();
    elem->pNext = m_pTermFuncs;
    m_pTermFuncs = elem;
    m_csObjMap.Unlock();
    return S_OK;
}

HRESULT CComModule::GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    if (ppv == NULL)
        return E_POINTER;
    *ppv = NULL;
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid != NULL; ++e) {
        // An entry without a pfnGetClassObject can't be created from outside and is passed over,
        // even if its CLSID matches.
        if (e->pfnGetClassObject == NULL || !InlineIsEqualGUID(rclsid, *e->pclsid))
            continue;
        HRESULT hr = S_OK;
        if (e->pCF == NULL) {
            // The pointer is tested again under the lock, since another thread may have created
            // the factory between the first test and here. The stored reference belongs to the map
            // until Term; the caller gets its own from the QueryInterface below.
            m_csObjMap.Lock();
            if (e->pCF == NULL)
                hr = e->pfnGetClassObject((void*)e->pfnCreateInstance, IID_IUnknown, (LPVOID*)&e->pCF);
            m_csObjMap.Unlock();
        }
        if (SUCCEEDED(hr) && e->pCF != NULL)
            hr = e->pCF->QueryInterface(riid, ppv);
        return hr;
    }
    return CLASS_E_CLASSNOTAVAILABLE;
}

// A null pCLSID selects the whole map. Stops at the first failure and leaves the entries already
// registered in place; the type library is reached only if the classes succeed.
HRESULT CComModule::RegisterServer(BOOL bRegTypeLib, const CLSID* pCLSID)
{
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid != NULL; ++e) {
        if (pCLSID != NULL && !InlineIsEqualGUID(*pCLSID, *e->pclsid))
            continue;
        HRESULT hr = e->pfnUpdateRegistry(TRUE);
        if (FAILED(hr))
            return hr;
    }
    return bRegTypeLib ? RegisterTypeLib() : S_OK;
}

// Everything is unregistered that can be; the first failure is the result.
HRESULT CComModule::UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID)
{
    // If the second class fails with one code and the type library with another, the second
    // class's code is returned, yet the library's removal was still tried.
    HRESULT result = S_OK;
    for (_ATL_OBJMAP_ENTRY* e = m_pObjMap; e && e->pclsid != NULL; ++e) {
        if (pCLSID != NULL && !InlineIsEqualGUID(*pCLSID, *e->pclsid))
            continue;
        HRESULT hr = e->pfnUpdateRegistry(FALSE);
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    if (bUnRegTypeLib) {
        HRESULT hr = UnRegisterTypeLib();
        if (FAILED(hr) && SUCCEEDED(result))
            result = hr;
    }
    return result;
}

HRESULT CComModule::UpdateRegistryFromResourceD(LPCTSTR lpszRes, BOOL bRegister,
                                                _ATL_REGMAP_ENTRY* pMapEntries)
try {
    std::wstring script;
    HRESULT hr = LoadScript(m_hInst, lpszRes, script);
    if (FAILED(hr))
        return hr;
    std::wstring path = ModulePath(m_hInst);
    if (path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    // The entry points into path, so path must live until RunScript returns. It is passed as
    // pFirst so that the module's own path is added before the caller's replacements.
    _ATL_REGMAP_ENTRY module = {L"MODULE", path.c_str()};
    return RunScript(script.c_str(), bRegister, &module, pMapEntries);
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
}

// Loads the type library held in the module file, or the one picked by lpszIndex. If pbstrPath is
// given, the caller receives the path used and must free it.
HRESULT CComModule::LoadTypeLib(LPCTSTR lpszIndex, BSTR* pbstrPath, ITypeLib** ppTypeLib)
try {
    if (pbstrPath)
        *pbstrPath = NULL;
    if (ppTypeLib == NULL)
        return E_POINTER;
    *ppTypeLib = NULL;
    std::wstring path = ModulePath(m_hInstTypeLib);
    if (path.empty())
        return HRESULT_FROM_WIN32(GetLastError());
    if (lpszIndex != NULL) {
        USES_CONVERSION;
        // The index is appended as a path suffix: C:\app\srv.dll with "\\2" becomes
        // C:\app\srv.dll\2, a form LoadTypeLibEx reads as resource 2 of that file.
        path += T2CW(lpszIndex);
    }
    // Loading must not register: unregistration loads it too.
    HRESULT hr = ::LoadTypeLibEx(path.c_str(), REGKIND_NONE, ppTypeLib);
    if (SUCCEEDED(hr) && pbstrPath) {
        *pbstrPath = ::SysAllocString(path.c_str());
        // The caller gets both outputs or neither, so a failed string copy also gives back the
        // library.
        if (*pbstrPath == NULL) {
            (*ppTypeLib)->Release();
            *ppTypeLib = NULL;
            hr = E_OUTOFMEMORY;
        }
    }
    return hr;
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
}

HRESULT CComModule::RegisterTypeLib(LPCTSTR lpszIndex)
try {
    CComBSTR path;
    CComPtr<ITypeLib> ptl;
    HRESULT hr = LoadTypeLib(lpszIndex, &path, &ptl);
    if (FAILED(hr))
        return hr;
    // The registered path keeps a resource index ("\\2"); the help folder
    // is the module's own.
    std::wstring dir = ModulePath(m_hInstTypeLib);
    std::wstring::size_type slash = dir.find_last_of(L"\\/");
    // C:\app\srv.dll is cut to C:\app. With no separator the string becomes empty and a null help
    // folder is passed.
    dir.resize(slash == std::wstring::npos ? 0 : slash);
    return ::RegisterTypeLib(ptl, path, dir.empty() ? NULL : &dir[0]);
} catch (const std::bad_alloc&) {
    return E_OUTOFMEMORY;
}

HRESULT CComModule::UnRegisterTypeLib(LPCTSTR lpszIndex)
{
    CComPtr<ITypeLib> ptl;
    HRESULT hr = LoadTypeLib(lpszIndex, NULL, &ptl);
    if (FAILED(hr))
        return hr;
    TLIBATTR* attr = NULL;
    hr = ptl->GetLibAttr(&attr);
    if (FAILED(hr))
        return hr;
    // The library's own attributes say what to remove, so identity, version, locale and platform
    // match what was loaded. The attributes are released only after the call, which reads the GUID
    // from them by reference.
    hr = ::UnRegisterTypeLib(attr->guid, attr->wMajorVerNum, attr->wMinorVerNum, attr->lcid,
                             attr->syskind);
    ptl->ReleaseTLibAttr(attr);
    return hr;
}

/////////////////////////////////////////////////////////////////////////////
// Interface maps, class factories

HRESULT WINAPI CComObjectRootBase::InternalQueryInterface(void* pThis,
                                                          const _ATL_INTMAP_ENTRY* pEntries,
                                                          REFIID iid, void** ppvObject)
{
    if (ppvObject == NULL)
        return E_POINTER;
    *ppvObject = NULL;
    // The first entry has to be a plain offset entry, because the IUnknown answer below is
    // computed from it.
    if (pThis == NULL || pEntries == NULL || pEntries->pFunc != _ATL_SIMPLEMAPENTRY)
        return E_INVALIDARG;
    // COM identity requires the same IUnknown pointer on every query for an object, so it comes
    // from the first entry and not from a search of the map.
    if (InlineIsEqualUnknown(iid)) {
        IUnknown* pUnk = (IUnknown*)((DWORD_PTR)pThis + pEntries->dw);
        pUnk->AddRef();
        *ppvObject = pUnk;
        return S_OK;
    }
    for (; pEntries->pFunc != NULL; ++pEntries) {
        // An entry with a null piid accepts whatever interface is asked for. If its function
        // fails, the search goes on with the next entry.
        if (pEntries->piid != NULL && !InlineIsEqualGUID(iid, *pEntries->piid))
            continue;
        if (pEntries->pFunc == _ATL_SIMPLEMAPENTRY) {
            // For a plain entry dw is the byte offset of the interface within the object; for a
            // function entry it is an argument passed to the function.
            IUnknown* pUnk = (IUnknown*)((DWORD_PTR)pThis + pEntries->dw);
            pUnk->AddRef();
            *ppvObject = pUnk;
            return S_OK;
        }
        HRESULT hr = pEntries->pFunc(pThis, iid, ppvObject, pEntries->dw);
        if (hr == S_OK)
            return S_OK;
        // A function entry for this very interface has the last word.
        if (FAILED(hr) && pEntries->piid != NULL)
            break;
    }
    return E_NOINTERFACE;
}

STDMETHODIMP CComClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid, void** ppvObj)
{
    if (ppvObj == NULL)
        return E_POINTER;
    *ppvObj = NULL;
    // An aggregating outer object may ask only for IUnknown at creation, as it needs the inner
    // object's own IUnknown to control its lifetime.
    if (pUnkOuter != NULL && !InlineIsEqualUnknown(riid))
        return CLASS_E_NOAGGREGATION;
    if (m_pfnCreateInstance == NULL)
        return E_UNEXPECTED;
    return m_pfnCreateInstance(pUnkOuter, riid, ppvObj);
}

// Locks count on the whole module, not on this factory, so each TRUE has to be matched by one
// FALSE.
STDMETHODIMP CComClassFactory::LockServer(BOOL fLock)
{
    if (fLock)
        _Module.Lock();
    else
        _Module.Unlock();
    return S_OK;
}

/////////////////////////////////////////////////////////////////////////////
// Error information

HRESULT WINAPI AtlSetErrorInfo(const CLSID& clsid, LPCOLESTR lpszDesc, DWORD dwHelpID,
                               LPCOLESTR lpszHelpFile, const IID& iid, HRESULT hRes)
{
    ICreateErrorInfo* pcei = NULL;
    if (SUCCEEDED(CreateErrorInfo(&pcei))) {
        pcei->SetDescription(const_cast<LPOLESTR>(lpszDesc));
        pcei->SetGUID(iid);
        // Stays null when clsid is CLSID_NULL or has no ProgID; CoTaskMemFree accepts null.
        LPOLESTR progID = NULL;
        if (!InlineIsEqualGUID(clsid, CLSID_NULL))
            ProgIDFromCLSID(clsid, &progID);
        pcei->SetSource(progID);
        CoTaskMemFree(progID);
        if (dwHelpID != 0 && lpszHelpFile != NULL) {
            pcei->SetHelpContext(dwHelpID);
            pcei->SetHelpFile(const_cast<LPOLESTR>(lpszHelpFile));
        }
        IErrorInfo* pei = NULL;
        if (SUCCEEDED(pcei->QueryInterface(IID_IErrorInfo, (void**)&pei))) {
            // SetErrorInfo takes its own reference, so the local ones are released here and below.
            SetErrorInfo(0, pei);
            pei->Release();
        }
        pcei->Release();
    }
    return hRes == 0 ? DISP_E_EXCEPTION : hRes;
}

HRESULT WINAPI AtlReportError(const CLSID& clsid, LPCSTR lpszDesc, const IID& iid, HRESULT hRes)
{
    // A null description ends up as an empty string in the error object.
    CComBSTR desc(lpszDesc);
    return AtlSetErrorInfo(clsid, desc.m_str ? desc.m_str : L"", 0, NULL, iid, hRes);
}

HRESULT WINAPI AtlReportError(const CLSID& clsid, UINT nID, const IID& iid, HRESULT hRes,
                              HINSTANCE hInst)
{
    CComBSTR desc;
    desc.LoadString(hInst, nID);
    // With no code given, one is built from the string's number: nID 0x200 gives 0x80040200. An
    // hRes from the caller is kept.
    if (hRes == 0)
        hRes = MAKE_HRESULT(1, FACILITY_ITF, nID);
    return AtlSetErrorInfo(clsid, desc.m_str ? desc.m_str : L"", 0, NULL, iid, hRes);
}

/////////////////////////////////////////////////////////////////////////////
// Type information

HRESULT CComTypeInfoHolder::GetTI(LCID lcid)
{
    if (m_pInfo != NULL)
        return S_OK;
    HRESULT hr = S_OK;
    _Module.m_csTypeInfoHolder.Lock();
    if (m_pInfo == NULL) {
        ITypeLib* ptl = NULL;
        hr = LoadRegTypeLib(*m_plibid, m_wMajor, m_wMinor, lcid, &ptl);
        if (FAILED(hr)) {
            // Not registered (or registered elsewhere and gone): the module's own.
            hr = _Module.LoadTypeLib(NULL, NULL, &ptl);
            if (SUCCEEDED(hr)) {
                TLIBATTR* attr = NULL;
                if (SUCCEEDED(ptl->GetLibAttr(&attr))) {
                    // The module's library is only a stand-by, so one with a different GUID is
                    // turned down rather than searched for the interface.
                    if (!InlineIsEqualGUID(attr->guid, *m_plibid))
                        hr = TYPE_E_LIBNOTREGISTERED;
                    ptl->ReleaseTLibAttr(attr);
                }
                if (FAILED(hr)) {
                    ptl->Release();
                    ptl = NULL;
                }
            }
        }
        if (SUCCEEDED(hr)) {
            ITypeInfo* pti = NULL;
            hr = ptl->GetTypeInfoOfGuid(*m_pguid, &pti);
            if (SUCCEEDED(hr)) {
                // Cleanup is queued before m_pInfo is set, so a cached pointer has a release
                // arranged. AddTermFunc takes m_csObjMap while m_csTypeInfoHolder is held; code
                // that needs both locks must take them in this order to avoid a deadlock.
                hr = _Module.AddTermFunc(Cleanup, (DWORD_PTR)this);
                if (SUCCEEDED(hr))
                    m_pInfo = pti;
                else
                    pti->Release();
            }
            ptl->Release();
        }
    }
    _Module.m_csTypeInfoHolder.Unlock();
    return hr;
}

HRESULT CComTypeInfoHolder::GetTI(LCID lcid, ITypeInfo** ppInfo)
{
    if (ppInfo == NULL)
        return E_POINTER;
    *ppInfo = NULL;
    HRESULT hr = GetTI(lcid);
    if (SUCCEEDED(hr)) {
        // The cache keeps its own reference, and the caller must release the one added here.
        m_pInfo->AddRef();
        *ppInfo = m_pInfo;
    }
    return hr;
}

// Called from Term with the holder's address as dw, so the holder must still exist then. Clearing
// the pointer makes a later GetTI load afresh.
void WINAPI CComTypeInfoHolder::Cleanup(DWORD_PTR dw)
{
    CComTypeInfoHolder* p = (CComTypeInfoHolder*)dw;
    if (p->m_pInfo != NULL)
        p->m_pInfo->Release();
    p->m_pInfo = NULL;
}

HRESULT CComTypeInfoHolder::GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo)
{
    if (pptinfo == NULL)
        return E_POINTER;
    *pptinfo = NULL;
    // One type description is offered, so zero is the sole valid index.
    if (itinfo != 0)
        return DISP_E_BADINDEX;
    return GetTI(lcid, pptinfo);
}

HRESULT CComTypeInfoHolder::GetIDsOfNames(REFIID, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                                          DISPID* rgdispid)
{
    HRESULT hr = GetTI(lcid);
    if (SUCCEEDED(hr))
        hr = m_pInfo->GetIDsOfNames(rgszNames, cNames, rgdispid);
    return hr;
}

// The type information makes the call on p through its vtable, so p must really implement the
// interface that m_pguid names.
HRESULT CComTypeInfoHolder::Invoke(IDispatch* p, DISPID dispidMember, REFIID, LCID lcid,
                                   WORD wFlags, DISPPARAMS* pdispparams, VARIANT* pvarResult,
                                   EXCEPINFO* pexcepinfo, UINT* puArgErr)
{
    HRESULT hr = GetTI(lcid);
    if (SUCCEEDED(hr))
        hr = m_pInfo->Invoke(p, dispidMember, wFlags, pdispparams, pvarResult, pexcepinfo,
                             puArgErr);
    return hr;
}
