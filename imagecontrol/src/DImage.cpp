// Image objects, the page's image operations, rendering and flattening.
#include "DObject.h"
#include "DLanguage.h"
#include <algorithm>
#include <cmath>
#include <cstring>

namespace {

// Restores the cursor on leaving the scope.
class WaitCursor
{
public:
    // The old cursor is taken while the wait cursor is being set, so nested uses restore in the
    // right order.
    WaitCursor() : old_(SetCursor(LoadCursor(nullptr, IDC_WAIT))) {}
    ~WaitCursor() { SetCursor(old_); }
private:
    HCURSOR old_;
};

VARIANT I4(long v)
{
    VARIANT x;
    VariantInit(&x);
    x.vt = VT_I4;
    x.lVal = v;
    return x;
}

} // namespace

// Image object ---------------------------------------------------------------------

CDImageObject::CDImageObject() : kind(3), image(nullptr), replacedPlaceholder(nullptr) {}

// Takes over the caller's reference without AddRef; the destructor releases it. A caller must not
// release the pointer again after handing it over.
CDImageObject::CDImageObject(int k, IImageLibObject* i) : kind(k), image(i), replacedPlaceholder(nullptr) {}

CDImageObject::~CDImageObject()
{
    if (image) image->Release();
    delete replacedPlaceholder;
}

// A shallow copy shares the library object through an extra reference, so pixel changes made to it
// show in both. A deep copy moves the state through an export and import into a new library
// object, which is released if that fails.
CDObject* CDImageObject::Clone(bool deep) const
{
    IImageLibObject* copy = image;
    if (deep && image) {
        copy = CreateImageLib(kind);
        if (!copy) ImgLib::Check(E_OUTOFMEMORY);
        try {
            long a, b;
            ImgLib::ExportState(image, a, b);
            ImgLib::ImportState(copy, a, b);
        } catch (...) {
            copy->Release();
            throw;
        }
    } else if (copy) {
        copy->AddRef();
    }
    CDImageObject* c = new CDImageObject(kind, copy);
    c->CopyCommon(*this);
    return c;
}

// Converts pixels to page units through the resolution: 600 pixels at 300 dpi give two inches, or
// 2 * kUnitsPerInch. A resolution of 0 gives a size of 0 instead of a division by zero.
SIZE CDImageObject::NaturalSize() const
{
    long w = ImgLib::Width(image), h = ImgLib::Height(image), x, y;
    ImgLib::Resolution(image, x, y);
    return {x ? LONG(w * kUnitsPerInch / x) : 0, y ? LONG(h * kUnitsPerInch / y) : 0};
}

// True also comes back when nothing needs drawing: no image, no mapper, or a place outside the
// visible part.
bool CDImageObject::Draw(HDC dc, const RECT& device, const RECT& pageRect)
{
    CDMapper* m = Mapper();
    if (!image || !m || !Visible(pageRect)) return true;
    RECT dest = bounds;
    if (!m->RectToDevice(dest)) return true;
    ImgLib::Draw(image, dc, device, dest, SRCCOPY);
    return true;
}

// Scales page units to pixels, rounds and clamps to the image. With bounds 1000 wide and 400
// pixels, x = 250 gives pixel 100, and x = 1200 is held at 400. The right and bottom edges are
// exclusive, so the image's own size is a valid result. Empty bounds give 0.
RECT CDImageObject::ToPixels(const RECT& r) const
{
    long pw = ImgLib::Width(image), ph = ImgLib::Height(image);
    LONG bw = RectWidth(bounds), bh = RectHeight(bounds);
    auto cx = [&](LONG x) { return bw ? std::max<LONG>(0, std::min<LONG>(pw, LONG((x - bounds.left) * double(pw) / bw + 0.5))) : 0; };
    auto cy = [&](LONG y) { return bh ? std::max<LONG>(0, std::min<LONG>(ph, LONG((y - bounds.top) * double(ph) / bh + 0.5))) : 0; };
    return {cx(r.left), cy(r.top), cx(r.right), cy(r.bottom)};
}

