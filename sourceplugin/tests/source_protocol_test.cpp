// The source through the engine stand-in's driver: whole documents built
// through the flat interface (and left as they were), the protocol's
// answers, and bad input.
#include "source_test_support.h"
#include "../../doclib/tests/file_stamp.h"

#include <cstring>
#include <memory>

using namespace srctest;

namespace
{
// The second page is the grey one. Sizes and word counts differ from page to page, so that a
// mixed-up page shows.
const std::vector<PageSpec> kThreePages = {
    { 300, 200, false, true, SomeLines(4, 3, 0) },
    { 260, 180, true, true, SomeLines(3, 4, 1) },
    { 320, 150, false, true, SomeLines(2, 2, 2) },
};

// The engine's image equals the library's page bitmap row for row: red,
// green, blue from the top row down, or each pixel's luminance.
void ExpectImage(const std::string& path, const ZETA_PAGE& page, bool grey)
{
    // The caller owns the bitmap and deletes it at the end.
    CDIB* dib = LibraryBitmap(path, page.number);
    ASSERT_TRUE(dib != NULL);
    const int w = dib->GetWidth(), h = dib->GetHeight();
    ASSERT_EQ(w, page.width);
    ASSERT_EQ(h, page.height);
    EXPECT_EQ((int)dib->GetXRes(), page.xres);
    ASSERT_EQ(grey ? 1 : 3, page.channels);
    ASSERT_EQ((size_t)w * h * page.channels, page.pixels.size());
    // The row loop ends at the first row with a difference, so a wrong image gives one failure and
    // not one for each row.
    int wrong = 0;
    for (int y = 0; y < h && wrong == 0; y++)
    {
        // GetLine counts from the bottom and stores blue, green, red; the engine's pixels run from
        // the top and store red, green, blue.
        const BYTE* s = (const BYTE*)dib->GetLine(h - 1 - y);
        const BYTE* d = &page.pixels[(size_t)y * w * page.channels];
        for (int x = 0; x < w; x++, s += 3)
        {
            // The same weights and rounding as the store's, so the greys must match exactly and
            // not just closely.
            if (grey)
                wrong += d[x] != (BYTE)((77 * s[2] + 150 * s[1] + 29 * s[0] + 128) >> 8);
            else
                wrong += d[3 * x] != s[2] || d[3 * x + 1] != s[1] || d[3 * x + 2] != s[0];
        }
        EXPECT_EQ(0, wrong) << "page " << page.number << " row " << y;
    }
    delete dib;
}

// The engine's words are the page's words with their fonts and boxes.
void ExpectWords(const PageSpec& expected, const ZETA_PAGE& page)
{
    std::vector<ZETA_WORD> got = WordsOf(page);
    // The lines are joined in order, because the engine returns the words of a page as one list.
    std::vector<Word> want;
    for (const std::vector<Word>& line : expected.lines)
        want.insert(want.end(), line.begin(), line.end());
    ASSERT_EQ(want.size(), got.size()) << "page " << page.number;
    for (size_t i = 0; i < want.size(); i++)
    {
        const Word& w = want[i];
        const ZETA_WORD& g = got[i];
        const Style& s = kStyles[w.font];
        EXPECT_EQ(Wide(w.text), g.text) << i;
        EXPECT_EQ(Px(w.box.left), g.left) << w.text;
        EXPECT_EQ(Px(w.box.top), g.top) << w.text;
        EXPECT_EQ(Px(w.box.right), g.right) << w.text;
        EXPECT_EQ(Px(w.box.bottom), g.bottom) << w.text;
        EXPECT_EQ(s.points, g.pointSize) << w.text;
        // Bold needs a weight above 700; a style of exactly 700 is expected plain.
        int style = (s.weight > 700 ? ZETA_STYLE_BOLD : 0) | (s.italic ? ZETA_STYLE_ITALIC : 0)
            | (s.underline ? ZETA_STYLE_UNDERLINE : 0);
        EXPECT_EQ(style, g.style) << w.text;
        // Font ids belong to the page's table and need not equal the style index, so the face is
        // looked up by id. It stays empty when the table lacks the id, and the comparison then
        // fails.
        const char* face = "";
        for (const ZETA_FONT& f : page.fonts)
            if (f.id == g.font)
                face = f.def.name;
        EXPECT_STREQ(s.face, face) << w.text;
    }
}
}

