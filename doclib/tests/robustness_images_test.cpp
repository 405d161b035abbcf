// Damaged data against the document library's image readers: seeded
// mutations of valid BMP files and packed bitmap handles (CDIB), line-art
// archives (CListBezier) and stored tone tables (CBGLookupTbl). A case ends
// in a refusal (FALSE, or CArchiveException* for the archive) or in data
// that holds together; never a crash, a hang or a foreign exception.
#include "../../platform/kit/tests/fuzz_support.h"

#include <BGLookupTbl.h>
#include <Bezier.h>
#include <DIB.h>
#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <string>

using fuzz::Bytes;

namespace {

// Judges the bytes of one case. Success means the outcome was an allowed one, be it a load or a
// refusal, so a refusal by the reader does not count as a failure here.
typedef std::function<::testing::AssertionResult(const Bytes&)> Check;

// Truncation at every header byte and at spread points after it, then
// seeded mutations; returns the number of cases.
int RunSeed(const char* name, const Bytes& seed, size_t head, int cases, uint64_t salt,
            const Check& check, const fuzz::Shape* shape = nullptr)
{
    // The undamaged seed has to pass first; otherwise failures further down would say nothing
    // about the damage.
    EXPECT_TRUE(check(seed)) << name << " unmutated";
    int index = 0;
    std::vector<size_t> cuts;
    // Cut 0 hands the check an empty buffer, which is why the checks test for empty input before
    // they write or copy.
    for (size_t n = 0; n < std::min(head, seed.size()); ++n)
        cuts.push_back(n);
    // Spreads 23 cuts over what follows the head. For a seed of 146 bytes and a head of 66, k = 1
    // gives 66 + 80 / 24 = 69 and k = 23 gives 142.
    for (int k = 1; k < 24; ++k)
        cuts.push_back(head + (seed.size() - std::min(head, seed.size())) * k / 24);
    for (size_t n : cuts) {
        // With a seed no longer than the head, the spread points all land on head itself, at or
        // past the end, and drop out here.
        if (n >= seed.size())
            continue;
        fuzz::Begin(name, index++);
        EXPECT_TRUE(check(Bytes(seed.begin(), seed.begin() + n))) << name << " cut at " << n;
    }
    // The generator's seed depends on the salt alone, so a mutation number in a failure message
    // can be reached again by running the same seed with the same salt.
    fuzz::Rng rng(0xD0C11B ^ salt);
    for (int c = 0; c < cases; ++c) {
        Bytes m = fuzz::Mutate(seed, rng, head, shape);
        fuzz::Begin(name, index++);
        ::testing::AssertionResult r = check(m);
        // The first failing mutation ends the run, and the count returned is then the number
        // reached so far. Failing cuts, in contrast, are reported and the loop goes on.
        if (!r) {
            ADD_FAILURE() << name << " mutation " << c << ": " << r.message();
            return index;
        }
    }
    return index;
}

// --- bitmaps ------------------------------------------------------------

Bytes Saved(CDIB& d)
{
    CMemFile f;
    EXPECT_TRUE(d.SaveImage(f));
    Bytes b((size_t)f.GetLength());
    // Saving leaves the position behind the written data, so the file must be rewound before it is
    // read back.
    f.SeekToBegin();
    f.Read(b.data(), (UINT)b.size());
    return b;
}

// Fills the rows byte by byte, not pixel by pixel, so one pattern serves all the bit depths. Byte
// 2 of row 1 is 37 + 22 = 59, and larger sums wrap at 256.
Bytes BmpOf(int width, int height, int bpp)
{
    CDIB d(width, height, bpp);
    for (int y = 0; y < height; ++y) {
        BYTE* row = static_cast<BYTE*>(d.GetLine(y));
        for (int i = 0; i < d.GetBytesPerLine(); ++i)
            row[i] = BYTE(y * 37 + i * 11);
    }
    return Saved(d);
}

// Appends the low n bytes of v, lowest first, as BMP fields are stored: 0x4D42 with n = 2 becomes
// 0x42, 0x4D, the letters "BM".
void Put(Bytes& b, uint32_t v, int n)
{
    for (int i = 0; i < n; ++i)
        b.push_back(BYTE(v >> (8 * i)));
}

// 12 x 4 at 8 bits, run-length coded: runs, an absolute run, a delta.
Bytes Rle8File()
{
    // The first line is 6 pixels of 1 and 6 of 2, together the width of 12. The second is the
    // literal pixels 9, 8, 7 with a padding byte to keep the run even, then 9 pixels of 4. The
    // delta moves 2 right and 1 down, so the 10 pixels of 5 after it end at the right edge.
    Bytes rle = {6, 1, 6, 2, 0, 0,
                 0, 3, 9, 8, 7, 0, 9, 4, 0, 0,
                 0, 2, 2, 1, 10, 5, 0, 0,
                 12, 6, 0, 1};
    Bytes f;
    // The pixel data starts at 14 + 40 + 64 = 118, behind a colour table of 16 entries instead of
    // the 256 that 8 bits could address. The 16 in the header field below must agree with this.
    const uint32_t off = 14 + 40 + 16 * 4;
    Put(f, 0x4D42, 2);
    Put(f, off + uint32_t(rle.size()), 4);
    Put(f, 0, 4);
    Put(f, off, 4);
    for (uint32_t v : {40u, 12u, 4u})
        Put(f, v, 4);
    Put(f, 1, 2);
    Put(f, 8, 2);
    for (uint32_t v : {uint32_t(BI_RLE8), uint32_t(rle.size()), 3780u, 3780u, 16u, 0u})
        Put(f, v, 4);
    // A grey ramp from 0 to 0xF0F0F0. The pixel values in the run-length data stay below 16, so
    // they have an entry here.
    for (int i = 0; i < 16; ++i)
        Put(f, uint32_t(i * 0x101010), 4);
    f.insert(f.end(), rle.begin(), rle.end());
    return f;
}

::testing::AssertionResult Holds(const CDIB& d, BOOL ok)
{
    // A refused load must also have dropped the block the object held before, such as the 2 x 2
    // bitmap of the file test.
    if (!ok)
        return d.m_lpBlock == nullptr ? ::testing::AssertionSuccess()
                                      : ::testing::AssertionFailure() << "refused, but a block is kept";
    const BITMAPINFOHEADER* h = d.m_lpBMIH;
    // A negative height passes, since BMP uses it for rows stored top-down; zero does not.
    if (!h || h->biSize != 40 || h->biWidth < 1 || h->biHeight == 0)
        return ::testing::AssertionFailure() << "header";
    // Header, colour table and pixels must lie in one block without gaps. The table size is
    // compared with the one for the bit depth, whatever number of colours the file declared.
    if ((int)d.m_nColorSize != CDIB::ColorSize(h->biBitCount) ||
        d.m_lpBits != d.m_lpBlock + 40 + d.m_nColorSize)
        return ::testing::AssertionFailure() << "layout";
    const int rows = h->biHeight < 0 ? -h->biHeight : h->biHeight;
    // The last row must be reachable and the row after it refused, which ties the row lookup to
    // the height in the header.
    const BYTE* last = static_cast<const BYTE*>(d.GetLine(rows - 1));
    if (!last || d.GetLine(rows) != nullptr)
        return ::testing::AssertionFailure() << "rows";
    // Touches the final byte of the last row, so that a block too small for its header shows up as
    // a bad read. The volatile keeps the compiler from dropping the access.
    volatile BYTE sum = last[d.GetBytesPerLine() - 1];
    (void)sum;
    return ::testing::AssertionSuccess();
}

// Apart from the 32-bit one, the saved seeds have widths whose rows need padding to 4 bytes: 21
// pixels at 1 bit take 3 bytes, 6 pixels at 24 bits take 18.
std::vector<std::pair<const char*, Bytes>> BmpSeeds()
{
    return {{"bmp-1", BmpOf(21, 5, 1)},  {"bmp-4", BmpOf(9, 6, 4)},
            {"bmp-8", BmpOf(7, 5, 8)},   {"bmp-24", BmpOf(6, 4, 24)},
            {"bmp-32", BmpOf(5, 3, 32)}, {"bmp-rle8", Rle8File()}};
}

TEST(ImageRobustness, DamagedBmpFilesAndStreamsLoadOrAreRefused)
{
    fuzz::Watchdog dog;
    int total = 0;
    // Counts on through both loops, 1 to 6 and then 7 to 12, so the stream cases get other
    // mutations than the file cases of the same seed.
    uint64_t salt = 1;
    const fuzz::Shape file = fuzz::BmpShape(0);
    for (auto& s : BmpSeeds())
        total += RunSeed(s.first, s.second, 14 + 40 + 12, 400, salt++, [](const Bytes& b) {
            CMemFile f;
            if (!b.empty())
                f.Write(b.data(), (UINT)b.size());
            f.SeekToBegin();
            CDIB d(2, 2, 8);   // loading replaces what was there
            BOOL ok;
            try {
                ok = d.LoadImage(f);
            } catch (...) {
                return ::testing::AssertionFailure() << "exception escaped";
            }
            return Holds(d, ok);
        }, &file);
    // Fewer through a stream: the same reader behind another file class.
    for (auto& s : BmpSeeds())
        total += RunSeed(s.first, s.second, 14 + 40 + 12, 60, salt++, [](const Bytes& b) {
            IStream* st = nullptr;
            // TRUE makes the stream own its memory, so Release is the whole cleanup and is needed
            // on both ways out.
            if (CreateStreamOnHGlobal(nullptr, TRUE, &st) != S_OK)
                return ::testing::AssertionFailure() << "no stream";
            if (!b.empty())
                st->Write(b.data(), (ULONG)b.size(), nullptr);
            LARGE_INTEGER zero = {};
            st->Seek(zero, STREAM_SEEK_SET, nullptr);
            CDIB d;
            BOOL ok;
            try {
                ok = d.LoadImage(*st);
            } catch (...) {
                st->Release();
                return ::testing::AssertionFailure() << "exception escaped";
            }
            st->Release();
            return Holds(d, ok);
        }, &file);
    printf("BMP files and streams: %d cases\n", total);
}

TEST(ImageRobustness, DamagedPackedHandlesLoadOrAreRefused)
{
    fuzz::Watchdog dog;
    int total = 0;
    uint64_t salt = 50;
    // A packed handle starts at the info header. The seeds lose their 14-byte file header below,
    // and the field positions are shifted by the same amount.
    const fuzz::Shape packedShape = fuzz::BmpShape(-14);
    for (auto& s : BmpSeeds()) {
        Bytes packed(s.second.begin() + 14, s.second.end());
        total += RunSeed(s.first, packed, 40 + 12, 400, salt++, [](const Bytes& b) {
            // A movable block of size 0 would come back as a discarded one without memory, so an
            // empty case gets one byte.
            HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, b.empty() ? 1 : b.size());
            if (!h)
                return ::testing::AssertionFailure() << "no handle";
            if (!b.empty()) {
                std::memcpy(GlobalLock(h), b.data(), b.size());
                GlobalUnlock(h);
            }
            CDIB d;
            BOOL ok;
            try {
                ok = d.FromHandle(h);
            } catch (...) {
                GlobalFree(h);
                return ::testing::AssertionFailure() << "exception escaped";
            }
            // Freed before the bitmap is examined: Holds reads the pixels afterwards, so the
            // bitmap must not depend on the caller's handle.
            GlobalFree(h);
            return Holds(d, ok);
        }, &packedShape);
    }
    printf("packed handles: %d cases\n", total);
}

