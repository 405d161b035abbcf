// Page XML as the engine receives it: regions, characters, paragraphs,
// span fonts and the font table, from small page fixtures.
#include "source_test_support.h"

#include <memory>

using namespace srctest;

namespace
{
// All sizes in these fixtures are twips, 1440 to the inch, and are relative to the enclosing
// element.
std::string R(int x, int y, int w, int h)
{
    return "<RECT X=\"" + std::to_string(x) + "\" Y=\"" + std::to_string(y) + "\" WIDTH=\""
        + std::to_string(w) + "\" HEIGHT=\"" + std::to_string(h) + "\"/>";
}

// Each word is 300 twips wide, 100 high and at its line's top, so tests vary only the text and the
// left edge.
std::string W(const std::string& text, int x)
{
    return "<WORD>" + R(x, 0, 300, 100) + text + "</WORD>";
}

// A parsed fixture whose document element the readers take.
struct Fixture
{
    // The fixture owns the parsed tree, so it has to stay in scope while a reader works on Node().
    // Tests that assert Node() first catch a fixture that failed to parse.
    explicit Fixture(const std::string& xml) : root(ParseXml(xml)) {}
    CQuireXMLNode* Node() { return root ? root->GetDocument() : NULL; }
    std::unique_ptr<CQuireXMLRoot> root;
};

const std::string kFonts = "<FONTTABLE LANG=\"1033\"><FONTDEF><FONT_ID>0</FONT_ID>"
                           "<FONT_NAME>Arial</FONT_NAME></FONTDEF></FONTTABLE>";
}

TEST(SourcePageText, TwipsBecomePixelsRoundingHalvesUp)
{
    struct Case
    {
        int twips;
        float dpi;
        int pixels;
    };
    // Pixels are twips * dpi / 1440. At 300 dpi, 7 twips are 1.46 and give 1, while 12 are exactly
    // 2.5 and give 3. Halves go up, not away from zero, so -12 gives -2. At 150 dpi, 5 twips are
    // 0.52 and 4 are 0.42, either side of the rounding point.
    const Case cases[] = {
        { 1440, 300, 300 }, { 7, 300, 1 }, { 12, 300, 3 }, { 0, 300, 0 }, { -12, 300, -2 },
        { -7, 300, -1 }, { 1440, 150, 150 }, { 5, 150, 1 }, { 4, 150, 0 },
        { 1440 * 1000, 300, 300000 },
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.pixels, (int)ESOURCE_QUIRE::TwipsToPixels(c.twips, c.dpi)) << c.twips;
}

