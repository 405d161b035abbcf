// Language resources: the code from the locale and the two choice files,
// refusal of values that would name another library, the library path, the
// failure message through the sink, and the toolbar sets.
#include "fixtures.h"
#include <algorithm>
#include <cstring>
#include <fstream>

namespace {

// The result is an absolute path under the directory that is current at the time of the call.
// Nothing is created, and a name may climb out of that directory with "..".
std::string Scratch(const char* name)
{
    char dir[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, dir);
    return std::string(dir) + "\\" + name;
}

// A null lang still truncates the file, so a value left by an earlier row is gone and the key is
// absent. An empty string differs: it writes the key with nothing after the equals sign.
void WriteIni(const std::string& path, const char* lang)
{
    std::ofstream f(path, std::ios::trunc);
    if (lang) f << "[Language]\nLang=" << lang << "\n";
}

} // namespace

TEST(Language, CodeOfEachLocale)
{
    struct Case { const char* locale; const char* code; };
    const Case cases[] = {{"ENU", "EN"}, {"DEU", "GE"}, {"CHS", "SC"}, {"CHT", "TC"}, {"JPN", "EN"},
                          {"PTB", "PG"}, {"ESN", "SP"}, {"SVE", "SW"}, {"PLK", "PO"}, {"CSY", "CZ"},
                          {"HUN", "HU"}, {"NLD", "DU"}, {"TRK", "TU"}, {"ELL", "EN"}, {"chs", "SC"},
                          {"ZHH", "EN"}, {"", "EN"}};
    // The "chs" row shows that case is ignored. Locales without a code of their own here, such as
    // JPN, ELL, ZHH and the empty string, fall back to EN.
    for (const Case& c : cases) EXPECT_EQ(c.code, LanguageCodeForLocale(c.locale)) << c.locale;
}

TEST(Language, ChoiceFilesOverrideInOrderAndBadValuesAreRefused)
{
    std::string choice = Scratch("choice.ini"), host = Scratch("host.ini");
    struct Case { const char* choice; const char* host; const char* code; };
    // A null means a file without the key. DEU supplies GE, the choice file may replace that, and
    // the host file may replace either. A refused value leaves the code found so far: FR followed
    // by "C:" stays FR.
    const Case cases[] = {
        {nullptr, nullptr, "GE"},
        {"FR", nullptr, "FR"},
        {"FR", "IT", "IT"},
        {nullptr, "IT", "IT"},
        {"ABCD", nullptr, "ABC"},          // read into four bytes: three letters stand
        {"..\\x", nullptr, "GE"},          // a path is refused
        {"FR", "C:", "FR"},
        {"FR", "a b", "FR"},
        {"", "IT", "IT"},
        {"1", nullptr, "GE"},
    };
    for (const Case& c : cases) {
        WriteIni(choice, c.choice);
        WriteIni(host, c.host);
        EXPECT_EQ(c.code, LanguageCodeFrom("DEU", choice.c_str(), host.c_str()))
            << (c.choice ? c.choice : "-") << " " << (c.host ? c.host : "-");
    }
    DeleteFileA(choice.c_str());
    DeleteFileA(host.c_str());
}

TEST(Language, DefaultChoiceInThisPrefixIsEnglish)
{
    // Four bytes hold three letters and the terminator. The starting "xx" shows that the call
    // really wrote EN.
    char code[4] = "xx";
    EXPECT_TRUE(GetLanguageCode(kControlModuleName, code));
    EXPECT_STREQ("EN", code);
}

