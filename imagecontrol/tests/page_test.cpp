// The page-object model without images: geometry of each page operation as
// tables of cases, hit tests, handles, and drawing checked by pixels.
#include "fixtures.h"
#include <algorithm>
#include <memory>

namespace {

// Page of 25000 x 25000 units with the given rectangles as children.
std::unique_ptr<CDPageObject> PageOf(std::initializer_list<RECT> rects)
{
    std::unique_ptr<CDPageObject> p(NewPage());
    // Rectangles are inserted unselected and in list order, so children[i] is the i-th rectangle
    // given and later ones lie on top.
    for (const RECT& r : rects) p->Insert(NewRect(r.left, r.top, r.right, r.bottom), false, false);
    return p;
}

void SelectAllOf(CDPageObject& p) { for (CDObject* c : p.children) p.Select(c); }

::testing::AssertionResult Same(const RECT& a, const RECT& b)
{
    // Returning an AssertionResult rather than a bool lets EXPECT_TRUE print both rectangles when
    // they differ.
    if (EqualRect(&a, &b)) return ::testing::AssertionSuccess();
    return ::testing::AssertionFailure() << "(" << a.left << "," << a.top << "," << a.right << "," << a.bottom
                                         << ") != (" << b.left << "," << b.top << "," << b.right << "," << b.bottom << ")";
}

} // namespace

TEST(Mapper, MapsBothWaysAndRefusesEmptyRectangles)
{
    CDMapper m;
    // The page is 25000 units across 100 pixels, so 250 units make a pixel. The point (2500, 1250)
    // becomes 10 + 10 = 20 and 20 + 5 = 25, the device offset being added last.
    m.Set(R(0, 0, 25000, 12500), R(10, 20, 110, 70));
    POINT p = {2500, 1250};
    ASSERT_TRUE(m.PointToDevice(p));
    EXPECT_EQ(20, p.x);
    EXPECT_EQ(25, p.y);
    RECT r = R(10, 20, 110, 70);
    ASSERT_TRUE(m.RectToPage(r));
    EXPECT_TRUE(Same(R(0, 0, 25000, 12500), r));
    // The two directions are judged separately. An empty page rectangle rules out mapping to the
    // device, while the 10 x 10 device rectangle still allows mapping to the page.
    m.Set(R(0, 0, 0, 100), R(0, 0, 10, 10));
    EXPECT_FALSE(m.PointToDevice(p));
    EXPECT_TRUE(m.toPageValid);
}

TEST(Geometry, FitIntoAndPushInside)
{
    // The 40 x 20 shape grows by 2.5, the smaller of the two ratios, to 100 x 50. The 50 units
    // left over in height are split evenly, which puts the top at 25.
    EXPECT_TRUE(Same(R(0, 25, 100, 75), FitInto(R(0, 0, 100, 100), R(0, 0, 40, 20))));
    EXPECT_TRUE(Same(R(5, 5, 0, 5), FitInto(R(0, 0, 100, 100), R(5, 5, 0, 5))));   // empty: unchanged
    RECT r = R(90, -5, 110, 5);
    // The rectangle is moved, not cut: 10 to the left and 5 down, with its 20 x 10 size kept.
    PushInside(r, R(0, 0, 100, 100));
    EXPECT_TRUE(Same(R(80, 0, 100, 10), r));
    r = R(-10, 0, 200, 10);   // wider than the outer: the left edge wins
    PushInside(r, R(0, 0, 100, 100));
    EXPECT_EQ(0, r.left);
}

TEST(Selection, ClickRules)
{
    // The before and after lists hold child indexes, which are resolved to objects once the page
    // of that row exists.
    struct Case { const char* what; DWORD keys; POINT at; std::vector<int> before, after; };
    // Children: 0 nearly page-sized at the bottom, 1 at (1000..5000), 2 at (4000..8000) over it.
    const Case cases[] = {
        {"plain click selects the top one", 0, {4500, 4500}, {}, {2}},
        {"plain click on empty space deselects", 0, {24000, 24500}, {1}, {}},
        {"shift toggles one off", MK_SHIFT, {2000, 2000}, {1, 2}, {2}},
        {"control toggles one on", MK_CONTROL, {7000, 7000}, {1}, {1, 2}},
        {"toggling on empty space changes nothing", MK_SHIFT, {24000, 24500}, {1}, {1}},
        {"click on a selected object keeps the selection", 0, {2000, 2000}, {1, 2}, {1, 2}},
        {"a page-sized selection is not clicked on", 0, {2000, 2000}, {0}, {1}},
    };
    for (const Case& c : cases) {
        auto p = PageOf({R(0, 0, 25000, 24000), R(1000, 1000, 5000, 5000), R(4000, 4000, 8000, 8000)});
        for (int i : c.before) p->Select(p->children[size_t(i)]);
        p->SelectAt(c.at.x, c.at.y, c.keys, 0);
        std::vector<int> got;
        for (CDObject* o : p->selection) got.push_back(p->IndexOf(o));
        // The selection has an order of its own, so indexes are sorted before being compared with
        // the ascending lists in the table.
        std::sort(got.begin(), got.end());
        EXPECT_EQ(c.after, got) << c.what;
    }
}

