// The class catalogue over real plug-in modules.  Each test decides which
// files lie beside the program (the folder the broker scans) by copying
// them in from the staging folder the build fills.
#include <gtest/gtest.h>
#include <ClassBroker.h>
#include <afxdll.h>
#include <algorithm>
#include <map>
#include <set>
#include <stdexcept>
#include <string>
#include <vector>
#include "TestPlugin.h"

namespace {

// Both maps are keyed by the name that a plug-in's probe passes. A scan may load and unload a
// module within one call, where no test can look in between; these counts still show it
// afterwards.
std::map<std::string, int> g_built, g_gone;

} // namespace

// Called by the plug-ins' static objects.
extern "C" __declspec(dllexport) void __cdecl BrokerTestNote(const char* lpszModule, int nEvent)
{
    (nEvent == NOTE_STATIC_BUILT ? g_built : g_gone)[lpszModule]++;
}

namespace {

std::string ProgramFolder()
{
    char sz[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(NULL, sz, MAX_PATH);
    std::string s(sz, n);
    return s.substr(0, s.find_last_of('\\') + 1);
}

const std::string& Folder()
{
    static const std::string s = ProgramFolder();
    return s;
}

// Folder() ends in a backslash, so this climbs one level from the program's folder and goes down
// into its sibling, plugins.
std::string Staged(const std::string& file)
{
    return Folder() + "..\\plugins\\" + file;
}

// Asks by full path, so a module of the same name from elsewhere does not count. GetModuleHandleA
// takes no reference, so asking does not itself keep the module loaded.
bool Loaded(const std::string& file)
{
    return ::GetModuleHandleA((Folder() + file).c_str()) != NULL;
}

std::string ModulePath(HINSTANCE hModule)
{
    char sz[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(hModule, sz, MAX_PATH);
    return std::string(sz, n);
}

// Ignores case, as Windows file names do; the loader may report a path in other letters than the
// test used to build it.
bool SamePath(const std::string& a, const std::string& b)
{
    return lstrcmpiA(a.c_str(), b.c_str()) == 0;
}

// Hides the Windows function of the same name inside this namespace, hence the :: on the call
// below. The ASSERT leaves this helper only; the calling test runs on after a failure.
void WriteFile(const std::string& path, const std::string& bytes)
{
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_WRITE, 0, NULL, CREATE_ALWAYS,
                             FILE_ATTRIBUTE_NORMAL, NULL);
    ASSERT_NE(h, INVALID_HANDLE_VALUE) << path;
    DWORD written = 0;
    ::WriteFile(h, bytes.data(), (DWORD)bytes.size(), &written, NULL);
    ::CloseHandle(h);
}

// A file that cannot be opened gives an empty string, the same as an empty file.
std::string ReadFile(const std::string& path)
{
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL,
                             OPEN_EXISTING, FILE_ATTRIBUTE_NORMAL, NULL);
    if (h == INVALID_HANDLE_VALUE)
        return std::string();
    std::string s(::GetFileSize(h, NULL), '\0');
    DWORD read = 0;
    ::ReadFile(h, &s[0], (DWORD)s.size(), &read, NULL);
    ::CloseHandle(h);
    // Cuts the buffer to the bytes really read, so a short read leaves no zero padding at the end.
    s.resize(read);
    return s;
}

// Sorting goes by name alone, while equality also compares the flag as an integer. Lists that are
// sorted before comparing therefore need distinct names, or equal names with different flags could
// land in either order.
struct Entry
{
    std::string name;
    BOOL autoLoad;
    bool operator<(const Entry& o) const { return name < o.name; }
    bool operator==(const Entry& o) const { return name == o.name && autoLoad == o.autoLoad; }
};

// Walks from head to tail, so index 0 is the entry added last. GetNext moves pos on itself, which
// is why the loop has no step of its own.
std::vector<CClassInfo*> Catalogue()
{
    std::vector<CClassInfo*> v;
    for (POSITION pos = CClassBroker::GetHeadPosition(); pos != NULL; )
        v.push_back(CClassBroker::GetNext(pos));
    return v;
}

std::vector<std::string> Names()
{
    std::vector<std::string> v;
    for (CClassInfo* p : Catalogue())
        v.push_back((LPCSTR)p->GetClassName());
    return v;
}

// Gives each test a program folder without .qxm files and counters at zero. The catalogue belongs
// to the broker and not to the fixture, so it would carry over to the next test if TearDown did
// not empty it.
class ScanTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Also cleared before the test, since files left behind by a run that broke off would be
        // scanned as well.
        Clear();
        g_built.clear();
        g_gone.clear();
    }
    void TearDown() override
    {
        // Must come before Clear: Windows refuses to delete the file of a loaded module, and
        // entries may still hold their plug-ins here.
        CClassBroker::FreeMemory();
        Clear();
    }

    // Empties the program's folder of everything the tests put there.
    static void Clear()
    {
        WIN32_FIND_DATAA fd;
        HANDLE h = ::FindFirstFileA((Folder() + "*.qxm").c_str(), &fd);
        if (h != INVALID_HANDLE_VALUE)
        {
            // RemoveDirectoryA takes only an empty folder, so the one file the Folder case puts
            // inside is deleted first. For plain files a failed delete is reported, as it usually
            // means that the module is still loaded.
            do
            {
                std::string path = Folder() + fd.cFileName;
                if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                {
                    ::DeleteFileA((path + "\\broker_alpha.qxm").c_str());
                    ::RemoveDirectoryA(path.c_str());
                }
                else
                    EXPECT_TRUE(::DeleteFileA(path.c_str())) << path;
            }
            while (::FindNextFileA(h, &fd));
            ::FindClose(h);
        }
    }

    // An empty second name keeps the plug-in's own. An existing file is overwritten (the FALSE
    // below), which lets a test lay one plug-in under another's name.
    static void Put(const std::string& plugin, std::string as = std::string())
    {
        if (as.empty())
            as = plugin;
        ASSERT_TRUE(::CopyFileA(Staged(plugin).c_str(), (Folder() + as).c_str(), FALSE))
            << plugin;
    }

    // Records a failure for an unknown name but still returns the null pointer, so a test that
    // cannot go on without the entry has to check it again.
    static CClassInfo* Info(const char* name)
    {
        CClassInfo* p = CClassBroker::GetClassInfo(name);
        EXPECT_NE(p, nullptr) << name;
        return p;
    }
};

