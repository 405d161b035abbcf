// Damaged input for the document readers: seeded mutations of valid XML,
// gzip members, summary streams and whole documents. Each reader must
// return one of its own codes; no crash, no hang, no escaping exception.
#include "flat_test_support.h"
#include "xml_test_support.h"

#include <CompressFile.h>
#include <Summary.h>

#include <atomic>
#include <chrono>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

namespace {

// What the program is doing, for the crash and hang reports.
std::atomic<unsigned> g_progress(0);
// Holds the pointer, not a copy of the text, so the name passed to Mark must outlive every report.
// String literals, as the tests pass, do.
const char* volatile g_reader = "";
volatile int g_case = -1;

// Call this before each attempt. The name and case are stored before the counter moves, so a
// report names the attempt under way. The counter is also what the watchdog polls, so a loop that
// skips Mark looks like a hang once it runs long enough.
void Mark(const char* reader, int index)
{
    g_reader = reader;
    g_case = index;
    g_progress++;
}

// Continuing the search hands the exception on after the report, so the process still ends as a
// crash. The flush comes first because nothing may run afterwards to empty the buffer.
LONG WINAPI ReportCrash(EXCEPTION_POINTERS* info)
{
    fprintf(stderr, "crash 0x%08lx in %s case %d\n",
            info->ExceptionRecord->ExceptionCode, g_reader, g_case);
    fflush(stderr);
    return EXCEPTION_CONTINUE_SEARCH;
}

// A call that stops making progress for this long is a hang: the program
// says where and ends, rather than holding the test run until its timeout.
class CWatchdog
{
public:
    CWatchdog() : m_stop(false), m_thread([this] { Run(); }) {}
    // The flag must be set before the join, or the join would wait for a loop that has no reason
    // to end. The wait is roughly one 100 ms sleep at worst.
    ~CWatchdog()
    {
        m_stop = true;
        m_thread.join();
    }

private:
    void Run()
    {
        unsigned last = g_progress;
        int still = 0;
        while (!m_stop)
        {
            std::this_thread::sleep_for(std::chrono::milliseconds(100));
            unsigned now = g_progress;
            still = now == last ? still + 1 : 0;
            last = now;
            // The count restarts whenever the counter has moved, so 100 unchanged polls of 100 ms
            // mean about ten seconds without a Mark. The limit covers whatever runs between two
            // marks, building the valid input included.
            if (still >= 100)
            {
                fprintf(stderr, "hang in %s case %d\n", g_reader, g_case);
                fflush(stderr);
                // The stuck thread cannot be asked to return, so the process is ended from this
                // one, with a nonzero exit code that the test run sees as a failure.
                ExitProcess(3);
            }
        }
    }
    // Declared before m_thread because members are initialised in declaration order: the thread
    // reads this flag as soon as it starts.
    std::atomic<bool> m_stop;
    std::thread m_thread;
};

// googletest calls SetUp before the first test and TearDown after the last, so the watchdog thread
// lives just as long as the tests. AddGlobalTestEnvironment takes ownership of the object, which
// is why nothing here deletes it.
class Environment : public ::testing::Environment
{
public:
    void SetUp() override
    {
        SetUnhandledExceptionFilter(ReportCrash);
        m_dog = new CWatchdog;
    }
    void TearDown() override { delete m_dog; }

private:
    CWatchdog* m_dog = NULL;
};

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new Environment);

// Small, fixed generator: the same cases on every run.
class CRandom
{
public:
    // A xorshift state of zero would stay zero for good. Adding 1 gives seed 0 the state 1
    // instead.
    explicit CRandom(unsigned seed) : m_x(seed * 2654435761u + 1) {}
    unsigned Next()
    {
        m_x ^= m_x << 13;
        m_x ^= m_x >> 17;
        m_x ^= m_x << 5;
        return m_x;
    }
    // Gives 0 to n - 1. The test for zero avoids a division by zero, but the 0 it returns is then
    // not a valid index.
    size_t Below(size_t n) { return n == 0 ? 0 : Next() % n; }

private:
    unsigned m_x;
};

