// Attribute maps, the exported C-string hash and equality, and name pools.
#include "Attributes.h"

#include "QuireXML.h"

#include <afxarchive.h>

#include <mbstring.h>
#include <stdlib.h>
#include <string.h>

#include <string>
#include <unordered_map>
#include <unordered_set>
#include <utility>
#include <vector>

namespace
{
// Table of the reflected CRC-32 (polynomial 0xEDB88320), built once.
struct CrcTable
{
    UINT entries[256];
    CrcTable()
    {
        for (UINT n = 0; n < 256; n++)
        {
            UINT c = n;
            for (int k = 0; k < 8; k++)
                c = (c & 1) ? 0xEDB88320u ^ (c >> 1) : c >> 1;
            entries[n] = c;
        }
    }
};

const CrcTable& Crc()
{
    static const CrcTable table;
    return table;
}

// Signed decimal as the attribute getters read it: leading white space and a
// sign, digits up to the first other character, no digits giving 0. Larger
// numbers wrap to 32 bits so an unsigned target gets the bit pattern back.
int ParseDecimal(LPCSTR text)
{
    const unsigned char* p = (const unsigned char*)text;
    while (*p == ' ' || (*p >= '\t' && *p <= '\r'))
        p++;
    bool negative = false;
    if (*p == '+' || *p == '-')
        negative = *p++ == '-';
    unsigned value = 0;
    while (*p >= '0' && *p <= '9')
        value = value * 10u + (unsigned)(*p++ - '0');
    return (int)(negative ? 0u - value : value);
}
} // namespace

template <> UINT AFXAPI HashKey<LPCSTR>(LPCSTR key)
{
    if (key == NULL)
        return 0;
    const CrcTable& table = Crc();
    UINT crc = 0xFFFFFFFFu;
    for (const unsigned char* p = (const unsigned char*)key; *p; p++)
        crc = table.entries[(crc ^ *p) & 0xFF] ^ (crc >> 8);
    return crc ^ 0xFFFFFFFFu;
}

template <> BOOL AFXAPI CompareElements<LPCSTR, LPCSTR>(const LPCSTR* pElement1,
                                                        const LPCSTR* pElement2)
{
    LPCSTR a = *pElement1;
    LPCSTR b = *pElement2;
    if (a == b)
        return TRUE;
    if (a == NULL || b == NULL)
        return FALSE;
    return _mbsicmp((const unsigned char*)a, (const unsigned char*)b) == 0;
}

// The run-time class names the framework's string map as the base: callers
// walk it as one, whatever map the storage is built on.
IMPLEMENT_SERIAL(CAttributes, CMapStringToString, 1)

CMapNameToString CAttributes::c_Attributes(10);

namespace
{
enum { AttributeBuckets = 5, AssocBlock = 10 };

// The process-wide pools keep 17 buckets' worth of meaning (two names that
// differ only in case are one name when they fall into the same of 17
// buckets) but a table of 17 x 991 buckets, so that a document with many
// distinct names reads in linear time: names in one large bucket are in one
// of the 17 too, and an index of the 17 buckets' case-folded names finds a
// variant in another large bucket.
enum { NameBuckets = 17, PoolBuckets = 17 * 991 };

std::string Folded(LPCSTR name, UINT bucket);

struct PoolIndex
{
    std::unordered_map<std::string, LPCSTR> names;   // folded, bucket -> pooled
};

// Index of one of the two static pools; NULL for any other pool.
PoolIndex* IndexOf(const CMapNameToString& pool)
{
    static PoolIndex* attributes = new PoolIndex;
    static PoolIndex* tags = new PoolIndex;
    if (&pool == &CAttributes::c_Attributes)
        return attributes;
    if (&pool == &CQuireXMLNode::c_Tags)
        return tags;
    return NULL;
}

std::string IndexKey(LPCSTR name)
{
    return Folded(name, HashKey<LPCSTR>(name) % NameBuckets);
}

struct PoolTable
{
    PoolTable()
    {
        CAttributes::c_Attributes.InitHashTable(PoolBuckets, FALSE);
    }
} s_poolTable;

// The pooled form of a name, if the pool holds one.
BOOL LookupPooled(const CMapNameToString& pool, LPCSTR name, CString& pooled)
{
    PoolIndex* index = IndexOf(pool);
    if (index == NULL)
        return pool.Lookup(name, pooled);
    auto it = index->names.find(IndexKey(name));
    return it != index->names.end() && pool.Lookup(it->second, pooled);
}

// How many map pairs hold each pooled attribute name.
std::unordered_map<LPCSTR, unsigned>& Uses()
{
    // Never destroyed: maps in other static objects may let go of names
    // while the process ends.
    static std::unordered_map<LPCSTR, unsigned>* uses =
        new std::unordered_map<LPCSTR, unsigned>;
    return *uses;
}

void Hold(LPCSTR pooled)
{
    ++Uses()[pooled];
}

// The last holder gone, the name leaves the pool (its text lives on in any
// string still handed out for it).
void Let(LPCSTR pooled)
{
    auto it = Uses().find(pooled);
    if (it == Uses().end() || --it->second != 0)
        return;
    Uses().erase(it);
    IndexOf(CAttributes::c_Attributes)->names.erase(IndexKey(pooled));
    CAttributes::c_Attributes.RemoveKey(pooled);
}

// The name as the comparison of names sees it: ASCII letters without case.
std::string Folded(LPCSTR name, UINT bucket)
{
    std::string f(name);
    for (char& c : f)
        if (c >= 'A' && c <= 'Z')
            c = (char)(c - 'A' + 'a');
    f.push_back('\0');
    f.append((const char*)&bucket, sizeof(bucket));
    return f;
}
}

