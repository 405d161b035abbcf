// The framework's OLE test server across processes: the registered
// program, started by COM, driven through the test container's plain OLE
// calls.
#include "OleContainer.h"
#include "OleTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using olecontainer::CallByName;

const CLSID CLSID_TestAuto =
    { 0x72866298, 0x9299, 0x48CF, { 0x96, 0xB7, 0xEA, 0x79, 0x0E, 0x3D, 0x93, 0xD0 } };
const GUID LIBID_QuireOleTest =
    { 0xE36DB51F, 0xB8AF, 0x41E6, { 0x87, 0xB1, 0x16, 0xFD, 0x75, 0x47, 0xF8, 0x75 } };

// The server programs the tests saw: none may outlive the tests (a server
// left running would hold the test run's output open).
std::vector<DWORD> g_serverPids;

DWORD Track(DWORD dwPid)
{
    if (dwPid != 0)
        g_serverPids.push_back(dwPid);
    return dwPid;
}

BOOL WaitForExit(DWORD dwPid, DWORD ms);

class OleEnv : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(SUCCEEDED(OleInitialize(NULL))); }
    void TearDown() override
    {
        OleUninitialize();
        for (DWORD dwPid : g_serverPids)
        {
            if (WaitForExit(dwPid, 2000))
                continue;
            ADD_FAILURE() << "server " << dwPid << " still running; ended";
            if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, dwPid))
            {
                TerminateProcess(h, 1);
                CloseHandle(h);
            }
        }
    }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new OleEnv);

using olecontainer::Long;

// Waits for a process to end; FALSE when it is still running after ms.
BOOL WaitForExit(DWORD dwPid, DWORD ms)
{
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, dwPid);
    if (h == NULL)
        return TRUE;   // gone already
    // Waiting as a container's thread does: its messages keep flowing, so a
    // server letting go of our objects on its way out is answered.
    DWORD dwEnd = GetTickCount() + ms;
    DWORD dw = WAIT_TIMEOUT;
    for (;;)
    {
        LONG nLeft = (LONG)(dwEnd - GetTickCount());
        DWORD dwLeft = nLeft > 0 ? (DWORD)nLeft : 0;
        dw = MsgWaitForMultipleObjects(1, &h, FALSE, dwLeft, QS_ALLINPUT);
        if (dw != WAIT_OBJECT_0 + 1)
            break;
        olecontainer::PumpMessages();
    }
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
    DWORD dwPid = Track((DWORD)V_I4(&r));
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
    EXPECT_TRUE(WaitForExit(dwPid, 30000)) << "still running without clients";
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

    // The document type as an active-document server, found by extension too.
    const struct { const char* key; const char* value; } cases[] = {
        { "Quire.OleTest.Document\\CLSID", "{D03E818F-3273-429F-91FF-4B61D563CBC9}" },
        { ".qot", "Quire.OleTest.Document" },
        { "CLSID\\{D03E818F-3273-429F-91FF-4B61D563CBC9}", "Quire OLE Test Document" },
        { "CLSID\\{D03E818F-3273-429F-91FF-4B61D563CBC9}\\InprocHandler32", "ole32.dll" },
        { "CLSID\\{D03E818F-3273-429F-91FF-4B61D563CBC9}\\DocObject", "0" },
        { "CLSID\\{D03E818F-3273-429F-91FF-4B61D563CBC9}\\AuxUserType\\2", "Test Document" },
    };
    for (const auto& c : cases)
    {
        cb = sizeof(sz);
        sz[0] = 0;
        EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT, c.key, sz, &cb), ERROR_SUCCESS) << c.key;
        EXPECT_STREQ(sz, c.value) << c.key;
    }
    cb = sizeof(sz);
    EXPECT_EQ(RegQueryValueA(HKEY_CLASSES_ROOT,
                             "CLSID\\{D03E818F-3273-429F-91FF-4B61D563CBC9}\\LocalServer32", sz, &cb),
              ERROR_SUCCESS);
    EXPECT_EQ(sz[0], '"');   // the program's path, quoted
}

// ---------------------------------------------------------------------------
// The document type

const CLSID CLSID_TestDoc =
    { 0xD03E818F, 0x3273, 0x429F, { 0x91, 0xFF, 0x4B, 0x61, 0xD5, 0x63, 0xCB, 0xC9 } };

using olecontainer::Frame;
using olecontainer::Site;
using oletest::ScratchPath;
using oletest::Share;

bool Logged(const Site& site, const char* what)
{
    return oletest::Logged(site.m_log, what);
}


// The share of pixels of a colour (0x00RRGGBB).

