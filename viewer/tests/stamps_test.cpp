// The rubber-stamp annotation over the engine's pages: its defaults, the
// turned cell it covers, the page's rotation, painting clipped to the page,
// dragging within the page, and its stored form in page XML through the
// document library.
#include "annotation_test_support.h"

#include <math.h>

#include <memory>

namespace {

const COLORREF kRed = RGB(255, 0, 0);

// The origin is in document units, 15 to a screen pixel at zoom 100, so (4500, 6000) is shown at
// (300, 400).
std::string StampXml(CPoint origin, std::vector<std::pair<const char*, std::string>> options = {})
{
    return StoredXml("CAnnRubberStamp", { origin }, options);
}

// A stamp restored on page 1 as the page adaptor does it, built and formatted.
CAnnRubberStamp* RestoredStamp(AnnotationPages& pages, const std::string& xml)
{
    CAnnRubberStamp* p = Restored<CAnnRubberStamp>(pages, xml);
    pages.pDoc->Format(0);
    return p;
}

// The size of the stamp's text in its font, upright, on the screen.
CSize TextCell(CAnnRubberStamp* pStamp)
{
    LOGFONT lf = pStamp->GetLogFont();
    lf.lfEscapement = lf.lfOrientation = 0;
    CFont font;
    font.CreateFontIndirect(&lf);
    CClientDC dc(NULL);
    CFont* pOld = dc.SelectObject(&font);
    CSize size = dc.GetTextExtent(pStamp->GetStampText());
    // The old font goes back before the local one is destroyed, because GDI does not delete a font
    // that is selected into a dc.
    dc.SelectObject(pOld);
    return size;
}

} // namespace

TEST(RubberStamp, DefaultsAndTheStoredForm)
{
    AnnotationPages pages;
    CPoint at(96, 144);
    CAnnRubberStamp* pStamp = new CAnnRubberStamp(at, *pages.pLayer);
    pStamp->Attach();
    EXPECT_STREQ("Confidential", pStamp->GetStampText());
    EXPECT_EQ(36, pStamp->GetPointSize());
    EXPECT_EQ((COLORREF)255, pStamp->GetColor());
    // Angles are in tenths of a degree, as in LOGFONT, so 450 is 45 degrees.
    EXPECT_EQ(450, pStamp->GetAngle());
    EXPECT_EQ(450, pStamp->GetLogFont().lfEscapement);
    EXPECT_EQ(-48, pStamp->GetLogFont().lfHeight);   // 36 points at 96 dpi
    EXPECT_STREQ("Arial", pStamp->GetLogFont().lfFaceName);
    pages.pDoc->Format(0);
    // The constructor took pixels, and the stored origin is in document units: 96 * 15 = 1440 and
    // 144 * 15 = 2160.
    EXPECT_EQ(CPoint(1440, 2160), pStamp->GetDocOrigin());

    CQuireXMLNode parent;
    pStamp->Save(&parent);
    CQuireXMLNode* pElement = parent.GetHead();
    ASSERT_NE(nullptr, pElement);
    EXPECT_EQ("BEHAVIOR", std::string(pElement->GetTag()));
    EXPECT_EQ("CAnnRubberStamp", content::Trimmed(pElement->GetContent()));
    EXPECT_EQ((std::vector<CPoint>{ {1440, 2160} }), StoredPoints(pElement));
    std::map<std::string, std::string> options = Options(pElement);
    // Counted before the lookups below, because operator[] on a map adds a key that is missing.
    EXPECT_EQ(9u, options.size());
    EXPECT_EQ("Arial", options["FACENAME"]);
    EXPECT_EQ("450", options["ESCAPEMENT"]);
    EXPECT_EQ("Confidential", options["TEXT"]);
    EXPECT_EQ("255", options["COLOR"]);
    EXPECT_EQ("36", options["POINTSIZE"]);
    // The character set of the font found for the default (any set).
    EXPECT_EQ(std::to_string(pStamp->GetLogFont().lfCharSet), options["CHARSET"]);
    EXPECT_EQ("0", options["UNDERLINE"]);
    EXPECT_EQ("0", options["STRIKEOUT"]);
    // Only the presence of the name is checked, since its text depends on the font that was found.
    EXPECT_EQ(1u, options.count("STYLENAME"));
}

