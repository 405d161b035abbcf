/*
 * Exercises the kit's bitmap record, colour conversions, packed-DIB parser and file load and save,
 * and checks the results down to single bytes. The tests build bitmaps through a wrapper that
 * zeroes the record first and frees it at scope end, so an early return from an ASSERT still
 * releases the pixels. File tests usually put a memory stream behind the kit's file callbacks for
 * as long as a Redirect object lives, then inspect or damage the bytes it collected. Parser tests
 * build their input by hand and call KitParseDIB first, because KitCopyDIB needs the info it fills
 * in, including the block size to allocate. Codecs registered by two of the tests show how the kit
 * picks a reader and what it does when one throws.
 */
#include "kitcodec.h"
#include "kit_memstream.h"

#include <gtest/gtest.h>

#include <new>

#include <cstring>
#include <string>
#include <vector>

namespace {

// Owns one kit bitmap for the length of a scope. It adds no members to KITBITMAP, so its address
// can be passed wherever the kit wants a record.
struct Bitmap : KITBITMAP {
    // The destructor runs even when creation was refused or never tried, so the record must hold
    // zeros rather than stack leftovers by then.
    Bitmap() { std::memset(static_cast<KITBITMAP*>(this), 0, sizeof(KITBITMAP)); }
    ~Bitmap() { KitFreeBitmap(this); }
    // A copy would hold the same Data pointer, and both destructors would free it.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

// A growable in-memory "stream" behind the redirection callbacks.

void FillPattern(KITBITMAP* b)
{
    // Fills whole rows, padding included, with values that differ between neighbouring rows and
    // bytes, so a swapped row or shifted byte shows up. Row 1, byte 2 gets 31 + 14 = 45; larger
    // sums wrap at 256.
    for (int y = 0; y < b->Height; ++y) {
        BYTE* row = KitRowPointer(b, y);
        for (int i = 0; i < b->BytesPerLine; ++i)
            row[i] = (BYTE)(y * 31 + i * 7);
    }
}

TEST(KitBitmap, CreateRecordAndRows)
{
    Bitmap b;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, 10, 3, 24, KIT_ORDER_BGR,
                                           nullptr, KIT_ROWS_BOTTOMUP, nullptr, 0));
    EXPECT_EQ(10, b.Width);
    EXPECT_EQ(3, b.Height);
    EXPECT_EQ(24, b.BitsPerPixel);
    // 10 pixels of 24 bits are 30 bytes, rounded up to a multiple of four: 32. Three such rows
    // make the 96 bytes of Size.
    EXPECT_EQ(32, b.BytesPerLine);
    EXPECT_EQ(96u, b.Size);
    BYTE row[32];
    for (int i = 0; i < 32; ++i)
        row[i] = (BYTE)i;
    EXPECT_EQ(32, KitPutRow(&b, row, 2, sizeof(row)));
    EXPECT_EQ(row[5], KitPictureRow(&b, 0)[5]);   // bottom-up: row 2 is the top
    BYTE back[40] = {};
    // The buffer is 40 bytes long, but the result is the number of bytes in the row, 32.
    EXPECT_EQ(32, KitGetRow(&b, back, 2, sizeof(back)));
    EXPECT_EQ(0, std::memcmp(row, back, 32));
    // Rows run from 0 to 2, so 3 and -1 are the nearest indices outside; both must give a negative
    // code instead of a count.
    EXPECT_LT(KitPutRow(&b, row, 3, sizeof(row)), 0);
    EXPECT_LT(KitGetRow(&b, back, -1, sizeof(back)), 0);

    Bitmap grey;
    // A depth of 0 asks for an 8-bit grey bitmap. It overrides the BGR order passed in, and the
    // palette becomes a ramp in which entry 200 has level 200.
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&grey, 1, 5, 5, 0, KIT_ORDER_BGR, nullptr,
                                           KIT_ROWS_TOPDOWN, nullptr, 0));
    EXPECT_EQ(8, grey.BitsPerPixel);
    EXPECT_EQ(KIT_ORDER_GRAY, grey.ColorOrder);
    EXPECT_EQ(200, grey.Palette[200].rgbGreen);
}

