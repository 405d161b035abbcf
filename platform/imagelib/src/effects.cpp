/*
 * Applies one image edit, chosen by effect number, to a picture in memory. ApplyPictureEffect
 * first deals with resolution, geometry and depth changes, which need no area mask. For the rest
 * it converts the picture to 24 bits, turns the caller's area into an AreaMask and lets the mask
 * call a small function for each covered pixel. Effects that depend on other pixels read from a
 * copy taken beforehand. EffectSupported and EffectRequiredDepth answer questions about the same
 * numbers, but ApplyPictureEffect does not consult them, so a caller that cares about the library
 * kind must ask first, and a new effect has to be entered in each place.
 */
#include "effects.h"
#include "ImageLib.h"
#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace {

// Converts into a local variant so the caller's is left alone; the const_cast is needed because
// the API takes a non-const source. A VT_I4 result owns nothing, so no VariantClear is needed. On
// failure out keeps its old value.
bool IntParam(const VARIANT& v, long& out)
{
    VARIANT c;
    VariantInit(&c);
    if (FAILED(VariantChangeType(&c, const_cast<VARIANT*>(&v), 0, VT_I4)))
        return false;
    out = c.lVal;
    return true;
}

BYTE Clamp(int v) { return BYTE(v < 0 ? 0 : v > 255 ? 255 : v); }

// Which pixels of a row an area covers, as spans [from, to).
class AreaMask
{
public:
    // Returns false for an unknown kind or a polygon count out of range. The caller must supply as
    // many LONGs as the kind calls for, since the length cannot be checked here.
    bool Init(const Picture& p, const LONG* area, long kind)
    {
        // A null area gets kind 0, which ForEach treats as a plain box over the whole picture,
        // whatever kind was passed.
        w_ = p.width; h_ = p.height; kind_ = area ? kind : 0;
        box_ = {0, 0, w_, h_};
        if (!area) return true;
        if (kind == ILA_RECT || kind == ILA_ELLIPSE) {
            r_ = {area[0], area[1], area[2], area[3]};
            if (r_.right < r_.left) std::swap(r_.left, r_.right);
            if (r_.bottom < r_.top) std::swap(r_.top, r_.bottom);
            // r_ keeps the unclipped rectangle while box_ is clipped below. An ellipse from -10 to
            // 10 therefore keeps its centre at 0 and is cut off at the picture's edge, not
            // squeezed into the visible part.
            box_ = r_;
        } else if (kind == ILA_POLYGON) {
            LONG n = area[0];
            if (n < 3 || n > 1000000) return false;
            const POINT* pts = reinterpret_cast<const POINT*>(area + 1);
            poly_.assign(pts, pts + n);
            box_ = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
            for (const POINT& q : poly_) {
                // The box excludes its right and bottom edges, hence the + 1: a rightmost point at
                // x = 5 gives right = 6.
                box_.left = std::min(box_.left, q.x); box_.right = std::max(box_.right, q.x + 1);
                box_.top = std::min(box_.top, q.y); box_.bottom = std::max(box_.bottom, q.y + 1);
            }
        } else {
            return false;
        }
        // An area wholly outside the picture ends up with its edges crossed, for example left 50
        // and right 40, and the loops in ForEach then do nothing.
        box_.left = std::max<LONG>(box_.left, 0); box_.top = std::max<LONG>(box_.top, 0);
        box_.right = std::min<LONG>(box_.right, w_); box_.bottom = std::min<LONG>(box_.bottom, h_);
        return true;
    }
    const RECT& Box() const { return box_; }

