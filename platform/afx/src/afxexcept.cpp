// Exceptions of the framework: thrown by pointer, deleted by the catcher.
#include <afx.h>
#include <errno.h>
#include <stdio.h>

namespace {

// Shared last step of the GetErrorMessage overrides below. lstrcpynA copies at most nMaxError - 1
// characters and adds the terminator: with room for 5, "Out of memory." arrives as "Out ". The
// result is still TRUE then, so a caller can't tell a cut text from a whole one.
BOOL CopyMessage(LPTSTR lpszError, UINT nMaxError, LPCTSTR lpszText)
{
    // A size of zero leaves no room even for the terminator, so it counts as no buffer.
    if (lpszError == NULL || nMaxError == 0)
        return FALSE;
    lstrcpynA(lpszError, lpszText, (int)nMaxError);
    return TRUE;
}

} // namespace

// The run-time class records let IsKindOf tell caught exceptions apart. The second argument must
// name the real base class, or the chain of classes breaks.
IMPLEMENT_DYNAMIC(CException, CObject)
IMPLEMENT_DYNAMIC(CMemoryException, CException)
IMPLEMENT_DYNAMIC(CNotSupportedException, CException)
IMPLEMENT_DYNAMIC(CResourceException, CException)
IMPLEMENT_DYNAMIC(CFileException, CException)
IMPLEMENT_DYNAMIC(CArchiveException, CException)

CException::CException() : m_bAutoDelete(TRUE) {}
// FALSE is for objects that don't live on the heap, such as the statics thrown below; Delete()
// then leaves them alone.
CException::CException(BOOL bAutoDelete) : m_bAutoDelete(bAutoDelete) {}
CException::~CException() {}

// The catcher calls this once it is done with the exception. For a heap object the pointer is dead
// afterwards, so read the cause and the message first.
void CException::Delete()
{
    if (m_bAutoDelete > 0)
        delete this;
}

// The base class has no text. It still empties the buffer and clears the help context, so a caller
// that ignores the FALSE doesn't show leftover data.
BOOL CException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    if (lpszError != NULL && nMaxError != 0)
        *lpszError = '\0';
    return FALSE;
}

// Simple exceptions that carry no data.
#define SIMPLE_EXCEPTION(class_name, text) \
    class_name::class_name() {} \
    class_name::class_name(BOOL bAutoDelete) : CException(bAutoDelete) {} \
    class_name::~class_name() {} \
    BOOL class_name::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext) \
    { \
        if (pnHelpContext != NULL) \
            *pnHelpContext = 0; \
        return CopyMessage(lpszError, nMaxError, text); \
    }

// The text is the only thing that differs between these classes. The macro defines both
// constructors, the destructor and a GetErrorMessage that returns FALSE only when there is no
// buffer to fill.
SIMPLE_EXCEPTION(CMemoryException, "Out of memory.")
SIMPLE_EXCEPTION(CNotSupportedException, "The operation is not supported.")
SIMPLE_EXCEPTION(CResourceException, "A required resource was unavailable.")

// Out of memory and not supported are thrown as static objects: there may be
// no memory for a new one, and the catcher's Delete() leaves them alone.
void AFXAPI AfxThrowMemoryException()
{
    // Built on the first call and reused by later ones. FALSE is essential: with TRUE, Delete()
    // would run delete on static storage.
    static CMemoryException s_memoryException(FALSE);
    throw &s_memoryException;
}

void AFXAPI AfxThrowNotSupportedException()
{
    static CNotSupportedException s_notSupportedException(FALSE);
    throw &s_notSupportedException;
}

// A static object serves here too, so its address is the same on each throw and the catcher must
// not keep data in it.
void AFXAPI AfxThrowResourceException()
{
    static CResourceException s_resourceException(FALSE);
    throw &s_resourceException;
}

// ---------------------------------------------------------------------------
// CFileException

