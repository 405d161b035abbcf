// The control's module: what registration writes and takes away, its type
// library as hosts compile against it, the binding and freeing of the
// language library, and a module whose language library is missing.
#include <gtest/gtest.h>

#include <string>

#include "MessageBoxProbe.h"
#include "host.h"

namespace {

// Registry key text for the class and the type library. The COM calls below use the binary
// CLSID_DImage and LIBID_IMAGECONTROLLib instead, so the two forms have to name the same
// identifiers.
const wchar_t kClsid[] = L"{FF499129-6F1D-4892-A8A1-E0AB089C3F74}";
const wchar_t kLibid[] = L"{F62300C6-BCE1-444D-B606-B22414E43F65}";
const char kLanguageLibrary[] = "crvImage ControlResEN.DLL";
const char kControlModule[] = "crvImage Control.dll";

// Reads a string value under HKEY_CLASSES_ROOT; a null name reads the key's default value. A
// missing key, a value that is not REG_SZ and one too long for the buffer all give "<missing>", so
// a comparison fails with readable text instead of stopping the test.
std::wstring Value(const std::wstring& key, const wchar_t* name = nullptr)
{
    wchar_t buf[1024];
    // RegGetValueW counts bytes, not characters: 2048 here for 1024 wide characters. It also
    // guarantees the terminating null that the return below relies on.
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key.c_str(), name, RRF_RT_REG_SZ, nullptr, buf, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buf;
}

// Any failure to open counts as absent, including a key that exists but denies read access.
bool KeyExists(const std::wstring& key)
{
    HKEY k;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS) return false;
    RegCloseKey(k);
    return true;
}

std::wstring Lower(std::wstring s)
{
    for (wchar_t& c : s) c = wchar_t(towlower(c));
    return s;
}

// GetProcAddress returns a generic function pointer; the step through void (*)() keeps compilers
// from warning about a cast between unlike signatures. A missing export comes back as null, so
// callers assert on the result before calling it.
template <class F> F Export(HMODULE m, const char* name)
{
    return reinterpret_cast<F>(reinterpret_cast<void (*)()>(GetProcAddress(m, name)));
}

// WINAPI has to stay in these types: in a 32-bit build a mismatched calling convention would
// corrupt the stack at the call.
typedef HRESULT(WINAPI* CanUnloadFn)();
typedef HRESULT(WINAPI* GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);

} // namespace

