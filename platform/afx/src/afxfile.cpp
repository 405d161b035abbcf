// CFile over a Win32 handle, CMemFile in memory.  Every failure of an open
// file throws CFileException*; Open reports through its out parameter.
#include <afx.h>
#include <mbstring.h>
#include <stdlib.h>

// Run-time type information only: these classes can be recognised with IsKindOf, but this macro
// doesn't let CreateObject make them.
IMPLEMENT_DYNAMIC(CFile, CObject)
IMPLEMENT_DYNAMIC(CMemFile, CFile)

const HANDLE CFile::hFileNull = INVALID_HANDLE_VALUE;

// hFileNull is the mark of a closed file that Open, Close, Abort, Flush and Duplicate test for.
CFile::CFile() : m_hFile(hFileNull), m_bCloseOnDelete(FALSE) {}

// Wraps a handle the caller still owns: the destructor leaves it open. An explicit Close() or
// Abort() closes it all the same, because those two don't look at m_bCloseOnDelete.
CFile::CFile(HANDLE hFile) : m_hFile(hFile), m_bCloseOnDelete(FALSE) {}

CFile::CFile(LPCTSTR lpszFileName, UINT nOpenFlags)
    : m_hFile(hFileNull), m_bCloseOnDelete(FALSE)
{
    // Open reports into this local object. Its data is then thrown in a new heap exception, since
    // the catcher may call Delete() on what it receives.
    CFileException e;
    if (!Open(lpszFileName, nOpenFlags, &e))
        AfxThrowFileException(e.m_cause, e.m_lOsError, e.m_strFileName);
}

CFile::~CFile()
{
    // never throws from here: a failing close is ignored
    if (m_hFile != hFileNull && m_bCloseOnDelete)
        ::CloseHandle(m_hFile);
    m_hFile = hFileNull;
}

// The new object has its own handle, but both handles refer to one open file and so share the file
// position: a read through one moves the other. The caller owns the returned object.
CFile* CFile::Duplicate() const
{
    if (m_hFile == hFileNull)
        AfxThrowFileException(CFileException::invalidFile, -1, m_strFileName);
    HANDLE hFile;
    // With DUPLICATE_SAME_ACCESS the access argument of 0 is ignored. FALSE keeps the new handle
    // from being inherited by child processes.
    if (!::DuplicateHandle(::GetCurrentProcess(), m_hFile, ::GetCurrentProcess(),
                           &hFile, 0, FALSE, DUPLICATE_SAME_ACCESS))
        CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName);
    CFile* pFile = new CFile(hFile);
    pFile->m_bCloseOnDelete = m_bCloseOnDelete;
    pFile->m_strFileName = m_strFileName;
    return pFile;
}

