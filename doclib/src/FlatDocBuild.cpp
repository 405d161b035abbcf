// Flat C interface: building a document page by page. The calls become the
// hub (one page-adaptor record per page) and one page XML tree per page:
//   NETLEAF > FONTTABLE > FONTDEF...
//           > PAGE > RECT, DIV > RECT, P > (RECT, LINE > RECT, WORD > RECT ...)...
//                  , image regions, SPANFONT > MARK, MARK ...
// Rectangles are written as RECT children (X, Y, WIDTH, HEIGHT), each one
// relative to its parent's rectangle as the viewer reads them.
#include "QuireFlat.h"

#include "FlatDocState.h"
#include "Quire.h"

#include <cstdlib>
#include <cstring>
#include <new>
#include <utility>
#include <vector>

namespace
{
// Region types, stored as the attribute TYPE, the one the recognition
// plug-in reads.
const char* const kTypeAttr = "TYPE";
// BeginQuirePage gives the DIV of a page the text type. AddImageRegion chooses between the two
// image types by its flag: 0 gives 3104, any other value 3105.
const char* const kTextRegion = "3101";
const char* const kImageRegion = "3104";
const char* const kImageRegionFlagged = "3105";

// A run of words in one font, from the first word of its first line to the
// last word written in it.
struct CPendingFontSpan
{
    // Both word pointers refer to nodes of the page tree and own nothing, so a span has to be
    // closed while that tree still exists. The offsets count bytes of a word's text: for a run
    // "Hello", "big", "world" they are 0 in the first word and 5 in the last.
    CQuireXMLNode* pFirstWord;
    int firstOffset;
    CQuireXMLNode* pLastWord;
    int lastOffset;
    int fontNumber;
    LOGFONTA font;
    BOOL bAwaitingWord;
};

// What the building calls keep between them. It owns pHub, pPageTree, pSpan and the nodes in
// spans; the pointers from pPage to pLastWord lead into pPageTree and become invalid with it. The
// hub lasts over many pages, while the page's own part is dropped by ForgetPage.
struct CBuildState
{
    unsigned generation;            // of the document the hub belongs to
    CQuireXMLRoot* pHub;
    int pageIndex;                  // 0 when no page is being built
    CQuireXMLRoot* pPageTree;
    CQuireXMLNode* pPage;
    CQuireXMLNode* pDiv;
    CQuireXMLNode* pParagraph;
    CQuireXMLNode* pLine;
    CQuireXMLNode* pLastWord;
    // Kept in the caller's coordinates, with edges in order. They stay absolute because the
    // children's rectangles are made relative to them only when written.
    RECT rcPage, rcDiv, rcParagraph, rcLine, rcWord, rcImage;
    std::vector<CQuireXMLNode*> spans;  // SPANFONT elements, not yet in the tree
    // The index is the font number, written as FONT_ID in the table and as ID on a SPANFONT.
    // Entries are only appended while a page is built, so a number already given out stays valid;
    // numbering starts again at 0 on the next page.
    std::vector<LOGFONTA> fonts;
    CPendingFontSpan* pSpan;
};

CBuildState g_build = {};

// Puts the edges in order, so that AddRect gets no negative width or height from it: left 50, top
// 80, right 10, bottom 20 becomes 10, 20, 50, 80.
RECT Normalised(const RECT& r)
{
    RECT n = r;
    if (n.left > n.right)
        std::swap(n.left, n.right);
    if (n.top > n.bottom)
        std::swap(n.top, n.bottom);
    return n;
}

// Expresses r relative to the top left corner of origin; the size stays the same. A line at
// 100,200 holding a word from 120,210 to 180,230 gives 20,10 to 80,30.
RECT Moved(const RECT& r, const RECT& origin)
{
    RECT m = { r.left - origin.left, r.top - origin.top, r.right - origin.left,
               r.bottom - origin.top };
    return m;
}

CString Number(long n)
{
    CString s;
    s.Format("%d", (int)n);
    return s;
}

// The constructor is given the parent and hangs the node under it, so no pointer has to be kept or
// freed here. The far edges become sizes: 20,10 to 80,30 is written as X 20, Y 10, WIDTH 60,
// HEIGHT 20.
void AddRect(CQuireXMLNode* parent, const RECT& r)
{
    CQuireXMLNode* rect = new CQuireXMLNode("RECT", NULL, parent);
    rect->SetAttr("X", Number(r.left));
    rect->SetAttr("Y", Number(r.top));
    rect->SetAttr("WIDTH", Number(r.right - r.left));
    rect->SetAttr("HEIGHT", Number(r.bottom - r.top));
}

// Ends the building of a page, whether it was saved or not, and leaves the hub alone. The spans
// are deleted one by one because no tree owns them yet; the other nodes go with the page tree.
// Calling it with no page open does no harm.
void ForgetPage()
{
    for (size_t i = 0; i < g_build.spans.size(); i++)
        delete g_build.spans[i];
    g_build.spans.clear();
    g_build.fonts.clear();
    delete g_build.pSpan;
    g_build.pSpan = NULL;
    delete g_build.pPageTree;
    g_build.pPageTree = NULL;
    g_build.pPage = g_build.pDiv = g_build.pParagraph = g_build.pLine = g_build.pLastWord = NULL;
    g_build.pageIndex = 0;
}

// The page goes first, then the hub, so that BeginQuireDoc can start from nothing even when an
// earlier build was never finished.
void ForgetAll()
{
    ForgetPage();
    delete g_build.pHub;
    g_build.pHub = NULL;
}

// The building state belongs to the document that is current now.
BOOL HubReady()
{
    // A current document alone is not enough: if another one was opened since BeginQuireDoc, its
    // generation differs and the old hub no longer counts.
    return QuireFlat::Current() != NULL && g_build.pHub != NULL
        && g_build.generation == QuireFlat::Generation();
}

// The condition for every call that adds to a page. It includes HubReady, so a page begun on a
// document that has since been replaced takes no more content.
BOOL PageReady()
{
    return HubReady() && g_build.pageIndex > 0 && g_build.pPage != NULL;
}

// Turns the pending run into a SPANFONT element with a START and an END mark, kept in spans until
// EndQuirePage. A run that never got a word leaves no element. The record itself is not freed, as
// StartSpan uses it again.
void CloseSpan()
{
    CPendingFontSpan* span = g_build.pSpan;
    if (span == NULL || span->bAwaitingWord || span->pFirstWord == NULL)
        return;
    CQuireXMLNode* element = new CQuireXMLNode("SPANFONT", NULL, NULL);
    g_build.spans.push_back(element);
    CString path;
    // The marks find their words by path, which is taken from the word's place in the tree, so
    // both words must still be in the page tree here.
    span->pFirstWord->GetXPath(path, -1);
    CQuireXMLNode* start = new CQuireXMLNode("MARK", path, element);
    start->SetAttr("TYPE", "START");
    start->SetAttr("OFFSET", Number(span->firstOffset));
    path.Empty();
    span->pLastWord->GetXPath(path, -1);
    CQuireXMLNode* end = new CQuireXMLNode("MARK", path, element);
    end->SetAttr("TYPE", "END");
    end->SetAttr("OFFSET", Number(span->lastOffset));
    element->SetAttr("ID", Number(span->fontNumber));
    element->SetAttr("SIZE", Number(span->font.lfHeight));
    // 700 is the ordinary bold of a font; only heavier weights are marked.
    if (span->font.lfWeight > 700)
        element->SetAttr("BOLD", "1");
    if (span->font.lfItalic != 0)
        element->SetAttr("ITALIC", "1");
    if (span->font.lfUnderline != 0)
        element->SetAttr("UNDERLINE", "1");
}

// Any pending run is overwritten, so CloseSpan has to come first or its words would lose their
// font. The run has no words yet; bAwaitingWord makes RegionText enter the next one as its first.
void StartSpan(const LOGFONTA& font, int number)
{
    if (g_build.pSpan == NULL)
        g_build.pSpan = new CPendingFontSpan;
    std::memset(g_build.pSpan, 0, sizeof(*g_build.pSpan));
    g_build.pSpan->font = font;
    g_build.pSpan->fontNumber = number;
    g_build.pSpan->bAwaitingWord = TRUE;
}

// Compares the whole record byte by byte, including what stands behind the end of the face name.
// Two fonts are the same only if the caller filled both records alike.
BOOL SameFont(const LOGFONTA& a, const LOGFONTA& b)
{
    return std::memcmp(&a, &b, sizeof(LOGFONTA)) == 0;
}

void AddTextChild(CQuireXMLNode* parent, const char* tag, const CString& text)
{
    new CQuireXMLNode(tag, text, parent);
}

// Has to run after the last text line of the page, since fonts is complete only then. The table is
// moved to the head so that it stands before PAGE, which was created earlier.
void AddFontTable(CQuireXMLNode* document)
{
    CString lang = Number((long)GetUserDefaultLCID());
    CQuireXMLNode* table = new CQuireXMLNode("FONTTABLE", NULL, document);
    document->MoveToHead(table);
    table->SetAttr("LANG", lang);
    // No text line was added to this page, so there are no fonts to list and the table gets four
    // standard entries instead.
    if (g_build.fonts.empty())
    {
        static const char* const names[4] = { "Courier", "TimesRoman", "Swiss", "Modern" };
        for (int i = 0; i < 4; i++)
        {
            CQuireXMLNode* def = new CQuireXMLNode("FONTDEF", NULL, table);
            AddTextChild(def, "FONT_ID", Number(i));
            AddTextChild(def, "FONT_FAMILY", Number(i));
            AddTextChild(def, "FONT_CHARSET", "0");
            AddTextChild(def, "FONT_PITCH", "0");
            AddTextChild(def, "FONT_NAME", names[i]);
        }
        return;
    }
    for (size_t i = 0; i < g_build.fonts.size(); i++)
    {
        const LOGFONTA& f = g_build.fonts[i];
        char face[LF_FACESIZE + 1];
        std::memcpy(face, f.lfFaceName, LF_FACESIZE);
        face[LF_FACESIZE] = 0;   // the caller's record need not be terminated
        CQuireXMLNode* def = new CQuireXMLNode("FONTDEF", NULL, table);
        AddTextChild(def, "FONT_ID", Number((long)i));
        AddTextChild(def, "FONT_LANGUAGE", lang);
        // lfPitchAndFamily packs two values: the family in the high four bits, the pitch in the
        // low ones. For 0x22 this writes family 2 and pitch 2.
        AddTextChild(def, "FONT_FAMILY", Number(f.lfPitchAndFamily >> 4));
        AddTextChild(def, "FONT_CHARSET", Number(f.lfCharSet));
        AddTextChild(def, "FONT_PITCH", Number(f.lfPitchAndFamily & 15));
        AddTextChild(def, "FONT_NAME", face);
    }
}

// Common part of the image calls. The region becomes a child of PAGE, not of the text DIV, so it
// needs no paragraph or line and leaves the current ones open for more text.
UINT AddImageRegion(RECT* rect, BYTE flag, BOOL asAdaptor)
{
    if (QuireFlat::Current() == NULL)
        return QUIRE_STORAGE;
    if (!PageReady() || rect == NULL)
        return QUIRE_STORAGE;
    g_build.rcImage = Normalised(*rect);
    CQuireXMLNode* element = asAdaptor
        ? new CQuireXMLNode("MEDIAADAPTOR", "CMediaAdaptorDIB", g_build.pPage)
        : new CQuireXMLNode("IMG", NULL, g_build.pPage);
    element->SetAttr(kTypeAttr, flag != 0 ? kImageRegionFlagged : kImageRegion);
    AddRect(element, g_build.rcImage);
    return QUIRE_OK;
}

// Allocation failures of the framework surface as its memory exception;
// the building calls answer them with a code instead.
#define FLAT_BUILD_TRY try {
// Begins with the brace that closes FLAT_BUILD_TRY, so the two must be used as a pair in one
// function that returns UINT. Any CException gives QUIRE_NOMEMORY, not just the memory one.
#define FLAT_BUILD_CATCH                                                         \
    }                                                                            \
    catch (CException* e)                                                        \
    {                                                                            \
        e->Delete();                                                             \
        return QUIRE_NOMEMORY;                                                   \
    }                                                                            \
    catch (std::bad_alloc&)                                                      \
    {                                                                            \
        return QUIRE_NOMEMORY;                                                   \
    }
}

