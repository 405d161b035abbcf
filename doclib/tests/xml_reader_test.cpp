// The reader: round trips, result codes, limits and refills.
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <map>

using xmltest::Ansi;
using xmltest::CChunkedFile;
using xmltest::LoadRoot;
using xmltest::Pairs;
using xmltest::SaveRoot;
using xmltest::Utf16;

namespace
{
// Without an encoding attribute here, the writer puts none out either, so this text can also open
// the expected output.
const std::string kDecl = "<?xml version=\"1.0\"?>\n";

// A hub as the writer lays it out: attributes in map order, a media adaptor
// with options, entities and Latin-1 text (code page 1252).
const std::string kHub =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    "<!DOCTYPE TESSARY SYSTEM \"tessary.dtd\">\n"
    "<TESSARY TITLE=\"Quarterly report\" VERSION=\"3\">"
    "<MEDIAADAPTOR>CPageAdaptor<OPTIONS><NAME>PAGE</NAME>\n<VALUE>2</VALUE>\n</OPTIONS>\n"
    "</MEDIAADAPTOR>\n"
    "<PAGE ID=\"1\"/>\n"
    "<PAGE ID=\"2\" NAME=\"Gr\xFC\xDF" "e\"/>\n"
    "<SUMMARY>Tom &amp; Jerry &lt;tm&gt; &quot;q&quot; &apos;s&apos; Gr\xFC\xDF" "e</SUMMARY>\n"
    "</TESSARY>\n";

// A page: geometry attributes sharing a bucket (X, Y, WIDTH), words,
// an annotation with its settings.
const std::string kPage =
    "<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
    "<!DOCTYPE NETLEAF SYSTEM \"netleaf.dtd\">\n"
    "<NETLEAF><PAGE X=\"0\" Y=\"0\" WIDTH=\"2480\" HEIGHT=\"3508\"><LINE>"
    "<WORD X=\"10\" Y=\"20\">Gr\xFC\xDF" "e</WORD>\n"
    "<WORD>&amp;&lt;&gt;&quot;&apos;</WORD>\n"
    "</LINE>\n"
    "<BEHAVIOR>CArrowAnnotation<POINT X=\"5\" Y=\"6\"/>\n"
    "<OPTIONS><NAME>COLOR</NAME>\n<VALUE>255</VALUE>\n</OPTIONS>\n"
    "</BEHAVIOR>\n"
    "</PAGE>\n"
    "<PAGE X=\"0\" Y=\"0\" WIDTH=\"2480\" HEIGHT=\"3508\"/>\n"
    "</NETLEAF>\n";

std::string Doc(const std::string& body)
{
    // Bodies passed here are ANSI text; cases that test the declaration itself call Utf16 directly
    // instead.
    return Utf16(kDecl + body);
}

std::string Repeat(const std::string& s, int n)
{
    std::string out;
    for (int i = 0; i < n; i++)
        out += s;
    return out;
}

// Reads bytes and writes the tree back in the ANSI form, for comparisons.
std::string Reread(const std::string& utf16, int* pCode = NULL, UINT chunk = 0x7FFFFFFF)
{
    // The tree is saved even when the load fails, so a caller that cares must ask for the code
    // through pCode. The default chunk is larger than any document here, which means reads are not
    // shortened.
    CQuireXMLRoot root;
    int code = LoadRoot(root, utf16, chunk);
    if (pCode != NULL)
        *pCode = code;
    return SaveRoot(root, FALSE);
}
} // namespace

