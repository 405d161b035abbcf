// Command targets as COM objects: reference counting, interface maps and
// the IDispatch that a dispatch map drives.
#include "afximpl.h"
#include <afxdisp.h>

#include <new>
#include <vector>

// Makes a CCmdTarget usable as a COM object, with interfaces and automation members found in
// static maps chained from the most derived class to its bases. EnableAutomation builds a
// COleDispatchImpl inside the object; that part forwards IUnknown calls to its owner, whose one
// m_dwRef counts references for the whole object. A client turns a name into a DISPID with
// GetIDsOfNames and passes it to Invoke, which finds the map entry, converts the arguments, runs
// the member and turns a framework exception into an HRESULT. Arguments and results are VARIANTs,
// so much of the code settles who owns their contents.
IMPLEMENT_DYNAMIC(COleException, CException)
IMPLEMENT_DYNAMIC(COleDispatchException, CException)

// ---------------------------------------------------------------------------
// The IDispatch part of every command target.  It has no data of its own:
// it is constructed inside CCmdTarget::m_xDispatch and finds its object by
// the member's offset.

class COleDispatchImpl : public IDispatch
{
public:
    // Valid only for a part that lives in a CCmdTarget's m_xDispatch: it steps back from the
    // part's address by the member's offset.
    CCmdTarget* Owner()
    {
        return (CCmdTarget*)((BYTE*)this - AFX_MEMBER_OFFSET(CCmdTarget, m_xDispatch));
    }

    // The three IUnknown methods go to the owner, so a reference taken through the dispatch part
    // keeps the whole object alive.
    STDMETHOD(QueryInterface)(REFIID riid, void** ppv) override
        { return (HRESULT)Owner()->ExternalQueryInterface(&riid, ppv); }
    STDMETHOD_(ULONG, AddRef)() override { return Owner()->ExternalAddRef(); }
    STDMETHOD_(ULONG, Release)() override { return Owner()->ExternalRelease(); }

    STDMETHOD(GetTypeInfoCount)(UINT* pctinfo) override;
    STDMETHOD(GetTypeInfo)(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo) override;
    STDMETHOD(GetIDsOfNames)(REFIID riid, LPOLESTR* rgszNames, UINT cNames, LCID lcid,
                             DISPID* rgDispId) override;
    STDMETHOD(Invoke)(DISPID dispIdMember, REFIID riid, LCID lcid, WORD wFlags,
                      DISPPARAMS* pDispParams, VARIANT* pVarResult, EXCEPINFO* pExcepInfo,
                      UINT* puArgErr) override;
};
// EnableAutomation constructs the part over m_xDispatch, and m_vtbl there doubles as the "enabled"
// mark. A data member would need room beyond that one pointer.
static_assert(sizeof(COleDispatchImpl) == sizeof(void*), "the dispatch part is a vtable only");

namespace {

// The vtable that EnableAutomation puts in place, to recognise our parts.
void* DispatchVtbl()
{
    // A sample object that exists for its vtable pointer. It sits in no CCmdTarget, so Owner must
    // not be called on it.
    static COleDispatchImpl s_proto;
    void* pVtbl;
    memcpy(&pVtbl, (const void*)&s_proto, sizeof(pVtbl));
    return pVtbl;
}

} // namespace

// ---------------------------------------------------------------------------
// CCmdTarget's COM side

const AFX_INTERFACEMAP* CCmdTarget::GetInterfaceMap() const
{
    return GetThisInterfaceMap();
}

const AFX_INTERFACEMAP* PASCAL CCmdTarget::GetThisInterfaceMap()
{
    // The end of the chain: the entry with a null piid stops the loop over entries, and the null
    // base function stops the walk from class to class.
    static const AFX_INTERFACEMAP_ENTRY _interfaceEntries[] = { { NULL, (size_t)-1 } };
    static const AFX_INTERFACEMAP interfaceMap = { NULL, &_interfaceEntries[0] };
    return &interfaceMap;
}

const AFX_DISPMAP* CCmdTarget::GetDispatchMap() const
{
    return GetThisDispatchMap();
}

const AFX_DISPMAP* PASCAL CCmdTarget::GetThisDispatchMap()
{
    // Ends the dispatch maps in the same way, here with a null lpszName as the stop mark.
    static const AFX_DISPMAP_ENTRY _dispatchEntries[] = {
        { NULL, DISPID_UNKNOWN, NULL, VT_EMPTY, (AFX_PMSG)0, (AFX_PMSG)0, (size_t)-1,
          afxDispFunction, NULL, NULL }
    };
    static const AFX_DISPMAP dispatchMap = { NULL, &_dispatchEntries[0] };
    return &dispatchMap;
}

// A null m_vtbl means automation is off, and constructing the part fills it in. A second call
// changes nothing.
void CCmdTarget::EnableAutomation()
{
    if (m_xDispatch.m_vtbl == NULL)
        new (&m_xDispatch) COleDispatchImpl;
}

// With bAddRef FALSE the pointer is borrowed and must not be released by the caller. NULL means
// that EnableAutomation has not been called.
LPDISPATCH CCmdTarget::GetIDispatch(BOOL bAddRef)
{
    if (m_xDispatch.m_vtbl == NULL)
        return NULL;
    if (bAddRef)
        ExternalAddRef();
    return std::launder(reinterpret_cast<COleDispatchImpl*>(&m_xDispatch));
}

