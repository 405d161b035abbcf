// Layers, managers and marks.
#include "Engine.h"
#include "PhaseWalk.h"
#include "DToolBar.h"
#include "ClassLib.h"

#include <stdlib.h>

// A layer owns a list of behaviours sorted by priority and passes each build to them, forwards
// before it and backwards after it. Managers are behaviours that also merge toolbars into a
// frame's bar and remember which commands they brought, so that the same ones can be taken out.
// Marks are positions made of a node and an offset; on a leaf they also stand in the leaf's sorted
// mark list. That list is ordered by offset, so a mark is taken out, changed and put in again, in
// that order.
IMPLEMENT_SERIAL(CLayer, CBehavior, 1)
IMPLEMENT_SERIAL(CManager, CBehavior, 1)
IMPLEMENT_SERIAL(CMark, CBehavior, 1)

// ---------------------------------------------------------------------------
// CLayer

CFont CLayer::m_defFont;

CLayer::CLayer()
    : m_nFlag(0), m_crAnnotation(0), m_strURL("inline"), m_pDocument(NULL)
{
    InitFonts();
}

CLayer::CLayer(const char* name, CCodexDoc* pDoc, COLORREF colour, int nFlag)
    : m_nFlag(nFlag), m_crAnnotation(colour), m_strURL("inline"), m_pDocument(pDoc)
{
    InitFonts();
    // During construction this virtual call answers CLayer even for a derived class, which has to
    // set the attribute again if it wants its own name there.
    SetAttr("BEHAVIOR", GetRuntimeClass()->m_lpszClassName);
    SetAttr("NAME", name != NULL ? name : "");
    SetAttr("URL", m_strURL);
}

// Each behaviour is removed before it is deleted, while a manager is still whole enough for its
// menus and toolbars to be found. The head is fetched anew in every round because a removal can
// change the list.
CLayer::~CLayer()
{
    while (!m_behaviors.IsEmpty())
    {
        CBehavior* pBehavior = m_behaviors.GetHead();
        RemoveBehavior(pBehavior);
        delete pBehavior;
    }
}

// The default font is shared by all layers and is reset with each new one. It must be emptied
// first, because a stock object can be attached just to an empty CFont. The annotation font is the
// layer's own, so this must run once for each layer.
void CLayer::InitFonts()
{
    m_defFont.DeleteObject();
    m_defFont.CreateStockObject(SYSTEM_FONT);
    m_fontAnnotation.CreateStockObject(SYSTEM_FONT);
}

CString CLayer::GetName() const
{
    CString name;
    GetAttr("NAME", name);
    return name;
}

// Keeps priorities falling from head to tail, with a newcomer ahead of its equals: adding a 3 to
// 5, 3, 1 puts it right after the 5. Null is ignored, and so is a behaviour already listed, which
// the destructor would otherwise meet twice.
void CLayer::AddBehavior(CBehavior* pBehavior)
{
    if (pBehavior == NULL || m_behaviors.Find(pBehavior) != NULL)
        return;
    int nPriority = pBehavior->GetPriority();
    POSITION pos = m_behaviors.GetHeadPosition();
    while (pos != NULL)
    {
        POSITION cur = pos;
        if (m_behaviors.GetNext(pos)->GetPriority() <= nPriority)
        {
            m_behaviors.InsertBefore(cur, pBehavior);
            return;
        }
    }
    m_behaviors.AddTail(pBehavior);
}

// Takes the behaviour off the list without deleting it, so the caller decides what becomes of it.
// A manager's menu and toolbar are removed while it is still listed.
void CLayer::RemoveBehavior(CBehavior* pBehavior)
{
    POSITION pos = m_behaviors.Find(pBehavior);
    if (pos == NULL)
        return;
    CManager* pManager = KindOf<CManager>(pBehavior);
    if (pManager != NULL && m_pDocument != NULL)
    {
        m_pDocument->RemoveDynamicMenu(pManager);
        m_pDocument->RemoveDynamicToolBar(pManager);
    }
    // The document's calls may have changed the list.
    pos = m_behaviors.Find(pBehavior);
    if (pos != NULL)
        m_behaviors.RemoveAt(pos);
}

// The first document stays: once one is set, later calls have no effect.
void CLayer::SetDocument(CCodexDoc* pDoc)
{
    if (m_pDocument == NULL)
        m_pDocument = pDoc;
}

CCodexDoc* CLayer::GetDocument()
{
    return m_pDocument;
}

