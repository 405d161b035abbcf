// Arrow and freehand annotations.
#include "LineAnnotations.h"
#include "AnnotationShared.h"
#include "AnnPropSheet.h"

#include <math.h>

#include <algorithm>
#include <new>

// MFC creates objects of these two classes through their default constructors, which is why each
// has one and why Setup has to leave a complete, usable state without any points.
IMPLEMENT_SERIAL(CAnnArrow, CPageAnnotation, 1)
IMPLEMENT_SERIAL(CAnnFreehand, CPageAnnotation, 1)

namespace
{
const char kLineSection[] = "Annotation-Line";
const char kFreehandSection[] = "Annotation-Freehand";

// Widths in 1/96 inch that a profile or a stored line may give.
const int kMaxWidth = 96;

int ProfileWidth(const char* lpszSection)
{
    // A value out of range is not clamped but replaced by the default: 96 is kept, while 0 and 97
    // both give 3.
    int n = annot::ProfileInt(lpszSection, "Width", 3);
    return (n >= 1 && n <= kMaxWidth) ? n : 3;
}

// Screen pixels of a page's width back in 1/96 inch, kept to what a stored
// line may hold.
int PixelsToWidth(UINT nPixels, int nScreen)
{
    // One inch is 1440 units and 1/96 inch is 15 of them, so this undoes the conversion in
    // OnProperties. At 120 pixels per inch a width of 3 is shown as 3.75, rounded to 4 pixels, and
    // 4 * 1440 / 1800 = 3.2 comes back as 3. MulDiv gives -1 on failure, which the lower limit
    // turns into 1.
    int n = ::MulDiv((int)nPixels, 1440, nScreen * 15);
    return std::max(1, std::min(n, kMaxWidth));
}

// A region made anew from a polygon (empty when the polygon is degenerate
// and the system gives none).
void MakePolygonRgn(CRgn& rgn, POINT* pPoints, int nCount)
{
    // The CRgn may still own the region of the previous shape, and it must be let go before a new
    // handle is attached. The empty fallback keeps the handle valid, which the CombineRgn calls in
    // UpdateRgn rely on.
    rgn.DeleteObject();
    if (!rgn.CreatePolygonRgn(pPoints, nCount, ALTERNATE))
        rgn.CreateRectRgn(0, 0, 0, 0);
}

BOOL InRegion(const CRgn& rgn, POINT point)
{
    return rgn.GetSafeHandle() != NULL && rgn.PtInRegion(point);
}

// A point of a closed rectangle (its right and bottom edges included).
BOOL InClosed(const CRect& rect, POINT point)
{
    // PtInRect would leave the right and bottom edges out. With a right edge of 100, x = 100
    // counts as inside here, whereas CutToRect ends at 99.
    return point.x >= rect.left && point.x <= rect.right && point.y >= rect.top &&
           point.y <= rect.bottom;
}

// Draws a polygon filled with the colour of the selected brush and pen.
void FillTriangle(CDC* pDC, const POINT* pTriangle)
{
    POINT points[3] = { pTriangle[0], pTriangle[1], pTriangle[2] };
    pDC->Polygon(points, 3);
}
}

// ---------------------------------------------------------------------------
// CAnnArrow

CAnnArrow::CAnnArrow()
{
    Setup();
}

// The points are device coordinates. Setup leaves m_bPending set, so the first FormatBefore
// derives the document points from them.
CAnnArrow::CAnnArrow(POINT start, POINT end, CLayer& layer)
    : CPageAnnotation(layer)
{
    Setup();
    m_ptStart = start;
    m_ptEnd = end;
    UpdateRgn();
}

// While m_bPending is TRUE the device points are the ones that count and the document points are
// only placeholders.
void CAnnArrow::Setup()
{
    m_ptDocStart = m_ptStart = m_ptShaftStart = CPoint(0, 0);
    m_ptDocEnd = m_ptEnd = m_ptShaftEnd = CPoint(0, 0);
    m_bPending = TRUE;
    m_nWidth = ProfileWidth(kLineSection);
    int nStyle = annot::ProfileInt(kLineSection, "Style", ARROW_HEAD_END);
    // Bits other than the two head flags are dropped, so a stray profile value cannot reach
    // m_wStyle.
    m_wStyle = (WORD)(nStyle & (ARROW_HEAD_END | ARROW_HEAD_START));
    m_color = (COLORREF)GETPROFILELONG(kLineSection, "Color", 255);
    // The sizes come first because UpdateRgn builds the heads from m_nHeadSize.
    RecomputeSizes(GetLastZoom().cx, GetScreenResolution().cx);
    for (int i = 0; i < 3; i++)
        m_startHead[i] = m_endHead[i] = CPoint(0, 0);
    UpdateRgn();
}

