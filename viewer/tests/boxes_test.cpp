// Box annotations over the engine's pages: their rectangle in view pixels
// and document units through restores, formats and moves, the text they
// cover, crops and commits, highlight and selection painting, hyperlink
// clicks through the shell seam, property sheets, and their stored form in
// page XML through the document library.
#include "annotation_test_support.h"

#include <AnnotationPagesRes.h>
#include <AnnPropSheet.h>
#include <Box.h>

#include "afxtest.h"

#include <memory>

using afxtest::AutoPress;

namespace {

// The stored XML of a box: its RECT (document units), then options.
std::string BoxXml(const char* name, CRect rect,
                   std::vector<std::pair<const char*, std::string>> options = {})
{
    // The rectangle is stored as corner plus size, not as two corners: (1440, 720)-(4320, 2160)
    // becomes X=1440 Y=720 WIDTH=2880 HEIGHT=1440. StoredRect turns this back. The class name is
    // plain text ahead of the RECT element.
    std::string xml = std::string("<BEHAVIOR>") + name + "<RECT X=\"" +
                      std::to_string(rect.left) + "\" Y=\"" + std::to_string(rect.top) +
                      "\" WIDTH=\"" + std::to_string(rect.Width()) + "\" HEIGHT=\"" +
                      std::to_string(rect.Height()) + "\"/>";
    // No OPTIONS element is written for an empty list. Otherwise names and values alternate as
    // siblings, in the order given. They go in unescaped, so callers must not pass markup
    // characters.
    if (!options.empty())
    {
        xml += "<OPTIONS>";
        for (const auto& o : options)
            xml += std::string("<NAME>") + o.first + "</NAME><VALUE>" + o.second + "</VALUE>";
        xml += "</OPTIONS>";
    }
    return xml + "</BEHAVIOR>";
}

// A new box of a kind over view pixels of page 1, attached.
template <class T, class... Args>
T* NewBox(AnnotationPages& pages, CRect rect, Args... args)
{
    // The extra arguments follow the rectangle and the layer, such as the URL of a hyperlink.
    // CBoxCrop takes its layer by reference, so the crop tests construct it directly instead. A
    // test that drops a box early calls Remove before it deletes the pointer.
    T* p = new T(rect, pages.pLayer, args...);
    p->Attach();
    return p;
}

// The stored RECT of a BEHAVIOR element.
CRect StoredRect(CQuireXMLNode* pBehavior)
{
    CQuireXMLNode* pRect = content::Find(pBehavior, "RECT");
    int x = 0, y = 0, w = 0, h = 0;
    // A missing element or attribute gives a rectangle of -1s, which no expectation here uses, so
    // a badly stored box fails its comparison instead of passing as an empty one.
    if (pRect == NULL || !pRect->GetAttr("X", x) || !pRect->GetAttr("Y", y) ||
        !pRect->GetAttr("WIDTH", w) || !pRect->GetAttr("HEIGHT", h))
        return CRect(-1, -1, -1, -1);
    return CRect(x, y, x + w, y + h);
}

struct Click
{
    // One Mouse builds both messages of a click. They go straight to the box's handlers, and their
    // return values are dropped, so a test that needs those calls the handlers itself.
    Mouse mouse;
    void On(CBehavior* p, CPoint at)
    {
        p->OnLButtonDown(mouse.Down(at));
        p->OnLButtonUp(mouse.Up(at));
    }
};

} // namespace

// ---------------------------------------------------------------------------
// Geometry