TEST(KitBitmap, CreateRefusesBadArguments)
{
    // The refusals come in two kinds: arguments that make no sense, and sizes that are too large.
    // 60000 x 60000 passes the limit on a side, but its rows of 240000 bytes add up to 14.4
    // billion, which a 32-bit size cannot hold.
    struct Case { int w, h, bpp, order; int rc; } cases[] = {
        {0, 5, 8, KIT_ROWS_TOPDOWN, KIT_ERR_INVALID},
        {5, -5, 8, KIT_ROWS_TOPDOWN, KIT_ERR_INVALID},
        {5, 5, 12, KIT_ROWS_TOPDOWN, KIT_ERR_INVALID},
        {5, 5, 8, 1, KIT_ERR_INVALID},
        {70000, 5, 8, KIT_ROWS_TOPDOWN, KIT_ERR_TOOBIG},
        {60000, 60000, 32, KIT_ROWS_TOPDOWN, KIT_ERR_TOOBIG},
    };
    for (const Case& c : cases) {
        Bitmap b;
        EXPECT_EQ(c.rc, KitCreateBitmap(&b, 1, c.w, c.h, c.bpp, KIT_ORDER_BGR, nullptr, c.order,
                                        nullptr, 0))
            << c.w << "x" << c.h << "x" << c.bpp;
        EXPECT_EQ(nullptr, b.Data);
    }
}

TEST(KitColor, ColorResTakesNearestEntryOfCallersPalette)
{
    // Converts in place to 5 bits with a caller's palette, reads the packed pixels back by hand,
    // then returns to 24 bits.
    Bitmap b;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 4, 1, 24, KIT_ORDER_BGR, nullptr,
                                           KIT_ROWS_TOPDOWN, nullptr, 0));
    const BYTE px[12] = {0, 0, 0, 130, 130, 130, 250, 250, 250, 10, 10, 200};
    std::memcpy(b.Data, px, sizeof(px));
    b.XResolution = 300;
    // 32 grey levels in Gray-code order, as page luminance uses.
    RGBQUAD pal[32];
    for (int i = 0; i < 32; ++i) {
        // Gray code visits the numbers 0 to 31 once each but out of order (i = 2 gives 3, i = 31
        // gives 16). Brightness therefore does not rise with the index, and a search that assumed
        // a sorted palette would pick wrong entries.
        int g = i ^ (i >> 1);
        // Scales 0..31 to 0..255, with 15 added to round to nearest. Level 16 gives 4095 / 31 =
        // 132 and level 30 gives 7665 / 31 = 247, the values expected below for the pixels 130 and
        // 250.
        BYTE v = (BYTE)((255 * g + 15) / 31);
        pal[i] = {v, v, v, 0};
    }
    ASSERT_EQ(KIT_SUCCESS, KitColorRes(&b, &b, 5, KIT_CRF_USERPALETTE, pal, nullptr, 32,
                                       nullptr, nullptr));
    EXPECT_EQ(5, b.BitsPerPixel);
    EXPECT_EQ(32, b.Colors);
    // The conversion replaces the pixels of the same record, yet the resolution set before it has
    // to survive.
    EXPECT_EQ(300, b.XResolution);
    const BYTE* row = KitRowPointer(&b, 0);
    auto level = [&](int x) {
        // Five-bit pixels are packed from the high bit down and can straddle two bytes, so a
        // 16-bit window is read and shifted. Pixel 1 starts at bit 5, giving a shift of 6; pixel 2
        // starts at bit 10, which is bit 2 of byte 1, giving a shift of 9. The mask then drops the
        // pixels to the left.
        unsigned bit = x * 5, v = ((row[bit / 8] << 8) | row[bit / 8 + 1]) >> (11 - bit % 8);
        return pal[v & 31].rgbRed;
    };
    EXPECT_EQ(0, level(0));
    EXPECT_EQ(132, level(1));
    EXPECT_EQ(247, level(2));
    // Back to 24 bits gives the palette colours.
    ASSERT_EQ(KIT_SUCCESS, KitColorRes(&b, &b, 24, 0, nullptr, nullptr, 0, nullptr, nullptr));
    // Byte 3 is the blue of the second pixel. It holds the palette's 132, not the original 130.
    EXPECT_EQ(132, KitRowPointer(&b, 0)[3]);

    Bitmap c;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&c, 1, 4, 1, 24, KIT_ORDER_BGR, nullptr,
                                           KIT_ROWS_TOPDOWN, nullptr, 0));
    // A palette passed without the flag that announces it is refused, and so are 32 colours for 4
    // bits, which can index only 16. The depth check afterwards shows that a refused call leaves
    // the bitmap as it was.
    EXPECT_EQ(KIT_ERR_INVALID, KitColorRes(&c, &c, 4, 0, pal, nullptr, 16, nullptr, nullptr));
    EXPECT_EQ(KIT_ERR_INVALID,
              KitColorRes(&c, &c, 4, KIT_CRF_USERPALETTE, pal, nullptr, 32, nullptr, nullptr));
    EXPECT_EQ(24, c.BitsPerPixel);
}

