// JPEG and TIFF through the platform's imaging component.
#include "kitcodec.h"
#include "kit_memstream.h"

#include <gtest/gtest.h>
#include <objbase.h>

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string>
#include <thread>
#include <vector>

namespace {

// Generates small pictures, encodes them as JPEG or TIFF through the kit, decodes the result and
// compares pixels, depth, resolution or error codes with what went in. MakeBitmap creates and
// fills a source, SaveToMemory and LoadFromMemory route the kit's file access to a MemStream while
// a Redirect is in scope, and Difference compares colours rather than raw bytes. The damage tests
// take one valid encoded file, change chosen bytes and expect a kit error with no pixel data.
// Bitmap owns the kit's allocation, so a test that stops at a failed assertion still frees its
// pictures.
struct Bitmap : KITBITMAP {
    // Zeroing comes first so that the destructor hands KitFreeBitmap a defined structure even if
    // the create or load never succeeded.
    Bitmap() { std::memset(static_cast<KITBITMAP*>(this), 0, sizeof(KITBITMAP)); }
    ~Bitmap() { KitFreeBitmap(this); }
    // A copy would share Data with the original, and both destructors would free it.
    Bitmap(const Bitmap&) = delete;
    Bitmap& operator=(const Bitmap&) = delete;
};

// An in-memory stream behind the redirection callbacks; writes can be made
// to fail after a number of bytes.

// Smooth ramps and one hard edge; grey levels for palette depths.
void Fill(KITBITMAP* b)
{
    // The 4-bit and 1-bit cases OR into the row and so rely on the new bitmap starting out as
    // zeros. A 16-bit picture matches no case and keeps the pixels it was created with.
    for (int y = 0; y < b->Height; ++y) {
        BYTE* row = KitPictureRow(b, y);
        for (int x = 0; x < b->Width; ++x) {
            BYTE r = (BYTE)(x * 255 / b->Width), g = (BYTE)(y * 255 / b->Height);
            BYTE bl = x < b->Width / 2 ? 60 : 200;
            switch (b->BitsPerPixel) {
            case 24:
                row[3 * x] = bl, row[3 * x + 1] = g, row[3 * x + 2] = r;
                break;
            case 8:
                row[x] = (BYTE)((r + g) / 2);
                break;
            case 4:
                // Both ramps stay below 255, so their sum divided by 32 fits a nibble: 250 + 248 =
                // 498 gives 15. Even x goes to the high nibble, the leftmost pixel of the byte.
                row[x / 2] |= (BYTE)(((r + g) / 32) << (x & 1 ? 0 : 4));
                break;
            case 1:
                // The leftmost pixel is the top bit: x = 10 lands in byte 1, shifted left by 5.
                row[x / 8] |= (BYTE)(((x / 3 + y / 2) & 1) << (7 - x % 8));
                break;
            }
        }
    }
}

// Colour of the pixel at (x, top-down y).
RGBQUAD At(const KITBITMAP* b, int x, int y)
{
    const BYTE* row = KitPictureRow(b, y);
    RGBQUAD q = {};
    // Only 24-bit rows hold colours directly, in blue, green, red order. Lower depths go through
    // the palette, so two pictures compare equal by colour even if their indices differ.
    if (b->BitsPerPixel == 24) {
        q.rgbBlue = row[3 * x], q.rgbGreen = row[3 * x + 1], q.rgbRed = row[3 * x + 2];
        return q;
    }
    int bpp = b->BitsPerPixel;
    unsigned bit = (unsigned)x * bpp;
    // Works for 1, 4 and 8 bits. At 4 bits, x = 3 starts at bit 12, so byte 1 is shifted by 8 - 4
    // - 4 = 0 and masked with 15, giving the low nibble.
    unsigned i = (row[bit / 8] >> (8 - bpp - bit % 8)) & ((1u << bpp) - 1);
    return b->Palette[i];
}

// Largest and mean difference of the colours of two pictures of one size.
void Difference(const KITBITMAP* a, const KITBITMAP* b, int* worst, double* mean)
{
    *worst = 0;
    // Loop bounds come from the first picture alone, so the second must be at least as large. The
    // mean is taken per colour channel, hence the divisor of three times the pixel count, which
    // must not be zero.
    long long sum = 0;
    for (int y = 0; y < a->Height; ++y)
        for (int x = 0; x < a->Width; ++x) {
            RGBQUAD p = At(a, x, y), q = At(b, x, y);
            int d[3] = {abs(p.rgbRed - q.rgbRed), abs(p.rgbGreen - q.rgbGreen),
                        abs(p.rgbBlue - q.rgbBlue)};
            for (int v : d) {
                *worst = std::max(*worst, v);
                sum += v;
            }
        }
    *mean = (double)sum / (3.0 * a->Width * a->Height);
}

// Without rc the save has to succeed. With rc the caller judges the code, and the returned bytes
// are whatever reached the stream, even after a failure.
std::vector<BYTE> SaveToMemory(KITBITMAP* b, int format, int quality, int* rc = nullptr)
{
    MemStream s;
    // The redirection must stay alive across the kit call. Declared after the stream, it is also
    // destroyed before it.
    Redirect r(s);
    int result = KitSaveFile("page", b, format, 0, quality, 0);
    if (rc)
        *rc = result;
    else
        EXPECT_EQ(KIT_SUCCESS, result);
    return s.data;
}

// The defaults ask for no conversion, so the bitmap shows the depth the decoder chose, which the
// round trips check against loadedBpp.
int LoadFromMemory(const std::vector<BYTE>& data, KITBITMAP* b, int bpp = 0,
                   int order = KIT_ORDER_BGRORGRAY)
{
    MemStream s;
    s.data = data;
    Redirect r(s);
    return KitLoadFile("page", b, bpp, order, nullptr);
}

int MakeBitmap(KITBITMAP* b, int w, int h, int bpp, int rowOrder, const RGBQUAD* palette = nullptr)
{
    int rc = KitCreateBitmap(b, KIT_MEMORY_CONVENTIONAL, w, h, bpp, KIT_ORDER_BGR, palette,
                             rowOrder, nullptr, 0);
    // Fill looks at the depth stored in the bitmap, not at the bpp argument, because a request of
    // 0 produces an 8-bit grey picture.
    if (rc == KIT_SUCCESS)
        Fill(b);
    return rc;
}

// One case of the round trip: how the source is built, then what must come back. Zero for worst
// and mean demands identical colours; zero for xdpi and ydpi means that no resolution may be
// invented.
struct RoundTrip {
    const char* name;
    int format;
    int bpp;          // 0: 8-bit grey
    int rowOrder;
    bool colourPalette;
    int xdpi, ydpi;
    int loadedBpp;
    int worst;        // largest difference allowed
    double mean;
};

class WicRoundTrip : public ::testing::TestWithParam<RoundTrip> {};

// 61 by 37 is deliberately uneven. At 1 bit a row ends five pixels into its eighth byte, and
// neither side is a multiple of the 8-pixel JPEG block, so partial bytes and blocks are exercised.
TEST_P(WicRoundTrip, KeepsSizeDepthResolutionAndPixels)
{
    const RoundTrip& c = GetParam();
    RGBQUAD palette[256] = {};
    // Neighbouring entries differ by one in red and in green, so an index that is off by one
    // already breaks the zero tolerance of the TIFF cases.
    for (int i = 0; i < 256; ++i)
        palette[i].rgbRed = (BYTE)i, palette[i].rgbGreen = (BYTE)(255 - i), palette[i].rgbBlue = 90;
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 61, 37, c.bpp, c.rowOrder,
                                      c.colourPalette ? palette : nullptr));
    src.XResolution = c.xdpi;
    src.YResolution = c.ydpi;
    std::vector<BYTE> data = SaveToMemory(&src, c.format, 0);
    ASSERT_GT(data.size(), 8u);

    Bitmap back;
    ASSERT_EQ(KIT_SUCCESS, LoadFromMemory(data, &back));
    EXPECT_EQ(61, back.Width);
    EXPECT_EQ(37, back.Height);
    EXPECT_EQ(c.loadedBpp, back.BitsPerPixel);
    // Loaded pictures are top-down whatever the source was. Difference still lines the rows up,
    // since At fetches them by picture position.
    EXPECT_EQ(KIT_ROWS_TOPDOWN, back.RowOrder);
    EXPECT_EQ(c.xdpi, back.XResolution);
    EXPECT_EQ(c.ydpi, back.YResolution);
    int worst;
    double mean;
    Difference(&src, &back, &worst, &mean);
    EXPECT_LE(worst, c.worst);
    EXPECT_LE(mean, c.mean);
}