TEST(Editing, MoveSelectionIsClampedToThePage)
{
    struct Case { RECT start; LONG dx, dy; RECT end; };
    // An overlong move is shortened, not refused, and still returns true. Moving by -5000 from a
    // left edge of 1000 goes just 1000 to the left; the far corner stops at 25000, giving 24000
    // for the near one.
    const Case cases[] = {
        {R(1000, 1000, 2000, 2000), 500, -300, R(1500, 700, 2500, 1700)},
        {R(1000, 1000, 2000, 2000), -5000, 0, R(0, 1000, 1000, 2000)},
        {R(1000, 1000, 2000, 2000), 90000, 90000, R(24000, 24000, 25000, 25000)},
    };
    for (const Case& c : cases) {
        auto p = PageOf({c.start});
        SelectAllOf(*p);
        EXPECT_TRUE(p->MoveSelection(c.dx, c.dy));
        EXPECT_TRUE(Same(c.end, p->children[0]->bounds));
    }
    auto p = PageOf({R(1000, 1000, 2000, 2000), R(0, 0, 25000, 25000)});
    // Both objects are selected, so the refusal below also holds back the small one that had room
    // to move.
    SelectAllOf(*p);
    EXPECT_FALSE(p->MoveSelection(100, 100));   // a page-sized object blocks the move
    EXPECT_TRUE(Same(R(1000, 1000, 2000, 2000), p->children[0]->bounds));
}

TEST(Editing, ResizeKeepsTheMinimumSize)
{
    struct Case { int handle; LONG dx, dy; RECT end; };
    // Handle 0 is the top-left corner, 1 the top edge, 4 the right edge, 6 the bottom edge and 7
    // the bottom-right corner. A side stops 1000 units from the opposite one: handle 0 dragged by
    // 9000 would reach 10000 but halts at 5000 - 1000 = 4000. An edge handle ignores movement
    // along its edge.
    const Case cases[] = {
        {0, 500, 500, R(1500, 1500, 5000, 5000)},
        {0, 9000, 9000, R(4000, 4000, 5000, 5000)},
        {7, -9000, -9000, R(1000, 1000, 2000, 2000)},
        {1, 300, 300, R(1000, 1300, 5000, 5000)},
        {4, 700, 700, R(1000, 1000, 5700, 5000)},
        {6, 0, -3500, R(1000, 1000, 5000, 2000)},
    };
    for (const Case& c : cases) {
        auto p = PageOf({R(1000, 1000, 5000, 5000)});
        SelectAllOf(*p);
        p->ResizeSelection(c.dx, c.dy, c.handle, true);
        EXPECT_TRUE(Same(c.end, p->children[0]->bounds)) << c.handle;
    }
}

TEST(Editing, ScaleAtEachHandle)
{
    struct Case { int handle; bool anchor; RECT end; };
    // The 2000 x 4000 rectangle becomes 6000 x 8000 throughout, except that handle 1 leaves the
    // width alone. Without the anchor flag the side opposite the handle stays put: handle 0 keeps
    // (3000, 6000). With it the coordinates themselves are multiplied, so left is 1000 * 3 = 3000
    // and top 2000 * 2 = 4000, whichever corner is named.
    const Case cases[] = {
        {7, false, R(1000, 2000, 7000, 10000)},
        {0, false, R(-3000, -2000, 3000, 6000)},
        {0, true, R(3000, 4000, 9000, 12000)},
        {7, true, R(3000, 4000, 9000, 12000)},
        {1, false, R(1000, -2000, 3000, 6000)},
    };
    for (const Case& c : cases) {
        CDRectObject r;
        r.bounds = R(1000, 2000, 3000, 6000);
        r.Scale(3.0, 2.0, c.handle, c.anchor);
        EXPECT_TRUE(Same(c.end, r.bounds)) << c.handle << c.anchor;
    }
}

