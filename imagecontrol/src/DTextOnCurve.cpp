// Text on curves: glyph outlines turned along an arc and filled as regions.
#include "DTextOnCurve.h"
#include <algorithm>
#include <cmath>
#include <cstddef>
#include <cstring>

namespace {

// Upper limit on the points of one contour, enforced in Contour::Add. The closing point counts
// too: in a full contour it replaces the last point.
const size_t kMaxContour = 800;

// Expects a value already multiplied by 65536 and splits it into whole and fraction: 65536 gives 1
// and 0, -32768 gives -1 and 0x8000, which together mean -0.5.
FIXED ToFixed(double v)
{
    LONG l = LONG(v);
    FIXED f;
    f.value = short(l >> 16);
    f.fract = WORD(l & 0xFFFF);
    return f;
}

// Drops the fraction, which rounds downwards (-0.5 gives -1), matching the >> 16 in Subdivide.
LONG Whole(const FIXED& f) { return f.value; }
// Joins the halves back into one 16.16 number, so 1 and 0x8000 give 98304, or 1.5.
LONG Raw(const POINTFX& p, bool y) { const FIXED& f = y ? p.y : p.x; return (LONG(f.value) << 16) | f.fract; }

struct Contour
{
    std::vector<POINT> pts;
    void Add(POINT p)
    {
        if (pts.size() < kMaxContour) pts.push_back(p);
        else pts.back() = p;   // the buffer is full: later points overwrite the last
    }
};

// Quadratic piece from a to b with control c, 16.16 values; 8 points added.
void Subdivide(Contour& out, const CDGlyph& g, LONG cx, LONG cy, LONG ax, LONG ay, LONG qx, LONG qy,
               LONG bx, LONG by, int depth)
{
    // Only the end point is added; the start is already in the contour as the previous piece's
    // end. Depth 3 therefore gives 2 * 2 * 2 = 8 points.
    if (depth == 0) {
        out.Add(g.MapPoint(bx >> 16, by >> 16, cx, cy));
        return;
    }
    // Halving the sides, then the line between those midpoints, gives the curve's middle: for 0,
    // control 16 and 0 the midpoints are 8 and 8, so the middle is 8. The first half is walked
    // first to keep the points in drawing order.
    LONG m1x = (ax + qx) / 2, m1y = (ay + qy) / 2, m2x = (qx + bx) / 2, m2y = (qy + by) / 2;
    LONG mx = (m1x + m2x) / 2, my = (m1y + m2y) / 2;
    Subdivide(out, g, cx, cy, ax, ay, m1x, m1y, mx, my, depth - 1);
    Subdivide(out, g, cx, cy, mx, my, m2x, m2y, bx, by, depth - 1);
}

} // namespace

// Glyph ----------------------------------------------------------------------------

CDGlyph::CDGlyph()
    : scale(0.75), loaded(false), outlineSize(0), angle(0), metrics{}, outline(nullptr), matrix{}, character(0)
{
}

CDGlyph::~CDGlyph() { Free(); }

// May be called repeatedly, since the pointer is reset. Scale, angle and metrics survive, and
// CDTextOnCurve::Draw needs the scale that Relayout left behind.
void CDGlyph::Free()
{
    delete[] outline;
    outline = nullptr;
    outlineSize = 0;
    loaded = false;
}

// Brings the angle into one positive turn without losing the fraction: -450.5 splits into -450 and
// -0.5, gives -90.5 and ends as 269.5. It takes effect at the next Load, where the matrix is
// built.
void CDGlyph::SetAngle(double degrees)
{
    double whole = std::trunc(degrees);
    double a = std::fmod(whole, 360.0) + (degrees - whole);
    if (a < 0) a += 360;
    angle = a;
}