TEST(KitColor, GrayScaleTakesLevelOfEachColour)
{
    Bitmap b;
    // RGBQUAD lists blue, green, red, so the first entry is pure red and the second white.
    RGBQUAD pal[2] = {{0, 0, 255, 0}, {255, 255, 255, 0}};
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 9, 2, 1, KIT_ORDER_BGR, pal,
                                           KIT_ROWS_BOTTOMUP, nullptr, 0));
    KitRowPointer(&b, 0)[0] = 0x80;   // first pixel white, rest red
    ASSERT_EQ(KIT_SUCCESS, KitGrayScale(&b, 8));
    EXPECT_EQ(8, b.BitsPerPixel);
    EXPECT_EQ(KIT_ORDER_GRAY, b.ColorOrder);
    EXPECT_EQ(KIT_ROWS_BOTTOMUP, b.RowOrder);
    EXPECT_EQ(255, KitRowPointer(&b, 0)[0]);
    // Red at full strength has a luminance of 0.299 * 255 = 76.2. Taking the palette index or a
    // plain average (85) would fail here.
    EXPECT_EQ(76, KitRowPointer(&b, 0)[1]);
    EXPECT_EQ(KIT_ERR_DEPTH, KitGrayScale(&b, 4));
}

TEST(KitColor, ChannelMapBrightnessContrast)
{
    Bitmap b;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 2, 1, 24, KIT_ORDER_BGR, nullptr,
                                           KIT_ROWS_TOPDOWN, nullptr, 0));
    BYTE* p = b.Data;
    const BYTE px[6] = {10, 100, 200, 128, 128, 128};
    std::memcpy(p, px, 6);
    BYTE inv[256];
    for (int i = 0; i < 256; ++i)
        inv[i] = (BYTE)(255 - i);
    // In BGR order red is the third byte, so 200 becomes 55 while blue and green keep their
    // values.
    ASSERT_EQ(KIT_SUCCESS, KitChannelMap(&b, inv, KIT_CHANNEL_RED));
    EXPECT_EQ(10, p[0]);
    EXPECT_EQ(100, p[1]);
    EXPECT_EQ(55, p[2]);
    EXPECT_EQ(KIT_ERR_INVALID, KitChannelMap(&b, inv, 4));

    // Each call changes the pixels in place, so the original bytes are put back before the next
    // group of checks.
    std::memcpy(p, px, 6);
    ASSERT_EQ(KIT_SUCCESS, KitBrightness(&b, 0));
    EXPECT_EQ(0, std::memcmp(p, px, 6));
    ASSERT_EQ(KIT_SUCCESS, KitBrightness(&b, 300));
    EXPECT_GT(p[0], 10);
    // 200 must stop at 255 instead of wrapping round to a dark value.
    EXPECT_EQ(255, p[2]);
    EXPECT_EQ(KIT_ERR_INVALID, KitBrightness(&b, 1001));

    std::memcpy(p, px, 6);
    ASSERT_EQ(KIT_SUCCESS, KitContrast(&b, 0));
    EXPECT_EQ(0, std::memcmp(p, px, 6));
    ASSERT_EQ(KIT_SUCCESS, KitContrast(&b, 500));
    // Raising contrast moves values away from the middle: 10 may only stay or fall, and 200 must
    // rise.
    EXPECT_LT(p[0], 10 + 1);
    EXPECT_GT(p[2], 200);
    // The lowest contrast is still a valid argument and folds every level onto the midpoint, 128.
    ASSERT_EQ(KIT_SUCCESS, KitContrast(&b, -1000));
    EXPECT_EQ(128, p[0]);
    EXPECT_EQ(128, p[2]);
}

