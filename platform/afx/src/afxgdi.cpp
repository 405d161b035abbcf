// GDI wrappers of the framework layer.
#include "afximpl.h"

#include <map>

namespace {


// Permanent wrappers (those that own a handle) and this thread's temporaries.
struct HandleMaps {
    // Both maps live in thread-local storage, so a handle attached on one thread is not found by
    // lookups on another. GDI objects and device contexts share the same maps, keyed by the raw
    // handle.
    std::map<HANDLE, CObject*> permanent;
    // These wrappers are heap objects that the map keeps alive until AfxDeleteTempGdiObjects
    // deletes them. They only borrow their handles.
    std::map<HANDLE, CObject*> temporary;
};

// Creates the maps on a thread's first use and returns the same pair on each later call from that
// thread.
HandleMaps& Maps()
{
    thread_local HandleMaps maps;
    return maps;
}

// Records the wrapper that answers for h. Adding a handle that is already present replaces the
// earlier wrapper, and a null handle is ignored so that NULL never becomes a key.
void AddPermanent(HANDLE h, CObject* o)
{
    if (h)
        Maps().permanent[h] = o;
}

void RemovePermanent(HANDLE h)
{
    if (h)
        Maps().permanent.erase(h);
}

// The permanent map is searched first, so an attached wrapper wins over a temporary made earlier
// for the same handle. Returns null when neither map knows the handle.
CObject* Lookup(HANDLE h)
{
    HandleMaps& m = Maps();
    auto p = m.permanent.find(h);
    if (p != m.permanent.end())
        return p->second;
    auto t = m.temporary.find(h);
    return t != m.temporary.end() ? t->second : nullptr;
}

// Finds the wrapper for h or makes a temporary one. A new wrapper is entered in the map with
// m_bTemporary still FALSE, so the caller has to set that flag before the wrapper is destroyed, or
// its destructor would delete a borrowed handle.
template <class T>
T* TempGdi(HGDIOBJ h)
{
    if (!h)
        return nullptr;
    if (CObject* o = Lookup(h))
        return static_cast<T*>(o);
    T* obj = new T;
    obj->m_hObject = h;
    Maps().temporary[h] = obj;
    return obj;
}

// An attribute set on the output context and, when it is another one, on
// the attribute context too; the attribute context's old value answers.
template <class R, class F>
R BothDCs(HDC hDC, HDC hAttribDC, F f)
{
    // With no context at all the result is a value-initialised R, such as 0 for an int.
    R r = R();
    // The output context is skipped when both handles are equal, because the second branch handles
    // it. Without this test SaveDC on an ordinary CDC would push two states for one call.
    if (hDC != hAttribDC && hDC != NULL)
        r = f(hDC);
    // Runs last so that its result overwrites the one from the output context. If there is no
    // attribute context, the output context's result stands.
    if (hAttribDC != NULL)
        r = f(hAttribDC);
    return r;
}

} // namespace

CGdiObject* AfxTempGdiObject(HGDIOBJ h, CGdiObject* (*)())
{
    CGdiObject* o = TempGdi<CGdiObject>(h);
    if (o)
        o->m_bTemporary = TRUE;
    return o;
}

// ---------------------------------------------------------------------------

IMPLEMENT_DYNCREATE(CGdiObject, CObject)
IMPLEMENT_DYNAMIC(CPen, CGdiObject)
IMPLEMENT_DYNAMIC(CBrush, CGdiObject)
IMPLEMENT_DYNAMIC(CBitmap, CGdiObject)
IMPLEMENT_DYNAMIC(CPalette, CGdiObject)
IMPLEMENT_DYNAMIC(CRgn, CGdiObject)
IMPLEMENT_DYNAMIC(CFont, CGdiObject)
IMPLEMENT_DYNCREATE(CDC, CObject)
IMPLEMENT_DYNAMIC(CClientDC, CDC)
IMPLEMENT_DYNAMIC(CWindowDC, CDC)
IMPLEMENT_DYNAMIC(CPaintDC, CDC)

CGdiObject::CGdiObject() : m_hObject(NULL), m_bTemporary(FALSE) {}

// A temporary wrapper leaves its handle alone, since it belongs to someone else. Any other wrapper
// deletes what it still holds, so call Detach first if the handle must outlive the object.
CGdiObject::~CGdiObject()
{
    if (!m_bTemporary)
        DeleteObject();
}

// Gives NULL for a null wrapper as well as for an empty one. The pointer passes through AfxOpaque
// before the test because a compiler may assume that this is never null and drop a plain check.
// Methods here that take wrapper pointers rely on this to turn null into a NULL handle.
HGDIOBJ CGdiObject::GetSafeHandle() const
{
    const CGdiObject* self = AfxOpaque(this);
    return self ? self->m_hObject : NULL;
}

CGdiObject* PASCAL CGdiObject::FromHandle(HGDIOBJ hObject)
{
    return AfxTempGdiObject(hObject, nullptr);
}

// Takes ownership of the handle and makes this wrapper the one FromHandle finds. The Create
// methods pass GDI results straight in, so a failed creation arrives as NULL and comes back as
// FALSE with the wrapper unchanged. Call it on an empty wrapper: a handle already held is
// overwritten, not deleted.
BOOL CGdiObject::Attach(HGDIOBJ hObject)
{
    if (!hObject)
        return FALSE;
    m_hObject = hObject;
    AddPermanent(hObject, this);
    return TRUE;
}

// Gives up ownership without deleting anything. The caller becomes responsible for the returned
// handle, which is NULL if the wrapper was empty.
HGDIOBJ CGdiObject::Detach()
{
    HGDIOBJ h = m_hObject;
    RemovePermanent(h);
    m_hObject = NULL;
    return h;
}

BOOL CGdiObject::DeleteObject()
{
    if (!m_hObject)
        return FALSE;
    // Detach runs before the GDI call, so the map entry is gone by the time the handle dies.
    // Windows may reuse the handle value later, and a leftover entry would then lead to the wrong
    // wrapper. A second call finds m_hObject NULL and returns FALSE.
    return ::DeleteObject(Detach());
}

// As with the GDI function, a null lpObject asks for the number of bytes needed instead of copying
// data.
int CGdiObject::GetObject(int nCount, LPVOID lpObject) const
{
    return ::GetObject(m_hObject, nCount, lpObject);
}