TEST(Box, RestoredRectangleFollowsTheZoomAndAMoveGivesTheDocumentRectangleBack)
{
    AnnotationPages pages;
    // A document unit is 1/1440 inch, so 15 units make a pixel at 96 dots per inch and zoom 100:
    // 1440 becomes 96 and 4320 becomes 288.
    CBox* pBox = Restored<CBox>(pages, BoxXml("CBox", CRect(1440, 720, 4320, 2160)));
    EXPECT_TRUE(pBox->IsAttached());
    EXPECT_EQ(pages.pPage1, pBox->GetParentPage());
    // Before any format: the screen's 96 dots per inch, no zoom.
    EXPECT_EQ(CRect(96, 48, 288, 144), pBox->GetRect());

    struct Case { int zoom, dpi; CRect device; };
    // Pixels are units * dpi * zoom / 144000. The left edge of 1440 gives 1440 * 96 * 200 / 144000
    // = 192 in the first case and 1440 * 300 / 1440 = 300 in the last.
    const Case cases[] = { { 200, 96, CRect(192, 96, 576, 288) },
                           { 50, 96, CRect(48, 24, 144, 72) },
                           { 100, 300, CRect(300, 150, 900, 450) } };
    for (const Case& c : cases)
    {
        CGraphicsContext context = Context(c.zoom, c.dpi);
        pBox->FormatBefore(pages.pPage1, &context);
        EXPECT_EQ(c.device, pBox->GetRect()) << c.zoom << " " << c.dpi;
        EXPECT_EQ(CRect(1440, 720, 4320, 2160), pBox->GetDocRect());

        // Moved by 10 pixels: the next format derives the document
        // rectangle from the view pixels and keeps them.
        POINT d = { 10 * c.zoom / 100, 10 * c.zoom / 100 };
        // The step scales with the zoom: 20 pixels at 200, 5 at 50 and 10 at 100. Offset changes
        // only the view pixels for now; the box stays pending until a format brings its document
        // rectangle into line.
        pBox->Offset(d);
        EXPECT_TRUE(pBox->IsPending());
        pBox->FormatBefore(pages.pPage1, &context);
        EXPECT_FALSE(pBox->IsPending());
        // The inverse of the scaling above. 20 pixels at 200 and 96 give 20 * 144000 / 19200 = 150
        // units, 5 pixels at 50 also give 150, and 10 pixels at 300 dots give 48. All divide
        // evenly, so exact comparison is possible.
        int nShift = ::MulDiv(d.x, 144000, c.zoom * c.dpi);
        EXPECT_EQ(CRect(1440 + nShift, 720 + nShift, 4320 + nShift, 2160 + nShift), pBox->GetDocRect())
            << c.zoom << " " << c.dpi;
        // Moving back by the same pixels must restore the original units exactly; a rounding loss
        // in either direction would show up here as drift.
        POINT back = { -d.x, -d.y };
        pBox->Offset(back);
        pBox->FormatBefore(pages.pPage1, &context);
        EXPECT_EQ(CRect(1440, 720, 4320, 2160), pBox->GetDocRect()) << c.zoom << " " << c.dpi;
    }

    // A turned page: the document rectangle is the untransformed one.
    CGraphicsContext turned = Context(100);
    // This matrix maps (x, y) to (15840 - y, x), a quarter turn, with the origin shifting the
    // result back to positive coordinates. The top 720 becomes the right edge, (15840 - 720) / 15
    // = 1008, and the left 1440 becomes the top, 96.
    turned.m_xform.eM11 = 0;
    turned.m_xform.eM12 = 1;
    turned.m_xform.eM21 = -1;
    turned.m_xform.eM22 = 0;
    turned.m_ptOrigin = CPoint(15840, 0);
    pBox->FormatBefore(pages.pPage1, &turned);
    EXPECT_EQ(CRect(912, 96, 1008, 288), pBox->GetRect());
    // The same pixels are set again to exercise the way back through the turn: the right edge 1008
    // must return as the top, 15840 - 1008 * 15 = 720.
    pBox->Move(CRect(912, 96, 1008, 288));
    pBox->FormatBefore(pages.pPage1, &turned);
    EXPECT_EQ(CRect(1440, 720, 4320, 2160), pBox->GetDocRect());
}