TEST(KitHandle, RoundTripKeepsPixelsPaletteAndResolution)
{
    // A width of 13 makes rows at 1 and 4 bits end inside a byte, and the depths cover both
    // palette and direct colour layouts.
    for (int bpp : {1, 4, 8, 16, 24, 32}) {
        Bitmap b;
        ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 13, 5, bpp, KIT_ORDER_BGR, nullptr,
                                               KIT_ROWS_TOPDOWN, nullptr, 0));
        FillPattern(&b);
        b.XResolution = 300;
        b.YResolution = 150;
        HGLOBAL h = KitBitmapToHandle(&b);
        ASSERT_NE(nullptr, h);
        auto* bih = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
        EXPECT_EQ(5, bih->biHeight);
        // 300 dots per inch are 300 / 0.0254 = 11811.02 per metre. The stored 11811 converts back
        // to 299.9994, so the 300 expected from the reader depends on rounding, not truncation.
        EXPECT_EQ(11811, bih->biXPelsPerMeter);
        EXPECT_EQ(bpp == 16 || bpp == 32 ? (DWORD)BI_BITFIELDS : (DWORD)BI_RGB, bih->biCompression);
        GlobalUnlock(h);
        Bitmap c;
        ASSERT_EQ(KIT_SUCCESS, KitBitmapFromHandle(&c, h));
        // The caller still owns the handle after the conversion. It is freed before the
        // comparisons, so c must hold its own copy of pixels and palette.
        GlobalFree(h);
        EXPECT_EQ(300, c.XResolution);
        EXPECT_EQ(150, c.YResolution);
        ASSERT_EQ(bpp, c.BitsPerPixel);
        for (int y = 0; y < 5; ++y)
            EXPECT_EQ(0, std::memcmp(KitPictureRow(&b, y), KitPictureRow(&c, y), (13 * bpp + 7) / 8))
                << "bpp " << bpp << " row " << y;
        // The shift yields four bytes for each of the 2^bpp entries, for example 64 bytes at 4
        // bits.
        if (bpp <= 8) {
            EXPECT_EQ(0, std::memcmp(b.Palette, c.Palette, sizeof(RGBQUAD) << bpp));
        }
    }
}

// Builds a packed DIB: header of hs bytes, n colours, then rows.
std::vector<BYTE> PackedDib(int hs, int w, int h, int bpp, DWORD clrUsed, int tableEntries)
{
    // Rows are padded to four bytes, and a negative height, meaning top-down, counts by its
    // absolute value. The colour count in the header and the entries really present are separate
    // arguments, so that tests can make them disagree.
    std::vector<BYTE> v(hs + tableEntries * 4 + ((w * bpp + 31) / 32) * 4 * std::abs(h));
    BITMAPINFOHEADER bih = {};
    bih.biSize = hs;
    bih.biWidth = w;
    bih.biHeight = h;
    bih.biPlanes = 1;
    bih.biBitCount = (WORD)bpp;
    bih.biClrUsed = clrUsed;
    // Copies 40 bytes whatever hs says, so the vector must be at least that long. With hs = 124
    // the rest of the header stays zero; with hs = 20 the tail of the copy lies in the row area
    // and the fill loop below overwrites it.
    std::memcpy(v.data(), &bih, sizeof(bih));
    for (int i = 0; i < tableEntries; ++i)
        v[hs + 4 * i] = v[hs + 4 * i + 1] = v[hs + 4 * i + 2] = (BYTE)(i * 50);
    for (size_t i = hs + tableEntries * 4; i < v.size(); ++i)
        v[i] = (BYTE)i;
    return v;
}

