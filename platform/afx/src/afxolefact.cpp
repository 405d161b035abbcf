// Class factories, server registration, type-library registration, the
// OLE start-up calls and the application's count of held objects.
#include "afximpl.h"
#include <afxdisp.h>

#include <stdio.h>

// Puts the process's class factories on one list and registers, revokes or records them in the
// registry module by module. A client's request arrives at CreateInstance, which has
// OnCreateObject build the object and then hands the client its own reference. AfxOleInit must
// succeed before factories are registered, and AfxOleTerm revokes them before it takes OLE down.
// Locks taken through LockServer or AfxOleLockApp share one count, and its return to zero may
// close the program. The registration functions write and delete the keys under HKEY_CLASSES_ROOT
// and take the path from the current module state, so that state must be the server's own.
IMPLEMENT_DYNAMIC(COleObjectFactory, CCmdTarget)

namespace {

// Every factory of the process, each with its module (CRIT_FACTORYLIST).
const int CRIT_FACTORYLIST = 4;
// Set at load time to a constant, so it is already NULL when a factory that is a global object
// runs its constructor.
COleObjectFactory* g_pFirstFactory = NULL;

// Changed only through the interlocked functions; zero means that nothing holds the program open.
LONG g_nObjectCount = 0;
// TRUE from a successful AfxOleInit until the full AfxOleTerm, so that OleInitialize and
// OleUninitialize stay paired. Both work on the calling thread, so start-up and teardown belong on
// the same one.
BOOL g_bOleInitialized = FALSE;
BOOL g_bControlContainer = FALSE;

// Holds the list lock for a scope, so a return from the middle of a walk, as in FromClassID, still
// releases it.
class CFactoryListLock
{
public:
    CFactoryListLock() { AfxLockGlobals(CRIT_FACTORYLIST); }
    ~CFactoryListLock() { AfxUnlockGlobals(CRIT_FACTORYLIST); }
};

} // namespace

// ---------------------------------------------------------------------------
// COleObjectFactory

BEGIN_INTERFACE_MAP(COleObjectFactory, CCmdTarget)
    INTERFACE_PART(COleObjectFactory, IID_IClassFactory, ClassFactory)
END_INTERFACE_MAP()

COleObjectFactory::COleObjectFactory(REFCLSID clsid, CRuntimeClass* pRuntimeClass,
                                     BOOL bMultiInstance, LPCTSTR lpszProgID,
                                     AFX_MODULE_STATE* pModuleState)
    : m_clsid(clsid), m_pRuntimeClass(pRuntimeClass), m_bMultiInstance(bMultiInstance),
      m_lpszProgID(lpszProgID), m_dwRegister(0), m_pNextFactory(NULL),
      m_pModuleState(pModuleState != NULL ? pModuleState : AfxGetModuleState())
{
    // New factories go in at the head: after A, B and C are built the list reads C, B, A. The
    // walks below therefore meet the newest factory first.
    CFactoryListLock lock;
    m_pNextFactory = g_pFirstFactory;
    g_pFirstFactory = this;
}

COleObjectFactory::~COleObjectFactory()
{
    // Revoked before it is unlinked and destroyed: OLE holds a pointer to m_xClassFactory, which
    // is part of this object, and must give it up first.
    Revoke();
    CFactoryListLock lock;
    // pp points at the link that leads to a factory, not at the factory, so removing the head and
    // removing one from the middle are the same assignment.
    for (COleObjectFactory** pp = &g_pFirstFactory; *pp != NULL; pp = &(*pp)->m_pNextFactory)
    {
        if (*pp == this)
        {
            *pp = m_pNextFactory;
            break;
        }
    }
}

