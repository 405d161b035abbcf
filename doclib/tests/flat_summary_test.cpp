// Flat interface: summary information of the current document, and the
// words of the summary, the pages and the annotations.
#include "flat_test_support.h"

using namespace flattest;

namespace {

// Every test works on summary.quire as the current document, which is why most calls below name no
// file. A test may close and reload it, as the last one does; TearDown then closes whatever is
// current.
class FlatSummary : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // Clears a leftover of an earlier run, since TearDown leaves the file on disk.
        Remove("summary.quire");
        // A fatal failure here makes gtest skip the test body, so no test runs without its
        // document.
        ASSERT_EQ(0u, Create("summary.quire"));
    }
    void TearDown() override { Close(); }
};

// One getter call: buffer of `buffer` units (0: none), size value passed in.
struct GetterCase
{
    const char* what;
    int buffer;          // units of the caller's buffer, 0 for a null buffer
    // Counted in characters including the closing zero, not in bytes: the same numbers serve the
    // narrow and the wide getter.
    ULONG sizeIn;
    UINT result;
    ULONG sizeOut;
    const char* copied;  // what the buffer holds afterwards (up to its zero)
};

// The title is "Report" (6 characters).
const GetterCase kGetterCases[] = {
    {"size query", 0, 0, 1, 7, ""},
    {"null buffer with a size", 0, 7, 0, 7, ""},
    {"buffer without size", 8, 0, 0, 0, "zzzzzzzzzzzzzzz"},
    {"exact size", 7, 7, 1, 7, "Report"},
    {"larger buffer, zero-filled", 12, 12, 1, 12, "Report"},
    {"truncated, still terminated", 3, 3, 0, 3, "Re"},
    {"one unit: only the zero", 1, 1, 0, 1, ""},
};

TEST_F(FlatSummary, GetterProtocolInBothForms)
{
    ASSERT_EQ(1u, SetTitleW(L"Report"));
    for (const GetterCase& c : kGetterCases)
    {
        SCOPED_TRACE(c.what);
        {
            // Fifteen 'z' and a zero: a buffer the getter leaves alone still reads as a terminated
            // string, which is what the "buffer without size" row expects.
            char buffer[16];
            memset(buffer, 'z', sizeof(buffer));
            buffer[15] = 0;
            ULONG size = c.sizeIn;
            EXPECT_EQ(c.result, GetTitleA(c.buffer ? buffer : NULL, &size));
            EXPECT_EQ(c.sizeOut, size);
            if (c.buffer)
            {
                EXPECT_STREQ(c.copied, buffer);
                // The rest of the stated size must be zeros: for size 12 and "Report" that is
                // units 6 to 11. With size 0 the loop does not run.
                for (int i = (int)strlen(c.copied); i < (int)c.sizeIn; i++)
                    EXPECT_EQ(0, buffer[i]) << i;
                // The first unit past the stated size must be untouched, for example buffer[3] for
                // size 3. The index stops at 14 because unit 15 holds the zero set above.
                EXPECT_EQ('z', buffer[c.sizeIn < 15 ? c.sizeIn : 14]);
            }
        }
        {
            WCHAR buffer[16];
            for (int i = 0; i < 15; i++)
                buffer[i] = L'z';
            buffer[15] = 0;
            ULONG size = c.sizeIn;
            EXPECT_EQ(c.result, GetTitleW(c.buffer ? buffer : NULL, &size));
            EXPECT_EQ(c.sizeOut, size);
            if (c.buffer)
            {
                // Widening char by char is enough here because the expected texts are plain ASCII.
                std::string copied(c.copied);
                EXPECT_EQ(std::wstring(copied.begin(), copied.end()), std::wstring(buffer));
                EXPECT_EQ(L'z', buffer[c.sizeIn < 15 ? c.sizeIn : 14]);
            }
        }
    }
    EXPECT_EQ(0u, GetTitle(NULL, NULL));
}

