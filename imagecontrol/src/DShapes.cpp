// Arrows and poly-lines.
#include "DObject.h"
#include <algorithm>
#include <cmath>

namespace {

const double kNorm = 1073741824.0;   // 2^30

// A corner is a pair of flags, right then bottom, so {1, 0} is the top right and maps to handle 2.
// BeginResize holds the inverse mapping, and the two must agree.
int HandleOfCorner(const LONG c[2]) { return c[0] ? (c[1] ? 7 : 2) : (c[1] ? 5 : 0); }

POINT CornerPoint(const RECT& b, const LONG c[2])
{
    return {c[0] ? b.right : b.left, c[1] ? b.bottom : b.top};
}

// y of the line through a with direction d at x.
double LineY(double ax, double ay, double dx, double dy, double x) { return ay + (x - ax) * dy / dx; }

// The limits may come in either order and are inclusive.
bool Between(double v, double a, double b) { return v >= std::min(a, b) && v <= std::max(a, b); }

} // namespace

// Arrow ------------------------------------------------------------------------

CDArrowObject::CDArrowObject()
    : startCorner{0, 0}, endCorner{1, 1}, startHead{0, 0, 0}, endHead{0, 0, 0}, resizeMode(0), anchor{0, 0}
{
}

CDObject* CDArrowObject::Clone(bool) const
{
    CDArrowObject* c = new CDArrowObject(*this);
    // The copy belongs to no group or page until it is inserted somewhere.
    c->parent = nullptr;
    c->page = nullptr;
    return c;
}

// The bounds alone cannot tell which way the arrow points. The corner flags pick the corner for
// each end.
POINT CDArrowObject::StartPoint() const { return CornerPoint(bounds, startCorner); }
POINT CDArrowObject::EndPoint() const { return CornerPoint(bounds, endCorner); }

void CDArrowObject::DrawFeedback(HDC dc, const RECT& r)
{
    if (!dc) return;
    // R2_NOT inverts the pixels, so drawing the same line twice restores the screen.
    int rop = SetROP2(dc, R2_NOT);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.bottom);
    SetROP2(dc, rop);
}

bool CDArrowObject::EndTrack(CDMouseState& s)
{
    // Both points are saved before the base call, which receives s by non-const reference.
    POINT press = {s.drag.left, s.drag.top};
    POINT release = s.page;
    if (!CDVectorObject::EndTrack(s)) return false;
    // An end on the left or top edge gets flag 0, otherwise 1. Dragging from (500,100) to
    // (200,300), with bounds 200,100,500,300, gives start {1,0} and end {0,1}.
    startCorner[0] = press.x != bounds.left;
    startCorner[1] = press.y != bounds.top;
    endCorner[0] = release.x != bounds.left;
    endCorner[1] = release.y != bounds.top;
    return true;
}

// Computes the head at q for a line coming from p, in page units. The result is empty for a length
// below 1, for coinciding ends, which have no direction, and for styles other than 1 to 4.
std::vector<POINT> CDArrowObject::HeadPoints(const CDArrowHead& head, POINT p, POINT q)
{
    std::vector<POINT> out;
    double L = head.length;
    if (L < 1) return out;
    double vx = double(q.x) - p.x, vy = double(q.y) - p.y, d = std::sqrt(vx * vx + vy * vy);
    if (d == 0) return out;
    // The middle of the head's base, one head length back from the tip. From (0,0) to (100,0) with
    // length 20 and width 10 it is (80,0), the sides are (80,5) and (80,-5), and the notch is
    // (90,0).
    double bx = q.x - L / d * vx, by = q.y - L / d * vy;
    LONG h = head.width / 2;
    double ox, oy;
    // A horizontal line is handled apart because vy is zero and the slope below divides by it.
    if (q.y == p.y) {
        ox = 0;
        oy = h;
    } else {
        // Finds the offset of length h at right angles to the line. For direction (3,4) and h =
        // 50, m is 0.75, ox is 40 and oy is 30; (-40,30) is perpendicular to (3,4).
        double m = vx / vy;
        ox = std::sqrt(double(h) * h / (m * m + 1));
        oy = m * ox;
    }
    POINT tip = q;
    POINT s1 = {RoundHalfUp(bx - ox), RoundHalfUp(by + oy)};
    POINT s2 = {RoundHalfUp(bx + ox), RoundHalfUp(by - oy)};
    POINT n = {RoundHalfUp(q.x - L * 0.5 / d * vx), RoundHalfUp(q.y - L * 0.5 / d * vy)};
    switch (head.style) {
    case 1: case 2: out = {tip, s1, s2}; break;
    case 3: case 4: out = {tip, s1, n, s2}; break;
    default: break;
    }
    return out;
}

