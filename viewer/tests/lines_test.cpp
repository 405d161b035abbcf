// Arrow and freehand annotations over the engine's pages: their geometry in
// view pixels and document units through formats at several zooms and
// resolutions, crops, commits, painting, hit tests, drags, and their stored
// form in page XML through the document library.
#include "annotation_test_support.h"

#include <math.h>

#include <algorithm>
#include <memory>

namespace {

const COLORREF kRed = RGB(255, 0, 0);
const COLORREF kGreen = RGB(0, 255, 0);

CAnnArrow* NewArrow(AnnotationPages& pages, CPoint start, CPoint end)
{
    CAnnArrow* pArrow = new CAnnArrow(start, end, *pages.pLayer);
    pArrow->Attach();
    return pArrow;
}

CAnnFreehand* NewLine(AnnotationPages& pages, std::vector<POINT> points)
{
    CAnnFreehand* pLine =
        new CAnnFreehand(points.data(), (int)points.size(), *pages.pLayer);
    pLine->Attach();
    return pLine;
}

void ExpectNear(CPoint expected, CPoint actual, int tolerance, const char* what)
{
    EXPECT_NEAR(expected.x, actual.x, tolerance) << what;
    EXPECT_NEAR(expected.y, actual.y, tolerance) << what;
}

double Distance(CPoint a, CPoint b)
{
    return sqrt(double(a.x - b.x) * (a.x - b.x) + double(a.y - b.y) * (a.y - b.y));
}

} // namespace

// ---------------------------------------------------------------------------
// Arrow geometry

TEST(Arrow, HeadsAndShaftEndsAlongAxesAndDiagonals)
{
    AnnotationPages pages;
    // At 96 dpi and zoom 100 the head size s is 6.
    struct Case { CPoint start, end; CPoint startHead[3], endHead[3], shaftStart, shaftEnd; };
    const Case axes[] = {
        // Along an axis the heads are whole multiples of s and the shaft
        // ends lie 2s from the tips.
        { {100, 100}, {300, 100}, {{100, 100}, {112, 106}, {112, 94}},
          {{300, 100}, {288, 94}, {288, 106}}, {112, 100}, {288, 100} },
        { {100, 300}, {100, 100}, {{100, 300}, {106, 288}, {94, 288}},
          {{100, 100}, {94, 112}, {106, 112}}, {100, 288}, {100, 112} },
        // A zero-length arrow: everything at the point.
        { {50, 60}, {50, 60}, {{50, 60}, {50, 60}, {50, 60}},
          {{50, 60}, {50, 60}, {50, 60}}, {50, 60}, {50, 60} },
    };
    for (const Case& c : axes)
    {
        SCOPED_TRACE(testing::Message() << c.start.x << "," << c.start.y);
        CAnnArrow* pArrow = NewArrow(pages, c.start, c.end);
        ASSERT_EQ(6, pArrow->GetHeadSize());
        for (int i = 0; i < 3; i++)
        {
            EXPECT_EQ(c.startHead[i], CPoint(pArrow->GetStartHead()[i])) << i;
            EXPECT_EQ(c.endHead[i], CPoint(pArrow->GetEndHead()[i])) << i;
        }
        EXPECT_EQ(c.shaftStart, pArrow->GetShaftStart());
        EXPECT_EQ(c.shaftEnd, pArrow->GetShaftEnd());
    }

    // A 3-4-5 diagonal: tips at the ends, bases 2s along the line and s to
    // either side, shaft ends s from the tips (to the pixel).
    CAnnArrow* pArrow = NewArrow(pages, CPoint(100, 100), CPoint(400, 500));
    const POINT* s = pArrow->GetStartHead();
    const POINT* e = pArrow->GetEndHead();
    EXPECT_EQ(CPoint(100, 100), CPoint(s[0]));
    EXPECT_EQ(CPoint(400, 500), CPoint(e[0]));
    ExpectNear(CPoint(102, 113), s[1], 1, "start base left");
    ExpectNear(CPoint(112, 106), s[2], 1, "start base right");
    ExpectNear(CPoint(398, 487), e[1], 1, "end base left");
    ExpectNear(CPoint(388, 494), e[2], 1, "end base right");
    EXPECT_NEAR(6.0, Distance(CPoint(100, 100), pArrow->GetShaftStart()), 1.5);
    EXPECT_NEAR(6.0, Distance(CPoint(400, 500), pArrow->GetShaftEnd()), 1.5);

    // The hit area covers the heads and the shaft between them.
    EXPECT_TRUE(pArrow->IsInside(CPoint(250, 300), 1));
    EXPECT_TRUE(pArrow->IsInside(CPoint(395, 494), 1));
    EXPECT_TRUE(pArrow->IsInside(CPoint(105, 106), 1));
    EXPECT_FALSE(pArrow->IsInside(CPoint(250, 330), 1));
    EXPECT_FALSE(pArrow->IsInside(CPoint(250, 300), 2));   // another page
}

