// The rubber-stamp annotation.
#include "RubberStamp.h"
#include "AnnotationShared.h"
#include "AnnPropSheet.h"

#include <math.h>

#include <algorithm>

// Draws a line of turned text on a page and lets the user move, restyle, save and reload it. Two
// origins are kept: m_ptOrigin in device units for drawing and hit tests, and m_ptDocOrigin in
// document units for storage; FormatBefore converts one into the other as m_bPending directs. The
// font, its angle and the text determine m_rgn, the turned outline behind GetRect and both
// IsInside tests, so a change to any of them must be followed by UpdateRgn. On loading, Restore
// reads the point and BuildBefore then reads the attributes.
IMPLEMENT_SERIAL(CAnnRubberStamp, CPageAnnotation, 1)

namespace
{
const char kSection[] = "Annotation-RubberStamp";

// Angles (tenths of a degree) a stored stamp may give.
const int kMaxEscapement = 36000;

int ProfileNumber(const char* lpszEntry, int nDefault, int nMin, int nMax)
{
    int n = annot::ProfileInt(kSection, lpszEntry, nDefault);
    // A value out of range is replaced by the default, not moved to the nearest limit: a "Degree"
    // of 400 gives 45.
    return (n >= nMin && n <= nMax) ? n : nDefault;
}

// The clamp of one axis of a dragged stamp: within h of both page edges,
// the middle when the page is too small for that.
int Within(int v, int nLow, int nHigh)
{
    // With edges 0 and 100 and a font height of 60 the limits arrive as 60 and 40, and the result
    // is 50.
    if (nLow > nHigh)
        return (nLow + nHigh) / 2;
    return std::min(std::max(v, nLow), nHigh);
}
}

CAnnRubberStamp::CAnnRubberStamp()
{
    Setup();
}

CAnnRubberStamp::CAnnRubberStamp(CPoint& origin, CLayer& layer)
    : CPageAnnotation(layer)
{
    // Setup zeroes both origins, so the given origin can be stored only afterwards. UpdateRgn
    // comes last because it needs the font and the origin.
    Setup();
    m_ptOrigin = origin;
    UpdateRgn();
}

void CAnnRubberStamp::FillFont(const CString& face, const CString& style, int nCharSet,
                               int nPoints)
{
    // What stands when no installed font has that face: the face asked for,
    // at that size.
    memset(&m_logFont, 0, sizeof(m_logFont));
    lstrcpynA(m_logFont.lfFaceName, face, LF_FACESIZE);
    m_logFont.lfHeight = GetFontHeight((CDC*)NULL, nPoints);
    m_logFont.lfWeight = FW_NORMAL;
    m_logFont.lfCharSet = (BYTE)nCharSet;
    FillLogfont(face, style, (BYTE)nCharSet, nPoints, &m_logFont);
}

void CAnnRubberStamp::Setup()
{
    m_ptOrigin = m_ptDocOrigin = CPoint(0, 0);
    m_bPending = TRUE;
    m_color = (COLORREF)GETPROFILELONG(kSection, "Color", 255);
    m_strText = annot::ProfileString(kSection, "RubberStamp", "Confidential");
    m_nPointSize = ProfileNumber("FontPointSize", 36, MinPointSize, MaxPointSize);
    // The profile holds whole degrees, the member tenths: 45 becomes 450, the unit that LOGFONT
    // uses.
    m_nAngle = ProfileNumber("Degree", 45, -360, 360) * 10;
    // The point size passed on is scaled by the zoom, while m_nPointSize stays unscaled: 36 points
    // at zoom 150 ask for a 54 point font.
    FillFont(annot::ProfileString(kSection, "Font", "Arial"),
             annot::ProfileString(kSection, "FontStyleName", ""),
             ProfileNumber("FontCharSet", 1, 0, 255),
             ::MulDiv(m_nPointSize, GetZoom().cy, 100));
    m_logFont.lfStrikeOut = (BYTE)ProfileNumber("FontStrikeout", 0, 0, 255);
    m_logFont.lfUnderline = (BYTE)ProfileNumber("FontUnderline", 0, 0, 255);
    m_logFont.lfEscapement = m_logFont.lfOrientation = m_nAngle;
    for (POINT& corner : m_cell)
        corner = CPoint(0, 0);
    RecreateFont();
}