UINT CGdiObject::GetObjectType() const
{
    return (UINT)::GetObjectType(m_hObject);
}

// Stores the handle directly instead of calling Attach, so the shared stock handle is not
// registered as belonging to this wrapper.
BOOL CGdiObject::CreateStockObject(int nIndex)
{
    HGDIOBJ h = ::GetStockObject(nIndex);
    if (!h)
        return FALSE;
    m_hObject = h;   // stock objects are never deleted: deleting them is a no-op
    return TRUE;
}

BOOL CGdiObject::UnrealizeObject()
{
    return ::UnrealizeObject(m_hObject);
}

// ---------------------------------------------------------------------------

CPen* PASCAL CPen::FromHandle(HPEN hPen)
{
    CPen* p = TempGdi<CPen>(hPen);
    // The flag is set only for handles listed in the temporary map. A wrapper known only as
    // permanent keeps its flag and so still deletes its pen on destruction. The other typed
    // FromHandle methods follow the same pattern.
    if (p && Maps().temporary.count(hPen))
        p->m_bTemporary = TRUE;
    return p;
}

CPen::CPen(int nPenStyle, int nWidth, COLORREF crColor)
{
    // Construction either yields a usable pen or throws. On a throw the base destructor still
    // runs, finds a NULL handle and deletes nothing.
    if (!CreatePen(nPenStyle, nWidth, crColor))
        AfxThrowResourceException();
}

BOOL CPen::CreatePen(int nPenStyle, int nWidth, COLORREF crColor)
{
    return Attach(::CreatePen(nPenStyle, nWidth, crColor));
}

BOOL CPen::CreatePenIndirect(LPLOGPEN lpLogPen)
{
    return Attach(::CreatePenIndirect(lpLogPen));
}

CBrush* PASCAL CBrush::FromHandle(HBRUSH hBrush)
{
    CBrush* p = TempGdi<CBrush>(hBrush);
    if (p && Maps().temporary.count(hBrush))
        p->m_bTemporary = TRUE;
    return p;
}

CBrush::CBrush(COLORREF crColor)
{
    if (!CreateSolidBrush(crColor))
        AfxThrowResourceException();
}

BOOL CBrush::CreateSolidBrush(COLORREF crColor) { return Attach(::CreateSolidBrush(crColor)); }
BOOL CBrush::CreateHatchBrush(int nIndex, COLORREF crColor)
{
    return Attach(::CreateHatchBrush(nIndex, crColor));
}
BOOL CBrush::CreateBrushIndirect(const LOGBRUSH* lpLogBrush)
{
    return Attach(::CreateBrushIndirect(lpLogBrush));
}
// The system owns this brush. Attaching it is harmless because DeleteObject has no effect on
// system colour brushes.
BOOL CBrush::CreateSysColorBrush(int nIndex) { return Attach(::GetSysColorBrush(nIndex)); }

CBitmap* PASCAL CBitmap::FromHandle(HBITMAP hBitmap)
{
    CBitmap* p = TempGdi<CBitmap>(hBitmap);
    if (p && Maps().temporary.count(hBitmap))
        p->m_bTemporary = TRUE;
    return p;
}

BOOL CBitmap::CreateBitmap(int nWidth, int nHeight, UINT nPlanes, UINT nBitcount, const void* lpBits)
{
    return Attach(::CreateBitmap(nWidth, nHeight, nPlanes, nBitcount, lpBits));
}

BOOL CBitmap::CreateBitmapIndirect(LPBITMAP lpBitmap)
{
    return Attach(::CreateBitmapIndirect(lpBitmap));
}

// The bitmap takes its colour format from what pDC currently has selected. A fresh memory context
// holds a 1x1 monochrome bitmap, so passing one gives a monochrome result; pass the screen or
// window context for colour.
BOOL CBitmap::CreateCompatibleBitmap(CDC* pDC, int nWidth, int nHeight)
{
    HDC dc = pDC->GetSafeHdc();
    if (!dc)
        return FALSE;
    return Attach(::CreateCompatibleBitmap(dc, nWidth, nHeight));
}

// The name is looked up in the module given by AfxGetResourceHandle, so that handle has to be
// right before the call.
BOOL CBitmap::LoadBitmap(LPCTSTR lpszResourceName)
{
    return Attach(::LoadBitmap(AfxGetResourceHandle(), lpszResourceName));
}

DWORD CBitmap::SetBitmapBits(DWORD dwCount, const void* lpBits)
{
    return ::SetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits);
}

DWORD CBitmap::GetBitmapBits(DWORD dwCount, LPVOID lpBits) const
{
    return ::GetBitmapBits((HBITMAP)m_hObject, dwCount, lpBits);
}

CPalette* PASCAL CPalette::FromHandle(HPALETTE hPalette)
{
    CPalette* p = TempGdi<CPalette>(hPalette);
    if (p && Maps().temporary.count(hPalette))
        p->m_bTemporary = TRUE;
    return p;
}

BOOL CPalette::CreatePalette(LPLOGPALETTE lpLogPalette)
{
    return Attach(::CreatePalette(lpLogPalette));
}

BOOL CPalette::CreateHalftonePalette(CDC* pDC)
{
    return Attach(::CreateHalftonePalette(pDC->GetSafeHdc()));
}

// For a palette, GetObject writes just a 16-bit entry count, hence the WORD buffer. A failed call
// gives 0, the same answer as an empty palette.
int CPalette::GetEntryCount()
{
    WORD n = 0;
    return GetObject(sizeof(WORD), &n) ? n : 0;
}