// In the order of declaration, which the catalogue keeps within a module. CAlphaFixed is TRUE
// although it cannot be created: the flag holds the plug-in's answer and says nothing about
// creation.
const std::vector<Entry> kAlpha = {
    {"CAlphaTool", TRUE}, {"CAlphaData", FALSE}, {"CShared", FALSE}, {"CAlphaFixed", TRUE}};
// The plug-in answers 7 for CBetaTool, and the tests compare with TRUE as integers, so the
// catalogue has to turn a nonzero answer into 1.
const std::vector<Entry> kBeta = {{"CBetaTool", TRUE}, {"CShared", FALSE}};

TEST_F(ScanTest, EmptyFolderLeavesCatalogueEmpty)
{
    CClassBroker::LoadDLLModules("qxm");
    EXPECT_EQ(CClassBroker::GetHeadPosition(), nullptr);
    EXPECT_EQ(GetAutoLoadStartPosition(), nullptr);
    EXPECT_EQ(CClassBroker::GetClassInfo("CAlphaTool"), nullptr);
}

TEST_F(ScanTest, CataloguesEveryClassAndUnloadsEachModule)
{
    Put("broker_alpha.qxm");
    Put("broker_beta.qxm");
    // Another extension is not scanned.
    Put("broker_noauto.qxm", "broker_noauto.qxn");
    CClassBroker::LoadDLLModules("qxm");
    ::DeleteFileA((Folder() + "broker_noauto.qxn").c_str());

    std::vector<CClassInfo*> all = Catalogue();
    // 4 + 2 = 6 entries: CShared is declared by both modules and has to be kept twice.
    ASSERT_EQ(all.size(), kAlpha.size() + kBeta.size());
    // The module scanned last comes first; within a module its classes in
    // the order they were declared (the reverse of its class list).
    bool alphaFirst = all[0]->GetClassName() == "CAlphaTool";
    // The test does not assume which file the scan meets first. The head entry tells, and either
    // order of the two blocks is accepted.
    std::vector<Entry> expected = alphaFirst ? kAlpha : kBeta;
    expected.insert(expected.end(), (alphaFirst ? kBeta : kAlpha).begin(),
                    (alphaFirst ? kBeta : kAlpha).end());
    for (size_t i = 0; i < all.size(); i++)
    {
        EXPECT_EQ(std::string(all[i]->GetClassName()), expected[i].name) << i;
        EXPECT_EQ(all[i]->AutoLoad(), expected[i].autoLoad) << expected[i].name;
        // Compared with null but not read through, as the module that declares the class is no
        // longer loaded here.
        EXPECT_NE(all[i]->GetObjectClass(), nullptr) << expected[i].name;
        EXPECT_FALSE(all[i]->IsLibraryLoaded()) << expected[i].name;
        EXPECT_EQ(all[i]->GetObjectModule(), nullptr) << expected[i].name;
    }

    // Each module was loaded once, long enough to read it, and unloaded.
    EXPECT_FALSE(Loaded("broker_alpha.qxm"));
    EXPECT_FALSE(Loaded("broker_beta.qxm"));
    EXPECT_EQ(g_built["alpha"], 1);
    EXPECT_EQ(g_gone["alpha"], 1);
    EXPECT_EQ(g_built["beta"], 1);
    EXPECT_EQ(g_gone["beta"], 1);
}