namespace QuireFlat
{
// PageDIB asks this for the page its bitmap belongs to. Going through PageReady makes the answer 0
// as well when the page was begun on a document that is no longer current.
int BuildingPage()
{
    return PageReady() ? g_build.pageIndex : 0;
}
}

extern "C" UINT __cdecl BeginQuireDoc(void)
{
    QUIRE_MODULE_STATE();
    if (QuireFlat::Current() == NULL)
        return QUIRE_STORAGE;
    FLAT_BUILD_TRY
    ForgetAll();
    // Pages built into a document that has pages join its hub: a new hub
    // would drop the records of the pages already there.
    CQuire* doc = QuireFlat::Current();
    CQuireXMLRoot* hub = NULL;
    // The existing hub is taken over only if it could be read and its root is a TESSARY element.
    // In every other case whatever was read is deleted, which does nothing for NULL, and an empty
    // hub is started.
    if (doc->GetNumPages() > 0 && doc->GetHub(&hub) == QUIRE_OK && hub != NULL &&
        hub->GetDocument()->GetTag() == "TESSARY")
        g_build.pHub = hub;
    else
    {
        delete hub;
        g_build.pHub = new CQuireXMLRoot("TESSARY");
    }
    // Ties the hub to this opening of the document; HubReady compares against it.
    g_build.generation = QuireFlat::Generation();
    return QUIRE_OK;
    FLAT_BUILD_CATCH
}

