// Text objects and text on curves: the text forms, boxes with shadow and
// curve, attribute changes, drawing flags and pixels, the arc layout and
// the glyph walker on outlines built in code and from a real font.
#include "fixtures.h"
#include "DTextOnCurve.h"
#include <cmath>
#include <cstring>
#include <memory>

namespace {

CDTextObject* Text(const char* s, RECT b, bool opaque = false)
{
    CDTextObject* t = new CDTextObject(opaque);
    t->SetText(s);
    t->bounds = b;
    t->attributes->pointSize = 12;
    t->attributes->textColour = RGB(0, 0, 0);
    lstrcpyA(t->attributes->font.lfFaceName, "Arial");
    return t;
}

} // namespace

TEST(TextForms, DisplayEditingAndSingleLine)
{
    const char* s = "ab\r\r\ncd";
    EXPECT_EQ("ab\r\n\ncd", DisplayForm(s));
    EXPECT_EQ("ab\ncd", EditingForm(s));
    EXPECT_EQ("abcd", SingleLineForm("a\rb\r\nc\nd"));
    EXPECT_EQ("", DisplayForm(nullptr));
    std::string longText(1500, 'x');
    EXPECT_EQ(999u, DisplayForm(longText.c_str()).size());
    EXPECT_EQ(1500u, EditingForm(longText.c_str()).size());   // the editor gets all of it
}

TEST(TextBoxes, ShadowMarginsAndCurveBoxes)
{
    std::unique_ptr<CDPageObject> p(NewPage(100000, 100000));
    CDTextObject* t = Text("x", R(1000, 1000, 5000, 3000));
    p->Insert(t, false, false);
    struct Case { LONG dir; RECT inner; };
    const Case cases[] = {{4, R(1000, 1000, 4250, 2250)}, {0, R(1750, 1750, 5000, 3000)},
                          {2, R(1000, 1750, 4250, 3000)}, {7, R(1750, 1000, 5000, 3000)}};
    t->attributes->shadowOn = 1;
    t->attributes->shadowOffset = 750;
    for (const Case& c : cases) {
        t->attributes->shadowDirection = c.dir;
        EXPECT_TRUE(SameRect(c.inner, t->InnerBox(t->bounds))) << c.dir;
        EXPECT_TRUE(SameRect(t->bounds, t->OuterBox(c.inner))) << c.dir;
    }
    t->attributes->shadowOn = 0;
    t->attributes->curveLayout = 1;
    EXPECT_TRUE(SameRect(R(0, 0, 6000, 3000), t->ExpandCurveBox(R(0, 0, 4000, 100))));
    EXPECT_TRUE(SameRect(R(0, 0, 4000, 1500), t->CurveBox(R(0, 0, 6000, 3000))));
}

TEST(TextBoxes, AttributeChangesScaleAndCurveTheBox)
{
    std::unique_ptr<CDPageObject> p(NewPage(100000, 100000));
    CDTextObject* t = Text("x", R(1000, 1000, 5000, 3000));
    t->attributes->pointSize = 10;
    p->Insert(t, false, true);
    CDAttributeRecord r = {};
    r.maskB = BM_POINTSIZE;
    r.pointSize = 20;
    int changed = 0;
    EXPECT_TRUE(t->SetAttributes(r, changed));
    EXPECT_EQ(1, changed);
    EXPECT_TRUE(SameRect(R(1000, 1000, 9000, 5000), t->bounds));
    r = {};
    r.maskA = AM_CURVE;
    r.curveLayout = 1;
    t->SetAttributes(r, changed);
    EXPECT_TRUE(SameRect(R(1000, 1000, 13000, 7000), t->bounds));   // 1.5 wide, half as high
    r.curveLayout = 0;
    t->SetAttributes(r, changed);
    EXPECT_TRUE(SameRect(R(1000, 1000, 9000, 4000), t->bounds));    // 2/3 wide, a quarter high
    r = {};
    r.maskA = AM_SHADOWON | AM_SHADOWOFFSET | AM_SHADOWDIR;
    r.shadowOn = 1; r.shadowOffset = 750; r.shadowDirection = 4;
    t->SetAttributes(r, changed);
    EXPECT_TRUE(SameRect(R(1000, 1000, 9750, 4750), t->bounds));
    t->attributes->pointSize = 0;
    r = {};
    r.maskB = BM_POINTSIZE;
    r.pointSize = 30;
    t->SetAttributes(r, changed);   // from zero: no scaling
    EXPECT_TRUE(SameRect(R(1000, 1000, 9750, 4750), t->bounds));
    CDAttributeRecord got;
    EXPECT_TRUE(t->GetAttributes(got));
    EXPECT_EQ(0x1FC00Fu, got.maskA);
    EXPECT_EQ(0x3FFFu, got.maskB);
    EXPECT_EQ(30, got.pointSize);
}

