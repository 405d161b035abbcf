// Damaged streams against the decoder itself: seeded mutations of streams
// the encoder wrote in several layouts (planes, orders, stripes, templates,
// a height change). Each case ends in an error or in rows that all lie
// inside the frame Begin announced; never a crash, a hang or an exception.
#include "../../tests/fuzz_support.h"

#include <jbig.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <string>

using fuzz::Bytes;

namespace {

// Builds a synthetic image in the given layout and returns its coded stream. The same arguments
// give the same picture, so a seed stream is repeatable.
Bytes Encoded(uint32_t w, uint32_t h, unsigned planes, uint32_t l0, uint8_t order, uint8_t options,
              uint8_t mx)
{
    jbig::Image img;
    img.format.width = w;
    img.format.height = h;
    img.format.planes = planes;
    img.format.stripeRows = l0;
    img.format.order = order;
    img.format.options = options;
    img.format.maxAtShift = mx;
    const size_t stride = img.format.stride();
    for (unsigned p = 0; p < planes; ++p) {
        std::vector<uint8_t> plane(stride * h);
        // Bands of three rows are blank in every twelve: rows 0 to 2 and 12 to 14 for plane 0,
        // shifted for the other planes. The rows between mix 0xAA bytes with a block of set bits
        // that moves right with y % 4.
        for (uint32_t y = 0; y < h; ++y)
            for (size_t i = 0; i < stride; ++i)   // lines, blocks and repeats
                plane[y * stride + i] = uint8_t((y / 3 + p) % 4 == 0 ? 0 : (i * 29 + y * 7 + p) % 5 ? 0xF0 >> (y % 4) : 0xAA);
        img.planes.push_back(plane);
    }
    Bytes out;
    // EXPECT is used because the ASSERT macros return without a value and so cannot stand in a
    // function that returns Bytes.
    EXPECT_EQ(jbig::Error::kOk, jbig::Encode(img, &out));
    return out;
}

// The height shrinks by three rows after the first stripe.
Bytes WithNewLen(Bytes b)
{
    // Byte 19 of the 20-byte header holds the option bits, and bytes 8 to 11 the height, high byte
    // first. b is a copy, so the caller's stream stays as it was.
    b[19] |= jbig::kOptVLength;
    uint32_t h = uint32_t(b[8]) << 24 | b[9] << 16 | b[10] << 8 | b[11];
    for (size_t i = 20; i + 1 < b.size(); ++i) {
        // FF 02 ends a stripe. The new height goes in directly behind the first one as FF 05 and
        // four bytes, high byte first: a height of 24 becomes 21.
        if (b[i] == 0xFF && b[i + 1] == 0x02) {
            const uint32_t n = h - 3;
            Bytes m = {0xFF, 0x05, uint8_t(n >> 24), uint8_t(n >> 16), uint8_t(n >> 8), uint8_t(n)};
            b.insert(b.begin() + i + 2, m.begin(), m.end());
            break;
        }
        // An 0xFF and the byte after it form one unit, so both are stepped over and the second is
        // never taken for the start of a marker.
        if (b[i] == 0xFF)
            ++i;
    }
    return b;
}

// Checks every row against the frame announced by Begin.
class CheckingSink : public jbig::RowSink {
 public:
  // A bad frame is noted in bad_ but still accepted, so decoding goes on and DecodesSanely reports
  // the problem afterwards.
  bool Begin(const jbig::Format& f) override {
    if (begun_) bad_ = "Begin twice";
    begun_ = true;
    f_ = f;
    // Computed in 64 bits, since a 32-bit product could wrap to a value below the 256 MiB limit.
    const uint64_t bytes = uint64_t(f.stride()) * f.height * f.planes;
    if (f.width == 0 || f.height == 0 || f.planes == 0 || f.width > 65535 || f.height > 65535 ||
        f.planes > 32 || bytes > (256u << 20))
      bad_ = "frame beyond the limits";
    return true;
  }
  void Row(unsigned plane, uint32_t y, const uint8_t* row) override {
    if (!begun_) bad_ = "row before Begin";
    if (plane >= f_.planes || y >= f_.height) bad_ = "row outside the frame";
    // The volatile read forces a real access to the last byte of the row, so that a memory checker
    // can notice a row shorter than the stride.
    volatile uint8_t last = row[f_.stride() - 1];
    (void)last;
    ++rows_;
  }
  // Empty means no complaint; a later problem replaces an earlier one.
  std::string bad_;
  bool begun_ = false;
  uint64_t rows_ = 0;
  jbig::Format f_;
};

// Totals over all seeds, cuts and mutations, printed at the end of the test.
int g_cases = 0, g_decoded = 0;

::testing::AssertionResult DecodesSanely(const Bytes& b)
{
    ++g_cases;
    CheckingSink sink;
    jbig::Error e;
    jbig::Image img;
    jbig::Error e2;
    // Runs the same bytes through the row sink and through the whole-image decoder, which have to
    // return the same result.
    try {
        e = jbig::Decode(b.data(), b.size(), &sink);
        e2 = jbig::Decode(b.data(), b.size(), &img);
    } catch (...) {
        return ::testing::AssertionFailure() << "exception escaped";
    }
    // Comes before the look at the error codes, because rows delivered ahead of a decoding error
    // must lie inside the frame as well.
    if (!sink.bad_.empty())
        return ::testing::AssertionFailure() << sink.bad_;
    if (e != e2)
        return ::testing::AssertionFailure() << "the two decoders disagree";
    if (e != jbig::Error::kOk)
        return img.planes.empty() ? ::testing::AssertionSuccess()
                                  : ::testing::AssertionFailure() << "failed decode kept planes";
    ++g_decoded;
    // Only an upper bound on rows is checked: 43 rows in one plane allow at most 43 calls.
    if (!sink.begun_ || sink.rows_ > uint64_t(sink.f_.height) * sink.f_.planes)
        return ::testing::AssertionFailure() << "rows " << sink.rows_;
    if (img.planes.size() != img.format.planes)
        return ::testing::AssertionFailure() << "plane count";
    for (const auto& p : img.planes)
        if (p.size() != img.format.stride() * img.format.height)
            return ::testing::AssertionFailure() << "plane size";
    return ::testing::AssertionSuccess();
}

TEST(JbigRobustness, DamagedStreamsDecodeOrFail)
{
    fuzz::Watchdog dog;
    using namespace jbig;
    struct Seed {
        const char* name;
        Bytes data;
        int cases;
    } seeds[] = {
        {"1 plane", Encoded(61, 43, 1, 128, kOrderIleave | kOrderSmid, kOptTpbOn, 8), 700},
        {"5 planes", Encoded(37, 29, 5, 128, kOrderIleave | kOrderSmid, kOptTpbOn, 8), 700},
        {"stripes, planes outer", Encoded(40, 30, 3, 8, kOrderHitolo, kOptTpbOn | kOptLrlTwo, 16), 500},
        {"seq, no prediction", Encoded(25, 20, 2, 5, kOrderSeq | kOrderIleave, 0, 0), 500},
        {"height change", WithNewLen(Encoded(33, 24, 1, 8, kOrderIleave | kOrderSmid, kOptTpbOn, 8)), 500},
    };
    fuzz::Shape shape;
    // These single bytes and the three four-byte fields below cover the 20 header bytes exactly
    // once.
    for (size_t o : {0, 1, 2, 3, 16, 17, 18, 19})
        shape.fields.push_back({o, 1, false});
    for (size_t o : {4, 8, 12})
        shape.fields.push_back({o, 4, true});
    // Byte groups starting with 0xFF, including the FF 02 and FF 05 that WithNewLen uses. The FF
    // 05 entries carry the heights 1, 4294967295 and 0.
    shape.tokens = {{0xFF, 0x02}, {0xFF, 0x03}, {0xFF, 0x04}, {0xFF, 0x00}, {0xFF},
                    {0xFF, 0x05, 0, 0, 0, 1}, {0xFF, 0x05, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x05, 0, 0, 0, 0},
                    {0xFF, 0x06, 0, 0, 0, 0, 5, 0}, {0xFF, 0x06, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F, 0},
                    {0xFF, 0x06, 0, 0, 0, 1, 0x80, 1}, {0xFF, 0x06, 0, 0, 0, 2, 3, 0},
                    {0xFF, 0x07, 0xFF, 0xFF, 0xFF, 0xFF}, {0xFF, 0x07, 0, 0, 0, 2, 'a', 'b'}};
    uint64_t salt = 1;
    int index = 0;
    for (const Seed& s : seeds) {
        jbig::Image whole;
        // The undamaged seed must decode first; otherwise its mutations would mostly exercise
        // early failure.
        ASSERT_EQ(jbig::Error::kOk, jbig::Decode(s.data.data(), s.data.size(), &whole)) << s.name;
        ASSERT_TRUE(DecodesSanely(s.data)) << s.name;
        // Cuts at every length from 0 to 24, then in steps of 1 + size / 32, so a 320-byte stream
        // is cut every 11 bytes and a long one adds at most about 32 cuts.
        for (size_t n = 0; n < s.data.size(); n += n < 24 ? 1 : 1 + s.data.size() / 32) {
            fuzz::Begin(s.name, index++);
            ASSERT_TRUE(DecodesSanely(Bytes(s.data.begin(), s.data.begin() + n))) << s.name << " cut at " << n;
        }
        // salt differs for each seed, so each gets its own fixed starting value for the generator.
        fuzz::Rng rng(0x7B16 ^ salt++);
        for (int c = 0; c < s.cases; ++c) {
            Bytes m = fuzz::Mutate(s.data, rng, 20, &shape);
            fuzz::Begin(s.name, index++);
            ASSERT_TRUE(DecodesSanely(m)) << s.name << " mutation " << c;
        }
    }
    printf("JBIG streams: %d cases, %d decoded\n", g_cases, g_decoded);
}

}  // namespace
