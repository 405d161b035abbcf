// A minimal window object of the control's own (its class registered on
// first use, messages handed to a virtual of the object), and the small
// captioned pop-up that shows a hint while a long effect runs.
#pragma once

#include <windows.h>

class CDQuickWindow
{
public:
    CDQuickWindow();
    virtual ~CDQuickWindow();   // destroys the window
    CDQuickWindow(const CDQuickWindow&) = delete;
    CDQuickWindow& operator=(const CDQuickWindow&) = delete;

    // The base handles nothing.
    virtual LRESULT ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                                   bool& handled);

    // Registers the class (under instance, else this module) and creates
    // the window at the default position and size.
    HWND Create(DWORD exStyle, const char* caption, DWORD style, HWND parent, HINSTANCE instance);

    HWND hwnd = nullptr;
    WNDCLASSEXA wc = {};
    DWORD exStyle = 0, style = 0;
    const char* className = "CDQuickWindow";

private:
    static LRESULT CALLBACK SharedProc(HWND h, UINT msg, WPARAM w, LPARAM l);
};

class CDExampleChildWindow : public CDQuickWindow
{
public:
    CDExampleChildWindow();
    LRESULT ProcessMessage(HWND window, UINT message, WPARAM wParam, LPARAM lParam,
                           bool& handled) override;
    HWND Create(const char* caption, const char* text, HWND parent, int showCommand);
    void SizeToText();
    void CentreOver(HWND window);
    // The hint as it shows: the menu colour, the text centred in the margins.
    void Paint(HDC dc);

    char text[1024] = "";
    int textWidth = 300;
    int marginX = 50;
    int marginY = 15;
    UINT format = DT_CENTER;
};
