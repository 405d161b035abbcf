// The root, pages and the leaf base.
#include "Engine.h"
#include "ClassLib.h"
#include <EngineRes.h>
#include "PhaseWalk.h"

#include <DIB.h>

// Implements the root and page nodes of the display tree and the common base of its leaves. The
// root hands painting, copying, events and hit tests to the page whose number the document
// currently reports, while formatting and committing run through every child. A page keeps a
// thumbnail, draws its sheet and lets its capture owner see events before its children do. The
// leaf base does the shared work around overridable content hooks: it saves and restores the
// device context, calls the owner before and after an event, and carries marks over when two
// leaves are joined.
IMPLEMENT_SERIAL(CIDEGINodeRoot, CIDEGINode, 1)
IMPLEMENT_SERIAL(CIDEGINodePage, CIDEGINode, 1)
IMPLEMENT_SERIAL(CIDEGLeaf, CIDEG, 1)

// ---------------------------------------------------------------------------
// Turning and adjusting page images by the codes of the graphics context

BOOL TurnImage(CDIB* pDIB, int nOrientation)
{
    if (pDIB == NULL)
        return FALSE;
    switch (nOrientation)
    {
    case 1: return pDIB->Rotate90Image(0, 0);
    case 2: return pDIB->Rotate180Image();
    case 3: return pDIB->Rotate90Image(1, 0);
    case 4: return pDIB->HorizFlipImage();
    // Codes 5 and 7 combine a quarter turn with a mirroring, and the order matters because the
    // mirroring acts on the turned image. If the turn fails, the mirroring is skipped and FALSE is
    // returned.
    case 5: return pDIB->Rotate90Image(0, 0) && pDIB->HorizFlipImage();
    case 6: return pDIB->VertFlipImage();
    case 7: return pDIB->Rotate90Image(1, 0) && pDIB->HorizFlipImage();
    // Code 0 and unknown codes leave the image as it is and still count as success.
    default: return TRUE;
    }
}

BOOL AdjustImage(CDIB* pDIB, const CGraphicsOp& op)
{
    if (pDIB == NULL)
        return FALSE;
    switch (op.m_nCode)
    {
    case GOP_BRIGHTNESS: return pDIB->BrightnessImage(op.m_nValue, 0);
    case GOP_CONTRAST:   return pDIB->ContrastImage(op.m_nValue, 0);
    case GOP_COLOR:      return pDIB->AdjustColorsImage((COLORREF)op.m_nValue, 0x808080);
    default:             return TRUE;
    }
}

namespace {

// The archive form names a behaviour as a framework object; a node does not
// own one, so whatever such an entry makes when loading is released again.
void SerializeBehaviorRef(CArchive& ar, CBehavior* pBehavior)
{
    if (ar.IsStoring())
        ar << (CObject*)pBehavior;
    else
    {
        // The entry has to be read even though its object is dropped, or the next read would start
        // at the wrong place in the archive. A stored NULL leaves pObject NULL, which delete
        // ignores.
        CObject* pObject = NULL;
        ar >> pObject;
        delete pObject;
    }
}

} // namespace

// ---------------------------------------------------------------------------
// CIDEGINodeRoot

CIDEGINodeRoot::CIDEGINodeRoot()
    : m_pDocument(NULL)
{
}

CIDEGINodeRoot::CIDEGINodeRoot(CCodexDoc* pDoc, CAttributes* pAttrs, CBehavior* pOwner)
    : CIDEGINode(NULL, pAttrs), m_pDocument(pDoc)
{
    SetOwner(pOwner);
}

CIDEGINodeRoot::CIDEGINodeRoot(const CIDEGINodeRoot& other)
    : CIDEGINode(other), m_pDocument(other.m_pDocument)
{
}

// Emptying the list here means the base destructor finds no children left. Clearing each parent
// pointer keeps children that outlive the root from pointing at it.
CIDEGINodeRoot::~CIDEGINodeRoot()
{
    // The pages belong to their adaptors, the menu tree to the document.
    while (!m_children.IsEmpty())
        m_children.RemoveHead()->SetParent(NULL);
}