TEST(Arrow, PenWidthAndHeadSizeFollowZoomAndResolution)
{
    AnnotationPages pages;
    CAnnArrow* pArrow = NewArrow(pages, CPoint(10, 10), CPoint(90, 90));
    // The profile's defaults without an application: width 3, head at the
    // end, colour 255.
    EXPECT_EQ(3, pArrow->GetWidth());
    EXPECT_EQ((UINT)ARROW_HEAD_END, pArrow->GetStyle());
    EXPECT_EQ((COLORREF)255, pArrow->GetColor());
    struct Case { int zoom, dpi, head, pen; };
    const Case cases[] = {
        { 100, 96, 6, 3 },
        { 200, 96, 12, 6 },
        { 100, 120, 8, 4 },   // 7.5 and 3.75, rounded
        { 10, 96, 1, 1 },     // never below one pixel
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zoom << "% at " << c.dpi);
        CGraphicsContext context = Context(c.zoom, c.dpi);
        pArrow->FormatBefore(pages.pPage1, &context);
        EXPECT_EQ(c.head, pArrow->GetHeadSize());
        EXPECT_EQ(c.pen, pArrow->GetPenWidth());
    }
}

TEST(Arrow, PendingPointsBecomeDocumentPointsThenFollowTheZoom)
{
    AnnotationPages pages;
    // Drawn on page 2 (whose sheet starts at y = 16000) at zoom 200.
    pages.ShowAt(200, 2);
    CAnnArrow* pArrow = NewArrow(pages, CPoint(96, 48), CPoint(192, 144));
    EXPECT_EQ(pages.pPage2, pArrow->GetParentPage());
    EXPECT_TRUE(pArrow->IsPending());
    pages.pDoc->Format(0);
    EXPECT_FALSE(pArrow->IsPending());
    EXPECT_EQ(CPoint(720, 16360), pArrow->GetDocStart());
    EXPECT_EQ(CPoint(1440, 17080), pArrow->GetDocEnd());
    // From then on the view pixels come from the document points.
    struct Case { int zoom, dpi; CPoint start, end; };
    const Case cases[] = {
        { 100, 96, {48, 24}, {96, 72} },
        { 50, 96, {24, 12}, {48, 36} },
        { 100, 120, {60, 30}, {120, 90} },
        { 200, 96, {96, 48}, {192, 144} },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.zoom << "% at " << c.dpi);
        CGraphicsContext context = Context(c.zoom, c.dpi);
        context.m_ptOrigin = CPoint(0, -16000);   // page 2 laid out from 0, 0
        pArrow->FormatBefore(pages.pPage2, &context);
        EXPECT_EQ(c.start, pArrow->GetStartPoint());
        EXPECT_EQ(c.end, pArrow->GetEndPoint());
        EXPECT_EQ(CPoint(720, 16360), pArrow->GetDocStart());
    }
}

