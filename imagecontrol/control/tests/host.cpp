/*
 * Hosts the control in an ATL container window and gives the tests input, screenshots and readable
 * results. A Host nests the control in a container in a frame; its input methods queue a message
 * and pump, so the effects are there when they return. Notifications reaching the container or the
 * recorder window land in one shared list, which Take empties. Gems builds a page as memory blocks
 * in the control's record layout, PageFromGems hands them over and Records reads them back.
 * ControlFixture joins these for a test, starting from a fixed zoom and an empty list.
 */
#include "host.h"

#include <gtest/gtest.h>

#include <cstring>
#include <stdexcept>

// ATL's headers refer to the module object by this very name, so it must stay global and keep it.
CComModule _Module;

namespace {

// One list for all windows, since a window procedure has no Host at hand. Each Host clears it when
// it starts and when it goes, so notices do not leak from one test into the next.
std::vector<Notice> g_notices;

const char* const kFrameClass = "ImageControlTestFrame";
const char* const kRecorderClass = "ImageControlTestRecorder";

void RegisterClasses()
{
    static bool done = false;
    if (done) return;
    done = true;
    WNDCLASSA wc = {};
    wc.lpfnWndProc = DefWindowProcA;
    wc.hInstance = GetModuleHandleA(nullptr);
    wc.lpszClassName = kFrameClass;
    wc.hbrBackground = HBRUSH(COLOR_WINDOW + 1);
    RegisterClassA(&wc);
}

// Runs during static initialisation, after _Module because that is defined earlier in the same
// file, so ATL has its instance handle before a test creates a window.
struct ModuleInit
{
    ModuleInit() { _Module.Init(nullptr, GetModuleHandleA(nullptr)); }
} g_moduleInit;

} // namespace

// The bitmap holds a pixel as 0x00RRGGBB while a COLORREF is 0x00BBGGRR, so red and blue change
// places: 0x00FF0000 comes out as RGB(255, 0, 0). Outside the picture the answer is CLR_INVALID.
COLORREF Picture::At(int x, int y) const
{
    if (x < 0 || y < 0 || x >= width || y >= height) return CLR_INVALID;
    DWORD p = pixels[size_t(y) * width + x];
    return RGB((p >> 16) & 0xFF, (p >> 8) & 0xFF, p & 0xFF);
}

// The right and bottom edges are exclusive. Parts of the rectangle outside the picture match no
// real colour and so do not count.
int Picture::Count(const RECT& r, COLORREF c) const
{
    int n = 0;
    for (int y = r.top; y < r.bottom; ++y)
        for (int x = r.left; x < r.right; ++x)
            if (At(x, y) == c) ++n;
    return n;
}

LRESULT CALLBACK Host::RecorderProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == 2929) {
        g_notices.push_back({HIWORD(wParam), LOWORD(wParam), lParam, w});
        return 0;
    }
    return DefWindowProcA(w, msg, wParam, lParam);
}

// Replaces the container window's procedure to catch the notifications the control sends its
// parent. Everything else goes on to the procedure saved in the window property, which the
// container needs to keep working.
LRESULT CALLBACK Host::ParentProc(HWND w, UINT msg, WPARAM wParam, LPARAM lParam)
{
    if (msg == 2929) {
        g_notices.push_back({HIWORD(wParam), LOWORD(wParam), lParam, w});
        return 0;
    }
    WNDPROC old = reinterpret_cast<WNDPROC>(GetPropA(w, "QuireTestProc"));
    return CallWindowProcA(old, w, msg, wParam, lParam);
}

