// The document tree: the phase protocol of every phase, commit, format and
// dirty marking, navigation, paths, hit tests, split and join.
#include "engine_test_support.h"

#include <algorithm>

namespace {

// A node that records its own work in the hook log.
class CLoggingNode : public CIDEGINode
{
    // This macro lets the run-time class create a node with no arguments, so it depends on the
    // default constructor below. CFixedNode has neither creation macro nor factory, which is the
    // case the failing split relies on.
    DECLARE_DYNCREATE(CLoggingNode)
public:
    CLoggingNode() {}
    explicit CLoggingNode(const char* name) : CIDEGINode(name, NULL) {}
    // Records the call first and then hands on to the base class, so the real layout still
    // happens. PaintNode, SplitNode and JoinNode follow the same pattern, whereas CBCopyNode,
    // EventNode and CommitNode stop at the log entry and do no base work.
    int FormatNode(CGraphicsContext* c, int f) override { Log("FormatNode"); return CIDEGINode::FormatNode(c, f); }
    void PaintNode(CRect& a, CRect& u, CDC* d, CGraphicsContext* c) override { Log("PaintNode"); CIDEGINode::PaintNode(a, u, d, c); }
    void CBCopyNode(CRect&, CRect&, CString&, CMetaFileDC&, CDC*, CGraphicsContext*, CContextListener*) override { Log("CBCopyNode"); }
    // The answer comes from a field, so a test can decide whether the node itself handles the
    // event and can tell that result apart from a claim by a hook.
    BOOL EventNode(CCodexEvent*) override { Log("EventNode"); return m_bEventResult; }
    int SplitNode(UINT a, int r, CIDEG* n) override { Log("SplitNode"); return CIDEGINode::SplitNode(a, r, n); }
    int JoinNode(CIDEG* o, int f) override { Log("JoinNode"); return CIDEGINode::JoinNode(o, f); }
    int CommitNode(CGraphicsContext*) override { Log("CommitNode"); return m_nCommitResult; }
    // Deletion is logged too, so a node deleted inside the measured call appears in the log as,
    // for example, "M.~". The element name can still be read here because the base part is
    // destroyed after this body.
    ~CLoggingNode() override { Log("~"); }