TEST(Language, LibraryBesideTheControlLoadsAndCarriesItsResources)
{
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    // Adding 1 keeps the trailing backslash in the folder, so file names can be appended directly.
    std::string folder(self, std::strrchr(self, '\\') + 1);
    EXPECT_EQ(folder + "crvImage ControlResSP.DLL", ResourceLibraryPath(kControlModuleName, "SP"));
    HMODULE lib = LoadLanguageResourceDll(kControlModuleName);
    ASSERT_TRUE(lib != nullptr);
    char text[256];
    ASSERT_GT(LoadStringA(lib, 7003, text, sizeof text), 0);
    LOGFONTA f;
    // LoadResString takes no module handle, so the library has to be set as the resource instance
    // first.
    SetResourceInstance(lib);
    ASSERT_TRUE(ParseFontDescription(LoadResString(1000).c_str(), f));
    EXPECT_STREQ("Arial", f.lfFaceName);
    EXPECT_EQ(12, f.lfHeight);
    EXPECT_TRUE(LoadCursorA(lib, MAKEINTRESOURCEA(1000)) != nullptr);
    EXPECT_TRUE(FindResourceA(lib, MAKEINTRESOURCEA(101), MAKEINTRESOURCEA(101)) != nullptr);
    // The instance is cleared before the library is freed, so that later string loads do not use a
    // dead handle.
    SetResourceInstance(nullptr);
    EXPECT_TRUE(FreeLanguageResourceDll(lib));
    EXPECT_EQ(nullptr, LoadLanguageResourceDll(nullptr));
}

TEST(Language, MissingLibraryIsReportedThroughTheSinkWithItsPath)
{
    MessageLog log;
    std::string host = Scratch("..\\..\\tests\\crvImage Control.ini");
    char self[MAX_PATH];
    GetModuleFileNameA(nullptr, self, MAX_PATH);
    std::string ini = std::string(self, std::strrchr(self, '\\') + 1) + "crvMissing.ini";
    // XQ has the form of a valid code and passes the check, but no library carries it. The load
    // therefore fails at the file itself, crvMissingResXQ.DLL.
    WriteIni(ini, "XQ");
    // The host's ini is named after the module name's stem.
    EXPECT_EQ(nullptr, LoadLanguageResourceDll("crvMissing.dll"));
    // The ini goes before the ASSERT below, which would leave the function and strand the file
    // beside the test program.
    DeleteFileA(ini.c_str());
    ASSERT_EQ(1u, MessageLog::texts.size());
    EXPECT_FALSE(MessageLog::texts[0].empty());
    EXPECT_NE(std::string::npos, MessageLog::captions[0].find("crvMissingResXQ.DLL"));
}

TEST(Language, ToolbarSetsCarryTheirButtonsAndThreeBitmaps)
{
    HMODULE lib = LoadLanguageResourceDll(kControlModuleName);
    ASSERT_TRUE(lib != nullptr);
    struct Case { UINT tb, b2, b3; size_t count; WORD first, last; };
    const Case cases[] = {{131, 130, 137, 14, 40250, 40012}, {132, 134, 136, 9, 40250, 40340},
                          {133, 135, 138, 10, 40250, 40008}};
    for (const Case& c : cases) {
        CDToolbarSet set;
        ASSERT_TRUE(LoadToolbarSet(lib, c.tb, c.b2, c.b3, set)) << c.tb;
        EXPECT_EQ(c.count, set.ids.size());
        EXPECT_EQ(c.first, set.ids.front());
        EXPECT_EQ(c.last, set.ids.back());
        EXPECT_EQ(16, set.image.cx);
        EXPECT_EQ(15, set.image.cy);
        EXPECT_EQ(23, set.button.cx);
        EXPECT_EQ(22, set.button.cy);
        BITMAP bm;
        ASSERT_TRUE(GetObject(set.bitmaps[1], sizeof bm, &bm));
        // An id of 0 takes a place in the set but has no picture, so the strip is 16 pixels wide
        // for each non-zero id. Counting ids.size() instead would give too wide a bitmap.
        EXPECT_EQ(16 * LONG(std::count_if(set.ids.begin(), set.ids.end(), [](WORD w) { return w != 0; })), bm.bmWidth);
    }
    CDToolbarSet missing;
    EXPECT_FALSE(LoadToolbarSet(lib, 131, 130, 999, missing));   // a bitmap is missing
    // Both bitmap ids are those of the first row, so it is the toolbar id 139 that makes this load
    // fail.
    EXPECT_FALSE(LoadToolbarSet(lib, 139, 130, 137, missing));
    FreeLanguageResourceDll(lib);
}
