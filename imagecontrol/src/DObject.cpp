// Page objects: the base, the mapper, the rectangle utilities and the
// vector shapes.
#include "DObject.h"
#include <algorithm>
#include <cmath>
#include <cstdlib>

LONG RectWidth(const RECT& r) { return r.right - r.left; }
LONG RectHeight(const RECT& r) { return r.bottom - r.top; }
POINT CentreOf(const RECT& r) { return {r.left + RectWidth(r) / 2, r.top + RectHeight(r) / 2}; }
void OffsetBounds(RECT& r, LONG dx, LONG dy) { r.left += dx; r.right += dx; r.top += dy; r.bottom += dy; }
void MoveTo(RECT& r, LONG left, LONG top) { OffsetBounds(r, left - r.left, top - r.top); }
// Only the left and top are kept from going negative; the rectangle may still reach past the right
// or bottom of its surroundings.
void CentreAt(RECT& r, POINT c)
{
    MoveTo(r, std::max<LONG>(0, c.x - RectWidth(r) / 2), std::max<LONG>(0, c.y - RectHeight(r) / 2));
}

// Scales inner by the smaller of the two ratios, keeping its proportions, and centres it. A 30 by
// 30 inner in a 100 by 50 outer at the origin scales by 1.667 to 50 by 50 and starts at x = 25, y
// = 0.
RECT FitInto(const RECT& outer, const RECT& inner)
{
    LONG ow = RectWidth(outer), oh = RectHeight(outer), iw = RectWidth(inner), ih = RectHeight(inner);
    // An empty side would divide by zero or vanish, so inner comes back unchanged.
    if (!ow || !oh || !iw || !ih) return inner;
    double s = std::min(double(ow) / iw, double(oh) / ih);
    // The cap stops rounding from making the result larger than outer.
    LONG w = std::min<LONG>(LONG(iw * s + 0.5), ow), h = std::min<LONG>(LONG(ih * s + 0.5), oh);
    RECT r;
    r.left = outer.left + (ow - w) / 2;
    r.top = outer.top + (oh - h) / 2;
    r.right = r.left + w;
    r.bottom = r.top + h;
    return r;
}

// Left is corrected after right, and top after bottom, so an oversized rectangle keeps its left
// and top edges in view: 0..120 in 0..100 first moves to -20..100 and then back to 0..120.
void PushInside(RECT& r, const RECT& outer)
{
    if (r.right > outer.right) OffsetBounds(r, outer.right - r.right, 0);
    if (r.left < outer.left) OffsetBounds(r, outer.left - r.left, 0);
    if (r.bottom > outer.bottom) OffsetBounds(r, 0, outer.bottom - r.bottom);
    if (r.top < outer.top) OffsetBounds(r, 0, outer.top - r.top);
}

// Edges count as inside, so rectangles that merely touch do meet, unlike with IntersectRect.
bool RectsMeet(const RECT& a, const RECT& b)
{
    return a.left <= b.right && b.left <= a.right && a.top <= b.bottom && b.top <= a.bottom;
}

// The two roundings differ only for negative halves: -2.5 becomes -2 here and -3 in RoundHalfAway.
LONG RoundHalfUp(double v) { return LONG(std::floor(v + 0.5)); }
LONG RoundHalfAway(double v) { return v < 0 ? -LONG(std::floor(-v + 0.5)) : LONG(std::floor(v + 0.5)); }

// Handles run row by row: 0 to 2 along the top, 3 and 4 at the sides, 5 to 7 along the bottom. The
// resizing, scaling and hit testing code depends on this numbering. Any other index yields the
// bottom right corner.
POINT HandlePoint(const RECT& r, int h)
{
    LONG cx = r.left + RectWidth(r) / 2, cy = r.top + RectHeight(r) / 2;
    switch (h) {
    case 0: return {r.left, r.top};
    case 1: return {cx, r.top};
    case 2: return {r.right, r.top};
    case 3: return {r.left, cy};
    case 4: return {r.right, cy};
    case 5: return {r.left, r.bottom};
    case 6: return {cx, r.bottom};
    default: return {r.right, r.bottom};
    }
}