TEST_F(ScanTest, ClassByExactNameLoadsItsModuleOnDemand)
{
    Put("broker_alpha.qxm");
    CClassBroker::LoadDLLModules("qxm");

    // Other case, a trailing space, a prefix, nothing at all and a longer name: a match needs the
    // whole name, letter for letter.
    for (const char* wrong : {"calphatool", "CALPHATOOL", "CAlphaTool ", "CAlpha", "", "CAlphaToolX"})
        EXPECT_EQ(CClassBroker::GetClassInfo(wrong), nullptr) << wrong;
    EXPECT_EQ(CClassBroker::GetClassInfo(NULL), nullptr);

    CClassInfo* pInfo = Info("CAlphaData");
    ASSERT_NE(pInfo, nullptr);
    ASSERT_TRUE(pInfo->LoadLibrary());
    ASSERT_TRUE(pInfo->IsLibraryLoaded());
    EXPECT_TRUE(Loaded("broker_alpha.qxm"));
    EXPECT_TRUE(SamePath(ModulePath(pInfo->GetObjectModule()), Folder() + "broker_alpha.qxm"));

    // The class record is the loaded module's own, and it makes objects.
    CRuntimeClass* pClass = pInfo->GetObjectClass();
    // Windows tells which module the record's address lies in. Without the UNCHANGED_REFCOUNT flag
    // the query would add a reference of its own, and the module would outlive the last
    // FreeLibrary below.
    HMODULE hOwner = NULL;
    ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                             GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                         (LPCSTR)pClass, &hOwner);
    EXPECT_EQ((HINSTANCE)hOwner, pInfo->GetObjectModule());
    EXPECT_STREQ(pClass->m_lpszClassName, "CAlphaData");
    CObject* pObject = pClass->CreateObject();
    ASSERT_NE(pObject, nullptr);
    EXPECT_EQ(pObject->GetRuntimeClass(), pClass);
    // The object's destructor lies in the plug-in, so it has to go while the module is still
    // loaded.
    delete pObject;

    // Loads through the entry are counted; the last release unloads.
    EXPECT_TRUE(pInfo->LoadLibrary());
    // Two loads are outstanding here. This release leaves one, so the module has to stay; the next
    // one takes the count to zero and unloads it.
    pInfo->FreeLibrary();
    EXPECT_TRUE(pInfo->IsLibraryLoaded());
    EXPECT_TRUE(Loaded("broker_alpha.qxm"));
    pInfo->FreeLibrary();
    EXPECT_FALSE(pInfo->IsLibraryLoaded());
    EXPECT_FALSE(Loaded("broker_alpha.qxm"));
    EXPECT_EQ(g_built["alpha"], 2);   // scan, then one load through the entry
    EXPECT_EQ(g_gone["alpha"], 2);

    // A release too many changes nothing: the next load really loads.
    pInfo->FreeLibrary();
    // If the surplus release had counted, the entry would stand at -1 and this load would only
    // bring it back to 0.
    ASSERT_TRUE(pInfo->LoadLibrary());
    EXPECT_TRUE(Loaded("broker_alpha.qxm"));
    EXPECT_EQ(g_built["alpha"], 3);
    pInfo->FreeLibrary();
    EXPECT_FALSE(Loaded("broker_alpha.qxm"));
}

