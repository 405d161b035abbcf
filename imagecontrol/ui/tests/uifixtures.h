// Fixtures of the dialog tests: the English language library as the
// resource module, the common controls, a window that stands for the
// control (it receives the help notifications), and reading bitmaps back.
#pragma once

#include "afxtest.h"
#include "fixtures.h"

#include <string>
#include <vector>

// The English library beside the test, as the resources of everything here.
struct LanguageLibrary
{
    LanguageLibrary();
    ~LanguageLibrary();
    HMODULE module;
};

// A top-level window standing for the control; it records the messages of
// WM_USER and above that reach it, posted or sent.
class ControlStandIn
{
public:
    ControlStandIn();
    ~ControlStandIn();
    HWND hwnd;
    // The recorded messages `message` (wParam, lParam), those still waiting
    // in the queue included; the record is emptied.
    std::vector<std::pair<WPARAM, LPARAM>> Take(UINT message);
    struct Seen { UINT message; WPARAM w; LPARAM l; };
    std::vector<Seen> seen;

private:
    static LRESULT CALLBACK Proc(HWND h, UINT msg, WPARAM w, LPARAM l);
};

// A bitmap's pixel (any format the screen takes).
COLORREF PixelOf(HBITMAP bitmap, int x, int y);
SIZE SizeOf(HBITMAP bitmap);

// Text of a dialog item.
std::string ItemText(HWND dialog, int id);
// Sends the notification a control sends its dialog.
void Notify(HWND dialog, int id, int code);
