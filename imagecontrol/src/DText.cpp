// Text objects: attributes, text forms, boxes, measuring and drawing.
#include "DObject.h"
#include "DLanguage.h"
#include "DTextOnCurve.h"
#include <algorithm>
#include <cstring>

namespace {

// Steps as {x, y} with y growing downwards, clockwise from the upper left: index 3 is straight
// right, index 5 straight down. Callers mask the stored direction with 7, so the row index stays
// inside the table.
const LONG kShadowDir[8][2] = {{-1, -1}, {0, -1}, {1, -1}, {1, 0}, {1, 1}, {0, 1}, {-1, 1}, {-1, 0}};

std::string Cut(std::string s) { return s.size() > kTextFormMax ? s.substr(0, kTextFormMax) : s; }

} // namespace

// Turns a doubled carriage return into CR LF, so DrawTextA sees one line break. Pairs are taken
// from the left: three CRs give CR LF CR. A null text gives an empty string. Looking at p[1] stays
// inside the string because p[0] is not the terminator.
std::string DisplayForm(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (p[0] == '\r' && p[1] == '\r') {
            out += "\r\n";
            ++p;
        } else {
            out += *p;
        }
    }
    return Cut(out);
}

// Not cut: the editor's result is stored back whole.
std::string EditingForm(const char* text)
{
    // A doubled CR vanishes here instead of becoming a break, while a lone CR or LF is kept:
    // "a\r\r\nb" becomes "a\nb".
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p) {
        if (p[0] == '\r' && p[1] == '\r') ++p;
        else out += *p;
    }
    return out;
}

// Used for curved text, which has no lines. Breaks are removed without putting a space in their
// place, so "ab\r\ncd" becomes "abcd".
std::string SingleLineForm(const char* text)
{
    std::string out;
    for (const char* p = text ? text : ""; *p; ++p)
        if (*p != '\r' && *p != '\n') out += *p;
    return Cut(out);
}

// Holder ------------------------------------------------------------------------

CDTextAttributes::CDTextAttributes()
    : pointSize(0), font{}, reserved1(0), textColour(0), backColour(0), transparent(0), shadowOn(0),
      shadowOffset(0), shadowDirection(0), shadowIntensity(0), shadowColour(0), curveLayout(0),
      alignment(0)
{
}

// Merges field by field under the record's two masks. The result is collected with |= and not ||,
// because a short circuit would skip the merges that follow the first success. The byte count
// passed must match the field's size. lfHeight is left out, since CreateFont works it out from
// pointSize.
bool CDTextAttributes::SetAttributes(const CDAttributeRecord& r, int& c)
{
    DWORD a = r.maskA, b = r.maskB;
    const LOGFONTA& f = r.font;
    bool any = false;
    any |= MergeField(BM_POINTSIZE, b, c, &pointSize, &r.pointSize, 4);
    any |= MergeField(BM_WIDTH, b, c, &font.lfWidth, &f.lfWidth, 4);
    any |= MergeField(BM_ESCAPEMENT, b, c, &font.lfEscapement, &f.lfEscapement, 4);
    any |= MergeField(BM_ORIENTATION, b, c, &font.lfOrientation, &f.lfOrientation, 4);
    any |= MergeField(BM_WEIGHT, b, c, &font.lfWeight, &f.lfWeight, 4);
    any |= MergeField(BM_ITALIC, b, c, &font.lfItalic, &f.lfItalic, 1);
    any |= MergeField(BM_UNDERLINE, b, c, &font.lfUnderline, &f.lfUnderline, 1);
    any |= MergeField(BM_STRIKEOUT, b, c, &font.lfStrikeOut, &f.lfStrikeOut, 1);
    any |= MergeField(BM_CHARSET, b, c, &font.lfCharSet, &f.lfCharSet, 1);
    any |= MergeField(BM_OUTPRECISION, b, c, &font.lfOutPrecision, &f.lfOutPrecision, 1);
    any |= MergeField(BM_CLIPPRECISION, b, c, &font.lfClipPrecision, &f.lfClipPrecision, 1);
    any |= MergeField(BM_QUALITY, b, c, &font.lfQuality, &f.lfQuality, 1);
    any |= MergeField(BM_PITCHFAMILY, b, c, &font.lfPitchAndFamily, &f.lfPitchAndFamily, 1);
    any |= MergeField(BM_FACENAME, b, c, font.lfFaceName, f.lfFaceName, LF_FACESIZE);
    any |= MergeField(AM_TEXTCOLOUR, a, c, &textColour, &r.textColour, 4);
    any |= MergeField(AM_TEXTBACK, a, c, &backColour, &r.textBack, 4);
    any |= MergeField(AM_TRANSPARENT, a, c, &transparent, &r.transparent, 4);
    any |= MergeField(AM_ALIGNMENT, a, c, &alignment, &r.alignment, 4);
    any |= MergeField(AM_SHADOWON, a, c, &shadowOn, &r.shadowOn, 4);
    any |= MergeField(AM_SHADOWOFFSET, a, c, &shadowOffset, &r.shadowOffset, 4);
    any |= MergeField(AM_SHADOWDIR, a, c, &shadowDirection, &r.shadowDirection, 4);
    any |= MergeField(AM_SHADOWINTENSITY, a, c, &shadowIntensity, &r.shadowIntensity, 4);
    any |= MergeField(AM_SHADOWCOLOUR, a, c, &shadowColour, &r.shadowColour, 4);
    any |= MergeField(AM_CURVE, a, c, &curveLayout, &r.curveLayout, 4);
    return any;
}

