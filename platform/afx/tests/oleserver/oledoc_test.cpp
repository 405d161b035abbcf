// The framework's server documents in process: the test server's document
// type lives in the test program, its template server registered here, and
// the test container drives it with plain OLE calls (through the platform's
// default handler and data cache, as for a server in another process).
// Here the steps this platform cannot take across processes are checked:
// the merged menu, menu commands reaching the document, Escape through the
// container's loop, active-document hosting; and the document's lifetime.
#include "OleTestDoc.h"
#include "OleContainer.h"
#include "OleTestUtil.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

using olecontainer::CallByName;
using olecontainer::Frame;
using olecontainer::Site;
using oletest::ScratchPath;
using oletest::Share;

bool Logged(const Site& site, const char* what)
{
    return oletest::Logged(site.m_log, what);
}

// Created once for the whole program and shared by the tests, so a test that changes its main
// window or documents must put things back.
COleTestServerApp* g_pApp = NULL;

class ServerEnv : public ::testing::Environment
{
public:
    void SetUp() override
    {
        // The order matters: the application object must exist before AfxWinInit sets it up, and
        // OLE must be running before the factory is registered. Registration comes last because
        // clients can ask for documents from then on.
        g_pApp = new COleTestServerApp("QuireOleDocTest");
        ASSERT_TRUE(AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_HIDE));
        ASSERT_TRUE(AfxOleInit());
        ASSERT_TRUE(g_pApp->InitServer());
        ASSERT_TRUE(g_pApp->m_server.Register());
    }
};
::testing::Environment* const g_env = ::testing::AddGlobalTestEnvironment(new ServerEnv);

// Gives the document only when the template has exactly one. GetNextDoc advances pos, so a
// position left over means a second document and the result is NULL. An empty list, or a document
// of another class, gives NULL too.
CTestDoc* OnlyDocument()
{
    POSITION pos = g_pApp->m_pTemplate->GetFirstDocPosition();
    CDocument* pDoc = pos != NULL ? g_pApp->m_pTemplate->GetNextDoc(pos) : NULL;
    return pos == NULL ? DYNAMIC_DOWNCAST(CTestDoc, pDoc) : NULL;
}




// An embedded object of the test document type in a fresh compound file.
class Embedded : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_frame.Create());
        m_pSite = new Site(&m_frame);
        ASSERT_EQ(olecontainer::InsertObject(CLSID_QuireOleTestDoc, ScratchPath(L"doc.stg").c_str(),
                                             m_pSite, &m_pRoot, &m_pObject), S_OK);
        // The document lives in this process, so the test can reach the C++ object behind the OLE
        // pointer it has just been given.
        m_pDoc = OnlyDocument();
        ASSERT_NE(m_pDoc, nullptr);
    }
    // The object is closed before its site is deleted, because it may call the site while closing.
    // Messages are pumped before counting so that any work still queued can finish.
    void TearDown() override
    {
        olecontainer::CloseObject(m_pObject);
        if (m_pRoot != NULL)
            m_pRoot->Release();
        delete m_pSite;
        olecontainer::PumpMessages();
        // Closed and let go: the document is gone.
        EXPECT_EQ(CTestDoc::s_nLive, 0);
        EXPECT_EQ(OnlyDocument(), nullptr);
    }
    Frame m_frame;
    Site* m_pSite = NULL;
    IStorage* m_pRoot = NULL;
    IOleObject* m_pObject = NULL;
    // Does not own the document, and goes stale once the object is closed; a test that loads the
    // object again has to look the document up afresh.
    CTestDoc* m_pDoc = NULL;
};

