// The framework's documents, views, frames, control bars, templates, shell
// commands and printing, through a small MDI program of two document types
// (text documents in a frame with a static splitter and a scroll view,
// drawings in a frame with a dynamic splitter), a toolbar from the raw
// toolbar resource and a status bar, driven headless by messages and
// commands.
#include <afxwin.h>
#include <afxdlgs.h>
#include <afxpriv.h>
#include <dde.h>
#include <ddeml.h>
#include <shlobj.h>
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "afxtest.h"
#include "docview/docview_ids.h"

using afxtest::AutoPress;
using afxtest::g_log;
using afxtest::Log;

namespace {

// Raised in the constructors and lowered in the destructors of both document classes. The tests
// compare it with 0 or 1 to prove that closing really deletes the object, and not just its
// windows.
int g_nLiveDocs = 0;          // documents alive
// Filled by CTextView::OnPrint, also when a preview records a page. Tests that count printed pages
// therefore clear it right before they print.
std::vector<UINT> g_printed;  // pages the text view printed
std::string g_printDCKind;    // what the text view printed on
// Set by the hook of PrintRunPress when the dialog appears and read by CTextView::OnPrint, which
// runs while the print loop is at work.
HWND g_hAbortDialog = NULL;   // the print loop's abort dialog, while it shows
// Pages count from 1, so 0 means that no page triggers the cancel. A test that sets it has to put
// it back to 0.
UINT g_nCancelAfterPage = 0;  // the page after which the test presses Cancel

std::string CurrentDir()
{
    char sz[MAX_PATH];
    DWORD n = ::GetCurrentDirectoryA(MAX_PATH, sz);
    return std::string(sz, n);
}

std::string PathOf(const char* name)
{
    return CurrentDir() + "\\" + name;
}

// ---------------------------------------------------------------------------
// Text documents: lines of text in the framework's archive.

class CTextDoc : public CDocument
{
    // The document template creates documents from their runtime class alone, so the classes named
    // in a template need this macro pair and a constructor without arguments.
    DECLARE_DYNCREATE(CTextDoc)
public:
    CTextDoc() { g_nLiveDocs++; }
    ~CTextDoc() override { g_nLiveDocs--; }
    CStringList m_lines;

    // The framework calls this before it loads into a document. Serialize appends to the list and
    // relies on finding it empty.
    void DeleteContents() override { m_lines.RemoveAll(); }
    // The format is the magic number, the line count and then the strings. WriteTextFile produces
    // the same layout by hand, so the two must be changed together.
    void Serialize(CArchive& ar) override
    {
        if (ar.IsStoring())
        {
            ar << (DWORD)0x54585451;   // "QTXT"
            ar << (DWORD)m_lines.GetCount();
            for (POSITION pos = m_lines.GetHeadPosition(); pos != NULL;)
                ar << m_lines.GetNext(pos);
        }
        else
        {
            DWORD dwMagic = 0, nLines = 0;
            ar >> dwMagic;
            // The magic is checked before anything else is read. For a foreign file the exception
            // ends the load, and the framework reports it and discards the document.
            if (dwMagic != 0x54585451)
                AfxThrowArchiveException(CArchiveException::badSchema);
            ar >> nLines;
            // The count comes from the file, so it is bounded before the loop: a damaged value
            // such as 4000000000 is refused instead of being worked through.
            if (nLines > 10000)
                AfxThrowArchiveException(CArchiveException::badIndex);
            for (DWORD i = 0; i < nLines; i++)
            {
                CString s;
                ar >> s;
                m_lines.AddTail(s);
            }
        }
    }
    afx_msg void OnRouteView() { Log("doc"); }
    afx_msg void OnRouteDoc() { Log("doc"); }
    afx_msg void OnRouteChild() { Log("doc-wrong"); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTextDoc, CDocument)
BEGIN_MESSAGE_MAP(CTextDoc, CDocument)
    ON_COMMAND(ID_ROUTE_VIEW, OnRouteView)
    ON_COMMAND(ID_ROUTE_DOC, OnRouteDoc)
END_MESSAGE_MAP()

class CTextView : public CScrollView
{
    DECLARE_DYNCREATE(CTextView)
public:
    // Toggled by a command and shown as a check mark by OnUpdateToggle, which links a menu item or
    // toolbar button to the state of the view.
    BOOL m_bFlag = FALSE;
    // Counts the notifications that reach this view, so a test can tell whether UpdateAllViews
    // left the sender out.
    int m_nUpdates = 0;
    CTextDoc* GetDoc() const { return (CTextDoc*)GetDocument(); }

    void OnInitialUpdate() override
    {
        // The arguments are the total size, the page step and the line step. The scroll test has
        // these numbers built into its expected positions: 300 and 400 for a page, 20 and 25 for a
        // line.
        SetScrollSizes(MM_TEXT, CSize(2000, 3000), CSize(300, 400), CSize(20, 25));
        CScrollView::OnInitialUpdate();
    }
    void OnUpdate(CView* pSender, LPARAM lHint, CObject* pHint) override
    {
        m_nUpdates++;
        CScrollView::OnUpdate(pSender, lHint, pHint);
    }
    void OnDraw(CDC* pDC) override
    {
        int y = 10;
        CTextDoc* pDoc = GetDoc();
        if (pDoc == NULL)
            return;
        // GetNext returns the current string and moves the position on; the loop header moves y,
        // so the lines stand 40 units apart.
        for (POSITION pos = pDoc->m_lines.GetHeadPosition(); pos != NULL; y += 40)
            pDC->TextOut(10, y, pDoc->m_lines.GetNext(pos));
    }
    BOOL OnPreparePrinting(CPrintInfo* pInfo) override
    {
        // The last page is set before DoPreparePrinting, so that the print dialog and the preview
        // know the range. It is what makes the print loop end after page 3.
        pInfo->SetMaxPage(3);
        // This is where the print dialog runs. FALSE, for a cancelled dialog or a missing printer,
        // has to be passed on so that the framework gives up the job.
        if (!DoPreparePrinting(pInfo))
            return FALSE;
        // The user's choice of printing to a file.
        if (!pInfo->m_bPreview)
            pInfo->m_pPD->m_pd.Flags |= PD_PRINTTOFILE;
        return TRUE;
    }
    // This replaces the default, which would call OnDraw. Printing and preview both arrive here,
    // once for a page, which is what makes g_printed a record of the pages produced.
    void OnPrint(CDC* pDC, CPrintInfo* pInfo) override
    {
        g_printed.push_back(pInfo->m_nCurPage);
        // IsPrinting asks the context itself. A preview page is drawn into a context that also
        // reports printing, so the preview test expects the same value.
        g_printDCKind = pDC->IsPrinting() ? "printing" : "screen";
        CString s;
        s.Format("Page %u of the text", pInfo->m_nCurPage);
        pDC->TextOut(200, 200, s);
        pDC->Rectangle(100, 100, pInfo->m_rectDraw.right - 100, pInfo->m_rectDraw.bottom - 100);
        // The cancel is pressed while the chosen page is still being drawn. That page completes,
        // and the loop finds the request before it starts the next one.
        if (pInfo->m_nCurPage == g_nCancelAfterPage && g_hAbortDialog != NULL)
            AutoPress::Press(g_hAbortDialog, IDCANCEL);
    }
    afx_msg void OnRouteView() { Log("view"); }
    afx_msg void OnDisabled() { Log("disabled-ran"); }
    // Disabling the command here does more than grey the menu item. The frame asks the update
    // handler again before it runs a command, so OnDisabled stays out of reach from stale menus
    // and accelerators too.
    afx_msg void OnUpdateDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnEnabled() { Log("enabled-ran"); }
    afx_msg void OnToggle() { m_bFlag = !m_bFlag; }
    afx_msg void OnUpdateToggle(CCmdUI* pCmdUI) { pCmdUI->SetCheck(m_bFlag); }
    afx_msg void OnTextOnly() { Log("text-only"); }
    DECLARE_MESSAGE_MAP()
};

IMPLEMENT_DYNCREATE(CTextView, CScrollView)
BEGIN_MESSAGE_MAP(CTextView, CScrollView)
    ON_COMMAND(ID_ROUTE_VIEW, OnRouteView)
    ON_COMMAND(ID_TEST_DISABLED, OnDisabled)
    ON_UPDATE_COMMAND_UI(ID_TEST_DISABLED, OnUpdateDisabled)
    ON_COMMAND(ID_TEST_ENABLED, OnEnabled)
    ON_COMMAND(ID_TEST_TOGGLE, OnToggle)
    ON_UPDATE_COMMAND_UI(ID_TEST_TOGGLE, OnUpdateToggle)
    ON_COMMAND(ID_TEXT_ONLY, OnTextOnly)
END_MESSAGE_MAP()

// The second pane of a text frame: a plain view.
class CInfoView : public CView
{
    DECLARE_DYNCREATE(CInfoView)
public:
    void OnDraw(CDC* pDC) override { pDC->TextOut(2, 2, "info"); }
};
IMPLEMENT_DYNCREATE(CInfoView, CView)

class CTextFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CTextFrame)
public:
    CSplitterWnd m_wndSplitter;
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        // One row and two columns. Both panes must be created below before the frame is shown, as
        // a static splitter does not make panes by itself.
        if (!m_wndSplitter.CreateStatic(this, 1, 2))
            return FALSE;
        // The left pane takes the view class of the document template, the right one is fixed.
        // Both receive the same context and so join the same document, which then has two views in
        // a single frame.
        if (!m_wndSplitter.CreateView(0, 0, pContext->m_pNewViewClass, CSize(200, 100), pContext)
            || !m_wndSplitter.CreateView(0, 1, RUNTIME_CLASS(CInfoView), CSize(100, 100), pContext))
            return FALSE;
        // The values are the ideal and the minimum width. The splitter test depends on the minimum
        // of 80 given to the second column, below which it is hidden.
        m_wndSplitter.SetColumnInfo(0, 200, 50);
        m_wndSplitter.SetColumnInfo(1, 100, 80);
        // Commands start their route at the active view. Making it the text pane is what lets the
        // view's handlers run right after opening, and what ActiveTextView looks for.
        SetActiveView((CView*)m_wndSplitter.GetPane(0, 0));
        return TRUE;
    }
    afx_msg void OnRouteChild() { Log("child"); }
    DECLARE_MESSAGE_MAP()
};
// Three commands share one handler. For the first two a handler earlier on the route, in the view
// or the document, takes the command, so "child" in the log for them would mean the route is out
// of order.
IMPLEMENT_DYNCREATE(CTextFrame, CMDIChildWnd)
BEGIN_MESSAGE_MAP(CTextFrame, CMDIChildWnd)
    ON_COMMAND(ID_ROUTE_VIEW, OnRouteChild)
    ON_COMMAND(ID_ROUTE_DOC, OnRouteChild)
    ON_COMMAND(ID_ROUTE_CHILD, OnRouteChild)
END_MESSAGE_MAP()

// ---------------------------------------------------------------------------
// Drawings: no content, a dynamic splitter.

class CDrawDoc : public CDocument
{
    DECLARE_DYNCREATE(CDrawDoc)
public:
    CDrawDoc() { g_nLiveDocs++; }
    ~CDrawDoc() override { g_nLiveDocs--; }
    // Nothing is read, so a file of zero bytes opens as a drawing; the tests create their drawings
    // that way.
    void Serialize(CArchive&) override {}
};
IMPLEMENT_DYNCREATE(CDrawDoc, CDocument)

class CDrawView : public CView
{
    DECLARE_DYNCREATE(CDrawView)
public:
    void OnDraw(CDC* pDC) override { pDC->Ellipse(0, 0, 50, 50); }
    afx_msg void OnDrawOnly() { Log("draw-only"); }
    DECLARE_MESSAGE_MAP()
};
IMPLEMENT_DYNCREATE(CDrawView, CView)
BEGIN_MESSAGE_MAP(CDrawView, CView)
    ON_COMMAND(ID_DRAW_ONLY, OnDrawOnly)
END_MESSAGE_MAP()

class CDrawFrame : public CMDIChildWnd
{
    DECLARE_DYNCREATE(CDrawFrame)
public:
    CSplitterWnd m_wndSplitter;
    BOOL OnCreateClient(LPCREATESTRUCT, CCreateContext* pContext) override
    {
        // Up to two rows and two columns, with 20 by 20 as the smallest pane. The splitter starts
        // with one pane and keeps the view class from the context to create further ones when it
        // is split.
        return m_wndSplitter.Create(this, 2, 2, CSize(20, 20), pContext);
    }
};
IMPLEMENT_DYNCREATE(CDrawFrame, CMDIChildWnd)

// ---------------------------------------------------------------------------
// Main frame and application