CAttributes::CAttributes() : CMapNameToString(AssocBlock)
{
    InitHashTable(AttributeBuckets, FALSE);
}

CAttributes::CAttributes(const CAttributes& other) : CMapNameToString(AssocBlock)
{
    InitHashTable(AttributeBuckets, FALSE);
    Copy(other);
}

CAttributes::~CAttributes()
{
    RemoveAll();
}

CAttributes& CAttributes::operator=(const CAttributes& other)
{
    Copy(other);
    return *this;
}

void CAttributes::Copy(const CAttributes& other)
{
    if (&other == this)
        return;
    RemoveAll();
    POSITION pos = other.GetStartPosition();
    while (pos != NULL)
    {
        LPCSTR name;
        CString value;
        other.GetNextAssoc(pos, name, value);
        // Names are pooled already and distinct in a map of the same size:
        // keep the pointer, copy the value.
        AddNew(name, value);
    }
}

void CAttributes::AddNew(LPCSTR pooled, const CString& value)
{
    if (m_pHashTable == NULL)
        InitHashTable(m_nHashTableSize);
    UINT nHash = HashKey<LPCSTR>(pooled) % m_nHashTableSize;
    CAssoc* pAssoc = NewAssoc();
    pAssoc->nHashValue = nHash;
    pAssoc->key = pooled;
    pAssoc->value = value;
    pAssoc->pNext = m_pHashTable[nHash];
    m_pHashTable[nHash] = pAssoc;
    Hold(pooled);
}

// A name is stored in its pooled form, which may differ in case from the
// caller's and so hash to another bucket: a miss retries with that form.
BOOL CAttributes::Find(LPCSTR name, CString& value) const
{
    if (CMapNameToString::Lookup(name, value))
        return TRUE;
    CString pooled;
    if (name == NULL || !LookupPooled(c_Attributes, name, pooled) || (LPCSTR)pooled == name)
        return FALSE;
    return CMapNameToString::Lookup(pooled, value);
}

BOOL CAttributes::GetAttr(LPCSTR name, CString& value) const
{
    return Find(name, value);
}

BOOL CAttributes::Lookup(LPCSTR name, CString& value) const
{
    return Find(name, value);
}

BOOL CAttributes::GetAttr(LPCSTR name, int& value) const
{
    CString text;
    if (!Find(name, text))
        return FALSE;
    value = ParseDecimal(text);
    return TRUE;
}

BOOL CAttributes::GetAttr(LPCSTR name, unsigned& value) const
{
    CString text;
    if (!Find(name, text))
        return FALSE;
    value = (unsigned)ParseDecimal(text);
    return TRUE;
}

void CAttributes::SetAttr(LPCSTR name, const CString& value)
{
    CString pooled;
    GlobalAttr(name, pooled);
    LPCSTR key = pooled;
    int before = GetCount();
    (*this)[key] = value;
    if (GetCount() != before)
        Hold(key);
}

void CAttributes::SetAttr(LPCSTR name, LPCSTR value)
{
    SetAttr(name, CString(value));
}

void CAttributes::SetAttr(LPCSTR name, int value)
{
    CString text;
    text.Format("%ld", (long)value);
    SetAttr(name, text);
}

void CAttributes::SetAttr(LPCSTR name, unsigned value)
{
    // Stored signed: values of 2^31 and above read as negative numbers.
    SetAttr(name, (int)value);
}

BOOL CAttributes::IsEmpty() const
{
    return CMapNameToString::IsEmpty();
}