TEST_F(Embedded, TheCacheFollowsTheDocumentAndTheSaveKeepsIt)
{
    EXPECT_TRUE(m_pDoc->IsEmbedded());
    EXPECT_TRUE(OleIsRunning(m_pObject));
    std::vector<DWORD> pixels;
    ASSERT_EQ(olecontainer::DrawObject(m_pObject, 90, 60, &pixels), S_OK);
    // Pixels are 0x00RRGGBB, so this is red. The picture has 90 x 60 = 5400 pixels, and more than
    // 4860 must be red, which leaves some room for anything else drawn.
    EXPECT_GT(Share(pixels, 0xFF0000), 0.9);
    // A change the document announces reaches the container's cache.
    m_pDoc->m_nFill = RGB(0, 0, 255);
    // Writing the field directly tells nobody, so the change has to be announced before the
    // container can see it.
    m_pDoc->NotifyChanged();
    olecontainer::PumpMessages();
    ASSERT_EQ(olecontainer::DrawObject(m_pObject, 90, 60, &pixels), S_OK);
    EXPECT_GT(Share(pixels, 0x0000FF), 0.9);

    m_pDoc->m_strText = "saved text";
    // The text was also set directly, so the document is marked as changed by hand; the save is
    // then expected to clear the mark.
    m_pDoc->SetModifiedFlag();
    ASSERT_EQ(olecontainer::SaveObject(m_pObject, m_pRoot, m_pSite->m_pStorage), S_OK);
    EXPECT_FALSE(m_pDoc->IsModified());
    EXPECT_TRUE(Logged(*m_pSite, "OnSave"));
    olecontainer::CloseObject(m_pObject);
    // The root storage is let go so that the file can be opened again. With no document alive, the
    // text found after loading can only have come from the file.
    m_pRoot->Release();
    m_pRoot = NULL;
    olecontainer::PumpMessages();
    EXPECT_EQ(CTestDoc::s_nLive, 0);

    // Loaded again: the document reads its stream back.  (In this process
    // the class registered here serves the load itself; loading into the
    // cache alone, not running, is checked across processes.)
    ASSERT_EQ(olecontainer::LoadObject(ScratchPath(L"doc.stg").c_str(), m_pSite, &m_pRoot,
                                       &m_pObject), S_OK);
    ASSERT_EQ(olecontainer::DrawObject(m_pObject, 90, 60, &pixels), S_OK);
    EXPECT_GT(Share(pixels, 0x0000FF), 0.9);
    // Makes sure the server's document is running, since the lookup that follows needs one in the
    // template's list.
    OleRun(m_pObject);
    CTestDoc* pDoc = OnlyDocument();
    ASSERT_NE(pDoc, nullptr);
    EXPECT_STREQ(pDoc->m_strText, "saved text");
    EXPECT_EQ(pDoc->m_nFill, (long)RGB(0, 0, 255));
}

