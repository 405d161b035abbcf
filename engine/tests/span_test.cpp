// Spans: order of their marks, what they cover, their text and area,
// storage, splitting, painting, and what becomes of them when the leaves
// they lie on are cut, joined or deleted.
#include "engine_test_support.h"

#include <QuireXML.h>

namespace {

// A span that shows the raster helpers and logs the leaves it colours.
class CPaintSpan : public CSpan
{
public:
    CPaintSpan(CIDEG* p1, int o1, CIDEG* p2, int o2, CLayer& layer) : CSpan(p1, o1, p2, o2, layer) {}
    // As the span kinds do: the leaves inside take the appearance.
    BOOL Appearance(CDC*, CIDEG* pLeaf) override
    {
        if (IsInside(pLeaf, 0, FALSE))
            HookLog().push_back((LPCSTR)pLeaf->GetName());
        return FALSE;
    }
    void Fill(CDC* pDC, COLORREF colour) { RasterOp(pDC, colour, PATCOPY); }
    void Line(CDC* pDC, COLORREF colour) { Underline(pDC, colour); }
};

struct SpanTree : TestTree
{
    CLayer* pLayer;
    SpanTree()
    {
        pLayer = AddLayer(pDoc, "BASE");
        Format();
    }
    CSpan* Span(int first, int o1, int last, int o2)
    {
        CSpan* pSpan = new CSpan(pWords[first], o1, pWords[last], o2, *pLayer);
        pSpan->Attach();
        return pSpan;
    }
};

TEST(SpanMarks, TheStartComesFirstInDocumentOrder)
{
    SpanTree tree;
    struct { int n1, o1, n2, o2; int start, startOffset, end, endOffset; } cases[] = {
        {1, 7, 1, 3, 1, 3, 1, 7},
        {3, 1, 0, 2, 0, 2, 3, 1},
        {0, 2, 4, 1, 0, 2, 4, 1},
    };
    for (auto& c : cases)
    {
        CSpan* pSpan = tree.Span(c.n1, c.o1, c.n2, c.o2);
        EXPECT_EQ(pSpan->GetStart()->GetNode(), tree.pWords[c.start]);
        EXPECT_EQ(pSpan->GetStart()->GetOffset(), c.startOffset);
        EXPECT_EQ(pSpan->GetEnd()->GetNode(), tree.pWords[c.end]);
        EXPECT_EQ(pSpan->GetEnd()->GetOffset(), c.endOffset);
        EXPECT_TRUE(pSpan->IsAttached());
        EXPECT_EQ(pSpan->GetAttachNode(),
                  tree.pWords[c.start]->CommonAncestor(tree.pWords[c.end]));
        EXPECT_TRUE(pSpan->GetAttachNode()->GetActive().Find(pSpan) != NULL);
    }
    // A missing mark takes the span away.
    CSpan* pSpan = tree.Span(0, 0, 1, 0);
    pSpan->Move(pSpan->GetStart(), NULL);
    EXPECT_FALSE(pSpan->IsAttached());
    EXPECT_EQ(tree.pLine1->GetActive().Find(pSpan), nullptr);
    EXPECT_EQ(tree.pLayer->GetBehaviors()->Find(pSpan), nullptr);
    delete pSpan;   // out of its layer: its owner deletes it
}

TEST(SpanCoverage, NodesInsideAndOutside)
{
    SpanTree tree;
    CSpan* pSpan = tree.Span(1, 0, 2, 0);   // beta .. gamma
    struct { CIDEG* node; BOOL inside; BOOL strict; } cases[] = {
        {tree.pWords[1], TRUE, TRUE},
        {tree.pWords[2], TRUE, TRUE},
        {tree.pWords[0], FALSE, FALSE},
        {tree.pWords[3], FALSE, FALSE},
        {tree.pWords[4], FALSE, FALSE},
        {tree.pLine1, TRUE, FALSE},   // an ancestor of the start
        {tree.pLine2, TRUE, FALSE},
        {tree.pDiv, TRUE, FALSE},
        {tree.pPage1, TRUE, FALSE},
        {tree.pPage2, FALSE, FALSE},
    };
    for (auto& c : cases)
    {
        EXPECT_EQ(pSpan->IsInside(c.node, 0, FALSE), c.inside) << (LPCSTR)c.node->GetName();
        EXPECT_EQ(pSpan->IsInside(c.node, 0, TRUE), c.strict) << (LPCSTR)c.node->GetName();
    }
    CSpan* pWide = tree.Span(0, 0, 3, 0);
    EXPECT_TRUE(pWide->IsInside(tree.pWords[1], 0, TRUE));
    EXPECT_TRUE(pWide->IsInside(tree.pWords[2], 0, TRUE));
    EXPECT_FALSE(pWide->IsInside(tree.pLine2, 0, TRUE));   // an ancestor of the end
    pWide->Remove();
    EXPECT_FALSE(pWide->IsInside(tree.pWords[1], 0, FALSE));
    delete pWide;
}

TEST(SpanCoverage, TextAreaAndPointsFollowTheLines)
{
    SpanTree tree;
    CSpan* pSpan = tree.Span(0, 0, 3, 0);
    EXPECT_STREQ(pSpan->GetText(), "alpha beta\ngamma delta");
    EXPECT_EQ(pSpan->GetRect(), CRect(96, 96, 336, 216));
    struct { CPoint point; UINT page; BOOL hit; } cases[] = {
        {CPoint(100, 100), 1, TRUE},
        {CPoint(200, 100), 1, TRUE},    // between two words of a line
        {CPoint(95, 100), 1, TRUE},     // one pixel left of the first word
        {CPoint(94, 100), 1, FALSE},
        {CPoint(100, 150), 1, FALSE},   // between the lines
        {CPoint(100, 100), 2, FALSE},
    };
    for (auto& c : cases)
        EXPECT_EQ(pSpan->IsInside(c.point, c.page), c.hit) << c.point.x << "," << c.point.y;
    EXPECT_EQ(pSpan->GetParentPage(), tree.pPage1);
    CSpan* pAcross = tree.Span(3, 0, 4, 0);
    EXPECT_EQ(pAcross->GetParentPage(), nullptr);
    EXPECT_EQ(pAcross->GetAttachNode(), tree.pRoot);
}

TEST(SpanStorage, MarksAreStoredAsPathsAndFoundAgainAtTheBuild)
{
    SpanTree tree;
    CSpan* pSpan = tree.Span(1, 1, 2, 3);
    CQuireXMLNode element("BEHAVIOR", "CSpan", NULL);
    pSpan->SaveStruct(&element);
    ASSERT_EQ(element.CountChildren(), 2);
    EXPECT_STREQ(element.GetHead()->GetContent(), "/NETLEAF/PAGE[0]/DIV[0]/LINE[0]/WORD[1]");
    CString offset;
    EXPECT_TRUE(element.GetTail()->GetAttr("OFFSET", offset));
    EXPECT_STREQ(offset, "3");
    CSpan* pRestored = new CSpan();
    pRestored->Initialize(NULL, tree.pLayer);
    tree.pLayer->AddBehavior(pRestored);
    EXPECT_EQ(pRestored->Restore(&element, NULL), 0u);
    EXPECT_FALSE(pRestored->IsAttached());
    pRestored->BuildBefore(tree.pRoot);
    EXPECT_TRUE(pRestored->IsAttached());
    EXPECT_EQ(pRestored->GetStart()->GetNode(), tree.pWords[1]);
    EXPECT_EQ(pRestored->GetStart()->GetOffset(), 1);
    EXPECT_EQ(pRestored->GetEnd()->GetNode(), tree.pWords[2]);
    EXPECT_EQ(pRestored->GetEnd()->GetOffset(), 3);
    // On another page the paths find nothing: neither attached nor painted.
    CSpan* pLost = new CSpan();
    pLost->Initialize(NULL, tree.pLayer);
    pLost->SetAttr("PAGE", 2);
    EXPECT_EQ(pLost->Restore(&element, NULL), 0u);
    pLost->BuildBefore(tree.pRoot);
    EXPECT_FALSE(pLost->IsAttached());
    CGraphicsContext context;
    pLost->PaintBefore(NULL, &context, tree.pWords[1]);
    EXPECT_TRUE(context.m_listeners.IsEmpty());
    // One MARK is malformed.
    CQuireXMLNode single("BEHAVIOR", "CSpan", NULL);
    new CQuireXMLNode("mark", "/NETLEAF/PAGE[0]", &single);
    CSpan* pBad = new CSpan();
    EXPECT_EQ(pBad->Restore(&single, NULL), 5u);
    delete pBad;
}

TEST(SpanSplit, APartBeforeTheLeafBecomesANewSpan)
{
    SpanTree tree;
    CSpan* pSpan = tree.Span(0, 2, 1, 3);   // alpha@2 .. beta@3
    pSpan->SetAttr("COLOR", "255");
    EXPECT_EQ(pSpan->Split(tree.pWords[0], TRUE), nullptr);   // its first leaf
    EXPECT_EQ(pSpan->Split(tree.pWords[3], TRUE), nullptr);   // not inside
    CSpan* pBefore = pSpan->Split(tree.pWords[1], TRUE);
    ASSERT_NE(pBefore, nullptr);
    EXPECT_EQ(pBefore->GetRuntimeClass(), pSpan->GetRuntimeClass());
    EXPECT_TRUE(pBefore->IsAttached());
    EXPECT_EQ(pBefore->GetLayer(), tree.pLayer);
    EXPECT_TRUE(tree.pLayer->GetBehaviors()->Find(pBefore) != NULL);
    CString colour;
    EXPECT_TRUE(pBefore->GetAttr("COLOR", colour));
    EXPECT_EQ(pBefore->GetStart()->GetNode(), tree.pWords[0]);
    EXPECT_EQ(pBefore->GetStart()->GetOffset(), 2);
    EXPECT_EQ(pBefore->GetEnd()->GetNode(), tree.pWords[0]);
    EXPECT_EQ(pBefore->GetEnd()->GetOffset(), 5);   // the end of "alpha"
    EXPECT_EQ(pSpan->GetStart()->GetNode(), tree.pWords[1]);
    EXPECT_EQ(pSpan->GetStart()->GetOffset(), 0);
    EXPECT_EQ(pSpan->GetEnd()->GetOffset(), 3);
    // After a leaf: the new span ends with it, this one starts behind it.
    CSpan* pLong = tree.Span(0, 0, 3, 1);
    CSpan* pHead = pLong->Split(tree.pWords[1], FALSE);
    ASSERT_NE(pHead, nullptr);
    EXPECT_EQ(pHead->GetEnd()->GetNode(), tree.pWords[1]);
    EXPECT_EQ(pHead->GetEnd()->GetOffset(), 4);
    EXPECT_EQ(pLong->GetStart()->GetNode(), tree.pWords[2]);
}

TEST(SpanPainting, CoveredLeavesTakeTheSpansAppearance)
{
    SpanTree tree;
    CPaintSpan* pSpan = new CPaintSpan(tree.pWords[1], 0, tree.pWords[2], 0, *tree.pLayer);
    pSpan->Attach();
    CDC screen, dc;
    screen.Attach(::GetDC(NULL));
    dc.CreateCompatibleDC(&screen);
    CBitmap bitmap;
    bitmap.CreateCompatibleBitmap(&screen, 400, 300);
    ::ReleaseDC(NULL, screen.Detach());
    CBitmap* pOld = dc.SelectObject(&bitmap);
    CGraphicsContext context;
    context.m_resolution = CSize(96, 96);
    CRect all(0, 0, 400, 300);
    HookLog().clear();
    tree.pRoot->Paint(all, all, &dc, &context);
    EXPECT_EQ(Joined(HookLog()), "beta gamma");
    EXPECT_TRUE(context.m_listeners.IsEmpty());
    // The fill covers each line's words and nothing between the lines.
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    pSpan->Fill(&dc, RGB(255, 0, 0));
    EXPECT_EQ(dc.GetPixel(260, 100), RGB(255, 0, 0));   // beta
    EXPECT_EQ(dc.GetPixel(100, 200), RGB(255, 0, 0));   // gamma
    EXPECT_EQ(dc.GetPixel(100, 100), RGB(255, 255, 255));   // alpha
    EXPECT_EQ(dc.GetPixel(100, 150), RGB(255, 255, 255));
    dc.FillSolidRect(&all, RGB(255, 255, 255));
    pSpan->Line(&dc, RGB(0, 0, 255));
    EXPECT_EQ(dc.GetPixel(300, 119), RGB(0, 0, 255));   // under beta
    EXPECT_EQ(dc.GetPixel(300, 110), RGB(255, 255, 255));
    dc.SelectObject(pOld);
    HookLog().clear();
}

TEST(SpanSurvival, CommitCutsMoveTheMarksThatLoseTheirLeaves)
{
    struct { int first, o1, last, o2; CRect keep; int start, startOffset, end, endOffset; } cases[] = {
        // The start's line is cut away: the start moves on, the end stays.
        {0, 2, 3, 3, CRect(0, 2000, 12240, 15840), 2, 0, 3, 3},
        // The end's line is cut away: the end moves back to the end of the
        // last word left, the start stays.
        {0, 1, 2, 2, CRect(0, 0, 12240, 2000), 0, 1, 1, 4},
    };
    for (auto& c : cases)
    {
        SpanTree tree;
        CSpan* pSpan = tree.Span(c.first, c.o1, c.last, c.o2);
        CIDEGLeaf* pStart = tree.pWords[c.start];
        CIDEGLeaf* pEnd = tree.pWords[c.end];
        CGraphicsContext context;
        context.m_bCrop = TRUE;
        context.m_rectCrop = c.keep;
        tree.pPage1->Commit(&context);
        ASSERT_TRUE(pSpan->IsAttached());
        EXPECT_EQ(pSpan->GetStart()->GetNode(), pStart);
        EXPECT_EQ(pSpan->GetStart()->GetOffset(), c.startOffset);
        EXPECT_EQ(pSpan->GetEnd()->GetNode(), pEnd);
        EXPECT_EQ(pSpan->GetEnd()->GetOffset(), c.endOffset);
        EXPECT_EQ(pStart->GetMarks()->GetCount() + pEnd->GetMarks()->GetCount(), 2);
    }
    // A span that lay on the deleted leaf alone goes with it.
    SpanTree tree;
    CSpan* pSpan = tree.Span(2, 0, 2, 3);
    (void)pSpan;
    int nBefore = tree.pLayer->GetBehaviors()->GetCount();
    CGraphicsContext context;
    context.m_bCrop = TRUE;
    context.m_rectCrop.SetRect(0, 0, 12240, 2000);
    tree.pPage1->Commit(&context);
    EXPECT_EQ(tree.pLayer->GetBehaviors()->GetCount(), nBefore - 1);
}

TEST(SpanSurvival, ASpanOutlivesLeavesDeletedUnderIt)
{
    SpanTree tree;
    CSpan* pSpan = tree.Span(1, 1, 3, 2);
    delete tree.pLine2;   // gamma and delta go, the end mark with them
    EXPECT_FALSE(pSpan->GetEnd()->IsSet());
    EXPECT_TRUE(pSpan->GetText().IsEmpty());
    EXPECT_TRUE(pSpan->GetRect().IsRectNull());
    EXPECT_EQ(tree.pWords[1]->GetMarks()->GetCount(), 1);
    pSpan->Move(tree.pWords[0], 0, tree.pWords[1], 2);
    EXPECT_STREQ(pSpan->GetText(), "alpha beta");
    // Listed where it belongs now, and no longer where it was.
    EXPECT_TRUE(tree.pLine1->GetActive().Find(pSpan) != NULL);
    EXPECT_EQ(tree.pDiv->GetActive().Find(pSpan), nullptr);
    delete tree.pPage1;   // the rest of its leaves
    tree.pPage1 = NULL;
    EXPECT_FALSE(pSpan->GetStart()->IsSet());
    delete pSpan;
}

TEST(SpanSurvival, SplitAndJoinKeepTheSpanOnItsLeaves)
{
    SpanTree tree;
    CSpan* pSpan = tree.Span(1, 0, 1, 4);   // all of beta, listed at beta
    CIDEGLeafTextNLM* pTail = new CIDEGLeafTextNLM();
    pTail->Copy(*tree.pWords[1]);
    tree.pLine1->AddChild(pTail);
    ASSERT_EQ(tree.pWords[1]->Split(4320, 0, pTail), 0);
    int nLeft = tree.pWords[1]->Size();
    ASSERT_GT(nLeft, 0);
    ASSERT_LT(nLeft, 4);
    // The end follows the second part, still at the end of the word.
    EXPECT_TRUE(pSpan->IsAttached());
    EXPECT_EQ(pSpan->GetEnd()->GetNode(), pTail);
    EXPECT_EQ(pSpan->GetEnd()->GetOffset(), 4 - nLeft);
    EXPECT_EQ(pSpan->GetAttachNode(), tree.pLine1);
    EXPECT_STREQ(pSpan->GetText(), CString(tree.pWords[1]->GetText()) + " " + pTail->GetText());
    // Joined again: the end comes back to the end of "beta".
    EXPECT_EQ(tree.pWords[1]->Join(pTail, 0), 0);
    EXPECT_EQ(pSpan->GetEnd()->GetNode(), tree.pWords[1]);
    EXPECT_EQ(pSpan->GetEnd()->GetOffset(), 4);
    EXPECT_STREQ(pSpan->GetText(), "beta");
}

} // namespace
