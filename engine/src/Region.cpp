// Regions of a page: plain areas, cuts and orientation changes.
#include "Engine.h"
#include "ClassLib.h"
#include "ContentShared.h"
#include "PhaseWalk.h"
#include "Region.h"

#include <vector>

// Keeps areas of a page as two GDI regions, one in device and one in document units, and on
// formatting derives one from the other, so that an area follows zoom and orientation. A cut adds
// its document area to the context's clip-out before the content below is formatted or committed,
// takes it back afterwards, and fills the area when painting. An orientation change multiplies its
// matrix into the context on the way in and undoes it on the way out. Both hold the context's
// former state in members, so their before- and after-hooks must run in strict pairs.
IMPLEMENT_SERIAL(CRegion, CContextListener, 1)
IMPLEMENT_SERIAL(CRegionCut, CRegion, 1)
IMPLEMENT_SERIAL(CXFormRegion, CContextListener, 1)

namespace
{
// The rectangles a region is made of.
std::vector<RECT> RectsOf(const CRgn& rgn)
{
    std::vector<RECT> rects;
    // The first call only asks for the size. A region without rectangles needs no more than the
    // header, so it ends here with an empty list.
    int nBytes = rgn.GetRegionData(NULL, 0);
    if (nBytes <= (int)sizeof(RGNDATAHEADER))
        return rects;
    std::vector<BYTE> data(nBytes);
    RGNDATA* pData = (RGNDATA*)data.data();
    if (rgn.GetRegionData(pData, nBytes) == 0)
        return rects;
    const RECT* pRects = (const RECT*)pData->Buffer;
    rects.assign(pRects, pRects + pData->rdh.nCount);
    return rects;
}

// Adds rect to rgn, which must already hold a GDI region. Empty rectangles are dropped, and so are
// those with exchanged edges, so a caller that has turned or flipped one normalises it first.
void Unite(CRgn& rgn, const RECT& rect)
{
    if (rect.left >= rect.right || rect.top >= rect.bottom)
        return;
    CRgn piece;
    piece.CreateRectRgnIndirect(&rect);
    rgn.CombineRgn(&rgn, &piece, RGN_OR);
}

CRect Normalised(CRect rect)
{
    rect.NormalizeRect();
    return rect;
}

// One axis from device to document units (the inverse of ToDevice).
int ToDocument(int v, int nZoom, int nResolution)
{
    // At zoom 100 and resolution 96 the scale is 9600, so device 96 becomes 96 * 144000 / 9600 =
    // 1440. A zero scale gives 0, where MulDiv itself would answer -1.
    int nScale = nZoom * nResolution;
    return nScale != 0 ? MulDiv(v, 144000, nScale) : 0;
}

// Orientation codes as group elements: quarter turns (bits 0 and 1) and the
// mirror (bit 2).
int Turns(int code) { return code & 3; }
int Mirror(int code) { return (code >> 2) & 1; }
// The double remainder brings negative turns into 0 to 3: -1 % 4 is -1, plus 4 is 3, so mirror 1
// with -1 turns is code 7.
int Code(int mirror, int turns) { return (mirror << 2) | (((turns % 4) + 4) % 4); }
}

// ---------------------------------------------------------------------------
// CRegion

CRegion::CRegion()
    : m_pPage(NULL), m_bDeviceNewer(TRUE)
{
    // CopyRgn and CombineRgn need a target that already exists, so every constructor creates both
    // regions empty before anything is copied or united into them.
    m_rgnDevice.CreateRectRgn(0, 0, 0, 0);
    m_rgnDocument.CreateRectRgn(0, 0, 0, 0);
}

CRegion::CRegion(CRegion* pOther)
    : m_pPage(NULL), m_bDeviceNewer(FALSE)
{
    m_rgnDevice.CreateRectRgn(0, 0, 0, 0);
    m_rgnDocument.CreateRectRgn(0, 0, 0, 0);
    if (pOther != NULL)
    {
        m_pLayer = pOther->GetLayer();
        m_rgnDevice.CopyRgn(&pOther->m_rgnDevice);
        m_rgnDocument.CopyRgn(&pOther->m_rgnDocument);
        SetPage(pOther->m_pPage);
    }
}

