// The framework's OLE test server: a program with one document type (a
// compound-file document with one view, embeddable, linkable, active in
// place and as an active document) and one automation object.
// "/regserver" registers both and the type library and exits;
// "/unregserver" removes them; started by COM ("-Embedding") or for
// automation it shows no window and ends when its last object is let go.
#include "OleTestDoc.h"
#include "OleTestObjects.h"

class CServerApp : public COleTestServerApp
{
public:
    int m_nExitCode = 0;

    BOOL InitInstance() override
    {
        if (!AfxOleInit())
            return Fail();
        AfxEnableControlContainer();
        if (!InitServer())
            return Fail();
        CCommandLineInfo cmdInfo;
        ParseCommandLine(cmdInfo);
        if (cmdInfo.m_bRunEmbedded || cmdInfo.m_bRunAutomated)
        {
            // For a client: hidden; the last object's release ends the program.
            if (!COleObjectFactory::RegisterAll())
                return Fail();
            return TRUE;
        }
        m_server.UpdateRegistry(OAT_DOC_OBJECT_SERVER);
        COleObjectFactory::UpdateRegistryAll(TRUE);
        CString strCmd = m_lpCmdLine;
        strCmd.Trim();
        if (strCmd.CompareNoCase("/regserver") == 0 || strCmd.CompareNoCase("-regserver") == 0)
        {
            // The document's type library is the program's; it came with
            // the template server's registration.
            m_nExitCode = AfxOleRegisterTypeLib(AfxGetInstanceHandle(), LIBID_QuireOleTest) ? 0 : 1;
            return FALSE;
        }
        if (strCmd.CompareNoCase("/unregserver") == 0 || strCmd.CompareNoCase("-unregserver") == 0)
        {
            BOOL bOK = m_server.Unregister();
            bOK = COleObjectFactory::UpdateRegistryAll(FALSE) && bOK;
            m_nExitCode = bOK ? 0 : 1;
            return FALSE;
        }
        if (!COleObjectFactory::RegisterAll())
            return Fail();
        if (cmdInfo.m_nShellCommand == CCommandLineInfo::FileNew)
            cmdInfo.m_nShellCommand = CCommandLineInfo::FileNothing;
        if (!ProcessShellCommand(cmdInfo))
            return Fail();
        m_pMainWnd->ShowWindow(m_nCmdShow);
        m_pMainWnd->UpdateWindow();
        return TRUE;
    }

    int ExitInstance() override
    {
        AfxOleTerm(FALSE);
        int nCode = CWinApp::ExitInstance();
        return m_nExitCode != 0 ? m_nExitCode : nCode;
    }

private:
    BOOL Fail()
    {
        m_nExitCode = 1;
        return FALSE;
    }
};

CServerApp theApp;

extern "C" int WINAPI WinMain(HINSTANCE hInstance, HINSTANCE hPrevInstance, LPSTR lpCmdLine,
                              int nCmdShow)
{
    return AfxWinMain(hInstance, hPrevInstance, lpCmdLine, nCmdShow);
}