Host::Host(int width, int height)
{
    RegisterClasses();
    // Registers the AtlAxWin class, so it has to come before the container window is created. A
    // step that fails ends the constructor with the interface pointers still null, and
    // ControlFixture turns that into an exception.
    if (!AtlAxWinInit()) return;
    WNDCLASSA rc = {};
    rc.lpfnWndProc = RecorderProc;
    rc.hInstance = GetModuleHandleA(nullptr);
    rc.lpszClassName = kRecorderClass;
    // Repeated for each Host; once the class exists the call merely fails, and its result is not
    // needed.
    RegisterClassA(&rc);
    frame = CreateWindowExA(0, kFrameClass, "Image control host", WS_OVERLAPPEDWINDOW | WS_CLIPCHILDREN, 0, 0,
                            width + 40, height + 60, nullptr, nullptr, GetModuleHandleA(nullptr), nullptr);
    recorder = CreateWindowExA(0, kRecorderClass, "", WS_POPUP, 0, 0, 1, 1, nullptr, nullptr,
                               GetModuleHandleA(nullptr), nullptr);
    ax = CreateWindowExA(0, "AtlAxWin", "", WS_CHILD | WS_VISIBLE, 0, 0, width, height, frame, nullptr,
                         GetModuleHandleA(nullptr), nullptr);
    if (!frame || !ax) return;
    ShowWindow(frame, SW_SHOW);
    CComPtr<IUnknown> container;
    if (FAILED(AtlAxCreateControl(L"DImage.DImage", ax, nullptr, &container))) return;
    CComPtr<IUnknown> unk;
    if (FAILED(AtlAxGetControl(ax, &unk)) || !unk) return;
    unk->QueryInterface(IID_IDImage, reinterpret_cast<void**>(&image));
    unk->QueryInterface(IID_IDispatch, reinterpret_cast<void**>(&dispatch));
    // The control's own window, not the container's, is the target of the posted messages and the
    // source of the screenshots.
    CComPtr<IOleWindow> window;
    if (SUCCEEDED(unk->QueryInterface(IID_IOleWindow, reinterpret_cast<void**>(&window))))
        window->GetWindow(&control);
    // Notifications for the parent are recorded there too.
    SetPropA(ax, "QuireTestProc", reinterpret_cast<HANDLE>(GetWindowLongPtrA(ax, GWLP_WNDPROC)));
    // The property above must be set before this line, since ParentProc looks it up for every
    // message it does not record.
    SetWindowLongPtrA(ax, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(ParentProc));
    // Lets the messages of the creation run out, then drops what they recorded, so that a test
    // starts with an empty list.
    Pump();
    g_notices.clear();
}

// The interface references go before the windows. The container is a child of the frame and is
// destroyed with it, whereas the recorder is a window of its own.
Host::~Host()
{
    image.Release();
    dispatch.Release();
    if (frame) DestroyWindow(frame);
    if (recorder) DestroyWindow(recorder);
    Pump();
    g_notices.clear();
}

// Handles what is queued and returns without waiting for more. The limit matters because Windows
// makes up a WM_PAINT again for as long as a window has an invalid area, which could keep this
// loop going for ever.
void Host::Pump()
{
    MSG msg;
    for (int guard = 0; guard < 100000 && PeekMessageA(&msg, nullptr, 0, 0, PM_REMOVE); ++guard) {
        TranslateMessage(&msg);
        DispatchMessageA(&msg);
    }
}

void Host::Post(UINT msg, WPARAM wParam, LPARAM lParam)
{
    PostMessageA(control, msg, wParam, lParam);
    Pump();
}

// The pointer goes where the message says: the messages the system makes
// up itself (a move after the capture changes) then agree with ours.
void Host::Mouse(UINT msg, int x, int y, WPARAM keys)
{
    POINT pt = {x, y};
    ClientToScreen(control, &pt);
    // A cursor confined to a rectangle could not reach the point, so the confinement is lifted
    // first.
    ClipCursor(nullptr);
    SetCursorPos(pt.x, pt.y);
    Post(msg, keys, MAKELPARAM(x, y));
}

void Host::Down(int x, int y, WPARAM keys) { Mouse(WM_LBUTTONDOWN, x, y, keys); }
void Host::Move(int x, int y, WPARAM keys) { Mouse(WM_MOUSEMOVE, x, y, keys); }
void Host::Up(int x, int y, WPARAM keys) { Mouse(WM_LBUTTONUP, x, y, keys); }

// The move to the midpoint gives the tool a step on the way before the end point: from (150, 100)
// to (200, 140) it passes (175, 120).
void Host::Drag(int x0, int y0, int x1, int y1)
{
    Down(x0, y0);
    Move((x0 + x1) / 2, (y0 + y1) / 2);
    Move(x1, y1);
    Up(x1, y1);
}

