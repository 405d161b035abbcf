// CFile round trips and failures, CMemFile.
#include <afx.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// Runs fn and gives back the m_cause of the CFileException it throws, or -1 when it returns
// normally, so a call that wrongly succeeds fails the comparison. It takes a plain function
// pointer, so the lambdas passed in can't capture anything. Exceptions of other types pass through
// to the test framework.
int CauseOf(void (*fn)())
{
    try
    {
        fn();
    }
    catch (CFileException* e)
    {
        int cause = e->m_cause;
        // The framework throws exceptions by pointer, and Delete frees the object, so the cause
        // has to be copied out first.
        e->Delete();
        return cause;
    }
    return -1;
}

TEST(CFile, RoundTrip)
{
    const char data[] = "0123456789";
    {
        CFile f;
        ASSERT_TRUE(f.Open("round.bin", CFile::modeCreate | CFile::modeWrite | CFile::typeBinary));
        f.Write(data, 10);
        // A write of zero bytes is legal and moves nothing: length and position are still 10
        // below.
        f.Write(data, 0);
        EXPECT_EQ(10u, f.GetLength());
        EXPECT_EQ(10u, f.GetPosition());
        f.Flush();
        EXPECT_STREQ("round.bin", f.GetFileName());
        EXPECT_STREQ("round", f.GetFileTitle());
        CString path = f.GetFilePath();
        // "round.bin" has nine characters, so finding it at length - 9 means the path ends with
        // the name.
        EXPECT_EQ(path.GetLength() - 9, path.Find("round.bin"));
        EXPECT_NE(-1, path.Find('\\'));     // a full path
        f.Close();
        EXPECT_EQ(CFile::hFileNull, f.m_hFile);
    }
    CFile f("round.bin", CFile::modeReadWrite | CFile::shareDenyWrite);
    char buf[32] = {};
    EXPECT_EQ(4, f.Seek(4, CFile::begin));
    EXPECT_EQ(3u, f.Read(buf, 3));
    EXPECT_STREQ("456", buf);
    // The read of three bytes from offset 4 left the position at 7, and one further is 8.
    EXPECT_EQ(8, f.Seek(1, CFile::current));
    EXPECT_EQ(7, f.Seek(-3, CFile::end));
    EXPECT_EQ(10u, f.SeekToEnd());
    EXPECT_EQ(0u, f.Read(buf, sizeof buf));   // at the end: nothing, no error
    // The position is still at the old end here, so the next read needs SeekToBegin first to see
    // the five bytes that remain.
    f.SetLength(5);
    EXPECT_EQ(5u, f.GetLength());
    f.SeekToBegin();
    EXPECT_EQ(5u, f.Read(buf, sizeof buf));
    EXPECT_EQ(std::string("01234"), std::string(buf, 5));

    // Duplicate returns a new heap object with its own handle. The caller deletes it, and both
    // handles must be closed before the rename, because an open file that doesn't share deletion
    // can't be renamed.
    CFile* dup = f.Duplicate();
    EXPECT_EQ(5u, dup->GetLength());
    delete dup;

    f.Close();
    CFile::Rename("round.bin", "renamed.bin");
    CFile::Remove("renamed.bin");
    CFile gone;
    EXPECT_FALSE(gone.Open("renamed.bin", CFile::modeRead));
}

TEST(CFile, OpenFailureFillsTheException)
{
    CFile f;
    CFileException e;
    // Given an exception object, Open reports failure by returning FALSE and filling e instead of
    // throwing. m_cause holds the framework's own code and m_lOsError the Windows one.
    EXPECT_FALSE(f.Open("no-such-file.bin", CFile::modeRead, &e));
    EXPECT_EQ(CFileException::fileNotFound, e.m_cause);
    EXPECT_EQ((LONG)ERROR_FILE_NOT_FOUND, e.m_lOsError);
    EXPECT_STREQ("no-such-file.bin", e.m_strFileName);
    // No handle is left behind, so the same f can be used for the next attempts.
    EXPECT_EQ(CFile::hFileNull, f.m_hFile);
    char msg[256];
    EXPECT_TRUE(e.GetErrorMessage(msg, sizeof msg));
    EXPECT_NE(nullptr, strstr(msg, "no-such-file.bin"));

    CFileException e2;
    EXPECT_FALSE(f.Open("no-such-dir\\x.bin", CFile::modeRead, &e2));
    EXPECT_EQ(CFileException::badPath, e2.m_cause);
    EXPECT_FALSE(f.Open("", CFile::modeRead, &e2));
}

TEST(CFile, FailuresThrowFileExceptions)
{
    EXPECT_EQ(CFileException::fileNotFound, CauseOf([] {
        CFile f("missing.bin", CFile::modeRead);
    }));
    // The first object is still open when the second asks for the file. Its shareExclusive decides
    // the outcome, whatever sharing the second one offers.
    EXPECT_EQ(CFileException::sharingViolation, CauseOf([] {
        CFile a("exclusive.bin", CFile::modeCreate | CFile::modeWrite | CFile::shareExclusive);
        CFile b("exclusive.bin", CFile::modeRead | CFile::shareDenyNone);
    }));
    // Creating the file succeeds even in read mode, so the failure comes from Write and not from
    // the constructor.
    EXPECT_EQ(CFileException::accessDenied, CauseOf([] {
        CFile f("readonly.bin", CFile::modeCreate | CFile::modeRead);
        f.Write("x", 1);
    }));
    EXPECT_EQ(CFileException::invalidFile, CauseOf([] {
        CFile f;
        char c;
        f.Read(&c, 1);
    }));
    // Both files were closed when the throw destroyed the CFile objects, so they can be removed
    // now.
    CFile::Remove("exclusive.bin");
    CFile::Remove("readonly.bin");
}

