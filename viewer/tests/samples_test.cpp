// The previews of the annotation pages: their geometry drawn into memory,
// their texts from the resource library, and real sample windows painting
// themselves under the null driver.
#include "ClassLib.h"
#include "DrawSample.h"
#include "AnnotationControlsRes.h"
#include "afxtest.h"

#include <gtest/gtest.h>

using afxtest::Canvas;

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kWhite = RGB(255, 255, 255);

// An empty rect, which is the default, stands for the whole canvas. The caller gets ownership of
// the canvas with the drawing on it and can go on using its dc, as the text tests do to measure.
template <class T>
std::unique_ptr<Canvas> Drawn(T& sample, int cx, int cy, CRect rect = CRect())
{
    std::unique_ptr<Canvas> c(new Canvas(cx, cy));
    sample.Draw(&c->dc, rect.IsRectEmpty() ? CRect(0, 0, cx, cy) : rect);
    return c;
}

CString Text(CRuntimeClass* pClass, UINT nID)
{
    // A named object, so it lives until the return and LoadString runs while it is in place. A
    // text that fails to load comes back empty, which the callers check for.
    CCodexResourceSwitch resources(pClass);
    CString s;
    s.LoadString(nID);
    return s;
}

} // namespace

TEST(Samples, ArrowHeadsFollowTheStyleBitsAndTheWidth)
{
    // A 100 x 30 sample: the line runs along y = 15 between the heads.
    struct Case { UINT style; UINT width; bool right, left; };
    // Bit 0 asks for the head on the right and bit 1 for the one on the left; the four rows are
    // the four combinations.
    const Case cases[] = {
        {0, 1, false, false},
        {1, 1, true, false},
        {2, 1, false, true},
        {3, 1, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        CArrowSample arrow;
        arrow.SetColor(kRed);
        arrow.SetStyle(c.style);
        arrow.SetWidth(c.width);
        auto canvas = Drawn(arrow, 100, 30);
        EXPECT_EQ(kRed, canvas->At(50, 15));
        EXPECT_EQ(kRed, canvas->At(8, 15));    // the line from left + a ...
        EXPECT_EQ(kRed, canvas->At(91, 15));   // ... to right - a, a = width + 3 = 4
        // Heads four pixels long, reaching the rectangle shrunk by 3.
        for (int x = 94; x <= 96; x++)
            EXPECT_EQ(c.right ? kRed : kWhite, canvas->At(x, 15)) << x;
        // Shrunk by 3, the rectangle runs from 3 to 97, and a = 4 takes the ends of the line to 7
        // and 93. Columns 4 to 6 and 94 to 96 lie beyond those ends, so they are red only where
        // there is a head.
        for (int x = 4; x <= 6; x++)
            EXPECT_EQ(c.left ? kRed : kWhite, canvas->At(x, 15)) << x;
        EXPECT_EQ(c.right ? kRed : kWhite, canvas->At(94, 13));   // a triangle, not a line
        // Columns 98 and 2 are in the margin of 3 pixels, which stays white even under a head.
        EXPECT_EQ(kWhite, canvas->At(98, 15));
        EXPECT_EQ(kWhite, canvas->At(2, 15));
        EXPECT_EQ(kWhite, canvas->At(50, 13));   // one pixel wide
    }

    // Width 5: a line five pixels thick and heads of 8.
    CArrowSample wide;
    wide.SetColor(kRed);
    wide.SetStyle(1);
    wide.SetWidth(5);
    auto canvas = Drawn(wide, 100, 30);
    // Here a = 5 + 3 = 8, so the base of the head is at 97 - 8 = 89. Column 90 is right beside it,
    // where the triangle has nearly its full height of rows 7 to 23: rows 9 and 21 are inside, row
    // 6 is above.
    EXPECT_EQ(kRed, canvas->At(90, 9));   // the head spans mid - 8 .. mid + 8
    EXPECT_EQ(kRed, canvas->At(90, 21));
    EXPECT_EQ(kWhite, canvas->At(90, 6));
    for (int y = 13; y <= 17; y++)
        EXPECT_EQ(kRed, canvas->At(50, y)) << y;
    EXPECT_EQ(kWhite, canvas->At(50, 11));
}

TEST(Samples, TheFreehandStrokeIsCentredAndStaysInItsRectangle)
{
    const POINT* stroke = CFreehandSample::GetStroke();
    for (int i = 0; i < CFreehandSample::nPoints; i++)
    {
        EXPECT_GE(stroke[i].x, 0);
        EXPECT_LT(stroke[i].x, CFreehandSample::cxStroke);
        EXPECT_GE(stroke[i].y, 0);
        EXPECT_LT(stroke[i].y, CFreehandSample::cyStroke);
    }
    CFreehandSample freehand;
    freehand.SetColor(kRed);
    freehand.SetWidth(1);
    auto canvas = Drawn(freehand, 120, 60);
    CRect box = canvas->Bounds(kRed);
    // The room starts at (120 - 68) / 2 = 26 across and (60 - 35) / 2 = 12 down, with the half
    // pixel dropped by the integer division.
    CRect room(CPoint((120 - 68) / 2, (60 - 35) / 2), CSize(CFreehandSample::cxStroke,
                                                           CFreehandSample::cyStroke));
    // PtInRect leaves out the right and bottom edges, which suits the first coloured pixel. The
    // right and bottom of the box lie one past the last coloured pixel, so they may equal those of
    // the room.
    EXPECT_TRUE(room.PtInRect(box.TopLeft())) << box.left << "," << box.top;
    EXPECT_LE(box.right, room.right);
    EXPECT_LE(box.bottom, room.bottom);
    EXPECT_GT(box.Width(), 60);
    EXPECT_GT(canvas->Count(box, kRed), 80);   // a connected stroke

    // A rectangle smaller than the stroke: nothing is drawn outside it.
    Canvas small(120, 60);
    // At 30 x 20 this cannot hold a stroke of 68 x 35, so the drawing has to be cut off at its
    // edges.
    CRect rect(10, 10, 40, 30);
    freehand.Draw(&small.dc, rect);
    CRect drawn = small.Bounds(kRed);
    EXPECT_FALSE(drawn.IsRectEmpty());
    // The intersection equals the box only when the box lies wholly in rect. The check for an
    // empty box comes first, since a sample that drew nothing would not leave rect either.
    EXPECT_EQ(drawn, drawn & rect);
}

TEST(Samples, HighlightAndHyperlinkShowTheirResourceTexts)
{
    CString highlight = Text(RUNTIME_CLASS(CHighlightSample), IDS_HIGHLIGHT_SAMPLE);
    CString link = Text(RUNTIME_CLASS(CHyperlinkSample), IDS_HYPERLINK_SAMPLE);
    ASSERT_FALSE(highlight.IsEmpty());
    ASSERT_FALSE(link.IsEmpty());

    const COLORREF kYellow = RGB(255, 255, 0);
    CHighlightSample marker;
    marker.SetColor(kYellow);
    auto canvas = Drawn(marker, 200, 60);
    // Measured on the dc the sample has just drawn on, so the font selected there now must be the
    // one the text was written in.
    CSize text = canvas->dc.GetTextExtent(highlight);
    // The centred text cell with 3 pixels added on each side. A text of 100 x 16 would give a
    // field from (47, 19), 106 wide and 22 high.
    CRect field(CPoint((200 - text.cx) / 2 - 3, (60 - text.cy) / 2 - 3),
                CSize(text.cx + 6, text.cy + 6));
    EXPECT_EQ(field, canvas->Bounds(kYellow));
    EXPECT_GT(canvas->Count(field, RGB(0, 0, 0)), 20);   // the text in black on it
    EXPECT_EQ(kWhite, canvas->At(1, 1));

    const COLORREF kBlue = RGB(0, 0, 255);
    CHyperlinkSample hyperlink;
    hyperlink.SetColor(kBlue);
    auto linked = Drawn(hyperlink, 200, 60);
    CSize size = linked->dc.GetTextExtent(link);
    CRect rect(CPoint((200 - size.cx) / 2, (60 - size.cy) / 2), size);
    // The strip is the single row below the text cell. A count equal to its width means an
    // unbroken underline as long as the text; the bounds checked below show that nothing blue lies
    // under that row.
    EXPECT_EQ(size.cx, linked->Count(CRect(rect.left, rect.bottom, rect.right, rect.bottom + 1), kBlue));
    EXPECT_GT(linked->Count(rect, kBlue), 20);
    EXPECT_EQ(rect.bottom + 1, linked->Bounds(kBlue).bottom);
}

TEST(Samples, SampleWindowsPaintThemselves)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, NULL, "page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 200, NULL, NULL));

    CArrowSample arrow;
    // The border takes a pixel on each side of the 102 x 32 window, which leaves a client area of
    // 100 x 30, the size used in the arrow test above.
    ASSERT_TRUE(arrow.Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(10, 10, 112, 42),
                             &parent, 1042));
    arrow.SetColor(kRed);
    arrow.SetWidth(1);
    arrow.SetStyle(3);
    arrow.Invalidate();
    // UpdateWindow has the invalid window painted at once, without a message loop, so the capture
    // that follows finds the finished picture.
    arrow.UpdateWindow();
    auto shown = Canvas::Capture(&arrow);
    ASSERT_EQ(100, shown->cx);   // inside the border
    EXPECT_EQ(kRed, shown->At(50, 15));
    EXPECT_EQ(kRed, shown->At(95, 15));
    EXPECT_EQ(kRed, shown->At(5, 15));
    EXPECT_EQ(kWhite, shown->At(50, 3));

    // The font sample: the background colour, and its own text only with a font.
    CFontSample font;
    ASSERT_TRUE(font.Create("Sample", WS_CHILD | WS_VISIBLE | WS_BORDER, CRect(150, 10, 352, 62),
                            &parent, 1023));
    const COLORREF kBk = RGB(255, 255, 200), kText = RGB(0, 0, 160);
    font.SetBkColor(kBk);
    font.SetTextColor(kText);
    font.Invalidate();
    font.UpdateWindow();
    auto plain = Canvas::Capture(&font);
    EXPECT_EQ(plain->cx * plain->cy, plain->Count(CRect(0, 0, plain->cx, plain->cy), kBk));

    CFont face;
    ASSERT_TRUE(face.CreatePointFont(180, "Liberation Sans"));
    font.SetTextFont(&face);
    font.Invalidate();
    font.UpdateWindow();
    auto written = Canvas::Capture(&font);
    CRect ink = written->Bounds(kText);
    ASSERT_FALSE(ink.IsRectEmpty());
    // The bounds are those of the inked pixels, not of the text cell, whose side bearings and room
    // for descenders are uneven. The centres can therefore differ by a few pixels.
    EXPECT_NEAR(written->cx / 2, ink.CenterPoint().x, 3);   // centred both ways
    EXPECT_NEAR(written->cy / 2, ink.CenterPoint().y, 4);
    EXPECT_EQ(kBk, written->At(1, 1));
    // The child windows are destroyed with their parent, while arrow, font and face still exist.
    parent.DestroyWindow();
}