TEST(Arrange, AlignCentreAndDistribute)
{
    struct Case { int command; std::vector<RECT> start, end; bool ok; };
    // Alignment goes to the average, with fractions dropped: lefts 0 and 3 give 1, rights 10 and
    // 23 give 16, and centres 5 and 30 give 17. Centring yields (25000 - 1000) / 2 = 12000.
    // Distribution works by position, not list order: the third object, 100 wide, lands midway
    // between the outer two at 450. One object cannot be aligned, nor two distributed, and the
    // call then returns false.
    const Case cases[] = {
        {40001, {R(0, 0, 10, 10), R(3, 20, 23, 30)}, {R(1, 0, 11, 10), R(1, 20, 21, 30)}, true},
        {40003, {R(0, 0, 10, 10), R(3, 20, 23, 30)}, {R(6, 0, 16, 10), R(-4, 20, 16, 30)}, true},
        {40005, {R(0, 0, 10, 10), R(0, 20, 10, 40)}, {R(0, 12, 10, 22), R(0, 7, 10, 27)}, true},
        {40006, {R(0, 0, 10, 10), R(0, 20, 10, 40)}, {R(0, 15, 10, 25), R(0, 5, 10, 25)}, true},
        {40001, {R(5, 0, 10, 10)}, {R(5, 0, 10, 10)}, false},
        {40013, {R(0, 0, 1000, 10)}, {R(12000, 0, 13000, 10)}, true},
        {40014, {R(0, 0, 10, 1000)}, {R(0, 12000, 10, 13000)}, true},
        {40007, {R(0, 0, 100, 10), R(900, 0, 1000, 10), R(150, 0, 250, 10)},
                {R(0, 0, 100, 10), R(900, 0, 1000, 10), R(450, 0, 550, 10)}, true},
        {40008, {R(0, 0, 10, 100), R(0, 100, 10, 150), R(0, 1000, 10, 1100)},
                {R(0, 0, 10, 100), R(0, 525, 10, 575), R(0, 1000, 10, 1100)}, true},
        {40007, {R(0, 0, 100, 10), R(900, 0, 1000, 10)}, {R(0, 0, 100, 10), R(900, 0, 1000, 10)}, false},
    };
    for (const Case& c : cases) {
        std::unique_ptr<CDPageObject> p(NewPage());
        for (const RECT& r : c.start) {
            CDRectObject* o = NewRect(0, 0, 0, 0);
            // No Select call follows, so the last argument is what puts the object in the
            // selection that the commands work on.
            p->Insert(o, false, true);
            o->bounds = r;   // as given, not pushed inside
        }
        // The tests run from the highest command number down. Swapping them would send the
        // centring commands, which are also at least 40007, to Distribute.
        bool ok = c.command >= 40013 ? p->CentreOnPage(c.command)
                : c.command >= 40007 ? p->Distribute(c.command) : p->Align(c.command);
        EXPECT_EQ(c.ok, ok) << c.command;
        for (size_t i = 0; i < c.end.size(); ++i)
            EXPECT_TRUE(Same(c.end[i], p->children[i]->bounds)) << c.command << " #" << i;
    }
}

TEST(Arrange, ZOrder)
{
    // Children A B C D E; B overlaps D; selection is given by index.
    struct Case { const char* what; std::vector<int> selected; std::string order; };
    // Strings read from the bottom of the page to the top. Moved objects keep their order among
    // themselves: A and C brought to the front give BDEAC. A single step passes what lies between
    // as well, so B moving forward lands just after D, the one it overlaps, and jumps over C too.
    const Case cases[] = {
        {"front", {0, 2}, "BDEAC"},
        {"front with the last selected", {1, 4}, "ACDBE"},
        {"back", {2, 4}, "CEABD"},
        {"forward past the next overlapping", {1}, "ACDBE"},
        {"forward with none overlapping goes to the end", {2}, "ABDEC"},
        {"forward at the end stays", {4}, "ABCDE"},
        {"backward before the nearest overlapping", {3}, "ADBCE"},
        {"backward with none overlapping goes to the front", {2}, "CABDE"},
    };
    const RECT rects[] = {R(0, 0, 10, 10), R(100, 100, 200, 200), R(1000, 1000, 1010, 1010),
                          R(150, 150, 250, 250), R(5000, 5000, 5010, 5010)};
    for (const Case& c : cases) {
        std::unique_ptr<CDPageObject> p(NewPage());
        for (int i = 0; i < 5; ++i) {
            CDRectObject* o = NewRect(rects[i].left, rects[i].top, rects[i].right, rects[i].bottom);
            // The letter travels with the object, which lets the final order be read back as a
            // string.
            o->spare3 = 'A' + i;
            p->Insert(o, false, false);
        }
        for (int i : c.selected) p->Select(p->children[size_t(i)]);
        std::string what = c.what;
        // The first word of the description selects the call, so a new row must begin with front,
        // back, forward or backward. "backward" also starts with "back", hence the extra search
        // that keeps it out of the SendToBack branch.
        if (what.rfind("front", 0) == 0) p->BringToFront();
        else if (what.rfind("back", 0) == 0 && what.find("backward") == std::string::npos) p->SendToBack();
        else if (what.rfind("forward", 0) == 0) p->BringForward();
        else p->SendBackward();
        std::string got;
        for (CDObject* o : p->children) got += char(o->spare3);
        EXPECT_EQ(c.order, got) << c.what;
    }
}

