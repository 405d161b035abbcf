// Object records: byte layout, both conversions compared field by field,
// reference counts of image records, and a table of malformed host blocks.
#include "fixtures.h"
#include "DGems.h"
#include <cstring>
#include <functional>
#include <memory>

namespace {

std::vector<HGLOBAL> Handles(const VARIANT& v)
{
    // The handles are only listed; the blocks and the array still belong to the variant. If the
    // bound cannot be read, hi stays -1 and the list is empty.
    std::vector<HGLOBAL> out;
    LONG hi = -1;
    SafeArrayGetUBound(v.parray, 1, &hi);
    for (LONG i = 0; i <= hi; ++i) {
        // Handles travel as 32-bit values in a VT_I4 array, which presumes a 32-bit build.
        LONG h = 0;
        SafeArrayGetElement(v.parray, &i, &h);
        out.push_back(reinterpret_cast<HGLOBAL>(h));
    }
    return out;
}

LONG Word(HGLOBAL h, int i) { return static_cast<const LONG*>(GlobalLock(h))[i] + 0 * GlobalUnlock(h); }

// Release returns the count that remains, so the pair reads it without changing it. The caller
// must hold a reference of its own.
ULONG Refs(IUnknown* u) { u->AddRef(); return u->Release(); }

// A block of `size` bytes holding the given words.
HGLOBAL Block(DWORD size, std::initializer_list<std::pair<int, LONG>> words)
{
    // The first number of each pair is a word index, not a byte offset: index 23 is byte 92. Words
    // that are not named stay zero, and indexes must lie below size / 4.
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    LONG* w = static_cast<LONG*>(GlobalLock(h));
    for (auto& p : words) w[p.first] = p.second;
    GlobalUnlock(h);
    return h;
}

VARIANT ArrayOf(const std::vector<HGLOBAL>& blocks)
{
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = SafeArrayCreateVector(VT_I4, 0, ULONG(blocks.size()));
    for (LONG i = 0; i < LONG(blocks.size()); ++i) {
        // Blocks are stored by handle without copying, so they must stay valid until FreeGems is
        // called on the variant. A null handle is stored as 0.
        LONG h = reinterpret_cast<LONG>(blocks[size_t(i)]);
        SafeArrayPutElement(v.parray, &i, &h);
    }
    return v;
}

// Word 1 is the type, word 2 the declared size and word 23 the array index of the parent. A page
// has no parent and carries -1.
HGLOBAL PageBlock() { return Block(GEM_PAGE, {{1, DOT_PAGE}, {2, GEM_PAGE}, {5, 20000}, {6, 20000}, {23, -1}, {29, 1}, {31, 0xFFFFFF}}); }

// The parent index is free to be wrong; the table of malformed blocks relies on that.
HGLOBAL RectBlock(LONG parent) { return Block(GEM_SHAPE, {{1, DOT_RECT}, {2, GEM_SHAPE}, {5, 100}, {6, 100}, {23, parent}}); }

} // namespace

TEST(Gems, RecordLayout)
{
    ComInit com;
    std::unique_ptr<CDPageObject> p(NewPage());
    VARIANT v;
    int n = 0;
    ASSERT_TRUE(PageToGems(p.get(), v, n));
    EXPECT_EQ(1, n);
    EXPECT_EQ(VT_ARRAY | VT_I4, v.vt);
    std::vector<HGLOBAL> h = Handles(v);
    ASSERT_EQ(1u, h.size());
    // The page record is 128 bytes, 32 words; the indexes used in the checks below are word
    // positions in it.
    EXPECT_EQ(128u, GlobalSize(h[0]));
    EXPECT_EQ(0, Word(h[0], 0));
    EXPECT_EQ(2, Word(h[0], 1));
    EXPECT_EQ(-1, Word(h[0], 23));
    // The variant is filled again further down, so the first set of blocks has to be released
    // here.
    EXPECT_TRUE(FreeGems(v));

    CDTextObject* t = new CDTextObject;
    t->SetText("abc");
    p->Insert(t, false, true);
    CDPolyObject* poly = new CDPolyObject;
    poly->SetPagePoints({{0, 0}, {100, 0}, {100, 100}});
    p->Insert(poly, false, false);
    ASSERT_TRUE(PageToGems(p.get(), v, n));
    h = Handles(v);
    ASSERT_EQ(3u, h.size());
    // A text record has its length at byte 260, a flag at 264 and the characters from 265. For
    // "abc" the length is 4, terminator included, so the data ends at 269 and three bytes of the
    // 272 are padding.
    EXPECT_EQ(272u, GlobalSize(h[1]));
    const BYTE* b = static_cast<const BYTE*>(GlobalLock(h[1]));
    EXPECT_EQ(4, *reinterpret_cast<const LONG*>(b + 260));
    EXPECT_EQ(1, b[264]);
    EXPECT_EQ(0, std::memcmp(b + 265, "abc", 4));
    // Bit 0 of word 9 is the selection flag.
    EXPECT_EQ(0, reinterpret_cast<const LONG*>(b)[9] & 1);   // written unselected...
    GlobalUnlock(h[1]);
    EXPECT_TRUE(t->Selected());                               // ...and still selected
    EXPECT_EQ(172u, GlobalSize(h[2]));
    // Children name their parent by its position in the array, and the page is at index 0.
    EXPECT_EQ(0, Word(h[2], 23));
    FreeGems(v);
    VARIANT other;
    // A variant that holds no array must be refused instead of being taken for handles.
    VariantInit(&other);
    other.vt = VT_I4;
    EXPECT_FALSE(FreeGems(other));
}

