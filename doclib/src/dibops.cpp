// CDIB image operations: resampling, smoothing, tone mapping and
// enhancement, cutting and pasting, mirroring and turning, colour changes.
#include "DIB.h"

#include <quirekit.h>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>
#include <new>
#include <vector>

#include <emmintrin.h>

namespace {

int AbsHeight(const BITMAPINFOHEADER* h)
{
    return h->biHeight < 0 ? -h->biHeight : h->biHeight;
}

size_t StrideOf(int width, int bpp)
{
    return (size_t)((((int64_t)width * bpp + 31) / 32) * 4);
}

inline int Luminance(const BYTE* p)
{
    return (p[2] + 2 * p[1] + p[0] + 2) >> 2;
}

// Re-lights a blue, green, red pixel to luminance t, keeping its colour
// differences as far as the headroom allows.
inline void Relight(BYTE* p, int t)
{
    if (t >= 255) {
        p[0] = p[1] = p[2] = 255;
        return;
    }
    if (t <= 0) {
        p[0] = p[1] = p[2] = 0;
        return;
    }
    int g = p[1];
    int dr = p[2] - g, db = p[0] - g;
    int m = dr > db ? dr : db;
    int span = (m >= 1 ? 4 * m : 0) - db - dr;
    int limit = 4 * (255 - t);
    if (limit < span) {
        dr = (limit * dr + span / 2) / span;
        db = (limit * db + span / 2) / span;
    }
    int g2 = (4 * t - db - dr + 2) >> 2;
    int b2 = db + g2, r2 = dr + g2;
    p[0] = (BYTE)(b2 < 0 ? 0 : b2 > 255 ? 255 : b2);
    p[1] = (BYTE)(g2 < 0 ? 0 : g2 > 255 ? 255 : g2);
    p[2] = (BYTE)(r2 < 0 ? 0 : r2 > 255 ? 255 : r2);
}

struct EnhanceTables {
    int T[511];        // index v + 255
    int C[256];
};

void BuildTables(EnhanceTables& t, bool print)
{
    int lo = print ? 15 : 2, hi = print ? 90 : 32;
    double up = print ? 3.0 : 4.0;
    for (int v = 0; v <= 255; ++v) {
        double s = std::min(v, lo) - std::min(v, hi);
        t.T[255 + v] = (int)std::floor(up * s + 0.5);
        if (v > 0)
            t.T[255 - v] = -(int)std::floor(1.5 * s + 0.5);
        double q = (v - 127.5) / 127.5;
        t.C[v] = (int)std::floor(((1 - q * q) * 0.5 + 1) * 1024 + 0.5);
    }
}

// The 2-D smoothing kernel in 16-bit fixed point.
struct Kernel {
    int n = 1, h = 0;
    int W[9][9] = {};
};

Kernel MakeKernel(double sigma)
{
    Kernel k;
    int n = 2 * (int)(3 * sigma + 0.5) + 1;
    int alt = 2 * (int)std::ceil(2 * sigma) + 1;
    if (alt > n)
        n = alt;
    if (n > 9)
        n = 9;
    if (n < 1)
        n = 1;
    k.n = n;
    k.h = n / 2;
    double w[9][9], sum = 0;
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j) {
            double d = (double)((i - k.h) * (i - k.h) + (j - k.h) * (j - k.h));
            w[i][j] = std::exp(-d / (2 * sigma * sigma));
            sum += w[i][j];
        }
    for (int i = 0; i < n; ++i)
        for (int j = 0; j < n; ++j)
            k.W[i][j] = (int)((double)(int)(w[i][j] * 65536) / sum);
    return k;
}

} // namespace

// ---------------------------------------------------------------------------
// Shared conventions

BOOL CDIB::IsEightBitsAndUp() const
{
    return m_lpBMIH && m_lpBits && m_lpBMIH->biBitCount >= 8;
}

BOOL CDIB::IsUncompressed() const
{
    if (!m_lpBMIH)
        return FALSE;
    int bpp = m_lpBMIH->biBitCount;
    DWORD c = m_lpBMIH->biCompression;
    return bpp == 24 || c == BI_RGB || ((bpp == 16 || bpp == 32) && c == BI_BITFIELDS);
}

BYTE* CDIB::NewBlockLike(int width, int height) const
{
    int bpp = m_lpBMIH->biBitCount;
    int h = height < 0 ? -height : height;
    uint64_t image = (uint64_t)StrideOf(width, bpp) * (uint64_t)h;
    if (width <= 0 || h <= 0 || image > KIT_MAX_IMAGE_BYTES)
        return NULL;
    BYTE* block = new (std::nothrow) BYTE[40 + m_nColorSize + (size_t)image];
    if (!block)
        return NULL;
    std::memcpy(block, m_lpBlock, 40);
    std::memcpy(block + 40, m_lpBlock + m_lpBMIH->biSize, m_nColorSize);
    BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(block);
    bih->biSize = 40;
    bih->biWidth = width;
    bih->biHeight = height;
    bih->biSizeImage = (DWORD)image;
    // Row padding is zero, so what is saved or handed on is deterministic.
    size_t stride = StrideOf(width, bpp), used = (size_t)CDIB::BytesPerLine(width, bpp);
    if (stride > used) {
        BYTE* rows = block + 40 + m_nColorSize;
        for (int y = 0; y < h; ++y)
            std::memset(rows + (size_t)y * stride + used, 0, stride - used);
    }
    return block;
}

BOOL CDIB::ToStoredRect(const RECT& in, int units, RECT& out) const
{
    if (!m_lpBMIH || !m_lpBits)
        return FALSE;
    RECT r = in;
    if (units) {
        int xd = (int)GetXRes(), yd = (int)GetYRes();
        r.left = MulDiv(in.left, xd, 1440);
        r.right = MulDiv(in.right, xd, 1440);
        r.top = MulDiv(in.top, yd, 1440);
        r.bottom = MulDiv(in.bottom, yd, 1440);
    }
    int H = AbsHeight(m_lpBMIH);
    if (m_lpBMIH->biHeight > 0) {
        LONG top = r.top;
        r.top = H - r.bottom;
        r.bottom = H - top;
    }
    RECT all = {0, 0, m_lpBMIH->biWidth, H};
    return IntersectRect(&out, &r, &all);
}