// Gathers the boxes of the span's nodes in both units at once. The document region is the one to
// keep: the next format derives the device region from it.
CRegion::CRegion(CSpan* pSpan)
    : m_pPage(NULL), m_bDeviceNewer(FALSE)
{
    m_rgnDevice.CreateRectRgn(0, 0, 0, 0);
    m_rgnDocument.CreateRectRgn(0, 0, 0, 0);
    if (pSpan != NULL)
    {
        m_pLayer = pSpan->GetLayer();
        AddSpan(pSpan->GetAttachNode(), pSpan);
        SetPage(pSpan->GetParentPage());
    }
}

// Copies rgn, so the caller keeps its own. The document region is still empty, and the raised flag
// makes the first format fill it from the device region.
CRegion::CRegion(CRgn& rgn, CLayer& layer)
    : m_pPage(NULL), m_bDeviceNewer(TRUE)
{
    m_pLayer = &layer;
    m_rgnDevice.CreateRectRgn(0, 0, 0, 0);
    m_rgnDocument.CreateRectRgn(0, 0, 0, 0);
    m_rgnDevice.CopyRgn(&rgn);
}

CRegion::~CRegion()
{
    SetPage(NULL);
}

void CRegion::SetPage(CIDEGINodePage* pPage)
{
    stored::RelinkNode(this, m_pPage, pPage);
}

void CRegion::ForgetNode(CIDEG* pNode)
{
    if ((CIDEG*)m_pPage == pNode)
    {
        // The page is gone and took its active list with it.
        m_pPage = NULL;
        // With the flag down, a later Remove returns at once instead of reaching for the lost
        // page.
        m_bAttached = FALSE;
    }
    CContextListener::ForgetNode(pNode);
}

// Descends from pNode and unites the boxes of the nodes wholly inside the span. A node the span
// does not touch ends the descent for its whole subtree.
void CRegion::AddSpan(CIDEG* pNode, CSpan* pSpan)
{
    if (pNode == NULL || pSpan == NULL || !pSpan->IsInside(pNode, 0, FALSE))
        return;
    if (pSpan->IsInside(pNode, 0, TRUE))
    {
        Unite(m_rgnDocument, pNode->GetDocumentRect());
        Unite(m_rgnDevice, pNode->GetBoundingBox());
    }
    CIDEGINode* pInner = KindOf<CIDEGINode>(pNode);
    if (pInner == NULL)
        return;
    // Children are visited even when pNode itself was added, so a child that reaches beyond its
    // parent's box still counts; overlaps vanish in the union.
    POSITION pos = pInner->GetChildren()->GetHeadPosition();
    while (pos != NULL)
        AddSpan(pInner->GetChildren()->GetNext(pos), pSpan);
}

CIDEGINodePage* CRegion::GetParentPage()
{
    return m_pPage;
}

void CRegion::SetParentPage(CIDEGINodePage* pPage)
{
    SetPage(pPage);
}

// Joins the layer first, even when there is no document or page yet. A region without a page of
// its own takes the document's current one. Calling it again while attached does not insert it in
// the page a second time.
void CRegion::Attach()
{
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    CCodexDoc* pDoc = GetDocument();
    if (m_bAttached || pDoc == NULL)
        return;
    CIDEGINodePage* pPage = m_pPage != NULL ? m_pPage : pDoc->GetPage();
    if (pPage == NULL)
        return;
    SetPage(pPage);
    pPage->InsertActive(this, FALSE);
    m_bAttached = TRUE;
    pPage->MarkDirty();
}

void CRegion::Remove()
{
    if (!m_bAttached)
        return;
    // m_pPage is kept after the removal: Repaint needs it here, and a later Attach goes back to
    // the same page.
    if (m_pPage != NULL && m_pPage->RemoveActive(this))
        Repaint();
    m_bAttached = FALSE;
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
}

void CRegion::Prioritize()
{
    if (m_bAttached && m_pPage != NULL)
        m_pPage->InsertActive(this, FALSE);
}

// Only the page now shown needs repainting; for a region on another page nothing is done.
void CRegion::Repaint()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || m_pPage == NULL || m_pPage->GetPageNumber() != pDoc->GetPageNumber())
        return;
    CRect rect = GetRect();
    pDoc->Repaint(&rect, 3);
}

