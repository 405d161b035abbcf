// The viewer as a user drives it: the program starts as Quireview.exe
// starts (its own InitInstance), opens a sample document and is driven by
// menu commands, keys and the find dialog.  What it did is read back from
// outside: the view's pixels captured from its window, the clipboard, and
// the saved file reopened through the document library's flat interface.
#include "QuireviewApp.h"
#include "afxtest.h"

#include <CodexView.h>
#include <Engine.h>
#include <Frames.h>
#include <Quire.h>
#include <QuireFlat.h>
#include <DIB.h>
#include <ViewerRes.h>

#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

namespace
{

class CTestViewerApp : public CQuireviewApp
{
public:
    // Message boxes of the framework are answered by the tests' hooks.
    BOOL Start()
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_SHOW);
        m_lpCmdLine = (LPTSTR) "";
        return InitInstance();
    }
};

CTestViewerApp theApp;

std::string SamplePath()
{
    const char* p = getenv("QUIRE_SAMPLE");
    return p != NULL ? p : "";
}

std::string Copy(const std::string& from, const char* name)
{
    char dir[MAX_PATH];
    ::GetCurrentDirectoryA(MAX_PATH, dir);
    std::string to = std::string(dir) + "\\" + name;
    ::SetFileAttributesA(to.c_str(), FILE_ATTRIBUTE_NORMAL);
    EXPECT_TRUE(::CopyFileA(from.c_str(), to.c_str(), FALSE)) << from;
    return to;
}

std::string ReadAll(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
}

CMainFrame* MainFrame()
{
    return (CMainFrame*)theApp.m_pMainWnd;
}

CCodexView* ActiveView()
{
    CMDIChildWnd* pChild = MainFrame()->MDIGetActive();
    CView* pView = pChild != NULL ? pChild->GetActiveView() : NULL;
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CCodexView)) ? (CCodexView*)pView : NULL;
}

void Command(UINT nID)
{
    MainFrame()->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
    afxtest::PumpPending();
}

// A key as the message loop delivers it, with Ctrl held or not.
void Key(UINT vk, BOOL bCtrl = FALSE)
{
    BYTE state[256];
    ::GetKeyboardState(state);
    state[VK_CONTROL] = bCtrl ? 0x80 : 0;
    ::SetKeyboardState(state);
    CCodexView* pView = ActiveView();
    ::PostMessageA(pView->m_hWnd, WM_KEYDOWN, vk, 1);
    ::PostMessageA(pView->m_hWnd, WM_KEYUP, vk, 0xC0000001);
    afxtest::PumpPending();
    state[VK_CONTROL] = 0;
    ::SetKeyboardState(state);
}

// The view's window as it stands, painted.
std::unique_ptr<afxtest::Canvas> CaptureView()
{
    CCodexView* pView = ActiveView();
    pView->Invalidate(FALSE);
    pView->UpdateWindow();
    return afxtest::Canvas::Capture(pView);
}

// The words of the current document of the flat interface.
std::wstring Words(const std::string& path)
{
    EXPECT_EQ(0u, Load(path.c_str()));
    HGLOBAL h = NULL;
    DWORD size = 0;
    std::wstring words;
    if (GetWords(&h, &size) == 0 && h != NULL)
    {
        words = (const WCHAR*)::GlobalLock(h);
        ::GlobalUnlock(h);
        ::GlobalFree(h);
    }
    Close();
    return words;
}

// A page's bitmap through the flat interface, as a packed bitmap block.
std::vector<BYTE> PageBits(const std::string& path, int page)
{
    std::vector<BYTE> bits;
    if (Load(path.c_str()) != 0)
        return bits;
    HGLOBAL h = NULL;
    if (GetPageDIB(page, &h) == 0 && h != NULL)
    {
        const BYTE* p = (const BYTE*)::GlobalLock(h);
        bits.assign(p, p + ::GlobalSize(h));
        ::GlobalUnlock(h);
        ::GlobalFree(h);
    }
    Close();
    return bits;
}

class ViewerEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(theApp.Start()); }
    void TearDown() override
    {
        theApp.CloseAllDocuments(FALSE);
        afxtest::PumpPending();
        if (theApp.m_pMainWnd != NULL)
            theApp.m_pMainWnd->DestroyWindow();
        afxtest::PumpPending();
        theApp.ExitInstance();
    }
};

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ViewerEnvironment);

class Viewer : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_FALSE(SamplePath().empty()) << "QUIRE_SAMPLE names the sample document";
        m_path = Copy(SamplePath(), "viewer.quire");
        m_pDoc = theApp.OpenDocumentFile(m_path.c_str());
        ASSERT_NE(nullptr, m_pDoc);
        afxtest::PumpPending();
        ASSERT_NE(nullptr, ActiveView());
        MainFrame()->MDIMaximize(MainFrame()->MDIGetActive());
        afxtest::PumpPending();
    }
    void TearDown() override
    {
        theApp.CloseAllDocuments(TRUE);
        afxtest::PumpPending();
    }
    CCodexDoc* Doc() { return (CCodexDoc*)m_pDoc; }

    std::string m_path;
    CDocument* m_pDoc = NULL;
};

} // namespace

TEST_F(Viewer, OpensTheDocumentIntoItsLayersAndShowsPageOne)
{
    EXPECT_TRUE(m_pDoc->IsKindOf(RUNTIME_CLASS(CCodexDoc)));
    CListLayer layers = Doc()->GetLayers();
    ASSERT_EQ(3, layers.GetCount());
    EXPECT_STREQ("SYSTEM", layers.GetHead()->GetName());
    EXPECT_STREQ("PERSONAL", layers.GetTail()->GetName());
    EXPECT_EQ(layers.GetTail(), Doc()->GetCurrentLayer());
    EXPECT_EQ(3u, Doc()->GetPageCount());
    EXPECT_EQ(3, Doc()->GetThumbnails()->GetImageCount());
    EXPECT_EQ(1u, ActiveView()->GetPageNumber());
    EXPECT_FALSE(m_pDoc->IsModified());
}
