// Nodes of the document tree and the phase protocol.
#include "Engine.h"
#include "ClassLib.h"
#include "PhaseWalk.h"

#include <stdlib.h>

// Builds and maintains a tree in which an inner node owns its children and a node also carries
// behaviours: an observer list, a priority-ordered active list and one owner. Format, paint, copy,
// event, split and join each hand RunProtocol before-hooks, after-hooks and the node's own work,
// which lives in the *Node methods that inner nodes override to reach their children. Format turns
// document rectangles into device rectangles, which hit tests then use. Commit writes the
// context's cut and transform into the document rectangles and drops nodes that report themselves
// finished. Behaviour links are kept on both sides, so either end can be destroyed first.
IMPLEMENT_SERIAL(CIDEG, CEventListener, 1)
IMPLEMENT_SERIAL(CIDEGINode, CIDEG, 1)

namespace {

// "Contains, edges included" of the hit test; an empty rectangle (a node
// formatted away or without content) is never hit, or it would win every
// hit at its corner with its area of 0.
BOOL HitRect(const CRect& rect, const CPoint& point, UINT nSlop)
{
    // The test comes before the growing, because a slop would give an empty rectangle a real
    // extent.
    if (rect.IsRectEmpty())
        return FALSE;
    CRect grown = rect;
    grown.InflateRect((int)nSlop, (int)nSlop);
    // Both far edges count, unlike CRect::PtInRect, which leaves out right and bottom. A rectangle
    // from 10 to 20 with a slop of 3 is hit from 7 up to and including 23.
    return point.x >= grown.left && point.x <= grown.right &&
           point.y >= grown.top && point.y <= grown.bottom;
}

// A node counts as its own ancestor, and a NULL pNode gives FALSE because the loop never starts.
BOOL IsAncestorOrSelf(CIDEG* pAncestor, CIDEG* pNode)
{
    for (CIDEG* p = pNode; p != NULL; p = p->GetParent())
        if (p == pAncestor)
            return TRUE;
    return FALSE;
}

CIDEG* TopOf(CIDEG* pNode)
{
    // Needs a non-null node; a node without a parent is its own top.
    while (pNode->GetParent() != NULL)
        pNode = pNode->GetParent();
    return pNode;
}

// Takes a behaviour out of a list that is being walked, and out of the
// pass's context, and deletes it: its edit has been applied (commit).
void DeleteCommitted(CIDEG* pNode, CBehavior* pBehavior, BOOL bObserver,
                     CGraphicsContext* pContext)
{
    // The flag names the list being walked, so an entry of the same behaviour in the node's other
    // list is not taken out here.
    if (bObserver)
        pNode->RemoveObserver(pBehavior);
    else
        pNode->RemoveActive(pBehavior);
    // The context holds plain pointers in its listeners and paint extensions. Both must let go
    // before the delete at the end, or later phases of the pass would call a dead object.
    if (pContext != NULL)
    {
        if (pBehavior->IsKindOf(RUNTIME_CLASS(CContextListener)))
            pContext->RemoveListener((CContextListener*)pBehavior);
        POSITION pos = pContext->m_paintExtensions.Find(pBehavior);
        if (pos != NULL)
            pContext->m_paintExtensions.RemoveAt(pos);
    }
    delete pBehavior;
}

} // namespace

// ---------------------------------------------------------------------------
// Construction and structure

CIDEG::CIDEG()
{
    // Copy and SetOwner read the old owner before they replace it, so each constructor runs
    // IDEG_init first to make that pointer NULL.
    IDEG_init();
}

CIDEG::CIDEG(const char* name, CAttributes* pAttrs)
{
    IDEG_init();
    if (name != NULL)
        m_strName = name;
    if (pAttrs != NULL)
        m_attributes.Copy(*pAttrs);
}

CIDEG::CIDEG(const CIDEG& other)
    : CEventListener()
{
    // The members need their starting values first: Copy drops the present owner and observers
    // before it takes over those of the other node.
    IDEG_init();
    CIDEG::Copy(other);
}

CIDEG::~CIDEG()
{
    // Rule a: every behaviour still pointing at this node forgets it.
    while (!m_links.IsEmpty())
    {
        // The loop ends only if UnlinkAll removes this behaviour's entries from m_links.
        // ForgetNode comes first, while the behaviour is still linked.
        CBehavior* pBehavior = m_links.GetHead();
        pBehavior->ForgetNode(this);
        pBehavior->UnlinkAll(this);
    }
    // When the parent itself is deleting this node, or has already taken it out, DelChild finds no
    // entry and does nothing.
    if (m_pParent != NULL)
        m_pParent->DelChild(this);
}

void CIDEG::IDEG_init()
{
    m_strName.Empty();
    m_pParent = NULL;
    m_pOwner = NULL;
    m_rectDocument.SetRectEmpty();
    m_rectDevice.SetRectEmpty();
    m_dwClipped = 0;
    // A new node starts dirty, so the first unforced Format does not skip it.
    m_dwDirty = 1;
}

// Takes over name, geometry, attributes, dirty word, owner and observers. Children, active
// behaviours and the clipped flag are not carried over.
void CIDEG::Copy(const CIDEG& other)
{
    if (&other == this)
        return;
    m_strName = other.m_strName;
    // Just the pointer is taken: the parent's child list does not gain this node. A caller that
    // wants the copy in a tree still has to add it, as SplitNode does with AddChild, which also
    // sets the right parent.
    m_pParent = other.m_pParent;
    SetOwner(other.m_pOwner);
    m_rectDevice = other.m_rectDevice;
    m_rectDocument = other.m_rectDocument;
    // The present observers go through RemoveObserver, so each of them also loses its link to this
    // node. Each call shortens the list, which ends the loop.
    while (!m_observers.IsEmpty())
        RemoveObserver(m_observers.GetHead());
    POSITION pos = other.m_observers.GetHeadPosition();
    while (pos != NULL)
        AddObserver(other.m_observers.GetNext(pos));
    m_dwDirty = other.m_dwDirty;
    m_attributes.Copy(other.m_attributes);
}

// Keeps the pointer and the owner's link in step. The same owner again returns early, so it is not
// linked a second time; NULL just releases the old one.
void CIDEG::SetOwner(CBehavior* pOwner)
{
    if (pOwner == m_pOwner)
        return;
    if (m_pOwner != NULL)
        m_pOwner->UnlinkNode(this);
    m_pOwner = pOwner;
    if (pOwner != NULL)
        pOwner->LinkNode(this);
}

// Touches bit 0 alone and this node alone. MarkDirty is the call that also climbs to the
// ancestors.
void CIDEG::SetReformatFlag(BOOL bFlag)
{
    if (bFlag)
        m_dwDirty |= 1;
    else
        m_dwDirty &= ~(DWORD)1;
}

