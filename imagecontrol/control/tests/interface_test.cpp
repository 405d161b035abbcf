// IDImage through the vtable and by name through IDispatch: pages and their
// handles, records, bitmaps in and out, thumbnails, drawing and printing,
// attributes, fields, settings, menus, accelerators and toolbars for the
// host, and what bad input gives.
#include "host.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <stdexcept>

#include "MessageBoxProbe.h"

namespace {

typedef ControlFixture Fixture;

// A BMP file of a packed bitmap.
std::string WriteBMP(const char* name, HGLOBAL dib)
{
    // The path is absolute so that it also holds in the open-file dialog, which may start in
    // another folder. Files land in the current folder, and a second call with the same name
    // overwrites the first file.
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string path = std::string(folder) + "\\" + name;
    SIZE_T n = GlobalSize(dib);
    BITMAPFILEHEADER fh = {};
    fh.bfType = 0x4D42;
    fh.bfSize = DWORD(sizeof fh + n);
    // Pixel rows are said to start straight after the two headers, at 14 + 40 = 54 bytes. That is
    // right only for a bitmap without a colour table, such as the 24-bit ones from MakeDIB.
    fh.bfOffBits = sizeof fh + sizeof(BITMAPINFOHEADER);
    FILE* f = fopen(path.c_str(), "wb");
    fwrite(&fh, sizeof fh, 1, f);
    fwrite(GlobalLock(dib), 1, n, f);
    GlobalUnlock(dib);
    fclose(f);
    return path;
}

// The temporary owns its string until the end of the full expression. It can go straight into a
// call as an argument, but a pointer taken from it must not be kept for a later statement.
CComBSTR B(const std::string& s) { return CComBSTR(s.c_str()); }

// A memory context with a 32-bit bitmap, cleared to one colour.
struct Canvas
{
    HDC dc;
    HBITMAP bmp;
    HGDIOBJ old;
    // Points into the memory of the DIB section, so it is valid only as long as bmp exists and is
    // not freed on its own.
    DWORD* bits = nullptr;
    int w, h;
    Canvas(int w, int h, COLORREF clear = RGB(0, 255, 255)) : w(w), h(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the bitmap top-down, so row y starts at y * w in bits. Rows of
        // 32-bit pixels need no padding, which is why At can index without a stride.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 32;
        dc = CreateCompatibleDC(nullptr);
        bmp = CreateDIBSection(dc, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits), nullptr, 0);
        // The context's first bitmap is kept because the destructor has to put it back.
        old = SelectObject(dc, bmp);
        HBRUSH b = CreateSolidBrush(clear);
        RECT r = {0, 0, w, h};
        FillRect(dc, &r, b);
        DeleteObject(b);
    }
    ~Canvas()
    {
        // The order matters: a bitmap cannot be deleted while it is selected into a context, so
        // the old one goes back first, then the bitmap and finally the context are deleted.
        SelectObject(dc, old);
        DeleteObject(bmp);
        DeleteDC(dc);
    }
    COLORREF At(int x, int y) const
    {
        // GDI may batch drawing calls. Without the flush, reading the memory directly could show
        // pixels from before the last drawing.
        GdiFlush();
        DWORD p = bits[size_t(y) * w + x];
        // The bitmap stores 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue trade
        // places. Blue, stored as 0x0000FF, comes back as RGB(0, 0, 255), which is 0xFF0000.
        return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
    }
    // The interface passes handles as long, which holds a whole pointer in a 32-bit build.
    long Handle() const { return reinterpret_cast<long>(dc); }
};

} // namespace

// Null out pointers --------------------------------------------------------------------------------

TEST(Interface, NullOutPointersGiveEPointer)
{
    Fixture f;
    IDImage* im = f.im;
    // One valid target serves for the out parameters that are not under test, so that a row
    // normally has a single null. The row "DrawPage" instead passes context 0 with all its out
    // pointers valid and expects the same E_POINTER.
    long x = 0;
    long page = CurrentPage(im);
    VARIANT v;
    VariantInit(&v);
    // Each call is wrapped with its name and runs only in the loop below. The lambdas capture by
    // reference, so im, page, v and x must outlive the table. A new member with an out pointer
    // gets a row here.
    std::vector<std::pair<const char*, std::function<HRESULT()>>> calls = {
        {"Height", [&] { return im->get_Height(nullptr); }},
        {"Width", [&] { return im->get_Width(nullptr); }},
        {"IsImageValid", [&] { return im->get_IsImageValid(nullptr); }},
        {"ViewRegion", [&] { return im->get_ViewRegion(nullptr); }},
        {"GetThumbnail", [&] { return im->GetThumbnail(10, 10, 0, nullptr); }},
        {"GetTool", [&] { return im->GetTool(nullptr); }},
        {"AllocatePage", [&] { return im->AllocatePage(nullptr); }},
        {"ConvertToDisplayPage", [&] { return im->ConvertToDisplayPage(nullptr, 1, &x); }},
        {"ConvertToDisplayPage out", [&] { return im->ConvertToDisplayPage(&v, 1, nullptr); }},
        {"DrawPage", [&] { return im->DrawPage(page, 0, 0, 0, 10, 10, &x, &x, &x, &x); }},
        {"DrawPage out", [&] { return im->DrawPage(page, 1, 0, 0, 10, 10, nullptr, &x, &x, &x); }},
        {"ConvertToFilePage", [&] { return im->ConvertToFilePage(page, 0, 0, 0, nullptr, &v); }},
        {"GetZoomRect", [&] { return im->GetZoomRect(0, 0, 10, 10, &x, nullptr, &x, &x); }},
        {"BuildMenu", [&] { return im->BuildMenu(1, 0, nullptr, 0); }},
        {"MouseLocX", [&] { return im->get_MouseLocX(nullptr); }},
        {"MouseLocY", [&] { return im->get_MouseLocY(nullptr); }},
        {"OpenBMP", [&] { return im->OpenBMP(B("x.bmp"), nullptr); }},
        {"ToolBarButtonCount", [&] { return im->get_ToolBarButtonCount(nullptr); }},
        {"GetTBImgSize", [&] { return im->GetTBImgSize(&x, nullptr); }},
        {"GetTBBttnSize", [&] { return im->GetTBBttnSize(nullptr, &x); }},
        {"GetTBBMPs", [&] { return im->GetTBBMPs(&x, &x, nullptr); }},
        {"TBItemID", [&] { return im->get_TBItemID(0, nullptr); }},
        {"UpdateCmdUI", [&] { return im->UpdateCmdUI(40250, &x, &x, nullptr, &x); }},
        {"GetIDString", [&] { return im->GetIDString(42000, nullptr); }},
        {"GetZoomString", [&] { return im->GetZoomString(nullptr); }},
        {"GetPage", [&] { return im->GetPage(nullptr); }},
        {"ReplacePlaceholder", [&] { return im->ReplacePlaceholder(0, page, nullptr); }},
        {"IsUndoAvailable", [&] { return im->IsUndoAvailable(nullptr, &x); }},
        {"SaveToDIB", [&] { return im->SaveToDIB(72, 72, nullptr); }},
        {"GetIsFieldPresent", [&] { return im->GetIsFieldPresent(1000, nullptr); }},
        {"SetFieldValue", [&] { return im->SetFieldValue(1000, B("a"), nullptr); }},
        {"GetPaintProperties", [&] { return im->GetPaintProperties(&x, &x, &x, &x, nullptr); }},
        {"GetDPI", [&] { return im->GetDPI(1, nullptr, &x); }},
        {"GetBitDepth", [&] { return im->GetBitDepth(1, &x, nullptr); }},
        {"BuildAccelTable", [&] { return im->BuildAccelTable(0, nullptr); }},
        {"IsSingleImage", [&] { return im->IsSingleImage(nullptr); }},
        {"GetFirstSelectedBitmap", [&] { return im->GetFirstSelectedBitmap(0, nullptr); }},
        {"SelectBitmap", [&] { return im->SelectBitmap(0, nullptr); }},
        {"GetNumberBitmaps", [&] { return im->GetNumberBitmaps(nullptr); }},
        {"IsZoomed", [&] { return im->get_IsZoomed(nullptr); }},
        {"IsCmdID", [&] { return im->IsCmdID(40001, nullptr); }},
        {"IsPortrait", [&] { return im->IsPortrait(nullptr); }},
        {"GetPageProjectType", [&] { return im->GetPageProjectType(&x, nullptr); }},
        {"GetVectorColor", [&] { return im->GetVectorColor(0, &x, &x, nullptr, &x); }},
    };
    // EXPECT rather than ASSERT lets the rest of the table run after a failure, and the name tells
    // which member gave the wrong answer.
    for (auto& c : calls) EXPECT_EQ(E_POINTER, c.second()) << c.first;
}