// Both sizes start in 1/1440 inch: the stored width times 15, and a fixed 90 (1/16 inch) for the
// head, which therefore does not grow with the pen. A caller has to run UpdateRgn afterwards, or
// the heads and regions keep the old size.
void CAnnArrow::RecomputeSizes(int nZoom, int nResolution)
{
    m_nPenWidth = annot::ScaledAtLeastOne(m_nWidth * 15, nZoom, nResolution);
    m_nHeadSize = annot::ScaledAtLeastOne(90, nZoom, nResolution);
}

// Derives heads, shaft ends and all three regions from the two tips and m_nHeadSize, so it must
// run after a change to any of these. Each head has its base 2s behind the tip and reaches s to
// either side. From (0,0) to (100,0) with s = 6 the start head is (0,0), (12,6), (12,-6), the end
// head (100,0), (88,-6), (88,6), and the shaft runs from x = 12 to 88.
void CAnnArrow::UpdateRgn()
{
    const int x1 = m_ptStart.x, y1 = m_ptStart.y, x2 = m_ptEnd.x, y2 = m_ptEnd.y;
    const int dx = x2 - x1, dy = y2 - y1;
    const int s = m_nHeadSize;
    // Offsets along the arrow (u) and across it (n), and the distance of
    // the shaft ends from the tips.
    double ux = 0, uy = 0;
    double shaft = s;
    // With both tips on one point there is no direction and the length below would be a zero
    // divisor. The zero vector puts every derived point on the tip.
    if (dx == 0 && dy == 0)
        shaft = 0;
    else if (dx == 0 || dy == 0)
    {
        // Whole multiples of s along an axis; the shaft ends lie 2s from
        // the tips.
        ux = dx > 0 ? 1 : (dx < 0 ? -1 : 0);
        uy = dy > 0 ? 1 : (dy < 0 ? -1 : 0);
        shaft = 2.0 * s;
    }
    else
    {
        // On a slanted arrow the shaft ends only s from the tip, inside the head. From (0,0) to
        // (30,40) with s = 6 the direction is (0.6, 0.8) and the shaft starts at (3,4), cut down
        // from (3.6, 4.8).
        double length = sqrt((double)dx * dx + (double)dy * dy);
        ux = dx / length;
        uy = dy / length;
    }
    const double nx = -uy, ny = ux;
    // The offset is truncated toward zero before it is added, so opposite offsets stay mirror
    // images (3.6 gives 3, -3.6 gives -3) wherever the tip lies.
    auto at = [](int x, int y, double ox, double oy) { return CPoint(x + (int)ox, y + (int)oy); };
    const double sd = s;
    m_startHead[0] = m_ptStart;
    m_startHead[1] = at(x1, y1, 2 * sd * ux + sd * nx, 2 * sd * uy + sd * ny);
    m_startHead[2] = at(x1, y1, 2 * sd * ux - sd * nx, 2 * sd * uy - sd * ny);
    m_endHead[0] = m_ptEnd;
    m_endHead[1] = at(x2, y2, -2 * sd * ux - sd * nx, -2 * sd * uy - sd * ny);
    m_endHead[2] = at(x2, y2, -2 * sd * ux + sd * nx, -2 * sd * uy + sd * ny);
    m_ptShaftStart = at(x1, y1, shaft * ux, shaft * uy);
    m_ptShaftEnd = at(x2, y2, -shaft * ux, -shaft * uy);
    MakePolygonRgn(m_rgnStartHead, m_startHead, 3);
    MakePolygonRgn(m_rgnEndHead, m_endHead, 3);
    // The band along the shaft that the two triangles span, and the heads
    // themselves: with alternate filling the six points alone leave most of
    // each head out, and a tip could then hardly be grabbed.
    POINT hit[6] = { m_startHead[0], m_startHead[1], m_startHead[2],
                     m_endHead[0], m_endHead[1], m_endHead[2] };
    // The head regions must already exist here, since they are merged into this one.
    MakePolygonRgn(m_rgnHit, hit, 6);
    m_rgnHit.CombineRgn(&m_rgnHit, &m_rgnStartHead, RGN_OR);
    m_rgnHit.CombineRgn(&m_rgnHit, &m_rgnEndHead, RGN_OR);
}

