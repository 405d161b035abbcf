// Core of the application-framework layer: basic types and macros, run-time
// class information, CObject, CString, exceptions, CFile/CMemFile and the
// per-module state.  Everything here lives in QuireAfx.dll except the small
// static part (afx_static) that each module links to own its module state.
#ifndef QUIRE_AFX_H
#define QUIRE_AFX_H

#ifdef UNICODE
#error "the framework layer is built for ANSI/MBCS only"
#endif
#ifndef _MBCS
#define _MBCS
#endif

#include <windows.h>
// Always, even under WIN32_LEAN_AND_MEAN: its GetFileTitle macro renames
// CFile::GetFileTitle, and every module must see the same name.
#include <commdlg.h>
#include <tchar.h>
#include <stddef.h>
#include <stdarg.h>
#include <string.h>
#include <new>

// ---------------------------------------------------------------------------
// Linkage

#ifdef _AFX_CORE_IMPL
#define AFX_CORE_API __declspec(dllexport)
#else
#define AFX_CORE_API __declspec(dllimport)
#endif

// Classes of an extension module: exported by the module that defines
// _AFXEXT, imported by everybody else.
#ifdef _AFXEXT
#define AFX_EXT_CLASS __declspec(dllexport)
#else
#define AFX_EXT_CLASS __declspec(dllimport)
#endif
#define AFX_EXT_API  AFX_EXT_CLASS
#define AFX_EXT_DATA AFX_EXT_CLASS

#define AFXAPI    __stdcall
#define AFX_CDECL __cdecl
#define AFX_INLINE inline

// ---------------------------------------------------------------------------
// Basic types and diagnostics (release build: diagnostics compile away)

struct __POSITION {};
typedef __POSITION* POSITION;
#define BEFORE_START_POSITION ((POSITION)-1L)

inline void AFX_CDECL AfxTrace(LPCTSTR, ...) {}

#define ASSERT(f)            ((void)0)
#define VERIFY(f)            ((void)(f))
#define ASSERT_VALID(p)      ((void)0)
#define ASSERT_KINDOF(c, p)  ((void)0)
#define TRACE                1 ? (void)0 : ::AfxTrace
#define TRACE0(s)            ((void)0)
#define TRACE1(s, a)         ((void)0)
#define TRACE2(s, a, b)      ((void)0)
#define TRACE3(s, a, b, c)   ((void)0)
#define UNUSED(x)            ((void)(x))
#define UNUSED_ALWAYS(x)     ((void)(x))
#define DEBUG_NEW            new

#ifndef _countof
#define _countof(a) (sizeof(a) / sizeof((a)[0]))
#endif

class CObject;
class CRuntimeClass;
class CArchive;        // arrives with serialization
class CDumpContext;    // diagnostics only; never defined in release
class CString;
class CException;
class CFile;
struct AFX_MODULE_STATE;

// ---------------------------------------------------------------------------
// Run-time class information

class AFX_CORE_API CRuntimeClass
{
public:
    LPCSTR m_lpszClassName;
    int m_nObjectSize;
    UINT m_wSchema;                          // 0xFFFF: not serializable
    CObject* (PASCAL* m_pfnCreateObject)();  // NULL: not creatable
    CRuntimeClass* (PASCAL* m_pfnGetBaseClass)();
    CRuntimeClass* m_pNextClass;             // this module's class list

    CObject* CreateObject();
    BOOL IsDerivedFrom(const CRuntimeClass* pBaseClass) const;
    CRuntimeClass* GetBaseClass() const
        { return m_pfnGetBaseClass ? (*m_pfnGetBaseClass)() : NULL; }

    // Exact, case-sensitive name lookup over the current module's class
    // list, then the extension libraries' lists, then the framework's own.
    static CRuntimeClass* PASCAL FromName(LPCSTR lpszClassName);
};

// Registers a class in the calling module's own class list (static part).
struct AFX_CLASSINIT
{
    explicit AFX_CLASSINIT(CRuntimeClass* pNewClass);
};
void AFXAPI AfxClassInit(CRuntimeClass* pNewClass);

// Lookup in one module's list (NULL: the current module state).
AFX_CORE_API CRuntimeClass* AFXAPI AfxFindRuntimeClass(LPCSTR lpszClassName,
                                                       AFX_MODULE_STATE* pModuleState = NULL);

#define RUNTIME_CLASS(class_name) (&class_name::class##class_name)
#define _RUNTIME_CLASS(class_name) RUNTIME_CLASS(class_name)

