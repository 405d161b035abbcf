// The class library's start-up (it joins the program's extension libraries
// with the resource library as its resource handle, and answers the class
// broker's auto-load question through its undecorated export), classes and
// objects by name, the resource module of a class and the resource switch.
// The program lies alone in its folder with the test plug-in beside it.
#include <gtest/gtest.h>
#include <ClassLib.h>
#include <ClassLibRes.h>
#include <ClassBroker.h>
#include <Quire.h>
#include <afxdll.h>
#include <string>
#include "ClassLibTestTool.h"

// Also declared by the plug-in: the class broker's entry wins.
class CShadowed : public CObject { DECLARE_SERIAL(CShadowed) };
IMPLEMENT_SERIAL(CShadowed, CObject, 1)

class CProgramOnly : public CObject { DECLARE_SERIAL(CProgramOnly) };
IMPLEMENT_SERIAL(CProgramOnly, CObject, 1)

namespace {

typedef BOOL (WINAPI* PFN_ISAUTOLOAD)(LPCSTR);

HMODULE ClassLib()
{
    return ::GetModuleHandleA("QuireClassLib.qxm");
}

std::string Folder(HMODULE hModule)
{
    char sz[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(hModule, sz, MAX_PATH);
    std::string s(sz, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

std::string PluginPath()
{
    return Folder(NULL) + "ClassLibTestTool.qxm";
}

CDynLinkLibrary* EntryOf(HMODULE hModule)
{
    CDynLinkLibrary* pFound = NULL;
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    for (CDynLinkLibrary* p = AfxGetFirstDynLinkLibrary(); p != NULL; p = p->m_pNextDLL)
        if (p->m_hModule == hModule)
            pFound = p;
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    return pFound;
}

TEST(ClassLibModule, TakesItsResourcesFromTheResourceLibraryBesideIt)
{
    HMODULE hClassLib = ClassLib();
    ASSERT_NE(hClassLib, nullptr);
    HMODULE hRes = ::GetModuleHandleA("QuireviewRes.dll");
    ASSERT_NE(hRes, nullptr);
    EXPECT_EQ(Folder(hRes), Folder(hClassLib));

    CDynLinkLibrary* pEntry = EntryOf(hClassLib);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_hResource, hRes);

    char sz[256];
    EXPECT_GT(::LoadStringA(hRes, IDS_XML_EMPTY, sz, sizeof(sz)), 0);
    EXPECT_GT(::LoadStringA(hRes, IDS_XML_VERSION, sz, sizeof(sz)), 0);
}

// A copy of the library in a folder without the resource library keeps its
// own handle as its resource handle; it still loads and unloads cleanly.
TEST(ClassLibModule, WithoutResourceLibraryKeepsItsOwnHandle)
{
    std::string copy = Folder(NULL) + "nores\\ClassLibCopy.qxm";
    HMODULE hCopy = ::LoadLibraryA(copy.c_str());
    ASSERT_NE(hCopy, nullptr) << copy;
    ASSERT_NE(hCopy, ClassLib());
    CDynLinkLibrary* pEntry = EntryOf(hCopy);
    ASSERT_NE(pEntry, nullptr);
    EXPECT_EQ(pEntry->m_hResource, hCopy);
    ::FreeLibrary(hCopy);
    EXPECT_EQ(EntryOf(hCopy), nullptr);
}

TEST(ClassLibModule, AutoLoadsExactlyTheToolManagers)
{
    PFN_ISAUTOLOAD pfn = (PFN_ISAUTOLOAD)(void*)::GetProcAddress(ClassLib(), "IsAutoLoad");
    ASSERT_NE(pfn, nullptr);
    const struct { const char* name; BOOL expected; } cases[] = {
        {"CCropMan", TRUE}, {"CLensMan", TRUE}, {"CFreehandMan", TRUE},
        {"CArrowMan", TRUE}, {"CRubberStampMan", TRUE}, {"CAddTextMan", TRUE},
        {"CStickyNoteMan", TRUE}, {"CHighlightMan", TRUE}, {"CHyperlinkMan", TRUE},
        {"CDImageMan", TRUE}, {"CSelectionMan", TRUE}, {"CEditOCRMan", TRUE},
        {"CLayer", FALSE}, {"ceditocrman", FALSE}, {"CEditOCRMan ", FALSE},
        {"CManager", FALSE}, {"", FALSE}, {NULL, FALSE},
    };
    for (const auto& c : cases)
        EXPECT_EQ(pfn(c.name), c.expected) << (c.name ? c.name : "(null)");
}

// Each test starts from a fresh scan of the program's folder and leaves the
// catalogue empty.
class ClassLookup : public ::testing::Test
{
protected:
    void SetUp() override
    {
        CClassBroker::LoadDLLModules("qxm");
        ASSERT_EQ(::GetModuleHandleA(PluginPath().c_str()), nullptr);   // unloaded after the scan
    }
    void TearDown() override { CClassBroker::FreeMemory(); }
};

TEST_F(ClassLookup, LoadsTheDeclaringPluginOnFirstUseAndMatchesCase)
{
    CRuntimeClass* pClass = ::GetRuntimeClass("CTestToolMan");
    ASSERT_NE(pClass, nullptr);
    EXPECT_STREQ(pClass->m_lpszClassName, "CTestToolMan");
    HMODULE hPlugin = ::GetModuleHandleA(PluginPath().c_str());
    ASSERT_NE(hPlugin, nullptr);

    CObject* pObject = ::GetObject("CTestToolMan");
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetRuntimeClass(), pClass);
    delete pObject;

    const char* const unknown[] = {"ctesttoolman", "CTestToolMan ", "CNoSuchClass", "", NULL};
    for (const char* name : unknown)
    {
        EXPECT_EQ(::GetRuntimeClass(name), nullptr) << (name ? name : "(null)");
        EXPECT_EQ(::GetObject(name), nullptr) << (name ? name : "(null)");
    }
    // Known but not dynamically creatable.
    EXPECT_NE(::GetRuntimeClass("CTestFixed"), nullptr);
    EXPECT_EQ(::GetObject("CTestFixed"), nullptr);
}

TEST_F(ClassLookup, TheCataloguesAnswerIsFinal)
{
    CRuntimeClass* pClass = ::GetRuntimeClass("CShadowed");
    ASSERT_NE(pClass, nullptr);
    EXPECT_NE(pClass, RUNTIME_CLASS(CShadowed));
    CClassBroker::FreeMemory();

    // Catalogued, but its module is gone: no answer, though the program has
    // a class of that name.
    CClassBroker::LoadDLLModules("qxm");
    std::string moved = PluginPath() + ".away";
    ASSERT_TRUE(::MoveFileA(PluginPath().c_str(), moved.c_str()));
    EXPECT_EQ(::GetRuntimeClass("CShadowed"), nullptr);
    EXPECT_EQ(::GetObject("CTestToolMan"), nullptr);
    ASSERT_TRUE(::MoveFileA(moved.c_str(), PluginPath().c_str()));
}

TEST_F(ClassLookup, UncataloguedNamesComeFromTheProgramAndItsExtensionModules)
{
    EXPECT_EQ(::GetRuntimeClass("CProgramOnly"), RUNTIME_CLASS(CProgramOnly));
    EXPECT_EQ(::GetRuntimeClass("CQuire"), RUNTIME_CLASS(CQuire));
    CObject* pObject = ::GetObject("CProgramOnly");
    ASSERT_NE(pObject, nullptr);
    EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CProgramOnly)));
    delete pObject;
}

