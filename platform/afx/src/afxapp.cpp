// The thread and application objects: message pump, idle processing,
// start-up, message boxes, cursors, help and the wait cursor.
#include "afximpl.h"
#include <afxdisp.h>

#include <stdlib.h>

IMPLEMENT_DYNAMIC(CWinThread, CCmdTarget)
IMPLEMENT_DYNAMIC(CWinApp, CWinThread)

// ---------------------------------------------------------------------------
// Thread

CWinThread::CWinThread()
    : m_pMainWnd(NULL), m_pActiveWnd(NULL), m_bAutoDelete(FALSE), m_hThread(NULL),
      m_nThreadID(0), m_ptCursorLast(-1, -1), m_nMsgLast(0)
{
    memset(&m_msgCur, 0, sizeof(m_msgCur));
}

CWinThread::~CWinThread()
{
    AFX_THREAD_STATE* pState = AfxGetThreadState();
    if (pState->m_pCurrentWinThread == this)
        pState->m_pCurrentWinThread = NULL;
}

CWnd* CWinThread::GetMainWnd()
{
    // An in-place active window stands in for the main window.
    if (m_pActiveWnd != NULL)
        return m_pActiveWnd;
    return m_pMainWnd;
}

BOOL CWinThread::InitInstance() { return FALSE; }

int CWinThread::ExitInstance()
{
    return (int)m_msgCur.wParam;
}

BOOL CWinThread::IsIdleMessage(MSG* pMsg)
{
    // Moves that do not move, paints and the caret's timer are no activity.
    if (pMsg->message == WM_MOUSEMOVE || pMsg->message == WM_NCMOUSEMOVE)
    {
        if (m_ptCursorLast == pMsg->pt && pMsg->message == m_nMsgLast)
            return FALSE;
        m_ptCursorLast = pMsg->pt;
        m_nMsgLast = pMsg->message;
        return TRUE;
    }
    return pMsg->message != WM_PAINT && pMsg->message != 0x0118;
}

BOOL CWinThread::PreTranslateMessage(MSG* pMsg)
{
    // From the target up to the main window; a window outside the main
    // window's tree (a modeless dialog) gives the main window a last chance.
    // (No GetSafeHwnd through the pointer: the compiler would take it for
    // non-null and drop the test below, and a program without a main
    // window, such as an OLE server started by COM, would crash here.)
    CWnd* pMainWnd = AfxGetMainWnd();
    if (CWnd::WalkPreTranslateTree(pMainWnd != NULL ? pMainWnd->m_hWnd : NULL, pMsg))
        return TRUE;
    if (pMainWnd != NULL && pMsg->hwnd != NULL)
    {
        CWnd* pWnd = CWnd::FromHandle(pMsg->hwnd);
        if (pWnd->GetTopLevelParent() != pMainWnd)
            return pMainWnd->PreTranslateMessage(pMsg);
    }
    return FALSE;
}

BOOL CWinThread::PumpMessage()
{
    if (!::GetMessageA(&m_msgCur, NULL, 0, 0))
        return FALSE;   // WM_QUIT
    if (m_msgCur.message != WM_KICKIDLE && !PreTranslateMessage(&m_msgCur))
    {
        ::TranslateMessage(&m_msgCur);
        ::DispatchMessageA(&m_msgCur);
    }
    return TRUE;
}

BOOL CWinThread::OnIdle(LONG lCount)
{
    if (lCount <= 0)
    {
        // Command UI of the main window and everything in it (frames and
        // their control bars update themselves on this message).
        CWnd* pMainWnd = m_pMainWnd;
        if (pMainWnd != NULL && pMainWnd->m_hWnd != NULL && pMainWnd->IsWindowVisible())
        {
            AfxCallWndProc(pMainWnd, pMainWnd->m_hWnd, WM_IDLEUPDATECMDUI, (WPARAM)TRUE, 0);
            pMainWnd->SendMessageToDescendants(WM_IDLEUPDATECMDUI, (WPARAM)TRUE, 0, TRUE, TRUE);
        }
        return TRUE;
    }
    // Temporary objects go, unless somebody keeps the maps locked.
    if (AfxGetThreadState()->m_nTempMapLock == 0)
    {
        AfxLockTempMaps();
        AfxUnlockTempMaps(TRUE);
    }
    return FALSE;
}