BOOL CAttributes::RemoveKey(LPCSTR name)
{
    UINT nHash;
    CAssoc* pAssoc = GetAssocAt(name, nHash);
    CString pooled;
    if (pAssoc == NULL && name != NULL && LookupPooled(c_Attributes, name, pooled) &&
        (LPCSTR)pooled != name)
        pAssoc = GetAssocAt(pooled, nHash);
    if (pAssoc == NULL)
        return FALSE;
    LPCSTR key = pAssoc->key;
    CMapNameToString::RemoveKey(key);
    Let(key);
    // The table goes with the last pair, so empty maps cost nothing.
    if (CMapNameToString::IsEmpty())
        RemoveAll();
    return TRUE;
}

void CAttributes::RemoveAll()
{
    std::vector<LPCSTR> keys;
    keys.reserve(GetCount());
    if (m_pHashTable != NULL)
        for (UINT n = 0; n < m_nHashTableSize; n++)
            for (CAssoc* p = m_pHashTable[n]; p != NULL; p = p->pNext)
                keys.push_back(p->key);
    CMapNameToString::RemoveAll();
    for (LPCSTR key : keys)
        Let(key);
}

POSITION CAttributes::GetStartPosition() const
{
    return CMapNameToString::GetStartPosition();
}

void CAttributes::GetNextAssoc(POSITION& pos, LPCSTR& name, CString& value) const
{
    CMapNameToString::GetNextAssoc(pos, name, value);
}

void CAttributes::Serialize(CArchive& ar)
{
    // Names travel as text and are pooled again on reading, so the map comes
    // back equal in any process: the pair count, then name and value of each
    // pair. The pairs go out newest first within each bucket, so that
    // reading them in turn rebuilds every chain in its order.
    if (ar.IsStoring())
    {
        std::vector<std::pair<LPCSTR, CString>> pairs;
        pairs.reserve(GetCount());
        POSITION pos = GetStartPosition();
        while (pos != NULL)
        {
            pairs.emplace_back();
            GetNextAssoc(pos, pairs.back().first, pairs.back().second);
        }
        ar.WriteCount((DWORD)pairs.size());
        for (auto it = pairs.rbegin(); it != pairs.rend(); ++it)
        {
            ar << CString(it->first);
            ar << it->second;
        }
        return;
    }
    RemoveAll();
    DWORD count = ar.ReadCount();
    for (DWORD i = 0; i < count; i++)
    {
        CString name, value;
        ar >> name;
        ar >> value;
        SetAttr(name, value);
    }
}

void CAttributes::InternIn(CMapNameToString& pool, LPCSTR name, CString& pooled)
{
    if (name == NULL)
        name = "";
    if (LookupPooled(pool, name, pooled))
        return;
    // The entry's key is the text buffer of its own value, shared with the
    // string handed back.
    CString entry(name);
    LPCSTR key = entry;
    pool[key] = entry;
    pooled = entry;
    if (PoolIndex* index = IndexOf(pool))
        index->names[IndexKey(key)] = key;
}

void CAttributes::GlobalAttr(LPCSTR name, CString& pooled)
{
    InternIn(c_Attributes, name, pooled);
}

// ---------------------------------------------------------------------------
// Filling a map with many pairs

namespace
{
// Bucket and folded form of every name set so far: a pair whose name is
// new by these goes in without a walk of its chain.
typedef std::unordered_set<std::string> SeenNames;
}

CAttrBuilder::CAttrBuilder(CAttributes& target) : m_target(target), m_pSeen(new SeenNames)
{
    SeenNames* seen = static_cast<SeenNames*>(m_pSeen);
    POSITION pos = target.GetStartPosition();
    while (pos != NULL)
    {
        LPCSTR name;
        CString value;
        target.GetNextAssoc(pos, name, value);
        seen->insert(Folded(name, HashKey<LPCSTR>(name) % target.GetHashTableSize()));
    }
}

CAttrBuilder::~CAttrBuilder()
{
    delete static_cast<SeenNames*>(m_pSeen);
}

void CAttrBuilder::SetAttr(LPCSTR name, LPCSTR value)
{
    CString pooled;
    CAttributes::GlobalAttr(name, pooled);
    LPCSTR key = pooled;
    SeenNames* seen = static_cast<SeenNames*>(m_pSeen);
    if (seen->insert(Folded(key, HashKey<LPCSTR>(key) % m_target.GetHashTableSize())).second)
        m_target.AddNew(key, CString(value));
    else
        m_target.SetAttr(key, value);   // a repeated name: the usual way
}