BOOL CIDEG::GetAttr(const char* name, CString& value) const
{
    return m_attributes.GetAttr(name, value);
}

void CIDEG::PutAttr(const char* name, const char* value)
{
    m_attributes.SetAttr(name, value);
}

void CIDEG::AddObserver(CBehavior* pBehavior)
{
    // A behaviour stands in the observer list at most once, so a repeated call adds neither an
    // entry nor a link.
    if (pBehavior == NULL || m_observers.Find(pBehavior) != NULL)
        return;
    m_observers.AddTail(pBehavior);
    pBehavior->LinkNode(this);
}

BOOL CIDEG::RemoveObserver(CBehavior* pBehavior)
{
    POSITION pos = m_observers.Find(pBehavior);
    // An unknown behaviour returns before UnlinkNode, so a link it may hold through the active
    // list or as owner is left alone.
    if (pos == NULL)
        return FALSE;
    m_observers.RemoveAt(pos);
    pBehavior->UnlinkNode(this);
    return TRUE;
}

// Keeps the active list in falling priority; bAfter chooses the end of the run of equals. In a
// list of 9, 5, 5, 2 a new 5 goes behind the second 5 with bAfter and before the first 5 without
// it.
void CIDEG::InsertActive(CBehavior* pBehavior, BOOL bAfter)
{
    if (pBehavior == NULL)
        return;
    POSITION existing = m_active.Find(pBehavior);
    if (existing != NULL)
        m_active.RemoveAt(existing);   // moved within its run; still linked
    else
        pBehavior->LinkNode(this);
    int nPriority = pBehavior->GetPriority();
    if (bAfter)
    {
        // Behind the last member of at least its priority.
        POSITION pos = m_active.GetTailPosition();
        while (pos != NULL)
        {
            // GetPrev moves pos on, so the place of the member being compared is kept for the
            // insertion.
            POSITION cur = pos;
            if (m_active.GetPrev(pos)->GetPriority() >= nPriority)
            {
                m_active.InsertAfter(cur, pBehavior);
                return;
            }
        }
        // No member has at least this priority, or the list is empty, so the new one leads.
        m_active.AddHead(pBehavior);
    }
    else
    {
        // Before the first member of at most its priority.
        POSITION pos = m_active.GetHeadPosition();
        while (pos != NULL)
        {
            POSITION cur = pos;
            if (m_active.GetNext(pos)->GetPriority() <= nPriority)
            {
                m_active.InsertBefore(cur, pBehavior);
                return;
            }
        }
        // Every member has a higher priority, or the list is empty, so the new one goes last.
        m_active.AddTail(pBehavior);
    }
}

BOOL CIDEG::RemoveActive(CBehavior* pBehavior)
{
    POSITION pos = m_active.Find(pBehavior);
    if (pos == NULL)
        return FALSE;
    m_active.RemoveAt(pos);
    pBehavior->UnlinkNode(this);
    return TRUE;
}

// Drops the pointers without calling back into the behaviour, unlike RemoveObserver and
// RemoveActive. The behaviour's side of the link therefore has to be settled by the caller.
void CIDEG::ForgetBehavior(CBehavior* pBehavior)
{
    POSITION pos;
    while ((pos = m_observers.Find(pBehavior)) != NULL)
        m_observers.RemoveAt(pos);
    while ((pos = m_active.Find(pBehavior)) != NULL)
        m_active.RemoveAt(pos);
    if (m_pOwner == pBehavior)
        m_pOwner = NULL;
}

// ---------------------------------------------------------------------------
// Navigation

CIDEGLeaf* CIDEG::First()
{
    // A plain node offers no leaf. The walks in Neighbour and EdgeLeaf read NULL as "nothing here"
    // and go on to the next sibling.
    return NULL;
}

CIDEGLeaf* CIDEG::Last()
{
    return NULL;
}

namespace {

// Returns the element at pos and moves pos past it, so pos must not be NULL on entry.
CIDEG* Advance(CListIDEG* pList, POSITION& pos, BOOL bForward)
{
    return bForward ? pList->GetNext(pos) : pList->GetPrev(pos);
}

// The node nLevels below along the first (last) children.
CIDEG* Descend(CIDEG* pNode, int nLevels, BOOL bFirst)
{
    // With 0 levels the node itself is the answer. One child is tried per level, the first or the
    // last, so NULL means that this edge of the subtree is too shallow.
    for (int i = 0; i < nLevels; i++)
    {
        CIDEGINode* pInner = KindOf<CIDEGINode>(pNode);
        if (pInner == NULL || pInner->CountChildren() == 0)
            return NULL;
        pNode = bFirst ? pInner->GetChildren()->GetHead() : pInner->GetChildren()->GetTail();
    }
    return pNode;
}

// Climbs from a node until an ancestor has a later (earlier) child that
// yields something; nLevels > 0 bounds the climb.  With bLeaf the answer is
// that child's first (last) leaf, otherwise the node at the start's depth.
// Subtrees that yield nothing are passed over rather than ending the walk.
CIDEG* Neighbour(CIDEG* pStart, BOOL bForward, BOOL bLeaf, int nLevels)
{
    // Counts the levels climbed, both to bound the climb and to know how far to descend again.
    int nClimbed = 0;
    for (CIDEG* pNode = pStart; pNode->GetParent() != NULL; pNode = pNode->GetParent())
    {
        if (nLevels > 0 && nClimbed == nLevels)
            break;
        nClimbed++;
        CListIDEG* pSiblings = pNode->GetParent()->GetChildren();
        POSITION pos = pSiblings->Find(pNode);
        // A node whose parent does not list it has no siblings to offer, and the climb goes on
        // from the parent.
        if (pos == NULL)
            continue;
        // This first step moves past pNode itself, so that the loop begins with its neighbour.
        Advance(pSiblings, pos, bForward);
        while (pos != NULL)
        {
            CIDEG* pSibling = Advance(pSiblings, pos, bForward);
            // After n climbs the siblings lie n - 1 levels above the start's depth. With one climb
            // the sibling itself is the answer; with three, the node two levels below it is.
            CIDEG* pFound = bLeaf ? (CIDEG*)(bForward ? pSibling->First() : pSibling->Last())
                                  : Descend(pSibling, nClimbed - 1, bForward);
            if (pFound != NULL)
                return pFound;
        }
    }
    return NULL;
}

} // namespace

CIDEGLeaf* CIDEG::Next()
{
    // The cast holds because in leaf mode the result comes from First() or Last(), which return
    // leaves. The 0 leaves the climb unbounded, so the walk crosses the whole tree.
    return (CIDEGLeaf*)Neighbour(this, TRUE, TRUE, 0);
}

