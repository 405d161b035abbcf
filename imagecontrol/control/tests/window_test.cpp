// The control's window: layout, zoom, scrolling, drawing, mouse tools,
// cursors, the context menu and the page commands, driven by real messages
// and read back from the window, the page's records and the pixels drawn.
#include <gtest/gtest.h>

#include <algorithm>
#include <stdexcept>

#include "MessageBoxProbe.h"
#include "host.h"

#include <commctrl.h>
#include <prsht.h>

namespace {

// Bands around the page are compared with the system's own face colour, read once at start-up, so
// the pixel checks hold under whatever colours the desktop uses.
const COLORREF kFace = GetSysColor(COLOR_3DFACE);
const COLORREF kWhite = RGB(255, 255, 255);

// A page of 200 x 150 pixels at 100 % in a 400 x 300 window: it lies at
// (100, 75)-(300, 225), 250 page units to a pixel.
struct Fixture : ControlFixture
{
    using ControlFixture::ControlFixture;
    // The selection is observed from outside, through the enabled state of the deselect command: 1
    // while something is selected, 0 otherwise.
    long Selected() { return Enabled(40115); }
    std::string Zoom()
    {
        CComBSTR s;
        h.image->GetZoomString(&s);
        return Narrow(s);
    }
};

SCROLLINFO Bar(HWND w, int bar)
{
    // Zeroed first, so that a window without the bar, where GetScrollInfo fails and writes
    // nothing, reads as a range of 0.
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    GetScrollInfo(w, bar, &si);
    return si;
}

long IsZoomed(IDImage* image)
{
    // Starts at a value that is neither yes nor no, so a call that writes nothing cannot pass for
    // either answer.
    long z = -1;
    image->get_IsZoomed(&z);
    return z;
}

} // namespace

// Samples sit just either side of the page's edges: x = 99 and y = 74 are the last pixels of the
// bands, x = 100 and y = 75 the frame itself, and (200, 150) the middle of the sheet.
TEST(Window, SmallPageIsCentredWithBandsAndNoScrollBars)
{
    Fixture f;
    ASSERT_TRUE(f.h.Ok());
    EXPECT_EQ(f.h.ax, GetParent(f.h.control));
    Picture p = f.h.Capture();
    ASSERT_EQ(400, p.width);
    ASSERT_EQ(300, p.height);
    EXPECT_EQ(kFace, p.At(5, 5));
    EXPECT_EQ(kFace, p.At(99, 150));
    EXPECT_EQ(kFace, p.At(301, 150));
    EXPECT_EQ(kFace, p.At(200, 74));
    EXPECT_EQ(kFace, p.At(200, 226));
    EXPECT_EQ(RGB(0, 0, 0), p.At(100, 150));   // the frame
    EXPECT_EQ(RGB(0, 0, 0), p.At(200, 75));
    EXPECT_EQ(kWhite, p.At(200, 150));
    EXPECT_EQ(0, Bar(f.h.control, SB_VERT).nMax);
    EXPECT_EQ(0, Bar(f.h.control, SB_HORZ).nMax);
    EXPECT_EQ(0, IsZoomed(f.h.image));
    CComVariant region;
    ASSERT_EQ(S_OK, f.h.image->get_ViewRegion(&region));
    ASSERT_EQ(VT_ARRAY | VT_I4, region.vt);
    LONG* v = nullptr;
    // The array stays locked until the matching SafeArrayUnaccessData. The two must pair up before
    // `region` goes out of scope, because a locked array cannot be destroyed by the variant that
    // owns it.
    SafeArrayAccessData(region.parray, reinterpret_cast<void**>(&v));
    EXPECT_EQ(0, v[0]);
    EXPECT_EQ(0, v[1]);
    // The region comes as left, top, right, bottom in page units, limited to the page and not to
    // the window: 200 pixels * 250 = 50000 and 150 * 250 = 37500.
    EXPECT_EQ(50000, v[2]);
    EXPECT_EQ(37500, v[3]);
    SafeArrayUnaccessData(region.parray);
}