// Searches by page number, not by position. Children that are not pages are skipped through
// KindOf, the first match wins, and NULL means no such page is attached.
CIDEGINodePage* CIDEGINodeRoot::GetPage(UINT nNumber)
{
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEGINodePage* pPage = KindOf<CIDEGINodePage>(m_children.GetNext(pos));
        if (pPage != NULL && pPage->GetPageNumber() == nNumber)
            return pPage;
    }
    return NULL;
}

// The document is asked for the current number on every call, so the root holds no current page
// that could go stale. Callers must expect NULL when there is no document or that page is not
// attached.
CIDEGINodePage* CIDEGINodeRoot::GetCurrentPage()
{
    return m_pDocument != NULL ? GetPage(m_pDocument->GetPageNumber()) : NULL;
}

CCodexDoc* CIDEGINodeRoot::GetDocument()
{
    return m_pDocument;
}

CIDEGINodeRoot* CIDEGINodeRoot::GetRoot()
{
    return this;
}

CIDEGINodePage* CIDEGINodeRoot::GetFirstPage()
{
    return GetPage(1);
}

// Pages are numbered from 1, so the page count is also the number of the last page.
CIDEGINodePage* CIDEGINodeRoot::GetLastPage()
{
    return m_pDocument != NULL ? GetPage(m_pDocument->GetPageCount()) : NULL;
}

int CIDEGINodeRoot::FormatNode(CGraphicsContext* pContext, int nForce)
{
    // Each page is laid out with its own top-left at the origin.
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        CIDEGINodePage* pPage = KindOf<CIDEGINodePage>(pChild);
        // The top-left is kept in a local so that the same amount is added back even if Format
        // changes the page's rectangle. For a page at (0, 1000) and an origin of (10, 10), the
        // children are laid out with origin (10, -990), then (10, 10) is restored for the next
        // page.
        CPoint topLeft = pPage != NULL ? pPage->GetDocumentRect().TopLeft() : CPoint(0, 0);
        pContext->m_ptOrigin -= topLeft;
        pChild->Format(pContext, nForce);
        pContext->m_ptOrigin += topLeft;
    }
    return 0;
}

void CIDEGINodeRoot::PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    CIDEGINodePage* pPage = GetCurrentPage();
    if (pPage == NULL || pDC == NULL)
        return;
    // Transparent mode keeps text from filling its background. SetBkMode returns the former mode,
    // which is put back afterwards for the caller.
    int nMode = pDC->SetBkMode(TRANSPARENT);
    pPage->Paint(area, update, pDC, pContext);
    pDC->SetBkMode(nMode);
}

void CIDEGINodeRoot::CBCopyNode(CRect& area, CRect& update, CString& text,
                                CMetaFileDC& metafile, CDC* pDC, CGraphicsContext* pContext,
                                CContextListener* pSelection)
{
    CIDEGINodePage* pPage = GetCurrentPage();
    if (pPage == NULL || pDC == NULL)
        return;
    int nMode = pDC->SetBkMode(TRANSPARENT);
    pPage->CBCopy(area, update, text, metafile, pDC, pContext, pSelection);
    pDC->SetBkMode(nMode);
}

BOOL CIDEGINodeRoot::EventNode(CCodexEvent* pEvent)
{
    CIDEGINodePage* pPage = GetCurrentPage();
    return pPage != NULL ? pPage->Event(pEvent) : FALSE;
}

CIDEG* CIDEGINodeRoot::FindNode(CPoint* pPoint, UINT nSlop)
{
    CIDEGINodePage* pPage = GetCurrentPage();
    return pPage != NULL ? pPage->FindNode(pPoint, nSlop) : NULL;
}

int CIDEGINodeRoot::CommitNode(CGraphicsContext* pContext)
{
    // The root owns none of its children: a page that its commit emptied
    // stays for its adaptor, the menu tree for the document.
    pContext->m_nDepth++;
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
        m_children.GetNext(pos)->Commit(pContext);
    pContext->m_nDepth--;
    return 0;
}

void CIDEGINodeRoot::Serialize(CArchive& ar)
{
    CIDEGINode::Serialize(ar);
    // Storing writes a reference to the owner. Loading only consumes that entry, so no owner is
    // set from it here.
    SerializeBehaviorRef(ar, GetOwner());
}

// ---------------------------------------------------------------------------
// CIDEGINodePage

