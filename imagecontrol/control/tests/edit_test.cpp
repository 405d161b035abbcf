// Edit commands, the clipboard (CF_DIB) and the control's copy buffer,
// files dropped on the control, and the notifications it posts.
#include "host.h"

#include <gtest/gtest.h>
#include <shellapi.h>
#include <shlobj.h>

#include <algorithm>
#include <stdexcept>
#include <thread>

namespace {

// Drives the hosted control through window messages and its COM interface, then reads the outcome
// from the page's records, the clipboard or the notifications the host collected. A test builds a
// page with AddImage or Gems, sends a command and checks Objects, ClipboardDIB or Take. The page
// counts as a record, so one object gives two. At the fixture's zoom a pixel is 250 page units,
// which puts a 50000 by 37500 page at pixels (100, 75) to (300, 225). The clipboard outlives a
// test, so tests that need a known start set or empty it first.
typedef ControlFixture Fixture;

// The clipboard's CF_DIB as a copy of our own, or null.
HGLOBAL ClipboardDIB()
{
    HGLOBAL copy = nullptr;
    if (!OpenClipboard(nullptr)) return nullptr;
    // This handle belongs to the clipboard: it must not be freed and is not to be used after
    // CloseClipboard, hence the copy made while the clipboard is still open. The caller frees the
    // copy.
    HGLOBAL h = GetClipboardData(CF_DIB);
    if (h) {
        SIZE_T n = GlobalSize(h);
        copy = GlobalAlloc(GMEM_MOVEABLE, n);
        memcpy(GlobalLock(copy), GlobalLock(h), n);
        GlobalUnlock(copy);
        GlobalUnlock(h);
    }
    CloseClipboard();
    return copy;
}

// SetClipboardData passes the block to the system, so callers must not free it afterwards;
// EmptyClipboard releases whatever an earlier call left there. ASSERT_TRUE compiles only in a
// function returning void, and its failure leaves this helper, not the calling test.
void PutOnClipboard(HGLOBAL block)
{
    ASSERT_TRUE(OpenClipboard(nullptr));
    EmptyClipboard();
    SetClipboardData(CF_DIB, block);
    CloseClipboard();
}

void EmptyTheClipboard()
{
    if (OpenClipboard(nullptr)) {
        EmptyClipboard();
        CloseClipboard();
    }
}

// Builds the block a WM_DROPFILES message carries: a DROPFILES header, then the file names, each
// ended by a null and the list by one more. The receiver of the message has to free it.
HDROP MakeDrop(POINT at, const char* file)
{
    size_t n = strlen(file);
    // The two extra bytes are the name's terminator and the null that ends the list. Only the
    // first is copied below; the second is there because GHND zero-fills. A name of 17 characters
    // takes 19 bytes after the header.
    HGLOBAL h = GlobalAlloc(GHND, sizeof(DROPFILES) + n + 2);
    DROPFILES* d = static_cast<DROPFILES*>(GlobalLock(h));
    d->pFiles = sizeof(DROPFILES);
    d->pt = at;
    // The point is in client coordinates of the window that gets the message, and the names are
    // single-byte text.
    d->fNC = FALSE;
    d->fWide = FALSE;
    memcpy(reinterpret_cast<char*>(d + 1), file, n + 1);
    GlobalUnlock(h);
    return HDROP(h);
}

} // namespace

TEST(Clipboard, CopiedImageComesBackAsAnImageAt72Dpi)
{
    Fixture f;
    f.AddImage(80, 60, RGB(255, 0, 0), 144);   // 10000 x 7500 page units
    EmptyTheClipboard();
    f.h.Command(57634);
    HGLOBAL dib = ClipboardDIB();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(80, DIBSize(dib).cx);
    EXPECT_EQ(60, DIBSize(dib).cy);
    EXPECT_EQ(RGB(255, 0, 0), DIBPixel(dib, 40, 30));
    GlobalFree(dib);
    EXPECT_FALSE(f.Undoable());   // copying changes nothing

    // At 72 dots per inch a pixel is 250 units, so 80 by 60 pixels become 20000 by 15000, although
    // the original measured 10000 by 7500 at 144.
    f.h.Command(57637);
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(3, r[2].type);
    // At 72 dots per inch the pasted bitmap is twice the size, at the
    // visible top-left corner.
    EXPECT_EQ((RECT{0, 0, 20000, 15000}), r[2].bounds);
    long x = 0, y = 0;
    f.h.image->GetDPI(0, &x, &y);   // the selection: the pasted image
    EXPECT_EQ(72, x);
    EXPECT_EQ(72, y);
    long tool = 0;
    f.h.image->GetTool(&tool);
    EXPECT_EQ(40250, tool);
    EXPECT_TRUE(f.Undoable());
    f.h.image->UndoLast();
    EXPECT_EQ(2u, f.Objects().size());
}

