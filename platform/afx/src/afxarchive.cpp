// CArchive: buffered binary serialization over a CFile, the object
// protocol (class records, back-references) and the archive forms of
// CString and CObList.
#include <afx.h>
#include <afxcoll.h>
#include <string.h>
#include <unordered_map>
#include <vector>

// Index tables: storing maps each written class or object to its index;
// loading keeps what each index stands for.  Entry 0 is the null object.
struct _AfxArchiveMaps
{
    // p is a CRuntimeClass when bClass is set and a CObject otherwise. The flag must be checked
    // before the cast, because the index comes from the data and could name the wrong kind.
    struct Entry
    {
        void* p;
        bool bClass;
    };
    // Classes and objects share this table and one run of index numbers, keyed by address.
    std::unordered_map<const void*, DWORD> store;
    // The position in the vector is the index, so an entry must be added each time m_nMapCount
    // goes up; an index is looked up by position and checked against size().
    std::vector<Entry> load;
};

namespace {

const int kMinBufSize = 128;
const UINT kMaxClassName = 64;   // with the terminating zero
const UINT kStringChunk = 65536; // strings are read in pieces: memory follows the data

} // namespace

// ---------------------------------------------------------------------------
// Construction

CArchive::CArchive(CFile* pFile, UINT nMode, int nBufSize, void* lpBuf)
    : m_nMode(nMode), m_pFile(pFile), m_nObjectSchema((UINT)-1),
      m_nBufSize(nBufSize), m_bUserBuf(FALSE), m_lpBufStart(NULL),
      m_lpBufCur(NULL), m_lpBufMax(NULL), m_nMapCount(1), m_nLoadDepth(0), m_pMaps(NULL)
{
    if (pFile == NULL)
        AfxThrowArchiveException(CArchiveException::generic);
    m_strFileName = pFile->GetFilePath();
    // A caller's buffer is used only from 16 bytes up and stays the caller's; m_bUserBuf keeps the
    // destructor from deleting it. Otherwise a buffer of at least kMinBufSize bytes is allocated.
    if (lpBuf != NULL && nBufSize >= 16)
    {
        m_lpBufStart = (BYTE*)lpBuf;
        m_bUserBuf = TRUE;
    }
    else
    {
        if (m_nBufSize < kMinBufSize)
            m_nBufSize = kMinBufSize;
        m_lpBufStart = new BYTE[m_nBufSize];
    }
    m_lpBufCur = m_lpBufStart;
    // m_lpBufMax has two meanings. When loading it ends the data read so far, so an empty buffer
    // has it at the start and the first read goes to the file. When storing it ends the buffer
    // itself, so m_lpBufMax - m_lpBufCur is free space.
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
}

// Errors of the last flush are swallowed, since a destructor must not throw. Code that has to know
// whether the data was written calls Close itself first. With bNoFlushOnDelete set, bytes still in
// the buffer are dropped.
CArchive::~CArchive()
{
    if (m_pFile != NULL && !(m_nMode & bNoFlushOnDelete))
    {
        try
        {
            Close();
        }
        catch (CException* e)
        {
            e->Delete();
        }
        catch (...)
        {
        }
    }
    m_pFile = NULL;
    if (!m_bUserBuf)
        delete[] m_lpBufStart;
    delete m_pMaps;
}

// Throws and so does not return; the checks in this class are written without an else or a return
// after the call.
void CArchive::Fail(int cause)
{
    AfxThrowArchiveException(cause, m_strFileName);
}

// m_pFile is null after Close or Abort, so use of a finished archive ends here with an exception.
void CArchive::CheckLoading()
{
    if (!IsLoading())
        Fail(CArchiveException::writeOnly);
    if (m_pFile == NULL)
        Fail(CArchiveException::generic);
}

void CArchive::CheckStoring()
{
    if (!IsStoring())
        Fail(CArchiveException::readOnly);
    if (m_pFile == NULL)
        Fail(CArchiveException::generic);
}

// A second call gives (UINT)-1. ReadObject sets the value before Serialize and restores the outer
// one afterwards, so an object sees its own schema even with other objects nested in it.
UINT CArchive::GetObjectSchema()
{
    UINT nResult = m_nObjectSchema;
    m_nObjectSchema = (UINT)-1;   // only the first caller sees it
    return nResult;
}

// ---------------------------------------------------------------------------
// Buffer

