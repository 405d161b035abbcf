/*
 * Exercises the bi-level codec through its public interface: synthetic planes are built, encoded,
 * decoded again and compared bit for bit. A small set of helpers makes the planes, fills in a
 * Format and runs the round trip, and the tests vary size, stripe height, options and plane order
 * around them. Since a round trip cannot notice a mistake shared by both directions, fixed streams
 * and hashes also pin the exact bytes. Further tests damage, cut or hand-build streams and check
 * which error comes back, and the last ones drive the row and stripe callbacks, with one thread
 * and with several.
 */
#include <gtest/gtest.h>

#include <cstdint>
#include <cstring>
#include <random>
#include <string>
#include <vector>

#include "jbig.h"

namespace {

using jbig::Error;
using jbig::Format;
using jbig::Image;

// The number of a kind is what failure messages print as "content", so inserting one in the middle
// shifts the numbers of those after it.
enum class Content { kWhite, kBlack, kNoise, kSparse, kBlocks, kRepeatedLines, kPeriodic, kPeriodicFar };

// Fills one plane; bits past the width are left zero.
std::vector<uint8_t> MakePlane(uint32_t w, uint32_t h, Content c, unsigned seed) {
  // Rows are padded to whole bytes: 37 pixels take (37 + 7) / 8 = 5 bytes, 8 pixels take 1.
  const size_t stride = (static_cast<size_t>(w) + 7) / 8;
  std::vector<uint8_t> p(stride * h, 0);
  // The raw output of mt19937 is fixed by the C++ standard, while that of the library's
  // distributions is not; hence the plain rng() % n below. The hashes in EncoderOutputIsUnchanged
  // depend on these planes, so changing the number or order of draws for a kind breaks them just
  // as a change of the encoder would.
  std::mt19937 rng(seed);
  // The leftmost pixel is the top bit of its byte. Pixel 10 lands in byte 10 >> 3 = 1 under the
  // mask 0x80 >> 2 = 0x20.
  auto set = [&](uint32_t x, uint32_t y) { p[y * stride + (x >> 3)] |= 0x80 >> (x & 7); };
  auto flip = [&](uint32_t x, uint32_t y) { p[y * stride + (x >> 3)] ^= 0x80 >> (x & 7); };
  switch (c) {
    case Content::kWhite:
      break;
    case Content::kBlack:
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x) set(x, y);
      break;
    case Content::kNoise:
    case Content::kSparse:
      // Noise sets about one pixel in 2, sparse about one in 50; both draw one number per pixel.
      for (uint32_t y = 0; y < h; ++y)
        for (uint32_t x = 0; x < w; ++x)
          if (rng() % (c == Content::kNoise ? 2 : 50) == 0) set(x, y);
      break;
    case Content::kBlocks:
      // Sixty rectangles of up to 30 x 20 pixels, cut off at the right and bottom edges. They are
      // flipped rather than set, so an overlap turns white again and gives more edges. The modulo
      // by w and h needs both to be nonzero.
      for (int i = 0; i < 60; ++i) {
        const uint32_t x0 = rng() % w, y0 = rng() % h, bw = 1 + rng() % 30, bh = 1 + rng() % 20;
        for (uint32_t y = y0; y < h && y < y0 + bh; ++y)
          for (uint32_t x = x0; x < w && x < x0 + bw; ++x) flip(x, y);
      }
      break;
    case Content::kRepeatedLines:
      // Runs of identical lines of varying length: typical prediction's case.
      for (uint32_t y = 0; y < h; ++y) {
        if (y > 0 && rng() % 4 != 0) {
          std::memcpy(&p[y * stride], &p[(y - 1) * stride], stride);
          continue;
        }
        for (uint32_t x = 0; x < w; ++x)
          if (rng() % 3 == 0) set(x, y);
      }
      break;
    case Content::kPeriodic:
      // A random pattern per line, repeated every 6 pixels: only a moved
      // template pixel predicts it.
      for (uint32_t y = 0; y < h; ++y) {
        // Six random bits are one period: pixel x takes bit x % 6, so pixels 0, 6 and 12 are equal
        // on a line, while neighbouring lines are unrelated.
        const unsigned pat = rng() & 63;
        for (uint32_t x = 0; x < w; ++x)
          if ((pat >> (x % 6)) & 1) set(x, y);
      }
      break;
    case Content::kPeriodicFar:
      // The same every 23 pixels: the template pixel moves beyond the
      // current byte and the one before.
      for (uint32_t y = 0; y < h; ++y) {
        // The mask keeps 23 bits, one for each position of the period. A shift limit of 8 cannot
        // reach that far back, which is why the cases using this kind pass 127.
        const unsigned pat = rng() & 0x7fffff;
        for (uint32_t x = 0; x < w; ++x)
          if ((pat >> (x % 23)) & 1) set(x, y);
      }
      break;
  }
  return p;
}

// Plane p uses seed + p, so planes of a random kind differ and a mix-up of planes shows in the
// comparison. White and black planes are alike whatever the seed.
Image MakeImage(const Format& f, Content c, unsigned seed) {
  Image img;
  img.format = f;
  for (unsigned p = 0; p < f.planes; ++p) img.planes.push_back(MakePlane(f.width, f.height, c, seed + p));
  return img;
}

// Arguments are positional, so a test that wants another mx or order must also spell out the ones
// before it. The values are not checked here, which lets the bad-parameter tests build invalid
// formats with it.
Format Fmt(uint32_t w, uint32_t h, unsigned planes = 1, uint32_t l0 = 128,
           uint8_t options = jbig::kOptTpbOn, uint8_t mx = 8,
           uint8_t order = jbig::kOrderIleave | jbig::kOrderSmid) {
  Format f;
  f.width = w;
  f.height = h;
  f.planes = planes;
  f.stripeRows = l0;
  f.options = options;
  f.maxAtShift = mx;
  f.order = order;
  return f;
}

// Uses EXPECT because gtest's ASSERT macros return without a value and need a void function. After
// a failed encode the test therefore goes on with whatever the vector holds.
std::vector<uint8_t> EncodeOk(const Image& img) {
  std::vector<uint8_t> out;
  EXPECT_EQ(jbig::Encode(img, &out), Error::kOk);
  return out;
}