// Needs the control registered beforehand, as do all Registered tests. The Unregistered test needs
// the opposite state, so both suites cannot pass against the same registry contents.
TEST(Registered, WritesBothProgIDsAndTheClassKey)
{
    const std::wstring clsid = std::wstring(L"CLSID\\") + kClsid;
    struct { std::wstring key; const wchar_t* name; std::wstring value; } rows[] = {
        {L"DImage.DImage.1", nullptr, L"DImage Class"},
        {L"DImage.DImage.1\\CLSID", nullptr, kClsid},
        {L"DImage.DImage", nullptr, L"DImage Class"},
        {L"DImage.DImage\\CLSID", nullptr, kClsid},
        {L"DImage.DImage\\CurVer", nullptr, L"DImage.DImage.1"},
        {clsid, nullptr, L"DImage Class"},
        {clsid + L"\\ProgID", nullptr, L"DImage.DImage.1"},
        {clsid + L"\\VersionIndependentProgID", nullptr, L"DImage.DImage"},
        {clsid + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {clsid + L"\\MiscStatus", nullptr, L"0"},
        {clsid + L"\\MiscStatus\\1", nullptr, L"131473"},
        {clsid + L"\\TypeLib", nullptr, kLibid},
        {clsid + L"\\Version", nullptr, L"1.0"},
    };
    // EXPECT rather than ASSERT, so one run reports every wrong row. Copying wide characters one
    // by one into a narrow string works because the keys are plain ASCII.
    for (const auto& r : rows) EXPECT_EQ(r.value, Value(r.key, r.name)) << std::string(r.key.begin(), r.key.end());
    for (const wchar_t* k : {L"\\Programmable", L"\\Control", L"\\Insertable"})
        EXPECT_TRUE(KeyExists(clsid + k));
    std::wstring server = Value(clsid + L"\\InprocServer32");
    // The folder depends on where the module was registered, so only the file name is checked, in
    // lower case because Windows paths ignore case. The leading backslash makes the match start at
    // a path component.
    EXPECT_NE(std::wstring::npos, Lower(server).find(L"\\crvimage control.dll")) << Narrow(CComBSTR(server.c_str()));
    EXPECT_EQ(server + L", 101", Value(clsid + L"\\ToolboxBitmap32"));
    DWORD status = 0;
    // Asks COM to interpret the same entries. DVASPECT_CONTENT is 1, so the MiscStatus\1 subkey
    // applies and not the default 0; its decimal 131473 is 131072 + 401, or 0x20191.
    EXPECT_EQ(S_OK, OleRegGetMiscStatus(CLSID_DImage, DVASPECT_CONTENT, &status));
    EXPECT_EQ(0x20191u, status);
    EXPECT_EQ(L"Image Control 1.0 Type Library", Value(std::wstring(L"TypeLib\\") + kLibid + L"\\1.0"));
}

// Every member in its slot with its dispatch identifier: hosts compiled
// against the interface break on any drift.
TEST(Registered, TypeLibraryHoldsTheInterfaceInSlotOrder)
{
    CComPtr<ITypeLib> lib;
    // Loads through the registry, so this also proves that the TypeLib entries lead to a loadable
    // library.
    ASSERT_EQ(S_OK, LoadRegTypeLib(LIBID_IMAGECONTROLLib, 1, 0, 0x409, &lib));
    TLIBATTR* la = nullptr;
    ASSERT_EQ(S_OK, lib->GetLibAttr(&la));
    EXPECT_EQ(1, la->wMajorVerNum);
    EXPECT_EQ(0, la->wMinorVerNum);
    EXPECT_EQ(0x409u, la->lcid);
    // Attribute structures belong to the type library or type info that returned them and go back
    // through the matching Release call, here and for each TYPEATTR and FUNCDESC below.
    lib->ReleaseTLibAttr(la);
    CComBSTR name, doc;
    // Index -1 asks for the documentation of the library itself instead of one of its types.
    ASSERT_EQ(S_OK, lib->GetDocumentation(-1, &name, &doc, nullptr, nullptr));
    EXPECT_STREQ(L"IMAGECONTROLLib", name);
    EXPECT_STREQ(L"Image Control 1.0 Type Library", doc);

    struct Member { const wchar_t* name; MEMBERID id; INVOKEKIND kind; };
    const INVOKEKIND M = INVOKE_FUNC, G = INVOKE_PROPERTYGET, P = INVOKE_PROPERTYPUT;
    // Row order is vtable order, and identifiers do not follow from it: they jump from 8 to 12,
    // and ViewRegion takes two slots, get and put, under identifier 4. Identifiers 1 to 8 and 12
    // to 87 make 84, plus the second ViewRegion row gives 85.
    const Member members[] = {
        {L"Height", 1, G}, {L"Width", 2, G}, {L"IsImageValid", 3, G}, {L"ViewRegion", 4, G},
        {L"ViewRegion", 4, P}, {L"IsModified", 5, G}, {L"GetThumbnail", 6, M}, {L"AddImageFromFile", 7, M},
        {L"AddImage", 8, M}, {L"GetThumbnailAsDDB", 12, M}, {L"SelectTool", 13, M}, {L"GetTool", 14, M},
        {L"AddText", 15, M}, {L"SetPage", 16, M}, {L"AllocatePage", 17, M}, {L"DeletePage", 18, M},
        {L"ConvertToDisplayPage", 19, M}, {L"DrawPage", 20, M}, {L"ConvertToFilePage", 21, M},
        {L"GetZoomRect", 22, M}, {L"SetOffset", 23, M}, {L"RefreshImage", 24, M}, {L"BuildMenu", 25, M},
        {L"PrintCurrentPage", 26, M}, {L"MouseLocX", 27, G}, {L"MouseLocY", 28, G}, {L"OpenBMP", 29, M},
        {L"GetThumbnailAndMask", 30, M}, {L"ToolBarButtonCount", 31, G}, {L"GetTBImgSize", 32, M},
        {L"GetTBBttnSize", 33, M}, {L"GetTBBMPs", 34, M}, {L"TBItemID", 35, G}, {L"UpdateCmdUI", 36, M},
        {L"GetIDString", 37, M}, {L"GetZoomString", 38, M}, {L"GetPage", 39, M},
        {L"ReplacePlaceholder", 40, M}, {L"SetPageSize", 41, M}, {L"SetTextFont", 42, M},
        {L"GetTextFont", 43, M}, {L"SetTextColor", 44, M}, {L"GetTextColor", 45, M},
        {L"SetVectorColor", 46, M}, {L"GetVectorColor", 47, M}, {L"SetVectorStyle", 48, M},
        {L"GetVectorStyle", 49, M}, {L"Transform", 50, M}, {L"InsertImage", 51, M},
        {L"IsUndoAvailable", 52, M}, {L"UndoLast", 53, M}, {L"LoadFromDIB", 54, M}, {L"SaveToDIB", 55, M},
        {L"GetIsFieldPresent", 56, M}, {L"GetFieldSize", 57, M}, {L"SetFieldValue", 58, M},
        {L"SetGrayScaleMode", 59, M}, {L"SetPaintProperties", 60, M}, {L"GetPaintProperties", 61, M},
        {L"GetDPI", 62, M}, {L"GetBitDepth", 63, M}, {L"SetArrowStyle", 64, M}, {L"GetArrowStyle", 65, M},
        {L"BuildAccelTable", 66, M}, {L"SetTextShadowArt", 67, M}, {L"GetTextShadowArt", 68, M},
        {L"ShowRedEyeDialog", 69, M}, {L"IsSingleImage", 70, M}, {L"SetApplicationNumber", 71, M},
        {L"ReplaceImageFromFile", 72, M}, {L"SetIniFilename", 73, M}, {L"GetFirstSelectedBitmap", 74, M},
        {L"SelectBitmap", 75, M}, {L"GetNumberBitmaps", 76, M}, {L"SetMessageWnd", 77, M},
        {L"SetEditMode", 78, M}, {L"MakeCalendar", 79, M}, {L"ConvertToGrayscale", 80, M},
        {L"CenterSelection", 81, M}, {L"IsZoomed", 82, G}, {L"IsCmdID", 83, M}, {L"IsPortrait", 84, M},
        {L"SetPageProjectType", 85, M}, {L"GetPageProjectType", 86, M}, {L"InsertBlankBitmap", 87, M},
    };
    // Stops here if the table has the wrong length, since the loop below indexes it up to 84.
    ASSERT_EQ(85u, sizeof members / sizeof members[0]);

    CComPtr<ITypeInfo> dual;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(IID_IDImage, &dual));
    TYPEATTR* ta = nullptr;
    ASSERT_EQ(S_OK, dual->GetTypeAttr(&ta));
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FDUAL);
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FDISPATCHABLE);
    dual->ReleaseTypeAttr(ta);
    // The vtable half of the dual interface.
    HREFTYPE ref = 0;
    CComPtr<ITypeInfo> vtable;
    // For a dual interface the lookup by GUID yields the dispatch view. Index -1 is the special
    // value that leads from there to the matching vtable interface, whose function list leaves out
    // the inherited IUnknown and IDispatch methods.
    ASSERT_EQ(S_OK, dual->GetRefTypeOfImplType(-1, &ref));
    ASSERT_EQ(S_OK, dual->GetRefTypeInfo(ref, &vtable));
    ASSERT_EQ(S_OK, vtable->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_INTERFACE, ta->typekind);
    EXPECT_TRUE(ta->wTypeFlags & TYPEFLAG_FOLEAUTOMATION);
    EXPECT_EQ(85, ta->cFuncs);
    // Copied out because ta is invalid once released.
    UINT funcs = ta->cFuncs;
    vtable->ReleaseTypeAttr(ta);
    // The second bound keeps members[i] inside the table when the library has more functions than
    // expected; the count check above does not stop the test.
    for (UINT i = 0; i < funcs && i < 85; ++i) {
        FUNCDESC* fd = nullptr;
        ASSERT_EQ(S_OK, vtable->GetFuncDesc(i, &fd));
        CComBSTR n, help;
        vtable->GetDocumentation(fd->memid, &n, &help, nullptr, nullptr);
        const Member& m = members[i];
        // oVft is a byte offset and the division assumes 4-byte pointers, as in a 32-bit build.
        // Three IUnknown and four IDispatch methods come first, so Height sits at offset 28, slot
        // 7, and the last row, i = 84, in slot 91.
        EXPECT_EQ(int(7 + i), fd->oVft / 4) << i;
        EXPECT_EQ(m.id, fd->memid) << i;
        // The kind is what tells the two ViewRegion rows apart, as their name and identifier are
        // equal.
        EXPECT_EQ(m.kind, fd->invkind) << i;
        EXPECT_STREQ(m.name, n) << i;
        std::wstring expected = std::wstring(m.kind == M ? L"method " : L"property ") + m.name;
        EXPECT_STREQ(expected.c_str(), help) << i;
        vtable->ReleaseFuncDesc(fd);
    }

    CComPtr<ITypeInfo> events, coclass;
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(DIID__IDImageEvents, &events));
    ASSERT_EQ(S_OK, events->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_DISPATCH, ta->typekind);
    // The event interface is declared but empty.
    EXPECT_EQ(0, ta->cFuncs);
    events->ReleaseTypeAttr(ta);
    ASSERT_EQ(S_OK, lib->GetTypeInfoOfGuid(CLSID_DImage, &coclass));
    ASSERT_EQ(S_OK, coclass->GetTypeAttr(&ta));
    EXPECT_EQ(TKIND_COCLASS, ta->typekind);
    EXPECT_EQ(2, ta->cImplTypes);
    coclass->ReleaseTypeAttr(ta);
    // A coclass can have one default incoming interface and one default source interface, so both
    // entries can carry the default flag.
    for (UINT i = 0; i < 2; ++i) {
        INT flags = 0;
        coclass->GetImplTypeFlags(i, &flags);
        EXPECT_TRUE(flags & IMPLTYPEFLAG_FDEFAULT);
    }
}