// pObject when it is of class pClass or derived from it, else NULL.
AFX_CORE_API CObject* AFXAPI AfxDynamicDownCast(CRuntimeClass* pClass, CObject* pObject);
#define DYNAMIC_DOWNCAST(class_name, object) \
    ((class_name*)AfxDynamicDownCast(RUNTIME_CLASS(class_name), (object)))
#define STATIC_DOWNCAST(class_name, object) (static_cast<class_name*>(object))

// (maybe_unused: a class local to one file need not call every generated
// member.)
#define DECLARE_DYNAMIC(class_name) \
protected: \
    [[maybe_unused]] static CRuntimeClass* PASCAL _GetBaseClass(); \
public: \
    static CRuntimeClass class##class_name; \
    [[maybe_unused]] static CRuntimeClass* PASCAL GetThisClass(); \
    [[maybe_unused]] virtual CRuntimeClass* GetRuntimeClass() const;

#define DECLARE_DYNCREATE(class_name) \
    DECLARE_DYNAMIC(class_name) \
    [[maybe_unused]] static CObject* PASCAL CreateObject();

#define DECLARE_SERIAL(class_name) \
    DECLARE_DYNCREATE(class_name) \
    friend CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb);

#define _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, pfnNew) \
    CRuntimeClass* PASCAL class_name::_GetBaseClass() \
        { return RUNTIME_CLASS(base_class_name); } \
    CRuntimeClass class_name::class##class_name = { \
        #class_name, (int)sizeof(class class_name), (UINT)(wSchema), (pfnNew), \
        &class_name::_GetBaseClass, NULL }; \
    CRuntimeClass* PASCAL class_name::GetThisClass() \
        { return RUNTIME_CLASS(class_name); } \
    CRuntimeClass* class_name::GetRuntimeClass() const \
        { return RUNTIME_CLASS(class_name); }

#define IMPLEMENT_DYNAMIC(class_name, base_class_name) \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, NULL)

#define IMPLEMENT_DYNCREATE(class_name, base_class_name) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, 0xFFFF, class_name::CreateObject)

// Serializable classes are entered into their module's class list, where
// loaders and the class broker find them by name.
#define IMPLEMENT_SERIAL(class_name, base_class_name, wSchema) \
    CObject* PASCAL class_name::CreateObject() { return new class_name; } \
    _IMPLEMENT_RUNTIMECLASS(class_name, base_class_name, wSchema, class_name::CreateObject) \
    CArchive& AFXAPI operator>>(CArchive& ar, class_name*& pOb) \
        { pOb = (class_name*)ar.ReadObject(RUNTIME_CLASS(class_name)); return ar; } \
    static AFX_CLASSINIT _init_##class_name(RUNTIME_CLASS(class_name));

// ---------------------------------------------------------------------------
// CObject

class AFX_CORE_API CObject
{
public:
    virtual CRuntimeClass* GetRuntimeClass() const;
    virtual ~CObject();
    virtual void Serialize(CArchive& ar);
    virtual void AssertValid() const;
    virtual void Dump(CDumpContext& dc) const;

    BOOL IsSerializable() const;
    BOOL IsKindOf(const CRuntimeClass* pClass) const;

    static CRuntimeClass classCObject;
    static CRuntimeClass* PASCAL GetThisClass();
    static CRuntimeClass* PASCAL _GetBaseClass();

protected:
    CObject() {}

public:
    CObject(const CObject&) = delete;
    CObject& operator=(const CObject&) = delete;
};

// ---------------------------------------------------------------------------
// CString: MBCS text in a reference-counted buffer shared between copies
// until one of them is written.

struct CStringData
{
    long nRefs;         // -1: the shared empty string or a locked buffer
    int nDataLength;    // bytes, without the terminating zero
    int nAllocLength;
    TCHAR* data() { return (TCHAR*)(this + 1); }
};

class AFX_CORE_API CString
{
public:
    CString();
    CString(const CString& stringSrc);
    CString(TCHAR ch, int nRepeat = 1);
    CString(LPCSTR lpsz);
    CString(LPCWSTR lpsz);                    // converted in the ANSI code page
    CString(LPCTSTR lpch, int nLength);
    CString(const unsigned char* psz);
    ~CString();

    int GetLength() const { return GetData()->nDataLength; }
    BOOL IsEmpty() const { return GetData()->nDataLength == 0; }
    void Empty();

    TCHAR GetAt(int nIndex) const { return m_pchData[nIndex]; }
    TCHAR operator[](int nIndex) const { return m_pchData[nIndex]; }
    void SetAt(int nIndex, TCHAR ch);
    operator LPCTSTR() const { return m_pchData; }