void CArchive::FillBuffer(UINT nBytesNeeded)
{
    CheckLoading();
    // The unread bytes are moved to the front to make room behind them. nBytesNeeded counts on top
    // of these: with 10 bytes unread and 4 needed, the loop goes on until 14 are there.
    UINT nUnused = (UINT)(m_lpBufMax - m_lpBufCur);
    if (nUnused > 0 && m_lpBufCur > m_lpBufStart)
        memmove(m_lpBufStart, m_lpBufCur, nUnused);
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = m_lpBufStart + nUnused;

    UINT nTotalNeeded = nUnused + nBytesNeeded;
    if (nTotalNeeded > (UINT)m_nBufSize)
        nTotalNeeded = (UINT)m_nBufSize;
    UINT nLeft = (UINT)m_nBufSize - nUnused;
    // A file may return fewer bytes than asked for, so reading is repeated until the need is met
    // or the file ends. Each read asks for all the free space, which may bring in more than
    // needed.
    while (nLeft > 0 && (UINT)(m_lpBufMax - m_lpBufStart) < nTotalNeeded)
    {
        UINT nBytes = m_pFile->Read(m_lpBufMax, nLeft);
        if (nBytes == 0)
            break;
        m_lpBufMax += nBytes;
        nLeft -= nBytes;
    }
    if ((UINT)(m_lpBufMax - m_lpBufCur) < nUnused + nBytesNeeded)
        Fail(CArchiveException::endOfFile);
}

// Returns less than nMax only when the file ends, and does not throw for that; ReadExact is the
// form that does.
UINT CArchive::Read(void* lpBuf, UINT nMax)
{
    CheckLoading();
    BYTE* pDest = (BYTE*)lpBuf;
    UINT nLeft = nMax;
    while (nLeft > 0)
    {
        UINT nAvail = (UINT)(m_lpBufMax - m_lpBufCur);
        if (nAvail > 0)
        {
            UINT n = nAvail < nLeft ? nAvail : nLeft;
            memcpy(pDest, m_lpBufCur, n);
            m_lpBufCur += n;
            pDest += n;
            nLeft -= n;
            continue;
        }
        // The buffer is empty at this point, so reading past it keeps the bytes in order.
        if (nLeft >= (UINT)m_nBufSize)
        {
            // large blocks go straight from the file
            UINT nBytes = m_pFile->Read(pDest, nLeft);
            if (nBytes == 0)
                break;
            pDest += nBytes;
            nLeft -= nBytes;
            continue;
        }
        // The buffer is marked empty before the read, so if the read throws, old bytes are not
        // taken for new ones.
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
        UINT nBytes = m_pFile->Read(m_lpBufStart, (UINT)m_nBufSize);
        if (nBytes == 0)
            break;
        m_lpBufMax = m_lpBufStart + nBytes;
    }
    return nMax - nLeft;
}

// The quick path serves the small reads of the >> operators. It tests IsLoading because in a
// storing archive the same difference is free space, not data. Anything else goes through Read,
// which checks the mode and the file.
void CArchive::ReadExact(void* lpBuf, UINT nCount)
{
    if ((UINT)(m_lpBufMax - m_lpBufCur) >= nCount && IsLoading())
    {
        memcpy(lpBuf, m_lpBufCur, nCount);
        m_lpBufCur += nCount;
        return;
    }
    if (Read(lpBuf, nCount) != nCount)
        Fail(CArchiveException::endOfFile);
}

// With a 128-byte buffer holding 100 bytes, writing 300 first fills the 28 free ones. The next
// round writes out the 128 and sends the other 272 straight to the file, as they are no smaller
// than the buffer. Writing the buffer out first keeps the order. A buffer that is exactly full
// waits for the next write or Flush.
void CArchive::Write(const void* lpBuf, UINT nMax)
{
    CheckStoring();
    const BYTE* pSrc = (const BYTE*)lpBuf;
    while (nMax > 0)
    {
        UINT nAvail = (UINT)(m_lpBufMax - m_lpBufCur);
        if (nAvail == 0)
        {
            m_pFile->Write(m_lpBufStart, (UINT)(m_lpBufCur - m_lpBufStart));
            m_lpBufCur = m_lpBufStart;
            if (nMax >= (UINT)m_nBufSize)
            {
                m_pFile->Write(pSrc, nMax);
                return;
            }
            continue;
        }
        UINT n = nAvail < nMax ? nAvail : nMax;
        memcpy(m_lpBufCur, pSrc, n);
        m_lpBufCur += n;
        pSrc += n;
        nMax -= n;
    }
}

