// Kit bitmaps: creation, rows, colour resolution, grey conversion.
#include "kitinternal.h"

#include <cstdlib>
#include <new>

using namespace kit;

namespace {

// Spreads colors entries evenly from 0 to 255. Adding half the divisor rounds to nearest: with 8
// colors, entry 2 is (510 + 3) / 7 = 73, where plain division would give 72. A single color
// becomes 0 and avoids dividing by zero.
void GreyRamp(RGBQUAD* pal, int colors)
{
    for (int i = 0; i < colors; ++i) {
        BYTE v = (BYTE)(colors > 1 ? (i * 255 + (colors - 1) / 2) / (colors - 1) : 0);
        pal[i].rgbBlue = pal[i].rgbGreen = pal[i].rgbRed = v;
        pal[i].rgbReserved = 0;
    }
}

// Does not free Data. The zeroed struct has a null Data and no ownership flag, so KitFreeBitmap
// releases nothing for it.
void Clear(KITBITMAP* bmp)
{
    std::memset(bmp, 0, sizeof(*bmp));
}

} // namespace

namespace kit {

// Writes three bytes in the order blue, green, red whatever the source depth. x is not checked, so
// the caller keeps it inside the row.
void PixelBGR(const KITBITMAP* bmp, const BYTE* row, int x, BYTE* bgr)
{
    switch (bmp->BitsPerPixel) {
    case 24:
        bgr[0] = row[3 * x];
        bgr[1] = row[3 * x + 1];
        bgr[2] = row[3 * x + 2];
        return;
    case 32:
        bgr[0] = row[4 * x];
        bgr[1] = row[4 * x + 1];
        bgr[2] = row[4 * x + 2];
        return;
    // Five bits per channel with blue lowest; the top bit is ignored. The high three bits are
    // repeated at the bottom so that 31 becomes 255 and not 248; 16 becomes 128 | 4 = 132.
    case 16: {
        unsigned p = row[2 * x] | (row[2 * x + 1] << 8);
        unsigned r = (p >> 10) & 31, g = (p >> 5) & 31, b = p & 31;
        bgr[0] = (BYTE)((b << 3) | (b >> 2));
        bgr[1] = (BYTE)((g << 3) | (g >> 2));
        bgr[2] = (BYTE)((r << 3) | (r >> 2));
        return;
    }
    default: {
        // The mask keeps the lookup within 256 palette entries.
        unsigned i = PixelIndex(row, x, bmp->BitsPerPixel);
        const RGBQUAD& q = bmp->Palette[i & 255];
        bgr[0] = q.rgbBlue;
        bgr[1] = q.rgbGreen;
        bgr[2] = q.rgbRed;
    }
    }
}

} // namespace kit