// One mutation of a valid input, chosen by the case number.
std::string Mutate(const std::string& good, int index, unsigned seed)
{
    // Each case has its own generator, so a failing case can be repeated alone from its number and
    // seed. While case numbers stay below 7919, neighbouring seeds do not share a starting value.
    CRandom rnd(seed * 7919u + (unsigned)index);
    std::string s = good;
    if (s.empty())
        return s;
    static const unsigned char special[] = { 0x00, 0xFF, 0x7F, 0x80 };
    static const unsigned huge[] = { 0xFFFFFFFFu, 0x7FFFFFFFu, 0x80000000u, 0x00010000u,
                                     0xFFFFFFFEu, 0x01000000u };
    switch (index % 7)
    {
    case 0:   // a few bit flips
        // One to four flips. Two may hit the same bit and cancel out, so a mutated input can equal
        // the valid one.
        for (int n = 1 + (int)rnd.Below(4); n > 0; n--)
            s[rnd.Below(s.size())] ^= (char)(1 << rnd.Below(8));
        break;
    case 1:   // bytes set to edge values
        for (int n = 1 + (int)rnd.Below(3); n > 0; n--)
            s[rnd.Below(s.size())] = (char)special[rnd.Below(4)];
        break;
    case 2:   // cut short at a point spread over the whole input
        // Uses the case number, not the generator. Case 2 cuts to 0 bytes; case 9 gives 1 * 7919 %
        // 3000 = 1919 for a 3000-byte input. The remainder is below the size, so the result is
        // always shorter than the input.
        s.resize((size_t)((unsigned long long)(index / 7) * 7919u % s.size()));
        break;
    case 3:   // a chunk repeated in place
    {
        size_t at = rnd.Below(s.size());
        // The position is below the size, so at least one byte remains and the length is 1 to 64
        // without running past the end.
        size_t len = 1 + rnd.Below(std::min<size_t>(64, s.size() - at));
        s.insert(at, s.substr(at, len));
        break;
    }
    case 4:   // a chunk of noise inserted
    {
        // The extra 1 lets the noise land after the last byte as well, as trailing garbage.
        size_t at = rnd.Below(s.size() + 1);
        std::string noise(1 + rnd.Below(32), '\0');
        for (char& c : noise)
            c = (char)rnd.Next();
        s.insert(at, noise);
        break;
    }
    case 5:   // a 32-bit field made huge (aligned, as the formats' fields are)
    {
        if (s.size() < 4)
            break;
        // Picks a whole 4-byte slot: with 10 bytes the offsets are 0 or 4, and the last two bytes
        // are never chosen here.
        size_t at = rnd.Below(s.size() / 4) * 4;
        unsigned v = huge[rnd.Below(sizeof(huge) / sizeof(huge[0]))];
        // Low byte first, as the binary formats store numbers: 0x00010000 becomes 00 00 01 00.
        for (int i = 0; i < 4; i++)
            s[at + i] = (char)(v >> (8 * i));
        break;
    }
    default:  // a 16-bit field or a character made extreme
    {
        if (s.size() < 2)
            break;
        // In UTF-16 text an even offset replaces one whole code unit, not halves of two
        // neighbours.
        size_t at = rnd.Below(s.size() / 2) * 2;
        unsigned v = rnd.Below(2) ? 0xFFFF : 0x8000;
        s[at] = (char)v;
        s[at + 1] = (char)(v >> 8);
        break;
    }
    }
    return s;
}

// A file that cannot be opened gives an empty string, not an error, so callers check the size or
// compare the contents.
std::string ReadFile(const char* path)
{
    std::ifstream f(path, std::ios::binary);
    std::stringstream s;
    s << f.rdbuf();
    return s.str();
}

