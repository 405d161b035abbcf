// COM objects of the component layer: object roots with their interface
// maps, the object classes that count references, class factories and
// creators, the coclass base with its error reporting, the object map of a
// server, and dispatch through the type library.
//
//     class ATL_NO_VTABLE CThing :
//         public CComObjectRootEx<CComSingleThreadModel>,
//         public CComCoClass<CThing, &CLSID_Thing>,
//         public ISupportErrorInfoImpl<&IID_IThing>,
//         public IDispatchImpl<IThing, &IID_IThing, &LIBID_ThingLib>
//     {
//     public:
//         DECLARE_REGISTRY_RESOURCEID(102)
//         BEGIN_COM_MAP(CThing)
//             COM_INTERFACE_ENTRY(IThing)
//             COM_INTERFACE_ENTRY(IDispatch)
//             COM_INTERFACE_ENTRY(ISupportErrorInfo)
//         END_COM_MAP()
//         ...
//     };
//
//     BEGIN_OBJECT_MAP(ObjectMap)
//         OBJECT_ENTRY(CLSID_Thing, CThing)
//     END_OBJECT_MAP()
#ifndef QUIRE_ATLCOM_H
#define QUIRE_ATLCOM_H

#include "atlbase.h"
#include <new>

#ifndef ATL_NO_VTABLE
#define ATL_NO_VTABLE
#endif

/////////////////////////////////////////////////////////////////////////////
// Interface maps

// A map entry: the interface's identifier and either the offset of the
// interface inside the object (pFunc == _ATL_SIMPLEMAPENTRY) or a function
// that answers for it, given dw.  A null piid matches every identifier.
struct _ATL_INTMAP_ENTRY
{
    const IID* piid;
    DWORD_PTR dw;
    _ATL_CREATORARGFUNC* pFunc;
};

#define _ATL_SIMPLEMAPENTRY ((_ATL_CREATORARGFUNC*)1)

// The offset of base class `base` inside `derived`.
#define _ATL_PACKING 8
#define offsetofclass(base, derived)                                                     \
    ((DWORD_PTR)(static_cast<base*>((derived*)_ATL_PACKING)) - _ATL_PACKING)

class CComObjectRootBase
{
public:
    CComObjectRootBase() : m_dwRef(0L) {}

    HRESULT FinalConstruct() { return S_OK; }
    void FinalRelease() {}
    void InternalFinalConstructAddRef() {}
    void InternalFinalConstructRelease() {}
    void SetVoid(void*) {}
    static void WINAPI ObjectMain(bool) {}

    // Walks an interface map.  IUnknown is the first entry's interface.
    static HRESULT WINAPI InternalQueryInterface(void* pThis, const _ATL_INTMAP_ENTRY* pEntries,
                                                 REFIID iid, void** ppvObject);

    long m_dwRef;
};

template <class ThreadModel>
class CComObjectRootEx : public CComObjectRootBase
{
public:
    typedef ThreadModel _ThreadModel;
    typedef typename ThreadModel::AutoCriticalSection _CritSec;

    ULONG InternalAddRef() { return ThreadModel::Increment(&m_dwRef); }
    ULONG InternalRelease() { return ThreadModel::Decrement(&m_dwRef); }
    void Lock() { m_critsec.Lock(); }
    void Unlock() { m_critsec.Unlock(); }

private:
    _CritSec m_critsec;
};

typedef CComObjectRootEx<CComObjectThreadModel> CComObjectRoot;

// An object map class's reference count is stable while FinalConstruct
// runs: an interface handed out and released there does not delete it.
#define DECLARE_PROTECT_FINAL_CONSTRUCT()                                                \
    void InternalFinalConstructAddRef() { InternalAddRef(); }                            \
    void InternalFinalConstructRelease() { InternalRelease(); }