TEST(Gems, RoundTripOfEveryKind)
{
    ComInit com;
    std::unique_ptr<CDPageObject> p(NewPage());
    p->background = RGB(1, 2, 3);
    p->pageValue[1] = 9;
    CDRectObject* r = NewRect(100, 200, 300, 400);
    r->attr.hatch = HS_DIAGCROSS;
    r->spare1 = 5; r->fieldCode = 1003;
    CDArrowObject* a = new CDArrowObject;
    a->bounds = R(10, 10, 500, 600);
    a->startCorner[0] = 1; a->endCorner[1] = 0;
    a->startHead = {1, 2, 3}; a->endHead = {4, 5, 4};
    CDTextObject* t = new CDTextObject(true);
    // The uneven line break is deliberate: it has to come back unchanged, not normalised.
    t->SetText("Hello\r\r\nworld");
    t->attributes->font.lfWeight = 700;
    lstrcpyA(t->attributes->font.lfFaceName, "Arial");
    t->attributes->shadowOn = 1;
    t->attributes->reserved1 = 77;
    CDGroupObject* g = new CDGroupObject;
    g->bounds = R(0, 0, 10000, 10000);
    g->groupValue[0] = 11; g->groupValue[1] = 22;
    g->Append(new CDEllipseObject);
    g->children[0]->bounds = R(1, 2, 3, 4);
    CDPolyObject* poly = new CDPolyObject;
    poly->SetPagePoints({{0, 0}, {1000, 500}, {0, 1000}});
    // Created as kind 5 so that the conversion has to switch it before it can write the record.
    CDImageObject* img = NewImage(0, 0, 5000, 5000, 4, 4, 5);
    for (CDObject* o : std::initializer_list<CDObject*>{r, a, t, g, poly, img}) p->Insert(o, false, false);
    p->Select(r);
    // Taken before the conversion; the later checks compare with this count even though the
    // library object is replaced by the switch.
    ULONG refs = Refs(img->image);

    VARIANT v;
    int n = 0;
    ASSERT_TRUE(PageToGems(p.get(), v, n));
    // The page, its six children and the ellipse inside the group, each with a record of its own.
    EXPECT_EQ(8, n);
    EXPECT_EQ(3, img->kind);   // switched to kind 3 for the record, live object too
    // Read again after the conversion, because switching the kind put another library object into
    // the image.
    IImageLibObject* lib = img->image;
    EXPECT_EQ(refs + 1, Refs(lib));   // the record's own reference
    // The blocks are still owned by the variant after this call and are freed separately; the new
    // page must not depend on them.
    std::unique_ptr<CDPageObject> q(GemsToPage(v, n));
    FreeGems(v);
    ASSERT_TRUE(q != nullptr);
    EXPECT_EQ(RGB(1, 2, 3), q->background);
    EXPECT_EQ(9, q->pageValue[1]);
    EXPECT_EQ(40214, q->zoomCommand);
    // The rectangle was selected in the source page, but records are written unselected, so
    // nothing is selected here.
    EXPECT_TRUE(q->selection.empty());
    ASSERT_EQ(6u, q->children.size());
    auto* r2 = static_cast<CDRectObject*>(q->children[0]);
    EXPECT_TRUE(SameRect(r->bounds, r2->bounds));
    EXPECT_EQ(0, std::memcmp(&r->attr, &r2->attr, sizeof r->attr));
    EXPECT_EQ(5, r2->spare1);
    EXPECT_EQ(1003, r2->fieldCode);
    auto* a2 = static_cast<CDArrowObject*>(q->children[1]);
    EXPECT_EQ(1, a2->startCorner[0]);
    EXPECT_EQ(0, a2->endCorner[1]);
    EXPECT_EQ(4, a2->endHead.style);
    EXPECT_EQ(2, a2->startHead.width);
    auto* t2 = static_cast<CDTextObject*>(q->children[2]);
    EXPECT_STREQ("Hello\r\r\nworld", t2->text);
    // The whole structure is compared, including the bytes behind the terminator of the face name.
    EXPECT_EQ(0, std::memcmp(&t->attributes->font, &t2->attributes->font, sizeof(LOGFONTA)));
    EXPECT_EQ(77, t2->attributes->reserved1);
    EXPECT_EQ(1, t2->layoutFlags & 1);
    auto* g2 = static_cast<CDGroupObject*>(q->children[3]);
    EXPECT_EQ(11, g2->groupValue[0]);
    EXPECT_EQ(22, g2->groupValue[1]);
    ASSERT_EQ(1u, g2->children.size());
    // A nested object points to the page at the root, not to its group.
    EXPECT_EQ(q.get(), g2->children[0]->page);
    auto* poly2 = static_cast<CDPolyObject*>(q->children[4]);
    EXPECT_EQ(poly->points.size(), poly2->points.size());
    EXPECT_EQ(poly->points[1].x, poly2->points[1].x);
    auto* img2 = static_cast<CDImageObject*>(q->children[5]);
    EXPECT_EQ(lib, img2->image);   // the record's reference went to the new object
    // Freeing the blocks did not lower the count: the reference moved to the new image, so there
    // is still one more than at the start, and it goes only when the new page is destroyed.
    EXPECT_EQ(refs + 1, Refs(lib));
    q.reset();
    EXPECT_EQ(refs, Refs(lib));
}

