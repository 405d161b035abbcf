// Flat interface: building documents, and the round trip of a built
// document through Load, page images, words and summary.
#include "flat_test_support.h"

#include <memory>

using namespace flattest;

namespace {

// Gives each test a new build.quire with building already begun, so a body starts at
// BeginQuirePage. The flat calls take no handle and act on one current document, which outlives
// the fixture unless TearDown closes it, also after a failed test. Tests build first and then read
// the stored result through PageTree.
class FlatBuild : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Remove("build.quire");
        ASSERT_EQ(0u, Create("build.quire"));
        ASSERT_EQ(0u, BeginQuireDoc());
    }
    void TearDown() override { Close(); }

    // The page tree as written, read back from the file.
    std::unique_ptr<CQuireXMLRoot> PageTree(int page)
    {
        // The file is read through a CQuire of its own, so the flat interface must let go of it
        // first. After PageTree no document is current, and further flat calls need a Load.
        Close();
        CQuire q;
        EXPECT_EQ(0u, q.Load("build.quire"));
        // Stays NULL when GetPage fails, so callers check the result before use. A tree that was
        // read belongs to the caller and stays usable after q is closed.
        CQuireXMLRoot* tree = NULL;
        EXPECT_EQ(0u, q.GetPage(page, &tree));
        q.Close();
        return std::unique_ptr<CQuireXMLRoot>(tree);
    }

    CQuireXMLNode* PageOf(CQuireXMLRoot* tree)
    {
        std::vector<CQuireXMLNode*> pages = Children(tree->GetDocument(), "PAGE");
        return pages.empty() ? NULL : pages[0];
    }

    RECT page_ = Rect(0, 0, 12240, 15840);
};

// Joins the box of the node's first RECT child as X,Y,WIDTH,HEIGHT, so one comparison covers four
// attributes. A paragraph can have several RECT children; the ones after the first are not looked
// at.
std::string RectText(CQuireXMLNode* node)
{
    std::vector<CQuireXMLNode*> r = Children(node, "RECT");
    if (r.empty())
        return "<none>";
    return Attr(r[0], "X") + "," + Attr(r[0], "Y") + "," + Attr(r[0], "WIDTH") + ","
        + Attr(r[0], "HEIGHT");
}

