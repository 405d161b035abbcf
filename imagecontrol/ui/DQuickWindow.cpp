/*
 * Ties a window to a C++ object. Creation passes the object's address to the window, the shared
 * procedure keeps it in the window's user data, and messages go to the object's virtual handler,
 * then to DefWindowProcA if left unhandled. Window and object point at each other, and whichever
 * goes first has to clear the link. The hint window builds on this: it copies its text, creates
 * the window, sizes it to the text and then shows it.
 */
#include "DQuickWindow.h"
#include "DLanguage.h"

#include <algorithm>
#include <cstring>

CDQuickWindow::CDQuickWindow()
{
    wc.cbSize = sizeof wc;
    wc.style = CS_DBLCLKS;
    wc.lpfnWndProc = &SharedProc;
    wc.hCursor = LoadCursorA(nullptr, MAKEINTRESOURCEA(32512));   // IDC_ARROW
    wc.hbrBackground = static_cast<HBRUSH>(GetStockObject(WHITE_BRUSH));
}

CDQuickWindow::~CDQuickWindow()
{
    if (hwnd && IsWindow(hwnd)) {
        // Derived parts of the object are already gone here, so the link is cut first and the
        // messages sent by DestroyWindow go straight to DefWindowProcA.
        SetWindowLongPtrA(hwnd, GWLP_USERDATA, 0);
        DestroyWindow(hwnd);
    }
    hwnd = nullptr;
}

LRESULT CDQuickWindow::ProcessMessage(HWND, UINT, WPARAM, LPARAM, bool& handled)
{
    handled = false;
    return 0;
}

HWND CDQuickWindow::Create(DWORD ex, const char* caption, DWORD st, HWND parent, HINSTANCE instance)
{
    exStyle = ex;
    style = st;
    wc.hInstance = instance ? instance : ControlModule();
    wc.lpszClassName = className;
    // A class left behind by an earlier load of this module would send the
    // window to a procedure that is no longer there: it is registered anew.
    WNDCLASSEXA existing = {};
    existing.cbSize = sizeof existing;
    if (GetClassInfoExA(wc.hInstance, className, &existing) && existing.lpfnWndProc != wc.lpfnWndProc)
        UnregisterClassA(className, wc.hInstance);
    // One registration serves all objects with this class name and instance, so changes to wc in a
    // later object have no effect while the class exists.
    if (!GetClassInfoExA(wc.hInstance, className, &existing) && !RegisterClassExA(&wc))
        return nullptr;
    hwnd = CreateWindowExA(exStyle, className, caption, style, CW_USEDEFAULT, CW_USEDEFAULT,
                           CW_USEDEFAULT, CW_USEDEFAULT, parent, nullptr, wc.hInstance, this);
    return hwnd;
}

LRESULT CALLBACK CDQuickWindow::SharedProc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NCCREATE) {
        const CREATESTRUCTA* cs = reinterpret_cast<const CREATESTRUCTA*>(l);
        SetWindowLongPtrA(h, GWLP_USERDATA, reinterpret_cast<LONG_PTR>(cs->lpCreateParams));
        // CreateWindowExA sends messages before it returns; setting hwnd now lets handlers use it
        // during creation.
        if (CDQuickWindow* self = static_cast<CDQuickWindow*>(cs->lpCreateParams)) self->hwnd = h;
    }
    // Messages before WM_NCCREATE (WM_GETMINMAXINFO) and after the object
    // let go of the window find no object.
    CDQuickWindow* self = reinterpret_cast<CDQuickWindow*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self) {
        bool handled = false;
        LRESULT r = self->ProcessMessage(h, msg, w, l, handled);
        if (handled) return r;
    }
    if (msg == WM_NCDESTROY && self) {
        // The window may be destroyed from outside, for instance with its parent. Forgetting it
        // here keeps the destructor from acting on a dead handle.
        SetWindowLongPtrA(h, GWLP_USERDATA, 0);
        self->hwnd = nullptr;
    }
    return DefWindowProcA(h, msg, w, l);
}

CDExampleChildWindow::CDExampleChildWindow()
{
    className = "CDExampleChildWindow";
    style = WS_CAPTION;
}

HWND CDExampleChildWindow::Create(const char* caption, const char* t, HWND parent, int show)
{
    std::strncpy(text, t ? t : "", sizeof text - 1);
    text[sizeof text - 1] = 0;
    if (!CDQuickWindow::Create(0, caption, WS_CAPTION, parent, nullptr)) return nullptr;
    SizeToText();
    ShowWindow(hwnd, show);
    return hwnd;
}

void CDExampleChildWindow::SizeToText()
{
    if (!hwnd) return;
    HDC dc = GetDC(hwnd);
    // Paint selects the same font; a different one here would make the measured height wrong.
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT r = {0, 0, textWidth, 0};
    DrawTextA(dc, text, -1, &r, DT_CALCRECT | DT_WORDBREAK | format);
    SelectObject(dc, old);
    ReleaseDC(hwnd, dc);
    // Adds margin and frame on both sides: with a frame of 3, 300 + 2 * (3 + 50) gives 406.
    int w = textWidth + 2 * (GetSystemMetrics(SM_CXDLGFRAME) + marginX);
    int h = GetSystemMetrics(SM_CYCAPTION) + (r.bottom - r.top) +
            2 * (GetSystemMetrics(SM_CYDLGFRAME) + marginY);
    SetWindowPos(hwnd, nullptr, 0, 0, w, h, SWP_NOMOVE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDExampleChildWindow::CentreOver(HWND window)
{
    if (!hwnd || !window) return;
    RECT over, own;
    GetWindowRect(window, &over);
    GetWindowRect(hwnd, &own);
    int ow = own.right - own.left, oh = own.bottom - own.top;
    // Never left of 0: a window 406 wide over one spanning 100 to 300 would start at 200 - 203 =
    // -3 and is put at 0.
    int x = std::max(0L, over.left + (over.right - over.left) / 2 - ow / 2);
    int y = std::max(0L, over.top + (over.bottom - over.top) / 2 - oh / 2);
    SetWindowPos(hwnd, nullptr, x, y, 0, 0, SWP_NOSIZE | SWP_NOZORDER | SWP_NOACTIVATE);
}

void CDExampleChildWindow::Paint(HDC dc)
{
    RECT r;
    GetClientRect(hwnd, &r);
    FillRect(dc, &r, GetSysColorBrush(COLOR_MENU));
    InflateRect(&r, -marginX, -marginY);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    int oldMode = SetBkMode(dc, TRANSPARENT);
    DrawTextA(dc, text, -1, &r, DT_CENTER | DT_WORDBREAK);
    SetBkMode(dc, oldMode);
    SelectObject(dc, old);
}

LRESULT CDExampleChildWindow::ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM,
                                             bool& handled)
{
    handled = false;
    if (message == WM_PAINT) {
        PAINTSTRUCT ps;
        HDC dc = BeginPaint(window, &ps);
        Paint(dc);
        EndPaint(window, &ps);
        handled = true;
    } else if (message == WM_PRINTCLIENT && wParam) {
        // The device context belongs to the sender, so it is drawn on without BeginPaint or
        // EndPaint.
        Paint(reinterpret_cast<HDC>(wParam));
        handled = true;
    }
    return 0;
}
