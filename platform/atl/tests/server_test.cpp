// The test server as an outside program sees it: registered into the prefix
// by regsvr32, created through COM, called through its vtable and by name,
// reporting errors, unloaded when unused.  Plain COM calls only.
//
// Registered.* runs while the server is registered; Unregistered.* runs
// after the fixture's cleanup has unregistered it.
#include <windows.h>
#include <ole2.h>
#include <comdef.h>

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "QuireAtlTest.h"

namespace {

// Declares ICalcPtr, whose constructors create an object from a CLSID or a ProgID and raise
// _com_error when that fails.
_COM_SMARTPTR_TYPEDEF(ICalc, __uuidof(ICalc));

// Used both to build the path and to find the loaded module. GetModuleHandleW matches on the file
// name, so a second copy needs a different one.
const wchar_t kServer[] = L"QuireAtlTest.dll";
// These paths are relative to HKEY_CLASSES_ROOT. The identifiers are spelled out rather than taken
// from the header, so a changed GUID must be changed here too.
const wchar_t kClsidKey[] = L"CLSID\\{FD0FC61F-6064-42E0-A392-63506DCC95EF}";
const wchar_t kTypeLibKey[] = L"TypeLib\\{63D52ACE-4D4B-4AC3-B441-40320CF59ED4}";
const wchar_t kInterfaceKey[] = L"Interface\\{A06A125D-2B5F-4D22-A060-9B92EF5224E0}";

// Gives the folder of the test program, not the current directory, without a trailing backslash:
// C:\\t\\test.exe gives C:\\t. The server must be registered from this folder for the path
// comparisons to hold.
std::wstring Folder()
{
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    std::wstring s(path);
    return s.substr(0, s.find_last_of(L'\\'));
}

std::wstring ServerPath() { return Folder() + L"\\" + kServer; }

// A NULL name reads the key's default value. A missing key, a value that is not a string and one
// too long for the buffer all come back as "<missing>", which then shows up in the failed
// comparison.
std::wstring ReadString(LPCWSTR key, LPCWSTR name = NULL)
{
    wchar_t buf[1024];
    // The size is in bytes, not characters.
    DWORD size = sizeof buf;
    if (RegGetValueW(HKEY_CLASSES_ROOT, key, name, RRF_RT_REG_SZ, NULL, buf, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buf;
}

// Serves keys that count by their presence alone, where ReadString would find no value. A failure
// to open for whatever reason reads as absent.
bool KeyExists(const std::wstring& key)
{
    HKEY k;
    if (RegOpenKeyExW(HKEY_CLASSES_ROOT, key.c_str(), 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

// Cuts each wide character down to a char, so only ASCII text survives; it is used for failure
// messages.
std::string Narrow(const std::wstring& s) { return std::string(s.begin(), s.end()); }

// Gives each test its own single-threaded apartment on the test's thread and takes it down
// afterwards.
class Apartment : public ::testing::Test
{
protected:
    // S_OK rather than S_FALSE also shows that the thread had no apartment left over from an
    // earlier test.
    void SetUp() override { ASSERT_EQ(S_OK, CoInitialize(NULL)); }
    void TearDown() override
    {
        CoFreeUnusedLibraries();
        CoUninitialize();
    }
};

// Each test starts with its own Calc object in calc. Creating it loads the server, which is why
// tests can look the DLL up with GetModuleHandleW straight away, and holding it keeps the DLL
// loaded until calc is released.
class Registered : public Apartment
{
protected:
    void SetUp() override
    {
        // COM must be initialised before an object can be created; TearDown goes in the opposite
        // order.
        Apartment::SetUp();
        ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Calc, NULL, CLSCTX_INPROC_SERVER, IID_ICalc,
                                         (void**)&calc));
    }
    void TearDown() override
    {
        // Null if creation failed, since gtest runs TearDown even then. The release has to come
        // before the base class closes COM, which may unload the code that Release runs in.
        if (calc)
            calc->Release();
        Apartment::TearDown();
    }

    // A failed lookup is reported with the name and returns DISPID_UNKNOWN.
    DISPID Id(LPCWSTR name)
    {
        DISPID id = DISPID_UNKNOWN;
        LPOLESTR names[] = {const_cast<LPOLESTR>(name)};
        EXPECT_EQ(S_OK, calc->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id)) << Narrow(name);
        return id;
    }

    // Calls by name with the arguments in their natural order.
    HRESULT Call(LPCWSTR name, WORD flags, std::vector<VARIANT> args, VARIANT* result,
                 EXCEPINFO* excep = NULL)
    {
        // DISPPARAMS wants the last argument first, so Divide(1, 0) is passed as {0, 1}. The copy
        // is shallow: both vectors share the same strings, and only args is cleared.
        std::vector<VARIANT> reversed(args.rbegin(), args.rend());
        DISPPARAMS params = {reversed.empty() ? NULL : reversed.data(), NULL, (UINT)reversed.size(), 0};
        DISPID put = DISPID_PROPERTYPUT;
        // A property put must pass its new value as an argument named DISPID_PROPERTYPUT, or
        // Invoke does not recognise it as the value.
        if (flags & DISPATCH_PROPERTYPUT) {
            params.rgdispidNamedArgs = &put;
            params.cNamedArgs = 1;
        }
        EXCEPINFO local;
        UINT argErr = 0;
        HRESULT hr = calc->Invoke(Id(name), IID_NULL, LOCALE_USER_DEFAULT, flags, &params, result,
                                  excep ? excep : &local, &argErr);
        // Call takes over its arguments: callers pass Text() straight in and must not free it.
        // Clearing waits until Invoke has finished with the shared strings.
        for (VARIANT& v : args)
            VariantClear(&v);
        return hr;
    }

    // Owned by the fixture. A test that releases it early must set it to NULL, or TearDown
    // releases it a second time.
    ICalc* calc = NULL;
};

VARIANT Long(long n)
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_I4;
    V_I4(&v) = n;
    return v;
}

// The variant owns a new string, which Call frees when it is passed as an argument.
VARIANT Text(LPCWSTR s)
{
    VARIANT v;
    VariantInit(&v);
    V_VT(&v) = VT_BSTR;
    V_BSTR(&v) = SysAllocString(s);
    return v;
}

}  // namespace

TEST_F(Registered, ScriptAndTypeLibraryWroteTheirKeys)
{
    // A NULL name stands for the key's default value.
    struct Case {
        std::wstring key;
        const wchar_t* name;
        std::wstring value;
    } cases[] = {
        {L"QuireAtlTest.Calc.1", NULL, L"Calc Class"},
        {L"QuireAtlTest.Calc.1\\CLSID", NULL, L"{FD0FC61F-6064-42E0-A392-63506DCC95EF}"},
        {L"QuireAtlTest.Calc", NULL, L"Calc Class"},
        {L"QuireAtlTest.Calc\\CLSID", NULL, L"{FD0FC61F-6064-42E0-A392-63506DCC95EF}"},
        {L"QuireAtlTest.Calc\\CurVer", NULL, L"QuireAtlTest.Calc.1"},
        {kClsidKey, NULL, L"Calc Class"},
        {std::wstring(kClsidKey) + L"\\ProgID", NULL, L"QuireAtlTest.Calc.1"},
        {std::wstring(kClsidKey) + L"\\VersionIndependentProgID", NULL, L"QuireAtlTest.Calc"},
        {std::wstring(kClsidKey) + L"\\InprocServer32", NULL, ServerPath()},
        {std::wstring(kClsidKey) + L"\\InprocServer32", L"ThreadingModel", L"Apartment"},
        {std::wstring(kClsidKey) + L"\\ToolboxBitmap32", NULL, ServerPath() + L", 101"},
        {std::wstring(kClsidKey) + L"\\MiscStatus", NULL, L"0"},
        {std::wstring(kClsidKey) + L"\\MiscStatus\\1", NULL, L"131473"},
        {std::wstring(kClsidKey) + L"\\TypeLib", NULL, L"{63D52ACE-4D4B-4AC3-B441-40320CF59ED4}"},
        {std::wstring(kClsidKey) + L"\\Version", NULL, L"1.0"},
        {std::wstring(kTypeLibKey) + L"\\1.0", NULL, L"QuireAtlTest 1.0 Type Library"},
        {std::wstring(kTypeLibKey) + L"\\1.0\\0\\win32", NULL, ServerPath()},
        {std::wstring(kTypeLibKey) + L"\\1.0\\HELPDIR", NULL, Folder()},
        {std::wstring(kInterfaceKey) + L"\\ProxyStubClsid32", NULL, L"{00020424-0000-0000-C000-000000000046}"},
    };
    for (const Case& c : cases) {
        std::wstring got = ReadString(c.key.c_str(), c.name);
        // Compared without regard to case, because the registered path and the one from
        // GetModuleFileNameW may differ in it.
        EXPECT_EQ(0, lstrcmpiW(c.value.c_str(), got.c_str()))
            << Narrow(c.key) << ": " << Narrow(got) << " instead of " << Narrow(c.value);
    }
    // Only the presence of these keys is checked, not a value.
    for (const wchar_t* flag : {L"\\Programmable", L"\\Control", L"\\Insertable"})
        EXPECT_TRUE(KeyExists(std::wstring(kClsidKey) + flag)) << Narrow(flag);
    // Served, but never registered.
    EXPECT_FALSE(KeyExists(L"CLSID\\{269C67F8-28B8-48E8-970A-A60BFFF211E0}"));
}

TEST_F(Registered, CreatedByProgIDAndCalledThroughTheVtable)
{
    CLSID clsid;
    // Resolves the name without a version, so this also depends on the CLSID key beneath it.
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"QuireAtlTest.Calc", &clsid));
    EXPECT_TRUE(IsEqualCLSID(CLSID_Calc, clsid));
    ICalc* byName = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(clsid, NULL, CLSCTX_ALL, IID_ICalc, (void**)&byName));
    EXPECT_NE(calc, byName);  // a new object each time
    byName->Release();

    long n = 0;
    EXPECT_EQ(S_OK, calc->Add(40, 2, &n));
    EXPECT_EQ(42, n);
    EXPECT_EQ(E_POINTER, calc->Add(1, 1, NULL));
    BSTR a = SysAllocString(L"con"), joined = NULL;
    // A NULL BSTR counts as an empty string, so "con" and NULL give "con".
    EXPECT_EQ(S_OK, calc->Concat(a, NULL, &joined));
    EXPECT_STREQ(L"con", joined);
    // Concat hands over a new string each time, so this one is freed before the next call
    // overwrites the pointer.
    SysFreeString(joined);
    EXPECT_EQ(S_OK, calc->Concat(a, a, &joined));
    EXPECT_STREQ(L"concon", joined);
    SysFreeString(joined);
    SysFreeString(a);
    EXPECT_EQ(S_OK, calc->put_Total(-7));
    EXPECT_EQ(S_OK, calc->get_Total(&n));
    EXPECT_EQ(-7, n);
    OLE_COLOR colour = 0;
    EXPECT_EQ(S_OK, calc->get_Colour(&colour));
    EXPECT_EQ(0x00336699u, colour);
    // Left uninitialised, because Range initialises it.
    VARIANT range;
    ASSERT_EQ(S_OK, calc->Range(3, &range));
    ASSERT_EQ(VT_ARRAY | VT_I4, V_VT(&range));
    long upper = -1;
    SafeArrayGetUBound(V_ARRAY(&range), 1, &upper);
    // Three elements starting at index 0 end at 2.
    EXPECT_EQ(2, upper);
    VariantClear(&range);
    VARIANT v = Long(42);
    BSTR text = NULL;
    EXPECT_EQ(S_OK, calc->Describe(v, &text));
    EXPECT_STREQ(L"42", text);
    SysFreeString(text);

    // The second interface, and one object behind both.
    ICounter* counter = NULL;
    ASSERT_EQ(S_OK, calc->QueryInterface(IID_ICounter, (void**)&counter));
    // The counter is separate from the total: put_Total(-7) above has no effect on it, and its
    // first value is 1.
    EXPECT_EQ(S_OK, counter->Next(&n));
    EXPECT_EQ(1, n);
    // Interface pointers to one object may differ, but COM requires every query for IUnknown to
    // give the same pointer, so identity is compared on that.
    IUnknown *u1 = NULL, *u2 = NULL;
    counter->QueryInterface(IID_IUnknown, (void**)&u1);
    calc->QueryInterface(IID_IUnknown, (void**)&u2);
    EXPECT_EQ(u1, u2);
    u1->Release();
    u2->Release();
    counter->Release();
    // Starts as a non-null value, so the check for null proves that the failed query cleared it.
    IUnknown* none = (IUnknown*)1;
    EXPECT_EQ(E_NOINTERFACE, calc->QueryInterface(IID_IClassFactory, (void**)&none));
    EXPECT_EQ(nullptr, none);
}

