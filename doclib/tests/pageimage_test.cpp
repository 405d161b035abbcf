// Page-image coding and access: colour conversion, the writer's geometry,
// round trips through a document, the display decoding, thumbnails, export
// and damaged streams.
#include "pageimage_test_support.h"

#include <algorithm>
#include <cstring>
#include <set>

using namespace pagetest;

namespace {

// True when v is one of the 32 grey levels a stored page can hold: q * 255 / 31 rounded to
// nearest, the added 15 being half the divisor. For q = 16 that is (4080 + 15) / 31 = 132, so 132
// passes and 131 does not.
bool IsLevel(int v)
{
    for (int q = 0; q < 32; q++)
        if ((255 * q + 15) / 31 == v)
            return true;
    return false;
}

// ---------------------------------------------------------------------------
// Colour space and palette

TEST(YPbPr, NeutralsConvertExactlyBothWays)
{
    CYPbPrTables tables;
    struct { BYTE v; } cases[] = {{0}, {1}, {127}, {128}, {200}, {255}};
    for (auto& c : cases)
    {
        BYTE y, pb, pr;
        CYPbPrTables::ToYPbPr(c.v, c.v, c.v, y, pb, pr);
        EXPECT_EQ(c.v, y);
        // 128 is the zero point of both chroma channels. A neutral colour must land on it exactly,
        // because even one step off would tint grey pages.
        EXPECT_EQ(128, pb);
        EXPECT_EQ(128, pr);
        BYTE bgr[3];
        CYPbPrTables::ToBGR(y, pb, pr, bgr);
        EXPECT_EQ(c.v, bgr[0]);
        EXPECT_EQ(c.v, bgr[1]);
        EXPECT_EQ(c.v, bgr[2]);
    }
}

// Runs all 64 combinations of four values per channel, the fully saturated corners included.
// Rounding to eight bits in both directions loses a little, so a channel may come back up to 3
// away. ToBGR writes blue first, so bgr[0] is compared with b and bgr[2] with r.
TEST(YPbPr, SaturatedColoursStayInRangeAndComeBackClose)
{
    CYPbPrTables tables;
    const BYTE vals[] = {0, 60, 128, 255};
    for (BYTE r : vals)
        for (BYTE g : vals)
            for (BYTE b : vals)
            {
                BYTE y, pb, pr, bgr[3];
                CYPbPrTables::ToYPbPr(r, g, b, y, pb, pr);
                CYPbPrTables::ToBGR(y, pb, pr, bgr);
                EXPECT_NEAR(b, bgr[0], 3) << int(r) << "," << int(g) << "," << int(b);
                EXPECT_NEAR(g, bgr[1], 3);
                EXPECT_NEAR(r, bgr[2], 3);
            }
    // The range-limit table clamps on both sides.
    EXPECT_EQ(0, CYPbPrTables::s_pLimit[-256]);
    // s_pLimit points inside its table rather than at its start, so negative indexes are valid.
    // Indexes from -256 to 511 have to work, and a value already within 0 to 255 maps to itself.
    EXPECT_EQ(255, CYPbPrTables::s_pLimit[511]);
    EXPECT_EQ(77, CYPbPrTables::s_pLimit[77]);
}

// Palette index i holds the level whose number is the Gray code of i. Index 3 gives 3 ^ 1 = 2 and
// so level 16, and index 16 gives 16 ^ 8 = 24 and so level 197. A pixel index is therefore no
// measure of brightness until it has gone through the palette.
TEST(YPbPr, LuminancePaletteHoldsLevelQAtTheGrayCodeIndex)
{
    const int levels[32] = {0,   8,   16,  25,  33,  41,  49,  58,  66,  74,  82,
                            90,  99,  107, 115, 123, 132, 140, 148, 156, 165, 173,
                            181, 189, 197, 206, 214, 222, 230, 239, 247, 255};
    for (int i = 0; i < 32; i++)
        EXPECT_EQ(levels[i ^ (i >> 1)], PageImagePaletteLevel(i, 32)) << i;
}

// ---------------------------------------------------------------------------
// Writer geometry

TEST(PageImageWriter, FactorsAndCodingSizes)
{
    // Expected geometry per page: f is the thumbnail factor and s the signature factor, which is
    // dpi / 5 but at least 1. Columns round down and rows round up: 2480 / 60 gives 41 signature
    // columns, while 3508 / 60 = 58.5 gives 59 rows.
    struct Case
    {
        int w, h, dpi;
        int f, thumbW, thumbH, s, sigW, sigH;
    } cases[] = {
        {2480, 3508, 300, 36, 68, 98, 60, 41, 59},
        {1275, 1650, 150, 17, 75, 98, 30, 42, 55},
        // Unset and tiny resolutions: both factors at least 1.
        {40, 30, 0, 1, 40, 30, 1, 40, 30},
        {40, 30, 4, 1, 40, 30, 1, 40, 30},
        {40, 30, 11, 1, 40, 30, 2, 20, 15},
        // Narrower than a factor: still one column.
        {7, 9, 300, 25, 1, 1, 60, 1, 1},
        // 1005 rows at f = 10: ceil(100.5) = 101 thumbnail rows.
        {500, 1005, 120, 10, 50, 101, 24, 20, 42},
    };
    // A CQuire without a document is enough here, since the tests using it never get as far as
    // storing a stream.
    CQuire none;
    CPageImageCodec codec(&none);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " at " << c.dpi);
        // On small pages the expected factor is dpi / 12, such as 25 at 300 dpi. A large page
        // needs more: 3508 rows divided by 25 would make about 140 thumbnail rows, so f rises to
        // 36 and leaves 98.
        EXPECT_EQ(c.f, CPageImageCodec::ThumbnailFactor(c.dpi, c.w, c.h));
        CPageImageWriter* p = codec.StartSave(1, c.w, c.h, c.dpi, 24, NULL, PAGEIMAGE_BGR, NULL);
        ASSERT_TRUE(p != NULL);
        EXPECT_EQ(c.s, p->m_nSignatureFactor);
        EXPECT_EQ(c.thumbW, p->m_Kit[CPageImageWriter::KIT_THUMBNAIL].Width);
        EXPECT_EQ(c.thumbH, p->m_Kit[CPageImageWriter::KIT_THUMBNAIL].Height);
        EXPECT_EQ(c.sigW, p->m_Kit[CPageImageWriter::KIT_SIGNATURE].Width);
        EXPECT_EQ(c.sigH, p->m_Kit[CPageImageWriter::KIT_SIGNATURE].Height);
        // Chroma planes are halved in both directions, but the width rounds down and the height
        // rounds up. A 7 x 9 page gets 3 columns and 5 rows. The width is read from one chroma
        // plane and the height from the other, so both take part in the check.
        EXPECT_EQ(c.w / 2 > 0 ? c.w / 2 : 1, p->m_Kit[CPageImageWriter::KIT_PB].Width);
        EXPECT_EQ((c.h + 1) / 2, p->m_Kit[CPageImageWriter::KIT_PR].Height);
        EXPECT_EQ(c.dpi / 2, p->m_Kit[CPageImageWriter::KIT_PB].XResolution);
        // The signature is labelled 5 dpi whatever the page says, even for the case where the page
        // resolution is 0.
        EXPECT_EQ(5, p->m_Kit[CPageImageWriter::KIT_SIGNATURE].XResolution);
        // The writer is deleted directly, without FinishSave, because only its in-memory bitmaps
        // and factors are of interest.
        delete p;
    }
}