// JPEG rows allow some loss, TIFF rows none. Cases with unequal resolutions, such as 300 by 150,
// would expose swapped axes.
const RoundTrip kRoundTrips[] = {
    {"JpegGrey", KIT_FORMAT_JPEG, 0, KIT_ROWS_TOPDOWN, false, 150, 150, 8, 24, 2.0},
    {"JpegGreyBottomUp", KIT_FORMAT_JPEG, 0, KIT_ROWS_BOTTOMUP, false, 300, 150, 8, 24, 2.0},
    // Colour is subsampled: the hard blue edge costs more than the ramps.
    {"JpegColour", KIT_FORMAT_JPEG, 24, KIT_ROWS_BOTTOMUP, false, 96, 96, 24, 96, 4.0},
    {"JpegNoResolution", KIT_FORMAT_JPEG, 24, KIT_ROWS_TOPDOWN, false, 0, 0, 24, 96, 4.0},
    {"TiffBlackWhite", KIT_FORMAT_TIFF, 1, KIT_ROWS_BOTTOMUP, false, 300, 300, 1, 0, 0},
    {"TiffPalette1", KIT_FORMAT_TIFF, 1, KIT_ROWS_TOPDOWN, true, 300, 300, 1, 0, 0},
    {"TiffPalette4", KIT_FORMAT_TIFF, 4, KIT_ROWS_BOTTOMUP, true, 200, 200, 4, 0, 0},
    {"TiffGrey4", KIT_FORMAT_TIFF, 4, KIT_ROWS_TOPDOWN, false, 200, 200, 4, 0, 0},
    {"TiffGrey8", KIT_FORMAT_TIFF, 0, KIT_ROWS_BOTTOMUP, false, 400, 200, 8, 0, 0},
    {"TiffPalette8", KIT_FORMAT_TIFF, 8, KIT_ROWS_TOPDOWN, true, 72, 72, 8, 0, 0},
    {"TiffColour", KIT_FORMAT_TIFF, 24, KIT_ROWS_BOTTOMUP, false, 150, 150, 24, 0, 0},
    {"TiffNoResolution", KIT_FORMAT_TIFF, 24, KIT_ROWS_TOPDOWN, false, 0, 0, 24, 0, 0},
};

