// Summary information: the property-set stream, written and read back.
#include <Summary.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Reads four bytes, lowest first, without a range check, so at + 3 must lie inside the buffer. The
// top byte is widened before the shift, which would otherwise reach the sign bit of an int.
DWORD Dword(const std::vector<BYTE>& b, size_t at)
{
    return b[at] | (b[at + 1] << 8) | (b[at + 2] << 16) | ((DWORD)b[at + 3] << 24);
}

// Overwrites four bytes in place. The length and the offsets stored elsewhere in the stream stay
// as they were, so a test damages exactly one field.
void Poke(std::vector<BYTE>& b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (BYTE)(v >> (8 * i));
}

std::vector<BYTE> Bytes(CSummary& s)
{
    std::vector<BYTE> out;
    EXPECT_TRUE(s.GetPropertySet().WriteTo(out));
    return out;
}

// Offset (from the section's start) of a property in a written set.
size_t PropertyAt(const std::vector<BYTE>& b, DWORD id)
{
    // The first section's offset stands at 44, behind the 28-byte header and a 16-byte format ID.
    // The section opens with its size and property count, then pairs of ID and offset, 8 bytes
    // each. The result has the section's start added, so it indexes the whole buffer; 0 means not
    // found.
    size_t section = Dword(b, 44);
    DWORD count = Dword(b, section + 4);
    for (DWORD i = 0; i < count; i++)
        if (Dword(b, section + 8 + i * 8) == id)
            return section + Dword(b, section + 12 + i * 8);
    return 0;
}

BOOL ReadBack(const std::vector<BYTE>& b, CSummaryPropertySet& set)
{
    return set.ReadFrom(b.data(), (DWORD)b.size());
}

class SummaryTest : public ::testing::Test
{
protected:
    // A failed assertion in SetUp keeps the test body from running, so the tests can rely on an
    // initialised summary.
    void SetUp() override { ASSERT_EQ(0, summary.Init()); }
    CSummary summary;
};

TEST_F(SummaryTest, NewSummaryHasTheDefaultsInOrderAndTheDictionaryLast)
{
    EXPECT_EQ("0", std::string(summary.GetRevNum()));
    EXPECT_EQ("QuireviewD", std::string(summary.GetAppname()));
    EXPECT_EQ("0 min", std::string(summary.GetEditTime()));
    EXPECT_EQ("", std::string(summary.GetLastPrintDate()));
    EXPECT_NE("", std::string(summary.GetCreateDate()));
    EXPECT_EQ(0u, summary.GetNumPages());

    std::vector<BYTE> b = Bytes(summary);
    ASSERT_GE(b.size(), 48u);
    EXPECT_EQ(0xFFFEu, (DWORD)(b[0] | (b[1] << 8)));
    // Just the high word is compared, because the low word carries the version of the system the
    // test runs on.
    EXPECT_EQ(0x00020000u, Dword(b, 4) & 0xFFFF0000u);
    EXPECT_EQ(1u, Dword(b, 24));
    size_t section = Dword(b, 44);
    EXPECT_EQ(48u, section);
    ASSERT_EQ(19u, Dword(b, section + 4));
    // Property 13 comes before 12, and 0x80000002 stands between 16 and 18. The dictionary, ID 0,
    // closes the list.
    const DWORD order[] = { 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 13, 12, 14, 15, 16,
                            0x80000002, 18, 0 };
    for (DWORD i = 0; i < 19; i++)
        EXPECT_EQ(order[i], Dword(b, section + 8 + i * 8)) << i;
    EXPECT_EQ(b.size() - section, Dword(b, section));
    // The dictionary of a summary section: one entry, ID 0, length 1, a zero.
    size_t dict = PropertyAt(b, 0);
    // The dictionary takes 4 + 4 + 4 + 1 = 13 bytes and ends the stream without padding.
    EXPECT_EQ(b.size() - 13, dict);
    EXPECT_EQ(1u, Dword(b, dict));
    EXPECT_EQ(0u, Dword(b, dict + 4));
    EXPECT_EQ(1u, Dword(b, dict + 8));
    EXPECT_EQ(0, b[dict + 12]);
}

