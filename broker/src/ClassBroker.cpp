/*
 * Catalogues the classes of the modules beside the program by loading each module just long enough
 * to record what it declares, and loads a module again when an object of one of its classes is
 * wanted. Each entry counts its own loads and looks its class up afresh whenever that count leaves
 * zero. The auto-load functions walk the same list and pass over entries whose flag is clear.
 * Nothing can be found until LoadDLLModules or AddClassInfo has run, and FreeMemory invalidates
 * every entry pointer and position handed out before.
 */
#include "ClassBroker.h"
#include <afxdll.h>
#include <mbstring.h>
#include <stdlib.h>

namespace {

typedef BOOL (WINAPI* PFN_ISAUTOLOAD)(LPCSTR lpszClassName);

// The last module asked for its "IsAutoLoad" export and what it answered.
// Forgotten whenever the broker unloads a module, so that a module loaded
// later at the same address is never called through a stale pointer.
HINSTANCE g_hLastAutoLoadModule = NULL;
PFN_ISAUTOLOAD g_pfnLastAutoLoad = NULL;

void ForgetAutoLoadExport()
{
    g_hLastAutoLoadModule = NULL;
    g_pfnLastAutoLoad = NULL;
}

// The remembered export goes first, since its address may lie in the module about to be unmapped.
// If other loads keep the module in memory, the only cost is one more export lookup.
void UnloadModule(HINSTANCE hModule)
{
    ForgetAutoLoadExport();
    AfxFreeLibrary(hModule);
}

// Holds the framework's lock of the class and extension-module lists for
// one scope, so that no exception leaves it held.
class CListLock
{
public:
    CListLock() { AfxLockGlobals(CRIT_RUNTIMECLASSLIST); }
    ~CListLock() { AfxUnlockGlobals(CRIT_RUNTIMECLASSLIST); }
    // A copy would release the lock a second time from its own destructor.
    CListLock(const CListLock&) = delete;
    CListLock& operator=(const CListLock&) = delete;
};

BOOL SameName(LPCSTR lpsz1, LPCSTR lpsz2)
{
    return _mbscmp((const unsigned char*)lpsz1, (const unsigned char*)lpsz2) == 0;
}

} // namespace

// ---------------------------------------------------------------------------
// CClassInfo

CClassInfo::CClassInfo(LPCSTR lpszClassName, CRuntimeClass* pClass,
                       LPCSTR lpszModulePath, BOOL bAutoLoad)
    : m_strClassName(lpszClassName), m_pObjectClass(pClass),
      m_strModulePath(lpszModulePath), m_hModule(NULL), m_nLoadCount(0),
      m_bAutoLoad(bAutoLoad)
{
}

CClassInfo::CClassInfo(const CClassInfo& src)
    : m_strClassName(src.m_strClassName), m_pObjectClass(src.m_pObjectClass),
      m_strModulePath(src.m_strModulePath), m_hModule(src.m_hModule),
      m_nLoadCount(src.m_nLoadCount), m_bAutoLoad(src.m_bAutoLoad)
{
}

CClassInfo& CClassInfo::operator=(const CClassInfo& src)
{
    m_strClassName = src.m_strClassName;
    m_pObjectClass = src.m_pObjectClass;
    m_strModulePath = src.m_strModulePath;
    m_hModule = src.m_hModule;
    m_nLoadCount = src.m_nLoadCount;
    m_bAutoLoad = src.m_bAutoLoad;
    return *this;
}

CClassInfo::~CClassInfo()
{
}

// Keeps the handle and the count in step: the handle is non-NULL exactly while the count is above
// zero. Only the first load searches for the class; later ones just count, as the module cannot
// have moved meanwhile.
BOOL CClassInfo::LoadLibrary()
{
    if (m_nLoadCount != 0)
    {
        m_nLoadCount++;
        return TRUE;
    }

    m_hModule = AfxLoadLibrary(m_strModulePath);
    if (m_hModule == NULL)
        return FALSE;
    m_nLoadCount = 1;

    // The module may lie at another address than when it was scanned.
    CRuntimeClass* pFound = NULL;
    {
        CListLock lock;
        for (CDynLinkLibrary* pDLL = AfxGetFirstDynLinkLibrary();
             pDLL != NULL && pFound == NULL; pDLL = pDLL->m_pNextDLL)
        {
            if (pDLL->m_hModule != (HMODULE)m_hModule)
                continue;
            for (CRuntimeClass* pClass = pDLL->m_pClassList; pClass != NULL;
                 pClass = pClass->m_pNextClass)
                if (SameName(pClass->m_lpszClassName, m_strClassName))
                {
                    pFound = pClass;
                    break;
                }
        }
    }

    // The load made above is given back, so a failed call leaves the entry unloaded and needs no
    // FreeLibrary from the caller.
    if (pFound == NULL)
    {
        UnloadModule(m_hModule);
        m_hModule = NULL;
        m_nLoadCount = 0;
        return FALSE;
    }
    m_pObjectClass = pFound;
    return TRUE;
}

