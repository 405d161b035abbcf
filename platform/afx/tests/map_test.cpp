// Hash maps: bucket order, head insertion, lazy table, blocks, and CMap with
// HashKey / CompareElements specialised (and exported) by another module.
#include <afxtempl.h>
#include <gtest/gtest.h>
#include <string>
#include <vector>
#include "afxtestdll.h"

namespace {

// Exposes the storage the document code depends on.
template<class BASE>
class Probe : public BASE
{
public:
    using BASE::BASE;
    // Tells whether the bucket table is allocated at the moment, which is separate from the table
    // size the map has been given.
    bool HasTable() const { return this->m_pHashTable != NULL; }
    // Counts the links of the block chain. Each CPlex is one allocation that holds several
    // associations, so this is not the number of pairs.
    int Blocks() const
    {
        int n = 0;
        for (CPlex* p = this->m_pBlocks; p != NULL; p = p->pNext)
            n++;
        return n;
    }
};

// Returns the keys in the map's own iteration order, without sorting, because that order is what
// the tests check.
std::vector<std::string> Keys(const CMapStringToString& map)
{
    std::vector<std::string> keys;
    CString key, value;
    for (POSITION pos = map.GetStartPosition(); pos != NULL;)
    {
        map.GetNextAssoc(pos, key, value);
        keys.push_back((const char*)key);
    }
    return keys;
}

typedef std::vector<std::string> Names;

TEST(CMapStringToString, IteratesByBucketThenNewestFirst)
{
    // buckets (h = h*33 + signed char, % 17): ab 1, \xe9a 2, q 11, a 12, r 12, b 13, ba 16
    CMapStringToString map;
    EXPECT_EQ(17u, map.GetHashTableSize());
    // The second byte is split off as its own literal because "a" is a hex digit and would
    // otherwise join the escape. For "ab" the hash is 97 * 33 + 98 = 3299, and 3299 % 17 is 1.
    for (const char* k : { "a", "b", "r", "q", "ab", "ba", "\xe9" "a" })
        map.SetAt(k, k);
    // "r" comes before "a" because both are in bucket 12 and "r" was added later. The byte 0xE9
    // must count as -23: taken as 233, the key would land in bucket 0 and come before "ab".
    EXPECT_EQ((Names{ "ab", "\xe9" "a", "q", "r", "a", "b", "ba" }), Keys(map));

    map["a"] = "replaced";              // replacing keeps the pair's place
    map.SetAt("r", "again");
    EXPECT_EQ((Names{ "ab", "\xe9" "a", "q", "r", "a", "b", "ba" }), Keys(map));
    CString v;
    EXPECT_TRUE(map.Lookup("a", v));
    EXPECT_STREQ("replaced", v);
    EXPECT_FALSE(map.Lookup("A", v));   // exact keys
    EXPECT_EQ(7, map.GetCount());

    EXPECT_TRUE(map.RemoveKey("r"));
    EXPECT_FALSE(map.RemoveKey("r"));
    EXPECT_EQ((Names{ "ab", "\xe9" "a", "q", "a", "b", "ba" }), Keys(map));
}

TEST(CMapStringToString, TableIsLazyAndFreedWithTheLastPair)
{
    Probe<CMapStringToString> map;
    // FALSE sets the table size but puts off the allocation until the first pair is stored.
    // Lookups and removals before that must cope with having no table.
    map.InitHashTable(5, FALSE);
    EXPECT_FALSE(map.HasTable());
    EXPECT_EQ(NULL, map.GetStartPosition());
    CString v("untouched");
    EXPECT_FALSE(map.Lookup("x", v));
    // A failed lookup leaves the caller's variable alone.
    EXPECT_STREQ("untouched", v);
    EXPECT_FALSE(map.RemoveKey("x"));
    EXPECT_FALSE(map.HasTable());

    map.SetAt("x", "1");
    EXPECT_TRUE(map.HasTable());
    EXPECT_EQ(1, map.Blocks());
    map.SetAt("", "empty key");
    // One pair is still stored, so the table has to stay.
    EXPECT_TRUE(map.RemoveKey("x"));
    EXPECT_TRUE(map.HasTable());
    EXPECT_TRUE(map.RemoveKey(""));
    EXPECT_FALSE(map.HasTable());      // last pair gone: table and blocks freed
    EXPECT_EQ(0, map.Blocks());
    // The chosen size outlives the table, so the next insertion builds it with 5 buckets again.
    EXPECT_EQ(5u, map.GetHashTableSize());

    map.SetAt("y", "2");                // and it works again
    EXPECT_TRUE(map.Lookup("y", v));
    EXPECT_STREQ("2", v);
    EXPECT_EQ((Names{ "y" }), Keys(map));
}

TEST(CMapStringToString, AssociationsComeInBlocks)
{
    Probe<CMapStringToString> map;
    // The keys are "k", "kk" and so on, ten different ones, which exactly fill a block of the
    // default size.
    for (int i = 0; i < 10; i++)
        map[CString('k', i + 1)] = "v";
    EXPECT_EQ(1, map.Blocks());
    // The eleventh pair needs a second block. Once removed, its slot goes back to the map, and the
    // next key takes it without a new allocation.
    map["one more"] = "v";
    EXPECT_EQ(2, map.Blocks());
    map.RemoveKey("one more");
    map["reuses the freed one"] = "v";
    EXPECT_EQ(2, map.Blocks());

    // With three pairs to a block, four keys need two blocks.
    Probe<CMapStringToString> small(3);
    for (const char* k : { "1", "2", "3", "4" })
        small[k] = k;
    EXPECT_EQ(2, small.Blocks());
    small.RemoveAll();
    EXPECT_FALSE(small.HasTable());
    EXPECT_EQ(0, small.Blocks());
    EXPECT_TRUE(small.IsEmpty());
}

TEST(CMapStringToString, HandsOutItsStoredStringsWithoutCopying)
{
    CMapStringToString map;
    CString name("pooled");
    // SetAt takes plain character pointers, so the map builds new strings that don't share the
    // buffer of name.
    map.SetAt(name, name);              // stored from the text: the map's own copy
    CString out1, out2;
    map.Lookup("pooled", out1);
    map.Lookup("pooled", out2);
    // The casts compare buffer addresses, not text: strings are reference counted, so both results
    // point at the same characters.
    EXPECT_EQ((const char*)out1, (const char*)out2);   // both share the stored value
    EXPECT_NE((const char*)name, (const char*)out1);
    LPCTSTR key1 = NULL, key2 = NULL;
    // LookupKey hands out a pointer to the key stored in the map, so it is good only while that
    // pair exists.
    EXPECT_TRUE(map.LookupKey("pooled", key1));
    EXPECT_TRUE(map.LookupKey("pooled", key2));
    EXPECT_EQ(key1, key2);
    EXPECT_STREQ("pooled", key1);
    EXPECT_FALSE(map.LookupKey("other", key1));
}

TEST(CMapOthers, PointerAndWordMaps)
{
    int a = 0, b = 0;
    CMapPtrToPtr pp;
    pp[&a] = &b;
    void* v = NULL;
    EXPECT_TRUE(pp.Lookup(&a, v));
    EXPECT_EQ(&b, v);
    EXPECT_FALSE(pp.Lookup(&b, v));

    CMapWordToPtr wp;
    // The value is w + 1 so that key 0 also gets a non-null pointer.
    for (WORD w = 0; w < 40; w++)
        wp.SetAt(w, (void*)(DWORD_PTR)(w + 1));
    EXPECT_EQ(40, wp.GetCount());
    EXPECT_TRUE(wp.Lookup(39, v));
    EXPECT_EQ((void*)40, v);
    EXPECT_TRUE(wp.RemoveKey(0));
    EXPECT_FALSE(wp.Lookup(0, v));

    CMapStringToPtr sp;
    sp["k"] = &a;
    CTypedPtrMap<CMapStringToPtr, CString, int*> typed;
    typed.SetAt("x", &b);
    int* pi = NULL;
    EXPECT_TRUE(typed.Lookup("x", pi));
    EXPECT_EQ(&b, pi);
    CString k;
    POSITION pos = typed.GetStartPosition();
    // With a single pair, the first step returns it and sets pos to NULL.
    typed.GetNextAssoc(pos, k, pi);
    EXPECT_STREQ("x", k);
    EXPECT_EQ(NULL, pos);
}

// The key type of the system's name maps: C strings, hashed and compared by
// functions another module exports.
typedef Probe<CMap<LPCSTR, LPCSTR, int, int>> NameMap;

// The overload for maps that store bare pointers as keys. The map doesn't copy the text, so a key
// must outlive its pair; the tests use string literals.
std::vector<std::string> Keys(const NameMap& map)
{
    std::vector<std::string> keys;
    LPCSTR key = NULL;
    int value = 0;
    for (POSITION pos = map.GetStartPosition(); pos != NULL;)
    {
        map.GetNextAssoc(pos, key, value);
        keys.push_back(key);
    }
    return keys;
}

TEST(CMapTemplate, UsesTheSpecialisedHashAndCompare)
{
    NameMap map;
    map.InitHashTable(5, FALSE);
    EXPECT_FALSE(map.HasTable());
    // The counter belongs to the other module and may already have moved, so only its growth is
    // checked. That shows the exported hash is called and not the template's default.
    int nCalls = TestDllHashCalls();
    // buckets by upper-cased first byte % 5: B(66) 1, C(67) 2, D(68) 3, A(65) 0
    map["bravo"] = 1;
    map["alpha"] = 2;
    map["delta"] = 3;
    map["charlie"] = 4;
    map["b2"] = 5;
    EXPECT_GT(TestDllHashCalls(), nCalls);
    // "b2" and "bravo" share bucket 1, and the newer one comes first.
    EXPECT_EQ((Names{ "alpha", "b2", "bravo", "charlie", "delta" }), Keys(map));

    int v = 0;
    EXPECT_TRUE(map.Lookup("ALPHA", v));      // equal without regard to case
    EXPECT_EQ(2, v);
    // The key compares equal to "bravo", so the existing pair gets the new value and the count
    // stays at 5.
    map["Bravo"] = 9;                           // the first form of the key stays
    EXPECT_EQ(5, map.GetCount());
    EXPECT_EQ((Names{ "alpha", "b2", "bravo", "charlie", "delta" }), Keys(map));
    EXPECT_TRUE(map.Lookup("bravo", v));
    EXPECT_EQ(9, v);

    // "BRAVO" removes the pair stored as "bravo", so removal must use the same hash and comparison
    // as lookup.
    for (const char* k : { "alpha", "b2", "BRAVO", "charlie", "delta" })
        EXPECT_TRUE(map.RemoveKey(k)) << k;
    EXPECT_TRUE(map.IsEmpty());
    EXPECT_FALSE(map.HasTable());
    EXPECT_EQ(0, map.Blocks());
    map["echo"] = 7;
    EXPECT_EQ((Names{ "echo" }), Keys(map));
}

TEST(CMapTemplate, DefaultHashAndStringValues)
{
    CMap<int, int, CString, LPCTSTR> map;
    EXPECT_EQ(17u, map.GetHashTableSize());
    // default hash: key >> 4, so 0..15 share bucket 0, 16 is bucket 1
    map.SetAt(16, "sixteen");
    // 1 >> 4 and 2 >> 4 are both 0, while 16 >> 4 is 1.
    map.SetAt(1, "one");
    map.SetAt(2, "two");
    std::vector<int> order;
    int key;
    CString value;
    for (POSITION pos = map.GetStartPosition(); pos != NULL;)
    {
        map.GetNextAssoc(pos, key, value);
        order.push_back(key);
    }
    // 16 was added first but comes last, since bucket 0 is walked before bucket 1; within bucket 0
    // the newer 2 precedes 1.
    EXPECT_EQ((std::vector<int>{ 2, 1, 16 }), order);
    EXPECT_TRUE(map.Lookup(16, value));
    EXPECT_STREQ("sixteen", value);
}

} // namespace