TEST(RubberStamp, CoversItsTextCellTurnedAboutItsCorner)
{
    AnnotationPages pages;
    for (int angle : { 0, 900, 450 })
    {
        SCOPED_TRACE(angle);
        CAnnRubberStamp* pStamp = RestoredStamp(
            pages, StampXml(CPoint(4500, 6000), { { "ESCAPEMENT", std::to_string(angle) },
                                                  { "TEXT", "Approved" } }));
        CPoint origin(300, 400);
        ASSERT_EQ(origin, pStamp->GetOrigin());
        CSize cell = TextCell(pStamp);
        // The cell must be wider than it is high, or the cases below could not tell the width from
        // the height after a turn.
        ASSERT_GT(cell.cx, cell.cy);
        ASSERT_GT(cell.cy, 0);
        const int w = cell.cx, h = cell.cy;
        if (angle == 0)
        {
            EXPECT_EQ(CRect(300, 400, 300 + w, 400 + h), pStamp->GetRect());
        }
        else if (angle == 900)
        {
            // A quarter turn counterclockwise about the top left corner: the text runs upwards
            // from y = 400, and the height of the cell now extends to the right.
            EXPECT_EQ(CRect(300, 400 - w, 300 + h, 400), pStamp->GetRect());
        }
        else
        {
            const double r = sqrt(0.5);
            // At 45 degrees the origin is the leftmost corner. The end of the text rises by w * r,
            // and the lower edge drops by h * r. With w = 200 and h = 50 that is 141 and 35
            // pixels, and the expected rectangle is (300, 258, 476, 435).
            CRect expected(300, (int)(400 - w * r), (int)(300 + h * r + w * r), (int)(400 + h * r));
            CRect rect = pStamp->GetRect();
            // A region holds the pixels whose centres its edges enclose.
            EXPECT_NEAR(expected.left, rect.left, 2);
            EXPECT_NEAR(expected.top, rect.top, 2);
            EXPECT_NEAR(expected.right, rect.right, 2);
            EXPECT_NEAR(expected.bottom, rect.bottom, 2);
        }
        // Hits follow the turned cell, not its bounding box.
        CPoint middle(300 + (int)(w / 2 * cos(angle * 3.14159265 / 1800)),
                      400 - (int)(w / 2 * sin(angle * 3.14159265 / 1800)));
        // The first step went half the width along the text, with the sine subtracted because y
        // grows downwards. This one goes half the height across it, to the centre of the turned
        // cell. At 900 the point ends up at (300 + h / 2, 400 - w / 2).
        middle += CPoint((int)(h / 2 * sin(angle * 3.14159265 / 1800)),
                         (int)(h / 2 * cos(angle * 3.14159265 / 1800)));
        EXPECT_TRUE(pStamp->IsInside(middle, 1));
        // The same point on page 2 is no hit, as the stamp was restored on page 1.
        EXPECT_FALSE(pStamp->IsInside(middle, 2));
        if (angle == 450)
        {
            // The cell touches its bounding box on the left at the origin and at the top at the
            // end of the text, which leaves the top left corner of the box empty.
            EXPECT_FALSE(pStamp->IsInside(pStamp->GetRect().TopLeft() + CPoint(2, 2), 1));
        }
        // Each pass restores a stamp of its own into the same pages, so this one is taken out
        // before the next. Remove comes first, while the object still exists.
        pStamp->Remove();
        delete pStamp;
    }
}