// Compares the format fields and then the planes. A failed ASSERT leaves only this helper, not the
// calling test, so a loop over cases still runs the remaining ones; the text in what tells them
// apart.
void ExpectRoundTrip(const Image& img, const std::string& what) {
  const std::vector<uint8_t> data = EncodeOk(img);
  Image back;
  ASSERT_EQ(jbig::Decode(data.data(), data.size(), &back), Error::kOk) << what;
  EXPECT_EQ(back.format.width, img.format.width) << what;
  EXPECT_EQ(back.format.height, img.format.height) << what;
  EXPECT_EQ(back.format.planes, img.format.planes) << what;
  EXPECT_EQ(back.format.stripeRows, img.format.stripeRows) << what;
  EXPECT_EQ(back.format.options, img.format.options) << what;
  // The plane counts must agree before the loop indexes both vectors with the same p.
  ASSERT_EQ(back.planes.size(), img.planes.size()) << what;
  for (size_t p = 0; p < img.planes.size(); ++p) {
    // Comparing inside EXPECT_TRUE keeps a failure to one line; EXPECT_EQ would try to print the
    // contents of both planes.
    EXPECT_TRUE(back.planes[p] == img.planes[p]) << what << " plane " << p;
  }
}

TEST(JbigRoundTrip, SizesContentsAndOptions) {
  // The rows aim at edges: widths just under, at and over a byte, single rows and columns, and
  // heights that do not divide into stripes. 129 rows at 64 give stripes of 64, 64 and 1, 127 rows
  // give 64 and 63, and a stripe height of 1000 over 90 rows gives one short stripe.
  struct Case {
    uint32_t w, h, l0;
    Content content;
    uint8_t options, mx;
  } cases[] = {
      {1, 1, 128, Content::kWhite, jbig::kOptTpbOn, 8},
      {1, 1, 128, Content::kBlack, jbig::kOptTpbOn, 8},
      {1, 1, 1, Content::kBlack, 0, 0},
      {3, 2, 1, Content::kNoise, jbig::kOptLrlTwo, 8},
      {7, 5, 2, Content::kNoise, jbig::kOptTpbOn, 8},
      {8, 8, 3, Content::kBlack, jbig::kOptTpbOn | jbig::kOptLrlTwo, 8},
      {9, 17, 4, Content::kNoise, 0, 0},
      {61, 1, 128, Content::kNoise, jbig::kOptTpbOn, 8},
      {1, 61, 8, Content::kNoise, jbig::kOptTpbOn | jbig::kOptLrlTwo, 8},
      {129, 200, 64, Content::kWhite, jbig::kOptTpbOn, 8},
      {129, 200, 64, Content::kBlack, 0, 8},
      {250, 129, 64, Content::kBlocks, jbig::kOptTpbOn, 8},       // stripe boundary + 1 row
      {250, 127, 64, Content::kBlocks, jbig::kOptLrlTwo, 0},      // stripe boundary - 1 row
      {333, 256, 128, Content::kSparse, jbig::kOptTpbOn, 8},
      {333, 256, 7, Content::kRepeatedLines, jbig::kOptTpbOn, 8},
      {333, 256, 100, Content::kRepeatedLines, jbig::kOptTpbOn | jbig::kOptLrlTwo, 0},
      {202, 300, 32, Content::kPeriodic, jbig::kOptTpbOn, 8},
      {202, 300, 32, Content::kPeriodic, jbig::kOptLrlTwo, 127},
      {300, 90, 1000, Content::kNoise, jbig::kOptTpbOn | jbig::kOptTpdOn | jbig::kOptDpOn, 8},
  };
  // The seed advances per case, so a row added in the middle of the table changes the random
  // planes of the rows after it. That is harmless here, as no bytes are pinned.
  unsigned seed = 10;
  for (const Case& c : cases) {
    const Image img = MakeImage(Fmt(c.w, c.h, 1, c.l0, c.options, c.mx), c.content, seed++);
    ExpectRoundTrip(img, std::to_string(c.w) + "x" + std::to_string(c.h) + " L0=" +
                             std::to_string(c.l0) + " content " +
                             std::to_string(static_cast<int>(c.content)) + " options " +
                             std::to_string(c.options) + " mx " + std::to_string(c.mx));
  }
}

// A fixed 37 x 21 image (rows 9 to 14 alike) and its streams as pbmtojbg
// writes them (-q -s 8 -m 0, with -p 8 and -p 72): our coder must produce and
// read exactly these bytes.
std::vector<uint8_t> FixtureImage() {
  const uint32_t w = 37, h = 21;
  std::vector<uint8_t> p(5 * h, 0);
  for (uint32_t y = 0; y < h; ++y) {
    // Rows 9 to 14 are computed as row 9, which gives five rows equal to the one above them for
    // typical prediction to find.
    const uint32_t yy = y >= 9 && y <= 14 ? 9 : y;
    // A pixel is black when the polynomial leaves 0, 1 or 2 modulo 7. At x = 1, y = 1 it is 1 + 3
    // + 1 = 5, so that pixel stays white; at x = 0, y = 0 it is 0 and the pixel is set.
    for (uint32_t x = 0; x < w; ++x)
      if ((x * x + 3 * yy * yy + x * yy) % 7 < 3) p[y * 5 + (x >> 3)] |= 0x80 >> (x & 7);
  }
  return p;
}

// Belongs to the options without kOptLrlTwo. It serves both as the expected output of the encoder
// and as input to the decoder, so it must stay in step with FixtureImage and the format built in
// the test.
const uint8_t kThreeLineStream[] = {
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x03, 0x08, 0xf1, 0x00, 0x81, 0x6c, 0x39, 0xae, 0x29, 0xcf, 0x36, 0x57,
    0xfb, 0xbb, 0xac, 0x70, 0x72, 0x3f, 0xa4, 0xcb, 0x1e, 0xa1, 0x80, 0xff, 0x02, 0x64, 0x05,
    0x8a, 0x7d, 0xeb, 0xff, 0x02, 0x65, 0x85, 0x21, 0xf3, 0x27, 0xb6, 0xc0, 0xff, 0x02};
