// The framework's COM layer in process: dispatch maps driven by name
// through the test container's plain IDispatch calls, interface maps and
// reference counts, the type library against the map's numbering, class
// factories, registration and the application's object lock.
#include "OleTestObjects.h"
#include "OleContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using olecontainer::CallByName;

// Google Test owns this object and runs SetUp once before the first test. COM has to be
// initialised on the thread before class objects can be registered or created, so the assertion
// guards every test below.
class OleEnv : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(AfxOleInit()); }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new OleEnv);

VARIANT I4(long n) { return olecontainer::Long(n); }
VARIANT Str(const wchar_t* psz) { return olecontainer::Text(psz); }

// Converts into a separate VARIANT, so v keeps its own value and the caller still has to clear it.
// A NULL BSTR counts as an empty string and must be caught here, because a std::wstring cannot be
// built from a null pointer.
std::wstring AsText(VARIANT& v)
{
    VARIANT t;
    VariantInit(&t);
    if (FAILED(VariantChangeType(&t, &v, 0, VT_BSTR)))
        return L"<no text>";
    std::wstring s = V_BSTR(&t) != NULL ? V_BSTR(&t) : L"";
    VariantClear(&t);
    return s;
}

// An automation object made directly, its IDispatch held by the test.
class Dispatch : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // A new object starts with one reference. GetIDispatch(FALSE) adds none, so the single
        // Release in TearDown is enough to delete it.
        m_pObj = new CTestAuto;
        m_pDisp = m_pObj->GetIDispatch(FALSE);   // takes over the object's own reference
        ASSERT_NE(m_pDisp, nullptr);
    }
    void TearDown() override
    {
        if (m_pDisp != NULL)
            m_pDisp->Release();
        // Runs after the release, so a reference leaked by the test or by the dispatch code shows
        // up here as a live object.
        EXPECT_EQ(CTestAuto::s_nLive, 0);
    }
    HRESULT Call(const wchar_t* name, WORD flags, std::vector<VARIANT> args, VARIANT* pResult,
                 EXCEPINFO* pExcep = NULL, UINT* puArgErr = NULL)
    {
        HRESULT hr = CallByName(m_pDisp, name, flags, args, pResult, pExcep, puArgErr);
        // The vector is a copy of plain structs, yet its strings are the caller's own. Clearing
        // them here makes Call the owner of what it is given, so a string argument must not be
        // used again afterwards. Clearing a VT_BYREF variant leaves the target alone, which lets
        // tests read it after the call.
        for (VARIANT& v : args)
            VariantClear(&v);
        return hr;
    }
    // Does not own the object: it is valid only while m_pDisp holds its reference, and lets a test
    // look at fields behind the dispatch interface.
    CTestAuto* m_pObj = NULL;
    IDispatch* m_pDisp = NULL;
};

TEST_F(Dispatch, MembersAreNumberedByPositionAndFoundInAnyCase)
{
    // The identifiers run from 1 in map order, so inserting or moving an entry in the map changes
    // what clients have to call. The odd casing of some names is deliberate.
    const struct { const wchar_t* name; DISPID id; } cases[] = {
        { L"Count", 1 }, { L"name", 2 }, { L"ADD", 3 }, { L"Concat", 4 },
        { L"Fail", 5 }, { L"ProcessId", 6 }, { L"VisibleWindows", 7 }, { L"negate", 8 },
    };
    for (const auto& c : cases)
    {
        DISPID id = 0;
        LPOLESTR name = const_cast<LPOLESTR>(c.name);
        EXPECT_EQ(m_pDisp->GetIDsOfNames(IID_NULL, &name, 1, 0, &id), S_OK) << c.name;
        EXPECT_EQ(id, c.id) << c.name;
    }
    DISPID id = 0;
    LPOLESTR unknown = const_cast<LPOLESTR>(L"Nothing");
    EXPECT_EQ(m_pDisp->GetIDsOfNames(IID_NULL, &unknown, 1, 0, &id), DISP_E_UNKNOWNNAME);
    EXPECT_EQ(id, DISPID_UNKNOWN);
    // Named arguments are not offered.
    LPOLESTR names[2] = { const_cast<LPOLESTR>(L"Add"), const_cast<LPOLESTR>(L"nValue") };
    DISPID ids[2];
    EXPECT_EQ(m_pDisp->GetIDsOfNames(IID_NULL, names, 2, 0, ids), DISP_E_UNKNOWNNAME);
    // The member name is still resolved although the call as a whole fails; only the argument name
    // comes back unknown.
    EXPECT_EQ(ids[0], 3);
    EXPECT_EQ(ids[1], DISPID_UNKNOWN);
}

