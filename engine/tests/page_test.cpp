// The root, pages and the leaf base: what the root shows, the sheet, the
// thumbnail, the page's mouse capture, leaf events, commit and marks.
#include "engine_test_support.h"

#include <DIB.h>
#include <stdio.h>

namespace {

// A listener with an area, recording what reaches its event entry.
class CAreaListener : public CContextListener
{
public:
    CAreaListener(const char* tag, CIDEGINodePage* pPage, const CRect& area)
        : m_tag(tag), m_pPage(pPage), m_area(area)
    {
        // Sets the attached state by hand, since these tests construct the listener directly and
        // do not add it to a layer.
        m_bAttached = TRUE;
    }
    BOOL EventBefore(CCodexEvent* pEvent) override
    {
        MSG* pMsg = pEvent->m_pMessage;
        char entry[64];
        // Builds an entry such as O.0215.0: the tag, the message in four hex digits and wParam in
        // decimal. 0200 is WM_MOUSEMOVE and 0215 is WM_CAPTURECHANGED, so the expected strings
        // show which message the listener got, not just that it got one.
        sprintf(entry, "%s.%04X.%u", m_tag, pMsg->message, (unsigned)pMsg->wParam);
        HookLog().push_back(entry);
        return CContextListener::EventBefore(pEvent);
    }
    BOOL OnMouseMove(CCodexEvent*) override { return m_bClaimMoves; }
    BOOL IsInside(CPoint point, UINT) override { return m_area.PtInRect(point); }
    CIDEGINodePage* GetParentPage() override { return m_pPage; }
    void Capture() { SetCapture(); }