TEST(SourcePageText, EveryImageTableDivisionAndAdaptorIsARegion)
{
    // Mixes elements that must become regions with ones that must not. The type may come from TYPE
    // or from an attribute named like the element, and TYPE wins when both are there. No region
    // comes from an image without a type, a division of type 3102, an adaptor of another name, a
    // LINE-ART element, or a rectangle that is absent, incomplete, negative in width or far out of
    // range.
    const std::string page =
        "<NETLEAF>" + kFonts + "<PAGE>" + R(720, 1440, 12240, 15840)
        + "<IMG TYPE=\"3104\">" + R(0, 0, 1440, 720) + "</IMG>"
        + "<IMG IMG=\"3105\">" + R(1440, 0, 720, 720) + "</IMG>"
        + "<IMG>" + R(0, 0, 100, 100) + "</IMG>"
        + "<TABLE TYPE=\"3200\">" + R(0, 1440, 2880, 1440) + "</TABLE>"
        + "<DIV TYPE=\"3101\">" + R(1440, 0, 7200, 2880) + "</DIV>"
        + "<DIV DIV=\"3101\">" + R(0, 2880, 1440, 1440) + "</DIV>"
        + "<DIV TYPE=\"3101\" DIV=\"3102\">" + R(0, 0, 10, 10) + "</DIV>"
        + "<DIV TYPE=\"3102\">" + R(0, 0, 10, 10) + "</DIV>"
        + "<DIV TYPE=\"3101\"/>"
        + "<MEDIAADAPTOR TYPE=\"3109\">CMediaAdaptorLineArt" + R(0, 0, 1440, 1440) + "</MEDIAADAPTOR>"
        + "<MEDIAADAPTOR>CMediaAdaptorLineArt" + R(144, 0, 1440, 1440) + "</MEDIAADAPTOR>"
        + "<MEDIAADAPTOR TYPE=\"3104\">CMediaAdaptorDIB" + R(0, 0, 2880, 1440) + "</MEDIAADAPTOR>"
        + "<MEDIAADAPTOR>CMediaAdaptorOther" + R(0, 0, 10, 10) + "</MEDIAADAPTOR>"
        + "<IMG TYPE=\"3104\">" + R(0, 0, -5, 10) + "</IMG>"
        + "<IMG TYPE=\"3104\">" + R(2000000000, 0, 10, 10) + "</IMG>"
        + "<IMG TYPE=\"3104\"><RECT X=\"0\" Y=\"0\" WIDTH=\"10\"/></IMG>"
        + "<LINE-ART TYPE=\"3104\">" + R(0, 0, 10, 10) + "</LINE-ART>"
        + "</PAGE></NETLEAF>";
    BuildFromXml("regions.quire", { page }, 120, 80, 150);
    ZETA_RUN run = RunDocument("regions.quire");
    ASSERT_EQ(ZETA_OK, run.status) << run.failedStep;
    ASSERT_EQ(1u, run.pages.size());
    struct Want
    {
        // Edges are in pixels of the region's own resolution. The first image starts at 720 twips,
        // which is 75 pixels at 150 dpi, and is 1440 wide, so it ends at 225. The first text
        // division starts at 720 + 1440 = 2160 twips, which is 450 pixels at 300 dpi, and is 7200
        // wide, so it ends at 1950.
        int type, resolution;
        unsigned stores;
        int left, top, right, bottom;
    };
    // Edges are the page's origin (720, 1440) plus the rectangle.
    const Want want[] = {
        { 3104, 150, 1, 75, 150, 225, 225 },
        { 3105, 150, 1, 225, 150, 300, 225 },
        { 3200, 150, 1, 75, 300, 375, 450 },
        { 3101, 300, 2, 450, 300, 1950, 900 },
        { 3101, 300, 2, 150, 900, 450, 1200 },
        { 3101, 300, 2, 150, 300, 152, 302 },
        { 3109, 300, 1, 150, 300, 450, 600 },
        { 3108, 300, 1, 180, 300, 480, 600 },
        { 3003, 150, 1, 75, 150, 375, 300 },
    };
    const std::vector<rnode>& got = run.pages[0].regions;
    // The sizes must agree before the loop, which indexes want by the regions received. It also
    // proves that the refused elements left no region, since each would shift the ones after it.
    ASSERT_EQ(sizeof(want) / sizeof(want[0]), got.size());
    for (size_t i = 0; i < got.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].type, got[i].type);
        EXPECT_EQ(want[i].resolution, got[i].resolution);
        EXPECT_EQ(want[i].stores, got[i].count);
        EXPECT_EQ(want[i].left, got[i].left);
        EXPECT_EQ(want[i].top, got[i].top);
        EXPECT_EQ(want[i].right, got[i].right);
        EXPECT_EQ(want[i].bottom, got[i].bottom);
        EXPECT_EQ(0u, got[i].reserved);
        EXPECT_TRUE(got[i].stores[0] != NULL);
    }
    Remove("regions.quire");
}

