// Regions: orientation codes and their composition, the two forms of an
// area, cuts in format, paint and commit.
#include "content_test_support.h"

#include <DIB.h>

#include <cmath>

namespace
{
// A 2 x 3 bitmap whose every pixel differs (8 bits, value 10 * (row + 1) +
// column as seen upright, rows stored bottom-up).
CDIB* Marked()
{
    CDIB* pDIB = new CDIB(2, 3, 24);
    for (int y = 0; y < 3; y++)
        for (int x = 0; x < 2; x++)
        {
            BYTE* p = (BYTE*)pDIB->GetLine(2 - y) + 3 * x;
            p[0] = p[1] = p[2] = (BYTE)(10 * (y + 1) + x);
        }
    return pDIB;
}

int At(CDIB* pDIB, int x, int y)
{
    return ((BYTE*)pDIB->GetLine(pDIB->GetHeight() - 1 - y))[3 * x];
}

// The matrix product a then b (row vectors: p' = p * a * b).
XFORM Then(const XFORM& a, const XFORM& b)
{
    XFORM x = {};
    x.eM11 = a.eM11 * b.eM11 + a.eM12 * b.eM21;
    x.eM12 = a.eM11 * b.eM12 + a.eM12 * b.eM22;
    x.eM21 = a.eM21 * b.eM11 + a.eM22 * b.eM21;
    x.eM22 = a.eM21 * b.eM12 + a.eM22 * b.eM22;
    return x;
}

bool SameMatrix(const XFORM& a, const XFORM& b)
{
    return a.eM11 == b.eM11 && a.eM12 == b.eM12 && a.eM21 == b.eM21 && a.eM22 == b.eM22;
}

XFORM Matrix(int code)
{
    XFORM x;
    long nAngle;
    CXFormRegion::CodeXForm(code, x, nAngle);
    return x;
}
}

// A code means its quarter turns, then the mirror: the page image turned by
// the code stands as its matrix moves the pixels, and composing codes is
// multiplying their matrices (region first), for all 64 pairs.
TEST(RegionOrientation, CodesMatricesAndTurnedImagesAgree)
{
    for (int code = 0; code < 8; code++)
    {
        CDIB* pDIB = Marked();
        ASSERT_TRUE(TurnImage(pDIB, code));
        XFORM m = Matrix(code);
        // Where the upright pixel (x, y) of the 2 x 3 image lands, with the
        // turned image moved back to 0, 0.
        int minX = INT_MAX, minY = INT_MAX;
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 2; x++)
            {
                minX = std::min(minX, (int)(x * m.eM11 + y * m.eM21));
                minY = std::min(minY, (int)(x * m.eM12 + y * m.eM22));
            }
        for (int y = 0; y < 3; y++)
            for (int x = 0; x < 2; x++)
            {
                int tx = (int)(x * m.eM11 + y * m.eM21) - minX;
                int ty = (int)(x * m.eM12 + y * m.eM22) - minY;
                EXPECT_EQ(10 * (y + 1) + x, At(pDIB, tx, ty)) << "code " << code;
            }
        delete pDIB;
    }
    for (int c = 0; c < 8; c++)
        for (int r = 0; r < 8; r++)
        {
            int composed = CXFormRegion::Compose(c, r);
            EXPECT_TRUE(SameMatrix(Matrix(composed), Then(Matrix(r), Matrix(c))))
                << "context " << c << ", region " << r;
            EXPECT_EQ(c, CXFormRegion::Decompose(composed, r));
        }
    // A flip met by a context at code 3 gives code 5; leaving gives 3 back.
    EXPECT_EQ(5, CXFormRegion::Compose(3, 4));
    EXPECT_EQ(3, CXFormRegion::Decompose(5, 4));
}

// Entering a region composes code, angle and matrix into the context and
// keeps the node's top-left corner; leaving restores all three; commit
// reports the region done.
TEST(RegionOrientation, ARegionTurnsTheContextAndLeavesItAsItWas)
{
    TestTree tree;
    CLayer* pLayer = AddLayer(tree.pDoc, "BASE");
    CXFormRegion* pTurn = new CXFormRegion(tree.pDiv, 1, pLayer);
    pTurn->Attach();
    EXPECT_TRUE(pTurn->IsAttached());
    EXPECT_NE(nullptr, tree.pDiv->GetActive().Find(pTurn));

    CGraphicsContext context;
    SetupContext(context);
    context.m_nOrientation = 4;
    context.m_nRotation = 100;
    XFORM before = context.m_xform;
    pTurn->FormatBefore(tree.pDiv, &context);
    EXPECT_EQ(CXFormRegion::Compose(4, 1), context.m_nOrientation);
    EXPECT_EQ(100 - 900, context.m_nRotation);
    CRect div = tree.pDiv->GetDocumentRect();
    CRect turned = div;
    ApplyXForm(context.m_xform, turned);
    EXPECT_EQ(div.TopLeft(), turned.TopLeft());
    EXPECT_EQ(div.Width(), turned.Height());
    EXPECT_FALSE(pTurn->FormatAfter(tree.pDiv, &context));
    EXPECT_EQ(4, context.m_nOrientation);
    EXPECT_EQ(100, context.m_nRotation);
    EXPECT_EQ(0, memcmp(&before, &context.m_xform, sizeof(XFORM)));

    pTurn->CommitBefore(tree.pDiv, &context);
    EXPECT_TRUE(pTurn->CommitAfter(tree.pDiv, &context));
    EXPECT_EQ(4, context.m_nOrientation);

    pTurn->Remove();
    EXPECT_EQ(nullptr, tree.pDiv->GetActive().Find(pTurn));
    delete pTurn;
}

