// The brush-shape control: a small ActiveX control of ours standing in for
// the outside control that the image-editing control's brush page shows.
// It shows the paint brush's outline, a black rectangle or ellipse filling
// its window (the page sizes the window to the brush).
//
// Identifiers (declared in src/BrushShape.idl):
//   IID_IDBrushShape      {D9A38EEA-F91E-427B-9F1B-0ACF3E61DA29}
//   LIBID_BrushShapeLib   {FC91F0E2-1A10-4EB2-A6C2-17BBF2D474AC}
//   CLSID_DBrushShape     {69B20D73-0D6E-462F-AF81-17958561DAB5}
//   ProgID "QuireBrush.BrushShape" (version-dependent ".1")
// Server: QuireBrushShape.dll, in-process, apartment threaded, registered
// with regsvr32; tests that create it require the CTest fixture
// "brushshape_component".
//
// Contract of IDBrushShape (dual; slot numbers count IUnknown and IDispatch):
//   7  get_Shape(long*)  1 rectangle, 2 ellipse (2 at creation); E_POINTER
//   8  put_Shape(long)   1 or 2, and the control repaints; E_INVALIDARG for
//                        any other value (the shape stays)
// The control is windowed; it draws white with the shape in black over its
// whole window, through IViewObject::Draw as well.
#ifndef QUIRE_BRUSHSHAPE_H
#define QUIRE_BRUSHSHAPE_H

#include <windows.h>
#include <ole2.h>
#include "BrushShape.h"

#endif