    const char* m_tag;
    CIDEGINodePage* m_pPage;
    CRect m_area;
    BOOL m_bClaimMoves = FALSE;
};

// A leaf that logs what its handlers and content slots are asked.
class CLoggingLeaf : public CHandlerLogger<CIDEGLeaf>
{
public:
    CLoggingLeaf()
    {
        SetName("LEAF");
        m_prefix = "leaf.";
    }
    void PaintNodeContent(CDC*, CGraphicsContext*) override { Log("PaintNodeContent"); }
    int CommitNodeContent(CGraphicsContext*) override { return m_nContentResult; }
    int m_nContentResult = 0;
};

class CPrintingDC : public CDC
{
public:
    // Makes a memory context pass for a printer, so that code which asks m_bPrinting takes its
    // printing path while the pixels can still be read back.
    CPrintingDC() { m_bPrinting = TRUE; }
};

// A 24-bit memory context of the given size, filled with a colour.
struct MemoryDC
{
    CDC dc;
    CBitmap bitmap;
    CBitmap* pOld;
    // pInto must not hold a device context yet, because one is created in it here. It must also
    // outlive this object, so callers declare the CDC first.
    MemoryDC(CDC* pInto, int cx, int cy, COLORREF fill)
    {
        CDC screen;
        screen.Attach(::GetDC(NULL));
        pInto->CreateCompatibleDC(&screen);
        // The bitmap is made compatible with the screen, not with pInto: a fresh memory context
        // holds a one-pixel monochrome bitmap, and a bitmap compatible with that would have no
        // colours.
        bitmap.CreateCompatibleBitmap(&screen, cx, cy);
        pOld = pInto->SelectObject(&bitmap);
        pInto->FillSolidRect(0, 0, cx, cy, fill);
        ::ReleaseDC(NULL, screen.Detach());
        m_pDC = pInto;
    }
    // Runs before the bitmap member is destroyed. GDI does not delete a bitmap that is still
    // selected into a context, so the old one has to go back first.
    ~MemoryDC() { m_pDC->SelectObject(pOld); }
    CDC* m_pDC;
};


// A 2 x 3 bitmap whose pixel (x, y) from the top-left is 10 * (y + 1) + x.
CDIB* NumberedBitmap()
{
    // The rows read 10 11, 20 21 and 30 31 from the top, so each value names its source pixel and
    // shows where a turn or flip has moved it. GetLine counts from the bottom, hence 2 - y, and
    // just the first of the three bytes of a pixel carries the number.
    CDIB* pDIB = new CDIB(2, 3, 24);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
            ((BYTE*)pDIB->GetLine(2 - y))[x * 3] = (BYTE)(10 * (y + 1) + x);
    return pDIB;
}

int PixelOf(CDIB* pDIB, int x, int y)
{
    return ((BYTE*)pDIB->GetLine(pDIB->GetHeight() - 1 - y))[x * 3];
}

TEST(Root, PagesAreFoundByNumberAndTheLastByTheDocumentsCount)
{
    TestTree tree;
    EXPECT_EQ(tree.pRoot->GetPage(1), tree.pPage1);
    EXPECT_EQ(tree.pRoot->GetPage(3), nullptr);
    EXPECT_EQ(tree.pRoot->GetFirstPage(), tree.pPage1);
    EXPECT_EQ(tree.pRoot->GetLastPage(), tree.pPage2);
    EXPECT_EQ(tree.pWords[4]->GetParentPage(), tree.pPage2);
    EXPECT_EQ(tree.pWords[4]->GetParentPageNumber(), 2u);
    EXPECT_EQ(tree.pWords[4]->GetRoot(), tree.pRoot);
    EXPECT_EQ(tree.pWords[4]->GetDocument(), tree.pDoc);
    // A root with no document must answer these queries with null instead of following a missing
    // pointer.
    CIDEGINodeRoot alone;
    EXPECT_EQ(alone.GetLastPage(), nullptr);
    EXPECT_EQ(alone.GetDocument(), nullptr);
}

TEST(Root, EachPageIsLaidOutFromItsOwnTopLeft)
{
    TestTree tree;
    tree.Format();
    // Page 2 also starts at (0, 0), not below page 1. The 816 x 1056 pixels are 8.5 x 11 inches at
    // 96 per inch.
    EXPECT_EQ(tree.pPage2->GetBoundingBox(), CRect(0, 0, 816, 1056));
    EXPECT_EQ(tree.pWords[4]->GetBoundingBox().TopLeft(), CPoint(96, 96));
}

TEST(Root, OnlyTheCurrentPageIsPaintedHitAndSentEvents)
{
    TestTree tree;
    tree.Format();
    CRecorder one("P1"), two("P2");
    tree.pPage1->AddObserver(&one);
    tree.pPage2->AddObserver(&two);
    CDC dc;
    MemoryDC memory(&dc, 900, 1100, RGB(128, 128, 128));
    CGraphicsContext context;
    CRect all(0, 0, 900, 1100);
    // Both pages have a word at this point, because they share the same origin. The node found
    // therefore depends on the document's current page alone.
    CPoint word(100, 100);
    MSG msg;
    for (UINT nPage : {1u, 2u})
    {
        tree.pDoc->m_nPage = nPage;
        HookLog().clear();
        tree.pRoot->Paint(all, all, &dc, &context);
        tree.pRoot->Event(EventAt(msg, word, WM_LBUTTONDOWN, 0));
        EXPECT_EQ(Joined(HookLog()), nPage == 1 ? "P1.PaintBefore P1.PaintAfter P1.EventBefore P1.EventAfter"
                                                : "P2.PaintBefore P2.PaintAfter P2.EventBefore P2.EventAfter");
        EXPECT_EQ(tree.pRoot->FindNode(&word, 0), nPage == 1 ? tree.pWords[0] : tree.pWords[4]);
    }
    // The document now names a page that does not exist, and the hit test must find nothing rather
    // than fall back to another page.
    tree.pDoc->m_nPage = 3;
    EXPECT_EQ(tree.pRoot->FindNode(&word, 0), nullptr);
    HookLog().clear();
}

TEST(Page, TheSheetIsWhiteWithAnEdgeAndAShadowExceptWhenPrinting)
{
    TestTree tree;
    CGraphicsContext context;
    context.m_resolution = CSize(96, 96);
    // A quarter of the full 816 x 1056 pixels in each direction.
    context.m_zoom = CSize(25, 25);   // the sheet: 204 x 264 pixels
    tree.pRoot->Format(&context, TRUE);
    CRect sheet = tree.pPage1->GetBoundingBox();
    ASSERT_EQ(sheet, CRect(0, 0, 204, 264));
    CRect all(0, 0, 300, 300);
    for (BOOL bPrinting : {FALSE, TRUE})
    {
        CPrintingDC printer;
        CDC screen;
        CDC* pDC = bPrinting ? (CDC*)&printer : &screen;
        // Declared after both contexts, so it is destroyed first and can still put the old bitmap
        // back into a living context.
        MemoryDC memory(pDC, 300, 300, RGB(128, 128, 128));
        tree.pPage1->Paint(all, all, pDC, &context);
        EXPECT_EQ(pDC->GetPixel(100, 100), RGB(255, 255, 255));
        // When printing, neither edge nor shadow is drawn, so those pixels keep the grey the
        // bitmap was filled with.
        COLORREF edge = bPrinting ? RGB(128, 128, 128) : RGB(0, 0, 0);
        // The right and bottom of a CRect are exclusive: row 264 is the first one below the white
        // sheet, and the edge is drawn there. The shadow is probed two pixels further out, at 266.
        EXPECT_EQ(pDC->GetPixel(100, sheet.bottom), edge);        // bottom edge
        EXPECT_EQ(pDC->GetPixel(sheet.right, 100), edge);         // right edge
        EXPECT_EQ(pDC->GetPixel(100, sheet.bottom + 2), edge);    // shadow
        EXPECT_EQ(pDC->GetPixel(sheet.right + 2, 100), edge);
        EXPECT_EQ(pDC->GetPixel(250, 100), RGB(128, 128, 128));   // beyond
    }
}

TEST(Page, TheThumbnailIsTurnedAndAdjustedOncePerFetch)
{
    // The codes follow a pattern: the remainder by 4 counts quarter turns to the right, and 4 or
    // more adds a left-right flip after the turn. Code 3 brings the top-right 11 to the top-left.
    // Code 7 does the same turn, giving the rows 11 21 31 and 10 20 30, and its flip then puts 31
    // there. Odd codes swap the sides, so the width becomes 3.
    struct { int code; int width; int probeX, probeY, expected; } cases[] = {
        {0, 2, 1, 2, 31},
        {1, 3, 0, 0, 30},   // a quarter turn right: the bottom-left comes top-left
        {2, 2, 0, 0, 31},
        {3, 3, 0, 0, 11},
        {4, 2, 0, 0, 11},
        {5, 3, 1, 0, 20},   // turned right, then flipped: transposed
        {6, 2, 0, 0, 30},
        {7, 3, 0, 0, 31},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.code);
        CIDEGINodePage page("PAGE", NULL);
        page.SetThumbnail(NumberedBitmap());
        CGraphicsContext context;
        context.m_nOrientation = c.code;
        page.Format(&context, TRUE);
        EXPECT_EQ(page.GetThumbnail()->GetWidth(), c.width);
        EXPECT_EQ(PixelOf(page.GetThumbnail(), c.probeX, c.probeY), c.expected);
        // A forced format of the clean page leaves the thumbnail alone; the
        // page adaptor fetches a fresh one when the page is dirty.
        page.Format(&context, TRUE);
        // A second adjustment would show here: code 1 would turn the width back to 2, and code 2
        // would bring 10 back to the top-left.
        EXPECT_EQ(page.GetThumbnail()->GetWidth(), c.width);
        EXPECT_EQ(PixelOf(page.GetThumbnail(), c.probeX, c.probeY), c.expected);
    }
    CIDEGINodePage page("PAGE", NULL);
    page.SetThumbnail(NumberedBitmap());
    CGraphicsContext context;
    context.PushOp(GOP_BRIGHTNESS, 50);
    page.Format(&context, TRUE);
    // The pixel started at 10. The test asks just for a brighter value and leaves the exact gain
    // open.
    EXPECT_GT(PixelOf(page.GetThumbnail(), 0, 0), 10);
}