// Calls run from the highest priority down. The walk is made from the list beforehand, and each
// entry is tested just before its call, since a behaviour may change the list while it builds.
void CLayer::BuildBefore(CIDEGINode* pRoot)
{
    CBehaviorWalk walk(m_behaviors);
    for (int i = 0; i < walk.GetCount(); i++)
        if (walk[i] != NULL)
            walk[i]->BuildBefore(pRoot);
}

// The reverse order nests the two calls: if A and B are called in that order before the build, B
// comes before A after it.
void CLayer::BuildAfter(CIDEGINode* pRoot)
{
    CBehaviorWalk walk(m_behaviors);
    for (int i = walk.GetCount() - 1; i >= 0; i--)
        if (walk[i] != NULL)
            walk[i]->BuildAfter(pRoot);
}

// ---------------------------------------------------------------------------
// CManager

CManager::CManager()
{
}

CManager::CManager(CLayer* pLayer)
    : CBehavior(NULL, pLayer)
{
}

// When this body has ended the object counts as a plain CBehavior, and RemoveBehavior() would no
// longer recognise it as a manager.
CManager::~CManager()
{
    // Here it is still a manager: the layer takes its menus along.
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
}

// The table is made at the first request and then kept. GetAcceleratorTable() hands over an array
// that is freed here with delete[], so an override must allocate it with new[]. A manager without
// entries keeps a NULL handle and is asked again next time.
HACCEL CManager::GetAccel()
{
    if (m_hAccel == NULL)
    {
        ACCEL* pTable = NULL;
        int nEntries = GetAcceleratorTable(&pTable);
        if (nEntries > 0 && pTable != NULL)
            m_hAccel = ::CreateAcceleratorTableA(pTable, nEntries);
        delete[] pTable;
    }
    return m_hAccel;
}

int CManager::GetAcceleratorTable(ACCEL** ppOut)
{
    if (ppOut != NULL)
        *ppOut = NULL;
    return 0;
}

void CManager::LoadToolBar(CDToolBar*)
{
}

// Runs backwards because the inner call erases a record from the vector being walked; the index is
// tested again in case more than one has gone.
void CManager::RemoveToolBar(CDToolBar* pFrameBar)
{
    for (size_t i = m_mergedToolBars.size(); i-- > 0;)
        if (i < m_mergedToolBars.size() && m_mergedToolBars[i].pBar == pFrameBar)
            RemoveToolBar(m_mergedToolBars[i].nID, pFrameBar);
}

namespace {

// The window a frame's toolbar belongs to: its owner, else its parent.
CWnd* ToolBarHost(CDToolBar* pFrameBar)
{
    if (pFrameBar == NULL || pFrameBar->GetSafeHwnd() == NULL)
        return NULL;
    CWnd* pHost = pFrameBar->GetOwner();
    return pHost != NULL ? pHost : pFrameBar->GetParent();
}

// A toolbar for the time of one merge, a hidden window beside the frame's
// bar.
BOOL CreateTemporaryBar(CDToolBar& bar, CWnd* pHost)
{
    return bar.CreateEx(pHost, TBSTYLE_FLAT, WS_CHILD | CBRS_ALIGN_TOP, CRect(0, 0, 0, 0),
                        AFX_IDW_TOOLBAR);
}

} // namespace

// Loads the toolbar into a temporary bar and merges that into the frame's bar. The chain stops at
// the first failure, and a record is kept just for a merge that succeeded.
void CManager::LoadToolBar(UINT nID, CDToolBar* pFrameBar)
{
    CWnd* pHost = ToolBarHost(pFrameBar);
    if (pHost == NULL)
        return;
    // The toolbar, its texts and its bitmap are the manager's module's; its
    // buttons carry the manager's global identifiers.
    CCodexResourceSwitch resources(GetRuntimeClass());
    CDToolBar bar;
    CBitmap bitmap;
    if (CreateTemporaryBar(bar, pHost) && bar.LoadToolBar(nID, m_pCommandMap)
        && bitmap.LoadBitmap(nID) && pFrameBar->MergeToolBar(&bar, &bitmap))
    {
        MergedToolBar merged = {pFrameBar, nID, {}};
        // These identifiers are what RemoveToolBar() later uses to take out the same buttons,
        // without loading the resource again.
        for (int i = 0; i < bar.GetCount(); i++)
            merged.commands.push_back(bar.GetItemID(i));
        m_mergedToolBars.push_back(merged);
    }
    bar.DestroyWindow();
}

