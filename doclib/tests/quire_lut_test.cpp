// The document's background tone tables: reading, the list, storing the
// option, creating the stream after a row-by-row save, and tone maps applied
// by the page-image getters.
#include "pageimage_test_support.h"

#include <cstring>

using namespace pagetest;

namespace {

// A stored table: option, then a map that sends every level to 255 - v / 2.
std::string StoredTable(BYTE option)
{
    std::string s(257, '\0');
    s[0] = (char)option;
    for (int v = 0; v < 256; v++)
        s[1 + v] = (char)(255 - v / 2);
    return s;
}

TEST(QuireLUT, StreamsAreReadAsStoredOrAsNoneWhenDamaged)
{
    Document doc("lut.quire", 2);
    struct Case
    {
        const char* what;
        std::string bytes;
        bool absent;
        int option;
        bool storedMap;
    } cases[] = {
        {"option 0", StoredTable(0), false, 0, true},
        {"option 1", StoredTable(1), false, 1, false},
        {"option 2 reads as 1", StoredTable(2), false, 1, false},
        {"258 bytes", StoredTable(0) + "\x01", false, 0, true},
        {"too short", StoredTable(0).substr(0, 10), false, 3, false},
        {"too long", StoredTable(0) + std::string(40, 'x'), false, 3, false},
        {"empty", "", false, 3, false},
        {"no stream", "", true, 3, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        doc.Quire().DestroyBGLUTStream(1, "BGLUT");
        if (!c.absent)
            doc.PutLUT(1, c.bytes);
        CBGLookupTbl* t = doc.Quire().GetLUT(1);
        ASSERT_TRUE(t != NULL);
        EXPECT_EQ(1, t->GetPage());
        EXPECT_EQ(c.option, t->GetLUTOption());
        BYTE map[256];
        t->ExportToneMap(map);
        EXPECT_EQ(c.storedMap ? 255 : 0, map[0]);
        EXPECT_EQ(c.storedMap ? 205 : 100, map[100]);
        delete t;
    }
}

TEST(QuireLUT, ListedTablesAppearWhenAPageImageIsFetched)
{
    Document doc("listed.quire", 2);
    CDIB* src = MakeDIB(16, 16, 300, [](int, int) { return BGR{99, 99, 99}; });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    delete src;
    EXPECT_TRUE(doc.Quire().GetLookupTable(1) == NULL);
    CDIB* out = NULL;
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, 0));
    delete out;
    CBGLookupTbl* t = doc.Quire().GetLookupTable(1);
    ASSERT_TRUE(t != NULL);
    EXPECT_EQ(3, t->GetLUTOption());     // no stream stored
    EXPECT_TRUE(doc.Quire().GetLookupTable(2) == NULL);
    // Fetched again: the same listed table.
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, 0));
    delete out;
    EXPECT_EQ(t, doc.Quire().GetLookupTable(1));
    // No stream: nothing to store, and nothing is written.
    EXPECT_TRUE(doc.Quire().SaveLUT(1));
    EXPECT_EQ("<none>", doc.GetLUTBytes(1));
}

TEST(QuireLUT, SavingStoresTheOptionAndKeepsTheStoredMap)
{
    Document doc("savelut.quire", 1);
    EXPECT_FALSE(doc.Quire().SaveLUT(1));    // nothing listed at all
    doc.PutLUT(1, StoredTable(1));
    CDIB* src = MakeDIB(16, 16, 300, [](int, int) { return BGR{99, 99, 99}; });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    CDIB* out = NULL;
    ASSERT_EQ(0u, doc.Quire().GetGrayDIB(1, &out, 0));
    delete out;
    CBGLookupTbl* t = doc.Quire().GetLookupTable(1);
    ASSERT_TRUE(t != NULL);
    ASSERT_EQ(1, t->GetLUTOption());
    // The listed map changes in memory; only the option reaches the stream.
    BYTE zero[256] = {};
    t->SetLUT(zero);
    t->SetLUTOption(0);
    EXPECT_TRUE(doc.Quire().SaveLUT(1));
    EXPECT_EQ(StoredTable(0), doc.GetLUTBytes(1));
    // SaveDIB stores the option before the image.
    t->SetLUTOption(1);
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    EXPECT_EQ(StoredTable(1), doc.GetLUTBytes(1));
    delete src;
}