void CClassInfo::FreeLibrary()
{
    if (m_nLoadCount <= 0)
        return;   // not loaded through this entry: nothing to release
    if (--m_nLoadCount == 0)
    {
        UnloadModule(m_hModule);
        m_hModule = NULL;
    }
}

// ---------------------------------------------------------------------------
// CClassBroker

CPtrList CClassBroker::m_listClasses(10);

void PASCAL CClassBroker::LoadDLLModules(const char* ext)
{
    if (ext == NULL || *ext == '\0')
        return;

    // The program's folder: that of the program's own module.
    AFX_MODULE_STATE* pAppState = AfxGetAppModuleState();
    HINSTANCE hProgram = (pAppState != NULL && !pAppState->m_bDLL)
                             ? pAppState->m_hCurrentInstanceHandle : NULL;
    // Without a framework state, or with one that belongs to a DLL, the executable of the process
    // stands for the program.
    if (hProgram == NULL)
        hProgram = ::GetModuleHandleA(NULL);

    char szPath[_MAX_PATH];
    DWORD nLen = ::GetModuleFileNameA(hProgram, szPath, _MAX_PATH);
    if (nLen == 0 || nLen >= _MAX_PATH)
        return;   // a cut-off name would name some other folder
    szPath[nLen] = '\0';

    char szDrive[_MAX_DRIVE], szDir[_MAX_DIR];
    _splitpath(szPath, szDrive, szDir, NULL, NULL);
    // The directory part keeps its trailing backslash, so C:\App\Main.exe with the extension "dll"
    // gives the pattern C:\App\*.dll.
    CString strFolder = CString(szDrive) + szDir;
    CString strPattern = strFolder + "*." + ext;

    WIN32_FIND_DATAA fd;
    HANDLE hFind = ::FindFirstFileA(strPattern, &fd);
    if (hFind == INVALID_HANDLE_VALUE)
        return;

    // A file that is no loadable module must not bring up a system message.
    UINT nOldErrorMode = ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
    HINSTANCE hModule = NULL;
    try
    {
        do
        {
            // In this do-while loop, continue still evaluates the condition and so moves on to the
            // next file.
            if (fd.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY)
                continue;
            CString strModule = strFolder + fd.cFileName;
            hModule = AfxLoadLibrary(strModule);
            if (hModule == NULL)
                continue;
            {
                CListLock lock;
                for (CDynLinkLibrary* pDLL = AfxGetFirstDynLinkLibrary(); pDLL != NULL;
                     pDLL = pDLL->m_pNextDLL)
                {
                    if (pDLL->m_hModule != (HMODULE)hModule)
                        continue;
                    // The entry keeps its own copy of the name, which otherwise would vanish with
                    // the module. A module that registered no CDynLinkLibrary adds no entries.
                    for (CRuntimeClass* pClass = pDLL->m_pClassList; pClass != NULL;
                         pClass = pClass->m_pNextClass)
                        AddClassInfo(pClass->m_lpszClassName, pClass, strModule,
                                     IsAutoLoad(hModule, pClass));
                }
            }
            UnloadModule(hModule);
            // Tells the handler below that no module is held, so an exception while the next path
            // is built does not unload this one twice.
            hModule = NULL;
        }
        while (::FindNextFileA(hFind, &fd));
    }
    catch (...)
    {
        // Out of memory while cataloguing: keep what is catalogued so far.
        if (hModule != NULL)
            UnloadModule(hModule);
        ::SetErrorMode(nOldErrorMode);
        ::FindClose(hFind);
        throw;
    }
    ::SetErrorMode(nOldErrorMode);
    ::FindClose(hFind);
}