// GoogleTest accepts only letters, digits and underscores in these names, and they must be unique
// within the suite.
INSTANTIATE_TEST_SUITE_P(Wic, WicRoundTrip, ::testing::ValuesIn(kRoundTrips),
                         [](const ::testing::TestParamInfo<RoundTrip>& i) { return std::string(i.param.name); });

TEST(WicJpeg, PaletteBitmapIsStoredAsItsGreyLevels)
{
    RGBQUAD palette[256] = {};
    palette[1].rgbRed = 255;     // pure red: grey 76
    palette[2].rgbBlue = 255;    // pure blue: grey 29
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&src, 1, 16, 16, 8, KIT_ORDER_BGR, palette,
                                           KIT_ROWS_TOPDOWN, nullptr, 0));
    // The colour changes at row 8, exactly on a JPEG block boundary, so each block is uniform and
    // the sampled rows 2 and 13 carry no ringing from the edge.
    for (int y = 0; y < 16; ++y)
        std::memset(KitPictureRow(&src, y), y < 8 ? 1 : 2, 16);
    Bitmap back;
    ASSERT_EQ(KIT_SUCCESS, LoadFromMemory(SaveToMemory(&src, KIT_FORMAT_JPEG, 0), &back));
    ASSERT_EQ(8, back.BitsPerPixel);
    EXPECT_EQ(KIT_ORDER_GRAY, back.ColorOrder);
    EXPECT_NEAR(76, KitPictureRow(&back, 2)[5], 3);
    EXPECT_NEAR(29, KitPictureRow(&back, 13)[5], 3);
}