TEST(Arrow, CropCutsWhatIsShownAndTheCommitAppliesIt)
{
    AnnotationPages pages;
    CAnnArrow* pCrossing = Restored<CAnnArrow>(pages, StoredXml("CAnnArrow", { {2880, 2880}, {10000, 2880} }));
    Restored<CAnnArrow>(pages, StoredXml("CAnnArrow", { {8000, 8000}, {9000, 9000} }));
    CGraphicsContext plain = Context(100);

    // A crop of (1440, 1440)-(7200, 7200) shifts the page so that its cut
    // area starts at the page's corner, as a crop box does.
    CGraphicsContext crop = Context(100);
    crop.m_bCrop = TRUE;
    crop.m_rectCrop = CRect(1440, 1440, 7200, 7200);
    crop.m_ptOrigin = CPoint(-1440, -1440);
    pCrossing->FormatBefore(pages.pPage1, &crop);
    EXPECT_EQ(CPoint(96, 96), pCrossing->GetStartPoint());
    EXPECT_EQ(CPoint(384, 96), pCrossing->GetEndPoint());   // cut at x = 7199
    // The format cut only what is shown: the stored points are whole, and a
    // format without the crop shows the whole arrow again.
    EXPECT_EQ(CPoint(10000, 2880), pCrossing->GetDocEnd());
    pCrossing->FormatBefore(pages.pPage1, &plain);
    EXPECT_EQ(CPoint(667, 192), pCrossing->GetEndPoint());

    // The commit applies the cut; an arrow with no part inside collapses and
    // is deleted with it.
    ASSERT_EQ(2, pages.Count());
    pages.pPage1->Commit(&crop);
    EXPECT_EQ(CPoint(1440, 1440), pCrossing->GetDocStart());
    EXPECT_EQ(CPoint(5759, 1440), pCrossing->GetDocEnd());
    EXPECT_EQ(1, pages.Count());
    EXPECT_EQ(pCrossing, FirstOf<CAnnArrow>(pages.pLayer));
}

TEST(Arrow, SegmentCutTable)
{
    const CRect rect(0, 0, 100, 100);
    struct Case { CPoint a, b; BOOL inside; CPoint a2, b2; };
    const Case cases[] = {
        { {10, 10}, {50, 50}, TRUE, {10, 10}, {50, 50} },        // wholly inside
        { {-50, 50}, {50, 50}, TRUE, {0, 50}, {50, 50} },        // start moves in
        { {50, 50}, {150, 50}, TRUE, {50, 50}, {99, 50} },       // end moves back
        { {-100, -100}, {200, 200}, TRUE, {0, 0}, {99, 99} },    // both
        { {200, 0}, {300, 100}, FALSE, {300, 100}, {300, 100} }, // no part: the end
        { {-2000000, 50}, {2000000, 50}, TRUE, {0, 50}, {99, 50} },   // long, no steps
    };
    for (const Case& c : cases)
    {
        CPoint a = c.a, b = c.b;
        EXPECT_EQ(c.inside, CAnnArrow::CutToRect(a, b, rect)) << c.a.x << "," << c.a.y;
        EXPECT_EQ(c.a2, a);
        EXPECT_EQ(c.b2, b);
    }
}

TEST(Arrow, PaintsItsShaftAndTheHeadsOfItsStyle)
{
    struct Case { int style; bool start, end; };
    const Case cases[] = { { 0, false, false }, { 1, false, true }, { 2, true, false },
                           { 3, true, true } };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.style);
        AnnotationPages pages;
        // (100, 200) to (400, 200) at 96 dpi.
        CAnnArrow* pArrow = Restored<CAnnArrow>(
            pages, StoredXml("CAnnArrow", { {1500, 3000}, {6000, 3000} },
                             { { "STYLE", std::to_string(c.style) }, { "COLOR", "255" } }));
        pages.pDoc->Format(1);
        ASSERT_EQ(CPoint(400, 200), pArrow->GetEndPoint());
        auto canvas = pages.Paint();
        EXPECT_EQ(kRed, canvas->Pixel(250, 200));   // the shaft
        EXPECT_EQ(kRed, canvas->Pixel(250, 201));   // three pixels wide
        // The heads span s = 6 to either side, 2s back from the tips.
        EXPECT_EQ(c.start, canvas->Pixel(108, 203) == kRed);
        EXPECT_EQ(c.end, canvas->Pixel(392, 203) == kRed);
        EXPECT_EQ(kRed, canvas->Pixel(101, 200));
        EXPECT_EQ(kRed, canvas->Pixel(399, 200));
        // Hidden, nothing of it is painted.
        pArrow->Show(FALSE);
        EXPECT_EQ(0, pages.Paint()->Count(CRect(90, 190, 410, 210), kRed));
    }
}

