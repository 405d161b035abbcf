// The tracking tools: selection tracker, effect brush and colour picker.
#include "DObject.h"

namespace {
// Corner handles can resize a single image in proportion; the others change it freely.
bool IsCorner(int h) { return h == 0 || h == 2 || h == 5 || h == 7; }
}

CDSelectTracker::CDSelectTracker()
    : handle(-1), aspect(0), firstMove(1), moved(0), target(nullptr), last{0, 0}, press{0, 0},
      totalDx(0), totalDy(0)
{
}

// Decides what the whole drag does: a hit handle resizes, while handle -1 selects at the point and
// then moves the selection. The press point and totals are reset here because Track measures
// against them.
bool CDSelectTracker::BeginTrack(CDMouseState& s)
{
    if (!target) return false;
    s.result |= DMR_KEEPSELECTION;
    handle = -1;
    int h;
    if (target->HitHandle(s.page.x, s.page.y, h)) {
        handle = h;
    } else {
        target->SelectAt(s.page.x, s.page.y, s.keys, 0);
        s.result |= DMR_REDRAW;
    }
    last = press = s.page;
    firstMove = 1;
    totalDx = totalDy = 0;
    return true;
}

void CDSelectTracker::Track(CDMouseState& s)
{
    if (!target) return;
    s.result |= DMR_REDRAW;
    if (handle == -1) {
        LONG dx = s.page.x - last.x, dy = s.page.y - last.y;
        // A click without movement must not set moved.
        if (dx || dy) {
            target->MoveSelection(dx, dy);
            moved = 1;
        }
        last = s.page;
        return;
    }
    moved = 1;
    CDImageObject* image = target->SingleSelectedImage();
    if (IsCorner(handle) && image) {
        // The proportion is read once per drag, before the first resize alters the bounds. An
        // image without width or height has none, so the step is left out.
        if (firstMove) {
            LONG w = RectWidth(image->bounds), h = RectHeight(image->bounds);
            if (!w || !h) return;
            aspect = double(w) / h;
            firstMove = 0;
        }
        // Works from the press point, so rounding does not pile up over many small steps. With
        // aspect 2 and 30 units moved the totals are 30 and 15; if 20 and 10 were already applied,
        // only 10 and 5 are passed on. Vertical mouse movement is ignored.
        double diff = double(s.page.x) - press.x;
        LONG tdx = LONG(diff + 0.5), tdy = LONG(diff / aspect + 0.5);
        // On this diagonal the height change runs against the horizontal one.
        if (handle == 2 || handle == 5) tdy = -tdy;
        target->ResizeSelection(tdx - totalDx, tdy - totalDy, handle, false);
        totalDx = tdx;
        totalDy = tdy;
    } else {
        if (firstMove) {
            target->BeginResize(handle, &s);
            firstMove = 0;
        }
        target->ResizeSelection(s.page.x - last.x, s.page.y - last.y, handle, true);
    }
    last = s.page;
}

bool CDSelectTracker::EndTrack(CDMouseState& s)
{
    // The release point counts as a last movement.
    Track(s);
    return true;
}

// Effect brush --------------------------------------------------------------------

CDEffectBrush::CDEffectBrush()
    : effect(0), shape(2), targetImage(nullptr), deviceSize{0, 0}, pageSize{0, 0}, target(nullptr),
      prepared(false), last{0, 0}
{
    // VariantClear and VariantCopy need an initialised VARIANT to work on.
    VariantInit(&parameter);
}

CDEffectBrush::~CDEffectBrush() { VariantClear(&parameter); }