TEST(XmlReader, DocumentsRoundTripToTheWritersBytes)
{
    // The comparison is byte for byte, so both constants must keep the writer's exact layout:
    // attributes in map order, double quotes, and line ends after child elements.
    for (const std::string* doc : {&kHub, &kPage})
    {
        CQuireXMLRoot root;
        ASSERT_EQ(0, LoadRoot(root, Utf16(*doc)));
        EXPECT_EQ(Utf16(*doc), SaveRoot(root));
    }

    CQuireXMLRoot hub;
    ASSERT_EQ(0, LoadRoot(hub, Utf16(kHub)));
    CString value;
    // The declaration and the document type are not nodes. Their parts end up as attributes of the
    // root object, and saving builds the first two lines from them again.
    EXPECT_TRUE(hub.GetAttrs()->GetAttr("encoding", value));
    EXPECT_STREQ("UTF-16", value);
    EXPECT_TRUE(hub.GetAttrs()->GetAttr("DTDName", value));
    EXPECT_STREQ("TESSARY", value);
    EXPECT_TRUE(hub.GetAttrs()->GetAttr("DTDURL", value));
    EXPECT_STREQ("tessary.dtd", value);
    CQuireXMLNode* pSummary = hub.FindFromXPath("/TESSARY/SUMMARY");
    ASSERT_NE(nullptr, pSummary);
    EXPECT_STREQ("Tom & Jerry <tm> \"q\" 's' Gr\xFC\xDF" "e", pSummary->GetContent());
    EXPECT_EQ(nullptr, pSummary->GetAttrs()); // read without attributes: no map
    CQuireXMLNode* pAdaptor = hub.FindFromXPath("/TESSARY/MEDIAADAPTOR");
    ASSERT_NE(nullptr, pAdaptor);
    EXPECT_STREQ("CPageAdaptor", pAdaptor->GetContent());
    // The adaptor has no attributes; it is found through its OPTIONS pair, NAME "PAGE" with VALUE
    // "2". The lower-case "page" shows that the name is matched without regard to case. PAGE
    // elements with an ID of 2 do not answer this search.
    EXPECT_EQ(pAdaptor, hub.GetDocument()->GetChildByAttr("page", "2"));
}

TEST(XmlReader, AttributesComeOutInMapOrder)
{
    CQuireXMLRoot root;
    // The input also mixes quote styles and puts spaces around an equals sign. HEIGHT occurs
    // twice: the later "2b" replaces "2" and no second entry appears.
    ASSERT_EQ(0, LoadRoot(root, Doc("<A HEIGHT=\"2\" TYPE='4' X = \"0\" Y=\"0b\" HEIGHT=\"2b\"/>")));
    std::vector<std::pair<std::string, std::string>> expected = {
        {"X", "0"}, {"Y", "0b"}, {"HEIGHT", "2b"}, {"TYPE", "4"}};
    EXPECT_EQ(expected, Pairs(root.GetDocument()->GetAttrs()));
    EXPECT_EQ(kDecl + "<A X=\"0\" Y=\"0b\" HEIGHT=\"2b\" TYPE=\"4\"/>\n", SaveRoot(root, FALSE));
}

