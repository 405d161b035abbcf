// gzip members over a framework file or a structured-storage stream.
#include "CompressFile.h"

#include <stdlib.h>
#include <string.h>

// Reads and writes gzip data through another CFile. zlib handles raw deflate data only, while the
// code here writes and parses the gzip header and trailer itself. Attach takes an inner file or
// stream, and SetModes fixes one direction, starts the coder and writes or checks the header. Read
// and Write then pass data through the one z_stream and keep a CRC of the uncompressed bytes.
// Detach must end a written member, since it drains the coder and adds the trailer. Once m_nStatus
// leaves StatusOk, reads deliver nothing and writes are ignored.
IMPLEMENT_DYNAMIC(CCompressFile, CFile)

namespace
{
// GetByte returns data bytes as 0 to 255, so -1 cannot be mistaken for one.
const int kEndOfData = -1;
// Bytes kept free in front of the input data so that up to two header bytes
// can be given back even when a refill came between them.
const int kPushBack = 2;
// The flags byte is 0, so no optional fields follow and the deflate data starts right after these
// ten bytes.
const Byte kHeader[10] = { 0x1F, 0x8B, Z_DEFLATED, 0, 0, 0, 0, 0, 0, 0x0B };
}

CCompressFile::CCompressFile()
{
    m_pInBuf = NULL;
    m_pOutBuf = NULL;
    m_bCoderStarted = FALSE;
    m_pFile = NULL;
    Setup();
}

CCompressFile::CCompressFile(IStream* pStream, UINT nMode, int nLevel)
{
    m_pInBuf = NULL;
    m_pOutBuf = NULL;
    m_bCoderStarted = FALSE;
    m_pFile = NULL;
    // Must run before Attach, which begins with Detach: that call tests the flags and frees the
    // buffers, so they need defined values.
    Setup();
    Attach(pStream, nMode, nLevel);
}

CCompressFile::CCompressFile(CFile* pFile, UINT nMode, int nLevel)
{
    m_pInBuf = NULL;
    m_pOutBuf = NULL;
    m_bCoderStarted = FALSE;
    m_pFile = NULL;
    Setup();
    Attach(pFile, nMode, nLevel);
}

CCompressFile::~CCompressFile()
{
    // A destructor must not throw: a failure of the inner file while the
    // member is finished is lost here. Callers that need to know detach
    // explicitly first.
    try
    {
        Detach();
    }
    catch (CException* e)
    {
        e->Delete();
    }
}

// Frees nothing and overwrites every pointer, so whatever the object held must be released first.
// It also clears m_nReadLimit, so a limit set before Attach does not survive it.
void CCompressFile::Setup()
{
    memset(&m_stream, 0, sizeof(m_stream));
    m_pFile = NULL;
    m_nStatus = StatusOk;
    m_bEndOfInput = FALSE;
    m_pInBuf = NULL;
    m_pOutBuf = NULL;
    m_crc = crc32(0L, Z_NULL, 0);
    m_bTransparent = FALSE;
    m_nMode = ModeRead;
    m_bOwnsWrapper = FALSE;
    m_bCoderStarted = FALSE;
    m_bMemberDone = FALSE;
    m_nReadLimit = 0;
}

void CCompressFile::SetFilePath(LPCTSTR lpszNewName)
{
    m_strFileName = lpszNewName;
}

void CCompressFile::Attach(CFile* pFile, UINT nMode, int nLevel)
{
    // Finishes any member still being written to the previous file. If that throws, the new file
    // is not attached.
    Detach();
    Setup();
    if (pFile == NULL)
    {
        m_nStatus = StatusNoFile;
        return;
    }
    TakeFile(pFile, nMode, nLevel);
}

void CCompressFile::Attach(IStream* pStream, UINT nMode, int nLevel)
{
    Detach();
    Setup();
    if (pStream == NULL)
    {
        m_nStatus = StatusNoFile;
        return;
    }
    // The wrapper holds a reference of its own, so the caller's reference
    // stays the caller's whichever way the wrapper goes.
    pStream->AddRef();
    COleStreamFile* pWrapper = new COleStreamFile(pStream);
    // Set after Setup, which clears it. The flag makes Detach, or TakeFile on failure, delete the
    // wrapper; a CFile handed in by the caller is never deleted.
    m_bOwnsWrapper = TRUE;
    TakeFile(pWrapper, nMode, nLevel);
}

