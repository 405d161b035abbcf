/*
 * Converts, turns, crops and stores the pixels of a Picture, moving them between files, packed
 * bitmaps and the imaging kit. Both ways in, LoadFile and FromHandle, end in FromKit, which brings
 * other depths to 24 bits, so the code after it meets only 1, 8 or 24. Conversions, turns and
 * crops that need a new buffer build a second Picture through Create and move it over the old one
 * at the end, so a failed allocation leaves the old pixels in place. Create knows nothing of
 * resolution, so each such step copies it by hand.
 */
#include "picture.h"
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Rows are padded to whole 32-bit units: 5 pixels at 24 bits are 120 bits, rounded up to 4 units,
// so 16 bytes.
int StrideOf(int w, int bpp) { return ((w * bpp + 31) / 32) * 4; }

BYTE Luma(COLORREF c)
{
    // The weights add up to 1000 and the 500 rounds to nearest, so white gives exactly 255 and
    // pure red (76245 + 500) / 1000 = 76.
    return BYTE((GetRValue(c) * 299 + GetGValue(c) * 587 + GetBValue(c) * 114 + 500) / 1000);
}

// Smallest squared distance in RGB. On a tie the lowest index wins, and an empty palette gives 0.
int NearestEntry(const std::vector<RGBQUAD>& pal, COLORREF c)
{
    int best = 0;
    long bestDist = 0x7fffffff;
    for (size_t i = 0; i < pal.size(); ++i) {
        long dr = long(pal[i].rgbRed) - GetRValue(c);
        long dg = long(pal[i].rgbGreen) - GetGValue(c);
        long db = long(pal[i].rgbBlue) - GetBValue(c);
        long d = dr * dr + dg * dg + db * db;
        if (d < bestDist) { bestDist = d; best = int(i); }
    }
    return best;
}

} // namespace

bool Picture::Create(int w, int h, int bpp)
{
    // Must come before StrideOf, which multiplies width and depth in int.
    if (w <= 0 || h <= 0 || w > KIT_MAX_DIMENSION || h > KIT_MAX_DIMENSION)
        return false;
    int s = StrideOf(w, bpp);
    // Compared in double because stride times height could overflow an int.
    if (double(s) * h > double(KIT_MAX_IMAGE_BYTES))
        return false;
    try {
        // Zeroed pixels select entry 0, which is black in both default palettes. To1Bit relies on
        // this and sets only the white bits.
        data.assign(size_t(s) * h, 0);
        palette.clear();
        if (bpp == 1) {
            palette.resize(2);
            palette[1] = RGBQUAD{255, 255, 255, 0};
        } else if (bpp == 8) {
            palette.resize(256);
            for (int i = 0; i < 256; ++i)
                palette[i] = RGBQUAD{BYTE(i), BYTE(i), BYTE(i), 0};
        }
    } catch (const std::bad_alloc&) {
        *this = Picture();
        // A failed allocation leaves the picture empty, not half built, while the size checks
        // above return with the old contents untouched.
        return false;
    }
    width = w; height = h; bits = bpp; stride = s;
    return true;
}

// Does no range check: x and y must lie inside the picture.
COLORREF Picture::Get(int x, int y) const
{
    const BYTE* r = Row(y);
    // Bytes are stored blue, green, red, so red is read from offset 2.
    if (bits == 24)
        return RGB(r[x * 3 + 2], r[x * 3 + 1], r[x * 3]);
    // The leftmost pixel is the highest bit: x = 10 is in byte 1, shifted right by 5.
    int i = bits == 8 ? r[x] : (r[x >> 3] >> (7 - (x & 7))) & 1;
    // An index past the end of the palette falls back to entry 0, so the palette must hold at
    // least one entry below 24 bits.
    const RGBQUAD& q = palette[size_t(i) < palette.size() ? i : 0];
    return RGB(q.rgbRed, q.rgbGreen, q.rgbBlue);
}

