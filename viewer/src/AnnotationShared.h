// What the annotations laid over one page share beside their base class:
// the profile, the two forms of their geometry (view pixels and document
// units), their stored points and options, the mouse and the cursor while
// a drag runs.
#pragma once

#include "Engine.h"
#include "ClassLib.h"
#include "ContentShared.h"
#include "PhaseWalk.h"

#include <QuireXML.h>

class CPropertyPage;

namespace annot
{
// Numbers and texts of the profile other than colours (no application: the
// default).
int ProfileInt(const char* lpszSection, const char* lpszEntry, int nDefault);
CString ProfileString(const char* lpszSection, const char* lpszEntry, const char* lpszDefault);

// A view-pixel point of the pass's page as a document point: scaled back by
// zoom and resolution, less the context's origin, through the inverse of
// its transform.
CPoint DeviceToDocument(POINT device, const CGraphicsContext& context);
// The other way: through the transform, plus the origin, scaled.
CPoint DocumentToDevice(POINT document, const CGraphicsContext& context);
// A stored document point as view pixels before any format (the screen's
// resolution, no zoom).
CPoint RestoredDevicePoint(POINT document);
// Pixels of a length in 1/96 inch (width) or document units at a zoom and
// resolution, never less than 1.
int ScaledAtLeastOne(int nUnits, int nZoom, int nResolution);

// Stored geometry: a POINT element with X and Y.  Coordinates beyond
// MaxCoordinate are malformed content.
enum { MaxCoordinate = 14400000 };   // 10000 inches
void WritePoint(CQuireXMLNode* pElement, POINT point);
// FALSE when the element lacks a coordinate or holds one out of range.
BOOL ReadPoint(CQuireXMLNode* pPoint, CPoint& point);
BOOL IsPointElement(CQuireXMLNode* pChild);

// Options read back from a restored behaviour, each only when present and
// in range; the value is left as it was otherwise.
void TakeOption(CBehavior* pBehavior, const char* name, int nMin, int nMax, int& value);
void TakeColour(CBehavior* pBehavior, const char* name, COLORREF& value);

// The mouse while a drag runs.
BOOL LeftButtonHeld(CCodexEvent* pEvent);
void CaptureMouse(CCodexEvent* pEvent, CCodexDoc* pDoc);
void ReleaseMouse();
void ShowCursor(CCodexDoc* pDoc, LPCSTR lpszCursor);
void AutoScroll(CBehavior* pBehavior, CCodexEvent* pEvent);

// The document's view window (NULL without one).
CWnd* ViewWnd(CCodexDoc* pDoc);
// The annotation sheet with one page, over the view, its texts from the
// annotation's module: the sheet's answer.
INT_PTR ShowPropertySheet(CBehavior* pAnnotation, CPropertyPage* pPage);
}
