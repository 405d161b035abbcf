// DIB data from outside: checking, normalising, and kit bitmaps to and from
// packed bitmap handles.
#include "kitinternal.h"

#include <cstdlib>

using namespace kit;

namespace {

// Both readers assemble little-endian values byte by byte, so the source needs no alignment. The
// top byte is widened to DWORD first, since shifting it as an int could run into the sign bit.
DWORD Rd32(const BYTE* p) { return p[0] | (p[1] << 8) | (p[2] << 16) | ((DWORD)p[3] << 24); }
WORD Rd16(const BYTE* p) { return (WORD)(p[0] | (p[1] << 8)); }

// Masks are in the order red, green, blue, as in a BI_BITFIELDS header. These are the 5-5-5 and
// 8-8-8 layouts used when a DIB gives no masks of its own.
const DWORD kMask16[3] = {0x7C00, 0x03E0, 0x001F};
const DWORD kMask32[3] = {0xFF0000, 0x00FF00, 0x0000FF};

// Bytes between the 40-byte header and the pixels in the canonical layout: a full table of 4-byte
// entries up to 8 bits (1024 bytes at 8 bits), three DWORD masks at 16 and 32 bits, nothing at 24.
DWORD ColorAreaFor(int bpp)
{
    if (bpp <= 8)
        return 4u << bpp;
    return (bpp == 16 || bpp == 32) ? 12 : 0;
}

// Rounds to the nearest whole number, and Dpi rounds back: 96 dpi gives 3779 per metre, which Dpi
// turns into 96 again. Zero or negative input means unknown and gives 0 in both directions.
LONG PelsPerMetre(int dpi)
{
    return dpi > 0 ? (LONG)(dpi * 39.3696 + 0.5) : 0;
}

int Dpi(LONG ppm)
{
    return ppm > 0 ? (int)(ppm * 0.0254 + 0.5) : 0;
}

// Only meaningful for 16 and 32 bits; any other depth would be compared with the 32-bit masks.
bool StandardMasks(int bpp, const DWORD* m)
{
    const DWORD* s = bpp == 16 ? kMask16 : kMask32;
    return m[0] == s[0] && m[1] == s[1] && m[2] == s[2];
}

} // namespace