// Compares the vtable pointer before any cast, because an IDispatch implemented elsewhere has no
// CCmdTarget around it and Owner would compute a meaningless address. The result carries no
// reference of its own.
CCmdTarget* PASCAL CCmdTarget::FromIDispatch(LPDISPATCH lpDispatch)
{
    void* pVtbl = NULL;
    if (lpDispatch != NULL)
        memcpy(&pVtbl, (const void*)lpDispatch, sizeof(pVtbl));
    if (pVtbl == NULL || pVtbl != DispatchVtbl())
        return NULL;
    return static_cast<COleDispatchImpl*>(lpDispatch)->Owner();
}

// Asked before the maps are searched, so an override that returns a pointer takes precedence over
// them. NULL lets the search go on.
LPUNKNOWN CCmdTarget::GetInterfaceHook(const void*)
{
    return NULL;
}

// Finds the part without adding a reference. Derived maps come first, so a class can replace an
// interface of its base. For IID_IUnknown the first enabled part in that order is returned; COM
// compares these pointers to tell whether two interfaces belong to one object.
LPUNKNOWN CCmdTarget::GetInterface(const void* iid)
{
    if (LPUNKNOWN lpUnk = GetInterfaceHook(iid))
        return lpUnk;
    const IID& riid = *(const IID*)iid;
    BOOL bUnknown = IsEqualIID(riid, IID_IUnknown);
    for (const AFX_INTERFACEMAP* pMap = GetInterfaceMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap != NULL ? (*pMap->pfnGetBaseMap)() : NULL)
    {
        for (const AFX_INTERFACEMAP_ENTRY* pEntry = pMap->pEntry; pEntry->piid != NULL; ++pEntry)
        {
            // A part begins with its vtable pointer, so a null first word marks one that has not
            // been set up; handing it out would crash the first call through it.
            void* pPart = (BYTE*)this + pEntry->nOffset;
            if (*(void**)pPart == NULL)
                continue;   // a part not enabled (automation off)
            if (bUnknown || IsEqualIID(riid, *(const IID*)pEntry->piid))
                return (LPUNKNOWN)pPart;
        }
    }
    // Automation answers IDispatch (and is the object's identity when the
    // maps name no other part).
    if (m_xDispatch.m_vtbl != NULL && (bUnknown || IsEqualIID(riid, IID_IDispatch)))
        return GetIDispatch(FALSE);
    return NULL;
}

LPUNKNOWN CCmdTarget::GetControllingUnknown()
{
    return GetInterface(&IID_IUnknown);
}

DWORD CCmdTarget::InternalQueryInterface(const void* iid, LPVOID* ppvObj)
{
    if (ppvObj == NULL)
        return (DWORD)E_POINTER;
    // The result is stored before it is checked, so the caller's pointer is NULL on failure, as
    // COM requires.
    LPUNKNOWN lpUnk = GetInterface(iid);
    *ppvObj = lpUnk;
    if (lpUnk == NULL)
        return (DWORD)E_NOINTERFACE;
    // The caller receives an owned reference, unlike with GetInterface.
    InternalAddRef();
    return (DWORD)S_OK;
}

DWORD CCmdTarget::InternalAddRef()
{
    return (DWORD)::InterlockedIncrement((LONG*)&m_dwRef);
}

DWORD CCmdTarget::InternalRelease()
{
    // Code run by the final release may take and drop references on this object. This test keeps a
    // further release at zero from wrapping the unsigned count.
    if (m_dwRef == 0)
        return 0;   // already in its final release
    // The count returned by the decrement is the one to use: a single thread sees it reach 0, and
    // after OnFinalRelease the object may be gone, so m_dwRef must not be read again.
    LONG lResult = ::InterlockedDecrement((LONG*)&m_dwRef);
    if (lResult == 0)
        OnFinalRelease();
    return (DWORD)lResult;
}

DWORD CCmdTarget::ExternalQueryInterface(const void* iid, LPVOID* ppvObj)
{
    return InternalQueryInterface(iid, ppvObj);
}

DWORD CCmdTarget::ExternalAddRef()
{
    return InternalAddRef();
}

DWORD CCmdTarget::ExternalRelease()
{
    return InternalRelease();
}

// The default assumes an object created with new. A class whose objects live elsewhere has to
// override this.
void CCmdTarget::OnFinalRelease()
{
    delete this;
}

// IID_IDispatch itself does not count, since it names no particular interface that a type library
// could describe. pIID may be NULL when the caller merely wants to know whether there is such an
// interface.
BOOL CCmdTarget::GetDispatchIID(IID* pIID)
{
    // The interface map's entry for the IDispatch part names it.
    size_t nOffset = AFX_MEMBER_OFFSET(CCmdTarget, m_xDispatch);
    for (const AFX_INTERFACEMAP* pMap = GetInterfaceMap(); pMap != NULL;
         pMap = pMap->pfnGetBaseMap != NULL ? (*pMap->pfnGetBaseMap)() : NULL)
    {
        for (const AFX_INTERFACEMAP_ENTRY* pEntry = pMap->pEntry; pEntry->piid != NULL; ++pEntry)
        {
            if (pEntry->nOffset == nOffset && !IsEqualIID(*(const IID*)pEntry->piid, IID_IDispatch))
            {
                if (pIID != NULL)
                    *pIID = *(const IID*)pEntry->piid;
                return TRUE;
            }
        }
    }
    return FALSE;
}