bool CDImageObject::PaintPixels(const RECT& r, COLORREF value)
{
    RECT px = ToPixels(r);
    for (LONG y = px.top; y < px.bottom; ++y)
        for (LONG x = px.left; x < px.right; ++x)
            ImgLib::SetPixelValue(image, x, y, value);
    return true;
}

void CDImageObject::GetResolution(LONG& x, LONG& y) const
{
    long a = 0, b = 0;
    if (image) ImgLib::Resolution(image, a, b);
    x = a;
    y = b;
}

// Shrinks r to the part that lies on the image and reports this in clipped. The flag is set but
// not reset here; CollectTargets clears it first. Without overlap r stays as it was.
bool CDImageObject::FindImageIn(RECT& r, CDImageObject*& found, int& clipped)
{
    RECT i;
    if (!IntersectRect(&i, &r, &bounds)) return false;
    found = this;
    if (!EqualRect(&i, &r)) {
        r = i;
        clipped = 1;
    }
    return true;
}

// Must succeed before an effect is applied through the targets. An image whose library kind lacks
// the effect is moved to the other kind, and stays there even if that kind cannot do it either.
// The bit depth is then changed if the effect asks for another one; 0 means no demand.
bool CDImageObject::PrepareForEffect(long effect)
{
    if (!ImgLib::IsEffectSupported(image, effect)) {
        WaitCursor wait;
        int other = OtherKind(kind);
        IImageLibObject* moved = SwitchKind(image, other);
        if (!moved) return false;
        image = moved;
        kind = other;
        if (!ImgLib::IsEffectSupported(image, effect)) return false;
    }
    try {
        long needed = ImgLib::RequiredBitDepth(image, effect);
        if (needed && needed != ImgLib::BitDepth(image)) ImgLib::SetBitDepth(image, needed);
    } catch (const _com_error&) {
        return false;
    }
    return true;
}

// The area comes in page units, and its type depends on areaKind: a vector of points for 3, a RECT
// otherwise. A null area means the whole image. Library errors pass through as exceptions to the
// caller.
bool CDImageObject::ApplyEffect(long effect, const void* area, long areaKind, const VARIANT& parameter)
{
    if (!area) {
        ImgLib::ApplyEffect(image, effect, nullptr, 0, parameter);
    } else if (areaKind == 3) {
        // The library takes a count followed by the points, in pixels.
        const std::vector<POINT>& pts = *static_cast<const std::vector<POINT>*>(area);
        // Three points need 1 + 2 * 3 = 7 values: the count, then x and y in turn. Each point goes
        // through ToPixels as an empty rectangle, from which the left and top are taken.
        std::vector<LONG> buf(1 + 2 * pts.size());
        buf[0] = LONG(pts.size());
        for (size_t i = 0; i < pts.size(); ++i) {
            RECT r = ToPixels({pts[i].x, pts[i].y, pts[i].x, pts[i].y});
            buf[1 + 2 * i] = r.left;
            buf[2 + 2 * i] = r.top;
        }
        ImgLib::ApplyEffect(image, effect, buf.data(), areaKind, parameter);
    } else {
        RECT r = ToPixels(*static_cast<const RECT*>(area));
        ImgLib::ApplyEffect(image, effect, &r, areaKind, parameter);
    }
    if (effect == ILE_ROTATE) {
        VARIANT v;
        VariantInit(&v);
        long degrees = 0;
        // The parameter may be of another type, so a converted copy supplies the angle for the
        // bounds. If it cannot be converted, the bounds are treated as turned by 0 degrees.
        if (SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(&parameter), 0, VT_I4))) degrees = v.lVal;
        POINT c = CentreOf(bounds);
        bounds = RotatedBounds(bounds, degrees, c.x, c.y);
        if (page) FitIntoPage();
    }
    return true;
}

