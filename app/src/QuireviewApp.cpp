// Start-up and shutdown of the viewer.
#include "QuireviewApp.h"

#include <afxdisp.h>
#include <ClassBroker.h>
#include <ClassLib.h>
#include <Frames.h>
#include <MessageBroker.h>
#include <UzStatsLog.h>
#include <ViewerRes.h>

// {6F1E4A52-3B7C-4D2A-9E51-2C8B7A0D4F13}
const CLSID CLSID_QuireDocument = {0x6f1e4a52, 0x3b7c, 0x4d2a,
                                   {0x9e, 0x51, 0x2c, 0x8b, 0x7a, 0x0d, 0x4f, 0x13}};

namespace
{
const char kVersion[] = "1.00.012.200";
const char kRegistryKey[] = "Corvane\\Brevia Q3x";
const char kStatsFile[] = "crvstats.ini";
const char kStatsSection[] = "Document Viewer";

// Wraps ExitProcess, whose calling convention differs from that of s_pfnExitProcess on 32-bit x86.
// It ends the process at once, so neither the caller's next line nor ExitInstance runs.
void ExitNow(UINT nCode)
{
    ::ExitProcess(nCode);
}

// The program's raw command-line tail, as a whole, against the switches.
BOOL IsSwitch(LPCTSTR lpszTail, const char* const* switches, int n)
{
    // The whole tail must equal one switch, ignoring case: "/REGISTER" matches, while "/register
    // file" or a tail with a trailing blank does not.
    for (int i = 0; i < n; i++)
        if (lstrcmpiA(lpszTail, switches[i]) == 0)
            return TRUE;
    return FALSE;
}
} // namespace

void (*CQuireviewApp::s_pfnExitProcess)(UINT nCode) = ExitNow;

// CWinApp implements the New, Open and Print Setup handlers but does not map them itself; without
// these entries the commands would stay disabled.
BEGIN_MESSAGE_MAP(CQuireviewApp, CWinApp)
    ON_COMMAND(ID_APP_ABOUT, OnAppAbout)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_FILE_PRINT_SETUP, CWinApp::OnFilePrintSetup)
END_MESSAGE_MAP()

CQuireviewApp::CQuireviewApp() : m_pDocTemplate(NULL)
{
}