// 0 says that there is no type information, and COleDispatchImpl::GetTypeInfo then refuses every
// index. A class with a type library overrides this together with GetTypeLib.
UINT CCmdTarget::GetTypeInfoCount()
{
    return 0;
}

HRESULT CCmdTarget::GetTypeLib(LCID, LPTYPELIB* ppTypeLib)
{
    if (ppTypeLib != NULL)
        *ppTypeLib = NULL;
    return TYPE_E_CANTLOADLIBRARY;
}

// ---------------------------------------------------------------------------
// Type libraries

namespace {

CString ModulePath(HINSTANCE hModule)
{
    char szPath[MAX_PATH + 1];
    DWORD n = ::GetModuleFileNameA(hModule, szPath, MAX_PATH);
    // A result that fills MAX_PATH may be a truncated path, so it is treated like a failure: an
    // empty string.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    szPath[n] = 0;
    return CString(szPath);
}

} // namespace

HRESULT AFXAPI AfxLoadTypeLib(REFGUID tlid, WORD wVerMajor, WORD wVerMinor, LCID lcid,
                              HINSTANCE hModule, LPTYPELIB* ppTypeLib)
{
    if (ppTypeLib == NULL)
        return E_POINTER;
    *ppTypeLib = NULL;
    // This error is kept in hr and returned if the module offers no library either, so the caller
    // learns why the registered one did not load.
    HRESULT hr = ::LoadRegTypeLib(tlid, wVerMajor, wVerMinor, lcid, ppTypeLib);
    if (SUCCEEDED(hr))
        return hr;
    // Not registered: the library embedded in the module itself.
    CString strPath = ModulePath(hModule);
    if (strPath.IsEmpty())
        return hr;
    BSTR bstrPath = AfxAllocSysString(strPath);
    if (bstrPath == NULL)
        return E_OUTOFMEMORY;
    ITypeLib* pLib = NULL;
    // REGKIND_NONE loads the library without writing it to the registry.
    HRESULT hrFile = ::LoadTypeLibEx(bstrPath, REGKIND_NONE, &pLib);
    ::SysFreeString(bstrPath);
    if (FAILED(hrFile))
        return hr;
    TLIBATTR* pAttr = NULL;
    if (SUCCEEDED(pLib->GetLibAttr(&pAttr)))
    {
        // The module may embed a different library, so its GUID is compared. The answer is saved
        // in bSame because pAttr is invalid once released.
        BOOL bSame = IsEqualGUID(pAttr->guid, tlid);
        pLib->ReleaseTLibAttr(pAttr);
        if (bSame)
        {
            *ppTypeLib = pLib;
            return S_OK;
        }
    }
    pLib->Release();
    return TYPE_E_LIBNOTREGISTERED;
}

// ---------------------------------------------------------------------------
// Dispatch: names, DISPIDs and calls