long DispLong(IUnknown* pUnk, const wchar_t* name)
{
    IDispatch* pDisp = NULL;
    if (FAILED(pUnk->QueryInterface(IID_IDispatch, (void**)&pDisp)))
        return -1;
    VARIANT r;
    HRESULT hr = CallByName(pDisp, name, DISPATCH_METHOD | DISPATCH_PROPERTYGET, {}, &r);
    pDisp->Release();
    if (FAILED(hr) || FAILED(VariantChangeType(&r, &r, 0, VT_I4)))
        return -1;
    return V_I4(&r);
}

// The container waits for a server that calls back (its calls arrive as
// messages).
template <class F>
bool PumpUntil(F done, DWORD ms = 5000)
{
    DWORD end = GetTickCount() + ms;
    while (!done())
    {
        if ((LONG)(GetTickCount() - end) >= 0)
            return false;
        olecontainer::PumpMessages(20);
    }
    return true;
}

// The server program: the process of its (hidden) main frame.
DWORD ServerPid()
{
    HWND hWnd = FindWindowA(NULL, "Quire OLE Test");
    DWORD dwPid = 0;
    if (hWnd != NULL)
        GetWindowThreadProcessId(hWnd, &dwPid);
    return dwPid;
}




TEST(Embedding, EmbedSaveReloadAndDrawFromTheCache)
{
    std::wstring path = ScratchPath(L"embedded.stg");
    Frame frame;
    ASSERT_TRUE(frame.Create());
    DWORD dwPid = 0;
    {
        Site site(&frame);
        IStorage* pRoot = NULL;
        IOleObject* pObject = NULL;
        ASSERT_EQ(olecontainer::InsertObject(CLSID_TestDoc, path.c_str(), &site, &pRoot, &pObject), S_OK);
        dwPid = Track(ServerPid());
        ASSERT_NE(dwPid, 0u);
        EXPECT_NE(dwPid, GetCurrentProcessId());
        // Started for embedding: nothing of the program is on the screen.
        EXPECT_EQ(oletest::VisibleWindowsOf(dwPid), 0);
        SIZEL size = { 0, 0 };
        ASSERT_EQ(pObject->GetExtent(DVASPECT_CONTENT, &size), S_OK);
        EXPECT_EQ(size.cx, 3000);
        EXPECT_EQ(size.cy, 2000);
        EXPECT_EQ(pObject->IsUpToDate(), S_OK);
        ASSERT_EQ(olecontainer::SaveObject(pObject, pRoot, site.m_pStorage), S_OK);
        olecontainer::CloseObject(pObject);
        pRoot->Release();
    }
    EXPECT_TRUE(WaitForExit(dwPid, 30000)) << "the server outlived its only object";

    // Reloaded, not running: drawn from the cached metafile, the document's
    // own stream beside the presentation.
    Site site(&frame);
    IStorage* pRoot = NULL;
    IOleObject* pObject = NULL;
    ASSERT_EQ(olecontainer::LoadObject(path.c_str(), &site, &pRoot, &pObject), S_OK);
    EXPECT_FALSE(OleIsRunning(pObject));
    SIZEL size;
    UINT nBytes = 0;
    ASSERT_EQ(olecontainer::GetCachedMetafile(pObject, &size, &nBytes), S_OK);
    EXPECT_EQ(size.cx, 3000);
    EXPECT_EQ(size.cy, 2000);
    EXPECT_GT(nBytes, 0u);
    std::vector<DWORD> pixels;
    ASSERT_EQ(olecontainer::DrawObject(pObject, 150, 100, &pixels), S_OK);
    EXPECT_GT(Share(pixels, 0xFF0000), 0.9);   // the new document's red fill
    IStream* pContents = NULL;
    EXPECT_EQ(site.m_pStorage->OpenStream(L"Contents", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0,
                                          &pContents), S_OK);
    if (pContents != NULL)
        pContents->Release();
    CLSID clsid;
    EXPECT_EQ(ReadClassStg(site.m_pStorage, &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_TestDoc));
    olecontainer::CloseObject(pObject);
    pRoot->Release();
}

