// Rectangular annotations and selections over one page.
#include "Box.h"
#include "AnnPropSheet.h"
#include "AnnotationShared.h"

#include <AnnotationPagesRes.h>
#include <ContentRes.h>
#include <IDEGText.h>
#include <ShellLink.h>

// Keeps a rectangle on one page in two forms, m_rectDevice in view pixels and m_rectDocument in
// document units, and lets derived classes crop, tint, link or select what lies under it. Changes
// made in the view go to the pixel form through Move, which sets m_bPending; the next FormatBefore
// turns them into document units. Without a pending change the flow is reversed, and the pixels
// are recomputed from the document units for the current zoom. The commit hooks write the
// context's transform into the document rectangle for good, while painting and hit tests use the
// pixels.
IMPLEMENT_SERIAL(CBox, CPageAnnotation, 1)
IMPLEMENT_SERIAL(CBoxCrop, CBox, 1)
IMPLEMENT_SERIAL(CBoxHighlight, CBox, 1)
IMPLEMENT_SERIAL(CBoxHyperlink, CBox, 1)
IMPLEMENT_SERIAL(CBoxSelection, CBox, 1)

namespace
{
// Rectangles stored beyond this are malformed content.
const int kMaxCoordinate = annot::MaxCoordinate;

BOOL InRange(int v)
{
    return v >= -kMaxCoordinate && v <= kMaxCoordinate;
}

// A transform that rotates or mirrors can swap the corners, so the result is normalised to keep
// left before right and top before bottom.
CRect ToDocument(const CRect& device, const CGraphicsContext& context)
{
    CRect rect(annot::DeviceToDocument(device.TopLeft(), context),
               annot::DeviceToDocument(device.BottomRight(), context));
    rect.NormalizeRect();
    return rect;
}

CRect ToDevice(CRect document, const CGraphicsContext& context)
{
    XFORM xform = context.m_xform;
    ApplyXForm(xform, document);
    document.OffsetRect(context.m_ptOrigin);
    return CRect(context.ToDeviceX(document.left), context.ToDeviceY(document.top),
                 context.ToDeviceX(document.right), context.ToDeviceY(document.bottom));
}
}

// ---------------------------------------------------------------------------
// CBox

CBox::CBox()
    : m_rectDevice(0, 0, 0, 0), m_rectDocument(0, 0, 0, 0), m_bOutsideCrop(FALSE)
{
}

// Takes over the other box's pixels, page and layer, but not its document rectangle, which stays
// empty until a format with m_bPending set derives it from the pixels. With NULL both rectangles
// stay empty.
CBox::CBox(CBox* pOther)
    : m_rectDevice(0, 0, 0, 0), m_rectDocument(0, 0, 0, 0), m_bOutsideCrop(FALSE)
{
    if (pOther == NULL)
        return;
    m_rectDevice = pOther->m_rectDevice;
    SetParentPage(pOther->GetParentPage());
    if (pOther->GetLayer() != NULL)
    {
        m_pLayer = pOther->GetLayer();
        m_pLayer->AddBehavior(this);
    }
}

CBox::CBox(RECT rect, CLayer& layer)
    : CPageAnnotation(layer), m_rectDevice(rect), m_rectDocument(0, 0, 0, 0),
      m_bOutsideCrop(FALSE)
{
}

CBox::CBox(RECT rect, CLayer* pLayer)
    : m_rectDevice(rect), m_rectDocument(0, 0, 0, 0), m_bOutsideCrop(FALSE)
{
    if (pLayer != NULL)
    {
        m_pLayer = pLayer;
        pLayer->AddBehavior(this);
    }
}

int CBox::GetPriority()
{
    return 0;
}

void CBox::Move(RECT* pRect)
{
    if (pRect != NULL)
        m_rectDevice = *pRect;
    m_bPending = TRUE;
    if (m_pPage != NULL)
        m_pPage->MarkDirty();
}

void CBox::Offset(POINT& distance)
{
    CRect rect = m_rectDevice;
    rect.OffsetRect(distance);
    Move(&rect);
}

