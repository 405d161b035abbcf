// Text boxes and sticky notes over the engine's pages, with a real view
// window under the null driver: their size for the zoom, the note's ruled
// header, typing through the rich-edit child of the view and what ending it
// does to the document, resizing and moving within the page, printing, the
// font page, and the stored form.
#include "annotation_test_support.h"

#include <AnnPropSheet.h>
#include <AnnotationPagesRes.h>
#include <BoxText.h>

#include "afxtest.h"

#include <memory>

using afxtest::AutoPress;

namespace {

// The annotation pages shown in a view window of their own.
struct ViewedPages : AnnotationPages
{
    // The document keeps a copy of this handle in m_hView; both must name a live window as long as
    // a box can open its edit control.
    HWND hView;

    // The base has already built the document when this body runs, so the view can be handed to it
    // here. Boxes have to be made after that: their edit control becomes a child of this window.
    ViewedPages()
    {
        hView = ::CreateWindowExA(0, "STATIC", "view", WS_POPUP | WS_VISIBLE | WS_CLIPCHILDREN,
                                  0, 0, 900, 1100, NULL, NULL, NULL, NULL);
        pDoc->m_hView = hView;
    }
    ~ViewedPages()
    {
        // A box may still be open for typing, with its control a child of hView. The document lets
        // go of its contents first, because DestroyWindow would destroy the child windows while
        // the boxes still pointed at them.
        pDoc->ReleaseContents();
        ::DestroyWindow(hView);
    }
};

// A scrolling view as the viewer's: a page larger than the window.
class CPageScrollView : public CScrollView
{
public:
    // MFC declares the CScrollView constructor protected and OnDraw pure virtual, so a test needs
    // this much to create one directly.
    CPageScrollView() {}
    void OnDraw(CDC*) override {}
};

// Makes an annotation on the pages' layer and attaches it, which in a viewed document also opens a
// text box for typing. The point is in view pixels of the current zoom. Callers keep the pointer
// just to look at the annotation and do not delete it.
template <class T>
T* NewAt(AnnotationPages& pages, CPoint at)
{
    T* p = new T(at, pages.pLayer);
    p->Attach();
    return p;
}

std::string EditText(CBoxTextBase* pBox)
{
    return pBox->GetEditCtrl() != NULL ? afxtest::TextOf(pBox->GetEditCtrl()->m_hWnd) : "<none>";
}

// Appends as a user would at the end of the text: the selection is collapsed behind the last
// character, then replaced. With "Hello" in the control and "\r\nworld" typed, the existing text
// stays and the new line follows it. The assertion leaves this helper alone; the calling test runs
// on after a failure.
void Type(CBoxTextBase* pBox, const char* text)
{
    ASSERT_NE(nullptr, pBox->GetEditCtrl());
    int nLength = (int)pBox->GetEditCtrl()->SendMessage(WM_GETTEXTLENGTH);
    pBox->GetEditCtrl()->SendMessage(EM_SETSEL, nLength, nLength);
    pBox->GetEditCtrl()->SendMessage(EM_REPLACESEL, TRUE, (LPARAM)text);
}

// A device context that reports printing, over a memory canvas.
class CPrintingDC : public CDC
{
public:
    // Borrows the canvas's handle, so the canvas has to outlive this object. Setting m_bPrinting
    // makes IsPrinting() true although the drawing goes to memory, where the pixels can be
    // counted.
    explicit CPrintingDC(CDC* pCanvas)
    {
        Attach(pCanvas->GetSafeHdc());
        m_bPrinting = TRUE;
    }
    // Without the Detach, the CDC destructor would delete a handle that still belongs to the
    // canvas.
    ~CPrintingDC() override { Detach(); }
};

// The stored XML of a text annotation at a document rectangle.
std::string TextXml(const char* name, CRect rect,
                    std::vector<std::pair<const char*, std::string>> options)
{
    // The rectangle is in document units, 1440 to the inch, and is stored as position and size:
    // (1440, 2880, 4320, 3240) becomes X 1440, Y 2880, WIDTH 2880, HEIGHT 360.
    std::string xml = std::string("<BEHAVIOR>") + name + "<RECT X=\"" +
                      std::to_string(rect.left) + "\" Y=\"" + std::to_string(rect.top) +
                      "\" WIDTH=\"" + std::to_string(rect.Width()) + "\" HEIGHT=\"" +
                      std::to_string(rect.Height()) + "\"/><OPTIONS>";
    // Values go in as given, with no escaping, so a caller has to write "&amp;" for an ampersand
    // in the text.
    for (const auto& o : options)
        xml += std::string("<NAME>") + o.first + "</NAME><VALUE>" + o.second + "</VALUE>";
    return xml + "</OPTIONS></BEHAVIOR>";
}

} // namespace