// ---------------------------------------------------------------------------
// Resampling and smoothing

BOOL CDIB::ScaleImage(UINT xdpi, UINT ydpi)
{
    if (!IsEightBitsAndUp() || !IsUncompressed())
        return FALSE;
    UINT xres = GetXRes(), yres = GetYRes();
    if (xres == 0 || yres == 0 || xdpi == 0 || ydpi == 0)
        return FALSE;              // no resolution to scale from or to
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    double hd = (double)H * ydpi / yres + 0.5, wd = (double)W * xdpi / xres + 0.5;
    if (hd < 1 || wd < 1 || hd > KIT_MAX_DIMENSION || wd > KIT_MAX_DIMENSION)
        return FALSE;
    const int H2 = (int)hd, W2 = (int)wd;
    BYTE* block = NewBlockLike(W2, m_lpBMIH->biHeight < 0 ? -H2 : H2);
    if (!block)
        return FALSE;
    BITMAPINFOHEADER* bih = reinterpret_cast<BITMAPINFOHEADER*>(block);
    bih->biXPelsPerMeter = (LONG)(xdpi * 39.3696 + 0.5);
    bih->biYPelsPerMeter = (LONG)(ydpi * 39.3696 + 0.5);

    // Strong reductions smooth first. Only the smoothed pixels that the
    // resampling reads are computed: the result is the same as smoothing the
    // whole page in place, at a fraction of the work.
    const bool smooth = xdpi < xres && 0.4 * xres >= xdpi;
    Kernel kernel;
    if (smooth)
        kernel = MakeKernel((double)xres / xdpi * 0.25);

    const int bpp = m_lpBMIH->biBitCount / 8;
    const size_t sstride = (size_t)GetBytesPerLine();
    const size_t dstride = StrideOf(W2, m_lpBMIH->biBitCount);
    BYTE* dbits = block + 40 + m_nColorSize;
    // Column positions once: source column and fraction (8.8), computed wide
    // since width x 256 x target column passes 32 bits on large pages.
    std::vector<int> sx(W2), fx(W2);
    for (int x = 0; x < W2; ++x) {
        int64_t q = (int64_t)x * W * 256 / W2;
        sx[x] = (int)(q >> 8);
        fx[x] = (int)(q & 255);
    }
    for (int y = 0; y < H2; ++y) {
        int64_t p = (int64_t)y * H * 256 / H2;
        int sy = (int)(p >> 8), fy = (int)(p & 255);
        const BYTE* r0 = m_lpBits + (size_t)sy * sstride;
        const BYTE* r1 = m_lpBits + (size_t)(sy + 1 < H ? sy + 1 : H - 1) * sstride;
        BYTE* d = dbits + (size_t)y * dstride;
        if (smooth) {
            const int y0 = sy, y1 = sy + 1 < H ? sy + 1 : H - 1;
            BYTE a[4], b[4], c[4], e[4];
            auto smoothed = [&](int px, int py, BYTE* out) {
                uint32_t acc[4] = {0, 0, 0, 0};
                for (int i = 0; i < kernel.n; ++i) {
                    int yy = py + i - kernel.h;
                    yy = yy < 0 ? 0 : yy >= H ? H - 1 : yy;
                    const BYTE* row = m_lpBits + (size_t)yy * sstride;
                    for (int j = 0; j < kernel.n; ++j) {
                        int xx = px + j - kernel.h;
                        xx = xx < 0 ? 0 : xx >= W ? W - 1 : xx;
                        const BYTE* q = row + (size_t)xx * bpp;
                        uint32_t w = (uint32_t)kernel.W[i][j];
                        for (int k = 0; k < bpp; ++k)
                            acc[k] += w * q[k];
                    }
                }
                for (int k = 0; k < bpp; ++k)
                    out[k] = (BYTE)(acc[k] >> 16);
            };
            for (int x = 0; x < W2; ++x) {
                int c0 = sx[x], c1 = c0 + 1 < W ? c0 + 1 : W - 1;
                unsigned f = fx[x];
                unsigned wa = (256 - f) * (256 - fy), wb = f * (256 - fy);
                unsigned wc = (256 - f) * fy, wd2 = f * fy;
                smoothed(c0, y0, a);
                smoothed(c1, y0, b);
                smoothed(c0, y1, c);
                smoothed(c1, y1, e);
                for (int k = 0; k < bpp; ++k)
                    d[k] = (BYTE)((a[k] * wa + b[k] * wb + c[k] * wc + e[k] * wd2 + 32768) >> 16);
                d += bpp;
            }
            continue;
        }
        for (int x = 0; x < W2; ++x) {
            int c0 = sx[x], c1 = c0 + 1 < W ? c0 + 1 : W - 1;
            unsigned f = fx[x];
            unsigned wa = (256 - f) * (256 - fy), wb = f * (256 - fy);
            unsigned wc = (256 - f) * fy, wd2 = f * fy;
            const BYTE* a = r0 + (size_t)c0 * bpp;
            const BYTE* b = r0 + (size_t)c1 * bpp;
            const BYTE* c = r1 + (size_t)c0 * bpp;
            const BYTE* e = r1 + (size_t)c1 * bpp;
            for (int k = 0; k < bpp; ++k)
                d[k] = (BYTE)((a[k] * wa + b[k] * wb + c[k] * wc + e[k] * wd2 + 32768) >> 16);
            d += bpp;
        }
    }
    Install(block);
    return TRUE;
}