void WriteFile(const char* path, const std::string& bytes)
{
    // A read-only file left by an earlier step would make the open below fail. The result is
    // ignored because on the first write there may be no file yet.
    SetFileAttributesA(path, FILE_ATTRIBUTE_NORMAL);
    std::ofstream f(path, std::ios::binary | std::ios::trunc);
    f << bytes;
}

std::string Gzip(const std::string& data)
{
    // The inner block ends the compressor's life before the bytes are taken from out, which has to
    // outlive it.
    CMemFile out;
    {
        CCompressFile z(&out, CCompressFile::ModeWrite, 12);
        if (!data.empty())
            z.Write(data.data(), (UINT)data.size());
        z.Detach();
    }
    return xmltest::Contents(out);
}

// The reading side of each reader, on given bytes; false when an exception
// left the call. Codes outside the reader's set fail the test.
bool LoadXml(const std::string& bytes, UINT chunk, int* code)
{
    try
    {
        CQuireXMLRoot root;
        *code = xmltest::LoadRoot(root, bytes, chunk);
        // Saving sits inside the same try, so an exception while writing a damaged but accepted
        // tree also counts as a failure.
        if (*code == QXML_OK)
            xmltest::SaveRoot(root);   // whatever was read can be written
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// The status is stored only when the call returns true, so callers must test the result before
// looking at it. The loop ends at the first empty read, which may mean the end or an error; the
// status tells which.
bool ReadGzip(const std::string& bytes, UINT piece, int* status, size_t* out)
{
    try
    {
        CMemFile in;
        if (!bytes.empty())
            in.Write(bytes.data(), (UINT)bytes.size());
        in.SeekToBegin();
        CCompressFile z(&in, CCompressFile::ModeRead, 0);
        std::vector<char> buf(piece);
        *out = 0;
        // Bounds a reader that keeps producing data. With one-byte pieces the 60000-byte input
        // needs 60000 reads and an empty one, well under the limit.
        for (int guard = 0; guard < 200000; guard++)
        {
            UINT n = z.Read(buf.data(), piece);
            if (n == 0)
                break;
            // A count above the buffer size would mean the reader wrote, or claims to have
            // written, past the end.
            if (n > piece)
                return false;
            *out += n;
        }
        *status = z.GetStatus();
        z.Detach();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// False means either an exception or a disagreement: reading from memory and reading from a stream
// must accept or refuse the same bytes. A refused set is a normal result, reported through ok.
bool ReadSummary(const std::string& bytes, BOOL* ok)
{
    try
    {
        CSummaryPropertySet set;
        *ok = set.ReadFrom((const BYTE*)bytes.data(), (DWORD)bytes.size());
        // Damage can pass the load and show only when a value is used, so an accepted set is
        // walked section by section and then written out. GetNext advances the position, which is
        // why the loops have no step of their own.
        if (*ok)
        {
            // Every value read is there to be fetched and written again.
            for (POSITION s = set.GetList().GetHeadPosition(); s != NULL;)
            {
                CSummarySection* sec = (CSummarySection*)set.GetList().GetNext(s);
                for (POSITION p = sec->GetList().GetHeadPosition(); p != NULL;)
                {
                    CSummaryProperty* prop = (CSummaryProperty*)sec->GetList().GetNext(p);
                    DWORD size = 0;
                    prop->Get(&size);
                }
            }
            std::vector<BYTE> again;
            set.WriteTo(again);
        }
        // The same bytes through a stream.
        IStream* stream = NULL;
        if (SUCCEEDED(CreateStreamOnHGlobal(NULL, TRUE, &stream)))
        {
            ULONG done = 0;
            if (!bytes.empty())
                stream->Write(bytes.data(), (ULONG)bytes.size(), &done);
            // Writing leaves the stream position at the end, so without this seek the second
            // reader would see no data.
            LARGE_INTEGER zero = {};
            stream->Seek(zero, STREAM_SEEK_SET, NULL);
            CSummaryPropertySet other;
            BOOL viaStream = other.ReadFromStream(stream);
            // Released before the comparison, so the early return does not leak the stream. Its
            // memory goes with it, as TRUE was passed at creation.
            stream->Release();
            if (viaStream != *ok)
                return false;
        }
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// Opens a document file, reads all its parts and closes it.
bool ReadQuire(const char* path, UINT* code)
{
    try
    {
        CQuire q;
        *code = q.Load(path);
        if (*code == QUIRE_OK)
        {
            CQuireXMLRoot* hub = NULL;
            // The hub and the pages are handed over as heap objects that the caller deletes.
            if (q.GetHub(&hub) == QUIRE_OK)
                delete hub;
            UINT pages = q.GetNumPages();
            // Pages count from 1. At most four are read, however many a damaged file claims to
            // have.
            for (UINT p = 1; p <= pages && p <= 4; p++)
            {
                CQuireXMLRoot* tree = NULL;
                if (q.GetPage((int)p, &tree) == QUIRE_OK)
                    delete tree;
            }
            q.GetSummary()->GetTitle();
            q.GetSummary()->GetEditTime();
            q.GetSummary()->GetCreateDate();
        }
        // Reached after a refused load too, so closing a document that never opened is also
        // exercised.
        q.Close();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// These functions take no document handle: Load sets the current document, the calls after it work
// on that one, and Close ends it. Close therefore runs whether or not the load succeeded, before
// the next case.
bool ReadFlat(const char* path, UINT* code)
{
    try
    {
        *code = Load(path);
        if (*code == 0)
        {
            long pages = 0;
            GetNumPages(&pages);
            HGLOBAL h = NULL;
            DWORD size = 0;
            if (GetWords(&h, &size) == 0 && h != NULL)
                GlobalFree(h);
            // Cleared before each call so that a call which succeeds without setting the handle
            // cannot cause the previous block to be freed twice.
            h = NULL;
            if (GetSummaryWords(&h, &size) == 0 && h != NULL)
                GlobalFree(h);
            h = NULL;
            if (GetAnnotationWords(&h, &size) == 0 && h != NULL)
                GlobalFree(h);
            char text[256];
            ULONG n = sizeof(text);
            GetTitle(text, &n);
            // The length goes in as the buffer size and may come back changed, so it is set again
            // before the buffer is reused.
            n = sizeof(text);
            GetEditTime(text, &n);
            ULONG words = 0;
            GetNumWords(&words);
        }
        Close();
        return true;
    }
    catch (...)
    {
        return false;
    }
}

// The valid inputs.
std::string GoodXml(int lines)
{
    CQuireXMLRoot root("NETLEAF");
    CQuireXMLNode* page = new CQuireXMLNode("PAGE", "", root.GetDocument());
    page->SetAttr("X", 0);
    page->SetAttr("WIDTH", 2480);
    // The literal is split because a hex escape takes as many hex digits as follow: without the
    // break, the e would join \xDF.
    page->SetAttr("NAME", "Gr\xFC\xDF" "e & <co>");
    for (int i = 0; i < lines; i++)
    {
        CQuireXMLNode* line = new CQuireXMLNode("LINE", "", page);
        CQuireXMLNode* word = new CQuireXMLNode("WORD", "Tom &amp; \"Jerry\" 'x'", line);
        word->SetAttr("Y", i * 40);
    }
    CQuireXMLNode* opt = new CQuireXMLNode(page);
    opt->SetTag("OPTIONS");
    new CQuireXMLNode("NAME", "COLOR", opt);
    new CQuireXMLNode("VALUE", "255", opt);
    std::string bytes = xmltest::SaveRoot(root);
    // A comment before the element, as files from elsewhere carry.
    std::string decl = xmltest::Utf16("<?xml version=\"1.0\"?>");
    std::string comment = xmltest::Utf16("<!-- made by hand -->\n");
    // The search uses the UTF-16 form because that is how the saved bytes are encoded. The comment
    // goes directly after the declaration, which must stay first in the document.
    size_t at = bytes.find(decl);
    if (at != std::string::npos)
        bytes.insert(at + decl.size(), comment);
    return bytes;
}

std::string GoodSummary()
{
    CSummary s;
    EXPECT_EQ(0, s.Init());
    s.SetTitle("A title of some length");
    s.SetAuthor("Someone");
    s.SetKeywords("alpha beta");
    s.SetNumPages(3);
    // Gives property 40 a name as well as a value, so the set holds a custom entry beside the
    // standard ones.
    s.GetSection()->SetName(40, "Custom");
    const char* text = "custom value";
    s.GetSection()->Set(40, text, VT_LPSTR);
    std::vector<BYTE> out;
    EXPECT_TRUE(s.GetPropertySet().WriteTo(out));
    return std::string(out.begin(), out.end());
}

const int kCases = 3500;   // a multiple of the seven kinds

// Two sizes of each input: one inside the readers' buffers, one across
// several refills of them.
TEST(RobustnessDocs, XmlReaderReturnsItsCodesOnDamagedDocuments)
{
    struct Input { int lines; int cases; };
    const Input inputs[] = { { 6, kCases }, { 300, 420 } };
    // Five chunk sizes against seven kinds of mutation share no factor, so every 35 cases pair
    // each kind with each size: 100 times over 3500 cases, 12 times over 420.
    static const UINT chunks[] = { 0x7FFFFFFF, 1, 3, 511, 8190 };
    for (const Input& in : inputs)
    {
        const std::string good = GoodXml(in.lines);
        int code = -1;
        // The undamaged input must load first. Otherwise refusals further down would say nothing
        // about the damage.
        ASSERT_TRUE(LoadXml(good, 0x7FFFFFFF, &code));
        ASSERT_EQ(QXML_OK, code);
        int loaded = 0;
        for (int i = 0; i < in.cases; i++)
        {
            Mark("xml", i);
            std::string bad = Mutate(good, i, 1 + in.lines);
            ASSERT_TRUE(LoadXml(bad, chunks[i % 5], &code))
                << "exception, case " << i << " of " << in.lines;
            // The range check relies on QXML_OK being the lowest code and QXML_NOFILE the highest.
            // A code added outside them needs this line changed.
            ASSERT_TRUE(code >= QXML_OK && code <= QXML_NOFILE)
                << "case " << i << " of " << in.lines << " code " << code;
            loaded += code == QXML_OK;
        }
        // The damage reaches both outcomes, or the cases prove little.
        EXPECT_GT(loaded, 0);
        EXPECT_LT(loaded, in.cases);
    }
}

TEST(RobustnessDocs, GzipReaderReturnsItsStatusOnDamagedMembers)
{
    struct Input { int size; int cases; };
    const Input inputs[] = { { 3000, kCases }, { 60000, 420 } };
    // From one byte per call up to more than the larger plain text, so both many small reads and a
    // single large one are tried.
    static const UINT pieces[] = { 1, 700, 5000, 100000 };
    for (const Input& in : inputs)
    {
        std::string plain;
        unsigned x = 99;
        for (int i = 0; i < in.size; i++)
        {
            // A fixed sequence, so the data is the same on every run. Every seventh byte is noise
            // and the others cycle through 19 letters, which mixes compressible runs with bytes
            // that are hard to predict.
            x = x * 1103515245u + 12345u;
            plain += (char)(i % 7 == 0 ? (x >> 24) : 'a' + i % 19);
        }
        const std::string good = Gzip(plain);
        int status = 99;
        size_t out = 0;
        ASSERT_TRUE(ReadGzip(good, 700, &status, &out));
        ASSERT_EQ(CCompressFile::StatusEnd, status);
        ASSERT_EQ(plain.size(), out);
        int whole = 0;
        for (int i = 0; i < in.cases; i++)
        {
            Mark("gzip", i);
            std::string bad = Mutate(good, i, 2 + in.size);
            ASSERT_TRUE(ReadGzip(bad, pieces[i % 4], &status, &out))
                << "case " << i << " of " << in.size;
            ASSERT_TRUE(status >= CCompressFile::StatusNoCoder && status <= CCompressFile::StatusEnd)
                << "case " << i << " of " << in.size << " status " << status;
            whole += status == CCompressFile::StatusEnd;
        }
        EXPECT_GT(whole, 0);
        EXPECT_LT(whole, in.cases);
    }
}

TEST(RobustnessDocs, SummaryReaderRefusesDamagedSets)
{
    const std::string good = GoodSummary();
    BOOL ok = FALSE;
    ASSERT_TRUE(ReadSummary(good, &ok));
    ASSERT_TRUE(ok);
    int read = 0;
    for (int i = 0; i < kCases; i++)
    {
        Mark("summary", i);
        std::string bad = Mutate(good, i, 3);
        ASSERT_TRUE(ReadSummary(bad, &ok)) << "case " << i;
        // The comparison turns any nonzero BOOL into 1, so the sum counts cases.
        read += ok != FALSE;
    }
    EXPECT_GT(read, 0);
    EXPECT_LT(read, kCases);
}

// A document with a summary, a hub and gzip page streams, as bytes.
std::string GoodQuireFile()
{
    // The file stays in the working directory after the call, and the tests that use it open it
    // again by this name.
    const char* path = "good.quire";
    {
        CQuire q;
        EXPECT_EQ(0u, q.Create(path));
        CQuireXMLRoot hub("TESSARY");
        for (int k = 1; k <= 2; k++)
        {
            CQuireXMLRoot tree("NETLEAF");
            new CQuireXMLNode("TEXT", ("page " + std::to_string(k)).c_str(), tree.GetDocument());
            EXPECT_EQ(0u, q.SavePage(k, &tree));
            CQuireXMLNode* rec = new CQuireXMLNode("MEDIAADAPTOR", "A", hub.GetDocument());
            new CQuireXMLNode("VALUE", std::to_string(k).c_str(), rec);
        }
        EXPECT_EQ(0u, q.SaveHub(&hub));
        q.GetSummary()->SetTitle("Fuzzed");
        EXPECT_EQ(0u, q.Close());
    }
    return ReadFile(path);
}

// Mutations of a compound file mostly land in its sectors of data; the
// first sectors (header, allocation table, directory) get their own share.
std::string MutateCompound(const std::string& good, int index, unsigned seed)
{
    // Odd cases damage only the first 2048 bytes, even ones the whole file. As 2 and 7 share no
    // factor, every 14 cases give each kind of mutation both treatments.
    if (index % 2 == 0 || good.size() < 2048)
        return Mutate(good, index, seed);
    std::string head = Mutate(good.substr(0, 2048), index, seed);
    // Putting the tail back would undo the cut. Case 9, for example, keeps 7919 % 2048 = 1775
    // bytes and nothing after them.
    if (index % 7 == 2)
        return head;   // cut within the structures
    // When the mutation inserted bytes, the tail moves by that amount and its sectors no longer
    // start at their expected offsets.
    return head + good.substr(2048);
}

TEST(RobustnessDocs, ContainerLoadsOrRefusesDamagedFiles)
{
    const std::string good = GoodQuireFile();
    ASSERT_GT(good.size(), 2048u);
    UINT code = 99;
    ASSERT_TRUE(ReadQuire("good.quire", &code));
    ASSERT_EQ(0u, code);
    int loaded = 0;
    for (int i = 0; i < 1400; i++)
    {
        Mark("quire", i);
        WriteFile("bad.quire", MutateCompound(good, i, 4));
        ASSERT_TRUE(ReadQuire("bad.quire", &code)) << "case " << i;
        ASSERT_LE(code, (UINT)QUIRE_BADNAME) << "case " << i;
        loaded += code == QUIRE_OK;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, 1400);
}

DWORD Dword(const std::string& b, size_t at)
{
    // The BYTE casts stop a char such as 0xFF from being sign-extended over the higher bytes. The
    // last byte is widened to DWORD so that its shift cannot reach the sign bit of an int. The
    // caller must leave four bytes from the offset.
    return (BYTE)b[at] | ((BYTE)b[at + 1] << 8) | ((BYTE)b[at + 2] << 16)
           | ((DWORD)(BYTE)b[at + 3] << 24);
}

void Poke(std::string& b, size_t at, DWORD v)
{
    for (int i = 0; i < 4; i++)
        b[at + i] = (char)(v >> (8 * i));
}

// Tables that loop used to hang the platform's reader inside Load.
TEST(RobustnessDocs, ContainerRefusesTablesThatLoop)
{
    const std::string good = GoodQuireFile();
    // The 512-byte header comes before sector 0, hence the 1: sector 3 starts at (3 + 1) * 512 =
    // 2048.
    const size_t dir = (Dword(good, 0x30) + 1) * 512;   // first directory sector
    const size_t fat = (Dword(good, 0x4C) + 1) * 512;   // first allocation sector
    // The first storage after the root (a page).
    DWORD used = 1;
    // Directory entries are 128 bytes, so the first sector holds four and entry 0 is the root. The
    // byte at offset 66 is the entry type, where 1 means a storage.
    while (used < 4 && good[dir + 128 * used + 66] != 1)
        used++;
    ASSERT_LT(used, 4u);
    const size_t entry = dir + 128 * used;
    struct Case { const char* what; size_t at; DWORD value; };
    // In a directory entry, offset 68 holds the left sibling and 76 the child, both as entry
    // numbers. In the allocation table, the 4-byte slot of a sector holds the next sector, so a
    // slot with its own number never ends. That slot lies in the first table sector only for
    // sector numbers below 128.
    const Case cases[] = {
        { "entry its own left sibling", entry + 68, used },
        { "entry its own child", entry + 76, used },
        { "root's child back to the root", dir + 76, 0 },
        { "directory chain onto itself", fat + 4 * Dword(good, 0x30), Dword(good, 0x30) },
    };
    for (const Case& c : cases)
    {
        std::string bad = good;
        Poke(bad, c.at, c.value);
        WriteFile("loop.quire", bad);
        Mark("loop", (int)(&c - cases));
        CQuire q;
        EXPECT_EQ((UINT)QUIRE_FORMAT, q.Load("loop.quire")) << c.what;
        EXPECT_EQ(NULL, q.GetRootStorage()) << c.what;
        // Refusing a file must not alter it, so the bytes on disk are compared with those written.
        EXPECT_EQ(bad, ReadFile("loop.quire")) << c.what;
    }
    CQuire q;
    // Guards against a check that refuses everything: the undamaged file must still open.
    EXPECT_EQ((UINT)QUIRE_OK, q.Load("good.quire"));
}

TEST(RobustnessDocs, FlatLoadOpensOrRefusesDamagedFiles)
{
    flattest::CurrentGuard guard;
    // Built through the helper into its own file, so this test does not depend on good.quire from
    // the container tests.
    flattest::MakeDoc("flatgood.quire", 2);
    const std::string good = ReadFile("flatgood.quire");
    ASSERT_GT(good.size(), 2048u);
    UINT code = 99;
    ASSERT_TRUE(ReadFlat("flatgood.quire", &code));
    ASSERT_EQ(0u, code);
    int loaded = 0;
    for (int i = 0; i < 1000; i++)
    {
        Mark("flat", i);
        WriteFile("flatbad.quire", MutateCompound(good, i, 5));
        ASSERT_TRUE(ReadFlat("flatbad.quire", &code)) << "case " << i;
        ASSERT_LE(code, (UINT)QUIRE_BADNAME) << "case " << i;
        loaded += code == 0;
    }
    EXPECT_GT(loaded, 0);
    EXPECT_LT(loaded, 1000);
}

}  // namespace
