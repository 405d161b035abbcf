// The hint window: its class, size, place and painting.
#include "uifixtures.h"
#include "DQuickWindow.h"

namespace {

// Counts the arrivals of one private message. It reports every message as unhandled, so the count
// shows only that the window procedure found its way to this object, without changing how the
// window behaves.
struct Recorder : CDQuickWindow
{
    LRESULT ProcessMessage(HWND, UINT message, WPARAM, LPARAM, bool& handled) override
    {
        if (message == WM_USER + 5) ++calls;
        handled = false;
        return 0;
    }
    int calls = 0;
};

}  // namespace

TEST(HintWindow, SizedToItsTextAndCentredOverAWindow)
{
    ControlStandIn control;
    SetWindowPos(control.hwnd, nullptr, 100, 80, 600, 400, SWP_NOZORDER);
    // Declared after the control, so it is destroyed first: Windows destroys owned windows
    // together with their owner.
    CDExampleChildWindow hint;
    ASSERT_NE(nullptr, hint.Create("Please wait", "Working on it", control.hwnd, SW_HIDE));
    // WS_CHILD is part of the mask, so the equality asks for both caption bits to be set and the
    // child bit to be clear.
    EXPECT_EQ(WS_CAPTION, GetWindowLongA(hint.hwnd, GWL_STYLE) & (WS_CAPTION | WS_CHILD));
    EXPECT_EQ(control.hwnd, GetWindow(hint.hwnd, GW_OWNER));
    EXPECT_FALSE(IsWindowVisible(hint.hwnd));
    char cls[64];
    GetClassNameA(hint.hwnd, cls, sizeof cls);
    EXPECT_STREQ("CDExampleChildWindow", cls);
    // One line of text: the width is fixed, the height follows the text.
    HDC dc = GetDC(hint.hwnd);
    HGDIOBJ old = SelectObject(dc, GetStockObject(DEFAULT_GUI_FONT));
    RECT t = {0, 0, 300, 0};
    DrawTextA(dc, "Working on it", -1, &t, DT_CALCRECT | DT_WORDBREAK | DT_CENTER);
    SelectObject(dc, old);
    ReleaseDC(hint.hwnd, dc);
    RECT w;
    GetWindowRect(hint.hwnd, &w);
    // The text column of 300 pixels has a frame and a margin of 50 on either side: with a frame 3
    // wide that makes 300 + 2 * 53 = 406.
    EXPECT_EQ(300 + 2 * (GetSystemMetrics(SM_CXDLGFRAME) + 50), w.right - w.left);
    EXPECT_EQ(GetSystemMetrics(SM_CYCAPTION) + t.bottom + 2 * (GetSystemMetrics(SM_CYDLGFRAME) + 15),
              w.bottom - w.top);
    hint.CentreOver(control.hwnd);
    GetWindowRect(hint.hwnd, &w);
    // The control spans 100 to 700 across and 80 to 480 down, so its centre is (400, 280); the
    // hint starts half its own size before that.
    EXPECT_EQ(100 + 300 - (w.right - w.left) / 2, w.left);
    EXPECT_EQ(80 + 200 - (w.bottom - w.top) / 2, w.top);
    // Over a small window at the corner the hint stays on the screen.
    SetWindowPos(control.hwnd, nullptr, 0, 0, 40, 30, SWP_NOZORDER);
    hint.CentreOver(control.hwnd);
    GetWindowRect(hint.hwnd, &w);
    // The centre is now (20, 15). A hint more than 400 wide would start left of the screen and is
    // held at 0; the same goes for its top.
    EXPECT_EQ(0, w.left);
    EXPECT_EQ(0, w.top);
}

TEST(HintWindow, PaintsItsTextOnTheMenuColour)
{
    ControlStandIn control;
    CDExampleChildWindow hint;
    ASSERT_NE(nullptr, hint.Create("Please wait", "WWWWWWWW", control.hwnd, SW_HIDE));
    RECT c;
    GetClientRect(hint.hwnd, &c);
    // The canvas starts in a colour the hint doesn't use, so a pixel left unpainted is found by
    // the count below.
    Canvas canvas(c.right, c.bottom, RGB(1, 2, 3));
    SendMessageA(hint.hwnd, WM_PRINTCLIENT, WPARAM(canvas.dc()), PRF_CLIENT);
    COLORREF menu = GetSysColor(COLOR_MENU);
    EXPECT_EQ(menu, canvas.At(2, 2));
    EXPECT_EQ(menu, canvas.At(c.right - 3, c.bottom - 3));
    EXPECT_EQ(0, canvas.Count(RGB(1, 2, 3)));
    // The text lies inside the margins, centred.
    int ink = 0, outside = 0;
    for (int y = 0; y < c.bottom; ++y)
        for (int x = 0; x < c.right; ++x)
            if (canvas.At(x, y) != menu) {
                ++ink;
                if (x < 50 || x >= c.right - 50 || y < 15) ++outside;
            }
    EXPECT_GT(ink, 20);
    EXPECT_EQ(0, outside);
}

TEST(QuickWindow, AClassLeftBehindByAnEarlierLoadIsReplaced)
{
    // Same name and module, but with DefWindowProcA as its procedure. If Create took this class as
    // it stands, WM_USER + 5 would never reach ProcessMessage and the count would stay 0.
    WNDCLASSEXA stale = {};
    stale.cbSize = sizeof stale;
    stale.lpfnWndProc = DefWindowProcA;
    stale.hInstance = ControlModule();
    stale.lpszClassName = "CDQuickWindow";
    ASSERT_TRUE(RegisterClassExA(&stale));
    {
        Recorder w;
        ASSERT_NE(nullptr, w.Create(0, "", WS_POPUP, nullptr, nullptr));
        SendMessageA(w.hwnd, WM_USER + 5, 0, 0);
        EXPECT_EQ(1, w.calls);
        HWND h = w.hwnd;
        // The second window of the class finds it registered.
        Recorder other;
        ASSERT_NE(nullptr, other.Create(0, "", WS_POPUP, nullptr, nullptr));
        SendMessageA(other.hwnd, WM_USER + 5, 0, 0);
        EXPECT_EQ(1, other.calls);
        // Both windows share one class, yet each message reaches only the object of its own
        // window.
        EXPECT_EQ(1, w.calls);
        EXPECT_TRUE(IsWindow(h));
    }
    // The objects destroyed their windows.
    EXPECT_EQ(nullptr, FindWindowA("CDQuickWindow", nullptr));
}