const uint8_t kTwoLineStream[] = {
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x00, 0x25, 0x00, 0x00, 0x00, 0x15, 0x00, 0x00, 0x00,
    0x08, 0x00, 0x00, 0x03, 0x48, 0xf2, 0xba, 0x6b, 0x70, 0x95, 0x6f, 0x32, 0xb7, 0x1a, 0x04,
    0x18, 0x16, 0x3b, 0x89, 0x33, 0x9c, 0xed, 0x7b, 0xb0, 0xf2, 0x2c, 0xe0, 0xff, 0x02, 0x00,
    0x1c, 0xee, 0x34, 0x58, 0xc0, 0xff, 0x02, 0x05, 0x51, 0x2b, 0xaf, 0x10, 0x69, 0x40, 0xff,
    0x02};

// Checks each direction against the fixed bytes on its own, so an error that encoder and decoder
// share cannot cancel out as it would in a round trip.
TEST(JbigKnownStreams, EncodeAndDecodeByteForByte) {
  struct Case {
    uint8_t options;
    const uint8_t* bytes;
    size_t size;
  } cases[] = {
      {jbig::kOptTpbOn, kThreeLineStream, sizeof kThreeLineStream},
      {jbig::kOptTpbOn | jbig::kOptLrlTwo, kTwoLineStream, sizeof kTwoLineStream},
  };
  for (const Case& c : cases) {
    Image img;
    // 21 rows in stripes of 8 make three stripes of 8, 8 and 5 rows. The shift limit of 0 matches
    // the -m 0 the streams were written with.
    img.format = Fmt(37, 21, 1, 8, c.options, 0);
    img.planes.push_back(FixtureImage());
    EXPECT_EQ(EncodeOk(img), std::vector<uint8_t>(c.bytes, c.bytes + c.size)) << int(c.options);
    Image back;
    ASSERT_EQ(jbig::Decode(c.bytes, c.size, &back), Error::kOk);
    EXPECT_TRUE(back.planes[0] == img.planes[0]) << int(c.options);
  }
}

TEST(JbigRoundTrip, MultiplePlanesInEveryOrder) {
  const uint8_t orders[] = {
      0,
      jbig::kOrderIleave,
      jbig::kOrderIleave | jbig::kOrderSmid,
      jbig::kOrderSeq,
      jbig::kOrderSeq | jbig::kOrderSmid,
      jbig::kOrderSeq | jbig::kOrderIleave,
      jbig::kOrderHitolo | jbig::kOrderIleave | jbig::kOrderSmid,
  };
  for (uint8_t order : orders) {
    for (unsigned planes : {2u, 5u, 8u}) {
      // The seed mixes order and plane count, so the combinations work on different images. 70
      // rows in stripes of 16 leave a last stripe of 6.
      Image img = MakeImage(Fmt(97, 70, planes, 16, jbig::kOptTpbOn, 8, order), Content::kBlocks,
                            order * 10 + planes);
      img.planes[0] = MakePlane(97, 70, Content::kPeriodic, 3);  // planes differ in kind
      ExpectRoundTrip(img, "order " + std::to_string(order) + " planes " + std::to_string(planes));
    }
  }
}

TEST(JbigRoundTrip, PlaneOrderDecidesTheSequenceOfStripes) {
  // Two planes, two stripes: one all black, one white. The stripe with the
  // black plane is long, the others short, so the sequence shows in where the
  // long stripe sits.
  Image img = MakeImage(Fmt(64, 4, 2, 2, 0, 0, 0), Content::kWhite, 1);
  // Plane 0 stays white and plane 1 becomes noise. A stripe is 2 rows of 8 bytes, so a noisy one
  // holds 16 random bytes that hardly compress, while a white one shrinks to very little; the
  // threshold of 8 below separates the two.
  img.planes[1] = MakePlane(64, 4, Content::kNoise, 2);
  std::vector<uint8_t> planesOuter, stripesOuter;
  ASSERT_EQ(jbig::Encode(img, &planesOuter), Error::kOk);
  // Only the order changes; the pixels stay the same. Calling the planes W and N, order 0 gives W
  // W N N and this one gives W N W N.
  img.format.order = jbig::kOrderIleave | jbig::kOrderSmid;
  ASSERT_EQ(jbig::Encode(img, &stripesOuter), Error::kOk);
  // Planes outer: white stripes come first, so the first terminator is near
  // the header; stripes outer: the second stripe entity is the noisy one.
  auto firstMarker = [](const std::vector<uint8_t>& d, size_t from) {
    // A 0xff inside the coded data is followed by a stuffed zero, so the pair 0xff 0x02 can only
    // be a stripe's terminator. With no match the size of the stream is returned.
    for (size_t i = from; i + 1 < d.size(); ++i)
      if (d[i] == 0xff && d[i + 1] == 0x02) return i;
    return d.size();
  };
  // Offset 20 skips the header. Searching on from a + 2 steps over the terminator just found, so b
  // - a is the length of the second stripe's data plus 2.
  const size_t a = firstMarker(planesOuter, 20);
  const size_t b = firstMarker(planesOuter, a + 2);
  EXPECT_LT(b - a, 8u);  // both white stripes first
  const size_t c = firstMarker(stripesOuter, 20);
  const size_t d = firstMarker(stripesOuter, c + 2);
  EXPECT_GT(d - c, 8u);  // white stripe, then the noisy one
}

TEST(JbigRoundTrip, PaddingBitsOfTheInputAreIgnored) {
  Image img = MakeImage(Fmt(13, 9, 1, 4), Content::kNoise, 5);
  Image dirty = img;
  // 13 pixels fill one byte and 5 bits of a second, so the odd bytes end the rows and their low
  // three bits are padding. Setting them must not change what is decoded.
  for (size_t i = 1; i < dirty.planes[0].size(); i += 2) dirty.planes[0][i] |= 0x07;
  const std::vector<uint8_t> data = EncodeOk(dirty);
  Image back;
  ASSERT_EQ(jbig::Decode(data.data(), data.size(), &back), Error::kOk);
  EXPECT_TRUE(back.planes[0] == img.planes[0]);
}