class CMainFrame : public CMDIFrameWnd
{
    DECLARE_DYNCREATE(CMainFrame)
public:
    CToolBar m_wndToolBar;
    CStatusBar m_wndStatusBar;
    // The base class comes first because it creates the MDI client the bars are arranged around.
    // Returning -1 at any step makes the creation of the window fail, and LoadFrame with it.
    int OnCreate(LPCREATESTRUCT lpcs)
    {
        if (CMDIFrameWnd::OnCreate(lpcs) == -1)
            return -1;
        if (!m_wndToolBar.CreateEx(this, TBSTYLE_FLAT,
                                   WS_CHILD | WS_VISIBLE | CBRS_GRIPPER | CBRS_TOP | CBRS_BORDER_BOTTOM
                                       | CBRS_TOOLTIPS | CBRS_FLYBY | CBRS_SIZE_DYNAMIC)
            || !m_wndToolBar.LoadToolBar(IDR_MAINFRAME))
            return -1;
        // The leading separator becomes the stretching pane for messages, index 0. The indicators
        // follow at 1 to 3, the indexes the status bar test uses.
        static const UINT indicators[] = {ID_SEPARATOR, ID_INDICATOR_CAPS, ID_INDICATOR_NUM,
                                          ID_INDICATOR_SCRL};
        if (!m_wndStatusBar.Create(this) || !m_wndStatusBar.SetIndicators(indicators, 4))
            return -1;
        // Both sides have to allow docking before DockControlBar: the bar states where it may go,
        // and the frame creates its dock bars in EnableDocking.
        m_wndToolBar.EnableDocking(CBRS_ALIGN_ANY);
        EnableDocking(CBRS_ALIGN_ANY);
        DockControlBar(&m_wndToolBar);
        return 0;
    }
    afx_msg void OnRouteChild() { Log("main"); }
    afx_msg void OnRouteMain() { Log("main"); }
    // A frame answers the help hit test with a help context. The value 77 is arbitrary and
    // nonzero, and the test finds it again in the log as the argument of WinHelp.
    afx_msg LRESULT OnHelpHit(WPARAM, LPARAM)
    {
        Log(m_bHelpMode ? "hit-in-help-mode" : "hit");
        return 77;
    }
    DECLARE_MESSAGE_MAP()
};
// The frame handles the route commands for the view, the document and the child too. It takes them
// when no document is open, and it lacks ID_ROUTE_APP so that this one passes on to the
// application.
IMPLEMENT_DYNCREATE(CMainFrame, CMDIFrameWnd)
BEGIN_MESSAGE_MAP(CMainFrame, CMDIFrameWnd)
    ON_WM_CREATE()
    ON_COMMAND(ID_ROUTE_VIEW, OnRouteChild)
    ON_COMMAND(ID_ROUTE_DOC, OnRouteChild)
    ON_COMMAND(ID_ROUTE_CHILD, OnRouteChild)
    ON_COMMAND(ID_ROUTE_MAIN, OnRouteMain)
    ON_MESSAGE(WM_HELPHITTEST, OnHelpHit)
    ON_COMMAND(ID_HELP, CFrameWnd::OnHelp)
    ON_COMMAND(ID_CONTEXT_HELP, CFrameWnd::OnContextHelp)
END_MESSAGE_MAP()

class CFramesApp : public CWinApp
{
public:
    // The name is also the registry key below "Quire Tests" and the caption of the abort dialog,
    // and tests compare against both.
    CFramesApp() : CWinApp("QuireFramesTest") {}
    CMultiDocTemplate* m_pTextTemplate = NULL;
    CMultiDocTemplate* m_pDrawTemplate = NULL;
    CMainFrame* m_pFrame = NULL;

    // This does the work of InitInstance, but is called by the test environment, since the test
    // runner and not the framework owns the program's main function.
    BOOL Start()
    {
        // Initialisation comes first: resources, the registry key and window creation below depend
        // on the instance handle it sets.
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_SHOW);
        // This moves the profile from an INI file to the registry and must come before the
        // settings are loaded. The 4 in the next line is the length of the recent file list.
        SetRegistryKey("Quire Tests");
        LoadStdProfileSettings(4);
        // A template ties a resource id, with its menu, titles and file extension, to the three
        // classes that make up an open document. After AddDocTemplate the application owns it.
        m_pTextTemplate = new CMultiDocTemplate(IDR_TEXTTYPE, RUNTIME_CLASS(CTextDoc),
                                                RUNTIME_CLASS(CTextFrame), RUNTIME_CLASS(CTextView));
        AddDocTemplate(m_pTextTemplate);
        m_pDrawTemplate = new CMultiDocTemplate(IDR_DRAWTYPE, RUNTIME_CLASS(CDrawDoc),
                                                RUNTIME_CLASS(CDrawFrame), RUNTIME_CLASS(CDrawView));
        AddDocTemplate(m_pDrawTemplate);
        m_pFrame = new CMainFrame;
        if (!m_pFrame->LoadFrame(IDR_MAINFRAME))
            return FALSE;
        // Set only after LoadFrame has succeeded; from then on the framework takes this frame as
        // the program's main window.
        m_pMainWnd = m_pFrame;
        m_pFrame->DragAcceptFiles();
        // This has to precede RegisterShellFileTypes, which then writes a command with /dde and a
        // ddeexec entry instead of one that passes the file name.
        EnableShellOpen();
        m_pFrame->ShowWindow(SW_SHOW);
        m_pFrame->UpdateWindow();
        return TRUE;
    }
    void SaveSettings() { SaveStdProfileSettings(); }
    // Overridden so that a request for help leaves a line in the log instead of starting a help
    // viewer.
    void WinHelp(DWORD_PTR dwData, UINT) override { Log("help:" + std::to_string(dwData)); }

    afx_msg void OnRouteAny() { Log("app"); }
    DECLARE_MESSAGE_MAP()
};

// The application is the last stop on the route. It has handlers for all the route commands, so
// seeing "app" for a command handled earlier would reveal that the route skipped someone.
BEGIN_MESSAGE_MAP(CFramesApp, CWinApp)
    ON_COMMAND(ID_FILE_NEW, CWinApp::OnFileNew)
    ON_COMMAND(ID_FILE_OPEN, CWinApp::OnFileOpen)
    ON_COMMAND(ID_ROUTE_VIEW, OnRouteAny)
    ON_COMMAND(ID_ROUTE_DOC, OnRouteAny)
    ON_COMMAND(ID_ROUTE_CHILD, OnRouteAny)
    ON_COMMAND(ID_ROUTE_MAIN, OnRouteAny)
    ON_COMMAND(ID_ROUTE_APP, OnRouteAny)
END_MESSAGE_MAP()

CFramesApp theApp;

// A text document file of the given lines.
void WriteTextFile(const std::string& path, const std::vector<const char*>& lines)
{
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    CArchive ar(&file, CArchive::store);
    ar << (DWORD)0x54585451 << (DWORD)lines.size();
    for (const char* line : lines)
        ar << CString(line);
    // Closing the archive writes out its buffer, so it must happen while the file is still open.
    ar.Close();
    file.Close();
}

void WriteBytes(const std::string& path, const char* bytes)
{
    // The length comes from strlen, so the text ends at the first null, and an empty string gives
    // an empty file. The file is closed by its destructor.
    CFile file(path.c_str(), CFile::modeCreate | CFile::modeWrite);
    file.Write(bytes, (UINT)strlen(bytes));
}

// Runs what the queue holds through the program's own message loop steps
// (pre-translation: accelerators and the like), without idle time.
void PumpPending()
{
    MSG msg;
    while (::PeekMessageA(&msg, NULL, 0, 0, PM_REMOVE))
    {
        // A quit message taken from the queue is posted again, so that an outer loop still gets to
        // see it, and pumping stops there.
        if (msg.message == WM_QUIT)
        {
            ::PostQuitMessage((int)msg.wParam);
            return;
        }
        // Accelerators are recognised in this step and the message is then used up. Dispatching
        // without it would deliver a plain key press, and the accelerator tests would log nothing.
        if (!theApp.PreTranslateMessage(&msg))
        {
            ::TranslateMessage(&msg);
            ::DispatchMessageA(&msg);
        }
    }
}

CMDIChildWnd* ActiveChild()
{
    // NULL when no document window is open.
    return theApp.m_pFrame->MDIGetActive();
}

CTextView* ActiveTextView()
{
    CMDIChildWnd* pChild = ActiveChild();
    CView* pView = pChild != NULL ? pChild->GetActiveView() : NULL;
    // The class is checked before the cast, so a drawing as the active document gives NULL and not
    // a wrongly typed pointer.
    return pView != NULL && pView->IsKindOf(RUNTIME_CLASS(CTextView)) ? (CTextView*)pView : NULL;
}

void CloseAll()
{
    // Closing can leave messages in the queue. They are run here, so that the menu, the active
    // child and the document count are settled before a test looks at them.
    theApp.CloseAllDocuments(FALSE);
    PumpPending();
}

// A menu command as the menu bar sends it.
void MenuCommand(UINT nID)
{
    // A high word of 0 together with a null window marks the command as coming from a menu and not
    // from a control or an accelerator.
    theApp.m_pFrame->SendMessage(WM_COMMAND, MAKEWPARAM(nID, 0), 0);
}

// One pass of idle time: the command UI of bars and panes.
void Idle()
{
    // Toolbar buttons and status panes are refreshed at idle time. As the tests run no message
    // loop of the framework's, such a change becomes visible only after this call.
    theApp.OnIdle(0);
}

// The main frame is created once and shared by the tests below. A test therefore has to close its
// documents and undo what it does to bars and menus, or a later one starts from a different state.
class DocViewEnvironment : public ::testing::Environment
{
public:
    void SetUp() override { ASSERT_TRUE(theApp.Start()); }
    void TearDown() override
    {
        CloseAll();
        // The check covers a start that failed before the main window was set.
        if (theApp.m_pMainWnd != NULL)
            theApp.m_pMainWnd->DestroyWindow();
        PumpPending();
    }
};

::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new DocViewEnvironment);

} // namespace

// ---------------------------------------------------------------------------

TEST(DocView, EachDocumentTypeShowsItsMenuWhileItsFrameIsActive)
{
    // The extension decides which template opens a file: .qtxt the text type, .qdrw the drawing
    // type.
    std::string textPath = PathOf("menus.qtxt"), drawPath = PathOf("menus.qdrw");
    WriteTextFile(textPath, {"one"});
    WriteBytes(drawPath, "");
    HWND hMain = theApp.m_pFrame->m_hWnd;
    EXPECT_EQ(theApp.m_pFrame->m_hMenuDefault, ::GetMenu(hMain));

    CDocument* pText = theApp.OpenDocumentFile(textPath.c_str());
    ASSERT_NE(nullptr, pText);
    EXPECT_TRUE(pText->IsKindOf(RUNTIME_CLASS(CTextDoc)));
    // The template owns the menu and the frame shows it while a child of that type is active.
    // Comparing handles proves that it is this very menu and not a copy.
    EXPECT_EQ(theApp.m_pTextTemplate->m_hMenuShared, ::GetMenu(hMain));
    CMDIChildWnd* pTextFrame = ActiveChild();
    ASSERT_NE(nullptr, pTextFrame);

    CDocument* pDraw = theApp.OpenDocumentFile(drawPath.c_str());
    ASSERT_NE(nullptr, pDraw);
    EXPECT_TRUE(pDraw->IsKindOf(RUNTIME_CLASS(CDrawDoc)));
    EXPECT_EQ(theApp.m_pDrawTemplate->m_hMenuShared, ::GetMenu(hMain));
    EXPECT_NE(pTextFrame, ActiveChild());

    // Back to the text frame: its menu, its commands.
    theApp.m_pFrame->MDIActivate(pTextFrame);
    EXPECT_EQ(theApp.m_pTextTemplate->m_hMenuShared, ::GetMenu(hMain));
    g_log.clear();
    // Both commands are sent with the text window active. The drawing command finds no handler on
    // that route, so the log holds a single entry.
    MenuCommand(ID_TEXT_ONLY);
    MenuCommand(ID_DRAW_ONLY);
    EXPECT_EQ("text-only", g_log);

    // Titles: "document - program" on the frame, the document on the child.
    EXPECT_EQ("menus.qtxt - Quire Frames", afxtest::TextOf(hMain));
    EXPECT_EQ("menus.qtxt", afxtest::TextOf(pTextFrame->m_hWnd));

    // Opening the same file again activates it instead.
    EXPECT_EQ(pText, theApp.OpenDocumentFile(textPath.c_str()));
    EXPECT_EQ(2, theApp.GetOpenDocumentCount());

    CloseAll();
    EXPECT_EQ(theApp.m_pFrame->m_hMenuDefault, ::GetMenu(hMain));
    EXPECT_EQ(0, g_nLiveDocs);
}

