// Quire Adapter: a Quire document as a read-only multi-page document of an
// imaging host.  The adapter keeps only the file name between calls; each
// call opens the document in an object of its own (PageSource.h) and
// closes it before returning.
#include <atlbase.h>

CComModule _Module;

#include <atlcom.h>

#include <DGems.h>
#include <ImageLib.h>
#include <QuireFlat.h>

#include "HostPath.h"
#include "PageSource.h"
#include "QuireAdapter.h"
#include "ServerMain.h"
#include "resource.h"

#include <string>

namespace
{
// Page units: 1/18000 inch.
const double kUnitsPerInch = 18000.0;
// OpenDocument's mode asking to write.
const long kModeWrite = 2;

HRESULT PutLong(long* out, long value)
{
    if (out == NULL)
        return E_POINTER;
    *out = value;
    return S_OK;
}

// A record block of the image-editing control's format: zeroed, with the
// common header filled in.
HGLOBAL NewRecord(LONG id, LONG type, DWORD size, const RECT& bounds, LONG parent)
{
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (h == NULL)
        return NULL;
    LONG* w = (LONG*)h;  // a fixed block's handle is its address
    w[0] = id;
    w[1] = type;
    w[2] = (LONG)size;
    w[3] = bounds.left;
    w[4] = bounds.top;
    w[5] = bounds.right;
    w[6] = bounds.bottom;
    w[7] = 0;  // the spare values of objects the control makes: 0, 1, 0
    w[8] = 1;
    w[10] = 0;
    w[23] = parent;
    return h;
}

// The white page (id 0, no parent); its page values 29 and 30 stay 0.
HGLOBAL PageRecord(const RECT& bounds)
{
    HGLOBAL h = NewRecord(0, 2, GEM_PAGE, bounds, -1);
    if (h != NULL)
        ((LONG*)h)[31] = 0x00FFFFFF;
    return h;
}

// An image-library object of kind 3 that holds the bitmap.  On success the
// object owns the bitmap; otherwise the bitmap is still the caller's.
HRESULT ImageObjectFor(HGLOBAL bitmap, IImageLibObject** ppObject)
{
    *ppObject = NULL;
    IImageLibObject* p = NULL;
    HRESULT hr = CoCreateInstance(CLSID_ImageLibKind3, NULL, CLSCTX_INPROC_SERVER,
                                  IID_IImageLibObject, (void**)&p);
    if (SUCCEEDED(hr) && p == NULL)
        hr = E_NOINTERFACE;
    if (FAILED(hr))
        return hr;
    hr = p->PutDIB((long)(LONG_PTR)bitmap);
    if (FAILED(hr)) {
        p->Release();
        return hr;
    }
    *ppObject = p;
    return S_OK;
}
}

