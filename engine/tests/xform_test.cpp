// Affine transforms of rectangles and points: the quarter turns and flips
// give exact, normalised images and invert back; singular matrices refuse.
#include <gtest/gtest.h>
#include <ClassLib.h>
#include <algorithm>

namespace {

// The arguments follow XFORM's member order, so x' = x*m11 + y*m21 + dx and y' = x*m12 + y*m22 +
// dy. Without offsets the map is purely linear.
XFORM Make(float m11, float m12, float m21, float m22, float dx = 0, float dy = 0)
{
    XFORM x = {m11, m12, m21, m22, dx, dy};
    return x;
}

bool Same(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}

TEST(XForm, QuarterTurnsAndFlipsGiveTheExactNormalisedImageAndInvert)
{
    // The four turns, each also mirrored, with offsets.
    const XFORM orientations[] = {
        Make(1, 0, 0, 1, 5, -7),   Make(0, 1, -1, 0, 100, 3),
        Make(-1, 0, 0, -1, 40, 50), Make(0, -1, 1, 0, -9, 200),
        Make(-1, 0, 0, 1, 30, 0),  Make(0, 1, 1, 0, 0, 0),
        Make(1, 0, 0, -1, 0, 80),  Make(0, -1, -1, 0, 300, 300),
    };
    const RECT source = {10, 20, 110, 70};
    // A quarter turn: x' = -y + 100, y' = x + 3.
    RECT turned = source;
    XFORM turn = orientations[1];
    ApplyXForm(turn, turned);
    // The source's y range 20..70 becomes x' 80..30 and its x range 10..110 becomes y' 13..113.
    // The x' edges come out reversed, so the result is right only if they are swapped back into
    // order.
    EXPECT_TRUE(Same(turned, RECT{30, 13, 80, 113}));
    for (size_t i = 0; i < _countof(orientations); i++)
    {
        XFORM xform = orientations[i];
        // Expected: the bounding box of all four transformed corners.
        POINT corners[4] = {{source.left, source.top}, {source.right, source.top},
                            {source.left, source.bottom}, {source.right, source.bottom}};
        // The limits start inside out, so the first corner replaces all four sides and no seed
        // value can survive into the result.
        RECT expected = {LONG_MAX, LONG_MAX, LONG_MIN, LONG_MIN};
        for (POINT& p : corners)
        {
            // The point is transformed in place, so p already holds the image when the minima and
            // maxima are taken.
            ApplyXForm(xform, p);
            expected.left = std::min(expected.left, p.x);
            expected.top = std::min(expected.top, p.y);
            expected.right = std::max(expected.right, p.x);
            expected.bottom = std::max(expected.bottom, p.y);
        }
        RECT rect = source;
        ApplyXForm(xform, rect);
        EXPECT_TRUE(Same(rect, expected)) << "orientation " << i;
        EXPECT_LE(rect.left, rect.right);
        EXPECT_LE(rect.top, rect.bottom);

        // rect holds the image at this point, so the inverse has to lead from there back to the
        // source exactly.
        ASSERT_TRUE(InverseXForm(xform, rect)) << i;
        EXPECT_TRUE(Same(rect, source)) << "orientation " << i;
    }
}

TEST(XForm, PointsTruncateTowardZero)
{
    XFORM half = Make(0.5f, 0, 0, 0.5f);
    // Halving -3 gives -1.5, which must become -1 where rounding down would give -2. Halving 1
    // gives 0.5, which must become 0 where rounding up would give 1.
    const struct { POINT in, out; } cases[] = {
        {{-3, 3}, {-1, 1}}, {{3, -3}, {1, -1}}, {{1, 1}, {0, 0}}, {{-1, -1}, {0, 0}},
    };
    for (const auto& c : cases)
    {
        POINT p = c.in;
        ApplyXForm(half, p);
        EXPECT_EQ(p.x, c.out.x);
        EXPECT_EQ(p.y, c.out.y);
    }
    // Shear and offset together, then back.
    XFORM shear = Make(2, 1, 3, 1, 7, -4);
    POINT p = {13, -5};
    ApplyXForm(shear, p);
    // The image is (26 - 15 + 7, 13 - 5 - 4) = (18, 4). The determinant is 2*1 - 1*3 = -1, so the
    // inverse has whole elements too and truncation costs nothing on the way back.
    EXPECT_EQ(p.x, 13 * 2 + -5 * 3 + 7);
    EXPECT_EQ(p.y, 13 * 1 + -5 * 1 - 4);
    ASSERT_TRUE(InverseXForm(shear, p));
    EXPECT_EQ(p.x, 13);
    EXPECT_EQ(p.y, -5);
}

TEST(XForm, InverseMatchesTheFormulaAndMayOverwriteItsInput)
{
    // Here x' = 2x + 10 and y' = 4y + 20, so x = x'/2 - 5 and y = y'/4 - 5, which gives both
    // expected offsets.
    XFORM scale = Make(2, 0, 0, 4, 10, 20);
    XFORM inverse;
    ASSERT_TRUE(GetInverseXForm(inverse, scale));
    EXPECT_FLOAT_EQ(inverse.eM11, 0.5f);
    EXPECT_FLOAT_EQ(inverse.eM22, 0.25f);
    EXPECT_FLOAT_EQ(inverse.eM12, 0.0f);
    EXPECT_FLOAT_EQ(inverse.eM21, 0.0f);
    EXPECT_FLOAT_EQ(inverse.eDx, -5.0f);
    EXPECT_FLOAT_EQ(inverse.eDy, -5.0f);

    // Input and output are one object. The new offsets depend on the old elements, so storing
    // results before the old values are read would spoil them.
    ASSERT_TRUE(GetInverseXForm(scale, scale));
    EXPECT_FLOAT_EQ(scale.eM11, 0.5f);
    EXPECT_FLOAT_EQ(scale.eDx, -5.0f);
    EXPECT_FLOAT_EQ(scale.eDy, -5.0f);
}

TEST(XForm, SingularMatricesHaveNoInverseAndChangeNothing)
{
    // The last matrix has no zero element but its determinant is 1*4 - 2*2 = 0. Offsets play no
    // part in whether an inverse exists.
    const XFORM singular[] = {Make(0, 0, 0, 0), Make(0, 0, 0, 0, 5, 5), Make(1, 2, 2, 4, 1, 1)};
    for (XFORM xform : singular)
    {
        RECT rect = {1, 2, 3, 4};
        EXPECT_FALSE(InverseXForm(xform, rect));
        EXPECT_TRUE(Same(rect, RECT{1, 2, 3, 4}));
        POINT point = {7, 8};
        EXPECT_FALSE(InverseXForm(xform, point));
        EXPECT_EQ(point.x, 7);
        EXPECT_EQ(point.y, 8);
        // The nines mark the output, so a partial write before the refusal would show.
        XFORM out = Make(9, 9, 9, 9, 9, 9);
        EXPECT_FALSE(GetInverseXForm(out, xform));
        EXPECT_FLOAT_EQ(out.eM11, 9.0f);
        EXPECT_FLOAT_EQ(out.eDy, 9.0f);
    }
}

} // namespace