TEST(Rotation, BoundsCornersAndPoints)
{
    CDRectObject r;
    r.bounds = R(0, 0, 4000, 2000);
    RECT out;
    // A quarter turn about the centre (2000, 1000) swaps width and height, so the box reaches 1000
    // to either side and 2000 up and down.
    r.Rotate(90, 2000, 1000, 0, 0, out);
    EXPECT_TRUE(Same(R(1000, -1000, 3000, 3000), out));
    EXPECT_TRUE(Same(R(0, 0, 4000, 2000), r.bounds));   // the base leaves the bounds alone
    // Turning about the origin sends (4000, 0) to (2828, 2828), (0, 2000) to (-1414, 1414) and
    // (4000, 2000) to (1414, 4243). The result is the box around the turned corners, with the
    // offset (10, 20) added. Positive angles turn clockwise on a page whose y grows downwards.
    r.Rotate(45, 0, 0, 10, 20, out);
    EXPECT_TRUE(Same(R(-1414 + 10, 0 + 20, 2828 + 10, 4243 + 20), out));

    struct Case { double degrees; LONG sx, sy, ex, ey; };
    // Start at the top-left, end at the bottom-right.
    const Case cases[] = {{90, 1, 0, 0, 1}, {-90, 0, 1, 1, 0}, {180, 1, 1, 0, 0}, {270, 0, 1, 1, 0},
                          {30, 0, 0, 1, 1}, {-135, 0, 1, 1, 0}};
    for (const Case& c : cases) {
        // A fresh arrow is needed for each row because Rotate rewrites the corners inside the
        // object, even though it hands the bounds back separately.
        CDArrowObject a;
        a.bounds = R(0, 0, 100, 100);
        a.Rotate(c.degrees, 50, 50, 0, 0, out);
        EXPECT_EQ(c.sx, a.startCorner[0]) << c.degrees;
        EXPECT_EQ(c.sy, a.startCorner[1]) << c.degrees;
        EXPECT_EQ(c.ex, a.endCorner[0]) << c.degrees;
        EXPECT_EQ(c.ey, a.endCorner[1]) << c.degrees;
    }
    CDPolyObject poly;
    // Points go in as page units but are kept as fractions of the bounding box, where 1 << 30
    // stands for the full width or height. The turned box is x 250 to 750 and y -250 to 750, and
    // the first point lands at (750, -250), hence (1 << 30, 0).
    poly.SetPagePoints({{0, 0}, {1000, 0}, {1000, 500}});
    poly.Rotate(90, 500, 250, 0, 0, out);
    std::vector<POINT> pts = poly.points;
    EXPECT_EQ(1 << 30, pts[0].x);   // (0, 0) turns to the top-right corner
    EXPECT_EQ(0, pts[0].y);
    EXPECT_EQ(1 << 30, pts[1].x);
    EXPECT_EQ(1 << 30, pts[1].y);
}

