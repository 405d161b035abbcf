// Extension modules: the program's list of extension libraries, loading
// and unloading through the framework, and the resource search chain.
#include <gtest/gtest.h>
#include <afxdll.h>
#include <string>
#include <vector>

namespace {

std::string ExtPath(const char* module)
{
    char sz[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(NULL, sz, MAX_PATH);
    std::string s(sz, n);
    return s.substr(0, s.find_last_of('\\') + 1) + "afx_ext\\" + module;
}

// Snapshot of the list, taken under its lock.
std::vector<CDynLinkLibrary*> Libraries()
{
    std::vector<CDynLinkLibrary*> v;
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    for (CDynLinkLibrary* p = AfxGetFirstDynLinkLibrary(); p != NULL; p = p->m_pNextDLL)
        v.push_back(p);
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    return v;
}

std::vector<CDynLinkLibrary*> LibrariesOf(HINSTANCE h)
{
    std::vector<CDynLinkLibrary*> v;
    for (CDynLinkLibrary* p : Libraries())
        if (p->m_hModule == (HMODULE)h)
            v.push_back(p);
    return v;
}

TEST(ExtensionModule, LoadingJoinsTheListWithHandlesAndClasses)
{
    const std::string path = ExtPath("afx_exta.dll");
    size_t before = Libraries().size();
    HINSTANCE h = AfxLoadLibrary(path.c_str());
    ASSERT_NE(h, nullptr);

    std::vector<CDynLinkLibrary*> mine = LibrariesOf(h);
    ASSERT_EQ(mine.size(), 1u);
    EXPECT_EQ(Libraries().size(), before + 1);
    EXPECT_EQ(Libraries().back(), mine[0]);   // newest last
    EXPECT_EQ(mine[0]->m_hResource, (HMODULE)h);
    EXPECT_TRUE(mine[0]->IsKindOf(RUNTIME_CLASS(CDynLinkLibrary)));

    // The classes were registered before the entry point took the list;
    // the list runs from the class registered last.
    std::vector<std::string> names;
    for (CRuntimeClass* p = mine[0]->m_pClassList; p != NULL; p = p->m_pNextClass)
    {
        names.push_back(p->m_lpszClassName);
        HMODULE hOwner = NULL;
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             (LPCSTR)p, &hOwner);
        EXPECT_EQ(hOwner, (HMODULE)h) << p->m_lpszClassName;
    }
    EXPECT_EQ(names, (std::vector<std::string>{"CExtAlphaSecond", "CExtAlphaFirst"}));

    // A second load only counts; the last unload takes the library off.
    ASSERT_EQ(AfxLoadLibrary(path.c_str()), h);
    EXPECT_EQ(LibrariesOf(h).size(), 1u);
    EXPECT_TRUE(AfxFreeLibrary(h));
    EXPECT_EQ(LibrariesOf(h).size(), 1u);
    EXPECT_TRUE(AfxFreeLibrary(h));
    EXPECT_EQ(::GetModuleHandleA(path.c_str()), nullptr);
    EXPECT_EQ(LibrariesOf(h).size(), 0u);
    EXPECT_EQ(Libraries().size(), before);
}

TEST(ExtensionModule, FailuresOfLoadAndUnload)
{
    EXPECT_EQ(AfxLoadLibrary(ExtPath("no_such_module.dll").c_str()), nullptr);
    EXPECT_FALSE(AfxFreeLibrary(NULL));
}

TEST(ExtensionModule, FrameworkDllThatIsNoExtensionStaysOffTheList)
{
    HINSTANCE h = AfxLoadLibrary("afxtestdll.dll");
    ASSERT_NE(h, nullptr);
    EXPECT_EQ(LibrariesOf(h).size(), 0u);
    EXPECT_EQ(LibrariesOf((HINSTANCE)::GetModuleHandleA("QuireAfx.dll")).size(), 0u);
    AfxFreeLibrary(h);
}

TEST(ExtensionModule, InitAndTermByHand)
{
    AFX_EXTENSION_MODULE none = {};
    EXPECT_FALSE(AfxInitExtensionModule(none, NULL));
    EXPECT_FALSE(none.bInitialized);
    AfxTermExtensionModule(none);   // never initialised: nothing to do

    // Stand-in module handles: only the list is exercised.
    HINSTANCE hFake = (HINSTANCE)0x7A000000, hOther = (HINSTANCE)0x7B000000;
    AFX_EXTENSION_MODULE state = {};
    ASSERT_TRUE(AfxInitExtensionModule(state, (HMODULE)hFake));
    EXPECT_TRUE(state.bInitialized);
    EXPECT_EQ(state.hModule, (HMODULE)hFake);
    EXPECT_EQ(state.hResource, (HMODULE)hFake);
    EXPECT_EQ(state.pModuleState, AfxGetStaticModuleState());
    EXPECT_EQ(state.pFirstSharedClass, AfxGetStaticModuleState()->m_pClassList);
    // Again: already done, nothing changes.
    EXPECT_TRUE(AfxInitExtensionModule(state, (HMODULE)hOther));
    EXPECT_EQ(state.hModule, (HMODULE)hFake);

    new CDynLinkLibrary(state);
    new CDynLinkLibrary(hFake, hOther);
    CDynLinkLibrary* pOther = new CDynLinkLibrary(hOther, hOther);
    EXPECT_EQ(LibrariesOf(hFake).size(), 2u);
    EXPECT_EQ(LibrariesOf(hFake)[1]->m_hResource, (HMODULE)hOther);

    AfxTermExtensionModule(state);
    EXPECT_FALSE(state.bInitialized);
    EXPECT_EQ(LibrariesOf(hFake).size(), 0u);
    EXPECT_EQ(LibrariesOf(hOther).size(), 1u);
    delete pOther;
    EXPECT_EQ(LibrariesOf(hOther).size(), 0u);
}

// Where a resource is found: the current resource handle first, then each
// extension library in load order, else the current handle.
struct ResourceCase
{
    const char* name;
    int current;    // 0 the program, 1 afx_exta, 2 afx_extb
    int expected;
};

TEST(ExtensionModule, ResourceSearchChain)
{
    HINSTANCE hProgram = AfxGetResourceHandle();
    HINSTANCE hA = AfxLoadLibrary(ExtPath("afx_exta.dll").c_str());
    HINSTANCE hB = AfxLoadLibrary(ExtPath("afx_extb.dll").c_str());
    ASSERT_TRUE(hA && hB);
    const HINSTANCE handles[] = {hProgram, hA, hB};

    const ResourceCase cases[] = {
        {"ONLYA", 0, 1}, {"ONLYB", 0, 2}, {"SHARED", 0, 1}, {"NOWHERE", 0, 0},
        {"SHARED", 2, 2}, {"ONLYA", 2, 1}, {"NOWHERE", 2, 2},
    };
    for (const ResourceCase& c : cases)
    {
        AfxSetResourceHandle(handles[c.current]);
        EXPECT_EQ(AfxFindResourceHandle(c.name, RT_RCDATA), handles[c.expected])
            << c.name << " from " << c.current;
    }
    AfxSetResourceHandle(hProgram);

    // An unloaded module drops out of the chain.
    AfxFreeLibrary(hA);
    EXPECT_EQ(AfxFindResourceHandle("SHARED", RT_RCDATA), hB);
    EXPECT_EQ(AfxFindResourceHandle("ONLYA", RT_RCDATA), hProgram);
    AfxFreeLibrary(hB);
    EXPECT_EQ(AfxFindResourceHandle("SHARED", RT_RCDATA), hProgram);
}

} // namespace