TEST(Embedding, InPlaceActivationAndEscape)
{
    Frame frame;
    ASSERT_TRUE(frame.Create());
    Site site(&frame);
    IStorage* pRoot = NULL;
    IOleObject* pObject = NULL;
    std::wstring path = ScratchPath(L"inplace.stg");
    ASSERT_EQ(olecontainer::InsertObject(CLSID_TestDoc, path.c_str(), &site, &pRoot, &pObject), S_OK);
    DWORD dwPid = Track(ServerPid());

    ASSERT_EQ(olecontainer::Activate(pObject, &site, OLEIVERB_SHOW), S_OK);
    EXPECT_TRUE(Logged(site, "OnInPlaceActivate"));
    EXPECT_TRUE(Logged(site, "OnUIActivate"));
    // The server's frame sits in our document window.
    ASSERT_NE(site.m_pInPlaceObject, nullptr);
    HWND hWndIP = NULL;
    ASSERT_EQ(site.m_pInPlaceObject->GetWindow(&hWndIP), S_OK);
    EXPECT_EQ(GetParent(hWndIP), frame.m_hWndDoc);
    DWORD dwOwner = 0;
    GetWindowThreadProcessId(hWndIP, &dwOwner);
    EXPECT_EQ(dwOwner, dwPid);
    EXPECT_NE(frame.m_pActiveObject, nullptr);
    // The server built the shared menu and handed it over.  This platform
    // keeps a menu in the process that made it: the container can neither
    // fill the server's menu nor show it (SetMenu refuses another process's
    // menu), so our bar keeps its own menu; the merge is tested in process.
    EXPECT_TRUE(Logged(site, "InsertMenus"));
    EXPECT_TRUE(Logged(site, "SetMenu"));
    std::vector<std::string> titles = frame.MenuTitles();
    ASSERT_FALSE(titles.empty());
    EXPECT_EQ(titles.front(), "&File");
    // Its toolbar is in our frame, in the border space it asked for.
    EXPECT_FALSE(frame.ForeignChildren().empty());
    EXPECT_TRUE(frame.m_bBorderSet);
    EXPECT_GT(frame.m_border.top, 0);

    // Escape in the server's window leaves the user interface.
    HWND hWndFocus = GetWindow(hWndIP, GW_CHILD);
    while (hWndFocus != NULL && GetWindow(hWndFocus, GW_HWNDNEXT) != NULL
           && GetDlgCtrlID(hWndFocus) != 0xE900)
        hWndFocus = GetWindow(hWndFocus, GW_HWNDNEXT);
    ASSERT_NE(hWndFocus, nullptr);
    PostMessageA(hWndFocus, WM_KEYDOWN, VK_ESCAPE, 0x00010001);
    EXPECT_TRUE(PumpUntil([&] { return Logged(site, "OnUIDeactivate"); }));
    EXPECT_TRUE(frame.ForeignChildren().empty());
    EXPECT_EQ(frame.m_pActiveObject, nullptr);
    EXPECT_EQ(GetMenu(frame.m_hWnd), frame.m_hMenu);

    EXPECT_EQ(olecontainer::Deactivate(&site), S_OK);
    EXPECT_TRUE(Logged(site, "OnInPlaceDeactivate"));
    EXPECT_FALSE(IsWindow(hWndIP));
    olecontainer::CloseObject(pObject);
    pRoot->Release();
    EXPECT_TRUE(WaitForExit(dwPid, 30000));
}

TEST(ActiveDocument, TheDocumentFillsTheContainersWindow)
{
    Frame frame;
    ASSERT_TRUE(frame.Create());
    Site site(&frame);
    site.m_bDocObjectSite = TRUE;
    // The object itself, not through the handler (which would not pass
    // IOleDocument on).
    IOleObject* pObject = NULL;
    ASSERT_EQ(CoCreateInstance(CLSID_TestDoc, NULL, CLSCTX_LOCAL_SERVER, IID_IOleObject,
                               (void**)&pObject), S_OK);
    DWORD dwPid = Track(ServerPid());
    IStorage* pStg = NULL;
    ASSERT_EQ(StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE |
                                         STGM_DELETEONRELEASE, 0, &pStg), S_OK);
    IPersistStorage* pPS = NULL;
    ASSERT_EQ(pObject->QueryInterface(IID_IPersistStorage, (void**)&pPS), S_OK);
    ASSERT_EQ(pPS->InitNew(pStg), S_OK);
    pPS->Release();
    ASSERT_EQ(pObject->SetClientSite(&site), S_OK);
    ASSERT_EQ(olecontainer::Activate(pObject, &site, OLEIVERB_SHOW), S_OK);
    EXPECT_TRUE(Logged(site, "ActivateMe"));
    ASSERT_NE(site.m_pView, nullptr);
    ASSERT_NE(site.m_pInPlaceObject, nullptr);
    HWND hWndIP = NULL;
    ASSERT_EQ(site.m_pInPlaceObject->GetWindow(&hWndIP), S_OK);
    EXPECT_EQ(GetParent(hWndIP), frame.m_hWndDoc);
    RECT rcFrame, rcDoc;
    GetWindowRect(hWndIP, &rcFrame);
    GetClientRect(frame.m_hWndDoc, &rcDoc);
    MapWindowPoints(frame.m_hWndDoc, NULL, (LPPOINT)&rcDoc, 2);
    EXPECT_TRUE(EqualRect(&rcFrame, &rcDoc));
    IOleCommandTarget* pCmd = NULL;
    ASSERT_EQ(site.m_pView->QueryInterface(IID_IOleCommandTarget, (void**)&pCmd), S_OK);
    OLECMD cmd = { OLECMDID_SAVE, 0 };
    EXPECT_EQ(pCmd->QueryStatus(NULL, 1, &cmd, NULL), S_OK);
    EXPECT_TRUE(cmd.cmdf & OLECMDF_SUPPORTED);
    pCmd->Release();
    EXPECT_EQ(olecontainer::Deactivate(&site), S_OK);
    EXPECT_FALSE(IsWindow(hWndIP));
    olecontainer::CloseObject(pObject);
    pStg->Release();
    EXPECT_TRUE(WaitForExit(dwPid, 30000));
}

