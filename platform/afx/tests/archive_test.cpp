// CArchive: the wire form byte for byte (primitives, strings, counts, the
// object protocol with back-references and long tags) and bad data.
#include <afx.h>
#include <afxcoll.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>

// Stores values through a CArchive into a CMemFile, compares the resulting bytes with a hand-built
// vector, then loads them back and compares the values. Contents takes the stored image, the
// Append helpers build the expected one, and LoadCause turns a failed load into a number a test
// can compare. A storing archive buffers its output, so it must be closed or destroyed before
// Contents runs; this is why the stores sit in blocks of their own.
typedef std::vector<BYTE> Bytes;

// A node with a link to another node: graphs with cycles and back-references.
class CArNode : public CObject
{
    // Besides the run-time class, this declares the typed operator>> for CArNode*, which Serialize
    // needs to load m_pNext.
    DECLARE_SERIAL(CArNode)
public:
    // Goes first as four bytes, followed by the tag for m_pNext. The byte strings in the tests
    // rely on this order.
    LONG m_value = 0;
    CArNode* m_pNext = NULL;
    // Storing the link stores the next node inside this one, so a chain nests as deep as it is
    // long. A cycle still ends, because an object gets its index before its own Serialize runs and
    // a second meeting writes just that index.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_value << m_pNext;
        else
            ar >> m_value >> m_pNext;
    }
};
// Schema 1 goes out in the class header and is compared on loading, so changing it breaks the
// expected bytes here.
IMPLEMENT_SERIAL(CArNode, CObject, 1)

class CArTag : public CObject
{
    DECLARE_SERIAL(CArTag)
public:
    WORD m_w = 0;
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
            ar << m_w;
        else
            ar >> m_w;
    }
};
// Schema 2, unlike CArNode's 1, so that a header with the wrong schema word shows up.
IMPLEMENT_SERIAL(CArTag, CObject, 2)

