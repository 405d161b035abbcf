// The framework's OLE test server: a program whose objects other programs
// create through COM.  "/regserver" registers it and its type library and
// exits, "/unregserver" removes both; started by COM ("-Embedding") or for
// automation it shows no window and ends when its last object is let go.
#include "OleTestObjects.h"

class CServerApp : public CWinApp
{
public:
    CServerApp() : CWinApp("QuireOleTest"), m_nExitCode(0) {}
    int m_nExitCode;

    BOOL InitInstance() override
    {
        if (!AfxOleInit())
        {
            m_nExitCode = 1;
            return FALSE;
        }
        CString strCmd = m_lpCmdLine;
        strCmd.Trim();
        if (strCmd.CompareNoCase("/regserver") == 0 || strCmd.CompareNoCase("-regserver") == 0)
        {
            BOOL bOK = COleObjectFactory::UpdateRegistryAll(TRUE)
                    && AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_QuireOleTest);
            m_nExitCode = bOK ? 0 : 1;
            return FALSE;
        }
        if (strCmd.CompareNoCase("/unregserver") == 0 || strCmd.CompareNoCase("-unregserver") == 0)
        {
            BOOL bOK = COleObjectFactory::UpdateRegistryAll(FALSE)
                    && AfxOleUnregisterTypeLib(LIBID_QuireOleTest);
            m_nExitCode = bOK ? 0 : 1;
            return FALSE;
        }
        BOOL bEmbedded = strCmd.CompareNoCase("/Embedding") == 0
                      || strCmd.CompareNoCase("-Embedding") == 0
                      || strCmd.CompareNoCase("/Automation") == 0
                      || strCmd.CompareNoCase("-Automation") == 0;
        if (!bEmbedded)
        {
            m_nExitCode = 2;   // nothing to do for a user yet
            return FALSE;
        }
        // Started for a client: the client decides when the program ends.
        AfxOleSetUserCtrl(FALSE);
        if (!COleObjectFactory::RegisterAll())
        {
            m_nExitCode = 1;
            return FALSE;
        }
        return TRUE;
    }

    int ExitInstance() override
    {
        AfxOleTerm(FALSE);
        int nCode = CWinApp::ExitInstance();
        return m_nExitCode != 0 ? m_nExitCode : nCode;
    }
};

CServerApp theApp;

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                              int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
