/*
 * Checks the operations that change a CDIB picture: scaling, smoothing, the two enhancements,
 * background removal, cutting, cropping, turning and colour changes. Simple cases use small
 * bitmaps with values worked out by hand. For the enhancements, DisplayReference and
 * EnhanceReference compute the expected result again in plain arithmetic. The operations work on
 * the bitmap itself, so expected values, snapshots and copies have to be taken before the call. At
 * counts picture rows from the top, GetLine counts stored rows, and g_identity is a shared tone
 * map that leaves tones as they are.
 */
#include "DIB.h"

#include <quirekit.h>

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace {

int Rows(CDIB& d) { return d.GetHeight() < 0 ? -d.GetHeight() : d.GetHeight(); }

// The column offset is in whole bytes, so x is meaningful from 8 bits per pixel upwards.
BYTE* At(CDIB& d, int x, int y)
{
    int row = d.GetHeight() > 0 ? Rows(d) - 1 - y : y;
    return static_cast<BYTE*>(d.GetLine(row)) + x * (d.m_lpBMIH->biBitCount / 8);
}

// At 8 bits only b is used, as the palette index, and g and r are ignored. Row padding and the
// fourth byte of 32-bit pixels stay as they were.
void Fill(CDIB& d, BYTE b, BYTE g, BYTE r)
{
    for (int y = 0; y < Rows(d); ++y)
        for (int x = 0; x < d.GetWidth(); ++x) {
            BYTE* p = At(d, x, y);
            p[0] = b;
            if (d.m_lpBMIH->biBitCount >= 24) {
                p[1] = g;
                p[2] = r;
            }
        }
}

// Fills the padding as well, which lets the flip test notice when padding is moved along with the
// pixels.
void Pattern(CDIB& d)
{
    for (int y = 0; y < Rows(d); ++y) {
        BYTE* row = static_cast<BYTE*>(d.GetLine(y));
        for (int i = 0; i < d.GetBytesPerLine(); ++i)
            row[i] = (BYTE)(y * 37 + i * 11);
    }
}

// Takes header, colour area, rows and padding in one piece. This relies on the block being
// contiguous and on biSizeImage holding the real size of the rows.
std::vector<BYTE> Snapshot(CDIB& d)
{
    return std::vector<BYTE>(d.m_lpBlock, d.m_lpBits + d.m_lpBMIH->biSizeImage);
}

// Header, colour area and the used bytes of every row.
std::vector<BYTE> Pixels(CDIB& d)
{
    // Padding is left out, unlike in Snapshot, because a quarter turn writes zeros there; a turn
    // there and back could otherwise not compare equal after Pattern.
    std::vector<BYTE> v(d.m_lpBlock, d.m_lpBits);
    int n = CDIB::BytesPerLine(d.GetWidth(), d.m_lpBMIH->biBitCount);
    for (int y = 0; y < Rows(d); ++y) {
        BYTE* r = static_cast<BYTE*>(d.GetLine(y));
        v.insert(v.end(), r, r + n);
    }
    return v;
}

// Gives each index the grey of the same number, so a pixel byte can be read directly as its tone.
void GreyPalette(CDIB& d)
{
    for (int i = 0; i < 256; ++i)
        d.m_lpBMI->bmiColors[i] = {(BYTE)i, (BYTE)i, (BYTE)i, 0};
}

BYTE g_identity[256];
struct IdentityInit {
    // Runs during static initialisation, before the tests start, so they find the map filled.
    IdentityInit() { for (int i = 0; i < 256; ++i) g_identity[i] = (BYTE)i; }
} g_identityInit;

TEST(DibScale, PageToHalfAndResolutionChecks)
{
    CDIB page(2480, 3508, 24);
    ASSERT_NE(nullptr, page.m_lpBits);
    Fill(page, 10, 20, 30);
    page.SetXRes(300);
    page.SetYRes(300);
    // Both sides scale by 150 / 300, which takes 2480 x 3508 to 1240 x 1754, and the new
    // resolution is stored with the result.
    ASSERT_TRUE(page.ScaleImage(150, 150));
    EXPECT_EQ(1240, page.GetWidth());
    EXPECT_EQ(1754, page.GetHeight());
    EXPECT_EQ(150u, page.GetXRes());
    EXPECT_EQ(150u, page.GetYRes());
    EXPECT_EQ((DWORD)page.GetBytesPerLine() * 1754, page.m_lpBMIH->biSizeImage);
    EXPECT_EQ(30, At(page, 1239, 1753)[2]);   // flat stays flat

    CDIB noRes(10, 10, 24);
    Fill(noRes, 1, 2, 3);
    auto before = Snapshot(noRes);
    // The scale factor is target over stored resolution, so a stored resolution of 0 gives nothing
    // to work with.
    EXPECT_FALSE(noRes.ScaleImage(150, 150));   // resolution 0
    noRes.SetXRes(300);
    noRes.SetYRes(300);
    EXPECT_FALSE(noRes.ScaleImage(0, 150));
    EXPECT_EQ(10, noRes.GetWidth());
    CDIB mono(16, 16, 1);
    mono.SetXRes(300);
    mono.SetYRes(300);
    EXPECT_FALSE(mono.ScaleImage(150, 150));
    EXPECT_FALSE(noRes.SmoothImage(0.0));
}

TEST(DibScale, LargePageKeepsItsLastRows)
{
    // A4 at 600 dpi: target row x height x 256 passes 32 bits.
    CDIB page(4960, 7016, 8);
    ASSERT_NE(nullptr, page.m_lpBits);
    std::memset(page.m_lpBits, 0, page.m_lpBMIH->biSizeImage);
    // Only the last 16 stored rows are light, and they become target rows 3500 to 3507. For row
    // 3507 the product is 3507 x 7016 x 256 = 6,298,908,672. Cut to 32 bits, rows from 2392 on
    // would be taken from near the start of the page, and row 3507 would come out dark.
    for (int y = 7000; y < 7016; ++y)
        std::memset(page.GetLine(y), 200, 4960);
    page.SetXRes(600);
    page.SetYRes(600);
    ASSERT_TRUE(page.ScaleImage(300, 300));
    ASSERT_EQ(3508, page.GetHeight());
    EXPECT_EQ(200, static_cast<BYTE*>(page.GetLine(3507))[100]);
    EXPECT_EQ(0, static_cast<BYTE*>(page.GetLine(3400))[100]);
}

TEST(DibScale, SmoothingBeforeStrongReduction)
{
    // 96 dpi from 300: 0.4 x 300 >= 96, so the page is smoothed first. A
    // lone dark pixel exactly under a sample point would otherwise come
    // through black; smoothed, it is a light grey.
    CDIB a(300, 300, 24);
    Fill(a, 255, 255, 255);
    At(a, 150, 150)[0] = At(a, 150, 150)[1] = At(a, 150, 150)[2] = 0;
    a.SetXRes(300);
    a.SetYRes(300);
    ASSERT_TRUE(a.ScaleImage(96, 96));
    EXPECT_EQ(96, a.GetWidth());
    int darkest = 255;
    // The dark pixel lands near target position 150 x 96 / 300 = 48, so a window of 8 x 8 around
    // it is searched rather than one exact place.
    for (int y = 44; y < 52; ++y)
        for (int x = 44; x < 52; ++x)
            darkest = std::min<int>(darkest, At(a, x, y)[1]);
    EXPECT_GT(darkest, 150);
    // The upper bound makes sure the pixel is softened and has not vanished altogether.
    EXPECT_LT(darkest, 235);

    // Where a sample falls exactly on a source pixel, it is that pixel of
    // the smoothed page (sigma 300 / 96 x 0.25).
    CDIB b(300, 300, 24), c(300, 300, 24);
    Pattern(b);
    // A 24-bit bitmap has no colour area, so header plus rows is the whole block. The copy is made
    // before the resolution is set; smoothing c does not need one.
    std::memcpy(c.m_lpBlock, b.m_lpBlock, 40 + b.m_lpBMIH->biSizeImage);
    b.SetXRes(300);
    b.SetYRes(300);
    ASSERT_TRUE(b.ScaleImage(96, 96));
    ASSERT_TRUE(c.SmoothImage(300.0 / 96 * 0.25));
    // Target 48 samples source position 48 x 300 / 96 = 150 with no fraction in either direction,
    // so no neighbour is blended in and the three bytes must match exactly.
    EXPECT_EQ(0, std::memcmp(static_cast<BYTE*>(b.GetLine(48)) + 48 * 3,
                             static_cast<BYTE*>(c.GetLine(150)) + 150 * 3, 3));
}

TEST(DibEnhance, FlatStaysFlatAndDarkStrokesGoBlack)
{
    // Mode 0 goes with 8-bit bitmaps and mode 1 with 24-bit ones, here and in the tests below.
    for (int mode : {0, 1}) {
        for (bool print : {false, true}) {
            CDIB d(6, 5, mode ? 24 : 8);
            if (!mode)
                GreyPalette(d);
            Fill(d, 140, 140, 140);
            // On a flat page no pixel differs from its neighbours, so nothing is added and the
            // identity map leaves 140 as it is.
            ASSERT_TRUE(print ? d.EnhancePrintImage(mode, g_identity) : d.EnhanceDispImage(mode, g_identity));
            for (int y = 0; y < 5; ++y)
                for (int x = 0; x < 6; ++x)
                    ASSERT_EQ(140, At(d, x, y)[0]) << mode << print << x << y;
        }
        CDIB d(5, 5, mode ? 24 : 8);
        if (!mode)
            GreyPalette(d);
        Fill(d, 255, 255, 255);
        // One dark pixel on white: the weighted mean is (12 x 255 + 4 x 60 + 8) / 16 = 206, which
        // is 146 above the pixel. The correction goes past its limit of -100, and 60 - 100 is cut
        // to 0. The white neighbour is pushed lighter and stays at 255.
        BYTE* c = At(d, 2, 2);
        c[0] = 60;
        if (mode)
            c[1] = c[2] = 60;
        ASSERT_TRUE(d.EnhanceDispImage(mode, g_identity));
        EXPECT_EQ(0, At(d, 2, 2)[0]) << mode;
        EXPECT_EQ(255, At(d, 1, 2)[0]) << mode;
    }
    // Tone map first: a map that darkens everything darkens a flat page.
    BYTE half[256];
    for (int i = 0; i < 256; ++i)
        half[i] = (BYTE)(i / 2);
    CDIB g(4, 4, 8);
    Fill(g, 200, 0, 0);
    ASSERT_TRUE(g.EnhanceDispImage(0, half));
    EXPECT_EQ(100, At(g, 1, 1)[0]);
}

// The display enhancement written out plainly, for grey pages.
int DisplayReference(const std::vector<int>& L, int W, int x, int y)
{
    // Zero up to 2, then falling to -30 at 32 and flat beyond. Small differences, such as paper
    // grain, thus cause no change, and large ones have a bounded effect.
    auto s = [](int v) { return std::min(v, 2) - std::min(v, 32); };
    // A positive k means the pixel is darker than its surroundings, and the result darkens it; a
    // negative k lightens it less strongly. T(10) = 4 x (2 - 10) = -32, while T(-10) = 12.
    auto T = [&](int k) {
        return k >= 0 ? (int)std::floor(4.0 * s(k) + 0.5) : -(int)std::floor(1.5 * s(-k) + 0.5);
    };
    // A gain in units of 1/1024, strongest for middle tones: about 1536, or 1.5, near 127, and
    // 1024, or 1.0, at 0 and 255.
    auto C = [](int v) {
        double q = (v - 127.5) / 127.5;
        return (int)std::floor(((1 - q * q) * 0.5 + 1) * 1024 + 0.5);
    };
    // Reads all around the pixel without a range check, so x and y must not lie on the border.
    auto at = [&](int dx, int dy) { return L[(y + dy) * W + x + dx]; };
    int c = at(0, 0);
    // The mean B cannot be below 0, so a black pixel could only be darkened further and the result
    // is 0 in any case.
    if (c == 0)
        return 0;
    // The weights add up to 16, so adding 8 before the shift rounds the mean to the nearest value.
    int B = (at(-1, -1) + 2 * at(0, -1) + at(1, -1) + 2 * at(-1, 0) + 4 * c + 2 * at(1, 0) +
             at(-1, 1) + 2 * at(0, 1) + at(1, 1) + 8) >> 4;
    int d = (T(B - c) * C(B) + 512) >> 10;
    // A pixel may be darkened by up to 100 but lightened by no more than 40.
    d = std::max(-100, std::min(40, d));
    return std::max(0, std::min(255, c + d));
}

TEST(DibEnhance, GreyDisplayMatchesTheFormula)
{
    const int W = 23, H = 9;
    CDIB d(W, H, 8);
    GreyPalette(d);
    std::vector<int> L(W * H);
    // A fixed seed makes the same page on each run, so a failure can be repeated.
    unsigned seed = 7;
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            seed = seed * 1103515245u + 12345u;
            // Roughly two thirds of the pixels are paper tones from 200 to 239, the rest ink from
            // 0 to 119.
            int v = (seed >> 16) % 3 ? 200 + (int)((seed >> 8) % 40) : (int)((seed >> 8) % 120);
            At(d, x, y)[0] = (BYTE)v;
            L[y * W + x] = v;
        }
    ASSERT_TRUE(d.EnhanceDispImage(0, g_identity));
    for (int y = 0; y < H; ++y)
        for (int x = 0; x < W; ++x) {
            bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
            // Border pixels lack a full set of neighbours and keep their mapped tone, which is the
            // original value under the identity map.
            int want = border ? L[y * W + x] : DisplayReference(L, W, x, y);
            ASSERT_EQ(want, At(d, x, y)[0]) << x << "," << y;
        }
}