void CAnnArrow::SetStartPoint(POINT point)
{
    // Remove runs while the old position still holds, and Moved only once the point and the
    // regions agree again. The other methods that change points keep the same order.
    Remove();
    m_ptStart = point;
    UpdateRgn();
    Moved(TRUE);
}

void CAnnArrow::SetEndPoint(POINT point)
{
    Remove();
    m_ptEnd = point;
    UpdateRgn();
    Moved(TRUE);
}

// Goes through both setters, so the regions are rebuilt twice and between the calls only the start
// has moved.
void CAnnArrow::Offset(POINT& distance)
{
    SetStartPoint(m_ptStart + CPoint(distance));
    SetEndPoint(m_ptEnd + CPoint(distance));
}

// Clips the segment by narrowing a parameter range t0..t1, where 0 is the start and 1 the end. For
// a rectangle from 0 to 100, the segment (-50,50) to (50,50) enters at t0 = 0.5 and becomes (0,50)
// to (50,50). If nothing is left, both points become the end point and the result is FALSE;
// CommitAfter recognises a dropped arrow by that.
BOOL CAnnArrow::CutToRect(CPoint& start, CPoint& end, const CRect& rect)
{
    // Inside means as a point of the rectangle: right and bottom edges out.
    const double left = rect.left, right = rect.right - 1.0;
    const double top = rect.top, bottom = rect.bottom - 1.0;
    // A rectangle without width or height holds no points at all.
    if (right < left || bottom < top)
    {
        start = end;
        return FALSE;
    }
    const double x0 = start.x, y0 = start.y;
    const double dx = (double)end.x - start.x, dy = (double)end.y - start.y;
    double t0 = 0, t1 = 1;
    // One edge of the rectangle: p t <= q holds for the part inside.
    auto edge = [&](double p, double q) {
        // The segment runs parallel to this edge, so it lies wholly on one side and the sign of q
        // decides.
        if (p == 0)
            return q >= 0;
        double t = q / p;
        // A negative p means the segment enters across this edge, which can only raise t0; a
        // positive p means it leaves, which can only lower t1. Once the two would cross, nothing
        // remains.
        if (p < 0)
        {
            if (t > t1)
                return false;
            t0 = std::max(t0, t);
        }
        else
        {
            if (t < t0)
                return false;
            t1 = std::min(t1, t);
        }
        return true;
    };
    if (!edge(-dx, x0 - left) || !edge(dx, right - x0) || !edge(-dy, y0 - top) ||
        !edge(dy, bottom - y0))
    {
        start = end;
        return FALSE;
    }
    auto place = [&](double t) {
        // Adding 0.5 and taking the floor rounds negative coordinates the same way as positive
        // ones. The limits then hold the result on the last points that count as inside.
        double x = floor(x0 + t * dx + 0.5), y = floor(y0 + t * dy + 0.5);
        x = std::min(std::max(x, left), right);
        y = std::min(std::max(y, top), bottom);
        return CPoint((int)x, (int)y);
    };
    CPoint newStart = place(t0), newEnd = place(t1);
    start = newStart;
    end = newEnd;
    return TRUE;
}