// One record is erased per call, so a toolbar merged twice needs two removals. The record goes
// before the window is tested, so it does not outlive a bar whose window has already been
// destroyed.
void CManager::RemoveToolBar(UINT nID, CDToolBar* pFrameBar)
{
    CWnd* pHost = ToolBarHost(pFrameBar);
    std::vector<UINT> commands;
    BOOL bMerged = FALSE;
    for (size_t i = 0; i < m_mergedToolBars.size(); i++)
        if (m_mergedToolBars[i].pBar == pFrameBar && m_mergedToolBars[i].nID == nID)
        {
            commands = m_mergedToolBars[i].commands;
            m_mergedToolBars.erase(m_mergedToolBars.begin() + (std::ptrdiff_t)i);
            bMerged = TRUE;
            break;
        }
    if (pHost == NULL)
        return;
    CDToolBar bar;
    if (bMerged)
    {
        // Exactly what the merge brought.
        if (CreateTemporaryBar(bar, pHost)
            && bar.SetButtons(commands.empty() ? NULL : &commands[0], (int)commands.size()))
            pFrameBar->RemoveToolBar(&bar);
    }
    else
    {
        // Without a record the commands are found by loading the manager's toolbar again.
        CCodexResourceSwitch resources(GetRuntimeClass());
        if (CreateTemporaryBar(bar, pHost) && bar.LoadToolBar(nID, m_pCommandMap))
            pFrameBar->RemoveToolBar(&bar);
    }
    bar.DestroyWindow();
}

// ---------------------------------------------------------------------------
// CMark

CMark::CMark()
    : m_pNode(NULL), m_nOffset(0), m_pOwner(NULL)
{
}

// The members need values before Move() runs, because it first tries to take the mark out of the
// leaf that m_pNode names.
CMark::CMark(CIDEG* pNode, int nOffset)
    : m_pNode(NULL), m_nOffset(0), m_pOwner(NULL)
{
    Move(pNode, nOffset);
}

CMark::~CMark()
{
    Remove();
    SetNode(NULL);
}

// Changes the node and its link but does not enter the mark in the new leaf's list; that is left
// to Attach(). The link is what lets a node that goes away reach ForgetNode().
void CMark::SetNode(CIDEG* pNode)
{
    if (pNode == m_pNode)
        return;
    // Out of the old leaf's list first, or that list would keep this mark
    // after it is gone.
    Remove();
    if (m_pNode != NULL)
        UnlinkNode(m_pNode);
    m_pNode = pNode;
    if (pNode != NULL)
        LinkNode(pNode);
}

void CMark::ForgetNode(CIDEG* pNode)
{
    if (pNode == m_pNode)
        m_pNode = NULL;
}

// Keeps the leaf's marks in rising order of offset, a new one before its equals: 4 goes ahead of
// the first 4 in 0, 4, 9. A mark already listed is not moved, and one on an inner node is in no
// list.
void CMark::Attach()
{
    CIDEGLeaf* pLeaf = KindOf<CIDEGLeaf>(m_pNode);
    if (pLeaf == NULL)
        return;
    CListMark* pMarks = pLeaf->GetMarks();
    if (pMarks->Find(this) != NULL)
        return;
    POSITION pos = pMarks->GetHeadPosition();
    while (pos != NULL)
    {
        POSITION cur = pos;
        if (pMarks->GetNext(pos)->GetOffset() >= m_nOffset)
        {
            pMarks->InsertBefore(cur, this);
            return;
        }
    }
    pMarks->AddTail(this);
}

// Leaves the node and its link alone, so Attach() can put the mark back. A mark that is not listed
// is no error.
void CMark::Remove()
{
    CIDEGLeaf* pLeaf = KindOf<CIDEGLeaf>(m_pNode);
    if (pLeaf == NULL)
        return;
    POSITION pos = pLeaf->GetMarks()->Find(this);
    if (pos != NULL)
        pLeaf->GetMarks()->RemoveAt(pos);
}

// Removal comes while m_pNode still names the old leaf, and the offset is set before Attach(),
// which sorts by it.
void CMark::Move(CIDEG* pNode, int nOffset)
{
    Remove();
    m_nOffset = nOffset;
    SetNode(pNode);
    Attach();
}

void CMark::Move(const CMark& other)
{
    Move(other.m_pNode, other.m_nOffset);
}

// If the page or the path is not found the mark ends up without a node. The offset is kept in
// either case.
void CMark::Move(const CString& path, int nPage, CIDEG* pRoot)
{
    Remove();
    CIDEG* pNode = NULL;
    CIDEGINodeRoot* pTop = KindOf<CIDEGINodeRoot>(pRoot);
    CIDEGINodePage* pPage = pTop != NULL ? pTop->GetPage((UINT)nPage) : NULL;
    if (pPage != NULL)
        pNode = pPage->FindFromXPath(path);
    SetNode(pNode);
    Attach();
}