void Host::Click(int x, int y)
{
    Down(x, y);
    Up(x, y);
}

// Has the control paint into a bitmap of its client size by sending WM_PAINT with the device
// context in wParam, so the result does not depend on what covers the window on screen.
Picture Host::Capture()
{
    Picture p;
    RECT rc;
    GetClientRect(control, &rc);
    p.width = rc.right;
    p.height = rc.bottom;
    BITMAPINFO bi = {};
    bi.bmiHeader.biSize = sizeof bi.bmiHeader;
    bi.bmiHeader.biWidth = p.width;
    // The negative height makes the rows run from the top down, which is the order Picture::At
    // counts in.
    bi.bmiHeader.biHeight = -p.height;
    bi.bmiHeader.biPlanes = 1;
    bi.bmiHeader.biBitCount = 32;
    void* bits = nullptr;
    HDC screen = GetDC(nullptr);
    HDC mem = CreateCompatibleDC(screen);
    HBITMAP bmp = CreateDIBSection(mem, &bi, DIB_RGB_COLORS, &bits, nullptr, 0);
    HGDIOBJ old = SelectObject(mem, bmp);
    PatBlt(mem, 0, 0, p.width, p.height, BLACKNESS);
    SendMessageA(control, WM_PAINT, WPARAM(mem), 0);
    // GDI may still hold batched drawing; it has to be finished before the bits are read directly.
    GdiFlush();
    p.pixels.assign(static_cast<DWORD*>(bits), static_cast<DWORD*>(bits) + size_t(p.width) * p.height);
    // The bits belong to the bitmap, so they are copied before this point, and a bitmap cannot be
    // deleted while it is selected into a device context.
    SelectObject(mem, old);
    DeleteObject(bmp);
    DeleteDC(mem);
    ReleaseDC(nullptr, screen);
    Pump();
    return p;
}

// Pumps first, because notifications that were posted are recorded only once they are dispatched.
// The swap leaves the shared list empty, so a later call returns only what is new.
std::vector<Notice> Host::Take()
{
    Pump();
    std::vector<Notice> n;
    n.swap(g_notices);
    return n;
}

// Looks at what has been recorded so far, without pumping and without removing anything.
bool Host::Saw(WORD code, WORD sub) const
{
    for (const Notice& n : g_notices)
        if (n.code == code && n.sub == sub) return true;
    return false;
}

// Bitmaps -----------------------------------------------------------------------------------------

HGLOBAL MakeDIB(int width, int height, COLORREF colour, int dpi, bool pattern)
{
    // Rows of a DIB are padded to four bytes: a width of 10 gives 30 bytes, rounded up to 32.
    int stride = (width * 3 + 3) & ~3;
    HGLOBAL h = GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(BITMAPINFOHEADER) + size_t(stride) * height);
    BYTE* p = static_cast<BYTE*>(GlobalLock(h));
    BITMAPINFOHEADER* b = reinterpret_cast<BITMAPINFOHEADER*>(p);
    b->biSize = sizeof *b;
    b->biWidth = width;
    b->biHeight = height;
    b->biPlanes = 1;
    b->biBitCount = 24;
    b->biSizeImage = DWORD(stride * height);
    // Dots per inch become pixels per metre, rounded: 72 gives 2835. DIBResolution turns that back
    // into 72.009 and so into 72.
    b->biXPelsPerMeter = b->biYPelsPerMeter = LONG(dpi * 39.3700787 + 0.5);
    BYTE* rows = p + sizeof *b;
    for (int y = 0; y < height; ++y) {
        for (int x = 0; x < width; ++x) {
            COLORREF c = colour;
            // With the pattern only the top-left quarter has the colour and the rest is yellow, so
            // a flip or a rotation shows.
            if (pattern) c = x < width / 2 && y < height / 2 ? colour : RGB(255, 255, 0);
            // A positive height means the bottom row comes first, so y = 0 is written to the last
            // row. The bytes of a pixel go blue, green, red.
            BYTE* px = rows + size_t(height - 1 - y) * stride + x * 3;
            px[0] = GetBValue(c);
            px[1] = GetGValue(c);
            px[2] = GetRValue(c);
        }
    }
    GlobalUnlock(h);
    return h;
}