UINT CPalette::GetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors) const
{
    return ::GetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

UINT CPalette::SetPaletteEntries(UINT nStartIndex, UINT nNumEntries, LPPALETTEENTRY lpPaletteColors)
{
    return ::SetPaletteEntries((HPALETTE)m_hObject, nStartIndex, nNumEntries, lpPaletteColors);
}

UINT CPalette::GetNearestPaletteIndex(COLORREF crColor) const
{
    return ::GetNearestPaletteIndex((HPALETTE)m_hObject, crColor);
}

// ---------------------------------------------------------------------------

CRgn* PASCAL CRgn::FromHandle(HRGN hRgn)
{
    CRgn* p = TempGdi<CRgn>(hRgn);
    if (p && Maps().temporary.count(hRgn))
        p->m_bTemporary = TRUE;
    return p;
}

BOOL CRgn::CreateRectRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateRectRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreateRectRgnIndirect(LPCRECT lpRect) { return Attach(::CreateRectRgnIndirect(lpRect)); }
BOOL CRgn::CreateEllipticRgn(int x1, int y1, int x2, int y2)
{
    return Attach(::CreateEllipticRgn(x1, y1, x2, y2));
}
BOOL CRgn::CreateEllipticRgnIndirect(LPCRECT lpRect)
{
    return Attach(::CreateEllipticRgnIndirect(lpRect));
}
BOOL CRgn::CreatePolygonRgn(LPPOINT lpPoints, int nCount, int nMode)
{
    return Attach(::CreatePolygonRgn(lpPoints, nCount, nMode));
}
// lpPolyCounts holds the number of points of each polygon and nCount the number of polygons. With
// counts {3, 4} and nCount 2, seven points are read from lpPoints.
BOOL CRgn::CreatePolyPolygonRgn(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount, int nPolyFillMode)
{
    return Attach(::CreatePolyPolygonRgn(lpPoints, lpPolyCounts, nCount, nPolyFillMode));
}
BOOL CRgn::CreateRoundRectRgn(int x1, int y1, int x2, int y2, int x3, int y3)
{
    return Attach(::CreateRoundRectRgn(x1, y1, x2, y2, x3, y3));
}
BOOL CRgn::CreateFromData(const XFORM* lpXForm, int nCount, const RGNDATA* pRgnData)
{
    return Attach(::ExtCreateRegion(lpXForm, nCount, pRgnData));
}

// Reshapes the region already held instead of creating one, so a Create method must have succeeded
// first.
void CRgn::SetRectRgn(int x1, int y1, int x2, int y2) { ::SetRectRgn((HRGN)m_hObject, x1, y1, x2, y2); }
void CRgn::SetRectRgn(LPCRECT r) { ::SetRectRgn((HRGN)m_hObject, r->left, r->top, r->right, r->bottom); }

// The result is written into this object's existing region, so it must already hold one, even an
// empty rectangle. The return value is the kind of region produced, or ERROR.
int CRgn::CombineRgn(CRgn* pRgn1, CRgn* pRgn2, int nCombineMode)
{
    return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgn1->GetSafeHandle(),
                        (HRGN)pRgn2->GetSafeHandle(), nCombineMode);
}

int CRgn::CopyRgn(CRgn* pRgnSrc)
{
    // RGN_COPY uses only the first source, so the second is NULL. The destination region must
    // already exist here too.
    return ::CombineRgn((HRGN)m_hObject, (HRGN)pRgnSrc->GetSafeHandle(), NULL, RGN_COPY);
}

BOOL CRgn::EqualRgn(CRgn* pRgn) const
{
    return ::EqualRgn((HRGN)m_hObject, (HRGN)pRgn->GetSafeHandle());
}

int CRgn::OffsetRgn(int x, int y) { return ::OffsetRgn((HRGN)m_hObject, x, y); }
int CRgn::GetRgnBox(LPRECT lpRect) const { return ::GetRgnBox((HRGN)m_hObject, lpRect); }
BOOL CRgn::PtInRegion(int x, int y) const { return ::PtInRegion((HRGN)m_hObject, x, y); }
BOOL CRgn::RectInRegion(LPCRECT lpRect) const { return ::RectInRegion((HRGN)m_hObject, lpRect); }
// The arguments are swapped on the way to GDI, which takes the size before the buffer. A null
// lpRgnData returns the number of bytes needed, so callers can size the buffer with a first call.
int CRgn::GetRegionData(LPRGNDATA lpRgnData, int nCount) const
{
    return (int)::GetRegionData((HRGN)m_hObject, nCount, lpRgnData);
}

// ---------------------------------------------------------------------------

CDC::CDC() : m_hDC(NULL), m_hAttribDC(NULL), m_bPrinting(FALSE), m_bTemporary(FALSE) {}

// DeleteDC suits contexts that were created, not those obtained from a window. The window context
// classes below therefore detach in their own destructors, which run before this one and leave
// m_hDC NULL.
CDC::~CDC()
{
    if (m_bTemporary)
        return;
    if (m_hDC)
        DeleteDC();
}

HDC CDC::GetSafeHdc() const
{
    const CDC* self = AfxOpaque(this);
    return self ? self->m_hDC : NULL;
}

// Does the work of TempGdi separately, because a CDC has two handles to fill in and is not a
// CGdiObject. The returned pointer is valid only until AfxDeleteTempGdiObjects runs on this
// thread, so it should not be stored.
CDC* PASCAL CDC::FromHandle(HDC hDC)
{
    if (!hDC)
        return nullptr;
    if (CObject* o = Lookup(hDC))
        return static_cast<CDC*>(o);
    CDC* dc = new CDC;
    dc->m_hDC = dc->m_hAttribDC = hDC;
    dc->m_bTemporary = TRUE;
    Maps().temporary[hDC] = dc;
    return dc;
}

BOOL CDC::Attach(HDC hDC)
{
    if (!hDC)
        return FALSE;
    // Both roles start on the same handle, so BothDCs applies each setting once until SetAttribDC
    // or SetOutputDC separates them.
    m_hDC = m_hAttribDC = hDC;
    AddPermanent(hDC, this);
    return TRUE;
}

HDC CDC::Detach()
{
    HDC h = m_hDC;
    RemovePermanent(h);
    m_hDC = m_hAttribDC = NULL;
    return h;
}

BOOL CDC::CreateDC(LPCTSTR d, LPCTSTR n, LPCTSTR o, const void* init)
{
    return Attach(::CreateDC(d, n, o, (const DEVMODE*)init));
}

BOOL CDC::CreateIC(LPCTSTR d, LPCTSTR n, LPCTSTR o, const void* init)
{
    return Attach(::CreateIC(d, n, o, (const DEVMODE*)init));
}

// A null pDC reaches GDI as NULL, which creates a memory context compatible with the screen.
BOOL CDC::CreateCompatibleDC(CDC* pDC)
{
    return Attach(::CreateCompatibleDC(pDC->GetSafeHdc()));
}

BOOL CDC::DeleteDC()
{
    if (!m_hDC)
        return FALSE;
    return ::DeleteDC(Detach());
}