int CWinThread::Run()
{
    BOOL bIdle = TRUE;
    LONG lIdleCount = 0;
    for (;;)
    {
        while (bIdle && !::PeekMessageA(&m_msgCur, NULL, 0, 0, PM_NOREMOVE))
        {
            if (!OnIdle(lIdleCount++))
                bIdle = FALSE;
        }
        do
        {
            if (!PumpMessage())
                return ExitInstance();
            if (IsIdleMessage(&m_msgCur))
            {
                bIdle = TRUE;
                lIdleCount = 0;
            }
        } while (::PeekMessageA(&m_msgCur, NULL, 0, 0, PM_NOREMOVE));
    }
}

LRESULT CWinThread::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    // Failed creation and painting must still end sensibly.
    if (pMsg->message == WM_CREATE)
        return -1;
    if (pMsg->message == WM_PAINT)
        ::ValidateRect(pMsg->hwnd, NULL);

    if (!e->IsKindOf(RUNTIME_CLASS(CUserException)))
    {
        UINT nIDP = e->IsKindOf(RUNTIME_CLASS(CMemoryException)) ? AFX_IDP_FAILED_MEMORY_ALLOC
                                                                  : AFX_IDP_INTERNAL_FAILURE;
        e->ReportError(MB_ICONEXCLAMATION | MB_SYSTEMMODAL, nIDP);
    }
    return 0;
}

void CWinThread::Delete()
{
    if (m_bAutoDelete)
        delete this;
}

// ---------------------------------------------------------------------------
// Application

namespace {

LPSTR Dup(LPCSTR psz)
{
    if (psz == NULL)
        return NULL;
    LPSTR p = _strdup(psz);
    if (p == NULL)
        AfxThrowMemoryException();
    return p;
}

void Replace(LPCTSTR& pszField, LPCSTR pszNew)
{
    LPSTR p = Dup(pszNew);
    free((void*)pszField);
    pszField = p;
}

} // namespace

CWinApp::CWinApp(LPCTSTR lpszAppName)
    : m_hInstance(NULL), m_hPrevInstance(NULL), m_lpCmdLine(NULL), m_nCmdShow(SW_SHOWNORMAL),
      m_pszAppName(Dup(lpszAppName)), m_pszRegistryKey(NULL), m_pszExeName(NULL),
      m_pszHelpFilePath(NULL), m_pszProfileName(NULL), m_dwPromptContext(0),
      m_bHelpMode(FALSE), m_nWaitCursorCount(0), m_hcurWaitCursorRestore(NULL),
      m_pDocManager(NULL), m_pRecentFileList(NULL), m_pCmdInfo(NULL), m_atomApp(0),
      m_atomSystemTopic(0), m_nNumPreviewPages(0), m_hDevMode(NULL), m_hDevNames(NULL)
{
    AfxGetModuleState()->m_pCurrentWinApp = this;
    AfxGetThreadState()->m_pCurrentWinThread = this;
    m_hThread = ::GetCurrentThread();
    m_nThreadID = ::GetCurrentThreadId();
}

CWinApp::~CWinApp()
{
    ReleaseDocumentState();
    for (AFX_MODULE_STATE* pState = AfxGetFirstModuleState(); pState != NULL;
         pState = pState->m_pNextModule)
        if (pState->m_pCurrentWinApp == this)
            pState->m_pCurrentWinApp = NULL;
    free((void*)m_pszAppName);
    free((void*)m_pszRegistryKey);
    free((void*)m_pszExeName);
    free((void*)m_pszHelpFilePath);
    free((void*)m_pszProfileName);
}