TEST_F(ScanTest, FreeMemoryUnloadsEveryLoadAndEmptiesTheCatalogue)
{
    Put("broker_alpha.qxm");
    Put("broker_beta.qxm");
    CClassBroker::LoadDLLModules("qxm");
    CClassInfo* pTool = Info("CAlphaTool");
    CClassInfo* pBeta = Info("CBetaTool");
    ASSERT_TRUE(pTool && pBeta);
    // Three loads on one entry and one on another: FreeMemory has to give back all four, not one
    // for each entry.
    for (int i = 0; i < 3; i++)
        ASSERT_TRUE(pTool->LoadLibrary());
    ASSERT_TRUE(pBeta->LoadLibrary());

    CClassBroker::FreeMemory();
    EXPECT_EQ(CClassBroker::GetHeadPosition(), nullptr);
    EXPECT_EQ(CClassBroker::GetClassInfo("CAlphaTool"), nullptr);
    EXPECT_FALSE(Loaded("broker_alpha.qxm"));
    EXPECT_FALSE(Loaded("broker_beta.qxm"));
    EXPECT_EQ(g_built["alpha"], g_gone["alpha"]);
    EXPECT_EQ(g_built["beta"], g_gone["beta"]);
}

TEST_F(ScanTest, SameClassNameInTwoModulesFindsTheOneScannedLater)
{
    Put("broker_alpha.qxm");
    Put("broker_beta.qxm");
    CClassBroker::LoadDLLModules("qxm");

    std::vector<CClassInfo*> shared;
    for (CClassInfo* p : Catalogue())
        if (p->GetClassName() == "CShared")
            shared.push_back(p);
    ASSERT_EQ(shared.size(), 2u);
    // The head of the catalogue belongs to the module scanned last.
    std::string last = Catalogue()[0]->GetClassName() == "CAlphaTool"
                           ? "broker_alpha.qxm" : "broker_beta.qxm";

    CClassInfo* pFound = CClassBroker::GetClassInfo("CShared");
    // The list was collected in catalogue order, so shared[0] is the one nearer the head, and the
    // lookup has to stop there.
    EXPECT_EQ(pFound, shared[0]);
    ASSERT_TRUE(pFound->LoadLibrary());
    EXPECT_TRUE(SamePath(ModulePath(pFound->GetObjectModule()), Folder() + last));

    // The other entry still loads its own module.
    ASSERT_TRUE(shared[1]->LoadLibrary());
    // Both modules are loaded at once now, and equal names must not mix up their records. Neither
    // load is released here; FreeMemory in TearDown does that.
    EXPECT_NE(shared[1]->GetObjectModule(), pFound->GetObjectModule());
    EXPECT_NE(shared[1]->GetObjectClass(), pFound->GetObjectClass());
}

TEST_F(ScanTest, AutoLoadWalkCreatesExactlyTheChosenClasses)
{
    Put("broker_alpha.qxm");
    Put("broker_beta.qxm");
    CClassBroker::LoadDLLModules("qxm");

    // A multiset, so that a class created twice would show up as a difference.
    std::multiset<std::string> created;
    int walked = 0;
    for (POSITION pos = GetAutoLoadStartPosition(); pos != NULL; walked++)
    {
        CObject* pObject = GetAutoLoadNext(pos);
        if (pObject == NULL)
            continue;   // CAlphaFixed: listed, but not creatable
        created.insert(pObject->GetRuntimeClass()->m_lpszClassName);
        delete pObject;
    }
    // CAlphaTool, CAlphaFixed and CBetaTool. The null for CAlphaFixed counts too, because continue
    // still runs the loop's walked++.
    EXPECT_EQ(walked, 3);
    EXPECT_EQ(created, (std::multiset<std::string>{"CAlphaTool", "CBetaTool"}));

    // The modules stay loaded through their entries until FreeMemory.
    EXPECT_TRUE(Loaded("broker_alpha.qxm"));
    EXPECT_TRUE(Loaded("broker_beta.qxm"));
    EXPECT_TRUE(Info("CAlphaTool")->IsLibraryLoaded());
    // Loads are counted by entry, not by module: CAlphaTool's entry holds the file in memory, yet
    // CAlphaData's has loaded nothing.
    EXPECT_FALSE(Info("CAlphaData")->IsLibraryLoaded());
    POSITION pos = NULL;
    EXPECT_EQ(GetAutoLoadNext(pos), nullptr);
    CClassBroker::FreeMemory();
    EXPECT_FALSE(Loaded("broker_alpha.qxm"));
    EXPECT_FALSE(Loaded("broker_beta.qxm"));
}

