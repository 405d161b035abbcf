// Geometry of packed bitmaps, drawing them into a memory device context,
// and the names the library exports.
#include "imgproc_test_util.h"

#include <climits>

using namespace imgtest;

namespace {

// The tests compare GetDIB_Dim with a table of headers, draw with StretchBMPToDC into memory they
// can read back, and look up the exported names in the loaded DLL. Dim starts with -9 in every
// field, so an output the call leaves unwritten cannot pass for a result. The drawing tests share
// the MemoryDc fixture, whose marker colour shows which pixels were touched. Picture and the
// expected values both use Colour, so source and check follow one formula.
struct Dim {
  long width = -9, height = -9, bpp = -9, stride = -9, size = -9;
  int result = -9;
};

Dim GetDim(void* dib) {
  Dim d;
  d.result = GetDIB_Dim(dib, &d.width, &d.height, &d.bpp, &d.stride, &d.size);
  return d;
}

// The block ends after the header, which lets the table state dimensions whose pixels could never
// be allocated. The fields not set here stay zero, among them biCompression, which makes it
// BI_RGB.
HGLOBAL HeaderOnly(long width, long height, WORD bits, DWORD sizeImage) {
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER));
  auto* bih = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
  bih->biSize = sizeof *bih;
  bih->biWidth = width;
  bih->biHeight = height;
  bih->biPlanes = 1;
  bih->biBitCount = bits;
  bih->biSizeImage = sizeImage;
  GlobalUnlock(h);
  return h;
}

TEST(GetDibDim, ReportsGeometryOfTheHeader) {
  struct Case {
    long width, height;
    WORD bits;
    DWORD sizeImage;
    Dim expect;
  };
  // At 5 pixels and 24 bits a row is 15 bytes, padded to 16, and three rows make 48. The bpp
  // output counts whole bytes per pixel, so 1 bit gives 0. A stored size such as 1234 is reported
  // as it stands, and without one the size takes the sign of the height, also at the limits.
  const Case cases[] = {
      {5, 3, 24, 0, {5, 3, 3, 16, 48, 1}},
      {5, 3, 24, 1234, {5, 3, 3, 16, 1234, 1}},
      {5, -3, 24, 0, {5, -3, 3, 16, -48, 1}},  // top-down without a stored size
      {5, 3, 8, 0, {5, 3, 1, 8, 24, 1}},
      {5, 3, 1, 0, {5, 3, 0, 4, 12, 1}},
      // Sizes beyond a long are reported at its limit, never wrapped.
      {0x7FFFFFFF, 0x7FFFFFFF, 24, 0, {0x7FFFFFFF, 0x7FFFFFFF, 3, LONG_MAX, LONG_MAX, 1}},
      {0x7FFFFFFF, -0x7FFFFFFF, 32, 0, {0x7FFFFFFF, -0x7FFFFFFF, 4, LONG_MAX, LONG_MIN, 1}},
  };
  for (const Case& c : cases) {
    Owned h(HeaderOnly(c.width, c.height, c.bits, c.sizeImage));
    const Dim d = GetDim(h.h);
    EXPECT_EQ(d.width, c.expect.width);
    EXPECT_EQ(d.height, c.expect.height);
    EXPECT_EQ(d.bpp, c.expect.bpp) << c.bits;
    EXPECT_EQ(d.stride, c.expect.stride) << c.bits;
    EXPECT_EQ(d.size, c.expect.size) << c.bits << " " << c.height;
    EXPECT_EQ(d.result, 1);
  }
}

TEST(GetDibDim, AHandleThatCannotBeLockedReportsZeros) {
  const Dim d = GetDim(nullptr);
  // Zeros, not -9, prove that the outputs are written on failure too.
  EXPECT_EQ(d.result, 0);
  EXPECT_EQ(d.width, 0);
  EXPECT_EQ(d.size, 0);
  // Null output pointers must be tolerated as well.
  EXPECT_EQ(GetDIB_Dim(nullptr, nullptr, nullptr, nullptr, nullptr, nullptr), 0);
}

// A 32-bit top-down DIB section in a memory DC, filled with a marker colour.
class MemoryDc : public ::testing::Test {
 protected:
  // Twice the 4 x 3 picture in both directions, so stretching gives whole 2 x 2 blocks.
  static constexpr int kW = 8, kH = 6;
  void SetUp() override {
    dc_ = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = kW;
    // A negative height stores the top row first, so At can index with y * kW + x.
    bi.bmiHeader.biHeight = -kH;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    // The assertion ends SetUp before the marker loop could write through a null pointer.
    ASSERT_NE(bmp_, nullptr);
    pixels_ = static_cast<DWORD*>(bits);
    // The previous bitmap is kept because one that is still selected into a DC cannot be deleted;
    // TearDown puts it back first. The memory behind pixels_ belongs to bmp_ and goes with it.
    old_ = SelectObject(dc_, bmp_);
    for (int i = 0; i < kW * kH; ++i) pixels_[i] = 0x00ABCDEF;
  }
  void TearDown() override {
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
  }
  DWORD At(int x, int y) {
    // GDI may batch drawing calls, so they must be flushed before the section's memory is read
    // directly. The mask drops the unused top byte, which drawing may change.
    GdiFlush();
    return pixels_[y * kW + x] & 0xFFFFFF;
  }

  HDC dc_ = nullptr;
  HBITMAP bmp_ = nullptr;
  HGDIOBJ old_ = nullptr;
  DWORD* pixels_ = nullptr;
};

