#include "afxtest.h"

namespace afxtest {

std::string g_log;

void Log(const std::string& s)
{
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
    t_pCurrent = m_pPrev;
}

LRESULT CALLBACK AutoPress::HelperProc(HWND hWnd, UINT message, WPARAM wParam, LPARAM lParam)
{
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
    if (!::IsWindow(hDlg))
        return;
    m_captions.push_back(TextOf(hDlg));
    m_lastTexts.clear();
    ::EnumChildWindows(hDlg, &CollectText, (LPARAM)&m_lastTexts);
    m_action(hDlg);
}

void AutoPress::Press(HWND hDlg, UINT nID)
{
    HWND hButton = ::GetDlgItem(hDlg, (int)nID);
    ::PostMessageA(hDlg, WM_COMMAND, MAKEWPARAM(nID, BN_CLICKED), (LPARAM)hButton);
}

LRESULT CALLBACK AutoPress::Hook(int nCode, WPARAM wParam, LPARAM lParam)
{
    AutoPress* self = t_pCurrent;
    HWND hWnd = (HWND)wParam;
    if (self != nullptr && nCode == HCBT_ACTIVATE && IsDialogBox(hWnd))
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
    char sz[1024];
    int n = ::GetWindowTextA(hWnd, sz, sizeof(sz));
    return std::string(sz, n > 0 ? (size_t)n : 0);
}

} // namespace afxtest