TEST(Clipboard, CopiedShapesPasteFromTheCopyBufferKeepingTheirArrangement)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({10000, 10000, 15000, 12000}, 0, 0xFF, true);
    g.Rect({20000, 14000, 26000, 20000}, 0, 0xFF00, true);
    f.Show(g);
    // A bitmap left from before would compete with the copied shapes when pasting, so copying
    // shapes has to remove it from the clipboard.
    HGLOBAL old = MakeDIB(4, 4, 0, 72);
    PutOnClipboard(old);
    f.h.Command(40114);
    f.h.Command(57634);
    EXPECT_FALSE(IsClipboardFormatAvailable(CF_DIB));
    EXPECT_EQ(1, f.Enabled(57637));
    f.h.Command(57637);
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(5u, r.size());
    // The pair moves as one group: its top-left corner (10000, 10000) goes to the page's origin,
    // and the second rectangle keeps its distance of (10000, 4000) from the first.
    EXPECT_EQ((RECT{0, 0, 5000, 2000}), r[3].bounds);
    EXPECT_EQ((RECT{10000, 4000, 16000, 10000}), r[4].bounds);
    // Word 33 is the fill colour Gems::Rect stored, which shows that more than the bounds was
    // copied.
    EXPECT_EQ(0xFF00, r[4].words[33]);
    EXPECT_EQ(1, f.Enabled(40115));

    // Near the page's end the copies are pulled back inside it.
    f.h.Command(40210);
    f.h.image->SetOffset(1, 1);
    f.h.Capture();
    f.h.Command(57637);
    r = f.Objects();
    ASSERT_EQ(7u, r.size());
    // The group is 16000 by 10000, so the furthest place that still holds it starts at 50000 -
    // 16000 = 34000 and 37500 - 10000 = 27500.
    EXPECT_EQ((RECT{34000, 27500, 39000, 29500}), r[5].bounds);
    EXPECT_EQ((RECT{44000, 31500, 50000, 37500}), r[6].bounds);
}

TEST(Clipboard, PastePositionIsNeverNegative)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({0, 0, 60000, 5000}, 0, 0xFF, true);
    f.Show(g);
    f.h.Command(40114);
    f.h.Command(57634);
    // The shape is 60000 wide on a page of 50000. Pulling it back inside would put its left edge
    // at -10000, so zero has to win and the right edge stays beyond the page.
    f.h.Command(57637);
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(3u, r.size());
    EXPECT_EQ(0, r[2].bounds.left);
    EXPECT_EQ(60000, r[2].bounds.right);
}

TEST(Clipboard, CutOfAMarkedAreaWhitensItAndKeepsTheObjects)
{
    Fixture f;
    f.AddImage(200, 150, RGB(255, 0, 0), 72);   // the whole page: pixels (100, 75)-(300, 225)
    // Nothing may stay selected, so that the cut can only act on the marked area.
    f.h.Command(40115);
    f.h.image->SelectTool(40251);
    f.h.Drag(150, 100, 200, 140);
    EmptyTheClipboard();
    f.h.Command(57635);
    HGLOBAL dib = ClipboardDIB();
    ASSERT_NE(nullptr, dib);
    // The drag from (150, 100) to (200, 140) marks 50 by 40 pixels, and the bitmap has the same
    // size because the image is shown at one pixel per pixel.
    EXPECT_EQ(50, DIBSize(dib).cx);
    EXPECT_EQ(40, DIBSize(dib).cy);
    EXPECT_EQ(RGB(255, 0, 0), DIBPixel(dib, 25, 20));
    GlobalFree(dib);
    EXPECT_EQ(2u, f.Objects().size());
    Picture p = f.h.Capture();
    // The first point lies inside the marked area, the other two in the image on either side of
    // it.
    EXPECT_EQ(RGB(255, 255, 255), p.At(175, 120));
    EXPECT_EQ(RGB(255, 0, 0), p.At(120, 120));
    EXPECT_EQ(RGB(255, 0, 0), p.At(250, 200));
    EXPECT_TRUE(f.Undoable());
    f.h.image->UndoLast();
    EXPECT_EQ(RGB(255, 0, 0), f.h.Capture().At(175, 120));
}

TEST(Clipboard, CutOfAnImageRemovesIt)
{
    Fixture f;
    f.AddImage(40, 30, RGB(0, 0, 255), 72);
    // No selection command is needed before the cut: an image just inserted is the selection.
    f.h.Command(57635);
    EXPECT_EQ(1u, f.Objects().size());
    HGLOBAL dib = ClipboardDIB();
    ASSERT_NE(nullptr, dib);
    EXPECT_EQ(RGB(0, 0, 255), DIBPixel(dib, 10, 10));
    GlobalFree(dib);
    f.h.image->UndoLast();
    EXPECT_EQ(2u, f.Objects().size());
}

