// Small packed bitmaps for the crvImgProc tests.
#pragma once

#include "crvImgProc.h"

#include <gtest/gtest.h>

#include <cstring>
#include <functional>
#include <vector>

namespace imgtest {

inline long Stride(long width) { return (width * 3 + 3) & ~3L; }

// A movable 24-bit packed bitmap whose pixel (row, col) channel k is
// value(row, col, k).
inline HGLOBAL MakeDib(long width, long height, const std::function<BYTE(long, long, int)>& value,
                       DWORD sizeImage = 0, DWORD headerSize = 40) {
  const long rows = height < 0 ? -height : height;
  const SIZE_T size = headerSize + SIZE_T(Stride(width)) * rows;
  HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
  BYTE* p = static_cast<BYTE*>(GlobalLock(h));
  BITMAPINFOHEADER bih = {};
  bih.biSize = headerSize;
  bih.biWidth = width;
  bih.biHeight = height;
  bih.biPlanes = 1;
  bih.biBitCount = 24;
  bih.biSizeImage = sizeImage;
  std::memcpy(p, &bih, sizeof bih);
  for (long y = 0; y < rows; ++y)
    for (long x = 0; x < width; ++x)
      for (int k = 0; k < 3; ++k) p[headerSize + y * Stride(width) + 3 * x + k] = value(y, x, k);
  GlobalUnlock(h);
  return h;
}

// Pixel values that encode their own position: channel 0 the column,
// channel 1 the row, channel 2 a value that is not linear in either (so
// that bilinear sampling shows in it).
inline HGLOBAL MakeCoordinateDib(long width, long height) {
  return MakeDib(width, height, [](long y, long x, int k) {
    return BYTE(k == 0 ? x : (k == 1 ? y : (x * x * 37 + y * y * 11) >> 2));
  });
}

// A readable copy of a packed bitmap block.
struct Image {
  BITMAPINFOHEADER header = {};
  long width = 0, rows = 0, stride = 0;
  std::vector<BYTE> bits;
  SIZE_T blockSize = 0;

  BYTE at(long y, long x, int k) const { return bits[size_t(y) * stride + 3 * x + k]; }
};

inline Image Read(HGLOBAL h) {
  Image im;
  const BYTE* p = static_cast<const BYTE*>(GlobalLock(h));
  im.blockSize = GlobalSize(h);
  std::memcpy(&im.header, p, sizeof im.header);
  im.width = im.header.biWidth;
  im.rows = im.header.biHeight < 0 ? -im.header.biHeight : im.header.biHeight;
  im.stride = Stride(im.width);
  const size_t n = size_t(im.stride) * im.rows;
  if (im.header.biSize + n <= im.blockSize)
    im.bits.assign(p + im.header.biSize, p + im.header.biSize + n);
  GlobalUnlock(h);
  return im;
}

// Frees a block at the end of a scope.
struct Owned {
  HGLOBAL h;
  explicit Owned(void* p) : h(static_cast<HGLOBAL>(p)) {}
  ~Owned() {
    if (h) GlobalFree(h);
  }
  Owned(const Owned&) = delete;
  Owned& operator=(const Owned&) = delete;
  explicit operator bool() const { return h != nullptr; }
};

}  // namespace imgtest