void CAnnRubberStamp::RecreateFont()
{
    // The old font must go first, since a CFont can take a new handle only while it holds none.
    m_font.DeleteObject();
    m_font.CreateFontIndirect(&m_logFont);
}

void CAnnRubberStamp::UpdateRgn()
{
    // The cell measured with the font unturned: the extent along the
    // baseline and the height across it.
    LOGFONT upright = m_logFont;
    upright.lfEscapement = upright.lfOrientation = 0;
    CFont font;
    font.CreateFontIndirect(&upright);
    CSize extent(0, 0);
    {
        CClientDC dc(AfxGetMainWnd());
        CFont* pOld = dc.SelectObject(&font);
        extent = dc.GetTextExtent(m_strText);
        // The font must be out of the device context before its destructor deletes it.
        dc.SelectObject(pOld);
    }
    const double w = extent.cx, h = extent.cy;
    // Tenths of a degree to radians: 450 gives about 0.785.
    const double theta = m_logFont.lfEscapement * 0.0017453292522222226;
    const double s = sin(theta), c = cos(theta);
    // The corners go round the cell from the origin: across the height, along the baseline, and
    // back. Device y grows downwards, so a positive angle raises the far end of the text; at 900
    // tenths a text 200 wide ends about 200 units above its origin.
    const double corners[4][2] = {
        { 0, 0 }, { h * s, h * c }, { h * s + w * c, h * c - w * s }, { w * c, -w * s } };
    for (int i = 0; i < 4; i++)
        m_cell[i] = CPoint(m_ptOrigin.x + (int)corners[i][0], m_ptOrigin.y + (int)corners[i][1]);
    m_rgn.DeleteObject();
    // An empty region stands in when no polygon can be made, so that m_rgn still has a handle and
    // simply contains no point.
    if (!m_rgn.CreatePolygonRgn(m_cell, 4, ALTERNATE))
        m_rgn.CreateRectRgn(0, 0, 0, 0);
}

void CAnnRubberStamp::SetLogFont(CDC* pDC, LOGFONT* pLogFont)
{
    if (pLogFont == NULL)
        return;
    // Taken off while m_rgn still has the old outline, so that the old area is repainted. Attach
    // at the end measures the new outline.
    Remove();
    m_logFont = *pLogFont;
    // The given height is at zoom 100, so the point size must be read before the height is scaled
    // by the zoom below.
    m_nPointSize = GetFontPointSize(pDC, m_logFont.lfHeight);
    m_nAngle = m_logFont.lfEscapement;
    m_logFont.lfHeight = ::MulDiv(m_logFont.lfHeight, GetZoom().cy, 100);
    RecreateFont();
    Attach();
}

void CAnnRubberStamp::Offset(POINT& distance)
{
    // Remove repaints the old place before the origin changes; Moved attaches the stamp at the new
    // one and marks its position as pending.
    Remove();
    m_ptOrigin += CPoint(distance);
    Moved(TRUE);
}

UINT CAnnRubberStamp::Restore(CQuireXMLNode* pElement, CIDEGINode* pParent)
{
    UINT nResult = CBehavior::Restore(pElement, pParent);
    if (nResult != 0)
        return nResult;
    for (CQuireXMLNode* pChild = pElement->GetHead(); pChild != NULL;
         pChild = pElement->GetNext(pChild))
    {
        // Only the first point element counts. One that can't be read fails with 5, while a stamp
        // with none is accepted and keeps its zero origin.
        if (!annot::IsPointElement(pChild))
            continue;
        if (!annot::ReadPoint(pChild, m_ptDocOrigin))
            return 5;
        m_ptOrigin = annot::RestoredDevicePoint(m_ptDocOrigin);
        break;
    }
    return 0;
}