TEST_F(FlatSummary, SettersAndGettersOfTheFamily)
{
    struct TextField
    {
        UINT (*set)(const char*);
        UINT (*setW)(const WCHAR*);
        UINT (*get)(char*, ULONG*);
    };
    const TextField fields[] = {
        {SetTitle, SetTitleW, GetTitle},       {SetSubject, SetSubjectW, GetSubjectA},
        {SetAuthor, SetAuthorW, GetAuthor},    {SetKeywords, SetKeywordsW, GetKeywords},
        {SetComments, SetCommentsW, GetComments}, {SetTemplate, SetTemplateW, GetTemplate},
        {SetLastAuthor, SetLastAuthorW, GetLastAuthor}, {SetAppname, SetAppnameW, GetAppname},
    };
    int i = 0;
    for (const TextField& f : fields)
    {
        SCOPED_TRACE(i);
        // The number gives each field its own value, and the increment comes after the trace so
        // both show the same index. The last byte lies outside ASCII, to show that the narrow path
        // keeps it.
        std::string value = "value " + std::to_string(i++) + " \xe9";
        ASSERT_EQ(1u, f.set(value.c_str()));
        char buffer[32];
        ULONG size = sizeof(buffer);
        EXPECT_EQ(1u, f.get(buffer, &size));
        EXPECT_EQ(value, buffer);
        // U+00E9 must come back as the single byte E9, so the expectation needs an ANSI code page
        // that maps them to each other, such as 1252.
        EXPECT_EQ(1u, f.setW(L"wide \x00e9"));
        size = sizeof(buffer);
        EXPECT_EQ(1u, f.get(buffer, &size));
        EXPECT_STREQ("wide \xe9", buffer);
        // A null text is accepted and empties the field; the getter then succeeds with an empty
        // string.
        EXPECT_EQ(1u, f.setW(NULL));
        size = sizeof(buffer);
        EXPECT_EQ(1u, f.get(buffer, &size));
        EXPECT_STREQ("", buffer);
    }

    ULONG value = 99;
    EXPECT_EQ(1u, SetNumWords(12));
    EXPECT_EQ(1u, GetNumWords(&value));
    EXPECT_EQ(12u, value);
    EXPECT_EQ(1u, SetNumChars(34));
    EXPECT_EQ(1u, GetNumChars(&value));
    EXPECT_EQ(34u, value);
    EXPECT_EQ(1u, SetSecurity(2));
    EXPECT_EQ(1u, GetSecurity(&value));
    EXPECT_EQ(2u, value);
    EXPECT_EQ(0u, GetSecurity(NULL));

    char text[32];
    ULONG size = sizeof(text);
    // The count starts at 0 in a new document, as SummaryWords shows, so one increment gives "1".
    EXPECT_EQ(1u, IncrRevNum());
    EXPECT_EQ(1u, GetRevNum(text, &size));
    EXPECT_STREQ("1", text);
    // Counting starts and is added at once, so less than a minute has passed and the text is "0
    // min".
    StartEditTimeCount();
    EXPECT_EQ(1u, AddCountToEditTime());
    WCHAR wide[32];
    // 32 characters; sizeof(wide) would give 64 bytes and overstate the buffer.
    size = 32;
    EXPECT_EQ(1u, GetEditTimeW(wide, &size));
    EXPECT_EQ(std::wstring(L"0 min"), wide);
    EXPECT_EQ(1u, RecordPrintDate());
    EXPECT_EQ(1u, RecordSaveDate());
    EXPECT_EQ(1u, RecordCreateDate());
    // The date texts depend on the clock, so only their length is asked for; more than 1 means
    // there is text besides the closing zero.
    for (UINT (*get)(char*, ULONG*) : {GetLastPrintDate, GetLastSaveDate, GetCreateDate})
    {
        size = 0;
        EXPECT_EQ(1u, get(NULL, &size));
        EXPECT_GT(size, 1u);
    }

    // Saved, loaded again, the values are there.
    ASSERT_EQ(1u, SaveSummary());
    // Resets the values in memory but not the saved ones. Without this step the 12 read after
    // LoadSummary could simply be the value still in memory.
    ASSERT_EQ(1u, InitSummary());
    EXPECT_EQ(1u, GetNumWords(&value));
    EXPECT_EQ(0u, value);
    ASSERT_EQ(1u, LoadSummary());
    EXPECT_EQ(1u, GetNumWords(&value));
    EXPECT_EQ(12u, value);
}

TEST_F(FlatSummary, LoadSummaryOfANewDocument)
{
    // A new file holds the summary it was created with: loading gives its
    // empty values back, and its section takes new ones.
    ASSERT_EQ(1u, SetTitle("before"));
    EXPECT_EQ(1u, LoadSummary());
    // Starts non-empty, so the empty title below must have been written by the getter.
    char buffer[16] = "z";
    ULONG size = sizeof(buffer);
    EXPECT_EQ(1u, GetTitle(buffer, &size));
    EXPECT_STREQ("", buffer);
    EXPECT_EQ(1u, SetTitle("lost"));
    ASSERT_EQ(1u, InitSummary());
    ASSERT_EQ(1u, SetTitle("saved"));
    ASSERT_EQ(1u, SaveSummary());
    // This unsaved title must give way to the stored "saved" when the summary is loaded again.
    ASSERT_EQ(1u, SetTitle("changed"));
    ASSERT_EQ(1u, LoadSummary());
    size = sizeof(buffer);
    EXPECT_EQ(1u, GetTitle(buffer, &size));
    EXPECT_STREQ("saved", buffer);
}

