// The server's registration in the prefix and its module lifetime.
#include <gtest/gtest.h>
#include "ImageLib.h"
#include <string>

namespace {

// Checks what registration left under HKEY_CLASSES_ROOT and how long the DLL says it must stay
// loaded. Value reads one string, the key's default when name is null, and gives an empty string
// when the key or value is missing, so a gap shows up as a failed comparison. The lifetime test
// goes round the registry: it loads the DLL, takes a factory from an exported function and asks
// whether the module can unload as references are given up.
std::string Value(const std::string& key, const char* name)
{
    char buf[MAX_PATH] = "";
    LONG size = sizeof buf;
    DWORD type = 0, n = sizeof buf;
    HKEY h;
    if (RegOpenKeyExA(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &h)) return "";
    LONG rc = RegQueryValueExA(h, name, nullptr, &type, reinterpret_cast<BYTE*>(buf), &n);
    RegCloseKey(h);
    (void)size;
    return rc ? "" : buf;
}

} // namespace

TEST(ImageLibServer, RegisteredAsAnApartmentInProcessServer)
{
    const char* clsids[] = {"{6FB45856-E96B-4A9A-9149-AED956E50359}", "{A59ABFA7-C855-4818-8A09-2CAB850C40A0}",
                            "{B57D56B1-9B64-4472-A41F-6B81C5C3F487}"};
    for (const char* c : clsids) {
        std::string key = std::string("CLSID\\") + c;
        std::string path = Value(key + "\\InprocServer32", nullptr);
        EXPECT_NE(std::string::npos, path.find("QuireImageLib.dll")) << c;
        EXPECT_EQ("Apartment", Value(key + "\\InprocServer32", "ThreadingModel")) << c;
        EXPECT_EQ("{2B40E43D-AED1-410C-ACF0-06467D0515D1}", Value(key + "\\TypeLib", nullptr)) << c;
    }
    EXPECT_EQ("QuireImageLib.Kind4.1", Value("QuireImageLib.Kind4\\CurVer", nullptr));
    ITypeLib* tl = nullptr;
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_QuireImageLib, 1, 0, LOCALE_NEUTRAL, &tl));
    tl->Release();
}

TEST(ImageLibServer, UnloadsOnlyWhenItsLastObjectIsGone)
{
    CoInitialize(nullptr);
    HMODULE m = LoadLibraryA("QuireImageLib.dll");
    ASSERT_TRUE(m != nullptr);
    typedef HRESULT (__stdcall* GetFn)(REFCLSID, REFIID, void**);
    typedef HRESULT (__stdcall* CanFn)();
    GetFn get = reinterpret_cast<GetFn>(reinterpret_cast<void*>(GetProcAddress(m, "DllGetClassObject")));
    CanFn can = reinterpret_cast<CanFn>(reinterpret_cast<void*>(GetProcAddress(m, "DllCanUnloadNow")));
    ASSERT_TRUE(get && can);
    IClassFactory* f = nullptr;
    ASSERT_EQ(S_OK, get(CLSID_ImageLibKind5, IID_IClassFactory, reinterpret_cast<void**>(&f)));
    // Starts non-null, holding its own address, so the check below proves that the refused call
    // cleared it.
    void* none = &none;
    // An interface id stands in for a class the server does not know.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(IID_IImageLibObject, IID_IClassFactory, &none));
    EXPECT_EQ(nullptr, none);
    IImageLibObject* o = nullptr;
    ASSERT_EQ(S_OK, f->CreateInstance(nullptr, IID_IImageLibObject, reinterpret_cast<void**>(&o)));
    IUnknown* outer = reinterpret_cast<IUnknown*>(o);
    void* agg = nullptr;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, f->CreateInstance(outer, IID_IUnknown, &agg));
    EXPECT_EQ(S_FALSE, can());
    o->Release();
    f->LockServer(TRUE);
    EXPECT_EQ(S_FALSE, can());
    f->LockServer(FALSE);
    f->Release();
    // By now the object, the lock and the factory are all given up. The module is freed only after
    // this, because the code behind o and f lives in it.
    EXPECT_EQ(S_OK, can());
    FreeLibrary(m);
    CoUninitialize();
}