// This and the next three methods change one raw handle only. They neither delete a context nor
// update the handle maps, so whoever supplies a separate context keeps responsibility for it.
void CDC::SetAttribDC(HDC hDC) { m_hAttribDC = hDC; }
void CDC::SetOutputDC(HDC hDC) { m_hDC = hDC; }
void CDC::ReleaseAttribDC() { m_hAttribDC = NULL; }
void CDC::ReleaseOutputDC() { m_hDC = NULL; }

// The returned level comes from the attribute context, yet RestoreDC applies one number to both
// contexts. Keep saves and restores paired through this class so that the two stacks stay at the
// same depth. A relative value such as -1 restores the latest state on each.
int CDC::SaveDC()
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [](HDC h) { return ::SaveDC(h); });
}
BOOL CDC::RestoreDC(int nSavedDC)
{
    return BothDCs<BOOL>(m_hDC, m_hAttribDC, [nSavedDC](HDC h) { return ::RestoreDC(h, nSavedDC); });
}
// Capabilities are read from the attribute context, so when the two differ, layout code sees the
// metrics of that device and not of the one being drawn on.
int CDC::GetDeviceCaps(int nIndex) const { return ::GetDeviceCaps(m_hAttribDC, nIndex); }

CGdiObject* CDC::SelectStockObject(int nIndex)
{
    HGDIOBJ h = ::GetStockObject(nIndex);
    return h ? CGdiObject::FromHandle(::SelectObject(m_hDC, h)) : nullptr;
}

// Returns the pen that was selected before. Keep it and select it back before deleting the new
// pen, because GDI objects should not be deleted while selected into a context.
CPen* CDC::SelectObject(CPen* pPen)
{
    return CPen::FromHandle((HPEN)::SelectObject(m_hDC, pPen->GetSafeHandle()));
}

CBrush* CDC::SelectObject(CBrush* pBrush)
{
    return CBrush::FromHandle((HBRUSH)::SelectObject(m_hDC, pBrush->GetSafeHandle()));
}

CBitmap* CDC::SelectObject(CBitmap* pBitmap)
{
    // Only the output context receives the bitmap, since GDI lets a bitmap be selected into just
    // one context at a time.
    HGDIOBJ old = ::SelectObject(m_hDC, pBitmap->GetSafeHandle());
    return CBitmap::FromHandle((HBITMAP)old);
}

CGdiObject* CDC::SelectObject(CGdiObject* pObject)
{
    HGDIOBJ h = pObject->GetSafeHandle();
    return CGdiObject::FromHandle(
        BothDCs<HGDIOBJ>(m_hDC, m_hAttribDC, [h](HDC dc) { return ::SelectObject(dc, h); }));
}

// Fonts go to both contexts, so measuring on the attribute context sees
// the font the output is drawn in.
CFont* CDC::SelectObject(CFont* pFont)
{
    HGDIOBJ h = pFont->GetSafeHandle();
    return CFont::FromHandle((HFONT)
        BothDCs<HGDIOBJ>(m_hDC, m_hAttribDC, [h](HDC dc) { return ::SelectObject(dc, h); }));
}

// For a region, GDI returns a complexity code such as SIMPLEREGION instead of the previous object,
// so the handle-typed result is cast to int and no wrapper is made. GDI clips with a copy, so the
// region may be deleted afterwards.
int CDC::SelectObject(CRgn* pRgn)
{
    return (int)(INT_PTR)::SelectObject(m_hDC, pRgn->GetSafeHandle());
}

// Selecting does not yet map the colours; RealizePalette has to follow before drawing.
CPalette* CDC::SelectPalette(CPalette* pPalette, BOOL bForceBackground)
{
    return CPalette::FromHandle(
        ::SelectPalette(m_hDC, (HPALETTE)pPalette->GetSafeHandle(), bForceBackground));
}

UINT CDC::RealizePalette() { return ::RealizePalette(m_hDC); }

COLORREF CDC::GetBkColor() const { return ::GetBkColor(m_hAttribDC); }
int CDC::GetBkMode() const { return ::GetBkMode(m_hAttribDC); }
COLORREF CDC::GetTextColor() const { return ::GetTextColor(m_hAttribDC); }
COLORREF CDC::SetBkColor(COLORREF c)
{
    return BothDCs<COLORREF>(m_hDC, m_hAttribDC, [c](HDC h) { return ::SetBkColor(h, c); });
}
int CDC::SetBkMode(int m)
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetBkMode(h, m); });
}
COLORREF CDC::SetTextColor(COLORREF c)
{
    return BothDCs<COLORREF>(m_hDC, m_hAttribDC, [c](HDC h) { return ::SetTextColor(h, c); });
}
int CDC::GetROP2() const { return ::GetROP2(m_hAttribDC); }
int CDC::SetROP2(int m)
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetROP2(h, m); });
}
int CDC::GetStretchBltMode() const { return ::GetStretchBltMode(m_hAttribDC); }
int CDC::SetStretchBltMode(int m)
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetStretchBltMode(h, m); });
}
int CDC::GetMapMode() const { return ::GetMapMode(m_hAttribDC); }
// Applied to both contexts so that extents measured on the attribute context are in the same units
// as the drawing.
int CDC::SetMapMode(int m)
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetMapMode(h, m); });
}

CPoint CDC::GetViewportOrg() const
{
    POINT p = {0, 0};
    ::GetViewportOrgEx(m_hAttribDC, &p);
    return p;
}

CPoint CDC::SetViewportOrg(int x, int y)
{
    return BothDCs<CPoint>(m_hDC, m_hAttribDC, [x, y](HDC h) {
        // GDI stores the previous origin here. If the call fails, the zeros remain and are
        // returned as the old origin.
        POINT p = {0, 0};
        ::SetViewportOrgEx(h, x, y, &p);
        return CPoint(p);
    });
}

CPoint CDC::GetWindowOrg() const
{
    POINT p = {0, 0};
    ::GetWindowOrgEx(m_hAttribDC, &p);
    return p;
}

CPoint CDC::SetWindowOrg(int x, int y)
{
    return BothDCs<CPoint>(m_hDC, m_hAttribDC, [x, y](HDC h) {
        POINT p = {0, 0};
        ::SetWindowOrgEx(h, x, y, &p);
        return CPoint(p);
    });
}