TEST(RubberStamp, TurnsWithThePageAndFollowsTheZoom)
{
    AnnotationPages pages;
    CAnnRubberStamp* pStamp = RestoredStamp(pages, StampXml(CPoint(1440, 2880)));
    CGraphicsContext turned;
    SetupContext(turned, 200);
    turned.m_nRotation = 900;
    // The stamp is formatted with a context made by hand, so zoom and rotation are set here and do
    // not come from the document.
    pStamp->FormatBefore(pages.pPage1, &turned);
    // The page's 900 is added to the stamp's own 450 for the font only; GetAngle goes on giving
    // 450.
    EXPECT_EQ(1350, pStamp->GetLogFont().lfEscapement);
    EXPECT_EQ(450, pStamp->GetAngle());
    EXPECT_EQ(-96, pStamp->GetLogFont().lfHeight);
    // The origin follows the zoom but not the rotation: 1440 / 15 * 2 = 192 and 2880 / 15 * 2 =
    // 384.
    EXPECT_EQ(CPoint(192, 384), pStamp->GetOrigin());
    // The stored angle is the stamp's own.
    CQuireXMLNode parent;
    pStamp->Save(&parent);
    EXPECT_EQ("450", Options(parent.GetHead())["ESCAPEMENT"]);
}

TEST(RubberStamp, PaintsItsTextClippedToThePage)
{
    AnnotationPages pages;
    // Near the page's right edge (816), upright: part of the text is past it.
    CAnnRubberStamp* pStamp = RestoredStamp(
        pages, StampXml(CPoint(11100, 3000), { { "ESCAPEMENT", "0" }, { "TEXT", "WWWWWW" } }));
    CRect rect = pStamp->GetRect();
    // The stamp starts at 11100 / 15 = 740. Its rectangle is not cut at the page edge, and the
    // clipping checks mean something only if the text really reaches past 816.
    ASSERT_GT(rect.right, 816);
    // The canvas is 184 pixels wider than the page, so text painted past the edge would be seen.
    auto canvas = pages.Paint(1000, 1056);
    EXPECT_GT(canvas->Count(CRect(rect.left, rect.top, 816, rect.bottom), kRed), 50);
    EXPECT_EQ(0, canvas->Count(CRect(816, rect.top, 1000, rect.bottom), kRed));
    EXPECT_EQ(0, canvas->Count(CRect(0, 0, rect.left, 1056), kRed));
    pStamp->Show(FALSE);
    EXPECT_EQ(0, pages.Paint(1000, 1056)->Count(rect, kRed));
}

TEST(RubberStamp, DragKeepsThePointerWithinItsFontHeightOfTheEdges)
{
    AnnotationPages pages;
    CAnnRubberStamp* pStamp = RestoredStamp(
        pages, StampXml(CPoint(3000, 3000), { { "ESCAPEMENT", "0" }, { "TEXT", "Void" } }));
    ASSERT_EQ(CPoint(200, 200), pStamp->GetOrigin());
    // The XML gives no POINTSIZE, so the stamp has its default of 36 points, which is 48 pixels at
    // 96 dpi.
    const int h = 48;
    // Cleared after the restore, so that the flag found set further down comes from the drag.
    pages.pDoc->SetModifiedFlag(FALSE);
    Mouse mouse;
    CPoint inside = pStamp->GetRect().CenterPoint();
    EXPECT_TRUE(pStamp->Event(mouse.Move(inside, 0)));
    // Moving over the stamp is enough to make it the capture owner of the page, before the button
    // goes down.
    EXPECT_EQ(pStamp, pages.pPage1->GetCaptureOwner());
    ASSERT_TRUE(pStamp->Event(mouse.Down(inside)));
    EXPECT_TRUE(pStamp->Event(mouse.Move(inside + CPoint(30, 40))));
    // The origin moves by as much as the pointer did, (30, 40), and does not jump to the pointer.
    EXPECT_EQ(CPoint(230, 240), pStamp->GetOrigin());
    EXPECT_TRUE(pStamp->IsPending());
    EXPECT_TRUE(pages.pDoc->IsModified());
    EXPECT_EQ(SystemCursor(IDC_SIZEALL), pages.pDoc->m_hCursor);
    // Far left and up: the pointer stops h inside the page's corner.
    CPoint before = pStamp->GetOrigin();
    CPoint anchor = inside + CPoint(30, 40);
    EXPECT_TRUE(pStamp->Event(mouse.Move(CPoint(-500, -500))));
    // It is the pointer that is held at (48, 48), not the stamp, whose origin may leave the page.
    // If the anchor were (290, 264), the step would be (-242, -216) and would take the origin from
    // (230, 240) to (-12, 24).
    EXPECT_EQ(before + (CPoint(h, h) - anchor), pStamp->GetOrigin());
    // The release returns FALSE, unlike the press and the moves, and ends the pending state.
    EXPECT_FALSE(pStamp->Event(mouse.Up(CPoint(-500, -500))));
    EXPECT_FALSE(pStamp->IsPending());
    CPoint origin = pStamp->GetOrigin();
    // The drag also has to reach the stored position, or the next formatting would put the stamp
    // back; at this zoom a pixel is 15 units.
    EXPECT_EQ(CPoint(origin.x * 15, origin.y * 15), pStamp->GetDocOrigin());
}