TEST(KitParse, ChecksSizesAgainstTheData)
{
    // A colour count of 0 at 8 bits means 256 entries, so ten are too few. 0x40000000 entries of
    // four bytes come to 2^32, which wraps to 0 in 32-bit arithmetic and would look like an empty
    // table. The cut of one byte takes only padding, as 15 pixel bytes sit in a 16-byte row: rows
    // must be present to their full stride.
    struct Case {
        const char* what;
        std::vector<BYTE> data;
        DWORD cut;           // bytes removed from the end
        int rc;
    } cases[] = {
        {"plain 8-bit", PackedDib(40, 5, 3, 8, 0, 256), 0, KIT_SUCCESS},
        {"short palette", PackedDib(40, 5, 3, 8, 3, 3), 0, KIT_SUCCESS},
        {"version 5 header", PackedDib(124, 5, 3, 24, 0, 0), 0, KIT_SUCCESS},
        {"top-down", PackedDib(40, 5, -3, 4, 0, 16), 0, KIT_SUCCESS},
        {"one row missing", PackedDib(40, 5, 3, 24, 0, 0), 1, KIT_ERR_BADDATA},
        {"palette cut", PackedDib(40, 5, 3, 8, 0, 10), 0, KIT_ERR_BADDATA},
        {"huge colour count", PackedDib(40, 5, 3, 8, 0x40000000, 1), 0, KIT_ERR_BADDATA},
        {"zero width", PackedDib(40, 0, 3, 8, 0, 256), 0, KIT_ERR_BADDATA},
        {"bad depth", PackedDib(40, 5, 3, 7, 0, 128), 0, KIT_ERR_BADDATA},
        {"bad header size", PackedDib(20, 5, 3, 24, 0, 0), 0, KIT_ERR_BADDATA},
        {"too wide", PackedDib(40, 100000, 1, 1, 0, 2), 0, KIT_ERR_TOOBIG},
    };
    for (Case& c : cases) {
        KITDIBINFO info;
        EXPECT_EQ(c.rc, KitParseDIB(c.data.data(), (DWORD)(c.data.size() - c.cut),
                                    KIT_PACKED_OFFSET, &info))
            << c.what;
    }
    // Embedded codings are not read.
    auto jpeg = PackedDib(40, 5, 3, 24, 0, 0);
    // Sizes stay valid and only the coding changes, which separates an unsupported format from
    // damaged data.
    reinterpret_cast<BITMAPINFOHEADER*>(jpeg.data())->biCompression = BI_JPEG;
    KITDIBINFO info;
    EXPECT_EQ(KIT_ERR_FORMAT, KitParseDIB(jpeg.data(), (DWORD)jpeg.size(), KIT_PACKED_OFFSET, &info));
}

TEST(KitParse, RunLengthRowsAreDecoded)
{
    // 6 x 3 at 8 bits, 2 colours: row 0 "3 x 1, literal 2 3 4", row 1 delta, row 2 "6 x 1".
    std::vector<BYTE> v = PackedDib(40, 6, 3, 8, 2, 2);
    // Keeps the header and the two colours and drops the plain rows, to be replaced by coded ones.
    v.resize(40 + 8);
    // The pairs read: 1 three times; three literals 2 3 4 with a pad byte to keep even length; end
    // of line; a second end of line, which leaves row 1 at zero; 1 six times; end of bitmap.
    const BYTE runs[] = {3, 1, 0, 3, 2, 3, 4, 0, 0, 0, 0, 0, 6, 1, 0, 1};
    v.insert(v.end(), runs, runs + sizeof(runs));
    // Taken after the insert, which may move the vector's storage and would leave an earlier
    // pointer dangling.
    auto* bih = reinterpret_cast<BITMAPINFOHEADER*>(v.data());
    bih->biCompression = BI_RLE8;
    bih->biSizeImage = sizeof(runs);
    KITDIBINFO info;
    ASSERT_EQ(KIT_SUCCESS, KitParseDIB(v.data(), (DWORD)v.size(), KIT_PACKED_OFFSET, &info));
    // The parsed header describes the decoded result, not the source: uncompressed, with three
    // rows of 6 bytes padded to 8, hence 24.
    EXPECT_EQ((DWORD)BI_RGB, info.Header.biCompression);
    EXPECT_EQ(24u, info.Header.biSizeImage);
    std::vector<BYTE> block(info.BlockSize);
    ASSERT_EQ(KIT_SUCCESS, KitCopyDIB(v.data(), &info, block.data()));
    const BYTE* rows = block.data() + 40 + 1024;
    const BYTE want[24] = {1, 1, 1, 2, 3, 4, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 1, 1, 0, 0};
    EXPECT_EQ(0, std::memcmp(want, rows, 24));
    // A literal run past the end of the data is damage.
    bih->biSizeImage = 5;
    ASSERT_EQ(KIT_SUCCESS, KitParseDIB(v.data(), (DWORD)v.size(), KIT_PACKED_OFFSET, &info));
    EXPECT_EQ(KIT_ERR_BADDATA, KitCopyDIB(v.data(), &info, block.data()));
}