// A bad mode or a failed coder start is only recorded in m_nStatus, and the file stays attached
// until Detach. Exceptions from the inner file are cleaned up here, because a throwing constructor
// gets no destructor call.
void CCompressFile::TakeFile(CFile* pFile, UINT nMode, int nLevel)
{
    m_pFile = pFile;
    try
    {
        m_nStatus = SetModes(nMode, nLevel);
    }
    catch (CException*)
    {
        // The inner file failed while the header was written or read: drop
        // everything made here and let the caller see the exception.
        if (m_bCoderStarted)
        {
            if (m_nMode == ModeWrite)
                deflateEnd(&m_stream);
            else
                inflateEnd(&m_stream);
        }
        free(m_pInBuf);
        free(m_pOutBuf);
        if (m_bOwnsWrapper)
            delete m_pFile;
        // Clears the freed pointers so that a later Detach does not release them again.
        Setup();
        throw;
    }
}

// nLevel selects strategy as well as level: 0 is zlib's default, 1 filtered, 2 Huffman only, and 3
// to 12 map to levels 0 to 9, so 9 gives level 6.
int CCompressFile::SetModes(UINT nMode, int nLevel)
{
    if (nMode == 0 || nLevel < 0 || nLevel > 12)
        return StatusBadMode;

    if (nMode == ModeWrite)
    {
        int level = Z_DEFAULT_COMPRESSION;
        int strategy = Z_DEFAULT_STRATEGY;
        if (nLevel == 1)
            strategy = Z_FILTERED;
        else if (nLevel == 2)
            strategy = Z_HUFFMAN_ONLY;
        else if (nLevel >= 3)
            level = nLevel - 3;
        m_nMode = ModeWrite;
        m_pOutBuf = (Byte*)malloc(BufferSize);
        if (m_pOutBuf == NULL)
            return StatusNoCoder;
        // Negative window bits select raw deflate, without zlib's own header and trailer. The gzip
        // framing around it comes from kHeader and Detach.
        if (deflateInit2(&m_stream, level, Z_DEFLATED, -MAX_WBITS, 8, strategy) != Z_OK)
            return StatusNoCoder;
        m_bCoderStarted = TRUE;
        m_stream.next_out = m_pOutBuf;
        m_stream.avail_out = BufferSize;
        m_pFile->Write(kHeader, sizeof(kHeader));
        return StatusOk;
    }

    m_nMode = nMode;
    m_pInBuf = (Byte*)malloc(BufferSize + kPushBack);
    if (m_pInBuf == NULL)
        return StatusNoCoder;
    // Input starts behind the push-back gap, with avail_in at 0 so that the first GetByte fills
    // the buffer.
    m_stream.next_in = m_pInBuf + kPushBack;
    m_stream.avail_in = 0;
    if (inflateInit2(&m_stream, -MAX_WBITS) != Z_OK)
        return StatusNoCoder;
    m_bCoderStarted = TRUE;
    m_stream.avail_out = BufferSize;
    CheckHeader();
    return m_nStatus;
}

// Shares next_in and avail_in with inflate, so header and trailer bytes are taken exactly where
// the decoder stopped. The end of input is sticky: once a refill brings nothing, the file is not
// asked again.
int CCompressFile::GetByte()
{
    if (m_bEndOfInput)
        return kEndOfData;
    if (m_stream.avail_in == 0)
    {
        m_stream.next_in = m_pInBuf + kPushBack;
        m_stream.avail_in = m_pFile->Read(m_pInBuf + kPushBack, BufferSize);
        if (m_stream.avail_in == 0)
        {
            m_bEndOfInput = TRUE;
            return kEndOfData;
        }
    }
    m_stream.avail_in--;
    return *m_stream.next_in++;
}

// Low byte first: 78 56 34 12 reads as 0x12345678. Running out of data sets StatusBadData, so
// callers check the status, not the value.
uLong CCompressFile::GetLong()
{
    uLong x = 0;
    for (int i = 0; i < 4; i++)
    {
        int c = GetByte();
        if (c == kEndOfData)
        {
            m_nStatus = StatusBadData;
            return x;
        }
        x |= (uLong)c << (8 * i);
    }
    return x;
}