TEST(PageCapture, TheOwnerSeesEventsFirstAndLetsGoWhenTheMouseLeaves)
{
    struct
    {
        int mode; WPARAM wParam; CPoint point; const char* expected;
    } cases[] = {
        // Outside, no button: the owner is told first, then the words see it.
        {0, 0, CPoint(500, 500), "O.0215.0"},
        // Inside: the owner sees the move itself.
        {0, 0, CPoint(100, 100), "O.0200.0"},
        // Button held: the owner keeps it.
        {0, MK_LBUTTON, CPoint(500, 500), "O.0200.1"},
        // A persistent capture: the owner keeps it.
        {0x80, 0, CPoint(500, 500), "O.0200.0"},
    };
    for (auto& c : cases)
    {
        TestTree tree;
        tree.Format();
        // The area holds (100, 100) but not (500, 500), which is what makes a case inside or
        // outside.
        CAreaListener owner("O", tree.pPage1, CRect(90, 90, 200, 120));
        owner.SetEventMode(c.mode);
        tree.pPage1->SetCaptureOwner(&owner);
        MSG msg;
        CPoint point = c.point;
        HookLog().clear();
        tree.pPage1->Event(EventAt(msg, point, WM_MOUSEMOVE, c.wParam));
        EXPECT_EQ(Joined(HookLog()), c.expected) << c.point.x << " " << c.mode;
        // A capture change releases the capture of the owner.
        BOOL bReleased = std::string(c.expected).find("0215") != std::string::npos;
        // The capture ends just in the first case, where the pointer is outside, no button is down
        // and the mode lacks 0x80. Any one of these being different keeps the owner.
        EXPECT_EQ(tree.pPage1->GetCaptureOwner(), bReleased ? nullptr : &owner);
        tree.pPage1->SetCaptureOwner(NULL);
    }
    HookLog().clear();
}

