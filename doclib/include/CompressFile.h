// CCompressFile: a framework file that writes or reads gzip members
// (RFC 1952) through another file object or a structured-storage stream.
// Compression is zlib's raw deflate/inflate; the gzip framing is our own.
#pragma once

#include <afx.h>
#include <afxole.h>
#include <zlib.h>

#include "QuireDExport.h"

class QUIRED_API CCompressFile : public CFile
{
    DECLARE_DYNAMIC(CCompressFile)

public:
    enum { BufferSize = 16384 };
    // Open modes (framework file-open flags).
    enum { ModeWrite = 0x9001, ModeRead = 0x8000 };
    // Status codes beside zlib's own.
    enum
    {
        StatusOk = 0,
        StatusEnd = 1,           // end of the data reached
        StatusBadMode = -1,      // bad mode or level code
        StatusNoFile = -2,       // wrong direction or no inner file
        StatusBadData = -3,      // bad header, checksum, trailer, or cut short
        StatusNoCoder = -4,      // compressor or decompressor did not start
        StatusTooLong = -5       // reading: more than the read limit inflated
    };

    CCompressFile();
    CCompressFile(IStream* pStream, UINT nMode, int nLevel);
    CCompressFile(CFile* pFile, UINT nMode, int nLevel);
    virtual ~CCompressFile();

    void Attach(CFile* pFile, UINT nMode, int nLevel);
    void Attach(IStream* pStream, UINT nMode, int nLevel);
    // Finishes a member being written (data, CRC-32, length) and resets.
    // Returns the inner file, or NULL when it was a wrapper made here.
    CFile* Detach();

    virtual void SetFilePath(LPCTSTR lpszNewName);
    virtual DWORD GetLength() const;
    virtual UINT Read(void* lpBuf, UINT nCount);
    virtual void Write(const void* lpBuf, UINT nCount);

    BOOL OpenStream(LPSTORAGE, LPCTSTR, DWORD, CFileException*) { return FALSE; }
    BOOL CreateStream(LPSTORAGE, LPCTSTR, DWORD, CFileException*) { return FALSE; }
    BOOL OpenFile(LPCTSTR, UINT, CFileException*) { return FALSE; }

    // 0 while all is well, 1 at the end of the data, negative after a
    // failure (codes above or zlib's).
    int GetStatus() const { return m_nStatus; }
    // TRUE when reading or writing stopped on an error (not at the end).
    BOOL Failed() const { return m_nStatus != StatusOk && m_nStatus != StatusEnd; }
    BOOL IsTransparent() const { return m_bTransparent; }
    // Reading: at most this many bytes are delivered; data that goes on
    // beyond them stops reading with StatusTooLong. 0 (the default after
    // every Attach) sets no limit.
    void SetReadLimit(uLong bytes) { m_nReadLimit = bytes; }

protected:
    void Setup();
    int SetModes(UINT nMode, int nLevel);
    void CheckHeader();
    int GetByte();
    uLong GetLong();
    void PutLong(uLong value);
    int DoFlush(int nFlush);
    void TakeFile(CFile* pFile, UINT nMode, int nLevel);
    UINT ReadMore(void* lpBuf, UINT nCount);

    CFile* m_pFile;
    z_stream m_stream;
    int m_nStatus;
    int m_bEndOfInput;
    Byte* m_pInBuf;
    Byte* m_pOutBuf;
    uLong m_crc;
    int m_bTransparent;
    UINT m_nMode;
    int m_bOwnsWrapper;
    int m_bCoderStarted;
    int m_bMemberDone;   // reading: inflate reached the end of a member
    uLong m_nReadLimit;  // reading: 0 or the most bytes delivered
};