    const CString& operator=(const CString& stringSrc);
    const CString& operator=(TCHAR ch);
    const CString& operator=(LPCSTR lpsz);
    const CString& operator=(LPCWSTR lpsz);
    const CString& operator=(const unsigned char* psz);

    const CString& operator+=(const CString& string);
    const CString& operator+=(TCHAR ch);
    const CString& operator+=(LPCTSTR lpsz);

    friend AFX_CORE_API CString AFXAPI operator+(const CString& string1, const CString& string2);
    friend AFX_CORE_API CString AFXAPI operator+(const CString& string, TCHAR ch);
    friend AFX_CORE_API CString AFXAPI operator+(TCHAR ch, const CString& string);
    friend AFX_CORE_API CString AFXAPI operator+(const CString& string, LPCTSTR lpsz);
    friend AFX_CORE_API CString AFXAPI operator+(LPCTSTR lpsz, const CString& string);

    int Compare(LPCTSTR lpsz) const;          // _mbscmp
    int CompareNoCase(LPCTSTR lpsz) const;    // _mbsicmp, process code page
    int Collate(LPCTSTR lpsz) const;          // _mbscoll
    int CollateNoCase(LPCTSTR lpsz) const;    // _mbsicoll

    CString Mid(int nFirst, int nCount) const;
    CString Mid(int nFirst) const;
    CString Left(int nCount) const;
    CString Right(int nCount) const;
    CString SpanIncluding(LPCTSTR lpszCharSet) const;
    CString SpanExcluding(LPCTSTR lpszCharSet) const;

    void MakeUpper();
    void MakeLower();
    void MakeReverse();

    int Replace(TCHAR chOld, TCHAR chNew);
    int Replace(LPCTSTR lpszOld, LPCTSTR lpszNew);
    int Remove(TCHAR chRemove);
    int Insert(int nIndex, TCHAR ch);
    int Insert(int nIndex, LPCTSTR pstr);
    int Delete(int nIndex, int nCount = 1);

    void TrimRight();
    void TrimRight(TCHAR chTarget);
    void TrimRight(LPCTSTR lpszTargets);
    void TrimLeft();
    void TrimLeft(TCHAR chTarget);
    void TrimLeft(LPCTSTR lpszTargets);
    void Trim() { TrimRight(); TrimLeft(); }

    int Find(TCHAR ch) const;
    int Find(TCHAR ch, int nStart) const;
    int Find(LPCTSTR lpszSub) const;
    int Find(LPCTSTR lpszSub, int nStart) const;
    int ReverseFind(TCHAR ch) const;
    int FindOneOf(LPCTSTR lpszCharSet) const;

    // printf-style formatting (the C runtime's vsnprintf).
    void AFX_CDECL Format(LPCTSTR lpszFormat, ...);
    void AFX_CDECL Format(UINT nFormatID, ...);
    void FormatV(LPCTSTR lpszFormat, va_list argList);

    // String resource nID from the framework's resource chain: the current
    // resource handle, each extension module, then the framework's own.
    BOOL LoadString(UINT nID);

    LPTSTR GetBuffer(int nMinBufLength);
    void ReleaseBuffer(int nNewLength = -1);
    LPTSTR GetBufferSetLength(int nNewLength);
    void FreeExtra();
    LPTSTR LockBuffer();
    void UnlockBuffer();

    CStringData* GetData() const { return ((CStringData*)m_pchData) - 1; }

protected:
    LPTSTR m_pchData;

    void Init();
    void AllocBuffer(int nLen);
    void AssignCopy(int nSrcLen, LPCTSTR lpszSrcData);
    void AllocCopy(CString& dest, int nCopyLen, int nCopyIndex, int nExtraLen) const;
    void ConcatCopy(int nSrc1Len, LPCTSTR lpszSrc1Data, int nSrc2Len, LPCTSTR lpszSrc2Data);
    void ConcatInPlace(int nSrcLen, LPCTSTR lpszSrcData);
    void CopyBeforeWrite();
    void AllocBeforeWrite(int nLen);
    void Release();
    static void PASCAL Release(CStringData* pData);
    static int PASCAL SafeStrlen(LPCTSTR lpsz);
};

// The shared empty string.
AFX_CORE_API const CString& AFXAPI AfxGetEmptyString();
#define afxEmptyString AfxGetEmptyString()