namespace {

// Leaves the file position at the end of the data; callers must seek back before they load from
// the same file.
Bytes Contents(CMemFile& f)
{
    Bytes b(f.GetLength());
    f.SeekToBegin();
    if (!b.empty())
        f.Read(b.data(), (UINT)b.size());
    return b;
}

void Append(Bytes& b, std::initializer_list<int> v)
{
    // The list holds ints so that hex values, characters and expressions such as i >> 8 can be
    // mixed; the cast keeps the low eight bits.
    for (int x : v)
        b.push_back((BYTE)x);
}

void Append(Bytes& b, const char* s)
{
    // Leaves out the terminating zero, since strings and class names are stored by length without
    // one.
    b.insert(b.end(), s, s + strlen(s));
}

void AppendDword(Bytes& b, DWORD d)
{
    // Low byte first: 0x7FFF becomes FF 7F 00 00.
    Append(b, {int(d & 0xFF), int((d >> 8) & 0xFF), int((d >> 16) & 0xFF), int(d >> 24)});
}

// Runs fn over a loading archive on the bytes; the archive exception's
// cause, or -1 when none was thrown.
template <class Fn>
int LoadCause(const Bytes& data, Fn fn)
{
    CMemFile f;
    if (!data.empty())
        f.Write(data.data(), (UINT)data.size());
    f.SeekToBegin();
    try
    {
        // Declared inside the try block but after f, so unwinding destroys the archive while its
        // file still exists.
        CArchive ar(&f, CArchive::load);
        fn(ar);
    }
    catch (CArchiveException* e)
    {
        // The exception is thrown by pointer and must be released with Delete, so the cause is
        // copied out first.
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

TEST(CArchive, PrimitivesStringsAndCounts)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        EXPECT_TRUE(ar.IsStoring());
        // The casts choose the overload and so the width: BYTE one byte, WORD two, LONG, DWORD and
        // int four each.
        ar << (BYTE)0x12 << (WORD)0x3456 << (LONG)-2 << (DWORD)0x89ABCDEF << 7 << 1.0f << 1.0;
        ar << CString("abc");
        ar.WriteCount(5);
        // The largest count that fits the short form. 0xFFFF itself marks the long form, so the
        // next call writes FF FF and then the DWORD FF FF 00 00.
        ar.WriteCount(0xFFFE);
        ar.WriteCount(0xFFFF);
        ar.WriteCount(70000);
        ar.Close();
    }
    Bytes want;
    // The values are little-endian: -2 is FE FF FF FF, 1.0f is 0x3F800000 and ends in 80 3F, 1.0
    // ends in F0 3F. The count 70000 is 0x11170, hence 70 11 01 00 behind its FF FF mark.
    Append(want, {0x12, 0x56, 0x34, 0xFE, 0xFF, 0xFF, 0xFF, 0xEF, 0xCD, 0xAB, 0x89,
                  7, 0, 0, 0, 0x00, 0x00, 0x80, 0x3F,
                  0, 0, 0, 0, 0, 0, 0xF0, 0x3F,
                  3, 'a', 'b', 'c',
                  5, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0, 0,
                  0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00});
    EXPECT_EQ(want, Contents(f));

    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    EXPECT_TRUE(ar.IsLoading());
    BYTE by; WORD w; LONG l; DWORD dw; int i; float fl; double d; CString s;
    // Primitives carry no type mark, so the types and their order must repeat the store exactly.
    ar >> by >> w >> l >> dw >> i >> fl >> d >> s;
    EXPECT_EQ(0x12, by);
    EXPECT_EQ(0x3456, w);
    EXPECT_EQ(-2, l);
    EXPECT_EQ(0x89ABCDEFu, dw);
    EXPECT_EQ(7, i);
    EXPECT_EQ(1.0f, fl);
    EXPECT_EQ(1.0, d);
    EXPECT_STREQ("abc", s);
    EXPECT_EQ(5u, ar.ReadCount());
    EXPECT_EQ(0xFFFEu, ar.ReadCount());
    EXPECT_EQ(0xFFFFu, ar.ReadCount());
    EXPECT_EQ(70000u, ar.ReadCount());
    // Every stored byte has been consumed; a reader that took too few would leave some here.
    EXPECT_TRUE(ar.IsBufferEmpty());
    // One byte cannot fill a WORD, and operator>> reports that by throwing.
    EXPECT_EQ(CArchiveException::endOfFile, LoadCause(Bytes{1}, [](CArchive& a) { WORD x; a >> x; }));
}

TEST(CArchive, StringLengthPrefixEscalates)
{
    struct Case { int len; Bytes prefix; };
    // Up to 254 the length is one byte. From 255 an FF is followed by a WORD, and from 0xFFFE by
    // the WORD FFFF and a DWORD. 0xFFFE cannot use the WORD form because that value marks UTF-16
    // text, so 0xFFFD is the last length that does.
    const Case cases[] = {
        {0, {0x00}},
        {254, {0xFE}},
        {255, {0xFF, 0xFF, 0x00}},
        {0xFFFD, {0xFF, 0xFD, 0xFF}},
        {0xFFFE, {0xFF, 0xFF, 0xFF, 0xFE, 0xFF, 0x00, 0x00}},
        {70000, {0xFF, 0xFF, 0xFF, 0x70, 0x11, 0x01, 0x00}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.len);
        CString text('x', c.len);
        // A different last character makes a text that was cut or shifted at its end compare
        // unequal.
        if (c.len > 0)
            text.SetAt(c.len - 1, 'z');
        CMemFile f;
        {
            CArchive ar(&f, CArchive::store);
            ar << text;
        }   // the destructor flushes
        Bytes got = Contents(f);
        // Must stop the test on failure, because the next line slices prefix.size() bytes from
        // got.
        ASSERT_EQ(c.prefix.size() + c.len, got.size());
        EXPECT_EQ(c.prefix, Bytes(got.begin(), got.begin() + c.prefix.size()));
        f.SeekToBegin();
        CArchive ar(&f, CArchive::load);
        CString back;
        ar >> back;
        EXPECT_TRUE(back == text);
    }

    // UTF-16 text behind the 0xFFFE mark arrives in the ANSI code page.
    Bytes wide = {0xFF, 0xFE, 0xFF, 0x03, 'h', 0, 'i', 0, 0xE9, 0};
    // In the bytes above, FF FE FF is the mark and 03 counts UTF-16 units, not bytes. The expected
    // \xE9 needs an ANSI code page that maps U+00E9 to it, such as 1252.
    CString s;
    EXPECT_EQ(-1, LoadCause(wide, [&](CArchive& a) { a >> s; }));
    EXPECT_STREQ("hi\xE9", s);

    // A length far beyond the data is a short read, not a huge allocation.
    Bytes huge = {0xFF, 0xFF, 0xFF, 0xF0, 0xFF, 0xFF, 0x7F, 'a', 'b'};
    // The prefix claims 0x7FFFFFF0 characters and two follow.
    EXPECT_EQ(CArchiveException::endOfFile, LoadCause(huge, [&](CArchive& a) { a >> s; }));
}

// [a, b, a, NULL, c] with a -> b -> a: new classes, class references,
// object back-references (inside and outside the objects) and null.
TEST(CArchive, ObjectGraphWireForm)
{
    // The objects live on the stack and the list holds just their addresses, so nothing on the
    // storing side is deleted.
    CArNode a, b;
    CArTag c;
    a.m_value = 1;
    a.m_pNext = &b;
    b.m_value = 2;
    b.m_pNext = &a;
    c.m_w = 0xBEEF;
    CObList list;
    list.AddTail(&a);
    list.AddTail(&b);
    list.AddTail(&a);
    list.AddTail((CObject*)NULL);
    list.AddTail(&c);

    CMemFile f;
    {
        // Sixteen bytes is less than the image, so headers, names and values are split across
        // buffer boundaries.
        CArchive ar(&f, CArchive::store, 16);   // a small buffer: many flushes
        list.Serialize(ar);
        ar.Close();
    }
    Bytes want;
    // Serialize is called on the list directly, so its count comes first without a class header,
    // and index 1 goes to CArNode.
    Append(want, {0x05, 0x00});
    Append(want, {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00});   // new class, index 1
    Append(want, "CArNode");
    Append(want, {0x01, 0, 0, 0});                       // a (index 2)
    // A class reference is the class index with the top bit set: 0x8000 | 1.
    Append(want, {0x01, 0x80});                          // class 1
    Append(want, {0x02, 0, 0, 0});                       // b (index 3)
    // The tag is written while a is still being stored, which works because a already holds index
    // 2.
    Append(want, {0x02, 0x00});                          // b.next = a
    // Storing the first entry wrote both nodes completely, so the next three entries are bare
    // tags; 0 stands for NULL.
    Append(want, {0x03, 0x00, 0x02, 0x00, 0x00, 0x00});  // b, a, NULL
    // Classes and objects share one numbering, so after objects 2 and 3 the new class takes 4.
    Append(want, {0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00});  // new class, index 4
    Append(want, "CArTag");
    Append(want, {0xEF, 0xBE});                          // c (index 5)
    EXPECT_EQ(want, Contents(f));

    f.SeekToBegin();
    CObList back;
    {
        CArchive ar(&f, CArchive::load, 16);
        back.Serialize(ar);
    }
    ASSERT_EQ(5, back.GetCount());
    POSITION pos = back.GetHeadPosition();
    CObject* e[5];
    for (CObject*& p : e)
        p = back.GetNext(pos);
    ASSERT_TRUE(e[0] != NULL && e[0]->IsKindOf(RUNTIME_CLASS(CArNode)));
    CArNode* pa = (CArNode*)e[0];
    CArNode* pb = pa->m_pNext;
    ASSERT_TRUE(pb != NULL);
    EXPECT_EQ(1, pa->m_value);
    EXPECT_EQ(2, pb->m_value);
    // Compares addresses, not values: the cycle must lead back to the same object, not to an equal
    // copy.
    EXPECT_EQ(pa, pb->m_pNext);
    EXPECT_EQ(pb, e[1]);
    EXPECT_EQ(pa, e[2]);
    EXPECT_EQ(nullptr, e[3]);
    ASSERT_TRUE(e[4] != NULL && e[4]->IsKindOf(RUNTIME_CLASS(CArTag)));
    EXPECT_EQ(0xBEEF, ((CArTag*)e[4])->m_w);
    // The list does not own its elements, and entries 1 and 2 repeat pb and pa, so each distinct
    // object is deleted once.
    delete pa;
    delete pb;
    delete e[4];
}

// Past index 0x7FFE, references take the long form: 0x7FFF, then a DWORD.
TEST(CArchive, LongTagsPastTheShortIndexRange)
{
    // With this n the last tag, t[n - 1], gets index n + 1 = 0x7FFF, the first that cannot be a
    // short tag because 0x7FFF is the long mark.
    const int n = 0x7FFE;   // class CArTag is index 1, t[i] index i + 2
    // Sized once and never grown, since the list keeps the elements' addresses.
    std::vector<CArTag> t(n);
    for (int i = 0; i < n; ++i)
        t[i].m_w = (WORD)i;
    CArNode n1, n2;
    n2.m_pNext = &n1;
    CObList list;
    for (CArTag& x : t)
        list.AddTail(&x);
    list.AddTail(&t[n - 1]);   // index 0x7FFF
    list.AddTail(&t[0]);       // index 2
    list.AddTail(&n1);         // class CArNode index 0x8000, object 0x8001
    list.AddTail(&n2);         // class 0x8000 again, object 0x8002

    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        list.Serialize(ar);
    }
    Bytes want;
    Append(want, {0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00});
    Append(want, "CArTag");
    Append(want, {0x00, 0x00});
    // Starts at 1 because t[0] was written with the class header above. Each further tag is class
    // reference 0x8001 and its WORD.
    for (int i = 1; i < n; ++i)
        Append(want, {0x01, 0x80, i & 0xFF, i >> 8});
    Append(want, {0xFF, 0x7F}); AppendDword(want, 0x7FFF);
    Append(want, {0x02, 0x00});
    // A new class is announced by the same FF FF header at any index; the index itself is not
    // written.
    Append(want, {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00});
    Append(want, "CArNode");
    Append(want, {0, 0, 0, 0, 0x00, 0x00});               // n1: value 0, next NULL
    // In the long form the top bit of the DWORD marks a class: 0x80000000 | 0x8000.
    Append(want, {0xFF, 0x7F}); AppendDword(want, 0x80008000);
    Append(want, {0, 0, 0, 0});
    Append(want, {0xFF, 0x7F}); AppendDword(want, 0x8001);  // n2.next = n1
    Bytes got = Contents(f);
    // The two extra bytes are the list count n + 4, which is below 0xFFFF and so stays a WORD.
    ASSERT_EQ(want.size() + 2, got.size());
    EXPECT_EQ(Bytes({0x02, 0x80}), Bytes(got.begin(), got.begin() + 2));   // count 0x8002
    EXPECT_TRUE(want == Bytes(got.begin() + 2, got.end()));

