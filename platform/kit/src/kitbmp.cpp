// The built-in BMP codec.
#include "kitinternal.h"

#include <cstdlib>

using namespace kit;

namespace {

// Stores the low byte first, byte by byte, so neither the host's byte order nor the alignment of p
// matters.
void Wr16(BYTE* p, unsigned v) { p[0] = (BYTE)v; p[1] = (BYTE)(v >> 8); }
void Wr32(BYTE* p, DWORD v) { Wr16(p, v & 0xFFFF); Wr16(p + 2, v >> 16); }

int __cdecl BmpProbe(const BYTE* head, DWORD count)
{
    // The count is tested first, so that head is not read beyond what the caller has.
    return count >= 2 && head[0] == 'B' && head[1] == 'M';
}

int __cdecl BmpLoad(KITIO* io, KITBITMAP* bmp)
{
    LONGLONG length = KitIoLength(io);
    if (length < 0)
        return KIT_ERR_FILEIO;
    // 14 bytes of file header plus 12 for the smallest bitmap header.
    if (length < 14 + 12)
        return KIT_ERR_BADDATA;
    // Allows 1 MiB on top of the pixel limit for headers and colour table, and is checked before
    // the whole file is read into memory.
    if (length > (LONGLONG)KIT_MAX_IMAGE_BYTES + 0x100000)
        return KIT_ERR_TOOBIG;
    BYTE* data = static_cast<BYTE*>(std::malloc((size_t)length));
    if (!data)
        return KIT_ERR_NOMEMORY;
    int rc;
    int got = KitIoRead(io, data, (DWORD)length);
    if (got < 0) {
        rc = got;
    } else if (got < 14 + 12 || data[0] != 'B' || data[1] != 'M') {
        rc = KIT_ERR_BADDATA;
    } else {
        // The offset counts from the start of the file, but the parser is given the data after the
        // 14-byte file header, so it is shifted: 54 becomes 40.
        DWORD off = data[10] | (data[11] << 8) | (data[12] << 16) | ((DWORD)data[13] << 24);
        // Some writers leave the pixel offset 0: the rows then follow the table.
        DWORD pixelOffset = off == 0 ? KIT_PACKED_OFFSET : (off >= 14 ? off - 14 : 0);
        KITDIBINFO info;
        // A nonzero offset below 26 would put pixels inside the headers.
        if (off != 0 && off < 14 + 12)
            rc = KIT_ERR_BADDATA;
        else
            rc = KitParseDIB(data + 14, (DWORD)got - 14, pixelOffset, &info);
        if (rc == KIT_SUCCESS)
            rc = BitmapFromParsed(data + 14, info, bmp, KIT_ROWS_TOPDOWN);
    }
    // Reached on success and failure alike, so the bitmap must not keep pointers into this buffer.
    std::free(data);
    return rc;
}

int __cdecl BmpSave(KITIO* io, KITBITMAP* bmp, int)
{
    int bpp = bmp->BitsPerPixel;
    // Depths such as 2 or 5 are widened to 8 bits, with the pixel indices kept as they are.
    int outBpp = (bpp == 1 || bpp == 4 || bpp == 8 || bpp == 16 || bpp == 24 || bpp == 32) ? bpp : 8;
    uint64_t stride = Stride(bmp->Width, outBpp);
    uint64_t image = stride * (uint64_t)bmp->Height;
    // Four bytes for each palette entry, so 1024 at 8 bits; 16 and 32 bits need three 4-byte
    // channel masks, and 24 bits needs nothing.
    DWORD area = outBpp <= 8 ? (4u << outBpp) : (outBpp == 24 ? 0 : 12);
    uint64_t total = 14 + 40 + area + image;
    if (total > 0xFFFFFFFFull)
        return KIT_ERR_TOOBIG;
    // Sized for the largest case, a 256-entry palette. The zero fill covers the header fields not
    // set below and palette entries beyond Colors.
    BYTE head[14 + 40 + 1024] = {};
    head[0] = 'B';
    head[1] = 'M';
    Wr32(head + 2, (DWORD)total);
    Wr32(head + 10, 14 + 40 + area);
    BYTE* h = head + 14;
    Wr32(h, 40);
    Wr32(h + 4, (DWORD)bmp->Width);
    Wr32(h + 8, (DWORD)bmp->Height);
    Wr16(h + 12, 1);
    Wr16(h + 14, (unsigned)outBpp);
    Wr32(h + 16, (outBpp == 16 || outBpp == 32) ? BI_BITFIELDS : BI_RGB);
    Wr32(h + 20, (DWORD)image);
    // Converts dots per inch to dots per metre, rounded: 300 gives 11810.88, stored as 11811. An
    // unset resolution is written as 0.
    Wr32(h + 24, bmp->XResolution > 0 ? (DWORD)(bmp->XResolution * 39.3696 + 0.5) : 0);
    Wr32(h + 28, bmp->YResolution > 0 ? (DWORD)(bmp->YResolution * 39.3696 + 0.5) : 0);
    Wr32(h + 32, outBpp <= 8 ? (1u << outBpp) : 0);
    BYTE* a = h + 40;
    if (outBpp <= 8) {
        int n = bmp->Colors < (1 << outBpp) ? bmp->Colors : (1 << outBpp);
        for (int i = 0; i < n; ++i) {
            a[4 * i] = bmp->Palette[i].rgbBlue;
            a[4 * i + 1] = bmp->Palette[i].rgbGreen;
            a[4 * i + 2] = bmp->Palette[i].rgbRed;
        }
    } else if (outBpp == 16) {
        // Red, green and blue masks of five bits each, matching how PixelBGR reads 16-bit pixels.
        Wr32(a, 0x7C00);
        Wr32(a + 4, 0x03E0);
        Wr32(a + 8, 0x001F);
    } else if (outBpp == 32) {
        Wr32(a, 0xFF0000);
        Wr32(a + 4, 0x00FF00);
        Wr32(a + 8, 0x0000FF);
    }
    int rc = KitIoWrite(io, head, 14 + 40 + area);
    if (rc != KIT_SUCCESS)
        return rc;
    // Rows go out bottom-up, in chunks of whole rows.
    const size_t chunkRows = stride >= 0x40000 ? 1 : (size_t)(0x40000 / stride);
    // A chunk is at most 256 KiB unless a single row is larger: a stride of 1000 gives 262 rows,
    // while a stride of 0x40000 or more is written row by row.
    BYTE* buf = static_cast<BYTE*>(std::calloc(chunkRows, (size_t)stride));
    if (!buf)
        return KIT_ERR_NOMEMORY;
    int y = 0;
    while (rc == KIT_SUCCESS && y < bmp->Height) {
        size_t n = 0;
        for (; n < chunkRows && y < bmp->Height; ++n, ++y) {
            // y counts from the bottom of the picture, so y = 0 fetches the last picture row;
            // KitPictureRow takes care of either storage order.
            const BYTE* s = KitPictureRow(bmp, bmp->Height - 1 - y);
            BYTE* d = buf + n * stride;
            if (outBpp == bpp) {
                std::memcpy(d, s, (size_t)stride);
            } else {
                // The buffer is reused between chunks, so clearing it keeps old bytes out of the
                // row padding.
                std::memset(d, 0, (size_t)stride);
                for (int x = 0; x < bmp->Width; ++x)
                    d[x] = (BYTE)PixelIndex(s, x, bpp);
            }
        }
        rc = KitIoWrite(io, buf, (DWORD)(n * stride));
    }
    std::free(buf);
    return rc;
}

// Lists every depth from 1 to 8 because BmpSave widens those that BMP has no form for.
const KITCODEC kBmp = {
    sizeof(KITCODEC), KIT_FORMAT_BMP, "BMP",
    KIT_DEPTH(1) | KIT_DEPTH(2) | KIT_DEPTH(3) | KIT_DEPTH(4) | KIT_DEPTH(5) | KIT_DEPTH(6) |
        KIT_DEPTH(7) | KIT_DEPTH(8) | KIT_DEPTH(16) | KIT_DEPTH(24) | KIT_DEPTH(32),
    BmpProbe, BmpLoad, BmpSave,
};

} // namespace

namespace kit {

const KITCODEC* BmpCodec() { return &kBmp; }

} // namespace kit
