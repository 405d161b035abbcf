// Language resources: the control takes every menu, dialog, string, bitmap
// and cursor from a resource-only library beside it, one per language:
// "<folder of the control>\crvImage ControlRes<code>.DLL".
#pragma once

#include <windows.h>
#include <string>
#include <vector>

const char* const kControlModuleName = "crvImage Control.dll";

// The code of a system locale's abbreviated language name (ENU, DEU, CHT...).
std::string LanguageCodeForLocale(const char* abbreviation);
// Locale table, then "crvLangChoice.ini" in the Windows folder, then
// "<stem of moduleName>.ini" beside the host executable; section Language,
// key Lang. A value that is not one to three letters is refused (the code
// of the level before stays), so no file can name another library or path.
bool GetLanguageCode(const char* moduleName, char code[4]);
// The same with explicit inputs (locale abbreviation and the two files).
std::string LanguageCodeFrom(const char* localeAbbreviation, const char* choiceFile,
                             const char* hostFile);
bool IsValidLanguageCode(const char* code);
std::string ResourceLibraryPath(const char* moduleName, const char* code);
HMODULE LoadLanguageResourceDll(const char* moduleName);
bool FreeLanguageResourceDll(HMODULE module);

// The module whose folder holds the language libraries (the module this
// code is linked into unless set), and the module resources come from.
HMODULE ControlModule();
void SetControlModule(HMODULE module);
HINSTANCE ResourceInstance();
void SetResourceInstance(HINSTANCE instance);
std::string LoadResString(UINT id);

// Every message the data core shows goes through one sink, so that no test
// and no host without a desktop is ever blocked by a message box. The
// default shows a message box only on an interactive window station.
typedef int (*CDMessageSink)(HWND owner, const char* text, const char* caption, UINT style);
CDMessageSink SetMessageSink(CDMessageSink sink);
int ShowMessage(HWND owner, const char* text, const char* caption, UINT style);
// String `id` of `module` with the caption of the window's top-level ancestor.
int MessageBoxFor(HWND window, HINSTANCE module, UINT id, UINT style);

// A toolbar resource (type 241, 16-bit words: version, width, height,
// count, ids) with its three bitmaps.
struct CDToolbarSet
{
    std::vector<WORD> ids;       // 0 for a separator
    SIZE image = {};
    SIZE button = {};            // image + 7 each way
    HBITMAP bitmaps[3] = {};
    CDToolbarSet() = default;
    CDToolbarSet(const CDToolbarSet&) = delete;
    CDToolbarSet& operator=(const CDToolbarSet&) = delete;
    ~CDToolbarSet() { Free(); }
    void Free();
};
bool LoadToolbarSet(HINSTANCE module, UINT toolbar, UINT second, UINT third, CDToolbarSet& out);
