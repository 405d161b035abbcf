// CString: MBCS text in a reference-counted buffer.  Copies share the buffer
// (so a text pointer handed out stays valid and equal across copies) until
// one of them is written; writing first makes the buffer private.
#include <afx.h>
#include <mbstring.h>
#include <stdio.h>
#include <stdlib.h>
#include <limits.h>

namespace {

// The shared empty string: never freed, never counted.
struct NilString
{
    CStringData hdr;
    // The text has to sit right behind its header, because a string keeps only the text pointer
    // and GetData() must lead back to hdr.
    TCHAR text[4];
};
// The count of -1 sends copy construction and assignment down the text-copying path instead of the
// counting one. Zero nAllocLength makes a write of one or more bytes allocate first, so the shared
// text stays empty.
NilString s_nil = { { -1, 0, 0 }, { 0, 0, 0, 0 } };

inline LPTSTR NilText() { return s_nil.text; }
inline CStringData* NilData() { return &s_nil.hdr; }

// The _mbs functions take unsigned bytes, while TCHAR text is plain char; these casts bridge the
// two.
inline unsigned char* U(LPTSTR p) { return (unsigned char*)p; }
inline const unsigned char* U(LPCTSTR p) { return (const unsigned char*)p; }

// Bytes the caller may still grow to without overflowing int arithmetic.
const int kMaxLength = INT_MAX - (int)sizeof(CStringData) - 16;

} // namespace

const CString& AFXAPI AfxGetEmptyString()
{
    // Built on the first call and kept for the rest of the program, so the returned reference does
    // not dangle.
    static const CString s_empty;
    return s_empty;
}

// ---------------------------------------------------------------------------
// Buffer management

void CString::Init()
{
    m_pchData = NilText();
}

int PASCAL CString::SafeStrlen(LPCTSTR lpsz)
{
    return lpsz == NULL ? 0 : (int)strlen(lpsz);
}

// Points this string at a fresh private buffer of nLen bytes (not yet
// holding text); the previous buffer is left to the caller.
void CString::AllocBuffer(int nLen)
{
    // A length of zero or less gets no heap block: the string points at the shared nil text, which
    // must not be written.
    if (nLen <= 0)
    {
        Init();
        return;
    }
    // Both throws come before m_pchData changes, so a failed allocation leaves the string with its
    // old buffer. The limit keeps header, text and terminator within int range.
    if (nLen > kMaxLength)
        AfxThrowMemoryException();
    CStringData* pData = (CStringData*)malloc(sizeof(CStringData) + (size_t)nLen + 1);
    if (pData == NULL)
        AfxThrowMemoryException();
    pData->nRefs = 1;
    pData->data()[nLen] = '\0';
    // Length and capacity both start at nLen. A caller that asks for spare room must set
    // nDataLength back to the real text length afterwards.
    pData->nDataLength = nLen;
    pData->nAllocLength = nLen;
    m_pchData = pData->data();
}

// Drops one reference and frees the block when none is left: a count of 2 falls to 1 and the block
// stays, a count of 1 falls to 0 and it goes. The nil header is static memory, so it has to be
// turned away before free.
void PASCAL CString::Release(CStringData* pData)
{
    if (pData == NilData())
        return;
    // A locked buffer (-1) belongs to its one string alone.
    if (pData->nRefs < 0 || ::InterlockedDecrement(&pData->nRefs) <= 0)
        free(pData);
}

// Resets the pointer after dropping the reference, so the string remains usable as an empty one.
void CString::Release()
{
    Release(GetData());
    Init();
}

// Gives this string its own copy if others share the buffer. A count of 1 or -1 passes through and
// is written in place. So does the nil text, which is why callers rule out an empty string before
// they write.
void CString::CopyBeforeWrite()
{
    CStringData* pOld = GetData();
    if (pOld->nRefs > 1)
    {
        AllocBuffer(pOld->nDataLength);
        // The extra byte brings the terminator along. The old block is released only after this
        // copy, since another thread could drop the remaining references.
        memcpy(m_pchData, pOld->data(), (size_t)pOld->nDataLength + 1);
        Release(pOld);
    }
}

// Ensures a private buffer with room for nLen bytes but does not carry the old text over, so it
// suits callers that overwrite everything. If a new buffer is made, its length is already nLen.
void CString::AllocBeforeWrite(int nLen)
{
    CStringData* pOld = GetData();
    if (pOld->nRefs > 1 || nLen > pOld->nAllocLength)
    {
        AllocBuffer(nLen);
        Release(pOld);
    }
}