// Builds one paragraph whose lines use fonts 0, 0, 1, 0, 2 and checks that neighbouring lines in
// one font share a span: five lines give four spans. Boxes are handed in with swapped edges to
// show that they are normalised and stored relative to their parent.
TEST_F(FlatBuild, SpansFollowTheFontsOfTheLines)
{
    LOGFONTA regular = Font("Times New Roman", 240, 400);
    // Weight 701 is expected to be stored as BOLD and 700 is not, so the two fonts sit on either
    // side of the limit. The trailing flags come back as ITALIC and UNDERLINE.
    LOGFONTA heavy = Font("Arial", 300, 701, true, true);
    LOGFONTA bold = Font("Arial", 300, 700);
    ASSERT_EQ(0u, BeginQuirePage(1, &page_));
    RECT para = Rect(1000, 2000, 9000, 1000);   // not normalised
    ASSERT_EQ(0u, RegionParagraph(&para));
    const char* words[3][2] = {{"one", "two"}, {"three", "four"}, {"five", "six"}};
    LOGFONTA* fonts[3] = {&regular, &regular, &heavy};
    for (int line = 0; line < 3; line++)
    {
        RECT lr = Rect(1000, 1000 + 300 * line, 9000, 1280 + 300 * line);
        ASSERT_EQ(0u, RegionTextLine(&lr, fonts[line]));
        for (int w = 0; w < 2; w++)
        {
            // Left and right are swapped, and so are top and bottom. Word 1 arrives as 4500 to
            // 3000 and must be stored from 3000, which is X 2000 within a line that starts at
            // 1000, with width 1500.
            RECT wr = Rect(1000 + 2000 * w + 1500, lr.bottom, 1000 + 2000 * w, lr.top);
            ASSERT_EQ(0u, RegionText(&wr, words[line][w]));
        }
    }
    RECT lr = Rect(1000, 1900, 9000, 2000);
    ASSERT_EQ(0u, RegionTextLine(&lr, &regular));   // back to font 0: a new span
    ASSERT_EQ(0u, RegionText(&lr, "seven"));
    ASSERT_EQ(0u, RegionTextLine(&lr, &bold));      // weight 700: no BOLD
    ASSERT_EQ(0u, RegionText(&lr, "eight"));
    RECT img = Rect(500, 600, 100, 200);
    ASSERT_EQ(0u, RegionImage(&img, 1));
    ASSERT_EQ(0u, RegionPhoto(&img, 0));
    ASSERT_EQ(0u, EndQuirePage());
    ASSERT_EQ(0u, EndQuireDoc());

    std::unique_ptr<CQuireXMLRoot> tree = PageTree(1);
    ASSERT_TRUE(tree);
    CQuireXMLNode* doc = tree->GetDocument();
    ASSERT_EQ("FONTTABLE", std::string(doc->GetHead()->GetTag()));
    std::vector<CQuireXMLNode*> defs = Children(doc->GetHead(), "FONTDEF");
    // Five lines but three definitions: the line that returns to the regular font reuses entry 0.
    // Entries stand in order of first use, so weight 701 is entry 1 and weight 700 is entry 2.
    ASSERT_EQ(3u, defs.size());
    std::vector<CQuireXMLNode*> name = Children(defs[1], "FONT_NAME");
    ASSERT_EQ(1u, name.size());
    EXPECT_EQ("Arial", std::string(name[0]->GetContent()));
    EXPECT_EQ(6, defs[0]->CountChildren());

    CQuireXMLNode* page = PageOf(tree.get());
    ASSERT_NE(nullptr, page);
    EXPECT_EQ("0,0,12240,15840", RectText(page));
    std::vector<CQuireXMLNode*> divs = Children(page, "DIV");
    ASSERT_EQ(1u, divs.size());
    EXPECT_EQ("3101", Attr(divs[0], "TYPE"));
    std::vector<CQuireXMLNode*> ps = Children(divs[0], "P");
    ASSERT_EQ(1u, ps.size());
    EXPECT_EQ("300", Attr(ps[0], "LINE_SPACING"));   // the height of the last line's font
    std::vector<CQuireXMLNode*> lines = Children(ps[0], "LINE");
    ASSERT_EQ(5u, lines.size());
    EXPECT_EQ(5u, Children(ps[0], "RECT").size());
    EXPECT_EQ("1000,1000,8000,1000", RectText(ps[0]));      // relative to the division
    EXPECT_EQ("0,300,8000,280", RectText(lines[1]));         // relative to the paragraph
    std::vector<CQuireXMLNode*> w = Children(lines[0], "WORD");
    ASSERT_EQ(2u, w.size());
    EXPECT_EQ("2000,0,1500,280", RectText(w[1]));            // normalised, relative to the line

    std::vector<CQuireXMLNode*> adaptors = Children(page, "MEDIAADAPTOR");
    ASSERT_EQ(1u, adaptors.size());
    EXPECT_EQ("CMediaAdaptorDIB", std::string(adaptors[0]->GetContent()));
    EXPECT_EQ("3105", Attr(adaptors[0], "TYPE"));
    EXPECT_EQ("100,200,400,400", RectText(adaptors[0]));
    std::vector<CQuireXMLNode*> imgs = Children(page, "IMG");
    ASSERT_EQ(1u, imgs.size());
    EXPECT_EQ("3104", Attr(imgs[0], "TYPE"));

    std::vector<CQuireXMLNode*> spans = Children(page, "SPANFONT");
    ASSERT_EQ(4u, spans.size());
    EXPECT_EQ(spans[3], page->GetTail());   // after every other child
    // One row per span. The END offset is the length of the span's last word: 4 for four, 3 for
    // six, 5 for seven and for eight. The START offset is 0 in each row and needs no column.
    // Underline has none either, as the heavy font sets it together with italic and the others set
    // neither.
    struct Expected { const char* id; const char* size; const char* bold; const char* italic;
                      const char* start; const char* end; const char* endOffset; };
    const Expected expected[4] = {
        {"0", "240", "<absent>", "<absent>", "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[0]/WORD[0]",
         "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[1]/WORD[1]", "4"},
        {"1", "300", "1", "1", "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[2]/WORD[0]",
         "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[2]/WORD[1]", "3"},
        {"0", "240", "<absent>", "<absent>", "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[3]/WORD[0]",
         "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[3]/WORD[0]", "5"},
        {"2", "300", "<absent>", "<absent>", "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[4]/WORD[0]",
         "/NETLEAF/PAGE[0]/DIV[0]/P[0]/LINE[4]/WORD[0]", "5"},
    };
    for (int i = 0; i < 4; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(expected[i].id, Attr(spans[i], "ID"));
        EXPECT_EQ(expected[i].size, Attr(spans[i], "SIZE"));
        EXPECT_EQ(expected[i].bold, Attr(spans[i], "BOLD"));
        EXPECT_EQ(expected[i].italic, Attr(spans[i], "ITALIC"));
        EXPECT_EQ(expected[i].italic, Attr(spans[i], "UNDERLINE"));
        std::vector<CQuireXMLNode*> marks = Children(spans[i], "MARK");
        ASSERT_EQ(2u, marks.size());
        EXPECT_EQ("START", Attr(marks[0], "TYPE"));
        EXPECT_EQ("0", Attr(marks[0], "OFFSET"));
        EXPECT_EQ(expected[i].start, std::string(marks[0]->GetContent()));
        EXPECT_EQ("END", Attr(marks[1], "TYPE"));
        EXPECT_EQ(expected[i].endOffset, Attr(marks[1], "OFFSET"));
        EXPECT_EQ(expected[i].end, std::string(marks[1]->GetContent()));
        // Every mark names the word it stands for.
        EXPECT_NE(nullptr, tree->FindFromXPath(marks[1]->GetContent()));
    }
}