    f.SeekToBegin();
    CObList back;
    {
        CArchive ar(&f, CArchive::load);
        back.Serialize(ar);
    }
    ASSERT_EQ(n + 4, back.GetCount());
    CObject* pN2 = back.RemoveTail();
    CObject* pN1 = back.RemoveTail();
    EXPECT_EQ(back.GetHead(), back.GetTail());            // t[0] again
    // The two repeated entries are taken off before the loop at the end, which would otherwise
    // delete t[0] and t[n - 1] twice.
    back.RemoveTail();
    EXPECT_EQ(back.GetTail(), back.GetAt(back.FindIndex(n - 1)));
    back.RemoveTail();
    ASSERT_TRUE(pN2->IsKindOf(RUNTIME_CLASS(CArNode)));
    EXPECT_EQ(pN1, ((CArNode*)pN2)->m_pNext);
    EXPECT_EQ((WORD)(n - 1), ((CArTag*)back.GetTail())->m_w);
    delete pN1;
    delete pN2;
    while (!back.IsEmpty())
        delete back.RemoveHead();
}

TEST(CArchive, BadDataThrowsArchiveExceptions)
{
    // Builds a new-class header. Schema and name length are each put in a low byte with a zero
    // above it, so both must stay below 256.
    auto cls = [](int schema, const char* name) {
        Bytes b;
        Append(b, {0xFF, 0xFF, schema, 0x00, (int)strlen(name), 0x00});
        Append(b, name);
        return b;
    };
    auto cat = [](std::initializer_list<Bytes> parts) {
        Bytes b;
        for (const Bytes& p : parts)
            b.insert(b.end(), p.begin(), p.end());
        return b;
    };
    // Written out by hand because cls measures with strlen, which would stop at the zero inside
    // the name.
    Bytes nul = {0xFF, 0xFF, 0x02, 0x00, 0x06, 0x00, 'C', 'A', 'r', 0, 'a', 'g'};
    Bytes longName = {0xFF, 0xFF, 0x01, 0x00, 200, 0x00};
    // All 200 name bytes are present, so the length is what gets refused and not a short read.
    longName.resize(longName.size() + 200, 'A');
    struct Case { const char* what; Bytes data; int cause; };
    // The mixed-up indexes follow from a first CArTag entry: its class takes 1 and the object 2.
    // Then 0x0001 asks for an object but names the class, and 0x8002 asks for a class but names
    // the object. The typed link case puts a CArTag where m_pNext needs a CArNode.
    const Case cases[] = {
        {"empty", {}, CArchiveException::endOfFile},
        {"truncated name", {0xFF, 0xFF, 0x01, 0x00, 0x07, 0x00, 'C', 'A'}, CArchiveException::endOfFile},
        {"truncated object", cat({cls(1, "CArNode"), {0x01, 0x00}}), CArchiveException::endOfFile},
        {"truncated long tag", {0xFF, 0x7F, 0x01}, CArchiveException::endOfFile},
        {"unknown class", cls(1, "CNoSuchThing"), CArchiveException::badClass},
        {"class not serializable", cls(1, "CMemFile"), CArchiveException::badClass},
        {"zero in the name", nul, CArchiveException::badClass},
        {"name too long", longName, CArchiveException::badClass},
        {"schema mismatch", cls(2, "CArNode"), CArchiveException::badSchema},
        {"class index out of range", {0x05, 0x80}, CArchiveException::badIndex},
        {"class index zero", {0x00, 0x80}, CArchiveException::badIndex},
        {"object index out of range", {0x09, 0x00}, CArchiveException::badIndex},
        {"long object index out of range", {0xFF, 0x7F, 0x00, 0x00, 0x01, 0x00}, CArchiveException::badIndex},
        {"object index naming a class", cat({cls(2, "CArTag"), {0xEF, 0xBE}, {0x01, 0x00}}),
         CArchiveException::badIndex},
        {"class index naming an object", cat({cls(2, "CArTag"), {0xEF, 0xBE}, {0x02, 0x80, 0, 0}}),
         CArchiveException::badIndex},
        {"wrong kind in a typed link", cat({cls(1, "CArNode"), {1, 0, 0, 0}, cls(2, "CArTag"), {0, 0}}),
         CArchiveException::badClass},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // Twice through the same stream: each entry is read as an object,
        // until the data runs out or is refused.
        CObList got;
        // The loop has no exit of its own; the exception ends it.
        EXPECT_EQ(c.cause, LoadCause(c.data, [&](CArchive& ar) {
            for (;;)
            {
                CObject* p;
                // Read as a plain CObject*, so any serializable class is accepted at this level.
                ar >> p;
                got.AddTail(p);
            }
        }));
        // whatever was read whole before the fault belongs to the caller
        while (!got.IsEmpty())
        {
            CObject* p = got.RemoveHead();
            // One object can be listed several times through back-references, so it is deleted at
            // its last occurrence.
            if (got.Find(p) == NULL)
                delete p;
        }
    }

    // Objects nested in objects beyond the bound: refused, not a stack overflow.
    Bytes deep = cls(1, "CArNode");
    // The value of the first node. Each round of the loop then opens another node as the link of
    // the one before, and the closing 00 00 would end the chain.
    Append(deep, {0, 0, 0, 0});
    for (int i = 0; i < CArchive::nMaxLoadDepth + 5; ++i)
        Append(deep, {0x01, 0x80, 0, 0, 0, 0});
    Append(deep, {0x00, 0x00});
    CArNode* pDeep = NULL;
    EXPECT_EQ(CArchiveException::generic, LoadCause(deep, [&](CArchive& ar) { ar >> pDeep; }));
    // The caller's pointer is left alone when the load fails.
    EXPECT_EQ(nullptr, pDeep);
    // The bound itself still loads.
    Bytes bound = cls(1, "CArNode");
    Append(bound, {0, 0, 0, 0});
    // Starts at 1 because the first node already uses one level, which makes exactly nMaxLoadDepth
    // nodes.
    for (int i = 1; i < CArchive::nMaxLoadDepth; ++i)
        Append(bound, {0x01, 0x80, 0, 0, 0, 0});
    Append(bound, {0x00, 0x00});
    EXPECT_EQ(-1, LoadCause(bound, [&](CArchive& ar) { ar >> pDeep; }));
    int nDepth = 0;
    while (pDeep != NULL)
    {
        // The link is saved before its node is deleted. Counting the nodes on the way shows that
        // none was dropped.
        CArNode* pNext = pDeep->m_pNext;
        delete pDeep;
        pDeep = pNext;
        ++nDepth;
    }
    EXPECT_EQ((int)CArchive::nMaxLoadDepth, nDepth);

    // A huge list count over little data ends at the data, not in a hang.
    Bytes hugeList = cat({{0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x7F}, cls(2, "CArTag"), {1, 0}});
    CObList got;
    EXPECT_EQ(CArchiveException::endOfFile, LoadCause(hugeList, [&](CArchive& ar) { got.Serialize(ar); }));
    // The count claims 0x7FFFFFFF entries and one follows. The entry read before the exception
    // stays in the list and belongs to the caller.
    ASSERT_EQ(1, got.GetCount());
    delete got.RemoveHead();
}

