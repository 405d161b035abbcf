// The per-module part of the framework: linked into every module (and into
// QuireAfx.dll itself), so each one owns exactly one AFX_MODULE_STATE and its
// run-time classes land in its own class list.
#include <afx.h>

#include <cstdlib>
#include <new>

namespace {

struct StaticModuleState
{
    AFX_MODULE_STATE state;

    StaticModuleState()
    {
        HMODULE hModule = NULL;
        // An address inside this module names the module we are linked into.
        ::GetModuleHandleExA(GET_MODULE_HANDLE_EX_FLAG_FROM_ADDRESS |
                                 GET_MODULE_HANDLE_EX_FLAG_UNCHANGED_REFCOUNT,
                             (LPCSTR)(void*)&AfxGetStaticModuleState, &hModule);
        state.m_bDLL = hModule != ::GetModuleHandleA(NULL);
        state.m_pCurrentWinApp = NULL;
        state.m_hCurrentInstanceHandle = (HINSTANCE)hModule;
        state.m_hCurrentResourceHandle = (HINSTANCE)hModule;
        state.m_lpszCurrentAppName = NULL;
        state.m_pClassList = NULL;
        state.m_pNextModule = NULL;
        AfxRegisterModuleState(&state);
    }
    ~StaticModuleState() { AfxUnregisterModuleState(&state); }
};

} // namespace

AFX_MODULE_STATE* AFXAPI AfxGetStaticModuleState()
{
    // Built on first use, so classes registered by static objects of any
    // translation unit find it regardless of initialisation order.
    static StaticModuleState s_state;
    return &s_state.state;
}

void AFXAPI AfxClassInit(CRuntimeClass* pNewClass)
{
    AFX_MODULE_STATE* pState = AfxGetStaticModuleState();
    AfxLockGlobals(CRIT_RUNTIMECLASSLIST);
    pNewClass->m_pNextClass = pState->m_pClassList;
    pState->m_pClassList = pNewClass;
    AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST);
}

AFX_CLASSINIT::AFX_CLASSINIT(CRuntimeClass* pNewClass)
{
    AfxClassInit(pNewClass);
}

// The state exists (and an EXE's is known as the program's) before main()
// or DllMain run, even in a module that declares no classes.
static AFX_MODULE_STATE* const s_pForceState = AfxGetStaticModuleState();

// ---------------------------------------------------------------------------
// Out of memory in a module built on the framework is CMemoryException*, the
// exception its code catches. The operators are defined here, in the piece
// linked into each such module, so that they bind inside those modules only:
// code built without the framework (the kit, its codecs, the runtime) keeps
// the standard operators and gets std::bad_alloc, whatever else is loaded.
// No process-wide new handler is installed. Blocks come from the one C
// runtime heap, so any module may free what another allocated.

void* operator new(size_t size)
{
    void* p = std::malloc(size != 0 ? size : 1);
    if (p == NULL)
        AfxThrowMemoryException();
    return p;
}

void* operator new[](size_t size)
{
    return ::operator new(size);
}

namespace
{
void (*s_pfnModuleFree)(void*) = NULL;

inline void ModuleFree(void* p) noexcept
{
    if (s_pfnModuleFree != NULL)
        s_pfnModuleFree(p);
    else
        std::free(p);
}
} // namespace

void AfxSetModuleFree(void (*pfnFree)(void*))
{
    s_pfnModuleFree = pfnFree;
}

void operator delete(void* p) noexcept
{
    ModuleFree(p);
}

void operator delete[](void* p) noexcept
{
    ModuleFree(p);
}

void operator delete(void* p, size_t) noexcept
{
    ModuleFree(p);
}

void operator delete[](void* p, size_t) noexcept
{
    ModuleFree(p);
}