// No line brings in a font here, yet the file must still get a font table, with four default
// definitions, while the page itself gets no SPANFONT. The hub must hold one record for each page,
// empty or not.
TEST_F(FlatBuild, PageWithoutTextAndTheHub)
{
    for (int i = 1; i <= 3; i++)
    {
        ASSERT_EQ(0u, BeginQuirePage(i, &page_));
        ASSERT_EQ(0u, EndQuirePage());
    }
    ASSERT_EQ(0u, EndQuireDoc());
    std::unique_ptr<CQuireXMLRoot> tree = PageTree(2);
    ASSERT_TRUE(tree);
    std::vector<CQuireXMLNode*> tables = Children(tree->GetDocument(), "FONTTABLE");
    ASSERT_EQ(1u, tables.size());
    std::vector<CQuireXMLNode*> defs = Children(tables[0], "FONTDEF");
    ASSERT_EQ(4u, defs.size());
    EXPECT_EQ("Modern", std::string(Children(defs[3], "FONT_NAME")[0]->GetContent()));
    EXPECT_TRUE(Children(defs[3], "FONT_LANGUAGE").empty());
    EXPECT_TRUE(Children(PageOf(tree.get()), "SPANFONT").empty());

    CQuire q;
    ASSERT_EQ(0u, q.Load("build.quire"));
    EXPECT_EQ(3u, q.GetNumPages());
    CQuireXMLRoot* hub = NULL;
    ASSERT_EQ(0u, q.GetHub(&hub));
    std::vector<CQuireXMLNode*> records = Children(hub->GetDocument(), "MEDIAADAPTOR");
    ASSERT_EQ(3u, records.size());
    for (int i = 0; i < 3; i++)
    {
        EXPECT_EQ("CMediaAdaptorNLM", std::string(records[i]->GetContent()));
        // Looking a record up by its PAGE value must lead to the record at the same position,
        // which checks numbering and order together: record 0 answers for page 1, record 2 for
        // page 3.
        EXPECT_EQ(records[i], hub->GetDocument()->GetChildByAttr("PAGE", std::to_string(i + 1).c_str()));
    }
    delete hub;
    q.Close();
}

// The page numbers the hub's page-adaptor records name, in record order.
std::vector<int> RecordPages(const char* path)
{
    std::vector<int> out;
    CQuire q;
    if (q.Load(path) != 0)
        return out;
    CQuireXMLRoot* hub = NULL;
    if (q.GetHub(&hub) == 0)
    {
        for (CQuireXMLNode* r : Children(hub->GetDocument(), "MEDIAADAPTOR"))
            for (CQuireXMLNode* o : Children(r, "OPTIONS"))
                for (CQuireXMLNode* v : Children(o, "VALUE"))
                    out.push_back(atoi(v->GetContent()));
        delete hub;
    }
    q.Close();
    return out;
}