namespace
{
// Page-adaptor records of pages from `from` on name the page one further,
// as the page storages have just moved up.
void ShiftPageRecords(CQuireXMLNode* hub, int from)
{
    // With records for pages 1, 2 and 3 and from = 2, page 1 stays while 2 and 3 become 3 and 4. A
    // page added at the end changes nothing, as no record has a number that high.
    CListQuireXMLNode* records = hub->GetChildren();
    for (POSITION pos = records->GetHeadPosition(); pos != NULL;)
    {
        CQuireXMLNode* record = records->GetNext(pos);
        CQuireXMLNode* options = record->GetHead();
        if (record->GetTag() != "MEDIAADAPTOR" || options == NULL ||
            options->GetTag() != "OPTIONS")
            continue;
        CListQuireXMLNode* pairs = options->GetChildren();
        for (POSITION p = pairs->GetHeadPosition(); p != NULL;)
        {
            CQuireXMLNode* name = pairs->GetNext(p);
            // GetNext has already moved p to the node after the NAME, so GetAt looks at its VALUE
            // without stepping over it. The VALUE is visited in the next round and skipped there
            // because of its tag.
            CQuireXMLNode* value = p != NULL ? pairs->GetAt(p) : NULL;
            if (name->GetTag() != "NAME" || name->GetContent().CompareNoCase("PAGE") != 0 ||
                value == NULL || value->GetTag() != "VALUE")
                continue;
            // Text that is no number reads as 0, which is below any valid page number, so it is
            // left unchanged.
            int n = atoi(value->GetContent());
            if (n >= from)
                value->SetContent(Number(n + 1));
        }
    }
}
} // namespace