CIDEGLeaf* CIDEG::Prev()
{
    return (CIDEGLeaf*)Neighbour(this, FALSE, TRUE, 0);
}

CIDEG* CIDEG::First(int nLevels)
{
    return Descend(this, nLevels, TRUE);
}

CIDEG* CIDEG::Last(int nLevels)
{
    return Descend(this, nLevels, FALSE);
}

CIDEG* CIDEG::Next(int nLevels)
{
    // Stays at this node's depth and climbs at most nLevels: with 1 just the siblings count, while
    // 0 sets no bound.
    return Neighbour(this, TRUE, FALSE, nLevels);
}

CIDEG* CIDEG::Prev(int nLevels)
{
    return Neighbour(this, FALSE, FALSE, nLevels);
}

// Climbs from this node and tests each ancestor against pOther's parent chain, so the first match
// is the lowest one. If pOther lies below this node, the answer is this node itself.
CIDEG* CIDEG::CommonAncestor(CIDEG* pOther)
{
    if (pOther == NULL)
        return NULL;
    for (CIDEG* pNode = this; pNode != NULL; pNode = pNode->m_pParent)
        if (IsAncestorOrSelf(pNode, pOther))
            return pNode;
    return NULL;
}

// Negative when this node comes first in document order, positive when it comes later. An ancestor
// and its descendant compare as 0, as does a NULL pOther.
int CIDEG::Compare(CIDEG* pOther)
{
    CIDEG* pCommon = CommonAncestor(pOther);
    // Also 0 for nodes of different trees, which have no order.
    if (pCommon == NULL || pCommon == this || pCommon == pOther)
        return 0;
    // The shared ancestor is neither of the two nodes, so both climbs are sure to stop at a child
    // of it. Their positions there decide: child 1 against child 4 gives -3.
    CIDEG* pMine = this;
    while (pMine->m_pParent != pCommon)
        pMine = pMine->m_pParent;
    CIDEG* pTheirs = pOther;
    while (pTheirs->m_pParent != pCommon)
        pTheirs = pTheirs->m_pParent;
    // The cast holds because pCommon was reached as a parent, and parents are inner nodes.
    CIDEGINode* pInner = (CIDEGINode*)pCommon;
    return pInner->GetChildIndex(pMine) - pInner->GetChildIndex(pTheirs);
}

int CIDEG::GetDepth() const
{
    int nDepth = 0;
    for (CIDEGINode* p = m_pParent; p != NULL; p = p->GetParent())
        nDepth++;
    // The top of the tree has depth 0.
    return nDepth;
}

int CIDEG::ChildNum()
{
    // Gives -1 at the top, and also when the parent does not list this node.
    return m_pParent != NULL ? m_pParent->GetChildIndex(this) : -1;
}

BOOL CIDEG::ContainsText()
{
    return FALSE;
}

CString CIDEG::GetName()
{
    return m_strName;
}

// ---------------------------------------------------------------------------
// Paths

void CIDEG::GetXPath(CString& path)
{
    // The top step carries a name without an index. The recursion writes the ancestors first, so
    // the steps come out from the top down, appended to whatever path already holds.
    if (m_pParent == NULL)
    {
        path += "/";
        path += m_strName;
        return;
    }
    m_pParent->GetXPath(path);
    int nIndex = 0;
    POSITION pos = m_pParent->GetChildren()->GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pSibling = m_pParent->GetChildren()->GetNext(pos);
        if (pSibling == this)
            break;
        // The index counts from 0 among earlier siblings of the same name. With the children P, T,
        // P the last one becomes "/P[1]".
        if (pSibling->m_strName == m_strName)
            nIndex++;
    }
    CString step;
    step.Format("/%s[%d]", (LPCSTR)m_strName, nIndex);
    path += step;
}

CIDEG* CIDEG::FindFromXPath(const char*)
{
    // A plain node has no children, so nothing below it can match.
    return NULL;
}

// Resolves one step against this node's children and hands the rest, which again starts with a
// slash, to the child found. The first step therefore names a child, not this node.
CIDEG* CIDEGINode::FindFromXPath(const char* path)
{
    if (path == NULL || path[0] != '/')
        return NULL;
    // A lone slash means the node itself.
    if (path[1] == '\0')
        return this;
    const char* pStep = path + 1;
    const char* pEnd = pStep;
    while (*pEnd != '\0' && *pEnd != '[' && *pEnd != '/')
        pEnd++;
    CString step(pStep, (int)(pEnd - pStep));
    // A step without brackets keeps 0 and takes the first child of that name.
    unsigned long nIndex = 0;
    const char* pRest = pEnd;
    if (*pEnd == '[')
    {
        const char* pDigits = pEnd + 1;
        const char* pClose = pDigits;
        while (*pClose >= '0' && *pClose <= '9')
            pClose++;
        // Refuses an unclosed or empty index. The limit of nine digits keeps the value within
        // 999999999, which fits an unsigned long.
        if (*pClose != ']' || pClose == pDigits || pClose - pDigits > 9)
            return NULL;
        nIndex = strtoul(pDigits, NULL, 10);
        pRest = pClose + 1;
    }
    // Text straight after the name or the closing bracket, other than a new step, makes the path
    // invalid.
    if (*pRest != '\0' && *pRest != '/')
        return NULL;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        // The countdown runs on a name match alone, because && stops before it otherwise. For
        // "/P[1]" the first P sees 1 and lowers it to 0, and the second P sees 0 and is taken.
        if (pChild->GetElementName() == step && nIndex-- == 0)
            return *pRest == '\0' ? pChild : pChild->FindFromXPath(pRest);
    }
    return NULL;
}

// ---------------------------------------------------------------------------
// Dirty marking

void CIDEG::MarkDirty()
{
    // Stopping here relies on a dirty node having dirty ancestors. Format keeps to this by leaving
    // a node dirty while a child is.
    if (m_dwDirty & 1)
        return;
    m_dwDirty |= 1;
    if (m_pParent != NULL)
        m_pParent->MarkDirty();
}

void CIDEG::MarkDirtyDown()
{
    // Without children, marking downwards is the same as marking the node. The inner override
    // passes the call on instead.
    MarkDirty();
}

// Starts at the top because the range may cross branches. pTo should not come earlier in document
// order: the walk would never meet such an end, and marking would run on to the last node of the
// tree.
void CIDEG::MarkDirtyTo(CIDEG* pTo)
{
    IDEGMarkDirtyState state = IDEG_BEFORE_RANGE;
    TopOf(this)->MarkDirtyRange(state, this, pTo);
}

