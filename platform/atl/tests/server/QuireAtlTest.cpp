// A small in-process server on the component layer, registered into the
// test prefix: a dual-interface class with error information (Calc) and a
// vtable-only class served from the same object map (Tally).
#include <atlbase.h>

// Carries the state that DllMain and the exports share: the object map, the instance handle and
// the lock count. DllMain must call Init before an export can use it. DllGetClassObject then looks
// classes up in the map, live objects and server locks raise the count, and DllCanUnloadNow reads
// it.
CComModule _Module;

#include <atlcom.h>

#include "QuireAtlTest.h"
#include "resource.h"

// Error information is offered for ICalc alone, so failures that carry text are raised against
// that interface. The single-thread model counts references without interlocking, which fits the
// Apartment threading model the class is registered with.
class ATL_NO_VTABLE CCalc : public CComObjectRootEx<CComSingleThreadModel>,
                            public CComCoClass<CCalc, &CLSID_Calc>,
                            public ISupportErrorInfoImpl<&IID_ICalc>,
                            public IDispatchImpl<ICalc, &IID_ICalc, &LIBID_QuireAtlTestLib>,
                            public ICounter
{
public:
    CCalc() : m_total(0), m_next(0) {}

    DECLARE_REGISTRY_RESOURCEID(IDR_CALC)

    BEGIN_COM_MAP(CCalc)
        COM_INTERFACE_ENTRY(ICalc)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
        COM_INTERFACE_ENTRY(ICounter)
    END_COM_MAP()

    STDMETHOD(Add)(long a, long b, long* sum)
    {
        if (sum == NULL)
            return E_POINTER;
        *sum = a + b;
        return S_OK;
    }
    STDMETHOD(Concat)(BSTR a, BSTR b, BSTR* joined)
    {
        if (joined == NULL)
            return E_POINTER;
        // The working copy frees itself if the append fails; on success Detach hands the string to
        // the caller, who must free it. A NULL b adds nothing.
        CComBSTR s(a);
        HRESULT hr = s.AppendBSTR(b);
        if (FAILED(hr))
            return hr;
        *joined = s.Detach();
        return S_OK;
    }
    STDMETHOD(get_Total)(long* value)
    {
        if (value == NULL)
            return E_POINTER;
        *value = m_total;
        return S_OK;
    }
    STDMETHOD(put_Total)(long value)
    {
        m_total = value;
        return S_OK;
    }
    STDMETHOD(Divide)(long a, long b, long* quotient)
    {
        if (quotient == NULL)
            return E_POINTER;
        if (b == 0)
            return Error(L"Division by zero", IID_ICalc, E_INVALIDARG);
        *quotient = a / b;
        return S_OK;
    }
    STDMETHOD(Describe)(VARIANT value, BSTR* text)
    {
        if (text == NULL)
            return E_POINTER;
        // Converts into a local, so the caller's variant stays untouched. Error with a string
        // resource and no HRESULT builds one from the identifier: 200 gives 0x800400C8.
        CComVariant v;
        if (FAILED(v.ChangeType(VT_BSTR, &value)))
            return Error(IDS_NOTEXT, IID_ICalc);
        *text = v.bstrVal;
        // The caller now owns the string; without this the variant's destructor would free it as
        // well.
        v.vt = VT_EMPTY;
        return S_OK;
    }
    STDMETHOD(get_Colour)(OLE_COLOR* colour)
    {
        if (colour == NULL)
            return E_POINTER;
        *colour = 0x00336699;
        return S_OK;
    }
    STDMETHOD(Range)(long count, VARIANT* values)
    {
        if (values == NULL)
            return E_POINTER;
        if (count < 0)
            return Error("A range cannot have a negative length", IID_ICalc, E_INVALIDARG);
        // A count of 0 passes the check above and gives an empty array.
        SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, count);
        if (sa == NULL)
            return E_OUTOFMEMORY;
        // Index and value are the same variable, so Range(3) holds 0, 1, 2.
        for (long i = 0; i < count; ++i)
            SafeArrayPutElement(sa, &i, &i);
        // Initialises without clearing, so values may arrive uninitialised but must not own
        // anything.
        VariantInit(values);
        values->vt = VT_ARRAY | VT_I4;
        values->parray = sa;
        return S_OK;
    }

    STDMETHOD(Next)(long* value)
    {
        if (value == NULL)
            return E_POINTER;
        *value = ++m_next;
        return S_OK;
    }

private:
    long m_total;
    long m_next;
};

// Served by the module but left out of the registry: reached through
// DllGetClassObject only.
class ATL_NO_VTABLE CTally : public CComObjectRootEx<CComSingleThreadModel>,
                             public CComCoClass<CTally, &CLSID_Tally>,
                             public ICounter
{
public:
    // Next returns the value before incrementing, so a new object gives 100, then 101.
    CTally() : m_next(100) {}

    DECLARE_NO_REGISTRY()

    BEGIN_COM_MAP(CTally)
        COM_INTERFACE_ENTRY(ICounter)
    END_COM_MAP()

    STDMETHOD(Next)(long* value)
    {
        if (value == NULL)
            return E_POINTER;
        *value = m_next++;
        return S_OK;
    }

private:
    long m_next;
};

// Both classes can be reached through DllGetClassObject; each class's own registry macro decides
// what registration writes.
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_Calc, CCalc)
    OBJECT_ENTRY(CLSID_Tally, CTally)
END_OBJECT_MAP()

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH) {
        _Module.Init(ObjectMap, hInstance, &LIBID_QuireAtlTestLib);
        DisableThreadLibraryCalls(hInstance);
    } else if (dwReason == DLL_PROCESS_DETACH) {
        _Module.Term();
    }
    return TRUE;
}

STDAPI DllCanUnloadNow()
{
    // Counts live objects as well as LockServer calls, so either one keeps the DLL loaded.
    return _Module.GetLockCount() == 0 ? S_OK : S_FALSE;
}

STDAPI DllGetClassObject(REFCLSID rclsid, REFIID riid, LPVOID* ppv)
{
    return _Module.GetClassObject(rclsid, riid, ppv);
}

STDAPI DllRegisterServer()
{
    // TRUE registers the type library along with the classes.
    return _Module.RegisterServer(TRUE);
}

STDAPI DllUnregisterServer()
{
    return _Module.UnregisterServer(TRUE);
}