TEST_F(ScanTest, AddedEntriesGoToTheHead)
{
    CClassBroker::AddClassInfo("First", NULL, "X:\\nowhere\\first.qxm", TRUE);
    CClassBroker::AddClassInfo("Second", NULL, "X:\\nowhere\\second.qxm", FALSE);
    EXPECT_EQ(Names(), (std::vector<std::string>{"Second", "First"}));

    CClassInfo* pFirst = Info("First");
    EXPECT_TRUE(pFirst->AutoLoad());
    EXPECT_FALSE(pFirst->IsLibraryLoaded());
    // Its module does not exist: no load, no object.
    EXPECT_FALSE(pFirst->LoadLibrary());
    EXPECT_FALSE(pFirst->IsLibraryLoaded());
    POSITION pos = GetAutoLoadStartPosition();
    // Second stands at the head but is not automatic, so the start position has to pass over it to
    // First.
    ASSERT_NE(pos, nullptr);
    EXPECT_EQ(GetAutoLoadNext(pos), nullptr);
    // The position moves on although the load failed; otherwise a walk would never get past a
    // broken entry.
    EXPECT_EQ(pos, nullptr);
}

// Files beside a good module that contribute nothing or little; the scan
// goes on past each of them.
struct BadFileCase
{
    const char* label;
    const char* plugin;         // staged plug-in copied in, or NULL
    // Two values in angle brackets are not written out but choose a setup of their own: a folder,
    // or a module cut short after 1024 bytes.
    const char* contents;       // else bytes written to the file
    std::vector<Entry> extra;   // what it adds to the catalogue
};

void PrintTo(const BadFileCase& c, std::ostream* os)
{
    *os << c.label;
}

// ScanTest already derives from Test, so the parameter comes in through the bare interface;
// TestWithParam would bring in a second Test base.
class BadFileTest : public ScanTest, public ::testing::WithParamInterface<BadFileCase> {};

TEST_P(BadFileTest, ScanGoesOnAndRecordsWhatThereIs)
{
    const BadFileCase& c = GetParam();
    Put("broker_alpha.qxm");
    if (c.plugin != NULL)
        Put(c.plugin, std::string("bad.qxm"));
    else if (std::string(c.contents) == "<folder>")
    {
        // A folder whose name matches, holding a module: not scanned.
        ASSERT_TRUE(::CreateDirectoryA((Folder() + "bad.qxm").c_str(), NULL));
        // Put appends the name to the program's folder, so this copy lands inside the folder just
        // made. Clear knows this file name and removes it.
        Put("broker_alpha.qxm", "bad.qxm\\broker_alpha.qxm");
    }
    else if (std::string(c.contents) == "<truncated>")
        WriteFile(Folder() + "bad.qxm", ReadFile(Staged("broker_alpha.qxm")).substr(0, 1024));
    else
        WriteFile(Folder() + "bad.qxm", c.contents);

    CClassBroker::LoadDLLModules("qxm");

    std::vector<Entry> expected = kAlpha;
    expected.insert(expected.end(), c.extra.begin(), c.extra.end());
    std::vector<Entry> got;
    for (CClassInfo* p : Catalogue())
        got.push_back({(LPCSTR)p->GetClassName(), p->AutoLoad()});
    // Both lists are sorted because the good module and bad.qxm may be scanned in either order.
    std::sort(expected.begin(), expected.end());
    std::sort(got.begin(), got.end());
    // Not an ASSERT, so that the loop still names the entries that differ; it stops at the end of
    // the shorter list.
    EXPECT_EQ(got.size(), expected.size());
    for (size_t i = 0; i < got.size() && i < expected.size(); i++)
        EXPECT_TRUE(got[i] == expected[i]) << got[i].name << " " << got[i].autoLoad;
    EXPECT_FALSE(Loaded("bad.qxm"));
    EXPECT_FALSE(Loaded("broker_alpha.qxm"));
}