TEST_F(Registered, CalledByNameThroughIDispatch)
{
    UINT count = 0;
    EXPECT_EQ(S_OK, calc->GetTypeInfoCount(&count));
    EXPECT_EQ(1u, count);
    ITypeInfo* info = NULL;
    ASSERT_EQ(S_OK, calc->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info));
    BSTR name = NULL;
    // MEMBERID_NIL asks for the name of the type itself rather than of a member.
    info->GetDocumentation(MEMBERID_NIL, &name, NULL, NULL, NULL);
    EXPECT_STREQ(L"ICalc", name);
    SysFreeString(name);
    info->Release();
    // There is one type description, so index 1 is the first invalid one.
    EXPECT_EQ(DISP_E_BADINDEX, calc->GetTypeInfo(1, LOCALE_USER_DEFAULT, &info));

    // The numbers are the interface's dispatch identifiers and must stay in step with it. The
    // lower-case "concat" shows that lookup ignores case.
    struct Case {
        const wchar_t* name;
        DISPID id;
    } ids[] = {{L"Add", 1}, {L"concat", 2}, {L"Total", 3}, {L"Divide", 4},
               {L"Describe", 5}, {L"Colour", 6}, {L"Range", 7}};
    for (const Case& c : ids)
        EXPECT_EQ(c.id, Id(c.name)) << Narrow(c.name);
    DISPID unknown = 0;
    // Looked up directly, since Id treats failure as a test error.
    LPOLESTR bad[] = {const_cast<LPOLESTR>(L"Multiply")};
    EXPECT_EQ(DISP_E_UNKNOWNNAME, calc->GetIDsOfNames(IID_NULL, bad, 1, LOCALE_USER_DEFAULT, &unknown));

    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(S_OK, Call(L"Add", DISPATCH_METHOD, {Long(40), Long(2)}, &r));
    EXPECT_EQ(VT_I4, V_VT(&r));
    EXPECT_EQ(42, V_I4(&r));
    // Arguments are coerced to the declared types.
    EXPECT_EQ(S_OK, Call(L"Add", DISPATCH_METHOD, {Text(L"20"), Text(L"3")}, &r));
    // 23 and not "203": the strings became numbers before they were added.
    EXPECT_EQ(23, V_I4(&r));
    EXPECT_EQ(S_OK, Call(L"Concat", DISPATCH_METHOD, {Text(L"by "), Text(L"name")}, &r));
    EXPECT_EQ(VT_BSTR, V_VT(&r));
    EXPECT_STREQ(L"by name", V_BSTR(&r));
    VariantClear(&r);
    // A put returns no value, so no result is asked for.
    EXPECT_EQ(S_OK, Call(L"Total", DISPATCH_PROPERTYPUT, {Long(99)}, NULL));
    EXPECT_EQ(S_OK, Call(L"Total", DISPATCH_PROPERTYGET, {}, &r));
    EXPECT_EQ(99, V_I4(&r));
    long total = 0;
    // Read through the vtable, this shows that both routes reach the same member.
    calc->get_Total(&total);
    EXPECT_EQ(99, total);
    EXPECT_EQ(S_OK, Call(L"Range", DISPATCH_METHOD, {Long(4)}, &r));
    EXPECT_EQ(VT_ARRAY | VT_I4, V_VT(&r));
    VariantClear(&r);
    // Add takes two values, and a call with one is turned down for its count.
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(L"Add", DISPATCH_METHOD, {Long(1)}, &r));
}