// Assigns both masks outright, replacing what the caller had in them, so the record declares the
// complete set of text fields.
bool CDTextAttributes::GetAttributes(CDAttributeRecord& r) const
{
    r.maskA = AM_TEXT;
    r.maskB = BM_ALL;
    r.font = font;
    r.pointSize = pointSize;
    r.textColour = textColour;
    r.textBack = backColour;
    r.transparent = transparent;
    r.alignment = alignment;
    r.shadowOn = shadowOn;
    r.shadowOffset = shadowOffset;
    r.shadowDirection = shadowDirection;
    r.shadowIntensity = shadowIntensity;
    r.shadowColour = shadowColour;
    r.curveLayout = curveLayout;
    return true;
}

// Text object ----------------------------------------------------------------------

CDTextObject::CDTextObject(bool opaque) : text(nullptr), attributes(new CDTextAttributes)
{
    attributes->transparent = opaque ? 0 : 1;
    // Bit 1 means no wrapping: DrawFlags then leaves out DT_WORDBREAK unless WrapsField() asks for
    // it.
    layoutFlags |= 1;
}

// The object owns both the text buffer and the attribute holder, which is why Clone gives the copy
// its own of each.
CDTextObject::~CDTextObject()
{
    delete[] text;
    delete attributes;
}

CDObject* CDTextObject::Clone(bool) const
{
    CDTextObject* t = new CDTextObject;
    t->CopyCommon(*this);
    *t->attributes = *attributes;
    t->SetText(text);
    return t;
}

// The copy is made before the old buffer is released, so s may point into the current text, and a
// failed allocation returns false with the old text intact. Null is valid and removes the text.
bool CDTextObject::SetText(const char* s)
{
    char* copy = nullptr;
    if (s) {
        size_t n = std::strlen(s);
        copy = new (std::nothrow) char[n + 1];
        if (!copy) return false;
        std::memcpy(copy, s, n + 1);
    }
    delete[] text;
    text = copy;
    return true;
}

// Takes the shadow's room off the side it falls on, leaving the box for the text itself. With
// direction 3 and offset 5, a box from 0 to 100 across ends at 95; a diagonal direction trims two
// sides.
RECT CDTextObject::InnerBox(const RECT& b) const
{
    RECT r = b;
    if (!attributes->shadowOn) return r;
    LONG d = attributes->shadowDirection & 7, o = attributes->shadowOffset;
    if (kShadowDir[d][1] < 0) r.top += o;
    if (kShadowDir[d][1] > 0) r.bottom -= o;
    if (kShadowDir[d][0] < 0) r.left += o;
    if (kShadowDir[d][0] > 0) r.right -= o;
    return r;
}

// Undoes InnerBox by adding the shadow's room back on the same sides; the two must use the same
// direction table and offset. The push towards the page bounds comes last so that it takes the
// shadow into account.
RECT CDTextObject::OuterBox(const RECT& box) const
{
    RECT r = box;
    if (attributes->shadowOn) {
        LONG d = attributes->shadowDirection & 7, o = attributes->shadowOffset;
        if (kShadowDir[d][1] < 0) r.top -= o;
        if (kShadowDir[d][1] > 0) r.bottom += o;
        if (kShadowDir[d][0] < 0) r.left -= o;
        if (kShadowDir[d][0] > 0) r.right += o;
    }
    if (page) PushInside(r, page->bounds);
    return r;
}

