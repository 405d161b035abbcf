// COleStreamFile: CFile over an IStream.
#include "afxole.h"

// Lets code written for CFile read and write an OLE IStream. The object owns one reference to its
// stream, taken over by the constructor or Attach and given up by Close, Detach or the destructor.
// OpenStream and CreateStream report failure by returning FALSE and filling a CFileException,
// while the operations on an open stream throw one; both ways translate the HRESULT through
// HResultToCause. Operations that touch the stream call NeedStream first, so using a closed file
// throws instead of dereferencing NULL.
IMPLEMENT_DYNAMIC(COleStreamFile, CFile)

COleStreamFile::COleStreamFile(LPSTREAM lpStream)
    : m_lpStream(lpStream)
{
    // The base class has no file handle of its own to close here; this class's destructor releases
    // the stream.
    m_bCloseOnDelete = FALSE;
}

COleStreamFile::~COleStreamFile()
{
    if (m_lpStream != NULL)
    {
        m_lpStream->Release();
        m_lpStream = NULL;
    }
}

// Takes over the caller's reference without an AddRef and drops the one held before. Attaching the
// pointer already held releases nothing, so the object does not lose the stream it is about to
// keep.
void COleStreamFile::Attach(LPSTREAM lpStream)
{
    if (m_lpStream != NULL && m_lpStream != lpStream)
        m_lpStream->Release();
    m_lpStream = lpStream;
}

// Hands the reference to the caller, who must release it. The stored name stays, unlike after
// Close.
LPSTREAM COleStreamFile::Detach()
{
    LPSTREAM lpStream = m_lpStream;
    m_lpStream = NULL;
    return lpStream;
}

// Several storage errors share one cause, so the mapping cannot be reversed; callers keep the raw
// HRESULT in the exception's m_lOsError. Codes without a case, such as STG_E_FILEALREADYEXISTS,
// become generic.
int PASCAL COleStreamFile::HResultToCause(HRESULT hr)
{
    switch (hr)
    {
    case STG_E_FILENOTFOUND:
    case STG_E_PATHNOTFOUND:
        return CFileException::fileNotFound;
    case STG_E_INVALIDNAME:
        return CFileException::badPath;
    case STG_E_TOOMANYOPENFILES:
        return CFileException::tooManyOpenFiles;
    case STG_E_ACCESSDENIED:
    case STG_E_REVERTED:
        return CFileException::accessDenied;
    case STG_E_SHAREVIOLATION:
        return CFileException::sharingViolation;
    case STG_E_LOCKVIOLATION:
        return CFileException::lockViolation;
    case STG_E_MEDIUMFULL:
        return CFileException::diskFull;
    case STG_E_SEEKERROR:
    case STG_E_INVALIDFUNCTION:
        return CFileException::badSeek;
    case STG_E_READFAULT:
    case STG_E_WRITEFAULT:
        return CFileException::hardIO;
    case STG_E_INVALIDHEADER:
    case STG_E_DOCFILECORRUPT:
        return CFileException::invalidFile;
    default:
        return CFileException::generic;
    }
}

void PASCAL COleStreamFile::ThrowHResult(HRESULT hr, LPCTSTR lpszFileName)
{
    AfxThrowFileException(HResultToCause(hr), (LONG)hr, lpszFileName);
}

// The non-throwing counterpart of ThrowHResult. A caller that passes no exception object learns
// only that the call failed.
static void FillError(CFileException* pError, HRESULT hr, LPCTSTR lpszName)
{
    if (pError == NULL)
        return;
    pError->m_cause = COleStreamFile::HResultToCause(hr);
    pError->m_lOsError = (LONG)hr;
    pError->m_strFileName = lpszName;
}

// The -1 makes the conversion include the terminator, so a name fits only if it needs at most
// nChars - 1 wide characters. A longer one makes the conversion return 0 and counts as an invalid
// name.
static BOOL WideName(LPCTSTR lpszName, WCHAR* wide, int nChars)
{
    if (lpszName == NULL)
        return FALSE;
    return MultiByteToWideChar(CP_ACP, 0, lpszName, -1, wide, nChars) != 0;
}

BOOL COleStreamFile::OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                                DWORD nOpenFlags, CFileException* pError)
{
    WCHAR name[MAX_PATH];
    if (lpStorage == NULL || !WideName(lpszStreamName, name, MAX_PATH))
    {
        FillError(pError, STG_E_INVALIDNAME, lpszStreamName);
        return FALSE;
    }
    LPSTREAM lpStream = NULL;
    // These CFile flags say nothing to an existing stream and are masked out. Exclusive sharing is
    // added because compound files open their streams in no other way.
    DWORD mode = (nOpenFlags & ~(DWORD)(typeBinary | typeText | modeCreate | modeNoTruncate))
               | STGM_SHARE_EXCLUSIVE;
    HRESULT hr = lpStorage->OpenStream(name, NULL, mode, 0, &lpStream);
    if (FAILED(hr))
    {
        FillError(pError, hr, lpszStreamName);
        return FALSE;
    }
    // Reached only on success, so a failed open leaves the stream and name held before as they
    // were.
    Attach(lpStream);
    m_strFileName = lpszStreamName;
    return TRUE;
}

