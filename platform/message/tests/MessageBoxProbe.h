// Test helper: watches the message boxes the calling thread shows while the
// probe lives, records what each showed (caption, text, icon, buttons, the
// default one) and presses one of its buttons, so that the box ends and
// answers that button.  A button the box lacks is replaced by its first.
#ifndef QUIRE_MESSAGEBOXPROBE_H
#define QUIRE_MESSAGEBOXPROBE_H

#include <windows.h>
#include <string>
#include <vector>

struct CMessageBoxSeen
{
    HWND hOwner = NULL;
    std::string caption;
    std::string text;
    HICON hIcon = NULL;              // compare with LoadIcon(NULL, IDI_...)
    std::vector<int> buttons;        // control identifiers (IDOK, IDYES, ...), left to right
    int nDefault = 0;                // identifier of the default button
    int nPressed = 0;
};

class CMessageBoxProbe
{
public:
    explicit CMessageBoxProbe(int nPress) : m_nPress(nPress)
    {
        m_pOuter = Current();
        Current() = this;
        m_hHook = ::SetWindowsHookExA(WH_CALLWNDPROCRET, Hook, NULL, ::GetCurrentThreadId());
    }
    ~CMessageBoxProbe()
    {
        ::UnhookWindowsHookEx(m_hHook);
        Current() = m_pOuter;
    }
    CMessageBoxProbe(const CMessageBoxProbe&) = delete;
    CMessageBoxProbe& operator=(const CMessageBoxProbe&) = delete;

    const std::vector<CMessageBoxSeen>& Seen() const { return m_seen; }
    bool Hooked() const { return m_hHook != NULL; }

private:
    static CMessageBoxProbe*& Current()
    {
        static thread_local CMessageBoxProbe* s_pProbe = NULL;
        return s_pProbe;
    }

    static std::string Text(HWND hWnd)
    {
        char sz[1024];
        int n = ::GetWindowTextA(hWnd, sz, sizeof(sz));
        return std::string(sz, n > 0 ? (size_t)n : 0);
    }

    static BOOL CALLBACK Child(HWND hWnd, LPARAM lParam)
    {
        CMessageBoxSeen& seen = *(CMessageBoxSeen*)lParam;
        char szClass[32];
        ::GetClassNameA(hWnd, szClass, sizeof(szClass));
        // The box itself may not show yet: the controls' own flag counts.
        LONG style = ::GetWindowLongA(hWnd, GWL_STYLE);
        if (!(style & WS_VISIBLE))
            return TRUE;
        if (lstrcmpiA(szClass, "Button") == 0)
        {
            int id = ::GetDlgCtrlID(hWnd);
            seen.buttons.push_back(id);
            if ((style & 0x0F) == BS_DEFPUSHBUTTON)
                seen.nDefault = id;
        }
        else if (lstrcmpiA(szClass, "Static") == 0)
        {
            if ((style & SS_TYPEMASK) == SS_ICON)
                seen.hIcon = (HICON)::SendMessageA(hWnd, STM_GETICON, 0, 0);
            else if (seen.text.empty())
                seen.text = Text(hWnd);
        }
        return TRUE;
    }

    void Watch(HWND hBox)
    {
        for (const HWND h : m_boxes)
            if (h == hBox)
                return;
        m_boxes.push_back(hBox);
        CMessageBoxSeen seen;
        seen.hOwner = ::GetWindow(hBox, GW_OWNER);
        seen.caption = Text(hBox);
        ::EnumChildWindows(hBox, Child, (LPARAM)&seen);
        seen.nPressed = m_nPress;
        bool bHas = false;
        for (int id : seen.buttons)
            bHas = bHas || id == m_nPress;
        if (!bHas && !seen.buttons.empty())
            seen.nPressed = seen.buttons.front();
        // Pressed once the box runs its message loop.
        if (HWND hButton = ::GetDlgItem(hBox, seen.nPressed))
            ::PostMessageA(hButton, BM_CLICK, 0, 0);
        else
            ::PostMessageA(hBox, WM_CLOSE, 0, 0);
        m_seen.push_back(seen);
    }

    // A dialog box has set itself up: read it and press.
    static LRESULT CALLBACK Hook(int nCode, WPARAM wParam, LPARAM lParam)
    {
        CMessageBoxProbe* pProbe = Current();
        const CWPRETSTRUCT* pMsg = (const CWPRETSTRUCT*)lParam;
        if (nCode == HC_ACTION && pProbe != NULL && pMsg->message == WM_INITDIALOG)
        {
            char szClass[16];
            ::GetClassNameA(pMsg->hwnd, szClass, sizeof(szClass));
            if (lstrcmpA(szClass, "#32770") == 0)
                pProbe->Watch(pMsg->hwnd);
        }
        return ::CallNextHookEx(NULL, nCode, wParam, lParam);
    }

    int m_nPress;
    HHOOK m_hHook;
    CMessageBoxProbe* m_pOuter;
    std::vector<HWND> m_boxes;
    std::vector<CMessageBoxSeen> m_seen;
};

#endif // QUIRE_MESSAGEBOXPROBE_H