// Turns the four corners about (cx, cy) and returns the upright box around them. With y growing
// downwards, positive angles turn clockwise. 0,0,100,50 turned by 90 degrees about the origin
// gives -50,0,0,100.
RECT RotatedBounds(const RECT& r, double degrees, LONG cx, LONG cy)
{
    double a = degrees * kDegToRad, c = std::cos(a), s = std::sin(a);
    POINT corners[4] = {{r.left, r.top}, {r.right, r.top}, {r.right, r.bottom}, {r.left, r.bottom}};
    // Starting inside out lets the first corner set all four sides.
    RECT out = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
    for (const POINT& p : corners) {
        LONG x = RoundHalfAway((p.x - cx) * c - (p.y - cy) * s + cx);
        LONG y = RoundHalfAway((p.x - cx) * s + (p.y - cy) * c + cy);
        out.left = std::min(out.left, x); out.right = std::max(out.right, x);
        out.top = std::min(out.top, y); out.bottom = std::max(out.bottom, y);
    }
    return out;
}

// There are 39.37 inches in a metre, so 72 dpi gives 2834.65, rounded to 2835.
LONG DpiToPelsPerMetre(LONG dpi) { return LONG(dpi * 0.39370078740157477 * 100 + 0.5); }

// Mapper -------------------------------------------------------------------

void CDMapper::Set(const RECT& p, const RECT& d)
{
    pageRect = p;
    deviceRect = d;
    // Each direction divides by the size of its source rectangle, so an empty device rectangle
    // disables only the way to the page, and an empty page rectangle only the way to the device.
    // For a page 1000 wide on a device 100 wide, toDevice[0] is 0.1 and toPage[0] is 10.
    toPageValid = RectWidth(d) && RectHeight(d);
    toDeviceValid = RectWidth(p) && RectHeight(p);
    toPage[0] = toPageValid ? double(RectWidth(p)) / RectWidth(d) : 0.0;
    toPage[1] = toPageValid ? double(RectHeight(p)) / RectHeight(d) : 0.0;
    toDevice[0] = toDeviceValid ? double(RectWidth(d)) / RectWidth(p) : 0.0;
    toDevice[1] = toDeviceValid ? double(RectHeight(d)) / RectHeight(p) : 0.0;
}

// The conversion to LONG cuts off the fraction toward zero. On false the point is left as it was,
// still in page units.
bool CDMapper::PointToDevice(POINT& p) const
{
    if (!toDeviceValid) return false;
    p.x = LONG((p.x - pageRect.left) * toDevice[0] + deviceRect.left);
    p.y = LONG((p.y - pageRect.top) * toDevice[1] + deviceRect.top);
    return true;
}

bool CDMapper::RectToDevice(RECT& r) const
{
    if (!toDeviceValid) return false;
    // Mapping the corners rather than a corner and a size makes neighbours that share a page edge
    // share the same device edge too.
    POINT a = {r.left, r.top}, b = {r.right, r.bottom};
    PointToDevice(a);
    PointToDevice(b);
    r = {a.x, a.y, b.x, b.y};
    return true;
}

// Sizes ignore the origins of both rectangles. Small ones can shrink to 0: 9 page units at a
// factor of 0.1 give 0 pixels.
bool CDMapper::SizeToDevice(SIZE& s) const
{
    if (!toDeviceValid) return false;
    s.cx = LONG(s.cx * toDevice[0]);
    s.cy = LONG(s.cy * toDevice[1]);
    return true;
}

