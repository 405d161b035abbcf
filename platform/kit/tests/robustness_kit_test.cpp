// Damaged image data against the kit's readers: seeded mutations of valid
// BMP, JPEG, TIFF and JBIG files and of packed DIBs. Every case must end in
// a kit error code or a bitmap whose sizes hold together; never a crash, a
// hang or an exception.
#include "fuzz_support.h"
#include "kit_memstream.h"
#include "quirekit.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <functional>
#include <string>

using fuzz::Bytes;

namespace {

void Pattern(KITBITMAP& b)
{
    for (int y = 0; y < b.Height; ++y)
        for (int i = 0; i < b.BytesPerLine; ++i)
            b.Data[y * b.BytesPerLine + i] = BYTE(y * 29 + i * 13 + (i * y) % 7);
}

Bytes Saved(int width, int height, int bpp, int format)
{
    KITBITMAP b = {};
    EXPECT_EQ(KIT_SUCCESS, KitCreateBitmap(&b, KIT_MEMORY_CONVENTIONAL, width, height, bpp,
                                           KIT_ORDER_BGR, nullptr, KIT_ROWS_TOPDOWN, nullptr, 0));
    Pattern(b);
    MemStream s;
    {
        Redirect r(s);
        EXPECT_EQ(KIT_SUCCESS, KitSaveFile("seed", &b, format, 0, 0, 0)) << bpp << " " << format;
    }
    KitFreeBitmap(&b);
    return s.data;
}

void Put(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// A 16 x 6 RLE8 file: runs, an absolute run, a delta and the end marker.
Bytes Rle8File()
{
    Bytes rle;
    for (int y = 0; y < 6; ++y) {
        if (y == 2) {  // absolute run of 5 (padded), then a run of 11
            rle.insert(rle.end(), {0, 5, 1, 2, 3, 4, 5, 0, 11, 7, 0, 0});
        } else if (y == 4) {  // delta right 3 and down 1 ends this row
            rle.insert(rle.end(), {4, 9, 0, 2, 3, 1});
            rle.insert(rle.end(), {16, 200, 0, 0});
            ++y;
        } else {
            rle.insert(rle.end(), {8, BYTE(y * 3), 8, BYTE(y * 5 + 1), 0, 0});
        }
    }
    rle.insert(rle.end(), {0, 1});
    Bytes f;
    const uint32_t off = 14 + 40 + 256 * 4;
    Put(f, 0x4D42, 2);
    Put(f, off + uint32_t(rle.size()), 4);
    Put(f, 0, 4);
    Put(f, off, 4);
    Put(f, 40, 4);
    Put(f, 16, 4);
    Put(f, 6, 4);
    Put(f, 1, 2);
    Put(f, 8, 2);
    Put(f, BI_RLE8, 4);
    Put(f, uint32_t(rle.size()), 4);
    Put(f, 2835, 4);
    Put(f, 2835, 4);
    Put(f, 256, 4);
    Put(f, 0, 4);
    for (int i = 0; i < 256; ++i)
        Put(f, uint32_t(i * 0x010101), 4);
    f.insert(f.end(), rle.begin(), rle.end());
    return f;
}

// Cases run and cases that loaded, reported per test for the record.
int g_cases = 0, g_loaded = 0;
void Report(const char* what)
{
    printf("%s: %d cases, %d read successfully\n", what, g_cases, g_loaded);
    g_cases = g_loaded = 0;
}

// The result of one load: an error code, or a bitmap that holds together.
::testing::AssertionResult LoadsSanely(const Bytes& data, int bpp, int order)
{
    MemStream s;
    s.data = data;
    KITBITMAP b = {};
    int rc;
    ++g_cases;
    try {
        Redirect r(s);
        rc = KitLoadFile("case", &b, bpp, order, nullptr);
    } catch (...) {
        return ::testing::AssertionFailure() << "exception escaped";
    }
    if (s.opens != s.closes)
        return ::testing::AssertionFailure() << "stream left open";
    if (rc != KIT_SUCCESS) {
        if (rc > KIT_ERR_NOMEMORY || rc < KIT_ERR_NOCODEC)
            return ::testing::AssertionFailure() << "result " << rc;
        if (b.Data != nullptr)
            return ::testing::AssertionFailure() << "failed load left a bitmap";
        return ::testing::AssertionSuccess();
    }
    ++g_loaded;
    std::string bad;
    const int depth = b.BitsPerPixel;
    if (b.Width < 1 || b.Width > KIT_MAX_DIMENSION || b.Height < 1 || b.Height > KIT_MAX_DIMENSION)
        bad = "size";
    else if (!(depth >= 1 && depth <= 8) && depth != 16 && depth != 24 && depth != 32)
        bad = "depth";
    else if (b.BytesPerLine % 4 || b.BytesPerLine < (int)(((DWORD)b.Width * depth + 7) / 8))
        bad = "stride";
    else if (b.Data == nullptr || (DWORD)b.BytesPerLine * (DWORD)b.Height > b.Size)
        bad = "block";
    else if (depth <= 8 && (b.Colors < 1 || b.Colors > 256))
        bad = "colours";
    else if (bpp == 24 && depth != 24)
        bad = "asked 24 bits";
    else if (order == KIT_ORDER_GRAY && depth != 8)
        bad = "asked grey";
    if (bad.empty()) {  // every byte of the block is really there
        volatile BYTE sum = 0;
        for (DWORD i = 0; i < b.Size; i += 4096)
            sum = BYTE(sum + b.Data[i]);
        sum = BYTE(sum + b.Data[b.Size - 1]);
    }
    KitFreeBitmap(&b);
    if (!bad.empty())
        return ::testing::AssertionFailure() << "loaded bitmap: bad " << bad;
    return ::testing::AssertionSuccess();
}

struct Seed {
    const char* name;
    Bytes data;
    size_t head;   // header bytes, where most damage goes
    int cases;
    fuzz::Shape shape;
};

// A JBIG header (big-endian sizes), the resolution comment, and markers.
fuzz::Shape JbigShape(const Bytes& seed)
{
    fuzz::Shape s;
    for (size_t o : {0, 1, 2, 3, 16, 17, 18, 19})
        s.fields.push_back({o, 1, false});
    for (size_t o : {4, 8, 12, 22})
        s.fields.push_back({o, 4, true});
    static const char tag[] = "QKRES";
    auto at = std::search(seed.begin(), seed.end(), tag, tag + 5);
    if (at != seed.end())
        for (size_t k : {5, 6, 9, 10})
            s.fields.push_back({size_t(at - seed.begin()) + k, 4, true});
    s.tokens = {{0xFF, 0x02}, {0xFF, 0x03}, {0xFF, 0x04}, {0xFF, 0x00}, {0xFF},
                {0xFF, 0x05, 0, 0, 0, 1}, {0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x05, 0, 0, 0, 0},
                {0xFF, 0x06, 0, 0, 0, 0, 5, 0}, {0xFF, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0},
                {0xFF, 0x06, 0, 0, 0, 1, 0x80, 1}, {0xFF, 0x07, 0xFF, 0xFF, 0xFF, 0xFF},
                {0xFF, 0x07, 0, 0, 0, 2, 'a', 'b'}, {0xFF, 0x07, 0, 0, 0, 0}};
    return s;
}

// Every marker segment's length of a JPEG file and the frame header's
// fields; markers and segment heads.
fuzz::Shape JpegShape(const Bytes& d)
{
    fuzz::Shape s;
    for (size_t i = 2; i + 4 < d.size(); ++i) {
        if (d[i] != 0xFF || d[i + 1] == 0 || d[i + 1] == 0xFF || (d[i + 1] >= 0xD0 && d[i + 1] <= 0xD9))
            continue;
        s.fields.push_back({i + 1, 1, false});     // the marker itself
        s.fields.push_back({i + 2, 2, true});      // its length
        if (d[i + 1] >= 0xC0 && d[i + 1] <= 0xC2)
            for (size_t k : {4, 5, 7, 9})
                s.fields.push_back({i + k, k == 4 || k == 9 ? 1 : 2, true});
        if (d[i + 1] == 0xDA)
            break;
    }
    s.tokens = {{0xFF, 0xD9}, {0xFF, 0xD8}, {0xFF, 0xDA, 0, 2}, {0xFF, 0xC4, 0, 2}, {0xFF, 0xDD, 0, 4, 0, 1},
                {0xFF, 0xC0, 0, 11, 8, 0xFF, 0xFF, 0xFF, 0xFF, 1, 1, 0x11, 0}, {0xFF, 0xD0}, {0xFF, 0x00},
                {0xFF, 0xFF}, {0xFF, 0xE1, 0xFF, 0xFF}, {0xFF, 0xC2, 0, 11, 8, 0, 1, 0, 1, 1, 1, 0x11, 0}};
    return s;
}

// A little-endian TIFF: the first directory's count and entries.
fuzz::Shape TiffShape(const Bytes& d)
{
    fuzz::Shape s;
    s.fields = {{2, 2, false}, {4, 4, false}};
    if (d.size() >= 8 && d[0] == 'I') {
        size_t ifd = d[4] | d[5] << 8 | d[6] << 16 | size_t(d[7]) << 24;
        if (ifd + 2 <= d.size()) {
            size_t n = d[ifd] | d[ifd + 1] << 8;
            s.fields.push_back({ifd, 2, false});
            for (size_t e = 0; e < n && ifd + 2 + 12 * (e + 1) <= d.size(); ++e) {
                size_t at = ifd + 2 + 12 * e;
                s.fields.push_back({at + 2, 2, false});   // type
                s.fields.push_back({at + 4, 4, false});   // count
                s.fields.push_back({at + 8, 4, false});   // value or offset
                s.fields.push_back({at + 8, 2, false});
            }
        }
    }
    s.tokens = {{'I', 'I', 42, 0}, {0xFF, 0xFF, 0xFF, 0xFF}, {0, 1, 3, 0, 1, 0, 0, 0, 0xFF, 0xFF, 0, 0}};
    return s;
}

// Truncation at every header byte and at evenly spread points after it,
// then seeded mutations.
void RunSeed(const Seed& seed, uint64_t salt, const std::function<::testing::AssertionResult(const Bytes&, int)>& check)
{
    ASSERT_FALSE(seed.data.empty()) << seed.name;
    ASSERT_TRUE(check(seed.data, -1)) << seed.name << " unmutated";
    int index = 0;
    std::vector<size_t> cuts;
    for (size_t n = 0; n < std::min(seed.head, seed.data.size()); ++n)
        cuts.push_back(n);
    for (int k = 1; k < 24; ++k)
        cuts.push_back(seed.head + (seed.data.size() - std::min(seed.head, seed.data.size())) * k / 24);
    for (size_t n : cuts) {
        if (n >= seed.data.size())
            continue;
        fuzz::Begin(seed.name, index);
        ASSERT_TRUE(check(Bytes(seed.data.begin(), seed.data.begin() + n), index))
            << seed.name << " cut at " << n;
        ++index;
    }
    fuzz::Rng rng(0xF0221 ^ salt);
    for (int c = 0; c < seed.cases; ++c, ++index) {
        Bytes m = fuzz::Mutate(seed.data, rng, seed.head, &seed.shape);
        fuzz::Begin(seed.name, index);
        ASSERT_TRUE(check(m, index)) << seed.name << " mutation " << c;
    }
}

// 9 x 4 at 4 bits, run-length coded, with an odd literal run and a delta.
Bytes Rle4File()
{
    Bytes rle = {9, 0x12, 0, 0,  0, 5, 0x34, 0x56, 0x70, 0, 4, 0x89, 0, 0,
                 0, 2, 2, 1,  7, 0xAB, 0, 0,  0, 1};
    Bytes f;
    const uint32_t off = 14 + 40 + 16 * 4;
    Put(f, 0x4D42, 2);
    for (uint32_t v : {off + uint32_t(rle.size()), 0u, off, 40u, 9u, 4u})
        Put(f, v, 4);
    Put(f, 1, 2);
    Put(f, 4, 2);
    for (uint32_t v : {uint32_t(BI_RLE4), uint32_t(rle.size()), 0u, 0u, 16u, 16u})
        Put(f, v, 4);
    for (int i = 0; i < 16; ++i)
        Put(f, uint32_t(i * 0x0F0F0F), 4);
    f.insert(f.end(), rle.begin(), rle.end());
    return f;
}

// The old 12-byte core header: 16-bit sizes and a table of 3-byte entries.
Bytes CoreFile()
{
    const int w = 6, h = 3, stride = 8;
    Bytes f;
    const uint32_t off = 14 + 12 + 3 * 256;
    Put(f, 0x4D42, 2);
    for (uint32_t v : {off + uint32_t(stride * h), 0u, off, 12u})
        Put(f, v, 4);
    for (uint32_t v : {uint32_t(w), uint32_t(h), 1u, 8u})
        Put(f, v, 2);
    for (int i = 0; i < 256; ++i)
        Put(f, uint32_t(255 - i) * 0x010101u, 3);
    for (int i = 0; i < stride * h; ++i)
        f.push_back(BYTE(i * 5));
    return f;
}

// A saved file with its info header grown to `size` bytes (V4, V5).
Bytes LongHeader(Bytes f, uint32_t size)
{
    f.insert(f.begin() + 14 + 40, size - 40, 0);
    fuzz::Put32(f, 14, size);
    fuzz::Put32(f, 10, (f[10] | f[11] << 8 | f[12] << 16 | f[13] << 24) + size - 40);
    return f;
}

Bytes TopDown(Bytes f)
{
    int32_t h = f[22] | f[23] << 8 | f[24] << 16 | f[25] << 24;
    fuzz::Put32(f, 22, uint32_t(-h));
    return f;
}

std::vector<Seed> BmpSeeds()
{
    std::vector<Seed> seeds;
    const int depths[] = {1, 4, 8, 16, 24, 32};
    for (int d : depths)
        seeds.push_back({"bmp", Saved(13, 7, d, KIT_FORMAT_BMP), 14 + 40 + 12, 400, fuzz::BmpShape(0)});
    seeds.push_back({"bmp-topdown", TopDown(Saved(5, 4, 8, KIT_FORMAT_BMP)), 14 + 40 + 12, 200, fuzz::BmpShape(0)});
    seeds.push_back({"bmp-v5", LongHeader(Saved(5, 3, 24, KIT_FORMAT_BMP), 124), 14 + 124, 200, fuzz::BmpShape(0)});
    seeds.push_back({"bmp-core", CoreFile(), 14 + 12, 200, fuzz::BmpShape(0)});
    seeds.push_back({"bmp-rle8", Rle8File(), 14 + 40 + 8, 500, fuzz::BmpShape(0)});
    seeds.push_back({"bmp-rle4", Rle4File(), 14 + 40 + 8, 500, fuzz::BmpShape(0)});
    return seeds;
}

TEST(KitRobustness, DamagedBmpFilesLoadOrFail)
{
    fuzz::Watchdog dog;
    uint64_t salt = 1;
    for (const Seed& s : BmpSeeds())
        RunSeed(s, salt++, [](const Bytes& d, int i) {
            return i % 3 == 2 ? LoadsSanely(d, 8, KIT_ORDER_GRAY)
                              : LoadsSanely(d, i % 3 ? 24 : 0, KIT_ORDER_BGR);
        });
    Report("BMP files");
}

// Packed DIBs (the file without its file header), through the checking
// parser and the copy into canonical form.
::testing::AssertionResult ParsesSanely(const Bytes& dib, DWORD offset)
{
    KITDIBINFO info;
    std::memset(&info, 0xCD, sizeof info);
    int rc = KitParseDIB(dib.data(), (DWORD)dib.size(), offset, &info);
    ++g_cases;
    g_loaded += rc == KIT_SUCCESS;
    if (rc != KIT_SUCCESS)
        return rc < 0 ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << "parse result " << rc;
    const BITMAPINFOHEADER& h = info.Header;
    if (h.biSize != 40 || h.biWidth < 1 || h.biHeight < 1 || h.biPlanes != 1)
        return ::testing::AssertionFailure() << "canonical header";
    if (info.BlockSize != 40 + info.ColorAreaSize + h.biSizeImage)
        return ::testing::AssertionFailure() << "block size";
    const DWORD stride = ((DWORD)h.biWidth * h.biBitCount + 31) / 32 * 4;
    if ((uint64_t)stride * (DWORD)h.biHeight != h.biSizeImage)
        return ::testing::AssertionFailure() << "image size";
    if (info.SourceCompression == BI_RGB &&
        (uint64_t)info.SourcePixelOffset + (uint64_t)info.SourceStride * (h.biHeight - 1) +
                (((DWORD)h.biWidth * h.biBitCount + 7) / 8) > dib.size())
        return ::testing::AssertionFailure() << "rows beyond the data";
    if (info.BlockSize > (64u << 20))  // a valid claim (run-length deltas), too big to copy here
        return ::testing::AssertionSuccess();
    Bytes block(info.BlockSize + 16, 0xA5);
    rc = KitCopyDIB(dib.data(), &info, block.data());
    if (rc != KIT_SUCCESS && rc != KIT_ERR_BADDATA)
        return ::testing::AssertionFailure() << "copy result " << rc;
    for (size_t i = info.BlockSize; i < block.size(); ++i)
        if (block[i] != 0xA5)
            return ::testing::AssertionFailure() << "copy wrote past the block";
    return ::testing::AssertionSuccess();
}

// A packed handle into a kit bitmap: a code, or a bitmap that holds together.
::testing::AssertionResult FromHandleSanely(const Bytes& dib)
{
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, dib.empty() ? 1 : dib.size());
    if (!h)
        return ::testing::AssertionFailure() << "no handle";
    if (!dib.empty()) {
        std::memcpy(GlobalLock(h), dib.data(), dib.size());
        GlobalUnlock(h);
    }
    KITBITMAP b = {};
    int rc;
    try {
        rc = KitBitmapFromHandle(&b, h);
    } catch (...) {
        GlobalFree(h);
        return ::testing::AssertionFailure() << "exception escaped";
    }
    GlobalFree(h);
    ++g_cases;
    if (rc != KIT_SUCCESS)
        return rc < 0 ? ::testing::AssertionSuccess()
                      : ::testing::AssertionFailure() << "handle result " << rc;
    ++g_loaded;
    bool ok = b.Width >= 1 && b.Height >= 1 && b.Data &&
              (DWORD)b.BytesPerLine * (DWORD)b.Height <= b.Size &&
              b.BytesPerLine >= (int)(((DWORD)b.Width * b.BitsPerPixel + 7) / 8);
    if (ok) {
        volatile BYTE last = b.Data[b.Size - 1];
        (void)last;
    }
    KitFreeBitmap(&b);
    return ok ? ::testing::AssertionSuccess() : ::testing::AssertionFailure() << "bitmap from handle";
}

TEST(KitRobustness, DamagedPackedDibsParseOrFail)
{
    fuzz::Watchdog dog;
    uint64_t salt = 100;
    for (Seed s : BmpSeeds()) {
        const DWORD fileOffset = s.data[10] | s.data[11] << 8 | s.data[12] << 16 | s.data[13] << 24;
        s.data.erase(s.data.begin(), s.data.begin() + 14);
        s.head -= 14;
        s.cases = 450;
        s.name = "packed dib";
        s.shape = fuzz::BmpShape(-14);
        RunSeed(s, salt++, [fileOffset](const Bytes& d, int i) {
            // Rows right after the colour table, or at the offset the file
            // header gave (less its own 14 bytes).
            if (i % 3 == 2)
                return FromHandleSanely(d);
            return ParsesSanely(d, i % 3 ? fileOffset - 14 : KIT_PACKED_OFFSET);
        });
    }
    Report("packed DIBs");
}

TEST(KitRobustness, DamagedJbigStreamsLoadOrFail)
{
    fuzz::Watchdog dog;
    Seed seeds[] = {
        {"jbig-1", Saved(61, 43, 1, KIT_FORMAT_JBIG), 20, 1500, {}},
        {"jbig-5", Saved(37, 29, 5, KIT_FORMAT_JBIG), 20, 1500, {}},
    };
    for (Seed& s : seeds)
        s.shape = JbigShape(s.data);
    uint64_t salt = 200;
    for (const Seed& s : seeds)
        RunSeed(s, salt++, [](const Bytes& d, int i) {
            return i % 4 == 2 ? LoadsSanely(d, 8, KIT_ORDER_GRAY)
                              : LoadsSanely(d, i % 4 == 3 ? 24 : 0, KIT_ORDER_BGR);
        });
    Report("JBIG streams");
}

TEST(KitRobustness, DamagedJpegAndTiffFilesLoadOrFail)
{
    fuzz::Watchdog dog;
    Seed seeds[] = {
        {"jpeg", Saved(24, 16, 24, KIT_FORMAT_JPEG), 160, 300, {}},
        {"tiff", Saved(24, 16, 8, KIT_FORMAT_TIFF), 64, 300, {}},
    };
    seeds[0].shape = JpegShape(seeds[0].data);
    seeds[1].shape = TiffShape(seeds[1].data);
    uint64_t salt = 300;
    for (Seed& s : seeds) {
        s.head = std::min(s.head, s.data.size());
        RunSeed(s, salt++, [](const Bytes& d, int i) {
            return i % 3 == 2 ? LoadsSanely(d, 8, KIT_ORDER_GRAY)
                              : LoadsSanely(d, i % 3 ? 24 : 0, KIT_ORDER_BGR);
        });
    }
    Report("JPEG and TIFF files");
}

}  // namespace