// Three rows are fewer than the factors divide evenly, so each reduced image groups them
// differently. The thumbnail takes one row and then two, while chroma takes rows 0 and 1 and then
// uses row 1 again with row 2. The thumbnail holds converted BGR, but the signature holds plain
// luminance: its 50 is (100 + 0) / 2 even though the chroma there is far from neutral.
TEST(PageImageWriter, RowsAccumulateAndHalveAsStored)
{
    CQuire none;
    CPageImageCodec codec(&none);
    // 4 x 3 rows of Y, Pb, Pr at 24 dpi: f = 2, s = 4.
    CPageImageWriter* p = codec.StartSave(1, 4, 3, 24, 24, NULL, PAGEIMAGE_YPBPR, NULL);
    ASSERT_TRUE(p != NULL);
    ASSERT_EQ(2, p->m_nThumbnailFactor);
    const BYTE values[3] = {200, 100, 0};
    const BYTE pb[3] = {10, 20, 30};
    for (int y = 0; y < 3; y++)
    {
        BYTE row[12];
        for (int x = 0; x < 4; x++)
        {
            row[3 * x] = values[y];
            // Odd columns get 4 more than even ones, so a plane that dropped a column instead of
            // averaging the pair would give a different number.
            row[3 * x + 1] = (BYTE)(pb[y] + (x & 1) * 4);
            row[3 * x + 2] = 128;
        }
        ASSERT_EQ(0u, codec.SaveLine(y, row, p));
    }
    // The first thumbnail row is the first stored row alone, the next the
    // mean of the two after it.
    const KITBITMAP& thumb = p->m_Kit[CPageImageWriter::KIT_THUMBNAIL];
    ASSERT_EQ(2, thumb.Height);
    BYTE first[3], second[3];
    // Pb is the mean over both columns of the first row, (10 + 14) / 2 = 12.
    CYPbPrTables::ToBGR(200, 12, 128, first);     // column 0: x 0 and 1
    // Two rows and two columns are averaged here: Y is (100 + 0) / 2 = 50 and Pb is (20 + 24 + 30
    // + 34) / 4 = 27. The conversion to BGR comes after the averaging, so the expected bytes are
    // built in the same order.
    CYPbPrTables::ToBGR(50, 27, 128, second);
    EXPECT_EQ(0, std::memcmp(first, KitRowPointer(&thumb, 0), 3));
    EXPECT_EQ(0, std::memcmp(second, KitRowPointer(&thumb, 1), 3));
    // Chroma pairs rows 0 and 1, then the last row with the one above it,
    // and pairs of columns.
    const KITBITMAP& kb = p->m_Kit[CPageImageWriter::KIT_PB];
    ASSERT_EQ(2, kb.Width);
    ASSERT_EQ(2, kb.Height);
    EXPECT_EQ(17, KitRowPointer(&kb, 0)[0]);    // (10 + 14 + 20 + 24 + 2) / 4
    EXPECT_EQ(27, KitRowPointer(&kb, 1)[1]);    // (20 + 24 + 30 + 34 + 2) / 4
    // The luminance plane holds the rows as given.
    EXPECT_EQ(100, KitRowPointer(&p->m_Kit[CPageImageWriter::KIT_Y], 1)[3]);
    // The signature (s = 4) has one row: flushed after the first row and
    // again at the last, which leaves the mean of rows 1 and 2.
    EXPECT_EQ(50, KitRowPointer(&p->m_Kit[CPageImageWriter::KIT_SIGNATURE], 0)[0]);
    delete p;
}

TEST(PageImageWriter, MasksAreCutToEightBits)
{
    CQuire none;
    CPageImageCodec codec(&none);
    DWORD wide[3] = {0xFFC00000, 0x003FF000, 0x00000FFF};   // 10, 10 and 12 bits
    CPageImageWriter* p = codec.StartSave(1, 4, 4, 300, 32, NULL, PAGEIMAGE_MASK32, wide);
    ASSERT_TRUE(p != NULL);
    // Only the top eight bits of a wider mask are kept: 0xFFC00000 has ten bits and shrinks to
    // 0xFF000000. A right shift by 24 then brings the sample down to a byte, and no left shift is
    // needed.
    EXPECT_EQ(0xFF000000u, p->m_Mask[0]);
    EXPECT_EQ(24, p->m_nRightShift[0]);
    EXPECT_EQ(0, p->m_nLeftShift[0]);
    // The twelve-bit mask 0xFFF loses its low four bits in the same way and becomes 0xFF0.
    EXPECT_EQ(0x00000FF0u, p->m_Mask[2]);
    delete p;
    p = codec.StartSave(1, 4, 4, 300, 16, NULL, PAGEIMAGE_MASK16, NULL);
    ASSERT_TRUE(p != NULL);
    // Without masks from the caller, 16-bit rows are read as 5-5-5, with the first mask at 0x7C00.
    // The sample is moved right by 10 and then left by 3 to fill a byte, so the largest value 31
    // becomes 248, not 255.
    EXPECT_EQ(0x7C00u, p->m_Mask[0]);
    EXPECT_EQ(10, p->m_nRightShift[0]);
    EXPECT_EQ(3, p->m_nLeftShift[0]);
    delete p;
}

// StartSave reports failure only by returning NULL, and callers may pass that NULL straight on.
// SaveLine and FinishSave must therefore answer a NULL writer with a nonzero code, both on the
// codec and through the document's own calls.
TEST(PageImageWriter, NoWriterIsAnErrorNotACrash)
{
    CQuire none;
    CPageImageCodec codec(&none);
    EXPECT_TRUE(codec.StartSave(1, 0, 10, 300, 24, NULL, PAGEIMAGE_BGR, NULL) == NULL);
    EXPECT_TRUE(codec.StartSave(1, 10, 0, 300, 24, NULL, PAGEIMAGE_BGR, NULL) == NULL);
    EXPECT_TRUE(codec.StartSave(1, 70000, 10, 300, 24, NULL, PAGEIMAGE_BGR, NULL) == NULL);
    BYTE row[30] = {};
    EXPECT_NE(0u, codec.SaveLine(0, row, NULL));
    EXPECT_NE(0u, codec.FinishSave(NULL));

    Document doc("noWriter.quire");
    EXPECT_TRUE(doc.Quire().StartSavePageImage(1, 0, 0, 300, 24, NULL) == NULL);
    EXPECT_NE(0u, doc.Quire().SavePageLine(0, row, NULL));
    EXPECT_NE(0u, doc.Quire().FinishSavePageImage(NULL, 1));

    // A working copy lists its tone tables; finishing a save that never
    // started must not make the page's table, nor the pages up to it.
    CQuire copy(&doc.Quire(), NULL);
    ASSERT_EQ(0u, copy.GetCopyResult());
    ASSERT_EQ(1u, copy.GetNumPages());
    EXPECT_TRUE(copy.StartSavePageImage(4, 0, 0, 300, 24, NULL) == NULL);
    EXPECT_NE(0u, copy.FinishSavePageImage(NULL, 4));
    // Page 4 lies beyond the copy's single page. A tone table made for it by mistake would show up
    // as a larger page count or as an "NLM" stream on page 4, so both are checked.
    EXPECT_EQ(1u, copy.GetNumPages());
    EXPECT_FALSE(copy.IsPageStream(4, "NLM"));
    copy.Close();
}

// ---------------------------------------------------------------------------
// Round trips

BGR Quadrants(int x, int y, int w, int h)
{
    // Blue, green, red order. The index is 1 for the right half plus 2 for the lower half, so on a
    // 64 x 48 page the pixel (40, 10) takes entry 1.
    static const BGR colours[4] = {{40, 180, 220}, {200, 60, 30}, {90, 200, 90}, {250, 250, 250}};
    return colours[(x >= w / 2) + 2 * (y >= h / 2)];
}

