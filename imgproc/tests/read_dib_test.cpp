// The BMP reader: which files it takes, what the block then holds, and the
// files it refuses without reading or writing outside anything.
#include "imgproc_test_util.h"

#include <cstdint>
#include <cstdio>
#include <string>

using namespace imgtest;

namespace {

// A Bmp describes a file, by default a valid 5 x 3 one with 24 bits, and each test changes only
// the fields it is about. Build turns it into bytes, Write stores them, and ReadFile passes the
// path to D_ReadDIB. The block that comes back is either NULL or is read with Read and compared
// with the values Build wrote. Stated fields and real contents can be set apart, which is how the
// damaged files are made. The caller owns a returned block and frees it through Owned.
struct Bmp {
  uint16_t type = 0x4D42;
  uint32_t infoSize = 40;
  int32_t width = 5, height = 3;
  uint16_t planes = 1, bits = 24;
  uint32_t compression = BI_RGB, sizeImage = 0, clrUsed = 0;
  uint32_t paletteEntries = 0;  // colour table written after the info header
  int64_t gap = 0;              // bytes between headers (and table) and the rows
  int64_t offBits = -1;         // -1: where the rows really start
  int64_t pixelBytes = -1;      // -1: all rows of the stated size
  size_t truncateTo = SIZE_MAX;

  long rows() const { return height < 0 ? -height : height; }
  // Padded to four bytes: 5 pixels take 8 bytes at 8 bits and 16 at 24. Other depths occur only in
  // files to be refused and use the 24-bit stride.
  long fileStride() const { return bits == 8 ? (width + 3) & ~3 : Stride(width); }
  static BYTE Value(long y, long x, int k) { return BYTE(y * 31 + x * 7 + k * 3 + 1); }