namespace kit {

// Builds a kit bitmap from a DIB that KitParseDIB has already accepted. The offsets, counts and
// stride in info are used without further checks, so src must be the same data that info was
// parsed from.
int BitmapFromParsed(const BYTE* src, const KITDIBINFO& info, KITBITMAP* bmp, int rowOrder)
{
    if (info.SourceCompression != BI_RGB) {
        // Decode the runs into a canonical block, then take that.
        BYTE* block = static_cast<BYTE*>(std::malloc(info.BlockSize));
        if (!block)
            return KIT_ERR_NOMEMORY;
        // KitCopyDIB writes an uncompressed block with a full colour table, so parsing it as
        // packed data finds the pixels straight after that table. The second parse reports BI_RGB,
        // which keeps the recursion to one level. The block can be freed afterwards because the
        // pixels have been copied into bmp.
        int rc = KitCopyDIB(src, &info, block);
        if (rc == KIT_SUCCESS) {
            KITDIBINFO plain;
            rc = KitParseDIB(block, info.BlockSize, KIT_PACKED_OFFSET, &plain);
            if (rc == KIT_SUCCESS)
                rc = BitmapFromParsed(block, plain, bmp, rowOrder);
        }
        std::free(block);
        return rc;
    }
    const BITMAPINFOHEADER& h = info.Header;
    int bpp = h.biBitCount;
    // Pixels with other masks are expanded to 8 bits per channel. A 16-bit source such as 5-6-5
    // therefore becomes 24 bits, while a 32-bit source keeps its depth and only has its channels
    // moved.
    bool odd = (bpp == 16 || bpp == 32) && !StandardMasks(bpp, info.Masks);
    int outBpp = odd ? (bpp == 16 ? 24 : 32) : bpp;
    RGBQUAD pal[256];
    std::memset(pal, 0, sizeof(pal));
    const BYTE* e = src + info.SourceColorOffset;
    // Entries are 3 or 4 bytes wide depending on the header, but blue, green and red come first in
    // both. Entries the source lacks stay black.
    for (DWORD i = 0; i < info.SourceColors && i < 256; ++i, e += info.SourceEntrySize) {
        pal[i].rgbBlue = e[0];
        pal[i].rgbGreen = e[1];
        pal[i].rgbRed = e[2];
    }
    int rc = KitCreateBitmap(bmp, KIT_MEMORY_CONVENTIONAL, h.biWidth, h.biHeight, outBpp,
                             KIT_ORDER_BGR, outBpp <= 8 ? pal : nullptr, rowOrder, nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    bmp->XResolution = Dpi(h.biXPelsPerMeter);
    bmp->YResolution = Dpi(h.biYPelsPerMeter);
    if (bpp == 8) {
        // Only a complete ramp, where entry i is (i, i, i) for all 256 entries, is marked as grey.
        // A shorter grey table fails the test, because its missing entries are 0.
        bool grey = true;
        for (int i = 0; i < 256 && grey; ++i)
            grey = pal[i].rgbRed == i && pal[i].rgbGreen == i && pal[i].rgbBlue == i;
        if (grey)
            bmp->ColorOrder = KIT_ORDER_GRAY;
    }
    // Channel extraction for masks other than the kit's own.
    int shift[3] = {0, 0, 0};
    DWORD maxv[3] = {1, 1, 1};
    if (odd) {
        for (int c = 0; c < 3; ++c) {
            DWORD m = info.Masks[c];
            // This loop ends only because the mask has a bit set; KitParseDIB rejects zero masks.
            // For green in 5-6-5, 0x07E0 gives shift 5 and maximum 63.
            while (!(m & 1)) {
                m >>= 1;
                ++shift[c];
            }
            maxv[c] = m;
        }
    }
    const BYTE* pix = src + info.SourcePixelOffset;
    for (int y = 0; y < h.biHeight; ++y) {
        // Source row y counted from the top of the picture.
        const BYTE* s = pix + (size_t)(info.SourceTopDown ? y : h.biHeight - 1 - y) * info.SourceStride;
        BYTE* d = KitPictureRow(bmp, y);
        if (!odd) {
            // Without mask conversion the depth is unchanged, so the row is copied whole, padding
            // included.
            std::memcpy(d, s, info.SourceStride);
            continue;
        }
        int step = outBpp / 8;
        for (int x = 0; x < h.biWidth; ++x) {
            DWORD p = bpp == 16 ? (DWORD)(s[2 * x] | (s[2 * x + 1] << 8)) : Rd32(s + 4 * x);
            for (int c = 0; c < 3; ++c) {
                DWORD v = (p & info.Masks[c]) >> shift[c];
                // Scales 0..maxv to 0..255 with rounding: a 6-bit value of 31 gives (31 * 255 +
                // 31) / 63 = 125. The product is taken in 64 bits because a wide mask can make v
                // too large for 32. Masks run red, green, blue while pixels are stored blue first,
                // hence 2 - c.
                d[x * step + 2 - c] = (BYTE)(((uint64_t)v * 255 + maxv[c] / 2) / maxv[c]);
            }
        }
    }
    return KIT_SUCCESS;
}

} // namespace kit

extern "C" {

// Checks an untrusted DIB and describes it in out without copying pixels. out->Header is the
// canonical header that KitCopyDIB writes, and the Source fields say where things lie in data.
// Pass KIT_PACKED_OFFSET when the pixels follow the colour table directly, otherwise their offset
// from the start of the header. On failure after the null check, out is left zeroed.
KITAPI int KitParseDIB(const void* data, DWORD size, DWORD pixelOffset, KITDIBINFO* out)
{
    if (!data || !out)
        return KIT_ERR_INVALID;
    std::memset(out, 0, sizeof(*out));
    const BYTE* p = static_cast<const BYTE*>(data);
    if (size < 12)
        return KIT_ERR_BADDATA;
    DWORD hs = Rd32(p);
    // Dimensions are held in 64 bits so that negating a height of -2147483648 below cannot
    // overflow.
    int64_t width, height;
    int bpp;
    DWORD compression = BI_RGB, clrUsed = 0, clrImportant = 0;
    LONG xppm = 0, yppm = 0;
    DWORD entry = 4;
    DWORD colorOffset;
    DWORD masks[3] = {0, 0, 0};
    bool haveMasks = false;
    // The 12-byte core header has 16-bit unsigned dimensions, 3-byte colour entries and no
    // compression field, so it is never top-down and keeps the defaults set above for everything
    // else.
    if (hs == 12) {
        width = Rd16(p + 4);
        height = Rd16(p + 6);
        bpp = Rd16(p + 10);
        entry = 3;
        colorOffset = 12;
    } else if (hs >= 40 && hs <= 4096) {
        // After this test the first 40 bytes can be read freely, since hs is at least 40.
        if (size < hs)
            return KIT_ERR_BADDATA;
        width = (LONG)Rd32(p + 4);
        height = (LONG)Rd32(p + 8);
        bpp = Rd16(p + 14);
        compression = Rd32(p + 16);
        xppm = (LONG)Rd32(p + 24);
        yppm = (LONG)Rd32(p + 28);
        clrUsed = Rd32(p + 32);
        clrImportant = Rd32(p + 36);
        colorOffset = hs;
        if (compression == BI_BITFIELDS || compression == 6 /* with alpha mask */) {
            if (bpp != 16 && bpp != 32)
                return KIT_ERR_BADDATA;
            DWORD maskBytes = compression == 6 ? 16 : 12;
            const BYTE* m;
            if (hs >= 40 + maskBytes) {
                m = p + 40;                   // V2 and later keep them in the header
            } else {
                if ((uint64_t)hs + maskBytes > size)
                    return KIT_ERR_BADDATA;
                m = p + hs;
                // The masks sit between header and colour table, so the table starts after them.
                // The fourth mask of compression 6 is stepped over but not kept.
                colorOffset = hs + maskBytes;
            }
            masks[0] = Rd32(m);
            masks[1] = Rd32(m + 4);
            masks[2] = Rd32(m + 8);
            haveMasks = true;
        } else if (compression == BI_RLE8 || compression == BI_RLE4) {
            // Each run-length scheme belongs to one depth, and its rows are stored bottom-up, so a
            // negative height is refused.
            if (bpp != (compression == BI_RLE8 ? 8 : 4) || (LONG)Rd32(p + 8) < 0)
                return KIT_ERR_BADDATA;
        } else if (compression != BI_RGB) {
            return KIT_ERR_FORMAT;            // embedded JPEG or PNG and the like
        }
    } else {
        return KIT_ERR_BADDATA;
    }
    if (!(bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return KIT_ERR_BADDATA;
    // From here on height is positive, and the direction survives only in SourceTopDown.
    bool topDown = height < 0;
    if (topDown)
        height = -height;
    if (width <= 0 || height <= 0)
        return KIT_ERR_BADDATA;
    if (width > KIT_MAX_DIMENSION || height > KIT_MAX_DIMENSION)
        return KIT_ERR_TOOBIG;
    if (!haveMasks && (bpp == 16 || bpp == 32)) {
        std::memcpy(masks, bpp == 16 ? kMask16 : kMask32, sizeof(masks));
    }
    // A zero mask would leave the shift search in BitmapFromParsed without an end.
    if (haveMasks && (masks[0] == 0 || masks[1] == 0 || masks[2] == 0))
        return KIT_ERR_BADDATA;

    // Colour table: biClrUsed entries, or the full table when it is 0.
    uint64_t full = bpp <= 8 ? (1u << bpp) : 0;
    // A deep bitmap can also carry a table of biClrUsed entries. It is not read, but it must be
    // counted to find packed pixels: a 24-bit DIB with 16 entries has its pixels at 40 + 64 = 104.
    uint64_t tableEntries = clrUsed ? clrUsed : full;
    if (hs == 12)
        tableEntries = full;
    // Sizes are computed in 64 bits, because clrUsed comes from the data and four times its value
    // may not fit in 32.
    uint64_t tableBytes = tableEntries * entry;
    uint64_t pixOff;
    if (pixelOffset == KIT_PACKED_OFFSET) {
        pixOff = colorOffset + tableBytes;
    } else {
        pixOff = pixelOffset;
        if (pixOff < colorOffset)
            return KIT_ERR_BADDATA;           // pixels inside the header
        // A table cut short by the pixel offset: read what is there.
        uint64_t room = (pixOff - colorOffset) / entry;
        if (room < tableEntries)
            tableEntries = room;
    }
    // Never more entries than the depth can index: an 8-bit DIB claiming 300 colours has 256 read,
    // while packed pixels are still looked for after all 300.
    uint64_t readEntries = tableEntries < full ? tableEntries : full;
    if (bpp <= 8 && readEntries == 0)
        return KIT_ERR_BADDATA;
    if (colorOffset + readEntries * entry > size)
        return KIT_ERR_BADDATA;
    uint64_t stride = Stride(width, bpp);
    uint64_t image = stride * (uint64_t)height;
    if (image > KIT_MAX_IMAGE_BYTES)
        return KIT_ERR_TOOBIG;
    uint64_t coded = 0;
    if (compression == BI_RLE8 || compression == BI_RLE4) {
        if (pixOff > size)
            return KIT_ERR_BADDATA;
        // The biSizeImage field at offset 20 holds the length of the coded data. Reading it is
        // within bounds, because only headers of 40 bytes or more can set a run-length
        // compression.
        DWORD given = Rd32(p + 20);
        coded = given ? given : size - pixOff;     // 0: up to the end of the data
        if (pixOff + coded > size)
            return KIT_ERR_BADDATA;
    } else if (pixOff + image > size) {
        return KIT_ERR_BADDATA;               // fewer rows than the header claims
    }

    // The canonical header is always 40 bytes with positive height. 16 and 32 bits are declared as
    // BI_BITFIELDS even when the source was BI_RGB, so their masks always have a place in the
    // block.
    BITMAPINFOHEADER& h = out->Header;
    h.biSize = sizeof(BITMAPINFOHEADER);
    h.biWidth = (LONG)width;
    h.biHeight = (LONG)height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)bpp;
    h.biCompression = (bpp == 16 || bpp == 32) ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = (DWORD)image;
    h.biXPelsPerMeter = xppm;
    h.biYPelsPerMeter = yppm;
    h.biClrUsed = (DWORD)full;
    h.biClrImportant = bpp <= 8 && clrImportant <= full ? clrImportant : 0;
    out->ColorAreaSize = ColorAreaFor(bpp);
    // The number of bytes the caller must provide as block for KitCopyDIB.
    out->BlockSize = 40 + out->ColorAreaSize + (DWORD)image;
    out->SourceHeaderSize = hs;
    out->SourceColorOffset = colorOffset;
    out->SourceColors = (DWORD)readEntries;
    out->SourceEntrySize = entry;
    // The narrowing is lossless: the checks above have shown that the pixel offset lies within
    // size, itself a DWORD.
    out->SourcePixelOffset = (DWORD)pixOff;
    out->SourceStride = (DWORD)stride;
    out->SourceTopDown = topDown;
    std::memcpy(out->Masks, masks, sizeof(masks));
    out->SourceCompression = (compression == BI_RLE8 || compression == BI_RLE4) ? compression : BI_RGB;
    out->SourceCodedSize = (DWORD)coded;
    return KIT_SUCCESS;
}

namespace {

// Run-length decoding into bottom-up rows; pixels the data skips stay 0.
int DecodeRle(const BYTE* in, DWORD n, bool four, int width, int height, size_t stride, BYTE* rows)
{
    // Clearing first gives the skipped pixels their value, whether skipped by a delta, a short
    // line or data that ends early.
    std::memset(rows, 0, stride * (size_t)height);
    int x = 0, y = 0;
    DWORD i = 0;
    // Pixels outside the picture are dropped, but x still moves on, so an overlong literal run is
    // consumed without touching the next row.
    auto put = [&](unsigned v) {
        if (x < width && y < height)
            SetPixelIndex(rows + (size_t)y * stride, x, four ? 4 : 8, v);
        ++x;
    };
    while (y < height) {
        if (i + 2 > n)
            return KIT_SUCCESS;               // data ends without its end mark
        BYTE a = in[i], b = in[i + 1];
        i += 2;
        if (a > 0) {
            // In 4-bit data the two nibbles of b alternate, high one first: a count of 5 with 0x12
            // gives 1, 2, 1, 2, 1.
            for (int k = 0; k < a && x < width; ++k)
                put(four ? ((k & 1) ? (b & 15) : (b >> 4)) : b);
            continue;
        }
        if (b == 0) {                          // end of line
            x = 0;
            ++y;
        } else if (b == 1) {                   // end of bitmap
            return KIT_SUCCESS;
        } else if (b == 2) {                   // delta
            if (i + 2 > n)
                return KIT_ERR_BADDATA;
            // The offsets are unsigned, so a delta moves only right and up. One that goes past the
            // last row ends the loop, and the decoding counts as successful.
            x += in[i];
            y += in[i + 1];
            i += 2;
        } else {                               // b literal pixels, word aligned
            // Five 4-bit literals take 3 bytes and are padded to 4. Only the 3 real bytes must be
            // present, so data that stops before the last pad byte is still accepted.
            DWORD bytes = four ? (b + 1u) / 2 : b;
            DWORD padded = (bytes + 1) & ~1u;
            if (i + bytes > n)
                return KIT_ERR_BADDATA;
            for (int k = 0; k < b; ++k)
                put(four ? ((k & 1) ? (in[i + k / 2] & 15) : (in[i + k / 2] >> 4)) : in[i + k]);
            i += padded;
        }
    }
    return KIT_SUCCESS;
}

} // namespace

// Writes the canonical form described by info: header, colour area, then bottom-up rows. data must
// be what info was parsed from, and block must hold info->BlockSize bytes.
KITAPI int KitCopyDIB(const void* data, const KITDIBINFO* info, void* block)
{
    if (!data || !info || !block)
        return KIT_ERR_INVALID;
    const BYTE* src = static_cast<const BYTE*>(data);
    BYTE* dst = static_cast<BYTE*>(block);
    std::memcpy(dst, &info->Header, sizeof(BITMAPINFOHEADER));
    BYTE* area = dst + sizeof(BITMAPINFOHEADER);
    std::memset(area, 0, info->ColorAreaSize);
    int bpp = info->Header.biBitCount;
    if (bpp <= 8) {
        const BYTE* e = src + info->SourceColorOffset;
        // Core-header entries of 3 bytes widen to 4 here. The fourth byte, and any entries beyond
        // SourceColors, keep the 0 from the memset.
        for (DWORD i = 0; i < info->SourceColors; ++i, e += info->SourceEntrySize) {
            area[4 * i] = e[0];
            area[4 * i + 1] = e[1];
            area[4 * i + 2] = e[2];
        }
    } else if (bpp == 16 || bpp == 32) {
        std::memcpy(area, info->Masks, 12);
    }
    BYTE* rows = area + info->ColorAreaSize;
    const BYTE* pix = src + info->SourcePixelOffset;
    size_t stride = info->SourceStride;
    int h = info->Header.biHeight;
    if (info->SourceCompression != BI_RGB) {
        return DecodeRle(pix, info->SourceCodedSize, info->SourceCompression == BI_RLE4,
                         info->Header.biWidth, h, stride, rows);
    } else if (!info->SourceTopDown) {
        std::memcpy(rows, pix, stride * (size_t)h);
    } else {
        // The header has a positive height, so top-down rows have to be turned over: of 10 rows,
        // source row 0 lands in row 9.
        for (int y = 0; y < h; ++y)
            std::memcpy(rows + (size_t)(h - 1 - y) * stride, pix + (size_t)y * stride, stride);
    }
    return KIT_SUCCESS;
}

// Takes a header and pixels already in memory. No sizes are passed, so the caller vouches that the
// colour table and all rows are there; for data of unknown quality there is KitParseDIB.
KITAPI int KitBitmapFromDIB(KITBITMAP* bmp, const BITMAPINFO* info, const void* bits)
{
    if (!bmp)
        return KIT_ERR_INVALID;
    // Clearing comes before the other checks so that a failed call leaves an empty bitmap.
    // Anything bmp held before is overwritten, not freed.
    std::memset(bmp, 0, sizeof(*bmp));
    if (!info || !bits)
        return KIT_ERR_INVALID;
    const BITMAPINFOHEADER& h = info->bmiHeader;
    if (h.biSize < 40)
        return KIT_ERR_INVALID;
    int bpp = h.biBitCount;
    if (!(bpp == 1 || bpp == 2 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32))
        return KIT_ERR_DEPTH;
    const BYTE* after = reinterpret_cast<const BYTE*>(info) + h.biSize;
    if (h.biCompression == BI_BITFIELDS) {
        if (bpp != 16 && bpp != 32)
            return KIT_ERR_INVALID;
        DWORD m[3];
        // Headers of 52 bytes or more contain the masks at offset 40; with a shorter one they
        // follow the header. Masks other than the kit's own are refused here, not converted as in
        // BitmapFromParsed.
        std::memcpy(m, h.biSize >= 52 ? reinterpret_cast<const BYTE*>(info) + 40 : after, 12);
        if (!StandardMasks(bpp, m))
            return KIT_ERR_DEPTH;
        if (h.biSize < 52)
            after += 12;
    } else if (h.biCompression != BI_RGB) {
        return KIT_ERR_INVALID;
    }
    // The smallest LONG has no positive counterpart, so it must be refused before the height is
    // negated.
    if (h.biHeight == 0 || h.biWidth <= 0 || h.biHeight == (LONG)0x80000000)
        return KIT_ERR_INVALID;
    int height = h.biHeight > 0 ? h.biHeight : -h.biHeight;
    RGBQUAD pal[256];
    std::memset(pal, 0, sizeof(pal));
    if (bpp <= 8) {
        // A count of 0, or one too large for the depth, means the full table; this also keeps the
        // copy within the 256 entries of pal.
        DWORD n = h.biClrUsed && h.biClrUsed < (1u << bpp) ? h.biClrUsed : (1u << bpp);
        std::memcpy(pal, after, n * sizeof(RGBQUAD));
    }
    int rc = KitCreateBitmap(bmp, KIT_MEMORY_CONVENTIONAL, h.biWidth, height, bpp,
                             KIT_ORDER_BGR, bpp <= 8 ? pal : nullptr,
                             h.biHeight > 0 ? KIT_ROWS_BOTTOMUP : KIT_ROWS_TOPDOWN, nullptr, 0);
    if (rc != KIT_SUCCESS)
        return rc;
    // The rows are copied as one piece in their original order, which works because the bitmap was
    // created with the row order that the sign of biHeight indicates.
    std::memcpy(bmp->Data, bits, bmp->Size);
    bmp->XResolution = Dpi(h.biXPelsPerMeter);
    bmp->YResolution = Dpi(h.biYPelsPerMeter);
    if (bpp == 8) {
        bool grey = true;
        for (int i = 0; i < 256 && grey; ++i)
            grey = pal[i].rgbRed == i && pal[i].rgbGreen == i && pal[i].rgbBlue == i;
        if (grey)
            bmp->ColorOrder = KIT_ORDER_GRAY;
    }
    return KIT_SUCCESS;
}

// Returns a movable block holding a packed, bottom-up DIB, or null on failure. The caller owns the
// handle; bmp is not changed.
KITAPI HGLOBAL KitBitmapToHandle(const KITBITMAP* bmp)
{
    if (!bmp || !bmp->Data)
        return nullptr;
    int bpp = bmp->BitsPerPixel;
    // Depths outside this list, such as 2, are written as 8-bit indices.
    int outBpp = (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) ? bpp : 8;
    uint64_t stride = Stride(bmp->Width, outBpp);
    uint64_t image = stride * (uint64_t)bmp->Height;
    DWORD area = ColorAreaFor(outBpp);
    uint64_t total = 40 + area + image;
    // The extra 2048 bytes leave room for the header and the largest colour area, 40 + 1024 bytes.
    if (total > KIT_MAX_IMAGE_BYTES + 2048)
        return nullptr;
    HGLOBAL handle = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT | GMEM_DDESHARE, (SIZE_T)total);
    if (!handle)
        return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(handle));
    if (!p) {
        GlobalFree(handle);
        return nullptr;
    }
    BITMAPINFOHEADER h = {};
    h.biSize = 40;
    h.biWidth = bmp->Width;
    h.biHeight = bmp->Height;
    h.biPlanes = 1;
    h.biBitCount = (WORD)outBpp;
    h.biCompression = (outBpp == 16 || outBpp == 32) ? BI_BITFIELDS : BI_RGB;
    h.biSizeImage = (DWORD)image;
    h.biXPelsPerMeter = PelsPerMetre(bmp->XResolution);
    h.biYPelsPerMeter = PelsPerMetre(bmp->YResolution);
    h.biClrUsed = outBpp <= 8 ? (1u << outBpp) : 0;
    std::memcpy(p, &h, 40);
    if (outBpp <= 8) {
        // The header announces a full table, but only the colours the bitmap has are copied; the
        // rest stay black because the block was allocated zeroed.
        int n = bmp->Colors < (1 << outBpp) ? bmp->Colors : (1 << outBpp);
        std::memcpy(p + 40, bmp->Palette, n * sizeof(RGBQUAD));
    } else if (area) {
        std::memcpy(p + 40, outBpp == 16 ? kMask16 : kMask32, 12);
    }
    BYTE* rows = p + 40 + area;
    for (int y = 0; y < bmp->Height; ++y) {
        const BYTE* s = KitPictureRow(bmp, bmp->Height - 1 - y);   // bottom row first
        BYTE* d = rows + (size_t)y * stride;
        if (outBpp == bpp) {
            std::memcpy(d, s, (size_t)stride);
        } else {
            for (int x = 0; x < bmp->Width; ++x)
                d[x] = (BYTE)PixelIndex(s, x, bpp);
        }
    }
    GlobalUnlock(handle);
    return handle;
}

// Reads a packed DIB from a global handle. The handle is unlocked but not freed, so it stays with
// the caller.
KITAPI int KitBitmapFromHandle(KITBITMAP* bmp, HGLOBAL handle)
{
    if (!bmp)
        return KIT_ERR_INVALID;
    std::memset(bmp, 0, sizeof(*bmp));
    if (!handle)
        return KIT_ERR_INVALID;
    SIZE_T size = GlobalSize(handle);
    const void* p = GlobalLock(handle);
    if (!p)
        return KIT_ERR_INVALID;
    KITDIBINFO info;
    // The size is capped before the cast, since a larger 64-bit size would wrap: 0x100000010 would
    // turn into 0x10.
    int rc = KitParseDIB(p, size > 0xFFFFFFF0u ? 0xFFFFFFF0u : (DWORD)size, KIT_PACKED_OFFSET, &info);
    if (rc == KIT_SUCCESS)
        rc = BitmapFromParsed(static_cast<const BYTE*>(p), info, bmp, KIT_ROWS_BOTTOMUP);
    GlobalUnlock(handle);
    return rc;
}

} // extern "C"