// Pages built into a loaded document join its hub; pages inserted before
// others move the following pages' records along with their storages.
TEST(FlatBuildInto, LoadedDocumentKeepsItsPageRecords)
{
    CurrentGuard guard;
    RECT page = Rect(0, 0, 1440, 1440);
    // The record list is in stored order, not page order. A new page's record goes last and the
    // older ones are renumbered in place: inserting at 1 turns records 1, 2 into 2, 3 and then
    // adds 1, giving 2, 3, 1. Inserting at 2 leaves the first alone and gives 1, 3, 2.
    struct Case { int at; const wchar_t* words; std::vector<int> records; };
    const Case cases[] = {
        {3, L"p1 p2 n ", {1, 2, 3}},
        {1, L"n p1 p2 ", {2, 3, 1}},
        {2, L"p1 n p2 ", {1, 3, 2}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.at);
        MakeDoc("into.quire", 2);
        ASSERT_EQ(0u, Load("into.quire"));
        ASSERT_EQ(0u, BeginQuireDoc());
        ASSERT_EQ(0u, BeginQuirePage(c.at, &page));
        RECT r = Rect(10, 10, 500, 200);
        LOGFONTA f = Font("Arial", 200, 400);
        ASSERT_EQ(0u, RegionParagraph(&r));
        ASSERT_EQ(0u, RegionTextLine(&r, &f));
        ASSERT_EQ(0u, RegionText(&r, "n"));
        ASSERT_EQ(0u, EndQuirePage());
        ASSERT_EQ(0u, EndQuireDoc());
        Close();
        EXPECT_EQ(c.words, WordsOf("into.quire"));
        EXPECT_EQ(c.records, RecordPages("into.quire"));
    }
}

// The stored bytes of page 1's XML stream, read with the platform alone.
std::string PageXMLBytes(const char* path)
{
    std::string out;
    WCHAR wide[MAX_PATH];
    MultiByteToWideChar(CP_ACP, 0, path, -1, wide, MAX_PATH);
    IStorage* root = NULL;
    if (FAILED(StgOpenStorage(wide, NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, NULL, 0, &root)))
        return out;
    IStorage* page = NULL;
    IStream* s = NULL;
    if (SUCCEEDED(root->OpenStorage(L"PAGE0001", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, NULL,
                                    0, &page)))
    {
        if (SUCCEEDED(page->OpenStream(L"NLM", NULL, STGM_READ | STGM_SHARE_EXCLUSIVE, 0, &s)))
        {
            char buf[4096];
            ULONG n = 0;
            // Read also succeeds at the end of the stream, so it is the count of 0 that ends the
            // loop. A part shorter than the buffer is appended by its real length.
            while (SUCCEEDED(s->Read(buf, sizeof buf, &n)) && n > 0)
                out.append(buf, n);
            s->Release();
        }
        page->Release();
    }
    root->Release();
    return out;
}

// A summary without its section (a foreign or damaged file) cannot count a
// new page: inserting one is refused and the page that is there survives.
TEST(FlatBuildInto, InsertWithoutAPageCountLeavesExistingPages)
{
    CurrentGuard guard;
    MakeDoc("nosection.quire", 1);
    const std::string before = PageXMLBytes("nosection.quire");
    // PageXMLBytes answers an empty string on failure. This check makes sure that the comparison
    // at the end is between real contents and not between two failures.
    ASSERT_GT(before.size(), 20u);
    {
        IStorage* root = NULL;
        ASSERT_EQ(S_OK, StgOpenStorage(L"nosection.quire", NULL,
                                       STGM_READWRITE | STGM_SHARE_EXCLUSIVE, NULL, 0, &root));
        // A property-set stream of the standard header and no section.
        BYTE header[28] = {0xFE, 0xFF, 0, 0, 5, 0, 2, 0};
        IStream* s = NULL;
        ASSERT_EQ(S_OK, root->CreateStream(L"\005SummaryInformation",
                                           STGM_CREATE | STGM_WRITE | STGM_SHARE_EXCLUSIVE, 0, 0,
                                           &s));
        s->Write(header, sizeof(header), NULL);
        s->Release();
        root->Commit(STGC_DEFAULT);
        root->Release();
    }
    // The page count reads 0 once the summary has no section, although the storage PAGE0001 is
    // still there. A page added by that count would be number 1 and would land on the existing
    // one, which is why both ways of adding must answer NULL.
    CQuire q;
    ASSERT_EQ(0u, q.Load("nosection.quire"));
    EXPECT_EQ(0u, q.GetNumPages());
    EXPECT_TRUE(q.AddPageTail(STGM_READWRITE) == NULL);
    EXPECT_TRUE(q.InsertPage(1, STGM_READWRITE) == NULL);
    q.Close();

    // The flat interface the same way: no page begun, page 1 untouched.
    ASSERT_EQ(0u, Load("nosection.quire"));
    ASSERT_EQ(0u, BeginQuireDoc());
    RECT page = Rect(0, 0, 1440, 1440);
    // Number 1 fits a count of 0, so the answer is not the 7 of a number out of range but the 4 of
    // a page that could not be begun.
    EXPECT_EQ(4u, BeginQuirePage(1, &page));
    Close();
    EXPECT_EQ(before, PageXMLBytes("nosection.quire"));
}

