// Gem records: each object's block, the array, and the two conversions.
#include "DGems.h"
#include "DObject.h"
#include <algorithm>
#include <cstring>
#include <memory>
#include <vector>

namespace {

// The common header is 24 words of 4 bytes, words 0 to 23; data of the particular kind starts at
// word 24.
const DWORD kHeader = 96;

DWORD TextGemSize(const char* text) { return GEM_TEXT + DWORD(text ? std::strlen(text) : 0); }

// A LOGFONTA takes 60 bytes, or 15 words. Written at word 25 of a text record it ends with word
// 39, just before the text colour at word 40.
void WriteFont(LONG* w, const LOGFONTA& f) { std::memcpy(w, &f, sizeof f); }

struct Block
{
    const LONG* w;
    DWORD size;     // bytes that may be read: the smaller of the declared and the real size
};

} // namespace

// Writing ----------------------------------------------------------------------------

LONG* CDObject::BeginGem(HGLOBAL* handles, int index, DWORD size) const
{
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    if (!h) return nullptr;
    handles[index] = h;
    LONG* w = static_cast<LONG*>(GlobalLock(h));
    w[0] = id;
    w[1] = GetType();
    w[2] = LONG(size);
    w[3] = bounds.left; w[4] = bounds.top; w[5] = bounds.right; w[6] = bounds.bottom;
    w[7] = spare1;
    w[8] = spare2;
    // The selection flag is stripped on writing and again on reading, so a restored object starts
    // out unselected whatever the record says.
    w[9] = LONG(flags & ~DWORD(DOF_SELECTED));
    w[10] = spare3;
    w[11] = fieldCode;
    w[12] = LONG(layoutFlags);
    // The parent is stored by its number, with -1 for none. LinkParent uses this word to rebuild
    // the tree.
    w[23] = parent ? parent->id : -1;
    return w;
}

void CDObject::ReadCommon(const LONG* w)
{
    id = w[0];
    bounds = {w[3], w[4], w[5], w[6]};
    spare1 = w[7];
    spare2 = w[8];
    flags = DWORD(w[9]) & ~DWORD(DOF_SELECTED);
    spare3 = w[10];
    fieldCode = w[11];
    layoutFlags = DWORD(w[12]);
}

// The first two values are stored in swapped order, and Build reads them back the same way; a
// change here must be made there too. Build does not use the child count, because children attach
// themselves through their parent word.
void CDGroupObject::WriteGroupWords(LONG* w) const
{
    w[24] = groupValue[1];
    w[25] = groupValue[0];
    w[26] = groupValue[2];
    w[27] = groupValue[3];
    w[28] = LONG(children.size());
}

// An object's id serves as its slot in the handle table. The ids must therefore be fresh from
// Renumber, as PageToGems arranges, or objects would land in wrong slots or outside the table.
bool CDGroupObject::SerializeChildren(HGLOBAL* handles) const
{
    for (CDObject* c : children)
        if (!c->Serialize(handles, c->id)) return false;
    return true;
}

bool CDGroupObject::Serialize(HGLOBAL* handles, int index) const
{
    LONG* w = BeginGem(handles, index, GEM_GROUP);
    if (!w) return false;
    WriteGroupWords(w);
    GlobalUnlock(handles[index]);
    return SerializeChildren(handles);
}

bool CDPageObject::Serialize(HGLOBAL* handles, int index) const
{
    LONG* w = BeginGem(handles, index, GEM_PAGE);
    if (!w) return false;
    WriteGroupWords(w);
    w[29] = pageValue[0];
    w[30] = pageValue[1];
    w[31] = LONG(background);
    GlobalUnlock(handles[index]);
    return SerializeChildren(handles);
}

