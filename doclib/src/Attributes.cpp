// Attribute maps, the exported C-string hash and equality, and name pools.
#include "Attributes.h"

#include <afxarchive.h>

#include <mbstring.h>
#include <stdlib.h>
#include <string.h>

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
        // Names are pooled already: keep the pointer, copy the value.
        (*this)[name] = value;
    }
}

// A name is stored in its pooled form, which may differ in case from the
// caller's and so hash to another bucket: a miss retries with that form.
BOOL CAttributes::Find(LPCSTR name, CString& value) const
{
    if (CMapNameToString::Lookup(name, value))
        return TRUE;
    CString pooled;
    if (name == NULL || !c_Attributes.Lookup(name, pooled) || (LPCSTR)pooled == name)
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
    (*this)[key] = value;
}

void CAttributes::SetAttr(LPCSTR name, LPCSTR value)
{
    CString pooled;
    GlobalAttr(name, pooled);
    LPCSTR key = pooled;
    (*this)[key] = value;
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
    CString pooled;
    if (!CMapNameToString::RemoveKey(name) &&
        (name == NULL || !c_Attributes.Lookup(name, pooled) || (LPCSTR)pooled == name ||
         !CMapNameToString::RemoveKey(pooled)))
        return FALSE;
    // The table goes with the last pair, so empty maps cost nothing.
    if (CMapNameToString::IsEmpty())
        RemoveAll();
    return TRUE;
}

void CAttributes::RemoveAll()
{
    CMapNameToString::RemoveAll();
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
    if (pool.Lookup(name, pooled))
        return;
    // The entry's key is the text buffer of its own value, shared with the
    // string handed back.
    CString entry(name);
    LPCSTR key = entry;
    pool[key] = entry;
    pooled = entry;
}

void CAttributes::GlobalAttr(LPCSTR name, CString& pooled)
{
    InternIn(c_Attributes, name, pooled);
}
