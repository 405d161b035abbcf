// What the annotations drawn over one page share.
#include "PageAnnotation.h"
#include "AnnotationShared.h"

// Ties an annotation to one page and turns mouse input into moves of it. Attach puts the object on
// its layer and on the page's active list, Remove takes it off both, and m_bAttached tells which
// state holds. A press stores the anchor, later moves offset the annotation by the pointer's
// travel since that anchor, and the release formats the document if a move is still pending.
// m_bPending marks on-screen geometry that is newer than the stored geometry.
IMPLEMENT_DYNAMIC(CPageAnnotation, CContextListener)

CPageAnnotation::CPageAnnotation()
    : m_ptAnchor(0, 0), m_pPage(NULL), m_bPending(TRUE)
{
}

CPageAnnotation::CPageAnnotation(CLayer& layer)
    : CContextListener(layer), m_ptAnchor(0, 0), m_pPage(NULL), m_bPending(TRUE)
{
}

CPageAnnotation::~CPageAnnotation()
{
    stored::RelinkNode(this, m_pPage, (CIDEGINodePage*)NULL);
}

int CPageAnnotation::GetPriority()
{
    return 4;
}

CIDEGINodePage* CPageAnnotation::GetParentPage()
{
    return m_pPage;
}

void CPageAnnotation::SetParentPage(CIDEGINodePage* pPage)
{
    stored::RelinkNode(this, m_pPage, pPage);
}

void CPageAnnotation::ForgetNode(CIDEG* pNode)
{
    if ((CIDEG*)m_pPage == pNode)
    {
        // The page is gone and took its active list with it.
        m_pPage = NULL;
        m_bAttached = FALSE;
    }
    // The base class is told about any node, not only the page, since it may hold links of its
    // own.
    CContextListener::ForgetNode(pNode);
}

void CPageAnnotation::Attach()
{
    // The layer is joined before the early returns, so an object that is already attached, or has
    // no document yet, still gets onto its layer.
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    CCodexDoc* pDoc = GetDocument();
    if (m_bAttached || pDoc == NULL)
        return;
    // A page set earlier wins over the document's current one. Remove leaves m_pPage alone, so an
    // annotation taken off and attached again in the middle of a drag returns to its own page.
    CIDEGINodePage* pPage = m_pPage != NULL ? m_pPage : pDoc->GetPage();
    if (pPage == NULL)
        return;
    SetParentPage(pPage);
    pPage->InsertActive(this, FALSE);
    m_bAttached = TRUE;
    pPage->MarkDirty();
}

void CPageAnnotation::Moved(BOOL bModified)
{
    // Tells the next format to take the position from the screen. Without it the format would
    // compute the screen position from the stored one and undo the move.
    m_bPending = TRUE;
    Attach();
    CCodexDoc* pDoc = GetDocument();
    if (bModified && pDoc != NULL)
        pDoc->SetModifiedFlag();
}

void CPageAnnotation::JoinStored()
{
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    Attach();
    // Cleared last: for an object read from storage the stored geometry is the valid one, and the
    // next format derives the screen position from it.
    m_bPending = FALSE;
}

void CPageAnnotation::Remove()
{
    if (m_bAttached && m_pPage != NULL && m_pPage->RemoveActive(this))
        Repaint();
    m_bAttached = FALSE;
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
}

void CPageAnnotation::Prioritize()
{
    if (m_bAttached && m_pPage != NULL)
        m_pPage->InsertActive(this, FALSE);
}

void CPageAnnotation::RepaintRect(CRect rect, int nInflate)
{
    CCodexDoc* pDoc = GetDocument();
    // Only the page on display is repainted; an annotation on another page has nothing on the
    // screen to refresh.
    if (pDoc == NULL || m_pPage == NULL || m_pPage != pDoc->GetPage())
        return;
    rect.NormalizeRect();
    rect.InflateRect(nInflate, nInflate);
    pDoc->Repaint(&rect, 3);
}

BOOL CPageAnnotation::PaintBefore(CDC*, CGraphicsContext* pContext, CIDEG* pNode)
{
    // Registers only for nodes that the annotation overlaps. EndPaint takes the registration back
    // once the drawing is done.
    if (pContext != NULL && IsInside(pNode, 0, 0))
        pContext->AddListener(this);
    return FALSE;
}