    // Calls f(x, y) for every covered pixel.
    template <class F> void ForEach(F f)
    {
        std::vector<double> xs;
        for (int y = box_.top; y < box_.bottom; ++y) {
            if (kind_ == ILA_POLYGON) {
                xs.clear();
                // Rows are sampled at pixel centres. Polygon points are whole numbers, so this
                // line never passes exactly through a corner.
                double cy = y + 0.5;
                for (size_t i = 0; i < poly_.size(); ++i) {
                    const POINT& a = poly_[i];
                    const POINT& b = poly_[(i + 1) % poly_.size()];
                    // Picks edges with one end above the line and one below. Horizontal edges drop
                    // out, so the division is never by zero, and a closed outline gives an even
                    // number of crossings.
                    if ((a.y <= cy) != (b.y <= cy))
                        xs.push_back(a.x + (cy - a.y) * (b.x - a.x) / double(b.y - a.y));
                }
                std::sort(xs.begin(), xs.end());
                for (size_t i = 0; i + 1 < xs.size(); i += 2) {
                    // Rounds to the first pixel whose centre is at or past the crossing. Crossings
                    // at 2.3 and 5.7 give from = 2 and to = 6, so pixels 2 to 5 are covered.
                    int from = std::max<int>(box_.left, int(std::ceil(xs[i] - 0.5)));
                    int to = std::min<int>(box_.right, int(std::ceil(xs[i + 1] - 0.5)));
                    for (int x = from; x < to; ++x) f(x, y);
                }
            } else if (kind_ == ILA_ELLIPSE) {
                double rx = (r_.right - r_.left) / 2.0, ry = (r_.bottom - r_.top) / 2.0;
                // An ellipse without width or height covers nothing, and leaving here avoids
                // dividing by zero below.
                if (rx <= 0 || ry <= 0) return;
                // dy is the row's distance from the centre as a fraction of the radius. For a 4 by
                // 4 ellipse at the origin, row 0 has dy = -0.75 and half about 1.32, so pixels 1
                // and 2 are covered.
                double cx = r_.left + rx, cy = r_.top + ry, dy = (y + 0.5 - cy) / ry;
                if (dy * dy > 1.0) continue;
                double half = rx * std::sqrt(1.0 - dy * dy);
                int from = std::max<int>(box_.left, int(std::ceil(cx - half - 0.5)));
                int to = std::min<int>(box_.right, int(std::ceil(cx + half - 0.5)));
                for (int x = from; x < to; ++x) f(x, y);
            } else {
                for (int x = box_.left; x < box_.right; ++x) f(x, y);
            }
        }
    }

private:
    int w_ = 0, h_ = 0;
    long kind_ = 0;
    RECT r_ = {}, box_ = {};
    std::vector<POINT> poly_;
};

// Valid for 24-bit pictures only, at three bytes a pixel, and without a bounds check; AreaMask's
// clipping keeps the coordinates in range.
inline BYTE* Px(Picture& p, int x, int y) { return p.Row(y) + x * 3; }
inline const BYTE* Px(const Picture& p, int x, int y) { return p.Row(y) + x * 3; }

// Point effects: each pixel from itself. Channels in blue, green, red order.
template <class F> void PointEffect(Picture& p, AreaMask& m, F f)
{
    m.ForEach([&](int x, int y) { f(Px(p, x, y)); });
}

// Depends on the coordinates alone, so the same pixel gets the same value on each run. Unsigned
// arithmetic makes the overflow well defined.
unsigned Hash(unsigned x, unsigned y)
{
    unsigned h = x * 73856093u ^ y * 19349663u;
    h ^= h >> 13; h *= 0x5bd1e995u; h ^= h >> 15;
    return h;
}

} // namespace

bool EffectSupported(int kind, long effect)
{
    switch (effect) {
    case ILE_CROP: case ILE_ROTATE: case ILE_FLIP_H: case ILE_FLIP_V:
    case ILE_BRIGHTNESS: case ILE_INVERT: case ILE_STRETCH: case ILE_CONTRAST:
    case ILE_TO_1BIT: case ILE_TO_8BIT: case ILE_TO_24BIT: case ILE_TO_GRAY:
    case ILE_BLUR: case ILE_SHARPEN: case ILE_SATURATION: case ILE_POSTERIZE:
    case ILE_FADE: case ILE_SEPIA: case ILE_COLOR: case ILE_DARKEN: case ILE_PAINT:
    case ILE_RESOLUTION: case ILE_CLONE:
        return true;
    // Red-eye and the lasso belong to kinds 3 and 4; noise and mosaic to kind 5.
    case ILE_REDEYE: case ILE_LASSO_INVERT:
        return kind != 5;
    case ILE_NOISE: case ILE_MOSAIC:
        return kind == 5;
    default:
        // The resolution presets are a run of consecutive numbers, tested as a range here and in
        // the two functions below.
        return effect >= ILE_RES_72 && effect <= ILE_RES_600;
    }
}