TEST_F(ClassLookup, ResourceHandleIsThatOfTheDeclaringModule)
{
    HINSTANCE hCurrent = AfxGetResourceHandle();
    HMODULE hDoclib = ::GetModuleHandleA("QuireviewD.dll");
    CRuntimeClass* pTool = ::GetRuntimeClass("CTestToolMan");
    ASSERT_NE(pTool, nullptr);
    HMODULE hPlugin = ::GetModuleHandleA(PluginPath().c_str());

    EXPECT_EQ(GetResourceHandle(RUNTIME_CLASS(CQuire)), (HINSTANCE)hDoclib);
    EXPECT_EQ(GetResourceHandle(pTool), (HINSTANCE)hPlugin);
    EXPECT_EQ(GetResourceHandle(RUNTIME_CLASS(CProgramOnly)), hCurrent);
    EXPECT_EQ(GetResourceHandle(NULL), hCurrent);
    // A class no module lists (CObject is the framework's own).
    static CRuntimeClass s_stray = {"CStray", 0, 0xFFFF, NULL, NULL, NULL};
    EXPECT_EQ(GetResourceHandle(&s_stray), hCurrent);
}

TEST_F(ClassLookup, ResourceSwitchesNestAndRestoreInReverseOrder)
{
    HINSTANCE hStart = AfxGetResourceHandle();
    CRuntimeClass* pTool = ::GetRuntimeClass("CTestToolMan");
    ASSERT_NE(pTool, nullptr);
    HINSTANCE hPlugin = (HINSTANCE)::GetModuleHandleA(PluginPath().c_str());
    HINSTANCE hDoclib = (HINSTANCE)::GetModuleHandleA("QuireviewD.dll");
    {
        CCodexResourceSwitch outer(pTool);
        EXPECT_EQ(AfxGetResourceHandle(), hPlugin);
        char sz[64];
        EXPECT_GT(::LoadStringA(AfxGetResourceHandle(), TESTTOOL_STRING, sz, sizeof(sz)), 0);
        {
            CCodexResourceSwitch inner(RUNTIME_CLASS(CQuire));
            EXPECT_EQ(AfxGetResourceHandle(), hDoclib);
            {
                // The program's own classes keep whatever is current.
                CCodexResourceSwitch program(RUNTIME_CLASS(CProgramOnly));
                EXPECT_EQ(AfxGetResourceHandle(), hDoclib);
            }
            EXPECT_EQ(AfxGetResourceHandle(), hDoclib);
        }
        EXPECT_EQ(AfxGetResourceHandle(), hPlugin);

        // A copy restores what the original would.
        CCodexResourceSwitch copy(outer);
        CCodexResourceSwitch assigned(RUNTIME_CLASS(CQuire));
        assigned = outer;
    }
    EXPECT_EQ(AfxGetResourceHandle(), hStart);
}