TEST_F(SummaryTest, StreamFormsOfStringsAndTheCodePage)
{
    summary.SetTitle("Hello");
    std::vector<BYTE> b = Bytes(summary);
    size_t title = PropertyAt(b, 2);
    // 30 is VT_LPSTR. The count of 6 includes the terminator of "Hello", so the property takes 4 +
    // 4 + 6 = 14 bytes and is padded to 16.
    EXPECT_EQ(30u, Dword(b, title));
    EXPECT_EQ(6u, Dword(b, title + 4));
    EXPECT_EQ(std::string("Hello\0\0\0", 8), std::string((const char*)&b[title + 8], 8));
    EXPECT_EQ(title + 16, PropertyAt(b, 3));   // padded to a multiple of 4

    size_t cp = PropertyAt(b, 1);
    // 2 is VT_I2. The value fills half of its four bytes, and the other half must be zero.
    EXPECT_EQ(2u, Dword(b, cp));
    EXPECT_EQ(GetACP(), (UINT)(b[cp + 4] | (b[cp + 5] << 8)));
    EXPECT_EQ(0, b[cp + 6] | b[cp + 7]);
}

TEST_F(SummaryTest, RevisionNumbers)
{
    struct Case { const char* before; const char* after; };
    const Case cases[] = { { "9", "10" }, { "not a number", "1" }, { "0", "1" }, { "41x", "42" } };
    for (const Case& c : cases)
    {
        // Goes to the section directly in order to plant text that is not a number. Leading digits
        // count and the rest is ignored, so "41x" becomes 42, while text without digits counts as
        // 0 and becomes 1.
        summary.GetSection()->Set(PIDSI_REVNUMBER_, c.before, VT_LPSTR);
        EXPECT_TRUE(summary.IncrRevNum());
        EXPECT_EQ(c.after, std::string(summary.GetRevNum()));
    }
}

TEST_F(SummaryTest, SettersReplaceInPlaceAndValuesRoundTrip)
{
    summary.SetTitle("T");
    summary.SetAuthor("Author A");
    summary.SetNumPages(7);
    summary.SetSecurity(2);
    summary.SetTitle("Title again");
    summary.RecordSaveDate();
    std::vector<BYTE> b = Bytes(summary);
    EXPECT_EQ(19u, Dword(b, Dword(b, 44) + 4));   // replaced, not added

    CSummaryPropertySet set;
    ASSERT_TRUE(ReadBack(b, set));
    CSummarySection* s = set.GetSection(FMTID_QuireSummaryInformation);
    ASSERT_TRUE(s != NULL);
    EXPECT_STREQ("Title again", (const char*)s->Get(PIDSI_TITLE_));
    EXPECT_STREQ("Author A", (const char*)s->Get(PIDSI_AUTHOR_));
    // Get hands out an untyped pointer to the value, so the cast must match the type the property
    // is stored with.
    EXPECT_EQ(7u, *(DWORD*)s->Get(PIDSI_PAGECOUNT_));
    EXPECT_EQ(2u, *(DWORD*)s->Get(PIDSI_SECURITY_));
}

IStorage* TempStorage()
{
    IStorage* stg = NULL;
    // Without a name the system picks a temporary file, and STGM_DELETEONRELEASE removes it with
    // the last Release, which is left to the caller.
    EXPECT_EQ(S_OK, StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE
                                               | STGM_DELETEONRELEASE,
                                     0, &stg));
    return stg;
}

void PutStream(IStorage* stg, const std::vector<BYTE>& b)
{
    IStream* s = NULL;
    // STGM_CREATE replaces a stream of the same name, so one storage can serve many cases in turn.
    // With an empty buffer the stream exists but has length zero.
    ASSERT_EQ(S_OK, stg->CreateStream(L"\005SummaryInformation",
                                      STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                      &s));
    ULONG done = 0;
    if (!b.empty())
        s->Write(b.data(), (ULONG)b.size(), &done);
    s->Release();
}

