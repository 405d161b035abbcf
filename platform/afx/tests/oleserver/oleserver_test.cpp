// The framework's OLE test server across processes: the registered
// program, started by COM, driven through the test container's plain OLE
// calls.
#include "OleContainer.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using olecontainer::CallByName;

const CLSID CLSID_TestAuto =
    { 0x72866298, 0x9299, 0x48CF, { 0x96, 0xB7, 0xEA, 0x79, 0x0E, 0x3D, 0x93, 0xD0 } };
const GUID LIBID_QuireOleTest =
    { 0xE36DB51F, 0xB8AF, 0x41E6, { 0x87, 0xB1, 0x16, 0xFD, 0x75, 0x47, 0xF8, 0x75 } };

class OleEnv : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(NULL))); }
    void TearDown() override { OleUninitialize(); }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new OleEnv);

using olecontainer::Long;

// Waits for a process to end; FALSE when it is still running after ms.
BOOL WaitForExit(DWORD dwPid, DWORD ms)
{
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, dwPid);
    if (h == NULL)
        return TRUE;   // gone already
    DWORD dw = WaitForSingleObject(h, ms);
    CloseHandle(h);
    return dw == WAIT_OBJECT_0;
}

TEST(Automation, TheProgramServesByNameHiddenAndEndsWithItsLastObject)
{
    IDispatch* pDisp = NULL;
    ASSERT_EQ(CoCreateInstance(CLSID_TestAuto, NULL, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               (void**)&pDisp), S_OK);
    VARIANT r;
    ASSERT_EQ(CallByName(pDisp, L"ProcessId", DISPATCH_METHOD, {}, &r), S_OK);
    DWORD dwPid = (DWORD)V_I4(&r);
    EXPECT_NE(dwPid, GetCurrentProcessId());
    ASSERT_EQ(CallByName(pDisp, L"VisibleWindows", DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ(V_I4(&r), 0);

    // A second client is served by the same program.
    IDispatch* pDisp2 = NULL;
    ASSERT_EQ(CoCreateInstance(CLSID_TestAuto, NULL, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               (void**)&pDisp2), S_OK);
    ASSERT_EQ(CallByName(pDisp2, L"ProcessId", DISPATCH_METHOD, {}, &r), S_OK);
    EXPECT_EQ((DWORD)V_I4(&r), dwPid);

    // Arguments by reference come back across the process boundary.
    long nTotal = 0;
    VARIANT ref;
    VariantInit(&ref);
    V_VT(&ref) = VT_BYREF | VT_I4;
    V_I4REF(&ref) = &nTotal;
    ASSERT_EQ(CallByName(pDisp, L"Add", DISPATCH_METHOD, { Long(12), ref }, &r), S_OK);
    EXPECT_EQ(nTotal, 12);
    EXCEPINFO ei;
    memset(&ei, 0, sizeof(ei));
    EXPECT_EQ(CallByName(pDisp, L"Fail", DISPATCH_METHOD, {}, &r, &ei), DISP_E_EXCEPTION);
    EXPECT_EQ(ei.wCode, 1234);
    SysFreeString(ei.bstrDescription);
    SysFreeString(ei.bstrSource);
    SysFreeString(ei.bstrHelpFile);

    // The type information travels too, with the map's numbering.
    ITypeInfo* pInfo = NULL;
    ASSERT_EQ(pDisp->GetTypeInfo(0, 0, &pInfo), S_OK);
    BSTR bstrName = NULL;
    ASSERT_EQ(pInfo->GetDocumentation(3, &bstrName, NULL, NULL, NULL), S_OK);
    EXPECT_STREQ(bstrName, L"Add");
    SysFreeString(bstrName);
    pInfo->Release();

    pDisp->Release();
    EXPECT_FALSE(WaitForExit(dwPid, 300)) << "ended while a client held an object";
    pDisp2->Release();
    EXPECT_TRUE(WaitForExit(dwPid, 10000)) << "still running without clients";
}

TEST(Registration, TheSwitchWroteTheClassAndTheTypeLibrary)
{
    char sz[MAX_PATH * 2] = "";
    LONG cb = sizeof(sz);
    ASSERT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, "Quire.OleTest.Auto\\CLSID", sz, &cb), ERROR_SUCCESS);
    EXPECT_STREQ(sz, "{72866298-9299-48CF-96B7-EA790E3D93D0}");
    ITypeLib* pLib = NULL;
    ASSERT_EQ(LoadRegTypeLib(LIBID_QuireOleTest, 1, 0, 0, &pLib), S_OK);
    pLib->Release();
}

// Run by the fixture's cleanup after "/unregserver".
TEST(Unregistered, NothingOfTheServerIsLeft)
{
    char sz[MAX_PATH] = "";
    LONG cb = sizeof(sz);
    EXPECT_NE(RegQueryValueA(HKEY_CLASSES_ROOT, "Quire.OleTest.Auto", sz, &cb), ERROR_SUCCESS);
    cb = sizeof(sz);
    EXPECT_NE(RegQueryValueA(HKEY_CLASSES_ROOT, "CLSID\\{72866298-9299-48CF-96B7-EA790E3D93D0}",
                             sz, &cb), ERROR_SUCCESS);
    ITypeLib* pLib = NULL;
    EXPECT_NE(LoadRegTypeLib(LIBID_QuireOleTest, 1, 0, 0, &pLib), S_OK);
    IDispatch* pDisp = NULL;
    EXPECT_EQ(CoCreateInstance(CLSID_TestAuto, NULL, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               (void**)&pDisp), REGDB_E_CLASSNOTREG);
}

} // namespace