// Reduces the box of a curved text to the flat box it was grown from: 300 by 150 becomes 200 by
// 75. Flat text keeps its box.
RECT CDTextObject::CurveBox(const RECT& box) const
{
    if (!attributes->curveLayout) return box;
    LONG w = RectWidth(box);
    return {box.left, box.top, box.left + LONG(w * 2.0 / 3.0 + 0.5), box.top + w / 4};
}

// Counterpart of CurveBox: the width grows by half and the height becomes half the new width, so
// 200 by 75 returns to 300 by 150. The incoming height plays no part when a curve is set.
RECT CDTextObject::ExpandCurveBox(const RECT& box) const
{
    RECT r = box;
    if (attributes->curveLayout) {
        r.right = r.left + LONG(RectWidth(box) * 1.5 + 0.5);
        r.bottom = r.top + RectWidth(r) / 2;
    }
    if (page) PushInside(r, page->bounds);
    return r;
}

bool CDTextObject::SetAttributes(const CDAttributeRecord& rec, int& changed)
{
    // The flat box has to be taken before the merge, while the attributes still describe the
    // shadow and curve that bounds was built with.
    RECT box = CurveBox(InnerBox(bounds));
    LONG oldSize = attributes->pointSize;
    bool result = attributes->SetAttributes(rec, changed);
    char code[4];
    GetLanguageCode(kControlModuleName, code);
    // Runs after the merge, so the charset passed in is the one the record may just have set.
    attributes->font.lfCharSet = CharsetForRecord(rec, attributes->font.lfCharSet, code);
    // Scales the flat box with the type size, keeping its upper left corner: going from 20 to 30
    // turns a width of 200 into 300. If either size is zero there is no usable ratio and the box
    // keeps its size.
    if (oldSize && attributes->pointSize) {
        double s = double(attributes->pointSize) / oldSize;
        box.right = box.left + LONG(RectWidth(box) * s + 0.5);
        box.bottom = box.top + LONG(RectHeight(box) * s + 0.5);
    }
    // Rebuilt with the new attributes, so turning a shadow or curve on or off changes the bounds
    // as well.
    bounds = OuterBox(ExpandCurveBox(box));
    return result;
}

bool CDTextObject::GetAttributes(CDAttributeRecord& rec) const { return attributes->GetAttributes(rec); }

// Returns a new font which the caller must delete. The height is scaled by device height over
// 0.004 of the page height: with a page 24000 high, a device 96 high and pointSize 10, the ratio
// is 1 and lfHeight becomes -13. The minus sign asks GDI for character height, not cell height. An
// empty page gives 0, GDI's default height.
HFONT CDTextObject::CreateFont(const RECT& pageRect, const RECT& deviceRect) const
{
    LOGFONTA f = attributes->font;
    double ph = RectHeight(pageRect) * 0.004;
    f.lfHeight = ph ? LONG(-attributes->pointSize * (RectHeight(deviceRect) / ph) * 1.3333333333333333) : 0;
    return CreateFontIndirectA(&f);
}

// Shared by Measure and Draw so that both lay the text out with the same alignment and wrapping.
// DT_NOPREFIX makes an ampersand print as itself. Alignment values other than 1 and 2 mean left.
UINT CDTextObject::DrawFlags() const
{
    UINT f = DT_NOPREFIX | DT_RTLREADING;
    if (attributes->alignment == 1) f |= DT_RIGHT;
    else if (attributes->alignment == 2) f |= DT_CENTER;
    if (!(layoutFlags & 1) || WrapsField()) f |= DT_WORDBREAK;
    return f;
}

// DT_CALCRECT makes DrawTextA size the rectangle without drawing. The result goes from device to
// page units through a mapper built from the two arguments, so the object needs no page for the
// conversion, and is then grown for curve and shadow.
RECT CDTextObject::Measure(HDC dc, const RECT& pageRect, const RECT& deviceRect) const
{
    HFONT font = CreateFont(pageRect, deviceRect);
    HGDIOBJ old = SelectObject(dc, font);
    std::string s = DisplayForm(text);
    RECT r = {0, 0, 0, 0};
    DrawTextA(dc, s.c_str(), int(s.size()), &r, DrawFlags() | DT_CALCRECT);
    SelectObject(dc, old);
    DeleteObject(font);
    r.bottom += 2;
    // The measured rectangle starts at 0,0 and must sit at the device rectangle's corner before it
    // is mapped.
    OffsetBounds(r, deviceRect.left, deviceRect.top);
    CDMapper m;
    m.Set(pageRect, deviceRect);
    m.RectToPage(r);
    return OuterBox(ExpandCurveBox(r));
}