// 0 means the effect runs at the picture's present depth; the pixel effects get 24.
long EffectRequiredDepth(long effect)
{
    switch (effect) {
    case ILE_CROP: case ILE_ROTATE: case ILE_FLIP_H: case ILE_FLIP_V:
    case ILE_TO_1BIT: case ILE_TO_8BIT: case ILE_TO_24BIT: case ILE_TO_GRAY:
    case ILE_RESOLUTION:
        return 0;
    default:
        return effect >= ILE_RES_72 && effect <= ILE_RES_600 ? 0 : 24;
    }
}

HRESULT ApplyPictureEffect(Picture& p, long effect, const LONG* area, long areaKind,
                           const VARIANT& parameter)
{
    static const int presets[] = {72, 100, 144, 150, 200, 300, 400, 600};
    if (effect >= ILE_RES_72 && effect <= ILE_RES_600) {
        // The table follows the order of the effect numbers: 40348 is index 2, so 144 dpi.
        p.xdpi = p.ydpi = presets[effect - ILE_RES_72];
        return S_OK;
    }
    long v = 0;
    // When the parameter cannot be converted v stays 0. Cases that need a real value test
    // hasValue; the others go on with 0.
    bool hasValue = IntParam(parameter, v);
    // The polygon and picture copies can throw bad_alloc, which is turned into E_OUTOFMEMORY at
    // the end.
    try {
        switch (effect) {
        case ILE_CROP: {
            if (!area || areaKind != ILA_RECT) return E_INVALIDARG;
            RECT r = {area[0], area[1], area[2], area[3]};
            return Crop(p, r) ? S_OK : E_INVALIDARG;
        }
        case ILE_ROTATE:
            if (!hasValue) return E_INVALIDARG;
            return RotateAny(p, double(v)) ? S_OK : E_OUTOFMEMORY;
        case ILE_FLIP_H: FlipH(p); return S_OK;
        case ILE_FLIP_V: FlipV(p); return S_OK;
        case ILE_TO_1BIT: return p.To1Bit() ? S_OK : E_OUTOFMEMORY;
        case ILE_TO_8BIT: return p.To8BitColour() ? S_OK : E_OUTOFMEMORY;
        case ILE_TO_24BIT: return p.To24() ? S_OK : E_OUTOFMEMORY;
        case ILE_TO_GRAY: return p.ToGray() ? S_OK : E_OUTOFMEMORY;
        case ILE_RESOLUTION:
            // Both halves must be non-zero. 0x00C80064 gives 100 dpi across and 200 down.
            if (!hasValue || (v & 0xFFFF) == 0 || ((v >> 16) & 0xFFFF) == 0) return E_INVALIDARG;
            p.xdpi = v & 0xFFFF;
            p.ydpi = (v >> 16) & 0xFFFF;
            return S_OK;
        default:
            break;
        }
        // Px assumes three bytes a pixel, so this conversion must come before any masked effect.
        if (!p.To24()) return E_OUTOFMEMORY;
        AreaMask m;
        if (!m.Init(p, area, areaKind)) return E_INVALIDARG;
        switch (effect) {
        case ILE_BRIGHTNESS: {
            // Scales percent to channel steps: 50 becomes 127, and -100 becomes -255, which turns
            // any colour black.
            int d = int(std::max(-100L, std::min(100L, v))) * 255 / 100;
            PointEffect(p, m, [d](BYTE* c) { for (int k = 0; k < 3; ++k) c[k] = Clamp(c[k] + d); });
            return S_OK;
        }
        case ILE_CONTRAST: {
            // The factor runs from 0 to 2 around the middle value 128. At 50, a channel of 200
            // becomes 128 + 72 * 1.5 = 236; at -100 all channels become 128.
            double f = 1.0 + std::max(-100L, std::min(100L, v)) / 100.0;
            PointEffect(p, m, [f](BYTE* c) {
                for (int k = 0; k < 3; ++k) c[k] = Clamp(int(std::lround((c[k] - 128) * f)) + 128);
            });
            return S_OK;
        }
        case ILE_INVERT: case ILE_LASSO_INVERT:
            PointEffect(p, m, [](BYTE* c) { for (int k = 0; k < 3; ++k) c[k] = BYTE(255 - c[k]); });
            return S_OK;
        case ILE_STRETCH: {
            // One pass finds a single range for the three channels together, and a second
            // rescales. With 50 to 200, a value of 125 becomes 127.
            int lo = 255, hi = 0;
            m.ForEach([&](int x, int y) {
                const BYTE* c = Px(p, x, y);
                for (int k = 0; k < 3; ++k) { lo = std::min<int>(lo, c[k]); hi = std::max<int>(hi, c[k]); }
            });
            // Catches both a flat area and an empty one, where lo is still 255 and hi 0, before
            // the division by hi - lo.
            if (hi <= lo) return S_OK;
            PointEffect(p, m, [lo, hi](BYTE* c) {
                for (int k = 0; k < 3; ++k) c[k] = BYTE((c[k] - lo) * 255 / (hi - lo));
            });
            return S_OK;
        }
        case ILE_COLOR: {
            if (!hasValue) return E_INVALIDARG;
            // 128 is the neutral value, so a red component of 138 raises red by 10.
            int dr = GetRValue(v) - 128, dg = GetGValue(v) - 128, db = GetBValue(v) - 128;
            PointEffect(p, m, [=](BYTE* c) { c[0] = Clamp(c[0] + db); c[1] = Clamp(c[1] + dg); c[2] = Clamp(c[2] + dr); });
            return S_OK;
        }
        case ILE_PAINT: {
            if (!hasValue) return E_INVALIDARG;
            BYTE r = GetRValue(v), g = GetGValue(v), b = GetBValue(v);
            PointEffect(p, m, [=](BYTE* c) { c[0] = b; c[1] = g; c[2] = r; });
            return S_OK;
        }
        case ILE_FADE: case ILE_DARKEN: {
            int f = int(std::max(0L, std::min(100L, v)));
            int target = effect == ILE_FADE ? 255 : 0;
            PointEffect(p, m, [=](BYTE* c) {
                // Moves each channel f percent of the way to the target, so the result stays in
                // range without Clamp. At 50, a channel of 100 fades to 177 or darkens to 50.
                for (int k = 0; k < 3; ++k) c[k] = BYTE(c[k] + (target - c[k]) * f / 100);
            });
            return S_OK;
        }
        case ILE_SEPIA: {
            int f = int(std::max(0L, std::min(100L, v)));
            PointEffect(p, m, [=](BYTE* c) {
                int r = c[2], g = c[1], b = c[0];
                // The red and green weights add up to more than 1000, so bright pixels need the
                // clamp: white gives 344 for red before it, and ends as 255, 255, 238 at full
                // strength.
                int sr = Clamp((r * 393 + g * 769 + b * 189) / 1000);
                int sg = Clamp((r * 349 + g * 686 + b * 168) / 1000);
                int sb = Clamp((r * 272 + g * 534 + b * 131) / 1000);
                c[2] = BYTE(r + (sr - r) * f / 100); c[1] = BYTE(g + (sg - g) * f / 100);
                c[0] = BYTE(b + (sb - b) * f / 100);
            });
            return S_OK;
        }
        case ILE_SATURATION: {
            int f = int(std::max(0L, std::min(200L, v)));
            PointEffect(p, m, [=](BYTE* c) {
                // l is the pixel's luminance, and each channel's distance from it is scaled: 0
                // gives grey, 200 doubles the distance and may need clamping.
                int l = (c[2] * 299 + c[1] * 587 + c[0] * 114) / 1000;
                for (int k = 0; k < 3; ++k) c[k] = Clamp(l + (c[k] - l) * f / 100);
            });
            return S_OK;
        }
        case ILE_POSTERIZE: {
            int levels = int(std::max(2L, std::min(256L, v)));
            PointEffect(p, m, [=](BYTE* c) {
                // The first division picks the level, the second spreads the levels over 0 to 255.
                // With 4 levels, 100 falls in level 1 and becomes 85. At least two levels keep the
                // divisor above zero.
                for (int k = 0; k < 3; ++k) c[k] = BYTE(c[k] * levels / 256 * 255 / (levels - 1));
            });
            return S_OK;
        }
        case ILE_NOISE: {
            int a = int(std::max(0L, std::min(100L, v)));
            m.ForEach([&](int x, int y) {
                BYTE* c = Px(p, x, y);
                // Gives an offset from -a to a; a = 0 makes the modulus 1 and the offset 0. The
                // three channels share it, so the noise is in brightness.
                int d = int(Hash(unsigned(x), unsigned(y)) % unsigned(2 * a + 1)) - a;
                for (int k = 0; k < 3; ++k) c[k] = Clamp(c[k] + d);
            });
            return S_OK;
        }
        case ILE_REDEYE:
            PointEffect(p, m, [](BYTE* c) {
                int r = c[2], g = c[1], b = c[0];
                // Red must exceed 80 and one and a half times the larger of the other two. Red 200
                // with green 60 and blue 40 becomes 50.
                if (r > 80 && 2 * r > 3 * std::max(g, b)) c[2] = BYTE((g + b) / 2);
            });
            return S_OK;
        default:
            break;
        }
        // Neighbourhood effects read an unchanged copy.
        const Picture src = p;
        switch (effect) {
        case ILE_BLUR: case ILE_SHARPEN: {
            int r = effect == ILE_BLUR ? 1 + int(std::max(0L, std::min(100L, v))) / 20 : 1;
            int amount = int(std::max(0L, std::min(200L, v)));
            m.ForEach([&](int x, int y) {
                // The window is cut off at the picture's edges and n counts the pixels really
                // added, so borders do not darken; a corner at radius 1 averages 4. Pixels outside
                // the area still contribute.
                int sum[3] = {0, 0, 0}, n = 0;
                for (int yy = std::max(0, y - r); yy <= std::min(p.height - 1, y + r); ++yy)
                    for (int xx = std::max(0, x - r); xx <= std::min(p.width - 1, x + r); ++xx, ++n)
                        for (int k = 0; k < 3; ++k) sum[k] += Px(src, xx, yy)[k];
                BYTE* c = Px(p, x, y);
                const BYTE* o = Px(src, x, y);
                for (int k = 0; k < 3; ++k) {
                    int blur = sum[k] / n;
                    // A mean always fits a byte, but sharpening can overshoot. An original of 120
                    // over a mean of 100 at amount 50 becomes 130.
                    c[k] = effect == ILE_BLUR ? BYTE(blur) : Clamp(o[k] + (o[k] - blur) * amount / 100);
                }
            });
            return S_OK;
        }
        case ILE_MOSAIC: {
            int cell = int(std::max(4L, std::min(64L, v)));
            m.ForEach([&](int x, int y) {
                // Cells are aligned to the picture's origin, not the area's: with cell 5, x = 13
                // belongs to the cell starting at 10. The average takes in the whole cell, even
                // where the area covers part of it.
                int x0 = x / cell * cell, y0 = y / cell * cell;
                int sum[3] = {0, 0, 0}, n = 0;
                for (int yy = y0; yy < std::min(p.height, y0 + cell); ++yy)
                    for (int xx = x0; xx < std::min(p.width, x0 + cell); ++xx, ++n)
                        for (int k = 0; k < 3; ++k) sum[k] += Px(src, xx, yy)[k];
                BYTE* c = Px(p, x, y);
                for (int k = 0; k < 3; ++k) c[k] = BYTE(sum[k] / n);
            });
            return S_OK;
        }
        case ILE_CLONE: {
            if (!hasValue) return E_INVALIDARG;
            // The casts to short restore the sign: 0xFFF6 means -10.
            int dx = short(v & 0xFFFF), dy = short((v >> 16) & 0xFFFF);
            m.ForEach([&](int x, int y) {
                int sx = x + dx, sy = y + dy;
                // Pixels whose source lies outside the picture stay as they are. Reading from src
                // keeps an overlapping copy from picking up pixels already written.
                if (sx >= 0 && sy >= 0 && sx < p.width && sy < p.height)
                    std::memcpy(Px(p, x, y), Px(src, sx, sy), 3);
            });
            return S_OK;
        }
        default:
            return E_NOTIMPL;
        }
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
}