bool CDImageObject::Serialize(HGLOBAL* handles, int index) const
{
    if (!image) return false;
    if (kind != 3) {
        // Records always carry kind 3; the live image moves too.
        IImageLibObject* moved = SwitchKind(image, 3);
        if (!moved) return false;
        image = moved;
        const_cast<CDImageObject*>(this)->kind = 3;
    }
    LONG* w = BeginGem(handles, index, GEM_IMAGE);
    if (!w) return false;
    w[32] = 3;
    w[33] = reinterpret_cast<LONG>(image);
    // Build later gives this reference to the new object without another AddRef, so a set of
    // records can be turned into a page only once.
    image->AddRef();   // the record's own reference
    GlobalUnlock(handles[index]);
    return true;
}

// The attributes are copied as raw bytes from word 24. They must fit into ten words, because
// arrows and polygons put their own data at word 34.
void CDVectorObject::WriteVectorWords(LONG* w) const { std::memcpy(w + 24, &attr, sizeof attr); }
void CDVectorObject::ReadVectorWords(const LONG* w) { std::memcpy(&attr, w + 24, sizeof attr); }

#define SHAPE_SERIALIZE(Class)                                            \
    bool Class::Serialize(HGLOBAL* handles, int index) const              \
    {                                                                     \
        LONG* w = BeginGem(handles, index, GEM_SHAPE);                    \
        if (!w) return false;                                             \
        WriteVectorWords(w);                                              \
        GlobalUnlock(handles[index]);                                     \
        return true;                                                      \
    }
SHAPE_SERIALIZE(CDRectObject)
SHAPE_SERIALIZE(CDEllipseObject)
SHAPE_SERIALIZE(CDRoundRectObject)
#undef SHAPE_SERIALIZE

bool CDArrowObject::Serialize(HGLOBAL* handles, int index) const
{
    LONG* w = BeginGem(handles, index, GEM_ARROW);
    if (!w) return false;
    WriteVectorWords(w);
    w[34] = startCorner[0]; w[35] = startCorner[1];
    w[36] = endCorner[0]; w[37] = endCorner[1];
    std::memcpy(w + 38, &startHead, sizeof startHead);
    std::memcpy(w + 41, &endHead, sizeof endHead);
    GlobalUnlock(handles[index]);
    return true;
}

bool CDPolyObject::Serialize(HGLOBAL* handles, int index) const
{
    // A polygon record grows by 8 bytes for each point, an x and a y of 4 bytes. Three points add
    // 24 bytes after the count in word 34.
    LONG* w = BeginGem(handles, index, GEM_POLY + 8 * DWORD(points.size()));
    if (!w) return false;
    WriteVectorWords(w);
    w[34] = LONG(points.size());
    if (!points.empty()) std::memcpy(w + 35, points.data(), 8 * points.size());
    GlobalUnlock(handles[index]);
    return true;
}

bool CDTextObject::Serialize(HGLOBAL* handles, int index) const
{
    DWORD size = TextGemSize(text);
    LONG* w = BeginGem(handles, index, size);
    if (!w) return false;
    const CDTextAttributes& a = *attributes;
    w[24] = a.pointSize;
    WriteFont(w + 25, a.font);
    w[40] = LONG(a.textColour); w[41] = LONG(a.backColour); w[42] = a.transparent; w[43] = a.reserved1;
    w[44] = a.curveLayout; w[45] = a.shadowOn; w[46] = a.shadowOffset; w[47] = a.shadowDirection;
    w[48] = a.shadowIntensity; w[49] = LONG(a.shadowColour); w[50] = a.alignment;
    size_t n = text ? std::strlen(text) : 0;
    // The stored length includes the terminator, but the terminator itself is not copied; the
    // zeroed block supplies it. For "abc" the length is 4, the letters fill bytes 265 to 267, and
    // byte 268 stays zero.
    w[65] = LONG(n + 1);
    BYTE* b = reinterpret_cast<BYTE*>(w);
    b[264] = 1;
    if (n) std::memcpy(b + 265, text, n);
    GlobalUnlock(handles[index]);
    return true;
}

// Reading ----------------------------------------------------------------------------

