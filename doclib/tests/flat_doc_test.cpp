// Flat interface: exports, the current document, page images and the page
// operations on files.
#include "flat_test_support.h"

#include <functional>

using namespace flattest;

namespace {

// Every export, by name, with what it answers when no document is current.
struct ExportCase
{
    // Looked up with GetProcAddress, which is case-sensitive, so it must be spelled just as the
    // export is.
    const char* name;
    std::function<UINT()> call;   // called with harmless arguments
    UINT noDocument;
};

// Targets for the out-parameters in the table. They are globals so that lambdas without captures
// can reach them, and a call may overwrite what the one before left.
char g_buffer[16];
WCHAR g_wbuffer[16];
ULONG g_size;
ULONG g_value;
HGLOBAL g_handle;
DWORD g_bytes;
long g_count;
RECT g_rect = { 0, 0, 100, 100 };
LOGFONTA g_font;

// Gives three rows per property: Title becomes SetTitle, SetTitleA and SetTitleW, with # making
// the name and ## the call. Each row ends in a comma, so uses in the table stand without one.
#define TEXT_CASES(n)                                                                 \
    {"Set" #n, [] { return Set##n("x"); }, 0},                                        \
    {"Set" #n "A", [] { return Set##n##A("x"); }, 0},                                 \
    {"Set" #n "W", [] { return Set##n##W(L"x"); }, 0},
// g_size tells the getter how much room the buffer has and is passed by address, so each call sets
// it to 16 again and does not rely on what an earlier one left.
#define GET_CASES(n)                                                                  \
    {"Get" #n, [] { g_size = 16; return Get##n(g_buffer, &g_size); }, 0},             \
    {"Get" #n "A", [] { g_size = 16; return Get##n##A(g_buffer, &g_size); }, 0},      \
    {"Get" #n "W", [] { g_size = 16; return Get##n##W(g_wbuffer, &g_size); }, 0},
#define NUMBER_CASES(n)                                                               \
    {"Set" #n, [] { return Set##n(1); }, 0},                                          \
    {"Get" #n, [] { return Get##n(&g_value); }, 0},

// No row may leave a document open, because the rows after it expect none; Create and Load
// therefore get NULL. Functions that take a file name answer 3 for NULL, building calls answer 4
// and summary calls 0. Calls without a result are wrapped to return 0, so for them the number
// proves only that they came back.
const ExportCase kExports[] = {
    {"Create", [] { return Create(NULL); }, 3},
    {"CreateA", [] { return CreateA(NULL); }, 3},
    {"Load", [] { return Load(NULL); }, 3},
    {"LoadA", [] { return LoadA(NULL); }, 3},
    {"Close", [] { Close(); return 0u; }, 0},
    {"IsReadOnly", [] { return (UINT)IsReadOnly(); }, 0},
    {"GetResolution", [] { return (UINT)GetResolution(); }, 150},
    {"GetThumbnailHDIB", [] { return GetThumbnailHDIB(&g_handle, 1); }, 3},
    {"GetNumPages", [] { return GetNumPages(&g_count); }, 0},
    {"GetPageDIB", [] { return GetPageDIB(1, &g_handle); }, 4},
    {"PageDIB", [] { return PageDIB("none.bmp"); }, 4},
    {"UnStack", [] { return UnStack(NULL); }, 3},
    {"UnStackA", [] { return UnStackA(NULL); }, 3},
    {"Append", [] { return Append(NULL, NULL); }, 3},
    {"AppendA", [] { return AppendA(NULL, NULL); }, 3},
    {"PopTopPage", [] { return PopTopPage(NULL, NULL); }, 3},
    {"PopTopPageA", [] { return PopTopPageA(NULL, NULL); }, 3},
    {"MoveToPage", [] { return MoveToPage(NULL, 1, 2); }, 3},
    {"MoveToPageA", [] { return MoveToPageA(NULL, 1, 2); }, 3},
    {"RemovePage", [] { return RemovePage(NULL, 1); }, 3},
    {"RemovePageA", [] { return RemovePageA(NULL, 1); }, 3},
    {"reNumberPage", [] { reNumberPage(NULL, 1); return 0u; }, 0},
    {"BeginQuireDoc", [] { return BeginQuireDoc(); }, 4},
    {"BeginQuirePage", [] { return BeginQuirePage(1, &g_rect); }, 4},
    {"RegionParagraph", [] { return RegionParagraph(&g_rect); }, 4},
    {"RegionTextLine", [] { return RegionTextLine(&g_rect, &g_font); }, 4},
    {"RegionText", [] { return RegionText(&g_rect, "w"); }, 4},
    {"RegionImage", [] { return RegionImage(&g_rect, 0); }, 4},
    {"RegionDrawing", [] { return RegionDrawing(&g_rect, 0); }, 4},
    {"RegionPhoto", [] { return RegionPhoto(&g_rect, 0); }, 4},
    {"RegionURL", [] { return RegionURL(); }, 4},
    {"EndQuirePage", [] { return EndQuirePage(); }, 4},
    {"EndQuireDoc", [] { return EndQuireDoc(); }, 4},
    {"LoadSummary", [] { return LoadSummary(); }, 0},
    {"InitSummary", [] { return InitSummary(); }, 0},
    {"SaveSummary", [] { return SaveSummary(); }, 0},
    TEXT_CASES(Title) TEXT_CASES(Subject) TEXT_CASES(Author) TEXT_CASES(Keywords)
    TEXT_CASES(Comments) TEXT_CASES(Template) TEXT_CASES(LastAuthor) TEXT_CASES(Appname)
    GET_CASES(Title) GET_CASES(Subject) GET_CASES(Author) GET_CASES(Keywords)
    GET_CASES(Comments) GET_CASES(Template) GET_CASES(LastAuthor) GET_CASES(Appname)
    GET_CASES(RevNum) GET_CASES(EditTime) GET_CASES(LastPrintDate) GET_CASES(CreateDate)
    GET_CASES(LastSaveDate)
    NUMBER_CASES(NumWords) NUMBER_CASES(NumChars) NUMBER_CASES(Security)
    {"SetNumPages", [] { return SetNumPages(1); }, 0},
    {"IncrRevNum", [] { return IncrRevNum(); }, 0},
    {"AddCountToEditTime", [] { return AddCountToEditTime(); }, 0},
    {"RecordPrintDate", [] { return RecordPrintDate(); }, 0},
    {"RecordCreateDate", [] { return RecordCreateDate(); }, 0},
    {"RecordSaveDate", [] { return RecordSaveDate(); }, 0},
    {"StartEditTimeCount", [] { StartEditTimeCount(); return 0u; }, 0},
    {"GetWords", [] { return GetWords(&g_handle, &g_bytes); }, 3},
    {"GetAnnotationWords", [] { return GetAnnotationWords(&g_handle, &g_bytes); }, 3},
    {"GetSummaryWords", [] { return GetSummaryWords(&g_handle, &g_bytes); }, 3},
};

TEST(FlatExports, EveryNameIsExportedAndAnswersWithoutDocument)
{
    CurrentGuard guard;
    // Finds the library already loaded into the process and adds no reference to it, so there is
    // nothing to free.
    HMODULE lib = GetModuleHandleA("QuireviewD.dll");
    ASSERT_NE(nullptr, lib);
    for (const ExportCase& c : kExports)
    {
        SCOPED_TRACE(c.name);
        EXPECT_NE(nullptr, (void*)GetProcAddress(lib, c.name));
        g_size = 16;
        // A value other than NULL, so that clearing it shows. It is no real block and must not be
        // freed.
        g_handle = (HGLOBAL)1;
        EXPECT_EQ(c.noDocument, c.call());
    }
    // Out-values: cleared where the interface promises it, untouched where not.
    g_handle = (HGLOBAL)1;
    GetThumbnailHDIB(&g_handle, 1);
    EXPECT_EQ(nullptr, g_handle);
    g_count = 77;
    GetNumPages(&g_count);
    EXPECT_EQ(77, g_count);
}

TEST(FlatExports, PlainNamesOnlyWithTheCCallingConvention)
{
    HMODULE lib = GetModuleHandleA("QuireviewD.dll");
    // The classes stay exported beside the flat names.
    EXPECT_NE(nullptr, (void*)GetProcAddress(lib, "_ZN6CQuire4LoadEPKc"));
    // A leading underscore, and an @ with the size of the arguments, are what 32-bit Windows
    // calling conventions add to C names. Neither form may exist beside the plain one.
    EXPECT_EQ(nullptr, (void*)GetProcAddress(lib, "_Create"));
    EXPECT_EQ(nullptr, (void*)GetProcAddress(lib, "Create@4"));
    // The name resolves to the function the header declares.
    EXPECT_EQ((void*)&Create, (void*)GetProcAddress(lib, "Create"));
    EXPECT_EQ((void*)&GetTitleW, (void*)GetProcAddress(lib, "GetTitleW"));
}

// The guard is a member, so it is constructed before each test body and destroyed after it, also
// when an ASSERT leaves the body early.
class FlatDoc : public ::testing::Test
{
protected:
    CurrentGuard guard;
};

TEST_F(FlatDoc, FailedLoadLeavesNoDocument)
{
    Remove("notole.quire");
    HANDLE h = CreateFileA("notole.quire", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    WriteFile(h, "plain text, not a compound file", 31, &written, NULL);
    CloseHandle(h);

    MakeDoc("good.quire", 2);
    ASSERT_EQ(0u, Load("good.quire"));
    // The failed Load does not bring good.quire back: the checks below find no document at all.
    // The code is 5 for a file that is there but is no compound file, and 3 for NULL or a missing
    // one.
    EXPECT_EQ(5u, Load("notole.quire"));
    long n = -1;
    EXPECT_EQ(0u, GetNumPages(&n));
    EXPECT_FALSE(IsReadOnly());
    HGLOBAL dib = NULL;
    EXPECT_EQ(4u, GetPageDIB(1, &dib));
    EXPECT_EQ(3u, Load(NULL));
    EXPECT_EQ(3u, Load("missing.quire"));
    EXPECT_EQ(0u, GetNumPages(&n));
    // Closing twice is allowed; the second call finds nothing open.
    Close();
    Close();
}

TEST_F(FlatDoc, SecondOpeningClosesTheFirstDocument)
{
    MakeDoc("first.quire", 1);
    MakeDoc("second.quire", 3);
    ASSERT_EQ(0u, Load("first.quire"));
    ASSERT_EQ(0u, Load("second.quire"));
    long n = 0;
    ASSERT_EQ(1u, GetNumPages(&n));
    EXPECT_EQ(3, n);
    // The first file is no longer held: it can be opened exclusively again,
    // and loading the document that is current reopens it.
    HANDLE h = CreateFileA("first.quire", GENERIC_READ | GENERIC_WRITE, 0, NULL, OPEN_EXISTING,
                           0, NULL);
    // A share mode of 0 demands sole use, so the open would fail while anything still held
    // first.quire.
    EXPECT_NE(INVALID_HANDLE_VALUE, h);
    CloseHandle(h);
    EXPECT_EQ(0u, Load("second.quire"));
    ASSERT_EQ(0u, Create("third.quire"));
    ASSERT_EQ(1u, GetNumPages(&n));
    EXPECT_EQ(0, n);
    Close();
    EXPECT_EQ(L"p1 p2 p3 ", WordsOf("second.quire"));
}

TEST_F(FlatDoc, CreateFailsCleanly)
{
    EXPECT_EQ(3u, Create("no\\such\\folder\\x.quire"));
    long n = 0;
    EXPECT_EQ(0u, GetNumPages(&n));
}

TEST_F(FlatDoc, PageDIBIsThePackedBitmap)
{
    MakeDoc("dib.quire", 2);
    ASSERT_EQ(0u, Load("dib.quire"));
    HGLOBAL h = NULL;
    ASSERT_EQ(0u, GetPageDIB(2, &h));
    ASSERT_NE(nullptr, h);
    std::vector<BYTE> bytes = BlockBytes(h);
    GlobalFree(h);
    ASSERT_GE(bytes.size(), 40u);
    const BITMAPINFOHEADER* bih = (const BITMAPINFOHEADER*)&bytes[0];
    EXPECT_EQ(40u, bih->biSize);
    EXPECT_EQ(80, bih->biWidth);
    // A DIB with a negative height is stored from the top row down; either direction is accepted.
    EXPECT_EQ(48, std::abs(bih->biHeight));
    // Header, colour table and bits lie back to back with nothing after them. The sum holds only
    // if biSizeImage is filled in, though the format allows 0 there for uncompressed bitmaps.
    EXPECT_EQ(40u + CDIB::ColorSize(bih->biBitCount) + bih->biSizeImage, bytes.size());

    EXPECT_NE(0u, GetPageDIB(9, &h));
    EXPECT_EQ(8u, GetPageDIB(1, NULL));
    h = (HGLOBAL)1;
    EXPECT_EQ(0u, GetThumbnailHDIB(&h, 1));
    EXPECT_NE(nullptr, h);
    GlobalFree(h);
}

TEST_F(FlatDoc, PageDIBNeedsAPageAndABitmap)
{
    Remove("pagedib.quire");
    ASSERT_EQ(0u, Create("pagedib.quire"));
    WriteBmp("ok.bmp", 16, 16, 150, 1);
    EXPECT_EQ(4u, PageDIB("ok.bmp"));   // no page begun
    ASSERT_EQ(0u, BeginQuireDoc());
    EXPECT_EQ(4u, PageDIB("ok.bmp"));
    RECT page = Rect(0, 0, 1440, 1440);
    ASSERT_EQ(0u, BeginQuirePage(1, &page));
    EXPECT_EQ(4u, PageDIB("missing.bmp"));
    EXPECT_EQ(4u, PageDIB(NULL));
    HANDLE h = CreateFileA("text.bmp", GENERIC_WRITE, 0, NULL, CREATE_ALWAYS, 0, NULL);
    DWORD written = 0;
    // The file has the BM signature, but its 12 bytes are fewer than the 14 of a bitmap file
    // header. It is found and then rejected with 5, where a missing file gives 4.
    WriteFile(h, "BMnot really", 12, &written, NULL);
    CloseHandle(h);
    EXPECT_EQ(5u, PageDIB("text.bmp"));
    EXPECT_EQ(0u, PageDIB("ok.bmp"));
    EXPECT_EQ(0u, EndQuirePage());
    EXPECT_EQ(0u, EndQuireDoc());
}

TEST_F(FlatDoc, UnStackMakesOneFilePerPage)
{
    CreateDirectoryA("Un.Quire.dir", NULL);
    const std::string src = "Un.Quire.dir\\Doc.QUIRE";
    // Files left by an earlier run would change the names, since a taken name gets its number a
    // second time.
    for (const char* n : {"Doc1.QUIRE", "Doc2.QUIRE", "Doc22.QUIRE", "Doc3.QUIRE"})
        Remove(std::string("Un.Quire.dir\\") + n);
    MakeDoc(src, 3);
    ASSERT_EQ(0u, Load(src.c_str()));
    ASSERT_EQ(1u, SetTitle("stack"));
    Close();
    // An existing name gets the number again.
    MakeDoc("Un.Quire.dir\\Doc2.QUIRE", 1);

    EXPECT_EQ(0u, UnStack(src.c_str()));
    // The folder's ".Quire" is not where the number goes.
    EXPECT_EQ(L"p1 ", WordsOf("Un.Quire.dir\\Doc1.QUIRE"));
    EXPECT_EQ(L"p1 ", WordsOf("Un.Quire.dir\\Doc2.QUIRE"));
    // Page 2 wants Doc2.QUIRE, which is taken, so the 2 is added again to make Doc22.QUIRE and the
    // existing file keeps its own page.
    EXPECT_EQ(L"p2 ", WordsOf("Un.Quire.dir\\Doc22.QUIRE"));
    EXPECT_EQ(L"p3 ", WordsOf("Un.Quire.dir\\Doc3.QUIRE"));
    ASSERT_EQ(0u, Load("Un.Quire.dir\\Doc3.QUIRE"));
    char title[16];
    ULONG size = sizeof(title);
    // The summary travels with the pages: the title set on the source is found in the last of the
    // new files.
    EXPECT_EQ(1u, GetTitle(title, &size));
    EXPECT_STREQ("stack", title);
    Close();
    ASSERT_EQ(0u, Load(src.c_str()));
    long n = -1;
    GetNumPages(&n);
    // The pages were moved, not copied, so the source is left with none. n starts at -1 so that a
    // call that sets nothing is not taken for a count of 0.
    EXPECT_EQ(0, n);
    Close();

    // A one-page file is left as it is.
    MakeDoc("single.quire", 1);
    Remove("single1.quire");
    EXPECT_EQ(4u, UnStack("single.quire"));
    EXPECT_FALSE(Exists("single1.quire"));
    EXPECT_EQ(L"p1 ", WordsOf("single.quire"));
}

TEST_F(FlatDoc, UnStackReportsTheFirstFailingStep)
{
    // A path that only just fits: the first numbered name does not, so the
    // first step fails, that failure is the answer and nothing is moved.
    std::string path;
    // 124 times two characters and the 11 of the name make 259, which with the terminator fills
    // the 260 of MAX_PATH. The name xfail1.quire needs one character more and no longer fits.
    for (int i = 0; i < 124; i++)
        path += ".\\";
    path += "xfail.quire";
    ASSERT_EQ(259u, path.size());
    MakeDoc("xfail.quire", 2);
    EXPECT_EQ(10u, UnStack(path.c_str()));
    EXPECT_FALSE(Exists("xfail1.quire"));
    EXPECT_EQ(L"p1 p2 ", WordsOf("xfail.quire"));
}

TEST_F(FlatDoc, AppendPopMoveRemove)
{
    MakeDoc("a.quire", 2);
    MakeDoc("b.quire", 2);
    EXPECT_EQ(0u, Append("a.quire", "b.quire"));
    EXPECT_EQ(L"p1 p2 p1 p2 ", WordsOf("a.quire"));
    EXPECT_EQ(L"p1 p2 ", WordsOf("b.quire"));
    EXPECT_EQ(3u, Append("a.quire", NULL));
    EXPECT_EQ(3u, Append("a.quire", "missing.quire"));

    Remove("top.quire");
    EXPECT_EQ(0u, PopTopPage("b.quire", "top.quire"));
    EXPECT_EQ(L"p1 ", WordsOf("top.quire"));
    EXPECT_EQ(L"p2 ", WordsOf("b.quire"));

    // Moving page 3 back to 1 is refused with 8 and the order stays. Moving page 1 to 4 then turns
    // p1 p2 p1 p2 into p2 p1 p2 p1.
    EXPECT_EQ(8u, MoveToPage("a.quire", 3, 1));
    EXPECT_EQ(0u, MoveToPage("a.quire", 1, 4));
    EXPECT_EQ(L"p2 p1 p2 p1 ", WordsOf("a.quire"));

    EXPECT_EQ(0u, RemovePage("a.quire", 2));
    EXPECT_EQ(L"p2 p2 p1 ", WordsOf("a.quire"));
    // The answer is 0 although nothing is removed, so the code alone does not tell whether a page
    // went.
    EXPECT_EQ(0u, RemovePage("b.quire", 1));   // the only page stays
    EXPECT_EQ(L"p2 ", WordsOf("b.quire"));
    EXPECT_EQ(0u, AppendA("b.quire", "top.quire"));
    EXPECT_EQ(L"p2 p1 ", WordsOf("b.quire"));
}

TEST(FlatReNumber, SetsThePageAttributeOfPageChildren)
{
    CQuireXMLNode root("NETLEAF", NULL, NULL);
    CQuireXMLNode* a = new CQuireXMLNode("PAGE", NULL, &root);
    CQuireXMLNode* b = new CQuireXMLNode("page", NULL, &root);
    CQuireXMLNode* other = new CQuireXMLNode("DIV", NULL, &root);
    b->SetAttr("PAGE", "3");
    // The number is set as given and not counted up from one page to the next: b still reads 3
    // afterwards, not 4.
    reNumberPage(&root, 3);
    EXPECT_EQ("3", Attr(a, "PAGE"));
    EXPECT_EQ("3", Attr(b, "PAGE"));
    EXPECT_EQ("<absent>", Attr(other, "PAGE"));
    reNumberPage(NULL, 1);
}

}  // namespace
