// Word leaves: their texts, names, the find walk, division and joining of
// words, the layout by text angle, painting and the clipboard text.
#include "engine_test_support.h"

namespace {

// The texts are read from head to tail, so the joined string shows the list's order with the
// current text first.
std::string Texts(CIDEGLeafText& leaf)
{
    std::vector<std::string> all;
    POSITION pos = leaf.GetTexts()->GetHeadPosition();
    while (pos != NULL)
        all.push_back((LPCSTR)leaf.GetTexts()->GetNext(pos));
    return Joined(all);
}

// SetText moves a text the list already holds to the front and puts a new one there, so no text is
// held twice. The others keep their relative order: from "a b c", setting "b" gives "b a c", and
// setting "d" then gives "d b a c".
TEST(WordTexts, AMadeCurrentTextGoesToTheFront)
{
    CIDEGLeafText leaf("WORD", "c", NULL);
    leaf.SetText("b");
    leaf.SetText("a");
    ASSERT_EQ(Texts(leaf), "a b c");
    leaf.SetText("b");
    EXPECT_EQ(Texts(leaf), "b a c");
    leaf.SetText("d");
    EXPECT_EQ(Texts(leaf), "d b a c");
    // One of its own texts, by pointer.
    leaf.SetText(leaf.GetTexts()->GetTail());
    // The argument pointed at "c" inside the leaf's own list, so SetText must not lose that string
    // while it reorders the list. Setting the front text again leaves the order as it is.
    EXPECT_EQ(Texts(leaf), "c d b a");
    leaf.SetText(leaf.GetText());
    EXPECT_EQ(Texts(leaf), "c d b a");
    // The leaf holds four texts but counts as one element: alternative texts do not add to its
    // size.
    EXPECT_EQ(leaf.Size(), 1);
}

// An ampersand is escaped even where it already begins an entity, so a name must be built from the
// raw text and escaped once; a second pass would change it.
TEST(WordTexts, NamesAreEscapedAndAClippedWordHasNoText)
{
    struct { const char* text; const char* name; } cases[] = {
        {"x<y&z", "x&lt;y&amp;z"},
        {"\"q\"", "&quot;q&quot;"},
        {"a>b", "a&gt;b"},
        {"&amp;", "&amp;amp;"},
    };
    for (auto& c : cases)
    {
        CIDEGLeafText leaf("WORD", c.text, NULL);
        EXPECT_STREQ(leaf.GetName(), c.name);
        EXPECT_EQ(leaf.GetElementName(), "WORD");
    }
    CIDEGLeafText leaf("WORD", "cut", NULL);
    leaf.SetDocumentRect(CRect(100, 100, 200, 200));
    CGraphicsContext context;
    context.m_bCrop = TRUE;
    // The crop begins at x 150, inside the word's 100 to 200, so the word is cut on its left and
    // formatting leaves it without a current text.
    context.m_rectCrop.SetRect(150, 0, 1000, 1000);
    leaf.Format(&context, TRUE);
    EXPECT_EQ(leaf.GetText(), nullptr);
    CIDEGLeafText empty;
    EXPECT_EQ(empty.GetText(), nullptr);
    EXPECT_EQ(empty.Size(), 0);
    EXPECT_EQ(empty.SubElementHit(5), 0);
    EXPECT_EQ(leaf.SubElementHit(0), 0);
    // GetText is null by now, yet the hit still counts the three characters of "cut": 0 gives its
    // start, 1 its end.
    EXPECT_EQ(leaf.SubElementHit(1), 3);
}

// Without the whole-word flag a part is enough, so "at" is found in "Cat" before the walk reaches
// the word "at"; with it, "Cat" and "concatenate" are passed over. Matching case, "cat" skips
// "Cat" and stops at "concatenate". The starting leaf is a candidate too: the empty word matches
// "first".
TEST(Find, CaseAndWholeWordDecideAMatch)
{
    // The view lower-cases the word when case does not matter.
    struct { const char* word; int matchCase; int whole; const char* found; } cases[] = {
        {"cat", 0, 0, "Cat"},
        {"cat", 1, 0, "concatenate"},
        {"at", 0, 1, "at"},
        {"at", 1, 0, "Cat"},
        {"", 0, 0, "first"},
        {"zebra", 0, 0, ""},
    };
    CIDEGINode line("LINE", NULL);
    TestTree::Word(&line, "first", CRect());
    line.AddChild(new CIDEGLeaf("IMG", NULL));   // no text: never matches
    TestTree::Word(&line, "Cat", CRect());
    TestTree::Word(&line, "concatenate", CRect());
    TestTree::Word(&line, "at", CRect());
    CIDEGLeaf* pFirst = line.First();
    for (auto& c : cases)
    {
        CString word(c.word);
        CIDEGLeaf* pFound = pFirst->Find(word, c.matchCase, c.whole, 1);
        // A failed search returns NULL, which is compared as an empty string so that "zebra" fits
        // the same table.
        EXPECT_STREQ(pFound != NULL ? pFound->GetName() : "", c.found) << c.word;
    }
    // Backwards from the last word.
    CString word("first");
    EXPECT_EQ(line.Last()->Find(word, 0, 1, 0), pFirst);
}

TEST(Find, AWalkOverManyWordsNeedsNoDeepStack)
{
    // A document of 20 pages of 100 lines of 40 words, and one line of
    // 20,000 words: the walk is a loop, and its time grows with the words.
    CIDEGINodeRoot root;
    for (int page = 0; page < 20; page++)
    {
        CIDEGINode* pPage = new CIDEGINode("PAGE", NULL);
        root.AddChild(pPage);
        for (int line = 0; line < 100; line++)
        {
            CIDEGINode* pLine = TestTree::Inner(pPage, "LINE", CRect());
            for (int w = 0; w < 40; w++)
                TestTree::Word(pLine, "word", CRect());
        }
    }
    CIDEGINode* pLong = TestTree::Inner(&root, "LINE", CRect());
    for (int w = 0; w < 20000; w++)
        TestTree::Word(pLong, "word", CRect());
    // The needle comes after 80,000 words in pages and 20,000 in the long line, so the forward
    // search has to pass them all.
    TestTree::Word(pLong, "needle", CRect());
    CString needle("needle"), first("word");
    DWORD dwStart = ::GetTickCount();
    CIDEGLeaf* pFound = root.First()->Find(needle, 1, 1, 1);
    ASSERT_NE(pFound, nullptr);
    EXPECT_STREQ(pFound->GetName(), "needle");
    // Backwards, the nearest match wins, which is the word just before the needle. The search for
    // "none" then runs back to the document's start and ends in NULL.
    EXPECT_EQ(pFound->Find(first, 1, 1, 0), pFound->Prev());
    CString none("none");
    EXPECT_EQ(pFound->Find(none, 1, 1, 0), nullptr);
    // The unsigned subtraction stays right even if the tick count wraps. The limit covers the
    // three searches, not the building of the tree.
    EXPECT_LT(::GetTickCount() - dwStart, 5000u);
    while (root.CountChildren() > 0)
        delete root.GetChild(0);   // the root owns none of them
}

TEST(WordDivision, TheTextIsDividedInTheProportionOfTheRectangles)
{
    struct { int at; } cases[] = {{4000}, {1000}, {7000}};
    for (auto& c : cases)
    {
        CIDEGINode line("LINE", NULL);
        CIDEGLeafTextNLM* pWord = TestTree::Word(&line, "abcdefghijkl", CRect(0, 0, 8000, 200));
        CIDEGLeafTextNLM* pRight = new CIDEGLeafTextNLM();
        // The right leaf starts as a full copy and already stands in the line when Split shares
        // out the text and the rectangle between the two.
        pRight->Copy(*pWord);
        line.AddChild(pRight);
        ASSERT_EQ(pWord->Split(c.at, 0, pRight), 0);
        CString left = pWord->GetText(), right = pRight->GetText();
        EXPECT_STREQ(left + right, "abcdefghijkl");
        // Measured in a proportional font: within two characters.
        int expected = 12 * c.at / 8000;
        // The integer division rounds down: a cut at 4000 of 8000 expects 6 of the 12 characters,
        // 1000 expects 1 and 7000 expects 10.
        EXPECT_NEAR(left.GetLength(), expected, 2) << c.at;
        EXPECT_EQ(pWord->GetDocumentRect().right, c.at);
        // The parts do not share an edge: a cut at 4000 ends the left at 4000 and starts the right
        // at 4001.
        EXPECT_EQ(pRight->GetDocumentRect().left, c.at + 1);
    }
}

TEST(WordJoin, TheOtherWordJoinsEveryTextOfThisOne)
{
    for (int nFront : {1, 0})
    {
        CIDEGINode line("LINE", NULL);
        CIDEGLeafTextNLM* pWord = TestTree::Word(&line, "ce", CRect(100, 0, 200, 10));
        pWord->SetText("cd");
        CIDEGLeafTextNLM* pOther = TestTree::Word(&line, "ab", CRect(0, 0, 100, 10));
        pWord->Join(pOther, nFront);
        // With nFront set, the other word's text goes before each text, so "cd" and "ce" become
        // "abcd" and "abce"; otherwise it goes after. The order of the texts is kept.
        EXPECT_EQ(Texts(*pWord), nFront ? "abcd abce" : "cdab ceab");
    }
}

// At 96 dots per inch the word's 1440, 2880 and 1800 become 96, 192 and 120. At angles 0 and 1800
// the box keeps its own left and right and takes top and bottom from the line; at 900 and 2700 it
// is the reverse. The origin is the corner where reading starts: top left, bottom left, bottom
// right and top right for 0, 900, 1800 and 2700. The sum wraps both ways: 2700 + 900 acts as 0,
// and -900 as 2700.
TEST(WordLayout, TheBoxSpansItsLineAcrossTheReadingDirection)
{
    // a = (escapement of the covering font span + rotation) mod 3600.
    struct { int escapement; int rotation; bool span; CRect box; CPoint origin; } cases[] = {
        {0, 0, false, CRect(96, 90, 192, 130), CPoint(96, 90)},
        {0, 0, true, CRect(96, 90, 192, 130), CPoint(96, 90)},
        {900, 0, true, CRect(60, 96, 400, 120), CPoint(60, 120)},
        {1800, 0, true, CRect(96, 90, 192, 130), CPoint(192, 130)},
        {2700, 0, true, CRect(60, 96, 400, 120), CPoint(400, 96)},
        {2700, 900, true, CRect(96, 90, 192, 130), CPoint(96, 90)},
        {0, -900, true, CRect(60, 96, 400, 120), CPoint(400, 96)},
    };
    for (auto& c : cases)
    {
        CIDEGINode line("LINE", NULL);
        CIDEGLeafTextNLM* pWord = TestTree::Word(&line, "word", CRect(1440, 1440, 2880, 1800));
        CSpanFont font;
        if (c.span)
        {
            font.SetEscapement(c.escapement);
            font.Move(pWord, 0, pWord, 4);
            font.Attach();
        }
        ASSERT_EQ(pWord->GetSpanFont(), c.span ? &font : nullptr);
        CGraphicsContext context;
        context.m_resolution = CSize(96, 96);
        context.m_nRotation = c.rotation;
        // The line's box must be set before the word is formatted, because the word takes two of
        // its edges from it.
        line.SetBoundingBox(CRect(60, 90, 400, 130));
        pWord->Format(&context, TRUE);
        SCOPED_TRACE(c.escapement + c.rotation);
        EXPECT_EQ(pWord->GetBoundingBox(), c.box);
        EXPECT_EQ(pWord->GetTextOrigin(), c.origin);
    }
}

TEST(WordPainting, TheTextIsDrawnOnlyInTheTextDisplay)
{
    for (int nDisplay : {1, -2})
    {
        CIDEGINode line("LINE", NULL);
        line.SetBoundingBox(CRect(0, 0, 200, 40));
        CIDEGLeafTextNLM* pWord = TestTree::Word(&line, "MMMM", CRect(0, 0, 1440, 600));
        CGraphicsContext context;
        context.m_resolution = CSize(96, 96);
        context.m_nDisplay = nDisplay;
        pWord->Format(&context, TRUE);
        CDC screen, dc;
        // This DC comes from GetDC, so it is detached and released further down; left attached,
        // the CDC destructor would delete it instead.
        screen.Attach(::GetDC(NULL));
        dc.CreateCompatibleDC(&screen);
        CBitmap bitmap;
        // The bitmap is made compatible with the screen, since a new memory DC holds a monochrome
        // bitmap and would yield another.
        bitmap.CreateCompatibleBitmap(&screen, 200, 40);
        ::ReleaseDC(NULL, screen.Detach());
        CBitmap* pOld = dc.SelectObject(&bitmap);
        dc.FillSolidRect(0, 0, 200, 40, RGB(255, 255, 255));
        CRect all(0, 0, 200, 40);
        pWord->Paint(all, all, &dc, &context);
        int nDark = 0;
        for (int y = 0; y < 40; y++)
            for (int x = 0; x < 200; x++)
                nDark += dc.GetPixel(x, y) == RGB(0, 0, 0);
        // The bitmap is destroyed before the DC, and GDI does not delete a bitmap that is still
        // selected.
        dc.SelectObject(pOld);
        // Bit 2 selects the text display: it is set in -2 and clear in 1.
        if (nDisplay & 2)
            EXPECT_GT(nDark, 20);
        else
            EXPECT_EQ(nDark, 0);
    }
}

// Each word is followed by a space, the last one too, while the line feed stands only between
// lines. Both ends are at offset 0, yet the last word is copied whole.
TEST(ClipboardText, WordsGetASpaceAndLinesALineFeed)
{
    struct { int first, last; const char* text; } cases[] = {
        {1, 2, "beta \ngamma "},
        {0, 1, "alpha beta "},   // the document's first word: nothing before
        {0, 3, "alpha beta \ngamma delta "},
    };
    for (auto& c : cases)
    {
        TestTree tree;
        tree.Format();
        CSpan* pSelection = new CSpan();
        pSelection->Move(tree.pWords[c.first], 0, tree.pWords[c.last], 0);
        CDC dc;
        dc.CreateCompatibleDC(NULL);
        CMetaFileDC metafile;
        CGraphicsContext context;
        CRect all(0, 0, 2000, 2000);
        CString text;
        tree.pRoot->CBCopy(all, all, text, metafile, &dc, &context, pSelection);
        EXPECT_STREQ(text, c.text);
        // The span must be out of the tree after the copy, because it is deleted next while the
        // tree still lives.
        EXPECT_FALSE(pSelection->IsAttached());
        delete pSelection;
    }
}

} // namespace