void CCompressFile::PutLong(uLong value)
{
    for (int i = 0; i < 4; i++)
    {
        Byte b = (Byte)(value & 0xFF);
        m_pFile->Write(&b, 1);
        value >>= 8;
    }
}

// Runs at the start and again after each member. No bytes left gives StatusEnd, other data
// switches to transparent reading, and a gzip header is skipped up to the deflate data.
void CCompressFile::CheckHeader()
{
    static const int magic[2] = { 0x1F, 0x8B };
    int taken[2];
    for (int len = 0; len < 2; len++)
    {
        int c = GetByte();
        if (c != magic[len])
        {
            // Not gzip: give the bytes back and read the data as it stands.
            BOOL gaveBack = FALSE;
            // Bytes go back in reverse order. If 0x1F ended one buffer and a refill brought 0x41,
            // the 0x41 returns to offset 2 and the 0x1F goes into the gap at offset 1.
            if (c != kEndOfData)
            {
                *--m_stream.next_in = (Byte)c;
                m_stream.avail_in++;
                gaveBack = TRUE;
            }
            if (len != 0)
            {
                *--m_stream.next_in = (Byte)taken[0];
                m_stream.avail_in++;
                gaveBack = TRUE;
            }
            if (gaveBack)
            {
                m_bTransparent = TRUE;
                // A file holding the single byte 0x1F hits the end while the second byte is
                // sought; the flag is cleared so that the returned byte is still delivered.
                m_bEndOfInput = FALSE;
            }
            m_nStatus = m_stream.avail_in != 0 ? StatusOk : StatusEnd;
            return;
        }
        taken[len] = c;
    }

    int method = GetByte();
    int flags = GetByte();
    if (method != Z_DEFLATED || flags == kEndOfData || (flags & 0xE0) != 0)
    {
        m_nStatus = StatusBadData;
        return;
    }
    // Skips the time stamp, extra flags and system byte. The optional fields below must be skipped
    // in this fixed order, as each begins where the previous one ends.
    for (int i = 0; i < 6; i++)
        GetByte();
    if (flags & 0x04)
    {
        int lo = GetByte();
        int hi = GetByte();
        if (lo != kEndOfData && hi != kEndOfData)
        {
            // The length is low byte first: 05 then 01 means 261 bytes to skip.
            unsigned len = (unsigned)lo | ((unsigned)hi << 8);
            while (len-- != 0 && GetByte() != kEndOfData)
                ;
        }
    }
    if (flags & 0x08)
    {
        int c;
        while ((c = GetByte()) != 0 && c != kEndOfData)
            ;
    }
    if (flags & 0x10)
    {
        int c;
        while ((c = GetByte()) != 0 && c != kEndOfData)
            ;
    }
    if (flags & 0x02)
    {
        GetByte();
        GetByte();
    }
    // One test covers all the skips above, since the end flag stays set once any of them ran out
    // of data.
    m_nStatus = m_bEndOfInput ? StatusBadData : StatusOk;
}

UINT CCompressFile::Read(void* lpBuf, UINT nCount)
{
    if (m_nReadLimit == 0)
        return ReadMore(lpBuf, nCount);
    // One byte past the limit tells a stream that is too long from one that
    // ends exactly there.
    uLong room = m_stream.total_out < m_nReadLimit ? m_nReadLimit - m_stream.total_out : 0;
    // With a limit of 100 and 90 bytes delivered, a request for 50 becomes 11. If all 11 arrive,
    // the total is 101, the status becomes StatusTooLong and the caller gets 10.
    if (nCount > room + 1)
        nCount = (UINT)(room + 1);
    UINT got = ReadMore(lpBuf, nCount);
    if (m_stream.total_out > m_nReadLimit)
    {
        m_nStatus = StatusTooLong;
        got -= (UINT)(m_stream.total_out - m_nReadLimit) < got
                   ? (UINT)(m_stream.total_out - m_nReadLimit) : got;
    }
    return got;
}