void CDArrowObject::DrawHead(HDC dc, const CDArrowHead& head, POINT from, POINT tip)
{
    std::vector<POINT> pts = HeadPoints(head, from, tip);
    if (pts.empty()) return;
    CDMapper* m = Mapper();
    // The head is built in page units and mapped only here, so it scales with the page.
    for (POINT& p : pts) m->PointToDevice(p);
    switch (head.style) {
    case 1:
        MoveToEx(dc, pts[0].x, pts[0].y, nullptr); LineTo(dc, pts[1].x, pts[1].y);
        MoveToEx(dc, pts[0].x, pts[0].y, nullptr); LineTo(dc, pts[2].x, pts[2].y);
        break;
    case 3:
        MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
        // Visits the remaining points and returns to the tip, giving a closed but unfilled
        // outline.
        for (int i : {1, 2, 3, 0}) LineTo(dc, pts[i].x, pts[i].y);
        break;
    // Reached by styles 2 and 4 alone, since other styles yield no points. Polygon fills them with
    // the current brush.
    default:
        Polygon(dc, pts.data(), int(pts.size()));
        break;
    }
}

bool CDArrowObject::Draw(HDC dc, const RECT& device, const RECT& pageRect)
{
    return CDVectorObject::Draw(dc, device, pageRect);
}

void CDArrowObject::DrawPrimitive(HDC dc, const RECT&)
{
    // The ends are kept in page units beside their device copies, because DrawHead does its own
    // mapping.
    POINT s = StartPoint(), e = EndPoint(), ds = s, de = e;
    CDMapper* m = Mapper();
    m->PointToDevice(ds);
    m->PointToDevice(de);
    BeginPath(dc);
    MoveToEx(dc, ds.x, ds.y, nullptr);
    LineTo(dc, de.x, de.y);
    EndPath(dc);
    StrokePath(dc);
    DrawHead(dc, endHead, s, e);
    DrawHead(dc, startHead, e, s);
}

HPEN CDArrowObject::MakePen()
{
    // Square caps reach half a pen width past the ends, which would show beyond a head's tip, so
    // this pen is used only for solid lines without heads.
    if (attr.penWidth != -1 && attr.penStyle == PS_SOLID && startHead.length == 0 && endHead.length == 0) {
        LOGBRUSH lb = {BS_SOLID, attr.lineColour, 0};
        LONG w = (flags & DOF_AUXILIARY) ? 1 : DeviceWidth(attr.penWidth);
        // The width is held to at least 1, as a thin line can scale down to 0.
        return ExtCreatePen(PS_GEOMETRIC | PS_SOLID | PS_ENDCAP_SQUARE, DWORD(std::max<LONG>(w, 1)), &lb, 0, nullptr);
    }
    return CDVectorObject::MakePen();
}

HBRUSH CDArrowObject::MakeBrush()
{
    // Without a fill of its own, the arrow uses the line colour, so filled heads match the shaft.
    // ownsBrush_ marks the brush as one to be deleted after drawing.
    if (attr.filled) return CDVectorObject::MakeBrush();
    ownsBrush_ = true;
    return CreateSolidBrush(attr.lineColour);
}

bool CDArrowObject::HandleEnabled(int index) const
{
    // Only the two corners where the arrow ends can be dragged.
    return index == HandleOfCorner(startCorner) || index == HandleOfCorner(endCorner);
}