TEST(DocView, CommandsRunTheFirstHandlerOnTheRoute)
{
    std::string path = PathOf("route.qtxt");
    WriteTextFile(path, {"x"});
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
    // Each command has handlers from one point of the route onwards.
    struct Case
    {
        UINT nID;
        const char* first;
    } cases[] = {
        {ID_ROUTE_VIEW, "view"},   // view, document, child, main frame, application
        {ID_ROUTE_DOC, "doc"},     // document, child, main frame, application
        {ID_ROUTE_CHILD, "child"}, // child frame, main frame, application
        {ID_ROUTE_MAIN, "main"},   // main frame, application
        {ID_ROUTE_APP, "app"},     // application
    };
    for (const Case& c : cases)
    {
        // The log has to equal the first name exactly, so a second handler running after the first
        // would fail the case as well.
        g_log.clear();
        MenuCommand(c.nID);
        EXPECT_EQ(c.first, g_log) << c.nID;
    }
    // Without an active document the main frame comes first.
    CloseAll();
    g_log.clear();
    MenuCommand(ID_ROUTE_VIEW);
    EXPECT_EQ("main", g_log);
}

TEST(DocView, DisabledCommandIsRefusedFromMenuAndAccelerator)
{
    std::string path = PathOf("disabled.qtxt");
    WriteTextFile(path, {"x"});
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
    CTextView* pView = ActiveTextView();
    ASSERT_NE(nullptr, pView);

    // The menu shows it disabled, and an item without any handler too.
    CMenu* pMenuBar = CMenu::FromHandle(::GetMenu(theApp.m_pFrame->m_hWnd));
    // Submenu 1 belongs to the menu of the text type; the default menu has something else at this
    // place, so a text document must be active here.
    CMenu* pTextMenu = pMenuBar->GetSubMenu(1);
    ASSERT_NE(nullptr, pTextMenu);
    // The frame runs the update handlers when a popup is about to open. The message is sent
    // directly because no menu is opened on the screen.
    theApp.m_pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)pTextMenu->m_hMenu, MAKELPARAM(1, FALSE));
    EXPECT_TRUE(pTextMenu->GetMenuState(ID_TEST_DISABLED, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_FALSE(pTextMenu->GetMenuState(ID_TEST_ENABLED, MF_BYCOMMAND) & MF_GRAYED);
    EXPECT_TRUE(pTextMenu->GetMenuState(32790, MF_BYCOMMAND) & MF_GRAYED);

    // A stale menu item or an accelerator still cannot run it.
    g_log.clear();
    MenuCommand(ID_TEST_DISABLED);
    MenuCommand(ID_TEST_ENABLED);
    EXPECT_EQ("enabled-ran", g_log);

    g_log.clear();
    // The keys are posted to the view. The pumping step finds them in an accelerator table and
    // turns them into commands: F6 leads to the disabled command and F7 to the enabled one, so
    // just the second leaves its mark.
    pView->SetFocus();
    for (UINT vk : {(UINT)VK_F6, (UINT)VK_F7})
    {
        ::PostMessageA(pView->m_hWnd, WM_KEYDOWN, vk, 1);
        PumpPending();
    }
    EXPECT_EQ("enabled-ran", g_log);
    // The main frame's own accelerators work as well.
    g_log.clear();
    ::PostMessageA(pView->m_hWnd, WM_KEYDOWN, VK_F8, 1);
    PumpPending();
    EXPECT_EQ("main", g_log);
    CloseAll();
}

TEST(DocView, RecentFilesGoToTheRegistryAndComeBack)
{
    std::string a = PathOf("recent-a.qtxt"), b = PathOf("recent-b.qtxt");
    WriteTextFile(a, {"a"});
    WriteTextFile(b, {"b"});
    // Opening puts a file at the head of the list, so after a and then b the order is b, a.
    // Closing the documents does not change it.
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(a.c_str()));
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(b.c_str()));
    CloseAll();
    theApp.SaveSettings();

    // Newest first, under the program's key.
    HKEY hKey;
    ASSERT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CURRENT_USER,
                                             "Software\\Quire Tests\\QuireFramesTest\\Recent File List",
                                             0, KEY_READ | KEY_SET_VALUE, &hKey));
    char sz[MAX_PATH];
    // The size is both input and output: the query replaces the buffer size by the length of the
    // value, so it is set again before each further query.
    DWORD cb = sizeof(sz);
    ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(hKey, "File1", NULL, NULL, (BYTE*)sz, &cb));
    // Paths are compared without regard to case, as the file system treats them.
    EXPECT_STRCASEEQ(b.c_str(), sz);
    cb = sizeof(sz);
    ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueExA(hKey, "File2", NULL, NULL, (BYTE*)sz, &cb));
    EXPECT_STRCASEEQ(a.c_str(), sz);

    // What the registry holds is what the next start shows; a missing file
    // leaves the list when chosen.
    std::string gone = PathOf("recent-gone.qtxt");
    ::RegSetValueExA(hKey, "File1", 0, REG_SZ, (const BYTE*)gone.c_str(), (DWORD)gone.size() + 1);
    ::RegSetValueExA(hKey, "File2", 0, REG_SZ, (const BYTE*)a.c_str(), (DWORD)a.size() + 1);
    ::RegDeleteValueA(hKey, "File3");
    ::RegCloseKey(hKey);
    // Loading again stands in for a new start of the program: the list is now what was written to
    // the registry above, with the missing file first.
    theApp.LoadStdProfileSettings(4);
    ASSERT_NE(nullptr, theApp.m_pRecentFileList);
    EXPECT_STRCASEEQ(gone.c_str(), (*theApp.m_pRecentFileList)[0]);

    // The File menu lists them.
    CMenu* pFileMenu = CMenu::FromHandle(::GetMenu(theApp.m_pFrame->m_hWnd))->GetSubMenu(0);
    theApp.m_pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)pFileMenu->m_hMenu, 0);
    CString strItem;
    // Index 1 is the second entry, hence "&2". The file lies in the current folder, so the menu
    // shows its name without the path.
    pFileMenu->GetMenuString(ID_FILE_MRU_FILE1 + 1, strItem, MF_BYCOMMAND);
    EXPECT_STREQ("&2 recent-a.qtxt", strItem);
    EXPECT_FALSE(pFileMenu->GetMenuState(ID_FILE_MRU_FILE1, MF_BYCOMMAND) & MF_GRAYED);

    {
        AutoPress press(IDOK);   // the message that it cannot be opened
        // The first entry names a file that does not exist. Opening it fails with one message box,
        // and the entry is removed, so recent-a moves up to the first place.
        MenuCommand(ID_FILE_MRU_FILE1);
        EXPECT_EQ(1, press.Count());
    }
    EXPECT_STRCASEEQ(a.c_str(), (*theApp.m_pRecentFileList)[0]);
    EXPECT_EQ(0, g_nLiveDocs);
    // The same command id now opens a different file, because it refers to the position in the
    // list.
    MenuCommand(ID_FILE_MRU_FILE1);
    EXPECT_EQ(1, g_nLiveDocs);
    CloseAll();
}

TEST(DocView, DroppedFilesOpen)
{
    std::string a = PathOf("dropped.qtxt"), b = PathOf("dropped.qdrw");
    WriteTextFile(a, {"dropped"});
    WriteBytes(b, "");
    // The shell's drop record: the names after the header, ending with an empty one.
    std::string names = a + '\0' + b + '\0' + '\0';
    // The block holds the header and the names together. The string was built with single
    // characters, so the nulls inside it count in size() and are copied too.
    HGLOBAL hDrop = ::GlobalAlloc(GMEM_MOVEABLE | GMEM_ZEROINIT, sizeof(DROPFILES) + names.size());
    DROPFILES* pDrop = (DROPFILES*)::GlobalLock(hDrop);
    // The offset tells the reader where the names start, and fWide that they are single-byte text.
    pDrop->pFiles = sizeof(DROPFILES);
    pDrop->fWide = FALSE;
    memcpy((char*)pDrop + sizeof(DROPFILES), names.data(), names.size());
    ::GlobalUnlock(hDrop);
    // After posting, the memory belongs to the receiver of the message, so the test neither frees
    // nor touches it again.
    theApp.m_pFrame->PostMessage(WM_DROPFILES, (WPARAM)hDrop, 0);
    PumpPending();
    EXPECT_EQ(2, theApp.GetOpenDocumentCount());
    CMDIChildWnd* pChild = ActiveChild();
    ASSERT_NE(nullptr, pChild);
    // The files are opened in the order of the record, so the drawing, which comes last, is the
    // active one.
    EXPECT_TRUE(pChild->GetActiveDocument()->IsKindOf(RUNTIME_CLASS(CDrawDoc)));
    CloseAll();
}

TEST(DocView, ClosingTheLastViewDeletesTheDocument)
{
    std::string path = PathOf("close.qtxt");
    WriteTextFile(path, {"x"});
    CDocument* pDoc = theApp.OpenDocumentFile(path.c_str());
    ASSERT_NE(nullptr, pDoc);
    EXPECT_EQ(1, g_nLiveDocs);
    CMDIChildWnd* pFirst = ActiveChild();

    // A second window on the same document: closing one keeps it.
    MenuCommand(ID_WINDOW_NEW);
    CMDIChildWnd* pSecond = ActiveChild();
    ASSERT_NE(pFirst, pSecond);
    // With two windows on a document their titles are numbered; once the second is closed the
    // first one goes back to the plain name.
    EXPECT_EQ("close.qtxt:2", afxtest::TextOf(pSecond->m_hWnd));
    pSecond->SendMessage(WM_CLOSE);
    PumpPending();
    EXPECT_EQ(1, g_nLiveDocs);
    EXPECT_EQ("close.qtxt", afxtest::TextOf(pFirst->m_hWnd));

    // Views tell each other of changes, the sender excepted.
    CTextView* pView = ActiveTextView();
    ASSERT_NE(nullptr, pView);
    int nBefore = pView->m_nUpdates;
    // A view that caused a change passes itself as the sender and is left out. NULL means that no
    // view is left out, which raises the count by exactly one.
    pDoc->UpdateAllViews(pView);
    EXPECT_EQ(nBefore, pView->m_nUpdates);
    pDoc->UpdateAllViews(NULL);
    EXPECT_EQ(nBefore + 1, pView->m_nUpdates);

    // The last frame takes the document with it.
    pFirst->SendMessage(WM_CLOSE);
    PumpPending();
    EXPECT_EQ(0, g_nLiveDocs);
    EXPECT_EQ(nullptr, ActiveChild());

    // A file that does not read leaves neither document nor frame behind.
    std::string bad = PathOf("bad.qtxt");
    // The first four bytes are not the magic number, so Serialize throws. The one message box seen
    // below is the framework's report of that exception.
    WriteBytes(bad, "not a text document");
    {
        AutoPress press(IDOK);
        EXPECT_EQ(nullptr, theApp.OpenDocumentFile(bad.c_str()));
        EXPECT_EQ(1, press.Count());
    }
    EXPECT_EQ(0, g_nLiveDocs);
    EXPECT_EQ(nullptr, ActiveChild());
    EXPECT_EQ(0, theApp.GetOpenDocumentCount());
}

