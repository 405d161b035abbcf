// COM and automation in the framework layer: interface maps (the COM
// interfaces a command target answers), dispatch maps (the members that
// its IDispatch offers by name), class factories and their registration,
// type libraries, the OLE start-up calls and the application's object lock.
//
//   class CMyObj : public CCmdTarget
//   {
//       DECLARE_DYNCREATE(CMyObj)
//       DECLARE_OLECREATE(CMyObj)
//       DECLARE_DISPATCH_MAP()
//       DECLARE_INTERFACE_MAP()
//       long m_nCount;
//       afx_msg SCODE Add(long nValue, long* pnTotal);
//   };
//   BEGIN_DISPATCH_MAP(CMyObj, CCmdTarget)
//       DISP_PROPERTY(CMyObj, "Count", m_nCount, VT_I4)        // DISPID 1
//       DISP_FUNCTION(CMyObj, "Add", Add, VT_ERROR, VTS_I4 VTS_PI4)  // DISPID 2
//   END_DISPATCH_MAP()
//   BEGIN_INTERFACE_MAP(CMyObj, CCmdTarget)
//       INTERFACE_PART(CMyObj, IID_IMyObj, Dispatch)
//   END_INTERFACE_MAP()
//
// Entries without an explicit DISPID get their position in their class's
// map, from 1; entries of a base class's map carry the number of classes
// between in the high word, as the framework this stands in for does.
#ifndef QUIRE_AFXDISP_H
#define QUIRE_AFXDISP_H

#include "afxwin.h"
#include <ole2.h>
#include <oleauto.h>

#include <tuple>
#include <utility>

// ---------------------------------------------------------------------------
// Interface maps

struct AFX_INTERFACEMAP_ENTRY
{
    const void* piid;   // NULL ends the map
    size_t nOffset;     // of the interface part in the object
};

struct AFX_INTERFACEMAP
{
    const AFX_INTERFACEMAP* (PASCAL* pfnGetBaseMap)();   // NULL for CCmdTarget
    const AFX_INTERFACEMAP_ENTRY* pEntry;
};

// offsetof of a member of a class that is not standard-layout (every
// command target): well defined for GCC without virtual bases.
#define AFX_MEMBER_OFFSET(theClass, member) \
    ([]() -> size_t { \
        _Pragma("GCC diagnostic push") \
        _Pragma("GCC diagnostic ignored \"-Winvalid-offsetof\"") \
        return offsetof(theClass, member); \
        _Pragma("GCC diagnostic pop") \
    }())

#define DECLARE_INTERFACE_MAP() \
protected: \
    static const AFX_INTERFACEMAP* PASCAL GetThisInterfaceMap(); \
    virtual const AFX_INTERFACEMAP* GetInterfaceMap() const;