TEST(SourcePageText, CharactersCarryTheirWordsEdgesAndUnicodeCodes)
{
    ESOURCE_QUIRE source;
    // ENHANCEMENT 66 is 0x42. The characters are expected to carry 0x02, and the bit 0x40 only on
    // the last one of the line.
    Fixture paragraph("<P ENHANCEMENT=\"66\">" + R(1440, 1440, 4000, 2000) + "<LINE>"
                      + R(10, 20, 900, 120) + W("Ab", 0) + W("c\xE9\x80", 400)
                      + "</LINE></P>");
    ASSERT_TRUE(paragraph.Node() != NULL);
    std::unique_ptr<ETEXTPAR> par(source.ReadParagraphNode(paragraph.Node()));
    ASSERT_TRUE(par != NULL);
    ASSERT_EQ(1, par->GetLineCount());
    const ETEXTLINE* line = par->GetFirstLine();
    ASSERT_EQ(5, line->GetCount());
    const EANYCODE_CHAR* c = line->GetChars();
    // The two words join into one run of five characters. Bytes 0xE9 and 0x80 are read as
    // Windows-1252, where 0x80 is the euro sign, U+20AC.
    const WORD codes[5] = { 'A', 'b', 'c', 0x00E9, 0x20AC };
    // Word edges: paragraph + line + word, at 300 dpi.
    const short lefts[5] = { 302, -1, 385, -1, -1 };
    // Only a word's first character has its left edge and only its last has the right; -1 marks
    // the others. The first word starts at 1440 + 10 + 0 = 1450 twips, or 302 pixels, and ends at
    // 1750, which is 364.6 and rounds to 365.
    const short rights[5] = { -1, 365, -1, -1, 448 };
    for (int i = 0; i < 5; i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(codes[i], c[i].code);
        EXPECT_EQ(lefts[i], c[i].left);
        EXPECT_EQ(rights[i], c[i].right);
        EXPECT_EQ(304, c[i].top);
        EXPECT_EQ(325, c[i].bottom);
        EXPECT_EQ(i == 0 || i == 2 ? 1 : 0, c[i].wordStart);
        // The paragraph names no font or size, so font 0 and 10 points are the defaults.
        EXPECT_EQ(0, c[i].font);
        EXPECT_EQ(10, c[i].pointSize);
        // The paragraph's enhancement, its line-end bit on the last only.
        EXPECT_EQ(i == 4 ? 0x42 : 0x02, c[i].style);
    }
}

TEST(SourcePageText, ParagraphAttributesBecomeItsFormat)
{
    struct Case
    {
        const char* attributes;
        PARA_ALIGN align;
        int blockRight, indent, firstIndent, lineCount, pointSize, fontId;
    };
    // BLOGK_RIGHT is an attribute the reader accepts as spelled, but BLOCK_RIGHT wins when both
    // are given: 720 twips make 150 pixels, not 300. The first indent is added to the indent, so
    // 720 and 720 give 150 and 300. Missing attributes leave zeros, 10 points and font 0.
    const Case cases[] = {
        { "ALIGN=\"qc\"", PARA_CENTER, 0, 0, 0, 0, 10, 0 },
        { "", PARA_NONE, 0, 0, 0, 0, 10, 0 },
        { "ALIGN=\"left\"", PARA_LEFT, 0, 0, 0, 0, 10, 0 },
        { "ALIGN=\"qr\" BLOGK_RIGHT=\"1440\"", PARA_RIGHT, 300, 0, 0, 0, 10, 0 },
        { "ALIGN=\"qj\" BLOGK_RIGHT=\"1440\" BLOCK_RIGHT=\"720\"", PARA_JUSTIFY, 150, 0, 0, 0, 10, 0 },
        { "INDENT=\"720\" FIRST_INDENT=\"720\" LINE_COUNT=\"3\"", PARA_NONE, 0, 150, 300, 3, 10, 0 },
        { "POINTSIZE=\"12\" ID=\"2\"", PARA_NONE, 0, 0, 0, 0, 12, 2 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.attributes);
        // A new source for each case, so that nothing carries over from the paragraph before.
        ESOURCE_QUIRE source;
        Fixture p(std::string("<P ") + c.attributes + ">" + R(0, 0, 100, 100) + "</P>");
        std::unique_ptr<ETEXTPAR> par(source.ReadParagraphNode(p.Node()));
        ASSERT_TRUE(par != NULL);
        const EPARA_FORMAT& f = par->Format();
        EXPECT_EQ(c.align, f.align);
        EXPECT_EQ(c.blockRight, f.blockRight);
        EXPECT_EQ(c.indent, f.indent);
        EXPECT_EQ(c.firstIndent, f.firstIndent);
        EXPECT_EQ(c.lineCount, f.lineCount);
        EXPECT_EQ(c.pointSize, f.pointSize);
        EXPECT_EQ(c.fontId, f.fontId);
    }
}