extern "C" UINT __cdecl BeginQuirePage(int index, RECT* page)
{
    QUIRE_MODULE_STATE();
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL)
        return QUIRE_STORAGE;
    // A page is begun once the document is, and ended before the next.
    if (!HubReady() || g_build.pageIndex != 0 || page == NULL)
        return QUIRE_STORAGE;
    // One more than the page count is allowed and appends: a document of 3 pages takes 1 to 4. The
    // test for less than 1 comes first, since a negative index would turn into a huge number in
    // the cast.
    if (index < 1 || (UINT)index > doc->GetNumPages() + 1)
        return QUIRE_BADPAGE;
    FLAT_BUILD_TRY
    if (doc->InsertPage(index, STGM_READWRITE) == NULL)
        return QUIRE_STORAGE;
    // Set only after the page was inserted, so a refused insertion leaves no page open.
    g_build.pageIndex = index;
    // Must run before the new record is added, or that record would be moved on to index + 1 as
    // well.
    ShiftPageRecords(g_build.pHub->GetDocument(), index);

    CQuireXMLNode* record = new CQuireXMLNode("MEDIAADAPTOR", "CMediaAdaptorNLM",
                                              g_build.pHub->GetDocument());
    CQuireXMLNode* options = new CQuireXMLNode("OPTIONS", NULL, record);
    new CQuireXMLNode("NAME", "PAGE", options);
    new CQuireXMLNode("VALUE", Number(index), options);

    g_build.pPageTree = new CQuireXMLRoot("NETLEAF");
    g_build.rcPage = Normalised(*page);
    g_build.pPage = new CQuireXMLNode("PAGE", NULL, g_build.pPageTree->GetDocument());
    AddRect(g_build.pPage, g_build.rcPage);
    // The single text region covers the whole page, so paragraphs are placed relative to the
    // page's corner.
    g_build.rcDiv = g_build.rcPage;
    g_build.pDiv = new CQuireXMLNode("DIV", NULL, g_build.pPage);
    g_build.pDiv->SetAttr(kTypeAttr, kTextRegion);
    AddRect(g_build.pDiv, g_build.rcDiv);
    return QUIRE_OK;
    FLAT_BUILD_CATCH
}