// Takes the first two point elements as start and end and ignores further ones; other children are
// skipped. An unreadable point or fewer than two gives 5, and an error of the base class is passed
// on. The members are set only after both points were read, so a failure there leaves the old ends
// in place.
UINT CAnnArrow::Restore(CQuireXMLNode* pElement, CIDEGINode* pParent)
{
    UINT nResult = CBehavior::Restore(pElement, pParent);
    if (nResult != 0)
        return nResult;
    CPoint points[2];
    int nFound = 0;
    for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL && nFound < 2;
         pChild = pElement->GetNext(pChild))
    {
        if (!annot::IsPointElement(pChild))
            continue;
        if (!annot::ReadPoint(pChild, points[nFound]))
            return 5;
        nFound++;
    }
    if (nFound < 2)
        return 5;
    m_ptDocStart = points[0];
    m_ptDocEnd = points[1];
    m_ptStart = annot::RestoredDevicePoint(m_ptDocStart);
    m_ptEnd = annot::RestoredDevicePoint(m_ptDocEnd);
    UpdateRgn();
    return 0;
}

void CAnnArrow::Save(CQuireXMLNode* pParent)
{
    // Emptied first so that only values taken from the current members are present when the base
    // class saves.
    m_attributes.RemoveAll();
    SetAttr("WIDTH", m_nWidth);
    SetAttr("STYLE", (int)m_wStyle);
    SetAttr("COLOR", (UINT)m_color);
    CBehavior::Save(pParent);
}

void CAnnArrow::SaveStruct(CQuireXMLNode* pElement)
{
    // The order matters, because Restore tells start from end only by position. Document points
    // are written, so the file does not depend on the zoom.
    annot::WritePoint(pElement, m_ptDocStart);
    annot::WritePoint(pElement, m_ptDocEnd);
}

void CAnnArrow::BuildBefore(CIDEGINode*)
{
    annot::TakeOption(this, "WIDTH", 1, kMaxWidth, m_nWidth);
    // m_wStyle is a WORD while the option is read into an int, hence the detour through a local.
    int nStyle = m_wStyle;
    annot::TakeOption(this, "STYLE", 0, ARROW_HEAD_END | ARROW_HEAD_START, nStyle);
    m_wStyle = (WORD)nStyle;
    annot::TakeColour(this, "COLOR", m_color);
    // Until the next format the stored width stands for the pen too.
    m_nPenWidth = m_nWidth;
    JoinStored();
}

// Runs in one of two directions. While pending, the device points set by the user are turned into
// document points once; after that the device points are computed afresh from the document points
// at each format, so that rounding does not build up over zoom changes.
BOOL CAnnArrow::FormatBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    if (m_bPending)
    {
        m_ptDocStart = annot::DeviceToDocument(m_ptStart, *pContext);
        m_ptDocEnd = annot::DeviceToDocument(m_ptEnd, *pContext);
        m_bPending = FALSE;
    }
    else
    {
        // The cut applies to what is shown; the stored points stay whole
        // until a commit applies the crop.
        CPoint start = m_ptDocStart, end = m_ptDocEnd;
        if (pContext->m_bCrop)
            CutToRect(start, end, pContext->m_rectCrop);
        m_ptStart = annot::DocumentToDevice(start, *pContext);
        m_ptEnd = annot::DocumentToDevice(end, *pContext);
    }
    // The sizes depend on the zoom and must be current before the regions are rebuilt.
    RecomputeSizes(pContext->m_zoom.cx, pContext->m_resolution.cx);
    UpdateRgn();
    return FALSE;
}

// The order is crop, transform, origin: the crop rectangle refers to the document points before
// they are transformed. An arrow collapsed by the cut has equal ends, and the same steps applied
// to both keep them equal for CommitAfter.
BOOL CAnnArrow::CommitBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    if (pContext->m_bCrop)
        CutToRect(m_ptDocStart, m_ptDocEnd, pContext->m_rectCrop);
    XFORM xform = pContext->m_xform;
    ApplyXForm(xform, m_ptDocStart);
    ApplyXForm(xform, m_ptDocEnd);
    m_ptDocStart += pContext->m_ptOrigin;
    m_ptDocEnd += pContext->m_ptOrigin;
    return FALSE;
}

BOOL CAnnArrow::CommitAfter(CIDEG*, CGraphicsContext*)
{
    // An arrow the crop collapsed is dropped.
    return m_ptDocStart == m_ptDocEnd;
}

