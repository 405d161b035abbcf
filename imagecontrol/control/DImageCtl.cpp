// The control's window: construction, mouse gestures with the drawing
// tools, zoom, scrolling, the layout of the page in the window, drawing,
// the context menu and the page commands.
#include "DImageCtl.h"

#include <algorithm>
#include <cfloat>
#include <climits>
#include <cmath>
#include <map>

namespace {

// Indexed by the distance from ID_ZOOM_1_32, so the preset commands must stay consecutive and in
// this order. Index 5 is full size, and a step of one index doubles or halves the factor.
const double kZoomTable[11] = {1.0 / 32, 1.0 / 16, 1.0 / 8, 1.0 / 4, 1.0 / 2, 1, 2, 4, 8, 16, 32};
const UINT kMenuIds[7] = {IDM_EDITVIEW, IDM_TOOLS, IDM_APP2, IDM_APP3, IDM_CONTEXT, IDM_CONTEXT_APP34,
                          IDM_APP4};

// Divisions whose divisor is (nearly) zero give the largest double, and
// conversions of such values to integers saturate instead of overflowing.
double Quotient(double a, double b) { return std::fabs(b) < 1e-13 ? DBL_MAX : a / b; }

// The fraction is cut off towards zero, which is why Layout adds 0.5 before calling: 799.6 becomes
// 800.1 and then 800.
LONG Saturate(double v)
{
    // A NaN is the one value that differs from itself. It becomes 0, because both range tests
    // below would let it through to the cast.
    if (!(v == v)) return 0;
    if (v >= double(LONG_MAX)) return LONG_MAX;
    if (v <= double(LONG_MIN)) return LONG_MIN;
    return LONG(v);
}

// Rectangles that do not overlap give an empty result, so callers can take its width and height,
// or test it with IsRectEmpty, without a special case.
RECT Intersection(const RECT& a, const RECT& b)
{
    RECT r;
    if (!IntersectRect(&r, &a, &b)) SetRectEmpty(&r);
    return r;
}

// Guards the map returned by Cells(). The functions here that use the map take this lock first, as
// Cells() itself does no locking.
CComAutoCriticalSection g_cellLock;
// Every cell the module made, and how many controls show it now.
std::map<CDPageCell*, int>& Cells()
{
    static std::map<CDPageCell*, int> cells;
    return cells;
}

} // namespace

// A cell that is not in the map is ignored, so a count for a cell already deleted does no harm and
// does not bring its entry back.
void ShowCellCount(CDPageCell* cell, int delta)
{
    g_cellLock.Lock();
    auto it = Cells().find(cell);
    if (it != Cells().end()) it->second += delta;
    g_cellLock.Unlock();
}

// Page cells ---------------------------------------------------------------------------------

CDPageCell* NewPageCell(CDPageObject* page)
{
    CDPageCell* cell = new CDPageCell(page);
    g_cellLock.Lock();
    // Making a cell does not count as showing it. The control that shows it adds its own 1 through
    // ShowCellCount, as FinalConstruct does.
    Cells()[cell] = 0;
    g_cellLock.Unlock();
    return cell;
}

void DeletePageCell(CDPageCell* cell)
{
    if (!cell) return;
    g_cellLock.Lock();
    // The entry goes before the memory does, so PageCellOf stops accepting the handle before the
    // cell is freed. The page inside belongs to the cell and is deleted with it.
    Cells().erase(cell);
    g_cellLock.Unlock();
    delete *cell;
    delete cell;
}

// Turns a number from outside into a cell. The number is looked up in the map before it is
// dereferenced, so a stale or made-up handle gives null without its memory being read. A cell that
// holds no page gives null too.
CDPageCell* PageCellOf(long handle)
{
    CDPageCell* cell = reinterpret_cast<CDPageCell*>(handle);
    g_cellLock.Lock();
    bool known = cell && Cells().count(cell);
    g_cellLock.Unlock();
    return known && *cell ? cell : nullptr;
}

// Returns 0 both for a cell that no control shows and for one that is not registered, so the
// result does not tell the two apart.
int CellShownCount(CDPageCell* cell)
{
    g_cellLock.Lock();
    auto it = Cells().find(cell);
    int n = it == Cells().end() ? 0 : it->second;
    g_cellLock.Unlock();
    return n;
}

// The page starts in fit mode with a tiny but positive factor. Layout replaces it once there is a
// window and the page has a size; until then PagePoint sees a factor below 1e-5 and answers with
// the corner of the visible area instead of dividing.
CDPageObject* NewControlPage()
{
    CDPageObject* p = new CDPageObject;
    p->zoomCommand = ID_ZOOM_FIT;
    p->zoomFactor = 1e-7;
    return p;
}

double ZoomOfPreset(long id)
{
    return id >= ID_ZOOM_1_32 && id <= ID_ZOOM_32 ? kZoomTable[id - ID_ZOOM_1_32] : 1.0;
}

// A page taller than wide keeps the full height of r and is centred across it; otherwise the full
// width is kept and the box is centred vertically. For a page of 100 by 200 in a rectangle of 300
// by 200 the aspect is 0.5, w is 100, and the box runs from 100 to 200. The max and min keep the
// box inside r.
RECT FitPageInto(const RECT& r, LONG pageWidth, LONG pageHeight)
{
    double aspect = (std::fabs(double(pageWidth)) < 1e-6 || std::fabs(double(pageHeight)) < 1e-6)
                        ? 1.0
                        : double(pageWidth) / pageHeight;
    RECT box = r;
    if (aspect < 1) {
        double w = (r.bottom - r.top) * aspect;
        box.left = LONG(std::max<double>(r.left, r.left + (r.right - r.left - w) * 0.5));
        box.right = LONG(std::min<double>(r.right, box.left + w));
    } else {
        double h = (r.right - r.left) / aspect;
        box.top = LONG(std::max<double>(r.top, r.top + (r.bottom - r.top - h) * 0.5));
        box.bottom = LONG(std::min<double>(r.bottom, box.top + h));
    }
    return box;
}

// Construction ------------------------------------------------------------------------------

CDImage::CDImage()
    : m_cell(nullptr), m_ownsPage(true), m_tool(ID_TOOL_SELECT), m_tracker(nullptr),
      m_sticky(nullptr), m_trackerPushed(false), m_mouse{}, m_attr{}, m_deferId(0),
      m_deferW(0), m_deferL(0), m_mouseLoc{0, 0}, m_client{}, m_view{}, m_visible{},
      m_pageDevice{}, m_backDC(nullptr), m_backBitmap(nullptr), m_backOld(nullptr), m_menus{},
      m_messageWnd(nullptr), m_readOnly(false), m_undoOff(false), m_selectOff(false),
      m_drawSelectOff(false), m_appNumber(0), m_grayscale(0), m_printing(false), m_iniFile{}
{
    // Makes ATL create a real window even where the container offers windowless activation. The
    // mouse, scroll bar and capture code works on m_hWnd.
    m_bWindowOnly = TRUE;
    // The tools receive the attributes through the mouse state, so they work on the control's own
    // record and not on a copy.
    m_mouse.record = &m_attr;
    MakeDefaultRecord(m_attr.record, false);
    // A menu that fails to load stays null. Menu() then returns null, and both the context menu
    // and the destructor check for that.
    for (int i = 0; i < 7; ++i) m_menus[i] = LoadMenuA(ResourceInstance(), MAKEINTRESOURCEA(kMenuIds[i]));
}

