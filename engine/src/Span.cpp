// Spans: content between two marks.
#include "Engine.h"
#include "PhaseWalk.h"

#include <QuireXML.h>

// Keeps a stretch of document content between a start and an end mark, and tells what lies in it,
// where it is and what it says. Attach lists the span at the common ancestor of both mark nodes,
// and m_pListedAt remembers that node so that Remove can undo it. Geometry, text and drawing go
// through ForEachLine, which walks the leaves from start to end in groups. Reading a stored span
// takes two steps: Restore keeps the mark paths, then BuildBefore resolves them against the tree
// and attaches.
IMPLEMENT_SERIAL(CSpan, CContextListener, 1)

namespace {

CIDEGLeaf* LeafAtStart(CIDEG* pNode)
{
    return pNode != NULL ? pNode->First() : NULL;
}

CIDEGLeaf* LeafAtEnd(CIDEG* pNode)
{
    return pNode != NULL ? pNode->Last() : NULL;
}

// Picture-region leaves are framed rather than underlined; they come with
// the page content, so they are known here by their class's name.
BOOL IsPictureLeaf(CIDEGLeaf* pLeaf)
{
    for (CRuntimeClass* pClass = pLeaf->GetRuntimeClass(); pClass != NULL;
         pClass = pClass->GetBaseClass())
        if (strcmp(pClass->m_lpszClassName, "CIDEGLeafImage") == 0)
            return TRUE;
    return FALSE;
}

// The index among an ancestor's children of the child that leads down to a
// node lying below it.
int BranchTowards(CIDEG* pAncestor, CIDEG* pNode)
{
    // pNode must lie strictly below pAncestor, as the climb has no stop at the root. IsInside
    // ensures this with OnPathOf and by handling the equal case first.
    CIDEG* pChild = pNode;
    while (pChild->GetParent() != pAncestor)
        pChild = pChild->GetParent();
    return ((CIDEGINode*)pAncestor)->GetChildIndex(pChild);
}

CRect UnionOf(const std::vector<CIDEGLeaf*>& leaves)
{
    CRect all;
    for (CIDEGLeaf* p : leaves)
    {
        CRect box = p->GetBoundingBox();
        all.UnionRect(&all, &box);
    }
    return all;
}

// A node lies on its own path, so equal arguments give TRUE; IsInside needs this to notice a node
// that contains a mark.
BOOL OnPathOf(CIDEG* pAncestor, CIDEG* pNode)
{
    for (CIDEG* p = pNode; p != NULL; p = p->GetParent())
        if (p == pAncestor)
            return TRUE;
    return FALSE;
}

} // namespace

// Calls f once per run of leaves with the same parent: a and b under one parent and c under the
// next give f({a, b}), then f({c}). Leaves are passed whole. The mark offsets play no part, so a
// span starting in mid-word covers the entire word.
template <class F>
void CSpan::ForEachLine(F f)
{
    CIDEGLeaf* pLeaf = LeafAtStart(m_start.GetNode());
    CIDEGLeaf* pEnd = LeafAtEnd(m_end.GetNode());
    if (pLeaf == NULL || pEnd == NULL)
        return;
    CLeafCursor cursor(pLeaf);
    std::vector<CIDEGLeaf*> line;
    for (; pLeaf != NULL; pLeaf = cursor.Step(TRUE))
    {
        // A change of parent closes the group. The vector is reused, so f must not keep a
        // reference to it.
        if (!line.empty() && pLeaf->GetParent() != line.front()->GetParent())
        {
            f(line);
            line.clear();
        }
        line.push_back(pLeaf);
        if (pLeaf == pEnd)
            break;
    }
    if (!line.empty())
        f(line);
}

CSpan::CSpan()
{
    m_pListedAt = NULL;
    m_start.SetOwner(this);
    m_end.SetOwner(this);
}

// Copies layer and mark positions but not the attachment: the copy is in no active list and needs
// its own Attach. Attributes are left to derived classes, as CSpanFont shows.
CSpan::CSpan(const CSpan& other)
    : CContextListener()
{
    m_pListedAt = NULL;
    m_start.SetOwner(this);
    m_end.SetOwner(this);
    m_pLayer = other.m_pLayer;
    m_start.SetNode(other.m_start.GetNode());
    m_start.SetOffset(other.m_start.GetOffset());
    m_end.SetNode(other.m_end.GetNode());
    m_end.SetOffset(other.m_end.GetOffset());
}

