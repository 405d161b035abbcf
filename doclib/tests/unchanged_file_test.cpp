// A document that is only read leaves its file as it was (bytes and time),
// even where the file may not be written; every kind of change still
// reaches the file.
#include "BGLookupTbl.h"
#include "file_stamp.h"
#include "flat_test_support.h"

#include <functional>

using namespace flattest;
using filestamp::Stamp;

namespace {

// Built once for the whole suite and used just as the source of copies; the tests open and change
// kCase.
const char kSource[] = "unchanged-source.quire";
const char kCase[] = "unchanged.quire";

class UnchangedFile : public ::testing::Test
{
protected:
    static void SetUpTestSuite() { MakeDoc(kSource, 2); }
    static void TearDownTestSuite() { Remove(kSource); }

    // A fresh copy of the document for one case, backdated.
    Stamp Fresh()
    {
        Remove(kCase);
        EXPECT_TRUE(CopyFileA(kSource, kCase, FALSE));
        // The old time makes a write visible even if it happens within the clock's resolution or
        // puts back the same bytes.
        return filestamp::Before(kCase);
    }
    void TearDown() override { Remove(kCase); }

    CurrentGuard guard;
};

// Every way of reading through the class; each answers 0 where it is a
// code.
void ReadEverything(CQuire& q)
{
    EXPECT_EQ(2u, q.GetNumPages());
    CQuireXMLRoot* tree = NULL;
    EXPECT_EQ(0u, q.GetHub(&tree));
    delete tree;
    EXPECT_EQ(0u, q.GetPage(1, &tree));
    delete tree;
    CDIB* dib = NULL;
    EXPECT_EQ(0u, q.GetDIB(1, &dib, 0));
    delete dib;
    // Cleared before the pointer is reused: if the next call failed without setting it, the delete
    // below would free the first bitmap twice.
    dib = NULL;
    EXPECT_EQ(0u, q.GetGrayDIB(2, &dib, 75));
    delete dib;
    // The caller owns the handles it receives and gives them back with GlobalFree, whereas bitmaps
    // and trees are deleted.
    HGLOBAL h = NULL;
    EXPECT_EQ(0u, q.GetThumbnailHDIB(&h, 1));
    GlobalFree(h);
    h = NULL;
    EXPECT_EQ(0u, q.GetPageHandle(2, &h));
    GlobalFree(h);
    delete q.GetLUT(1);
    q.GetLookupTable(2);
    // The export writes a file of its own, which is removed at once; the document must stay
    // untouched by it.
    EXPECT_EQ(0u, q.GetTIFF(1, 0, 8, "unchanged.tif", 0));
    DeleteFileA("unchanged.tif");
    EXPECT_FALSE(q.GetSummary()->GetAuthor().IsEmpty());
}

TEST_F(UnchangedFile, ReadersLeaveTheFileAsItWas)
{
    struct Case
    {
        // Names the case in SCOPED_TRACE, since a failure inside a lambda would not show which
        // case was running.
        const char* what;
        std::function<void()> read;
    };
    const Case cases[] = {
        {"load and close", [] {
             // The document is local to the lambda, so it is closed and destroyed before the file
             // is compared. An ASSERT in here leaves just the lambda; the loop goes on to the
             // comparison and the next case.
             CQuire q;
             ASSERT_EQ(0u, q.Load(kCase));
             EXPECT_EQ(0u, q.Close());
         }},
        {"every reader of the class", [] {
             CQuire q;
             ASSERT_EQ(0u, q.Load(kCase));
             ReadEverything(q);
             EXPECT_EQ(0u, q.Close());
         }},
        {"storages and streams opened for writing, nothing written", [] {
             CQuire q;
             ASSERT_EQ(0u, q.Load(kCase));
             EXPECT_NE(nullptr, q.GetImageStorage(1, STGM_READWRITE));
             // Write access alone must not count as a change: the stream is read and released, and
             // Close has to find nothing to write.
             IStream* s = q.GetPageStream(1, STGM_READWRITE | STGM_SHARE_EXCLUSIVE, "NLM");
             ASSERT_NE(nullptr, s);
             char buf[16];
             ULONG n = 0;
             EXPECT_EQ(S_OK, s->Read(buf, sizeof buf, &n));
             s->Release();
             EXPECT_EQ(0u, q.Close());
         }},
        {"the summary given the values it has", [] {
             CQuire q;
             ASSERT_EQ(0u, q.Load(kCase));
             CSummary* s = q.GetSummary();
             // Setting a value equal to the present one succeeds but must not mark the summary as
             // changed.
             EXPECT_TRUE(s->SetTitle(s->GetTitle()));
             EXPECT_TRUE(s->SetNumPages(s->GetNumPages()));
             EXPECT_EQ(0u, q.Close());
         }},
        {"saved with nothing changed", [] {
             CQuire q;
             ASSERT_EQ(0u, q.Load(kCase));
             EXPECT_EQ(0u, q.Save());
             // Still held against other writers.
             HANDLE h = CreateFileA(kCase, GENERIC_WRITE, FILE_SHARE_READ | FILE_SHARE_WRITE,
                                    NULL, OPEN_EXISTING, 0, NULL);
             // The open must fail on the sharing rules, which shows that Save kept its hold on the
             // file.
             EXPECT_EQ(INVALID_HANDLE_VALUE, h);
             if (h != INVALID_HANDLE_VALUE)
                 CloseHandle(h);
             EXPECT_EQ(0u, q.Close());
         }},
        {"a working copy read and closed", [] {
             CQuire q;
             ASSERT_EQ(0u, q.Load(kCase));
             CQuire copy(&q, NULL);
             ASSERT_EQ(0u, copy.GetCopyResult());
             ReadEverything(copy);
             // A change made in the copy stays there: neither closing the copy nor closing the
             // original afterwards may carry it into the file.
             copy.GetSummary()->SetTitle("only in the copy");
             EXPECT_EQ(0u, copy.Close());
             EXPECT_EQ(0u, q.Close());
         }},
        {"the flat interface", [] {
             ASSERT_EQ(0u, Load(kCase));
             long n = 0;
             // The functions of the flat interface differ in their answers: Load, GetPageDIB,
             // GetThumbnailHDIB and GetWords give 0 for success, while GetNumPages and the title
             // and summary calls give 1.
             EXPECT_EQ(1u, GetNumPages(&n));
             HGLOBAL h = NULL;
             EXPECT_EQ(0u, GetPageDIB(1, &h));
             GlobalFree(h);
             h = NULL;
             EXPECT_EQ(0u, GetThumbnailHDIB(&h, 2));
             GlobalFree(h);
             h = NULL;
             DWORD size = 0;
             EXPECT_EQ(0u, GetWords(&h, &size));
             GlobalFree(h);
             char title[64];
             // Carries the size of the buffer into the call.
             ULONG length = sizeof title;
             EXPECT_EQ(1u, GetTitle(title, &length));
             EXPECT_EQ(1u, LoadSummary());
             EXPECT_EQ(1u, SaveSummary());
             Close();
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        // The stamp is taken from a new copy for each case, so one that did change the file could
        // not spoil the next.
        const Stamp before = Fresh();
        c.read();
        EXPECT_TRUE(filestamp::Unchanged(kCase, before));
    }
}

// A file with the read-only attribute opens, reads and closes without an
// error and without being touched, through the class and the interface.
TEST_F(UnchangedFile, AReadOnlyFileOpensAndClosesUntouched)
{
    const Stamp before = Fresh();
    ASSERT_TRUE(SetFileAttributesA(kCase, FILE_ATTRIBUTE_READONLY));
    {
        CQuire q;
        ASSERT_EQ(0u, q.Load(kCase));
        ReadEverything(q);
        EXPECT_EQ(0u, q.Close());
    }
    ASSERT_EQ(0u, Load(kCase));
    HGLOBAL h = NULL;
    EXPECT_EQ(0u, GetPageDIB(2, &h));
    GlobalFree(h);
    Close();
    EXPECT_TRUE(filestamp::Unchanged(kCase, before));
    // Other attributes are masked out; what matters is that opening and closing did not clear the
    // read-only one.
    EXPECT_EQ((DWORD)FILE_ATTRIBUTE_READONLY,
              GetFileAttributesA(kCase) & FILE_ATTRIBUTE_READONLY);
}

// Each kind of change is written by Close, and shows when the file is read
// again.
TEST_F(UnchangedFile, EveryChangeIsWritten)
{
    struct Case
    {
        const char* what;
        // Runs on an open document and leaves the closing to the loop, so the change has to reach
        // the file through Close. The check then gets a second document loaded from the file, not
        // the one that was edited.
        std::function<void(CQuire&)> edit;
        std::function<void(CQuire&)> check;
    };
    const Case cases[] = {
        {"a summary value",
         [](CQuire& q) { q.GetSummary()->SetTitle("changed"); },
         [](CQuire& q) { EXPECT_EQ("changed", std::string(q.GetSummary()->GetTitle())); }},
        {"a page's XML",
         [](CQuire& q) {
             CQuireXMLRoot tree("NETLEAF");
             // The node is attached through its third argument, the document node, which is why
             // the pointer is not kept. The check finds it again as the head of that node.
             new CQuireXMLNode("TEXT", "rewritten", tree.GetDocument());
             EXPECT_EQ(0u, q.SavePage(2, &tree));
         },
         [](CQuire& q) {
             CQuireXMLRoot* tree = NULL;
             ASSERT_EQ(0u, q.GetPage(2, &tree));
             EXPECT_EQ("rewritten", std::string(tree->GetDocument()->GetHead()->GetContent()));
             delete tree;
         }},
        {"a caller's write through a stream it was handed",
         [](CQuire& q) {
             UINT e = 0;
             IStream* s = q.GetImageStream(1, STGM_CREATE | STGM_READWRITE, "EXTRA", &e);
             ASSERT_NE(nullptr, s);
             // The bytes go straight into the stream without a call to the document, which must
             // still notice that there is something to write. The stream is released before the
             // loop closes the document.
             EXPECT_EQ(S_OK, s->Write("bytes", 5, NULL));
             s->Release();
         },
         [](CQuire& q) {
             IStream* s = q.GetImageStream(1, STGM_READ, "EXTRA");
             ASSERT_NE(nullptr, s);
             char buf[8] = {};
             ULONG n = 0;
             s->Read(buf, sizeof buf, &n);
             s->Release();
             // The stream holds 5 bytes without a terminator, so the string is built from the
             // count that was read.
             EXPECT_EQ("bytes", std::string(buf, n));
         }},
        {"a stream removed",
         [](CQuire& q) { EXPECT_TRUE(q.DestroyImageStream(2, "THUMBNAIL.JPG")); },
         [](CQuire& q) { EXPECT_EQ(nullptr, q.GetImageStream(2, STGM_READ, "THUMBNAIL.JPG")); }},
        {"a page removed",
         [](CQuire& q) { EXPECT_EQ(0u, q.RemovePage(1)); },
         [](CQuire& q) { EXPECT_EQ(1u, q.GetNumPages()); }},
        {"a page added",
         [](CQuire& q) { EXPECT_NE(nullptr, q.AddPageTail(STGM_READWRITE)); },
         [](CQuire& q) { EXPECT_EQ(3u, q.GetNumPages()); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const Stamp before = Fresh();
        {
            // The scope ends the document's life before the file is compared and loaded again.
            CQuire q;
            ASSERT_EQ(0u, q.Load(kCase));
            c.edit(q);
            EXPECT_EQ(0u, q.Close());
        }
        EXPECT_FALSE(filestamp::Unchanged(kCase, before));
        CQuire q;
        ASSERT_EQ(0u, q.Load(kCase));
        c.check(q);
        // The check just reads, so the document is dropped without going through Close.
        q.Discard();
    }
}

// Save writes what changed, and a Close after it has nothing left to
// write; a change made through the interface reaches the file too.
TEST_F(UnchangedFile, SaveWritesOnceAndTheInterfaceWritesChanges)
{
    Stamp before = Fresh();
    {
        CQuire q;
        ASSERT_EQ(0u, q.Load(kCase));
        EXPECT_EQ(0u, q.RemovePage(2));
        EXPECT_EQ(0u, q.Save());
        // The file is held (its bytes cannot be read meanwhile), but its
        // time can be set back: Close must not write it again.
        filestamp::Backdate(kCase);
        EXPECT_EQ(0u, q.Close());
        // Taken after Close, when the bytes can be read again. They must differ from the first
        // stamp because Save wrote the removal, while the time must still be the one set back
        // above; a second write by Close would have moved it.
        const Stamp closed = filestamp::Take(kCase);
        EXPECT_NE(before.bytes, closed.bytes);
        EXPECT_EQ(before.written, closed.written);
    }
    // Page 2 was removed, so just the words of page 1 are left.
    EXPECT_EQ(L"p1 ", WordsOf(kCase));

    // The file now differs from the first stamp anyway, so the second half needs a new one to tell
    // its own change.
    before = filestamp::Before(kCase);
    ASSERT_EQ(0u, Load(kCase));
    EXPECT_EQ(1u, SetTitle("through the interface"));
    Close();
    EXPECT_FALSE(filestamp::Unchanged(kCase, before));
    // Read through the class, so the title is known to come from the file and not from state kept
    // by the interface.
    CQuire q;
    ASSERT_EQ(0u, q.Load(kCase));
    EXPECT_EQ("through the interface", std::string(q.GetSummary()->GetTitle()));
}

} // namespace