BOOL COleObjectFactory::Register()
{
    // The registration cookie doubles as the flag: nonzero means registered, and a second call
    // changes nothing.
    if (m_dwRegister != 0)
        return TRUE;
    // One running program serves every client unless each needs its own.
    HRESULT hr = ::CoRegisterClassObject(m_clsid, (LPUNKNOWN)&m_xClassFactory,
                                         CLSCTX_LOCAL_SERVER,
                                         m_bMultiInstance ? REGCLS_SINGLEUSE : REGCLS_MULTIPLEUSE,
                                         &m_dwRegister);
    if (FAILED(hr))
    {
        // A failed attempt leaves the factory marked as unregistered, so Register can be tried
        // again and Revoke has nothing to undo.
        m_dwRegister = 0;
        return FALSE;
    }
    return TRUE;
}

void COleObjectFactory::Revoke()
{
    if (m_dwRegister != 0)
    {
        // The cookie is cleared before the call, so a Revoke that arrives while OLE is still
        // revoking finds zero and returns. It also makes repeated calls harmless, such as
        // RevokeAll after CreateInstance has revoked a single-use factory.
        DWORD dw = m_dwRegister;
        m_dwRegister = 0;
        ::CoRevokeClassObject(dw);
    }
}

CCmdTarget* COleObjectFactory::OnCreateObject()
{
    // CreateObject returns a CObject pointer and the cast below checks nothing, so the class must
    // be proved to derive from CCmdTarget first. The NULL result becomes E_OUTOFMEMORY in
    // CreateInstance.
    if (m_pRuntimeClass == NULL || !m_pRuntimeClass->IsDerivedFrom(RUNTIME_CLASS(CCmdTarget)))
        return NULL;
    return (CCmdTarget*)m_pRuntimeClass->CreateObject();
}

void COleObjectFactory::UpdateRegistry(LPCTSTR lpszProgID)
{
    // The argument wins over the factory's own ProgID. The chosen name serves as the ProgID, the
    // short type name and the long one; a factory without any name writes nothing.
    LPCTSTR lpszName = lpszProgID != NULL ? lpszProgID : m_lpszProgID;
    if (lpszName == NULL)
        return;
    // AfxOleRegisterServerClass reads the file path and the DLL flag from the current module
    // state, which must be that of the factory's module and not the caller's.
    AFX_MANAGE_STATE(m_pModuleState);
    AfxOleRegisterServerClass(m_clsid, lpszName, lpszName, lpszName, OAT_DISPATCH_OBJECT);
}

BOOL PASCAL COleObjectFactory::RegisterAll()
{
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    // One failure does not stop the walk: the remaining factories of this module are still
    // registered, and the result only tells that at least one failed.
    BOOL bResult = TRUE;
    CFactoryListLock lock;
    for (COleObjectFactory* p = g_pFirstFactory; p != NULL; p = p->m_pNextFactory)
        if (p->m_pModuleState == pState && !p->Register())
            bResult = FALSE;
    return bResult;
}

void PASCAL COleObjectFactory::RevokeAll()
{
    // Factories of other modules in the process stay registered; each module revokes its own.
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    CFactoryListLock lock;
    for (COleObjectFactory* p = g_pFirstFactory; p != NULL; p = p->m_pNextFactory)
        if (p->m_pModuleState == pState)
            p->Revoke();
}

BOOL PASCAL COleObjectFactory::UpdateRegistryAll(BOOL bRegister)
{
    AFX_MODULE_STATE* pState = AfxGetModuleState();
    BOOL bResult = TRUE;
    CFactoryListLock lock;
    for (COleObjectFactory* p = g_pFirstFactory; p != NULL; p = p->m_pNextFactory)
    {
        if (p->m_pModuleState != pState)
            continue;
        // Registration goes through the virtual-style UpdateRegistry of the factory, while removal
        // needs only the class ID and the ProgID. A failed removal is remembered and the walk goes
        // on.
        if (bRegister)
            p->UpdateRegistry();
        else if (!AfxOleUnregisterClass(p->m_clsid, p->m_lpszProgID))
            bResult = FALSE;
    }
    return bResult;
}

COleObjectFactory* PASCAL COleObjectFactory::GetFirstFactory()
{
    return g_pFirstFactory;
}