// The codes tell two kinds of refusal apart: 4 for a call made in the wrong state or with a null
// argument, 7 for a page number that cannot be inserted. A refused call must leave the building
// state as it was; the test relies on this by carrying on with the same page afterwards.
TEST_F(FlatBuild, CallsOutOfOrderAreRefused)
{
    RECT r = Rect(0, 0, 10, 10);
    LOGFONTA f = Font("Arial", 100, 400);
    // Nothing on a page before it begins.
    EXPECT_EQ(4u, RegionParagraph(&r));
    EXPECT_EQ(4u, RegionTextLine(&r, &f));
    EXPECT_EQ(4u, RegionText(&r, "w"));
    EXPECT_EQ(4u, RegionImage(&r, 0));
    EXPECT_EQ(4u, RegionPhoto(&r, 0));
    // EndQuirePage and RegionURL answer 0 when a document is begun but no page is open. With no
    // current document at all, both answer 4.
    EXPECT_EQ(0u, EndQuirePage());
    EXPECT_EQ(0u, RegionURL());
    EXPECT_EQ(7u, BeginQuirePage(2, &page_));   // would leave a gap
    EXPECT_EQ(7u, BeginQuirePage(0, &page_));
    EXPECT_EQ(4u, BeginQuirePage(1, NULL));
    ASSERT_EQ(0u, BeginQuirePage(1, &page_));
    EXPECT_EQ(4u, BeginQuirePage(2, &page_));   // the first is still open
    EXPECT_EQ(4u, EndQuireDoc());
    // A word before a line, a line before a paragraph, null arguments.
    EXPECT_EQ(4u, RegionTextLine(&r, &f));
    EXPECT_EQ(4u, RegionParagraph(NULL));
    ASSERT_EQ(0u, RegionParagraph(&r));
    EXPECT_EQ(4u, RegionText(&r, "w"));
    EXPECT_EQ(4u, RegionTextLine(&r, NULL));
    EXPECT_EQ(4u, RegionTextLine(NULL, &f));
    ASSERT_EQ(0u, RegionTextLine(&r, &f));
    EXPECT_EQ(4u, RegionText(&r, NULL));
    EXPECT_EQ(4u, RegionText(NULL, "w"));
    EXPECT_EQ(4u, RegionImage(NULL, 0));
    ASSERT_EQ(0u, RegionText(&r, "kept"));
    ASSERT_EQ(0u, EndQuirePage());
    ASSERT_EQ(0u, EndQuireDoc());

    // The building state belongs to the document it was begun on.
    Close();
    Remove("other.quire");
    // Creating a document does not begin building on it. BeginQuireDoc has not been called for
    // this one, and what was begun on build.quire must not carry over.
    ASSERT_EQ(0u, Create("other.quire"));
    EXPECT_EQ(4u, BeginQuirePage(1, &page_));
    EXPECT_EQ(4u, EndQuireDoc());
    Close();
    EXPECT_EQ(L"kept ", WordsOf("build.quire"));
}

