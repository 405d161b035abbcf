// The warp: which map the flags choose, nearest and bilinear sampling with
// clamping, the built-in maps on images whose pixels encode their position,
// and the caller's map.
#include "imgproc_test_util.h"

#include <cmath>
#include <limits>
#include <stdexcept>

using namespace imgtest;

namespace {

// Short of pi by about 9e-11, which moves a reference coordinate by roughly 1e-9 on images this
// small, far below the 1e-6 that NearestMatches tolerates.
constexpr double kPi = 3.1415926535;
// Positions are read back from byte channels, so sides must stay below 256. Unequal sides also let
// swapped axes show up.
constexpr long kW = 40, kH = 30;

// A caller's map that reads its coordinates from a table and records how it
// was called.
struct TableMap {
  // Must be set before a warp that reaches Map; calling an empty std::function throws.
  std::function<void(long row, long col, double* x, double* y)> coord;
  std::vector<long> rows;
  std::vector<const double*> arrays;
  long width = -1, height = -1;
  bool throws = false;

  // The callback handed to the warp, with the TableMap itself as params. It logs the call before
  // it can throw, and pushes xs then ys, so even entries of arrays are x arrays and odd entries
  // are y arrays.
  static void __cdecl Map(void* params, long width, long height, long row, double* xs,
                          double* ys) {
    auto* self = static_cast<TableMap*>(params);
    self->rows.push_back(row);
    self->arrays.push_back(xs);
    self->arrays.push_back(ys);
    self->width = width;
    self->height = height;
    // Failing at row 2 means two rows have already been mapped, so the error arrives in the middle
    // of the work. The image needs at least three rows for this to happen.
    if (self->throws && row == 2) throw std::runtime_error("map failed");
    for (long j = 0; j < width; ++j) self->coord(row, j, &xs[j], &ys[j]);
  }
};

// A NULL result is recorded as a test failure here, so tests that expect NULL call CodexImg_Affine
// directly.
Image Warp(HGLOBAL src, void* params, CodexImgMap map, long flags) {
  Owned out(CodexImg_Affine(src, params, map, flags));
  EXPECT_TRUE(out) << std::hex << flags;
  return out ? Read(out.h) : Image();
}

Image Warp(HGLOBAL src, TableMap& m, bool smooth) {
  return Warp(src, &m, TableMap::Map, CODEXIMG_USER_MAP | (smooth ? CODEXIMG_SMOOTH : 0));
}

bool SamePixels(const Image& a, const Image& b) {
  if (a.width != b.width || a.rows != b.rows) return false;
  for (long y = 0; y < a.rows; ++y)
    for (long x = 0; x < a.width; ++x)
      for (int k = 0; k < 3; ++k)
        if (a.at(y, x, k) != b.at(y, x, k)) return false;
  return true;
}

// The product wraps as unsigned 32-bit arithmetic and its top byte is kept. The value depends on
// position and channel alone, so a reference can be compared with it exactly.
BYTE Noise(long y, long x, int k) { return BYTE((y * 131 + x * 71 + k * 29) * 2654435761u >> 24); }

TEST(Warp, FlagsChooseCylinderThenSphereThenWaveThenTheCallersMap) {
  Owned src(MakeCoordinateDib(kW, kH));
  WarpParams p = {0, 0, 10, 3, 1};  // slope 0.6: smooth and nearest differ
  TableMap mirror;
  mirror.coord = [](long row, long col, double* x, double* y) { *x = kW - 1 - col; *y = row; };
  // The map passed along with the built-in flags must not be called: params is a WarpParams here,
  // and Map would treat it as a TableMap.
  const Image cylinder = Warp(src.h, &p, TableMap::Map, CODEXIMG_CYLINDER);
  const Image sphere = Warp(src.h, &p, TableMap::Map, CODEXIMG_SPHERE);
  const Image wave = Warp(src.h, &p, TableMap::Map, CODEXIMG_WAVE);
  const Image smoothWave = Warp(src.h, &p, TableMap::Map, CODEXIMG_WAVE | CODEXIMG_SMOOTH);
  const Image caller = Warp(src.h, &mirror, TableMap::Map, CODEXIMG_USER_MAP);
  // The comparisons below identify a map by its picture, so they mean something only if these
  // pictures differ.
  ASSERT_FALSE(SamePixels(cylinder, sphere));
  ASSERT_FALSE(SamePixels(sphere, wave));
  ASSERT_FALSE(SamePixels(wave, caller));
  ASSERT_FALSE(SamePixels(wave, smoothWave));

  EXPECT_TRUE(mirror.rows.size() == size_t(kH)) << "only the last warp calls the caller's map";
  // In this table 0x10 gives the cylinder whatever else is set, 0x20 without it the sphere, and
  // 0x08 without either the wave. 0x01 yields to all three, and 0x1000 turns the wave into the
  // smooth one.
  const struct {
    long flags;
    const Image& expect;
  } cases[] = {
      {0x0030, cylinder}, {0x0018, cylinder}, {0x0039, cylinder}, {0x0028, sphere},
      {0x0029, sphere},   {0x0009, wave},     {0x1009, smoothWave},
  };
  for (const auto& c : cases)
    EXPECT_TRUE(SamePixels(Warp(src.h, &p, TableMap::Map, c.flags), c.expect)) << std::hex << c.flags;
  EXPECT_EQ(mirror.rows.size(), size_t(kH)) << "a built-in map wins over the caller's";

  // None of these flags selects a map, so the result is NULL although a callback is supplied; the
  // smooth bit alone is not enough.
  for (long flags : {0x1000L, 0L, 0x0002L, 0x0004L, 0x0040L})
    EXPECT_EQ(CodexImg_Affine(src.h, &p, TableMap::Map, flags), nullptr) << std::hex << flags;
  EXPECT_EQ(CodexImg_Affine(src.h, &p, nullptr, CODEXIMG_USER_MAP), nullptr) << "no map given";
}

TEST(Warp, CallersMapIsAskedForEveryRowInOrderWithTheSameArrays) {
  Owned src(MakeDib(7, -5, Noise));  // top-down: rows still count from 0
  TableMap m;
  m.coord = [](long row, long col, double* x, double* y) { *x = col; *y = row; };
  const Image out = Warp(src.h, m, false);
  EXPECT_EQ(m.rows, (std::vector<long>{0, 1, 2, 3, 4}));
  EXPECT_EQ(m.width, 7);
  EXPECT_EQ(m.height, 5);
  // i % 2 pairs each later x array with row 0's x array and each y array with row 0's y array.
  for (size_t i = 2; i < m.arrays.size(); ++i) EXPECT_EQ(m.arrays[i], m.arrays[i % 2]);
  EXPECT_EQ(out.header.biHeight, -5);
}

// On a whole coordinate both bilinear neighbours are the same pixel, so blending them half and
// half returns it unchanged and the smooth warp must be an exact copy too.
TEST(Warp, WholeCoordinatesCopyTheImageInBothSamplings) {
  Owned src(MakeDib(9, 6, Noise));
  const Image original = Read(src.h);
  TableMap m;
  m.coord = [](long row, long col, double* x, double* y) { *x = col; *y = row; };
  EXPECT_TRUE(SamePixels(Warp(src.h, m, false), original));
  EXPECT_TRUE(SamePixels(Warp(src.h, m, true), original));
}

// Bilinear sampling, written out plainly: floor and ceil neighbours,
// 0.5 and 0.5 on a whole coordinate, each neighbour clamped on its own.
double Bilinear(const Image& im, double x, double y, int k) {
  // Finds the two neighbours and their weights on one axis. Range tests are made on the doubles,
  // so long() sees only values from 0 to below n; 1e300 would not fit. With n = 6, 5.5 has
  // neighbours 5 and 6, and 6 is clamped to 5, so both halves read the last column.
  auto axis = [](double v, long n, long* a, long* b, double* wa, double* wb) {
    const double f = std::floor(v), c = std::ceil(v);
    *wa = f == c ? 0.5 : 1 - (v - f);
    *wb = f == c ? 0.5 : v - f;
    *a = f < 0 ? 0 : (f >= n ? n - 1 : long(f));
    *b = c < 0 ? 0 : (c >= n ? n - 1 : long(c));
  };
  long x0, x1, y0, y1;
  double wx0, wx1, wy0, wy1;
  axis(x, im.width, &x0, &x1, &wx0, &wx1);
  axis(y, im.rows, &y0, &y1, &wy0, &wy1);
  return wy0 * (wx0 * im.at(y0, x0, k) + wx1 * im.at(y0, x1, k)) +
         wy1 * (wx0 * im.at(y1, x0, k) + wx1 * im.at(y1, x1, k));
}

TEST(Warp, SamplingNearestAndBilinearWithClamping) {
  Owned src(MakeDib(6, 7, Noise));
  const Image im = Read(src.h);
  // Eighths are exact in binary, so the reference's arithmetic is exact too.
  const double coords[][2] = {
      {2.25, 5},   {0, 0},      {5, 6},       {4.5, 3.125}, {0.875, 5.625}, {5.5, 6.5},
      {-0.25, 2},  {-500, 3},   {506, 3},     {2, -500},    {2, 507},       {-3.5, 9.75},
      {5.75, 1.5}, {3, 6.875},  {-1e300, 1e300},
  };
  const long n = long(sizeof coords / sizeof coords[0]);
  TableMap m;
  m.coord = [&](long row, long col, double* x, double* y) {
    // The 42 output pixels cycle through the 15 coordinates, so each is sampled at least twice:
    // row 2, column 3 is 15 % 15, entry 0 again.
    const long i = (row * 6 + col) % n;
    *x = coords[i][0];
    *y = coords[i][1];
  };
  const Image nearest = Warp(src.h, m, false);
  const Image smooth = Warp(src.h, m, true);
  for (long row = 0; row < 7; ++row) {
    for (long col = 0; col < 6; ++col) {
      const double x = coords[(row * 6 + col) % n][0], y = coords[(row * 6 + col) % n][1];
      // Nearest sampling here drops the fraction instead of rounding: 5.75 reads column 5 and 2.25
      // reads column 2, while 506 is clamped to 5.
      const long nx = x < 0 ? 0 : (x >= 6 ? 5 : long(x)), ny = y < 0 ? 0 : (y >= 7 ? 6 : long(y));
      for (int k = 0; k < 3; ++k) {
        EXPECT_EQ(nearest.at(row, col, k), im.at(ny, nx, k)) << x << "," << y;
        // The blend is cut to a byte, not rounded, so a tiny error just below a whole number would
        // change the result. That is why the coordinates have to be exact eighths.
        EXPECT_EQ(smooth.at(row, col, k), BYTE(Bilinear(im, x, y, k))) << x << "," << y;
      }
    }
  }
}

TEST(Warp, SmoothSamplingBetweenTwoColumnsIsWeighted) {
  Owned src(MakeDib(6, 8, [](long y, long x, int) { return BYTE(y == 5 && x == 3 ? 200 : 100); }));
  TableMap m;
  m.coord = [](long, long, double* x, double* y) { *x = 2.25; *y = 5; };
  // Row 5 holds 100 at column 2 and 200 at column 3, so x = 2.25 gives 0.75 * 100 + 0.25 * 200 =
  // 125.
  EXPECT_EQ(Warp(src.h, m, true).at(0, 0, 0), 125);
}

TEST(Warp, CoordinatesThatAreNotNumbersOrHugeEndAtAnEdge) {
  Owned src(MakeCoordinateDib(5, 4));
  const double inf = std::numeric_limits<double>::infinity();
  const double nan = std::numeric_limits<double>::quiet_NaN();
  // The 3e9 entries are ordinary doubles beyond the range of a 32-bit long, so they cover
  // conversion to an index as well as infinity does. NaN is expected to read index 0.
  const double cases[][4] = {
      // x, y, expected column, expected row
      {nan, nan, 0, 0}, {inf, inf, 4, 3}, {-inf, 2, 0, 2}, {1e30, -1e30, 4, 0},
      {3e9, 2, 4, 2},   {2, -3e9, 2, 0},
  };
  for (bool smooth : {false, true}) {
    for (const auto& c : cases) {
      TableMap m;
      m.coord = [&](long, long, double* x, double* y) { *x = c[0]; *y = c[1]; };
      const Image out = Warp(src.h, m, smooth);
      EXPECT_EQ(out.at(1, 1, 0), c[2]) << c[0] << "," << c[1] << " smooth " << smooth;
      EXPECT_EQ(out.at(1, 1, 1), c[3]) << c[0] << "," << c[1] << " smooth " << smooth;
    }
  }
}

// The exception must be turned into NULL inside the warp and not reach the caller.
TEST(Warp, AMapThatThrowsGivesNull) {
  Owned src(MakeDib(5, 5, Noise));
  TableMap m;
  m.coord = [](long row, long col, double* x, double* y) { *x = col; *y = row; };
  m.throws = true;
  EXPECT_EQ(CodexImg_Affine(src.h, &m, TableMap::Map, CODEXIMG_USER_MAP), nullptr);
}

// Nearest index of a reference coordinate; a coordinate within rounding of
// a whole number may land on either side of it.
bool NearestMatches(double ref, long n, long got) {
  auto index = [n](double v) { return v < 0 ? 0 : (v >= n ? n - 1 : long(v)); };
  return got == index(ref) || got == index(ref - 1e-6) || got == index(ref + 1e-6);
}

// Needs a nearest-sampled warp of a MakeCoordinateDib image, where channel 0 holds the source
// column and channel 1 the source row. It stops after five mismatches so that a broken map does
// not flood the log.
void ExpectMap(const Image& out, const std::function<void(long row, long col, double*, double*)>& ref,
               const char* what) {
  int bad = 0;
  for (long row = 0; row < out.rows && bad < 5; ++row) {
    for (long col = 0; col < out.width && bad < 5; ++col) {
      double x, y;
      ref(row, col, &x, &y);
      if (!NearestMatches(x, out.width, out.at(row, col, 0)) ||
          !NearestMatches(y, out.rows, out.at(row, col, 1))) {
        ADD_FAILURE() << what << ": output " << col << "," << row << " read " << int(out.at(row, col, 0))
                      << "," << int(out.at(row, col, 1)) << ", expected " << x << "," << y;
        ++bad;
      }
    }
  }
}

TEST(CylinderMap, BendsColumnsOrRows) {
  for (auto size : {std::pair<long, long>{kW, kH}, {31, 50}}) {
    const long w = size.first, h = size.second;
    Owned src(MakeCoordinateDib(w, h));
    // The first field picks the direction: 0 bends columns, -1 bends rows.
    WarpParams columns = {0, 0, 0, 0, 0}, rows = {-1, 0, 0, 0, 0};
    const Image c = Warp(src.h, &columns, nullptr, CODEXIMG_CYLINDER);
    // The ends and the centre stay put while columns between them move. At width 40, column 0
    // gives acos(1) = 0, column 20 gives acos(0) and so 20, and column 10 gives 40 / 3 = 13.33.
    ExpectMap(c, [&](long row, long col, double* x, double* y) {
      const double cx = w * 0.5;
      *x = w / kPi * std::acos((cx - col) / cx);
      *y = row;
    }, "columns");
    for (long row = 0; row < h; ++row) {
      EXPECT_EQ(c.at(row, 0, 0), 0) << "column 0 reads column 0";
      // Stricter than ExpectMap, whose tolerance would also accept row - 1 for a whole reference
      // row.
      for (long col = 0; col < w; ++col) ASSERT_EQ(c.at(row, col, 1), row) << "rows stay";
    }
    const Image r = Warp(src.h, &rows, nullptr, CODEXIMG_CYLINDER);
    ExpectMap(r, [&](long row, long col, double* x, double* y) {
      const double cy = h * 0.5;
      *x = col;
      *y = h / kPi * std::acos((cy - row) / cy);
    }, "rows");
    for (long row = 0; row < h; ++row)
      for (long col = 0; col < w; ++col) ASSERT_EQ(r.at(row, col, 1), r.at(row, 0, 1));
  }
}

TEST(SphereMap, PullsTheDiscAlongRaysAndCopiesOutsideIt) {
  for (auto size : {std::pair<long, long>{kW, kH}, {31, 50}}) {
    const long w = size.first, h = size.second;
    Owned src(MakeCoordinateDib(w, h));
    const Image out = Warp(src.h, nullptr, nullptr, CODEXIMG_SPHERE);
    const double cx = w * 0.5, cy = h * 0.5, m = w < h ? w : h, radius = cx < cy ? cx : cy;
    ExpectMap(out, [&](long row, long col, double* x, double* y) {
      const double dx = col - cx, dy = row - cy, d = std::sqrt(dx * dx + dy * dy);
      if (d >= radius) {
        *x = col;
        *y = row;
        return;
      }
      // Turning the angle by pi and then subtracting cancel out, so the source lies on the same
      // ray as the output pixel. The distance i is 0 at the centre and equals the radius at the
      // rim, so the disc joins the copied area. At 40 x 30, column 29 of row 15 has d = 9, i = 15
      // - 30 / pi * acos(0.6) = 6.14, and reads column 26.
      const double angle = std::atan2(dy, dx) + kPi;
      const double i = m * 0.5 - m / kPi * std::acos(d / radius);
      *x = cx - i * std::cos(angle);
      *y = cy - i * std::sin(angle);
    }, "sphere");
    int outside = 0;
    for (long row = 0; row < h; ++row)
      for (long col = 0; col < w; ++col)
        if (std::hypot(col - cx, row - cy) >= radius) {
          ++outside;
          ASSERT_EQ(out.at(row, col, 0), col);
          ASSERT_EQ(out.at(row, col, 1), row);
        }
    // Guards against the exact check above passing because no pixel lay outside the disc.
    EXPECT_GT(outside, 0);
  }
}

TEST(WaveMap, ShiftsEachColumnByItsPlaceInThePeriod) {
  Owned src(MakeCoordinateDib(kW, kH));
  struct Probe {
    long mode, col, row, expectRow;
  };
  // Amplitude 5 over half of period 10 is a slope of 1. Mode 1 at column 4 reads 20 + 4; mode 2 at
  // column 6 is on the way down and reads 20 + (10 - 6). Modes 4 and 8 subtract in even periods
  // and add in odd ones, hence 16 at column 4 and 24 at column 14.
  const Probe probes[] = {
      {1, 4, 20, 24}, {2, 6, 20, 24}, {2, 4, 20, 24}, {4, 4, 20, 16}, {4, 14, 20, 24},
      {8, 5, 20, 15}, {8, 15, 20, 25}, {1, 10, 20, 20},
  };
  for (const Probe& p : probes) {
    WarpParams wp = {0, 0, 10, 5, p.mode};
    const Image out = Warp(src.h, &wp, nullptr, CODEXIMG_WAVE);
    EXPECT_EQ(out.at(p.row, p.col, 1), p.expectRow) << "mode " << p.mode << " column " << p.col;
    EXPECT_EQ(out.at(p.row, p.col, 0), p.col);
  }
  for (long mode : {1L, 2L, 4L, 8L}) {
    WarpParams wp = {0, 0, 7, 3, mode};
    const Image out = Warp(src.h, &wp, nullptr, CODEXIMG_WAVE);
    ExpectMap(out, [&](long row, long col, double* x, double* y) {
      const double d = 7, s = 3 / (d * 0.5);
      // Half of 7 is 3 in whole numbers, so position 3 already takes the falling side: 6 / 7 * (7
      // - 3) = 3.43 instead of 2.57. An odd period is what exposes this choice.
      const long q = long(col / d), pos = col - q * 7, half = 7 / 2;
      const double tri = pos < half ? s * pos : s * (d - pos);
      double v = row;
      if (mode == 1) v = row + s * pos;
      if (mode == 2) v = row + tri;
      if (mode == 4) v = q % 2 == 0 ? row - tri : row + tri;
      if (mode == 8) v = q % 2 == 0 ? row - 3 * std::sin(kPi * pos / d) : row + 3 * std::sin(kPi * pos / d);
      *x = col;
      *y = v < 0 ? 0 : (v >= kH ? kH - 1 : v);
    }, "wave");
  }
}

TEST(WaveMap, UnknownModesAndPeriodsWithoutMeaningCopyTheImage) {
  Owned src(MakeCoordinateDib(kW, kH));
  const Image original = Read(src.h);
  // Mode 3 is not taken as modes 1 and 2 combined. Zero and negative periods are tried with valid
  // modes, and they must give a plain copy, not NULL.
  const WarpParams cases[] = {
      {0, 0, 10, 5, 3}, {0, 0, 10, 5, 0}, {0, 0, 0, 5, 1}, {0, 0, 0, 5, 8}, {0, 0, -10, 5, 2},
      {0, 0, LONG_MIN, 5, 4},
  };
  for (WarpParams wp : cases)
    EXPECT_TRUE(SamePixels(Warp(src.h, &wp, nullptr, CODEXIMG_WAVE), original))
        << "period " << wp.period << " mode " << wp.mode;
  EXPECT_TRUE(SamePixels(Warp(src.h, nullptr, nullptr, CODEXIMG_WAVE), original)) << "no parameters";
}

TEST(WaveMap, HugeAmplitudesAndPeriodsStayInsideTheImage) {
  Owned src(MakeCoordinateDib(kW, kH));
  const struct {
    WarpParams wp;
    long col, expectRow;
  } cases[] = {
      {{0, 0, 10, LONG_MAX, 1}, 3, kH - 1}, {{0, 0, 10, LONG_MIN, 1}, 3, 0},
      {{0, 0, 10, LONG_MAX, 1}, 10, 7},     {{0, 0, LONG_MAX, 1000, 2}, 39, 7},
      {{0, 0, 1, LONG_MAX, 8}, 5, 7},
  };
  for (const auto& c : cases) {
    WarpParams wp = c.wp;
    for (long flags : {long(CODEXIMG_WAVE), long(CODEXIMG_WAVE | CODEXIMG_SMOOTH)}) {
      const Image out = Warp(src.h, &wp, nullptr, flags);
      EXPECT_EQ(out.at(7, c.col, 1), c.expectRow) << wp.amplitude << " column " << c.col;
    }
  }
}

}  // namespace