COleObjectFactory* PASCAL COleObjectFactory::FromClassID(REFCLSID clsid)
{
    // Searches the factories of every module, unlike the functions above that keep to the current
    // one.
    CFactoryListLock lock;
    for (COleObjectFactory* p = g_pFirstFactory; p != NULL; p = p->m_pNextFactory)
        if (IsEqualCLSID(p->m_clsid, clsid))
            return p;
    return NULL;
}

IMPLEMENT_IUNKNOWN(COleObjectFactory, ClassFactory)

STDMETHODIMP COleObjectFactory::XClassFactory::CreateInstance(LPUNKNOWN pUnkOuter, REFIID riid,
                                                              LPVOID* ppvObject)
{
    METHOD_PROLOGUE(COleObjectFactory, ClassFactory)
    if (ppvObject == NULL)
        return E_POINTER;
    *ppvObject = NULL;
    // The objects are not built as part of an outer object. The out pointer is already NULL here,
    // as it is on the other failing returns below it.
    if (pUnkOuter != NULL)
        return CLASS_E_NOAGGREGATION;
    // From here on the object's constructor and its resource lookups run in the module that owns
    // the factory, not in whichever module was current when OLE called.
    AFX_MANAGE_STATE(pThis->m_pModuleState);
    CCmdTarget* pTarget = NULL;
    HRESULT hr = S_OK;
    try
    {
        pTarget = pThis->OnCreateObject();
    }
    catch (CException* e)
    {
        // A C++ exception must not cross the COM boundary, so it is turned into an HRESULT.
        // Process reads the exception, so Delete has to follow it.
        hr = COleException::Process(e);
        e->Delete();
        return hr;
    }
    if (pTarget == NULL)
        return E_OUTOFMEMORY;
    // The object's own reference goes; the client's is the one left.
    hr = (HRESULT)pTarget->ExternalQueryInterface(&riid, ppvObject);
    // A new object starts with a count of 1. A successful query makes it 2 and this release brings
    // it back to 1, the client's. After a failed query the same release takes it from 1 to 0 and
    // destroys the object.
    pTarget->InternalRelease();
    if (SUCCEEDED(hr) && pThis->m_bMultiInstance)
        pThis->Revoke();   // a program of its own for every client
    return hr;
}

STDMETHODIMP COleObjectFactory::XClassFactory::LockServer(BOOL fLock)
{
    // A server lock counts just like a held object, so the last unlock can close the program too.
    if (fLock)
        AfxOleLockApp();
    else
        AfxOleUnlockApp();
    return S_OK;
}

// ---------------------------------------------------------------------------
// Start-up and the application's lifetime

BOOL AFXAPI AfxOleInit()
{
    if (g_bOleInitialized)
        return TRUE;
    HRESULT hr = ::OleInitialize(NULL);
    // S_FALSE, for a thread that was already initialized, passes as success; it too has to be
    // matched by one OleUninitialize.
    if (FAILED(hr))
        return FALSE;
    g_bOleInitialized = TRUE;
    return TRUE;
}

namespace {

// How long the apartment's teardown may take before the program ends
// without it.
const DWORD kUninitializeTimeout = 10000;

// Lives on the stack of AfxOleTerm, which must not return while the watching thread can still read
// it.
struct UninitializeWatch
{
    HANDLE hDone;
    UINT nExitCode;
};

// Waits on its own thread, since the one in OleUninitialize may be stuck. Only a timeout, after
// 10000 ms or 10 seconds, ends the process; a signalled event lets the thread finish normally.
DWORD WINAPI WatchUninitialize(LPVOID pv)
{
    UninitializeWatch* pWatch = (UninitializeWatch*)pv;
    if (::WaitForSingleObject(pWatch->hDone, kUninitializeTimeout) == WAIT_TIMEOUT)
    {
        // Wine's teardown can wait forever for an incoming call that has
        // already ended (a client's last releases racing the server's
        // exit). Every object is gone and every class revoked by now, so
        // the program ends rather than outlive its clients.
        ::OutputDebugStringA("OLE teardown did not finish; the program ends without it\n");
        ::TerminateProcess(::GetCurrentProcess(), pWatch->nExitCode);
    }
    return 0;
}

} // namespace