TEST_F(FlatBuild, WriteFailuresAreReported)
{
    ASSERT_EQ(0u, BeginQuirePage(1, &page_));
    ASSERT_EQ(0u, EndQuirePage());
    ASSERT_EQ(0u, EndQuireDoc());
    Close();
    // Only where the attribute binds (not under rights that override it).
    SetFileAttributesA("build.quire", FILE_ATTRIBUTE_READONLY);
    // A trial open for writing finds out whether the attribute is enforced for this user. If it
    // succeeds, the failures expected below could not occur. The attribute is then cleared before
    // GTEST_SKIP, which leaves the function at once.
    HANDLE h = CreateFileA("build.quire", GENERIC_WRITE, 0, NULL, OPEN_EXISTING, 0, NULL);
    if (h != INVALID_HANDLE_VALUE)
    {
        CloseHandle(h);
        SetFileAttributesA("build.quire", FILE_ATTRIBUTE_NORMAL);
        GTEST_SKIP() << "read-only files are writable here";
    }
    ASSERT_EQ(0u, Load("build.quire"));
    EXPECT_TRUE(IsReadOnly());
    ASSERT_EQ(0u, BeginQuireDoc());
    // Page 2 is the right next number for a one-page file, so the 4 comes from the read-only file
    // and not from the number. BeginQuireDoc did not yet report it.
    EXPECT_EQ(4u, BeginQuirePage(2, &page_));
    EXPECT_EQ(4u, EndQuireDoc());
    // Summary calls count the other way round: 1 is success and 0 is failure.
    EXPECT_EQ(0u, SaveSummary());
    Close();
    SetFileAttributesA("build.quire", FILE_ATTRIBUTE_NORMAL);
}

// The round trip: a document built through the interface reads back with
// its pages, images, thumbnails, words, annotation words and summary.
struct BuiltPage
{
    std::vector<BYTE> dib;
    std::vector<BYTE> thumbnail;
};

// The two getters take their arguments in opposite order, but both hand over a global memory block
// that the caller frees. The bytes are copied out first, so the result does not depend on the
// handle.
std::vector<BYTE> PageBlock(int page, bool thumbnail)
{
    HGLOBAL h = NULL;
    UINT code = thumbnail ? GetThumbnailHDIB(&h, page) : GetPageDIB(page, &h);
    EXPECT_EQ(0u, code);
    std::vector<BYTE> bytes = BlockBytes(h);
    if (h != NULL)
        GlobalFree(h);
    return bytes;
}

// Runs one of the text getters and turns its block into a string. Where there is a block, the
// reported size has to equal the block's own size in bytes.
std::wstring Words(UINT (*get)(HGLOBAL*, DWORD*), UINT expected = 0)
{
    HGLOBAL h = NULL;
    DWORD size = 0;
    EXPECT_EQ(expected, get(&h, &size));
    std::wstring s = BlockText(h);
    if (h != NULL)
    {
        EXPECT_EQ(GlobalSize(h), size);
        GlobalFree(h);
    }
    return s;
}