// Spans apply to the words between their marks in reading order, listed in
// any order; paragraphs and divisions count as the marks' paths count them.
TEST(SourcePageText, SpanFontsCoverTheWordsBetweenTheirMarks)
{
    // Index 1, because the division of type 3102 before the text counts in a path although it
    // holds no words here. The empty paragraph counts likewise, which makes the one with c0 P[2]
    // rather than P[1].
    const std::string path = "/NETLEAF/PAGE[0]/DIV[1]/";
    const std::string page =
        "<NETLEAF>" + kFonts + "<PAGE>" + R(0, 0, 12240, 15840)
        + "<DIV TYPE=\"3102\">" + R(0, 0, 10, 10) + "</DIV>"
        + "<DIV TYPE=\"3101\">" + R(1440, 0, 9000, 9000)
        + "<P>" + R(0, 0, 9000, 2000)
        + "<LINE>" + R(0, 0, 9000, 200) + W("a0", 0) + W("a1", 400) + W("a2", 800) + "</LINE>"
        + "<LINE>" + R(0, 300, 9000, 200) + W("b0", 0) + W("b1", 400) + "</LINE></P>"
        + "<P/>"
        + "<P>" + R(0, 3000, 9000, 2000)
        + "<LINE>" + R(0, 0, 9000, 200) + W("c0", 0) + W("c1", 400) + "</LINE>"
        + "<LINE>" + R(0, 300, 9000, 200) + W("d0", 0) + "</LINE></P>"
        + "</DIV>"
        + "<SPANFONT ITALIC=\"1\"><MARK TYPE=\"START\">" + path + "P[2]/LINE[1]</MARK>"
        + "<MARK TYPE=\"END\">" + path + "P[2]/LINE[1]</MARK></SPANFONT>"
        + "<SPANFONT ID=\"1\" SIZE=\"20\" BOLD=\"0\"><MARK TYPE=\"START\">" + path
        + "P[0]/LINE[0]/WORD[1]</MARK><MARK>" + path + "P[2]/LINE[0]/WORD[0]</MARK></SPANFONT>"
        + "</PAGE></NETLEAF>";
    BuildFromXml("spans.quire", { page }, 120, 80, 150);
    ZETA_RUN run = RunDocument("spans.quire");
    ASSERT_EQ(ZETA_OK, run.status) << run.failedStep;
    ASSERT_EQ(1u, run.pages.size());
    std::vector<ZETA_WORD> words = WordsOf(run.pages[0]);
    struct Want
    {
        const wchar_t* text;
        int font, size, style;
    };
    // The second span runs from word 1 of the first line to word 0 of P[2], both included, so a1
    // to c0 change and a0 and c1 don't. Its second mark has no type and acts as the end, and BOLD
    // gives bold even with the value 0. The italic span names a line without a word and so covers
    // all of it, leaving font and size as they were.
    const Want want[] = {
        { L"a0", 0, 10, 0 }, { L"a1", 1, 20, ZETA_STYLE_BOLD }, { L"a2", 1, 20, ZETA_STYLE_BOLD },
        { L"b0", 1, 20, ZETA_STYLE_BOLD }, { L"b1", 1, 20, ZETA_STYLE_BOLD },
        { L"c0", 1, 20, ZETA_STYLE_BOLD }, { L"c1", 0, 10, 0 },
        { L"d0", 0, 10, ZETA_STYLE_ITALIC },
    };
    ASSERT_EQ(sizeof(want) / sizeof(want[0]), words.size());
    for (size_t i = 0; i < words.size(); i++)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(want[i].text, words[i].text);
        EXPECT_EQ(want[i].font, words[i].font);
        EXPECT_EQ(want[i].size, words[i].pointSize);
        EXPECT_EQ(want[i].style, words[i].style);
    }
    // Text lies where its division does: c1 is 1440 + 400 twips in.
    EXPECT_EQ(Px(1840), words[6].left);
    // The paragraph's own top, as its division, line and word all lie at 0 within their parents.
    EXPECT_EQ(Px(3000), words[6].top);
    Remove("spans.quire");
}