// Only opens the paragraph. Its rectangle and attributes are written by RegionTextLine, and the
// pending font run goes on, so one SPANFONT can reach over several paragraphs.
extern "C" UINT __cdecl RegionParagraph(RECT* rect)
{
    QUIRE_MODULE_STATE();
    if (QuireFlat::Current() == NULL)
        return QUIRE_STORAGE;
    if (!PageReady() || g_build.pDiv == NULL || rect == NULL)
        return QUIRE_STORAGE;
    FLAT_BUILD_TRY
    g_build.rcParagraph = Normalised(*rect);
    g_build.pParagraph = new CQuireXMLNode("P", NULL, g_build.pDiv);
    // Words need a line of the new paragraph; without this reset RegionText would add them to the
    // last line of the previous one.
    g_build.pLine = NULL;
    return QUIRE_OK;
    FLAT_BUILD_CATCH
}

extern "C" UINT __cdecl RegionTextLine(RECT* rect, LOGFONTA* font)
{
    QUIRE_MODULE_STATE();
    if (QuireFlat::Current() == NULL)
        return QUIRE_STORAGE;
    if (!PageReady() || g_build.pParagraph == NULL || rect == NULL || font == NULL)
        return QUIRE_STORAGE;
    FLAT_BUILD_TRY
    int number = -1;
    // Looks for the font among those of this page. Lines in fonts A, B, A get the numbers 0, 1, 0:
    // the third line adds no entry but still starts a new run, because the pending one is in B.
    for (size_t i = 0; i < g_build.fonts.size() && number < 0; i++)
        if (SameFont(g_build.fonts[i], *font))
            number = (int)i;
    if (number < 0)
    {
        number = (int)g_build.fonts.size();
        g_build.fonts.push_back(*font);
        CloseSpan();
        StartSpan(*font, number);
    }
    else if (g_build.pSpan == NULL || !SameFont(g_build.pSpan->font, *font))
    {
        CloseSpan();
        StartSpan(*font, number);
    }

    g_build.rcLine = Normalised(*rect);
    CQuireXMLNode* p = g_build.pParagraph;
    // Set again with every line, so LINE_SPACING ends up with the font height of the paragraph's
    // last line.
    p->SetAttr("ALIGN", "ql");
    p->SetAttr("FIRST_INDENT", "0");
    p->SetAttr("INDENT", "0");
    p->SetAttr("RIGHT_INDENT", "0");
    p->SetAttr("SPACE_BEFORE", "0");
    p->SetAttr("LINE_SPACING", Number(font->lfHeight));
    // Repeated before each LINE, which produces the pairs of RECT and LINE inside P.
    AddRect(p, Moved(g_build.rcParagraph, g_build.rcDiv));
    g_build.pLine = new CQuireXMLNode("LINE", NULL, p);
    AddRect(g_build.pLine, Moved(g_build.rcLine, g_build.rcParagraph));
    return QUIRE_OK;
    FLAT_BUILD_CATCH
}