CFileException::CFileException(int cause, LONG lOsError, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_lOsError(lOsError), m_strFileName(lpszArchiveName)
{
}

CFileException::~CFileException() {}

// This exception carries data of its own, so it is made on the heap and the catcher must release
// it with Delete(). Callers in CFile pass -1 as lOsError when they found the failure themselves
// and no system call supplied a code.
void AFXAPI AfxThrowFileException(int cause, LONG lOsError, LPCTSTR lpszFileName)
{
    throw new CFileException(cause, lOsError, lpszFileName);
}

// Returns normally when lOsError is 0, so code after a call must cope with that. Otherwise the
// exception holds both the general cause and the exact code: ERROR_FILE_NOT_FOUND gives the cause
// fileNotFound and keeps the system code in m_lOsError.
void PASCAL CFileException::ThrowOsError(LONG lOsError, LPCTSTR lpszFileName)
{
    if (lOsError != 0)
        AfxThrowFileException(OsErrorToException(lOsError), lOsError, lpszFileName);
}

// The cause comes from nErrno, but the system code comes from the C runtime's _doserrno. Call this
// before another runtime function can overwrite it.
void PASCAL CFileException::ThrowErrno(int nErrno, LPCTSTR lpszFileName)
{
    if (nErrno != 0)
        AfxThrowFileException(ErrnoToException(nErrno), _doserrno, lpszFileName);
}

int PASCAL CFileException::OsErrorToException(LONG lOsError)
{
    // The ERROR_ constants are unsigned, hence the cast. A code of -1 becomes 0xFFFFFFFF, matches
    // no case and ends as generic.
    switch ((DWORD)lOsError)
    {
    case NO_ERROR:
        return none;
    case ERROR_FILE_NOT_FOUND:
        return fileNotFound;
    case ERROR_PATH_NOT_FOUND:
    case ERROR_INVALID_DRIVE:
    case ERROR_BAD_NETPATH:
    case ERROR_BAD_NET_NAME:
    case ERROR_INVALID_NAME:
    case ERROR_BAD_PATHNAME:
    case ERROR_FILENAME_EXCED_RANGE:
    case ERROR_DIRECTORY:
        return badPath;
    case ERROR_TOO_MANY_OPEN_FILES:
        return tooManyOpenFiles;
    case ERROR_ACCESS_DENIED:
    case ERROR_WRITE_PROTECT:
    case ERROR_NETWORK_ACCESS_DENIED:
    // A name that is already taken has no cause of its own here and is reported as denied access.
    // Code that must tell the two apart has to look at m_lOsError.
    case ERROR_FILE_EXISTS:
    case ERROR_ALREADY_EXISTS:
        return accessDenied;
    case ERROR_INVALID_HANDLE:
    case ERROR_INVALID_ACCESS:
        return invalidFile;
    case ERROR_CURRENT_DIRECTORY:
        return removeCurrentDir;
    case ERROR_CANNOT_MAKE:
        return directoryFull;
    case ERROR_SEEK:
    case ERROR_NEGATIVE_SEEK:
    case ERROR_SEEK_ON_DEVICE:
        return badSeek;
    case ERROR_NOT_DOS_DISK:
    case ERROR_SECTOR_NOT_FOUND:
    case ERROR_WRITE_FAULT:
    case ERROR_READ_FAULT:
    case ERROR_GEN_FAILURE:
    case ERROR_CRC:
    case ERROR_NOT_READY:
    case ERROR_BAD_UNIT:
    case ERROR_BAD_COMMAND:
    case ERROR_BAD_LENGTH:
    case ERROR_IO_DEVICE:
        return hardIO;
    case ERROR_SHARING_VIOLATION:
    case ERROR_SHARING_BUFFER_EXCEEDED:
        return sharingViolation;
    case ERROR_LOCK_VIOLATION:
    case ERROR_DRIVE_LOCKED:
    case ERROR_LOCK_FAILED:
        return lockViolation;
    case ERROR_HANDLE_DISK_FULL:
    case ERROR_DISK_FULL:
        return diskFull;
    case ERROR_HANDLE_EOF:
        return endOfFile;
    default:
        return generic;
    }
}

// Zero has no case here and would give generic, unlike NO_ERROR above; ThrowErrno filters it out
// beforehand.
int PASCAL CFileException::ErrnoToException(int nErrno)
{
    switch (nErrno)
    {
    case EPERM:
    case EACCES:
        return accessDenied;
    case EBADF:
        return invalidFile;
    case EDEADLOCK:
        return sharingViolation;
    case EMFILE:
        return tooManyOpenFiles;
    case ENOENT:
    case ENFILE:
        return fileNotFound;
    case ENOSPC:
        return diskFull;
    case EINVAL:
    case EIO:
        return hardIO;
    default:
        return generic;
    }
}

BOOL CFileException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    // Indexed by the cause, so the order must follow the enumeration from none to endOfFile. A new
    // cause needs its text at the same place, with exactly one %s.
    static const char* const s_texts[] = {
        "No error occurred while accessing %s.",
        "An unexpected error occurred while accessing %s.",
        "%s was not found.",
        "%s contains an incorrect path.",
        "%s could not be opened because there are too many open files.",
        "Access to %s was denied.",
        "An incorrect file handle was associated with %s.",
        "%s could not be removed because it is the current directory.",
        "%s could not be created because the directory is full.",
        "Seek failed on %s.",
        "A hardware I/O error was reported while accessing %s.",
        "A sharing violation occurred while accessing %s.",
        "A locking violation occurred while accessing %s.",
        "The disk is full while accessing %s.",
        "An attempt was made to access %s past its end.",
    };
    // m_cause comes unchecked from whoever built the exception. A value outside the table is shown
    // as generic instead of being used as an index.
    int cause = (m_cause >= none && m_cause <= endOfFile) ? m_cause : generic;
    CString strName = m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
    CString strText;
    // The name goes in as an argument, not as part of the format, so a percent sign in a file name
    // is harmless. The cast is needed because Format takes variable arguments.
    strText.Format(s_texts[cause], (LPCTSTR)strName);
    return CopyMessage(lpszError, nMaxError, strText);
}