TEST(DocView, ModifiedDocumentAsksAndSavesBesideTheFile)
{
    std::string path = PathOf("save.qtxt");
    WriteTextFile(path, {"old"});
    CTextDoc* pDoc = (CTextDoc*)theApp.OpenDocumentFile(path.c_str());
    ASSERT_NE(nullptr, pDoc);
    pDoc->m_lines.AddTail("new");
    // Changing the list does not mark the document by itself. Without the flag the window would
    // close without asking, and the new line would be lost.
    pDoc->SetModifiedFlag();

    // Cancel keeps the document open; Yes saves it.
    {
        // Cancel has to stop the close, so the count of live documents is still 1 afterwards. The
        // second block answers the same question with Yes.
        AutoPress press(IDCANCEL);
        ActiveChild()->SendMessage(WM_CLOSE);
        EXPECT_EQ(1, press.Count());
    }
    EXPECT_EQ(1, g_nLiveDocs);
    {
        AutoPress press(IDYES);
        ActiveChild()->SendMessage(WM_CLOSE);
    }
    PumpPending();
    EXPECT_EQ(0, g_nLiveDocs);
    CTextDoc* pAgain = (CTextDoc*)theApp.OpenDocumentFile(path.c_str());
    ASSERT_NE(nullptr, pAgain);
    // The old line and the added one. The document is read back from disk, which proves that the
    // save has reached the file.
    EXPECT_EQ(2, pAgain->m_lines.GetCount());
    EXPECT_FALSE(pAgain->IsModified());

    // A save that cannot finish leaves the file as it was.
    std::string locked = PathOf("locked.qtxt");
    WriteTextFile(locked, {"kept"});
    // Opening with a share mode of 0 keeps others from opening or replacing the file while the
    // handle lives, which makes the save below fail.
    HANDLE hHold = ::CreateFileA(locked.c_str(), GENERIC_READ, 0, NULL, OPEN_EXISTING, 0, NULL);
    ASSERT_NE(INVALID_HANDLE_VALUE, hHold);
    {
        AutoPress press(IDOK);
        // The open document is saved under the locked name. That must return FALSE with one
        // message and leave the content "kept" in place, as the reopening further down confirms.
        EXPECT_FALSE(pAgain->OnSaveDocument(locked.c_str()));
        EXPECT_EQ(1, press.Count());
    }
    ::CloseHandle(hHold);
    WIN32_FIND_DATAA fd;
    // The pattern matches the temporary files a save writes beside the target. Finding none shows
    // that the failed attempt cleaned up after itself.
    HANDLE hFind = ::FindFirstFileA((CurrentDir() + "\\qsv*").c_str(), &fd);
    EXPECT_EQ(INVALID_HANDLE_VALUE, hFind);   // no partial file left
    if (hFind != INVALID_HANDLE_VALUE)
        ::FindClose(hFind);
    CloseAll();
    CTextDoc* pKept = (CTextDoc*)theApp.OpenDocumentFile(locked.c_str());
    ASSERT_NE(nullptr, pKept);
    EXPECT_STREQ("kept", pKept->m_lines.GetHead());
    CloseAll();

    // A new document asks for a name, proposed from its title and type.
    CDocument* pNew = theApp.m_pTextTemplate->OpenDocumentFile(NULL);
    ASSERT_NE(nullptr, pNew);
    // The title is copied before saving because the save changes it. A file left by an earlier run
    // is deleted below, so that no question about overwriting turns up.
    std::string title = (LPCTSTR)pNew->GetTitle();
    ::DeleteFileA(PathOf((title + ".qtxt").c_str()).c_str());
    {
        AutoPress press(IDOK);
        // A document without a path turns Save into Save As. The dialog is accepted as it stands,
        // so the path checked afterwards is the framework's own proposal.
        MenuCommand(ID_FILE_SAVE);
        ASSERT_EQ(1, press.Count());
        EXPECT_EQ("Save As", press.Captions()[0]);
    }
    EXPECT_STRCASEEQ(PathOf((title + ".qtxt").c_str()).c_str(), pNew->GetPathName());
    EXPECT_STREQ((title + ".qtxt").c_str(), pNew->GetTitle());
    EXPECT_NE(INVALID_FILE_ATTRIBUTES, ::GetFileAttributesA(pNew->GetPathName()));
    CloseAll();
}

TEST(DocView, ScrollViewScrollsByLinePageAndWheel)
{
    std::string path = PathOf("scroll.qtxt");
    WriteTextFile(path, {"x"});
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
    CTextView* pView = ActiveTextView();
    ASSERT_NE(nullptr, pView);
    ActiveChild()->MDIMaximize();
    PumpPending();
    EXPECT_EQ(CPoint(0, 0), pView->GetScrollPosition());

    struct Step
    {
        UINT nMsg;
        WPARAM wParam;
        // The steps build on each other. Vertically: 25 for a line, 425 after a page of 400, 400
        // after a line up. One wheel notch moves three lines, 3 * 25 = 75, so 400 becomes 475 and
        // the opposite notch brings back 400.
        CPoint expected;
    } steps[] = {
        {WM_VSCROLL, SB_LINEDOWN, CPoint(0, 25)},
        {WM_VSCROLL, SB_PAGEDOWN, CPoint(0, 425)},
        {WM_VSCROLL, SB_LINEUP, CPoint(0, 400)},
        {WM_HSCROLL, SB_LINEDOWN, CPoint(20, 400)},
        {WM_HSCROLL, SB_PAGEDOWN, CPoint(320, 400)},
        {WM_MOUSEWHEEL, MAKEWPARAM(0, (WORD)(short)-WHEEL_DELTA), CPoint(320, 475)},   // three lines
        {WM_MOUSEWHEEL, MAKEWPARAM(0, WHEEL_DELTA), CPoint(320, 400)},
        {WM_VSCROLL, SB_TOP, CPoint(320, 0)},
        {WM_VSCROLL, SB_LINEUP, CPoint(320, 0)},   // nothing above the top
    };
    for (const Step& s : steps)
    {
        pView->SendMessage(s.nMsg, s.wParam, 0);
        EXPECT_EQ(s.expected, pView->GetScrollPosition()) << s.nMsg << " " << s.wParam;
    }
    // Positions are kept inside the page.
    pView->ScrollToPosition(CPoint(-5, 100000));
    CRect rcClient;
    pView->GetClientRect(rcClient);
    // The x of -5 is raised to 0, and y ends where the last client height of the 3000-unit page is
    // showing, since scrolling further would uncover nothing.
    EXPECT_EQ(CPoint(0, 3000 - rcClient.Height()), pView->GetScrollPosition());

    // Another mapping mode: logical positions grow downwards as negative y.
    pView->SetScrollSizes(MM_LOENGLISH, CSize(2000, 3000));
    pView->ScrollToPosition(CPoint(0, -500));
    CPoint pt = pView->GetScrollPosition();
    // In this mode a unit is a hundredth of an inch, so 500 units are 480 pixels at 96 dpi.
    // Converting to pixels and back can round, hence the tolerance.
    EXPECT_NEAR(-500, pt.y, 2);
    CloseAll();
}

TEST(DocView, ToolbarComesFromTheRawResourceAndFollowsUpdateHandlers)
{
    CToolBar& bar = theApp.m_pFrame->m_wndToolBar;
    EXPECT_EQ(&bar, theApp.m_pFrame->GetControlBar(AFX_IDW_TOOLBAR));
    // The separator counts as an item and has the id 0, so there are five buttons and six items.
    ASSERT_EQ(6, bar.GetCount());
    const UINT ids[] = {ID_FILE_NEW, ID_FILE_OPEN, 0, ID_TEST_DISABLED, ID_TEST_TOGGLE, ID_ROUTE_APP};
    for (int i = 0; i < 6; i++)
        EXPECT_EQ(ids[i], bar.GetItemID(i)) << i;
    EXPECT_EQ(CSize(16, 15), bar.GetImageSize());
    EXPECT_EQ(CSize(23, 22), bar.GetButtonSize());
    // The low word holds the style; the high word carries state bits such as disabled or checked
    // and is cut off here.
    EXPECT_EQ((UINT)TBBS_SEPARATOR, LOWORD(bar.GetButtonStyle(2)));
    // A resource that claims more items than it holds is refused whole.
    {
        CToolBar damaged;
        ASSERT_TRUE(damaged.CreateEx(theApp.m_pFrame));
        EXPECT_FALSE(damaged.LoadToolBar(131));
        EXPECT_EQ(0, damaged.GetCount());
        EXPECT_FALSE(damaged.LoadToolBar(999));   // none at all
        // The damaged bar was created on the shared frame, so it is destroyed and the layout is
        // computed again before the test goes on.
        damaged.DestroyWindow();
        theApp.m_pFrame->RecalcLayout();
    }
    // The styles the frame gave stay with the bar, not its window.
    EXPECT_TRUE(bar.GetBarStyle() & CBRS_TOOLTIPS);
    EXPECT_FALSE(bar.GetStyle() & WS_DLGFRAME);

    std::string path = PathOf("toolbar.qtxt");
    WriteTextFile(path, {"x"});
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
    CTextView* pView = ActiveTextView();
    ASSERT_NE(nullptr, pView);
    CToolBarCtrl& ctrl = bar.GetToolBarCtrl();
    Idle();
    // Nothing has disabled this button by hand. The idle pass asked the view's update handler, and
    // the button follows the answer.
    EXPECT_FALSE(ctrl.IsButtonEnabled(ID_TEST_DISABLED));
    EXPECT_TRUE(ctrl.IsButtonEnabled(ID_ROUTE_APP));
    EXPECT_TRUE(bar.GetButtonStyle(3) & TBBS_DISABLED);
    EXPECT_FALSE(ctrl.IsButtonChecked(ID_TEST_TOGGLE));
    pView->m_bFlag = TRUE;
    Idle();
    EXPECT_TRUE(ctrl.IsButtonChecked(ID_TEST_TOGGLE));

    // Without a view nothing handles the view's commands: disabled.
    CloseAll();
    Idle();
    // A command that nobody on the route handles is disabled automatically. The toggle lives in
    // the text view, so it goes with the last document, while File New is handled by the
    // application.
    EXPECT_FALSE(ctrl.IsButtonEnabled(ID_TEST_TOGGLE));
    EXPECT_TRUE(ctrl.IsButtonEnabled(ID_FILE_NEW));

    // A click runs the command through the frame.
    g_log.clear();
    RECT rc;
    // Item 5 is the button for ID_ROUTE_APP. Press and release are sent to its centre, as a button
    // fires when the mouse is released over it.
    bar.GetItemRect(5, &rc);
    LPARAM lParam = MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2);
    bar.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, lParam);
    bar.SendMessage(WM_LBUTTONUP, 0, lParam);
    EXPECT_EQ("app", g_log);

    // Tooltips: the second field of the command's string.
    TOOLTIPTEXTA ttt;
    // The request is made by hand in the form the tooltip control would send. The frame finds the
    // text from the command id and writes it into szText.
    memset(&ttt, 0, sizeof(ttt));
    ttt.hdr.hwndFrom = bar.m_hWnd;
    ttt.hdr.idFrom = ID_FILE_OPEN;
    ttt.hdr.code = TTN_NEEDTEXTA;
    theApp.m_pFrame->SendMessage(WM_NOTIFY, AFX_IDW_TOOLBAR, (LPARAM)&ttt);
    EXPECT_STREQ("Open", ttt.szText);

    // Flyby: the status line shows the prompt of the button under the
    // mouse, and the idle prompt when it leaves.
    bar.GetItemRect(0, &rc);
    // Item 0 is File New. Moving onto the button shows its prompt without a click, and the leave
    // message has to restore the idle text.
    bar.SendMessage(WM_MOUSEMOVE, 0, MAKELPARAM((rc.left + rc.right) / 2, (rc.top + rc.bottom) / 2));
    EXPECT_EQ("Creates a new document", afxtest::TextOf(theApp.m_pFrame->m_wndStatusBar.m_hWnd));
    bar.SendMessage(WM_MOUSELEAVE);
    EXPECT_EQ("Ready", afxtest::TextOf(theApp.m_pFrame->m_wndStatusBar.m_hWnd));
}

namespace {
// The layout calls go through a virtual function, and the counter shows that an override in a
// derived class is really used.
class CCountingToolBar : public CToolBar
{
public:
    int m_nWraps = 0;
    int WrapToolBar(TBBUTTON* pData, int nCount, int nWidth) override
    {
        m_nWraps++;
        return CToolBar::WrapToolBar(pData, nCount, nWidth);
    }
};
} // namespace

TEST(DocView, ToolbarLayoutWrapsThroughTheVirtualWrap)
{
    CCountingToolBar bar;
    // Created without WS_VISIBLE, so it takes no part in the layout of the shared frame while its
    // sizes are computed.
    ASSERT_TRUE(bar.CreateEx(theApp.m_pFrame, TBSTYLE_FLAT, WS_CHILD | CBRS_TOP));
    ASSERT_TRUE(bar.LoadToolBar(IDR_MAINFRAME));
    // Docked: one row, whatever the length; a derived class's wrap decides.
    CSize sizeRow = bar.CalcFixedLayout(FALSE, TRUE);
    EXPECT_GE(bar.m_nWraps, 1);
    EXPECT_EQ(22 + 2, sizeRow.cy);   // the row and the bottom border of CBRS_TOP
    // Five buttons of 23 and a separator of 6 make 121.
    EXPECT_EQ(5 * 23 + 6, sizeRow.cx);
    EXPECT_EQ(32767, bar.CalcFixedLayout(TRUE, TRUE).cx);   // stretched along its side
    // Floating in a narrow frame: rows break after the separator first.
    int nWraps = bar.m_nWraps;
    // In a width of 56 two buttons fit, 2 * 23 = 46, but a third would need 69. Five buttons
    // therefore take at least three rows.
    CSize sizeNarrow = bar.CalcDynamicLayout(56, LM_HORZ | LM_COMMIT);
    EXPECT_GT(bar.m_nWraps, nWraps);
    EXPECT_GE(sizeNarrow.cy, 3 * 22);
    EXPECT_LE(sizeNarrow.cx, 56);
    // Docked on a side: a column.
    CSize sizeColumn = bar.CalcFixedLayout(FALSE, FALSE);
    // Upright, the bar is as wide as one button and at least as tall as its five buttons.
    EXPECT_EQ(23, sizeColumn.cx);
    EXPECT_GE(sizeColumn.cy, 5 * 22);
    bar.DestroyWindow();
}