// Read from the output context, the one that IntersectClipRect and ExcludeClipRect change.
int CDC::GetClipBox(LPRECT lpRect) const { return ::GetClipBox(m_hDC, lpRect); }
// A null pRgn becomes a NULL region, which removes the clip region that was selected.
int CDC::SelectClipRgn(CRgn* pRgn)
{
    HRGN h = (HRGN)pRgn->GetSafeHandle();
    return BothDCs<int>(m_hDC, m_hAttribDC, [h](HDC dc) { return ::SelectClipRgn(dc, h); });
}
int CDC::IntersectClipRect(int x1, int y1, int x2, int y2) { return ::IntersectClipRect(m_hDC, x1, y1, x2, y2); }
int CDC::ExcludeClipRect(int x1, int y1, int x2, int y2) { return ::ExcludeClipRect(m_hDC, x1, y1, x2, y2); }

CPoint CDC::MoveTo(int x, int y)
{
    POINT p = {0, 0};
    ::MoveToEx(m_hDC, x, y, &p);
    return p;
}

BOOL CDC::LineTo(int x, int y) { return ::LineTo(m_hDC, x, y); }
BOOL CDC::Polyline(LPPOINT lpPoints, int nCount) { return ::Polyline(m_hDC, lpPoints, nCount); }
// The count is one start point plus three per curve, so two joined curves need 7 points.
BOOL CDC::PolyBezier(const POINT* lpPoints, int nCount) { return ::PolyBezier(m_hDC, lpPoints, nCount); }
BOOL CDC::Rectangle(int x1, int y1, int x2, int y2) { return ::Rectangle(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Rectangle(LPCRECT r) { return ::Rectangle(m_hDC, r->left, r->top, r->right, r->bottom); }
BOOL CDC::Ellipse(int x1, int y1, int x2, int y2) { return ::Ellipse(m_hDC, x1, y1, x2, y2); }
BOOL CDC::Polygon(LPPOINT lpPoints, int nCount) { return ::Polygon(m_hDC, lpPoints, nCount); }
void CDC::FillRect(LPCRECT lpRect, CBrush* pBrush) { ::FillRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }
void CDC::FrameRect(LPCRECT lpRect, CBrush* pBrush) { ::FrameRect(m_hDC, lpRect, (HBRUSH)pBrush->GetSafeHandle()); }

// Fills by drawing an empty string with ETO_OPAQUE, which paints the rectangle in the background
// colour. No brush has to be created, selected or deleted.
void CDC::FillSolidRect(LPCRECT lpRect, COLORREF clr)
{
    // The old colour is kept and put back after the fill, so later opaque text on this context is
    // unaffected.
    COLORREF old = ::SetBkColor(m_hDC, clr);
    ::ExtTextOut(m_hDC, 0, 0, ETO_OPAQUE, lpRect, NULL, 0, NULL);
    ::SetBkColor(m_hDC, old);
}

void CDC::FillSolidRect(int x, int y, int cx, int cy, COLORREF clr)
{
    // Right and bottom are exclusive. A fill at x 10 with cx 5 covers columns 10 to 14.
    RECT r = {x, y, x + cx, y + cy};
    FillSolidRect(&r, clr);
}

BOOL CDC::FillRgn(CRgn* pRgn, CBrush* pBrush)
{
    return ::FillRgn(m_hDC, (HRGN)pRgn->GetSafeHandle(), (HBRUSH)pBrush->GetSafeHandle());
}

BOOL CDC::PatBlt(int x, int y, int w, int h, DWORD rop) { return ::PatBlt(m_hDC, x, y, w, h, rop); }

// A null pSrcDC passes a NULL source handle, which suits raster operations that need no source,
// such as BLACKNESS.
BOOL CDC::BitBlt(int x, int y, int w, int h, CDC* pSrcDC, int xs, int ys, DWORD rop)
{
    return ::BitBlt(m_hDC, x, y, w, h, pSrcDC->GetSafeHdc(), xs, ys, rop);
}

BOOL CDC::StretchBlt(int x, int y, int w, int h, CDC* pSrcDC, int xs, int ys, int ws, int hs, DWORD rop)
{
    return ::StretchBlt(m_hDC, x, y, w, h, pSrcDC->GetSafeHdc(), xs, ys, ws, hs, rop);
}

COLORREF CDC::GetPixel(int x, int y) const { return ::GetPixel(m_hDC, x, y); }
COLORREF CDC::SetPixel(int x, int y, COLORREF c) { return ::SetPixel(m_hDC, x, y, c); }
BOOL CDC::TextOut(int x, int y, LPCTSTR s, int n) { return ::TextOut(m_hDC, x, y, s, n); }
int CDC::DrawText(LPCTSTR s, int n, LPRECT r, UINT f) { return ::DrawText(m_hDC, s, n, r, f); }

// Measures on the attribute context, while GetOutputTextExtent measures on the output one. The two
// can differ when separate contexts are set, for instance a printer and the screen.
CSize CDC::GetTextExtent(LPCTSTR s, int n) const
{
    SIZE sz = {0, 0};
    ::GetTextExtentPoint32(m_hAttribDC, s, n, &sz);
    return sz;
}

// Invalidates every pointer to a temporary wrapper handed out on this thread, so call it only when
// no such pointer is still in use. The wrapped handles stay open.
void AFXAPI AfxDeleteTempGdiObjects()
{
    HandleMaps& m = Maps();
    std::map<HANDLE, CObject*> t;
    // The map is emptied before anything is deleted, so a lookup during the loop cannot return a
    // wrapper that is already destroyed, and the loop does not walk a map that may change.
    t.swap(m.temporary);
    for (auto& e : t)
        delete e.second;
}

// ---------------------------------------------------------------------------
// Fonts

CFont* PASCAL CFont::FromHandle(HFONT hFont)
{
    CFont* p = TempGdi<CFont>(hFont);
    if (p && Maps().temporary.count(hFont))
        p->m_bTemporary = TRUE;
    return p;
}

BOOL CFont::CreateFontIndirect(const LOGFONT* lpLogFont)
{
    // The null test comes first, so a null description returns FALSE without reaching GDI.
    return lpLogFont != NULL && Attach(::CreateFontIndirectA(lpLogFont));
}

BOOL CFont::CreateFont(int nHeight, int nWidth, int nEscapement, int nOrientation, int nWeight,
                       BYTE bItalic, BYTE bUnderline, BYTE cStrikeOut, BYTE nCharSet,
                       BYTE nOutPrecision, BYTE nClipPrecision, BYTE nQuality,
                       BYTE nPitchAndFamily, LPCTSTR lpszFacename)
{
    return Attach(::CreateFontA(nHeight, nWidth, nEscapement, nOrientation, nWeight, bItalic,
                                bUnderline, cStrikeOut, nCharSet, nOutPrecision, nClipPrecision,
                                nQuality, nPitchAndFamily, lpszFacename));
}

BOOL CFont::CreatePointFont(int nPointSize, LPCTSTR lpszFaceName, CDC* pDC)
{
    LOGFONT logFont;
    // Zeroing leaves the remaining fields at their defaults, among them width, weight and the
    // style flags, and makes the face name empty when none is given.
    memset(&logFont, 0, sizeof(LOGFONT));
    logFont.lfCharSet = DEFAULT_CHARSET;
    // Tenths of a point for now, not logical units; CreatePointFontIndirect converts them. For a 9
    // point font, pass 90.
    logFont.lfHeight = nPointSize;
    if (lpszFaceName != NULL)
        lstrcpynA(logFont.lfFaceName, lpszFaceName, LF_FACESIZE);
    return CreatePointFontIndirect(&logFont, pDC);
}

BOOL CFont::CreatePointFontIndirect(const LOGFONT* lpLogFont, CDC* pDC)
{
    // lfHeight is in tenths of a point: turn it into logical units of pDC.
    HDC hDC = pDC != NULL ? pDC->m_hAttribDC : ::GetDC(NULL);
    // Works on a copy because lfHeight is rewritten below and the caller's structure is const.
    LOGFONT logFont = *lpLogFont;
    POINT pt;
    // There are 72 points to an inch, so 720 tenths. At 96 pixels per inch a height of 90 gives 96
    // * 90 / 720 = 12 pixels. MulDiv keeps the intermediate product in 64 bits and rounds the
    // result.
    pt.y = ::MulDiv(::GetDeviceCaps(hDC, LOGPIXELSY), logFont.lfHeight, 720);
    pt.x = 0;
    ::DPtoLP(hDC, &pt, 1);
    // The device origin is converted as well and subtracted, so that a shifted window or viewport
    // origin does not leak into the height.
    POINT ptOrg = {0, 0};
    ::DPtoLP(hDC, &ptOrg, 1);
    // A negative lfHeight asks GDI to match the character height and not the taller cell height.
    // The abs is needed because in mapping modes whose y axis points up the difference can be
    // negative. In MM_TEXT the 12 pixels above become -12.
    logFont.lfHeight = -abs(pt.y - ptOrg.y);
    // Only the screen context fetched here is released; a context passed in stays with its owner.
    if (pDC == NULL)
        ::ReleaseDC(NULL, hDC);
    return CreateFontIndirect(&logFont);
}

// ---------------------------------------------------------------------------
// More device-context operations

CPoint CDC::OffsetViewportOrg(int nWidth, int nHeight)
{
    return BothDCs<CPoint>(m_hDC, m_hAttribDC, [=](HDC h) {
        POINT p = {0, 0};
        ::OffsetViewportOrgEx(h, nWidth, nHeight, &p);
        return CPoint(p);
    });
}

CPoint CDC::OffsetWindowOrg(int nWidth, int nHeight)
{
    return BothDCs<CPoint>(m_hDC, m_hAttribDC, [=](HDC h) {
        POINT p = {0, 0};
        ::OffsetWindowOrgEx(h, nWidth, nHeight, &p);
        return CPoint(p);
    });
}

CSize CDC::GetViewportExt() const
{
    SIZE s = {0, 0};
    ::GetViewportExtEx(m_hAttribDC, &s);
    return s;
}

// Extents take effect only in MM_ISOTROPIC and MM_ANISOTROPIC, so set the mapping mode first. In
// MM_ISOTROPIC the window extent must also be set before this one, because GDI adjusts the
// viewport to keep the units square.
CSize CDC::SetViewportExt(int cx, int cy)
{
    return BothDCs<CSize>(m_hDC, m_hAttribDC, [=](HDC h) {
        SIZE s = {0, 0};
        ::SetViewportExtEx(h, cx, cy, &s);
        return CSize(s);
    });
}

CSize CDC::GetWindowExt() const
{
    SIZE s = {0, 0};
    ::GetWindowExtEx(m_hAttribDC, &s);
    return s;
}

CSize CDC::SetWindowExt(int cx, int cy)
{
    return BothDCs<CSize>(m_hDC, m_hAttribDC, [=](HDC h) {
        SIZE s = {0, 0};
        ::SetWindowExtEx(h, cx, cy, &s);
        return CSize(s);
    });
}

void CDC::DPtoLP(LPPOINT lpPoints, int nCount) const { ::DPtoLP(m_hAttribDC, lpPoints, nCount); }
// A RECT is laid out as two points, left/top then right/bottom, so it converts as an array of 2.
// The result is not normalised: where the y axis points up, top can end up greater than bottom.
void CDC::DPtoLP(LPRECT lpRect) const { ::DPtoLP(m_hAttribDC, (LPPOINT)lpRect, 2); }
void CDC::LPtoDP(LPPOINT lpPoints, int nCount) const { ::LPtoDP(m_hAttribDC, lpPoints, nCount); }
void CDC::LPtoDP(LPRECT lpRect) const { ::LPtoDP(m_hAttribDC, (LPPOINT)lpRect, 2); }

// Sizes convert as the difference of two points (origins cancel out).
void CDC::DPtoLP(LPSIZE lpSize) const
{
    // With a window origin of (100, 50) in MM_TEXT, the size (10, 20) gives the points (100, 50)
    // and (110, 70), whose difference is (10, 20) again. Signs are kept, so a height can come out
    // negative if the y axis points up.
    POINT pts[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    ::DPtoLP(m_hAttribDC, pts, 2);
    lpSize->cx = pts[1].x - pts[0].x;
    lpSize->cy = pts[1].y - pts[0].y;
}

void CDC::LPtoDP(LPSIZE lpSize) const
{
    POINT pts[2] = {{0, 0}, {lpSize->cx, lpSize->cy}};
    ::LPtoDP(m_hAttribDC, pts, 2);
    lpSize->cx = pts[1].x - pts[0].x;
    lpSize->cy = pts[1].y - pts[0].y;
}

int CDC::GetPolyFillMode() const { return ::GetPolyFillMode(m_hAttribDC); }
int CDC::SetPolyFillMode(int m)
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [m](HDC h) { return ::SetPolyFillMode(h, m); });
}
UINT CDC::GetTextAlign() const { return ::GetTextAlign(m_hAttribDC); }
UINT CDC::SetTextAlign(UINT f)
{
    return BothDCs<UINT>(m_hDC, m_hAttribDC, [f](HDC h) { return ::SetTextAlign(h, f); });
}
int CDC::SetTextCharacterExtra(int n)
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [n](HDC h) { return ::SetTextCharacterExtra(h, n); });
}

