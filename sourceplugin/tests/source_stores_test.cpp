// The bitmap-strip and text stores as the engine drives them.
#include "source_test_support.h"

#include <memory>

using namespace srctest;

namespace
{
// A strip asked for as the engine does, then matched by the store.
std::unique_ptr<EBITMAP_STRIP> Matched(EDIB_STORE& store, int type, int height, int dpi)
{
    // MatchHolder hands back a strip through its second argument and the caller owns it, hence the
    // unique_ptr. The checks are EXPECTs, so a failed match is recorded and the function still
    // returns, perhaps with NULL. The width of 10 is only part of the request: the tests find the
    // page's width in the strip.
    EBITMAP_STRIP request;
    request.SetBitmapType(type);
    request.SetWidth(10);
    request.SetHeight(height);
    request.SetXResolution(dpi);
    request.SetYResolution(dpi);
    EHOLDER* holder = NULL;
    EXPECT_EQ(ZETA_OK, store.MatchHolder(&request, &holder));
    EXPECT_TRUE(holder != NULL && holder->IsA(ZETA_CLASS_BITMAP_STRIP));
    return std::unique_ptr<EBITMAP_STRIP>(static_cast<EBITMAP_STRIP*>(holder));
}

// A 3 x 2 bitmap whose every byte differs: row 0 (the top) is
// 10, 11, 12 | 13, 14, 15 | 16, 17, 18 in stored (blue, green, red) order.
CDIB* Tiny(int bits = 24)
{
    // No test deletes a bitmap it has passed to SetDIB.
    CDIB* dib = new CDIB(3, 2, bits);
    dib->SetXRes(200);
    dib->SetYRes(200);
    for (int y = 0; y < 2; y++)
    {
        BYTE* line = (BYTE*)dib->GetLine(1 - y);
        for (int i = 0; i < 9; i++)
            line[i] = (BYTE)(10 + 20 * y + i);
    }
    return dib;
}
}

TEST(SourceStores, BandsOfAPageComeInOrderAndRewindStartsAgain)
{
    EDIB_STORE store;
    CDIB* page = PageBitmap(40, 2000, 300, 1, false);
    ASSERT_EQ(ZETA_OK, store.SetDIB(page));
    std::unique_ptr<EBITMAP_STRIP> strip = Matched(store, 1, 500, 300);
    EXPECT_EQ(40, strip->GetWidth());
    EXPECT_EQ(500, strip->GetHeight());
    // The total height tells Pull how many rows the whole transfer has, and so which band is the
    // last.
    strip->SetTotalHeight(2000);
    ASSERT_EQ(ZETA_OK, store.ConfirmHolder(strip.get()));
    // After three bands 1500 of the 2000 rows are out, so more follow; the fourth reaches 2000.
    const ESTATUS answers[4] = { ZETA_S_MORE, ZETA_S_MORE, ZETA_S_MORE, ZETA_S_LASTSTRIP };
    for (int i = 0; i < 4; i++)
    {
        EXPECT_EQ(answers[i], store.Pull(strip.get())) << i;
        EXPECT_EQ(500 * i, strip->GetFirstRow());
        // The strip's first row is the page's row 500 i from the top.
        const BYTE* stored = (const BYTE*)page->GetLine(2000 - 1 - 500 * i);
        const BYTE* got = strip->GetAddress();
        // The page stores blue first and the strip red first, so the outer two bytes change
        // places. The raw page pointer is still read after SetDIB.
        EXPECT_EQ(stored[2], got[0]);
        EXPECT_EQ(stored[1], got[1]);
        EXPECT_EQ(stored[0], got[2]);
    }
    store.Rewind();
    // The strip that took the last band is used again, so its first row must go back from 1500 to
    // 0.
    EXPECT_EQ(ZETA_S_MORE, store.Pull(strip.get()));
    EXPECT_EQ(0, strip->GetFirstRow());
    // A strip without a total height is done at once.
    std::unique_ptr<EBITMAP_STRIP> one = Matched(store, 1, 100, 300);
    // Page rows are left beyond these 100, yet without a total the first answer is already the
    // last.
    one->SetTotalHeight(0);
    EXPECT_EQ(ZETA_S_LASTSTRIP, store.Pull(one.get()));
}