TEST(KitParse, NormalisesToBottomUpFullTable)
{
    // A long header, top-down rows and a three-entry table at once; the result must have a 40-byte
    // header, positive height and 256 colours.
    auto v = PackedDib(124, 3, -2, 8, 3, 3);
    KITDIBINFO info;
    ASSERT_EQ(KIT_SUCCESS, KitParseDIB(v.data(), (DWORD)v.size(), KIT_PACKED_OFFSET, &info));
    EXPECT_EQ(40u, info.Header.biSize);
    EXPECT_EQ(2, info.Header.biHeight);
    EXPECT_EQ(256u, info.Header.biClrUsed);
    EXPECT_EQ(8u, info.Header.biSizeImage);
    EXPECT_EQ(1024u, info.ColorAreaSize);
    std::vector<BYTE> block(info.BlockSize);
    ASSERT_EQ(KIT_SUCCESS, KitCopyDIB(v.data(), &info, block.data()));
    EXPECT_EQ(100, block[40 + 8]);        // third colour kept
    EXPECT_EQ(0, block[40 + 12]);         // the rest of the table is black
    // The source rows follow the 124-byte header and three colours of four bytes. Three pixels
    // fill a stride of 4.
    const BYTE* src = v.data() + 124 + 12;
    const BYTE* rows = block.data() + 40 + 1024;
    EXPECT_EQ(0, std::memcmp(rows, src + 4, 4));   // top-down first row is now the last
    EXPECT_EQ(0, std::memcmp(rows + 4, src, 4));
}

TEST(KitFile, BmpRoundTripThroughRedirectedStream)
{
    // Depth 5 is the odd one out: BMP has no such depth, so it comes back as 8 bits and can only
    // be compared by colour.
    for (int bpp : {1, 4, 5, 8, 16, 24, 32}) {
        Bitmap b;
        ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 7, 4, bpp, KIT_ORDER_BGR, nullptr,
                                               KIT_ROWS_BOTTOMUP, nullptr, 0));
        FillPattern(&b);
        b.XResolution = b.YResolution = 200;
        MemStream s;
        {
            Redirect r(s);
            ASSERT_EQ(KIT_SUCCESS, KitSaveFile("ignored", &b, KIT_FORMAT_BMP, 0, 0, 0)) << bpp;
        }
        EXPECT_EQ(1, s.opens);
        EXPECT_EQ(1, s.closes);
        // 54 bytes are the file header (14) plus the info header (40), so a longer file holds
        // something after them.
        ASSERT_GT(s.data.size(), 54u);
        EXPECT_EQ('B', s.data[0]);
        Bitmap c;
        {
            Redirect r(s);
            ASSERT_EQ(KIT_SUCCESS, KitLoadFile("ignored", &c, 0, KIT_ORDER_BGR, nullptr)) << bpp;
        }
        // The bitmap was saved bottom-up and loads top-down, which is why the comparison goes
        // through KitPictureRow, counting from the top of the image in both.
        EXPECT_EQ(KIT_ROWS_TOPDOWN, c.RowOrder);
        EXPECT_EQ(200, c.XResolution);
        ASSERT_EQ(bpp == 5 ? 8 : bpp, c.BitsPerPixel);
        for (int y = 0; y < 4; ++y)
            for (int x = 0; x < 7; ++x) {
                if (bpp <= 8) {
                    // compare colours, since 5 bits came back as 8
                    const BYTE* rb = KitPictureRow(&b, y);
                    const BYTE* rc = KitPictureRow(&c, y);
                    unsigned bit = x * bpp;
                    // Same two-byte window as for a 5-bit row, for depths up to 8. Pixel 3 at 5
                    // bits starts at bit 15, so bytes 1 and 2 are joined and shifted by 16 - 5 - 7
                    // = 4. The index from c is read at its own depth, then both are looked up in
                    // their palettes.
                    unsigned v = (((rb[bit / 8] << 8) | rb[bit / 8 + 1]) >> (16 - bpp - bit % 8)) &
                                 ((1 << bpp) - 1);
                    unsigned cb = x * c.BitsPerPixel;
                    unsigned w = (((rc[cb / 8] << 8) | rc[cb / 8 + 1]) >> (16 - c.BitsPerPixel - cb % 8)) &
                                 ((1 << c.BitsPerPixel) - 1);
                    EXPECT_EQ(b.Palette[v].rgbRed, c.Palette[w].rgbRed) << bpp << " " << x << "," << y;
                } else {
                    int n = bpp / 8;
                    // At 32 bits the fourth byte is not colour, so it is left out of the
                    // comparison.
                    EXPECT_EQ(0, std::memcmp(KitPictureRow(&b, y) + x * n, KitPictureRow(&c, y) + x * n,
                                             n == 4 ? 3 : n));
                }
            }
    }
}