BOOL CWinApp::InitApplication() { return TRUE; }
BOOL CWinApp::InitInstance() { return TRUE; }

int CWinApp::ExitInstance()
{
    // An unregistering run leaves no settings behind.
    if (m_pCmdInfo == NULL || m_pCmdInfo->m_nShellCommand != CCommandLineInfo::AppUnregister)
        SaveStdProfileSettings();
    return (int)m_msgCur.wParam;
}

int CWinApp::Run()
{
    // Without a main window nothing would ever end the loop, unless the
    // program runs for OLE clients, whose last release ends it.
    if (m_pMainWnd == NULL && AfxOleGetUserCtrl())
        AfxPostQuitMessage(0);
    return CWinThread::Run();
}

BOOL CWinApp::OnIdle(LONG lCount)
{
    return CWinThread::OnIdle(lCount);
}

LRESULT CWinApp::ProcessWndProcException(CException* e, const MSG* pMsg)
{
    return CWinThread::ProcessWndProcException(e, pMsg);
}

void CWinApp::OnAppExit()
{
    if (m_pMainWnd != NULL)
        m_pMainWnd->SendMessage(WM_CLOSE);
}

BEGIN_MESSAGE_MAP(CWinApp, CWinThread)
    ON_COMMAND(ID_APP_EXIT, OnAppExit)
    ON_UPDATE_COMMAND_UI(ID_FILE_MRU_FILE1, OnUpdateRecentFileMenu)
    ON_COMMAND_EX_RANGE(ID_FILE_MRU_FILE1, ID_FILE_MRU_LAST, OnOpenRecentFile)
END_MESSAGE_MAP()

// Cursors and icons, from the resource chain's module that holds them.

HCURSOR CWinApp::LoadCursor(LPCTSTR lpszResourceName) const
{
    return ::LoadCursorA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_CURSOR),
                         lpszResourceName);
}

HCURSOR CWinApp::LoadCursor(UINT nIDResource) const
{
    return LoadCursor(MAKEINTRESOURCE(nIDResource));
}

HCURSOR CWinApp::LoadStandardCursor(LPCTSTR lpszCursorName) const
{
    return ::LoadCursorA(NULL, lpszCursorName);
}

HCURSOR CWinApp::LoadOEMCursor(UINT nIDCursor) const
{
    return ::LoadCursorA(NULL, MAKEINTRESOURCE(nIDCursor));
}

HICON CWinApp::LoadIcon(LPCTSTR lpszResourceName) const
{
    return ::LoadIconA(AfxFindResourceHandle(lpszResourceName, RT_GROUP_ICON), lpszResourceName);
}

HICON CWinApp::LoadIcon(UINT nIDResource) const { return LoadIcon(MAKEINTRESOURCE(nIDResource)); }
HICON CWinApp::LoadStandardIcon(LPCTSTR lpszIconName) const { return ::LoadIconA(NULL, lpszIconName); }
HICON CWinApp::LoadOEMIcon(UINT nIDIcon) const { return ::LoadIconA(NULL, MAKEINTRESOURCE(nIDIcon)); }

void CWinApp::DoWaitCursor(int nCode)
{
    if (nCode > 0)
    {
        HCURSOR hcurPrev = ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
        if (m_nWaitCursorCount++ == 0)
            m_hcurWaitCursorRestore = hcurPrev;
    }
    else if (nCode < 0)
    {
        if (m_nWaitCursorCount > 0 && --m_nWaitCursorCount == 0)
            ::SetCursor(m_hcurWaitCursorRestore);
    }
    else if (m_nWaitCursorCount > 0)
        ::SetCursor(::LoadCursor(NULL, IDC_WAIT));
}

void CWinApp::WinHelp(DWORD_PTR dwData, UINT nCmd)
{
    // Without a help file the system's help viewer would only complain.
    if (m_pszHelpFilePath == NULL
        || ::GetFileAttributesA(m_pszHelpFilePath) == INVALID_FILE_ATTRIBUTES)
        return;
    CWnd* pMainWnd = AfxGetMainWnd();
    HWND hWnd = pMainWnd != NULL ? pMainWnd->m_hWnd : NULL;
    if (!::WinHelpA(hWnd, m_pszHelpFilePath, nCmd, dwData))
        AfxMessageBox(AFX_IDP_FAILED_TO_LAUNCH_HELP);
}

