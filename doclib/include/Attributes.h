// Attribute maps and interned names.
//
// Every XML element and every engine object that carries settings holds a
// CAttributes: a small hash map from an interned name to a text value. Names
// are pooled once per process (c_Attributes), so maps only hold pointers to
// pooled text and two maps that set the same name hold the same pointer.
#pragma once

#include <afx.h>
#include <afxcoll.h>
#include <afxtempl.h>

#include "QuireDExport.h"

// Hash and key equality of every map keyed by C strings: CRC-32 of the
// name's bytes, and case-insensitive multibyte equality. Other modules'
// maps of this kind call these exports.
template <> QUIRED_API UINT AFXAPI HashKey<LPCSTR>(LPCSTR key);
template <> QUIRED_API BOOL AFXAPI CompareElements<LPCSTR, LPCSTR>(const LPCSTR* pElement1,
                                                                   const LPCSTR* pElement2);

// Map from a pooled name to a value; the pools and the attribute maps use it.
typedef CMap<LPCSTR, LPCSTR, CString, LPCSTR> CMapNameToString;

class QUIRED_API CAttributes : public CMapNameToString
{
    DECLARE_SERIAL(CAttributes)

public:
    CAttributes();
    CAttributes(const CAttributes& other);
    virtual ~CAttributes();

    CAttributes& operator=(const CAttributes& other);
    void Copy(const CAttributes& other);

    BOOL GetAttr(LPCSTR name, CString& value) const;
    BOOL GetAttr(LPCSTR name, int& value) const;
    BOOL GetAttr(LPCSTR name, unsigned& value) const;
    BOOL Lookup(LPCSTR name, CString& value) const;

    void SetAttr(LPCSTR name, const CString& value);
    void SetAttr(LPCSTR name, LPCSTR value);
    void SetAttr(LPCSTR name, int value);
    void SetAttr(LPCSTR name, unsigned value);

    BOOL IsEmpty() const;
    BOOL RemoveKey(LPCSTR name);
    void RemoveAll();

    POSITION GetStartPosition() const;
    void GetNextAssoc(POSITION& pos, LPCSTR& name, CString& value) const;

    virtual void Serialize(CArchive& ar);

    // Process-wide pool of attribute names. A name stays pooled while an
    // attribute map holds it (or a string handed out for it lives); the last
    // map to let it go removes it, so a long-running host does not grow with
    // every document it reads. Keep the maps, not bare name pointers.
    static CMapNameToString c_Attributes;

    // Interns a name in a pool: the returned string's text is the pooled
    // text.
    static void InternIn(CMapNameToString& pool, LPCSTR name, CString& pooled);

protected:
    static void GlobalAttr(LPCSTR name, CString& pooled);
    // Puts a pair whose pooled name the map does not hold at the head of its
    // bucket, as an insertion does, without walking the chain.
    void AddNew(LPCSTR pooled, const CString& value);

private:
    BOOL Find(LPCSTR name, CString& value) const;
    friend class CAttrBuilder;
};

// Fills a map with many pairs in turn, as SetAttr each would (a repeated
// name keeps the last value), in time linear in their number.
class QUIRED_API CAttrBuilder
{
public:
    explicit CAttrBuilder(CAttributes& target);
    ~CAttrBuilder();
    void SetAttr(LPCSTR name, LPCSTR value);

private:
    CAttrBuilder(const CAttrBuilder&);
    CAttrBuilder& operator=(const CAttrBuilder&);
    CAttributes& m_target;
    void* m_pSeen;
};