TEST(Box, RestoreRefusesARectWithoutItsFourValues)
{
    struct Case { const char* rect; UINT code; };
    // The element name matches in either case. Each of the four attributes is left out once, and
    // the last row has them all but a right edge of 1 + 2147483647, which does not fit in an int.
    const Case cases[] = {
        { "<RECT X=\"1\" Y=\"2\" WIDTH=\"3\" HEIGHT=\"4\"/>", 0 },
        { "<rect X=\"1\" Y=\"2\" WIDTH=\"3\" HEIGHT=\"4\"/>", 0 },
        { "<RECT Y=\"2\" WIDTH=\"3\" HEIGHT=\"4\"/>", 5 },
        { "<RECT X=\"1\" WIDTH=\"3\" HEIGHT=\"4\"/>", 5 },
        { "<RECT X=\"1\" Y=\"2\" HEIGHT=\"4\"/>", 5 },
        { "<RECT X=\"1\" Y=\"2\" WIDTH=\"3\"/>", 5 },
        { "<RECT X=\"1\" Y=\"2\" WIDTH=\"2147483647\" HEIGHT=\"4\"/>", 5 },
    };
    for (const Case& c : cases)
    {
        // The tree must outlive the Restore call that reads its nodes. A fresh box for each case
        // keeps values from an earlier row from filling in for a missing attribute.
        std::unique_ptr<CQuireXMLRoot> pTree(
            content::ParseXML(std::string("<BEHAVIOR>CBox") + c.rect + "</BEHAVIOR>"));
        CBox box;
        EXPECT_EQ(c.code, box.Restore(pTree->GetDocument(), NULL)) << c.rect;
    }
}

TEST(Box, TextIsTheWordsWhollyInsideLineByLine)
{
    AnnotationPages pages;
    CRect words[4];
    for (int i = 0; i < 4; i++)
        words[i] = pages.pWords[i]->GetBoundingBox();
    // The cases are built from the measured word boxes, not fixed pixels, so they do not depend on
    // font metrics. The margin of 2 keeps all four words clear of the edges.
    CRect all(words[0].TopLeft(), words[3].BottomRight());
    all.InflateRect(2, 2);
    struct Case { CRect rect; const char* text; };
    // Words on one line are joined by a space and lines by a newline. Starting just left of the
    // second word drops the first word of both lines; ending just below the first word drops the
    // second line.
    const Case cases[] = {
        { all, "alpha beta\ngamma delta" },
        { CRect(words[1].left - 1, all.top, all.right, all.bottom), "beta\ndelta" },
        { CRect(all.left, all.top, all.right, words[0].bottom + 1), "alpha beta" },
        // A word cut by the rectangle does not count.
        { CRect(words[0].left + 2, all.top, all.right, words[0].bottom + 1), "beta" },
        { CRect(700, 900, 800, 1000), "" },
    };
    for (const Case& c : cases)
    {
        CBox* pBox = NewBox<CBoxSelection>(pages, c.rect);
        EXPECT_EQ(std::string(c.text), (const char*)pBox->GetText());
        // Taking the box off its layer before deleting it leaves the next case with no box from
        // this one.
        pBox->Remove();
        delete pBox;
    }
    // A box that was never given a page answers with empty text, so callers may ask without
    // checking for attachment first.
    CBox detached;
    EXPECT_EQ("", std::string(detached.GetText()));
}

TEST(Box, HitTestsNeedTheBoxPageAndItsRectangle)
{
    AnnotationPages pages;
    CBox* pBox = NewBox<CBoxSelection>(pages, CRect(100, 100, 200, 150));
    // The left and top edges belong to the box and the right edge does not: x = 100 is inside and
    // x = 200 is outside. The same point on another page number never hits.
    EXPECT_TRUE(pBox->IsInside(CPoint(100, 100), 1));
    EXPECT_FALSE(pBox->IsInside(CPoint(200, 120), 1));
    EXPECT_FALSE(pBox->IsInside(CPoint(150, 120), 2));
    // The overload that takes a page accepts NULL and answers no. It also answers no for a page
    // other than the box's own, whatever the rectangle.
    EXPECT_FALSE(pBox->IsInside((CIDEG*)NULL, 0, 0));
    EXPECT_FALSE(pBox->IsInside(pages.pPage2, 0, 0));
    EXPECT_TRUE(pBox->IsInside(pages.pPage1, 0, 0));
    EXPECT_FALSE(pBox->IsInside(pages.pPage1, 0, 1));
}