TEST(SourceDocuments, EnginesReceiveEveryPageImageAndTheWords)
{
    struct Case
    {
        const char* what;
        std::vector<PageSpec> pages;
    };
    const Case cases[] = {
        { "no pages", {} },
        { "one colour page", { { 240, 160, false, true, SomeLines(2, 3, 0) } } },
        { "three pages, colour and grey", kThreePages },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = "document.quire";
        BuildDocument(path, c.pages);
        // Each document is read twice, in colour and in grey, with the leak and file checks made
        // around each run.
        for (bool grey : { false, true })
        {
            LiveCount before;
            // The stamp has to be taken after the document is built and before the run, or it
            // would not show a change made by reading.
            const filestamp::Stamp file = filestamp::Before(path);
            ZETA_RUN run = RunDocument(path, grey, 37);
            EXPECT_EQ(ZETA_OK, run.status) << run.failedStep;
            // The engine only reads: the document is left as it was.
            EXPECT_TRUE(filestamp::Unchanged(path, file));
            EXPECT_EQ((long)c.pages.size(), run.pageCount);
            // Fatal, because the loop below indexes c.pages by the pages received. For the
            // document without pages the loop does nothing and only the status and counts are
            // tested.
            ASSERT_EQ(c.pages.size(), run.pages.size());
            for (size_t p = 0; p < run.pages.size(); p++)
            {
                const ZETA_PAGE& page = run.pages[p];
                ASSERT_EQ(2u, page.regions.size());
                EXPECT_EQ(QUIRE_REGION_TEXT, page.regions[0].type);
                EXPECT_EQ(2u, page.regions[0].count);
                EXPECT_EQ(300, page.regions[0].resolution);
                // The picture region at 150 dpi.
                EXPECT_EQ(QUIRE_REGION_BITMAP, page.regions[1].type);
                EXPECT_EQ(1u, page.regions[1].count);
                // At 150 dpi these edges lie 1 inch from the left and 2.5 inches from the top.
                EXPECT_EQ(150, page.regions[1].left);
                EXPECT_EQ(375, page.regions[1].bottom);
                EXPECT_EQ(150, page.regions[1].resolution);
                // Both regions share one store for the page image; the text region's second store
                // is the one it doesn't share.
                EXPECT_EQ(page.regions[0].stores[0], page.regions[1].stores[0]);
                ExpectImage(path, page, grey);
                ExpectWords(c.pages[p], page);
                // A grey page read in colour must have equal channels. The step of 3 * 97 bytes
                // tests every 97th pixel and stays on its red byte; for 260 by 180 pixels that
                // makes 483 samples.
                if (c.pages[p].grey && !grey)
                {
                    for (size_t k = 0; k + 2 < page.pixels.size(); k += 3 * 97)
                        ASSERT_TRUE(page.pixels[k] == page.pixels[k + 1]
                                    && page.pixels[k] == page.pixels[k + 2]);
                }
            }
            // The source kept nothing of the document.
            EXPECT_EQ(before.objects, EOBJECT::LiveObjects());
            EXPECT_EQ(before.records, ZetaLiveRecords());
        }
        Remove(path);
    }
}

TEST(SourceDocuments, TheModuleIsLoadedByItsExportedName)
{
    const std::string path = "named.quire";
    BuildDocument(path, { { 200, 100, false, true, SomeLines(1, 2, 0) } });
    ZETA_OPTIONS options = { FALSE, 0 };
    ZETA_RUN run;
    EXPECT_EQ(ZETA_OK, ZetaRunPlugin("Quireview.src", "ID_ESOURCE_QUIRE", path.c_str(), options, run));
    ASSERT_EQ(1u, run.pages.size());
    EXPECT_EQ(200, run.pages[0].width);
    EXPECT_EQ(2u, WordsOf(run.pages[0]).size());
    // Only success is ruled out here; the exact status for a module that cannot be loaded is left
    // open.
    EXPECT_NE(ZETA_OK, ZetaRunPlugin("NoSuchModule.src", "ID_ESOURCE_QUIRE", path.c_str(),
                                     options, run));
    Remove(path);
}

// ---------------------------------------------------------------------------
// The protocol

class SourceProtocol : public ::testing::Test
{
protected:
    // Every test starts from a fresh three-page document, which some of them then overwrite.
    void SetUp() override { BuildDocument(m_path, kThreePages); }
    void TearDown() override
    {
        // Setup comes before the removal so that the source lets go of a document a test left
        // open; Windows would refuse to delete it.
        m_source.Setup();
        Remove(m_path);
    }

