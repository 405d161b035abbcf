// Command targets: message-map lookup of every command entry kind, base
// maps, handler probes, and command UI on real menus and toolbars.
#include "afxtest.h"

#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

using afxtest::g_log;
using afxtest::Log;

// Routes commands, notifications and UI updates through CCmdTarget message maps and checks which
// handler ran and what it left behind. Each handler appends a word to g_log, so a test clears the
// log, sends its messages and compares the text, which also shows the order. The UI tests read the
// state back from real menus, toolbar buttons and controls. The ids matter by their absence too:
// ID_NOTHING has no entry, ID_ONLYCMD no update handler and ID_PASS no command handler.
enum
{
    ID_OPEN = 0x8001,
    ID_RANGE_FIRST = 0x8010,
    ID_RANGE_LAST = 0x8013,
    ID_EX = 0x8020,
    ID_PASS = 0x8030,
    ID_ONLYCMD = 0x8040,
    ID_NOTHING = 0x8050,
    IDC_EDIT = 200,
    IDC_LIST = 300,
};

class CTarget : public CCmdTarget
{
public:
    // What OnUpdateOpen passes on, so a test sets the wanted state here before it runs an update.
    BOOL m_bEnable = TRUE;
    int m_nCheck = 0;
    // The return value of OnEx: FALSE means the handler ran but declined the command.
    BOOL m_bExHandles = FALSE;

    void OnOpen() { Log("Open"); }
    // Logs the offset in the range, so ID_RANGE_LAST gives "Range3" and a wrong id passed to the
    // handler is noticed.
    void OnRange(UINT nID) { Log("Range" + std::to_string(nID - ID_RANGE_FIRST)); }
    BOOL OnEx(UINT nID)
    {
        // Logs "Ex1" when the right id arrived and "Ex0" otherwise.
        Log("Ex" + std::to_string(nID == ID_EX));
        return m_bExHandles;
    }
    void OnOnlyCmd() { Log("OnlyCmd"); }
    void OnUpdateOpen(CCmdUI* pCmdUI)
    {
        pCmdUI->Enable(m_bEnable);
        pCmdUI->SetCheck(m_nCheck);
    }
    // Disables just the third id of the range, which shows that one handler can treat its ids
    // differently.
    void OnUpdateRange(CCmdUI* pCmdUI) { pCmdUI->Enable(pCmdUI->m_nID != ID_RANGE_FIRST + 2); }
    // Gives the update back as not handled, so the item ends up as if no update handler existed.
    void OnUpdatePass(CCmdUI* pCmdUI) { pCmdUI->ContinueRouting(); }
    void OnEditChange() { Log("EditChange"); }
    void OnListNotify(NMHDR* pNMHDR, LRESULT* pResult)
    {
        // The 1 or 0 shows whether the header reached the handler with its code intact.
        Log("Notify" + std::to_string(pNMHDR->code == (UINT)NM_CLICK));
        *pResult = 7;
    }
    void OnNotifyRange(UINT nID, NMHDR*, LRESULT* pResult)
    {
        // Leaves 8 where OnListNotify leaves 7, so the result alone tells which of them ran.
        Log("NotifyRange" + std::to_string(nID - IDC_LIST));
        *pResult = 8;
    }
    // Declines and leaves the result untouched.
    BOOL OnNotifyEx(UINT, NMHDR*, LRESULT*)
    {
        Log("NotifyEx");
        return FALSE;
    }

    DECLARE_MESSAGE_MAP()
};

// The order counts for NM_DBLCLK on IDC_LIST: both the ON_NOTIFY_EX entry and the later range
// match it, and the first one found decides.
BEGIN_MESSAGE_MAP(CTarget, CCmdTarget)
    ON_COMMAND(ID_OPEN, OnOpen)
    ON_UPDATE_COMMAND_UI(ID_OPEN, OnUpdateOpen)
    ON_COMMAND_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnRange)
    ON_UPDATE_COMMAND_UI_RANGE(ID_RANGE_FIRST, ID_RANGE_LAST, OnUpdateRange)
    ON_COMMAND_EX(ID_EX, OnEx)
    ON_UPDATE_COMMAND_UI(ID_PASS, OnUpdatePass)
    ON_COMMAND(ID_ONLYCMD, OnOnlyCmd)
    ON_CONTROL(EN_CHANGE, IDC_EDIT, OnEditChange)
    ON_NOTIFY_EX(NM_DBLCLK, IDC_LIST, OnNotifyEx)
    ON_NOTIFY(NM_CLICK, IDC_LIST, OnListNotify)
    ON_NOTIFY_RANGE(NM_DBLCLK, IDC_LIST, IDC_LIST + 9, OnNotifyRange)