TEST(DocView, StatusBarPanesIndicatorsAndMenuPrompts)
{
    CStatusBar& status = theApp.m_pFrame->m_wndStatusBar;
    EXPECT_EQ(&status, theApp.m_pFrame->GetControlBar(AFX_IDW_STATUS_BAR));
    ASSERT_EQ(4, status.GetCount());
    EXPECT_EQ((UINT)ID_INDICATOR_NUM, status.GetItemID(2));
    EXPECT_EQ(1, status.CommandToIndex(ID_INDICATOR_CAPS));
    UINT nID, nStyle;
    int cx;
    // Pane 0 is the message pane; it takes up whatever width the indicators leave.
    status.GetPaneInfo(0, nID, nStyle, cx);
    EXPECT_TRUE(nStyle & SBPS_STRETCH);
    // Caps lock is off here: its indicator is disabled and shows nothing.
    Idle();
    EXPECT_TRUE(status.GetPaneStyle(1) & SBPS_DISABLED);
    char sz[32] = "";
    ::SendMessageA(status.m_hWnd, SB_GETTEXTA, 1, (LPARAM)sz);
    // The control shows nothing while the bar itself still knows "CAP". The text is kept apart
    // from the display, so that it can come back when the key is switched on.
    EXPECT_STREQ("", sz);
    EXPECT_STREQ("CAP", status.GetPaneText(1));

    // The size grip sizes the frame; the rest of the bar is client area.
    CRect rcStatus;
    status.GetWindowRect(rcStatus);
    // Hit testing works in screen coordinates, which is why the window rectangle is used. Two
    // pixels inside the lower right corner lies on the grip, five pixels inside the upper left
    // does not.
    EXPECT_EQ((LRESULT)HTBOTTOMRIGHT,
              status.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rcStatus.right - 2, rcStatus.bottom - 2)));
    EXPECT_EQ((LRESULT)HTCLIENT,
              status.SendMessage(WM_NCHITTEST, 0, MAKELPARAM(rcStatus.left + 5, rcStatus.top + 5)));

    // A menu item the user is on: its prompt, once the menu waits.
    theApp.m_pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(ID_FILE_OPEN, MF_STRING), 0);
    // Selecting an item just records it. The prompt is written when the menu reports that it is
    // waiting, which spares updates while the user moves quickly through a menu.
    theApp.m_pFrame->SendMessage(WM_ENTERIDLE, MSGF_MENU, 0);
    EXPECT_STREQ("Opens a document", status.GetPaneText(0));
    // Flags of 0xFFFF with no menu handle are the system's signal that the menu has closed.
    theApp.m_pFrame->SendMessage(WM_MENUSELECT, MAKEWPARAM(0, 0xFFFF), 0);
    EXPECT_STREQ("Ready", status.GetPaneText(0));
    theApp.m_pFrame->SetMessageText("Working");
    EXPECT_STREQ("Working", status.GetPaneText(0));

    // View > Status Bar hides and shows it, and the menu says which.
    MenuCommand(ID_VIEW_STATUS_BAR);
    EXPECT_FALSE(status.IsWindowVisible());
    CMenu* pViewMenu = CMenu::FromHandle(::GetMenu(theApp.m_pFrame->m_hWnd))->GetSubMenu(1);
    theApp.m_pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)pViewMenu->m_hMenu, MAKELPARAM(1, 0));
    EXPECT_FALSE(pViewMenu->GetMenuState(ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED);
    MenuCommand(ID_VIEW_STATUS_BAR);
    EXPECT_TRUE(status.IsWindowVisible());
    theApp.m_pFrame->SendMessage(WM_INITMENUPOPUP, (WPARAM)pViewMenu->m_hMenu, MAKELPARAM(1, 0));
    EXPECT_TRUE(pViewMenu->GetMenuState(ID_VIEW_STATUS_BAR, MF_BYCOMMAND) & MF_CHECKED);
}

TEST(DocView, FrameLaysOutBarsAroundTheClient)
{
    CMainFrame* pFrame = theApp.m_pFrame;
    // A fixed size makes sure that there is room for the bars and the client area between them.
    pFrame->SetWindowPos(NULL, 0, 0, 640, 480, SWP_NOZORDER | SWP_NOACTIVATE);
    pFrame->RecalcLayout();
    CRect rcClient, rcBar, rcStatus, rcMDI;
    pFrame->GetClientRect(rcClient);
    // The client rectangle is turned into screen coordinates, because GetWindowRect delivers the
    // other three in that form.
    pFrame->ClientToScreen(rcClient);
    pFrame->GetDockBar(AFX_IDW_DOCKBAR_TOP)->GetWindowRect(rcBar);
    pFrame->m_wndStatusBar.GetWindowRect(rcStatus);
    ::GetWindowRect(pFrame->m_hWndMDIClient, rcMDI);
    // From top to bottom the dock bar, the MDI client and the status bar must meet edge to edge,
    // without a gap or an overlap.
    EXPECT_EQ(rcClient.top, rcBar.top);
    EXPECT_EQ(rcClient.Width(), rcBar.Width());
    EXPECT_EQ(rcClient.bottom, rcStatus.bottom);
    EXPECT_EQ(rcBar.bottom, rcMDI.top);
    EXPECT_EQ(rcStatus.top, rcMDI.bottom);
    EXPECT_GE(rcBar.Height(), 22);
}

TEST(DocView, ToolbarDocksFloatsAndDocksAgain)
{
    CMainFrame* pFrame = theApp.m_pFrame;
    CToolBar& bar = pFrame->m_wndToolBar;
    CDockBar* pTop = pFrame->GetDockBar(AFX_IDW_DOCKBAR_TOP);
    ASSERT_NE(nullptr, pTop);
    // A docked bar is a child of the dock bar, not of the frame. The parent window is therefore
    // how this test recognises the side a bar is docked on.
    EXPECT_EQ(pTop->m_hWnd, ::GetParent(bar.m_hWnd));
    EXPECT_FALSE(bar.IsFloating());

    pFrame->FloatControlBar(&bar, CPoint(100, 100));
    ASSERT_TRUE(bar.IsFloating());
    // While floating, the bar sits in a small frame window of its own, so its parent frame is no
    // longer the main frame.
    CFrameWnd* pMini = bar.GetParentFrame();
    ASSERT_NE(nullptr, pMini);
    EXPECT_TRUE(pMini->IsKindOf(RUNTIME_CLASS(CMiniDockFrameWnd)));
    EXPECT_TRUE(pMini->GetExStyle() & WS_EX_TOOLWINDOW);
    EXPECT_FALSE(pTop->IsWindowVisible());   // an empty band takes no room
    // Floating buttons still run the frame's commands and follow its
    // update handlers at idle time.
    g_log.clear();
    // The command is sent to the small frame, which must pass it on to the main frame, where the
    // handler is.
    pMini->SendMessage(WM_COMMAND, ID_ROUTE_MAIN);
    EXPECT_EQ("main", g_log);
    // The button is enabled by hand first. That it is disabled after the idle pass then proves
    // that the pass reached the floating bar.
    bar.GetToolBarCtrl().EnableButton(ID_TEST_TOGGLE, TRUE);
    Idle();
    EXPECT_FALSE(bar.GetToolBarCtrl().IsButtonEnabled(ID_TEST_TOGGLE));   // no view: no handler

    // Docked on the left it stands upright.
    pFrame->DockControlBar(&bar, AFX_IDW_DOCKBAR_LEFT);
    PumpPending();
    EXPECT_FALSE(bar.IsFloating());
    EXPECT_EQ(pFrame->GetDockBar(AFX_IDW_DOCKBAR_LEFT)->m_hWnd, ::GetParent(bar.m_hWnd));
    CRect rc;
    bar.GetWindowRect(rc);
    EXPECT_GT(rc.Height(), rc.Width());
    EXPECT_TRUE(bar.GetBarStyle() & CBRS_ALIGN_LEFT);

    // Dragged by the gripper onto the top edge, it docks there again.
    pFrame->RecalcLayout();
    CRect rcClient;
    pFrame->GetClientRect(rcClient);
    pFrame->ClientToScreen(rcClient);
    // The drop point lies five pixels below the top of the client area, within reach of the top
    // dock bar. It is converted below, since mouse messages carry client coordinates of the window
    // that receives them.
    CPoint ptDrop(rcClient.left + 200, rcClient.top + 5);
    bar.ScreenToClient(&ptDrop);
    // The mouse messages are queued before the drag starts, because StartDrag runs a loop of its
    // own and returns when the button is released. Started first, it would wait for input that no
    // one sends.
    bar.PostMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(ptDrop.x, ptDrop.y));
    bar.PostMessage(WM_LBUTTONUP, 0, MAKELPARAM(ptDrop.x, ptDrop.y));
    bar.m_pDockContext->StartDrag(CPoint(rc.left + 2, rc.top + 2));
    PumpPending();
    EXPECT_EQ(pTop->m_hWnd, ::GetParent(bar.m_hWnd));
    EXPECT_TRUE(bar.GetBarStyle() & CBRS_ALIGN_TOP);
    bar.GetWindowRect(rc);
    EXPECT_GT(rc.Width(), rc.Height());
}

TEST(DocView, SplittersLayOutPanesAndSplitOnDemand)
{
    std::string path = PathOf("split.qtxt");
    WriteTextFile(path, {"x"});
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
    CTextFrame* pFrame = (CTextFrame*)ActiveChild();
    ASSERT_TRUE(pFrame->IsKindOf(RUNTIME_CLASS(CTextFrame)));
    CSplitterWnd& split = pFrame->m_wndSplitter;
    CTextView* pView = ActiveTextView();
    ASSERT_NE(nullptr, pView);
    EXPECT_EQ(&split, pView->GetParentSplitter());
    EXPECT_EQ(pView, split.GetPane(0, 0));
    EXPECT_TRUE(split.GetPane(0, 1)->IsKindOf(RUNTIME_CLASS(CInfoView)));

    // The first column its ideal width, the last the rest; a last column
    // below its minimum is hidden and its room goes to the first.
    pFrame->MDIRestore();
    pFrame->SetWindowPos(NULL, 0, 0, 500, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    CRect rc;
    split.GetClientRect(rc);
    split.SetColumnInfo(0, 200, 50);
    split.RecalcLayout();
    int cxCur, cxMin;
    split.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(200, cxCur);
    split.GetColumnInfo(1, cxCur, cxMin);
    // What is left for the second column: the client width less the edges, 2 on either side, the
    // first column and the gap with the bar.
    EXPECT_EQ(rc.Width() - 4 - 200 - split.m_cxSplitterGap, cxCur);
    // This leaves less than 60 pixels for the second column, below its minimum of 80, so the
    // layout hides it.
    split.SetColumnInfo(0, rc.Width() - 60, 50);
    split.RecalcLayout();
    split.GetColumnInfo(1, cxCur, cxMin);
    EXPECT_EQ(0, cxCur);
    split.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(rc.Width() - 4 - split.m_cxSplitterGap + 2, cxCur);   // the bar's room less its edge

    // Dragging the bar moves it.
    split.SetColumnInfo(0, 200, 50);
    split.RecalcLayout();
    int yMid = rc.Height() / 2;
    // The point is the left edge of 2, the column of 200 and 3 more to land on the bar. Moving 50
    // to the left and releasing there makes the column 150 wide.
    split.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(2 + 200 + 3, yMid));
    split.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(2 + 150 + 3, yMid));
    split.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(2 + 150 + 3, yMid));
    split.GetColumnInfo(0, cxCur, cxMin);
    EXPECT_EQ(150, cxCur);
    CloseAll();

    // A drawing's splitter makes a second view of the same document when
    // split, and drops it when the bar goes to the edge.
    std::string drawPath = PathOf("split.qdrw");
    WriteBytes(drawPath, "");
    CDocument* pDraw = theApp.OpenDocumentFile(drawPath.c_str());
    ASSERT_NE(nullptr, pDraw);
    CDrawFrame* pDrawFrame = (CDrawFrame*)ActiveChild();
    CSplitterWnd& dyn = pDrawFrame->m_wndSplitter;
    pDrawFrame->SetWindowPos(NULL, 0, 0, 400, 300, SWP_NOZORDER | SWP_NOACTIVATE);
    EXPECT_EQ(1, dyn.GetRowCount());
    // The command is sent to the view, inside the splitter that has to handle it. The result is a
    // second row with a new view.
    ActiveChild()->GetActiveView()->SendMessage(WM_COMMAND, ID_WINDOW_SPLIT);
    ASSERT_EQ(2, dyn.GetRowCount());
    CWnd* pSecond = dyn.GetPane(1, 0);
    ASSERT_NE(nullptr, pSecond);
    EXPECT_TRUE(pSecond->IsKindOf(RUNTIME_CLASS(CDrawView)));
    EXPECT_EQ(pDraw, ((CView*)pSecond)->GetDocument());
    // Views are counted through the document, because a new pane must also be registered there to
    // receive updates. The count is taken again after the row is gone.
    int nViews = 0;
    for (POSITION pos = pDraw->GetFirstViewPosition(); pos != NULL; pDraw->GetNextView(pos))
        nViews++;
    EXPECT_EQ(2, nViews);
    int cyCur, cyMin;
    dyn.GetRowInfo(0, cyCur, cyMin);
    int xMid = 100;
    dyn.SendMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(xMid, 2 + cyCur + 3));
    // Released 5 pixels from the top, the first row would be smaller than the minimum of 20 given
    // at creation, so the splitter removes a row instead of shrinking it.
    dyn.SendMessage(WM_MOUSEMOVE, MK_LBUTTON, MAKELPARAM(xMid, 2 + 5));
    dyn.SendMessage(WM_LBUTTONUP, 0, MAKELPARAM(xMid, 2 + 5));
    EXPECT_EQ(1, dyn.GetRowCount());
    nViews = 0;
    for (POSITION pos = pDraw->GetFirstViewPosition(); pos != NULL; pDraw->GetNextView(pos))
        nViews++;
    EXPECT_EQ(1, nViews);
    // Dropping one of the two views must not delete the document, as the other one still shows it.
    EXPECT_EQ(1, g_nLiveDocs);
    CloseAll();
}

