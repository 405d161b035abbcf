// Archives: the framework's binary serialization over a CFile.
//
// Wire format (little-endian throughout, no padding):
//   BYTE 1, WORD 2, LONG/DWORD/int/unsigned 4, float 4, double 8 bytes.
//   CString: length as a BYTE below 0xFF, else 0xFF and a WORD below 0xFFFE,
//            else 0xFF, 0xFFFF and a DWORD; then the bytes.  A WORD 0xFFFE
//            after the first 0xFF marks UTF-16 text; its length (in the same
//            escalation) then counts UTF-16 units.
//   Count:   WORD below 0xFFFF, else 0xFFFF and a DWORD.
//   Object:  0 for NULL; the WORD index of an object already in this
//            archive; or a class record and then the object's Serialize.
//   Class:   0xFFFF, schema WORD, name length WORD, name bytes for a class
//            new to the archive; else 0x8000 | index.
//   Classes and objects share one index sequence starting at 1.  From index
//   0x7FFF on, a reference is 0x7FFF followed by a DWORD (objects: the
//   index, classes: 0x80000000 | index).
//
// Bad data (truncated, unknown class, wrong schema, bad index) throws
// CArchiveException*; the catcher deletes it.
#ifndef QUIRE_AFXARCHIVE_H
#define QUIRE_AFXARCHIVE_H

#include "afx.h"

struct _AfxArchiveMaps;   // index tables of the object protocol (internal)

class AFX_CORE_API CArchive
{
public:
    enum Mode { store = 0, load = 1, bNoFlushOnDelete = 2, bNoByteSwap = 4 };

    // Tags of the object protocol.
    enum {
        wNullTag = 0,
        wNewClassTag = 0xFFFF,
        wClassTag = 0x8000,
        wBigObjectTag = 0x7FFF
    };
    static constexpr DWORD dwBigClassTag = 0x80000000;
    static constexpr DWORD nMaxMapCount = 0x3FFFFFFE;
    // Objects loaded inside the Serialize of objects being loaded: deeper
    // data is refused before it can exhaust the stack.
    enum { nMaxLoadDepth = 1000 };

    // lpBuf: the caller's buffer of nBufSize bytes, else one is allocated.
    CArchive(CFile* pFile, UINT nMode, int nBufSize = 4096, void* lpBuf = NULL);
    // Closes the archive unless bNoFlushOnDelete was given or it was closed
    // or aborted; failures while doing so are swallowed, so call Close()
    // when a storing archive must report them.
    ~CArchive();

    CArchive(const CArchive&) = delete;
    CArchive& operator=(const CArchive&) = delete;

    BOOL IsLoading() const { return (m_nMode & load) != 0; }
    BOOL IsStoring() const { return (m_nMode & load) == 0; }
    BOOL IsByteSwapping() const { return FALSE; }
    BOOL IsBufferEmpty() const { return m_lpBufCur == m_lpBufMax; }
    CFile* GetFile() const { return m_pFile; }

    // Schema of the object being loaded (set by ReadObject for its Serialize).
    UINT GetObjectSchema();
    void SetObjectSchema(UINT nSchema) { m_nObjectSchema = nSchema; }

    // Raw bytes: Read returns what there was (fewer at the end, no error).
    UINT Read(void* lpBuf, UINT nMax);
    void Write(const void* lpBuf, UINT nMax);

    // Storing: writes the buffer to the file.  Loading: gives back the
    // bytes read ahead (seeks the file back when it can).
    void Flush();
    void Close();   // Flush, then detach from the file
    void Abort();   // detach without flushing (after a failure)

    // Object protocol.
    CObject* ReadObject(const CRuntimeClass* pClassRefRequested);
    void WriteObject(const CObject* pOb);
    // Reads a class record.  Returns NULL with *pObTag set when an object
    // reference stands there instead (only when pObTag is given).
    CRuntimeClass* ReadClass(const CRuntimeClass* pClassRefRequested = NULL,
                             UINT* pSchema = NULL, DWORD* pObTag = NULL);
    void WriteClass(const CRuntimeClass* pClassRef);
    // Enters an object made outside ReadObject into the index sequence.
    void MapObject(const CObject* pOb);

    DWORD ReadCount();
    void WriteCount(DWORD dwCount);

    CArchive& operator<<(BYTE by);
    CArchive& operator<<(WORD w);
    CArchive& operator<<(LONG l);
    CArchive& operator<<(DWORD dw);
    CArchive& operator<<(int i) { return *this << (LONG)i; }
    CArchive& operator<<(unsigned u) { return *this << (DWORD)u; }
    CArchive& operator<<(short w) { return *this << (WORD)w; }
    CArchive& operator<<(char ch) { return *this << (BYTE)ch; }
    CArchive& operator<<(float f);
    CArchive& operator<<(double d);

    CArchive& operator>>(BYTE& by);
    CArchive& operator>>(WORD& w);
    CArchive& operator>>(LONG& l);
    CArchive& operator>>(DWORD& dw);
    CArchive& operator>>(int& i) { LONG l; *this >> l; i = (int)l; return *this; }
    CArchive& operator>>(unsigned& u) { DWORD d; *this >> d; u = (unsigned)d; return *this; }
    CArchive& operator>>(short& w) { WORD v; *this >> v; w = (short)v; return *this; }
    CArchive& operator>>(char& ch) { BYTE v; *this >> v; ch = (char)v; return *this; }
    CArchive& operator>>(float& f);
    CArchive& operator>>(double& d);

protected:
    void FillBuffer(UINT nBytesNeeded);   // throws endOfFile when short
    void ReadExact(void* lpBuf, UINT nCount);
    void CheckCount();
    void CheckLoading();
    void CheckStoring();
    [[noreturn]] void Fail(int cause);
    CRuntimeClass* LoadClassRecord(UINT* pSchema);
    void StoreClassRecord(const CRuntimeClass* pClassRef);

    UINT m_nMode;
    CFile* m_pFile;
    CString m_strFileName;
    UINT m_nObjectSchema;
    int m_nBufSize;
    BOOL m_bUserBuf;
    BYTE* m_lpBufStart;
    BYTE* m_lpBufCur;
    BYTE* m_lpBufMax;
    DWORD m_nMapCount;          // next index of the object protocol
    int m_nLoadDepth;           // ReadObject calls under way
    _AfxArchiveMaps* m_pMaps;   // created on first use
};

AFX_CORE_API CArchive& AFXAPI operator<<(CArchive& ar, const CObject* pOb);
AFX_CORE_API CArchive& AFXAPI operator>>(CArchive& ar, CObject*& pOb);
AFX_CORE_API CArchive& AFXAPI operator>>(CArchive& ar, const CObject*& pOb);
AFX_CORE_API CArchive& AFXAPI operator<<(CArchive& ar, const CString& string);
AFX_CORE_API CArchive& AFXAPI operator>>(CArchive& ar, CString& string);

#endif // QUIRE_AFXARCHIVE_H
