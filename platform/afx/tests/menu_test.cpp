// Menus: the wrapper's handle maps and operations, the 44-byte item record,
// and a popup tracked for real with its command UI updated on the way.
#include "afxtest.h"

#include <afxpriv.h>
#include <gtest/gtest.h>

namespace {

using afxtest::g_log;
using afxtest::Log;

enum
{
    ID_ALPHA = 0x8201,
    ID_BETA = 0x8202,
    ID_GAMMA = 0x8203,
};

TEST(Menu, HandleMapsAndOwnership)
{
    HMENU hRaw = ::CreatePopupMenu();
    ASSERT_NE(nullptr, hRaw);
    EXPECT_EQ(nullptr, CMenu::FromHandlePermanent(hRaw));
    CMenu* pTemp = CMenu::FromHandle(hRaw);
    ASSERT_NE(nullptr, pTemp);
    EXPECT_EQ(hRaw, pTemp->m_hMenu);
    EXPECT_EQ(pTemp, CMenu::FromHandle(hRaw));
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
    EXPECT_EQ(0u, AfxGetTempObjectCount());
    EXPECT_TRUE(::IsMenu(hRaw));   // the temporary never owned it

    {
        CMenu menu;
        ASSERT_TRUE(menu.Attach(hRaw));
        EXPECT_EQ(&menu, CMenu::FromHandlePermanent(hRaw));
        CMenu other;
        EXPECT_FALSE(other.Attach(hRaw));
    }
    EXPECT_FALSE(::IsMenu(hRaw));  // an attached menu goes with its object

    CMenu kept;
    ASSERT_TRUE(kept.CreateMenu());
    HMENU hKept = kept.Detach();
    EXPECT_EQ(nullptr, kept.m_hMenu);
    EXPECT_TRUE(::IsMenu(hKept));
    ::DestroyMenu(hKept);
}

TEST(Menu, ItemOperationsAndTheShortItemRecord)
{
    CMenu bar, popup;
    ASSERT_TRUE(bar.CreateMenu());
    ASSERT_TRUE(popup.CreatePopupMenu());
    ASSERT_TRUE(popup.AppendMenu(MF_STRING, ID_ALPHA, "&Alpha"));
    ASSERT_TRUE(popup.AppendMenu(MF_SEPARATOR));
    ASSERT_TRUE(popup.InsertMenu(0, MF_BYPOSITION | MF_STRING, ID_GAMMA, "&Gamma"));
    ASSERT_TRUE(bar.AppendMenu(MF_POPUP, (UINT_PTR)popup.m_hMenu, "&File"));

    EXPECT_EQ(3u, popup.GetMenuItemCount());
    EXPECT_EQ((UINT)ID_GAMMA, popup.GetMenuItemID(0));
    EXPECT_EQ((UINT)ID_ALPHA, popup.GetMenuItemID(1));
    EXPECT_EQ(0u, popup.GetMenuItemID(2));   // separator
    EXPECT_EQ((UINT)-1, bar.GetMenuItemID(0));
    EXPECT_EQ(popup.m_hMenu, bar.GetSubMenu(0)->m_hMenu);

    ASSERT_TRUE(popup.ModifyMenu(ID_ALPHA, MF_BYCOMMAND | MF_STRING, ID_BETA, "&Beta"));
    CString text;
    EXPECT_EQ(5, popup.GetMenuString(ID_BETA, text, MF_BYCOMMAND));
    EXPECT_STREQ("&Beta", text);
    popup.CheckMenuItem(ID_BETA, MF_CHECKED);
    popup.EnableMenuItem(ID_GAMMA, MF_GRAYED);
    EXPECT_TRUE(popup.GetMenuState(ID_BETA, MF_BYCOMMAND) & MF_CHECKED);
    EXPECT_TRUE(popup.GetMenuState(ID_GAMMA, MF_BYCOMMAND) & MF_GRAYED);

    // The 11-word record of older callers is read and written as such.
    MENUITEMINFO mii;
    memset(&mii, 0xCC, sizeof(mii));
    mii.cbSize = AFX_MENUITEMINFO_SIZE_V1;
    mii.fMask = MIIM_ID | MIIM_STATE | MIIM_TYPE | MIIM_SUBMENU;
    char sz[32];
    mii.dwTypeData = sz;
    mii.cch = sizeof(sz);
    ASSERT_TRUE(bar.GetMenuItemInfo(0, &mii, TRUE));
    EXPECT_EQ(popup.m_hMenu, mii.hSubMenu);
    EXPECT_STREQ("&File", sz);
    EXPECT_EQ(0xCCCCCCCCu, (UINT)(UINT_PTR)mii.hbmpItem);   // past the record: untouched
    mii.fMask = MIIM_ID;
    mii.wID = 0x8300;
    ASSERT_TRUE(popup.SetMenuItemInfo(ID_GAMMA, &mii, FALSE));
    EXPECT_EQ(0x8300u, popup.GetMenuItemID(0));

    // Removing keeps the submenu alive, deleting destroys it.
    HMENU hPopup = popup.Detach();
    ASSERT_TRUE(bar.RemoveMenu(0, MF_BYPOSITION));
    EXPECT_TRUE(::IsMenu(hPopup));
    EXPECT_EQ(0u, bar.GetMenuItemCount());
    bar.AppendMenu(MF_POPUP, (UINT_PTR)hPopup, "again");
    ASSERT_TRUE(bar.DeleteMenu(0, MF_BYPOSITION));
    EXPECT_FALSE(::IsMenu(hPopup));

    CMenu missing;
    EXPECT_FALSE(missing.LoadMenu(4242));
    EXPECT_EQ(nullptr, missing.m_hMenu);
}

// The owner of a tracked popup: updates its items when the popup opens,
// drives the menu with keys once it waits, runs the chosen command.
class CMenuOwner : public CWnd
{
public:
    std::vector<UINT> m_keys;
    UINT m_nBetaState = 0, m_nGammaState = 0;

