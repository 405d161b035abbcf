// Shared pieces of the pixel operations: block geometry, the result block,
// locking with clean-up on every path, and exact division by a window size.
#pragma once

#include <windows.h>

#include <cstdint>

namespace crvimg {

constexpr double kPi = 3.1415926535;
constexpr double kDegToRad = 3.1415926535 * 0.005555555555555556;

// Largest pixel area accepted, so that header + pixels always fit in a long
// and a corrupt header can never ask for the whole address space.
constexpr int64_t kMaxPixelBytes = 0x40000000;

constexpr int64_t Stride24(int64_t width) { return (width * 3 + 3) & ~int64_t(3); }

struct Pixels {
  BYTE* bits = nullptr;  // row 0, in stored order
  long width = 0;
  long rows = 0;  // |biHeight|: top-down and bottom-up blocks are handled alike
  long stride = 0;

  BYTE* Row(long y) const { return bits + static_cast<ptrdiff_t>(y) * stride; }
};

// Geometry of a 24-bit BI_RGB header in a block of blockSize bytes. False
// when the header is not that or its rows do not all lie inside the block.
bool Describe24(const BITMAPINFOHEADER& h, SIZE_T blockSize, Pixels* out, int64_t* pixelBytes);

// A new movable block for the result of an operation on `dib`: a copy of its
// header (with biSize 40, rows following it) and room for its pixels.
HGLOBAL CloneDIBHeader(HGLOBAL dib);

// The common frame of every operation: the source locked and checked, the
// result made and locked. Whatever is still held is released on destruction.
class Operation {
 public:
  Operation() = default;
  Operation(const Operation&) = delete;
  Operation& operator=(const Operation&) = delete;
  ~Operation();

  bool Begin(void* dib);
  // Zeroes the row padding, unlocks both blocks and hands the result over.
  HGLOBAL Finish();

  Pixels src, dst;

 private:
  HGLOBAL src_ = nullptr;
  HGLOBAL dst_ = nullptr;
  bool srcLocked_ = false;
  bool dstLocked_ = false;
};

// floor(n / d) for odd d below 2^23 and n at most 255 * d, by one multiply:
// the sums of the blurs are divided by their sample count in every pixel.
class Divider {
 public:
  explicit Divider(uint32_t d);
  uint32_t operator()(uint32_t n) const {
    if (one_) return n;
    return static_cast<uint32_t>((static_cast<uint64_t>(n) * m_) >> 32) >> shift_;
  }
  // q = ((n * multiplier) >> 32) >> shift, for d above 1.
  uint32_t multiplier() const { return m_; }
  int shift() const { return shift_; }

 private:
  uint32_t m_ = 0;
  int shift_ = 0;
  bool one_ = false;
};

}  // namespace crvimg