// The first entry of the first quantisation table of a JPEG file.
int FirstQuantiser(const std::vector<BYTE>& f)
{
    // The search starts behind the two-byte start marker. After FF DB come two length bytes and
    // one byte for precision and table number, which puts the first 8-bit entry at i + 5. The -1
    // for a missing table can't match an expected value, as those are at least 1.
    for (size_t i = 2; i + 5 < f.size(); ++i)
        if (f[i] == 0xFF && f[i + 1] == 0xDB)
            return f[i + 5];
    return -1;
}

TEST(WicJpeg, QualityFactorChangesSize)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 128, 96, 24, KIT_ROWS_TOPDOWN));
    // The XOR changes only the low six bits of green, adding fine texture on top of the smooth
    // ramp.
    for (int y = 0; y < 96; ++y)   // detail that only a fine quantiser keeps
        for (int x = 0; x < 128; ++x)
            KitPictureRow(&src, y)[3 * x + 1] ^= (BYTE)((x * 7 + y * 13) & 63);
    // A larger factor means coarser quantising, so sizes must fall strictly from 2 through 30 to
    // 255.
    size_t best = SaveToMemory(&src, KIT_FORMAT_JPEG, 2).size();
    size_t page = SaveToMemory(&src, KIT_FORMAT_JPEG, 30).size();
    size_t smallest = SaveToMemory(&src, KIT_FORMAT_JPEG, 255).size();
    EXPECT_GT(best, page);
    EXPECT_GT(page, smallest);
}

// The factors the page images use land on the encoder's quality scale as
// documented: 30 is quality 88, 100 is 61, 0 the default 20 is 92; the
// standard luminance table starts at 16, scaled by 200 - 2 q percent.
TEST(WicJpeg, StoredQualityIsTheMappedOne)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 64, 48, 0, KIT_ROWS_TOPDOWN));
    const struct { int factor, quality; } cases[] = {{30, 88}, {100, 61}, {0, 92}, {255, 1}};
    for (const auto& c : cases) {
        // Worked through for the four cases: quality 88 scales by 24 and gives 4, 61 scales by 78
        // and gives 12, 92 scales by 16 and gives 3. Quality 1 scales by 5000 and gives 800, which
        // is clamped to 255, the most a byte entry can hold.
        int scale = c.quality < 50 ? 5000 / c.quality : 200 - 2 * c.quality;
        int q = (16 * scale + 50) / 100;
        q = q < 1 ? 1 : q > 255 ? 255 : q;
        EXPECT_EQ(q, FirstQuantiser(SaveToMemory(&src, KIT_FORMAT_JPEG, c.factor)))
            << "factor " << c.factor;
    }
}

TEST(WicJpeg, RefusesWhatItCannotStore)
{
    Bitmap one, sixteen, grey;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&one, 8, 8, 1, KIT_ROWS_TOPDOWN));
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&sixteen, 8, 8, 16, KIT_ROWS_TOPDOWN));
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&grey, 8, 8, 0, KIT_ROWS_TOPDOWN));
    int rc = 0;
    // Passing rc keeps SaveToMemory from expecting success. The depth limits depend on the format:
    // 1 bit is refused for JPEG here, while the round trips store it as TIFF.
    SaveToMemory(&one, KIT_FORMAT_JPEG, 0, &rc);
    EXPECT_EQ(KIT_ERR_DEPTH, rc);
    SaveToMemory(&sixteen, KIT_FORMAT_TIFF, 0, &rc);
    EXPECT_EQ(KIT_ERR_DEPTH, rc);
    // 256 and -1 lie just outside the accepted factors 0 to 255. The empty result shows that the
    // refusal comes before any output is written.
    std::vector<BYTE> none = SaveToMemory(&grey, KIT_FORMAT_JPEG, 256, &rc);
    EXPECT_EQ(KIT_ERR_INVALID, rc);
    EXPECT_TRUE(none.empty());
    SaveToMemory(&grey, KIT_FORMAT_JPEG, -1, &rc);
    EXPECT_EQ(KIT_ERR_INVALID, rc);
}