    ESTATUS SetFile(const char* name)
    {
        // The provider is a member because it must outlive this call: setting the file only checks
        // the name, and the document is opened later, by the first question for pages or the first
        // PageSetup.
        m_provider.reset(new EFILENAME_PROVIDER(name));
        EVALUE value((EOBJECT*)m_provider.get());
        return m_source.Set(ZETA_VALUE_FILE, value);
    }

    // Returns the pages still to come and passes the status out when asked. Failures are expected
    // to give 0, so a caller that must tell an empty document from a failed one needs the status.
    long Pages(ESTATUS* status = NULL)
    {
        EVALUE out;
        ESTATUS s = m_source.Get(ZETA_VALUE_PAGES, &out);
        if (status != NULL)
            *status = s;
        return out.Long();
    }

    std::string m_path = "protocol.quire";
    ESOURCE_QUIRE m_source;
    std::unique_ptr<EFILENAME_PROVIDER> m_provider;
};

TEST_F(SourceProtocol, PagesAreCountedDownAndTheDocumentClosedAfterTheLast)
{
    ASSERT_EQ(ZETA_OK, m_source.Setup());
    ASSERT_EQ(ZETA_OK, SetFile(m_path.c_str()));
    EXPECT_EQ(3, Pages());
    for (long left = 3; left > 0; left--)
    {
        EXPECT_EQ(left, Pages());
        ASSERT_EQ(ZETA_OK, m_source.PageSetup(0));
        // Preparing a page twice is answered with ZETA_S_MORE and does not advance; only PageDone
        // moves on, as the count at the top of the loop shows.
        EXPECT_EQ(ZETA_S_MORE, m_source.PageSetup(0));
        int regions = m_source.GetNumRegions();
        EXPECT_EQ(2, regions);
        rnode record;
        // Valid indexes are 0 to regions - 1; the two calls below try the nearest index outside at
        // each end.
        EXPECT_EQ(ZETA_OK, m_source.GetRegion(regions - 1, &record));
        EXPECT_EQ(ZETA_E_NOTHING, m_source.GetRegion(regions, &record));
        EXPECT_EQ(ZETA_E_NOTHING, m_source.GetRegion(-1, &record));
        ASSERT_EQ(ZETA_OK, m_source.PageDone());
    }
    // Closed: the file can be opened for writing again.
    CQuire doc;
    // A document still held by the source would load read-only or not at all.
    EXPECT_EQ(0u, doc.Load(m_path.c_str()));
    EXPECT_FALSE(doc.IsReadOnly());
    doc.Close();
    // After the last page the source doesn't open the file again by itself. It counts 0 and
    // refuses set-up until Setup and a new file.
    EXPECT_EQ(0, Pages());
    EXPECT_EQ(0, m_source.GetNumRegions());
    EXPECT_EQ(ZETA_E_NOTHING, m_source.PageSetup(0));
    // Setup starts again from the beginning.
    m_source.Setup();
    ASSERT_EQ(ZETA_OK, SetFile(m_path.c_str()));
    EXPECT_EQ(3, Pages());
}

