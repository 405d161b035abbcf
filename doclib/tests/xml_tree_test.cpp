// The element tree: structure, offsets, options, paths, copies and the
// writer's text form.
#include "xml_test_support.h"

#include <gtest/gtest.h>

#include <functional>
#include <string.h>
#include <time.h>

using xmltest::SaveNode;
using xmltest::SaveRoot;

namespace
{
// <tag>text</tag> under a parent, for building trees briefly.
CQuireXMLNode* Add(CQuireXMLNode* pParent, LPCSTR tag, LPCSTR text = NULL)
{
    // The constructor links the new node into pParent, so no AddChild follows and callers use the
    // returned pointer without deleting it themselves. A NULL text skips SetContent altogether.
    CQuireXMLNode* pNode = new CQuireXMLNode(pParent);
    pNode->SetTag(tag);
    if (text != NULL)
        pNode->SetContent(text);
    return pNode;
}

// An element carrying options, as behaviours and media adaptors store them.
CQuireXMLNode* AddWithOptions(CQuireXMLNode* pParent, LPCSTR tag,
                              std::vector<std::pair<LPCSTR, LPCSTR>> entries)
{
    // Builds tag > OPTIONS > entries, keeping the entries in list order. The order matters because
    // GetChildByAttr pairs each NAME with the sibling that follows it.
    CQuireXMLNode* pNode = Add(pParent, tag);
    CQuireXMLNode* pOptions = Add(pNode, "OPTIONS");
    for (auto& e : entries)
    {
        if (e.first != NULL)
            Add(pOptions, e.first, e.second);
    }
    return pNode;
}
// "Wed Jan  2 02:03:55 1980": fixed width, the day padded with a space.
bool IsTimeStamp(LPCSTR text)
{
    // The length test comes first: it keeps text + 4 and the 24 indexed reads below inside the
    // string.
    if (strlen(text) != 24 || strstr("Sun Mon Tue Wed Thu Fri Sat", std::string(text, 3).c_str()) == NULL ||
        strstr("Jan Feb Mar Apr May Jun Jul Aug Sep Oct Nov Dec", std::string(text + 4, 3).c_str()) == NULL)
        return false;
    // One pattern character per text position. In "Jan  2" the D at index 8 accepts the padding
    // space and the d at index 9 the digit 2, while a zero-padded "02" fails at D. Positions w and
    // m pass here because the name lookups above have dealt with them; any other pattern character
    // must match literally.
    const char* shape = "www mmm Dd dd:dd:dd dddd";
    for (int i = 0; i < 24; i++)
    {
        char c = text[i];
        switch (shape[i])
        {
        case 'D': if (c != ' ' && (c < '1' || c > '3')) return false; break;
        case 'd': if (c < '0' || c > '9') return false; break;
        case 'w': case 'm': break;
        default: if (c != shape[i]) return false; break;
        }
    }
    return true;
}
} // namespace

TEST(XmlTree, ConstructorsAppendWithTheParentsTextLength)
{
    // An element created without text reads back as an empty string, not as NULL.
    CQuireXMLNode parent("P", NULL, NULL);
    EXPECT_STREQ("", parent.GetContent());
    CQuireXMLNode* pFirst = new CQuireXMLNode(&parent);
    EXPECT_EQ(0, pFirst->GetOffset());
    parent.SetContent("abc");
    CQuireXMLNode* pSecond = new CQuireXMLNode("C", "x", &parent);
    // The offset is the length of the parent's text at construction: "abc" gives 3, whereas the
    // first child joined before there was any text and got 0.
    EXPECT_EQ(3, pSecond->GetOffset());
    EXPECT_EQ(&parent, pSecond->GetQuireParent());
    EXPECT_EQ(2, parent.CountChildren());
    EXPECT_EQ(pFirst, parent.GetHead());
    EXPECT_EQ(pSecond, parent.GetTail());

    // The cast selects the constructor that takes a parent. A plain element has no attribute map
    // to begin with, so GetAttrs can return NULL and callers have to allow for it.
    CQuireXMLNode detached((CQuireXMLNode*)NULL);
    EXPECT_EQ(nullptr, detached.GetQuireParent());
    EXPECT_EQ(nullptr, detached.GetHead());
    EXPECT_EQ(nullptr, detached.GetAttrs());
}