TEST(Linking, ALinkFindsTheRunningDocumentThroughTheTable)
{
    std::wstring path = ScratchPath(L"linked.qot");
    DeleteFileW(path.c_str());
    // A document saved to a file by its server is registered under the file.
    IPersistFile* pFile = NULL;
    ASSERT_EQ(CoCreateInstance(CLSID_TestDoc, NULL, CLSCTX_LOCAL_SERVER, IID_IPersistFile,
                               (void**)&pFile), S_OK);
    DWORD dwPid = Track((DWORD)DispLong(pFile, L"ProcessId"));
    ASSERT_EQ(pFile->Save(path.c_str(), TRUE), S_OK);
    IUnknown* pRunning = NULL;
    ASSERT_EQ(olecontainer::FindRunning(path.c_str(), &pRunning), S_OK);
    EXPECT_EQ((DWORD)DispLong(pRunning, L"ProcessId"), dwPid);
    pRunning->Release();

    // A link to the file binds to that document and caches its drawing.
    Frame frame;
    ASSERT_TRUE(frame.Create());
    Site site(&frame);
    IStorage* pStg = NULL;
    ASSERT_EQ(StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE |
                                         STGM_DELETEONRELEASE, 0, &pStg), S_OK);
    IOleObject* pLink = NULL;
    BOOL bBound = FALSE;
    ASSERT_EQ(olecontainer::LinkToFile(path.c_str(), &site, pStg, &pLink, &bBound), S_OK);
    OleRun(pLink);
    pLink->Update();
    EXPECT_EQ((DWORD)DispLong(pLink, L"ProcessId"), dwPid);   // the very document
    std::vector<DWORD> pixels;
    ASSERT_EQ(olecontainer::DrawObject(pLink, 60, 40, &pixels), S_OK);
    EXPECT_GT(Share(pixels, 0xFF0000), 0.9);   // the new document's red
    olecontainer::CloseObject(pLink);
    pStg->Release();
    pFile->Release();
    EXPECT_TRUE(WaitForExit(dwPid, 30000));
    EXPECT_EQ(olecontainer::FindRunning(path.c_str(), &pRunning), S_FALSE);

    // A link to the closed file starts the program, which opens it.
    ASSERT_EQ(StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE |
                                         STGM_DELETEONRELEASE, 0, &pStg), S_OK);
    ASSERT_EQ(olecontainer::LinkToFile(path.c_str(), &site, pStg, &pLink), S_OK);
    ASSERT_EQ(OleRun(pLink), S_OK);
    ASSERT_EQ(olecontainer::FindRunning(path.c_str(), &pRunning), S_OK);
    dwPid = Track((DWORD)DispLong(pRunning, L"ProcessId"));
    pRunning->Release();
    olecontainer::CloseObject(pLink);
    pStg->Release();
    EXPECT_TRUE(WaitForExit(dwPid, 30000));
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
    for (const char* key : { "Quire.OleTest.Document", ".qot",
                             "CLSID\\{D03E818F-3273-429F-91FF-4B61D563CBC9}" })
    {
        cb = sizeof(sz);
        EXPECT_NE(RegQueryValueA(HKEY_CLASSES_ROOT, key, sz, &cb), ERROR_SUCCESS) << key;
    }
    ITypeLib* pLib = NULL;
    EXPECT_NE(LoadRegTypeLib(LIBID_QuireOleTest, 1, 0, 0, &pLib), S_OK);
    IDispatch* pDisp = NULL;
    EXPECT_EQ(CoCreateInstance(CLSID_TestAuto, NULL, CLSCTX_LOCAL_SERVER, IID_IDispatch,
                               (void**)&pDisp), REGDB_E_CLASSNOTREG);
}

} // namespace