TEST_F(SourceProtocol, TheFileToReadIsCheckedWhenSet)
{
    struct Case
    {
        const char* name;
        ESTATUS status;
        bool kept;
    };
    // Only the extension is tested, in either case; the word alone without a dot doesn't count as
    // one. Whether the file exists isn't asked here. An empty name passes.
    const Case cases[] = {
        { "protocol.quire", ZETA_OK, true },
        { "PROTOCOL.QUIRE", ZETA_OK, true },
        { "protocol.txt", ZETA_E_FILETYPE, false },
        { "quire", ZETA_E_FILETYPE, false },
        { "", ZETA_OK, true },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(c.status, SetFile(c.name));
        ESTATUS status;
        Pages(&status);
        // Forgotten: no provider to open with.
        if (!c.kept)
        {
            EXPECT_EQ(ZETA_E_OPEN, status);
        }
        // Drops the document the case may have opened, so that the next name starts from an idle
        // source.
        m_source.Setup();
    }
    // An empty name is taken but gives nothing to prepare.
    ASSERT_EQ(ZETA_OK, SetFile(""));
    // ZETA_E_NOTHING, unlike the ZETA_E_OPEN of a source without a provider or of a file that
    // cannot be opened.
    EXPECT_EQ(ZETA_E_NOTHING, m_source.PageSetup(0));
    EXPECT_EQ(0, m_source.GetNumRegions());

    // "x" forgets the provider; other texts and values are no provider.
    ASSERT_EQ(ZETA_OK, SetFile(m_path.c_str()));
    EVALUE x("x");
    EXPECT_EQ(ZETA_OK, m_source.Set(ZETA_VALUE_FILE, x));
    ESTATUS status;
    EXPECT_EQ(0, Pages(&status));
    EXPECT_EQ(ZETA_E_OPEN, status);
    // The name as plain text is refused although it is a valid one, for only a provider object is
    // taken. The cast on NULL picks the pointer form of EVALUE rather than a number.
    EVALUE name("protocol.quire"), none((void*)NULL), number(7);
    EXPECT_EQ(ZETA_E_OPEN, m_source.Set(ZETA_VALUE_FILE, name));
    EXPECT_EQ(ZETA_E_OPEN, m_source.Set(ZETA_VALUE_FILE, none));
    EXPECT_EQ(ZETA_E_OPEN, m_source.Set(ZETA_VALUE_FILE, number));
    // This is an object, but of the wrong class, so the check must look at the class and not just
    // at the kind of value.
    EVALUE notProvider((EOBJECT*)&m_source);
    EXPECT_EQ(ZETA_E_OPEN, m_source.Set(ZETA_VALUE_FILE, notProvider));
}

TEST_F(SourceProtocol, ValuesAndIdentity)
{
    EVALUE out;
    EXPECT_EQ(ZETA_E_VALUEID, m_source.Get(999, &out));
    EVALUE any(1);
    EXPECT_EQ(ZETA_E_VALUEID, m_source.Set(999, any));
    // Setting the page count is accepted, unlike an unknown id, which gives ZETA_E_VALUEID.
    EXPECT_EQ(ZETA_OK, m_source.Set(ZETA_VALUE_PAGES, any));
    EXPECT_EQ(ZETA_OK, m_source.Get(ZETA_VALUE_TEXTSOURCE, &out));
    EXPECT_EQ(1, out.Long());
    EXPECT_EQ(ZETA_OK, m_source.Get(ZETA_VALUE_HASTEXT, &out));
    // The flag is stored as a byte but must still read as a number through Long.
    EXPECT_EQ(EVALUE::BYTE, out.Type());
    EXPECT_EQ(1, out.Long());
    EXPECT_EQ(ZETA_OK, m_source.Get(ZETA_VALUE_LANGUAGE, &out));
    // No file has been set yet, so 1033 is the language the source starts with.
    EXPECT_EQ(1033, out.Long());
    // The casts give the braced list a single element type, which the loop needs to deduce it.
    for (CLASS_ID id : { 4301, 4310, 8117, (int)ZETA_CLASS_SOURCE, (int)ZETA_CLASS_STORE })
        EXPECT_TRUE(m_source.IsA(id)) << id;
    EXPECT_FALSE(m_source.IsA(QUIRE_CLASS_DIB_STORE));
    EXPECT_EQ(4310, m_source.ClassID());
    EXPECT_STREQ("ID_ESOURCE_QUIRE", m_source.Name());
    const char* text = NULL;
    EXPECT_EQ(ZETA_OK, m_source.Description(&text));
    EXPECT_STREQ("Quire File Source", text);
    // A copy starts idle, whatever the original holds.
    ASSERT_EQ(ZETA_OK, SetFile(m_path.c_str()));
    EXPECT_EQ(3, Pages());
    // Made while the original has a document open, the copy must have neither the document nor the
    // provider.
    ESOURCE_QUIRE copy(m_source);
    EXPECT_EQ(ZETA_E_NOTHING, copy.PageSetup(0));
}

TEST_F(SourceProtocol, ADocumentWithoutPagesHasNoRegions)
{
    BuildDocument(m_path, {});
    ASSERT_EQ(ZETA_OK, SetFile(m_path.c_str()));
    EXPECT_EQ(0, Pages());
    // Set-up succeeds here, with no regions, whereas after the last page of a longer document it
    // gives ZETA_E_NOTHING.
    ASSERT_EQ(ZETA_OK, m_source.PageSetup(0));
    EXPECT_EQ(0, m_source.GetNumRegions());
    rnode record;
    EXPECT_EQ(ZETA_E_NOTHING, m_source.GetRegion(0, &record));
    EXPECT_EQ(ZETA_OK, m_source.PageDone());
    EXPECT_EQ(0, Pages());
}