  std::vector<BYTE> Build() const {
    std::vector<BYTE> f;
    // Appends the n low bytes of v, lowest first as BMP files store them: 0x4D42 becomes 42 4D,
    // the letters BM.
    auto put = [&](uint64_t v, int n) {
      for (int i = 0; i < n; ++i) f.push_back(BYTE(v >> (8 * i)));
    };
    // The size field still states the huge value; only the bytes really written are limited.
    const uint32_t written = infoSize < 4096 ? infoSize : 4096;  // of a huge stated header
    // Without a table or gap the rows start at 14 + 40 = 54.
    const int64_t start = 14 + int64_t(written) + 4 * int64_t(paletteEntries) + gap;
    put(type, 2);
    put(0, 4);  // bfSize is not read
    put(0, 4);
    put(uint32_t(offBits < 0 ? start : offBits), 4);
    put(infoSize, 4);
    put(uint32_t(width), 4);
    put(uint32_t(height), 4);
    put(planes, 2);
    put(bits, 2);
    put(compression, 4);
    put(sizeImage, 4);
    put(2835, 4);
    put(2835, 4);
    put(clrUsed, 4);
    put(0, 4);
    // Fills a larger header up, and for a stated size of 12 cuts off the fields already written
    // beyond it. The filler is not zero, so it stands out if it is taken for pixels.
    f.resize(14 + written, 0xEE);
    for (uint32_t i = 0; i < paletteEntries; ++i) {  // blue, green, red, 0
      put(i * 2, 1);
      put(255 - i, 1);
      put(i ^ 0x55, 1);
      put(0, 1);
    }
    f.resize(size_t(start), 0xEE);
    // Cases with huge sides set pixelBytes, so the row loops and their strides are never evaluated
    // for them.
    if (pixelBytes < 0) {
      for (long y = 0; y < rows(); ++y) {
        for (long x = 0; x < fileStride(); ++x) {
          // Index 6 is written as 250, beyond the table. In row 2, column 0 the sum is 6, so that
          // pixel gets it.
          if (bits == 8)
            f.push_back(x < width ? BYTE((y * 3 + x) % 7 == 6 ? 250 : (y * 3 + x) % 7) : 0);
          else
            f.push_back(x < 3 * width ? Value(y, x / 3, int(x % 3)) : 0);
        }
      }
    } else {
      f.resize(f.size() + size_t(pixelBytes), 0x42);
    }
    // Cutting comes last, so the headers still promise the full file.
    if (truncateTo < f.size()) f.resize(truncateTo);
    return f;
  }
};

std::wstring Write(const std::vector<BYTE>& bytes, const wchar_t* name) {
  // Binary mode matters: text mode would expand every byte 0x0A into two.
  FILE* f = _wfopen(name, L"wb");
  // An ASSERT cannot be used in a function that returns a value, hence EXPECT and the test of f.
  EXPECT_NE(f, nullptr);
  if (f) {
    if (!bytes.empty()) fwrite(bytes.data(), 1, bytes.size(), f);
    fclose(f);
  }
  return name;
}

void* ReadFile(const std::wstring& path) {
  // The reader takes its path as unsigned short, which has the same 16 bits as wchar_t on Windows.
  return D_ReadDIB(reinterpret_cast<unsigned short*>(const_cast<wchar_t*>(path.c_str())));
}

void* ReadBmp(const Bmp& b) { return ReadFile(Write(b.Build(), L"case.bmp")); }

void ExpectRowsOf(const Bmp& b, const Image& im) {
  // Read leaves bits empty when the block is too small for its rows, so the size is checked before
  // at() indexes into them.
  ASSERT_EQ(im.bits.size(), size_t(Stride(b.width)) * b.rows());
  for (long y = 0; y < b.rows(); ++y)
    for (long x = 0; x < b.width; ++x)
      for (int k = 0; k < 3; ++k) ASSERT_EQ(im.at(y, x, k), Bmp::Value(y, x, k)) << y << "," << x;
}

TEST(ReadDib, TakesA24BitFileIntoAFixedBlockOfHeaderAndRows) {
  Bmp b;
  Owned h(ReadBmp(b));
  ASSERT_TRUE(h);
  // Locking a movable block would give an address that differs from the handle.
  EXPECT_EQ(GlobalLock(h.h), h.h) << "a fixed block: the handle is the address";
  GlobalUnlock(h.h);
  Image im = Read(h.h);
  EXPECT_EQ(im.blockSize, 40u + Stride(5) * 3);
  EXPECT_EQ(im.header.biSize, 40u);
  EXPECT_EQ(im.header.biWidth, 5);
  EXPECT_EQ(im.header.biHeight, 3);
  EXPECT_EQ(im.header.biBitCount, 24);
  EXPECT_EQ(im.header.biSizeImage, 0u);
  EXPECT_EQ(im.header.biXPelsPerMeter, 2835);
  ExpectRowsOf(b, im);
}

TEST(ReadDib, KeepsTopDownHeightAndReadsFromTheStatedOffset) {
  Bmp b;
  b.height = -4;
  // The rows now start at 54 + 37 = 91. A reader that assumed 54 would return the filler bytes.
  b.gap = 37;
  Owned h(ReadBmp(b));
  ASSERT_TRUE(h);
  Image im = Read(h.h);
  EXPECT_EQ(im.header.biHeight, -4);
  // Rows are compared in stored order, so a reader that flipped a top-down image would fail.
  ExpectRowsOf(b, im);
}

TEST(ReadDib, StoredImageSizeIsTheTrueOne) {
  // A stored size too small would make every operation's result block too
  // small; one too large would claim bytes the block does not have.
  for (uint32_t stored : {4u, 1000000000u, uint32_t(Stride(5) * 3)}) {
    Bmp b;
    b.sizeImage = stored;
    Owned h(ReadBmp(b));
    ASSERT_TRUE(h) << stored;
    Image im = Read(h.h);
    EXPECT_EQ(im.header.biSizeImage, uint32_t(Stride(5) * 3)) << stored;
    EXPECT_EQ(im.blockSize, 40u + Stride(5) * 3) << stored;
    ExpectRowsOf(b, im);
  }
}

TEST(ReadDib, LargerInfoHeadersGiveA40ByteHeaderWithRowsAfterIt) {
  Bmp b;
  // The rows start at 14 + 124 = 138 in the file but at 40 in the block.
  b.infoSize = 124;
  Owned h(ReadBmp(b));
  ASSERT_TRUE(h);
  Image im = Read(h.h);
  EXPECT_EQ(im.header.biSize, 40u);
  EXPECT_EQ(im.blockSize, 40u + Stride(5) * 3);
  ExpectRowsOf(b, im);
}

TEST(ReadDib, Widens8BitRowsThroughTheColourTable) {
  Bmp b;
  b.bits = 8;
  b.clrUsed = 6;
  b.paletteEntries = 6;
  // The true size of the 8-bit rows, 24, must not be carried over: widened rows take 16 bytes
  // each, 48 in all.
  b.sizeImage = 8 * 3;
  Owned h(ReadBmp(b));
  ASSERT_TRUE(h);
  Image im = Read(h.h);
  EXPECT_EQ(im.header.biBitCount, 24);
  EXPECT_EQ(im.header.biClrUsed, 0u);
  EXPECT_EQ(im.header.biSizeImage, uint32_t(Stride(5) * 3));
  for (long y = 0; y < 3; ++y) {
    for (long x = 0; x < 5; ++x) {
      const long i = (y * 3 + x) % 7;  // 6 is written as 250, past the table: black
      const BYTE expect[3] = {BYTE(i < 6 ? i * 2 : 0), BYTE(i < 6 ? 255 - i : 0),
                              BYTE(i < 6 ? i ^ 0x55 : 0)};
      for (int k = 0; k < 3; ++k) EXPECT_EQ(im.at(y, x, k), expect[k]) << y << "," << x << "," << k;
    }
  }
}

TEST(ReadDib, AnEmptyImageIsABareHeader) {
  // A side of 0 leaves no pixel bytes, but the stated dimensions are kept, the sign of -7
  // included.
  for (auto size : {std::pair<int32_t, int32_t>{0, 3}, {5, 0}, {0, -7}}) {
    Bmp b;
    b.width = size.first;
    b.height = size.second;
    Owned h(ReadBmp(b));
    ASSERT_TRUE(h) << size.first << " x " << size.second;
    const Image im = Read(h.h);
    EXPECT_EQ(im.blockSize, 40u);
    EXPECT_EQ(im.header.biWidth, size.first);
    EXPECT_EQ(im.header.biHeight, size.second);
  }
}

TEST(ReadDib, RefusesWhatItCannotReadSafely) {
  struct Case {
    const char* name;
    std::function<void(Bmp&)> change;
  };
  // Each case starts from a valid file. In 32 bits, 0x40000001 columns by 4 rows come to just 16
  // bytes, which the 64 present would satisfy, and the offset 0xFFFFFFF0 plus 48 bytes of rows
  // wraps to 32. A table of 16 colours needs 64 bytes, but that case puts the rows 8 bytes after
  // the header. With 8 bits, clrUsed 0 stands for 256 colours, or 1024 bytes.
  const Case cases[] = {
      {"not BM", [](Bmp& b) { b.type = 0x4142; }},
      {"file header short", [](Bmp& b) { b.truncateTo = 10; }},
      {"info header short", [](Bmp& b) { b.truncateTo = 14 + 30; }},
      {"core header", [](Bmp& b) { b.infoSize = 12; }},
      {"two planes", [](Bmp& b) { b.planes = 2; }},
      {"RLE8", [](Bmp& b) { b.bits = 8; b.compression = BI_RLE8; b.paletteEntries = 256; }},
      {"bit fields", [](Bmp& b) { b.bits = 32; b.compression = BI_BITFIELDS; }},
      {"32 bits", [](Bmp& b) { b.bits = 32; }},
      {"16 bits", [](Bmp& b) { b.bits = 16; }},
      {"1 bit", [](Bmp& b) { b.bits = 1; b.paletteEntries = 2; }},
      {"negative width", [](Bmp& b) { b.width = -5; }},
      {"one byte short", [](Bmp& b) { b.truncateTo = 14 + 40 + Stride(5) * 3 - 1; }},
      {"no rows at all", [](Bmp& b) { b.pixelBytes = 0; }},
      {"huge dimensions", [](Bmp& b) { b.width = 0x7FFFFFFF; b.height = 0x7FFFFFFF; b.pixelBytes = 64; }},
      {"huge top-down", [](Bmp& b) { b.width = 4; b.height = INT32_MIN; b.pixelBytes = 64; }},
      // 0x40000001 columns x 4 rows is a handful of bytes in 32-bit arithmetic.
      {"size wraps in 32 bits", [](Bmp& b) { b.width = 0x40000001; b.height = 4; b.pixelBytes = 64; }},
      {"offset past the end", [](Bmp& b) { b.offBits = 100000; }},
      {"offset inside headers", [](Bmp& b) { b.offBits = 20; }},
      {"offset wraps", [](Bmp& b) { b.offBits = 0xFFFFFFF0u; }},
      {"too many colours", [](Bmp& b) { b.bits = 8; b.clrUsed = 300; b.paletteEntries = 300; }},
      {"colour table past the rows", [](Bmp& b) { b.bits = 8; b.clrUsed = 16; b.paletteEntries = 16; b.offBits = 14 + 40 + 8; }},
      {"colour table cut off", [](Bmp& b) { b.bits = 8; b.paletteEntries = 0; b.truncateTo = 14 + 40 + 100; }},
      {"huge info header", [](Bmp& b) { b.infoSize = 0x7FFFFFF0; b.truncateTo = 200; }},
  };
  for (const Case& c : cases) {
    Bmp b;
    c.change(b);
    EXPECT_EQ(ReadBmp(b), nullptr) << c.name;
  }
  // An empty file, a missing one and a null path all end as NULL, like a damaged file.
  EXPECT_EQ(ReadFile(Write({}, L"empty.bmp")), nullptr) << "empty file";
  EXPECT_EQ(ReadFile(L"no such file.bmp"), nullptr);
  EXPECT_EQ(D_ReadDIB(nullptr), nullptr);
}

TEST(ReadDib, OpensPathsOutsideTheAnsiCodePage) {
  Bmp b;
  // The name holds a Cyrillic and a Greek letter. Narrowed to a Western code page, both would be
  // replaced and the file would not be found.
  Owned h(ReadFile(Write(b.Build(), L"\x0416\x03A9-page.bmp")));
  ASSERT_TRUE(h);
  ExpectRowsOf(b, Read(h.h));
}

}  // namespace
