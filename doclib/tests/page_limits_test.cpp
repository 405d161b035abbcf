// Page images at the edges: widths whose rows need padding, frames larger
// than the library takes, and out-of-memory inside the codecs.
#include "flat_test_support.h"
#include "pageimage_test_support.h"

#include <quirekit.h>

#include <chrono>
#include <cstdint>

using namespace flattest;

namespace {

// What every packed bitmap handed out must satisfy: its rows are padded to
// four bytes, biSizeImage says so, the block holds them and our own reader
// takes it back.
void ExpectPaddedBlock(HGLOBAL h, int width, int height, int bpp)
{
    ASSERT_NE(nullptr, h);
    const BYTE* p = (const BYTE*)GlobalLock(h);
    ASSERT_NE(nullptr, p);
    BITMAPINFOHEADER bih = *(const BITMAPINFOHEADER*)p;
    GlobalUnlock(h);
    EXPECT_EQ(width, bih.biWidth);
    EXPECT_EQ(height, std::abs(bih.biHeight));
    EXPECT_EQ(bpp, bih.biBitCount);
    DWORD stride = (DWORD)(((width * bpp + 31) / 32) * 4);
    EXPECT_EQ(stride * (DWORD)height, bih.biSizeImage);
    EXPECT_GE(GlobalSize(h), 40 + (SIZE_T)CDIB::ColorSize(bpp) + stride * (SIZE_T)height);
    CDIB back((void*)h);
    EXPECT_NE(nullptr, back.m_lpBits);
    EXPECT_EQ(width, back.GetWidth());
}

void ExpectPaddedDIB(CDIB* dib, int width, int height, int bpp)
{
    ASSERT_NE(nullptr, dib);
    ASSERT_NE(nullptr, dib->m_lpBits);
    HGLOBAL h = (HGLOBAL)dib->CreateHandle();
    ExpectPaddedBlock(h, width, height, bpp);
    GlobalFree(h);
}

// A one-page document whose page image is w x h.
void MakePage(const std::string& path, int w, int h)
{
    Remove(path);
    ASSERT_EQ(0u, Create(path.c_str()));
    ASSERT_EQ(0u, BeginQuireDoc());
    RECT page = Rect(0, 0, w * 1440 / 150 + 1, h * 1440 / 150 + 1);
    ASSERT_EQ(0u, BeginQuirePage(1, &page));
    WriteBmp(path + ".bmp", w, h, 150, 1);
    ASSERT_EQ(0u, PageDIB((path + ".bmp").c_str()));
    ASSERT_EQ(0u, EndQuirePage());
    ASSERT_EQ(0u, EndQuireDoc());
    Close();
    Remove(path + ".bmp");
}

// A JBIG header (BIH) and what follows it.
std::string JbigHeader(uint32_t w, uint32_t h, int planes, uint32_t stripe, const std::string& rest)
{
    std::string s(20, '\0');
    s[2] = (char)planes;
    auto be = [&](int at, uint32_t v) {
        for (int i = 0; i < 4; i++)
            s[at + i] = (char)(v >> (24 - 8 * i));
    };
    be(4, w);
    be(8, h);
    be(12, stripe);
    s[18] = 0;
    s[19] = 0;
    return s + rest;
}

// Replaces (or adds, on a new file) the luminance stream of page 1.
void PutLuminance(const char* path, const std::string& bytes)
{
    CQuire doc;
    if (doc.Load(path) != 0)
    {
        ASSERT_EQ(0u, doc.Create(path));
        ASSERT_NE(nullptr, doc.AddPageTail(STGM_READWRITE));
    }
    IStream* s = doc.GetImageStream(1, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                    "Y.JBG");
    ASSERT_NE(nullptr, s);
    ULONG done = 0;
    s->Write(bytes.data(), (ULONG)bytes.size(), &done);
    s->Release();
    EXPECT_EQ(0u, doc.Close());
}

} // namespace

class PageWidths : public ::testing::TestWithParam<int>
{
protected:
    CurrentGuard guard;
};