// Both enhancements in both modes written out plainly, pixel by pixel, on
// stored rows (the neighbourhood is the same either way up).
struct EnhanceReference {
    // Picks the print constants and the print way of comparing neighbours when true, those of the
    // display when false.
    bool print;
    int T(int k) const
    {
        // Print ignores differences up to 15 and levels off at 90, display uses 2 and 32. The
        // strongest darkening is 3 x (15 - 90) = -225 for print and 4 x (2 - 32) = -120 for
        // display.
        int lo = print ? 15 : 2, hi = print ? 90 : 32;
        auto s = [&](int v) { return std::min(v, lo) - std::min(v, hi); };
        return k >= 0 ? (int)std::floor((print ? 3.0 : 4.0) * s(k) + 0.5)
                      : -(int)std::floor(1.5 * s(-k) + 0.5);
    }
    static int C(int v)
    {
        double q = (v - 127.5) / 127.5;
        return (int)std::floor(((1 - q * q) * 0.5 + 1) * 1024 + 0.5);
    }
    // Moves a blue, green, red pixel to luminance t while keeping the differences of red and blue
    // from green. At the two ends there is no room for colour, so the pixel becomes plain white or
    // black.
    static void Relight(BYTE* p, int t)
    {
        if (t >= 255 || t <= 0) {
            p[0] = p[1] = p[2] = (BYTE)(t > 0 ? 255 : 0);
            return;
        }
        int dr = p[2] - p[1], db = p[0] - p[1];
        int m = std::max(dr, db);
        // Four times the distance from the luminance up to the brightest channel. It comes from 4
        // x luminance = red + 2 x green + blue, which is 4 x green + dr + db.
        int span = (m >= 1 ? 4 * m : 0) - db - dr;
        int limit = 4 * (255 - t);
        // The brightest channel would pass 255, so both differences shrink in proportion. For blue
        // 200, green 250, red 255 and t 250, dr is 5, db is -50 and span is 65 against a limit of
        // 20. The differences become 2 and -14, giving green 253, red 255 and blue 239, with
        // luminance 250 again. Span exceeds a positive limit here, so it cannot be zero as a
        // divisor.
        if (limit < span) {
            dr = (limit * dr + span / 2) / span;
            db = (limit * db + span / 2) / span;
        }
        // Solves 4t = 4g + dr + db for green, with 2 added for rounding.
        int g = (4 * t - db - dr + 2) >> 2;
        p[0] = (BYTE)std::max(0, db + g);
        p[1] = (BYTE)std::max(0, g);
        p[2] = (BYTE)std::max(0, dr + g);
    }
    // The expected used bytes of every stored row.
    std::vector<BYTE> Run(CDIB& d, const BYTE* map) const
    {
        const int W = d.GetWidth(), H = Rows(d), bpp = d.m_lpBMIH->biBitCount / 8;
        auto pixel = [&](int x, int y) { return static_cast<BYTE*>(d.GetLine(y)) + x * bpp; };
        std::vector<int> L(W * H);
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                const BYTE* p = pixel(x, y);
                // The tone map is applied to the luminance before any comparison of neighbours.
                // All tones are collected first, so each pixel is judged by the mapped source and
                // not by results already written.
                L[y * W + x] = map[bpp == 3 ? (p[2] + 2 * p[1] + p[0] + 2) >> 2 : p[0]];
            }
        std::vector<BYTE> out;
        for (int y = 0; y < H; ++y)
            for (int x = 0; x < W; ++x) {
                BYTE p[3];
                std::memcpy(p, pixel(x, y), bpp);
                const int c = L[y * W + x];
                int v = c;
                bool border = x == 0 || y == 0 || x == W - 1 || y == H - 1;
                // Leaving out 0 and 255 does not alter the outcome: no neighbour can be darker
                // than 0 or lighter than 255, so both could only be pushed further out and be cut
                // back.
                if (!border && c != 0 && !(bpp == 3 && c == 255)) {
                    auto at = [&](int dx, int dy) { return L[(y + dy) * W + x + dx]; };
                    int d;
                    if (!print) {
                        int B = (at(-1, -1) + 2 * at(0, -1) + at(1, -1) + 2 * at(-1, 0) + 4 * c +
                                 2 * at(1, 0) + at(-1, 1) + 2 * at(0, 1) + at(1, 1) + 8) >> 4;
                        d = std::max(-100, std::min(40, (T(B - c) * C(B) + 512) >> 10));
                    } else {
                        // Print passes each neighbour's difference through T on its own and then
                        // adds them up, while display compares the pixel once with a blurred mean.
                        // Direct neighbours count twice, corners once.
                        int D = 0;
                        for (int dy = -1; dy <= 1; ++dy)
                            for (int dx = -1; dx <= 1; ++dx)
                                if (dx || dy)
                                    D += (dx && dy ? 1 : 2) * T(at(dx, dy) - c);
                        // Divides by 16 and rounds both signs alike: 24 gives 2 and -24 gives -2.
                        // A plain shift of the negative sum would lean towards the darker side.
                        int D16 = D > 0 ? (D + 8) >> 4 : -((8 - D) >> 4);
                        // The gain comes from the pixel's own tone here, where display takes it
                        // from the mean, and the limits are narrower, -80 to 35.
                        d = std::max(-80, std::min(35, (C(c) * D16 + 512) >> 10));
                    }
                    v = c + d;
                }
                if (bpp == 3)
                    Relight(p, v);
                else
                    p[0] = (BYTE)std::max(0, std::min(255, v));
                out.insert(out.end(), p, p + bpp);
            }
        return out;
    }
};