// --- line art -------------------------------------------------------------

CBezier* Stroke(DWORD attr, std::vector<POINT> pts, std::vector<CBezier*> children = {})
{
    CBezier* s = new CBezier;
    s->SetAttribute(attr);
    s->SetPoints(pts.data(), (int)pts.size());
    for (CBezier* c : children)
        s->GetChildren().AddTail(c);
    return s;
}

void DeleteAll(CListBezier& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

Bytes LineArtSeed()
{
    // Six strokes, three of them nested under the first and the deepest two levels down. Strokes
    // without points and without children are included, so zero counts occur in the archive too.
    CListBezier list;
    list.AddTail(Stroke(0x00FF0000, {{1, -2}, {3, 4}, {5, 6}, {7, 8}},
                        {Stroke(5, {{9, 9}}, {Stroke(6, {})}), Stroke(7, {{-1, -1}})}));
    list.AddTail(Stroke(0, {}));
    list.AddTail(Stroke(2, {{100, 200}, {300, 400}, {500, 600}, {700, 800}}));
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        list.Serialize(ar);
        // Closing flushes the archive's buffer into the file; the length taken below would
        // otherwise miss the tail.
        ar.Close();
    }
    DeleteAll(list);
    Bytes b((size_t)f.GetLength());
    f.SeekToBegin();
    f.Read(b.data(), (UINT)b.size());
    return b;
}