namespace {

// The entry named lpszName (any case) and its DISPID.
const AFX_DISPMAP_ENTRY* FindEntryByName(const AFX_DISPMAP* pMap, LPCTSTR lpszName, DISPID* pid)
{
    // An entry without an explicit DISPID gets one from its place: the position counted from 1 in
    // the low word, the number of steps towards the base in the high word. The third entry of the
    // direct base gives MAKELONG(3, 1), that is 0x10003. Moving entries therefore changes these
    // IDs.
    for (WORD nLevel = 0; pMap != NULL;
         ++nLevel, pMap = pMap->pfnGetBaseMap != NULL ? (*pMap->pfnGetBaseMap)() : NULL)
    {
        WORD nIndex = 0;
        for (const AFX_DISPMAP_ENTRY* pEntry = pMap->lpEntries; pEntry->lpszName != NULL;
             ++pEntry, ++nIndex)
        {
            if (lstrcmpiA(pEntry->lpszName, lpszName) == 0)
            {
                *pid = pEntry->lDispID != DISPID_UNKNOWN ? pEntry->lDispID
                                                         : (DISPID)MAKELONG(nIndex + 1, nLevel);
                return pEntry;
            }
        }
    }
    return NULL;
}

// The reverse of FindEntryByName. Explicit DISPIDs are searched through all maps first, so one
// that happens to equal a position's value wins.
const AFX_DISPMAP_ENTRY* FindEntryByID(const AFX_DISPMAP* pMap, DISPID dispid)
{
    // Explicit DISPIDs first, then positions.
    for (const AFX_DISPMAP* p = pMap; p != NULL;
         p = p->pfnGetBaseMap != NULL ? (*p->pfnGetBaseMap)() : NULL)
        for (const AFX_DISPMAP_ENTRY* pEntry = p->lpEntries; pEntry->lpszName != NULL; ++pEntry)
            if (pEntry->lDispID != DISPID_UNKNOWN && pEntry->lDispID == dispid)
                return pEntry;
    // Position IDs are positive, since the low word starts at 1. Zero and the negative values can
    // be matched only by explicit DISPIDs, which were tried above.
    if (dispid <= 0)
        return NULL;
    UINT nLevel = HIWORD((DWORD)dispid);
    UINT nIndex = LOWORD((DWORD)dispid);
    if (nIndex == 0)
        return NULL;
    const AFX_DISPMAP* p = pMap;
    for (UINT i = 0; i < nLevel && p != NULL; ++i)
        p = p->pfnGetBaseMap != NULL ? (*p->pfnGetBaseMap)() : NULL;
    if (p == NULL)
        return NULL;
    UINT n = 0;
    // An entry with an explicit DISPID still counts as a place, as it does in FindEntryByName, but
    // cannot be reached through it.
    for (const AFX_DISPMAP_ENTRY* pEntry = p->lpEntries; pEntry->lpszName != NULL; ++pEntry)
        if (++n == nIndex)
            return pEntry->lDispID == DISPID_UNKNOWN ? pEntry : NULL;
    return NULL;
}

// Takes off the by-reference flag and maps the wide-string code to VT_BSTR, leaving a type that
// the VARIANT functions understand.
VARTYPE BaseType(BYTE vts)
{
    BYTE b = (BYTE)(vts & ~VT_MFCBYREF);
    return b == VT_MFCWBSTR ? (VARTYPE)VT_BSTR : (VARTYPE)b;
}

// One argument made ready for the member: *pArg holds the VTS type, by
// value (owned: cleared afterwards) or by reference.
HRESULT PrepareArg(VARIANT* pSrc, BYTE vts, VARIANT* pArg, VARIANT* pLocal)
{
    VARTYPE vt = BaseType(vts);
    ::VariantInit(pArg);
    ::VariantInit(pLocal);
    if (!(vts & VT_MFCBYREF))
    {
        // VariantCopyInd follows a reference and makes a copy of its own, so the conversion below
        // cannot touch the caller's variable.
        HRESULT hr = ::VariantCopyInd(pLocal, pSrc);
        if (FAILED(hr))
            return hr;
        if (vt == VT_VARIANT)
        {
            *pArg = *pLocal;   // ownership moves
            ::VariantInit(pLocal);
            return S_OK;
        }
        // pLocal is finished with whether or not the conversion succeeds; what pArg now holds is
        // independent of it.
        hr = ::VariantChangeType(pArg, pLocal, 0, vt);
        ::VariantClear(pLocal);
        return hr;
    }
    // By reference: the caller's own variable where it has one of the type.
    if (V_VT(pSrc) == (VT_BYREF | vt))
    {
        // No copy is made: the member writes straight into the caller's variable.
        V_VT(pArg) = (VARTYPE)(VT_BYREF | vt);
        V_BYREF(pArg) = V_BYREF(pSrc);
        return S_OK;
    }
    // pTarget is the VARIANT whose value field the member will be given: the caller's variable if
    // a VARIANT was passed by reference, otherwise a private copy in pLocal.
    VARIANT* pTarget = pLocal;
    if (V_VT(pSrc) == (VT_BYREF | VT_VARIANT) && V_VARIANTREF(pSrc) != NULL)
        pTarget = V_VARIANTREF(pSrc);   // a script's variable: typed in place
    else
    {
        HRESULT hr = ::VariantCopyInd(pLocal, pSrc);
        if (FAILED(hr))
            return hr;
    }
    // A variable already passed as a reference to a VARIANT was handled above. A plain value
    // arrives here as a copy in pLocal, which the member may change without the caller seeing it.
    if (vt == VT_VARIANT)
    {
        V_VT(pArg) = VT_BYREF | VT_VARIANT;
        V_VARIANTREF(pArg) = pTarget;
        return S_OK;
    }
    if (V_VT(pTarget) != vt)
    {
        // Source and destination are the same VARIANT, which VariantChangeType allows. A script
        // variable holding the number 7 becomes the string "7" when the member takes a string by
        // reference, and what the member writes then lands in that variable.
        HRESULT hr = ::VariantChangeType(pTarget, pTarget, 0, vt);
        if (FAILED(hr))
            return hr;
    }
    V_VT(pArg) = (VARTYPE)(VT_BYREF | vt);
    // The value fields of a VARIANT share one address, so lVal serves for whatever type vt is.
    V_BYREF(pArg) = &pTarget->lVal;   // the value field of the variant
    return S_OK;
}

// A member variable of type vt into a VARIANT (a copy the caller owns).
HRESULT GetMember(const void* pMember, WORD vt, VARIANT* pResult)
{
    // Built in a local and moved to *pResult at the end, so the result is not touched when the
    // type is unknown or the string cannot be allocated. A null pResult means that the caller does
    // not want the value.
    VARIANT v;
    ::VariantInit(&v);
    switch (vt)
    {
    case VT_I2: V_VT(&v) = VT_I2; V_I2(&v) = *(const short*)pMember; break;
    case VT_I4: V_VT(&v) = VT_I4; V_I4(&v) = *(const long*)pMember; break;
    case VT_ERROR: V_VT(&v) = VT_ERROR; V_ERROR(&v) = *(const SCODE*)pMember; break;
    case VT_R4: V_VT(&v) = VT_R4; V_R4(&v) = *(const float*)pMember; break;
    case VT_R8: V_VT(&v) = VT_R8; V_R8(&v) = *(const double*)pMember; break;
    case VT_DATE: V_VT(&v) = VT_DATE; V_DATE(&v) = *(const double*)pMember; break;
    case VT_CY: V_VT(&v) = VT_CY; V_CY(&v) = *(const CY*)pMember; break;
    case VT_UI1: V_VT(&v) = VT_UI1; V_UI1(&v) = *(const BYTE*)pMember; break;
    // A BOOL member is an int, while VT_BOOL is 16 bits wide with -1 for true, so the value is
    // translated and not copied.
    case VT_BOOL:
        V_VT(&v) = VT_BOOL;
        V_BOOL(&v) = *(const BOOL*)pMember ? VARIANT_TRUE : VARIANT_FALSE;
        break;
    case VT_BSTR:
    {
        BSTR b = AfxAllocSysString(*(const CString*)pMember);
        if (b == NULL)
            return E_OUTOFMEMORY;
        V_VT(&v) = VT_BSTR;
        V_BSTR(&v) = b;
        break;
    }
    case VT_VARIANT:
        return pResult != NULL ? ::VariantCopy(pResult, (VARIANT*)pMember) : S_OK;
    case VT_DISPATCH:
    case VT_UNKNOWN:
        // IDispatch derives from IUnknown and both pointers share a field of the VARIANT, so one
        // branch serves both; vt keeps the exact type. The AddRef gives the caller a reference of
        // its own.
        V_VT(&v) = vt;
        V_UNKNOWN(&v) = *(IUnknown* const*)pMember;
        if (V_UNKNOWN(&v) != NULL)
            V_UNKNOWN(&v)->AddRef();
        break;
    default:
        return DISP_E_TYPEMISMATCH;
    }
    if (pResult == NULL)
    {
        ::VariantClear(&v);
        return S_OK;
    }
    *pResult = v;
    return S_OK;
}

// pValue (already of type vt) into a member variable.
HRESULT SetMember(void* pMember, WORD vt, VARIANT* pValue)
{
    switch (vt)
    {
    case VT_I2: *(short*)pMember = V_I2(pValue); break;
    case VT_I4: *(long*)pMember = V_I4(pValue); break;
    case VT_ERROR: *(SCODE*)pMember = V_ERROR(pValue); break;
    case VT_R4: *(float*)pMember = V_R4(pValue); break;
    case VT_R8: *(double*)pMember = V_R8(pValue); break;
    case VT_DATE: *(double*)pMember = V_DATE(pValue); break;
    case VT_CY: *(CY*)pMember = V_CY(pValue); break;
    case VT_UI1: *(BYTE*)pMember = V_UI1(pValue); break;
    case VT_BOOL: *(BOOL*)pMember = V_BOOL(pValue) != 0; break;
    // A null BSTR is a valid way to pass an empty string and is stored as one.
    case VT_BSTR:
        *(CString*)pMember = V_BSTR(pValue) != NULL ? V_BSTR(pValue) : L"";
        break;
    case VT_VARIANT:
        return ::VariantCopy((VARIANT*)pMember, pValue);
    case VT_DISPATCH:
    case VT_UNKNOWN:
    {
        IUnknown** ppMember = (IUnknown**)pMember;
        IUnknown* pNew = V_UNKNOWN(pValue);
        // The new object gets its reference before the old one loses its own: if both are the same
        // object, releasing first could destroy it.
        if (pNew != NULL)
            pNew->AddRef();
        if (*ppMember != NULL)
            (*ppMember)->Release();
        *ppMember = pNew;
        break;
    }
    default:
        return DISP_E_TYPEMISMATCH;
    }
    return S_OK;
}

// A framework exception from a member, as the caller sees it.
HRESULT ExceptionToResult(CException* e, EXCEPINFO* pExcepInfo)
{
    // Returned as a plain HRESULT without filling pExcepInfo, whose strings would need memory that
    // has just run out.
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        return E_OUTOFMEMORY;
    if (pExcepInfo != NULL)
    {
        memset(pExcepInfo, 0, sizeof(*pExcepInfo));
        CString strSource = AfxGetAppName() != NULL ? AfxGetAppName() : "";
        CString strDescription;
        if (COleDispatchException* pDisp = DYNAMIC_DOWNCAST(COleDispatchException, e))
        {
            // EXCEPINFO reports an error through wCode or scode, with the other left 0. With wCode
            // 1001 scode is 0; with wCode 0 the exception's m_scError is used.
            pExcepInfo->wCode = pDisp->m_wCode;
            pExcepInfo->scode = pDisp->m_wCode != 0 ? 0 : pDisp->m_scError;
            strDescription = pDisp->m_strDescription;
            pExcepInfo->dwHelpContext = pDisp->m_dwHelpContext;
            if (!pDisp->m_strSource.IsEmpty())
                strSource = pDisp->m_strSource;
            if (!pDisp->m_strHelpFile.IsEmpty())
                pExcepInfo->bstrHelpFile = AfxAllocSysString(pDisp->m_strHelpFile);
        }
        else
        {
            pExcepInfo->scode = COleException::Process(e);
            char szText[512];
            if (e->GetErrorMessage(szText, sizeof(szText)))
                strDescription = szText;
        }
        // DISP_E_EXCEPTION with both codes at 0 would describe no error, as when a COleException
        // still has its initial S_OK.
        if (pExcepInfo->wCode == 0 && pExcepInfo->scode == 0)
            pExcepInfo->scode = E_FAIL;
        // The caller of Invoke owns these strings and frees them.
        pExcepInfo->bstrSource = AfxAllocSysString(strSource);
        pExcepInfo->bstrDescription = AfxAllocSysString(strDescription);
    }
    return DISP_E_EXCEPTION;
}

} // namespace