void CDImageObject::FitIntoPage()
{
    if (!page) return;
    const RECT& pb = page->bounds;
    RECT r = bounds;
    // Shrinking comes before moving, because a rectangle larger than the page cannot be brought
    // inside by a shift.
    if (RectWidth(r) > RectWidth(pb) || RectHeight(r) > RectHeight(pb)) r = FitInto(pb, r);
    LONG dx = 0, dy = 0;
    if (r.left < pb.left) dx = pb.left - r.left;
    // On a page from 0 to 1000, an image from 900 to 1100 gets dx = 1000 - 1100 = -100 and ends at
    // 800 to 1000.
    if (r.right > pb.right) dx = pb.right - r.right;
    if (r.top < pb.top) dy = pb.top - r.top;
    if (r.bottom > pb.bottom) dy = pb.bottom - r.bottom;
    OffsetBounds(r, dx, dy);
    // An empty result is dropped, which keeps the old bounds and with them a usable scale for
    // ToPixels.
    if (RectWidth(r) && RectHeight(r)) bounds = r;
}

// False means that r misses the image. True does not promise a cut: it also comes back when the
// image already lies within r or the crop cannot be prepared, and the bounds then stay.
bool CDImageObject::CropTo(const RECT& r)
{
    RECT i;
    if (!IntersectRect(&i, &r, &bounds)) return false;
    if (EqualRect(&i, &bounds)) return true;
    if (PrepareForEffect(ILE_CROP)) {
        VARIANT empty;
        VariantInit(&empty);
        // The crop must run before the bounds change, since ToPixels uses the old bounds to find
        // the pixels to keep.
        ApplyEffect(ILE_CROP, &i, 1, empty);
        bounds = i;
    }
    return true;
}

// Page image operations --------------------------------------------------------------

CDImageObject* CDPageObject::AddImageFile(const char* path, bool select)
{
    int kind = ConfiguredKind();
    IImageLibObject* lib = CreateImageLib(kind);
    if (!lib) return nullptr;
    // From here the object owns the library reference, so deleting img on a failure releases both.
    CDImageObject* img = new CDImageObject(kind, lib);
    try {
        if (ImgLib::LoadFile(lib, path) < 0) {
            MessageBoxFor(nullptr, ResourceInstance(), 7003, MB_OK);
            delete img;
            return nullptr;
        }
        SIZE s = img->NaturalSize();
        img->bounds = {0, 0, s.cx, s.cy};
    } catch (const _com_error&) {
        MessageBoxFor(nullptr, ResourceInstance(), 7003, MB_OK);
        delete img;
        return nullptr;
    }
    // FitIntoPage does nothing without a page pointer, so it is set before the image is inserted.
    img->page = this;
    img->FitIntoPage();
    DeselectAll();
    Insert(img, false, select);
    return img;
}

CDImageObject* CDPageObject::AddImage(int kind, HGLOBAL dib, bool growPage)
{
    IImageLibObject* lib = CreateImageLib(kind);
    if (!lib) return nullptr;
    CDImageObject* img = new CDImageObject(kind, lib);
    try {
        ImgLib::PutDIB(lib, dib);   // the library owns the bitmap from here on
        SIZE s = img->NaturalSize();
        img->bounds = {0, 0, s.cx, s.cy};
    } catch (...) {
        delete img;
        throw;
    }
    img->page = this;
    // Either the page grows to take in the image, or the image is made to fit the page as it is.
    if (growPage) UnionRect(&bounds, &bounds, &img->bounds);
    else img->FitIntoPage();
    DeselectAll();
    Insert(img, false, true);
    return img;
}