TEST(XmlTree, TagsAreInterned)
{
    CQuireXMLNode a("SHAREDTAG", NULL, NULL), b;
    // A writable local array has an address of its own, so equal tag pointers below can only come
    // from interning and not from the compiler sharing equal literals.
    char typed[] = "SHAREDTAG";
    b.SetTag(typed);
    EXPECT_EQ((LPCSTR)a.GetTag(), (LPCSTR)b.GetTag());
    EXPECT_NE((LPCSTR)typed, (LPCSTR)b.GetTag());
}

TEST(XmlTree, MovesSetTheOffset)
{
    CQuireXMLNode parent;
    CQuireXMLNode* pA = Add(&parent, "A");
    CQuireXMLNode* pB = Add(&parent, "B");
    // 7 is neither of the offsets the moves assign (0 or the parent's text length), so an offset
    // left untouched by a move would show.
    pA->SetOffset(7);
    pB->SetOffset(7);

    EXPECT_TRUE(parent.MoveToTail(pA));
    EXPECT_EQ(0, pA->GetOffset()); // parent without text
    EXPECT_TRUE(parent.IsTail(pA));
    EXPECT_TRUE(parent.IsHead(pB));
    parent.SetContent("abc");
    // The order is B, A before this call, A, B after it, and B, A again after MoveToHead. The tail
    // offset is the length of "abc", the head offset is 0.
    EXPECT_TRUE(parent.MoveToTail(pB));
    EXPECT_EQ(3, pB->GetOffset());
    EXPECT_TRUE(parent.MoveToHead(pB));
    EXPECT_EQ(0, pB->GetOffset());
    EXPECT_EQ(pB, parent.GetHead());

    // A node that is not in the child list is refused, and the list keeps its two entries.
    CQuireXMLNode stranger;
    EXPECT_FALSE(parent.MoveToHead(&stranger));
    EXPECT_FALSE(parent.MoveToTail(&stranger));
    EXPECT_FALSE(parent.IsHead(&stranger));
    EXPECT_EQ(2, parent.CountChildren());
}

TEST(XmlTree, GetNextStopsAtTheLastAndAtStrangers)
{
    CQuireXMLNode parent;
    CQuireXMLNode* pA = Add(&parent, "A");
    CQuireXMLNode* pB = Add(&parent, "B");
    CQuireXMLNode stranger;
    // The last child, a node from elsewhere and NULL all give NULL, so a sibling loop needs just
    // one end test.
    EXPECT_EQ(pB, parent.GetNext(pA));
    EXPECT_EQ(nullptr, parent.GetNext(pB));
    EXPECT_EQ(nullptr, parent.GetNext(&stranger));
    EXPECT_EQ(nullptr, parent.GetNext(NULL));
}

TEST(XmlTree, DeletingAnElementTakesItOutOfItsParent)
{
    CQuireXMLNode one, two;
    CQuireXMLNode* pChild = Add(&one, "A");
    Add(pChild, "GRANDCHILD");
    Add(&one, "B");
    // The destructor unlinks the node from its parent, which leaves B as the only entry; no
    // separate RemoveChild is needed.
    delete pChild;
    EXPECT_EQ(1, one.CountChildren());

    // RemoveChild of an element listed elsewhere still deletes it, and it
    // leaves the list it was in.
    CQuireXMLNode* pOther = Add(&two, "C");
    one.RemoveChild(pOther);
    EXPECT_EQ(0, two.CountChildren());
    EXPECT_EQ(1, one.CountChildren());
    one.RemoveChild(one.GetHead());
    EXPECT_EQ(0, one.CountChildren());
}

TEST(XmlTree, AddChildKeepsOneParentPerElement)
{
    CQuireXMLNode one, two;
    CQuireXMLNode* pChild = Add(&one, "A");
    // AddChild moves the element: it leaves the list of its old parent before it counts as a child
    // of the new one.
    two.AddChild(pChild);
    EXPECT_EQ(0, one.CountChildren());
    EXPECT_EQ(1, two.CountChildren());
    EXPECT_EQ(&two, pChild->GetQuireParent());
    two.AddChild(pChild); // listed once, not twice
    EXPECT_EQ(1, two.CountChildren());
    // No cycles: an element cannot take its ancestor.
    pChild->AddChild(&two);
    // The refused call changes neither side: the child gains no entry and the ancestor still has
    // no parent.
    EXPECT_EQ(0, pChild->CountChildren());
    EXPECT_EQ(nullptr, two.GetQuireParent());
}

