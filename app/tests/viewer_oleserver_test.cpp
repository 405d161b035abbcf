// The viewer as a registered OLE server, across processes: registered by
// its own switch, started by COM for a container that embeds a Quire
// document, activates it in place, saves and reloads it, and for a client
// that calls the document's automation members by name.  Nothing of the
// viewer is linked here: only plain OLE calls through the test container.
#include <OleContainer.h>
#include "embedding_support.h"
#include <tlhelp32.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

using olecontainer::Frame;
using olecontainer::Site;
using embedding::ReadContents;
using embedding::RefLong;
using embedding::RefString;
using embedding::RefVariant;

namespace
{

// {6F1E4A52-3B7C-4D2A-9E51-2C8B7A0D4F13}: the viewer's document class.
const CLSID CLSID_QuireDocument = {0x6f1e4a52, 0x3b7c, 0x4d2a,
                                   {0x9e, 0x51, 0x2c, 0x8b, 0x7a, 0x0d, 0x4f, 0x13}};
const char kClsidKey[] = "CLSID\\{6F1E4A52-3B7C-4D2A-9E51-2C8B7A0D4F13}";

std::string Env(const char* name)
{
    const char* p = getenv(name);
    return p != NULL ? p : "";
}

// The viewer processes running now.
std::vector<DWORD> ViewerProcesses()
{
    std::vector<DWORD> pids;
    HANDLE hSnap = CreateToolhelp32Snapshot(TH32CS_SNAPPROCESS, 0);
    PROCESSENTRY32 pe;
    pe.dwSize = sizeof(pe);
    for (BOOL b = Process32First(hSnap, &pe); b; b = Process32Next(hSnap, &pe))
        if (lstrcmpiA(pe.szExeFile, "Quireview.exe") == 0)
            pids.push_back(pe.th32ProcessID);
    CloseHandle(hSnap);
    return pids;
}

// Waits as a container's thread does (its messages flowing) for a process
// to end; FALSE when it still runs after ms.
BOOL WaitForExit(DWORD dwPid, DWORD ms)
{
    HANDLE h = OpenProcess(SYNCHRONIZE, FALSE, dwPid);
    if (h == NULL)
        return TRUE;
    DWORD dwEnd = GetTickCount() + ms, dw = WAIT_TIMEOUT;
    for (;;)
    {
        LONG nLeft = (LONG)(dwEnd - GetTickCount());
        dw = MsgWaitForMultipleObjects(1, &h, FALSE, nLeft > 0 ? (DWORD)nLeft : 0, QS_ALLINPUT);
        if (dw != WAIT_OBJECT_0 + 1)
            break;
        olecontainer::PumpMessages();
    }
    CloseHandle(h);
    return dw == WAIT_OBJECT_0;
}

// Runs the viewer with a command line and waits for its exit code.
DWORD RunViewer(const std::string& args)
{
    std::string cmd = "\"" + Env("QUIRE_VIEWER") + "\" " + args;
    STARTUPINFOA si = {};
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi = {};
    if (!CreateProcessA(NULL, &cmd[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi))
        return (DWORD)-1;
    DWORD code = (DWORD)-1;
    if (WaitForSingleObject(pi.hProcess, 60000) == WAIT_OBJECT_0)
        GetExitCodeProcess(pi.hProcess, &code);
    CloseHandle(pi.hThread);
    CloseHandle(pi.hProcess);
    return code;
}

std::string RegValue(const std::string& key)
{
    char sz[MAX_PATH * 2] = "";
    LONG cb = sizeof(sz);
    if (RegQueryValueA(HKEY_CLASSES_ROOT, key.c_str(), sz, &cb) != ERROR_SUCCESS)
        return std::string();
    return sz;
}

// Every viewer COM started for a test must be gone at its end: one left
// running is ended (it was started for this test) and reported.
class OleServer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(SUCCEEDED(OleInitialize(NULL)));
        m_before = ViewerProcesses();
        // The in-process tests of the program register their own program
        // as the server when they start: the viewer registers itself again.
        ASSERT_EQ(0u, RunViewer("/regserver"));
    }
    void TearDown() override
    {
        olecontainer::PumpMessages(200);
        for (DWORD dwPid : ViewerProcesses())
        {
            if (std::find(m_before.begin(), m_before.end(), dwPid) != m_before.end() ||
                WaitForExit(dwPid, 10000))
                continue;
            ADD_FAILURE() << "viewer " << dwPid << " still running; ended";
            if (HANDLE h = OpenProcess(PROCESS_TERMINATE, FALSE, dwPid))
            {
                TerminateProcess(h, 1);
                CloseHandle(h);
            }
        }
        OleUninitialize();
    }
    std::vector<DWORD> m_before;
};