// The start is tested before the marking and the end after it, so both ends belong to the range,
// and a range of one node still marks that node. The state is passed by reference and carries over
// from sibling to sibling.
void CIDEG::MarkDirtyRange(IDEGMarkDirtyState& state, CIDEG* pFrom, CIDEG* pTo)
{
    if (this == pFrom)
        state = IDEG_IN_RANGE;
    // Marked with its ancestry, so that a format from the root (which skips
    // clean nodes) reaches the range.
    if (state == IDEG_IN_RANGE)
        MarkDirty();
    if (this == pTo)
        state = IDEG_AFTER_RANGE;
}

// Direct children are enough, since a dirty node further down keeps the nodes between dirty as
// well.
BOOL CIDEG::HasDirtyChild()
{
    CIDEGINode* pInner = KindOf<CIDEGINode>(this);
    if (pInner == NULL)
        return FALSE;
    POSITION pos = pInner->GetChildren()->GetHeadPosition();
    while (pos != NULL)
        if (pInner->GetChildren()->GetNext(pos)->GetReformatFlag())
            return TRUE;
    return FALSE;
}

void CIDEG::Repaint()
{
    CCodexDoc* pDoc = GetDocument();
    // A node outside a document has nothing to repaint.
    if (pDoc != NULL)
    {
        CRect rect = m_rectDevice;
        pDoc->Repaint(&rect, 3);
    }
}

// ---------------------------------------------------------------------------
// Format

CRect CIDEG::ClipDocumentRect(CGraphicsContext* pContext)
{
    // Works on a copy and leaves m_rectDocument as it is. The clipped flag is only ever raised
    // here, so callers clear it first.
    CRect rect = m_rectDocument;
    if (pContext->m_bClipOut)
    {
        CRgn piece;
        piece.CreateRectRgnIndirect(&rect);
        int nResult = piece.CombineRgn(&piece, &pContext->m_rgnClipOut, RGN_AND);
        if (nResult != NULLREGION && nResult != ERROR)
        {
            // The overlap is reduced to its bounding box, and SubtractRect cuts only if that box
            // spans the rectangle fully in one direction. From (0,0,100,50) a box (0,30,100,50)
            // leaves (0,0,100,30); a box in the middle changes nothing and sets no flag.
            CRect box;
            piece.GetRgnBox(&box);
            CRect rest;
            rest.SubtractRect(&rect, &box);
            if (rest != rect)
            {
                rect = rest;
                m_dwClipped = 1;
            }
        }
    }
    if (pContext->m_bCrop)
    {
        CRect inside;
        // No overlap with the crop means the node is cut away completely, which counts as clipped
        // too.
        if (!inside.IntersectRect(&rect, &pContext->m_rectCrop))
        {
            rect.SetRectEmpty();
            m_dwClipped = 1;
        }
        else if (inside != rect)
        {
            rect = inside;
            m_dwClipped = 1;
        }
    }
    return rect;
}

// Order matters: the cut is made in document units, then come the transform and the origin, and
// last the conversion to device units.
int CIDEG::FormatOwnWork(CGraphicsContext* pContext, BOOL bForce)
{
    m_dwClipped = 0;
    CRect rect = ClipDocumentRect(pContext);
    // A node cut away gets an empty device rectangle, so FindNode cannot hit it. FormatNode still
    // runs, because its children have geometry of their own.
    if (rect.IsRectEmpty())
        m_rectDevice.SetRectEmpty();
    else
    {
        ApplyXForm(pContext->m_xform, rect);
        rect.OffsetRect(pContext->m_ptOrigin);
        m_rectDevice.SetRect(pContext->ToDeviceX(rect.left), pContext->ToDeviceY(rect.top),
                             pContext->ToDeviceX(rect.right), pContext->ToDeviceY(rect.bottom));
    }
    return FormatNode(pContext, bForce);
}

int CIDEG::Format(CGraphicsContext* pContext, BOOL bForce)
{
    // Clean nodes end the descent here. This is why a dirty node needs dirty ancestors, unless the
    // format is forced.
    if (!bForce && !(m_dwDirty & 1))
        return 0;
    // Remains the result if the own work is not run.
    int nResult = 0;
    RunProtocol(m_observers, m_active,
        [&](CBehavior* b) { return b->FormatBefore(this, pContext); },
        [&](CBehavior* b) { return b->FormatAfter(this, pContext); },
        [&]() { nResult = FormatOwnWork(pContext, bForce); });
    // A node stays dirty while a child is: when a behaviour claimed the
    // format, the children it skipped are still to be formatted, and only a
    // dirty ancestry lets a later format reach them.
    if (!HasDirtyChild())
        m_dwDirty &= ~(DWORD)1;
    return nResult;
}

int CIDEG::FormatNode(CGraphicsContext*, int)
{
    return 0;
}

int CIDEGINode::FormatNode(CGraphicsContext* pContext, int nForce)
{
    // Children run one level deeper in the context, and the depth is restored after them.
    pContext->m_nDepth++;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
        m_children.GetNext(pos)->Format(pContext, nForce);
    pContext->m_nDepth--;
    return 0;
}

// ---------------------------------------------------------------------------
// Paint and clipboard copy

void CIDEG::Paint(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    RunProtocol(m_observers, m_active,
        [&](CBehavior* b) { return b->PaintBefore(pDC, pContext, this); },
        [&](CBehavior* b) { return b->PaintAfter(pDC, pContext, this); },
        [&]() {
            // The context's extensions bracket this node's own painting, inside the hooks of its
            // own behaviours. A claim by their before-hooks skips PaintNode, but their after-hooks
            // run all the same.
            CHookWalk extensions(pContext->m_paintExtensions);
            if (!extensions.Before([&](CBehavior* b) { return b->PaintBeforeEx(pDC, pContext, this); }))
                PaintNode(area, update, pDC, pContext);
            extensions.After([&](CBehavior* b) { return b->PaintAfterEx(pDC, pContext, this); });
        });
}

void CIDEG::PaintNode(CRect&, CRect&, CDC*, CGraphicsContext*)
{
}

// Copying uses the paint hooks, so behaviours see it as a paint of this node. The paint extensions
// of the context are not asked here.
void CIDEG::CBCopy(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                   CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection)
{
    RunProtocol(m_observers, m_active,
        [&](CBehavior* b) { return b->PaintBefore(pDC, pContext, this); },
        [&](CBehavior* b) { return b->PaintAfter(pDC, pContext, this); },
        [&]() { CBCopyNode(area, update, text, metafile, pDC, pContext, pSelection); });
}

void CIDEG::CBCopyNode(CRect&, CRect&, CString&, CMetaFileDC&, CDC*, CGraphicsContext*,
                       CContextListener*)
{
}