TEST(QuireLUT, CopiesListEveryPageAndRowSavesCreateTheStream)
{
    Document doc("source.quire", 3);
    doc.PutLUT(2, StoredTable(0));
    CQuire copy(&doc.Quire(), NULL);
    ASSERT_EQ(0u, copy.GetCopyResult());
    for (int page = 1; page <= 3; page++)
    {
        CBGLookupTbl* t = copy.GetLookupTable(page);
        ASSERT_TRUE(t != NULL) << page;
        EXPECT_EQ(page == 2 ? 0 : 3, t->GetLUTOption()) << page;
    }

    // After a row-by-row save the page's listed table is written with the
    // option in force.
    copy.GetLookupTable(2)->SetLUTOption(1);
    const int w = 8, h = 4;
    void* handle = copy.StartSavePageImage(2, w, h, 300, 0, NULL);
    ASSERT_TRUE(handle != NULL);
    std::vector<BYTE> row(3 * w, 128);
    for (int y = 0; y < h; y++)
        copy.SavePageLine(y, row.data(), handle);
    EXPECT_EQ(0u, copy.FinishSavePageImage(handle, 2));
    IStream* s = copy.GetBGLUTStream(2, STGM_SHARE_EXCLUSIVE, "BGLUT");
    ASSERT_TRUE(s != NULL);
    BYTE buf[300];
    ULONG n = 0;
    s->Read(buf, sizeof buf, &n);
    s->Release();
    ASSERT_EQ(257u, n);
    EXPECT_EQ(1, buf[0]);
    EXPECT_EQ(255, buf[1]);
    EXPECT_TRUE(copy.CreateLUTStorage(2, STGM_READWRITE) != NULL);
    copy.Close();
}

TEST(QuireLUT, DisplayAtLowerResolutionAppliesTheMapInForce)
{
    Document doc("tonemap.quire", 1);
    CDIB* src = MakeDIB(64, 64, 300, [](int, int) { return BGR{66, 66, 66}; });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    delete src;
    // Option 0 puts a map of everything to 255 in force.
    std::string white(257, '\xFF');
    white[0] = 0;
    doc.PutLUT(1, white);

    CDIB* full = NULL;
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &full, 300));    // not below: untouched
    EXPECT_EQ(66, PixelAt(full, 30, 30).g);
    delete full;
    CDIB* low = NULL;
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &low, 150));
    ASSERT_TRUE(low != NULL);
    EXPECT_EQ(150u, low->GetXRes());
    EXPECT_EQ(32, low->GetWidth());
    EXPECT_GT(PixelAt(low, 16, 16).g, 66);
    delete low;

    // With the original page chosen the map is the identity.
    doc.Quire().GetLookupTable(1)->SetLUTOption(1);
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &low, 150));
    EXPECT_NEAR(66, PixelAt(low, 16, 16).g, 1);
    delete low;
}

// A white page whose stored table is the older writers' default (option 0,
// each level to the next, 255 to 0) shows and prints white.
TEST(QuireLUT, OlderWritersDefaultTableKeepsPaperWhite)
{
    Document doc("oldlut.quire", 1);
    CDIB* src = MakeDIB(64, 64, 300, [](int, int) { return BGR{255, 255, 255}; });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    delete src;
    std::string old(257, '\0');
    for (int k = 0; k < 257; k++)
        old[k] = (char)(k & 0xFF);
    doc.PutLUT(1, old);

    CDIB* shown = NULL;
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &shown, 150));
    EXPECT_GE(PixelAt(shown, 16, 16).g, 250);
    delete shown;
    CDIB* printed = NULL;
    ASSERT_EQ(0u, doc.Quire().GetPrintDIB(NULL, 1, &printed));
    EXPECT_GE(PixelAt(printed, 30, 30).g, 250);
    delete printed;
    CDIB* grey = NULL;
    ASSERT_EQ(0u, doc.Quire().GetGrayDIB(1, &grey, 150));
    EXPECT_GE(((BYTE*)grey->GetLine(8))[8], 250);
    delete grey;
}

} // namespace