TEST(Window, LargePageScrolls)
{
    // At 250 units to a pixel this page is 800 x 600 pixels, larger than the window both ways, so
    // both directions have something to scroll.
    Fixture f(200000, 150000);
    f.h.Capture();
    EXPECT_EQ(1, IsZoomed(f.h.image));
    SCROLLINFO v = Bar(f.h.control, SB_VERT);
    EXPECT_EQ(0, v.nMin);
    EXPECT_EQ(150000, v.nMax);
    RECT c;
    GetClientRect(f.h.control, &c);
    // The scroll page is the visible height in page units. The client area is read after the
    // capture because the horizontal bar takes its height away from it.
    EXPECT_EQ(UINT(c.bottom * 250), v.nPage);
    // A line is 1 % of the range; the position stays below the range less
    // the page (which shrinks as the view meets the page's end).
    const int line = 1500, bottom = -1;
    // Each step starts where the last one ended: 1500 after a line down, 16500 after a page of ten
    // lines, 15000 after a line up, then the end. The steps beyond either end must leave the
    // position where it is. The value -1 only marks "the end", which depends on the scroll page
    // and is worked out in the loop.
    struct { WORD code; int expected; } steps[] = {
        {SB_LINEDOWN, line}, {SB_PAGEDOWN, 11 * line}, {SB_LINEUP, 10 * line}, {SB_BOTTOM, bottom},
        {SB_LINEDOWN, bottom}, {SB_TOP, 0}, {SB_LINEUP, 0}, {SB_ENDSCROLL, 0},
    };
    for (const auto& s : steps) {
        // Read before the message is posted: the end position follows from the page size in force
        // when the message arrives, and that size may be smaller once the view has moved.
        SCROLLINFO before = Bar(f.h.control, SB_VERT);
        f.h.Post(WM_VSCROLL, s.code, 0);
        // For a range from 0 to nMax, the greatest position Windows allows is nMax - (nPage - 1).
        int expected = s.expected == bottom ? before.nMax - (int(before.nPage) - 1) : s.expected;
        EXPECT_EQ(expected, Bar(f.h.control, SB_VERT).nPos) << s.code;
    }
    f.h.Post(WM_VSCROLL, SB_PAGEDOWN, 0);
    f.h.Capture();
    CComVariant region;
    f.h.image->get_ViewRegion(&region);
    LONG* r = nullptr;
    SafeArrayAccessData(region.parray, reinterpret_cast<void**>(&r));
    // The drawn view must follow the bar: one page down from the top puts the view's upper edge at
    // ten lines, 15000 units.
    EXPECT_EQ(10 * line, r[1]);
    SafeArrayUnaccessData(region.parray);
}

TEST(Window, ZoomStepsThroughPresetsAndStopsAtTheEnds)
{
    Fixture f;
    f.h.Command(40210);
    // Emptying the notices here leaves only what the next command sends, so the empty list below
    // proves that a zoom refused at the limit reports nothing.
    f.h.Take();
    f.h.Command(40211);   // zoom in at the largest preset
    EXPECT_EQ("3200%", f.Zoom());
    EXPECT_TRUE(f.h.Take().empty());
    f.h.Command(40200);
    EXPECT_EQ("3%", f.Zoom());
    f.h.Take();
    f.h.Command(40212);   // zoom out at the smallest
    EXPECT_EQ("3%", f.Zoom());
    EXPECT_TRUE(f.h.Take().empty());
    f.h.Command(40211);
    EXPECT_EQ("6%", f.Zoom());
    std::vector<Notice> n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ((Notice{3, 0, 0, nullptr}), n[0]);
    // Stepping down from one preset must land exactly on its neighbour, and the item of that
    // neighbour, 40204, is then the one reported as checked.
    f.h.Command(40205);
    f.h.Command(40212);
    EXPECT_EQ("50%", f.Zoom());
    long e, c, uc, ue;
    f.h.image->UpdateCmdUI(40204, &e, &c, &uc, &ue);
    EXPECT_EQ(1, c);
}

// At 100 % this page is 320 x 160 pixels. The width allows 400 / 320 = 1.25 and the height 300 /
// 160 = 1.875; the smaller factor decides, hence 125 %. From a zoom that is no preset, the step
// commands double and halve instead of moving along the preset list.
TEST(Window, CustomZoomsDoubleAndHalveWithinTheirLimits)
{
    // The page fits the window at 125 %.
    Fixture f(80000, 40000);
    f.h.Command(40214);
    EXPECT_EQ("125%", f.Zoom());
    // The last value appears twice because the next doubling, 4000 %, is refused and the zoom
    // stays as it was.
    for (const char* z : {"250%", "500%", "1000%", "2000%", "2000%"}) {
        f.h.Command(40211);
        EXPECT_EQ(z, f.Zoom());
    }
    long e, c, uc, ue;
    // After zooming away from the fitted size, the fit item must no longer count as checked.
    f.h.image->UpdateCmdUI(40214, &e, &c, &uc, &ue);
    EXPECT_EQ(0, c);
    f.h.Command(40214);
    // Halving 125 gives 62.5, 31.25, 15.625, 7.8125 and 3.90625, which the text shows rounded. The
    // repeated 4 % is the lower limit: one more halving would go below 2 %.
    for (const char* z : {"63%", "31%", "16%", "8%", "4%", "4%"}) {
        f.h.Command(40212);
        EXPECT_EQ(z, f.Zoom());
    }
}

TEST(Window, FitLeavesTheZoomOfAPageWithoutWidth)
{
    Fixture f;
    // Fitting would divide by the page's width, so with a width of 0 the command has to leave the
    // zoom alone.
    f.h.image->SetPageSize(0, 40000);
    f.h.Command(40214);
    f.h.Capture();
    EXPECT_EQ("100%", f.Zoom());
    // A tiny zoom still shows at least one per cent.
    f.h.image->SetPageSize(100000000, 1000);
    // The page is 400000 pixels wide at 100 %, so the fitted zoom is 400 / 400000, a tenth of a
    // per cent, which would otherwise be shown as 0%.
    f.h.Command(40214);
    EXPECT_EQ("1%", f.Zoom());
}