TEST(TextDrawing, FlagsFontAndPixels)
{
    struct Case { LONG align; DWORD layout; LONG field; UINT flags; };
    const Case cases[] = {{0, 1, 0, 0x20800}, {1, 1, 0, 0x20802}, {2, 0, 0, 0x20811}, {0, 1, 1005, 0x20810}};
    for (const Case& c : cases) {
        CDTextObject t;
        t.attributes->alignment = c.align;
        t.layoutFlags = c.layout;
        t.fieldCode = c.field;
        EXPECT_EQ(c.flags, t.DrawFlags()) << c.align << c.layout << c.field;
    }
    CDTextObject t;
    t.attributes->pointSize = 12;
    HFONT f = t.CreateFont(R(0, 0, 25000, 25000), R(0, 0, 100, 100));
    LOGFONTA lf;
    GetObjectA(f, sizeof lf, &lf);
    DeleteObject(f);
    EXPECT_EQ(-15, lf.lfHeight);   // 12 x 4/3 = 15.99...: truncated toward zero

    // An opaque text with a field code gets a white background; its letters are drawn.
    std::unique_ptr<CDPageObject> p(NewPage());
    CDTextObject* field = Text("HH", R(2500, 2500, 22500, 12500), true);
    field->attributes->backColour = RGB(255, 0, 0);
    field->attributes->pointSize = 40;
    field->fieldCode = 1005;
    CDTextObject* red = Text("", R(2500, 15000, 22500, 22500), true);
    red->attributes->backColour = RGB(255, 0, 0);
    red->SetText("W");
    red->attributes->textColour = RGB(0, 0, 255);
    p->Insert(field, false, false);
    p->Insert(red, false, false);
    Canvas c(100, 100, RGB(9, 9, 9));
    p->DrawPage(c.dc(), R(0, 0, 100, 100), p->bounds, nullptr);
    EXPECT_EQ(RGB(255, 255, 255), c.At(85, 45));
    EXPECT_EQ(RGB(255, 0, 0), c.At(85, 85));
    EXPECT_GT(c.Count(RGB(0, 0, 0)), 20);     // the black HH
    EXPECT_GT(c.Count(RGB(0, 0, 255)), 10);   // the blue W
}

TEST(TextDrawing, ShadowLiesOnItsSide)
{
    std::unique_ptr<CDPageObject> p(NewPage());
    CDTextObject* t = Text("I", R(2500, 2500, 22500, 22500));
    t->attributes->pointSize = 60;
    t->attributes->shadowOn = 1;
    t->attributes->shadowOffset = 1500;   // 6 pixels
    t->attributes->shadowDirection = 3;   // right
    t->attributes->shadowColour = RGB(0, 255, 0);
    p->Insert(t, false, false);
    Canvas c(100, 100);
    p->DrawPage(c.dc(), R(0, 0, 100, 100), p->bounds, nullptr);
    // Every green pixel has black to its left within the offset.
    int green = 0, minBlack = 100, minGreen = 100;
    for (int y = 0; y < 100; ++y)
        for (int x = 0; x < 100; ++x) {
            if (c.At(x, y) == RGB(0, 255, 0)) { ++green; minGreen = std::min(minGreen, x); }
            if (c.At(x, y) == RGB(0, 0, 0)) minBlack = std::min(minBlack, x);
        }
    EXPECT_GT(green, 10);
    EXPECT_GT(minGreen, minBlack);
}

TEST(Curves, ArcsAngleNormalisationAndMatrix)
{
    double s, e;
    int d;
    struct Case { int layout; double s, e; int d; };
    const Case cases[] = {{1, -90, 90, 1}, {2, -90, 90, -1}, {3, -45, 45, 1}, {4, -135, 135, -1}};
    for (const Case& c : cases) {
        ASSERT_TRUE(CurveLayoutArc(c.layout, s, e, d));
        EXPECT_EQ(c.s, s); EXPECT_EQ(c.e, e); EXPECT_EQ(c.d, d);
    }
    EXPECT_FALSE(CurveLayoutArc(0, s, e, d));
    CDGlyph g;
    g.SetAngle(-30);
    EXPECT_DOUBLE_EQ(330, g.angle);
    g.SetAngle(725.5);
    EXPECT_DOUBLE_EQ(5.5, g.angle);
}