TEST(CFile, NoTruncateKeepsContent)
{
    {
        // Each block closes the file before the next one opens it. modeCreate alone empties an
        // existing file, while adding modeNoTruncate keeps the three bytes.
        CFile f("keep.bin", CFile::modeCreate | CFile::modeWrite);
        f.Write("abc", 3);
    }
    {
        CFile f("keep.bin", CFile::modeCreate | CFile::modeNoTruncate | CFile::modeReadWrite);
        EXPECT_EQ(3u, f.GetLength());
    }
    {
        CFile f("keep.bin", CFile::modeCreate | CFile::modeWrite);
        EXPECT_EQ(0u, f.GetLength());
    }
    CFile::Remove("keep.bin");
}

TEST(CMemFile, GrowsReadsAndSeeks)
{
    // With a growth step of 16, writing 100 bytes in tens makes the buffer grow several times, at
    // points that don't line up with the writes.
    CMemFile f(16);
    std::string text(100, 'a');
    for (int i = 0; i < 100; i++)
        text[i] = (char)('a' + i % 26);
    for (int i = 0; i < 100; i += 10)
        f.Write(text.data() + i, 10);
    EXPECT_EQ(100u, f.GetLength());
    EXPECT_EQ(100u, f.GetPosition());
    f.SeekToBegin();
    std::string back(120, '\0');
    // More is asked for than there is; the count returned is what was left.
    EXPECT_EQ(100u, f.Read(&back[0], 120));
    back.resize(100);
    EXPECT_EQ(text, back);

    // writing after a seek past the end leaves zeros in the gap
    f.Seek(110, CFile::begin);
    // Writing at 110 gives length 111, and offsets 100 to 109 are the gap read back below.
    f.Write("Z", 1);
    EXPECT_EQ(111u, f.GetLength());
    char gap[10];
    f.Seek(100, CFile::begin);
    EXPECT_EQ(10u, f.Read(gap, 10));
    EXPECT_EQ(std::string(10, '\0'), std::string(gap, 10));

    EXPECT_EQ(CFileException::badSeek, CauseOf([] {
        CMemFile m;
        m.Seek(-1, CFile::begin);
    }));
    // The position was 110 after reading the gap; shortening the file has to pull it back to the
    // new end.
    f.SetLength(3);
    EXPECT_EQ(3u, f.GetLength());
    EXPECT_EQ(3u, f.GetPosition());

    // Detach hands the buffer to the caller, who must release it with free. The file object is
    // empty afterwards.
    BYTE* p = f.Detach();
    ASSERT_NE(nullptr, p);
    EXPECT_EQ(0, memcmp(p, "abc", 3));
    free(p);
    EXPECT_EQ(0u, f.GetLength());
}

TEST(CMemFile, FixedBufferDoesNotGrow)
{
    BYTE buffer[8] = { 1, 2, 3, 4, 5, 6, 7, 8 };
    // Attaching a buffer without a growth step makes its whole size the file's length at once and
    // forbids reallocation, which matters here as the array is on the stack.
    CMemFile f(buffer, sizeof buffer);
    EXPECT_EQ(8u, f.GetLength());
    BYTE b[3];
    EXPECT_EQ(3u, f.Read(b, 3));
    EXPECT_EQ(3, b[2]);
    // The read left the position at 3, so this fills buffer[3] and buffer[4] and moves on to 5.
    f.Write("xy", 2);
    EXPECT_EQ('x', buffer[3]);
    bool bMemory = false;
    try
    {
        // Position 5 plus 8 bytes would need 13, more than the 8 available, so the write throws
        // before copying anything.
        f.Write("too long", 8);
    }
    catch (CMemoryException* e)
    {
        bMemory = true;
        e->Delete();
    }
    EXPECT_TRUE(bMemory);
    EXPECT_EQ(8, buffer[7]);          // nothing written past what fitted

    void* pStart = NULL;
    void* pMax = NULL;
    f.SeekToBegin();
    EXPECT_EQ(1u, f.GetBufferPtr(CFile::bufferCheck));
    // Asking for the largest possible count yields all that is left. The pointers lead into the
    // buffer itself, and the position advances as if the bytes had been read.
    EXPECT_EQ(8u, f.GetBufferPtr(CFile::bufferRead, (UINT)-1, &pStart, &pMax));
    EXPECT_EQ(buffer, pStart);
    EXPECT_EQ(buffer + 8, pMax);
    EXPECT_EQ(8u, f.GetPosition());

    bool bNotSupported = false;
    try
    {
        f.Duplicate();
    }
    catch (CNotSupportedException* e)
    {
        bNotSupported = true;
        e->Delete();
    }
    EXPECT_TRUE(bNotSupported);
}

} // namespace
