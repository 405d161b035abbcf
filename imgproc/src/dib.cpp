// Bitmap helpers: geometry, drawing onto a device context, the BMP reader
// and the result-block rule shared by the pixel operations.
#include "crvImgProc.h"
#include "dib_access.h"

#include <climits>
#include <cstring>
#include <new>
#include <vector>

namespace crvimg {

namespace {

long ClampToLong(int64_t v) {
  if (v > LONG_MAX) return LONG_MAX;
  if (v < LONG_MIN) return LONG_MIN;
  return static_cast<long>(v);
}

int64_t Abs64(long v) { return v < 0 ? -static_cast<int64_t>(v) : v; }

}  // namespace

bool Describe24(const BITMAPINFOHEADER& h, SIZE_T blockSize, Pixels* out, int64_t* pixelBytes) {
  if (h.biSize < sizeof(BITMAPINFOHEADER) || h.biSize > blockSize) return false;
  if (h.biBitCount != 24 || h.biCompression != BI_RGB) return false;
  if (h.biWidth < 0) return false;
  const int64_t stride = Stride24(h.biWidth);
  const int64_t rows = Abs64(h.biHeight);
  if (rows > kMaxPixelBytes) return false;  // keeps the product below in range
  const int64_t bytes = stride * rows;
  if (bytes > kMaxPixelBytes) return false;
  if (static_cast<uint64_t>(h.biSize) + static_cast<uint64_t>(bytes) > blockSize) return false;
  out->width = h.biWidth;
  out->rows = static_cast<long>(rows);
  out->stride = static_cast<long>(stride);
  *pixelBytes = bytes;
  return true;
}

HGLOBAL CloneDIBHeader(HGLOBAL dib) {
  if (!dib) return nullptr;
  const BYTE* s = static_cast<const BYTE*>(GlobalLock(dib));
  if (!s) return nullptr;
  HGLOBAL result = nullptr;
  const SIZE_T size = GlobalSize(dib);
  BITMAPINFOHEADER h;
  Pixels geometry;
  int64_t bytes = 0;
  if (size >= sizeof h) {
    std::memcpy(&h, s, sizeof h);
    if (Describe24(h, size, &geometry, &bytes)) {
      result = GlobalAlloc(GMEM_MOVEABLE, static_cast<SIZE_T>(sizeof h + bytes));
      if (BYTE* d = result ? static_cast<BYTE*>(GlobalLock(result)) : nullptr) {
        // The rows follow a 40-byte header here whatever the source's header
        // size, and the stored image size, when given, is the true one.
        h.biSize = sizeof h;
        if (h.biSizeImage != 0) h.biSizeImage = static_cast<DWORD>(bytes);
        std::memcpy(d, &h, sizeof h);
        GlobalUnlock(result);
      } else if (result) {
        GlobalFree(result);
        result = nullptr;
      }
    }
  }
  GlobalUnlock(dib);
  return result;
}

Operation::~Operation() {
  if (dstLocked_) GlobalUnlock(dst_);
  if (dst_) GlobalFree(dst_);
  if (srcLocked_) GlobalUnlock(src_);
}

bool Operation::Begin(void* dib) {
  src_ = static_cast<HGLOBAL>(dib);
  if (!src_) return false;
  BYTE* s = static_cast<BYTE*>(GlobalLock(src_));
  if (!s) return false;
  srcLocked_ = true;
  BITMAPINFOHEADER h;
  const SIZE_T size = GlobalSize(src_);
  if (size < sizeof h) return false;
  std::memcpy(&h, s, sizeof h);
  int64_t bytes = 0;
  if (!Describe24(h, size, &src, &bytes)) return false;
  src.bits = s + h.biSize;

  dst_ = CloneDIBHeader(src_);
  if (!dst_) return false;
  BYTE* d = static_cast<BYTE*>(GlobalLock(dst_));
  if (!d) return false;
  dstLocked_ = true;
  dst = src;
  dst.bits = d + sizeof(BITMAPINFOHEADER);
  return true;
}

HGLOBAL Operation::Finish() {
  // Padding is zeroed so that a result never carries stale heap bytes.
  const long used = dst.width * 3;
  if (dst.stride > used)
    for (long y = 0; y < dst.rows; ++y) std::memset(dst.Row(y) + used, 0, dst.stride - used);
  GlobalUnlock(dst_);
  dstLocked_ = false;
  GlobalUnlock(src_);
  srcLocked_ = false;
  HGLOBAL result = dst_;
  dst_ = nullptr;
  return result;
}

Divider::Divider(uint32_t d) {
  if (d <= 1) {
    one_ = true;
    return;
  }
  int l = 0;
  while ((d >> (l + 1)) != 0) ++l;
  const uint64_t k = uint64_t(1) << (32 + l);
  m_ = static_cast<uint32_t>((k + d - 1) / d);
  shift_ = l;
}

namespace {

// Size of the colour area between a header and its rows, as drawing APIs
// expect it in a packed bitmap.
SIZE_T ColourAreaBytes(const BITMAPINFOHEADER& h) {
  if (h.biBitCount >= 1 && h.biBitCount <= 8) {
    const DWORD most = 1u << h.biBitCount;
    const DWORD colours = h.biClrUsed && h.biClrUsed < most ? h.biClrUsed : most;
    return static_cast<SIZE_T>(colours) * sizeof(RGBQUAD);
  }
  if (h.biCompression == BI_BITFIELDS && h.biSize == sizeof(BITMAPINFOHEADER))
    return 3 * sizeof(DWORD);
  return 0;
}

class File {
 public:
  explicit File(const wchar_t* path)
      : h_(CreateFileW(path, GENERIC_READ, FILE_SHARE_READ, nullptr, OPEN_EXISTING,
                       FILE_ATTRIBUTE_NORMAL, nullptr)) {}
  ~File() {
    if (ok()) CloseHandle(h_);
  }
  File(const File&) = delete;
  File& operator=(const File&) = delete;