TEST(Window, ZoomMenuItemsAreCheckedForThePreset)
{
    Fixture f;
    f.h.Command(40206);
    HMENU menu = CreatePopupMenu();
    // All the items start out checked. That way the test sees both that the marks of the other
    // zooms are removed and that 40211 to 40213, which are commands and not states, are not
    // touched.
    for (UINT id = 40200; id <= 40214; ++id) AppendMenuA(menu, MF_STRING | MF_CHECKED, id, "zoom");
    SendMessageA(f.h.control, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0, 0));
    for (UINT id = 40200; id <= 40214; ++id) {
        UINT state = GetMenuState(menu, id, MF_BYCOMMAND);
        bool zoomItem = id <= 40210 || id == 40214;
        EXPECT_EQ(!zoomItem || id == 40206, (state & MF_CHECKED) != 0) << id;
    }
    // The system menu is left alone.
    CheckMenuItem(menu, 40200, MF_BYCOMMAND | MF_CHECKED);
    // A high word of 1 in lParam says that the popup is the window's system menu. The first
    // message had cleared 40200, so it is checked again beforehand to show that this one changes
    // nothing.
    SendMessageA(f.h.control, WM_INITMENUPOPUP, WPARAM(menu), MAKELPARAM(0, 1));
    EXPECT_TRUE(GetMenuState(menu, 40200, MF_BYCOMMAND) & MF_CHECKED);
    DestroyMenu(menu);
}

// Follows one drag through to the record, the notices, the pixels and the undo step. Objects()
// also returns the page as its first record, so an empty page counts 1 and the new rectangle is
// r[1].
TEST(Window, RectangleToolInsertsOneObjectWithOneStep)
{
    Fixture f;
    ASSERT_EQ(S_OK, f.h.image->SelectTool(40255));
    std::vector<Notice> n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ((Notice{7, 2, 40255, nullptr}), n[0]);
    f.h.Drag(120, 100, 180, 140);
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(7, r[1].type);
    // Pixels turn into page units by taking off the page's corner and multiplying by 250: (120 -
    // 100) * 250 = 5000, (100 - 75) * 250 = 6250, (180 - 100) * 250 = 20000, (140 - 75) * 250 =
    // 16250.
    EXPECT_EQ(5000, r[1].bounds.left);
    EXPECT_EQ(6250, r[1].bounds.top);
    EXPECT_EQ(20000, r[1].bounds.right);
    EXPECT_EQ(16250, r[1].bounds.bottom);
    EXPECT_EQ(1, r[1].words[26]);           // the filled tool
    // Colours are COLORREF values with blue in the high byte, so 0xFF0000 is the blue found in the
    // picture below.
    EXPECT_EQ(0xFF0000, r[1].words[33]);    // the default fill colour
    EXPECT_EQ(40250, f.Tool());
    // The page is about to change, the button is released, the tool goes back.
    n = f.h.Take();
    ASSERT_FALSE(n.empty());
    EXPECT_EQ((Notice{4, 0, 0, nullptr}), n.front());
    // The second search starts at the release notice, so it also checks the order. If the release
    // were missing, `up` would be the end of the list and the expectation would fail as well.
    auto up = std::find(n.begin(), n.end(), Notice{6, 0, 0, nullptr});
    EXPECT_NE(n.end(), std::find(up, n.end(), Notice{7, 2, 40250, nullptr}));
    // However many mouse messages the drag takes, the page's change is announced once, matching
    // the single undo step.
    EXPECT_EQ(1, std::count(n.begin(), n.end(), Notice{4, 0, 0, nullptr}));
    Picture p = f.h.Capture();
    EXPECT_EQ(RGB(0, 0, 255), p.At(150, 120));   // blue fill inside
    EXPECT_EQ(RGB(255, 0, 0), p.At(120, 120));   // red outline
    EXPECT_TRUE(f.Undoable());
    f.h.image->UndoLast();
    EXPECT_EQ(1u, f.Objects().size());
    EXPECT_FALSE(f.Undoable());
}

TEST(Window, ShortDragMakesNothingAndKeepsNoStep)
{
    Fixture f;
    f.h.image->SelectTool(40254);
    // Two pixels each way is too little for a rectangle. The tool also stays active, unlike after
    // a completed figure, so the user can simply try again.
    f.h.Drag(120, 100, 122, 102);
    EXPECT_EQ(1u, f.Objects().size());
    EXPECT_FALSE(f.Undoable());
    EXPECT_EQ(40254, f.Tool());
}

// The point (10, 10) lies in the band, well outside the page's corner at (100, 75). The same click
// is made with two tools, and only the selection tool may clear the selection.
TEST(Window, ClickOutsideThePageDeselectsWithTheSelectionToolOnly)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({2500, 2500, 12500, 12500}, 0, 0xFF, true);
    f.Show(g);
    f.h.Command(40114);
    EXPECT_EQ(1, f.Selected());
    f.h.image->SelectTool(40254);
    f.h.Click(10, 10);
    EXPECT_EQ(1, f.Selected());
    f.h.image->SelectTool(40250);
    f.h.Click(10, 10);
    EXPECT_EQ(0, f.Selected());
}