// While another program holds the clipboard nothing reaches it, and so
// nothing is cut.
TEST(Clipboard, CutKeepsTheImageWhenTheClipboardIsBusy)
{
    Fixture f;
    f.AddImage(40, 30, RGB(0, 0, 255), 72);
    // Both events are manual-reset. The first tells this thread that the other has had its try at
    // the clipboard, the second lets the other thread close it again.
    HANDLE opened = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    HANDLE release = CreateEventA(nullptr, TRUE, FALSE, nullptr);
    std::thread other([&] {
        if (OpenClipboard(nullptr)) {
            SetEvent(opened);
            WaitForSingleObject(release, 10000);
            CloseClipboard();
        } else {
            // Signalled on failure too, so that the wait below ends at once instead of running out
            // its ten seconds.
            SetEvent(opened);
        }
    });
    WaitForSingleObject(opened, 10000);
    f.h.Command(57635);
    // The release has to come before the join, or the join would wait for the other thread's
    // timeout. The handles are closed last because that thread uses them until it ends.
    SetEvent(release);
    other.join();
    CloseHandle(opened);
    CloseHandle(release);
    EXPECT_EQ(2u, f.Objects().size());
    EXPECT_FALSE(f.Undoable());
}

TEST(Clipboard, DamagedBitmapsPasteNothing)
{
    Fixture f;
    // Makes a zero-filled block of exactly the given size. A block too short for a
    // BITMAPINFOHEADER gets only its size field, so that building the damaged data never writes
    // past the end.
    auto block = [](size_t size, DWORD biSize, LONG width) {
        HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, size);
        BITMAPINFOHEADER* b = static_cast<BITMAPINFOHEADER*>(GlobalLock(h));
        if (size >= sizeof *b) {
            b->biSize = biSize;
            b->biWidth = width;
            b->biHeight = 10;
            b->biPlanes = 1;
            b->biBitCount = 24;
        } else if (size >= 4) {
            b->biSize = biSize;
        }
        GlobalUnlock(h);
        return h;
    };
    // A sound row of 10 pixels takes 32 bytes, so ten rows need 320 bytes behind the header. In
    // the last case a row is 300000000 bytes and ten of them exceed a signed 32-bit number, so a
    // size check done in such arithmetic would overflow.
    struct { size_t size; DWORD biSize; LONG width; } cases[] = {
        {20, 40, 10},             // shorter than a header
        {40, 400, 10},            // a header larger than the block
        {40, 40, 10},             // no room for the pixels
        {100, 40, -5},            // a negative width
        {1000, 40, 100000000},    // pixels far beyond the block
    };
    for (const auto& c : cases) {
        PutOnClipboard(block(c.size, c.biSize, c.width));
        // Another tool is chosen first, so that finding 40250 afterwards proves the paste command
        // switched to it even though nothing was pasted.
        f.h.image->SelectTool(40254);
        f.h.Command(57637);
        EXPECT_EQ(1u, f.Objects().size()) << c.size << " " << c.biSize << " " << c.width;
        EXPECT_FALSE(f.Undoable());
        long tool = 0;
        f.h.image->GetTool(&tool);
        EXPECT_EQ(40250, tool);
    }
    EmptyTheClipboard();
}

TEST(Edit, DeleteSelectAndEnablingRules)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({1000, 1000, 5000, 5000}, 0, 0xFF, true);
    g.Text({10000, 10000, 30000, 15000}, "Name", 1005);
    f.Show(g);
    EmptyTheClipboard();
    // Expected enabling of each command with nothing selected, with only the field placeholder
    // selected and with everything selected. Copy and cut stay off in the last column too, because
    // that selection contains the field.
    struct { long id, none, field, all; } rows[] = {
        {40113, 0, 1, 1}, {40115, 0, 1, 1}, {40114, 1, 1, 0}, {57634, 0, 0, 0}, {57635, 0, 0, 0}, {57637, 0, 0, 0},
    };
    f.h.Command(40115);
    for (const auto& r : rows) EXPECT_EQ(r.none, f.Enabled(r.id)) << r.id;
    f.h.Click(200, 125);   // the field placeholder
    for (const auto& r : rows) EXPECT_EQ(r.field, f.Enabled(r.id)) << r.id;
    f.h.Command(40114);
    for (const auto& r : rows) EXPECT_EQ(r.all, f.Enabled(r.id)) << r.id;
    // A marked area can always be copied.
    f.h.image->SelectTool(40251);
    f.h.Drag(260, 180, 290, 210);
    EXPECT_EQ(1, f.Enabled(57634));
    // Not answered here, yet known.
    long e = 5, c = 5, uc = 5, ue = 5;
    // The four outputs start at 5, so zeros show that the call cleared them and did not merely
    // leave them alone.
    EXPECT_EQ(S_OK, f.h.image->UpdateCmdUI(40110, &e, &c, &uc, &ue));
    EXPECT_EQ(0, e + c + uc + ue);

    // Deleting with an empty selection must change nothing and leave no undo step.
    f.h.Command(40115);
    f.h.Command(40113);
    EXPECT_EQ(3u, f.Objects().size());
    EXPECT_FALSE(f.Undoable());
    f.h.Command(40114);
    f.h.Post(40113, 1, 0);   // swallowed
    EXPECT_EQ(3u, f.Objects().size());
    f.h.Command(40113);
    EXPECT_EQ(1u, f.Objects().size());
    EXPECT_TRUE(f.Undoable());
    f.h.Take();
    f.h.Command(40109);
    std::vector<Notice> n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ((Notice{5, 40109, 0, nullptr}), n[0]);
}