namespace {

// An object from one record, or null when the record cannot be read.
CDObject* Build(const Block& b)
{
    // The size is tested against the header before the type word is read, and against the size of
    // the kind before its own words are read. The unique_ptr frees a half-built object on an early
    // return.
    const LONG* w = b.w;
    if (b.size < kHeader) return nullptr;
    std::unique_ptr<CDObject> o;
    switch (w[1]) {
    case DOT_GROUP: {
        if (b.size < GEM_GROUP) return nullptr;
        auto g = std::make_unique<CDGroupObject>();
        g->groupValue[1] = w[24]; g->groupValue[0] = w[25]; g->groupValue[2] = w[26]; g->groupValue[3] = w[27];
        o = std::move(g);
        break;
    }
    case DOT_PAGE: {
        if (b.size < GEM_PAGE) return nullptr;
        auto p = std::make_unique<CDPageObject>();
        p->groupValue[1] = w[24]; p->groupValue[0] = w[25]; p->groupValue[2] = w[26]; p->groupValue[3] = w[27];
        p->pageValue[0] = w[29];
        p->pageValue[1] = w[30];
        p->background = COLORREF(w[31]);
        o = std::move(p);
        break;
    }
    case DOT_IMAGE: {
        // Checking kind and pointer before creating the object means that a rejected record leaves
        // the image reference untouched.
        if (b.size < GEM_IMAGE || w[32] < 3 || w[32] > 5 || !w[33]) return nullptr;
        // The record's reference passes to the object.
        o = std::make_unique<CDImageObject>(int(w[32]), reinterpret_cast<IImageLibObject*>(w[33]));
        break;
    }
    case DOT_TEXT: {
        if (b.size < GEM_TEXT) return nullptr;
        LONG len = w[65];
        const BYTE* bytes = reinterpret_cast<const BYTE*>(w);
        // The length must be at least 1, fit into the bytes after offset 265 and end on a zero
        // byte. SetText can then read the text as a C string without running past the block.
        if (len < 1 || DWORD(len) > b.size - 265 || bytes[265 + len - 1] != 0) return nullptr;
        auto t = std::make_unique<CDTextObject>();
        CDTextAttributes& a = *t->attributes;
        a.pointSize = w[24];
        std::memcpy(&a.font, w + 25, sizeof a.font);
        // The face name comes from raw bytes, so its last character is forced to zero to keep it a
        // terminated string.
        a.font.lfFaceName[LF_FACESIZE - 1] = 0;
        a.textColour = COLORREF(w[40]); a.backColour = COLORREF(w[41]); a.transparent = w[42];
        a.reserved1 = w[43]; a.curveLayout = w[44]; a.shadowOn = w[45]; a.shadowOffset = w[46];
        a.shadowDirection = w[47]; a.shadowIntensity = w[48]; a.shadowColour = COLORREF(w[49]);
        a.alignment = w[50];
        if (!t->SetText(reinterpret_cast<const char*>(bytes + 265))) return nullptr;
        o = std::move(t);
        break;
    }
    case DOT_ARROW: {
        if (b.size < GEM_ARROW) return nullptr;
        auto a = std::make_unique<CDArrowObject>();
        a->startCorner[0] = w[34] != 0; a->startCorner[1] = w[35] != 0;
        a->endCorner[0] = w[36] != 0; a->endCorner[1] = w[37] != 0;
        std::memcpy(&a->startHead, w + 38, sizeof a->startHead);
        std::memcpy(&a->endHead, w + 41, sizeof a->endHead);
        o = std::move(a);
        break;
    }
    case DOT_RECT: if (b.size < GEM_SHAPE) return nullptr; o = std::make_unique<CDRectObject>(); break;
    case DOT_ELLIPSE: if (b.size < GEM_SHAPE) return nullptr; o = std::make_unique<CDEllipseObject>(); break;
    case DOT_ROUNDRECT: if (b.size < GEM_SHAPE) return nullptr; o = std::make_unique<CDRoundRectObject>(); break;
    case DOT_POLY: {
        if (b.size < GEM_POLY) return nullptr;
        LONG n = w[34];
        // Dividing the room instead of multiplying n keeps a huge count from overflowing the test.
        // With 20 bytes beyond GEM_POLY, 20 / 8 allows two points and a count of 3 is refused.
        if (n < 0 || DWORD(n) > (b.size - GEM_POLY) / 8) return nullptr;
        auto p = std::make_unique<CDPolyObject>();
        p->points.assign(reinterpret_cast<const POINT*>(w + 35), reinterpret_cast<const POINT*>(w + 35) + n);
        p->count = n;
        o = std::move(p);
        break;
    }
    default:
        return nullptr;
    }
    o->ReadCommonFromGem(w);
    // The cast relies on IsVector being true solely for classes derived from CDVectorObject.
    // Attributes of these kinds are read here once, not in the separate cases.
    if (o->IsVector()) static_cast<CDVectorObject*>(o.get())->ReadVectorWordsFromGem(w);
    return o.release();
}

// Sets the page pointer throughout the tree. The page itself gets a pointer to itself, which lets
// code such as RenderToDIB treat it like any other object.
void SetPages(CDObject* o, CDPageObject* page)
{
    o->page = page;
    if (o->GetType() == DOT_GROUP || o->GetType() == DOT_PAGE)
        for (CDObject* c : static_cast<CDGroupObject*>(o)->children) SetPages(c, page);
}

} // namespace