TEST(Window, SelectionToolSelectsMovesAndKeepsOnlyRealSteps)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({2500, 2500, 12500, 12500}, 0, 0xFF, true);   // pixels (110, 85)-(150, 125)
    f.Show(g);
    f.h.Click(130, 105);
    EXPECT_EQ(1, f.Selected());
    // Selecting alone changes nothing on the page, so a plain click must not leave an undo step
    // behind.
    EXPECT_FALSE(f.Undoable());
    std::vector<Notice> n = f.h.Take();
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{7, 8, 0, nullptr}));
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{5, 2938, 0, nullptr}));
    // The drag covers 20 by 10 pixels, 5000 by 2500 units, so the corner moves from (2500, 2500)
    // to (7500, 5000).
    f.h.Drag(130, 105, 150, 115);
    std::vector<Record> r = f.Objects();
    EXPECT_EQ(7500, r[1].bounds.left);
    EXPECT_EQ(5000, r[1].bounds.top);
    EXPECT_TRUE(f.Undoable());
    f.h.image->UndoLast();
    EXPECT_EQ(2500, f.Objects()[1].bounds.left);
}

TEST(Window, PolygonToolsTakeClicksUntilADoubleClick)
{
    // The same clicks give four points with the closing tool, whose last point repeats the first,
    // and three with the open one.
    struct { long tool; size_t points; bool closed; } cases[] = {{40259, 4, true}, {40258, 3, false}};
    for (const auto& c : cases) {
        Fixture f;
        f.h.image->SelectTool(c.tool);
        f.h.Click(120, 100);
        f.h.Click(200, 100);
        EXPECT_EQ(1u, f.Objects().size());   // still pending
        f.h.Click(200, 180);
        // Windows reports a double click as down, up, double click, up. The Click before supplies
        // the first pair, and this message with the Up after it the second. It lands on the last
        // corner and must end the figure without adding that corner again.
        f.h.Post(WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(200, 180));
        f.h.Up(200, 180);
        std::vector<Record> r = f.Objects();
        ASSERT_EQ(2u, r.size()) << c.tool;
        EXPECT_EQ(10, r[1].type);
        ASSERT_EQ(LONG(c.points), r[1].words[34]) << c.tool;
        // The point count is in word 34 and the points follow as x, y pairs from word 35, so the
        // last point begins at 35 + 2 * (points - 1).
        bool closed = r[1].words[35] == r[1].words[35 + 2 * (c.points - 1)] &&
                      r[1].words[36] == r[1].words[36 + 2 * (c.points - 1)];
        EXPECT_EQ(c.closed, closed);
        EXPECT_EQ(5000, r[1].bounds.left);
        EXPECT_EQ(26250, r[1].bounds.bottom);
        EXPECT_EQ(40250, f.Tool());
        f.h.image->UndoLast();
        EXPECT_EQ(1u, f.Objects().size());
    }
}

TEST(Window, ChangingToolGivesUpAPendingFigure)
{
    Fixture f;
    f.h.image->SelectTool(40259);
    f.h.Click(120, 100);
    f.h.Click(200, 100);
    // The two corners set so far must be dropped here. The later click would otherwise be the
    // third corner, and by itself it is too short a drag to make a rectangle.
    f.h.image->SelectTool(40254);
    f.h.Click(200, 180);
    EXPECT_EQ(1u, f.Objects().size());
    EXPECT_FALSE(f.Undoable());
}

TEST(Window, ReadOnlyOnlySelects)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({2500, 2500, 12500, 12500}, 0, 0xFF, true);
    f.Show(g);
    f.h.image->SetEditMode(1, 1, 1, 1);
    f.h.image->SelectTool(40254);
    // This drag is long enough to make a rectangle on an editable page; the count of 2 is the page
    // and the object shown at the start.
    f.h.Drag(200, 150, 260, 200);
    EXPECT_EQ(2u, f.Objects().size());
    f.h.image->SelectTool(40250);
    f.h.Drag(130, 105, 150, 115);   // selects, does not move
    EXPECT_EQ(1, f.Selected());
    EXPECT_EQ(2500, f.Objects()[1].bounds.left);
    EXPECT_FALSE(f.Undoable());
    // With selection off nothing happens at all.
    f.h.image->SetEditMode(0, 1, 0, 1);
    // A click outside the page normally deselects, so a selection that survives shows that the
    // click was ignored.
    f.h.Click(10, 10);
    EXPECT_EQ(1, f.Selected());
}