TEST(KitFile, LoadRefusesDamagedFilesAndLeavesBitmapEmpty)
{
    MemStream s;
    Bitmap b;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 7, 4, 24, KIT_ORDER_BGR, nullptr,
                                           KIT_ROWS_BOTTOMUP, nullptr, 0));
    {
        Redirect r(s);
        ASSERT_EQ(KIT_SUCCESS, KitSaveFile(nullptr, &b, KIT_FORMAT_BMP, 0, 0, 0));
    }
    std::vector<BYTE> good = s.data;
    // An offBits of -1 leaves the header alone; other values replace the pixel offset stored at
    // byte 10. Offset 20 would place the rows inside the headers.
    struct Case { const char* what; size_t keep; int offBits; int rc; } cases[] = {
        {"cut in the rows", good.size() - 3, -1, KIT_ERR_BADDATA},
        {"cut in the header", 30, -1, KIT_ERR_BADDATA},
        {"pixel offset past the end", good.size(), 0x7FFFFFF0, KIT_ERR_BADDATA},
        {"pixel offset in the header", good.size(), 20, KIT_ERR_BADDATA},
    };
    for (const Case& c : cases) {
        s.data.assign(good.begin(), good.begin() + c.keep);
        if (c.offBits >= 0)
            std::memcpy(&s.data[10], &c.offBits, 4);
        Bitmap out;
        Redirect r(s);
        EXPECT_EQ(c.rc, KitLoadFile(nullptr, &out, 0, KIT_ORDER_BGR, nullptr)) << c.what;
        EXPECT_EQ(nullptr, out.Data) << c.what;
    }
    s.data.assign(good.begin(), good.end());
    // Without its signature the file is not recognised at all, which gives a format error and not
    // the damaged-data code.
    s.data[0] = 'X';
    Bitmap out;
    Redirect r(s);
    EXPECT_EQ(KIT_ERR_FORMAT, KitLoadFile(nullptr, &out, 0, KIT_ORDER_BGR, nullptr));
}

TEST(KitFile, FormatsWithoutCodecAndRegistration)
{
    Bitmap b;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 2, 2, 8, KIT_ORDER_BGR, nullptr,
                                           KIT_ROWS_TOPDOWN, nullptr, 0));
    EXPECT_EQ(KIT_ERR_NOCODEC, KitSaveFile("x.bin", &b, 999, 0, 0, 0));
    // Static because the codec's callbacks are plain function pointers, so the lambdas cannot
    // capture a local.
    static int saved = 0;
    KITCODEC codec = {sizeof(KITCODEC), 999, "test", KIT_DEPTH(8),
                      [](const BYTE* h, DWORD n) -> int { return n >= 2 && h[0] == 'T' && h[1] == 'T'; },
                      [](KITIO* io, KITBITMAP* bmp) -> int {
                          // The made-up file is three bytes: 'T', 'T' and the width. The reader
                          // always makes the height 1.
                          BYTE buf[3];
                          if (KitIoRead(io, buf, 3) != 3)
                              return KIT_ERR_BADDATA;
                          int rc = KitCreateBitmap(bmp, 1, buf[2], 1, 8, KIT_ORDER_BGR, nullptr,
                                                   KIT_ROWS_TOPDOWN, nullptr, 0);
                          return rc;
                      },
                      [](KITIO* io, KITBITMAP* bmp, int) -> int {
                          ++saved;
                          BYTE buf[3] = {'T', 'T', (BYTE)bmp->Width};
                          // KitIoWrite's result is handed on as the codec's own return code,
                          // whereas KitIoRead is compared with a byte count.
                          return KitIoWrite(io, buf, 3);
                      }};
    ASSERT_EQ(KIT_SUCCESS, KitRegisterCodec(&codec));
    ASSERT_NE(nullptr, KitFindCodec(999));
    // The codec declares 8 bits only, so a 24-bit save is turned down before its writer runs; the
    // count of 1 after the next save confirms that.
    EXPECT_EQ(KIT_ERR_DEPTH, KitSaveFile("x.bin", &b, 999, 24, 0, 0));
    MemStream s;
    Redirect r(s);
    ASSERT_EQ(KIT_SUCCESS, KitSaveFile("x.bin", &b, 999, 0, 0, 0));
    EXPECT_EQ(1, saved);
    Bitmap c;
    ASSERT_EQ(KIT_SUCCESS, KitLoadFile("x.bin", &c, 0, KIT_ORDER_BGR, nullptr));
    EXPECT_EQ(2, c.Width);
}