bool CDMapper::RectToPage(RECT& r) const
{
    if (!toPageValid) return false;
    r.left = LONG((r.left - deviceRect.left) * toPage[0] + pageRect.left);
    r.right = LONG((r.right - deviceRect.left) * toPage[0] + pageRect.left);
    r.top = LONG((r.top - deviceRect.top) * toPage[1] + pageRect.top);
    r.bottom = LONG((r.bottom - deviceRect.top) * toPage[1] + pageRect.top);
    return true;
}

bool CDMapper::SizeToPage(SIZE& s) const
{
    if (!toPageValid) return false;
    s.cx = LONG(s.cx * toPage[0]);
    s.cy = LONG(s.cy * toPage[1]);
    return true;
}

// Base ---------------------------------------------------------------------

CDObject::CDObject()
    : bounds{0, 0, 0, 0}, spare1(0), spare2(1), flags(0), spare3(0), id(-2), fieldCode(0),
      layoutFlags(0), parent(nullptr), page(nullptr)
{
}

CDObject::~CDObject() {}

// Leaves parent and page alone, so a copy belongs to no page. Until it gets one, Mapper returns
// null and drawing and handle tests do nothing.
void CDObject::CopyCommon(const CDObject& f)
{
    bounds = f.bounds;
    spare1 = f.spare1; spare2 = f.spare2;
    flags = f.flags;
    spare3 = f.spare3;
    id = f.id;
    fieldCode = f.fieldCode;
    layoutFlags = f.layoutFlags;
}

CDMapper* CDObject::Mapper() const { return page ? &page->mapper : nullptr; }

bool CDObject::Visible(const RECT& pageRect) const
{
    return !(flags & DOF_HIDDEN) && RectsMeet(bounds, pageRect);
}

// Mouse tracking keeps two rectangles: feedback in device pixels for the outline on screen, and
// drag in page units for the final bounds. Left and top hold the starting point until EndTrack
// sorts the sides.
bool CDObject::BeginTrack(CDMouseState& s)
{
    s.feedback = {s.device.x, s.device.y, s.device.x, s.device.y};
    s.drag = {s.page.x, s.page.y, s.page.x, s.page.y};
    DrawFeedback(s.windowDC, s.feedback);
    return true;
}

// Drawing inverts the pixels, so drawing the same rectangle a second time restores them. Each
// outline must therefore be erased with exactly the coordinates it was drawn with.
void CDObject::EraseFeedback(HDC dc, const RECT& r) { DrawFeedback(dc, r); }

void CDObject::DrawFeedback(HDC dc, const RECT& r)
{
    if (!dc) return;
    int rop = SetROP2(dc, R2_NOT);
    HGDIOBJ b = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, b);
    SetROP2(dc, rop);
}

void CDObject::Track(CDMouseState& s)
{
    // Must come before the feedback rectangle changes, or the old outline would stay on the
    // screen.
    EraseFeedback(s.windowDC, s.feedback);
    s.feedback.right = s.device.x;
    s.feedback.bottom = s.device.y;
    DrawFeedback(s.windowDC, s.feedback);
}

static void Normalise(RECT& r)
{
    if (r.right < r.left) std::swap(r.left, r.right);
    if (r.bottom < r.top) std::swap(r.top, r.bottom);
}

// Removes the outline, takes the final mouse position and sorts both rectangles, so dragging up or
// left works as well. The result tells a drag from a click: 5 pixels in either direction are
// enough, while 4 by 4 returns false.
bool CDObject::EndTrack(CDMouseState& s)
{
    EraseFeedback(s.windowDC, s.feedback);
    s.feedback.right = s.device.x;
    s.feedback.bottom = s.device.y;
    s.drag.right = s.page.x;
    s.drag.bottom = s.page.y;
    Normalise(s.feedback);
    Normalise(s.drag);
    return RectWidth(s.feedback) >= 5 || RectHeight(s.feedback) >= 5;
}

bool CDObject::DoubleClick(CDMouseState&) { return WantsMultiClick(); }
void CDObject::CancelTrack(CDMouseState& s) { EraseFeedback(s.windowDC, s.feedback); }
bool CDObject::OnCreated(CDMouseState&) { return true; }
bool CDObject::Draw(HDC, const RECT&, const RECT&) { return true; }
bool CDObject::PaintPixels(const RECT&, COLORREF) { return true; }