TEST_F(Embedded, InPlaceTheMenusMergeCommandsArriveAndEscapeLeaves)
{
    ASSERT_EQ(olecontainer::Activate(m_pObject, m_pSite, OLEIVERB_SHOW), S_OK);
    ASSERT_TRUE(m_pDoc->IsInPlaceActive());
    COleIPFrameWnd* pIPFrame = m_pDoc->GetInPlaceFrame();
    // The in-place frame belongs to the server but is a child of the container's document window,
    // so it moves and clips with it.
    EXPECT_EQ(::GetParent(pIPFrame->m_hWnd), m_frame.m_hWndDoc);
    // The frame covers the object's place and its hatched border.
    CRect rc;
    pIPFrame->GetWindowRect(&rc);
    ::MapWindowPoints(NULL, m_frame.m_hWndDoc, (LPPOINT)&rc, 2);
    CRect want = m_pSite->m_rcPos;
    // The border lies outside the object's place. With a hatch of 4, for example, a place of
    // 10,10,110,60 would give a frame of 6,6,114,64. Both rectangles are in the document window's
    // client coordinates, hence the mapping above.
    want.InflateRect(COleResizeBar::s_nHatch, COleResizeBar::s_nHatch);
    EXPECT_EQ(rc, want);

    // Container groups and ours, each in its place.
    EXPECT_EQ(m_frame.MenuTitles(),
              (std::vector<std::string>{ "&File", "&Edit", "&Shape", "&Window", "&Help" }));
    // The toolbar sits in the container's frame, above the document.
    std::vector<HWND> bars = m_frame.ForeignChildren();
    ASSERT_FALSE(bars.empty());
    CTestIPFrame* pTestFrame = DYNAMIC_DOWNCAST(CTestIPFrame, pIPFrame);
    ASSERT_NE(pTestFrame, nullptr);
    // The in-place frame object owns the toolbar, but its window sits inside the container's frame
    // window; that is why it has to be destroyed when the interface is withdrawn.
    EXPECT_TRUE(::IsChild(m_frame.m_hWnd, pTestFrame->m_wndToolBar.m_hWnd));
    EXPECT_TRUE(pTestFrame->m_wndToolBar.GetStyle() & WS_VISIBLE);
    // The container has granted space at its top edge, and the toolbar must end before the
    // document window begins. Both rectangles compared below are in screen coordinates.
    EXPECT_GT(m_frame.m_border.top, 0);
    CRect rcDoc;
    ::GetWindowRect(m_frame.m_hWndDoc, &rcDoc);
    CRect rcBar;
    pTestFrame->m_wndToolBar.GetWindowRect(&rcBar);
    EXPECT_LE(rcBar.bottom, rcDoc.top);

    // A command of our Edit menu, chosen in the container's menu bar: the
    // platform's menu hook hands it to the window the object named.
    HMENU hEdit = ::GetSubMenu(::GetMenu(m_frame.m_hWnd), 1);
    ASSERT_NE(hEdit, nullptr);
    EXPECT_EQ(::GetMenuItemID(hEdit, 0), (UINT)ID_TEST_FILL);
    // The container was told this window when the menu was set; menu commands for the object are
    // sent to it.
    ASSERT_EQ(m_frame.m_hWndActiveObject, pIPFrame->m_hWnd);
    ::SendMessageA(m_frame.m_hWndActiveObject, WM_COMMAND, ID_TEST_FILL, 0);
    // The counter goes up once per command, so this step and the toolbar step below can be told
    // apart: one here, two after the button.
    EXPECT_EQ(m_pDoc->m_nCommands, 1);
    EXPECT_EQ(m_pDoc->m_nFill, (long)RGB(0, 0, 255));
    // A toolbar button's command reaches the document the same way.
    ::SendMessageA(pTestFrame->m_wndToolBar.m_hWnd, WM_COMMAND, ID_TEST_HELLO, 0);
    EXPECT_EQ(m_pDoc->m_nCommands, 2);

    // Escape, offered by the container's loop to the active object.
    ASSERT_NE(m_frame.m_pActiveObject, nullptr);
    CView* pView = pIPFrame->GetActiveView();
    ASSERT_NE(pView, nullptr);
    // Addressed to the view, the way a key press would arrive while the view has the focus.
    MSG msg = { pView->m_hWnd, WM_KEYDOWN, VK_ESCAPE, 0x00010001, 0, { 0, 0 } };
    // S_OK tells the container that the key was used, so its loop must not dispatch it as well.
    EXPECT_EQ(m_frame.m_pActiveObject->TranslateAccelerator(&msg), S_OK);
    EXPECT_TRUE(Logged(*m_pSite, "OnUIDeactivate"));
    EXPECT_EQ(::GetMenu(m_frame.m_hWnd), m_frame.m_hMenu);
    EXPECT_FALSE(::IsWindow(pTestFrame->m_wndToolBar.m_hWnd));
    EXPECT_TRUE(m_pDoc->IsInPlaceActive());   // still in place, without its interface
    // The template's menu kept its popups.
    EXPECT_EQ(::GetMenuItemCount(g_pApp->m_pTemplate->m_hMenuInPlaceServer), 5);

    // Escape took away only the menu and toolbar; this second step ends the in-place state itself.
    EXPECT_EQ(olecontainer::Deactivate(m_pSite), S_OK);
    EXPECT_FALSE(m_pDoc->IsInPlaceActive());
    EXPECT_TRUE(Logged(*m_pSite, "OnInPlaceDeactivate"));
}