// Replaces the text with nSrcLen bytes. A private buffer that is large enough is reused and keeps
// its spare capacity; otherwise a buffer of exactly nSrcLen bytes takes its place. The source may
// be part of this string's own text in both cases, since the reuse path moves with memmove.
void CString::AssignCopy(int nSrcLen, LPCTSTR lpszSrcData)
{
    if (nSrcLen <= 0)
    {
        Empty();
        return;
    }
    CStringData* pOld = GetData();
    if (pOld->nRefs > 1 || nSrcLen > pOld->nAllocLength)
    {
        // the source may lie in the old buffer: copy before letting it go
        AllocBuffer(nSrcLen);
        memcpy(m_pchData, lpszSrcData, (size_t)nSrcLen);
        Release(pOld);
    }
    else
        memmove(m_pchData, lpszSrcData, (size_t)nSrcLen);
    // Needed for the reuse path, where the header still holds the old length; after AllocBuffer it
    // merely repeats the value.
    GetData()->nDataLength = nSrcLen;
    m_pchData[nSrcLen] = '\0';
}

// Copies nCopyLen bytes from nCopyIndex into dest and leaves nExtraLen bytes after them unset,
// though counted in dest's length. dest must hold no buffer of its own, because its pointer is
// overwritten without a release. The range must already be clamped by the caller.
void CString::AllocCopy(CString& dest, int nCopyLen, int nCopyIndex, int nExtraLen) const
{
    if (nExtraLen > kMaxLength - nCopyLen)
        AfxThrowMemoryException();
    int nNewLen = nCopyLen + nExtraLen;
    if (nNewLen == 0)
        dest.Init();
    else
    {
        dest.AllocBuffer(nNewLen);
        memcpy(dest.m_pchData, m_pchData + nCopyIndex, (size_t)nCopyLen);
    }
}

// Fills a fresh (empty) string with the two pieces.
void CString::ConcatCopy(int nSrc1Len, LPCTSTR lpszSrc1Data, int nSrc2Len, LPCTSTR lpszSrc2Data)
{
    // Subtracting from the limit instead of adding the two lengths keeps the test itself from
    // overflowing.
    if (nSrc2Len > kMaxLength - nSrc1Len)
        AfxThrowMemoryException();
    int nNewLen = nSrc1Len + nSrc2Len;
    if (nNewLen != 0)
    {
        AllocBuffer(nNewLen);
        memcpy(m_pchData, lpszSrc1Data, (size_t)nSrc1Len);
        memcpy(m_pchData + nSrc1Len, lpszSrc2Data, (size_t)nSrc2Len);
    }
}

// Appends nSrcLen bytes, in place when the buffer is private and has room. The source may lie in
// this string's own text: the old buffer is released only after both pieces are copied.
void CString::ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData)
{
    if (nSrcLen <= 0)
        return;
    CStringData* pOld = GetData();
    int nOldLen = pOld->nDataLength;
    if (nSrcLen > kMaxLength - nOldLen)
        AfxThrowMemoryException();
    int nNewLen = nOldLen + nSrcLen;
    if (pOld->nRefs > 1 || nNewLen > pOld->nAllocLength)
    {
        // Grow by half again, so that appending piece by piece stays linear.
        int nAlloc = nNewLen;
        // Appending 2 bytes to a full 10-byte buffer gives nNewLen 12 and an allocation of 18.
        // Near the size limit the extra half is dropped so that the sum stays below kMaxLength. A
        // shared buffer that would have had room is copied at the exact size.
        if (nNewLen > pOld->nAllocLength && nNewLen < kMaxLength / 3 * 2)
            nAlloc = nNewLen + nNewLen / 2;
        AllocBuffer(nAlloc);
        memcpy(m_pchData, pOld->data(), (size_t)nOldLen);
        memcpy(m_pchData + nOldLen, lpszSrcData, (size_t)nSrcLen);
        Release(pOld);
    }
    else
        memmove(m_pchData + nOldLen, lpszSrcData, (size_t)nSrcLen);
    // AllocBuffer recorded the full capacity as the length, 18 in the example above, so the true
    // length must be written back.
    GetData()->nDataLength = nNewLen;
    m_pchData[nNewLen] = '\0';
}

// ---------------------------------------------------------------------------
// Construction and assignment

CString::CString()
{
    Init();
}