TEST_F(Dispatch, PropertiesReadAndWriteTheObject)
{
    VARIANT r;
    EXPECT_EQ(Call(L"Count", DISPATCH_PROPERTYPUT, { I4(41) }, NULL), S_OK);
    EXPECT_EQ(m_pObj->m_nCount, 41);
    ASSERT_EQ(Call(L"Count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(V_VT(&r), VT_I4);
    EXPECT_EQ(V_I4(&r), 41);
    // A string put into the number is converted; a word is refused.
    EXPECT_EQ(Call(L"Count", DISPATCH_PROPERTYPUT, { Str(L"7") }, NULL), S_OK);
    EXPECT_EQ(m_pObj->m_nCount, 7);
    // With one argument the only valid index is 0, so a start value of 99 shows that the call
    // really wrote the index.
    UINT uArgErr = 99;
    EXPECT_EQ(Call(L"Count", DISPATCH_PROPERTYPUT, { Str(L"seven") }, NULL, NULL, &uArgErr),
              DISP_E_TYPEMISMATCH);
    EXPECT_EQ(uArgErr, 0u);
    // The conversion fails before the member is touched, so the 7 from the previous put is still
    // there.
    EXPECT_EQ(m_pObj->m_nCount, 7);

    EXPECT_EQ(Call(L"Name", DISPATCH_PROPERTYPUT, { Str(L"caf\u00e9") }, NULL), S_OK);
    // The object keeps narrow text: U+00E9 arrives as the single byte E9 and is widened again by
    // the get below, so both directions of the conversion are covered.
    EXPECT_STREQ(m_pObj->m_strName, "caf\xe9");
    ASSERT_EQ(Call(L"Name", DISPATCH_PROPERTYGET, {}, &r), S_OK);
    EXPECT_EQ(V_VT(&r), VT_BSTR);
    EXPECT_EQ(AsText(r), L"caf\u00e9");
    VariantClear(&r);
}

TEST_F(Dispatch, MethodsTakeTheirArgumentsInOrderAndByReference)
{
    VARIANT r;
    // DISPPARAMS holds arguments last to first, so a missing or doubled reversal would give
    // "secondfirst," here.
    ASSERT_EQ(Call(L"Concat", DISPATCH_METHOD, { Str(L"first,"), Str(L"second") }, &r), S_OK);
    EXPECT_EQ(AsText(r), L"first,second");
    VariantClear(&r);

    // By reference: the caller's long, or a script's variant typed in place.
    long nTotal = 0;
    // The three Add calls share the object's running count: 0 + 5 = 5, then 5 + 2 = 7, then 7 + 3
    // = 10. Each expected value depends on the calls before it.
    VARIANT ref;
    VariantInit(&ref);
    V_VT(&ref) = VT_BYREF | VT_I4;
    V_I4REF(&ref) = &nTotal;
    ASSERT_EQ(Call(L"Add", DISPATCH_METHOD, { I4(5), ref }, &r), S_OK);
    EXPECT_EQ(nTotal, 5);
    // The result variant carries a status code as its value, separate from the HRESULT that the
    // call itself returned.
    EXPECT_EQ(V_VT(&r), VT_ERROR);
    EXPECT_EQ(V_ERROR(&r), S_OK);
    VARIANT inner = Str(L"100");
    VARIANT varRef;
    VariantInit(&varRef);
    V_VT(&varRef) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&varRef) = &inner;
    ASSERT_EQ(Call(L"Add", DISPATCH_METHOD, { I4(2), varRef }, &r), S_OK);
    // The text "100" is replaced, not added to: the variant changes type in place and receives the
    // new count, 5 + 2 = 7.
    EXPECT_EQ(V_VT(&inner), VT_I4);
    EXPECT_EQ(V_I4(&inner), 7);
    // A value where a reference is expected still runs, on a copy.
    ASSERT_EQ(Call(L"Add", DISPATCH_METHOD, { I4(3), I4(0) }, &r), S_OK);
    EXPECT_EQ(m_pObj->m_nCount, 10);

    // Booleans cross as VARIANT_BOOL both ways; methods answer property gets too.
    ASSERT_EQ(Call(L"Negate", DISPATCH_METHOD | DISPATCH_PROPERTYGET, { I4(0) }, &r), S_OK);
    EXPECT_EQ(V_VT(&r), VT_BOOL);
    // VARIANT_TRUE is -1, not 1, so a result passed through as a C++ TRUE would fail this
    // comparison.
    EXPECT_EQ(V_BOOL(&r), VARIANT_TRUE);
    VARIANT vTrue;
    VariantInit(&vTrue);
    V_VT(&vTrue) = VT_BOOL;
    V_BOOL(&vTrue) = VARIANT_TRUE;
    ASSERT_EQ(Call(L"Negate", DISPATCH_METHOD, { vTrue }, &r), S_OK);
    EXPECT_EQ(V_BOOL(&r), VARIANT_FALSE);
}

TEST_F(Dispatch, WrongCallsAreRefusedWithTheirCodes)
{
    VARIANT r;
    const struct {
        const char* what;
        const wchar_t* name;
        WORD flags;
        std::vector<VARIANT> args;
        HRESULT hr;
    } cases[] = {
        { "too few arguments", L"Concat", DISPATCH_METHOD, { Str(L"a") }, DISP_E_BADPARAMCOUNT },
        { "too many arguments", L"ProcessId", DISPATCH_METHOD, { I4(1) }, DISP_E_BADPARAMCOUNT },
        { "a put of a method", L"Negate", DISPATCH_PROPERTYPUT, { I4(1) }, DISP_E_MEMBERNOTFOUND },
        { "a property get with an argument", L"Count", DISPATCH_PROPERTYGET, { I4(1) },
          DISP_E_BADPARAMCOUNT },
        { "an argument of no usable type", L"Negate", DISPATCH_METHOD, { Str(L"maybe") },
          DISP_E_TYPEMISMATCH },
    };
    for (const auto& c : cases)
    {
        // A shallow copy whose strings Call frees, leaving the table's own entry unusable. That
        // works because each case runs once.
        std::vector<VARIANT> args = c.args;
        EXPECT_EQ(Call(c.name, c.flags, args, &r), c.hr) << c.what;
    }
    // A put without the named property-put argument.
    DISPPARAMS dp = { NULL, NULL, 0, 0 };
    VARIANT v = I4(3);
    dp.rgvarg = &v;
    dp.cArgs = 1;
    EXPECT_EQ(m_pDisp->Invoke(1, IID_NULL, 0, DISPATCH_PROPERTYPUT, &dp, NULL, NULL, NULL),
              DISP_E_PARAMNOTOPTIONAL);
    // The map has eight members, so 99 lies past its end.
    EXPECT_EQ(m_pDisp->Invoke(99, IID_NULL, 0, DISPATCH_METHOD, &dp, NULL, NULL, NULL),
              DISP_E_MEMBERNOTFOUND);
    // The low word is 1, a valid position, and the high word is 1 as well. A lookup that looked at
    // the low word alone would wrongly find Count.
    EXPECT_EQ(m_pDisp->Invoke(0x10001, IID_NULL, 0, DISPATCH_METHOD, &dp, NULL, NULL, NULL),
              DISP_E_MEMBERNOTFOUND);
    // The block still holds one argument, which a get of Count refuses with DISP_E_BADPARAMCOUNT
    // as shown above. Getting the interface error instead shows that the interface identifier is
    // checked first.
    EXPECT_EQ(m_pDisp->Invoke(1, IID_IDispatch, 0, DISPATCH_PROPERTYGET, &dp, NULL, NULL, NULL),
              DISP_E_UNKNOWNINTERFACE);
}

TEST_F(Dispatch, AMemberThatThrowsHandsTheCallerItsError)
{
    EXCEPINFO ei;
    // Zeroed so that the strings can be freed afterwards whether or not the call filled them;
    // SysFreeString accepts NULL.
    memset(&ei, 0, sizeof(ei));
    VARIANT r;
    EXPECT_EQ(Call(L"Fail", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.wCode, 1234);
    // EXCEPINFO reports its error in either wCode or scode, and the one not used has to be zero.
    EXPECT_EQ(ei.scode, 0);
    ASSERT_NE(ei.bstrDescription, nullptr);
    EXPECT_STREQ(ei.bstrDescription, L"the member failed on purpose");
    // The strings of an EXCEPINFO belong to the caller once Invoke has returned.
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrHelpFile);
    // The object goes on working.
    EXPECT_EQ(Call(L"Count", DISPATCH_PROPERTYGET, {}, &r), S_OK);
}

TEST_F(Dispatch, TheTypeLibraryDescribesTheMapsNumbering)
{
    UINT n = 0;
    ASSERT_EQ(m_pDisp->GetTypeInfoCount(&n), S_OK);
    EXPECT_EQ(n, 1u);
    ITypeInfo* pInfo = NULL;
    ASSERT_EQ(m_pDisp->GetTypeInfo(0, 0, &pInfo), S_OK);
    TYPEATTR* pAttr = NULL;
    ASSERT_EQ(pInfo->GetTypeAttr(&pAttr), S_OK);
    EXPECT_TRUE(IsEqualGUID(pAttr->guid, IID_ITestAutoDisp));
    // Every member the library names has the DISPID the map gives it.
    std::vector<MEMBERID> members;
    // A dispatch interface describes methods as functions and may describe properties as
    // variables, so both lists are gathered. The descriptors belong to the type information and go
    // back to it, hence the identifier is copied out first.
    for (UINT i = 0; i < pAttr->cFuncs; ++i)
    {
        FUNCDESC* pFunc = NULL;
        ASSERT_EQ(pInfo->GetFuncDesc(i, &pFunc), S_OK);
        members.push_back(pFunc->memid);
        pInfo->ReleaseFuncDesc(pFunc);
    }
    for (UINT i = 0; i < pAttr->cVars; ++i)
    {
        VARDESC* pVar = NULL;
        ASSERT_EQ(pInfo->GetVarDesc(i, &pVar), S_OK);
        members.push_back(pVar->memid);
        pInfo->ReleaseVarDesc(pVar);
    }
    // The same eight members as in the numbering test; without this count, a member left out of
    // the library would go unnoticed by the loop below.
    EXPECT_EQ(members.size(), 8u);
    for (MEMBERID memid : members)
    {
        BSTR bstrName = NULL;
        UINT cNames = 0;
        ASSERT_EQ(pInfo->GetNames(memid, &bstrName, 1, &cNames), S_OK);
        DISPID id = 0;
        // The round trip runs from the library's identifier to its name, and from that name
        // through the map to a DISPID, which must be the number it started from.
        EXPECT_EQ(m_pDisp->GetIDsOfNames(IID_NULL, &bstrName, 1, 0, &id), S_OK) << bstrName;
        EXPECT_EQ(id, memid) << bstrName;
        SysFreeString(bstrName);
    }
    pInfo->ReleaseTypeAttr(pAttr);
    pInfo->Release();
    EXPECT_EQ(m_pDisp->GetTypeInfo(1, 0, &pInfo), DISP_E_BADINDEX);
}

TEST(InterfaceMap, PartsShareOneIdentityAndOneCount)
{
    CTestAuto* pObj = new CTestAuto;
    IDispatch* pDisp = pObj->GetIDispatch(FALSE);
    IUnknown* pUnk = NULL;
    ASSERT_EQ(pDisp->QueryInterface(IID_IUnknown, (void**)&pUnk), S_OK);
    IDispatch* pByIID = NULL;
    ASSERT_EQ(pUnk->QueryInterface(IID_ITestAutoDisp, (void**)&pByIID), S_OK);
    // The object's own interface identifier is another name for its IDispatch, so no second
    // interface pointer appears.
    EXPECT_EQ((void*)pByIID, (void*)pDisp);
    EXPECT_EQ((void*)pUnk, (void*)pObj->GetControllingUnknown());
    EXPECT_EQ(CCmdTarget::FromIDispatch(pDisp), pObj);
    // Starts as a non-null value, so the null found afterwards proves that the failed query
    // cleared the output.
    void* pNone = (void*)1;
    EXPECT_EQ(pUnk->QueryInterface(IID_IClassFactory, &pNone), E_NOINTERFACE);
    EXPECT_EQ(pNone, nullptr);
    // One reference from creation and one from each of the two successful queries; the failed
    // query added nothing.
    EXPECT_EQ(pObj->m_dwRef, 3u);
    pByIID->Release();
    pUnk->Release();
    EXPECT_EQ(CTestAuto::s_nLive, 1);
    pDisp->Release();   // the last reference deletes the object
    EXPECT_EQ(CTestAuto::s_nLive, 0);

    // Without automation a command target answers nothing.
    CCmdTarget plain;
    EXPECT_EQ(plain.GetIDispatch(TRUE), nullptr);
    EXPECT_EQ(plain.GetInterface(&IID_IUnknown), nullptr);
    EXPECT_EQ(CCmdTarget::FromIDispatch(NULL), nullptr);
}

TEST(Factory, ARegisteredFactoryServesClientsAndHoldsTheApplication)
{
    // Locks are compared with this starting value rather than zero, so the test does not depend on
    // what ran before it.
    LONG nLocks = AfxOleGetLockCount();
    ASSERT_TRUE(COleObjectFactory::RegisterAll());
    EXPECT_TRUE(CTestAuto::factory.IsRegistered());
    EXPECT_EQ(COleObjectFactory::FromClassID(CTestAuto::guid), &CTestAuto::factory);

    IDispatch* pDisp = NULL;
    // The class object registered by this very process serves the request; the process identifier
    // compared below confirms it.
    ASSERT_EQ(CoCreateInstance(CTestAuto::guid, NULL, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               (void**)&pDisp), S_OK);
    EXPECT_EQ(CTestAuto::s_nLive, 1);
    EXPECT_EQ(AfxOleGetLockCount(), nLocks + 1);
    EXPECT_FALSE(AfxOleCanExitApp());
    VARIANT r;
    ASSERT_EQ(CallByName(pDisp, L"ProcessId", DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ((DWORD)V_I4(&r), GetCurrentProcessId());

    // The factory's own lock holds the program too.
    IClassFactory* pCF = NULL;
    ASSERT_EQ(CoGetClassObject(CTestAuto::guid, CLSCTX_LOCAL_SERVER, NULL, IID_IClassFactory,
                               (void**)&pCF), S_OK);
    // A non-null outer object asks for aggregation, which this factory refuses.
    EXPECT_EQ(pCF->CreateInstance((IUnknown*)pDisp, IID_IUnknown, (void**)&r), CLASS_E_NOAGGREGATION);
    // Taken before the object is released, so the count goes from one to two and back to one. What
    // remains is the factory lock alone, as holding the IClassFactory pointer adds nothing.
    pCF->LockServer(TRUE);
    pDisp->Release();
    EXPECT_EQ(CTestAuto::s_nLive, 0);
    EXPECT_EQ(AfxOleGetLockCount(), nLocks + 1);
    pCF->LockServer(FALSE);
    pCF->Release();
    EXPECT_EQ(AfxOleGetLockCount(), nLocks);

    COleObjectFactory::RevokeAll();
    EXPECT_FALSE(CTestAuto::factory.IsRegistered());
    // With the factory revoked and only an in-process server asked for, nothing is left to serve
    // the class.
    EXPECT_EQ(CoCreateInstance(CTestAuto::guid, NULL, CLSCTX_INPROC_SERVER, IID_IDispatch,
                               (void**)&pDisp), REGDB_E_CLASSNOTREG);
}

// A factory of its own class identifier, so registering it touches nothing
// the server program registers.
const CLSID CLSID_RegTest =
    { 0x0856122F, 0x9055, 0x4F70, { 0x8C, 0xA2, 0xB3, 0x27, 0xCA, 0x40, 0x6F, 0xAB } };

// Reads a key's default value. A key that exists with an empty value gives "", which stays
// distinct from "<missing>"; the Insertable checks rely on that difference.
std::string RegValue(const std::string& key)
{
    char sz[MAX_PATH * 2] = "";
    LONG cb = sizeof(sz);
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), sz, &cb) != ERROR_SUCCESS)
        return "<missing>";
    return sz;
}