// Tests the node's device box: loosely, any overlap is enough; strictly, the top-left and
// bottom-right pixels must both lie in the region. A detached region holds no node, so GetText
// gives nothing for it either.
BOOL CRegion::IsInside(CIDEG* pNode, int, int nStrict)
{
    if (pNode == NULL || !m_bAttached || m_pPage == NULL || pNode->GetParentPage() != m_pPage)
        return FALSE;
    CRect box = pNode->GetBoundingBox();
    if (!nStrict)
        return m_rgnDevice.RectInRegion(&box);
    // A region holds its right and bottom edges no more than a rectangle
    // does: the last pixel inside the box is its bottom-right corner.
    int nRight = box.right > box.left ? box.right - 1 : box.left;
    // A box from 10 to 20 is tested at 19; an empty one at its own top-left corner.
    int nBottom = box.bottom > box.top ? box.bottom - 1 : box.top;
    return m_rgnDevice.PtInRegion(box.left, box.top) && m_rgnDevice.PtInRegion(nRight, nBottom);
}

BOOL CRegion::IsInside(CPoint point, UINT nPage)
{
    return m_pPage != NULL && m_pPage->GetPageNumber() == nPage && m_rgnDevice.PtInRegion(point);
}

CRect CRegion::GetRect()
{
    CRect box(0, 0, 0, 0);
    m_rgnDevice.GetRgnBox(&box);
    return box;
}

CString CRegion::GetText()
{
    CString text;
    if (m_pPage == NULL)
        return text;
    // The walk starts at the leaf under the top-left corner of the region's box, or at the page's
    // first leaf when none is found there.
    CPoint corner = GetRect().TopLeft();
    CIDEGLeaf* pLeaf = KindOf<CIDEGLeaf>(m_pPage->FindNode(&corner, 0));
    if (pLeaf == NULL)
        pLeaf = m_pPage->First();
    if (pLeaf == NULL)
        return text;
    // Leaves of other pages are never inside, so the walk ends with the page.
    CIDEG* pPreviousParent = NULL;
    BOOL bFirst = TRUE;
    stored::ForEachLeaf<CIDEGLeafText>(pLeaf, m_pPage->Last(), [&](CIDEGLeafText* pText) {
        const char* word = pText->GetText();
        if (word == NULL || !IsInside(pText, 0, TRUE))
            return;
        // Words with the same parent are joined by a space, others by a line break: a and b under
        // one parent and c under the next give "a b", then "c" on a new line. The parent compared
        // is that of the last word taken, not of the last leaf visited.
        if (!bFirst)
            text += (pText->GetParent() == pPreviousParent) ? ' ' : '\n';
        text += word;
        bFirst = FALSE;
        pPreviousParent = pText->GetParent();
    });
    return text;
}

// Moves the device region alone. The document region lags behind until the next format, which the
// raised flag tells to derive it anew.
void CRegion::Offset(POINT& distance)
{
    m_rgnDevice.OffsetRgn(distance);
    m_bDeviceNewer = TRUE;
    if (m_pPage != NULL)
        m_pPage->MarkDirty();
}

UINT CRegion::Restore(CQuireXMLNode* pElement, CIDEGINode*)
{
    return CBehavior::Restore(pElement, NULL);
}

void CRegion::BuildBefore(CIDEGINode*)
{
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    Attach();
    // For a region that was built, the document region holds the true area, so the next format
    // must work out the device region and not overwrite the document one.
    m_bDeviceNewer = FALSE;
}

// Brings the older of the two regions up to date. After a move or a device-made area the document
// region is derived once and the flag falls; every later call goes the other way. With zoom 100,
// resolution 96, no origin and no turn, device 96 is stored as 1440, and a format at zoom 200 then
// yields 192. It returns FALSE so that the node's own formatting goes on.
BOOL CRegion::FormatBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    CRgn result;
    result.CreateRectRgn(0, 0, 0, 0);
    if (m_bDeviceNewer)
    {
        XFORM inverse;
        BOOL bInverse = GetInverseXForm(inverse, pContext->m_xform);
        for (const RECT& r : RectsOf(m_rgnDevice))
        {
            CRect rect(ToDocument(r.left, pContext->m_zoom.cx, pContext->m_resolution.cx),
                       ToDocument(r.top, pContext->m_zoom.cy, pContext->m_resolution.cy),
                       ToDocument(r.right, pContext->m_zoom.cx, pContext->m_resolution.cx),
                       ToDocument(r.bottom, pContext->m_zoom.cy, pContext->m_resolution.cy));
            // The steps below are undone in reverse order: scale first, then origin, then matrix.
            // Changing the order on one side alone would make the area drift between formats.
            rect.OffsetRect(-pContext->m_ptOrigin.x, -pContext->m_ptOrigin.y);
            if (bInverse)
                ApplyXForm(inverse, rect);
            // A turn or flip can exchange the edges, and Unite would drop such a rectangle.
            Unite(result, Normalised(rect));
        }
        m_rgnDocument.CopyRgn(&result);
        m_bDeviceNewer = FALSE;
    }
    else
    {
        for (const RECT& r : RectsOf(m_rgnDocument))
        {
            CRect rect(r);
            // Matrix, origin, then scale: the mirror image of the branch above.
            ApplyXForm(pContext->m_xform, rect);
            rect = Normalised(rect);
            rect.OffsetRect(pContext->m_ptOrigin);
            CRect device(pContext->ToDeviceX(rect.left), pContext->ToDeviceY(rect.top),
                         pContext->ToDeviceX(rect.right), pContext->ToDeviceY(rect.bottom));
            Unite(result, device);
        }
        m_rgnDevice.CopyRgn(&result);
    }
    return FALSE;
}