  bool ok() const { return h_ != INVALID_HANDLE_VALUE; }
  int64_t Size() const {
    LARGE_INTEGER s;
    return GetFileSizeEx(h_, &s) ? s.QuadPart : -1;
  }
  bool Seek(int64_t pos) {
    LARGE_INTEGER p;
    p.QuadPart = pos;
    return SetFilePointerEx(h_, p, nullptr, FILE_BEGIN) != 0;
  }
  bool Read(void* buf, DWORD n) {
    DWORD got = 0;
    return ReadFile(h_, buf, n, &got, nullptr) && got == n;
  }

 private:
  HANDLE h_;
};

// Largest info header taken (the V5 header is 124 bytes); anything beyond
// the first 40 bytes is skipped.
constexpr DWORD kMaxInfoHeader = 4096;

void* ReadDib(const wchar_t* path) {
  File f(path);
  if (!f.ok()) return nullptr;
  const int64_t fileSize = f.Size();
  BITMAPFILEHEADER fh;
  BITMAPINFOHEADER h;
  if (fileSize < 0 || !f.Read(&fh, sizeof fh) || fh.bfType != 0x4D42) return nullptr;
  if (!f.Read(&h, sizeof h)) return nullptr;
  if (h.biSize < sizeof h || h.biSize > kMaxInfoHeader) return nullptr;
  if (h.biPlanes != 1 || h.biCompression != BI_RGB) return nullptr;
  if (h.biBitCount != 8 && h.biBitCount != 24) return nullptr;
  if (h.biWidth < 0) return nullptr;  // an empty image (width or height 0) is a bare header

  const int64_t width = h.biWidth;
  const int64_t rows = Abs64(h.biHeight);
  const int64_t outStride = Stride24(width);
  if (rows > kMaxPixelBytes || outStride * rows > kMaxPixelBytes) return nullptr;
  const int64_t outBytes = outStride * rows;
  const int64_t fileStride = h.biBitCount == 24 ? outStride : ((width + 3) & ~int64_t(3));
  const int64_t fileBytes = fileStride * rows;

  // 8-bit rows are widened through their colour table, so that every block
  // this library hands out has the one layout its operations address.
  RGBQUAD palette[256] = {};
  int64_t headersEnd = static_cast<int64_t>(sizeof fh) + h.biSize;
  DWORD colours = 0;
  if (h.biBitCount == 8) {
    colours = h.biClrUsed ? h.biClrUsed : 256;
    if (colours > 256) return nullptr;
    if (headersEnd + int64_t(colours) * 4 > fileSize) return nullptr;
    if (!f.Seek(headersEnd) || !f.Read(palette, colours * sizeof(RGBQUAD))) return nullptr;
    headersEnd += int64_t(colours) * 4;
  }
  // The rows must lie after the headers and wholly inside the file; this is
  // checked before anything is allocated.
  if (fh.bfOffBits < headersEnd || fh.bfOffBits + fileBytes > fileSize) return nullptr;
  if (!f.Seek(fh.bfOffBits)) return nullptr;

  std::vector<BYTE> line(h.biBitCount == 8 ? static_cast<size_t>(fileStride) : 0);
  BYTE* block = static_cast<BYTE*>(GlobalAlloc(GMEM_FIXED, static_cast<SIZE_T>(sizeof h + outBytes)));
  if (!block) return nullptr;
  BYTE* bits = block + sizeof h;
  bool ok = true;
  if (h.biBitCount == 24) {
    ok = f.Read(bits, static_cast<DWORD>(outBytes));
  } else {
    for (int64_t y = 0; ok && y < rows; ++y) {
      ok = f.Read(line.data(), static_cast<DWORD>(fileStride));
      BYTE* out = bits + y * outStride;
      for (int64_t x = 0; ok && x < width; ++x) {
        const RGBQUAD& c = palette[line[static_cast<size_t>(x)]];  // indices past the table: black
        out[3 * x] = c.rgbBlue;
        out[3 * x + 1] = c.rgbGreen;
        out[3 * x + 2] = c.rgbRed;
      }
      std::memset(out + 3 * width, 0, static_cast<size_t>(outStride - 3 * width));
    }
  }
  if (!ok) {
    GlobalFree(block);
    return nullptr;
  }
  // The stored header describes what the block really holds: a 40-byte
  // header, 24-bit rows right after it and no colour table.
  h.biSize = sizeof h;
  h.biBitCount = 24;
  h.biClrUsed = 0;
  h.biClrImportant = 0;
  if (h.biSizeImage != 0) h.biSizeImage = static_cast<DWORD>(outBytes);
  std::memcpy(block, &h, sizeof h);
  return block;
}

}  // namespace
}  // namespace crvimg