TEST(JbigRoundTrip, WiderCallerStride) {
  const Format f = Fmt(20, 6, 1, 4);
  const std::vector<uint8_t> tight = MakePlane(20, 6, Content::kNoise, 9);
  // 20 pixels need 3 bytes per row, but the caller's rows are 8 bytes apart. The 5 bytes between
  // them hold 0xaa, so an encoder stepping by 3 instead of 8 would read wrong pixels.
  std::vector<uint8_t> wide(8 * 6, 0xaa);
  for (int y = 0; y < 6; ++y) std::memcpy(&wide[y * 8], &tight[y * 3], 3);
  const uint8_t* p = wide.data();
  std::vector<uint8_t> data;
  ASSERT_EQ(jbig::Encode(f, &p, 8, &data), Error::kOk);
  Image back;
  ASSERT_EQ(jbig::Decode(data.data(), data.size(), &back), Error::kOk);
  // The last byte of each row has 4 padding bits, which must come back clear.
  std::vector<uint8_t> expect = tight;
  for (int y = 0; y < 6; ++y) expect[y * 3 + 2] &= 0xf0;
  EXPECT_TRUE(back.planes[0] == expect);
}

TEST(JbigRoundTrip, CompressesWhatItShould) {
  // Unpacked, the page takes 310 x 300 = 93,000 bytes.
  const Image white = MakeImage(Fmt(2480, 300, 1), Content::kWhite, 1);
  EXPECT_LT(EncodeOk(white).size(), 100u);
  // The same image is coded twice, first with the template pixel held in place by a limit of 0,
  // then free to move up to 8, which covers the period of 6. Moving it must cut the stream to less
  // than a third.
  Image periodic = MakeImage(Fmt(600, 300, 1, 64, jbig::kOptTpbOn, 0), Content::kPeriodic, 2);
  const size_t fixed = EncodeOk(periodic).size();
  periodic.format.maxAtShift = 8;
  const size_t moved = EncodeOk(periodic).size();
  EXPECT_LT(moved * 3, fixed);  // the moved template pixel finds the period
}

TEST(JbigGrey, SplitAndMergeGrayCodedValues) {
  const uint32_t w = 11, h = 3;
  std::vector<uint8_t> values(w * h);
  // 33 values run through 0 to 31 and end with 0 again, so each 5-bit value passes through the
  // split and the merge.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>(i % 32);
  for (bool gray : {true, false}) {
    Image img;
    img.format = Fmt(w, h, 5);
    img.planes = jbig::SplitPlanes(values.data(), w, h, w, 5, gray);
    ASSERT_EQ(img.planes.size(), 5u);
    std::vector<uint8_t> back(values.size());
    jbig::MergePlanes(img, gray, back.data(), w);
    EXPECT_EQ(back, values);
  }
  // Value 31 is Gray 10000: only the most significant plane is set.
  const uint8_t v = 31;
  // The Gray code of v is v ^ (v >> 1): 31 ^ 15 = 16, which is 10000 in binary. Plane 0 holds the
  // most significant bit, and the single pixel sits in the top bit of its byte.
  const auto planes = jbig::SplitPlanes(&v, 1, 1, 1, 5, true);
  EXPECT_EQ(planes[0][0], 0x80);
  for (int p = 1; p < 5; ++p) EXPECT_EQ(planes[p][0], 0x00);
}

// The row interfaces, as a caller with 8-bit grey rows uses them.
class GreySink : public jbig::RowSink {
 public:
  // Counts the call and keeps the format before it may refuse, so a test can tell a refused start
  // from one that did not happen. The values start at zero because Row builds each of them up from
  // several planes.
  bool Begin(const Format& f) override {
    ++begins;
    format = f;
    if (refuse) return false;
    values.assign(static_cast<size_t>(f.width) * f.height, 0);
    return true;
  }
  void Row(unsigned plane, uint32_t y, const uint8_t* row) override {
    jbig::AddPlaneRow(row, format.width, format.planes, plane, &values[y * format.width]);
  }
  Format format;
  std::vector<uint8_t> values;
  int begins = 0;
  bool refuse = false;
};

TEST(JbigRows, GreyValuesThroughRowSourceAndSink) {
  const uint32_t w = 83, h = 61;
  std::vector<uint8_t> values(w * h);
  std::mt19937 rng(4);
  // The top 20 rows hold the constant 31, and below them run diagonal bands 5 pixels wide with a
  // random step of 0 or 1. The mask keeps the values within the 5 planes.
  for (uint32_t y = 0; y < h; ++y)
    for (uint32_t x = 0; x < w; ++x)
      values[y * w + x] = static_cast<uint8_t>(y < 20 ? 31 : ((x + y) / 5 + rng() % 2) & 31);
  for (uint8_t order : {uint8_t(0), uint8_t(jbig::kOrderIleave | jbig::kOrderSmid)}) {
    const Format f = Fmt(w, h, 5, 16, jbig::kOptTpbOn, 8, order);
    std::vector<uint8_t> fromRows;
    ASSERT_EQ(jbig::Encode(
                  f,
                  [&](unsigned p, uint32_t y, uint8_t* row) {
                    jbig::ExtractPlaneRow(&values[y * w], w, 5, p, true, row);
                  },
                  &fromRows),
              Error::kOk);
    Image planes;
    planes.format = f;
    planes.planes = jbig::SplitPlanes(values.data(), w, h, w, 5, true);
    // The row source and the ready-made planes describe the same image, so the two ways into the
    // encoder must give identical bytes.
    EXPECT_EQ(fromRows, EncodeOk(planes));

    GreySink sink;
    ASSERT_EQ(jbig::Decode(fromRows.data(), fromRows.size(), &sink), Error::kOk);
    // The planes were extracted as Gray code, so the sink has gathered Gray values. They are
    // turned back only here, after the last row, since a value needs all five of its bits.
    jbig::GrayToBinary(sink.values.data(), sink.values.size(), 5);
    EXPECT_EQ(sink.values, values);
    EXPECT_EQ(sink.begins, 1);

    // A refused start stops at once; a broken stream never starts.
    GreySink refusing;
    refusing.refuse = true;
    EXPECT_EQ(jbig::Decode(fromRows.data(), fromRows.size(), &refusing), Error::kNoMemory);
    GreySink broken;
    // One byte less leaves the final terminator incomplete. That begins stays 0 shows that the
    // decoder finds this out before it calls the sink at all.
    EXPECT_EQ(jbig::Decode(fromRows.data(), fromRows.size() - 1, &broken), Error::kTruncated);
    EXPECT_EQ(broken.begins, 0);
  }
}