CSpan::CSpan(CMark* pStart, CMark* pEnd, CLayer& layer)
    : CContextListener(layer)
{
    m_pListedAt = NULL;
    m_start.SetOwner(this);
    m_end.SetOwner(this);
    Move(pStart, pEnd);
}

CSpan::CSpan(CIDEG* pNode1, int nOffset1, CIDEG* pNode2, int nOffset2, CLayer& layer)
    : CContextListener(layer)
{
    m_pListedAt = NULL;
    m_start.SetOwner(this);
    m_end.SetOwner(this);
    Move(pNode1, nOffset1, pNode2, nOffset2);
}

CSpan::~CSpan()
{
    SetListedAt(NULL);
}

// Keeps at most one node linked. The old one is unlinked first, and setting the same node again
// does nothing, so LinkNode and UnlinkNode calls stay paired.
void CSpan::SetListedAt(CIDEG* pNode)
{
    if (pNode == m_pListedAt)
        return;
    if (m_pListedAt != NULL)
        UnlinkNode(m_pListedAt);
    m_pListedAt = pNode;
    if (pNode != NULL)
        LinkNode(pNode);
}

void CSpan::ForgetNode(CIDEG* pNode)
{
    if (pNode == m_pListedAt)
        m_pListedAt = NULL;
    CContextListener::ForgetNode(pNode);
}

// The answer follows the marks and can change while the span is attached; m_pListedAt, not this,
// tells where the span is listed.
CIDEG* CSpan::GetAttachNode()
{
    if (m_start.GetNode() == NULL || m_end.GetNode() == NULL)
        return NULL;
    return m_start.GetNode()->CommonAncestor(m_end.GetNode());
}

void CSpan::MarkDirty()
{
    if (m_start.GetNode() != NULL && m_end.GetNode() != NULL)
        m_start.GetNode()->MarkDirtyTo(m_end.GetNode());
}

void CSpan::Attach()
{
    // The layer comes first, so a span whose marks have no node still belongs to its layer
    // although it is not attached.
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    if (m_bAttached)
        return;
    CIDEG* pNode = GetAttachNode();
    if (pNode == NULL)
        return;   // a mark without leaf: neither attached nor painted
    pNode->InsertActive(this, FALSE);
    SetListedAt(pNode);
    m_start.Attach();
    m_end.Attach();
    m_bAttached = TRUE;
}

void CSpan::Remove()
{
    if (m_start.GetNode() == NULL || !m_bAttached)
        return;
    // Out of the list it went into, even when a mark has lost its leaf
    // since and the common ancestor is no longer that node.
    if (m_pListedAt != NULL)
        m_pListedAt->RemoveActive(this);
    SetListedAt(NULL);
    m_start.Remove();
    m_end.Remove();
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->Repaint(NULL, 3);
    m_bAttached = FALSE;
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
}

void CSpan::Prioritize()
{
    if (m_bAttached && m_pListedAt != NULL)
        m_pListedAt->InsertActive(this, FALSE);
}

// Takes the two positions in either order. An attached span is taken out before its marks change
// and attached again afterwards, because the new marks may have another common ancestor.
void CSpan::Move(CIDEG* pNode1, int nOffset1, CIDEG* pNode2, int nOffset2)
{
    BOOL bWasAttached = m_bAttached;
    if (bWasAttached)
        Remove();
    // Within one node the offsets decide: 7 and 3 become start 3 and end 7. Otherwise Compare
    // does, a result below 1 leaving pNode1 as the start. If just pNode1 is NULL the positions are
    // swapped and the missing node becomes the end.
    BOOL bFirstStarts = (pNode1 == pNode2) ? nOffset1 <= nOffset2
                                           : (pNode1 != NULL && pNode1->Compare(pNode2) < 1);
    if (bFirstStarts)
    {
        m_start.Move(pNode1, nOffset1);
        m_end.Move(pNode2, nOffset2);
    }
    else
    {
        m_start.Move(pNode2, nOffset2);
        m_end.Move(pNode1, nOffset1);
    }
    if (bWasAttached)
        Attach();
}

