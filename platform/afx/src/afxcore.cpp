// CObject, run-time classes, the process-wide module-state chain, the
// current module state of each thread and the global locks.
#include <afx.h>
#include <afxdll.h>
#include <string.h>

// ---------------------------------------------------------------------------
// Global locks

namespace {

// Keeps the process-wide locks, the chain of module states and each thread's current state, and
// finds run-time classes by name through them. A module joins the chain with
// AfxRegisterModuleState; the instance, resource and name getters then ask AfxGetModuleState,
// which falls back from the thread's state to the program's and then to the framework's. Changes
// to the chain and searches of the class lists hold CRIT_RUNTIMECLASSLIST. The critical sections
// sit in one object that creates them all together and deletes them at its end.
struct GlobalLocks
{
    CRITICAL_SECTION cs[CRIT_MAX];
    GlobalLocks() { for (auto& c : cs) ::InitializeCriticalSection(&c); }
    ~GlobalLocks() { for (auto& c : cs) ::DeleteCriticalSection(&c); }
};

// Built on first use, so a lock works even when a static object elsewhere registers a module
// before this file's own statics are set up.
GlobalLocks& Locks()
{
    static GlobalLocks s_locks;
    return s_locks;
}

// Process-wide module chain, guarded by CRIT_RUNTIMECLASSLIST.
AFX_MODULE_STATE* g_pFirstModule = NULL;
AFX_MODULE_STATE* g_pAppModule = NULL;

thread_local AFX_MODULE_STATE* t_pCurrentState = NULL;

} // namespace

// A type out of range is ignored here and, by the same test, in AfxUnlockGlobals, so the pair
// stays balanced. The thread that holds a lock may enter it again.
void AFXAPI AfxLockGlobals(int nLockType)
{
    if (nLockType >= 0 && nLockType < CRIT_MAX)
        ::EnterCriticalSection(&Locks().cs[nLockType]);
}

void AFXAPI AfxUnlockGlobals(int nLockType)
{
    if (nLockType >= 0 && nLockType < CRIT_MAX)
        ::LeaveCriticalSection(&Locks().cs[nLockType]);
}

// ---------------------------------------------------------------------------
// Module states

void AFXAPI AfxRegisterModuleState(AFX_MODULE_STATE* pState)
{
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    pState->m_pNextModule = g_pFirstModule;
    g_pFirstModule = pState;
    // The first registered state that is not a DLL's becomes the program's; later ones do not
    // replace it.
    if (!pState->m_bDLL && g_pAppModule == NULL)
        g_pAppModule = pState;
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
}

void AFXAPI AfxUnregisterModuleState(AFX_MODULE_STATE* pState)
{
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    // pp is the address of the link that leads to a state, so the head of the chain is removed
    // like any other. A state that is not in the chain changes nothing.
    for (AFX_MODULE_STATE** pp = &g_pFirstModule; *pp != NULL; pp = &(*pp)->m_pNextModule)
        if (*pp == pState)
        {
            *pp = pState->m_pNextModule;
            break;
        }
    if (g_pAppModule == pState)
        g_pAppModule = NULL;
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    if (t_pCurrentState == pState)
        t_pCurrentState = NULL;
}

AFX_MODULE_STATE* AFXAPI AfxGetFrameworkModuleState()
{
    return AfxGetStaticModuleState();   // the static part linked into this DLL
}

AFX_MODULE_STATE* AFXAPI AfxGetFirstModuleState()
{
    return g_pFirstModule;
}

AFX_MODULE_STATE* AFXAPI AfxGetAppModuleState()
{
    AFX_MODULE_STATE* pState = g_pAppModule;
    // A host that did not link the framework (a COM host, regsvr32) has no
    // program state of ours: the framework's own stands in for it.
    return pState != NULL ? pState : AfxGetFrameworkModuleState();
}

AFX_MODULE_STATE* AFXAPI AfxGetModuleState()
{
    AFX_MODULE_STATE* pState = t_pCurrentState;
    return pState != NULL ? pState : AfxGetAppModuleState();
}

// Returns the state that was in effect, not the raw thread pointer: a thread still at NULL gets
// the fallback state back, and restoring that one makes it explicit. Passing NULL puts the thread
// back on the fallback.
AFX_MODULE_STATE* AFXAPI AfxSetModuleState(AFX_MODULE_STATE* pNewState)
{
    AFX_MODULE_STATE* pPrev = AfxGetModuleState();
    t_pCurrentState = pNewState;
    return pPrev;
}