void AFXAPI AfxOleTerm(BOOL bJustRevoke)
{
    COleObjectFactory::RevokeAll();
    // With bJustRevoke new clients are kept out but OLE stays up, and a later call can still do
    // the full teardown.
    if (bJustRevoke || !g_bOleInitialized)
        return;
    // Cleared before the teardown, so a nested call made during it returns above instead of
    // uninitializing twice.
    g_bOleInitialized = FALSE;
    CWinApp* pApp = AfxGetApp();
    UninitializeWatch watch;
    watch.hDone = ::CreateEventA(NULL, TRUE, FALSE, NULL);
    // When the message loop has ended, the last message is WM_QUIT, whose wParam is the exit code.
    // The watcher ends the process with that same code.
    watch.nExitCode = pApp != NULL ? (UINT)pApp->m_msgCur.wParam : 0;
    // If the event or the thread cannot be made, the teardown simply runs unwatched.
    HANDLE hThread = watch.hDone != NULL
                         ? ::CreateThread(NULL, 0, WatchUninitialize, &watch, 0, NULL)
                         : NULL;
    ::OleUninitialize();
    // Signalling is not enough: the wait makes sure that the thread has stopped using watch and
    // the event before both go.
    if (hThread != NULL)
    {
        ::SetEvent(watch.hDone);
        ::WaitForSingleObject(hThread, INFINITE);
        ::CloseHandle(hThread);
    }
    if (watch.hDone != NULL)
        ::CloseHandle(watch.hDone);
}

void AFXAPI AfxEnableControlContainer(COccManager*)
{
    g_bControlContainer = TRUE;
}

BOOL AFXAPI AfxIsControlContainerEnabled()
{
    return g_bControlContainer;
}

void AFXAPI AfxOleLockApp()
{
    ::InterlockedIncrement(&g_nObjectCount);
}

void AFXAPI AfxOleUnlockApp()
{
    // A surplus unlock is ignored, so it neither takes the count below zero nor reports the
    // release of the last object again.
    if (g_nObjectCount <= 0)
        return;
    // The decrement's own result is tested, so of several threads unlocking together only the one
    // that moves the count from 1 to 0 acts.
    if (::InterlockedDecrement(&g_nObjectCount) == 0)
        AfxOleOnReleaseAllObjects();
}

BOOL AFXAPI AfxOleCanExitApp()
{
    return g_nObjectCount <= 0;
}

LONG AFXAPI AfxOleGetLockCount()
{
    return g_nObjectCount;
}

void AFXAPI AfxOleOnReleaseAllObjects()
{
    // A program the user started ends when the user says so.
    if (AfxOleGetUserCtrl())
        return;
    CWinApp* pApp = AfxGetApp();
    CWnd* pMainWnd = pApp != NULL ? pApp->m_pMainWnd : NULL;
    // The handle is checked with IsWindow too, since m_hWnd may name a window that is already
    // gone. A disabled main window, as under a modal dialog, gets no WM_CLOSE. Without a window a
    // program ends its message loop, but a DLL must leave its host's loop alone.
    if (pMainWnd != NULL && pMainWnd->m_hWnd != NULL && ::IsWindow(pMainWnd->m_hWnd))
    {
        // Posted: the last release may come from inside the object's own
        // destruction, which must finish before the windows go.
        if (pMainWnd->IsWindowEnabled())
            pMainWnd->PostMessage(WM_CLOSE);
    }
    else if (pApp != NULL && !AfxGetModuleState()->m_bDLL)
        AfxPostQuitMessage(0);
}

// AfxOleSetUserCtrl and AfxOleGetUserCtrl live with the command line,
// which sets the flag for embedded and automated starts.