TEST(Gems, ChildrenThatAllNameThePageComeInArrayOrder)
{
    // Both children carry parent 0 and no other hint of order, so their place in the array decides
    // their place on the page.
    VARIANT v = ArrayOf({PageBlock(), RectBlock(0), Block(GEM_SHAPE, {{1, DOT_ELLIPSE}, {2, GEM_SHAPE}, {23, 0}})});
    std::unique_ptr<CDPageObject> p(GemsToPage(v, 3));
    FreeGems(v);
    ASSERT_TRUE(p != nullptr);
    ASSERT_EQ(2u, p->children.size());
    EXPECT_EQ(DOT_RECT, p->children[0]->GetType());
    EXPECT_EQ(DOT_ELLIPSE, p->children[1]->GetType());
}

TEST(Gems, MalformedHostBlocksAreRefusedAndKeepNothing)
{
    ComInit com;
    struct Case { const char* what; std::function<std::vector<HGLOBAL>()> blocks; bool page; size_t children; };
    // Each case builds its blocks only when it runs. The flag says whether a page comes back at
    // all, the number how many direct children survive; a bad child is dropped without spoiling
    // the page or its good siblings.
    const Case cases[] = {
        {"unknown type", [] { return std::vector<HGLOBAL>{PageBlock(), Block(GEM_SHAPE, {{1, 6}, {2, GEM_SHAPE}, {23, 0}})}; }, true, 0},
        {"cross mark", [] { return std::vector<HGLOBAL>{PageBlock(), Block(GEM_SHAPE, {{1, 14}, {2, GEM_SHAPE}, {23, 0}})}; }, true, 0},
        {"parent out of range", [] { return std::vector<HGLOBAL>{PageBlock(), RectBlock(7)}; }, true, 0},
        {"parent is itself", [] { return std::vector<HGLOBAL>{PageBlock(), RectBlock(1)}; }, true, 0},
        {"parent later in the array", [] {
            // The rectangle names index 2, which has not been read when its turn comes, so it is
            // dropped. The group at index 2 is valid and is the one child left.
            return std::vector<HGLOBAL>{PageBlock(), RectBlock(2),
                                        Block(GEM_GROUP, {{1, DOT_GROUP}, {2, GEM_GROUP}, {23, 0}})}; }, true, 1},
        {"parent not a group", [] { return std::vector<HGLOBAL>{PageBlock(), RectBlock(0), RectBlock(1)}; }, true, 1},
        {"block shorter than its type", [] { return std::vector<HGLOBAL>{PageBlock(), Block(100, {{1, DOT_RECT}, {2, GEM_SHAPE}, {23, 0}})}; }, true, 0},
        {"declared size shorter than the type", [] { return std::vector<HGLOBAL>{PageBlock(), Block(GEM_SHAPE, {{1, DOT_RECT}, {2, 96}, {23, 0}})}; }, true, 0},
        {"text length past the block", [] {
            // Word 65 is byte 260, the text length: 400 characters cannot fit into a block of 272
            // bytes.
            return std::vector<HGLOBAL>{PageBlock(), Block(272, {{1, DOT_TEXT}, {2, 272}, {23, 0}, {65, 400}})}; }, true, 0},
        {"text without its terminator", [] {
            HGLOBAL t = Block(272, {{1, DOT_TEXT}, {2, 272}, {23, 0}, {65, 4}});
            // Fills bytes 265 to 271, all that remains of the block, so none of the four declared
            // characters is a zero.
            std::memset(static_cast<BYTE*>(GlobalLock(t)) + 265, 'x', 7);
            GlobalUnlock(t);
            return std::vector<HGLOBAL>{PageBlock(), t}; }, true, 0},
        {"poly count past the block", [] {
            // There is room for one point of eight bytes behind the fixed part, yet the count in
            // word 34 claims two.
            return std::vector<HGLOBAL>{PageBlock(), Block(GEM_POLY + 8, {{1, DOT_POLY}, {2, GEM_POLY + 8}, {23, 0}, {34, 2}})}; }, true, 0},
        {"negative poly count", [] {
            return std::vector<HGLOBAL>{PageBlock(), Block(GEM_POLY, {{1, DOT_POLY}, {2, GEM_POLY}, {23, 0}, {34, -1}})}; }, true, 0},
        {"image of an unknown kind", [] {
            // Word 33 is not a real object here, so the unknown kind must lead to refusal before
            // the pointer is used.
            return std::vector<HGLOBAL>{PageBlock(), Block(GEM_IMAGE, {{1, DOT_IMAGE}, {2, GEM_IMAGE}, {23, 0}, {32, 9}, {33, 0x1234}})}; }, true, 0},
        {"image without an object", [] {
            return std::vector<HGLOBAL>{PageBlock(), Block(GEM_IMAGE, {{1, DOT_IMAGE}, {2, GEM_IMAGE}, {23, 0}, {32, 3}})}; }, true, 0},
        {"element 0 not a page", [] { return std::vector<HGLOBAL>{RectBlock(-1), RectBlock(0)}; }, false, 0},
        {"page block too short", [] { return std::vector<HGLOBAL>{Block(100, {{1, DOT_PAGE}, {2, GEM_PAGE}})}; }, false, 0},
        {"null handle", [] { return std::vector<HGLOBAL>{PageBlock(), nullptr, RectBlock(0)}; }, true, 1},
    };
    for (const Case& c : cases) {
        std::vector<HGLOBAL> blocks = c.blocks();
        VARIANT v = ArrayOf(blocks);
        std::unique_ptr<CDPageObject> p(GemsToPage(v, int(blocks.size())));
        // The variant keeps its blocks whether or not a page was built, so they are freed in both
        // cases.
        FreeGems(v);
        EXPECT_EQ(c.page, p != nullptr) << c.what;
        if (p) {
            EXPECT_EQ(c.children, p->children.size()) << c.what;
        }
    }
    // An image record left without a parent is destroyed with its reference.
    IImageLibObject* lib = NewLib(2, 2);
    // The extra reference stands for the one a record carries; the test keeps the original to read
    // the count afterwards.
    lib->AddRef();
    ULONG refs = Refs(lib);
    VARIANT v = ArrayOf({PageBlock(), Block(GEM_IMAGE, {{1, DOT_IMAGE}, {2, GEM_IMAGE}, {23, 5}, {32, 3},
                                                         {33, reinterpret_cast<LONG>(lib)}})});
    std::unique_ptr<CDPageObject> p(GemsToPage(v, 2));
    FreeGems(v);
    EXPECT_TRUE(p->children.empty());
    // The image names parent 5 in an array of two. Dropping it must also release the record's
    // reference, which leaves the test's own.
    EXPECT_EQ(refs - 1, Refs(lib));
    lib->Release();
    VARIANT wrong;
    VariantInit(&wrong);
    // No array is ever attached, so the type alone has to cause the refusal.
    wrong.vt = VT_ARRAY | VT_BSTR;
    EXPECT_EQ(nullptr, GemsToPage(wrong, 1));
}
