/*
 * Chooses the user interface language, loads the matching resource DLL and serves strings, message
 * boxes and toolbars from resources. The language code starts from the system locale and may be
 * replaced first by a shared choice file and then by an ini file beside the host program. The
 * module handles and the message sink are process-wide variables without locking, so they should
 * be set before other threads use them. Strings come from the module given to SetResourceInstance,
 * or from the control itself until one is set.
 */
#include "DLanguage.h"
#include <cctype>
#include <cstring>

namespace {

HMODULE g_control;
HINSTANCE g_resources;

int DefaultSink(HWND owner, const char* text, const char* caption, UINT style)
{
    // A process without a visible window station (a service, a host without
    // a desktop) would wait on a box nobody sees.
    USEROBJECTFLAGS f = {};
    HWINSTA ws = GetProcessWindowStation();
    if (!ws || !GetUserObjectInformationA(ws, UOI_FLAGS, &f, sizeof f, nullptr) ||
        !(f.dwFlags & WSF_VISIBLE)) {
        OutputDebugStringA(text);
        // With nobody to answer, an OK/Cancel question counts as cancelled; other styles return
        // IDOK.
        return (style & MB_TYPEMASK) == MB_OKCANCEL ? IDCANCEL : IDOK;
    }
    return MessageBoxA(owner, text, caption, style);
}

CDMessageSink g_sink = DefaultSink;

// The result keeps its trailing separator, so a file name can be appended directly; a path without
// a separator gives an empty string.
std::string Folder(const char* path)
{
    const char* slash = std::strrchr(path, '\\');
    const char* slash2 = std::strrchr(path, '/');
    if (slash2 > slash) slash = slash2;
    return slash ? std::string(path, slash + 1) : std::string();
}

// Cuts the folder and the last extension only: "C:\app\a.b.ocx" gives "a.b".
std::string Stem(const char* name)
{
    std::string s = name + Folder(name).size();
    size_t dot = s.rfind('.');
    return dot == std::string::npos ? s : s.substr(0, dot);
}

std::string ModuleFile(HMODULE m)
{
    char path[MAX_PATH];
    DWORD n = GetModuleFileNameA(m, path, MAX_PATH);
    // A return of MAX_PATH means the path was cut off, so it is treated as unknown rather than
    // used.
    return n && n < MAX_PATH ? std::string(path, n) : std::string();
}

// One level of the choice: the file's value when it is a valid code.
std::string ReadChoice(const char* file, const std::string& fallback)
{
    // Three letters and the terminator, the longest code IsValidLanguageCode accepts.
    char buf[4] = "";
    GetPrivateProfileStringA("Language", "Lang", fallback.c_str(), buf, sizeof buf, file);
    return IsValidLanguageCode(buf) ? std::string(buf) : fallback;
}

} // namespace

std::string LanguageCodeForLocale(const char* abbreviation)
{
    std::string name;
    for (const char* p = abbreviation; p && *p && name.size() < 3; ++p)
        name += char(std::toupper(static_cast<unsigned char>(*p)));
    // Chinese needs all three letters to tell simplified from traditional; the table below
    // compares only two, so "DEU" becomes "DE" and yields "GE".
    if (name == "CHS") return "SC";
    if (name == "CHT") return "TC";
    static const char* const table[][2] = {
        {"DA", "DA"}, {"NL", "DU"}, {"EN", "EN"}, {"FI", "FI"}, {"FR", "FR"}, {"DE", "GE"},
        {"IT", "IT"}, {"NO", "NO"}, {"PL", "PO"}, {"RU", "RU"}, {"ES", "SP"}, {"SV", "SW"},
        {"AR", "EN"}, {"CS", "CZ"}, {"EL", "EN"}, {"HE", "EN"}, {"HU", "HU"}, {"KO", "KO"},
        {"PT", "PG"}, {"TH", "TH"}, {"TR", "TU"}};
    std::string two = name.substr(0, 2);
    for (const auto& row : table)
        if (two == row[0]) return row[1];
    // Null, empty and unlisted abbreviations end here as English.
    return "EN";
}

bool IsValidLanguageCode(const char* code)
{
    size_t n = code ? std::strlen(code) : 0;
    if (n < 1 || n > 3) return false;
    // The code becomes part of a DLL file name, so digits, dots and path separators are refused.
    for (size_t i = 0; i < n; ++i)
        if (!std::isalpha(static_cast<unsigned char>(code[i])) || static_cast<unsigned char>(code[i]) > 127)
            return false;
    return true;
}

// Later sources win: locale "DEU" gives GE, a choice file with FR changes it to FR, and a host
// file with an invalid code such as "1" leaves FR in place.
std::string LanguageCodeFrom(const char* locale, const char* choiceFile, const char* hostFile)
{
    std::string code = LanguageCodeForLocale(locale);
    code = ReadChoice(choiceFile, code);
    return ReadChoice(hostFile, code);
}