// A negative height only marks rows stored from the top down, hence the absolute value. A block
// that cannot be locked gives 0 by 0.
SIZE DIBSize(HGLOBAL dib)
{
    const BITMAPINFOHEADER* b = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    SIZE s = {b ? b->biWidth : 0, b ? std::abs(b->biHeight) : 0};
    GlobalUnlock(dib);
    return s;
}

LONG DIBResolution(HGLOBAL dib)
{
    const BITMAPINFOHEADER* b = static_cast<const BITMAPINFOHEADER*>(GlobalLock(dib));
    LONG dpi = b ? LONG(b->biXPelsPerMeter * 0.0254 + 0.5) : 0;
    GlobalUnlock(dib);
    return dpi;
}

// Reads only uncompressed 24-bit bitmaps and answers CLR_INVALID for others. The point must lie
// inside the bitmap, as it is not checked. With a height of 60 stored bottom-up, y = 30 is row 60
// - 1 - 30 = 29.
COLORREF DIBPixel(HGLOBAL dib, int x, int y)
{
    const BYTE* p = static_cast<const BYTE*>(GlobalLock(dib));
    const BITMAPINFOHEADER* b = reinterpret_cast<const BITMAPINFOHEADER*>(p);
    COLORREF c = CLR_INVALID;
    if (b && b->biBitCount == 24 && b->biCompression == BI_RGB) {
        int stride = (b->biWidth * 3 + 3) & ~3;
        int row = b->biHeight > 0 ? b->biHeight - 1 - y : y;
        const BYTE* px = p + b->biSize + size_t(row) * stride + x * 3;
        c = RGB(px[2], px[1], px[0]);
    }
    GlobalUnlock(dib);
    return c;
}

// Modal loops ---------------------------------------------------------------------------------------

namespace {
// A timer callback gets no pointer of ours, so the object is found through this variable; one
// InLoop can be active at a time.
InLoop* g_inLoop;
}

InLoop::InLoop(std::function<bool()> tick) : m_tick(std::move(tick))
{
    g_inLoop = this;
    // A timer without a window is dispatched by whichever message loop the thread is running, so
    // the tick is also called while a modal dialog keeps the test from going on.
    m_timer = SetTimer(nullptr, 0, 20, Tick);
}

InLoop::~InLoop()
{
    KillTimer(nullptr, m_timer);
    g_inLoop = nullptr;
}

void CALLBACK InLoop::Tick(HWND, UINT, UINT_PTR, DWORD)
{
    InLoop* p = g_inLoop;
    // Once the tick has returned true it is not called again, though the timer runs on until the
    // destructor.
    if (p && !p->m_done && p->m_tick()) p->m_done = true;
}

namespace {
struct WindowSearch
{
    const char* name;
    HWND found;
};

// Returning TRUE continues the enumeration and FALSE ends it at the first visible window of the
// class. Class names are compared without regard to case, as Windows does.
BOOL CALLBACK MatchWindow(HWND w, LPARAM l)
{
    WindowSearch* s = reinterpret_cast<WindowSearch*>(l);
    char cls[64];
    GetClassNameA(w, cls, sizeof cls);
    if (lstrcmpiA(cls, s->name) || !IsWindowVisible(w)) return TRUE;
    s->found = w;
    return FALSE;
}
} // namespace

HWND ThreadWindow(const char* className)
{
    WindowSearch search = {className, nullptr};
    EnumThreadWindows(GetCurrentThreadId(), MatchWindow, reinterpret_cast<LPARAM>(&search));
    return search.found;
}

// Keeps messages flowing for a stretch of time, for work driven by timers; the short sleep spares
// the processor.
void PumpFor(Host& h, DWORD ms)
{
    DWORD end = GetTickCount() + ms;
    while (GetTickCount() < end) {
        h.Pump();
        Sleep(5);
    }
}

// Records -------------------------------------------------------------------------------------------

Gems::~Gems()
{
    // Frees the blocks that were never handed over; after Take there are none.
    for (HGLOBAL h : m_blocks) GlobalFree(h);
}