CIDEGINodePage::CIDEGINodePage()
    : m_nPage(0), m_pThumbnail(NULL), m_pCaptureOwner(NULL)
{
}

CIDEGINodePage::CIDEGINodePage(const char* name, CAttributes* pAttrs)
    : CIDEGINode(name, pAttrs), m_nPage(0), m_pThumbnail(NULL), m_pCaptureOwner(NULL)
{
}

// The copy takes the page number but neither pointer. Each page deletes its own thumbnail, so a
// shared one would be deleted twice, and a capture owner has to be linked through SetCaptureOwner.
CIDEGINodePage::CIDEGINodePage(const CIDEGINodePage& other)
    : CIDEGINode(other), m_nPage(other.m_nPage), m_pThumbnail(NULL), m_pCaptureOwner(NULL)
{
}

CIDEGINodePage::~CIDEGINodePage()
{
    delete m_pThumbnail;
}

// The page takes ownership of the image and deletes the one it held. The comparison keeps a call
// with the current thumbnail from deleting the image that is about to be kept; NULL just drops it.
void CIDEGINodePage::SetThumbnail(CDIB* pThumbnail)
{
    if (pThumbnail != m_pThumbnail)
        delete m_pThumbnail;
    m_pThumbnail = pThumbnail;
}

// Keeps the pointer and the owner's link to this page in step: the former owner is unlinked before
// the new one is linked. Setting the same owner again changes nothing.
void CIDEGINodePage::SetCaptureOwner(CContextListener* pOwner)
{
    if (pOwner == m_pCaptureOwner)
        return;
    if (m_pCaptureOwner != NULL)
        m_pCaptureOwner->UnlinkNode(this);
    m_pCaptureOwner = pOwner;
    if (pOwner != NULL)
        pOwner->LinkNode(this);
}

void CIDEGINodePage::ForgetBehavior(CBehavior* pBehavior)
{
    // The pointer is cleared directly instead of through SetCaptureOwner, so UnlinkNode is not
    // called on the behaviour being forgotten.
    if ((CBehavior*)m_pCaptureOwner == pBehavior)
        m_pCaptureOwner = NULL;
    CIDEGINode::ForgetBehavior(pBehavior);
}

// Builds a WM_CAPTURECHANGED message and hands it straight to the capture owner, without the
// message queue. Message and event live on the stack, so they are valid only during the call.
void CIDEGINodePage::NotifyCaptureChange(WPARAM wParam)
{
    if (m_pCaptureOwner == NULL)
        return;
    MSG msg;
    memset(&msg, 0, sizeof(msg));
    msg.message = WM_CAPTURECHANGED;
    msg.wParam = wParam;
    CCodexEvent event(&msg);
    m_pCaptureOwner->EventBefore(&event);
}

UINT CIDEGINodePage::GetParentPageNumber()
{
    return m_nPage;
}

CIDEGINodePage* CIDEGINodePage::GetParentPage()
{
    return this;
}

CDIB* CIDEGINodePage::GetThumbnail()
{
    return m_pThumbnail;
}

void CIDEGINodePage::UpdateThumbnail(CGraphicsContext* pContext)
{
    if (m_pThumbnail == NULL)
        return;
    // Cutting and cropping come before the turn, so both regions are measured on the unturned
    // image. Turning first would make them hit a different part of the picture.
    if (pContext->m_bClipOut)
        m_pThumbnail->CutImage(pContext->m_rgnClipOut, 1);
    if (pContext->m_bCrop)
    {
        CRect crop = pContext->m_rectCrop;
        m_pThumbnail->CropImage(crop, 1);
    }
    TurnImage(m_pThumbnail, pContext->m_nOrientation);
    // The adjustments are applied in list order, each to the result of the one before.
    POSITION pos = pContext->m_operations.GetHeadPosition();
    while (pos != NULL)
        AdjustImage(m_pThumbnail, *pContext->m_operations.GetNext(pos));
}

int CIDEGINodePage::FormatNode(CGraphicsContext* pContext, int nForce)
{
    // The page adaptor fetches the thumbnail afresh exactly when the page is
    // dirty; a forced format of a clean page would turn and adjust the kept
    // thumbnail a second time.
    if (GetReformatFlag())
        UpdateThumbnail(pContext);
    return CIDEGINode::FormatNode(pContext, nForce);
}