TEST(DibEnhance, EveryFormMatchesTheFormulas)
{
    // Paper, ink, strong and pale colours (pale ones near white have too
    // little headroom for their colour differences), in a few sizes; every
    // other row grey only, as most of a page is. Then noisy paper alone.
    BYTE stretch[256];
    // Pushes tones outwards so that the ends are well covered: up to 30 becomes 0, 225 becomes
    // 243, and from 234 on it is 255.
    for (int i = 0; i < 256; ++i)
        stretch[i] = (BYTE)std::max(0, std::min(255, (i - 30) * 5 / 4));
    // The first size has many inner pixels and 3 x 3 has just one. The last two consist of border
    // alone, so only the tone map may act on them.
    const struct { int w, h; } sizes[] = {{41, 23}, {3, 3}, {2, 5}, {7, 1}};
    for (auto size : sizes)
        for (int mode : {0, 1})
            for (bool print : {false, true})
                for (const BYTE* map : {(const BYTE*)g_identity, (const BYTE*)stretch})
                    for (bool paper : {false, true}) {
                        CDIB d(size.w, size.h, mode ? 24 : 8);
                        if (!mode)
                            GreyPalette(d);
                        unsigned seed = 99;
                        for (int y = 0; y < size.h; ++y)
                            for (int x = 0; x < size.w; ++x) {
                                seed = seed * 1103515245u + 12345u;
                                unsigned r = seed >> 8;
                                // Odd rows draw kinds 0 to 2, which are grey; even rows also draw
                                // 3 and 4, the strong and the pale colours. Kinds 0 and 1 are
                                // paper from 225 to 254, kind 2 is ink from 0 to 89.
                                int kind = (int)(r % (y % 2 ? 3 : 5)), v = (int)((r >> 4) % 256);
                                BYTE* p = At(d, x, y);
                                BYTE g = (BYTE)(kind < 2 ? 225 + v % 30 : kind == 2 ? v % 90 : v);
                                if (paper)   // noisy paper alone: differences around the print's 15
                                    g = (BYTE)(220 + v % 25);
                                p[0] = g;
                                if (mode) {
                                    p[1] = p[2] = g;
                                    if (kind == 3 && !paper)
                                        p[0] = (BYTE)(v / 3), p[2] = (BYTE)(255 - v / 4);
                                    // Red is already at 255, so any lightening of this pixel has
                                    // to go through the shrinking of differences in Relight.
                                    if (kind == 4 && !paper)
                                        p[1] = (BYTE)(240 + v % 16), p[2] = 255, p[0] = (BYTE)(200 + v % 40);
                                }
                            }
                        // Must run before the enhancement, which overwrites the pixels the
                        // reference reads.
                        std::vector<BYTE> want = EnhanceReference{print}.Run(d, map);
                        BYTE m[256];
                        // The call gets a copy, so the shared maps stay intact for the later
                        // combinations whatever it does with the buffer.
                        std::memcpy(m, map, 256);
                        ASSERT_TRUE(print ? d.EnhancePrintImage(mode, m) : d.EnhanceDispImage(mode, m));
                        std::vector<BYTE> got;
                        for (int y = 0; y < size.h; ++y) {
                            // Stored rows without padding, in the same order in which Run puts out
                            // its result.
                            BYTE* row = static_cast<BYTE*>(d.GetLine(y));
                            got.insert(got.end(), row, row + size.w * (mode ? 3 : 1));
                        }
                        ASSERT_EQ(want, got) << size.w << "x" << size.h << " mode " << mode
                                             << (print ? " print" : " display")
                                             << (map == g_identity ? " identity" : " stretch")
                                             << (paper ? " paper" : "");
                    }
}

