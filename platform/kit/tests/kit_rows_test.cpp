// Loading JBIG at its stored depth, as 8-bit grey, and a stripe at a time
// (KitLoadFileRows), on one thread and on several: the same pixels.
#include "kitcodec.h"
#include "kit_memstream.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace {

struct Bitmap : KITBITMAP {
    // Zeroing leaves Data null, so the destructor frees nothing if no bitmap was ever created or
    // loaded.
    Bitmap() { std::memset(static_cast<KITBITMAP*>(this), 0, sizeof(KITBITMAP)); }
    ~Bitmap()
    {
        if (Data)
            KitFreeBitmap(this);
    }
};

// A bitmap of n bits whose palette is the grey ramp, with busy pixels.
void MakeRamp(Bitmap* b, int w, int h, int bits)
{
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, w, h, bits, KIT_ORDER_BGR,
                                           nullptr, KIT_ROWS_TOPDOWN, nullptr, 0));
    const unsigned top = (1u << bits) - 1;
    for (int y = 0; y < h; ++y) {
        BYTE* row = KitRowPointer(b, y);
        for (int x = 0; x < w; ++x) {
            // The remainder keeps v within the depth: at 3 bits, x = 2 and y = 9 give 131 ^ 18 =
            // 145, and 145 % 8 = 1.
            unsigned v = ((unsigned)(x * 7 + y * 13) ^ (unsigned)(x * y)) % (top + 1);
            if ((y / 9) % 3 == 0)
                v = (x / 5) % 2 ? top : 0;   // runs, for the template and prediction
            // Pixels are packed high bit first and may straddle bytes: at 3 bits, pixel 2 starts
            // at bit 6 and ends in the next byte. Bits are only ever set, so the rows must start
            // out zero.
            unsigned bit = (unsigned)x * bits;
            for (int k = bits - 1; k >= 0; --k, ++bit)
                if ((v >> k) & 1)
                    row[bit >> 3] |= (BYTE)(0x80 >> (bit & 7));
        }
    }
    // Different values for the two directions, so a swap would show.
    b->XResolution = 300;
    b->YResolution = 200;
}

struct Rows {
    // failAt is the index of the call to refuse, counted from 0; -1 never matches.
    int width = 0, height = 0, xres = 0, yres = 0, calls = 0, failAt = -1;
    std::vector<BYTE> grey;   // width x height, top row first
    std::vector<int> firsts;
};

int __cdecl TakeRows(void* user, const KITBITMAP* info, int first, int rows)
{
    Rows* r = static_cast<Rows*>(user);
    // The refused call is counted too, so calls ends at failAt + 1.
    if (r->calls++ == r->failAt)
        return KIT_ERR_NOMEMORY;
    // A call with no rows announces the size of the whole image. It has to come first, because the
    // later calls copy into the buffer sized here.
    if (rows == 0) {
        r->width = info->Width;
        r->height = info->Height;
        r->xres = info->XResolution;
        r->yres = info->YResolution;
        r->grey.assign((size_t)r->width * r->height, 0);
        return KIT_SUCCESS;
    }
    EXPECT_EQ(8, info->BitsPerPixel);
    // In calls with rows, info describes just that block, while `first` places it in the image.
    // Rows are copied without their padding.
    EXPECT_EQ(rows, info->Height);
    r->firsts.push_back(first);
    for (int y = 0; y < rows; ++y)
        std::memcpy(&r->grey[(size_t)(first + y) * r->width],
                    info->Data + (size_t)y * info->BytesPerLine, (size_t)r->width);
    return KIT_SUCCESS;
}