// ---------------------------------------------------------------------------
// Size and font for the zoom

TEST(BoxText, NewBoxesAreSizedForTheZoom)
{
    struct Case { int zoom; bool sticky; CSize size; int height; };
    // At 100 percent a view pixel is 1/96 inch, so 12 points are 12 * 96 / 72 = 16 pixels; at 150
    // percent 24, at 200 percent 32. lfHeight is negative because it gives the character height,
    // not the cell height. The box sizes scale by the same factor: 150 * 1.5 = 225.
    const Case cases[] = { { 100, false, CSize(200, 24), -16 },
                           { 200, false, CSize(400, 48), -32 },
                           { 150, true, CSize(225, 225), -24 },
                           { 100, true, CSize(150, 150), -16 } };
    for (const Case& c : cases)
    {
        AnnotationPages pages;
        pages.ShowAt(c.zoom);
        CPoint at(40, 60);
        // The casts give both branches of the conditional one type; two unrelated derived pointers
        // would not compile.
        CBoxTextBase* pBox = c.sticky ? (CBoxTextBase*)new CBoxSticky(at, pages.pLayer)
                                      : (CBoxTextBase*)new CBoxAddText(at, pages.pLayer);
        EXPECT_EQ(CRect(at, c.size), pBox->GetRect()) << c.zoom;
        EXPECT_EQ(12, pBox->GetPointSize());
        // A new text box is in the typing state from its constructor on, a new note is not. This
        // holds here without a view window being set up for the control.
        EXPECT_EQ(!c.sticky, !!pBox->IsEditing());
        pBox->Attach();
        // Formatting works the view rectangle out again from the stored one, so the check of the
        // rectangle below shows that the size survives the way into document units and back.
        pages.pDoc->Format(1);
        EXPECT_EQ(c.height, pBox->GetLogFont().lfHeight) << c.zoom;
        EXPECT_STREQ("Arial", pBox->GetLogFont().lfFaceName);
        EXPECT_EQ(CRect(at, c.size), pBox->GetRect()) << c.zoom;
    }
}

TEST(BoxSticky, HeaderIsRuledAcrossTheNoteAndTheTextShownBelowIt)
{
    AnnotationPages pages;
    CBoxSticky* pNote = NewAt<CBoxSticky>(pages, CPoint(100, 100));
    pNote->SetBoxText("WWWW");
    pages.pDoc->Format(1);
    // Four ruled lines with a spacing of 2 make the 8 pixels.
    EXPECT_EQ(8, pNote->GetHeaderHeight());
    const COLORREF bk = pNote->GetBkColor();
    // A COLORREF holds blue in its high byte: red 255, green 255, blue 160, a pale yellow.
    EXPECT_EQ((COLORREF)0xA0FFFF, bk);

    // The note covers (100, 100, 250, 250) with right and bottom exclusive, so its frame lies on
    // columns 100 and 249. Between them are 148 pixels, and a full count means an unbroken row.
    std::unique_ptr<CMemoryCanvas> canvas = pages.Paint();
    // Spacing 2 at 96 dots per inch: four lines at 2, 4, 6 and 8 below the
    // top, background between them, the frame around.
    for (int dy : { 2, 4, 6, 8 })
        EXPECT_EQ(148, canvas->Count(CRect(101, 100 + dy, 249, 101 + dy), RGB(0, 0, 0))) << dy;
    for (int dy : { 1, 3, 5, 7 })
        EXPECT_EQ(148, canvas->Count(CRect(101, 100 + dy, 249, 101 + dy), bk)) << dy;
    EXPECT_EQ(150, canvas->Count(CRect(100, 249, 250, 250), RGB(0, 0, 0)));
    EXPECT_EQ(150, canvas->Count(CRect(100, 100, 101, 250), RGB(0, 0, 0)));
    // The text in its colour inside the text area, under the header.
    CRect text(105, 109, 249, 149);
    // The text area starts 5 pixels in from the left and one pixel below the header, at 100 + 8 +
    // 1 = 109. The exact number of black pixels depends on the font's rendering, hence a lower
    // bound; one short line must leave the lower part of the note without ink.
    EXPECT_GT(canvas->Count(text, RGB(0, 0, 0)), 20);
    EXPECT_EQ(0, canvas->Count(CRect(101, 150, 249, 249), RGB(0, 0, 0)));
}