TEST(XmlReader, ResultCodes)
{
    struct Case
    {
        const char* what;
        // A std::string is needed because UTF-16 text of ASCII characters holds a zero in every
        // second byte, where a plain C string would end.
        std::string bytes;
        // In this table 0 is a loaded document, 1 a stream that ends before any element, 5 a
        // well-formed declaration of another version, and 4 the other failures. Limits are tested
        // on both sides: 63 characters of tag pass and 64 fail, 256 levels pass and 257 fail. The
        // slash of an end tag counts towards its 63, hence the 62 letters there.
        int code;
    } cases[] = {
        {"empty stream", "", 1},
        {"declaration only", Utf16("<?xml version=\"1.0\"?>"), 1},
        {"declaration and white space", Utf16("<?xml version='1.0' ?>\n \n"), 1},
        {"single byte", "<", 4},
        {"stray byte after the document", Doc("<A/>") + "x", 0},
        {"odd count inside the declaration", Utf16("<?xml versi").substr(0, 21), 4},
        {"byte-order mark", "\xFF\xFE" + Doc("<A/>"), 4},
        {"eight-bit text", kDecl + "<A/>", 4},
        {"no declaration", Utf16("<A/>"), 4},
        {"version 1.1", Utf16("<?xml version=\"1.1\"?><A/>"), 5},
        {"version 2.0", Utf16("<?xml version=\"2.0\"?><A/>"), 5},
        {"version 1.00", Utf16("<?xml version=\"1.00\"?><A/>"), 4},
        {"mixed quotes", Utf16("<?xml version=\"1.0'?><A/>"), 4},
        {"encoding without end", Utf16("<?xml version=\"1.0\" encoding=\"UTF-16"), 4},
        {"minimal document", Doc("<A/>"), 0},
        {"unknown entity", Doc("<A>&x;</A>"), 4},
        {"numeric reference", Doc("<A>&#60;</A>"), 4},
        {"entity without semicolon", Doc("<A>&lt</A>"), 4},
        {"entity at the end", Doc("<A>&am"), 4},
        {"unterminated element", Doc("<A><B>text</B>"), 4},
        {"text without end", Doc("<A>" + Repeat("text ", 5000)), 4},
        {"inside a tag", Doc("<A"), 4},
        {"inside a value", Doc("<A V=\"abc"), 4},
        {"value without quotes", Doc("<A V=abc/>"), 4},
        {"end tag in another case", Doc("<A></a>"), 4},
        {"end tag of another element", Doc("<A><B></A></B>"), 4},
        {"stray end tag", Doc("</A>"), 4},
        {"comment before the document", Doc("<!--x--><!-- y -->\n<A/>"), 0},
        {"comment without end", Doc("<!-- x"), 4},
        {"comment inside an element", Doc("<A><!-- x --></A>"), 0},
        {"comment glued to its text", Doc("<A><!--x--></A>"), 4},
        {"document type, single quotes", Doc("<!DOCTYPE A SYSTEM 'a.dtd'><A/>"), 0},
        {"document type, public", Doc("<!DOCTYPE A PUBLIC \"-//x\" \"a.dtd\"><A/>"), 4},
        {"document type, internal subset", Doc("<!DOCTYPE A [<!ELEMENT A ANY>]><A/>"), 4},
        {"document type without end", Doc("<!DOCTYPE A SYSTEM \"a.dtd\""), 4},
        {"tag of 63 characters", Doc("<" + std::string(63, 'T') + "/>"), 0},
        {"tag of 64 characters", Doc("<" + std::string(64, 'T') + "/>"), 4},
        {"end tag of 63 characters", Doc("<" + std::string(62, 'T') + "></" + std::string(62, 'T') + ">"), 0},
        {"tag of 100000 characters", Doc("<" + std::string(100000, 'T') + "/>"), 4},
        {"256 levels", Doc(Repeat("<A>", 256) + Repeat("</A>", 256)), 0},
        {"257 levels", Doc(Repeat("<A>", 257) + Repeat("</A>", 257)), 4},
        {"100000 levels", Doc(Repeat("<A>", 100000)), 4},
    };
    for (const Case& c : cases)
    {
        // A fresh root for each case keeps elements left by a failed load out of the next one.
        CQuireXMLRoot root;
        EXPECT_EQ(c.code, LoadRoot(root, c.bytes)) << c.what;
    }

    CQuireXMLRoot root;
    EXPECT_EQ(7, root.Load(NULL));
}

TEST(XmlReader, LongNamesAndValuesAreCutWithoutOverflow)
{
    std::string name(2000, 'n');
    // 10,000 characters are 20,000 bytes, more than two blocks of 8,190, so the value is still
    // being read after the buffer has been refilled.
    std::string value = Repeat("0123456789", 1000); // spans refills
    CQuireXMLRoot root;
    // The short attribute B comes last to show that the reader skips the cut-off remainder and
    // picks up at the right place.
    ASSERT_EQ(0, LoadRoot(root, Doc("<A " + name + "=\"" + value + "\" B='x'/>")));
    auto pairs = Pairs(root.GetDocument()->GetAttrs());
    ASSERT_EQ(2u, pairs.size());
    // Where the cut name falls in map order is of no interest here, so the pairs are looked up by
    // name.
    std::map<std::string, std::string> byName(pairs.begin(), pairs.end());
    // Both name and value keep 1,023 characters. If the cut name were missing, operator[] would
    // supply an empty string and the comparison would fail.
    EXPECT_EQ(value.substr(0, 1023), byName[name.substr(0, 1023)]);
    EXPECT_EQ("x", byName["B"]);
    EXPECT_EQ(1023u, byName[name.substr(0, 1023)].size());
}