TEST(Arrow, CoversTheNodesItsSegmentCrosses)
{
    AnnotationPages pages;
    // Words of line 1 at y 96..120: alpha x 96..192, beta x 240..336.
    CAnnArrow* pArrow = NewArrow(pages, CPoint(100, 100), CPoint(180, 110));
    pages.pDoc->Format(0);
    EXPECT_TRUE(pArrow->IsInside(pages.pWords[0], 0, 0));
    // beta lies on the line through the arrow, beyond its end.
    EXPECT_FALSE(pArrow->IsInside(pages.pWords[1], 0, 0));
    EXPECT_FALSE(pArrow->IsInside(pages.pWords[2], 0, 0));
    EXPECT_FALSE(pArrow->IsInside(pages.pWords[0], 0, 1));   // corners asked
    EXPECT_FALSE(pArrow->IsInside(pages.pWords[4], 0, 0));   // another page
    EXPECT_FALSE(pArrow->IsInside((CIDEG*)NULL, 0, 0));
    pArrow->Remove();
    EXPECT_FALSE(pArrow->IsInside(pages.pWords[0], 0, 0));   // detached
}

TEST(Arrow, DragsItsTipsAndItsBodyWithinThePage)
{
    AnnotationPages pages;
    CAnnArrow* pArrow = NewArrow(pages, CPoint(100, 100), CPoint(300, 100));
    pages.pDoc->Format(0);
    Mouse mouse;
    // Hovering over a head takes the page's capture with the resize cursor.
    EXPECT_TRUE(pArrow->Event(mouse.Move(CPoint(294, 100), 0)));
    EXPECT_EQ(pArrow, pages.pPage1->GetCaptureOwner());
    EXPECT_EQ(SystemCursor(IDC_SIZENESW), pages.pDoc->m_hCursor);
    EXPECT_TRUE(pArrow->Event(mouse.Move(CPoint(200, 101), 0)));
    EXPECT_EQ(SystemCursor(IDC_SIZEALL), pages.pDoc->m_hCursor);
    EXPECT_FALSE(pArrow->Event(mouse.Move(CPoint(200, 300), 0)));

    // The end tip follows the pointer; beyond the page's right edge it keeps
    // its x, left of 0 it goes to 0.
    pages.pDoc->SetModifiedFlag(FALSE);
    ASSERT_TRUE(pArrow->Event(mouse.Down(CPoint(294, 100))));
    EXPECT_EQ(ANN_DRAG_END, pArrow->GetEventMode());
    struct Step { CPoint pointer, end; };
    const Step steps[] = { { {350, 150}, {350, 150} }, { {900, 160}, {350, 160} },
                           { {-5, 1200}, {0, 160} } };
    for (const Step& s : steps)
    {
        EXPECT_TRUE(pArrow->Event(mouse.Move(s.pointer)));
        EXPECT_EQ(s.end, pArrow->GetEndPoint()) << s.pointer.x;
    }
    EXPECT_EQ(SystemCursor(IDC_CROSS), pages.pDoc->m_hCursor);
    EXPECT_TRUE(pArrow->IsPending());
    EXPECT_TRUE(pages.pDoc->IsModified());
    // The release ends the drag; the moved tip is stored at once.
    EXPECT_FALSE(pArrow->Event(mouse.Up(CPoint(0, 160))));
    EXPECT_EQ(0, pArrow->GetEventMode());
    EXPECT_FALSE(pArrow->IsPending());
    EXPECT_EQ(CPoint(0, 2400), pArrow->GetDocEnd());

    // The body moves by the pointer's travel, the pointer kept on the page.
    pArrow->SetEndPoint(CPoint(300, 100));
    ASSERT_TRUE(pArrow->Event(mouse.Down(CPoint(200, 100))));
    EXPECT_EQ(ANN_DRAG_MOVE, pArrow->GetEventMode());
    EXPECT_TRUE(pArrow->Event(mouse.Move(CPoint(210, 120), MK_LBUTTON | MK_SHIFT)));
    EXPECT_EQ(CPoint(110, 120), pArrow->GetStartPoint());
    EXPECT_EQ(CPoint(310, 120), pArrow->GetEndPoint());
    // The pointer stops at the page's right edge (816); an arrow that went
    // past the edge is put back inside at the next move.
    EXPECT_TRUE(pArrow->Event(mouse.Move(CPoint(2000, 120))));
    EXPECT_EQ(CPoint(916, 120), pArrow->GetEndPoint());
    EXPECT_TRUE(pArrow->Event(mouse.Move(CPoint(2000, 120))));
    EXPECT_EQ(CPoint(816, 120), pArrow->GetEndPoint());
    EXPECT_EQ(CPoint(616, 120), pArrow->GetStartPoint());
    // A move without a drag state does nothing.
    pArrow->Event(mouse.Up(CPoint(816, 120)));
    EXPECT_FALSE(pArrow->Event(mouse.Move(CPoint(500, 500))));
}