UINT CBox::Restore(CQuireXMLNode* pElement, CIDEGINode* pParent)
{
    UINT nResult = CBehavior::Restore(pElement, pParent);
    if (nResult != 0)
        return nResult;
    for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL;
         pChild = pElement->GetNext(pChild))
    {
        if (pChild->GetTag().CompareNoCase("RECT") != 0)
            continue;
        int x = 0, y = 0, w = 0, h = 0;
        if (!pChild->GetAttr("X", x) || !pChild->GetAttr("Y", y) ||
            !pChild->GetAttr("WIDTH", w) || !pChild->GetAttr("HEIGHT", h))
            return 5;
        // Each value is checked before the sums, so x + w is at most 28800000 and cannot overflow
        // an int. The sums are then held to the same limit: x = 14000000 with w = 1000000 is
        // refused although both pass alone.
        if (!InRange(x) || !InRange(y) || !InRange(w) || !InRange(h) ||
            !InRange(x + w) || !InRange(y + h))
            return 5;
        m_rectDocument.SetRect(x, y, x + w, y + h);
        // Provisional pixels, until FormatBefore computes them from the page's context. When an
        // element holds several RECT children, the last one read stands.
        m_rectDevice = CRect(annot::RestoredDevicePoint(m_rectDocument.TopLeft()),
                             annot::RestoredDevicePoint(m_rectDocument.BottomRight()));
    }
    return 0;
}

void CBox::SaveStruct(CQuireXMLNode* pElement)
{
    CQuireXMLNode* pRect = new CQuireXMLNode("RECT", NULL, pElement);
    pRect->SetAttr("X", (int)m_rectDocument.left);
    pRect->SetAttr("Y", (int)m_rectDocument.top);
    pRect->SetAttr("WIDTH", (int)m_rectDocument.Width());
    pRect->SetAttr("HEIGHT", (int)m_rectDocument.Height());
}

void CBox::BuildBefore(CIDEGINode*)
{
    if (m_pLayer != NULL)
        m_pLayer->AddBehavior(this);
    Attach();
    // The restored document rectangle is the valid form here. Were the flag left set, the next
    // FormatBefore would overwrite it with the provisional pixels.
    m_bPending = FALSE;
}

BOOL CBox::FormatBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    if (m_bPending)
    {
        m_rectDocument = ToDocument(m_rectDevice, *pContext);
        m_bPending = FALSE;
        return FALSE;
    }
    // Clipping works on a copy, so m_rectDocument keeps its full size and the box returns whole
    // once the crop is gone. A box outside the crop gets a rectangle without area, which no point
    // can hit.
    CRect rect = m_rectDocument;
    if (pContext->m_bCrop && !rect.IntersectRect(rect, pContext->m_rectCrop))
        rect.SetRectEmpty();
    m_rectDevice = ToDevice(rect, *pContext);
    return FALSE;
}

// Makes clip, transform and origin permanent: with no rotation and an origin of -1000, a box from
// 1440 to 2880 becomes 440 to 1880. A box wholly outside the crop is left as it is and flagged,
// and CommitAfter then answers TRUE to have it dropped.
BOOL CBox::CommitBefore(CIDEG*, CGraphicsContext* pContext)
{
    m_bOutsideCrop = FALSE;
    if (pContext == NULL)
        return FALSE;
    CRect rect = m_rectDocument;
    if (pContext->m_bCrop && !rect.IntersectRect(rect, pContext->m_rectCrop))
    {
        m_bOutsideCrop = TRUE;
        return FALSE;
    }
    XFORM xform = pContext->m_xform;
    ApplyXForm(xform, rect);
    rect.OffsetRect(pContext->m_ptOrigin);
    m_rectDocument = rect;
    return FALSE;
}

BOOL CBox::CommitAfter(CIDEG*, CGraphicsContext*)
{
    BOOL bDrop = m_bOutsideCrop;
    m_bOutsideCrop = FALSE;
    return bDrop;
}

BOOL CBox::PaintAfter(CDC*, CGraphicsContext* pContext, CIDEG*)
{
    EndPaint(pContext, this);
    return FALSE;
}

BOOL CBox::OnLButtonDown(CCodexEvent* pEvent)
{
    return CContextListener::OnLButtonDown(pEvent);
}

BOOL CBox::OnLButtonUp(CCodexEvent* pEvent)
{
    return CContextListener::OnLButtonUp(pEvent);
}

BOOL CBox::OnMouseMove(CCodexEvent* pEvent)
{
    return CContextListener::OnMouseMove(pEvent);
}

