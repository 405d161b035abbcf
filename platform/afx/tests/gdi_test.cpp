/*
 * Checks the arithmetic of rectangles, points and sizes, then the wrappers around GDI handles:
 * drawing in a memory device context, handle ownership and regions. The geometry test needs no
 * device, and each GDI test creates the objects it uses. Ownership runs through the GDI tests: a
 * wrapper that created its object deletes it, while one obtained through FromHandle only refers to
 * it and lasts until AfxDeleteTempGdiObjects. Objects must therefore be deselected, detached and
 * deleted in the right order.
 */
#include "afxwin.h"

#include <gtest/gtest.h>

#include <vector>

namespace {

TEST(Geometry, RectPointSize)
{
    CRect r(10, 20, 50, 80);
    EXPECT_EQ(40, r.Width());
    EXPECT_EQ(60, r.Height());
    EXPECT_EQ(CSize(40, 60), r.Size());
    EXPECT_EQ(CPoint(30, 50), r.CenterPoint());
    EXPECT_TRUE(r.PtInRect(CPoint(10, 20)));
    EXPECT_FALSE(r.PtInRect(CPoint(50, 20)));   // right edge is outside

    CRect a(0, 0, 10, 10), b(5, 5, 20, 20);
    EXPECT_EQ(CRect(5, 5, 10, 10), a & b);
    EXPECT_EQ(CRect(0, 0, 20, 20), a | b);
    CRect c;
    // Rectangles that don't meet give FALSE and also set the target to empty.
    EXPECT_FALSE(c.IntersectRect(&a, CRect(30, 30, 40, 40)));
    EXPECT_TRUE(c.IsRectEmpty());

    CRect n(10, 10, 0, 0);
    n.NormalizeRect();
    EXPECT_EQ(CRect(0, 0, 10, 10), n);
    n.OffsetRect(5, -5);
    EXPECT_EQ(CRect(5, -5, 15, 5), n);
    // Each side moves outwards, 1 across and 2 down: left 5 - 1 = 4, top -5 - 2 = -7, right 16,
    // bottom 7.
    n.InflateRect(1, 2);
    EXPECT_EQ(CRect(4, -7, 16, 7), n);
    EXPECT_EQ(CPoint(4, -7), n.TopLeft());
    // BottomRight returns a reference into the rectangle, so assigning to it changes right and
    // bottom.
    n.BottomRight() = CPoint(20, 20);
    EXPECT_EQ(20, n.right);

    CPoint p(3, 4);
    p += CSize(1, 1);
    EXPECT_EQ(CPoint(4, 5), p);
    EXPECT_EQ(CSize(2, 3), CPoint(5, 7) - CPoint(3, 4));
    // The low word holds -1 as 0xFFFF; the constructor must extend the sign, or cx would become
    // 65535.
    EXPECT_EQ(CSize(-1, 2), CSize(DWORD(MAKELONG(-1, 2))));
}

TEST(Gdi, MemoryDcBitmapAndFill)
{
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(nullptr));
    CBitmap bmp;
    // A new memory context holds a monochrome bitmap, so a compatible one is monochrome too. Black
    // and white are the colours it can keep exactly.
    ASSERT_TRUE(bmp.CreateCompatibleBitmap(&dc, 16, 8));
    BITMAP bm;
    ASSERT_TRUE(bmp.GetBitmap(&bm));
    EXPECT_EQ(16, bm.bmWidth);
    EXPECT_EQ(8, bm.bmHeight);
    CBitmap* old = dc.SelectObject(&bmp);
    ASSERT_NE(nullptr, old);
    dc.FillSolidRect(0, 0, 16, 8, RGB(255, 255, 255));
    // The rectangle covers pixels 2 and 3 in both directions, so (3, 3) is black and (4, 4) stays
    // white.
    dc.FillSolidRect(CRect(2, 2, 4, 4), RGB(0, 0, 0));
    EXPECT_EQ(RGB(0, 0, 0), dc.GetPixel(3, 3));
    EXPECT_EQ(RGB(255, 255, 255), dc.GetPixel(4, 4));
    // The selected bitmap is found again as the permanent wrapper.
    CBitmap* again = dc.SelectObject(old);
    EXPECT_EQ(&bmp, again);
    // This comes after the last use of old, which may be a temporary wrapper and is not to be
    // touched from here on.
    AfxDeleteTempGdiObjects();