// Transform, ShowRedEyeDialog and MakeCalendar: imagecontrol/ui/control/tests.
TEST(Interface, ThumbnailAsDDBIsNotImplementedAndModifiedIsAnswered)
{
    Fixture f;
    long x = 0;
    EXPECT_EQ(E_NOTIMPL, f.im->GetThumbnailAsDDB(10, 10, 0, &x));
    // Starts at a value other than the expected 0, so the check fails if the call returns S_OK
    // without writing the answer.
    long modified = 5;
    EXPECT_EQ(S_OK, f.im->get_IsModified(&modified));
    EXPECT_EQ(0, modified);
}

// Pages and handles -------------------------------------------------------------------------------

TEST(Pages, HandlesLiveUntilDeletedAndAreChecked)
{
    Fixture f;
    long own = CurrentPage(f.im);
    // The control's own page stays while it owns it.
    EXPECT_EQ(S_OK, f.im->SetPage(0));
    EXPECT_EQ(own, CurrentPage(f.im));
    EXPECT_EQ(E_FAIL, f.im->DeletePage(own));   // shown: refused
    long host = 0;
    ASSERT_EQ(S_OK, f.im->AllocatePage(&host));
    ASSERT_NE(0, host);
    EXPECT_NE(own, host);
    // Showing a page of the host's makes the control drop the page it owned. From here own is a
    // dead handle, which is why deleting it gives E_POINTER (no such page) and not E_FAIL (a page
    // that is being shown).
    ASSERT_EQ(S_OK, f.im->SetPage(host));
    EXPECT_EQ(host, CurrentPage(f.im));
    EXPECT_EQ(E_POINTER, f.im->DeletePage(own));   // the owned page went with SetPage
    EXPECT_EQ(E_FAIL, f.im->DeletePage(host));
    ASSERT_EQ(S_OK, f.im->SetPage(0));   // a fresh page of the control's own
    long fresh = CurrentPage(f.im);
    EXPECT_NE(host, fresh);
    // The host's page outlived being shown and replaced: pages from AllocatePage stay the host's
    // to delete. It can go now only because another page is on display.
    EXPECT_EQ(S_OK, f.im->DeletePage(host));
    // Handles that are no pages are refused and change nothing.
    for (long bad : {host, 0L, 12345L, own + 4}) {
        long x = 0, e = 7;
        EXPECT_EQ(E_POINTER, f.im->DeletePage(bad)) << bad;
        // Zero is the exception: for SetPage it asks for the control's own page, which is already
        // shown, so it succeeds and changes nothing.
        EXPECT_EQ(bad ? E_POINTER : S_OK, f.im->SetPage(bad)) << bad;
        // The context is 1, not 0, because a null context gives E_POINTER too and would hide
        // whether the page handle was checked.
        EXPECT_EQ(E_POINTER, f.im->DrawPage(bad, 1, 0, 0, 10, 10, &x, &x, &x, &x));
        VARIANT v;
        VariantInit(&v);
        EXPECT_EQ(E_POINTER, f.im->ConvertToFilePage(bad, 0, 0, 0, &x, &v));
        EXPECT_EQ(E_POINTER, f.im->ReplacePlaceholder(0, bad, &e));
        // The 7 set above must survive, since a refused handle leaves the out value unwritten.
        EXPECT_EQ(7, e);
    }
    EXPECT_EQ(fresh, CurrentPage(f.im));
}

// AddImage alone leaves nothing to undo; the command after it supplies the step. The last check
// counts the objects after UndoLast: an undo step left from the old page would bring its image
// back, while 1 means only the page record is there.
TEST(Pages, ANewPageLeavesNoUndoOfTheOldOne)
{
    Fixture f;
    f.AddImage(10, 10, RGB(1, 2, 3), 72);
    f.h.Command(40113);
    EXPECT_TRUE(f.Undoable());
    long host = 0;
    f.im->AllocatePage(&host);
    f.im->SetPage(host);
    EXPECT_FALSE(f.Undoable());
    f.im->UndoLast();
    EXPECT_EQ(1u, f.Objects().size());
}

// Takes a page out as records, builds a second page from them and compares the two word for word,
// then flattens the copy. The count n and the variant v travel together: ConvertToFilePage fills
// both and ConvertToDisplayPage needs both.
TEST(Pages, RecordsGoOutAndComeBack)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({1000, 2000, 8000, 9000}, 0xFF, 0xFF00, true);
    g.Text({10000, 10000, 30000, 15000}, "abc");
    f.Show(g);
    f.im->SetPageProjectType(3, 9);
    std::vector<Record> out = f.Objects();
    ASSERT_EQ(3u, out.size());
    // The two project numbers sit in words 29 and 30 of the page's own record, so they travel with
    // the records and come back from GetPageProjectType on the copy.
    EXPECT_EQ(3, out[0].words[29]);
    EXPECT_EQ(9, out[0].words[30]);
    long n = 0;
    VARIANT v;
    VariantInit(&v);
    ASSERT_EQ(S_OK, f.im->ConvertToFilePage(CurrentPage(f.im), 0, 0, 0, &n, &v));
    long copy = 0;
    ASSERT_EQ(S_OK, f.im->ConvertToDisplayPage(&v, n, &copy));
    EXPECT_EQ(VT_EMPTY, v.vt);   // the records were taken
    std::vector<Record> back = Records(f.im, copy);
    ASSERT_EQ(out.size(), back.size());
    for (size_t i = 0; i < out.size(); ++i) EXPECT_EQ(out[i].words, back[i].words) << i;
    long pt = 0, pr = 0;
    // The copy becomes the shown page here, so f.Objects() further down reads the copy and no
    // longer the page built from g.
    f.im->SetPage(copy);
    f.im->GetPageProjectType(&pt, &pr);
    EXPECT_EQ(3, pt);
    EXPECT_EQ(9, pr);

    // Flattened records leave the page itself as it was.
    ASSERT_EQ(S_OK, f.im->ConvertToFilePage(copy, 1, 72, 72, &n, &v));
    EXPECT_EQ(2, n);
    long flat = 0;
    ASSERT_EQ(S_OK, f.im->ConvertToDisplayPage(&v, n, &flat));
    std::vector<Record> fr = Records(f.im, flat);
    ASSERT_EQ(2u, fr.size());
    EXPECT_EQ(3, fr[1].type);
    EXPECT_EQ(3u, f.Objects().size());
    f.im->DeletePage(flat);
}

// Two refusals with different ownership. A variant that holds no array is left as it was, while an
// array with the wrong first record is still consumed: v ends up empty, so the caller must not
// free those blocks even though the call failed.
TEST(Pages, BadRecordsAreRefused)
{
    Fixture f;
    long page = 0;
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_I4;
    v.lVal = 1;
    EXPECT_EQ(E_FAIL, f.im->ConvertToDisplayPage(&v, 1, &page));
    EXPECT_EQ(VT_I4, v.vt);
    // Element 0 is no page.
    Gems g;
    g.Rect({0, 0, 10, 10}, 0, 0, false, -1);
    g.Page(100, 100);
    // Counted before Take hands the blocks over.
    int n = int(g.Count());
    v = g.Take();
    EXPECT_EQ(E_FAIL, f.im->ConvertToDisplayPage(&v, n, &page));
    EXPECT_EQ(0, page);
    EXPECT_EQ(VT_EMPTY, v.vt);
}

// Bitmaps in and out -------------------------------------------------------------------------------

