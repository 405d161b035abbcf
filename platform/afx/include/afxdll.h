// Extension modules: DLLs that add their run-time classes and resources to
// the program.  Each one, on load, records itself in the process-wide list
// of extension libraries (a CDynLinkLibrary holding its module handle, its
// resource handle and its class list); resource lookups and the class broker
// walk that list.  The list lives in QuireAfx.dll, once per process.
//
// Locking: the list of extension libraries is guarded by the same global
// lock as the run-time class lists, CRIT_RUNTIMECLASSLIST.  Never load or
// unload a module while holding it: a module's entry point takes it.
#ifndef QUIRE_AFXDLL_H
#define QUIRE_AFXDLL_H

#include "afx.h"

// Filled by AfxInitExtensionModule from the module's entry point.
struct AFX_EXTENSION_MODULE
{
    BOOL bInitialized;
    HMODULE hModule;
    HMODULE hResource;
    CRuntimeClass* pFirstSharedClass;   // head of the module's class list
    AFX_MODULE_STATE* pModuleState;     // the module's own state
};

class AFX_CORE_API CDynLinkLibrary : public CObject
{
    DECLARE_DYNAMIC(CDynLinkLibrary)
public:
    // Adds the library to the end of the program's list of extension
    // libraries (resources are searched in load order).
    explicit CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem = FALSE);
    CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource);
    virtual ~CDynLinkLibrary();   // takes the library off the list

    HMODULE m_hModule;
    HMODULE m_hResource;
    CRuntimeClass* m_pClassList;   // the module's classes, through m_pNextClass
    BOOL m_bSystem;                // a framework module, not the program's
    CDynLinkLibrary* m_pNextDLL;   // next on the program's list

private:
    void AddToList();
};

// Head of the program's list of extension libraries; walk m_pNextDLL while
// holding AfxLockGlobals(CRIT_RUNTIMECLASSLIST).
AFX_CORE_API CDynLinkLibrary* AFXAPI AfxGetFirstDynLinkLibrary();

// Records the module's handles and class list; FALSE for a NULL module.
// pModuleState: the module's own state (the inline overload passes it).
AFX_CORE_API BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule,
                                                AFX_MODULE_STATE* pModuleState);
inline BOOL AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule)
{
    return AfxInitExtensionModule(state, hModule, AfxGetStaticModuleState());
}
// Deletes the module's CDynLinkLibrary objects (from DLL_PROCESS_DETACH).
AFX_CORE_API void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL bAll = FALSE);

// LoadLibrary / FreeLibrary, serialised by the framework (CRIT_DYNLINKLIST).
AFX_CORE_API HINSTANCE AFXAPI AfxLoadLibrary(LPCTSTR lpszModuleName);
AFX_CORE_API BOOL AFXAPI AfxFreeLibrary(HINSTANCE hInstLib);

// The module holding a resource: the current resource handle when it has
// it, else the first extension library that has it, else the framework's
// own module when it has it, else the current resource handle.
AFX_CORE_API HINSTANCE AFXAPI AfxFindResourceHandle(LPCTSTR lpszName, LPCTSTR lpszType);

// The usual entry point of an extension module, for modules that need
// nothing else at load time:  AFX_EXTENSION_DLLMAIN()
#define AFX_EXTENSION_DLLMAIN() \
    static AFX_EXTENSION_MODULE s_afxExtensionDLL; \
    extern "C" BOOL WINAPI DllMain(HINSTANCE hInstance, DWORD dwReason, LPVOID) \
    { \
        if (dwReason == DLL_PROCESS_ATTACH) \
        { \
            if (!AfxInitExtensionModule(s_afxExtensionDLL, hInstance)) \
                return FALSE; \
            new CDynLinkLibrary(s_afxExtensionDLL); \
        } \
        else if (dwReason == DLL_PROCESS_DETACH) \
            AfxTermExtensionModule(s_afxExtensionDLL); \
        return TRUE; \
    }

#endif // QUIRE_AFXDLL_H