void Picture::Set(int x, int y, COLORREF c)
{
    BYTE* r = Row(y);
    if (bits == 24) {
        r[x * 3] = GetBValue(c); r[x * 3 + 1] = GetGValue(c); r[x * 3 + 2] = GetRValue(c);
    } else if (bits == 8) {
        r[x] = BYTE(NearestEntry(palette, c));
    } else {
        BYTE mask = BYTE(0x80 >> (x & 7));
        // With two entries the nearest index is itself the bit to store, so the result follows the
        // palette's order and not a fixed black and white.
        if (NearestEntry(palette, c)) r[x >> 3] |= mask; else r[x >> 3] &= BYTE(~mask);
    }
}

bool Picture::IsGray() const
{
    // Judges the palette alone. A 24-bit picture counts as not grey even if all its pixels are.
    if (bits == 24 || bits == 0)
        return false;
    for (const RGBQUAD& q : palette)
        if (q.rgbRed != q.rgbGreen || q.rgbGreen != q.rgbBlue)
            return false;
    return true;
}

bool Picture::To24()
{
    if (bits == 24) return true;
    Picture out;
    if (!out.Create(width, height, 24)) return false;
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            out.Set(x, y, Get(x, y));
    out.xdpi = xdpi; out.ydpi = ydpi;
    *this = std::move(out);
    return true;
}

bool Picture::ToGray()
{
    // A grey palette need not be an even ramp, so after this early return an index is not
    // necessarily its brightness. After the conversion below it is, because Create's 8-bit palette
    // maps i to grey i.
    if (bits == 8 && IsGray()) return true;
    Picture out;
    if (!out.Create(width, height, 8)) return false;
    for (int y = 0; y < height; ++y) {
        BYTE* o = out.Row(y);
        for (int x = 0; x < width; ++x)
            o[x] = Luma(Get(x, y));
    }
    out.xdpi = xdpi; out.ydpi = ydpi;
    *this = std::move(out);
    return true;
}

bool Picture::To1Bit()
{
    // A picture already at 1 bit keeps its own two colours, whatever they are.
    if (bits == 1) return true;
    Picture out;
    if (!out.Create(width, height, 1)) return false;
    for (int y = 0; y < height; ++y) {
        BYTE* o = out.Row(y);
        // A plain threshold without dithering: brightness 127 turns black, 128 white.
        for (int x = 0; x < width; ++x)
            if (Luma(Get(x, y)) >= 128)
                o[x >> 3] |= BYTE(0x80 >> (x & 7));
    }
    out.xdpi = xdpi; out.ydpi = ydpi;
    *this = std::move(out);
    return true;
}

// Always requantises, even from 8 bits, which is why ToDepth asks for the depth first and leaves
// an 8-bit palette alone.
bool Picture::To8BitColour()
{
    Picture out;
    if (!out.Create(width, height, 8)) return false;
    // A 6x6x6 cube, then a grey ramp in the remaining 40 entries.
    for (int i = 0; i < 216; ++i)
        out.palette[i] = RGBQUAD{BYTE((i % 6) * 51), BYTE((i / 6 % 6) * 51), BYTE(i / 36 * 51), 0};
    for (int i = 216; i < 256; ++i) {
        // Spreads 40 greys from 0 at entry 216 to 255 at entry 255. The loop below picks cube
        // entries only; the ramp serves later nearest-entry searches by Set.
        BYTE g = BYTE((i - 216) * 255 / 39);
        out.palette[i] = RGBQUAD{g, g, g, 0};
    }
    for (int y = 0; y < height; ++y) {
        BYTE* o = out.Row(y);
        for (int x = 0; x < width; ++x) {
            COLORREF c = Get(x, y);
            // Rounds each channel to the nearest of six levels 51 apart. Colour (200, 100, 30)
            // gives levels 4, 2, 1 and index 1 + 12 + 144 = 157, whose entry is (204, 102, 51).
            // The index formula must match the order in which the cube was filled.
            int r = (GetRValue(c) + 25) / 51, g = (GetGValue(c) + 25) / 51, b = (GetBValue(c) + 25) / 51;
            o[x] = BYTE(b + g * 6 + r * 36);
        }
    }
    out.xdpi = xdpi; out.ydpi = ydpi;
    *this = std::move(out);
    return true;
}