TEST_F(SummaryTest, SaveAndLoadThroughAStorageKeepTheHeaderAsRead)
{
    summary.SetTitle("Stored title");
    summary.SetNumPages(3);
    IStorage* stg = TempStorage();
    ASSERT_TRUE(summary.Save(stg));

    CSummary back;
    ASSERT_TRUE(back.Load(stg));
    EXPECT_EQ("Stored title", std::string(back.GetTitle()));
    EXPECT_EQ(3u, back.GetNumPages());
    EXPECT_EQ(summary.GetFileTime(PIDSI_CREATE_DTM_), back.GetFileTime(PIDSI_CREATE_DTM_));

    // A set with its own header fields keeps them through load and save.
    std::vector<BYTE> b = Bytes(summary);
    // The format version is at 2, the system version at 4 and the class ID from 8 on. The set goes
    // through one load and save, and a third object reads it again, so the values checked below
    // must have come from the storage.
    b[2] = 1;                      // format version 1
    Poke(b, 4, 0x00020A05);        // another system version
    b[8] = 0x42;                   // a class ID
    PutStream(stg, b);
    CSummary odd;
    ASSERT_TRUE(odd.Load(stg));
    ASSERT_TRUE(odd.Save(stg));
    CSummary again;
    ASSERT_TRUE(again.Load(stg));
    std::vector<BYTE> c = Bytes(again);
    EXPECT_EQ(1, c[2]);
    EXPECT_EQ(0x00020A05u, Dword(c, 4));
    EXPECT_EQ(0x42, c[8]);

    EXPECT_FALSE(back.Load(NULL));
    stg->Release();
}

TEST_F(SummaryTest, SectionsOfOtherOrNoFormat)
{
    std::vector<BYTE> b = Bytes(summary);
    std::vector<BYTE> other = b;
    // Byte 28 begins the format ID. The set still loads, but the summary finds no section of its
    // own in it: getters answer empty and setters fail.
    other[28] ^= 0xFF;                         // another format ID
    IStorage* stg = TempStorage();
    PutStream(stg, other);
    CSummary s;
    EXPECT_TRUE(s.Load(stg));
    EXPECT_EQ("", std::string(s.GetRevNum()));
    EXPECT_FALSE(s.SetTitle("no section"));

    std::vector<BYTE> zero = b;
    // A format ID of zeros, unlike an unknown one, makes the load itself fail.
    memset(&zero[28], 0, 16);
    PutStream(stg, zero);
    EXPECT_FALSE(s.Load(stg));
    stg->Release();
}

TEST_F(SummaryTest, DamagedStreamsFailCleanly)
{
    std::vector<BYTE> good = Bytes(summary);
    size_t section = Dword(good, 44);
    size_t title = PropertyAt(good, 2);
    size_t dict = PropertyAt(good, 0);
    struct Case { const char* what; size_t at; DWORD value; size_t cut; DWORD count; };
    // The cuts fall inside the 28-byte header (27), the section table (40), the section, and one
    // byte before the end. Some values are chosen for 32-bit arithmetic: 0x40000000 properties of
    // 8 bytes multiply to 0, and 0xFFFFFFFE rounded up by adding 3 wraps to 1.
    const Case cases[] = {
        { "empty", 0, 0, 0, 0 },
        { "short header", 0, 0, 27, 0 },
        { "cut in the section table", 0, 0, 40, 0 },
        { "cut in a section", 0, 0, section + 30, 0 },
        { "cut at the end", 0, 0, good.size() - 1, 0 },
        { "absurd section count", 24, 0x7FFFFFFF, 0, 0 },
        { "section offset past the end", 44, 0x7FFFFFF0, 0, 0 },
        { "section size past the end", section, 0x10000000, 0, 0 },
        { "absurd property count", section + 4, 0x40000000, 0, 0 },
        { "property offset past the end", section + 12, 0x00FFFFFF, 0, 0 },
        { "string count past the end", title + 4, 0x7FFFFFFF, 0, 0 },
        { "string count wraps", title + 4, 0xFFFFFFFE, 0, 0 },
        { "dictionary count", dict, 0x20000000, 0, 0 },
        { "dictionary name length", dict + 8, 0xFFFFFFF0, 0, 0 },
        { "vector count", title, VT_LPSTR | 0x1000, 0, 0x7FFFFFFF },
        { "vector of variants", title, VT_VARIANT | 0x1000, 0, 0x1000 },
    };
    IStorage* stg = TempStorage();
    for (const Case& c : cases)
    {
        std::vector<BYTE> b = good;
        // A cut of 0 means no cut, so the empty case has to be told by its name.
        if (c.cut != 0 || std::string(c.what) == "empty")
            b.resize(c.cut);
        else
            Poke(b, c.at, c.value);
        // In a vector the element count follows the type, hence the second value four bytes on.
        if (c.count != 0)
            Poke(b, c.at + 4, c.count);
        CSummaryPropertySet set;
        EXPECT_FALSE(ReadBack(b, set)) << c.what;
        PutStream(stg, b);
        CSummary s;
        EXPECT_FALSE(s.Load(stg)) << c.what;
        // A failed load must leave no values behind for the getters to return.
        EXPECT_EQ(0u, s.GetNumPages()) << c.what;
    }
    stg->Release();
}