TEST_F(Registered, ErrorsThroughErrorInfoAndExcepInfo)
{
    ISupportErrorInfo* sei = NULL;
    ASSERT_EQ(S_OK, calc->QueryInterface(IID_ISupportErrorInfo, (void**)&sei));
    EXPECT_EQ(S_OK, sei->InterfaceSupportsErrorInfo(IID_ICalc));
    // S_FALSE is a success code too, so the exact value has to be compared rather than tested with
    // SUCCEEDED.
    EXPECT_EQ(S_FALSE, sei->InterfaceSupportsErrorInfo(IID_ICounter));
    sei->Release();

    long n = 0;
    BSTR text = NULL;
    VARIANT range;
    // Each failure is kept as a function, so that it is raised just before its error object is
    // read and the cases do not overwrite one another's information.
    struct Case {
        const char* what;
        std::function<HRESULT()> call;
        HRESULT expected;
        const wchar_t* description;
    } cases[] = {
        {"Divide", [&] { return calc->Divide(1, 0, &n); }, E_INVALIDARG, L"Division by zero"},
        {"Describe",
         [&] {
             // An array has no conversion to a string, so Describe takes its error path. The test
             // still owns the array and clears it after the call.
             VARIANT unconvertible;
             VariantInit(&unconvertible);
             V_VT(&unconvertible) = VT_ARRAY | VT_I4;
             V_ARRAY(&unconvertible) = SafeArrayCreateVector(VT_I4, 0, 1);
             HRESULT hr = calc->Describe(unconvertible, &text);
             VariantClear(&unconvertible);
             return hr;
         },
         MAKE_HRESULT(1, FACILITY_ITF, 200), L"The value has no text form"},
        {"Range", [&] { return calc->Range(-1, &range); }, E_INVALIDARG,
         L"A range cannot have a negative length"},
    };
    for (const Case& c : cases) {
        EXPECT_EQ(c.expected, c.call()) << c.what;
        IErrorInfo* pei = NULL;
        // GetErrorInfo also removes the object from the thread, so each round sees only the error
        // its own call left. S_OK matters here: S_FALSE would mean there was none.
        ASSERT_EQ(S_OK, GetErrorInfo(0, &pei)) << c.what;
        BSTR desc = NULL, source = NULL;
        GUID guid;
        pei->GetDescription(&desc);
        pei->GetSource(&source);
        pei->GetGUID(&guid);
        EXPECT_STREQ(c.description, desc) << c.what;
        // The source is the class's versioned ProgID.
        EXPECT_STREQ(L"QuireAtlTest.Calc.1", source) << c.what;
        EXPECT_TRUE(IsEqualIID(IID_ICalc, guid)) << c.what;
        SysFreeString(desc);
        SysFreeString(source);
        pei->Release();
    }

    // Through IDispatch the same failure is an exception with its text.
    EXCEPINFO excep = {};
    VARIANT r;
    VariantInit(&r);
    // Invoke reports that the member failed; the HRESULT of Divide itself moves into scode.
    EXPECT_EQ(DISP_E_EXCEPTION, Call(L"Divide", DISPATCH_METHOD, {Long(1), Long(0)}, &r, &excep));
    EXPECT_EQ(E_INVALIDARG, excep.scode);
    EXPECT_STREQ(L"Division by zero", excep.bstrDescription);
    EXPECT_STREQ(L"QuireAtlTest.Calc.1", excep.bstrSource);
    // Invoke passes ownership of these strings to the caller.
    SysFreeString(excep.bstrDescription);
    SysFreeString(excep.bstrSource);
    SysFreeString(excep.bstrHelpFile);

    // And the compiler's COM support raises it with the same information.
    try {
        // Called afresh, because _com_issue_errorex picks its details up from the error object
        // this call leaves on the thread.
        HRESULT hr = calc->Divide(5, 0, &n);
        if (FAILED(hr))
            _com_issue_errorex(hr, calc, IID_ICalc);
        FAIL() << "nothing raised";
    } catch (const _com_error& e) {
        EXPECT_EQ(E_INVALIDARG, e.Error());
        EXPECT_EQ(_bstr_t(L"Division by zero"), e.Description());
        EXPECT_EQ(_bstr_t(L"QuireAtlTest.Calc.1"), e.Source());
        EXPECT_TRUE(IsEqualIID(IID_ICalc, e.GUID_()));
    }
}

