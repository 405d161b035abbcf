// OLE property-set stream: the set, its sections and their typed values.
// Reading works on the whole stream in memory so that every count, offset
// and length can be checked against the stream's size before it is used.
#include "Summary.h"

#include <stdlib.h>
#include <string.h>
#include <wchar.h>

// Converts a typed property set between its byte layout and three levels of objects: the set owns
// its sections, and a section owns its properties and a name map. Reading passes the buffer, an
// offset and a limit down the levels, so a property cannot run past its section, nor a section
// past the stream. Writing goes down the same path into one growing vector, reserving the offset
// tables first and filling them in as the place of each part becomes known. Values are held in
// stream form between the two, so writing copies them unchanged.
IMPLEMENT_DYNAMIC(CSummaryProperty, CObject)
IMPLEMENT_DYNAMIC(CSummarySection, CObject)
IMPLEMENT_DYNAMIC(CSummaryPropertySet, CObject)

namespace
{
// Assembles the value byte by byte, low byte first, so p may have any alignment. The casts come
// before the shifts because a byte promoted to int would overflow its sign bit at << 24.
DWORD ReadDword(const BYTE* p)
{
    return (DWORD)p[0] | ((DWORD)p[1] << 8) | ((DWORD)p[2] << 16) | ((DWORD)p[3] << 24);
}

WORD ReadWord(const BYTE* p)
{
    return (WORD)(p[0] | (p[1] << 8));
}

void PutDword(std::vector<BYTE>& out, DWORD v)
{
    for (int i = 0; i < 4; i++)
        out.push_back((BYTE)(v >> (8 * i)));
}

// Low byte first: 0xFFFE goes out as FE FF.
void PutWord(std::vector<BYTE>& out, WORD v)
{
    out.push_back((BYTE)v);
    out.push_back((BYTE)(v >> 8));
}

// Overwrites four bytes already in the buffer; at + 4 must not exceed out.size(). It takes an
// index and not a pointer because the vector may move its memory between reserving a slot and
// filling it.
void PokeDword(std::vector<BYTE>& out, size_t at, DWORD v)
{
    for (int i = 0; i < 4; i++)
        out[at + i] = (BYTE)(v >> (8 * i));
}

void PutGuid(std::vector<BYTE>& out, const GUID& g)
{
    const BYTE* p = (const BYTE*)&g;
    out.insert(out.end(), p, p + sizeof(GUID));
}

// These types are given to Set as bare zero-terminated text and returned by Get without their
// count. Other counted types, such as 65, keep the four count bytes in front both ways.
BOOL IsPlainString(DWORD type)
{
    return type == VT_BSTR || type == VT_LPSTR || (type >= 66 && type <= 69);
}

// Types whose item is a DWORD byte count followed by that many bytes. VT_LPWSTR is left out
// because its count is in characters, so ItemSize handles it apart.
BOOL IsCounted(DWORD type)
{
    return type == VT_BSTR || type == VT_LPSTR || (type >= 65 && type <= 71)
        || (type >= 73 && type <= 75);
}

// Fixed item size of a type, or -1 when the item carries its own length.
int FixedSize(DWORD type)
{
    switch (type)
    {
    // Zero is a real size here, distinct from the -1 of the default case; callers therefore test
    // for >= 0.
    case VT_EMPTY:
        return 0;
    case VT_I2:
    case VT_BOOL:
        return 2;
    case VT_I4:
    case VT_R4:
        return 4;
    case VT_R8:
    case VT_CY:
    case VT_DATE:
    case VT_I8:
    case VT_FILETIME:
        return 8;
    case VT_CLSID:
        return 16;
    default:
        return -1;
    }
}

const GUID kNullGuid = { 0, 0, 0, { 0, 0, 0, 0, 0, 0, 0, 0 } };
}

const GUID FMTID_QuireSummaryInformation =
    { 0xF29F85E0, 0x4FF9, 0x1068, { 0xAB, 0x91, 0x08, 0x00, 0x2B, 0x27, 0xB3, 0xD9 } };

// ---------------------------------------------------------------------------
// CSummaryProperty

CSummaryProperty::CSummaryProperty()
    : m_dwPropID(0), m_dwType(VT_EMPTY), m_pValue(NULL), m_cbValue(0)
{
}

