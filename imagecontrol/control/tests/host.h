// A host of the tests' own for the image control: a frame window, the
// platform's control host window with the control created in it by ProgID,
// a window that records the control's notifications (message 2929), and
// helpers to post real mouse and command messages, pump them and capture
// what the control draws.
#pragma once

#include <atlbase.h>
#include <atlhost.h>

#include <functional>
#include <ostream>
#include <string>
#include <vector>

#include "ImageControl.h"

extern CComModule _Module;

inline bool operator==(const RECT& a, const RECT& b)
{
    return a.left == b.left && a.top == b.top && a.right == b.right && a.bottom == b.bottom;
}
inline void PrintTo(const RECT& r, std::ostream* os)
{
    *os << "(" << r.left << ", " << r.top << ")-(" << r.right << ", " << r.bottom << ")";
}

struct Notice
{
    WORD code, sub;
    LPARAM lParam;
    HWND to;
    bool operator==(const Notice& o) const { return code == o.code && sub == o.sub && lParam == o.lParam; }
};

// A picture of the control's client area, drawn by the control into a
// memory context.
struct Picture
{
    int width = 0, height = 0;
    std::vector<DWORD> pixels;   // 0x00RRGGBB, top row first
    COLORREF At(int x, int y) const;
    // Pixels of the rectangle that have the colour.
    int Count(const RECT& r, COLORREF c) const;
};

class Host
{
public:
    explicit Host(int width = 400, int height = 300);
    ~Host();
    Host(const Host&) = delete;
    Host& operator=(const Host&) = delete;

    bool Ok() const { return control != nullptr && image != nullptr; }
    void Pump();
    // Posts to the control window and pumps.
    void Post(UINT msg, WPARAM wParam = 0, LPARAM lParam = 0);
    void Command(UINT id, LPARAM lParam = 0) { Post(id, 0, lParam); }
    void Mouse(UINT msg, int x, int y, WPARAM keys);
    void Down(int x, int y, WPARAM keys = MK_LBUTTON);
    void Move(int x, int y, WPARAM keys = MK_LBUTTON);
    void Up(int x, int y, WPARAM keys = 0);
    void Drag(int x0, int y0, int x1, int y1);
    void Click(int x, int y);
    Picture Capture();
    // Notifications that reached the window the control posts to (its
    // parent unless SetMessageWnd named the recorder), in order; cleared.
    std::vector<Notice> Take();
    bool Saw(WORD code, WORD sub) const;

    HWND frame = nullptr;
    HWND ax = nullptr;
    HWND control = nullptr;
    HWND recorder = nullptr;
    CComPtr<IDImage> image;
    CComPtr<IDispatch> dispatch;

private:
    static LRESULT CALLBACK RecorderProc(HWND, UINT, WPARAM, LPARAM);
    static LRESULT CALLBACK ParentProc(HWND, UINT, WPARAM, LPARAM);
    WNDPROC m_axProc = nullptr;
};

// A 24-bit packed bitmap of one colour (with `pattern`: that colour in the
// top-left quarter only, yellow elsewhere)
// at the given resolution; the caller frees it.
HGLOBAL MakeDIB(int width, int height, COLORREF colour, int dpi = 72, bool pattern = false);
SIZE DIBSize(HGLOBAL dib);
LONG DIBResolution(HGLOBAL dib);
COLORREF DIBPixel(HGLOBAL dib, int x, int y);

// Runs `tick` from a timer while a modal loop of this thread (a popup
// menu, a dialog) waits for the user, until it returns true once.
class InLoop
{
public:
    explicit InLoop(std::function<bool()> tick);
    ~InLoop();
    InLoop(const InLoop&) = delete;
    InLoop& operator=(const InLoop&) = delete;
    bool Done() const { return m_done; }

private:
    static void CALLBACK Tick(HWND, UINT, UINT_PTR, DWORD);
    std::function<bool()> m_tick;
    bool m_done = false;
    UINT_PTR m_timer;
};
// The visible window of that class this thread shows, or null.
HWND ThreadWindow(const char* className);
// Pumps the thread's messages for a while.
void PumpFor(Host& h, DWORD ms);

// Object records as a host builds them.
class Gems
{
public:
    ~Gems();
    int Page(LONG width, LONG height);
    int Rect(const RECT& bounds, COLORREF line, COLORREF fill, bool filled, int parent = 0, int type = 7);
    int Text(const RECT& bounds, const char* text, LONG field = 0, int parent = 0);
    // Hands the blocks over (VT_ARRAY | VT_I4); the Gems no longer own them.
    VARIANT Take();
    size_t Count() const { return m_blocks.size(); }
    LONG* Words(int i);

private:
    int Add(DWORD size, int type, const RECT& bounds, int parent);
    std::vector<HGLOBAL> m_blocks;
};

// A page built from records, as a handle of the control (the control
// takes the records).
long PageFromGems(IDImage* image, Gems& gems);

std::string Narrow(BSTR s);

// The objects of a page as its records show them (element 0 is the page).
struct Record
{
    LONG type = 0;
    RECT bounds = {};
    LONG parent = -1;
    std::vector<LONG> words;
};
std::vector<Record> Records(IDImage* image, long page = 0);
long CurrentPage(IDImage* image);

// A hosted control showing a page: by default 200 x 150 pixels at 100 % in
// the 400 x 300 window, at (100, 75)-(300, 225), 250 page units a pixel.
// Throws when the control cannot be made, which fails the test.
struct ControlFixture
{
    Host h;
    IDImage* im = nullptr;
    explicit ControlFixture(LONG width = 50000, LONG height = 37500);
    // Shows a page built from records, at 100 %.
    void Show(Gems& gems);
    std::vector<Record> Objects() { return Records(im); }
    bool Undoable();
    long Tool();
    // The enabled state the host is told to use, or -1 when none is.
    long Enabled(long id);
    // An image of that colour inserted as the selected object.
    void AddImage(int width, int height, COLORREF colour, int dpi, bool pattern = false);
};