    // Detach ends the wrapper's ownership, so the handle stays valid and has to be deleted by
    // hand. The bitmap was selected out above, since GDI won't delete one that is still in a
    // context.
    HBITMAP h = (HBITMAP)bmp.Detach();
    EXPECT_EQ(nullptr, bmp.GetSafeHandle());
    EXPECT_NE(0u, (UINT)GetObjectType(h));
    DeleteObject(h);
}

TEST(Gdi, WrappersOwnTheirHandles)
{
    // The raw handles outlive the wrappers, so that GetObjectType can show the objects are gone
    // once the block ends.
    HGDIOBJ pen, brush;
    {
        CPen p(PS_SOLID, 1, RGB(1, 2, 3));
        CBrush b(RGB(4, 5, 6));
        pen = p.GetSafeHandle();
        brush = b.GetSafeHandle();
        LOGBRUSH lb;
        ASSERT_TRUE(b.GetLogBrush(&lb));
        EXPECT_EQ(RGB(4, 5, 6), lb.lbColor);
        EXPECT_EQ((UINT)OBJ_PEN, p.GetObjectType());
    }
    EXPECT_EQ(0u, (UINT)GetObjectType(pen));
    EXPECT_EQ(0u, (UINT)GetObjectType(brush));

    // Temporary wrappers do not delete what they wrap.
    HBRUSH raw = CreateSolidBrush(RGB(7, 8, 9));
    CBrush* t = CBrush::FromHandle(raw);
    ASSERT_NE(nullptr, t);
    // A second FromHandle finds the same temporary wrapper instead of making another. After the
    // cleanup below, t is dangling and only raw may be used.
    EXPECT_EQ(t, CBrush::FromHandle(raw));
    AfxDeleteTempGdiObjects();
    EXPECT_EQ((UINT)OBJ_BRUSH, (UINT)GetObjectType(raw));
    DeleteObject(raw);

    CDC* none = nullptr;
    EXPECT_EQ(nullptr, none->GetSafeHdc());
    CGdiObject* nothing = nullptr;
    EXPECT_EQ(nullptr, nothing->GetSafeHandle());
    EXPECT_EQ(nullptr, CDC::FromHandle(nullptr));
}

TEST(Gdi, Regions)
{
    CRgn a, b, both;
    ASSERT_TRUE(a.CreateRectRgn(0, 0, 10, 10));
    ASSERT_TRUE(b.CreateRectRgn(20, 0, 30, 5));
    // CombineRgn writes into an existing region, so the target needs a handle first, even an empty
    // one.
    ASSERT_TRUE(both.CreateRectRgn(0, 0, 0, 0));
    EXPECT_EQ(COMPLEXREGION, both.CombineRgn(&a, &b, RGN_OR));
    RECT box;
    EXPECT_EQ(COMPLEXREGION, both.GetRgnBox(&box));
    EXPECT_EQ(CRect(0, 0, 30, 10), CRect(box));
    EXPECT_TRUE(both.PtInRegion(25, 2));
    EXPECT_FALSE(both.PtInRegion(15, 2));
    EXPECT_FALSE(both.PtInRegion(10, 0));
    // This rectangle spans the gap but meets only a, because b ends at y = 5.
    EXPECT_TRUE(both.RectInRegion(CRect(5, 5, 25, 6)));

    // The first call, without a buffer, returns the size needed, and the second fills it.
    int need = both.GetRegionData(nullptr, 0);
    ASSERT_GT(need, (int)sizeof(RGNDATAHEADER));
    std::vector<BYTE> data(need);
    ASSERT_EQ(need, both.GetRegionData((RGNDATA*)data.data(), need));
    // Rows 0 to 5 hold x 0 to 10 and 20 to 30; rows 5 to 10 hold only 0 to 10.
    EXPECT_EQ(3u, ((RGNDATA*)data.data())->rdh.nCount);   // two bands, three rectangles

    CRgn copy;
    copy.CreateRectRgn(0, 0, 0, 0);
    copy.CopyRgn(&both);
    EXPECT_TRUE(copy.EqualRgn(&both));
    copy.OffsetRgn(1, 0);
    EXPECT_FALSE(copy.EqualRgn(&both));
    CRgn fromData;
    ASSERT_TRUE(fromData.CreateFromData(nullptr, need, (RGNDATA*)data.data()));
    EXPECT_TRUE(fromData.EqualRgn(&both));
}

} // namespace