// ---------------------------------------------------------------------------
// Crop and commit

TEST(BoxCrop, CutsThePageShowsItAtTheCornerAndTheCommitKeepsTheBoxesInside)
{
    AnnotationPages pages;
    CBoxHighlight* pInside = Restored<CBoxHighlight>(pages, BoxXml("CBoxHighlight", CRect(6000, 6000, 7000, 7000)));
    CBoxHighlight* pOutside = Restored<CBoxHighlight>(pages, BoxXml("CBoxHighlight", CRect(1000, 1000, 2000, 2000)));
    // The crop (5000, 5000)-(9000, 9000) as view pixels at zoom 100.
    CBoxCrop* pCrop = new CBoxCrop(CRect(333, 333, 600, 600), *pages.pLayer);
    pCrop->Attach();
    CGraphicsContext context = Context(100);
    pCrop->FormatBefore(pages.pPage1, &context);
    // Pixel 333 is 4995 units, not 5000, hence the tolerance of 15 units, one pixel at this zoom.
    // Later expectations subtract the measured corner, so this rounding does not reach them.
    CRect crop = pCrop->GetDocRect();
    EXPECT_NEAR(5000, crop.left, 15);
    EXPECT_NEAR(9000, crop.right, 15);
    // A crop runs first among the page's behaviours.
    EXPECT_EQ(pCrop, pages.pPage1->GetActive().GetHead());

    // While formatting: the crop area lands on the page's corner, boxes
    // outside it vanish, and the context is put back afterwards.
    EXPECT_TRUE(context.m_bCrop);
    EXPECT_EQ(crop, CRect(context.m_rectCrop));
    EXPECT_EQ(CPoint(-crop.left, -crop.top), context.m_ptOrigin);
    // These calls must come between the crop's FormatBefore and FormatAfter, while the context
    // still carries the crop. With a left edge at 4995, the box at 6000 lies 1005 units, or 67
    // pixels, from the page's corner.
    pInside->FormatBefore(pages.pPage1, &context);
    pOutside->FormatBefore(pages.pPage1, &context);
    EXPECT_EQ(CRect(context.ToDeviceX(6000 - crop.left), context.ToDeviceY(6000 - crop.top),
                    context.ToDeviceX(7000 - crop.left), context.ToDeviceY(7000 - crop.top)),
              pInside->GetRect());
    // An empty view rectangle is how a box outside the crop vanishes while formatting. The box
    // itself is still on the layer, as the count of 3 below shows.
    EXPECT_TRUE(pOutside->GetRect().IsRectEmpty());
    // Without this step, anything formatted later with the same context would still be cut and
    // shifted by the crop.
    pCrop->FormatAfter(pages.pPage1, &context);
    EXPECT_FALSE(context.m_bCrop);
    EXPECT_EQ(CPoint(0, 0), context.m_ptOrigin);

    // The commit keeps the box inside (in the cropped page's space), drops
    // the one outside and the crop itself.
    ASSERT_EQ(3, pages.Count());
    // A new context keeps the state of the formatting above out of the commit.
    CGraphicsContext commit = Context(100);
    pages.pPage1->Commit(&commit);
    EXPECT_EQ(1, pages.Count());
    // The surviving box is the same object with a changed rectangle, so its pointer stays usable.
    // The pointers to the crop and the outside box are not touched after the commit.
    ASSERT_EQ(pInside, FirstOf<CBoxHighlight>(pages.pLayer));
    // Only the position changes, by the crop's corner; the width and height of 1000 units stay as
    // they were.
    EXPECT_EQ(CRect(6000 - crop.left, 6000 - crop.top, 7000 - crop.left, 7000 - crop.top),
              pInside->GetDocRect());
    EXPECT_EQ(nullptr, FirstOf<CBoxCrop>(pages.pLayer));
}

// ---------------------------------------------------------------------------
// Painting