BOOL CAnnArrow::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG*)
{
    if (m_bVisible && pDC != NULL)
    {
        // RestoreDC puts the old pen and brush back before the destructors delete these ones; a
        // GDI object must not be deleted while it is selected.
        int nSaved = pDC->SaveDC();
        CPen pen(PS_SOLID, m_nPenWidth, m_color);
        CPen outline(PS_SOLID, 1, m_color);
        CBrush brush(m_color);
        pDC->SelectObject(&brush);
        CPoint from = m_ptStart, to = m_ptEnd;
        // The heads get a one-pixel outline, as the wide pen would swell them beyond their
        // regions. Where a head is drawn, the line stops at the shaft end so that its thick end
        // does not blunt the tip.
        pDC->SelectObject(&outline);
        if (m_wStyle & ARROW_HEAD_START)
        {
            FillTriangle(pDC, m_startHead);
            from = m_ptShaftStart;
        }
        if (m_wStyle & ARROW_HEAD_END)
        {
            FillTriangle(pDC, m_endHead);
            to = m_ptShaftEnd;
        }
        pDC->SelectObject(&pen);
        pDC->MoveTo(from);
        pDC->LineTo(to);
        pDC->RestoreDC(nSaved);
    }
    // Called even when nothing was drawn.
    EndPaint(pContext, this);
    return FALSE;
}

void CAnnArrow::Repaint()
{
    // The heads reach s and half the pen across the line.
    RepaintRect(GetRect(), std::max(10, m_nHeadSize + m_nPenWidth));
}

// Spans the tips only, without heads or pen. A horizontal or vertical arrow gives a rectangle
// without height or width, so users such as Repaint have to add a margin.
CRect CAnnArrow::GetRect()
{
    CRect rect(m_ptStart, m_ptEnd);
    rect.NormalizeRect();
    return rect;
}

BOOL CAnnArrow::IsInside(CPoint point, UINT nPage)
{
    return m_pPage != NULL && m_pPage->GetPageNumber() == nPage && InRegion(m_rgnHit, point);
}

// The segment meets the box when their extents overlap and the corners do not all lie on one side
// of the line. For (0,0) to (10,10) and a box from (6,0) to (9,3) the extents overlap, but all
// four corners give a negative side, so the result is FALSE. A nonzero nCorners gives FALSE at
// once.
BOOL CAnnArrow::IsInside(CIDEG* pNode, int, int nCorners)
{
    if (pNode == NULL || nCorners != 0 || !m_bAttached || pNode->GetParentPage() != m_pPage)
        return FALSE;
    CRect box = pNode->GetBoundingBox();
    // The segment, not the whole line through it: its extent must meet the
    // box too.
    CRect extent = GetRect();
    if (extent.left > box.right || extent.right < box.left || extent.top > box.bottom ||
        extent.bottom < box.top)
        return FALSE;
    // The products are formed in 64 bits, as two large coordinates could overflow an int. An arrow
    // of no length gives 0 for every corner, and the extent test alone decides.
    const LONGLONG dx = m_ptEnd.x - m_ptStart.x, dy = m_ptEnd.y - m_ptStart.y;
    auto side = [&](LONGLONG x, LONGLONG y) {
        LONGLONG f = (y - m_ptStart.y) * dx - (x - m_ptStart.x) * dy;
        return f > 0 ? 1 : (f < 0 ? -1 : 0);
    };
    int a = side(box.left, box.top), b = side(box.right, box.bottom);
    int c = side(box.right, box.top), d = side(box.left, box.bottom);
    return a != b || a == 0 || b == 0 || c != d || c == 0 || d == 0;
}

BOOL CAnnArrow::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || m_pPage == NULL || pDoc->GetPage() != m_pPage || pEvent->m_pPoint == NULL)
        return FALSE;
    if (!CContextListener::OnLButtonDown(pEvent))
        return FALSE;
    annot::CaptureMouse(pEvent, pDoc);
    CPoint point = *pEvent->m_pPoint;
    // The start is tested first and wins where the heads of a short arrow overlap. Both head
    // regions exist whatever the style, so a tip without a drawn head can be dragged too.
    if (InRegion(m_rgnStartHead, point))
        SetEventMode(ANN_DRAG_START);
    else if (InRegion(m_rgnEndHead, point))
        SetEventMode(ANN_DRAG_END);
    else
    {
        SetEventMode(ANN_DRAG_MOVE);
        m_ptAnchor = point;
    }
    Repaint();
    return TRUE;
}