TEST_F(OleServer, TheRegistrationNamesTheProgramAndItsDocumentType)
{
    std::string server = RegValue(std::string(kClsidKey) + "\\LocalServer32");
    EXPECT_NE(std::string::npos, server.find("Quireview.exe")) << server;
    EXPECT_EQ('"', server.empty() ? 0 : server[0]);   // quoted: the path may hold blanks
    EXPECT_EQ("{6F1E4A52-3B7C-4D2A-9E51-2C8B7A0D4F13}", RegValue("Quire.Document\\CLSID"));
    EXPECT_EQ("Quire.Document", RegValue(".quire"));
}

SCODE Method(IDispatch* pDisp, const wchar_t* name, const std::vector<VARIANT>& args)
{
    VARIANT result;
    VariantInit(&result);
    HRESULT hr = olecontainer::CallByName(pDisp, name, DISPATCH_METHOD, args, &result);
    SCODE sc = FAILED(hr) ? hr : V_VT(&result) == VT_ERROR ? V_ERROR(&result) : E_UNEXPECTED;
    VariantClear(&result);
    return sc;
}

TEST_F(OleServer, AClientCallsTheDocumentsMembersByName)
{
    IDispatch* pDisp = NULL;
    ASSERT_EQ(S_OK, CoCreateInstance(CLSID_QuireDocument, NULL, CLSCTX_LOCAL_SERVER,
                                     IID_IDispatch, (void**)&pDisp));
    VARIANT count;
    VariantInit(&count);
    ASSERT_EQ(S_OK, olecontainer::CallByName(pDisp, L"ToolBarButtonCount", DISPATCH_PROPERTYGET,
                                             {}, &count));
    EXPECT_EQ(15, V_I4(&count));
    ASSERT_EQ(S_OK, olecontainer::CallByName(pDisp, L"ToolBarButtonCount", DISPATCH_PROPERTYPUT,
                                             {olecontainer::Long(9)}, NULL));
    ASSERT_EQ(S_OK, olecontainer::CallByName(pDisp, L"ToolBarButtonCount", DISPATCH_PROPERTYGET,
                                             {}, &count));
    EXPECT_EQ(9, V_I4(&count));

    BSTR text = NULL;
    VARIANT ref;
    V_VT(&ref) = VT_BYREF | VT_BSTR;
    V_BSTRREF(&ref) = &text;
    EXPECT_EQ(S_OK, Method(pDisp, L"GetIDString", {olecontainer::Long(32817), ref}));
    EXPECT_STREQ(L"Page %d", text);
    SysFreeString(text);

    // The toolbar bitmap arrives as data this process can read.
    VARIANT bitmap;
    VariantInit(&bitmap);
    VARIANT bitmapRef;
    V_VT(&bitmapRef) = VT_BYREF | VT_VARIANT;
    V_VARIANTREF(&bitmapRef) = &bitmap;
    long width = 0, height = 0;
    ASSERT_EQ(S_OK, Method(pDisp, L"GetTBBMPs", {bitmapRef, RefLong(&width), RefLong(&height)}));
    ASSERT_EQ(VT_ARRAY | VT_UI1, V_VT(&bitmap));
    BITMAP bm;
    BYTE* pData = NULL;
    ASSERT_EQ(S_OK, SafeArrayAccessData(V_ARRAY(&bitmap), (void**)&pData));
    memcpy(&bm, pData, sizeof(bm));
    ULONG nBytes = V_ARRAY(&bitmap)->rgsabound[0].cElements;
    SafeArrayUnaccessData(V_ARRAY(&bitmap));
    EXPECT_EQ(width, bm.bmWidth);
    EXPECT_EQ(height, bm.bmHeight);
    EXPECT_EQ(sizeof(bm) + (ULONG)(bm.bmWidthBytes * bm.bmHeight), nBytes);
    VariantClear(&bitmap);

    // Outside the toolbar's buttons.  (A null out pointer cannot cross
    // processes: the in-process test checks E_POINTER.)
    long id = 0;
    EXPECT_EQ(S_FALSE, Method(pDisp, L"TBItemID", {olecontainer::Long(10000), RefLong(&id)}));
    pDisp->Release();
}

