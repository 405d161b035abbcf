// Links taken from documents, opened with the system shell.  A link is
// outside input: only http, https and mailto links are handed to the shell;
// anything else (files, shares, programs, other protocols) is refused
// without a shell call.
#pragma once

#include <windows.h>

#include "ClassLibExport.h"

// The shell's open call (ShellExecuteA's shape).
typedef HINSTANCE (WINAPI* PFN_SHELLOPEN)(HWND hWnd, LPCSTR lpOperation, LPCSTR lpFile,
                                          LPCSTR lpParameters, LPCSTR lpDirectory, INT nShow);

// TRUE for a link the shell may open: "http://", "https://" (each followed
// by something) or "mailto:" followed by something, the scheme in any case,
// with no control characters anywhere.
CLASSLIB_API BOOL WINAPI IsOpenableLink(const char* lpszLink);

// Opens an openable link ("open", normal window); FALSE without a shell call
// for any other, or when the shell fails.
CLASSLIB_API BOOL WINAPI OpenLink(HWND hOwner, const char* lpszLink);

// Replaces the shell's open call (NULL puts the shell's back) and returns
// the one before; tests record the calls through it.
CLASSLIB_API PFN_SHELLOPEN WINAPI SetShellOpen(PFN_SHELLOPEN pfnOpen);