BOOL CAnnArrow::OnMouseMove(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || m_pPage == NULL || pDoc->GetPage() != m_pPage || pEvent->m_pPoint == NULL)
        return FALSE;
    const int nMode = DragState();
    // Moving the whole arrow and plain hovering are left to the base class; only a dragged tip is
    // handled here.
    if (!annot::LeftButtonHeld(pEvent) || (nMode != ANN_DRAG_START && nMode != ANN_DRAG_END))
        return CPageAnnotation::OnMouseMove(pEvent);
    annot::AutoScroll(this, pEvent);
    // A tip follows the pointer but stays on the page.
    CRect page = PageRect();
    // Each axis is limited by itself. Past the right or bottom edge the tip keeps its old
    // coordinate, past the left or top it goes to 0: with the edge at 800 and the tip at 790, a
    // pointer at 810 leaves it at 790.
    CPoint tip = *pEvent->m_pPoint;
    CPoint old = nMode == ANN_DRAG_END ? m_ptEnd : m_ptStart;
    if (tip.x > page.right)
        tip.x = old.x;
    if (tip.x < 0)
        tip.x = 0;
    if (tip.y > page.bottom)
        tip.y = old.y;
    if (tip.y < 0)
        tip.y = 0;
    if (nMode == ANN_DRAG_END)
        SetEndPoint(tip);
    else
        SetStartPoint(tip);
    annot::ShowCursor(pDoc, IDC_CROSS);
    Repaint();
    return TRUE;
}

LPCSTR CAnnArrow::HoverCursor(CPoint point)
{
    BOOL bHead = InRegion(m_rgnStartHead, point) || InRegion(m_rgnEndHead, point);
    return bHead ? IDC_SIZENESW : IDC_SIZEALL;
}

void CAnnArrow::OnProperties()
{
    int nScreen = GetScreenResolution().cx;
    UINT nShown = (UINT)::MulDiv(m_nWidth * 15, nScreen, 1440);
    CArrowPropPage page(m_color, nShown, m_wStyle);
    if (annot::ShowPropertySheet(this, &page) != IDOK)
        return;
    // The width is compared in the pixels that were shown, so that rounding alone does not count
    // as a change and mark the document modified.
    if (page.GetColor() != m_color || page.GetWidth() != nShown || page.GetStyle() != m_wStyle)
    {
        if (CCodexDoc* pDoc = GetDocument())
            pDoc->SetModifiedFlag(TRUE);
        m_color = page.GetColor();
        m_wStyle = (WORD)(page.GetStyle() & (ARROW_HEAD_END | ARROW_HEAD_START));
        m_nWidth = PixelsToWidth(page.GetWidth(), nScreen);
        // No graphics context is at hand here, so the zoom of the last format has to serve.
        RecomputeSizes(GetLastZoom().cx, nScreen);
        UpdateRgn();
    }
    Repaint();
}

// ---------------------------------------------------------------------------
// CAnnFreehand

CAnnFreehand::CAnnFreehand()
{
    Setup();
}

CAnnFreehand::CAnnFreehand(POINT* pPoints, int nCount, CLayer& layer)
    : CPageAnnotation(layer)
{
    Setup();
    if (pPoints != NULL && nCount > 0)
    {
        m_points.assign(pPoints, pPoints + nCount);
        // FormatBefore indexes both vectors with one counter, so they must have the same length.
        // The zeros are overwritten by the first format.
        m_docPoints.assign(nCount, CPoint(0, 0));
    }
}

void CAnnFreehand::Setup()
{
    m_points.clear();
    m_docPoints.clear();
    m_bPending = TRUE;
    // m_bCropHidden concerns display alone and is renewed by formatting; m_bOutsideCrop carries a
    // decision from CommitBefore to CommitAfter.
    m_bCropHidden = FALSE;
    m_bOutsideCrop = FALSE;
    m_nWidth = ProfileWidth(kFreehandSection);
    m_color = (COLORREF)GETPROFILELONG(kFreehandSection, "Color", 255);
    m_nPenWidth = annot::ScaledAtLeastOne(m_nWidth * 15, GetLastZoom().cx,
                                          GetScreenResolution().cx);
}

