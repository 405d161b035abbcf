// The image library: a COM server of ours standing in for the outside
// image-library components that the image-editing control and the document
// adapter drive. One implementation is served under three class
// identifiers, the library kinds 3, 4 and 5; the kinds differ only in the
// effects they can apply, so that switching between kinds is real.
//
// Identifiers (this project's own, declared in src/ImageLib.idl):
//   IID_IImageLibObject   {efaf81b0-67cf-4276-ad6a-578b29ed4661}
//   LIBID_QuireImageLib   {2b40e43d-aed1-410c-acf0-06467d0515d1}
//   CLSID_ImageLibKind3   {6fb45856-e96b-4a9a-9149-aed956e50359}  "QuireImageLib.Kind3"
//   CLSID_ImageLibKind4   {a59abfa7-c855-4818-8a09-2cab850c40a0}  "QuireImageLib.Kind4"
//   CLSID_ImageLibKind5   {b57d56b1-9b64-4472-a41f-6b81c5c3f487}  "QuireImageLib.Kind5"
// Server: QuireImageLib.dll, in-process, apartment threaded, registered with
// regsvr32 (DllRegisterServer writes the class, ProgID and type-library keys).
//
// Contract of the interface (slot numbers count IUnknown and IDispatch):
//   7  GetKind            3, 4 or 5
//   8  GetWidth, 9 GetHeight   pixels; 0 while no image is held
//   10 LoadFile(path)     BMP, TIFF, JPEG or JBIG through the imaging kit;
//                         status 1 on success, a negative kit code when the
//                         file cannot be read (the held image is then kept);
//                         a null path gives status -2
//   11 Draw(hdc, clip, destination, rop)  the whole image stretched to the
//                         destination rectangle, clipped to clip (device units)
//   12 ApplyEffect(effect, area, areaKind, parameter)  area null = whole image;
//                         area kinds 1 rectangle and 2 ellipse point at four
//                         LONGs (left, top, right, bottom: pixels, right and
//                         bottom excluded); kind 3 points at a LONG count n
//                         followed by n POINTs (a polygon, even-odd rule).
//                         E_NOTIMPL when this kind cannot apply the effect.
//   13 SaveFile(path, kit format, quality)
//   16 ImportState(a, b) / 24 ExportState(&a, &b)  in-process copy: the two
//                         values name the exporting object while it lives
//   19 PutDIB(handle)     takes the packed bitmap as its image and, on
//                         success, owns the handle (frees it); on failure the
//                         handle stays the caller's
//   20 GetDIB(&handle)    a new packed bitmap (GMEM_MOVEABLE), the caller's
//   22 IsEffectSupported  23 SetPixelValue(x, y, COLORREF)
//   25 GetBitDepth (1, 8 or 24)  26 IsGrayscale  27 GetResolution (dpi)
//   28 RequiredBitDepth(effect) 24 for the pixel effects, else 0
//   29 SetBitDepth(1, 8 or 24)  31 CreateBlank(width, height, xdpi, ydpi): white
//   14, 15, 17, 18, 21, 30 reserved: E_NOTIMPL
// Failures: E_POINTER for a null out pointer, E_INVALIDARG for bad
// arguments or bitmap data, E_UNEXPECTED when no image is held,
// E_OUTOFMEMORY.
#pragma once

#include <windows.h>
#include <ole2.h>
#include "ImageLibIdl.h"

// Effects (the control's command identifiers). Parameters are VT_I4 unless
// stated; "area" effects honour the area, the others work on the whole image.
enum ImageLibEffect
{
    ILE_CROP          = 40270,  // area kind 1 rectangle: the image becomes that part
    ILE_ROTATE        = 40272,  // parameter degrees, clockwise on screen; quarter
                                // turns are exact, other angles fill with white
    ILE_FLIP_H        = 40275,  // mirror left to right
    ILE_FLIP_V        = 40276,  // mirror top to bottom
    ILE_BRIGHTNESS    = 40300,  // area; -100..100
    ILE_INVERT        = 40302,  // area
    ILE_STRETCH       = 40303,  // area; levels stretched to the full range
    ILE_CONTRAST      = 40304,  // area; -100..100
    ILE_TO_1BIT       = 40311,  // black and white at half luminance
    ILE_TO_8BIT       = 40312,  // 8-bit colour, 6x6x6 colour cube
    ILE_TO_24BIT      = 40313,
    ILE_TO_GRAY       = 40314,  // 8-bit grey
    ILE_REDEYE        = 40318,  // area; red where red dominates becomes dark
    ILE_BLUR          = 40319,  // area; 0..100, box blur of radius 1 + p / 20
    ILE_SHARPEN       = 40320,  // area; 0..200 percent
    ILE_NOISE         = 40323,  // area; 0..100, reproducible noise
    ILE_SATURATION    = 40328,  // area; 0..200 percent, 100 unchanged
    ILE_POSTERIZE     = 40330,  // area; levels per channel (below 2 means 2)
    ILE_FADE          = 40332,  // area; 0..100 percent towards white
    ILE_SEPIA         = 40335,  // area; 0..100 percent
    ILE_COLOR         = 40340,  // area; COLORREF, each channel moves by (c - 128)
    ILE_DARKEN        = 40341,  // area; 0..100 percent towards black
    ILE_MOSAIC        = 40343,  // area; cell size 4..64
    ILE_PAINT         = 40345,  // area; COLORREF
    ILE_RES_72        = 40346,  // 40346..40353: 72, 100, 144, 150, 200, 300, 400, 600 dpi
    ILE_RES_600       = 40353,
    ILE_RESOLUTION    = 40354,  // (ydpi << 16) | xdpi
    ILE_CLONE         = 40355,  // area; low word dx, high word dy (signed 16-bit):
                                // each pixel takes the one at (x + dx, y + dy)
    ILE_LASSO_INVERT  = 40357   // area kind 3: inverts inside the polygon
};

enum ImageLibAreaKind { ILA_RECT = 1, ILA_ELLIPSE = 2, ILA_POLYGON = 3 };

#define IMAGELIB_STATUS_OK      1
#define IMAGELIB_STATUS_NOPATH  (-2)