#define BEGIN_INTERFACE_MAP(theClass, theBase) \
    const AFX_INTERFACEMAP* theClass::GetInterfaceMap() const \
        { return GetThisInterfaceMap(); } \
    const AFX_INTERFACEMAP* PASCAL theClass::GetThisInterfaceMap() \
    { \
        typedef theBase TheBaseClass; \
        static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = {

#define INTERFACE_PART(theClass, iid, localClass) \
            { &iid, AFX_MEMBER_OFFSET(theClass, m_x##localClass) },

#define END_INTERFACE_MAP() \
            { NULL, (size_t)-1 } \
        }; \
        static const AFX_INTERFACEMAP interfaceMap = \
            { &TheBaseClass::GetThisInterfaceMap, &_interfaceEntries[0] }; \
        return &interfaceMap; \
    }

// A nested class implementing one interface; its methods find their object
// with METHOD_PROLOGUE.
#define BEGIN_INTERFACE_PART(localClass, baseClass) \
    class X##localClass : public baseClass \
    { \
    public: \
        STDMETHOD_(ULONG, AddRef)(); \
        STDMETHOD_(ULONG, Release)(); \
        STDMETHOD(QueryInterface)(REFIID iid, LPVOID* ppvObj);

#define INIT_INTERFACE_PART(theClass, localClass)

#define END_INTERFACE_PART(localClass) \
    } m_x##localClass; \
    friend class X##localClass;

// pThis: the object of which this interface part is a member.
#define METHOD_PROLOGUE(theClass, localClass) \
    theClass* pThis = (theClass*)((BYTE*)this - AFX_MEMBER_OFFSET(theClass, m_x##localClass)); \
    (void)pThis;
#define METHOD_PROLOGUE_EX(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)
#define METHOD_PROLOGUE_EX_(theClass, localClass) METHOD_PROLOGUE(theClass, localClass)

// The three IUnknown members of a part, delegating to its object.
#define IMPLEMENT_IUNKNOWN(theClass, localClass) \
    STDMETHODIMP_(ULONG) theClass::X##localClass::AddRef() \
    { \
        METHOD_PROLOGUE(theClass, localClass) \
        return pThis->ExternalAddRef(); \
    } \
    STDMETHODIMP_(ULONG) theClass::X##localClass::Release() \
    { \
        METHOD_PROLOGUE(theClass, localClass) \
        return pThis->ExternalRelease(); \
    } \
    STDMETHODIMP theClass::X##localClass::QueryInterface(REFIID iid, LPVOID* ppvObj) \
    { \
        METHOD_PROLOGUE(theClass, localClass) \
        return (HRESULT)pThis->ExternalQueryInterface(&iid, ppvObj); \
    }

// ---------------------------------------------------------------------------
// Dispatch maps

// Parameter types of DISP_FUNCTION, one character each; the by-reference
// forms carry 0x40.  VTS_BSTR passes text as LPCTSTR (converted to the
// ANSI code page), VTS_WBSTR as the BSTR itself.
#define VTS_I2          "\x02"
#define VTS_I4          "\x03"
#define VTS_R4          "\x04"
#define VTS_R8          "\x05"
#define VTS_CY          "\x06"
#define VTS_DATE        "\x07"
#define VTS_BSTR        "\x08"
#define VTS_DISPATCH    "\x09"
#define VTS_SCODE       "\x0A"
#define VTS_BOOL        "\x0B"
#define VTS_VARIANT     "\x0C"
#define VTS_UNKNOWN     "\x0D"
#define VTS_UI1         "\x11"
#define VTS_WBSTR       "\x0E"   // a BSTR, unconverted (VT_BSTR on the wire)
#define VTS_PI2         "\x42"
#define VTS_PI4         "\x43"
#define VTS_PR4         "\x44"
#define VTS_PR8         "\x45"
#define VTS_PCY         "\x46"
#define VTS_PDATE       "\x47"
#define VTS_PBSTR       "\x48"
#define VTS_PDISPATCH   "\x49"
#define VTS_PSCODE      "\x4A"
#define VTS_PBOOL       "\x4B"
#define VTS_PVARIANT    "\x4C"
#define VTS_PUNKNOWN    "\x4D"
#define VTS_PUI1        "\x51"
#define VTS_NONE        ""

#define VT_MFCBYREF     0x40
#define VT_MFCWBSTR     0x0E

class COleDispatchImpl;
struct AFX_DISPMAP_ENTRY;

// Calls an entry's member with arguments already of the entry's types (in
// declaration order); fills *pResult for members with a result.
typedef void (*AFX_DISPCALL)(CCmdTarget* pTarget, const AFX_DISPMAP_ENTRY* pEntry,
                             VARIANT* pArgs, VARIANT* pResult);

enum AFX_DISPMAP_FLAGS
{
    afxDispFunction = 0,    // a method
    afxDispProperty = 1,    // a member variable
    afxDispPropertyEx = 2,  // a get and a set function
    afxDispNotify = 3       // a member variable and a function after each set
};

struct AFX_DISPMAP_ENTRY
{
    LPCTSTR lpszName;       // external name; NULL ends the map
    long lDispID;           // DISPID_UNKNOWN: by position
    LPCSTR lpszParams;      // VTS_ types of a method's parameters
    WORD vt;                // result or property type
    AFX_PMSG pfn;           // method, get function, or notify function
    AFX_PMSG pfnSet;        // set function
    size_t nPropOffset;     // member variable
    AFX_DISPMAP_FLAGS flags;
    AFX_DISPCALL pfnCall;   // typed call of pfn
    AFX_DISPCALL pfnCallSet;// typed call of pfnSet (argument in pArgs[0])
};

struct AFX_DISPMAP
{
    const AFX_DISPMAP* (PASCAL* pfnGetBaseMap)();   // NULL for CCmdTarget
    const AFX_DISPMAP_ENTRY* lpEntries;
};

// Argument adapters: one per C++ parameter type, built from a VARIANT that
// already holds the VTS type (by reference for pointer types).
template <class T> struct AfxDispArg;
template <> struct AfxDispArg<short> { short v; explicit AfxDispArg(VARIANT* p) : v(V_I2(p)) {} short get() { return v; } };
template <> struct AfxDispArg<long> { long v; explicit AfxDispArg(VARIANT* p) : v(V_I4(p)) {} long get() { return v; } };
template <> struct AfxDispArg<int>
{
    // BOOL parameters: VARIANT_TRUE arrives as TRUE.
    int v;
    explicit AfxDispArg(VARIANT* p) : v(V_VT(p) == VT_BOOL ? (V_BOOL(p) != 0) : (int)V_I4(p)) {}
    int get() { return v; }
};
template <> struct AfxDispArg<BYTE> { BYTE v; explicit AfxDispArg(VARIANT* p) : v(V_UI1(p)) {} BYTE get() { return v; } };
template <> struct AfxDispArg<float> { float v; explicit AfxDispArg(VARIANT* p) : v(V_R4(p)) {} float get() { return v; } };
template <> struct AfxDispArg<double> { double v; explicit AfxDispArg(VARIANT* p) : v(V_VT(p) == VT_DATE ? V_DATE(p) : V_R8(p)) {} double get() { return v; } };
template <> struct AfxDispArg<CY> { CY v; explicit AfxDispArg(VARIANT* p) : v(V_CY(p)) {} CY get() { return v; } };
template <> struct AfxDispArg<LPCTSTR> { CString v; explicit AfxDispArg(VARIANT* p) : v(V_BSTR(p)) {} LPCTSTR get() { return v; } };
template <> struct AfxDispArg<BSTR> { BSTR v; explicit AfxDispArg(VARIANT* p) : v(V_BSTR(p)) {} BSTR get() { return v; } };
template <> struct AfxDispArg<LPDISPATCH> { LPDISPATCH v; explicit AfxDispArg(VARIANT* p) : v(V_DISPATCH(p)) {} LPDISPATCH get() { return v; } };
template <> struct AfxDispArg<LPUNKNOWN> { LPUNKNOWN v; explicit AfxDispArg(VARIANT* p) : v(V_UNKNOWN(p)) {} LPUNKNOWN get() { return v; } };
template <> struct AfxDispArg<const VARIANT&> { VARIANT* v; explicit AfxDispArg(VARIANT* p) : v(p) {} const VARIANT& get() { return *v; } };
template <> struct AfxDispArg<const VARIANT*> { VARIANT* v; explicit AfxDispArg(VARIANT* p) : v(p) {} const VARIANT* get() { return v; } };
// Pointers: the caller's by-reference variable.
template <class T> struct AfxDispArg<T*>
{
    T* v;
    explicit AfxDispArg(VARIANT* p) : v((T*)V_BYREF(p)) {}
    T* get() { return v; }
};

// Results: the member's value into a VARIANT of the entry's type.
AFX_CORE_API void AFXAPI AfxDispSetResult(VARIANT* pResult, WORD vt, const VARIANT& value);
inline void AfxDispResult(VARIANT* pResult, WORD vt, long v)
{
    VARIANT x; x.vt = VT_I4; V_I4(&x) = v;
    AfxDispSetResult(pResult, vt, x);
}
inline void AfxDispResult(VARIANT* pResult, WORD vt, int v) { AfxDispResult(pResult, vt, (long)v); }
inline void AfxDispResult(VARIANT* pResult, WORD vt, short v) { AfxDispResult(pResult, vt, (long)v); }
inline void AfxDispResult(VARIANT* pResult, WORD vt, BYTE v) { AfxDispResult(pResult, vt, (long)v); }
inline void AfxDispResult(VARIANT* pResult, WORD vt, double v)
{
    VARIANT x; x.vt = VT_R8; V_R8(&x) = v;
    AfxDispSetResult(pResult, vt, x);
}
inline void AfxDispResult(VARIANT* pResult, WORD vt, float v) { AfxDispResult(pResult, vt, (double)v); }
// A BSTR result is the caller's: it moves into the VARIANT.
inline void AfxDispResult(VARIANT* pResult, WORD vt, BSTR v)
{
    VARIANT x; x.vt = VT_BSTR; V_BSTR(&x) = v;
    AfxDispSetResult(pResult, vt, x);
    ::SysFreeString(v);
}
AFX_CORE_API void AFXAPI AfxDispResult(VARIANT* pResult, WORD vt, const CString& v);
inline void AfxDispResult(VARIANT* pResult, WORD vt, LPDISPATCH v)
{
    // A returned interface is the caller's reference.
    VARIANT x; x.vt = VT_DISPATCH; V_DISPATCH(&x) = v;
    AfxDispSetResult(pResult, vt, x);
    if (v != NULL)
        v->Release();
}
inline void AfxDispResult(VARIANT* pResult, WORD vt, const VARIANT& v) { AfxDispSetResult(pResult, vt, v); }

template <class M> struct AfxDispCaller;

template <class C, class R, class... A>
struct AfxDispCaller<R (C::*)(A...)>
{
    typedef R (C::*PMF)(A...);
    template <size_t... I>
    static void Call(C* p, PMF pmf, VARIANT* pArgs, VARIANT* pResult, WORD vt,
                     std::index_sequence<I...>)
    {
        (void)pArgs;
        std::tuple<AfxDispArg<A>...> args{AfxDispArg<A>(pArgs + I)...};
        if constexpr (std::is_void<R>::value)
        {
            (p->*pmf)(std::get<I>(args).get()...);
            (void)pResult; (void)vt;
        }
        else
        {
            R r = (p->*pmf)(std::get<I>(args).get()...);
            if (pResult != NULL)
                AfxDispResult(pResult, vt, r);
        }
    }
    static void Invoke(CCmdTarget* pTarget, const AFX_DISPMAP_ENTRY* pEntry, VARIANT* pArgs,
                       VARIANT* pResult)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
        PMF pmf = reinterpret_cast<PMF>(pEntry->pfn);
#pragma GCC diagnostic pop
        Call(static_cast<C*>(pTarget), pmf, pArgs, pResult, pEntry->vt,
             std::index_sequence_for<A...>());
    }
    static void InvokeSet(CCmdTarget* pTarget, const AFX_DISPMAP_ENTRY* pEntry, VARIANT* pArgs,
                          VARIANT* pResult)
    {
#pragma GCC diagnostic push
#pragma GCC diagnostic ignored "-Wcast-function-type"
        PMF pmf = reinterpret_cast<PMF>(pEntry->pfnSet);
#pragma GCC diagnostic pop
        Call(static_cast<C*>(pTarget), pmf, pArgs, pResult, pEntry->vt,
             std::index_sequence_for<A...>());
    }
};

#define DECLARE_DISPATCH_MAP() \
protected: \
    static const AFX_DISPMAP* PASCAL GetThisDispatchMap(); \
    virtual const AFX_DISPMAP* GetDispatchMap() const;

#define BEGIN_DISPATCH_MAP(theClass, baseClass) \
    const AFX_DISPMAP* theClass::GetDispatchMap() const \
        { return GetThisDispatchMap(); } \
    const AFX_DISPMAP* PASCAL theClass::GetThisDispatchMap() \
    { \
        typedef baseClass TheBaseClass; \
        static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {

#define END_DISPATCH_MAP() \
            { NULL, DISPID_UNKNOWN, NULL, VT_EMPTY, (AFX_PMSG)0, (AFX_PMSG)0, (size_t)-1, \
              afxDispFunction, NULL, NULL } \
        }; \
        static const AFX_DISPMAP dispatchMap = \
            { &TheBaseClass::GetThisDispatchMap, &_dispatchEntries[0] }; \
        return &dispatchMap; \
    }

#define _AFX_DISP_CALL(theClass, fn) \
    &AfxDispCaller<decltype(&theClass::fn)>::Invoke
#define _AFX_DISP_CALLSET(theClass, fn) \
    &AfxDispCaller<decltype(&theClass::fn)>::InvokeSet

#define DISP_FUNCTION_ID(theClass, szExternalName, dispid, pfnMember, vtRetVal, vtsParams) \
    { _T(szExternalName), (long)(dispid), vtsParams, (WORD)(vtRetVal), \
      AfxMsgFn(&theClass::pfnMember), (AFX_PMSG)0, (size_t)-1, afxDispFunction, \
      _AFX_DISP_CALL(theClass, pfnMember), NULL },
#define DISP_FUNCTION(theClass, szExternalName, pfnMember, vtRetVal, vtsParams) \
    DISP_FUNCTION_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnMember, vtRetVal, vtsParams)

#define DISP_PROPERTY(theClass, szExternalName, memberName, vtPropType) \
    { _T(szExternalName), DISPID_UNKNOWN, NULL, (WORD)(vtPropType), (AFX_PMSG)0, (AFX_PMSG)0, \
      AFX_MEMBER_OFFSET(theClass, memberName), afxDispProperty, NULL, NULL },

#define DISP_PROPERTY_NOTIFY(theClass, szExternalName, memberName, pfnAfterSet, vtPropType) \
    { _T(szExternalName), DISPID_UNKNOWN, NULL, (WORD)(vtPropType), \
      AfxMsgFn(&theClass::pfnAfterSet), (AFX_PMSG)0, AFX_MEMBER_OFFSET(theClass, memberName), \
      afxDispNotify, _AFX_DISP_CALL(theClass, pfnAfterSet), NULL },

#define DISP_PROPERTY_EX_ID(theClass, szExternalName, dispid, pfnGet, pfnSet, vtPropType) \
    { _T(szExternalName), (long)(dispid), NULL, (WORD)(vtPropType), \
      AfxMsgFn(&theClass::pfnGet), AfxMsgFn(&theClass::pfnSet), (size_t)-1, afxDispPropertyEx, \
      _AFX_DISP_CALL(theClass, pfnGet), _AFX_DISP_CALLSET(theClass, pfnSet) },
#define DISP_PROPERTY_EX(theClass, szExternalName, pfnGet, pfnSet, vtPropType) \
    DISP_PROPERTY_EX_ID(theClass, szExternalName, DISPID_UNKNOWN, pfnGet, pfnSet, vtPropType)

// The type library of a class's dispatch interface: the registered library
// tlid (version major.minor), else the one embedded in the class's module
// as resource TYPELIB 1.
#define DECLARE_OLETYPELIB(class_name) \
protected: \
    virtual UINT GetTypeInfoCount(); \
    virtual HRESULT GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib);

#define IMPLEMENT_OLETYPELIB(class_name, tlid, wVerMajor, wVerMinor) \
    UINT class_name::GetTypeInfoCount() { return 1; } \
    HRESULT class_name::GetTypeLib(LCID lcid, LPTYPELIB* ppTypeLib) \
    { \
        return AfxLoadTypeLib(tlid, wVerMajor, wVerMinor, lcid, \
                              AfxGetStaticModuleState()->m_hCurrentInstanceHandle, ppTypeLib); \
    }

AFX_CORE_API HRESULT AFXAPI AfxLoadTypeLib(REFGUID tlid, WORD wVerMajor, WORD wVerMinor,
                                          LCID lcid, HINSTANCE hModule, LPTYPELIB* ppTypeLib);

// ---------------------------------------------------------------------------
// Exceptions of OLE code

class AFX_CORE_API COleException : public CException
{
    DECLARE_DYNAMIC(COleException)
public:
    COleException();
    virtual ~COleException();
    SCODE m_sc;
    static SCODE PASCAL Process(const CException* pAnyException);
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL);
};