CSummaryProperty::CSummaryProperty(DWORD dwID, const void* pValue, DWORD dwType)
    : m_dwPropID(dwID), m_dwType(dwType), m_pValue(NULL), m_cbValue(0)
{
    Set(dwID, pValue, dwType);
}

CSummaryProperty::~CSummaryProperty()
{
    FreeValue();
}

// Leaves type and ID alone. Resetting the pointer lets the destructor or a later Set call this
// again without a double free.
void CSummaryProperty::FreeValue()
{
    free(m_pValue);
    m_pValue = NULL;
    m_cbValue = 0;
}

// Accepts a known base type with or without the vector flag. A bit outside the flag and the low
// twelve, such as VT_BYREF, is refused before the base type is looked at.
BOOL CSummaryProperty::IsSupported(DWORD dwType)
{
    DWORD base = dwType & ~(DWORD)SUMMARY_VT_VECTOR;
    if (dwType & ~(DWORD)(SUMMARY_VT_VECTOR | 0xFFF))
        return FALSE;
    return FixedSize(base) >= 0 || IsCounted(base) || base == VT_LPWSTR || base == VT_VARIANT;
}

// Measures one item, count included, without reading beyond dwAvail bytes. The size is meaningful
// only when TRUE is returned. dwType must be a base type: the vector flag is handled by the
// callers, which sum the items themselves.
BOOL CSummaryProperty::ItemSize(DWORD dwType, const BYTE* pItem, DWORD dwAvail, DWORD& size)
{
    int fixed = FixedSize(dwType);
    if (fixed >= 0)
    {
        size = (DWORD)fixed;
        return size <= dwAvail;
    }
    if (IsCounted(dwType) || dwType == VT_LPWSTR)
    {
        if (dwAvail < 4)
            return FALSE;
        DWORD count = ReadDword(pItem);
        if (dwType == VT_LPWSTR)
        {
            // Dividing the space avoids overflow from doubling the count. With 14 bytes available,
            // (14 - 4) / 2 allows 5 characters, giving size 4 + 10 = 14; a count of 6 is refused.
            if (count > (dwAvail - 4) / 2)
                return FALSE;
            size = 4 + count * 2;
        }
        else
        {
            if (count > dwAvail - 4)
                return FALSE;
            size = 4 + count;
        }
        return TRUE;
    }
    if (dwType == VT_VARIANT)
    {
        // A variant item is a type and one item of that type; variants do
        // not nest.
        if (dwAvail < 4)
            return FALSE;
        DWORD inner = ReadDword(pItem);
        // Refusing an inner variant limits the recursion below to one level, whatever the input
        // holds. A variant holding a VT_I4 measures 4 + 4 = 8 bytes.
        if (inner == VT_VARIANT || (inner & SUMMARY_VT_VECTOR) || !IsSupported(inner))
            return FALSE;
        DWORD innerSize = 0;
        if (!ItemSize(inner, pItem + 4, dwAvail - 4, innerSize))
            return FALSE;
        size = 4 + innerSize;
        return TRUE;
    }
    return FALSE;
}

// The ID changes even when the value is then refused.
BOOL CSummaryProperty::Set(DWORD dwID, const void* pValue, DWORD dwType)
{
    m_dwPropID = dwID;
    return Set(pValue, dwType);
}

BOOL CSummaryProperty::Set(const void* pValue)
{
    return Set(pValue, m_dwType);
}