TEST(XmlTree, ChildPositionMatchesTagAndValueWithoutCase)
{
    CQuireXMLNode parent;
    CQuireXMLNode* pA = Add(&parent, "PAGE");
    CQuireXMLNode* pB = Add(&parent, "PAGE");
    pB->SetAttr("ID", "Second");
    Add(&parent, "LINE");

    // A NULL value matches on the tag alone: the first PAGE is found although it has no ID
    // attribute. With a value, the search goes past it to the second PAGE.
    EXPECT_EQ(pA, parent.ChildAt(parent.GetChildPosition("page", "ID", NULL)));
    EXPECT_EQ(pB, parent.ChildAt(parent.GetChildPosition("Page", "ID", "SECOND")));
    EXPECT_EQ(nullptr, parent.GetChildPosition("PAGE", "ID", "third"));
    EXPECT_EQ(nullptr, parent.GetChildPosition("WORD", "ID", NULL));
    EXPECT_EQ(nullptr, parent.GetChildPosition(NULL, "ID", NULL));
    EXPECT_EQ(nullptr, parent.GetChildPosition("PAGE", NULL, NULL));
}

TEST(XmlTree, ChildByAttrWalksTheOptionsConvention)
{
    CQuireXMLNode parent;
    // This element holds NAME directly, without an OPTIONS level in between, so it does not follow
    // the convention the search reads.
    CQuireXMLNode* pPlain = Add(&parent, "MEDIAADAPTOR");
    Add(pPlain, "NAME", "PAGE");
    // NAME/VALUE pairs; the match is on the second pair.
    CQuireXMLNode* pPaired = AddWithOptions(
        &parent, "MEDIAADAPTOR", {{"NAME", "OTHER"}, {"VALUE", "3"}, {"NAME", "page"}, {"VALUE", "3"}});
    // A lower-case options tag is not the convention.
    CQuireXMLNode* pLower = AddWithOptions(&parent, "MEDIAADAPTOR", {{"NAME", "KEY"}, {"VALUE", "v"}});
    // The head child is the OPTIONS element that AddWithOptions made. Its tag is compared with
    // case, unlike the names and values being searched for.
    pLower->GetHead()->SetTag("options");
    // An odd entry is skipped with its sibling; a NAME followed by a NAME
    // goes on at that sibling.
    CQuireXMLNode* pShifted = AddWithOptions(
        &parent, "BEHAVIOR", {{"X", "ignored"}, {"NAME", "skipped"}, {"NAME", "kind"}, {"VALUE", "Box"}});
    CQuireXMLNode* pRestarted = AddWithOptions(
        &parent, "BEHAVIOR", {{"NAME", "mode"}, {"NAME", "mode"}, {"VALUE", "fast"}});
    // A last NAME without partner ends the walk.
    AddWithOptions(&parent, "BEHAVIOR", {{"NAME", "lonely"}});

    EXPECT_EQ(pPaired, parent.GetChildByAttr("PAGE", "3"));
    // OTHER exists, but with the value 3; name and value must match within the same pair.
    EXPECT_EQ(nullptr, parent.GetChildByAttr("OTHER", "4"));
    EXPECT_EQ(nullptr, parent.GetChildByAttr("KEY", "v"));
    EXPECT_EQ(pShifted, parent.GetChildByAttr("KIND", "box"));
    // "skipped" is consumed as the sibling of the odd X entry, and "kind" stands in a NAME, so the
    // two never form a pair.
    EXPECT_EQ(nullptr, parent.GetChildByAttr("skipped", "kind"));
    EXPECT_EQ(pRestarted, parent.GetChildByAttr("mode", "FAST"));
    // A NAME without a VALUE is not treated as having an empty value.
    EXPECT_EQ(nullptr, parent.GetChildByAttr("lonely", ""));
    EXPECT_EQ(nullptr, parent.GetChildByAttr(NULL, "3"));
    EXPECT_EQ(nullptr, parent.GetChildByAttr("PAGE", NULL));
}