TEST(InPlaceFrame, TheTemplateMakesItWithOrWithoutAView)
{
    CWnd parent;
    ASSERT_TRUE(parent.CreateEx(0, AfxRegisterWndClass(0), "parent", WS_POPUP, 0, 0, 300, 200,
                                NULL, NULL));
    CTestDoc* pDoc = DYNAMIC_DOWNCAST(CTestDoc, g_pApp->m_pTemplate->OpenDocumentFile(NULL, FALSE));
    ASSERT_NE(pDoc, nullptr);
    // The same document serves both passes. Each frame is destroyed before the next is made, and
    // the document has to outlive the first one.
    for (BOOL bView : { TRUE, FALSE })
    {
        CFrameWnd* pFrame = g_pApp->m_pTemplate->CreateOleFrame(&parent, pDoc, bView);
        ASSERT_NE(pFrame, nullptr);
        EXPECT_TRUE(pFrame->IsKindOf(RUNTIME_CLASS(CTestIPFrame)));
        EXPECT_EQ(pFrame->GetParent(), &parent);
        EXPECT_TRUE(pFrame->GetStyle() & WS_CHILD);
        EXPECT_EQ(::GetMenu(pFrame->m_hWnd), nullptr);   // its menu is merged, not its own
        EXPECT_EQ(((COleIPFrameWnd*)pFrame)->m_pServerDoc, pDoc);
        CWnd* pPane = pFrame->GetDescendantWindow(AFX_IDW_PANE_FIRST, TRUE);
        // The pane exists with the view's class exactly when a view was asked for, so the
        // comparison covers both passes.
        EXPECT_EQ(pPane != NULL && pPane->IsKindOf(RUNTIME_CLASS(CTestView)), bView);
        pFrame->DestroyWindow();
    }
    // Destroying the frames did not close the document, so it is closed explicitly before the live
    // count is checked.
    pDoc->OnCloseDocument();
    parent.DestroyWindow();
    EXPECT_EQ(CTestDoc::s_nLive, 0);
}

TEST(ActiveDocument, TheDocumentFillsTheContainersWindowAndAnswersCommands)
{
    Frame frame;
    ASSERT_TRUE(frame.Create());
    Site site(&frame);
    // Set before activation, because it decides whether the object takes over the container's
    // whole view or only a place in it.
    site.m_bDocObjectSite = TRUE;
    // Without the handler: the object's own interfaces.
    IOleObject* pObject = NULL;
    ASSERT_EQ(CoCreateInstance(CLSID_QuireOleTestDoc, NULL, CLSCTX_LOCAL_SERVER, IID_IOleObject,
                               (void**)&pObject), S_OK);
    IStorage* pStg = NULL;
    // Without a name this is a temporary file, deleted when its last reference goes.
    ASSERT_EQ(StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE |
                                         STGM_DELETEONRELEASE, 0, &pStg), S_OK);
    IPersistStorage* pPS = NULL;
    ASSERT_EQ(pObject->QueryInterface(IID_IPersistStorage, (void**)&pPS), S_OK);
    // The object receives its storage first, then its site, and only then is it shown; activation
    // needs both.
    ASSERT_EQ(pPS->InitNew(pStg), S_OK);
    pPS->Release();
    ASSERT_EQ(pObject->SetClientSite(&site), S_OK);
    ASSERT_EQ(olecontainer::Activate(pObject, &site, OLEIVERB_SHOW), S_OK);
    EXPECT_TRUE(Logged(site, "ActivateMe"));
    ASSERT_NE(site.m_pView, nullptr);
    CTestDoc* pDoc = OnlyDocument();
    ASSERT_NE(pDoc, nullptr);
    ASSERT_TRUE(pDoc->IsInPlaceActive());
    CRect rcFrame, rcDoc;
    pDoc->GetInPlaceFrame()->GetWindowRect(&rcFrame);
    ::GetClientRect(frame.m_hWndDoc, &rcDoc);
    ::MapWindowPoints(frame.m_hWndDoc, NULL, (LPPOINT)&rcDoc, 2);
    // Both rectangles are in screen coordinates. An active document covers the whole client area,
    // unlike the embedded case, where a hatched border is added around the object's place.
    EXPECT_EQ(rcFrame, rcDoc) << rcFrame.left << "," << rcFrame.top << "," << rcFrame.right << ","
                              << rcFrame.bottom << " / " << rcDoc.left << "," << rcDoc.top << ","
                              << rcDoc.right << "," << rcDoc.bottom;
    EXPECT_EQ(frame.MenuTitles().size(), 5u);

    // Standard commands map onto the document's.
    IOleCommandTarget* pCmd = NULL;
    ASSERT_EQ(site.m_pView->QueryInterface(IID_IOleCommandTarget, (void**)&pCmd), S_OK);
    // The flags start at zero, so a bit found afterwards was set by the document.
    OLECMD cmds[2] = { { OLECMDID_SAVE, 0 }, { OLECMDID_ZOOM, 0 } };
    ASSERT_EQ(pCmd->QueryStatus(NULL, 2, cmds, NULL), S_OK);
    EXPECT_TRUE(cmds[0].cmdf & OLECMDF_SUPPORTED);
    // QueryStatus succeeds as a whole and reports an unsupported command through empty flags,
    // whereas Exec below reports the same command as an error.
    EXPECT_EQ(cmds[1].cmdf, 0u);
    EXPECT_EQ(pCmd->Exec(NULL, OLECMDID_ZOOM, 0, NULL, NULL), OLECMDERR_E_NOTSUPPORTED);
    // An arbitrary group identifier. Passing NULL selects the standard commands, and a group the
    // document does not know is refused outright.
    GUID other = { 1, 2, 3, { 4, 5, 6, 7, 8, 9, 10, 11 } };
    EXPECT_EQ(pCmd->QueryStatus(&other, 2, cmds, NULL), OLECMDERR_E_UNKNOWNGROUP);
    pCmd->Release();

    ASSERT_EQ(olecontainer::Deactivate(&site), S_OK);
    EXPECT_FALSE(pDoc->IsInPlaceActive());
    EXPECT_EQ(::GetMenu(frame.m_hWnd), frame.m_hMenu);
    olecontainer::CloseObject(pObject);
    pStg->Release();
    olecontainer::PumpMessages();
    EXPECT_EQ(CTestDoc::s_nLive, 0);
}