// Converts zoomed coordinates back to 100 percent, each axis by its own factor. At a zoom of 200,
// left 50 and right 250 become 25 and 125. An axis whose zoom is zero or negative is left
// unchanged, which also avoids dividing by zero. MulDiv rounds to the nearest integer and keeps
// the intermediate product from overflowing.
CRect CIDEGINodePage::UnzoomArea(const CRect& area, CGraphicsContext* pContext)
{
    CRect scaled = area;
    if (pContext->m_zoom.cx > 0)
    {
        scaled.left = MulDiv(area.left, 100, pContext->m_zoom.cx);
        scaled.right = MulDiv(area.right, 100, pContext->m_zoom.cx);
    }
    if (pContext->m_zoom.cy > 0)
    {
        scaled.top = MulDiv(area.top, 100, pContext->m_zoom.cy);
        scaled.bottom = MulDiv(area.bottom, 100, pContext->m_zoom.cy);
    }
    return scaled;
}

void CIDEGINodePage::PaintNode(CRect& area, CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    if (pDC == NULL)
        return;
    CRect inUpdate, inArea;
    // Both rectangles are limited to the sheet, so the white fill stays on it. The children get
    // the area unzoomed but the update rectangle still in device coordinates. Without overlap the
    // intersections are empty, yet the edge and shadow are still drawn.
    inUpdate.IntersectRect(&update, &m_rectDevice);
    inArea.IntersectRect(&area, &m_rectDevice);
    CRect scaled = UnzoomArea(inArea, pContext);
    // The fill must come before the children, or it would cover them.
    pDC->FillSolidRect(&inUpdate, RGB(255, 255, 255));
    PaintChildren(scaled, inUpdate, pDC, pContext);
    if (pDC->IsPrinting())
        return;
    // The sheet's edge and shadow.
    const CRect& r = m_rectDevice;
    CPen thin(PS_SOLID, 1, RGB(0, 0, 0));
    // Only the first SelectObject returns the caller's pen. It must be selected again at the end,
    // before the two local pens are destroyed.
    CPen* pOld = pDC->SelectObject(&thin);
    pDC->MoveTo(r.left, r.bottom);
    pDC->LineTo(r.right, r.bottom);
    pDC->MoveTo(r.right, r.top);
    pDC->LineTo(r.right, r.bottom);
    CPen thick(PS_SOLID, 4, RGB(0, 0, 0));
    pDC->SelectObject(&thick);
    // The shadow is a 4 wide line centred 2 beyond the edge and starting 4 in from the corner. For
    // a sheet from (0, 0) to (100, 200) it runs from (4, 202) to (102, 202) and from (102, 4) down
    // to (102, 202).
    pDC->MoveTo(r.left + 4, r.bottom + 2);
    pDC->LineTo(r.right + 2, r.bottom + 2);
    pDC->MoveTo(r.right + 2, r.top + 4);
    pDC->LineTo(r.right + 2, r.bottom + 2);
    pDC->SelectObject(pOld);
}

void CIDEGINodePage::CBCopyNode(CRect& area, CRect& update, CString& text,
                                CMetaFileDC& metafile, CDC* pDC, CGraphicsContext* pContext,
                                CContextListener* pSelection)
{
    CRect scaled = UnzoomArea(area, pContext);
    POSITION pos = m_children.GetHeadPosition();
    while (pos != NULL)
    {
        CIDEG* pChild = m_children.GetNext(pos);
        CRect box = pChild->GetBoundingBox();
        CRect meet;
        // A box with all four coordinates zero says nothing about where the child lies, so that
        // child is visited anyway. Other children are visited only if their box overlaps the
        // update rectangle.
        if (box.IsRectNull() || meet.IntersectRect(&box, &update))
            pChild->CBCopy(scaled, update, text, metafile, pDC, pContext, pSelection);
    }
}