TEST(Bitmaps, LoadAndSaveKeepPixelsAndResolution)
{
    Fixture f;
    HGLOBAL dib = MakeDIB(40, 30, RGB(200, 10, 10), 144);
    ASSERT_EQ(S_OK, f.im->LoadFromDIB(reinterpret_cast<long>(dib)));
    EXPECT_NE(UINT(GMEM_INVALID_HANDLE), GlobalFlags(dib));   // still the host's
    GlobalFree(dib);
    long w = 0, h = 0;
    f.im->get_Width(&w);
    f.im->get_Height(&h);
    // A page unit is 1/18000 inch, so 40 pixels at 144 dpi are 40 * 18000 / 144 = 5000 units and
    // 30 pixels are 3750.
    EXPECT_EQ(5000, w);
    EXPECT_EQ(3750, h);
    long out = 0;
    // Zero for both resolutions means that of the image itself, so the 40 x 30 pixels come back at
    // 144 dpi. The block returned belongs to the caller, who frees it with GlobalFree.
    ASSERT_EQ(S_OK, f.im->SaveToDIB(0, 0, &out));
    HGLOBAL saved = reinterpret_cast<HGLOBAL>(out);
    EXPECT_EQ(40, DIBSize(saved).cx);
    EXPECT_EQ(30, DIBSize(saved).cy);
    EXPECT_EQ(144, DIBResolution(saved));
    EXPECT_EQ(RGB(200, 10, 10), DIBPixel(saved, 20, 15));
    GlobalFree(saved);
    ASSERT_EQ(S_OK, f.im->SaveToDIB(72, 72, &out));
    // At 72 dpi a pixel covers 250 units, so the 5000 units give 20 pixels.
    EXPECT_EQ(20, DIBSize(reinterpret_cast<HGLOBAL>(out)).cx);
    GlobalFree(reinterpret_cast<HGLOBAL>(out));
    // No resolution to divide a unit by.
    EXPECT_EQ(E_FAIL, f.im->SaveToDIB(36000, 72, &out));
    EXPECT_EQ(E_FAIL, f.im->SaveToDIB(-72, 72, &out));
    long empty = 0;
    f.im->AllocatePage(&empty);
    f.im->SetPage(empty);
    f.im->SetPageSize(1000, 1000);
    // The page has a size but no image that could supply the resolution asked for with 0, 0. The
    // call fails and out ends as 0, so no stale handle is left to free.
    EXPECT_EQ(E_FAIL, f.im->SaveToDIB(0, 0, &out));
    EXPECT_EQ(0, out);
}

TEST(Bitmaps, DamagedBitmapsChangeNothing)
{
    Fixture f;
    f.AddImage(10, 10, RGB(1, 2, 3), 72);
    long before = CurrentPage(f.im);
    EXPECT_EQ(E_POINTER, f.im->LoadFromDIB(0));
    // A real memory block whose bitmap header is all zeros, so the refusal has to come from
    // looking at the contents and not from the handle. The block stays the caller's after both
    // refusals.
    HGLOBAL junk = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, 60);
    EXPECT_EQ(E_OUTOFMEMORY, f.im->LoadFromDIB(reinterpret_cast<long>(junk)));
    EXPECT_EQ(E_FAIL, f.im->InsertImage(reinterpret_cast<long>(junk), 0, 0));
    GlobalFree(junk);
    // A null bitmap is treated as nothing to insert and succeeds, whereas LoadFromDIB above
    // answers E_POINTER to it.
    EXPECT_EQ(S_OK, f.im->InsertImage(0, 0, 0));
    EXPECT_EQ(before, CurrentPage(f.im));
    EXPECT_EQ(2u, f.Objects().size());
}

TEST(Bitmaps, InsertImageGrowsThePage)
{
    Fixture f;
    HGLOBAL dib = MakeDIB(40, 30, RGB(9, 9, 9), 72);
    // The last two arguments are the size wanted in page units. 80000 exceeds the page's 50000, so
    // the width grows to it; 10000 fits into the 37500, so the height stays. Inserting this way
    // leaves no undo step.
    ASSERT_EQ(S_OK, f.im->InsertImage(reinterpret_cast<long>(dib), 80000, 10000));
    GlobalFree(dib);
    long w = 0, h = 0;
    f.im->get_Width(&w);
    f.im->get_Height(&h);
    EXPECT_EQ(80000, w);
    EXPECT_EQ(37500, h);
    long single = 0;
    f.im->IsSingleImage(&single);
    EXPECT_EQ(1, single);
    EXPECT_FALSE(f.Undoable());
}

TEST(Bitmaps, ThumbnailKeepsTheAspectWithAMask)
{
    Fixture f;
    f.AddImage(200, 150, RGB(255, 0, 0), 72);
    VARIANT dib, mask;
    // The colour has the high bit set, which marks a system colour index instead of an RGB value,
    // so the margin must come out as GetSysColor gives it.
    ASSERT_EQ(S_OK, f.im->GetThumbnailAndMask(100, 50, 0x80000000 | COLOR_3DFACE, &dib, &mask));
    ASSERT_EQ(VT_I4, dib.vt);
    ASSERT_EQ(VT_I4, mask.vt);
    HGLOBAL t = reinterpret_cast<HGLOBAL>(dib.lVal), m = reinterpret_cast<HGLOBAL>(mask.lVal);
    EXPECT_EQ(100, DIBSize(t).cx);
    EXPECT_EQ(50, DIBSize(t).cy);
    EXPECT_EQ(72, DIBResolution(t));
    // The 4:3 page fitted into 100 x 50 is about 67 pixels wide and centred, with margins of about
    // 16 at each side. So x = 3 lies in the margin and x = 50 on the page.
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), DIBPixel(t, 3, 25));
    EXPECT_EQ(RGB(255, 0, 0), DIBPixel(t, 50, 25));
    const BYTE* mp = static_cast<const BYTE*>(GlobalLock(m));
    const BITMAPINFOHEADER* mh = reinterpret_cast<const BITMAPINFOHEADER*>(mp);
    EXPECT_EQ(1, mh->biBitCount);
    EXPECT_EQ(100, mh->biWidth);
    // Mask bits: 0 is black (the page), 1 white.
    const BYTE* rows = mp + mh->biSize + 8;
    // Rows are padded to whole 32-bit units: 100 pixels need 4 of them, so a row is 16 bytes long.
    int stride = ((100 + 31) / 32) * 4;
    auto bit = [&](int x, int y) {
        // A positive height means the bottom row is stored first. For a height of 50, y = 25 is
        // then found in row 24. Within a byte the leftmost pixel is the highest bit.
        int row = mh->biHeight > 0 ? mh->biHeight - 1 - y : y;
        return (rows[row * stride + x / 8] >> (7 - x % 8)) & 1;
    };
    const RGBQUAD* pal = reinterpret_cast<const RGBQUAD*>(mp + mh->biSize);
    // Looks the bit up in the palette, so the test holds whichever of the two entries is white.
    auto white = [&](int x, int y) { return pal[bit(x, y)].rgbRed == 255; };
    EXPECT_TRUE(white(3, 25));
    EXPECT_FALSE(white(50, 25));
    GlobalUnlock(m);
    GlobalFree(t);
    GlobalFree(m);
}

TEST(Drawing, DrawPageFitsThePageIntoTheRectangle)
{
    Fixture f(50000, 25000);
    f.AddImage(200, 100, RGB(0, 0, 255), 72);
    Canvas c(100, 100);
    long l, t, r, b;
    ASSERT_EQ(S_OK, f.im->DrawPage(CurrentPage(f.im), c.Handle(), 0, 0, 100, 100, &l, &t, &r, &b));
    // The page is twice as wide as high, so it fills the width of 100 and takes 50 of the height,
    // centred with 25 above and below. The strips outside keep the canvas colour, as the pixel at
    // y = 10 shows.
    EXPECT_EQ((RECT{0, 25, 100, 75}), (RECT{l, t, r, b}));
    EXPECT_EQ(RGB(0, 0, 255), c.At(50, 50));
    EXPECT_EQ(RGB(0, 255, 255), c.At(50, 10));
    EXPECT_EQ(COLORONCOLOR, GetStretchBltMode(c.dc));
    Canvas e(10, 10);
    // The rectangle has no width (left and right are both 5). That is not an error but S_FALSE,
    // with nothing drawn.
    EXPECT_EQ(S_FALSE, f.im->DrawPage(CurrentPage(f.im), e.Handle(), 5, 5, 5, 9, &l, &t, &r, &b));
    EXPECT_EQ(RGB(0, 255, 255), e.At(5, 6));
    // The zoom rectangle of the window's view on that thumbnail: at 400 %
    // the window shows the top-left part of the page.
    f.h.Command(40207);
    f.im->SetOffset(0, 0);
    f.h.Capture();
    long zl, zt, zr, zb;
    ASSERT_EQ(S_OK, f.im->GetZoomRect(0, 0, 100, 100, &zl, &zt, &zr, &zb));
    RECT client;
    GetClientRect(f.h.control, &client);
    EXPECT_EQ(0, zl);
    EXPECT_EQ(25, zt);
    // At 400 % a pixel covers 250 / 4 = 62.5 units, and the thumbnail has 100 / 50000 = 0.002
    // pixels a unit. A client area 400 wide would show 25000 units, so zr would be 50. The casts
    // cut at the same two points where the expected value has to be whole.
    EXPECT_EQ(LONG(LONG(client.right * 62.5) * 0.002), zr);
    EXPECT_EQ(LONG(25 + LONG(client.bottom * 62.5) * 0.002), zb);
    EXPECT_LT(zr, 100);
}