bool Logged(const Site& site, const char* what)
{
    return std::find(site.m_log.begin(), site.m_log.end(), what) != site.m_log.end();
}

TEST_F(OleServer, AContainerEmbedsADocumentActivatesItInPlaceSavesAndReloadsIt)
{
    std::ifstream in(Env("QUIRE_SAMPLE"), std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    std::string sample = s.str();
    ASSERT_FALSE(sample.empty());
    wchar_t dir[MAX_PATH];
    GetCurrentDirectoryW(MAX_PATH, dir);
    std::wstring path = std::wstring(dir) + L"\\embedded.stg";
    embedding::WriteEmbedding(path, CLSID_QuireDocument, sample);

    Frame frame;
    ASSERT_TRUE(frame.Create());
    Site* pSite = new Site(&frame);
    IStorage* pRoot = NULL;
    IOleObject* pObject = NULL;
    ASSERT_EQ(S_OK, olecontainer::LoadObject(path.c_str(), pSite, &pRoot, &pObject));
    ASSERT_EQ(S_OK, olecontainer::Activate(pObject, pSite, OLEIVERB_UIACTIVATE));
    olecontainer::PumpMessages(200);
    EXPECT_TRUE(pSite->m_bInPlace);
    EXPECT_TRUE(Logged(*pSite, "OnUIActivate"));
    // The menus were negotiated (the platform keeps each menu in its own
    // process, so the merged bar itself is checked in process) and the
    // in-place toolbar sits in the container's frame.
    EXPECT_TRUE(Logged(*pSite, "InsertMenus"));
    EXPECT_TRUE(Logged(*pSite, "SetMenu"));
    EXPECT_FALSE(frame.ForeignChildren().empty());
    EXPECT_TRUE(frame.m_bBorderSet);
    EXPECT_GT(frame.m_border.top, 0);

    ASSERT_EQ(S_OK, olecontainer::SaveObject(pObject, pRoot, pSite->m_pStorage));
    EXPECT_EQ(S_OK, olecontainer::Deactivate(pSite));
    // The document came back whole from the other process.
    std::string saved = ReadContents(pSite->m_pStorage);
    EXPECT_GT(saved.size(), sample.size() / 2);
    EXPECT_EQ(0, memcmp(saved.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8));
    olecontainer::CloseObject(pObject);
    pRoot->Release();
    pRoot = NULL;
    olecontainer::PumpMessages(200);

    // Reloaded and run again: the server reads what it saved and saves it
    // again alike.
    ASSERT_EQ(S_OK, olecontainer::LoadObject(path.c_str(), pSite, &pRoot, &pObject));
    ASSERT_EQ(S_OK, OleRun(pObject));
    SIZEL size = {0, 0};
    EXPECT_EQ(S_OK, pObject->GetExtent(DVASPECT_CONTENT, &size));
    EXPECT_EQ(3000, size.cx);
    ASSERT_EQ(S_OK, olecontainer::SaveObject(pObject, pRoot, pSite->m_pStorage));
    EXPECT_EQ(saved.size(), ReadContents(pSite->m_pStorage).size());
    olecontainer::CloseObject(pObject);
    pRoot->Release();
    delete pSite;
}

// Run by the fixture's cleanup after "/unregserver".
TEST(Unregistered, NothingOfTheServerIsLeft)
{
    for (const char* key : {"Quire.Document", ".quire", kClsidKey})
    {
        HKEY hKey = NULL;
        EXPECT_NE(ERROR_SUCCESS, RegOpenKeyA(HKEY_CLASSES_ROOT, key, &hKey)) << key;
        if (hKey != NULL)
            RegCloseKey(hKey);
    }
}

} // namespace
