/*
 * Builds the objects the tests work on and gives them ways to look at the result. Pages,
 * rectangles and images are made with plain new and belong to the caller until inserted into a
 * page or wrapped in a smart pointer. Canvas lets GDI draw into memory that can be read pixel by
 * pixel, and PixelOfLib uses one to read a library image through its own drawing code. Messages go
 * to static lists while a MessageLog exists.
 */
#include "fixtures.h"

std::vector<std::string> MessageLog::texts, MessageLog::captions;

static int Record(HWND, const char* text, const char* caption, UINT style)
{
    // A std::string cannot be built from a null pointer, so missing texts are recorded as empty
    // strings and both lists stay the same length.
    MessageLog::texts.push_back(text ? text : "");
    MessageLog::captions.push_back(caption ? caption : "");
    return (style & MB_TYPEMASK) == MB_OKCANCEL ? IDOK : IDOK;
}

MessageLog::MessageLog()
{
    // The lists are static and outlive each log, so entries of an earlier test are cleared here.
    texts.clear();
    captions.clear();
    SetMessageSink(Record);
}

MessageLog::~MessageLog() { SetMessageSink(nullptr); }

Canvas::Canvas(int w_, int h_, COLORREF fill) : w(w_), h(h_)
{
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = w;
    // A negative height makes the bitmap top-down: row 0 in memory is the top row, which the
    // address computed in At relies on.
    bi.bmiHeader.biHeight = -h;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    dc_ = CreateCompatibleDC(nullptr);
    bmp_ = CreateDIBSection(dc_, &bi, DIB_RGB_COLORS, reinterpret_cast<void**>(&bits_), nullptr, 0);
    old_ = SelectObject(dc_, bmp_);
    RECT r = {0, 0, w, h};
    HBRUSH b = CreateSolidBrush(fill);
    FillRect(dc_, &r, b);
    DeleteObject(b);
}

Canvas::~Canvas()
{
    // A bitmap cannot be deleted while it is selected into a device context, so the old one goes
    // back first.
    SelectObject(dc_, old_);
    DeleteObject(bmp_);
    DeleteDC(dc_);
}

COLORREF Canvas::At(int x, int y) const
{
    // GDI may batch drawing calls; they must be carried out before the bitmap memory is read
    // directly.
    GdiFlush();
    // Rows are padded to a multiple of four bytes: a width of 10 needs 30 bytes and occupies 32.
    // Pixels are stored blue, green, red.
    const BYTE* p = bits_ + y * ((w * 3 + 3) & ~3) + x * 3;
    return RGB(p[2], p[1], p[0]);
}

int Canvas::Count(COLORREF c) const
{
    int n = 0;
    for (int y = 0; y < h; ++y)
        for (int x = 0; x < w; ++x)
            if (At(x, y) == c) ++n;
    return n;
}

VARIANT I4(long v)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

RECT R(LONG l, LONG t, LONG r, LONG b) { return RECT{l, t, r, b}; }

CDPageObject* NewPage(LONG w, LONG h)
{
    CDPageObject* p = new CDPageObject;
    p->bounds = {0, 0, w, h};
    return p;
}

CDRectObject* NewRect(LONG l, LONG t, LONG r, LONG b, bool filled, COLORREF fill)
{
    CDRectObject* o = new CDRectObject;
    o->bounds = {l, t, r, b};
    o->attr.filled = filled;
    o->attr.fillColour = fill;
    o->attr.penWidth = -1;
    return o;
}

IImageLibObject* NewLib(long w, long h, long dpi, int kind)
{
    IImageLibObject* o = CreateImageLib(kind);
    EXPECT_TRUE(o != nullptr);
    if (o) {
        // A failure is recorded but the object is still returned; the caller holds the one
        // reference from its creation.
        EXPECT_EQ(S_OK, o->CreateBlank(w, h, dpi, dpi));
    }
    return o;
}

CDImageObject* NewImage(LONG l, LONG t, LONG r, LONG b, long pw, long ph, int kind)
{
    // The pixel size and the bounds are independent, so the picture is stretched to whatever
    // rectangle the test gives.
    CDImageObject* i = new CDImageObject(kind, NewLib(pw, ph, 72, kind));
    i->bounds = {l, t, r, b};
    return i;
}

COLORREF PixelOfLib(IImageLibObject* o, int x, int y)
{
    long w = ImgLib::Width(o), h = ImgLib::Height(o);
    Canvas c{int(w), int(h)};
    // Source and target have the same size, so x and y are the image's own pixel coordinates.
    ImgLib::Draw(o, c.dc(), R(0, 0, w, h), R(0, 0, w, h), SRCCOPY);
    return c.At(x, y);
}