TEST(Arrow, RestoreNeedsTwoWellFormedPoints)
{
    struct Case { const char* xml; UINT code; };
    const Case cases[] = {
        { "<BEHAVIOR>CAnnArrow<POINT X=\"1440\" Y=\"720\"/><point X=\"2880\" Y=\"1440\"/></BEHAVIOR>", 0 },
        { "<BEHAVIOR>CAnnArrow<POINT X=\"1440\" Y=\"720\"/></BEHAVIOR>", 5 },
        { "<BEHAVIOR>CAnnArrow</BEHAVIOR>", 5 },
        { "<BEHAVIOR>CAnnArrow<POINT X=\"1\"/><POINT X=\"2\" Y=\"2\"/></BEHAVIOR>", 5 },
        { "<BEHAVIOR>CAnnArrow<POINT X=\"1\" Y=\"99999999\"/><POINT X=\"2\" Y=\"2\"/></BEHAVIOR>", 5 },
        { "<BEHAVIOR>CAnnArrow<OPTIONS><VALUE>3</VALUE></OPTIONS><POINT X=\"1\" Y=\"1\"/>"
          "<POINT X=\"2\" Y=\"2\"/></BEHAVIOR>", 5 },
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CQuireXMLRoot> pTree(content::ParseXML(c.xml));
        ASSERT_NE(nullptr, pTree.get()) << c.xml;
        CAnnArrow arrow;
        EXPECT_EQ(c.code, arrow.Restore(pTree->GetDocument(), NULL)) << c.xml;
        if (c.code == 0)
        {
            EXPECT_EQ(CPoint(1440, 720), arrow.GetDocStart());
            EXPECT_EQ(CPoint(96, 48), arrow.GetStartPoint());   // at the screen's 96 dpi
            EXPECT_EQ(CPoint(192, 96), arrow.GetEndPoint());
        }
    }
}

// ---------------------------------------------------------------------------
// Freehand

TEST(Freehand, AddedPointsAllBecomeDocumentPoints)
{
    AnnotationPages pages;
    POINT first = { 10, 10 };
    CAnnFreehand* pLine = NewLine(pages, { first });
    pages.pDoc->SetModifiedFlag(FALSE);
    for (int i = 1; i < 200; i++)
    {
        POINT p = { 10 + i, 10 + (i % 7) };
        pLine->AddPoint(p);
    }
    EXPECT_FALSE(pages.pDoc->IsModified());   // the tool marks it on release
    ASSERT_EQ(200, pLine->GetCount());
    pages.ShowAt(200);
    ASSERT_EQ(200u, pLine->GetDocPoints().size());
    for (int i = 0; i < 200; i++)
        EXPECT_EQ(CPoint(::MulDiv(10 + i, 15, 2), ::MulDiv(10 + (i % 7), 15, 2)),
                  CPoint(pLine->GetDocPoints()[i])) << i;
    EXPECT_EQ(6, pLine->GetPenWidth());
    EXPECT_EQ(CRect(10, 10, 209, 16), pLine->GetRect());
}

