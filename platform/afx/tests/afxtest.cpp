/*
 * Drives modal boxes from inside their own message loops, plays user input into controls and reads
 * back drawn pixels. While an AutoPress lives, a CBT hook on its thread notices a dialog being
 * activated and posts WM_APP to a message-only helper window; the box's own loop later dispatches
 * that message, and the helper runs the action. The hook finds its object through a per-thread
 * pointer to the newest AutoPress, so nested objects must be destroyed in reverse order of
 * creation. Canvas keeps a bitmap selected into a memory DC for pixel checks.
 */
#include "afxtest.h"

#include <prsht.h>

#include <algorithm>

namespace afxtest {

std::string g_log;

void Log(const std::string& s)
{
    // The blank goes in only between entries: "a" then "b" gives "a b", so tests can compare the
    // whole string.
    if (!g_log.empty())
        g_log += ' ';
    g_log += s;
}

namespace {

thread_local AutoPress* t_pCurrent = nullptr;

BOOL CALLBACK CollectText(HWND hWnd, LPARAM lParam)
{
    std::string* pTexts = (std::string*)lParam;
    std::string text = TextOf(hWnd);
    if (!text.empty())
    {
        if (!pTexts->empty())
            *pTexts += '|';
        *pTexts += text;
    }
    return TRUE;
}

bool IsDialogBox(HWND hWnd)
{
    // Longer class names arrive truncated to 15 characters and still cannot equal "#32770". The
    // WS_CHILD test leaves out property pages, which are dialogs of the same class inside their
    // sheet.
    char szClass[16];
    return ::GetClassNameA(hWnd, szClass, sizeof(szClass)) > 0 && strcmp(szClass, "#32770") == 0
        && !(::GetWindowLongA(hWnd, GWL_STYLE) & WS_CHILD);
}

} // namespace

AutoPress::AutoPress(UINT nID) : AutoPress([nID](HWND hDlg) { Press(hDlg, nID); }) {}

AutoPress::AutoPress(Action action)
    : m_action(std::move(action)), m_pPrev(t_pCurrent)
{
    static ATOM s_atom = 0;
    // The window class is registered once per process; later objects reuse it.
    if (s_atom == 0)
    {
        WNDCLASSA wc;
        memset(&wc, 0, sizeof(wc));
        wc.lpfnWndProc = &HelperProc;
        wc.lpszClassName = "QuireTestAutoPress";
        s_atom = ::RegisterClassA(&wc);
    }
    m_hHelper = ::CreateWindowExA(0, "QuireTestAutoPress", "", 0, 0, 0, 0, 0, HWND_MESSAGE, NULL,
                                  NULL, NULL);
    ::SetWindowLongPtrA(m_hHelper, GWLP_USERDATA, (LONG_PTR)this);
    t_pCurrent = this;
    m_hHook = ::SetWindowsHookExA(WH_CBT, &Hook, NULL, ::GetCurrentThreadId());
}

AutoPress::~AutoPress()
{
    ::UnhookWindowsHookEx(m_hHook);
    ::DestroyWindow(m_hHelper);
    // The enclosing AutoPress, if there is one, takes over again.
    t_pCurrent = m_pPrev;
}

LRESULT CALLBACK AutoPress::HelperProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
    // The user data is zero until the constructor stores the object, so messages sent during
    // creation go to DefWindowProc.
    AutoPress* self = (AutoPress*)::GetWindowLongPtrA(hWnd, GWLP_USERDATA);
    if (message == WM_APP && self != nullptr)
    {
        self->Act((HWND)wParam);
        return 0;
    }
    return ::DefWindowProcA(hWnd, message, wParam, lParam);
}

void AutoPress::Act(HWND hDlg)
{
    // The box may have closed between the hook's post and this call.
    if (!::IsWindow(hDlg))
        return;
    // Count() is the size of this list, so a box counts once its action is about to run, not when
    // it is activated.
    m_captions.push_back(TextOf(hDlg));
    m_lastTexts.clear();
    ::EnumChildWindows(hDlg, &CollectText, (LPARAM)&m_lastTexts);
    m_action(hDlg);
}

void AutoPress::Press(HWND hDlg, UINT nID)
{
    // Posting lets the action return before the box handles the click and possibly ends.
    HWND hButton = ::GetDlgItem(hDlg, (int)nID);
    ::PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)hButton);
}

LRESULT CALLBACK AutoPress::Hook(int nCode, WPARAM wParam, LPARAM lParam)
{
    // A hook procedure gets no user pointer, hence the thread-local. With two objects alive, both
    // hooks arrive here with the newest as self, and m_seen stops the second from posting the box
    // again.
    AutoPress* self = t_pCurrent;
    HWND hWnd = (HWND)wParam;
    // Other programs of the prefix share the desktop: their boxes are not ours.
    DWORD pid = 0;
    ::GetWindowThreadProcessId(hWnd, &pid);
    if (self != nullptr && nCode == HCBT_ACTIVATE && pid == ::GetCurrentProcessId() && IsDialogBox(hWnd))
    {
        bool bSeen = false;
        for (HWND h : self->m_seen)
            bSeen = bSeen || h == hWnd;
        if (!bSeen)
        {
            self->m_seen.push_back(hWnd);
            ::PostMessageA(self->m_hHelper, WM_APP, (WPARAM)hWnd, 0);
        }
    }
    return ::CallNextHookEx(self != nullptr ? self->m_hHook : NULL, nCode, wParam, lParam);
}