TEST(Drawing, SetOffsetTakesFractionsOfTheScrollRange)
{
    Fixture f(200000, 150000);
    f.h.Capture();
    CComVariant region;
    // Captures first, so the region is read after the control has drawn with the new offset.
    // Element 1 of the four longs is the top edge. The region is cleared after each read because
    // the next call writes over the variant without releasing its array.
    auto top = [&] {
        f.h.Capture();
        f.im->get_ViewRegion(&region);
        LONG* r = nullptr;
        SafeArrayAccessData(region.parray, reinterpret_cast<void**>(&r));
        LONG v = r[1];
        SafeArrayUnaccessData(region.parray);
        region.Clear();
        return v;
    };
    RECT c;
    GetClientRect(f.h.control, &c);
    LONG view = c.bottom * 250;
    // In a client area 300 high the scroll range is 150000 - 75000 = 75000 units, of which this
    // fraction would be 3.75. The expected 0 shows that so small a fraction counts as the very
    // start.
    f.im->SetOffset(0, 0.00005);
    EXPECT_EQ(0, top());
    f.im->SetOffset(0, 0.5);
    EXPECT_EQ(LONG((150000 - view) * 0.5), top());
    f.im->SetOffset(0, 1);
    EXPECT_EQ(150000 - view, top());
}

TEST(Drawing, PrintingInvertedLeavesThePageAsItWas)
{
    // Runs with undo switched on and off, since printing inverted must leave neither a changed
    // page nor an undo step in either mode.
    for (long undo : {1L, 0L}) {
        Fixture f(50000, 37500);
        f.AddImage(200, 150, RGB(255, 0, 0), 72, true);   // a red top-left quarter
        f.im->SetEditMode(0, undo, 1, 1);
        std::vector<Record> before = f.Objects();
        Canvas up(200, 150), down(200, 150);
        ASSERT_EQ(S_OK, f.im->PrintCurrentPage(up.Handle(), 0, 0, 200, 150, 0));
        // The last argument turns the page by 180 degrees. On a 200 x 150 canvas the pixel (180,
        // 130) then shows what was at (19, 19), so the red quarter moves from the top left to the
        // bottom right.
        ASSERT_EQ(S_OK, f.im->PrintCurrentPage(down.Handle(), 0, 0, 200, 150, 1));
        EXPECT_EQ(RGB(255, 0, 0), up.At(20, 20));
        EXPECT_EQ(RGB(255, 255, 0), up.At(180, 130));
        EXPECT_EQ(RGB(255, 0, 0), down.At(180, 130));
        EXPECT_EQ(RGB(255, 255, 0), down.At(20, 20));
        std::vector<Record> after = f.Objects();
        ASSERT_EQ(before.size(), after.size());
        EXPECT_EQ(before[1].bounds, after[1].bounds);
        EXPECT_FALSE(f.Undoable());
        // The page starts at (100, 75) in the window, so this is its pixel (10, 5), inside the red
        // quarter: the window shows the page upright again.
        EXPECT_EQ(RGB(255, 0, 0), f.h.Capture().At(110, 80));
    }
    Fixture f;
    // A null context gives E_FAIL here, unlike DrawPage, which answers E_POINTER. A page without
    // objects prints successfully and paints nothing, so the canvas keeps its colour.
    EXPECT_EQ(E_FAIL, f.im->PrintCurrentPage(0, 0, 0, 10, 10, 0));
    Canvas blank(10, 10);
    EXPECT_EQ(S_OK, f.im->PrintCurrentPage(blank.Handle(), 0, 0, 10, 10, 0));
    EXPECT_EQ(RGB(0, 255, 255), blank.At(5, 5));
}

// Images from files --------------------------------------------------------------------------------

TEST(Files, ImagesFromFilesAndPlaceholders)
{
    Fixture f;
    HGLOBAL dib = MakeDIB(40, 20, RGB(0, 128, 0), 72);
    std::string file = WriteBMP("green.bmp", dib);
    GlobalFree(dib);
    ASSERT_EQ(S_OK, f.im->AddImageFromFile(B(file)));
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(2u, r.size());
    // Centred on the visible part of the page.
    EXPECT_EQ((RECT{20000, 16250, 30000, 21250}), r[1].bounds);
    // Adding from a file leaves an undo step, unlike InsertImage.
    EXPECT_TRUE(f.Undoable());
    long position = -1;
    f.im->GetFirstSelectedBitmap(0, &position);
    EXPECT_EQ(0, position);

    {
        // The failure is reported in a message box as well as by the result. The probe answers it
        // with OK and records the text; its block ends here so that it does not cover the calls
        // that follow.
        CMessageBoxProbe probe(IDOK);
        EXPECT_EQ(E_FAIL, f.im->AddImageFromFile(B("Z:\\no\\such\\file.bmp")));
        ASSERT_EQ(1u, probe.Seen().size());
        EXPECT_EQ("The image file could not be loaded.", probe.Seen()[0].text);
    }
    EXPECT_EQ(2u, f.Objects().size());

    // The selected image is replaced, the placeholder kept when hidden.
    HGLOBAL tall = MakeDIB(10, 40, RGB(0, 0, 200), 72);
    std::string other = WriteBMP("tall.bmp", tall);
    GlobalFree(tall);
    // The new image would be 2500 units wide by itself, but it takes the horizontal extent of the
    // one it replaces, 20000 to 30000. The hidden placeholder does not show up as a further
    // record.
    ASSERT_EQ(S_OK, f.im->ReplaceImageFromFile(B(other), 1));
    r = f.Objects();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(20000, r[1].bounds.left);
    EXPECT_EQ(30000, r[1].bounds.right);
    long hidden = -1;
    f.im->GetFirstSelectedBitmap(1, &hidden);
    EXPECT_EQ(0, hidden);
    // A null name brings the placeholder back.
    ASSERT_EQ(S_OK, f.im->ReplaceImageFromFile(nullptr, 1));
    // The middle of the window is the middle of the page, so green there means the first image is
    // drawn again.
    EXPECT_EQ(RGB(0, 128, 0), f.h.Capture().At(200, 150));

    long page = 0;
    // The file becomes a page of its own, sized to the image and not shown, so the caller has to
    // delete it.
    ASSERT_EQ(S_OK, f.im->OpenBMP(B(file), &page));
    EXPECT_NE(CurrentPage(f.im), page);
    std::vector<Record> opened = Records(f.im, page);
    ASSERT_EQ(2u, opened.size());
    EXPECT_EQ((RECT{0, 0, 10000, 5000}), opened[0].bounds);
    f.im->DeletePage(page);
    CMessageBoxProbe probe(IDOK);
    EXPECT_EQ(E_FAIL, f.im->OpenBMP(B("Z:\\no\\such\\file.bmp"), &page));
    // page still held the deleted handle before the call, so the 0 was written by the failing
    // OpenBMP.
    EXPECT_EQ(0, page);
}

namespace {

// Fills in the open-file dialog and presses its button (Cancel for no name).
std::function<bool()> AnswerFileDialog(const std::string& file)
{
    // The name is captured by value because the function runs later, from the timer of InLoop. It
    // returns false until the dialog is up, which makes the timer try again, and true once it has
    // answered.
    return [file] {
        HWND dlg = ThreadWindow("#32770");
        if (!dlg) return false;
        if (file.empty()) {
            // Posted, not sent, so the timer callback returns before the dialog acts on the button
            // and closes.
            PostMessageA(dlg, WM_COMMAND, IDCANCEL, 0);
            return true;
        }
        // The name box of either dialog style.
        SetDlgItemTextA(dlg, 0x47C, file.c_str());
        // Only the box that exists in the dialog takes the text; setting the text of an id it does
        // not have simply fails.
        SetDlgItemTextA(dlg, 0x480, file.c_str());
        PostMessageA(dlg, WM_COMMAND, IDOK, 0);
        return true;
    };
}

} // namespace