TEST(DibEnhance, NearlyGreyPixelsKeepTheirColour)
{
    // One channel off by one, at every place among sixteen grey pixels: the
    // pixel is re-lit with its colour difference, not written as grey.
    for (int at = 0; at < 16; ++at)
        for (int channel = 0; channel < 3; ++channel) {
            CDIB d(17, 3, 24);
            Fill(d, 200, 200, 200);
            // A red or blue of 201 leaves the luminance at (803 / 4) 200, the same as for the grey
            // around it, while a green of 201 lifts it to 201. Luminance alone therefore cannot
            // tell such a pixel from grey.
            for (int y = 0; y < 3; ++y)
                At(d, at, y)[channel] = 201;
            std::vector<BYTE> want = EnhanceReference{false}.Run(d, g_identity);
            BYTE m[256];
            std::memcpy(m, g_identity, 256);
            ASSERT_TRUE(d.EnhanceDispImage(1, m));
            std::vector<BYTE> got;
            for (int y = 0; y < 3; ++y) {
                BYTE* row = static_cast<BYTE*>(d.GetLine(y));
                got.insert(got.end(), row, row + 17 * 3);
            }
            ASSERT_EQ(want, got) << "pixel " << at << " channel " << channel;
        }
}

TEST(DibEnhance, DepthsAreChecked)
{
    // The mode has to fit the depth, and mode 2 is refused outright. Background removal refuses an
    // 8-bit bitmap.
    CDIB grey(4, 4, 8), colour(4, 4, 24), mono(8, 8, 1);
    EXPECT_FALSE(grey.EnhanceDispImage(1, g_identity));
    EXPECT_FALSE(colour.EnhanceDispImage(0, g_identity));
    EXPECT_FALSE(mono.EnhancePrintImage(0, g_identity));
    EXPECT_FALSE(colour.EnhancePrintImage(2, g_identity));
    EXPECT_FALSE(grey.BgRemoveImage(g_identity));
}