#define BEGIN_COM_MAP(x)                                                                 \
public:                                                                                  \
    typedef x _ComMapClass;                                                              \
    HRESULT _InternalQueryInterface(REFIID iid, void** ppvObject)                        \
    {                                                                                    \
        return InternalQueryInterface(this, _GetEntries(), iid, ppvObject);              \
    }                                                                                    \
    IUnknown* _GetRawUnknown()                                                           \
    {                                                                                    \
        return (IUnknown*)((DWORD_PTR)this + _GetEntries()->dw);                         \
    }                                                                                    \
    IUnknown* GetUnknown() { return _GetRawUnknown(); }                                  \
    static const _ATL_INTMAP_ENTRY* WINAPI _GetEntries()                                 \
    {                                                                                    \
        static const _ATL_INTMAP_ENTRY _entries[] = {

// The first entry must be a plain interface: it gives the object's IUnknown.
#define COM_INTERFACE_ENTRY(x)                                                           \
    {&_ATL_IIDOF(x), offsetofclass(x, _ComMapClass), _ATL_SIMPLEMAPENTRY},

#define COM_INTERFACE_ENTRY_IID(iid, x)                                                  \
    {&iid, offsetofclass(x, _ComMapClass), _ATL_SIMPLEMAPENTRY},

// Interface x reached through the branch x2 (when x is inherited twice).
#define COM_INTERFACE_ENTRY2(x, x2)                                                      \
    {&_ATL_IIDOF(x),                                                                     \
     (DWORD_PTR)((static_cast<x*>(static_cast<x2*>((_ComMapClass*)_ATL_PACKING))))        \
         - _ATL_PACKING,                                                                 \
     _ATL_SIMPLEMAPENTRY},

#define COM_INTERFACE_ENTRY2_IID(iid, x, x2)                                             \
    {&iid,                                                                               \
     (DWORD_PTR)((static_cast<x*>(static_cast<x2*>((_ComMapClass*)_ATL_PACKING))))        \
         - _ATL_PACKING,                                                                 \
     _ATL_SIMPLEMAPENTRY},

// Interface x implemented by the template xImpl<class>.
#define COM_INTERFACE_ENTRY_IMPL(x) COM_INTERFACE_ENTRY_IID(IID_##x, x##Impl<_ComMapClass>)
#define COM_INTERFACE_ENTRY_IMPL_IID(iid, x) COM_INTERFACE_ENTRY_IID(iid, x##Impl<_ComMapClass>)

// func(pThis, iid, ppv, dw) answers for iid (for any iid when iid is NULL).
#define COM_INTERFACE_ENTRY_FUNC(iid, dw, func) {&iid, dw, func},
#define COM_INTERFACE_ENTRY_FUNC_BLIND(dw, func) {NULL, dw, func},

#define END_COM_MAP()                                                                    \
        {NULL, 0, 0}};                                                                   \
        return _entries;                                                                 \
    }                                                                                    \
    virtual ULONG STDMETHODCALLTYPE AddRef() = 0;                                        \
    virtual ULONG STDMETHODCALLTYPE Release() = 0;                                       \
    STDMETHOD(QueryInterface)(REFIID, void**) = 0;

/////////////////////////////////////////////////////////////////////////////
// Objects that count their references

// The object a class factory creates: it holds a lock on the module for
// its whole life, so the module stays loaded while objects exist.
template <class Base>
class CComObject final : public Base
{
public:
    typedef Base _BaseClass;
    CComObject(void* = NULL) { _Module.Lock(); }
    ~CComObject()
    {
        this->m_dwRef = 1L;  // a release from FinalRelease must not delete again
        this->FinalRelease();
        _Module.Unlock();
    }
    STDMETHOD_(ULONG, AddRef)() { return this->InternalAddRef(); }
    STDMETHOD_(ULONG, Release)()
    {
        ULONG l = this->InternalRelease();
        if (l == 0)
            delete this;
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject)
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }
    template <class Q>
    HRESULT STDMETHODCALLTYPE QueryInterface(Q** pp)
    {
        return QueryInterface(__uuidof(Q), (void**)pp);
    }

    // A new object with a reference count of 0 (the caller adds the first).
    static HRESULT WINAPI CreateInstance(CComObject<Base>** pp);
};