    afx_msg void OnInitMenuPopup(CMenu* pPopupMenu, UINT, BOOL bSysMenu)
    {
        if (bSysMenu)
            return;
        AfxUpdateMenuCmdUI(pPopupMenu, this, TRUE);
        m_nBetaState = pPopupMenu->GetMenuState(ID_BETA, MF_BYCOMMAND);
        m_nGammaState = pPopupMenu->GetMenuState(ID_GAMMA, MF_BYCOMMAND);
    }
    afx_msg void OnEnterIdle(UINT nWhy, CWnd*)
    {
        if (nWhy != MSGF_MENU)
            return;
        for (UINT nKey : m_keys)
            PostMessage(WM_KEYDOWN, nKey, 0);
        m_keys.clear();
    }
    afx_msg void OnAlpha() { Log("Alpha"); }
    afx_msg void OnBeta() { Log("Beta"); }
    afx_msg void OnUpdateBeta(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CMenuOwner, CWnd)
    ON_WM_INITMENUPOPUP()
    ON_WM_ENTERIDLE()
    ON_COMMAND(ID_ALPHA, OnAlpha)
    ON_COMMAND(ID_BETA, OnBeta)
    ON_UPDATE_COMMAND_UI(ID_BETA, OnUpdateBeta)
END_MESSAGE_MAP()

TEST(Menu, TrackedPopupGetsCommandUIAndRunsTheChoice)
{
    CMenuOwner owner;
    ASSERT_TRUE(owner.CreateEx(0, NULL, "owner", WS_OVERLAPPEDWINDOW | WS_VISIBLE, 0, 0, 300, 200,
                               NULL, NULL));
    owner.SetForegroundWindow();
    CMenu popup;
    ASSERT_TRUE(popup.CreatePopupMenu());
    popup.AppendMenu(MF_STRING, ID_ALPHA, "Alpha");
    popup.AppendMenu(MF_STRING, ID_BETA, "Beta");
    popup.AppendMenu(MF_STRING, ID_GAMMA, "Gamma");

    // The first item, chosen with the keyboard.
    owner.m_keys = {VK_DOWN, VK_RETURN};
    g_log.clear();
    EXPECT_TRUE(popup.TrackPopupMenu(TPM_LEFTALIGN, 20, 20, &owner));
    afxtest::PumpPending();
    EXPECT_EQ("Alpha", g_log);
    EXPECT_TRUE(owner.m_nBetaState & MF_GRAYED);    // its update handler said so
    EXPECT_TRUE(owner.m_nGammaState & MF_GRAYED);   // nothing handles it

    // Dismissed: nothing runs.
    owner.m_keys = {VK_ESCAPE};
    g_log.clear();
    popup.TrackPopupMenu(TPM_LEFTALIGN, 20, 20, &owner);
    afxtest::PumpPending();
    EXPECT_EQ("", g_log);
}

} // namespace