TEST(WicStreams, RedirectedSaveAndLoadUseTheCallbacksOnce)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 40, 30, 0, KIT_ROWS_BOTTOMUP));
    src.XResolution = src.YResolution = 150;
    for (int format : {KIT_FORMAT_JPEG, KIT_FORMAT_TIFF}) {
        // The stream outlives the inner block, so its bytes can still be examined once the
        // redirection is gone.
        MemStream s;
        {
            Redirect r(s);
            ASSERT_EQ(KIT_SUCCESS, KitSaveFile("PB.JPG", &src, format, 8, 30, 0));
            EXPECT_EQ(1, s.opens);
            EXPECT_EQ(1, s.closes);
            Bitmap back;
            // Save and load share one redirection, so the open count carries on from 1 to 2.
            // Asking for 24 bits from a grey file forces a conversion.
            ASSERT_EQ(KIT_SUCCESS, KitLoadFile("PB.JPG", &back, 24, KIT_ORDER_BGR, nullptr));
            EXPECT_EQ(24, back.BitsPerPixel);   // the kit converts after loading
            EXPECT_EQ(150, back.XResolution);
            EXPECT_EQ(2, s.opens);
        }
        // No file of that name was made: everything went to the stream.
        EXPECT_EQ(INVALID_FILE_ATTRIBUTES, GetFileAttributesA("PB.JPG"));
        // A JPEG file opens with the marker byte FF, a little-endian TIFF file with the letters
        // II.
        EXPECT_EQ(format == KIT_FORMAT_JPEG ? 0xFF : 'I', s.data.at(0));
    }
}

TEST(WicStreams, FailedStreamWriteIsReported)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 40, 30, 24, KIT_ROWS_TOPDOWN));
    for (int format : {KIT_FORMAT_JPEG, KIT_FORMAT_TIFF}) {
        MemStream s;
        // The limit strikes in the middle of encoding, so the stream's failure has to travel back
        // through the encoder and come out as the kit's file error.
        s.failWritesAfter = 100;
        Redirect r(s);
        EXPECT_EQ(KIT_ERR_FILEIO, KitSaveFile("x", &src, format, 0, 0, 0)) << format;
    }
}

TEST(WicFiles, RealFilesRoundTrip)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 33, 21, 24, KIT_ROWS_BOTTOMUP));
    src.XResolution = src.YResolution = 200;
    ASSERT_EQ(KIT_SUCCESS, KitSaveFile("page.tif", &src, KIT_FORMAT_TIFF, 24, 0, 0));
    ASSERT_EQ(KIT_SUCCESS, KitSaveFile("page.jpg", &src, KIT_FORMAT_JPEG, 24, 100, 0));
    // With no Redirect in scope the names refer to files on disk. Loading the colour files as
    // 8-bit grey also checks that resolution survives the conversion.
    for (const char* name : {"page.tif", "page.jpg"}) {
        Bitmap back;
        ASSERT_EQ(KIT_SUCCESS, KitLoadFile(name, &back, 8, KIT_ORDER_GRAY, nullptr)) << name;
        EXPECT_EQ(8, back.BitsPerPixel);
        EXPECT_EQ(200, back.YResolution);
        DeleteFileA(name);
    }
}