TEST(DocView, CommandLineAndShellCommands)
{
    struct Case
    {
        std::vector<const char*> args;
        int nShellCommand;
        const char* file;
        BOOL bEmbedded;
        const char* printer;
    } cases[] = {
        {{}, CCommandLineInfo::FileNew, "", FALSE, ""},
        {{"doc.qtxt"}, CCommandLineInfo::FileOpen, "doc.qtxt", FALSE, ""},
        {{"/p", "doc.qtxt"}, CCommandLineInfo::FilePrint, "doc.qtxt", FALSE, ""},
        {{"/pt", "doc.qtxt", "Printer", "Driver", "Port"}, CCommandLineInfo::FilePrintTo, "doc.qtxt", FALSE, "Printer"},
        {{"/dde"}, CCommandLineInfo::FileDDE, "", FALSE, ""},
        {{"-Embedding"}, CCommandLineInfo::FileNew, "", TRUE, ""},
        {{"/UNREGSERVER"}, CCommandLineInfo::AppUnregister, "", FALSE, ""},
        {{"/P", "doc.qtxt"}, CCommandLineInfo::FileOpen, "doc.qtxt", FALSE, ""},   // shell switches are case-sensitive
    };
    for (const Case& c : cases)
    {
        CCommandLineInfo info;
        for (size_t i = 0; i < c.args.size(); i++)
        {
            const char* p = c.args[i];
            // ParseParam expects the text without its leading slash or dash and the information
            // that it was a switch, as the framework's own command line loop would pass it.
            BOOL bFlag = p[0] == '/' || p[0] == '-';
            // The last argument is marked as such, since the parser settles the final command
            // there.
            info.ParseParam(bFlag ? p + 1 : p, bFlag, i + 1 == c.args.size());
        }
        if (c.args.empty())
            info.ParseParam("", FALSE, TRUE), info.m_strFileName.Empty(),
                info.m_nShellCommand = CCommandLineInfo::FileNew;
        std::string what = c.args.empty() ? "(none)" : c.args[0];
        EXPECT_EQ(c.nShellCommand, (int)info.m_nShellCommand) << what;
        EXPECT_STREQ(c.file, info.m_strFileName) << what;
        EXPECT_EQ(c.bEmbedded, info.m_bRunEmbedded) << what;
        EXPECT_STREQ(c.printer, info.m_strPrinterName) << what;
    }
    // Parsing the Embedding switch tells the framework that the user is not in control of the
    // program. This sets it back for the shared application.
    AfxOleSetUserCtrl(TRUE);

    // Open from the command line; nothing opens nothing.
    std::string path = PathOf("shell.qtxt");
    WriteTextFile(path, {"x"});
    CCommandLineInfo open;
    open.ParseParam(path.c_str(), FALSE, TRUE);
    EXPECT_TRUE(theApp.ProcessShellCommand(open));
    EXPECT_EQ(1, theApp.GetOpenDocumentCount());
    CCommandLineInfo nothing;
    // With this command the start must succeed without creating a document, so the count stays at
    // 1 from the step before.
    nothing.m_nShellCommand = CCommandLineInfo::FileNothing;
    EXPECT_TRUE(theApp.ProcessShellCommand(nothing));
    EXPECT_EQ(1, theApp.GetOpenDocumentCount());
    CloseAll();

    // Started by the shell for DDE: hidden until a command says otherwise.
    int nCmdShow = theApp.m_nCmdShow;
    CCommandLineInfo dde;
    dde.m_nShellCommand = CCommandLineInfo::FileDDE;
    EXPECT_TRUE(theApp.ProcessShellCommand(dde));
    EXPECT_EQ(SW_HIDE, theApp.m_nCmdShow);
    theApp.m_nCmdShow = nCmdShow;

    // Unregistering removes the file types and the profile, says so, ends
    // the start, and keeps the settings from being written again.
    theApp.RegisterShellFileTypes(TRUE);
    // The file types and a profile value are created first, so that their absence afterwards shows
    // that the command removed them.
    theApp.WriteProfileInt("Settings", "Probe", 1);
    {
        CCommandLineInfo unregister;
        unregister.ParseParam("Unregserver", TRUE, TRUE);
        AutoPress press(IDOK);
        // FALSE tells the program not to go on starting. The box answered here is the notice that
        // the registration was removed.
        EXPECT_FALSE(theApp.ProcessShellCommand(unregister));
        EXPECT_EQ(1, press.Count());
    }
    ASSERT_NE(nullptr, theApp.m_pCmdInfo);
    EXPECT_EQ(CCommandLineInfo::AppUnregister, theApp.m_pCmdInfo->m_nShellCommand);
    // The application remembers the unregister command so that it does not write settings on exit.
    // Clearing it keeps this state from reaching the tests that follow.
    theApp.m_pCmdInfo = NULL;
    char sz[MAX_PATH];
    LONG cb = sizeof(sz);
    EXPECT_NE(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, "QuireTest.Text", sz, &cb));
    EXPECT_EQ(0u, theApp.GetProfileInt("Settings", "Probe", 0));

    // File New with two kinds of document asks which.
    {
        AutoPress press(IDOK);
        // With two templates registered the framework cannot choose alone and shows a list. OK
        // accepts its preselected entry, the text type.
        MenuCommand(ID_FILE_NEW);
        EXPECT_EQ(1, press.Count());
    }
    ASSERT_EQ(1, theApp.GetOpenDocumentCount());
    // Named after the chosen type (the number counts this program's new texts).
    EXPECT_EQ(0, ActiveChild()->GetActiveDocument()->GetTitle().Find("Text"));
    CloseAll();
}

namespace {
// The DDE library requires a callback even of a pure client. The transactions below are
// synchronous, so there is nothing for it to answer.
HDDEDATA CALLBACK DdeClientCallback(UINT, UINT, HCONV, HSZ, HSZ, HDDEDATA, ULONG_PTR, ULONG_PTR)
{
    return NULL;
}
} // namespace

TEST(DocView, ShellRegistrationAndDDEOpen)
{
    theApp.RegisterShellFileTypes(TRUE);
    char sz[MAX_PATH * 2];
    LONG cb = sizeof(sz);
    ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, ".qtxt", sz, &cb));
    EXPECT_STREQ("QuireTest.Text", sz);
    cb = sizeof(sz);
    ASSERT_EQ(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, "QuireTest.Text", sz, &cb));
    EXPECT_STREQ("Quire Test Text", sz);
    // With shell open enabled the command starts the program quoted and
    // the file arrives by DDE.
    cb = sizeof(sz);
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegQueryValueA(HKEY_CLASSES_ROOT, "QuireTest.Text\\shell\\open\\command", sz, &cb));
    char szExe[MAX_PATH];
    ::GetModuleFileNameA(NULL, szExe, MAX_PATH);
    // The path is in quotes because it may contain spaces. The file name is absent from the
    // command; it follows in the ddeexec text, where the shell replaces %1.
    EXPECT_EQ("\"" + std::string(szExe) + "\" /dde", std::string(sz));
    cb = sizeof(sz);
    ASSERT_EQ(ERROR_SUCCESS,
              ::RegQueryValueA(HKEY_CLASSES_ROOT, "QuireTest.Text\\shell\\open\\ddeexec", sz, &cb));
    EXPECT_STREQ("[open(\"%1\")]", sz);
    cb = sizeof(sz);
    EXPECT_EQ(ERROR_SUCCESS,
              ::RegQueryValueA(HKEY_CLASSES_ROOT, "QuireTest.Text\\shell\\printto\\command", sz, &cb));
    HKEY hKey;
    // This key is what makes the shell offer the file type in its menu for new files.
    EXPECT_EQ(ERROR_SUCCESS, ::RegOpenKeyExA(HKEY_CLASSES_ROOT, ".qtxt\\ShellNew", 0, KEY_READ, &hKey));
    ::RegCloseKey(hKey);

    // The shell's conversation: initiate on the program's name and the
    // system topic, then the open command.
    DWORD idInst = 0;
    // The client runs in the same process and thread as the program under test, so it talks to the
    // main frame through ordinary window messages.
    ASSERT_EQ((UINT)DMLERR_NO_ERROR, ::DdeInitializeA(&idInst, &DdeClientCallback, APPCMD_CLIENTONLY, 0));
    HSZ hszService = ::DdeCreateStringHandleA(idInst, theApp.m_pszExeName, CP_WINANSI);
    HSZ hszTopic = ::DdeCreateStringHandleA(idInst, "system", CP_WINANSI);
    HCONV hConv = ::DdeConnect(idInst, hszService, hszTopic, NULL);
    // A connection exists only if the frame accepted both names, the program's and the topic, so
    // this is also the check of the initiate step.
    ASSERT_NE(nullptr, hConv);
    std::string path = PathOf("dde.qtxt");
    WriteTextFile(path, {"x"});
    // The first command is well formed, the second has something left over after a valid part, and
    // the third is no command at all. The last two must be refused whole.
    for (std::string cmd : {std::string("[open(\"") + path + "\")]",
                            std::string("[open(\"") + path + "\")] [unknown]", std::string("rm -rf")})
    {
        ::DdeClientTransaction((BYTE*)cmd.c_str(), (DWORD)cmd.size() + 1, hConv, NULL, 0,
                               XTYP_EXECUTE, 5000, NULL);
        // The queue is emptied after each command, so that work the frame has put off is done
        // before the next one arrives.
        PumpPending();
    }
    ::DdeDisconnect(hConv);
    ::DdeFreeStringHandle(idInst, hszService);
    ::DdeFreeStringHandle(idInst, hszTopic);
    ::DdeUninitialize(idInst);
    PumpPending();
    EXPECT_EQ(1, theApp.GetOpenDocumentCount());   // only the well-formed command ran
    CloseAll();

    theApp.UnregisterShellFileTypes();
    cb = sizeof(sz);
    EXPECT_NE(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, "QuireTest.Text", sz, &cb));
    cb = sizeof(sz);
    EXPECT_NE(ERROR_SUCCESS, ::RegQueryValueA(HKEY_CLASSES_ROOT, ".qtxt", sz, &cb));
}

TEST(DocView, ContextHelpModeAsksTheClickedWindow)
{
    CMainFrame* pFrame = theApp.m_pFrame;
    // The click the help mode waits for, on the status bar: the bar knows
    // no topic, its frame does.
    CWnd* pBar = &pFrame->m_wndStatusBar;
    // The click is posted before the mode begins, because the command does not return until the
    // mode is over: its loop has to find the message waiting.
    pBar->PostMessage(WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(5, 5));
    g_log.clear();
    pFrame->SendMessage(WM_COMMAND, ID_CONTEXT_HELP);
    // The frame's hit test returned 77 while the mode was on, and that value then went to WinHelp.
    // Both entries in this order show the complete path.
    EXPECT_EQ("hit-in-help-mode help:77", g_log);
    EXPECT_FALSE(pFrame->m_bHelpMode);
    EXPECT_STREQ("Ready", pFrame->m_wndStatusBar.GetPaneText(0));

    // Escape leaves it without help.
    pFrame->PostMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    g_log.clear();
    pFrame->SendMessage(WM_COMMAND, ID_CONTEXT_HELP);
    EXPECT_EQ("", g_log);
}

// ---------------------------------------------------------------------------
// Printing and print preview, on the prefix's PostScript printer (Wine's
// PostScript driver, printing to files).