BOOL CDIB::SmoothImage(double sigma)
{
    if (!m_lpBMIH || !m_lpBits)
        return FALSE;
    if (!(sigma > 0) || !std::isfinite(sigma))
        return FALSE;              // a zero resolution upstream gives no sigma
    if (m_lpBMIH->biBitCount < 8 || !IsUncompressed())
        return TRUE;               // whole bytes only; nothing to smooth
    const Kernel k = MakeKernel(sigma);
    const int bpp = m_lpBMIH->biBitCount / 8;
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    const size_t stride = (size_t)GetBytesPerLine();
    const int rowBytes = W * bpp;
    const int pad = k.h * bpp;
    const int padded = rowBytes + 2 * pad;
    // A ring of n original rows, each padded with copies of its edge pixels.
    std::vector<BYTE> ring;
    std::vector<uint32_t> acc;
    try {
        ring.resize((size_t)k.n * padded);
        acc.resize(rowBytes);
    } catch (CException* e) {   // out of memory in this module
        e->Delete();
        return FALSE;
    } catch (std::exception&) {
        return FALSE;
    }
    auto load = [&](int src, int slot) {
        BYTE* d = &ring[(size_t)slot * padded];
        const BYTE* s = m_lpBits + (size_t)src * stride;
        std::memcpy(d + pad, s, rowBytes);
        for (int i = 0; i < k.h; ++i) {
            std::memcpy(d + i * bpp, s, bpp);
            std::memcpy(d + pad + rowBytes + i * bpp, s + rowBytes - bpp, bpp);
        }
    };
    auto clampRow = [&](int y) { return y < 0 ? 0 : y >= H ? H - 1 : y; };
    // slot of source row r is (r + k.h) mod n for r in -h..H-1+h (clamped content)
    for (int r = -k.h; r <= k.h - 1; ++r)
        load(clampRow(r), (r + k.h) % k.n);
    for (int y = 0; y < H; ++y) {
        int next = y + k.h;
        load(clampRow(next), (next + k.h) % k.n);
        std::fill(acc.begin(), acc.end(), 0u);
        for (int i = 0; i < k.n; ++i) {
            const BYTE* row = &ring[(size_t)((y - k.h + i + k.h) % k.n) * padded];
            for (int j = 0; j < k.n; ++j) {
                const uint32_t w = (uint32_t)k.W[i][j];
                if (!w)
                    continue;
                const BYTE* s = row + j * bpp;
                uint32_t* a = acc.data();
                for (int x = 0; x < rowBytes; ++x)
                    a[x] += w * s[x];
            }
        }
        BYTE* d = m_lpBits + (size_t)y * stride;
        for (int x = 0; x < rowBytes; ++x)
            d[x] = (BYTE)(acc[x] >> 16);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Tone mapping and enhancement

BOOL CDIB::BgRemoveImage(BYTE map[256])
{
    if (!m_lpBMIH || !m_lpBits || m_lpBMIH->biBitCount != 24 || !map)
        return FALSE;
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    const size_t stride = (size_t)GetBytesPerLine();
    for (int y = 0; y < H; ++y) {
        BYTE* p = m_lpBits + (size_t)y * stride;
        for (int x = 0; x < W; ++x, p += 3) {
            int t = map[Luminance(p)];
            if (t > 254)
                p[0] = p[1] = p[2] = (BYTE)t;
            else
                Relight(p, t);
        }
    }
    return TRUE;
}

namespace {

// Shared walk of both enhancements: three rows of tone-mapped luminance of
// the original image travel down the page; each row is rewritten once its
// neighbours' luminance is known.
//
// The new level of an inner pixel depends on two numbers only: (B, L') for
// the display form, (L', D16) for the print form. Both are looked up in a
// 256 x 256 table built per call, which folds in the weight, the clamps of d
// and of the level, and the black and white rules. Each row then goes
// through short passes that keep few values live (32-bit x86 has few
// registers): luminance of the row entering the window, new levels of the
// row being rewritten, and writing them into its pixels.
const int kPrintBias = 170;   // D16 runs from -169 to 84 (D from -2700 to 1344)

template <bool Print, bool Colour>
void BuildLevels(BYTE* level, const EnhanceTables& t)
{
    const int* T = t.T + 255;
    const int lo = Print ? -80 : -100, hi = Print ? 35 : 40;
    for (int a = 0; a < 256; ++a)
        for (int b = 0; b < 256; ++b) {
            int L, d;
            if (Print) {
                L = a;
                d = (t.C[L] * (b - kPrintBias) + 512) >> 10;
            } else {
                const int B = a;
                L = b;
                d = (T[B - L] * t.C[B] + 512) >> 10;
            }
            d = d < lo ? lo : d > hi ? hi : d;
            int v = L + d;
            v = v < 0 ? 0 : v > 255 ? 255 : v;
            if (L == 0 || (Colour && L == 255))
                v = L;
            level[(a << 8) | b] = (BYTE)v;
        }
}

inline uint32_t Load32(const BYTE* p)
{
    uint32_t v;
    std::memcpy(&v, p, 4);
    return v;
}

inline void Store32(BYTE* p, uint32_t v)
{
    std::memcpy(p, &v, 4);
}

// The row passes of the enhancements and the quarter turn use SSE2, which
// every machine the system runs on has (the rest of the library is built
// without it); the stack is realigned on entry, as callers outside may keep
// it at four bytes.
#define ROW_SSE2 __attribute__((target("sse2"), force_align_arg_pointer))

inline void PutGrey4(BYTE* p, uint32_t v)   // four grey pixels from four levels
{
    Store32(p, (v & 0xFFu) * 0x010101u | (v & 0xFF00u) << 16);
    Store32(p + 4, ((v >> 8) & 0xFFu) * 0x0101u | ((v >> 16) & 0xFFu) * 0x01010000u);
    Store32(p + 8, ((v >> 16) & 0xFFu) | (v >> 24) * 0x01010100u);
}

inline void PutLevel(BYTE* p, int v)
{
    if (p[0] == p[1] && p[1] == p[2])
        p[0] = p[1] = p[2] = (BYTE)v;   // grey: re-lighting is the level itself
    else
        Relight(p, v);
}

// Re-lights the W pixels of a 24-bit row to the levels v. Grey pixels, the
// bulk of a page, are found sixteen at a time (each byte compared with the
// next: a pixel is grey when its first two comparisons hold) and written a
// word at a time.
ROW_SSE2 void RelightRow(BYTE* __restrict p, const BYTE* __restrict v, int W)
{
    // Bits of the comparisons that matter, for the three 16-byte parts of
    // sixteen pixels: bytes 3k and 3k + 1.
    const int need0 = 0xB6DB, need1 = 0xDB6D, need2 = 0x6DB6;
    int x = 0;
    for (; x + 17 <= W; x += 16, p += 48) {   // reads one byte past the sixteen pixels
        const int m0 = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)p),
                                                        _mm_loadu_si128((const __m128i*)(p + 1))));
        const int m1 = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + 16)),
                                                        _mm_loadu_si128((const __m128i*)(p + 17))));
        const int m2 = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_loadu_si128((const __m128i*)(p + 32)),
                                                        _mm_loadu_si128((const __m128i*)(p + 33))));
        if ((m0 & need0) == need0 && (m1 & need1) == need1 && (m2 & need2) == need2) {
            for (int k = 0; k < 16; k += 4)
                PutGrey4(p + 3 * k, Load32(v + x + k));
        } else {
            for (int k = 0; k < 16; ++k)
                PutLevel(p + 3 * k, v[x + k]);
        }
    }
    for (; x < W; ++x, p += 3)
        PutLevel(p, v[x]);
}

