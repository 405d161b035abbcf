// gzip members written and read through CCompressFile.
#include <CompressFile.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

std::string Contents(CMemFile& file)
{
    // The length fixes the string's size before the rewind, and the string may hold zero bytes. An
    // empty file is returned without a read.
    std::string out(file.GetLength(), '\0');
    file.SeekToBegin();
    if (!out.empty())
        file.Read(&out[0], (UINT)out.size());
    return out;
}

// The seed is fixed, so equal sizes give equal data and a shorter pattern is the beginning of a
// longer one. Blocks of 4096 bytes alternate, starting with the letters a to w repeated; anything
// up to 4096 bytes is therefore letters only.
std::string Pattern(size_t n)
{
    std::string s(n, '\0');
    unsigned x = 12345;
    for (size_t i = 0; i < n; i++)
    {
        x = x * 1103515245u + 12345u;
        // Half compressible text, half noise.
        s[i] = (i / 4096) % 2 ? (char)(x >> 24) : (char)('a' + (i % 23));
    }
    return s;
}

std::string Compress(const std::string& data, int level = 12)
{
    CMemFile out;
    {
        CCompressFile z(&out, CCompressFile::ModeWrite, level);
        EXPECT_EQ(0, z.GetStatus());
        if (!data.empty())
            z.Write(data.data(), (UINT)data.size());
        // Detach writes out what is still pending along with the trailer, and hands back the inner
        // file. It must come before Contents, or the member would be incomplete.
        EXPECT_EQ(&out, z.Detach());
        EXPECT_EQ(0, z.GetStatus());
    }
    return Contents(out);
}

// Reads everything, in pieces of `piece` bytes; the status at the end.
std::string Decompress(const std::string& gz, int* status = NULL, UINT piece = 1000)
{
    CMemFile in;
    if (!gz.empty())
        in.Write(gz.data(), (UINT)gz.size());
    in.SeekToBegin();
    CCompressFile z(&in, CCompressFile::ModeRead, 0);
    std::string out;
    std::vector<char> buf(piece);
    // The limit keeps a reader that never returns 0 from hanging the test. The longest run here,
    // 70000 bytes in pieces of 3, needs about 23300 reads.
    for (int guard = 0; guard < 100000; guard++)
    {
        UINT n = z.Read(buf.data(), piece);
        // A read of 0 bytes means the end of the data or a failure alike. Only the status tells
        // them apart, so callers that care pass a pointer for it.
        if (n == 0)
            break;
        out.append(buf.data(), n);
    }
    if (status)
        *status = z.GetStatus();
    return out;
}

TEST(CompressFile, EmptyMemberIsHeaderEmptyBlockAndZeroTrailer)
{
    std::string gz = Compress("");
    const unsigned char header[10] = { 0x1F, 0x8B, 8, 0, 0, 0, 0, 0, 0, 0x0B };
    ASSERT_EQ(20u, gz.size());   // header, raw deflate of nothing (2 bytes), trailer
    EXPECT_EQ(std::string((const char*)header, 10), gz.substr(0, 10));
    // These two bytes are a final deflate block with fixed codes that holds nothing but its end
    // marker.
    EXPECT_EQ(std::string("\x03\x00", 2), gz.substr(10, 2));
    // The CRC-32 of no data and its length are both 0, which makes all eight trailer bytes zero.
    EXPECT_EQ(std::string(8, '\0'), gz.substr(12));
}

TEST(CompressFile, RoundTripsAcrossBufferSizesAndLevels)
{
    struct Case { size_t size; int level; UINT piece; };
    // The sizes 16383, 16384 and 16385 straddle a power of two where a buffer may just fill up,
    // and the pieces range from one byte to more than the data left.
    const Case cases[] = {
        { 1, 12, 1 }, { 100, 0, 7 }, { 16383, 3, 16384 }, { 16384, 12, 100 },
        { 16385, 1, 5000 }, { 200000, 12, 65536 }, { 70000, 2, 3 },
    };
    for (const Case& c : cases)
    {
        std::string data = Pattern(c.size);
        std::string gz = Compress(data, c.level);
        // The starting value is no expected status, so the check below fails if Decompress does
        // not set it.
        int status = 99;
        EXPECT_EQ(data, Decompress(gz, &status, c.piece)) << c.size << " " << c.level;
        EXPECT_EQ(CCompressFile::StatusEnd, status);
        // The trailer: CRC-32, then the length.
        DWORD len = 0;
        // The last four bytes hold the uncompressed length, low byte first, which matches the
        // memory layout of a DWORD on Windows.
        memcpy(&len, gz.data() + gz.size() - 4, 4);
        EXPECT_EQ(c.size, len);
    }
}

TEST(CompressFile, DataThatIsNotGzipReadsUnchanged)
{
    // Several inputs are near misses of the signature 1F 8B: its first byte alone, a wrong second
    // byte, and the two swapped. The bytes examined for the signature must still reach the caller.
    const std::string cases[] = { "hello", std::string("\x1F", 1), std::string("\x1F\x41zz", 4),
                                  std::string("\x8B\x1F", 2), std::string(20000, 'q') };
    for (const std::string& data : cases)
    {
        int status = 0;
        EXPECT_EQ(data, Decompress(data, &status, 333)) << data.size();
        // Failure statuses are negative. The exact value is left open here, while the empty file
        // below must report the end.
        EXPECT_FALSE(status < 0);
    }
    int status = 0;
    EXPECT_EQ("", Decompress("", &status));
    EXPECT_EQ(CCompressFile::StatusEnd, status);
}