TEST(Linking, ADocumentWithAFileIsInTheRunningObjectTableUntilItCloses)
{
    std::wstring path = ScratchPath(L"running.qot");
    // A file left by an earlier run must not influence the lookup or the save.
    DeleteFileW(path.c_str());
    CDocument* pNew = g_pApp->m_pTemplate->OpenDocumentFile(NULL, FALSE);
    CTestDoc* pDoc = DYNAMIC_DOWNCAST(CTestDoc, pNew);
    ASSERT_NE(pDoc, nullptr);
    IUnknown* pUnk = NULL;
    // S_FALSE means nothing is running under this path: the document is new and has no file name
    // yet.
    EXPECT_EQ(olecontainer::FindRunning(path.c_str(), &pUnk), S_FALSE);
    CString strPath(path.c_str());
    // Saving gives the document its path, and with that it enters the running object table.
    ASSERT_TRUE(pDoc->OnSaveDocument(strPath));
    EXPECT_TRUE(pDoc->IsRegistered());
    ASSERT_EQ(olecontainer::FindRunning(path.c_str(), &pUnk), S_OK);
    // IUnknown is a COM object's identity, so comparing the pointers shows that the entry is this
    // document and not another instance.
    EXPECT_EQ(pUnk, pDoc->GetControllingUnknown());
    pUnk->Release();
    // The file is a compound file of the document's class.
    CLSID clsid;
    EXPECT_EQ(GetClassFile(path.c_str(), &clsid), S_OK);
    EXPECT_TRUE(IsEqualCLSID(clsid, CLSID_QuireOleTestDoc));

    pDoc->OnCloseDocument();
    EXPECT_EQ(CTestDoc::s_nLive, 0);
    // The entry must go with the document, otherwise a later link would find an object that no
    // longer exists.
    EXPECT_EQ(olecontainer::FindRunning(path.c_str(), &pUnk), S_FALSE);
}