namespace {

const uint8_t kTpb = 0x08;

// A stream of one empty stripe per plane whose header claims a big frame.
Bytes TinyJbig(uint32_t width, uint32_t height, int planes, uint32_t stripeRows, uint8_t order,
               uint8_t options)
{
    Bytes b = {0, 0, BYTE(planes), 0};
    for (uint32_t v : {width, height, stripeRows})
        for (int s = 24; s >= 0; s -= 8)
            b.push_back(BYTE(v >> s));
    b.insert(b.end(), {0, 0, order, options});
    for (int p = 0; p < planes; ++p)
        b.insert(b.end(), {0xFF, 0x02});
    return b;
}

// A frame of 65535 x 65535 (or x 40000) with planes outside stripes needs
// more values than a vector can hold: the length_error once escaped the load
// and left the bitmap allocated.
TEST(KitRobustness, HugeJbigFramesInTinyStreamsFailCleanly)
{
    fuzz::Watchdog dog;
    g_cases = g_loaded = 0;
    struct Case {
        uint32_t w, h;
        uint32_t l0;
        uint8_t options;
    } cases[] = {
        {65535, 65535, 65535, kTpb},
        {65535, 40000, 0xFFFFFFFF, kTpb},   // loads: 327 MB of white, one bit a pixel
        {65535, 65535, 65535, 0},
        {3000, 2000, 2000, 0},   // loads: all white from no data
    };
    int i = 0;
    for (const Case& c : cases) {
        fuzz::Begin("tiny jbig", i++);
        EXPECT_TRUE(LoadsSanely(TinyJbig(c.w, c.h, 1, c.l0, 0x03, c.options), 0, KIT_ORDER_BGR))
            << c.w << "x" << c.h;
    }
    EXPECT_EQ(2, g_loaded);
}

}  // namespace
