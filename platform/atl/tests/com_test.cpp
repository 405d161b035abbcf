// Objects on the component layer inside the test program: interface maps,
// reference counts and module locks, class factories from the object map,
// error information and registration scripts.
#include <atlbase.h>

// The ATL headers included after this point refer to a module object by the name _Module, so the
// definition has to stand between atlbase.h and atlcom.h.
CComModule _Module;

#include <atlcom.h>

#include <gtest/gtest.h>

#include <string>

#include "testdual.h"
#include "testres.h"

namespace {

// {6B5D9F4E-2C34-4A7B-9E51-8D7A1C3B2E01}
const CLSID CLSID_TestWindow = {0x6b5d9f4e, 0x2c34, 0x4a7b, {0x9e, 0x51, 0x8d, 0x7a, 0x1c, 0x3b, 0x2e, 0x01}};
// {6B5D9F4E-2C34-4A7B-9E51-8D7A1C3B2E02}
const IID IID_ITestExtra = {0x6b5d9f4e, 0x2c34, 0x4a7b, {0x9e, 0x51, 0x8d, 0x7a, 0x1c, 0x3b, 0x2e, 0x02}};

// Both counters are global because the tests read them after the object they describe is gone.
// SetUp sets them back to zero, so a count covers one test only.
int g_destroyed = 0;
int g_finalReleased = 0;

// Two branches that both inherit IPersist, a further interface, and map
// entries of every kind.
class ATL_NO_VTABLE CTestWindow : public CComObjectRootEx<CComSingleThreadModel>,
                                  public CComCoClass<CTestWindow, &CLSID_TestWindow>,
                                  public IPersistStream,
                                  public IPersistFile,
                                  public IOleWindow
{
public:
    // Also runs for an object whose FinalConstruct failed, which is how the tests see that
    // CreateInstance deleted it.
    ~CTestWindow() { ++g_destroyed; }

    // Registering the module writes nothing for this class. The ErrorInformation test counts on
    // that: with no registered name, the error source must be empty.
    DECLARE_NO_REGISTRY()

    BEGIN_COM_MAP(CTestWindow)
        COM_INTERFACE_ENTRY(IPersistStream)
        COM_INTERFACE_ENTRY2(IPersist, IPersistFile)
        COM_INTERFACE_ENTRY(IPersistFile)
        COM_INTERFACE_ENTRY_FUNC(IID_ITestExtra, 0, Refuse)
        COM_INTERFACE_ENTRY_IID(IID_ITestExtra, IOleWindow)  // not reached
        COM_INTERFACE_ENTRY_FUNC_BLIND(0, Pass)
        COM_INTERFACE_ENTRY(IOleWindow)
    END_COM_MAP()

    static HRESULT WINAPI Refuse(void*, REFIID, void**, DWORD_PTR) { return E_NOINTERFACE; }
    // A blind entry has no interface id of its own, so this is called for each id that gets past
    // the entries above it. IOleWindow has its one usable entry after this one and is found only
    // because S_FALSE does not stop the search.
    static HRESULT WINAPI Pass(void*, REFIID, void**, DWORD_PTR) { return S_FALSE; }

    // The flag is read, not cleared: once it is set, each later creation fails until SetUp resets
    // it. E_OUTOFMEMORY is the code the test expects to come out of CreateInstance unchanged.
    HRESULT FinalConstruct() { return s_failNext ? E_OUTOFMEMORY : S_OK; }
    void FinalRelease() { ++g_finalReleased; }

    // IPersist, through both branches
    STDMETHODIMP GetClassID(CLSID* p) override
    {
        *p = CLSID_TestWindow;
        return S_OK;
    }
    // IPersistStream
    STDMETHODIMP IsDirty() override { return S_FALSE; }
    // Load and Save exist twice, for streams and for files. The parameter types keep them apart,
    // so each one overrides the method of its own interface.
    STDMETHODIMP Load(IStream*) override { return E_NOTIMPL; }
    STDMETHODIMP Save(IStream*, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP GetSizeMax(ULARGE_INTEGER*) override { return E_NOTIMPL; }
    // IPersistFile
    STDMETHODIMP Load(LPCOLESTR, DWORD) override { return E_NOTIMPL; }
    STDMETHODIMP Save(LPCOLESTR, BOOL) override { return E_NOTIMPL; }
    STDMETHODIMP SaveCompleted(LPCOLESTR) override { return E_NOTIMPL; }
    STDMETHODIMP GetCurFile(LPOLESTR*) override { return E_NOTIMPL; }
    // IOleWindow
    STDMETHODIMP GetWindow(HWND* p) override
    {
        *p = (HWND)0x1234;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }

    // Static because it must be set before the object exists: CreateInstance runs the constructor
    // and FinalConstruct in one call.
    static bool s_failNext;
};
bool CTestWindow::s_failNext = false;

// An object whose FinalConstruct hands itself out and takes it back.
class ATL_NO_VTABLE CSelfUser : public CComObjectRootEx<CComSingleThreadModel>, public IOleWindow
{
public:
    // Holds an extra reference while FinalConstruct runs. Without it the count would go from 0 to
    // 1 and back to 0 inside FinalConstruct, and that Release would delete the object in the
    // middle of its own construction.
    DECLARE_PROTECT_FINAL_CONSTRUCT()

    BEGIN_COM_MAP(CSelfUser)
        COM_INTERFACE_ENTRY(IOleWindow)
    END_COM_MAP()

    HRESULT FinalConstruct()
    {
        IUnknown* self = NULL;
        // QueryInterface is virtual and is implemented by the CComObject class derived from this
        // one. The call works here because FinalConstruct runs after all constructors have
        // finished; in this class's constructor it could not reach that implementation.
        HRESULT hr = QueryInterface(IID_IUnknown, (void**)&self);
        if (SUCCEEDED(hr))
            self->Release();
        return hr;
    }
    STDMETHODIMP GetWindow(HWND* p) override
    {
        *p = NULL;
        return S_OK;
    }
    STDMETHODIMP ContextSensitiveHelp(BOOL) override { return E_NOTIMPL; }
};

// {2CF02EF3-7D5D-4B18-BB4D-B696F7173B73}: a library that exists nowhere.
const GUID LIBID_Nowhere = {0x2cf02ef3, 0x7d5d, 0x4b18, {0xbb, 0x4d, 0xb6, 0x96, 0xf7, 0x17, 0x3b, 0x73}};

// The library id is a template parameter so that each library gets a class of its own, with its
// own static type information holder. The dispatch test can therefore use a library that loads and
// one that does not, without either affecting the other's cached state.
template <const GUID* plibid>
class ATL_NO_VTABLE CTestDual : public CComObjectRootEx<CComSingleThreadModel>,
                                public IDispatchImpl<ITestDual, &IID_ITestDual, plibid>
{
public:
    BEGIN_COM_MAP(CTestDual)
        COM_INTERFACE_ENTRY(ITestDual)
        COM_INTERFACE_ENTRY(IDispatch)
    END_COM_MAP()

    STDMETHODIMP Twice(long n, long* result) override
    {
        *result = 2 * n;
        return S_OK;
    }
    // The caller owns the returned string. In the dispatch test it arrives inside the result
    // variant, and VariantClear frees it.
    STDMETHODIMP get_Name(BSTR* name) override
    {
        *name = SysAllocString(L"dual");
        return S_OK;
    }
    // Reads the static holder directly and adds no reference, so the pointer is good only for
    // comparing with null. It needs no object, which lets the test look at the cache after the
    // last one has been released.
    static ITypeInfo* Cached() { return CTestDual::_tih.m_pInfo; }
};

// The map is writable state, not just a table: GetClassObject leaves the class factory it made in
// the entry's pCF, where it stays until the module's Term releases it.
BEGIN_OBJECT_MAP(ObjectMap)
    OBJECT_ENTRY(CLSID_TestWindow, CTestWindow)
END_OBJECT_MAP()

std::vector<int> g_termOrder;
// The argument is the value given to AddTermFunc with the function. Registering the same function
// twice with different values is enough to show the order of the calls.
void WINAPI RecordTerm(DWORD_PTR dw) { g_termOrder.push_back((int)dw); }

// Gives each test a freshly initialised module. A test that calls Term itself must call Init again
// before it returns, because TearDown uses the module once more.
class ModuleTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        _Module.Init(ObjectMap, GetModuleHandle(NULL));
        g_destroyed = g_finalReleased = 0;
        CTestWindow::s_failNext = false;
    }
    void TearDown() override
    {
        // An object or a factory still held from outside keeps its lock and fails the test that
        // left it behind. The count is read before Term, while it still shows what the test did.
        EXPECT_EQ(0, _Module.GetLockCount());
        _Module.Term();
    }
};