// A codec that throws (out of memory, or anything else) fails the call
// with a code; the bitmap it began is freed.
TEST(KitFile, ThrowingCodecsFailWithACode)
{
    // Chooses what the callbacks throw, and is static so that they can read it without a capture.
    // It is also the loop variable below.
    static int mode = 0;
    KITCODEC codec = {sizeof(KITCODEC), 998, "throws", KIT_DEPTH(8),
                      [](const BYTE* h, DWORD n) -> int { return n >= 2 && h[0] == 'X' && h[1] == 'X'; },
                      [](KITIO*, KITBITMAP* bmp) -> int {
                          // The bitmap is created before the throw, so the load has pixels to free
                          // on its way out; the null Data check below depends on this.
                          KitCreateBitmap(bmp, 1, 4, 4, 8, KIT_ORDER_BGR, nullptr,
                                          KIT_ROWS_TOPDOWN, nullptr, 0);
                          if (mode == 0)
                              throw std::bad_alloc();
                          // An int is not derived from std::exception, so only a catch-all handler
                          // stops it.
                          throw 42;
                      },
                      [](KITIO*, KITBITMAP*, int) -> int {
                          if (mode == 0)
                              throw std::bad_alloc();
                          throw "no";
                      }};
    ASSERT_EQ(KIT_SUCCESS, KitRegisterCodec(&codec));
    for (mode = 0; mode < 2; ++mode) {
        SCOPED_TRACE(mode);
        MemStream s;
        // The two leading X bytes make this codec's recogniser claim the stream.
        s.data = {'X', 'X', 0, 0};
        Redirect r(s);
        Bitmap c;
        int rc = 0;
        EXPECT_NO_THROW(rc = KitLoadFile("x.bin", &c, 0, KIT_ORDER_BGR, nullptr));
        EXPECT_EQ(mode == 0 ? KIT_ERR_NOMEMORY : KIT_ERR_BADDATA, rc);
        EXPECT_EQ(nullptr, c.Data);
        Bitmap b;
        ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 2, 2, 8, KIT_ORDER_BGR, nullptr,
                                               KIT_ROWS_TOPDOWN, nullptr, 0));
        EXPECT_NO_THROW(rc = KitSaveFile("x.bin", &b, 998, 0, 0, 0));
        EXPECT_LT(rc, 0);
    }
}

TEST(KitFile, RealFileAndMissingFile)
{
    Bitmap b;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, 1, 3, 3, 24, KIT_ORDER_BGR, nullptr,
                                           KIT_ROWS_TOPDOWN, nullptr, 0));
    FillPattern(&b);
    ASSERT_EQ(KIT_SUCCESS, KitSaveFile("kit_real.bmp", &b, KIT_FORMAT_BMP, 0, 0, 0));
    Bitmap c;
    // Asks for 8-bit grey from a 24-bit file, so the conversion happens as part of the load.
    ASSERT_EQ(KIT_SUCCESS, KitLoadFile("kit_real.bmp", &c, 8, KIT_ORDER_GRAY, nullptr));
    EXPECT_EQ(8, c.BitsPerPixel);
    EXPECT_EQ(KIT_ORDER_GRAY, c.ColorOrder);
    Bitmap d;
    EXPECT_EQ(KIT_ERR_FILEOPEN, KitLoadFile("no_such_file.bmp", &d, 0, KIT_ORDER_BGR, nullptr));
    DeleteFileA("kit_real.bmp");
}

} // namespace