TEST(CompressFile, ConcatenatedMembersReadAsOne)
{
    std::string a = Pattern(30000), b = "second member";
    int status = 0;
    // The reader has to carry on after each trailer and start afresh on the next header. The
    // result is 30000 + 13 + 30000 bytes, and the end status may only come after the third member.
    EXPECT_EQ(a + b + a, Decompress(Compress(a) + Compress(b) + Compress(a), &status, 4096));
    EXPECT_EQ(CCompressFile::StatusEnd, status);
}

TEST(CompressFile, OptionalHeaderFieldsAreSkipped)
{
    std::string data = "with name, comment, extra and header crc";
    std::string gz = Compress(data);
    std::string header = gz.substr(0, 10);
    // The bits announce an extra field, a name, a comment and a header checksum, and the fields
    // must follow in that order. The extra field starts with its length, 3 in two bytes; name and
    // comment end at a zero byte.
    header[3] = 0x04 | 0x08 | 0x10 | 0x02;
    std::string fields = std::string("\x03\x00xyz", 5) + std::string("name.txt\0", 9)
                       + std::string("a comment\0", 10) + std::string("\xAA\xBB", 2);
    // AA BB was not computed from the header, so this passes only if the header checksum is
    // skipped without being compared.
    EXPECT_EQ(data, Decompress(header + fields + gz.substr(10)));
}

TEST(CompressFile, DamagedMembersFail)
{
    std::string data = Pattern(50000);
    std::string gz = Compress(data);

    std::string badCrc = gz;
    // The trailer is eight bytes long, so this is the first byte of the CRC. The exclusive-or with
    // a nonzero value is certain to change it.
    badCrc[badCrc.size() - 8] ^= 0x55;
    int status = 0;
    // Everything decoded up to the trailer arrives, then nothing more.
    EXPECT_EQ(data, Decompress(badCrc, &status, 100000));
    EXPECT_EQ(CCompressFile::StatusBadData, status);

    std::string badMethod = gz;
    // Byte 2 is the compression method, and 8, deflate, is the one gzip defines.
    badMethod[2] = 7;
    EXPECT_EQ("", Decompress(badMethod, &status));
    EXPECT_EQ(CCompressFile::StatusBadData, status);

    std::string badFlags = gz;
    // 0x20 is a reserved flag bit. A reader can't know what field it would announce, so it has to
    // refuse the member before decoding anything.
    badFlags[3] = (char)0x20;
    EXPECT_EQ("", Decompress(badFlags, &status));
    EXPECT_EQ(CCompressFile::StatusBadData, status);

    // The header stays intact and the damage begins with the deflate data. There the first bits,
    // all ones, ask for a block type that does not exist.
    std::string garbage = gz;
    for (size_t i = 10; i < 60; i++)
        garbage[i] = (char)0xFF;
    Decompress(garbage, &status);
    EXPECT_LT(status, 0);

    // Cut anywhere: in the header, the data or the trailer.
    const size_t cuts[] = { 2, 5, 11, gz.size() / 2, gz.size() - 9, gz.size() - 5, gz.size() - 1 };
    // With an eight-byte trailer, a cut at size - 9 loses the last byte of deflate data, size - 5
    // falls inside the CRC and size - 1 inside the length.
    for (size_t cut : cuts)
    {
        std::string out = Decompress(gz.substr(0, cut), &status);
        EXPECT_EQ(CCompressFile::StatusBadData, status) << cut;
        // How much arrives before the failure is left open, but whatever does must be a correct
        // beginning of the data.
        EXPECT_EQ(data.substr(0, out.size()), out) << cut;
    }
}

TEST(CompressFile, LengthOfAStreamBeingReadComesFromTheTrailer)
{
    std::string data = Pattern(40000);
    std::string gz = Compress("first") + Compress(data);
    CMemFile in;
    in.Write(gz.data(), (UINT)gz.size());
    in.SeekToBegin();
    CCompressFile z(&in, CCompressFile::ModeRead, 0);
    char buf[3];
    ASSERT_EQ(3u, z.Read(buf, 3));
    // The answer comes from the last trailer in the file: 40000 for the second member alone, not
    // the 40005 bytes of both. Asking in mid-read must not disturb the position, so the next read
    // continues with "st".
    EXPECT_EQ(40000u, z.GetLength());
    std::string rest(80000, '\0');
    // One call crosses from the first member into the second and returns 2 + 40000 bytes, less
    // than the buffer holds.
    UINT n = z.Read(&rest[0], (UINT)rest.size());
    EXPECT_EQ(std::string("fir"), std::string(buf, 3));
    EXPECT_EQ("st" + data, rest.substr(0, n));
}