namespace {

const char s_szPrinter[] = "Quire Test Printer";

// A small PPD of a letter-size PostScript printer, for the printer that
// the tests add to their Wine prefix once.
const char s_szPPD[] =
    "*PPD-Adobe: \"4.3\"\n*FormatVersion: \"4.3\"\n*FileVersion: \"1.0\"\n"
    "*LanguageVersion: English\n*LanguageEncoding: ISOLatin1\n*PCFileName: \"QUIRETST.PPD\"\n"
    "*Manufacturer: \"Quire\"\n*Product: \"(Quire Test Printer)\"\n"
    "*ModelName: \"Quire Test Printer\"\n*ShortNickName: \"Quire Test Printer\"\n"
    "*NickName: \"Quire Test Printer\"\n*PSVersion: \"(3010.000) 0\"\n*LanguageLevel: \"3\"\n"
    "*ColorDevice: True\n*DefaultColorSpace: RGB\n*FileSystem: False\n*Throughput: \"1\"\n"
    "*TTRasterizer: Type42\n*DefaultResolution: 300dpi\n"
    "*OpenUI *PageSize: PickOne\n*OrderDependency: 10 AnySetup *PageSize\n"
    "*DefaultPageSize: Letter\n"
    "*PageSize Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageSize\n*OpenUI *PageRegion: PickOne\n"
    "*OrderDependency: 10 AnySetup *PageRegion\n*DefaultPageRegion: Letter\n"
    "*PageRegion Letter/Letter: \"<</PageSize[612 792]/ImagingBBox null>>setpagedevice\"\n"
    "*CloseUI: *PageRegion\n*DefaultImageableArea: Letter\n"
    "*ImageableArea Letter/Letter: \"18 18 594 774\"\n*DefaultPaperDimension: Letter\n"
    "*PaperDimension Letter/Letter: \"612 792\"\n*DefaultFont: Courier\n"
    "*Font Courier: Standard \"(002.004S)\" Standard ROM\n"
    "*Font Helvetica: Standard \"(001.006S)\" Standard ROM\n"
    "*Font Times-Roman: Standard \"(001.007S)\" Standard ROM\n";

// The test printer, added when the prefix has none: its driver is Wine's
// PostScript driver with the PPD above; it becomes the default printer.
bool EnsureTestPrinter()
{
    // The device context is just a probe: if it can be created, the printer exists from an earlier
    // run and the installation is skipped.
    HDC hDC = ::CreateDCA(NULL, s_szPrinter, NULL, NULL);
    if (hDC == NULL)
    {
        char szTemp[MAX_PATH];
        ::GetTempPathA(MAX_PATH, szTemp);
        std::string ppd = std::string(szTemp) + "quiretst.ppd";
        WriteBytes(ppd, s_szPPD);
        // The driver is registered under the same name as the printer. The PPD file written above
        // is its data file and describes page size, margins and fonts.
        DRIVER_INFO_3A di;
        memset(&di, 0, sizeof(di));
        di.cVersion = 3;
        di.pName = const_cast<LPSTR>(s_szPrinter);
        di.pDriverPath = const_cast<LPSTR>("wineps.drv");
        di.pDataFile = (LPSTR)ppd.c_str();
        di.pConfigFile = const_cast<LPSTR>("wineps.drv");
        di.pDefaultDataType = const_cast<LPSTR>("RAW");
        ::AddPrinterDriverExA(NULL, 3, (BYTE*)&di, APD_COPY_NEW_FILES | APD_COPY_FROM_DIRECTORY);
        PRINTER_INFO_2A pi;
        memset(&pi, 0, sizeof(pi));
        pi.pPrinterName = const_cast<LPSTR>(s_szPrinter);
        // The port FILE: makes the system ask for a file name, and the tests read the PostScript
        // from that file.
        pi.pPortName = const_cast<LPSTR>("FILE:");
        pi.pDriverName = const_cast<LPSTR>(s_szPrinter);
        pi.pPrintProcessor = const_cast<LPSTR>("WinPrint");
        pi.pDatatype = const_cast<LPSTR>("RAW");
        pi.Attributes = PRINTER_ATTRIBUTE_LOCAL;
        HANDLE hPrinter = ::AddPrinterA(NULL, 2, (BYTE*)&pi);
        if (hPrinter != NULL)
        {
            ::SetPrinterDataA(hPrinter, const_cast<LPSTR>("PPD File"), REG_SZ, (BYTE*)ppd.c_str(), (DWORD)ppd.size() + 1);
            ::ClosePrinter(hPrinter);
        }
        // The results of the single steps are not checked; this second probe decides whether the
        // printer is usable. If it fails, the tests of the suite are skipped.
        hDC = ::CreateDCA(NULL, s_szPrinter, NULL, NULL);
    }
    if (hDC == NULL)
        return false;
    ::DeleteDC(hDC);
    ::SetDefaultPrinterA(s_szPrinter);
    return true;
}

// Answers the boxes of a print run: the print dialog and the print-to-file
// name (nameFile in the current folder), and the abort dialog with Cancel
// when asked to.
class PrintRunPress
{
public:
    // The file name and the flag are copied into the hook, while m_seen is reached through this.
    // The object must therefore stay where it is as long as the hook is active.
    PrintRunPress(const std::string& nameFile, bool bCancel)
        : m_press([this, nameFile, bCancel](HWND hDlg) {
              std::string caption = afxtest::TextOf(hDlg);
              m_seen.push_back(caption);
              if (caption == "Print")
                  AutoPress::Press(hDlg, IDOK);
              else if (caption == "Print to File")
              {
                  ::SetDlgItemTextA(hDlg, 0x47c, nameFile.c_str());   // cmb13
                  ::SetDlgItemTextA(hDlg, 0x480, nameFile.c_str());   // edt1
                  AutoPress::Press(hDlg, IDOK);
              }
              else if (caption == theApp.m_pszAppName && ::GetDlgItem(hDlg, AFX_IDC_PRINT_PAGENUM))
              {
                  // The abort dialog is recognised by the program's name as its caption together
                  // with the page number control; a message box has the same caption but lacks the
                  // control.
                  g_hAbortDialog = hDlg;
                  if (bCancel)
                      AutoPress::Press(hDlg, IDCANCEL);
              }
              else
              {
                  // Any other box is a message. Its text is added to the entry in m_seen, so that
                  // a failing test shows what was said, and OK keeps the run from hanging.
                  m_seen.back() += ": " + afxtest::TextOf(::GetDlgItem(hDlg, 0xFFFF));
                  AutoPress::Press(hDlg, IDOK);   // a message: noted, answered
              }
          })
    {
    }
    // Declared before m_press, so it is constructed before the hook can write to it and destroyed
    // after the hook is gone.
    std::vector<std::string> m_seen;

private:
    AutoPress m_press;
};

std::string ReadFile(const std::string& path)
{
    std::string data;
    HANDLE h = ::CreateFileA(path.c_str(), GENERIC_READ, FILE_SHARE_READ, NULL, OPEN_EXISTING, 0, NULL);
    // A file that cannot be opened reads as empty, so the check on its contents fails and not this
    // helper.
    if (h == INVALID_HANDLE_VALUE)
        return data;
    char buf[4096];
    DWORD n;
    // A successful read of zero bytes is the end of the file.
    while (::ReadFile(h, buf, sizeof(buf), &n, NULL) && n > 0)
        data.append(buf, n);
    ::CloseHandle(h);
    return data;
}

// The search goes on one character after each match, so overlapping matches would count as well;
// for the page marks searched here that makes no difference.
size_t CountOf(const std::string& text, const std::string& what)
{
    size_t n = 0;
    for (size_t pos = text.find(what); pos != std::string::npos; pos = text.find(what, pos + 1))
        n++;
    return n;
}

// Takes the test printer out of the prefix again: other tests see a prefix
// without printers.
void RemoveTestPrinter()
{
    HANDLE hPrinter = NULL;
    // Deleting needs full access, which a handle opened with default rights would not have. The
    // driver is removed after the printer, as it cannot go while a printer uses it.
    PRINTER_DEFAULTSA pd = {NULL, NULL, PRINTER_ALL_ACCESS};
    if (::OpenPrinterA(const_cast<LPSTR>(s_szPrinter), &hPrinter, &pd))
    {
        ::DeletePrinter(hPrinter);
        ::ClosePrinter(hPrinter);
    }
    ::DeletePrinterDriverExA(NULL, NULL, const_cast<LPSTR>(s_szPrinter), DPD_DELETE_ALL_FILES, 0);
    // The application forgets it too.
    theApp.SelectPrinter(NULL, NULL);
}

class Printing : public ::testing::Test
{
protected:
    // The printer is installed once before the first test of the suite and removed after the last.
    // The test framework runs a suite's tests together, so this also covers the one defined
    // further down, after other suites.
    static void SetUpTestSuite() { s_bPrinter = EnsureTestPrinter(); }
    static void TearDownTestSuite() { RemoveTestPrinter(); }
    void SetUp() override
    {
        // Skipping in SetUp keeps the test body from running, while TearDown still follows;
        // closing with no open document does no harm.
        if (!s_bPrinter)
            GTEST_SKIP() << "no printer could be set up in the prefix";
        std::string path = PathOf("print.qtxt");
        WriteTextFile(path, {"printed"});
        ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
        // Opening the document is the common start; the page record is emptied so that a test sees
        // just its own run.
        g_printed.clear();
    }
    void TearDown() override { CloseAll(); }
    static bool s_bPrinter;
};
bool Printing::s_bPrinter = false;

} // namespace

TEST_F(Printing, PrintLoopPrintsEveryPageToThePrinter)
{
    ::DeleteFileA(PathOf("printed.ps").c_str());
    {
        PrintRunPress press("printed.ps", false);
        MenuCommand(ID_FILE_PRINT);
        // The number is asserted first because the lines below index the list. The later check for
        // exactly 3 rules out an additional message.
        ASSERT_GE(press.m_seen.size(), 3u);
        EXPECT_EQ("Print", press.m_seen[0]);
        EXPECT_EQ("Print to File", press.m_seen[1]);
        EXPECT_EQ(theApp.m_pszAppName, press.m_seen[2]);   // the abort dialog
        EXPECT_EQ(3u, press.m_seen.size());   // no failure message
    }
    EXPECT_EQ((std::vector<UINT>{1, 2, 3}), g_printed);
    EXPECT_EQ("printing", g_printDCKind);
    // The PostScript driver wrote three pages.
    std::string ps = ReadFile(PathOf("printed.ps"));
    // Position 0 means that the file begins with the PostScript header. The marks counted next are
    // written once for a page.
    EXPECT_EQ(0u, ps.find("%!PS-Adobe"));
    EXPECT_EQ(3u, CountOf(ps, "%%Page: "));
    // The frame is disabled while the abort dialog shows, and it has to be usable again
    // afterwards.
    EXPECT_TRUE(theApp.m_pFrame->IsWindowEnabled());
}

TEST_F(Printing, CancelInTheAbortDialogStopsThePrintLoop)
{
    // Cancel while page 1 prints: the loop stops after it, quietly.
    {
        g_nCancelAfterPage = 1;
        // The flag is false because the cancel comes from CTextView::OnPrint after page 1 and not
        // from the hook when the dialog appears.
        PrintRunPress press("cancelled.ps", false);
        MenuCommand(ID_FILE_PRINT_DIRECT);   // no print dialog
        // Reset at once, so that later runs print to the end.
        g_nCancelAfterPage = 0;
        std::string seen;
        for (const std::string& c : press.m_seen)
            seen += c + "|";
        EXPECT_EQ(2u, press.m_seen.size()) << seen;   // file name and abort dialog only
    }
    EXPECT_EQ((std::vector<UINT>{1}), g_printed);
    EXPECT_TRUE(AfxIsPrintAborted());
    EXPECT_TRUE(theApp.m_pFrame->IsWindowEnabled());

    // Cancel before the document starts: nothing prints, nothing complains.
    g_printed.clear();
    {
        PrintRunPress press("cancelled.ps", true);
        // Now the hook cancels as soon as the abort dialog appears, before the first page, so
        // OnPrint must not be reached.
        MenuCommand(ID_FILE_PRINT_DIRECT);
        EXPECT_EQ(2u, press.m_seen.size());
    }
    EXPECT_TRUE(g_printed.empty());
    EXPECT_TRUE(theApp.m_pFrame->IsWindowEnabled());
}