void CDObject::ReadCommonFromGem(const LONG* w) { ReadCommon(w); }
void CDVectorObject::ReadVectorWordsFromGem(const LONG* w) { ReadVectorWords(w); }

// Needs id to be the object's position in the array, since the parent must stand before it. An
// object at position 3 can hang under 0 to 2, but not under itself or 4. False leaves the object
// unattached, and the caller deletes it.
bool CDObject::LinkParent(const LONG* gem, CDObject** objects, int count, CDPageObject*)
{
    LONG p = gem[23];
    // Only an earlier element that is a group: no cycles, no foreign kinds.
    if (p < 0 || p >= count || p >= LONG(id) || !objects[p]) return false;
    int t = objects[p]->GetType();
    if (t != DOT_GROUP && t != DOT_PAGE) return false;
    CDGroupObject* g = static_cast<CDGroupObject*>(objects[p]);
    PushInside(bounds, g->bounds);
    g->Append(this);
    return true;
}

// On success the array holds the block handles as 32-bit values and the caller owns them. gems is
// initialised without being cleared, so it must not hold a value that needs freeing.
bool PageToGems(CDPageObject* page, VARIANT& gems, int& count)
{
    if (!page) return false;
    int n = page->Renumber();
    std::vector<HGLOBAL> table(size_t(n), nullptr);
    bool ok = page->Serialize(table.data(), 0);
    SAFEARRAY* sa = ok ? SafeArrayCreateVector(VT_I4, 0, ULONG(n)) : nullptr;
    if (!sa) {
        // Frees a partly filled table. The image references taken by Serialize have to be released
        // before their blocks go, as the pointers are stored nowhere else in the records.
        for (HGLOBAL h : table) {
            if (!h) continue;
            const LONG* w = static_cast<const LONG*>(GlobalLock(h));
            if (w[1] == DOT_IMAGE && w[33]) reinterpret_cast<IImageLibObject*>(w[33])->Release();
            GlobalUnlock(h);
            GlobalFree(h);
        }
        return false;
    }
    for (LONG i = 0; i < n; ++i) {
        LONG v = reinterpret_cast<LONG>(table[size_t(i)]);
        SafeArrayPutElement(sa, &i, &v);
    }
    VariantInit(&gems);
    gems.vt = VT_ARRAY | VT_I4;
    gems.parray = sa;
    count = n;
    return true;
}

