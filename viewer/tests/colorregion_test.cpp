// Colour regions in a format and a commit pass: the adjustment goes into the
// pass's operations while the page is in it and comes out again after,
// leaving whatever else the pass holds; a code that is no adjustment adds
// and takes nothing.
#include <Engine.h>
#include <ImageCommands.h>

#include <gtest/gtest.h>
#include <string>

namespace
{

std::string Ops(const CGraphicsContext& context)
{
    std::string s;
    for (POSITION pos = context.m_operations.GetHeadPosition(); pos != NULL;)
    {
        CGraphicsOp* pOp = context.m_operations.GetNext(pos);
        s += (s.empty() ? "" : " ") + std::to_string(pOp->m_nCode) + ":" + std::to_string(pOp->m_nValue);
    }
    return s;
}

TEST(ColorRegion, PassesHoldTheAdjustmentOnlyWhileInsideThePage)
{
    struct Case
    {
        long nOperation;
        const char* inside;   // the operations between before and after
    } cases[] = {
        {GOP_BRIGHTNESS, "40304:-5 40300:30"},
        {GOP_CONTRAST, "40304:-5 40304:30"},
        {GOP_COLOR, "40304:-5 40340:30"},
        {40341, "40304:-5"},   // no adjustment of a page image
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.nOperation);
        CColorRegion region(c.nOperation, NULL, 30, NULL);
        EXPECT_EQ(8, region.GetPriority());
        for (BOOL bCommit : {FALSE, TRUE})
        {
            CGraphicsContext context;
            context.PushOp(GOP_CONTRAST, -5);   // another region's, outside
            BOOL bBefore = bCommit ? region.CommitBefore(NULL, &context)
                                   : region.FormatBefore(NULL, &context);
            EXPECT_FALSE(bBefore);
            EXPECT_EQ(c.inside, Ops(context));
            BOOL bAfter = bCommit ? region.CommitAfter(NULL, &context)
                                  : region.FormatAfter(NULL, &context);
            // A commit applies the adjustment: the region is then done.
            EXPECT_EQ(bCommit, bAfter);
            EXPECT_EQ("40304:-5", Ops(context));
        }
    }
}

} // namespace