TEST_P(PageWidths, EveryHandedOutBitmapHasPaddedRows)
{
    const int w = GetParam(), h = 37;
    const std::string path = "width" + std::to_string(w) + ".quire";
    MakePage(path, w, h);

    ASSERT_EQ(0u, Load(path.c_str()));
    HGLOBAL block = NULL;
    ASSERT_EQ(0u, GetPageDIB(1, &block));
    ExpectPaddedBlock(block, w, h, 24);
    GlobalFree(block);
    ASSERT_EQ(0u, GetThumbnailHDIB(&block, 1));
    const BITMAPINFOHEADER* t = (const BITMAPINFOHEADER*)GlobalLock(block);
    int tw = t->biWidth, th = std::abs(t->biHeight);
    GlobalUnlock(block);
    ExpectPaddedBlock(block, tw, th, 24);
    GlobalFree(block);
    Close();

    CQuire doc;
    ASSERT_EQ(0u, doc.Load(path.c_str()));
    for (int dpi : {0, 150, 75})
    {
        SCOPED_TRACE(dpi);
        CDIB* dib = NULL;
        ASSERT_EQ(0u, doc.GetDIB(1, &dib, dpi));
        ExpectPaddedDIB(dib, dib->GetWidth(), std::abs(dib->GetHeight()), 24);
        HGLOBAL thumb = CQuire::CreateThumbnailHDIB(dib, NULL);
        ExpectPaddedBlock(thumb, 100, 100, 24);
        GlobalFree(thumb);
        delete dib;
    }
    CDIB* grey = NULL;
    ASSERT_EQ(0u, doc.GetGrayDIB(1, &grey, 0));
    ExpectPaddedDIB(grey, w, h, 8);
    delete grey;
    CDIB* print = NULL;
    ASSERT_EQ(0u, doc.GetPrintDIB(NULL, 1, &print));
    ExpectPaddedDIB(print, w, h, 24);
    delete print;
    doc.Close();

    // The kit's own handles.
    for (int bpp : {1, 4, 8, 24})
    {
        SCOPED_TRACE(bpp);
        KITBITMAP k;
        memset(&k, 0, sizeof(k));
        ASSERT_EQ(KIT_SUCCESS, KitCreateBitmap(&k, KIT_MEMORY_CONVENTIONAL, w, h, bpp,
                                               KIT_ORDER_BGR, NULL, KIT_ROWS_TOPDOWN, NULL, 0));
        HGLOBAL kh = KitBitmapToHandle(&k);
        ExpectPaddedBlock(kh, w, h, bpp);
        GlobalFree(kh);
        KitFreeBitmap(&k);
    }
    Remove(path);
}

INSTANTIATE_TEST_SUITE_P(RowsNeedingPadding, PageWidths, ::testing::Values(1001, 1, 2, 3, 5, 999));

// Tiny luminance streams that declare frames beyond the library's limit are
// refused before anything is allocated: quickly, with a code, never an
// exception out of the export (the framework is loaded in this process).
TEST(PageLimits, HugeDeclaredFramesAreRefusedQuickly)
{
    CurrentGuard guard;
    const std::string stripeEnd("\xff\x02", 2);
    struct Case
    {
        uint32_t w, h;
        int planes;
    } cases[] = {
        {30000, 20000, 8},
        {30000, 20000, 1},
        {QUIRE_MAX_PAGE_SIDE + 1, 100, 5},
        {100, QUIRE_MAX_PAGE_SIDE + 1, 5},
        {65535, 65535, 1},
        {9000, 9000, 8},   // inside each side, beyond the page's pixels
    };
    for (const Case& c : cases)
    {
        DeleteFileA("huge.quire");
        SCOPED_TRACE(std::to_string(c.w) + "x" + std::to_string(c.h) + "x" +
                     std::to_string(c.planes));
        PutLuminance("huge.quire", JbigHeader(c.w, c.h, c.planes, c.h, stripeEnd));
        ASSERT_EQ(0u, Load("huge.quire"));
        auto start = std::chrono::steady_clock::now();
        HGLOBAL block = (HGLOBAL)1;
        UINT code = GetPageDIB(1, &block);
        double seconds =
            std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
        EXPECT_NE(0u, code);
        EXPECT_LT(seconds, 1.0);
        Close();
    }
    DeleteFileA("huge.quire");
}

// An image far larger than the page it belongs to is refused; one that fits
// its page is decoded.
TEST(PageLimits, ImageMustFitItsPageDescription)
{
    CurrentGuard guard;
    MakePage("fits.quire", 120, 90);
    ASSERT_EQ(0u, Load("fits.quire"));
    HGLOBAL block = NULL;
    ASSERT_EQ(0u, GetPageDIB(1, &block));
    GlobalFree(block);
    Close();

    // The same small page description with a luminance of 6000 x 6000.
    PutLuminance("fits.quire", JbigHeader(6000, 6000, 5, 6000, std::string("\xff\x02", 2)));
    CQuire doc;
    ASSERT_EQ(0u, doc.Load("fits.quire"));
    CDIB* dib = NULL;
    EXPECT_EQ((UINT)QUIRE_STORAGE, doc.GetDIB(1, &dib, 150));
    EXPECT_EQ(nullptr, dib);
    EXPECT_EQ((UINT)QUIRE_STORAGE, doc.GetGrayDIB(1, &dib, 0));
    doc.Close();
    DeleteFileA("fits.quire");
}

// The kit reached from a program that has the framework loaded: allocation
// failure inside the codec is the codec's error code, not an exception.
TEST(PageLimits, KitOutOfMemoryIsACodeWithTheFrameworkLoaded)
{
    ASSERT_NE(nullptr, GetModuleHandleA("QuireAfx.dll"));
    // Within the kit's own limits, but the frame and its stripe buffer do not
    // both fit a 32-bit process.
    std::string data = JbigHeader(30000, 20000, 8, 20000, std::string("\xff\x02", 2));
    char path[] = "kitoom.jbg";
    HANDLE f = CreateFileA(path, GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(f, data.data(), (DWORD)data.size(), &written, NULL);
    CloseHandle(f);
    KITBITMAP k;
    memset(&k, 0, sizeof(k));
    int rc = 0;
    EXPECT_NO_THROW(rc = KitLoadFile(path, &k, 0, KIT_ORDER_BGRORGRAY, NULL));
    EXPECT_LT(rc, 0);
    EXPECT_EQ(nullptr, k.Data);
    DeleteFileA(path);
}