TEST(CompressFile, WrongDirectionModesAndMissingFile)
{
    CMemFile out;
    CCompressFile w(&out, CCompressFile::ModeWrite, 12);
    char buf[4];
    EXPECT_EQ(0u, w.Read(buf, 4));
    w.Write("abc", 3);
    // A read on a writer returns nothing and leaves the status at 0, so writing goes on as before.
    EXPECT_EQ(0, w.GetStatus());

    std::string gz = Compress("abc");
    CMemFile in;
    in.Write(gz.data(), (UINT)gz.size());
    in.SeekToBegin();
    CCompressFile r(&in, CCompressFile::ModeRead, 0);
    // The length is noted first to show that the refused write never touches the inner file.
    DWORD before = in.GetLength();
    r.Write("xyz", 3);
    EXPECT_EQ(CCompressFile::StatusNoFile, r.GetStatus());
    EXPECT_EQ(before, in.GetLength());

    CMemFile f;
    EXPECT_EQ(CCompressFile::StatusBadMode, CCompressFile(&f, 0, 0).GetStatus());
    EXPECT_EQ(CCompressFile::StatusBadMode, CCompressFile(&f, CCompressFile::ModeWrite, -1).GetStatus());
    // The casts choose between the CFile and the IStream constructor, since a bare NULL would fit
    // both.
    EXPECT_EQ(CCompressFile::StatusNoFile, CCompressFile((CFile*)NULL, CCompressFile::ModeRead, 0).GetStatus());
    EXPECT_EQ(CCompressFile::StatusNoFile, CCompressFile((IStream*)NULL, CCompressFile::ModeRead, 0).GetStatus());
    CCompressFile none;
    EXPECT_EQ(0u, none.Read(buf, 4));
    EXPECT_EQ(0u, none.GetLength());
    // Reading only works with the reading mode itself.
    CMemFile g;
    g.Write(gz.data(), (UINT)gz.size());
    g.SeekToBegin();
    CCompressFile odd(&g, CFile::modeRead, 0);
    EXPECT_EQ(0u, odd.Read(buf, 4));
}

TEST(CompressFile, OverAStreamKeepsTheCallersReference)
{
    IStream* s = NULL;
    ASSERT_EQ(S_OK, CreateStreamOnHGlobal(NULL, TRUE, &s));
    // Release returns the remaining count, so AddRef followed by Release reads the current count
    // without changing it. The same pair is used later to compare with this starting value.
    s->AddRef();
    ULONG refs = s->Release();
    std::string data = Pattern(30000);
    {
        CCompressFile z(s, CCompressFile::ModeWrite, 12);
        z.Write(data.data(), (UINT)data.size());
        EXPECT_EQ(NULL, z.Detach());   // its own wrapper: deleted here
    }
    s->AddRef();
    EXPECT_EQ(refs, s->Release());
    LARGE_INTEGER zero;
    zero.QuadPart = 0;
    // Writing left the stream at its end, so it has to be rewound before it is read back.
    s->Seek(zero, STREAM_SEEK_SET, NULL);
    std::string back(40000, '\0');
    {
        CCompressFile z(s, CCompressFile::ModeRead, 0);
        // The read finishes before resize runs, so the string is cut from 40000 bytes to the 30000
        // that arrived.
        back.resize(z.Read(&back[0], (UINT)back.size()));
    }
    EXPECT_EQ(data, back);
    s->AddRef();
    EXPECT_EQ(refs, s->Release());
    s->Release();
}

// A file whose writes fail, as a full disk does.
class CFullFile : public CMemFile
{
public:
    explicit CFullFile(UINT room) : m_room(room) {}
    // A write that doesn't fit throws before anything is stored, so there are no partial writes
    // and m_room never wraps below zero.
    virtual void Write(const void* p, UINT n)
    {
        if (n > m_room)
            AfxThrowFileException(CFileException::diskFull);
        m_room -= n;
        CMemFile::Write(p, n);
    }
    // Bytes that may still be written.
    UINT m_room;
};

TEST(CompressFile, FailuresOfTheInnerFileReachTheCaller)
{
    CFullFile full(12);
    std::string data = Pattern(100000);
    bool threw = false;
    {
        CCompressFile z(&full, CCompressFile::ModeWrite, 12);
        try
        {
            // Depending on buffering, the failure may surface in Write or only in Detach, so both
            // are inside the try block. The destructor of z then runs on a file that is still
            // full.
            z.Write(data.data(), (UINT)data.size());
            z.Detach();
        }
        catch (CFileException* e)
        {
            threw = e->m_cause == CFileException::diskFull;
            e->Delete();
        }
    }
    EXPECT_TRUE(threw);

    // A destructor that finishes a member on a full file swallows the
    // failure instead of ending the program.
    CFullFile tiny(10);
    {
        // Ten bytes cover at most the gzip header, so the data and the trailer cannot fit and
        // finishing the member is bound to fail.
        CCompressFile z(&tiny, CCompressFile::ModeWrite, 12);
        z.Write("abc", 3);
    }
    // Getting here is the actual check: an exception leaving the destructor would have ended the
    // test program.
    SUCCEED();
}

} // namespace
