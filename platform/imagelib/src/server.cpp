// The image-library server: objects, class factories, registration.
#include "ImageLib.h"
#include "effects.h"
#include <map>
#include <new>
#include <string>
#include <olectl.h>

namespace {

// Set by DllMain; its path locates both the type library and the server to register.
HMODULE g_module;
LONG g_objects;     // live objects and server locks
// Changed by LockServer alone, while g_objects follows object lifetimes. DllCanUnloadNow needs
// both at zero.
LONG g_locks;
// Loaded on first use and kept with one reference of the server's own.
ITypeInfo* g_typeInfo;

// The order is shared with g_factories: index i is kind i + 3 in both, and in the registered
// names.
const CLSID* const g_kinds[] = {&CLSID_ImageLibKind3, &CLSID_ImageLibKind4, &CLSID_ImageLibKind5};

// Hands out a new reference, which the caller must release. The library is read from this module's
// own file, without registering it.
HRESULT TypeInfo(ITypeInfo** out)
{
    if (!g_typeInfo) {
        char path[MAX_PATH];
        wchar_t wpath[MAX_PATH];
        GetModuleFileNameA(g_module, path, MAX_PATH);
        MultiByteToWideChar(CP_ACP, 0, path, -1, wpath, MAX_PATH);
        ITypeLib* lib = nullptr;
        HRESULT hr = LoadTypeLibEx(wpath, REGKIND_NONE, &lib);
        if (FAILED(hr)) return hr;
        hr = lib->GetTypeInfoOfGuid(IID_IImageLibObject, &g_typeInfo);
        lib->Release();
        if (FAILED(hr)) return hr;
    }
    g_typeInfo->AddRef();
    *out = g_typeInfo;
    return S_OK;
}

std::string Narrow(BSTR s)
{
    // The count includes the terminator: "a.bmp" gives 6, so the string gets 5 characters and the
    // second call's final null lands on the string's own.
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(n > 0 ? n - 1 : 0, '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, s, -1, &out[0], n, nullptr, nullptr);
    return out;
}

class ImageLibObject;
// Objects by serial number, for ExportState and ImportState.
std::map<LONG, ImageLibObject*> g_live;
// Raised before use, so the first object gets serial 1.
LONG g_serial;

// A COM object around one Picture. Methods that need pixels answer E_UNEXPECTED while it is empty;
// the kind only decides which effects are offered.
class ImageLibObject : public IImageLibObject
{
public:
    explicit ImageLibObject(int kind) : kind_(kind), serial_(++g_serial)
    {
        InterlockedIncrement(&g_objects);
        // The map holds a plain pointer and no reference, so it does not keep the object alive;
        // the destructor must take the entry out again.
        g_live[serial_] = this;
    }
    virtual ~ImageLibObject()
    {
        g_live.erase(serial_);
        InterlockedDecrement(&g_objects);
    }

    // IUnknown
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        // One pointer serves all three interfaces, because the class has a single chain of base
        // interfaces.
        if (riid == IID_IUnknown || riid == IID_IDispatch || riid == IID_IImageLibObject) {
            *ppv = static_cast<IImageLibObject*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    STDMETHODIMP_(ULONG) AddRef() override { return ULONG(InterlockedIncrement(&refs_)); }
    STDMETHODIMP_(ULONG) Release() override
    {
        LONG n = InterlockedDecrement(&refs_);
        // The count is kept in n because refs_ is gone after the delete.
        if (!n) delete this;
        return ULONG(n);
    }

    // IDispatch, driven by the type library.
    STDMETHODIMP GetTypeInfoCount(UINT* n) override
    {
        if (!n) return E_POINTER;
        *n = 1;
        return S_OK;
    }
    STDMETHODIMP GetTypeInfo(UINT index, LCID, ITypeInfo** info) override
    {
        if (!info) return E_POINTER;
        *info = nullptr;
        // There is one type description, so only index 0 is valid.
        return index ? DISP_E_BADINDEX : TypeInfo(info);
    }
    STDMETHODIMP GetIDsOfNames(REFIID, LPOLESTR* names, UINT count, LCID, DISPID* ids) override
    {
        ITypeInfo* ti;
        HRESULT hr = TypeInfo(&ti);
        if (FAILED(hr)) return hr;
        hr = DispGetIDsOfNames(ti, names, count, ids);
        ti->Release();
        return hr;
    }
    STDMETHODIMP Invoke(DISPID id, REFIID, LCID, WORD flags, DISPPARAMS* params, VARIANT* result,
                        EXCEPINFO* excep, UINT* argErr) override
    {
        ITypeInfo* ti;
        HRESULT hr = TypeInfo(&ti);
        if (FAILED(hr)) return hr;
        // Unpacks the arguments by the type library's description and calls the matching interface
        // method, so the library and the interface must agree in method order and types.
        hr = DispInvoke(static_cast<IImageLibObject*>(this), ti, id, flags, params, result, excep, argErr);
        ti->Release();
        return hr;
    }

    // IImageLibObject
    STDMETHODIMP GetKind(long* kind) override { return Out(kind, kind_); }
    STDMETHODIMP GetWidth(long* w) override { return Out(w, pic_.width); }
    STDMETHODIMP GetHeight(long* h) override { return Out(h, pic_.height); }
    // The outcome of the load goes into status, and the call itself returns S_OK even when the
    // file can't be read. The present picture then stays.
    STDMETHODIMP LoadFile(BSTR path, long* status) override
    {
        if (!status) return E_POINTER;
        if (!path) { *status = IMAGELIB_STATUS_NOPATH; return S_OK; }
        *status = pic_.LoadFile(Narrow(path).c_str());
        return S_OK;
    }
    // The first four coordinates are the clip rectangle, the next four the target the whole
    // picture is stretched to.
    STDMETHODIMP Draw(long hdc, long cl, long ct, long cr, long cb, long l, long t, long r, long b,
                      long rop) override
    {
        HDC dc = reinterpret_cast<HDC>(hdc);
        if (!dc) return E_INVALIDARG;
        if (pic_.Empty()) return E_UNEXPECTED;
        // A BITMAPINFO with room for 256 colours, the largest palette a Picture has.
        struct { BITMAPINFOHEADER h; RGBQUAD pal[256]; } bi = {};
        bi.h.biSize = sizeof bi.h;
        bi.h.biWidth = pic_.width;
        // The negative height marks the rows as top-down, the order in which Picture keeps them.
        bi.h.biHeight = -pic_.height;
        bi.h.biPlanes = 1;
        bi.h.biBitCount = WORD(pic_.bits);
        bi.h.biCompression = BI_RGB;
        bi.h.biClrUsed = DWORD(pic_.palette.size());
        std::copy(pic_.palette.begin(), pic_.palette.end(), bi.pal);
        // Saved so that the narrower clip set next does not outlast the call.
        int saved = SaveDC(dc);
        IntersectClipRect(dc, cl, ct, cr, cb);
        // When shrinking, this mode drops surplus rows and columns instead of merging them by AND
        // or OR, which would spoil colours.
        int mode = SetStretchBltMode(dc, COLORONCOLOR);
        int rows = StretchDIBits(dc, l, t, r - l, b - t, 0, 0, pic_.width, pic_.height,
                                 pic_.data.data(), reinterpret_cast<BITMAPINFO*>(&bi),
                                 DIB_RGB_COLORS, DWORD(rop));
        SetStretchBltMode(dc, mode);
        RestoreDC(dc, saved);
        return rows == int(GDI_ERROR) ? E_FAIL : S_OK;
    }
    // The area arrives as a pointer held in a long. The kind is asked first, so an effect outside
    // it is refused before area or parameter is looked at.
    STDMETHODIMP ApplyEffect(long effect, long area, long areaKind, VARIANT parameter) override
    {
        if (pic_.Empty()) return E_UNEXPECTED;
        if (!EffectSupported(kind_, effect)) return E_NOTIMPL;
        return ApplyPictureEffect(pic_, effect, reinterpret_cast<const LONG*>(area), areaKind, parameter);
    }
    STDMETHODIMP SaveFile(BSTR path, long format, long quality) override
    {
        if (!path) return E_INVALIDARG;
        if (pic_.Empty()) return E_UNEXPECTED;
        // The kit's own error code is not passed on: any failure becomes E_FAIL.
        return pic_.SaveFile(Narrow(path).c_str(), format, quality) == KIT_SUCCESS ? S_OK : E_FAIL;
    }
    STDMETHODIMP Reserved14() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved15() override { return E_NOTIMPL; }
    // Copies the picture of another live object, named by the pair from its ExportState. The
    // second value must be the complement of the first, as in 5 and -6; the object must still
    // exist.
    STDMETHODIMP ImportState(long a, long b) override
    {
        auto it = g_live.find(a);
        if (it == g_live.end() || b != ~a) return E_INVALIDARG;
        try { pic_ = it->second->pic_; } catch (const std::bad_alloc&) { return E_OUTOFMEMORY; }
        return S_OK;
    }
    STDMETHODIMP Reserved17() override { return E_NOTIMPL; }
    STDMETHODIMP Reserved18() override { return E_NOTIMPL; }
    // Takes over the handle only on success and then frees it. After an error the caller still
    // owns it and the old picture is kept.
    STDMETHODIMP PutDIB(long handle) override
    {
        HGLOBAL h = reinterpret_cast<HGLOBAL>(handle);
        if (!h || !pic_.FromHandle(h)) return E_INVALIDARG;
        GlobalFree(h);
        return S_OK;
    }
    // Each call makes a new block, which passes to the caller to free.
    STDMETHODIMP GetDIB(long* handle) override
    {
        if (!handle) return E_POINTER;
        *handle = 0;
        if (pic_.Empty()) return E_UNEXPECTED;
        HGLOBAL h = pic_.ToHandle();
        if (!h) return E_OUTOFMEMORY;
        *handle = reinterpret_cast<long>(h);
        return S_OK;
    }
    STDMETHODIMP Reserved21() override { return E_NOTIMPL; }
    STDMETHODIMP IsEffectSupported(long effect, long* supported) override
    {
        return Out(supported, EffectSupported(kind_, effect) ? 1 : 0);
    }
    STDMETHODIMP SetPixelValue(long x, long y, long value) override
    {
        if (pic_.Empty()) return E_UNEXPECTED;
        // Picture::Set does no range check, so it has to be done here.
        if (x < 0 || y < 0 || x >= pic_.width || y >= pic_.height) return E_INVALIDARG;
        // Below 24 bits the nearest palette entry is stored, so the pixel may read back as another
        // colour.
        pic_.Set(x, y, COLORREF(value));
        return S_OK;
    }
    // Gives out a name for the object, not a copy of its pixels: ImportState sees the picture as
    // it is at the time of import.
    STDMETHODIMP ExportState(long* a, long* b) override
    {
        if (!a || !b) return E_POINTER;
        *a = serial_;
        *b = ~serial_;
        return S_OK;
    }
    STDMETHODIMP GetBitDepth(long* bits) override { return Out(bits, pic_.bits); }
    STDMETHODIMP IsGrayscale(long* gray) override { return Out(gray, pic_.IsGray() ? 1 : 0); }
    STDMETHODIMP GetResolution(long* x, long* y) override
    {
        if (!x || !y) return E_POINTER;
        *x = pic_.xdpi;
        *y = pic_.ydpi;
        return S_OK;
    }
    // Depends on the effect alone; whether this kind offers it is for IsEffectSupported to say.
    STDMETHODIMP RequiredBitDepth(long effect, long* bits) override
    {
        return Out(bits, EffectRequiredDepth(effect));
    }
    STDMETHODIMP SetBitDepth(long bits) override
    {
        if (pic_.Empty()) return E_UNEXPECTED;
        // Only these depths reach ToDepth, so false from it can be reported as lack of memory.
        // Going to 8 bits from another depth uses the colour cube, not greys.
        if (bits != 1 && bits != 8 && bits != 24) return E_INVALIDARG;
        return pic_.ToDepth(int(bits)) ? S_OK : E_OUTOFMEMORY;
    }
    STDMETHODIMP Reserved30() override { return E_NOTIMPL; }
    STDMETHODIMP CreateBlank(long w, long h, long xdpi, long ydpi) override
    {
        if (xdpi < 0 || ydpi < 0 || xdpi > 0xFFFF || ydpi > 0xFFFF) return E_INVALIDARG;
        Picture p;
        // Create returns a bare false, so the cause is worked out from the sizes: zero or negative
        // is a bad argument, and anything else, including a picture that is too large, is reported
        // as out of memory.
        if (!p.Create(int(w), int(h), 24)) return w <= 0 || h <= 0 ? E_INVALIDARG : E_OUTOFMEMORY;
        // All bytes 0xFF make white at 24 bits.
        std::fill(p.data.begin(), p.data.end(), BYTE(0xFF));
        p.xdpi = int(xdpi);
        p.ydpi = int(ydpi);
        // The new picture is built aside, so the old one survives each error return above.
        pic_ = std::move(p);
        return S_OK;
    }

private:
    // Shared by the simple getters, so a null result pointer gives E_POINTER in all of them.
    static HRESULT Out(long* p, long v)
    {
        if (!p) return E_POINTER;
        *p = v;
        return S_OK;
    }

    // Starts at 1 for the creator, which has to release it once.
    LONG refs_ = 1;
    int kind_;
    LONG serial_;
    Picture pic_;
};

// Makes objects of one fixed kind. Its instances live in g_factories for as long as the module is
// loaded, hence the constant reference counts.
class Factory : public IClassFactory
{
public:
    explicit Factory(int kind) : kind_(kind) {}
    STDMETHODIMP QueryInterface(REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        if (riid == IID_IUnknown || riid == IID_IClassFactory) {
            *ppv = static_cast<IClassFactory*>(this);
            AddRef();
            return S_OK;
        }
        *ppv = nullptr;
        return E_NOINTERFACE;
    }
    // The factories are static: they keep the server loaded through LockServer only.
    STDMETHODIMP_(ULONG) AddRef() override { return 2; }
    STDMETHODIMP_(ULONG) Release() override { return 1; }
    STDMETHODIMP CreateInstance(IUnknown* outer, REFIID riid, void** ppv) override
    {
        if (!ppv) return E_POINTER;
        *ppv = nullptr;
        if (outer) return CLASS_E_NOAGGREGATION;
        ImageLibObject* obj = new (std::nothrow) ImageLibObject(kind_);
        if (!obj) return E_OUTOFMEMORY;
        HRESULT hr = obj->QueryInterface(riid, ppv);
        // Gives up the creator's reference. After a successful query the caller's reference
        // remains; after a failed one the count reaches zero and the object deletes itself.
        obj->Release();
        return hr;
    }
    STDMETHODIMP LockServer(BOOL lock) override
    {
        if (lock) InterlockedIncrement(&g_locks); else InterlockedDecrement(&g_locks);
        return S_OK;
    }

private:
    int kind_;
};

// Must stay in the order of g_kinds, since DllGetClassObject picks by index.
Factory g_factories[] = {Factory(3), Factory(4), Factory(5)};

std::string GuidText(const GUID& g)
{
    wchar_t w[40];
    char a[40];
    // The text with braces is 38 characters plus a null, which fits in 40.
    StringFromGUID2(g, w, 40);
    WideCharToMultiByte(CP_ACP, 0, w, -1, a, 40, nullptr, nullptr);
    return a;
}

// Creates the key if needed and writes one string value. A null name sets the key's default value.
bool SetKey(const std::string& key, const char* name, const std::string& value)
{
    HKEY h;
    if (RegCreateKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, nullptr, 0, KEY_WRITE, nullptr, &h, nullptr))
        return false;
    LONG rc = RegSetValueExA(h, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(value.c_str()),
                             DWORD(value.size() + 1));
    RegCloseKey(h);
    return rc == ERROR_SUCCESS;
}

// Results are ignored, so a key that is already gone does not stop unregistration.
void DeleteTree(const std::string& key)
{
    RegDeleteTreeA(HKEY_CLASSES_ROOT, key.c_str());
    RegDeleteKeyA(HKEY_CLASSES_ROOT, key.c_str());
}

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE instance, DWORD reason, LPVOID)
{
    if (reason == DLL_PROCESS_ATTACH) {
        g_module = instance;
        // Only process attach and detach are handled, so thread notices are turned off.
        DisableThreadLibraryCalls(instance);
    } else if (reason == DLL_PROCESS_DETACH && g_typeInfo) {
        g_typeInfo = nullptr;   // oleaut32 may be gone already; the process is ending
    }
    return TRUE;
}

extern "C" HRESULT __stdcall DllGetClassObject(REFCLSID clsid, REFIID riid, void** ppv)
{
    if (!ppv) return E_POINTER;
    *ppv = nullptr;
    for (int i = 0; i < 3; ++i)
        if (clsid == *g_kinds[i])
            return g_factories[i].QueryInterface(riid, ppv);
    return CLASS_E_CLASSNOTAVAILABLE;
}

extern "C" HRESULT __stdcall DllCanUnloadNow()
{
    if (g_objects || g_locks) return S_FALSE;
    // The cached type info does not count as use of the server and is dropped here. If the server
    // stays loaded, TypeInfo fetches it again.
    if (g_typeInfo) { g_typeInfo->Release(); g_typeInfo = nullptr; }
    return S_OK;
}

extern "C" HRESULT __stdcall DllRegisterServer()
{
    char path[MAX_PATH];
    if (!GetModuleFileNameA(g_module, path, MAX_PATH)) return E_FAIL;
    std::string lib = GuidText(LIBID_QuireImageLib);
    // Index 0 becomes kind 3, with QuireImageLib.Kind3 as the version-independent name and
    // QuireImageLib.Kind3.1 as the versioned one. Both lead to the same class id.
    for (int i = 0; i < 3; ++i) {
        std::string clsid = GuidText(*g_kinds[i]);
        std::string kind = std::to_string(i + 3);
        std::string name = "Image library, kind " + kind;
        std::string progid = "QuireImageLib.Kind" + kind;
        std::string key = "CLSID\\" + clsid;
        // The chain stops at the first key that can't be written, and registration ends with an
        // error.
        bool ok = SetKey(key, nullptr, name)
               && SetKey(key + "\\InprocServer32", nullptr, path)
               && SetKey(key + "\\InprocServer32", "ThreadingModel", "Apartment")
               && SetKey(key + "\\ProgID", nullptr, progid + ".1")
               && SetKey(key + "\\VersionIndependentProgID", nullptr, progid)
               && SetKey(key + "\\TypeLib", nullptr, lib)
               && SetKey(progid, nullptr, name) && SetKey(progid + "\\CLSID", nullptr, clsid)
               && SetKey(progid + "\\CurVer", nullptr, progid + ".1")
               && SetKey(progid + ".1", nullptr, name) && SetKey(progid + ".1\\CLSID", nullptr, clsid);
        if (!ok) return SELFREG_E_CLASS;
    }
    wchar_t wpath[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wpath, MAX_PATH);
    ITypeLib* tl = nullptr;
    // Loading with this flag also registers the library; the returned pointer is not needed and is
    // released.
    HRESULT hr = LoadTypeLibEx(wpath, REGKIND_REGISTER, &tl);
    if (FAILED(hr)) return SELFREG_E_TYPELIB;
    tl->Release();
    return S_OK;
}

extern "C" HRESULT __stdcall DllUnregisterServer()
{
    for (int i = 0; i < 3; ++i) {
        std::string progid = "QuireImageLib.Kind" + std::to_string(i + 3);
        // Removes the server path, name and type library keys together, as they all lie below the
        // class id.
        DeleteTree("CLSID\\" + GuidText(*g_kinds[i]));
        DeleteTree(progid);
        DeleteTree(progid + ".1");
    }
    // Here the version and platform have to be spelled out, and must match the library that was
    // registered. The result is ignored, so the call returns S_OK even if nothing was registered.
    UnRegisterTypeLib(LIBID_QuireImageLib, 1, 0, LOCALE_NEUTRAL, SYS_WIN32);
    return S_OK;
}