bool Picture::ToDepth(int bpp)
{
    switch (bpp) {
    case 1: return To1Bit();
    case 8: return bits == 8 ? true : To8BitColour();
    case 24: return To24();
    default: return false;
    }
}

// The caller owns the returned block. Null means an empty picture or no memory.
HGLOBAL Picture::ToHandle() const
{
    if (Empty()) return nullptr;
    DWORD table = DWORD(palette.size() * sizeof(RGBQUAD));
    DWORD image = DWORD(stride) * height;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE, sizeof(BITMAPINFOHEADER) + table + image);
    if (!h) return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(p);
    std::memset(bih, 0, sizeof *bih);
    bih->biSize = sizeof *bih;
    bih->biWidth = width;
    bih->biHeight = height;
    bih->biPlanes = 1;
    bih->biBitCount = WORD(bits);
    bih->biCompression = BI_RGB;
    bih->biSizeImage = image;
    // Dots per inch to dots per metre, rounded: 96 becomes 3780.
    bih->biXPelsPerMeter = LONG(xdpi * 39.3700787 + 0.5);
    bih->biYPelsPerMeter = LONG(ydpi * 39.3700787 + 0.5);
    bih->biClrUsed = DWORD(palette.size());
    std::memcpy(p + sizeof *bih, palette.data(), table);
    BYTE* rows = p + sizeof *bih + table;
    // A positive biHeight means the bottom row comes first, so the rows are written in reverse.
    for (int y = 0; y < height; ++y)
        std::memcpy(rows + size_t(height - 1 - y) * stride, Row(y), stride);
    GlobalUnlock(h);
    return h;
}

// Leaves this picture unchanged on failure. The caller keeps ownership of the kit bitmap.
bool Picture::FromKit(const KITBITMAP& kit)
{
    KITBITMAP conv = {};
    const KITBITMAP* src = &kit;
    int bpp = kit.BitsPerPixel;
    if (bpp != 1 && bpp != 8 && bpp != 24) {
        if (KitColorRes(const_cast<KITBITMAP*>(&kit), &conv, 24, 0, nullptr, nullptr, 0,
                        nullptr, nullptr) != KIT_SUCCESS)
            return false;
        src = &conv;
        bpp = 24;
    }
    Picture out;
    bool ok = out.Create(src->Width, src->Height, bpp);
    if (ok) {
        if (bpp < 24) {
            // A colour count that is missing or too large for the depth is read as a full palette.
            int n = src->Colors > 0 && src->Colors <= (1 << bpp) ? src->Colors : (1 << bpp);
            out.palette.assign(src->Palette, src->Palette + n);
            // Pads a short palette with black, so each possible index has an entry.
            out.palette.resize(size_t(1) << bpp);
        }
        // Copies whole rows with their padding, so a kit row must be at least out.stride bytes
        // long.
        for (int y = 0; y < out.height; ++y)
            std::memcpy(out.Row(y), KitPictureRow(src, y), out.stride);
        out.xdpi = src->XResolution;
        out.ydpi = src->YResolution;
        *this = std::move(out);
    }
    // Only the converted copy belongs to this method, and it is freed whether or not Create
    // succeeded.
    if (src == &conv)
        KitFreeBitmap(&conv);
    return ok;
}

// Only reads the handle; freeing it is left to the caller, as PutDIB does after success.
bool Picture::FromHandle(HGLOBAL handle)
{
    SIZE_T size = handle ? GlobalSize(handle) : 0;
    if (!size) return false;
    const void* p = GlobalLock(handle);
    if (!p) return false;
    bool ok = false;
    KITDIBINFO info;
    if (KitParseDIB(p, DWORD(size), KIT_PACKED_OFFSET, &info) == KIT_SUCCESS) {
        std::vector<BYTE> block;
        // An empty block stands for both a failed allocation and a size of zero, and ends in
        // false.
        try { block.resize(info.BlockSize); } catch (const std::bad_alloc&) { block.clear(); }
        if (!block.empty() && KitCopyDIB(p, &info, block.data()) == KIT_SUCCESS) {
            KITBITMAP kit = {};
            const BITMAPINFO* bi = reinterpret_cast<const BITMAPINFO*>(block.data());
            // The pixels in the copy start after its 40-byte header and the colour area.
            if (KitBitmapFromDIB(&kit, bi, block.data() + 40 + info.ColorAreaSize) == KIT_SUCCESS) {
                ok = FromKit(kit);
                KitFreeBitmap(&kit);
            }
        }
    }
    GlobalUnlock(handle);
    return ok;
}