CString::CString(const CString& stringSrc)
{
    // A count of zero or more means an ordinary buffer, which is shared by raising the count. A
    // negative one marks a locked buffer or the nil text, and there the text is copied instead.
    if (stringSrc.GetData()->nRefs >= 0)
    {
        m_pchData = stringSrc.m_pchData;
        ::InterlockedIncrement(&GetData()->nRefs);
    }
    else
    {
        Init();
        AssignCopy(stringSrc.GetLength(), stringSrc.m_pchData);
    }
}

CString::CString(TCHAR ch, int nRepeat)
{
    Init();
    if (nRepeat >= 1)
    {
        AllocBuffer(nRepeat);
        memset(m_pchData, ch, (size_t)nRepeat);
    }
}

CString::CString(LPCSTR lpsz)
{
    Init();
    // A pointer whose high word is zero is taken as a resource number held in the low word, so it
    // must not be read as text. NULL is excluded first and gives an empty string.
    if (lpsz != NULL && HIWORD((DWORD_PTR)lpsz) == 0)
    {
        LoadString(LOWORD((DWORD_PTR)lpsz));   // MAKEINTRESOURCE form
        return;
    }
    int nLen = SafeStrlen(lpsz);
    if (nLen != 0)
    {
        AllocBuffer(nLen);
        memcpy(m_pchData, lpsz, (size_t)nLen);
    }
}

CString::CString(LPCWSTR lpsz)
{
    Init();
    *this = lpsz;
}

// Takes exactly nLength bytes, so the source needs no terminator; AllocBuffer has already put one
// behind the copy.
CString::CString(LPCTSTR lpch, int nLength)
{
    Init();
    if (lpch != NULL && nLength > 0)
    {
        AllocBuffer(nLength);
        memcpy(m_pchData, lpch, (size_t)nLength);
    }
}

CString::CString(const unsigned char* psz)
{
    Init();
    *this = (LPCSTR)psz;
}

CString::~CString()
{
    Release(GetData());
}

// A string of length zero returns at once and keeps whatever capacity it has. Otherwise an
// unlocked string gives up its reference, while a locked one is cut to length zero in its own
// block.
void CString::Empty()
{
    if (GetData()->nDataLength == 0)
        return;
    if (GetData()->nRefs >= 0)
        Release();
    else
    {
        // a locked buffer stays with its string
        GetData()->nDataLength = 0;
        m_pchData[0] = '\0';
    }
}

const CString& CString::operator=(const CString& stringSrc)
{
    // Equal pointers mean self-assignment, or two strings that already share a buffer or the nil
    // text, so there is nothing to do.
    if (m_pchData != stringSrc.m_pchData)
    {
        // A locked destination must keep its own buffer, and a source with a negative count cannot
        // be counted up; both cases copy the text. The nil text is also negative, but as a
        // destination it can simply be replaced by a shared pointer.
        if ((GetData()->nRefs < 0 && GetData() != NilData()) || stringSrc.GetData()->nRefs < 0)
            AssignCopy(stringSrc.GetLength(), stringSrc.m_pchData);
        else
        {
            // The old header has to be saved first, because GetData() follows m_pchData as soon as
            // that changes.
            CStringData* pOld = GetData();
            m_pchData = stringSrc.m_pchData;
            ::InterlockedIncrement(&GetData()->nRefs);
            Release(pOld);
        }
    }
    return *this;
}

const CString& CString::operator=(TCHAR ch)
{
    AssignCopy(1, &ch);
    return *this;
}

const CString& CString::operator=(LPCSTR lpsz)
{
    AssignCopy(SafeStrlen(lpsz), lpsz);
    return *this;
}

const CString& CString::operator=(const unsigned char* psz)
{
    return *this = (LPCSTR)psz;
}

const CString& CString::operator=(LPCWSTR lpsz)
{
    int nSrcLen = lpsz == NULL ? 0 : (int)wcslen(lpsz);
    if (nSrcLen == 0)
    {
        Empty();
        return *this;
    }
    // The first call only measures. Because the source length is given without its terminator,
    // nBytes excludes one too, which matches what AllocBuffer expects. If the conversion yields no
    // bytes, strNew stays empty and so does the result.
    int nBytes = ::WideCharToMultiByte(CP_ACP, 0, lpsz, nSrcLen, NULL, 0, NULL, NULL);
    CString strNew;
    if (nBytes > 0)
    {
        strNew.AllocBuffer(nBytes);
        ::WideCharToMultiByte(CP_ACP, 0, lpsz, nSrcLen, strNew.m_pchData, nBytes, NULL, NULL);
    }
    return *this = strNew;
}

// ---------------------------------------------------------------------------
// Concatenation