int CRegion::GetPriority()
{
    return 0;
}

// ---------------------------------------------------------------------------
// CRegionCut

void CRegionCut::Init()
{
    m_crFill = RGB(255, 255, 255);
    // Must exist before AddClipOut copies the context's clip-out into it.
    m_rgnSaved.CreateRectRgn(0, 0, 0, 0);
    m_bSavedClipOut = FALSE;
}

CRegionCut::CRegionCut()
{
    Init();
}

CRegionCut::CRegionCut(CRegion* pOther)
    : CRegion(pOther)
{
    Init();
}

CRegionCut::CRegionCut(CSpan* pSpan)
    : CRegion(pSpan)
{
    Init();
}

CRegionCut::~CRegionCut()
{
}

int CRegionCut::GetPriority()
{
    return 3;
}

// A cut changes what the content below may occupy, so the page is marked down through its nodes
// and formatted before the repaint.
void CRegionCut::Refresh()
{
    if (m_pPage != NULL)
        m_pPage->MarkDirtyDown();
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
    {
        pDoc->Format(0);
        pDoc->Repaint(NULL, 3);
    }
}

void CRegionCut::Attach()
{
    // Only a real change from detached to attached costs a format; a repeated Attach does not.
    BOOL bWas = m_bAttached;
    CRegion::Attach();
    if (m_bAttached && !bWas)
        Refresh();
}

void CRegionCut::Remove()
{
    BOOL bWas = m_bAttached;
    // The page is noted before the base class detaches, since its content must be laid out again
    // without the cut.
    CIDEGINodePage* pPage = m_pPage;
    CRegion::Remove();
    if (bWas && !m_bAttached && pPage != NULL)
    {
        pPage->MarkDirtyDown();
        CCodexDoc* pDoc = GetDocument();
        if (pDoc != NULL)
        {
            pDoc->Format(0);
            pDoc->Repaint(NULL, 3);
        }
    }
}

// Adds the area to the context's clip-out in document units, after noting what was there. bCrop
// limits it to the context's crop rectangle, as formatting does; a commit takes the whole area.
// There is one saved state per cut, so each call needs its RestoreClipOut before the next.
void CRegionCut::AddClipOut(CGraphicsContext* pContext, BOOL bCrop)
{
    CRgn area;
    area.CreateRectRgn(0, 0, 0, 0);
    area.CopyRgn(&m_rgnDocument);
    if (bCrop && pContext->m_bCrop)
    {
        CRgn crop;
        crop.CreateRectRgnIndirect(&pContext->m_rectCrop);
        area.CombineRgn(&area, &crop, RGN_AND);
    }
    m_bSavedClipOut = pContext->m_bClipOut;
    if (m_bSavedClipOut)
    {
        // With another cut's area A already clipped, the context then holds A and this area
        // together, and restoring brings back A alone.
        m_rgnSaved.CopyRgn(&pContext->m_rgnClipOut);
        pContext->m_rgnClipOut.CombineRgn(&pContext->m_rgnClipOut, &area, RGN_OR);
    }
    else
    {
        pContext->m_rgnClipOut.CopyRgn(&area);
        pContext->m_bClipOut = TRUE;
    }
}

void CRegionCut::RestoreClipOut(CGraphicsContext* pContext)
{
    pContext->m_bClipOut = m_bSavedClipOut;
    if (m_bSavedClipOut)
        pContext->m_rgnClipOut.CopyRgn(&m_rgnSaved);
    else
        pContext->m_rgnClipOut.SetRectRgn(0, 0, 0, 0);
}

