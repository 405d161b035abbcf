// OLE pieces of the framework layer: a CFile over an IStream.
#ifndef QUIRE_AFXOLE_H
#define QUIRE_AFXOLE_H

#include "afx.h"
#include <objbase.h>
#include <objidl.h>

// A framework file whose bytes live in a structured-storage stream.
// The object holds one reference to its stream: Attach takes over the
// caller's reference, Close and the destructor release it, Detach hands it
// back unreleased. Failures of the stream throw CFileException* (the cause
// mapped from the HRESULT, the HRESULT itself as the OS error).
class AFX_CORE_API COleStreamFile : public CFile
{
    DECLARE_DYNAMIC(COleStreamFile)
public:
    explicit COleStreamFile(LPSTREAM lpStream = NULL);
    virtual ~COleStreamFile();

    void Attach(LPSTREAM lpStream);
    LPSTREAM Detach();
    IStream* GetStream() const { return m_lpStream; }

    // Open or create a stream of a storage; nOpenFlags are CFile::OpenFlags,
    // which have the values of the STGM_ modes (exclusive sharing is
    // always added, since structured storage requires it for sub-elements).
    BOOL OpenStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                    DWORD nOpenFlags = modeReadWrite | shareExclusive,
                    CFileException* pError = NULL);
    BOOL CreateStream(LPSTORAGE lpStorage, LPCTSTR lpszStreamName,
                      DWORD nOpenFlags = modeReadWrite | shareExclusive | modeCreate,
                      CFileException* pError = NULL);

    virtual DWORD GetPosition() const;
    virtual CString GetFilePath() const;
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
    virtual CFile* Duplicate() const;

    // Throws the CFileException* that matches a failed stream call.
    [[noreturn]] static void PASCAL ThrowHResult(HRESULT hr, LPCTSTR lpszFileName = NULL);
    static int PASCAL HResultToCause(HRESULT hr);

protected:
    LPSTREAM m_lpStream;
};

#endif // QUIRE_AFXOLE_H