TEST(HashKeys, MatchTheirDefinitions)
{
    CString strCheck("123456789");
    EXPECT_EQ(HashKey(strCheck), 0xCBF43926u);   // CRC-32 check value
    CString strEmpty;
    EXPECT_EQ(HashKey(strEmpty), 0u);
    CString strHigh("\xE9t\xE9");                // bytes above 0x7F unsigned
    EXPECT_EQ(HashKey(strHigh), 0xCBF7D413u);

    void* pKey = (void*)0x12345678;
    EXPECT_EQ(HashKey(pKey), 0x12345678u);

    const struct { int cx, cy; UINT expected; } sizes[] = {
        {0x1234, 0x10, 0x12u ^ 0x10u},
        {-256, 0, 0xFFFFFFFFu},                  // sign kept by the shift
        {255, 7, 7u},
    };
    for (const auto& c : sizes)
    {
        CSize size(c.cx, c.cy);
        EXPECT_EQ(HashKey(size), c.expected) << c.cx << "," << c.cy;
    }
}

// Maps keyed by these types use the library's hashes: they walk their
// buckets in ascending order of hash modulo the table size.
template <class KEY, class ARG_KEY>
void ExpectWalkInBucketOrder(CMap<KEY, ARG_KEY, int, int>& map)
{
    UINT nPrevious = 0;
    int nSeen = 0;
    for (POSITION pos = map.GetStartPosition(); pos != NULL; nSeen++)
    {
        KEY key;
        int value = 0;
        map.GetNextAssoc(pos, key, value);
        UINT nBucket = HashKey(key) % map.GetHashTableSize();
        EXPECT_GE(nBucket, nPrevious) << value;
        nPrevious = nBucket;
    }
    EXPECT_EQ(nSeen, map.GetCount());
}

TEST(HashKeys, ServeTheFrameworksMaps)
{
    CMap<CString, CString&, int, int> byName;
    CMap<void*, void*, int, int> byPointer;
    for (int i = 1; i <= 10; i++)
    {
        CString key;
        key.Format("key%d", i);
        byName.SetAt(key, i);
        // The framework's default (value >> 4) would walk these in order.
        byPointer.SetAt((void*)(DWORD_PTR)(i * 16), i);
    }
    ExpectWalkInBucketOrder(byName);
    ExpectWalkInBucketOrder(byPointer);
}

} // namespace