// ---------------------------------------------------------------------------
// Typing

TEST(BoxAddText, ANewBoxOpensForTypingAndAPressOutsideTakesTheText)
{
    ViewedPages pages;
    CBoxAddText* pBox = NewAt<CBoxAddText>(pages, CPoint(100, 100));
    CRichEditCtrl* pEdit = pBox->GetEditCtrl();
    ASSERT_NE(nullptr, pEdit);
    EXPECT_EQ(pages.hView, ::GetParent(pEdit->m_hWnd));
    EXPECT_EQ(1, ::GetDlgCtrlID(pEdit->m_hWnd));
    // The mask compares the low word, where the control's own styles are, and two of the window
    // bits. Other high bits may be set without failing the test.
    EXPECT_EQ(0x50000144u, (UINT)(::GetWindowLongA(pEdit->m_hWnd, GWL_STYLE) & 0x5000FFFF));
    CRect rect;
    ::GetWindowRect(pEdit->m_hWnd, &rect);
    ::MapWindowPoints(NULL, pages.hView, (POINT*)&rect, 2);
    // The box is (100, 100, 300, 124); the control leaves 3 pixels at the left and 1 on the other
    // sides, which keeps the frame visible around it.
    EXPECT_EQ(CRect(103, 101, 299, 123), rect);
    EXPECT_EQ(BOXTEXT_EDITING, pBox->GetEventMode() & BOXTEXT_EDITING);

    // The view painted while typing: only the frame.
    {
        std::unique_ptr<CMemoryCanvas> canvas = pages.Paint();
        EXPECT_EQ(200, canvas->Count(CRect(100, 100, 300, 101), RGB(0, 0, 0)));
    }

    Type(pBox, "Hello");
    Mouse mouse;
    // While typing, the box takes a press outside itself: the press ends the typing and counts as
    // handled.
    EXPECT_TRUE(pBox->OnLButtonDown(mouse.Down(CPoint(500, 500))));
    EXPECT_EQ(nullptr, pBox->GetEditCtrl());
    EXPECT_FALSE(pBox->IsEditing());
    EXPECT_EQ(0, pBox->GetEventMode());
    EXPECT_EQ("Hello", std::string(pBox->GetBoxText()));
    EXPECT_TRUE(pages.pDoc->IsModified());
    // Not editing, a press outside is someone else's.
    EXPECT_FALSE(pBox->OnLButtonDown(mouse.Down(CPoint(500, 500))));

    // A double click reopens it with the text; closing without a change
    // leaves the document as it was, however it closes.
    for (const char* how : { "press", "escape", "capture" })
    {
        // Taking the typed text marked the document, so the flag is cleared before each round;
        // otherwise a wrong mark from closing could not be told from the earlier one.
        pages.pDoc->SetModifiedFlag(FALSE);
        EXPECT_TRUE(pBox->OnLButtonDblClk(mouse.At(WM_LBUTTONDBLCLK, CPoint(150, 110))));
        EXPECT_TRUE(pBox->IsEditing());
        EXPECT_EQ("Hello", EditText(pBox));
        if (std::string(how) == "press")
            pBox->OnLButtonDown(mouse.Down(CPoint(500, 500)));
        else if (std::string(how) == "escape")
        {
            // The helper builds the event with the message number, and the key goes into the
            // message's wParam afterwards. The point plays no part in the check.
            CCodexEvent* pKey = mouse.At(WM_KEYDOWN, CPoint(150, 110));
            pKey->m_pMessage->wParam = VK_ESCAPE;
            EXPECT_TRUE(pBox->OnKeyDown(pKey));
        }
        else
            pBox->OnCaptureChanged(NULL);
        EXPECT_EQ(nullptr, pBox->GetEditCtrl()) << how;
        EXPECT_FALSE(pages.pDoc->IsModified()) << how;
    }

    // Lines typed come back as they went in.
    pBox->OnLButtonDblClk(mouse.At(WM_LBUTTONDBLCLK, CPoint(150, 110)));
    Type(pBox, "\r\nworld");
    pBox->OnCaptureChanged(NULL);
    // A rich-edit control may hand line breaks back in another form than they were typed. The test
    // therefore looks for the second line here and keeps the whole text for the comparison below.
    CString twoLines = pBox->GetBoxText();
    EXPECT_NE(-1, twoLines.Find("world"));
    pages.pDoc->SetModifiedFlag(FALSE);
    // Opening and closing once more must yield the same characters. If the breaks changed on the
    // way through the control, the text would differ and the document would be marked as modified.
    pBox->OnLButtonDblClk(mouse.At(WM_LBUTTONDBLCLK, CPoint(150, 110)));
    pBox->OnCaptureChanged(NULL);
    EXPECT_FALSE(pages.pDoc->IsModified());
    EXPECT_EQ(std::string(twoLines), std::string(pBox->GetBoxText()));
}