TEST(Embedding, ADamagedStorageIsRefusedAndTheObjectStaysUsable)
{
    // One object takes all the loads below, so anything left over from a refused one would show in
    // the next step.
    IPersistStorage* pPS = NULL;
    ASSERT_EQ(CoCreateInstance(CLSID_QuireOleTestDoc, NULL, CLSCTX_LOCAL_SERVER,
                               IID_IPersistStorage, (void**)&pPS), S_OK);
    const struct { const char* what; std::vector<BYTE> bytes; } cases[] = {
        { "cut short", { 0x05, 'h', 'e' } },
        { "a string longer than the stream", { 0xFF, 0xFF, 0xFF, 0x7F, 'x' } },
    };
    for (const auto& c : cases)
    {
        IStorage* pStg = NULL;
        ASSERT_EQ(StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE |
                                             STGM_DELETEONRELEASE, 0, &pStg), S_OK);
        IStream* pStream = NULL;
        ASSERT_EQ(pStg->CreateStream(L"Contents", STGM_CREATE | STGM_READWRITE |
                                                      STGM_SHARE_EXCLUSIVE, 0, 0, &pStream), S_OK);
        pStream->Write(c.bytes.data(), (ULONG)c.bytes.size(), NULL);
        // The stream was opened exclusively, so it must be released before Load can open it from
        // the storage.
        pStream->Release();
        EXPECT_TRUE(FAILED(pPS->Load(pStg))) << c.what;
        pStg->Release();
    }
    // Nothing was taken over: a good storage still initialises it.
    IStorage* pStg = NULL;
    ASSERT_EQ(StgCreateDocfile(NULL, STGM_CREATE | STGM_READWRITE | STGM_SHARE_EXCLUSIVE |
                                         STGM_DELETEONRELEASE, 0, &pStg), S_OK);
    EXPECT_EQ(pPS->InitNew(pStg), S_OK);
    // Only the successful InitNew counts as initialising. Had a refused load counted, the first of
    // these two calls would already have failed.
    EXPECT_EQ(pPS->InitNew(pStg), CO_E_ALREADYINITIALIZED);
    CTestDoc* pDoc = OnlyDocument();
    ASSERT_NE(pDoc, nullptr);
    // The refused loads left a new document's contents, nothing half read.
    EXPECT_STREQ(pDoc->m_strText, "hello");
    EXPECT_EQ(pDoc->m_nFill, (long)RGB(255, 0, 0));
    pPS->Release();
    pStg->Release();
    olecontainer::PumpMessages();
    EXPECT_EQ(CTestDoc::s_nLive, 0);
}

TEST(Lifetime, AClientKeepsADocumentTheUserClosedUntilItLetsGo)
{
    IUnknown* pUnk = NULL;
    ASSERT_EQ(CoCreateInstance(CLSID_QuireOleTestDoc, NULL, CLSCTX_LOCAL_SERVER, IID_IUnknown,
                               (void**)&pUnk), S_OK);
    EXPECT_EQ(CTestDoc::s_nLive, 1);
    CTestDoc* pDoc = OnlyDocument();
    ASSERT_NE(pDoc, nullptr);
    // Read while the document is alive, so the number includes its lock; the last release must
    // therefore leave one less.
    LONG nLocks = AfxOleGetLockCount();
    EXPECT_GT(nLocks, 0);
    // The user closes it: frames and views go, the client's object stays.
    pDoc->OnCloseDocument();
    EXPECT_EQ(CTestDoc::s_nLive, 1);
    // Closing takes the document off the template's list, yet the client's reference keeps the
    // object alive and able to answer queries.
    EXPECT_EQ(OnlyDocument(), nullptr);
    IOleObject* pOle = NULL;
    EXPECT_EQ(pUnk->QueryInterface(IID_IOleObject, (void**)&pOle), S_OK);
    if (pOle != NULL)
        pOle->Release();
    pUnk->Release();
    EXPECT_EQ(CTestDoc::s_nLive, 0);
    EXPECT_EQ(AfxOleGetLockCount(), nLocks - 1);
}

