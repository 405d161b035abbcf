// Small helpers shared by the OLE test server and its tests (plain Win32).
#ifndef QUIRE_OLETESTUTIL_H
#define QUIRE_OLETESTUTIL_H

#include <windows.h>

#include <string>
#include <vector>

namespace oletest {

struct VisibleCount
{
    DWORD dwPid;
    long n;
};

inline BOOL CALLBACK CountVisible(HWND hWnd, LPARAM lParam)
{
    VisibleCount* p = (VisibleCount*)lParam;
    DWORD dw = 0;
    ::GetWindowThreadProcessId(hWnd, &dw);
    if (dw == p->dwPid && ::IsWindowVisible(hWnd))
        p->n++;
    return TRUE;
}

// Visible top-level windows of process dwPid.
inline long VisibleWindowsOf(DWORD dwPid)
{
    VisibleCount count = { dwPid, 0 };
    ::EnumWindows(CountVisible, (LPARAM)&count);
    return count.n;
}

// A file of the test's working folder.
inline std::wstring ScratchPath(const wchar_t* name)
{
    wchar_t dir[MAX_PATH];
    ::GetCurrentDirectoryW(MAX_PATH, dir);
    return std::wstring(dir) + L"\\" + name;
}

// The share of pixels (0x00RRGGBB) of one colour.
inline double Share(const std::vector<DWORD>& pixels, DWORD colour)
{
    size_t n = 0;
    for (DWORD p : pixels)
        n += p == colour;
    return pixels.empty() ? 0.0 : (double)n / (double)pixels.size();
}

inline bool Logged(const std::vector<std::string>& log, const char* what)
{
    for (const std::string& s : log)
        if (s == what)
            return true;
    return false;
}

} // namespace oletest

#endif // QUIRE_OLETESTUTIL_H
