// The graphics context of a pass: units, copies, listeners in priority
// order, the operations it owns.
#include "engine_test_support.h"

namespace {

// A listener whose priority is fixed at construction; the tag tells two listeners of equal
// priority apart when the list is read back.
class CPriorityListener : public CContextListener
{
public:
    CPriorityListener(const char* tag, int nPriority) : m_tag(tag), m_nPriority(nPriority) {}
    int GetPriority() override { return m_nPriority; }
    std::string m_tag;
    int m_nPriority;
};

// Casts every entry without a check, so the list may hold only CPriorityListener objects. The tags
// come out head first, separated by spaces.
std::string Order(const CListContextListener& list)
{
    std::vector<std::string> tags;
    POSITION pos = list.GetHeadPosition();
    while (pos != NULL)
        tags.push_back(((CPriorityListener*)list.GetNext(pos))->m_tag);
    return Joined(tags);
}

// Writes each operation as code:value from head to tail, so one string comparison checks codes,
// values and order together.
std::string Ops(const CGraphicsContext& context)
{
    std::vector<std::string> ops;
    POSITION pos = context.m_operations.GetHeadPosition();
    while (pos != NULL)
    {
        CGraphicsOp* pOp = context.m_operations.GetNext(pos);
        ops.push_back(std::to_string(pOp->m_nCode) + ":" + std::to_string(pOp->m_nValue));
    }
    return Joined(ops);
}

TEST(GraphicsContext, AFreshContextMapsAnInchToTheScreensDots)
{
    CGraphicsContext context;
    EXPECT_EQ(context.m_resolution, CSize(96, 96));   // the test prefix's screen
    // 1440 document units make an inch, so at 96 dots per inch 1440 * 96 / 1440 gives 96.
    EXPECT_EQ(context.ToDeviceX(1440), 96);
    EXPECT_EQ(context.ToDeviceY(1440), 96);
    EXPECT_EQ(context.m_zoom, CSize(100, 100));
    EXPECT_EQ(context.m_nDisplay, 1);
    EXPECT_EQ(context.m_xform.eM11, 1.0f);
    EXPECT_EQ(context.m_xform.eM12, 0.0f);
    EXPECT_FALSE(context.m_bCrop);
    EXPECT_FALSE(context.m_bClipOut);
}

TEST(GraphicsContext, ACopyHasItsOwnStateButNoOriginOrListeners)
{
    CGraphicsContext source;
    source.m_ptOrigin = CPoint(500, 700);
    source.m_zoom = CSize(200, 150);
    source.m_nOrientation = 5;
    source.m_bClipOut = TRUE;
    source.m_rgnClipOut.SetRectRgn(10, 10, 20, 20);
    source.PushOp(GOP_BRIGHTNESS, 10);
    source.PushOp(GOP_CONTRAST, -5);
    CPriorityListener listener("a", 0);
    source.AddListener(&listener);
    CGraphicsContext* pCopy = new CGraphicsContext(source);
    EXPECT_EQ(pCopy->m_ptOrigin, CPoint(0, 0));
    EXPECT_EQ(pCopy->m_zoom, CSize(200, 150));
    EXPECT_EQ(pCopy->m_nOrientation, 5);
    EXPECT_TRUE(pCopy->m_listeners.IsEmpty());
    EXPECT_EQ(Ops(*pCopy), "40300:10 40304:-5");
    EXPECT_TRUE(pCopy->m_rgnClipOut.PtInRegion(15, 15));
    // Equal text could also come from shared pointers; different head addresses show that the copy
    // allocated its own operations.
    EXPECT_NE(pCopy->m_operations.GetHead(), source.m_operations.GetHead());
    // Deleting the copy first shows that its destructor leaves the source's operations and clip
    // region intact.
    delete pCopy;
    EXPECT_EQ(Ops(source), "40300:10 40304:-5");
    EXPECT_TRUE(source.m_rgnClipOut.PtInRegion(15, 15));
}

TEST(GraphicsContext, AssignmentReplacesTheOperationsInsteadOfAddingToThem)
{
    CGraphicsContext source, target;
    source.PushOp(GOP_COLOR, 0x808080);
    target.PushOp(GOP_BRIGHTNESS, 1);
    target = source;
    // Assigning twice would show up as a repeated entry if operations were appended. One entry is
    // expected, 0x808080 in decimal, and the target's earlier brightness is gone.
    target = source;
    EXPECT_EQ(Ops(target), "40340:8421504");
    target.PopOp();
    EXPECT_EQ(Ops(target), "");
    target.PopOp();   // nothing left: nothing happens
}

TEST(GraphicsContext, ListenersStayInAscendingPriorityNewAfterEqual)
{
    CGraphicsContext context;
    CPriorityListener first("2a", 2), low("1", 1), last("2b", 2), high("9", 9);
    // Added as 2a, 1, 2b, 9: 1 goes ahead of 2a, 2b lands behind its equal 2a, and 9 ends the
    // list.
    for (CPriorityListener* p : {&first, &low, &last, &high})
        context.AddListener(p);
    EXPECT_EQ(Order(context.m_listeners), "1 2a 2b 9");
    CPriorityListener stranger("x", 0);
    // Removing a listener that was never added must leave the list as it was.
    context.RemoveListener(&stranger);
    EXPECT_EQ(Order(context.m_listeners), "1 2a 2b 9");
    context.RemoveListener(&first);
    EXPECT_EQ(Order(context.m_listeners), "1 2b 9");
}

} // namespace