void CIDEGINode::PaintChildren(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    pContext->m_nDepth++;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        CRect box = pChild->GetBoundingBox();
        CRect meet;
        // A box of four zeros says nothing about where the node lies, so it is painted rather than
        // left out, as its children may still meet the update area. Other boxes must overlap it: a
        // box ending at 100 misses an area that starts at 100.
        if (box.IsRectNull() || meet.IntersectRect(&box, &update))
            pChild->Paint(area, update, pDC, pContext);
    }
    pContext->m_nDepth--;
}

void CIDEGINode::CBCopyChildren(CRect& area, CRect& update, CString& text,
                                CMetaFileDC& metafile, CDC* pDC, CGraphicsContext* pContext,
                                CContextListener* pSelection)
{
    pContext->m_nDepth++;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        CRect box = pChild->GetBoundingBox();
        CRect meet;
        // The same choice as in PaintChildren, so a copy takes in the children that a paint of
        // this area would.
        if (box.IsRectNull() || meet.IntersectRect(&box, &update))
            pChild->CBCopy(area, update, text, metafile, pDC, pContext, pSelection);
    }
    pContext->m_nDepth--;
}

void CIDEGINode::PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    PaintChildren(area, update, pDC, pContext);
}

void CIDEGINode::CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                            CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection)
{
    CBCopyChildren(area, update, text, metafile, pDC, pContext, pSelection);
}

// ---------------------------------------------------------------------------
// Move

void CIDEG::Move(UINT nPage)
{
    // Moving runs no behaviour hooks; inner nodes simply pass the page number down.
    MoveNode(nPage);
}

void CIDEG::MoveNode(UINT)
{
}

void CIDEGINode::MoveNode(UINT nPage)
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
        m_children.GetNext(pos)->Move(nPage);
}

// ---------------------------------------------------------------------------
// Events

BOOL CIDEG::Event(CCodexEvent* pEvent)
{
    // The own work runs inside a lambda without a result, so its answer is carried out through
    // this variable.
    BOOL bHandled = FALSE;
    BOOL bClaimed = RunProtocol(m_observers, m_active,
        [&](CBehavior* b) { return b->EventBefore(pEvent); },
        [&](CBehavior* b) { return b->EventAfter(pEvent); },
        [&]() { bHandled = EventNode(pEvent); });
    return bClaimed || bHandled;
}

BOOL CIDEG::EventNode(CCodexEvent* pEvent)
{
    // The owner hears of the event in both phases, but its answers are dropped. FALSE lets the
    // caller go on looking for a taker.
    if (m_pOwner != NULL)
    {
        CBehavior* pOwner = m_pOwner;
        pOwner->EventBefore(pEvent);
        // EventBefore may have replaced or removed the owner. The after-call is made only if the
        // same pointer is still in place.
        if (m_pOwner == pOwner)
            pOwner->EventAfter(pEvent);
    }
    return FALSE;
}

BOOL CIDEGINode::EventNode(CCodexEvent* pEvent)
{
    // Children are chosen by position, so an event without a point goes no further.
    if (pEvent == NULL || pEvent->m_pPoint == NULL)
        return FALSE;
    // Taken by value, so the tests for later children do not depend on what a handler does to the
    // event.
    CPoint point = *pEvent->m_pPoint;
    BOOL bContained = FALSE;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        if (pChild->GetBoundingBox().PtInRect(point))
        {
            // Set even when the child declines. A release inside some child is then not offered
            // again to its neighbours.
            bContained = TRUE;
            if (pChild->Event(pEvent))
                return TRUE;
        }
    }
    if (bContained || pEvent->GetMessageCode() != WM_LBUTTONUP)
        return FALSE;
    // A release just beside every child still reaches the one it is near.
    pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        CRect grown = pChild->GetBoundingBox();
        // PtInRect leaves out the right and bottom edges, so a child ending at x = 100 is reached
        // up to 102, and one starting at 50 from 47 on.
        grown.InflateRect(3, 3);
        if (grown.PtInRect(point) && pChild->Event(pEvent))
            return TRUE;
    }
    return FALSE;
}

// ---------------------------------------------------------------------------
// Split and join

int CIDEG::Split(UINT nAt, int nRows, CIDEG* pNewNode)
{
    // Split reports 0 for success and 1 for refusal.
    if (pNewNode == NULL || pNewNode == this)
        return 1;
    int nResult = 0;
    RunProtocol(m_observers, m_active,
        [&](CBehavior* b) { return b->SplitBefore(nAt, nRows, this, pNewNode); },
        [&](CBehavior* b) { return b->SplitAfter(nAt, nRows, this, pNewNode); },
        [&]() {
            CRect mine = m_rectDocument, theirs = pNewNode->m_rectDocument;
            // Nonzero nRows cuts at a vertical position, zero at a horizontal one. One edge of
            // each node is set, so pNewNode must already hold a copy of this node's rectangle.
            // Rows 0 to 100 split at 40 become 0 to 40 and 41 to 100.
            if (nRows)
            {
                m_rectDocument.bottom = (int)nAt;
                pNewNode->m_rectDocument.top = (int)nAt + 1;
            }
            else
            {
                m_rectDocument.right = (int)nAt;
                pNewNode->m_rectDocument.left = (int)nAt + 1;
            }
            nResult = SplitNode(nAt, nRows, pNewNode);
            if (nResult != 0)
            {
                // A split that failed leaves both nodes as they were.
                m_rectDocument = mine;
                pNewNode->m_rectDocument = theirs;
            }
            // Marked after a failure as well as after a success.
            MarkDirty();
            pNewNode->MarkDirty();
        });
    return nResult;
}

int CIDEG::SplitNode(UINT, int, CIDEG*)
{
    return 0;
}

// A dry run of SplitNode with the same tests, which changes nothing. It has to be kept in step
// with the choices made there.
BOOL CIDEGINode::CanSplitChildren(UINT nAt, int nRows)
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        CRect box = pChild->GetDocumentRect();
        int nLow = nRows ? box.top : box.left;
        int nHigh = nRows ? box.bottom : box.right;
        // A child that just touches the cut lies wholly on one side and needs no splitting.
        if (nHigh <= (int)nAt || nLow >= (int)nAt)
            continue;
        // The second half is made through the runtime class, which needs a class that MFC can
        // create dynamically.
        if (pChild->GetRuntimeClass()->m_pfnCreateObject == NULL)
            return FALSE;
        CIDEGINode* pInner = KindOf<CIDEGINode>(pChild);
        // A child crossing the cut is split in turn, so its own children have to pass as well.
        if (pInner != NULL && !pInner->CanSplitChildren(nAt, nRows))
            return FALSE;
    }
    return TRUE;
}

