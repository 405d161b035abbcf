// Undo records: each kind of edit done and taken back, with annotations
// hidden too; the records and their listeners each deleted once, when a cut
// is committed by a save, when records are flushed, when a word goes.
#include "content_test_support.h"

#include <SpanKinds.h>

namespace
{
void MakeDocument(const char* path)
{
    MakeWordsDocument(path, { "alpha", "beta", "gamma", "delta" });
}

// A highlight placed as the tools place annotations: attached, recorded.
CSpanHighlight* Place(OpenedDocument& doc, int nFirst, int nLast)
{
    CSpan range;
    range.Move(Word(doc, nFirst), 0, Word(doc, nLast), 4);
    CSpanHighlight* pHighlight = new CSpanHighlight(&range);
    pHighlight->SetLayer(doc.pPersonal);
    pHighlight->Attach();
    doc.pDoc->AddUndo(new CUndoCListener(pHighlight));
    return pHighlight;
}

bool InLayer(CLayer* pLayer, CBehavior* pBehavior)
{
    return pLayer->GetBehaviors()->Find(pBehavior) != NULL;
}
}

// Undo after adding deletes the annotation, after removing brings it back,
// also while every annotation is hidden (a hidden listener is no sign of a
// hiding edit).
TEST(UndoListener, AddedAndRemovedAnnotations)
{
    MakeDocument("undo.quire");
    for (bool bHidden : { false, true })
    {
        SCOPED_TRACE(bHidden ? "annotations hidden" : "annotations shown");
        OpenedDocument doc("undo.quire");
        ASSERT_EQ(0u, doc.nRestore);
        CSpanHighlight* pAdded = Place(doc, 0, 1);
        CSpanHighlight* pKept = Place(doc, 2, 3);
        if (bHidden)
        {
            pAdded->Show(FALSE);
            pKept->Show(FALSE);
        }
        // The second highlight removed by the user: its record is moved up.
        pKept->OnRemove();
        EXPECT_FALSE(pKept->IsAttached());
        EXPECT_FALSE(InLayer(doc.pPersonal, pKept));
        ASSERT_EQ(2, (int)doc.pDoc->GetUndoList().GetCount());

        int nCursors = doc.pDoc->m_nCursors;
        doc.pDoc->OnEditUndo();   // the removal: it comes back
        EXPECT_TRUE(pKept->IsAttached());
        EXPECT_TRUE(InLayer(doc.pPersonal, pKept));
        doc.pDoc->OnEditUndo();   // the first placing: that highlight goes
        EXPECT_FALSE(InLayer(doc.pPersonal, pAdded));
        EXPECT_EQ(nCursors + 1, doc.pDoc->m_nCursors);
        EXPECT_TRUE(doc.pDoc->GetUndoList().IsEmpty());
        EXPECT_EQ(1, (int)doc.pPersonal->GetBehaviors()->GetCount());
    }
}

// A record of a hiding edit shows the listener again.
TEST(UndoListener, AHiddenListenerIsShownAgain)
{
    MakeDocument("hide.quire");
    OpenedDocument doc("hide.quire");
    CSpan range;
    range.Move(Word(doc, 1), 0, Word(doc, 1), 4);
    CSpanHighlight* pHighlight = new CSpanHighlight(&range);
    pHighlight->SetLayer(doc.pPersonal);
    pHighlight->Attach();
    pHighlight->Show(FALSE);
    doc.pDoc->AddUndo(new CUndoCListener(pHighlight, CUndoCListener::Hidden));
    doc.pDoc->OnEditUndo();
    EXPECT_TRUE(pHighlight->IsShowing());
    EXPECT_TRUE(pHighlight->IsAttached());
    CUndoCListener empty;
    EXPECT_FALSE(empty.Do());
}