extern "C" UINT __cdecl RegionText(RECT* rect, const char* text)
{
    QUIRE_MODULE_STATE();
    if (QuireFlat::Current() == NULL)
        return QUIRE_STORAGE;
    if (!PageReady() || g_build.pLine == NULL || rect == NULL || text == NULL)
        return QUIRE_STORAGE;
    FLAT_BUILD_TRY
    g_build.rcWord = Normalised(*rect);
    CQuireXMLNode* word = new CQuireXMLNode("WORD", text, g_build.pLine);
    g_build.pLastWord = word;
    AddRect(word, Normalised(Moved(g_build.rcWord, g_build.rcLine)));
    CPendingFontSpan* span = g_build.pSpan;
    if (span != NULL)
    {
        int length = (int)std::strlen(text);
        // The first word after StartSpan opens the run; every word, that one included, becomes its
        // end for now. The run therefore always ends at the last word written before CloseSpan.
        if (span->bAwaitingWord)
        {
            span->pFirstWord = word;
            span->firstOffset = 0;
            span->bAwaitingWord = FALSE;
        }
        span->pLastWord = word;
        span->lastOffset = length;
    }
    return QUIRE_OK;
    FLAT_BUILD_CATCH
}

extern "C" UINT __cdecl RegionImage(RECT* rect, BYTE flag)
{
    QUIRE_MODULE_STATE();
    FLAT_BUILD_TRY
    return AddImageRegion(rect, flag, TRUE);
    FLAT_BUILD_CATCH
}

extern "C" UINT __cdecl RegionDrawing(RECT* rect, BYTE flag)
{
    return RegionImage(rect, flag);
}

// Differs from RegionImage only in the element: an IMG instead of a MEDIAADAPTOR.
extern "C" UINT __cdecl RegionPhoto(RECT* rect, BYTE flag)
{
    QUIRE_MODULE_STATE();
    FLAT_BUILD_TRY
    return AddImageRegion(rect, flag, FALSE);
    FLAT_BUILD_CATCH
}

extern "C" UINT __cdecl RegionURL(void)
{
    QUIRE_MODULE_STATE();
    return QuireFlat::Current() == NULL ? (UINT)QUIRE_STORAGE : (UINT)QUIRE_OK;
}

extern "C" UINT __cdecl EndQuirePage(void)
{
    QUIRE_MODULE_STATE();
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL)
        return QUIRE_STORAGE;
    // With no page open there is nothing to save, and that counts as success. What is left of a
    // page from a replaced document stays until BeginQuireDoc frees it.
    if (!PageReady())
        return QUIRE_OK;
    UINT code = QUIRE_OK;
    // Written out instead of using the macros, because their handlers return at once and
    // ForgetPage below must also run after a failure.
    try
    {
        // The last run has no following font change to close it, so it is closed here, while its
        // words are still in the tree.
        CloseSpan();
        delete g_build.pSpan;
        g_build.pSpan = NULL;
        for (size_t i = 0; i < g_build.spans.size(); i++)
            g_build.pPage->AddChild(g_build.spans[i]);
        // The nodes belong to the page tree now; left in the list, they would be deleted a second
        // time by ForgetPage.
        g_build.spans.clear();
        AddFontTable(g_build.pPageTree->GetDocument());
        code = doc->SavePage(g_build.pageIndex, g_build.pPageTree);
    }
    catch (CException* e)
    {
        e->Delete();
        code = QUIRE_NOMEMORY;
    }
    catch (std::bad_alloc&)
    {
        code = QUIRE_NOMEMORY;
    }
    ForgetPage();
    return code;
}

// Saves the hub with the records of all pages begun so far. The hub is kept afterwards, so further
// pages can be built and this call made again.
extern "C" UINT __cdecl EndQuireDoc(void)
{
    QUIRE_MODULE_STATE();
    CQuire* doc = QuireFlat::Current();
    if (doc == NULL)
        return QUIRE_STORAGE;
    // A page still open is ended (EndQuirePage) before the hub is written.
    if (!HubReady() || g_build.pageIndex != 0)
        return QUIRE_STORAGE;
    FLAT_BUILD_TRY
    UINT code = doc->SaveHub(g_build.pHub);
    // The document goes to its file now, so that a failed write (a full
    // disk) is this call's answer and not lost in Close.
    return code == QUIRE_OK ? doc->Save() : code;
    FLAT_BUILD_CATCH
}
