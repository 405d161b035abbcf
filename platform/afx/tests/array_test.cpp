// The typed arrays: string overloads, run-time classes, the stored form
// byte for byte, and damaged data that must leave an array as it was.
#include <afx.h>
#include <afxarchive.h>
#include <afxcoll.h>
#include <gtest/gtest.h>
#include <vector>

// Checks the typed arrays in memory and through an archive, with Store giving an array's bytes and
// Load feeding bytes to an array. Both call Serialize directly, so the data holds a count and the
// elements but no class header. Load answers with a cause or -1, which lets the damage tests check
// the result and then look at the array.
typedef std::vector<BYTE> Bytes;

namespace {

Bytes Store(CObject& array)
{
    CMemFile f;
    {
        CArchive ar(&f, CArchive::store);
        array.Serialize(ar);
        // Flushes the buffer into f before its length is taken.
        ar.Close();
    }
    Bytes b((size_t)f.GetLength());
    f.SeekToBegin();
    if (!b.empty())
        f.Read(b.data(), (UINT)b.size());
    return b;
}

// The archive exception's cause, or -1 when the load went through.
int Load(const Bytes& data, CObject& array)
{
    CMemFile f;
    if (!data.empty())
        f.Write(data.data(), (UINT)data.size());
    f.SeekToBegin();
    try
    {
        CArchive ar(&f, CArchive::load);
        array.Serialize(ar);
        // Closing inside the try block means that an archive exception from Close is reported as a
        // cause too.
        ar.Close();
    }
    catch (CArchiveException* e)
    {
        int cause = e->m_cause;
        e->Delete();
        return cause;
    }
    return -1;
}

} // namespace

TEST(TypedArrays, StringOverloadsAndFrameworkGrowth)
{
    CStringArray a;
    EXPECT_EQ(0, a.Add("one"));
    EXPECT_EQ(1, a.Add(CString("two")));
    a.InsertAt(0, "zero");
    // Index 4 lies past the three elements, so the size becomes 5 and index 3 is the gap.
    a.SetAtGrow(4, "four");   // the gap is filled with empty strings
    ASSERT_EQ(5, a.GetSize());
    EXPECT_STREQ("zero", a[0]);
    EXPECT_STREQ("two", a[2]);
    EXPECT_TRUE(a[3].IsEmpty());
    a.SetAt(3, "three");
    // Takes out "zero" and "one", leaving "two", "three" and "four".
    a.RemoveAt(0, 2);
    ASSERT_EQ(3, a.GetSize());
    EXPECT_STREQ("two", a.GetAt(0));
    EXPECT_STREQ("three", a.GetAt(1));

    // Copies share the buffer of the element they came from.
    CStringArray b;
    b.Copy(a);
    // Compares the buffer addresses, not the text: a CString copy counts a reference until one
    // side is changed.
    EXPECT_EQ((LPCTSTR)a[2], (LPCTSTR)b[2]);

    CDWordArray d;
    d.SetSize(3);
    // The OR is 0 only if all three elements are.
    EXPECT_EQ(0u, d[0] | d[1] | d[2]);   // new elements start at 0
    d.Add(0xFFFFFFFF);
    EXPECT_EQ(3, d.GetUpperBound());

    CUIntArray u;
    u.SetAtGrow(2, 7);
    EXPECT_EQ(3, u.GetSize());
    EXPECT_EQ(7u, u[2]);
}