const CString& CString::operator+=(const CString& string)
{
    // keep the source alive: it may be this very string
    CString strKeep(string);
    // Appending a string to itself makes strKeep a second reference, so ConcatInPlace sees a
    // shared buffer and builds a new one while strKeep holds the old text. A locked string gives
    // strKeep a separate copy.
    ConcatInPlace(strKeep.GetLength(), strKeep.m_pchData);
    return *this;
}

const CString& CString::operator+=(TCHAR ch)
{
    ConcatInPlace(1, &ch);
    return *this;
}

const CString& CString::operator+=(LPCTSTR lpsz)
{
    // The range includes the terminator's position. A pointer inside it would refer to text that
    // the append changes, so its text is copied out first.
    if (lpsz != NULL && lpsz >= m_pchData && lpsz <= m_pchData + GetLength())
    {
        CString strKeep(lpsz);   // appending a piece of ourselves
        ConcatInPlace(strKeep.GetLength(), strKeep.m_pchData);
    }
    else
        ConcatInPlace(SafeStrlen(lpsz), lpsz);
    return *this;
}

CString AFXAPI operator+(const CString& string1, const CString& string2)
{
    CString s;
    s.ConcatCopy(string1.GetLength(), string1.m_pchData, string2.GetLength(), string2.m_pchData);
    return s;
}

CString AFXAPI operator+(const CString& string, TCHAR ch)
{
    CString s;
    s.ConcatCopy(string.GetLength(), string.m_pchData, 1, &ch);
    return s;
}

CString AFXAPI operator+(TCHAR ch, const CString& string)
{
    CString s;
    s.ConcatCopy(1, &ch, string.GetLength(), string.m_pchData);
    return s;
}

CString AFXAPI operator+(const CString& string, LPCTSTR lpsz)
{
    CString s;
    s.ConcatCopy(string.GetLength(), string.m_pchData, CString::SafeStrlen(lpsz), lpsz);
    return s;
}

CString AFXAPI operator+(LPCTSTR lpsz, const CString& string)
{
    CString s;
    s.ConcatCopy(CString::SafeStrlen(lpsz), lpsz, string.GetLength(), string.m_pchData);
    return s;
}

// ---------------------------------------------------------------------------
// Comparison

int CString::Compare(LPCTSTR lpsz) const
{
    // Comparison runs on terminated text, so bytes behind an embedded NUL do not count. A null
    // argument compares as an empty string.
    return _mbscmp(U(m_pchData), U(lpsz != NULL ? lpsz : ""));
}

int CString::CompareNoCase(LPCTSTR lpsz) const
{
    return _mbsicmp(U(m_pchData), U(lpsz != NULL ? lpsz : ""));
}

// Orders by the current locale's collation rules instead of character codes, so its sign can
// differ from Compare's.
int CString::Collate(LPCTSTR lpsz) const
{
    return _mbscoll(U(m_pchData), U(lpsz != NULL ? lpsz : ""));
}

int CString::CollateNoCase(LPCTSTR lpsz) const
{
    return _mbsicoll(U(m_pchData), U(lpsz != NULL ? lpsz : ""));
}

bool AFXAPI operator==(const CString& s1, const CString& s2) { return s1.Compare(s2) == 0; }
bool AFXAPI operator==(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) == 0; }
// With the plain pointer on the left, the operators call Compare on the right-hand string and
// mirror the test: s1 < s2 holds when s2.Compare(s1) is greater than 0.
bool AFXAPI operator==(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) == 0; }
bool AFXAPI operator!=(const CString& s1, const CString& s2) { return s1.Compare(s2) != 0; }
bool AFXAPI operator!=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) != 0; }
bool AFXAPI operator!=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) != 0; }
bool AFXAPI operator<(const CString& s1, const CString& s2) { return s1.Compare(s2) < 0; }
bool AFXAPI operator<(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) < 0; }
bool AFXAPI operator<(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) > 0; }
bool AFXAPI operator>(const CString& s1, const CString& s2) { return s1.Compare(s2) > 0; }
bool AFXAPI operator>(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) > 0; }
bool AFXAPI operator>(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) < 0; }
bool AFXAPI operator<=(const CString& s1, const CString& s2) { return s1.Compare(s2) <= 0; }
bool AFXAPI operator<=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) <= 0; }
bool AFXAPI operator<=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) >= 0; }
bool AFXAPI operator>=(const CString& s1, const CString& s2) { return s1.Compare(s2) >= 0; }
bool AFXAPI operator>=(const CString& s1, LPCTSTR s2) { return s1.Compare(s2) >= 0; }
bool AFXAPI operator>=(LPCTSTR s1, const CString& s2) { return s2.Compare(s1) <= 0; }

