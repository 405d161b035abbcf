// Attribute maps: hashing, equality, interning, order, numbers, copies.
#include "xml_test_support.h"

#include <afxarchive.h>
#include <gtest/gtest.h>

using xmltest::Pairs;
typedef std::vector<std::pair<std::string, std::string>> PairList;

namespace
{
UINT Hash(LPCSTR text)
{
    // The explicit type argument selects the LPCSTR form, whose result must depend on the
    // characters and not on the pointer's address.
    return HashKey<LPCSTR>(text);
}

LPCSTR FirstName(const CAttributes& attrs)
{
    // The start position is NULL for an empty map, so the result is then NULL. Otherwise the
    // stored pointer itself is returned, not a copy, which lets callers compare addresses to see
    // whether two maps share one text.
    POSITION pos = attrs.GetStartPosition();
    LPCSTR name = NULL;
    CString value;
    if (pos != NULL)
        attrs.GetNextAssoc(pos, name, value);
    return name;
}

// Lets a test see whether the bucket table is allocated.
class CProbeAttributes : public CAttributes
{
public:
    bool HasTable() const { return m_pHashTable != NULL; }
    UINT Buckets() const { return m_nHashTableSize; }
};
} // namespace

TEST(HashKey, IsTheCrc32OfTheNameBytes)
{
    EXPECT_EQ(0xCBF43926u, Hash("123456789")); // the CRC-32 check value
    EXPECT_EQ(0u, Hash(""));
    EXPECT_EQ(0x68B693B2u, Hash("NAME"));
    EXPECT_EQ(0x6848F94Fu, Hash("encoding"));
    // The literal is split because a hex escape takes in every hex digit that follows, so an
    // adjoining "e" would become part of \xDF.
    EXPECT_EQ(0x6A61DDE0u, Hash("Gr\xFC\xDF" "e")); // bytes above 0x7F count unsigned
}

TEST(CompareElements, IgnoresCaseOnly)
{
    struct Case
    {
        LPCSTR a, b;
        BOOL equal;
    } cases[] = {
        {"Name", "NAME", TRUE},  {"name", "name", TRUE}, {"", "", TRUE},
        {"Name", "Names", FALSE}, {"Name", "", FALSE},   {"Nam", "Nan", FALSE},
    };
    // The function takes pointers to the elements, hence the address of each LPCSTR. The extra
    // parentheses keep the comma between the template arguments from splitting the macro's
    // arguments.
    for (const Case& c : cases)
        EXPECT_EQ(c.equal, (CompareElements<LPCSTR, LPCSTR>(&c.a, &c.b))) << c.a << " / " << c.b;
}

TEST(Attributes, RuntimeClassNamesTheStringMapAsBase)
{
    CRuntimeClass* pClass = RUNTIME_CLASS(CAttributes);
    EXPECT_STREQ("CAttributes", pClass->m_lpszClassName);
    EXPECT_EQ(RUNTIME_CLASS(CMapStringToString), pClass->GetBaseClass());
    EXPECT_EQ(1u, pClass->m_wSchema);
    // CreateObject returns NULL for a class that lacks dynamic creation. The object is on the heap
    // and belongs to the caller.
    CObject* pObject = pClass->CreateObject();
    ASSERT_NE(nullptr, pObject);
    EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CAttributes)));
    EXPECT_TRUE(pObject->IsKindOf(RUNTIME_CLASS(CMapStringToString)));
    delete pObject;
}

TEST(Attributes, IterateByBucketThenNewestFirst)
{
    // CRC-32 mod 5: a 2, b 1, c 0, d 1, e 4, f 1, g 3, h 4.
    CAttributes attrs;
    for (LPCSTR name : {"a", "b", "c", "d", "e", "f", "g", "h"})
        attrs.SetAttr(name, name);
    // A new pair goes to the head of its bucket's chain: b, d and f enter bucket 1 in that order
    // and are listed as f, d, b.
    PairList expected = {{"c", "c"}, {"f", "f"}, {"d", "d"}, {"b", "b"},
                         {"a", "a"}, {"g", "g"}, {"h", "h"}, {"e", "e"}};
    EXPECT_EQ(expected, Pairs(&attrs));

    // Replacing keeps the pair's place.
    attrs.SetAttr("d", "new");
    expected[2] = {"d", "new"};
    EXPECT_EQ(expected, Pairs(&attrs));

    // A copy inserts in that order, so each bucket's chain comes out reversed.
    const PairList reversed = {{"c", "c"}, {"b", "b"}, {"d", "new"}, {"f", "f"},
                               {"a", "a"}, {"g", "g"}, {"e", "e"}, {"h", "h"}};
    CAttributes copy(attrs);
    EXPECT_EQ(reversed, Pairs(&copy));
    CAttributes assigned;
    // Assignment must replace the contents and not merge them, so "z" may not show up in the
    // result.
    assigned.SetAttr("z", "dropped");
    assigned = attrs;
    EXPECT_EQ(reversed, Pairs(&assigned));

    CAttributes empty, copyOfEmpty(empty);
    EXPECT_TRUE(copyOfEmpty.IsEmpty());
    EXPECT_EQ(nullptr, copyOfEmpty.GetStartPosition());
}