BOOL CRegionCut::FormatBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    // The document region must be current before AddClipOut reads it.
    CRegion::FormatBefore(pNode, pContext);
    if (m_bAttached && pContext != NULL)
        AddClipOut(pContext, TRUE);
    return FALSE;
}

BOOL CRegionCut::FormatAfter(CIDEG*, CGraphicsContext* pContext)
{
    // The same test as in FormatBefore: if the cut were attached or detached between the two, the
    // context would get back a state never saved, or keep the cut's area.
    if (m_bAttached && pContext != NULL)
        RestoreClipOut(pContext);
    return FALSE;
}

BOOL CRegionCut::CommitBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    CRegion::FormatBefore(pNode, pContext);
    if (m_bAttached && pContext != NULL)
        AddClipOut(pContext, FALSE);
    return FALSE;
}

BOOL CRegionCut::CommitAfter(CIDEG*, CGraphicsContext* pContext)
{
    if (m_bAttached && pContext != NULL)
        RestoreClipOut(pContext);
    // The content below was committed without the area: the cut is done.
    return TRUE;
}

BOOL CRegionCut::PaintAfter(CDC* pDC, CGraphicsContext*, CIDEG*)
{
    if (pDC == NULL || m_pPage == NULL)
        return FALSE;
    CRect page = m_pPage->GetBoundingBox();
    CRgn area;
    area.CreateRectRgnIndirect(&page);
    // The fill stays within the page even where the region reaches past it. It uses the device
    // region as the last format left it.
    area.CombineRgn(&area, &m_rgnDevice, RGN_AND);
    CBrush brush(m_crFill);
    pDC->FillRgn(&area, &brush);
    return FALSE;
}

// ---------------------------------------------------------------------------
// CXFormRegion

void CXFormRegion::CodeXForm(UINT nCode, XFORM& xform, long& nAngle)
{
    // eM11, eM12, eM21, eM22 and the angle of each code: its quarter turns
    // right, then for 4 to 7 the flip left to right.
    static const float s_matrix[8][4] = {
        { 1, 0, 0, 1 },  { 0, 1, -1, 0 }, { -1, 0, 0, -1 }, { 0, -1, 1, 0 },
        { -1, 0, 0, 1 }, { 0, 1, 1, 0 },  { 1, 0, 0, -1 },  { 0, -1, -1, 0 },
    };
    // The angle follows the quarter turns alone, 900 to each, so codes 4 to 7 repeat 0 to 3; the
    // mirror shows only in the matrix.
    static const long s_angle[8] = { 0, -900, 1800, 900, 0, -900, 1800, 900 };
    // Unknown codes count as no change. The constructor taking a code applies the same limit to
    // m_nCode, so matrix and code agree.
    if (nCode > 7)
        nCode = 0;
    xform.eM11 = s_matrix[nCode][0];
    xform.eM12 = s_matrix[nCode][1];
    xform.eM21 = s_matrix[nCode][2];
    xform.eM22 = s_matrix[nCode][3];
    xform.eDx = 0.0f;
    xform.eDy = 0.0f;
    nAngle = s_angle[nCode];
}

// The code of r applied first and then c, matching the matrix product in Enter. A mirror reverses
// the sense of turns that follow it, hence the subtraction. For c = 1 and r = 4 the turns are 0 -
// 1, which wraps to 3, and the mirror is 1: code 7.
int CXFormRegion::Compose(int c, int r)
{
    int nTurns = Mirror(r) ? Turns(r) - Turns(c) : Turns(r) + Turns(c);
    return Code(Mirror(c) ^ Mirror(r), nTurns);
}

// Finds the c that Compose joined with r: from 7 and r = 4 the turns are 0 - 3, which wraps to 1,
// and the mirrors cancel, giving 1 again.
int CXFormRegion::Decompose(int composed, int r)
{
    int nTurns = Mirror(r) ? Turns(r) - Turns(composed) : Turns(composed) - Turns(r);
    return Code(Mirror(composed) ^ Mirror(r), nTurns);
}

CXFormRegion::CXFormRegion()
    : m_pNode(NULL)
{
    Setup();
    m_saved = m_xform;
}

CXFormRegion::CXFormRegion(CIDEG* pNode, XFORM* pXForm, long nAngle, CLayer* pLayer)
    : m_pNode(NULL)
{
    // Setup comes first, so a null pXForm leaves the identity. m_nCode stays 0 with a free matrix,
    // and Enter then leaves the context's orientation code as it was.
    Setup();
    if (pXForm != NULL)
        m_xform = *pXForm;
    m_nAngle = nAngle;
    m_saved = m_xform;
    m_pLayer = pLayer;
    SetNode(pNode);
}