LONG* Gems::Words(int i)
{
    return static_cast<LONG*>(GlobalLock(m_blocks[size_t(i)]));
}

int Gems::Add(DWORD size, int type, const RECT& bounds, int parent)
{
    // A fixed block never moves and has no lock count, so the pointer Words returns stays good
    // without an unlock. The zero fill covers the fields not set here.
    HGLOBAL h = GlobalAlloc(GMEM_FIXED | GMEM_ZEROINIT, size);
    LONG* w = static_cast<LONG*>(GlobalLock(h));
    // The id is the block's index, so the records must reach the control in the order they were
    // added, and a parent has to be added before its children.
    int id = int(m_blocks.size());
    w[0] = id;
    w[1] = type;
    w[2] = LONG(size);
    w[3] = bounds.left;
    w[4] = bounds.top;
    w[5] = bounds.right;
    w[6] = bounds.bottom;
    w[8] = 1;
    w[23] = parent;
    GlobalUnlock(h);
    m_blocks.push_back(h);
    return id;
}

int Gems::Page(LONG width, LONG height)
{
    int id = Add(128, 2, {0, 0, width, height}, -1);
    LONG* w = Words(id);
    w[29] = 1;
    w[31] = 0xFFFFFF;
    return id;
}

int Gems::Rect(const RECT& bounds, COLORREF line, COLORREF fill, bool filled, int parent, int type)
{
    // 136 bytes are 34 words, so word 33, the fill colour, is the last one.
    int id = Add(type == 5 ? 176 : 136, type, bounds, parent);
    LONG* w = Words(id);
    w[24] = 250;
    w[25] = PS_SOLID;
    w[26] = filled;
    w[27] = BS_SOLID;
    w[28] = HS_CROSS;
    w[30] = R2_COPYPEN;
    w[31] = LONG(SRCCOPY);
    w[32] = LONG(line);
    w[33] = LONG(fill);
    return id;
}

int Gems::Text(const RECT& bounds, const char* text, LONG field, int parent)
{
    size_t n = std::strlen(text);
    // The text starts at byte 265 and takes n + 1 bytes, which leaves three spare. For "Name" that
    // is 273 bytes, with the terminator at byte 269, so rounding down to 68 whole words (272
    // bytes), as Records does, still keeps it.
    int id = Add(DWORD(269 + n), 4, bounds, parent);
    LONG* w = Words(id);
    w[11] = field;
    w[24] = 12;
    // With a LOGFONTA starting at word 25, byte 28 is its face name and word 29 its weight.
    std::strcpy(reinterpret_cast<char*>(&w[25]) + 28, "Arial");
    w[29] = 400;
    w[41] = 0xFFFFFF;
    w[42] = 1;
    w[65] = LONG(n + 1);
    reinterpret_cast<BYTE*>(w)[264] = 1;
    std::memcpy(reinterpret_cast<char*>(w) + 265, text, n + 1);
    return id;
}

// Gives the blocks away as an array of handles stored as 32-bit numbers, which holds only where
// pointers have 32 bits. Clearing the list keeps the destructor from freeing them.
VARIANT Gems::Take()
{
    SAFEARRAY* sa = SafeArrayCreateVector(VT_I4, 0, ULONG(m_blocks.size()));
    for (LONG i = 0; i < LONG(m_blocks.size()); ++i) {
        LONG v = reinterpret_cast<LONG>(m_blocks[size_t(i)]);
        SafeArrayPutElement(sa, &i, &v);
    }
    m_blocks.clear();
    VARIANT v;
    VariantInit(&v);
    v.vt = VT_ARRAY | VT_I4;
    v.parray = sa;
    return v;
}

long PageFromGems(IDImage* image, Gems& gems)
{
    // Counted before Take, which empties the list.
    int n = int(gems.Count());
    VARIANT v = gems.Take();
    long page = 0;
    if (FAILED(image->ConvertToDisplayPage(&v, n, &page))) VariantClear(&v);
    return page;
}

long CurrentPage(IDImage* image)
{
    long page = 0;
    image->GetPage(&page);
    return page;
}

