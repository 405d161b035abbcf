// The viewer started in the test program's own process (its own
// InitInstance, once for the whole program), and the ways the tests reach
// it. A test program includes this once and defines its application object.
#pragma once

#include "QuireviewApp.h"
#include "afxtest.h"

#include <CodexView.h>
#include <DIB.h>
#include <Frames.h>
#include <Quire.h>

#include <gtest/gtest.h>

#include <memory>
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

// A copy of a file in the test's folder, writable, under that name.
inline std::string Copy(const std::string& from, const char* name)
{
    char dir[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, dir);
    std::string to = std::string(dir) + "\\" + name;
    ::SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(::CopyFileA(from.c_str(), to.c_str(), FALSE)) << from;
    return to;
}

// The page image as the document library decodes it, at the screen's
// resolution: the reference the view's pixels are held against.
struct PageReference
{
    std::unique_ptr<afxtest::Canvas> image;
    CSize size;
    // Page n of the file decoded at 96 dpi.
    BOOL Load(const std::string& path, int nPage)
    {
        CQuire file;
        CDIB* pDIB = NULL;
        BOOL bDone = file.Load(path.c_str()) == 0 && file.GetDIB(nPage, &pDIB, 96) == 0 && pDIB != NULL;
        if (bDone)
        {
            size = pDIB->GetSize();
            image.reset(new afxtest::Canvas(size.cx, size.cy));
            CRect all(0, 0, size.cx, size.cy);
            pDIB->Display(&image->dc, all, all, DIB_RGB_COLORS, SRCCOPY);
        }
        delete pDIB;
        file.Discard();
        return bDone;
    }
    COLORREF At(int x, int y) { return image->At(x, y); }
};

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

// A window as it stands, painted.
inline std::unique_ptr<afxtest::Canvas> Capture(CWnd* pWnd)
{
    pWnd->Invalidate(FALSE);
    pWnd->UpdateWindow();
    return afxtest::Canvas::Capture(pWnd);
}

// Each test starts on its own writable copy of the sample, under the name
// given, in a maximised window, so pixels and saves do not depend on the
// test before.
class SampleDocument : public ::testing::Test
{
protected:
    explicit SampleDocument(const char* name) : m_name(name) {}
    void SetUp() override
    {
        ASSERT_FALSE(SamplePath().empty()) << "QUIRE_SAMPLE names the sample document";
        m_path = Copy(SamplePath(), m_name);
        m_pDoc = (CCodexDoc*)App()->OpenDocumentFile(m_path.c_str());
        ASSERT_NE(nullptr, m_pDoc);
        afxtest::PumpPending();
        ASSERT_NE(nullptr, ActiveView());
        MainFrame()->MDIMaximize(MainFrame()->MDIGetActive());
        afxtest::PumpPending();
    }
    void TearDown() override
    {
        App()->CloseAllDocuments(TRUE);
        afxtest::PumpPending();
    }

    const char* m_name;
    std::string m_path;
    CCodexDoc* m_pDoc = NULL;
};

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
