// The image-library server as a client sees it: created through the
// registry (the CTest fixture registered it), called through its vtable
// and by name, pixels read back from memory device contexts.
#include <gtest/gtest.h>
#include "ImageLib.h"
#include <cstring>
#include <vector>

namespace {

// Drives image objects through COM and judges them by return codes, getters and pixels drawn into
// a bitmap in memory. Each test declares ComInit first, so it is destroyed last and COM outlives
// the Lib objects, whose destructors release their interfaces. MakeMarked gives an image a red and
// a blue pixel at places that turning or mirroring changes; PixelOf then draws the image at its
// own size onto a Canvas and reads one pixel back. Handles and area pointers travel as long
// values, so the code builds only where long is as wide as a pointer.
struct ComInit {
    ComInit() { CoInitialize(nullptr); }
    ~ComInit() { CoUninitialize(); }
};

class Lib
{
public:
    explicit Lib(const CLSID& clsid = CLSID_ImageLibKind3)
    {
        hr = CoCreateInstance(clsid, nullptr, CLSCTX_INPROC_SERVER | CLSCTX_INPROC_HANDLER |
                              CLSCTX_LOCAL_SERVER | CLSCTX_REMOTE_SERVER,
                              IID_IImageLibObject, reinterpret_cast<void**>(&p));
    }
    ~Lib() { if (p) p->Release(); }
    IImageLibObject* operator->() const { return p; }
    IImageLibObject* p = nullptr;
    HRESULT hr;
};

// A 24-bit memory context of w x h pixels, cleared to black.
class Canvas
{
public:
    Canvas(int w, int h) : w_(w), h_(h)
    {
        BITMAPINFO bi = {};
        bi.bmiHeader.biSize = sizeof bi.bmiHeader;
        bi.bmiHeader.biWidth = w;
        // A negative height makes the rows run from the top down, so At can count y from the start
        // of the block.
        bi.bmiHeader.biHeight = -h;
        bi.bmiHeader.biPlanes = 1;
        bi.bmiHeader.biBitCount = 24;
        dc_ = CreateCompatibleDC(nullptr);
        bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
        // The context's first bitmap is kept because a bitmap cannot be deleted while selected;
        // the destructor puts it back before deleting bmp_.
        old_ = SelectObject(dc_, bmp_);
    }
    ~Canvas() { SelectObject(dc_, old_); DeleteObject(bmp_); DeleteDC(dc_); }
    HDC dc() const { return dc_; }
    COLORREF At(int x, int y) const
    {
        // GDI may still hold drawing calls in its batch; without the flush the bytes read here
        // could predate the last Draw.
        GdiFlush();
        // Rows are padded to a multiple of 4 bytes: 7 pixels take 21 bytes, and (21 + 3) & ~3
        // gives 24. Each pixel is stored blue, green, red, hence the reversed indices below.
        const BYTE* p = bits_ + y * ((w_ * 3 + 3) & ~3) + x * 3;
        return RGB(p[2], p[1], p[0]);
    }
private:
    int w_, h_;
    HDC dc_;
    HBITMAP bmp_;
    HGDIOBJ old_;
    BYTE* bits_ = nullptr;
};

VARIANT I4(long v) { VARIANT x; VariantInit(&x); x.vt = VT_I4; x.lVal = v; return x; }

long Get(HRESULT (STDMETHODCALLTYPE IImageLibObject::*f)(long*), IImageLibObject* o)
{
    // An unlikely start value, so that a getter that returns S_OK without writing its result does
    // not pass as 0.
    long v = -12345;
    EXPECT_EQ(S_OK, (o->*f)(&v));
    return v;
}

COLORREF PixelOf(IImageLibObject* o, int x, int y)
{
    long w = Get(&IImageLibObject::GetWidth, o), h = Get(&IImageLibObject::GetHeight, o);
    Canvas c{int(w), int(h)};
    EXPECT_EQ(S_OK, o->Draw(reinterpret_cast<long>(c.dc()), 0, 0, w, h, 0, 0, w, h, SRCCOPY));
    return c.At(x, y);
}

// Blank 4 x 3 image with a red pixel at (1, 0) and a blue one at (3, 2).
void MakeMarked(IImageLibObject* o)
{
    ASSERT_EQ(S_OK, o->CreateBlank(4, 3, 150, 150));
    ASSERT_EQ(S_OK, o->SetPixelValue(1, 0, RGB(255, 0, 0)));
    ASSERT_EQ(S_OK, o->SetPixelValue(3, 2, RGB(0, 0, 255)));
}

} // namespace