END_MESSAGE_MAP()

// A derived map: its own entry hides the base's, the rest falls through.
class CDerived : public CTarget
{
public:
    void OnOpenDerived() { Log("DerivedOpen"); }
    // Declines on purpose, so a search that went on to the base map would show up as an extra
    // "Ex1" in the log.
    BOOL OnExDerived(UINT) { Log("DerivedEx"); return FALSE; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CDerived, CTarget)
    ON_COMMAND(ID_OPEN, OnOpenDerived)
    ON_COMMAND_EX(ID_EX, OnExDerived)
END_MESSAGE_MAP()

struct CmdCase
{
    const char* what;
    UINT nID;
    // CN_COMMAND for a menu command, otherwise the notification code of a control.
    int nCode;
    BOOL bExpected;
    const char* log;
};

NMHDR Header(UINT code, UINT_PTR idFrom)
{
    NMHDR hdr;
    hdr.hwndFrom = NULL;
    hdr.idFrom = idFrom;
    hdr.code = code;
    return hdr;
}

TEST(CommandTarget, EveryCommandEntryKindDispatches)
{
    // An entry matches on id and code together, so IDC_EDIT sent with CN_COMMAND finds nothing
    // although EN_CHANGE for it is mapped. The declining case returns FALSE with "Ex1" in the log:
    // the handler was called, unlike in the cases with an empty log.
    const CmdCase cases[] = {
        {"command", ID_OPEN, CN_COMMAND, TRUE, "Open"},
        {"range start", ID_RANGE_FIRST, CN_COMMAND, TRUE, "Range0"},
        {"range end", ID_RANGE_LAST, CN_COMMAND, TRUE, "Range3"},
        {"past the range", ID_RANGE_LAST + 1, CN_COMMAND, FALSE, ""},
        {"_EX declining", ID_EX, CN_COMMAND, FALSE, "Ex1"},
        {"no handler", ID_NOTHING, CN_COMMAND, FALSE, ""},
        {"control notification", IDC_EDIT, EN_CHANGE, TRUE, "EditChange"},
        {"other notification", IDC_EDIT, EN_UPDATE, FALSE, ""},
        {"control id as command", IDC_EDIT, CN_COMMAND, FALSE, ""},
    };
    for (const CmdCase& c : cases)
    {
        // A fresh target for each case keeps the cases independent.
        CTarget target;
        g_log.clear();
        EXPECT_EQ(c.bExpected, target.OnCmdMsg(c.nID, c.nCode, NULL, NULL)) << c.what;
        EXPECT_EQ(c.log, g_log) << c.what;
    }

    CTarget target;
    // The same id as in the table, now accepted: the return value follows the handler's own.
    target.m_bExHandles = TRUE;
    g_log.clear();
    EXPECT_TRUE(target.OnCmdMsg(ID_EX, CN_COMMAND, NULL, NULL));
    EXPECT_EQ("Ex1", g_log);
}

TEST(CommandTarget, NotificationEntriesGetHeaderAndResult)
{
    struct Case
    {
        UINT nID;
        UINT code;
        BOOL bExpected;
        LRESULT result;
        const char* log;
    };
    // IDC_LIST + 4 is matched by the range alone, which ends at IDC_LIST + 9, so + 10 finds
    // nothing. Where no handler writes a result it stays at 0.
    const Case cases[] = {
        {IDC_LIST, (UINT)NM_CLICK, TRUE, 7, "Notify1"},
        // the _EX entry comes first and declines: the first entry found decides
        {IDC_LIST, (UINT)NM_DBLCLK, FALSE, 0, "NotifyEx"},
        {IDC_LIST + 4, (UINT)NM_DBLCLK, TRUE, 8, "NotifyRange4"},
        {IDC_LIST + 10, (UINT)NM_DBLCLK, FALSE, 0, ""},
        {IDC_LIST, (UINT)NM_RCLICK, FALSE, 0, ""},
    };
    for (const Case& c : cases)
    {
        CTarget target;
        NMHDR hdr = Header(c.code, c.nID);
        LRESULT result = 0;
        // The result pointer comes first in AFX_NOTIFY, then the header.
        AFX_NOTIFY notify = {&result, &hdr};
        g_log.clear();
        // The high word WM_NOTIFY marks this as a notification with a header; the low word carries
        // the code.
        EXPECT_EQ(c.bExpected,
                  target.OnCmdMsg(c.nID, MAKELONG(c.code, WM_NOTIFY), &notify, NULL))
            << c.nID << " " << (int)c.code;
        EXPECT_EQ(c.result, result);
        EXPECT_EQ(c.log, g_log);
    }
}

TEST(CommandTarget, DerivedMapHidesBaseEntriesAndFallsThrough)
{
    CDerived target;
    g_log.clear();
    EXPECT_TRUE(target.OnCmdMsg(ID_OPEN, CN_COMMAND, NULL, NULL));
    // CDerived has no range entry, so the search goes on to CTarget's map.
    EXPECT_TRUE(target.OnCmdMsg(ID_RANGE_FIRST + 1, CN_COMMAND, NULL, NULL));
    // the derived _EX entry declines; the base's entry for the same id is
    // never consulted (the first entry found decides)
    EXPECT_FALSE(target.OnCmdMsg(ID_EX, CN_COMMAND, NULL, NULL));
    EXPECT_EQ("DerivedOpen Range1 DerivedEx", g_log);
}

TEST(CommandTarget, HandlerProbeFindsWithoutCalling)
{
    CDerived target;
    AFX_CMDHANDLERINFO info = {NULL, NULL};
    g_log.clear();
    // A non-null info turns the call into a probe: it fills in the target and the function but
    // runs nothing. The entry sits in the base map, yet pTarget is the object that was asked.
    EXPECT_TRUE(target.OnCmdMsg(ID_ONLYCMD, CN_COMMAND, NULL, &info));
    EXPECT_EQ(&target, info.pTarget);
    EXPECT_NE(nullptr, info.pmf);
    EXPECT_EQ("", g_log);

    // The first probe filled this in, so it is cleared to show that a failed one leaves it alone.
    info.pTarget = NULL;
    EXPECT_FALSE(target.OnCmdMsg(ID_NOTHING, CN_COMMAND, NULL, &info));
    EXPECT_EQ(nullptr, info.pTarget);
}

// ---------------------------------------------------------------------------
// Command UI on a real popup menu

UINT StateOf(HMENU hMenu, UINT nID)
{
    return ::GetMenuState(hMenu, nID, MF_BYCOMMAND);
}

TEST(CommandUI, MenuItemsTakeTheirHandlersState)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING, ID_OPEN, "&Open");
    menu.AppendMenu(MF_SEPARATOR);
    menu.AppendMenu(MF_STRING, ID_RANGE_FIRST + 1, "One");
    menu.AppendMenu(MF_STRING, ID_RANGE_FIRST + 2, "Two");
    menu.AppendMenu(MF_STRING, ID_ONLYCMD, "Only a command");
    menu.AppendMenu(MF_STRING | MF_GRAYED, ID_PASS, "Passed on");
    menu.AppendMenu(MF_STRING, ID_NOTHING, "No handler");
    CMenu sub;
    ASSERT_TRUE(sub.CreatePopupMenu());
    sub.AppendMenu(MF_STRING, ID_NOTHING + 1, "Inside");
    // Detach hands the submenu to the parent, which destroys it with itself; otherwise sub's
    // destructor would destroy it as well.
    menu.AppendMenu(MF_POPUP, (UINT_PTR)sub.Detach(), "Sub");

    CTarget target;
    target.m_bEnable = FALSE;
    target.m_nCheck = 1;
    // TRUE asks for items without any handler to be disabled.
    AfxUpdateMenuCmdUI(&menu, &target, TRUE);

    HMENU h = menu.m_hMenu;
    EXPECT_TRUE(StateOf(h, ID_OPEN) & MF_GRAYED);
    EXPECT_TRUE(StateOf(h, ID_OPEN) & MF_CHECKED);
    EXPECT_FALSE(StateOf(h, ID_RANGE_FIRST + 1) & MF_GRAYED);
    EXPECT_TRUE(StateOf(h, ID_RANGE_FIRST + 2) & MF_GRAYED);
    EXPECT_FALSE(StateOf(h, ID_ONLYCMD) & MF_GRAYED);     // has a command handler
    EXPECT_TRUE(StateOf(h, ID_PASS) & MF_GRAYED);         // routed on, no handler found
    EXPECT_TRUE(StateOf(h, ID_NOTHING) & MF_GRAYED);      // nothing handles it
    // A popup has no command id, so it is looked up by position; 7 is right after six items and
    // one separator.
    EXPECT_FALSE(::GetMenuState(h, 7, MF_BYPOSITION) & MF_GRAYED);   // popups stay

    // Without automatic disabling, items without handlers keep their state.
    menu.EnableMenuItem(ID_NOTHING, MF_ENABLED);
    // The item was enabled again just before, because the first pass had grayed it and a second
    // gray state would prove nothing.
    AfxUpdateMenuCmdUI(&menu, &target, FALSE);
    EXPECT_FALSE(StateOf(h, ID_NOTHING) & MF_GRAYED);

    target.m_bEnable = TRUE;
    target.m_nCheck = 0;
    // The same menu again with the opposite settings: an update must clear gray and check as well
    // as set them.
    AfxUpdateMenuCmdUI(&menu, &target, TRUE);
    EXPECT_FALSE(StateOf(h, ID_OPEN) & (MF_GRAYED | MF_CHECKED));
}