TEST(XmlReader, TextsAndEntities)
{
    CQuireXMLRoot root;
    // A has two runs of text around B, C mixes entities in an attribute and in text, and E holds
    // white space alone. The entity &lxyz; reads as a less-than sign, while &x; in ResultCodes is
    // refused.
    ASSERT_EQ(0, LoadRoot(root, Doc("<D>  doc text  <A>first<B/>  second  </A><C V=\"&amp;\">"
                                    "&lxyz;&gt;&quot;&apos;&amp;x</C>\n<E>\n </E></D>")));
    CQuireXMLNode* pDoc = root.GetDocument();
    EXPECT_STREQ("doc text  ", pDoc->GetContent()); // the document's text: start only
    CQuireXMLNode* pA = pDoc->GetHead();
    EXPECT_STREQ("second", pA->GetContent());       // the last run, trimmed
    ASSERT_EQ(1, pA->CountChildren());
    EXPECT_STREQ("B", pA->GetHead()->GetTag());
    // The offset counts the characters of the run before B, five for "first", although that run is
    // no longer A's content.
    EXPECT_EQ(5, pA->GetHead()->GetOffset());       // after "first"
    CQuireXMLNode* pC = pDoc->GetNext(pA);
    EXPECT_STREQ("<>\"'&x", pC->GetContent());
    CString value;
    EXPECT_TRUE(pC->GetAttr("V", value));
    EXPECT_STREQ("&amp;", value);                    // values are not decoded
    CQuireXMLNode* pE = pDoc->GetNext(pC);
    EXPECT_STREQ("", pE->GetContent());              // white space alone is dropped
    EXPECT_EQ(3, pDoc->CountChildren());
}

TEST(XmlReader, QuotedValuesSurviveASaveAndALoad)
{
    // Some values hold entity text as literal characters next to real quotes. Whatever the writer
    // escapes for the quotes, the reader must undo without turning the literal &amp; or &apos;
    // into a character.
    const char* values[] = {"plain", "say \"hi\"", "it's \"x\" & &amp; 'y'", "'", "\"", "&apos;\""};
    CQuireXMLRoot root("A");
    int i = 0;
    for (LPCSTR v : values)
    {
        CString name;
        name.Format("V%d", i++);
        root.GetDocument()->SetAttr(name, v);
    }
    std::string saved = SaveRoot(root);
    CQuireXMLRoot back;
    ASSERT_EQ(0, LoadRoot(back, saved));
    // Comparing the pairs checks names, values and map order together.
    EXPECT_EQ(Pairs(root.GetDocument()->GetAttrs()), Pairs(back.GetDocument()->GetAttrs()));
    // A value without a double quote keeps its stored form, entity text included.
    EXPECT_NE(std::string::npos, Ansi(saved).find("V0=\"plain\""));
}

TEST(XmlReader, ElementsReadBeforeAFailureStay)
{
    CQuireXMLRoot root;
    // The stream ends while both B and D are open. C is complete but goes with its parent B,
    // whereas D is the document node and stays with the root.
    EXPECT_EQ(4, LoadRoot(root, Doc("<D><A/><B><C/>")));
    CQuireXMLNode* pDoc = root.GetDocument();
    EXPECT_STREQ("D", pDoc->GetTag());
    ASSERT_EQ(1, pDoc->CountChildren()); // B failed and went, A stays
    EXPECT_STREQ("A", pDoc->GetHead()->GetTag());
}

// Every construct of the document straddles the end of the first block
// (8,190 bytes) at some shift, and files that return odd byte counts split
// UTF-16 units across reads.
TEST(XmlReader, RefillsAtEveryBoundary)
{
    const std::string tail =
        "<WORD_WITH_A_LONG_NAME A=\"&amp;v\" LONGATTRIBUTENAME='q\"'>x&amp;y&lt;z&quot;</WORD_WITH_A_LONG_NAME>\n"
        "<!-- comment --><E/>\n<F>\xFC\xDF</F>\n";
    const std::string head = "<D>";
    // The tail is 131 characters long. At shift 0 the block ends two characters before the tail
    // does; each step moves the boundary one character towards its start, which is reached at
    // shift 129. The remaining shifts cut through the end of P.
    for (int shift = 0; shift < 140; shift++)
    {
        // The filler puts the tail's characters across the boundary.
        int fillerChars = 4095 - (int)(kDecl.size() + head.size()) - 130 + shift;
        // The 7 taken off are the characters of <P> and </P>, so the whole P element is
        // fillerChars long. At shift 0 that is 4095 - 25 - 130 = 3940, with 3933 letters inside.
        std::string body = head + "<P>" + std::string(fillerChars - 7, 'f') + "</P>\n" + tail + "</D>";
        // The writer ends the document element with a line end that the body lacks.
        std::string expected = kDecl + body + "\n";
        for (UINT chunk : {0x7FFFFFFFu, 4095u, 8189u, 3u, 2u, 1u})
        {
            // Starting from -1 means a code that was never stored cannot pass for success.
            int code = -1;
            std::string got = Reread(Doc(body), &code, chunk);
            ASSERT_EQ(0, code) << "shift " << shift << " chunk " << chunk;
            // The comment is dropped; everything else comes back as written.
            std::string withoutComment = expected;
            // 16 is the length of the comment text. No line end follows it in the tail, so nothing
            // else has to go.
            withoutComment.erase(withoutComment.find("<!-- comment -->"), 16);
            ASSERT_EQ(withoutComment, got) << "shift " << shift << " chunk " << chunk;
        }
    }
}