int CIDEGINode::SplitNode(UINT nAt, int nRows, CIDEG* pNewNode)
{
    CIDEGINode* pTarget = KindOf<CIDEGINode>(pNewNode);
    if (pTarget == NULL)
        return 1;
    // Every child that must be split can be, before anything moves: a split
    // that gave up half-way would leave content in a node that the caller
    // then discards.
    if (!CanSplitChildren(nAt, nRows))
        return 1;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        // GetNext moves pos on, so the child's own place is kept for RemoveAt, and the walk goes
        // on undisturbed.
        POSITION cur = pos;
        CIDEG* pChild = m_children.GetNext(pos);
        CRect box = pChild->GetDocumentRect();
        int nLow = nRows ? box.top : box.left;
        int nHigh = nRows ? box.bottom : box.right;
        // With a cut at 50, a child from 0 to 50 stays, one from 50 to 80 moves over whole, and
        // one from 40 to 60 is divided into 40 to 50 and 51 to 60.
        if (nHigh <= (int)nAt)
            continue;
        if (nLow >= (int)nAt)
        {
            // Taken out before AddChild, because a child may stand in one list only; AddChild then
            // sets the new parent.
            m_children.RemoveAt(cur);
            pTarget->AddChild(pChild);
            continue;
        }
        CIDEG* pCopy = (CIDEG*)pChild->GetRuntimeClass()->CreateObject();
        // Copy supplies the rectangle from which Split cuts the second half. It also brings the
        // old parent pointer, which AddChild replaces.
        pCopy->Copy(*pChild);
        pTarget->AddChild(pCopy);
        if (pChild->Split(nAt, nRows, pCopy) != 0)
        {
            // Undoes the AddChild, so that the new node does not keep a pointer to the deleted
            // copy.
            pTarget->DelChild(pCopy);
            pCopy->SetParent(NULL);
            delete pCopy;
            return 1;
        }
    }
    return 0;
}

// Takes pOther's content into this node and deletes pOther. A caller must not use pOther after the
// join has been carried out; a refusal with 1 leaves it alive.
int CIDEG::Join(CIDEG* pOther, int nFlag)
{
    if (pOther == NULL)
        return 1;
    int nResult = 0;
    // The observers of the other node are walked from a snapshot: the other
    // node is deleted by the join, before the after-hooks run.
    RunProtocol(pOther->m_observers, m_active,
        [&](CBehavior* b) { return b->JoinBefore(pOther, nFlag); },
        [&](CBehavior* b) { return b->JoinAfter(this, nFlag); },
        [&]() {
            // Joining a node with itself or with a relative in its own line would delete this node
            // or part of its own tree. Nodes of different classes are refused too.
            if (pOther == this || pOther->GetRuntimeClass() != GetRuntimeClass() ||
                IsAncestorOrSelf(pOther, this) || IsAncestorOrSelf(this, pOther))
            {
                nResult = 1;
                return;
            }
            // UnionRect ignores an empty rectangle, so a node without extent does not stretch the
            // result.
            m_rectDevice.UnionRect(&m_rectDevice, &pOther->m_rectDevice);
            m_rectDocument.UnionRect(&m_rectDocument, &pOther->m_rectDocument);
            // Must come before the delete: the destructor of an inner node deletes the children
            // still in it.
            nResult = JoinNode(pOther, nFlag);
            delete pOther;
            MarkDirty();
        });
    return nResult;
}

int CIDEG::JoinNode(CIDEG*, int)
{
    return 0;
}

int CIDEGINode::JoinNode(CIDEG* pOther, int nFlag)
{
    CIDEGINode* pSource = KindOf<CIDEGINode>(pOther);
    if (pSource == NULL)
        return 0;
    // A nonzero flag puts the other node's children in front, zero puts them behind.
    if (nFlag)
    {
        while (!pSource->m_children.IsEmpty())
        {
            // Taking from the tail and adding at the head keeps their order: A, B joined in front
            // of C moves B first, then A, and gives A, B, C.
            CIDEG* pChild = pSource->m_children.RemoveTail();
            m_children.AddHead(pChild);
            pChild->SetParent(this);
        }
    }
    else
    {
        while (!pSource->m_children.IsEmpty())
        {
            CIDEG* pChild = pSource->m_children.RemoveHead();
            m_children.AddTail(pChild);
            pChild->SetParent(this);
        }
    }
    return 0;
}

// ---------------------------------------------------------------------------
// Hit tests

CIDEG* CIDEG::FindNode(CPoint* pPoint, UINT nSlop)
{
    if (pPoint == NULL || !HitRect(m_rectDevice, *pPoint, nSlop))
        return NULL;
    return this;
}

// Answers with the smallest hit among the children's answers. This inner node is not returned
// itself: a point inside it but on no child gives NULL.
CIDEG* CIDEGINode::FindNode(CPoint* pPoint, UINT nSlop)
{
    // Tested first, so a child sticking out of this rectangle is not found there, even if the
    // point lies on it.
    if (pPoint == NULL || !HitRect(m_rectDevice, *pPoint, nSlop))
        return NULL;
    CIDEG* pBest = NULL;
    LONGLONG nBestArea = 0;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pHit = m_children.GetNext(pos)->FindNode(pPoint, nSlop);
        if (pHit == NULL)
            continue;
        CRect box = pHit->GetBoundingBox();
        // Widened before multiplying, because the product can pass 32 bits: 70000 by 70000 is
        // 4900000000.
        LONGLONG nArea = (LONGLONG)box.Width() * box.Height();
        // On equal areas the earlier child wins, because the comparison is strict.
        if (pBest == NULL || nArea < nBestArea)
        {
            pBest = pHit;
            nBestArea = nArea;
        }
    }
    return pBest;
}

// ---------------------------------------------------------------------------
// Commit

