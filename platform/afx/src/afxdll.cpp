// Extension libraries: the process-wide list, module init and termination,
// library loading and the resource search chain.
#include <afxdll.h>

namespace {

// Guarded by CRIT_RUNTIMECLASSLIST, like the class lists it leads to.
CDynLinkLibrary* g_pFirstDLL = NULL;

} // namespace

IMPLEMENT_DYNAMIC(CDynLinkLibrary, CObject)

CDynLinkLibrary::CDynLinkLibrary(AFX_EXTENSION_MODULE& state, BOOL bSystem)
    : m_hModule(state.hModule), m_hResource(state.hResource),
      m_pClassList(state.pFirstSharedClass), m_bSystem(bSystem), m_pNextDLL(NULL)
{
    AddToList();
}

CDynLinkLibrary::CDynLinkLibrary(HINSTANCE hModule, HINSTANCE hResource)
    : m_hModule(hModule), m_hResource(hResource), m_pClassList(NULL),
      m_bSystem(FALSE), m_pNextDLL(NULL)
{
    AddToList();
}

void CDynLinkLibrary::AddToList()
{
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    CDynLinkLibrary** pp = &g_pFirstDLL;
    while (*pp != NULL)
        pp = &(*pp)->m_pNextDLL;
    *pp = this;
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
}

CDynLinkLibrary::~CDynLinkLibrary()
{
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    for (CDynLinkLibrary** pp = &g_pFirstDLL; *pp != NULL; pp = &(*pp)->m_pNextDLL)
        if (*pp == this)
        {
            *pp = m_pNextDLL;
            break;
        }
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
}

CDynLinkLibrary* AFXAPI AfxGetFirstDynLinkLibrary()
{
    return g_pFirstDLL;
}

BOOL AFXAPI AfxInitExtensionModule(AFX_EXTENSION_MODULE& state, HMODULE hModule,
                                   AFX_MODULE_STATE* pModuleState)
{
    if (hModule == NULL)
        return FALSE;
    if (state.bInitialized)
        return TRUE;

    // Without the module's own state, find it among the registered ones.
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    if (pModuleState == NULL)
        for (AFX_MODULE_STATE* p = AfxGetFirstModuleState(); p != NULL; p = p->m_pNextModule)
            if (p->m_hCurrentInstanceHandle == (HINSTANCE)hModule)
            {
                pModuleState = p;
                break;
            }
    // Static registration has run before the entry point: the list is whole.
    state.pFirstSharedClass = pModuleState != NULL ? pModuleState->m_pClassList : NULL;
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);

    state.hModule = hModule;
    state.hResource = hModule;
    state.pModuleState = pModuleState;
    state.bInitialized = TRUE;
    return TRUE;
}

void AFXAPI AfxTermExtensionModule(AFX_EXTENSION_MODULE& state, BOOL /*bAll*/)
{
    if (!state.bInitialized)
        return;

    // Unlink under the lock, delete outside it: a destructor takes it again.
    CDynLinkLibrary* pDoomed = NULL;
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    for (CDynLinkLibrary** pp = &g_pFirstDLL; *pp != NULL; )
    {
        CDynLinkLibrary* pDLL = *pp;
        if (pDLL->m_hModule == state.hModule)
        {
            *pp = pDLL->m_pNextDLL;
            pDLL->m_pNextDLL = pDoomed;
            pDoomed = pDLL;
        }
        else
            pp = &pDLL->m_pNextDLL;
    }
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);

    while (pDoomed != NULL)
    {
        CDynLinkLibrary* pNext = pDoomed->m_pNextDLL;
        pDoomed->m_pNextDLL = NULL;   // already off the list
        delete pDoomed;
        pDoomed = pNext;
    }
    state.bInitialized = FALSE;
}

HINSTANCE AFXAPI AfxLoadLibrary(LPCTSTR lpszModuleName)
{
    AfxLockGlobals(CRIT_DYNLINKLIST);
    HINSTANCE hInst = ::LoadLibraryA(lpszModuleName);
    AfxUnlockGlobals(CRIT_DYNLINKLIST);
    return hInst;
}

BOOL AFXAPI AfxFreeLibrary(HINSTANCE hInstLib)
{
    if (hInstLib == NULL)
        return FALSE;
    AfxLockGlobals(CRIT_DYNLINKLIST);
    BOOL bResult = ::FreeLibrary(hInstLib);
    AfxUnlockGlobals(CRIT_DYNLINKLIST);
    return bResult;
}