template <class Base>
HRESULT WINAPI CComObject<Base>::CreateInstance(CComObject<Base>** pp)
{
    if (pp == NULL)
        return E_POINTER;
    *pp = NULL;
    CComObject<Base>* p = new (std::nothrow) CComObject<Base>();
    if (p == NULL)
        return E_OUTOFMEMORY;
    p->SetVoid(NULL);
    p->InternalFinalConstructAddRef();
    HRESULT hRes = p->FinalConstruct();
    p->InternalFinalConstructRelease();
    if (hRes != S_OK) {
        delete p;
        return hRes;
    }
    *pp = p;
    return S_OK;
}

// An object that lives in the module itself (class factories held by the
// object map): the map's own reference does not lock the module, every
// further one does.
template <class Base>
class CComObjectCached final : public Base
{
public:
    typedef Base _BaseClass;
    CComObjectCached(void* = NULL) {}
    ~CComObjectCached()
    {
        this->m_dwRef = 1L;
        this->FinalRelease();
    }
    STDMETHOD_(ULONG, AddRef)()
    {
        m_csCached.Lock();
        ULONG l = this->InternalAddRef();
        if (this->m_dwRef == 2)
            _Module.Lock();
        m_csCached.Unlock();
        return l;
    }
    STDMETHOD_(ULONG, Release)()
    {
        m_csCached.Lock();
        this->InternalRelease();
        ULONG l = this->m_dwRef;
        m_csCached.Unlock();
        if (l == 0)
            delete this;
        else if (l == 1)
            _Module.Unlock();
        return l;
    }
    STDMETHOD(QueryInterface)(REFIID iid, void** ppvObject)
    {
        return this->_InternalQueryInterface(iid, ppvObject);
    }

private:
    CComGlobalsThreadModel::AutoCriticalSection m_csCached;
};

/////////////////////////////////////////////////////////////////////////////
// Creators: how a class factory makes an object

template <class T1>
class CComCreator
{
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv)
    {
        if (ppv == NULL)
            return E_POINTER;
        *ppv = NULL;
        T1* p = new (std::nothrow) T1(pv);
        if (p == NULL)
            return E_OUTOFMEMORY;
        p->SetVoid(pv);
        p->InternalFinalConstructAddRef();
        HRESULT hRes = p->FinalConstruct();
        p->InternalFinalConstructRelease();
        if (hRes == S_OK)
            hRes = p->QueryInterface(riid, ppv);
        if (hRes != S_OK)
            delete p;
        return hRes;
    }
};

template <HRESULT hr>
class CComFailCreator
{
public:
    static HRESULT WINAPI CreateInstance(void*, REFIID, LPVOID* ppv)
    {
        if (ppv != NULL)
            *ppv = NULL;
        return hr;
    }
};

// T1 without an outer object, T2 with one.
template <class T1, class T2>
class CComCreator2
{
public:
    static HRESULT WINAPI CreateInstance(void* pv, REFIID riid, LPVOID* ppv)
    {
        return (pv == NULL) ? T1::CreateInstance(NULL, riid, ppv)
                            : T2::CreateInstance(pv, riid, ppv);
    }
};

// The layer's objects do not take part in aggregation.
#define DECLARE_NOT_AGGREGATABLE(x)                                                      \
public:                                                                                  \
    typedef CComCreator2<CComCreator<CComObject<x>>,                                     \
                         CComFailCreator<CLASS_E_NOAGGREGATION>> _CreatorClass;

/////////////////////////////////////////////////////////////////////////////
// Class factories

class CComClassFactory : public IClassFactory,
                         public CComObjectRootEx<CComGlobalsThreadModel>
{
public:
    BEGIN_COM_MAP(CComClassFactory)
        COM_INTERFACE_ENTRY(IClassFactory)
    END_COM_MAP()

    CComClassFactory() : m_pfnCreateInstance(NULL) {}

    STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, void** ppvObj);
    // Keeps the module loaded while locked.
    STDMETHOD(LockServer)(BOOL fLock);

    // The creator function comes from the object map.
    void SetVoid(void* pv) { m_pfnCreateInstance = (_ATL_CREATORFUNC*)pv; }
    _ATL_CREATORFUNC* m_pfnCreateInstance;
};