// The passes of one row. Plain functions over restricted pointers: byte
// stores may alias anything, and would otherwise make the compiler reload
// every pointer after each store.
void LumaRow(const BYTE* __restrict p, BYTE* __restrict L, const BYTE* __restrict map, int W)
{
    for (int x = 0; x < W; ++x, p += 3)
        L[x] = map[Luminance(p)];
}

void MapRow(const BYTE* __restrict p, BYTE* __restrict L, const BYTE* __restrict map, int W)
{
    for (int x = 0; x < W; ++x)
        L[x] = map[p[x]];
}

ROW_SSE2 void DisplayLevels(const BYTE* __restrict up, const BYTE* __restrict mid,
                            const BYTE* __restrict dn, uint16_t* __restrict cs, BYTE* __restrict out,
                            const BYTE* __restrict lv, int W)
{
    // Column sums of the 1-2-1 weights first (at most 1020), then the rows'
    // sums of those (at most 4080): both fit sixteen bits.
    const __m128i zero = _mm_setzero_si128();
    int x = 0;
    for (; x + 16 <= W; x += 16) {
        const __m128i u = _mm_loadu_si128((const __m128i*)(up + x));
        const __m128i m = _mm_loadu_si128((const __m128i*)(mid + x));
        const __m128i d = _mm_loadu_si128((const __m128i*)(dn + x));
        __m128i lo = _mm_add_epi16(_mm_unpacklo_epi8(u, zero), _mm_unpacklo_epi8(d, zero));
        __m128i hi = _mm_add_epi16(_mm_unpackhi_epi8(u, zero), _mm_unpackhi_epi8(d, zero));
        const __m128i ml = _mm_unpacklo_epi8(m, zero), mh = _mm_unpackhi_epi8(m, zero);
        lo = _mm_add_epi16(lo, _mm_add_epi16(ml, ml));
        hi = _mm_add_epi16(hi, _mm_add_epi16(mh, mh));
        _mm_storeu_si128((__m128i*)(cs + x), lo);
        _mm_storeu_si128((__m128i*)(cs + x + 8), hi);
    }
    for (; x < W; ++x)
        cs[x] = (uint16_t)(up[x] + 2 * mid[x] + dn[x]);
    const __m128i eight = _mm_set1_epi16(8);
    for (x = 1; x + 8 <= W - 1; x += 8) {
        const __m128i a = _mm_loadu_si128((const __m128i*)(cs + x - 1));
        const __m128i b = _mm_loadu_si128((const __m128i*)(cs + x));
        const __m128i c = _mm_loadu_si128((const __m128i*)(cs + x + 1));
        const __m128i B = _mm_srli_epi16(_mm_add_epi16(_mm_add_epi16(a, c), _mm_add_epi16(_mm_add_epi16(b, b), eight)), 4);
        const __m128i L = _mm_unpacklo_epi8(_mm_loadl_epi64((const __m128i*)(mid + x)), zero);
        const __m128i I = _mm_or_si128(_mm_slli_epi16(B, 8), L);
        out[x] = lv[_mm_extract_epi16(I, 0)];
        out[x + 1] = lv[_mm_extract_epi16(I, 1)];
        out[x + 2] = lv[_mm_extract_epi16(I, 2)];
        out[x + 3] = lv[_mm_extract_epi16(I, 3)];
        out[x + 4] = lv[_mm_extract_epi16(I, 4)];
        out[x + 5] = lv[_mm_extract_epi16(I, 5)];
        out[x + 6] = lv[_mm_extract_epi16(I, 6)];
        out[x + 7] = lv[_mm_extract_epi16(I, 7)];
    }
    for (; x < W - 1; ++x) {
        const int B = (cs[x - 1] + 2 * cs[x] + cs[x + 1] + 8) >> 4;
        out[x] = lv[(B << 8) | mid[x]];
    }
}

inline int PrintLevel(const BYTE* up, const BYTE* mid, const BYTE* dn, const int* T, const BYTE* lv, int x)
{
    const int* TL = T - mid[x];   // TL[n] = T(n - L')
    const int D = TL[up[x - 1]] + TL[up[x + 1]] + TL[dn[x - 1]] + TL[dn[x + 1]] +
                  2 * (TL[up[x]] + TL[mid[x - 1]] + TL[mid[x + 1]] + TL[dn[x]]);
    const int D16 = D > 0 ? (D + 8) >> 4 : -((8 - D) >> 4);
    return lv[(mid[x] << 8) + D16 + kPrintBias];
}

// The print T is 0 for differences up to 15 either way, so a pixel whose
// eight neighbours all lie within 15 of it keeps its level: such pixels are
// found sixteen at a time from the neighbourhood's maximum and minimum.
ROW_SSE2 void PrintLevels(const BYTE* __restrict up, const BYTE* __restrict mid, const BYTE* __restrict dn,
                          const int* __restrict T, BYTE* __restrict out, const BYTE* __restrict lv, int W)
{
    const __m128i fifteen = _mm_set1_epi8(15);
    int x = 1;
    for (; x + 16 <= W - 1; x += 16) {
        const __m128i m = _mm_loadu_si128((const __m128i*)(mid + x));
        __m128i hi = m, lo = m;
        const BYTE* rows[3] = {up + x, mid + x, dn + x};
        for (const BYTE* r : rows)
            for (int dx = -1; dx <= 1; ++dx) {
                const __m128i n = _mm_loadu_si128((const __m128i*)(r + dx));
                hi = _mm_max_epu8(hi, n);
                lo = _mm_min_epu8(lo, n);
            }
        const __m128i spread = _mm_or_si128(_mm_subs_epu8(hi, m), _mm_subs_epu8(m, lo));
        const int flat = _mm_movemask_epi8(_mm_cmpeq_epi8(_mm_max_epu8(spread, fifteen), fifteen));
        _mm_storeu_si128((__m128i*)(out + x), m);
        if (flat != 0xFFFF)
            for (int k = 0; k < 16; ++k)
                if (!(flat >> k & 1))
                    out[x + k] = (BYTE)PrintLevel(up, mid, dn, T, lv, x + k);
    }
    for (; x < W - 1; ++x)
        out[x] = (BYTE)PrintLevel(up, mid, dn, T, lv, x);
}