// Colour of source pixel (row y counted from the top of the picture, col x).
DWORD Colour(long y, long x) { return DWORD(0x10 + 0x40 * x) | DWORD(0x20 + 0x30 * y) << 8 | 0x99u << 16; }

// The colour's low byte becomes channel 0. In a 4 x 3 picture that byte reaches at most 0xD0 and
// the next 0x80, so no channel spills into its neighbour.
HGLOBAL Picture(long width, long height) {
  const long rows = height < 0 ? -height : height;
  return MakeDib(width, height, [=](long stored, long x, int k) {
    const long y = height < 0 ? stored : rows - 1 - stored;  // bottom-up stores the bottom row first
    return BYTE(Colour(y, x) >> (8 * k));
  });
}

TEST_F(MemoryDc, StretchesTheWholeBitmapIntoTheRectangle) {
  for (long height : {3L, -3L}) {
    Owned h(Picture(4, height));
    // StretchBMPToDC takes the address of the bitmap, not its handle, so the movable block stays
    // locked during the call.
    void* p = GlobalLock(h.h);
    // A mode other than MM_TEXT that still maps one unit to one pixel.
    SetMapMode(dc_, MM_ANISOTROPIC);
    SetStretchBltMode(dc_, HALFTONE);
    // The extents take effect only in a scalable mapping mode, so SetMapMode has to come first.
    SetWindowExtEx(dc_, 1, 1, nullptr);
    SetViewportExtEx(dc_, 1, 1, nullptr);
    StretchBMPToDC(long(INT_PTR(dc_)), p, 0, 0, kW, kH);
    GlobalUnlock(h.h);
    // Each source pixel became a 2 x 2 block, the top row on top.
    for (int y = 0; y < kH; ++y)
      for (int x = 0; x < kW; ++x)
        ASSERT_EQ(At(x, y), Colour(y / 2, x / 2)) << x << "," << y << " height " << height;
    EXPECT_EQ(GetMapMode(dc_), MM_ANISOTROPIC) << "mapping mode put back";
    EXPECT_EQ(GetStretchBltMode(dc_), HALFTONE) << "stretch mode put back";
  }
}

TEST_F(MemoryDc, DrawsIntoTheGivenRectangleOnly) {
  Owned h(Picture(2, 2));
  void* p = GlobalLock(h.h);
  StretchBMPToDC(long(INT_PTR(dc_)), p, 3, 1, 2, 2);
  GlobalUnlock(h.h);
  for (int y = 0; y < kH; ++y)
    for (int x = 0; x < kW; ++x) {
      // The 2 x 2 picture is drawn at its own size, so the colours map one to one and every pixel
      // outside must still hold the marker.
      const bool inside = x >= 3 && x < 5 && y >= 1 && y < 3;
      ASSERT_EQ(At(x, y), inside ? Colour(y - 1, x - 3) : 0xABCDEFu) << x << "," << y;
    }
}

TEST_F(MemoryDc, AnEmptyBitmapDrawsNothingAndLeavesTheModes) {
  SetMapMode(dc_, MM_LOMETRIC);
  SetStretchBltMode(dc_, HALFTONE);
  for (auto size : {std::pair<long, long>{0, 3}, {3, 0}}) {
    Owned h(MakeDib(3, 3, [](long, long, int) { return BYTE(0); }));
    auto* bih = static_cast<BITMAPINFOHEADER*>(GlobalLock(h.h));
    // Only the header is emptied; the 3 x 3 pixels stay in the block, so anything drawn would be
    // visible.
    bih->biWidth = size.first;
    bih->biHeight = size.second;
    StretchBMPToDC(long(INT_PTR(dc_)), bih, 0, 0, kW, kH);
    GlobalUnlock(h.h);
    EXPECT_EQ(GetMapMode(dc_), MM_LOMETRIC);
    EXPECT_EQ(GetStretchBltMode(dc_), HALFTONE);
  }
  // A null bitmap must draw nothing either.
  StretchBMPToDC(long(INT_PTR(dc_)), nullptr, 0, 0, kW, kH);
  EXPECT_EQ(At(0, 0), 0xABCDEFu);
  EXPECT_EQ(At(kW - 1, kH - 1), 0xABCDEFu);
}

TEST(Exports, DecoratedNamesAreTheSameFunctions) {
  // The DLL is already loaded because the tests link to it, and this call adds no reference, so
  // there is nothing to release.
  HMODULE m = GetModuleHandleA("crvImgProc.dll");
  ASSERT_NE(m, nullptr);
  // The decorated names encode the calling convention and 32-bit pointers, so they match an x86
  // build only.
  const std::pair<const char*, const char*> names[] = {
      {"GetDIB_Dim", "?GetDIB_Dim@@YAHPAXPAJ1111@Z"},
      {"StretchBMPToDC", "?StretchBMPToDC@@YAXJPAXJJJJ@Z"},
      {"D_ReadDIB", "?D_ReadDIB@@YAPAXPAG@Z"},
      {"CodexImg_Affine", "?CodexImg_Affine@@YGPAXPAX0P6AX0JJJPAN1@ZJ@Z"},
      {"CodexImg_RotBlur", "?CodexImg_RotBlur@@YGPAXPAXJ@Z"},
      {"CodexImg_MotionBlur", "?CodexImg_MotionBlur@@YGPAXPAXJJ@Z"},
  };
  for (const auto& n : names) {
    FARPROC plain = GetProcAddress(m, n.first);
    EXPECT_NE(plain, nullptr) << n.first;
    EXPECT_EQ(GetProcAddress(m, n.second), plain) << n.second;
  }
}

}  // namespace
