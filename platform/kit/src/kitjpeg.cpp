// JPEG (ITU-T T.81) through libjpeg-turbo, built for the target by the
// setup from Debian's source package.
//
// Input is walked marker by marker before the library sees it: the frame
// size is checked against the kit's limits and against what the data can
// hold, so a damaged or hostile header never makes anyone allocate for a
// picture that is not there, and a file cut short is refused instead of
// padded. Output is coded into memory and written in one piece, so nothing
// reaches the caller's stream when coding fails half-way.
#include "kitinternal.h"

#include <csetjmp>
#include <cstdio>
#include <cstdlib>

extern "C" {
#include <jpeglib.h>
#include <jerror.h>
}

using namespace kit;

namespace {


struct JpegInfo {
    int width = 0;
    int height = 0;
    int components = 0;
    bool jfif = false;
    int densityUnit = 0;
    int xDensity = 0;
    int yDensity = 0;
};

// Walks the markers from SOI to EOI: one supported frame header, at least
// one scan, every segment inside the data, and the end marker really there.
int ScanJpeg(const BYTE* d, DWORD n, JpegInfo* info)
{
    if (n < 4 || d[0] != 0xFF || d[1] != 0xD8)
        return KIT_ERR_BADDATA;
    bool frame = false, scan = false;
    DWORD pos = 2;
    for (;;) {
        if (pos >= n || d[pos] != 0xFF)
            return KIT_ERR_BADDATA;
        while (pos < n && d[pos] == 0xFF)   // fill bytes
            ++pos;
        if (pos >= n)
            return KIT_ERR_BADDATA;
        BYTE m = d[pos++];
        if (m == 0xD9)
            return frame && scan ? KIT_SUCCESS : KIT_ERR_BADDATA;
        if (m == 0x00 || m == 0xD8)
            return KIT_ERR_BADDATA;
        if (m == 0x01 || (m >= 0xD0 && m <= 0xD7))
            continue;
        if (n - pos < 2)
            return KIT_ERR_BADDATA;
        DWORD len = Be16(d + pos);
        if (len < 2 || len > n - pos)
            return KIT_ERR_BADDATA;
        const BYTE* seg = d + pos + 2;
        DWORD segLen = len - 2;
        pos += len;
        if (m == 0xE0 && !info->jfif && segLen >= 12 && !std::memcmp(seg, "JFIF", 5)) {
            info->jfif = true;
            info->densityUnit = seg[7];
            info->xDensity = (int)Be16(seg + 8);
            info->yDensity = (int)Be16(seg + 10);
        } else if (m >= 0xC0 && m <= 0xCF && m != 0xC4 && m != 0xC8 && m != 0xCC) {
            // Baseline, extended and progressive, Huffman or arithmetic; the
            // lossless and hierarchical processes are beyond the decoder.
            bool supported = m == 0xC0 || m == 0xC1 || m == 0xC2 || m == 0xC9 || m == 0xCA;
            if (frame || !supported || segLen < 6)
                return KIT_ERR_BADDATA;
            int comps = seg[5];
            if (seg[0] != 8 || (comps != 1 && comps != 3 && comps != 4) ||
                segLen < 6 + 3 * (DWORD)comps)
                return KIT_ERR_BADDATA;
            info->height = (int)Be16(seg + 1);
            info->width = (int)Be16(seg + 3);
            info->components = comps;
            if (info->width == 0 || info->height == 0)   // height by DNL: not taken
                return KIT_ERR_BADDATA;
            frame = true;
        } else if (m == 0xDA) {
            if (!frame)
                return KIT_ERR_BADDATA;
            scan = true;
            // Entropy-coded data runs to the next marker that is neither a
            // stuffed zero nor a restart marker.
            for (;;) {
                const void* ff = std::memchr(d + pos, 0xFF, n - pos);
                if (!ff)
                    return KIT_ERR_BADDATA;   // cut short inside a scan
                pos = (DWORD)(static_cast<const BYTE*>(ff) - d);
                DWORD next = pos + 1;
                while (next < n && d[next] == 0xFF)
                    ++next;
                if (next >= n)
                    return KIT_ERR_BADDATA;
                BYTE c = d[next];
                if (c == 0x00 || (c >= 0xD0 && c <= 0xD7)) {
                    pos = next + 1;
                    continue;
                }
                pos = next - 1;   // at the 0xFF before the marker
                break;
            }
        }
    }
}

int DpiOfJfif(int unit, int density)
{
    if (unit == 1)
        return density;
    if (unit == 2)
        return (int)(density * 2.54 + 0.5);
    return 0;
}

// The header's mapping of the kit's quality factor onto the encoder's.
int JpegQualityPercent(int factor)
{
    if (factor == 0)
        factor = 20;
    int q = 100 - (factor * 100 + 127) / 255;
    return q < 1 ? 1 : q > 100 ? 100 : q;
}


// The library reports errors through a callback that must not return; it
// jumps back to the call that set `jump`. Nothing with a destructor lives
// between the two, and the library's own memory is freed by jpeg_destroy.
struct ErrorJump {
    jpeg_error_mgr mgr;
    std::jmp_buf jump;
    int code;
};

void ErrorExit(j_common_ptr cinfo)
{
    ErrorJump* e = reinterpret_cast<ErrorJump*>(cinfo->err);
    e->code = cinfo->err->msg_code == JERR_OUT_OF_MEMORY ? KIT_ERR_NOMEMORY : KIT_ERR_BADDATA;
    std::longjmp(e->jump, 1);
}

void NoMessage(j_common_ptr) {}

void InitErrors(ErrorJump* e)
{
    jpeg_std_error(&e->mgr);
    e->mgr.error_exit = ErrorExit;
    e->mgr.output_message = NoMessage;
    e->code = KIT_SUCCESS;
}

// Decodes into a bitmap created with the frame's size once the header is
// read: one component gives 8-bit grey, three give 24-bit blue, green, red,
// four (CMYK as Adobe writes it, inverted) are turned into blue, green, red.
int DecodeInto(const Buffer& in, const JpegInfo& info, KITBITMAP* bmp, BYTE* cmykRow)
{
    jpeg_decompress_struct d;
    ErrorJump err;
    InitErrors(&err);
    d.err = &err.mgr;
    if (setjmp(err.jump)) {
        jpeg_destroy_decompress(&d);
        if (bmp->Data)
            KitFreeBitmap(bmp);
        return err.code;
    }
    jpeg_create_decompress(&d);
    jpeg_mem_src(&d, in.data, in.size);
    jpeg_read_header(&d, TRUE);
    if ((int)d.image_width != info.width || (int)d.image_height != info.height ||
        d.num_components != info.components) {
        jpeg_destroy_decompress(&d);
        return KIT_ERR_BADDATA;
    }
    const bool grey = d.num_components == 1;
    const bool cmyk = d.num_components == 4;
    d.out_color_space = grey ? JCS_GRAYSCALE : cmyk ? JCS_CMYK : JCS_EXT_BGR;
    jpeg_start_decompress(&d);
    int rc = KitCreateBitmap(bmp, KIT_MEMORY_CONVENTIONAL, info.width, info.height,
                             grey ? 0 : 24, KIT_ORDER_BGR, nullptr, KIT_ROWS_TOPDOWN, nullptr, 0);
    if (rc != KIT_SUCCESS) {
        jpeg_destroy_decompress(&d);
        return rc;
    }
    while (d.output_scanline < d.output_height) {
        BYTE* row = KitRowPointer(bmp, (int)d.output_scanline);
        JSAMPROW rows[1] = {cmyk ? cmykRow : row};
        jpeg_read_scanlines(&d, rows, 1);
        if (cmyk) {
            const bool inverted = d.saw_Adobe_marker;
            for (int x = 0; x < info.width; ++x) {
                unsigned c = cmykRow[4 * x], m = cmykRow[4 * x + 1], y = cmykRow[4 * x + 2],
                         k = cmykRow[4 * x + 3];
                if (!inverted)
                    c = 255 - c, m = 255 - m, y = 255 - y, k = 255 - k;
                row[3 * x] = (BYTE)(y * k / 255);
                row[3 * x + 1] = (BYTE)(m * k / 255);
                row[3 * x + 2] = (BYTE)(c * k / 255);
            }
        }
    }
    jpeg_finish_decompress(&d);
    jpeg_destroy_decompress(&d);
    return KIT_SUCCESS;
}

int __cdecl JpegProbe(const BYTE* head, DWORD count)
{
    return count >= 3 && head[0] == 0xFF && head[1] == 0xD8 && head[2] == 0xFF;
}

int __cdecl JpegLoad(KITIO* io, KITBITMAP* bmp)
{
    Buffer in;
    int rc = ReadAll(io, &in);
    if (rc != KIT_SUCCESS)
        return rc;
    JpegInfo info;
    rc = ScanJpeg(in.data, in.size, &info);
    if (rc != KIT_SUCCESS)
        return rc;
    uint64_t pixels = (uint64_t)info.width * (uint64_t)info.height;
    if (Stride(info.width, info.components == 1 ? 8 : 24) * info.height > KIT_MAX_IMAGE_BYTES)
        return KIT_ERR_TOOBIG;
    // Huffman coding spends at least one bit on every 8 x 8 block, so no
    // real file holds more than 512 pixels per byte; twice that, plus a
    // megapixel for headers alone, still refuses the damaged ones.
    if (pixels > (1u << 20) + (uint64_t)in.size * 1024)
        return KIT_ERR_BADDATA;
    BYTE* cmykRow = nullptr;
    if (info.components == 4 && !(cmykRow = static_cast<BYTE*>(std::malloc(4 * (size_t)info.width))))
        return KIT_ERR_NOMEMORY;
    rc = DecodeInto(in, info, bmp, cmykRow);
    std::free(cmykRow);
    if (rc == KIT_SUCCESS && info.jfif) {
        bmp->XResolution = DpiOfJfif(info.densityUnit, info.xDensity);
        bmp->YResolution = DpiOfJfif(info.densityUnit, info.yDensity);
    }
    return rc;
}

// Codes the rows top row first; 8-bit rows go through the grey levels of
// their palette entries unless the palette is the identity ramp. The JFIF
// header says what the bitmap says: dots per inch, or no unit (aspect 1:1)
// when the bitmap has no resolution.
int EncodeToMemory(const KITBITMAP* bmp, int quality, const BYTE* greyOf, BYTE* row,
                   unsigned char** data, unsigned long* size)
{
    jpeg_compress_struct c;
    ErrorJump err;
    InitErrors(&err);
    c.err = &err.mgr;
    if (setjmp(err.jump)) {
        jpeg_destroy_compress(&c);
        return err.code == KIT_ERR_BADDATA ? KIT_ERR_FILEIO : err.code;
    }
    jpeg_create_compress(&c);
    jpeg_mem_dest(&c, data, size);
    const bool grey = bmp->BitsPerPixel == 8;
    c.image_width = (JDIMENSION)bmp->Width;
    c.image_height = (JDIMENSION)bmp->Height;
    c.input_components = grey ? 1 : 3;
    c.in_color_space = grey ? JCS_GRAYSCALE : JCS_EXT_BGR;
    jpeg_set_defaults(&c);
    jpeg_set_quality(&c, quality, TRUE);
    int x = bmp->XResolution > 0 ? bmp->XResolution : bmp->YResolution;
    int y = bmp->YResolution > 0 ? bmp->YResolution : bmp->XResolution;
    c.write_JFIF_header = TRUE;
    if (x > 0) {
        c.density_unit = 1;
        c.X_density = (UINT16)(x > 65535 ? 65535 : x);
        c.Y_density = (UINT16)(y > 65535 ? 65535 : y);
    } else {
        c.density_unit = 0;
        c.X_density = c.Y_density = 1;
    }
    jpeg_start_compress(&c, TRUE);
    while (c.next_scanline < c.image_height) {
        const BYTE* src = KitPictureRow(bmp, (int)c.next_scanline);
        JSAMPROW rows[1] = {const_cast<BYTE*>(src)};
        if (greyOf) {
            for (int i = 0; i < bmp->Width; ++i)
                row[i] = greyOf[src[i]];
            rows[0] = row;
        }
        jpeg_write_scanlines(&c, rows, 1);
    }
    jpeg_finish_compress(&c);
    jpeg_destroy_compress(&c);
    return KIT_SUCCESS;
}

int __cdecl JpegSave(KITIO* io, KITBITMAP* bmp, int quality)
{
    if (quality < 0 || quality > 255)
        return KIT_ERR_INVALID;
    if (bmp->BitsPerPixel != 8 && bmp->BitsPerPixel != 24)
        return KIT_ERR_DEPTH;
    if (bmp->Width <= 0 || bmp->Height <= 0 || bmp->Width > 65500 || bmp->Height > 65500)
        return KIT_ERR_TOOBIG;   // beyond what a frame header can say
    BYTE greyOf[256];
    bool identity = true;
    if (bmp->BitsPerPixel == 8) {
        for (int i = 0; i < 256; ++i) {
            const RGBQUAD& q = bmp->Palette[i];
            greyOf[i] = i < bmp->Colors ? GreyOf(q.rgbRed, q.rgbGreen, q.rgbBlue) : 0;
            if (greyOf[i] != i)
                identity = false;
        }
    }
    BYTE* row = nullptr;
    if (!identity && !(row = static_cast<BYTE*>(std::malloc((size_t)bmp->Width))))
        return KIT_ERR_NOMEMORY;
    unsigned char* data = nullptr;
    unsigned long size = 0;
    int rc = EncodeToMemory(bmp, JpegQualityPercent(quality), identity ? nullptr : greyOf, row,
                            &data, &size);
    std::free(row);
    if (rc == KIT_SUCCESS)
        rc = size > 0 && size <= 0xFFFFFFFFul ? KitIoWrite(io, data, (DWORD)size) : KIT_ERR_FILEIO;
    std::free(data);
    return rc;
}

const KITCODEC kJpeg = {
    sizeof(KITCODEC), KIT_FORMAT_JPEG, "JPEG", KIT_DEPTH(8) | KIT_DEPTH(24),
    JpegProbe, JpegLoad, JpegSave,
};

// Registered when the kit is loaded, so callers only ever see the formats.
struct Registrar {
    Registrar() { KitRegisterCodec(&kJpeg); }
} g_registrar;

} // namespace