TEST(ImageLib, EveryKindIsCreatedThroughTheRegistryAndKnowsItsKind)
{
    ComInit com;
    const CLSID* kinds[] = {&CLSID_ImageLibKind3, &CLSID_ImageLibKind4, &CLSID_ImageLibKind5};
    for (int i = 0; i < 3; ++i) {
        Lib lib(*kinds[i]);
        ASSERT_EQ(S_OK, lib.hr);
        EXPECT_EQ(i + 3, Get(&IImageLibObject::GetKind, lib.p));
        EXPECT_EQ(0, Get(&IImageLibObject::GetWidth, lib.p));
    }
    CLSID byName;
    ASSERT_EQ(S_OK, CLSIDFromProgID(L"QuireImageLib.Kind5", &byName));
    EXPECT_TRUE(IsEqualCLSID(byName, CLSID_ImageLibKind5));
}

TEST(ImageLib, CallsByNameThroughIDispatch)
{
    ComInit com;
    Lib lib;
    ASSERT_EQ(S_OK, lib->CreateBlank(7, 5, 96, 96));
    IDispatch* d = nullptr;
    ASSERT_EQ(S_OK, lib->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&d)));
    LPOLESTR name = const_cast<LPOLESTR>(L"GetHeight");
    DISPID id = 0;
    ASSERT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    DISPPARAMS none = {nullptr, nullptr, 0, 0};
    VARIANT result;
    VariantInit(&result);
    ASSERT_EQ(S_OK, d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &none, &result,
                              nullptr, nullptr));
    EXPECT_EQ(VT_I4, result.vt);
    EXPECT_EQ(5, result.lVal);
    // Arguments by name too: SetPixelValue(x, y, value) then read it back.
    name = const_cast<LPOLESTR>(L"SetPixelValue");
    ASSERT_EQ(S_OK, d->GetIDsOfNames(IID_NULL, &name, 1, LOCALE_USER_DEFAULT, &id));
    // IDispatch takes the last argument first: args[2] = 6 is x, args[1] = 2 is y and args[0] is
    // the green value.
    VARIANT args[3] = {I4(RGB(0, 255, 0)), I4(2), I4(6)};   // reversed order
    DISPPARAMS three = {args, nullptr, 3, 0};
    ASSERT_EQ(S_OK, d->Invoke(id, IID_NULL, LOCALE_USER_DEFAULT, DISPATCH_METHOD, &three, nullptr,
                              nullptr, nullptr));
    d->Release();
    EXPECT_EQ(RGB(0, 255, 0), PixelOf(lib.p, 6, 2));
}

TEST(ImageLib, DrawsStretchedAndClipped)
{
    ComInit com;
    Lib lib;
    MakeMarked(lib.p);
    Canvas c(16, 12);
    // Stretched 4x over the canvas, clipped to the left half.
    ASSERT_EQ(S_OK, lib->Draw(reinterpret_cast<long>(c.dc()), 0, 0, 8, 12, 0, 0, 16, 12, SRCCOPY));
    // 16 x 12 over 4 x 3 is a factor of 4, so canvas pixel (5, 2) shows image pixel (1, 0), the
    // red one, and (2, 2) shows (0, 0), white from CreateBlank. Pixel (14, 10) would show the blue
    // pixel (3, 2), but it lies beyond the clip edge at x = 8.
    EXPECT_EQ(RGB(255, 0, 0), c.At(5, 2));
    EXPECT_EQ(RGB(255, 255, 255), c.At(2, 2));
    EXPECT_EQ(RGB(0, 0, 0), c.At(14, 10));   // clipped away: the canvas stays black
}

TEST(ImageLib, PackedBitmapsRoundTripAndPutDibOwnsTheHandle)
{
    ComInit com;
    Lib a, b;
    MakeMarked(a.p);
    long h = 0;
    ASSERT_EQ(S_OK, a->GetDIB(&h));
    ASSERT_NE(0, h);
    // Success passes the block to b, so the test must not free h afterwards; a refused call leaves
    // it with the caller, as the next test checks.
    ASSERT_EQ(S_OK, b->PutDIB(h));
    EXPECT_EQ(0u, GlobalSize(reinterpret_cast<HGLOBAL>(h)));   // freed by the library
    EXPECT_EQ(4, Get(&IImageLibObject::GetWidth, b.p));
    long x, y;
    ASSERT_EQ(S_OK, b->GetResolution(&x, &y));
    EXPECT_EQ(150, x);
    EXPECT_EQ(RGB(255, 0, 0), PixelOf(b.p, 1, 0));
    EXPECT_EQ(RGB(0, 0, 255), PixelOf(b.p, 3, 2));
}