BOOL COleStreamFile::CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                                  DWORD nOpenFlags, CFileException* pError)
{
    WCHAR name[MAX_PATH];
    if (lpStorage == NULL || !WideName(lpszStreamName, name, MAX_PATH))
    {
        FillError(pError, STG_E_INVALIDNAME, lpszStreamName);
        return FALSE;
    }
    LPSTREAM lpStream = NULL;
    DWORD mode = (nOpenFlags & ~(DWORD)(typeBinary | typeText | modeNoTruncate))
               | STGM_SHARE_EXCLUSIVE;
    // Without modeCreate an existing stream of this name is an error, not something to overwrite.
    if (!(nOpenFlags & modeCreate))
        mode |= STGM_FAILIFTHERE;
    HRESULT hr = lpStorage->CreateStream(name, mode, 0, 0, &lpStream);
    if (FAILED(hr))
    {
        FillError(pError, hr, lpszStreamName);
        return FALSE;
    }
    Attach(lpStream);
    m_strFileName = lpszStreamName;
    return TRUE;
}

static void NeedStream(LPSTREAM lpStream)
{
    if (lpStream == NULL)
        AfxThrowFileException(CFileException::generic, (LONG)E_POINTER);
}

DWORD COleStreamFile::GetPosition() const
{
    NeedStream(m_lpStream);
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    ULARGE_INTEGER pos;
    // Moving by zero from the current place changes nothing but reports where the pointer stands.
    HRESULT hr = m_lpStream->Seek(zero, STREAM_SEEK_CUR, &pos);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
    return pos.LowPart;
}

CString COleStreamFile::GetFilePath() const
{
    return m_strFileName;
}

LONG COleStreamFile::Seek(LONG lOff, UINT nFrom)
{
    NeedStream(m_lpStream);
    LARGE_INTEGER move;
    // The signed offset is widened with its sign, so backward moves work: Seek(-4, end) on a
    // 10-byte stream lands on 6.
    move.QuadPart = lOff;
    // An origin other than begin or end counts as the current position.
    DWORD origin = nFrom == begin ? STREAM_SEEK_SET
                 : nFrom == end ? STREAM_SEEK_END : STREAM_SEEK_CUR;
    ULARGE_INTEGER pos;
    HRESULT hr = m_lpStream->Seek(move, origin, &pos);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
    return (LONG)pos.LowPart;
}

void COleStreamFile::SetLength(DWORD dwNewLen)
{
    NeedStream(m_lpStream);
    ULARGE_INTEGER size;
    size.QuadPart = dwNewLen;
    // SetSize leaves the seek pointer where it was, even when the stream becomes shorter than
    // that.
    HRESULT hr = m_lpStream->SetSize(size);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
}

DWORD COleStreamFile::GetLength() const
{
    NeedStream(m_lpStream);
    STATSTG stat;
    // STATFLAG_NONAME keeps Stat from allocating a name string that would have to be freed here.
    HRESULT hr = m_lpStream->Stat(&stat, STATFLAG_NONAME);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
    return stat.cbSize.LowPart;
}

UINT COleStreamFile::Read(void* lpBuf, UINT nCount)
{
    NeedStream(m_lpStream);
    // Tested after NeedStream, so even an empty read on a closed file throws.
    if (nCount == 0)
        return 0;
    ULONG done = 0;
    HRESULT hr = m_lpStream->Read(lpBuf, nCount, &done);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
    // A short count is not an error: asking for 10 bytes with 4 left returns 4, and 0 means the
    // end.
    return done;
}

void COleStreamFile::Write(const void* lpBuf, UINT nCount)
{
    NeedStream(m_lpStream);
    if (nCount == 0)
        return;
    ULONG done = 0;
    HRESULT hr = m_lpStream->Write(lpBuf, nCount, &done);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
    // A stream may report success and still take fewer bytes. Write has no return value to say so,
    // so the shortfall is thrown as a full disk.
    if (done != nCount)
        AfxThrowFileException(CFileException::diskFull, (LONG)STG_E_MEDIUMFULL, m_strFileName);
}

void COleStreamFile::LockRange(DWORD dwPos, DWORD dwCount)
{
    NeedStream(m_lpStream);
    ULARGE_INTEGER pos, count;
    pos.QuadPart = dwPos;
    count.QuadPart = dwCount;
    // A stream without region locking answers STG_E_INVALIDFUNCTION, which callers then see as the
    // cause badSeek.
    HRESULT hr = m_lpStream->LockRegion(pos, count, LOCK_EXCLUSIVE);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
}

// The range must match an earlier LockRange exactly, since the lock type passed is the same and
// IStream does not split locks.
void COleStreamFile::UnlockRange(DWORD dwPos, DWORD dwCount)
{
    NeedStream(m_lpStream);
    ULARGE_INTEGER pos, count;
    pos.QuadPart = dwPos;
    count.QuadPart = dwCount;
    HRESULT hr = m_lpStream->UnlockRegion(pos, count, LOCK_EXCLUSIVE);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
}

void COleStreamFile::Abort()
{
    Close(); // releasing the stream never fails
}

void COleStreamFile::Flush()
{
    NeedStream(m_lpStream);
    HRESULT hr = m_lpStream->Commit(STGC_DEFAULT);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
}

// May be called repeatedly; a second call finds no stream and only empties the name again.
void COleStreamFile::Close()
{
    if (m_lpStream != NULL)
    {
        m_lpStream->Release();
        m_lpStream = NULL;
    }
    m_strFileName.Empty();
}

// The clone shares the bytes but has its own seek pointer, starting where this one stands now. The
// caller owns the returned object and deletes it.
CFile* COleStreamFile::Duplicate() const
{
    NeedStream(m_lpStream);
    LPSTREAM lpClone = NULL;
    HRESULT hr = m_lpStream->Clone(&lpClone);
    if (FAILED(hr))
        ThrowHResult(hr, m_strFileName);
    COleStreamFile* pFile = new COleStreamFile(lpClone);
    pFile->m_strFileName = m_strFileName;
    return pFile;
}