// Failures are returned as FALSE, with the details in pException if one is given. The flags are
// checked before the system is asked, so a bad combination creates or truncates nothing.
BOOL CFile::Open(LPCTSTR lpszFileName, UINT nOpenFlags, CFileException* pException)
{
    // Reopening drops the former file first, without reporting a close error. It stays closed even
    // if this Open then fails.
    if (m_hFile != hFileNull)
        Abort();
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();

    // Returns FALSE so that each failing branch can fill in the exception and leave in one
    // statement. The name stored is the one the caller gave, not the full path.
    auto fail = [&](LONG lOsError) {
        if (pException != NULL)
        {
            pException->m_lOsError = lOsError;
            pException->m_cause = CFileException::OsErrorToException(lOsError);
            pException->m_strFileName = lpszFileName;
        }
        return FALSE;
    };
    if (lpszFileName == NULL || *lpszFileName == '\0')
        return fail(ERROR_INVALID_NAME);

    DWORD dwAccess;
    // The low two bits hold the access mode. Three of their four values are modes; the fourth is
    // rejected.
    switch (nOpenFlags & 3)
    {
    case modeRead:      dwAccess = GENERIC_READ; break;
    case modeWrite:     dwAccess = GENERIC_WRITE; break;
    case modeReadWrite: dwAccess = GENERIC_READ | GENERIC_WRITE; break;
    default:            return fail(ERROR_INVALID_PARAMETER);
    }

    DWORD dwShareMode;
    // The share flags name what others are denied, while Win32 wants what they are allowed. So
    // shareDenyWrite becomes FILE_SHARE_READ, and shareDenyNone allows both.
    switch (nOpenFlags & 0x70)
    {
    case shareCompat:      // compatibility mode is exclusive
    case shareExclusive:   dwShareMode = 0; break;
    case shareDenyWrite:   dwShareMode = FILE_SHARE_READ; break;
    case shareDenyRead:    dwShareMode = FILE_SHARE_WRITE; break;
    case shareDenyNone:    dwShareMode = FILE_SHARE_READ | FILE_SHARE_WRITE; break;
    default:               return fail(ERROR_INVALID_PARAMETER);
    }

    SECURITY_ATTRIBUTES sa;
    sa.nLength = sizeof(sa);
    sa.lpSecurityDescriptor = NULL;
    // Child processes inherit the handle unless modeNoInherit is given.
    sa.bInheritHandle = (nOpenFlags & modeNoInherit) == 0;

    DWORD dwCreateFlag;
    // modeCreate alone empties an existing file; with modeNoTruncate it keeps the contents and
    // creates the file only if missing. Without modeCreate the file must exist, and modeNoTruncate
    // changes nothing.
    if (nOpenFlags & modeCreate)
        dwCreateFlag = (nOpenFlags & modeNoTruncate) ? OPEN_ALWAYS : CREATE_ALWAYS;
    else
        dwCreateFlag = OPEN_EXISTING;

    // remember the full path (GetFilePath), falling back to the name given
    char szPath[MAX_PATH];
    LPSTR pszFilePart = NULL;
    DWORD nPath = ::GetFullPathNameA(lpszFileName, MAX_PATH, szPath, &pszFilePart);
    // GetFullPathNameA returns 0 on failure and the size it needs when the buffer is too small. A
    // full path of 300 characters gives 301, which is not below MAX_PATH, so szPath is not used.
    m_strFileName = (nPath != 0 && nPath < MAX_PATH) ? szPath : lpszFileName;

    HANDLE hFile = ::CreateFileA(lpszFileName, dwAccess, dwShareMode, &sa, dwCreateFlag,
                                 FILE_ATTRIBUTE_NORMAL, NULL);
    if (hFile == INVALID_HANDLE_VALUE)
    {
        m_strFileName.Empty();
        return fail((LONG)::GetLastError());
    }
    // Only now does the object own a handle, so the destructor has nothing to close after a failed
    // Open.
    m_hFile = hFile;
    m_bCloseOnDelete = TRUE;
    return TRUE;
}

// Fewer bytes than asked for is not an error: at the end of the file the result is 0 and nothing
// is thrown. Callers that need the full count must compare.
UINT CFile::Read(void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return 0;
    DWORD dwRead = 0;
    if (!::ReadFile(m_hFile, lpBuf, nCount, &dwRead, NULL))
        CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName);
    return (UINT)dwRead;
}

void CFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    DWORD nWritten = 0;
    if (!::WriteFile(m_hFile, lpBuf, nCount, &nWritten, NULL))
        CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName);
    // The system can report success and still write less. That is treated as a full disk, with -1
    // since there is no error code.
    if (nWritten != nCount)
        AfxThrowFileException(CFileException::diskFull, -1, m_strFileName);
}

// nFrom is handed straight to SetFilePointer, so begin, current and end must keep the values of
// the Win32 move methods. Anything above end is refused first.
LONG CFile::Seek(LONG lOff, UINT nFrom)
{
    if (nFrom > end)
        AfxThrowFileException(CFileException::badSeek, -1, m_strFileName);
    ::SetLastError(NO_ERROR);
    DWORD dwNew = ::SetFilePointer(m_hFile, lOff, NULL, (DWORD)nFrom);
    // The failure value could also be read as a position, so the last error decides. It was
    // cleared before the call, because a successful call need not reset it.
    if (dwNew == INVALID_SET_FILE_POINTER)
    {
        DWORD dwError = ::GetLastError();
        if (dwError != NO_ERROR)
            CFileException::ThrowOsError((LONG)dwError, m_strFileName);
    }
    return (LONG)dwNew;
}

