// The engine stand-in's own pieces: typed values, rectangles read at
// another resolution, bitmaps that outgrow their buffer, text records, and
// the driver against a source that misbehaves.
#include <zetabase.h>

#include <gtest/gtest.h>

#include <cstring>

// The constructor overload picks the kind of value, and an accessor for another kind answers NULL
// rather than converting.
TEST(ZetaValues, AValueIsReadOnlyAsWhatItHolds)
{
    EFILENAME_PROVIDER provider("a.quire");
    // The same address goes in twice. The casts make one value an engine object and the other a
    // bare pointer, so only the first gives it back through Object().
    EVALUE text("x"), object((EOBJECT*)&provider), pointer((void*)&provider), number(7L);
    EXPECT_STREQ("x", text.Text());
    EXPECT_TRUE(text.Object() == NULL);
    EXPECT_TRUE(object.Text() == NULL);
    EXPECT_EQ(&provider, object.Object());
    EXPECT_TRUE(pointer.Object() == NULL);
    EXPECT_EQ((void*)&provider, pointer.Pointer());
    EXPECT_EQ(7, number.Long());
    EXPECT_TRUE(number.Pointer() == NULL);
    EVALUE copy;
    copy = text;
    // Overwriting the source after the copy shows that the copy keeps its own kind and content.
    text = number;
    EXPECT_STREQ("x", copy.Text());
    EXPECT_TRUE(text.Text() == NULL);
    char name[MAX_PATH];
    provider.GetFileName(name);
    EXPECT_STREQ("a.quire", name);
}

TEST(ZetaGeometry, RectanglesAreReadAtTheActiveResolution)
{
    // The sides are left, top, right and bottom. Read at 300 from 150 they double: top 10 gives
    // 20, and height 160 - 10 = 150 gives 300.
    ERECTANGLE r(0, 10, 150, 160);
    r.Translator().SetResolution(ERESOLUTION(150));
    r.Translator().SetActiveResolution(ERESOLUTION(300));
    EXPECT_EQ(20, r.IntTop());
    EXPECT_EQ(300, r.IntRight());
    EXPECT_EQ(300, r.IntHeight());
    // A height is set at the active resolution too. The half row must survive: kept as a rounded
    // 51 rows at 150, it would read back as 102.
    r.SetHeight(101);
    EXPECT_EQ(101, r.IntHeight());
    r.Translator().SetActiveResolution(ERESOLUTION(150));
    EXPECT_EQ(10, r.IntTop());
    EXPECT_EQ(51, r.IntHeight());   // 50.5 rows, rounded
    // No resolution on a side converts nothing.
    ERECTANGLE plain(1, 2, 3, 4);
    plain.Translator().SetActiveResolution(ERESOLUTION(300));
    EXPECT_EQ(4, plain.IntBottom());
}

TEST(ZetaBitmaps, ABitmapThatGrowsIsAllocatedAgain)
{
    EBITMAP_STRIP strip;
    strip.SetWidth(5);
    strip.SetHeight(2);
    EXPECT_EQ(24, strip.GetBitsPerPixel());
    // Five pixels of 24 bits take 15 bytes, and a row is padded to a multiple of four, hence 16.
    EXPECT_EQ(16, strip.GetBytesPerLine());
    EXPECT_FALSE(strip.IsAllocated());
    EXPECT_TRUE(strip.GetAddress() == NULL);
    ASSERT_EQ(ZETA_OK, strip.Allocate());
    EXPECT_TRUE(strip.IsAllocated());
    // Fewer rows still fit the buffer, so it stays. Three rows need 48 bytes where two took 32, so
    // the strip then counts as unallocated until Allocate is called again.
    strip.SetHeight(1);
    EXPECT_TRUE(strip.IsAllocated());
    strip.SetHeight(3);
    EXPECT_FALSE(strip.IsAllocated());
    EXPECT_TRUE(strip.GetAddress() == NULL);
    EXPECT_FALSE(strip.IsA(ZETA_CLASS_BITMAP_BAND));
    strip.SetTotalHeight(9);
    EXPECT_TRUE(strip.IsA(ZETA_CLASS_BITMAP_BAND));
    EXPECT_TRUE(strip.IsA(ZETA_CLASS_HOLDER));
    // At three bytes a pixel a row is about 3 GB, and there are three rows. The size must end in a
    // status, not in a wrapped, small allocation.
    strip.SetWidth(1 << 30);
    EXPECT_EQ(ZETA_E_NOMEMORY, strip.Allocate());
}

TEST(ZetaText, ParagraphRingsAndLinesAreFreedWithTheirOwners)
{
    long before = ZetaLiveRecords();
    ETEXTPAR* first = new ETEXTPAR;
    for (int i = 0; i < 3; i++)
    {
        ETEXTPAR* p = new ETEXTPAR;
        p->AddLine(new ETEXTLINE(new EANYCODE_CHAR[2], 2, 0));
        // Inserting before the first paragraph of a ring appends at its end, so the walk below
        // meets four paragraphs before it is back at the start.
        first->InsertBefore(p);
    }
    int n = 0;
    const ETEXTPAR* p = first;
    do
    {
        n++;
        p = p->GetNext();
    } while (p != first);
    EXPECT_EQ(4, n);
    // Four paragraphs and three lines make seven; the character arrays are not counted as records.
    EXPECT_EQ(before + 7, ZetaLiveRecords());
    ETEXTPAR::DeleteRing(first);
    EFONTTABLE* table = EFONTTABLE::Create(3);
    ASSERT_TRUE(table != NULL);
    EXPECT_EQ(3, EFONTTABLE::Capacity(table));
    EFONTTABLE::Destroy(table);
    EXPECT_TRUE(EFONTTABLE::Create(0) == NULL);
    EXPECT_EQ(before, ZetaLiveRecords());
}

namespace
{
// A source that claims pages and regions it cannot deliver.
class CLyingSource : public ESOURCE
{
public:
    using ESOURCE::Set;
    virtual ESTATUS Set(int, EVALUE&) { return ZETA_OK; }
    virtual ESTATUS Get(int id, EVALUE* out)
    {
        *out = EVALUE(id == ZETA_VALUE_PAGES ? 1000000000L : 0L);
        return ZETA_OK;
    }
    virtual ESTATUS PageSetup(int) { return ZETA_OK; }
    virtual int GetNumRegions() { return 1; }
    virtual ESTATUS GetRegion(int, rnode* out)
    {
        std::memset(out, 0, sizeof(*out));
        out->count = 2;
        // Both entries point at a member of the source, so whoever receives the record must not
        // delete them.
        out->stores[0] = &m_store;
        out->stores[1] = &m_store;
        return ZETA_OK;
    }
    ESTORE m_store;
};
}

TEST(ZetaDriver, ASourceThatCannotDeliverIsReportedNotFollowed)
{
    CLyingSource source;
    ZETA_OPTIONS options = { FALSE, 0 };
    ZETA_RUN run;
    EXPECT_EQ(ZETA_E_NOTHING, ZetaRun(&source, "a.quire", options, run));
    EXPECT_EQ(1000000000L, run.pageCount);
    // One page is recorded although a billion are claimed: the driver stops at the page that fails
    // instead of trusting the count.
    ASSERT_EQ(1u, run.pages.size());
    EXPECT_EQ("MatchHolder (bitmap)", run.pages[0].failedStep);
    EXPECT_TRUE(run.pages[0].pixels.empty());
    EXPECT_EQ(ZETA_E_NOTHING, ZetaRun(NULL, "a.quire", options, run));
}