TEST(BoxAddText, TheControlSitsOverTheBoxInAScrolledView)
{
    ViewedPages pages;
    CPageScrollView* pView = new CPageScrollView;   // deletes itself with its window
    ASSERT_TRUE(pView->Create(NULL, "page", WS_CHILD | WS_VISIBLE | WS_CLIPCHILDREN,
                              CRect(0, 0, 600, 500), CWnd::FromHandle(pages.hView), 1000));
    // A page of 816 x 1056 in a window of 600 x 500 leaves room to scroll in both directions, so
    // the position (30, 70) is reached and not cut back.
    pView->SetScrollSizes(MM_TEXT, CSize(816, 1056));
    pView->ScrollToPosition(CPoint(30, 70));
    ASSERT_EQ(CPoint(30, 70), pView->GetScrollPosition());
    // Set before the box is made, because the edit control is created in the window the document
    // names at that moment.
    pages.pDoc->m_hView = pView->m_hWnd;
    CBoxAddText* pBox = NewAt<CBoxAddText>(pages, CPoint(100, 100));
    ASSERT_NE(nullptr, pBox->GetEditCtrl());
    CRect rect;
    ::GetWindowRect(pBox->GetEditCtrl()->m_hWnd, &rect);
    ::MapWindowPoints(NULL, pView->m_hWnd, (POINT*)&rect, 2);
    // The unscrolled place (103, 101, 299, 123) less the scroll position: 103 - 30 = 73, 101 - 70
    // = 31, 299 - 30 = 269, 123 - 70 = 53.
    EXPECT_EQ(CRect(73, 31, 269, 53), rect);
    // The control is a child of the scrolling view, so typing ends before the document is given
    // its first window back.
    pBox->OnCaptureChanged(NULL);
    pages.pDoc->m_hView = pages.hView;
}

TEST(BoxAddText, PrintedWhileTypingItPrintsTheTextNotTheFrame)
{
    ViewedPages pages;
    CBoxAddText* pBox = NewAt<CBoxAddText>(pages, CPoint(100, 100));
    pages.pDoc->Format(1);
    ASSERT_TRUE(pBox->IsEditing());
    Type(pBox, "WWWWWW");
    // Saving takes what is typed without ending the typing.
    CQuireXMLRoot root("PAGE");
    pBox->Save(root.GetDocument());
    EXPECT_EQ("WWWWWW", std::string(pBox->GetBoxText()));
    EXPECT_NE(nullptr, pBox->GetEditCtrl());

    CMemoryCanvas canvas(400, 300);
    {
        // The inner scope ends the borrowing of the canvas's handle before its pixels are counted.
        CPrintingDC printer(canvas.DC());
        pBox->PaintAfter(&printer, NULL, pages.pPage1);
    }
    // On the screen the control shows the text and the box paints its frame. On paper there is no
    // control, so the box has to draw the text itself, and the row where the frame's top would be
    // stays empty.
    EXPECT_EQ(0, canvas.Count(CRect(100, 100, 300, 101), RGB(0, 0, 0)));
    EXPECT_GT(canvas.Count(CRect(103, 101, 299, 123), RGB(0, 0, 0)), 20);
}

TEST(BoxAddText, RemovedWhileTypingKeepsItsText)
{
    ViewedPages pages;
    CBoxAddText* pBox = NewAt<CBoxAddText>(pages, CPoint(100, 100));
    Type(pBox, "kept");
    // Removing closes the control and takes its text into the box, so the typed words outlive the
    // control that held them.
    pBox->Remove();
    EXPECT_EQ(nullptr, pBox->GetEditCtrl());
    EXPECT_EQ("kept", std::string(pBox->GetBoxText()));
    // Brought back (a redo), it opens again with the text.
    pBox->Attach();
    EXPECT_EQ("kept", EditText(pBox));
}