void CAnnRubberStamp::Save(CQuireXMLNode* pParent)
{
    CString style;
    GetFontStyle(&m_logFont, style);
    m_attributes.RemoveAll();
    SetAttr("FACENAME", m_logFont.lfFaceName);
    SetAttr("STYLENAME", style);
    SetAttr("UNDERLINE", (int)m_logFont.lfUnderline);
    SetAttr("STRIKEOUT", (int)m_logFont.lfStrikeOut);
    // The stamp's own angle is stored, not lfEscapement, which after a format also contains the
    // page's rotation.
    SetAttr("ESCAPEMENT", m_nAngle);
    SetAttr("TEXT", m_strText);
    SetAttr("COLOR", (UINT)m_color);
    SetAttr("CHARSET", (int)m_logFont.lfCharSet);
    SetAttr("POINTSIZE", m_nPointSize);
    CBehavior::Save(pParent);
}

void CAnnRubberStamp::SaveStruct(CQuireXMLNode* pElement)
{
    // The document origin is what gets stored, so a moved stamp must be formatted before it is
    // saved.
    annot::WritePoint(pElement, m_ptDocOrigin);
}

void CAnnRubberStamp::BuildBefore(CIDEGINode*)
{
    CString face, style;
    if (!GetAttr("FACENAME", face))
        face = annot::ProfileString(kSection, "Font", "Arial");
    if (!GetAttr("STYLENAME", style))
        style = annot::ProfileString(kSection, "FontStyleName", "");
    // The profile supplies the starting values, and attributes of the element may then replace
    // them.
    int nCharSet = ProfileNumber("FontCharSet", 1, 0, 255);
    int nStrikeOut = ProfileNumber("FontStrikeout", 0, 0, 255);
    int nUnderline = ProfileNumber("FontUnderline", 0, 0, 255);
    annot::TakeOption(this, "CHARSET", 0, 255, nCharSet);
    annot::TakeOption(this, "STRIKEOUT", 0, 255, nStrikeOut);
    annot::TakeOption(this, "UNDERLINE", 0, 255, nUnderline);
    annot::TakeColour(this, "COLOR", m_color);
    annot::TakeOption(this, "POINTSIZE", MinPointSize, MaxPointSize, m_nPointSize);
    annot::TakeOption(this, "ESCAPEMENT", -kMaxEscapement, kMaxEscapement, m_nAngle);
    GetAttr("TEXT", m_strText);
    // No zoom is applied here; FormatBefore sets the height again with the resolution and zoom of
    // its context.
    FillFont(face, style, nCharSet, m_nPointSize);
    m_logFont.lfStrikeOut = (BYTE)nStrikeOut;
    m_logFont.lfUnderline = (BYTE)nUnderline;
    m_logFont.lfEscapement = m_logFont.lfOrientation = m_nAngle;
    RecreateFont();
    JoinStored();
}

BOOL CAnnRubberStamp::FormatBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    // After a move or a fresh placement the screen position is turned into the document one.
    // Otherwise the stored position rules and the screen position follows the zoom and scroll of
    // the context.
    if (m_bPending)
    {
        m_ptDocOrigin = annot::DeviceToDocument(m_ptOrigin, *pContext);
        m_bPending = FALSE;
    }
    else
        m_ptOrigin = annot::DocumentToDevice(m_ptDocOrigin, *pContext);
    m_logFont.lfHeight = ::MulDiv(GetFontHeight(pContext->m_resolution.cy, m_nPointSize),
                                  pContext->m_zoom.cy, 100);
    // The stamp turns with the page.
    m_logFont.lfEscapement = m_logFont.lfOrientation = m_nAngle + pContext->m_nRotation;
    RecreateFont();
    UpdateRgn();
    return FALSE;
}