// ---------------------------------------------------------------------------
// Registration

namespace {

// Creates the key if needed. A NULL value creates the key alone, and a NULL value name writes the
// key's default value.
BOOL SetKey(LPCTSTR lpszKey, LPCTSTR lpszValue, LPCTSTR lpszValueName = NULL)
{
    HKEY hKey;
    if (::RegCreateKeyExA(HKEY_CLASSES_ROOT, lpszKey, 0, NULL, 0, KEY_WRITE, NULL, &hKey, NULL)
        != ERROR_SUCCESS)
        return FALSE;
    LONG l = ERROR_SUCCESS;
    // REG_SZ data includes its terminator: "Apartment" has 9 characters and is stored as 10 bytes.
    if (lpszValue != NULL)
        l = ::RegSetValueExA(hKey, lpszValueName, 0, REG_SZ, (const BYTE*)lpszValue,
                             (DWORD)lstrlenA(lpszValue) + 1);
    ::RegCloseKey(hKey);
    return l == ERROR_SUCCESS;
}

CString ModuleFileName()
{
    char szPath[MAX_PATH + 1];
    DWORD n = ::GetModuleFileNameA(AfxGetModuleState()->m_hCurrentInstanceHandle, szPath, MAX_PATH);
    // A length of MAX_PATH means that the path was cut short. That counts as failure, like 0, and
    // gives an empty string, so a wrong path never reaches the registry.
    if (n == 0 || n >= MAX_PATH)
        return CString();
    szPath[n] = 0;
    return CString(szPath);
}

// The ProgID's registered class, to remove only what is ours.
BOOL ProgIDNamesClass(LPCTSTR lpszProgID, const CString& strCLSID)
{
    char szValue[64];
    LONG cb = sizeof(szValue);
    CString strKey = CString(lpszProgID) + "\\CLSID";
    if (::RegQueryValueA(HKEY_CLASSES_ROOT, strKey, szValue, &cb) != ERROR_SUCCESS)
        return TRUE;   // no class named: the key is only ours if it exists at all
    // Case is ignored, since the hexadecimal digits of a class ID may have been written in either
    // case.
    return lstrcmpiA(szValue, strCLSID) == 0;
}

} // namespace