TEST_F(Registered, CompilerSmartPointersCreateAndRaise)
{
    ICalcPtr byClsid(CLSID_Calc);
    ICalcPtr byProgID(L"QuireAtlTest.Calc.1");
    // Checked even though constructors raise, since a class that lacks the interface leaves the
    // pointer null instead.
    ASSERT_TRUE(bool(byClsid));
    ASSERT_TRUE(bool(byProgID));
    long n = 0;
    byProgID->Add(1, 2, &n);
    EXPECT_EQ(3, n);
    ICounter* counter = NULL;
    // The raw pointer receives a reference of its own, which must be released by hand.
    EXPECT_EQ(S_OK, byClsid.QueryInterface(IID_ICounter, &counter));
    counter->Release();
    try {
        // No such ProgID exists, so the constructor has to raise. The exact code is left open;
        // only failure is required.
        ICalcPtr none(L"QuireAtlTest.Nothing");
        FAIL() << "nothing raised";
    } catch (const _com_error& e) {
        EXPECT_TRUE(FAILED(e.Error()));
    }
}

TEST_F(Registered, ClassObjectsOfTheModule)
{
    // The fixture's object already loaded the DLL, and this call adds no reference to it.
    HMODULE server = GetModuleHandleW(kServer);
    ASSERT_NE(nullptr, server);
    typedef HRESULT(WINAPI * GetClassObjectFn)(REFCLSID, REFIID, LPVOID*);
    // After the casts nothing checks the signature, so the typedef must repeat that of the export,
    // WINAPI included.
    GetClassObjectFn get = reinterpret_cast<GetClassObjectFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(server, "DllGetClassObject")));
    ASSERT_NE(nullptr, get);

    // Tally is served by the module without being registered.
    IClassFactory* cf = NULL;
    // Asks the DLL directly, so the registry plays no part.
    ASSERT_EQ(S_OK, get(CLSID_Tally, IID_IClassFactory, (void**)&cf));
    ICounter* tally = NULL;
    ASSERT_EQ(S_OK, cf->CreateInstance(NULL, IID_ICounter, (void**)&tally));
    long n = 0;
    tally->Next(&n);
    EXPECT_EQ(100, n);
    tally->Next(&n);
    EXPECT_EQ(101, n);
    tally->Release();
    // The factory serves merely as some non-null outer object. IID_IUnknown is the interface COM
    // demands for aggregation, so the refusal cannot be due to the interface asked for.
    IUnknown* outer = cf;
    IUnknown* aggregated = NULL;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, cf->CreateInstance(outer, IID_IUnknown, (void**)&aggregated));
    cf->Release();
    ICounter* none = NULL;
    // COM looks the class up in the registry, where Tally has no entry, although the DLL holding
    // it is loaded.
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_Tally, NULL, CLSCTX_INPROC_SERVER, IID_ICounter, (void**)&none));

    // Starts non-null to show that failure clears it. The identifier passed below is an
    // interface's, which is in no object map entry.
    void* p = (void*)1;
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, get(IID_ICalc, IID_IClassFactory, &p));
    EXPECT_EQ(nullptr, p);
}