TEST(Freehand, OnePointLineIsHitNearItAndShownAsADot)
{
    AnnotationPages pages;
    CAnnFreehand* pLine = Restored<CAnnFreehand>(
        pages, StoredXml("CAnnFreehand", { {4500, 4500} }, { { "COLOR", "65280" } }));
    pages.pDoc->Format(1);
    ASSERT_EQ(CPoint(300, 300), CPoint(pLine->GetPoints()[0]));
    struct Case { CPoint at; BOOL hit; };
    const Case cases[] = { { {300, 300}, TRUE }, { {304, 300}, TRUE }, { {300, 296}, TRUE },
                           { {303, 303}, TRUE }, { {305, 300}, FALSE }, { {306, 300}, FALSE },
                           { {304, 304}, FALSE } };
    for (const Case& c : cases)
        EXPECT_EQ(c.hit, pLine->IsInside(c.at, 1)) << c.at.x << "," << c.at.y;
    EXPECT_FALSE(pLine->IsInside(CPoint(300, 300), 2));
    // A click without a drag still shows where it can be hit.
    auto canvas = pages.Paint();
    EXPECT_EQ(kGreen, canvas->Pixel(300, 300));
    EXPECT_EQ(kGreen, canvas->Pixel(301, 300));
}

TEST(Freehand, PaintsAPolylineAndCoversTheNodesOfItsPoints)
{
    AnnotationPages pages;
    // (100, 108), (200, 108), (200, 300) in view pixels.
    CAnnFreehand* pLine = Restored<CAnnFreehand>(
        pages, StoredXml("CAnnFreehand", { {1500, 1620}, {3000, 1620}, {3000, 4500} },
                         { { "COLOR", "65280" }, { "WIDTH", "2" } }));
    pages.pDoc->Format(1);
    EXPECT_EQ(2, pLine->GetPenWidth());
    auto canvas = pages.Paint();
    EXPECT_EQ(kGreen, canvas->Pixel(150, 108));
    EXPECT_EQ(kGreen, canvas->Pixel(200, 250));
    EXPECT_NE(kGreen, canvas->Pixel(150, 250));
    // A node is covered when one of the points lies in it.
    EXPECT_TRUE(pLine->IsInside(pages.pWords[0], 0, 0));    // (100, 108) in alpha
    EXPECT_FALSE(pLine->IsInside(pages.pWords[1], 0, 0));   // beta: passed, no point
    EXPECT_FALSE(pLine->IsInside(pages.pWords[0], 0, 1));
}

TEST(Freehand, CropHidesACutLineAndTheCommitDropsItWhole)
{
    AnnotationPages pages;
    CAnnFreehand* pInside = Restored<CAnnFreehand>(
        pages, StoredXml("CAnnFreehand", { {1500, 1500}, {2500, 2000} }, { { "COLOR", "65280" } }));
    // The mixed case: after the shift its outside point would land inside.
    CAnnFreehand* pCrossing = Restored<CAnnFreehand>(
        pages, StoredXml("CAnnFreehand", { {1500, 1500}, {500, 500} }, { { "COLOR", "65280" } }));
    CGraphicsContext crop = Context(100);
    crop.m_bCrop = TRUE;
    crop.m_rectCrop = CRect(1000, 1000, 3000, 3000);
    crop.m_ptOrigin = CPoint(-1000, -1000);
    pInside->FormatBefore(pages.pPage1, &crop);
    pCrossing->FormatBefore(pages.pPage1, &crop);
    EXPECT_EQ(CPoint(33, 33), CPoint(pInside->GetPoints()[0]));
    EXPECT_EQ(CPoint(-100, -100), CPoint(pCrossing->GetPoints()[0]));
    EXPECT_EQ(CPoint(-100, -100), CPoint(pCrossing->GetPoints()[1]));
    EXPECT_FALSE(pCrossing->IsInside(CPoint(33, 33), 1));

    ASSERT_EQ(2, pages.Count());
    pages.pPage1->Commit(&crop);
    EXPECT_EQ(1, pages.Count());
    ASSERT_EQ(pInside, FirstOf<CAnnFreehand>(pages.pLayer));
    EXPECT_EQ(CPoint(500, 500), CPoint(pInside->GetDocPoints()[0]));
    EXPECT_EQ(CPoint(1500, 1000), CPoint(pInside->GetDocPoints()[1]));
}