TEST(BoxHighlight, TintsPaperAndLeavesInkDarkUnlessHidden)
{
    AnnotationPages pages;
    CBoxHighlight* pBox = NewBox<CBoxHighlight>(pages, CRect(700, 900, 760, 960));
    pBox->SetColor(RGB(255, 255, 0));
    CMemoryCanvas canvas(816, 1056);
    CRect ink(720, 920, 740, 940);
    // The ink has to be on the canvas before the box paints, since the tint combines with what is
    // already there. A plain fill would turn this square yellow too.
    canvas.DC()->FillSolidRect(&ink, RGB(0, 0, 0));
    pBox->PaintAfter(canvas.DC(), NULL, pages.pPage1);
    EXPECT_EQ(RGB(255, 255, 0), canvas.Pixel(705, 905));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(730, 930));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(765, 905));

    // The canvas goes back to white first, or the yellow of the earlier pass would look like a
    // hidden box that still paints.
    canvas.Fill(RGB(255, 255, 255));
    pBox->Show(FALSE);
    pBox->PaintAfter(canvas.DC(), NULL, pages.pPage1);
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(705, 905));
}

TEST(BoxSelection, StaysVisibleWhenAnnotationsAreHiddenAndStoresNothing)
{
    AnnotationPages pages;
    CBoxSelection* pSelection = NewBox<CBoxSelection>(pages, CRect(700, 900, 760, 960));
    pSelection->Show(FALSE);
    EXPECT_TRUE(pSelection->IsShowing());
    std::unique_ptr<CMemoryCanvas> canvas = pages.Paint();
    // The focus rectangle's dotted frame over the paper, nothing inside.
    COLORREF paper = canvas->Pixel(690, 890);
    // The top row of the frame is 60 pixels wide. A dotted line leaves some of them as paper but
    // not all, so the count must fall strictly between 0 and 60. Inside the one-pixel frame 58 *
    // 58 pixels remain.
    EXPECT_GT(canvas->Count(CRect(700, 900, 760, 901), paper), 0);
    EXPECT_LT(canvas->Count(CRect(700, 900, 760, 901), paper), 60);
    EXPECT_EQ(58 * 58, canvas->Count(CRect(701, 901, 759, 959), paper));

    CQuireXMLRoot root("PAGE");
    pSelection->Save(root.GetDocument());
    EXPECT_EQ(nullptr, root.GetDocument()->GetHead());

    // A press inside is taken, with Shift it is not.
    Mouse mouse;
    EXPECT_TRUE(pSelection->OnLButtonDown(mouse.Down(CPoint(710, 910))));
    EXPECT_FALSE(pSelection->OnLButtonDown(mouse.Down(CPoint(710, 910), MK_LBUTTON | MK_SHIFT)));
    EXPECT_FALSE(pSelection->OnLButtonDown(mouse.Down(CPoint(10, 10))));
}

// ---------------------------------------------------------------------------
// Hyperlink

TEST(BoxHyperlink, PressedColourRaisesTheDarkHalves)
{
    struct Case { COLORREF link, pressed; };
    // Each colour channel has its top bit set: 0x00 becomes 0x80, 0x7F becomes 0xFF, and values
    // from 0x80 up stay. So 0x7F80FF gives 0xFF80FF, and a colour with no dark channel, such as
    // 0x808080, does not change.
    const Case cases[] = { { 0xFF0000, 0xFF8080 }, { 0x808080, 0x808080 },
                           { 0x000000, 0x808080 }, { 0x7F80FF, 0xFF80FF } };
    for (const Case& c : cases)
        EXPECT_EQ(c.pressed, CBoxHyperlink::PressedColor(c.link)) << std::hex << c.link;
}