// Stores a copy of value converted to vt; value stays with the caller. A null pResult or VT_EMPTY
// means that no result is wanted.
void AFXAPI AfxDispSetResult(VARIANT* pResult, WORD vt, const VARIANT& value)
{
    if (pResult == NULL || vt == VT_EMPTY)
        return;
    ::VariantClear(pResult);
    if (vt == VT_VARIANT)
    {
        ::VariantCopy(pResult, (VARIANT*)&value);
        return;
    }
    if (vt == VT_ERROR)
    {
        VARIANT v;
        ::VariantInit(&v);
        // Converted to a number first and then labelled VT_ERROR, because VariantChangeType does
        // not convert to that type. If there is no number in value, the result stays empty.
        if (SUCCEEDED(::VariantChangeType(&v, (VARIANT*)&value, 0, VT_I4)))
        {
            V_VT(pResult) = VT_ERROR;
            V_ERROR(pResult) = V_I4(&v);
        }
        return;
    }
    // A value that cannot be converted is returned in its own type, so the caller still gets it.
    if (FAILED(::VariantChangeType(pResult, (VARIANT*)&value, 0, vt)))
        ::VariantCopy(pResult, (VARIANT*)&value);
}

void AFXAPI AfxDispResult(VARIANT* pResult, WORD vt, const CString& v)
{
    VARIANT x;
    V_VT(&x) = VT_BSTR;
    V_BSTR(&x) = AfxAllocSysString(v);
    if (V_BSTR(&x) == NULL)
        AfxThrowMemoryException();
    // Makes its own copy of the string, which is why this one is freed afterwards.
    AfxDispSetResult(pResult, vt, x);
    ::SysFreeString(V_BSTR(&x));
}