void CPageAnnotation::EndPaint(CGraphicsContext* pContext, CContextListener* pListener)
{
    if (pContext != NULL)
        pContext->RemoveListener(pListener);
}

BOOL CPageAnnotation::OnLButtonDown(CCodexEvent* pEvent)
{
    if (pEvent->m_pPoint == NULL || !CContextListener::OnLButtonDown(pEvent))
        return FALSE;
    annot::CaptureMouse(pEvent, GetDocument());
    SetEventMode(ANN_DRAG_MOVE);
    m_ptAnchor = *pEvent->m_pPoint;
    Repaint();
    return TRUE;
}

BOOL CPageAnnotation::OnLButtonUp(CCodexEvent*)
{
    annot::ReleaseMouse();
    // Read before the mode is reset below, which would lose the answer.
    BOOL bDragged = DragState() != 0;
    SetEventMode(0);
    // The moved geometry becomes the stored one now, not at whatever
    // format comes next (a save at zoom 100 may commit without one).
    CCodexDoc* pDoc = GetDocument();
    if (bDragged && m_bPending && pDoc != NULL)
        pDoc->Format(0);
    return FALSE;
}

BOOL CPageAnnotation::OnCaptureChanged(CCodexEvent* pEvent)
{
    // Losing the capture ends the drag without the format that a release would run.
    SetEventMode(0);
    return CContextListener::OnCaptureChanged(pEvent);
}

BOOL CPageAnnotation::OnMouseMove(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pEvent->m_pPoint == NULL)
        return FALSE;
    CPoint point = *pEvent->m_pPoint;
    if (!annot::LeftButtonHeld(pEvent))
    {
        if (!IsInside(point, pDoc->GetPageNumber()))
            return FALSE;
        SetCapture();
        annot::ShowCursor(pDoc, HoverCursor(point));
        return TRUE;
    }
    if (DragState() != ANN_DRAG_MOVE)
        return FALSE;
    annot::AutoScroll(this, pEvent);
    annot::ShowCursor(pDoc, IDC_SIZEALL);
    DragPointer(point);
    Repaint();
    return TRUE;
}

LPCSTR CPageAnnotation::HoverCursor(CPoint)
{
    return IDC_SIZEALL;
}

void CPageAnnotation::DragPointer(CPoint point)
{
    KeepOnPage();
    DragTo(ClampToPage(point));
}

void CPageAnnotation::DragTo(CPoint pointer)
{
    // With the anchor at (100, 100) and the pointer at (130, 90) the annotation moves by (30,
    // -10). The anchor then becomes (130, 90), so that the next move adds only the new travel.
    CPoint travel = pointer - m_ptAnchor;
    if (travel != CPoint(0, 0))
        Offset(travel);
    m_ptAnchor = pointer;
}

void CPageAnnotation::KeepOnPage()
{
    // The left and top edges are tested last and win when the annotation is larger than the page.
    // On a page 600 wide, a box from 10 to 710 first gets a shift of -110, which would put its
    // left edge at -100, so the shift becomes -10 and the box starts at 0.
    CRect rect = GetRect(), page = PageRect();
    CPoint shift(0, 0);
    if (rect.right > page.right)
        shift.x = page.right - rect.right;
    if (rect.left + shift.x < 0)
        shift.x = -rect.left;
    if (rect.bottom > page.bottom)
        shift.y = page.bottom - rect.bottom;
    if (rect.top + shift.y < 0)
        shift.y = -rect.top;
    if (shift != CPoint(0, 0))
        Offset(shift);
}

CPoint CPageAnnotation::ClampToPage(CPoint point) const
{
    CRect page = PageRect();
    if (point.x > page.right)
        point.x = page.right;
    if (point.x < 0)
        point.x = page.left;
    if (point.y > page.bottom)
        point.y = page.bottom;
    if (point.y < 0)
        point.y = page.top;
    return point;
}

CRect CPageAnnotation::PageRect() const
{
    return m_pPage != NULL ? m_pPage->GetBoundingBox() : CRect(0, 0, 0, 0);
}