TEST(Window, ToolCommandsActOnlyWithoutWParam)
{
    Fixture f;
    f.h.Post(40254, 1, 0);
    EXPECT_EQ(40250, f.Tool());
    EXPECT_TRUE(f.h.Take().empty());
    // With lParam 1 the property sheet instead, at the line page for a
    // rectangle's tool.
    int page = -1;
    // Set up before the command is posted, so that it can find and cancel the sheet while it is
    // open. It returns false until the dialog exists, to be called again.
    InLoop close([&] {
        HWND sheet = ThreadWindow("#32770");
        if (!sheet) return false;
        // Asks the sheet for its current page's window and turns that into an index counted from
        // 0, so 1 is the second page. The initial -1 cannot be mistaken for a page.
        page = int(SendMessageA(sheet, PSM_HWNDTOINDEX, WPARAM(SendMessageA(sheet, PSM_GETCURRENTPAGEHWND, 0, 0)), 0));
        SendMessageA(sheet, PSM_PRESSBUTTON, PSBTN_CANCEL, 0);
        return true;
    });
    f.h.Post(40254, 0, 1);
    EXPECT_TRUE(close.Done());
    EXPECT_EQ(1, page);
    EXPECT_EQ(40250, f.Tool());
    f.h.Take();
    f.h.Post(40254, 0, 0);
    EXPECT_EQ(40254, f.Tool());
    std::vector<Notice> n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ((Notice{7, 2, 40254, nullptr}), n[0]);
}

TEST(Window, PenWidthCommandsSetTheWidthAndTheArrowHeads)
{
    // A head is four pen widths long and three wide, but no smaller than 1000 x 750: width 2000
    // gives 8000 x 6000, 500 gives 2000 x 1500, 250 just reaches the minimum and 0 falls back to
    // it.
    struct { UINT command; LONG width, headLength, headWidth; } cases[] = {
        {40020, 0, 1000, 750}, {40021, 250, 1000, 750}, {40024, 2000, 8000, 6000}, {40026, 500, 2000, 1500},
    };
    for (const auto& c : cases) {
        Fixture f;
        Gems g;
        g.Page(50000, 37500);
        int a = g.Rect({5000, 5000, 20000, 15000}, 0, 0, false, 0, 5);
        LONG* w = g.Words(a);
        w[24] = 500;
        // The record is edited before it is shown. The head sizes set here, 3000 and 2000, differ
        // from the result expected in each case, so a pass means that the command worked them out
        // anew.
        w[36] = w[37] = 1;
        w[41] = 3000;
        w[42] = 2000;
        w[43] = 2;
        f.Show(g);
        f.h.Command(40114);
        f.h.Command(c.command);
        long valid, width, style, brush, hatch;
        ASSERT_EQ(S_OK, f.h.image->GetVectorStyle(1, &valid, &width, &style, &brush, &hatch));
        EXPECT_EQ(c.width, width) << c.command;
        long sl, sw, ss, el, ew, es;
        ASSERT_EQ(S_OK, f.h.image->GetArrowStyle(1, &valid, &sl, &sw, &ss, &el, &ew, &es));
        // The line's start has no head, and changing the width must not give it one; the style of
        // the end's head is kept too.
        EXPECT_EQ(0, sl) << c.command;
        EXPECT_EQ(c.headLength, el) << c.command;
        EXPECT_EQ(c.headWidth, ew) << c.command;
        EXPECT_EQ(2, es);
        EXPECT_TRUE(f.Undoable());
    }
}

TEST(Window, CursorFollowsHandlesAndTools)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({5000, 5000, 25000, 20000}, 0, 0xFF, true);   // pixels (120, 95)-(200, 155)
    f.Show(g);
    // Handles belong to selected objects, so everything is selected before the cursor is tried
    // over them.
    f.h.Command(40114);
    f.h.Capture();
    auto cursorAt = [&](int x, int y, long tool) {
        f.h.image->SelectTool(tool);
        POINT pt = {x, y};
        ClientToScreen(f.h.control, &pt);
        // WM_SETCURSOR carries no position, so the real mouse pointer has to be over the spot, in
        // screen coordinates.
        SetCursorPos(pt.x, pt.y);
        // Clears the cursor left by the previous case, which could otherwise satisfy this one
        // without the control having set anything.
        SetCursor(nullptr);
        SendMessageA(f.h.control, WM_SETCURSOR, WPARAM(f.h.control), MAKELPARAM(HTCLIENT, WM_MOUSEMOVE));
        return GetCursor();
    };
    // The points are corners and edge middles of the rectangle, for instance (160, 95) at the
    // middle of its top edge, and then its inside. The last case is over a corner with another
    // tool active: the tool's cross must win over the sizing arrow.
    struct { int x, y; long tool; LPCSTR shape; } cases[] = {
        {120, 95, 40250, IDC_SIZENWSE}, {160, 95, 40250, IDC_SIZENS}, {200, 95, 40250, IDC_SIZENESW},
        {120, 125, 40250, IDC_SIZEWE}, {200, 155, 40250, IDC_SIZENWSE}, {160, 125, 40252, IDC_IBEAM},
        {160, 125, 40263, IDC_IBEAM}, {160, 125, 40254, IDC_CROSS}, {120, 95, 40268, IDC_CROSS},
    };
    for (const auto& c : cases)
        EXPECT_EQ(LoadCursor(nullptr, c.shape), cursorAt(c.x, c.y, c.tool)) << c.x << "," << c.y << " " << c.tool;
    // The pickers have the language library's own cursor.
    HCURSOR picker = cursorAt(160, 125, 40264);
    EXPECT_NE(nullptr, picker);
    EXPECT_NE(LoadCursor(nullptr, IDC_ARROW), picker);
    EXPECT_NE(LoadCursor(nullptr, IDC_CROSS), picker);
    // Away from the handles the selection tool leaves the arrow to the window class.
    EXPECT_EQ(LoadCursor(nullptr, IDC_ARROW), cursorAt(160, 125, 40250));
}