STDMETHODIMP COleDispatchImpl::GetTypeInfoCount(UINT* pctinfo)
{
    if (pctinfo == NULL)
        return E_POINTER;
    *pctinfo = Owner()->GetTypeInfoCount();
    return S_OK;
}

STDMETHODIMP COleDispatchImpl::GetTypeInfo(UINT iTInfo, LCID lcid, ITypeInfo** ppTInfo)
{
    if (ppTInfo == NULL)
        return E_POINTER;
    *ppTInfo = NULL;
    CCmdTarget* pThis = Owner();
    // There is at most one type description, at index 0.
    if (iTInfo != 0 || pThis->GetTypeInfoCount() == 0)
        return DISP_E_BADINDEX;
    // The interface comes from the object's interface map and its description from the library
    // that GetTypeLib returns. Without a dispatch interface of its own the object has nothing to
    // look up.
    IID iid;
    if (!pThis->GetDispatchIID(&iid))
        return E_NOTIMPL;
    ITypeLib* pLib = NULL;
    HRESULT hr = pThis->GetTypeLib(lcid, &pLib);
    if (FAILED(hr))
        return hr;
    // The type info obtained here holds what it needs, so the library can be released before
    // returning.
    hr = pLib->GetTypeInfoOfGuid(iid, ppTInfo);
    pLib->Release();
    return hr;
}

STDMETHODIMP COleDispatchImpl::GetIDsOfNames(REFIID riid, LPOLESTR* rgszNames, UINT cNames,
                                             LCID, DISPID* rgDispId)
{
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (rgszNames == NULL || rgDispId == NULL)
        return E_POINTER;
    if (cNames == 0)
        return E_INVALIDARG;
    // The IDs are preset because a caller may read the array even when a name is unknown.
    for (UINT i = 0; i < cNames; ++i)
        rgDispId[i] = DISPID_UNKNOWN;
    if (rgszNames[0] == NULL)
        return DISP_E_UNKNOWNNAME;
    CString strName(rgszNames[0]);
    DISPID id = DISPID_UNKNOWN;
    if (FindEntryByName(Owner()->GetDispatchMap(), strName, &id) == NULL)
        return DISP_E_UNKNOWNNAME;
    // rgszNames[0] is the member and any further names are its arguments. The member's ID is
    // delivered even when those make the call return DISP_E_UNKNOWNNAME.
    rgDispId[0] = id;
    // Members take no named arguments.
    return cNames > 1 ? DISP_E_UNKNOWNNAME : S_OK;
}