TEST(XmlTree, PathsCountSameTaggedSiblingsBefore)
{
    CQuireXMLRoot root("NETLEAF");
    CQuireXMLNode* pDoc = root.GetDocument();
    Add(pDoc, "PAGE");
    Add(pDoc, "OTHER");
    // The third child, yet its index is 1: indexes start at 0 and count only earlier siblings with
    // the same tag, so OTHER does not count.
    CQuireXMLNode* pSecond = Add(pDoc, "PAGE");
    CQuireXMLNode* pLine = Add(pSecond, "LINE");

    CString path;
    pSecond->GetXPath(path);
    EXPECT_STREQ("/NETLEAF/PAGE[1]", path);
    // GetXPath appends to the string it is given, so callers start with an empty one unless they
    // want a prefix. The optional number becomes a last "/[4]" step, and the document element gets
    // no index.
    path = "prefix";
    pLine->GetXPath(path, 4);
    EXPECT_STREQ("prefix/NETLEAF/PAGE[1]/LINE[0]/[4]", path);

    EXPECT_EQ(pSecond, root.FindFromXPath("/NETLEAF/PAGE[1]"));
    EXPECT_EQ(pLine, root.FindFromXPath("/NETLEAF/PAGE[1]/LINE[0]"));
    // A step without an index means index 0. From the root, a path needs the leading slash and the
    // document element's tag, and that tag alone needs a closing slash to name the document
    // element.
    EXPECT_EQ(pLine, root.FindFromXPath("/NETLEAF/PAGE[1]/LINE"));
    EXPECT_EQ(pDoc, root.FindFromXPath("/NETLEAF/"));
    EXPECT_EQ(pDoc->GetHead(), root.FindFromXPath("/NETLEAF/PAGE[0]"));
    EXPECT_EQ(nullptr, root.FindFromXPath("/NETLEAF"));
    EXPECT_EQ(nullptr, root.FindFromXPath("/TESSARY/PAGE"));
    EXPECT_EQ(nullptr, root.FindFromXPath("NETLEAF/PAGE"));

    // These paths are relative to the element searched, so they begin at its children and leave
    // out its own tag. An index past the end, an unclosed bracket or a tag in the wrong case finds
    // nothing.
    struct Case
    {
        LPCSTR path;
        CQuireXMLNode* expected;
    } cases[] = {
        {"/", pDoc},
        {"/PAGE", pDoc->GetHead()},
        {"/PAGE[1]", pSecond},
        {"/PAGE[5]", NULL},
        {"/PAGE[1", NULL},
        {"/page", NULL},
        {"/OTHER/", pDoc->GetNext(pDoc->GetHead())}, // "/" names the element itself
        {"/OTHER/PAGE", NULL},
        {"/string:anything", pDoc},
        {"/number:1", NULL},
        {"PAGE", NULL},
        {"", NULL},
    };
    for (const Case& c : cases)
        EXPECT_EQ(c.expected, pDoc->FindFromXPath(c.path)) << c.path;
    EXPECT_EQ(nullptr, pDoc->FindFromXPath(NULL));
}

