// Helpers shared by the kit's sources.
#ifndef KITINTERNAL_H
#define KITINTERNAL_H

#include "kitcodec.h"
#include <cstdint>
#include <cstring>

namespace kit {

inline bool ValidDepth(int bpp)
{
    return (bpp >= 1 && bpp <= 8) || bpp == 16 || bpp == 24 || bpp == 32;
}

// Padded row stride, 0 when it would not fit the kit's limits.
inline uint64_t Stride(int64_t width, int bpp)
{
    return (uint64_t)((width * bpp + 31) / 32) * 4;
}

inline unsigned PixelIndex(const BYTE* row, int x, int bpp)
{
    if (bpp == 8)
        return row[x];
    unsigned bit = (unsigned)x * (unsigned)bpp;
    unsigned off = bit & 7;
    const BYTE* p = row + (bit >> 3);
    unsigned mask = (1u << bpp) - 1;
    if (off + bpp <= 8)
        return (p[0] >> (8 - bpp - off)) & mask;
    unsigned v = ((unsigned)p[0] << 8) | p[1];
    return (v >> (16 - bpp - off)) & mask;
}

inline void SetPixelIndex(BYTE* row, int x, int bpp, unsigned value)
{
    if (bpp == 8) {
        row[x] = (BYTE)value;
        return;
    }
    unsigned bit = (unsigned)x * (unsigned)bpp;
    unsigned off = bit & 7;
    BYTE* p = row + (bit >> 3);
    unsigned mask = (1u << bpp) - 1;
    value &= mask;
    if (off + bpp <= 8) {
        unsigned sh = 8 - bpp - off;
        p[0] = (BYTE)((p[0] & ~(mask << sh)) | (value << sh));
        return;
    }
    unsigned sh = 16 - bpp - off;
    unsigned v = ((unsigned)p[0] << 8) | p[1];
    v = (v & ~(mask << sh)) | (value << sh);
    p[0] = (BYTE)(v >> 8);
    p[1] = (BYTE)v;
}

inline BYTE GreyOf(unsigned r, unsigned g, unsigned b)
{
    // ITU-R BT.601 weights in 16-bit fixed point; white stays 255.
    return (BYTE)((19595 * r + 38470 * g + 7471 * b + 32768) >> 16);
}

// Reads pixel x of a row as blue, green, red.
void PixelBGR(const KITBITMAP* bmp, const BYTE* row, int x, BYTE* bgr);

int BitmapFromParsed(const BYTE* src, const KITDIBINFO& info, KITBITMAP* bmp, int rowOrder);
int ConvertDepth(KITBITMAP* bmp, int bpp, int colorOrder);

// The depth the caller of KitLoadFile asked for (0: as stored), so that a
// codec can produce it straight away instead of the kit converting after.
int IoWantedBits(KITIO* io);

// The whole input of a codec in one block: the compressed data of any page
// is small beside its pixels.
struct Buffer {
    BYTE* data = nullptr;
    DWORD size = 0;
    Buffer() = default;
    Buffer(const Buffer&) = delete;
    Buffer& operator=(const Buffer&) = delete;
    ~Buffer();
};
// KIT_ERR_BADDATA for empty or short input, KIT_ERR_TOOBIG beyond maxBytes.
int ReadAll(KITIO* io, Buffer* buf, LONGLONG maxBytes = KIT_MAX_IMAGE_BYTES);

inline unsigned Be16(const BYTE* p) { return (p[0] << 8) | p[1]; }

// The kit's own JBIG codec and its row-by-row loading (KitLoadFileRows).
bool IsKitJbig(const KITCODEC* codec);
int JbigLoadRows(KITIO* io, KITROWSPROC proc, void* user);

struct CodecRegistry;
const KITCODEC* BmpCodec();

} // namespace kit

#endif