BOOL CBox::OnCaptureChanged(CCodexEvent* pEvent)
{
    return CContextListener::OnCaptureChanged(pEvent);
}

void CBox::Repaint()
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL && m_pPage != NULL && m_pPage == pDoc->GetPage())
        pDoc->Repaint(&m_rectDevice, 3);
}

CRect CBox::GetRect()
{
    return m_rectDevice;
}

// Starts at FindNode's answer for the top-left corner, or at the page's first leaf when there is
// none, and walks the leaves until the page changes. Only text leaves lying wholly in the box
// count. Leaves with the same parent are joined by a space, others by a line break: "red" and
// "car" in one parent and "Stop" in the next give "red car", then "Stop" on a new line. A box that
// is not attached gives an empty text, because IsInside refuses it.
CString CBox::GetText()
{
    CString text;
    if (m_pPage == NULL)
        return text;
    CPoint corner = m_rectDevice.TopLeft();
    CIDEG* pStart = m_pPage->FindNode(&corner, 0);
    CIDEG* pLeaf = pStart != NULL ? (CIDEG*)pStart->First() : (CIDEG*)m_pPage->First();
    CIDEG* pPrevious = NULL;
    for (; pLeaf != NULL; pLeaf = pLeaf->Next())
    {
        if (pLeaf->GetParentPage() != m_pPage)
            break;
        CIDEGLeafText* pText = DYNAMIC_DOWNCAST(CIDEGLeafText, pLeaf);
        if (pText == NULL || !IsInside(pLeaf, 0, 1))
            continue;
        if (pPrevious != NULL)
            text += pPrevious->GetParent() == pLeaf->GetParent() ? ' ' : '\n';
        const char* words = pText->GetText();
        text += words != NULL ? words : "";
        pPrevious = pLeaf;
    }
    return text;
}

// PtInRect counts the left and top edges but not the right and bottom ones: in a box from 10 to
// 20, 19 hits and 20 misses.
BOOL CBox::IsInside(CPoint point, UINT nPage)
{
    return m_pPage != NULL && m_pPage->GetPageNumber() == nPage &&
           m_rectDevice.PtInRect(point);
}

// With nCorners 0 any overlap is enough; otherwise both corners must lie inside. The -1 lets a
// node that fills the box exactly pass: its right edge of 20 is tested as 19.
BOOL CBox::IsInside(CIDEG* pNode, int, int nCorners)
{
    if (pNode == NULL || !m_bAttached || pNode->GetParentPage() != m_pPage)
        return FALSE;
    CRect box = pNode->GetBoundingBox();
    if (nCorners == 0)
    {
        CRect meet;
        return meet.IntersectRect(box, m_rectDevice);
    }
    // The bottom-right corner is the node's last pixel.
    return m_rectDevice.PtInRect(box.TopLeft()) &&
           m_rectDevice.PtInRect(CPoint(box.right - 1, box.bottom - 1));
}

// ---------------------------------------------------------------------------
// CBoxCrop

CBoxCrop::CBoxCrop()
    : m_rectSavedCrop(0, 0, 0, 0), m_ptSavedOrigin(0, 0), m_ptSavedShift(0, 0), m_bSavedCrop(FALSE)
{
}

CBoxCrop::CBoxCrop(CBox* pOther)
    : CBox(pOther), m_rectSavedCrop(0, 0, 0, 0), m_ptSavedOrigin(0, 0), m_ptSavedShift(0, 0),
      m_bSavedCrop(FALSE)
{
}

CBoxCrop::CBoxCrop(RECT rect, CLayer& layer)
    : CBox(rect, layer), m_rectSavedCrop(0, 0, 0, 0), m_ptSavedOrigin(0, 0),
      m_ptSavedShift(0, 0), m_bSavedCrop(FALSE)
{
}

int CBoxCrop::GetPriority()
{
    return 8;
}

void CBoxCrop::Attach()
{
    CBox::Attach();
    if (!m_bAttached || m_pPage == NULL)
        return;
    // Last of its group: an older crop keeps cutting first.
    m_pPage->InsertActive(this, TRUE);
    m_pPage->MarkDirtyDown();
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->Format(0);
}

void CBoxCrop::Remove()
{
    // Read before CBox::Remove, so that the page can still be dirtied whatever that call does to
    // m_pPage.
    CIDEGINodePage* pPage = m_pPage;
    CBox::Remove();
    if (pPage != NULL)
        pPage->MarkDirtyDown();
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->Format(0);
}