    BOOL m_bEventResult = FALSE;
    int m_nCommitResult = 0;

private:
    // Nodes and recorders append to one shared log, which is what lets a test compare the order of
    // calls across different objects. An entry is the element name, a dot and the method, as in
    // "N.FormatNode".
    void Log(const char* what) { HookLog().push_back(std::string(GetElementName()) + "." + what); }
};
IMPLEMENT_DYNCREATE(CLoggingNode, CIDEGINode)

// A node class that cannot be created by its run-time class.
class CFixedNode : public CIDEGINode
{
    // With DECLARE_DYNAMIC the class supports type checks but has no working CreateObject, unlike
    // CLoggingNode.
    DECLARE_DYNAMIC(CFixedNode)
public:
    CFixedNode() : CIDEGINode("FIXED", NULL) {}
};
IMPLEMENT_DYNAMIC(CFixedNode, CIDEGINode)

struct PhaseCase
{
    // Selects the call to make in the phase test and also appears in its trace text; a name that
    // matches no branch there would run nothing.
    const char* phase;
    const char* before;
    const char* after;
    // The complete log entry of the node's own work, with the name "N" included, since Expand
    // inserts it unchanged.
    const char* own;
};

// Copying to the clipboard has no hooks of its own: the CBCopy row expects the paint hooks around
// a different piece of node work.
const PhaseCase s_phases[] = {
    {"Format", "FormatBefore", "FormatAfter", "N.FormatNode"},
    {"Paint", "PaintBefore", "PaintAfter", "N.PaintNode"},
    {"CBCopy", "PaintBefore", "PaintAfter", "N.CBCopyNode"},
    {"Event", "EventBefore", "EventAfter", "N.EventNode"},
    {"Split", "SplitBefore", "SplitAfter", "N.SplitNode"},
    {"Join", "JoinBefore", "JoinAfter", "N.JoinNode"},
};

// Where a claim is made: which recorder claims its before-hook (or, for
// "after:X", its after-hook), and the walk that results.
struct ClaimCase
{
    // An empty string names nobody, because no recorder has an empty tag, so that row gives the
    // full walk.
    const char* claimer;
    const char* expected;   // B: before-hook, A: after-hook, OWN: own work
};

// A claim in a before-hook stops the way in, and the way back starts with the claimer's own
// after-hook: for O2 neither an active nor the node runs, yet O2.A and O1.A do. A claim in an
// after-hook ends the way back within its own list only: after:A2 drops A1.A but both observers
// still follow, and after:O2 drops O1.A.
const ClaimCase s_claims[] = {
    {"", "O1.B O2.B A1.B A2.B OWN A2.A A1.A O2.A O1.A"},
    {"O1", "O1.B O1.A"},
    {"O2", "O1.B O2.B O2.A O1.A"},
    {"A1", "O1.B O2.B A1.B A1.A O2.A O1.A"},
    {"A2", "O1.B O2.B A1.B A2.B A2.A A1.A O2.A O1.A"},
    {"after:A2", "O1.B O2.B A1.B A2.B OWN A2.A O2.A O1.A"},
    {"after:O2", "O1.B O2.B A1.B A2.B OWN A2.A A1.A O2.A"},
};

// Turns the short notation into the text that Joined gives for a log. For the Paint row, "O1.B OWN
// O1.A" becomes "O1.PaintBefore N.PaintNode O1.PaintAfter".
std::string Expand(const char* pattern, const PhaseCase& phase)
{
    std::string out, word;
    std::string text = std::string(pattern) + " ";
    // A word is emitted when a space is met, so the space appended to the text above is what
    // brings out the last word.
    for (char c : text)
    {
        if (c != ' ')
        {
            word += c;
            continue;
        }
        if (word == "OWN")
            out += std::string(out.empty() ? "" : " ") + phase.own;
        else if (!word.empty())
        {
            // Cuts off the two characters of ".B" or ".A": "A2.B" leaves the tag "A2", and the
            // final letter then picks the hook name.
            std::string tag = word.substr(0, word.size() - 2);
            const char* hook = word.back() == 'B' ? phase.before : phase.after;
            out += std::string(out.empty() ? "" : " ") + tag + "." + hook;
        }
        word.clear();
    }
    return out;
}

TEST(PhaseProtocol, ObserversThenActivesThenOwnWorkThenBackInReverse)
{
    // Runs each of the six phases against each of the seven claims, 42 walks in all, with fresh
    // nodes and recorders each time so that no claim or list entry carries over.
    for (const PhaseCase& phase : s_phases)
    {
        for (const ClaimCase& claim : s_claims)
        {
            SCOPED_TRACE(std::string(phase.phase) + " claimed by '" + claim.claimer + "'");
            CLoggingNode* pNode = new CLoggingNode("N");
            CLoggingNode* pOther = new CLoggingNode("M");
            // Both nodes get a common parent because the join needs a second node to take in, and
            // because the parent's child list later tells whether that node still exists.
            CIDEGINode parent("P", NULL);
            parent.AddChild(pNode);
            parent.AddChild(pOther);
            CRecorder o1("O1"), o2("O2"), a1("A1"), a2("A2");
            // The join walks the observers of the node it takes in.
            CIDEG* pObserved = strcmp(phase.phase, "Join") == 0 ? (CIDEG*)pOther : (CIDEG*)pNode;
            pObserved->AddObserver(&o1);
            pObserved->AddObserver(&o2);
            // Both actives are built alike and so have equal priority; TRUE puts a later one
            // behind its equals, giving the walk A1 then A2.
            pNode->InsertActive(&a1, TRUE);
            pNode->InsertActive(&a2, TRUE);
            std::string claimer = claim.claimer;
            // Comparing six characters from position 0 is valid for shorter strings as well: ""
            // and "O1" simply differ from "after:", and substr(6) is reached only when the prefix
            // is there.
            bool bAfter = claimer.compare(0, 6, "after:") == 0;
            std::string who = bAfter ? claimer.substr(6) : claimer;
            for (CRecorder* r : {&o1, &o2, &a1, &a2})
                if (r->m_tag == who)
                    r->ClaimAt(bAfter ? phase.after : phase.before);

            CGraphicsContext context;
            CDC dc;
            // A memory device context made from NULL matches the screen, so painting needs no
            // window.
            dc.CreateCompatibleDC(NULL);
            CRect area(0, 0, 100, 100);
            CString text;
            CMetaFileDC meta;
            MSG msg = {};
            msg.message = WM_KEYDOWN;
            CCodexEvent event(&msg);
            CLoggingNode* pNew = new CLoggingNode("NEW");
            // Clears what the setup logged, and also the entries that stack recorders of an
            // earlier round wrote when they were destroyed after that round's last clear. It has
            // to stay directly before the measured call.
            HookLog().clear();
            std::string name = phase.phase;
            if (name == "Format")
                pNode->Format(&context, TRUE);
            else if (name == "Paint")
                pNode->Paint(area, area, &dc, &context);
            else if (name == "CBCopy")
                pNode->CBCopy(area, area, text, meta, &dc, &context, NULL);
            else if (name == "Event")
                pNode->Event(&event);
            else if (name == "Split")
                pNode->Split(100, 1, pNew);
            else if (name == "Join")
                pNode->Join(pOther, 0);
            // Works on a copy, so that removing the deletion entry of M leaves the shared log
            // alone. In rows where the join is claimed, M survives and there is nothing to remove.
            std::vector<std::string> log = HookLog();
            // The join deletes the node it took in; nothing else is logged.
            log.erase(std::remove(log.begin(), log.end(), "M.~"), log.end());
            EXPECT_EQ(Joined(log), Expand(claim.expected, phase));
            // The split does not give the new node a parent here, so the test deletes it in every
            // phase, including those that never used it.
            delete pNew;
            HookLog().clear();
            // The node may be joined away; the recorders outlive everything.
            if (parent.GetChildIndex(pOther) >= 0)
                delete pOther;
            delete pNode;
            HookLog().clear();
        }
    }
}

TEST(PhaseProtocol, PaintExtensionsWrapTheNodesOwnPainting)
{
    // Extensions nest like the hooks: E1 is entered first and left last. A claim in PaintBeforeEx
    // skips the later extensions and the node's painting, while those already entered, the claimer
    // included, still get PaintAfterEx.
    struct { const char* claimer; const char* expected; } cases[] = {
        {"", "E1.PaintBeforeEx E2.PaintBeforeEx N.PaintNode E2.PaintAfterEx E1.PaintAfterEx"},
        {"E1", "E1.PaintBeforeEx E1.PaintAfterEx"},
        {"E2", "E1.PaintBeforeEx E2.PaintBeforeEx E2.PaintAfterEx E1.PaintAfterEx"},
    };
    for (auto& c : cases)
    {
        SCOPED_TRACE(c.claimer);
        CLoggingNode node("N");
        CRecorder e1("E1"), e2("E2");
        if (std::string(c.claimer) == "E1")
            e1.ClaimAt("PaintBeforeEx");
        if (std::string(c.claimer) == "E2")
            e2.ClaimAt("PaintBeforeEx");
        CGraphicsContext context;
        // Extensions hang on the graphics context and not on the node, and the order of this list
        // is the order in which they are entered.
        context.m_paintExtensions.AddTail(&e1);
        context.m_paintExtensions.AddTail(&e2);
        CDC dc;
        dc.CreateCompatibleDC(NULL);
        CRect area(0, 0, 10, 10);
        HookLog().clear();
        node.Paint(area, area, &dc, &context);
        EXPECT_EQ(Joined(HookLog()), c.expected);
        HookLog().clear();
    }
}

TEST(PhaseProtocol, EventIsHandledWhenClaimedOrWhenTheNodeHandlesIt)
{
    MSG msg = {};
    msg.message = WM_KEYDOWN;
    CCodexEvent event(&msg);
    CLoggingNode node("N");
    // With no behaviour attached, the result of Event is the node's own answer, first FALSE and
    // then TRUE.
    EXPECT_FALSE(node.Event(&event));
    node.m_bEventResult = TRUE;
    EXPECT_TRUE(node.Event(&event));
    // Set back to FALSE so that the last TRUE below can come from the recorder's claim alone.
    node.m_bEventResult = FALSE;
    CRecorder r("R");
    r.ClaimAt("EventBefore");
    node.InsertActive(&r, TRUE);
    EXPECT_TRUE(node.Event(&event));
    HookLog().clear();
}

// ---------------------------------------------------------------------------
// Commit

TEST(Commit, EveryHookRunsAndClaimersAreDeletedWithoutTheirAfterHook)
{
    CIDEGINode parent("P", NULL);
    CLoggingNode* pNode = new CLoggingNode("N");
    parent.AddChild(pNode);
    // The two claimers must be on the heap, since the commit deletes them. Neither pO1 nor pA2 may
    // be used after the call.
    CRecorder* pO1 = (new CRecorder("O1"))->ClaimAt("CommitBefore");
    CRecorder* pO2 = new CRecorder("O2");
    CRecorder* pA1 = new CRecorder("A1");
    CRecorder* pA2 = (new CRecorder("A2"))->ClaimAt("CommitAfter");
    pNode->AddObserver(pO1);
    pNode->AddObserver(pO2);
    pNode->InsertActive(pA1, TRUE);
    pNode->InsertActive(pA2, TRUE);
    CGraphicsContext context;
    HookLog().clear();
    EXPECT_EQ(pNode->Commit(&context), 0);
    // Unlike in the other phases, a claim does not shorten the walk: O1 is deleted at once and O2,
    // A1, A2 and the node still run. O1 therefore has no CommitAfter, while A2, which claims on
    // the way back, is deleted right after that hook and A1 and O2 follow.
    EXPECT_EQ(Joined(HookLog()),
              "O1.CommitBefore O1.~ O2.CommitBefore A1.CommitBefore A2.CommitBefore "
              "N.CommitNode A2.CommitAfter A2.~ A1.CommitAfter O2.CommitAfter");
    EXPECT_EQ(pNode->GetObservers().GetCount(), 1);
    EXPECT_EQ(pNode->GetActive().GetCount(), 1);
    // The flag has to be set when the commit is over, so that the next format without force does
    // not pass over the node.
    EXPECT_TRUE(pNode->GetReformatFlag());
    // Only the two recorders that claimed nothing are left for the test to delete; deleting the
    // others here would be a second deletion.
    delete pO2;
    delete pA1;
    HookLog().clear();
}

TEST(Commit, ABehaviourListedAtTwoNodesIsGoneFromBothOnceDeleted)
{
    TestTree tree;
    CRecorder* pShared = (new CRecorder("S"))->ClaimAt("CommitBefore");
    // One behaviour is referred to in three ways: as an active of the first word, and as observer
    // and owner of the second. Its deletion during the walk over the line must clear the two
    // references held by the word not yet visited.
    tree.pWords[0]->InsertActive(pShared, TRUE);
    tree.pWords[1]->AddObserver(pShared);
    tree.pWords[1]->SetOwner(pShared);
    CGraphicsContext context;
    HookLog().clear();
    tree.pLine1->Commit(&context);
    // Deleted at the first word; the second neither calls it nor holds it.
    EXPECT_EQ(Joined(HookLog()), "S.CommitBefore S.~");
    EXPECT_EQ(tree.pWords[1]->GetObservers().GetCount(), 0);
    EXPECT_EQ(tree.pWords[1]->GetOwner(), nullptr);
    HookLog().clear();
}

TEST(Commit, CroppedAwayLeavesGoAndEmptiedParentsWithThem)
{
    TestTree tree;
    CGraphicsContext context;
    context.m_bCrop = TRUE;
    context.m_rectCrop.SetRect(0, 0, 12240, 2000);   // keeps line 1 only
    tree.pPage1->Commit(&context);
    EXPECT_EQ(tree.pDiv->CountChildren(), 1);
    EXPECT_EQ(tree.pDiv->GetChild(0), tree.pLine1);
    EXPECT_EQ(tree.pLine1->CountChildren(), 2);
    EXPECT_EQ(tree.pWords[0]->GetDocumentRect(), CRect(1440, 1440, 2880, 1800));
    // The root deletes none of its children, even an emptied page.
    context.m_rectCrop.SetRect(0, 0, 0, 0);
    // Set again so that the second commit crops whatever the first one left in the flag. The empty
    // rectangle keeps no leaf.
    context.m_bCrop = TRUE;
    tree.pRoot->Commit(&context);
    EXPECT_EQ(tree.pRoot->GetPage(1), tree.pPage1);
    // The DIV emptied by the crop is gone from its page, so pDiv, pLine1 and the words are no
    // longer valid pointers.
    EXPECT_EQ(tree.pPage1->CountChildren(), 0);
}

// ---------------------------------------------------------------------------
// Format and dirty marking

TEST(Format, CleanNodesAreSkippedUnlessForced)
{
    CLoggingNode node("N");
    CRecorder r("R");
    node.InsertActive(&r, TRUE);
    CGraphicsContext context;
    // Brings the new node to a clean state; without this call the next format would have work to
    // do and the empty log below could not be expected.
    node.Format(&context, FALSE);
    HookLog().clear();
    EXPECT_EQ(node.Format(&context, FALSE), 0);
    // The skip comes before the hooks: a clean node does not even ask its behaviours.
    EXPECT_TRUE(HookLog().empty());
    node.Format(&context, TRUE);
    EXPECT_EQ(Joined(HookLog()), "R.FormatBefore N.FormatNode R.FormatAfter");
    HookLog().clear();
}

TEST(Format, AClaimSkipsTheLayoutButClearsTheDirtyBit)
{
    CIDEGLeaf leaf("W", NULL);
    leaf.SetDocumentRect(CRect(1440, 1440, 2880, 2880));
    CRecorder r("R");
    r.ClaimAt("FormatBefore");
    leaf.InsertActive(&r, TRUE);
    CGraphicsContext context;
    context.m_resolution = CSize(96, 96);
    leaf.Format(&context, FALSE);
    // Had the layout run, the box would be the point 96,96, since 1440 * 96 / 1440 is 96 and a
    // leaf collapses to its corner. All zeros shows that the claim came first.
    EXPECT_EQ(leaf.GetBoundingBox(), CRect(0, 0, 0, 0));
    // A claimed leaf counts as formatted, so it is not offered again at each later format.
    EXPECT_FALSE(leaf.GetReformatFlag());
    HookLog().clear();
}

TEST(Format, AClaimAboveDirtyChildrenLeavesThemReachable)
{
    TestTree tree;
    tree.Format();
    CRecorder r("R");
    r.ClaimAt("FormatBefore");
    tree.pLine1->InsertActive(&r, TRUE);
    tree.pWords[0]->SetDocumentRect(CRect(1440, 1440, 4320, 1800));
    // Marks the word and its ancestors up to the root; changing the rectangle alone would not make
    // a format without force visit it.
    tree.pWords[0]->MarkDirty();
    tree.Format(FALSE);   // the line's behaviour claims: the word waits
    EXPECT_TRUE(tree.pWords[0]->GetReformatFlag());
    // The way down from the root must stay marked while a dirty word waits below a claim. If the
    // claim cleared the flags above the word, the later format would skip the page and never reach
    // it.
    EXPECT_TRUE(tree.pRoot->GetReformatFlag());
    tree.pLine1->RemoveActive(&r);
    tree.Format(FALSE);
    // The new rectangle is 4320 - 1440 = 2880 units wide, and at 15 units to a pixel that is 192.
    EXPECT_EQ(tree.pWords[0]->GetBoundingBox().Width(), 192);
    HookLog().clear();
}

TEST(Format, DeviceRectanglesFollowZoomTransformAndOrigin)
{
    // At resolution 96 and zoom 100, 15 document units make one pixel. Zoom 200 doubles this, so
    // 1440 gives 192 and 15 gives 2; at zoom 50, 15 units are half a pixel and round up to 1. In
    // the quarter turn x becomes -y and y becomes x: 192 by 96 pixels turn into x from -96 to 0
    // and y from 0 to 192.
    struct { int zoom; float m11, m12, m21, m22; CRect doc; CRect device; } cases[] = {
        {100, 1, 0, 0, 1, CRect(1440, 1440, 2880, 2880), CRect(96, 96, 192, 192)},
        {200, 1, 0, 0, 1, CRect(1440, 0, 2880, 15), CRect(192, 0, 384, 2)},
        {50, 1, 0, 0, 1, CRect(0, 0, 15, 15), CRect(0, 0, 1, 1)},
        // A quarter turn: the rectangle comes back normalised, negative.
        {100, 0, 1, -1, 0, CRect(0, 0, 2880, 1440), CRect(-96, 0, 0, 192)},
    };
    for (auto& c : cases)
    {
        CIDEGLeaf leaf("W", NULL);
        leaf.SetDocumentRect(c.doc);
        CGraphicsContext context;
        context.m_resolution = CSize(96, 96);
        context.m_zoom = CSize(c.zoom, c.zoom);
        context.m_xform.eM11 = c.m11;
        context.m_xform.eM12 = c.m12;
        context.m_xform.eM21 = c.m21;
        context.m_xform.eM22 = c.m22;
        leaf.Format(&context, TRUE);
        // The leaf base collapses its box to the corner; the layout before
        // that is what the inner node keeps.
        CIDEGINode inner("N", NULL);
        inner.SetDocumentRect(c.doc);
        inner.Format(&context, TRUE);
        EXPECT_EQ(inner.GetBoundingBox(), c.device) << c.zoom;
        // The corner is taken after the transform: for the quarter turn the leaf's box is the
        // point -96,0.
        EXPECT_EQ(leaf.GetBoundingBox(), CRect(c.device.TopLeft(), c.device.TopLeft()));
    }
}

TEST(Format, ClipOutAndCropMarkTheNodeClipped)
{
    // Cut and box are in document units, the result in pixels. Clipping out everything left of
    // 2160 moves the left edge to 2160 / 15 = 144, and cropping at 2160 moves the right edge
    // there. A hole inside the node leaves its outer bounds whole, so it does not count as
    // clipped. A node wholly outside the crop gets an empty box and is marked clipped.
    struct { BOOL clip; CRect cut; BOOL crop; CRect box; BOOL clipped; CRect device; } cases[] = {
        {FALSE, CRect(), FALSE, CRect(), FALSE, CRect(96, 96, 192, 192)},
        {TRUE, CRect(0, 0, 2160, 4000), FALSE, CRect(), TRUE, CRect(144, 96, 192, 192)},
        {TRUE, CRect(1600, 1600, 1700, 1700), FALSE, CRect(), FALSE, CRect(96, 96, 192, 192)},
        {FALSE, CRect(), TRUE, CRect(0, 0, 10000, 10000), FALSE, CRect(96, 96, 192, 192)},
        {FALSE, CRect(), TRUE, CRect(0, 0, 2160, 10000), TRUE, CRect(96, 96, 144, 192)},
        {FALSE, CRect(), TRUE, CRect(5000, 5000, 6000, 6000), TRUE, CRect(0, 0, 0, 0)},
    };
    for (auto& c : cases)
    {
        CIDEGINode node("N", NULL);
        node.SetDocumentRect(CRect(1440, 1440, 2880, 2880));
        CGraphicsContext context;
        context.m_resolution = CSize(96, 96);
        context.m_bClipOut = c.clip;
        context.m_rgnClipOut.SetRectRgn(&c.cut);
        context.m_bCrop = c.crop;
        context.m_rectCrop = c.box;
        node.Format(&context, TRUE);
        EXPECT_EQ(node.IsClipped(), c.clipped) << c.cut.left << "," << c.box.right;
        EXPECT_EQ(node.GetBoundingBox(), c.device);
    }
}

TEST(DirtyMarking, MarkDirtyStopsAtTheFirstDirtyAncestor)
{
    TestTree tree;
    tree.Format();
    // Sets this one flag without touching the ancestors, a state MarkDirty would not produce. It
    // makes visible where the upward walk ends: the line is marked, the DIV is found dirty, and
    // the page stays clean.
    tree.pDiv->SetReformatFlag(TRUE);   // dirty, its page not
    tree.pWords[0]->MarkDirty();
    EXPECT_TRUE(tree.pLine1->GetReformatFlag());
    EXPECT_FALSE(tree.pPage1->GetReformatFlag());
}

TEST(DirtyMarking, ARangeIsReachedByANonForcedFormatFromTheRoot)
{
    TestTree tree;
    tree.Format();
    // Moves every word by 144 units, or 9.6 pixels, but marks none of them, so only the marked
    // range can show the shift.
    for (CIDEGLeafTextNLM* pWord : tree.pWords)
        pWord->SetDocumentRect(pWord->GetDocumentRect() + CPoint(144, 0));
    tree.pWords[1]->MarkDirtyTo(tree.pWords[2]);
    EXPECT_TRUE(tree.pRoot->GetReformatFlag());
    tree.Format(FALSE);
    // beta and gamma moved with their new rectangles; alpha and delta were
    // outside the range and kept theirs.
    EXPECT_EQ(tree.pWords[1]->GetBoundingBox().left, 250);
    EXPECT_EQ(tree.pWords[2]->GetBoundingBox().left, 106);
    EXPECT_EQ(tree.pWords[0]->GetBoundingBox().left, 96);
    EXPECT_EQ(tree.pWords[3]->GetBoundingBox().left, 240);
}

// ---------------------------------------------------------------------------
// Behaviour lists

TEST(ActiveList, InsertActiveKeepsDescendingPriority)
{
    // The flag matters only among equal priorities: TRUE puts the new behaviour behind its equals,
    // FALSE in front of them. p5 stays at the head in both cases.
    struct { BOOL after; const char* order; } cases[] = {
        {TRUE, "p5 p3a p3b"},
        {FALSE, "p5 p3b p3a"},
    };
    for (auto& c : cases)
    {
        CIDEGINode node("N", NULL);
        CRecorder p5("p5", 5), p3a("p3a", 3), p3b("p3b", 3);
        node.InsertActive(&p5, c.after);
        node.InsertActive(&p3a, c.after);
        node.InsertActive(&p3b, c.after);
        std::vector<std::string> order;
        POSITION pos = node.GetActive().GetHeadPosition();
        while (pos != NULL)
            order.push_back(((CRecorder*)node.GetActive().GetNext(pos))->m_tag);
        EXPECT_EQ(Joined(order), c.order);
        // Inserted again, p3a goes to the other end of its run.
        node.InsertActive(&p3a, c.after);
        order.clear();
        pos = node.GetActive().GetHeadPosition();
        while (pos != NULL)
            order.push_back(((CRecorder*)node.GetActive().GetNext(pos))->m_tag);
        EXPECT_EQ(Joined(order), c.after ? "p5 p3b p3a" : "p5 p3a p3b");
        EXPECT_EQ(node.GetActive().GetCount(), 3);
    }
    HookLog().clear();
}

// ---------------------------------------------------------------------------
// Navigation, paths, hit tests

TEST(Navigation, NextAndPrevPassOverSubtreesWithoutLeaves)
{
    TestTree tree;
    CIDEGINode* pEmpty = new CIDEGINode("DIV", NULL);
    // One childless DIV goes before the filled one and another after it, so that searches in both
    // directions have to cross a subtree without leaves.
    tree.pPage1->InsertChild(pEmpty, tree.pDiv, TRUE);
    CIDEGINode* pEmpty2 = new CIDEGINode("DIV", NULL);
    tree.pPage1->AddChild(pEmpty2);
    EXPECT_EQ(tree.pWords[1]->Next(), tree.pWords[2]);
    // The step goes from the last word of page 1 to the word on the next page, past the empty DIV
    // at the end of the first.
    EXPECT_EQ(tree.pWords[3]->Next(), tree.pWords[4]);
    EXPECT_EQ(tree.pWords[4]->Prev(), tree.pWords[3]);
    EXPECT_EQ(tree.pWords[4]->Next(), nullptr);
    EXPECT_EQ(tree.pWords[0]->Prev(), nullptr);
    EXPECT_EQ(tree.pPage1->First(), tree.pWords[0]);
    EXPECT_EQ(tree.pPage1->Last(), tree.pWords[3]);
    // The number limits how far up the search may climb. From beta, 2 reaches the DIV and so the
    // next line; 1 stops at beta's own line, where no word follows.
    EXPECT_EQ(tree.pWords[1]->Next(2), tree.pWords[2]);   // same depth, same DIV
    EXPECT_EQ(tree.pWords[1]->Next(1), nullptr);          // not past its line
    EXPECT_EQ(tree.pLine1->Next(0), tree.pLine2);
    EXPECT_EQ(tree.pDiv->First(2), tree.pWords[0]);
    // With a depth given, First goes down through first children and does not try the next sibling
    // when one of them is empty. Without a depth, the search above does find alpha.
    EXPECT_EQ(tree.pPage1->First(3), nullptr);   // its first child is the empty DIV
}

TEST(Navigation, CommonAncestorAndDocumentOrder)
{
    TestTree tree;
    EXPECT_EQ(tree.pWords[0]->CommonAncestor(tree.pWords[3]), tree.pDiv);
    EXPECT_EQ(tree.pWords[0]->CommonAncestor(tree.pWords[0]), tree.pWords[0]);
    EXPECT_LT(tree.pWords[1]->Compare(tree.pWords[2]), 0);
    EXPECT_GT(tree.pWords[4]->Compare(tree.pWords[0]), 0);
    // A result of 0 does not mean the same node: it is also the answer for a node and its
    // descendant and, below, for nodes in separate trees.
    EXPECT_EQ(tree.pDiv->Compare(tree.pWords[2]), 0);
    CIDEGLeaf stray("X", NULL);
    EXPECT_EQ(stray.CommonAncestor(tree.pWords[0]), nullptr);
    EXPECT_EQ(stray.Compare(tree.pWords[0]), 0);
}

TEST(Paths, PathsRoundTripAndBadPathsFindNothing)
{
    TestTree tree;
    CIDEGINode* pDiv2 = TestTree::Inner(tree.pPage1, "DIV", CRect());
    CIDEGLeafTextNLM* pWord = TestTree::Word(pDiv2, "w", CRect());
    CString path;
    pWord->GetXPath(path);
    // Indexes start at 0, so the DIV added after the first one is DIV[1].
    EXPECT_STREQ(path, "/NETLEAF/PAGE[0]/DIV[1]/WORD[0]");
    EXPECT_EQ(tree.pPage1->FindFromXPath(path), pWord);
    path.Empty();
    tree.pWords[3]->GetXPath(path);
    EXPECT_STREQ(path, "/NETLEAF/PAGE[0]/DIV[0]/LINE[1]/WORD[1]");
    // The path is resolved by the page although it begins above it: its leading part has to name
    // this very page, which is why PAGE[1] finds nothing below.
    EXPECT_EQ(tree.pPage1->FindFromXPath(path), tree.pWords[3]);
    // A missing index means the first match, so DIV equals DIV[0]. An index past the end, an
    // unclosed or non-numeric one, a different letter case, a missing leading slash and text after
    // the bracket all give null. The very long number must not wrap round to a valid index.
    struct { const char* path; CIDEG* expected; } cases[] = {
        {"/NETLEAF/PAGE[0]", tree.pPage1},
        {"/NETLEAF/PAGE[0]/DIV", tree.pDiv},
        {"/NETLEAF/PAGE[0]/DIV[2]", nullptr},
        {"/NETLEAF/PAGE[0]/DIV[1", nullptr},
        {"/NETLEAF/PAGE[0]/DIV[x]", nullptr},
        {"/NETLEAF/PAGE[0]/div[0]", nullptr},
        {"/NETLEAF/PAGE[1]/DIV[0]", nullptr},
        {"NETLEAF/PAGE[0]", nullptr},
        {"/NETLEAF/PAGE[0]/DIV[0]x", nullptr},
        {"/NETLEAF/PAGE[0]/DIV[99999999999999]", nullptr},
    };
    for (auto& c : cases)
        EXPECT_EQ(tree.pPage1->FindFromXPath(c.path), c.expected) << c.path;
    // The bare slash yields the node that was asked, here the DIV and not the root.
    EXPECT_EQ(tree.pDiv->FindFromXPath("/"), tree.pDiv);
}

TEST(HitTest, TheSmallestNodeUnderThePointWins)
{
    CIDEGINode node("N", NULL);
    // Boxes are set directly, so the test needs no layout pass.
    node.SetBoundingBox(CRect(0, 0, 100, 100));
    CIDEGLeaf* pBig = new CIDEGLeaf("BIG", NULL);
    pBig->SetBoundingBox(CRect(10, 10, 60, 60));
    CIDEGLeaf* pSmall = new CIDEGLeaf("SMALL", NULL);
    pSmall->SetBoundingBox(CRect(20, 20, 40, 40));
    CIDEGLeaf* pEmpty = new CIDEGLeaf("EMPTY", NULL);
    pEmpty->SetBoundingBox(CRect(30, 30, 30, 30));
    node.AddChild(pBig);
    node.AddChild(pSmall);
    node.AddChild(pEmpty);
    CPoint inBoth(30, 30), inBig(15, 15), gap(80, 80), edge(60, 60), outside(200, 5);
    // Both boxes contain the point; SMALL covers 400 square pixels against 2500 for BIG. An empty
    // box would win by area if it were not left out.
    EXPECT_EQ(node.FindNode(&inBoth, 0), pSmall);   // not the empty one at 30,30
    EXPECT_EQ(node.FindNode(&inBig, 0), pBig);
    // The point lies within the node but in no child, and the node does not return itself.
    EXPECT_EQ(node.FindNode(&gap, 0), nullptr);
    // CRect::PtInRect would leave out the right and bottom edges, so a plain call to it would miss
    // this point.
    EXPECT_EQ(node.FindNode(&edge, 0), pBig);        // edges included
    EXPECT_EQ(node.FindNode(&outside, 0), nullptr);
    CPoint beside(62, 62);
    // The second argument widens the test: 62 lies 2 beyond the edge at 60 and is just within
    // reach.
    EXPECT_EQ(node.FindNode(&beside, 2), pBig);
}

// ---------------------------------------------------------------------------
// Split and join

TEST(Split, ChildrenAreKeptMovedOrSplitAtTheLine)
{
    CIDEGINode* pNode = new CIDEGINode("DIV", NULL);
    pNode->SetDocumentRect(CRect(0, 0, 1000, 1000));
    CIDEGINode* pAbove = TestTree::Inner(pNode, "LINE", CRect(0, 0, 1000, 400));
    CIDEGINode* pAcross = TestTree::Inner(pNode, "LINE", CRect(0, 450, 1000, 550));
    CIDEGINode* pBelow = TestTree::Inner(pNode, "LINE", CRect(0, 600, 1000, 900));
    CIDEGINode* pNew = new CIDEGINode();
    // The copy brings the node's own data, such as the rectangle whose lower part it will keep,
    // but not the children: the new node holds just two after the split.
    pNew->Copy(*pNode);
    // The first half ends at 500 and the second starts one unit further down, at 501. The line
    // from 450 to 550 is therefore cut into 450 to 500 and 501 to 550.
    EXPECT_EQ(pNode->Split(500, 1, pNew), 0);
    EXPECT_EQ(pNode->GetDocumentRect(), CRect(0, 0, 1000, 500));
    EXPECT_EQ(pNew->GetDocumentRect(), CRect(0, 501, 1000, 1000));
    EXPECT_EQ(pNode->CountChildren(), 2);
    EXPECT_EQ(pNode->GetChild(0), pAbove);
    EXPECT_EQ(pNode->GetChild(1), pAcross);
    EXPECT_EQ(pAcross->GetDocumentRect().bottom, 500);
    // Stops the test if the count is wrong, since the lines after it call through both children.
    ASSERT_EQ(pNew->CountChildren(), 2);
    EXPECT_EQ(pNew->GetChild(0)->GetDocumentRect(), CRect(0, 501, 1000, 550));
    EXPECT_EQ(pNew->GetChild(1), pBelow);
    EXPECT_EQ(pBelow->GetParent(), pNew);
    delete pNode;
    delete pNew;
}

TEST(Split, AFailedSplitChangesNothing)
{
    CIDEGINode node("DIV", NULL);
    node.SetDocumentRect(CRect(0, 0, 1000, 1000));
    // This child comes first and would simply move. If the split moved children as it went along,
    // it would already be gone when the next child fails, so its unchanged parent shows that
    // nothing is altered until the split is known to succeed.
    CIDEGINode* pBelow = TestTree::Inner(&node, "LINE", CRect(0, 600, 1000, 900));
    // Lies across the line and would need a second node of its class for the lower half; as that
    // cannot be created, the split returns 1.
    CFixedNode* pAcross = new CFixedNode();
    pAcross->SetDocumentRect(CRect(0, 450, 1000, 550));
    node.AddChild(pAcross);
    CIDEGINode target("DIV", NULL);
    target.SetDocumentRect(CRect(0, 0, 1000, 1000));
    EXPECT_EQ(node.Split(500, 1, &target), 1);
    EXPECT_EQ(node.CountChildren(), 2);
    EXPECT_EQ(pBelow->GetParent(), &node);
    EXPECT_EQ(target.CountChildren(), 0);
    EXPECT_EQ(node.GetDocumentRect(), CRect(0, 0, 1000, 1000));
    EXPECT_EQ(pAcross->GetDocumentRect(), CRect(0, 450, 1000, 550));
    CIDEGLeaf leaf("X", NULL);
    EXPECT_EQ(node.Split(500, 1, &leaf), 1);   // not an inner node
    EXPECT_EQ(node.CountChildren(), 2);
}

TEST(Join, ChildrenComeToTheFrontOrTheBack)
{
    for (int nFlag : {0, 1})
    {
        CIDEGINode parent("P", NULL);
        CIDEGINode* pA = TestTree::Inner(&parent, "LINE", CRect(0, 0, 10, 10));
        CIDEGINode* pB = TestTree::Inner(&parent, "LINE", CRect(20, 0, 30, 10));
        CIDEG* pA1 = TestTree::Word(pA, "a", CRect());
        CIDEG* pB1 = TestTree::Word(pB, "b", CRect());
        // A successful join deletes pB, so only its former child may be used afterwards. Flag 0
        // appends the children taken in, and flag 1 puts them in front.
        EXPECT_EQ(pA->Join(pB, nFlag), 0);
        EXPECT_EQ(parent.CountChildren(), 1);
        // The result is the union of both rectangles, gap included: 0 to 10 and 20 to 30 give 0 to
        // 30.
        EXPECT_EQ(pA->GetDocumentRect(), CRect(0, 0, 30, 10));
        EXPECT_EQ(pA->GetChild(nFlag ? 0 : 1), pB1);
        EXPECT_EQ(pA->GetChild(nFlag ? 1 : 0), pA1);
        EXPECT_EQ(pB1->GetParent(), pA);
    }
}

TEST(Join, NodesOfAnotherClassItselfOrItsKinAreRefused)
{
    CIDEGINode parent("P", NULL);
    CIDEGINode* pA = TestTree::Inner(&parent, "LINE", CRect());
    CIDEGINode* pChild = TestTree::Inner(pA, "LINE", CRect());
    CIDEGLeaf* pLeaf = new CIDEGLeaf("W", NULL);
    parent.AddChild(pLeaf);
    EXPECT_EQ(pA->Join(pLeaf, 0), 1);
    EXPECT_EQ(pA->Join(pA, 0), 1);
    // Joining with a descendant or an ancestor would make a node take in a branch it is part of;
    // pChild joining pA would have to become its own child.
    EXPECT_EQ(pA->Join(pChild, 0), 1);
    EXPECT_EQ(pChild->Join(pA, 0), 1);
    EXPECT_EQ(parent.CountChildren(), 2);
    EXPECT_EQ(pA->CountChildren(), 1);
}

// ---------------------------------------------------------------------------
// Archive form

TEST(Archive, ATreeComesBackWithItsShape)
{
    CMemFile file;
    {
        // The source tree is destroyed at the end of this block, before loading, so the nodes read
        // back cannot lean on it.
        TestTree tree;
        tree.Format();
        CArchive ar(&file, CArchive::store);
        ar << (CObject*)tree.pDiv;
        // Closing flushes the archive's buffer into the file; only then is there complete data to
        // rewind to and read.
        ar.Close();
    }
    file.SeekToBegin();
    CArchive ar(&file, CArchive::load);
    CObject* pObject = NULL;
    ar >> pObject;
    // Has to stop the test on failure, because the plain cast below checks nothing.
    ASSERT_TRUE(pObject != NULL && pObject->IsKindOf(RUNTIME_CLASS(CIDEGINode)));
    CIDEGINode* pDiv = (CIDEGINode*)pObject;
    EXPECT_EQ(pDiv->GetElementName(), "DIV");
    ASSERT_EQ(pDiv->CountChildren(), 2);
    CIDEGINode* pLine = (CIDEGINode*)pDiv->GetChild(1);
    EXPECT_EQ(pLine->GetParent(), pDiv);
    CIDEGLeafText* pWord = (CIDEGLeafText*)pLine->GetChild(0);
    EXPECT_STREQ(pWord->GetText(), "gamma");
    EXPECT_EQ(pWord->GetDocumentRect(), CRect(1440, 2880, 2880, 3240));
    // No format runs after loading, so the 96 shows that the device box is stored along with the
    // document rectangle.
    EXPECT_EQ(pWord->GetBoundingBox().left, 96);
    // The loaded tree belongs to the caller, and deleting its top node takes the children with it.
    delete pDiv;
}

} // namespace