bool CDArrowObject::BeginResize(int handle, CDMouseState*)
{
    LONG c[2];
    switch (handle) {
    case 0: c[0] = 0; c[1] = 0; break;
    case 2: c[0] = 1; c[1] = 0; break;
    case 5: c[0] = 0; c[1] = 1; break;
    case 7: c[0] = 1; c[1] = 1; break;
    // Mode 0 makes ResizeAtHandle fall back to the ordinary rectangle resize.
    default: resizeMode = 0; return true;
    }
    if (c[0] == startCorner[0] && c[1] == startCorner[1]) {
        resizeMode = 1;
        // The opposite end is stored once and stays fixed for the drag, even when the dragged end
        // crosses it and the corners swap.
        anchor = EndPoint();
    } else if (c[0] == endCorner[0] && c[1] == endCorner[1]) {
        resizeMode = 2;
        anchor = StartPoint();
    } else {
        resizeMode = 0;
    }
    return true;
}

void CDArrowObject::ResizeAtHandle(LONG dx, LONG dy, int handle, bool live)
{
    if (!live || !resizeMode) {
        CDObject::ResizeAtHandle(dx, dy, handle, live);
        return;
    }
    POINT dragged = resizeMode == 1 ? StartPoint() : EndPoint();
    // The shift is added to the current end, so each live call must pass the movement since the
    // previous one.
    dragged.x += dx;
    dragged.y += dy;
    POINT s = resizeMode == 1 ? dragged : anchor, e = resizeMode == 1 ? anchor : dragged;
    // With the start fixed at (100,100) and the end dragged from (300,200) to (50,200), the bounds
    // become 50,100,100,200, and the flags below become start {1,0}, end {0,1}.
    RECT b = {std::min(s.x, e.x), std::min(s.y, e.y), std::max(s.x, e.x), std::max(s.y, e.y)};
    // Keeps the bounds from becoming empty for an exactly vertical or horizontal arrow. The flags
    // still put both ends on the same edge.
    b.right = std::max(b.right, b.left + 1);
    b.bottom = std::max(b.bottom, b.top + 1);
    bounds = b;
    startCorner[0] = s.x != b.left; startCorner[1] = s.y != b.top;
    endCorner[0] = e.x != b.left; endCorner[1] = e.y != b.top;
}

void CDArrowObject::Rotate(double degrees, LONG cx, LONG cy, LONG dx, LONG dy, RECT& out)
{
    CDObject::Rotate(degrees, cx, cy, dx, dy, out);
    double a = degrees;
    if (a < -180) a += 360;
    else if (a >= 180) a -= 360;
    // Rounds to the nearest quarter turn. 90 gives floor(1.5) = 1, and 270, already folded to -90,
    // gives floor(-0.5) = -1.
    int k = int(std::floor((a + 45) / 90));
    // Corners in clockwise order, so one step is a quarter turn: the top left goes to the top
    // right for k = 1 and to the bottom left for k = -1.
    static const LONG order[4][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 1}};
    for (LONG* c : {startCorner, endCorner}) {
        int i = 0;
        while (i < 4 && !(order[i][0] == c[0] && order[i][1] == c[1])) ++i;
        int j = (((i + k) % 4) + 4) % 4;   // k may be negative
        c[0] = order[j][0];
        c[1] = order[j][1];
    }
}

bool CDArrowObject::HitTest(LONG x, LONG y, LONG) const
{
    POINT s = StartPoint(), e = EndPoint();
    // A vertical arrow would divide by zero in LineY, so it is tested by plain distance.
    if (s.x == e.x) return std::labs(x - s.x) <= 2500 && Between(y, s.y, e.y);
    double vx = double(e.x) - s.x, vy = double(e.y) - s.y;
    // Scales the direction to 2500 page units, the reach on either side. For (3000,4000), k is 0.5
    // and the perpendicular offset is 2000 by 1500.
    double k = 2500.0 / std::sqrt(vx * vx + vy * vy);
    double ox = LONG(k * vy), oy = LONG(k * vx);
    // Between the two parallels...
    if (!Between(y, LineY(s.x - ox, s.y + oy, vx, vy, x), LineY(s.x + ox, s.y - oy, vx, vy, x)))
        return false;
    // ...and between the two perpendiculars through the ends.
    double px = -vy, py = vx;
    // For a horizontal arrow the perpendiculars are vertical, and comparing x replaces the
    // division by zero.
    if (px == 0) return Between(x, s.x, e.x);
    return Between(y, LineY(s.x, s.y, px, py, x), LineY(e.x, e.y, px, py, x));
}