// The language library is bound with the first class object and freed when
// nothing of the module is in use; the next object binds it again.
TEST(Registered, LanguageLibraryFollowsTheModuleLocks)
{
    // Drops a module left loaded by an earlier test, so that the creation below starts from a
    // fresh load where possible.
    CoFreeUnusedLibraries();
    CComPtr<IDImage> image;
    ASSERT_EQ(S_OK, image.CoCreateInstance(CLSID_DImage, nullptr, CLSCTX_INPROC_SERVER));
    HMODULE module = GetModuleHandleA(kControlModule);
    ASSERT_NE(nullptr, module);
    EXPECT_NE(nullptr, GetModuleHandleA(kLanguageLibrary));
    CanUnloadFn canUnload = Export<CanUnloadFn>(module, "DllCanUnloadNow");
    ASSERT_NE(nullptr, canUnload);
    // A live object keeps the module in use. The query must refuse, and must also leave the
    // language library bound, which the next check confirms.
    EXPECT_EQ(S_FALSE, canUnload());
    EXPECT_NE(nullptr, GetModuleHandleA(kLanguageLibrary));
    // The string resources come from it.
    CComBSTR s;
    EXPECT_EQ(S_OK, image->GetIDString(42000, &s));
    EXPECT_STREQ(L"Mark an area first, then crop.", s);

    image.Release();
    // Asking whether the module can unload is itself what frees the language library: it is gone
    // before COM is told to unload anything. The order of these checks matters, and canUnload must
    // not be called after CoFreeUnusedLibraries, as its code is then unmapped.
    EXPECT_EQ(S_OK, canUnload());
    EXPECT_EQ(nullptr, GetModuleHandleA(kLanguageLibrary));
    CoFreeUnusedLibraries();
    EXPECT_EQ(nullptr, GetModuleHandleA(kControlModule));

    ASSERT_EQ(S_OK, image.CoCreateInstance(CLSID_DImage, nullptr, CLSCTX_INPROC_SERVER));
    EXPECT_NE(nullptr, GetModuleHandleA(kLanguageLibrary));
    CComBSTR again;
    EXPECT_EQ(S_OK, image->GetIDString(42000, &again));
    // s is a string owned by the test, so it outlives the unloading and can be compared with the
    // text read after the second binding.
    EXPECT_STREQ(s, again);
}