// Follows the module's lock count down to zero, first with an object, then with only a server
// lock, then with neither, comparing what DllCanUnloadNow says with what COM does about it.
TEST_F(Registered, UnloadsWhenTheLastReferenceGoes)
{
    HMODULE server = GetModuleHandleW(kServer);
    ASSERT_NE(nullptr, server);
    typedef HRESULT(WINAPI * CanUnloadFn)();
    CanUnloadFn canUnload = reinterpret_cast<CanUnloadFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(server, "DllCanUnloadNow")));
    ASSERT_NE(nullptr, canUnload);

    // The type information it caches does not keep it loaded either.
    VARIANT r;
    VariantInit(&r);
    EXPECT_EQ(S_OK, Call(L"Add", DISPATCH_METHOD, {Long(1), Long(2)}, &r));

    // The object in calc alone holds the count up here.
    EXPECT_EQ(S_FALSE, canUnload());
    CoFreeUnusedLibraries();
    EXPECT_NE(nullptr, GetModuleHandleW(kServer));

    // A locked class factory keeps it too.
    IClassFactory* cf = NULL;
    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Calc, CLSCTX_INPROC_SERVER, NULL, IID_IClassFactory,
                                     (void**)&cf));
    // The lock outlives the factory pointer: releasing the factory does not undo it.
    EXPECT_EQ(S_OK, cf->LockServer(TRUE));
    cf->Release();
    calc->Release();
    // Stops TearDown from releasing the object again if a later assertion ends the test.
    calc = NULL;
    EXPECT_EQ(S_FALSE, canUnload());
    CoFreeUnusedLibraries();
    ASSERT_NE(nullptr, GetModuleHandleW(kServer));

    ASSERT_EQ(S_OK, CoGetClassObject(CLSID_Calc, CLSCTX_INPROC_SERVER, NULL, IID_IClassFactory,
                                     (void**)&cf));
    // The lock belongs to the module, so a factory fetched anew can take it off. Each
    // LockServer(TRUE) needs one such call, or the DLL stays loaded.
    EXPECT_EQ(S_OK, cf->LockServer(FALSE));
    cf->Release();
    EXPECT_EQ(S_OK, canUnload());
    CoFreeUnusedLibraries();
    EXPECT_EQ(nullptr, GetModuleHandleW(kServer));

    // And it comes back for the next object.
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Calc, NULL, CLSCTX_INPROC_SERVER, IID_ICalc, (void**)&calc));
    // calc is set again by the creation above, so TearDown releases this object.
    long n = 0;
    EXPECT_EQ(S_OK, calc->Add(2, 2, &n));
    EXPECT_EQ(4, n);
}

