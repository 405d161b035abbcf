// The image library as the control uses it: creation by library kind, the
// configured kind, switching an image between kinds, and calls that raise a
// COM error (_com_error carrying the HRESULT and the interface's IID) when
// the library fails.
#pragma once

#include <windows.h>
#include <comdef.h>
#include "ImageLib.h"

// Every call below throws _com_error on a failed HRESULT.
namespace ImgLib {
void Check(HRESULT hr);
long Width(IImageLibObject* o);
long Height(IImageLibObject* o);
long LoadFile(IImageLibObject* o, const char* path);
void Draw(IImageLibObject* o, HDC dc, const RECT& clip, const RECT& dest, DWORD rop);
void ApplyEffect(IImageLibObject* o, long effect, const void* area, long kind, const VARIANT& p);
void ImportState(IImageLibObject* o, long a, long b);
void PutDIB(IImageLibObject* o, HGLOBAL dib);
HGLOBAL GetDIB(IImageLibObject* o);
bool IsEffectSupported(IImageLibObject* o, long effect);
void SetPixelValue(IImageLibObject* o, long x, long y, COLORREF v);
void ExportState(IImageLibObject* o, long& a, long& b);
long BitDepth(IImageLibObject* o);
bool IsGrayscale(IImageLibObject* o);
void Resolution(IImageLibObject* o, long& x, long& y);
long RequiredBitDepth(IImageLibObject* o, long effect);
void SetBitDepth(IImageLibObject* o, long bits);
void CreateBlank(IImageLibObject* o, long w, long h, long xdpi, long ydpi);
}

// Library selection. The kind is read again from the configuration at every
// creation: "imagelib.ini" in the Windows folder, section "Test", key
// "Library", then the same file beside this module; 3, 4 or 5, else 3.
int ConfiguredKind();
int OtherKind(int kind);
IImageLibObject* CreateImageLib(int kind);
// The object's image moved into a new object of `kind`; the old one is
// released. Null on any error, the old object then kept by the caller.
IImageLibObject* SwitchKind(IImageLibObject* object, int kind);

// Configuration seams: the bare file name read in the Windows folder and
// beside the module (tests point it at a scratch name).
void SetImageLibIniName(const char* name);
