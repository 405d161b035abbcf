// ActiveX controls of the component layer: persistence of the property
// map, connection points and their enumerators, and the control base
// (activation, drawing, notifications to the container).
#include "atlctl.h"

#include <string.h>

#include <vector>

/////////////////////////////////////////////////////////////////////////////
// Units

namespace
{
// HIMETRIC units are hundredths of a millimetre, and an inch is 25.4 mm.
const int HIMETRIC_PER_INCH = 2540;

void ScreenPixelsPerInch(int& x, int& y)
{
    HDC hdc = ::GetDC(NULL);
    x = ::GetDeviceCaps(hdc, LOGPIXELSX);
    y = ::GetDeviceCaps(hdc, LOGPIXELSY);
    ::ReleaseDC(NULL, hdc);
    // A resolution of zero would become a zero divisor in the conversions below, so the usual 96
    // pixels per inch stands in.
    if (x <= 0)
        x = 96;
    if (y <= 0)
        y = 96;
}
}

void WINAPI AtlPixelToHiMetric(const SIZEL* lpSizeInPix, LPSIZEL lpSizeInHiMetric)
{
    int x, y;
    ScreenPixelsPerInch(x, y);
    // MulDiv uses a 64-bit product and rounds. At 96 pixels per inch, 48 pixels give 48 * 2540 /
    // 96 = 1270.
    lpSizeInHiMetric->cx = MulDiv(lpSizeInPix->cx, HIMETRIC_PER_INCH, x);
    lpSizeInHiMetric->cy = MulDiv(lpSizeInPix->cy, HIMETRIC_PER_INCH, y);
}

void WINAPI AtlHiMetricToPixel(const SIZEL* lpSizeInHiMetric, LPSIZEL lpSizeInPix)
{
    int x, y;
    ScreenPixelsPerInch(x, y);
    // Each member is read before it is written, so source and destination may be the same
    // structure, which GetZoomInfo relies on. At 96 pixels per inch, 5080 gives 192 pixels.
    lpSizeInPix->cx = MulDiv(lpSizeInHiMetric->cx, x, HIMETRIC_PER_INCH);
    lpSizeInPix->cy = MulDiv(lpSizeInHiMetric->cy, y, HIMETRIC_PER_INCH);
}

/////////////////////////////////////////////////////////////////////////////
// Properties through dispatch

HRESULT WINAPI AtlGetProperty(IDispatch* pDisp, DISPID dwDispID, VARIANT* pVar)
{
    if (pDisp == NULL || pVar == NULL)
        return E_POINTER;
    // A property get passes no arguments. The result variant is cleared first, so it must be
    // initialized on entry, and its old value is lost even when Invoke fails.
    DISPPARAMS dispparamsNoArgs = {NULL, NULL, 0, 0};
    ::VariantClear(pVar);
    return pDisp->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET,
                         &dispparamsNoArgs, pVar, NULL, NULL);
}

HRESULT WINAPI AtlPutProperty(IDispatch* pDisp, DISPID dwDispID, VARIANT* pVar)
{
    if (pDisp == NULL || pVar == NULL)
        return E_POINTER;
    // Dispatch expects the new value of a property as a named argument with this special id, hence
    // the count of one for both arguments and names.
    DISPID dispidPut = DISPID_PROPERTYPUT;
    DISPPARAMS dispparams = {pVar, &dispidPut, 1, 1};
    WORD wFlags = DISPATCH_PROPERTYPUT;
    // Objects, arrays and by-reference values are first offered as a put by reference.
    if (pVar->vt == VT_UNKNOWN || pVar->vt == VT_DISPATCH || (pVar->vt & VT_ARRAY)
        || (pVar->vt & VT_BYREF))
        wFlags = DISPATCH_PROPERTYPUTREF;
    HRESULT hr = pDisp->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, wFlags, &dispparams,
                               NULL, NULL, NULL);
    // An object that implements only the plain put answers that the member was not found and gets
    // a second try. Other failures go back to the caller unchanged.
    if (hr == DISP_E_MEMBERNOTFOUND && wFlags == DISPATCH_PROPERTYPUTREF)
        hr = pDisp->Invoke(dwDispID, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYPUT,
                           &dispparams, NULL, NULL, NULL);
    return hr;
}

/////////////////////////////////////////////////////////////////////////////
// VARIANTs in streams

namespace
{
HRESULT WriteAll(IStream* pStream, const void* pv, ULONG cb)
{
    ULONG cbWritten = 0;
    HRESULT hr = pStream->Write(pv, cb, &cbWritten);
    // A stream may report success for a partial write. Turning that into an error lets callers
    // look at the result code alone.
    if (SUCCEEDED(hr) && cbWritten != cb)
        hr = STG_E_MEDIUMFULL;
    return hr;
}

// A read that comes short is a damaged stream.
HRESULT ReadAll(IStream* pStream, void* pv, ULONG cb)
{
    ULONG cbRead = 0;
    HRESULT hr = pStream->Read(pv, cb, &cbRead);
    if (SUCCEEDED(hr) && cbRead != cb)
        hr = STG_E_READFAULT;
    return hr;
}

// What remains to be read; the largest count when the stream cannot tell.
ULONGLONG Remaining(IStream* pStream)
{
    STATSTG stat;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER pos;
    // Seeking zero bytes from the current place reports the position without moving it.
    // STATFLAG_NONAME avoids a name string that would have to be freed.
    if (FAILED(pStream->Stat(&stat, STATFLAG_NONAME))
        || FAILED(pStream->Seek(zero, STREAM_SEEK_CUR, &pos)))
        return ~(ULONGLONG)0;
    // With 100 bytes in the stream and the position at 40, 60 remain. A position past the end
    // gives 0 instead of wrapping to a huge unsigned number.
    return stat.cbSize.QuadPart > pos.QuadPart ? stat.cbSize.QuadPart - pos.QuadPart : 0;
}

// Bytes of the value of a scalar type in a stream; 0 for types without one,
// -1 for types that are not scalars.
int ScalarSize(VARTYPE vt)
{
    // These sizes are part of the stream format, since the reader and the writer both take them
    // from here. They also limit the copies between data members and variants.
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return 0;
    case VT_I1:
    case VT_UI1:
        return 1;
    case VT_I2:
    case VT_UI2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_R4:
    case VT_ERROR:
        return 4;
    case VT_I8:
    case VT_UI8:
    case VT_R8:
    case VT_CY:
    case VT_DATE:
        return 8;
    default:
        return -1;
    }
}
}