HRESULT CDImage::FinalConstruct()
{
    // The exception is turned into an HRESULT because it must not cross the COM boundary. On
    // failure m_cell stays null, which the destructor and Layout allow for.
    try {
        m_cell = NewPageCell(NewControlPage());
    } catch (const std::bad_alloc&) {
        return E_OUTOFMEMORY;
    }
    ShowCellCount(m_cell, 1);
    return S_OK;
}

// The window goes while every member is still there: its last messages
// (the editor's loss of focus among them) may reach the control.
void CDImage::FinalRelease()
{
    EndEditing();
    CancelGesture();
    FreeHint();
    if (m_hWnd && ::IsWindow(m_hWnd)) ::DestroyWindow(m_hWnd);
    m_hWnd = nullptr;
}

CDImage::~CDImage()
{
    // Harmless after FinalRelease, since CancelGesture leaves both pointers null.
    CancelGesture();
    if (m_cell) {
        // The count is taken back before the cell may be deleted, as deletion removes its entry. A
        // cell the control does not own outlives it and merely loses one viewer.
        ShowCellCount(m_cell, -1);
        if (m_ownsPage) DeletePageCell(m_cell);
    }
    FreeBackBuffer();
    for (HMENU& m : m_menus)
        if (m) DestroyMenu(m);
    FreeCopyBuffer();
    m_undo.Destroy();
    for (CDToolbarSet& t : m_toolbars) t.Free();
    VariantClear(&m_attr.record.effectParameter);
}

void CDImage::FreeBackBuffer()
{
    if (m_backDC) {
        // A bitmap cannot be deleted while it is selected into a device context, so the original
        // one is put back first. The members are cleared at the end, which makes repeated calls
        // harmless.
        if (m_backOld) SelectObject(m_backDC, m_backOld);
        DeleteDC(m_backDC);
    }
    if (m_backBitmap) DeleteObject(m_backBitmap);
    m_backDC = nullptr;
    m_backBitmap = nullptr;
    m_backOld = nullptr;
}

HMENU CDImage::Menu(UINT id) const
{
    for (int i = 0; i < 7; ++i)
        if (kMenuIds[i] == id) return m_menus[i];
    return nullptr;
}

// Application numbers 1 and 4 share the first set. Other numbers outside 1 to 4 have no toolbar
// and give null, so callers have to check.
const CDToolbarSet* CDImage::CurrentToolbar() const
{
    switch (m_appNumber) {
    case 1: case 4: return &m_toolbars[0];
    case 2: return &m_toolbars[1];
    case 3: return &m_toolbars[2];
    default: return nullptr;
    }
}

LRESULT CDImage::OnCreate(UINT, WPARAM, LPARAM, BOOL& handled)
{
    ModifyStyle(0, WS_HSCROLL | WS_VSCROLL);
    // The window can be created more than once in the life of the control, so an earlier buffer is
    // released first.
    FreeBackBuffer();
    HDC screen = ::GetDC(nullptr);
    RECT desk;
    ::GetWindowRect(GetDesktopWindow(), &desk);
    // The buffer is as large as the desktop window, so resizing the control needs no new bitmap.
    // If the bitmap or its context cannot be made, neither is kept and m_backDC is null.
    m_backBitmap = CreateCompatibleBitmap(screen, desk.right - desk.left, desk.bottom - desk.top);
    if (m_backBitmap) {
        m_backDC = CreateCompatibleDC(screen);
        if (m_backDC) m_backOld = SelectObject(m_backDC, m_backBitmap);
        else FreeBackBuffer();
    }
    ::ReleaseDC(nullptr, screen);
    HINSTANCE res = ResourceInstance();
    LoadToolbarSet(res, 131, 130, 137, m_toolbars[0]);
    LoadToolbarSet(res, 132, 134, 136, m_toolbars[1]);
    LoadToolbarSet(res, 133, 135, 138, m_toolbars[2]);
    DragAcceptFiles(m_hWnd, TRUE);
    // Lets the default handling of the creation message go on as well.
    handled = FALSE;
    return 0;
}

// Refreshing, undo and notifications --------------------------------------------------------

void CDImage::Refresh(BOOL erase)
{
    // The erasing form leaves everything to ATL. The other form invalidates without erasing the
    // background, which avoids flicker because OnDraw paints the margins around the page itself.
    if (erase) {
        FireViewChange();
        return;
    }
    // An active control invalidates its own window or, without one, asks its site. An inactive one
    // can merely tell the container that its content changed, so that the container draws it
    // again.
    if (m_bInPlaceActive) {
        if (m_hWnd) {
            ::InvalidateRect(m_hWnd, nullptr, FALSE);
            ::PostMessage(GetParent(), WM_PAINT, 0, 0);
        } else if (m_spInPlaceSite) {
            m_spInPlaceSite->InvalidateRect(nullptr, FALSE);
        }
    } else {
        SendOnViewChange(DVASPECT_CONTENT, -1);
    }
}

// Call before changing the page. An open text edit is committed first, so that the step is taken
// from a page holding the finished text.
void CDImage::PushStep()
{
    EndEditing();
    Notify(4, 0, 0);
    if (!m_undoOff) m_undo.PushLimited(*m_cell);
}

// Used before work whose outcome is not known yet, such as a drag or an alignment. If nothing
// comes of it the caller takes the step back with DropStep.
void CDImage::PushProvisional()
{
    EndEditing();
    Notify(4, 0, 0);
    if (!m_undoOff) m_undo.Push(*m_cell);
}

// Must be paired with a push made while undo was on. Without one it would remove an earlier step
// that belongs to a real change, which is why gestures remember their push in m_trackerPushed.
void CDImage::DropStep()
{
    if (!m_undoOff) m_undo.DropNewest();
}

// A message window set for the control comes before the parent. The control's own window is passed
// over as a target, since it would then post to itself.
HWND CDImage::NotifyTarget() const
{
    if (m_messageWnd && m_messageWnd != m_hWnd) return m_messageWnd;
    return m_hWnd ? ::GetParent(m_hWnd) : nullptr;
}