#define DECLARE_CLASSFACTORY_EX(cf)                                                      \
    typedef CComCreator<CComObjectCached<cf>> _ClassFactoryCreatorClass;
#define DECLARE_CLASSFACTORY() DECLARE_CLASSFACTORY_EX(CComClassFactory)

/////////////////////////////////////////////////////////////////////////////
// Registration

#define DECLARE_REGISTRY_RESOURCEID(x)                                                   \
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister)                                 \
    {                                                                                    \
        return _Module.UpdateRegistryFromResource(x, bRegister);                         \
    }

#define DECLARE_REGISTRY_RESOURCE(x)                                                     \
    static HRESULT WINAPI UpdateRegistry(BOOL bRegister)                                 \
    {                                                                                    \
        return _Module.UpdateRegistryFromResource(_T(x), bRegister);                     \
    }

#define DECLARE_NO_REGISTRY()                                                            \
    static HRESULT WINAPI UpdateRegistry(BOOL) { return S_OK; }

#define DECLARE_OBJECT_DESCRIPTION(x)                                                    \
    static LPCTSTR WINAPI GetObjectDescription() { return _T(x); }

/////////////////////////////////////////////////////////////////////////////
// Error information

// Sets the thread's error information (description, the interface that
// failed, the ProgID of clsid as source) and returns hRes, or
// DISP_E_EXCEPTION for hRes 0.
HRESULT WINAPI AtlSetErrorInfo(const CLSID& clsid, LPCOLESTR lpszDesc, DWORD dwHelpID,
                               LPCOLESTR lpszHelpFile, const IID& iid, HRESULT hRes);

inline HRESULT WINAPI AtlReportError(const CLSID& clsid, LPCOLESTR lpszDesc,
                                     const IID& iid = GUID_NULL, HRESULT hRes = 0)
{
    return AtlSetErrorInfo(clsid, lpszDesc, 0, NULL, iid, hRes);
}

HRESULT WINAPI AtlReportError(const CLSID& clsid, LPCSTR lpszDesc,
                              const IID& iid = GUID_NULL, HRESULT hRes = 0);

// The text of string nID of hInst; for hRes 0 the result is the error code
// MAKE_HRESULT(1, FACILITY_ITF, nID).
HRESULT WINAPI AtlReportError(const CLSID& clsid, UINT nID, const IID& iid, HRESULT hRes,
                              HINSTANCE hInst);

/////////////////////////////////////////////////////////////////////////////
// CComCoClass: the creatable class of a CLSID

template <class T, const CLSID* pclsid = &CLSID_NULL>
class CComCoClass
{
public:
    DECLARE_CLASSFACTORY()
    DECLARE_NOT_AGGREGATABLE(T)

    static const CLSID& WINAPI GetObjectCLSID() { return *pclsid; }
    static LPCTSTR WINAPI GetObjectDescription() { return NULL; }

    static HRESULT WINAPI Error(LPCOLESTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0)
    {
        return AtlReportError(GetObjectCLSID(), lpszDesc, iid, hRes);
    }
    static HRESULT WINAPI Error(LPCOLESTR lpszDesc, DWORD dwHelpID, LPCOLESTR lpszHelpFile,
                                const IID& iid = GUID_NULL, HRESULT hRes = 0)
    {
        return AtlSetErrorInfo(GetObjectCLSID(), lpszDesc, dwHelpID, lpszHelpFile, iid, hRes);
    }
    static HRESULT WINAPI Error(LPCSTR lpszDesc, const IID& iid = GUID_NULL, HRESULT hRes = 0)
    {
        return AtlReportError(GetObjectCLSID(), lpszDesc, iid, hRes);
    }
    static HRESULT WINAPI Error(UINT nID, const IID& iid = GUID_NULL, HRESULT hRes = 0,
                                HINSTANCE hInst = _Module.GetResourceInstance())
    {
        return AtlReportError(GetObjectCLSID(), nID, iid, hRes, hInst);
    }
};

/////////////////////////////////////////////////////////////////////////////
// The object map of a server

