// Hexadecimal profile values in the application's registry profile: what is
// written reads back, in lowercase hexadecimal without prefix.
#include <gtest/gtest.h>
#include <ClassLib.h>
#include <climits>

namespace {

const char kSection[] = "Annotation-AddText";

// While an instance lives, AfxGetApp() returns it; a test therefore makes one locally before it
// uses the profile.
class CProfileApp : public CWinApp
{
public:
    CProfileApp() : CWinApp("ProfileTest")
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_HIDE);
        // From here profile calls go to the registry under HKEY_CURRENT_USER, Software\Quire
        // Tests\ProfileTest, instead of an .INI file.
        SetRegistryKey("Quire Tests");
    }
    ~CProfileApp() override
    {
        ::RegDeleteTreeA(HKEY_CURRENT_USER, "Software\\Quire Tests\\ProfileTest");
    }
};

TEST(ProfileLong, WithoutApplicationTheDefaultAndFailure)
{
    // Holds only while no CWinApp object exists, so a global one in this program would break the
    // test.
    ASSERT_EQ(AfxGetApp(), nullptr);
    EXPECT_EQ(GETPROFILELONG(kSection, "Colour", 7), 7);
    EXPECT_FALSE(WRITEPROFILELONG(kSection, "Colour", 1));
}

TEST(ProfileLong, EveryValueWrittenReadsBack)
{
    CProfileApp app;
    const struct { long value; const char* stored; } cases[] = {
        {0xFF00FF, "ff00ff"},
        {0, "0"},
        {0x7FFFFFFF, "7fffffff"},
        {-1, "ffffffff"},           // CLR_NONE and every negative value
        {LONG_MIN, "80000000"},
        {(long)0xABCDEF01, "abcdef01"},
        {-2, "fffffffe"},
    };
    for (const auto& c : cases)
    {
        ASSERT_TRUE(WRITEPROFILELONG(kSection, "Colour", c.value));
        EXPECT_STREQ(app.GetProfileString(kSection, "Colour"), c.stored);
        // No case holds 7, so a read that fell back to the default would show. "ffffffff" must
        // wrap to -1, where a saturating signed parse would give 0x7FFFFFFF.
        EXPECT_EQ(GETPROFILELONG(kSection, "Colour", 7), c.value) << c.stored;
    }
}

TEST(ProfileLong, AbsentEmptyAndForeignValues)
{
    CProfileApp app;
    EXPECT_EQ(GETPROFILELONG(kSection, "Absent", 7), 7);
    EXPECT_EQ(GETPROFILELONG("No Such Section", "Colour", -3), -3);
    const struct { const char* stored; long expected; } cases[] = {
        {"", 7},          // empty: the default
        {"FF", 0xFF},     // upper case reads too
        {"0x1f", 0x1F},
        {"zz", 0},        // no number
        {" 10", 0x10},
    };
    for (const auto& c : cases)
    {
        // Written as plain text, past WRITEPROFILELONG, to store forms it does not produce.
        ASSERT_TRUE(app.WriteProfileString(kSection, "Foreign", c.stored));
        EXPECT_EQ(GETPROFILELONG(kSection, "Foreign", 7), c.expected) << c.stored;
    }
}

} // namespace