TEST(DibEnhance, BackgroundRemovalWhitensPaperKeepsHue)
{
    BYTE map[256];
    for (int i = 0; i < 256; ++i)
        map[i] = (BYTE)(i >= 230 ? 255 : i);
    CDIB d(2, 1, 24);
    // This pointer and the one to the ink are read again after the call, so the test relies on the
    // block staying where it is.
    BYTE* paper = At(d, 0, 0);
    paper[0] = paper[1] = paper[2] = 235;
    BYTE* ink = At(d, 1, 0);
    // The luminance is (200 + 2 x 100 + 50 + 2) / 4 = 113, which the map leaves alone, so the
    // channels may move by rounding only.
    ink[0] = 50, ink[1] = 100, ink[2] = 200;
    ASSERT_TRUE(d.BgRemoveImage(map));
    EXPECT_EQ(255, paper[0]);
    EXPECT_EQ(255, paper[2]);
    EXPECT_NEAR(50, ink[0], 1);
    EXPECT_NEAR(100, ink[1], 1);
    EXPECT_NEAR(200, ink[2], 1);
}

TEST(DibCut, RegionWhitensExactlyItsPixels)
{
    CDIB d(30, 30, 24);
    Fill(d, 0, 0, 0);
    CRgn r;
    // A region leaves out its right and bottom edges, so this one covers columns and rows 10 to
    // 19, which is 100 pixels.
    r.CreateRectRgn(10, 10, 20, 20);
    ASSERT_TRUE(d.CutImage(r, 0));
    int white = 0;
    for (int y = 0; y < 30; ++y)
        for (int x = 0; x < 30; ++x)
            if (At(d, x, y)[0] == 255) {
                ++white;
                EXPECT_TRUE(x >= 10 && x < 20 && y >= 10 && y < 20) << x << "," << y;
            }
    EXPECT_EQ(100, white);

    // In document units at 144 dpi: 10 pixels are 100 units.
    CDIB u(30, 30, 24);
    Fill(u, 0, 0, 0);
    u.SetXRes(144);
    u.SetYRes(144);
    CRgn ru;
    // There are 1440 units to the inch, so at 144 dpi one pixel is 10 units. The rectangle covers
    // 10 columns and 5 rows, and (9, 4) is its last pixel.
    ru.CreateRectRgn(0, 0, 100, 50);
    ASSERT_TRUE(u.CutImage(ru, 1));
    EXPECT_EQ(255, At(u, 9, 4)[0]);
    EXPECT_EQ(0, At(u, 10, 4)[0]);
    EXPECT_EQ(0, At(u, 9, 5)[0]);

    CRgn away;
    away.CreateRectRgn(40, 40, 50, 50);
    EXPECT_FALSE(d.CutImage(away, 0));
    CDIB four(8, 8, 4);
    EXPECT_FALSE(four.CutImage(r, 0));
}