TEST(BoxSticky, HoveringOpensTheNoteAndAPressOnTheHeaderMovesIt)
{
    ViewedPages pages;
    CBoxSticky* pNote = NewAt<CBoxSticky>(pages, CPoint(100, 100));
    pages.pDoc->Format(1);
    // Unlike a text box, a note stays closed when attached; the pointer has to come over it first.
    EXPECT_EQ(nullptr, pNote->GetEditCtrl());
    Mouse mouse;
    // The 0 makes this a hover; the drags further down leave the argument out. Outside the note
    // the move is not handled.
    EXPECT_FALSE(pNote->OnMouseMove(mouse.Move(CPoint(400, 400), 0)));
    EXPECT_TRUE(pNote->OnMouseMove(mouse.Move(CPoint(150, 150), 0)));
    ASSERT_NE(nullptr, pNote->GetEditCtrl());
    // Setting the colour it should already have reads the old one back without changing anything.
    EXPECT_EQ((COLORREF)0xA0FFFF, pNote->SetBkColor(0xA0FFFF));   // the control's colour before
    CRect rect;
    ::GetWindowRect(pNote->GetEditCtrl()->m_hWnd, &rect);
    ::MapWindowPoints(NULL, pages.hView, (POINT*)&rect, 2);
    // Inset 5 at the left, 8 + 1 at the top to clear the header, and 1 at the right and bottom.
    EXPECT_EQ(CRect(105, 109, 249, 249), rect);
    Type(pNote, "note");

    // Hovering over the header shows the move cursor; a press there takes
    // the text, closes the note and moves it with the pointer.
    pNote->OnMouseMove(mouse.Move(CPoint(150, 106), 0));
    EXPECT_EQ(SystemCursor(IDC_SIZEALL), pages.pDoc->m_hCursor);
    EXPECT_TRUE(pNote->OnLButtonDown(mouse.Down(CPoint(150, 106))));
    EXPECT_EQ(nullptr, pNote->GetEditCtrl());
    EXPECT_EQ("note", std::string(pNote->GetBoxText()));
    // The pointer went (30, 40) from the press at (150, 106), and the note's corner moves by as
    // much, to (130, 140).
    EXPECT_TRUE(pNote->OnMouseMove(mouse.Move(CPoint(180, 146))));
    EXPECT_EQ(CRect(130, 140, 280, 290), pNote->GetRect());
    // The release ends the drag and yet reports FALSE; the cleared event mode is what shows that
    // the move is over.
    EXPECT_FALSE(pNote->OnLButtonUp(mouse.Up(CPoint(180, 146))));
    EXPECT_EQ(0, pNote->GetEventMode());
    EXPECT_FALSE(pNote->IsEditing());
}

// ---------------------------------------------------------------------------
// Resizing and moving