// COM is the caller's business too: the codecs must work whatever the
// thread has set up, and leave it as they found it.
TEST(WicCom, WorksInEitherApartmentAndLeavesTheThreadAsItWas)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 16, 16, 24, KIT_ROWS_TOPDOWN));
    std::vector<BYTE> data = SaveToMemory(&src, KIT_FORMAT_JPEG, 0);
    // COM is initialised per thread, so each scenario gets a fresh one. Joining at once keeps the
    // captured data valid for the thread's whole life.
    std::thread([&] {
        ASSERT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        Bitmap back;
        EXPECT_EQ(KIT_SUCCESS, LoadFromMemory(data, &back));
        // Still in the multithreaded apartment, initialised once.
        EXPECT_EQ(RPC_E_CHANGED_MODE, CoInitializeEx(nullptr, COINIT_APARTMENTTHREADED));
        // One call is enough: the attempt above failed with RPC_E_CHANGED_MODE, and a failed
        // initialisation must not be balanced.
        CoUninitialize();
    }).join();
    std::thread([&] {
        Bitmap back;
        EXPECT_EQ(KIT_SUCCESS, LoadFromMemory(data, &back));
        // The second load shows that the first one's COM cleanup leaves the codec usable. A
        // leftover initialisation would turn the S_OK below into S_FALSE or RPC_E_CHANGED_MODE.
        EXPECT_EQ(KIT_SUCCESS, LoadFromMemory(data, &back));
        // Nothing left initialised behind the caller's back.
        EXPECT_EQ(S_OK, CoInitializeEx(nullptr, COINIT_MULTITHREADED));
        CoUninitialize();
    }).join();
}

// --- damaged input ---------------------------------------------------------

void Put16(std::vector<BYTE>& d, size_t at, unsigned v)
{
    // JPEG stores 16-bit values high byte first.
    d.at(at) = (BYTE)(v >> 8);
    d.at(at + 1) = (BYTE)v;
}

size_t Find(const std::vector<BYTE>& d, BYTE marker)
{
    // Returns the position of the FF byte by plain search, without walking the segments. For a
    // frame header, the sample precision is then at +4, height at +5, width at +7 and the first
    // component's sampling factors at +11.
    for (size_t i = 0; i + 1 < d.size(); ++i)
        if (d[i] == 0xFF && d[i + 1] == marker)
            return i;
    return std::string::npos;
}

std::vector<BYTE> ValidJpeg()
{
    Bitmap src;
    EXPECT_EQ(KIT_SUCCESS, MakeBitmap(&src, 64, 48, 0, KIT_ROWS_TOPDOWN));
    return SaveToMemory(&src, KIT_FORMAT_JPEG, 0);
}

// The function edits the encoded bytes in place. The table's lambdas capture nothing, so they
// convert to this plain pointer.
struct Damage {
    const char* name;
    void (*apply)(std::vector<BYTE>&);
    int code;
};

// Only the empty input is expected to be unrecognised. The other cases keep the first three bytes,
// so the data still looks like JPEG and the failure has to come from later checks.
const Damage kDamages[] = {
    {"Empty", [](std::vector<BYTE>& d) { d.clear(); }, KIT_ERR_FORMAT},
    {"StartMarkerOnly", [](std::vector<BYTE>& d) { d.resize(3); }, KIT_ERR_BADDATA},
    {"CutInHeaders", [](std::vector<BYTE>& d) { d.resize(Find(d, 0xC0) + 6); }, KIT_ERR_BADDATA},
    {"CutInScan",
     [](std::vector<BYTE>& d) {
         // Keeps the headers and half of what follows the scan marker: with 1000 bytes and the
         // scan at 600, 800 remain.
         size_t scan = Find(d, 0xDA);
         d.resize(scan + (d.size() - scan) / 2);
     },
     KIT_ERR_BADDATA},
    {"EndMarkerMissing", [](std::vector<BYTE>& d) { d.resize(d.size() - 2); }, KIT_ERR_BADDATA},
    {"GarbageAfterStart",
     [](std::vector<BYTE>& d) {
         // A fixed formula makes the garbage the same on each run.
         for (size_t i = 3; i < d.size(); ++i)
             d[i] = (BYTE)(i * 37 + 11);
     },
     KIT_ERR_BADDATA},
    {"SegmentLongerThanData", [](std::vector<BYTE>& d) { Put16(d, 4, 0xFFF0); }, KIT_ERR_BADDATA},
    {"NoFrameHeader", [](std::vector<BYTE>& d) { d[Find(d, 0xC0) + 1] = 0xEE; }, KIT_ERR_BADDATA},
    {"HeightZero", [](std::vector<BYTE>& d) { Put16(d, Find(d, 0xC0) + 5, 0); }, KIT_ERR_BADDATA},
    {"TwelveBitSamples", [](std::vector<BYTE>& d) { d[Find(d, 0xC0) + 4] = 12; }, KIT_ERR_BADDATA},
    {"LosslessProcess", [](std::vector<BYTE>& d) { d[Find(d, 0xC0) + 1] = 0xC3; }, KIT_ERR_BADDATA},
    // Frame sizes the data cannot hold: refused before anything is allocated.
    {"HugeFrameInTinyFile",
     [](std::vector<BYTE>& d) {
         size_t f = Find(d, 0xC0);
         Put16(d, f + 5, 20000);
         Put16(d, f + 7, 20000);
     },
     KIT_ERR_BADDATA},
    {"FrameBeyondKitLimits",
     [](std::vector<BYTE>& d) {
         size_t f = Find(d, 0xC0);
         Put16(d, f + 5, 65500);
         Put16(d, f + 7, 65500);
     },
     KIT_ERR_TOOBIG},
    {"SamplingFactorZero", [](std::vector<BYTE>& d) { d[Find(d, 0xC0) + 11] = 0x00; }, KIT_ERR_BADDATA},
    {"HuffmanTableDamaged",
     [](std::vector<BYTE>& d) {
         // The sixteen counts, one for each code length, follow the marker, two length bytes and a
         // table number. Set to 255 they claim 255 one-bit codes where at most two can exist.
         size_t h = Find(d, 0xC4);
         std::memset(&d.at(h + 5), 0xFF, 16);   // code counts beyond any tree
     },
     KIT_ERR_BADDATA},
};

