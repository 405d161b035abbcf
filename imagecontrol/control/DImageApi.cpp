// IDImage: the members through which hosts drive the control.
#include "DImageCtl.h"
#include "DGems.h"

#include <algorithm>
#include <cmath>
#include <commdlg.h>
#include <cstdio>
#include <cstring>
#include <string>

namespace {

std::string Ansi(BSTR s)
{
    if (!s) return std::string();
    int n = WideCharToMultiByte(CP_ACP, 0, s, int(SysStringLen(s)), nullptr, 0, nullptr, nullptr);
    std::string out(size_t(std::max(n, 0)), '\0');
    if (n > 0) WideCharToMultiByte(CP_ACP, 0, s, int(SysStringLen(s)), &out[0], n, nullptr, nullptr);
    return out;
}

// A text font into the out-parameters of the members that report one (the
// caller has checked them all).
void PutFont(const LOGFONTA& f, long size, long* pointSize, long* width, long* escapement,
             long* orientation, long* weight, long* italic, long* underline, long* strikeOut,
             long* charSet, long* outPrecision, long* clipPrecision, long* quality,
             long* pitchAndFamily, BSTR* faceName)
{
    *pointSize = size;
    *width = f.lfWidth;
    *escapement = f.lfEscapement;
    *orientation = f.lfOrientation;
    *weight = f.lfWeight;
    *italic = f.lfItalic;
    *underline = f.lfUnderline;
    *strikeOut = f.lfStrikeOut;
    *charSet = f.lfCharSet;
    *outPrecision = f.lfOutPrecision;
    *clipPrecision = f.lfClipPrecision;
    *quality = f.lfQuality;
    *pitchAndFamily = f.lfPitchAndFamily;
    char face[LF_FACESIZE + 1] = {};
    std::memcpy(face, f.lfFaceName, LF_FACESIZE);
    *faceName = A2WBSTR(face);
}

COLORREF Grey(COLORREF c)
{
    BYTE g = std::min({GetRValue(c), GetGValue(c), GetBValue(c)});
    return RGB(g, g, g);
}

template <class... P> bool AnyNull(P*... p) { return ((p == nullptr) || ...); }

// A copy of a host's packed bitmap: the host keeps its own handle.
HGLOBAL CopyOfHostDIB(long handle)
{
    HGLOBAL h = reinterpret_cast<HGLOBAL>(handle);
    return h && GlobalSize(h) >= sizeof(BITMAPINFOHEADER) ? CopyHandle(h) : nullptr;
}

} // namespace

// Pages and handles ------------------------------------------------------------------------------

STDMETHODIMP CDImage::get_Height(long* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = RectHeight(Page()->bounds);
    return S_OK;
}

STDMETHODIMP CDImage::get_Width(long* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = RectWidth(Page()->bounds);
    return S_OK;
}

STDMETHODIMP CDImage::get_IsImageValid(long* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = Page()->children.empty() ? 0 : 1;
    return S_OK;
}

STDMETHODIMP CDImage::get_ViewRegion(VARIANT* pVal)
{
    if (!pVal) return E_POINTER;
    VariantInit(pVal);
    SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, 4);
    if (!sa) return E_OUTOFMEMORY;
    LONG v[4] = {m_visible.left, m_visible.top, m_visible.right, m_visible.bottom};
    for (LONG i = 0; i < 4; ++i) SafeArrayPutElement(sa, &i, &v[i]);
    pVal->vt = VT_ARRAY | VT_I4;
    pVal->parray = sa;
    return S_OK;
}

STDMETHODIMP CDImage::put_ViewRegion(VARIANT newVal)
{
    SAFEARRAY* sa = newVal.vt == (VT_ARRAY | VT_I4) ? newVal.parray : nullptr;
    LONG lo = 0, hi = -1;
    if (!sa || SafeArrayGetDim(sa) != 1 || FAILED(SafeArrayGetLBound(sa, 1, &lo)) ||
        FAILED(SafeArrayGetUBound(sa, 1, &hi)) || hi - lo + 1 < 4)
        return E_FAIL;
    LONG v[4];
    for (LONG i = 0; i < 4; ++i) {
        LONG index = lo + i;
        if (FAILED(SafeArrayGetElement(sa, &index, &v[i]))) return E_FAIL;
    }
    m_visible = {v[0], v[1], v[2], v[3]};
    Refresh(1);
    return S_OK;
}

STDMETHODIMP CDImage::get_IsModified(long* pVal)
{
    // Kept by the host: the control keeps no state for it.
    if (pVal) *pVal = 0;
    return S_OK;
}

STDMETHODIMP CDImage::SetPage(long pageData)
{
    CDPageCell* cell = nullptr;
    if (pageData) {
        cell = PageCellOf(pageData);
        if (!cell) return E_POINTER;
        if (cell == m_cell) return S_OK;
    } else if (m_ownsPage) {
        return S_OK;
    }
    EndEditing();
    CancelGesture();
    CDPageCell* fresh = nullptr;
    if (!cell) {
        try {
            fresh = NewPageCell(NewControlPage());
        } catch (const std::bad_alloc&) {
            return E_OUTOFMEMORY;
        }
    }
    ShowCellCount(m_cell, -1);
    if (m_ownsPage) DeletePageCell(m_cell);
    m_cell = cell ? cell : fresh;
    m_ownsPage = cell == nullptr;
    ShowCellCount(m_cell, 1);
    // Earlier steps belong to the page that went.
    m_undo.Destroy();
    Refresh(1);
    return S_OK;
}

STDMETHODIMP CDImage::GetPage(long* pageData)
{
    if (!pageData) return E_POINTER;
    *pageData = reinterpret_cast<long>(m_cell);
    return S_OK;
}