// ---------------------------------------------------------------------------
// Extraction

CString CString::Mid(int nFirst) const
{
    // A negative start counts as 0 here too, so the count cannot exceed the length. A start past
    // the end gives a negative count, which the other overload clamps: Mid(7) on "hello" passes -2
    // and returns an empty string.
    return Mid(nFirst, GetLength() - (nFirst < 0 ? 0 : nFirst));
}

CString CString::Mid(int nFirst, int nCount) const
{
    int nLen = GetLength();
    if (nFirst < 0)
        nFirst = 0;
    if (nFirst > nLen)
        nFirst = nLen;
    if (nCount < 0)
        nCount = 0;
    // The start is clamped first, so nLen - nFirst cannot be negative, and comparing against it
    // avoids overflow in nFirst + nCount. Positions are bytes, so a cut can fall inside a
    // double-byte character.
    if (nCount > nLen - nFirst)
        nCount = nLen - nFirst;
    // Asking for the whole text returns a copy of this string, which shares the buffer unless it
    // is locked.
    if (nFirst == 0 && nCount == nLen)
        return *this;
    CString dest;
    AllocCopy(dest, nCount, nFirst, 0);
    return dest;
}

CString CString::Left(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount >= GetLength())
        return *this;
    CString dest;
    AllocCopy(dest, nCount, 0, 0);
    return dest;
}

CString CString::Right(int nCount) const
{
    if (nCount < 0)
        nCount = 0;
    if (nCount >= GetLength())
        return *this;
    CString dest;
    AllocCopy(dest, nCount, GetLength() - nCount, 0);
    return dest;
}

CString CString::SpanIncluding(LPCTSTR lpszCharSet) const
{
    // _mbsspn returns a byte offset, which is the unit Left expects. A null set counts as empty
    // and gives an empty result.
    return Left((int)_mbsspn(U(m_pchData), U(lpszCharSet != NULL ? lpszCharSet : "")));
}

CString CString::SpanExcluding(LPCTSTR lpszCharSet) const
{
    // Here a null or empty set stops nothing, so the whole string comes back.
    return Left((int)_mbscspn(U(m_pchData), U(lpszCharSet != NULL ? lpszCharSet : "")));
}

// ---------------------------------------------------------------------------
// Modification

void CString::SetAt(int nIndex, TCHAR ch)
{
    // The check also protects the shared nil text, because an empty string has no valid index.
    if (nIndex < 0 || nIndex >= GetLength())
        return;
    CopyBeforeWrite();
    m_pchData[nIndex] = ch;
}

void CString::MakeUpper()
{
    if (IsEmpty())
        return;
    CopyBeforeWrite();
    _mbsupr(U(m_pchData));
}

void CString::MakeLower()
{
    if (IsEmpty())
        return;
    CopyBeforeWrite();
    _mbslwr(U(m_pchData));
}

void CString::MakeReverse()
{
    if (IsEmpty())
        return;
    CopyBeforeWrite();
    // _mbsrev keeps the two bytes of a double-byte character in order, which a plain byte reversal
    // would swap.
    _mbsrev(U(m_pchData));
}

int CString::Replace(TCHAR chOld, TCHAR chNew)
{
    if (chOld == chNew || chOld == '\0')
        return 0;
    int nCount = 0;
    // Counting first means a string without a match stays shared and is not copied. Stepping with
    // _mbsinc keeps trail bytes from being tested against chOld.
    for (LPCTSTR p = m_pchData; *p != '\0'; p = (LPCTSTR)_mbsinc(U(p)))
        if (*p == chOld)
            nCount++;
    if (nCount == 0)
        return 0;
    CopyBeforeWrite();
    for (LPTSTR p = m_pchData; *p != '\0'; p = (LPTSTR)_mbsinc(U(p)))
        if (*p == chOld)
            *p = chNew;
    return nCount;
}

int CString::Replace(LPCTSTR lpszOld, LPCTSTR lpszNew)
{
    int nOldLen = SafeStrlen(lpszOld);
    if (nOldLen == 0)
        return 0;
    int nNewLen = SafeStrlen(lpszNew);
    CString strResult;
    int nCount = 0;
    LPCTSTR pStart = m_pchData;
    LPCTSTR pMatch;
    // The result is built apart from this string, so both arguments may point into its text. The
    // search resumes behind each match, so replaced text is not scanned again: "aa" to "b" in
    // "aaa" gives "ba" and a count of 1. A null lpszNew deletes the matches.
    while ((pMatch = (LPCTSTR)_mbsstr(U(pStart), U(lpszOld))) != NULL)
    {
        strResult.ConcatInPlace((int)(pMatch - pStart), pStart);
        strResult.ConcatInPlace(nNewLen, lpszNew);
        pStart = pMatch + nOldLen;
        nCount++;
    }
    if (nCount == 0)
        return 0;
    strResult.ConcatInPlace(SafeStrlen(pStart), pStart);
    *this = strResult;
    return nCount;
}