HRESULT CDPageObject::InsertBlankImage(const RECT& r, LONG xdpi, LONG ydpi)
{
    int kind = ConfiguredKind();
    IImageLibObject* lib = CreateImageLib(kind);
    if (!lib) return E_OUTOFMEMORY;
    // The pixel count is units times dpi divided by units per inch, cut to a whole number: two
    // inches at 300 dpi give 600 pixels. Until an image object exists, a failure has to release
    // the library object directly.
    HRESULT hr = lib->CreateBlank(RectWidth(r) * xdpi / kUnitsPerInch, RectHeight(r) * ydpi / kUnitsPerInch,
                                  xdpi, ydpi);
    if (FAILED(hr)) {
        lib->Release();
        return hr;
    }
    CDImageObject* img = new CDImageObject(kind, lib);
    img->bounds = r;
    Insert(img, true, false);
    return S_OK;
}

// Works on the single selected image in three ways. An empty path deletes it, a null path brings
// back the placeholder it once replaced, and a real path loads a file into its place. With keep,
// the old placeholder is stored in the new image so that a null path can restore it.
bool CDPageObject::ReplacePlaceholder(const char* path, bool select, bool keep)
{
    CDImageObject* ph = SingleSelectedImage();
    if (!ph) return false;
    if (path && !*path) {
        Delete(ph);
        return true;
    }
    if (!path) {
        CDObject* back = ph->replacedPlaceholder;
        if (!back) return false;
        // The pointer is cleared first because the destructor of ph deletes whatever it still
        // refers to, and back is about to return to the page.
        ph->replacedPlaceholder = nullptr;
        InsertAt(back, size_t(IndexOf(ph)), false);
        Delete(ph);
        if (select) Select(back);
        return true;
    }
    // The position is taken before AddImageFile, whose insertion may move the placeholder. After
    // Detach the list is as before, so the index fits again.
    size_t position = size_t(IndexOf(ph));
    CDImageObject* img = AddImageFile(path, false);
    if (!img) return false;
    Detach(img);
    bool wideImage = RectWidth(img->bounds) > RectHeight(img->bounds);
    bool widePlace = RectWidth(ph->bounds) > RectHeight(ph->bounds);
    // Turns the picture when one of the two is wider than high and the other is not; a square
    // counts as not wide. The library is called directly and the sides are swapped by hand, so
    // bounds of 600 by 400 become 400 by 600 before they are fitted into the place.
    if (wideImage != widePlace) {
        VARIANT v = I4(-90);
        ImgLib::ApplyEffect(img->image, ILE_ROTATE, nullptr, 0, v);
        img->bounds = {0, 0, img->bounds.bottom, img->bounds.right};
    }
    img->bounds = FitInto(ph->bounds, img->bounds);
    DeselectAll();
    InsertAt(img, position, select);
    if (keep) {
        Detach(ph);
        img->replacedPlaceholder = ph;
    } else {
        Delete(ph);
    }
    return true;
}

bool CDPageObject::ReplaceLastImageWithPage(const CDPageObject& other, bool atFront)
{
    CDImageObject* frame = nullptr;
    for (size_t i = children.size(); i-- > 0 && !frame;)
        if (children[i]->IsImage()) frame = static_cast<CDImageObject*>(children[i]);
    if (!frame) return false;
    // The copy is made and the frame's bounds are read before the frame is deleted. The other page
    // stays unchanged, as its deep copy supplies the children that move here.
    CDPageObject* copy = static_cast<CDPageObject*>(other.Clone(true));
    copy->DeselectAll();
    RECT fitted = FitInto(frame->bounds, copy->bounds);
    Delete(frame);
    CDMapper m;
    m.Set(copy->bounds, fitted);
    std::vector<CDObject*> moved = copy->children;
    // The moved children now belong to this page. Emptying the lists keeps the deletion of the
    // copy from touching them.
    copy->children.clear();
    copy->targets.clear();
    for (size_t k = 0; k < moved.size(); ++k) {
        CDObject* c = moved[k];
        m.RectToDevice(c->bounds);
        // Both ways keep the children's order. At the front they take positions 0, 1, 2 and so on;
        // otherwise the list size is read anew for each one, so they follow one another at the
        // end.
        InsertAt(c, atFront ? k : children.size(), false);
    }
    delete copy;
    return true;
}