TEST(DibCut, CropSubImageAndReplace)
{
    CDIB d(20, 10, 24);
    Pattern(d);
    // Right and bottom are excluded here too: 9 - 3 = 6 columns and 7 - 2 = 5 rows.
    RECT r = {3, 2, 9, 7};
    // The caller owns the new bitmap and deletes it at the end of the test.
    CDIB* sub = d.GetSubImage(r, 0);
    ASSERT_NE(nullptr, sub);
    EXPECT_EQ(6, sub->GetWidth());
    EXPECT_EQ(5, sub->GetHeight());
    EXPECT_EQ(0, std::memcmp(At(*sub, 0, 0), At(d, 3, 2), 3));
    EXPECT_EQ(0, std::memcmp(At(*sub, 5, 4), At(d, 8, 6), 3));

    // Put it back one pixel to the left; only the rectangle changes.
    auto before = Snapshot(d);
    // Covers columns 2 to 7 and rows 2 to 6, so column 8 and row 7 are the first that must stay
    // unchanged.
    RECT moved = {2, 2, 8, 7};
    ASSERT_TRUE(d.ReplaceSubImage(moved, sub, 0));
    EXPECT_EQ(0, std::memcmp(At(d, 2, 2), At(*sub, 0, 0), 3));
    // Rebuilds the picture as it was before the replacements. It also serves the final crop check,
    // whose pixel (8, 6) lies outside all rectangles written in between.
    CDIB orig(20, 10, 24);
    std::memcpy(orig.m_lpBlock, before.data(), before.size());
    EXPECT_EQ(0, std::memcmp(At(d, 8, 2), At(orig, 8, 2), 3));
    EXPECT_EQ(0, std::memcmp(At(d, 2, 7), At(orig, 2, 7), 3));

    // A source larger than the rectangle writes only the rectangle, and
    // one hanging over the bitmap's edge only what lies inside.
    CDIB big(10, 10, 24);
    Fill(big, 1, 2, 3);
    RECT small = {0, 0, 2, 2};
    ASSERT_TRUE(d.ReplaceSubImage(small, &big, 0));
    EXPECT_EQ(3, At(d, 1, 1)[2]);
    EXPECT_NE(3, At(d, 2, 1)[2]);
    EXPECT_NE(3, At(d, 1, 2)[2]);
    // Reaches past a 20 x 10 bitmap on two sides; only columns 15 to 19 and rows 5 to 9 exist to
    // be written.
    RECT edge = {15, 5, 25, 15};
    ASSERT_TRUE(d.ReplaceSubImage(edge, &big, 0));
    EXPECT_EQ(3, At(d, 19, 9)[2]);
    EXPECT_NE(3, At(d, 14, 9)[2]);

    CDIB grey(4, 4, 8);
    // Source and target must have the same depth, as no conversion takes place.
    EXPECT_FALSE(d.ReplaceSubImage(small, &grey, 0));
    RECT outside = {30, 30, 40, 40};
    EXPECT_FALSE(d.ReplaceSubImage(outside, &big, 0));
    EXPECT_EQ(nullptr, d.GetSubImage(outside, 0));
    EXPECT_FALSE(d.CropImage(outside, 0));

    ASSERT_TRUE(d.CropImage(r, 0));
    EXPECT_EQ(6, d.GetWidth());
    EXPECT_EQ(5, d.GetHeight());
    EXPECT_EQ(0, std::memcmp(At(d, 5, 4), At(orig, 8, 6), 3));
    delete sub;
}