TEST(Freehand, DragMovesEveryPointWithinThePage)
{
    AnnotationPages pages;
    CAnnFreehand* pLine = NewLine(pages, { POINT{ 100, 100 }, POINT{ 150, 120 } });
    pages.pDoc->Format(0);
    pages.pDoc->SetModifiedFlag(FALSE);
    Mouse mouse;
    EXPECT_FALSE(pLine->Event(mouse.Down(CPoint(125, 110))));   // between points: a miss
    ASSERT_TRUE(pLine->Event(mouse.Down(CPoint(101, 101))));
    EXPECT_TRUE(pLine->Event(mouse.Move(CPoint(111, 91))));
    EXPECT_EQ(CPoint(110, 90), CPoint(pLine->GetPoints()[0]));
    EXPECT_EQ(CPoint(160, 110), CPoint(pLine->GetPoints()[1]));
    EXPECT_TRUE(pages.pDoc->IsModified());
    EXPECT_EQ(SystemCursor(IDC_SIZEALL), pages.pDoc->m_hCursor);
    // Past the top the pointer stays on the page.
    EXPECT_TRUE(pLine->Event(mouse.Move(CPoint(111, -50))));
    EXPECT_EQ(CPoint(110, -1), CPoint(pLine->GetPoints()[0]));
    EXPECT_TRUE(pLine->Event(mouse.Move(CPoint(111, 10))));
    EXPECT_EQ(CPoint(110, 10), CPoint(pLine->GetPoints()[0]));
    EXPECT_FALSE(pLine->Event(mouse.Up(CPoint(111, 10))));
    EXPECT_FALSE(pLine->IsPending());
    EXPECT_EQ(CPoint(1650, 150), CPoint(pLine->GetDocPoints()[0]));
}

TEST(Freehand, RestoreTakesEveryPointAndRefusesBadOnes)
{
    struct Case { std::string xml; UINT code; int count; };
    const Case cases[] = {
        { StoredXml("CAnnFreehand", { {0, 0}, {1440, 1440}, {2880, 0} }), 0, 3 },
        { StoredXml("CAnnFreehand", {}), 0, 0 },
        { "<BEHAVIOR>CAnnFreehand<POINT X=\"1\" Y=\"1\"/><POINT Y=\"1\"/></BEHAVIOR>", 5, 0 },
        { StoredXml("CAnnFreehand", { {0, -20000000} }), 5, 0 },
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CQuireXMLRoot> pTree(content::ParseXML(c.xml));
        ASSERT_NE(nullptr, pTree.get()) << c.xml;
        CAnnFreehand line;
        EXPECT_EQ(c.code, line.Restore(pTree->GetDocument(), NULL)) << c.xml;
        EXPECT_EQ(c.count, line.GetCount());
        EXPECT_EQ((size_t)c.count, line.GetDocPoints().size());
    }
}

// ---------------------------------------------------------------------------
// Through the document library