bool CDTextObject::EndTrack(CDMouseState& s)
{
    CDObject::EndTrack(s);
    MoveTo(bounds, s.page.x, s.page.y);
    if (s.record) {
        // The merge goes straight to the holder, so the box is not rescaled as it would be in this
        // class's SetAttributes. The transparency chosen at construction is put back afterwards,
        // whatever the record says.
        LONG transparent = attributes->transparent;
        int changed = 0;
        attributes->SetAttributes(s.record->record, changed);
        attributes->transparent = transparent;
    }
    s.result |= DMR_EDITTEXT;
    return true;
}

bool CDTextObject::Draw(HDC dc, const RECT&, const RECT& pageRect)
{
    CDMapper* m = Mapper();
    RECT inner = InnerBox(bounds);
    if (!m || (flags & DOF_HIDDEN) || editing || !RectsMeet(inner, pageRect)) return true;
    // Text is laid out in the box without the shadow, while the background covers the full bounds
    // including it.
    RECT textRect = inner, backRect = bounds;
    m->RectToDevice(textRect);
    m->RectToDevice(backRect);
    HFONT font = CreateFont(m->pageRect, m->deviceRect);
    HGDIOBJ oldFont = SelectObject(dc, font);
    if (text) {
        const CDTextAttributes& a = *attributes;
        if (!a.transparent) {
            COLORREF back = WrapsField() ? RGB(255, 255, 255) : a.backColour;
            HBRUSH b = CreateSolidBrush(back);
            HPEN p = CreatePen(PS_SOLID, 1, back);
            HGDIOBJ ob = SelectObject(dc, b), op = SelectObject(dc, p);
            Rectangle(dc, backRect.left, backRect.top, backRect.right, backRect.bottom);
            // The old pen and brush go back first, since GDI objects must not be deleted while
            // selected.
            SelectObject(dc, op);
            SelectObject(dc, ob);
            DeleteObject(p);
            DeleteObject(b);
        }
        // Direction 0 with offset 10 gives {-10, -10} in page units, converted to device units
        // below.
        SIZE off = {kShadowDir[a.shadowDirection & 7][0] * a.shadowOffset,
                    kShadowDir[a.shadowDirection & 7][1] * a.shadowOffset};
        m->SizeToDevice(off);
        double start, end;
        int direction;
        if (CurveLayoutArc(a.curveLayout, start, end, direction)) {
            LOGFONTA lf;
            // Reads back the LOGFONT with the device height that CreateFont computed;
            // attributes->font does not hold that height. The font also has to stay selected
            // during curve.Draw, whose layout reads the text metrics of dc.
            GetObjectA(font, sizeof lf, &lf);
            CDTextOnCurve curve;
            curve.SetFont(dc, lf);
            curve.SetText(dc, SingleLineForm(text).c_str());
            if (a.shadowOn) curve.Draw(dc, textRect, a.shadowColour, off.cx, off.cy, start, end, direction);
            curve.Draw(dc, textRect, a.textColour, 0, 0, start, end, direction);
        } else {
            std::string s = DisplayForm(text);
            UINT flags = DrawFlags();
            int mode = SetBkMode(dc, TRANSPARENT);
            COLORREF colour = GetTextColor(dc);
            // The shadow goes first so the text covers it, and it gets its own rectangle because
            // textRect is needed unmoved below.
            if (a.shadowOn) {
                RECT sr = textRect;
                OffsetBounds(sr, off.cx, off.cy);
                SetTextColor(dc, a.shadowColour);
                DrawTextA(dc, s.c_str(), int(s.size()), &sr, flags);
            }
            // A box under 2 page units wide or high has no room to wrap or clip in, so the text
            // may run past it on unwrapped lines.
            if (RectWidth(bounds) < 2 || RectHeight(bounds) < 2) flags = (flags & ~UINT(DT_WORDBREAK)) | DT_NOCLIP;
            SetTextColor(dc, a.textColour);
            DrawTextA(dc, s.c_str(), int(s.size()), &textRect, flags);
            SetTextColor(dc, colour);
            SetBkMode(dc, mode);
        }
    }
    SelectObject(dc, oldFont);
    DeleteObject(font);
    return true;
}