// Returns the number of strokes in the whole tree, or -1, passed up unchanged, as soon as one
// breaks a limit. Top-level strokes have depth 0, and a stroke at MaxDepth itself is still
// accepted. The seed gives (1 + 2 + 1) + 1 + 1 = 6.
int Count(const CListBezier& list, int depth)
{
    int n = 0;
    POSITION pos = list.GetHeadPosition();
    while (pos != NULL) {
        const CBezier* s = list.GetNext(pos);
        if (depth > CBezier::MaxDepth || s->GetPointCount() < 0)
            return -1;
        int c = Count(s->GetChildren(), depth + 1);
        if (c < 0)
            return -1;
        n += 1 + c;
    }
    return n;
}

// Counts loads that ended without an exception, damaged or not. The unmutated seed is included
// here but not in the total that RunSeed returns.
int g_loaded = 0;

// The archived strokes load, or the load throws CArchiveException* and
// leaves the list as it was (here, empty).
::testing::AssertionResult LineArtLoads(const Bytes& b)
{
    CMemFile f;
    if (!b.empty())
        f.Write(b.data(), (UINT)b.size());
    f.SeekToBegin();
    CListBezier list;
    std::string bad;
    try {
        CArchive ar(&f, CArchive::load, 4096);
        list.Serialize(ar);
        ar.Close();
        ++g_loaded;
        if (Count(list, 0) < 0)
            bad = "loaded tree too deep or with negative counts";
    } catch (CArchiveException* e) {
        // MFC throws pointers, which the handler must delete. This handler has to stand before the
        // one for CException, its base class, which would otherwise catch the archive's refusals
        // as well.
        e->Delete();
        if (!list.IsEmpty())
            bad = "failed load kept strokes";
    } catch (CException* e) {
        e->Delete();
        bad = "exception other than the archive's";
    } catch (...) {
        bad = "foreign exception";
    }
    DeleteAll(list);
    if (!bad.empty())
        return ::testing::AssertionFailure() << bad;
    return ::testing::AssertionSuccess();
}