TEST(Registration, ServerClassesAreWrittenForTheirKindAndRemovedWhole)
{
    COleObjectFactory factory(CLSID_RegTest, RUNTIME_CLASS(CTestAuto), FALSE, "Quire.OleTest.Reg");
    factory.UpdateRegistry();
    std::string strCLSID = (LPCTSTR)AfxStringFromCLSID(CLSID_RegTest);
    std::string key = "CLSID\\" + strCLSID;
    EXPECT_EQ(RegValue("Quire.OleTest.Reg\\CLSID"), strCLSID);
    EXPECT_EQ(RegValue(key + "\\ProgID"), "Quire.OleTest.Reg");
    char szExe[MAX_PATH];
    GetModuleFileNameA(NULL, szExe, MAX_PATH);
    // The path is written in quotes so that spaces in it cannot split the command line.
    EXPECT_EQ(RegValue(key + "\\LocalServer32"), std::string("\"") + szExe + "\"");
    EXPECT_EQ(RegValue(key + "\\Insertable"), "<missing>");   // automation only

    // An active-document server is insertable, has a handler, verbs and DocObject.
    ASSERT_TRUE(AfxOleRegisterServerClass(CLSID_RegTest, "Quire.OleTest.Reg", "Reg Test",
                                          "Quire Reg Test Document", OAT_DOC_OBJECT_SERVER));
    EXPECT_EQ(RegValue(key), "Quire Reg Test Document");
    EXPECT_EQ(RegValue(key + "\\InprocHandler32"), "ole32.dll");
    EXPECT_EQ(RegValue(key + "\\Verb\\0"), "&Edit,0,2");
    EXPECT_EQ(RegValue(key + "\\AuxUserType\\2"), "Reg Test");
    EXPECT_EQ(RegValue(key + "\\DocObject"), "0");
    EXPECT_NE(RegValue("Quire.OleTest.Reg\\Insertable"), "<missing>");

    ASSERT_TRUE(AfxOleUnregisterClass(CLSID_RegTest, "Quire.OleTest.Reg"));
    EXPECT_EQ(RegValue(key), "<missing>");
    EXPECT_EQ(RegValue("Quire.OleTest.Reg"), "<missing>");
    // Removing what is not there is no failure.
    EXPECT_TRUE(AfxOleUnregisterClass(CLSID_RegTest, "Quire.OleTest.Reg"));
    // A ProgID that names another class stays.
    RegSetValueA(HKEY_CLASSES_ROOT, "Quire.OleTest.Reg\\CLSID", REG_SZ, "{00000000-0000-0000-0000-000000000001}", 0);
    EXPECT_TRUE(AfxOleUnregisterClass(CLSID_RegTest, "Quire.OleTest.Reg"));
    EXPECT_NE(RegValue("Quire.OleTest.Reg\\CLSID"), "<missing>");
    // The unregister call left this key on purpose, so the test has to remove it itself.
    RegDeleteTreeA(HKEY_CLASSES_ROOT, "Quire.OleTest.Reg");
}