bool CDGlyph::Load(UINT ch, HDC dc, const LOGFONTA& lf)
{
    Free();
    character = ch;
    // The second factor is 1/180, turning degrees into radians. The matrix turns the glyph
    // counterclockwise: at 90 degrees eM12 is 1 and eM21 is -1.
    double a = angle * 3.14159265358979 * 0.005555555555555556;
    matrix.eM11 = matrix.eM22 = ToFixed(std::cos(a) * 65536);
    matrix.eM12 = ToFixed(std::sin(a) * 65536);
    matrix.eM21 = ToFixed(std::sin(a) * -65536);
    HFONT font = CreateFontIndirectA(&lf);
    if (!font) return false;
    HGDIOBJ old = SelectObject(dc, font);
    std::memset(&metrics, 0, sizeof metrics);
    // With no buffer the call fills the metrics and returns the bytes needed; a second call
    // fetches the outline. Zero is a valid answer for a blank glyph, so only GDI_ERROR counts as
    // failure.
    DWORD size = GetGlyphOutlineA(dc, ch, GGO_NATIVE, &metrics, 0, nullptr, &matrix);
    bool ok = size != GDI_ERROR;
    if (ok && size) {
        outline = new (std::nothrow) BYTE[size];
        ok = outline && GetGlyphOutlineA(dc, ch, GGO_NATIVE, &metrics, size, outline, &matrix) != GDI_ERROR;
        outlineSize = size;
    }
    SelectObject(dc, old);
    DeleteObject(font);
    // Cleared metrics give a zero advance and box, which Relayout depends on because it does not
    // look at the result of Load.
    if (!ok) {
        Free();
        std::memset(&metrics, 0, sizeof metrics);
        return false;
    }
    loaded = true;   // a blank glyph (a space) has metrics but no outline
    return true;
}

// Places the centre of the black box at (cx, cy) and flips y, which grows upwards in glyph data.
// With origin (2, 10), a box of 8 by 12 and scale 1, glyph point (6, 4) is the centre and lands
// exactly there.
POINT CDGlyph::MapPoint(LONG x, LONG y, LONG cx, LONG cy) const
{
    LONG w = LONG(metrics.gmBlackBoxX), h = LONG(metrics.gmBlackBoxY);
    return {LONG((x - w / 2 - metrics.gmptGlyphOrigin.x) * scale + cx),
            LONG((metrics.gmptGlyphOrigin.y - h / 2 - y) * scale + cy)};
}

// Maps the upper left and lower right corners; the example of MapPoint gives -4, -6, 4, 6 around
// the centre.
RECT CDGlyph::BlackBox(LONG cx, LONG cy) const
{
    POINT a = MapPoint(metrics.gmptGlyphOrigin.x, metrics.gmptGlyphOrigin.y, cx, cy);
    POINT b = MapPoint(metrics.gmptGlyphOrigin.x + LONG(metrics.gmBlackBoxX),
                       metrics.gmptGlyphOrigin.y - LONG(metrics.gmBlackBoxY), cx, cy);
    return {a.x, a.y, b.x, b.y};
}

// The point on the baseline, glyph y 0, below or above the middle of the black box: (0, 4) from
// the centre in the same example.
POINT CDGlyph::BaselinePoint(LONG cx, LONG cy) const
{
    return MapPoint(LONG(metrics.gmBlackBoxX) / 2 + metrics.gmptGlyphOrigin.x, 0, cx, cy);
}

// Walks the GGO_NATIVE data: a header per contour, followed by curve records up to h.cb.
// Structures are copied out with memcpy because their position in the byte buffer need not be
// aligned. Null data gives an empty result.
std::vector<std::vector<POINT>> CDGlyph::WalkOutline(const BYTE* data, DWORD size, const CDGlyph& g,
                                                     LONG cx, LONG cy)
{
    std::vector<std::vector<POINT>> out;
    DWORD pos = 0;
    while (data && pos + sizeof(TTPOLYGONHEADER) <= size) {
        TTPOLYGONHEADER h;
        std::memcpy(&h, data + pos, sizeof h);
        // A length shorter than the header could leave pos standing still for ever, and one past
        // the data would read outside it. Contours finished earlier are kept.
        if (h.cb < sizeof h || h.cb > size - pos) break;
        DWORD end = pos + h.cb, at = pos + sizeof h;
        Contour c;
        LONG curX = Raw(h.pfxStart, false), curY = Raw(h.pfxStart, true);
        c.Add(g.MapPoint(Whole(h.pfxStart.x), Whole(h.pfxStart.y), cx, cy));
        // The record's fixed part without its point array, whose declared size of one is only a
        // placeholder. Three points take this head plus three POINTFX.
        const DWORD head = offsetof(TTPOLYCURVE, apfx);
        while (at + head <= end) {
            WORD type, n;
            std::memcpy(&type, data + at, 2);
            std::memcpy(&n, data + at + 2, 2);
            DWORD bytes = head + DWORD(n) * sizeof(POINTFX);
            // Ends the records of this contour only; what it has so far is still closed and kept,
            // and pos = end leads on to the next header.
            if (!n || bytes > end - at) break;
            std::vector<POINTFX> p(n);
            std::memcpy(p.data(), data + at + head, n * sizeof(POINTFX));
            if (type == TT_PRIM_QSPLINE && n >= 2) {
                // Points before the last are controls, and the curve passes through the middle
                // between two neighbouring controls. With n = 3 the first piece ends halfway
                // between p[0] and p[1], the second at p[2]. The current position keeps its
                // fraction so that the pieces meet.
                for (int i = 0; i + 1 < n; ++i) {
                    LONG qx = Raw(p[i], false), qy = Raw(p[i], true);
                    LONG bx, by;
                    if (i + 2 < n) {
                        bx = (qx + Raw(p[i + 1], false)) / 2;
                        by = (qy + Raw(p[i + 1], true)) / 2;
                    } else {
                        bx = Raw(p[n - 1], false);
                        by = Raw(p[n - 1], true);
                    }
                    Subdivide(c, g, cx, cy, curX, curY, qx, qy, bx, by, 3);
                    curX = bx;
                    curY = by;
                }
            } else if (type == TT_PRIM_LINE) {
                for (const POINTFX& q : p) c.Add(g.MapPoint(Whole(q.x), Whole(q.y), cx, cy));
                curX = Raw(p.back(), false);
                curY = Raw(p.back(), true);
            } else {
                // Unknown kinds (cubic splines) are skipped, joined to where they end.
                c.Add(g.MapPoint(Whole(p.back().x), Whole(p.back().y), cx, cy));
                curX = Raw(p.back(), false);
                curY = Raw(p.back(), true);
            }
            at += bytes;
        }
        c.Add(c.pts.front());
        out.push_back(std::move(c.pts));
        pos = end;
    }
    return out;
}