TEST(ImageRobustness, DamagedLineArtArchivesLoadOrThrowTheArchiveException)
{
    fuzz::Watchdog dog;
    const Bytes seed = LineArtSeed();
    // Object-list counts, class and object tags, stroke counts.
    fuzz::Shape shape;
    // Marks a field at each even offset, 4 bytes wide where the offset divides by 4 and 2 bytes
    // wide elsewhere: 0 has 4, 2 has 2, 4 has 4. The bound keeps the wider one inside the seed.
    for (size_t o = 0; o + 4 <= seed.size(); o += 2)
        shape.fields.push_back({o, o % 4 ? 2 : 4, false});
    const char name[] = "CBezier";
    // MFC's tag for a class met for the first time: 0xFFFF, the schema number 1, the name length
    // 7, then the name without its terminator.
    fuzz::Bytes newClass = {0xFF, 0xFF, 1, 0, 7, 0};
    newClass.insert(newClass.end(), name, name + 7);
    fuzz::Bytes oldSchema = newClass, foreign = newClass;
    oldSchema[2] = 0;
    // Both names have 7 letters, so the length in front stays right and just the class is a
    // different one.
    std::memcpy(foreign.data() + 6, "CObject", 7);
    shape.tokens = {newClass, oldSchema, foreign, {0x01, 0x80}, {0x02, 0x80}, {0x01, 0x00},
                    {0x00, 0x00}, {0xFF, 0x7F, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F},
                    {0, 0, 0, 0x80}, {1, 0, 0, 0, 1, 0, 0, 0}};
    // The head is the whole seed, so the archive is cut at every byte and the spread points drop
    // out.
    int total = RunSeed("line art", seed, seed.size(), 3000, 7, LineArtLoads, &shape);
    printf("line-art archives: %d cases, %d loaded\n", total, g_loaded);
}

