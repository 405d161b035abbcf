// The component layer's base: thread models, smart interface pointers, the
// BSTR and VARIANT wrappers and the module object of a COM server.
//
// Each server module defines the one module object of its own:
//     CComModule _Module;
// and initialises it from DllMain with its object map (atlcom.h).
#ifndef QUIRE_ATLBASE_H
#define QUIRE_ATLBASE_H

#include <windows.h>
#include <ole2.h>
#include <oleauto.h>
#include <ocidl.h>
#include <olectl.h>
#include <assert.h>
#include <string.h>
#include <tchar.h>

#include "atlconv.h"

#ifndef ATLASSERT
#define ATLASSERT(expr) assert(expr)
#endif
#ifndef ATLTRACE
#define ATLTRACE(...) ((void)0)
#endif

#define _ATL_IIDOF(x) __uuidof(x)

inline BOOL InlineIsEqualUnknown(REFGUID rguid1)
{
    return InlineIsEqualGUID(rguid1, IID_IUnknown);
}

/////////////////////////////////////////////////////////////////////////////
// Critical sections and thread models

class CComCriticalSection
{
public:
    void Lock() { EnterCriticalSection(&m_sec); }
    void Unlock() { LeaveCriticalSection(&m_sec); }
    void Init() { InitializeCriticalSection(&m_sec); }
    void Term() { DeleteCriticalSection(&m_sec); }
    CRITICAL_SECTION m_sec;
};

class CComAutoCriticalSection
{
public:
    CComAutoCriticalSection() { InitializeCriticalSection(&m_sec); }
    ~CComAutoCriticalSection() { DeleteCriticalSection(&m_sec); }
    CComAutoCriticalSection(const CComAutoCriticalSection&) = delete;
    CComAutoCriticalSection& operator=(const CComAutoCriticalSection&) = delete;
    void Lock() { EnterCriticalSection(&m_sec); }
    void Unlock() { LeaveCriticalSection(&m_sec); }
    CRITICAL_SECTION m_sec;
};

class CComFakeCriticalSection
{
public:
    void Lock() {}
    void Unlock() {}
    void Init() {}
    void Term() {}
};