class ATL_NO_VTABLE CDDocFile : public CComObjectRootEx<CComSingleThreadModel>,
                                public CComCoClass<CDDocFile, &CLSID_DDocFile>,
                                public ISupportErrorInfoImpl<&IID_IDDocFile>,
                                public IDispatchImpl<IDDocFile, &IID_IDDocFile, &LIBID_QUIREADAPTERLib>
{
public:
    DECLARE_REGISTRY_RESOURCEID(IDR_DDOCFILE)

    BEGIN_COM_MAP(CDDocFile)
        COM_INTERFACE_ENTRY(IDDocFile)
        COM_INTERFACE_ENTRY(IDispatch)
        COM_INTERFACE_ENTRY(ISupportErrorInfo)
    END_COM_MAP()

    // The stored name is the last successfully opened file; a refused or
    // failed open leaves none.  Writing is refused: the adapter only reads.
    STDMETHOD(OpenDocument)(BSTR filename, long /*fileFormat*/, long mode)
    {
        m_name.clear();
        if (mode == kModeWrite)
            return E_ACCESSDENIED;
        std::string path;
        bool isNull;
        if (!HostPathToAnsi(filename, path, isNull) || isNull)
            return E_INVALIDARG;
        CPageSource source;
        if (source.Open(path.c_str()) != 0)
            return E_FAIL;
        m_name = path;
        return S_OK;
    }
    STDMETHOD(IsWritable)(long* writable) { return PutLong(writable, 0); }
    STDMETHOD(IsReadable)(long* readable) { return PutLong(readable, 1); }
    STDMETHOD(IsMultiPageCapable)(long* capable) { return PutLong(capable, 1); }
    STDMETHOD(IsMultiLayerCapable)(long* capable) { return PutLong(capable, 0); }
    STDMETHOD(GetNumberOfPages)(long* nPages)
    {
        if (nPages == NULL)
            return E_POINTER;
        CPageSource source;
        if (m_name.empty() || source.Open(m_name.c_str()) != 0)
            return E_FAIL;
        *nPages = source.GetPageCount();
        return S_OK;
    }
    STDMETHOD(GetNumberOfTextFormats)(long* count) { return PutLong(count, 1); }
    STDMETHOD(GetTextFormatID)(long /*formatNumber*/, long* formatID) { return PutLong(formatID, 1); }
    STDMETHOD(SetReadTransferTextFormat)(long) { return E_NOTIMPL; }
    STDMETHOD(GetNumberOfBitmapFormats)(long* count) { return PutLong(count, 2); }
    STDMETHOD(GetBitmapFormatID)(long formatNumber, long* formatID)
    {
        if (formatID == NULL)
            return E_POINTER;
        if (formatNumber != 0 && formatNumber != 1)
            return E_FAIL;
        *formatID = formatNumber == 0 ? 5 : 3;
        return S_OK;
    }
    STDMETHOD(SetReadTransferBitmapFormat)(long) { return E_NOTIMPL; }
    // Three empty strings.
    STDMETHOD(GetFileProperties)(VARIANT* props)
    {
        if (props == NULL)
            return E_POINTER;
        VariantInit(props);
        SAFEARRAY* sa = SafeArrayCreateVector(VT_BSTR, 0, 3);
        if (sa == NULL)
            return E_OUTOFMEMORY;
        for (LONG i = 0; i < 3; i++) {
            BSTR empty = SysAllocString(L"");
            HRESULT hr = empty == NULL ? E_OUTOFMEMORY : SafeArrayPutElement(sa, &i, empty);
            SysFreeString(empty);
            if (FAILED(hr)) {
                SafeArrayDestroy(sa);
                return E_OUTOFMEMORY;
            }
        }
        props->vt = VT_ARRAY | VT_BSTR;
        props->parray = sa;
        return S_OK;
    }
    STDMETHOD(SetFileProperties)(VARIANT) { return E_NOTIMPL; }
    STDMETHOD(SetQuality)(long) { return E_NOTIMPL; }
    STDMETHOD(GetPageThumbnail)(long, VARIANT*) { return E_NOTIMPL; }

    // The page as two records, a white page and its image, in an array of
    // their handles; the host owns the records, the image object and the
    // array.  Nothing is left behind when a step fails.
    STDMETHOD(GetPage)(long nPageNumber, long* nNumberElements, VARIANT* page)
    {
        if (nNumberElements == NULL || page == NULL)
            return E_POINTER;
        *nNumberElements = 0;
        VariantInit(page);

        HGLOBAL bitmap = NULL;
        {
            CPageSource source;
            if (m_name.empty() || source.Open(m_name.c_str()) != 0)
                return E_FAIL;
            // Page 0 passes here and finds no image below.
            if (nPageNumber < 0 || nPageNumber > source.GetPageCount())
                return E_INVALIDARG;
            if (source.GetPageBitmap((int)nPageNumber, &bitmap) != 0)
                return E_FAIL;
        }
        int resolution = GetResolution();
        const BITMAPINFOHEADER* bih = (const BITMAPINFOHEADER*)GlobalLock(bitmap);
        if (bih == NULL) {
            GlobalFree(bitmap);
            return E_FAIL;
        }
        RECT bounds = {0, 0, (LONG)(bih->biWidth / (double)resolution * kUnitsPerInch),
                       (LONG)(labs(bih->biHeight) / (double)resolution * kUnitsPerInch)};
        GlobalUnlock(bitmap);

        HGLOBAL records[2] = {PageRecord(bounds), NewRecord(1, 3, GEM_IMAGE, bounds, 0)};
        SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, 2);
        IImageLibObject* image = NULL;
        HRESULT hr = E_OUTOFMEMORY;
        if (records[0] != NULL && records[1] != NULL && sa != NULL)
            hr = ImageObjectFor(bitmap, &image);
        for (LONG i = 0; i < 2 && SUCCEEDED(hr); i++) {
            LONG handle = (LONG)(LONG_PTR)records[i];
            hr = SafeArrayPutElement(sa, &i, &handle);
        }
        if (FAILED(hr)) {
            if (image != NULL)
                image->Release();  // and with it the bitmap it took
            else
                GlobalFree(bitmap);
            for (HGLOBAL r : records)
                if (r != NULL)
                    GlobalFree(r);
            if (sa != NULL)
                SafeArrayDestroy(sa);
            return hr == E_OUTOFMEMORY ? hr : E_FAIL;
        }
        LONG* w = (LONG*)records[1];
        w[32] = 3;  // the image-library kind, and its object (the record's reference)
        w[33] = (LONG)(LONG_PTR)image;
        *nNumberElements = 2;
        page->vt = VT_ARRAY | VT_I4;
        page->parray = sa;
        return S_OK;
    }
    STDMETHOD(SetNumberOfPages)(long) { return E_NOTIMPL; }
    STDMETHOD(SetPage)(long, long, VARIANT) { return E_NOTIMPL; }
    STDMETHOD(CloseDocument)() { return S_OK; }

private:
    std::string m_name;
};

BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_DDocFile, CDDocFile)
END_OBJECT_MAP()

_ATL_OBJMAP_ENTRY* ServerObjectMap()
{
    return ObjectMap;
}

const GUID& ServerLibid()
{
    return LIBID_QUIREADAPTERLib;
}