TEST(Attributes, NamesAreInternedOncePerProcess)
{
    CAttributes one, two;
    // A separate array guarantees an address different from the literal's. With two equal literals
    // the compiler could merge them, and equal pointers would prove nothing about the pool.
    char typed[] = "SharedName";
    one.SetAttr(typed, "1");
    two.SetAttr("SharedName", "2");
    // EXPECT_EQ on two LPCSTR values compares addresses, whereas EXPECT_STREQ compares text.
    EXPECT_EQ(FirstName(one), FirstName(two));
    EXPECT_NE((LPCSTR)typed, FirstName(one));
    typed[0] = 'X'; // the map never held the caller's text
    EXPECT_STREQ("SharedName", FirstName(one));

    // "Lang" and "lang" fall into one pool bucket: the second form gets the
    // first form's text, and the value is still found by the name as set.
    CAttributes first, second;
    first.SetAttr("Lang", "de");
    second.SetAttr("lang", "fr");
    EXPECT_EQ(FirstName(first), FirstName(second));
    EXPECT_STREQ("Lang", FirstName(second));
    CString value;
    EXPECT_TRUE(second.GetAttr("lang", value));
    EXPECT_STREQ("fr", value);
    // Removal matches without regard to case too, so the pair goes although its stored name reads
    // "Lang".
    EXPECT_TRUE(second.RemoveKey("lang"));
    EXPECT_TRUE(second.IsEmpty());
}

TEST(Attributes, CaseVariantsInOneBucketAreOneName)
{
    // "NAME" and "Name" share bucket 1: one pair, in the form first stored.
    // "ID" and "id" fall into different buckets and stay two names.
    CAttributes attrs;
    attrs.SetAttr("NAME", "1");
    attrs.SetAttr("Name", "2");
    attrs.SetAttr("ID", "3");
    attrs.SetAttr("id", "4");
    // "ID" lies in bucket 0. "id" shares bucket 1 with "NAME" but was inserted later, so it is
    // listed before it.
    PairList expected = {{"ID", "3"}, {"id", "4"}, {"NAME", "2"}};
    EXPECT_EQ(expected, Pairs(&attrs));
    CString value;
    // This third spelling is found because it also falls into bucket 1. A spelling that hashed to
    // another bucket would miss the pair.
    EXPECT_TRUE(attrs.GetAttr("name", value));
    EXPECT_STREQ("2", value);
}

TEST(Attributes, AbsentNamesLeaveTheOutValueAlone)
{
    // Nothing is ever stored here, so each call also has to cope with a map whose bucket table was
    // never allocated.
    CAttributes attrs;
    CString text("keep");
    int number = 42;
    unsigned bits = 7;
    EXPECT_FALSE(attrs.GetAttr("missing", text));
    EXPECT_FALSE(attrs.GetAttr("missing", number));
    EXPECT_FALSE(attrs.GetAttr("missing", bits));
    EXPECT_FALSE(attrs.Lookup("missing", text));
    EXPECT_STREQ("keep", text);
    EXPECT_EQ(42, number);
    EXPECT_EQ(7u, bits);
    EXPECT_FALSE(attrs.RemoveKey("missing"));
}

TEST(Attributes, NumbersAreSignedDecimal)
{
    struct Case
    {
        LPCSTR stored;
        int value;
    } cases[] = {
        {"12", 12},   {"12abc", 12}, {"abc", 0},    {"", 0},         {"  -7", -7},
        {"+5", 5},    {"\t 3 4", 3}, {"-0", 0},     {"2147483647", 2147483647},
        {"-2147483648", (int)0x80000000u},          {"4294967295", -1}, // wraps to 32 bits
    };
    CAttributes attrs;
    for (const Case& c : cases)
    {
        attrs.SetAttr("N", c.stored);
        // 99 is no row's expected value, so a result of 0 shows that the call wrote to the
        // variable.
        int value = 99;
        // The return value reports that the name exists, not that its text is a number: "abc" and
        // "" still give TRUE, with 0.
        EXPECT_TRUE(attrs.GetAttr("N", value));
        EXPECT_EQ(c.value, value) << '"' << c.stored << '"';
        unsigned bits = 99;
        EXPECT_TRUE(attrs.GetAttr("N", bits));
        // Both overloads yield the same 32 bits, so "  -7" reads as 4294967289 when unsigned.
        EXPECT_EQ((unsigned)c.value, bits) << '"' << c.stored << '"';
    }

    CString text;
    // The u suffix selects the unsigned overload, yet the text is written as signed decimal.
    // Reading it back as unsigned wraps -1 to 4294967295 again, so no bits are lost.
    attrs.SetAttr("U", 4294967295u);
    EXPECT_TRUE(attrs.GetAttr("U", text));
    EXPECT_STREQ("-1", text);
    unsigned bits = 0;
    int value = 0;
    EXPECT_TRUE(attrs.GetAttr("U", bits));
    EXPECT_TRUE(attrs.GetAttr("U", value));
    EXPECT_EQ(4294967295u, bits);
    EXPECT_EQ(-1, value);
    attrs.SetAttr("U", 2147483648u);
    attrs.GetAttr("U", text);
    EXPECT_STREQ("-2147483648", text);
    attrs.SetAttr("I", -12);
    attrs.GetAttr("I", text);
    EXPECT_STREQ("-12", text);
    attrs.SetAttr("I", 7);
    attrs.GetAttr("I", text);
    EXPECT_STREQ("7", text);
}