std::vector<std::vector<POINT>> CDGlyph::Contours(LONG cx, LONG cy) const
{
    return WalkOutline(outline, outlineSize, *this, cx, cy);
}

void CDGlyph::Draw(HDC dc, LONG cx, LONG cy, COLORREF colour) const
{
    if (!loaded || !outline) return;
    HRGN all = nullptr;
    for (const std::vector<POINT>& c : Contours(cx, cy)) {
        if (c.size() < 3) continue;
        HRGN r = CreatePolygonRgn(c.data(), int(c.size()), WINDING);
        if (!r) continue;
        if (!all) {
            all = r;
        } else {
            // XOR leaves out areas covered twice, so the inner contour of an "o" becomes a hole.
            // CombineRgn copies the result into all, so r must be deleted here.
            CombineRgn(all, all, r, RGN_XOR);
            DeleteObject(r);
        }
    }
    if (!all) return;
    HBRUSH b = CreateSolidBrush(colour);
    FillRgn(dc, all, b);
    DeleteObject(b);
    DeleteObject(all);
}

// Text on a curve --------------------------------------------------------------------

bool CurveLayoutArc(int layout, double& start, double& end, int& direction)
{
    // Angles are in degrees from the top, clockwise. Direction 1 runs over the top; -1 runs left
    // to right along the bottom. An unknown layout, including 0, leaves the outputs unset, so the
    // result must be tested first.
    switch (layout) {
    case 1: start = -90; end = 90; direction = 1; return true;
    case 2: start = -90; end = 90; direction = -1; return true;
    case 3: start = -45; end = 45; direction = 1; return true;
    case 4: start = -135; end = 135; direction = -1; return true;
    default: return false;
    }
}

CDTextOnCurve::CDTextOnCurve()
    : font{}, length(0), text{}, origin{}, centre{}, box{}, baseline{}, totalAdvanceX(0), totalAdvanceY(0)
{
}

CDTextOnCurve::~CDTextOnCurve() {}

void CDTextOnCurve::SetFont(HDC dc, const LOGFONTA& lf)
{
    font = lf;
    // Doubles the caller's height, not the stored one, so repeated calls do not add up. Without a
    // dc the zero advance makes Layout return nothing until a later call lays the text out.
    font.lfHeight *= 2;
    if (dc) Relayout(dc); else totalAdvanceX = totalAdvanceY = 0;
}

void CDTextOnCurve::SetText(HDC dc, const char* s)
{
    length = 0;
    // Stops at 255 bytes to leave room for the terminator; longer text is cut.
    for (const char* p = s ? s : ""; *p && length < 255; ++p) text[length++] = *p;
    text[length] = 0;
    if (dc) Relayout(dc); else totalAdvanceX = totalAdvanceY = 0;
}