void CSpan::Move(CMark* pStart, CMark* pEnd)
{
    if (pStart == NULL || pEnd == NULL)
    {
        Remove();
        return;
    }
    Move(pStart->GetNode(), pStart->GetOffset(), pEnd->GetNode(), pEnd->GetOffset());
}

// Judges by tree position alone, so the leaf of a mark is inside as a whole. A node above a mark
// counts as inside unless nStrict is set.
BOOL CSpan::IsInside(CIDEG* pNode, int, int nStrict)
{
    CIDEG* pStart = m_start.GetNode();
    CIDEG* pEnd = m_end.GetNode();
    if (!m_bAttached || pNode == NULL || pStart == NULL || pEnd == NULL)
        return FALSE;
    if (pNode == pStart || pNode == pEnd)
        return TRUE;
    // Up from the start: the first ancestor on the node's path decides
    // whether the node lies before the start.
    BOOL bFound = FALSE;
    // pBelow trails one level under pLevel, so it is the child that leads to the start. Where the
    // paths meet, child indexes give the order: with the start under child 2, a node under child 1
    // is outside, while one under child 2 or 4 goes on to the end test.
    for (CIDEG* pBelow = pStart, *pLevel = pStart->GetParent(); pLevel != NULL;
         pBelow = pLevel, pLevel = pLevel->GetParent())
    {
        if (!OnPathOf(pLevel, pNode))
            continue;
        if (pLevel == pNode)
            return !nStrict;
        if (BranchTowards(pLevel, pNode) < ((CIDEGINode*)pLevel)->GetChildIndex(pBelow))
            return FALSE;
        bFound = TRUE;
        break;
    }
    if (!bFound)
        return FALSE;
    // Up from the end: the same for after the end.
    for (CIDEG* pBelow = pEnd, *pLevel = pEnd->GetParent(); pLevel != NULL;
         pBelow = pLevel, pLevel = pLevel->GetParent())
    {
        if (!OnPathOf(pLevel, pNode))
            continue;
        if (pLevel == pNode)
            return !nStrict;
        // With the end under child 4, a node under child 4 is still inside and one under child 5
        // is not.
        return BranchTowards(pLevel, pNode) <= ((CIDEGINode*)pLevel)->GetChildIndex(pBelow);
    }
    return FALSE;
}

BOOL CSpan::IsInside(CPoint point, UINT nPage)
{
    if (!m_bAttached || m_start.GetNode() == NULL || m_end.GetNode() == NULL ||
        nPage != m_start.GetNode()->GetParentPageNumber())
        return FALSE;
    BOOL bHit = FALSE;
    ForEachLine([&](const std::vector<CIDEGLeaf*>& leaves) {
        CRect line = UnionOf(leaves);
        // PtInRect leaves out the right and bottom edges. Grown by one, a line from 10 to 20
        // accepts x from 9 to 20.
        line.InflateRect(1, 1);
        bHit = bHit || line.PtInRect(point);
    });
    return bHit;
}

CRect CSpan::GetRect()
{
    CRect all;
    if (m_start.GetNode() == NULL || m_end.GetNode() == NULL)
        return all;
    ForEachLine([&](const std::vector<CIDEGLeaf*>& leaves) {
        CRect line = UnionOf(leaves);
        all.UnionRect(&all, &line);
    });
    return all;
}

// Puts a space between words of the same parent and a line feed where the parent changes: "An" and
// "old" in one line and "map" in the next give "An old", a line feed and "map". Leaves that are
// not text add no separator.
CString CSpan::GetText()
{
    CString text;
    if (m_start.GetNode() == NULL || m_end.GetNode() == NULL)
        return text;
    CIDEGLeafText* pPrevious = NULL;
    ForEachLine([&](const std::vector<CIDEGLeaf*>& leaves) {
        for (CIDEGLeaf* p : leaves)
        {
            CIDEGLeafText* pText = KindOf<CIDEGLeafText>(p);
            if (pText != NULL)
            {
                if (pPrevious != NULL)
                    text += pPrevious->GetParent() == pText->GetParent() ? ' ' : (char)10;
                const char* word = pText->GetText();
                if (word != NULL)
                    text += word;
                pPrevious = pText;
            }
        }
    });
    return text;
}