BOOL AFXAPI AfxOleRegisterServerClass(REFCLSID clsid, LPCTSTR lpszClassName,
                                      LPCTSTR lpszShortTypeName, LPCTSTR lpszLongTypeName,
                                      OLE_APPTYPE nAppType, int nIconIndex)
{
    if (lpszClassName == NULL || *lpszClassName == 0)
        return FALSE;
    // Missing names fall back in order, long to short to class name: given only "Sample.Doc", all
    // three become "Sample.Doc".
    if (lpszShortTypeName == NULL)
        lpszShortTypeName = lpszClassName;
    if (lpszLongTypeName == NULL)
        lpszLongTypeName = lpszShortTypeName;
    CString strCLSID = AfxStringFromCLSID(clsid);
    CString strPath = ModuleFileName();
    if (strCLSID.IsEmpty() || strPath.IsEmpty())
        return FALSE;
    CString strKey = "CLSID\\" + strCLSID;
    BOOL bDLL = AfxGetModuleState()->m_bDLL;

    // The ProgID and the class ID must each lead to the other. The chain of && stops at the first
    // key that fails, and the keys written before it stay.
    BOOL bOK = SetKey(lpszClassName, lpszLongTypeName)
            && SetKey(CString(lpszClassName) + "\\CLSID", strCLSID)
            && SetKey(strKey, lpszLongTypeName)
            && SetKey(strKey + "\\ProgID", lpszClassName);
    if (bDLL)
        bOK = bOK && SetKey(strKey + "\\InprocServer32", strPath)
                  && SetKey(strKey + "\\InprocServer32", "Apartment", "ThreadingModel");
    else
    {
        // Quoted: a path with spaces must not be read as a shorter program
        // followed by arguments.
        bOK = bOK && SetKey(strKey + "\\LocalServer32", "\"" + strPath + "\"");
    }

    // Only types that can be embedded get these keys; a pure automation class skips them and stays
    // out of the Insert Object list. In a verb's value the name is followed by the menu flags and
    // the verb flags, where 2 puts the verb on the container's menu.
    if (nAppType == OAT_INPLACE_SERVER || nAppType == OAT_SERVER
        || nAppType == OAT_DOC_OBJECT_SERVER)
    {
        CString strIcon;
        strIcon.Format("%s,%d", (LPCTSTR)strPath, nIconIndex);
        char szApp[MAX_PATH];
        // lstrcpynA cuts the name to fit and always ends it with a zero.
        lstrcpynA(szApp, AfxGetAppName() != NULL ? AfxGetAppName() : lpszShortTypeName,
                  sizeof(szApp));
        // Edit (primary: in place where the server can) and Open.
        bOK = bOK && SetKey(CString(lpszClassName) + "\\Insertable", "")
                  && SetKey(strKey + "\\Insertable", "")
                  && SetKey(strKey + "\\InprocHandler32", "ole32.dll")
                  && SetKey(strKey + "\\Verb\\0", "&Edit,0,2")
                  && SetKey(strKey + "\\Verb\\1", "&Open,0,2")
                  && SetKey(strKey + "\\AuxUserType\\2", lpszShortTypeName)
                  && SetKey(strKey + "\\AuxUserType\\3", szApp)
                  && SetKey(strKey + "\\DefaultIcon", strIcon);
        // The container asks the object to redraw itself when it resizes it.
        DWORD dwMisc = OLEMISC_RECOMPOSEONRESIZE;
        // The value is stored as decimal text, here "1"; 16 characters hold the 10 digits that a
        // 32-bit number can need.
        char szMisc[16];
        wsprintfA(szMisc, "%lu", (unsigned long)dwMisc);
        bOK = bOK && SetKey(strKey + "\\MiscStatus", szMisc);
        if (nAppType == OAT_DOC_OBJECT_SERVER)
            bOK = bOK && SetKey(strKey + "\\DocObject", "0");
    }
    return bOK;
}

BOOL AFXAPI AfxOleUnregisterClass(REFCLSID clsid, LPCTSTR lpszProgID)
{
    CString strCLSID = AfxStringFromCLSID(clsid);
    if (strCLSID.IsEmpty())
        return FALSE;
    BOOL bOK = TRUE;
    LONG l = ::RegDeleteTreeA(HKEY_CLASSES_ROOT, "CLSID\\" + strCLSID);
    // A key that is already missing counts as removed, so unregistering twice succeeds.
    if (l != ERROR_SUCCESS && l != ERROR_FILE_NOT_FOUND)
        bOK = FALSE;
    // The ProgID may have been taken over by another class, whose registration must survive. The
    // test for NULL matters as well: RegDeleteTreeA without a subkey name would empty
    // HKEY_CLASSES_ROOT itself.
    if (lpszProgID != NULL && *lpszProgID != 0 && ProgIDNamesClass(lpszProgID, strCLSID))
    {
        l = ::RegDeleteTreeA(HKEY_CLASSES_ROOT, lpszProgID);
        if (l != ERROR_SUCCESS && l != ERROR_FILE_NOT_FOUND)
            bOK = FALSE;
    }
    return bOK;
}