AFX_CORE_API bool AFXAPI operator==(const CString& s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator==(const CString& s1, LPCTSTR s2);
AFX_CORE_API bool AFXAPI operator==(LPCTSTR s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator!=(const CString& s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator!=(const CString& s1, LPCTSTR s2);
AFX_CORE_API bool AFXAPI operator!=(LPCTSTR s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator<(const CString& s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator<(const CString& s1, LPCTSTR s2);
AFX_CORE_API bool AFXAPI operator<(LPCTSTR s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator>(const CString& s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator>(const CString& s1, LPCTSTR s2);
AFX_CORE_API bool AFXAPI operator>(LPCTSTR s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator<=(const CString& s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator<=(const CString& s1, LPCTSTR s2);
AFX_CORE_API bool AFXAPI operator<=(LPCTSTR s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator>=(const CString& s1, const CString& s2);
AFX_CORE_API bool AFXAPI operator>=(const CString& s1, LPCTSTR s2);
AFX_CORE_API bool AFXAPI operator>=(LPCTSTR s1, const CString& s2);

// ---------------------------------------------------------------------------
// Exceptions: thrown by pointer, deleted by the catcher with Delete().

class AFX_CORE_API CException : public CObject
{
    DECLARE_DYNAMIC(CException)
public:
    CException();
    explicit CException(BOOL bAutoDelete);
    virtual ~CException();

    void Delete();   // deletes the object unless it is a static one
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 PUINT pnHelpContext = NULL);
    // Shows the error text in the framework's message box (nMessageID's
    // string when the exception has no text of its own); the button chosen.
    virtual int ReportError(UINT nType = MB_OK, UINT nMessageID = 0);

protected:
    BOOL m_bAutoDelete;
};

class AFX_CORE_API CMemoryException : public CException
{
    DECLARE_DYNAMIC(CMemoryException)
public:
    CMemoryException();
    explicit CMemoryException(BOOL bAutoDelete);
    virtual ~CMemoryException();
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 PUINT pnHelpContext = NULL);
};

class AFX_CORE_API CNotSupportedException : public CException
{
    DECLARE_DYNAMIC(CNotSupportedException)
public:
    CNotSupportedException();
    explicit CNotSupportedException(BOOL bAutoDelete);
    virtual ~CNotSupportedException();
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 PUINT pnHelpContext = NULL);
};

class AFX_CORE_API CResourceException : public CException
{
    DECLARE_DYNAMIC(CResourceException)
public:
    CResourceException();
    explicit CResourceException(BOOL bAutoDelete);
    virtual ~CResourceException();
    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 PUINT pnHelpContext = NULL);
};

class AFX_CORE_API CFileException : public CException
{
    DECLARE_DYNAMIC(CFileException)
public:
    enum {
        none, generic, fileNotFound, badPath, tooManyOpenFiles, accessDenied,
        invalidFile, removeCurrentDir, directoryFull, badSeek, hardIO,
        sharingViolation, lockViolation, diskFull, endOfFile
    };

    explicit CFileException(int cause = CFileException::none, LONG lOsError = -1,
                            LPCTSTR lpszArchiveName = NULL);
    virtual ~CFileException();

    int m_cause;
    LONG m_lOsError;
    CString m_strFileName;

    static void PASCAL ThrowOsError(LONG lOsError, LPCTSTR lpszFileName = NULL);
    static void PASCAL ThrowErrno(int nErrno, LPCTSTR lpszFileName = NULL);
    static int PASCAL OsErrorToException(LONG lOsError);
    static int PASCAL ErrnoToException(int nErrno);

    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 PUINT pnHelpContext = NULL);
};

class AFX_CORE_API CArchiveException : public CException
{
    DECLARE_DYNAMIC(CArchiveException)
public:
    enum {
        none, generic, readOnly, endOfFile, writeOnly, badIndex, badClass, badSchema
    };

    explicit CArchiveException(int cause = CArchiveException::none,
                               LPCTSTR lpszArchiveName = NULL);
    virtual ~CArchiveException();

    int m_cause;
    CString m_strFileName;

    virtual BOOL GetErrorMessage(LPTSTR lpszError, UINT nMaxError,
                                 PUINT pnHelpContext = NULL);
};

// Out of memory: in a module linked with the framework (`afx`), operator
// new throws CMemoryException* (its operators come with the per-module
// static part); code built without the framework keeps the standard
// operators and std::bad_alloc. No process-wide new handler is installed.
// AfxSetModuleFree routes the calling module's operator delete through
// pfnFree (a checked heap that poisons freed blocks, say); NULL restores free.
void AfxSetModuleFree(void (*pfnFree)(void*));
[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowMemoryException();
[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowNotSupportedException();
[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowResourceException();
[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowFileException(int cause, LONG lOsError = -1,
                                                           LPCTSTR lpszFileName = NULL);
[[noreturn]] AFX_CORE_API void AFXAPI AfxThrowArchiveException(int cause,
                                                              LPCTSTR lpszArchiveName = NULL);

// ---------------------------------------------------------------------------
// CFile: a Win32 file handle.  Failures throw CFileException*.

class AFX_CORE_API CFile : public CObject
{
    DECLARE_DYNAMIC(CFile)
public:
    enum OpenFlags {
        modeRead        = 0x0000,
        modeWrite       = 0x0001,
        modeReadWrite   = 0x0002,
        shareCompat     = 0x0000,
        shareExclusive  = 0x0010,
        shareDenyWrite  = 0x0020,
        shareDenyRead   = 0x0030,
        shareDenyNone   = 0x0040,
        modeNoInherit   = 0x0080,
        modeCreate      = 0x1000,
        modeNoTruncate  = 0x2000,
        typeText        = 0x4000,
        typeBinary      = (int)0x8000
    };
    enum Attribute {
        normal = 0x00, readOnly = 0x01, hidden = 0x02, system = 0x04,
        volume = 0x08, directory = 0x10, archive = 0x20
    };
    enum SeekPosition { begin = 0x0, current = 0x1, end = 0x2 };
    // GetBufferPtr commands
    enum BufferCommand { bufferRead, bufferWrite, bufferCommit, bufferCheck };

    CFile();
    explicit CFile(HANDLE hFile);
    CFile(LPCTSTR lpszFileName, UINT nOpenFlags);   // throws on failure
    virtual ~CFile();

    HANDLE m_hFile;
    operator HANDLE() const { return m_hFile; }
    static const HANDLE hFileNull;

    virtual DWORD GetPosition() const;
    virtual CString GetFileName() const;
    virtual CString GetFileTitle() const;
    virtual CString GetFilePath() const;
    virtual void SetFilePath(LPCTSTR lpszNewName);

    virtual BOOL Open(LPCTSTR lpszFileName, UINT nOpenFlags,
                      CFileException* pError = NULL);

    static void PASCAL Rename(LPCTSTR lpszOldName, LPCTSTR lpszNewName);
    static void PASCAL Remove(LPCTSTR lpszFileName);

    DWORD SeekToEnd();
    void SeekToBegin();

    virtual CFile* Duplicate() const;
    virtual LONG Seek(LONG lOff, UINT nFrom);
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetLength() const;
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void LockRange(DWORD dwPos, DWORD dwCount);
    virtual void UnlockRange(DWORD dwPos, DWORD dwCount);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();

    // Direct buffer access for memory-backed files (0 when not supported).
    virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0,
                              void** ppBufStart = NULL, void** ppBufMax = NULL);

protected:
    BOOL m_bCloseOnDelete;
    CString m_strFileName;
};

// CMemFile: a growable file in memory.
class AFX_CORE_API CMemFile : public CFile
{
    DECLARE_DYNAMIC(CMemFile)
public:
    explicit CMemFile(UINT nGrowBytes = 1024);
    // Over a caller's buffer; with nGrowBytes 0 the file is the whole buffer
    // and cannot grow, otherwise it starts empty and may be reallocated.
    CMemFile(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    virtual ~CMemFile();

    void Attach(BYTE* lpBuffer, UINT nBufferSize, UINT nGrowBytes = 0);
    BYTE* Detach();   // the caller owns the returned block (free())

    virtual DWORD GetPosition() const;
    virtual LONG Seek(LONG lOff, UINT nFrom);
    virtual void SetLength(DWORD dwNewLen);
    virtual DWORD GetLength() const;
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);
    virtual void Abort();
    virtual void Flush();
    virtual void Close();
    virtual UINT GetBufferPtr(UINT nCommand, UINT nCount = 0,
                              void** ppBufStart = NULL, void** ppBufMax = NULL);
    virtual CFile* Duplicate() const;
    virtual void LockRange(DWORD dwPos, DWORD dwCount);
    virtual void UnlockRange(DWORD dwPos, DWORD dwCount);

protected:
    virtual BYTE* Alloc(DWORD nBytes);
    virtual BYTE* Realloc(BYTE* lpMem, DWORD nBytes);
    virtual BYTE* Memcpy(BYTE* lpMemTarget, const BYTE* lpMemSource, UINT nBytes);
    virtual void Free(BYTE* lpMem);
    virtual void GrowFile(DWORD dwNewLen);

    UINT m_nGrowBytes;
    DWORD m_nPosition;
    DWORD m_nBufferSize;
    DWORD m_nFileSize;
    BYTE* m_lpBuffer;
    BOOL m_bAutoDelete;
};

// ---------------------------------------------------------------------------
// Module state.  Every module (EXE or DLL) linking the framework has its own,
// provided by the static part; one chain of them is kept by QuireAfx.dll.

class CWinApp;

struct AFX_MODULE_STATE
{
    BOOL m_bDLL;                         // FALSE for the program's EXE
    CWinApp* m_pCurrentWinApp;           // the module's application object
    HINSTANCE m_hCurrentInstanceHandle;  // the module itself
    HINSTANCE m_hCurrentResourceHandle;  // where resources are looked up
    LPCTSTR m_lpszCurrentAppName;
    CRuntimeClass* m_pClassList;         // head; linked through m_pNextClass
    AFX_MODULE_STATE* m_pNextModule;     // process-wide chain (framework's)
};

// The calling module's own state (static part: each module has its own).
AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState();

// The state current on this thread; by default the program's EXE module state.
AFX_CORE_API AFX_MODULE_STATE* AFXAPI AfxGetModuleState();
// The program's EXE module state (the framework DLL's own when the EXE did
// not link the framework, e.g. a COM host).
AFX_CORE_API AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState();
// Makes pNewState current on this thread (NULL: back to the default) and
// returns the previously current one.
AFX_CORE_API AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState);

// First of the process-wide chain of module states (walk m_pNextModule under
// AfxLockGlobals(CRIT_RUNTIMECLASSLIST)).
AFX_CORE_API AFX_MODULE_STATE* AFXAPI AfxGetFirstModuleState();
// The framework DLL's own module state (its classes: CObject, CFile, ...).
AFX_CORE_API AFX_MODULE_STATE* AFXAPI AfxGetFrameworkModuleState();

// Used by the static part only.
AFX_CORE_API void AFXAPI AfxRegisterModuleState(AFX_MODULE_STATE* pState);
AFX_CORE_API void AFXAPI AfxUnregisterModuleState(AFX_MODULE_STATE* pState);

// Scope object: makes a module state current, restores the previous one.
class AFX_MAINTAIN_STATE2
{
public:
    explicit AFX_MAINTAIN_STATE2(AFX_MODULE_STATE* pNewState)
        : m_pPrevModuleState(AfxSetModuleState(pNewState)) {}
    ~AFX_MAINTAIN_STATE2() { AfxSetModuleState(m_pPrevModuleState); }
    AFX_MAINTAIN_STATE2(const AFX_MAINTAIN_STATE2&) = delete;
    AFX_MAINTAIN_STATE2& operator=(const AFX_MAINTAIN_STATE2&) = delete;
protected:
    AFX_MODULE_STATE* m_pPrevModuleState;
};
#define AFX_MANAGE_STATE(p) AFX_MAINTAIN_STATE2 _ctlState(p);

AFX_CORE_API HINSTANCE AFXAPI AfxGetInstanceHandle();
AFX_CORE_API HINSTANCE AFXAPI AfxGetResourceHandle();
AFX_CORE_API void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource);
AFX_CORE_API LPCTSTR AFXAPI AfxGetAppName();

// String resources through the framework's resource chain (the current
// resource handle, each extension module's resources, the framework's own).
// The module that holds string nID, NULL when none does.
AFX_CORE_API HINSTANCE AFXAPI AfxFindStringResourceHandle(UINT nID);
// Copies string nID (cut to nMaxBuf - 1 bytes, always terminated); its
// length, 0 when no module has it.
AFX_CORE_API int AFXAPI AfxLoadString(UINT nID, LPTSTR lpszBuf, UINT nMaxBuf = 256);

// Process-wide locks of the framework's shared lists.
enum {
    CRIT_RUNTIMECLASSLIST = 0,
    CRIT_DYNLINKLIST = 1,
    CRIT_REGCLASSLIST = 2,     // window classes registered by the framework
    CRIT_MAX = 8
};
AFX_CORE_API void AFXAPI AfxLockGlobals(int nLockType);
AFX_CORE_API void AFXAPI AfxUnlockGlobals(int nLockType);

#include "afxarchive.h"
#endif // QUIRE_AFX_H