UINT CCompressFile::ReadMore(void* lpBuf, UINT nCount)
{
    if (m_nMode != ModeRead || m_pFile == NULL || m_nStatus != StatusOk || nCount == 0)
        return 0;

    Byte* start = (Byte*)lpBuf;
    m_stream.next_out = start;
    m_stream.avail_out = nCount;

    while (m_stream.avail_out != 0)
    {
        if (m_bTransparent)
        {
            // Bytes already buffered by the header check go out first; the rest is read straight
            // into the caller's buffer. No checksum applies, and a short count is returned as it
            // is.
            uInt n = m_stream.avail_in < m_stream.avail_out ? m_stream.avail_in
                                                           : m_stream.avail_out;
            if (n > 0)
            {
                memcpy(m_stream.next_out, m_stream.next_in, n);
                m_stream.next_out += n;
                m_stream.next_in += n;
                m_stream.avail_out -= n;
                m_stream.avail_in -= n;
            }
            if (m_stream.avail_out > 0 && !m_bEndOfInput)
            {
                UINT got = m_pFile->Read(m_stream.next_out, m_stream.avail_out);
                m_stream.next_out += got;
                m_stream.avail_out -= got;
            }
            UINT delivered = nCount - m_stream.avail_out;
            m_stream.total_in += delivered;
            m_stream.total_out += delivered;
            if (delivered == 0)
            {
                m_bEndOfInput = TRUE;
                m_nStatus = StatusEnd;
            }
            return delivered;
        }

        if (m_stream.avail_in == 0 && !m_bEndOfInput)
        {
            m_stream.next_in = m_pInBuf + kPushBack;
            m_stream.avail_in = m_pFile->Read(m_pInBuf + kPushBack, BufferSize);
            if (m_stream.avail_in == 0)
                m_bEndOfInput = TRUE;
        }

        int err = inflate(&m_stream, Z_NO_FLUSH);

        if (err == Z_STREAM_END)
        {
            // Closes the checksum over this member's output only. Moving start keeps these bytes
            // out of the next member's CRC when one call spans both.
            m_crc = crc32(m_crc, start, (uInt)(m_stream.next_out - start));
            start = m_stream.next_out;
            uLong stored = GetLong();
            if (m_nStatus == StatusOk && stored != m_crc)
                m_nStatus = StatusBadData;
            if (m_nStatus == StatusOk)
            {
                GetLong();   // the member's length: not compared
                if (m_nStatus == StatusOk)
                    CheckHeader();
                if (m_nStatus == StatusOk)
                {
                    // inflateReset zeroes the totals, but the limit in Read counts output across
                    // all members, so they are carried over.
                    uLong totalIn = m_stream.total_in;
                    uLong totalOut = m_stream.total_out;
                    inflateReset(&m_stream);
                    m_stream.total_in = totalIn;
                    m_stream.total_out = totalOut;
                    m_crc = crc32(0L, Z_NULL, 0);
                }
            }
        }
        else if (err != Z_OK && err != Z_BUF_ERROR)
        {
            // Damaged deflate data (or the decoder failed): stop with the
            // decoder's own code.
            m_nStatus = err;
        }
        else if (m_bEndOfInput && m_stream.avail_in == 0 && m_stream.avail_out != 0)
        {
            // The data ended inside a member: it was cut short.
            m_nStatus = StatusBadData;
        }

        if (m_nStatus != StatusOk || (m_bEndOfInput && m_stream.avail_in == 0))
            break;
    }

    // Adds the output since start, so the CRC carries on across calls when a member is read in
    // pieces.
    m_crc = crc32(m_crc, start, (uInt)(m_stream.next_out - start));
    return nCount - m_stream.avail_out;
}

void CCompressFile::Write(const void* lpBuf, UINT nCount)
{
    if (m_nMode != ModeWrite || m_pFile == NULL)
    {
        m_nStatus = StatusNoFile;
        return;
    }
    if (m_nStatus != StatusOk || nCount == 0)
        return;
    if (m_bTransparent)
    {
        m_pFile->Write(lpBuf, nCount);
        return;
    }

    m_stream.next_in = (Bytef*)lpBuf;
    m_stream.avail_in = nCount;
    while (m_stream.avail_in != 0)
    {
        // The output buffer is written only when full. Compressed bytes may therefore stay in it
        // after Write returns, until a later Write or DoFlush drains it.
        if (m_stream.avail_out == 0)
        {
            m_stream.next_out = m_pOutBuf;
            m_pFile->Write(m_pOutBuf, BufferSize);
            m_stream.avail_out = BufferSize;
        }
        int err = deflate(&m_stream, Z_NO_FLUSH);
        if (err != Z_OK)
        {
            m_nStatus = err;
            break;
        }
    }
    // The trailer's CRC covers the uncompressed data, hence the caller's buffer and not the
    // output.
    m_crc = crc32(m_crc, (const Bytef*)lpBuf, nCount);
}