TEST(CommandUI, TextAndRadioOfMenuItems)
{
    CMenu menu;
    ASSERT_TRUE(menu.CreatePopupMenu());
    menu.AppendMenu(MF_STRING | MF_CHECKED | MF_GRAYED, ID_OPEN, "Old text");

    // Filled in by hand, as the menu update would do for the item at position 0, so that SetText
    // and SetRadio can be tried without a handler.
    CCmdUI state;
    state.m_pMenu = &menu;
    state.m_nIndex = 0;
    state.m_nIndexMax = 1;
    state.m_nID = ID_OPEN;
    state.SetText("New text");
    CString text;
    menu.GetMenuString(0, text, MF_BYPOSITION);
    EXPECT_STREQ("New text", text);
    // the state survives the new text
    EXPECT_TRUE(StateOf(menu.m_hMenu, ID_OPEN) & MF_CHECKED);
    EXPECT_TRUE(StateOf(menu.m_hMenu, ID_OPEN) & MF_GRAYED);

    state.SetRadio(TRUE);
    // read back with the 44-byte record older callers pass
    MENUITEMINFO mii;
    memset(&mii, 0, sizeof(mii));
    // cbSize tells the call which layout the record has, so it must be set before the call.
    mii.cbSize = AFX_MENUITEMINFO_SIZE_V1;
    mii.fMask = MIIM_TYPE | MIIM_STATE | MIIM_ID;
    char sz[64];
    mii.dwTypeData = sz;
    // On input cch is the room in sz, terminating zero included.
    mii.cch = sizeof(sz);
    ASSERT_TRUE(menu.GetMenuItemInfo(0, &mii, TRUE));
    EXPECT_EQ((UINT)ID_OPEN, mii.wID);
    // SetRadio(TRUE) shows in two places: the bullet is part of the item's type, the check part of
    // its state.
    EXPECT_TRUE(mii.fType & MFT_RADIOCHECK);
    EXPECT_TRUE(mii.fState & MFS_CHECKED);
    EXPECT_STREQ("New text", sz);

    state.SetRadio(FALSE);
    EXPECT_FALSE(StateOf(menu.m_hMenu, ID_OPEN) & MF_CHECKED);
}