TEST(Registration, TheEmbeddedTypeLibraryIsRegisteredAndRemoved)
{
    // Clears what an earlier run may have left. The result is ignored because there may be nothing
    // to remove.
    AfxOleUnregisterTypeLib(LIBID_QuireOleTest);
    ITypeLib* pLib = NULL;
    ASSERT_NE(LoadRegTypeLib(LIBID_QuireOleTest, 1, 0, 0, &pLib), S_OK);
    // The object still finds it in its own module meanwhile.
    CTestAuto* pObj = new CTestAuto;
    UINT n = 0;
    ITypeInfo* pInfo = NULL;
    // GetIDispatch(FALSE) adds no reference in any of these calls, so the one Release below gives
    // up the creation reference and deletes the object.
    pObj->GetIDispatch(FALSE)->GetTypeInfoCount(&n);
    EXPECT_EQ(pObj->GetIDispatch(FALSE)->GetTypeInfo(0, 0, &pInfo), S_OK);
    if (pInfo != NULL)
        pInfo->Release();
    pObj->GetIDispatch(FALSE)->Release();

    ASSERT_TRUE(AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_QuireOleTest));
    ASSERT_EQ(LoadRegTypeLib(LIBID_QuireOleTest, 1, 0, 0, &pLib), S_OK);
    pLib->Release();
    // A library that is not the one named is not registered.
    EXPECT_FALSE(AfxOleRegisterTypeLib(AfxGetInstanceHandle(), CLSID_RegTest));
    ASSERT_TRUE(AfxOleUnregisterTypeLib(LIBID_QuireOleTest));
    EXPECT_NE(LoadRegTypeLib(LIBID_QuireOleTest, 1, 0, 0, &pLib), S_OK);
}