STDMETHODIMP COleDispatchImpl::Invoke(DISPID dispIdMember, REFIID riid, LCID, WORD wFlags,
                                      DISPPARAMS* pDispParams, VARIANT* pVarResult,
                                      EXCEPINFO* pExcepInfo, UINT* puArgErr)
{
    if (!IsEqualIID(riid, IID_NULL))
        return DISP_E_UNKNOWNINTERFACE;
    if (pDispParams == NULL)
        return E_POINTER;
    if (pDispParams->cArgs > 0 && pDispParams->rgvarg == NULL)
        return E_INVALIDARG;
    if (pDispParams->cNamedArgs > pDispParams->cArgs
        || (pDispParams->cNamedArgs > 0 && pDispParams->rgdispidNamedArgs == NULL))
        return E_INVALIDARG;

    CCmdTarget* pThis = Owner();
    const AFX_DISPMAP_ENTRY* pEntry = FindEntryByID(pThis->GetDispatchMap(), dispIdMember);
    if (pEntry == NULL)
        return DISP_E_MEMBERNOTFOUND;
    // Initialised and not cleared, since the caller may pass uninitialised memory.
    if (pVarResult != NULL)
        ::VariantInit(pVarResult);

    UINT nArgs = pDispParams->cArgs;
    BOOL bPut = (wFlags & (DISPATCH_PROPERTYPUT | DISPATCH_PROPERTYPUTREF)) != 0;
    CString strParams;
    if (pEntry->flags == afxDispFunction)
    {
        // Scripting clients often set the method and property-get flags together because their
        // syntax does not tell the two apart, so either one is enough to call a function.
        if (bPut || !(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        if (pDispParams->cNamedArgs != 0)
            return DISP_E_NONAMEDARGS;
        strParams = pEntry->lpszParams != NULL ? pEntry->lpszParams : "";
        // strParams has one character for each parameter, so its length is the number of
        // arguments; optional ones are not filled in.
        if (nArgs != (UINT)strParams.GetLength())
            return DISP_E_BADPARAMCOUNT;
    }
    else if (bPut)
    {
        if (nArgs != 1)
            return DISP_E_BADPARAMCOUNT;
        // Automation marks the new value of a property with the name DISPID_PROPERTYPUT, as its
        // one argument.
        if (pDispParams->cNamedArgs != 1 || pDispParams->rgdispidNamedArgs[0] != DISPID_PROPERTYPUT)
            return DISP_E_PARAMNOTOPTIONAL;
        // The property's type becomes a one-character parameter string, so the new value goes
        // through the same conversion loop as a function's arguments.
        strParams = CString((TCHAR)pEntry->vt, 1);
    }
    else
    {
        if (!(wFlags & (DISPATCH_METHOD | DISPATCH_PROPERTYGET)))
            return DISP_E_MEMBERNOTFOUND;
        if (nArgs != 0)
            return DISP_E_BADPARAMCOUNT;
    }

    // Arguments arrive last first; the member takes them first first.
    std::vector<VARIANT> args(nArgs), locals(nArgs);
    HRESULT hr = S_OK;
    UINT nPrepared = 0;
    // The vectors keep their full size from the start, because an argument by reference may point
    // into locals and would be left dangling if they grew.
    for (; nPrepared < nArgs; ++nPrepared)
    {
        // For two arguments rgvarg[1] is the first one: nPrepared 0 gives iSrc 1. *puArgErr also
        // receives iSrc, as clients expect an index into rgvarg.
        UINT iSrc = nArgs - 1 - nPrepared;
        hr = PrepareArg(&pDispParams->rgvarg[iSrc], (BYTE)strParams[nPrepared],
                        &args[nPrepared], &locals[nPrepared]);
        if (FAILED(hr))
        {
            if (puArgErr != NULL)
                *puArgErr = iSrc;
            // Overflow and lack of memory are reported as they are; other conversion failures are
            // reported as a type mismatch.
            if (hr != DISP_E_OVERFLOW && hr != E_OUTOFMEMORY)
                hr = DISP_E_TYPEMISMATCH;
            break;
        }
    }

    if (SUCCEEDED(hr))
    {
        // Temporary wrapper objects that the member obtains stay valid during the call. Since the
        // exceptions caught below do not leave this function, the matching unlock still runs after
        // one.
        AfxLockTempMaps();
        try
        {
            // An offset of -1 marks an entry that has no member variable behind it.
            void* pMember = pEntry->nPropOffset != (size_t)-1
                                ? (BYTE*)pThis + pEntry->nPropOffset : NULL;
            switch (pEntry->flags)
            {
            case afxDispFunction:
                pEntry->pfnCall(pThis, pEntry, args.data(), pVarResult);
                break;
            case afxDispProperty:
            case afxDispNotify:
                if (bPut)
                {
                    hr = SetMember(pMember, pEntry->vt, &args[0]);
                    // The notification comes after the variable has been set, so the called
                    // function sees the new value, and it is left out when setting failed.
                    if (SUCCEEDED(hr) && pEntry->flags == afxDispNotify)
                        pEntry->pfnCall(pThis, pEntry, NULL, NULL);
                }
                else
                    hr = GetMember(pMember, pEntry->vt, pVarResult);
                break;
            case afxDispPropertyEx:
                if (bPut)
                    pEntry->pfnCallSet(pThis, pEntry, args.data(), NULL);
                else
                {
                    // The get function always has somewhere to put its value; it is then moved to
                    // the caller, or cleared if nobody asked for it.
                    VARIANT v;
                    ::VariantInit(&v);
                    pEntry->pfnCall(pThis, pEntry, NULL, &v);
                    if (pVarResult != NULL)
                        *pVarResult = v;
                    else
                        ::VariantClear(&v);
                }
                break;
            }
        }
        catch (CException* e)
        {
            // The member may have stored a result before it threw, and a failed call must not hand
            // one out.
            if (pVarResult != NULL)
                ::VariantClear(pVarResult);
            hr = ExceptionToResult(e, pExcepInfo);
            e->Delete();
        }
        AfxUnlockTempMaps(FALSE);
    }

    for (UINT i = 0; i < nPrepared; ++i)
    {
        // An argument by reference borrows its storage from the caller or from locals, so its
        // contents are not freed through args.
        if (!(V_VT(&args[i]) & VT_BYREF))
            ::VariantClear(&args[i]);
        ::VariantClear(&locals[i]);
    }
    return hr;
}

// ---------------------------------------------------------------------------
// Exceptions

COleException::COleException() : m_sc(S_OK) {}
COleException::~COleException() {}

// COleDispatchException derives directly from CException, so it would come out as E_FAIL here;
// ExceptionToResult tests for it before it calls this.
SCODE PASCAL COleException::Process(const CException* pAnyException)
{
    CException* e = const_cast<CException*>(pAnyException);
    if (COleException* pOle = DYNAMIC_DOWNCAST(COleException, e))
        return pOle->m_sc;
    if (e->IsKindOf(RUNTIME_CLASS(CMemoryException)))
        return E_OUTOFMEMORY;
    if (e->IsKindOf(RUNTIME_CLASS(CNotSupportedException)))
        return E_NOTIMPL;
    return E_FAIL;
}

BOOL COleException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    if (lpszError == NULL || nMaxError == 0)
        return FALSE;
    DWORD n = ::FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, NULL,
                               (DWORD)m_sc, 0, lpszError, nMaxError, NULL);
    if (n == 0)
        wsprintfA(lpszError, "OLE error 0x%08lX", (unsigned long)m_sc);
    return TRUE;
}