TEST(BoxHyperlink, AClickOpensAWebLinkOnceAndOtherLinksNever)
{
    AnnotationPages pages;
    // The recorder is in place before the first click and stays for the whole test, so the count
    // from ShellCalls runs on across all the steps below.
    ShellRecorder shell;
    CBoxHyperlink* pLink =
        NewBox<CBoxHyperlink>(pages, CRect(100, 100, 200, 130), CString("https://example.org/a"));
    Click click;
    Mouse mouse;

    // Hovering shows the link and the hand.
    EXPECT_TRUE(pLink->OnMouseMove(mouse.Move(CPoint(150, 110), 0)));
    EXPECT_EQ("https://example.org/a", pages.pDoc->m_status.back());
    // The hand is recognised indirectly: the cursor that was set is neither the arrow nor null.
    EXPECT_NE(SystemCursor(IDC_ARROW), pages.pDoc->m_hCursor);
    EXPECT_NE(nullptr, pages.pDoc->m_hCursor);
    EXPECT_FALSE(pLink->OnMouseMove(mouse.Move(CPoint(250, 110), 0)));

    // Press and release inside: one open; a double click adds none.
    EXPECT_TRUE(pLink->OnLButtonDown(mouse.Down(CPoint(150, 110))));
    EXPECT_TRUE(pLink->IsPressed());
    EXPECT_TRUE(pLink->OnLButtonUp(mouse.Up(CPoint(150, 110))));
    EXPECT_FALSE(pLink->IsPressed());
    // Windows sends a double click as down, up, double click, up. The third message is taken but
    // does not press the link, so the last release finds nothing pressed and opens nothing.
    EXPECT_TRUE(pLink->OnLButtonDblClk(mouse.At(WM_LBUTTONDBLCLK, CPoint(150, 110))));
    EXPECT_FALSE(pLink->OnLButtonUp(mouse.Up(CPoint(150, 110))));
    EXPECT_EQ(std::vector<std::string>{ "open https://example.org/a 1" }, ShellCalls());

    // Released outside: nothing; the capture lost: no longer pressed.
    pLink->OnLButtonDown(mouse.Down(CPoint(150, 110)));
    // The press began inside, but x = 300 is beyond the right edge of 200, so the release is
    // refused. The losing of the capture then ends the gesture, and the status text is empty
    // again.
    EXPECT_FALSE(pLink->OnLButtonUp(mouse.Up(CPoint(300, 110))));
    pLink->OnCaptureChanged(NULL);
    EXPECT_FALSE(pLink->IsPressed());
    EXPECT_EQ("", pages.pDoc->m_status.back());
    EXPECT_EQ(1u, ShellCalls().size());

    // Links that would run a program or open a file never reach the shell.
    for (const char* url : { "file:///C:/Windows/notepad.exe", "C:\\evil.bat", "\\\\host\\share\\x",
                             "javascript:alert(1)" })
    {
        CBoxHyperlink* pBad = NewBox<CBoxHyperlink>(pages, CRect(300, 300, 400, 330), CString(url));
        // The click presses and releases inside the box, just as the one that opened the web link
        // did, so the URL is the only thing that can hold the call back.
        click.On(pBad, CPoint(350, 310));
        pBad->Remove();
        delete pBad;
    }
    EXPECT_EQ(1u, ShellCalls().size());
}

TEST(BoxHyperlink, FramedInTheLinkColourAndDarkerWhilePressed)
{
    AnnotationPages pages;
    CBoxHyperlink* pLink =
        NewBox<CBoxHyperlink>(pages, CRect(100, 100, 200, 130), CString("http://a.b/"));
    // Both values are the defaults of a link built without options. 0xFF0000 is blue, since a
    // COLORREF keeps red in its lowest byte.
    EXPECT_TRUE(pLink->GetFrame());
    EXPECT_EQ((COLORREF)0xFF0000, pLink->GetColor());
    CMemoryCanvas canvas(300, 300);
    pLink->PaintAfter(canvas.DC(), NULL, pages.pPage1);
    EXPECT_EQ((COLORREF)0xFF0000, canvas.Pixel(100, 115));
    // The bottom of 130 is exclusive, so the frame's last row is 129. The pixel in the middle
    // stays white because only the frame is drawn.
    EXPECT_EQ((COLORREF)0xFF0000, canvas.Pixel(150, 129));
    EXPECT_EQ(RGB(255, 255, 255), canvas.Pixel(150, 115));
    Mouse mouse;
    pLink->OnLButtonDown(mouse.Down(CPoint(150, 110)));
    pLink->PaintAfter(canvas.DC(), NULL, pages.pPage1);
    EXPECT_EQ((COLORREF)0xFF8080, canvas.Pixel(100, 115));
}

