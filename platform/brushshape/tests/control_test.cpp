// The brush-shape control, created through COM and hosted in a plain child
// window as the brush page hosts it: its shape, its window and its pixels.
#include <atlbase.h>
#include <atlhost.h>
#include <gtest/gtest.h>

#include "QuireBrushShape.h"

namespace {

// Declared first in each test so that it is destroyed last: the smart pointers declared after it
// release their objects while COM is still initialised on the thread.
struct Com
{
    Com() { CoInitialize(NULL); }
    ~Com() { CoUninitialize(); }
};

// Drains what is queued and returns at once, where a GetMessage loop would block on an empty
// queue.
void Pump()
{
    MSG msg;
    while (PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE)) DispatchMessageA(&msg);
}

// Coordinates are relative to the client area. GetPixel gives CLR_INVALID for a point outside the
// clipping region, so the window must be visible when this is called.
COLORREF WindowPixel(HWND hwnd, int x, int y)
{
    HDC dc = GetDC(hwnd);
    COLORREF c = GetPixel(dc, x, y);
    ReleaseDC(hwnd, dc);
    return c;
}

TEST(BrushShape, ShowsTheShapeOverItsWholeWindowAndFollowsItsHost)
{
    Com com;
    CComPtr<IDBrushShape> shape;
    ASSERT_EQ(S_OK, shape.CoCreateInstance(CLSID_DBrushShape));
    long s = 0;
    EXPECT_EQ(S_OK, shape->get_Shape(&s));
    EXPECT_EQ(2, s);
    EXPECT_EQ(E_POINTER, shape->get_Shape(NULL));

    HWND top = CreateWindowA("STATIC", "page", WS_POPUP | WS_VISIBLE, 0, 0, 300, 200, NULL, NULL, NULL, NULL);
    HWND item = CreateWindowA("STATIC", "", WS_CHILD | WS_VISIBLE, 20, 20, 50, 40, top, (HMENU)280, NULL, NULL);
    ASSERT_EQ(S_OK, AtlAxAttachControl(shape, item, NULL));
    Pump();
    // The static item is the host, and the control's own window is its child; the pixels are read
    // from that child.
    HWND own = GetWindow(item, GW_CHILD);
    ASSERT_NE((HWND)NULL, own);
    // Sends the pending WM_PAINT immediately, so the pixels are current when read.
    UpdateWindow(own);
    // An ellipse: black in the middle, white in the corners.
    EXPECT_EQ(RGB(0, 0, 0), WindowPixel(own, 25, 20));
    EXPECT_EQ(RGB(255, 255, 255), WindowPixel(own, 1, 1));

    EXPECT_EQ(S_OK, shape->put_Shape(1));
    UpdateWindow(own);
    EXPECT_EQ(RGB(0, 0, 0), WindowPixel(own, 1, 1));
    // A refused value must leave the earlier 1 in place, which the next read checks.
    EXPECT_EQ(E_INVALIDARG, shape->put_Shape(3));
    EXPECT_EQ(S_OK, shape->get_Shape(&s));
    EXPECT_EQ(1, s);

    // The page sizes its item to the brush: the control's window follows.
    SetWindowPos(item, NULL, 0, 0, 12, 30, SWP_NOMOVE | SWP_NOZORDER);
    Pump();
    RECT r;
    GetClientRect(own, &r);
    EXPECT_EQ(12, r.right);
    EXPECT_EQ(30, r.bottom);

    // Destroying the parent takes the item and the control's window with it, before the pointer is
    // released.
    DestroyWindow(top);
    Pump();
}

// The control is never activated or hosted here, so drawing has to work without a window.
TEST(BrushShape, DrawsThroughItsViewObject)
{
    Com com;
    CComPtr<IViewObject> view;
    ASSERT_EQ(S_OK, view.CoCreateInstance(CLSID_DBrushShape));
    CComQIPtr<IDBrushShape> shape(view);
    ASSERT_TRUE(shape != NULL);
    HDC screen = GetDC(NULL);
    HDC dc = CreateCompatibleDC(screen);
    // Made from the screen DC because a new memory DC starts with a monochrome bitmap, and a
    // bitmap compatible with that would be monochrome too.
    HBITMAP bmp = CreateCompatibleBitmap(screen, 40, 40);
    ReleaseDC(NULL, screen);
    HGDIOBJ old = SelectObject(dc, bmp);
    RECTL bounds = {0, 0, 40, 40};
    ASSERT_EQ(S_OK, view->Draw(DVASPECT_CONTENT, -1, NULL, NULL, NULL, dc, &bounds, NULL, NULL, 0));
    EXPECT_EQ(RGB(255, 255, 255), GetPixel(dc, 1, 1));
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 20, 20));
    shape->put_Shape(1);
    view->Draw(DVASPECT_CONTENT, -1, NULL, NULL, NULL, dc, &bounds, NULL, NULL, 0);
    EXPECT_EQ(RGB(0, 0, 0), GetPixel(dc, 1, 1));
    // A bitmap cannot be deleted while it is selected into a DC, so the old one goes back first.
    SelectObject(dc, old);
    DeleteObject(bmp);
    DeleteDC(dc);
}

}  // namespace