TEST(FlatRoundTrip, BuiltDocumentLoadsAgain)
{
    CurrentGuard guard;
    Remove("round.quire");
    ASSERT_EQ(0u, Create("round.quire"));
    ASSERT_EQ(1u, SetTitle("Round trip"));
    ASSERT_EQ(1u, SetAuthorW(L"Builder"));
    ASSERT_EQ(1u, SetKeywords("flat interface"));
    ASSERT_EQ(0u, BeginQuireDoc());
    LOGFONTA fonts[4] = {Font("Times New Roman", 240, 400), Font("Arial", 240, 700),
                         Font("Arial", 320, 701), Font("Courier New", 200, 400, true, true)};
    std::wstring expectedWords;
    const int kPages = 3;
    for (int p = 1; p <= kPages; p++)
    {
        RECT page = Rect(0, 0, 12240, 15840);
        ASSERT_EQ(0u, BeginQuirePage(p, &page));
        // The same file name is rewritten for each page with another width: 140, 160 and 180.
        // PageDIB therefore has to take the pixels when it is called; a page that only remembered
        // the name would later show the width of page 3.
        WriteBmp("round.bmp", 120 + 20 * p, 160, 150, p);
        ASSERT_EQ(0u, PageDIB("round.bmp"));
        for (int para = 0; para < 2; para++)
        {
            RECT pr = Rect(1440, 1440 + 3000 * para, 10800, 4000 + 3000 * para);
            ASSERT_EQ(0u, RegionParagraph(&pr));
            for (int line = 0; line < 2; line++)
            {
                // One printed line in two fonts: two LINE records on one baseline.
                RECT lr = Rect(1440, pr.top + 400 * line, 10800, pr.top + 400 * line + 300);
                for (int half = 0; half < 2; half++)
                {
                    LOGFONTA& f = fonts[(p + para + line + half) % 4];
                    ASSERT_EQ(0u, RegionTextLine(&lr, &f));
                    for (int w = 0; w < 2; w++)
                    {
                        // The digits are page, paragraph, line, half and word, which makes each of
                        // the 48 words unique, from w10000 to w31111. A lost or misplaced word can
                        // be told from the failure text.
                        std::string text = "w" + std::to_string(p) + std::to_string(para)
                            + std::to_string(line) + std::to_string(half) + std::to_string(w);
                        RECT wr = Rect(1440 + 2000 * (2 * half + w), lr.top,
                                       1440 + 2000 * (2 * half + w) + 1500, lr.bottom);
                        ASSERT_EQ(0u, RegionText(&wr, text.c_str()));
                        expectedWords += std::wstring(text.begin(), text.end()) + L" ";
                    }
                }
            }
        }
        RECT picture = Rect(1440, 9000, 6000, 12000);
        ASSERT_EQ(0u, RegionImage(&picture, 0));
        ASSERT_EQ(0u, RegionURL());
        ASSERT_EQ(0u, EndQuirePage());
    }
    ASSERT_EQ(0u, EndQuireDoc());
    std::vector<BuiltPage> built(kPages);
    for (int p = 1; p <= kPages; p++)
    {
        built[p - 1].dib = PageBlock(p, false);
        built[p - 1].thumbnail = PageBlock(p, true);
    }
    Close();

    // An annotation, stored as the viewer stores text-bearing ones.
    {
        CQuire q;
        ASSERT_EQ(0u, q.Load("round.quire"));
        CQuireXMLRoot* tree = NULL;
        ASSERT_EQ(0u, q.GetPage(2, &tree));
        CQuireXMLNode* page = Children(tree->GetDocument(), "PAGE")[0];
        // Each node is given its parent in the constructor and becomes part of the tree, so none
        // is deleted on its own. Of the two values below, only the one named Text may turn up in
        // the annotation words; the 255 of COLOR may not.
        CQuireXMLNode* behavior = new CQuireXMLNode("BEHAVIOR", "CStickyNote", page);
        CQuireXMLNode* options = new CQuireXMLNode("OPTIONS", NULL, behavior);
        new CQuireXMLNode("NAME", "COLOR", options);
        new CQuireXMLNode("VALUE", "255", options);
        new CQuireXMLNode("NAME", "Text", options);
        new CQuireXMLNode("VALUE", "hello note", options);
        ASSERT_EQ(0u, q.SavePage(2, tree));
        delete tree;
        ASSERT_EQ(0u, q.Close());
    }

    ASSERT_EQ(0u, Load("round.quire"));
    long n = 0;
    ASSERT_EQ(1u, GetNumPages(&n));
    EXPECT_EQ(kPages, n);
    for (int p = 1; p <= kPages; p++)
    {
        SCOPED_TRACE(p);
        std::vector<BYTE> dib = PageBlock(p, false);
        ASSERT_GE(dib.size(), 40u);
        EXPECT_EQ(120 + 20 * p, ((BITMAPINFOHEADER*)&dib[0])->biWidth);
        EXPECT_TRUE(dib == built[p - 1].dib);
        // Two empty blocks would compare equal, so the thumbnail is first shown to exist.
        EXPECT_FALSE(built[p - 1].thumbnail.empty());
        EXPECT_TRUE(PageBlock(p, true) == built[p - 1].thumbnail);
    }
    EXPECT_EQ(expectedWords, Words(GetWords));
    EXPECT_EQ(L"hello note ", Words(GetAnnotationWords));
    std::wstring summary = Words(GetSummaryWords);
    EXPECT_EQ(0u, summary.find(L"Round trip Builder flat interface 0 ")) << std::string(summary.begin(), summary.end());
    Close();
}

}  // namespace