TEST(JbigEncode, RejectsBadParameters) {
  const std::vector<uint8_t> row(64, 0);
  // Just two plane pointers exist although one case asks for 256 planes: the encoder has to refuse
  // the format before it looks at them.
  const uint8_t* planes[2] = {row.data(), row.data()};
  // Each row breaks one rule and keeps the rest valid, so the refusal can be traced to that rule.
  // In the last one the stride is at fault: 17 pixels need 3 bytes and it gives 2.
  struct Case {
    Format f;
    size_t stride;
  } cases[] = {
      {Fmt(0, 1), 8},   {Fmt(1, 0), 8},   {Fmt(8, 1, 0), 8},    {Fmt(8, 1, 256), 8},
      {Fmt(8, 1, 1, 0), 8},               {Fmt(8, 1, 1, 1, 0, 128), 8},
      {Fmt(8, 1, 1, 1, 0, 0, jbig::kOrderSmid), 8},
      {Fmt(8, 1, 1, 1, jbig::kOptVLength), 8},
      {Fmt(8, 1, 1, 1, 0x80), 8},          {Fmt(17, 1), 2},
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> out;
    EXPECT_EQ(jbig::Encode(c.f, planes, c.stride, &out), Error::kBadParams)
        << c.f.width << "x" << c.f.height << " planes " << c.f.planes;
  }
  std::vector<uint8_t> out;
  EXPECT_EQ(jbig::Encode(Fmt(8, 1), nullptr, 1, &out), Error::kBadParams);
  EXPECT_EQ(jbig::Encode(Fmt(8, 1), jbig::RowSource(), &out), Error::kBadParams);
  const uint8_t* none[1] = {nullptr};
  EXPECT_EQ(jbig::Encode(Fmt(8, 1), none, 1, &out), Error::kBadParams);
  Image img = MakeImage(Fmt(8, 8, 2), Content::kWhite, 1);
  // An 8 x 8 plane takes 8 bytes, so the second plane is one byte short.
  img.planes[1].resize(7);
  EXPECT_EQ(jbig::Encode(img, &out), Error::kBadParams);
}

// ---------------------------------------------------------------- bad input

class JbigDecode : public ::testing::Test {
 protected:
  // Runs afresh before each JbigDecode test, so a test may alter the image or the stream. 50 rows
  // in stripes of 16 and three planes give 4 x 3 = 12 coded stripes, the last of each plane 2 rows
  // high.
  void SetUp() override {
    image_ = MakeImage(Fmt(77, 50, 3, 16), Content::kBlocks, 3);
    image_.planes[0] = MakePlane(77, 50, Content::kPeriodic, 4);  // brings ATMOVE markers
    stream_ = EncodeOk(image_);
  }
  // Also holds the decoder to a rule the tests would otherwise repeat: on an error the image has
  // no planes. A caller that wants the pixels passes img; otherwise a local image takes them.
  Error DecodeBytes(const std::vector<uint8_t>& d, Image* img = nullptr,
                    const jbig::Limits& lim = jbig::Limits()) {
    Image local;
    Image* out = img ? img : &local;
    const Error e = jbig::Decode(d.data(), d.size(), out, lim);
    if (e != Error::kOk) {
      EXPECT_TRUE(out->planes.empty());
    }
    return e;
  }
  // Builds the 20 header bytes by hand, so sizes the encoder would refuse can be tried. The three
  // sizes are stored high byte first from offsets 4, 8 and 12 (1000 becomes 00 00 03 e8), and mx,
  // order and options follow at 16, 18 and 19, the offsets other tests patch.
  static std::vector<uint8_t> Header(uint32_t w, uint32_t h, uint32_t l0, uint8_t planes = 1,
                                     uint8_t options = 0, uint8_t mx = 0) {
    std::vector<uint8_t> d = {0, 0, planes, 0};
    for (uint32_t v : {w, h, l0})
      for (int s = 24; s >= 0; s -= 8) d.push_back(static_cast<uint8_t>(v >> s));
    d.push_back(mx);
    d.push_back(0);
    d.push_back(jbig::kOrderIleave | jbig::kOrderSmid);
    d.push_back(options);
    return d;
  }
  static void Append(std::vector<uint8_t>* d, std::initializer_list<int> bytes) {
    for (int b : bytes) d->push_back(static_cast<uint8_t>(b));
  }
  Image image_;
  std::vector<uint8_t> stream_;
};

TEST_F(JbigDecode, EveryTruncationIsAnError) {
  ASSERT_EQ(DecodeBytes(stream_), Error::kOk);
  // Takes each proper prefix, from no bytes to one byte short, so cuts fall in the header, in
  // segments, in coded data and between stripes. None of them may pass for a complete image or for
  // another kind of error.
  for (size_t n = 0; n < stream_.size(); ++n) {
    const std::vector<uint8_t> cut(stream_.begin(), stream_.begin() + static_cast<ptrdiff_t>(n));
    const Error e = DecodeBytes(cut);
    EXPECT_TRUE(e == Error::kTruncated) << "length " << n << ": " << jbig::ErrorText(e);
  }
  Image img;
  EXPECT_EQ(jbig::Decode(nullptr, 0, &img), Error::kTruncated);
}

TEST_F(JbigDecode, BadHeaderFields) {
  struct Case {
    size_t at;
    uint8_t value;
    Error expect;
  } cases[] = {
      {0, 1, Error::kBadHeader},     // DL above D
      {1, 1, Error::kUnsupported},   // resolution layers
      {2, 0, Error::kBadHeader},     // no planes
      {3, 1, Error::kBadHeader},     // fill byte
      {7, 0, Error::kBadHeader},     // (with bytes 4..6 zero) width 0
      {11, 0, Error::kBadHeader},    // height 0
      {15, 0, Error::kBadHeader},    // L0 0
      {16, 128, Error::kBadHeader},  // MX
      {18, 0x01, Error::kBadHeader}, // SMID alone
      {18, 0x07, Error::kBadHeader},
      {18, 0x13, Error::kBadHeader},
      {19, 0x80, Error::kBadHeader},
      {2, 33, Error::kTooLarge},     // above the plane limit
  };
  for (const Case& c : cases) {
    std::vector<uint8_t> d = stream_;
    // Offsets 7, 11 and 15 are the last bytes of the 4-byte width, height and stripe height. The
    // three bytes before them are cleared so that the whole field becomes 0, not just its low
    // byte.
    if (c.at == 7 || c.at == 11 || c.at == 15) std::memset(&d[c.at - 3], 0, 3);
    d[c.at] = c.value;
    EXPECT_EQ(DecodeBytes(d), c.expect) << "byte " << c.at;
  }
}