class CComMultiThreadModelNoCS
{
public:
    static ULONG WINAPI Increment(LPLONG p) { return InterlockedIncrement(p); }
    static ULONG WINAPI Decrement(LPLONG p) { return InterlockedDecrement(p); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComMultiThreadModel
{
public:
    static ULONG WINAPI Increment(LPLONG p) { return InterlockedIncrement(p); }
    static ULONG WINAPI Decrement(LPLONG p) { return InterlockedDecrement(p); }
    typedef CComAutoCriticalSection AutoCriticalSection;
    typedef CComCriticalSection CriticalSection;
    typedef CComMultiThreadModelNoCS ThreadModelNoCS;
};

class CComSingleThreadModel
{
public:
    static ULONG WINAPI Increment(LPLONG p) { return ++(*p); }
    static ULONG WINAPI Decrement(LPLONG p) { return --(*p); }
    typedef CComFakeCriticalSection AutoCriticalSection;
    typedef CComFakeCriticalSection CriticalSection;
    typedef CComSingleThreadModel ThreadModelNoCS;
};

// Objects are apartment-threaded; what the module shares between
// apartments (class factories, type information) is guarded.
typedef CComSingleThreadModel CComObjectThreadModel;
typedef CComMultiThreadModel CComGlobalsThreadModel;

/////////////////////////////////////////////////////////////////////////////
// Smart interface pointers

// What operator-> of a smart pointer returns: reference counting goes
// through the smart pointer, not around it.
template <class T>
class _NoAddRefReleaseOnCComPtr : public T
{
private:
    STDMETHOD_(ULONG, AddRef)() = 0;
    STDMETHOD_(ULONG, Release)() = 0;
};

inline IUnknown* WINAPI AtlComPtrAssign(IUnknown** pp, IUnknown* lp)
{
    if (lp != NULL)
        lp->AddRef();
    if (*pp)
        (*pp)->Release();
    *pp = lp;
    return lp;
}

inline IUnknown* WINAPI AtlComQIPtrAssign(IUnknown** pp, IUnknown* lp, REFIID riid)
{
    IUnknown* pTemp = *pp;
    *pp = NULL;
    if (lp != NULL)
        lp->QueryInterface(riid, (void**)pp);
    if (pTemp)
        pTemp->Release();
    return *pp;
}

template <class T>
class CComPtr
{
public:
    typedef T _PtrClass;
    CComPtr() : p(NULL) {}
    CComPtr(T* lp) : p(lp)
    {
        if (p != NULL)
            p->AddRef();
    }
    CComPtr(const CComPtr<T>& lp) : p(lp.p)
    {
        if (p != NULL)
            p->AddRef();
    }
    ~CComPtr()
    {
        if (p)
            p->Release();
    }
    void Release()
    {
        IUnknown* pTemp = p;
        if (pTemp) {
            p = NULL;
            pTemp->Release();
        }
    }
    operator T*() const { return p; }
    T& operator*() const { return *p; }
    // For out parameters: the pointer must be empty (it is overwritten).
    T** operator&()
    {
        ATLASSERT(p == NULL);
        return &p;
    }
    _NoAddRefReleaseOnCComPtr<T>* operator->() const
    {
        ATLASSERT(p != NULL);
        return static_cast<_NoAddRefReleaseOnCComPtr<T>*>(p);
    }
    T* operator=(T* lp) { return static_cast<T*>(AtlComPtrAssign((IUnknown**)&p, lp)); }
    T* operator=(const CComPtr<T>& lp) { return static_cast<T*>(AtlComPtrAssign((IUnknown**)&p, lp.p)); }
    bool operator!() const { return p == NULL; }
    bool operator<(T* pT) const { return p < pT; }
    bool operator==(T* pT) const { return p == pT; }
    bool operator!=(T* pT) const { return p != pT; }
    // Whether both pointers reach the same object (compared by IUnknown).
    bool IsEqualObject(IUnknown* pOther)
    {
        if (p == NULL && pOther == NULL)
            return true;
        if (p == NULL || pOther == NULL)
            return false;
        IUnknown* punk1 = NULL;
        IUnknown* punk2 = NULL;
        p->QueryInterface(IID_IUnknown, (void**)&punk1);
        pOther->QueryInterface(IID_IUnknown, (void**)&punk2);
        bool same = punk1 != NULL && punk1 == punk2;
        if (punk1)
            punk1->Release();
        if (punk2)
            punk2->Release();
        return same;
    }
    void Attach(T* p2)
    {
        if (p)
            p->Release();
        p = p2;
    }
    T* Detach()
    {
        T* pt = p;
        p = NULL;
        return pt;
    }
    HRESULT CopyTo(T** ppT)
    {
        if (ppT == NULL)
            return E_POINTER;
        *ppT = p;
        if (p)
            p->AddRef();
        return S_OK;
    }
    HRESULT CoCreateInstance(REFCLSID rclsid, LPUNKNOWN pUnkOuter = NULL, DWORD dwClsContext = CLSCTX_ALL)
    {
        ATLASSERT(p == NULL);
        return ::CoCreateInstance(rclsid, pUnkOuter, dwClsContext, __uuidof(T), (void**)&p);
    }
    HRESULT CoCreateInstance(LPCOLESTR szProgID, LPUNKNOWN pUnkOuter = NULL, DWORD dwClsContext = CLSCTX_ALL)
    {
        CLSID clsid;
        HRESULT hr = CLSIDFromProgID(szProgID, &clsid);
        ATLASSERT(p == NULL);
        if (SUCCEEDED(hr))
            hr = ::CoCreateInstance(clsid, pUnkOuter, dwClsContext, __uuidof(T), (void**)&p);
        return hr;
    }
    template <class Q>
    HRESULT QueryInterface(Q** pp) const
    {
        ATLASSERT(pp != NULL && *pp == NULL);
        return p->QueryInterface(__uuidof(Q), (void**)pp);
    }
    T* p;
};

// A pointer that asks the object for its interface when given another one.
template <class T, const IID* piid = &__uuidof(T)>
class CComQIPtr : public CComPtr<T>
{
public:
    CComQIPtr() {}
    CComQIPtr(T* lp) : CComPtr<T>(lp) {}
    CComQIPtr(const CComQIPtr<T, piid>& lp) : CComPtr<T>(lp.p) {}
    CComQIPtr(IUnknown* lp)
    {
        if (lp != NULL)
            lp->QueryInterface(*piid, (void**)&this->p);
    }
    T* operator=(T* lp) { return static_cast<T*>(AtlComPtrAssign((IUnknown**)&this->p, lp)); }
    T* operator=(const CComQIPtr<T, piid>& lp) { return static_cast<T*>(AtlComPtrAssign((IUnknown**)&this->p, lp.p)); }
    T* operator=(IUnknown* lp) { return static_cast<T*>(AtlComQIPtrAssign((IUnknown**)&this->p, lp, *piid)); }
};

// Every interface is an IUnknown: no question to ask.
template <const IID* piid>
class CComQIPtr<IUnknown, piid> : public CComPtr<IUnknown>
{
public:
    CComQIPtr() {}
    CComQIPtr(IUnknown* lp) : CComPtr<IUnknown>(lp) {}
    CComQIPtr(const CComQIPtr<IUnknown, piid>& lp) : CComPtr<IUnknown>(lp.p) {}
    IUnknown* operator=(IUnknown* lp) { return AtlComPtrAssign(&p, lp); }
    IUnknown* operator=(const CComQIPtr<IUnknown, piid>& lp) { return AtlComPtrAssign(&p, lp.p); }
};

/////////////////////////////////////////////////////////////////////////////
// CComBSTR: owns one BSTR (null means no string)

class CComBSTR
{
public:
    BSTR m_str;

    CComBSTR() : m_str(NULL) {}
    explicit CComBSTR(int nSize) : m_str(::SysAllocStringLen(NULL, nSize)) {}
    CComBSTR(int nSize, LPCOLESTR sz) : m_str(::SysAllocStringLen(sz, nSize)) {}
    CComBSTR(LPCOLESTR pSrc) : m_str(pSrc ? ::SysAllocString(pSrc) : NULL) {}
    CComBSTR(LPCSTR pSrc) : m_str(A2WBSTR(pSrc)) {}
    CComBSTR(int nSize, LPCSTR sz) : m_str(A2WBSTR(sz, nSize)) {}
    CComBSTR(const CComBSTR& src) : m_str(src.Copy()) {}
    CComBSTR(REFGUID src);
    ~CComBSTR() { ::SysFreeString(m_str); }

    CComBSTR& operator=(const CComBSTR& src)
    {
        if (m_str != src.m_str) {
            ::SysFreeString(m_str);
            m_str = src.Copy();
        }
        return *this;
    }
    CComBSTR& operator=(LPCOLESTR pSrc)
    {
        if (pSrc != m_str) {
            ::SysFreeString(m_str);
            m_str = pSrc ? ::SysAllocString(pSrc) : NULL;
        }
        return *this;
    }
    CComBSTR& operator=(LPCSTR pSrc)
    {
        ::SysFreeString(m_str);
        m_str = A2WBSTR(pSrc);
        return *this;
    }

    unsigned int Length() const { return m_str == NULL ? 0 : ::SysStringLen(m_str); }
    operator BSTR() const { return m_str; }
    // For out parameters: the string must be empty (it is overwritten).
    BSTR* operator&()
    {
        ATLASSERT(m_str == NULL);
        return &m_str;
    }
    // A new copy of the string, keeping its exact byte length; null for null.
    BSTR Copy() const
    {
        if (m_str == NULL)
            return NULL;
        return ::SysAllocStringByteLen((const char*)m_str, ::SysStringByteLen(m_str));
    }
    HRESULT CopyTo(BSTR* pbstr) const
    {
        if (pbstr == NULL)
            return E_POINTER;
        *pbstr = Copy();
        if (*pbstr == NULL && m_str != NULL)
            return E_OUTOFMEMORY;
        return S_OK;
    }
    void Attach(BSTR src)
    {
        if (m_str != src) {
            ::SysFreeString(m_str);
            m_str = src;
        }
    }
    BSTR Detach()
    {
        BSTR s = m_str;
        m_str = NULL;
        return s;
    }
    void Empty()
    {
        ::SysFreeString(m_str);
        m_str = NULL;
    }
    bool operator!() const { return m_str == NULL; }

    HRESULT Append(LPCOLESTR lpsz, int nLen);
    HRESULT Append(const CComBSTR& bstrSrc) { return Append(bstrSrc.m_str, bstrSrc.Length()); }
    HRESULT Append(LPCOLESTR lpsz) { return Append(lpsz, lpsz ? lstrlenW(lpsz) : 0); }
    HRESULT Append(LPCSTR lpsz);
    HRESULT Append(OLECHAR ch) { return Append(&ch, 1); }
    HRESULT AppendBSTR(BSTR p) { return Append(p, p ? ::SysStringLen(p) : 0); }
    CComBSTR& operator+=(const CComBSTR& bstrSrc)
    {
        Append(bstrSrc);
        return *this;
    }
    CComBSTR& operator+=(LPCOLESTR pszSrc)
    {
        Append(pszSrc);
        return *this;
    }

    HRESULT ToLower();
    HRESULT ToUpper();

    // Loads string nID of the module's resources (the resource instance by
    // default); false, and no string, when there is none.
    bool LoadString(HINSTANCE hInst, UINT nID);
    inline bool LoadString(UINT nID);

    // Null and empty strings are equal; otherwise the characters decide.
    bool operator==(LPCOLESTR pszSrc) const;
    bool operator!=(LPCOLESTR pszSrc) const { return !operator==(pszSrc); }
    bool operator<(LPCOLESTR pszSrc) const;
    bool operator==(const CComBSTR& src) const { return operator==(src.m_str); }
    bool operator!=(const CComBSTR& src) const { return !operator==(src.m_str); }
    bool operator==(LPCSTR pszSrc) const;
    bool operator!=(LPCSTR pszSrc) const { return !operator==(pszSrc); }
    bool operator==(int nNull) const
    {
        ATLASSERT(nNull == 0);
        (void)nNull;
        return m_str == NULL;
    }
    bool operator!=(int nNull) const { return !operator==(nNull); }
};

/////////////////////////////////////////////////////////////////////////////
// CComVariant: a VARIANT that clears itself

class CComVariant : public tagVARIANT
{
public:
    CComVariant() { ::VariantInit(this); }
    ~CComVariant() { Clear(); }

    CComVariant(const VARIANT& varSrc)
    {
        vt = VT_EMPTY;
        InternalCopy(&varSrc);
    }
    CComVariant(const CComVariant& varSrc) : tagVARIANT()
    {
        vt = VT_EMPTY;
        InternalCopy(&varSrc);
    }
    CComVariant(LPCOLESTR lpszSrc)
    {
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    CComVariant(LPCSTR lpszSrc)
    {
        vt = VT_EMPTY;
        *this = lpszSrc;
    }
    // Scalars: the type follows the C++ type (VT_BOOL, VT_I4, VT_UI1, VT_I2,
    // VT_UI2, VT_UI4, VT_R4, VT_R8, VT_CY).
    CComVariant(bool bSrc) : CComVariant() { *this = bSrc; }
    CComVariant(int nSrc) : CComVariant() { *this = nSrc; }
    CComVariant(BYTE nSrc) : CComVariant() { *this = nSrc; }
    CComVariant(short nSrc) : CComVariant() { *this = nSrc; }
    CComVariant(unsigned short nSrc) : CComVariant() { *this = nSrc; }
    CComVariant(unsigned int nSrc) : CComVariant() { *this = nSrc; }
    CComVariant(unsigned long nSrc) : CComVariant() { *this = nSrc; }
    CComVariant(float fltSrc) : CComVariant() { *this = fltSrc; }
    CComVariant(double dblSrc) : CComVariant() { *this = dblSrc; }
    CComVariant(CY cySrc) : CComVariant() { *this = cySrc; }
    // A long is a VT_I4, or with VT_ERROR a status code.
    CComVariant(long nSrc, VARTYPE vtSrc = VT_I4)
    {
        ATLASSERT(vtSrc == VT_I4 || vtSrc == VT_ERROR);
        vt = vtSrc;
        lVal = nSrc;
    }
    CComVariant(IDispatch* pSrc) : CComVariant() { *this = pSrc; }
    CComVariant(IUnknown* pSrc) : CComVariant() { *this = pSrc; }

    CComVariant& operator=(const CComVariant& varSrc)
    {
        if (this != &varSrc)
            InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(const VARIANT& varSrc)
    {
        if (static_cast<const VARIANT*>(this) != &varSrc)
            InternalCopy(&varSrc);
        return *this;
    }
    CComVariant& operator=(LPCOLESTR lpszSrc);
    CComVariant& operator=(LPCSTR lpszSrc);
    CComVariant& operator=(bool bSrc);
    CComVariant& operator=(int nSrc);
    CComVariant& operator=(BYTE nSrc);
    CComVariant& operator=(short nSrc);
    CComVariant& operator=(unsigned short nSrc);
    CComVariant& operator=(long nSrc);
    CComVariant& operator=(unsigned int nSrc);
    CComVariant& operator=(unsigned long nSrc);
    CComVariant& operator=(float fltSrc);
    CComVariant& operator=(double dblSrc);
    CComVariant& operator=(CY cySrc);
    CComVariant& operator=(IDispatch* pSrc) { return SetInterface(VT_DISPATCH, pSrc); }
    CComVariant& operator=(IUnknown* pSrc) { return SetInterface(VT_UNKNOWN, pSrc); }

    // Equal when of the same type and value (strings by their bytes,
    // interfaces by pointer).
    bool operator==(const VARIANT& varSrc) const;
    bool operator!=(const VARIANT& varSrc) const { return !operator==(varSrc); }

    HRESULT Clear() { return ::VariantClear(this); }
    HRESULT Copy(const VARIANT* pSrc) { return ::VariantCopy(this, const_cast<VARIANT*>(pSrc)); }
    // Takes over pSrc's value, leaving it empty.
    HRESULT Attach(VARIANT* pSrc);
    // Hands the value to pDest (cleared first), leaving this one empty.
    HRESULT Detach(VARIANT* pDest);
    HRESULT ChangeType(VARTYPE vtNew, const VARIANT* pSrc = NULL)
    {
        VARIANT* pVar = const_cast<VARIANT*>(pSrc);
        if (pVar == NULL)
            pVar = this;
        return ::VariantChangeType(this, pVar, 0, vtNew);
    }

    HRESULT InternalClear()
    {
        HRESULT hr = Clear();
        if (FAILED(hr)) {
            vt = VT_ERROR;
            scode = hr;
        }
        return hr;
    }
    void InternalCopy(const VARIANT* pSrc)
    {
        HRESULT hr = Copy(pSrc);
        if (FAILED(hr)) {
            vt = VT_ERROR;
            scode = hr;
        }
    }

private:
    CComVariant& SetInterface(VARTYPE type, IUnknown* pSrc);
    CComVariant& SetString(BSTR b, bool expected);
};

/////////////////////////////////////////////////////////////////////////////
// The module: object map, lock count, registration

typedef HRESULT(WINAPI _ATL_CREATORFUNC)(void* pv, REFIID riid, LPVOID* ppv);
typedef HRESULT(WINAPI _ATL_CREATORARGFUNC)(void* pv, REFIID riid, LPVOID* ppv, DWORD_PTR dw);
typedef LPCTSTR(WINAPI _ATL_DESCRIPTIONFUNC)();
typedef void(WINAPI _ATL_TERMFUNC)(DWORD_PTR dw);

// One creatable (or registered-only) class of a server.
struct _ATL_OBJMAP_ENTRY
{
    const CLSID* pclsid;
    HRESULT(WINAPI* pfnUpdateRegistry)(BOOL bRegister);
    _ATL_CREATORFUNC* pfnGetClassObject;
    _ATL_CREATORFUNC* pfnCreateInstance;
    IUnknown* pCF;  // the class factory, made on the first request
    DWORD dwRegister;
    _ATL_DESCRIPTIONFUNC* pfnGetObjectDescription;
    void(WINAPI* pfnObjectMain)(bool bStarting);
};

// A replacement of a registration script: %szKey% becomes szData.
struct _ATL_REGMAP_ENTRY
{
    LPCOLESTR szKey;
    LPCOLESTR szData;
};

struct _ATL_TERMFUNC_ELEM
{
    _ATL_TERMFUNC* pFunc;
    DWORD_PTR dw;
    _ATL_TERMFUNC_ELEM* pNext;
};

class CComModule
{
public:
    HINSTANCE m_hInst;
    // Where resources are loaded from; a module may point it at a resource
    // library.  Scripts and type libraries always come from m_hInst.
    HINSTANCE m_hInstResource;
    HINSTANCE m_hInstTypeLib;
    _ATL_OBJMAP_ENTRY* m_pObjMap;
    LONG m_nLockCnt;
    CComCriticalSection m_csTypeInfoHolder;
    CComCriticalSection m_csObjMap;
    _ATL_TERMFUNC_ELEM* m_pTermFuncs;
    // The type library of the module's classes (IDispatchImpl's default).
    static GUID m_libid;

    HRESULT Init(_ATL_OBJMAP_ENTRY* p, HINSTANCE h, const GUID* plibid = NULL);
    void Term();

    LONG Lock() { return InterlockedIncrement(&m_nLockCnt); }
    LONG Unlock() { return InterlockedDecrement(&m_nLockCnt); }
    LONG GetLockCount() const { return m_nLockCnt; }

    HINSTANCE GetModuleInstance() const { return m_hInst; }
    HINSTANCE GetResourceInstance() const { return m_hInstResource; }
    HINSTANCE GetTypeLibInstance() const { return m_hInstTypeLib; }

    // Runs pFunc(dw) when the module terminates, newest first.
    HRESULT AddTermFunc(_ATL_TERMFUNC* pFunc, DWORD_PTR dw);

    // The class factory of rclsid from the object map.
    HRESULT GetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv);

    // Runs every (or one) class's registration, then the type library's.
    HRESULT RegisterServer(BOOL bRegTypeLib = FALSE, const CLSID* pCLSID = NULL);
    HRESULT UnregisterServer(BOOL bUnRegTypeLib, const CLSID* pCLSID = NULL);
    HRESULT UnregisterServer(const CLSID* pCLSID = NULL) { return UnregisterServer(FALSE, pCLSID); }

    // Registers or unregisters the script of resource type "REGISTRY" with
    // %MODULE% standing for this module's path.
    HRESULT UpdateRegistryFromResourceD(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = NULL)
    {
        return UpdateRegistryFromResourceD(MAKEINTRESOURCE(nResID), bRegister, pMapEntries);
    }
    HRESULT UpdateRegistryFromResourceD(LPCTSTR lpszRes, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = NULL);
    HRESULT UpdateRegistryFromResource(UINT nResID, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = NULL)
    {
        return UpdateRegistryFromResourceD(nResID, bRegister, pMapEntries);
    }
    HRESULT UpdateRegistryFromResource(LPCTSTR lpszRes, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries = NULL)
    {
        return UpdateRegistryFromResourceD(lpszRes, bRegister, pMapEntries);
    }

    // The module's type library (resource TYPELIB 1, or lpszIndex such as
    // "\\2"); registration keeps its help folder beside the module.
    HRESULT LoadTypeLib(LPCTSTR lpszIndex, BSTR* pbstrPath, ITypeLib** ppTypeLib);
    HRESULT RegisterTypeLib(LPCTSTR lpszIndex = NULL);
    HRESULT UnRegisterTypeLib(LPCTSTR lpszIndex = NULL);
};

// The module object of the module being built.
extern CComModule _Module;

inline bool CComBSTR::LoadString(UINT nID)
{
    return LoadString(_Module.m_hInstResource, nID);
}

// Runs a registration script with the platform's registrar (atl.dll):
// "ForceRemove" keys are deleted before they are written, "NoRemove" keys
// (and the keys above them) survive unregistration.  The script is checked
// first for closed quotes and balanced braces; quotes in replacement texts
// are doubled, since the texts stand between quotes.
HRESULT WINAPI AtlRegistryScript(LPCOLESTR lpszScript, BOOL bRegister, _ATL_REGMAP_ENTRY* pMapEntries);

#endif