TEST(PageCapture, HandoverNotifiesTheOldOwnerUnlessItsCaptureIsPersistent)
{
    for (int nMode : {0, 0x80})
    {
        TestTree tree;
        CAreaListener first("A", tree.pPage1, CRect(0, 0, 10, 10));
        CAreaListener second("B", tree.pPage1, CRect(0, 0, 10, 10));
        first.Capture();
        // The extra bit is set after the capture so that a reset can be seen: mode 1 must drop to
        // 0, while 0x81 must survive the handover unchanged.
        first.SetEventMode(nMode | 1);
        HookLog().clear();
        second.Capture();
        EXPECT_EQ(Joined(HookLog()), nMode ? "" : "A.0215.0");
        // The capture passes to the second listener in both modes. Persistence spares the first
        // one the message and the reset, but does not block the handover.
        EXPECT_EQ(tree.pPage1->GetCaptureOwner(), &second);
        EXPECT_EQ(first.GetEventMode(), nMode ? (nMode | 1) : 0);
    }
    // An owner that goes leaves the page without one.
    TestTree tree;
    CAreaListener* pOwner = new CAreaListener("C", tree.pPage1, CRect());
    pOwner->Capture();
    delete pOwner;
    EXPECT_EQ(tree.pPage1->GetCaptureOwner(), nullptr);
    HookLog().clear();
}

TEST(Leaf, EventsAreDispatchedToTheHandlerOfTheirMessage)
{
    CLoggingLeaf leaf;
    CRecorder owner("owner"), active("A");
    // The owner logs inside the active behaviour, so the expected order is nested: A, owner, the
    // leaf's handler, owner, A.
    leaf.SetOwner(&owner);
    leaf.InsertActive(&active, TRUE);
    // An empty handler name stands for a message the leaf has no handler for. The observers still
    // see it, but Event returns FALSE.
    for (auto& c : g_handlerCases)
    {
        MSG msg;
        CPoint point(0, 0);
        HookLog().clear();
        BOOL bResult = leaf.Event(EventAt(msg, point, c.message, 0));
        // The active behaviour sees the event once, around the leaf's work.
        std::string expected = std::string("A.EventBefore owner.EventBefore ") +
                               (*c.handler ? "leaf." + std::string(c.handler) + " " : "") +
                               "owner.EventAfter A.EventAfter";
        EXPECT_EQ(Joined(HookLog()), expected);
        EXPECT_EQ(bResult, *c.handler != '\0');
    }
    // A claim by the active behaviour: the leaf does nothing of its own.
    active.ClaimAt("EventBefore");
    MSG msg;
    CPoint point(0, 0);
    HookLog().clear();
    EXPECT_TRUE(leaf.Event(EventAt(msg, point, WM_KEYDOWN, 0)));
    // The claim skips the owner and the leaf's handler, yet the claiming behaviour still gets its
    // EventAfter.
    EXPECT_EQ(Joined(HookLog()), "A.EventBefore A.EventAfter");
    HookLog().clear();
}