void CArchive::Flush()
{
    if (m_pFile == NULL)
        return;
    if (IsLoading())
    {
        // Give back what was read ahead; a file that cannot seek (a
        // decompressing stream) simply stays where it is.
        LONG nUnused = (LONG)(m_lpBufMax - m_lpBufCur);
        // If 4096 bytes were read ahead and 100 used, the file is moved back by 3996. The next
        // read then starts from an empty buffer at the right place.
        m_lpBufCur = m_lpBufMax = m_lpBufStart;
        if (nUnused != 0)
        {
            try
            {
                m_pFile->Seek(-nUnused, CFile::current);
            }
            catch (CException* e)
            {
                e->Delete();
            }
        }
    }
    else if (m_lpBufCur != m_lpBufStart)
    {
        // The buffer is marked empty before the write, so that after a failed write the Close in
        // the destructor does not send the same bytes again.
        UINT n = (UINT)(m_lpBufCur - m_lpBufStart);
        m_lpBufCur = m_lpBufStart;
        m_pFile->Write(m_lpBufStart, n);
    }
}

// Lets go of the file but does not close it; that is left to its owner. If Flush throws, m_pFile
// stays set. A second Close does nothing.
void CArchive::Close()
{
    Flush();
    m_pFile = NULL;
}

// Drops the buffered bytes without touching the file, so unlike Close it does not fail on a broken
// one. With m_pFile null the destructor does not flush either.
void CArchive::Abort()
{
    m_lpBufCur = m_lpBufStart;
    m_lpBufMax = IsLoading() ? m_lpBufStart : m_lpBufStart + m_nBufSize;
    m_pFile = NULL;
}

// ---------------------------------------------------------------------------
// Primitives (the platform is little-endian: the bytes are the wire form)

CArchive& CArchive::operator<<(BYTE by) { Write(&by, sizeof by); return *this; }
CArchive& CArchive::operator<<(WORD w) { Write(&w, sizeof w); return *this; }
CArchive& CArchive::operator<<(LONG l) { Write(&l, sizeof l); return *this; }
CArchive& CArchive::operator<<(DWORD dw) { Write(&dw, sizeof dw); return *this; }
CArchive& CArchive::operator<<(float f) { Write(&f, sizeof f); return *this; }
CArchive& CArchive::operator<<(double d) { Write(&d, sizeof d); return *this; }

CArchive& CArchive::operator>>(BYTE& by) { ReadExact(&by, sizeof by); return *this; }
CArchive& CArchive::operator>>(WORD& w) { ReadExact(&w, sizeof w); return *this; }
CArchive& CArchive::operator>>(LONG& l) { ReadExact(&l, sizeof l); return *this; }
CArchive& CArchive::operator>>(DWORD& dw) { ReadExact(&dw, sizeof dw); return *this; }
CArchive& CArchive::operator>>(float& f) { ReadExact(&f, sizeof f); return *this; }
CArchive& CArchive::operator>>(double& d) { ReadExact(&d, sizeof d); return *this; }

DWORD CArchive::ReadCount()
{
    WORD wCount;
    *this >> wCount;
    if (wCount != 0xFFFF)
        return wCount;
    DWORD dwCount;
    *this >> dwCount;
    return dwCount;
}

// Counts up to 65534 take one WORD. 65535 has the value of the escape mark itself, so from there
// on 0xFFFF is written, followed by the count as a DWORD; ReadCount undoes this.
void CArchive::WriteCount(DWORD dwCount)
{
    if (dwCount < 0xFFFF)
        *this << (WORD)dwCount;
    else
        *this << (WORD)0xFFFF << dwCount;
}

// ---------------------------------------------------------------------------
// Object protocol

void CArchive::CheckCount()
{
    // Has to run before each new index is given out, so that the index stays below nMaxMapCount.
    if (m_nMapCount >= nMaxMapCount)
        Fail(CArchiveException::badIndex);
}

// With NULL this only sets up the tables, which the class and object methods do before using them.
// Index 0 is set aside for the null object, so numbering starts at 1. A real object gets the next
// index without anything being read or written.
void CArchive::MapObject(const CObject* pOb)
{
    if (m_pMaps == NULL)
    {
        m_pMaps = new _AfxArchiveMaps;
        m_pMaps->load.push_back({NULL, false});
        m_nMapCount = 1;
    }
    if (pOb == NULL)
        return;
    CheckCount();
    if (IsStoring())
        m_pMaps->store[pOb] = m_nMapCount++;
    else
    {
        m_pMaps->load.push_back({(void*)pOb, false});
        m_nMapCount++;
    }
}