// --- tone tables ----------------------------------------------------------

TEST(ImageRobustness, DamagedToneTablesLoadOrFallBackToNone)
{
    fuzz::Watchdog dog;
    Bytes seed(CBGLookupTbl::StoredSize);
    seed[0] = 0;
    // Byte 0 holds the option and bytes 1 to 256 the map, which keeps values below 200 and turns
    // the rest white.
    for (int v = 0; v < 256; ++v)
        seed[1 + v] = BYTE(v < 200 ? v : 255);
    int total = RunSeed("tone table", seed, 8, 1500, 9, [](const Bytes& b) {
        // The same bytes through memory, a stream and a file.
        for (int via = 0; via < 3; ++via) {
            CBGLookupTbl t(3);
            BOOL ok;
            if (via == 0) {
                ok = t.LoadStored(b.data(), (UINT)b.size());
            } else if (via == 1) {
                IStream* st = nullptr;
                CreateStreamOnHGlobal(nullptr, TRUE, &st);
                if (!b.empty())
                    st->Write(b.data(), (ULONG)b.size(), nullptr);
                LARGE_INTEGER zero = {};
                st->Seek(zero, STREAM_SEEK_SET, nullptr);
                ok = t.ReadStored(st);
                st->Release();
            } else {
                CMemFile f;
                if (!b.empty())
                    f.Write(b.data(), (UINT)b.size());
                f.SeekToBegin();
                ok = t.ReadStored(&f);
            }
            // The size alone decides between taken and refused; damaged content of a fitting size
            // must still load.
            const bool fits = b.size() == CBGLookupTbl::StoredSize || b.size() == CBGLookupTbl::RecordSize;
            if (!ok != !fits)
                return ::testing::AssertionFailure() << "size " << b.size() << " via " << via;
            // Taken: the stored option read as 0 or 1 and in force (unless
            // its map turns white dark), the map as stored. Refused: nothing
            // stored, option "none".
            const BYTE option = t.GetLUTOption();
            const BYTE stored = ok ? t.GetLUT()[0] : 0;
            // Entry 255 of the map sits at index 256. A stored option 0 stays in force while that
            // entry is at least 128; with 100 there, the option must read as 1.
            const BYTE inForce = stored == 0 && t.GetLUT()[256] < 128 ? 1 : stored;
            if (ok ? stored > 1 || option != inForce || std::memcmp(t.GetLUT() + 1, b.data() + 1, 256)
                   : option != CBGLookupTbl::OptionNone)
                return ::testing::AssertionFailure() << "option " << int(option) << " via " << via;
        }
        return ::testing::AssertionSuccess();
    });
    printf("tone tables: %d cases, 3 ways each\n", total);
}

}  // namespace
