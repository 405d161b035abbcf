// Usage counters in their ini file: counting, amounts, damaged stored
// values, refused names and counting from several threads at once.
#include "UzStatsLog.h"

#include <gtest/gtest.h>
#include <string>
#include <thread>
#include <vector>

namespace {

// A fresh counter file in the working folder, set as the current file.
class Counters : public ::testing::Test
{
protected:
    void SetUp() override
    {
        char dir[MAX_PATH];
        GetCurrentDirectoryA(MAX_PATH, dir);
        // A full path keeps the profile functions in the working folder; a bare name would send
        // them to the Windows folder.
        m_file = std::string(dir) + "\\crvstats.ini";
        // A file left by an interrupted run would add its old counts to the new ones.
        DeleteFileA(m_file.c_str());
        // File and section outlive a test because they are process-wide, so both are set again
        // each time; the first test, for one, ends in another section.
        ASSERT_TRUE(CUzStatsLog::FileName(m_file.c_str()));
        ASSERT_TRUE(CUzStatsLog::FileSection("Document Viewer"));
    }
    void TearDown() override { DeleteFileA(m_file.c_str()); }

    std::string Stored(const char* section, const char* key)
    {
        char buf[64];
        GetPrivateProfileStringA(section, key, "<none>", buf, sizeof(buf), m_file.c_str());
        return buf;
    }
    std::string m_file;
};

} // namespace

TEST_F(Counters, EachCallRaisesItsCounterInTheCurrentSection)
{
    for (int i = 0; i < 3; i++)
        EXPECT_TRUE(CUzStatsLog::IncrementValue("TimesRun", ""));
    EXPECT_TRUE(CUzStatsLog::IncrementValue("TimesEmbedded", NULL));
    EXPECT_EQ("3", Stored("Document Viewer", "TimesRun"));
    EXPECT_EQ("1", Stored("Document Viewer", "TimesEmbedded"));
    EXPECT_EQ(3u, CUzStatsLog::GetValue("TimesRun"));

    // Counter names are the profile's: case does not matter.
    EXPECT_TRUE(CUzStatsLog::IncrementValue("timesrun", ""));
    EXPECT_EQ("4", Stored("Document Viewer", "TimesRun"));

    // Another section keeps its own counters; amounts add up.
    ASSERT_TRUE(CUzStatsLog::FileSection("Image Control"));
    EXPECT_TRUE(CUzStatsLog::IncrementValue("TimesRun", "5"));
    // Zero is a valid amount: the call succeeds and the counter stays at 5.
    EXPECT_TRUE(CUzStatsLog::IncrementValue("TimesRun", "0"));
    EXPECT_EQ("5", Stored("Image Control", "TimesRun"));
    EXPECT_EQ("4", Stored("Document Viewer", "TimesRun"));
}

// Each row plants a stored text and counts once. "7x" fails at the x, counts as 0 and becomes 1;
// "0041" parses as 41 and is written back without its zeros as 42.
TEST_F(Counters, DamagedStoredValuesStartAgainAndCountersStopAtTheTop)
{
    struct Case { const char* stored; const char* after; };
    const Case cases[] = {
        {"", "1"},
        {"abc", "1"},
        {"-5", "1"},
        {"7x", "1"},
        {"99999999999", "1"},        // beyond 32 bits: not a count
        {"4294967296", "1"},
        {"4294967294", "4294967295"},
        {"4294967295", "4294967295"},   // stays at the top
        {"0041", "42"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.stored);
        ASSERT_TRUE(WritePrivateProfileStringA("Document Viewer", "Crops", c.stored, m_file.c_str()));
        EXPECT_TRUE(CUzStatsLog::IncrementValue("Crops", ""));
        EXPECT_EQ(c.after, Stored("Document Viewer", "Crops"));
    }
    ASSERT_TRUE(WritePrivateProfileStringA("Document Viewer", "Crops", "4294967290", m_file.c_str()));
    // Only 5 are left below the top here; a plain 32-bit sum would wrap to 94.
    EXPECT_TRUE(CUzStatsLog::IncrementValue("Crops", "100"));
    EXPECT_EQ("4294967295", Stored("Document Viewer", "Crops"));
}

TEST_F(Counters, RefusedArgumentsChangeNothing)
{
    // 300 characters exceed the limit of 255 for a name.
    std::string longName(300, 'k');
    const char* keys[] = {NULL, "", "a=b", ";comment", "[Other]", "two\nlines", longName.c_str()};
    for (const char* key : keys)
    {
        SCOPED_TRACE(key ? key : "(null)");
        EXPECT_FALSE(CUzStatsLog::IncrementValue(key, ""));
        EXPECT_EQ(0u, CUzStatsLog::GetValue(key));
    }
    // Signs and leading spaces are refused because the parser accepts digits only; the last amount
    // is one above the largest count.
    const char* amounts[] = {"-1", "+1", " 1", "one", "4294967296"};
    for (const char* amount : amounts)
    {
        SCOPED_TRACE(amount);
        EXPECT_FALSE(CUzStatsLog::IncrementValue("OCREdits", amount));
    }
    // SetUp deleted the file, so its absence shows that every refusal came before the write.
    EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA(m_file.c_str()));   // nothing written

    // A refused section or file keeps the one set before.
    EXPECT_FALSE(CUzStatsLog::FileSection("Bad]Section"));
    EXPECT_FALSE(CUzStatsLog::FileSection(""));
    EXPECT_FALSE(CUzStatsLog::FileName(NULL));
    EXPECT_FALSE(CUzStatsLog::FileName(std::string(MAX_PATH, 'f').c_str()));
    // Counting still reaches the fixture's file and section, which shows that the refused setters
    // left both strings alone.
    EXPECT_TRUE(CUzStatsLog::IncrementValue("OCREdits", ""));
    EXPECT_EQ("1", Stored("Document Viewer", "OCREdits"));
}

// Four threads add 25 each, so the total must be 100. If two of them read the same old value, one
// increment would be overwritten and the sum would fall short.
TEST_F(Counters, ThreadsCountingAtOnceLoseNoIncrement)
{
    const int kThreads = 4, kEach = 25;
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; t++)
        threads.emplace_back([] {
            for (int i = 0; i < kEach; i++)
                CUzStatsLog::IncrementValue("RotateLeft", "");
        });
    // All threads must finish before the total is read, and destroying a thread that is still
    // joinable would end the program.
    for (std::thread& t : threads)
        t.join();
    EXPECT_EQ(std::to_string(kThreads * kEach), Stored("Document Viewer", "RotateLeft"));
}

// Sets the bare name but checks through the full path, so the count of 1 can only come from a file
// in the Windows folder. It does not use the fixture, so it sets the file and section and cleans
// up itself.
TEST(CountersBareName, ABareFileNameLivesInTheWindowsFolder)
{
    char windows[MAX_PATH];
    ASSERT_NE(0u, GetWindowsDirectoryA(windows, MAX_PATH));
    std::string path = std::string(windows) + "\\quirestats-test.ini";
    DeleteFileA(path.c_str());
    ASSERT_TRUE(CUzStatsLog::FileName("quirestats-test.ini"));
    ASSERT_TRUE(CUzStatsLog::FileSection("Document Viewer"));
    EXPECT_TRUE(CUzStatsLog::IncrementValue("TimesRun", ""));
    EXPECT_EQ(1u, GetPrivateProfileIntA("Document Viewer", "TimesRun", 0, path.c_str()));
    EXPECT_TRUE(DeleteFileA(path.c_str()));
}