TEST_F(JbigDecode, SizesBeyondTheLimits) {
  // The sizes go over by a side, by the bytes in total (20000 x 20000 in 8 planes is 400,000,000
  // bytes), or so far that a size computed in 32 bits would wrap to a small number and slip past
  // the check.
  struct Case {
    uint32_t w, h;
    uint8_t planes;
  } cases[] = {{65536, 1, 1}, {1, 65536, 1}, {65535, 65535, 1}, {0xffffffffu, 0xffffffffu, 1},
               {20000, 20000, 8}};
  for (const Case& c : cases) {
    std::vector<uint8_t> d = Header(c.w, c.h, 1, c.planes);
    // For the tall images one stripe is far too little data, yet the answer must be too large and
    // not truncated: the limits are judged before the stripes.
    Append(&d, {0xff, 0x02});
    EXPECT_EQ(DecodeBytes(d), Error::kTooLarge) << c.w << "x" << c.h;
  }
  jbig::Limits tight;
  // The image needs 10 x 50 x 3 = 1500 bytes. The limits are then reset, so the second check fails
  // on its three planes alone.
  tight.maxBytes = 1000;
  EXPECT_EQ(DecodeBytes(stream_, nullptr, tight), Error::kTooLarge);
  tight = jbig::Limits();
  tight.maxPlanes = 2;
  EXPECT_EQ(DecodeBytes(stream_, nullptr, tight), Error::kTooLarge);
}

TEST_F(JbigDecode, EmptyStripesAreStripes) {
  std::vector<uint8_t> d = Header(1000, 300, 100);
  // 300 rows at 100 per stripe need three stripes, and each consists of its terminator only. The
  // arithmetic decoder reads zeros past the end of its data, so a stripe without bytes still
  // decodes.
  for (int i = 0; i < 3; ++i) Append(&d, {0xff, 0x02});
  Image img;
  ASSERT_EQ(DecodeBytes(d, &img), Error::kOk);
  EXPECT_EQ(img.planes[0].size(), 125u * 300);
  d.resize(d.size() - 2);
  EXPECT_EQ(DecodeBytes(d), Error::kTruncated);
}

TEST_F(JbigDecode, MarkerSegments) {
  // A single stripe of the one-plane image, with segments placed before it.
  Image one = MakeImage(Fmt(40, 10, 1, 10, jbig::kOptTpbOn, 0), Content::kBlocks, 8);
  std::vector<uint8_t> enc = EncodeOk(one);
  const std::vector<uint8_t> head(enc.begin(), enc.begin() + 20);
  const std::vector<uint8_t> body(enc.begin() + 20, enc.end());
  // Puts a segment between the header and the stripe's data and can replace the options byte at
  // offset 19. The image has 10 rows in one stripe and a shift limit of 0, so its own stream
  // brings no ATMOVE that could interfere.
  auto with = [&](std::initializer_list<int> seg, int options = -1) {
    std::vector<uint8_t> d = head;
    if (options >= 0) d[19] = static_cast<uint8_t>(options);
    Append(&d, seg);
    d.insert(d.end(), body.begin(), body.end());
    return d;
  };
  const int tpb = jbig::kOptTpbOn;
  const int vlen = jbig::kOptTpbOn | jbig::kOptVLength;
  // The comment's three bytes contain a terminator, so this passes only if the decoder skips them
  // by the given length. The next line claims 65536 bytes, more than the stream has left.
  EXPECT_EQ(DecodeBytes(with({0xff, 0x07, 0, 0, 0, 3, 0xff, 0x02, 0xff})), Error::kOk);  // comment
  EXPECT_EQ(DecodeBytes(with({0xff, 0x07, 0, 1, 0, 0})), Error::kTruncated);
  EXPECT_EQ(DecodeBytes(with({0xff, 0x04})), Error::kAborted);
  EXPECT_EQ(DecodeBytes(with({0xff, 0x01})), Error::kBadMarker);
  EXPECT_EQ(DecodeBytes(with({0xff, 0x09})), Error::kBadMarker);
  EXPECT_EQ(DecodeBytes(with({0xff, 0x05, 0, 0, 0, 5}, tpb)), Error::kBadMarker);   // no VLENGTH
  EXPECT_EQ(DecodeBytes(with({0xff, 0x05, 0, 0, 0, 11}, vlen)), Error::kBadMarker); // grows
  EXPECT_EQ(DecodeBytes(with({0xff, 0x05, 0, 0, 0, 0}, vlen)), Error::kBadMarker);
  EXPECT_EQ(DecodeBytes(with({0xff, 0x06, 0, 0, 0, 0, 3, 1})), Error::kUnsupported); // tY
  EXPECT_EQ(DecodeBytes(with({0xff, 0x06, 0, 0, 0, 0, 3, 0})), Error::kBadMarker);   // MX is 0
  std::vector<uint8_t> cut = head;
  Append(&cut, {0xff, 0x06, 0, 0});
  EXPECT_EQ(DecodeBytes(cut), Error::kTruncated);

  // A moved template pixel within the stripe's lines is taken; beyond, refused.
  std::vector<uint8_t> d = with({0xff, 0x06, 0, 0, 0, 9, 4, 0});
  // Offset 16 is the shift limit; at 0 the move by 4 would be refused for that reason and hide the
  // check of the line. Lines count from 0, so 9 is the last of the ten and 10 lies outside. The
  // stripe was coded without the move, so its pixels are not compared.
  d[16] = 8;
  EXPECT_NE(DecodeBytes(d), Error::kBadMarker);
  d = with({0xff, 0x06, 0, 0, 0, 10, 4, 0});
  d[16] = 8;
  EXPECT_EQ(DecodeBytes(d), Error::kBadMarker);

  // NEWLEN after the stripe shortens the image to the rows it names.
  d = head;
  // A new height is accepted only when the header's options announce it. The stripe still carries
  // ten rows; cutting the image to 6 must keep its first 5 x 6 = 30 bytes as they were.
  d[19] = static_cast<uint8_t>(vlen);
  d.insert(d.end(), body.begin(), body.end());
  Append(&d, {0xff, 0x05, 0, 0, 0, 6});
  Image img;
  ASSERT_EQ(DecodeBytes(d, &img), Error::kOk);
  EXPECT_EQ(img.format.height, 6u);
  EXPECT_TRUE(img.planes[0] == std::vector<uint8_t>(one.planes[0].begin(),
                                                     one.planes[0].begin() + 5 * 6));
  // Marker inside the stripe data other than its terminator.
  d = enc;
  // The header ends at 20, so offset 22 lies two bytes into the coded data, where only stuffed
  // zeros and the terminator may follow a 0xff.
  d.insert(d.begin() + 22, {0xff, 0x05, 0, 0, 0, 1});
  EXPECT_EQ(DecodeBytes(d), Error::kBadMarker);
}