BOOL AFXAPI AfxOleRegisterTypeLib(HINSTANCE hInstance, REFGUID tlid, LPCTSTR pszFileName,
                                  LPCTSTR pszHelpDir)
{
    char szModule[MAX_PATH + 1];
    DWORD n = ::GetModuleFileNameA(hInstance, szModule, MAX_PATH);
    if (n == 0 || n >= MAX_PATH)
        return FALSE;
    szModule[n] = 0;
    CString strFolder(szModule);
    int iSlash = strFolder.ReverseFind('\\');
    strFolder = iSlash >= 0 ? strFolder.Left(iSlash) : CString();
    CString strPath = szModule;
    // A file name is looked for beside the module: for C:\App\srv.dll and "srv.tlb" the path is
    // C:\App\srv.tlb. Without one, the library is taken from the module's own resources.
    if (pszFileName != NULL && *pszFileName != 0)
        strPath = strFolder + "\\" + pszFileName;

    BSTR bstrPath = AfxAllocSysString(strPath);
    BSTR bstrHelp = AfxAllocSysString(pszHelpDir != NULL ? CString(pszHelpDir) : strFolder);
    BOOL bOK = FALSE;
    ITypeLib* pLib = NULL;
    // REGKIND_NONE loads without registering, so the library's identity can be checked before
    // anything is written.
    if (bstrPath != NULL && bstrHelp != NULL
        && SUCCEEDED(::LoadTypeLibEx(bstrPath, REGKIND_NONE, &pLib)))
    {
        TLIBATTR* pAttr = NULL;
        if (SUCCEEDED(pLib->GetLibAttr(&pAttr)))
        {
            // Compared before ReleaseTLibAttr, after which pAttr may no longer be read. A library
            // with another GUID is not registered.
            BOOL bSame = IsEqualGUID(pAttr->guid, tlid);
            pLib->ReleaseTLibAttr(pAttr);
            bOK = bSame && SUCCEEDED(::RegisterTypeLib(pLib, bstrPath, bstrHelp));
        }
        pLib->Release();
    }
    ::SysFreeString(bstrPath);
    ::SysFreeString(bstrHelp);
    return bOK;
}

BOOL AFXAPI AfxOleUnregisterTypeLib(REFGUID tlid, WORD wVerMajor, WORD wVerMinor, LCID lcid)
{
    // Version 0.0 stands for all versions; any other pair removes just that one.
    if (wVerMajor != 0 || wVerMinor != 0)
        return SUCCEEDED(::UnRegisterTypeLib(tlid, wVerMajor, wVerMinor, lcid, SYS_WIN32));
    // Every registered version.
    CString strKey = "TypeLib\\" + AfxStringFromCLSID(tlid);
    HKEY hKey;
    // No library key means there is nothing left to remove, which is success.
    if (::RegOpenKeyExA(HKEY_CLASSES_ROOT, strKey, 0, KEY_READ, &hKey) != ERROR_SUCCESS)
        return TRUE;
    char szVersion[64];
    // The names are copied first and the libraries removed afterwards, because deleting subkeys
    // during the enumeration would shift its indexes.
    CString strVersions[16];
    int nVersions = 0;
    for (DWORD i = 0; nVersions < 16; ++i)
    {
        // RegEnumKeyExA overwrites cch with the length of the name, so the buffer size has to be
        // set again for each key.
        DWORD cch = sizeof(szVersion);
        if (::RegEnumKeyExA(hKey, i, szVersion, &cch, NULL, NULL, NULL, NULL) != ERROR_SUCCESS)
            break;
        strVersions[nVersions++] = szVersion;
    }
    ::RegCloseKey(hKey);
    BOOL bOK = TRUE;
    for (int i = 0; i < nVersions; ++i)
    {
        unsigned int nMajor = 0, nMinor = 0;
        // Version keys are written in hexadecimal: "1.a" is major 1, minor 10. A key whose name
        // has another form is passed over.
        if (sscanf(strVersions[i], "%x.%x", &nMajor, &nMinor) != 2)
            continue;
        if (FAILED(::UnRegisterTypeLib(tlid, (WORD)nMajor, (WORD)nMinor, lcid, SYS_WIN32)))
            bOK = FALSE;
    }
    // What UnRegisterTypeLib leaves (an empty library key) goes too.
    ::RegDeleteTreeA(HKEY_CLASSES_ROOT, strKey);
    return bOK;
}
