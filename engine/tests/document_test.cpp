// Ownership and teardown: a document with layers, page subtrees, spans,
// listeners removed for undo, a selection, a caret and a dynamic menu goes
// without touching freed memory, whatever order its parts end in; undo
// records and their owners never delete each other twice.
#include "engine_test_support.h"

#include <QuireXML.h>

#include <algorithm>

namespace {

int Count(const std::string& entry)
{
    return (int)std::count(HookLog().begin(), HookLog().end(), entry);
}

// Builds a page of one line of words into the root and owns it, as the
// page adaptors do.
class CPageOwner : public CRecorder
{
public:
    CPageOwner(const char* tag, CIDEGINodeRoot* pRoot, UINT nPage) : CRecorder(tag)
    {
        m_pPage = new CIDEGINodePage("PAGE", NULL);
        m_pPage->SetPageNumber(nPage);
        m_pPage->SetDocumentRect(CRect(0, 0, 12240, 15840));
        pRoot->AddChild(m_pPage);
        pRoot->InsertActive(this, FALSE);
        m_pLine = TestTree::Inner(m_pPage, "LINE", CRect(1440, 1440, 10800, 1800));
        for (int i = 0; i < 3; i++)
            m_pWords[i] = TestTree::Word(m_pLine, "word", CRect(1440 + 2000 * i, 1440, 2880 + 2000 * i, 1800));
    }
    ~CPageOwner() override { delete m_pPage; }

    CIDEGINodePage* m_pPage;
    CIDEGINode* m_pLine;
    CIDEGLeafTextNLM* m_pWords[3];
};

// A behaviour that keeps a pointer to a leaf, kept from dangling by a link.
class CLeafWatcher : public CRecorder
{
public:
    CLeafWatcher(const char* tag, CIDEG* pLeaf) : CRecorder(tag), m_pLeaf(pLeaf) { LinkNode(pLeaf); }
    ~CLeafWatcher() override
    {
        if (m_pLeaf != NULL)
            m_pLeaf->GetName();   // touches the leaf only while it exists
    }
    void ForgetNode(CIDEG* pNode) override
    {
        if (pNode == m_pLeaf)
            m_pLeaf = NULL;
    }
    CIDEG* m_pLeaf;
};

class CTaggedListener : public CContextListener
{
public:
    CTaggedListener(const char* tag, CLayer& layer) : CContextListener(layer), m_tag(tag) {}
    ~CTaggedListener() override { HookLog().push_back(m_tag + ".~"); }
    // A cut: its edit is written into the content at the commit.
    BOOL CommitAfter(CIDEG*, CGraphicsContext*) override { return m_bCut; }
    std::string m_tag;
    BOOL m_bCut = FALSE;
};

// An undo record of a word, as a correction leaves one.
class CWordRecord : public CUndo
{
public:
    explicit CWordRecord(CIDEGLeafText* pLeaf) : m_pLeaf(pLeaf) {}
    ~CWordRecord() override { HookLog().push_back("record.~"); }
    CEventListener* GetOwner() override { return m_pLeaf; }
    void ForgetOwner() override { m_pLeaf = NULL; }
    CIDEGLeafText* m_pLeaf;
};

// The whole document of the teardown tests.
struct FullDocument
{
    CTestDoc* pDoc;
    CLayer* pSystem;
    CLayer* pBase;
    CLayer* pPersonal;
    CPageOwner* pPages[2];