BOOL CIDEGINodePage::EventNode(CCodexEvent* pEvent)
{
    CContextListener* pOwner = m_pCaptureOwner;
    if (pOwner != NULL && pEvent != NULL)
    {
        MSG* pMsg = pEvent->m_pMessage;
        // All the conditions must hold before the owner is told to let go. While the left button
        // is held, or the owner's mode is persistent, moves outside it still reach the owner
        // below.
        if (pMsg != NULL && pMsg->message == WM_MOUSEMOVE && !(pMsg->wParam & MK_LBUTTON) &&
            pEvent->m_pPoint != NULL && !pOwner->IsInside(*pEvent->m_pPoint, m_nPage) &&
            !(pOwner->GetEventMode() & CLISTENER_CAPTURE_PERSISTENT))
        {
            // The mouse left the owner with no button held: it lets go first.
            NotifyCaptureChange(pMsg->wParam);
            return CIDEGINode::EventNode(pEvent);
        }
        // An owner that returns TRUE consumes the event, and the page's children never see it.
        if (pOwner->EventBefore(pEvent))
            return TRUE;
    }
    return CIDEGINode::EventNode(pEvent);
}

// A move to the page's own number marks the subtree dirty; a move to another number sends the
// capture owner a notice without key flags. The base class handles the move in both cases.
void CIDEGINodePage::MoveNode(UINT nPage)
{
    if (nPage == m_nPage)
        MarkDirtyDown();
    else if (m_pCaptureOwner != NULL)
        NotifyCaptureChange(0);
    CIDEGINode::MoveNode(nPage);
}

static const char s_pagePath[] = "/NETLEAF/PAGE[0]";

void CIDEGINodePage::GetXPath(CString& path)
{
    // The page's part goes in front, so whatever the path already holds ends up below the page.
    // The index is always 0, whatever the page number.
    path.Insert(0, s_pagePath);
}

CIDEG* CIDEGINodePage::FindFromXPath(const char* path)
{
    // sizeof counts the terminating zero, hence the minus one. The prefix is 16 characters long,
    // so "/NETLEAF/PAGE[0]/A[2]" reaches the base class as "/A[2]".
    const size_t nPrefix = sizeof(s_pagePath) - 1;
    if (path == NULL || strncmp(path, s_pagePath, nPrefix) != 0)
        return NULL;
    // The page's own path names the page.
    if (path[nPrefix] == '\0')
        return this;
    return CIDEGINode::FindFromXPath(path + nPrefix);
}

CIDEGINodeMenu* CIDEGINodePage::GetMenuPopupIDEG()
{
    // The switch object stays in scope until the return, so the resource check and LoadMenu both
    // run under it. If the menu resource is not found, the result is NULL.
    CCodexResourceSwitch resources(RUNTIME_CLASS(CIDEGINodePage));
    if (::FindResourceA(AfxGetResourceHandle(), MAKEINTRESOURCE(IDR_PAGE_POPUP), RT_MENU) == NULL)
        return NULL;
    return LoadMenu(IDR_PAGE_POPUP, NULL);
}

void CIDEGINodePage::Serialize(CArchive& ar)
{
    CIDEGINode::Serialize(ar);
    if (ar.IsStoring())
        ar << (DWORD)m_nPage;
    else
    {
        // The number is stored as a DWORD, and the fields must be read in the order they were
        // written.
        DWORD dwPage;
        ar >> dwPage;
        m_nPage = dwPage;
        // Any current capture owner is unlinked before the behaviour entry is consumed below, so a
        // loaded page has none.
        SetCaptureOwner(NULL);
    }
    SerializeBehaviorRef(ar, m_pCaptureOwner);
}

// ---------------------------------------------------------------------------
// CIDEGLeaf

CIDEGLeaf::CIDEGLeaf()
{
}

CIDEGLeaf::CIDEGLeaf(const char* name, CAttributes* pAttrs)
    : CIDEG(name, pAttrs)
{
}

CIDEGLeaf::CIDEGLeaf(const CIDEGLeaf& other)
    : CIDEG(other)
{
}

CIDEGLeaf::~CIDEGLeaf()
{
    // The marks lose their leaf through their links (~CIDEG).
    m_marks.RemoveAll();
}

void CIDEGLeaf::ForgetBehavior(CBehavior* pBehavior)
{
    POSITION pos;
    // The loop removes every entry for this pointer, not just the first. Each search starts again
    // from the head because RemoveAt invalidates the position. The pointer is only compared here.
    while ((pos = m_marks.Find((CMark*)pBehavior)) != NULL)
        m_marks.RemoveAt(pos);
    CIDEG::ForgetBehavior(pBehavior);
}