template <bool Print, bool Colour>
bool Enhance(BYTE* bits, int W, int H, size_t stride, const BYTE* map)
{
    if (W <= 0 || H <= 0)
        return true;
    EnhanceTables t;
    BuildTables(t, Print);
    std::vector<BYTE> level, buf;
    std::vector<uint16_t> sums;
    try {
        level.resize(256 * 256);
        buf.resize(4 * (size_t)W);
        if (!Print)
            sums.resize(W);
    } catch (CException* e) {   // out of memory in this module
        e->Delete();
        return false;
    } catch (std::exception&) {
        return false;
    }
    BuildLevels<Print, Colour>(level.data(), t);
    const BYTE* lv = level.data();
    const int* T = t.T + 255;
    BYTE* rows[3] = {buf.data(), buf.data() + W, buf.data() + 2 * (size_t)W};
    BYTE* out = buf.data() + 3 * (size_t)W;   // new levels of the row being rewritten
    uint16_t* cs = sums.data();
    auto fill = [=](int y, BYTE* L) {
        if (Colour)
            LumaRow(bits + (size_t)y * stride, L, map, W);
        else
            MapRow(bits + (size_t)y * stride, L, map, W);
    };
    fill(0, rows[1]);
    if (H > 1)
        fill(1, rows[2]);
    for (int y = 0; y < H; ++y) {
        const BYTE* mid = rows[1];
        // Border pixels keep their tone-mapped level.
        out[0] = mid[0];
        out[W - 1] = mid[W - 1];
        if (y == 0 || y == H - 1 || W < 3)
            std::memcpy(out, mid, W);
        else if (!Print)
            DisplayLevels(rows[0], mid, rows[2], cs, out, lv, W);
        else
            PrintLevels(rows[0], mid, rows[2], T, out, lv, W);
        BYTE* p = bits + (size_t)y * stride;
        if (Colour)
            RelightRow(p, out, W);
        else
            std::memcpy(p, out, W);
        // Rotate the rows: the next row's lower neighbour comes from the
        // original image, two rows below this one, not yet rewritten.
        BYTE* old = rows[0];
        rows[0] = rows[1];
        rows[1] = rows[2];
        rows[2] = old;
        if (y + 2 < H)
            fill(y + 2, rows[2]);
    }
    return true;
}

// Both enhancements take mode 1 on 24-bit and mode 0 on uncompressed 8-bit
// bitmaps; anything else is refused.
template <bool Print>
BOOL EnhanceChecked(LPBITMAPINFOHEADER bmih, BYTE* bits, size_t stride, BOOL uncompressed,
                    int mode, BYTE map[256])
{
    if (!bmih || !bits || !map)
        return FALSE;
    int bpp = bmih->biBitCount;
    const int W = bmih->biWidth, H = AbsHeight(bmih);
    if (mode == 1 && bpp == 24)
        return Enhance<Print, true>(bits, W, H, stride, map);
    if (mode == 0 && bpp == 8 && uncompressed)
        return Enhance<Print, false>(bits, W, H, stride, map);
    return FALSE;
}

} // namespace

BOOL CDIB::EnhanceDispImage(int mode, BYTE map[256])
{
    return EnhanceChecked<false>(m_lpBMIH, m_lpBits, (size_t)GetBytesPerLine(),
                                 IsUncompressed(), mode, map);
}

BOOL CDIB::EnhancePrintImage(int mode, BYTE map[256])
{
    return EnhanceChecked<true>(m_lpBMIH, m_lpBits, (size_t)GetBytesPerLine(),
                                 IsUncompressed(), mode, map);
}

// ---------------------------------------------------------------------------
// Erasing, cropping, cutting out and pasting back

BOOL CDIB::CutImage(CRgn& region, int units)
{
    if (!IsEightBitsAndUp() || !IsUncompressed() || !region.GetSafeHandle())
        return FALSE;
    // The working region in pixels, top-down.
    HRGN work = CreateRectRgn(0, 0, 0, 0);
    if (!work)
        return FALSE;
    DWORD need = GetRegionData((HRGN)region.GetSafeHandle(), 0, NULL);
    std::vector<BYTE> data(need ? need : sizeof(RGNDATAHEADER));
    if (!need || !GetRegionData((HRGN)region.GetSafeHandle(), need, (RGNDATA*)data.data())) {
        DeleteObject(work);
        return FALSE;
    }
    RGNDATA* rd = reinterpret_cast<RGNDATA*>(data.data());
    RECT* rects = reinterpret_cast<RECT*>(rd->Buffer);
    std::vector<RECT> pixels(rects, rects + rd->rdh.nCount);
    if (units) {
        int xd = (int)GetXRes(), yd = (int)GetYRes();
        for (RECT& r : pixels) {
            r.left = MulDiv(r.left, xd, 1440);
            r.right = MulDiv(r.right, xd, 1440);
            r.top = MulDiv(r.top, yd, 1440);
            r.bottom = MulDiv(r.bottom, yd, 1440);
        }
    }
    DeleteObject(work);
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    const bool bottomUp = m_lpBMIH->biHeight > 0;
    const int bpp = m_lpBMIH->biBitCount / 8;
    const size_t stride = (size_t)GetBytesPerLine();
    RECT all = {0, 0, W, H};
    bool any = false;
    // Region rectangles do not overlap once converted from device data; the
    // converted ones may touch or overlap, which filling twice does not mind.
    for (const RECT& r : pixels) {
        RECT c;
        if (!IntersectRect(&c, &r, &all))
            continue;
        any = true;
        for (int y = c.top; y < c.bottom; ++y) {
            int stored = bottomUp ? H - 1 - y : y;
            std::memset(m_lpBits + (size_t)stored * stride + (size_t)c.left * bpp, 255,
                        (size_t)(c.right - c.left) * bpp);
        }
    }
    return any ? TRUE : FALSE;
}