int CIDEG::Commit(CGraphicsContext* pContext)
{
    // Step 1: every CommitBefore; a behaviour reporting its edit applied is
    // taken out and deleted.
    {
        // The walk object stands in for the list, which DeleteCommitted changes during the loop.
        // An entry can be NULL and is then passed over.
        CBehaviorWalk observers(m_observers);
        for (int i = 0; i < observers.GetCount(); i++)
            if (observers[i] != NULL && observers[i]->CommitBefore(this, pContext))
                DeleteCommitted(this, observers[i], TRUE, pContext);
        CBehaviorWalk active(m_active);
        for (int i = 0; i < active.GetCount(); i++)
            if (active[i] != NULL && active[i]->CommitBefore(this, pContext))
                DeleteCommitted(this, active[i], FALSE, pContext);
    }
    // Steps 2 and 3: the cut, transform and origin become the stored
    // geometry.
    m_dwClipped = 0;
    CRect rect = m_rectDocument;
    // An empty rectangle bypasses the cut, as a crop would flag it as clipped although nothing was
    // lost.
    if (!rect.IsRectEmpty())
        rect = ClipDocumentRect(pContext);
    if (!rect.IsRectEmpty())
    {
        // The same steps as in FormatOwnWork, but ending in document units, with no conversion to
        // device units.
        ApplyXForm(pContext->m_xform, rect);
        rect.OffsetRect(pContext->m_ptOrigin);
    }
    m_rectDocument = rect;
    // Step 4.
    int nResult = CommitNode(pContext);
    // A result of 1 means that the node is finished and its parent will delete it. Spans must be
    // moved off now, while the node is still in the tree and can find its neighbours.
    if (nResult == 1)
        PreDeleteNode(this);
    // Step 5: every CommitAfter, from a fresh snapshot (step 4 may have
    // deleted spans of these lists).
    m_dwClipped = 0;
    {
        CBehaviorWalk active(m_active);
        // Reverse of step 1: active behaviours before observers, and each list from its end. The
        // hooks thus close in the opposite order to the one they opened in.
        for (int i = active.GetCount() - 1; i >= 0; i--)
            if (active[i] != NULL && active[i]->CommitAfter(this, pContext))
                DeleteCommitted(this, active[i], FALSE, pContext);
        CBehaviorWalk observers(m_observers);
        for (int i = observers.GetCount() - 1; i >= 0; i--)
            if (observers[i] != NULL && observers[i]->CommitAfter(this, pContext))
                DeleteCommitted(this, observers[i], TRUE, pContext);
    }
    // Set directly, without climbing; ancestors that are being committed do the same for
    // themselves once their children are done.
    m_dwDirty |= 1;
    return nResult;
}

int CIDEG::CommitNode(CGraphicsContext*)
{
    // A plain node is finished by a commit unless a derived class answers otherwise.
    return 1;
}

int CIDEGINode::CommitNode(CGraphicsContext* pContext)
{
    pContext->m_nDepth++;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        POSITION cur = pos;
        CIDEG* pChild = m_children.GetNext(pos);
        // Any nonzero answer removes the child. It leaves the list before the delete, so its
        // destructor finds no entry to take out, and pos already points to the next one.
        if (pChild->Commit(pContext) != 0)
        {
            m_children.RemoveAt(cur);
            delete pChild;
        }
    }
    pContext->m_nDepth--;
    // An inner node left without children asks to be removed as well, so an emptied branch
    // disappears level by level.
    return m_children.IsEmpty() ? 1 : 0;
}

// Moves the span ends that stand in pNode to its neighbours. The call climbs with pNode unchanged,
// because a span touching it may be active on an ancestor instead.
void CIDEG::PreDeleteNode(CIDEG* pNode)
{
    // Deleting, removing and attaching spans changes m_active, so the loop runs over a walk of it.
    CBehaviorWalk active(m_active);
    for (int i = 0; i < active.GetCount(); i++)
    {
        CSpan* pSpan = KindOf<CSpan>(active[i]);
        if (pSpan == NULL || !pSpan->IsAttached())
            continue;
        CMark* pStart = pSpan->GetStart();
        CMark* pEnd = pSpan->GetEnd();
        // A span already moved at a lower level matches neither test when an ancestor meets it
        // again, and is left alone.
        BOOL bStarts = pStart->GetNode() == pNode;
        BOOL bEnds = pEnd->GetNode() == pNode;
        if (bStarts && bEnds)
        {
            // Both ends lie in the node that goes, so nothing of the span would remain.
            delete pSpan;
        }
        else if (bStarts)
        {
            // The start moves to the next leaf; the end stays where it was,
            // offset included.
            CIDEG* pEndNode = pEnd->GetNode();
            // Read before Remove, so that the end can be put back no matter what detaching does to
            // the marks.
            int nEndOffset = pEnd->GetOffset();
            pSpan->Remove();
            pStart->Move(pNode->Next(), 0);
            pEnd->Move(pEndNode, nEndOffset);
            pSpan->Attach();
        }
        else if (bEnds)
        {
            // The end moves to the end of the previous leaf; the start stays.
            CIDEG* pStartNode = pStart->GetNode();
            int nStartOffset = pStart->GetOffset();
            // Looked up before the span is detached. It is NULL when no leaf comes earlier, which
            // is why the offset below falls back to 0.
            CIDEGLeaf* pPrev = pNode->Prev();
            pSpan->Remove();
            pStart->Move(pStartNode, nStartOffset);
            pEnd->Move(pPrev, pPrev != NULL ? pPrev->Size() : 0);
            pSpan->Attach();
        }
    }
    if (m_pParent != NULL)
        m_pParent->PreDeleteNode(pNode);
}

// ---------------------------------------------------------------------------
// Neighbours that answer for the node

CDIB* CIDEG::GetThumbnail()
{
    // This and the next few getters pass the question up until a class that knows the answer
    // overrides them. Without such an ancestor the result is NULL, or 0 for the page number.
    return m_pParent != NULL ? m_pParent->GetThumbnail() : NULL;
}

CIDEGINodeRoot* CIDEG::GetRoot()
{
    return m_pParent != NULL ? m_pParent->GetRoot() : NULL;
}

UINT CIDEG::GetParentPageNumber()
{
    return m_pParent != NULL ? m_pParent->GetParentPageNumber() : 0;
}

CIDEGINodePage* CIDEG::GetParentPage()
{
    return m_pParent != NULL ? m_pParent->GetParentPage() : NULL;
}

CIDEGINodePage* CIDEG::GetFirstPage()
{
    return m_pParent != NULL ? m_pParent->GetFirstPage() : NULL;
}

CIDEGINodePage* CIDEG::GetLastPage()
{
    return m_pParent != NULL ? m_pParent->GetLastPage() : NULL;
}

CMediaAdaptor* CIDEG::GetMediaAdaptor()
{
    // Unlike its neighbours, this question is not passed up to the parent.
    return NULL;
}

CCodexDoc* CIDEG::GetDocument()
{
    return m_pParent != NULL ? m_pParent->GetDocument() : NULL;
}

// ---------------------------------------------------------------------------
// Archive form: name, document and device rectangles, attributes, dirty
// word, clipped flag; an inner node adds its children as an object list.

void CIDEG::Serialize(CArchive& ar)
{
    if (ar.IsStoring())
    {
        // The loading branch must read in exactly this order, so a field added here has to be
        // added there at the same place.
        ar << m_strName;
        ar << (LONG)m_rectDocument.left << (LONG)m_rectDocument.top
           << (LONG)m_rectDocument.right << (LONG)m_rectDocument.bottom;
        ar << (LONG)m_rectDevice.left << (LONG)m_rectDevice.top
           << (LONG)m_rectDevice.right << (LONG)m_rectDevice.bottom;
        m_attributes.Serialize(ar);
        ar << (DWORD)m_dwDirty << (DWORD)m_dwClipped;
    }
    else
    {
        LONG l, t, r, b;
        ar >> m_strName;
        ar >> l >> t >> r >> b;
        m_rectDocument.SetRect(l, t, r, b);
        ar >> l >> t >> r >> b;
        m_rectDevice.SetRect(l, t, r, b);
        m_attributes.Serialize(ar);
        ar >> m_dwDirty >> m_dwClipped;
        // Parent and owner are not archived. An inner node that is loading sets the parent when it
        // adds this node; SetOwner is used so that a former owner loses its link as well.
        m_pParent = NULL;
        SetOwner(NULL);
    }
}