TEST(TypedArrays, RunTimeClasses)
{
    // serial tells whether the class can be created and found by name, which loading an object
    // from an archive depends on.
    struct Case { CRuntimeClass* pClass; const char* name; bool serial; };
    const Case cases[] = {
        {RUNTIME_CLASS(CStringArray), "CStringArray", true},
        {RUNTIME_CLASS(CDWordArray), "CDWordArray", true},
        {RUNTIME_CLASS(CUIntArray), "CUIntArray", false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_STREQ(c.name, c.pClass->m_lpszClassName);
        // A class without dynamic creation has no create function, so the pointer tells the two
        // kinds apart.
        EXPECT_EQ(c.serial, c.pClass->IsDerivedFrom(RUNTIME_CLASS(CObject)) &&
                                c.pClass->m_pfnCreateObject != NULL);
        // Only serializable classes join the module's list of classes by name.
        EXPECT_EQ(c.serial ? c.pClass : nullptr, CRuntimeClass::FromName(c.name));
    }
    // The object comes from the heap and belongs to the caller, hence the delete below.
    CObject* p = RUNTIME_CLASS(CDWordArray)->CreateObject();
    ASSERT_NE(nullptr, p);
    EXPECT_TRUE(p->IsKindOf(RUNTIME_CLASS(CDWordArray)));
    EXPECT_TRUE(p->IsSerializable());
    delete p;
    CUIntArray u;
    EXPECT_FALSE(u.IsSerializable());
}

TEST(TypedArrays, StoredFormByteForByte)
{
    CDWordArray d;
    d.Add(1);
    d.Add(0x12345678);
    EXPECT_EQ((Bytes{0x02, 0x00, 0x01, 0x00, 0x00, 0x00, 0x78, 0x56, 0x34, 0x12}), Store(d));

    CStringArray s;
    s.Add("ab");
    s.Add("");
    // Each string brings its own length byte, so the empty one is the single 00 at the end.
    EXPECT_EQ((Bytes{0x02, 0x00, 0x02, 'a', 'b', 0x00}), Store(s));

    // A count of 0xFFFF or more escalates to a DWORD.
    CDWordArray big;
    big.SetSize(0x10000);
    // Marks the last element, so a load that loses the tail is noticed.
    big[0xFFFF] = 9;
    Bytes stored = Store(big);
    // Six bytes of count, the FF FF mark and a DWORD, then four for each element: 262150 in all.
    ASSERT_EQ(6u + 4u * 0x10000, stored.size());
    EXPECT_EQ((Bytes{0xFF, 0xFF, 0x00, 0x00, 0x01, 0x00}), Bytes(stored.begin(), stored.begin() + 6));
    CDWordArray back;
    ASSERT_EQ(-1, Load(stored, back));
    ASSERT_EQ(0x10000, back.GetSize());
    EXPECT_EQ(9u, back[0xFFFF]);

    CStringArray sBack;
    ASSERT_EQ(-1, Load(Bytes{0x02, 0x00, 0x02, 'a', 'b', 0x00}, sBack));
    ASSERT_EQ(2, sBack.GetSize());
    EXPECT_STREQ("ab", sBack[0]);
    EXPECT_TRUE(sBack[1].IsEmpty());
}

TEST(TypedArrays, DamagedDataLeavesTheArrayAsItWas)
{
    struct Case { const char* what; Bytes data; };
    // Three elements need 12 bytes where 7 follow. The huge count is 0x3FFFFFFF, whose byte size
    // 0xFFFFFFFC still fits 32 bits, while 0xFFFFFFFF is -1 as a signed size.
    const Case dwordCases[] = {
        {"empty", {}},
        {"count cut short", {0xFF}},
        {"fewer elements than counted", {0x03, 0x00, 1, 0, 0, 0, 2, 0, 0}},
        {"a huge count and nothing behind it", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0x3F}},
        {"a count beyond any array", {0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF}},
    };
    for (const Case& c : dwordCases)
    {
        SCOPED_TRACE(c.what);
        CDWordArray d;
        d.Add(42);
        // Any archive cause will do here, but it must be a CArchiveException; Load catches no
        // other kind.
        EXPECT_NE(-1, Load(c.data, d));
        ASSERT_EQ(1, d.GetSize());
        EXPECT_EQ(42u, d[0]);
    }

    // In the second case "a" is read whole before the data ends, and even so it must not replace
    // "kept".
    const Case stringCases[] = {
        {"string cut short", {0x01, 0x00, 0x05, 'a', 'b'}},
        {"second string missing", {0x02, 0x00, 0x01, 'a'}},
    };
    for (const Case& c : stringCases)
    {
        SCOPED_TRACE(c.what);
        CStringArray s;
        s.Add("kept");
        EXPECT_EQ(CArchiveException::endOfFile, Load(c.data, s));
        ASSERT_EQ(1, s.GetSize());
        EXPECT_STREQ("kept", s[0]);
    }
}