BOOL CDIB::CropImage(RECT& rect, int units)
{
    if (!IsEightBitsAndUp() || !IsUncompressed())
        return FALSE;
    RECT s;
    if (!ToStoredRect(rect, units, s))
        return FALSE;
    const int w = s.right - s.left, h = s.bottom - s.top;
    BYTE* block = NewBlockLike(w, m_lpBMIH->biHeight < 0 ? -h : h);
    if (!block)
        return FALSE;
    const int bpp = m_lpBMIH->biBitCount / 8;
    const size_t sstride = (size_t)GetBytesPerLine(), dstride = StrideOf(w, m_lpBMIH->biBitCount);
    BYTE* d = block + 40 + m_nColorSize;
    for (int y = 0; y < h; ++y)
        std::memcpy(d + (size_t)y * dstride, m_lpBits + (size_t)(s.top + y) * sstride + (size_t)s.left * bpp,
                    (size_t)w * bpp);
    Install(block);
    return TRUE;
}

CDIB* CDIB::GetSubImage(RECT& rect, int units)
{
    if (!IsEightBitsAndUp() || !IsUncompressed())
        return NULL;
    RECT s;
    if (!ToStoredRect(rect, units, s))
        return NULL;
    const int w = s.right - s.left, h = s.bottom - s.top;
    CDIB* sub = new (std::nothrow) CDIB(w, m_lpBMIH->biHeight < 0 ? -h : h, m_lpBMIH->biBitCount);
    if (!sub)
        return NULL;
    if (!sub->m_lpBits) {
        delete sub;
        return NULL;
    }
    sub->m_lpBMIH->biXPelsPerMeter = m_lpBMIH->biXPelsPerMeter;
    sub->m_lpBMIH->biYPelsPerMeter = m_lpBMIH->biYPelsPerMeter;
    std::memcpy(sub->m_lpBlock + 40, m_lpBlock + m_lpBMIH->biSize,
                std::min(sub->m_nColorSize, m_nColorSize));
    sub->m_lpBMIH->biClrUsed = m_lpBMIH->biClrUsed;
    sub->m_lpBMIH->biClrImportant = m_lpBMIH->biClrImportant;
    sub->m_lpBMIH->biCompression = m_lpBMIH->biCompression;
    const int bpp = m_lpBMIH->biBitCount / 8;
    const size_t sstride = (size_t)GetBytesPerLine(), dstride = (size_t)sub->GetBytesPerLine();
    for (int y = 0; y < h; ++y)
        std::memcpy(sub->m_lpBits + (size_t)y * dstride,
                    m_lpBits + (size_t)(s.top + y) * sstride + (size_t)s.left * bpp, (size_t)w * bpp);
    return sub;
}

