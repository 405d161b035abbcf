// The Quire container: files, hub and page XML, page operations.
#include <CompressFile.h>
#include <Quire.h>
#include <QuireFlat.h>
#include <gtest/gtest.h>

#include <fstream>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

// Binary mode keeps the bytes as they are, which the before-and-after comparisons rely on. A file
// that can't be opened reads as an empty string.
std::string ReadFile(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const char* path, const std::string& bytes)
{
    // A read-only file left by an earlier run couldn't be overwritten otherwise. If there is no
    // file yet, the call fails without effect.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

bool Exists(const char* path)
{
    return GetFileAttributesA(path) != INVALID_FILE_ATTRIBUTES;
}

void Remove(const char* path)
{
    // DeleteFile refuses files with the read-only attribute, so it is cleared first.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    DeleteFileA(path);
}

// Names of the elements of a storage, sorted.
std::set<std::string> Elements(IStorage* stg)
{
    std::set<std::string> out;
    IEnumSTATSTG* e = NULL;
    // A missing storage gives the empty set, just as an empty one does.
    if (stg == NULL || FAILED(stg->EnumElements(0, NULL, 0, &e)))
        return out;
    STATSTG st;
    ULONG n = 0;
    while (e->Next(1, &st, &n) == S_OK && n == 1)
    {
        out.insert(std::string(CString(st.pwcsName)));
        // The enumerator allocates the name and the caller has to free it, after the copy has been
        // made.
        CoTaskMemFree(st.pwcsName);
    }
    e->Release();
    return out;
}

// Keeps just the elements that belong to pages. "tmp_name" is let through as well, so that such an
// element would show up as a difference in the tests that compare these sets.
std::set<std::string> PageStorages(CQuire& q)
{
    std::set<std::string> out;
    for (const std::string& s : Elements(q.GetRootStorage()))
        if (s.compare(0, 4, "PAGE") == 0 || s == "tmp_name")
            out.insert(s);
    return out;
}

// The caller owns the root and deletes it; the TEXT node goes with it.
CQuireXMLRoot* PageTree(const char* text)
{
    CQuireXMLRoot* root = new CQuireXMLRoot("NETLEAF");
    new CQuireXMLNode("TEXT", text, root->GetDocument());
    return root;
}

// The text of the page's first node. A failure comes back as text too, such as "error 4", so a
// failed comparison shows the code; a page without nodes gives "".
std::string PageText(CQuire& q, int page)
{
    CQuireXMLRoot* root = NULL;
    UINT r = q.GetPage(page, &root);
    if (r != 0)
        return "error " + std::to_string(r);
    CQuireXMLNode* t = root->GetDocument()->GetHead();
    std::string text = t ? std::string(t->GetContent()) : "";
    delete root;
    return text;
}

// Builds the record shape that Records reads back: the class as content and an OPTIONS child with
// NAME first and VALUE last. The node belongs to the hub.
CQuireXMLNode* AddRecord(CQuireXMLRoot* hub, const char* cls, int page)
{
    CQuireXMLNode* rec = new CQuireXMLNode("MEDIAADAPTOR", cls, hub->GetDocument());
    CQuireXMLNode* opt = new CQuireXMLNode(rec);
    opt->SetTag("OPTIONS");
    new CQuireXMLNode("NAME", "PAGE", opt);
    new CQuireXMLNode("VALUE", std::to_string(page).c_str(), opt);
    return rec;
}

// Hub records as "class=page" in document order.
std::vector<std::string> Records(CQuire& q)
{
    std::vector<std::string> out;
    CQuireXMLRoot* hub = NULL;
    // An unreadable hub gives one odd entry, so it can't be mistaken for a hub without records,
    // which gives an empty list.
    if (q.GetHub(&hub) != 0)
        return { "no hub" };
    // The list is part of the hub, so the strings are copied out before the hub is deleted.
    CListQuireXMLNode* list = hub->GetDocument()->GetChildren();
    // GetNext returns the current node and moves pos on, hence no step in the loop header.
    for (POSITION pos = list->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* rec = list->GetNext(pos);
        CQuireXMLNode* opt = rec->GetHead();
        // VALUE is the last child of OPTIONS. A record without options is listed with a question
        // mark, as in "A1=?".
        CQuireXMLNode* value = opt ? opt->GetTail() : NULL;
        out.push_back(std::string(rec->GetContent()) + "=" + (value ? (LPCSTR)value->GetContent() : "?"));
    }
    delete hub;
    return out;
}

// A document of n pages, "page k" in each page's XML, a record "Ak" each.
void MakeDocument(CQuire& q, const char* path, int pages)
{
    // A failed ASSERT leaves this helper but not the test that called it; the test is marked as
    // failed and goes on.
    ASSERT_EQ(0u, q.Create(path));
    CQuireXMLRoot hub("TESSARY");
    for (int k = 1; k <= pages; k++)
    {
        CQuireXMLRoot* tree = PageTree(("page " + std::to_string(k)).c_str());
        ASSERT_EQ(0u, q.SavePage(k, tree));
        delete tree;
        AddRecord(&hub, ("A" + std::to_string(k)).c_str(), k);
    }
    // Stored once after the loop, when it holds a record for each page. For two pages Records then
    // gives A1=1 and A2=2.
    ASSERT_EQ(0u, q.SaveHub(&hub));
    ASSERT_EQ((UINT)pages, q.GetNumPages());
}

std::string Gzip(const std::string& data)
{
    CMemFile out;
    {
        // The inner block ends the compressor's life before the length of the result is taken.
        CCompressFile z(&out, CCompressFile::ModeWrite, 12);
        // Without data nothing is written, which yields a member with empty content for the "empty
        // member" case.
        if (!data.empty())
            z.Write(data.data(), (UINT)data.size());
        z.Detach();
    }
    std::string s(out.GetLength(), '\0');
    out.SeekToBegin();
    if (!s.empty())
        out.Read(&s[0], (UINT)s.size());
    return s;
}

// Little-endian UTF-16 without a byte order mark: each character is followed by a zero byte, so
// "<?" becomes 3C 00 3F 00. Right for ASCII input alone.
std::string Utf16(const std::string& ascii)
{
    std::string out;
    for (char c : ascii)
    {
        out += c;
        out += '\0';
    }
    return out;
}

// Stores the bytes as the hub unchecked, bypassing SaveHub, so tests can plant a damaged one.
// STGM_CREATE replaces the hub that is there, and empty input leaves a stream of length zero.
void PutHub(CQuire& q, const std::string& bytes)
{
    IStream* s = NULL;
    ASSERT_EQ(S_OK, q.GetRootStorage()->CreateStream(L"HUB", STGM_CREATE | STGM_READWRITE
                                                                 | STGM_SHARE_EXCLUSIVE,
                                                     0, 0, &s));
    ULONG done = 0;
    if (!bytes.empty())
        s->Write(bytes.data(), (ULONG)bytes.size(), &done);
    // The stream is open exclusively; GetHub couldn't open it before this.
    s->Release();
}

TEST(Quire, CreateCloseLoadRoundTrip)
{
    {
        CQuire q;
        MakeDocument(q, "round.quire", 3);
        q.GetSummary()->SetTitle("Round trip");
        EXPECT_EQ(0u, q.Close());
        // Close also forgets the storage and the path, so the object is back to having no
        // document.
        EXPECT_EQ(NULL, q.GetRootStorage());
        EXPECT_EQ("", std::string(q.GetURL()));
    }
    // A new object, so what follows comes from the file and not from memory.
    CQuire q;
    ASSERT_EQ(0u, q.Load("round.quire"));
    EXPECT_FALSE(q.IsReadOnly());
    EXPECT_EQ("round.quire", std::string(q.GetURL()));
    EXPECT_EQ(3u, q.GetNumPages());
    EXPECT_EQ("Round trip", std::string(q.GetSummary()->GetTitle()));
    EXPECT_EQ("page 2", PageText(q, 2));
    EXPECT_EQ((std::vector<std::string>{ "A1=1", "A2=2", "A3=3" }), Records(q));
    // The full list of elements, so a stray or leftover stream would fail the test too. The
    // summary's name begins with the character 5.
    EXPECT_EQ((std::set<std::string>{ "\005SummaryInformation", "HUB", "PAGE0001", "PAGE0002",
                                      "PAGE0003" }),
              Elements(q.GetRootStorage()));
    // Loading the path that is already open answers 9 and keeps the document as it is.
    EXPECT_EQ(9u, q.Load("round.quire"));
    EXPECT_EQ(3u, q.GetNumPages());
}

TEST(Quire, LoadCodesForFilesThatAreNoDocuments)
{
    WriteFile("text.quire", "just some text, not a compound file at all");
    WriteFile("zero.quire", "");
    {
        // The block closes the document before its bytes are read for the shortened copy.
        CQuire q;
        MakeDocument(q, "whole.quire", 1);
    }
    // A compound file starts with a 512-byte header, so 700 bytes keep that and 188 bytes of what
    // follows.
    WriteFile("cut.quire", ReadFile("whole.quire").substr(0, 700));
    std::string noHub;
    {
        CQuire q;
        // Created and closed without SaveHub: a valid document that has no hub.
        ASSERT_EQ(0u, q.Create("nohub.quire"));
    }
    // 300 characters are more than MAX_PATH allows, which counts as a bad name (10) and not as a
    // missing file (3).
    std::string longName(300, 'n');
    struct Case { const char* path; UINT code; };
    const Case cases[] = {
        { "missing.quire", 3 }, { "no such folder\\x.quire", 3 }, { "text.quire", 5 },
        { "zero.quire", 5 }, { NULL, 3 }, { "", 3 }, { longName.c_str(), 10 },
        { "in|valid?.quire", 10 },
    };
    for (const Case& c : cases)
    {
        CQuire q;
        EXPECT_EQ(c.code, q.Load(c.path)) << (c.path ? c.path : "NULL");
        EXPECT_EQ(NULL, q.GetRootStorage());
        EXPECT_EQ("", std::string(q.GetURL()));
    }
    // Compared after the failed load, which must not change or repair the file. The exact code is
    // left open.
    std::string cut = ReadFile("cut.quire");
    CQuire q;
    EXPECT_NE(0u, q.Load("cut.quire"));
    EXPECT_EQ(cut, ReadFile("cut.quire"));
    EXPECT_EQ(NULL, q.GetRootStorage());
    // The same object loads a good file after its failure.
    EXPECT_EQ(0u, q.Load("nohub.quire"));
    // Starts as a non-null value to show that GetHub itself sets it to NULL when it fails.
    CQuireXMLRoot* hub = (CQuireXMLRoot*)1;
    EXPECT_EQ(4u, q.GetHub(&hub));
    EXPECT_EQ(NULL, hub);
}

// Sets the read-only flag as Load does when it can only read the file.
class CReadOnlyQuire : public CQuire
{
public:
    void MakeReadOnly() { m_bReadOnly = TRUE; }
};

// Expects a read-only document of two pages whose first page says "page 1". Calls that return a
// code must answer 4, the others NULL or FALSE, and the content must be the same afterwards.
void ExpectNoWrites(CQuire& q)
{
    CQuireXMLRoot hub("TESSARY");
    EXPECT_EQ(4u, q.SaveHub(&hub));
    CQuireXMLRoot* tree = PageTree("x");
    EXPECT_EQ(4u, q.SavePage(1, tree));
    delete tree;
    EXPECT_EQ(NULL, q.InsertPage(1, STGM_READWRITE));
    EXPECT_EQ(NULL, q.AddPageTail(STGM_READWRITE));
    EXPECT_EQ(4u, q.RemovePage(1));
    EXPECT_EQ(4u, q.MovePage(1, 2));
    UINT e = 0;
    EXPECT_EQ(NULL, q.GetImageStream(1, STGM_CREATE | STGM_READWRITE, "Y.JBG", &e));
    EXPECT_EQ(4u, e);
    EXPECT_EQ(NULL, q.GetPageStream(1, STGM_CREATE | STGM_READWRITE, "NLM"));
    EXPECT_FALSE(q.DestroyPageStream(1, "NLM"));
    // Here q is the destination: the source is a writable temporary document with one page, so the
    // 4 comes from q being read-only.
    CQuire other;
    ASSERT_EQ(0u, other.Create(NULL));
    other.AddPageTail(STGM_READWRITE);
    EXPECT_EQ(4u, other.CopyPage(1, &q));
    // Reading still works, and none of the calls above has changed the pages.
    EXPECT_EQ("page 1", PageText(q, 1));
    EXPECT_EQ(2u, q.GetNumPages());
}

TEST(Quire, ReadOnlyDocumentsAreNotWritten)
{
    {
        CQuire q;
        MakeDocument(q, "ro.quire", 2);
    }
    // The whole file is compared, so even a rewritten summary on Close would be noticed.
    std::string before = ReadFile("ro.quire");
    {
        CReadOnlyQuire q;
        ASSERT_EQ(0u, q.Load("ro.quire"));
        // Set after a normal load: the file itself could be written, so it is the flag alone that
        // holds the calls back.
        q.MakeReadOnly();
        ExpectNoWrites(q);
        EXPECT_EQ(0u, q.Close());
    }
    EXPECT_TRUE(before == ReadFile("ro.quire"));

    // A file the system will not let us write is opened for reading. (When
    // the tests run with rights that override the attribute, there is no
    // such file to be had.)
    SetFileAttributesA("ro.quire", FILE_ATTRIBUTE_READONLY);
    // Tries whether the attribute really stops writing for this user.
    HANDLE h = CreateFileA("ro.quire", GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    bool enforced = h == INVALID_HANDLE_VALUE;
    // The probe shares nothing, so left open it would make the load below fail.
    if (h != INVALID_HANDLE_VALUE)
        CloseHandle(h);
    if (enforced)
    {
        CQuire q;
        ASSERT_EQ(0u, q.Load("ro.quire"));
        EXPECT_TRUE(q.IsReadOnly());
        ExpectNoWrites(q);
        EXPECT_EQ(0u, q.Close());
        EXPECT_TRUE(before == ReadFile("ro.quire"));
    }
    Remove("ro.quire");
}

// Another program holds the file open and lets others read it but not
// write it: the document opens read-only, writes nothing and answers so;
// once the other handle goes, it opens for writing again.
TEST(Quire, FileHeldByAReaderThatDeniesWritingOpensReadOnly)
{
    {
        CQuire q;
        MakeDocument(q, "held.quire", 2);
    }
    const std::string before = ReadFile("held.quire");
    // Shares reading but not writing, so a second open that asks for write access is refused while
    // this handle lives.
    HANDLE other = CreateFileA("held.quire", GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING,
                               0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, other);
    {
        CQuire q;
        ASSERT_EQ(0u, q.Load("held.quire"));
        EXPECT_TRUE(q.IsReadOnly());
        EXPECT_EQ(2u, q.GetNumPages());
        ExpectNoWrites(q);
        // The title changes in memory; Close still answers 0 and drops it, as the byte comparison
        // further down shows.
        q.GetSummary()->SetTitle("not written");
        EXPECT_EQ(0u, q.Close());
    }
    // The flat interface says so too.
    ASSERT_EQ(0u, Load("held.quire"));
    EXPECT_TRUE(IsReadOnly());
    // Saving the summary of a read-only document reports success although nothing reaches the
    // file.
    EXPECT_EQ(0u, SaveSummary());
    Close();
    CloseHandle(other);
    EXPECT_TRUE(before == ReadFile("held.quire"));

    CQuire q;
    // With the handle gone the same file opens for writing, so being read-only depended on the
    // moment of loading.
    ASSERT_EQ(0u, q.Load("held.quire"));
    EXPECT_FALSE(q.IsReadOnly());
    EXPECT_NE(nullptr, q.AddPageTail(STGM_READWRITE));
    EXPECT_EQ(0u, q.Close());
    // The added page must have reached the file; this is the counterpart of the unchanged bytes
    // above.
    EXPECT_FALSE(before == ReadFile("held.quire"));
    Remove("held.quire");
}

// Files in the temporary folder and the working folder.
std::set<std::string> FilesHere()
{
    std::set<std::string> out;
    char temp[MAX_PATH];
    // The path ends in a backslash, like ".\\" below, so a name or "*" can be appended directly.
    GetTempPathA(MAX_PATH, temp);
    for (std::string dir : {std::string(temp), std::string(".\\")})
    {
        WIN32_FIND_DATAA fd;
        HANDLE h = FindFirstFileA((dir + "*").c_str(), &fd);
        if (h == INVALID_HANDLE_VALUE)
            continue;
        // FindFirstFile has already filled in the first entry, so it is taken before asking for
        // the next.
        do
            out.insert(dir + fd.cFileName);
        while (FindNextFileA(h, &fd));
        FindClose(h);
    }
    return out;
}

TEST(Quire, TemporaryDocumentLeavesNoFile)
{
    // The list from before is compared with the one after Close, so a leftover file shows up
    // whatever its name.
    const std::set<std::string> before = FilesHere();
    CQuire q;
    // A NULL path makes a temporary document.
    ASSERT_EQ(0u, q.Create(NULL));
    EXPECT_NE(nullptr, q.AddPageTail(STGM_READWRITE));
    EXPECT_EQ(1u, q.GetNumPages());
    EXPECT_EQ(0u, q.Close());
    EXPECT_EQ(before, FilesHere());
}

TEST(Quire, CreateReplacesAFileAndAnOpenDocumentIsClosedFirst)
{
    {
        CQuire q;
        MakeDocument(q, "first.quire", 2);
        // A second Create on the same object: the first file is closed
        // properly (summary written, nothing left open).
        ASSERT_EQ(0u, q.Create("second.quire"));
        CQuire other;
        // A document is opened exclusively, so this load works only because q has let go of the
        // file.
        EXPECT_EQ(0u, other.Load("first.quire"));
        EXPECT_EQ(2u, other.GetNumPages());
        // Needed before q loads the same file again; while it was open here the load would fail
        // with 4.
        other.Close();
        // And a Load on it too.
        EXPECT_EQ(0u, q.Load("first.quire"));
        CQuire third;
        EXPECT_EQ(0u, third.Load("second.quire"));
        // second.quire was created and got no pages before the load closed it.
        EXPECT_EQ(0u, third.GetNumPages());
    }
    CQuire q;
    // The file holds two pages at this point, and creating over it leaves none of them.
    ASSERT_EQ(0u, q.Create("first.quire"));
    EXPECT_EQ(0u, q.GetNumPages());
    // A new file is a document that opens: its summary and nothing else.
    EXPECT_EQ((std::set<std::string>{"\005SummaryInformation"}), Elements(q.GetRootStorage()));
}

TEST(Quire, FailedLoadDoesNotBlockTheNextOne)
{
    {
        CQuire q;
        MakeDocument(q, "busy.quire", 1);
    }
    CQuire holder;
    ASSERT_EQ(0u, holder.Load("busy.quire"));
    CQuire q;
    EXPECT_EQ(4u, q.Load("busy.quire"));      // opened exclusively elsewhere
    holder.Close();
    // The same object again: the refused load has left nothing behind that would answer 9 or keep
    // the file locked.
    EXPECT_EQ(0u, q.Load("busy.quire"));
}

TEST(Quire, DamagedSummaryGivesEightAndReleasesTheFile)
{
    {
        CQuire q;
        MakeDocument(q, "badsum.quire", 1);
    }
    {
        IStorage* stg = NULL;
        // Opened as a plain compound file, since CQuire offers no way to write a broken summary.
        ASSERT_EQ(S_OK, StgOpenStorage(L"badsum.quire", NULL, STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                       NULL, 0, &stg));
        IStream* s = NULL;
        ASSERT_EQ(S_OK, stg->CreateStream(L"\005SummaryInformation",
                                          STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                          &s));
        // Four bytes, the byte order mark and two zeros, are far less than the header of a
        // property set needs.
        s->Write("\xFE\xFF\0\0", 4, NULL);
        s->Release();
        // Both the stream and the storage must be released, or Load would meet a file that is open
        // elsewhere.
        stg->Release();
    }
    CQuire q;
    EXPECT_EQ(8u, q.Load("badsum.quire"));
    EXPECT_EQ(NULL, q.GetRootStorage());
    EXPECT_EQ(8u, q.Load("badsum.quire"));    // not 9: nothing was kept
    CQuire other;
    EXPECT_EQ(8u, other.Load("badsum.quire"));  // not locked either
}

TEST(Quire, BadHubStreams)
{
    CQuireXMLRoot good("TESSARY");
    AddRecord(&good, "A1", 1);
    CMemFile xml;
    good.Save(&xml, TRUE);
    std::string text(xml.GetLength(), '\0');
    // Saving leaves the position at the end, so it goes back to the start before reading.
    xml.SeekToBegin();
    xml.Read(&text[0], (UINT)text.size());
    std::string gz = Gzip(text);
    std::string badCrc = gz;
    // A gzip member ends with four bytes of CRC and four of length. The sixth byte from the end is
    // therefore in the CRC, and flipping one bit breaks the check but not the data.
    badCrc[badCrc.size() - 6] ^= 1;

    struct Case { const char* what; std::string bytes; UINT code; };
    // The expected codes tell the layers apart: 1 for no content, 4 for a damaged gzip member, 5
    // for bad XML, 6 for an XML version not supported. Bytes that don't begin like gzip are taken
    // as plain XML, so garbage gives 5. 0xFF is no real code; it marks the case where 4 and 5 are
    // both accepted.
    const Case cases[] = {
        { "good", gz, 0 },
        { "plain UTF-16, not gzip", text, 0 },
        { "empty member", Gzip(""), 1 },
        { "empty stream", "", 1 },
        { "malformed XML", Gzip(Utf16("<?xml version=\"1.0\"?><TESSARY><A></B></TESSARY>")), 5 },
        { "version 1.1", Gzip(Utf16("<?xml version=\"1.1\"?><TESSARY/>")), 6 },
        { "garbage, not gzip", std::string(300, '\x7F'), 5 },
        { "bad CRC", badCrc, 4 },
        { "cut in the trailer", gz.substr(0, gz.size() - 3), 4 },
        { "cut in the data", gz.substr(0, gz.size() / 2), 0xFF },
        { "bad header", std::string("\x1F\x8B\x09\x00", 4) + gz.substr(4), 4 },
    };
    CQuire q;
    ASSERT_EQ(0u, q.Create("hubs.quire"));
    for (const Case& c : cases)
    {
        // The same open document gets one hub after another, so GetHub has to read the stream anew
        // on each call.
        PutHub(q, c.bytes);
        // Non-null at first, so the check for NULL after a failure proves that GetHub cleared it.
        CQuireXMLRoot* hub = (CQuireXMLRoot*)1;
        UINT r = q.GetHub(&hub);
        if (c.code == 0xFF)
            EXPECT_TRUE(r == 4 || r == 5) << c.what << " " << r;
        else
            EXPECT_EQ(c.code, r) << c.what;
        if (r == 0)
        {
            ASSERT_TRUE(hub != NULL);
            EXPECT_EQ("TESSARY", std::string(hub->GetDocument()->GetTag()));
            delete hub;
        }
        else
            EXPECT_EQ(NULL, hub) << c.what;
    }
}

TEST(Quire, PageXmlBeyondTheCount)
{
    CQuire q;
    ASSERT_EQ(0u, q.Create("beyond.quire"));
    CQuireXMLRoot* tree = (CQuireXMLRoot*)1;
    // The document has no pages yet. Asking for one gives 4 and must not create it, which the
    // count and the storages below confirm.
    EXPECT_EQ(4u, q.GetPage(3, &tree));
    EXPECT_EQ(NULL, tree);
    EXPECT_FALSE(q.IsPageStream(3, "NLM"));
    const int bad[] = { 0, -1, -100 };
    for (int page : bad)
        EXPECT_EQ(4u, q.GetPage(page, &tree)) << page;
    EXPECT_EQ(0u, q.GetNumPages());
    EXPECT_EQ((std::set<std::string>{}), PageStorages(q));

    CQuireXMLRoot* page = PageTree("second");
    // Saving page 2 of an empty document fills the gap: PAGE0001 comes into being as well, so the
    // numbers stay without holes.
    EXPECT_EQ(0u, q.SavePage(2, page));
    delete page;
    EXPECT_EQ(2u, q.GetNumPages());
    EXPECT_EQ((std::set<std::string>{ "PAGE0001", "PAGE0002" }), PageStorages(q));
    EXPECT_EQ("second", PageText(q, 2));
    EXPECT_TRUE(q.IsPageStream(2, "NLM"));
    // The page that filled the gap has a storage but no XML stream, so GetPage answers 4 for it
    // although it counts as a page.
    EXPECT_FALSE(q.IsPageStream(1, "NLM"));
    EXPECT_EQ(4u, q.GetPage(1, &tree));
}

TEST(Quire, InsertAndAddPages)
{
    CQuire q;
    ASSERT_EQ(0u, q.Create("insert.quire"));
    EXPECT_NE(nullptr, q.AddPageTail(STGM_READWRITE));
    EXPECT_EQ(1u, q.GetNumPages());
    EXPECT_EQ((std::set<std::string>{ "PAGE0001" }), PageStorages(q));
    // Closed here; the next call creates the file anew on the same object, with three pages.
    q.Close();

    MakeDocument(q, "insert.quire", 3);
    // The new page takes number 2 and the pages from there on move up by one: old 2 and 3 become 3
    // and 4. It has no XML of its own yet.
    EXPECT_NE(nullptr, q.InsertPage(2, STGM_READWRITE));
    EXPECT_EQ(4u, q.GetNumPages());
    EXPECT_EQ("page 1", PageText(q, 1));
    EXPECT_FALSE(q.IsPageStream(2, "NLM"));
    EXPECT_EQ("page 2", PageText(q, 3));
    EXPECT_EQ("page 3", PageText(q, 4));
    EXPECT_NE(nullptr, q.AddPageHead(STGM_READWRITE));
    // Old page 1 has made room at the head, so it is now the second of five.
    EXPECT_EQ("page 1", PageText(q, 2));
    EXPECT_EQ(5u, q.GetNumPages());

    // With five pages the place after the last is 6, so 7 would leave a hole. Pages count from 1,
    // which rules out 0, and a new page can't be asked for with read access alone.
    EXPECT_EQ(NULL, q.InsertPage(7, STGM_READWRITE));
    EXPECT_EQ(NULL, q.InsertPage(0, STGM_READWRITE));
    EXPECT_EQ(NULL, q.InsertPage(1, STGM_READ));
    EXPECT_EQ(5u, q.GetNumPages());
    EXPECT_EQ(5u, PageStorages(q).size());
}

TEST(Quire, RemovePageRenumbersStoragesAndRecords)
{
    CQuire q;
    MakeDocument(q, "remove.quire", 3);
    // Both sides of the range: with three pages, 4 is the first number too high.
    const int bad[] = { 0, -1, 4, 1000 };
    for (int page : bad)
        EXPECT_EQ(7u, q.RemovePage(page)) << page;

    ASSERT_EQ(0u, q.RemovePage(2));
    EXPECT_EQ(2u, q.GetNumPages());
    EXPECT_EQ((std::set<std::string>{ "PAGE0001", "PAGE0002" }), PageStorages(q));
    // Page 3 has taken the number of the removed one, in its storage name and in its hub record:
    // A3 now says 2.
    EXPECT_EQ("page 3", PageText(q, 2));
    EXPECT_EQ((std::vector<std::string>{ "A1=1", "A3=2" }), Records(q));

    // The last page first, then the one that is left, so the first call has nothing to renumber
    // and the second removes the last page there is.
    ASSERT_EQ(0u, q.RemovePage(2));
    ASSERT_EQ(0u, q.RemovePage(1));
    EXPECT_EQ(0u, q.GetNumPages());
    EXPECT_EQ((std::set<std::string>{}), PageStorages(q));
    // The hub is still there but has no records; a lost hub would read "no hub".
    EXPECT_EQ((std::vector<std::string>{}), Records(q));
}

TEST(Quire, RemovePageWithAnUnreadableHubChangesNothing)
{
    CQuire q;
    MakeDocument(q, "nohubremove.quire", 3);
    // The XML breaks off inside a tag. RemovePage passes on GetHub's code 5, and the unchanged
    // pages below show that the hub is read before a storage is touched.
    PutHub(q, Gzip(Utf16("<?xml version=\"1.0\"?><TESSARY><broken")));
    EXPECT_EQ(5u, q.RemovePage(2));
    EXPECT_EQ(3u, q.GetNumPages());
    EXPECT_EQ((std::set<std::string>{ "PAGE0001", "PAGE0002", "PAGE0003" }), PageStorages(q));
    EXPECT_EQ("page 2", PageText(q, 2));
}

TEST(Quire, MovePageWithinTheDocument)
{
    CQuire q;
    MakeDocument(q, "move.quire", 3);
    // Pages move towards the end only: a target at or before the page gives 8, a number outside 1
    // to 3 gives 7. The records below show that the refused moves changed nothing.
    EXPECT_EQ(8u, q.MovePage(3, 1));
    EXPECT_EQ(8u, q.MovePage(2, 2));
    EXPECT_EQ(7u, q.MovePage(0, 2));
    EXPECT_EQ(7u, q.MovePage(1, 4));
    EXPECT_EQ((std::vector<std::string>{ "A1=1", "A2=2", "A3=3" }), Records(q));

    // Page 1 goes to the end and the two after it move down by one, so 1, 2, 3 becomes 2, 3, 1.
    // The hub records change their order along with their numbers.
    ASSERT_EQ(0u, q.MovePage(1, 3));
    EXPECT_EQ("page 2", PageText(q, 1));
    EXPECT_EQ("page 3", PageText(q, 2));
    EXPECT_EQ("page 1", PageText(q, 3));
    EXPECT_EQ((std::vector<std::string>{ "A2=1", "A3=2", "A1=3" }), Records(q));
    EXPECT_EQ((std::set<std::string>{ "PAGE0001", "PAGE0002", "PAGE0003" }), PageStorages(q));
}

TEST(Quire, CopyAndMovePagesBetweenDocuments)
{
    CQuire src;
    MakeDocument(src, "copysrc.quire", 3);
    CQuire dest;
    ASSERT_EQ(0u, dest.Create("copydest.quire"));

    const int bad[] = { 0, -1, 4 };
    // The range is that of the source, on which the call is made; the destination has no pages at
    // all yet.
    for (int page : bad)
        EXPECT_EQ(7u, src.CopyPage(page, &dest)) << page;
    EXPECT_EQ(0u, dest.GetNumPages());

    // The copy becomes page 1 of the destination, so its record changes from 2 to 1. The
    // destination had no hub before, and the copy gives it one.
    ASSERT_EQ(0u, src.CopyPage(2, &dest));
    EXPECT_EQ(1u, dest.GetNumPages());
    EXPECT_EQ("page 2", PageText(dest, 1));
    EXPECT_EQ((std::vector<std::string>{ "A2=1" }), Records(dest));

    // A move is a copy followed by removal: the destination gains its second page and the source
    // drops from three to two, with the matching record gone.
    ASSERT_EQ(0u, src.MovePage(3, &dest));
    EXPECT_EQ(2u, src.GetNumPages());
    EXPECT_EQ("page 3", PageText(dest, 2));
    EXPECT_EQ((std::vector<std::string>{ "A2=1", "A3=2" }), Records(dest));
    EXPECT_EQ((std::vector<std::string>{ "A1=1", "A2=2" }), Records(src));

    // A page without a record in the hub: 8, and the destination is as it was.
    CQuireXMLRoot hub("TESSARY");
    AddRecord(&hub, "A1", 1);
    // The new hub knows page 1 alone, while the storage of page 2 is still there.
    ASSERT_EQ(0u, src.SaveHub(&hub));
    EXPECT_EQ(8u, src.CopyPage(2, &dest));
    EXPECT_EQ(2u, dest.GetNumPages());
    EXPECT_EQ((std::set<std::string>{ "PAGE0001", "PAGE0002" }), PageStorages(dest));
}

TEST(Quire, ImageStreamsAndStorages)
{
    CQuire q;
    MakeDocument(q, "image.quire", 1);
    UINT e = 0;
    EXPECT_EQ(NULL, q.GetImageStream(1, STGM_READ, "Y.JBG", &e));
    // The error tells the two levels apart: 4 while the page has no image storage, 5 once the
    // storage exists but the stream doesn't.
    EXPECT_EQ(4u, e);                            // no image storage yet
    EXPECT_EQ(NULL, q.GetImageStorage(1, STGM_READ));
    // Write access creates the storage that the read-only request above didn't find.
    ASSERT_TRUE(q.GetImageStorage(1, STGM_READWRITE) != NULL);
    EXPECT_EQ(NULL, q.GetImageStream(1, STGM_READ, "Y.JBG", &e));
    EXPECT_EQ(5u, e);                            // no such stream
    IStream* s = q.GetImageStream(1, STGM_CREATE | STGM_READWRITE, "Y.JBG", &e);
    ASSERT_TRUE(s != NULL);
    s->Write("jbig", 4, NULL);
    // The stream has to be released before it can be opened again for reading.
    s->Release();
    s = q.GetImageStream(1, STGM_READ, "Y.JBG", &e);
    ASSERT_TRUE(s != NULL);
    char buf[8] = {};
    ULONG n = 0;
    s->Read(buf, sizeof buf, &n);
    s->Release();
    EXPECT_EQ("jbig", std::string(buf, n));

    IStorage* lut = q.GetLUTStorage(1, STGM_READWRITE);
    ASSERT_TRUE(lut != NULL);
    // The same pointer comes back, so it stays the document's and the test doesn't release it.
    EXPECT_EQ(lut, q.GetLUTStorage(1, STGM_READWRITE));   // served from the cache
    s = NULL;
    ASSERT_EQ(S_OK, lut->CreateStream(L"BGLUT", STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE,
                                      0, 0, &s));
    s->Release();
    s = q.GetBGLUTStream(1, STGM_READ | STGM_SHARE_EXCLUSIVE, "BGLUT");
    ASSERT_TRUE(s != NULL);
    s->Release();
    EXPECT_TRUE(q.DestroyBGLUTStream(1, "BGLUT"));
    EXPECT_EQ(NULL, q.GetBGLUTStream(1, STGM_READ | STGM_SHARE_EXCLUSIVE, "BGLUT"));
    EXPECT_TRUE(q.DestroyImageStream(1, "Y.JBG"));
    // The second call finds nothing to delete and says so.
    EXPECT_FALSE(q.DestroyImageStream(1, "Y.JBG"));
    EXPECT_TRUE(q.DestroyPageStream(1, "NLM"));
    EXPECT_FALSE(q.IsPageStream(1, "NLM"));
}

TEST(Quire, AStreamThatWillNotOpenIsNotReplaced)
{
    CQuire q;
    MakeDocument(q, "busystream.quire", 1);
    // Held open on purpose, so that the next open of the same stream is refused.
    IStream* held = q.GetPageStream(1, STGM_READ, "NLM");
    ASSERT_TRUE(held != NULL);
    // Already open (exclusively): this open fails, and must not become a
    // new, empty stream in its place.
    EXPECT_EQ(NULL, q.GetPageStream(1, STGM_READWRITE, "NLM"));
    held->Release();
    // The old text proves that the failed open didn't replace the stream.
    EXPECT_EQ("page 1", PageText(q, 1));
    q.Close();

    // The same for a page storage that is open elsewhere.
    ASSERT_EQ(0u, q.Load("busystream.quire"));
    IStorage* page = NULL;
    // Taken straight from the root storage, behind the document's back, so that its own open of
    // PAGE0001 fails until this one is released.
    ASSERT_EQ(S_OK, q.GetRootStorage()->OpenStorage(L"PAGE0001", NULL,
                                                    STGM_READ | STGM_SHARE_EXCLUSIVE, NULL, 0,
                                                    &page));
    EXPECT_EQ(NULL, q.GetPageStream(1, STGM_READWRITE, "NLM"));
    EXPECT_EQ(NULL, q.GetImageStorage(1, STGM_READWRITE));
    page->Release();
    EXPECT_EQ("page 1", PageText(q, 1));
    // Neither of the refused calls has made another page storage in place of the busy one.
    EXPECT_EQ(1u, q.GetNumPages());
}

TEST(Quire, WorkingCopyAndSavingItToAPath)
{
    CQuire src;
    MakeDocument(src, "orig.quire", 3);
    src.GetSummary()->SetTitle("Original");
    // Kept for the end of the test: the creation time must survive both the working copy and the
    // save.
    ULONGLONG created = src.GetSummary()->GetFileTime(PIDSI_CREATE_DTM_);
    src.Close();
    ASSERT_EQ(0u, src.Load("orig.quire"));

    // Without a path the copy goes to a temporary document. A constructor can't return a code, so
    // GetCopyResult gives it.
    CQuire work(&src, NULL);
    ASSERT_EQ(0u, work.GetCopyResult());
    ASSERT_TRUE(work.GetRootStorage() != NULL);
    EXPECT_FALSE(work.IsReadOnly());
    EXPECT_EQ(3u, work.GetNumPages());
    EXPECT_EQ("page 3", PageText(work, 3));
    // The source was never given these storages; the copy has made one for each page, so even a
    // read-only request finds it.
    for (int page = 1; page <= 3; page++)
        EXPECT_TRUE(work.GetLUTStorage(page, STGM_READ) != NULL) << page;
    work.GetSummary()->SetTitle("Edited");
    // This and the new title change the working copy alone; orig.quire gets them with the save
    // below.
    ASSERT_EQ(0u, work.RemovePage(1));
    // The source holds orig.quire open exclusively, and the save couldn't replace the file while
    // it does.
    src.Close();

    // Saving replaces the file only once the copy is complete.
    std::string before = ReadFile("orig.quire");
    {
        CQuire saved(&work, "orig.quire");
        ASSERT_EQ(0u, saved.GetCopyResult());
        ASSERT_TRUE(saved.GetRootStorage() != NULL);
        // The saved document is itself open on the file. The end of the block closes it, so that
        // the file can be read and loaded again.
        EXPECT_EQ("orig.quire", std::string(saved.GetURL()));
        EXPECT_EQ(2u, saved.GetNumPages());
    }
    EXPECT_NE(before, ReadFile("orig.quire"));
    CQuire back;
    ASSERT_EQ(0u, back.Load("orig.quire"));
    EXPECT_EQ(2u, back.GetNumPages());
    EXPECT_EQ("Edited", std::string(back.GetSummary()->GetTitle()));
    // Page 1 was removed in the working copy, so the old page 2 comes first.
    EXPECT_EQ("page 2", PageText(back, 1));
    EXPECT_EQ(created, back.GetSummary()->GetFileTime(PIDSI_CREATE_DTM_));
    back.Close();

    // No file of the save is left beside the document.
    WIN32_FIND_DATAA fd;
    // Looks in the working folder, where the saved document lies; an invalid handle means that no
    // such file was found.
    HANDLE h = FindFirstFileA("qu~*", &fd);
    EXPECT_EQ(INVALID_HANDLE_VALUE, h);
    if (h != INVALID_HANDLE_VALUE)
        FindClose(h);
}

TEST(Quire, AFailedSaveLeavesTheOriginal)
{
    CQuire src;
    MakeDocument(src, "keep.quire", 2);
    WriteFile("precious.quire", "the user's file");

    // A folder that does not exist: nothing is created.
    CQuire none(&src, "no such folder\\x.quire");
    EXPECT_NE(0u, none.GetCopyResult());
    EXPECT_EQ(NULL, none.GetRootStorage());

    // A file that cannot be replaced (open without sharing): it stays.
    HANDLE h = CreateFileA("precious.quire", GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, h);
    {
        CQuire blocked(&src, "precious.quire");
        EXPECT_NE(0u, blocked.GetCopyResult());
        EXPECT_EQ(NULL, blocked.GetRootStorage());
    }
    // Closed before the check, since the file couldn't be read while it is held, and ReadFile
    // would give an empty string.
    CloseHandle(h);
    EXPECT_EQ("the user's file", ReadFile("precious.quire"));
    WIN32_FIND_DATAA fd;
    HANDLE f = FindFirstFileA("qu~*", &fd);
    EXPECT_EQ(INVALID_HANDLE_VALUE, f);
    if (f != INVALID_HANDLE_VALUE)
        FindClose(f);

    // A source without a document gives no file at all.
    CQuire empty;
    CQuire fromNothing(&empty, "nothing.quire");
    EXPECT_EQ(3u, fromNothing.GetCopyResult());
    EXPECT_FALSE(Exists("nothing.quire"));
}

} // namespace