TEST(BoxText, DragsNeverShrinkBelowTenPixelsNorPassThePage)
{
    // The page is 816 x 1056 view pixels; each box starts at (100, 100).
    struct Case { bool sticky; CPoint press, to; CRect after; int pageLeft; };
    // In a resize the dragged edge goes to the pointer itself: pressed at 299 and dragged to 500,
    // the right edge is 500. The opposite edge stays and limits it: dragged to 20, the right edge
    // stops at 100 + 10 = 110; the top stops at 124 - 10 = 114. A press near a corner drags two
    // edges. A move keeps the size: at the far corner the note's left is 816 - 150 = 666 and its
    // top 1056 - 150 = 906.
    const Case cases[] = {
        // Text box, typing: right, top and bottom edges.
        { false, {299, 110}, {500, 110}, {100, 100, 500, 124}, 0 },
        { false, {299, 110}, {20, 110}, {100, 100, 110, 124}, 0 },
        { false, {299, 110}, {2000, 110}, {100, 100, 816, 124}, 0 },
        { false, {150, 101}, {150, 40}, {100, 40, 300, 124}, 0 },
        { false, {150, 101}, {150, 200}, {100, 114, 300, 124}, 0 },
        { false, {150, 101}, {150, -50}, {100, 0, 300, 124}, 0 },
        { false, {150, 123}, {150, 5000}, {100, 100, 300, 1056}, 0 },
        { false, {150, 123}, {150, 20}, {100, 100, 300, 110}, 0 },
        { false, {299, 101}, {600, 50}, {100, 50, 600, 124}, 0 },
        // Sticky note: its four edges, the left one held to the page too.
        { true, {249, 150}, {20, 150}, {100, 100, 110, 250}, 0 },
        { true, {249, 150}, {900, 150}, {100, 100, 816, 250}, 0 },
        { true, {101, 150}, {-300, 150}, {0, 100, 250, 250}, 0 },
        { true, {101, 150}, {-300, 150}, {50, 100, 250, 250}, 50 },
        { true, {101, 150}, {60, 150}, {60, 100, 250, 250}, 0 },
        { true, {101, 150}, {400, 150}, {240, 100, 250, 250}, 0 },
        { true, {150, 101}, {150, 400}, {100, 240, 250, 250}, 0 },
        { true, {150, 249}, {150, 3000}, {100, 100, 250, 1056}, 0 },
        // Moved past the page's corner: shifted back inside.
        { true, {150, 106}, {-200, -200}, {0, 0, 150, 150}, 0 },
        { true, {150, 106}, {1000, 1200}, {666, 906, 816, 1056}, 0 },
    };
    for (const Case& c : cases)
    {
        // Fresh pages for each row, so that every drag starts from the same rectangle and an
        // unmarked layout of the page.
        ViewedPages pages;
        CBoxTextBase* pBox = c.sticky ? (CBoxTextBase*)NewAt<CBoxSticky>(pages, CPoint(100, 100))
                                      : (CBoxTextBase*)NewAt<CBoxAddText>(pages, CPoint(100, 100));
        pages.pDoc->Format(1);
        // The left limit is the page's own edge, not 0: with the page starting at 50, a drag to
        // -300 stops at 50.
        if (c.pageLeft != 0)   // a page shown with a margin
            pages.pPage1->SetBoundingBox(CRect(c.pageLeft, 0, 816, 1056));
        Mouse mouse;
        ASSERT_TRUE(pBox->OnLButtonDown(mouse.Down(c.press))) << c.press.x << "," << c.press.y;
        EXPECT_TRUE(pBox->OnMouseMove(mouse.Move(c.to))) << c.press.x << "," << c.press.y;
        EXPECT_EQ(c.after, pBox->GetRect()) << c.press.x << "," << c.press.y << " to "
                                            << c.to.x << "," << c.to.y;
        EXPECT_TRUE(pages.pDoc->IsModified());
        pBox->OnLButtonUp(mouse.Up(c.to));
        // The text box was open before the press, and resizing by its edge must not end the
        // typing. The note was closed, so it has no control to look at.
        if (!c.sticky)
        {
            // The control follows the box.
            ASSERT_NE(nullptr, pBox->GetEditCtrl());
            CRect rect;
            ::GetWindowRect(pBox->GetEditCtrl()->m_hWnd, &rect);
            ::MapWindowPoints(NULL, pages.hView, (POINT*)&rect, 2);
            // The insets stay the same at each size; a box shrunk to (100, 100, 110, 124) has its
            // control from 103 to 109.
            EXPECT_EQ(CRect(c.after.left + 3, c.after.top + 1, c.after.right - 1, c.after.bottom - 1), rect);
        }
    }
}

TEST(BoxAddText, NotTypingADragInsideMovesTheBox)
{
    ViewedPages pages;
    CBoxAddText* pBox = NewAt<CBoxAddText>(pages, CPoint(100, 100));
    // Ends the typing a new box starts with; after that, a press inside the box means a move.
    pBox->OnCaptureChanged(NULL);
    Mouse mouse;
    EXPECT_TRUE(pBox->OnMouseMove(mouse.Move(CPoint(150, 110), 0)));
    EXPECT_EQ(SystemCursor(IDC_SIZEALL), pages.pDoc->m_hCursor);
    EXPECT_FALSE(pages.pDoc->m_status.back().empty());
    EXPECT_TRUE(pBox->OnLButtonDown(mouse.Down(CPoint(150, 110))));
    EXPECT_EQ(BOXTEXT_MOVE, pBox->GetEventMode());
    pBox->OnMouseMove(mouse.Move(CPoint(170, 140)));
    // The second move is measured from the press, not added to the first: (160, 150) less (150,
    // 110) is (10, 40), so the box ends at (110, 140) with no trace of the detour.
    pBox->OnMouseMove(mouse.Move(CPoint(160, 150)));
    EXPECT_EQ(CRect(110, 140, 310, 164), pBox->GetRect());
    pBox->OnLButtonUp(mouse.Up(CPoint(160, 150)));
    pages.pDoc->Format(1);
    // At 100 percent a pixel is 1440 / 96 = 15 document units: 110 * 15 = 1650 and 164 * 15 =
    // 2460.
    EXPECT_EQ(CRect(1650, 2100, 4650, 2460), pBox->GetDocRect());
}