TEST(Curves, LayoutAlongTheArc)
{
    Canvas c(200, 200);
    LOGFONTA lf = {};
    lf.lfHeight = -10;
    lstrcpyA(lf.lfFaceName, "Arial");
    HFONT f = CreateFontIndirectA(&lf);
    HGDIOBJ old = SelectObject(c.dc(), f);
    TEXTMETRICA tm;
    GetTextMetricsA(c.dc(), &tm);
    CDTextOnCurve curve;
    curve.SetFont(c.dc(), lf);
    curve.SetText(c.dc(), "HHH");
    ASSERT_GT(curve.totalAdvanceX, 0);
    double radius = 0;
    auto up = curve.Layout(c.dc(), R(0, 0, 100, 30), 0, 0, -90, 90, 1, &radius);
    EXPECT_DOUBLE_EQ((30 - tm.tmHeight) * 0.95, radius);
    ASSERT_EQ(3u, up.size());
    EXPECT_LT(up[0].angle, -30);          // the first at the left end, turned anticlockwise
    EXPECT_NEAR(0, up[1].angle, 10);      // the middle one upright at the top
    EXPECT_GT(up[2].angle, 30);
    EXPECT_NEAR(0, up[1].glyphAngle, 10);
    auto down = curve.Layout(c.dc(), R(0, 0, 100, 30), 0, 0, -90, 90, -1);
    EXPECT_NEAR(-180, down[1].angle, 10); // the middle one at the bottom, upright
    EXPECT_NEAR(360, down[1].glyphAngle, 10);
    auto quarter = curve.Layout(c.dc(), R(0, 0, 100, 30), 0, 0, -45, 45, 1);
    EXPECT_LT(quarter[2].angle - quarter[0].angle, 90);
    CDTextOnCurve empty;
    empty.SetText(c.dc(), "");
    EXPECT_TRUE(empty.Layout(c.dc(), R(0, 0, 100, 30), 0, 0, -90, 90, 1).empty());
    std::string longText(300, 'a');
    CDTextOnCurve cut;
    cut.SetText(nullptr, longText.c_str());
    EXPECT_EQ(255, cut.length);
    SelectObject(c.dc(), old);
    DeleteObject(f);
}

TEST(Curves, WalkerSubdividesSplinesAndSkipsUnknownRecords)
{
    // One contour: start (0, 0), a line to (10, 0), a two-point spline, a
    // cubic record, then a line; the cubic is joined to its end point.
    std::vector<BYTE> buf;
    auto put = [&](const void* p, size_t n) { buf.insert(buf.end(), (const BYTE*)p, (const BYTE*)p + n); };
    auto fx = [](int v) { POINTFX p; p.x.value = short(v); p.x.fract = 0; p.y = p.x; return p; };
    TTPOLYGONHEADER h = {};
    h.dwType = TT_POLYGON_TYPE;
    h.pfxStart = fx(0);
    put(&h, sizeof h);
    auto curve = [&](WORD type, std::vector<POINTFX> pts) {
        WORD head[2] = {type, WORD(pts.size())};
        put(head, 4);
        put(pts.data(), pts.size() * sizeof(POINTFX));
    };
    POINTFX a = fx(0); a.x.value = 10;
    curve(TT_PRIM_LINE, {a});
    POINTFX q1 = fx(20), q2 = fx(0); q2.x.value = 30;
    curve(TT_PRIM_QSPLINE, {q1, q2});
    curve(TT_PRIM_CSPLINE, {fx(40), fx(50), fx(60)});
    curve(TT_PRIM_LINE, {fx(70)});
    reinterpret_cast<TTPOLYGONHEADER*>(buf.data())->cb = DWORD(buf.size());
    CDGlyph g;
    g.scale = 1;
    auto contours = CDGlyph::WalkOutline(buf.data(), DWORD(buf.size()), g, 0, 0);
    ASSERT_EQ(1u, contours.size());
    // start, line, 8 spline points, the cubic's end, the line, the closing point
    ASSERT_EQ(1u + 1 + 8 + 1 + 1 + 1, contours[0].size());
    EXPECT_EQ(30, contours[0][9].x);          // the spline ends on its last point
    EXPECT_EQ(60, contours[0][10].x);         // the cubic's end
    EXPECT_EQ(-60, contours[0][10].y);        // y turned downwards
    // A contour whose size runs past the buffer is not read.
    reinterpret_cast<TTPOLYGONHEADER*>(buf.data())->cb = DWORD(buf.size() + 4);
    EXPECT_TRUE(CDGlyph::WalkOutline(buf.data(), DWORD(buf.size()), g, 0, 0).empty());
    // A record count past its contour stops that contour there.
    reinterpret_cast<TTPOLYGONHEADER*>(buf.data())->cb = DWORD(buf.size());
    reinterpret_cast<WORD*>(buf.data() + sizeof h)[1] = 500;
    contours = CDGlyph::WalkOutline(buf.data(), DWORD(buf.size()), g, 0, 0);
    ASSERT_EQ(1u, contours.size());
    EXPECT_EQ(2u, contours[0].size());
}

TEST(Curves, GlyphOfTheLetterOKeepsItsHole)
{
    Canvas c(120, 120);
    LOGFONTA lf = {};
    lf.lfHeight = -100;
    lstrcpyA(lf.lfFaceName, "Arial");
    CDGlyph g;
    g.scale = 1;
    ASSERT_TRUE(g.Load('o', c.dc(), lf));
    EXPECT_GE(g.Contours(60, 60).size(), 2u);
    g.Draw(c.dc(), 60, 60, RGB(0, 0, 0));
    EXPECT_EQ(RGB(255, 255, 255), c.At(60, 60));   // the hole
    int black = 0;
    for (int x = 0; x < 60; ++x)
        if (c.At(x, 60) == RGB(0, 0, 0)) ++black;
    EXPECT_GT(black, 3);                            // the ring on the left
}