// One page shape for the parameterised tests. topDown chooses the row order of the source bitmap
// in memory; the picture itself is the same either way.
struct RoundTrip
{
    int w, h;
    UINT dpi;
    bool topDown;
};

class PageRoundTrip : public testing::TestWithParam<RoundTrip>
{
};

// The plain and the grey decoding of one page must agree with each other and with the source.
// Levels are 8 or 9 apart, so the nearest one is at most 4 away from the value saved, which is the
// tolerance used below.
TEST_P(PageRoundTrip, GreyPagesComeBackAtTheirStoredLevels)
{
    const RoundTrip c = GetParam();
    Document doc("grey.quire");
    CDIB* src = MakeDIB(c.w, c.h, c.dpi, [&](int x, int y) {
        BYTE v = (BYTE)((x * 7 + y * 13) % 256);
        return BGR{v, v, v};
    }, c.topDown);
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));

    CDIB* out = NULL;
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, 0));
    ASSERT_TRUE(out != NULL);
    EXPECT_EQ(c.w, out->GetWidth());
    EXPECT_EQ(c.h, out->GetHeight());
    EXPECT_EQ(c.dpi, out->GetXRes());
    CDIB* grey = NULL;
    ASSERT_EQ(0u, doc.Quire().GetGrayDIB(1, &grey, 0));
    ASSERT_TRUE(grey != NULL);
    EXPECT_EQ(8, grey->m_lpBMIH->biBitCount);
    EXPECT_EQ(c.dpi, grey->GetXRes());
    // Mismatches are counted and asserted once, so a broken page gives one message and not one per
    // pixel.
    int bad = 0;
    for (int y = 0; y < c.h; y++)
        for (int x = 0; x < c.w; x++)
        {
            int v = PixelAt(src, x, y).g;
            BGR o = PixelAt(out, x, y);
            // GetLine counts rows from the bottom of the picture while PixelAt counts from the
            // top, hence the flip. The byte found there is a palette index and has to go through
            // bmiColors to become a brightness.
            const BYTE* gl = (const BYTE*)grey->GetLine(c.h - 1 - y);
            int level = grey->m_lpBMI->bmiColors[gl[x]].rgbGreen;
            if (!IsLevel(o.g) || std::abs(o.g - v) > 4 || o.r != o.g || o.b != o.g ||
                level != o.g)
                bad++;
        }
    EXPECT_EQ(0, bad);
    delete out;
    delete grey;
    delete src;
}

TEST_P(PageRoundTrip, ColourPagesComeBackClose)
{
    const RoundTrip c = GetParam();
    Document doc("colour.quire");
    // Tiny pages have one chroma sample for everything: one colour then.
    CDIB* src = MakeDIB(c.w, c.h, c.dpi, [&](int x, int y) {
        return c.w > 16 ? Quadrants(x, y, c.w, c.h) : BGR{40, 180, 220};
    }, c.topDown);
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    // A resolution of 0 selects the plain decoding and a positive one the display decoding. 100000
    // lies above the resolution of each page used, and the page must still come back at its own
    // size, not enlarged.
    for (int dpi : {0, 100000})
    {
        SCOPED_TRACE(dpi);
        CDIB* out = NULL;
        ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, dpi));
        ASSERT_TRUE(out != NULL);
        ASSERT_EQ(c.w, out->GetWidth());
        ASSERT_EQ(c.h, out->GetHeight());
        int worst = 0;
        // Inside the quadrants, away from the edges JPEG and halving blur.
        for (int y = 0; y < c.h; y++)
            for (int x = 0; x < c.w; x++)
            {
                // Distance to the nearest vertical border, which is either the middle line or a
                // side of the page. At width 64, x = 31 gives 1 and is skipped, while x = 16 gives
                // 16 and is compared.
                int dx = std::min(std::abs(x - c.w / 2), std::min(x, c.w - 1 - x));
                int dy = std::min(std::abs(y - c.h / 2), std::min(y, c.h - 1 - y));
                if (c.w > 16 && (dx < 6 || dy < 6))
                    continue;
                BGR s = PixelAt(src, x, y), o = PixelAt(out, x, y);
                worst = std::max({worst, std::abs(s.b - o.b), std::abs(s.g - o.g),
                                  std::abs(s.r - o.r)});
            }
        EXPECT_LE(worst, 20);
        delete out;
    }
    delete src;
}

// The sizes cover an even page, odd ones whose rows need padding (67 * 3 = 201 bytes) and whose
// chroma planes round, and the same odd page stored top-down. The others are a single pixel, a
// page without a resolution, and one at 3 dpi, where a factor derived by division would be 0.
INSTANTIATE_TEST_SUITE_P(Sizes, PageRoundTrip,
                         testing::Values(RoundTrip{64, 48, 300, false},
                                         RoundTrip{67, 51, 200, false},
                                         RoundTrip{67, 51, 200, true},
                                         RoundTrip{1, 1, 300, false},
                                         RoundTrip{3, 2, 0, false},
                                         RoundTrip{33, 17, 3, false}));

TEST(PageImage, GreyLevelsSnapToTheNearestOfThe32)
{
    Document doc("level.quire");
    // 130 lies between 123 and 132 and goes to the nearer 132, and 250 goes to 247, which is 3
    // away, not 255, which is 5 away. 12 is exactly between 8 and 16, and the tie goes to the
    // lower level.
    struct Case { BYTE in, stored; } cases[] = {{130, 132}, {0, 0}, {255, 255}, {12, 8}, {250, 247}};
    for (const Case& c : cases)
    {
        CDIB* src = MakeDIB(8, 4, 300, [&](int, int) { return BGR{c.in, c.in, c.in}; });
        ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
        CDIB* grey = NULL;
        ASSERT_EQ(0u, doc.Quire().GetGrayDIB(1, &grey, 0));
        // The page has a single colour, so the pixel chosen does not matter.
        const BYTE* line = (const BYTE*)grey->GetLine(1);
        EXPECT_EQ(c.stored, grey->m_lpBMI->bmiColors[line[3]].rgbGreen) << int(c.in);
        delete grey;
        delete src;
    }
}

TEST(PageImage, SixteenThirtyTwoAndPaletteBitmapsAreStored)
{
    Document doc("depths.quire");
    struct Case { int bpp; } cases[] = {{16}, {32}, {8}, {1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.bpp);
        CDIB dib(20, 10, c.bpp);
        dib.SetXRes(300);
        dib.SetYRes(300);
        // Zeroed bits make the right half black at each depth: zero samples for 16 and 32 bits,
        // palette index 0 for 8 and 1. The 1-bit case also depends on it because its pixels are
        // set with an OR.
        std::memset(dib.m_lpBits, 0, dib.m_lpBMIH->biSizeImage);
        if (c.bpp <= 8)
        {
            RGBQUAD* pal = dib.m_lpBMI->bmiColors;
            // Clears 2^bpp entries, 1024 bytes at 8 bits and 8 bytes at 1 bit, and then makes
            // index 1 white. Since 1 is not the brightest index of an 8-bit bitmap, a reader that
            // ignored the palette would store the left half nearly black.
            std::memset(pal, 0, sizeof(RGBQUAD) << c.bpp);
            pal[1].rgbRed = pal[1].rgbGreen = pal[1].rgbBlue = 255;
        }
        // Left half white (all bits set / index 1), right half black.
        for (int y = 0; y < 10; y++)
        {
            BYTE* line = (BYTE*)dib.GetLine(y);
            for (int x = 0; x < 10; x++)
            {
                // White in each format: 0x7FFF low byte first for 5-5-5, three colour bytes with
                // the fourth left at 0 for 32 bits, and index 1 for 8 bits. At 1 bit the leftmost
                // pixel is the highest bit, so x = 9 sets 0x40 in the second byte.
                if (c.bpp == 16) { line[2 * x] = 0xFF; line[2 * x + 1] = 0x7F; }
                else if (c.bpp == 32) std::memset(line + 4 * x, 0xFF, 3);
                else if (c.bpp == 8) line[x] = 1;
                else line[x >> 3] |= 0x80 >> (x & 7);
            }
        }
        ASSERT_EQ(0u, doc.Quire().SaveDIB(1, &dib));
        CDIB* out = NULL;
        ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, 0));
        ASSERT_TRUE(out != NULL);
        // The bound is 247 and not 255 because 16-bit white widens to only 31 << 3 = 248, and the
        // nearest stored level to that is 247.
        EXPECT_GE(PixelAt(out, 2, 5).g, 247);
        EXPECT_LE(PixelAt(out, 17, 5).g, 8);
        delete out;
    }
}