TEST(LineAnnotations, StoredLinesComeBackAtAnyZoomAndAreWrittenAsTheyWere)
{
    const char* path = "lines.quire";
    const char* saved = "lines-saved.quire";
    MakeAnnotatedDocument(path,
        StoredXml("CAnnArrow", { {1440, 720}, {2880, 1440} },
                  { { "WIDTH", "2" }, { "STYLE", "3" }, { "COLOR", "65280" } }) +
        StoredXml("CAnnFreehand", { {1440, 1440}, {1500, 1600}, {1700, 1650} },
                  { { "WIDTH", "4" }, { "COLOR", "16711680" } }));
    {
        OpenedDocument doc(path);
        ASSERT_EQ(0u, doc.nRestore);
        CAnnArrow* pArrow = FirstOf<CAnnArrow>(doc.pBase);
        CAnnFreehand* pLine = FirstOf<CAnnFreehand>(doc.pBase);
        ASSERT_NE(nullptr, pArrow);
        ASSERT_NE(nullptr, pLine);
        EXPECT_TRUE(pArrow->IsAttached());
        EXPECT_EQ(doc.Page(1), pArrow->GetParentPage());
        EXPECT_EQ(CPoint(96, 48), pArrow->GetStartPoint());
        EXPECT_EQ(2, pArrow->GetWidth());
        EXPECT_EQ(3u, pArrow->GetStyle());
        EXPECT_EQ((COLORREF)65280, pArrow->GetColor());
        EXPECT_EQ(4, pLine->GetWidth());
        struct Case { int zoom; CPoint start, end, line; int pen; };
        const Case cases[] = { { 200, {192, 96}, {384, 192}, {192, 192}, 4 },
                               { 50, {48, 24}, {96, 48}, {48, 48}, 1 },
                               { 100, {96, 48}, {192, 96}, {96, 96}, 2 } };
        for (const Case& c : cases)
        {
            doc.Format(c.zoom);
            EXPECT_EQ(c.start, pArrow->GetStartPoint()) << c.zoom;
            EXPECT_EQ(c.end, pArrow->GetEndPoint()) << c.zoom;
            EXPECT_EQ(c.line, CPoint(pLine->GetPoints()[0])) << c.zoom;
            EXPECT_EQ(c.pen, pArrow->GetPenWidth()) << c.zoom;
        }
        // A new arrow on the user's layer is written with the page too.
        CAnnArrow* pNew = new CAnnArrow(CPoint(480, 480), CPoint(576, 624), *doc.pPersonal);
        pNew->Attach();
        doc.Format(100);
        EXPECT_EQ(CPoint(7200, 7200), pNew->GetDocStart());
        ASSERT_EQ(0u, doc.Save(saved));
    }
    std::unique_ptr<CQuireXMLRoot> pPage(ReadPage(saved, 1));
    ASSERT_NE(nullptr, pPage.get());
    std::vector<CQuireXMLNode*> arrows = Behaviors(pPage.get(), "CAnnArrow");
    std::vector<CQuireXMLNode*> lines = Behaviors(pPage.get(), "CAnnFreehand");
    ASSERT_EQ(2u, arrows.size());
    ASSERT_EQ(1u, lines.size());
    std::vector<std::vector<CPoint>> arrowPoints = { StoredPoints(arrows[0]), StoredPoints(arrows[1]) };
    std::sort(arrowPoints.begin(), arrowPoints.end(),
              [](const std::vector<CPoint>& a, const std::vector<CPoint>& b) { return a[0].x < b[0].x; });
    EXPECT_EQ((std::vector<CPoint>{ {1440, 720}, {2880, 1440} }), arrowPoints[0]);
    EXPECT_EQ((std::vector<CPoint>{ {7200, 7200}, {8640, 9360} }), arrowPoints[1]);
    for (CQuireXMLNode* p : arrows)
    {
        std::map<std::string, std::string> options = Options(p);
        EXPECT_EQ(3u, options.size());
        if (StoredPoints(p)[0].x == 1440)
            EXPECT_EQ((std::map<std::string, std::string>{ { "WIDTH", "2" }, { "STYLE", "3" },
                                                           { "COLOR", "65280" } }), options);
        else
            EXPECT_EQ((std::map<std::string, std::string>{ { "WIDTH", "3" }, { "STYLE", "1" },
                                                           { "COLOR", "255" } }), options);
    }
    EXPECT_EQ((std::vector<CPoint>{ {1440, 1440}, {1500, 1600}, {1700, 1650} }),
              StoredPoints(lines[0]));
    EXPECT_EQ((std::map<std::string, std::string>{ { "WIDTH", "4" }, { "COLOR", "16711680" } }),
              Options(lines[0]));
}