// Nested crops narrow each other: area is the overlap with the crop already in force. The origin
// is moved so that the area's corner, after the transform, falls on the page's corner. The older
// crop's shift is taken out first, so shifts replace one another and do not add up: with a page at
// 0, an older shift of -500 and an area starting at 1440, the origin gains 500, then loses 1440.
void CBoxCrop::ApplyCrop(CIDEG*, CGraphicsContext* pContext)
{
    // The whole state is kept, crop or not: the shifted origin must not
    // outlive this hook pair.
    m_bSavedCrop = pContext->m_bCrop;
    m_rectSavedCrop = pContext->m_rectCrop;
    m_ptSavedOrigin = pContext->m_ptOrigin;
    m_ptSavedShift = pContext->m_ptCropOffset;
    CRect area = m_rectDocument;
    if (m_bSavedCrop)
        area.IntersectRect(pContext->m_rectCrop, m_rectDocument);
    CRect turned = area;
    XFORM xform = pContext->m_xform;
    ApplyXForm(xform, turned);
    CRect page = m_pPage != NULL ? m_pPage->GetDocumentRect() : CRect(0, 0, 0, 0);
    pContext->m_ptOrigin -= pContext->m_ptCropOffset;
    pContext->m_ptCropOffset = CPoint(page.left - turned.left, page.top - turned.top);
    pContext->m_ptOrigin += pContext->m_ptCropOffset;
    pContext->m_bCrop = TRUE;
    // Kept untransformed, since boxes intersect their document rectangles with it before they
    // apply the transform.
    pContext->m_rectCrop = area;
}

void CBoxCrop::RestoreCrop(CGraphicsContext* pContext)
{
    pContext->m_bCrop = m_bSavedCrop;
    pContext->m_rectCrop = m_rectSavedCrop;
    pContext->m_ptOrigin = m_ptSavedOrigin;
    pContext->m_ptCropOffset = m_ptSavedShift;
}

// The base runs first, in the outer context. It settles a pending move, so ApplyCrop reads an
// up-to-date m_rectDocument, and it keeps the crop's own pixels free of the shift the crop is
// about to make.
BOOL CBoxCrop::FormatBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    CBox::FormatBefore(pNode, pContext);
    if (pContext == NULL || !m_bAttached)
        return FALSE;
    ApplyCrop(pNode, pContext);
    return FALSE;
}

// The test must agree with the one in FormatBefore: restoring without a saved state would put
// stale values into the context, and skipping the restore would leave the crop in force after this
// hook pair.
BOOL CBoxCrop::FormatAfter(CIDEG* pNode, CGraphicsContext* pContext)
{
    CBox::FormatAfter(pNode, pContext);
    if (pContext != NULL && m_bAttached)
        RestoreCrop(pContext);
    return FALSE;
}

// CBox::CommitBefore is not called, because it would transform m_rectDocument, which ApplyCrop
// needs in untransformed units.
BOOL CBoxCrop::CommitBefore(CIDEG* pNode, CGraphicsContext* pContext)
{
    if (pContext == NULL || !m_bAttached)
        return FALSE;
    ApplyCrop(pNode, pContext);
    return FALSE;
}

BOOL CBoxCrop::CommitAfter(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL || !m_bAttached)
        return FALSE;
    RestoreCrop(pContext);
    // Applied: the page's leaves were cut, so the crop itself goes.
    return TRUE;
}

// ---------------------------------------------------------------------------
// CBoxHighlight

namespace
{
COLORREF HighlightDefault()
{
    return (COLORREF)GETPROFILELONG(ANNOTATION_HIGHLIGHT_SECTION, "Color", 0xFFFF);
}
}

CBoxHighlight::CBoxHighlight() : m_color(HighlightDefault())
{
}

CBoxHighlight::CBoxHighlight(CBox* pOther) : CBox(pOther), m_color(HighlightDefault())
{
}

CBoxHighlight::CBoxHighlight(RECT rect, CLayer* pLayer)
    : CBox(rect, pLayer), m_color(HighlightDefault())
{
}

int CBoxHighlight::GetPriority()
{
    return 1;
}