STDMETHODIMP CDImage::AllocatePage(long* newPage)
{
    if (!newPage) return E_POINTER;
    *newPage = 0;
    try {
        *newPage = reinterpret_cast<long>(NewPageCell(NewControlPage()));
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CDImage::DeletePage(long page)
{
    CDPageCell* cell = PageCellOf(page);
    if (!cell) return E_POINTER;
    // A page a control shows (its own among them) stays.
    if (CellShownCount(cell) > 0) return E_FAIL;
    DeletePageCell(cell);
    return S_OK;
}

STDMETHODIMP CDImage::ConvertToDisplayPage(VARIANT* gems, long nGems, long* pPage)
{
    if (!gems || !pPage) return E_POINTER;
    *pPage = 0;
    if (gems->vt != (VT_ARRAY | VT_I4)) return E_FAIL;
    CDPageObject* page = nullptr;
    try {
        page = GemsToPage(*gems, int(nGems));
    } catch (const std::bad_alloc&) {
        page = nullptr;
    }
    // The records are consumed either way: their image references now
    // belong to the page, or are gone with the objects that were refused.
    FreeGems(*gems);
    if (!page) return E_FAIL;
    try {
        *pPage = reinterpret_cast<long>(NewPageCell(page));
    } catch (const std::bad_alloc&) {
        delete page;
        return E_OUTOFMEMORY;
    }
    return S_OK;
}

STDMETHODIMP CDImage::ConvertToFilePage(long page, long flatten, long horizDPI, long vertDPI,
                                        long* nGems, VARIANT* gems)
{
    CDPageCell* cell = PageCellOf(page);
    if (!cell || !nGems || !gems) return E_POINTER;
    if (cell == m_cell) EndEditing();
    CDPageObject* source = *cell;
    int count = 0;
    VARIANT v;
    VariantInit(&v);
    bool ok = false;
    try {
        if (!flatten) {
            ok = PageToGems(source, v, count);
        } else {
            CDPageObject* copy = static_cast<CDPageObject*>(source->Clone(true));
            HDC dc = ::GetDC(GetDesktopWindow());
            int changed = 0;
            ok = copy->FlattenPage(dc, true, horizDPI, vertDPI, changed) && PageToGems(copy, v, count);
            ::ReleaseDC(GetDesktopWindow(), dc);
            delete copy;
        }
    } catch (const _com_error&) {
        ok = false;
    } catch (const std::bad_alloc&) {
        ok = false;
    }
    if (!ok) return E_OUTOFMEMORY;
    VariantInit(gems);
    *gems = v;
    *nGems = count;
    return S_OK;
}

STDMETHODIMP CDImage::OpenBMP(BSTR filename, long* pPage)
{
    if (!pPage) return E_POINTER;
    *pPage = 0;
    CDPageObject* page = NewControlPage();
    CDImageObject* img = nullptr;
    try {
        img = page->AddImageFile(Ansi(filename).c_str(), false);
    } catch (const _com_error&) {
        img = nullptr;
    }
    if (!img) {
        delete page;
        return E_FAIL;
    }
    // A page of no size would show nothing: it takes the image's size.
    if (IsRectEmpty(&page->bounds)) page->bounds = img->bounds;
    *pPage = reinterpret_cast<long>(NewPageCell(page));
    return S_OK;
}

STDMETHODIMP CDImage::SetPageSize(long width, long height)
{
    Page()->bounds = {0, 0, width, height};
    return S_OK;
}

STDMETHODIMP CDImage::SetPageProjectType(long pageType, long projectType)
{
    Page()->pageValue[0] = pageType;
    Page()->pageValue[1] = projectType;
    return S_OK;
}

STDMETHODIMP CDImage::GetPageProjectType(long* pageType, long* projectType)
{
    if (AnyNull(pageType, projectType)) return E_POINTER;
    *pageType = Page()->pageValue[0];
    *projectType = Page()->pageValue[1];
    return S_OK;
}

// Drawing into the host's contexts ---------------------------------------------------------------

STDMETHODIMP CDImage::DrawPage(long pPage, long hDC, long left, long top, long right, long bottom,
                               long* bbLeft, long* bbTop, long* bbRight, long* bbBottom)
{
    if (m_printing) return S_OK;
    CDPageCell* cell = PageCellOf(pPage);
    HDC dc = reinterpret_cast<HDC>(hDC);
    if (!cell || !dc || AnyNull(bbLeft, bbTop, bbRight, bbBottom)) return E_POINTER;
    if (right - left < 1 || bottom - top < 1) return S_FALSE;
    CDPageObject* page = *cell;
    RECT box = FitPageInto({left, top, right, bottom}, RectWidth(page->bounds), RectHeight(page->bounds));
    *bbLeft = box.left;
    *bbTop = box.top;
    *bbRight = box.right;
    *bbBottom = box.bottom;
    SetStretchBltMode(dc, COLORONCOLOR);
    try {
        page->DrawPage(dc, box, page->bounds, nullptr);
    } catch (const _com_error&) {
        return E_FAIL;
    }
    return S_OK;
}

STDMETHODIMP CDImage::GetZoomRect(long left, long top, long right, long bottom, long* zLeft,
                                  long* zTop, long* zRight, long* zBottom)
{
    if (AnyNull(zLeft, zTop, zRight, zBottom)) return E_POINTER;
    CDPageObject* p = Page();
    LONG pw = RectWidth(p->bounds), ph = RectHeight(p->bounds);
    RECT box = FitPageInto({left, top, right, bottom}, pw, ph);
    RECT client = m_client;
    if (m_hWnd) GetClientRect(&client);
    double z = p->zoomFactor;
    RECT view = {p->scrollX, p->scrollY, p->scrollX, p->scrollY};
    if (std::fabs(z) > 1e-13) {
        view.right = LONG(p->scrollX + std::min(1e9, RectWidth(client) * 250 / z));
        view.bottom = LONG(p->scrollY + std::min(1e9, RectHeight(client) * 250 / z));
    }
    RECT v;
    if (!IntersectRect(&v, &view, &p->bounds)) SetRectEmpty(&v);
    double sx = pw ? double(RectWidth(box)) / pw : 0, sy = ph ? double(RectHeight(box)) / ph : 0;
    *zLeft = LONG(v.left * sx + box.left);
    *zTop = LONG(v.top * sy + box.top);
    *zRight = LONG(*zLeft + RectWidth(v) * sx);
    *zBottom = LONG(*zTop + RectHeight(v) * sy);
    return S_OK;
}

STDMETHODIMP CDImage::SetOffset(double dX, double dY)
{
    CDPageObject* p = Page();
    auto axis = [](double f, LONG pageSize, LONG viewSize, LONG visibleSize) -> LONG {
        if (!(f >= 0.0001)) return 0;
        if (f <= 0.9999) return LONG((pageSize - viewSize) * f);
        return std::max<LONG>(0, pageSize - visibleSize);
    };
    p->scrollX = axis(dX, RectWidth(p->bounds), RectWidth(m_view), RectWidth(m_visible));
    p->scrollY = axis(dY, RectHeight(p->bounds), RectHeight(m_view), RectHeight(m_visible));
    return S_OK;
}

STDMETHODIMP CDImage::RefreshImage(long bErase)
{
    Refresh(bErase);
    return S_OK;
}

STDMETHODIMP CDImage::GetThumbnail(long width, long height, OLE_COLOR background, VARIANT* dib)
{
    return GetThumbnailAndMask(width, height, background, dib, nullptr);
}

STDMETHODIMP CDImage::GetThumbnailAndMask(long width, long height, OLE_COLOR background,
                                          VARIANT* dib, VARIANT* mask)
{
    if (!dib) return E_POINTER;
    VariantInit(dib);
    if (mask) VariantInit(mask);
    COLORREF fill = 0;
    if (FAILED(OleTranslateColor(background, nullptr, &fill))) fill = 0xFFFFFF;
    CDPageObject* p = Page();
    RECT page = p->bounds;
    HWND desk = GetDesktopWindow();
    HDC dc = ::GetDC(desk);
    HGLOBAL image = nullptr, bits = nullptr;
    bool ok = false;
    try {
        ok = RenderToDIB(p, dc, &page, true, fill, 72, 72, width, height, image);
    } catch (const _com_error&) {
        ok = false;
    }
    if (ok && mask) {
        RECT covered = FitInto({0, 0, width, height}, {0, 0, RectWidth(page), RectHeight(page)});
        bits = MaskDIB(dc, width, height, covered);
        ok = bits != nullptr;
    }
    ::ReleaseDC(desk, dc);
    if (!ok) {
        if (image) GlobalFree(image);
        return E_FAIL;
    }
    dib->vt = VT_I4;
    dib->lVal = reinterpret_cast<LONG>(image);
    if (mask) {
        mask->vt = VT_I4;
        mask->lVal = reinterpret_cast<LONG>(bits);
    }
    return S_OK;
}

STDMETHODIMP CDImage::GetThumbnailAsDDB(long, long, OLE_COLOR, long*)
{
    return E_NOTIMPL;
}

STDMETHODIMP CDImage::PrintCurrentPage(long hDC, long left, long top, long right, long bottom,
                                       long inverted)
{
    HDC dc = reinterpret_cast<HDC>(hDC);
    if (!dc || !m_cell || !Page()) return E_FAIL;
    CDPageObject* page = Page();
    if (page->children.empty()) return S_OK;
    EndEditing();
    m_printing = true;
    int mode = SetStretchBltMode(dc, COLORONCOLOR);
    HRESULT hr = S_OK;
    CDPageObject* copy = nullptr;
    try {
        if (inverted) {
            // Turned on a copy: the page itself never changes for printing,
            // with undo on or off.
            copy = static_cast<CDPageObject*>(page->Clone(true));
            HDC wdc = ::GetDC(m_hWnd);
            int changed = 0;
            bool ok = copy->FlattenPage(wdc, true, 0, 0, changed);
            ::ReleaseDC(m_hWnd, wdc);
            int clipped = 0;
            VARIANT angle;
            VariantInit(&angle);
            angle.vt = VT_I4;
            angle.lVal = 180;
            if (ok && copy->CollectTargets(nullptr, clipped) > 0)
                ok = copy->ApplyEffectToTargets(ID_ROTATE, nullptr, 0, angle);
            copy->targets.clear();
            if (!ok) hr = E_FAIL;
            page = copy;
        }
        if (SUCCEEDED(hr)) {
            RECT box = FitPageInto({left, top, right, bottom}, RectWidth(page->bounds), RectHeight(page->bounds));
            page->DrawPage(dc, box, page->bounds, nullptr);
        }
    } catch (const _com_error&) {
        hr = E_FAIL;
    } catch (const std::bad_alloc&) {
        hr = E_OUTOFMEMORY;
    }
    delete copy;
    SetStretchBltMode(dc, mode);
    m_printing = false;
    return hr;
}

// Images -----------------------------------------------------------------------------------------

STDMETHODIMP CDImage::AddImageFromFile(BSTR filename)
{
    PushStep();
    CDPageObject* p = Page();
    CDImageObject* img = nullptr;
    try {
        img = p->AddImageFile(Ansi(filename).c_str(), true);
    } catch (const _com_error&) {
        img = nullptr;
    }
    if (img) {
        POINT c = CentreOf(m_visible);
        MoveTo(img->bounds, c.x - RectWidth(img->bounds) / 2, c.y - RectHeight(img->bounds) / 2);
        if (m_grayscale) ConvertToGrayscale(0);
    } else {
        DropStep();
    }
    Refresh(1);
    return img ? S_OK : E_FAIL;
}

STDMETHODIMP CDImage::AddImage()
{
    std::string filter = LoadResString(IDS_FILEFILTER);
    filter += '\n';
    for (char& c : filter)
        if (c == '\n') c = '\0';
    char file[MAX_PATH] = "";
    char title[512] = "";
    OPENFILENAMEA ofn = {};
    ofn.lStructSize = sizeof ofn;
    ofn.hwndOwner = GetActiveWindow();
    ofn.lpstrFilter = filter.c_str();
    ofn.lpstrFile = file;
    ofn.nMaxFile = sizeof file;
    ofn.lpstrFileTitle = title;
    ofn.nMaxFileTitle = sizeof title;
    ofn.Flags = OFN_HIDEREADONLY;
    if (!GetOpenFileNameA(&ofn)) return S_OK;
    BSTR name = A2WBSTR(file);
    HRESULT hr = AddImageFromFile(name);
    SysFreeString(name);
    return hr;
}

STDMETHODIMP CDImage::InsertImage(long pBitmap, long minPageWidth, long minPageHeight)
{
    if (!pBitmap) return S_OK;
    HGLOBAL copy = CopyOfHostDIB(pBitmap);
    if (!copy) return E_FAIL;
    CDPageObject* p = Page();
    CDImageObject* img = nullptr;
    try {
        img = p->AddImage(ConfiguredKind(), copy, true);
    } catch (const _com_error&) {
        img = nullptr;
    }
    if (!img) {
        GlobalFree(copy);
        return E_FAIL;
    }
    p->bounds.right = std::max<LONG>(p->bounds.right, minPageWidth);
    p->bounds.bottom = std::max<LONG>(p->bounds.bottom, minPageHeight);
    POINT c = CentreOf(m_visible);
    MoveTo(img->bounds, c.x - RectWidth(img->bounds) / 2, c.y - RectHeight(img->bounds) / 2);
    DoSelectTool(ID_TOOL_SELECT);
    if (m_grayscale) ConvertToGrayscale(0);
    Refresh(0);
    return S_OK;
}

STDMETHODIMP CDImage::LoadFromDIB(long hDIB)
{
    if (!hDIB) return E_POINTER;
    HGLOBAL copy = CopyOfHostDIB(hDIB);
    if (!copy) return E_OUTOFMEMORY;
    CDPageObject* page = NewControlPage();
    CDImageObject* img = nullptr;
    try {
        img = page->AddImage(ConfiguredKind(), copy, true);
    } catch (const _com_error&) {
        img = nullptr;
    }
    if (!img) {
        GlobalFree(copy);
        delete page;
        return E_OUTOFMEMORY;
    }
    EndEditing();
    CancelGesture();
    delete *m_cell;
    *m_cell = page;
    m_undo.Destroy();
    Refresh(0);
    return S_OK;
}

STDMETHODIMP CDImage::SaveToDIB(long horizDPI, long vertDPI, long* hDIB)
{
    if (!hDIB) return E_POINTER;
    *hDIB = 0;
    EndEditing();
    CDPageObject* p = Page();
    if (!horizDPI || !vertDPI) {
        LONG x = 0, y = 0;
        p->GetResolutionOf(true, x, y);
        if (!horizDPI) horizDPI = x;
        if (!vertDPI) vertDPI = y;
    }
    // No objects to take a resolution from, or none that divides a unit.
    if (horizDPI <= 0 || vertDPI <= 0 || horizDPI > kUnitsPerInch || vertDPI > kUnitsPerInch) return E_FAIL;
    LONG ux = kUnitsPerInch / horizDPI, uy = kUnitsPerInch / vertDPI;
    RECT px = {p->bounds.left, p->bounds.top, p->bounds.right / ux, p->bounds.bottom / uy};
    RECT page = p->bounds;
    HGLOBAL dib = nullptr;
    HWND w = m_hWnd ? m_hWnd : GetDesktopWindow();
    HDC dc = ::GetDC(w);
    bool ok = false;
    try {
        ok = RenderToDIB(p, dc, &page, true, RGB(255, 255, 255), horizDPI, vertDPI, RectWidth(px),
                         RectHeight(px), dib);
    } catch (const _com_error&) {
        ok = false;
    }
    ::ReleaseDC(w, dc);
    if (!ok) return E_OUTOFMEMORY;
    *hDIB = reinterpret_cast<long>(dib);
    return S_OK;
}

STDMETHODIMP CDImage::ReplacePlaceholder(long, long pageData, long* errorCode)
{
    CDPageCell* cell = PageCellOf(pageData);
    if (!cell || !errorCode) return E_POINTER;
    EndEditing();
    bool ok = false;
    try {
        ok = Page()->ReplaceLastImageWithPage(**cell, false);
    } catch (const _com_error&) {
        ok = false;
    }
    *errorCode = ok ? 0 : 1;
    Refresh(0);
    return S_OK;
}

STDMETHODIMP CDImage::ReplaceImageFromFile(BSTR bsFilename, long bHide)
{
    if (!bHide) PushStep();
    std::string path = Ansi(bsFilename);
    bool ok = false;
    try {
        ok = Page()->ReplacePlaceholder(bsFilename ? path.c_str() : nullptr, true, bHide != 0);
    } catch (const _com_error&) {
        ok = false;
    }
    if (!ok && !bHide) DropStep();
    else if (ok && m_grayscale) ConvertToGrayscale(0);
    Refresh(1);
    return ok ? S_OK : E_FAIL;
}

STDMETHODIMP CDImage::InsertBlankBitmap(long bOnlyIfPageBlank)
{
    CDPageObject* p = Page();
    if (bOnlyIfPageBlank && p->CountImages() > 0) return S_OK;
    HRESULT hr;
    try {
        hr = p->InsertBlankImage(p->bounds, 72, 72);
    } catch (const _com_error& e) {
        hr = e.Error();
    }
    Refresh(0);
    return hr;
}

STDMETHODIMP CDImage::ConvertToGrayscale(long bJustSelection)
{
    CDPageObject* p = Page();
    p->targets.clear();
    for (CDObject* o : bJustSelection ? p->selection : p->children)
        if (o->IsImage()) p->targets.push_back(static_cast<CDImageObject*>(o));
    try {
        p->ConvertTargetsToGray();
    } catch (const _com_error&) {
    }
    p->targets.clear();
    return S_OK;
}

STDMETHODIMP CDImage::GetFirstSelectedBitmap(long bOnlyHidden, long* position)
{
    if (!position) return E_POINTER;
    *position = Page()->IndexOfFirstSelectedImage(bOnlyHidden != 0);
    return S_OK;
}

STDMETHODIMP CDImage::SelectBitmap(long position, long* bSelected)
{
    if (!bSelected) return E_POINTER;
    Page()->SelectNthImage(int(position));
    *bSelected = Page()->SingleSelectedImage() ? 1 : 0;
    Refresh(0);
    return S_OK;
}

STDMETHODIMP CDImage::GetNumberBitmaps(long* count)
{
    if (!count) return E_POINTER;
    *count = Page()->CountImages();
    return S_OK;
}

STDMETHODIMP CDImage::IsSingleImage(long* pVal)
{
    if (!pVal) return E_POINTER;
    const CDPageObject* p = Page();
    *pVal = p->children.size() == 1 && p->children[0]->IsImage() ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CDImage::IsPortrait(long* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = RectHeight(Page()->bounds) >= RectWidth(Page()->bounds) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CDImage::GetDPI(long page, long* horizDPI, long* vertDPI)
{
    if (AnyNull(horizDPI, vertDPI)) return E_POINTER;
    LONG x = 0, y = 0;
    Page()->GetResolutionOf(page != 0, x, y);
    *horizDPI = x;
    *vertDPI = y;
    return S_OK;
}

STDMETHODIMP CDImage::GetBitDepth(long page, long* bitDepth, long* grayScale)
{
    if (AnyNull(bitDepth, grayScale)) return E_POINTER;
    CDPageObject* p = Page();
    LONG bits = 0;
    bool grey = false;
    try {
        if (page) {
            grey = true;
            bool any = false;
            for (CDObject* o : p->children) {
                if (!o->IsImage()) continue;
                IImageLibObject* lib = static_cast<CDImageObject*>(o)->image;
                bits = std::max(bits, ImgLib::BitDepth(lib));
                if (!ImgLib::IsGrayscale(lib)) grey = false;
                any = true;
            }
            grey = grey && any;
        } else {
            p->GetBitDepthOf(bits, grey);
        }
    } catch (const _com_error& e) {
        return e.Error();
    }
    *bitDepth = bits;
    *grayScale = grey ? 1 : 0;
    return S_OK;
}

// Text and fields ---------------------------------------------------------------------------------

// The mapping the window shows, or the page at zoom 1 while there is none.
static void MappingRects(const CDImage& c, RECT& pageRect, RECT& deviceRect)
{
    pageRect = c.VisibleRect();
    deviceRect = c.PageDeviceRect();
    if (IsRectEmpty(&pageRect) || IsRectEmpty(&deviceRect)) {
        pageRect = c.Page()->bounds;
        deviceRect = {0, 0, std::max<LONG>(1, RectWidth(pageRect) / 250), std::max<LONG>(1, RectHeight(pageRect) / 250)};
        if (IsRectEmpty(&pageRect)) pageRect = {0, 0, 250, 250};
    }
}

STDMETHODIMP CDImage::AddText(BSTR text, long placeholder)
{
    EndEditing();
    CDPageObject* p = Page();
    CDTextObject* t = new CDTextObject(true);
    t->page = p;
    int changed = 0;
    t->SetAttributes(m_attr.record, changed);
    t->SetText(Ansi(text).c_str());
    RECT pageRect, deviceRect;
    MappingRects(*this, pageRect, deviceRect);
    HWND w = m_hWnd ? m_hWnd : GetDesktopWindow();
    HDC dc = ::GetDC(w);
    RECT r = t->Measure(dc, pageRect, deviceRect);
    ::ReleaseDC(w, dc);
    if (placeholder) r.right = r.left + std::max<LONG>(RectWidth(r), LONG(0.75 * RectWidth(p->bounds)));
    POINT c = CentreOf(m_visible);
    OffsetRect(&r, c.x - RectWidth(r) / 2 - r.left, c.y - RectHeight(r) / 2 - r.top);
    RECT clipped;
    if (!IntersectRect(&clipped, &r, &p->bounds)) clipped = r;
    t->bounds = clipped;
    if (placeholder) {
        t->attributes->textColour = 0xFF;
        t->fieldCode = placeholder;
    }
    PushProvisional();
    p = Page();
    p->DeselectAll();
    p->Insert(t, false, true);
    Refresh(1);
    return S_OK;
}

STDMETHODIMP CDImage::GetIsFieldPresent(long fieldID, long* isPresent)
{
    if (!isPresent) return E_POINTER;
    *isPresent = Page()->FindTextByField(fieldID) ? 1 : 0;
    return S_OK;
}

STDMETHODIMP CDImage::GetFieldSize(long fieldID, long* pointSize, long* width, long* escapement,
                                   long* orientation, long* weight, long* italic, long* underline,
                                   long* strikeOut, long* charSet, long* outPrecision,
                                   long* clipPrecision, long* quality, long* pitchAndFamily,
                                   BSTR* faceName, long* clipLeft, long* clipTop, long* clipRight,
                                   long* clipBottom, long* isPresent)
{
    if (AnyNull(pointSize, width, escapement, orientation, weight, italic, underline, strikeOut, charSet,
                outPrecision, clipPrecision, quality, pitchAndFamily, faceName, clipLeft, clipTop,
                clipRight, clipBottom, isPresent))
        return E_POINTER;
    CDTextObject* t = Page()->FindTextByField(fieldID);
    *faceName = nullptr;
    *isPresent = t ? 1 : 0;
    if (!t) return S_OK;
    const CDTextAttributes& a = *t->attributes;
    const LOGFONTA& f = a.font;
    PutFont(f, a.pointSize, pointSize, width, escapement, orientation, weight, italic, underline,
            strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
    *clipLeft = t->bounds.left;
    *clipTop = t->bounds.top;
    *clipRight = t->bounds.right;
    *clipBottom = t->bounds.bottom;
    return S_OK;
}

STDMETHODIMP CDImage::SetFieldValue(long fieldID, BSTR value, long* succeeded)
{
    if (!succeeded) return E_POINTER;
    CDTextObject* t = Page()->FindTextByField(fieldID);
    *succeeded = 0;
    if (!t) return S_OK;
    if (!t->SetText(Ansi(value).c_str())) return E_OUTOFMEMORY;
    t->attributes->textColour = 0;
    *succeeded = 1;
    return S_OK;
}

STDMETHODIMP CDImage::CenterSelection(long bHoriz, long bVert, long bResetTextSize, long newWidth)
{
    CDPageObject* p = Page();
    if (bResetTextSize) {
        LONG width = newWidth == -1 ? RectWidth(p->bounds) : newWidth;
        RECT pageRect, deviceRect;
        MappingRects(*this, pageRect, deviceRect);
        std::vector<CDObject*> list = p->selection;
        p->SetTextWidths(list, width);
        HWND w = m_hWnd ? m_hWnd : GetDesktopWindow();
        HDC dc = ::GetDC(w);
        p->AutoSizeTexts(list, dc, pageRect, deviceRect);
        ::ReleaseDC(w, dc);
        p->SetTextWidths(list, width);
    }
    if (bHoriz) p->CentreOnPage(ID_CENTRE_H);
    if (bVert) p->CentreOnPage(ID_CENTRE_V);
    return S_OK;
}

// Tools, zoom and modes ----------------------------------------------------------------------------

STDMETHODIMP CDImage::SelectTool(long tool)
{
    DoSelectTool(tool);
    return S_OK;
}

STDMETHODIMP CDImage::GetTool(long* tool)
{
    if (!tool) return E_POINTER;
    *tool = m_tool;
    return S_OK;
}

STDMETHODIMP CDImage::get_MouseLocX(long* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = m_mouseLoc.x;
    return S_OK;
}

STDMETHODIMP CDImage::get_MouseLocY(long* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = m_mouseLoc.y;
    return S_OK;
}

STDMETHODIMP CDImage::GetZoomString(BSTR* String)
{
    if (!String) return E_POINTER;
    int percent = std::max(1, int(Page()->zoomFactor * 100 + 0.5));
    char text[32];
    std::snprintf(text, sizeof text, "%d%%", percent);
    *String = A2WBSTR(text);
    return *String ? S_OK : E_OUTOFMEMORY;
}

STDMETHODIMP CDImage::get_IsZoomed(long* pVal)
{
    if (!pVal) return E_POINTER;
    *pVal = 0;
    if (!m_hWnd) return S_OK;
    for (int bar : {SB_VERT, SB_HORZ}) {
        SCROLLINFO si = {};
        si.cbSize = sizeof si;
        si.fMask = SIF_ALL;
        if (GetScrollInfo(m_hWnd, bar, &si) && si.nMax != 0) *pVal = 1;
    }
    return S_OK;
}

STDMETHODIMP CDImage::IsCmdID(long lCmdID, long* pbIsCmd)
{
    if (!pbIsCmd) return E_POINTER;
    *pbIsCmd = (lCmdID >= ID_ALIGN_LEFT && lCmdID <= ID_EFFECT_LAST) ||
               (lCmdID >= ID_CLIP_COPY && lCmdID <= ID_CLIP_PASTE);
    return S_OK;
}

STDMETHODIMP CDImage::SetApplicationNumber(long number)
{
    m_appNumber = number;
    return S_OK;
}

STDMETHODIMP CDImage::SetMessageWnd(long hWnd)
{
    m_messageWnd = reinterpret_cast<HWND>(hWnd);
    return S_OK;
}

STDMETHODIMP CDImage::SetEditMode(long bReadOnly, long bUndo, long bSelect, long bDrawSelect)
{
    m_readOnly = bReadOnly != 0;
    m_undoOff = !bUndo;
    m_selectOff = !bSelect;
    m_drawSelectOff = !bDrawSelect;
    return S_OK;
}

STDMETHODIMP CDImage::SetGrayScaleMode(long status)
{
    m_grayscale = status;
    VariantClear(&m_attr.record.effectParameter);
    MakeDefaultRecord(m_attr.record, status != 0);
    return S_OK;
}

STDMETHODIMP CDImage::SetPaintProperties(long effect, long brushWidth, long brushHeight,
                                         long brushShape, VARIANT params)
{
    CDAttributeRecord& r = m_attr.record;
    VARIANT copy;
    VariantInit(&copy);
    HRESULT hr = VariantCopy(&copy, &params);
    if (FAILED(hr)) return hr;
    r.effect = effect;
    r.brushWidth = brushWidth;
    r.brushHeight = brushHeight;
    r.brushShape = brushShape;
    VariantClear(&r.effectParameter);
    r.effectParameter = copy;
    return S_OK;
}

STDMETHODIMP CDImage::GetPaintProperties(long* effect, long* brushWidth, long* brushHeight,
                                         long* brushShape, VARIANT* params)
{
    if (AnyNull(effect, brushWidth, brushHeight, brushShape, params)) return E_POINTER;
    const CDAttributeRecord& r = m_attr.record;
    *effect = r.effect;
    *brushWidth = r.brushWidth;
    *brushHeight = r.brushHeight;
    *brushShape = r.brushShape;
    VariantInit(params);
    return VariantCopy(params, const_cast<VARIANT*>(&r.effectParameter));
}

// Undo -----------------------------------------------------------------------------------------------

STDMETHODIMP CDImage::IsUndoAvailable(long* time, long* undo)
{
    if (AnyNull(time, undo)) return E_POINTER;
    DWORD tick = 0;
    *undo = m_undo.IsAvailable(tick) ? 1 : 0;
    if (*undo) *time = long(tick);
    return S_OK;
}

STDMETHODIMP CDImage::UndoLast()
{
    EndEditing();
    CancelGesture();
    if (m_undo.Undo(*m_cell)) Refresh(0);
    return S_OK;
}

// Settings -------------------------------------------------------------------------------------------

STDMETHODIMP CDImage::SetIniFilename(BSTR filename)
{
    std::string name = Ansi(filename);
    lstrcpynA(m_iniFile, name.c_str(), sizeof m_iniFile);
    if (!m_iniFile[0]) return S_OK;
    const char* kNoValue = "<*NoValue*>";
    char text[15] = "";
    GetPrivateProfileStringA("ImageControl", "UndoStackSize", kNoValue, text, sizeof text, m_iniFile);
    LONG limit = std::strncmp(text, kNoValue, 14) != 0 ? std::atoi(text) : m_undo.limit;
    char value[16];
    std::snprintf(value, sizeof value, "%ld", limit);
    WritePrivateProfileStringA("ImageControl", "UndoStackSize", value, m_iniFile);
    m_undo.limit = limit;
    return S_OK;
}

// Resources for the host: strings, menus, accelerators and toolbars -------------------------------------

STDMETHODIMP CDImage::GetIDString(int nID, BSTR* String)
{
    if (!String) return E_POINTER;
    std::string s = LoadResString(UINT(nID));
    *String = s.empty() ? nullptr : A2WBSTR(s.c_str());
    return S_OK;
}

namespace {

// A deep copy, so that the host's menu and the control's never share a
// submenu (each destroys its own).
HMENU CopyPopup(HMENU source, int depth = 0)
{
    HMENU copy = CreatePopupMenu();
    if (!copy) return nullptr;
    int n = GetMenuItemCount(source);
    for (int i = 0; i < n; ++i) {
        char text[256] = "";
        MENUITEMINFOA mi = {};
        mi.cbSize = sizeof mi;
        mi.fMask = MIIM_FTYPE | MIIM_ID | MIIM_STATE | MIIM_SUBMENU | MIIM_STRING;
        mi.dwTypeData = text;
        mi.cch = sizeof text;
        if (!GetMenuItemInfoA(source, UINT(i), TRUE, &mi)) continue;
        if (mi.hSubMenu) mi.hSubMenu = depth < 8 ? CopyPopup(mi.hSubMenu, depth + 1) : nullptr;
        mi.dwTypeData = text;
        InsertMenuItemA(copy, UINT(i), TRUE, &mi);
    }
    return copy;
}

std::string ItemText(HMENU menu, int position)
{
    char text[256] = "";
    GetMenuStringA(menu, UINT(position), text, sizeof text, MF_BYPOSITION);
    return text;
}

// The first `count` popups of `menu` into `host` from `position` on;
// false at the first that fails.
bool InsertPopups(HMENU host, HMENU menu, int count, int position)
{
    if (!menu) return false;
    for (int i = 0; i < count; ++i) {
        HMENU popup = GetSubMenu(menu, i);
        HMENU copy = popup ? CopyPopup(popup) : nullptr;
        if (!copy) return false;
        if (!InsertMenuA(host, UINT(position + i), MF_BYPOSITION | MF_POPUP | MF_STRING, UINT_PTR(copy),
                         ItemText(menu, i).c_str())) {
            DestroyMenu(copy);
            return false;
        }
    }
    return true;
}

} // namespace

STDMETHODIMP CDImage::BuildMenu(long lAppNum, long, long* pCompositeMenu, long bAdvanced)
{
    if (!pCompositeMenu) return E_POINTER;
    HMENU host = reinterpret_cast<HMENU>(*pCompositeMenu);
    if (!IsMenu(host)) return E_FAIL;
    SetApplicationNumber(lAppNum);
    HMENU editView = Menu(IDM_EDITVIEW);
    if (!InsertPopups(host, editView, 1, 1)) return S_OK;
    HMENU target = GetSubMenu(host, 2);
    HMENU view = editView ? GetSubMenu(editView, 1) : nullptr;
    if (!target || !view || !AppendMenuA(target, MF_SEPARATOR, 0, nullptr)) return S_OK;
    int n = GetMenuItemCount(view);
    for (int i = 0; i < n; ++i) {
        UINT id = GetMenuItemID(view, i);
        bool ok = id == 0 ? AppendMenuA(target, MF_SEPARATOR, 0, nullptr)
                          : AppendMenuA(target, MF_STRING, id, ItemText(view, i).c_str());
        if (!ok) return S_OK;
    }
    switch (lAppNum) {
    case 1: InsertPopups(host, Menu(IDM_TOOLS), bAdvanced ? 6 : 1, 3); break;
    case 2: InsertPopups(host, Menu(IDM_APP2), 3, 4); break;
    case 3: InsertPopups(host, Menu(IDM_APP3), 1, 4); break;
    case 4: InsertPopups(host, Menu(IDM_APP4), 1, 3); break;
    default: break;
    }
    return S_OK;
}

STDMETHODIMP CDImage::BuildAccelTable(long hOldAT, long* pNewAccel)
{
    if (!pNewAccel) return E_POINTER;
    *pNewAccel = 0;
    HACCEL old = reinterpret_cast<HACCEL>(hOldAT);
    HACCEL own = old ? LoadAcceleratorsA(ResourceInstance(), MAKEINTRESOURCEA(IDA_CONTROL)) : nullptr;
    if (!old || !own) return S_FALSE;
    int n = CopyAcceleratorTableA(old, nullptr, 0);
    int m = CopyAcceleratorTableA(own, nullptr, 0);
    if (n + m <= 0) return S_FALSE;
    ACCEL* table = static_cast<ACCEL*>(HeapAlloc(GetProcessHeap(), 0, size_t(n + m) * sizeof(ACCEL)));
    if (!table) return E_FAIL;
    if (n > 0) CopyAcceleratorTableA(old, table, n);
    if (m > 0) CopyAcceleratorTableA(own, table + n, m);
    HACCEL made = CreateAcceleratorTableA(table, n + m);
    HeapFree(GetProcessHeap(), 0, table);
    if (!made) return S_FALSE;
    *pNewAccel = reinterpret_cast<long>(made);
    return S_OK;
}

STDMETHODIMP CDImage::get_ToolBarButtonCount(long* pVal)
{
    if (!pVal) return E_POINTER;
    const CDToolbarSet* set = CurrentToolbar();
    *pVal = set ? long(set->ids.size()) : 0;
    return S_OK;
}

STDMETHODIMP CDImage::GetTBImgSize(long* cx, long* cy)
{
    if (AnyNull(cx, cy)) return E_POINTER;
    const CDToolbarSet* set = CurrentToolbar();
    if (!set || set->ids.empty()) return E_FAIL;
    *cx = set->image.cx;
    *cy = set->image.cy;
    return S_OK;
}

STDMETHODIMP CDImage::GetTBBttnSize(long* cx, long* cy)
{
    if (AnyNull(cx, cy)) return E_POINTER;
    const CDToolbarSet* set = CurrentToolbar();
    if (!set || set->ids.empty()) return E_FAIL;
    *cx = set->button.cx;
    *cy = set->button.cy;
    return S_OK;
}

STDMETHODIMP CDImage::GetTBBMPs(long* hBMP, long* hHotBMP, long* hDisBMP)
{
    if (AnyNull(hBMP, hHotBMP, hDisBMP)) return E_POINTER;
    const CDToolbarSet* set = CurrentToolbar();
    if (!set || set->ids.empty()) return E_FAIL;
    long* out[3] = {hBMP, hHotBMP, hDisBMP};
    void* blocks[6] = {};
    for (int i = 0; i < 3; ++i) {
        BITMAP bm = {};
        if (!GetObjectA(set->bitmaps[i], sizeof bm, &bm)) bm = {};
        static_assert(sizeof(BITMAP) == 24, "the host reads 24-byte bitmap descriptions");
        DWORD size = DWORD(bm.bmWidthBytes) * DWORD(bm.bmHeight);
        BITMAP* desc = static_cast<BITMAP*>(CoTaskMemAlloc(sizeof(BITMAP)));
        void* bits = desc && size ? CoTaskMemAlloc(size) : nullptr;
        blocks[2 * i] = desc;
        blocks[2 * i + 1] = bits;
        if (!desc || !bits) {
            for (void* b : blocks) CoTaskMemFree(b);
            return S_FALSE;
        }
        GetBitmapBits(set->bitmaps[i], LONG(size), bits);
        *desc = bm;
        desc->bmBits = bits;
    }
    for (int i = 0; i < 3; ++i) *out[i] = reinterpret_cast<long>(blocks[2 * i]);
    return S_OK;
}

STDMETHODIMP CDImage::get_TBItemID(long lIndex, long* pVal)
{
    if (!pVal) return E_POINTER;
    const CDToolbarSet* set = CurrentToolbar();
    if (!set || lIndex < 0 || size_t(lIndex) >= set->ids.size()) return S_FALSE;
    *pVal = set->ids[size_t(lIndex)];
    return S_OK;
}

STDMETHODIMP CDImage::UpdateCmdUI(long lID, long* bEnable, long* bCheck, long* bUseCheck,
                                  long* bUseEnable)
{
    if (AnyNull(bEnable, bCheck, bUseCheck, bUseEnable)) return E_POINTER;
    *bEnable = *bCheck = *bUseCheck = *bUseEnable = 0;
    CDPageObject* p = Page();
    auto enable = [&](bool on) {
        *bUseEnable = 1;
        *bEnable = on ? 1 : 0;
    };
    if ((lID >= ID_EDIT_HOST && lID <= ID_EDIT_SELECTNONE) || (lID >= ID_CLIP_COPY && lID <= ID_CLIP_PASTE)) {
        int e = EditEnabled(lID);
        if (e >= 0) enable(e != 0);
        return S_OK;
    }
    if (lID >= ID_TOOL_SELECT && lID <= ID_TOOL_LASSO) {
        enable(true);
        *bUseCheck = 1;
        *bCheck = m_tool == lID;
        return S_OK;
    }
    if (lID >= ID_EFFECT_FIRST && lID <= ID_EFFECT_LAST) {
        enable(!(m_grayscale && (lID == 40312 || lID == 40313 || lID == 40340)));
        try {
            if (lID >= 40311 && lID <= 40314) {
                LONG bits = 0;
                bool grey = false;
                p->GetBitDepthOf(bits, grey);
                *bUseCheck = 1;
                *bCheck = (lID == 40311 && bits == 1) || (lID == 40313 && bits == 24) ||
                          (lID == 40312 && bits == 8 && !grey) || (lID == 40314 && bits == 8 && grey);
            } else if (lID >= 40346 && lID <= 40353) {
                static const LONG kDpi[8] = {72, 100, 144, 150, 200, 300, 400, 600};
                LONG x = 0, y = 0;
                p->GetResolutionOf(false, x, y);
                *bUseCheck = 1;
                *bCheck = std::max(x, y) == kDpi[lID - 40346];
            }
        } catch (const _com_error&) {
        }
        return S_OK;
    }
    if (lID >= ID_CROP && lID <= 40282) {
        if (lID == 40280) enable(p->selection.size() == 1 && p->selection[0]->IsImage());
        else enable(true);
        return S_OK;
    }
    if ((lID >= ID_ZOOM_1_32 && lID <= ID_ZOOM_32) || lID == ID_ZOOM_FIT) {
        *bEnable = 1;
        *bUseCheck = 1;
        *bCheck = p->zoomCommand == lID;
        return S_OK;
    }
    if ((lID >= ID_ALIGN_LEFT && lID <= ID_CENTRE_V) || (lID >= 40120 && lID <= 40132) || lID == ID_ZOOM_IN ||
        lID == ID_ZOOM_OUT || lID == ID_PROPERTIES || (lID >= ID_PEN_0 && lID <= ID_PEN_16)) {
        enable(true);
        return S_OK;
    }
    return S_FALSE;
}

// Attribute families -------------------------------------------------------------------------------------

HRESULT CDImage::SetFamily(long currentSelection, CDAttributeRecord& record)
{
    EndEditing();
    if (currentSelection) PushProvisional();
    int changed = ApplyToSelection(Page(), currentSelection != 0, m_attr, record);
    if (currentSelection) {
        if (!changed) DropStep();
        Refresh(0);
    }
    return S_OK;
}

void CDImage::GetFamily(long currentSelection, CDAttributeRecord& record)
{
    CollectFromSelection(Page(), currentSelection != 0, m_attr, record);
}

STDMETHODIMP CDImage::SetTextFont(long currentSelection, long valid, long pointSize, long width,
                                  long escapement, long orientation, long weight, long italic,
                                  long underline, long strikeOut, long charSet, long outPrecision,
                                  long clipPrecision, long quality, long pitchAndFamily, BSTR faceName)
{
    CDAttributeRecord r = {};
    r.maskB = DWORD(valid) & BM_ALL;
    r.maskA = r.maskB ? DWORD(AM_FONT) : 0u;
    r.pointSize = pointSize;
    LOGFONTA& f = r.font;
    f.lfWidth = width;
    f.lfEscapement = escapement;
    f.lfOrientation = orientation;
    f.lfWeight = weight;
    f.lfItalic = BYTE(italic);
    f.lfUnderline = BYTE(underline);
    f.lfStrikeOut = BYTE(strikeOut);
    f.lfCharSet = BYTE(charSet);
    f.lfOutPrecision = BYTE(outPrecision);
    f.lfClipPrecision = BYTE(clipPrecision);
    f.lfQuality = BYTE(quality);
    f.lfPitchAndFamily = BYTE(pitchAndFamily);
    // Longer names are cut to what the field holds, with its terminator.
    lstrcpynA(f.lfFaceName, Ansi(faceName).c_str(), LF_FACESIZE);
    return SetFamily(currentSelection, r);
}

STDMETHODIMP CDImage::GetTextFont(long currentSelection, long* valid, long* pointSize, long* width,
                                  long* escapement, long* orientation, long* weight, long* italic,
                                  long* underline, long* strikeOut, long* charSet, long* outPrecision,
                                  long* clipPrecision, long* quality, long* pitchAndFamily,
                                  BSTR* faceName)
{
    if (AnyNull(valid, pointSize, width, escapement, orientation, weight, italic, underline, strikeOut,
                charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName))
        return E_POINTER;
    CDAttributeRecord r;
    GetFamily(currentSelection, r);
    const LOGFONTA& f = r.font;
    *valid = long(r.maskB & BM_ALL);
    PutFont(f, r.pointSize, pointSize, width, escapement, orientation, weight, italic, underline,
            strikeOut, charSet, outPrecision, clipPrecision, quality, pitchAndFamily, faceName);
    return S_OK;
}

const DWORD kTextColourBits = AM_TEXTCOLOUR | AM_TEXTBACK | AM_TRANSPARENT | AM_ALIGNMENT;
const DWORD kVectorColourBits = AM_FILLED | AM_LINECOLOUR | AM_FILLCOLOUR;
const DWORD kVectorStyleBits = AM_PENWIDTH | AM_PENSTYLE | AM_BRUSHSTYLE | AM_HATCH;
const DWORD kArrowBits = AM_STARTHEAD | AM_ENDHEAD;
const DWORD kShadowArtBits = AM_SHADOWDIR | AM_SHADOWCOLOUR | AM_SHADOWOFFSET | AM_SHADOWINTENSITY |
                             AM_CURVE | AM_SHADOWON;

STDMETHODIMP CDImage::SetTextColor(long currentSelection, long valid, long transparent, long backColor,
                                   long foreColor, long align)
{
    CDAttributeRecord r = {};
    r.maskA = DWORD(valid) & kTextColourBits;
    r.transparent = transparent;
    r.textBack = m_grayscale ? Grey(COLORREF(backColor)) : COLORREF(backColor);
    r.textColour = m_grayscale ? Grey(COLORREF(foreColor)) : COLORREF(foreColor);
    r.alignment = align;
    return SetFamily(currentSelection, r);
}

STDMETHODIMP CDImage::GetTextColor(long currentSelection, long* valid, long* transparent, long* backColor,
                                   long* foreColor, long* align)
{
    if (AnyNull(valid, transparent, backColor, foreColor, align)) return E_POINTER;
    CDAttributeRecord r;
    GetFamily(currentSelection, r);
    *valid = long(r.maskA & kTextColourBits);
    *transparent = r.transparent;
    *backColor = long(r.textBack);
    *foreColor = long(r.textColour);
    *align = r.alignment;
    return S_OK;
}

STDMETHODIMP CDImage::SetVectorColor(long currentSelection, long valid, long filled, long fillColor,
                                     long borderColor)
{
    CDAttributeRecord r = {};
    r.maskA = DWORD(valid) & kVectorColourBits;
    r.filled = filled;
    r.fillColour = COLORREF(fillColor);
    r.lineColour = COLORREF(borderColor);
    return SetFamily(currentSelection, r);
}

STDMETHODIMP CDImage::GetVectorColor(long currentSelection, long* valid, long* filled, long* fillColor,
                                     long* borderColor)
{
    if (AnyNull(valid, filled, fillColor, borderColor)) return E_POINTER;
    CDAttributeRecord r;
    GetFamily(currentSelection, r);
    *valid = long(r.maskA & kVectorColourBits);
    *filled = r.filled;
    *fillColor = long(r.fillColour);
    *borderColor = long(r.lineColour);
    return S_OK;
}

STDMETHODIMP CDImage::SetVectorStyle(long currentSelection, long valid, long penWidth, long penStyle,
                                     long brushStyle, long hashPattern)
{
    CDAttributeRecord r = {};
    r.maskA = DWORD(valid) & kVectorStyleBits;
    r.penWidth = penWidth;
    r.penStyle = penStyle;
    r.brushStyle = brushStyle;
    r.hatch = hashPattern;
    return SetFamily(currentSelection, r);
}

STDMETHODIMP CDImage::GetVectorStyle(long currentSelection, long* valid, long* penWidth, long* penStyle,
                                     long* brushStyle, long* hashPattern)
{
    if (AnyNull(valid, penWidth, penStyle, brushStyle, hashPattern)) return E_POINTER;
    CDAttributeRecord r;
    GetFamily(currentSelection, r);
    *valid = long(r.maskA & kVectorStyleBits);
    *penWidth = r.penWidth;
    *penStyle = r.penStyle;
    *brushStyle = r.brushStyle;
    *hashPattern = r.hatch;
    return S_OK;
}

STDMETHODIMP CDImage::SetArrowStyle(long currentSelection, long valid, long startLength, long startWidth,
                                    long startStyle, long endLength, long endWidth, long endStyle)
{
    CDAttributeRecord r = {};
    r.maskA = DWORD(valid) & kArrowBits;
    r.startHead = {startLength, startWidth, startStyle};
    r.endHead = {endLength, endWidth, endStyle};
    return SetFamily(currentSelection, r);
}

STDMETHODIMP CDImage::GetArrowStyle(long currentSelection, long* valid, long* startLength,
                                    long* startWidth, long* startStyle, long* endLength, long* endWidth,
                                    long* endStyle)
{
    if (AnyNull(valid, startLength, startWidth, startStyle, endLength, endWidth, endStyle)) return E_POINTER;
    CDAttributeRecord r;
    GetFamily(currentSelection, r);
    *valid = long(r.maskA & kArrowBits);
    *startLength = r.startHead.length;
    *startWidth = r.startHead.width;
    *startStyle = r.startHead.style;
    *endLength = r.endHead.length;
    *endWidth = r.endHead.width;
    *endStyle = r.endHead.style;
    return S_OK;
}

STDMETHODIMP CDImage::SetTextShadowArt(long currentSelection, long valid, long textArt, long shadow,
                                       long distance, long direction, long color, long intensity)
{
    CDAttributeRecord r = {};
    r.maskA = DWORD(valid) & kShadowArtBits;
    r.curveLayout = textArt;
    r.shadowOn = shadow;
    r.shadowOffset = distance;
    r.shadowDirection = direction;
    r.shadowColour = COLORREF(color);
    r.shadowIntensity = intensity;
    return SetFamily(currentSelection, r);
}

STDMETHODIMP CDImage::GetTextShadowArt(long currentSelection, long* valid, long* textArt, long* shadow,
                                       long* distance, long* direction, long* color, long* intensity)
{
    if (AnyNull(valid, textArt, shadow, distance, direction, color, intensity)) return E_POINTER;
    CDAttributeRecord r;
    GetFamily(currentSelection, r);
    *valid = long(r.maskA & kShadowArtBits);
    *textArt = r.curveLayout;
    *shadow = r.shadowOn;
    *distance = r.shadowOffset;
    *direction = r.shadowDirection;
    *color = long(r.shadowColour);
    *intensity = r.shadowIntensity;
    return S_OK;
}

// Keys ------------------------------------------------------------------------------------------------------

namespace {
// The hidden key sequence: two letters, then Ctrl+E. One counter for the
// whole process.
const char kHiddenKeys[3] = {'q', 'c', 0x05};
int g_hiddenKeyState;
} // namespace

LRESULT CDImage::OnChar(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    char ch = char(wParam);
    if (wParam == 9) Notify(7, 3, 0);
    if (g_hiddenKeyState < 3 && ch == kHiddenKeys[g_hiddenKeyState] && wParam < 256) {
        ++g_hiddenKeyState;
    } else {
        g_hiddenKeyState = 0;
        return 0;
    }
    if (g_hiddenKeyState < 3) return 0;
    HINSTANCE res = ResourceInstance();
    HRSRC r = FindResourceA(res, MAKEINTRESOURCEA(IDR_HIDDENIMAGE), MAKEINTRESOURCEA(IDR_HIDDENIMAGE));
    DWORD size = r ? SizeofResource(res, r) : 0;
    HGLOBAL g = r ? LoadResource(res, r) : nullptr;
    const BYTE* data = g ? static_cast<const BYTE*>(LockResource(g)) : nullptr;
    if (!data || !size) return 0;
    char folder[MAX_PATH], name[MAX_PATH];
    if (!GetTempPathA(sizeof folder, folder) || !GetTempFileNameA(folder, "Img", 0, name)) return 0;
    HANDLE f = CreateFileA(name, GENERIC_WRITE, 0, nullptr, CREATE_ALWAYS, FILE_ATTRIBUTE_TEMPORARY, nullptr);
    if (f == INVALID_HANDLE_VALUE) {
        DeleteFileA(name);
        return 0;
    }
    std::string bytes(reinterpret_cast<const char*>(data), size);
    bytes[0] = char(0xFF);
    DWORD written = 0;
    bool ok = WriteFile(f, bytes.data(), size, &written, nullptr) && written == size;
    CloseHandle(f);
    if (ok) {
        BSTR b = A2WBSTR(name);
        AddImageFromFile(b);
        SysFreeString(b);
    }
    DeleteFileA(name);
    return 0;
}