TEST(SourceStores, ColourStripsAreRedGreenBlueAndGreyStripsLuminance)
{
    EDIB_STORE store;
    ASSERT_EQ(ZETA_OK, store.SetDIB(Tiny()));
    // At equal resolutions the 1000 rows asked for are cut to the two the page has.
    std::unique_ptr<EBITMAP_STRIP> colour = Matched(store, 1, 1000, 200);
    ASSERT_EQ(2, colour->GetHeight());
    ASSERT_EQ(ZETA_S_LASTSTRIP, store.Pull(colour.get()));
    const BYTE* c = colour->GetAddress();
    // Tiny's top row with each pixel turned round: stored 10, 11, 12 comes out as 12, 11, 10.
    const BYTE top[9] = { 12, 11, 10, 15, 14, 13, 18, 17, 16 };
    for (int i = 0; i < 9; i++)
    {
        EXPECT_EQ(top[i], c[i]) << i;
        // The second row goes through GetBytesPerLine because a row may take more than its nine
        // pixel bytes.
        EXPECT_EQ(top[i] + 20, c[colour->GetBytesPerLine() + i]) << i;
    }
    // A grey strip as asked for is one the store confirms.
    store.Rewind();
    std::unique_ptr<EBITMAP_STRIP> grey = Matched(store, 0, 1000, 200);
    EXPECT_EQ(0, grey->GetBitmapType());
    EXPECT_EQ(8, grey->GetBitsPerPixel());
    ASSERT_EQ(ZETA_OK, store.ConfirmHolder(grey.get()));
    ASSERT_EQ(ZETA_S_LASTSTRIP, store.Pull(grey.get()));
    const BYTE* g = grey->GetAddress();
    for (int k = 0; k < 3; k++)
    {
        int red = top[3 * k], green = top[3 * k + 1], blue = top[3 * k + 2];
        // The weights add up to 256 and 128 rounds the shift. The first pixel gives 77 * 12 + 150
        // * 11 + 29 * 10 + 128 = 2992, and 2992 >> 8 is 11.
        EXPECT_EQ((77 * red + 150 * green + 29 * blue + 128) >> 8, g[k]) << k;
        // The grey value must not simply be the pixel's first stored byte, here 11 against 10.
        EXPECT_NE(blue, g[k]);
    }
}

TEST(SourceStores, HoldersThatDoNotFitAreRefusedBeforeAnythingIsWritten)
{
    EDIB_STORE store;
    ASSERT_EQ(ZETA_OK, store.SetDIB(Tiny()));
    struct Case
    {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer.
        void (*change)(EBITMAP_STRIP&);
    };
    // The limits come from the 3 x 2 page at 200 dpi: width 4 and height 3 are each one too many.
    // The "too tall" case clears the total first, so that only the strip's own height can be the
    // ground for refusal.
    const Case cases[] = {
        { "x resolution", [](EBITMAP_STRIP& s) { s.SetXResolution(300); } },
        { "y resolution", [](EBITMAP_STRIP& s) { s.SetYResolution(100); } },
        { "too wide", [](EBITMAP_STRIP& s) { s.SetWidth(4); } },
        { "too tall", [](EBITMAP_STRIP& s) { s.SetTotalHeight(0), s.SetHeight(3); } },
        { "total too tall", [](EBITMAP_STRIP& s) { s.SetTotalHeight(3); } },
        { "no rows", [](EBITMAP_STRIP& s) { s.SetHeight(0); } },
        { "grey at 24 bits", [](EBITMAP_STRIP& s) { s.SetBitmapType(0); } },
        { "colour at 8 bits", [](EBITMAP_STRIP& s) { s.SetSampleDepth(1); } },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::unique_ptr<EBITMAP_STRIP> strip = Matched(store, 1, 1000, 200);
        // The strip is confirmed before the change, so the refusal after it can only come from the
        // change.
        ASSERT_EQ(ZETA_OK, store.ConfirmHolder(strip.get()));
        c.change(*strip);
        EXPECT_EQ(ZETA_E_NOTHING, store.ConfirmHolder(strip.get()));
        // Pull has to check the holder itself and may not count on an earlier ConfirmHolder. The
        // store is shared by the cases, so a row delivered in one would still show in the count of
        // the next.
        EXPECT_EQ(ZETA_E_NOTHING, store.Pull(strip.get()));
        EXPECT_FALSE(strip->IsAllocated());
        EXPECT_EQ(0, store.RowsDelivered());
    }
    EHOLDER plain;
    EXPECT_EQ(ZETA_E_NOTHING, store.ConfirmHolder(&plain));
    EXPECT_EQ(ZETA_E_NOTHING, store.ConfirmHolder(NULL));
    // Without a page bitmap there is nothing to hand out.
    EDIB_STORE empty;
    // The pointer starts out set, which proves that a refused match clears it.
    EHOLDER* holder = &plain;
    EXPECT_EQ(ZETA_E_NOTHING, empty.MatchHolder(&plain, &holder));
    EXPECT_TRUE(holder == NULL);
}