void CDObject::DrawFrame(HDC dc, const RECT&, const RECT& pageRect)
{
    CDMapper* m = Mapper();
    if (!Selected() || !Visible(pageRect) || !m) return;
    RECT r = bounds;
    if (!m->RectToDevice(r)) return;
    // Stock pens and brushes are shared by the system and need no deletion, only the reselection
    // of the old ones. The null brush keeps the object's content visible inside the frame.
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, r.left, r.top, r.right, r.bottom);
    SelectObject(dc, brush);
    SelectObject(dc, pen);
}

void CDObject::DrawHandles(HDC dc, const RECT&, const RECT& pageRect)
{
    CDMapper* m = Mapper();
    if (!Selected() || !Visible(pageRect) || !m) return;
    HGDIOBJ pen = SelectObject(dc, GetStockObject(BLACK_PEN));
    HGDIOBJ brush = SelectObject(dc, GetStockObject(WHITE_BRUSH));
    for (int h = 0; h < 8; ++h) {
        if (!HandleEnabled(h)) continue;
        POINT p = HandlePoint(bounds, h);
        m->PointToDevice(p);
        // Rectangle leaves out its right and bottom edges, so this draws a 7 by 7 pixel square
        // centred on the handle.
        Rectangle(dc, p.x - 3, p.y - 3, p.x + 4, p.y + 4);
    }
    SelectObject(dc, brush);
    SelectObject(dc, pen);
}

void CDObject::Offset(LONG dx, LONG dy) { OffsetBounds(bounds, dx, dy); }

// Moves only the sides that belong to the handle and keeps the object at least 1000 page units
// wide and high. For 0..3000 and handle 4, a dx of -2500 would leave 500, so the right side stops
// at 1000.
void CDObject::ResizeAtHandle(LONG dx, LONG dy, int h, bool)
{
    const LONG kMin = 1000;
    if (h == 0 || h == 1 || h == 2) bounds.top = std::min(bounds.top + dy, bounds.bottom - kMin);
    if (h == 0 || h == 3 || h == 5) bounds.left = std::min(bounds.left + dx, bounds.right - kMin);
    if (h == 5 || h == 6 || h == 7) bounds.bottom = std::max(bounds.top + kMin, bounds.bottom + dy);
    if (h == 2 || h == 4 || h == 7) bounds.right = std::max(bounds.left + kMin, bounds.right + dx);
}

// Handles choose which sides move, so 1 and 6 change only the height, and 3 and 4 only the width.
// With anchor set, the opposite side is scaled from the page origin as well. For 100..300, sx = 2
// and handle 4 the result is 100..500, or 200..600 with anchor.
void CDObject::Scale(double sx, double sy, int h, bool anchor)
{
    // Both sizes are taken before any side changes, since the steps below overwrite the bounds.
    LONG w = LONG(RectWidth(bounds) * sx + 0.5), ht = LONG(RectHeight(bounds) * sy + 0.5);
    if (h == 0 || h == 1 || h == 2) {
        if (anchor) bounds.bottom = LONG(bounds.bottom * sy + 0.5);
        bounds.top = bounds.bottom - ht;
    }
    if (h == 0 || h == 3 || h == 5) {
        if (anchor) bounds.right = LONG(bounds.right * sx + 0.5);
        bounds.left = bounds.right - w;
    }
    if (h == 5 || h == 6 || h == 7) {
        if (anchor) bounds.top = LONG(bounds.top * sy + 0.5);
        bounds.bottom = bounds.top + ht;
    }
    if (h == 2 || h == 4 || h == 7) {
        if (anchor) bounds.left = LONG(bounds.left * sx + 0.5);
        bounds.right = bounds.left + w;
    }
}