int CString::Remove(TCHAR chRemove)
{
    if (Find(chRemove) < 0)
        return 0;
    CopyBeforeWrite();
    LPTSTR pSource = m_pchData;
    LPTSTR pDest = m_pchData;
    while (*pSource != '\0')
    {
        LPTSTR pNext = (LPTSTR)_mbsinc(U(pSource));
        // A double-byte character is kept even if its lead byte equals chRemove; only a character
        // one byte long can be dropped.
        if (*pSource != chRemove || pNext - pSource != 1)
        {
            while (pSource < pNext)
                *pDest++ = *pSource++;
        }
        pSource = pNext;
    }
    *pDest = '\0';
    // The read pointer ends at the old terminator and the write pointer at the new one. Removing
    // '-' from "a-b-c" leaves them at 5 and 3, so the count is 2 and the length falls from 5 to 3.
    int nCount = (int)(pSource - pDest);
    GetData()->nDataLength -= nCount;
    return nCount;
}

int CString::Insert(int nIndex, TCHAR ch)
{
    TCHAR sz[2] = { ch, '\0' };
    // A NUL would form an empty insertion text, so the length is returned unchanged.
    if (ch == '\0')
        return GetLength();
    return Insert(nIndex, sz);
}

int CString::Insert(int nIndex, LPCTSTR pstr)
{
    int nInsLen = SafeStrlen(pstr);
    int nLen = GetLength();
    if (nInsLen == 0)
        return nLen;
    if (nIndex < 0)
        nIndex = 0;
    if (nIndex > nLen)
        nIndex = nLen;
    CString strResult;
    // Building a new string lets pstr point into this one. Inserting "XY" at 2 in "abcd" joins
    // "ab" and "XY", then appends "cd", and returns 6.
    strResult.ConcatCopy(nIndex, m_pchData, nInsLen, pstr);
    strResult.ConcatInPlace(nLen - nIndex, m_pchData + nIndex);
    *this = strResult;
    return GetLength();
}

int CString::Delete(int nIndex, int nCount)
{
    int nLen = GetLength();
    if (nIndex < 0)
        nIndex = 0;
    // Requiring nIndex < nLen also keeps an empty string away from the write below.
    if (nCount > 0 && nIndex < nLen)
    {
        if (nCount > nLen - nIndex)
            nCount = nLen - nIndex;
        CopyBeforeWrite();
        // The extra byte moves the terminator as well. Delete(1, 2) on "abcdef" moves the 4 bytes
        // "def" plus NUL down to index 1, leaving "adef" with length 4.
        memmove(m_pchData + nIndex, m_pchData + nIndex + nCount,
                (size_t)(nLen - nIndex - nCount) + 1);
        GetData()->nDataLength = nLen - nCount;
    }
    return GetLength();
}

// ---------------------------------------------------------------------------
// Trimming (white space as the C library's isspace decides; double-byte
// characters are never white space)

namespace {

inline bool IsSingleByte(LPCTSTR p)
{
    return (LPCTSTR)_mbsinc(U(p)) == p + 1;
}

inline bool IsSpaceAt(LPCTSTR p)
{
    // The cast matters: isspace is undefined for negative values, which a signed char above 127
    // would produce.
    return IsSingleByte(p) && isspace((unsigned char)*p);
}

inline bool IsTargetAt(LPCTSTR p, LPCTSTR lpszTargets)
{
    // strchr also finds the terminator of lpszTargets, so NUL has to be ruled out separately.
    return IsSingleByte(p) && *p != '\0' && strchr(lpszTargets, *p) != NULL;
}

} // namespace