void PumpPending()
{
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
    {
        // The quit message is put back for the loop it was meant for. Returning at once matters,
        // as the next peek would fetch it again without end.
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage((int)msg.wParam);
            return;
        }
        ::TranslateMessage(&msg);
        ::DispatchMessageA(&msg);
    }
}

std::string TextOf(HWND hWnd)
{
    // Texts beyond 1023 characters are cut; an empty text or a failure gives an empty string.
    char sz[1024];
    int n = ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return std::string(sz, n > 0 ? (size_t)n : 0);
}

HWND CurrentPage(HWND hSheet)
{
    return (HWND)::SendMessageA(hSheet, PSM_GETCURRENTPAGEHWND, 0, 0);
}

void ChooseInList(HWND hPage, UINT nID, int nIndex)
{
    // LB_SETCURSEL does not notify the parent, so LBN_SELCHANGE has to be sent by hand.
    HWND hList = ::GetDlgItem(hPage, (int)nID);
    ::SendMessageA(hList, LB_SETCURSEL, (WPARAM)nIndex, 0);
    ::SendMessageA(hPage, WM_COMMAND, MAKEWPARAM(nID, LBN_SELCHANGE), (LPARAM)hList);
}

void Click(HWND hDlg, UINT nID)
{
    ::SendMessageA(::GetDlgItem(hDlg, (int)nID), BM_CLICK, 0, 0);
}

void TypeColour(HWND hDlg, COLORREF color)
{
    const int ids[3] = {0x2c2, 0x2c3, 0x2c4};   // red, green, blue
    const int values[3] = {GetRValue(color), GetGValue(color), GetBValue(color)};
    for (int i = 0; i < 3; i++)
    {
        ::SetDlgItemInt(hDlg, ids[i], (UINT)values[i], FALSE);
        ::SendMessageA(hDlg, WM_COMMAND, MAKEWPARAM(ids[i], EN_UPDATE),
                       (LPARAM)::GetDlgItem(hDlg, ids[i]));
    }
}

Canvas::Canvas(int cx_, int cy_, COLORREF fill) : cx(cx_), cy(cy_), m_pOld(nullptr)
{
    dc.CreateCompatibleDC(NULL);
    BITMAPINFO bmi;
    memset(&bmi, 0, sizeof(bmi));
    bmi.bmiHeader.biSize = sizeof(BITMAPINFOHEADER);
    // A bitmap cannot have a zero side, so an empty client area still gets one pixel, while cx and
    // cy keep the requested size.
    bmi.bmiHeader.biWidth = cx > 0 ? cx : 1;
    bmi.bmiHeader.biHeight = cy > 0 ? cy : 1;
    bmi.bmiHeader.biPlanes = 1;
    bmi.bmiHeader.biBitCount = 24;
    void* pBits = nullptr;
    m_bitmap.Attach(::CreateDIBSection(dc.m_hDC, &bmi, DIB_RGB_COLORS, &pBits, NULL, 0));
    m_pOld = dc.SelectObject(&m_bitmap);
    dc.FillSolidRect(0, 0, cx, cy, fill);
}

Canvas::~Canvas()
{
    // m_bitmap is destroyed before dc, and GDI will not delete a bitmap that is still selected, so
    // the old one goes back first.
    dc.SelectObject(m_pOld);
}

int Canvas::Count(const CRect& rect, COLORREF color)
{
    int n = 0;
    // Right and bottom are exclusive: (0, 0, 2, 2) examines four pixels.
    for (int y = rect.top; y < rect.bottom; y++)
        for (int x = rect.left; x < rect.right; x++)
            n += At(x, y) == color;
    return n;
}

CRect Canvas::Bounds(COLORREF color)
{
    CRect box(0, 0, 0, 0);
    for (int y = 0; y < cy; y++)
        for (int x = 0; x < cx; x++)
            if (At(x, y) == color)
            {
                // The first hit seeds a one-pixel box, whose right side is at least 1, so it is
                // not null again. Hits at (3, 2) and (5, 4) give (3, 2, 6, 5).
                if (box.IsRectNull())
                    box.SetRect(x, y, x + 1, y + 1);
                box.left = std::min(box.left, (LONG)x);
                box.right = std::max(box.right, (LONG)x + 1);
                box.top = std::min(box.top, (LONG)y);
                box.bottom = std::max(box.bottom, (LONG)y + 1);
            }
    return box;
}

std::unique_ptr<Canvas> Canvas::Capture(CWnd* pWnd)
{
    CRect rc;
    pWnd->GetClientRect(&rc);
    std::unique_ptr<Canvas> out(new Canvas(rc.Width(), rc.Height()));
    CClientDC dc(pWnd);
    out->dc.BitBlt(0, 0, rc.Width(), rc.Height(), &dc, 0, 0, SRCCOPY);
    return out;
}

std::unique_ptr<Canvas> Canvas::Print(CWnd* pWnd)
{
    CRect rc;
    pWnd->GetClientRect(&rc);
    std::unique_ptr<Canvas> out(new Canvas(rc.Width(), rc.Height()));
    // The window draws into the canvas itself, so unlike Capture this does not depend on what is
    // visible on the screen.
    pWnd->SendMessage(WM_PRINTCLIENT, (WPARAM)out->dc.m_hDC, PRF_CLIENT | PRF_ERASEBKGND);
    return out;
}

} // namespace afxtest