int CWinApp::DoMessageBox(LPCTSTR lpszPrompt, UINT nType, UINT nIDPrompt)
{
    // The owner: the main window's last active popup, disabled meanwhile
    // by the box itself (and its top-level window by us); a box without
    // icon gets one by its buttons.
    HWND hWndTop = NULL;
    CWnd* pOwner = CWnd::GetSafeOwner(NULL, &hWndTop);
    HWND hWndOwner = pOwner->GetSafeHwnd();
    if ((nType & MB_ICONMASK) == 0)
    {
        switch (nType & MB_TYPEMASK)
        {
        case MB_OK:
        case MB_OKCANCEL:
            nType |= MB_ICONEXCLAMATION;
            break;
        case MB_YESNO:
        case MB_YESNOCANCEL:
            nType |= MB_ICONQUESTION;
            break;
        case MB_ABORTRETRYIGNORE:
        case MB_RETRYCANCEL:
            break;
        }
    }

    DWORD dwOldPromptContext = m_dwPromptContext;
    if (nIDPrompt != 0)
        m_dwPromptContext = 0x30000 + nIDPrompt;   // the help context of prompts
    int nResult = ::MessageBoxA(hWndOwner, lpszPrompt, m_pszAppName, nType);
    m_dwPromptContext = dwOldPromptContext;
    if (hWndTop != NULL)
        ::EnableWindow(hWndTop, TRUE);
    return nResult;
}

// ---------------------------------------------------------------------------
// Global access

CWinApp* AFXAPI AfxGetApp()
{
    CWinApp* pApp = AfxGetModuleState()->m_pCurrentWinApp;
    // A module without an application object of its own works for the
    // program's.
    return pApp != NULL ? pApp : AfxGetAppModuleState()->m_pCurrentWinApp;
}

CWinThread* AFXAPI AfxGetThread()
{
    CWinThread* pThread = AfxGetThreadState()->m_pCurrentWinThread;
    return pThread != NULL ? pThread : AfxGetApp();
}

CWnd* AFXAPI AfxGetMainWnd()
{
    CWinThread* pThread = AfxGetThread();
    return pThread != NULL ? pThread->GetMainWnd() : NULL;
}

void AFXAPI AfxPostQuitMessage(int nExitCode)
{
    ::PostQuitMessage(nExitCode);
}

int AFXAPI AfxMessageBox(LPCTSTR lpszText, UINT nType, UINT nIDHelp)
{
    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
        return pApp->DoMessageBox(lpszText, nType, nIDHelp);

    // No application: a plain box captioned with the program's file name.
    char szCaption[MAX_PATH];
    DWORD n = ::GetModuleFileNameA(NULL, szCaption, MAX_PATH);
    LPCSTR pszCaption = szCaption;
    if (n == 0 || n >= MAX_PATH)
        pszCaption = NULL;
    else
    {
        LPSTR pszName = strrchr(szCaption, '\\');
        if (pszName != NULL)
            pszCaption = pszName + 1;
        LPSTR pszDot = strrchr(szCaption, '.');
        if (pszDot != NULL)
            *pszDot = '\0';
    }
    CWnd* pOwner = CWnd::GetSafeOwner(NULL, NULL);
    return ::MessageBoxA(pOwner->GetSafeHwnd(), lpszText, pszCaption, nType);
}

int AFXAPI AfxMessageBox(UINT nIDPrompt, UINT nType, UINT nIDHelp)
{
    CString string;
    if (!string.LoadString(nIDPrompt))
        string.Format("Message %u", nIDPrompt);   // a missing prompt still says something
    if (nIDHelp == (UINT)-1)
        nIDHelp = nIDPrompt;
    return AfxMessageBox(string, nType, nIDHelp);
}

