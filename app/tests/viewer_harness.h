// The viewer started in the test program's own process (its own
// InitInstance, once for the whole program), and the ways the tests reach
// it. A test program includes this once and defines its application object.
#pragma once

#include "QuireviewApp.h"
#include "afxtest.h"

#include <CodexView.h>
#include <Frames.h>

#include <gtest/gtest.h>

#include <stdlib.h>
#include <string>

namespace viewertest
{

class CTestViewerApp : public CQuireviewApp
{
public:
    // Message boxes of the framework are answered by the tests' hooks.
    BOOL Start()
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_SHOW);
        m_lpCmdLine = (LPTSTR) "";
        return InitInstance() && OnStarted();
    }
    // What a test program adds once the program has started.
    virtual BOOL OnStarted() { return TRUE; }
};

inline CTestViewerApp* App()
{
    return (CTestViewerApp*)AfxGetApp();
}

inline std::string SamplePath()
{
    const char* p = getenv("QUIRE_SAMPLE");
    return p != NULL ? p : "";
}

inline CMainFrame* MainFrame()
{
    return (CMainFrame*)AfxGetApp()->m_pMainWnd;
}

inline CCodexView* ActiveView()
{
    CMDIChildWnd* pChild = MainFrame()->MDIGetActive();
    CView* pView = pChild != NULL ? pChild->GetActiveView() : NULL;
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CCodexView)) ? (CCodexView*)pView : NULL;
}

inline void Command(UINT nID)
{
    MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    afxtest::PumpPending();
}

class ViewerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(App()->Start()); }
    void TearDown() override
    {
        App()->CloseAllDocuments(FALSE);
        afxtest::PumpPending();
        if (App()->m_pMainWnd != NULL)
            App()->m_pMainWnd->DestroyWindow();
        afxtest::PumpPending();
        App()->ExitInstance();
    }
};

inline ::testing::Environment* const g_viewerEnvironment =
    ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);

} // namespace viewertest