TEST(RubberStamp, RestoreReadsItsPointAndRefusesBadValues)
{
    AnnotationPages pages;
    // No POINT: the origin stays at 0; out-of-range options keep the
    // profile's values.
    CAnnRubberStamp* pStamp = RestoredStamp(
        pages, "<BEHAVIOR>CAnnRubberStamp<OPTIONS><NAME>POINTSIZE</NAME><VALUE>100000</VALUE>"
               "<NAME>CHARSET</NAME><VALUE>-4</VALUE><NAME>TEXT</NAME></OPTIONS></BEHAVIOR>");
    EXPECT_EQ(CPoint(0, 0), pStamp->GetDocOrigin());
    EXPECT_EQ(36, pStamp->GetPointSize());
    // 252 is what -4 becomes when it is cut to a byte, so this shows that the value was refused
    // and not wrapped.
    EXPECT_NE(252, pStamp->GetLogFont().lfCharSet);
    EXPECT_STREQ("Arial", pStamp->GetLogFont().lfFaceName);
    EXPECT_STREQ("", pStamp->GetStampText());   // a lone NAME is the empty text
    struct Case { const char* xml; UINT code; };
    // Bad options with a name are passed over, but these make Restore fail with code 5: a point
    // without Y, a coordinate out of range, and a VALUE with no NAME before it.
    const Case cases[] = {
        { "<BEHAVIOR>CAnnRubberStamp<POINT X=\"1\"/></BEHAVIOR>", 5 },
        { "<BEHAVIOR>CAnnRubberStamp<POINT X=\"1\" Y=\"-99999999\"/></BEHAVIOR>", 5 },
        { "<BEHAVIOR>CAnnRubberStamp<OPTIONS><VALUE>1</VALUE></OPTIONS></BEHAVIOR>", 5 },
    };
    for (const Case& c : cases)
    {
        std::unique_ptr<CQuireXMLRoot> pTree(content::ParseXML(c.xml));
        // A fresh stamp for each case, so that no result depends on what an earlier one left
        // behind.
        CAnnRubberStamp stamp;
        EXPECT_EQ(c.code, stamp.Restore(pTree->GetDocument(), NULL)) << c.xml;
    }
}