void CString::TrimRight()
{
    // The scan runs forward because a trail byte cannot be told reliably from a single byte when
    // stepping backward. pLast marks the start of the current run of white space and is cleared by
    // other characters, so for "a b " it ends at index 3.
    LPCTSTR pLast = NULL;
    for (LPCTSTR p = m_pchData; *p != '\0'; p = (LPCTSTR)_mbsinc(U(p)))
    {
        if (IsSpaceAt(p))
        {
            if (pLast == NULL)
                pLast = p;
        }
        else
            pLast = NULL;
    }
    if (pLast != NULL)
    {
        // The offset is taken before CopyBeforeWrite, since that call may switch to another buffer
        // and leave pLast pointing into the old one.
        int nNewLen = (int)(pLast - m_pchData);
        CopyBeforeWrite();
        m_pchData[nNewLen] = '\0';
        GetData()->nDataLength = nNewLen;
    }
}

void CString::TrimRight(TCHAR chTarget)
{
    TCHAR sz[2] = { chTarget, '\0' };
    TrimRight(sz);
}

void CString::TrimRight(LPCTSTR lpszTargets)
{
    if (lpszTargets == NULL || *lpszTargets == '\0')
        return;
    LPCTSTR pLast = NULL;
    for (LPCTSTR p = m_pchData; *p != '\0'; p = (LPCTSTR)_mbsinc(U(p)))
    {
        if (IsTargetAt(p, lpszTargets))
        {
            if (pLast == NULL)
                pLast = p;
        }
        else
            pLast = NULL;
    }
    // As in the white-space form, pLast is set here only if a run of targets reaches the end of
    // the text.
    if (pLast != NULL)
    {
        int nNewLen = (int)(pLast - m_pchData);
        CopyBeforeWrite();
        m_pchData[nNewLen] = '\0';
        GetData()->nDataLength = nNewLen;
    }
}

void CString::TrimLeft()
{
    LPCTSTR p = m_pchData;
    // A plain p++ is enough, because IsSpaceAt accepts only single-byte characters.
    while (*p != '\0' && IsSpaceAt(p))
        p++;
    int nSkip = (int)(p - m_pchData);
    if (nSkip != 0)
        Delete(0, nSkip);
}

void CString::TrimLeft(TCHAR chTarget)
{
    TCHAR sz[2] = { chTarget, '\0' };
    TrimLeft(sz);
}

void CString::TrimLeft(LPCTSTR lpszTargets)
{
    if (lpszTargets == NULL || *lpszTargets == '\0')
        return;
    LPCTSTR p = m_pchData;
    while (*p != '\0' && IsTargetAt(p, lpszTargets))
        p++;
    int nSkip = (int)(p - m_pchData);
    // Delete makes the buffer private and fixes the length; with nothing to skip, a shared buffer
    // stays shared.
    if (nSkip != 0)
        Delete(0, nSkip);
}

// ---------------------------------------------------------------------------
// Searching (multibyte-aware: a trail byte never matches)

int CString::Find(TCHAR ch) const
{
    return Find(ch, 0);
}

// The result counts bytes from the start of the string, not from nStart. nStart should fall on a
// character boundary, or a trail byte could be taken for a character.
int CString::Find(TCHAR ch, int nStart) const
{
    if (nStart < 0)
        nStart = 0;
    if (nStart >= GetLength() || ch == '\0')
        return -1;
    LPCTSTR p = (LPCTSTR)_mbschr(U(m_pchData + nStart), (unsigned char)ch);
    return p == NULL ? -1 : (int)(p - m_pchData);
}

int CString::Find(LPCTSTR lpszSub) const
{
    return Find(lpszSub, 0);
}

int CString::Find(LPCTSTR lpszSub, int nStart) const
{
    if (lpszSub == NULL)
        return -1;
    if (nStart < 0)
        nStart = 0;
    // Unlike the single-character search, a start equal to the length is accepted, so an empty
    // lpszSub is found there.
    if (nStart > GetLength())
        return -1;
    LPCTSTR p = (LPCTSTR)_mbsstr(U(m_pchData + nStart), U(lpszSub));
    return p == NULL ? -1 : (int)(p - m_pchData);
}

int CString::ReverseFind(TCHAR ch) const
{
    // _mbsrchr would find the terminator for NUL, so that case is answered here.
    if (ch == '\0')
        return -1;
    LPCTSTR p = (LPCTSTR)_mbsrchr(U(m_pchData), (unsigned char)ch);
    return p == NULL ? -1 : (int)(p - m_pchData);
}

int CString::FindOneOf(LPCTSTR lpszCharSet) const
{
    if (lpszCharSet == NULL)
        return -1;
    LPCTSTR p = (LPCTSTR)_mbspbrk(U(m_pchData), U(lpszCharSet));
    return p == NULL ? -1 : (int)(p - m_pchData);
}

// ---------------------------------------------------------------------------
// Formatting and resources