CPoint CDC::GetBrushOrg() const
{
    POINT p = {0, 0};
    ::GetBrushOrgEx(m_hDC, &p);
    return p;
}

CPoint CDC::SetBrushOrg(int x, int y)
{
    POINT p = {0, 0};
    ::SetBrushOrgEx(m_hDC, x, y, &p);
    return p;
}

COLORREF CDC::GetNearestColor(COLORREF c) const { return ::GetNearestColor(m_hDC, c); }

CPoint CDC::GetCurrentPosition() const
{
    POINT p = {0, 0};
    ::GetCurrentPositionEx(m_hAttribDC, &p);
    return p;
}

// nMode says how the region is combined with the current clip region. A null pRgn is valid only
// with RGN_COPY, where it restores the default clipping.
int CDC::SelectClipRgn(CRgn* pRgn, int nMode)
{
    HRGN h = (HRGN)pRgn->GetSafeHandle();
    return BothDCs<int>(m_hDC, m_hAttribDC, [=](HDC dc) { return ::ExtSelectClipRgn(dc, h, nMode); });
}

int CDC::OffsetClipRgn(int x, int y)
{
    return BothDCs<int>(m_hDC, m_hAttribDC, [=](HDC dc) { return ::OffsetClipRgn(dc, x, y); });
}