TEST(SourceStores, StripHeightsFollowTheResolutionsAndThePage)
{
    EDIB_STORE store;
    ASSERT_EQ(ZETA_OK, store.SetDIB(PageBitmap(30, 1000, 150, 0, false)));
    struct Case
    {
        // The expected rows are height * 150 / dpi, cut to the page: 5000 at 300 dpi would be 2500
        // and stops at 1000. One row at 300 dpi is half a page row and still gives 1, not an empty
        // strip.
        int height, dpi, rows;
    };
    // 600 rows at 300 dpi are 300 page rows at 150; past the page's end the
    // strip stops at it.
    const Case cases[] = { { 600, 300, 300 }, { 100, 150, 100 }, { 5000, 300, 1000 },
                           { 1000, 150, 1000 }, { 1, 300, 1 } };
    for (const Case& c : cases)
    {
        std::unique_ptr<EBITMAP_STRIP> strip = Matched(store, 1, c.height, c.dpi);
        EXPECT_EQ(c.rows, strip->GetHeight()) << c.height << " at " << c.dpi;
        // A fresh match has its total equal to its height, so it is a single band until the caller
        // sets another total. It also carries the page's resolution, not the one asked for.
        EXPECT_EQ(c.rows, strip->GetTotalHeight());
        EXPECT_EQ(150, strip->GetXResolution());
        EXPECT_EQ(ZETA_OK, store.ConfirmHolder(strip.get()));
    }
    // Any other request gets the whole page.
    EHOLDER plain;
    EHOLDER* holder = NULL;
    ASSERT_EQ(ZETA_OK, store.MatchHolder(&plain, &holder));
    EXPECT_EQ(1000, static_cast<EBITMAP_STRIP*>(holder)->GetHeight());
    delete holder;
    // The list form holds the same.
    EHOLDER** list = NULL;
    ASSERT_EQ(ZETA_OK, store.MatchHolder(&plain, &list));
    // The list ends with a NULL entry. The caller frees the holder and the array separately.
    ASSERT_TRUE(list != NULL && list[0] != NULL);
    EXPECT_TRUE(list[1] == NULL);
    delete list[0];
    delete[] list;
}

TEST(SourceStores, AnAreaOffThePageEdgeReadsOnlyThePage)
{
    EDIB_STORE store;
    CDIB* page = Tiny();
    ASSERT_EQ(ZETA_OK, store.SetDIB(page));
    // An area two pixels in and one down: the strip's last pixel lies past
    // the row's end and comes out white, as does the row below the page.
    ERECTANGLE area(2, 1, 3, 2);
    // At the page's own 200 dpi the area's numbers count page pixels one to one.
    area.Translator().SetResolution(ERESOLUTION(200));
    ASSERT_EQ(ZETA_OK, store.SetArea(area));
    std::unique_ptr<EBITMAP_STRIP> strip = Matched(store, 1, 1000, 200);
    ASSERT_EQ(ZETA_S_LASTSTRIP, store.Pull(strip.get()));
    const BYTE* c = strip->GetAddress();
    // The bottom row starts at 30, so its third pixel is stored as 36, 37, 38 and comes out
    // reversed.
    const BYTE want[6] = { 38, 37, 36, 255, 255, 255 };
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(want[i], c[i]) << i;
    for (int i = 0; i < 9; i++)
        EXPECT_EQ(255, c[strip->GetBytesPerLine() + i]) << i;
}