    explicit FullDocument(bool bReversed)
    {
        pDoc = new CTestDoc();
        const char* order[] = {"SYSTEM", "BASE", "PERSONAL"};
        CLayer* layers[3];
        for (int i = 0; i < 3; i++)
        {
            const char* name = order[bReversed ? 2 - i : i];
            layers[i] = new CLayer(name, pDoc, 0, 0);
        }
        for (int i = 0; i < 3; i++)
            pDoc->AddLayer(layers[i]);
        pSystem = pDoc->GetLayer("SYSTEM");
        pBase = pDoc->GetLayer("BASE");
        pPersonal = pDoc->GetLayer("PERSONAL");
        // BASE: two page owners, a watcher of a word, an unknown element.
        for (int i = 0; i < 2; i++)
        {
            pPages[i] = new CPageOwner(i == 0 ? "page1" : "page2", pDoc->GetRoot(), i + 1);
            pPages[i]->Initialize(NULL, pBase);
            pBase->AddBehavior(pPages[i]);
        }
        CLeafWatcher* pWatcher = new CLeafWatcher("watcher", pPages[0]->m_pWords[1]);
        pWatcher->Initialize(NULL, pBase);
        pBase->AddBehavior(pWatcher);
        pPages[1]->m_pWords[0]->AddObserver(pWatcher);
        CQuireXMLNode element("TABLE", "", NULL);
        CMediaAdaptorUnknown* pUnknown = new CMediaAdaptorUnknown();
        pUnknown->Initialize(NULL, pBase);
        pBase->AddBehavior(pUnknown);
        pUnknown->Restore(&element, pPages[0]->m_pLine);
        // PERSONAL: spans over words of both pages, listeners attached and
        // removed (undoably), two records over one removed listener.
        CSpan* pSpan = new CSpan(pPages[0]->m_pWords[0], 0, pPages[0]->m_pWords[2], 2, *pPersonal);
        pSpan->Attach();
        CSpan* pAcross = new CSpan(pPages[0]->m_pWords[2], 1, pPages[1]->m_pWords[1], 0, *pPersonal);
        pAcross->Attach();
        CTaggedListener* pKept = new CTaggedListener("kept", *pPersonal);
        pKept->Attach();
        CTaggedListener* pRemoved = new CTaggedListener("removed", *pPersonal);
        pRemoved->Attach();
        pRemoved->OnRemove();
        pDoc->AddUndo(new CUndoCListener(pRemoved));   // a second record of it
        // A removed span leaves its layer: its record alone owns it.
        CSpan* pRemovedSpan = new CSpan(pPages[1]->m_pWords[0], 0, pPages[1]->m_pWords[1], 0, *pPersonal);
        pRemovedSpan->Attach();
        pRemovedSpan->OnRemove();
        pDoc->AddUndo(new CWordRecord(pPages[1]->m_pWords[2]));
        // The selection, the caret and the dynamic menu.
        CSpan* pSelection = new CSpan(pPages[0]->m_pWords[1], 0, pPages[0]->m_pWords[1], 4, *pPersonal);
        pDoc->SetSelection(pSelection, NULL);
        pDoc->SetCaret(new CMark(pPages[0]->m_pWords[2], 3));
        CManager* pManager = new CManager(pSystem);
        pSystem->AddBehavior(pManager);
        HMENU hFrame = ::CreateMenu();
        HMENU hMenu = hFrame;
        pDoc->InitializeDynamicMenu(hMenu);
        ::DestroyMenu(hFrame);
    }
};

TEST(Teardown, TheDocumentGoesInItsOrderAndEveryObjectGoesOnce)
{
    for (bool bReversed : {false, true})
    {
        SCOPED_TRACE(bReversed ? "layers PERSONAL, BASE, SYSTEM" : "layers SYSTEM, BASE, PERSONAL");
        HookLog().clear();
        FullDocument full(bReversed);
        HookLog().clear();
        delete full.pDoc;
        for (const char* tag : {"page1", "page2", "watcher", "kept", "removed"})
            EXPECT_EQ(Count(std::string(tag) + ".~"), 1) << tag;
        EXPECT_EQ(Count("record.~"), 1);
    }
    HookLog().clear();
}

TEST(Teardown, PagesCanGoBeforeOrAfterWhatPointsIntoThem)
{
    FullDocument full(false);
    // The page owners go first; the spans, the watcher and the caret then
    // find their leaves gone.
    delete full.pPages[0];
    delete full.pPages[1];
    EXPECT_FALSE(full.pDoc->GetCaret()->IsSet());
    CSpan* pSelection = (CSpan*)full.pDoc->GetSelection();
    EXPECT_FALSE(pSelection->GetStart()->IsSet());
    EXPECT_TRUE(pSelection->GetText().IsEmpty());
    EXPECT_EQ(full.pDoc->GetRoot()->CountChildren(), 1);   // the menu tree
    delete full.pDoc;
    HookLog().clear();
}

TEST(UndoOwnership, RecordsAndTheirListenersNeverDeleteEachOtherTwice)
{
    CTestDoc doc;
    CLayer* pLayer = AddLayer(&doc, "PERSONAL");
    // A removed listener belongs to its records; flushing deletes it once.
    CTaggedListener* pRemoved = new CTaggedListener("removed", *pLayer);
    pRemoved->Attach();
    pRemoved->OnRemove();
    doc.AddUndo(new CUndoCListener(pRemoved));
    HookLog().clear();
    doc.FlushUndo();
    EXPECT_EQ(Count("removed.~"), 1);
    EXPECT_TRUE(doc.GetUndoList().IsEmpty());
    // A cut, deleted by the commit that applies it, takes its record along
    // (and the record does not delete it again).
    TestTree tree;
    CLayer* pTreeLayer = AddLayer(tree.pDoc, "PERSONAL");
    CTaggedListener* pCut = new CTaggedListener("cut", *pTreeLayer);
    pCut->Attach();
    pCut->m_bCut = TRUE;
    tree.pWords[0]->InsertActive(pCut, FALSE);
    tree.pDoc->AddUndo(new CUndoCListener(pCut));
    HookLog().clear();
    CGraphicsContext context;
    tree.pRoot->Commit(&context);
    EXPECT_EQ(Count("cut.~"), 1);
    EXPECT_TRUE(tree.pDoc->GetUndoList().IsEmpty());
    // Undo right after adding takes the listener off its layer; the redo
    // record holds it (a redo would attach it again) until a new edit drops
    // it, which deletes it once.
    CTaggedListener* pAdded = new CTaggedListener("added", *pTreeLayer);
    pAdded->Attach();
    tree.pDoc->AddUndo(new CUndoCListener(pAdded));
    HookLog().clear();
    tree.pDoc->OnEditUndo();
    EXPECT_EQ(Count("added.~"), 0);
    EXPECT_FALSE(pAdded->IsAttached());
    EXPECT_EQ(1, tree.pDoc->GetRedoList().GetCount());
    tree.pDoc->OnEditRedo();
    EXPECT_TRUE(pAdded->IsAttached());
    EXPECT_EQ(1, tree.pDoc->GetUndoList().GetCount());
    EXPECT_TRUE(tree.pDoc->GetRedoList().IsEmpty());
    tree.pDoc->OnEditUndo();
    CTaggedListener* pNext = new CTaggedListener("next", *pTreeLayer);
    pNext->Attach();
    tree.pDoc->AddUndo(new CUndoCListener(pNext));
    EXPECT_EQ(Count("added.~"), 1);
    EXPECT_TRUE(tree.pDoc->GetRedoList().IsEmpty());
    tree.pDoc->FlushUndo();
    // A word that goes takes its correction's record along.
    tree.pDoc->AddUndo(new CWordRecord(tree.pWords[3]));
    HookLog().clear();
    delete tree.pLine2;
    tree.pLine2 = NULL;
    EXPECT_EQ(Count("record.~"), 1);
    EXPECT_TRUE(tree.pDoc->GetUndoList().IsEmpty());
    HookLog().clear();
}

TEST(UndoStack, ACorrectionIsUndoneAndRedoneAndAnEmptyOneIsNotKept)
{
    TestTree tree;
    CIDEGLeafTextNLM* pWord = tree.pWords[0];
    tree.pDoc->AddUndo(new CUndoEditText(pWord));
    CString corrected = "alphabet";
    pWord->SetText(corrected);
    struct Step
    {
        void (CCodexDoc::*command)();
        const char* text;
        int nUndo, nRedo;
    } steps[] = {
        {&CCodexDoc::OnEditUndo, "alpha", 0, 1},
        {&CCodexDoc::OnEditRedo, "alphabet", 1, 0},
        {&CCodexDoc::OnEditRedo, "alphabet", 1, 0},   // nothing left to redo
        {&CCodexDoc::OnEditUndo, "alpha", 0, 1},
        {&CCodexDoc::OnEditUndo, "alpha", 0, 1},      // nothing left to undo
    };
    for (const Step& step : steps)
    {
        (tree.pDoc->*step.command)();
        EXPECT_STREQ(step.text, pWord->GetText());
        EXPECT_EQ(step.nUndo, tree.pDoc->GetUndoList().GetCount());
        EXPECT_EQ(step.nRedo, tree.pDoc->GetRedoList().GetCount());
    }
    // The word goes: its record goes with it, from the redo list too.
    delete tree.pLine1;
    tree.pLine1 = NULL;
    EXPECT_TRUE(tree.pDoc->GetRedoList().IsEmpty());
    // A word that had no text cannot be given it back, so nothing is kept.
    CIDEGLeafTextNLM* pOther = tree.pWords[2];
    CString empty;
    pOther->SetText(empty);
    tree.pDoc->AddUndo(new CUndoEditText(pOther));
    tree.pDoc->OnEditUndo();
    EXPECT_TRUE(tree.pDoc->GetUndoList().IsEmpty());
    EXPECT_TRUE(tree.pDoc->GetRedoList().IsEmpty());
}

TEST(UndoStack, AtMost500RecordsNewestFirst)
{
    CTestDoc doc;
    std::vector<CUndo*> records;
    for (int i = 0; i < CCodexDoc::MaxUndo; i++)
    {
        records.push_back(new CUndo());
        doc.AddUndo(records.back());
    }
    doc.AddUndo(records[10]);   // moved to the head, nothing deleted
    EXPECT_EQ(doc.GetUndoList().GetCount(), 500);
    EXPECT_EQ(doc.GetUndoList().GetHead(), records[10]);
    EXPECT_EQ(doc.GetUndoList().GetTail(), records[0]);
    CUndo* pNewest = new CUndo();
    doc.AddUndo(pNewest);   // the oldest goes
    EXPECT_EQ(doc.GetUndoList().GetCount(), 500);
    EXPECT_EQ(doc.GetUndoList().GetHead(), pNewest);
    EXPECT_EQ(doc.GetUndoList().GetTail(), records[1]);
}

TEST(CheckedHeap, FreedObjectsArePoisoned)
{
    CIDEGLeaf* pLeaf = new CIDEGLeaf("X", NULL);
    const volatile BYTE* pBytes = (const volatile BYTE*)pLeaf;
    delete pLeaf;
    // The block is held back, overwritten: its vtable pointer is poison.
    EXPECT_EQ(pBytes[0], 0xDD);
    EXPECT_EQ(pBytes[3], 0xDD);
}

} // namespace
