// A context listener's popup menu for real: right-clicked inside, it tracks
// its menu owned by the application's main window, the keyboard chooses an
// entry, and the choice runs.
#include "engine_test_support.h"

namespace {

class CPopupApp : public CWinApp
{
public:
    CPopupApp() : CWinApp("EnginePopupTest")
    {
        AfxWinInit(::GetModuleHandleA(NULL), NULL, (LPTSTR) "", SW_SHOW);
    }
};

// The main window: chooses from a tracked menu with the keys it is given.
class CKeyOwner : public CWnd
{
public:
    std::vector<UINT> m_keys;
    int m_nEntries = -1;
    afx_msg void OnInitMenuPopup(CMenu* pMenu, UINT, BOOL) { m_nEntries = pMenu->GetMenuItemCount(); }
    afx_msg void OnEnterIdle(UINT nWhy, CWnd*)
    {
        if (nWhy != MSGF_MENU)
            return;
        for (UINT nKey : m_keys)
            PostMessage(WM_KEYDOWN, nKey, 0);
        m_keys.clear();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CKeyOwner, CWnd)
    ON_WM_INITMENUPOPUP()
    ON_WM_ENTERIDLE()
END_MESSAGE_MAP()

// A document without a view but on page 1: its popups are the default ones.
class CPageOneDoc : public CCodexDoc
{
public:
    UINT GetPageNumber() override { return 1; }
};

class CBox : public CContextListener
{
public:
    explicit CBox(CLayer& layer) : CContextListener(layer) {}
    BOOL IsInside(CPoint point, UINT nPage) override
    {
        return nPage == 1 && CRect(10, 10, 50, 50).PtInRect(point);
    }
    void OnProperties() override { HookLog().push_back("properties"); }
};

TEST(Popup, TheChoiceFromTheTrackedMenuRuns)
{
    CPopupApp app;
    CKeyOwner main;
    ASSERT_TRUE(main.CreateEx(0, NULL, "main", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                              NULL, NULL));
    app.m_pMainWnd = &main;
    main.SetForegroundWindow();
    {
        CPageOneDoc doc;
        CLayer* pLayer = AddLayer(&doc, "PERSONAL");
        CBox* pBox = new CBox(*pLayer);
        pBox->Attach();
        MSG msg;
        CPoint inside(20, 20);
        // The second entry (Properties), then the first (Remove).
        main.m_keys = {VK_DOWN, VK_DOWN, VK_RETURN};
        HookLog().clear();
        EXPECT_TRUE(pBox->EventBefore(EventAt(msg, inside, WM_RBUTTONDOWN)));
        EXPECT_EQ(main.m_nEntries, 2);
        EXPECT_EQ(Joined(HookLog()), "properties");
        main.m_keys = {VK_DOWN, VK_RETURN};
        EXPECT_TRUE(pBox->EventBefore(EventAt(msg, inside, WM_RBUTTONDOWN)));
        EXPECT_FALSE(pBox->IsAttached());
        EXPECT_EQ(doc.GetUndoList().GetCount(), 1);
        // Dismissed: nothing is chosen.
        pBox->Attach();
        main.m_keys = {VK_ESCAPE};
        EXPECT_FALSE(pBox->EventBefore(EventAt(msg, inside, WM_RBUTTONDOWN)));
        EXPECT_TRUE(pBox->IsAttached());
    }
    main.DestroyWindow();
    HookLog().clear();
}

} // namespace
