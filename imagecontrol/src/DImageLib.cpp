/*
 * Wraps a COM imaging object in plain functions and decides which of three library kinds to
 * create. The ImgLib wrappers pass each HRESULT through Check, so a failed call surfaces as a
 * thrown _com_error, while CreateImageLib and SwitchKind report failure by returning null.
 * ConfiguredKind reads the wanted kind from an ini file whose name is shared state, so
 * SetImageLibIniName has to run before it to have an effect. SwitchKind carries the current bitmap
 * over to an object of another kind.
 */
#include "DImageLib.h"
#include "DLanguage.h"
#include <string>

namespace {

std::string g_iniName = "imagelib.ini";

BSTR Wide(const char* s)
{
    // Null stays a null BSTR, whereas an empty string becomes an allocated BSTR of length 0.
    if (!s) return nullptr;
    int n = MultiByteToWideChar(CP_ACP, 0, s, -1, nullptr, 0);
    // The count n includes the terminator, and SysAllocStringLen adds its own, so "ab" gives n =
    // 3, a length of 2 and room for all 3 characters written below.
    BSTR b = SysAllocStringLen(nullptr, n > 0 ? n - 1 : 0);
    if (b && n > 0) MultiByteToWideChar(CP_ACP, 0, s, -1, b, n);
    return b;
}

int KindFromValue(int v) { return v == 3 || v == 4 || v == 5 ? v : 3; }

const CLSID& ClsidOf(int kind)
{
    switch (kind) {
    case 3: return CLSID_ImageLibKind3;
    case 4: return CLSID_ImageLibKind4;
    case 5: return CLSID_ImageLibKind5;
    // CLSID_NULL makes the creation fail, so an unknown kind ends as a null object in
    // CreateImageLib.
    default: return CLSID_NULL;
    }
}

} // namespace

namespace ImgLib {

void Check(HRESULT hr)
{
    if (SUCCEEDED(hr)) return;
    // The error names the library's interface, as callers that report it expect.
    IErrorInfo* info = nullptr;
    ICreateErrorInfo* create = nullptr;
    if (SUCCEEDED(CreateErrorInfo(&create))) {
        create->SetGUID(IID_IImageLibObject);
        create->QueryInterface(IID_IErrorInfo, reinterpret_cast<void**>(&info));
        create->Release();
    }
    // Passing false hands over our reference to info without another AddRef; info is null if no
    // error object could be made.
    throw _com_error(hr, info, false);
}

long Width(IImageLibObject* o) { long v = 0; Check(o->GetWidth(&v)); return v; }
long Height(IImageLibObject* o) { long v = 0; Check(o->GetHeight(&v)); return v; }

long LoadFile(IImageLibObject* o, const char* path)
{
    BSTR b = Wide(path);
    long status = -1;
    HRESULT hr = o->LoadFile(b, &status);
    // Freed before Check, which may throw and would otherwise leak the string.
    SysFreeString(b);
    Check(hr);
    return status;
}

void Draw(IImageLibObject* o, HDC dc, const RECT& c, const RECT& d, DWORD rop)
{
    Check(o->Draw(reinterpret_cast<long>(dc), c.left, c.top, c.right, c.bottom, d.left, d.top,
                  d.right, d.bottom, long(rop)));
}

void ApplyEffect(IImageLibObject* o, long effect, const void* area, long kind, const VARIANT& p)
{
    Check(o->ApplyEffect(effect, reinterpret_cast<long>(area), kind, p));
}

void ImportState(IImageLibObject* o, long a, long b) { Check(o->ImportState(a, b)); }
void PutDIB(IImageLibObject* o, HGLOBAL dib) { Check(o->PutDIB(reinterpret_cast<long>(dib))); }
HGLOBAL GetDIB(IImageLibObject* o)
{
    long h = 0;
    Check(o->GetDIB(&h));
    return reinterpret_cast<HGLOBAL>(h);
}
bool IsEffectSupported(IImageLibObject* o, long effect)
{
    long v = 0;
    Check(o->IsEffectSupported(effect, &v));
    return v != 0;
}
void SetPixelValue(IImageLibObject* o, long x, long y, COLORREF v) { Check(o->SetPixelValue(x, y, long(v))); }
void ExportState(IImageLibObject* o, long& a, long& b) { Check(o->ExportState(&a, &b)); }
long BitDepth(IImageLibObject* o) { long v = 0; Check(o->GetBitDepth(&v)); return v; }
bool IsGrayscale(IImageLibObject* o) { long v = 0; Check(o->IsGrayscale(&v)); return v != 0; }
void Resolution(IImageLibObject* o, long& x, long& y) { Check(o->GetResolution(&x, &y)); }
long RequiredBitDepth(IImageLibObject* o, long effect)
{
    long v = 0;
    Check(o->RequiredBitDepth(effect, &v));
    return v;
}
void SetBitDepth(IImageLibObject* o, long bits) { Check(o->SetBitDepth(bits)); }
void CreateBlank(IImageLibObject* o, long w, long h, long x, long y) { Check(o->CreateBlank(w, h, x, y)); }

} // namespace ImgLib

void SetImageLibIniName(const char* name) { g_iniName = name ? name : "imagelib.ini"; }

int ConfiguredKind()
{
    int v = int(GetPrivateProfileIntA("Test", "Library", -1, g_iniName.c_str()));
    // A value found here ends the search even when it is not a known kind: 9 gives 3 without
    // looking at the second file.
    if (v != -1) return KindFromValue(v);
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(ControlModule(), path, MAX_PATH);
    if (!n || n >= MAX_PATH) return 3;
    std::string file(path, n);
    // The second lookup uses the folder of the control's own module, trailing slash included.
    file = file.substr(0, file.find_last_of("\\/") + 1) + g_iniName;
    v = int(GetPrivateProfileIntA("Test", "Library", -1, file.c_str()));
    return v == -1 ? 3 : KindFromValue(v);
}

int OtherKind(int kind) { return kind == 5 ? 3 : 5; }

IImageLibObject* CreateImageLib(int kind)
{
    IImageLibObject* o = nullptr;
    if (FAILED(CoCreateInstance(ClsidOf(kind), nullptr, 0x17, IID_IImageLibObject,
                                reinterpret_cast<void**>(&o))))
        return nullptr;
    return o;
}

// On success the old reference is released and the caller must use the returned one; on null the
// old object is still the caller's to release.
IImageLibObject* SwitchKind(IImageLibObject* object, int kind)
{
    HGLOBAL dib = nullptr;
    IImageLibObject* fresh = nullptr;
    try {
        dib = ImgLib::GetDIB(object);
        fresh = CreateImageLib(kind);
        if (!fresh) { GlobalFree(dib); return nullptr; }
        ImgLib::PutDIB(fresh, dib);   // the new object owns the bitmap now
    } catch (const _com_error&) {
        if (dib) GlobalFree(dib);
        if (fresh) fresh->Release();
        return nullptr;
    }
    object->Release();
    return fresh;
}