// Returning FALSE ends the program before its message loop starts; TRUE lets it run, with or
// without a visible frame. The steps depend on their order: resources and runtime classes come
// from the modules loaded in step 3.
BOOL CQuireviewApp::InitInstance()
{
    // 1-2: OLE.  The texts of the failures before step 4 are the program's
    // own: the resource library is not reached yet.
    if (!AfxOleInit())
    {
        AfxMessageBox(IDS_OLE_INIT_FAILED, MB_OK, 0);
        return FALSE;
    }
    AfxEnableControlContainer();

    // 3-4: the plug-in modules, and the resources of the class library.
    CClassBroker::LoadDLLModules("qxm");
    HINSTANCE hResources = GetResourceHandle(RUNTIME_CLASS(CMainFrame));
    if (hResources == NULL || hResources == AfxGetInstanceHandle())
    {
        AfxMessageBox(IDS_NO_CLASS_LIBRARY, MB_OK, 0);
        return FALSE;
    }
    // Resource identifiers used from here on, such as those of the template, main frame and About
    // box, are looked up in the library first.
    AfxSetResourceHandle(hResources);

    // 5-7: profile and the document template, its classes by name.
    SetRegistryKey(kRegistryKey);
    // Must follow SetRegistryKey, which moves the profile from an INI file to the registry. Up to
    // four recent files are kept.
    LoadStdProfileSettings(4);
    CRuntimeClass* pDocClass = ::GetRuntimeClass("CCodexDoc");
    CRuntimeClass* pFrameClass = ::GetRuntimeClass("CChildFrame");
    CRuntimeClass* pViewClass = ::GetRuntimeClass("CCodexView");
    if (pDocClass == NULL || pFrameClass == NULL || pViewClass == NULL)
    {
        AfxMessageBox(IDS_NO_CLASS_LIBRARY, MB_OK, 0);
        return FALSE;
    }
    m_pDocTemplate = new CMultiDocTemplate(IDR_QUIRETYPE, pDocClass, pFrameClass, pViewClass);
    m_pDocTemplate->SetServerInfo(IDR_SRVR_EMBEDDED, IDR_SRVR_INPLACE,
                                  ::GetRuntimeClass("CInPlaceFrame"), NULL);
    // The application owns the template from here and deletes it at shutdown; m_pDocTemplate is
    // only a second pointer to it.
    AddDocTemplate(m_pDocTemplate);

    // 8: one running program serves every document of its clients.
    m_server.ConnectTemplate(CLSID_QuireDocument, m_pDocTemplate, FALSE);
    COleTemplateServer::RegisterAll();

    // 9: the main frame.
    CMainFrame* pMainFrame = new CMainFrame;
    if (!pMainFrame->LoadFrame(IDR_MAINFRAME, WS_OVERLAPPEDWINDOW | FWS_ADDTOTITLE, NULL, NULL))
    {
        delete pMainFrame;
        return FALSE;
    }
    m_pMainWnd = pMainFrame;
    pMainFrame->DragAcceptFiles();
    EnableShellOpen();
    // TRUE also registers the Print commands and can write the extension's ShellNew key, so step
    // 10 has to come afterwards.
    RegisterShellFileTypes(TRUE);

    // 10: no "New" entry of the document type in the shell.
    CString fileTypeId, extension;
    if (m_pDocTemplate->GetDocString(fileTypeId, CDocTemplate::regFileTypeId) &&
        !fileTypeId.IsEmpty() &&
        m_pDocTemplate->GetDocString(extension, CDocTemplate::filterExt) && !extension.IsEmpty())
    {
        char value[520];
        LONG cb = sizeof(value);
        // Only the success of the query counts; the value read is not used. For an extension
        // ".abc" the key deleted would be ".abc\ShellNew".
        if (::RegQueryValueA(HKEY_CLASSES_ROOT, extension, value, &cb) == ERROR_SUCCESS)
        {
            CString key;
            key.Format("%s\\ShellNew", (LPCTSTR)extension);
            ::RegDeleteKeyA(HKEY_CLASSES_ROOT, key);
        }
    }

    // 11-12: the command line; an embedded or automated start only counts.
    CCommandLineInfo cmdInfo;
    ParseCommandLine(cmdInfo);
    CUzStatsLog::FileName(kStatsFile);
    // An embedded or automated start returns with the main frame still hidden, and skips the
    // registry refresh, the switches and the shell command.
    if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated)
    {
        CUzStatsLog::FileSection(kStatsSection);
        CUzStatsLog::IncrementValue("TimesEmbedded", "");
        return TRUE;
    }

    // 13: the registration refreshed, then the switches against the whole
    // tail.
    m_server.UpdateRegistry(OAT_DOC_OBJECT_SERVER);
    static const char* const registerSwitches[] = {"/register", "/regserver", "-register",
                                                   "-regserver"};
    static const char* const unregisterSwitches[] = {"/unregserver", "/u"};
    LPCTSTR tail = m_lpCmdLine != NULL ? m_lpCmdLine : "";
    if (IsSwitch(tail, registerSwitches, 4))
    {
        // UpdateRegistry has already done the registering, so this switch only has to exit. The
        // return below is reached only when a replacement for s_pfnExitProcess comes back.
        s_pfnExitProcess(0);
        return FALSE;
    }
    if (IsSwitch(tail, unregisterSwitches, 2))
    {
        m_server.Unregister();
        UnregisterShellFileTypes();
        s_pfnExitProcess(0);
        return FALSE;
    }

    // 14-16: a plain start opens no empty document.
    if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew && cmdInfo.m_strFileName.IsEmpty())
        cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
    // Also FALSE after a command-line print job, which MFC finishes before returning; such a run
    // ends here and is not counted in TimesRun.
    if (!ProcessShellCommand(cmdInfo))
        return FALSE;
    pMainFrame->ShowWindow(m_nCmdShow);
    pMainFrame->UpdateWindow();
    CUzStatsLog::FileSection(kStatsSection);
    CUzStatsLog::IncrementValue("TimesRun", "");
    return TRUE;
}

int CQuireviewApp::ExitInstance()
{
    // Both brokers are emptied before the base class, whose result becomes the process's exit
    // code.
    CMessageBroker::FreeMemory();
    CClassBroker::FreeMemory();
    return CWinApp::ExitInstance();
}

void CQuireviewApp::OnAppAbout()
{
    CAboutDlg about;
    about.DoModal();
}

// ---------------------------------------------------------------------------
// About box

CAboutDlg::CAboutDlg() : CDialog(IDD_ABOUTBOX)
{
}

void CAboutDlg::DoDataExchange(CDataExchange* pDX)
{
    CDialog::DoDataExchange(pDX);
}

BOOL CAboutDlg::OnInitDialog()
{
    CDialog::OnInitDialog();
    CString format, text;
    format.LoadString(IDS_ABOUT_VERSION);
    text.Format(format, kVersion);
    SetDlgItemText(IDC_ABOUT_VERSION, text);
    SetDlgItemText(IDC_ABOUT_NOTICE, "Copyright (C) the Quire developers.");
    CString about;
    about.LoadString(IDS_ABOUT_TEXT);
    SetDlgItemText(IDC_ABOUT_TEXT, about);
    return TRUE;
}