// Fills the list that PrepareTargets, ApplyEffectToTargets and ConvertTargetsToGray work on, so it
// has to run first. With a rectangle it finds at most one image and may shrink r. Without one it
// takes the selected images or, if there are none, the page's direct image children. The pointers
// are not owned and go stale once those images are deleted.
int CDPageObject::CollectTargets(RECT* r, int& clipped)
{
    targets.clear();
    clipped = 0;
    if (r) {
        CDImageObject* found = nullptr;
        if (FindImageIn(*r, found, clipped) && found) targets.push_back(found);
    } else {
        for (CDObject* o : selection)
            if (o->IsImage()) targets.push_back(static_cast<CDImageObject*>(o));
        if (targets.empty())
            for (CDObject* o : children)
                if (o->IsImage()) targets.push_back(static_cast<CDImageObject*>(o));
    }
    return int(targets.size());
}

// Stops at the first image that cannot be prepared. Images before it may already have changed kind
// or bit depth.
bool CDPageObject::PrepareTargets(long effect)
{
    for (CDImageObject* t : targets)
        if (!t->PrepareForEffect(effect)) return false;
    return true;
}

bool CDPageObject::ApplyEffectToTargets(long effect, const void* area, long areaKind, const VARIANT& parameter)
{
    bool pageSized = false;
    if (effect == ILE_ROTATE)
        for (CDImageObject* t : targets)
            if (IsPageSized(t->bounds)) pageSized = true;
    // Rotating an image that fills the page turns the page with everything on it. Other rotations
    // and effects stay with the targets.
    if (pageSized) {
        VARIANT v;
        VariantInit(&v);
        long degrees = 0;
        if (SUCCEEDED(VariantChangeType(&v, const_cast<VARIANT*>(&parameter), 0, VT_I4))) degrees = v.lVal;
        POINT c = CentreOf(bounds);
        RECT turned = RotatedBounds(bounds, degrees, c.x, c.y);
        // Moves the turned page back to the origin. A page of 800 by 600 turned by 90 degrees
        // about (400, 300) covers 100, -100 to 700, 700, so dx = -100, dy = 100 and the new size
        // is 600 by 800. Centre and shift come from the old bounds, which are replaced afterwards.
        LONG dx = -turned.left, dy = -turned.top;
        bounds = {0, 0, RectWidth(turned), RectHeight(turned)};
        bool ok = true;
        for (CDObject* o : children) {
            RECT out;
            o->Rotate(degrees, c.x, c.y, dx, dy, out);
            if (o->IsImage() && ok) {
                try {
                    // Calls the library and not the object's ApplyEffect, which would turn the
                    // bounds once more about the image's own centre. This covers the page's direct
                    // image children, whether or not they are targets.
                    ImgLib::ApplyEffect(static_cast<CDImageObject*>(o)->image, effect, nullptr, 0, parameter);
                } catch (const _com_error&) {
                    ok = false;
                }
            }
            o->bounds = out;
        }
        return ok;
    }
    for (CDImageObject* t : targets) {
        try {
            t->ApplyEffect(effect, area, areaKind, parameter);
        } catch (const _com_error&) {
            return false;
        }
    }
    return true;
}

// Prepares its targets itself, so PrepareTargets is not needed before it. An image that cannot be
// prepared is left as it is and the others go on.
bool CDPageObject::ConvertTargetsToGray()
{
    bool ok = false;
    VARIANT v = I4(0);
    for (CDImageObject* t : targets) {
        if (!t->PrepareForEffect(ILE_TO_GRAY)) continue;
        try {
            t->ApplyEffect(ILE_TO_GRAY, nullptr, 0, v);
            ok = true;
        } catch (const _com_error&) {
            ok = false;
        }
    }
    return ok;
}

// Rendering ------------------------------------------------------------------------