// The code goes into the high word of wParam and the sub-code into the low word: code 7 with
// sub-code 2 arrives as 0x00070002. The message is posted, so the receiver handles it later and
// lParam must not point to anything temporary.
void CDImage::Notify(WORD code, WORD subCode, LPARAM lParam)
{
    if (!m_hWnd || !::IsWindow(m_hWnd)) return;
    HWND target = NotifyTarget();
    if (target && ::IsWindow(target))
        ::PostMessage(target, WM_DIMAGE_NOTIFY, (WPARAM(code) << 16) | subCode, lParam);
}

LRESULT CDImage::OnNotifyForward(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    HWND target = NotifyTarget();
    // The comparison with m_hWnd keeps the control from posting the message back to itself without
    // end.
    if (target && target != m_hWnd && ::IsWindow(target))
        ::PostMessage(target, WM_DIMAGE_NOTIFY, wParam, lParam);
    return 0;
}

void CDImage::EndEditing()
{
    if (m_editor.Editing()) m_editor.Commit();
}

// Deletes the unfinished object once, even when the tracker and the pending tool are the same one.
// It does not touch the undo list: a caller that wants the pushed step gone must read
// m_trackerPushed first, because it is cleared here.
void CDImage::CancelGesture()
{
    CDObject* t = m_tracker;
    if (m_sticky && m_sticky != t) delete m_sticky;
    delete t;
    m_tracker = m_sticky = nullptr;
    m_trackerPushed = false;
    // Capture and the cursor's limits are given up just when this window holds the capture, so
    // another window's drag is not disturbed.
    if (m_hWnd && ::GetCapture() == m_hWnd) {
        ::ReleaseCapture();
        ::ClipCursor(nullptr);
    }
}

void CDImage::DoSelectTool(long tool)
{
    // A figure still being drawn with the old tool is given up.
    if (m_sticky && !m_tracker) {
        bool pushed = m_trackerPushed;
        CancelGesture();
        if (pushed) DropStep();
        Refresh(0);
    }
    m_tool = tool;
    // A command waiting for the end of a gesture belonged to the old tool's use and is forgotten.
    m_deferId = 0;
    m_deferW = 0;
    m_deferL = 0;
    Notify(7, 2, WORD(tool));
}

// Geometry -------------------------------------------------------------------------------------

void CDImage::Layout()
{
    // Derives the client area, the view, the visible part of the page and its place in the window
    // from zoom and scroll position. Mouse handling and drawing rely on these results. Page
    // coordinates run at 250 to a pixel at zoom 1: 800 pixels at zoom 2 show 800 * 250 / 2 =
    // 100000 units.
    CDPageObject* p = m_cell ? Page() : nullptr;
    if (!m_hWnd || !p) return;
    RECT& page = p->bounds;
    if (page.left || page.top) page = {0, 0, page.right, page.bottom};
    RECT c;
    GetClientRect(&c);
    // Without a usable client area, as in a minimised window, the previous layout stays in force.
    if (RectWidth(c) == 0 || RectHeight(c) == 0) return;
    double z = p->zoomFactor;
    LONG pw = RectWidth(page), ph = RectHeight(page);
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    // GetClientRect leaves out a scroll bar on display, and nMax is nonzero while there is one. If
    // the page would fit the width with that bar's room included, the room is added back and
    // horizontal scrolling returns to 0. The horizontal bar is treated the same way below.
    if (GetScrollInfo(m_hWnd, SB_VERT, &si) && si.nMax != 0 && z > 0 &&
        pw <= Quotient((RectWidth(c) + GetSystemMetrics(SM_CXVSCROLL)) * 250.0, z)) {
        c.right += GetSystemMetrics(SM_CXVSCROLL);
        p->scrollX = 0;
    }
    si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (GetScrollInfo(m_hWnd, SB_HORZ, &si) && si.nMax != 0 && z > 0 &&
        ph <= Quotient((RectHeight(c) + GetSystemMetrics(SM_CYHSCROLL)) * 250.0, z)) {
        c.bottom += GetSystemMetrics(SM_CYHSCROLL);
        p->scrollY = 0;
    }
    LONG cw = RectWidth(c), ch = RectHeight(c);
    if (p->zoomCommand == ID_ZOOM_FIT) {
        if (pw == 0 || ph == 0) return;
        // The smaller ratio wins so that both sides fit. A page of 200000 by 100000 in 800 by 600
        // pixels gives 1 across and 1.5 down, so the zoom is 1.
        p->zoomFactor = z = std::min(double(cw) * 250 / pw, double(ch) * 250 / ph);
    }
    m_client = c;
    // The view is what the window could show and may reach past the page. With a zoom of zero
    // Quotient gives the largest double, and the edge saturates at LONG_MAX.
    m_view = {p->scrollX, p->scrollY, Saturate(p->scrollX + Quotient(cw * 250.0, z) + 0.5),
              Saturate(p->scrollY + Quotient(ch * 250.0, z) + 0.5)};
    m_visible = Intersection(m_view, page);
    // Multiplying by 0.004 is the division by 250 back to pixels. The rectangle starts at 0,0 so
    // that its right and bottom are its size, which the centring below depends on.
    RECT pd = {0, 0, Saturate(RectWidth(m_visible) * z * 0.004 + 0.5),
               Saturate(RectHeight(m_visible) * z * 0.004 + 0.5)};
    OffsetRect(&pd, (cw - pd.right) / 2, (ch - pd.bottom) / 2);
    m_pageDevice = pd;
    UpdateScrollBars();
}

void CDImage::UpdateScrollBars()
{
    CDPageObject* p = Page();
    LONG ph = RectHeight(p->bounds), pw = RectWidth(p->bounds);
    SCROLLINFO v = {sizeof v, SIF_ALL, 0, int(ph), UINT(RectHeight(m_visible)), int(p->scrollY), 0};
    // When the whole side is visible the range becomes 0 to 0. Windows then hides the bar, and
    // Layout recognises the hidden bar by that zero.
    if (LONG(v.nPage) >= ph) v.nMax = 0;
    SetScrollInfo(m_hWnd, SB_VERT, &v, TRUE);
    SCROLLINFO h = {sizeof h, SIF_ALL, 0, int(pw), UINT(RectWidth(m_visible)), int(p->scrollX), 0};
    if (LONG(h.nPage) >= pw) h.nMax = 0;
    SetScrollInfo(m_hWnd, SB_HORZ, &h, TRUE);
}

// Lowers a scroll position to the page size less the visible size: with a page 1000 wide and 400
// of it visible, an x of 700 becomes 600. If the view covers the page, the position is 0. Negative
// positions are not raised, so callers pass 0 or more. The result tells whether anything was
// changed.
bool CDImage::ClampScroll(LONG x, LONG y, const RECT& view)
{
    CDPageObject* p = Page();
    LONG pw = RectWidth(p->bounds), ph = RectHeight(p->bounds);
    LONG maxX = std::max<LONG>(0, pw - RectWidth(m_visible));
    LONG maxY = std::max<LONG>(0, ph - RectHeight(m_visible));
    LONG nx = RectWidth(view) < pw ? std::min(x, maxX) : 0;
    LONG ny = RectHeight(view) < ph ? std::min(y, maxY) : 0;
    p->scrollX = nx;
    p->scrollY = ny;
    return nx != x || ny != y;
}

