// Damaged BMP files against D_ReadDIB: seeded mutations of valid files.
// Each case gives NULL or a block (a bare header for an empty image) whose header and rows hold together;
// never a crash or a hang.
#include "../../platform/kit/tests/fuzz_support.h"
#include "imgproc_test_util.h"

#include <cstdint>
#include <cstdio>
#include <cstring>
#include <string>

using fuzz::Bytes;
using namespace imgtest;

namespace {

// Appends the low n bytes of v, least significant first, as BMP fields are stored: Put(f, 0x4D42,
// 2) writes 42 4D, the letters "BM".
void Put(Bytes& b, uint32_t v, int n) {
  for (int i = 0; i < n; ++i) b.push_back(BYTE(v >> (8 * i)));
}

// An uncompressed file of any depth, or a run-length one at 8 bits.
Bytes BmpFile(long width, long height, int bits, bool rle = false) {
  const uint32_t colours = bits <= 8 ? 1u << bits : 0;
  // Rows are padded to whole 4-byte units: width 7 at 24 bits is 168 bits, (168 + 31) / 32 = 6
  // units, so 24 bytes.
  const long stride = ((width * bits + 31) / 32) * 4;
  Bytes rows;
  if (rle) {
    // Each row is one run (count, palette index) closed by the end-of-line pair 0 0, so width has
    // to fit in a byte. The pair 0 1 ends the bitmap.
    for (long y = 0; y < height; ++y) rows.insert(rows.end(), {BYTE(width), BYTE(y * 9), 0, 0});
    rows.insert(rows.end(), {0, 1});
  } else {
    for (long i = 0; i < stride * height; ++i) rows.push_back(BYTE(i * 7 + i / 5));
  }
  // The pixels start after the 14-byte file header, the 40-byte info header and the palette; at 8
  // bits that is 54 + 4 * 256 = 1078.
  const uint32_t off = 14 + 40 + 4 * colours;
  Bytes f;
  Put(f, 0x4D42, 2);
  Put(f, off + uint32_t(rows.size()), 4);
  Put(f, 0, 4);
  Put(f, off, 4);
  Put(f, 40, 4);
  Put(f, uint32_t(width), 4);
  Put(f, uint32_t(height), 4);
  Put(f, 1, 2);
  Put(f, uint32_t(bits), 2);
  Put(f, rle ? BI_RLE8 : BI_RGB, 4);
  Put(f, rle ? uint32_t(rows.size()) : 0u, 4);
  Put(f, 2835, 4);
  Put(f, 2835, 4);
  Put(f, colours, 4);
  Put(f, 0, 4);
  for (uint32_t i = 0; i < colours; ++i) Put(f, i * 0x030507u, 4);
  f.insert(f.end(), rows.begin(), rows.end());
  return f;
}

int g_read = 0;

// NULL, or a 24-bit block of header and rows that the block really holds.
::testing::AssertionResult ReadsSanely(const Bytes& bytes) {
  // Every case overwrites this one file in the current directory, so two runs sharing a directory
  // would disturb each other.
  FILE* f = _wfopen(L"case.bmp", L"wb");
  if (!f) return ::testing::AssertionFailure() << "cannot write the case";
  if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
  fclose(f);
  void* h;
  try {
    h = D_ReadDIB(reinterpret_cast<unsigned short*>(const_cast<wchar_t*>(L"case.bmp")));
  } catch (...) {
    return ::testing::AssertionFailure() << "exception escaped";
  }
  if (!h) return ::testing::AssertionSuccess();
  ++g_read;
  Owned owned(h);
  const SIZE_T size = GlobalSize(owned.h);
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(owned.h));
  if (!p || size < sizeof(BITMAPINFOHEADER)) return ::testing::AssertionFailure() << "block";
  BITMAPINFOHEADER hd;
  std::memcpy(&hd, p, sizeof hd);
  const long rows = hd.biHeight < 0 ? -long(hd.biHeight) : long(hd.biHeight);
  std::string bad;
  // The signs are checked before the sizes are multiplied: a negative width or row count cast to
  // uint64_t would become huge. The product is 64-bit so that large dimensions cannot wrap and
  // appear to fit.
  if (hd.biSize != 40 || hd.biBitCount != 24 || hd.biWidth < 0 || rows < 0)
    bad = "header " + std::to_string(hd.biSize) + " " + std::to_string(hd.biBitCount) + " " + std::to_string(hd.biWidth) + " x " + std::to_string(hd.biHeight);
  else if (40 + uint64_t(Stride(hd.biWidth)) * uint64_t(rows) > size)
    bad = "rows beyond the block";
  else if (hd.biWidth > 0 && rows > 0) {  // an empty image is a bare header
    // Reading through a volatile makes the compiler really touch the last byte of the last row.
    volatile BYTE last = p[40 + size_t(Stride(hd.biWidth)) * rows - 1];
    (void)last;
  }
  GlobalUnlock(owned.h);
  if (!bad.empty()) return ::testing::AssertionFailure() << bad;
  return ::testing::AssertionSuccess();
}

TEST(ReadDibRobustness, DamagedFilesGiveNullOrASoundBlock) {
  fuzz::Watchdog dog;
  struct Seed {
    const char* name;
    Bytes data;
    int cases;
  } seeds[] = {
      {"bmp-24", BmpFile(7, 5, 24), 500},  {"bmp-8", BmpFile(9, 4, 8), 500},
      {"bmp-24-topdown", BmpFile(5, -3, 24), 200},
      {"bmp-1", BmpFile(17, 3, 1), 100},  {"bmp-4", BmpFile(6, 3, 4), 100},
      {"bmp-32", BmpFile(4, 3, 32), 100}, {"bmp-rle8", BmpFile(10, 4, 8, true), 100},
  };
  int total = 0;
  uint64_t salt = 1;
  for (const Seed& s : seeds) {
    const size_t head = 14 + 40 + 8;
    EXPECT_TRUE(ReadsSanely(s.data)) << s.name << " unmutated";
    // Cuts at every length up to 62 bytes, then in wider steps. The 174-byte bmp-24 seed steps by
    // 1 + 174 / 16 = 11, giving cuts at 62, 73 and so on to 172.
    for (size_t n = 0; n < s.data.size(); n += n < head ? 1 : 1 + s.data.size() / 16) {
      fuzz::Begin(s.name, total++);
      ASSERT_TRUE(ReadsSanely(Bytes(s.data.begin(), s.data.begin() + n))) << s.name << " cut at " << n;
    }
    // The salt gives each seed file its own random sequence, while the fixed constants keep the
    // sequence the same from run to run.
    fuzz::Rng rng(0x1D1B ^ salt++);
    const fuzz::Shape shape = fuzz::BmpShape(0);
    for (int c = 0; c < s.cases; ++c) {
      Bytes m = fuzz::Mutate(s.data, rng, head, &shape);
      fuzz::Begin(s.name, total++);
      ASSERT_TRUE(ReadsSanely(m)) << s.name << " mutation " << c;
    }
  }
  // The second number also includes unmutated seeds that were read, which total does not count.
  printf("BMP files: %d cases, %d read\n", total, g_read);
}

}  // namespace