TEST_F(JbigDecode, PrivatePredictionTableIsSkipped) {
  Image one = MakeImage(Fmt(40, 10, 1, 10, jbig::kOptTpbOn, 0), Content::kBlocks, 8);
  std::vector<uint8_t> d = EncodeOk(one);
  d[19] |= jbig::kOptDpOn | jbig::kOptDpPriv;
  // The table sits directly after the header and is 1728 bytes long. Filled with 0xff it would
  // look like markers to a decoder that scanned it instead of stepping over it. Cut to 1000 bytes
  // further down, it counts as truncated.
  d.insert(d.begin() + 20, 1728, 0xff);  // its contents do not matter with one layer
  Image img;
  ASSERT_EQ(DecodeBytes(d, &img), Error::kOk);
  EXPECT_TRUE(img.planes[0] == one.planes[0]);
  d.resize(20 + 1000);
  EXPECT_EQ(DecodeBytes(d), Error::kTruncated);
}

TEST_F(JbigDecode, CorruptedDataNeverFaults) {
  std::mt19937 rng(11);
  for (int round = 0; round < 300; ++round) {
    std::vector<uint8_t> d = stream_;
    const int flips = 1 + static_cast<int>(rng() % 8);
    for (int i = 0; i < flips; ++i) {
      // Damage starts after the header, so the size stays known: a decode that succeeds must still
      // deliver 3 planes of 10 x 50 bytes. Either outcome is accepted, as some changes only alter
      // pixels.
      const size_t at = 20 + rng() % (d.size() - 20);
      d[at] = static_cast<uint8_t>(rng());
    }
    Image img;
    const Error e = DecodeBytes(d, &img);
    if (e == Error::kOk) {
      EXPECT_EQ(img.planes.size(), 3u);
      for (const auto& p : img.planes) EXPECT_EQ(p.size(), 10u * 50);
    }
  }
  // Pure garbage after a plausible header.
  for (int round = 0; round < 50; ++round) {
    // Stripe height, plane count and shift limit are drawn from their valid ranges, so the random
    // bytes get past the header checks and reach the parsing of segments and stripes.
    std::vector<uint8_t> d = Header(300, 200, 1 + rng() % 50, 1 + rng() % 5,
                                    static_cast<uint8_t>(rng() & 0x48), rng() % 16);
    for (int i = 0; i < 3000; ++i) d.push_back(static_cast<uint8_t>(rng()));
    DecodeBytes(d);
  }
}

TEST_F(JbigDecode, ReadsHeaderAlone) {
  Format f;
  ASSERT_EQ(jbig::ReadHeader(stream_.data(), 20, &f), Error::kOk);
  EXPECT_EQ(f.width, 77u);
  EXPECT_EQ(f.height, 50u);
  EXPECT_EQ(f.planes, 3u);
  EXPECT_EQ(f.stripeRows, 16u);
  // The first call got exactly the 20 header bytes and succeeded without any stripe data; 19 is
  // one too few.
  EXPECT_EQ(jbig::ReadHeader(stream_.data(), 19, &f), Error::kTruncated);
}

}  // namespace

namespace {

// Folds the bytes in order, wrapping modulo 2^64, so a change of value or position alters the
// result. The start value and the factor are part of the pinned hashes: changing either
// invalidates the whole table below.
uint64_t Fnv1a(const std::vector<uint8_t>& d) {
  uint64_t h = 1469598103934665603ull;
  for (uint8_t b : d) h = (h ^ b) * 1099511628211ull;
  return h;
}

}  // namespace

// Stored documents and the other tools hold streams of this encoder: any
// change of its choices (template pixel, stripes, markers) shows here. The
// hashes are of the streams the encoder wrote before its speed-up.
TEST(JbigKnownStreams, EncoderOutputIsUnchanged) {
  struct Case {
    uint32_t w, h;
    unsigned planes;
    uint32_t l0;
    Content content;
    uint8_t options, mx, order;
    uint64_t hash;
  } cases[] = {
      {1, 1, 1, 128, Content::kBlack, jbig::kOptTpbOn, 8, 3, 0xfa37b0750340ecd2ull},
      {61, 33, 1, 8, Content::kNoise, jbig::kOptTpbOn, 8, 3, 0xdd5c84b02a312a63ull},
      {250, 129, 3, 64, Content::kBlocks, jbig::kOptTpbOn, 8, 3, 0x509e35e4f6bd1ad8ull},
      {250, 129, 2, 64, Content::kBlocks, jbig::kOptLrlTwo, 8, 3, 0x8fc9d218dcc8cc8dull},
      {333, 300, 1, 32, Content::kPeriodic, jbig::kOptTpbOn, 8, 3, 0xd2c170894431e677ull},
      {333, 300, 1, 32, Content::kPeriodic, jbig::kOptTpbOn | jbig::kOptLrlTwo, 16, 3, 0x87636ad016c7a3faull},
      {333, 300, 2, 128, Content::kPeriodic, 0, 127, 3, 0x27201b9487dad5e8ull},
      {333, 300, 1, 32, Content::kPeriodicFar, jbig::kOptTpbOn, 127, 3, 0xe23a039252dcae8cull},
      {333, 300, 1, 32, Content::kPeriodicFar, jbig::kOptLrlTwo, 127, 3, 0x015a1c44f5fb8793ull},
      {517, 260, 5, 128, Content::kSparse, jbig::kOptTpbOn, 8, 3, 0x37d12521b8865444ull},
      {517, 260, 5, 40, Content::kRepeatedLines, jbig::kOptTpbOn, 8, jbig::kOrderSeq, 0x4157205519296d1eull},
      {517, 260, 4, 40, Content::kNoise, jbig::kOptTpbOn | jbig::kOptLrlTwo, 8,
       jbig::kOrderHitolo, 0x806144bbaf69c8d8ull},
      {1000, 90, 2, 128, Content::kBlocks, jbig::kOptTpbOn, 0, 3, 0xc887682e61211c6aull},
  };
  for (const Case& c : cases) {
    // The planes come from MakePlane with the seed w + h, for example 61 + 33 = 94. A mismatch can
    // therefore also stem from a change to the plane generator; if the round-trip tests pass, look
    // at both before replacing a hash.
    const Image img = MakeImage(Fmt(c.w, c.h, c.planes, c.l0, c.options, c.mx, c.order),
                                c.content, c.w + c.h);
    const std::vector<uint8_t> data = EncodeOk(img);
    EXPECT_EQ(Fnv1a(data), c.hash) << c.w << " x " << c.h << " planes " << c.planes;
  }
}