void CMark::Move(int nDelta)
{
    // Positions of a leaf run from 0 to its size; one step past the end of a
    // leaf is the start of the next one, one before the start the end of the
    // previous one.  The walk stops at the ends of the document.
    CIDEGLeaf* pLeaf = KindOf<CIDEGLeaf>(m_pNode);
    if (pLeaf == NULL)
        return;
    int nOffset = m_nOffset + nDelta;
    while (nOffset > pLeaf->Size())
    {
        CIDEGLeaf* pNext = pLeaf->Next();
        if (pNext == NULL)
        {
            nOffset = pLeaf->Size();
            break;
        }
        // A leaf of size n has n + 1 positions. With sizes 3 and 5, moving 3 on from offset 2
        // gives 5, past 3, and so 5 - 4 = 1 in the next leaf.
        nOffset -= pLeaf->Size() + 1;
        pLeaf = pNext;
    }
    while (nOffset < 0)
    {
        CIDEGLeaf* pPrev = pLeaf->Prev();
        if (pPrev == NULL)
        {
            nOffset = 0;
            break;
        }
        nOffset += pPrev->Size() + 1;
        pLeaf = pPrev;
    }
    Move(pLeaf, nOffset);
}

// CONTEXT holds the names of the node and its neighbours, TREE the offset and the way up to the
// top. Offset 3 in a word "cat", child 2 of a LINE that is child 0 of the top, gives "3  2/cat
// 0/LINE".
void CMark::DescriptorFor(CAttributes& attrs)
{
    if (m_pNode == NULL)
        return;
    CString context = m_pNode->GetName();
    CIDEGINode* pParent = m_pNode->GetParent();
    if (pParent != NULL)
    {
        int nIndex = pParent->GetChildIndex(m_pNode);
        CIDEG* pPrev = pParent->GetChild(nIndex - 1);
        CIDEG* pNext = pParent->GetChild(nIndex + 1);
        if (pPrev != NULL)
            context += " " + pPrev->GetName();
        if (pNext != NULL)
            context += " " + pNext->GetName();
    }
    CString tree;
    tree.Format("%d ", m_nOffset);
    for (CIDEG* pNode = m_pNode; pNode->GetParent() != NULL; pNode = pNode->GetParent())
    {
        CString level;
        level.Format(" %d/", pNode->ChildNum());
        tree += level + pNode->GetName();
    }
    attrs.SetAttr("CONTEXT", context);
    attrs.SetAttr("TREE", tree);
}

// Follows a TREE value down from pTop, checking the name at each level without regard to case.
// Nothing is assigned until the whole path has matched. Unlike the other forms of Move(), this one
// leaves Attach() to the caller.
void CMark::Move(CAttributes& attrs, CIDEG* pTop)
{
    CString tree;
    if (pTop == NULL || !attrs.GetAttr("TREE", tree))
        return;
    tree.TrimLeft();
    tree.TrimRight();
    // Tokens: the offset, then "index/name" from the mark's level up.
    CStringList tokens;
    int nStart = 0;
    while (nStart < tree.GetLength())
    {
        int nSpace = tree.Find(' ', nStart);
        if (nSpace < 0)
            nSpace = tree.GetLength();
        if (nSpace > nStart)
            tokens.AddTail(tree.Mid(nStart, nSpace - nStart));
        nStart = nSpace + 1;
    }
    if (tokens.GetCount() < 2)
        return;
    int nOffset = atoi(tokens.GetHead());
    CIDEG* pNode = pTop;
    POSITION pos = tokens.GetTailPosition();
    // The tokens are taken from the last, which is the level below the top, and the loop stops
    // before the head, which holds the offset. atoi() reads the index and ends at the slash.
    while (pos != NULL && pos != tokens.GetHeadPosition())
    {
        CString token = tokens.GetPrev(pos);
        int nSlash = token.Find('/');
        CString name = nSlash >= 0 ? token.Mid(nSlash + 1) : CString();
        CIDEGINode* pInner = KindOf<CIDEGINode>(pNode);
        CIDEG* pChild = pInner != NULL ? pInner->GetChild(atoi(token)) : NULL;
        if (pChild == NULL || (nSlash >= 0 && pChild->GetName().CompareNoCase(name) != 0))
            return;   // no match: the mark stays as it was
        pNode = pChild;
    }
    SetNode(pNode);
    m_nOffset = nOffset;
}