// The list owns the entry once AddHead returns; until then it is deleted here on failure. Adding
// at the head lets a later entry hide an earlier one of the same name from GetClassInfo, though
// both stay in the list.
void PASCAL CClassBroker::AddClassInfo(LPCSTR lpszClassName, CRuntimeClass* pClass,
                                       LPCSTR lpszModulePath, BOOL bAutoLoad)
{
    CClassInfo* pInfo = new CClassInfo(lpszClassName, pClass, lpszModulePath, bAutoLoad);
    try
    {
        m_listClasses.AddHead(pInfo);
    }
    catch (...)
    {
        delete pInfo;
        throw;
    }
}

CClassInfo* PASCAL CClassBroker::GetClassInfo(const char* lpszName)
{
    if (lpszName == NULL)
        return NULL;
    for (POSITION pos = m_listClasses.GetHeadPosition(); pos != NULL; )
    {
        CClassInfo* pInfo = (CClassInfo*)m_listClasses.GetNext(pos);
        if (SameName(pInfo->m_strClassName, lpszName))
            return pInfo;
    }
    return NULL;
}

POSITION PASCAL CClassBroker::GetHeadPosition()
{
    return m_listClasses.GetHeadPosition();
}

// The position must not be NULL on entry; it becomes NULL once the last entry has been returned.
CClassInfo* PASCAL CClassBroker::GetNext(POSITION& rPosition)
{
    return (CClassInfo*)m_listClasses.GetNext(rPosition);
}

void PASCAL CClassBroker::FreeMemory()
{
    while (!m_listClasses.IsEmpty())
    {
        CClassInfo* pInfo = (CClassInfo*)m_listClasses.RemoveHead();
        // An entry loaded three times needs three releases; the last one clears the handle and
        // ends this loop.
        while (pInfo->IsLibraryLoaded())
            pInfo->FreeLibrary();
        delete pInfo;
    }
    ForgetAutoLoadExport();
}

// ---------------------------------------------------------------------------
// Free functions

BOOL WINAPI IsAutoLoad(HINSTANCE hModule, CRuntimeClass* pClass)
{
    if (hModule == NULL || pClass == NULL || pClass->m_lpszClassName == NULL)
        return FALSE;
    // A missing export is remembered too, as NULL, so a module with five classes is searched once,
    // whatever the outcome.
    if (hModule != g_hLastAutoLoadModule)
    {
        g_pfnLastAutoLoad = (PFN_ISAUTOLOAD)(void*)::GetProcAddress(hModule, "IsAutoLoad");
        g_hLastAutoLoadModule = hModule;
    }
    if (g_pfnLastAutoLoad == NULL)
        return FALSE;
    return (*g_pfnLastAutoLoad)(pClass->m_lpszClassName) != 0;
}

namespace {

// GetNext moves pos past the entry it returns, so the entry's own position is saved first. With
// the flags FALSE, TRUE, FALSE, TRUE, a search from the head stops at the second entry, and one
// from the third stops at the fourth.
POSITION NextAutoLoad(POSITION pos)
{
    while (pos != NULL)
    {
        POSITION posEntry = pos;
        if (CClassBroker::GetNext(pos)->AutoLoad())
            return posEntry;
    }
    return NULL;
}

} // namespace

POSITION WINAPI GetAutoLoadStartPosition()
{
    return NextAutoLoad(CClassBroker::GetHeadPosition());
}

CObject* WINAPI GetAutoLoadNext(POSITION& rPosition)
{
    if (rPosition == NULL)
        return NULL;
    CClassInfo* pInfo = CClassBroker::GetNext(rPosition);
    // Moving on before the load lets a walk continue past an entry that fails. NULL is therefore
    // no sign of the end; callers must test the position instead.
    rPosition = NextAutoLoad(rPosition);

    // Only an unloaded entry is loaded, so repeated walks add no further loads. The module stays
    // loaded after the return, as the new object's code lives in it.
    if (!pInfo->IsLibraryLoaded() && !pInfo->LoadLibrary())
        return NULL;
    CRuntimeClass* pClass = pInfo->GetObjectClass();
    return pClass != NULL ? pClass->CreateObject() : NULL;
}