// AddImage does not return while its dialog is open, so InLoop has to be set up before the call.
// Done() proves that the dialog really appeared. Cancelling also gives S_OK, and only the object
// count tells the two cases apart.
TEST(Files, AddImageAsksForAFile)
{
    Fixture f;
    HGLOBAL dib = MakeDIB(20, 20, RGB(10, 20, 30), 72);
    std::string file = WriteBMP("asked.bmp", dib);
    GlobalFree(dib);
    {
        InLoop pick(AnswerFileDialog(""));
        EXPECT_EQ(S_OK, f.im->AddImage());
        EXPECT_TRUE(pick.Done());
    }
    EXPECT_EQ(1u, f.Objects().size());
    {
        InLoop pick(AnswerFileDialog(file));
        EXPECT_EQ(S_OK, f.im->AddImage());
        EXPECT_TRUE(pick.Done());
    }
    EXPECT_EQ(2u, f.Objects().size());
}

TEST(Files, BlankBitmapGoesBelowEverything)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({0, 0, 5000, 5000}, 0, 0xFF, true);
    f.Show(g);
    ASSERT_EQ(S_OK, f.im->InsertBlankBitmap(1));
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(3u, r.size());
    // Records run from the bottom of the drawing order to the top after the page. The blank image
    // stands at 1, before the rectangle that was there first, and covers the whole page.
    EXPECT_EQ(3, r[1].type);
    EXPECT_EQ((RECT{0, 0, 50000, 37500}), r[1].bounds);
    ASSERT_EQ(S_OK, f.im->InsertBlankBitmap(1));   // a page with an image: nothing
    EXPECT_EQ(3u, f.Objects().size());
    long depth = 0, grey = 0, x = 0, y = 0;
    f.im->GetDPI(1, &x, &y);
    EXPECT_EQ(72, x);
    f.im->ConvertToGrayscale(0);
    f.im->GetBitDepth(1, &depth, &grey);
    EXPECT_EQ(8, depth);
    EXPECT_EQ(1, grey);
}

// Attributes ---------------------------------------------------------------------------------------