CDPageObject* GemsToPage(const VARIANT& gems, int count)
{
    if (gems.vt != (VT_ARRAY | VT_I4) || !gems.parray || SafeArrayGetDim(gems.parray) != 1 || count <= 0)
        return nullptr;
    LONG lo = 0, hi = -1;
    SafeArrayGetLBound(gems.parray, 1, &lo);
    SafeArrayGetUBound(gems.parray, 1, &hi);
    // Limits count to the elements present. An array with bounds 1 to 5 and a count of 8 gives
    // min(8, 5 + 1 - 1) = 5.
    if (lo != 0 || hi + 1 < count) count = std::min<LONG>(count, hi + 1 - lo);
    if (count <= 0) return nullptr;
    std::vector<CDObject*> objects(size_t(count), nullptr);
    std::vector<std::vector<LONG>> words{size_t(count)};
    for (LONG i = 0; i < count; ++i) {
        LONG index = i + lo, v = 0;
        if (FAILED(SafeArrayGetElement(gems.parray, &index, &v)) || !v) continue;
        HGLOBAL h = reinterpret_cast<HGLOBAL>(v);
        SIZE_T real = GlobalSize(h);
        const LONG* w = real >= kHeader ? static_cast<const LONG*>(GlobalLock(h)) : nullptr;
        if (!w) continue;
        DWORD declared = DWORD(w[2]);
        // The smaller size wins, so neither a block cut short nor an overstated size word lets
        // Build read outside the memory. Word 2 can be read here because the block is known to
        // hold a full header.
        Block b = {w, DWORD(std::min<SIZE_T>(real, declared))};
        try {
            objects[size_t(i)] = Build(b);
            if (objects[size_t(i)]) {
                // The position replaces the stored id, as LinkParent compares it with the parent
                // number. The header words are copied because linking happens after the block is
                // unlocked.
                objects[size_t(i)]->id = i;
                words[size_t(i)].assign(w, w + kHeader / 4);
            }
        } catch (const std::bad_alloc&) {
            objects[size_t(i)] = nullptr;
        }
        GlobalUnlock(h);
    }
    // Element 0 must be the page. Without it nothing is linked, and the loop below deletes the
    // whole set. A linked object is left to its parent there, so it is not deleted a second time.
    CDPageObject* page = objects[0] && objects[0]->GetType() == DOT_PAGE ? static_cast<CDPageObject*>(objects[0]) : nullptr;
    std::vector<bool> linked(size_t(count), false);
    if (page)
        for (LONG i = 1; i < count; ++i)
            if (objects[size_t(i)])
                linked[size_t(i)] = objects[size_t(i)]->LinkParent(words[size_t(i)].data(), objects.data(), count, page);
    // Whatever is not part of the page goes, and its library references with it.
    for (LONG i = page ? 1 : 0; i < count; ++i)
        if (objects[size_t(i)] && !linked[size_t(i)]) {
            delete objects[size_t(i)];
            objects[size_t(i)] = nullptr;
        }
    if (!page) return nullptr;
    SetPages(page, page);
    // The records hold no zoom or scroll position, so the view starts from fixed values.
    page->zoomCommand = 40214;
    page->zoomFactor = 1e-7;
    page->scrollX = page->scrollY = 0;
    return page;
}

// Frees the blocks and then the array. Image references inside the records are not released here;
// after GemsToPage they belong to the objects built from them.
bool FreeGems(VARIANT& gems)
{
    if (gems.vt != (VT_ARRAY | VT_I4)) return false;
    if (gems.parray) {
        LONG lo = 0, hi = -1;
        SafeArrayGetLBound(gems.parray, 1, &lo);
        SafeArrayGetUBound(gems.parray, 1, &hi);
        for (LONG i = lo; i <= hi; ++i) {
            LONG v = 0;
            if (SUCCEEDED(SafeArrayGetElement(gems.parray, &i, &v)) && v) GlobalFree(reinterpret_cast<HGLOBAL>(v));
        }
    }
    VariantClear(&gems);
    return true;
}