CIDEGLeaf* CIDEGLeaf::First()
{
    return this;
}

CIDEGLeaf* CIDEGLeaf::Last()
{
    return this;
}

// The force argument is ignored: a leaf formats its content on every call. Afterwards only the
// lowest dirty bit is cleared and the others are kept.
int CIDEGLeaf::FormatNode(CGraphicsContext* pContext, int)
{
    FormatNodeContent(pContext);
    m_dwDirty &= ~(DWORD)1;
    return 0;
}

// Prepares the context for drawing and returns the SaveDC level, which is positive on success, so
// 0 can tell the caller to draw nothing. A caller that gets a non-zero level must pass it to
// RestoreDC, which also undoes what the listeners set. Listeners act in list order, so a later one
// can override an earlier one.
int CIDEGLeaf::TakeAppearance(const CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    CRect meet;
    if (pDC == NULL || m_rectDevice.IsRectEmpty() || !meet.IntersectRect(&m_rectDevice, &update))
        return 0;
    int nSaved = pDC->SaveDC();
    POSITION pos = pContext->m_listeners.GetHeadPosition();
    while (pos != NULL)
        pContext->m_listeners.GetNext(pos)->Appearance(pDC, this);
    return nSaved;
}

void CIDEGLeaf::PaintNode(CRect&, CRect& update, CDC* pDC, CGraphicsContext* pContext)
{
    int nSaved = TakeAppearance(update, pDC, pContext);
    if (nSaved == 0)
        return;
    PaintNodeContent(pDC, pContext);
    pDC->RestoreDC(nSaved);
}

void CIDEGLeaf::CBCopyNode(CRect& area, CRect& update, CString& text, CMetaFileDC& metafile,
                           CDC* pDC, CGraphicsContext* pContext, CContextListener* pSelection)
{
    int nSaved = TakeAppearance(update, pDC, pContext);
    if (nSaved == 0)
        return;
    CBCopyNodeContent(area, update, text, metafile, pDC, pContext, pSelection);
    pDC->RestoreDC(nSaved);
}

BOOL CIDEGLeaf::EventNode(CCodexEvent* pEvent)
{
    if (pEvent == NULL)
        return FALSE;
    // The leaf's active behaviours have had the event in the phase itself
    // (and have it after this); walking them again here would hand each of
    // them every event twice -- a popup dismissed on a one-word span would
    // open a second time.
    CBehavior* pOwner = m_pOwner;
    if (pOwner != NULL)
        pOwner->EventBefore(pEvent);
    BOOL bResult = DispatchByMessage(this, pEvent);
    // A handler may have changed or cleared the owner during dispatch. EventAfter is called only
    // if the same owner is still in place, so the local pointer is not used once it is out of
    // date.
    if (pOwner != NULL && m_pOwner == pOwner)
        pOwner->EventAfter(pEvent);
    return bResult;
}

int CIDEGLeaf::CommitNode(CGraphicsContext* pContext)
{
    if (CommitNodeContent(pContext) != 0)
        return 1;
    // Without a result from the content, 1 is returned only for a leaf that is marked clipped and
    // whose document rectangle is all zeros. A rectangle that is merely empty, such as zero width
    // at x = 10, still gives 0.
    return (m_dwClipped && m_rectDocument.IsRectNull()) ? 1 : 0;
}

void CIDEGLeaf::MoveNode(UINT nPage)
{
    MoveNodeContent(nPage);
}

int CIDEGLeaf::SplitNode(UINT nAt, int nRows, CIDEG* pNewNode)
{
    SplitNodeContent(nAt, nRows, pNewNode);
    return 0;
}