// The record is the schema, the length and the name without its terminating zero: for "CObList" 2
// + 2 + 7 = 11 bytes. The wNewClassTag before it is written by WriteClass.
void CArchive::StoreClassRecord(const CRuntimeClass* pClassRef)
{
    WORD nLen = (WORD)strlen(pClassRef->m_lpszClassName);
    *this << (WORD)pClassRef->m_wSchema << nLen;
    Write(pClassRef->m_lpszClassName, nLen);
}

CRuntimeClass* CArchive::LoadClassRecord(UINT* pSchema)
{
    WORD wSchema, nLen;
    *this >> wSchema >> nLen;
    // Tested before the name is read, so that the name and its added zero fit the array: 63
    // characters at most.
    if (nLen >= kMaxClassName)
        Fail(CArchiveException::badClass);
    char szClassName[kMaxClassName];
    ReadExact(szClassName, nLen);
    szClassName[nLen] = '\0';
    // A zero inside the name would make the lookup see a shorter name than the one recorded.
    if (strlen(szClassName) != nLen)
        Fail(CArchiveException::badClass);
    // Only registered (serializable) classes are found by name.
    CRuntimeClass* pClassRef = CRuntimeClass::FromName(szClassName);
    if (pClassRef == NULL || pClassRef->m_wSchema == 0xFFFF)
        Fail(CArchiveException::badClass);
    // Only the exact schema is accepted; data written with another one is refused before an object
    // is created.
    if (pClassRef->m_wSchema != wSchema)
        Fail(CArchiveException::badSchema);
    *pSchema = wSchema;
    return pClassRef;
}