TEST(ImageLib, RefusesDamagedPackedBitmapsAndKeepsItsImage)
{
    ComInit com;
    Lib a, b;
    MakeMarked(a.p);
    // b starts 2 pixels wide and the blocks come from a 4 x 3 image, so a width still at 2 after a
    // refusal shows that b kept its own picture.
    ASSERT_EQ(S_OK, b->CreateBlank(2, 2, 72, 72));
    long h = 0;
    ASSERT_EQ(S_OK, a->GetDIB(&h));
    HGLOBAL g = reinterpret_cast<HGLOBAL>(h);
    // Each case damages one header field of a fresh copy, so a wrong answer can be traced to that
    // field. A height of 3000, for example, asks for 3000 rows of 12 bytes, 36000 in all, from a
    // block that holds 3 rows.
    struct Case { const char* what; void (*spoil)(BITMAPINFOHEADER*); };
    const Case cases[] = {
        {"huge width", [](BITMAPINFOHEADER* p) { p->biWidth = 0x7FFFFFFF; }},
        {"zero height", [](BITMAPINFOHEADER* p) { p->biHeight = 0; }},
        {"odd depth", [](BITMAPINFOHEADER* p) { p->biBitCount = 13; }},
        {"header size", [](BITMAPINFOHEADER* p) { p->biSize = 0xFFFF; }},
        {"rows past the end", [](BITMAPINFOHEADER* p) { p->biHeight = 3000; }},
    };
    for (const Case& c : cases) {
        HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE, GlobalSize(g));
        std::memcpy(GlobalLock(copy), GlobalLock(g), GlobalSize(g));
        c.spoil(static_cast<BITMAPINFOHEADER*>(GlobalLock(copy)));
        GlobalUnlock(copy); GlobalUnlock(copy); GlobalUnlock(g);
        EXPECT_EQ(E_INVALIDARG, b->PutDIB(reinterpret_cast<long>(copy))) << c.what;
        EXPECT_NE(0u, GlobalSize(copy)) << c.what;   // still the caller's
        GlobalFree(copy);
        EXPECT_EQ(2, Get(&IImageLibObject::GetWidth, b.p)) << c.what;
    }
    GlobalFree(g);
    EXPECT_EQ(E_INVALIDARG, b->PutDIB(0));
}

TEST(ImageLib, ExportAndImportCopyThePixels)
{
    ComInit com;
    Lib a, b;
    MakeMarked(a.p);
    long s1 = 0, s2 = 0;
    ASSERT_EQ(S_OK, a->ExportState(&s1, &s2));
    ASSERT_EQ(S_OK, b->ImportState(s1, s2));
    ASSERT_EQ(S_OK, a->SetPixelValue(1, 0, RGB(0, 0, 0)));      // the copy is independent
    EXPECT_EQ(RGB(255, 0, 0), PixelOf(b.p, 1, 0));
    // The two values belong together: changing the second by one is enough for a refusal.
    EXPECT_EQ(E_INVALIDARG, b->ImportState(s1, s2 + 1));
    EXPECT_EQ(E_INVALIDARG, b->ImportState(0x7FFF0000, ~0x7FFF0000));
}