TEST(DibTurn, QuarterAndHalfTurnsAndFlips)
{
    CDIB d(5, 3, 24);
    Pattern(d);
    d.SetXRes(300);
    d.SetYRes(200);
    // Includes the header, so comparing with it after two opposite turns also checks that size and
    // resolution are restored.
    auto orig = Pixels(d);
    BYTE topLeft[3];
    std::memcpy(topLeft, At(d, 0, 0), 3);
    ASSERT_TRUE(d.Rotate90Image(0, 0));
    EXPECT_EQ(3, d.GetWidth());
    EXPECT_EQ(5, d.GetHeight());
    EXPECT_EQ(300u, d.GetXRes());
    // Clockwise: the top-left pixel goes to the top-right corner.
    EXPECT_EQ(0, std::memcmp(At(d, 2, 0), topLeft, 3));
    ASSERT_TRUE(d.Rotate90Image(1, 0));
    EXPECT_EQ(orig, Pixels(d));

    ASSERT_TRUE(d.Rotate180Image());
    EXPECT_EQ(0, std::memcmp(At(d, 4, 2), topLeft, 3));
    ASSERT_TRUE(d.Rotate180Image());
    EXPECT_EQ(orig, Pixels(d));

    ASSERT_TRUE(d.Rotate90Image(0, 1));
    ASSERT_TRUE(d.Rotate90Image(0, 1));   // mirrored quarter turns undo each other in pairs
    ASSERT_TRUE(d.Rotate90Image(1, 0));
    ASSERT_TRUE(d.Rotate90Image(1, 0));
    ASSERT_TRUE(d.VertFlipImage());
    ASSERT_TRUE(d.HorizFlipImage());
    ASSERT_TRUE(d.Rotate180Image());
    // Four quarter turns are an even number, so width and height are back in their places.
    EXPECT_EQ(5, d.GetWidth());

    // A 10-pixel 24-bit row has a stride of 32: the padding stays.
    CDIB row(10, 1, 24);
    Pattern(row);
    // Ten 24-bit pixels use bytes 0 to 29. Pattern left 74 and 85 in the two padding bytes, which
    // would show up elsewhere if the flip reversed the whole stride.
    BYTE pad[2] = {static_cast<BYTE*>(row.GetLine(0))[30], static_cast<BYTE*>(row.GetLine(0))[31]};
    BYTE first[3];
    std::memcpy(first, At(row, 0, 0), 3);
    ASSERT_TRUE(row.HorizFlipImage());
    EXPECT_EQ(0, std::memcmp(At(row, 9, 0), first, 3));
    EXPECT_EQ(pad[0], static_cast<BYTE*>(row.GetLine(0))[30]);
    EXPECT_EQ(pad[1], static_cast<BYTE*>(row.GetLine(0))[31]);

    // Below 8 bits: vertical flip and half turn work, the others refuse.
    CDIB four(3, 2, 4);
    std::memset(four.m_lpBits, 0, 8);
    // The left pixel sits in the high half of a byte, and three pixels fill one byte and a half.
    // Reversing the row therefore shifts it by half a byte: 1 2 0, stored as 12 00, becomes 0 2 1,
    // stored as 02 10.
    four.m_lpBits[0] = 0x12;   // bottom row: 1 2 0
    ASSERT_TRUE(four.Rotate180Image());
    EXPECT_EQ(0x00, four.m_lpBits[0]);   // bottom row now: 0 0 0
    EXPECT_EQ(0x02, four.m_lpBits[4]);   // top row now: 0 2 1
    EXPECT_EQ(0x10, four.m_lpBits[5]);
    EXPECT_FALSE(four.HorizFlipImage());
    EXPECT_FALSE(four.Rotate90Image(0, 0));
    EXPECT_TRUE(four.VertFlipImage());
    // An empty bitmap has nothing to flip, and that counts as success.
    CDIB empty;
    EXPECT_TRUE(empty.HorizFlipImage());
}