TEST(SourceStores, PageBitmapsOfOtherDepthsAreServedAtTwentyFourBits)
{
    // A palette bitmap: indices 0 and 1 with colours that differ per channel.
    CDIB* eight = new CDIB(3, 2, 8);
    eight->SetXRes(200);
    eight->SetYRes(200);
    // The palette follows the 40 bytes of the bitmap's info header.
    RGBQUAD* palette = (RGBQUAD*)(eight->m_lpBlock + 40);
    // RGBQUAD lists blue, green, red, so this entry is expected as 3, 2, 1 in the strip.
    palette[0] = { 1, 2, 3, 0 };
    palette[1] = { 200, 150, 100, 0 };
    for (int y = 0; y < 2; y++)
    {
        BYTE* line = (BYTE*)eight->GetLine(y);
        line[0] = 0;
        line[1] = 1;
        line[2] = (BYTE)y;
    }
    // Nine pixels need a ninth bit, so the row runs into a second byte.
    CDIB* one = new CDIB(9, 1, 1);
    one->SetXRes(200);
    one->SetYRes(200);
    RGBQUAD* bw = (RGBQUAD*)(one->m_lpBlock + 40);
    bw[0] = { 0, 0, 0, 0 };
    bw[1] = { 255, 255, 255, 0 };
    BYTE* bits = (BYTE*)one->GetLine(0);
    // The highest bit is the leftmost pixel: 0xA5 is 10100101, white, black, white, black, black,
    // white, black, white. The top bit of 0x80 makes the ninth pixel white.
    bits[0] = 0xA5;
    bits[1] = 0x80;
    struct Case
    {
        CDIB* dib;
        std::vector<BYTE> top;   // red, green, blue of the top row
    };
    const Case cases[] = {
        { eight, { 3, 2, 1, 100, 150, 200, 100, 150, 200 } },
        { one, { 255, 255, 255, 0, 0, 0, 255, 255, 255, 0, 0, 0, 0, 0, 0, 255, 255, 255, 0, 0, 0,
                 255, 255, 255, 255, 255, 255 } },
    };
    for (const Case& c : cases)
    {
        EDIB_STORE store;
        ASSERT_EQ(ZETA_OK, store.SetDIB(c.dib));
        // The store's bitmap has 24 bits whatever depth came in, so its bitmap is asked for again
        // here and not taken from the case.
        EXPECT_EQ(24, store.GetDIB()->m_lpBMIH->biBitCount);
        std::unique_ptr<EBITMAP_STRIP> strip = Matched(store, 1, 1000, 200);
        ASSERT_EQ(ZETA_S_LASTSTRIP, store.Pull(strip.get()));
        for (size_t i = 0; i < c.top.size(); i++)
            EXPECT_EQ(c.top[i], strip->GetAddress()[i]) << i;
    }
    // An empty bitmap is no page image.
    EDIB_STORE store;
    EXPECT_EQ(ZETA_E_NOTHING, store.SetDIB(new CDIB));
    EXPECT_TRUE(store.GetDIB() == NULL);
}

TEST(SourceStores, TextStoresLendTheirParagraphsToTextHolders)
{
    ETEXT_STORE store;
    store.SetLanguage(1036);
    ETEXTPAR* first = new ETEXTPAR;
    ETEXTPAR* second = new ETEXTPAR;
    store.AddParagraph(first);
    store.AddParagraph(second);
    // The paragraphs form a ring: the last one's next is the first, so a walk has to stop when it
    // is back at its start.
    EXPECT_EQ(second, first->GetNext());
    EXPECT_EQ(first, second->GetNext());
    EHOLDER** list = NULL;
    ASSERT_EQ(ZETA_OK, store.MatchHolder(NULL, &list));
    ASSERT_TRUE(list != NULL && list[0] != NULL && list[0]->IsA(ZETA_CLASS_OCRTEXT));
    EXPECT_TRUE(list[1] == NULL);
    EOCRTEXT* text = static_cast<EOCRTEXT*>(list[0]);
    // Only the array goes here; the holder it listed is used on and deleted below.
    delete[] list;
    ASSERT_EQ(ZETA_OK, store.Pull(text));
    // The holder gets the store's own paragraph pointer and not a copy.
    EXPECT_EQ(first, text->GetParagraphs());
    EXPECT_EQ(1036, text->GetLanguage());
    delete text;
    // A holder of another kind is refused and left as it was.
    EOCRTEXT fresh;
    EBITMAP_STRIP strip;
    EXPECT_EQ(ZETA_E_NOTHING, store.Pull(&strip));
    EXPECT_EQ(ZETA_E_NOTHING, store.Pull(NULL));
    EXPECT_TRUE(fresh.GetParagraphs() == NULL);
    // Text is offered in the list form only; the single form refuses and clears the pointer it was
    // given.
    EHOLDER* single = &strip;
    EXPECT_EQ(ZETA_E_NOTHING, store.MatchHolder(NULL, &single));
    EXPECT_TRUE(single == NULL);
    EVALUE table((void*)NULL);
    EXPECT_EQ(ZETA_OK, store.Set(ZETA_VALUE_FONTTABLE, table));
    EXPECT_TRUE(store.IsA(QUIRE_CLASS_TEXT_STORE));
    EXPECT_TRUE(store.IsA(ZETA_CLASS_STORE));
}