TEST(ImageLib, GeometricEffects)
{
    ComInit com;
    // red is where the marked pixel must land. Positive angles turn clockwise: at 90 degrees (x,
    // y) goes to (2 - y, x), so (1, 0) becomes (2, 1); at -90 it goes to (y, 3 - x), which gives
    // (0, 2). 450 is 360 + 90 and must match 90.
    struct Case { long effect; long param; long w, h; POINT red; };
    // The red pixel starts at (1, 0) of a 4 x 3 image.
    const Case cases[] = {
        {ILE_ROTATE, 90, 3, 4, {2, 1}},
        {ILE_ROTATE, -90, 3, 4, {0, 2}},
        {ILE_ROTATE, 180, 4, 3, {2, 2}},
        {ILE_ROTATE, 450, 3, 4, {2, 1}},
        {ILE_FLIP_H, 0, 4, 3, {2, 0}},
        {ILE_FLIP_V, 0, 4, 3, {1, 2}},
    };
    for (const Case& c : cases) {
        Lib lib;
        MakeMarked(lib.p);
        ASSERT_EQ(S_OK, lib->ApplyEffect(c.effect, 0, 0, I4(c.param))) << c.effect << " " << c.param;
        EXPECT_EQ(c.w, Get(&IImageLibObject::GetWidth, lib.p)) << c.effect << " " << c.param;
        EXPECT_EQ(c.h, Get(&IImageLibObject::GetHeight, lib.p)) << c.effect << " " << c.param;
        EXPECT_EQ(RGB(255, 0, 0), PixelOf(lib.p, c.red.x, c.red.y)) << c.effect << " " << c.param;
    }
    Lib lib;
    MakeMarked(lib.p);
    // Left, top, right, bottom, with the last two excluded: 4 - 1 = 3 columns and 2 - 0 = 2 rows
    // remain, and the red pixel moves from (1, 0) to (0, 0).
    LONG crop[4] = {1, 0, 4, 2};
    ASSERT_EQ(S_OK, lib->ApplyEffect(ILE_CROP, reinterpret_cast<long>(crop), ILA_RECT, I4(0)));
    EXPECT_EQ(3, Get(&IImageLibObject::GetWidth, lib.p));
    EXPECT_EQ(2, Get(&IImageLibObject::GetHeight, lib.p));
    EXPECT_EQ(RGB(255, 0, 0), PixelOf(lib.p, 0, 0));
    // A 30-degree turn grows the bounding box and fills the corners white.
    ASSERT_EQ(S_OK, lib->CreateBlank(100, 50, 72, 72));
    ASSERT_EQ(S_OK, lib->ApplyEffect(ILE_ROTATE, 0, 0, I4(30)));
    EXPECT_EQ(112, Get(&IImageLibObject::GetWidth, lib.p));   // 100 cos 30 + 50 sin 30
    EXPECT_EQ(93, Get(&IImageLibObject::GetHeight, lib.p));
}

TEST(ImageLib, PixelEffectsInsideTheirArea)
{
    ComInit com;
    // inside is the colour expected at (3, 3). Inverting gives 255 - 128 = 127; fading by 50 goes
    // halfway to white, 128 + 127 / 2 = 191.5, stored as 191; brightening by 50 reaches the limit
    // of 255.
    struct Case { long effect; long param; long kind; COLORREF inside; };
    // A grey 10 x 10 image (128, 128, 128); areas cover the 4 x 4 square at (2, 2).
    const Case cases[] = {
        {ILE_BRIGHTNESS, 50, ILA_RECT, RGB(255, 255, 255)},
        {ILE_INVERT, 0, ILA_RECT, RGB(127, 127, 127)},
        {ILE_PAINT, RGB(10, 20, 30), ILA_ELLIPSE, RGB(10, 20, 30)},
        {ILE_FADE, 50, ILA_RECT, RGB(191, 191, 191)},
        {ILE_DARKEN, 100, ILA_POLYGON, RGB(0, 0, 0)},
        {ILE_COLOR, RGB(138, 128, 118), ILA_RECT, RGB(138, 128, 118)},
    };
    for (const Case& c : cases) {
        Lib lib;
        ASSERT_EQ(S_OK, lib->CreateBlank(10, 10, 72, 72));
        ASSERT_EQ(S_OK, lib->ApplyEffect(ILE_PAINT, 0, 0, I4(RGB(128, 128, 128))));
        LONG rect[4] = {2, 2, 6, 6};
        // A polygon area starts with its number of points, 4, followed by that many x, y pairs:
        // (2, 2), (6, 2), (6, 6), (2, 6). The other two area kinds take the four edges in rect.
        LONG poly[9] = {4, 2, 2, 6, 2, 6, 6, 2, 6};
        LONG* area = c.kind == ILA_POLYGON ? poly : rect;
        ASSERT_EQ(S_OK, lib->ApplyEffect(c.effect, reinterpret_cast<long>(area), c.kind, I4(c.param)))
            << c.effect;
        EXPECT_EQ(c.inside, PixelOf(lib.p, 3, 3)) << c.effect;
        EXPECT_EQ(RGB(128, 128, 128), PixelOf(lib.p, 7, 3)) << c.effect;   // outside
        EXPECT_EQ(RGB(128, 128, 128), PixelOf(lib.p, 3, 1)) << c.effect;
    }
    // The ellipse leaves the corners of its rectangle alone.
    Lib lib;
    ASSERT_EQ(S_OK, lib->CreateBlank(10, 10, 72, 72));
    LONG rect[4] = {0, 0, 10, 10};
    ASSERT_EQ(S_OK, lib->ApplyEffect(ILE_PAINT, reinterpret_cast<long>(rect), ILA_ELLIPSE, I4(0)));
    EXPECT_EQ(RGB(255, 255, 255), PixelOf(lib.p, 0, 0));
    EXPECT_EQ(RGB(0, 0, 0), PixelOf(lib.p, 5, 5));
}