TEST(DibTurn, QuarterTurnsMoveEveryPixel)
{
    // Larger than the blocks the turn works in, both ways, at every
    // whole-byte depth.
    for (int bits : {8, 24, 32})
        for (int direction : {0, 1})
            for (int mirror : {0, 1}) {
                // A turned row holds 517 pixels, so there are 3 padding bytes at 8 bits, 1 at 24
                // bits and none at 32.
                const int W = 75, H = 517, bpp = bits / 8;
                CDIB d(W, H, bits);
                Pattern(d);
                CDIB src(W, H, bits);
                // The distance from block to rows covers whatever colour area the depth has, so
                // one copy works for all three depths.
                std::memcpy(src.m_lpBlock, d.m_lpBlock, d.m_lpBits - d.m_lpBlock + d.m_lpBMIH->biSizeImage);
                ASSERT_TRUE(d.Rotate90Image(direction, mirror));
                ASSERT_EQ(H, d.GetWidth());
                ASSERT_EQ(W, d.GetHeight());
                const int used = H * bpp;
                for (int t = 0; t < W; ++t) {
                    // Source column t becomes one row of the result. Clockwise, column 0 ends up
                    // as the top picture row, which is the last stored one; the other way it
                    // becomes stored row 0.
                    const BYTE* row = static_cast<BYTE*>(d.GetLine(direction ? t : W - 1 - t));
                    for (int k = 0; k < H; ++k) {
                        // Rows are taken from the bottom of the picture, or from the top when
                        // mirrored. Without mirroring, a clockwise turn puts the bottom-left
                        // pixel, t 0 and k 0, at the left end of the top row.
                        int taken = mirror ? H - 1 - k : k;    // k-th source row taken
                        int column = direction ? H - 1 - k : k;
                        const BYTE* s = static_cast<BYTE*>(src.GetLine(taken)) + t * bpp;
                        ASSERT_EQ(0, std::memcmp(row + column * bpp, s, bpp))
                            << bits << " " << direction << mirror << " at " << t << "," << k;
                    }
                    // The old rows had patterned padding, so a nonzero byte here would mean that
                    // old content was left behind.
                    for (int i = used; i < d.GetBytesPerLine(); ++i)
                        ASSERT_EQ(0, row[i]) << "padding of row " << t;
                }
            }
}

TEST(DibColour, LevelsBrightnessContrast)
{
    CDIB d(2, 1, 24);
    At(d, 0, 0)[0] = 0, At(d, 0, 0)[1] = 0, At(d, 0, 0)[2] = 0;
    At(d, 1, 0)[0] = 128, At(d, 1, 0)[1] = 128, At(d, 1, 0)[2] = 128;
    // The expected reds fit a straight line that keeps 255 and takes 128 to 200: 0 becomes 255 -
    // 255 x 55 / 127, about 144. Green and blue are equal in both colours and must not change.
    ASSERT_TRUE(d.AdjustColorsImage(RGB(200, 128, 128), RGB(128, 128, 128)));
    EXPECT_EQ(144, At(d, 0, 0)[2]);
    EXPECT_NEAR(200, At(d, 1, 0)[2], 1);
    EXPECT_EQ(0, At(d, 0, 0)[1]);
    EXPECT_EQ(128, At(d, 1, 0)[0]);
    // Neither of the next two calls may change the bitmap: equal colours succeed with nothing to
    // do, and the refused pair must leave no partial result.
    auto same = Snapshot(d);
    EXPECT_TRUE(d.AdjustColorsImage(RGB(5, 5, 5), RGB(5, 5, 5)));
    EXPECT_FALSE(d.AdjustColorsImage(RGB(100, 0, 0), RGB(0, 0, 0)));   // nothing to invert
    EXPECT_EQ(same, Snapshot(d));

    // BrightnessImage(30, 0) is the kit's +300.
    CDIB a(3, 2, 24), b(3, 2, 24);
    Pattern(a);
    std::memcpy(b.m_lpBlock, a.m_lpBlock, 40 + a.m_lpBMIH->biSizeImage);
    ASSERT_TRUE(a.BrightnessImage(30, 0));
    KITBITMAP kb;
    // Describes b's own rows to the kit, bottom-up and in blue, green, red order. The comparison
    // below reads b's block, so the kit has to change those rows in place, and freeing the kit
    // bitmap must leave them alone.
    ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&kb, 1, 3, 2, 24, KIT_ORDER_BGR, nullptr, KIT_ROWS_BOTTOMUP,
                                           b.m_lpBits, b.m_lpBMIH->biSizeImage));
    ASSERT_EQ(KIT_SUCCESS, KitBrightness(&kb, 300));
    KitFreeBitmap(&kb);
    EXPECT_EQ(Snapshot(b), Snapshot(a));
    // A second argument of 100 is refused here, and -100 is refused for contrast, whereas -100 as
    // the first contrast argument is accepted below.
    EXPECT_FALSE(a.BrightnessImage(0, 100));
    EXPECT_FALSE(a.ContrastImage(0, -100));
    EXPECT_TRUE(a.ContrastImage(7, 7));
    ASSERT_TRUE(a.ContrastImage(-100, 0));   // no contrast left: all grey
    EXPECT_EQ(128, At(a, 0, 0)[0]);

    // Palette bitmaps change their colours, not their indices.
    CDIB p(2, 2, 8);
    GreyPalette(p);
    // All pixels use index 7, whose colour is grey 7. The index must stay 7 while the red of entry
    // 7 rises above 100.
    std::memset(p.m_lpBits, 7, p.m_lpBMIH->biSizeImage);
    ASSERT_TRUE(p.BrightnessImage(50, 0));
    EXPECT_EQ(7, p.m_lpBits[0]);
    EXPECT_GT(p.m_lpBMI->bmiColors[7].rgbRed, 100);
}

} // namespace