// Writes the rotated box to out, shifted by dx and dy, and leaves the object's own bounds as they
// are.
void CDObject::Rotate(double degrees, LONG cx, LONG cy, LONG dx, LONG dy, RECT& out)
{
    out = RotatedBounds(bounds, degrees, cx, cy);
    OffsetBounds(out, dx, dy);
}

bool CDObject::CropTo(const RECT&) { return false; }
bool CDObject::Serialize(HGLOBAL*, int) const { return false; }
int CDObject::Traverse(TraverseFn fn, int value) { return fn(this, value); }

bool CDObject::HitHandle(LONG x, LONG y, int& index)
{
    CDMapper* m = Mapper();
    if (!Selected() || !m) return false;
    // Six pixels each way, converted to page units, keep the sensitive area the same on screen at
    // any zoom. It is somewhat larger than the 7 pixel square DrawHandles paints.
    SIZE half = {6, 6};
    if (!m->SizeToPage(half)) return false;
    RECT grown = {bounds.left - half.cx, bounds.top - half.cy, bounds.right + half.cx, bounds.bottom + half.cy};
    RECT shrunk = {bounds.left + half.cx, bounds.top + half.cy, bounds.right - half.cx, bounds.bottom - half.cy};
    // The handles lie on the border, so points outside the grown rectangle or well inside the
    // shrunk one are refused before the single handles are tried.
    if (x < grown.left || x > grown.right || y < grown.top || y > grown.bottom) return false;
    if (x > shrunk.left && x < shrunk.right && y > shrunk.top && y < shrunk.bottom) return false;
    for (int h = 0; h < 8; ++h) {
        if (!HandleEnabled(h)) continue;
        POINT p = HandlePoint(bounds, h);
        // On a small object the areas overlap, and the lowest enabled handle number wins. index is
        // written only on a hit.
        if (x >= p.x - half.cx && x < p.x + half.cx && y >= p.y - half.cy && y < p.y + half.cy) {
            index = h;
            return true;
        }
    }
    return false;
}

bool CDObject::HandleEnabled(int index) const { return index >= 0 && index < 8; }
bool CDObject::BeginResize(int, CDMouseState*) { return true; }

bool CDObject::HitTest(LONG x, LONG y, LONG) const
{
    return x >= bounds.left && x <= bounds.right && y >= bounds.top && y <= bounds.bottom;
}

void CDObject::GetResolution(LONG& x, LONG& y) const { x = 72; y = 72; }
bool CDObject::GetPoints(std::vector<POINT>&) const { return false; }
bool CDObject::FindImageIn(RECT&, CDImageObject*&, int&) { return false; }
bool CDObject::SetAttributes(const CDAttributeRecord&, int&) { return false; }

bool CDObject::GetAttributes(CDAttributeRecord& rec) const
{
    // Empty masks tell the caller that none of the record's fields were filled in.
    rec.maskA = rec.maskB = 0;
    return false;
}

// Vector shapes --------------------------------------------------------------

CDVectorObject::CDVectorObject()
    : attr{250, PS_SOLID, 0, BS_SOLID, HS_CROSS, 0, R2_COPYPEN, LONG(SRCCOPY), 0, 0}
{
}

void CDVectorObject::CopyVector(const CDVectorObject& f)
{
    CopyCommon(f);
    attr = f.attr;
}

bool CDVectorObject::EndTrack(CDMouseState& s)
{
    // A drag below the size limit creates nothing, and the shape's bounds stay untouched.
    if (!CDObject::EndTrack(s)) return false;
    return OnCreated(s);
}

// Takes the bounds from the finished drag, so s.drag must already be sorted, as EndTrack does, and
// in page units.
bool CDVectorObject::OnCreated(CDMouseState& s)
{
    bounds = s.drag;
    // The default attributes may include a fill setting; the shape's own one is kept and put back
    // after the merge.
    LONG filled = attr.filled;
    if (s.record) {
        int changed = 0;
        SetAttributes(s.record->record, changed);
    }
    attr.filled = filled;
    attr.spare = 0;
    return true;
}