TEST(HitTests, ArrowsAndHandles)
{
    struct Case { RECT bounds; LONG sx, sy, ex, ey; POINT at; bool hit; };
    // The reach is 2500 units to the side of a vertical or horizontal line, the limit included:
    // 12500 hits and 12501 does not. It does not extend past the ends, so 20001 on a line ending
    // at 20000 misses. Bounds of zero width or height are valid for an arrow.
    const Case cases[] = {
        {R(10000, 0, 10000, 20000), 0, 0, 0, 1, {12500, 5000}, true},
        {R(10000, 0, 10000, 20000), 0, 0, 0, 1, {12501, 5000}, false},
        {R(10000, 0, 10000, 20000), 0, 0, 0, 1, {10000, 20001}, false},
        {R(0, 0, 10000, 10000), 0, 0, 1, 1, {5000, 5000}, true},
        {R(0, 0, 10000, 10000), 0, 0, 1, 1, {6000, 4000}, true},     // 1414 from the line
        {R(0, 0, 10000, 10000), 0, 0, 1, 1, {7000, 3000}, false},    // 2828 from it
        {R(0, 0, 10000, 10000), 0, 0, 1, 1, {-1000, -1000}, false},  // beyond the start
        {R(0, 0, 10000, 10000), 0, 1, 1, 0, {5000, 5000}, true},
        {R(0, 5000, 10000, 5000), 0, 0, 1, 0, {10000, 7500}, true},
        {R(0, 5000, 10000, 5000), 0, 0, 1, 0, {10001, 5000}, false},
    };
    for (const Case& c : cases) {
        CDArrowObject a;
        a.bounds = c.bounds;
        a.startCorner[0] = c.sx; a.startCorner[1] = c.sy;
        a.endCorner[0] = c.ex; a.endCorner[1] = c.ey;
        EXPECT_EQ(c.hit, a.HitTest(c.at.x, c.at.y, 0)) << c.at.x << "," << c.at.y;
    }

    auto p = PageOf({R(5000, 5000, 15000, 15000)});
    p->mapper.Set(p->bounds, R(0, 0, 100, 100));   // 250 units a pixel: half size 1500
    int h = -1;
    EXPECT_FALSE(p->HitHandle(5000, 5000, h));        // not selected
    p->Select(p->children[0]);
    struct H { POINT at; bool hit; int handle; };
    // The hit square includes its low edge but not its high one. Around 5000 it runs from 3500 to
    // 6499, so 6500 already misses. Handles sit on the outline, and the middle of the object has
    // none.
    const H handles[] = {{{5000, 5000}, true, 0}, {{6499, 3500}, true, 0}, {{6500, 5000}, false, -1},
                         {{10000, 15000}, true, 6}, {{16499, 10000}, true, 4}, {{10000, 10000}, false, -1}};
    for (const H& c : handles) {
        h = -1;
        EXPECT_EQ(c.hit, p->HitHandle(c.at.x, c.at.y, h)) << c.at.x << "," << c.at.y;
        // The handle number is compared on a hit alone; the -1 in the other rows is just a filler.
        if (c.hit) {
            EXPECT_EQ(c.handle, h);
        }
    }
    CDArrowObject a;
    // The arrow runs from top-right to bottom-left, so just the handles at its two ends, 2 and 5,
    // can be used.
    a.startCorner[0] = 1; a.startCorner[1] = 0; a.endCorner[0] = 0; a.endCorner[1] = 1;
    for (int i = 0; i < 8; ++i) EXPECT_EQ(i == 2 || i == 5, a.HandleEnabled(i)) << i;
}

TEST(Arrows, HeadPointsOfEachStyle)
{
    // The values are length, width and style. For a line ending at x 5000 the tip is the end
    // itself, and the barbs lie 1000 back at 4000 and 600 / 2 = 300 to either side.
    CDArrowHead open = {1000, 600, 1}, dart = {1000, 600, 4};
    auto pts = CDArrowObject::HeadPoints(open, {0, 0}, {5000, 0});
    ASSERT_EQ(3u, pts.size());
    EXPECT_EQ(5000, pts[0].x);
    EXPECT_EQ(4000, pts[1].x); EXPECT_EQ(300, pts[1].y);
    EXPECT_EQ(4000, pts[2].x); EXPECT_EQ(-300, pts[2].y);
    pts = CDArrowObject::HeadPoints(dart, {0, 0}, {0, 4000});
    ASSERT_EQ(4u, pts.size());
    EXPECT_EQ(3000, pts[1].y);
    EXPECT_EQ(3500, pts[2].y);   // the notch halfway down the head
    // The sign is dropped because the test does not fix which side of the line comes first.
    EXPECT_EQ(300, std::abs(pts[1].x));
    // A head of zero length and an unknown style both give no points, so a caller must expect an
    // empty list.
    EXPECT_TRUE(CDArrowObject::HeadPoints({0, 600, 2}, {0, 0}, {10, 0}).empty());
    EXPECT_TRUE(CDArrowObject::HeadPoints({1000, 600, 7}, {0, 0}, {10, 0}).empty());

    // Dragging an end keeps the other put and recomputes the corners.
    CDArrowObject a;
    a.bounds = R(1000, 1000, 5000, 3000);
    // Handle 7 lies on the arrow's end, and mode 2 marks the end as the part being dragged.
    a.BeginResize(7, nullptr);
    EXPECT_EQ(2, a.resizeMode);
    // The end goes from (5000, 3000) to (-1000, 0) while the start stays at (1000, 1000). The end
    // is now up and to the left of the start, so the corner flags swap over to keep the direction.
    a.ResizeAtHandle(-6000, -3000, 7, true);
    EXPECT_TRUE(Same(R(-1000, 0, 1000, 1000), a.bounds));
    EXPECT_EQ(1, a.startCorner[0]); EXPECT_EQ(1, a.startCorner[1]);
    EXPECT_EQ(0, a.endCorner[0]); EXPECT_EQ(0, a.endCorner[1]);
    // After the swap the end sits at the top-left, so handle 0 now takes hold of it. Moving by
    // (2000, 1000) puts it exactly on the start.
    a.BeginResize(0, nullptr);
    a.ResizeAtHandle(2000, 1000, 0, true);   // the end meets the start: still 1 unit
    EXPECT_EQ(1, RectWidth(a.bounds));
    EXPECT_EQ(1, RectHeight(a.bounds));
}