// Converts the caller's value to stream form and swaps it in only once everything has succeeded.
// No length is passed, so the caller must supply a complete value: terminated text for strings,
// stream form for vectors and the remaining counted types. Because the bytes are copied before the
// old buffer is freed, pValue may point into this property's own value.
BOOL CSummaryProperty::Set(const void* pValue, DWORD dwType)
{
    if (!IsSupported(dwType))
        return FALSE;

    // Build the stream form first, so that a failure keeps the old value.
    std::vector<BYTE> form;
    DWORD base = dwType & ~(DWORD)SUMMARY_VT_VECTOR;
    const BYTE* p = (const BYTE*)pValue;
    if (dwType == VT_EMPTY || (pValue == NULL && FixedSize(dwType) == 0))
    {
        // no value bytes
    }
    else if (pValue == NULL)
    {
        return FALSE;
    }
    else if (dwType & SUMMARY_VT_VECTOR)
    {
        // Given in stream form: the element count, then the items.
        DWORD count = ReadDword(p);
        DWORD total = 4;
        for (DWORD i = 0; i < count; i++)
        {
            DWORD size = 0;
            if (!ItemSize(base, p + total, 0x7FFFFFFF, size))
                return FALSE;
            total += size;
        }
        form.assign(p, p + total);
    }
    else if (IsPlainString(dwType))
    {
        // The count includes the terminating zero: "abc" gives count 4 and a form of 8 bytes.
        DWORD count = (DWORD)strlen((const char*)p) + 1;
        PutDword(form, count);
        form.insert(form.end(), p, p + count);
    }
    else if (dwType == VT_LPWSTR)
    {
        // Counts characters, not bytes: L"ab" gives count 3, then 6 bytes, 10 in all.
        DWORD count = (DWORD)wcslen((const wchar_t*)p) + 1;
        PutDword(form, count);
        form.insert(form.end(), p, p + count * 2);
    }
    else
    {
        DWORD size = 0;
        if (!ItemSize(dwType, p, 0x7FFFFFFF, size))
            return FALSE;
        form.assign(p, p + size);
    }

    BYTE* pNew = NULL;
    if (!form.empty())
    {
        // Two zero bytes behind the value keep any string terminated.
        pNew = (BYTE*)malloc(form.size() + 2);
        if (pNew == NULL)
            return FALSE;
        memcpy(pNew, form.data(), form.size());
        pNew[form.size()] = 0;
        pNew[form.size() + 1] = 0;
    }
    // Nothing can fail from here on, so the old value can go.
    FreeValue();
    m_pValue = pNew;
    m_cbValue = (DWORD)form.size();
    m_dwType = dwType;
    return TRUE;
}

// Returns a pointer into the property's own buffer: the caller must not free it, and it is valid
// only until the value is replaced or the property destroyed. For strings the size excludes the
// count but includes any terminator stored. NULL with size 0 means no value, as for VT_EMPTY.
LPVOID CSummaryProperty::Get(DWORD* pcbSize) const
{
    if (m_pValue == NULL)
    {
        if (pcbSize)
            *pcbSize = 0;
        return NULL;
    }
    if (IsPlainString(m_dwType) || m_dwType == VT_LPWSTR)
    {
        if (pcbSize)
            *pcbSize = m_cbValue - 4;
        return m_pValue + 4;
    }
    if (pcbSize)
        *pcbSize = m_cbValue;
    return m_pValue;
}

// Reads the type at dwOffset and the value behind it, staying below dwLimit; both are positions in
// pBuf. Unlike Set, it drops the old value before the new one is checked, so a failed read leaves
// the property without one.
BOOL CSummaryProperty::ReadFrom(const BYTE* pBuf, DWORD dwOffset, DWORD dwLimit)
{
    // The first test must come first: with an offset beyond the limit the unsigned subtraction
    // would wrap to a huge number and pass.
    if (dwOffset > dwLimit || dwLimit - dwOffset < 4)
        return FALSE;
    FreeValue();
    m_dwType = ReadDword(pBuf + dwOffset);
    DWORD pos = dwOffset + 4;
    if (!IsSupported(m_dwType))
        return TRUE;   // kept without a value; writing it later fails

    DWORD base = m_dwType & ~(DWORD)SUMMARY_VT_VECTOR;
    DWORD total = 0;
    if (m_dwType & SUMMARY_VT_VECTOR)
    {
        if (dwLimit - pos < 4)
            return FALSE;
        DWORD count = ReadDword(pBuf + pos);
        total = 4;
        // This also bounds the loop below for items of size zero (VT_EMPTY), which never use up
        // the remaining bytes.
        if (count > dwLimit - pos - 4)
            return FALSE;   // more items than bytes: absurd
        for (DWORD i = 0; i < count; i++)
        {
            DWORD size = 0;
            if (!ItemSize(base, pBuf + pos + total, dwLimit - pos - total, size))
                return FALSE;
            total += size;
        }
    }
    else if (!ItemSize(m_dwType, pBuf + pos, dwLimit - pos, total))
    {
        return FALSE;
    }

    // Only VT_EMPTY gets here with zero; a vector has at least its four count bytes.
    if (total == 0)
        return TRUE;
    m_pValue = (BYTE*)malloc(total + 2);
    if (m_pValue == NULL)
        return FALSE;
    memcpy(m_pValue, pBuf + pos, total);
    m_pValue[total] = 0;
    m_pValue[total + 1] = 0;
    m_cbValue = total;
    return TRUE;
}