// Copies each record into a Record and frees its block, so the result needs no cleaning up. Page 0
// stands for the current page, and a failed conversion gives an empty list.
std::vector<Record> Records(IDImage* image, long page)
{
    std::vector<Record> out;
    long n = 0;
    VARIANT v;
    VariantInit(&v);
    if (FAILED(image->ConvertToFilePage(page ? page : CurrentPage(image), 0, 0, 0, &n, &v))) return out;
    for (LONG i = 0; i < n; ++i) {
        LONG handle = 0;
        SafeArrayGetElement(v.parray, &i, &handle);
        HGLOBAL h = reinterpret_cast<HGLOBAL>(handle);
        const LONG* w = static_cast<const LONG*>(GlobalLock(h));
        Record r;
        r.type = w[1];
        r.bounds = {w[3], w[4], w[5], w[6]};
        r.parent = w[23];
        r.words.assign(w, w + GlobalSize(h) / 4);
        // An image record holds a reference of its own.
        if (r.type == 3 && w[33]) reinterpret_cast<IUnknown*>(w[33])->Release();
        GlobalUnlock(h);
        GlobalFree(h);
        out.push_back(r);
    }
    // Frees the array alone; to the variant the handles are plain numbers, which is why the loop
    // frees the blocks itself.
    VariantClear(&v);
    return out;
}

ControlFixture::ControlFixture(LONG width, LONG height)
{
    // A constructor cannot use the ASSERT macros, so it throws, which Google Test reports as a
    // failure of the test.
    if (!h.Ok()) throw std::runtime_error("the control could not be created and hosted");
    im = h.image;
    im->SetPageSize(width, height);
    h.Command(40205);
    h.Take();
}

// The records in gems are used up by this call. A failed ASSERT returns from here only, not from
// the test.
void ControlFixture::Show(Gems& gems)
{
    long page = PageFromGems(im, gems);
    ASSERT_NE(0, page);
    ASSERT_EQ(S_OK, im->SetPage(page));
    // The zoom is set again for the new page so that pixel positions hold, and the capture makes
    // the control paint once before the setup's notifications are dropped.
    h.Command(40205);
    h.Capture();
    h.Take();
}

bool ControlFixture::Undoable()
{
    long time = 0, undo = 0;
    im->IsUndoAvailable(&time, &undo);
    return undo != 0;
}

long ControlFixture::Tool()
{
    long t = 0;
    im->GetTool(&t);
    return t;
}

long ControlFixture::Enabled(long id)
{
    long e = -1, c = 0, uc = 0, ue = 0;
    im->UpdateCmdUI(id, &e, &c, &uc, &ue);
    // The fourth output tells whether the enabled state was answered at all; without it the result
    // is -1, distinct from disabled (0) and enabled (1).
    return ue ? e : -1;
}

void ControlFixture::AddImage(int width, int height, COLORREF colour, int dpi, bool pattern)
{
    HGLOBAL dib = MakeDIB(width, height, colour, dpi, pattern);
    // The block stays ours and is freed below; EXPECT rather than ASSERT lets the function go on
    // to that line even after a failure.
    EXPECT_EQ(S_OK, im->InsertImage(reinterpret_cast<long>(dib), 0, 0));
    GlobalFree(dib);
    h.Pump();
}

std::string Narrow(BSTR s)
{
    if (!s) return std::string();
    // The count includes the terminator: "hello" gives 6 and a string of 5 characters. A failure
    // gives 0 and an empty string.
    int n = WideCharToMultiByte(CP_ACP, 0, s, -1, nullptr, 0, nullptr, nullptr);
    std::string out(size_t(n > 0 ? n - 1 : 0), '\0');
    if (n > 1) WideCharToMultiByte(CP_ACP, 0, s, -1, &out[0], n, nullptr, nullptr);
    return out;
}

// Every test runs in a single-threaded apartment with OLE (clipboard and
// drag and drop need it).
namespace {
class OleEnvironment : public ::testing::Environment
{
public:
    // Google Test calls this once before the first test, on the thread that runs the tests, which
    // is the thread that needs the apartment.
    void SetUp() override { OleInitialize(nullptr); }
    void TearDown() override { OleUninitialize(); }
};
::testing::Environment* const g_ole = ::testing::AddGlobalTestEnvironment(new OleEnvironment);
} // namespace