// ---------------------------------------------------------------------------
// Font page

TEST(BoxAddText, AnotherSizeOnTheFontPageGrowsTheBox)
{
    ViewedPages pages;
    CBoxAddText* pBox = NewAt<CBoxAddText>(pages, CPoint(100, 100));
    pBox->OnCaptureChanged(NULL);
    pages.pDoc->SetModifiedFlag(FALSE);
    int nShownSize = 0;
    {
        // OnProperties runs a modal sheet and returns after it closes, so the handler has to be in
        // place beforehand. It works on the sheet from inside and leaves the size it found in
        // nShownSize.
        AutoPress press([&](HWND hSheet) {
            HWND hPage = (HWND)::SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
            HWND hSize = ::GetDlgItem(hPage, IDC_FONT_SIZE);
            char text[16] = "";
            ::GetWindowTextA(hSize, text, sizeof(text));
            nShownSize = atoi(text);
            // The exact search avoids entries that merely begin with "24". CB_SETCURSEL sends no
            // notification to the parent, so the page is sent CBN_SELCHANGE by hand, as it would
            // be after a user's choice.
            int nIndex = (int)::SendMessageA(hSize, CB_FINDSTRINGEXACT, (WPARAM)-1, (LPARAM)"24");
            ::SendMessageA(hSize, CB_SETCURSEL, nIndex, 0);
            ::SendMessageA(hPage, WM_COMMAND, MAKEWPARAM(IDC_FONT_SIZE, CBN_SELCHANGE), (LPARAM)hSize);
            AutoPress::Press(hSheet, IDOK);
        });
        pBox->OnProperties();
    }
    EXPECT_EQ(12, nShownSize);
    EXPECT_EQ(24, pBox->GetPointSize());
    EXPECT_EQ(-32, pBox->GetLogFont().lfHeight);
    // From 12 to 24 points the box grows by the same factor of 2, from 200 x 24 to 400 x 48, and
    // its top left corner stays.
    EXPECT_EQ(CRect(100, 100, 500, 148), pBox->GetRect());
    EXPECT_TRUE(pages.pDoc->IsModified());
    // The new size is the stored one too.
    pages.pDoc->Format(1);
    EXPECT_EQ(CRect(100, 100, 500, 148), pBox->GetRect());
}

// ---------------------------------------------------------------------------
// Stored form

