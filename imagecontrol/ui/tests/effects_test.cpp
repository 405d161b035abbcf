// Which effect commands ask the preview first, and how the preview bitmap
// of a target is sized.
#include "uifixtures.h"
#include "DEffects.h"

TEST(Effects, CommandsThatPreviewAndCommandsThatApplyAtOnce)
{
    const UINT preview[] = {40300, 40301, 40304, 40310, 40318, 40320, 40323, 40328, 40330, 40332,
                            40334, 40336, 40338, 40343, 40345, 40356};
    const UINT atOnce[] = {40275, 40276, 40302, 40303, 40311, 40317, 40321, 40322, 40329, 40331,
                           40333, 40337, 40344, 40346, 40354, 40355, 40357};
    for (UINT id : preview) {
        EXPECT_TRUE(IsEffectCommand(id)) << id;
        EXPECT_TRUE(EffectOpensPreview(id)) << id;
    }
    for (UINT id : atOnce) {
        EXPECT_TRUE(IsEffectCommand(id)) << id;
        EXPECT_FALSE(EffectOpensPreview(id)) << id;
    }
    for (UINT id : {40299u, 40358u, 40272u, 40274u, 40277u}) EXPECT_FALSE(IsEffectCommand(id)) << id;
}

TEST(Effects, PreviewBitmapIsReducedUntilASideIsSmall)
{
    struct Case {
        long effect; LONG xres, yres; bool area; RECT a; LONG pw, ph;
        LONG dpi, w, h, reduction, scale;
    } cases[] = {
        // 1000 x 800 pixels: halved while both sides reach 200 x s.
        {40300, 300, 300, false, {}, 1000, 800, 72, 125, 100, 8, 32},
        {40300, 72, 72, false, {}, 399, 1000, 72, 199, 500, 2, 2},
        {40300, 96, 72, false, {}, 150, 100, 72, 150, 100, 1, 1},
        // A marked area of 4 x 2 inches at 72 dots per inch: 288 x 144 pixels.
        {40304, 300, 300, true, {0, 0, 72000, 36000}, 0, 0, 72, 288, 144, 1, 4},
        // Red eye works at full resolution, never reduced.
        {40318, 300, 200, true, {0, 0, 18000, 9000}, 0, 0, 300, 300, 150, 1, 1},
        {40318, 300, 300, false, {}, 3000, 3000, 300, 3000, 3000, 1, 1},
        // No resolution: as 72 dots per inch.
        {40318, 0, 0, false, {}, 50, 40, 72, 50, 40, 1, 1},
    };
    for (const Case& c : cases) {
        CDPreviewGeometry g;
        EXPECT_TRUE(PreviewGeometryFor(c.effect, c.xres, c.yres, c.area ? &c.a : nullptr, c.pw, c.ph, g));
        EXPECT_EQ(c.dpi, g.dpi) << c.effect << " " << c.pw;
        EXPECT_EQ(c.w, g.width) << c.effect << " " << c.pw;
        EXPECT_EQ(c.h, g.height) << c.effect << " " << c.pw;
        EXPECT_EQ(c.reduction, g.reduction) << c.effect << " " << c.pw;
        EXPECT_EQ(c.scale, g.scale) << c.effect << " " << c.pw;
    }
    CDPreviewGeometry g;
    RECT thin = {0, 0, 100, 36000};
    EXPECT_FALSE(PreviewGeometryFor(40300, 72, 72, &thin, 0, 0, g)) << "an area below one pixel";
    EXPECT_FALSE(PreviewGeometryFor(40300, 72, 72, nullptr, 0, 10, g));
}
