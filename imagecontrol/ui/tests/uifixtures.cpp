#include "uifixtures.h"
#include "DLanguage.h"

#include <commctrl.h>

LanguageLibrary::LanguageLibrary()
{
    INITCOMMONCONTROLSEX icc = {sizeof icc, ICC_WIN95_CLASSES | ICC_STANDARD_CLASSES};
    InitCommonControlsEx(&icc);
    module = LoadLanguageResourceDll(kControlModuleName);
    SetResourceInstance(module);
}

LanguageLibrary::~LanguageLibrary()
{
    // Cleared before the library is freed, so the resource instance never refers to an unloaded
    // module.
    SetResourceInstance(nullptr);
    if (module) FreeLanguageResourceDll(module);
}

ControlStandIn::ControlStandIn()
{
    static ATOM atom = 0;
    if (!atom) {
        WNDCLASSA wc = {};
        wc.lpfnWndProc = &Proc;
        wc.lpszClassName = "QuireTestControlStandIn";
        atom = RegisterClassA(&wc);
    }
    hwnd = CreateWindowExA(0, "QuireTestControlStandIn", "Control", WS_POPUP, 10, 10, 200, 150,
                           nullptr, nullptr, nullptr, this);
}

ControlStandIn::~ControlStandIn() { DestroyWindow(hwnd); }

LRESULT CALLBACK ControlStandIn::Proc(HWND h, UINT msg, WPARAM w, LPARAM l)
{
    if (msg == WM_NCCREATE)
        SetWindowLongPtrA(h, GWLP_USERDATA,
                          LONG_PTR(reinterpret_cast<CREATESTRUCTA*>(l)->lpCreateParams));
    // Null for messages that arrive before WM_NCCREATE, hence the test below.
    ControlStandIn* self = reinterpret_cast<ControlStandIn*>(GetWindowLongPtrA(h, GWLP_USERDATA));
    if (self && msg >= WM_USER) self->seen.push_back(Seen{msg, w, l});
    return DefWindowProcA(h, msg, w, l);
}

std::vector<std::pair<WPARAM, LPARAM>> ControlStandIn::Take(UINT message)
{
    afxtest::PumpPending();
    std::vector<std::pair<WPARAM, LPARAM>> out;
    for (const Seen& s : seen)
        if (s.message == message) out.emplace_back(s.w, s.l);
    seen.clear();
    return out;
}

COLORREF PixelOf(HBITMAP bitmap, int x, int y)
{
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bitmap);
    COLORREF c = GetPixel(dc, x, y);
    // A bitmap still selected into a device context cannot be deleted, so it is released for the
    // caller.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

SIZE SizeOf(HBITMAP bitmap)
{
    BITMAP b = {};
    GetObjectA(bitmap, sizeof b, &b);
    return SIZE{b.bmWidth, b.bmHeight};
}

std::string ItemText(HWND dialog, int id)
{
    char text[1024] = "";
    GetDlgItemTextA(dialog, id, text, sizeof text);
    return text;
}

void Notify(HWND dialog, int id, int code)
{
    SendMessageA(dialog, WM_COMMAND, MAKEWPARAM(id, code),
                 reinterpret_cast<LPARAM>(GetDlgItem(dialog, id)));
}