TEST(RubberStamp, ANewFontDescriptionGivesSizeAndAngle)
{
    AnnotationPages pages;
    pages.ShowAt(200);
    CPoint at(100, 300);
    CAnnRubberStamp* pStamp = new CAnnRubberStamp(at, *pages.pLayer);
    pStamp->Attach();
    LOGFONT lf = pStamp->GetLogFont();
    // Replaces the height copied from the stamp, which was for zoom 200. SetLogFont takes the
    // height as at zoom 100, so 32 * 72 / 96 gives the 24 points expected below.
    lf.lfHeight = -32;   // 24 points at 96 dpi, zoom 100
    lf.lfEscapement = 900;
    CClientDC dc(NULL);
    pStamp->SetLogFont(&dc, &lf);
    EXPECT_EQ(24, pStamp->GetPointSize());
    EXPECT_EQ(900, pStamp->GetAngle());
    EXPECT_EQ(-64, pStamp->GetLogFont().lfHeight);   // shown at zoom 200
    EXPECT_TRUE(pStamp->IsAttached());
    // At 900 the cell rises from its origin, so the point given to the constructor is now on the
    // lower edge.
    EXPECT_EQ(at.y, pStamp->GetRect().bottom);        // turned upwards
}

TEST(RubberStamp, ReopenedStampsStayAtTheirStoredPlace)
{
    const char* path = "stamps.quire";
    const char* saved = "stamps-saved.quire";
    MakeAnnotatedDocument(path,
        StampXml(CPoint(2880, 4320), { { "FACENAME", "Courier New" }, { "STYLENAME", "Regular" },
                                      { "UNDERLINE", "1" }, { "STRIKEOUT", "0" },
                                      { "ESCAPEMENT", "300" }, { "TEXT", "Paid in full" },
                                      { "COLOR", "32768" }, { "CHARSET", "0" },
                                      { "POINTSIZE", "20" } }));
    {
        // The document lives in an inner block and is closed before the saved file is read back.
        OpenedDocument doc(path);
        ASSERT_EQ(0u, doc.nRestore);
        CAnnRubberStamp* pStamp = FirstOf<CAnnRubberStamp>(doc.pBase);
        ASSERT_NE(nullptr, pStamp);
        EXPECT_STREQ("Paid in full", pStamp->GetStampText());
        EXPECT_EQ(300, pStamp->GetAngle());
        EXPECT_EQ(20, pStamp->GetPointSize());
        EXPECT_EQ(1, pStamp->GetLogFont().lfUnderline);
        EXPECT_EQ((COLORREF)32768, pStamp->GetColor());
        // The zoom goes up, down and back to 100, so an origin recomputed from rounded pixels
        // would show up as a drift in the stored point.
        for (int zoom : { 200, 50, 100 })
        {
            doc.Format(zoom);
            EXPECT_EQ(CPoint(192 * zoom / 100, 288 * zoom / 100), pStamp->GetOrigin()) << zoom;
            // 20 points are 26.67 pixels, rounded to 27, and the zoom is applied to that rounded
            // height: -54 at 200, and -13.5 at 50, which MulDiv rounds to -14.
            EXPECT_EQ(::MulDiv(-27, zoom, 100), pStamp->GetLogFont().lfHeight) << zoom;
            EXPECT_EQ(CPoint(2880, 4320), pStamp->GetDocOrigin());
        }
        ASSERT_EQ(0u, doc.Save(saved));
    }
    std::unique_ptr<CQuireXMLRoot> pPage(ReadPage(saved, 1));
    ASSERT_NE(nullptr, pPage.get());
    std::vector<CQuireXMLNode*> stamps = Behaviors(pPage.get(), "CAnnRubberStamp");
    // Exactly one: saving must neither lose the stamp nor write it a second time beside the
    // element it was read from.
    ASSERT_EQ(1u, stamps.size());
    EXPECT_EQ((std::vector<CPoint>{ {2880, 4320} }), StoredPoints(stamps[0]));
    std::map<std::string, std::string> options = Options(stamps[0]);
    EXPECT_EQ("Paid in full", options["TEXT"]);
    EXPECT_EQ("300", options["ESCAPEMENT"]);
    EXPECT_EQ("32768", options["COLOR"]);
    EXPECT_EQ("20", options["POINTSIZE"]);
    EXPECT_EQ("1", options["UNDERLINE"]);
    EXPECT_EQ(9u, options.size());
}