namespace {

// Picks the item `downs` places down the popup menu the control tracks, by
// keys; `items` receives the menu's item count.
std::function<bool()> PickMenuItem(int downs, int& items)
{
    // `items` is captured by reference and written later, from inside the menu's loop, so the
    // variable must be declared before the object that runs this function and outlive it.
    return [downs, &items] {
        // #32768 is the window class of popup menus. Until such a window exists the function
        // reports false and does nothing.
        HWND menu = ThreadWindow("#32768");
        if (!menu) return false;
        items = GetMenuItemCount(HMENU(SendMessageA(menu, MN_GETHMENU, 0, 0)));
        // The keys are posted, not sent, so the menu handles them in order in its own loop after
        // this function has returned. Nothing is highlighted at first: the first key down reaches
        // the first item, and four of them the fourth.
        for (int i = 0; i < downs; ++i) PostMessageA(menu, WM_KEYDOWN, VK_DOWN, 0);
        PostMessageA(menu, WM_KEYDOWN, VK_RETURN, 0);
        return true;
    };
}

} // namespace

TEST(Window, ContextMenuPostsTheChosenCommand)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({2500, 2500, 12500, 12500}, 0, 0xFF, true);
    f.Show(g);
    {
        int items = 0;
        InLoop pick(PickMenuItem(4, items));   // Cut, Copy, Paste, Delete
        f.h.Post(WM_RBUTTONUP, 0, MAKELPARAM(130, 105));
        // The chosen command arrives as a posted message, so the queue has to be pumped before its
        // effect on the page can be checked.
        PumpFor(f.h, 200);
        EXPECT_TRUE(pick.Done());
        EXPECT_EQ(9, items);
    }
    EXPECT_EQ(1u, f.Objects().size());
    EXPECT_TRUE(f.Undoable());
}

TEST(Window, ContextMenuIsNotShownWhenReadOnly)
{
    Fixture f;
    f.h.image->SetEditMode(1, 1, 1, 1);
    int items = 0;
    InLoop pick(PickMenuItem(0, items));
    f.h.Post(WM_RBUTTONUP, 0, MAKELPARAM(130, 105));
    PumpFor(f.h, 100);
    // The picker finishes only when it meets a popup menu, so still waiting after the pumping
    // means that none was opened.
    EXPECT_FALSE(pick.Done());
}

TEST(Window, CropNeedsAMarkedArea)
{
    Fixture f;
    {
        // The probe must be in place before the command, as it answers the message box that would
        // otherwise wait for a user. The block ends its watch before the crop that is meant to
        // succeed.
        CMessageBoxProbe probe(IDOK);
        f.h.Command(40270);
        ASSERT_EQ(1u, probe.Seen().size());
        EXPECT_EQ("Mark an area first, then crop.", probe.Seen()[0].text);
        EXPECT_EQ("Image control host", probe.Seen()[0].caption);
    }
    f.h.image->SelectTool(40251);
    f.h.Drag(140, 95, 220, 175);
    std::vector<Notice> n = f.h.Take();
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{7, 5, 0, nullptr}));
    EXPECT_EQ(1u, f.Objects().size());   // the area is no object of the page
    f.h.Command(40270);
    long w = 0, h = 0;
    f.h.image->get_Width(&w);
    f.h.image->get_Height(&h);
    // The marked area is 80 x 80 pixels, which at 250 units each makes the page 20000 units
    // square.
    EXPECT_EQ(20000, w);
    EXPECT_EQ(20000, h);
    n = f.h.Take();
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{7, 1, 40270, nullptr}));
    f.h.image->UndoLast();
    f.h.image->get_Width(&w);
    EXPECT_EQ(50000, w);
}

TEST(Window, ArrangeAndZOrderCommands)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({0, 0, 5000, 5000}, 0, 0xFF, true);
    g.Rect({3, 10000, 8003, 15000}, 0, 0xFF00, true);
    f.Show(g);
    f.h.Command(40114);
    f.h.Command(40001);
    std::vector<Record> r = f.Objects();
    // Both left edges move to their mean in whole units: (0 + 3) / 2 = 1.
    EXPECT_EQ(1, r[1].bounds.left);
    EXPECT_EQ(1, r[2].bounds.left);
    EXPECT_TRUE(f.Undoable());
    f.h.image->UndoLast();
    // Distribute needs three: nothing changes, no step.
    f.h.Command(40114);
    f.h.Command(40007);
    EXPECT_FALSE(f.Undoable());
    // Bring the first to the front (a click on a selected object keeps the
    // whole selection, so the others go first).
    f.h.Command(40115);
    // The point is 2 pixels inside the page's corner, (500, 500) in page units, and so within the
    // first rectangle only.
    f.h.Click(102, 77);
    f.h.Command(40009);
    r = f.Objects();
    // Records are kept from back to front, so bringing the first rectangle forward swaps the two
    // fill colours in the list.
    EXPECT_EQ(0xFF00, r[1].words[33]);
    EXPECT_EQ(0xFF, r[2].words[33]);
    f.h.Post(40012, 1, 0);   // swallowed
    EXPECT_EQ(0xFF, f.Objects()[2].words[33]);
}