void CDImage::SetZoom(long id, double zoom)
{
    CDPageObject* p = Page();
    // The zoom keeps a point of interest in the middle: the reference mark if there is one, else
    // the single selected object, else the page. If that lies outside the current view, the centre
    // of what is visible now is used.
    RECT focus = p->bounds;
    if (CDObject* s = p->SingleSelected()) focus = s->bounds;
    if (p->referenceMark) focus = p->referenceMark->bounds;
    RECT c = Intersection(m_view, focus);
    if (IsRectEmpty(&c)) c = Intersection(m_view, p->bounds);
    // Taken from m_view before the zoom changes, as Layout overwrites the view below.
    POINT centre = {c.left + RectWidth(c) / 2, c.top + RectHeight(c) / 2};
    RECT client = m_client;
    if (m_hWnd) GetClientRect(&client);
    RECT view = {0, 0, 1, 1};
    // A zoom of almost zero would divide by zero, so the small placeholder view stays in use.
    if (std::fabs(zoom) >= 1e-6)
        view = {0, 0, Saturate(RectWidth(client) * 250 / zoom), Saturate(RectHeight(client) * 250 / zoom)};
    view = Intersection(view, p->bounds);
    p->zoomCommand = id;
    p->zoomFactor = zoom;
    // Places the centre in the middle of the new view: a centre at 50000 and a view 40000 wide
    // give a scroll position of 30000.
    p->scrollX = std::max<LONG>(0, centre.x - RectWidth(view) / 2);
    p->scrollY = std::max<LONG>(0, centre.y - RectHeight(view) / 2);
    Layout();
    ClampScroll(p->scrollX, p->scrollY, view);
}

// The reverse of the mapping made by Layout. With the page drawn from pixel 100, zoom 2 and the
// visible part starting at 5000, pixel 300 is 200 * 250 / 2 + 5000 = 30000. The casts to short
// keep coordinates negative when a captured mouse is left of or above the window.
POINT CDImage::PagePoint(LPARAM lParam) const
{
    double z = Page()->zoomFactor;
    if (std::fabs(z) < 1e-5) return {m_visible.left, m_visible.top};
    LONG x = short(LOWORD(lParam)), y = short(HIWORD(lParam));
    return {Saturate((x - m_pageDevice.left) * 250 / z + m_visible.left),
            Saturate((y - m_pageDevice.top) * 250 / z + m_visible.top)};
}

void CDImage::SetMapper()
{
    Page()->mapper.Set(m_visible, m_pageDevice);
}

// Prepares the state that the tools read and tells whether the pointer is on the drawn page, edges
// included. The state is filled in either way. It takes a window DC that the caller gives back
// with ReleaseMouseDC; one still held from before is released first.
bool CDImage::FillMouseState(WPARAM wParam, LPARAM lParam)
{
    SetMapper();
    ReleaseMouseDC();
    m_mouse.windowDC = ::GetDC(m_hWnd);
    m_mouse.backBufferDC = m_backDC;
    m_mouse.keys = DWORD(wParam);
    m_mouse.device = {short(LOWORD(lParam)), short(HIWORD(lParam))};
    m_mouse.page = PagePoint(lParam);
    // Cleared for each event, so that the flags read afterwards come from the tool's answer to
    // this event.
    m_mouse.result = 0;
    m_mouse.record = &m_attr;
    const RECT& d = m_pageDevice;
    return m_mouse.device.x >= d.left && m_mouse.device.x <= d.right && m_mouse.device.y >= d.top &&
           m_mouse.device.y <= d.bottom;
}

void CDImage::ReleaseMouseDC()
{
    if (m_mouse.windowDC) ::ReleaseDC(m_hWnd, m_mouse.windowDC);
    m_mouse.windowDC = nullptr;
}

// Mouse gestures ------------------------------------------------------------------------------

CDObject* CDImage::MakeTool(long tool) const
{
    auto vector = [](CDVectorObject* v, LONG filled) {
        v->attr.filled = filled;
        return v;
    };
    // R2_NOT inverts the pixels, so drawing the same outline twice removes it. DOF_AUXILIARY is
    // what later tells these marks from figures that go into the page.
    auto area = [](CDVectorObject* v) {
        v->attr.drawMode = R2_NOT;
        v->flags |= DOF_AUXILIARY;
        return v;
    };
    switch (tool) {
    case ID_TOOL_AREA: return area(new CDRectObject);
    case ID_TOOL_TEXT: return new CDTextObject(false);
    case ID_TOOL_TEXT_OPAQUE: return new CDTextObject(true);
    case ID_TOOL_ARROW: return new CDArrowObject;
    case ID_TOOL_RECT: case ID_TOOL_RECT_FILLED:
        return vector(new CDRectObject, tool == ID_TOOL_RECT_FILLED);
    case ID_TOOL_ELLIPSE: case ID_TOOL_ELLIPSE_FILLED:
        return vector(new CDEllipseObject, tool == ID_TOOL_ELLIPSE_FILLED);
    case ID_TOOL_ROUND: case ID_TOOL_ROUND_FILLED:
        return vector(new CDRoundRectObject, tool == ID_TOOL_ROUND_FILLED);
    case ID_TOOL_POLY: case ID_TOOL_POLY_FILLED: {
        CDPolyObject* poly = new CDPolyObject;
        poly->attr.filled = tool == ID_TOOL_POLY_FILLED;
        poly->leaveOpen = tool == ID_TOOL_POLY;   // a poly-line; the filled tool draws polygons
        return poly;
    }
    case ID_TOOL_BRUSH: return new CDEffectBrush;
    case ID_TOOL_PICK_LINE: case ID_TOOL_PICK_FILL: case ID_TOOL_PICK_TEXT:
        // The picker's kind is the distance from ID_TOOL_PICK_LINE plus one, starting at 1, so the
        // order of these command ids matters.
        return new CDColorPicker(int(tool - ID_TOOL_PICK_LINE + 1));
    case ID_TOOL_CROSS: return area(new CDCrossObject);
    case ID_TOOL_LASSO: return area(new CDPolyObject);
    // An unknown tool number behaves like selection. The caller owns the new object and still has
    // to give it its page.
    default: return new CDSelectTracker;
    }
}

static bool IsAreaTool(const CDObject* o) { return (o->flags & DOF_AUXILIARY) != 0; }
// Separates figures meant for the page from tools and area marks. This decides whether an undo
// step is pushed on button down and what becomes of the object in EndGesture.
static bool IsDrawing(const CDObject* o) { return !o->IsTool() && !IsAreaTool(o); }