// Re-registers the same class from a copy of the DLL, checks that COM follows the new path, and
// then registers the original again, since other tests compare the registered paths with the test
// program's folder.
TEST_F(Registered, RegistrationRewritesForceRemoveKeysAndQuotesItsPath)
{
    // A key left under the class by someone else goes with re-registration.
    HKEY stale;
    ASSERT_EQ(ERROR_SUCCESS,
              RegCreateKeyW(HKEY_CLASSES_ROOT, (std::wstring(kClsidKey) + L"\\Stale").c_str(), &stale));
    RegCloseKey(stale);

    // A copy of the server in a folder whose name holds a quote.
    wchar_t cwd[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, cwd);
    // Registration scripts put strings between single quotes, so an apostrophe in the path would
    // end the string early if it were not escaped.
    std::wstring dir = std::wstring(cwd) + L"\\it's here";
    CreateDirectoryW(dir.c_str(), NULL);
    // The different file name lets GetModuleHandleW tell the copy from the original, which is
    // still loaded.
    std::wstring copy = dir + L"\\QuireAtlTestCopy.dll";
    // FALSE allows a copy left by an earlier run to be overwritten.
    ASSERT_TRUE(CopyFileW(ServerPath().c_str(), copy.c_str(), FALSE));
    wchar_t full[MAX_PATH];
    GetFullPathNameW(copy.c_str(), MAX_PATH, full, NULL);

    typedef HRESULT(WINAPI * RegisterFn)();
    HMODULE h = LoadLibraryW(full);
    ASSERT_NE(nullptr, h);
    RegisterFn reg = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(h, "DllRegisterServer")));
    ASSERT_EQ(S_OK, reg());
    // Unloaded here, so that finding the module further down shows COM loaded it through the
    // registry.
    FreeLibrary(h);
    EXPECT_FALSE(KeyExists(std::wstring(kClsidKey) + L"\\Stale"));
    EXPECT_EQ(0, lstrcmpiW(full, ReadString((std::wstring(kClsidKey) + L"\\InprocServer32").c_str()).c_str()));
    EXPECT_EQ(L"Apartment", ReadString((std::wstring(kClsidKey) + L"\\InprocServer32").c_str(), L"ThreadingModel"));

    // COM now loads the copy.
    ICalc* fromCopy = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_Calc, NULL, CLSCTX_INPROC_SERVER, IID_ICalc, (void**)&fromCopy));
    EXPECT_NE(nullptr, GetModuleHandleW(L"QuireAtlTestCopy.dll"));
    fromCopy->Release();

    // The original takes its registration back.
    HMODULE original = GetModuleHandleW(kServer);
    ASSERT_NE(nullptr, original);
    reg = reinterpret_cast<RegisterFn>(
        reinterpret_cast<void (*)()>(GetProcAddress(original, "DllRegisterServer")));
    ASSERT_EQ(S_OK, reg());
    EXPECT_EQ(0, lstrcmpiW(ServerPath().c_str(),
                           ReadString((std::wstring(kClsidKey) + L"\\InprocServer32").c_str()).c_str()));
    // Registration also moved the type library's path, so that has to come back as well.
    EXPECT_EQ(0, lstrcmpiW(ServerPath().c_str(),
                           ReadString((std::wstring(kTypeLibKey) + L"\\1.0\\0\\win32").c_str()).c_str()));
    // The copy must be out of memory before it can be deleted, as Windows does not delete a DLL
    // that is loaded.
    CoFreeUnusedLibraries();
    EXPECT_EQ(nullptr, GetModuleHandleW(L"QuireAtlTestCopy.dll"));
    DeleteFileW(copy.c_str());
}

// Builds on Apartment rather than Registered, whose SetUp would fail without the registered class.
class Unregistered : public Apartment
{
};

TEST_F(Unregistered, LeftNothingBehind)
{
    const std::wstring gone[] = {L"QuireAtlTest.Calc.1", L"QuireAtlTest.Calc", kClsidKey,
                                 kTypeLibKey, kInterfaceKey};
    for (const std::wstring& key : gone)
        EXPECT_FALSE(KeyExists(key)) << Narrow(key);
    // Confirms that the shared parent key survived, and that the absences above are not just
    // KeyExists failing throughout.
    EXPECT_TRUE(KeyExists(L"CLSID"));
    ICalc* calc = NULL;
    EXPECT_EQ(REGDB_E_CLASSNOTREG,
              CoCreateInstance(CLSID_Calc, NULL, CLSCTX_INPROC_SERVER, IID_ICalc, (void**)&calc));
    CLSID clsid;
    EXPECT_NE(S_OK, CLSIDFromProgID(L"QuireAtlTest.Calc", &clsid));
}
