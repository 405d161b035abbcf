// Services of the class library that the engine and the viewer share:
// objects and run-time classes by name, the resource module of a class and a
// scope that points resource loading at it, hashing, fonts by face and style
// name, string and number tables from resources, affine transforms of
// rectangles and points, and hexadecimal profile values.
//
// Include <windows.h> (or any framework header) first: the free GetObject
// below becomes GetObjectA like the system's.  Inside members of CObject
// classes call ::GetRuntimeClass, since CObject::GetRuntimeClass hides it.
#ifndef QUIRE_CLASSLIB_H
#define QUIRE_CLASSLIB_H

#include <afxwin.h>
#include <afxtempl.h>
#include "ClassLibExport.h"

// The name of the view attribute that marks a lens view.
static const char LensViewKey[] = "LENSVIEW";

// The run-time class of that name, looked up exactly (case matters): the
// class broker's catalogue first (loading the module that declares it),
// then the program's own classes and those of its extension modules.
CLASSLIB_API CRuntimeClass* WINAPI GetRuntimeClass(const char* lpszName);
// A new object of that class, owned by the caller; NULL when the class is
// unknown or cannot be created dynamically.
CLASSLIB_API CObject* WINAPI GetObject(const char* lpszName);
// The resource handle of the module that declares the class (the current
// resource handle for the program's own classes, unknown classes and NULL).
CLASSLIB_API HINSTANCE WINAPI GetResourceHandle(CRuntimeClass* pClass);

// Points the calling thread's resource loading at the resource module of a
// class for the life of the scope; scopes nest and restore in reverse order.
class CLASSLIB_API CCodexResourceSwitch
{
public:
    explicit CCodexResourceSwitch(CRuntimeClass* pClass);
    ~CCodexResourceSwitch();
    CCodexResourceSwitch(const CCodexResourceSwitch& src) = default;
    CCodexResourceSwitch& operator=(const CCodexResourceSwitch& src) = default;

protected:
    HINSTANCE m_hPrevious;   // restored on leaving the scope
    HINSTANCE m_hSwitched;   // made current on entering it
};

// Hashes of map keys.  CRC-32 of the string's bytes; the pointer's value;
// (cx >> 8) ^ cy.  Maps keyed by CString and CSize find these by argument
// lookup; the specialisation below serves maps keyed by void*.
CLASSLIB_API UINT AFXAPI HashKey(CString& key);
CLASSLIB_API UINT AFXAPI HashKey(void*& key);
CLASSLIB_API UINT AFXAPI HashKey(CSize& key);
template <> CLASSLIB_API UINT AFXAPI HashKey<void*>(void* key);

// Fonts by face and style name (the names the font enumeration gives, such
// as "Bold Italic"), in one script or character set, falling back to any
// script or character set and then to any style.  FALSE with *pLogFont
// unchanged when no installed font of that face exists.  The forms without
// a device context use one of the application's main window.
CLASSLIB_API BOOL WINAPI FillLogfont(CDC* pDC, const char* lpszFace, const char* lpszStyle,
                                     const char* lpszScript, int nPoints, LOGFONT* pLogFont);
CLASSLIB_API BOOL WINAPI FillLogfont(CDC* pDC, const char* lpszFace, const char* lpszStyle,
                                     int nCharSet, int nPoints, LOGFONT* pLogFont);
CLASSLIB_API BOOL WINAPI FillLogfont(const char* lpszFace, const char* lpszStyle, int nPoints,
                                     LOGFONT* pLogFont);
CLASSLIB_API BOOL WINAPI FillLogfont(const char* lpszFace, const char* lpszStyle, BYTE nCharSet,
                                     int nPoints, LOGFONT* pLogFont);
CLASSLIB_API BOOL WINAPI FillLogfont(const char* lpszFace, const char* lpszStyle,
                                     const char* lpszScript, int nPoints, LOGFONT* pLogFont);
// The style name of the installed font of that face and character set with
// the same italic flag and weight (unchanged when there is none).
CLASSLIB_API void WINAPI GetFontStyle(LOGFONT* pLogFont, CString& strStyle);
// The script name of the first installed font of that face and character set.
CLASSLIB_API void WINAPI GetFontScript(LOGFONT* pLogFont, CString& strScript);
// Points of a font height and back, at the vertical resolution of a device
// context (the screen's without one) or at a given one.  Heights come out
// negative: they select by character height.
CLASSLIB_API int WINAPI GetFontPointSize(CDC* pDC, int nHeight);
CLASSLIB_API int WINAPI GetFontPointSize(int nDpi, int nHeight);
CLASSLIB_API int WINAPI GetFontHeight(CDC* pDC, int nPoints);
CLASSLIB_API int WINAPI GetFontHeight(int nDpi, int nPoints);

// String and number tables from the current resources.  LoadStringArray
// appends strings first..last (a missing one as an empty string) and returns
// how many; LoadDWordArray appends the hexadecimal numbers of a data
// resource, NUL-terminated strings ended by an empty one, and returns how
// many; GetIntFromResStr is the decimal value of a string, nDefault when the
// string is missing or empty.
CLASSLIB_API int WINAPI LoadStringArray(UINT nID, CStringArray* pArray);
CLASSLIB_API int WINAPI LoadStringArray(UINT nFirstID, UINT nLastID, CStringArray* pArray);
CLASSLIB_API int WINAPI LoadDWordArray(UINT nID, CDWordArray* pArray);
CLASSLIB_API int WINAPI GetIntFromResStr(UINT nID, int nDefault);

// Affine transforms: x' = x*eM11 + y*eM21 + eDx, y' = x*eM12 + y*eM22 + eDy,
// truncated toward zero.  Rectangles transform their two corners and come
// back normalised (exact for the quarter turns and flips the system uses).
// The inverse forms return FALSE and change nothing for a singular matrix.
CLASSLIB_API void WINAPI ApplyXForm(XFORM& xform, RECT& rect);
CLASSLIB_API void WINAPI ApplyXForm(XFORM& xform, POINT& point);
CLASSLIB_API BOOL WINAPI InverseXForm(XFORM& xform, RECT& rect);
CLASSLIB_API BOOL WINAPI InverseXForm(XFORM& xform, POINT& point);
CLASSLIB_API BOOL WINAPI GetInverseXForm(XFORM& out, const XFORM& in);

// Numbers kept in the application's profile as lowercase hexadecimal text
// without prefix (colours, sizes and styles of the annotation tools).
CLASSLIB_API long WINAPI GETPROFILELONG(const char* lpszSection, const char* lpszEntry,
                                        long nDefault);
CLASSLIB_API BOOL WINAPI WRITEPROFILELONG(const char* lpszSection, const char* lpszEntry,
                                          long nValue);

#endif // QUIRE_CLASSLIB_H