BOOL CDIB::ReplaceSubImage(RECT& rect, CDIB* source, int units)
{
    if (!IsEightBitsAndUp() || !IsUncompressed() || !source || !source->m_lpBits ||
        source->m_lpBMIH->biBitCount != m_lpBMIH->biBitCount)
        return FALSE;
    // The rectangle in stored rows, before clipping: the source's row 0 and
    // column 0 go to its first stored row and left column.
    RECT r = rect;
    if (units) {
        int xd = (int)GetXRes(), yd = (int)GetYRes();
        r.left = MulDiv(rect.left, xd, 1440);
        r.right = MulDiv(rect.right, xd, 1440);
        r.top = MulDiv(rect.top, yd, 1440);
        r.bottom = MulDiv(rect.bottom, yd, 1440);
    }
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    if (m_lpBMIH->biHeight > 0) {
        LONG top = r.top;
        r.top = H - r.bottom;
        r.bottom = H - top;
    }
    RECT all = {0, 0, W, H}, c;
    if (!IntersectRect(&c, &r, &all))
        return FALSE;
    const int bpp = m_lpBMIH->biBitCount / 8;
    const int sw = source->GetWidth(), sh = AbsHeight(source->m_lpBMIH);
    // Only where rectangle, bitmap and source all overlap.
    int x0 = c.left, x1 = std::min<LONG>(c.right, r.left + sw);
    int y0 = c.top, y1 = std::min<LONG>(c.bottom, r.top + sh);
    if (x1 <= x0 || y1 <= y0)
        return FALSE;
    const size_t dstride = (size_t)GetBytesPerLine(), sstride = (size_t)source->GetBytesPerLine();
    for (int y = y0; y < y1; ++y) {
        const BYTE* s = source->m_lpBits + (size_t)(y - r.top) * sstride + (size_t)(x0 - r.left) * bpp;
        std::memcpy(m_lpBits + (size_t)y * dstride + (size_t)x0 * bpp, s, (size_t)(x1 - x0) * bpp);
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Mirroring and turning

BOOL CDIB::HorizFlipImage()
{
    if (!m_lpBMIH || !m_lpBits)
        return TRUE;
    if (m_lpBMIH->biBitCount < 8)
        return FALSE;
    const int bpp = m_lpBMIH->biBitCount / 8;
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    const size_t stride = (size_t)GetBytesPerLine();
    for (int y = 0; y < H; ++y) {
        BYTE* a = m_lpBits + (size_t)y * stride;
        BYTE* b = a + (size_t)(W - 1) * bpp;
        if (bpp == 3) {
            for (; a < b; a += 3, b -= 3) {
                BYTE t0 = a[0], t1 = a[1], t2 = a[2];
                a[0] = b[0]; a[1] = b[1]; a[2] = b[2];
                b[0] = t0; b[1] = t1; b[2] = t2;
            }
        } else {
            for (; a < b; a += bpp, b -= bpp)
                for (int k = 0; k < bpp; ++k)
                    std::swap(a[k], b[k]);
        }
    }
    return TRUE;
}

BOOL CDIB::VertFlipImage()
{
    if (!m_lpBMIH || !m_lpBits)
        return TRUE;
    const int H = AbsHeight(m_lpBMIH);
    const size_t stride = (size_t)GetBytesPerLine();
    std::vector<BYTE> tmp;
    try {
        tmp.resize(stride);
    } catch (CException* e) {   // out of memory in this module
        e->Delete();
        return FALSE;
    } catch (std::exception&) {
        return FALSE;
    }
    for (int y = 0; y < H / 2; ++y) {
        BYTE* a = m_lpBits + (size_t)y * stride;
        BYTE* b = m_lpBits + (size_t)(H - 1 - y) * stride;
        std::memcpy(tmp.data(), a, stride);
        std::memcpy(a, b, stride);
        std::memcpy(b, tmp.data(), stride);
    }
    return TRUE;
}

namespace {

// One run of a quarter turn: n pixels of a source column, source rows step
// apart, into consecutive pixels of a new row. 24-bit pixels go as words,
// each overlapping the next pixel's first byte, which that pixel rewrites;
// the last one goes as three bytes, so nothing past the run is touched. The
// caller lets only the source's last column read in bytes, as its word
// would reach past the rows.
template <int Bpp, bool Words>
inline void TurnRun(BYTE* __restrict d, const BYTE* __restrict p, ptrdiff_t step, int n)
{
    if (Bpp == 3 && Words) {
        for (int i = 1; i < n; ++i, d += 3, p += step)
            Store32(d, Load32(p));
        d[0] = p[0];
        d[1] = p[1];
        d[2] = p[2];
    } else {
        for (int i = 0; i < n; ++i, d += Bpp, p += step)
            std::memcpy(d, p, Bpp);
    }
}

// Four source columns at once for 24-bit pixels: one 16-byte read of each
// source row feeds four new rows (rows apart by rstep). The read reaches
// past the four pixels, so the caller keeps it off the source's last two
// pixels; the last pixel of each new row goes in bytes, as in TurnRun.
ROW_SSE2 void TurnRun4(BYTE* __restrict d, ptrdiff_t rstep, const BYTE* __restrict p, ptrdiff_t step,
                       int n, bool lastColumn)
{
    const int nw = lastColumn ? n - 1 : n;
    BYTE* d1 = d + rstep;
    BYTE* d2 = d1 + rstep;
    BYTE* d3 = d2 + rstep;
    int i = 0;
    for (; i < nw; ++i, p += step) {
        const __m128i v = _mm_loadu_si128((const __m128i*)p);
        Store32(d + 3 * i, (uint32_t)_mm_cvtsi128_si32(v));
        Store32(d1 + 3 * i, (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(v, 3)));
        Store32(d2 + 3 * i, (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(v, 6)));
        Store32(d3 + 3 * i, (uint32_t)_mm_cvtsi128_si32(_mm_srli_si128(v, 9)));
    }
    if (i < n) {
        std::memcpy(d + 3 * i, p, 3);
        std::memcpy(d1 + 3 * i, p + 3, 3);
        std::memcpy(d2 + 3 * i, p + 6, 3);
        std::memcpy(d3 + 3 * i, p + 9, 3);
    }
}

template <int Bpp>
void Turn(BYTE* dbits, size_t dstride, const BYTE* sbits, size_t sstride, int W, int H, int direction,
          int mirror)
{
    // New column c takes source row c, or row H - 1 - c when exactly one of
    // direction and mirror is set; source column t becomes new row W - 1 - t
    // (direction 0) or t. In blocks of 512 source rows by 64 columns: each
    // new row gets a long run written in one go (partly written cache lines
    // cost a read each), and the source lines a block reads stay in the
    // second-level cache until its last column is done.
    const bool reversed = (direction != 0) != (mirror != 0);
    const ptrdiff_t step = reversed ? -(ptrdiff_t)sstride : (ptrdiff_t)sstride;
    const int cblock = 512, tblock = 64;
    for (int c0 = 0; c0 < H; c0 += cblock) {
        const int n = std::min(H - c0, cblock);
        const BYTE* first = sbits + (size_t)(reversed ? H - 1 - c0 : c0) * sstride;
        for (int t0 = 0; t0 < W; t0 += tblock) {
            const int t1 = std::min(W, t0 + tblock);
            int t = t0;
            if (Bpp == 3) {
                const ptrdiff_t rstep = direction ? (ptrdiff_t)dstride : -(ptrdiff_t)dstride;
                for (; t + 4 <= t1 && t + 6 <= W; t += 4)
                    TurnRun4(dbits + (size_t)(direction ? t : W - 1 - t) * dstride + (size_t)c0 * 3, rstep,
                             first + (size_t)t * 3, step, n, c0 + n == H);
            }
            for (; t < t1; ++t) {
                BYTE* d = dbits + (size_t)(direction ? t : W - 1 - t) * dstride + (size_t)c0 * Bpp;
                const BYTE* p = first + (size_t)t * Bpp;
                if (t + 1 < W)
                    TurnRun<Bpp, true>(d, p, step, n);
                else
                    TurnRun<Bpp, false>(d, p, step, n);
            }
        }
    }
}

} // namespace

BOOL CDIB::Rotate90Image(int direction, int mirror)
{
    if (!IsEightBitsAndUp() || !IsUncompressed())
        return FALSE;
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    BYTE* block = NewBlockLike(H, m_lpBMIH->biHeight < 0 ? -W : W);
    if (!block)
        return FALSE;
    const int bpp = m_lpBMIH->biBitCount / 8;
    const size_t sstride = (size_t)GetBytesPerLine();
    const size_t dstride = StrideOf(H, m_lpBMIH->biBitCount);
    BYTE* dbits = block + 40 + m_nColorSize;
    switch (bpp) {
    case 1: Turn<1>(dbits, dstride, m_lpBits, sstride, W, H, direction, mirror); break;
    case 2: Turn<2>(dbits, dstride, m_lpBits, sstride, W, H, direction, mirror); break;
    case 3: Turn<3>(dbits, dstride, m_lpBits, sstride, W, H, direction, mirror); break;
    default: Turn<4>(dbits, dstride, m_lpBits, sstride, W, H, direction, mirror); break;
    }
    Install(block);
    return TRUE;
}

BOOL CDIB::Rotate180Image()
{
    if (!m_lpBMIH || !m_lpBits)
        return TRUE;
    const int W = m_lpBMIH->biWidth, H = AbsHeight(m_lpBMIH);
    const int bits = m_lpBMIH->biBitCount;
    const size_t stride = (size_t)GetBytesPerLine();
    if (bits < 8) {
        // Sub-byte pixels: turn through the flip of rows and of each row's pixels.
        const int per = 8 / bits, mask = (1 << bits) - 1;
        auto get = [&](const BYTE* row, int x) { return (row[x / per] >> (8 - bits - (x % per) * bits)) & mask; };
        auto set = [&](BYTE* row, int x, int v) {
            int sh = 8 - bits - (x % per) * bits;
            row[x / per] = (BYTE)((row[x / per] & ~(mask << sh)) | (v << sh));
        };
        std::vector<BYTE> tmp(stride);
        for (int y = 0; y < H; ++y) {
            BYTE* row = m_lpBits + (size_t)y * stride;
            std::memcpy(tmp.data(), row, stride);
            for (int x = 0; x < W; ++x)
                set(row, x, get(tmp.data(), W - 1 - x));
        }
        return VertFlipImage();
    }
    const int bpp = bits / 8;
    auto reverseInto = [&](BYTE* dst, const BYTE* src) {
        const BYTE* s = src + (size_t)(W - 1) * bpp;
        for (int x = 0; x < W; ++x, dst += bpp, s -= bpp)
            for (int k = 0; k < bpp; ++k)
                dst[k] = s[k];
    };
    std::vector<BYTE> a(stride), b(stride);
    for (int y = 0; y < H / 2; ++y) {
        BYTE* r0 = m_lpBits + (size_t)y * stride;
        BYTE* r1 = m_lpBits + (size_t)(H - 1 - y) * stride;
        std::memcpy(a.data(), r0, stride);
        std::memcpy(b.data(), r1, stride);
        reverseInto(r0, b.data());
        reverseInto(r1, a.data());
    }
    if (H & 1) {
        BYTE* r = m_lpBits + (size_t)(H / 2) * stride;
        std::memcpy(a.data(), r, stride);
        reverseInto(r, a.data());
    }
    return TRUE;
}

// ---------------------------------------------------------------------------
// Colour changes through the kit. The kit works on the bitmap's own rows
// (a kit bitmap over them, no copy); a palette change goes back into the
// colour table.

namespace {

struct KitView {
    KITBITMAP kb;
    bool ok = false;
    CDIB* dib;
    explicit KitView(CDIB* d) : dib(d)
    {
        std::memset(&kb, 0, sizeof(kb));
        BITMAPINFOHEADER* h = d->m_lpBMIH;
        if (!h || !d->m_lpBits)
            return;
        int bpp = h->biBitCount;
        if (bpp == 16 || bpp == 32) {
            // The kit's own layouts only: 5-5-5 and 8-8-8.
            const DWORD* m = reinterpret_cast<const DWORD*>(d->m_lpBlock + h->biSize);
            bool std16 = h->biCompression == BI_RGB || (m[0] == 0x7C00 && m[1] == 0x3E0 && m[2] == 0x1F);
            bool std32 = h->biCompression == BI_RGB || (m[0] == 0xFF0000 && m[1] == 0xFF00 && m[2] == 0xFF);
            if ((bpp == 16 && !std16) || (bpp == 32 && !std32))
                return;
        } else if (h->biCompression != BI_RGB) {
            return;
        }
        int H = h->biHeight < 0 ? -h->biHeight : h->biHeight;
        RGBQUAD* pal = bpp <= 8 ? reinterpret_cast<RGBQUAD*>(d->m_lpBlock + h->biSize) : NULL;
        ok = KitCreateBitmap(&kb, KIT_MEMORY_CONVENTIONAL, h->biWidth, H, bpp, KIT_ORDER_BGR, pal,
                             h->biHeight > 0 ? KIT_ROWS_BOTTOMUP : KIT_ROWS_TOPDOWN, d->m_lpBits,
                             h->biSizeImage) == KIT_SUCCESS;
    }
    void Commit()
    {
        if (ok && kb.BitsPerPixel <= 8)
            std::memcpy(dib->m_lpBlock + dib->m_lpBMIH->biSize, kb.Palette,
                        sizeof(RGBQUAD) << kb.BitsPerPixel);
    }
    ~KitView()
    {
        if (ok)
            KitFreeBitmap(&kb);   // the rows are the bitmap's own: not freed
    }
};

void ChannelLine(int v, double& s, double& o)
{
    if (v < 128) {
        s = v / 127.5;
        o = 0;
    } else if (v > 128) {
        s = 1 + (128 - v) / 127.5;
        o = 2.0 * v - 256;
    } else {
        s = 1;
        o = 0;
    }
}

} // namespace

BOOL CDIB::AdjustColorsImage(COLORREF after, COLORREF before)
{
    if (after == before)
        return TRUE;
    KitView view(this);
    if (!view.ok)
        return FALSE;
    static const int channels[3] = {KIT_CHANNEL_RED, KIT_CHANNEL_GREEN, KIT_CHANNEL_BLUE};
    bool applied = false;
    for (int c = 0; c < 3; ++c) {
        int a = (after >> (8 * c)) & 255, b = (before >> (8 * c)) & 255;
        if (a == b)
            continue;
        double sa, oa, sb, ob;
        ChannelLine(a, sa, oa);
        ChannelLine(b, sb, ob);
        if (sb == 0)
            continue;
        double k = sa / sb;
        double c0 = oa - (double)(int)(k * ob);
        BYTE map[256];
        for (int i = 0; i < 256; ++i) {
            int v = (int)(k * i + c0);
            map[i] = (BYTE)(v < 0 ? 0 : v > 255 ? 255 : v);
        }
        if (KitChannelMap(&view.kb, map, channels[c]) == KIT_SUCCESS)
            applied = true;
    }
    if (!applied)
        return FALSE;
    view.Commit();
    return TRUE;
}

namespace {

int KitAmount(int after, int before)
{
    return after > before ? MulDiv(after - before, 1000, 100 - before)
                          : MulDiv(after - before, 1000, before + 100);
}

} // namespace

BOOL CDIB::BrightnessImage(int after, int before)
{
    if (after == before)
        return TRUE;
    if (before == 100 || before == -100)
        return FALSE;
    KitView view(this);
    if (!view.ok || KitBrightness(&view.kb, KitAmount(after, before)) != KIT_SUCCESS)
        return FALSE;
    view.Commit();
    return TRUE;
}

BOOL CDIB::ContrastImage(int after, int before)
{
    if (after == before)
        return TRUE;
    if (before == 100 || before == -100)
        return FALSE;
    KitView view(this);
    if (!view.ok || KitContrast(&view.kb, KitAmount(after, before)) != KIT_SUCCESS)
        return FALSE;
    view.Commit();
    return TRUE;
}