TEST(Drawing, ShapesArePaintedWhereTheyLie)
{
    std::unique_ptr<CDPageObject> p(NewPage());
    // The page is drawn on 100 pixels, 250 units each, so this rectangle covers pixels 10 to 30.
    p->Insert(NewRect(2500, 2500, 7500, 7500, true, RGB(0, 0, 255)), false, false);
    CDEllipseObject* e = new CDEllipseObject;
    e->bounds = R(12500, 2500, 22500, 12500);
    e->attr.filled = 1; e->attr.fillColour = RGB(0, 255, 0); e->attr.penWidth = -1;
    p->Insert(e, false, false);
    CDArrowObject* a = new CDArrowObject;
    a->bounds = R(2500, 17500, 22500, 17500);
    a->attr.penWidth = 500; a->attr.lineColour = RGB(255, 0, 0);
    a->startCorner[0] = 0; a->startCorner[1] = 0; a->endCorner[0] = 1; a->endCorner[1] = 0;
    // The head is 10 pixels long and 10 wide and ends at x 90. At x 82 it reaches about 4 pixels
    // from the line, so (82, 67) is red, whereas the shaft is 2 pixels thick and leaves (40, 73)
    // white.
    a->endHead = {2500, 2500, 2};
    p->Insert(a, false, false);
    CDPolyObject* poly = new CDPolyObject;
    // The triangle has pixel corners (10, 80), (30, 80) and (30, 96). Pixel (27, 85) lies above
    // the slanted side and is filled; (12, 92) lies below it.
    poly->SetPagePoints({{2500, 20000}, {7500, 20000}, {7500, 24000}, {2500, 20000}});
    poly->attr.filled = 1; poly->attr.fillColour = RGB(255, 255, 0); poly->attr.penWidth = -1;
    p->Insert(poly, false, false);
    CDRectObject* hidden = NewRect(20000, 20000, 25000, 25000, true, RGB(0, 0, 0));
    hidden->flags |= DOF_HIDDEN;
    p->Insert(hidden, false, false);

    // The canvas starts out grey, so white pixels prove that the page painted its own background.
    Canvas c(100, 100, RGB(128, 128, 128));
    ASSERT_TRUE(p->DrawPage(c.dc(), R(0, 0, 100, 100), p->bounds, nullptr));
    struct Px { int x, y; COLORREF c; };
    const Px px[] = {{20, 20, RGB(0, 0, 255)}, {5, 5, RGB(255, 255, 255)}, {70, 30, RGB(0, 255, 0)},
                     {51, 11, RGB(255, 255, 255)},           // corner of the ellipse's box
                     {40, 70, RGB(255, 0, 0)}, {40, 73, RGB(255, 255, 255)},
                     {87, 70, RGB(255, 0, 0)}, {82, 67, RGB(255, 0, 0)},   // the head is wider
                     {27, 85, RGB(255, 255, 0)}, {12, 92, RGB(255, 255, 255)},
                     {90, 90, RGB(255, 255, 255)}};        // hidden
    for (const Px& q : px) EXPECT_EQ(q.c, c.At(q.x, q.y)) << q.x << "," << q.y;

    // Through a back buffer, then the frame and handles of a selection.
    Canvas back(100, 100), front(100, 100, RGB(1, 1, 1));
    // Pixels are read from the front canvas, which shows that the picture built in the back buffer
    // was copied over.
    ASSERT_TRUE(p->DrawPage(front.dc(), R(0, 0, 100, 100), p->bounds, back.dc()));
    EXPECT_EQ(RGB(0, 0, 255), front.At(20, 20));
    p->Select(p->children[0]);
    // Selection marks come from this separate call. Handle 0 is centred on pixel (10, 10) with its
    // outline 3 pixels out, so (10, 15) is clear of it and tests the frame line itself.
    p->DrawFrame(front.dc(), R(0, 0, 100, 100), p->bounds);
    EXPECT_EQ(RGB(0, 0, 0), front.At(10, 15));    // frame on the left edge
    EXPECT_EQ(RGB(0, 0, 0), front.At(7, 7));      // handle 0's outline
    EXPECT_EQ(RGB(255, 255, 255), front.At(10, 10));   // its white inside
}

