// What the annotations laid over one page share.
#include "AnnotationShared.h"
#include "AnnPropSheet.h"
#include "AnnotationPagesRes.h"

namespace annot
{
// Converts points between view pixels and document units and gathers the small steps the
// annotation classes repeat while they are stored, dragged and edited. Document units are 1440 to
// the inch and zoom is a percentage, which gives the factor 144000. No state is kept between
// calls: geometry comes from the context passed in or from the screen's resolution, and a missing
// event, document or view mostly turns a call into a no-op.
int ProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault)
{
    return AnnotationProfileInt(lpszSection, lpszEntry, nDefault);
}

CString ProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszDefault)
{
    return AnnotationProfileString(lpszSection, lpszEntry, lpszDefault);
}

namespace
{
// At zoom 100 and 96 dots per inch the divisor is 9600, so 96 pixels give 96 * 144000 / 9600 =
// 1440 units. A zero zoom or resolution yields 0 here, where MulDiv would answer -1.
int ToDocument(int v, int nZoom, int nResolution)
{
    int nScale = nZoom * nResolution;
    return nScale != 0 ? ::MulDiv(v, 144000, nScale) : 0;
}
}

// The steps undo those of DocumentToDevice in reverse order. A step changed in one of the two must
// change in the other, or a moved box would land elsewhere at the next format.
CPoint DeviceToDocument(POINT device, const CGraphicsContext& context)
{
    CPoint point(ToDocument(device.x, context.m_zoom.cx, context.m_resolution.cx),
                 ToDocument(device.y, context.m_zoom.cy, context.m_resolution.cy));
    point -= context.m_ptOrigin;
    XFORM xform = context.m_xform;
    InverseXForm(xform, point);
    return point;
}

CPoint DocumentToDevice(POINT document, const CGraphicsContext& context)
{
    CPoint point(document);
    XFORM xform = context.m_xform;
    ApplyXForm(xform, point);
    point += context.m_ptOrigin;
    return CPoint(context.ToDeviceX(point.x), context.ToDeviceY(point.y));
}

CPoint RestoredDevicePoint(POINT document)
{
    CSize dpi = CEventListener::GetScreenResolution();
    return CPoint(::MulDiv(document.x, dpi.cx, 1440), ::MulDiv(document.y, dpi.cy, 1440));
}

int ScaledAtLeastOne(int nUnits, int nZoom, int nResolution)
{
    int n = ::MulDiv(nUnits, nResolution * nZoom, 144000);
    return n < 1 ? 1 : n;
}

void WritePoint(CQuireXMLNode* pElement, POINT point)
{
    CQuireXMLNode* pPoint = new CQuireXMLNode("POINT", NULL, pElement);
    pPoint->SetAttr("X", (int)point.x);
    pPoint->SetAttr("Y", (int)point.y);
}

BOOL IsPointElement(CQuireXMLNode* pChild)
{
    return pChild != NULL && pChild->GetTag().CompareNoCase("POINT") == 0;
}

BOOL ReadPoint(CQuireXMLNode* pPoint, CPoint& point)
{
    int x = 0, y = 0;
    if (pPoint == NULL || !pPoint->GetAttr("X", x) || !pPoint->GetAttr("Y", y))
        return FALSE;
    if (x < -MaxCoordinate || x > MaxCoordinate || y < -MaxCoordinate || y > MaxCoordinate)
        return FALSE;
    // Written only after both checks, so the caller's value survives a malformed element.
    point = CPoint(x, y);
    return TRUE;
}

void TakeOption(CBehavior* pBehavior, const char* name, int nMin, int nMax, int& value)
{
    int n = 0;
    if (pBehavior->GetAttr(name, n) && n >= nMin && n <= nMax)
        value = n;
}

void TakeColour(CBehavior* pBehavior, const char* name, COLORREF& value)
{
    UINT n = 0;
    if (pBehavior->GetAttr(name, n))
        value = (COLORREF)n;
}

BOOL LeftButtonHeld(CCodexEvent* pEvent)
{
    return pEvent != NULL && pEvent->m_pMessage != NULL &&
           (pEvent->m_pMessage->wParam & MK_LBUTTON) != 0;
}

void CaptureMouse(CCodexEvent* pEvent, CCodexDoc* pDoc)
{
    HWND hView = NULL;
    if (pEvent != NULL && pEvent->m_pView != NULL)
        hView = pEvent->m_pView->GetSafeHwnd();
    if (hView == NULL && pDoc != NULL)
        hView = pDoc->GetViewWindow();
    if (hView != NULL)
        ::SetCapture(hView);
}

void ReleaseMouse()
{
    if (::GetCapture() != NULL)
        ::ReleaseCapture();
}

void ShowCursor(CCodexDoc* pDoc, LPCSTR lpszCursor)
{
    if (pDoc != NULL)
        pDoc->SetCurrentCursor(::LoadCursorA(NULL, lpszCursor));
}

void AutoScroll(CBehavior* pBehavior, CCodexEvent* pEvent)
{
    if (pEvent == NULL || pEvent->m_pMessage == NULL)
        return;
    pBehavior->UpdateScrollPosition(pEvent->m_pMessage->pt,
                                    DYNAMIC_DOWNCAST(CScrollView, pEvent->m_pView));
}

CWnd* ViewWnd(CCodexDoc* pDoc)
{
    HWND hView = pDoc != NULL ? pDoc->GetViewWindow() : NULL;
    return hView != NULL ? CWnd::FromHandle(hView) : NULL;
}

INT_PTR ShowPropertySheet(CBehavior* pAnnotation, CPropertyPage* pPage)
{
    // The switch is built before the sheet and destroyed after it, so the sheet's texts come from
    // the annotation's module for as long as the dialog runs. The page stays the caller's, which
    // reads the chosen values from it afterwards.
    CCodexResourceSwitch resources(pAnnotation->GetRuntimeClass());
    CAnnPropSheet sheet(IDS_ANNOTATION_SHEET, ViewWnd(pAnnotation->GetDocument()));
    sheet.AddPage(pPage);
    return sheet.DoModal();
}
}