// Both checks come before the first byte is written, so a refused property adds nothing to out.
BOOL CSummaryProperty::WriteTo(std::vector<BYTE>& out) const
{
    if (!IsSupported(m_dwType))
        return FALSE;
    // Catches a property whose type is set but whose value is missing, for example after the
    // constructor's Set was refused.
    if (m_pValue == NULL && m_dwType != VT_EMPTY && FixedSize(m_dwType) != 0)
        return FALSE;
    PutDword(out, m_dwType);
    if (m_pValue != NULL)
        out.insert(out.end(), m_pValue, m_pValue + m_cbValue);
    // Pads to a multiple of four: a VT_I2 starting at such a multiple takes 4 + 2 bytes and gets
    // two zeros.
    while (out.size() % 4 != 0)
        out.push_back(0);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CSummarySection

CSummarySection::CSummarySection()
    : m_FormatID(kNullGuid), m_SectionSize(0), m_dwPropertyCount(0), m_PropList(10),
      m_NameMap(10)
{
}

CSummarySection::CSummarySection(REFCLSID fmtid)
    : m_FormatID(fmtid), m_SectionSize(0), m_dwPropertyCount(0), m_PropList(10),
      m_NameMap(10)
{
}

CSummarySection::~CSummarySection()
{
    RemoveAll();
}

// Deletes the properties, so pointers from GetProperty or Get are dead afterwards. The format ID
// and the section's own name stay.
void CSummarySection::RemoveAll()
{
    while (!m_PropList.IsEmpty())
        delete (CSummaryProperty*)m_PropList.RemoveHead();
    m_NameMap.RemoveAll();
    m_dwPropertyCount = 0;
}

// Searches from the head, so when a stream holds an ID twice the first one is found. Both stay in
// the list and both are written back.
CSummaryProperty* CSummarySection::GetProperty(DWORD dwPropID) const
{
    POSITION pos = m_PropList.GetHeadPosition();
    while (pos != NULL)
    {
        CSummaryProperty* p = (CSummaryProperty*)m_PropList.GetNext(pos);
        if (p->GetID() == dwPropID)
            return p;
    }
    return NULL;
}

// Takes ownership of a property made with new. It does not look for an existing one with the same
// ID; Set does that before calling.
void CSummarySection::AddProperty(CSummaryProperty* pProp)
{
    m_PropList.AddTail(pProp);
    m_dwPropertyCount++;
}

// Updates the property in place, or adds one. If the value is refused, an existing property keeps
// its old value and a new one is deleted before it reaches the list.
BOOL CSummarySection::Set(DWORD dwPropID, const void* pValue, DWORD dwType)
{
    CSummaryProperty* p = GetProperty(dwPropID);
    if (p != NULL)
        return p->Set(pValue, dwType);
    p = new CSummaryProperty;
    if (!p->Set(dwPropID, pValue, dwType))
    {
        delete p;
        return FALSE;
    }
    AddProperty(p);
    return TRUE;
}

// Keeps the property's present type, so it works only for an ID that already exists.
BOOL CSummarySection::Set(DWORD dwPropID, const void* pValue)
{
    CSummaryProperty* p = GetProperty(dwPropID);
    return p != NULL && p->Set(pValue);
}

LPVOID CSummarySection::Get(DWORD dwPropID, DWORD* pcbSize) const
{
    CSummaryProperty* p = GetProperty(dwPropID);
    if (p == NULL)
    {
        if (pcbSize)
            *pcbSize = 0;
        return NULL;
    }
    return p->Get(pcbSize);
}

// Names are stored in lower case, which makes them unique regardless of case. A name already
// mapped keeps its first ID, and the call still returns TRUE.
BOOL CSummarySection::SetName(DWORD dwPropID, LPCTSTR pszName)
{
    if (pszName == NULL)
        return FALSE;
    CString name(pszName);
    name.MakeLower();
    void* existing = NULL;
    if (m_NameMap.Lookup(name, existing))
        return TRUE;
    m_NameMap.SetAt(name, (void*)(DWORD_PTR)dwPropID);
    return TRUE;
}

// Reads a count, then entries of ID, length and name bytes. An entry with ID 0 in first place
// gives the section's own name; the others go into the name map.
BOOL CSummarySection::ReadNameDictionary(const BYTE* pBuf, DWORD dwOffset, DWORD dwLimit)
{
    if (dwOffset > dwLimit || dwLimit - dwOffset < 4)
        return FALSE;
    DWORD count = ReadDword(pBuf + dwOffset);
    DWORD pos = dwOffset + 4;
    if (count > (dwLimit - pos) / 8)
        return FALSE;
    for (DWORD i = 0; i < count; i++)
    {
        // The count check above covers only the fixed parts, so the space is tested again per
        // entry. With 16 bytes and a count of 2 that check passes, but a first name of 5 bytes
        // leaves only 3 for the second entry.
        if (dwLimit - pos < 8)
            return FALSE;
        DWORD id = ReadDword(pBuf + pos);
        DWORD len = ReadDword(pBuf + pos + 4);
        pos += 8;
        if (len > dwLimit - pos)
            return FALSE;
        // The name without its terminating zero (and whatever follows it).
        DWORD n = 0;
        while (n < len && pBuf[pos + n] != 0)
            n++;
        CString name((LPCTSTR)(pBuf + pos), (int)n);
        pos += len;
        if (i == 0 && id == 0)
            m_strSectionName = name;
        else
            SetName(id, name);
    }
    return TRUE;
}

// Puts the section's own name first under ID 0, because ReadNameDictionary recognises it only
// there; hence the count of one more than the map holds.
void CSummarySection::WriteNameDictionary(std::vector<BYTE>& out) const
{
    PutDword(out, (DWORD)m_NameMap.GetCount() + 1);
    CString own = m_strSectionName;
    DWORD len = (DWORD)own.GetLength() + 1;
    // The length includes the zero, so a name of 300 characters is cut to 254 plus the terminator.
    if (len > 255)
        len = 255;
    PutDword(out, 0);
    PutDword(out, len);
    out.insert(out.end(), (const BYTE*)(LPCTSTR)own, (const BYTE*)(LPCTSTR)own + len - 1);
    out.push_back(0);
    POSITION pos = m_NameMap.GetStartPosition();
    while (pos != NULL)
    {
        CString name;
        void* id = NULL;
        m_NameMap.GetNextAssoc(pos, name, id);
        len = (DWORD)name.GetLength() + 1;
        if (len > 255)
            len = 255;
        PutDword(out, (DWORD)(DWORD_PTR)id);
        PutDword(out, len);
        out.insert(out.end(), (const BYTE*)(LPCTSTR)name, (const BYTE*)(LPCTSTR)name + len - 1);
        out.push_back(0);
    }
}

// Reads the size and count, then a table of ID and offset pairs, with offsets relative to the
// section's start. Properties read before a failure stay in the list, so the caller must discard
// the section, as CSummaryPropertySet::ReadFrom does.
BOOL CSummarySection::ReadFrom(const BYTE* pBuf, DWORD dwOffset, DWORD dwLimit)
{
    if (dwOffset > dwLimit || dwLimit - dwOffset < 8)
        return FALSE;
    DWORD size = ReadDword(pBuf + dwOffset);
    DWORD count = ReadDword(pBuf + dwOffset + 4);
    if (size < 8 || size > dwLimit - dwOffset)
        return FALSE;
    // Cannot overflow, since size was just checked against the space left. Using it as the limit
    // keeps values inside this section and not merely inside the stream.
    DWORD end = dwOffset + size;
    // A table entry takes 8 bytes: a section of 48 bytes has room for at most (48 - 8) / 8 = 5.
    if (count > (size - 8) / 8)
        return FALSE;
    m_SectionSize = size;
    for (DWORD i = 0; i < count; i++)
    {
        DWORD entry = dwOffset + 8 + i * 8;
        DWORD id = ReadDword(pBuf + entry);
        DWORD offset = ReadDword(pBuf + entry + 4);
        if (offset < 8 || offset >= size)
            return FALSE;
        // ID 0 is the name dictionary, not a typed value. It goes to the name map, and no property
        // is listed for it.
        if (id == 0)
        {
            if (!ReadNameDictionary(pBuf, dwOffset + offset, end))
                return FALSE;
            continue;
        }
        CSummaryProperty* p = new CSummaryProperty;
        p->SetID(id);
        if (!p->ReadFrom(pBuf, dwOffset + offset, end))
        {
            delete p;
            return FALSE;
        }
        AddProperty(p);
    }
    return TRUE;
}

BOOL CSummarySection::WriteTo(std::vector<BYTE>& out)
{
    // A placeholder gives the dictionary its table entry; its own value is never written. It stays
    // in the list, so a second write adds no other.
    if (GetProperty(0) == NULL)
        AddProperty(new CSummaryProperty(0, NULL, VT_EMPTY));

    // Offsets count from here, as out may already hold the set's header and earlier sections. With
    // three properties the table fills bytes 8 to 31, so the first value is at offset 32.
    size_t start = out.size();
    DWORD count = (DWORD)m_PropList.GetCount();
    PutDword(out, 0);
    PutDword(out, count);
    size_t table = out.size();
    out.resize(out.size() + (size_t)count * 8, 0);

    DWORD i = 0;
    POSITION pos = m_PropList.GetHeadPosition();
    while (pos != NULL)
    {
        CSummaryProperty* p = (CSummaryProperty*)m_PropList.GetNext(pos);
        PokeDword(out, table + i * 8, p->GetID());
        PokeDword(out, table + i * 8 + 4, (DWORD)(out.size() - start));
        if (p->GetID() == 0)
            WriteNameDictionary(out);
        else if (!p->WriteTo(out))
            return FALSE;
        i++;
    }
    m_SectionSize = (DWORD)(out.size() - start);
    PokeDword(out, start, m_SectionSize);
    return TRUE;
}

// ---------------------------------------------------------------------------
// CSummaryPropertySet

CSummaryPropertySet::CSummaryPropertySet()
    : m_SectionList(10)
{
    Reset();
}

CSummaryPropertySet::CSummaryPropertySet(REFCLSID clsID)
    : m_SectionList(10)
{
    Reset();
    m_clsID = clsID;
}

CSummaryPropertySet::~CSummaryPropertySet()
{
    RemoveAll();
}

DWORD CSummaryPropertySet::CurrentOSVersion()
{
    return (GetVersion() & 0xFFFF) | 0x00020000;
}

// Empties the set and restores the header defaults, including a null class ID; the constructor
// taking a class ID must therefore assign it after this call.
void CSummaryPropertySet::Reset()
{
    RemoveAll();
    m_byteOrder = 0xFFFE;
    m_formatVersion = 0;
    m_OSVersion = CurrentOSVersion();
    m_clsID = kNullGuid;
}

void CSummaryPropertySet::RemoveAll()
{
    while (!m_SectionList.IsEmpty())
        delete (CSummarySection*)m_SectionList.RemoveHead();
}

CSummarySection* CSummaryPropertySet::GetSection(REFCLSID fmtid) const
{
    POSITION pos = m_SectionList.GetHeadPosition();
    while (pos != NULL)
    {
        CSummarySection* s = (CSummarySection*)m_SectionList.GetNext(pos);
        if (IsEqualGUID(s->GetFormatID(), fmtid))
            return s;
    }
    return NULL;
}

// Returns the existing section for a known format ID, so callers may use it without looking first.
// The set keeps ownership either way.
CSummarySection* CSummaryPropertySet::AddSection(REFCLSID fmtid)
{
    CSummarySection* s = GetSection(fmtid);
    if (s != NULL)
        return s;
    s = new CSummarySection(fmtid);
    m_SectionList.AddTail(s);
    return s;
}

// Sections are appended to those already held, so call Reset first to get only the buffer's. The
// header fields are stored as read and written back by WriteTo. After a failure the new header and
// the sections read so far remain.
BOOL CSummaryPropertySet::ReadFrom(const BYTE* pBuf, DWORD cbBuf)
{
    // The fixed header is 2 + 2 + 4 + 16 + 4 = 28 bytes; 20-byte entries of format ID and offset
    // follow.
    if (cbBuf < 28)
        return FALSE;
    m_byteOrder = ReadWord(pBuf);
    m_formatVersion = ReadWord(pBuf + 2);
    m_OSVersion = ReadDword(pBuf + 4);
    memcpy(&m_clsID, pBuf + 8, sizeof(GUID));
    DWORD count = ReadDword(pBuf + 24);
    if (count > (cbBuf - 28) / 20)
        return FALSE;
    for (DWORD i = 0; i < count; i++)
    {
        const BYTE* entry = pBuf + 28 + i * 20;
        GUID fmtid;
        memcpy(&fmtid, entry, sizeof(GUID));
        DWORD offset = ReadDword(entry + 16);
        if (IsEqualGUID(fmtid, kNullGuid) || offset >= cbBuf)
            return FALSE;
        CSummarySection* s = new CSummarySection(fmtid);
        if (!s->ReadFrom(pBuf, offset, cbBuf))
        {
            delete s;
            return FALSE;
        }
        m_SectionList.AddTail(s);
    }
    return TRUE;
}

// Appends the set to out, with section offsets relative to its own first byte: with one section
// the table ends at 48, where that section starts. On failure out holds a partial set and must be
// thrown away.
BOOL CSummaryPropertySet::WriteTo(std::vector<BYTE>& out)
{
    size_t start = out.size();
    DWORD count = (DWORD)m_SectionList.GetCount();
    PutWord(out, m_byteOrder);
    PutWord(out, m_formatVersion);
    PutDword(out, m_OSVersion);
    PutGuid(out, m_clsID);
    PutDword(out, count);
    size_t table = out.size();
    out.resize(out.size() + (size_t)count * 20, 0);
    DWORD i = 0;
    POSITION pos = m_SectionList.GetHeadPosition();
    while (pos != NULL)
    {
        CSummarySection* s = (CSummarySection*)m_SectionList.GetNext(pos);
        GUID fmtid = s->GetFormatID();
        memcpy(&out[table + i * 20], &fmtid, sizeof(GUID));
        PokeDword(out, table + i * 20 + 16, (DWORD)(out.size() - start));
        if (!s->WriteTo(out))
            return FALSE;
        i++;
    }
    return TRUE;
}

// Reads from the stream's current position to its end, so the caller must place it at the start of
// the set.
BOOL CSummaryPropertySet::ReadFromStream(IStream* pStream)
{
    if (pStream == NULL)
        return FALSE;
    STATSTG stat;
    if (FAILED(pStream->Stat(&stat, STATFLAG_NONAME)))
        return FALSE;
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER pos;
    if (FAILED(pStream->Seek(zero, STREAM_SEEK_CUR, &pos)))
        return FALSE;
    // A position may lie beyond the end; testing that first keeps the subtraction from wrapping.
    if (pos.QuadPart > stat.cbSize.QuadPart
        || stat.cbSize.QuadPart - pos.QuadPart > (ULONGLONG)MaxStreamSize)
        return FALSE;
    DWORD size = (DWORD)(stat.cbSize.QuadPart - pos.QuadPart);
    // The extra byte keeps the buffer non-empty even when nothing is left to read.
    std::vector<BYTE> buf(size + 1);
    DWORD got = 0;
    // Read may deliver fewer bytes than asked. If the stream ends early, only the bytes received
    // are passed on, and ReadFrom checks its offsets against that smaller size.
    while (got < size)
    {
        ULONG n = 0;
        HRESULT hr = pStream->Read(&buf[got], size - got, &n);
        if (FAILED(hr))
            return FALSE;
        if (n == 0)
            break;
        got += n;
    }
    return ReadFrom(buf.data(), got);
}

// Builds the whole set in memory first, so a property that cannot be written leaves the stream
// untouched. The bytes go to the current position, and a short write counts as failure.
BOOL CSummaryPropertySet::WriteToStream(IStream* pStream)
{
    if (pStream == NULL)
        return FALSE;
    std::vector<BYTE> out;
    if (!WriteTo(out))
        return FALSE;
    ULONG done = 0;
    HRESULT hr = pStream->Write(out.data(), (ULONG)out.size(), &done);
    return SUCCEEDED(hr) && done == out.size();
}