bool CDVectorObject::Draw(HDC dc, const RECT& device, const RECT& pageRect)
{
    CDMapper* m = Mapper();
    // Having nothing to paint counts as success; false is left for failures to create a pen or
    // brush. This test also guarantees the mapper that DrawShape uses unchecked.
    if (!Visible(pageRect) || !m) return true;
    return DrawShape(dc, device);
}

bool CDVectorObject::DrawShape(HDC dc, const RECT&)
{
    HBRUSH brush = nullptr;
    HPEN pen = nullptr;
    if (!MakePenAndBrush(brush, pen)) return false;
    RECT r = bounds;
    Mapper()->RectToDevice(r);
    HGDIOBJ ob = SelectObject(dc, brush);
    HGDIOBJ op = SelectObject(dc, pen);
    int rop = SetROP2(dc, attr.drawMode);
    DrawPrimitive(dc, r);
    SetROP2(dc, rop);
    // The old objects go back into the device context before the deletions, because GDI objects
    // must not be deleted while selected.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    // An unfilled shape uses a stock brush, which is not ours to delete.
    if (ownsBrush_) DeleteObject(brush);
    return true;
}

bool CDVectorObject::MakePenAndBrush(HBRUSH& brush, HPEN& pen)
{
    brush = MakeBrush();
    if (!brush) return false;
    pen = MakePen();
    if (!pen) {
        // The caller cleans up only after success, so a brush made before the pen failed is
        // released here.
        if (ownsBrush_) DeleteObject(brush);
        return false;
    }
    return true;
}

// A width of -1 means no outline, and auxiliary objects get one pixel at any zoom. Other widths
// scale with the page; one that shrinks to 0 is still drawn one pixel wide by GDI.
HPEN CDVectorObject::MakePen()
{
    if (attr.penWidth == -1) return CreatePen(PS_NULL, 1, 0);
    LONG w = (flags & DOF_AUXILIARY) ? 1 : DeviceWidth(attr.penWidth);
    return CreatePen(attr.penStyle, w, attr.lineColour);
}

// Records in ownsBrush_ whether the brush must be deleted, which MakePenAndBrush and DrawShape
// read afterwards.
HBRUSH CDVectorObject::MakeBrush()
{
    if (attr.filled) {
        LOGBRUSH lb = {UINT(attr.brushStyle), attr.fillColour, ULONG_PTR(attr.hatch)};
        ownsBrush_ = true;
        return CreateBrushIndirect(&lb);
    }
    ownsBrush_ = false;
    return static_cast<HBRUSH>(GetStockObject(NULL_BRUSH));
}

// Uses the horizontal scale only. Without a mapper the page width comes back unconverted.
LONG CDVectorObject::DeviceWidth(LONG pageWidth) const
{
    CDMapper* m = Mapper();
    SIZE s = {pageWidth, 0};
    if (m) m->SizeToDevice(s);
    return s.cx;
}

bool CDVectorObject::SetAttributes(const CDAttributeRecord& r, int& changed)
{
    DWORD a = r.maskA;
    bool any = false;
    // The |= operator does not short-circuit, so every field is offered for merging even after an
    // earlier one has reported a change.
    any |= MergeField(AM_PENWIDTH, a, changed, &attr.penWidth, &r.penWidth, 4);
    any |= MergeField(AM_PENSTYLE, a, changed, &attr.penStyle, &r.penStyle, 4);
    any |= MergeField(AM_BRUSHSTYLE, a, changed, &attr.brushStyle, &r.brushStyle, 4);
    any |= MergeField(AM_HATCH, a, changed, &attr.hatch, &r.hatch, 4);
    any |= MergeField(AM_FILLED, a, changed, &attr.filled, &r.filled, 4);
    any |= MergeField(AM_LINECOLOUR, a, changed, &attr.lineColour, &r.lineColour, 4);
    any |= MergeField(AM_FILLCOLOUR, a, changed, &attr.fillColour, &r.fillColour, 4);
    return any;
}