// ---------------------------------------------------------------------------
// Property sheets

TEST(BoxHighlight, PropertiesChangeTheColourAndMarkTheDocument)
{
    AnnotationPages pages;
    CBoxHighlight* pBox = NewBox<CBoxHighlight>(pages, CRect(100, 100, 200, 150));
    COLORREF before = pBox->GetColor();
    COLORREF chosen = CColorPalette::GetPaletteColors()[8];
    // If the palette entry were already the box's colour, the change below would prove nothing.
    ASSERT_NE(before, chosen);

    // Cancel, and OK without a change: nothing happens.
    for (UINT nButton : { (UINT)IDCANCEL, (UINT)IDOK })
    {
        // The press must be armed before OnProperties, which does not return until the sheet is
        // closed. The count of 1 shows that exactly one sheet came up each time.
        AutoPress press(nButton);
        pBox->OnProperties();
        EXPECT_EQ(1, press.Count());
        EXPECT_EQ(before, pBox->GetColor());
        EXPECT_FALSE(pages.pDoc->IsModified());
    }
    std::string caption;
    {
        AutoPress press([&](HWND hSheet) {
            caption = afxtest::TextOf(hSheet);
            // The controls are children of the current page, not of the sheet, so the page's
            // window is fetched first.
            HWND hPage = (HWND)::SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            // FromHandlePermanent returns the MFC object already bound to the window and never
            // makes a temporary one, so the cast reaches the real palette or gets NULL.
            CColorPalette* pPalette = (CColorPalette*)CWnd::FromHandlePermanent(
                ::GetDlgItem(hPage, IDC_HIGHLIGHT_PALETTE));
            ASSERT_NE(nullptr, pPalette);
            // Button numbers run one ahead of the colour array: button 9 picks the entry at index
            // 8.
            pPalette->GetButton(9)->SendMessage(BM_CLICK);
            AutoPress::Press(hSheet, IDOK);
        });
        pBox->OnProperties();
    }
    EXPECT_EQ("Annotation Properties", caption);
    EXPECT_EQ(chosen, pBox->GetColor());
    EXPECT_TRUE(pages.pDoc->IsModified());
}

TEST(BoxHyperlink, PropertiesTakeANewLink)
{
    AnnotationPages pages;
    CBoxHyperlink* pLink =
        NewBox<CBoxHyperlink>(pages, CRect(100, 100, 200, 130), CString("http://a.b/"));
    {
        // The callback runs while OnProperties is still waiting on the sheet. It fills in both
        // fields first and presses OK last, since that closes the sheet.
        AutoPress press([&](HWND hSheet) {
            HWND hPage = (HWND)::SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            HWND hEdit = ::GetDlgItem(hPage, IDC_HYPERLINK_URL);
            ASSERT_NE(nullptr, hEdit);
            ::SetWindowTextA(hEdit, "https://c.d/e");
            ::SendMessageA(::GetDlgItem(hPage, IDC_HYPERLINK_FRAMED), BM_CLICK, 0, 0);
            AutoPress::Press(hSheet, IDOK);
        });
        pLink->OnProperties();
    }
    EXPECT_EQ("https://c.d/e", std::string(pLink->GetURL()));
    // A link starts out framed, so the single click on the check box turned the frame off.
    EXPECT_FALSE(pLink->GetFrame());
    EXPECT_TRUE(pages.pDoc->IsModified());
}

// ---------------------------------------------------------------------------
// Through the document library

