// Times every warp and blur of crvImgProc on one page-sized 24-bit bitmap,
// beside a plain copy of the same page (allocate, copy, free) as baseline.
//   imgproc_bench [--size WxH] [--reps N] [--write page.bmp]
// Each figure is the best of N runs, in milliseconds per operation.
#include "crvImgProc.h"
#include "benchutil.h"

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <functional>

namespace {

// Page size in pixels. --size overwrites both values in main before MakePage runs, and the stride,
// header and pixel loops all derive from them.
long g_width = 2480, g_height = 3508;

HGLOBAL MakePage() {
  // Rows are padded to a multiple of 4 bytes: a width of 5 gives 15 bytes of pixels and a stride
  // of (15 + 3) & ~3 = 16.
  const long stride = (g_width * 3 + 3) & ~3L;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + size_t(stride) * g_height);
  if (!h) return nullptr;
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  BITMAPINFOHEADER bih = {};
  bih.biSize = sizeof bih;
  bih.biWidth = g_width;
  bih.biHeight = g_height;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biSizeImage = DWORD(stride) * g_height;
  bih.biXPelsPerMeter = bih.biYPelsPerMeter = 11811;  // 300 dpi
  std::memcpy(p, &bih, sizeof bih);
  // Something like a scanned page: light paper, dark text strokes, a
  // photograph-like gradient block.
  unsigned seed = 12345;
  for (long y = 0; y < g_height; ++y) {
    BYTE* row = p + sizeof bih + size_t(y) * stride;
    for (long x = 0; x < g_width; ++x) {
      // The generator advances once per pixel from a fixed seed, so a given page size yields
      // identical pixels on each run and timings stay comparable.
      seed = seed * 1103515245u + 12345u;
      int v = 235 + int((seed >> 16) & 15);
      // Dark rows are the first 40 of every 120, and within them 21 of every 35 columns are dark
      // (30 to 61) against paper of 235 to 250.
      if ((y / 40) % 3 == 0 && (x / 7) % 5 < 3) v = 30 + int((seed >> 20) & 31);
      // These bounds are absolute pixels, so a small page such as 300x400 has no gradient block at
      // all.
      const bool photo = y > 400 && y < 1600 && x > 300 && x < 1800;
      row[3 * x] = BYTE(photo ? (x * 255 / g_width) : v);
      row[3 * x + 1] = BYTE(photo ? (y * 255 / g_height) : v);
      row[3 * x + 2] = BYTE(photo ? ((x + y) & 255) : v);
    }
    // GlobalAlloc without GMEM_ZEROINIT leaves the block's contents undefined, and WriteBmp writes
    // the padding out with the pixels.
    std::memset(row + 3 * g_width, 0, stride - 3 * g_width);
  }
  GlobalUnlock(h);
  return h;
}

bool WriteBmp(HGLOBAL page, const char* path) {
  FILE* f = std::fopen(path, "wb");
  if (!f) return false;
  const SIZE_T size = GlobalSize(page);
  BITMAPFILEHEADER fh = {};
  fh.bfType = 0x4D42;
  fh.bfOffBits = sizeof fh + sizeof(BITMAPINFOHEADER);
  fh.bfSize = DWORD(sizeof fh + size);
  const void* p = GlobalLock(page);
  const bool ok = std::fwrite(&fh, sizeof fh, 1, f) == 1 && std::fwrite(p, size, 1, f) == 1;
  GlobalUnlock(page);
  // fclose comes first in the test so that the file is closed even after a failed write, and an
  // error in the final flush counts as failure too.
  return std::fclose(f) == 0 && ok;
}

HGLOBAL CopyPage(HGLOBAL page) {
  const SIZE_T size = GlobalSize(page);
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, size);
  if (!h) return nullptr;
  std::memcpy(GlobalLock(h), GlobalLock(page), size);
  GlobalUnlock(page);
  GlobalUnlock(h);
  return h;
}

// A caller's map: rotation by 10 degrees about the centre, the same
// distortion as the comparison's "-distort SRT 10".
void __cdecl RotateMap(void*, long width, long height, long row, double* xs, double* ys) {
  // The map runs from output to source. On the default page, row 1754 and column 1340 give dx =
  // 100 and dy = 0, so the source point is about (1338.5, 1736.6). Points near the corners may
  // fall outside the source.
  const double a = 10 * 3.14159265358979 / 180, c = std::cos(a), s = std::sin(a);
  const double cx = width * 0.5, cy = height * 0.5, dy = row - cy;
  for (long j = 0; j < width; ++j) {
    const double dx = j - cx;
    xs[j] = cx + c * dx + s * dy;
    ys[j] = cy - s * dx + c * dy;
  }
}

int g_reps = 3;
// Zero means no baseline yet; the first operation that succeeds in Time sets it.
double g_copyMs = 0;