#define BEGIN_OBJECT_MAP(x) static _ATL_OBJMAP_ENTRY x[] = {
#define END_OBJECT_MAP() {NULL, NULL, NULL, NULL, NULL, 0, NULL, NULL}};

#define OBJECT_ENTRY(clsid, class)                                                       \
    {&clsid, class::UpdateRegistry, class::_ClassFactoryCreatorClass::CreateInstance,    \
     class::_CreatorClass::CreateInstance, NULL, 0, class::GetObjectDescription,         \
     class::ObjectMain},

// Registered with the server, but not created through it.
#define OBJECT_ENTRY_NON_CREATEABLE(class)                                               \
    {&CLSID_NULL, class::UpdateRegistry, NULL, NULL, NULL, 0, NULL, class::ObjectMain},

/////////////////////////////////////////////////////////////////////////////
// Dispatch through the type library

// The type information of one interface, loaded on first use from the
// registered type library, or from the module's own when it is not
// registered, and kept until the module terminates.
class CComTypeInfoHolder
{
public:
    const GUID* m_pguid;
    const GUID* m_plibid;
    WORD m_wMajor;
    WORD m_wMinor;
    ITypeInfo* m_pInfo;

    HRESULT GetTI(LCID lcid, ITypeInfo** ppInfo);
    HRESULT GetTI(LCID lcid);

    HRESULT GetTypeInfo(UINT itinfo, LCID lcid, ITypeInfo** pptinfo);
    HRESULT GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                          DISPID* rgdispid);
    HRESULT Invoke(IDispatch* p, DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags,
                   DISPPARAMS* pdispparams, VARIANT* pvarResult, EXCEPINFO* pexcepinfo,
                   UINT* puArgErr);

    static void WINAPI Cleanup(DWORD_PTR dw);
};

// A dual interface T whose IDispatch half is answered from the type
// library: names and calls by dispatch identifier reach T's own methods.
template <class T, const IID* piid, const GUID* plibid = &CComModule::m_libid,
          WORD wMajor = 1, WORD wMinor = 0, class tihclass = CComTypeInfoHolder>
class ATL_NO_VTABLE IDispatchImpl : public T
{
public:
    typedef tihclass _tihclass;

    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo)
    {
        if (pctinfo == NULL)
            return E_POINTER;
        *pctinfo = 1;
        return S_OK;
    }
    STDMETHOD(GetTypeInfo)(UINT itinfo, LCID lcid, ITypeInfo** pptinfo)
    {
        return _tih.GetTypeInfo(itinfo, lcid, pptinfo);
    }
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                             DISPID* rgdispid)
    {
        return _tih.GetIDsOfNames(riid, rgszNames, cNames, lcid, rgdispid);
    }
    STDMETHOD(Invoke)(DISPID dispidMember, REFIID riid, LCID lcid, WORD wFlags,
                      DISPPARAMS* pdispparams, VARIANT* pvarResult, EXCEPINFO* pexcepinfo,
                      UINT* puArgErr)
    {
        return _tih.Invoke(static_cast<T*>(this), dispidMember, riid, lcid, wFlags,
                           pdispparams, pvarResult, pexcepinfo, puArgErr);
    }

protected:
    static _tihclass _tih;
    static HRESULT GetTI(LCID lcid, ITypeInfo** ppInfo) { return _tih.GetTI(lcid, ppInfo); }
};

template <class T, const IID* piid, const GUID* plibid, WORD wMajor, WORD wMinor, class tihclass>
typename IDispatchImpl<T, piid, plibid, wMajor, wMinor, tihclass>::_tihclass
    IDispatchImpl<T, piid, plibid, wMajor, wMinor, tihclass>::_tih = {piid, plibid, wMajor,
                                                                      wMinor, NULL};

// Error information is offered for exactly one interface.
template <const IID* piid>
class ATL_NO_VTABLE ISupportErrorInfoImpl : public ISupportErrorInfo
{
public:
    STDMETHOD(InterfaceSupportsErrorInfo)(REFIID riid)
    {
        return InlineIsEqualGUID(riid, *piid) ? S_OK : S_FALSE;
    }
};

#endif