LRESULT CDImage::OnLButtonDown(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (!m_tool || m_selectOff) return 0;
    // Read-only: the selection tool still selects; nothing else edits.
    if (m_readOnly && !m_sticky && m_tool != ID_TOOL_SELECT) return 0;
    bool inside = FillMouseState(wParam, lParam);
    CDPageObject* p = Page();
    if (!inside) {
        if (m_tool == ID_TOOL_SELECT && !m_sticky) {
            p->DeselectAll();
            Refresh(0);
        }
        ReleaseMouseDC();
        return 0;
    }
    // A figure with further clicks to come is continued. It keeps its page and the undo step
    // pushed at its first click, so the setup below is skipped.
    CDObject* t = m_sticky;
    if (!t) {
        try {
            t = MakeTool(m_tool);
        } catch (const std::bad_alloc&) {
            t = nullptr;
        }
        if (t) {
            // A new gesture removes the old area mark. A cross survives it, unless the new tool
            // makes an area or cross of its own.
            if ((p->referenceMark && p->referenceMark->GetType() != DOT_CROSS) || IsAreaTool(t)) {
                delete p->referenceMark;
                p->referenceMark = nullptr;
            }
            m_trackerPushed = false;
            // The step has to be taken before BeginTrack, since tracking may already change the
            // page. With undo off nothing was pushed, and the flag stays false so that no foreign
            // step is dropped later.
            if (m_tool == ID_TOOL_SELECT || IsDrawing(t)) {
                PushProvisional();
                m_trackerPushed = !m_undoOff;
            }
            if (t->IsTool() && m_tool == ID_TOOL_BRUSH) {
                PushStep();
                m_trackerPushed = !m_undoOff;
            }
            // Read again after the push, so that the tool is tied to the page the cell holds now
            // and not to a pointer fetched earlier.
            p = Page();
            t->page = p;
            if (t->GetType() == DOT_TRACKER) static_cast<CDSelectTracker*>(t)->target = p;
            if (t->GetType() == DOT_BRUSH) static_cast<CDEffectBrush*>(t)->target = p;
        }
    }
    if (!t) {
        ReleaseMouseDC();
        ::ReleaseCapture();
        ::ClipCursor(nullptr);
        return 0;
    }
    m_tracker = t;
    SetCapture();
    // The pointer is confined to the drawn page, in screen coordinates, so that a drag cannot
    // leave it.
    RECT clip = m_pageDevice;
    ClientToScreen(&clip);
    ::ClipCursor(&clip);
    bool ok = false;
    try {
        ok = t->BeginTrack(m_mouse);
    } catch (const _com_error&) {
        ok = false;
    }
    if (ok) {
        if (!(m_mouse.result & DMR_KEEPSELECTION)) p->DeselectAll();
        if (m_mouse.result & DMR_REDRAW) Refresh(0);
    } else {
        // The tracker and the pending tool may be one object: it goes once,
        // and the step pushed for it with it.
        bool pushed = m_trackerPushed;
        if (m_sticky == t) m_sticky = nullptr;
        m_tracker = nullptr;
        m_trackerPushed = false;
        delete t;
        ::ReleaseCapture();
        ::ClipCursor(nullptr);
        if (pushed) DropStep();
    }
    ReleaseMouseDC();
    return 0;
}

LRESULT CDImage::OnMouseMove(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    FillMouseState(wParam, lParam);
    // Dividing by 250 gives the position in pixels at zoom 1, independent of the current zoom.
    m_mouseLoc = {m_mouse.page.x / 250, m_mouse.page.y / 250};
    Notify(1, 0, 0);
    // A pending figure follows the pointer between clicks, when no button is down and there is no
    // tracker.
    CDObject* t = m_tracker ? m_tracker : m_sticky;
    if (t && !m_readOnly) {
        try {
            t->Track(m_mouse);
        } catch (const _com_error&) {
        }
        if (m_mouse.result & DMR_REDRAW) RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    }
    ReleaseMouseDC();
    return 0;
}

LRESULT CDImage::OnLButtonUp(UINT, WPARAM, LPARAM, BOOL&)
{
    Notify(6, 0, 0);
    if (!m_tracker) {
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        ::ClipCursor(nullptr);
        return 0;
    }
    // The current message supplies the key state and position for the final point of the gesture.
    const MSG* msg = GetCurrentMessage();
    FillMouseState(msg->wParam, msg->lParam);
    EndGesture(false);
    return 0;
}

LRESULT CDImage::OnLButtonDblClk(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (m_readOnly) return 0;
    if (m_sticky) {
        // EndGesture works on m_tracker, which is null between the clicks of a pending figure.
        m_tracker = m_sticky;
        FillMouseState(wParam, lParam);
        EndGesture(true);
        return 0;
    }
    CDPageObject* p = Page();
    CDObject* s = p->SingleSelected();
    if (s && s->IsText() && !p->AnySelectedWrappingField()) {
        SetMapper();
        m_editor.StartEdit(static_cast<CDTextObject*>(s), this);
    }
    return 0;
}