TEST(XmlTree, CopyIsDeepAndKeepsOffsets)
{
    CQuireXMLRoot source("TESSARY");
    source.GetAttrs()->SetAttr("encoding", "UTF-16");
    CQuireXMLNode* pDoc = source.GetDocument();
    pDoc->SetAttr("VERSION", 3);
    pDoc->SetContent("doc");
    CQuireXMLNode* pPage = Add(pDoc, "PAGE", "p");
    // Construction set this offset to 3, the length of "doc". Changing it to 2 shows that Copy
    // carries the stored value over and does not compute it afresh.
    pPage->SetOffset(2);
    Add(pPage, "LINE", "l")->SetAttr("ID", "7");

    CQuireXMLRoot copy;
    EXPECT_EQ(0, copy.Copy(source));
    EXPECT_EQ(SaveRoot(source), SaveRoot(copy));
    CQuireXMLNode* pCopiedPage = copy.GetDocument()->GetHead();
    ASSERT_NE(nullptr, pCopiedPage);
    EXPECT_NE(pPage, pCopiedPage);
    EXPECT_EQ(2, pCopiedPage->GetOffset());
    EXPECT_NE(pPage->GetHead()->GetAttrs(), pCopiedPage->GetHead()->GetAttrs());
    // Changing the source after the copy shows that the two trees share no text.
    pPage->GetHead()->SetContent("changed");
    EXPECT_STREQ("l", pCopiedPage->GetHead()->GetContent());

    // Copying an element below itself copies what was there before.
    EXPECT_EQ(0, pPage->GetHead()->Copy(*pDoc));
    EXPECT_EQ(1, pPage->CountChildren());
    CQuireXMLNode* pLine = pPage->GetHead();
    EXPECT_STREQ("TESSARY", pLine->GetTag());
    EXPECT_STREQ("doc", pLine->GetContent());
    // The document had one PAGE with one LINE, so the former LINE now holds TESSARY > PAGE > LINE
    // and ends there. A copy that followed the tree while it grew would keep meeting its own
    // output.
    ASSERT_EQ(1, pLine->CountChildren());
    EXPECT_EQ(1, pLine->GetHead()->CountChildren());
}

TEST(XmlTree, SetAttrsStoresACopy)
{
    CQuireXMLNode node;
    CAttributes mine;
    mine.SetAttr("A", "1");
    node.SetAttrs(&mine);
    mine.SetAttr("A", "2");
    CString value;
    EXPECT_TRUE(node.GetAttr("A", value));
    EXPECT_STREQ("1", value);
    node.RemoveAttr("A");
    EXPECT_FALSE(node.GetAttr("A", value));
    node.SetAttrs(NULL);
    EXPECT_EQ(nullptr, node.GetAttrs());
    node.RemoveAttr("A"); // no map: nothing happens
    // A failed GetAttr leaves the output variable as it was, so a caller can set a default before
    // the call.
    int number = 5;
    EXPECT_FALSE(node.GetAttr("A", number));
    EXPECT_EQ(5, number);
}

// ---------------------------------------------------------------------------
// Writer

TEST(XmlWriter, ElementForms)
{
    // Each element ends with a newline, also inside its parent. Text has five characters escaped;
    // attribute values go out as stored unless they contain a double quote. Then single quotes
    // enclose the value and & and ' are escaped, so it's "x" becomes 'it&apos;s "x"'. The literal
    // is split before the e because a hexadecimal escape would otherwise take it in as another
    // digit.
    struct Case
    {
        const char* what;
        std::function<void(CQuireXMLNode&)> build;
        std::string expected;
    } cases[] = {
        {"empty", [](CQuireXMLNode&) {}, "<A/>\n"},
        {"empty text", [](CQuireXMLNode& n) { n.SetContent(""); }, "<A/>\n"},
        {"text", [](CQuireXMLNode& n) { n.SetContent("x & <y> \"q\" 'a' Gr\xFC\xDF" "e"); },
         "<A>x &amp; &lt;y&gt; &quot;q&quot; &apos;a&apos; Gr\xFC\xDF" "e</A>\n"},
        {"children", [](CQuireXMLNode& n) { Add(&n, "B"); Add(&n, "C", "c"); },
         "<A><B/>\n<C>c</C>\n</A>\n"},
        {"text and children", [](CQuireXMLNode& n) { n.SetContent("t"); Add(&n, "B"); },
         "<A>t<B/>\n</A>\n"},
        {"attributes in map order",
         [](CQuireXMLNode& n) {
             // Set in descending bucket order, so the expected output cannot result from insertion
             // order. Within bucket 0 the newer ID comes before WIDTH.
             n.SetAttr("TYPE", "4");  // bucket 4
             n.SetAttr("TITLE", "3"); // bucket 3
             n.SetAttr("PAGE", "2");  // bucket 2
             n.SetAttr("NAME", "1");  // bucket 1
             n.SetAttr("WIDTH", "0"); // bucket 0
             n.SetAttr("ID", "0b");   // bucket 0, newer
         },
         "<A ID=\"0b\" WIDTH=\"0\" NAME=\"1\" PAGE=\"2\" TITLE=\"3\" TYPE=\"4\"/>\n"},
        {"values unescaped", [](CQuireXMLNode& n) { n.SetAttr("V", "a&amp;b<c>'d'"); },
         "<A V=\"a&amp;b<c>'d'\"/>\n"},
        {"value with a double quote",
         [](CQuireXMLNode& n) { n.SetAttr("V", "say \"hi\" & go"); },
         "<A V='say \"hi\" &amp; go'/>\n"},
        {"value with both quotes", [](CQuireXMLNode& n) { n.SetAttr("V", "it's \"x\""); },
         "<A V='it&apos;s \"x\"'/>\n"},
    };
    for (const Case& c : cases)
    {
        CQuireXMLNode node("A", NULL, NULL);
        c.build(node);
        EXPECT_EQ(c.expected, SaveNode(node)) << c.what;
    }
}