TEST(PageImage, RowByRowSavingStoresTheRowsAsGiven)
{
    Document doc("rows.quire");
    const int w = 31, h = 21;
    // With 0 bits per pixel the rows are taken as Y, Pb, Pr triples, so no colour conversion
    // happens on the way in. The handle is opaque to the caller and is passed back for each row
    // and for the finish.
    void* handle = doc.Quire().StartSavePageImage(1, w, h, 150, 0, NULL);
    ASSERT_TRUE(handle != NULL);
    std::vector<BYTE> row(3 * w);
    for (int y = 0; y < h; y++)
    {
        for (int x = 0; x < w; x++)
        {
            // The highest value is 30 * 8 = 240, so the ramp never wraps. All rows are equal,
            // which makes the later check at row 3 independent of the order in which they are
            // stored.
            row[3 * x] = (BYTE)(x * 8);   // Y
            row[3 * x + 1] = 128;
            row[3 * x + 2] = 128;
        }
        EXPECT_EQ(0u, doc.Quire().SavePageLine(y, row.data(), handle));
    }
    EXPECT_EQ(0u, doc.Quire().FinishSavePageImage(handle, 1));
    CDIB* out = NULL;
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, 0));
    ASSERT_TRUE(out != NULL);
    for (int x = 0; x < w; x++)
        EXPECT_NEAR(x * 8, PixelAt(out, x, 3).g, 4) << x;
    EXPECT_EQ(150u, out->GetXRes());
    delete out;
}

// ---------------------------------------------------------------------------
// Display decoding

TEST(PageImage, DisplayDecodingCalmsChromaEdgesInLightAreasOnly)
{
    Document doc("fringe.quire");
    const int w = 64, h = 16;
    // The right half carries chroma (Pb = Pr = 100, a spread of 56 at the
    // edge); rows 0 to 7 are light (Y 250), rows 8 to 15 dark (Y 100). Only
    // light pixels at the edge (t = (256 - Y) / 2 <= spread) are damped.
    void* handle = doc.Quire().StartSavePageImage(1, w, h, 300, 0, NULL);
    ASSERT_TRUE(handle != NULL);
    std::vector<BYTE> row(3 * w);
    for (int y = 0; y < h; y++)
    {
        // Rows go in stored order: the bottom of the page first.
        BYTE lum = h - 1 - y < 8 ? 250 : 100;
        for (int x = 0; x < w; x++)
        {
            row[3 * x] = lum;
            // The first coloured pixel is 32, the start of a column pair. The edge therefore falls
            // between chroma columns 15 and 16, and no chroma sample mixes both halves.
            row[3 * x + 1] = x < w / 2 ? 128 : 100;
            row[3 * x + 2] = x < w / 2 ? 128 : 100;
        }
        doc.Quire().SavePageLine(y, row.data(), handle);
    }
    ASSERT_EQ(0u, doc.Quire().FinishSavePageImage(handle, 1));
    CPageImageCodec codec(&doc.Quire());
    UINT code = 99;
    CDIB* display = codec.DecodeDisplay(1, &code);
    ASSERT_TRUE(display != NULL);
    EXPECT_EQ(0u, code);
    auto spread = [](const BGR& c) {
        return std::max({c.b, c.g, c.r}) - std::min({c.b, c.g, c.r});
    };
    // Pixel 31 takes chroma column 16 (coloured) and lies on the edge.
    int lightEdge = spread(PixelAt(display, 31, 5)), lightFlat = spread(PixelAt(display, 40, 5));
    // In the dark rows t = (256 - 100) / 2 = 78 is above the spread of 56, so the edge keeps its
    // colour. Pixel 40 has coloured chroma on both sides, so its spread is near 0 and it serves as
    // the undamped reference.
    int darkEdge = spread(PixelAt(display, 31, 11)), darkFlat = spread(PixelAt(display, 40, 11));
    EXPECT_GT(lightFlat, 40);
    // Here t is 3, so the chroma offset of -28 is scaled by 3 / 56 to about -2. The pixel is left
    // almost neutral.
    EXPECT_LT(lightEdge, 12);
    EXPECT_NEAR(darkFlat, darkEdge, 12);
    EXPECT_GT(darkEdge, 40);
    delete display;
}

// The two decodings by their rule, pixel by pixel, from the stored planes:
// the oracle the stripe-by-stripe, threaded decoder is held to.
struct Planes
{
    KITBITMAP y, pb, pr;
};

// Reads the three planes of page 1 and brings each to 8-bit grey, so that one byte is one sample,
// as ReferenceDecoding expects. Stops with false at the first step that fails. On success the
// caller frees the three bitmaps.
bool ReadStoredPlanes(CQuire& q, Planes* p)
{
    CPageImageCodec codec(&q);
    return codec.ReadImageStream(&p->y, 1, "Y.JBG", 0) == 0 &&
           codec.ReadImageStream(&p->pb, 1, "PB.JPG", 0) == 0 &&
           codec.ReadImageStream(&p->pr, 1, "PR.JPG", 0) == 0 && KitGrayScale(&p->y, 8) == 1 &&
           KitGrayScale(&p->pb, 8) == 1 && KitGrayScale(&p->pr, 8) == 1;
}