void CDImage::EndGesture(bool doubleClick)
{
    // The object under way ends in one of four places: kept in m_sticky for more clicks, inserted
    // into the page, made the page's reference mark, or deleted. The branches must hand it over
    // exactly once.
    CDObject* t = m_tracker;
    CDPageObject* p = Page();
    // Figures and areas ask for a redraw from the start; a tool has to request one itself.
    m_mouse.result = t->IsTool() ? 0u : DWORD(DMR_REDRAW);
    bool result;
    if (m_readOnly) {
        // Nothing unfinished may reach a read-only page.
        result = t->IsTool();
    } else {
        try {
            result = doubleClick ? t->DoubleClick(m_mouse) : t->EndTrack(m_mouse);
        } catch (const _com_error&) {
            result = false;
        }
    }
    // Read now because a finished picker is deleted below, before its colour is used.
    COLORREF picked = t->GetType() == DOT_PICKER ? static_cast<CDColorPicker*>(t)->picked : 0;
    if (m_mouse.result & DMR_PENDING) {
        // The capture, the cursor limits and the pushed step all stay, as the gesture is not over
        // yet.
        m_sticky = t;
    } else {
        bool pushed = m_trackerPushed;
        m_sticky = nullptr;
        m_trackerPushed = false;
        if (::GetCapture() == m_hWnd) ::ReleaseCapture();
        ::ClipCursor(nullptr);
        if (result && IsDrawing(t)) {
            // The page takes the figure over, so the tracker lets go of it first. The step pushed
            // on button down stays and makes the insertion undoable.
            m_tracker = nullptr;
            p->Insert(t, false, false);
            if ((m_mouse.result & DMR_EDITTEXT) && t->IsText()) {
                SetMapper();
                m_editor.StartEdit(static_cast<CDTextObject*>(t), this);
            }
            DoSelectTool(ID_TOOL_SELECT);
            t = nullptr;
        } else if (result && t->IsTool()) {
            Notify(7, 8, 0);
            Notify(5, 2938, 0);
            // A selection click that moved nothing leaves no undo step.
            if (pushed && !t->HasChanged()) DropStep();
            delete t;
            t = nullptr;
        } else if (result && IsAreaTool(t)) {
            p->DeselectAll();
            // The page holds one reference mark, so the old one is deleted before its pointer is
            // replaced.
            delete p->referenceMark;
            p->referenceMark = t;
            t->page = p;
            Notify(7, 5, 0);
            Refresh(0);
            t = nullptr;
        } else {
            // Nothing was made (a drag too short to count) or nothing moved.
            if (pushed && (!t->HasChanged() || IsDrawing(t))) DropStep();
            delete t;
            t = nullptr;
        }
        m_tracker = nullptr;
    }
    if (result && m_tool == ID_TOOL_PICK_FILL) {
        CDAttributeRecord& r = m_attr.record;
        r.effect = ILE_PAINT;
        // The old parameter may own a string or an object, which has to be released before the
        // type is overwritten. The picked colour then becomes the paint of the brush, and that
        // tool is selected.
        VariantClear(&r.effectParameter);
        r.effectParameter.vt = VT_I4;
        r.effectParameter.lVal = LONG(picked);
        DoSelectTool(ID_TOOL_BRUSH);
    }
    // The waiting message is posted once, after success. DoSelectTool clears it, so it does not
    // survive a gesture that switched tools above.
    if (result && m_deferId) {
        UINT id = m_deferId;
        WPARAM w = m_deferW;
        LPARAM l = m_deferL;
        m_deferId = 0;
        m_deferW = 0;
        m_deferL = 0;
        PostMessage(id, w, l);
    }
    if (m_mouse.result & DMR_REDRAW) {
        RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
        // The repaint has wiped the feedback of the unfinished figure, so it is drawn again on
        // top.
        if (m_sticky && m_mouse.windowDC) m_sticky->DrawFeedback(m_mouse.windowDC, m_mouse.feedback);
    }
    m_tracker = nullptr;
    ReleaseMouseDC();
}

LRESULT CDImage::OnTool(UINT msg, WPARAM wParam, LPARAM lParam, BOOL&)
{
    // The message number is the tool number. An lParam of 1 asks for the tool's properties instead
    // of selecting it: sheet page 0 for text, 2 for the brush, 1 for the rest.
    if (wParam != 0) return 0;
    if (lParam == 1) {
        int page = (msg == ID_TOOL_TEXT || msg == ID_TOOL_TEXT_OPAQUE) ? 0 : msg == ID_TOOL_BRUSH ? 2 : 1;
        ShowPropertySheet(page);
        return 0;
    }
    DoSelectTool(long(msg));
    CDPageObject* p = Page();
    // Choosing the brush leaves an area mark in place; other tools remove it. A cross stays in
    // both cases.
    if (p->referenceMark && p->referenceMark->GetType() != DOT_CROSS && msg != ID_TOOL_BRUSH) {
        delete p->referenceMark;
        p->referenceMark = nullptr;
        Refresh(0);
    }
    return 0;
}

LRESULT CDImage::OnSetCursor(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    if (LOWORD(lParam) != HTCLIENT || m_readOnly || HWND(wParam) != m_hWnd) {
        handled = FALSE;
        return 0;
    }
    POINT pt;
    ::GetCursorPos(&pt);
    ScreenToClient(&pt);
    // Packed like a mouse message so that PagePoint can unpack it; negative coordinates survive
    // the trip through its short casts.
    POINT pp = PagePoint(MAKELPARAM(pt.x, pt.y));
    SetMapper();
    LPCSTR shape = IDC_ARROW;
    int h = -1;
    if (Page()->HitHandle(pp.x, pp.y, h)) {
        // Handles h and 7 - h lie opposite each other and share a shape, as 0 and 7 do with the
        // same diagonal. The selection tool keeps this shape; other tools replace it below.
        static const LPCSTR kHandles[8] = {IDC_SIZENWSE, IDC_SIZENS, IDC_SIZENESW, IDC_SIZEWE,
                                           IDC_SIZEWE, IDC_SIZENESW, IDC_SIZENS, IDC_SIZENWSE};
        if (h >= 0 && h < 8) shape = kHandles[h];
    }
    HCURSOR cursor = nullptr;
    switch (m_tool) {
    case ID_TOOL_SELECT: break;
    case ID_TOOL_TEXT: case ID_TOOL_TEXT_OPAQUE: shape = IDC_IBEAM; break;
    case ID_TOOL_PICK_LINE: case ID_TOOL_PICK_FILL: case ID_TOOL_PICK_TEXT:
        cursor = LoadCursorA(ResourceInstance(), MAKEINTRESOURCEA(IDC_PICKER));
        break;
    default: shape = IDC_CROSS; break;
    }
    if (!cursor && shape == IDC_ARROW) {
        // For a plain arrow Windows is left to set the default cursor.
        handled = FALSE;
        return 0;
    }
    ::SetCursor(cursor ? cursor : LoadCursorA(nullptr, shape));
    return TRUE;
}

// Context menu and menu check marks -------------------------------------------------------------

LRESULT CDImage::OnRButtonUp(UINT, WPARAM wParam, LPARAM lParam, BOOL&)
{
    if (m_readOnly) return 0;
    HMENU menu = Menu((m_appNumber == 3 || m_appNumber == 4) ? IDM_CONTEXT_APP34 : IDM_CONTEXT);
    HMENU popup = menu ? GetSubMenu(menu, 0) : nullptr;
    SetMapper();
    POINT pp = PagePoint(lParam);
    // The selection is settled and painted before the menu opens, so that the chosen command acts
    // on what was under the pointer.
    Page()->SelectAt(pp.x, pp.y, DWORD(wParam), 0);
    RedrawWindow(nullptr, nullptr, RDW_INVALIDATE | RDW_UPDATENOW);
    if (!popup) return 0;
    POINT pt = {short(LOWORD(lParam)), short(HIWORD(lParam))};
    ClientToScreen(&pt);
    int cmd = TrackPopupMenu(popup, TPM_RETURNCMD | TPM_LEFTALIGN | TPM_RIGHTBUTTON, pt.x, pt.y, 0, m_hWnd,
                             nullptr);
    // TPM_RETURNCMD gives the command back as a number, with 0 for a dismissed menu. The commands
    // are window messages here, so the number is posted as one.
    if (cmd >= 1) PostMessage(UINT(cmd), 0, 0);
    return 0;
}