TEST(Attributes, EachFamilyRoundTripsThroughTheDefaults)
{
    Fixture f;
    IDImage* im = f.im;
    long v[8], valid;
    // A first argument of 0 addresses the defaults, 1 the selection. The mask says which fields to
    // set: with all bits given, the getter reports just 0x10000E, the bits that belong to this
    // family.
    ASSERT_EQ(S_OK, im->SetTextColor(0, -1, 1, 0x112233, 0x445566, 2));
    im->GetTextColor(0, &valid, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(0x10000E, valid);
    EXPECT_EQ(1, v[0]);
    EXPECT_EQ(0x112233, v[1]);
    EXPECT_EQ(0x445566, v[2]);
    EXPECT_EQ(2, v[3]);
    ASSERT_EQ(S_OK, im->SetVectorColor(0, 0x700, 1, 0x00AA00, 0x0000BB));
    im->GetVectorColor(0, &valid, &v[0], &v[1], &v[2]);
    EXPECT_EQ(0x700, valid);
    EXPECT_EQ(1, v[0]);
    EXPECT_EQ(0x00AA00, v[1]);
    EXPECT_EQ(0x0000BB, v[2]);
    ASSERT_EQ(S_OK, im->SetVectorStyle(0, 0xF0, 750, PS_DASH, BS_HATCHED, HS_DIAGCROSS));
    im->GetVectorStyle(0, &valid, &v[0], &v[1], &v[2], &v[3]);
    EXPECT_EQ(0xF0, valid);
    EXPECT_EQ(750, v[0]);
    EXPECT_EQ(PS_DASH, v[1]);
    EXPECT_EQ(BS_HATCHED, v[2]);
    EXPECT_EQ(HS_DIAGCROSS, v[3]);
    ASSERT_EQ(S_OK, im->SetArrowStyle(0, 0x3000, 1, 2, 3, 4, 5, 1));
    im->GetArrowStyle(0, &valid, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(0x3000, valid);
    for (int i = 0; i < 6; ++i) EXPECT_EQ(i == 5 ? 1 : i + 1, v[i]);
    ASSERT_EQ(S_OK, im->SetTextShadowArt(0, 0xFC000, 2, 1, 1000, 3, 0x777777, 40));
    im->GetTextShadowArt(0, &valid, &v[0], &v[1], &v[2], &v[3], &v[4], &v[5]);
    EXPECT_EQ(0xFC000, valid);
    EXPECT_EQ(2, v[0]);
    EXPECT_EQ(1, v[1]);
    EXPECT_EQ(1000, v[2]);
    EXPECT_EQ(3, v[3]);
    EXPECT_EQ(0x777777, v[4]);
    EXPECT_EQ(40, v[5]);
    // A face name longer than the field is cut to it.
    std::string longFace(60, 'F');
    ASSERT_EQ(S_OK, im->SetTextFont(0, 0x3FFF, 18, 0, 0, 0, 700, 1, 0, 1, 0, 0, 0, 0, 34, B(longFace)));
    long ps, w, esc, ori, wt, it, un, so, cs, op, cp, q, pf;
    CComBSTR face;
    ASSERT_EQ(S_OK, im->GetTextFont(0, &valid, &ps, &w, &esc, &ori, &wt, &it, &un, &so, &cs, &op, &cp, &q, &pf, &face));
    EXPECT_EQ(0x3FFF, valid);
    EXPECT_EQ(18, ps);
    EXPECT_EQ(700, wt);
    EXPECT_EQ(1, it);
    EXPECT_EQ(1, so);
    EXPECT_EQ(34, pf);
    // The name field holds 32 characters with its terminator, so 31 of the 60 remain.
    EXPECT_EQ(std::string(31, 'F'), Narrow(face));
    // Only the family's own fields move: a wide mask on SetTextColor leaves
    // the vector colours alone.
    im->SetTextColor(0, -1, 0, 0, 0, 0);
    im->GetVectorColor(0, &valid, &v[0], &v[1], &v[2]);
    EXPECT_EQ(0x00AA00, v[1]);
}

// A change to the selection leaves one undo step, and a change to the value it already has leaves
// none. Mask 0x200 restricts the call to the line colour, word 32 of the record, so the fill of
// 0x000002 is still there at the end.
TEST(Attributes, TheSelectionTakesThemWithOneStepWhenSomethingChanges)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({0, 0, 5000, 5000}, 0x000001, 0x000002, true);
    f.Show(g);
    f.h.Command(40114);
    ASSERT_EQ(S_OK, f.im->SetVectorColor(1, 0x200, 0, 0, 0x00CC00));
    EXPECT_EQ(0x00CC00, f.Objects()[1].words[32]);
    EXPECT_TRUE(f.Undoable());
    f.im->UndoLast();
    EXPECT_EQ(0x000001, f.Objects()[1].words[32]);
    // Selected anew after the undo. Without a selection the next call would leave no undo step
    // either, and the check would prove nothing about equal values.
    f.h.Command(40114);
    f.im->SetVectorColor(1, 0x200, 0, 0, 0x000001);   // the same value
    EXPECT_FALSE(f.Undoable());
    long valid, filled, fill, line;
    f.im->GetVectorColor(1, &valid, &filled, &fill, &line);
    EXPECT_EQ(0x700, valid);
    EXPECT_EQ(0x000002, fill);
    // Grey-scale mode sets greys.
    f.im->SetGrayScaleMode(1);
    f.im->GetVectorColor(0, &valid, &filled, &fill, &line);
    EXPECT_EQ(0, line);
    EXPECT_EQ(0x323232, fill);
    f.im->SetTextColor(0, 0x6, 0, RGB(200, 100, 50), RGB(10, 250, 90), 0);
    long t, back, fore, align;
    f.im->GetTextColor(0, &valid, &t, &back, &fore, &align);
    // The grey is the smallest channel, not a weighted mean: 50 from (200, 100, 50) and 10 from
    // (10, 250, 90).
    EXPECT_EQ(RGB(50, 50, 50), back);
    EXPECT_EQ(RGB(10, 10, 10), fore);
    long e, c, uc, ue;
    for (long id : {40312L, 40313L, 40340L}) {
        f.im->UpdateCmdUI(id, &e, &c, &uc, &ue);
        EXPECT_EQ(0, e) << id;
    }
}

// The inserted image is selected but has no line colour to set. The call made for the selection
// therefore changes the defaults, which are read back with 0, and leaves no undo step.
TEST(Attributes, ImagesTakeNoVectorColourSoTheDefaultsDo)
{
    Fixture f;
    f.AddImage(10, 10, RGB(5, 5, 5), 72);
    f.im->SetVectorColor(1, 0x200, 0, 0, 0x123456);
    EXPECT_FALSE(f.Undoable());
    long valid, filled, fill, line;
    f.im->GetVectorColor(0, &valid, &filled, &fill, &line);
    EXPECT_EQ(0x123456, line);
}

TEST(Attributes, PaintPropertiesRoundTrip)
{
    Fixture f;
    CComVariant p(L"strength");
    ASSERT_EQ(S_OK, f.im->SetPaintProperties(40319, 30, 20, 1, p));
    long e, w, h, s;
    CComVariant back;
    ASSERT_EQ(S_OK, f.im->GetPaintProperties(&e, &w, &h, &s, &back));
    EXPECT_EQ(40319, e);
    EXPECT_EQ(30, w);
    EXPECT_EQ(20, h);
    EXPECT_EQ(1, s);
    EXPECT_TRUE(back == p);
}

// Text and fields ----------------------------------------------------------------------------------

TEST(Fields, PlaceholdersAreFoundSizedAndFilled)
{
    Fixture f;
    ASSERT_EQ(S_OK, f.im->AddText(B("Name here"), 1003));
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(4, r[1].type);
    // The field number is kept in word 11 of the text's record; the calls below find the text by
    // it.
    EXPECT_EQ(1003, r[1].words[11]);
    EXPECT_EQ(0xFF, r[1].words[40]);   // red until filled
    EXPECT_GE(r[1].bounds.right - r[1].bounds.left, 37500);
    long present = 0;
    f.im->GetIsFieldPresent(1003, &present);
    EXPECT_EQ(1, present);
    long l[13], cl, ct, cr, cb;
    CComBSTR face;
    ASSERT_EQ(S_OK, f.im->GetFieldSize(1003, &l[0], &l[1], &l[2], &l[3], &l[4], &l[5], &l[6], &l[7], &l[8], &l[9],
                                       &l[10], &l[11], &l[12], &face, &cl, &ct, &cr, &cb, &present));
    EXPECT_EQ(1, present);
    EXPECT_EQ(12, l[0]);
    EXPECT_EQ("Arial", Narrow(face));
    EXPECT_EQ(r[1].bounds, (RECT{cl, ct, cr, cb}));
    long ok = 0;
    ASSERT_EQ(S_OK, f.im->SetFieldValue(1003, B("Jane"), &ok));
    EXPECT_EQ(1, ok);
    r = f.Objects();
    EXPECT_EQ(0, r[1].words[40]);
    // The text starts at byte 265 of the record, which is not on a word boundary, so it is read
    // through a char pointer.
    EXPECT_STREQ("Jane", reinterpret_cast<const char*>(r[1].words.data()) + 265);
    // A field nobody has.
    BSTR none = SysAllocString(L"left");
    ASSERT_EQ(S_OK, f.im->GetFieldSize(1009, &l[0], &l[1], &l[2], &l[3], &l[4], &l[5], &l[6], &l[7], &l[8], &l[9],
                                       &l[10], &l[11], &l[12], &none, &cl, &ct, &cr, &cb, &present));
    EXPECT_EQ(0, present);
    EXPECT_EQ(nullptr, none);
    f.im->SetFieldValue(1009, B("x"), &ok);
    EXPECT_EQ(0, ok);
    f.im->GetIsFieldPresent(1009, &present);
    EXPECT_EQ(0, present);
}

TEST(Fields, TextIsCentredAndSelected)
{
    Fixture f;
    ASSERT_EQ(S_OK, f.im->AddText(B("Hello"), 0));
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(2u, r.size());
    LONG cx = (r[1].bounds.left + r[1].bounds.right) / 2, cy = (r[1].bounds.top + r[1].bounds.bottom) / 2;
    // 250 units are one pixel at 100 %, so AddText is held to the nearest pixel, while
    // CenterSelection below has to be exact to a unit.
    EXPECT_NEAR(25000, cx, 250);
    EXPECT_NEAR(18750, cy, 250);
    long e, c, uc, ue;
    f.im->UpdateCmdUI(40115, &e, &c, &uc, &ue);
    EXPECT_EQ(1, e);
    f.im->CenterSelection(1, 0, 0, 0);
    r = f.Objects();
    EXPECT_NEAR(25000, (r[1].bounds.left + r[1].bounds.right) / 2, 1);
}

// Commands, menus, accelerators and toolbars for the host ------------------------------------------

TEST(Host, UpdateCmdUIAndIsCmdIDTables)
{
    Fixture f;
    f.AddImage(40, 40, RGB(3, 3, 3), 144);
    struct { long id; HRESULT hr; long enable, check, useCheck, useEnable; } rows[] = {
        {40250, S_OK, 1, 1, 1, 1}, {40254, S_OK, 1, 0, 1, 1}, {40205, S_OK, 1, 1, 1, 0},
        {40206, S_OK, 1, 0, 1, 0}, {40214, S_OK, 1, 0, 1, 0}, {40313, S_OK, 1, 1, 1, 1},
        {40311, S_OK, 1, 0, 1, 1}, {40348, S_OK, 1, 1, 1, 1}, {40346, S_OK, 1, 0, 1, 1},
        {40300, S_OK, 1, 0, 0, 1}, {40280, S_OK, 1, 0, 0, 1}, {40270, S_OK, 1, 0, 0, 1},
        {40120, S_OK, 1, 0, 0, 1}, {40211, S_OK, 1, 0, 0, 1}, {40269, S_OK, 1, 0, 0, 1},
        {40001, S_OK, 1, 0, 0, 1}, {40213, S_FALSE, 0, 0, 0, 0}, {50000, S_FALSE, 0, 0, 0, 0},
    };
    for (const auto& r : rows) {
        // Preset to 9 so that the zeros of the S_FALSE rows must have been written: an id the
        // control does not know clears all four answers.
        long e = 9, c = 9, uc = 9, ue = 9;
        EXPECT_EQ(r.hr, f.im->UpdateCmdUI(r.id, &e, &c, &uc, &ue)) << r.id;
        EXPECT_EQ(r.enable, e) << r.id;
        EXPECT_EQ(r.check, c) << r.id;
        EXPECT_EQ(r.useCheck, uc) << r.id;
        EXPECT_EQ(r.useEnable, ue) << r.id;
    }
    f.h.Command(40115);
    long e, c, uc, ue;
    f.im->UpdateCmdUI(40280, &e, &c, &uc, &ue);
    EXPECT_EQ(0, e);
    // Tests both sides of each end of the two id ranges, 40001 to 40357 and 57634 to 57637.
    struct { long id, is; } ids[] = {{40000, 0}, {40001, 1}, {40357, 1}, {40358, 0}, {57633, 0},
                                     {57634, 1}, {57637, 1}, {57638, 0}};
    for (const auto& i : ids) {
        long is = -1;
        f.im->IsCmdID(i.id, &is);
        EXPECT_EQ(i.is, is) << i.id;
    }
}

TEST(Host, ToolbarSetsFollowTheApplicationNumber)
{
    Fixture f;
    struct { long app, count, imageW, imageH; } sets[] = {{1, 14, 16, 15}, {2, 9, 16, 15}, {3, 10, 16, 15}, {4, 14, 16, 15}};
    for (const auto& s : sets) {
        f.im->SetApplicationNumber(s.app);
        long count = 0, cx = 0, cy = 0;
        f.im->get_ToolBarButtonCount(&count);
        EXPECT_EQ(s.count, count) << s.app;
        ASSERT_EQ(S_OK, f.im->GetTBImgSize(&cx, &cy));
        EXPECT_EQ(s.imageW, cx);
        EXPECT_EQ(s.imageH, cy);
        ASSERT_EQ(S_OK, f.im->GetTBBttnSize(&cx, &cy));
        EXPECT_EQ(s.imageW + 7, cx);
        EXPECT_EQ(s.imageH + 7, cy);
        long id = 77;
        // Valid indexes run from 0 to count - 1. Outside them the call gives S_FALSE and leaves
        // the 77 alone.
        EXPECT_EQ(S_FALSE, f.im->get_TBItemID(-1, &id));
        EXPECT_EQ(S_FALSE, f.im->get_TBItemID(count, &id));
        EXPECT_EQ(77, id);
        EXPECT_EQ(S_OK, f.im->get_TBItemID(0, &id));
        EXPECT_EQ(40250, id);
    }
    f.im->SetApplicationNumber(1);
    long id = 0;
    f.im->get_TBItemID(7, &id);
    EXPECT_EQ(0, id);   // a separator
    long b[3] = {};
    ASSERT_EQ(S_OK, f.im->GetTBBMPs(&b[0], &b[1], &b[2]));
    for (long p : b) {
        BITMAP* bm = reinterpret_cast<BITMAP*>(p);
        ASSERT_NE(nullptr, bm);
        // One strip holds 12 pictures side by side, 16 pixels each. Buttons without a picture,
        // such as the separator above, account for the count of 14 being higher.
        EXPECT_EQ(16 * 12, bm->bmWidth);
        EXPECT_EQ(15, bm->bmHeight);
        ASSERT_NE(nullptr, bm->bmBits);
        // Both blocks are the caller's to free. The pixels go first, since their address is stored
        // in the structure.
        CoTaskMemFree(bm->bmBits);
        CoTaskMemFree(bm);
    }
    f.im->SetApplicationNumber(0);
    long count = 5, cx;
    f.im->get_ToolBarButtonCount(&count);
    EXPECT_EQ(0, count);
    EXPECT_EQ(E_FAIL, f.im->GetTBImgSize(&cx, &cx));
}

TEST(Host, BuildMenuCopiesTheControlsMenusIntoTheHosts)
{
    HMENU host = CreateMenu();
    for (const char* name : {"&File", "&View", "&Help"}) {
        HMENU popup = CreatePopupMenu();
        AppendMenuA(popup, MF_STRING, 100, "Item");
        AppendMenuA(host, MF_POPUP | MF_STRING, UINT_PTR(popup), name);
    }
    {
        // The control lives only in this block, so the checks after it see the host's menu without
        // the control.
        Fixture f;
        long menu = reinterpret_cast<long>(host);
        ASSERT_EQ(S_OK, f.im->BuildMenu(1, 0, &menu, 1));
        // The three popups of the host and seven of the control's. &View exists in both, so the
        // control's items are added to the host's popup instead of making a second one.
        EXPECT_EQ(10, GetMenuItemCount(host));
        char text[64];
        const char* expected[] = {"&File", "&Edit", "&View", "&Tools", "&Arrange", "&Image", "Effe&cts",
                                  "Co&lour", "F&ormat", "&Help"};
        for (int i = 0; i < 10; ++i) {
            GetMenuStringA(host, UINT(i), text, sizeof text, MF_BYPOSITION);
            EXPECT_STREQ(expected[i], text) << i;
        }
        HMENU view = GetSubMenu(host, 2);
        // The host's item, a separator and nine items from the control, the first of them at
        // position 2.
        EXPECT_EQ(1 + 1 + 9, GetMenuItemCount(view));
        EXPECT_EQ(40211u, GetMenuItemID(view, 2));
        long bad = 12345;
        EXPECT_EQ(E_FAIL, f.im->BuildMenu(1, 0, &bad, 0));
    }
    // The control is gone, its menus with it; the host's copies stay.
    for (int i = 0; i < GetMenuItemCount(host); ++i) EXPECT_TRUE(IsMenu(GetSubMenu(host, i))) << i;
    EXPECT_EQ(57635u, GetMenuItemID(GetSubMenu(host, 1), 0));
    DestroyMenu(host);

    // With the last argument 0, the four popups of the host get one more plus the number listed
    // here: for application 2 that makes 4 + 1 + 3 = 8. An unknown number such as 7 still gets the
    // one.
    struct { long app; int popups; } apps[] = {{2, 3}, {3, 1}, {4, 1}, {7, 0}, {1, 1}};
    for (const auto& a : apps) {
        Fixture f;
        HMENU m = CreateMenu();
        for (int i = 0; i < 4; ++i) AppendMenuA(m, MF_POPUP | MF_STRING, UINT_PTR(CreatePopupMenu()), "x");
        long menu = reinterpret_cast<long>(m);
        ASSERT_EQ(S_OK, f.im->BuildMenu(a.app, 0, &menu, 0));
        EXPECT_EQ(4 + 1 + a.popups, GetMenuItemCount(m)) << a.app;
        DestroyMenu(m);
    }
}

TEST(Host, AcceleratorTableJoinsTheHostsAndTheControls)
{
    Fixture f;
    ACCEL own[2] = {{FVIRTKEY | FCONTROL, 'O', 1}, {FVIRTKEY, VK_F5, 2}};
    HACCEL old = CreateAcceleratorTableA(own, 2);
    long made = 0;
    ASSERT_EQ(S_OK, f.im->BuildAccelTable(reinterpret_cast<long>(old), &made));
    HACCEL joined = reinterpret_cast<HACCEL>(made);
    ACCEL all[32];
    int n = CopyAcceleratorTableA(joined, all, 32);
    EXPECT_EQ(2 + 7, n);
    // The host's entries come first and keep their order, with the control's seven after them.
    EXPECT_EQ(1, all[0].cmd);
    EXPECT_EQ(2, all[1].cmd);
    EXPECT_EQ(40113, all[2].cmd);
    // The joined table is a new one, and the host's own is still valid, so each is destroyed
    // separately.
    DestroyAcceleratorTable(joined);
    DestroyAcceleratorTable(old);
    made = 9;
    EXPECT_EQ(S_FALSE, f.im->BuildAccelTable(0, &made));
    EXPECT_EQ(0, made);
}

TEST(Host, StringsOfTheLanguageLibrary)
{
    Fixture f;
    CComBSTR s;
    ASSERT_EQ(S_OK, f.im->GetIDString(7003, &s));
    EXPECT_STREQ(L"The image file could not be loaded.", s);
    // An id without a string gives S_OK and a null pointer. The call writes over the pointer
    // without freeing what it held, so the first string is kept in old and freed here.
    BSTR missing = SysAllocString(L"kept?");
    BSTR old = missing;
    EXPECT_EQ(S_OK, f.im->GetIDString(12, &missing));
    EXPECT_EQ(nullptr, missing);
    SysFreeString(old);
}

TEST(Host, IniFileSetsTheUndoLimitAndKeepsItWritten)
{
    char folder[MAX_PATH];
    GetCurrentDirectoryA(MAX_PATH, folder);
    std::string ini = std::string(folder) + "\\host.ini";
    // A file left from an earlier run would supply its own limit, and the default of 10 would not
    // be written. The full path matters too: the profile functions look for a bare name in the
    // Windows folder.
    DeleteFileA(ini.c_str());
    {
        Fixture f;
        ASSERT_EQ(S_OK, f.im->SetIniFilename(B(ini)));
        char value[16] = "";
        GetPrivateProfileStringA("ImageControl", "UndoStackSize", "", value, sizeof value, ini.c_str());
        EXPECT_STREQ("10", value);
    }
    WritePrivateProfileStringA("ImageControl", "UndoStackSize", "2", ini.c_str());
    Fixture f;
    ASSERT_EQ(S_OK, f.im->SetIniFilename(B(ini)));
    // Four deep steps, of which the last two stay.
    for (int i = 0; i < 4; ++i) {
        f.AddImage(10, 10, RGB(1, 1, 1), 72);
        f.h.Command(40113);
    }
    int undos = 0;
    // The bound of 20 ends the loop if undoing should never run out.
    while (f.Undoable() && undos < 20) {
        f.im->UndoLast();
        ++undos;
    }
    EXPECT_EQ(2, undos);
    char value[16] = "";
    GetPrivateProfileStringA("ImageControl", "UndoStackSize", "", value, sizeof value, ini.c_str());
    EXPECT_STREQ("2", value);
    // No name: nothing read or written.
    EXPECT_EQ(S_OK, f.im->SetIniFilename(B("")));
}

TEST(Host, ModesAndSmallQueries)
{
    Fixture f;
    f.AddImage(20, 40, RGB(1, 1, 1), 72);
    f.AddImage(20, 40, RGB(2, 2, 2), 72);
    long n = 0, sel = 0, pos = -1, portrait = -1, single = -1;
    f.im->GetNumberBitmaps(&n);
    EXPECT_EQ(2, n);
    f.im->SelectBitmap(0, &sel);
    EXPECT_EQ(1, sel);
    f.im->GetFirstSelectedBitmap(0, &pos);
    EXPECT_EQ(0, pos);
    // The page has two images, positions 0 and 1, so nothing is selected at 5 and the answer is 0.
    f.im->SelectBitmap(5, &sel);
    EXPECT_EQ(0, sel);
    f.im->IsPortrait(&portrait);
    EXPECT_EQ(0, portrait);
    f.im->SetPageSize(100, 200);
    f.im->IsPortrait(&portrait);
    EXPECT_EQ(1, portrait);
    f.im->IsSingleImage(&single);
    EXPECT_EQ(0, single);
    // The pointer's place, in points.
    f.im->SetPageSize(50000, 37500);
    f.h.Capture();
    f.h.Move(120, 100);
    long x = 0, y = 0;
    f.im->get_MouseLocX(&x);
    f.im->get_MouseLocY(&y);
    // The pointer is 120 - 100 = 20 pixels right of the page's corner and 100 - 75 = 25 below it.
    // At 100 % a pixel is 250 units, 1/72 inch, which is one point.
    EXPECT_EQ(20, x);
    EXPECT_EQ(25, y);
    // With undo off nothing is pushed, yet the host still hears of it.
    f.im->SetEditMode(0, 0, 1, 1);
    f.h.Command(40114);
    // Empties the record, so that the notice found below can only come from the command that
    // follows.
    f.h.Take();
    f.h.Command(40113);
    EXPECT_FALSE(f.Undoable());
    EXPECT_TRUE(f.h.Saw(4, 0));
}

TEST(Host, ViewRegionTakesFourLongsOnly)
{
    Fixture f;
    CComVariant bad(5L);
    EXPECT_EQ(E_FAIL, f.im->put_ViewRegion(bad));
    // The right element type but one value short, so the length is checked as well as the type.
    // The arrays stay the test's own after put_ViewRegion and are destroyed here.
    SAFEARRAY* three = SafeArrayCreateVector(VT_I4, 0, 3);
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = three;
    EXPECT_EQ(E_FAIL, f.im->put_ViewRegion(v));
    SafeArrayDestroy(three);
    SAFEARRAY* four = SafeArrayCreateVector(VT_I4, 0, 4);
    v.parray = four;
    EXPECT_EQ(S_OK, f.im->put_ViewRegion(v));
    SafeArrayDestroy(four);
}

TEST(Keys, HiddenSequenceInsertsItsImageOnlyInOrder)
{
    Fixture f;
    // The second q breaks the sequence and does not count as a new beginning, so the c and the 5
    // after it complete nothing. In the next line a wrong character in the middle does the same.
    for (char c : {'q', 'c', 'q', 'c', char(5)}) f.h.Post(WM_CHAR, WPARAM(BYTE(c)), 0);
    EXPECT_EQ(1u, f.Objects().size());
    for (char c : {'q', 'c', char(9), char(5)}) f.h.Post(WM_CHAR, WPARAM(BYTE(c)), 0);
    EXPECT_EQ(1u, f.Objects().size());
    for (char c : {'q', 'c', char(5)}) f.h.Post(WM_CHAR, WPARAM(BYTE(c)), 0);
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(3, r[1].type);
    char folder[MAX_PATH];
    GetTempPathA(MAX_PATH, folder);
    WIN32_FIND_DATAA fd;
    HANDLE find = FindFirstFileA((std::string(folder) + "Img*.tmp").c_str(), &fd);
    // The search covers the whole temporary folder, so this needs it to hold no other file of that
    // pattern.
    EXPECT_EQ(INVALID_HANDLE_VALUE, find);   // the file went again
    if (find != INVALID_HANDLE_VALUE) FindClose(find);
}

// By name --------------------------------------------------------------------------------------------

namespace {

HRESULT Call(IDispatch* d, const wchar_t* name, WORD flags, std::vector<CComVariant> args, VARIANT* result)
{
    DISPID id = 0;
    LPOLESTR n = const_cast<LPOLESTR>(name);
    HRESULT hr = d->GetIDsOfNames(IID_NULL, &n, 1, LOCALE_USER_DEFAULT, &id);
    if (FAILED(hr)) return hr;
    // Invoke expects the arguments last one first. These are plain copies of the variants: args
    // still owns the strings in them, so they are not cleared here.
    std::vector<VARIANT> reversed(args.rbegin(), args.rend());
    DISPPARAMS p = {reversed.data(), nullptr, UINT(reversed.size()), 0};
    // A property put has to pass its new value as an argument named DISPID_PROPERTYPUT.
    DISPID put = DISPID_PROPERTYPUT;
    if (flags == DISPATCH_PROPERTYPUT) {
        p.rgdispidNamedArgs = &put;
        p.cNamedArgs = 1;
    }
    EXCEPINFO ei = {};
    UINT bad = 0;
    hr = d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, flags, &p, result, &ei, &bad);
    // A member's own failure may come back as an exception carrying it.
    if (hr == DISP_E_EXCEPTION) {
        // The caller owns the three strings of the exception and frees them; the code in it then
        // stands for the member's own result, so callers compare it as they would through the
        // vtable.
        hr = ei.scode;
        SysFreeString(ei.bstrSource);
        SysFreeString(ei.bstrDescription);
        SysFreeString(ei.bstrHelpFile);
    }
    return hr;
}

} // namespace