// Returns the pixels row by row from the top of the picture. The plain rule just repeats each
// chroma sample over its 2 x 2 block. The display rule shifts the chroma lookup by one pixel and
// pulls chroma towards neutral where it changes sharply under a light pixel. It works on whole
// planes without stripes, so that it stays simple enough to check the real decoder against.
std::vector<BGR> ReferenceDecoding(const Planes& p, bool display)
{
    CYPbPrTables tables;
    const int w = p.y.Width, h = p.y.Height, cw = p.pb.Width, ch = p.pb.Height;
    auto at = [](const KITBITMAP& b, int r, int c) { return (int)KitPictureRow(&b, r)[c]; };
    // How far a chroma sample is from neutral, both channels together: Pb = Pr = 100 gives 28 + 28
    // = 56.
    auto mag = [&](int r, int c) { return std::abs(at(p.pb, r, c) - 128) + std::abs(at(p.pr, r, c) - 128); };
    // Repeats the last chroma column at the right border. A 5-pixel row has 2 chroma columns, so
    // pixel 4 asks for column 2 and gets column 1.
    auto clampC = [&](int c) { return c < cw ? c : cw - 1; };
    // Kept outside the row loop on purpose. It is recomputed on row 0 and on odd rows only, and an
    // even row from 2 on uses the spreads of the odd row above it. Computing it afresh on each row
    // would be a different rule.
    std::vector<int> range(w, 0);
    std::vector<BGR> out;
    for (int r = 0; r < h; r++)
    {
        const int k = r / 2 < ch ? r / 2 : ch - 1;
        // Row 0 compares only two neighbouring samples of its own chroma row, those at j / 2 - 1
        // and j / 2. Pixels 0 and 1 have no left neighbour and get a spread of 0.
        if (display && r == 0)
            for (int j = 0; j < w; j++)
                range[j] = j / 2 == 0 ? 0 : std::abs(mag(k, clampC(j / 2 - 1)) - mag(k, clampC(j / 2)));
        else if (display && (r & 1))
        {
            // An odd row also looks at the chroma row below, so picture row 3 combines chroma rows
            // 1 and 2. At the bottom of the page, where there is no such row, it takes the one
            // above instead.
            int k2 = (r + 1) / 2;
            if (k2 >= ch)
                k2 = r / 2 - 1;
            // False when the page has a single chroma row. With two picture rows, row 1 asks for
            // chroma row 1, falls back to -1, and is left with the two samples of row 0.
            const bool second = k2 >= 0 && k2 < ch && k2 != k;
            for (int j = 0; j < w; j++)
            {
                int c0 = clampC(j / 2), c1 = clampC(j / 2 + 1);
                std::vector<int> m = {mag(k, c0), mag(k, c1)};
                if (second)
                    m.insert(m.end(), {mag(k2, c0), mag(k2, c1)});
                range[j] = *std::max_element(m.begin(), m.end()) - *std::min_element(m.begin(), m.end());
            }
        }
        for (int j = 0; j < w; j++)
        {
            // The display rule rounds up and the plain rule down, so pixel 31 takes chroma column
            // 16 for display and 15 for plain.
            int c = clampC(display ? (j + 1) / 2 : j / 2);
            int Y = at(p.y, r, j), vb = at(p.pb, k, c), vr = at(p.pr, k, c);
            // The first test ignores small variations and also keeps the divisor above zero. The
            // second makes t / range at most 1, so chroma can only shrink towards 128 and the
            // casts to BYTE below stay in range. At Y = 255, t is 0 and the pixel becomes fully
            // neutral.
            if (display && range[j] > 20 && ((256 - Y) >> 1) <= range[j])
            {
                int t = (256 - Y) >> 1;
                // With vb = 100, t = 3 and a spread of 56, MulDiv rounds -28 * 3 / 56 = -1.5 to -2
                // and the result is 126.
                vb = MulDiv(vb - 128, t, range[j]) + 128;
                vr = MulDiv(vr - 128, t, range[j]) + 128;
            }
            BYTE bgr[3];
            CYPbPrTables::ToBGR((BYTE)Y, (BYTE)vb, (BYTE)vr, bgr);
            out.push_back(BGR{bgr[0], bgr[1], bgr[2]});
        }
    }
    return out;
}

TEST(PageImage, DecodingsFollowTheirRuleAtEverySizeAndThreadCount)
{
    // Odd sizes, one chroma row, and pages of several stripes; the colour
    // has hard edges in light and dark areas, so the attenuation works.
    const struct { int w, h; } sizes[] = {{2, 1}, {5, 2}, {37, 23}, {81, 130}, {300, 257}};
    for (const auto& size : sizes)
    {
        Document doc("rule.quire");
        CDIB* page = MakeDIB(size.w, size.h, 300, [](int x, int y) {
            unsigned v = (unsigned)(x * 2654435761u ^ y * 40503u);
            // Light rows from 170 to 255: their (256 - Y) / 2 meets the
            // spreads at the colour edges, the attenuation's boundary.
            BYTE light = (BYTE)((y / 4) % 2 ? 170 + (x * 7 + y) % 86 : 60 + (v >> 8) % 60);
            // Coloured blocks are 3 columns by 5 rows. Neither divides evenly into the 2 x 2
            // chroma blocks, so the edges fall on odd and even positions alike.
            return (x / 3 + y / 5) % 3 == 0 ? BGR{light, (BYTE)(light / 2), 30}
                                            : BGR{light, light, light};
        });
        ASSERT_EQ(0u, doc.Quire().SaveDIB(1, page));
        delete page;
        Planes planes = {};
        ASSERT_TRUE(ReadStoredPlanes(doc.Quire(), &planes));
        // The decoder must give identical pixels with one thread and with the setting 0, which is
        // also the value put back once the loop is done.
        for (int threads : {1, 0})
        {
            KitSetThreadCount(threads);
            CPageImageCodec codec(&doc.Quire());
            for (bool display : {true, false})
            {
                UINT code = 99;
                CDIB* got = display ? codec.DecodeDisplay(1, &code) : codec.DecodePlain(1);
                ASSERT_TRUE(got != NULL) << size.w << " x " << size.h;
                std::vector<BGR> want = ReferenceDecoding(planes, display);
                ASSERT_EQ(size.w, got->GetWidth());
                ASSERT_EQ(size.h, got->GetHeight());
                int diff = 0;
                for (int y = 0; y < size.h; y++)
                    for (int x = 0; x < size.w; x++)
                    {
                        BGR a = PixelAt(got, x, y), b = want[(size_t)y * size.w + x];
                        diff += a.b != b.b || a.g != b.g || a.r != b.r;
                    }
                // The match has to be exact. Both sides start from the same stored planes, so
                // coding losses cannot account for a difference.
                EXPECT_EQ(0, diff) << size.w << " x " << size.h << (display ? " display" : " plain")
                                   << ", threads " << threads;
                delete got;
            }
        }
        // The thread count is a setting of the library, not of the codec object, so it would
        // otherwise carry over into the tests that follow.
        KitSetThreadCount(0);
        KitFreeBitmap(&planes.y);
        KitFreeBitmap(&planes.pb);
        KitFreeBitmap(&planes.pr);
    }
}

// SaveDIB codes the luminance beside the rest of its work: the streams are
// the ones the writer makes from the same rows one by one.
TEST(PageImage, SaveDIBStoresWhatTheRowWriterStores)
{
    CDIB* page = MakeDIB(203, 290, 300, [](int x, int y) {
        return BGR{(BYTE)(x * 5 + y), (BYTE)(y * 3), (BYTE)((x ^ y) & 0xF0)};
    });
    Document a("whole.quire"), b("rows.quire");
    ASSERT_EQ(0u, a.Quire().SaveDIB(1, page));
    {
        CPageImageCodec codec(&b.Quire());
        CPageImageWriter* w = codec.StartSave(1, 203, 290, 300, 24, NULL, PAGEIMAGE_BGR, NULL);
        ASSERT_TRUE(w != NULL);
        // SaveLine and GetLine count rows from the same end, the bottom of the picture, so y is
        // passed to both without a flip.
        for (int y = 0; y < 290; y++)
            codec.SaveLine(y, (BYTE*)page->GetLine(y), w);
        // The writer is not touched again after FinishSave; only tests that stop before it delete
        // the writer themselves.
        ASSERT_EQ(0u, codec.FinishSave(w));
    }
    delete page;
    for (const char* name : {"Y.JBG", "PB.JPG", "PR.JPG", "THUMBNAIL.JPG", "SIGNATURE.JPG"})
    {
        std::string sa = a.GetStream(1, name), sb = b.GetStream(1, name);
        // Two missing streams would compare equal, so each one must also be shown to hold data.
        EXPECT_FALSE(sa.empty()) << name;
        EXPECT_TRUE(sa == sb) << name;
    }
}