LRESULT CDImage::OnInitMenuPopup(UINT, WPARAM wParam, LPARAM lParam, BOOL& handled)
{
    // A nonzero high word marks the window's system menu, which is left to the default handling.
    if (HIWORD(lParam)) {
        handled = FALSE;
        return 0;
    }
    HMENU menu = HMENU(wParam);
    long preset = Page()->zoomCommand;
    for (UINT id = ID_ZOOM_1_32; id <= ID_ZOOM_FIT; ++id) {
        // These numbers inside the range are not zoom levels. A custom zoom has the command -1 and
        // so leaves the presets unchecked.
        if (id == ID_ZOOM_IN || id == ID_ZOOM_OUT || id == ID_ZOOM_FIT - 1) continue;
        CheckMenuItem(menu, id, MF_BYCOMMAND | (long(id) == preset ? MF_CHECKED : MF_UNCHECKED));
    }
    return 0;
}

// Zoom and scrolling -----------------------------------------------------------------------------

LRESULT CDImage::OnZoomPreset(UINT msg, WPARAM, LPARAM, BOOL&)
{
    CDPageObject* p = Page();
    if (msg == ID_ZOOM_FIT) {
        RECT c = m_client;
        if (m_hWnd) GetClientRect(&c);
        LONG pw = RectWidth(p->bounds), ph = RectHeight(p->bounds);
        // A page without width or height keeps its zoom.
        if (pw && ph) p->zoomFactor = std::min(double(RectWidth(c)) * 250 / pw, double(RectHeight(c)) * 250 / ph);
        p->zoomCommand = ID_ZOOM_FIT;
        p->scrollX = p->scrollY = 0;
    } else {
        SetZoom(long(msg), ZoomOfPreset(long(msg)));
    }
    Refresh(1);
    Layout();
    Notify(3, 0, 0);
    return 0;
}

// One step in (+1) or out (-1): the next preset, or a custom zoom doubled
// below 16 or halved above 1/16. Nothing at all past the last preset.
void CDImage::ZoomStep(int direction)
{
    CDPageObject* p = Page();
    long id = p->zoomCommand;
    long end = direction > 0 ? ID_ZOOM_32 : ID_ZOOM_1_32;
    if (id == end) return;
    if (id >= ID_ZOOM_1_32 && id <= ID_ZOOM_32) {
        SetZoom(id + direction, ZoomOfPreset(id + direction));
    } else {
        // Fit mode comes this way too and continues from the fitted factor: 0.3 becomes 0.6 and
        // turns into a custom zoom. A factor of 10 goes to 20, after which zooming in no longer
        // raises it.
        double z = p->zoomFactor;
        if (direction > 0 && z < 16) z *= 2;
        if (direction < 0 && z > 1.0 / 16) z /= 2;
        SetZoom(-1, z);
    }
    Refresh(0);
    Notify(3, 0, 0);
}

LRESULT CDImage::OnZoomIn(UINT, WPARAM, LPARAM, BOOL&)
{
    ZoomStep(1);
    return 0;
}

LRESULT CDImage::OnZoomOut(UINT, WPARAM, LPARAM, BOOL&)
{
    ZoomStep(-1);
    return 0;
}

LRESULT CDImage::OnScroll(UINT msg, WPARAM wParam, LPARAM, BOOL&)
{
    int bar = msg == WM_VSCROLL ? SB_VERT : SB_HORZ;
    SCROLLINFO si = {};
    si.cbSize = sizeof si;
    si.fMask = SIF_ALL;
    if (!GetScrollInfo(m_hWnd, bar, &si)) return 0;
    // A line is a hundredth of the range but at least 1, so short pages still move. A range of
    // 100000 gives lines of 1000 and pages of 10000.
    int line = std::max(1, int((si.nMax - si.nMin) * 0.01));
    int pos = si.nPos;
    switch (LOWORD(wParam)) {
    case SB_LINEUP: pos -= line; break;
    case SB_LINEDOWN: pos += line; break;
    case SB_PAGEUP: pos -= 10 * line; break;
    case SB_PAGEDOWN: pos += 10 * line; break;
    // Read from the scroll information because the message itself carries 16 bits, too few for
    // positions in page units.
    case SB_THUMBPOSITION: case SB_THUMBTRACK: pos = si.nTrackPos; break;
    case SB_TOP: pos = si.nMin; break;
    case SB_BOTTOM: pos = si.nMax; break;
    default: return 0;
    }
    if (LOWORD(wParam) != SB_TOP) pos = std::max(pos, si.nMin);
    // The last position leaves the thumb at the end of the range: a maximum of 1000 with 400
    // visible gives 601.
    pos = std::min(pos, si.nMax - (int(si.nPage) - 1));
    si.fMask = SIF_POS;
    si.nPos = pos;
    SetScrollInfo(m_hWnd, bar, &si, TRUE);
    if (bar == SB_VERT) Page()->scrollY = pos;
    else Page()->scrollX = pos;
    Refresh(0);
    return 0;
}

LRESULT CDImage::OnSize(UINT, WPARAM, LPARAM, BOOL&)
{
    // No layout is needed here, since OnDraw computes it before painting.
    Refresh(0);
    return 0;
}

// Page commands -----------------------------------------------------------------------------------

LRESULT CDImage::OnPenWidth(UINT msg, WPARAM, LPARAM, BOOL&)
{
    static const LONG kWidths[6] = {0, 250, 500, 1000, 2000, 4000};
    CDPageObject* p = Page();
    CDAttributeRecord r;
    CollectFromSelection(p, true, m_attr, r);
    // Messages beyond the fixed widths keep the width collected from the selection.
    if (msg <= ID_PEN_16) r.penWidth = kWidths[msg - ID_PEN_0];
    // Arrow heads grow with the line but not below a width of 250: a pen of 1000 gives a length of
    // 4000 and a width of 3000, a pen of 0 gives 1000 and 750. A head of length 0 is left alone,
    // so no arrow appears where there was none.
    LONG basis = r.penWidth > 250 ? r.penWidth : 250;
    for (CDArrowHead* h : {&r.startHead, &r.endHead}) {
        if (h->length > 0) {
            h->length = 4 * basis;
            h->width = 3 * basis;
        }
    }
    // The masks limit the change to the pen width and the two heads; other attributes in the
    // collected record are not meant to be applied.
    r.maskA = AM_PENWIDTH | AM_STARTHEAD | AM_ENDHEAD;
    r.maskB = 0;
    PushProvisional();
    if (!ApplyToSelection(Page(), true, m_attr, r)) DropStep();
    RefreshImage(0);
    return 0;
}