bool CDArrowObject::SetAttributes(const CDAttributeRecord& r, int& changed)
{
    bool any = CDVectorObject::SetAttributes(r, changed);
    if ((r.maskA & AM_PENWIDTH) && r.penWidth == -1) {
        // An arrow always has a line.
        LONG w = 250;
        MergeField(AM_PENWIDTH, r.maskA, changed, &attr.penWidth, &w, 4);
    }
    // The compound assignment evaluates both merges regardless of earlier results, so neither head
    // is skipped.
    any |= MergeField(AM_STARTHEAD, r.maskA, changed, &startHead, &r.startHead, sizeof startHead);
    any |= MergeField(AM_ENDHEAD, r.maskA, changed, &endHead, &r.endHead, sizeof endHead);
    return any;
}

bool CDArrowObject::GetAttributes(CDAttributeRecord& r) const
{
    CDVectorObject::GetAttributes(r);
    r.maskA |= AM_STARTHEAD | AM_ENDHEAD;
    r.startHead = startHead;
    r.endHead = endHead;
    return true;
}

// Poly -----------------------------------------------------------------------

CDPolyObject::CDPolyObject() : count(0), leaveOpen(0) {}

CDObject* CDPolyObject::Clone(bool) const
{
    CDPolyObject* c = new CDPolyObject(*this);
    c->parent = nullptr;
    c->page = nullptr;
    // Points of a figure still being clicked together stay with the original.
    c->raw.clear();
    return c;
}

// Stores each point as a fraction of the bounds scaled to 2^30, so moving or resizing the bounds
// needs no change to the points. With x from 100 to 300, a point at 150 becomes 0.25 * 2^30.
void CDPolyObject::SetPagePoints(const std::vector<POINT>& pts)
{
    if (pts.empty()) return;
    RECT b = {pts[0].x, pts[0].y, pts[0].x, pts[0].y};
    for (const POINT& p : pts) {
        b.left = std::min(b.left, p.x); b.right = std::max(b.right, p.x);
        b.top = std::min(b.top, p.y); b.bottom = std::max(b.bottom, p.y);
    }
    bounds = b;
    LONG w = RectWidth(b), h = RectHeight(b);
    points.clear();
    // A zero width or height stores 0 instead of dividing by it.
    for (const POINT& p : pts)
        points.push_back({w ? RoundHalfUp(double(p.x - b.left) / w * kNorm) : 0,
                          h ? RoundHalfUp(double(p.y - b.top) / h * kNorm) : 0});
    count = LONG(points.size());
}

// Undoes SetPagePoints against the current bounds. The fraction 0.25 gives 150 for bounds 100 to
// 300, and 200 once they are widened to 500.
bool CDPolyObject::GetPoints(std::vector<POINT>& out) const
{
    out.clear();
    LONG w = RectWidth(bounds), h = RectHeight(bounds);
    for (const POINT& p : points)
        out.push_back({RoundHalfUp(p.x * double(w) / kNorm + bounds.left),
                       RoundHalfUp(p.y * double(h) / kNorm + bounds.top)});
    return true;
}

bool CDPolyObject::Draw(HDC dc, const RECT&, const RECT& pageRect)
{
    CDMapper* m = Mapper();
    // Nothing to show counts as success, not as a failure.
    if (!Visible(pageRect) || !m || points.empty()) return true;
    std::vector<POINT> pts;
    GetPoints(pts);
    for (POINT& p : pts) m->PointToDevice(p);
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    if (!MakePenAndBrush(brush, pen)) return false;
    HGDIOBJ ob = SelectObject(dc, brush);
    HGDIOBJ op = SelectObject(dc, pen);
    int rop = SetROP2(dc, attr.drawMode);
    // A filled figure is drawn as a polygon even if its ends differ, since Polygon closes it by
    // itself.
    bool open = !attr.filled && (points.front().x != points.back().x || points.front().y != points.back().y);
    if (open) {
        MoveToEx(dc, pts[0].x, pts[0].y, nullptr);
        for (size_t i = 1; i < pts.size(); ++i) LineTo(dc, pts[i].x, pts[i].y);
    } else {
        int mode = SetPolyFillMode(dc, WINDING);
        Polygon(dc, pts.data(), int(pts.size()));
        SetPolyFillMode(dc, mode);
    }
    SetROP2(dc, rop);
    // The old pen and brush go back first, because GDI objects must not be deleted while selected
    // into a DC.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    if (ownsBrush_) DeleteObject(brush);
    return true;
}