void CBoxHighlight::Save(CQuireXMLNode* pParent)
{
    m_attributes.RemoveAll();
    SetAttr("BKCOLOR", (UINT)m_color);
    CBehavior::Save(pParent);
}

void CBoxHighlight::BuildBefore(CIDEGINode* pRoot)
{
    // The profile's colour is only the fallback; TakeColour replaces it when the element stores
    // one, so the order matters.
    m_color = HighlightDefault();
    annot::TakeColour(this, "BKCOLOR", m_color);
    CBox::BuildBefore(pRoot);
}

BOOL CBoxHighlight::PaintBefore(CDC*, CGraphicsContext*, CIDEG*)
{
    return FALSE;
}

BOOL CBoxHighlight::PaintAfter(CDC* pDC, CGraphicsContext*, CIDEG*)
{
    // Destination AND pattern: white paper takes the colour, ink stays dark.
    if (m_bVisible)
        RasterOp(pDC, m_color, 0xA000C9);
    return FALSE;
}

void CBoxHighlight::OnProperties()
{
    CHighlightPropPage page(m_color);
    if (annot::ShowPropertySheet(this, &page) != IDOK || page.GetColor() == m_color)
        return;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetModifiedFlag();
    m_color = page.GetColor();
    Repaint();
}

// ---------------------------------------------------------------------------
// CBoxHyperlink

CBoxHyperlink::CBoxHyperlink()
{
    Setup();
}

CBoxHyperlink::CBoxHyperlink(CBox* pOther, CString url) : CBox(pOther)
{
    Setup();
    m_strURL = url;
}

CBoxHyperlink::CBoxHyperlink(RECT rect, CLayer* pLayer, CString url) : CBox(rect, pLayer)
{
    Setup();
    m_strURL = url;
}

// Sets the top bit of each channel, which lightens dark channels and keeps bright ones: blue,
// 0xFF0000, becomes 0xFF8080.
COLORREF CBoxHyperlink::PressedColor(COLORREF color)
{
    return color | 0x808080;
}

void CBoxHyperlink::Setup()
{
    m_bPressed = FALSE;
    m_bFrame = AnnotationProfileInt(ANNOTATION_HYPERLINK_SECTION, "Underline", 1);
    m_color = (COLORREF)GETPROFILELONG(ANNOTATION_HYPERLINK_SECTION, "Color", 0xFF0000);
    m_crPressed = PressedColor(m_color);
}

int CBoxHyperlink::GetPriority()
{
    return 2;
}

void CBoxHyperlink::Save(CQuireXMLNode* pParent)
{
    m_attributes.RemoveAll();
    SetAttr("URL", m_strURL);
    SetAttr("FGCOLOR", (UINT)m_color);
    CBehavior::Save(pParent);
}

void CBoxHyperlink::BuildBefore(CIDEGINode* pRoot)
{
    CString url;
    // A link without a URL attribute stops here, before CBox::BuildBefore, and so is neither added
    // to its layer nor attached by this call.
    if (!GetAttr("URL", url))
        return;
    m_strURL = url;
    m_color = (COLORREF)GETPROFILELONG(ANNOTATION_HYPERLINK_SECTION, "Color", 0xFF0000);
    annot::TakeColour(this, "FGCOLOR", m_color);
    m_crPressed = PressedColor(m_color);
    m_bFrame = AnnotationProfileInt(ANNOTATION_HYPERLINK_SECTION, "Underline", 1);
    CBox::BuildBefore(pRoot);
}

BOOL CBoxHyperlink::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    if (m_bVisible && m_bFrame)
        Outline(pDC, m_bPressed ? m_crPressed : m_color);
    return CBox::PaintAfter(pDC, pContext, pNode);
}

void CBoxHyperlink::InvalidateInView()
{
    if (CWnd* pView = annot::ViewWnd(GetDocument()))
        ::InvalidateRect(pView->GetSafeHwnd(), &m_rectDevice, FALSE);
}

BOOL CBoxHyperlink::OnMouseMove(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || pEvent->m_pPoint == NULL ||
        !IsInside(*pEvent->m_pPoint, pDoc->GetPageNumber()))
        return FALSE;
    SetCapture();
    pDoc->SetStatusText(m_strURL);
    pDoc->SetCurrentCursor(::LoadCursorA(GetResourceHandle(RUNTIME_CLASS(CBoxHyperlink)),
                                         MAKEINTRESOURCE(IDC_CONTENT_LINK)));
    return TRUE;
}