TEST(Drop, FileOnAnImageSelectsItAndTellsTheHost)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({0, 0, 50000, 37500}, 0, 0xFF, true);
    f.Show(g);
    f.AddImage(40, 30, RGB(0, 255, 0), 72);   // pixels (180, 135)-(220, 165)
    // Deselected, and the notifications of the setup dropped, so that the selection and the notice
    // found later can only come from the drop.
    f.h.Command(40115);
    f.h.Take();
    // Outside any image: nothing.
    HDROP miss = MakeDrop({110, 90}, "C:\\photos\\miss.jpg");
    // The point lies on the rectangle that fills the page, so this also shows that an object which
    // is not an image does not count as a target.
    f.h.Post(WM_DROPFILES, WPARAM(miss), 0);
    EXPECT_TRUE(f.h.Take().empty());
    EXPECT_EQ(UINT(GMEM_INVALID_HANDLE), GlobalFlags(miss));   // finished with either way
    HDROP hit = MakeDrop({200, 150}, "C:\\photos\\hit.jpg");
    f.h.Post(WM_DROPFILES, WPARAM(hit), 0);
    std::vector<Notice> n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(5, n[0].code);
    EXPECT_EQ(2931, n[0].sub);
    EXPECT_STREQ("C:\\photos\\hit.jpg", reinterpret_cast<const char*>(n[0].lParam));
    // Starts at a value the check rejects, so an output left untouched fails.
    long position = -2;
    f.h.image->GetFirstSelectedBitmap(0, &position);
    EXPECT_EQ(0, position);
    EXPECT_EQ(2u + 1u, f.Objects().size());   // nothing loaded by the control itself
}

TEST(Notify, GoesToTheMessageWindowElseTheParent)
{
    Fixture f;
    f.h.image->SelectTool(40254);
    std::vector<Notice> n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(f.h.ax, n[0].to);
    f.h.image->SetMessageWnd(reinterpret_cast<long>(f.h.recorder));
    f.h.image->SelectTool(40255);
    n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(f.h.recorder, n[0].to);
    EXPECT_EQ((Notice{7, 2, 40255, nullptr}), n[0]);
    // A 2929 that reaches the control goes on unchanged.
    f.h.Post(2929, (8 << 16) | 1, 40269);
    n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ((Notice{8, 1, 40269, nullptr}), n[0]);
    // Named as its own message window, the control still reaches its parent
    // (and never itself).
    f.h.image->SetMessageWnd(reinterpret_cast<long>(f.h.control));
    f.h.Post(2929, (8 << 16) | 1, 40271);
    n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(f.h.ax, n[0].to);
    f.h.image->SetMessageWnd(0);
    f.h.image->SelectTool(40250);
    n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ(f.h.ax, n[0].to);
    // Tab in the control.
    f.h.Post(WM_CHAR, 9, 0);
    n = f.h.Take();
    ASSERT_EQ(1u, n.size());
    EXPECT_EQ((Notice{7, 3, 0, nullptr}), n[0]);
}

TEST(Notify, NothingWithoutAWindow)
{
    Host host;   // only for its recorder
    // Created without a container, this control never gets a window. The message window set below
    // is a valid one, so the empty list is not for want of a receiver.
    CComPtr<IDImage> image;
    ASSERT_EQ(S_OK, image.CoCreateInstance(CLSID_DImage, nullptr, CLSCTX_INPROC_SERVER));
    image->SetMessageWnd(reinterpret_cast<long>(host.recorder));
    image->SelectTool(40254);
    image->AddText(CComBSTR(L"hello"), 0);
    EXPECT_TRUE(host.Take().empty());
}
