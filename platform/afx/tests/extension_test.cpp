// Extension modules: the program's list of extension libraries, loading
// and unloading through the framework, and the resource search chain.
#include "afxtest.h"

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

TEST(ExtensionModule, StringsWalkTheChain)
{
    HINSTANCE hProgram = AfxGetResourceHandle();
    HINSTANCE hA = AfxLoadLibrary(ExtPath("afx_exta.dll").c_str());
    HINSTANCE hB = AfxLoadLibrary(ExtPath("afx_extb.dll").c_str());
    ASSERT_TRUE(hA && hB);
    HINSTANCE hFramework = ::GetModuleHandleA("QuireAfx.dll");
    ASSERT_NE(nullptr, hFramework);

    struct Case
    {
        UINT nID;
        HINSTANCE hCurrent;
        HINSTANCE hExpected;
        const char* text;   // NULL: the framework's own text, whatever it says
    };
    const Case cases[] = {
        {3000, hProgram, hProgram, "the program's"},       // the current module first
        {3100, hProgram, hA, "only in a"},                  // then extensions in load order
        {3200, hProgram, hB, "only in b"},
        {3000, hB, hB, "b's version"},                      // a switched resource handle
        {3100, hB, hB, "b's later copy"},
        {0xF101, hProgram, hProgram, "The program's own open failure"},   // overrides the framework
        {0xF102, hProgram, hFramework, NULL},               // same block, not in the program
        {AFX_IDP_PARSE_INT_RANGE, hA, hFramework, NULL},    // the framework's own, last
        {4242, hProgram, NULL, ""},                         // nowhere
    };
    for (const Case& c : cases)
    {
        AfxSetResourceHandle(c.hCurrent);
        EXPECT_EQ(c.hExpected, AfxFindStringResourceHandle(c.nID)) << c.nID;
        CString str;
        EXPECT_EQ(c.hExpected != NULL, str.LoadString(c.nID)) << c.nID;
        if (c.text != NULL)
            EXPECT_STREQ(c.text, str) << c.nID;
        else
            EXPECT_FALSE(str.IsEmpty()) << c.nID;
    }
    AfxSetResourceHandle(hProgram);

    // Long strings come whole; the fixed-buffer form cuts and terminates.
    CString strLong;
    ASSERT_TRUE(strLong.LoadString(3004));
    EXPECT_EQ(300, strLong.GetLength());
    char sz[8];
    EXPECT_EQ(7, AfxLoadString(3004, sz, sizeof(sz)));
    EXPECT_STREQ("xxxxxxx", sz);
    EXPECT_EQ(0, AfxLoadString(4242, sz, sizeof(sz)));
    EXPECT_STREQ("", sz);

    // Menus and dialog templates through the same chain.
    CMenu menu;
    ASSERT_TRUE(menu.LoadMenu(500));
    CMenu* pTools = menu.GetSubMenu(0);
    ASSERT_NE(nullptr, pTools);
    EXPECT_EQ(32815u, pTools->GetMenuItemID(0));
    CDialog fromA(501);
    afxtest::AutoPress press(IDOK);
    EXPECT_EQ(IDOK, fromA.DoModal());
    ASSERT_EQ(1, press.Count());
    EXPECT_EQ("From a", press.Captions()[0]);

    AfxFreeLibrary(hB);
    AfxSetResourceHandle(hProgram);
    EXPECT_EQ(hA, AfxFindStringResourceHandle(3100));
    EXPECT_EQ(nullptr, AfxFindStringResourceHandle(3200));
    menu.DestroyMenu();
    AfxFreeLibrary(hA);
}

TEST(ExtensionModule, CursorsAndIconsFromTheChain)
{
    CWinApp app("ChainTest");
    EXPECT_NE(nullptr, app.LoadCursor(600));
    EXPECT_NE(nullptr, app.LoadIcon(601));
    EXPECT_EQ(nullptr, app.LoadCursor(601));   // an icon is no cursor
    EXPECT_EQ(nullptr, app.LoadCursor(4242));
}

TEST(ExtensionModule, FormatStringsReplaceTheirArguments)
{
    struct Case
    {
        UINT nID;
        const char* arg1;
        const char* arg2;
        const char* expected;
    };
    const Case cases[] = {
        {3002, "letter.quire", NULL, "Open letter.quire now"},
        {3002, NULL, NULL, "Open  now"},                           // NULL stands for nothing
        {3003, "one", "two", "two before one, then  and 100%"},    // %3 has no argument
        {4242, "x", "y", ""},                                      // no such string
    };
    for (const Case& c : cases)
    {
        CString str = "old";
        if (c.arg2 != NULL)
            AfxFormatString2(str, c.nID, c.arg1, c.arg2);
        else
            AfxFormatString1(str, c.nID, c.arg1);
        EXPECT_STREQ(c.expected, str) << c.nID;
    }
    // The framework's own prompt with its file name.
    CString str;
    AfxFormatString1(str, AFX_IDP_FILE_NOT_FOUND, "C:\\docs\\a.quire");
    EXPECT_NE(-1, str.Find("C:\\docs\\a.quire"));
    EXPECT_EQ(-1, str.Find("%1"));

    CString sub;
    EXPECT_TRUE(AfxExtractSubString(sub, "Prompt\nTip", 0));
    EXPECT_STREQ("Prompt", sub);
    EXPECT_TRUE(AfxExtractSubString(sub, "Prompt\nTip", 1));
    EXPECT_STREQ("Tip", sub);
    EXPECT_FALSE(AfxExtractSubString(sub, "Prompt\nTip", 2));
}

} // namespace