int Picture::LoadFile(const char* path)
{
    KITBITMAP kit = {};
    int rc = KitLoadFile(path, &kit, 0, KIT_ORDER_BGRORGRAY, nullptr);
    // A result that is neither success nor negative is turned into an error code, so callers see
    // success or a negative kit status.
    if (rc != KIT_SUCCESS)
        return rc < 0 ? rc : KIT_ERR_BADDATA;
    Picture loaded;
    bool ok = loaded.FromKit(kit);
    KitFreeBitmap(&kit);
    if (!ok) return KIT_ERR_NOMEMORY;
    *this = std::move(loaded);
    return KIT_SUCCESS;
}

int Picture::SaveFile(const char* path, int format, int quality) const
{
    KITBITMAP kit = {};
    int rc = KitCreateBitmap(&kit, KIT_MEMORY_CONVENTIONAL, width, height, bits,
                             bits == 24 ? KIT_ORDER_BGR : KIT_ORDER_BGR,
                             palette.empty() ? nullptr : palette.data(), KIT_ROWS_TOPDOWN,
                             const_cast<BYTE*>(data.data()), DWORD(data.size()));
    if (rc != KIT_SUCCESS) return rc;
    kit.XResolution = xdpi;
    kit.YResolution = ydpi;
    rc = KitSaveFile(path, &kit, format, 0, quality, 0);
    KitFreeBitmap(&kit);
    return rc;
}

// Any count is accepted: -1 becomes 3. A half turn is done in place by two mirrors and needs no
// second picture.
bool RotateQuarter(Picture& p, int quarters)
{
    quarters = ((quarters % 4) + 4) % 4;
    if (quarters == 0) return true;
    if (quarters == 2) { FlipH(p); FlipV(p); return true; }
    Picture out;
    if (!out.Create(p.height, p.width, p.bits)) return false;
    // Replaces the default palette Create has just made, so it must follow Create; pixels are
    // copied as indexes.
    out.palette = p.palette;
    // Width and height trade places, and so do their resolutions.
    out.xdpi = p.ydpi; out.ydpi = p.xdpi;
    for (int y = 0; y < p.height; ++y)
        for (int x = 0; x < p.width; ++x) {
            // Clockwise, the top-left pixel of a 3 x 2 picture goes to x = 1, y = 0, the top right
            // of the 2 x 3 result.
            int nx = quarters == 1 ? p.height - 1 - y : y;
            int ny = quarters == 1 ? x : p.width - 1 - x;
            if (p.bits == 24) {
                std::memcpy(out.Row(ny) + nx * 3, p.Row(y) + x * 3, 3);
            } else if (p.bits == 8) {
                out.Row(ny)[nx] = p.Row(y)[x];
            } else if ((p.Row(y)[x >> 3] >> (7 - (x & 7))) & 1) {
                out.Row(ny)[nx >> 3] |= BYTE(0x80 >> (nx & 7));
            }
        }
    p = std::move(out);
    return true;
}

void FlipV(Picture& p)
{
    std::vector<BYTE> tmp(p.stride);
    // Stops at the middle; with an odd height the centre row stays where it is.
    for (int y = 0; y < p.height / 2; ++y) {
        std::memcpy(tmp.data(), p.Row(y), p.stride);
        std::memcpy(p.Row(y), p.Row(p.height - 1 - y), p.stride);
        std::memcpy(p.Row(p.height - 1 - y), tmp.data(), p.stride);
    }
}