void CString::FormatV(LPCTSTR lpszFormat, va_list argList)
{
    if (lpszFormat == NULL)
    {
        Empty();
        return;
    }
    va_list argCount;
    // Measuring uses up its argument list, so it works on a copy and leaves argList for the real
    // formatting.
    va_copy(argCount, argList);
    int nLen = _vscprintf(lpszFormat, argCount);
    va_end(argCount);
    // A negative result signals a formatting error and zero means no output; both leave this
    // string empty.
    if (nLen <= 0)
    {
        Empty();
        return;
    }
    // formatted into a new buffer: an argument may be this string's text
    CString strResult;
    strResult.AllocBuffer(nLen);
    _vsnprintf(strResult.m_pchData, (size_t)nLen + 1, lpszFormat, argList);
    strResult.m_pchData[nLen] = '\0';
    *this = strResult;
}

void AFX_CDECL CString::Format(LPCTSTR lpszFormat, ...)
{
    va_list argList;
    va_start(argList, lpszFormat);
    FormatV(lpszFormat, argList);
    va_end(argList);
}

void AFX_CDECL CString::Format(UINT nFormatID, ...)
{
    CString strFormat;
    strFormat.LoadString(nFormatID);
    va_list argList;
    va_start(argList, nFormatID);
    // If strFormat is still empty after the load, the output length is 0 and this string is
    // emptied.
    FormatV(strFormat, argList);
    va_end(argList);
}

// ---------------------------------------------------------------------------
// Direct buffer access

LPTSTR CString::GetBuffer(int nMinBufLength)
{
    if (nMinBufLength < 0)
        nMinBufLength = 0;
    CStringData* pOld = GetData();
    if (pOld->nRefs > 1 || nMinBufLength > pOld->nAllocLength)
    {
        int nOldLen = pOld->nDataLength;
        if (nMinBufLength < nOldLen)
            nMinBufLength = nOldLen;
        AllocBuffer(nMinBufLength);
        memcpy(m_pchData, pOld->data(), (size_t)nOldLen + 1);
        // AllocBuffer set the length to the whole capacity, so the length of the old text is
        // restored.
        GetData()->nDataLength = nOldLen;
        Release(pOld);
    }
    return m_pchData;
}

void CString::ReleaseBuffer(int nNewLength)
{
    CopyBeforeWrite();
    // Read after CopyBeforeWrite, because a private copy is sized to the text and can have less
    // capacity than the shared buffer had.
    int nAlloc = GetData()->nAllocLength;
    if (GetData() == NilData())
        return;
    // A negative or too large length means the text is measured: after GetBuffer(100) and writing
    // "hi", ReleaseBuffer(-1) stores 2. If no terminator is found, the length becomes the full
    // capacity.
    if (nNewLength < 0 || nNewLength > nAlloc)
        nNewLength = (int)strnlen(m_pchData, (size_t)nAlloc);   // never past the buffer
    GetData()->nDataLength = nNewLength;
    m_pchData[nNewLength] = '\0';
}

LPTSTR CString::GetBufferSetLength(int nNewLength)
{
    if (nNewLength < 0)
        nNewLength = 0;
    // This makes the buffer private and large enough, so the length can be set directly. Bytes
    // beyond the old text are not initialised and must be filled by the caller.
    GetBuffer(nNewLength);
    if (GetData() != NilData())
    {
        GetData()->nDataLength = nNewLength;
        m_pchData[nNewLength] = '\0';
    }
    return m_pchData;
}

void CString::FreeExtra()
{
    CStringData* pOld = GetData();
    // Moves the text to a block of exactly its length. If the buffer is shared, only this string
    // moves and the others keep the larger block. With no text left, AllocBuffer switches to the
    // nil text.
    if (pOld->nDataLength != pOld->nAllocLength)
    {
        AllocBuffer(pOld->nDataLength);
        memcpy(m_pchData, pOld->data(), (size_t)pOld->nDataLength);
        Release(pOld);
    }
}

// GetBuffer(0) first ends any sharing; the count of -1 then makes later copies and assignments
// duplicate the text instead of sharing this block. The nil text already carries -1 and is left
// alone.
LPTSTR CString::LockBuffer()
{
    LPTSTR lpsz = GetBuffer(0);
    if (GetData() != NilData())
        GetData()->nRefs = -1;
    return lpsz;
}

// Makes the buffer an ordinary one with a single owner again. Call it only to end a LockBuffer: on
// a shared buffer, writing 1 would lose the other references and free the block too early.
void CString::UnlockBuffer()
{
    if (GetData() != NilData())
        GetData()->nRefs = 1;
}