bool RenderToDIB(CDObject* obj, HDC dc, const RECT* rect, bool background, COLORREF fill,
                 LONG xdpi, LONG ydpi, LONG width, LONG height, HGLOBAL& dib)
{
    dib = nullptr;
    if (width <= 0 || height <= 0) return false;
    // A resolution of 0 means that the object's own is used, separately for x and y.
    if (!xdpi || !ydpi) {
        LONG x, y;
        obj->GetResolution(x, y);
        if (!xdpi) xdpi = x;
        if (!ydpi) ydpi = y;
    }
    RECT area = rect ? *rect : obj->bounds;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = width;
    bi.bmiHeader.biHeight = height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 24;
    bi.bmiHeader.biCompression = BI_RGB;
    bi.bmiHeader.biXPelsPerMeter = DpiToPelsPerMetre(xdpi);
    bi.bmiHeader.biYPelsPerMeter = DpiToPelsPerMetre(ydpi);
    void* bits = nullptr;
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = mem ? CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0) : nullptr;
    if (!bmp) {
        if (mem) DeleteDC(mem);
        return false;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT device = {0, 0, width, height};
    // With a background the whole bitmap is filled and the drawing is fitted inside it, so a
    // border may remain. Without one, the area is mapped onto the full bitmap.
    if (background) {
        HBRUSH b = CreateSolidBrush(fill);
        FillRect(mem, &device, b);
        DeleteObject(b);
        device = FitInto(device, {0, 0, RectWidth(area), RectHeight(area)});
    }
    CDPageObject* page = obj->page;
    CDMapper saved;
    if (page) {
        // Objects find their place through the page's mapper, so it is pointed at the bitmap for
        // this one drawing. The exception is caught below to make sure that the screen mapping
        // comes back.
        saved = page->mapper;
        page->mapper.Set(area, device);
    }
    bool ok = true;
    try {
        obj->Draw(mem, device, area);
    } catch (...) {
        ok = false;
    }
    if (page) page->mapper = saved;
    // GDI may still hold batched drawing calls, so they are flushed before the pixels are read.
    // The bitmap also has to leave the DC first, because GetDIBits requires one that is not
    // selected.
    GdiFlush();
    SelectObject(mem, old);
    if (ok) dib = PackDIB(mem, bmp, xdpi, ydpi);
    DeleteObject(bmp);
    DeleteDC(mem);
    return dib != nullptr;
}

// created tells who owns out. False means that out is obj itself, an image already at the wanted
// resolution; true means a new image that the caller must insert or delete.
bool FlattenObject(CDObject* obj, HDC dc, const RECT* rect, LONG xdpi, LONG ydpi, CDObject*& out, bool& created)
{
    out = nullptr;
    created = false;
    if (obj->IsImage()) {
        LONG x, y;
        obj->GetResolution(x, y);
        if (x == xdpi && y == ydpi) {
            out = obj;
            return true;
        }
    }
    // Renders with the higher resolution in both directions, and a resolution effect then brings
    // the image to the uneven pair.
    LONG dpi = std::max(xdpi, ydpi);
    RECT r = rect ? *rect : obj->bounds;
    HGLOBAL dib = nullptr;
    if (!RenderToDIB(obj, dc, &r, false, 0, dpi, dpi, RectWidth(r) * dpi / kUnitsPerInch,
                     RectHeight(r) * dpi / kUnitsPerInch, dib))
        return false;
    int kind = ConfiguredKind();
    IImageLibObject* lib = CreateImageLib(kind);
    if (!lib) {
        GlobalFree(dib);
        return false;
    }
    CDImageObject* img = new CDImageObject(kind, lib);
    try {
        ImgLib::PutDIB(lib, dib);
        // PutDIB has taken the bitmap, so clearing the handle keeps the error path from freeing it
        // again.
        dib = nullptr;
        if (xdpi != ydpi) {
            // Packs y into the high and x into the low 16 bits: x = 200 and y = 100 give 100 *
            // 65536 + 200 = 6553800.
            VARIANT v = I4((ydpi << 16) | (xdpi & 0xFFFF));
            ImgLib::ApplyEffect(lib, ILE_RESOLUTION, nullptr, 0, v);
        }
    } catch (const _com_error&) {
        if (dib) GlobalFree(dib);
        delete img;
        return false;
    }
    img->bounds = r;
    out = img;
    created = true;
    return true;
}