// The device form of a region becomes its document form at the next format,
// through the zoom and the inverse transform; once the document form is
// authoritative, formatting gives the device form back.
TEST(RegionForms, DeviceAndDocumentFormsFollowEachOther)
{
    TestTree tree;
    CLayer* pLayer = AddLayer(tree.pDoc, "BASE");
    CRgn device;
    device.CreateRectRgn(20, 40, 60, 100);
    CRgn second;
    second.CreateRectRgn(200, 10, 230, 30);
    device.CombineRgn(&device, &second, RGN_OR);

    struct Case
    {
        int nZoom;
        int nCode;
    } cases[] = { { 200, 0 }, { 100, 1 }, { 50, 4 } };
    for (const Case& c : cases)
    {
        CRegion* pRegion = new CRegion(device, *pLayer);
        EXPECT_TRUE(pRegion->IsDeviceNewer());
        CGraphicsContext context;
        SetupContext(context, c.nZoom);
        long nAngle;
        CXFormRegion::CodeXForm(c.nCode, context.m_xform, nAngle);
        context.m_xform.eDx = 30000;   // a quarter turn needs room
        context.m_xform.eDy = 500;
        context.m_ptOrigin = CPoint(100, 200);
        pRegion->FormatBefore(tree.pPage1, &context);
        EXPECT_FALSE(pRegion->IsDeviceNewer());
        // 20 px at zoom z and 96 dpi are 20 * 144000 / (z * 96) units.
        CRect docBox;
        pRegion->GetDocumentRegion().GetRgnBox(&docBox);
        EXPECT_FALSE(docBox.IsRectEmpty());

        CRgn original;
        original.CreateRectRgn(0, 0, 0, 0);
        original.CopyRgn(&pRegion->GetDeviceRegion());
        pRegion->GetDeviceRegion().SetRectRgn(0, 0, 0, 0);
        pRegion->FormatBefore(tree.pPage1, &context);
        CRect back = pRegion->GetRect();
        CRect want;
        original.GetRgnBox(&want);
        EXPECT_LE(abs(back.left - want.left), 1) << c.nZoom << "/" << c.nCode;
        EXPECT_LE(abs(back.top - want.top), 1);
        EXPECT_LE(abs(back.right - want.right), 1);
        EXPECT_LE(abs(back.bottom - want.bottom), 1);
        EXPECT_TRUE(pRegion->GetDeviceRegion().PtInRegion(210, 20));
        EXPECT_FALSE(pRegion->GetDeviceRegion().PtInRegion(100, 20));

        // Moving the device form makes it the newer one again.
        POINT d = { 5, 5 };
        pRegion->Offset(d);
        EXPECT_TRUE(pRegion->IsDeviceNewer());
        delete pRegion;
    }
}

// A node's box is strictly inside a region equal to it (a region holds its
// right and bottom edges no more than the box does); touching is not being
// strictly inside; other pages' nodes are never inside.
TEST(RegionCoverage, EdgesCountAsTheBoxesDo)
{
    TestTree tree;
    CLayer* pLayer = AddLayer(tree.pDoc, "BASE");
    tree.Format();
    CRect beta = tree.pWords[1]->GetBoundingBox();
    ASSERT_FALSE(beta.IsRectEmpty());

    struct Case
    {
        CRect area;
        BOOL bInside;
        BOOL bStrict;
    } cases[] = {
        { beta, TRUE, TRUE },
        { CRect(beta.left, beta.top, beta.right - 1, beta.bottom), TRUE, FALSE },
        { CRect(beta.right, beta.top, beta.right + 10, beta.bottom), FALSE, FALSE },
        { CRect(beta.left - 5, beta.top - 5, beta.right + 5, beta.bottom + 5), TRUE, TRUE },
    };
    for (const Case& c : cases)
    {
        CRgn rgn;
        rgn.CreateRectRgnIndirect(&c.area);
        CRegion* pRegion = new CRegion(rgn, *pLayer);
        pRegion->SetParentPage(tree.pPage1);
        pRegion->Attach();
        ASSERT_TRUE(pRegion->IsAttached());
        EXPECT_EQ(c.bInside, pRegion->IsInside(tree.pWords[1], 0, FALSE)) << c.area.left;
        EXPECT_EQ(c.bStrict, pRegion->IsInside(tree.pWords[1], 0, TRUE)) << c.area.right;
        EXPECT_FALSE(pRegion->IsInside(tree.pWords[4], 0, FALSE));
        EXPECT_TRUE(pRegion->IsInside(c.area.TopLeft(), 1));
        EXPECT_FALSE(pRegion->IsInside(c.area.TopLeft(), 2));
        pRegion->Remove();
        EXPECT_EQ(nullptr, tree.pPage1->GetActive().Find(pRegion));
        delete pRegion;
    }
}

