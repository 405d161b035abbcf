// CComBSTR and CComVariant.
#include "atlbase.h"

#include <limits.h>

/////////////////////////////////////////////////////////////////////////////
// CComBSTR

CComBSTR::CComBSTR(REFGUID src) : m_str(NULL)
{
    LPOLESTR szGuid = NULL;
    // StringFromCLSID allocates the text with the COM task allocator, so it is copied into a BSTR
    // and freed separately. On failure szGuid stays NULL, which CoTaskMemFree accepts, and the
    // object stays empty.
    if (SUCCEEDED(StringFromCLSID(src, &szGuid)))
        m_str = ::SysAllocString(szGuid);
    CoTaskMemFree(szGuid);
}

HRESULT CComBSTR::Append(LPCOLESTR lpsz, int nLen)
{
    if (lpsz == NULL || nLen <= 0)
        return S_OK;
    unsigned int n1 = Length();
    // The total is limited to INT_MAX / 2 characters. The second test subtracts rather than adds,
    // so n1 + nLen cannot wrap before it is known to fit.
    if (n1 > (unsigned int)INT_MAX / 2 || (unsigned int)nLen > (unsigned int)INT_MAX / 2 - n1)
        return E_OUTOFMEMORY;
    // The result is built in a new block, so a failed allocation leaves m_str as it was and lpsz
    // may point into the old string. For "ab" plus "cde", n1 is 2, nLen is 3 and the terminator
    // goes to index 5.
    BSTR b = ::SysAllocStringLen(NULL, n1 + nLen);
    if (b == NULL)
        return E_OUTOFMEMORY;
    if (n1)
        memcpy(b, m_str, n1 * sizeof(OLECHAR));
    memcpy(b + n1, lpsz, nLen * sizeof(OLECHAR));  // before the old string goes
    b[n1 + nLen] = L'\0';
    ::SysFreeString(m_str);
    m_str = b;
    return S_OK;
}

HRESULT CComBSTR::Append(LPCSTR lpsz)
{
    if (lpsz == NULL)
        return S_OK;
    CComBSTR wide(lpsz);
    if (!wide)
        return E_OUTOFMEMORY;
    return Append(wide);
}

HRESULT CComBSTR::ToLower()
{
    // The conversion runs in place over the counted length, so characters after an embedded null
    // change too.
    if (m_str != NULL)
        CharLowerBuffW(m_str, Length());
    return S_OK;
}

HRESULT CComBSTR::ToUpper()
{
    if (m_str != NULL)
        CharUpperBuffW(m_str, Length());
    return S_OK;
}

bool CComBSTR::LoadString(HINSTANCE hInst, UINT nID)
{
    Empty();
    // With no buffer the loader lends the resource's own characters.
    LPCWSTR text = NULL;
    int n = LoadStringW(hInst, nID, (LPWSTR)&text, 0);
    if (n <= 0 || text == NULL)
        return false;
    // The lent characters need not end in a null, so the copy goes by n. The old string is already
    // gone, and a failed load leaves the object empty.
    m_str = ::SysAllocStringLen(text, n);
    return m_str != NULL;
}

bool CComBSTR::operator==(LPCOLESTR pszSrc) const
{
    unsigned int n = Length();
    // A null pszSrc counts as empty and equals a null or zero-length m_str; the n == 0 test below
    // keeps null pointers away from memcmp.
    unsigned int m = pszSrc ? lstrlenW(pszSrc) : 0;
    return n == m && (n == 0 || memcmp(m_str, pszSrc, n * sizeof(OLECHAR)) == 0);
}

bool CComBSTR::operator<(LPCOLESTR pszSrc) const
{
    unsigned int n = Length();
    unsigned int m = pszSrc ? lstrlenW(pszSrc) : 0;
    // Characters compare by code value, without locale rules. When one string begins the other,
    // the shorter is less: "ab" against "abc" comes down to 2 < 3.
    for (unsigned int i = 0; i < n && i < m; ++i) {
        if (m_str[i] != pszSrc[i])
            return m_str[i] < pszSrc[i];
    }
    return n < m;
}

bool CComBSTR::operator==(LPCSTR pszSrc) const
{
    CComBSTR wide(pszSrc);
    return operator==(wide.m_str);
}

/////////////////////////////////////////////////////////////////////////////
// CComVariant

CComVariant& CComVariant::operator=(LPCOLESTR lpszSrc)
{
    return SetString(lpszSrc ? ::SysAllocString(lpszSrc) : NULL, lpszSrc != NULL);
}

CComVariant& CComVariant::operator=(LPCSTR lpszSrc)
{
    return SetString(A2WBSTR(lpszSrc), lpszSrc != NULL);
}

// A string that should exist but could not be made leaves E_OUTOFMEMORY.
CComVariant& CComVariant::SetString(BSTR b, bool expected)
{
    // Both callers have copied their source by now, so the old value can go even if the source
    // pointed into it. A null source ends as VT_BSTR with a null string.
    InternalClear();
    if (b == NULL && expected) {
        vt = VT_ERROR;
        scode = E_OUTOFMEMORY;
    } else {
        vt = VT_BSTR;
        bstrVal = b;
    }
    return *this;
}