DWORD CFile::GetPosition() const
{
    ::SetLastError(NO_ERROR);
    // Moving by 0 from the current place reports the position without changing it.
    DWORD dwPos = ::SetFilePointer(m_hFile, 0, NULL, FILE_CURRENT);
    if (dwPos == INVALID_SET_FILE_POINTER)
    {
        DWORD dwError = ::GetLastError();
        if (dwError != NO_ERROR)
            CFileException::ThrowOsError((LONG)dwError, m_strFileName);
    }
    return dwPos;
}

DWORD CFile::SeekToEnd()
{
    return (DWORD)Seek(0, CFile::end);
}

void CFile::SeekToBegin()
{
    Seek(0, CFile::begin);
}

// SetEndOfFile cuts or extends at the file pointer, so the seek must come first, and the position
// is left at the new end. A length above 0x7FFFFFFF turns negative in the cast and the seek
// throws.
void CFile::SetLength(DWORD dwNewLen)
{
    Seek((LONG)dwNewLen, CFile::begin);
    if (!::SetEndOfFile(m_hFile))
        CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName);
}

DWORD CFile::GetLength() const
{
    ::SetLastError(NO_ERROR);
    DWORD dwLen = ::GetFileSize(m_hFile, NULL);
    // As in Seek, the failure value may be a real length, so the cleared last error settles it.
    if (dwLen == INVALID_FILE_SIZE)
    {
        DWORD dwError = ::GetLastError();
        if (dwError != NO_ERROR)
            CFileException::ThrowOsError((LONG)dwError, m_strFileName);
    }
    return dwLen;
}

// Offsets are 32 bits, with the high halves 0. UnlockRange must be given exactly the same position
// and count.
void CFile::LockRange(DWORD dwPos, DWORD dwCount)
{
    if (!::LockFile(m_hFile, dwPos, 0, dwCount, 0))
        CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName);
}

void CFile::UnlockRange(DWORD dwPos, DWORD dwCount)
{
    if (!::UnlockFile(m_hFile, dwPos, 0, dwCount, 0))
        CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName);
}

// A closed file is silently accepted here.
void CFile::Flush()
{
    if (m_hFile == hFileNull)
        return;
    if (!::FlushFileBuffers(m_hFile))
        CFileException::ThrowOsError((LONG)::GetLastError(), m_strFileName);
}

void CFile::Close()
{
    BOOL bError = FALSE;
    DWORD dwError = NO_ERROR;
    if (m_hFile != hFileNull)
    {
        // The error is saved at once, before the string work below can change the last error.
        bError = !::CloseHandle(m_hFile);
        if (bError)
            dwError = ::GetLastError();
    }
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    // The members are reset before anything is thrown, so the object counts as closed even after a
    // failed close. The exception needs the name, hence the copy.
    CString strName = m_strFileName;
    m_strFileName.Empty();
    if (bError)
        CFileException::ThrowOsError((LONG)dwError, strName);
}

void CFile::Abort()
{
    if (m_hFile != hFileNull)
        ::CloseHandle(m_hFile);   // errors ignored: that is what Abort is for
    m_hFile = hFileNull;
    m_bCloseOnDelete = FALSE;
    m_strFileName.Empty();
}

// 0 tells a caller that asks with bufferCheck to use Read and Write; CMemFile answers 1.
UINT CFile::GetBufferPtr(UINT, UINT, void**, void**)
{
    return 0;   // no direct buffer
}