TEST(Attributes, EmptyNameIsAKey)
{
    CAttributes attrs;
    attrs.SetAttr("", "empty");
    attrs.SetAttr("c", "c"); // also bucket 0, inserted later: listed first
    CString value;
    EXPECT_TRUE(attrs.GetAttr("", value));
    EXPECT_STREQ("empty", value);
    PairList expected = {{"c", "c"}, {"", "empty"}};
    EXPECT_EQ(expected, Pairs(&attrs));
}

TEST(Attributes, TableIsLazyAndGoesWithTheLastPair)
{
    CProbeAttributes attrs;
    // The bucket count is set before any table exists and survives the table's release.
    EXPECT_EQ(5u, attrs.Buckets());
    EXPECT_FALSE(attrs.HasTable());
    attrs.SetAttr("a", "1");
    attrs.SetAttr("b", "2");
    EXPECT_TRUE(attrs.HasTable());
    EXPECT_TRUE(attrs.RemoveKey("a"));
    EXPECT_TRUE(attrs.HasTable());
    EXPECT_TRUE(attrs.RemoveKey("b"));
    EXPECT_FALSE(attrs.HasTable());
    EXPECT_TRUE(attrs.IsEmpty());

    // The map works again after the table went.
    attrs.SetAttr("h", "3");
    // Both names belong to bucket 4, so the newer "e" comes first, as it would in a fresh map.
    attrs.SetAttr("e", "4");
    PairList expected = {{"e", "4"}, {"h", "3"}};
    EXPECT_EQ(expected, Pairs(&attrs));
    EXPECT_EQ(5u, attrs.Buckets());
    // Two pairs are still present here, so this covers release by clearing, apart from removal of
    // the last pair.
    attrs.RemoveAll();
    EXPECT_FALSE(attrs.HasTable());
    EXPECT_EQ(nullptr, attrs.GetStartPosition());
}

TEST(Attributes, ArchiveRestoresAnEqualMap)
{
    CAttributes attrs;
    for (LPCSTR name : {"a", "b", "c", "d", "e", "f", "g", "h", ""})
        attrs.SetAttr(name, CString(name) + "-value");
    attrs.SetAttr("Gr\xFC\xDF" "e", "K\xF6ln");
    CMemFile file;
    {
        CArchive ar(&file, CArchive::store);
        attrs.Serialize(ar);
        // Closing flushes the archive's buffer into the file. Until then the file may lack the
        // last data.
        ar.Close();
    }
    // Storing leaves the file position at the end, and loading starts from the current position.
    file.SeekToBegin();
    CAttributes back;
    // Loading must discard what the map held before, or the comparison below would find an extra
    // pair.
    back.SetAttr("stale", "x");
    {
        CArchive ar(&file, CArchive::load);
        back.Serialize(ar);
    }
    // The comparison includes order: f, d, b must come back as f, d, b, whereas a copy would list
    // b, d, f.
    EXPECT_EQ(Pairs(&attrs), Pairs(&back));
    EXPECT_EQ(FirstName(attrs), FirstName(back)); // names pooled again

    // A truncated archive fails with the framework's exception.
    file.SetLength(file.GetLength() - 3);
    file.SeekToBegin();
    CAttributes partial;
    try
    {
        CArchive ar(&file, CArchive::load);
        partial.Serialize(ar);
        // Reached only if Serialize returns without throwing. An exception of another type would
        // bypass the handler below and fail the test as well.
        ADD_FAILURE() << "truncated archive was read";
    }
    catch (CArchiveException* e)
    {
        // MFC throws exceptions by pointer, and the handler that ends one must release it through
        // Delete.
        e->Delete();
    }
}