void CAnnFreehand::AddPoint(POINT& point)
{
    Remove();
    m_points.push_back(point);
    // Both forms grow together: the next format writes every document point.
    m_docPoints.push_back(CPoint(0, 0));
    Moved(FALSE);
}

// Shifts the device points only; FormatBefore carries them over to the document points when
// m_bPending is set.
void CAnnFreehand::Offset(POINT& distance)
{
    Remove();
    for (POINT& point : m_points)
    {
        point.x += distance.x;
        point.y += distance.y;
    }
    Moved(TRUE);
}

UINT CAnnFreehand::Restore(CQuireXMLNode* pElement, CIDEGINode* pParent)
{
    UINT nResult = CBehavior::Restore(pElement, pParent);
    if (nResult != 0)
        return nResult;
    // Both lists are built aside and swapped in at the end, so an unreadable point, more than
    // MaxPoints points (5) or lack of memory (2) leaves the members as they were. Unlike an arrow,
    // a line without points is accepted.
    std::vector<POINT> docPoints, points;
    try
    {
        for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL;
             pChild = pElement->GetNext(pChild))
        {
            if (!annot::IsPointElement(pChild))
                continue;
            CPoint point;
            if (!annot::ReadPoint(pChild, point) || docPoints.size() >= (size_t)MaxPoints)
                return 5;
            docPoints.push_back(point);
            points.push_back(annot::RestoredDevicePoint(point));
        }
    }
    catch (const std::bad_alloc&)
    {
        return 2;
    }
    m_docPoints.swap(docPoints);
    m_points.swap(points);
    return 0;
}

void CAnnFreehand::Save(CQuireXMLNode* pParent)
{
    m_attributes.RemoveAll();
    SetAttr("WIDTH", m_nWidth);
    SetAttr("COLOR", (UINT)m_color);
    CBehavior::Save(pParent);
}

void CAnnFreehand::SaveStruct(CQuireXMLNode* pElement)
{
    for (const POINT& point : m_docPoints)
        annot::WritePoint(pElement, point);
}

void CAnnFreehand::BuildBefore(CIDEGINode*)
{
    annot::TakeOption(this, "WIDTH", 1, kMaxWidth, m_nWidth);
    annot::TakeColour(this, "COLOR", m_color);
    JoinStored();
}

BOOL CAnnFreehand::FormatBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    if (m_bPending)
    {
        for (size_t i = 0; i < m_points.size(); i++)
            m_docPoints[i] = annot::DeviceToDocument(m_points[i], *pContext);
        m_bPending = FALSE;
    }
    else
    {
        // Cleared on each format so that a line reappears once the crop no longer cuts it. That
        // works because only the device points are moved to (-100,-100), which also takes the line
        // away from hit tests on the page.
        m_bCropHidden = FALSE;
        for (size_t i = 0; i < m_points.size(); i++)
        {
            m_points[i] = annot::DocumentToDevice(m_docPoints[i], *pContext);
            if (pContext->m_bCrop && !InClosed(pContext->m_rectCrop, m_docPoints[i]))
                m_bCropHidden = TRUE;
        }
        // A line the crop cuts is not shown at all.
        if (m_bCropHidden)
            for (POINT& point : m_points)
                point = CPoint(-100, -100);
    }
    m_nPenWidth = annot::ScaledAtLeastOne(m_nWidth * 15, pContext->m_zoom.cx,
                                          pContext->m_resolution.cx);
    return FALSE;
}

BOOL CAnnFreehand::CommitBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    // Decided on the points as they are, before any of them moves: a line
    // the crop cuts is dropped whole.
    m_bOutsideCrop = FALSE;
    if (pContext->m_bCrop)
        for (const POINT& point : m_docPoints)
            if (!InClosed(pContext->m_rectCrop, point))
                m_bOutsideCrop = TRUE;
    if (m_bOutsideCrop)
        return FALSE;
    // Reached only when the whole line stays, so the points are never left partly transformed.
    XFORM xform = pContext->m_xform;
    for (POINT& point : m_docPoints)
    {
        ApplyXForm(xform, point);
        point.x += pContext->m_ptOrigin.x;
        point.y += pContext->m_ptOrigin.y;
    }
    return FALSE;
}