bool CDPageObject::FlattenObjects(HDC dc, bool selectionOnly, LONG xdpi, LONG ydpi)
{
    // Works on a copy of the list, because Delete and Insert change the page's own lists during
    // the loop. If one object fails, those before it stay flattened.
    std::vector<CDObject*> list = selectionOnly ? selection : children;
    if (list.empty()) return true;
    if (!xdpi || !ydpi) {
        LONG x, y;
        list[0]->GetResolution(x, y);
        if (!xdpi) xdpi = x;
        if (!ydpi) ydpi = y;
    }
    for (CDObject* o : list) {
        CDObject* out;
        bool created;
        if (!FlattenObject(o, dc, nullptr, xdpi, ydpi, out, created)) return false;
        if (!created) continue;
        Delete(o);
        Insert(out, false, selectionOnly);
    }
    return true;
}

bool CDPageObject::FlattenPage(HDC dc, bool usePageRect, LONG xdpi, LONG ydpi, int& changed)
{
    changed = 0;
    if (children.empty() && !usePageRect) return true;
    // A single image needs no work if it has the wanted resolution and fills the page, or if the
    // page rectangle does not matter. A requested resolution of 0 accepts what the image has.
    if (children.size() == 1 && children[0]->IsImage() &&
        (EqualRect(&children[0]->bounds, &bounds) || !usePageRect)) {
        LONG x, y;
        children[0]->GetResolution(x, y);
        if ((!xdpi || x == xdpi) && (!ydpi || y == ydpi)) return true;
    }
    changed = 1;
    RECT area = bounds;
    if (!usePageRect && !children.empty()) {
        area = children[0]->bounds;
        for (CDObject* c : children) UnionRect(&area, &area, &c->bounds);
    }
    if (!xdpi || !ydpi) {
        LONG x, y;
        GetResolution(x, y);
        if (!xdpi) xdpi = x;
        if (!ydpi) ydpi = y;
        if (!xdpi || !ydpi) return false;
    }
    CDObject* out;
    bool created;
    // The new image is finished before the children are deleted, so a failed rendering leaves them
    // in place.
    if (!FlattenObject(this, dc, &area, xdpi, ydpi, out, created)) return false;
    DeselectAll();
    while (!children.empty()) Delete(children.back());
    Insert(out, false, false);
    return true;
}

// Bitmap utilities -----------------------------------------------------------------------

DWORD ColourTableSize(int bits, DWORD used)
{
    if (bits == 8) return used ? used * 4 : 1024;
    if (bits == 16 || bits == 32) return 12;
    if (bits == 24) return 0;
    return DWORD(4) << bits;
}