CString CFile::GetFileName() const
{
    // the part after the last path separator (multibyte-aware)
    LPCTSTR psz = m_strFileName;
    LPCTSTR pszName = psz;
    // _mbsinc steps over whole characters. In some code pages the second byte of a character
    // equals a backslash and would otherwise split the name. "C:\dir\a.txt" gives "a.txt", and a
    // path that ends in a separator gives an empty name.
    for (LPCTSTR p = psz; *p != '\0'; p = (LPCTSTR)_mbsinc((const unsigned char*)p))
        if (*p == '\\' || *p == '/' || *p == ':')
            pszName = p + 1;
    return CString(pszName);
}

CString CFile::GetFileTitle() const
{
    CString strName = GetFileName();
    int nDot = strName.ReverseFind('.');
    // The dot must not be the first character: "a.tar.gz" gives "a.tar", ".profile" stays whole,
    // and a name without a dot (-1) is returned as it is.
    return nDot > 0 ? strName.Left(nDot) : strName;
}

CString CFile::GetFilePath() const
{
    return m_strFileName;
}

// Changes only the stored name, which GetFilePath and the exceptions use. The open file is not
// renamed.
void CFile::SetFilePath(LPCTSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

void PASCAL CFile::Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName)
{
    if (!::MoveFileA(lpszOldName, lpszNewName))
        CFileException::ThrowOsError((LONG)::GetLastError(), lpszOldName);
}

void PASCAL CFile::Remove(LPCTSTR lpszFileName)
{
    if (!::DeleteFileA(lpszFileName))
        CFileException::ThrowOsError((LONG)::GetLastError(), lpszFileName);
}

// ---------------------------------------------------------------------------
// CMemFile

CMemFile::CMemFile(UINT nGrowBytes)
    : m_nGrowBytes(nGrowBytes), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0),
      m_lpBuffer(NULL), m_bAutoDelete(TRUE)
{
}

CMemFile::CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
    : m_nGrowBytes(0), m_nPosition(0), m_nBufferSize(0), m_nFileSize(0),
      m_lpBuffer(NULL), m_bAutoDelete(FALSE)
{
    // The members must already be initialised here, because Attach closes a buffer it finds.
    Attach(lpBuffer, nBufferSize, nGrowBytes);
}

// Inside this destructor virtual calls reach CMemFile's own Close and Free. A derived class with
// its own Free must close the file in its own destructor.
CMemFile::~CMemFile()
{
    if (m_lpBuffer != NULL)
        Close();
}

void CMemFile::Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes)
{
    if (m_lpBuffer != NULL)
        Close();
    m_nGrowBytes = nGrowBytes;
    m_nPosition = 0;
    m_nBufferSize = nBufferSize;
    // Without growth the whole block is taken as existing contents to read. With growth it is an
    // empty file with nBufferSize bytes of room.
    m_nFileSize = nGrowBytes == 0 ? nBufferSize : 0;
    m_lpBuffer = lpBuffer;
    // The caller keeps the block, but only until GrowFile reallocates it. A block attached with a
    // grow size must therefore come from the allocator that Realloc uses.
    m_bAutoDelete = FALSE;
}

// Ownership passes to the caller, who must free the block in the way that matches Alloc. The grow
// size stays, so the empty file can be written again.
BYTE* CMemFile::Detach()
{
    BYTE* lpBuffer = m_lpBuffer;
    m_lpBuffer = NULL;
    m_nFileSize = 0;
    m_nBufferSize = 0;
    m_nPosition = 0;
    return lpBuffer;
}

BYTE* CMemFile::Alloc(DWORD nBytes) { return (BYTE*)malloc(nBytes); }
BYTE* CMemFile::Realloc(BYTE* lpMem, DWORD nBytes) { return (BYTE*)realloc(lpMem, nBytes); }
BYTE* CMemFile::Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, UINT nBytes)
    { return (BYTE*)memcpy(lpMemTarget, lpMemSource, nBytes); }
void CMemFile::Free(BYTE* lpMem) { free(lpMem); }

