// Entry point of the class library: an extension module of the framework
// whose resources all live in the resource library QuireviewRes.dll.
#include <afxdll.h>
#include "ClassLibInternal.h"
#include <string.h>
#include <string>

namespace {

AFX_EXTENSION_MODULE s_classLibDLL;
HINSTANCE s_hResource = NULL;   // the resource library, or this module

// The resource library from this module's own folder (the program's, when
// installed), never from wherever the library search would also look.
HINSTANCE LoadResourceLibrary(HINSTANCE hSelf)
{
    std::wstring path(32768, L'\0');
    DWORD n = ::GetModuleFileNameW(hSelf, &path[0], (DWORD)path.size());
    if (n == 0 || n >= path.size())
        return NULL;
    path.resize(n);
    path.erase(path.find_last_of(L"\\/") + 1);
    path += L"QuireviewRes.dll";
    return ::LoadLibraryW(path.c_str());
}

// The tool managers that the program creates automatically.
const char* const s_autoLoadClasses[] = {
    "CCropMan", "CLensMan", "CFreehandMan", "CArrowMan", "CRubberStampMan",
    "CAddTextMan", "CStickyNoteMan", "CHighlightMan", "CHyperlinkMan",
    "CDImageMan", "CSelectionMan", "CEditOCRMan",
};

} // namespace

extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID)
{
    if (dwReason == DLL_PROCESS_ATTACH)
    {
        if (!AfxInitExtensionModule(s_classLibDLL, hInstance))
            return FALSE;
        CDynLinkLibrary* pDLL = new CDynLinkLibrary(s_classLibDLL);
        // Loaded once for the life of the process; without it the module's
        // own handle stays, which holds no resources.
        HINSTANCE hResource = LoadResourceLibrary(hInstance);
        if (hResource != NULL)
            pDLL->m_hResource = hResource;
        s_hResource = pDLL->m_hResource;
    }
    else if (dwReason == DLL_PROCESS_DETACH)
        AfxTermExtensionModule(s_classLibDLL);
    return TRUE;
}

// Asked by the class broker for each class it catalogues.
extern "C" BOOL WINAPI IsAutoLoad(LPCSTR lpszClassName)
{
    if (lpszClassName == NULL)
        return FALSE;
    for (const char* pszName : s_autoLoadClasses)
        if (strcmp(pszName, lpszClassName) == 0)
            return TRUE;
    return FALSE;
}

BOOL LoadClassLibString(CString& rString, UINT nID)
{
    HINSTANCE hPrevious = AfxGetResourceHandle();
    AfxSetResourceHandle(s_hResource);
    BOOL bLoaded = rString.LoadString(nID);
    AfxSetResourceHandle(hPrevious);
    return bLoaded;
}