// GetPageDIB's block: header, rows of the padded stride, nothing else; the
// handle is handed out only with the whole page in it.
TEST(PageImage, PageHandleIsThePlainDecodingWithPaddedRows)
{
    Document doc("handle.quire", 2);
    CDIB* page = MakeDIB(81, 37, 300, [](int x, int y) { return BGR{(BYTE)(x * 3), (BYTE)(y * 7), 200}; });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, page));
    delete page;
    HGLOBAL h = NULL;
    ASSERT_EQ(0u, doc.Quire().GetPageHandle(1, &h));
    ASSERT_TRUE(h != NULL);
    // 81 * 3 = 243 bytes rounded up to a multiple of four gives 244.
    const DWORD stride = (81 * 3 + 3) & ~3u;
    // GlobalAlloc may round a block up, so its size is only a lower bound on what was asked for.
    ASSERT_GE(GlobalSize(h), 40 + stride * 37);
    const BYTE* p = (const BYTE*)GlobalLock(h);
    const BITMAPINFOHEADER* bih = (const BITMAPINFOHEADER*)p;
    EXPECT_EQ(40u, bih->biSize);
    EXPECT_EQ(24, bih->biBitCount);
    EXPECT_EQ(stride * 37, bih->biSizeImage);
    EXPECT_EQ(300u, CDIB::GetXRes(const_cast<BITMAPINFOHEADER*>(bih)));
    CPageImageCodec codec(&doc.Quire());
    CDIB* plain = codec.DecodePlain(1);
    ASSERT_TRUE(plain != NULL);
    // A 24-bit bitmap has no palette here, so the pixels start right behind the 40-byte header.
    // Only the 243 picture bytes of each row are compared; the padding byte is left out.
    for (int y = 0; y < 37; y++)
        EXPECT_EQ(0, std::memcmp(p + 40 + y * stride, plain->GetLine(y), 81 * 3)) << "row " << y;
    GlobalUnlock(h);
    GlobalFree(h);
    delete plain;

    // Page 2 has no image: a code and no handle.
    h = (HGLOBAL)this;
    // The handle holds a meaningless nonzero value on entry, so a null afterwards shows that the
    // failing call cleared it.
    EXPECT_NE(0u, doc.Quire().GetPageHandle(2, &h));
    EXPECT_TRUE(h == NULL);
}

// ---------------------------------------------------------------------------
// Thumbnails

struct DcHolder
{
    HDC screen;
    CDC dc;
    // Attaches the screen's device context to an MFC object for the calls that take a CDC.
    DcHolder() : screen(GetDC(NULL)) { dc.Attach(screen); }
    ~DcHolder()
    {
        // Detach has to come first. The CDC destructor deletes a context it still holds, but one
        // obtained from GetDC must go back through ReleaseDC.
        dc.Detach();
        ReleaseDC(NULL, screen);
    }
};

// Pixel (x, y from the top) of a device bitmap, read as 24 bits.
std::vector<BGR> ReadDDB(CDC& dc, CBitmap* bitmap, int w, int h)
{
    std::vector<BYTE> bits((size_t)((w * 3 + 3) & ~3) * h);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = 40;
    bi.bmiHeader.biWidth = w;
    // A negative height asks GetDIBits for top-down rows, so the buffer index runs from the top of
    // the picture without a flip.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    GetDIBits(dc.GetSafeHdc(), (HBITMAP)bitmap->GetSafeHandle(), 0, h, bits.data(), &bi,
              DIB_RGB_COLORS);
    std::vector<BGR> out;
    for (int y = 0; y < h; y++)
        for (int x = 0; x < w; x++)
        {
            const BYTE* p = bits.data() + (size_t)y * ((w * 3 + 3) & ~3) + 3 * x;
            out.push_back(BGR{p[0], p[1], p[2]});
        }
    return out;
}

TEST(Thumbnail, StoredThumbnailAndItsCentredCanvas)
{
    Document doc("thumb.quire");
    // 240 x 360 at 24 dpi: f = 4, a thumbnail of 60 x 90.
    CDIB* src = MakeDIB(240, 360, 24, [](int, int) { return BGR{30, 160, 230}; });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    delete src;

    HGLOBAL h = (HGLOBAL)1;
    ASSERT_EQ(0u, doc.Quire().GetThumbnailHDIB(&h, 1));
    ASSERT_TRUE(h != NULL);
    CDIB thumb((void*)h);
    EXPECT_EQ(60, thumb.GetWidth());
    EXPECT_EQ(90, thumb.GetHeight());
    GlobalFree(h);

    DcHolder dc;
    CBitmap* bitmap = doc.Quire().GetThumbnail(&dc.dc, 1);
    ASSERT_TRUE(bitmap != NULL);
    std::vector<BGR> px = ReadDDB(dc.dc, bitmap, 100, 100);
    auto at = [&](int x, int y) { return px[(size_t)y * 100 + x]; };
    // Offset ((100 - 60) / 2, (100 - 90) / 2) = (20, 5), black around.
    EXPECT_EQ(0, at(19, 50).r);
    // Each border is pinned by one pixel inside and one outside. Columns 20 to 79 are the 60 of
    // the thumbnail and rows 5 to 94 its 90. The tolerance of 12 leaves room for JPEG losses,
    // while the surrounding canvas must be exactly 0.
    EXPECT_NEAR(230, at(20, 50).r, 12);
    EXPECT_NEAR(230, at(79, 50).r, 12);
    EXPECT_EQ(0, at(80, 50).r);
    EXPECT_EQ(0, at(50, 4).r);
    EXPECT_NEAR(230, at(50, 5).r, 12);
    EXPECT_NEAR(230, at(50, 94).r, 12);
    EXPECT_EQ(0, at(50, 95).r);
    delete bitmap;

    // A page without a thumbnail: the handle is cleared all the same.
    Document empty("nothumb.quire");
    h = (HGLOBAL)1;
    EXPECT_NE(0u, empty.Quire().GetThumbnailHDIB(&h, 1));
    EXPECT_TRUE(h == NULL);
    EXPECT_TRUE(empty.Quire().GetThumbnail(&dc.dc, 1) == NULL);
}

TEST(Thumbnail, HundredAndOneRowsAreClippedToTheCanvas)
{
    // 500 x 1005 at 120 dpi: f = 10, 50 columns and 101 rows. The picture's
    // top five rows are red and fall into the 101st row, which is cut off.
    CDIB* src = MakeDIB(500, 1005, 120, [](int, int y) {
        return y < 5 ? BGR{0, 0, 255} : BGR{255, 0, 0};
    });
    HGLOBAL h = CQuire::CreateThumbnailHDIB(src, NULL);
    ASSERT_TRUE(h != NULL);
    CDIB canvas((void*)h);
    GlobalFree(h);
    ASSERT_EQ(100, canvas.GetWidth());
    ASSERT_EQ(100, canvas.GetHeight());
    // The resolution is divided like the size: 120 / 10 = 12.
    EXPECT_EQ(12u, canvas.GetXRes());
    int red = 0, blue = 0;
    // The 50 columns are centred on the 100-wide canvas, so they run from 25 to 74. Each of their
    // 5000 pixels must be blue and not one red.
    for (int y = 0; y < 100; y++)
        for (int x = 25; x < 75; x++)
        {
            BGR c = PixelAt(&canvas, x, y);
            red += c.r > 128;
            blue += c.b > 128;
        }
    EXPECT_EQ(0, red);
    EXPECT_EQ(50 * 100, blue);
    EXPECT_EQ(0, PixelAt(&canvas, 24, 50).b);
    EXPECT_EQ(0, PixelAt(&canvas, 75, 50).b);

    // The same page stored: its 101-row thumbnail lands on the canvas clipped.
    Document doc("thumb101.quire");
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    HGLOBAL stored = NULL;
    ASSERT_EQ(0u, doc.Quire().GetThumbnailHDIB(&stored, 1));
    CDIB st((void*)stored);
    GlobalFree(stored);
    // The stored thumbnail keeps all 101 rows; the limit of 100 belongs to the canvas alone.
    EXPECT_EQ(101, st.GetHeight());
    DcHolder dc;
    // Clipping works from the other end here. CreateThumbnailHDIB lost the red top row above,
    // whereas GetThumbnail keeps it and drops the bottom one.
    CBitmap* bitmap = doc.Quire().GetThumbnail(&dc.dc, 1);
    ASSERT_TRUE(bitmap != NULL);
    std::vector<BGR> px = ReadDDB(dc.dc, bitmap, 100, 100);
    // Placed from the top: the thumbnail's top row (the red one) is on the
    // canvas, its 101st row is not.
    EXPECT_GT(px[0 * 100 + 50].r, px[0 * 100 + 50].b);
    EXPECT_GT(px[99 * 100 + 50].b, 128);
    EXPECT_LT(px[99 * 100 + 50].r, 64);
    delete bitmap;
    delete src;
}