void FlipH(Picture& p)
{
    for (int y = 0; y < p.height; ++y) {
        BYTE* r = p.Row(y);
        for (int a = 0, b = p.width - 1; a < b; ++a, --b) {
            if (p.bits == 24) {
                for (int k = 0; k < 3; ++k) std::swap(r[a * 3 + k], r[b * 3 + k]);
            } else if (p.bits == 8) {
                std::swap(r[a], r[b]);
            } else {
                // Both bits are read before either is written, since the two pixels may share a
                // byte.
                int va = (r[a >> 3] >> (7 - (a & 7))) & 1, vb = (r[b >> 3] >> (7 - (b & 7))) & 1;
                BYTE ma = BYTE(0x80 >> (a & 7)), mb = BYTE(0x80 >> (b & 7));
                r[a >> 3] = BYTE(vb ? r[a >> 3] | ma : r[a >> 3] & ~ma);
                r[b >> 3] = BYTE(va ? r[b >> 3] | mb : r[b >> 3] & ~mb);
            }
        }
    }
}

bool RotateAny(Picture& p, double degrees)
{
    double whole = std::fmod(degrees, 360.0);
    // Negative angles wrap round: -90 becomes 270, three quarter turns. If rounding gives exactly
    // 360, RotateQuarter reduces the 4 to no turn.
    if (whole < 0) whole += 360.0;
    if (std::fmod(whole, 90.0) == 0.0)
        return RotateQuarter(p, int(whole / 90.0));
    if (!p.To24()) return false;
    double a = whole * 3.14159265358979323846 / 180.0, c = std::cos(a), s = std::sin(a);
    // Size of the box around the turned picture: 100 x 50 at 30 degrees needs 112 x 93.
    int nw = int(std::fabs(p.width * c) + std::fabs(p.height * s) + 0.5);
    int nh = int(std::fabs(p.width * s) + std::fabs(p.height * c) + 0.5);
    Picture out;
    if (!out.Create(nw, nh, 24)) return false;
    std::memset(out.data.data(), 0xFF, out.data.size());
    out.xdpi = p.xdpi; out.ydpi = p.ydpi;
    double cx = p.width / 2.0, cy = p.height / 2.0, ncx = nw / 2.0, ncy = nh / 2.0;
    // Walks the target and looks up the source, so no holes appear. Each pixel takes the one
    // source pixel its centre falls in, without blending.
    for (int y = 0; y < nh; ++y)
        for (int x = 0; x < nw; ++x) {
            // Inverse turn of the pixel centre (screen y downwards: clockwise).
            double dx = x + 0.5 - ncx, dy = y + 0.5 - ncy;
            double sx = dx * c + dy * s + cx, sy = -dx * s + dy * c + cy;
            int ix = int(std::floor(sx)), iy = int(std::floor(sy));
            if (ix >= 0 && iy >= 0 && ix < p.width && iy < p.height)
                std::memcpy(out.Row(y) + x * 3, p.Row(iy) + ix * 3, 3);
        }
    p = std::move(out);
    return true;
}

bool Crop(Picture& p, const RECT& r)
{
    // The rectangle is first cut to the picture: (-10, 20, 50, 200) on 100 x 80 leaves 50 x 60
    // pixels. If nothing is left the picture stays as it was.
    RECT c = {std::max<LONG>(r.left, 0), std::max<LONG>(r.top, 0),
              std::min<LONG>(r.right, p.width), std::min<LONG>(r.bottom, p.height)};
    if (c.right <= c.left || c.bottom <= c.top) return false;
    Picture out;
    if (!out.Create(c.right - c.left, c.bottom - c.top, p.bits)) return false;
    out.palette = p.palette;
    out.xdpi = p.xdpi; out.ydpi = p.ydpi;
    for (int y = 0; y < out.height; ++y)
        for (int x = 0; x < out.width; ++x) {
            int sx = x + c.left, sy = y + c.top;
            if (p.bits == 24)
                std::memcpy(out.Row(y) + x * 3, p.Row(sy) + sx * 3, 3);
            else if (p.bits == 8)
                out.Row(y)[x] = p.Row(sy)[sx];
            else if ((p.Row(sy)[sx >> 3] >> (7 - (sx & 7))) & 1)
                out.Row(y)[x >> 3] |= BYTE(0x80 >> (x & 7));
        }
    p = std::move(out);
    return true;
}