// broker_noauto has no export to ask, so its class is listed with FALSE. broker_plain does answer
// TRUE, but as it is no extension library its class is not listed. The labels become test names
// and so must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(Cases, BadFileTest, ::testing::Values(
    BadFileCase{"NoIsAutoLoad", "broker_noauto.qxm", NULL, {{"CNoAutoTool", FALSE}}},
    BadFileCase{"EntryPointFails", "broker_failinit.qxm", NULL, {}},
    BadFileCase{"NoExtensionModule", "broker_plain.qxm", NULL, {}},
    BadFileCase{"TextFile", NULL, "this is not a module\r\n", {}},
    BadFileCase{"EmptyFile", NULL, "", {}},
    BadFileCase{"MZOnly", NULL, "MZ", {}},
    BadFileCase{"TruncatedModule", NULL, "<truncated>", {}},
    BadFileCase{"Folder", NULL, "<folder>", {}}),
    [](const ::testing::TestParamInfo<BadFileCase>& info) { return std::string(info.param.label); });

TEST_F(ScanTest, LoadFailsWhenTheModuleNoLongerDeclaresTheClass)
{
    Put("broker_alpha.qxm");
    // The scan must also have let go of the file, or the copy that follows could not overwrite it.
    CClassBroker::LoadDLLModules("qxm");
    // Another module now lies under the scanned name.
    Put("broker_beta.qxm", "broker_alpha.qxm");

    CClassInfo* pTool = Info("CAlphaTool");
    ASSERT_NE(pTool, nullptr);
    // The file itself loads, but beta does not declare CAlphaTool. The entry has to refuse and
    // give the module back, not keep it loaded.
    EXPECT_FALSE(pTool->LoadLibrary());
    EXPECT_FALSE(pTool->IsLibraryLoaded());
    EXPECT_FALSE(Loaded("broker_alpha.qxm"));

    // A class both declare is found in the new module.
    CClassInfo* pShared = Info("CShared");
    ASSERT_TRUE(pShared->LoadLibrary());
    EXPECT_EQ(g_built["beta"], 2);   // the refused load, then this one
    pShared->FreeLibrary();

    // The walk skips what cannot be made.
    std::vector<CObject*> made;
    for (POSITION pos = GetAutoLoadStartPosition(); pos != NULL; )
        made.push_back(GetAutoLoadNext(pos));
    // The entries are still those of the scan, so CAlphaTool and CAlphaFixed are walked; beta has
    // neither, which makes two nulls.
    EXPECT_EQ(made, (std::vector<CObject*>{nullptr, nullptr}));

    // A module that is gone cannot be loaded either.
    ASSERT_TRUE(::DeleteFileA((Folder() + "broker_alpha.qxm").c_str()));
    EXPECT_FALSE(Info("CAlphaData")->LoadLibrary());
}

TEST_F(ScanTest, IsAutoLoadAsksTheModulesExport)
{
    Put("broker_alpha.qxm");
    Put("broker_noauto.qxm");
    HINSTANCE hAlpha = AfxLoadLibrary((Folder() + "broker_alpha.qxm").c_str());
    HINSTANCE hNoAuto = AfxLoadLibrary((Folder() + "broker_noauto.qxm").c_str());
    ASSERT_TRUE(hAlpha && hNoAuto);

    // Records made by hand, with nothing but a name of use. That is enough, as the plug-in's
    // export is asked by name.
    CRuntimeClass tool = {"CAlphaTool", 0, 0xFFFF, NULL, NULL, NULL};
    CRuntimeClass data = {"CAlphaData", 0, 0xFFFF, NULL, NULL, NULL};
    CRuntimeClass other = {"calphatool", 0, 0xFFFF, NULL, NULL, NULL};
    EXPECT_TRUE(IsAutoLoad(hAlpha, &tool));
    EXPECT_FALSE(IsAutoLoad(hAlpha, &data));
    EXPECT_FALSE(IsAutoLoad(hAlpha, &other));
    EXPECT_FALSE(IsAutoLoad(hNoAuto, &tool));
    EXPECT_TRUE(IsAutoLoad(hAlpha, &tool));   // after asking another module
    EXPECT_FALSE(IsAutoLoad(hAlpha, NULL));
    EXPECT_FALSE(IsAutoLoad(NULL, &tool));

    // The undecorated export, as a caller looking it up by name sees it.
    typedef BOOL (WINAPI* PFN)(HINSTANCE, CRuntimeClass*);
    PFN pfn = (PFN)(void*)::GetProcAddress(::GetModuleHandleA("classbroker.dll"), "IsAutoLoad");
    ASSERT_NE(pfn, nullptr);
    EXPECT_TRUE(pfn(hAlpha, &tool));
    for (const char* name : {"GetAutoLoadStartPosition", "GetAutoLoadNext"})
        EXPECT_NE(::GetProcAddress(::GetModuleHandleA("classbroker.dll"), name), nullptr) << name;

    // The test loaded these two itself and not through entries, so FreeMemory would not release
    // them and Clear could not delete their files.
    AfxFreeLibrary(hNoAuto);
    AfxFreeLibrary(hAlpha);
}