HINSTANCE AFXAPI AfxGetInstanceHandle()
{
    return AfxGetModuleState()->m_hCurrentInstanceHandle;
}

HINSTANCE AFXAPI AfxGetResourceHandle()
{
    return AfxGetModuleState()->m_hCurrentResourceHandle;
}

void AFXAPI AfxSetResourceHandle(HINSTANCE hInstResource)
{
    AfxGetModuleState()->m_hCurrentResourceHandle = hInstResource;
}

LPCTSTR AFXAPI AfxGetAppName()
{
    return AfxGetModuleState()->m_lpszCurrentAppName;
}

// ---------------------------------------------------------------------------
// Run-time classes

CRuntimeClass CObject::classCObject = {
    "CObject", (int)sizeof(CObject), 0xFFFF, NULL, NULL, NULL };

CRuntimeClass* PASCAL CObject::GetThisClass() { return &classCObject; }
CRuntimeClass* PASCAL CObject::_GetBaseClass() { return NULL; }
CRuntimeClass* CObject::GetRuntimeClass() const { return &classCObject; }
CObject::~CObject() {}
void CObject::Serialize(CArchive&) {}
void CObject::AssertValid() const {}
void CObject::Dump(CDumpContext&) const {}

BOOL CObject::IsSerializable() const
{
    // Schema 0xFFFF, which CObject itself carries, marks a class that cannot be serialized.
    return GetRuntimeClass()->m_wSchema != 0xFFFF;
}

BOOL CObject::IsKindOf(const CRuntimeClass* pClass) const
{
    return GetRuntimeClass()->IsDerivedFrom(pClass);
}

// Compares addresses, not names, from this class up to the root. A class counts as derived from
// itself, and a NULL argument gives FALSE.
BOOL CRuntimeClass::IsDerivedFrom(const CRuntimeClass* pBaseClass) const
{
    for (const CRuntimeClass* p = this; p != NULL; p = p->GetBaseClass())
        if (p == pBaseClass)
            return TRUE;
    return FALSE;
}

CObject* CRuntimeClass::CreateObject()
{
    if (m_pfnCreateObject == NULL)
        return NULL;
    // Only CException pointers are turned into NULL; an exception of another type reaches the
    // caller.
    try
    {
        return (*m_pfnCreateObject)();
    }
    catch (CException* e)
    {
        e->Delete();   // a class that cannot be made is reported as NULL
    }
    return NULL;
}

CRuntimeClass* AFXAPI AfxFindRuntimeClass(LPCSTR lpszClassName, AFX_MODULE_STATE* pState)
{
    if (lpszClassName == NULL)
        return NULL;
    if (pState == NULL)
        pState = AfxGetModuleState();
    CRuntimeClass* pFound = NULL;
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    for (CRuntimeClass* p = pState->m_pClassList; p != NULL; p = p->m_pNextClass)
        if (strcmp(p->m_lpszClassName, lpszClassName) == 0)
        {
            pFound = p;
            break;
        }
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    return pFound;
}

CRuntimeClass* PASCAL CRuntimeClass::FromName(LPCSTR lpszClassName)
{
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    CRuntimeClass* p = AfxFindRuntimeClass(lpszClassName, pState);
    if (p != NULL || lpszClassName == NULL)
        return p;
    // then the program's extension libraries, in load order
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    // The inner break leaves just one library's list; the p == NULL test ends the outer walk, so
    // the first library with a match wins.
    for (CDynLinkLibrary* pDLL = AfxGetFirstDynLinkLibrary(); pDLL != NULL && p == NULL;
         pDLL = pDLL->m_pNextDLL)
        for (CRuntimeClass* pClass = pDLL->m_pClassList; pClass != NULL; pClass = pClass->m_pNextClass)
            if (strcmp(pClass->m_lpszClassName, lpszClassName) == 0)
            {
                p = pClass;
                break;
            }
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
    // The framework's own classes come last, and are skipped when its state was the one searched
    // at the start.
    if (p == NULL && pState != AfxGetFrameworkModuleState())
        p = AfxFindRuntimeClass(lpszClassName, AfxGetFrameworkModuleState());
    return p;
}

