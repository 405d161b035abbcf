// Both blurs against their formulas computed directly, sample by sample.
#include "imgproc_test_util.h"

#include <climits>
#include <cmath>

using namespace imgtest;

namespace {

// The tests blur noise images and compare every output byte with a slow reference computed from
// the source pixels. Each test builds its source with MakeDib, takes a readable copy with Read,
// and passes ExpectAll a lambda that binds this copy to MotionRef or RotRef. The noise gives
// neighbouring pixels unrelated values, so a window that is off by one sample shows up in the
// means. Amounts too large for a reference to walk are compared with a smaller amount that has
// nearly the same mean.
BYTE Noise(long y, long x, int k) { return BYTE((y * 131 + x * 71 + k * 29) * 2654435761u >> 24); }

// Holds an index in 0 .. n - 1, so that samples beyond an edge repeat the edge pixel; n must be at
// least 1.
long Clamp(long v, long n) { return v < 0 ? 0 : (v >= n ? n - 1 : v); }

// Mean of row y over columns x - a .. x + a, each clamped into the row:
// the column 0 and the last column take every position beyond them.
BYTE MotionRef(const Image& im, long y, long x, int k, long long a) {
  // Counts how often the window takes each column instead of walking it, so even LONG_MAX costs
  // one pass over the row. With width 4, x = 0 and a = 1 the window is -1 .. 1: column 0 counts
  // twice, column 1 once, and the counts add up to 2 * a + 1 = 3.
  const long last = im.width - 1;
  long double sum = 0;
  for (long c = 0; c <= last; ++c) {
    long long lo = x - a, hi = x + a, n;
    // In a one-column row the same column is both edges and takes the whole window.
    if (c == 0 && c == last) n = hi - lo + 1;
    else if (c == 0) n = std::max(0LL, std::min(hi, 0LL) - lo + 1);
    else if (c == last) n = std::max(0LL, hi - std::max<long long>(lo, last) + 1);
    else n = lo <= c && c <= hi;
    sum += (long double)n * im.at(y, c, k);
  }
  return BYTE(std::floor(sum / (long double)(2 * a + 1)));
}

// The rotational blur written out plainly, one degree at a time.
BYTE RotRef(const Image& im, long y, long x, int k, long a) {
  const double pi = 3.1415926535, cx = im.width * 0.5, cy = im.rows * 0.5;
  const double dx = x - cx, dy = y - cy, r = std::sqrt(dx * dx + dy * dy);
  // The cast drops the fraction toward zero, so -0.5 degrees becomes 0. At the exact centre r is 0
  // and every sample is the centre pixel.
  const long a0 = long(std::atan2(dy, dx) / pi * 180);
  long long sum = 0;
  for (long t = a0 - a; t <= a0 + a; ++t) {
    const double theta = t * (3.1415926535 * 0.005555555555555556);
    // The offset is truncated before the whole half-width is added; truncating the sum instead
    // would pick other pixels left of the centre.
    const long col = Clamp(long(r * std::cos(theta)) + im.width / 2, im.width);
    const long row = Clamp(long(r * std::sin(theta)) + im.rows / 2, im.rows);
    sum += im.at(row, col, k);
  }
  return BYTE(sum / (2 * a + 1));
}

template <class Ref>
void ExpectAll(const Image& out, const Ref& ref, const char* what, long amount, int tolerance = 0) {
  // Only the first five mismatches are printed, so a broken blur does not flood the log. The
  // values go out as int because a BYTE would print as a character.
  int bad = 0;
  for (long y = 0; y < out.rows; ++y)
    for (long x = 0; x < out.width; ++x)
      for (int k = 0; k < 3; ++k) {
        const int expect = ref(y, x, k);
        if (std::abs(out.at(y, x, k) - expect) > tolerance && ++bad <= 5)
          ADD_FAILURE() << what << " amount " << amount << " at " << x << "," << y << "," << k
                        << ": " << int(out.at(y, x, k)) << " expected " << expect;
      }
}

TEST(MotionBlur, IsTheMeanOfTheClampedWindow) {
  // Width 1 has one column as both edges, width 2 has no inner column, and in width 13 an amount
  // of 12 just reaches from one edge to the other. The second argument is 12345 here and 0
  // elsewhere, while the reference ignores it.
  for (long width : {1L, 2L, 13L}) {
    Owned src(MakeDib(width, 4, Noise));
    const Image im = Read(src.h);
    for (long a : {0L, 1L, 2L, 5L, 12L, 13L, 40L, 1000L}) {
      Owned out(CodexImg_MotionBlur(src.h, 12345, a));
      ASSERT_TRUE(out);
      ExpectAll(Read(out.h), [&](long y, long x, int k) { return MotionRef(im, y, x, k, a); },
                "motion", a);
    }
  }
}

TEST(MotionBlur, AmountZeroCopiesAndAmountOneAveragesTheEdgeTwice) {
  Owned src(MakeDib(4, 2, [](long, long x, int k) { return BYTE(x == 0 ? 10 : 40 + k); }));
  Owned zero(CodexImg_MotionBlur(src.h, 0, 0));
  Owned one(CodexImg_MotionBlur(src.h, 0, 1));
  const Image z = Read(zero.h), o = Read(one.h), im = Read(src.h);
  for (long x = 0; x < 4; ++x)
    for (int k = 0; k < 3; ++k) EXPECT_EQ(z.at(1, x, k), im.at(1, x, k));
  // The window at column 0 is -1, 0, 1, which reads 10, 10, 40: 60 / 3 = 20. Channel 2 sums to 62
  // and also gives 20, as means are rounded down.
  EXPECT_EQ(o.at(0, 0, 0), (10 + 10 + 40) / 3);
  EXPECT_EQ(o.at(0, 0, 2), (10 + 10 + 42) / 3);
}

TEST(MotionBlur, HugeAmountsAreBoundedAndNegativeOnesGiveZeros) {
  Owned src(MakeDib(9, 3, Noise));
  const Image im = Read(src.h);
  // Wider windows than this one cover the row thousands of times over; the
  // amount is held there, within a unit of the unbounded mean.
  const long bound = (1L << 22) - 1;
  // The held window has 2 * 4194303 + 1 = 8388607 samples, the largest odd count below the 2^23
  // limit of Divider.
  Owned held(CodexImg_MotionBlur(src.h, 0, LONG_MAX));
  ASSERT_TRUE(held);
  ExpectAll(Read(held.h), [&](long y, long x, int k) { return MotionRef(im, y, x, k, bound); },
            "held", LONG_MAX);
  ExpectAll(Read(held.h), [&](long y, long x, int k) { return MotionRef(im, y, x, k, LONG_MAX); },
            "unbounded", LONG_MAX, 1);
  // A negative amount leaves no samples, and the result is then a block of zeros, not NULL.
  for (long a : {-1L, LONG_MIN}) {
    Owned out(CodexImg_MotionBlur(src.h, 0, a));
    ASSERT_TRUE(out);
    ExpectAll(Read(out.h), [](long, long, int) { return 0; }, "negative", a);
  }
}

TEST(RotBlur, IsTheMeanAlongTheArcOfWholeDegrees) {
  // In 12 x 10 the pixel (6, 5) lies exactly on the centre; in 9 x 7 the centre falls between
  // pixels. Amount 179 takes 359 samples, one short of a turn, and 360 takes 721, two turns and
  // one more.
  for (auto size : {std::pair<long, long>{9, 7}, {12, 10}}) {
    Owned src(MakeDib(size.first, size.second, Noise));
    const Image im = Read(src.h);
    for (long a : {0L, 1L, 3L, 20L, 179L, 360L}) {
      Owned out(CodexImg_RotBlur(src.h, a));
      ASSERT_TRUE(out);
      ExpectAll(Read(out.h), [&](long y, long x, int k) { return RotRef(im, y, x, k, a); }, "rot", a);
    }
  }
}

TEST(RotBlur, AmountZeroSamplesAtTheWholeDegreeSoItIsNoExactCopy) {
  Owned src(MakeDib(15, 15, Noise));
  Owned out(CodexImg_RotBlur(src.h, 0));
  const Image a = Read(src.h), b = Read(out.h);
  // For pixel (14, 7) the angle of -4.4 degrees becomes -4, the column offset 6.503 becomes 6, and
  // column 7 + 6 = 13 is read instead of 14.
  int moved = 0;
  for (long y = 0; y < 15; ++y)
    for (long x = 0; x < 15; ++x) moved += a.at(y, x, 0) != b.at(y, x, 0);
  EXPECT_GT(moved, 0);
}

TEST(RotBlur, ArcsOfMoreThanATurnCountEveryDegreeAsOftenAsItIsPassed) {
  Owned src(MakeDib(9, 7, Noise));
  const Image im = Read(src.h);
  for (long a : {361L, 500L, 1100L}) {
    Owned out(CodexImg_RotBlur(src.h, a));
    ASSERT_TRUE(out);
    // The constant for pi is slightly short, so t and t + 360 are not quite the same angle and a
    // truncated offset can tip to the next pixel. Hence the tolerance of 1.
    ExpectAll(Read(out.h), [&](long y, long x, int k) { return RotRef(im, y, x, k, a); }, "rot", a, 1);
  }
  // Bounded work whatever the amount: each pixel is a weighted full circle.
  Owned huge(CodexImg_RotBlur(src.h, LONG_MAX));
  ASSERT_TRUE(huge);
  // LONG_MAX would take the reference over four billion steps per byte. Amount 1079 has 2159
  // samples, six turns less one, which weights the degrees almost evenly.
  ExpectAll(Read(huge.h), [&](long y, long x, int k) { return RotRef(im, y, x, k, 1079); }, "huge",
            LONG_MAX, 2);
  for (long a : {-1L, LONG_MIN}) {
    Owned out(CodexImg_RotBlur(src.h, a));
    ASSERT_TRUE(out);
    ExpectAll(Read(out.h), [](long, long, int) { return 0; }, "negative", a);
  }
}

}  // namespace
