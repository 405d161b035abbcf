// Helpers of the window-layer tests: driving modal boxes and dialogs by a
// hook, running the message queue, and a record of what handlers saw.
#ifndef QUIRE_AFXTEST_H
#define QUIRE_AFXTEST_H

#include <afxwin.h>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace afxtest {

// What handlers of a test saw, in order, separated by blanks.
extern std::string g_log;
void Log(const std::string& s);

// While alive, every dialog box that becomes active on this thread (message
// boxes, framework dialogs, common dialogs, property sheets) is handed to
// the action, which decides what to press; by default it posts a click on
// button nID.  The action runs from the box's message loop once the box is
// complete (activation may come while it still initialises).  Each box is
// remembered with its caption.
class AutoPress
{
public:
    using Action = std::function<void(HWND hDlg)>;
    explicit AutoPress(UINT nID);
    explicit AutoPress(Action action);
    ~AutoPress();

    int Count() const { return (int)m_captions.size(); }
    const std::vector<std::string>& Captions() const { return m_captions; }
    // Texts of every child window of the last box, joined by '|'.
    const std::string& LastTexts() const { return m_lastTexts; }

    // Posts a click of button nID to hDlg (WM_COMMAND as a button sends it).
    static void Press(HWND hDlg, UINT nID);

private:
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam);
    static LRESULT CALLBACK HelperProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam);
    void Act(HWND hDlg);
    Action m_action;
    HHOOK m_hHook;
    HWND m_hHelper;
    AutoPress* m_pPrev;
    std::vector<std::string> m_captions;
    std::string m_lastTexts;
    std::vector<HWND> m_seen;
};

// Dispatches what the queue holds (no idle processing, no WM_QUIT).
void PumpPending();

// Text of a window.
std::string TextOf(HWND hWnd);

// The page a property sheet shows.
HWND CurrentPage(HWND hSheet);

// A user's selection in a list box, with the notification it sends.
void ChooseInList(HWND hPage, UINT nID, int nIndex);

// A click of button nID of a dialog, as the user makes it.
void Click(HWND hDlg, UINT nID);

// Types a colour into the colour dialog's red, green and blue fields, as
// the user would before pressing OK.
void TypeColour(HWND hDlg, COLORREF color);

// A 24-bit memory bitmap to draw into and read pixels back from.
class Canvas
{
public:
    Canvas(int cx, int cy, COLORREF fill = RGB(255, 255, 255));
    ~Canvas();
    Canvas(const Canvas&) = delete;
    Canvas& operator=(const Canvas&) = delete;

    CDC dc;
    int cx, cy;
    COLORREF At(int x, int y) { return dc.GetPixel(x, y); }
    // How many pixels of the rectangle have that colour.
    int Count(const CRect& rect, COLORREF color);
    // The bounding box of the pixels of that colour (empty for none).
    CRect Bounds(COLORREF color);

    // The window's client area as it shows on the screen (paint it first),
    // or as it prints itself (WM_PRINTCLIENT); the canvas takes the client
    // size.
    static std::unique_ptr<Canvas> Capture(CWnd* pWnd);
    static std::unique_ptr<Canvas> Print(CWnd* pWnd);

private:
    CBitmap m_bitmap;
    CBitmap* m_pOld;
};

} // namespace afxtest

#endif // QUIRE_AFXTEST_H