// A copy of the module in a folder without its language library cannot
// make objects, and says so.
TEST(Registered, MissingLanguageLibraryRefusesClassObjects)
{
    char bin[MAX_PATH];
    HMODULE registered = nullptr;
    {
        // An object is created only to get the registered module loaded, so that its full path can
        // be read. The path stays usable after the object is released at the end of the block.
        CComPtr<IDImage> image;
        ASSERT_EQ(S_OK, image.CoCreateInstance(CLSID_DImage, nullptr, CLSCTX_INPROC_SERVER));
        registered = GetModuleHandleA(kControlModule);
        ASSERT_NE(nullptr, registered);
        GetModuleFileNameA(registered, bin, MAX_PATH);
    }
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string dir = std::string(folder) + "\\lonely";
    // The result is ignored because the folder may remain from an earlier run. For the same reason
    // a leftover language library is deleted and an old copy of the module overwritten.
    CreateDirectoryA(dir.c_str(), nullptr);
    std::string copy = dir + "\\crvImage Control.dll";
    DeleteFileA((dir + "\\" + kLanguageLibrary).c_str());
    ASSERT_TRUE(CopyFileA(bin, copy.c_str(), FALSE));
    // The different full path makes Windows load the copy as a second module with its own globals,
    // so a language library already bound by the registered one does not count for it.
    HMODULE lonely = LoadLibraryA(copy.c_str());
    ASSERT_NE(nullptr, lonely);
    GetClassObjectFn get = Export<GetClassObjectFn>(lonely, "DllGetClassObject");
    ASSERT_NE(nullptr, get);
    // Starts as a non-null dummy, so the null check afterwards proves that the failing call
    // cleared the output.
    void* cf = reinterpret_cast<void*>(1);
    // Has to exist before the call so that the message box is recorded. Exactly one is expected,
    // captioned with the full path of the library in the copy's own folder; its text only has to
    // be non-empty.
    CMessageBoxProbe probe(IDOK);
    EXPECT_EQ(E_FAIL, get(CLSID_DImage, IID_IClassFactory, &cf));
    EXPECT_EQ(nullptr, cf);
    ASSERT_EQ(1u, probe.Seen().size());
    EXPECT_EQ(dir + "\\crvImage ControlResEN.DLL", probe.Seen()[0].caption);
    EXPECT_FALSE(probe.Seen()[0].text.empty());
    FreeLibrary(lonely);
}

TEST(Unregistered, LeavesNothingBehind)
{
    const std::wstring clsid = std::wstring(L"CLSID\\") + kClsid;
    EXPECT_FALSE(KeyExists(L"DImage.DImage"));
    EXPECT_FALSE(KeyExists(L"DImage.DImage.1"));
    EXPECT_FALSE(KeyExists(clsid));
    EXPECT_FALSE(KeyExists(std::wstring(L"TypeLib\\") + kLibid));
    // The shared CLSID parent must survive removal of the control's own subkey. It also shows that
    // KeyExists can still succeed, so the false results above are not just failed reads.
    EXPECT_TRUE(KeyExists(L"CLSID"));
    CComPtr<IDImage> image;
    EXPECT_EQ(REGDB_E_CLASSNOTREG, image.CoCreateInstance(CLSID_DImage, nullptr, CLSCTX_INPROC_SERVER));
}