// ---------------------------------------------------------------------------
// Bad input

TEST_F(SourceProtocol, PagesThatCannotBeReadFailWithTheEnginesStatus)
{
    // Page 2 has no image: its set-up fails (with the engine's status, not
    // the library's code), keeps nothing, and fails the same way again.
    std::vector<PageSpec> pages = kThreePages;
    pages[1].image = false;
    BuildDocument(m_path, pages);
    ASSERT_EQ(ZETA_OK, SetFile(m_path.c_str()));
    // Taken after SetFile, so the provider is part of both counts and only what reading adds can
    // differ.
    LiveCount before;
    EXPECT_EQ(3, Pages());
    ASSERT_EQ(ZETA_OK, m_source.PageSetup(0));
    ASSERT_EQ(ZETA_OK, m_source.PageDone());
    // A second baseline, because the document is still open between pages and may hold objects of
    // its own that the first count lacks.
    const long afterPageOne = EOBJECT::LiveObjects();
    // Repeating shows that a failed set-up neither skips the page nor gathers objects with each
    // attempt.
    for (int attempt = 0; attempt < 3; attempt++)
    {
        EXPECT_EQ(ZETA_E_OPEN, m_source.PageSetup(0));
        EXPECT_EQ(0, m_source.GetNumRegions());
        EXPECT_EQ(afterPageOne, EOBJECT::LiveObjects());
    }
    m_source.Done();
    EXPECT_EQ(before.objects, EOBJECT::LiveObjects());
    EXPECT_EQ(before.records, ZetaLiveRecords());

    // The driver stops at the page and reports it.
    ZETA_RUN run = RunDocument(m_path);
    EXPECT_EQ(ZETA_E_OPEN, run.status);
    EXPECT_EQ("PageSetup", run.failedStep);
    // The failed page is recorded too, and the third page is never reached.
    ASSERT_EQ(2u, run.pages.size());
    EXPECT_EQ(ZETA_OK, run.pages[0].status);
    EXPECT_EQ(ZETA_E_OPEN, run.pages[1].status);
}

TEST_F(SourceProtocol, DamagedAndMissingDocumentsCannotBeOpened)
{
    struct Case
    {
        const char* what;
        std::string bytes;     // the file's content; none: no file
    };
    // The good document written by SetUp is read in whole, so that the truncated case starts with
    // real content. The inner block closes the file before the cases run.
    std::string whole;
    {
        CFile f(m_path.c_str(), CFile::modeRead);
        whole.resize((size_t)f.GetLength());
        f.Read(&whole[0], (UINT)whole.size());
    }
    const Case cases[] = {
        { "missing", std::string() },
        { "truncated", whole.substr(0, 1536) },
        { "not a compound file", std::string(4096, 'q') },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        const std::string path = "damaged.quire";
        Remove(path);
        // Empty content stands for the missing file. The removal before it ensures that no file of
        // that name is left from an earlier run.
        if (!c.bytes.empty())
        {
            CFile f(path.c_str(), CFile::modeCreate | CFile::modeWrite);
            f.Write(c.bytes.data(), (UINT)c.bytes.size());
        }
        // The name has the right extension and is accepted; only opening can find the damage.
        ASSERT_EQ(ZETA_OK, SetFile(path.c_str()));
        LiveCount before;
        ESTATUS status;
        EXPECT_EQ(0, Pages(&status));
        EXPECT_EQ(ZETA_E_OPEN, status);
        // Both ways to open are tried: asking for the page count above and setting up a page
        // below. Setup and setting the same provider again let the second one start afresh.
        m_source.Setup();
        EVALUE again((EOBJECT*)m_provider.get());
        ASSERT_EQ(ZETA_OK, m_source.Set(ZETA_VALUE_FILE, again));
        EXPECT_EQ(ZETA_E_OPEN, m_source.PageSetup(0));
        EXPECT_EQ(0, m_source.GetNumRegions());
        m_source.Setup();
        EXPECT_EQ(before.objects, EOBJECT::LiveObjects());
        Remove(path);
    }
}