// Alternates between emptying the output buffer and calling deflate. The exit test sits after the
// write, so the last piece deflate produced is also written.
int CCompressFile::DoFlush(int nFlush)
{
    if (m_nMode != ModeWrite || m_pFile == NULL)
        return StatusNoFile;

    BOOL done = FALSE;
    int err = Z_OK;
    for (;;)
    {
        uInt len = BufferSize - m_stream.avail_out;
        if (len != 0)
        {
            m_pFile->Write(m_pOutBuf, len);
            m_stream.next_out = m_pOutBuf;
            m_stream.avail_out = BufferSize;
        }
        if (done)
            break;
        err = deflate(&m_stream, nFlush);
        // Flushing again with nothing pending makes deflate report Z_BUF_ERROR; with nothing
        // drained either, that counts as success.
        if (err == Z_BUF_ERROR && len == 0)
            err = Z_OK;
        // Room left in the buffer shows that deflate has no more output waiting; a full buffer
        // calls for another round.
        done = (m_stream.avail_out != 0 || err == Z_STREAM_END);
        if (err != Z_OK && err != Z_STREAM_END)
            break;
    }
    return err == Z_STREAM_END ? StatusOk : err;
}

// Returns the caller's file, still open, or NULL if none was attached or the file was the internal
// stream wrapper. A repeated call changes nothing and keeps the status.
CFile* CCompressFile::Detach()
{
    CFile* pResult = m_pFile;
    int status = m_nStatus;
    CException* pPending = NULL;

    // After an earlier error no trailer is written, so a failed member does not end like a
    // complete one.
    if (m_pFile != NULL && m_nMode == ModeWrite && m_bCoderStarted && status == StatusOk)
    {
        try
        {
            int err = DoFlush(Z_FINISH);
            if (err == StatusOk)
            {
                // The CRC comes before the length, the order in which ReadMore takes them.
                PutLong(m_crc);
                PutLong(m_stream.total_in);
            }
            else
                status = err;
        }
        catch (CException* e)
        {
            // Held back until the coder, buffers and wrapper are released, then thrown again at
            // the end.
            pPending = e;
            status = StatusNoFile;
        }
    }

    if (m_bCoderStarted)
    {
        if (m_nMode == ModeWrite)
            deflateEnd(&m_stream);
        else
            inflateEnd(&m_stream);
    }
    free(m_pInBuf);
    free(m_pOutBuf);
    if (m_bOwnsWrapper)
    {
        delete m_pFile;
        pResult = NULL;
    }
    Setup();
    // The outcome of the member stays readable until the next Attach.
    m_nStatus = status;
    if (pPending != NULL)
        throw pPending;
    return pResult;
}

// When writing, this is the compressed size so far, without header and trailer. When reading, it
// is the inner file's last four bytes, where gzip stores the uncompressed length of the final
// member: 00 01 00 00 gives 256.
DWORD CCompressFile::GetLength() const
{
    if (m_pFile == NULL)
        return 0;
    if (m_nMode == ModeWrite)
        return m_stream.total_out;

    DWORD pos = m_pFile->GetPosition();
    DWORD len = m_pFile->GetLength();
    if (len < 4)
        return 0;
    m_pFile->Seek((LONG)(len - 4), CFile::begin);
    Byte b[4];
    UINT got = m_pFile->Read(b, 4);
    // Returns to the old position, because the next refill must continue right after the data
    // already buffered.
    m_pFile->Seek((LONG)pos, CFile::begin);
    if (got != 4)
        return 0;
    return (DWORD)b[0] | ((DWORD)b[1] << 8) | ((DWORD)b[2] << 16) | ((DWORD)b[3] << 24);
}