// Makes room without changing length or position. With a grow size and buffer of 1000 and 2500
// bytes needed, doubling gives 2000, the need raises it to 2500 and rounding makes it 3000.
void CMemFile::GrowFile(DWORD dwNewLen)
{
    if (dwNewLen <= m_nBufferSize)
        return;
    if (m_nGrowBytes == 0 || dwNewLen > 0x7FFFFFFF)
        AfxThrowMemoryException();   // a fixed buffer cannot grow
    // whole multiples of the grow size; at least doubling keeps writing linear
    DWORD dwNewBufferSize = m_nBufferSize < 0x40000000 ? m_nBufferSize * 2 : 0x7FFFFFFF;
    if (dwNewBufferSize < dwNewLen)
        dwNewBufferSize = dwNewLen;
    // Calculated in 64 bits so that adding the grow size can't wrap around.
    DWORD dwRounded = (DWORD)(((unsigned long long)dwNewBufferSize + m_nGrowBytes - 1)
                              / m_nGrowBytes * m_nGrowBytes);
    // If rounding passes the limit, the unrounded size is kept.
    if (dwRounded >= dwNewLen && dwRounded <= 0x7FFFFFFF)
        dwNewBufferSize = dwRounded;
    BYTE* lpNew = m_lpBuffer == NULL ? Alloc(dwNewBufferSize)
                                     : Realloc(m_lpBuffer, dwNewBufferSize);
    // When realloc fails the old block is still valid and m_lpBuffer still points to it, so the
    // contents survive the exception.
    if (lpNew == NULL)
        AfxThrowMemoryException();
    m_lpBuffer = lpNew;
    m_nBufferSize = dwNewBufferSize;
    m_bAutoDelete = TRUE;   // from now on the block is ours
}

DWORD CMemFile::GetPosition() const
{
    return m_nPosition;
}

DWORD CMemFile::GetLength() const
{
    return m_nFileSize;
}

void CMemFile::SetLength(DWORD dwNewLen)
{
    if (dwNewLen > m_nBufferSize)
        GrowFile(dwNewLen);
    // Shrinking leaves old bytes in the buffer. They are cleared here so that a later extension
    // reads as zeros.
    if (dwNewLen > m_nFileSize)
        memset(m_lpBuffer + m_nFileSize, 0, dwNewLen - m_nFileSize);
    if (dwNewLen < m_nPosition)
        m_nPosition = dwNewLen;
    m_nFileSize = dwNewLen;
}

UINT CMemFile::Read(void* lpBuf, UINT nCount)
{
    // The position may lie past the end after a seek; testing that first keeps the subtraction
    // below from wrapping.
    if (nCount == 0 || m_nPosition >= m_nFileSize)
        return 0;
    UINT nRead = (m_nFileSize - m_nPosition < nCount) ? m_nFileSize - m_nPosition : nCount;
    Memcpy((BYTE*)lpBuf, m_lpBuffer + m_nPosition, nRead);
    m_nPosition += nRead;
    return nRead;
}

void CMemFile::Write(const void* lpBuf, UINT nCount)
{
    if (nCount == 0)
        return;
    // Seek keeps the position at or below 0x7FFFFFFF, so the subtraction is sound and the sum
    // below can't overflow.
    if (nCount > 0x7FFFFFFF - m_nPosition)
        AfxThrowMemoryException();
    DWORD dwEnd = m_nPosition + nCount;
    if (dwEnd > m_nBufferSize)
        GrowFile(dwEnd);
    // With 10 bytes in the file, a seek to 20 and a write of 5, bytes 10 to 19 become zero and the
    // length 25.
    if (m_nPosition > m_nFileSize)   // writing after a seek past the end
        memset(m_lpBuffer + m_nFileSize, 0, m_nPosition - m_nFileSize);
    Memcpy(m_lpBuffer + m_nPosition, (const BYTE*)lpBuf, nCount);
    m_nPosition = dwEnd;
    if (m_nPosition > m_nFileSize)
        m_nFileSize = m_nPosition;
}