CXFormRegion::CXFormRegion(CIDEG* pNode, UINT nCode, CLayer* pLayer)
    : m_pNode(NULL)
{
    Setup();
    CodeXForm(nCode, m_xform, m_nAngle);
    m_nCode = nCode <= 7 ? (int)nCode : 0;
    m_saved = m_xform;
    m_pLayer = pLayer;
    SetNode(pNode);
}

CXFormRegion::~CXFormRegion()
{
    SetNode(NULL);
}

void CXFormRegion::Setup()
{
    CodeXForm(0, m_xform, m_nAngle);
    m_nCode = 0;
}

void CXFormRegion::SetNode(CIDEG* pNode)
{
    stored::RelinkNode(this, m_pNode, pNode);
}

void CXFormRegion::ForgetNode(CIDEG* pNode)
{
    if (pNode == m_pNode)
    {
        m_pNode = NULL;
        // Remove then finds the region detached and leaves the lost node alone.
        m_bAttached = FALSE;
    }
    CContextListener::ForgetNode(pNode);
}

int CXFormRegion::GetPriority()
{
    return 8;
}

void CXFormRegion::Attach()
{
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    if (m_pNode != NULL)
    {
        m_pNode->InsertActive(this, FALSE);
        m_bAttached = TRUE;
    }
}

void CXFormRegion::Remove()
{
    if (!m_bAttached || m_pNode == NULL)
        return;
    m_pNode->RemoveActive(this);
    m_bAttached = FALSE;
    if (m_pLayer != NULL)
        m_pLayer->RemoveBehavior(this);
}

// Turns the context for the subtree. The matrix is saved whole, while rotation and orientation are
// only changed in ways Leave can reverse. m_saved holds one matrix, so a second Enter before Leave
// would lose the first.
void CXFormRegion::Enter(CIDEG* pNode, CGraphicsContext* pContext)
{
    m_saved = pContext->m_xform;
    pContext->m_nRotation += m_nAngle;
    pContext->m_nOrientation = Compose(pContext->m_nOrientation, m_nCode);
    // The region's matrix first, then the context's.
    const XFORM& r = m_xform;
    const XFORM& c = m_saved;
    XFORM x;
    x.eM11 = r.eM11 * c.eM11 + r.eM12 * c.eM21;
    x.eM12 = r.eM11 * c.eM12 + r.eM12 * c.eM22;
    x.eM21 = r.eM21 * c.eM11 + r.eM22 * c.eM21;
    x.eM22 = r.eM21 * c.eM12 + r.eM22 * c.eM22;
    x.eDx = 0.0f;
    x.eDy = 0.0f;
    // The turned subtree keeps its top-left corner.
    CIDEG* pTarget = m_pNode != NULL ? m_pNode : pNode;
    CRect node = pTarget != NULL ? pTarget->GetDocumentRect() : CRect(0, 0, 0, 0);
    // The translation is still zero here, so turned shows where the bare matrix takes the node;
    // the distance back to its old corner becomes the translation. The context's own translation
    // is not carried over.
    CRect turned = node;
    ApplyXForm(x, turned);
    x.eDx = (float)(node.left - turned.left);
    x.eDy = (float)(node.top - turned.top);
    pContext->m_xform = x;
}

void CXFormRegion::Leave(CGraphicsContext* pContext)
{
    pContext->m_xform = m_saved;
    pContext->m_nRotation -= m_nAngle;
    // Needs the same m_nCode as Enter used; turns and mirrors do not commute, so a plain
    // subtraction of codes would not do.
    pContext->m_nOrientation = Decompose(pContext->m_nOrientation, m_nCode);
}

BOOL CXFormRegion::FormatBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    if (pContext != NULL)
        Enter(pNode, pContext);
    return FALSE;
}

BOOL CXFormRegion::CommitBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    // A commit needs the same turned context as a format, and CommitAfter takes it back.
    return FormatBefore(pNode, pContext);
}

BOOL CXFormRegion::FormatAfter(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext != NULL)
        Leave(pContext);
    return FALSE;
}

BOOL CXFormRegion::CommitAfter(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext != NULL)
        Leave(pContext);
    // The orientation went into the content: the region is done.
    return TRUE;
}
