// Line-art strokes: the archived stream byte for byte, nested round trips,
// damaged streams, formatting, committing and painting.
#include <Bezier.h>
#include <CompressFile.h>
#include <gtest/gtest.h>

#include <climits>
#include <memory>
#include <string>
#include <vector>

namespace {

typedef std::vector<BYTE> Bytes;

// Writing leaves the file position at the end, so the length is taken first and the file rewound
// before the read. An empty file gives an empty vector and is never read.
Bytes Contents(CMemFile& f)
{
    Bytes b(f.GetLength());
    f.SeekToBegin();
    if (!b.empty())
        f.Read(b.data(), (UINT)b.size());
    return b;
}

// Appends each value as four bytes, lowest first, as the archive stores a LONG. The cast to DWORD
// makes the shift work on plain bits, so -2 comes out as FE FF FF FF.
void Put(Bytes& b, std::initializer_list<LONG> values)
{
    for (LONG v : values)
        for (int i = 0; i < 4; ++i)
            b.push_back((BYTE)((DWORD)v >> (8 * i)));
}

void PutRaw(Bytes& b, std::initializer_list<int> v)
{
    for (int x : v)
        b.push_back((BYTE)x);
}

// Builds what MFC writes ahead of the first object of a class: the tag FFFF, the schema and the
// name length as 16-bit words, then the name without a terminator. Schema and length are given as
// single low bytes, so both must stay below 256.
Bytes NewClassRecord(const char* name = "CBezier", int schema = 1)
{
    Bytes b;
    PutRaw(b, {0xFF, 0xFF, schema, 0, (int)strlen(name), 0});
    b.insert(b.end(), name, name + strlen(name));
    return b;
}

// The caller owns the returned stroke. The children are linked in by pointer, so a stroke passed
// as a child must not be put in another list or deleted separately.
CBezier* Stroke(DWORD attr, std::vector<POINT> pts, std::vector<CBezier*> children = {})
{
    CBezier* s = new CBezier;
    s->SetAttribute(attr);
    s->SetPoints(pts.data(), (int)pts.size());
    for (CBezier* c : children)
        s->GetChildren().AddTail(c);
    return s;
}

// Deletes the top-level strokes and leaves the list empty. Removing the head before deleting it
// means the list never holds a dangling pointer.
void DeleteAll(CListBezier& list)
{
    while (!list.IsEmpty())
        delete list.RemoveHead();
}

Bytes Store(CListBezier& list)
{
    CMemFile f;
    CArchive ar(&f, CArchive::store);
    list.Serialize(ar);
    // Close flushes the archive's buffer into the file. Without it, Contents would measure the
    // file before the last bytes had arrived.
    ar.Close();
    return Contents(f);
}

// The archive exception's cause, or -1 when loading succeeded.
int Load(const Bytes& data, CListBezier& list)
{
    CMemFile f;
    if (!data.empty())
        f.Write(data.data(), (UINT)data.size());
    f.SeekToBegin();
    try
    {
        // The archive lives inside the try block, so it is destroyed before the handler runs,
        // while the file it reads from still exists.
        CArchive ar(&f, CArchive::load, 4096);
        list.Serialize(ar);
        ar.Close();
    }
    catch (CArchiveException* e)
    {
        // The cause has to be copied out before Delete, which may free the exception object.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    // Archive causes are numbered from 0 upwards, so -1 cannot be mistaken for one.
    return -1;
}

// A readable description of a stroke tree, to compare trees.
std::string Describe(const CBezier* s)
{
    // A stroke with attribute 5, the point (1, -2) and an empty child with attribute 7 gives "[5:
    // 1,-2 [7:]]". The brackets keep nesting visible, so a child and a following sibling never
    // read the same.
    std::string out = "[" + std::to_string(s->GetAttribute()) + ":";
    for (int i = 0; i < s->GetPointCount(); ++i)
        out += " " + std::to_string(s->GetPoints()[i].x) + "," + std::to_string(s->GetPoints()[i].y);
    POSITION pos = s->GetChildren().GetHeadPosition();
    while (pos != NULL)
        out += " " + Describe(s->GetChildren().GetNext(pos));
    return out + "]";
}

std::string Describe(const CListBezier& list)
{
    std::string out;
    POSITION pos = list.GetHeadPosition();
    while (pos != NULL)
        out += Describe(list.GetNext(pos));
    return out;
}

// Three strokes: one with a point and a childless child, an empty one, and
// one Bezier segment.
TEST(LineArt, ArchivedStreamMatchesTheFixture)
{
    CListBezier list;
    list.AddTail(Stroke(0x00FF0000, {{1, -2}}, {Stroke(5, {})}));
    list.AddTail(Stroke(0, {}));
    list.AddTail(Stroke(7, {{0, 0}, {1, 1}, {2, 2}, {3, 3}}));

    Bytes want;
    // The list begins with its count as a 16-bit word, low byte first.
    PutRaw(want, {0x03, 0x00});
    // The full class record appears once, before the first stroke. Later strokes in the list refer
    // back to it.
    Bytes cls = NewClassRecord();
    want.insert(want.end(), cls.begin(), cls.end());
    Put(want, {0x00FF0000, 1, 1, 1, -2});   // attribute, points, children, (1, -2)
    // Attribute, point count and child count only: a child is written straight after its parent's
    // points, with no class tag of its own.
    Put(want, {5, 0, 0});                   // the child, right behind its parent
    // The word 8001 is a class tag: the high bit marks a class already seen, and 1 is its index in
    // the archive's table. The third stroke uses the same tag, since the index of the class
    // doesn't change.
    PutRaw(want, {0x01, 0x80});
    Put(want, {0, 0, 0});
    PutRaw(want, {0x01, 0x80});
    Put(want, {7, 4, 0, 0, 0, 1, 1, 2, 2, 3, 3});
    Bytes got = Store(list);
    EXPECT_EQ(want, got);

    CListBezier back;
    ASSERT_EQ(-1, Load(got, back));
    EXPECT_EQ(Describe(list), Describe(back));
    EXPECT_EQ(got, Store(back));   // read and written again: the same bytes
    DeleteAll(list);
    DeleteAll(back);
}

TEST(LineArt, NestedRoundTripThroughACompressedStream)
{
    CListBezier list;
    list.AddTail(Stroke(1, {{10, 20}, {30, 40}},
                        {Stroke(2, {{-1, -2}}, {Stroke(3, {{7, 8}}), Stroke(4, {})}),
                         Stroke(5, {{100000, -100000}, {0, 0}, {1, 2}, {3, 4}})}));
    list.AddTail(Stroke(0xFFFFFFFF, {{INT_MAX, INT_MIN}}));
    // 5000 points of two LONGs take 40000 bytes, so one stroke spans many fills of the 4096-byte
    // buffer used below.
    std::vector<POINT> many(5000);
    for (int i = 0; i < 5000; ++i)
        many[i] = {i, -i};
    list.AddTail(Stroke(6, many));   // bigger than the archive buffer
    Bytes plain = Store(list);

    // As the line-art adaptor stores and restores it: gzip over the stream.
    CMemFile zipped;
    {
        CCompressFile z(&zipped, CCompressFile::ModeWrite, 12);
        CArchive ar(&z, CArchive::store, 4096);
        list.Serialize(ar);
        // The order matters here: the archive first hands its last buffer to the compressor, and
        // only then may Detach finish the gzip member. Declaring z before ar also means the
        // archive is destroyed first.
        ar.Close();
        z.Detach();
    }
    zipped.SeekToBegin();
    CListBezier back;
    {
        CCompressFile z(&zipped, CCompressFile::ModeRead, 0);
        CArchive ar(&z, CArchive::load, 4096);
        back.Serialize(ar);
        ar.Close();
        // Damage in the compressed data is recorded in the compressor's status, so it is checked
        // separately from the archive, and before z goes out of scope.
        EXPECT_FALSE(z.Failed());
    }
    EXPECT_EQ(Describe(list), Describe(back));
    EXPECT_EQ(plain, Store(back));
    DeleteAll(list);
    DeleteAll(back);
}

// One stroke whose header is given; the rest of the stream as given.
Bytes OneStroke(std::initializer_list<LONG> header, size_t padding = 0)
{
    // The header is attribute, point count and child count, and the counts need not match what
    // follows. Zero padding can pass for real data: 16 bytes make two points at (0, 0), and 24
    // bytes make two empty children of 12 bytes each.
    Bytes b;
    PutRaw(b, {0x01, 0x00});
    Bytes cls = NewClassRecord();
    b.insert(b.end(), cls.begin(), cls.end());
    Put(b, header);
    b.resize(b.size() + padding, 0);
    return b;
}

// A chain of strokes, each the only child of the one before.
Bytes Chain(int levels)
{
    Bytes b;
    PutRaw(b, {0x01, 0x00});
    Bytes cls = NewClassRecord();
    b.insert(b.end(), cls.begin(), cls.end());
    // Each level is a 12-byte header without points. Three levels give the child counts 1, 1 and
    // 0, so the last stroke ends the chain.
    for (int i = 0; i < levels; ++i)
        Put(b, {0, 0, i + 1 < levels ? 1 : 0});
    return b;
}

TEST(LineArt, DamagedStreamsAreRefused)
{
    Bytes valid;
    {
        CListBezier list;
        list.AddTail(Stroke(9, {{1, 2}, {3, 4}}, {Stroke(5, {{6, 7}})}));
        list.AddTail(Stroke(8, {{1, 1}}));
        valid = Store(list);
        DeleteAll(list);
    }

    // A count of one followed by object tag 0, which stands for a null pointer in an MFC archive.
    Bytes nullEntry = {0x01, 0x00, 0x00, 0x00};
    Bytes repeated = OneStroke({0, 0, 0});
    // The count must say two for the second entry to be read at all. The class took index 1 in the
    // archive's table and the first stroke index 2, so the tag 0002 appended next names that
    // stroke.
    repeated[0] = 2;
    PutRaw(repeated, {0x02, 0x00});   // the same stroke a second time
    Bytes list2 = NewClassRecord("CListBezier");
    list2.insert(list2.begin(), {0x01, 0x00});

    struct Case { const char* what; Bytes data; int cause; };
    // The point counts sit on both sides of a limit: 0x10000000 points of 8 bytes are 0x80000000
    // bytes, too many for a signed 32-bit size, while 0x0FFFFFFF points still fit and fail only
    // when the data runs out. In the patched streams, byte 4 is the schema and byte 8 the first
    // letter of the class name, behind the two count bytes.
    const Case cases[] = {
        {"empty", {}, CArchiveException::endOfFile},
        {"negative point count", OneStroke({0, -1, 0}), CArchiveException::generic},
        {"negative child count", OneStroke({0, 0, -5}), CArchiveException::generic},
        {"point count beyond any memory", OneStroke({0, 0x10000000, 0}), CArchiveException::generic},
        {"point count beyond the data", OneStroke({0, 0x0FFFFFFF, 0}, 16), CArchiveException::endOfFile},
        {"child count beyond the data", OneStroke({0, 0, 0x7FFFFFFF}, 24), CArchiveException::endOfFile},
        {"nesting too deep", Chain(CBezier::MaxDepth + 2), CArchiveException::generic},
        {"wrong class name", [] { Bytes b = OneStroke({0, 0, 0}); b[8] = 'R'; return b; }(),
         CArchiveException::badClass},
        {"wrong schema", [] { Bytes b = OneStroke({0, 0, 0}); b[4] = 2; return b; }(),
         CArchiveException::badSchema},
        {"a class that is no stroke", list2, CArchiveException::badClass},
        {"null entry", nullEntry, CArchiveException::badIndex},
        {"repeated entry", repeated, CArchiveException::badIndex},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CListBezier list;
        // The list starts out with one stroke, so the checks below show that a failed load neither
        // adds to the list nor replaces what was there.
        CBezier* kept = Stroke(1, {{1, 1}});
        list.AddTail(kept);
        EXPECT_EQ(c.cause, Load(c.data, list));
        // the list is as it was: nothing half-read was added
        ASSERT_EQ(1, list.GetCount());
        EXPECT_EQ(kept, list.GetHead());
        DeleteAll(list);
    }

    // Every cut of a valid stream fails cleanly.
    for (size_t n = 0; n < valid.size(); ++n)
    {
        SCOPED_TRACE(n);
        CListBezier list;
        EXPECT_EQ(CArchiveException::endOfFile, Load(Bytes(valid.begin(), valid.begin() + n), list));
        EXPECT_TRUE(list.IsEmpty());
    }

    // The deepest nesting allowed still loads.
    CListBezier deep;
    // The top stroke is not counted as nesting, so MaxDepth + 1 levels load and the MaxDepth + 2
    // of the table above are refused.
    ASSERT_EQ(-1, Load(Chain(CBezier::MaxDepth + 1), deep));
    EXPECT_EQ(1, deep.GetCount());
    DeleteAll(deep);
}

TEST(LineArt, FormatAndCommitSteps)
{
    CRgn region;
    ASSERT_TRUE(region.CreateRectRgn(0, 0, 10, 10));
    CRect clip;
    clip.left = 0; clip.top = 2; clip.right = 8; clip.bottom = 20;
    XFORM turn = {0.0f, 1.0f, -1.0f, 0.0f, 100.0f, 0.0f};   // x' = 100 - y, y' = x
    XFORM half = {0.5f, 0.0f, 0.0f, -0.5f, 0.0f, 0.0f};
    CPoint offset(1000, 2000);
    const CSize unit(144000, 144000);   // one document unit per device unit

    struct Case
    {
        const char* what;
        POINT in;
        const CRgn* rgn;
        const CRect* clip;
        const XFORM* xf;
        const CPoint* off;
        POINT out;
    };
    // The last case runs through every step: (5, 7) leaves the region at its right edge as (10,
    // 7), is clipped to (8, 7), turned to (100 - 7, 8) = (93, 8) and offset to (1093, 2008). Any
    // other order would give a different point.
    const Case cases[] = {
        {"nothing", {5, 7}, NULL, NULL, NULL, NULL, {5, 7}},
        {"moved out of the region", {5, 7}, &region, NULL, NULL, NULL, {10, 7}},
        {"region, then clipping", {5, 7}, &region, &clip, NULL, NULL, {8, 7}},
        {"outside the region stays", {15, 7}, &region, NULL, NULL, NULL, {15, 7}},
        {"clipped below", {-5, 0}, NULL, &clip, NULL, NULL, {0, 2}},
        {"clipped above", {50, 50}, NULL, &clip, NULL, NULL, {8, 20}},
        {"transform", {3, 4}, NULL, NULL, &turn, NULL, {96, 3}},
        {"truncation toward zero", {3, 3}, NULL, NULL, &half, NULL, {1, -1}},
        {"offset", {3, 4}, NULL, NULL, NULL, &offset, {1003, 2004}},
        {"all steps in order", {5, 7}, &region, &clip, &turn, &offset, {1093, 2008}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Every case needs a fresh stroke, because Commit overwrites the stored points.
        std::unique_ptr<CBezier> s(Stroke(0, {c.in}));
        s->Format(unit, c.rgn, c.clip, c.xf, c.off);
        EXPECT_EQ(c.out.x, s->GetDisplayPoints()[0].x);
        EXPECT_EQ(c.out.y, s->GetDisplayPoints()[0].y);
        EXPECT_EQ(c.in.x, s->GetPoints()[0].x);   // formatting leaves the stored points
        // Commit takes the same steps without the scaling size. As unit scales by one, both calls
        // must arrive at the same point.
        EXPECT_EQ(0, s->Commit(c.rgn, c.clip, c.xf, c.off));
        EXPECT_EQ(c.out.x, s->GetPoints()[0].x);
        EXPECT_EQ(c.out.y, s->GetPoints()[0].y);
    }

    // Scaling: zoom percent x dpi over 144000, rounded to nearest.
    std::unique_ptr<CBezier> s(Stroke(0, {{1440, 2880}, {1, -1}, {-1, 1}}));
    // At 100 percent and 96 dpi the factor is 9600 / 144000 = 1/15, so 1440 becomes 96. The
    // doubled vertical zoom turns 2880 into 384.
    s->Format(CSize(100 * 96, 200 * 96), NULL, NULL, NULL, NULL);
    EXPECT_EQ(96, s->GetDisplayPoints()[0].x);
    EXPECT_EQ(384, s->GetDisplayPoints()[0].y);
    // Formatting again starts from the stored points, not from the display points of the previous
    // call, so the earlier scaling leaves no trace.
    s->Format(CSize(72000, 72000), NULL, NULL, NULL, NULL);
    EXPECT_EQ(1, s->GetDisplayPoints()[1].x);   // one half rounds away from zero
    EXPECT_EQ(-1, s->GetDisplayPoints()[1].y);

    // Children get the region, rectangle and transform, not the offset.
    std::unique_ptr<CBezier> parent(Stroke(0, {{1, 1}}, {Stroke(0, {{2, 2}}, {Stroke(0, {{3, 3}})})}));
    parent->Format(unit, NULL, NULL, NULL, &offset);
    CBezier* child = parent->GetChildren().GetHead();
    CBezier* grandchild = child->GetChildren().GetHead();
    EXPECT_EQ(1001, parent->GetDisplayPoints()[0].x);
    EXPECT_EQ(2, child->GetDisplayPoints()[0].x);
    EXPECT_EQ(3, grandchild->GetDisplayPoints()[0].x);
    // The child at 2 and the grandchild at 3 become 1 and 1.5, the latter truncated to 1. With the
    // offset applied they would be above 1000.
    parent->Commit(NULL, NULL, &half, &offset);
    EXPECT_EQ(1000, parent->GetPoints()[0].x);   // 0.5 truncated, then offset
    EXPECT_EQ(1, child->GetPoints()[0].x);
    EXPECT_EQ(1, grandchild->GetPoints()[0].x);
}

// What a stroke adds to a path: its points in drawing order.
std::vector<POINT> PathOf(CBezier& s)
{
    // A memory device context is enough here: between BeginPath and EndPath the drawing calls are
    // recorded as a path instead of being painted. The stroke must have been formatted beforehand.
    HDC hdc = ::CreateCompatibleDC(NULL);
    CDC dc;
    dc.Attach(hdc);
    ::BeginPath(hdc);
    s.Paint(&dc);
    ::EndPath(hdc);
    std::vector<POINT> pts;
    // With a size of 0, GetPath only returns the number of points. It returns -1 on failure,
    // which, like an empty path, leaves the result empty.
    int n = ::GetPath(hdc, NULL, NULL, 0);
    if (n > 0)
    {
        pts.resize(n);
        std::vector<BYTE> types(n);
        ::GetPath(hdc, pts.data(), types.data(), n);
    }
    // The handle is detached before it is deleted, or the destructor of dc would delete it a
    // second time.
    dc.Detach();
    ::DeleteDC(hdc);
    return pts;
}

TEST(LineArt, PaintsChildrenFirstThenOneBezierCall)
{
    const CSize unit(144000, 144000);
    std::unique_ptr<CBezier> seg(Stroke(0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}}));
    seg->Format(unit, NULL, NULL, NULL, NULL);
    // One segment is a start point, two control points and an end point. Each further segment adds
    // three, so valid counts are 4, 7, 10 and so on.
    EXPECT_EQ(4u, PathOf(*seg).size());

    std::unique_ptr<CBezier> odd(Stroke(0, {{0, 0}, {10, 0}, {10, 10}, {0, 10}, {5, 5}}));
    odd->Format(unit, NULL, NULL, NULL, NULL);
    EXPECT_EQ(0u, PathOf(*odd).size());   // not 3n+1 points: nothing drawn

    std::unique_ptr<CBezier> parent(
        Stroke(0, {{100, 100}, {110, 100}, {110, 110}, {100, 110}},
               {Stroke(0, {{1, 1}, {2, 1}, {2, 2}, {1, 2}})}));
    parent->Format(unit, NULL, NULL, NULL, NULL);
    std::vector<POINT> path = PathOf(*parent);
    // Four points from the child come first, then four from the parent, so index 4 is where the
    // parent's curve begins.
    ASSERT_EQ(8u, path.size());
    EXPECT_EQ(1, path[0].x);
    EXPECT_EQ(100, path[4].x);

    CListBezier copy;
    CListBezier original;
    // The unique_ptrs keep ownership of both strokes, so neither list may be given to DeleteAll.
    original.AddTail(seg.get());
    original.AddTail(odd.get());
    copy = original;   // shallow: the same strokes, in order
    EXPECT_EQ(seg.get(), copy.GetHead());
    EXPECT_EQ(odd.get(), copy.GetTail());
}

} // namespace