bool CDEffectBrush::BeginTrack(CDMouseState& s)
{
    if (!target || !s.record) return false;
    CDObject* hit = target->HitChild(s.page.x, s.page.y, DOT_IMAGE);
    if (!hit) return false;
    targetImage = static_cast<CDImageObject*>(hit);
    const CDAttributeRecord& r = s.record->record;
    effect = r.effect;
    VariantClear(&parameter);
    VariantCopy(&parameter, const_cast<VARIANT*>(&r.effectParameter));
    shape = r.brushShape;
    // Painting takes its parameter from the record's fill colour, replacing the one just copied.
    if (effect == ILE_PAINT) {
        VariantClear(&parameter);
        parameter.vt = VT_I4;
        parameter.lVal = LONG(r.fillColour);
    }
    if (effect == ILE_CLONE && target->referenceMark && target->referenceMark->GetType() == DOT_CROSS) {
        LONG xdpi, ydpi;
        targetImage->GetResolution(xdpi, ydpi);
        POINT c = CentreOf(target->referenceMark->bounds);
        // Distance from the brush to the mark in image pixels: one inch at 300 dpi gives 300. Both
        // are packed into one value, so -5 across and 3 down become 0x0003FFFB.
        LONG dx = (c.x - s.page.x) * xdpi / kUnitsPerInch, dy = (c.y - s.page.y) * ydpi / kUnitsPerInch;
        VariantClear(&parameter);
        parameter.vt = VT_I4;
        // Masking the low word keeps a negative x offset from spoiling y.
        parameter.lVal = LONG((DWORD(dy) << 16) | (DWORD(dx) & 0xFFFF));
    }
    last = s.page;
    // If preparation fails the track still begins, but Track then paints nothing.
    prepared = targetImage->PrepareForEffect(effect);
    if (prepared) {
        // The brush size is kept in device units for the outline and converted to page units for
        // painting. The first dab makes a plain click paint.
        deviceSize = {r.brushWidth, r.brushHeight};
        pageSize = deviceSize;
        if (CDMapper* m = target->Mapper()) m->SizeToPage(pageSize);
        Dab(s.page);
    }
    return true;
}

void CDEffectBrush::DrawFeedback(HDC dc, const RECT& r)
{
    if (!dc) return;
    // R2_NOT inverts the pixels, so drawing the same outline a second time removes it.
    int rop = SetROP2(dc, R2_NOT);
    HGDIOBJ b = SelectObject(dc, GetStockObject(NULL_BRUSH));
    // The outline is centred on the rectangle's lower right corner: a right edge of 100 and a
    // width of 20 give 90 to 110.
    RECT o = {r.right - deviceSize.cx / 2, r.bottom - deviceSize.cy / 2, 0, 0};
    o.right = o.left + deviceSize.cx;
    o.bottom = o.top + deviceSize.cy;
    if (shape == 1) Rectangle(dc, o.left, o.top, o.right, o.bottom);
    else Ellipse(dc, o.left, o.top, o.right, o.bottom);
    SelectObject(dc, b);
    SetROP2(dc, rop);
}

// Needs targetImage to be set. The brush box is cut to the image, and a dab wholly outside it does
// nothing.
void CDEffectBrush::Dab(const POINT& at)
{
    RECT r = {at.x - pageSize.cx / 2, at.y - pageSize.cy / 2, 0, 0};
    r.right = r.left + pageSize.cx;
    r.bottom = r.top + pageSize.cy;
    RECT clipped;
    if (IntersectRect(&clipped, &r, &targetImage->bounds))
        targetImage->ApplyEffect(effect, &clipped, shape, parameter);
}

void CDEffectBrush::Track(CDMouseState& s)
{
    s.result |= DMR_REDRAW;
    if (!targetImage || !prepared) return;
    // The mark moves along with the brush, keeping the distance worked out in BeginTrack; last may
    // only be updated after this.
    if (effect == ILE_CLONE && target->referenceMark)
        target->referenceMark->Offset(s.page.x - last.x, s.page.y - last.y);
    last = s.page;
    Dab(s.page);
}

bool CDEffectBrush::EndTrack(CDMouseState& s)
{
    Track(s);
    return true;
}

// Colour picker ------------------------------------------------------------------------

bool CDColorPicker::EndTrack(CDMouseState& s)
{
    if (!s.backBufferDC || !s.record) return false;
    COLORREF c = GetPixel(s.backBufferDC, s.device.x, s.device.y);
    // GetPixel gives CLR_INVALID outside the clipping region; the earlier picked colour then
    // stays.
    if (c == CLR_INVALID) return false;
    picked = c;
    // Starts zeroed, so the masks name just the colours filled in below.
    CDAttributeRecord r = {};
    switch (mode) {
    case 1: r.maskA = AM_LINECOLOUR; r.lineColour = c; break;
    case 2: r.maskA = AM_TEXTBACK | AM_FILLCOLOUR; r.textBack = c; r.fillColour = c; break;
    // Only the text colour: an opaque background of the same colour would
    // hide every text made afterwards.
    default: r.maskA = AM_TEXTCOLOUR; r.textColour = c; break;
    }
    Overwrite(*s.record, r);
    return true;
}
