// What every warp and blur shares: the source is left alone, the result is a
// fresh block sized from the rows really there, and sources the operations
// cannot address safely give NULL.
#include "imgproc_test_util.h"

using namespace imgtest;

namespace {

// Every test here runs the four operations of kOps, two warps and two blurs, through one signature
// and expects the same of each. The sources come from MakeDib, some with header fields changed
// afterwards, and results are compared through Read. An operation added to kOps is put through all
// of these checks at once. Source and result are separate blocks, and the test frees both through
// Owned.
BYTE Noise(long y, long x, int k) { return BYTE((y * 131 + x * 71 + k * 29) * 2654435761u >> 24); }

// Whole coordinates make nearest sampling copy each pixel, so this warp exercises the common frame
// without changing the picture.
void __cdecl Identity(void*, long width, long, long row, double* xs, double* ys) {
  for (long j = 0; j < width; ++j) {
    xs[j] = j;
    ys[j] = row;
  }
}

// The lambdas capture nothing and so convert to plain function pointers. The first entry has to
// pass a map, because CODEXIMG_USER_MAP with a null map makes the warp return NULL.
const struct Op {
  const char* name;
  void* (*run)(HGLOBAL);
} kOps[] = {
    {"warp", [](HGLOBAL h) { return CodexImg_Affine(h, nullptr, Identity, CODEXIMG_USER_MAP); }},
    {"smooth sphere", [](HGLOBAL h) { return CodexImg_Affine(h, nullptr, nullptr, 0x1020); }},
    {"rotational blur", [](HGLOBAL h) { return CodexImg_RotBlur(h, 2); }},
    {"motion blur", [](HGLOBAL h) { return CodexImg_MotionBlur(h, 0, 2); }},
};

TEST(Operations, LeaveTheSourceAndReturnAFreshBlockWithItsHeader) {
  for (const Op& op : kOps) {
    for (long height : {6L, -6L}) {
      // A width of 5 gives 15 pixel bytes and one padding byte per row, so there is padding to
      // check.
      Owned src(MakeDib(5, height, Noise, 0));
      const Image before = Read(src.h);
      Owned out(op.run(src.h));
      ASSERT_TRUE(out) << op.name;
      const Image after = Read(src.h), result = Read(out.h);
      EXPECT_EQ(after.bits, before.bits) << op.name;
      // The headers can match byte for byte because the source already has biSize 40 and a stored
      // size of 0, which stays 0.
      EXPECT_EQ(std::memcmp(&result.header, &before.header, sizeof before.header), 0) << op.name;
      // 40 + 16 * 6 = 136 bytes for either sign of the height.
      EXPECT_EQ(result.blockSize, 40u + Stride(5) * 6) << op.name << " " << height;
      for (long y = 0; y < 6; ++y)  // padding is written, as zeros
        for (long x = 15; x < Stride(5); ++x) ASSERT_EQ(result.bits[y * Stride(5) + x], 0) << op.name;
    }
  }
}

TEST(Operations, SizeTheResultFromTheRowsNotFromAStoredSize) {
  for (const Op& op : kOps) {
    // A stored size too small for the rows; and a larger info header.
    Owned small(MakeDib(5, 6, Noise, 4));
    Owned big(MakeDib(5, 6, Noise, 0, 124));
    Owned a(op.run(small.h)), b(op.run(big.h));
    ASSERT_TRUE(a && b) << op.name;
    const Image ra = Read(a.h), rb = Read(b.h);
    // A stored size that is not 0 is replaced by the true one: 4 becomes 96.
    EXPECT_EQ(ra.header.biSizeImage, DWORD(Stride(5) * 6)) << op.name;
    EXPECT_GE(ra.blockSize, 40u + Stride(5) * 6) << op.name;
    EXPECT_EQ(rb.header.biSize, 40u) << op.name;
    EXPECT_GE(rb.blockSize, 40u + Stride(5) * 6) << op.name;
    // In the larger source the rows start at byte 124 and in the result at byte 40. Reading from a
    // fixed offset of 40 would shift the pixels.
    EXPECT_EQ(ra.bits, rb.bits) << op.name << ": same pixels either way";
  }
}

TEST(Operations, RefuseSourcesTheyCannotAddress) {
  struct Case {
    const char* name;
    std::function<void(BITMAPINFOHEADER&)> change;
  };
  // Each case changes one field of a valid 5 x 6 header in a block of 136 bytes. Seven rows would
  // need 40 + 7 * 16 = 152. LONG_MIN has no positive counterpart in a long, so its row count must
  // be formed in a wider type.
  const Case cases[] = {
      {"8 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 8; }},
      {"32 bits", [](BITMAPINFOHEADER& h) { h.biBitCount = 32; }},
      {"compressed", [](BITMAPINFOHEADER& h) { h.biCompression = BI_RLE8; }},
      {"more rows than the block", [](BITMAPINFOHEADER& h) { h.biHeight = 7; }},
      {"wider than the block", [](BITMAPINFOHEADER& h) { h.biWidth = 0x40000001; }},
      {"huge height", [](BITMAPINFOHEADER& h) { h.biHeight = LONG_MIN; }},
      {"negative width", [](BITMAPINFOHEADER& h) { h.biWidth = -5; }},
      {"header past the block", [](BITMAPINFOHEADER& h) { h.biSize = 100000; }},
      {"short header", [](BITMAPINFOHEADER& h) { h.biSize = 12; }},
  };
  for (const Op& op : kOps) {
    for (const Case& c : cases) {
      // A new source for every case keeps one change from hiding behind another.
      Owned src(MakeDib(5, 6, Noise));
      c.change(*static_cast<BITMAPINFOHEADER*>(GlobalLock(src.h)));
      GlobalUnlock(src.h);
      EXPECT_EQ(op.run(src.h), nullptr) << op.name << ": " << c.name;
    }
    // With 20 bytes even reading the header fields would run past the block.
    Owned tiny(GlobalAlloc(GMEM_MOVEABLE, 20));
    EXPECT_EQ(op.run(tiny.h), nullptr) << op.name << ": block smaller than a header";
    EXPECT_EQ(op.run(nullptr), nullptr) << op.name << ": no block";
  }
}

TEST(Operations, AnEmptySourceGivesAnEmptyResult) {
  for (const Op& op : kOps) {
    // Empty is not an error: the result is a block with the source's dimensions and no pixels. The
    // warp skips its maps when either side is 0.
    for (auto size : {std::pair<long, long>{0, 4}, {4, 0}}) {
      Owned src(MakeDib(size.first, size.second, Noise));
      Owned out(op.run(src.h));
      ASSERT_TRUE(out) << op.name;
      const Image im = Read(out.h);
      EXPECT_EQ(im.header.biWidth, size.first) << op.name;
      EXPECT_EQ(im.header.biHeight, size.second) << op.name;
    }
  }
}

TEST(Operations, ReadTheFixedBlocksOfTheReader) {
  // D_ReadDIB's blocks are fixed; the operations take them as handles.
  Owned src(MakeDib(4, 3, Noise));
  const SIZE_T size = GlobalSize(src.h);
  // The handle of a fixed block is its address, so the copy can write to it without a lock, while
  // the movable source must be locked to be read.
  Owned fixed(GlobalAlloc(GMEM_FIXED, size));
  std::memcpy(fixed.h, GlobalLock(src.h), size);
  GlobalUnlock(src.h);
  for (const Op& op : kOps) {
    Owned a(op.run(src.h)), b(op.run(fixed.h));
    ASSERT_TRUE(a && b) << op.name;
    EXPECT_EQ(Read(a.h).bits, Read(b.h).bits) << op.name;
  }
}

}  // namespace