void CSpan::Repaint()
{
    CIDEG* pNode = GetAttachNode();
    if (pNode != NULL)
        pNode->Repaint();
}

CIDEGINodePage* CSpan::GetParentPage()
{
    if (!m_bAttached || m_start.GetNode() == NULL || m_end.GetNode() == NULL)
        return NULL;
    CIDEGINodePage* pPage = m_start.GetNode()->GetParentPage();
    return pPage == m_end.GetNode()->GetParentPage() ? pPage : NULL;
}

void CSpan::SetParentPage(CIDEGINodePage* pPage)
{
    if (pPage != NULL)
        SetAttr("PAGE", pPage->GetPageNumber());
}

void CSpan::RasterOp(CDC* pDC, COLORREF colour, DWORD dwRop)
{
    if (pDC == NULL || m_start.GetNode() == NULL || m_end.GetNode() == NULL)
        return;
    int nSaved = pDC->SaveDC();
    CBrush brush(colour);
    pDC->SelectObject(&brush);
    ForEachLine([&](const std::vector<CIDEGLeaf*>& leaves) {
        CRect line = UnionOf(leaves);
        pDC->PatBlt(line.left, line.top, line.Width(), line.Height(), dwRop);
    });
    // Puts the earlier brush back before the local one is destroyed; GDI objects must not be
    // deleted while selected.
    pDC->RestoreDC(nSaved);
}

void CSpan::Underline(CDC* pDC, COLORREF colour)
{
    if (pDC == NULL || m_start.GetNode() == NULL || m_end.GetNode() == NULL)
        return;
    CPen pen(PS_SOLID, 0, colour);
    CBrush brush(colour);
    CPen* pOldPen = pDC->SelectObject(&pen);
    ForEachLine([&](const std::vector<CIDEGLeaf*>& leaves) {
        CIDEGLeaf* pLeft = NULL;
        CIDEGLeaf* pRight = NULL;
        for (CIDEGLeaf* p : leaves)
        {
            CRect box = p->GetBoundingBox();
            if (KindOf<CIDEGLeafText>(p) != NULL && !box.IsRectNull())
            {
                if (pLeft == NULL)
                    pLeft = p;
                pRight = p;
            }
            else if (IsPictureLeaf(p) && !box.IsRectEmpty())
                pDC->FrameRect(&box, &brush);
        }
        if (pLeft != NULL)
        {
            // The bottom edge is exclusive: a box from 100 to 120 gets its line at 119. The first
            // word sets the level for the whole line.
            int y = pLeft->GetBoundingBox().bottom - 1;
            pDC->MoveTo(pLeft->GetBoundingBox().left, y);
            pDC->LineTo(pRight->GetBoundingBox().right, y);
        }
    });
    pDC->SelectObject(pOldPen);
}

// Takes the first MARK child as the start and the second as the end, whatever their TYPE, and
// ignores further ones. Returns 5 when there are fewer than two.
UINT CSpan::Restore(CQuireXMLNode* pElement, CIDEGINode*)
{
    UINT nResult = CBehavior::Restore(pElement, NULL);
    if (nResult != 0)
        return nResult;
    int nFound = 0;
    for (CQuireXMLNode* pChild = pElement != NULL ? pElement->GetHead() : NULL;
         pChild != NULL && nFound < 2; pChild = pElement->GetNext(pChild))
    {
        if (pChild->GetTag().CompareNoCase("MARK") != 0)
            continue;
        int nOffset = 0;
        pChild->GetAttr("OFFSET", nOffset);
        if (nFound == 0)
        {
            m_strStartPath = pChild->GetContent();
            m_start.SetOffset(nOffset);
        }
        else
        {
            m_strEndPath = pChild->GetContent();
            m_end.SetOffset(nOffset);
        }
        nFound++;
    }
    return nFound == 2 ? 0 : 5;
}

