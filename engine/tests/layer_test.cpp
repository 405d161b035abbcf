// Layers (owners of behaviours in priority order), managers and marks.
#include "engine_test_support.h"

namespace {

// Gives the tags from head to tail, so that a test can compare the whole order of a list as one
// string. An entry that isn't a CRecorder shows as "?".
std::string Tags(const CListBehavior& list)
{
    std::vector<std::string> tags;
    POSITION pos = list.GetHeadPosition();
    while (pos != NULL)
    {
        // GetNext returns the entry at pos and moves pos on, to NULL after the last one.
        CRecorder* p = dynamic_cast<CRecorder*>(list.GetNext(pos));
        tags.push_back(p != NULL ? p->m_tag : "?");
    }
    return Joined(tags);
}

// A behaviour that removes (and deletes) another one while the layer
// hands the build to it.
class CRemover : public CRecorder
{
public:
    // Takes the address of the test's pointer, so that the victim can be deleted through it and
    // the pointer cleared. Priority 1 puts the remover ahead of a victim with 0.
    CRemover(const char* tag, CBehavior** ppVictim) : CRecorder(tag, 1), m_ppVictim(ppVictim) {}
    void BuildBefore(CIDEGINode*) override
    {
        // Logged before the deletion, so that the log shows the victim's end falling inside this
        // call.
        HookLog().push_back(m_tag + ".BuildBefore");
        // The victim's destructor takes it out of the list that the layer is walking at this
        // moment.
        delete *m_ppVictim;
        *m_ppVictim = NULL;
    }
    void BuildAfter(CIDEGINode*) override { HookLog().push_back(m_tag + ".BuildAfter"); }
    CBehavior** m_ppVictim;
};

class CBuilder : public CRecorder
{
public:
    using CRecorder::CRecorder;
    void BuildBefore(CIDEGINode*) override { HookLog().push_back(m_tag + ".BuildBefore"); }
    void BuildAfter(CIDEGINode*) override { HookLog().push_back(m_tag + ".BuildAfter"); }
};

class CAccelManager : public CManager
{
public:
    // Supplies nEntries accelerators and counts in m_nAsked how often the table is asked for,
    // which shows whether GetAccel keeps its handle.
    explicit CAccelManager(int nEntries) : m_nEntries(nEntries) {}
    int m_nEntries;
    int m_nAsked = 0;

protected:
    int GetAcceleratorTable(ACCEL** ppOut) override
    {
        m_nAsked++;
        *ppOut = NULL;
        if (m_nEntries == 0)
            return 0;
        *ppOut = new ACCEL[m_nEntries];
        // Entry i is Ctrl with the letter 'A' + i and command 40000 + i, so two entries are Ctrl+A
        // and Ctrl+B. With FVIRTKEY the key is a virtual key code, which for letters equals the
        // capital's character code.
        for (int i = 0; i < m_nEntries; i++)
            (*ppOut)[i] = ACCEL{FVIRTKEY | FCONTROL, (WORD)('A' + i), (WORD)(40000 + i)};
        return m_nEntries;
    }
};

// p5a and p5b share priority 5; p5b comes later and so goes in front. The behaviours are allocated
// with new because the layer deletes those it still holds when it ends.
TEST(Layer, BehavioursGoInDescendingPriorityNewBeforeEqual)
{
    CLayer layer("BASE", NULL, 0xFF00FF, 0);
    CRecorder* p1 = new CRecorder("p1", 1);
    CRecorder* p5a = new CRecorder("p5a", 5);
    CRecorder* p5b = new CRecorder("p5b", 5);
    for (CRecorder* p : {p1, p5a, p5b})
    {
        p->Initialize(NULL, &layer);
        layer.AddBehavior(p);
    }
    layer.AddBehavior(p1);   // once only
    EXPECT_EQ(Tags(*layer.GetBehaviors()), "p5b p5a p1");
    CString name;
    EXPECT_TRUE(layer.GetAttr("NAME", name));
    EXPECT_STREQ(name, "BASE");
    // The layer was made with NULL as its second argument, which reads back as "inline".
    EXPECT_TRUE(layer.GetAttr("URL", name));
    EXPECT_STREQ(name, "inline");
    EXPECT_TRUE(layer.GetAttr("BEHAVIOR", name));
    EXPECT_STREQ(name, "CLayer");
}

TEST(Layer, DeletingALayerDeletesEachBehaviourOnce)
{
    CLayer* pLayer = new CLayer("PERSONAL", NULL, 0x00FF00, 0);
    for (const char* tag : {"a", "b", "c"})
    {
        CRecorder* p = new CRecorder(tag);
        p->Initialize(NULL, pLayer);
        pLayer->AddBehavior(p);
    }
    // One taken out by its own destructor first.
    delete pLayer->GetBehaviors()->GetHead();
    // Clears the entry of the behaviour just deleted, so that only what the layer itself deletes
    // is counted.
    HookLog().clear();
    delete pLayer;
    // Equal priorities put the newest first, so the list was c, b, a. The head, c, left with its
    // own destructor; the layer deletes the other two from the head on, and a second c here would
    // mean a double deletion.
    EXPECT_EQ(Joined(HookLog()), "b.~ a.~");
    HookLog().clear();
}

TEST(Layer, TheBuildWalksSurviveBehavioursDeletedOnTheWay)
{
    CLayer layer("BASE", NULL, 0, 0);
    // Declared as CBehavior*, since the remover takes a CBehavior**.
    CBehavior* pVictim = new CBuilder("victim", 0);
    CRemover* pRemover = new CRemover("remover", &pVictim);
    CBuilder* pLast = new CBuilder("last", -1);
    for (CBehavior* p : {(CBehavior*)pRemover, pVictim, (CBehavior*)pLast})
    {
        p->Initialize(NULL, &layer);
        layer.AddBehavior(p);
    }
    // Tests clear the shared log before the part they check, because objects destroyed at the end
    // of an earlier test may have written to it.
    HookLog().clear();
    CIDEGINodeRoot root;
    layer.BuildBefore(&root);
    // The second walk goes the other way, from the lowest priority to the highest, so the calls
    // nest: the first behaviour to begin is the last to finish.
    layer.BuildAfter(&root);
    // By priority: remover (1), victim (0), last (-1); the victim is gone
    // before its turn comes.
    EXPECT_EQ(Joined(HookLog()),
              "remover.BuildBefore victim.~ last.BuildBefore last.BuildAfter remover.BuildAfter");
    HookLog().clear();
}

// A manager without entries has no handle to keep and is asked again at each call, hence 2. One
// with entries is asked once and then gives the same handle.
TEST(Manager, AcceleratorsAreMadeOnceAndNeverWithoutEntries)
{
    CAccelManager none(0);
    EXPECT_EQ(none.GetAccel(), nullptr);
    EXPECT_EQ(none.GetAccel(), nullptr);
    EXPECT_EQ(none.m_nAsked, 2);
    CAccelManager* pSome = new CAccelManager(2);
    HACCEL hAccel = pSome->GetAccel();
    ASSERT_NE(hAccel, nullptr);
    EXPECT_EQ(pSome->GetAccel(), hAccel);
    EXPECT_EQ(pSome->m_nAsked, 1);
    // With a null buffer the function returns the number of entries; after the manager's end it
    // returns 0, because the handle is no longer valid.
    EXPECT_EQ(::CopyAcceleratorTableA(hAccel, NULL, 0), 2);
    delete pSome;   // the table goes with it
    EXPECT_EQ(::CopyAcceleratorTableA(hAccel, NULL, 0), 0);
}

TEST(Manager, AManagerLeavingItsLayerTakesItsMenusOut)
{
    // Counted through the document's dynamic-menu seam.
    class CCountingDoc : public CTestDoc
    {
    public:
        void RemoveDynamicToolBar(CManager* pManager) override
        {
            m_removed.push_back(pManager);
        }
        std::vector<CManager*> m_removed;
    };
    CCountingDoc doc;
    CLayer* pSystem = AddLayer(&doc, "SYSTEM");
    CManager* pManager = new CManager(pSystem);
    pSystem->AddBehavior(pManager);
    CManager* pOther = new CManager(pSystem);
    pSystem->AddBehavior(pOther);
    // Takes the manager out without deleting it. The document must hear of it now, and not again
    // when the test deletes the object.
    pSystem->RemoveBehavior(pManager);
    ASSERT_EQ(doc.m_removed.size(), 1u);
    EXPECT_EQ(doc.m_removed[0], pManager);
    delete pManager;   // out already: nothing more
    EXPECT_EQ(doc.m_removed.size(), 1u);
    // Once a base class's destructor runs, the object no longer has the type CManager. A removal
    // that recognises managers by type therefore has to happen before that point.
    delete pOther;     // deleted directly: still seen as a manager
    ASSERT_EQ(doc.m_removed.size(), 2u);
    EXPECT_EQ(doc.m_removed[1], pOther);
}

TEST(Marks, ALeafListsItsMarksByOffsetNewestFirstAmongEquals)
{
    CIDEGLeafText leaf("WORD", "abcdef", NULL);
    // Made in the order a, b, c. Offset 1 puts b first; c and a share offset 3, where the newer c
    // goes ahead.
    CMark a(&leaf, 3), b(&leaf, 1), c(&leaf, 3);
    CListMark* pMarks = leaf.GetMarks();
    ASSERT_EQ(pMarks->GetCount(), 3);
    POSITION pos = pMarks->GetHeadPosition();
    EXPECT_EQ(pMarks->GetNext(pos), &b);
    EXPECT_EQ(pMarks->GetNext(pos), &c);
    EXPECT_EQ(pMarks->GetNext(pos), &a);
    // A mark pointed elsewhere leaves the list, whichever way it moves.
    CIDEGLeafText other("WORD", "x", NULL);
    // SetNode takes the mark off its old leaf's list but doesn't enter it in the new one; Move,
    // used for c below, does both.
    a.SetNode(&other);
    EXPECT_EQ(pMarks->GetCount(), 2);
    EXPECT_EQ(other.GetMarks()->GetCount(), 0);
    c.Move(&other, 0);
    EXPECT_EQ(pMarks->GetCount(), 1);
    EXPECT_EQ(other.GetMarks()->GetCount(), 1);
    CIDEGINode inner("LINE", NULL);
    b.Move(&inner, 0);   // no leaf: set, but listed nowhere
    EXPECT_TRUE(b.IsSet());
    EXPECT_EQ(pMarks->GetCount(), 0);
}

TEST(Marks, MovesByPathPageAndSteps)
{
    TestTree tree;
    CMark mark;
    mark.Move(CString("/NETLEAF/PAGE[0]/LINE[0]/WORD[0]"), 2, tree.pRoot);
    EXPECT_EQ(mark.GetNode(), tree.pWords[4]);
    EXPECT_EQ(tree.pWords[4]->GetMarks()->GetCount(), 1);
    // The same path with 3 instead of 2 finds nothing. The mark is then unset and leaves its old
    // leaf's list, whereas a descriptor that fails leaves the mark where it was.
    mark.Move(CString("/NETLEAF/PAGE[0]/LINE[0]/WORD[0]"), 3, tree.pRoot);
    EXPECT_FALSE(mark.IsSet());
    EXPECT_EQ(tree.pWords[4]->GetMarks()->GetCount(), 0);
    // By steps: past the end of "alpha" (5) into "beta", and back.
    struct { int from; int delta; CIDEG* leaf; int offset; } cases[] = {
        {4, 1, tree.pWords[0], 5},
        {4, 2, tree.pWords[1], 0},
        {4, 4, tree.pWords[1], 2},
        {1, -2, tree.pWords[0], 0},   // the document begins here
        {2, 100, tree.pWords[4], 7},  // and ends there
    };
    // The end of a word is a place of its own. From 4 in "alpha", one step gives 5, the second
    // gives 0 in "beta" and the fourth gives 2. Steps beyond either end of the document stop
    // there.
    for (auto& c : cases)
    {
        mark.Move(tree.pWords[0], c.from);
        mark.Move(c.delta);
        EXPECT_EQ(mark.GetNode(), c.leaf) << c.delta;
        EXPECT_EQ(mark.GetOffset(), c.offset) << c.delta;
    }
}

TEST(Marks, DescriptorsFindTheirNodeAgain)
{
    TestTree tree;
    CMark mark(tree.pWords[3], 2);
    CAttributes attrs;
    mark.DescriptorFor(attrs);
    CString context, path;
    ASSERT_TRUE(attrs.GetAttr("CONTEXT", context));
    ASSERT_TRUE(attrs.GetAttr("TREE", path));
    EXPECT_STREQ(context, "delta gamma");
    // The path begins with the offset, 2, and then climbs from the leaf to the page, each step an
    // index and a name. The leaf's name is its text, so changing the word breaks the match.
    EXPECT_STREQ(path, "2  1/delta 1/LINE 0/DIV 0/PAGE");
    CMark found;
    found.Move(attrs, tree.pRoot);
    EXPECT_EQ(found.GetNode(), tree.pWords[3]);
    EXPECT_EQ(found.GetOffset(), 2);
    // A tree that no longer matches leaves the mark as it was.
    tree.pWords[3]->SetText("changed");
    // Starts on another node and offset than the descriptor's, so that a partial move would show.
    CMark unchanged(tree.pWords[0], 1);
    unchanged.Move(attrs, tree.pRoot);
    EXPECT_EQ(unchanged.GetNode(), tree.pWords[0]);
    EXPECT_EQ(unchanged.GetOffset(), 1);
}

} // namespace