TEST(XmlParseBuffer, PrimitivesNeverConsumeOnLookAhead)
{
    CChunkedFile file(Utf16("<?xml  x"), 3); // short reads, gathered into the first block
    CQuireXMLParseBuffer buffer;
    ASSERT_EQ(0, buffer.Attach(&file));
    // The comparisons answer 8 for a match and 9 for a difference. A string longer than the
    // remaining input also counts as a difference, as the third call shows.
    EXPECT_EQ(8, buffer.CompareStringA("<?xml"));
    EXPECT_EQ(9, buffer.CompareStringA("<?xmL"));
    EXPECT_EQ(9, buffer.CompareStringA("<?xml  x and more"));
    // ReadChar looks at the current character without moving on, which is why the next comparison
    // still finds it. Increment and EatSpace are what advance the position.
    EXPECT_EQ((WCHAR)'<', buffer.ReadChar());
    EXPECT_EQ(8, buffer.CompareChar('<'));
    // Five characters take the position past "<?xml"; EatSpace then skips both spaces and leaves
    // it on the x.
    EXPECT_EQ(0, buffer.Increment(5));
    EXPECT_EQ(0, buffer.EatSpace());
    EXPECT_EQ((WCHAR)'x', buffer.ReadChar());
    // One character is left, so moving by two reports 7 and leaves the buffer at its end. From
    // there ReadChar gives 0xFFFF, and callers have to test for that value before using the
    // character.
    EXPECT_EQ(7, buffer.Increment(2));
    EXPECT_EQ(0xFFFF, buffer.ReadChar());
    EXPECT_EQ(7, buffer.CompareChar('x'));
    EXPECT_EQ(1, buffer.EatSpace());
    EXPECT_EQ(0, buffer.EatComments());

    CQuireXMLParseBuffer unattached;
    // A buffer without a file behaves like one at its end: reading yields 0xFFFF instead of
    // touching missing data.
    EXPECT_EQ(7, unattached.Attach(NULL));
    EXPECT_EQ(0xFFFF, unattached.ReadChar());
}

TEST(XmlParseBuffer, CopiesOwnTheirWorkBuffer)
{
    CChunkedFile file(Utf16("<?xml version=\"1.0\"?>"));
    // The source lives on the heap so that it can be destroyed while its copies are still in use.
    CQuireXMLParseBuffer* pFirst = new CQuireXMLParseBuffer;
    ASSERT_EQ(0, pFirst->Attach(&file));
    pFirst->Increment(2);
    CQuireXMLParseBuffer second;
    // Assignment and copy construction are separate paths, so both are covered. Each copy takes
    // over the position after "<?" along with the characters.
    second = *pFirst;
    CQuireXMLParseBuffer third(*pFirst);
    delete pFirst; // the copies' characters stay readable
    EXPECT_EQ((WCHAR)'x', second.ReadChar());
    EXPECT_EQ(8, second.CompareStringA("xml version"));
    // Moving second on to the m must not move third, which still stands on the x.
    second.Increment(1);
    EXPECT_EQ((WCHAR)'m', second.ReadChar());
    EXPECT_EQ((WCHAR)'x', third.ReadChar());
    // Self-assignment must not release the work buffer before copying from it.
    third = third;
    EXPECT_EQ((WCHAR)'x', third.ReadChar());
}

TEST(XmlParseBuffer, TagLengthIsBoundedByTheCallersBuffer)
{
    CChunkedFile file(Utf16("<ABCDEFGH/>"));
    CQuireXMLParseBuffer buffer;
    ASSERT_EQ(0, buffer.Attach(&file));
    // The name has eight characters, so with its terminator it would need nine places.
    WCHAR tag[8];
    int length = 0;
    // The size passed must match the array. A name that does not fit is refused with 4 rather than
    // cut, unlike long attribute names.
    EXPECT_EQ(4, buffer.ReadTag(tag, length, 8));
    // At most 7 keeps tag[length] inside the array even after the failure.
    EXPECT_LE(length, 7);
}