// The main window of a program started for clients closes when the last
// object goes; one the user started stays.
class CMainProbe : public CWnd
{
public:
    int m_nCloses = 0;
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (message == WM_CLOSE)
        {
            // Counting the close without passing it on keeps the window alive, so the test can go
            // on and destroys it itself.
            m_nCloses++;
            return 0;
        }
        return CWnd::WindowProc(message, wParam, lParam);
    }
};

class CLockApp : public CWinApp
{
public:
    CLockApp() : CWinApp("OleLockTest") {}
};

TEST(AppLock, TheLastReleaseClosesAProgramTheUserDidNotStart)
{
    CLockApp app;
    CMainProbe wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "main", WS_OVERLAPPED, 0, 0, 10, 10,
                             NULL, NULL));
    app.m_pMainWnd = &wnd;
    ASSERT_TRUE(AfxOleCanExitApp());

    AfxOleSetUserCtrl(TRUE);
    AfxOleLockApp();
    AfxOleUnlockApp();
    // A posted close is seen only once messages are pumped; without this the zero below would
    // prove nothing.
    olecontainer::PumpMessages();
    EXPECT_EQ(wnd.m_nCloses, 0);

    AfxOleSetUserCtrl(FALSE);
    AfxOleLockApp();
    AfxOleLockApp();
    // Two locks less one leaves one, so the program must stay open although the user did not start
    // it.
    AfxOleUnlockApp();
    olecontainer::PumpMessages();
    EXPECT_EQ(wnd.m_nCloses, 0);   // one object still held
    AfxOleUnlockApp();
    olecontainer::PumpMessages();
    EXPECT_EQ(wnd.m_nCloses, 1);
    // An unlock too many changes nothing.
    AfxOleUnlockApp();
    EXPECT_EQ(AfxOleGetLockCount(), 0);

    AfxOleSetUserCtrl(TRUE);
    // The window lives on the stack, so the application's pointer to it is dropped before it is
    // destroyed.
    app.m_pMainWnd = NULL;
    wnd.DestroyWindow();
}

} // namespace