// ---------------------------------------------------------------------------
// Command UI on toolbar buttons and on controls

HWND MakeToolBar(HWND hParent)
{
    HWND hBar = ::CreateWindowExA(0, TOOLBARCLASSNAMEA, "", WS_CHILD | WS_VISIBLE, 0, 0, 200, 30,
                                  hParent, (HMENU)AFX_IDW_TOOLBAR, NULL, NULL);
    ::SendMessageA(hBar, TB_BUTTONSTRUCTSIZE, sizeof(TBBUTTON), 0);
    // The bar was made with CreateWindowExA, so it has to learn the size of TBBUTTON through the
    // message above before it accepts buttons.
    TBBUTTON buttons[3];
    memset(buttons, 0, sizeof(buttons));
    const UINT ids[3] = {ID_OPEN, ID_ONLYCMD, ID_NOTHING};
    for (int i = 0; i < 3; i++)
    {
        // No picture, so the bar needs no image list.
        buttons[i].iBitmap = I_IMAGENONE;
        buttons[i].idCommand = (int)ids[i];
        // Starts enabled, so a disabled button later can only come from the update.
        buttons[i].fsState = TBSTATE_ENABLED;
        buttons[i].fsStyle = BTNS_BUTTON;
    }
    ::SendMessageA(hBar, TB_ADDBUTTONS, 3, (LPARAM)buttons);
    return hBar;
}