TEST(Lifetime, ClosingTheProgramWhileClientsHoldObjectsHidesIt)
{
    CWnd* pMain = g_pApp->m_pMainWnd;
    ASSERT_NE(pMain, nullptr);
    pMain->ShowWindow(SW_SHOW);
    // The test starts as a program under the user's control. Closing it while a lock is held hides
    // the window and hands that control to the clients.
    AfxOleSetUserCtrl(TRUE);
    AfxOleLockApp();   // an object a client holds
    pMain->SendMessage(WM_CLOSE);
    // Still there, hidden; the client now decides when it ends.
    EXPECT_TRUE(::IsWindow(pMain->m_hWnd));
    EXPECT_FALSE(pMain->IsWindowVisible());
    EXPECT_FALSE(AfxOleGetUserCtrl());
    AfxOleUnlockApp();   // the last release closes it
    // The close set off by the last unlock is carried out while messages are pumped, and the main
    // window pointer is cleared with it.
    olecontainer::PumpMessages();
    EXPECT_EQ(g_pApp->m_pMainWnd, nullptr);
    // (A program ends here; the tests go on with a new hidden frame.)
    MSG msg;
    ::PeekMessageA(&msg, NULL, WM_QUIT, WM_QUIT, PM_REMOVE);
    AfxOleSetUserCtrl(TRUE);
    // Allocated on the heap because a frame window deletes itself when destroyed. Later use of the
    // application relies on this replacement.
    CTestMainFrame* pFrame = new CTestMainFrame;
    ASSERT_TRUE(pFrame->LoadFrame(IDR_MAINFRAME));
    g_pApp->m_pMainWnd = pFrame;
}

// ---------------------------------------------------------------------------
// Data transfer

TEST(DataSource, OffersItsFormatsOnTheClipboardInOrder)
{
    COleDataSource* pSource = new COleDataSource;
    HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE, 6);
    // Six bytes: the five letters and the terminating zero that CF_TEXT requires.
    memcpy(::GlobalLock(hText), "hello", 6);
    ::GlobalUnlock(hText);
    // The source takes over the memory, so the test does not free it.
    pSource->CacheGlobalData(CF_TEXT, hText);
    HGLOBAL hOther = ::GlobalAlloc(GMEM_MOVEABLE, 4);
    memcpy(::GlobalLock(hOther), "abc", 4);
    ::GlobalUnlock(hOther);
    UINT cfPrivate = ::RegisterClipboardFormatA("Quire test format");
    pSource->CacheGlobalData((CLIPFORMAT)cfPrivate, hOther);
    EXPECT_EQ(pSource->GetFormatCount(), 2);
    pSource->SetClipboard();
    pSource->InternalRelease();   // the clipboard holds it now

    COleDataObject data;
    ASSERT_TRUE(data.AttachClipboard());
    EXPECT_TRUE(data.IsDataAvailable(CF_TEXT));
    EXPECT_FALSE(data.IsDataAvailable(CF_BITMAP));
    // This memory is a copy that belongs to the caller, which is why it is freed after use.
    HGLOBAL h = data.GetGlobalData(CF_TEXT);
    ASSERT_NE(h, nullptr);
    EXPECT_STREQ((const char*)::GlobalLock(h), "hello");
    ::GlobalUnlock(h);
    ::GlobalFree(h);
    IEnumFORMATETC* pEnum = NULL;
    ASSERT_EQ(data.m_lpDataObject->EnumFormatEtc(DATADIR_GET, &pEnum), S_OK);
    FORMATETC fe[3];
    ULONG n = 0;
    pEnum->Next(3, fe, &n);
    pEnum->Release();
    // The clipboard may list further formats, so at least two are required; the check also guards
    // the reading of fe[1] below.
    ASSERT_GE(n, 2u);
    EXPECT_EQ(fe[0].cfFormat, CF_TEXT);
    EXPECT_EQ(fe[1].cfFormat, (CLIPFORMAT)cfPrivate);
    // The test's hold on the data goes first, and then the clipboard is emptied so that it drops
    // the source.
    data.Release();
    ::OleSetClipboard(NULL);
}