// Reports the same seven fields that SetAttributes accepts; the draw mode and raster operation are
// not passed on.
bool CDVectorObject::GetAttributes(CDAttributeRecord& r) const
{
    r.maskA = AM_VECTOR;
    r.maskB = 0;
    r.penWidth = attr.penWidth;
    r.penStyle = attr.penStyle;
    r.brushStyle = attr.brushStyle;
    r.hatch = attr.hatch;
    r.filled = attr.filled;
    r.lineColour = attr.lineColour;
    r.fillColour = attr.fillColour;
    return true;
}

// The clones are new objects without page or parent, and the caller owns them.
CDObject* CDRectObject::Clone(bool) const { CDRectObject* c = new CDRectObject; c->CopyVector(*this); return c; }
CDObject* CDEllipseObject::Clone(bool) const { CDEllipseObject* c = new CDEllipseObject; c->CopyVector(*this); return c; }
CDObject* CDRoundRectObject::Clone(bool) const { CDRoundRectObject* c = new CDRoundRectObject; c->CopyVector(*this); return c; }

bool CDRectObject::CropTo(const RECT& r)
{
    RECT i;
    // IntersectRect reports no overlap for rectangles that only touch, and the bounds then stay
    // unchanged.
    if (!IntersectRect(&i, &bounds, &r)) return false;
    bounds = i;
    return true;
}

void CDRectObject::DrawPrimitive(HDC dc, const RECT& r)
{
    // SRCCOPY, the default, selects the normal rectangle with outline. Other codes combine the
    // selected brush with the pixels below, and PatBlt draws no outline.
    if (DWORD(attr.rop) == SRCCOPY)
        Rectangle(dc, r.left, r.top, r.right, r.bottom);
    else
        PatBlt(dc, r.left, r.top, RectWidth(r), RectHeight(r), DWORD(attr.rop));
}

void CDEllipseObject::DrawPrimitive(HDC dc, const RECT& r) { Ellipse(dc, r.left, r.top, r.right, r.bottom); }

void CDRoundRectObject::DrawPrimitive(HDC dc, const RECT& r)
{
    // The larger quarter serves both directions, so the corners stay circular: 200 by 80 gives
    // max(50, 20) = 50.
    int c = std::max(RectWidth(r) / 4, RectHeight(r) / 4);
    RoundRect(dc, r.left, r.top, r.right, r.bottom, c, c);
}

CDCrossObject::CDCrossObject() : halfSize(2500) {}

CDObject* CDCrossObject::Clone(bool) const
{
    CDCrossObject* c = new CDCrossObject;
    c->CopyVector(*this);
    c->halfSize = halfSize;
    return c;
}

bool CDCrossObject::EndTrack(CDMouseState& s)
{
    // The result is ignored on purpose of size: a plain click is enough, since the cross has a
    // fixed extent. The call is still needed to erase the outline and sort the drag rectangle.
    CDObject::EndTrack(s);
    POINT c = CentreOf(s.drag);
    // With the default halfSize of 2500, a click at (4000, 4000) gives bounds from 1500 to 6500
    // both ways.
    s.drag = {c.x - halfSize, c.y - halfSize, c.x + halfSize, c.y + halfSize};
    return OnCreated(s);
}

// Both lines pass through the centre of the mapped rectangle, and LineTo leaves out the last pixel
// at the right and bottom ends.
void CDCrossObject::DrawPrimitive(HDC dc, const RECT& r)
{
    POINT c = CentreOf(r);
    MoveToEx(dc, r.left, c.y, nullptr);
    LineTo(dc, r.right, c.y);
    MoveToEx(dc, c.x, r.top, nullptr);
    LineTo(dc, c.x, r.bottom);
}