// Thrown by automation members to hand the caller an error (EXCEPINFO).
class AFX_CORE_API COleDispatchException : public CException
{
    DECLARE_DYNAMIC(COleDispatchException)
public:
    COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode);
    virtual ~COleDispatchException();
    WORD m_wCode;
    SCODE m_scError;
    CString m_strSource;
    CString m_strDescription;
    CString m_strHelpFile;
    DWORD m_dwHelpContext;
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext = NULL);
};

[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowOleException(SCODE sc);
[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription,
                                                                  UINT nHelpID = 0);
[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowOleDispatchException(WORD wCode, UINT nDescriptionID,
                                                                  UINT nHelpID = (UINT)-1);

// ---------------------------------------------------------------------------
// Class factories

// The kind of server being registered (AfxOleRegisterServerClass).
enum OLE_APPTYPE
{
    OAT_UNKNOWN = -1,
    OAT_INPLACE_SERVER = 0,     // embeddable, activates in place
    OAT_SERVER = 1,             // embeddable, opens in its own window
    OAT_CONTAINER = 2,
    OAT_DISPATCH_OBJECT = 3,    // automation only
    OAT_DOC_OBJECT_SERVER = 4,  // in-place and active-document server
    OAT_DOC_OBJECT_CONTAINER = 5
};

// One creatable class.  Factories made by IMPLEMENT_OLECREATE belong to the
// module that defines them; RegisterAll registers the current module's.
class AFX_CORE_API COleObjectFactory : public CCmdTarget
{
    DECLARE_DYNAMIC(COleObjectFactory)
public:
    // pModuleState: the module whose factory this is (NULL: the current one).
    COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass, BOOL bMultiInstance,
                      LPCTSTR lpszProgID, AFX_MODULE_STATE* pModuleState = NULL);
    virtual ~COleObjectFactory();

    BOOL IsRegistered() const { return m_dwRegister != 0; }
    REFCLSID GetClassID() const { return m_clsid; }
    LPCTSTR GetProgID() const { return m_lpszProgID; }

    // CoRegisterClassObject: multiple use unless single instance, so that
    // one running program serves every client.
    virtual BOOL Register();
    void Revoke();
    // The registry entries of an automation object (ProgID, CLSID,
    // LocalServer32 or InprocServer32 of this module).
    virtual void UpdateRegistry(LPCTSTR lpszProgID = NULL);

    static BOOL PASCAL RegisterAll();
    static void PASCAL RevokeAll();
    static BOOL PASCAL UpdateRegistryAll(BOOL bRegister = TRUE);
    static COleObjectFactory* PASCAL FromClassID(REFCLSID clsid);
    // The first of the process's factories (walk m_pNextFactory).
    static COleObjectFactory* PASCAL GetFirstFactory();

    // The object for a new client: by default a new object of the run-time
    // class (m_dwRef 1, which the factory hands to the client).
    virtual CCmdTarget* OnCreateObject();

    // The module that defined the factory.
    AFX_MODULE_STATE* GetModuleState() const { return m_pModuleState; }

    CLSID m_clsid;
    CRuntimeClass* m_pRuntimeClass;
    BOOL m_bMultiInstance;
    LPCTSTR m_lpszProgID;
    DWORD m_dwRegister;
    COleObjectFactory* m_pNextFactory;
    AFX_MODULE_STATE* m_pModuleState;

protected:
    BEGIN_INTERFACE_PART(ClassFactory, IClassFactory)
        STDMETHOD(CreateInstance)(LPUNKNOWN pUnkOuter, REFIID riid, LPVOID* ppvObject);
        STDMETHOD(LockServer)(BOOL fLock);
    END_INTERFACE_PART(ClassFactory)

    DECLARE_INTERFACE_MAP()
};

#define DECLARE_OLECREATE(class_name) \
public: \
    static COleObjectFactory factory; \
    static const GUID guid;

#define IMPLEMENT_OLECREATE(class_name, external_name, l, w1, w2, b1, b2, b3, b4, b5, b6, b7, b8) \
    COleObjectFactory class_name::factory(class_name::guid, RUNTIME_CLASS(class_name), FALSE, \
                                          _T(external_name), AfxGetStaticModuleState()); \
    const GUID class_name::guid = { l, w1, w2, { b1, b2, b3, b4, b5, b6, b7, b8 } };

// ---------------------------------------------------------------------------
// Start-up, registration and the application's lifetime

// OleInitialize for the program; FALSE (and nothing initialised) on failure.
AFX_CORE_API BOOL AFXAPI AfxOleInit();
// Revokes the running factories and, unless bJustRevoke, OleUninitialize.
AFX_CORE_API void AFXAPI AfxOleTerm(BOOL bJustRevoke = FALSE);
class COccManager;
// Dialogs and windows of the program may host controls (recorded only: the
// platform's control hosting serves the windows that hold controls).
AFX_CORE_API void AFXAPI AfxEnableControlContainer(COccManager* pOccManager = NULL);
AFX_CORE_API BOOL AFXAPI AfxIsControlContainerEnabled();

// The application's count of OLE objects that clients hold.  While it is
// above zero the program keeps running; when it falls to zero and the user
// does not control the program, the main window is closed (or, without
// one, the message loop ends).
AFX_CORE_API void AFXAPI AfxOleLockApp();
AFX_CORE_API void AFXAPI AfxOleUnlockApp();
AFX_CORE_API BOOL AFXAPI AfxOleCanExitApp();
AFX_CORE_API LONG AFXAPI AfxOleGetLockCount();
AFX_CORE_API void AFXAPI AfxOleOnReleaseAllObjects();
// Whether the user started the program (and so decides when it ends).
AFX_CORE_API void AFXAPI AfxOleSetUserCtrl(BOOL bUserCtrl);
AFX_CORE_API BOOL AFXAPI AfxOleGetUserCtrl();

// HKEY_CLASSES_ROOT entries of a server class: the ProgID and CLSID keys,
// the module as LocalServer32 (a program, path quoted) or InprocServer32
// (a DLL), and for embeddable kinds the handler, Insertable, verbs,
// MiscStatus, AuxUserType and DefaultIcon (DocObject too for
// OAT_DOC_OBJECT_SERVER).  lpszShortTypeName NULL: the ProgID;
// lpszLongTypeName NULL: the short name.
AFX_CORE_API BOOL AFXAPI AfxOleRegisterServerClass(REFCLSID clsid, LPCTSTR lpszClassName,
                                                   LPCTSTR lpszShortTypeName,
                                                   LPCTSTR lpszLongTypeName,
                                                   OLE_APPTYPE nAppType = OAT_SERVER,
                                                   int nIconIndex = 0);
// Removes the CLSID key and the ProgID key of a server class.
AFX_CORE_API BOOL AFXAPI AfxOleUnregisterClass(REFCLSID clsid, LPCTSTR lpszProgID);
// The type library embedded in hInstance (resource TYPELIB 1, or the file
// pszFileName), registered with the help folder pszHelpDir (NULL: the
// module's folder); FALSE when it does not load or its LIBID is not tlid.
AFX_CORE_API BOOL AFXAPI AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid,
                                               LPCTSTR pszFileName = NULL,
                                               LPCTSTR pszHelpDir = NULL);
AFX_CORE_API BOOL AFXAPI AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor = 0,
                                                 WORD wVerMinor = 0, LCID lcid = 0);

// Text helpers between the framework's ANSI strings and OLE's wide ones.
AFX_CORE_API BSTR AFXAPI AfxAllocSysString(LPCTSTR lpsz);   // NULL on failure
AFX_CORE_API CString AFXAPI AfxStringFromCLSID(REFCLSID clsid);

#endif // QUIRE_AFXDISP_H