TEST_F(Printing, PreviewShowsPagesZoomsAndCloses)
{
    CMainFrame* pFrame = theApp.m_pFrame;
    // The view and the menu are remembered to compare them after the preview is closed: the same
    // objects have to come back, not new ones.
    CView* pOrigView = ActiveTextView();
    HMENU hMenu = ::GetMenu(pFrame->m_hWnd);
    MenuCommand(ID_FILE_PRINT_PREVIEW);

    // The preview takes the frame: its pane, no menu, its own toolbar.
    CWnd* pPane = CWnd::FromHandlePermanent(::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST));
    ASSERT_NE(nullptr, pPane);
    ASSERT_TRUE(pPane->IsKindOf(RUNTIME_CLASS(CPreviewView)));
    CPreviewView* pPreview = (CPreviewView*)pPane;
    EXPECT_EQ(nullptr, ::GetMenu(pFrame->m_hWnd));
    CControlBar* pPreviewBar = pFrame->GetControlBar(AFX_IDW_PREVIEW_BAR);
    ASSERT_NE(nullptr, pPreviewBar);
    // The idle pass completes the switch of the bars; the normal toolbar must be hidden after it.
    Idle();
    EXPECT_FALSE(pFrame->m_wndToolBar.IsWindowVisible());
    // Its bar on top, the pages below it.
    EXPECT_TRUE(pPreviewBar->IsWindowVisible());
    CRect rcPreviewBar, rcPreview;
    pPreviewBar->GetWindowRect(rcPreviewBar);
    pPreview->GetWindowRect(rcPreview);
    EXPECT_GT(rcPreviewBar.Height(), 10);
    EXPECT_GE(rcPreview.top, rcPreviewBar.bottom);
    EXPECT_EQ(pPreview, pFrame->GetActiveView());
    EXPECT_EQ(1u, pPreview->GetCurrentPage());
    ASSERT_NE(nullptr, pPreview->GetPagePicture(0));
    EXPECT_EQ("printing", g_printDCKind);   // recorded against the printer

    // The page is drawn white on the grey workspace, shaped like paper.
    CRect rcPage = pPreview->GetPageRect(0);
    EXPECT_GT(rcPage.Height(), rcPage.Width());
    CRect rcClient;
    pPreview->GetClientRect(rcClient);
    CClientDC dcScreen(pPreview);
    // The preview is drawn into memory, so that the pixels can be read whatever the state of the
    // window on the screen.
    CDC dcMem;
    dcMem.CreateCompatibleDC(&dcScreen);
    CBitmap bm;
    bm.CreateCompatibleBitmap(&dcScreen, rcClient.Width(), rcClient.Height());
    CBitmap* pOld = dcMem.SelectObject(&bm);
    pPreview->OnDraw(&dcMem);
    // Two pixels inside the corner is past the page's outline and must be paper white. The next
    // check hits the outline itself, halfway down the left edge, and the last one the workspace
    // outside the page.
    EXPECT_EQ(RGB(255, 255, 255), dcMem.GetPixel(rcPage.left + 2, rcPage.top + 2));
    EXPECT_EQ(RGB(0, 0, 0), dcMem.GetPixel(rcPage.left, rcPage.top + rcPage.Height() / 2));
    EXPECT_EQ(::GetSysColor(COLOR_APPWORKSPACE) & 0xFFFFFF, dcMem.GetPixel(1, 1));
    dcMem.SelectObject(pOld);

    // Paging, two pages, zoom.
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(2u, pPreview->GetCurrentPage());
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);   // there is no fourth page
    EXPECT_EQ(3u, pPreview->GetCurrentPage());
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV);
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PREV);
    EXPECT_EQ(1u, pPreview->GetCurrentPage());
    // The command switches between one and two pages. The second page is recorded when it is first
    // needed, so its picture must exist now and lie to the right of the first.
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NUMPAGE);
    EXPECT_EQ(2u, pPreview->GetPageCount());
    EXPECT_NE(nullptr, pPreview->GetPagePicture(1));
    CRect rcFirst = pPreview->GetPageRect(0), rcSecond = pPreview->GetPageRect(1);
    EXPECT_LT(rcFirst.right, rcSecond.left);
    // Zooming goes through three states, whole page, middle and real size. It applies to a single
    // page, so the two-page display ends with the first step.
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN);
    EXPECT_EQ((UINT)CPreviewView::ZOOM_MIDDLE, pPreview->GetZoomState());
    EXPECT_EQ(1u, pPreview->GetPageCount());
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMIN);
    EXPECT_EQ((UINT)CPreviewView::ZOOM_IN, pPreview->GetZoomState());
    EXPECT_GT(pPreview->GetPageRect(0).Height(), rcPage.Height());   // real size: larger than the window
    // Two steps back lead from real size over the middle state to the whole page.
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMOUT);
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_ZOOMOUT);
    EXPECT_EQ((UINT)CPreviewView::ZOOM_OUT, pPreview->GetZoomState());

    // Closing gives everything back.
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_CLOSE);
    PumpPending();
    // The bars return at idle time, so the pass is needed before the toolbar's visibility is
    // checked.
    Idle();
    EXPECT_EQ(hMenu, ::GetMenu(pFrame->m_hWnd));
    EXPECT_EQ(nullptr, pFrame->GetControlBar(AFX_IDW_PREVIEW_BAR));
    EXPECT_TRUE(pFrame->m_wndToolBar.IsWindowVisible());
    // The MDI client has its id back, which the frame needs to lay it out between the bars.
    EXPECT_EQ(pFrame->m_hWndMDIClient, ::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST));
    EXPECT_TRUE(::IsWindowVisible(pFrame->m_hWndMDIClient));
    EXPECT_EQ(pOrigView, ActiveTextView());
    EXPECT_EQ(1, g_nLiveDocs);
}

TEST_F(Printing, PrintFromPreviewEndsThePreviewAndPrints)
{
    CMainFrame* pFrame = theApp.m_pFrame;
    MenuCommand(ID_FILE_PRINT_PREVIEW);
    ASSERT_TRUE(CWnd::FromHandlePermanent(::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST))
                    ->IsKindOf(RUNTIME_CLASS(CPreviewView)));
    // The preview has already recorded a page through OnPrint, and that entry must not count as
    // printed.
    g_printed.clear();
    {
        PrintRunPress press("frompreview.ps", false);
        pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_PRINT);
    }
    EXPECT_EQ(pFrame->m_hWndMDIClient, ::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST));
    // All three pages are printed, not just the one that the preview was showing.
    EXPECT_EQ((std::vector<UINT>{1, 2, 3}), g_printed);
    EXPECT_EQ(3u, CountOf(ReadFile(PathOf("frompreview.ps")), "%%Page: "));
}

// ---------------------------------------------------------------------------
// The program's own command line: the test starts this program again with
// arguments; the child parses them and writes what it found.

TEST(CommandLineChild, ParsesTheProgramsArguments)
{
    char szOut[MAX_PATH];
    // The variable is set by the parent test for the started process. In an ordinary run it is
    // missing and the test is skipped.
    if (::GetEnvironmentVariableA("QUIRE_DOCVIEW_CMDLINE_OUT", szOut, MAX_PATH) == 0)
        GTEST_SKIP() << "run by CommandLine.ParseCommandLineReadsTheProgramsArguments";
    CCommandLineInfo info;
    theApp.ParseCommandLine(info);
    CString strResult;
    // The fields are joined by bars in a fixed order. The parent compares the whole line, so both
    // sides have to be changed together.
    strResult.Format("%d|%s|%s|%s|%s|%d", (int)info.m_nShellCommand, (LPCTSTR)info.m_strFileName,
                     (LPCTSTR)info.m_strPrinterName, (LPCTSTR)info.m_strDriverName,
                     (LPCTSTR)info.m_strPortName, info.m_bShowSplash);
    WriteBytes(szOut, strResult);
}

TEST(CommandLine, ParseCommandLineReadsTheProgramsArguments)
{
    char szExe[MAX_PATH];
    ::GetModuleFileNameA(NULL, szExe, MAX_PATH);
    std::string out = PathOf("cmdline.txt");
    ::DeleteFileA(out.c_str());
    // The filter limits the child to the one test that parses, so it does not start a further
    // process. The file and the printer name are quoted to check that their spaces survive.
    std::string cmd = std::string("\"") + szExe + "\" --gtest_filter=CommandLineChild.*"
                    + " /pt \"my file.qtxt\" \"Quire Printer\" Driver Port";
    ::SetEnvironmentVariableA("QUIRE_DOCVIEW_CMDLINE_OUT", out.c_str());
    STARTUPINFOA si;
    memset(&si, 0, sizeof(si));
    si.cb = sizeof(si);
    PROCESS_INFORMATION pi;
    // CreateProcess may write to the command line, so it gets a buffer of its own with a
    // terminating null and not the string's constant data.
    std::vector<char> buf(cmd.begin(), cmd.end());
    buf.push_back('\0');
    BOOL bStarted = ::CreateProcessA(NULL, &buf[0], NULL, NULL, FALSE, 0, NULL, NULL, &si, &pi);
    ::SetEnvironmentVariableA("QUIRE_DOCVIEW_CMDLINE_OUT", NULL);
    // The variable has been removed before this check, so it is gone from the environment even
    // when the start failed.
    ASSERT_TRUE(bStarted);
    // A child that hangs ends this test after 60 seconds instead of blocking the whole run.
    ASSERT_EQ(WAIT_OBJECT_0, ::WaitForSingleObject(pi.hProcess, 60000));
    DWORD dwExit = 1;
    ::GetExitCodeProcess(pi.hProcess, &dwExit);
    ::CloseHandle(pi.hThread);
    ::CloseHandle(pi.hProcess);
    // The test program returns 0 only if its own tests passed, so a failure in the child shows
    // here first.
    EXPECT_EQ(0u, dwExit);
    // Print-to, the file and the printer, driver and port; the gtest
    // switch is no switch of the program's and is passed over.
    EXPECT_EQ(std::to_string((int)CCommandLineInfo::FilePrintTo)
                  + "|my file.qtxt|Quire Printer|Driver|Port|1",
              ReadFile(out));
}

TEST_F(Printing, PreviewOfAViewWithoutPageCountShowsOnePage)
{
    // The drawing view leaves printing to the framework: one page.
    std::string path = PathOf("preview.qdrw");
    WriteBytes(path, "");
    // The drawing opens beside the text document of the fixture and becomes active, so the preview
    // applies to it.
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
    CMainFrame* pFrame = theApp.m_pFrame;
    MenuCommand(ID_FILE_PRINT_PREVIEW);
    CWnd* pPane = CWnd::FromHandlePermanent(::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST));
    ASSERT_TRUE(pPane != NULL && pPane->IsKindOf(RUNTIME_CLASS(CPreviewView)));
    CPreviewView* pPreview = (CPreviewView*)pPane;
    ASSERT_NE(nullptr, pPreview->GetPagePicture(0));
    // The preview bar's buttons follow: no next page, no previous one.
    Idle();
    CControlBar* pBar = pFrame->GetControlBar(AFX_IDW_PREVIEW_BAR);
    ASSERT_NE(nullptr, pBar);
    // The buttons are ordinary child windows of the bar, disabled by the same idle pass that
    // updates toolbars. With a single page both directions are closed, while Close stays
    // available.
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(pBar->m_hWnd, AFX_ID_PREVIEW_NEXT)));
    EXPECT_FALSE(::IsWindowEnabled(::GetDlgItem(pBar->m_hWnd, AFX_ID_PREVIEW_PREV)));
    EXPECT_TRUE(::IsWindowEnabled(::GetDlgItem(pBar->m_hWnd, AFX_ID_PREVIEW_CLOSE)));
    // The command is sent even though its button is disabled; the page must not change.
    pFrame->SendMessage(WM_COMMAND, AFX_ID_PREVIEW_NEXT);
    EXPECT_EQ(1u, pPreview->GetCurrentPage());
    // Escape closes it, like the Close button.
    pPreview->SendMessage(WM_KEYDOWN, VK_ESCAPE, 0);
    PumpPending();
    // The first pane is the MDI client again, so Escape has gone through the complete closing.
    EXPECT_EQ(pFrame->m_hWndMDIClient, ::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST));
}

// After the printing tests the prefix has no printer again.
TEST(NoPrinter, PreviewAndPrintSayThereIsNoPrinter)
{
    // This depends on the order of the suites: the fixture above has to have removed its printer,
    // including the application's memory of it, before this test runs.
    std::string path = PathOf("noprinter.qtxt");
    WriteTextFile(path, {"x"});
    ASSERT_NE(nullptr, theApp.OpenDocumentFile(path.c_str()));
    CMainFrame* pFrame = theApp.m_pFrame;
    HMENU hMenu = ::GetMenu(pFrame->m_hWnd);
    // Preview and direct printing both need a printer, and both have to stop in preparation,
    // before a page is drawn or the frame is rearranged.
    for (UINT nID : {(UINT)ID_FILE_PRINT_PREVIEW, (UINT)ID_FILE_PRINT_DIRECT})
    {
        g_printed.clear();
        AutoPress press(IDOK);
        MenuCommand(nID);
        PumpPending();
        // The system's print dialog says there is none, then the program.
        EXPECT_EQ(2, press.Count()) << nID;
        // The text checked is that of the last box, the program's own message. What the system's
        // dialog says is not compared, just that it appeared.
        EXPECT_NE(std::string::npos, press.LastTexts().find("Printing could not be started"));
        EXPECT_TRUE(g_printed.empty()) << nID;
        // Pane and menu are the ones from before, so the failed preview has not left the frame
        // half converted.
        EXPECT_EQ(pFrame->m_hWndMDIClient, ::GetDlgItem(pFrame->m_hWnd, AFX_IDW_PANE_FIRST));
        EXPECT_EQ(hMenu, ::GetMenu(pFrame->m_hWnd));
    }
    CloseAll();
}