TEST(Window, FlattenPageMakesOneImageAndUndoes)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({0, 0, 5000, 5000}, 0, 0xFF, true);
    g.Rect({10000, 10000, 15000, 15000}, 0, 0xFF00, true);
    f.Show(g);
    f.h.Command(40279);
    std::vector<Record> r = f.Objects();
    // The page's record stays and both rectangles become a single one of type 3; a single undo
    // brings back all three records.
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(3, r[1].type);
    f.h.image->UndoLast();
    EXPECT_EQ(3u, f.Objects().size());
}

TEST(Window, ZoomKeepsTheSelectedObjectInView)
{
    Fixture f(200000, 150000);
    Gems g;
    g.Page(200000, 150000);
    g.Rect({180000, 130000, 190000, 140000}, 0, 0xFF, true);
    f.Show(g);
    f.h.Command(40214);
    f.h.Command(40114);
    f.h.Command(40207);
    f.h.Capture();
    CComVariant region;
    f.h.image->get_ViewRegion(&region);
    LONG* r = nullptr;
    SafeArrayAccessData(region.parray, reinterpret_cast<void**>(&r));
    // The view must contain the object's centre: (180000 + 190000) / 2 = 185000 across and (130000
    // + 140000) / 2 = 135000 down.
    EXPECT_LE(r[0], 185000);
    EXPECT_GE(r[2], 185000);
    EXPECT_LE(r[1], 135000);
    EXPECT_GE(r[3], 135000);
    SafeArrayUnaccessData(region.parray);
    // Fitting the page scrolls back to its top-left corner.
    f.h.Command(40214);
    f.h.Capture();
    // Releases the first array before the variant is filled again, since the call receives a bare
    // address and would overwrite the old contents.
    region.Clear();
    f.h.image->get_ViewRegion(&region);
    SafeArrayAccessData(region.parray, reinterpret_cast<void**>(&r));
    EXPECT_EQ(0, r[0]);
    EXPECT_EQ(0, r[1]);
    SafeArrayUnaccessData(region.parray);
}

TEST(Window, PickersTakeColoursFromWhatIsDrawn)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({2500, 2500, 12500, 12500}, 0, RGB(0, 0, 200), true);   // pixels (110, 85)-(150, 125)
    f.Show(g);
    f.h.Capture();
    f.h.image->SelectTool(40264);
    f.h.Click(130, 105);
    long valid, filled, fill, line;
    f.h.image->GetVectorColor(0, &valid, &filled, &fill, &line);
    EXPECT_EQ(RGB(0, 0, 200), COLORREF(line));
    // The fill picker turns the effect brush to painting with its colour.
    f.h.image->SelectTool(40265);
    f.h.Click(130, 105);
    long effect, w, h, shape;
    CComVariant param;
    f.h.image->GetPaintProperties(&effect, &w, &h, &shape, &param);
    EXPECT_EQ(40345, effect);
    EXPECT_EQ(VT_I4, param.vt);
    EXPECT_EQ(LONG(RGB(0, 0, 200)), param.lVal);
    long tool = 0;
    f.h.image->GetTool(&tool);
    EXPECT_EQ(40262, tool);
    // Picking a colour changes the tools' settings and not the page, so it must leave nothing to
    // undo.
    EXPECT_FALSE(f.Undoable());
}

TEST(Window, EffectBrushPaintsTheImageWithOneStep)
{
    Fixture f;
    HGLOBAL dib = MakeDIB(200, 150, RGB(0, 0, 0), 72);
    ASSERT_EQ(S_OK, f.h.image->InsertImage(reinterpret_cast<long>(dib), 0, 0));
    // The test still owns this handle after the insertion and frees it here; the captures further
    // down have to work without it.
    GlobalFree(dib);
    f.h.Command(40115);
    // Painting takes the fill colour, whatever the parameter says.
    CComVariant other(LONG(RGB(1, 2, 3)));
    f.h.image->SetPaintProperties(40345, 10, 10, 1, other);
    f.h.image->SetVectorColor(0, 0x400, 0, RGB(255, 255, 255), 0);
    f.h.image->SelectTool(40262);
    f.h.Drag(150, 100, 170, 100);
    Picture p = f.h.Capture();
    EXPECT_EQ(RGB(255, 255, 255), p.At(160, 100));
    // The stroke runs along y = 100, so a point 20 pixels below it must keep the image's black.
    EXPECT_EQ(RGB(0, 0, 0), p.At(160, 120));
    EXPECT_EQ(40262, f.Tool());
    EXPECT_TRUE(f.Undoable());
    f.h.image->UndoLast();
    EXPECT_EQ(RGB(0, 0, 0), f.h.Capture().At(160, 100));
}