// The operation must return a new block on each call, because Time frees it. The minimum is kept
// since interruptions can only lengthen a run. One failed run ends the measurement without a
// figure.
void Time(const char* name, const std::function<HGLOBAL()>& op) {
  double best = 1e300;
  for (int r = 0; r < g_reps; ++r) {
    const double t0 = Now();
    HGLOBAL h = op();
    // The clock stops before GlobalFree, so releasing the result is not part of the figure.
    const double t = (Now() - t0) * 1000.0;  // ms
    if (!h) {
      std::printf("%-34s FAILED\n", name);
      return;
    }
    GlobalFree(h);
    if (t < best) best = t;
  }
  if (g_copyMs == 0) g_copyMs = best;
  std::printf("%-34s %9.1f ms  %6.2f x copy\n", name, best, best / g_copyMs);
  std::fflush(stdout);
}

}  // namespace

int main(int argc, char** argv) {
  const char* writePath = nullptr;
  for (int i = 1; i < argc; ++i) {
    // An option given last without its value fails this test and ends in the usage message.
    if (!std::strcmp(argv[i], "--size") && i + 1 < argc) {
      if (std::sscanf(argv[++i], "%ldx%ld", &g_width, &g_height) != 2 || g_width <= 0 ||
          g_height <= 0) {
        std::fprintf(stderr, "bad --size\n");
        return 2;
      }
    } else if (!std::strcmp(argv[i], "--reps") && i + 1 < argc) {
      g_reps = std::atoi(argv[++i]);
      // atoi yields 0 for text that is not a number; at least one run is needed, or best would
      // stay at 1e300.
      if (g_reps < 1) g_reps = 1;
    } else if (!std::strcmp(argv[i], "--write") && i + 1 < argc) {
      writePath = argv[++i];
    } else {
      std::fprintf(stderr, "usage: imgproc_bench [--size WxH] [--reps N] [--write page.bmp]\n");
      return 2;
    }
  }
  HGLOBAL page = MakePage();
  if (!page) {
    std::fprintf(stderr, "cannot allocate the page\n");
    return 1;
  }
  if (writePath && !WriteBmp(page, writePath)) {
    std::fprintf(stderr, "cannot write %s\n", writePath);
    return 1;
  }
  std::printf("page %ld x %ld, 24 bits, best of %d\n", g_width, g_height, g_reps);
  WarpParams cyl = {0, 0, 0, 0, 0}, cylRows = {-1, 0, 0, 0, 0};
  WarpParams sine = {0, 0, 120, 15, 8}, tri = {0, 0, 120, 15, 4};
  // Must stay the first call to Time, as its result becomes the divisor for the ratios printed
  // after it.
  Time("copy (baseline)", [&] { return CopyPage(page); });
  for (int smooth = 0; smooth < 2; ++smooth) {
    const long f = smooth ? CODEXIMG_SMOOTH : 0;
    const char* m = smooth ? "bilinear" : "nearest";
    char name[64];
    std::snprintf(name, sizeof name, "warp caller rotate 10 %s", m);
    Time(name, [&] { return HGLOBAL(CodexImg_Affine(page, nullptr, RotateMap, f | CODEXIMG_USER_MAP)); });
    std::snprintf(name, sizeof name, "warp cylinder columns %s", m);
    Time(name, [&] { return HGLOBAL(CodexImg_Affine(page, &cyl, nullptr, f | CODEXIMG_CYLINDER)); });
    std::snprintf(name, sizeof name, "warp cylinder rows %s", m);
    Time(name, [&] { return HGLOBAL(CodexImg_Affine(page, &cylRows, nullptr, f | CODEXIMG_CYLINDER)); });
    std::snprintf(name, sizeof name, "warp sphere %s", m);
    Time(name, [&] { return HGLOBAL(CodexImg_Affine(page, nullptr, nullptr, f | CODEXIMG_SPHERE)); });
    std::snprintf(name, sizeof name, "warp wave sine %s", m);
    Time(name, [&] { return HGLOBAL(CodexImg_Affine(page, &sine, nullptr, f | CODEXIMG_WAVE)); });
    std::snprintf(name, sizeof name, "warp wave triangle %s", m);
    Time(name, [&] { return HGLOBAL(CodexImg_Affine(page, &tri, nullptr, f | CODEXIMG_WAVE)); });
  }
  // Amount 0 copies rows directly. The others slide a running sum, one column in and one out per
  // step, so cost should hardly grow with the amount, even for the 2001-column window of 1000.
  for (long a : {0L, 1L, 10L, 100L, 1000L}) {
    char name[64];
    std::snprintf(name, sizeof name, "motion blur amount %ld", a);
    Time(name, [&] { return HGLOBAL(CodexImg_MotionBlur(page, 0, a)); });
  }
  // Here each pixel sums 2 * a + 1 samples, so these amounts take 1, 5 and 11 and the time grows
  // with them.
  for (long a : {0L, 2L, 5L}) {
    char name[64];
    std::snprintf(name, sizeof name, "rotational blur amount %ld", a);
    Time(name, [&] { return HGLOBAL(CodexImg_RotBlur(page, a)); });
  }
  GlobalFree(page);
  return 0;
}