LRESULT CDImage::OnFlattenPage(UINT, WPARAM, LPARAM, BOOL&)
{
    PushStep();
    HDC dc = ::GetDC(m_hWnd);
    int changed = 0;
    try {
        Page()->FlattenPage(dc, true, 0, 0, changed);
    } catch (const _com_error&) {
    }
    ::ReleaseDC(m_hWnd, dc);
    // If flattening reports no change, the step pushed above would undo nothing, so it is
    // withdrawn.
    if (!changed) DropStep();
    Refresh(0);
    return 0;
}

LRESULT CDImage::OnFlattenSelection(UINT, WPARAM, LPARAM, BOOL&)
{
    EndEditing();
    HDC dc = ::GetDC(m_hWnd);
    try {
        Page()->FlattenObjects(dc, true, 0, 0);
    } catch (const _com_error&) {
    }
    ::ReleaseDC(m_hWnd, dc);
    Refresh(0);
    return 0;
}

LRESULT CDImage::OnCrop(UINT, WPARAM, LPARAM, BOOL&)
{
    CDPageObject* p = Page();
    // Cropping needs an area. A cross is also kept as the reference mark but encloses nothing to
    // crop to.
    if (!p->referenceMark || p->referenceMark->GetType() == DOT_CROSS) {
        MessageBoxFor(m_hWnd, ResourceInstance(), IDS_NOAREA, 0);
        return 0;
    }
    PushStep();
    // Fetched again after the push, as in OnLButtonDown.
    p = Page();
    RECT area = p->referenceMark->bounds;
    try {
        p->CropTo(area);
    } catch (const _com_error&) {
    }
    delete p->referenceMark;
    p->referenceMark = nullptr;
    Refresh(0);
    Notify(7, 1, ID_CROP);
    return 0;
}

LRESULT CDImage::OnArrange(UINT msg, WPARAM, LPARAM, BOOL&)
{
    PushProvisional();
    CDPageObject* p = Page();
    bool changed;
    // The comparison relies on the alignment commands being numbered up to ID_ALIGN_BOTTOM and
    // below the centring and distribution commands.
    if (msg <= ID_ALIGN_BOTTOM) changed = p->Align(int(msg));
    else if (msg == ID_CENTRE_H || msg == ID_CENTRE_V) changed = p->CentreOnPage(int(msg));
    else changed = p->Distribute(int(msg));
    if (!changed) DropStep();
    Refresh(0);
    return 0;
}

LRESULT CDImage::OnZOrder(UINT msg, WPARAM wParam, LPARAM, BOOL&)
{
    if (wParam != 0) return 0;
    CDPageObject* p = Page();
    switch (msg) {
    case ID_BRING_TO_FRONT: p->BringToFront(); break;
    case ID_BRING_FORWARD: p->BringForward(); break;
    case ID_SEND_BACKWARD: p->SendBackward(); break;
    default: p->SendToBack(); break;
    }
    Refresh(0);
    return 0;
}

LRESULT CDImage::OnRotate(UINT msg, WPARAM, LPARAM, BOOL&)
{
    if (msg == ID_ROTATE_LEFT) Transform(ID_ROTATE, 0, -90, 1);
    else if (msg == ID_ROTATE_RIGHT) Transform(ID_ROTATE, 0, 90, 1);
    else Transform(ID_ROTATE, 1, 0, 1);
    return 0;
}

LRESULT CDImage::OnProperties(UINT, WPARAM wParam, LPARAM, BOOL&)
{
    // wParam is the sheet page plus one, so 3 opens page 2. Zero leaves the choice to the
    // selection: page 1 if its first object is a vector figure, otherwise page 0.
    ShowPropertySheet(wParam ? int(wParam) - 1 : (Page()->FirstSelectedIsVector() ? 1 : 0));
    return 0;
}

LRESULT CDImage::OnResize(UINT, WPARAM, LPARAM, BOOL&)
{
    ShowResizeDialog();
    return 0;
}

LRESULT CDImage::OnEditorMaxText(WORD, WORD, HWND, BOOL&)
{
    const MSG* msg = GetCurrentMessage();
    if (m_editor.m_hWnd)
        m_editor.SendMessage(kEditorMaxText, (WPARAM(kEditorMaxText) << 16) | kEditorId, msg->lParam);
    return 0;
}

// Drawing ------------------------------------------------------------------------------------------

HRESULT CDImage::OnDraw(ATL_DRAWINFO& di)
{
    if (m_printing) return S_OK;
    HDC dc = di.hdcDraw;
    // Done for each drawing, because scrolling and resizing merely invalidate the window. The
    // rectangles used below come from here.
    Layout();
    CDPageObject* p = m_cell ? Page() : nullptr;
    // Without a page of some size Layout may have stopped early, so the frame uses the container's
    // rectangle and not the layout's.
    if (!p || RectWidth(p->bounds) == 0 || RectHeight(p->bounds) == 0) {
        const RECTL& b = *di.prcBounds;
        Rectangle(dc, b.left, b.top, b.right, b.bottom);
        return S_OK;
    }
    const RECT& c = m_client;
    const RECT& d = m_pageDevice;
    COLORREF face = GetSysColor(COLOR_3DFACE);
    HBRUSH brush = CreateSolidBrush(face);
    HPEN pen = CreatePen(PS_SOLID, 1, face);
    HGDIOBJ ob = SelectObject(dc, brush), op = SelectObject(dc, pen);
    // Four bands around the page are filled instead of the whole area, so the page itself is not
    // painted over first and does not flicker. The pen has the same colour as the brush, which
    // leaves no outline.
    Rectangle(dc, c.left, c.top, c.right, d.top);
    Rectangle(dc, c.left, d.bottom, c.right, c.bottom);
    Rectangle(dc, c.left, c.top, d.left, c.bottom);
    Rectangle(dc, d.right, c.top, c.right, c.bottom);
    // The old objects are selected back before the pen and brush are deleted, since GDI objects
    // must not be deleted while in use.
    SelectObject(dc, op);
    SelectObject(dc, ob);
    DeleteObject(pen);
    DeleteObject(brush);
    // A COM error while drawing is caught here so that it does not escape into the container; the
    // frame and selection are still drawn.
    try {
        p->DrawPage(dc, d, m_visible, m_backDC);
    } catch (const _com_error&) {
    }
    // The hollow brush lets the border be drawn over the page without covering it.
    HGDIOBJ nb = SelectObject(dc, GetStockObject(NULL_BRUSH));
    Rectangle(dc, d.left, d.top, d.right, d.bottom);
    SelectObject(dc, nb);
    // The selection frame and the mark come last so that they lie on top of the page, and
    // m_drawSelectOff hides both.
    if (!m_drawSelectOff) {
        p->DrawFrame(dc, d, m_visible);
        if (p->referenceMark) {
            p->referenceMark->page = p;
            p->referenceMark->Draw(dc, d, m_visible);
        }
    }
    if (m_hWnd) ::PostMessage(GetParent(), WM_PAINT, 0, 0);
    return S_OK;
}