TEST(CArchive, DirectionAndClose)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        // The lambda turns the throw into a value, and the archive stays usable: the writes below
        // still go through and give exactly eight bytes.
        EXPECT_EQ(CArchiveException::writeOnly, [&] {
            try { WORD w; ar >> w; }
            catch (CArchiveException* e) { int c = e->m_cause; e->Delete(); return c; }
            return -1;
        }());
        ar << (DWORD)0x04030201 << (DWORD)0x08070605;
        ar.Close();
        // Close detaches the archive from the file but leaves the file open, so its length can be
        // read afterwards.
        EXPECT_EQ(nullptr, ar.GetFile());
    }
    EXPECT_EQ(8u, f.GetLength());

    // Closing a loading archive gives back what it read ahead.
    f.SeekToBegin();
    {
        CArchive ar(&f, CArchive::load);
        EXPECT_EQ(CArchiveException::readOnly, [&] {
            try { ar << (BYTE)1; }
            catch (CArchiveException* e) { int c = e->m_cause; e->Delete(); return c; }
            return -1;
        }());
        WORD w;
        ar >> w;
        EXPECT_EQ(0x0201, w);
        ar.Close();
    }
    // The archive had filled its buffer past the WORD; Close moves the file back to the first
    // unread byte, 2 instead of 8.
    EXPECT_EQ(2u, f.GetPosition());

    // Raw reads return what there is.
    f.SeekToBegin();
    CArchive ar(&f, CArchive::load);
    BYTE buf[16];
    // Read returns a short count, and then 0, where operator>> would throw.
    EXPECT_EQ(8u, ar.Read(buf, sizeof buf));
    EXPECT_EQ(0x05, buf[4]);
    EXPECT_EQ(0u, ar.Read(buf, sizeof buf));
}

} // namespace