TEST(KitJbigLoad, StoredDepthGreyAndRowsAgree)
{
    for (int bits : {1, 3, 5, 8}) {
        Bitmap src;
        MakeRamp(&src, 37, 300, bits);
        MemStream s;
        {
            // The scope ends this redirection before the loads set up their own; the saved bytes
            // stay in s.
            Redirect r(s);
            ASSERT_EQ(KIT_SUCCESS, KitSaveFile("y", &src, KIT_FORMAT_JBIG, 0, 0, 0));
        }
        for (int threads : {1, 0}) {
            KitSetThreadCount(threads);
            Redirect r(s);
            Bitmap stored, grey, greyed;
            ASSERT_EQ(KIT_SUCCESS, KitLoadFile("y", &stored, 0, KIT_ORDER_BGRORGRAY, nullptr));
            ASSERT_EQ(bits, stored.BitsPerPixel);
            // Only whole bytes are compared, so a last partial byte is left out: at 3 bits, 111 /
            // 8 = 13 bytes of each row.
            for (int y = 0; y < 300; ++y)   // the ramp palette in index order: the pixels as saved
                EXPECT_EQ(0, std::memcmp(KitRowPointer(&stored, y), KitRowPointer(&src, y),
                                         (size_t)(37 * bits) / 8))
                    << bits << " bits, row " << y;
            ASSERT_EQ(KIT_SUCCESS, KitLoadFile("y", &grey, 8, KIT_ORDER_BGRORGRAY, nullptr));
            ASSERT_EQ(8, grey.BitsPerPixel);
            // Two ways to grey must agree: converting the stored depth afterwards, and asking the
            // loader for 8 bits directly.
            ASSERT_EQ(KIT_SUCCESS, KitCopyBitmap(&greyed, &stored));
            ASSERT_EQ(KIT_SUCCESS, KitGrayScale(&greyed, 8));
            Rows rows;
            ASSERT_EQ(KIT_SUCCESS, KitLoadFileRows("y", TakeRows, &rows));
            EXPECT_EQ(37, rows.width);
            EXPECT_EQ(300, rows.height);
            EXPECT_EQ(300, rows.xres);
            EXPECT_EQ(200, rows.yres);
            // Blocks of 128 rows, the last holding the remaining 44 of 300.
            EXPECT_EQ((std::vector<int>{0, 128, 256}), rows.firsts);
            for (int y = 0; y < 300; ++y) {
                EXPECT_EQ(0, std::memcmp(KitRowPointer(&grey, y), KitRowPointer(&greyed, y), 37))
                    << bits << " bits, row " << y;
                EXPECT_EQ(0, std::memcmp(KitRowPointer(&grey, y), &rows.grey[(size_t)y * 37], 37))
                    << bits << " bits, row " << y;
            }
        }
        // Puts the setting back to 0, so the thread count doesn't carry over into other tests.
        KitSetThreadCount(0);
    }
}

TEST(KitJbigLoad, RowsOfOtherFormatsComeAsOneBlock)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&src, KIT_MEMORY_CONVENTIONAL, 40, 30, 24, KIT_ORDER_BGR,
                                           nullptr, KIT_ROWS_BOTTOMUP, nullptr, 0));
    // A flat colour keeps the JPEG loss small, so one pixel near the middle, row 15 and column 20,
    // can be checked within 2 levels.
    std::memset(src.Data, 90, src.Size);
    MemStream s;
    Redirect r(s);
    ASSERT_EQ(KIT_SUCCESS, KitSaveFile("p", &src, KIT_FORMAT_JPEG, 0, 30, 0));
    Rows rows;
    ASSERT_EQ(KIT_SUCCESS, KitLoadFileRows("p", TakeRows, &rows));
    // One entry of 0 means a single block that starts at the top row.
    EXPECT_EQ((std::vector<int>{0}), rows.firsts);
    EXPECT_EQ(40, rows.width);
    EXPECT_NEAR(90, rows.grey[15 * 40 + 20], 2);
}

TEST(KitJbigLoad, CallerThatStopsEndsTheLoadWithItsCode)
{
    Bitmap src;
    MakeRamp(&src, 500, 700, 5);
    MemStream s;
    Redirect r(s);
    ASSERT_EQ(KIT_SUCCESS, KitSaveFile("y", &src, KIT_FORMAT_JBIG, 0, 0, 0));
    // 0 refuses the size announcement, 2 the second block of rows. Either way the load must return
    // the callback's own code and make no further call.
    for (int failAt : {0, 2}) {
        Rows rows;
        rows.failAt = failAt;
        EXPECT_EQ(KIT_ERR_NOMEMORY, KitLoadFileRows("y", TakeRows, &rows));
        EXPECT_EQ(failAt + 1, rows.calls);
    }
    s.data.resize(s.data.size() / 2);   // cut short: a code, no rows
    Rows rows;
    EXPECT_EQ(KIT_ERR_BADDATA, KitLoadFileRows("y", TakeRows, &rows));
    // Not even the size announcement may arrive for damaged data.
    EXPECT_EQ(0, rows.calls);
    EXPECT_EQ(KIT_ERR_INVALID, KitLoadFileRows("y", nullptr, nullptr));
}

} // namespace