TEST(ImageLib, DepthsResolutionAndKindSupport)
{
    ComInit com;
    Lib k3(CLSID_ImageLibKind3), k5(CLSID_ImageLibKind5);
    ASSERT_EQ(S_OK, k3->CreateBlank(8, 8, 72, 72));
    EXPECT_EQ(24, Get(&IImageLibObject::GetBitDepth, k3.p));
    ASSERT_EQ(S_OK, k3->ApplyEffect(ILE_TO_GRAY, 0, 0, I4(0)));
    EXPECT_EQ(8, Get(&IImageLibObject::GetBitDepth, k3.p));
    EXPECT_EQ(1, Get(&IImageLibObject::IsGrayscale, k3.p));
    ASSERT_EQ(S_OK, k3->SetBitDepth(1));
    EXPECT_EQ(1, Get(&IImageLibObject::GetBitDepth, k3.p));
    long bits = 0;
    ASSERT_EQ(S_OK, k3->RequiredBitDepth(ILE_BRIGHTNESS, &bits));
    EXPECT_EQ(24, bits);
    ASSERT_EQ(S_OK, k3->RequiredBitDepth(ILE_ROTATE, &bits));
    EXPECT_EQ(0, bits);
    // The low word is the horizontal resolution and the high word the vertical one, so x must come
    // back as 300 and y as 200.
    ASSERT_EQ(S_OK, k3->ApplyEffect(ILE_RESOLUTION, 0, 0, I4((200 << 16) | 300)));
    long x, y;
    ASSERT_EQ(S_OK, k3->GetResolution(&x, &y));
    EXPECT_EQ(300, x);
    EXPECT_EQ(200, y);
    ASSERT_EQ(S_OK, k3->ApplyEffect(40351, 0, 0, I4(0)));   // 300 dpi preset
    ASSERT_EQ(S_OK, k3->GetResolution(&x, &y));
    EXPECT_EQ(300, y);
    struct Case { long effect; long k3, k5; };
    const Case cases[] = {{ILE_REDEYE, 1, 0}, {ILE_LASSO_INVERT, 1, 0}, {ILE_MOSAIC, 0, 1},
                          {ILE_NOISE, 0, 1}, {ILE_BLUR, 1, 1}, {40305, 0, 0}};
    for (const Case& c : cases) {
        long s3 = -1, s5 = -1;
        ASSERT_EQ(S_OK, k3->IsEffectSupported(c.effect, &s3));
        ASSERT_EQ(S_OK, k5->IsEffectSupported(c.effect, &s5));
        EXPECT_EQ(c.k3, s3) << c.effect;
        EXPECT_EQ(c.k5, s5) << c.effect;
    }
    // The same effect fails in two ways: kind 3 does not support it even with an image held, while
    // kind 5 supports it but is still empty.
    EXPECT_EQ(E_NOTIMPL, k3->ApplyEffect(ILE_MOSAIC, 0, 0, I4(8)));
    EXPECT_EQ(E_UNEXPECTED, k5->ApplyEffect(ILE_MOSAIC, 0, 0, I4(8)));   // nothing held
    EXPECT_EQ(E_POINTER, k5->GetWidth(nullptr));
    EXPECT_EQ(E_INVALIDARG, k5->CreateBlank(0, 5, 72, 72));
}

TEST(ImageLib, SavesAndLoadsFilesThroughTheKit)
{
    ComInit com;
    Lib a, b;
    MakeMarked(a.p);
    BSTR path = SysAllocString(L"marked.bmp");
    ASSERT_EQ(S_OK, a->SaveFile(path, 6, 0));
    long status = 0;
    ASSERT_EQ(S_OK, b->LoadFile(path, &status));
    EXPECT_EQ(IMAGELIB_STATUS_OK, status);
    EXPECT_EQ(RGB(0, 0, 255), PixelOf(b.p, 3, 2));
    SysFreeString(path);
    path = SysAllocString(L"no such file.bmp");
    // A missing file is not a failed call: LoadFile returns S_OK and reports the failure as a
    // negative status, so both must be checked.
    ASSERT_EQ(S_OK, b->LoadFile(path, &status));
    EXPECT_LT(status, 0);
    EXPECT_EQ(4, Get(&IImageLibObject::GetWidth, b.p));   // kept
    SysFreeString(path);
    ASSERT_EQ(S_OK, b->LoadFile(nullptr, &status));
    EXPECT_EQ(IMAGELIB_STATUS_NOPATH, status);
}