using namespace crvimg;

CRVIMGPROC_API int __cdecl GetDIB_Dim(void* dib, long* width, long* height, long* bytesPerPixel,
                                      long* stride, long* imageSize) {
  BITMAPINFOHEADER h = {};
  int result = 0;
  if (const void* p = dib ? GlobalLock(dib) : nullptr) {
    if (GlobalSize(dib) >= sizeof h) {
      std::memcpy(&h, p, sizeof h);
      result = 1;
    }
    GlobalUnlock(dib);
  }
  const int64_t rowBytes = ((int64_t(h.biBitCount) * h.biWidth + 31) / 32) * 4;
  // Wide enough for any header: the product is only ever reported clamped.
  const long double size = h.biSizeImage ? (long double)h.biSizeImage : (long double)rowBytes * h.biHeight;
  if (width) *width = h.biWidth;
  if (height) *height = h.biHeight;
  if (bytesPerPixel) *bytesPerPixel = h.biBitCount >> 3;
  if (stride) *stride = ClampToLong(rowBytes);
  if (imageSize) *imageSize = size > LONG_MAX ? LONG_MAX : (size < LONG_MIN ? LONG_MIN : long(size));
  return result;
}

CRVIMGPROC_API void __cdecl StretchBMPToDC(long dc, void* dib, long x, long y, long width,
                                           long height) {
  if (!dib) return;
  const BYTE* block = static_cast<const BYTE*>(dib);
  const BITMAPINFOHEADER* h = reinterpret_cast<const BITMAPINFOHEADER*>(block);
  if (h->biWidth == 0 || h->biHeight == 0) return;
  HDC hdc = reinterpret_cast<HDC>(static_cast<INT_PTR>(dc));
  const int oldMap = SetMapMode(hdc, MM_TEXT);
  const int oldStretch = SetStretchBltMode(hdc, COLORONCOLOR);
  StretchDIBits(hdc, x, y, width, height, 0, 0, h->biWidth, h->biHeight,
                block + h->biSize + ColourAreaBytes(*h), reinterpret_cast<const BITMAPINFO*>(block),
                DIB_RGB_COLORS, SRCCOPY);
  if (oldStretch) SetStretchBltMode(hdc, oldStretch);
  if (oldMap) SetMapMode(hdc, oldMap);
}

CRVIMGPROC_API void* __cdecl D_ReadDIB(unsigned short* path) {
  if (!path) return nullptr;
  try {
    return ReadDib(reinterpret_cast<const wchar_t*>(path));
  } catch (...) {
    return nullptr;
  }
}