// Bad page text is not an error for the run: the second page comes without regions and the third
// is read as usual.
TEST_F(SourceProtocol, UnreadablePageXmlGivesAPageWithoutRegions)
{
    {
        // The block ends the document's life, and the stream is released and the document closed,
        // before RunDocument opens the same file.
        CQuire doc;
        ASSERT_EQ(0u, doc.Load(m_path.c_str()));
        IStream* stream = doc.GetPageStream(2, STGM_CREATE | STGM_SHARE_EXCLUSIVE | STGM_READWRITE,
                                            "NLM");
        ASSERT_TRUE(stream != NULL);
        // Starts with the gzip signature, so the content is recognisable but cannot be unpacked.
        // It holds a zero byte, so the length written must come from sizeof; strlen would stop
        // after three bytes.
        const char junk[] = "\x1f\x8b\x08\x00garbage that inflates to nothing";
        ULONG written = 0;
        stream->Write(junk, sizeof(junk), &written);
        stream->Release();
        doc.Close();
    }
    ZETA_RUN run = RunDocument(m_path);
    EXPECT_EQ(ZETA_OK, run.status) << run.failedStep;
    ASSERT_EQ(3u, run.pages.size());
    EXPECT_TRUE(run.pages[1].regions.empty());
    EXPECT_EQ(2u, run.pages[2].regions.size());
}

// ---------------------------------------------------------------------------
// The documents folder

TEST(SourceRegistry, DocumentsFolderIsReadWithinItsBuffer)
{
    const char* key = "Software\\Corvane\\Brevia Q3x";
    // Removes a key left by an earlier run, or the first checks would not see it missing. The test
    // needs the right to write under HKEY_LOCAL_MACHINE.
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
    char out[MAX_PATH];
    // Filled with a letter so that the empty string expected after a failure must have been
    // written by the call.
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(ZETA_E_NOTHING, GetDocumentDirectory(out));
    EXPECT_EQ(0, out[0]);
    // Reading did not create the key.
    HKEY h = NULL;
    EXPECT_NE(ERROR_SUCCESS, RegOpenKeyExA(HKEY_LOCAL_MACHINE, key, 0, KEY_READ, &h));
    EXPECT_EQ(ZETA_E_NOTHING, GetDocumentDirectory(NULL));

    ASSERT_EQ(ERROR_SUCCESS, RegCreateKeyExA(HKEY_LOCAL_MACHINE, key, 0, NULL, 0, KEY_ALL_ACCESS,
                                             NULL, &h, NULL));
    // The key now exists but has no value in it, which counts as no folder too.
    EXPECT_EQ(ZETA_E_NOTHING, GetDocumentDirectory(out));
    const char folder[] = "C:\\Documents\\Scans";
    RegSetValueExA(h, "DocumentsDir", 0, REG_SZ, (const BYTE*)folder, sizeof(folder));
    EXPECT_EQ(ZETA_OK, GetDocumentDirectory(out));
    EXPECT_STREQ(folder, out);
    // Stored without its terminator.
    RegSetValueExA(h, "DocumentsDir", 0, REG_SZ, (const BYTE*)folder, sizeof(folder) - 1);
    // Refilled because the last call left a terminated copy there, which would hide a missing
    // terminator. Without one the result would run on into the letters.
    std::memset(out, 'z', sizeof(out));
    EXPECT_EQ(ZETA_OK, GetDocumentDirectory(out));
    EXPECT_STREQ(folder, out);
    // Too long for the buffer: refused, nothing written past it.
    std::string longer(MAX_PATH + 40, 'd');
    RegSetValueExA(h, "DocumentsDir", 0, REG_SZ, (const BYTE*)longer.c_str(),
                   (DWORD)longer.size() + 1);
    // The value takes 301 bytes and the function may use MAX_PATH, 260. The 16 bytes beyond must
    // keep their letter, which shows that nothing was written past the end.
    char guarded[MAX_PATH + 16];
    std::memset(guarded, 'g', sizeof(guarded));
    EXPECT_EQ(ZETA_E_NOTHING, GetDocumentDirectory(guarded));
    for (size_t i = MAX_PATH; i < sizeof(guarded); i++)
        EXPECT_EQ('g', guarded[i]);
    // The key is closed and then removed, so the registry is left without it.
    RegCloseKey(h);
    RegDeleteKeyA(HKEY_LOCAL_MACHINE, key);
}