void CSpan::SaveStruct(CQuireXMLNode* pElement)
{
    if (pElement == NULL || m_start.GetNode() == NULL || m_end.GetNode() == NULL)
        return;
    // The start must be written first, since Restore tells the marks apart by their order.
    m_strStartPath.Empty();
    m_start.GetNode()->GetXPath(m_strStartPath);
    // Which mark is which, as the document library's builder writes it: the
    // recognition plug-in takes a mark without it for an end.
    CQuireXMLNode* pMark = new CQuireXMLNode("MARK", m_strStartPath, pElement);
    pMark->SetAttr("TYPE", "START");
    pMark->SetAttr("OFFSET", m_start.GetOffset());
    m_strEndPath.Empty();
    m_end.GetNode()->GetXPath(m_strEndPath);
    pMark = new CQuireXMLNode("MARK", m_strEndPath, pElement);
    pMark->SetAttr("TYPE", "END");
    pMark->SetAttr("OFFSET", m_end.GetOffset());
}

// Page 1 is assumed without a PAGE attribute. Attach comes last because it needs the nodes that
// the paths lead to.
void CSpan::BuildBefore(CIDEGINode* pRoot)
{
    int nPage = 1;
    GetAttr("PAGE", nPage);
    m_start.Move(m_strStartPath, nPage, pRoot);
    m_end.Move(m_strEndPath, nPage, pRoot);
    Attach();
}

// Listens while a covered node is painted. PaintAfter makes the same test to take the listener out
// again, so the two must stay in step.
BOOL CSpan::PaintBefore(CDC*, CGraphicsContext* pContext, CIDEG* pNode)
{
    if (IsInside(pNode, 0, FALSE))
        pContext->AddListener(this);
    return FALSE;
}

BOOL CSpan::PaintAfter(CDC*, CGraphicsContext* pContext, CIDEG* pNode)
{
    if (IsInside(pNode, 0, FALSE))
        pContext->RemoveListener(this);
    return FALSE;
}

BOOL CSpan::SplitAfter(UINT nAt, int nRows, CIDEG* pOld, CIDEG* pNew)
{
    // The end goes with the second part of the leaf, counted from its start.
    CIDEGLeaf* pOldLeaf = KindOf<CIDEGLeaf>(pOld);
    if (pOldLeaf != NULL && pOld == m_end.GetNode())
    {
        // An end offset of 8 with an old leaf of size 6 becomes 2 in pNew; a negative difference
        // is held at 0.
        int nOffset = m_end.GetOffset() - pOldLeaf->Size();
        m_end.Move(pNew, nOffset > 0 ? nOffset : 0);
    }
    return CContextListener::SplitAfter(nAt, nRows, pOld, pNew);
}

// Cuts the span in two: a new span takes the front and is returned, this one keeps the rest. With
// leaves A B C D, a cut before C gives A to B and C to D, and a cut after C gives A to C and D
// alone. NULL means that nothing was cut, as when one half would be empty.
CSpan* CSpan::Split(CIDEGLeaf* pLeaf, BOOL bBefore)
{
    if (!m_bAttached || pLeaf == NULL || !IsInside(pLeaf, 0, FALSE))
        return NULL;
    if (bBefore ? pLeaf == LeafAtStart(m_start.GetNode()) : pLeaf == LeafAtEnd(m_end.GetNode()))
        return NULL;
    // Creation by runtime class makes the piece the same kind as this span. Members that are not
    // attributes start at their defaults, so the overrides copy them.
    CSpan* pNew = KindOf<CSpan>(GetRuntimeClass()->CreateObject());
    if (pNew == NULL)
        return NULL;
    pNew->Initialize(&m_attributes, m_pLayer);
    CIDEG* pStart = m_start.GetNode();
    int nStartOffset = m_start.GetOffset();
    CIDEG* pEnd = m_end.GetNode();
    int nEndOffset = m_end.GetOffset();
    // The end of a leaf's text; a leaf without text ends at 0.
    CIDEGLeaf* pNewEnd = bBefore ? pLeaf->Prev() : pLeaf;
    CIDEGLeaf* pRestStart = bBefore ? pLeaf : pLeaf->Next();
    pNew->Move(pStart, nStartOffset, pNewEnd, pNewEnd != NULL ? pNewEnd->Size() : 0);
    // Move attaches this span again by itself because it was attached; the new one was not and
    // needs the explicit call.
    Move(pRestStart, 0, pEnd, nEndOffset);
    pNew->Attach();
    return pNew;
}