TEST(Window, AMarkedAreaGoesWithTheNextTool)
{
    Fixture f;
    f.h.image->SelectTool(40251);
    f.h.Drag(140, 95, 220, 175);
    Picture marked = f.h.Capture();
    // The sample lies on the area's left edge, x = 140, where the paper alone would be white.
    EXPECT_NE(RGB(255, 255, 255), marked.At(140, 130));   // its outline, inverted
    f.h.Command(40262);   // the effect brush keeps it
    EXPECT_EQ(marked.pixels, f.h.Capture().pixels);
    f.h.Command(40254);
    EXPECT_EQ(RGB(255, 255, 255), f.h.Capture().At(140, 130));
    CMessageBoxProbe probe(IDOK);
    f.h.Command(40270);
    // With the mark gone, crop has nothing to work on and asks for an area again, so the area
    // itself was dropped and not just its outline.
    EXPECT_EQ(1u, probe.Seen().size());
}

TEST(Window, TheFrameworksInterfacesAreThere)
{
    Fixture f;
    const IID* iids[] = {&IID_IViewObjectEx, &IID_IViewObject2, &IID_IViewObject, &IID_IOleInPlaceObjectWindowless,
                         &IID_IOleInPlaceObject, &IID_IOleWindow, &IID_IOleInPlaceActiveObject, &IID_IOleControl,
                         &IID_IOleObject, &IID_IPersistStreamInit, &IID_IPersist, &IID_IPersistStorage,
                         &IID_IQuickActivate, &IID_IDataObject, &IID_IProvideClassInfo, &IID_IProvideClassInfo2,
                         &IID_IConnectionPointContainer, &IID_IDispatch};
    for (const IID* iid : iids) {
        CComPtr<IUnknown> p;
        EXPECT_EQ(S_OK, f.h.image->QueryInterface(*iid, reinterpret_cast<void**>(&p)));
    }
    CComQIPtr<IProvideClassInfo2> info(f.h.image);
    GUID source = GUID_NULL;
    ASSERT_EQ(S_OK, info->GetGUID(GUIDKIND_DEFAULT_SOURCE_DISP_IID, &source));
    EXPECT_TRUE(IsEqualGUID(DIID__IDImageEvents, source));
    CComQIPtr<IConnectionPointContainer> cpc(f.h.image);
    CComPtr<IConnectionPoint> cp;
    EXPECT_EQ(S_OK, cpc->FindConnectionPoint(DIID__IDImageEvents, &cp));
    CComQIPtr<IOleObject> ole(f.h.image);
    DWORD status = 0;
    EXPECT_EQ(S_OK, ole->GetMiscStatus(DVASPECT_CONTENT, &status));
    EXPECT_EQ(0x20191u, status);
    // The properties of the map in a stream, and back into another control.
    CComQIPtr<IPersistStreamInit> persist(f.h.image);
    CComPtr<IStream> stream;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(nullptr, TRUE, &stream));
    ASSERT_EQ(S_OK, persist->Save(stream, TRUE));
    LARGE_INTEGER zero = {};
    // Saving leaves the stream's position behind the data, and Load reads from the current
    // position, so it has to go back to the start.
    stream->Seek(zero, STREAM_SEEK_SET, nullptr);
    CComPtr<IPersistStreamInit> other;
    ASSERT_EQ(S_OK, other.CoCreateInstance(CLSID_DImage, nullptr, CLSCTX_INPROC_SERVER));
    EXPECT_EQ(S_OK, other->Load(stream));
    // The view object draws the page where it is asked to.
    CComQIPtr<IViewObject> view(f.h.image);
    HDC dc = CreateCompatibleDC(nullptr);
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = 400;
    // A negative height makes the bitmap top-down: row 0 is the top, and the pixel (x, y) is found
    // at y * 400 + x.
    bi.bmiHeader.biHeight = -300;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HBITMAP bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECTL bounds = {0, 0, 400, 300};
    EXPECT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, nullptr, nullptr, nullptr, dc, &bounds, nullptr, nullptr, 0));
    // GDI may batch its drawing, so it is flushed before the bitmap's memory is read directly.
    GdiFlush();
    EXPECT_EQ(0xFFFFFFu, static_cast<DWORD*>(bits)[150 * 400 + 200] & 0xFFFFFF);
    // A 32-bit bitmap keeps red in the high colour byte and a COLORREF keeps blue there, so the
    // outer two bytes are exchanged before comparing.
    EXPECT_EQ(kFace, RGB(GetBValue(static_cast<DWORD*>(bits)[5 * 400 + 5]), GetGValue(static_cast<DWORD*>(bits)[5 * 400 + 5]),
                         GetRValue(static_cast<DWORD*>(bits)[5 * 400 + 5])));
    // The bitmap has to be out of the device context before it can be deleted.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}