TEST(XmlWriter, WideFormIsUtf16LittleEndianWithoutMark)
{
    CQuireXMLNode node("A", "\xFC", NULL);
    // The length is given because the embedded zero bytes would end a plain C string at once: nine
    // characters of two bytes make 18. The ANSI byte FC becomes FC 00.
    std::string expected("<\0A\0>\0\xFC\0<\0/\0A\0>\0\n\0", 18);
    EXPECT_EQ(expected, SaveNode(node, TRUE));
}

TEST(XmlWriter, RootWritesDeclarationAndDocumentType)
{
    CQuireXMLRoot root("NETLEAF");
    // The declaration has its version even though no attribute was set on the root.
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<NETLEAF/>\n", SaveRoot(root, FALSE));
    root.GetAttrs()->SetAttr("DTDName", "NETLEAF");
    EXPECT_EQ("<?xml version=\"1.0\"?>\n<NETLEAF/>\n", SaveRoot(root, FALSE)); // no URL, no type
    // DTDName and DTDURL together produce the document type line and do not appear in the
    // declaration. The encoding attribute is only written out as text: with FALSE the output is
    // still ANSI although it says UTF-16.
    root.GetAttrs()->SetAttr("DTDURL", "netleaf.dtd");
    root.GetAttrs()->SetAttr("encoding", "UTF-16");
    EXPECT_EQ("<?xml version=\"1.0\" encoding=\"UTF-16\"?>\n"
              "<!DOCTYPE NETLEAF SYSTEM \"netleaf.dtd\">\n<NETLEAF/>\n",
              SaveRoot(root, FALSE));
}

TEST(XmlWriter, SavingStampsDateOrCreatedAt)
{
    // The three elements cover the precedence: DATE is stamped if present, CREATEDAT only when
    // there is no DATE, and other attributes stay as they are.
    CQuireXMLNode both("A", NULL, NULL), created("B", NULL, NULL), neither("C", NULL, NULL);
    both.SetAttr("DATE", "old");
    both.SetAttr("CREATEDAT", "old");
    created.SetAttr("CREATEDAT", "old");
    neither.SetAttr("WHEN", "old");
    time_t before = time(NULL);
    // Saving changes the element itself, since the stamp replaces the stored attribute value; the
    // checks below therefore read the nodes and not the output.
    SaveNode(both);
    SaveNode(created);
    SaveNode(neither);

    CString value;
    both.GetAttr("DATE", value);
    EXPECT_TRUE(IsTimeStamp(value)) << (LPCSTR)value;
    char year[8];
    strftime(year, sizeof(year), "%Y", localtime(&before));
    // The year takes up the last four of the 24 characters, starting at index 20.
    EXPECT_STREQ(year, (LPCSTR)value + 20);
    both.GetAttr("CREATEDAT", value);
    EXPECT_STREQ("old", value);
    created.GetAttr("CREATEDAT", value);
    EXPECT_TRUE(IsTimeStamp(value)) << (LPCSTR)value;
    neither.GetAttr("WHEN", value);
    EXPECT_STREQ("old", value);

    // What was written is the stamp.
    CQuireXMLNode again("D", NULL, NULL);
    again.SetAttr("DATE", "old");
    // Save before reading DATE back: the expected text is built from the value that saving stored,
    // so it does not depend on the clock.
    std::string written = SaveNode(again);
    again.GetAttr("DATE", value);
    EXPECT_EQ("<D DATE=\"" + std::string(value) + "\"/>\n", written);
}