// ---------------------------------------------------------------------------
// CIDEGINode

CIDEGINode::CIDEGINode()
{
}

CIDEGINode::CIDEGINode(const char* name, CAttributes* pAttrs)
    : CIDEG(name, pAttrs)
{
}

CIDEGINode::CIDEGINode(const CIDEGINode& other)
    : CIDEG(other)
{
}

CIDEGINode::~CIDEGINode()
{
    // A child keeps its parent while it goes, so that it still reaches the
    // document (a word takes its undo records along).
    while (!m_children.IsEmpty())
        delete m_children.RemoveHead();
}

// The node takes ownership and deletes the child in its destructor. The child must already be out
// of any other list, since no former parent is told.
void CIDEGINode::AddChild(CIDEG* pChild)
{
    if (pChild == NULL)
        return;
    m_children.AddTail(pChild);
    pChild->SetParent(this);
}

// Takes the child out without deleting it or clearing its parent pointer, so ownership passes back
// to the caller.
void CIDEGINode::DelChild(CIDEG* pChild)
{
    POSITION pos = m_children.Find(pChild);
    if (pos != NULL)
        m_children.RemoveAt(pos);
}

void CIDEGINode::InsertChild(CIDEG* pChild, CIDEG* pReference, BOOL bBefore)
{
    if (pChild == NULL || pChild == pReference)
        return;
    if (pReference != NULL)
    {
        POSITION pos = m_children.Find(pReference);
        // An unknown reference inserts nothing, and the child stays with the caller.
        if (pos == NULL)
            return;
        if (bBefore)
            m_children.InsertBefore(pos, pChild);
        else
            m_children.InsertAfter(pos, pChild);
    }
    else if (bBefore)
        m_children.AddHead(pChild);
    else
        m_children.AddTail(pChild);
    pChild->SetParent(this);
}

// A non-null pReference has to be another child of this node. With NULL the child goes to the
// front whatever bBefore says, whereas InsertChild would choose an end by it.
void CIDEGINode::MoveChild(CIDEG* pChild, CIDEG* pReference, BOOL bBefore)
{
    if (pChild == NULL || pChild == pReference)
        return;
    // Taken out first, so the child does not end up in the list twice.
    DelChild(pChild);
    if (pReference == NULL)
    {
        m_children.AddHead(pChild);
        pChild->SetParent(this);
    }
    else
        InsertChild(pChild, pReference, bBefore);
}

CIDEG* CIDEGINode::GetChild(int nIndex)
{
    // Both ends of the range are checked, because GetAt needs a valid position.
    if (nIndex < 0 || nIndex >= m_children.GetCount())
        return NULL;
    return m_children.GetAt(m_children.FindIndex(nIndex));
}

// Counts from 0 and gives -1 for a node that is not a direct child.
int CIDEGINode::GetChildIndex(CIDEG* pChild)
{
    int nIndex = 0;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        if (m_children.GetNext(pos) == pChild)
            return nIndex;
        nIndex++;
    }
    return -1;
}

CIDEGLeaf* CIDEGINode::First()
{
    return EdgeLeaf(TRUE);
}

CIDEGLeaf* CIDEGINode::Last()
{
    return EdgeLeaf(FALSE);
}

// Children without any leaf are passed over, so an empty inner node at the edge does not hide the
// leaves behind it.
CIDEGLeaf* CIDEGINode::EdgeLeaf(BOOL bFirst)
{
    POSITION pos = bFirst ? m_children.GetHeadPosition() : m_children.GetTailPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = Advance(&m_children, pos, bFirst);
        CIDEGLeaf* pLeaf = bFirst ? pChild->First() : pChild->Last();
        if (pLeaf != NULL)
            return pLeaf;
    }
    return NULL;
}

BOOL CIDEGINode::ContainsText()
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
        if (m_children.GetNext(pos)->ContainsText())
            return TRUE;
    return FALSE;
}

// Inner nodes are marked from below: each plain node reached marks itself and its ancestry.
void CIDEGINode::MarkDirtyDown()
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
        m_children.GetNext(pos)->MarkDirtyDown();
}

void CIDEGINode::MarkDirtyRange(IDEGMarkDirtyState& state, CIDEG* pFrom, CIDEG* pTo)
{
    // An inner node as an end of the range takes its whole subtree.
    if (this == pFrom)
        state = IDEG_IN_RANGE;
    // Taken after the test above: if the range starts at this node, all its children belong to it
    // and none are skipped.
    BOOL bSkipping = (state == IDEG_BEFORE_RANGE);
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL && state != IDEG_AFTER_RANGE)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        if (bSkipping)
        {
            // Children ahead of the branch that holds pFrom are passed over without being entered.
            // Once that branch is found, later siblings are visited until the end is met.
            if (!IsAncestorOrSelf(pChild, pFrom))
                continue;
            bSkipping = FALSE;
        }
        pChild->MarkDirtyRange(state, pFrom, pTo);
    }
    // Tested after the children, so an inner end has had its subtree marked before the range
    // closes.
    if (this == pTo)
        state = IDEG_AFTER_RANGE;
}

void CIDEGINode::Serialize(CArchive& ar)
{
    CIDEG::Serialize(ar);
    if (ar.IsStoring())
    {
        m_children.Serialize(ar);
        return;
    }
    // Read into a list of its own, because the archive restores objects but not their parents;
    // AddChild sets those one by one.
    CListIDEG loaded;
    loaded.Serialize(ar);
    // Only nodes may become children; anything else in the archive is
    // refused once everything read has been released.
    BOOL bBad = FALSE;
    while (!loaded.IsEmpty())
    {
        CObject* pObject = (CObject*)loaded.RemoveHead();
        // A NULL entry is refused as well; deleting NULL does nothing.
        if (pObject != NULL && pObject->IsKindOf(RUNTIME_CLASS(CIDEG)))
            AddChild((CIDEG*)pObject);
        else
        {
            delete pObject;
            bBad = TRUE;
        }
    }
    // Thrown after the loop, when the list is empty and the accepted nodes already belong to this
    // one, so none of them leaks.
    if (bBad)
        AfxThrowArchiveException(CArchiveException::badClass);
}