// ---------------------------------------------------------------------------
// CArchiveException

CArchiveException::CArchiveException(int cause, LPCTSTR lpszArchiveName)
    : m_cause(cause), m_strFileName(lpszArchiveName)
{
}

CArchiveException::~CArchiveException() {}

void AFXAPI AfxThrowArchiveException(int cause, LPCTSTR lpszArchiveName)
{
    throw new CArchiveException(cause, lpszArchiveName);
}

// Works as the file version does: choose the text by cause, put in the name, cut to the buffer.
BOOL CArchiveException::GetErrorMessage(LPTSTR lpszError, UINT nMaxError, PUINT pnHelpContext)
{
    if (pnHelpContext != NULL)
        *pnHelpContext = 0;
    // The order must match the archive causes from none to badSchema, which differ from the file
    // causes.
    static const char* const s_texts[] = {
        "No error occurred while reading or writing %s.",
        "An unexpected error occurred while reading or writing %s.",
        "An attempt was made to write to %s while it was being read.",
        "An attempt was made to read %s past its end.",
        "An attempt was made to read from %s while it was being written.",
        "%s has an invalid format.",
        "%s contained an unexpected object.",
        "%s contains an incorrect schema.",
    };
    int cause = (m_cause >= none && m_cause <= badSchema) ? m_cause : generic;
    CString strName = m_strFileName.IsEmpty() ? CString("an unnamed file") : m_strFileName;
    CString strText;
    strText.Format(s_texts[cause], (LPCTSTR)strName);
    return CopyMessage(lpszError, nMaxError, strText);
}