void CDPolyObject::Rotate(double degrees, LONG cx, LONG cy, LONG dx, LONG dy, RECT& out)
{
    CDObject::Rotate(degrees, cx, cy, dx, dy, out);
    double a = degrees < 0 ? degrees + 360 : degrees;
    // Nearest quarter turn: -90 becomes 270 and gives k = 3. A k of 4 is a full turn and changes
    // nothing.
    int k = int((a + 45) / 90);
    // Turns the points about the middle of the 2^30 square, while the base call handles the
    // bounds. For k = 1 the point (0,0) goes to (2^30,0), from top left to top right, the same
    // direction as for arrows.
    double r = k * 90 * kDegToRad, c = std::cos(r), s = std::sin(r), m = kNorm / 2;
    for (POINT& p : points) {
        double x = p.x - m, y = p.y - m;
        p = {RoundHalfAway(x * c - y * s + m), RoundHalfAway(x * s + y * c + m)};
    }
}

bool CDPolyObject::BeginTrack(CDMouseState& s)
{
    // An empty raw list means a new figure. The first point itself is added in EndTrack, so later
    // calls only stretch the rubber segment.
    if (raw.empty()) {
        raw.reserve(50);
        if (s.record) attr.lineColour = s.record->record.lineColour;
        s.feedback = {s.device.x, s.device.y, s.device.x, s.device.y};
        s.drag = {s.page.x, s.page.y, s.page.x, s.page.y};
        return true;
    }
    // Must run before the end point changes, since erasing means drawing the identical segment
    // again.
    EraseFeedback(s.windowDC, s.feedback);
    s.feedback.right = s.device.x;
    s.feedback.bottom = s.device.y;
    DrawFeedback(s.windowDC, s.feedback);
    return true;
}

// Only the rubber segment from the last point is XOR-drawn and erased.
void CDPolyObject::DrawFeedback(HDC dc, const RECT& r)
{
    if (!dc || raw.empty()) return;
    int rop = SetROP2(dc, R2_NOT);
    MoveToEx(dc, r.left, r.top, nullptr);
    LineTo(dc, r.right, r.bottom);
    SetROP2(dc, rop);
}

void CDPolyObject::EraseFeedback(HDC dc, const RECT& r) { DrawFeedback(dc, r); }

void CDPolyObject::Finish()
{
    // Repeats the first point at the end unless the figure may stay open. Draw tells closed from
    // open by comparing these two points.
    if (!leaveOpen && raw.size() > 1 &&
        (raw.front().x != raw.back().x || raw.front().y != raw.back().y))
        raw.push_back(raw.front());
    SetPagePoints(raw);
    raw.clear();
}

bool CDPolyObject::EndTrack(CDMouseState& s)
{
    EraseFeedback(s.windowDC, s.feedback);
    POINT p = s.page;
    // A click within 2500 page units of the first point on both axes closes the figure.
    if (!raw.empty() && std::labs(p.x - raw[0].x) <= 2500 && std::labs(p.y - raw[0].y) <= 2500) {
        if (raw.size() == 1) {   // a figure of one point is abandoned
            raw.clear();
            return false;
        }
        // Adds the exact first point rather than the clicked one, so that the ends match.
        raw.push_back(raw[0]);
    } else {
        raw.push_back(p);
        // The 49th point ends the figure by itself. With the closing point Finish may add, that
        // makes 50, the number reserved in BeginTrack.
        if (raw.size() < 49) {
            // Collapses the segment onto the new point, where the next one starts. DMR_PENDING
            // sets this false return apart from that of an abandoned figure.
            s.feedback = {s.device.x, s.device.y, s.device.x, s.device.y};
            s.result |= DMR_PENDING;
            return false;
        }
    }
    if (s.record) OnCreated(s);
    Finish();
    return true;
}

bool CDPolyObject::DoubleClick(CDMouseState& s)
{
    // Ends the figure with the points gathered so far and adds none of its own. Fewer than two do
    // not make a line.
    if (raw.size() < 2) return false;
    if (s.record) OnCreated(s);
    Finish();
    return true;
}
