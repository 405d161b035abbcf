// A whole framework program: started by the framework's entry point, named
// from its resources, ended by closing its main window.  Its exit code
// says which check failed (0: none).
#include <afxwin.h>
#include <stdio.h>
#include <string.h>

namespace {

int g_nFailed = 0;

void Check(bool bOK, int nCode, const char* what)
{
    if (!bOK && g_nFailed == 0)
    {
        g_nFailed = nCode;
        fprintf(stderr, "failed: %s\n", what);
    }
}

class CMainWindow : public CWnd
{
public:
    afx_msg void OnClose()
    {
        DestroyWindow();
    }
    void PostNcDestroy() override { delete this; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMainWindow, CWnd)
    ON_WM_CLOSE()
END_MESSAGE_MAP()

class CProgramApp : public CWinApp
{
public:
    int m_nIdle = 0;
    BOOL InitInstance() override
    {
        Check(strcmp(m_pszAppName, "Quire Test Program") == 0, 1, "name from AFX_IDS_APP_TITLE");
        Check(strcmp(m_pszExeName, "afx_winmain_app") == 0, 2, "exe name");
        Check(AfxGetApp() == this, 3, "AfxGetApp");
        CMainWindow* pMain = new CMainWindow;
        if (!pMain->CreateEx(0, NULL, m_pszAppName, WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 200, 100,
                             NULL, NULL))
            return FALSE;
        m_pMainWnd = pMain;
        Check(AfxGetMainWnd() == pMain, 4, "AfxGetMainWnd");
        pMain->PostMessage(WM_CLOSE);   // closing the main window ends the program
        return TRUE;
    }
    BOOL OnIdle(LONG lCount) override
    {
        m_nIdle++;
        return CWinApp::OnIdle(lCount);
    }
    int ExitInstance() override
    {
        Check(m_pMainWnd == NULL, 5, "main window forgotten when destroyed");
        CWinApp::ExitInstance();
        return g_nFailed;
    }
};

CProgramApp theApp;

} // namespace