// Builds one block of header, colour table or masks, and pixels, which the caller frees. The
// bitmap must not be selected into a DC. The first GetDIBits call has no buffer and a bit count of
// 0, which makes it fill in the header alone.
HGLOBAL PackDIB(HDC dc, HBITMAP bitmap, LONG xdpi, LONG ydpi)
{
    struct { BITMAPINFOHEADER h; RGBQUAD c[256]; } bi = {};
    bi.h.biSize = sizeof bi.h;
    if (!GetDIBits(dc, bitmap, 0, 0, nullptr, reinterpret_cast<BITMAPINFO*>(&bi), DIB_RGB_COLORS))
        return nullptr;
    int bits = bi.h.biBitCount;
    DWORD table = bits == 16 || bits == 32 ? 12 : bits == 24 ? 0 : DWORD(4) << bits;
    bi.h.biCompression = bits == 16 || bits == 32 ? BI_BITFIELDS : BI_RGB;
    bi.h.biXPelsPerMeter = DpiToPelsPerMetre(xdpi);
    bi.h.biYPelsPerMeter = DpiToPelsPerMetre(ydpi);
    // Rows are padded to 4 bytes: 5 pixels of 24 bits are 120 bits, (120 + 31) / 32 = 4, so 16
    // bytes.
    DWORD stride = ((bi.h.biWidth * bits + 31) / 32) * 4;
    DWORD image = stride * DWORD(std::labs(bi.h.biHeight));
    bi.h.biSizeImage = image;
    HGLOBAL h = GlobalAlloc(GMEM_FIXED, sizeof bi.h + table + image);
    if (!h) return nullptr;
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    std::memcpy(p, &bi.h, sizeof bi.h);
    BITMAPINFO* info = reinterpret_cast<BITMAPINFO*>(p);
    if (!GetDIBits(dc, bitmap, 0, UINT(std::labs(bi.h.biHeight)), p + sizeof bi.h + table, info, DIB_RGB_COLORS)) {
        GlobalUnlock(h);
        GlobalFree(h);
        return nullptr;
    }
    // The second GetDIBits call fills in the header again, so the resolution is written once more
    // after it.
    info->bmiHeader.biXPelsPerMeter = DpiToPelsPerMetre(xdpi);
    info->bmiHeader.biYPelsPerMeter = DpiToPelsPerMetre(ydpi);
    GlobalUnlock(h);
    return h;
}

// Makes a mask of one bit per pixel, white with r in black; the right and bottom edges of r stay
// white. The caller frees the handle.
HGLOBAL MaskDIB(HDC dc, LONG width, LONG height, const RECT& r)
{
    HDC mem = CreateCompatibleDC(dc);
    HBITMAP bmp = CreateBitmap(width, height, 1, 1, nullptr);
    if (!mem || !bmp) {
        if (bmp) DeleteObject(bmp);
        if (mem) DeleteDC(mem);
        return nullptr;
    }
    HGDIOBJ old = SelectObject(mem, bmp);
    RECT all = {0, 0, width, height};
    FillRect(mem, &all, static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH)));
    FillRect(mem, &r, static_cast<HBRUSH>(GetStockObject(BLACK_BRUSH)));
    SelectObject(mem, old);
    HGLOBAL h = PackDIB(mem, bmp, 0, 0);
    DeleteObject(bmp);
    DeleteDC(mem);
    return h;
}

// Fills in a missing resolution and keeps one that is already there, separately for x and y.
// Blocks smaller than a header are left alone.
void SetDIBResolution(HGLOBAL handle, LONG xdpi, LONG ydpi)
{
    if (!handle || GlobalSize(handle) < sizeof(BITMAPINFOHEADER)) return;
    BITMAPINFOHEADER* h = static_cast<BITMAPINFOHEADER*>(GlobalLock(handle));
    if (!h) return;
    if (!h->biXPelsPerMeter) h->biXPelsPerMeter = DpiToPelsPerMetre(xdpi);
    if (!h->biYPelsPerMeter) h->biYPelsPerMeter = DpiToPelsPerMetre(ydpi);
    GlobalUnlock(handle);
}

// Returns an independent movable copy that the caller frees, or null for a null or empty handle.
// The contents are copied bytewise, so pointers or handles inside would be shared, not duplicated.
HGLOBAL CopyHandle(HGLOBAL handle)
{
    SIZE_T n = handle ? GlobalSize(handle) : 0;
    if (!n) return nullptr;
    HGLOBAL copy = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, n);
    if (!copy) return nullptr;
    const void* src = GlobalLock(handle);
    void* dst = GlobalLock(copy);
    if (src && dst) std::memcpy(dst, src, n);
    GlobalUnlock(copy);
    GlobalUnlock(handle);
    return copy;
}