TEST(Dispatch, MembersByName)
{
    Fixture f;
    IDispatch* d = f.h.dispatch;
    ASSERT_NE(nullptr, d);
    CComVariant r;
    ASSERT_EQ(S_OK, Call(d, L"SelectTool", DISPATCH_METHOD, {CComVariant(40254L)}, &r));
    // Invoke writes the result over the variant without releasing what it held, so it is emptied
    // before each reuse.
    r.Clear();
    ASSERT_EQ(S_OK, Call(d, L"GetTool", DISPATCH_METHOD, {}, &r));
    EXPECT_EQ(VT_I4, r.vt);
    EXPECT_EQ(40254, r.lVal);
    r.Clear();
    ASSERT_EQ(S_OK, Call(d, L"Width", DISPATCH_PROPERTYGET, {}, &r));
    EXPECT_EQ(50000, r.lVal);
    r.Clear();
    // The first argument is a string on purpose: Invoke converts it to the long the member takes.
    ASSERT_EQ(S_OK, Call(d, L"SetPageSize", DISPATCH_METHOD, {CComVariant(L"20000"), CComVariant(10000L)}, &r));
    long w = 0;
    f.im->get_Width(&w);
    EXPECT_EQ(20000, w);
    r.Clear();
    ASSERT_EQ(S_OK, Call(d, L"GetZoomString", DISPATCH_METHOD, {}, &r));
    EXPECT_EQ(VT_BSTR, r.vt);
    EXPECT_STREQ(L"100%", r.bstrVal);
    r.Clear();
    ASSERT_EQ(S_OK, Call(d, L"AddText", DISPATCH_METHOD, {CComVariant(L"by name"), CComVariant(0L)}, &r));
    EXPECT_EQ(2u, f.Objects().size());
    r.Clear();
    f.im->SetApplicationNumber(1);
    ASSERT_EQ(S_OK, Call(d, L"TBItemID", DISPATCH_PROPERTYGET, {CComVariant(1L)}, &r));
    EXPECT_EQ(40251, r.lVal);
    r.Clear();
    ASSERT_EQ(S_OK, Call(d, L"IsCmdID", DISPATCH_METHOD, {CComVariant(57637L)}, &r));
    EXPECT_EQ(1, r.lVal);
    r.Clear();
    // This one fails in GetIDsOfNames, before Invoke is reached; the missing argument below is
    // found by Invoke.
    EXPECT_EQ(DISP_E_UNKNOWNNAME, Call(d, L"NoSuchMember", DISPATCH_METHOD, {}, &r));
    EXPECT_EQ(DISP_E_BADPARAMCOUNT, Call(d, L"SelectTool", DISPATCH_METHOD, {}, &r));
    // A member's failure reaches the caller by name too.
    EXPECT_EQ(E_POINTER, Call(d, L"DeletePage", DISPATCH_METHOD, {CComVariant(0L)}, &r));
}