// ---------------------------------------------------------------------------
// Start-up

namespace {

// The application's name: the AFX_IDS_APP_TITLE string of the program's
// resources or its extension modules (not the framework's own default),
// else the program's file name.
CString AppNameFromResources(LPCSTR pszExeName)
{
    HINSTANCE hInst = AfxFindStringResourceHandle(AFX_IDS_APP_TITLE);
    if (hInst != NULL && hInst != AfxGetFrameworkModuleState()->m_hCurrentInstanceHandle)
    {
        CString strTitle;
        if (strTitle.LoadString(AFX_IDS_APP_TITLE) && !strTitle.IsEmpty())
            return strTitle;
    }
    return pszExeName;
}

} // namespace

BOOL AFXAPI AfxWinInit(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                       int nCmdShow)
{
    AFX_MODULE_STATE* pModuleState = AfxGetModuleState();
    pModuleState->m_hCurrentInstanceHandle = hInstance;
    pModuleState->m_hCurrentResourceHandle = hInstance;

    CWinApp* pApp = AfxGetApp();
    if (pApp != NULL)
    {
        pApp->m_hInstance = hInstance;
        pApp->m_hPrevInstance = hPrevInstance;
        pApp->m_lpCmdLine = lpCmdLine;
        pApp->m_nCmdShow = nCmdShow;

        char szPath[MAX_PATH];
        DWORD n = ::GetModuleFileNameA(hInstance, szPath, MAX_PATH);
        if (n == 0 || n >= MAX_PATH)
            return FALSE;
        LPSTR pszName = strrchr(szPath, '\\');
        pszName = pszName != NULL ? pszName + 1 : szPath;
        CString strExe = pszName;
        int nDot = strExe.ReverseFind('.');
        if (nDot > 0)
            strExe = strExe.Left(nDot);
        if (pApp->m_pszExeName == NULL)
            Replace(pApp->m_pszExeName, strExe);

        // help file beside the program, profile ini named after it
        CString strPath = szPath;
        int nPathDot = strPath.ReverseFind('.');
        CString strBase = nPathDot > strPath.ReverseFind('\\') ? strPath.Left(nPathDot) : strPath;
        if (pApp->m_pszHelpFilePath == NULL)
            Replace(pApp->m_pszHelpFilePath, strBase + ".HLP");
        if (pApp->m_pszAppName == NULL)
            Replace(pApp->m_pszAppName, AppNameFromResources(pApp->m_pszExeName));
        if (pApp->m_pszProfileName == NULL)
            Replace(pApp->m_pszProfileName, strExe + ".INI");
        pModuleState->m_lpszCurrentAppName = pApp->m_pszAppName;
    }
    return TRUE;
}

void AFXAPI AfxWinTerm()
{
    AfxUnhookWindowCreate();
    AfxDeleteTempObjects();
}

int AFXAPI AfxWinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPTSTR lpCmdLine,
                      int nCmdShow)
{
    int nReturnCode = -1;
    CWinApp* pApp = AfxGetApp();
    if (pApp == NULL || !AfxWinInit(hInstance, hPrevInstance, lpCmdLine, nCmdShow))
        goto done;
    if (!pApp->InitApplication())
        goto done;
    if (!pApp->InitInstance())
    {
        if (pApp->m_pMainWnd != NULL)
            pApp->m_pMainWnd->DestroyWindow();
        nReturnCode = pApp->ExitInstance();
        goto done;
    }
    nReturnCode = pApp->Run();

done:
    AfxWinTerm();
    return nReturnCode;
}

// ---------------------------------------------------------------------------
// Exceptions of user-interface code

IMPLEMENT_DYNAMIC(CUserException, CException)

CUserException::CUserException() {}
CUserException::CUserException(BOOL bAutoDelete) : CException(bAutoDelete) {}
CUserException::~CUserException() {}

void AFXAPI AfxThrowUserException()
{
    throw new CUserException;
}