// Offers a copy when text is available and nothing otherwise. It counts entries and exits and
// keeps the dropped text and point, so a test can see what reached it.
class CTextDropTarget : public COleDropTarget
{
public:
    CString m_strDropped;
    int m_nEnters = 0;
    int m_nLeaves = 0;
    CPoint m_ptDrop;
    DROPEFFECT OnDragEnter(CWnd*, COleDataObject* pData, DWORD, CPoint) override
    {
        m_nEnters++;
        return pData->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    DROPEFFECT OnDragOver(CWnd*, COleDataObject* pData, DWORD, CPoint) override
    {
        return pData->IsDataAvailable(CF_TEXT) ? DROPEFFECT_COPY : DROPEFFECT_NONE;
    }
    void OnDragLeave(CWnd*) override { m_nLeaves++; }
    BOOL OnDrop(CWnd*, COleDataObject* pData, DROPEFFECT, CPoint point) override
    {
        HGLOBAL h = pData->GetGlobalData(CF_TEXT);
        if (h == NULL)
            return FALSE;
        // The text is copied out while the memory is locked, because the block is freed straight
        // afterwards.
        m_strDropped = (const char*)::GlobalLock(h);
        ::GlobalUnlock(h);
        ::GlobalFree(h);
        m_ptDrop = point;
        return TRUE;
    }
};

TEST(DropTarget, ARegisteredWindowTakesWhatItCanUse)
{
    CWnd wnd;
    ASSERT_TRUE(wnd.CreateEx(0, AfxRegisterWndClass(0), "drop", WS_POPUP, 100, 100, 200, 100,
                             NULL, NULL));
    CTextDropTarget target;
    ASSERT_TRUE(target.Register(&wnd));
    EXPECT_FALSE(target.Register(&wnd));   // once
    // GetInterface adds no reference, so this pointer is not released; the same holds for the data
    // object below.
    IDropTarget* pTarget = (IDropTarget*)target.GetInterface(&IID_IDropTarget);
    ASSERT_NE(pTarget, nullptr);

    COleDataSource* pSource = new COleDataSource;
    HGLOBAL hText = ::GlobalAlloc(GMEM_MOVEABLE, 8);
    memcpy(::GlobalLock(hText), "dropped", 8);
    ::GlobalUnlock(hText);
    pSource->CacheGlobalData(CF_TEXT, hText);
    IDataObject* pData = (IDataObject*)pSource->GetInterface(&IID_IDataObject);

    // The window starts at 100,100 and has no border, so the point becomes 150 - 100 = 50 and 130
    // - 100 = 30.
    POINTL pt = { 150, 130 };   // screen: 50, 30 in the window
    DWORD dwEffect = DROPEFFECT_COPY | DROPEFFECT_MOVE;
    ASSERT_EQ(pTarget->DragEnter(pData, MK_LBUTTON, pt, &dwEffect), S_OK);
    // Copy and move are allowed and the target answers copy, so copy is the result.
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_COPY);
    dwEffect = DROPEFFECT_MOVE;   // the source allows only moving: refused
    ASSERT_EQ(pTarget->DragOver(MK_LBUTTON, pt, &dwEffect), S_OK);
    // The target still answers copy, but that is not among the allowed effects, so nothing
    // remains.
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_NONE);
    dwEffect = DROPEFFECT_COPY;
    ASSERT_EQ(pTarget->Drop(pData, 0, pt, &dwEffect), S_OK);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_COPY);
    EXPECT_STREQ(target.m_strDropped, "dropped");
    EXPECT_EQ(target.m_ptDrop, CPoint(50, 30));

    // Data it cannot use is refused, and leaving is told.
    COleDataSource* pEmpty = new COleDataSource;
    dwEffect = DROPEFFECT_COPY;
    ASSERT_EQ(pTarget->DragEnter((IDataObject*)pEmpty->GetInterface(&IID_IDataObject), 0, pt,
                                 &dwEffect), S_OK);
    EXPECT_EQ(dwEffect, (DWORD)DROPEFFECT_NONE);
    pTarget->DragLeave();
    // Only the explicit leave is counted; the completed drop before it did not add one.
    EXPECT_EQ(target.m_nLeaves, 1);
    pEmpty->InternalRelease();
    pSource->InternalRelease();
    // The registration is withdrawn while the window still exists, since it is tied to the
    // window's handle.
    target.Revoke();
    wnd.DestroyWindow();
}

} // namespace