BOOL CAnnFreehand::CommitAfter(CIDEG*, CGraphicsContext*)
{
    // The flag is cleared as it is read, so one commit's decision does not carry over to the next.
    BOOL bDrop = m_bOutsideCrop;
    m_bOutsideCrop = FALSE;
    return bDrop;
}

BOOL CAnnFreehand::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG*)
{
    if (m_bVisible && !m_bCropHidden && pDC != NULL && !m_points.empty())
    {
        int nSaved = pDC->SaveDC();
        CPen pen(PS_SOLID, m_nPenWidth, m_color);
        pDC->SelectObject(&pen);
        // Polyline needs at least two points.
        if (m_points.size() >= 2)
            pDC->Polyline(m_points.data(), (int)m_points.size());
        else
        {
            // A click without a drag: a dot of the pen's width, so that what
            // can be hit can be seen.
            CPoint at = m_points[0];
            // Ellipse leaves its right and bottom edges out, hence the + 1: a pen of 5 gives r = 2
            // and a dot from x - 2 to x + 2. A pen of 1 gives r = 0 and a single pixel.
            int r = m_nPenWidth / 2;
            if (r == 0)
                pDC->SetPixel(at.x, at.y, m_color);
            else
            {
                CBrush brush(m_color);
                pDC->SelectObject(&brush);
                CPen outline(PS_SOLID, 1, m_color);
                pDC->SelectObject(&outline);
                pDC->Ellipse(at.x - r, at.y - r, at.x + r + 1, at.y + r + 1);
            }
        }
        pDC->RestoreDC(nSaved);
    }
    EndPaint(pContext, this);
    return FALSE;
}

void CAnnFreehand::Repaint()
{
    RepaintRect(GetRect(), std::max(10, m_nPenWidth));
}

CRect CAnnFreehand::GetRect()
{
    if (m_points.empty())
        return CRect(0, 0, 0, 0);
    CRect rect(m_points[0], m_points[0]);
    for (const POINT& point : m_points)
    {
        rect.left = std::min(rect.left, point.x);
        rect.top = std::min(rect.top, point.y);
        rect.right = std::max(rect.right, point.x);
        rect.bottom = std::max(rect.bottom, point.y);
    }
    return rect;
}

BOOL CAnnFreehand::IsInside(CPoint point, UINT nPage)
{
    if (m_pPage == NULL || m_pPage->GetPageNumber() != nPage)
        return FALSE;
    // Within the circle of radius 5 about any point.
    for (const POINT& p : m_points)
    {
        LONGLONG dx = point.x - p.x, dy = point.y - p.y;
        // The limit itself is outside: an offset of (3,4) gives 25 and misses, (3,3) gives 18 and
        // hits. Distances are taken to the points, not to the segments between them.
        if (dx * dx + dy * dy < 25)
            return TRUE;
    }
    return FALSE;
}

BOOL CAnnFreehand::IsInside(CIDEG* pNode, int, int nCorners)
{
    if (pNode == NULL || nCorners != 0 || !m_bAttached || pNode->GetParentPage() != m_pPage)
        return FALSE;
    CRect box = pNode->GetBoundingBox();
    for (const POINT& p : m_points)
        if (box.PtInRect(p))
            return TRUE;
    return FALSE;
}

void CAnnFreehand::OnProperties()
{
    int nScreen = GetScreenResolution().cx;
    UINT nShown = (UINT)::MulDiv(m_nWidth * 15, nScreen, 1440);
    CFreehandPropPage page(m_color, nShown);
    if (annot::ShowPropertySheet(this, &page) != IDOK)
        return;
    if (page.GetColor() != m_color || page.GetWidth() != nShown)
    {
        if (CCodexDoc* pDoc = GetDocument())
            pDoc->SetModifiedFlag(TRUE);
        m_color = page.GetColor();
        m_nWidth = PixelsToWidth(page.GetWidth(), nScreen);
        // There are no regions to rebuild as for an arrow, so the pen width is the only derived
        // value to renew.
        m_nPenWidth = annot::ScaledAtLeastOne(m_nWidth * 15, GetLastZoom().cx, nScreen);
    }
    Repaint();
}