BOOL CAnnRubberStamp::CommitBefore(CIDEG*, CGraphicsContext* pContext)
{
    if (pContext == NULL)
        return FALSE;
    // Only the stored origin is carried through the transform; the device origin is computed from
    // it by a later format.
    XFORM xform = pContext->m_xform;
    ApplyXForm(xform, m_ptDocOrigin);
    m_ptDocOrigin += pContext->m_ptOrigin;
    return FALSE;
}

BOOL CAnnRubberStamp::PaintAfter(CDC* pDC, CGraphicsContext* pContext, CIDEG*)
{
    if (m_bVisible && pDC != NULL)
    {
        CRect clip;
        clip.IntersectRect(GetRect(), PageRect());
        int nSaved = pDC->SaveDC();
        pDC->SelectObject(&m_font);
        pDC->SetTextColor(m_color);
        pDC->SetBkMode(TRANSPARENT);
        // TA_NOUPDATECP makes the text start at the coordinates passed below instead of the
        // current position.
        pDC->SetTextAlign(TA_LEFT | TA_TOP | TA_NOUPDATECP);
        pDC->ExtTextOut(m_ptOrigin.x, m_ptOrigin.y, ETO_CLIPPED, &clip, m_strText, NULL);
        pDC->RestoreDC(nSaved);
    }
    // Outside the visibility test, so that a hidden stamp also gives up the listener registered in
    // PaintBefore.
    EndPaint(pContext, this);
    return FALSE;
}

void CAnnRubberStamp::Attach()
{
    CPageAnnotation::Attach();
    UpdateRgn();
}

void CAnnRubberStamp::Repaint()
{
    RepaintRect(GetRect(), 10);
}

CRect CAnnRubberStamp::GetRect()
{
    CRect box(0, 0, 0, 0);
    if (m_rgn.GetSafeHandle() != NULL)
        m_rgn.GetRgnBox(&box);
    return box;
}

BOOL CAnnRubberStamp::IsInside(CPoint point, UINT nPage)
{
    // Tests the turned outline rather than its bounding box, so a click in an empty corner beside
    // slanted text misses.
    return m_pPage != NULL && m_pPage->GetPageNumber() == nPage &&
           m_rgn.GetSafeHandle() != NULL && m_rgn.PtInRegion(point);
}

BOOL CAnnRubberStamp::IsInside(CIDEG* pNode, int, int nCorners)
{
    if (pNode == NULL || nCorners != 0 || !m_bAttached || pNode->GetParentPage() != m_pPage)
        return FALSE;
    CRect meet;
    return meet.IntersectRect(GetRect(), pNode->GetBoundingBox());
}

void CAnnRubberStamp::DragPointer(CPoint point)
{
    // The pointer stays a font height inside the page's edges.
    const int h = abs(m_logFont.lfHeight);
    CRect page = PageRect();
    DragTo(CPoint(Within(point.x, page.left + h, page.right - h),
                  Within(point.y, page.top + h, page.bottom - h)));
}

void CAnnRubberStamp::OnProperties()
{
    // The page shows the font at zoom 100.
    LOGFONT shown = m_logFont;
    CSize zoom = GetZoom();
    if (zoom.cy > 0)
        shown.lfHeight = ::MulDiv(m_logFont.lfHeight, 100, zoom.cy);
    // The stamp's own angle goes to the dialog. With the page's rotation left in, SetLogFont would
    // take the sum as the new m_nAngle.
    shown.lfEscapement = shown.lfOrientation = m_nAngle;
    CRubberStampPropPage page(&shown, m_strText, m_color);
    if (annot::ShowPropertySheet(this, &page) != IDOK)
        return;
    if (CCodexDoc* pDoc = GetDocument())
        pDoc->SetModifiedFlag(TRUE);
    // Colour and text are set before SetLogFont, whose Attach measures the outline from m_strText.
    m_color = page.GetColor();
    m_strText = page.GetText();
    LOGFONT chosen;
    page.GetCurrentFont(&chosen);
    CClientDC dc(annot::ViewWnd(GetDocument()));
    SetLogFont(&dc, &chosen);
    Repaint();
}