// The first use of a class writes its full record and gives it an index; later uses write only
// that index with the class bit, so index 3 goes out as wClassTag | 3. Indexes from wBigObjectTag
// up do not fit that form and follow the mark as a DWORD.
void CArchive::WriteClass(const CRuntimeClass* pClassRef)
{
    CheckStoring();
    if (pClassRef == NULL || pClassRef->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();
    MapObject(NULL);
    auto it = m_pMaps->store.find(pClassRef);
    if (it != m_pMaps->store.end())
    {
        DWORD nClassIndex = it->second;
        if (nClassIndex < wBigObjectTag)
            *this << (WORD)(wClassTag | nClassIndex);
        else
            *this << (WORD)wBigObjectTag << (DWORD)(dwBigClassTag | nClassIndex);
        return;
    }
    *this << (WORD)wNewClassTag;
    StoreClassRecord(pClassRef);
    // The index is given after the record is written, and ReadClass gives it after the record is
    // read. Both sides must number classes and objects in the same order, or later references
    // point to the wrong entry.
    CheckCount();
    m_pMaps->store[pClassRef] = m_nMapCount++;
}

// Returns the class when one stands next in the data. For an object reference or null it returns
// NULL and leaves the index in *pObTag; a caller that passes no pObTag gets an exception instead.
CRuntimeClass* CArchive::ReadClass(const CRuntimeClass* pClassRefRequested,
                                   UINT* pSchema, DWORD* pObTag)
{
    CheckLoading();
    if (pClassRefRequested != NULL && pClassRefRequested->m_wSchema == 0xFFFF)
        AfxThrowNotSupportedException();
    MapObject(NULL);

    WORD wTag;
    *this >> wTag;
    DWORD obTag;
    // Both forms are brought to one 32-bit layout: the class bit of a short tag moves up by 16
    // bits and the rest is the index. The tests below then need not know which form was read.
    if (wTag == wBigObjectTag)
        *this >> obTag;
    else
        obTag = ((DWORD)(wTag & wClassTag) << 16) | (wTag & ~wClassTag);

    if (!(obTag & dwBigClassTag))
    {
        // an object reference (or null) where a class may stand
        if (pObTag == NULL)
            Fail(CArchiveException::badIndex);
        *pObTag = obTag;
        return NULL;
    }

    CRuntimeClass* pClassRef;
    UINT nSchema;
    // The new-class mark carries the class bit too, so it has to be recognized before the tag is
    // treated as an index.
    if (wTag == wNewClassTag)
    {
        pClassRef = LoadClassRecord(&nSchema);
        CheckCount();
        m_pMaps->load.push_back({pClassRef, true});
        m_nMapCount++;
    }
    else
    {
        // Index 0 is null, one past the table stands for nothing yet, and a slot without bClass
        // holds an object that must not be cast to a class.
        DWORD nClassIndex = obTag & ~dwBigClassTag;
        if (nClassIndex == 0 || nClassIndex >= m_pMaps->load.size()
            || !m_pMaps->load[nClassIndex].bClass)
            Fail(CArchiveException::badIndex);
        pClassRef = (CRuntimeClass*)m_pMaps->load[nClassIndex].p;
        nSchema = pClassRef->m_wSchema;
    }

    if (pClassRefRequested != NULL && !pClassRef->IsDerivedFrom(pClassRefRequested))
        Fail(CArchiveException::badClass);
    // Without pSchema the schema is left in m_nObjectSchema, where GetObjectSchema picks it up.
    if (pSchema != NULL)
        *pSchema = nSchema;
    else
        m_nObjectSchema = nSchema;
    if (pObTag != NULL)
        *pObTag = obTag;
    return pClassRef;
}

void CArchive::WriteObject(const CObject* pOb)
{
    CheckStoring();
    if (pOb == NULL)
    {
        *this << (WORD)wNullTag;
        return;
    }
    MapObject(NULL);
    // Objects are known by address, so each one must stay alive until storing is finished; another
    // object made at the same address would be written as a reference to the first.
    auto it = m_pMaps->store.find(pOb);
    if (it != m_pMaps->store.end())
    {
        DWORD nObIndex = it->second;
        if (nObIndex < wBigObjectTag)
            *this << (WORD)nObIndex;
        else
            *this << (WORD)wBigObjectTag << nObIndex;
        return;
    }
    WriteClass(pOb->GetRuntimeClass());
    CheckCount();
    // Entered before Serialize, so an object that leads back to itself is written as a reference
    // and the recursion ends. For the first object of a new class, the class gets index 1 and the
    // object 2; writing it again puts out just the WORD 2.
    m_pMaps->store[pOb] = m_nMapCount++;
    const_cast<CObject*>(pOb)->Serialize(*this);
}

// Returns a new object, or for a reference the same pointer as before. The archive does not delete
// objects it has returned, and a caller who gets one pointer twice must delete it only once.
CObject* CArchive::ReadObject(const CRuntimeClass* pClassRefRequested)
{
    UINT nSchema = 0;
    DWORD obTag = 0;
    CRuntimeClass* pClassRef = ReadClass(pClassRefRequested, &nSchema, &obTag);
    if (pClassRef == NULL)
    {
        if (obTag >= m_pMaps->load.size() || m_pMaps->load[obTag].bClass)
            Fail(CArchiveException::badIndex);
        CObject* pOb = (CObject*)m_pMaps->load[obTag].p;
        // ReadClass checks the requested class only when a class is in the data, so an object
        // reached by reference is checked here.
        if (pOb != NULL && pClassRefRequested != NULL && !pOb->IsKindOf(pClassRefRequested))
            Fail(CArchiveException::badClass);
        return pOb;
    }

    CheckCount();
    // Serialize may read further objects and come back here; the limit keeps deeply nested data
    // from using up the stack.
    if (m_nLoadDepth >= nMaxLoadDepth)
        Fail(CArchiveException::generic);
    CObject* pOb = pClassRef->CreateObject();
    if (pOb == NULL)
        Fail(CArchiveException::badClass);
    // The index is kept rather than a reference to the entry, because nested reads add to the
    // vector and may move it.
    size_t nEntry = m_pMaps->load.size();
    try
    {
        // The object is entered before its contents are read, so references back to it from inside
        // find it. Until the entry is made nothing else knows the object, so a failure here
        // deletes it.
        m_pMaps->load.push_back({pOb, false});
    }
    catch (...)
    {
        delete pOb;
        throw;
    }
    m_nMapCount++;

    UINT nSchemaSave = m_nObjectSchema;
    m_nObjectSchema = nSchema;
    ++m_nLoadDepth;
    try
    {
        pOb->Serialize(*this);
    }
    catch (...)
    {
        // A half-read object is of no use to anyone: it goes, and its index
        // now stands for nothing.
        --m_nLoadDepth;
        m_nObjectSchema = nSchemaSave;
        m_pMaps->load[nEntry].p = NULL;
        delete pOb;
        throw;
    }
    --m_nLoadDepth;
    m_nObjectSchema = nSchemaSave;
    return pOb;
}

CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb)
{
    ar.WriteObject(pOb);
    return ar;
}

// No class is asked for, so an object of any registered class may come back. A caller that needs a
// certain type checks it or calls ReadObject with that class.
CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb)
{
    pOb = ar.ReadObject(NULL);
    return ar;
}

CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb)
{
    pOb = ar.ReadObject(NULL);
    return ar;
}

// ---------------------------------------------------------------------------
// CString

CArchive& AFXAPI operator<<(CArchive& ar, const CString& string)
{
    DWORD nLen = (DWORD)string.GetLength();
    // Lengths up to 254 take one byte. A length of 300 is written as FF 2C 01, and from 65534 on
    // the mark FF FF FF comes before a DWORD. The WORD 0xFFFE is kept out because ReadStringLength
    // takes it as the sign of a wide string.
    if (nLen < 0xFF)
        ar << (BYTE)nLen;
    else if (nLen < 0xFFFE)
        ar << (BYTE)0xFF << (WORD)nLen;
    else
        ar << (BYTE)0xFF << (WORD)0xFFFF << nLen;
    ar.Write((LPCTSTR)string, nLen);
    return ar;
}

namespace {

// After the wide mark the length starts over in its one-byte form and may grow again from there.
// The result counts characters, not bytes.
DWORD ReadStringLength(CArchive& ar, BOOL& bWide)
{
    bWide = FALSE;
    BYTE bLen;
    ar >> bLen;
    if (bLen < 0xFF)
        return bLen;
    WORD wLen;
    ar >> wLen;
    if (wLen == 0xFFFE)
    {
        bWide = TRUE;
        ar >> bLen;
        if (bLen < 0xFF)
            return bLen;
        ar >> wLen;
    }
    if (wLen < 0xFFFF)
        return wLen;
    DWORD dwLen;
    ar >> dwLen;
    return dwLen;
}

} // namespace

CArchive& AFXAPI operator>>(CArchive& ar, CString& string)
{
    BOOL bWide;
    DWORD nLen = ReadStringLength(ar, bWide);
    // Doubled in 64 bits, since 0x80000000 * 2 would be 0 in 32. The limit keeps the later casts
    // to int positive.
    ULONGLONG nBytes = bWide ? (ULONGLONG)nLen * 2 : nLen;
    if (nBytes > 0x7FFFFFFF)
        AfxThrowArchiveException(CArchiveException::generic);

    // The length comes from the data: grow with what is really there.
    std::vector<char> buf;
    UINT nGot = 0;
    // A length of a billion with only 10 bytes behind it allocates one piece of 65536 bytes before
    // the read comes up short and throws.
    while (nGot < (UINT)nBytes)
    {
        UINT nChunk = (UINT)nBytes - nGot;
        if (nChunk > kStringChunk)
            nChunk = kStringChunk;
        buf.resize(nGot + nChunk);
        if (ar.Read(buf.data() + nGot, nChunk) != nChunk)
            AfxThrowArchiveException(CArchiveException::endOfFile);
        nGot += nChunk;
    }

    if (!bWide)
    {
        string = CString(buf.data(), (int)nLen);
        return ar;
    }
    // WideCharToMultiByte treats a length of 0 as an error, so the empty wide string is handled
    // apart.
    if (nLen == 0)
    {
        string.Empty();
        return ar;
    }
    const WCHAR* pw = (const WCHAR*)buf.data();
    // The first call only measures, as the number of bytes may differ from the number of wide
    // characters. The length is passed in, so no terminating zero is converted, and ReleaseBuffer
    // is told the size.
    int nOut = ::WideCharToMultiByte(CP_ACP, 0, pw, (int)nLen, NULL, 0, NULL, NULL);
    LPTSTR p = string.GetBuffer(nOut);
    ::WideCharToMultiByte(CP_ACP, 0, pw, (int)nLen, p, nOut, NULL, NULL);
    string.ReleaseBuffer(nOut);
    return ar;
}

// ---------------------------------------------------------------------------
// CObList: the count, then each element as an object.

void CObList::Serialize(CArchive& ar)
{
    CObject::Serialize(ar);
    if (ar.IsStoring())
    {
        ar.WriteCount((DWORD)m_nCount);
        for (CNode* pNode = m_pNodeHead; pNode != NULL; pNode = pNode->pNext)
            ar << pNode->data;
    }
    else
    {
        // Elements are added behind those already in the list, which is not cleared first. If a
        // read throws, the ones added so far stay in it.
        DWORD nNewCount = ar.ReadCount();
        // Each round reads at least a tag, so a count larger than the data ends in an end-of-file
        // exception.
        while (nNewCount--)
        {
            CObject* newData;
            ar >> newData;
            AddTail(newData);
        }
    }
}
