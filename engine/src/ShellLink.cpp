// Opening links through the shell, for the schemes that only reach a
// browser or a mail program.
#include <windows.h>
#include <string.h>

#include "ShellLink.h"

namespace
{
PFN_SHELLOPEN s_pfnOpen = NULL;

// The shell's own call, found on first use (the library does not link the
// shell for this one call).
PFN_SHELLOPEN ShellsOpen()
{
    static PFN_SHELLOPEN s_pfnShell = NULL;
    if (s_pfnShell == NULL)
    {
        HMODULE hShell = ::LoadLibraryA("shell32.dll");
        if (hShell != NULL)
            s_pfnShell = (PFN_SHELLOPEN)(void*)::GetProcAddress(hShell, "ShellExecuteA");
    }
    return s_pfnShell;
}

// The scheme and what must follow it, compared without regard to case.
BOOL HasScheme(const char* link, const char* scheme)
{
    size_t n = strlen(scheme);
    return _strnicmp(link, scheme, n) == 0 && link[n] != 0;
}
}

CLASSLIB_API BOOL WINAPI IsOpenableLink(const char* lpszLink)
{
    if (lpszLink == NULL)
        return FALSE;
    for (const unsigned char* p = (const unsigned char*)lpszLink; *p != 0; p++)
    {
        if (*p < 0x20 || *p == 0x7F)
            return FALSE;
    }
    return HasScheme(lpszLink, "http://") || HasScheme(lpszLink, "https://")
        || HasScheme(lpszLink, "mailto:");
}

CLASSLIB_API BOOL WINAPI OpenLink(HWND hOwner, const char* lpszLink)
{
    if (!IsOpenableLink(lpszLink))
        return FALSE;
    PFN_SHELLOPEN pfn = s_pfnOpen != NULL ? s_pfnOpen : ShellsOpen();
    if (pfn == NULL)
        return FALSE;
    // The shell answers a value above 32 on success.
    return (INT_PTR)pfn(hOwner, "open", lpszLink, NULL, NULL, SW_SHOWNORMAL) > 32;
}

CLASSLIB_API PFN_SHELLOPEN WINAPI SetShellOpen(PFN_SHELLOPEN pfnOpen)
{
    PFN_SHELLOPEN pfnBefore = s_pfnOpen;
    s_pfnOpen = pfnOpen;
    return pfnBefore;
}