// Measures the glyphs unturned along a straight line, giving the positions that Layout later
// bends. Each outline is freed again, as Draw loads it at its final angle.
void CDTextOnCurve::Relayout(HDC dc)
{
    SIZE we = {1, 1}, ve = {1, 1};
    GetWindowExtEx(dc, &we);
    GetViewportExtEx(dc, &ve);
    // Window units per viewport unit: extents of 200 and 100 give 2. Using the larger ratio for
    // both axes keeps the glyph shapes undistorted.
    double sx = ve.cx ? double(we.cx) / ve.cx : 1.0, sy = ve.cy ? double(we.cy) / ve.cy : 1.0;
    double scale = std::max(sx, sy);
    LONG x = 0, y = 0;
    for (int i = 0; i < length; ++i) {
        CDGlyph& g = glyphs[i];
        g.scale = scale;
        g.SetAngle(0);
        // The cast to BYTE keeps characters above 127 from becoming huge codes where char is
        // signed.
        g.Load(BYTE(text[i]), dc, font);
        const GLYPHMETRICS& m = g.metrics;
        origin[i] = {short(LONG(m.gmptGlyphOrigin.x * scale)) + x, short(LONG(-m.gmptGlyphOrigin.y * scale)) + y};
        RECT bb = g.BlackBox(0, 0);
        box[i] = {bb.right - bb.left, bb.bottom - bb.top};
        centre[i] = {origin[i].x + box[i].cx / 2, origin[i].y + box[i].cy / 2};
        baseline[i] = g.BaselinePoint(0, 0);
        x += short(LONG(m.gmCellIncX * scale));
        y += short(LONG(m.gmCellIncY * scale));
        g.Free();
    }
    totalAdvanceX = x;
    totalAdvanceY = y;
}

std::vector<CDTextOnCurve::Placement> CDTextOnCurve::Layout(HDC dc, const RECT& rect, LONG dx, LONG dy,
                                                            double start, double end, int direction,
                                                            double* radius) const
{
    std::vector<Placement> out;
    LONG w = rect.right - rect.left, h = rect.bottom - rect.top;
    // The circle's centre is the middle of the bottom edge for text over the top, and of the top
    // edge for text along the bottom.
    LONG cx = rect.left + w / 2, cy = direction == 1 ? rect.bottom : rect.top;
    TEXTMETRICA tm = {};
    GetTextMetricsA(dc, &tm);
    LONG r = std::min(w / 2, h);
    // Text over the top stands outside the radius, so a line height is taken off: a rectangle of
    // 400 by 200 and a tmHeight of 20 give (200 - 20) * 0.95 = 171.
    double R = direction == 1 ? (r - tm.tmHeight) * 0.95 : r;
    if (R <= 1) R = 1;
    if (radius) *radius = R;
    // Nothing to place, and the division below needs a non-zero advance. The radius has been
    // reported by then.
    if (!totalAdvanceX) return out;
    // Layout 4 gives (135 + 135) * -1 = -270, which becomes 90: the quarter along the bottom.
    double span = (end - start) * direction;
    if (span < 0) span += 360;
    for (int i = 0; i < length; ++i) {
        // A glyph halfway along the text gets 0.5 * 180 - 90 = 0, the top, in layout 1, and -180,
        // the bottom, in layout 2. The extra 180 degrees for direction -1 keeps the bottom glyphs
        // upright.
        double a = double(centre[i].x) / totalAdvanceX * direction * span + start;
        double glyphAngle = -a + (direction == -1 ? 180 : 0);
        // centre.y is negative above the baseline, so -10 moves the glyph 10 outwards over the top
        // and 10 inwards along the bottom.
        double rr = R - centre[i].y * direction, rad = a * 3.14159265358979 / 180;
        out.push_back({a, glyphAngle, {cx + dx + LONG(rr * std::sin(rad)), cy + dy + LONG(-(rr * std::cos(rad)))}});
    }
    return out;
}

void CDTextOnCurve::Draw(HDC dc, const RECT& rect, COLORREF colour, LONG dx, LONG dy, double start,
                         double end, int direction)
{
    std::vector<Placement> places = Layout(dc, rect, dx, dy, start, end, direction);
    for (size_t i = 0; i < places.size(); ++i) {
        CDGlyph& g = glyphs[i];
        // The angle must be set before Load, which turns the outline itself. A failed or blank
        // glyph is skipped but still keeps its place on the arc.
        g.SetAngle(places[i].glyphAngle);
        if (g.Load(BYTE(text[i]), dc, font)) g.Draw(dc, places[i].centre.x, places[i].centre.y, colour);
        g.Free();
    }
}