// The old value is cleared only when the type changes, because a value already of one of these
// numeric types owns nothing that needs freeing.
#define QUIRE_VARIANT_ASSIGN(type, tag, member)                                         \
    CComVariant& CComVariant::operator=(type src)                                        \
    {                                                                                    \
        if (vt != tag) {                                                                 \
            InternalClear();                                                             \
            vt = tag;                                                                    \
        }                                                                                \
        member = src;                                                                    \
        return *this;                                                                    \
    }

QUIRE_VARIANT_ASSIGN(int, VT_I4, lVal)
QUIRE_VARIANT_ASSIGN(BYTE, VT_UI1, bVal)
QUIRE_VARIANT_ASSIGN(short, VT_I2, iVal)
QUIRE_VARIANT_ASSIGN(unsigned short, VT_UI2, uiVal)
QUIRE_VARIANT_ASSIGN(long, VT_I4, lVal)
QUIRE_VARIANT_ASSIGN(unsigned int, VT_UI4, ulVal)
QUIRE_VARIANT_ASSIGN(unsigned long, VT_UI4, ulVal)
QUIRE_VARIANT_ASSIGN(float, VT_R4, fltVal)
QUIRE_VARIANT_ASSIGN(double, VT_R8, dblVal)
QUIRE_VARIANT_ASSIGN(CY, VT_CY, cyVal)

#undef QUIRE_VARIANT_ASSIGN

CComVariant& CComVariant::operator=(bool bSrc)
{
    if (vt != VT_BOOL) {
        InternalClear();
        vt = VT_BOOL;
    }
    // VARIANT_TRUE is -1, not 1, so the bool has to be translated.
    boolVal = bSrc ? VARIANT_TRUE : VARIANT_FALSE;
    return *this;
}

// The new reference is taken before the old one goes: assigning the
// interface a variant already holds must not free it on the way.
CComVariant& CComVariant::SetInterface(VARTYPE type, IUnknown* pSrc)
{
    if (pSrc != NULL)
        pSrc->AddRef();
    InternalClear();
    vt = type;
    punkVal = pSrc;
    return *this;
}

bool CComVariant::operator==(const VARIANT& varSrc) const
{
    if (static_cast<const VARIANT*>(this) == &varSrc)
        return true;
    // Nothing is coerced: a VT_I2 holding 5 does not equal a VT_I4 holding 5.
    if (vt != varSrc.vt)
        return false;
    switch (vt) {
    case VT_EMPTY:
    case VT_NULL:
        return true;
    case VT_BOOL:
        return boolVal == varSrc.boolVal;
    case VT_UI1:
    case VT_I1:
        return bVal == varSrc.bVal;
    case VT_I2:
    case VT_UI2:
        return iVal == varSrc.iVal;
    case VT_I4:
    case VT_UI4:
    case VT_INT:
    case VT_UINT:
    case VT_ERROR:
        return lVal == varSrc.lVal;
    case VT_R4:
        return fltVal == varSrc.fltVal;
    case VT_R8:
    case VT_DATE:
        return dblVal == varSrc.dblVal;
    case VT_CY:
        return cyVal.int64 == varSrc.cyVal.int64;
    case VT_BSTR: {
        // The length in bytes takes in embedded nulls, and a null BSTR has length 0, so it equals
        // an empty one.
        UINT n = ::SysStringByteLen(bstrVal);
        return n == ::SysStringByteLen(varSrc.bstrVal) && (n == 0 || memcmp(bstrVal, varSrc.bstrVal, n) == 0);
    }
    case VT_UNKNOWN:
    case VT_DISPATCH:
        // This compares pointers, not COM identity, so two different interfaces of one object can
        // come out unequal.
        return punkVal == varSrc.punkVal;
    default:
        return VarCmp(const_cast<VARIANT*>(static_cast<const VARIANT*>(this)),
                      const_cast<VARIANT*>(&varSrc), LOCALE_USER_DEFAULT, 0) == (HRESULT)VARCMP_EQ;
    }
}

HRESULT CComVariant::Attach(VARIANT* pSrc)
{
    if (pSrc == NULL)
        return E_POINTER;
    if (pSrc == static_cast<VARIANT*>(this))
        return S_OK;
    // The value is moved, not copied: its bits go over and the source is marked empty, so a string
    // or object keeps a single owner. Without the self test above, clearing would destroy the
    // value first.
    HRESULT hr = Clear();
    if (SUCCEEDED(hr)) {
        memcpy(static_cast<VARIANT*>(this), pSrc, sizeof(VARIANT));
        pSrc->vt = VT_EMPTY;
    }
    return hr;
}

HRESULT CComVariant::Detach(VARIANT* pDest)
{
    if (pDest == NULL)
        return E_POINTER;
    if (pDest == static_cast<VARIANT*>(this))
        return S_OK;
    // The destination is cleared first, so it must be an initialized VARIANT. If that fails, this
    // object keeps its value.
    HRESULT hr = ::VariantClear(pDest);
    if (SUCCEEDED(hr)) {
        memcpy(pDest, static_cast<VARIANT*>(this), sizeof(VARIANT));
        vt = VT_EMPTY;
    }
    return hr;
}