class WicDamagedJpeg : public ::testing::TestWithParam<Damage> {};

TEST_P(WicDamagedJpeg, GivesKitCodeAndEmptyBitmap)
{
    std::vector<BYTE> d = ValidJpeg();
    // Guards the fixed offsets used by the damage functions against an unexpectedly short file.
    ASSERT_GT(d.size(), 200u);
    GetParam().apply(d);
    Bitmap b;
    // Puts a stale value in the structure, to prove that a failed load resets it rather than
    // leaving it untouched.
    b.Width = 99;   // must be cleared
    EXPECT_EQ(GetParam().code, LoadFromMemory(d, &b));
    EXPECT_EQ(0u, b.StructSize);
    EXPECT_EQ(nullptr, b.Data);
    EXPECT_EQ(0, b.Width);
}

INSTANTIATE_TEST_SUITE_P(Wic, WicDamagedJpeg, ::testing::ValuesIn(kDamages),
                         [](const ::testing::TestParamInfo<Damage>& i) { return std::string(i.param.name); });

TEST(WicTiff, DamagedFilesGiveKitCodes)
{
    Bitmap src;
    ASSERT_EQ(KIT_SUCCESS, MakeBitmap(&src, 64, 48, 24, KIT_ROWS_TOPDOWN));
    std::vector<BYTE> good = SaveToMemory(&src, KIT_FORMAT_TIFF, 0);
    // The raw pixels take 9216 bytes. Requiring more than a quarter of that, 2304, ensures that
    // the cut files below really lose picture data.
    ASSERT_GT(good.size(), 64u * 48 * 3 / 4);
    std::vector<std::vector<BYTE>> bad = {
        std::vector<BYTE>(good.begin(), good.begin() + 8),   // header only
        std::vector<BYTE>(good.begin(), good.begin() + 4),
    };
    std::vector<BYTE> garbage(good.size());
    for (size_t i = 0; i < garbage.size(); ++i)
        garbage[i] = (BYTE)(i * 91 + 7);
    // The genuine 8-byte header keeps the file recognisable as TIFF, and its directory offset now
    // leads into garbage. Equal length keeps that offset inside the file.
    std::memcpy(garbage.data(), good.data(), 8);
    bad.push_back(garbage);
    for (size_t i = 0; i < bad.size(); ++i) {
        Bitmap b;
        int rc = LoadFromMemory(bad[i], &b);
        // Any negative code will do here; the exact one is left open.
        EXPECT_LT(rc, 0) << i;
        EXPECT_EQ(nullptr, b.Data) << i;
    }
}

} // namespace