TEST(Leaf, ALeafWithoutContentFormatsToNothingAndIsNotPainted)
{
    CLoggingLeaf leaf;
    leaf.SetDocumentRect(CRect(1440, 1440, 2880, 2880));
    CGraphicsContext context;
    context.m_resolution = CSize(96, 96);
    leaf.Format(&context, TRUE);
    // The box collapses onto its own top-left corner: 1440 document units are one inch, or 96
    // pixels here.
    EXPECT_EQ(leaf.GetBoundingBox(), CRect(96, 96, 96, 96));
    CDC dc;
    MemoryDC memory(&dc, 10, 10, 0);
    // The area to paint covers the leaf's corner, so an empty log means the leaf was skipped for
    // having no extent, not for lying outside the area.
    CRect all(0, 0, 1000, 1000);
    HookLog().clear();
    leaf.Paint(all, all, &dc, &context);
    EXPECT_TRUE(HookLog().empty());
}

TEST(Leaf, CommitAsksForDeletionWhenTheContentDoesOrTheLeafWasCutAway)
{
    // The leaf spans 1440 to 2880 both ways. A crop starting at 5000 misses it, which asks for
    // deletion (1) even though the content returned 0. A crop ending at 2000 leaves the strip from
    // 1440 to 2000, so the leaf stays.
    struct { int content; CRect crop; int expected; } cases[] = {
        {0, CRect(0, 0, 10000, 10000), 0},
        {1, CRect(0, 0, 10000, 10000), 1},
        {0, CRect(5000, 5000, 6000, 6000), 1},   // cropped away entirely
        {0, CRect(0, 0, 2000, 10000), 0},         // cut, something left
    };
    for (auto& c : cases)
    {
        CLoggingLeaf leaf;
        leaf.m_nContentResult = c.content;
        leaf.SetDocumentRect(CRect(1440, 1440, 2880, 2880));
        CGraphicsContext context;
        context.m_bCrop = TRUE;
        context.m_rectCrop = c.crop;
        EXPECT_EQ(leaf.Commit(&context), c.expected) << c.crop.left;
    }
}

TEST(LeafMarks, ACopyHasNoMarksAndADeletedLeafUnsetsItsMarks)
{
    CIDEGLeafText* pLeaf = new CIDEGLeafText("WORD", "abc", NULL);
    // Constructing the mark enters it in the leaf's list, and deleting it takes it out again.
    CMark* pMark = new CMark(pLeaf, 1);
    ASSERT_EQ(pLeaf->GetMarks()->GetCount(), 1);
    CIDEGLeafText* pCopy = new CIDEGLeafText(*pLeaf);
    EXPECT_EQ(pCopy->GetMarks()->GetCount(), 0);
    delete pMark;   // the copy must not keep it
    EXPECT_EQ(pLeaf->GetMarks()->GetCount(), 0);
    EXPECT_EQ(pCopy->GetMarks()->GetCount(), 0);
    CMark* pOther = new CMark(pLeaf, 2);
    // The leaf goes before its mark here. It must unset the mark, or the mark's destructor would
    // reach into a freed leaf.
    delete pLeaf;
    EXPECT_FALSE(pOther->IsSet());
    delete pOther;   // nothing of the leaf is touched
    delete pCopy;
}

TEST(LeafMarks, AJoinMovesTheMarksWithTheText)
{
    for (int nFront : {0, 1})
    {
        CIDEGINode line("LINE", NULL);
        CIDEGLeafText* pThis = TestTree::Word(&line, "cd", CRect(100, 0, 200, 10));
        CIDEGLeafText* pOther = TestTree::Word(&line, "ab", CRect(0, 0, 100, 10));
        // Each mark sits at offset 1, before the d of cd and before the b of ab.
        CMark own(pThis, 1), theirs(pOther, 1);
        EXPECT_EQ(pThis->Join(pOther, nFront), 0);
        EXPECT_STREQ(pThis->GetText(), nFront ? "abcd" : "cdab");
        EXPECT_EQ(own.GetNode(), pThis);
        EXPECT_EQ(theirs.GetNode(), pThis);
        // The marks still point at the same characters (d, b).
        EXPECT_EQ(own.GetOffset(), nFront ? 3 : 1);
        EXPECT_EQ(theirs.GetOffset(), nFront ? 1 : 3);
        ASSERT_EQ(pThis->GetMarks()->GetCount(), 2);
        // The joined list must stay sorted by offset, whichever text came first.
        EXPECT_LE(pThis->GetMarks()->GetHead()->GetOffset(), pThis->GetMarks()->GetTail()->GetOffset());
    }
}

} // namespace