TEST(Drawing, ToolsAndShapesFromTheMouse)
{
    std::unique_ptr<CDPageObject> p(NewPage());
    p->mapper.Set(p->bounds, R(0, 0, 100, 100));
    CDMergeState rec = {};
    MakeDefaultRecord(rec.record, false, nullptr);
    Canvas c(100, 100);
    // Builds a mouse state whose page position matches the mapper's 250 units a pixel. Tests that
    // alter the position afterwards must set device and page together if both are to agree.
    auto state = [&](int x, int y) {
        CDMouseState s = {};
        s.windowDC = c.dc();
        s.backBufferDC = c.dc();
        s.device = {x, y};
        s.page = {x * 250, y * 250};
        s.record = &rec;
        return s;
    };
    // A rectangle dragged from (10, 10) to (30, 20) takes the record's colours.
    CDRectObject r;
    CDMouseState s = state(10, 10);
    ASSERT_TRUE(r.BeginTrack(s));
    s.device = {30, 20}; s.page = {7500, 5000};
    r.Track(s);
    ASSERT_TRUE(r.EndTrack(s));
    EXPECT_TRUE(Same(R(2500, 2500, 7500, 5000), r.bounds));
    // A COLORREF keeps red in its lowest byte, so 0x0000FF is red.
    EXPECT_EQ(0x0000FFu, r.attr.lineColour);
    // XOR drawing cancels itself when repeated, so a leftover black pixel would mean that a
    // feedback outline was drawn but not removed.
    EXPECT_EQ(0, c.Count(RGB(0, 0, 0)));   // the XOR feedback is gone again
    CDRectObject small;
    s = state(10, 10);
    small.BeginTrack(s);
    // Just the device position is moved here, so the size check has to be made in pixels. The drag
    // covers 3 x 2.
    s.device = {13, 12};
    EXPECT_FALSE(small.EndTrack(s));   // under 5 pixels

    // Poly-line: clicks append, a click near the first point closes.
    CDPolyObject poly;
    // The last click is 5 and 4 pixels from the first. It is not stored as a point of its own:
    // three clicks plus a repeat of the first point make the four points expected below, and the
    // bounds end at 12500.
    const POINT clicks[] = {{10, 10}, {50, 10}, {50, 50}, {15, 14}};
    for (size_t i = 0; i < 4; ++i) {
        s = state(clicks[i].x, clicks[i].y);
        poly.BeginTrack(s);
        bool done = poly.EndTrack(s);
        EXPECT_EQ(i == 3, done) << i;
        // The pending flag tells the caller to keep passing clicks to the same object until the
        // figure is finished.
        EXPECT_EQ(i != 3, (s.result & DMR_PENDING) != 0) << i;
    }
    std::vector<POINT> pts;
    poly.GetPoints(pts);
    ASSERT_EQ(4u, pts.size());
    EXPECT_EQ(pts.front().x, pts.back().x);
    EXPECT_TRUE(Same(R(2500, 2500, 12500, 12500), poly.bounds));
    CDPolyObject open;
    open.leaveOpen = 1;
    for (POINT q : {POINT{10, 10}, POINT{60, 10}}) {
        s = state(q.x, q.y);
        open.BeginTrack(s);
        open.EndTrack(s);
    }
    // A double click ends the figure, and with leaveOpen set no closing point is added, so two
    // clicks leave two points.
    ASSERT_TRUE(open.DoubleClick(s));
    open.GetPoints(pts);
    EXPECT_EQ(2u, pts.size());   // left open
    CDPolyObject single;
    s = state(10, 10);
    single.BeginTrack(s);
    single.EndTrack(s);
    s = state(11, 11);
    EXPECT_FALSE(single.EndTrack(s));   // closing a one-point figure abandons it
    EXPECT_FALSE(s.result & DMR_PENDING);

    // An arrow records which corners its ends are on.
    CDArrowObject a;
    s = state(60, 10);
    a.BeginTrack(s);
    s.device = {20, 40}; s.page = {5000, 10000};
    ASSERT_TRUE(a.EndTrack(s));
    // The drag went left and down, so the start is at the right and top, (1, 0), and the end at
    // the left and bottom, (0, 1). The bounds alone could not tell this direction.
    EXPECT_EQ(1, a.startCorner[0]); EXPECT_EQ(0, a.startCorner[1]);
    EXPECT_EQ(0, a.endCorner[0]); EXPECT_EQ(1, a.endCorner[1]);
    CDCrossObject cross;
    s = state(40, 40);
    cross.BeginTrack(s);
    // A cross needs no drag. The click at 40 * 250 = 10000 becomes the centre of a box 5000 units
    // wide and high.
    ASSERT_TRUE(cross.EndTrack(s));
    EXPECT_TRUE(Same(R(7500, 7500, 12500, 12500), cross.bounds));
}