TEST(CommandUI, ToolbarButtonsAndControls)
{
    HWND hParent = ::CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 300, 200, NULL, NULL,
                                     NULL, NULL);
    ASSERT_NE(nullptr, hParent);
    HWND hBar = MakeToolBar(hParent);
    ASSERT_NE(nullptr, hBar);

    CTarget target;
    target.m_bEnable = FALSE;
    target.m_nCheck = 1;
    CCmdUI state;
    // Without a menu, CCmdUI works on this window, and m_nID picks the button in it.
    state.m_pOther = CWnd::FromHandle(hBar);
    for (UINT nID : {ID_OPEN, ID_ONLYCMD, ID_NOTHING})
    {
        state.m_nID = nID;
        // The three ids meet three cases: an update handler that disables and checks, a command
        // handler alone, which leaves the button enabled, and nothing at all, which disables it.
        state.DoUpdate(&target, TRUE);
    }
    LRESULT open = ::SendMessageA(hBar, TB_GETSTATE, ID_OPEN, 0);
    EXPECT_FALSE(open & TBSTATE_ENABLED);
    EXPECT_TRUE(open & TBSTATE_CHECKED);
    EXPECT_TRUE(::SendMessageA(hBar, TB_GETSTATE, ID_ONLYCMD, 0) & TBSTATE_ENABLED);
    EXPECT_FALSE(::SendMessageA(hBar, TB_GETSTATE, ID_NOTHING, 0) & TBSTATE_ENABLED);

    // A check box as the item: checked and disabled through the window.
    HWND hCheck = ::CreateWindowExA(0, "BUTTON", "check", WS_CHILD | BS_CHECKBOX, 0, 40, 80, 20,
                                    hParent, (HMENU)(UINT_PTR)ID_OPEN, NULL, NULL);
    // The same CCmdUI now points at a plain control. Here the window itself is the item, and it is
    // checked and disabled directly.
    state.m_pOther = CWnd::FromHandle(hCheck);
    state.m_nID = ID_OPEN;
    state.DoUpdate(&target, TRUE);
    // A BS_CHECKBOX does not change its own check mark, so the mark comes from the update.
    EXPECT_EQ(BST_CHECKED, ::SendMessageA(hCheck, BM_GETCHECK, 0, 0));
    EXPECT_FALSE(::IsWindowEnabled(hCheck));
    state.SetText("renamed");
    EXPECT_EQ("renamed", afxtest::TextOf(hCheck));

    ::DestroyWindow(hParent);
}

} // namespace