TEST_F(SummaryTest, UnsupportedTypeIsKeptWithoutValueAndFailsTheNextWrite)
{
    std::vector<BYTE> b = Bytes(summary);
    // PropertyAt points at the type field, so the text stays in place under a type the reader does
    // not know. The read succeeds with a property that has no value, and the write must then fail
    // instead of leaving it out.
    Poke(b, PropertyAt(b, 3), 0x0099);       // Subject of an unknown type
    CSummaryPropertySet set;
    ASSERT_TRUE(ReadBack(b, set));
    CSummarySection* s = set.GetSection(FMTID_QuireSummaryInformation);
    ASSERT_TRUE(s->GetProperty(3) != NULL);
    EXPECT_EQ(NULL, s->Get(3));
    std::vector<BYTE> out;
    EXPECT_FALSE(set.WriteTo(out));
}

TEST_F(SummaryTest, EditTimeIsCountedOnce)
{
    Sleep(300);
    ASSERT_TRUE(summary.AddCountToEditTime());
    ULONGLONG first = summary.GetFileTime(PIDSI_EDITTIME_);
    // File times count units of 100 ns: 300 ms are 3000000 of them, and the bound of 2000000
    // leaves room for coarse timers.
    EXPECT_GE(first, 2000000u);                 // at least 0.2 s
    ASSERT_TRUE(summary.AddCountToEditTime());
    ULONGLONG second = summary.GetFileTime(PIDSI_EDITTIME_);
    // The second call follows at once. If the start of the interval were not moved on by the first
    // call, the whole time would be added again and the difference would be at least as large as
    // first.
    EXPECT_LT(second - first, first / 2);       // not the same interval again
}

TEST_F(SummaryTest, CopyKeepsValuesAndTheCreationDate)
{
    summary.SetTitle("Copied");
    summary.SetAuthor("Someone");
    summary.SetNumPages(5);
    // A fixed time, so that the copy cannot pass by keeping the creation date its own Init gave
    // it.
    summary.SetFileTime(PIDSI_CREATE_DTM_, 125000000000000000ULL);
    summary.GetSection()->Set(PIDSI_REVNUMBER_, "17", VT_LPSTR);
    CSummary copy;
    ASSERT_EQ(0, copy.Init());
    ASSERT_EQ(0, copy.SumCopy(&summary));
    EXPECT_EQ("Copied", std::string(copy.GetTitle()));
    EXPECT_EQ("Someone", std::string(copy.GetAuthor()));
    EXPECT_EQ("17", std::string(copy.GetRevNum()));
    EXPECT_EQ(5u, copy.GetNumPages());
    EXPECT_EQ(125000000000000000ULL, copy.GetFileTime(PIDSI_CREATE_DTM_));

    // This summary was not initialised. The copy must lose the values taken over above instead of
    // keeping them.
    CSummary empty;                      // no section: empty values
    ASSERT_EQ(0, copy.SumCopy(&empty));
    EXPECT_EQ("", std::string(copy.GetTitle()));
    EXPECT_EQ(0u, copy.GetFileTime(PIDSI_CREATE_DTM_));
    EXPECT_EQ("", std::string(copy.GetCreateDate()));
}

} // namespace
