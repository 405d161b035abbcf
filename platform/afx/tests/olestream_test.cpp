// COleStreamFile: a CFile over an IStream, in memory and in a storage.
#include <afxole.h>
#include <gtest/gtest.h>
#include <string>

namespace {

// These tests wrap real COM streams in COleStreamFile and check positions, reference counts and
// the exceptions that failures turn into. MemoryStream supplies a stream whose global memory goes
// with its last release, and RefCount lets a test compare counts across Attach, Detach and
// destruction. The last test works in a temporary docfile that is deleted on release.
IStream* MemoryStream()
{
    IStream* s = NULL;
    EXPECT_EQ(S_OK, CreateStreamOnHGlobal(NULL, TRUE, &s));
    return s;
}

ULONG RefCount(IUnknown* p)
{
    // COM exposes the count only through these return values; the pair leaves it unchanged.
    p->AddRef();
    return p->Release();
}

TEST(COleStreamFile, ReadWriteSeekLength)
{
    COleStreamFile f(MemoryStream());
    f.Write("0123456789", 10);
    EXPECT_EQ(10u, f.GetLength());
    EXPECT_EQ(10u, f.GetPosition());
    EXPECT_EQ(3, f.Seek(3, CFile::begin));
    char buf[16] = {};
    EXPECT_EQ(4u, f.Read(buf, 4));
    EXPECT_STREQ("3456", buf);
    // Reading four bytes from 3 left the position at 7, so one further is 8; three before the end
    // of 10 is 7.
    EXPECT_EQ(8, f.Seek(1, CFile::current));
    EXPECT_EQ(7, f.Seek(-3, CFile::end));
    f.SetLength(5);
    EXPECT_EQ(5u, f.GetLength());
    f.SeekToBegin();
    EXPECT_EQ(5u, f.Read(buf, sizeof buf));
    EXPECT_EQ(0u, f.Read(buf, sizeof buf));   // at the end: nothing, no error
    f.Flush();
}

TEST(COleStreamFile, AttachTakesOverOneReference)
{
    IStream* s = MemoryStream();
    s->AddRef();                       // ours
    // The count is 2 here: the creator's reference and ours.
    ULONG before = RefCount(s);
    {
        COleStreamFile f;
        f.Attach(s);                   // takes the creator's reference
        EXPECT_EQ(s, f.GetStream());
        EXPECT_EQ(s, f.Detach());
        EXPECT_EQ(NULL, f.GetStream());
        EXPECT_EQ(before, RefCount(s));   // Detach gives it back unreleased
        // Attached again so that the closing brace has a reference to release; ours keeps s valid
        // for the check after it.
        f.Attach(s);
    }
    EXPECT_EQ(before - 1, RefCount(s));   // the destructor released it
    s->Release();
}

TEST(COleStreamFile, FailuresThrowFileExceptions)
{
    COleStreamFile empty;
    int cause = -1;
    try
    {
        empty.GetLength();
    }
    catch (CFileException* e)
    {
        cause = e->m_cause;
        e->Delete();
    }
    EXPECT_EQ(CFileException::generic, cause);

    // A negative absolute position is refused by the stream.
    COleStreamFile f(MemoryStream());
    LONG os = 0;
    try
    {
        f.Seek(-5, CFile::begin);
    }
    catch (CFileException* e)
    {
        os = e->m_lOsError;
        e->Delete();
    }
    // Had nothing been thrown, os would still be 0, a success code, and this would fail.
    EXPECT_TRUE(FAILED((HRESULT)os));
}

TEST(COleStreamFile, OpenAndCreateInAStorage)
{
    IStorage* stg = NULL;
    ASSERT_EQ(S_OK, StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE
                                               | STGM_DELETEONRELEASE,
                                     0, &stg));
    CFileException error;
    COleStreamFile missing;
    EXPECT_FALSE(missing.OpenStream(stg, "absent", CFile::modeRead, &error));
    EXPECT_EQ(CFileException::fileNotFound, error.m_cause);

    {
        COleStreamFile w;
        ASSERT_TRUE(w.CreateStream(stg, "data"));
        w.Write("abc", 3);
        // Without modeCreate an existing stream is not replaced.
        COleStreamFile again;
        EXPECT_FALSE(again.CreateStream(stg, "data", CFile::modeReadWrite, &error));
    }
    // The scope above has closed w; a storage's streams open only with exclusive sharing, so an
    // open writer would block this.
    COleStreamFile r;
    ASSERT_TRUE(r.OpenStream(stg, "data", CFile::modeRead));
    EXPECT_STREQ("data", r.GetFilePath());
    char buf[8] = {};
    EXPECT_EQ(3u, r.Read(buf, sizeof buf));
    EXPECT_STREQ("abc", buf);
    // Writing a stream opened for reading fails with an exception.
    bool threw = false;
    try
    {
        r.Write("x", 1);
    }
    catch (CFileException* e)
    {
        threw = true;
        e->Delete();
    }
    EXPECT_TRUE(threw);
    r.Close();
    EXPECT_EQ(NULL, r.GetStream());
    stg->Release();
}

} // namespace