// Words of the summary, of the pages and of the annotations.
std::wstring Gather(UINT (*get)(HGLOBAL*, DWORD*), UINT expected, DWORD* pSize = NULL)
{
    // Junk start values: on a failure code the call itself must reset both the handle and the
    // size, which the checks below rely on.
    HGLOBAL h = (HGLOBAL)1;
    DWORD size = 99;
    EXPECT_EQ(expected, get(&h, &size));
    std::wstring s = BlockText(h);
    if (expected != 0)
    {
        EXPECT_EQ(nullptr, h);
        EXPECT_EQ(0u, size);
    }
    // The caller owns the returned block; its text has already been copied into s.
    if (h != NULL)
        GlobalFree(h);
    if (pSize != NULL)
        *pSize = size;
    return s;
}

TEST_F(FlatSummary, SummaryWords)
{
    // Blanks all eight text fields, so the expected words do not depend on what a new document
    // starts with.
    for (UINT (*set)(const char*) : {SetTitle, SetSubject, SetAuthor, SetKeywords, SetComments,
                                     SetTemplate, SetLastAuthor, SetAppname})
        ASSERT_EQ(1u, set(""));
    // The revision number is never empty.
    EXPECT_EQ(L"0 ", Gather(GetSummaryWords, 0));
    ASSERT_EQ(1u, SetTitle("T"));
    ASSERT_EQ(1u, SetAppname("App"));
    DWORD size = 0;
    EXPECT_EQ(L"T 0 App", Gather(GetSummaryWords, 0, &size));
    // Bytes, not characters: "T 0 App" has 7 characters, plus the zero makes 8, times 2 is 16.
    EXPECT_EQ(16u, size);
    EXPECT_EQ(2u, GetSummaryWords(NULL, NULL));
}

TEST_F(FlatSummary, PageAndAnnotationWords)
{
    // Pages without words.
    ASSERT_EQ(0u, BeginQuireDoc());
    RECT page = Rect(0, 0, 1000, 1000);
    ASSERT_EQ(0u, BeginQuirePage(1, &page));
    ASSERT_EQ(0u, EndQuirePage());
    // Asked while the document is still being built. Having nothing to return is a code of its own
    // here: 4 for words, 1 for annotations.
    EXPECT_EQ(L"", Gather(GetWords, 4));
    EXPECT_EQ(L"", Gather(GetAnnotationWords, 1));

    ASSERT_EQ(0u, BeginQuirePage(2, &page));
    ASSERT_EQ(0u, RegionParagraph(&page));
    LOGFONTA f = Font("Arial", 200, 400);
    ASSERT_EQ(0u, RegionTextLine(&page, &f));
    ASSERT_EQ(0u, RegionText(&page, "two"));
    ASSERT_EQ(0u, RegionText(&page, ""));   // empty words are no words
    ASSERT_EQ(0u, RegionText(&page, "words"));
    ASSERT_EQ(0u, EndQuirePage());
    ASSERT_EQ(0u, EndQuireDoc());
    DWORD size = 0;
    EXPECT_EQ(L"two words ", Gather(GetWords, 0, &size));
    // "two words " has 10 characters with its trailing space; with the zero that is 11, or 22
    // bytes.
    EXPECT_EQ(22u, size);
    EXPECT_EQ(2u, GetWords(NULL, &size));
    // Ends the flat interface's hold on the file before CQuire opens it by path.
    Close();

    // Annotation texts: only the option TEXT, and not the words of tables
    // or behaviours in the word walk.
    {
        CQuire q;
        ASSERT_EQ(0u, q.Load("summary.quire"));
        CQuireXMLRoot* tree = NULL;
        // Page 1 is the page without words, so anything wrongly collected from it would show up in
        // front of "two words " at the end. The tree belongs to the caller, who deletes it after
        // SavePage.
        ASSERT_EQ(0u, q.GetPage(1, &tree));
        CQuireXMLNode* pg = Children(tree->GetDocument(), "PAGE")[0];
        CQuireXMLNode* b = new CQuireXMLNode("behavior", "CTextBox", pg);
        CQuireXMLNode* o = new CQuireXMLNode("OPTIONS", NULL, b);
        // Options are NAME and VALUE siblings in order, each VALUE going with the NAME before it.
        // "not this" therefore belongs to FONT and must be left out, while the lower-case "text"
        // must still count.
        new CQuireXMLNode("NAME", "FONT", o);
        new CQuireXMLNode("VALUE", "not this", o);
        new CQuireXMLNode("NAME", "text", o);
        new CQuireXMLNode("VALUE", "hello", o);
        new CQuireXMLNode("WORD", "hidden", b);
        CQuireXMLNode* table = new CQuireXMLNode("TABLE", NULL, pg);
        new CQuireXMLNode("WORD", "cell", table);
        ASSERT_EQ(0u, q.SavePage(1, tree));
        delete tree;
        ASSERT_EQ(0u, q.Close());
    }
    ASSERT_EQ(0u, Load("summary.quire"));
    EXPECT_EQ(L"hello ", Gather(GetAnnotationWords, 0));
    EXPECT_EQ(L"two words ", Gather(GetWords, 0));
}

}  // namespace