extern "C" {

// Sets up a bitmap either on zeroed memory it owns or on the caller's buffer, which is only
// borrowed and must outlive the bitmap. Earlier contents of bmp are overwritten without being
// freed, so a bitmap in use has to go through KitFreeBitmap first.
KITAPI int KitCreateBitmap(KITBITMAP* bmp, int memoryType, int width, int height,
                           int bitsPerPixel, int colorOrder, const RGBQUAD* palette,
                           int rowOrder, void* data, DWORD dataSize)
{
    if (!bmp)
        return KIT_ERR_INVALID;
    // Done before the other checks, and fields are filled in only after the last of them, so every
    // later error leaves an empty bitmap.
    Clear(bmp);
    if (memoryType != KIT_MEMORY_CONVENTIONAL)
        return KIT_ERR_INVALID;
    bool grey = false;
    // Depth 0 asks for 8-bit grey. The palette and colorOrder arguments are then ignored in favour
    // of a grey ramp and KIT_ORDER_GRAY.
    if (bitsPerPixel == 0) {
        bitsPerPixel = 8;
        grey = true;
    }
    if (!ValidDepth(bitsPerPixel) || width <= 0 || height <= 0)
        return KIT_ERR_INVALID;
    if (rowOrder != KIT_ROWS_TOPDOWN && rowOrder != KIT_ROWS_BOTTOMUP)
        return KIT_ERR_INVALID;
    if (width > KIT_MAX_DIMENSION || height > KIT_MAX_DIMENSION)
        return KIT_ERR_TOOBIG;
    // Sizes stay in 64 bits until the limit has been checked; only then are they narrowed for
    // BytesPerLine and Size.
    uint64_t stride = Stride(width, bitsPerPixel);
    uint64_t size = stride * (uint64_t)height;
    if (size > KIT_MAX_IMAGE_BYTES)
        return KIT_ERR_TOOBIG;
    BYTE* pixels = static_cast<BYTE*>(data);
    DWORD flags = 0;
    if (pixels) {
        if (dataSize < size)
            return KIT_ERR_INVALID;
    } else {
        pixels = static_cast<BYTE*>(std::calloc(1, size ? (size_t)size : 1));
        if (!pixels)
            return KIT_ERR_NOMEMORY;
        // This flag is what lets KitFreeBitmap free the pixels; a caller's buffer never gets it.
        flags = KIT_BMF_OWNDATA;
    }
    bmp->Width = width;
    bmp->Height = height;
    bmp->BitsPerPixel = bitsPerPixel;
    bmp->BytesPerLine = (int)stride;
    bmp->RowOrder = rowOrder;
    bmp->ColorOrder = grey ? KIT_ORDER_GRAY : colorOrder;
    if (bitsPerPixel <= 8) {
        bmp->Colors = 1 << bitsPerPixel;
        // Reads a full table for the depth, so at 4 bits the caller's palette must hold 16
        // entries.
        if (palette && !grey)
            std::memcpy(bmp->Palette, palette, sizeof(RGBQUAD) * bmp->Colors);
        else
            GreyRamp(bmp->Palette, bmp->Colors);
    }
    bmp->Data = pixels;
    bmp->Size = (DWORD)size;
    bmp->Flags = flags;
    bmp->StructSize = sizeof(KITBITMAP);
    return KIT_SUCCESS;
}

KITAPI int KitFreeBitmap(KITBITMAP* bmp)
{
    if (!bmp)
        return KIT_ERR_INVALID;
    if ((bmp->Flags & KIT_BMF_OWNDATA) && bmp->Data)
        std::free(bmp->Data);
    // Also drops the ownership flag and the pointer, so a second call frees nothing.
    Clear(bmp);
    return KIT_SUCCESS;
}

// Makes a copy that owns its pixels even if src borrows them. It is built in a local struct, so
// dst is untouched on failure; on success the old contents of dst are replaced without being
// freed.
KITAPI int KitCopyBitmap(KITBITMAP* dst, const KITBITMAP* src)
{
    if (!dst || !src || !src->Data || dst == src)
        return KIT_ERR_INVALID;
    KITBITMAP copy;
    int rc = KitCreateBitmap(&copy, KIT_MEMORY_CONVENTIONAL, src->Width, src->Height,
                             src->BitsPerPixel, src->ColorOrder,
                             src->BitsPerPixel <= 8 ? src->Palette : nullptr,
                             src->RowOrder, nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    // Relies on src having the row layout that KitCreateBitmap gives for its size and depth, so
    // that src->Size bytes fit the new buffer.
    std::memcpy(copy.Data, src->Data, src->Size);
    // KitCreateBitmap set Colors to the full count for the depth, but a source may use fewer, as
    // after KitColorRes with a short palette.
    copy.Colors = src->Colors;
    std::memcpy(copy.Palette, src->Palette, sizeof(copy.Palette));
    copy.XResolution = src->XResolution;
    copy.YResolution = src->YResolution;
    *dst = copy;
    return KIT_SUCCESS;
}

KITAPI int KitAccessBitmap(KITBITMAP* bmp)
{
    if (!bmp || !bmp->Data)
        return KIT_ERR_INVALID;
    // Only a count is kept: nothing is locked, and KitFreeBitmap does not look at it.
    ++bmp->Access;
    return KIT_SUCCESS;
}

KITAPI int KitReleaseBitmap(KITBITMAP* bmp)
{
    if (!bmp || !bmp->Data)
        return KIT_ERR_INVALID;
    // The count stops at 0, and a surplus release still reports success.
    if (bmp->Access > 0)
        --bmp->Access;
    return KIT_SUCCESS;
}

// Counts rows in storage order, whatever RowOrder says. KitPictureRow is the one that counts from
// the top of the picture.
KITAPI BYTE* KitRowPointer(const KITBITMAP* bmp, int row)
{
    if (!bmp || !bmp->Data || row < 0 || row >= bmp->Height)
        return nullptr;
    return bmp->Data + (size_t)row * (size_t)bmp->BytesPerLine;
}

KITAPI BYTE* KitPictureRow(const KITBITMAP* bmp, int top)
{
    if (!bmp)
        return nullptr;
    // In a bottom-up bitmap of height 10, top 0 is row 9. An out-of-range top stays out of range
    // after the subtraction (-1 gives 10), so KitRowPointer rejects it.
    return KitRowPointer(bmp, bmp->RowOrder == KIT_ROWS_BOTTOMUP ? bmp->Height - 1 - top : top);
}

KITAPI int KitPutRow(KITBITMAP* bmp, const void* buffer, int row, DWORD bytes)
{
    BYTE* p = KitRowPointer(bmp, row);
    if (!p || !buffer)
        return KIT_ERR_INVALID;
    // Clipped to one stored row including its padding, and the count copied is the return value. A
    // shorter buffer changes only the start of the row.
    DWORD n = bytes < (DWORD)bmp->BytesPerLine ? bytes : (DWORD)bmp->BytesPerLine;
    std::memcpy(p, buffer, n);
    return (int)n;
}

KITAPI int KitGetRow(const KITBITMAP* bmp, void* buffer, int row, DWORD bytes)
{
    const BYTE* p = KitRowPointer(bmp, row);
    if (!p || !buffer)
        return KIT_ERR_INVALID;
    // The same clipping as in KitPutRow; bytes of the buffer beyond the row are left alone.
    DWORD n = bytes < (DWORD)bmp->BytesPerLine ? bytes : (DWORD)bmp->BytesPerLine;
    std::memcpy(buffer, p, n);
    return (int)n;
}

// Reorders the rows in memory and then updates RowOrder, so the picture itself stays the same. Row
// pointers fetched earlier now address the mirrored row.
KITAPI int KitSetRowOrder(KITBITMAP* bmp, int rowOrder)
{
    if (!bmp || !bmp->Data)
        return KIT_ERR_INVALID;
    if (rowOrder != KIT_ROWS_TOPDOWN && rowOrder != KIT_ROWS_BOTTOMUP)
        return KIT_ERR_INVALID;
    if (rowOrder == bmp->RowOrder)
        return KIT_SUCCESS;
    size_t stride = (size_t)bmp->BytesPerLine;
    BYTE* tmp = static_cast<BYTE*>(std::malloc(stride ? stride : 1));
    if (!tmp)
        return KIT_ERR_NOMEMORY;
    // Swaps from both ends towards the middle through one spare row; with an odd height the middle
    // row stays put.
    for (int y = 0, z = bmp->Height - 1; y < z; ++y, --z) {
        BYTE* a = bmp->Data + (size_t)y * stride;
        BYTE* b = bmp->Data + (size_t)z * stride;
        std::memcpy(tmp, a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, tmp, stride);
    }
    std::free(tmp);
    bmp->RowOrder = rowOrder;
    return KIT_SUCCESS;
}

// Converts to 24 or 32 bits, or maps to the nearest entries of a palette the caller supplies. src
// and dst may be the same bitmap.
KITAPI int KitColorRes(KITBITMAP* src, KITBITMAP* dst, int bitsPerPixel, DWORD flags,
                       const RGBQUAD* palette, void*, int colors, void*, void*)
{
    if (!src || !src->Data || !dst)
        return KIT_ERR_INVALID;
    bool toPalette = bitsPerPixel >= 1 && bitsPerPixel <= 8;
    if (toPalette) {
        if (!(flags & KIT_CRF_USERPALETTE) || !palette || colors < 1 ||
            colors > (1 << bitsPerPixel))
            return KIT_ERR_INVALID;
    } else if (bitsPerPixel != 24 && bitsPerPixel != 32) {
        return KIT_ERR_DEPTH;
    }
    // The result is built apart from both arguments, so any failure leaves src and dst unchanged.
    KITBITMAP out;
    int rc = KitCreateBitmap(&out, KIT_MEMORY_CONVENTIONAL, src->Width, src->Height,
                             bitsPerPixel, KIT_ORDER_BGR, nullptr, src->RowOrder,
                             nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    out.XResolution = src->XResolution;
    out.YResolution = src->YResolution;
    const int w = src->Width;
    const int sbpp = src->BitsPerPixel;
    if (toPalette) {
        // Removes the grey ramp KitCreateBitmap put there, leaving the entries past colors at
        // zero.
        std::memset(out.Palette, 0, sizeof(out.Palette));
        std::memcpy(out.Palette, palette, sizeof(RGBQUAD) * colors);
        out.Colors = colors;
        // Picks the smallest squared distance in blue, green and red. The strict comparison lets
        // the lowest index win a tie, and the largest possible distance, 3 * 255 * 255 = 195075,
        // is far below the starting value.
        auto nearest = [&](BYTE b, BYTE g, BYTE r) {
            int best = 0;
            int bestd = 1 << 30;
            for (int i = 0; i < colors; ++i) {
                int db = b - palette[i].rgbBlue, dg = g - palette[i].rgbGreen,
                    dr = r - palette[i].rgbRed;
                int d = db * db + dg * dg + dr * dr;
                if (d < bestd) {
                    bestd = d;
                    best = i;
                }
            }
            return best;
        };
        if (sbpp <= 8) {
            // One decision per source palette entry.
            BYTE map[256];
            // Runs over every index the depth can hold, not just Colors, because a pixel may
            // contain any of them.
            for (int i = 0; i < (1 << sbpp); ++i)
                map[i] = (BYTE)nearest(src->Palette[i].rgbBlue, src->Palette[i].rgbGreen,
                                       src->Palette[i].rgbRed);
            for (int y = 0; y < src->Height; ++y) {
                const BYTE* s = KitRowPointer(src, y);
                BYTE* d = KitRowPointer(&out, y);
                for (int x = 0; x < w; ++x)
                    SetPixelIndex(d, x, bitsPerPixel, map[PixelIndex(s, x, sbpp)]);
            }
        } else {
            // Direct colours: a small cache of recent decisions keeps this
            // exact and quick on the few colours real pages hold.
            const unsigned kCache = 4096;
            uint32_t* keys = static_cast<uint32_t*>(std::malloc(kCache * sizeof(uint32_t)));
            BYTE* vals = static_cast<BYTE*>(std::malloc(kCache));
            if (!keys || !vals) {
                std::free(keys);
                std::free(vals);
                KitFreeBitmap(&out);
                return KIT_ERR_NOMEMORY;
            }
            // Marks all slots empty: a key has only 24 bits, so it never equals 0xFFFFFFFF.
            std::memset(keys, 0xFF, kCache * sizeof(uint32_t));
            for (int y = 0; y < src->Height; ++y) {
                const BYTE* s = KitRowPointer(src, y);
                BYTE* d = KitRowPointer(&out, y);
                for (int x = 0; x < w; ++x) {
                    BYTE bgr[3];
                    PixelBGR(src, s, x, bgr);
                    uint32_t key = bgr[0] | (bgr[1] << 8) | (bgr[2] << 16);
                    // The product wraps at 32 bits and its top 12 bits select one of 4096 slots.
                    // Two colours sharing a slot just replace each other, which costs a new search
                    // but never gives a wrong entry.
                    unsigned h = (key * 2654435761u) >> 20;
                    if (keys[h] != key) {
                        keys[h] = key;
                        vals[h] = (BYTE)nearest(bgr[0], bgr[1], bgr[2]);
                    }
                    SetPixelIndex(d, x, bitsPerPixel, vals[h]);
                }
            }
            std::free(keys);
            std::free(vals);
        }
    } else {
        const int step = bitsPerPixel / 8;
        for (int y = 0; y < src->Height; ++y) {
            const BYTE* s = KitRowPointer(src, y);
            BYTE* d = KitRowPointer(&out, y);
            // Same pixel layout on both sides, so the row is copied whole; its padding keeps the
            // zeros from allocation.
            if (sbpp == 24 && step == 3) {
                std::memcpy(d, s, (size_t)w * 3);
                continue;
            }
            for (int x = 0; x < w; ++x) {
                // Writes three bytes straight into the output pixel; at 32 bits the fourth is then
                // set to 0.
                PixelBGR(src, s, x, d + (size_t)x * step);
                if (step == 4)
                    d[(size_t)x * 4 + 3] = 0;
            }
        }
    }
    // Comes after the last read of src, which may be dst. Data and Flags of dst are examined here,
    // so it has to be a valid or zeroed bitmap on entry.
    if (dst == src || dst->Data)
        KitFreeBitmap(dst);
    *dst = out;
    return KIT_SUCCESS;
}

KITAPI int KitGrayScale(KITBITMAP* bmp, int bitsPerPixel)
{
    if (!bmp || !bmp->Data)
        return KIT_ERR_INVALID;
    if (bitsPerPixel != 8)
        return KIT_ERR_DEPTH;
    KITBITMAP out;
    // Depth 0 makes KitCreateBitmap deliver an 8-bit bitmap with a grey ramp, where a pixel value
    // is its own brightness.
    int rc = KitCreateBitmap(&out, KIT_MEMORY_CONVENTIONAL, bmp->Width, bmp->Height, 0,
                             KIT_ORDER_GRAY, nullptr, bmp->RowOrder, nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    out.XResolution = bmp->XResolution;
    out.YResolution = bmp->YResolution;
    const int sbpp = bmp->BitsPerPixel;
    for (int y = 0; y < bmp->Height; ++y) {
        const BYTE* s = KitRowPointer(bmp, y);
        BYTE* d = KitRowPointer(&out, y);
        if (sbpp <= 8) {
            BYTE map[256];
            for (int i = 0; i < (1 << sbpp); ++i)
                map[i] = GreyOf(bmp->Palette[i].rgbRed, bmp->Palette[i].rgbGreen,
                                bmp->Palette[i].rgbBlue);
            for (int x = 0; x < bmp->Width; ++x)
                d[x] = map[PixelIndex(s, x, sbpp)];
        } else {
            for (int x = 0; x < bmp->Width; ++x) {
                BYTE bgr[3];
                PixelBGR(bmp, s, x, bgr);
                // GreyOf takes red first, while PixelBGR delivers blue first, hence the reversed
                // indices.
                d[x] = GreyOf(bgr[2], bgr[1], bgr[0]);
            }
        }
    }
    // The original is released only once the grey version is complete, so an error leaves the
    // caller's bitmap as it was.
    KitFreeBitmap(bmp);
    *bmp = out;
    return KIT_SUCCESS;
}

} // extern "C"

namespace kit {

// Depth conversion after loading, as the caller of KitLoadFile asked.
int ConvertDepth(KITBITMAP* bmp, int bpp, int colorOrder)
{
    // Depth 0 keeps the loaded depth, except that a request for grey still converts a bitmap not
    // yet marked grey.
    if (bpp == 0) {
        if (colorOrder == KIT_ORDER_GRAY && bmp->ColorOrder != KIT_ORDER_GRAY)
            return KitGrayScale(bmp, 8);
        return KIT_SUCCESS;
    }
    // Must precede the equal-depth test: an 8-bit colour bitmap already has the right depth but
    // still needs turning grey.
    if (bpp == 8 && colorOrder == KIT_ORDER_GRAY)
        return bmp->ColorOrder == KIT_ORDER_GRAY ? KIT_SUCCESS : KitGrayScale(bmp, 8);
    if (bpp == bmp->BitsPerPixel)
        return KIT_SUCCESS;
    // Source and destination are the same bitmap, which KitColorRes replaces only on success.
    if (bpp == 24 || bpp == 32)
        return KitColorRes(bmp, bmp, bpp, 0, nullptr, nullptr, 0, nullptr, nullptr);
    // Other changes of depth would need a palette, and none is passed in here.
    return KIT_ERR_DEPTH;
}

} // namespace kit