BOOL CDC::PtVisible(int x, int y) const { return ::PtVisible(m_hDC, x, y); }
BOOL CDC::RectVisible(LPCRECT lpRect) const { return ::RectVisible(m_hDC, lpRect); }

BOOL CDC::RoundRect(int x1, int y1, int x2, int y2, int x3, int y3)
{
    return ::RoundRect(m_hDC, x1, y1, x2, y2, x3, y3);
}
BOOL CDC::Arc(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Arc(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Pie(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Pie(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
BOOL CDC::Chord(int x1, int y1, int x2, int y2, int x3, int y3, int x4, int y4)
{
    return ::Chord(m_hDC, x1, y1, x2, y2, x3, y3, x4, y4);
}
// nCount counts polygons, not points; the number of points read is the sum of lpPolyCounts.
BOOL CDC::PolyPolygon(LPPOINT lpPoints, LPINT lpPolyCounts, int nCount)
{
    return ::PolyPolygon(m_hDC, lpPoints, lpPolyCounts, nCount);
}
// Starts at the current position and leaves it at the last point, whereas Polyline neither uses
// nor moves it.
BOOL CDC::PolylineTo(const POINT* lpPoints, int nCount) { return ::PolylineTo(m_hDC, lpPoints, (DWORD)nCount); }
// The current position serves as the start point, so the count is three per curve: 6 for two
// curves, against 7 in PolyBezier.
BOOL CDC::PolyBezierTo(const POINT* lpPoints, int nCount) { return ::PolyBezierTo(m_hDC, lpPoints, (DWORD)nCount); }
// Drawing calls between BeginPath and EndPath are recorded and not painted. The path can be
// filled, stroked or made into a clip region only after EndPath, and each of those uses it up.
// WidenPath and FlattenPath alter it and keep it selected.
BOOL CDC::BeginPath() { return ::BeginPath(m_hDC); }
BOOL CDC::EndPath() { return ::EndPath(m_hDC); }
BOOL CDC::AbortPath() { return ::AbortPath(m_hDC); }
BOOL CDC::CloseFigure() { return ::CloseFigure(m_hDC); }
BOOL CDC::FillPath() { return ::FillPath(m_hDC); }
BOOL CDC::StrokePath() { return ::StrokePath(m_hDC); }
BOOL CDC::StrokeAndFillPath() { return ::StrokeAndFillPath(m_hDC); }
BOOL CDC::WidenPath() { return ::WidenPath(m_hDC); }
BOOL CDC::FlattenPath() { return ::FlattenPath(m_hDC); }
BOOL CDC::SelectClipPath(int nMode) { return ::SelectClipPath(m_hDC, nMode); }
// Drawn with XOR, so a second call with the same rectangle erases it. InvertRect undoes itself the
// same way.
void CDC::DrawFocusRect(LPCRECT lpRect) { ::DrawFocusRect(m_hDC, lpRect); }
void CDC::InvertRect(LPCRECT lpRect) { ::InvertRect(m_hDC, lpRect); }

void CDC::Draw3dRect(LPCRECT lpRect, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    Draw3dRect(lpRect->left, lpRect->top, lpRect->right - lpRect->left,
               lpRect->bottom - lpRect->top, clrTopLeft, clrBottomRight);
}

void CDC::Draw3dRect(int x, int y, int cx, int cy, COLORREF clrTopLeft, COLORREF clrBottomRight)
{
    // The light edges stop one pixel short, which leaves the top right and bottom left corners to
    // the dark edges. For x 10 and cx 20, this line covers columns 10 to 28.
    FillSolidRect(x, y, cx - 1, 1, clrTopLeft);
    FillSolidRect(x, y, 1, cy - 1, clrTopLeft);
    // A width of -1 makes the rectangle run back from the outer edge. With x 10 and cx 20 it spans
    // 30 to 29, the last column inside the box. The bottom edge uses a height of -1 in the same
    // way.
    FillSolidRect(x + cx, y, -1, cy, clrBottomRight);
    FillSolidRect(x, y + cy, cx, -1, clrBottomRight);
}

BOOL CDC::DrawEdge(LPRECT lpRect, UINT nEdge, UINT nFlags) { return ::DrawEdge(m_hDC, lpRect, nEdge, nFlags); }
BOOL CDC::DrawFrameControl(LPRECT lpRect, UINT nType, UINT nState)
{
    return ::DrawFrameControl(m_hDC, lpRect, nType, nState);
}
BOOL CDC::DrawIcon(int x, int y, HICON hIcon) { return ::DrawIcon(m_hDC, x, y, hIcon); }
BOOL CDC::PlayMetaFile(HMETAFILE hMF) { return ::PlayMetaFile(m_hDC, hMF); }
BOOL CDC::PlayMetaFile(HENHMETAFILE hEnhMetaFile, LPCRECT lpBounds)
{
    return ::PlayEnhMetaFile(m_hDC, hEnhMetaFile, lpBounds);
}

BOOL CDC::ExtTextOut(int x, int y, UINT nOptions, LPCRECT lpRect, LPCTSTR lpszString,
                     UINT nCount, LPINT lpDxWidths)
{
    return ::ExtTextOutA(m_hDC, x, y, nOptions, lpRect, lpszString, nCount, lpDxWidths);
}

CSize CDC::TabbedTextOut(int x, int y, LPCTSTR lpszString, int nCount, int nTabPositions,
                         LPINT lpnTabStopPositions, int nTabOrigin)
{
    LONG l = ::TabbedTextOutA(m_hDC, x, y, lpszString, nCount, nTabPositions,
                              lpnTabStopPositions, nTabOrigin);
    // GDI packs the width into the low word and the height into the high word. For example,
    // 0x00100064 gives a width of 100 and a height of 16. Each part is read as a signed 16-bit
    // number.
    return CSize((short)LOWORD(l), (short)HIWORD(l));
}

CSize CDC::GetOutputTextExtent(LPCTSTR s, int n) const
{
    SIZE sz = {0, 0};
    ::GetTextExtentPoint32A(m_hDC, s, n, &sz);
    return sz;
}

BOOL CDC::GetTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hAttribDC, lpMetrics); }
BOOL CDC::GetOutputTextMetrics(LPTEXTMETRIC lpMetrics) const { return ::GetTextMetricsA(m_hDC, lpMetrics); }
int CDC::GetTextFace(int nCount, LPTSTR lpszFacename) const { return ::GetTextFaceA(m_hAttribDC, nCount, lpszFacename); }

int CDC::GetTextFace(CString& rString) const
{
    // LF_FACESIZE is the longest face name GDI handles, terminator included, so the buffer holds
    // any name of that kind.
    int nResult = ::GetTextFaceA(m_hAttribDC, LF_FACESIZE, rString.GetBuffer(LF_FACESIZE));
    // GDI wrote behind the string's back, so the length has to be found again from the terminator
    // before rString is used.
    rString.ReleaseBuffer();
    return nResult;
}

// Both ends of the range are included, so lpBuffer needs nLastChar - nFirstChar + 1 entries: 26
// for 'a' to 'z'.
BOOL CDC::GetCharWidth(UINT nFirstChar, UINT nLastChar, LPINT lpBuffer) const
{
    return ::GetCharWidthA(m_hAttribDC, nFirstChar, nLastChar, lpBuffer);
}

int CDC::StartDoc(LPDOCINFO lpDocInfo) { return ::StartDocA(m_hDC, lpDocInfo); }

int CDC::StartDoc(LPCTSTR lpszDocName)
{
    DOCINFO di;
    // The fields left at zero matter: a null lpszOutput sends the job to the device itself and not
    // to a file. The structure is used only during the call.
    memset(&di, 0, sizeof(DOCINFO));
    di.cbSize = sizeof(DOCINFO);
    di.lpszDocName = lpszDocName;
    return StartDoc(&di);
}

// Each page needs a StartPage and EndPage pair, between a successful StartDoc and the closing
// EndDoc. AbortDoc ends the job instead of EndDoc.
int CDC::StartPage() { return ::StartPage(m_hDC); }
int CDC::EndPage() { return ::EndPage(m_hDC); }
int CDC::EndDoc() { return ::EndDoc(m_hDC); }
int CDC::AbortDoc() { return ::AbortDoc(m_hDC); }
// Has to be installed before StartDoc for GDI to call it during the job.
int CDC::SetAbortProc(BOOL (CALLBACK* lpfn)(HDC, int)) { return ::SetAbortProc(m_hDC, (ABORTPROC)lpfn); }
int CDC::Escape(int nEscape, int nCount, LPCSTR lpszInData, LPVOID lpOutData)
{
    return ::Escape(m_hDC, nEscape, nCount, lpszInData, lpOutData);
}

// ---------------------------------------------------------------------------
// Window device contexts

CClientDC::CClientDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    // The handle was already stored by the initialiser list, since the destructor needs the same
    // window to release the context. A null pWnd gives a NULL window, for which GetDC returns the
    // context of the whole screen.
    if (!Attach(::GetDC(m_hWnd)))
        AfxThrowResourceException();
}

// A context from GetDC must be released, not deleted. Detach supplies the handle and clears m_hDC,
// so the CDC destructor that runs next has nothing to delete.
CClientDC::~CClientDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

// Works like CClientDC, but the context covers the whole window, including title bar, menu and
// borders.
CWindowDC::CWindowDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    if (!Attach(::GetWindowDC(m_hWnd)))
        AfxThrowResourceException();
}

CWindowDC::~CWindowDC()
{
    ::ReleaseDC(m_hWnd, Detach());
}

// Meant for handling WM_PAINT: BeginPaint fills m_ps and validates the update region. m_ps must
// stay untouched for the object's lifetime because EndPaint takes it back.
CPaintDC::CPaintDC(CWnd* pWnd) : m_hWnd(pWnd->GetSafeHwnd())
{
    if (!Attach(::BeginPaint(m_hWnd, &m_ps)))
        AfxThrowResourceException();
}

CPaintDC::~CPaintDC()
{
    ::EndPaint(m_hWnd, &m_ps);
    // EndPaint has already given the context back, so only the map entry and the stored handles
    // are cleared. Otherwise the CDC destructor would call DeleteDC on it.
    Detach();
}

// Counts this thread's temporaries of both kinds, GDI objects and device contexts. It falls to 0
// after AfxDeleteTempGdiObjects, so a number that keeps growing means that cleanup is not being
// run.
size_t AfxGetTempGdiObjectCount()
{
    return Maps().temporary.size();
}