TEST(BoxText, StoredOptionsAreWrittenAndMissingOnesTakeTheDefaults)
{
    AnnotationPages pages;
    // Colours are stored as decimal COLORREF values: 255 is pure red, 65280 (0xFF00) pure green.
    // STRIKEOUT is left out on purpose, to show its default.
    CBoxSticky* pNote = Restored<CBoxSticky>(pages, TextXml("CBoxSticky", CRect(1440, 1440, 2880, 2880),
        { { "FACENAME", "Liberation Serif" }, { "UNDERLINE", "1" }, { "BKCOLOR", "255" },
          { "FGCOLOR", "65280" }, { "POINTSIZE", "20" }, { "TEXT", "a note" } }));
    EXPECT_FALSE(pNote->IsEditing());
    EXPECT_EQ(CRect(96, 96, 192, 192), pNote->GetRect());
    EXPECT_STREQ("Liberation Serif", pNote->GetLogFont().lfFaceName);
    EXPECT_EQ(1, pNote->GetLogFont().lfUnderline);
    EXPECT_EQ(0, pNote->GetLogFont().lfStrikeOut);
    EXPECT_EQ((COLORREF)255, pNote->GetBkColor());
    EXPECT_EQ((COLORREF)65280, pNote->GetTextColor());
    EXPECT_EQ(20, pNote->GetPointSize());
    EXPECT_EQ("a note", std::string(pNote->GetBoxText()));

    // Nothing but the text: the profile's defaults.
    CBoxAddText* pBox = Restored<CBoxAddText>(pages, TextXml("CBoxAddText", CRect(0, 0, 2880, 720),
        { { "TEXT", "plain" }, { "POINTSIZE", "-4" } }));
    // A restored text box stays closed, unlike a newly made one.
    EXPECT_FALSE(pBox->IsEditing());
    EXPECT_EQ(nullptr, pBox->GetEditCtrl());
    EXPECT_STREQ("Arial", pBox->GetLogFont().lfFaceName);
    // The stored size of -4 is no usable one and gives way to the default of 12.
    EXPECT_EQ(12, pBox->GetPointSize());
    EXPECT_EQ((COLORREF)0, pBox->GetTextColor());

    // Whole maps are compared, so an extra option fails as much as a missing one. Defaults are
    // written out too, and BKCOLOR is stored for the note but not for the text box.
    std::map<std::string, std::string> expected[] = {
        { { "FACENAME", "Liberation Serif" }, { "STYLENAME", "Regular" }, { "UNDERLINE", "1" },
          { "STRIKEOUT", "0" }, { "BKCOLOR", "255" }, { "FGCOLOR", "65280" }, { "POINTSIZE", "20" },
          { "TEXT", "a note" } },
        { { "FACENAME", "Arial" }, { "STYLENAME", "Regular" }, { "UNDERLINE", "0" },
          { "STRIKEOUT", "0" }, { "FGCOLOR", "0" }, { "POINTSIZE", "12" }, { "TEXT", "plain" } },
    };
    CBoxTextBase* boxes[] = { pNote, pBox };
    const char* names[] = { "CBoxSticky", "CBoxAddText" };
    for (int i = 0; i < 2; i++)
    {
        // Each box is saved into a root of its own, so exactly one behaviour can be found there.
        CQuireXMLRoot root("PAGE");
        boxes[i]->Save(root.GetDocument());
        std::vector<CQuireXMLNode*> stored = Behaviors(&root, names[i]);
        ASSERT_EQ(1u, stored.size());
        EXPECT_EQ(expected[i], Options(stored[0])) << names[i];
    }
}

TEST(BoxText, StoredNotesComeBackFromADocumentAndAreWrittenAsTheyWere)
{
    const char* path = "boxtext.quire";
    const char* saved = "boxtext-saved.quire";
    // The file holds the escaped form; the box must show a plain ampersand.
    MakeAnnotatedDocument(path,
        TextXml("CBoxAddText", CRect(1440, 2880, 4320, 3240),
                { { "FACENAME", "Arial" }, { "POINTSIZE", "14" }, { "TEXT", "first &amp; last" } }));
    {
        // The inner scope closes the document before the saved file is read back.
        OpenedDocument doc(path);
        ASSERT_EQ(0u, doc.nRestore);
        CBoxAddText* pBox = FirstOf<CBoxAddText>(doc.pBase);
        ASSERT_NE(nullptr, pBox);
        EXPECT_TRUE(pBox->IsAttached());
        doc.Format(200);
        // At 200 percent a pixel is 7.5 document units: 1440 / 7.5 = 192 and 3240 / 7.5 = 432. The
        // font height is 14 * 192 / 72 = 37.3, cut to 37.
        EXPECT_EQ(CRect(192, 384, 576, 432), pBox->GetRect());
        EXPECT_EQ(-37, pBox->GetLogFont().lfHeight);
        EXPECT_EQ("first & last", std::string(pBox->GetBoxText()));
        CPoint at(480, 480);
        // Added at one zoom and saved after formatting at another, next to the restored box, so
        // the file has to hold both.
        CBoxSticky* pNote = new CBoxSticky(at, doc.pPersonal);
        pNote->Attach();
        doc.Format(100);
        ASSERT_EQ(0u, doc.Save(saved));
    }
    std::unique_ptr<CQuireXMLRoot> pPage(ReadPage(saved, 1));
    ASSERT_NE(nullptr, pPage.get());
    std::vector<CQuireXMLNode*> boxes = Behaviors(pPage.get(), "CBoxAddText");
    std::vector<CQuireXMLNode*> notes = Behaviors(pPage.get(), "CBoxSticky");
    ASSERT_EQ(1u, boxes.size());
    ASSERT_EQ(1u, notes.size());
    // Read back through the parser, the text has its single ampersand again; escaping it twice on
    // saving would show up here as "&amp;".
    EXPECT_EQ("first & last", Options(boxes[0])["TEXT"]);
    EXPECT_EQ("14", Options(boxes[0])["POINTSIZE"]);
    EXPECT_EQ("10551295", Options(notes[0])["BKCOLOR"]);   // 0xA0FFFF
}