// Works in 64 bits so that a large offset is caught instead of wrapping. A place past the end is
// allowed and allocates nothing; the next Write fills the gap. An unknown nFrom becomes -1 and
// throws as a bad seek.
LONG CMemFile::Seek(LONG lOff, UINT nFrom)
{
    long long llNewPos;
    switch (nFrom)
    {
    case begin:   llNewPos = lOff; break;
    case current: llNewPos = (long long)m_nPosition + lOff; break;
    case end:     llNewPos = (long long)m_nFileSize + lOff; break;
    default:      llNewPos = -1; break;
    }
    if (llNewPos < 0 || llNewPos > 0x7FFFFFFF)
        AfxThrowFileException(CFileException::badSeek);
    m_nPosition = (DWORD)llNewPos;
    return (LONG)m_nPosition;
}

void CMemFile::Flush() {}

void CMemFile::Close()
{
    if (m_lpBuffer != NULL && m_bAutoDelete)
        Free(m_lpBuffer);
    m_lpBuffer = NULL;
    // With no grow size and no buffer, a later Write throws a memory exception until Attach
    // supplies a new block.
    m_nGrowBytes = 0;
    m_nPosition = 0;
    m_nBufferSize = 0;
    m_nFileSize = 0;
}

void CMemFile::Abort()
{
    Close();
}

CFile* CMemFile::Duplicate() const
{
    AfxThrowNotSupportedException();
}

void CMemFile::LockRange(DWORD, DWORD)
{
    AfxThrowNotSupportedException();
}

void CMemFile::UnlockRange(DWORD, DWORD)
{
    AfxThrowNotSupportedException();
}

// Direct access for callers that want to skip a copy. To write, ask with bufferWrite, fill the
// range and report the bytes used with bufferCommit; only the commit moves the position. To read,
// one call is enough. The pointers hold only until the buffer grows or is closed, since Realloc
// may move it.
UINT CMemFile::GetBufferPtr(UINT nCommand, UINT nCount, void** ppBufStart, void** ppBufMax)
{
    if (nCommand == bufferCheck)
        return 1;   // direct buffer access is supported
    if (nCommand == bufferCommit)
    {
        // the caller wrote nCount bytes into the buffer handed out before
        if (nCount > m_nBufferSize - (m_nPosition < m_nBufferSize ? m_nPosition : m_nBufferSize))
            nCount = m_nBufferSize > m_nPosition ? m_nBufferSize - m_nPosition : 0;
        // The count was cut to the room left: with a buffer of 100 and the position at 90, a
        // commit of 20 counts as 10.
        m_nPosition += nCount;
        if (m_nPosition > m_nFileSize)
            m_nFileSize = m_nPosition;
        return 0;
    }
    if (ppBufStart == NULL || ppBufMax == NULL)
        return 0;
    // The first comparison keeps the sum from overflowing. A request beyond the limit doesn't grow
    // the buffer and simply gets less, so callers must use the returned count.
    if (nCommand == bufferWrite && nCount <= 0x7FFFFFFF - m_nPosition &&
        m_nPosition + nCount > m_nBufferSize)
        GrowFile(m_nPosition + nCount);

    DWORD dwPos = m_nPosition < m_nBufferSize ? m_nPosition : m_nBufferSize;
    *ppBufStart = m_lpBuffer + dwPos;
    DWORD dwMax;
    if (nCommand == bufferWrite)
    {
        dwMax = (nCount > m_nBufferSize - dwPos) ? m_nBufferSize : dwPos + nCount;
    }
    else
    {
        // Reading stops at the end of the file, not of the buffer: with a length of 100 and the
        // position at 80, a request for 50 yields 20 bytes and leaves the position at 100.
        DWORD dwLimit = m_nFileSize < m_nBufferSize ? m_nFileSize : m_nBufferSize;
        if (dwPos > dwLimit)
            dwLimit = dwPos;
        dwMax = (nCount > dwLimit - dwPos) ? dwLimit : dwPos + nCount;
        m_nPosition = dwMax;   // reading consumes what is handed out
    }
    *ppBufMax = m_lpBuffer + dwMax;
    return dwMax - dwPos;
}