TEST(Thumbnail, AreasAreClippedAndOnlyColourBitmapsQualify)
{
    CDIB* src = MakeDIB(240, 120, 120, [](int x, int) {
        return x < 120 ? BGR{0, 0, 200} : BGR{200, 0, 0};
    });
    HGLOBAL whole = CQuire::CreateThumbnailHDIB(src, NULL);
    // In 1/1440 inch at 120 dpi: 12 units per pixel. Far outside the bitmap.
    CRect outside(-12000, -12000, 24 * 12 * 100, 24 * 12 * 100);
    // An area reaching past the bitmap on all sides must be cut down to it, giving the same block
    // byte for byte as passing no area at all.
    HGLOBAL clipped = CQuire::CreateThumbnailHDIB(src, &outside);
    ASSERT_TRUE(whole != NULL);
    ASSERT_TRUE(clipped != NULL);
    ASSERT_EQ(GlobalSize(whole), GlobalSize(clipped));
    EXPECT_EQ(0, std::memcmp(GlobalLock(whole), GlobalLock(clipped), GlobalSize(whole)));
    GlobalUnlock(whole);
    GlobalUnlock(clipped);
    GlobalFree(whole);
    GlobalFree(clipped);

    // The right half only: blue all over the thumbnail.
    CRect right(120 * 12, 0, 240 * 12, 120 * 12);
    // The area starts at pixel 120, where the picture turns from red to blue. An area wrongly
    // taken as pixels would not select this half.
    HGLOBAL half = CQuire::CreateThumbnailHDIB(src, &right);
    ASSERT_TRUE(half != NULL);
    CDIB canvas((void*)half);
    GlobalFree(half);
    // f = 10: 12 x 12 thumbnail at (44, 44).
    EXPECT_GT(PixelAt(&canvas, 45, 50).b, 150);
    // Column 55 is the last of the twelve from 44 to 55, and column 43 is the last black one
    // before them.
    EXPECT_GT(PixelAt(&canvas, 55, 50).b, 150);
    EXPECT_EQ(0, PixelAt(&canvas, 43, 50).b);

    DcHolder dc;
    CBitmap* ddb = CQuire::CreateThumbnailDDB(&dc.dc, src, NULL);
    ASSERT_TRUE(ddb != NULL);
    delete ddb;

    // An 8-bit source is turned down by both functions with NULL, even though its size would do.
    CDIB grey(40, 40, 8);
    EXPECT_TRUE(CQuire::CreateThumbnailHDIB(&grey, NULL) == NULL);
    EXPECT_TRUE(CQuire::CreateThumbnailDDB(&dc.dc, &grey, NULL) == NULL);
    delete src;
}

// ---------------------------------------------------------------------------
// Export

TEST(Export, TiffOfTheDecodedPage)
{
    Document doc("tiff.quire");
    CDIB* src = MakeDIB(50, 40, 300, [](int x, int y) {
        BYTE v = (BYTE)(x * 5 + y);
        return BGR{v, v, v};
    });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    delete src;
    const char* path = "export.tif";
    // Removes a leftover from an earlier run, so that a file found later was written by this test.
    DeleteFileA(path);
    // A requested resolution changes only the label of the file: at 200 dpi the page is still 50 x
    // 40 pixels. A resolution of 0 keeps the page's 300, and a depth of 0 gives 24 bits.
    struct Case { int dpi, bpp, adjust, expectBpp, expectDpi; } cases[] = {
        {200, 8, 0, 8, 200}, {0, 24, 0, 24, 300}, {0, 0, 1, 24, 300}, {0, 1, 0, 1, 300}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.bpp << " bits, adjust " << c.adjust);
        ASSERT_EQ(0u, doc.Quire().GetTIFF(1, c.dpi, c.bpp, path, c.adjust));
        KITBITMAP kit;
        // A depth of 0 loads the file as it is, so the expected bits per pixel below are those
        // actually written.
        ASSERT_EQ(KIT_SUCCESS, KitLoadFile(path, &kit, 0, KIT_ORDER_BGRORGRAY, NULL));
        EXPECT_EQ(50, kit.Width);
        EXPECT_EQ(40, kit.Height);
        EXPECT_EQ(c.expectBpp, kit.BitsPerPixel);
        EXPECT_EQ(c.expectDpi, kit.XResolution);
        KitFreeBitmap(&kit);
    }
    DeleteFileA(path);

    // Code 3 stands for a missing path as well as for a page without an image, while 4 means that
    // the file could not be created.
    EXPECT_EQ(3u, doc.Quire().GetTIFF(1, 0, 24, NULL, 0));
    Document empty("notiff.quire");
    EXPECT_EQ(3u, empty.Quire().GetTIFF(1, 0, 24, path, 0));
    EXPECT_EQ(4u, doc.Quire().GetTIFF(1, 0, 24, "no\\such\\folder\\x.tif", 0));
}

TEST(Export, AdjustmentStretchesContrastAboutMidGrey)
{
    Document doc("tiffadj.quire");
    CDIB* src = MakeDIB(16, 16, 300, [](int x, int) {
        // 33 and 222 are themselves stored levels, so saving does not shift them. Any difference
        // between the two files then comes from the adjustment.
        BYTE v = x < 8 ? 33 : 222;
        return BGR{v, v, v};
    });
    ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
    delete src;
    KITBITMAP plain, adjusted;
    ASSERT_EQ(0u, doc.Quire().GetTIFF(1, 0, 8, "plain.tif", 0));
    ASSERT_EQ(0u, doc.Quire().GetTIFF(1, 0, 8, "adjusted.tif", 1));
    ASSERT_EQ(KIT_SUCCESS, KitLoadFile("plain.tif", &plain, 8, KIT_ORDER_GRAY, NULL));
    ASSERT_EQ(KIT_SUCCESS, KitLoadFile("adjusted.tif", &adjusted, 8, KIT_ORDER_GRAY, NULL));
    // Columns 2 and 13 lie well inside the dark and the light half, away from the change at column
    // 8.
    int dark = KitPictureRow(&plain, 8)[2], light = KitPictureRow(&plain, 8)[13];
    EXPECT_LT(KitPictureRow(&adjusted, 8)[2], dark);
    EXPECT_GT(KitPictureRow(&adjusted, 8)[13], light);
    KitFreeBitmap(&plain);
    KitFreeBitmap(&adjusted);
    DeleteFileA("plain.tif");
    DeleteFileA("adjusted.tif");
}

// ---------------------------------------------------------------------------
// Access rules and damaged streams