// Reads a string value; a NULL name means the key's default value. A missing key, a missing value,
// a value of another type and text too long for the buffer all come back as "<missing>", so a
// comparison fails with a readable message and not with an error code.
std::wstring ReadString(HKEY root, LPCWSTR key, LPCWSTR name)
{
    wchar_t buf[1024];
    // RegGetValueW counts in bytes, not characters: 1024 two-byte characters make 2048. It also
    // guarantees the terminator for strings, so the buffer can be returned as it is.
    DWORD size = sizeof buf;
    if (RegGetValueW(root, key, name, RRF_RT_REG_SZ, NULL, buf, &size) != ERROR_SUCCESS)
        return L"<missing>";
    return buf;
}

// False means that the key could not be opened for reading, which on the current user's own keys
// amounts to its absence. The handle is closed again at once.
bool KeyExists(HKEY root, LPCWSTR key)
{
    HKEY k;
    if (RegOpenKeyExW(root, key, 0, KEY_READ, &k) != ERROR_SUCCESS)
        return false;
    RegCloseKey(k);
    return true;
}

}  // namespace

TEST_F(ModuleTest, InterfaceMapAnswersEachInterfaceThroughItsBranch)
{
    CComObject<CTestWindow>* obj = NULL;
    ASSERT_EQ(S_OK, CComObject<CTestWindow>::CreateInstance(&obj));
    // CreateInstance hands out an object that nobody holds yet, though it already locks the
    // module. The caller must add the first reference; the last Release then destroys the object
    // and drops the lock.
    EXPECT_EQ(0, obj->m_dwRef);
    EXPECT_EQ(1, _Module.GetLockCount());
    obj->AddRef();

    // Each base class has its own address inside the object, so the pointer shows which branch
    // answered. IUnknown comes from the first map entry, the IPersistStream branch, while IPersist
    // is sent through IPersistFile by its two-part entry. That cast takes two steps because a
    // direct one to IPersist would be ambiguous.
    struct Case {
        const IID* iid;
        void* expected;
    } cases[] = {
        {&IID_IUnknown, static_cast<IPersistStream*>(obj)},
        {&IID_IPersistStream, static_cast<IPersistStream*>(obj)},
        {&IID_IPersist, static_cast<IPersist*>(static_cast<IPersistFile*>(obj))},
        {&IID_IPersistFile, static_cast<IPersistFile*>(obj)},
        {&IID_IOleWindow, static_cast<IOleWindow*>(obj)},
    };
    for (const Case& c : cases) {
        void* p = NULL;
        EXPECT_EQ(S_OK, obj->QueryInterface(*c.iid, &p));
        EXPECT_EQ(c.expected, p);
        // The void pointer may be treated as IUnknown because each COM interface begins with those
        // three methods. The release balances the reference added by the query.
        static_cast<IUnknown*>(p)->Release();
    }
    // Every interface leads back to the same IUnknown.
    IOleWindow* w = NULL;
    ASSERT_EQ(S_OK, obj->QueryInterface(&w));
    IUnknown* u = NULL;
    ASSERT_EQ(S_OK, w->QueryInterface(IID_IUnknown, (void**)&u));
    // COM identity: asking any interface for IUnknown must give one and the same pointer, here the
    // IPersistStream branch, although the question went through IOleWindow.
    EXPECT_EQ(static_cast<IUnknown*>(static_cast<IPersistStream*>(obj)), u);
    HWND h = NULL;
    w->GetWindow(&h);
    EXPECT_EQ((HWND)0x1234, h);
    u->Release();
    w->Release();

    // A function entry that refuses its interface ends the search; a blind
    // one that passes lets it go on.
    void* p = (void*)1;
    // The pointer starts as a non-null value so that the null check proves the failed query wrote
    // to it. IID_ITestExtra stops at its function entry; IID_IStream below passes the blind entry
    // and runs off the end of the map.
    EXPECT_EQ(E_NOINTERFACE, obj->QueryInterface(IID_ITestExtra, &p));
    EXPECT_EQ(nullptr, p);
    p = (void*)1;
    EXPECT_EQ(E_NOINTERFACE, obj->QueryInterface(IID_IStream, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(E_POINTER, obj->QueryInterface(IID_IUnknown, NULL));

    // Back to the one reference added at the start, so each successful query was balanced. The
    // next Release deletes the object, and the checks after it read only globals and the module.
    EXPECT_EQ(1, obj->m_dwRef);
    EXPECT_EQ(0u, obj->Release());
    EXPECT_EQ(1, g_destroyed);
    EXPECT_EQ(1, g_finalReleased);
    EXPECT_EQ(0, _Module.GetLockCount());
}

TEST_F(ModuleTest, FailedConstructionDeletesTheObject)
{
    CTestWindow::s_failNext = true;
    // Starts as a non-null value so that the later check proves CreateInstance cleared it on
    // failure.
    CComObject<CTestWindow>* obj = (CComObject<CTestWindow>*)1;
    EXPECT_EQ(E_OUTOFMEMORY, CComObject<CTestWindow>::CreateInstance(&obj));
    EXPECT_EQ(nullptr, obj);
    EXPECT_EQ(1, g_destroyed);
    // The failure flag is still set here, so E_POINTER cannot have come from FinalConstruct.
    EXPECT_EQ(E_POINTER, CComObject<CTestWindow>::CreateInstance(NULL));

    // With its reference count protected, FinalConstruct may use the object.
    CComObject<CSelfUser>* self = NULL;
    ASSERT_EQ(S_OK, CComObject<CSelfUser>::CreateInstance(&self));
    // The count went 0, 1 for the protection, 2 for the query in FinalConstruct, 1 after its
    // release, and back to 0 without deleting the object.
    EXPECT_EQ(0, self->m_dwRef);
    // An object with a count of 0 has no reference to release, so the pair first takes one and
    // then gives it up. That destroys the object and frees its module lock before TearDown checks
    // the count.
    self->AddRef();
    self->Release();
}

TEST_F(ModuleTest, ClassFactoryFromTheObjectMap)
{
    void* p = (void*)1;
    // An interface id serves here as a class id that the object map does not contain; both are
    // plain GUIDs.
    EXPECT_EQ(CLASS_E_CLASSNOTAVAILABLE, _Module.GetClassObject(IID_IStream, IID_IClassFactory, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(E_POINTER, _Module.GetClassObject(CLSID_TestWindow, IID_IClassFactory, NULL));

    IClassFactory* cf = NULL;
    ASSERT_EQ(S_OK, _Module.GetClassObject(CLSID_TestWindow, IID_IClassFactory, (void**)&cf));
    // Held from outside, the factory locks the module; the map's own
    // reference does not.
    EXPECT_EQ(1, _Module.GetLockCount());
    IClassFactory* again = NULL;
    ASSERT_EQ(S_OK, _Module.GetClassObject(CLSID_TestWindow, IID_IClassFactory, (void**)&again));
    // The second request gets the factory kept in the map entry. More outside references to it add
    // no further lock, so the count stays at 1.
    EXPECT_EQ(cf, again);
    again->Release();
    EXPECT_EQ(1, _Module.GetLockCount());

    // Any non-null IUnknown will do as the outer object. The refusal holds even for IID_IUnknown,
    // the one interface an aggregating caller may ask for.
    IUnknown* outer = cf;
    p = (void*)1;
    EXPECT_EQ(CLASS_E_NOAGGREGATION, cf->CreateInstance(outer, IID_IOleWindow, &p));
    EXPECT_EQ(nullptr, p);
    EXPECT_EQ(CLASS_E_NOAGGREGATION, cf->CreateInstance(outer, IID_IUnknown, &p));
    EXPECT_EQ(E_NOINTERFACE, cf->CreateInstance(NULL, IID_IStream, &p));
    EXPECT_EQ(1, g_destroyed);  // the object made for an unknown interface

    IOleWindow* w = NULL;
    ASSERT_EQ(S_OK, cf->CreateInstance(NULL, IID_IOleWindow, (void**)&w));
    // The locks add up as follows: the factory 1, the window 2, LockServer 3, back to 2 with
    // LockServer(FALSE), 1 when the factory is released and 0 when the window goes.
    EXPECT_EQ(2, _Module.GetLockCount());
    EXPECT_EQ(S_OK, cf->LockServer(TRUE));
    EXPECT_EQ(3, _Module.GetLockCount());
    EXPECT_EQ(S_OK, cf->LockServer(FALSE));
    cf->Release();
    EXPECT_EQ(1, _Module.GetLockCount());
    w->Release();
    EXPECT_EQ(0, _Module.GetLockCount());
}

TEST_F(ModuleTest, TermReleasesFactoriesAndRunsTermFunctionsNewestFirst)
{
    IClassFactory* cf = NULL;
    ASSERT_EQ(S_OK, _Module.GetClassObject(CLSID_TestWindow, IID_IClassFactory, (void**)&cf));
    cf->Release();
    // The outside reference is gone but the map still holds the factory, so Term has something to
    // release.
    EXPECT_NE(nullptr, ObjectMap[0].pCF);
    g_termOrder.clear();
    _Module.AddTermFunc(RecordTerm, 1);
    _Module.AddTermFunc(RecordTerm, 2);
    _Module.Term();
    EXPECT_EQ(nullptr, ObjectMap[0].pCF);
    EXPECT_EQ((std::vector<int>{2, 1}), g_termOrder);
    _Module.Init(ObjectMap, GetModuleHandle(NULL));  // for TearDown
}

TEST_F(ModuleTest, ErrorInformation)
{
    struct Case {
        // Captureless lambdas convert to a plain function pointer, so each case can carry its own
        // overload of Error. With no code given the expected result is DISP_E_EXCEPTION; with a
        // resource id and a code of 0 the id itself becomes the code of a FACILITY_ITF failure.
        HRESULT (*call)();
        HRESULT expected;
        std::wstring description;
        const IID* iid;
    } cases[] = {
        {[] { return CTestWindow::Error(L"Wide text", IID_IOleWindow, E_ACCESSDENIED); },
         E_ACCESSDENIED, L"Wide text", &IID_IOleWindow},
        {[] { return CTestWindow::Error(L"No code"); }, DISP_E_EXCEPTION, L"No code", &GUID_NULL},
        {[] { return CTestWindow::Error("Ansi d\xe9j\xe0", IID_IPersist, E_FAIL); }, E_FAIL,
         L"Ansi d\u00e9j\u00e0", &IID_IPersist},
        {[] { return CTestWindow::Error(IDS_TEST_ERROR, IID_IPersist, 0, GetModuleHandle(NULL)); },
         MAKE_HRESULT(1, FACILITY_ITF, IDS_TEST_ERROR), L"The test object refused", &IID_IPersist},
    };
    for (Case& c : cases) {
        EXPECT_EQ(c.expected, c.call());
        IErrorInfo* pei = NULL;
        // GetErrorInfo takes the error object away from the thread and hands over its reference.
        // Each case therefore sees only the error its own call set, and must release it.
        ASSERT_EQ(S_OK, GetErrorInfo(0, &pei));
        BSTR desc = NULL, source = NULL;
        GUID guid;
        pei->GetDescription(&desc);
        pei->GetSource(&source);
        pei->GetGUID(&guid);
        EXPECT_EQ(c.description, desc ? desc : L"");
        EXPECT_TRUE(IsEqualGUID(*c.iid, guid));
        EXPECT_EQ(0u, SysStringLen(source));  // the class is not registered
        SysFreeString(desc);
        SysFreeString(source);
        pei->Release();
    }
}

// The scripts write to the real registry of the current user. TearDown also runs after a failed
// assertion, so both test keys are removed whatever happened, and the result of deleting a key
// that is not there is ignored.
class ScriptTest : public ModuleTest
{
protected:
    void TearDown() override
    {
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScript");
        RegDeleteTreeW(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScriptBad");
        ModuleTest::TearDown();
    }
};

TEST_F(ScriptTest, RegistersAndUnregistersAScript)
{
    // Inside a quoted value a doubled quote stands for one quote, and %WHO% is replaced from the
    // map. So 'it''s %WHO%' must be stored as it's Ann's: the quote inside the replacement must
    // not end the string.
    const wchar_t* script =
        L"HKCU\n{\n NoRemove Software\n {\n"
        L"  QuireAtlTestScript = s 'Top'\n  {\n"
        L"   val Quoted = s 'it''s %WHO%'\n   val Number = d '42'\n"
        L"   ForceRemove Fresh = s 'new'\n"
        L"   Inner = s 'goes'\n"
        L"  }\n }\n}\n";
    _ATL_REGMAP_ENTRY map[] = {{L"WHO", L"Ann's"}, {NULL, NULL}};
    const wchar_t* top = L"Software\\QuireAtlTestScript";

    ASSERT_EQ(S_OK, AtlRegistryScript(script, TRUE, map));
    EXPECT_EQ(L"Top", ReadString(HKEY_CURRENT_USER, top, NULL));
    EXPECT_EQ(L"it's Ann's", ReadString(HKEY_CURRENT_USER, top, L"Quoted"));
    DWORD number = 0, size = sizeof number;
    EXPECT_EQ(ERROR_SUCCESS, RegGetValueW(HKEY_CURRENT_USER, top, L"Number", RRF_RT_REG_DWORD,
                                          NULL, &number, &size));
    EXPECT_EQ(42u, number);
    EXPECT_EQ(L"goes", ReadString(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScript\\Inner", NULL));

    // ForceRemove: what was under the key before goes on registration.
    HKEY stale;
    // Plants a key that the script does not know beneath Fresh, so that the second registration
    // has something to remove.
    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyW(HKEY_CURRENT_USER,
                                           L"Software\\QuireAtlTestScript\\Fresh\\Stale", &stale));
    RegCloseKey(stale);
    ASSERT_EQ(S_OK, AtlRegistryScript(script, TRUE, map));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScript\\Fresh\\Stale"));
    EXPECT_EQ(L"new", ReadString(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScript\\Fresh", NULL));

    // Unregistration removes the keys, but not those marked NoRemove.
    ASSERT_EQ(S_OK, AtlRegistryScript(script, FALSE, map));
    // The script names the user's real Software key, and only the NoRemove mark keeps
    // unregistration from deleting it.
    EXPECT_TRUE(KeyExists(HKEY_CURRENT_USER, L"Software"));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, top));
}

TEST_F(ScriptTest, MalformedScriptsAreRefusedBeforeAnythingIsWritten)
{
    // In the third script the key's own entry is complete before the surplus brace, so a parser
    // that wrote while reading would leave the key behind. In the fourth, the doubled quote is a
    // literal one and the string runs on to the end of the script.
    const wchar_t* scripts[] = {
        L"HKCU\n{\n Software\n {\n  QuireAtlTestScriptBad = s 'x'\n  {\n }\n}\n",  // brace open
        L"HKCU\n{\n Software\n {\n  QuireAtlTestScriptBad = s 'x\n }\n}\n",         // quote open
        L"HKCU\n{\n Software\n {\n  QuireAtlTestScriptBad = s 'x'\n }\n}\n}\n",     // extra brace
        L"HKCU\n{\n Software\n {\n  QuireAtlTestScriptBad = s 'x''\n }\n}\n",       // '' is no end
    };
    for (const wchar_t* s : scripts) {
        EXPECT_EQ(DISP_E_EXCEPTION, AtlRegistryScript(s, TRUE, NULL)) << std::string(s, s + wcslen(s));
        EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScriptBad"));
    }
    EXPECT_EQ(E_POINTER, AtlRegistryScript(NULL, TRUE, NULL));
}

TEST_F(ScriptTest, ScriptsFromTheModulesResources)
{
    _ATL_REGMAP_ENTRY map[] = {{L"NAME", L"resource"}, {NULL, NULL}};
    ASSERT_EQ(S_OK, _Module.UpdateRegistryFromResource(IDR_TEST_SCRIPT, TRUE, map));
    wchar_t path[MAX_PATH];
    GetModuleFileNameW(NULL, path, MAX_PATH);
    // The map passed in defines only NAME, so the program's path under Module must be supplied by
    // the module itself.
    EXPECT_EQ(path, ReadString(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScript", L"Module"));
    EXPECT_EQ(L"resource", ReadString(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScript", L"Name"));
    EXPECT_EQ(S_OK, _Module.UpdateRegistryFromResource(IDR_TEST_SCRIPT, FALSE, map));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScript"));

    EXPECT_EQ(DISP_E_EXCEPTION, _Module.UpdateRegistryFromResource(IDR_TEST_SCRIPT_BAD, TRUE));
    EXPECT_FALSE(KeyExists(HKEY_CURRENT_USER, L"Software\\QuireAtlTestScriptBad"));
    EXPECT_EQ(HRESULT_FROM_WIN32(ERROR_RESOURCE_NAME_NOT_FOUND),
              _Module.UpdateRegistryFromResource(999, TRUE));
    // The scripts come from the module even when resources are loaded
    // from elsewhere.
    _Module.m_hInstResource = NULL;
    // Registers and unregisters once more with the resource handle cleared, so a lookup through
    // that handle could not pass as a success.
    EXPECT_EQ(S_OK, _Module.UpdateRegistryFromResource(IDR_TEST_SCRIPT, TRUE, map));
    EXPECT_EQ(S_OK, _Module.UpdateRegistryFromResource(IDR_TEST_SCRIPT, FALSE, map));
}

TEST_F(ModuleTest, DispatchThroughTheModulesOwnTypeLibrary)
{
    CComObject<CTestDual<&LIBID_QuireAtlComTestLib>>* obj = NULL;
    ASSERT_EQ(S_OK, CComObject<CTestDual<&LIBID_QuireAtlComTestLib>>::CreateInstance(&obj));
    obj->AddRef();
    IDispatch* disp = obj;
    DISPID id = 0;
    LPOLESTR names[] = {const_cast<LPOLESTR>(L"Twice")};
    ASSERT_EQ(S_OK, disp->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    EXPECT_EQ(1, id);
    VARIANT arg, result;
    VariantInit(&arg);
    VariantInit(&result);
    V_VT(&arg) = VT_I4;
    V_I4(&arg) = 21;
    // One positional argument and no named ones. Invoke(1) unpacks the 21, calls Twice and puts 42
    // into the result variant.
    DISPPARAMS params = {&arg, NULL, 1, 0};
    EXPECT_EQ(S_OK, disp->Invoke(1, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &params,
                                 &result, NULL, NULL));
    EXPECT_EQ(42, V_I4(&result));
    DISPPARAMS none = {NULL, NULL, 0, 0};
    EXPECT_EQ(S_OK, disp->Invoke(2, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_PROPERTYGET, &none,
                                 &result, NULL, NULL));
    EXPECT_STREQ(L"dual", V_BSTR(&result));
    VariantClear(&result);
    EXPECT_NE(nullptr, obj->Cached());
    obj->Release();

    // A library that is neither registered nor the module's own.
    CComObject<CTestDual<&LIBID_Nowhere>>* lost = NULL;
    // Creation succeeds although the library cannot be found, because the type information is not
    // looked up until a dispatch method needs it.
    ASSERT_EQ(S_OK, CComObject<CTestDual<&LIBID_Nowhere>>::CreateInstance(&lost));
    lost->AddRef();
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED,
              static_cast<IDispatch*>(lost)->GetIDsOfNames(IID_NULL, names, 1, LOCALE_USER_DEFAULT, &id));
    ITypeInfo* info = (ITypeInfo*)1;
    EXPECT_EQ(TYPE_E_LIBNOTREGISTERED, lost->GetTypeInfo(0, LOCALE_USER_DEFAULT, &info));
    EXPECT_EQ(nullptr, info);
    lost->Release();

    // The module lets go of the type information when it ends.
    _Module.Term();
    // The cached type information outlived the object, which was released earlier, and goes only
    // with the module's Term.
    EXPECT_EQ(nullptr, (CTestDual<&LIBID_QuireAtlComTestLib>::Cached()));
    _Module.Init(ObjectMap, GetModuleHandle(NULL));  // for TearDown
}