TEST(Box, StoredBoxesComeBackAndACropCommitsIntoTheSavedPage)
{
    const char* path = "boxes.quire";
    const char* saved = "boxes-saved.quire";
    // The boxes cover four outcomes: a highlight with its own colour and a complete link, both
    // kept by the crop; a link without a URL; and a highlight outside the crop. 65280 is green and
    // 255 is red as COLORREF values.
    MakeAnnotatedDocument(path,
        BoxXml("CBoxHighlight", CRect(6000, 6000, 7000, 6500), { { "BKCOLOR", "65280" } }) +
        BoxXml("CBoxHyperlink", CRect(6000, 7000, 8000, 7500),
               { { "URL", "http://example.org/" }, { "FGCOLOR", "255" } }) +
        BoxXml("CBoxHyperlink", CRect(6000, 8000, 8000, 8500)) +
        BoxXml("CBoxHighlight", CRect(100, 100, 500, 500)));
    {
        OpenedDocument doc(path);
        ASSERT_EQ(0u, doc.nRestore);
        int nLinks = 0, nAttachedLinks = 0, nHighlights = 0;
        CListBehavior* pList = doc.pBase->GetBehaviors();
        for (POSITION pos = pList->GetHeadPosition(); pos != NULL;)
        {
            CBehavior* pBehavior = pList->GetNext(pos);
            if (CBoxHighlight* p = dynamic_cast<CBoxHighlight*>(pBehavior))
            {
                nHighlights++;
                EXPECT_TRUE(p->IsAttached());
                // The stored colour, not the profile's.
                EXPECT_EQ(p->GetDocRect().left == 6000 ? (COLORREF)65280 : (COLORREF)0xFFFF,
                          p->GetColor());
            }
            if (CBoxHyperlink* p = dynamic_cast<CBoxHyperlink*>(pBehavior))
            {
                nLinks++;
                if (p->IsAttached())
                {
                    nAttachedLinks++;
                    EXPECT_EQ((COLORREF)255, p->GetColor());
                    // The pressed colour follows the stored one: 0x0000FF with the top bit of each
                    // channel set is 0x8080FF.
                    EXPECT_EQ((COLORREF)0x8080FF, p->GetPressedColor());
                }
            }
        }
        EXPECT_EQ(2, nHighlights);
        // The one without a URL stays detached.
        EXPECT_EQ(2, nLinks);
        EXPECT_EQ(1, nAttachedLinks);

        // A crop of (5000, 5000)-(9000, 9000) and a selection on the
        // user's layer.
        doc.Format(100);
        CBoxCrop* pCrop = new CBoxCrop(CRect(333, 333, 600, 600), *doc.pPersonal);
        pCrop->Attach();
        // At 15 units a pixel this selection covers 6000 to 6750, inside the crop, so its absence
        // from the saved page cannot be put down to the cut.
        CBoxSelection* pSelection = new CBoxSelection(CRect(400, 400, 450, 450), doc.pPersonal);
        pSelection->Attach();
        doc.Format(100);
        // The second format has turned the crop's pixels into document units. They are read before
        // the save, which commits the crop, because the expected rectangles need its corner.
        CRect crop = pCrop->GetDocRect();
        ASSERT_EQ(0u, doc.Save(saved));

        std::unique_ptr<CQuireXMLRoot> pPage(ReadPage(saved, 1));
        ASSERT_NE(nullptr, pPage.get());
        EXPECT_TRUE(Behaviors(pPage.get(), "CBoxCrop").empty());
        EXPECT_TRUE(Behaviors(pPage.get(), "CBoxSelection").empty());
        std::vector<CQuireXMLNode*> highlights = Behaviors(pPage.get(), "CBoxHighlight");
        std::vector<CQuireXMLNode*> links = Behaviors(pPage.get(), "CBoxHyperlink");
        // The highlight at (100, 100) lay outside the crop and went.
        ASSERT_EQ(1u, highlights.size());
        EXPECT_EQ(CRect(6000 - crop.left, 6000 - crop.top, 7000 - crop.left, 6500 - crop.top),
                  StoredRect(highlights[0]));
        // The whole map is compared, so the save must neither lose the stored option nor add
        // others with default values.
        EXPECT_EQ((std::map<std::string, std::string>{ { "BKCOLOR", "65280" } }), Options(highlights[0]));
        // The link without a URL lay inside the crop, from (6000, 8000) to (8000, 8500), so it is
        // missing because it was never attached, not because it was cut away.
        ASSERT_EQ(1u, links.size());
        EXPECT_EQ((std::map<std::string, std::string>{ { "URL", "http://example.org/" },
                                                       { "FGCOLOR", "255" } }),
                  Options(links[0]));
    }
}