// A cut over a span across two lines takes exactly the words inside the
// span out of the format, paints its area white, is done after the commit,
// and a cut inside another gives the outer one's clip-out area back.
TEST(RegionCut, ACutOverASpanRemovesTheWordsInsideIt)
{
    TestTree tree;
    CLayer* pLayer = AddLayer(tree.pDoc, "BASE");
    tree.Format();
    CSpan* pSpan = new CSpan(tree.pWords[1], 0, tree.pWords[2], 5, *pLayer);
    pSpan->Attach();
    CRegionCut* pCut = new CRegionCut(pSpan);
    EXPECT_EQ(tree.pPage1, pCut->GetParentPage());
    EXPECT_FALSE(pCut->IsDeviceNewer());
    pCut->Attach();
    ASSERT_TRUE(pCut->IsAttached());
    EXPECT_EQ(3, pCut->GetPriority());
    CString text = pCut->GetText();
    EXPECT_STREQ("beta\ngamma", (LPCSTR)text);
    CRect beta = tree.pWords[1]->GetBoundingBox(), gamma = tree.pWords[2]->GetBoundingBox();

    tree.Format();
    EXPECT_TRUE(tree.pWords[1]->GetBoundingBox().IsRectEmpty());
    EXPECT_TRUE(tree.pWords[2]->GetBoundingBox().IsRectEmpty());
    EXPECT_FALSE(tree.pWords[0]->GetBoundingBox().IsRectEmpty());
    EXPECT_FALSE(tree.pWords[3]->GetBoundingBox().IsRectEmpty());

    // White over the cut's area, within the page.
    CMemoryCanvas canvas(900, 400, RGB(0, 0, 0));
    CGraphicsContext context;
    SetupContext(context);
    pCut->PaintAfter(canvas.DC(), &context, tree.pPage1);
    CRect area = pCut->GetRect();
    ASSERT_FALSE(area.IsRectEmpty());
    // The two word boxes, not the box around both.
    EXPECT_EQ(beta.Width() * beta.Height(), canvas.Count(beta, RGB(255, 255, 255)));
    EXPECT_EQ(gamma.Width() * gamma.Height(), canvas.Count(gamma, RGB(255, 255, 255)));
    EXPECT_EQ(beta.Width() * beta.Height() + gamma.Width() * gamma.Height(),
              canvas.Count(area, RGB(255, 255, 255)));
    EXPECT_EQ(RGB(0, 0, 0), canvas.Pixel(area.right + 2, area.bottom + 2));

    // A second cut inside the first: the outer area is back after it.
    CRegionCut* pInner = new CRegionCut(pCut);
    CGraphicsContext pass;
    SetupContext(pass);
    pCut->FormatBefore(tree.pPage1, &pass);
    CRgn outer;
    outer.CreateRectRgn(0, 0, 0, 0);
    outer.CopyRgn(&pass.m_rgnClipOut);
    pInner->Attach();
    pInner->FormatBefore(tree.pPage1, &pass);
    pInner->FormatAfter(tree.pPage1, &pass);
    EXPECT_TRUE(pass.m_bClipOut);
    EXPECT_TRUE(pass.m_rgnClipOut.EqualRgn(&outer));
    pCut->FormatAfter(tree.pPage1, &pass);
    EXPECT_FALSE(pass.m_bClipOut);
    pInner->Remove();
    delete pInner;

    // The commit applies the cut to the content and deletes it.
    CGraphicsContext commit;
    SetupContext(commit);
    tree.pRoot->Commit(&commit);
    EXPECT_EQ(nullptr, pLayer->GetBehaviors()->Find(pCut));
    EXPECT_EQ(1, tree.pLine1->CountChildren());
    EXPECT_EQ(1, tree.pLine2->CountChildren());
    EXPECT_EQ(tree.pWords[0], tree.pLine1->GetChild(0));
    EXPECT_EQ(tree.pWords[3], tree.pLine2->GetChild(0));
}