// A cut takes its words away until undone; a cut that a save committed
// is deleted once, its record with it, and closing the document after is
// safe.
TEST(UndoListener, CutThenUndoAndCutThenSave)
{
    MakeDocument("cut.quire");
    for (bool bSave : { false, true })
    {
        SCOPED_TRACE(bSave ? "cut, then save" : "cut, then undo");
        OpenedDocument doc("cut.quire");
        ASSERT_EQ(0u, doc.nRestore);
        doc.Format();
        CSpan range;
        range.Move(Word(doc, 1), 0, Word(doc, 2), 5);
        range.SetLayer(doc.pPersonal);
        range.Attach();
        CRegionCut* pCut = new CRegionCut(&range);
        pCut->SetLayer(doc.pPersonal);
        range.Remove();
        range.SetLayer(NULL);
        pCut->Attach();
        doc.pDoc->AddUndo(new CUndoCListener(pCut));
        doc.Format();
        EXPECT_TRUE(Word(doc, 1)->GetBoundingBox().IsRectEmpty());
        if (!bSave)
        {
            doc.pDoc->OnEditUndo();
            EXPECT_FALSE(InLayer(doc.pPersonal, pCut));
            doc.Format();
            EXPECT_FALSE(Word(doc, 1)->GetBoundingBox().IsRectEmpty());
            EXPECT_FALSE(Word(doc, 2)->GetBoundingBox().IsRectEmpty());
            continue;
        }
        ASSERT_EQ(0u, doc.Save("cut-saved.quire"));
        EXPECT_TRUE(doc.pDoc->GetUndoList().IsEmpty());
        EXPECT_FALSE(InLayer(doc.pPersonal, pCut));
        doc.pDoc->FlushUndo();
    }
    // What the save stored has the two words cut away.
    CQuireXMLRoot* pTree = ReadPage("cut-saved.quire", 1);
    ASSERT_NE(nullptr, pTree);
    std::vector<CQuireXMLNode*> words;
    content::FindAll(pTree->GetDocument(), "WORD", words);
    ASSERT_EQ(2u, words.size());
    EXPECT_EQ("alpha", content::Trimmed(words[0]->GetContent()));
    EXPECT_EQ("delta", content::Trimmed(words[1]->GetContent()));
    delete pTree;
}

// Two records over one removed listener: whichever goes first deletes the
// listener, and the other forgets it.
TEST(UndoListener, TwoRecordsOfOneRemovedListener)
{
    MakeDocument("two.quire");
    OpenedDocument doc("two.quire");
    CSpanHighlight* pHighlight = Place(doc, 0, 0);
    pHighlight->Remove();
    doc.pDoc->AddUndo(new CUndoCListener(pHighlight));
    ASSERT_EQ(2, (int)doc.pDoc->GetUndoList().GetCount());
    doc.pDoc->FlushUndo();
    EXPECT_TRUE(doc.pDoc->GetUndoList().IsEmpty());
    EXPECT_TRUE(doc.pPersonal->GetBehaviors()->IsEmpty());
}

// A corrected word gets its text back; a record of an empty text does
// nothing; a word that goes takes its record with it.
TEST(UndoEditText, WordCorrections)
{
    MakeDocument("edit.quire");
    OpenedDocument doc("edit.quire");
    CIDEGLeafTextNLM* pWord = Word(doc, 2);
    doc.pDoc->AddUndo(new CUndoEditText(pWord));
    pWord->SetText("gamut");
    EXPECT_STREQ("gamut", pWord->GetText());
    doc.pDoc->OnEditUndo();
    EXPECT_STREQ("gamma", pWord->GetText());

    CIDEGLeafTextNLM* pEmpty = Word(doc, 3);
    pEmpty->SetText("");
    CUndoEditText* pRecord = new CUndoEditText(pEmpty);
    EXPECT_TRUE(pRecord->GetPreviousText().IsEmpty());
    pEmpty->SetText("later");
    doc.pDoc->AddUndo(pRecord);
    doc.pDoc->OnEditUndo();
    EXPECT_STREQ("later", pEmpty->GetText());

    doc.pDoc->AddUndo(new CUndoEditText(Word(doc, 0)));
    ASSERT_EQ(1, (int)doc.pDoc->GetUndoList().GetCount());
    delete Word(doc, 0);
    EXPECT_TRUE(doc.pDoc->GetUndoList().IsEmpty());
}