TEST(SourcePageText, MarksGiveTheStepsOfTheirPaths)
{
    struct Case
    {
        const char* mark;
        ESTATUS status;
        bool start;
        int division, paragraph, line, word;
    };
    // A step that is absent or has no readable number stays -1 without failing the mark; so does
    // DIVISION, which isn't taken for DIV. Steps after WORD are ignored. A mark without a type is
    // an end mark, while an unknown type is refused and sets no index.
    const Case cases[] = {
        { "<MARK TYPE=\"START\">/NETLEAF/PAGE[0]/DIV[0]/P[1]/LINE[0]/WORD[2]</MARK>", ZETA_OK,
          true, 0, 1, 0, 2 },
        { "<MARK TYPE=\"START\">/NETLEAF/PAGE[0]/DIV[3]/P[12]/WORD[2]</MARK>", ZETA_OK, true, 3,
          12, -1, 2 },
        { "<MARK TYPE=\"END\">/NETLEAF/PAGE[0]/DIV[0]/P[1]/LINE[4]/WORD[2]/[3]</MARK>", ZETA_OK,
          false, 0, 1, 4, 2 },
        { "<MARK>/NETLEAF/PAGE[0]/DIV[2]</MARK>", ZETA_OK, false, 2, -1, -1, -1 },
        { "<MARK TYPE=\"MIDDLE\">/NETLEAF/PAGE[0]/DIV[2]</MARK>", ZETA_E_NOTHING, false, -1, -1,
          -1, -1 },
        { "<MARK TYPE=\"START\">/NETLEAF/PAGE[0]/DIVISION[2]/P[]/LINE[x]</MARK>", ZETA_OK, true,
          -1, -1, -1, -1 },
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.mark);
        ESOURCE_QUIRE source;
        Fixture mark(c.mark);
        SpanFont span;
        EXPECT_EQ(c.status, source.ReadSpanFontMarkNode(mark.Node(), &span));
        // Reads the side of the span the mark should have filled. The refused mark is checked on
        // the end side, where -1 shows that it wasn't taken for an end.
        int d = c.start ? span.startDivision : span.endDivision;
        int p = c.start ? span.startParagraph : span.endParagraph;
        int l = c.start ? span.startLine : span.endLine;
        int w = c.start ? span.startWord : span.endWord;
        EXPECT_EQ(c.division, d);
        EXPECT_EQ(c.paragraph, p);
        EXPECT_EQ(c.line, l);
        EXPECT_EQ(c.word, w);
    }
}