namespace {

// Collects the stripes a decoder hands over, planes side by side.
class CollectStripes : public jbig::StripeSink {
 public:
  bool Begin(const Format& f) override {
    format = f;
    image.format = f;
    // Allocated in full at the start, so Stripe can copy to any row without depending on the order
    // of the calls.
    image.planes.assign(f.planes, std::vector<uint8_t>(f.stride() * f.height, 0));
    return true;
  }
  // The decoder's rows may lie further apart than the image's: the source advances by stride, the
  // target by format.stride(), and only the latter's bytes are copied. The planes point to row y0,
  // so r counts from the top of the stripe.
  bool Stripe(uint32_t y0, uint32_t rows, const uint8_t* const* planes, size_t stride) override {
    order.push_back(y0);
    for (unsigned p = 0; p < format.planes; ++p)
      for (uint32_t r = 0; r < rows; ++r)
        std::memcpy(&image.planes[p][(y0 + r) * format.stride()], planes[p] + r * stride,
                    format.stride());
    // The stripe is recorded before the answer, so it counts towards the limit: with stopAfter 3
    // the third call returns false. A negative value means no limit.
    return stopAfter < 0 || static_cast<int>(order.size()) < stopAfter;
  }
  Format format;
  Image image;
  std::vector<uint32_t> order;
  int stopAfter = -1;
};

}  // namespace

// Planes coded and decoded on several threads give the stream and the
// pixels of one thread, stripes handed over in order from the top whatever
// the stream's order.
TEST(JbigThreads, SameStreamAndPixelsOnAnyNumberOfThreads) {
  const uint8_t orders[] = {jbig::kOrderIleave | jbig::kOrderSmid, jbig::kOrderSeq, 0};
  for (uint8_t order : orders) {
    const Image img = MakeImage(Fmt(300, 700, 5, 64, jbig::kOptTpbOn, 8, order), Content::kBlocks, 7);
    std::vector<const uint8_t*> ptrs;
    for (const auto& p : img.planes) ptrs.push_back(p.data());
    const size_t stride = img.format.stride();
    // Only reads what it captures and writes only to the row it is given, so calls from several
    // threads at once do not disturb each other. The pointers borrow from img, which outlives both
    // encodes.
    auto source = [&](unsigned p, uint32_t y, uint8_t* row) {
      std::memcpy(row, ptrs[p] + y * stride, stride);
    };
    std::vector<uint8_t> one, many;
    ASSERT_EQ(Error::kOk, jbig::Encode(img.format, source, &one, 1));
    ASSERT_EQ(Error::kOk, jbig::Encode(img.format, source, &many, 5));
    EXPECT_TRUE(one == many) << "order " << int(order);
    EXPECT_TRUE(one == EncodeOk(img));
    // 8 is more threads than the image has planes, so some of them may find no work.
    for (unsigned threads : {1u, 2u, 5u, 8u}) {
      CollectStripes sink;
      ASSERT_EQ(Error::kOk, jbig::Decode(one.data(), one.size(), &sink, jbig::Limits(), threads));
      EXPECT_TRUE(sink.image.planes == img.planes) << "threads " << threads;
      std::vector<uint32_t> want;
      // The starts run 0, 64, up to 640: eleven stripes, the last 60 rows high. The same list is
      // expected for the orders that code one whole plane after another, where a stripe is
      // complete only once its last plane is decoded.
      for (uint32_t y = 0; y < 700; y += 64) want.push_back(y);
      EXPECT_EQ(want, sink.order);
    }
  }
}

TEST(JbigThreads, SinkThatRefusesAStripeStopsTheDecoding) {
  const Image img = MakeImage(Fmt(200, 1000, 4, 16), Content::kNoise, 3);
  const std::vector<uint8_t> data = EncodeOk(img);
  for (unsigned threads : {1u, 4u}) {
    CollectStripes sink;
    sink.stopAfter = 3;
    EXPECT_EQ(Error::kNoMemory, jbig::Decode(data.data(), data.size(), &sink, jbig::Limits(), threads));
    // 1000 rows at 16 make 63 stripes. The sink refuses at the third and must see no more, even
    // when other threads have already decoded further ahead.
    EXPECT_EQ(3u, sink.order.size());
  }
}

TEST(JbigGrey, MergedRowsAreTheValues) {
  std::vector<uint8_t> values(61 * 9);
  // 37 leaves 5 modulo 32, so the values run 0, 5, 10 and so on and meet all 32 before repeating.
  for (size_t i = 0; i < values.size(); ++i) values[i] = static_cast<uint8_t>((i * 37) % 32);
  for (bool gray : {true, false}) {
    const auto planes = jbig::SplitPlanes(values.data(), 61, 9, 61, 5, gray);
    std::vector<const uint8_t*> ptrs;
    for (const auto& p : planes) ptrs.push_back(p.data());
    // Eight spare bytes follow the values. 0xAA is 170, beyond any 5-bit value, so a pixel written
    // too far cannot be mistaken for an untouched byte.
    std::vector<uint8_t> back(values.size() + 8, 0xAA);
    // A plane row takes (61 + 7) / 8 = 8 bytes, hence the offset y * 8 into each plane. Going from
    // the top down, a row written too long would be covered by the next one, so the check after
    // the loop looks behind the last row.
    for (uint32_t y = 0; y < 9; ++y)
      jbig::MergePlaneRows(ptrs.data(), y * 8, 61, 5, gray, &back[y * 61]);
    EXPECT_TRUE(std::equal(values.begin(), values.end(), back.begin()));
    EXPECT_EQ(0xAA, back[values.size()]);  // nothing written past the row
  }
}