HRESULT WINAPI AtlWriteVariantToStream(const VARIANT* pVar, IStream* pStream)
{
    if (pVar == NULL || pStream == NULL)
        return E_POINTER;
    // The type tag goes first, because AtlReadVariantFromStream needs it to know how many bytes
    // follow.
    HRESULT hr = WriteAll(pStream, &pVar->vt, sizeof(VARTYPE));
    if (FAILED(hr))
        return hr;
    int size = ScalarSize(pVar->vt);
    // The value members of a VARIANT share one address, so writing size bytes from bVal stores the
    // value whatever its scalar type.
    if (size >= 0)
        return size == 0 ? S_OK : WriteAll(pStream, &pVar->bVal, (ULONG)size);
    switch (pVar->vt) {
    case VT_BSTR: {
        // The byte count includes the terminator; a null string is 0.
        ULONG cb = pVar->bstrVal == NULL ? 0 : ::SysStringByteLen(pVar->bstrVal) + sizeof(OLECHAR);
        // For "ab" the count is 4 + 2 = 6, followed by 6 bytes with the terminator. A null string
        // is the count alone, which keeps it distinct from an empty one, whose count is 2.
        hr = WriteAll(pStream, &cb, sizeof cb);
        if (SUCCEEDED(hr) && cb != 0)
            hr = WriteAll(pStream, pVar->bstrVal, cb);
        return hr;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        // An object can be stored only if it offers IPersistStream. OleSaveToStream puts the class
        // id before the object's data, and OleLoadFromStream uses it to create the object again.
        CComPtr<IPersistStream> spStream;
        if (pVar->punkVal != NULL)
            hr = pVar->punkVal->QueryInterface(IID_IPersistStream, (void**)&spStream);
        if (SUCCEEDED(hr))
            hr = ::OleSaveToStream(spStream, pStream);
        return hr;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

HRESULT WINAPI AtlReadVariantFromStream(VARIANT* pVar, IStream* pStream)
{
    if (pVar == NULL || pStream == NULL)
        return E_POINTER;
    ::VariantClear(pVar);
    // The old value is gone by now and the new one is set only after a complete read, so a failure
    // leaves pVar empty.
    VARTYPE vt;
    HRESULT hr = ReadAll(pStream, &vt, sizeof vt);
    if (FAILED(hr))
        return hr;
    int size = ScalarSize(vt);
    if (size >= 0) {
        // The scalar is read into a local variant, so a short read cannot leave half a value in
        // the caller's.
        VARIANT v;
        ::VariantInit(&v);
        if (size > 0)
            hr = ReadAll(pStream, &v.bVal, (ULONG)size);
        if (SUCCEEDED(hr)) {
            v.vt = vt;
            *pVar = v;
        }
        return hr;
    }
    switch (vt) {
    case VT_BSTR: {
        ULONG cb;
        hr = ReadAll(pStream, &cb, sizeof cb);
        if (FAILED(hr))
            return hr;
        BSTR b = NULL;
        // The count is checked before it reaches the allocator, so a damaged stream cannot ask for
        // a huge block. If the stream cannot tell its size, the check against it passes and the
        // short read below catches the error.
        if (cb != 0) {
            // A terminated string of whole characters that the stream holds.
            if (cb < sizeof(OLECHAR) || cb % sizeof(OLECHAR) != 0 || cb > Remaining(pStream))
                return STG_E_READFAULT;
            // The allocator adds room for a terminator beyond the length it is given. With cb = 6
            // the string is 4 bytes long and the read of 6 bytes also fills the terminator's
            // place.
            b = ::SysAllocStringByteLen(NULL, cb - sizeof(OLECHAR));
            if (b == NULL)
                return E_OUTOFMEMORY;
            hr = ReadAll(pStream, b, cb);
            if (FAILED(hr)) {
                ::SysFreeString(b);
                return hr;
            }
            // The stream's last character is overwritten, so the string is terminated whatever was
            // stored there; for cb = 6 that is index 2.
            b[cb / sizeof(OLECHAR) - 1] = 0;
        }
        pVar->vt = VT_BSTR;
        pVar->bstrVal = b;
        return S_OK;
    }
    case VT_UNKNOWN:
    case VT_DISPATCH: {
        IUnknown* pUnk = NULL;
        // The interface asked for follows the stored tag, because the pointer is kept under that
        // same tag and later used as that type.
        hr = ::OleLoadFromStream(pStream, vt == VT_UNKNOWN ? IID_IUnknown : IID_IDispatch,
                                 (void**)&pUnk);
        if (SUCCEEDED(hr)) {
            pVar->vt = vt;
            pVar->punkVal = pUnk;
        }
        return hr;
    }
    default:
        return DISP_E_BADVARTYPE;
    }
}

/////////////////////////////////////////////////////////////////////////////
// The property map in streams and property bags

namespace
{
BYTE* DataOf(const ATL_PROPMAP_ENTRY& e, void* pThis)
{
    // The offset is in bytes from pThis, so pThis must be the very object the map's offsets were
    // computed for, not another interface pointer of it.
    return (BYTE*)pThis + e.dwOffsetData;
}

BOOL IsEnd(const ATL_PROPMAP_ENTRY& e)
{
    // A null page pointer ends the map. An entry without a page must therefore point to
    // CLSID_NULL, which AtlGetPropertyPages skips.
    return e.pclsidPropPage == NULL;
}

// The dispatch interface of the entries, asked for once per interface.
class CEntryDispatch
{
public:
    explicit CEntryDispatch(IUnknown* pUnk) : m_pUnk(pUnk), m_piid(NULL) {}
    // Returns a borrowed pointer that holds until an entry with another interface is asked for.
    // The result is null when the object lacks the interface or the entry names none.
    IDispatch* For(const ATL_PROPMAP_ENTRY& e)
    {
        // The addresses of the interface ids are compared, not their contents, so neighbouring
        // entries that share a pointer cost one query.
        if (e.piidDispatch != m_piid) {
            // The old interface must be released first, since the query writes straight into the
            // smart pointer.
            m_sp.Release();
            m_piid = e.piidDispatch;
            if (m_pUnk != NULL && m_piid != NULL)
                m_pUnk->QueryInterface(*m_piid, (void**)&m_sp);
        }
        return m_sp;
    }

private:
    // No reference is taken, so the object must outlive this helper; here it lives only for the
    // length of one load or save.
    IUnknown* m_pUnk;
    const IID* m_piid;
    CComPtr<IDispatch> m_sp;
};

// A data member read from or written as a VARIANT of the entry's type.
HRESULT DataToVariant(const ATL_PROPMAP_ENTRY& e, void* pThis, VARIANT& var)
{
    int size = ScalarSize(e.vt);
    // Only types with a fixed, non-zero size that fits the member are accepted. A VT_I4 in a
    // 2-byte member is refused, as copying 4 bytes would read past it.
    if (size <= 0 || (DWORD)size > e.dwSizeData || (DWORD)size > 8)
        return DISP_E_BADVARTYPE;
    ::VariantInit(&var);
    memcpy(&var.bVal, DataOf(e, pThis), (size_t)size);
    var.vt = e.vt;
    return S_OK;
}

HRESULT VariantToData(const ATL_PROPMAP_ENTRY& e, void* pThis, VARIANT& var)
{
    int size = ScalarSize(e.vt);
    // The same rule protects the object on the way in: without it the copy below could write past
    // the member.
    if (size <= 0 || (DWORD)size > e.dwSizeData)
        return DISP_E_BADVARTYPE;
    // A bag may hand back another type, such as the text "12" for a VT_I4. It is converted before
    // the copy, and a value that does not convert leaves the member alone.
    HRESULT hr = ::VariantChangeType(&var, &var, 0, e.vt);
    if (SUCCEEDED(hr))
        memcpy(DataOf(e, pThis), &var.bVal, (size_t)size);
    return hr;
}
}

HRESULT WINAPI AtlIPersistStreamInit_Load(LPSTREAM pStm, const ATL_PROPMAP_ENTRY* pMap,
                                          void* pThis, IUnknown* pUnk)
{
    if (pStm == NULL || pMap == NULL)
        return E_POINTER;
    DWORD dwVer;
    HRESULT hr = ReadAll(pStm, &dwVer, sizeof dwVer);
    if (FAILED(hr))
        return hr;
    // Streams stamped with a later version than this library's are refused; equal or earlier ones
    // are read.
    if (dwVer > _ATL_VER)
        return E_FAIL;
    // Everything is read before anything is set, so that a stream that is
    // damaged or ends early leaves the object as it was.
    std::vector<BYTE> data;
    // The raw members are packed end to end in data, and dispatch values go into this vector, both
    // in map order. Members of 4 and 2 bytes start at offsets 0 and 4.
    std::vector<CComVariant> values;
    for (const ATL_PROPMAP_ENTRY* e = pMap; !IsEnd(*e); ++e) {
        // Entries without a description are not stored. The second loop and the save function make
        // the same test, and they have to agree or later entries would take the wrong bytes.
        if (e->szDesc == NULL)
            continue;
        // A non-zero data size means a member copied as raw bytes; zero means a property reached
        // through dispatch.
        if (e->dwSizeData != 0) {
            size_t at = data.size();
            // The size is checked against the stream before the buffer grows.
            if (e->dwSizeData > Remaining(pStm))
                return STG_E_READFAULT;
            data.resize(at + e->dwSizeData);
            hr = ReadAll(pStm, &data[at], e->dwSizeData);
        } else {
            // An empty variant is added first and filled in place, because the reader clears its
            // target and so needs an initialized one.
            values.push_back(CComVariant());
            hr = AtlReadVariantFromStream(&values.back(), pStm);
        }
        if (FAILED(hr))
            return hr;
    }
    CEntryDispatch disp(pUnk);
    // These cursors replay the first pass: each stored entry advances exactly one of them.
    size_t nextData = 0, nextValue = 0;
    for (const ATL_PROPMAP_ENTRY* e = pMap; !IsEnd(*e); ++e) {
        if (e->szDesc == NULL)
            continue;
        if (e->dwSizeData != 0) {
            memcpy(DataOf(*e, pThis), &data[nextData], e->dwSizeData);
            nextData += e->dwSizeData;
            continue;
        }
        IDispatch* pDisp = disp.For(*e);
        // Any failed put is reported as E_FAIL. Entries handled before it have already been set,
        // so the first pass protects against bad streams and not against a property that refuses
        // its value.
        if (pDisp == NULL || FAILED(AtlPutProperty(pDisp, e->dispid, &values[nextValue++])))
            return E_FAIL;
    }
    return S_OK;
}

HRESULT WINAPI AtlIPersistStreamInit_Save(LPSTREAM pStm, BOOL /*fClearDirty*/,
                                          const ATL_PROPMAP_ENTRY* pMap, void* pThis,
                                          IUnknown* pUnk)
{
    if (pStm == NULL || pMap == NULL)
        return E_POINTER;
    // The stream holds this version and then the values in map order, without names or counts.
    // Adding, removing or reordering described entries therefore changes what older streams mean.
    DWORD dwVer = _ATL_VER;
    HRESULT hr = WriteAll(pStm, &dwVer, sizeof dwVer);
    CEntryDispatch disp(pUnk);
    for (const ATL_PROPMAP_ENTRY* e = pMap; SUCCEEDED(hr) && !IsEnd(*e); ++e) {
        if (e->szDesc == NULL)
            continue;
        if (e->dwSizeData != 0) {
            // The bytes go out as they lie in memory, so the member's size and layout belong to
            // the stored format.
            hr = WriteAll(pStm, DataOf(*e, pThis), e->dwSizeData);
            continue;
        }
        IDispatch* pDisp = disp.For(*e);
        // The variant lives for one entry, so each string or object it received is released before
        // the next one.
        CComVariant var;
        if (pDisp == NULL || FAILED(AtlGetProperty(pDisp, e->dispid, &var)))
            return E_FAIL;
        hr = AtlWriteVariantToStream(&var, pStm);
    }
    return hr;
}

HRESULT WINAPI AtlIPersistPropertyBag_Load(LPPROPERTYBAG pPropBag, LPERRORLOG pErrorLog,
                                           const ATL_PROPMAP_ENTRY* pMap, void* pThis,
                                           IUnknown* pUnk)
{
    if (pPropBag == NULL || pMap == NULL)
        return E_POINTER;
    CEntryDispatch disp(pUnk);
    for (const ATL_PROPMAP_ENTRY* e = pMap; !IsEnd(*e); ++e) {
        if (e->szDesc == NULL)
            continue;
        CComVariant var;
        IDispatch* pDisp = NULL;
        if (e->dwSizeData != 0) {
            // The type is a request to the bag, and VariantToData later converts whatever comes
            // back to it.
            var.vt = e->vt;
        } else {
            // The property's own type is what the bag is asked for.
            pDisp = disp.For(*e);
            if (pDisp == NULL)
                return E_FAIL;
            // The current value is fetched just to learn its type. It is cleared before the tag is
            // put back, so that its string or object is released and the bag sees only the
            // requested type.
            AtlGetProperty(pDisp, e->dispid, &var);
            VARTYPE vt = var.vt;
            var.Clear();
            var.vt = vt;
        }
        HRESULT hr = pPropBag->Read(e->szDesc, &var, pErrorLog);
        if (FAILED(hr)) {
            if (hr == E_INVALIDARG)  // not in the bag: keeps its value
                continue;
            return hr;
        }
        // Values are applied as they are read, unlike in the stream version, so a failure midway
        // leaves the earlier properties changed.
        hr = e->dwSizeData != 0 ? VariantToData(*e, pThis, var) : AtlPutProperty(pDisp, e->dispid, &var);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT WINAPI AtlIPersistPropertyBag_Save(LPPROPERTYBAG pPropBag, BOOL /*fClearDirty*/,
                                           BOOL /*fSaveAllProperties*/,
                                           const ATL_PROPMAP_ENTRY* pMap, void* pThis,
                                           IUnknown* pUnk)
{
    if (pPropBag == NULL || pMap == NULL)
        return E_POINTER;
    CEntryDispatch disp(pUnk);
    for (const ATL_PROPMAP_ENTRY* e = pMap; !IsEnd(*e); ++e) {
        if (e->szDesc == NULL)
            continue;
        CComVariant var;
        HRESULT hr;
        // Each value is stored under its description, so here the order of the map does not matter
        // for loading. The first failure ends the save.
        if (e->dwSizeData != 0) {
            hr = DataToVariant(*e, pThis, var);
        } else {
            IDispatch* pDisp = disp.For(*e);
            hr = pDisp == NULL ? E_FAIL : AtlGetProperty(pDisp, e->dispid, &var);
        }
        if (SUCCEEDED(hr))
            hr = pPropBag->Write(e->szDesc, &var);
        if (FAILED(hr))
            return hr;
    }
    return S_OK;
}

HRESULT WINAPI AtlGetPropertyPages(const ATL_PROPMAP_ENTRY* pMap, CAUUID* pPages)
{
    if (pPages == NULL)
        return E_POINTER;
    // The result is made empty at once, so a missing map or one without pages succeeds with a
    // count of 0.
    pPages->cElems = 0;
    pPages->pElems = NULL;
    if (pMap == NULL)
        return S_OK;
    std::vector<CLSID> pages;
    for (const ATL_PROPMAP_ENTRY* e = pMap; !IsEnd(*e); ++e) {
        if (InlineIsEqualGUID(*e->pclsidPropPage, CLSID_NULL))
            continue;
        // Several properties often share a page, and it should be listed once. Pages A, B, A give
        // A, B, in order of first appearance.
        bool seen = false;
        for (const CLSID& c : pages)
            seen = seen || InlineIsEqualGUID(c, *e->pclsidPropPage);
        if (!seen)
            pages.push_back(*e->pclsidPropPage);
    }
    if (pages.empty())
        return S_OK;
    // The array comes from the COM task allocator because the caller frees it that way. The count
    // is set only after the allocation has succeeded.
    pPages->pElems = (GUID*)::CoTaskMemAlloc(pages.size() * sizeof(CLSID));
    if (pPages->pElems == NULL)
        return E_OUTOFMEMORY;
    memcpy(pPages->pElems, pages.data(), pages.size() * sizeof(CLSID));
    pPages->cElems = (ULONG)pages.size();
    return S_OK;
}

/////////////////////////////////////////////////////////////////////////////
// Connection points

DWORD CComDynamicUnkArray::Add(IUnknown* pUnk)
{
    // Free slots are reused before the array grows. A cookie is the slot's index plus one, which
    // leaves 0 to mean failure. No reference is added here, so that remains the caller's job.
    for (int i = 0; i < m_nSize; ++i) {
        if (m_ppUnk[i] == NULL) {
            m_ppUnk[i] = pUnk;
            return (DWORD)i + 1;
        }
    }
    int nNew = m_nSize == 0 ? 2 : m_nSize * 2;
    // The result goes into a separate pointer, since realloc leaves the old block in place when it
    // fails and m_ppUnk must still point to it.
    IUnknown** pp = (IUnknown**)realloc(m_ppUnk, (size_t)nNew * sizeof(IUnknown*));
    if (pp == NULL)
        return 0;
    // NULL marks a free slot, so the new part has to be zeroed. A full array of 2 grows to 4, the
    // new entry takes index 2 and its cookie is 3.
    memset(pp + m_nSize, 0, (size_t)(nNew - m_nSize) * sizeof(IUnknown*));
    m_ppUnk = pp;
    m_ppUnk[m_nSize] = pUnk;
    DWORD dwCookie = (DWORD)m_nSize + 1;
    m_nSize = nNew;
    return dwCookie;
}

BOOL CComDynamicUnkArray::Remove(DWORD dwCookie)
{
    // An unknown cookie gives FALSE. The slot is emptied without a Release, and the array neither
    // shrinks nor shifts, which keeps the cookies of other connections valid.
    if (GetUnknown(dwCookie) == NULL)
        return FALSE;
    m_ppUnk[dwCookie - 1] = NULL;
    return TRUE;
}

namespace
{
// An enumerator over a snapshot of items, each AddRef'ed while held.
// Policy: Copy(dest, item) hands an AddRef'ed copy out, Hold/Drop count the
// snapshot's own references.
template <class Base, const IID* piid, class Item, class Policy>
class CSnapshotEnum final : public Base
{
public:
    // The count starts at 1 for the creator. Copying the vector copies bare pointers, so each item
    // gets a reference of its own, and the destructor gives these back.
    explicit CSnapshotEnum(const std::vector<Item>& items) : m_ref(1), m_pos(0), m_items(items)
    {
        for (Item& i : m_items)
            Policy::Hold(i);
        // The lock keeps the module loaded while a client still holds the enumerator.
        _Module.Lock();
    }
    ~CSnapshotEnum()
    {
        for (Item& i : m_items)
            Policy::Drop(i);
        _Module.Unlock();
    }

    STDMETHOD(QueryInterface)(REFIID riid, void** ppv)
    {
        if (ppv == NULL)
            return E_POINTER;
        if (InlineIsEqualGUID(riid, *piid) || InlineIsEqualUnknown(riid)) {
            *ppv = static_cast<Base*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = NULL;
        return E_NOINTERFACE;
    }
    STDMETHOD_(ULONG, AddRef)() { return (ULONG)::InterlockedIncrement(&m_ref); }
    STDMETHOD_(ULONG, Release)()
    {
        // The new count is kept in a local, because members may not be touched after delete this.
        LONG l = ::InterlockedDecrement(&m_ref);
        if (l == 0)
            delete this;
        return (ULONG)l;
    }
    STDMETHOD(Next)(ULONG celt, Item* rgelt, ULONG* pceltFetched)
    {
        if (pceltFetched != NULL)
            *pceltFetched = 0;
        // The caller may leave out the fetched count only when it asks for one item, since then
        // the result code says enough.
        if (rgelt == NULL || (celt != 1 && pceltFetched == NULL))
            return E_POINTER;
        ULONG n = 0;
        while (n < celt && m_pos < m_items.size()) {
            rgelt[n] = m_items[m_pos++];
            // Each item handed out carries a reference that the caller must release.
            Policy::Hold(rgelt[n]);
            ++n;
        }
        if (pceltFetched != NULL)
            *pceltFetched = n;
        // With three items, Next(2) gives two and S_OK; a second Next(2) gives one and S_FALSE.
        return n == celt ? S_OK : S_FALSE;
    }
    STDMETHOD(Skip)(ULONG celt)
    {
        // Comparing with what is left avoids an overflow in m_pos + celt. With one item left,
        // Skip(2) stops at the end and returns S_FALSE.
        size_t left = m_items.size() - m_pos;
        if (celt > left) {
            m_pos = m_items.size();
            return S_FALSE;
        }
        m_pos += celt;
        return S_OK;
    }
    STDMETHOD(Reset)()
    {
        m_pos = 0;
        return S_OK;
    }
    STDMETHOD(Clone)(Base** ppEnum)
    {
        if (ppEnum == NULL)
            return E_POINTER;
        // The clone copies this snapshot and then its position, so it goes on from the same item
        // even if the connections have changed meanwhile.
        CSnapshotEnum* p = new (std::nothrow) CSnapshotEnum(m_items);
        if (p == NULL) {
            *ppEnum = NULL;
            return E_OUTOFMEMORY;
        }
        p->m_pos = m_pos;
        *ppEnum = p;
        return S_OK;
    }

private:
    LONG m_ref;
    size_t m_pos;
    std::vector<Item> m_items;
};

// Only the interface inside a CONNECTDATA is counted; the cookie beside it is a plain number.
struct ConnectDataPolicy
{
    static void Hold(CONNECTDATA& cd) { cd.pUnk->AddRef(); }
    static void Drop(CONNECTDATA& cd) { cd.pUnk->Release(); }
};

struct PointPolicy
{
    static void Hold(IConnectionPoint*& p) { p->AddRef(); }
    static void Drop(IConnectionPoint*& p) { p->Release(); }
};

typedef CSnapshotEnum<IEnumConnections, &IID_IEnumConnections, CONNECTDATA, ConnectDataPolicy>
    CEnumConnections;
typedef CSnapshotEnum<IEnumConnectionPoints, &IID_IEnumConnectionPoints, IConnectionPoint*, PointPolicy>
    CEnumConnectionPoints;

// A new enumerator already has a count of 1, so it passes to the caller without AddRef. If memory
// runs out, the caller gets a null pointer and E_OUTOFMEMORY.
template <class Enum, class Base, class Item>
HRESULT MakeEnum(const std::vector<Item>& items, Base** ppEnum)
{
    *ppEnum = new (std::nothrow) Enum(items);
    return *ppEnum == NULL ? E_OUTOFMEMORY : S_OK;
}
}

HRESULT WINAPI AtlCreateEnumConnections(CComDynamicUnkArray& vec, IEnumConnections** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    std::vector<CONNECTDATA> items;
    for (int i = 0; i < vec.GetSize(); ++i) {
        // Free slots are left out, but cookies still follow the slot index as in
        // CComDynamicUnkArray::Add: with slots 0 and 2 in use they are 1 and 3.
        if (vec.GetAt(i) != NULL) {
            CONNECTDATA cd = {vec.GetAt(i), (DWORD)i + 1};
            items.push_back(cd);
        }
    }
    return MakeEnum<CEnumConnections>(items, ppEnum);
}

HRESULT WINAPI AtlCreateEnumConnectionPoints(IConnectionPoint** ppCP, ULONG nCP,
                                             IEnumConnectionPoints** ppEnum)
{
    if (ppEnum == NULL)
        return E_POINTER;
    // The pointers are copied and the enumerator adds its own references, so the caller's array
    // need not outlive this call.
    std::vector<IConnectionPoint*> items(ppCP, ppCP + nCP);
    return MakeEnum<CEnumConnectionPoints>(items, ppEnum);
}

HRESULT WINAPI AtlFireDispatch(CComDynamicUnkArray& vec, DISPID dispid, const VARIANT* pArgs,
                               UINT nArgs)
{
    // Invoke takes the arguments last first.
    std::vector<VARIANT> args(nArgs);
    // These are bitwise copies that still share strings and objects with pArgs, so they are not
    // cleared afterwards. Of three arguments, pArgs[0] lands in args[2].
    for (UINT i = 0; i < nArgs; ++i)
        args[nArgs - 1 - i] = pArgs[i];
    DISPPARAMS params = {nArgs ? args.data() : NULL, NULL, nArgs, 0};
    HRESULT hrFirst = S_OK;
    // A sink may unadvise while it is called: the array is walked by index.
    for (int i = 0; i < vec.GetSize(); ++i) {
        // The cast does no query, so every pointer in this array must already be a dispatch
        // interface.
        IDispatch* pDisp = (IDispatch*)vec.GetAt(i);
        if (pDisp == NULL)
            continue;
        // The extra reference keeps the sink alive if it disconnects itself during the call and
        // drops its last other reference.
        pDisp->AddRef();
        HRESULT hr = pDisp->Invoke(dispid, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD,
                                   &params, NULL, NULL, NULL);
        pDisp->Release();
        // One failing sink does not keep the others from being called; the first failure is what
        // the caller gets.
        if (FAILED(hr) && SUCCEEDED(hrFirst))
            hrFirst = hr;
    }
    return hrFirst;
}

namespace
{
// Calls f on every property-notify sink of pUnk; stops at the first that
// answers S_FALSE (the answer then).
template <class F>
HRESULT ForEachPropertySink(IUnknown* pUnk, F f)
{
    // An object without connection points, or without this one, has nobody who could object, so
    // those cases answer S_OK.
    CComQIPtr<IConnectionPointContainer> spCPC(pUnk);
    if (spCPC == NULL)
        return S_OK;
    CComPtr<IConnectionPoint> spCP;
    if (FAILED(spCPC->FindConnectionPoint(IID_IPropertyNotifySink, &spCP)))
        return S_OK;
    CComPtr<IEnumConnections> spEnum;
    if (FAILED(spCP->EnumConnections(&spEnum)))
        return S_OK;
    CONNECTDATA cd;
    while (spEnum->Next(1, &cd, NULL) == S_OK) {
        HRESULT hr = S_OK;
        if (cd.pUnk != NULL) {
            CComQIPtr<IPropertyNotifySink> spSink(cd.pUnk);
            if (spSink != NULL)
                hr = f(spSink.p);
            // The enumerator's reference is returned before the answer is examined, so that
            // stopping early does not leak the sink.
            cd.pUnk->Release();
        }
        // Only S_FALSE stops the walk; error codes from a sink are passed over.
        if (hr == S_FALSE)
            return S_FALSE;
    }
    return S_OK;
}
}

HRESULT CFirePropNotifyEvent::FireOnRequestEdit(IUnknown* pUnk, DISPID dispID)
{
    // S_FALSE means that a sink forbids the change. It is a success code, so callers must compare
    // with it and not use FAILED.
    return ForEachPropertySink(pUnk, [dispID](IPropertyNotifySink* p) { return p->OnRequestEdit(dispID); });
}

HRESULT CFirePropNotifyEvent::FireOnChanged(IUnknown* pUnk, DISPID dispID)
{
    ForEachPropertySink(pUnk, [dispID](IPropertyNotifySink* p) {
        p->OnChanged(dispID);
        // The fixed S_OK keeps the walk going, so every sink hears of a change that has already
        // happened.
        return S_OK;
    });
    return S_OK;
}

/////////////////////////////////////////////////////////////////////////////
// The control base

CComControlBase::CComControlBase(HWND& h)
    : m_hWndCD(h), m_nFreezeEvents(0), m_bNegotiatedWnd(0), m_bWndLess(0), m_bInPlaceActive(0),
      m_bUIActive(0), m_bUsingWindowRgn(0), m_bInPlaceSiteEx(0), m_bWindowOnly(0),
      m_bRequiresSave(0), m_bWasOnceWindowless(0), m_bAutoSize(0), m_bRecomposeOnResize(0),
      m_bResizeNatural(0), m_bDrawFromNatural(0), m_bDrawGetDataInHimetric(0)
{
    // Two inches square until the container says otherwise.
    m_sizeExtent.cx = 2 * HIMETRIC_PER_INCH;
    // 2 * 2540 = 5080 HIMETRIC units each way, which is 192 pixels at 96 per inch.
    m_sizeExtent.cy = 2 * HIMETRIC_PER_INCH;
    m_sizeNatural = m_sizeExtent;
    ::SetRectEmpty(&m_rcPos);
}

CComControlBase::~CComControlBase()
{
}

HRESULT CComControlBase::OnDrawAdvanced(ATL_DRAWINFO& di)
{
    // A metafile keeps its own mapping; any other DC is drawn in device units.
    BOOL bMetafile = ::GetDeviceCaps(di.hdcDraw, TECHNOLOGY) == DT_METAFILE
                     || ::GetObjectType(di.hdcDraw) == OBJ_METADC
                     || ::GetObjectType(di.hdcDraw) == OBJ_ENHMETADC;
    // The bounds are converted in a local copy, because the caller's rectangle is read-only input.
    RECTL rcBounds = *di.prcBounds;
    if (!bMetafile) {
        ::LPtoDP(di.hdcDraw, (LPPOINT)&rcBounds, 2);
        ::SaveDC(di.hdcDraw);
        ::SetMapMode(di.hdcDraw, MM_TEXT);
        ::SetWindowOrgEx(di.hdcDraw, 0, 0, NULL);
        ::SetViewportOrgEx(di.hdcDraw, 0, 0, NULL);
        di.bOptimize = TRUE;  // the DC is restored afterwards
    }
    // The bounds must be replaced first, since GetZoomInfo reads them through di and would
    // otherwise compare logical with device units.
    di.prcBounds = &rcBounds;
    GetZoomInfo(di);
    HRESULT hr = OnDraw(di);
    // The -1 undoes the most recent SaveDC, so an OnDraw that saves the DC has to restore it as
    // well.
    if (!bMetafile)
        ::RestoreDC(di.hdcDraw, -1);
    return hr;
}

void CComControlBase::GetZoomInfo(ATL_DRAWINFO& di)
{
    const RECTL& rc = *di.prcBounds;
    SIZEL sizeDen = m_bDrawFromNatural ? m_sizeNatural : m_sizeExtent;
    // Both sizes must be in one unit. The stored extents are HIMETRIC, so they are converted
    // unless the bounds are HIMETRIC too.
    if (!di.bRectInHimetric)
        AtlHiMetricToPixel(&sizeDen, &sizeDen);
    SIZEL sizeNum = {rc.right - rc.left, rc.bottom - rc.top};
    // The zoom is ZoomNum / ZoomDen for each axis. A control of 5080 units is 192 pixels at 96 per
    // inch; drawn 384 pixels wide it has 384 / 192, or twice its size.
    di.ZoomNum = sizeNum;
    di.ZoomDen = sizeDen;
    di.bZoomed = sizeNum.cx != sizeDen.cx || sizeNum.cy != sizeDen.cy;
}

HRESULT CComControlBase::FireViewChange()
{
    // An active control invalidates its own area. An inactive one has no window area to repaint,
    // so the container is told through the advise sink that its picture is out of date.
    if (m_bInPlaceActive) {
        if (m_hWndCD != NULL) {
            ::InvalidateRect(m_hWndCD, NULL, TRUE);
        } else if (m_bWndLess && m_spInPlaceSite != NULL
                   && FAILED(m_spInPlaceSite->InvalidateRect(NULL, TRUE))) {
            // A site that cannot invalidate for us (Wine's host answers
            // E_NOTIMPL): the control's place in the site's window.
            HWND hwndSite = NULL;
            if (m_spInPlaceSite->GetWindow(&hwndSite) == S_OK && hwndSite != NULL)
                ::InvalidateRect(hwndSite, &m_rcPos, TRUE);
        }
    } else {
        SendOnViewChange(DVASPECT_CONTENT);
    }
    return S_OK;
}

HRESULT CComControlBase::SendOnViewChange(DWORD dwAspect, LONG lindex)
{
    if (m_spAdviseSink != NULL)
        m_spAdviseSink->OnViewChange(dwAspect, lindex);
    return S_OK;
}

HRESULT CComControlBase::SendOnDataChange(DWORD advf)
{
    if (m_spDataAdviseHolder == NULL)
        return S_OK;
    // The holder needs the control's data object to fetch data for its sinks, so the control is
    // asked for that interface at the time of the call.
    CComPtr<IDataObject> spData;
    ControlQueryInterface(IID_IDataObject, (void**)&spData);
    return m_spDataAdviseHolder->SendOnDataChange(spData, 0, advf);
}

HRESULT CComControlBase::SendOnRename(IMoniker* pmk)
{
    // The holder is created by the first Advise, so a null one means that nobody registered and
    // there is nothing to report. SendOnSave and SendOnClose follow the same rule.
    return m_spOleAdviseHolder != NULL ? m_spOleAdviseHolder->SendOnRename(pmk) : S_OK;
}

HRESULT CComControlBase::SendOnSave()
{
    return m_spOleAdviseHolder != NULL ? m_spOleAdviseHolder->SendOnSave() : S_OK;
}

HRESULT CComControlBase::SendOnClose()
{
    return m_spOleAdviseHolder != NULL ? m_spOleAdviseHolder->SendOnClose() : S_OK;
}

HRESULT CComControlBase::GetAmbientProperty(DISPID dispid, VARIANT& var)
{
    // The pointer is set in IOleObject_SetClientSite. A missing site or one without dispatch gives
    // the same answer as a container that lacks the property.
    if (m_spAmbientDispatch == NULL)
        return DISP_E_MEMBERNOTFOUND;
    return AtlGetProperty(m_spAmbientDispatch, dispid, &var);
}

HRESULT CComControlBase::GetAmbientBool(DISPID dispid, BOOL& b)
{
    CComVariant var;
    HRESULT hr = GetAmbientProperty(dispid, var);
    if (SUCCEEDED(hr)) {
        // The output is written only on success, so a caller can preset a default, as
        // OnMouseActivate does.
        if (var.vt != VT_BOOL && FAILED(var.ChangeType(VT_BOOL)))
            return DISP_E_TYPEMISMATCH;
        b = var.boolVal != VARIANT_FALSE;
    }
    return hr;
}

HRESULT CComControlBase::GetAmbientColor(DISPID dispid, OLE_COLOR& clr)
{
    CComVariant var;
    HRESULT hr = GetAmbientProperty(dispid, var);
    if (SUCCEEDED(hr)) {
        // Containers may send a colour in another integer type. It is brought to VT_I4 and its 32
        // bits are then taken as an OLE_COLOR.
        if (FAILED(var.ChangeType(VT_I4)))
            return DISP_E_TYPEMISMATCH;
        clr = (OLE_COLOR)var.lVal;
    }
    return hr;
}

HRESULT CComControlBase::GetAmbientUserMode(BOOL& bUserMode)
{
    return GetAmbientBool(DISPID_AMBIENT_USERMODE, bUserMode);
}

HRESULT CComControlBase::GetAmbientUIDead(BOOL& bUIDead)
{
    return GetAmbientBool(DISPID_AMBIENT_UIDEAD, bUIDead);
}

HRESULT CComControlBase::GetAmbientShowGrabHandles(BOOL& bShow)
{
    return GetAmbientBool(DISPID_AMBIENT_SHOWGRABHANDLES, bShow);
}

HRESULT CComControlBase::GetAmbientShowHatching(BOOL& bShow)
{
    return GetAmbientBool(DISPID_AMBIENT_SHOWHATCHING, bShow);
}

HRESULT CComControlBase::GetAmbientBackColor(OLE_COLOR& clr)
{
    return GetAmbientColor(DISPID_AMBIENT_BACKCOLOR, clr);
}

HRESULT CComControlBase::GetAmbientForeColor(OLE_COLOR& clr)
{
    return GetAmbientColor(DISPID_AMBIENT_FORECOLOR, clr);
}

HRESULT CComControlBase::GetAmbientDisplayName(BSTR& bstrName)
{
    CComVariant var;
    HRESULT hr = GetAmbientProperty(DISPID_AMBIENT_DISPLAYNAME, var);
    if (SUCCEEDED(hr)) {
        if (FAILED(var.ChangeType(VT_BSTR)))
            return DISP_E_TYPEMISMATCH;
        bstrName = var.bstrVal;
        // The string now belongs to the caller, who must free it. Marking the variant empty keeps
        // its destructor from freeing it as well.
        var.vt = VT_EMPTY;
    }
    return hr;
}

HRESULT CComControlBase::GetAmbientLocaleID(LCID& lcid)
{
    CComVariant var;
    HRESULT hr = GetAmbientProperty(DISPID_AMBIENT_LOCALEID, var);
    if (SUCCEEDED(hr)) {
        if (FAILED(var.ChangeType(VT_I4)))
            return DISP_E_TYPEMISMATCH;
        lcid = (LCID)var.lVal;
    }
    return hr;
}

HRESULT CComControlBase::GetAmbientFont(IFont** ppFont)
{
    if (ppFont == NULL)
        return E_POINTER;
    *ppFont = NULL;
    CComVariant var;
    HRESULT hr = GetAmbientProperty(DISPID_AMBIENT_FONT, var);
    if (FAILED(hr))
        return hr;
    // Both object types keep their pointer in the same place, so punkVal serves for either. The
    // query gives the caller its own reference before the variant releases its one.
    if ((var.vt != VT_DISPATCH && var.vt != VT_UNKNOWN) || var.punkVal == NULL)
        return E_FAIL;
    return var.punkVal->QueryInterface(IID_IFont, (void**)ppFont);
}

BOOL CComControlBase::DoesVerbUIActivate(LONG iVerb)
{
    // InPlaceActivate uses this to decide whether a verb also takes the focus and the container's
    // user interface.
    return iVerb == OLEIVERB_UIACTIVATE || iVerb == OLEIVERB_PRIMARY || iVerb == OLEIVERB_SHOW
           || iVerb == OLEIVERB_OPEN;
}

BOOL CComControlBase::DoesVerbActivate(LONG iVerb)
{
    // OLEIVERB_INPLACEACTIVATE is the extra case: the control becomes active in place without
    // becoming UI active.
    return DoesVerbUIActivate(iVerb) || iVerb == OLEIVERB_INPLACEACTIVATE;
}

BOOL CComControlBase::SetControlFocus(BOOL bGrab)
{
    // A windowless control has no window to receive the focus, so the site must hold it on its
    // behalf. The control is made UI active first, and any answer but S_OK counts as a refusal.
    if (m_bWndLess) {
        if (!m_bUIActive && bGrab && FAILED(InPlaceActivate(OLEIVERB_UIACTIVATE)))
            return FALSE;
        return m_spInPlaceSite != NULL && m_spInPlaceSite->SetFocus(bGrab) == S_OK;
    }
    if (m_hWndCD == NULL || !::IsWindow(m_hWndCD))
        return FALSE;
    // When giving up the focus, the parent gets it only if this window really has it, so focus
    // held elsewhere is not disturbed.
    if (bGrab)
        ::SetFocus(m_hWndCD);
    else if (::GetFocus() == m_hWndCD)
        ::SetFocus(::GetParent(m_hWndCD));
    return TRUE;
}

HRESULT CComControlBase::InPlaceActivate(LONG iVerb, const RECT* /*prcPosRect*/)
{
    if (m_spClientSite == NULL)
        return S_OK;

    // Which kind of site the container offers: windowless, extended, plain.
    if (!m_bNegotiatedWnd) {
        // The outcome is kept until IOleObject_Close resets it. The old pointer is released here
        // because the queries below write directly into it.
        m_spInPlaceSite.Release();
        m_bInPlaceSiteEx = FALSE;
        m_bWndLess = FALSE;
        // One pointer of the windowless type holds whichever site interface is found. The flags
        // record which it is, and methods beyond the plain site's may be called only when they
        // allow it.
        if (!m_bWindowOnly)
            m_spClientSite->QueryInterface(IID_IOleInPlaceSiteWindowless, (void**)&m_spInPlaceSite);
        if (m_spInPlaceSite != NULL) {
            m_bInPlaceSiteEx = TRUE;
            // A site that refuses windowless activation still serves as an extended site, because
            // the windowless interface derives from that one.
            if (m_spInPlaceSite->CanWindowlessActivate() == S_OK) {
                m_bWndLess = TRUE;
                m_bWasOnceWindowless = TRUE;
            }
        } else {
            m_spClientSite->QueryInterface(IID_IOleInPlaceSiteEx, (void**)&m_spInPlaceSite);
            if (m_spInPlaceSite != NULL)
                m_bInPlaceSiteEx = TRUE;
            else
                m_spClientSite->QueryInterface(IID_IOleInPlaceSite, (void**)&m_spInPlaceSite);
        }
    }
    if (m_spInPlaceSite == NULL)
        return E_FAIL;
    m_bNegotiatedWnd = TRUE;

    if (!m_bInPlaceActive) {
        BOOL bNoRedraw = FALSE;
        HRESULT hr;
        // An extended site learns in a single call whether the control is windowless. A plain one
        // must be asked for permission first, and its S_FALSE is a success code that has to be
        // turned into an error.
        if (m_bInPlaceSiteEx) {
            hr = m_spInPlaceSite->OnInPlaceActivateEx(&bNoRedraw, m_bWndLess ? ACTIVATE_WINDOWLESS : 0);
        } else {
            hr = m_spInPlaceSite->CanInPlaceActivate();
            if (hr == S_OK)
                hr = m_spInPlaceSite->OnInPlaceActivate();
            else if (SUCCEEDED(hr))
                hr = E_FAIL;  // the site said no
        }
        if (FAILED(hr))
            return hr;
    }
    // The flag is set before the window exists, so that the focus handlers and FireViewChange
    // already find the control active while it is being created and placed.
    m_bInPlaceActive = TRUE;

    // Where the control goes in the container's window.
    CComPtr<IOleInPlaceFrame> spInPlaceFrame;
    CComPtr<IOleInPlaceUIWindow> spInPlaceUIWindow;
    HWND hwndParent = NULL;
    if (m_spInPlaceSite->GetWindow(&hwndParent) == S_OK) {
        OLEINPLACEFRAMEINFO frameInfo;
        memset(&frameInfo, 0, sizeof frameInfo);
        frameInfo.cb = sizeof frameInfo;
        RECT rcPos, rcClip;
        ::SetRectEmpty(&rcPos);
        ::SetRectEmpty(&rcClip);
        m_spInPlaceSite->GetWindowContext(&spInPlaceFrame, &spInPlaceUIWindow, &rcPos, &rcClip,
                                          &frameInfo);
        if (!m_bWndLess) {
            // A window-only control keeps its hidden window when deactivated, so an existing one
            // is shown again instead of being created twice.
            if (m_hWndCD != NULL) {
                ::ShowWindow(m_hWndCD, SW_SHOW);
            } else if (CreateControlWindow(hwndParent, rcPos) == NULL) {
                // The site has already been told of the activation, so it is told of the end too;
                // otherwise the two sides would disagree.
                m_bInPlaceActive = FALSE;
                m_spInPlaceSite->OnInPlaceDeactivate();
                return E_FAIL;
            }
        }
        CComPtr<IOleInPlaceObject> spIPO;
        // The position goes through the control's own in-place interface.
        // IOleInPlaceObject_SetObjectRects also records it, which matters to a windowless control
        // that draws without bounds.
        ControlQueryInterface(IID_IOleInPlaceObject, (void**)&spIPO);
        if (spIPO != NULL)
            spIPO->SetObjectRects(&rcPos, &rcClip);
    }

    if (DoesVerbUIActivate(iVerb) && !m_bUIActive) {
        // The flag must be set before SetControlFocus, which for a windowless control calls back
        // into this method while the flag is clear and would recurse. If the site refuses, the
        // flag is reset but the control stays active in place.
        m_bUIActive = TRUE;
        HRESULT hr = m_spInPlaceSite->OnUIActivate();
        if (FAILED(hr)) {
            m_bUIActive = FALSE;
            return hr;
        }
        SetControlFocus(TRUE);
        CComPtr<IOleInPlaceActiveObject> spActiveObject;
        ControlQueryInterface(IID_IOleInPlaceActiveObject, (void**)&spActiveObject);
        if (spActiveObject != NULL) {
            if (spInPlaceFrame != NULL)
                spInPlaceFrame->SetActiveObject(spActiveObject, NULL);
            if (spInPlaceUIWindow != NULL)
                spInPlaceUIWindow->SetActiveObject(spActiveObject, NULL);
        }
        // A null border space tells the container that the control brings no toolbars and that it
        // may keep its own.
        if (spInPlaceFrame != NULL)
            spInPlaceFrame->SetBorderSpace(NULL);
        if (spInPlaceUIWindow != NULL)
            spInPlaceUIWindow->SetBorderSpace(NULL);
    }
    m_spClientSite->ShowObject();
    return S_OK;
}

HRESULT CComControlBase::IOleObject_SetClientSite(IOleClientSite* pClientSite)
{
    m_spClientSite = pClientSite;
    // The ambient properties belong to the site, so the old pointer goes before the new site is
    // asked. A null site leaves both pointers empty.
    m_spAmbientDispatch.Release();
    if (pClientSite != NULL)
        pClientSite->QueryInterface(IID_IDispatch, (void**)&m_spAmbientDispatch);
    return S_OK;
}

HRESULT CComControlBase::IOleObject_GetClientSite(IOleClientSite** ppClientSite)
{
    if (ppClientSite == NULL)
        return E_POINTER;
    return m_spClientSite.CopyTo(ppClientSite);
}

HRESULT CComControlBase::IOleObject_Advise(IAdviseSink* pAdvSink, DWORD* pdwConnection)
{
    if (pdwConnection == NULL)
        return E_POINTER;
    *pdwConnection = 0;
    HRESULT hr = S_OK;
    // The holder is made when the first sink registers. If that fails, the cookie stays 0.
    if (m_spOleAdviseHolder == NULL)
        hr = ::CreateOleAdviseHolder(&m_spOleAdviseHolder);
    if (SUCCEEDED(hr))
        hr = m_spOleAdviseHolder->Advise(pAdvSink, pdwConnection);
    return hr;
}

HRESULT CComControlBase::IOleObject_Close(DWORD dwSaveOption)
{
    if (m_hWndCD != NULL && m_spClientSite != NULL)
        m_spClientSite->OnShowWindow(FALSE);
    // Deactivation comes while the site pointer is still held, since the site has to be notified.
    // If it fails, the rest of the close is not carried out.
    if (m_bInPlaceActive) {
        HRESULT hr = IOleInPlaceObject_InPlaceDeactivate();
        if (FAILED(hr))
            return hr;
    }
    // Deactivation only hides the window of a window-only control, so it is destroyed here.
    if (m_hWndCD != NULL) {
        if (::IsWindow(m_hWndCD))
            ::DestroyWindow(m_hWndCD);
        m_hWndCD = NULL;
    }
    // Both options save a changed control without asking; no prompt is shown here. Any other
    // option drops the changes.
    if ((dwSaveOption == OLECLOSE_SAVEIFDIRTY || dwSaveOption == OLECLOSE_PROMPTSAVE)
        && m_bRequiresSave) {
        if (m_spClientSite != NULL)
            m_spClientSite->SaveObject();
        SendOnSave();
    }
    m_spInPlaceSite.Release();
    // With the negotiation forgotten, the next activation asks its container again, which may be a
    // different one.
    m_bNegotiatedWnd = FALSE;
    m_bWndLess = FALSE;
    m_bInPlaceSiteEx = FALSE;
    m_spAdviseSink.Release();
    return S_OK;
}

HRESULT CComControlBase::IOleObject_SetExtent(DWORD dwDrawAspect, SIZEL* psizel)
{
    if (dwDrawAspect != DVASPECT_CONTENT)
        return DV_E_DVASPECT;
    if (psizel == NULL)
        return E_POINTER;
    BOOL bMatchesNatural = psizel->cx == m_sizeNatural.cx && psizel->cy == m_sizeNatural.cy;
    // Such a control refuses every size but its natural one and changes nothing.
    if (m_bAutoSize)  // the control has one size only
        return bMatchesNatural ? S_OK : E_FAIL;
    BOOL bResized = FALSE;
    if (psizel->cx != m_sizeExtent.cx || psizel->cy != m_sizeExtent.cy) {
        m_sizeExtent = *psizel;
        bResized = TRUE;
    }
    // With this flag the natural size follows the extent, so drawing from the natural size does
    // not count as zoomed after a resize.
    if (m_bResizeNatural && !bMatchesNatural) {
        m_sizeNatural = *psizel;
        bResized = TRUE;
    }
    // Sinks are notified only if a size really changed and the control lays itself out anew;
    // otherwise the existing picture can simply be scaled.
    if (m_bRecomposeOnResize && bResized) {
        SendOnDataChange();
        FireViewChange();
    }
    return S_OK;
}

HRESULT CComControlBase::IOleInPlaceObject_InPlaceDeactivate()
{
    if (!m_bInPlaceActive)
        return S_OK;
    // The steps of activation are undone in reverse order, so the user interface goes first. The
    // call does nothing if the control is not UI active.
    IOleInPlaceObject_UIDeactivate();
    // Clearing the flag before the window is destroyed keeps OnKillFocus from reporting a focus
    // change to the site on the way.
    m_bInPlaceActive = FALSE;
    // A control that may go windowless gives its window up; a window-only
    // one keeps it, hidden, for the next activation.
    if (m_hWndCD != NULL) {
        if (m_bWindowOnly) {
            ::ShowWindow(m_hWndCD, SW_HIDE);
        } else {
            if (::IsWindow(m_hWndCD))
                ::DestroyWindow(m_hWndCD);
            m_hWndCD = NULL;
        }
    }
    // The site hears of it after the window has gone or been hidden.
    if (m_spInPlaceSite != NULL)
        m_spInPlaceSite->OnInPlaceDeactivate();
    return S_OK;
}

HRESULT CComControlBase::IOleInPlaceObject_UIDeactivate()
{
    if (!m_bUIActive)
        return S_OK;
    // The flag is cleared first, so a call that comes back in from the container returns at once.
    m_bUIActive = FALSE;
    if (m_spInPlaceSite != NULL) {
        CComPtr<IOleInPlaceFrame> spInPlaceFrame;
        CComPtr<IOleInPlaceUIWindow> spInPlaceUIWindow;
        OLEINPLACEFRAMEINFO frameInfo;
        memset(&frameInfo, 0, sizeof frameInfo);
        frameInfo.cb = sizeof frameInfo;
        RECT rcPos, rcClip;
        // The frame and window are not kept from activation, so the site is asked for them again
        // in order to withdraw the active object.
        m_spInPlaceSite->GetWindowContext(&spInPlaceFrame, &spInPlaceUIWindow, &rcPos, &rcClip,
                                          &frameInfo);
        if (spInPlaceUIWindow != NULL)
            spInPlaceUIWindow->SetActiveObject(NULL, NULL);
        if (spInPlaceFrame != NULL)
            spInPlaceFrame->SetActiveObject(NULL, NULL);
        m_spInPlaceSite->OnUIDeactivate(FALSE);
    }
    return S_OK;
}

HRESULT CComControlBase::IOleInPlaceObject_SetObjectRects(LPCRECT prcPos, LPCRECT prcClip)
{
    if (prcPos == NULL || prcClip == NULL)
        return E_POINTER;
    // The position is kept even without a window: FireViewChange and IViewObject_Draw use it for
    // windowless controls.
    m_rcPos = *prcPos;
    if (m_hWndCD != NULL) {
        // Clipped by the container: a window region shows the visible part.
        RECT rcVisible;
        BOOL bAny = ::IntersectRect(&rcVisible, prcPos, prcClip);
        HRGN hRgn = NULL;
        // A region is needed only for a partly covered control. Position (10,10,110,60) with clip
        // (0,0,60,60) leaves (10,10,60,60); shifted to the window's own origin, that is
        // (0,0,50,50).
        if (bAny && !::EqualRect(&rcVisible, prcPos)) {
            ::OffsetRect(&rcVisible, -prcPos->left, -prcPos->top);
            hRgn = ::CreateRectRgnIndirect(&rcVisible);
        }
        // Passing a null region removes an earlier one, so that call is made only if one was set.
        // Afterwards the system owns the region, and it must not be deleted here.
        if (hRgn != NULL || m_bUsingWindowRgn) {
            ::SetWindowRgn(m_hWndCD, hRgn, TRUE);
            m_bUsingWindowRgn = hRgn != NULL;
        }
        ::SetWindowPos(m_hWndCD, NULL, prcPos->left, prcPos->top, prcPos->right - prcPos->left,
                       prcPos->bottom - prcPos->top, SWP_NOZORDER | SWP_NOACTIVATE);
    }
    return S_OK;
}

HRESULT CComControlBase::IViewObject_Draw(DWORD dwDrawAspect, LONG lindex, void* /*pvAspect*/,
                                          DVTARGETDEVICE* ptd, HDC hicTargetDev, HDC hdcDraw,
                                          LPCRECTL prcBounds, LPCRECTL prcWBounds)
{
    if (hdcDraw == NULL)
        return E_INVALIDARG;
    if (dwDrawAspect != DVASPECT_CONTENT && dwDrawAspect != DVASPECT_DOCPRINT
        && dwDrawAspect != DVASPECT_OPAQUE && dwDrawAspect != DVASPECT_TRANSPARENT)
        return DV_E_DVASPECT;
    // Without bounds only a windowless control knows where it is.
    RECTL rcPos;
    if (prcBounds == NULL) {
        if (!m_bWndLess)
            return E_INVALIDARG;
        // The members are copied one by one because RECT and RECTL are different types.
        rcPos.left = m_rcPos.left;
        rcPos.top = m_rcPos.top;
        rcPos.right = m_rcPos.right;
        rcPos.bottom = m_rcPos.bottom;
        prcBounds = &rcPos;
    }
    ATL_DRAWINFO di;
    // Zeroing leaves bRectInHimetric off, so GetZoomInfo compares the bounds with sizes in pixels.
    memset(&di, 0, sizeof di);
    di.cbSize = sizeof di;
    di.dwDrawAspect = dwDrawAspect;
    di.lindex = lindex;
    di.ptd = ptd;
    di.hicTargetDev = hicTargetDev;
    di.hdcDraw = hdcDraw;
    di.prcBounds = prcBounds;
    di.prcWBounds = prcWBounds;
    di.bOptimize = ::GetDeviceCaps(hdcDraw, TECHNOLOGY) == DT_RASDISPLAY;
    return OnDrawAdvanced(di);
}

HRESULT CComControlBase::IDataObject_GetData(FORMATETC* pformatetcIn, STGMEDIUM* pmedium)
{
    if (pformatetcIn == NULL || pmedium == NULL)
        return E_POINTER;
    // The medium is emptied first, so a caller that releases it after a failure finds nothing in
    // it.
    memset(pmedium, 0, sizeof(STGMEDIUM));
    if (pformatetcIn->cfFormat != CF_METAFILEPICT || pformatetcIn->dwAspect != DVASPECT_CONTENT)
        return DV_E_FORMATETC;
    if ((pformatetcIn->tymed & TYMED_MFPICT) == 0)
        return DV_E_TYMED;

    SIZEL sizeMetric = m_bDrawFromNatural ? m_sizeNatural : m_sizeExtent;
    // Two sizes are kept: this one gives the drawing's coordinates, in pixels unless the control
    // draws in HIMETRIC, while sizeMetric describes the finished picture.
    SIZEL size = sizeMetric;
    if (!m_bDrawGetDataInHimetric)
        AtlHiMetricToPixel(&sizeMetric, &size);
    RECTL rc = {0, 0, size.cx, size.cy};

    ATL_DRAWINFO di;
    memset(&di, 0, sizeof di);
    di.cbSize = sizeof di;
    di.dwDrawAspect = DVASPECT_CONTENT;
    di.lindex = -1;
    di.prcBounds = &rc;
    di.prcWBounds = &rc;
    di.bOptimize = TRUE;
    di.bRectInHimetric = m_bDrawGetDataInHimetric;
    di.hdcDraw = ::CreateMetaFile(NULL);
    if (di.hdcDraw == NULL)
        return E_OUTOFMEMORY;
    ::SaveDC(di.hdcDraw);
    ::SetWindowOrgEx(di.hdcDraw, 0, 0, NULL);
    ::SetWindowExtEx(di.hdcDraw, rc.right, rc.bottom, NULL);
    // OnDrawAdvanced recognizes the metafile and leaves its mapping alone, so the window extent
    // set above is recorded and the picture can later be scaled to any size.
    OnDrawAdvanced(di);
    ::RestoreDC(di.hdcDraw, -1);
    // Closing turns the metafile DC into a metafile handle, and the DC cannot be used after that.
    HMETAFILE hMF = ::CloseMetaFile(di.hdcDraw);
    if (hMF == NULL)
        return E_UNEXPECTED;

    HGLOBAL hMem = ::GlobalAlloc(GMEM_SHARE | GMEM_MOVEABLE, sizeof(METAFILEPICT));
    METAFILEPICT* pMF = hMem != NULL ? (METAFILEPICT*)::GlobalLock(hMem) : NULL;
    // The metafile is not yet tied to the memory block, so each has to be freed by itself.
    if (pMF == NULL) {
        if (hMem != NULL)
            ::GlobalFree(hMem);
        ::DeleteMetaFile(hMF);
        return STG_E_MEDIUMFULL;
    }
    pMF->hMF = hMF;
    // With this mapping mode both axes may scale independently, and the extents suggest a size in
    // HIMETRIC units.
    pMF->mm = MM_ANISOTROPIC;
    pMF->xExt = sizeMetric.cx;
    pMF->yExt = sizeMetric.cy;
    ::GlobalUnlock(hMem);
    pmedium->tymed = TYMED_MFPICT;
    pmedium->hMetaFilePict = hMem;
    // A null release pointer means that the receiver owns the medium and frees it with
    // ReleaseStgMedium.
    pmedium->pUnkForRelease = NULL;
    return S_OK;
}

HRESULT CComControlBase::IQuickActivate_QuickActivate(QACONTAINER* pQACont, QACONTROL* pQACtrl)
{
    if (pQACont == NULL || pQACtrl == NULL)
        return E_POINTER;
    // The container's structure grew over time: only what its size covers
    // is read.  The control's has one size, which the caller must give.
    const ULONG cbCont = pQACont->cbSize;
    // The needed size runs to the end of pUnkEventSink, the last container member that is read
    // here. Its offset plus one pointer also covers the site and the other sinks before it.
    const ULONG cbNeeded = (ULONG)((BYTE*)&pQACont->pUnkEventSink - (BYTE*)pQACont) + sizeof(IUnknown*);
    if (cbCont < cbNeeded || pQACtrl->cbSize < sizeof(QACONTROL))
        return E_INVALIDARG;
    ULONG cbCtrl = pQACtrl->cbSize;
    // The caller's size is put back after zeroing. A cookie or status that is not filled in later
    // stays 0.
    memset(pQACtrl, 0, sizeof(QACONTROL));
    pQACtrl->cbSize = cbCtrl;

    CComPtr<IOleObject> spOO;
    CComPtr<IViewObjectEx> spVOEX;
    ControlQueryInterface(IID_IOleObject, (void**)&spOO);
    ControlQueryInterface(IID_IViewObjectEx, (void**)&spVOEX);
    if (spOO == NULL || spVOEX == NULL)
        return E_FAIL;
    // The site comes first, so that the control can reach its ambient properties in the steps that
    // follow.
    spOO->SetClientSite(pQACont->pClientSite);
    if (pQACont->pAdviseSink != NULL)
        spVOEX->SetAdvise(DVASPECT_CONTENT, 0, pQACont->pAdviseSink);

    CComPtr<IConnectionPointContainer> spCPC;
    ControlQueryInterface(IID_IConnectionPointContainer, (void**)&spCPC);
    if (spCPC != NULL && pQACont->pPropertyNotifySink != NULL) {
        CComPtr<IConnectionPoint> spCP;
        if (SUCCEEDED(spCPC->FindConnectionPoint(IID_IPropertyNotifySink, &spCP)))
            spCP->Advise(pQACont->pPropertyNotifySink, &pQACtrl->dwPropNotifyCookie);
    }
    CComPtr<IProvideClassInfo2> spPCI;
    ControlQueryInterface(IID_IProvideClassInfo2, (void**)&spPCI);
    GUID iidSource;
    // Events go to the control's default source interface, whose id comes from its class
    // information. A control without one still activates, but with an event cookie of 0.
    if (spCPC != NULL && spPCI != NULL && pQACont->pUnkEventSink != NULL
        && SUCCEEDED(spPCI->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &iidSource))) {
        CComPtr<IConnectionPoint> spCP;
        if (SUCCEEDED(spCPC->FindConnectionPoint(iidSource, &spCP)))
            spCP->Advise(pQACont->pUnkEventSink, &pQACtrl->dwEventCookie);
    }

    spOO->GetMiscStatus(DVASPECT_CONTENT, &pQACtrl->dwMiscStatus);
    spVOEX->GetViewStatus(&pQACtrl->dwViewStatus);
    CComPtr<IPointerInactive> spPI;
    ControlQueryInterface(IID_IPointerInactive, (void**)&spPI);
    // Without this interface the activation policy keeps the 0 set above.
    if (spPI != NULL)
        spPI->GetActivationPolicy(&pQACtrl->dwPointerActivationPolicy);
    return S_OK;
}

LRESULT CComControlBase::OnPaint(UINT /*uMsg*/, WPARAM wParam, LPARAM /*lParam*/, BOOL& /*bHandled*/)
{
    RECT rc;
    ::GetClientRect(m_hWndCD, &rc);
    RECTL rcl = {rc.left, rc.top, rc.right, rc.bottom};
    ATL_DRAWINFO di;
    memset(&di, 0, sizeof di);
    di.cbSize = sizeof di;
    di.dwDrawAspect = DVASPECT_CONTENT;
    di.lindex = -1;
    di.prcBounds = &rcl;
    // WM_PAINT with a DC in wParam (WM_PRINTCLIENT style) draws into it.
    PAINTSTRUCT ps;
    HDC hdc = (HDC)wParam;
    // BeginPaint is called only when no DC was passed in, and EndPaint below tests the same wParam
    // so that the two stay paired.
    if (hdc == NULL)
        hdc = ::BeginPaint(m_hWndCD, &ps);
    if (hdc == NULL)
        return 0;
    di.hdcDraw = hdc;
    OnDrawAdvanced(di);
    if (wParam == 0)
        ::EndPaint(m_hWndCD, &ps);
    return 0;
}

LRESULT CComControlBase::OnSetFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    CComQIPtr<IOleControlSite> spSite(m_spClientSite);
    if (m_bInPlaceActive && spSite != NULL)
        spSite->OnFocus(TRUE);
    // Leaving the message unhandled lets the window's normal focus processing run as well;
    // OnKillFocus and OnMouseActivate do the same.
    bHandled = FALSE;
    return 1;
}

LRESULT CComControlBase::OnKillFocus(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    CComQIPtr<IOleControlSite> spSite(m_spClientSite);
    // Focus that moves to a child window is still within the control, so the site is not told that
    // it was lost.
    if (m_bInPlaceActive && spSite != NULL && !::IsChild(m_hWndCD, ::GetFocus()))
        spSite->OnFocus(FALSE);
    bHandled = FALSE;
    return 1;
}

LRESULT CComControlBase::OnMouseActivate(UINT, WPARAM, LPARAM, BOOL& bHandled)
{
    // A click activates the control fully, except in design mode.
    BOOL bUserMode = TRUE;
    HRESULT hr = GetAmbientUserMode(bUserMode);
    // A container that does not answer counts as being in user mode.
    if (FAILED(hr) || bUserMode) {
        CComPtr<IOleObject> spOO;
        // The verb goes through the control's own IOleObject, so a click takes the same path as
        // activation by the container.
        if (SUCCEEDED(ControlQueryInterface(IID_IOleObject, (void**)&spOO)) && spOO != NULL)
            spOO->DoVerb(OLEIVERB_UIACTIVATE, NULL, m_spClientSite, 0, NULL, NULL);
    }
    bHandled = FALSE;
    return 1;
}