TEST(SourcePageText, FontTableEntriesAndLanguage)
{
    ESOURCE_QUIRE source;
    // Definitions are stored by their id. Ids 5 and -1 and the empty definition must leave the
    // table's entries alone.
    Fixture table(
        "<FONTTABLE LANG=\"1033\">"
        "<FONTDEF><FONT_ID>0</FONT_ID><FONT_LANGUAGE>1036</FONT_LANGUAGE><FONT_FAMILY>2</FONT_FAMILY>"
        "<FONT_CHARSET>0</FONT_CHARSET><FONT_PITCH>2</FONT_PITCH><FONT_NAME>Arial</FONT_NAME></FONTDEF>"
        "<FONTDEF><FONT_ID>1</FONT_ID><FONT_NAME>An exceedingly long face name, cut off here</FONT_NAME></FONTDEF>"
        "<FONTDEF><FONT_ID>5</FONT_ID><FONT_NAME>Out of range</FONT_NAME></FONTDEF>"
        "<FONTDEF><FONT_ID>-1</FONT_ID><FONT_NAME>Negative</FONT_NAME></FONTDEF>"
        "<FONTDEF/></FONTTABLE>");
    ASSERT_EQ(ZETA_OK, source.ReadFontTableNode(table.Node()));
    const EFONTTABLE* t = source.GetFontTable();
    ASSERT_TRUE(t != NULL);
    EXPECT_EQ(2, t->header.version);
    // Counts all five definitions read, including the three that were not stored.
    EXPECT_EQ(5, t->header.count);
    // This agrees with the language of font 0, whereas the source's own language, checked below,
    // comes from the LANG attribute.
    EXPECT_EQ(1036, t->header.language);
    EXPECT_STREQ("Quire File", t->header.name);
    EXPECT_STREQ("1.0", t->header.versionText);
    EXPECT_EQ(1033, source.GetLanguage());
    EVALUE language;
    ASSERT_EQ(ZETA_OK, source.Get(ZETA_VALUE_LANGUAGE, &language));
    EXPECT_EQ(1033, language.Long());
    EXPECT_EQ(1036, t->entries[0].language);
    EXPECT_EQ(2, t->entries[0].family);
    EXPECT_EQ(2, t->entries[0].pitch);
    EXPECT_STREQ("Arial", t->entries[0].name);
    // Names are cut to 34 characters and still terminated; the comparison with a std::string would
    // show any character beyond them.
    EXPECT_EQ(std::string("An exceedingly long face name, cut off here").substr(0, 34),
              t->entries[1].name);
    for (int i = 2; i < EFONTTABLE::Capacity(t); i++)
        EXPECT_EQ(0, t->entries[i].name[0]) << i;
    EVALUE pointer;
    ASSERT_EQ(ZETA_OK, source.Get(ZETA_VALUE_FONTTABLE, &pointer));
    // The value hands out the source's own table, not a copy.
    EXPECT_EQ((void*)t, pointer.Pointer());
}

// Missing rectangles put an element at its parent's corner (the previous
// word's for a later word); out-of-range values count as missing.
TEST(SourcePageText, MissingRectanglesAndWildValues)
{
    // The words test four cases in turn: no rectangle with no word before, a good rectangle, none
    // after a good one, and one out of range. The last two must repeat the box of the second word.
    // The line without words must add nothing.
    const std::string page =
        "<NETLEAF><PAGE>"
        "<DIV TYPE=\"3101\">" + R(1440, 1440, 9000, 9000)
        + "<P POINTSIZE=\"999\" ID=\"70000\">" + R(144, 144, 9000, 2000)
        + "<LINE><WORD>first</WORD>" + "<WORD>" + R(720, 0, 288, 100) + "second</WORD>"
        + "<WORD>third</WORD><WORD>" + R(2000000000, 0, 1, 1) + "fourth</WORD></LINE>"
        + "<LINE>" + R(0, 0, 10, 10) + "</LINE>"
        + "</P></DIV></PAGE></NETLEAF>";
    BuildFromXml("missing.quire", { page }, 120, 80, 150);
    // Taken before the run, so that the comparison at the end shows whether the run left objects
    // or records alive.
    LiveCount before;
    ZETA_RUN run = RunDocument("missing.quire");
    ASSERT_EQ(ZETA_OK, run.status) << run.failedStep;
    ASSERT_EQ(1u, run.pages.size());
    std::vector<ZETA_WORD> words = WordsOf(run.pages[0]);
    ASSERT_EQ(4u, words.size());
    // The line has no rectangle either, so the first word falls back to the paragraph's corner,
    // 1584 twips, and its box has no width.
    const int corner = Px(1440 + 144);
    EXPECT_EQ(corner, words[0].left);
    EXPECT_EQ(corner, words[0].right);
    EXPECT_EQ(corner, words[0].top);
    for (int i = 1; i < 4; i++)
    {
        EXPECT_EQ(Px(1440 + 144 + 720), words[i].left) << i;
        EXPECT_EQ(Px(1440 + 144 + 1008), words[i].right) << i;
        EXPECT_EQ(Px(1440 + 144 + 100), words[i].bottom) << i;
    }
    // A size of 999 is held at 255, while the font id is cut to 16 bits: 70000 - 65536 = 4464.
    EXPECT_EQ(255, words[0].pointSize);
    EXPECT_EQ((short)70000, words[0].font);
    EXPECT_EQ(before.objects, EOBJECT::LiveObjects());
    EXPECT_EQ(before.records, ZetaLiveRecords());
    Remove("missing.quire");
}