BOOL CBoxHyperlink::OnCaptureChanged(CCodexEvent* pEvent)
{
    if (CContextListener::OnCaptureChanged(pEvent))
    {
        m_bPressed = FALSE;
        CCodexDoc* pDoc = GetDocument();
        if (pDoc != NULL)
            pDoc->SetStatusText("");
    }
    return TRUE;
}

BOOL CBoxHyperlink::OnLButtonDown(CCodexEvent* pEvent)
{
    if (!CContextListener::OnLButtonDown(pEvent))
        return FALSE;
    m_bPressed = TRUE;
    InvalidateInView();
    return TRUE;
}

// Opens the link only when the press began on it and the release is still inside. m_bPressed
// carries the first half over from OnLButtonDown, and OnCaptureChanged clears it when the capture
// is lost.
BOOL CBoxHyperlink::OnLButtonUp(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    if (pDoc == NULL || !m_bPressed || pEvent->m_pPoint == NULL ||
        !IsInside(*pEvent->m_pPoint, pDoc->GetPageNumber()))
        return FALSE;
    // A link from a document reaches the shell only when it leads to a
    // browser or a mail program.
    OpenLink(pDoc->GetViewWindow(), m_strURL);
    m_bPressed = FALSE;
    InvalidateInView();
    return TRUE;
}

BOOL CBoxHyperlink::OnLButtonDblClk(CCodexEvent* pEvent)
{
    // The first click's release has opened the link already; the double
    // click only claims the event, so one double click opens it once.
    CCodexDoc* pDoc = GetDocument();
    return pDoc != NULL && pEvent->m_pPoint != NULL &&
           IsInside(*pEvent->m_pPoint, pDoc->GetPageNumber());
}

void CBoxHyperlink::OnProperties()
{
    CHyperlinkPropPage page(m_strURL, m_bFrame, m_color);
    if (annot::ShowPropertySheet(this, &page) != IDOK)
        return;
    BOOL bFrame = page.GetUnderline() ? TRUE : FALSE;
    if (page.GetColor() == m_color && page.GetURL() == m_strURL && bFrame == m_bFrame)
        return;
    CCodexDoc* pDoc = GetDocument();
    if (pDoc != NULL)
        pDoc->SetModifiedFlag();
    m_color = page.GetColor();
    m_strURL = page.GetURL();
    m_bFrame = bFrame;
    Repaint();
}

// ---------------------------------------------------------------------------
// CBoxSelection

CBoxSelection::CBoxSelection()
{
}

CBoxSelection::CBoxSelection(CBox* pOther) : CBox(pOther)
{
}

CBoxSelection::CBoxSelection(RECT rect, CLayer* pLayer) : CBox(rect, pLayer)
{
}

int CBoxSelection::GetPriority()
{
    return 5;
}

// A selection is not part of the stored document: this reports success without reading, and Save
// writes nothing.
UINT CBoxSelection::Restore(CQuireXMLNode*, CIDEGINode*)
{
    return 0;
}

void CBoxSelection::Save(CQuireXMLNode*)
{
}

BOOL CBoxSelection::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG* pNode)
{
    // DrawFocusRect inverts pixels, so a second call at the same place would erase the frame.
    if (pDC != NULL)
        pDC->DrawFocusRect(&m_rectDevice);
    return CBox::PaintAfter(pDC, pContext, pNode);
}

// Claims a press inside the box but lets one with Shift pass on. The Shift state comes from the
// message, which tells how it was at the click; the keyboard is asked only when there is no
// message.
BOOL CBoxSelection::OnLButtonDown(CCodexEvent* pEvent)
{
    CCodexDoc* pDoc = GetDocument();
    BOOL bShift = pEvent->m_pMessage != NULL ? (pEvent->m_pMessage->wParam & MK_SHIFT) != 0
                                             : (::GetKeyState(VK_SHIFT) & 0x8000) != 0;
    if (pDoc == NULL || bShift || pEvent->m_pPoint == NULL)
        return FALSE;
    return IsInside(*pEvent->m_pPoint, pDoc->GetPageNumber());
}

// The argument is ignored: a selection cannot be hidden through this call.
void CBoxSelection::Show(BOOL)
{
    m_bVisible = TRUE;
}