TEST(PageImage, NoDocumentReadOnlyAndMissingStreams)
{
    CQuire none;
    // Starts as a non-null junk pointer, so that the null seen after the failing call proves it
    // was reset.
    CDIB* out = (CDIB*)1;
    EXPECT_EQ(3u, none.GetDIB(1, &out, 0));
    EXPECT_TRUE(out == NULL);
    EXPECT_EQ(3u, none.GetGrayDIB(1, &out, 0));
    EXPECT_EQ(3u, none.GetPrintDIB(NULL, 1, &out));
    CDIB* src = MakeDIB(8, 8, 300, [](int, int) { return BGR{1, 2, 3}; });
    EXPECT_EQ(3u, none.SaveDIB(1, src));

    // Written once, opened read-only: no save, nothing written.
    {
        Document doc("ro.quire");
        ASSERT_EQ(0u, doc.Quire().SaveDIB(1, src));
        doc.Quire().Close();
        ASSERT_EQ(0u, doc.Quire().Load("ro.quire"));
        doc.MakeReadOnly();
        std::string before = doc.GetStream(1, "Y.JBG");
        CDIB* other = MakeDIB(8, 8, 300, [](int, int) { return BGR{200, 200, 200}; });
        // A read-only document answers 4, unlike the 3 for no document at all. The stream is
        // compared with its earlier content as well, because a code alone would not show that
        // nothing was written.
        EXPECT_EQ(4u, doc.Quire().SaveDIB(1, other));
        EXPECT_EQ(before, doc.GetStream(1, "Y.JBG"));
        delete other;
    }

    // No "Y.JBG" and no "BMP": the plain path says 4, the display path the
    // luminance stream's code (missing stream).
    Document doc("missing.quire");
    EXPECT_EQ(4u, doc.Quire().GetDIB(1, &out, 150));     // no image storage at all
    // Its content does not matter. One stream is enough for the page to have image storage, and
    // from then on the two decoding paths give different codes.
    doc.PutStream(1, "SIGNATURE.JPG", "x");
    EXPECT_EQ(4u, doc.Quire().GetDIB(1, &out, 0));
    EXPECT_EQ(5u, doc.Quire().GetDIB(1, &out, 150));
    EXPECT_EQ(5u, doc.Quire().GetPrintDIB(NULL, 1, &out));
    EXPECT_EQ(4u, doc.Quire().GetGrayDIB(1, &out, 0));
    delete src;
}

TEST(PageImage, FallbackBitmapIsReadFromTheGzipMember)
{
    Document doc("fallback.quire");
    // Blue holds the column and green the row, so one pixel shows both that positions are right
    // and that the values survive exactly. This path has no lossy coding, and the checks below use
    // equality.
    CDIB* src = MakeDIB(9, 7, 96, [](int x, int y) { return BGR{(BYTE)x, (BYTE)y, 77}; });
    {
        IStream* s = doc.Quire().GetImageStream(
            1, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE, "BMP");
        ASSERT_TRUE(s != NULL);
        CCompressFile file(s, CCompressFile::ModeWrite, 9);
        ASSERT_TRUE(src->SaveImage(file));
        // The file lets go of the stream before the stream itself is released; the other way round
        // it would still hold a released pointer.
        file.Detach();
        s->Release();
    }
    CDIB* out = NULL;
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, 0));
    ASSERT_TRUE(out != NULL);
    ASSERT_EQ(9, out->GetWidth());
    EXPECT_EQ(77, PixelAt(out, 4, 3).r);
    EXPECT_EQ(4, PixelAt(out, 4, 3).b);
    delete out;

    // Not a bitmap: an empty one, code 0.
    doc.PutStream(1, "BMP", "not gzip at all");
    // Unreadable data still returns 0 and a bitmap object, but one without pixels. A caller has to
    // look at m_lpBits as well as at the code.
    ASSERT_EQ(0u, doc.Quire().GetDIB(1, &out, 0));
    ASSERT_TRUE(out != NULL);
    EXPECT_TRUE(out->m_lpBits == NULL);
    delete out;
    delete src;
}

// Four bytes with the highest first, as the JBIG header stores its sizes: 128 becomes 00 00 00 80.
std::string Be32(DWORD v)
{
    std::string s(4, '\0');
    for (int i = 0; i < 4; i++)
        s[i] = (char)(v >> (24 - 8 * i));
    return s;
}

// A T.82 header: one layer, planes, width, height, 128-row stripes.
std::string JbigHeader(DWORD w, DWORD h, int planes)
{
    // Builds 20 bytes in all, the same length to which the "header only" case cuts a real stream.
    // The sizes are written without any check, so a test can claim dimensions that no data backs.
    std::string s;
    s += '\0';
    s += '\0';
    s += (char)planes;
    s += '\0';
    s += Be32(w) + Be32(h) + Be32(128);
    s += (char)8;
    s += '\0';
    s += (char)3;
    s += (char)8;
    return s;
}

TEST(PageImage, DamagedStreamsGiveCodesNotCrashes)
{
    Document good("good.quire");
    CDIB* src = MakeDIB(40, 30, 300, [](int x, int y) { return BGR{(BYTE)(x * 6), 90, (BYTE)(y * 8)}; });
    ASSERT_EQ(0u, good.Quire().SaveDIB(1, src));
    delete src;
    const std::string y = good.GetStream(1, "Y.JBG");
    const std::string pb = good.GetStream(1, "PB.JPG");
    const std::string pr = good.GetStream(1, "PR.JPG");
    // Makes sure the cuts below really shorten the streams and leave a 20-byte header with its
    // data missing.
    ASSERT_GT(y.size(), 30u);
    ASSERT_GT(pb.size(), 100u);

    // Each case damages one stream and leaves the others intact, so the codes can be traced to it.
    // The grey decoding needs only the luminance and therefore still succeeds with broken chroma.
    // The colour decodings fail either way and, finding no "BMP" to fall back on, give 4.
    struct Case
    {
        const char* what;
        std::string y, pb, pr;
        bool dropPr;
        UINT display;    // GetDIB at 150 dpi: the luminance's code, or the fallback's 4
        UINT grey;
    } cases[] = {
        {"empty luminance", "", pb, pr, false, 4, 4},
        {"truncated luminance", y.substr(0, y.size() / 2), pb, pr, false, 4, 4},
        {"header only", y.substr(0, 20), pb, pr, false, 4, 4},
        {"garbage luminance", std::string(500, '\x5A'), pb, pr, false, 4, 4},
        {"absurd size", JbigHeader(65535, 65535, 5) + std::string(64, '\0'), pb, pr, false, 4, 4},
        {"huge claim, no data", JbigHeader(60000, 60000, 1) + "\xFF\x02", pb, pr, false, 4, 4},
        {"truncated chroma", y, pb.substr(0, pb.size() / 2), pr, false, 4, 0},
        {"garbage chroma", y, pb, std::string(300, '\xFF'), false, 4, 0},
        {"empty chroma", y, "", pr, false, 4, 0},
        {"missing chroma", y, pb, pr, true, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Document doc("damaged.quire");
        doc.PutStream(1, "Y.JBG", c.y);
        doc.PutStream(1, "PB.JPG", c.pb);
        if (!c.dropPr)
            doc.PutStream(1, "PR.JPG", c.pr);
        CDIB* out = (CDIB*)1;
        EXPECT_EQ(c.display, doc.Quire().GetDIB(1, &out, 150));
        EXPECT_TRUE(out == NULL);
        EXPECT_EQ(c.display, doc.Quire().GetDIB(1, &out, 0));
        UINT code = 99;
        CPageImageCodec codec(&doc.Quire());
        CDIB* d = codec.DecodeDisplay(1, &code);
        EXPECT_TRUE(d == NULL);
        // A null bitmap with code 0 means that the luminance decoded and the chroma did not.
        // Callers of DecodeDisplay must test the pointer, since the code on its own does not say
        // that there is a picture.
        EXPECT_EQ(c.grey == 0 ? 0u : 4u, code);
        EXPECT_EQ(c.grey, doc.Quire().GetGrayDIB(1, &out, 0));
        // Only the cases with intact luminance leave a grey bitmap here to be deleted.
        if (out != NULL)
            delete out;
    }
}

} // namespace