// Takes over the content and marks of another leaf; any other kind of node is left alone. A
// non-zero nFlag puts the other content in front, zero puts it behind. With sizes 5 here and 3
// there, a front join moves an own mark from 2 to 5 and keeps the other leaf's mark at 1, while a
// join behind moves that mark from 1 to 6.
int CIDEGLeaf::JoinNode(CIDEG* pOther, int nFlag)
{
    CIDEGLeaf* pLeaf = KindOf<CIDEGLeaf>(pOther);
    if (pLeaf == NULL)
        return 0;
    // Both sizes are read before the join, because joining the content may change them.
    int nOwnSize = Size();
    int nOtherSize = pLeaf->Size();
    JoinNodeContent(pOther, nFlag);
    // The offsets follow the content: what went in front pushes the marks
    // behind it along by its size.
    if (nFlag && nOtherSize > 0)
    {
        // Walking a copy lets Move change the leaf's own list meanwhile. The own marks are shifted
        // before the other leaf's marks arrive, or the arrivals would be shifted too.
        CListMark own(m_marks);
        POSITION pos = own.GetHeadPosition();
        while (pos != NULL)
        {
            CMark* pMark = own.GetNext(pos);
            pMark->Move(this, pMark->GetOffset() + nOtherSize);
        }
    }
    CListMark moved(pLeaf->m_marks);
    int nShift = nFlag ? 0 : nOwnSize;
    POSITION pos = moved.GetHeadPosition();
    while (pos != NULL)
    {
        CMark* pMark = moved.GetNext(pos);
        pMark->Move(this, pMark->GetOffset() + nShift);
    }
    return 0;
}

void CIDEGLeaf::Serialize(CArchive& ar)
{
    CIDEG::Serialize(ar);
}

// The base has no content, so its size is 0. JoinNode computes mark offsets from this value, so a
// leaf with content must report its length in the same units as its marks.
int CIDEGLeaf::Size()
{
    return 0;
}

void CIDEGLeaf::SubElementCalc()
{
}

int CIDEGLeaf::SubElementHit(int)
{
    return 0;
}

BOOL CIDEGLeaf::Matches(const CString&, int, int)
{
    return FALSE;
}

// The starting leaf is tested first, so a search for the next hit has to start from a neighbouring
// leaf. After that the cursor steps in the direction given by nForward until a leaf matches or
// none is left.
CIDEGLeaf* CIDEGLeaf::Find(CString& text, int nMatchCase, int nWholeWord, int nForward)
{
    if (Matches(text, nMatchCase, nWholeWord))
        return this;
    // One leaf after another, without a nested call per leaf.
    CLeafCursor cursor(this);
    for (CIDEGLeaf* pLeaf = cursor.Step(nForward); pLeaf != NULL; pLeaf = cursor.Step(nForward))
        if (pLeaf->Matches(text, nMatchCase, nWholeWord))
            return pLeaf;
    return NULL;
}

// Collapses the leaf to zero size at its top-left corner. TakeAppearance treats such an empty
// rectangle as nothing to draw, so the leaf is neither painted nor copied unless an override gives
// it an extent.
int CIDEGLeaf::FormatNodeContent(CGraphicsContext*)
{
    m_rectDevice.right = m_rectDevice.left;
    m_rectDevice.bottom = m_rectDevice.top;
    return 0;
}

int CIDEGLeaf::CommitNodeContent(CGraphicsContext*)
{
    return 0;
}

// The content hooks do nothing by default, so a derived leaf overrides only those it needs.
void CIDEGLeaf::PaintNodeContent(CDC*, CGraphicsContext*) {}
void CIDEGLeaf::CBCopyNodeContent(CRect&, CRect&, CString&, CMetaFileDC&, CDC*,
                                  CGraphicsContext*, CContextListener*) {}
void CIDEGLeaf::MoveNodeContent(UINT) {}
void CIDEGLeaf::SplitNodeContent(UINT, int, CIDEG*) {}
void CIDEGLeaf::JoinNodeContent(CIDEG*, int) {}
// The default handlers return FALSE, meaning the event was not handled; EventNode passes the
// result of the dispatch on to its caller.
BOOL CIDEGLeaf::OnLButtonDown(CCodexEvent*) { return FALSE; }
BOOL CIDEGLeaf::OnRButtonDown(CCodexEvent*) { return FALSE; }
BOOL CIDEGLeaf::OnLButtonUp(CCodexEvent*) { return FALSE; }
BOOL CIDEGLeaf::OnRButtonUp(CCodexEvent*) { return FALSE; }
BOOL CIDEGLeaf::OnKeyDown(CCodexEvent*) { return FALSE; }
BOOL CIDEGLeaf::OnLButtonDblClk(CCodexEvent*) { return FALSE; }
BOOL CIDEGLeaf::OnMouseMove(CCodexEvent*) { return FALSE; }