bool GetLanguageCode(const char* moduleName, char code[4])
{
    char abbrev[16] = "";
    GetLocaleInfoA(LOCALE_SYSTEM_DEFAULT, LOCALE_SABBREVLANGNAME, abbrev, sizeof abbrev);
    std::string host = Folder(ModuleFile(nullptr).c_str()) + Stem(moduleName ? moduleName : "") + ".ini";
    // The choice file has no path, so Windows looks for it in the Windows directory.
    std::string c = LanguageCodeFrom(abbrev, "crvLangChoice.ini", host.c_str());
    // Clearing all four bytes first keeps the code terminated even when three letters are copied.
    std::memset(code, 0, 4);
    std::memcpy(code, c.c_str(), c.size() < 3 ? c.size() : 3);
    return true;
}

// For "view.ocx" and code GE the result is "viewResGE.DLL" in the control's folder. moduleName
// must not be null here.
std::string ResourceLibraryPath(const char* moduleName, const char* code)
{
    return Folder(ModuleFile(ControlModule()).c_str()) + Stem(moduleName) + "Res" + code + ".DLL";
}

// A failed load is reported through ShowMessage with the path as caption, and null is returned.
// The caller releases a loaded module with FreeLanguageResourceDll.
HMODULE LoadLanguageResourceDll(const char* moduleName)
{
    if (!moduleName) return nullptr;
    char code[4];
    GetLanguageCode(moduleName, code);
    std::string path = ResourceLibraryPath(moduleName, code);
    HMODULE m = LoadLibraryA(path.c_str());
    if (!m) {
        char text[512] = "";
        if (!FormatMessageA(FORMAT_MESSAGE_FROM_SYSTEM | FORMAT_MESSAGE_IGNORE_INSERTS, nullptr,
                            0x800401F8, MAKELANGID(LANG_NEUTRAL, SUBLANG_NEUTRAL), text,
                            sizeof text, nullptr))
            // Not every platform has a text for CO_E_ERRORINDLL.
            lstrcpynA(text, "Error in the DLL.", sizeof text);
        ShowMessage(nullptr, text, path.c_str(), MB_OK);
    }
    return m;
}

bool FreeLanguageResourceDll(HMODULE module)
{
    return FreeLibrary(module) != FALSE;
}

HMODULE ControlModule()
{
    // The lookup uses the address of this function, so it finds the module containing this code,
    // not the host program. The reference count is left alone, so the handle must not be freed.
    if (!g_control)
        GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                           GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                           reinterpret_cast<LPCSTR>(&ControlModule), &g_control);
    return g_control;
}

void SetControlModule(HMODULE module) { g_control = module; }

HINSTANCE ResourceInstance() { return g_resources ? g_resources : ControlModule(); }

void SetResourceInstance(HINSTANCE instance) { g_resources = instance; }

std::string LoadResString(UINT id)
{
    char buf[2048];
    int n = LoadStringA(ResourceInstance(), id, buf, sizeof buf);
    return std::string(buf, n > 0 ? n : 0);
}

CDMessageSink SetMessageSink(CDMessageSink sink)
{
    CDMessageSink old = g_sink;
    // Null restores the default, so g_sink is never null and ShowMessage can call it unchecked.
    g_sink = sink ? sink : DefaultSink;
    return old;
}

int ShowMessage(HWND owner, const char* text, const char* caption, UINT style)
{
    return g_sink(owner, text, caption, style);
}

int MessageBoxFor(HWND window, HINSTANCE module, UINT id, UINT style)
{
    char text[1024] = "";
    LoadStringA(module, id, text, sizeof text);
    char caption[257] = "";
    HWND top = window ? GetAncestor(window, GA_ROOT) : nullptr;
    if (top) GetWindowTextA(top, caption, 256);
    // A window without a title, or no window, passes a null caption, which a replacement sink must
    // accept.
    return ShowMessage(window, text, caption[0] ? caption : nullptr, style);
}

void CDToolbarSet::Free()
{
    for (HBITMAP& b : bitmaps)
        if (b) { DeleteObject(b); b = nullptr; }
    ids.clear();
}

bool LoadToolbarSet(HINSTANCE module, UINT toolbar, UINT second, UINT third, CDToolbarSet& out)
{
    out.Free();
    HRSRC r = FindResourceA(module, MAKEINTRESOURCEA(toolbar), MAKEINTRESOURCEA(241));
    DWORD size = r ? SizeofResource(module, r) : 0;
    HGLOBAL g = r ? LoadResource(module, r) : nullptr;
    const WORD* w = g ? static_cast<const WORD*>(LockResource(g)) : nullptr;
    // The header is four words, and w[3] counts the ids behind it: three ids need 8 + 6 = 14
    // bytes. The size is tested before w[3] is read.
    if (!w || size < 8 || size < 8 + 2u * w[3]) return false;
    out.image = {w[1], w[2]};
    // A button is 7 pixels larger than its image each way, so 16 by 15 gives 23 by 22.
    out.button = {LONG(w[1]) + 7, LONG(w[2]) + 7};
    out.ids.assign(w + 4, w + 4 + w[3]);
    UINT bitmapIds[3] = {toolbar, second, third};
    for (int i = 0; i < 3; ++i) {
        out.bitmaps[i] = LoadBitmapA(module, MAKEINTRESOURCEA(bitmapIds[i]));
        // A partly loaded set is released at once, so on failure out holds no bitmaps and no ids.
        if (!out.bitmaps[i]) { out.Free(); return false; }
    }
    return true;
}