// Just one of the two codes is set: a nonzero wCode leaves m_scError at S_OK, and wCode 0 gives
// DISP_E_EXCEPTION. A help ID of 5 becomes context 0x60005, while 0 stays 0 for no help.
COleDispatchException::COleDispatchException(LPCTSTR lpszDescription, UINT nHelpID, WORD wCode)
    : m_wCode(wCode), m_scError(wCode != 0 ? S_OK : DISP_E_EXCEPTION),
      m_strDescription(lpszDescription), m_dwHelpContext(nHelpID != 0 ? 0x60000 + nHelpID : 0)
{
}

COleDispatchException::~COleDispatchException() {}

BOOL COleDispatchException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                            PUINT pnHelpContext)
{
    if (pnHelpContext != NULL)
        *pnHelpContext = m_dwHelpContext;
    if (lpszError == NULL || nMaxError == 0)
        return FALSE;
    // Cuts the description to nMaxError - 1 characters and ends it with a null.
    lstrcpynA(lpszError, m_strDescription, (int)nMaxError);
    return TRUE;
}

// Exceptions are thrown as pointers to heap objects; whoever catches one disposes of it with
// Delete, as Invoke does.
void AFXAPI AfxThrowOleException(SCODE sc)
{
    COleException* e = new COleException;
    e->m_sc = sc;
    throw e;
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, LPCTSTR lpszDescription, UINT nHelpID)
{
    throw new COleDispatchException(lpszDescription, nHelpID, wCode);
}

void AFXAPI AfxThrowOleDispatchException(WORD wCode, UINT nDescriptionID, UINT nHelpID)
{
    CString str;
    str.LoadString(nDescriptionID);
    // -1 means that the description's string ID serves as the help ID too.
    if (nHelpID == (UINT)-1)
        nHelpID = nDescriptionID;
    throw new COleDispatchException(str, nHelpID, wCode);
}

// ---------------------------------------------------------------------------
// Text helpers

BSTR AFXAPI AfxAllocSysString(LPCTSTR lpsz)
{
    if (lpsz == NULL)
        lpsz = "";
    // With -1 as the source length the count includes the ending null: three single-byte
    // characters give 4. SysAllocStringLen adds room for a null by itself, so it is asked for 3,
    // and the second conversion fills all 4.
    int nLen = ::MultiByteToWideChar(CP_ACP, 0, lpsz, -1, NULL, 0);
    if (nLen <= 0)
        return ::SysAllocString(L"");
    BSTR b = ::SysAllocStringLen(NULL, (UINT)(nLen - 1));
    if (b != NULL)
        ::MultiByteToWideChar(CP_ACP, 0, lpsz, -1, b, nLen);
    // The caller owns the string and frees it with SysFreeString. NULL means out of memory, which
    // callers have to check; a null lpsz gives an empty string instead.
    return b;
}

CString AFXAPI AfxStringFromCLSID(REFCLSID clsid)
{
    WCHAR wsz[64];
    // The text form takes 38 characters and a null, well within 64.
    if (::StringFromGUID2(clsid, wsz, 64) == 0)
        return CString();
    return CString(wsz);
}