TEST_F(ScanTest, RepeatedLoadAndUnloadOfCppPlugins)
{
    Put("broker_alpha.qxm");
    Put("broker_beta.qxm");
    const std::string alpha = Folder() + "broker_alpha.qxm";
    for (int round = 1; round <= 20; round++)
    {
        SCOPED_TRACE(round);
        CClassBroker::LoadDLLModules("qxm");
        for (POSITION pos = GetAutoLoadStartPosition(); pos != NULL; )
            delete GetAutoLoadNext(pos);

        // The walk's entry already holds the module, so this adds a reference and builds no
        // statics.
        HINSTANCE h = AfxLoadLibrary(alpha.c_str());
        ASSERT_NE(h, nullptr);
        PFN_PLUGINTHROW pfnThrow = (PFN_PLUGINTHROW)(void*)::GetProcAddress(h, "PluginThrow");
        ASSERT_NE(pfnThrow, nullptr);
        // CAlphaError is known only inside the plug-in, so the catch goes by its base class, which
        // has to be recognised across the module boundary.
        try { pfnThrow(THROW_STD); ADD_FAILURE(); }
        catch (const std::runtime_error& e) { EXPECT_STREQ(e.what(), "alpha error"); }
        try { pfnThrow(THROW_FRAMEWORK); ADD_FAILURE(); }
        catch (CFileException* e)
        {
            EXPECT_EQ(e->m_cause, CFileException::fileNotFound);
            EXPECT_EQ(e->m_strFileName, "alpha static string, long enough to allocate");
            // Framework exceptions are thrown as pointers, and whoever catches one has to free it
            // through Delete.
            e->Delete();
        }
        try { pfnThrow(THROW_PLUGIN_CLASS); ADD_FAILURE(); }
        catch (CException* e)
        {
            EXPECT_STREQ(e->GetRuntimeClass()->m_lpszClassName, "CAlphaException");
            EXPECT_TRUE(e->IsKindOf(RUNTIME_CLASS(CException)));
            // Has to happen before the module is released below, since the code that destroys a
            // CAlphaException lies in the plug-in.
            e->Delete();
        }
        AfxFreeLibrary(h);

        CClassBroker::FreeMemory();
        // Stops at the first round that leaves a module behind; later rounds would no longer load
        // it afresh, and their counts would mean nothing.
        ASSERT_FALSE(Loaded("broker_alpha.qxm"));
        ASSERT_FALSE(Loaded("broker_beta.qxm"));
        EXPECT_EQ(g_built["alpha"], g_gone["alpha"]);
        EXPECT_EQ(g_built["beta"], g_gone["beta"]);
    }
    // Per round: the scan's load and the walk's; the direct load only
    // counted, as the walk's entry held the module.
    EXPECT_EQ(g_built["alpha"], 40);
    // Two builds in each of 20 rounds; beta is not loaded directly at all.
    EXPECT_EQ(g_built["beta"], 40);

    // No extension library is left behind by all those loads.
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    // The list is shared by the process, so it is walked under its lock. An entry that outlived
    // its plug-in's unload would be counted here.
    int nLeft = 0;
    for (CDynLinkLibrary* p = AfxGetFirstDynLinkLibrary(); p != NULL; p = p->m_pNextDLL)
        nLeft++;
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    EXPECT_EQ(nLeft, 0);
}

} // namespace