TEST(Tracking, SelectMoveAndResize)
{
    std::unique_ptr<CDPageObject> p(NewPage());
    p->mapper.Set(p->bounds, R(0, 0, 100, 100));
    p->Insert(NewRect(5000, 5000, 10000, 10000), false, false);
    CDSelectTracker t;
    t.target = p.get();
    CDMouseState s = {};
    s.page = {7000, 7000};
    // The object was not selected beforehand, so no handle can be hit: the press selects it and
    // starts a move. Without actual movement nothing counts as changed.
    ASSERT_TRUE(t.BeginTrack(s));
    EXPECT_EQ(1u, p->selection.size());
    EXPECT_TRUE(s.result & DMR_KEEPSELECTION);
    EXPECT_FALSE(t.HasChanged());
    s.page = {8000, 7500};
    t.Track(s);
    // Movement is measured from the press, not from the last Track. From 7000 to 9000 gives 2000
    // across and 0 down; adding up the steps would have kept a trace of the intermediate (8000,
    // 7500).
    s.page = {9000, 7000};
    t.EndTrack(s);
    EXPECT_TRUE(t.HasChanged());
    EXPECT_TRUE(Same(R(7000, 5000, 12000, 10000), p->children[0]->bounds));

    // The selection lives in the page, not in the tracker, so a new tracker finds the object still
    // selected and its handles active.
    CDSelectTracker r;
    r.target = p.get();
    s.page = {12000, 10000};   // on handle 7
    r.BeginTrack(s);
    EXPECT_EQ(7, r.handle);
    s.page = {14000, 11000};
    // EndTrack applies the final position by itself, with no Track call in between: the corner
    // moves by 2000 and 1000.
    r.EndTrack(s);
    EXPECT_TRUE(Same(R(7000, 5000, 14000, 11000), p->children[0]->bounds));
}

TEST(Copies, CloneOfAPageKeepsSelectionAndValues)
{
    auto p = PageOf({R(0, 0, 10, 10), R(20, 20, 30, 30)});
    p->Select(p->children[1]);
    p->background = RGB(1, 2, 3);
    p->pageValue[1] = 7;
    p->referenceMark = new CDCrossObject;
    // Clone returns a new object through the base type, which the caller must delete, hence the
    // cast and the unique_ptr.
    std::unique_ptr<CDPageObject> c(static_cast<CDPageObject*>(p->Clone(false)));
    ASSERT_EQ(2u, c->children.size());
    ASSERT_EQ(1u, c->selection.size());
    // The copied selection must point at the copy's own children. Pointers to the source's objects
    // would dangle once the source is gone.
    EXPECT_EQ(c->children[1], c->selection[0]);
    EXPECT_EQ(c.get(), c->children[0]->page);
    EXPECT_EQ(c.get(), c->children[0]->parent);
    EXPECT_EQ(7, c->pageValue[1]);
    ASSERT_TRUE(c->referenceMark != nullptr);
    EXPECT_EQ(DOT_CROSS, c->referenceMark->GetType());
    // Cloning is not free of side effects on the source: ids stored elsewhere before the call may
    // no longer match.
    EXPECT_EQ(1, p->children[0]->id);   // the source was renumbered in pre-order
}
