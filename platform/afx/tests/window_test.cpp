// Windows under the null driver: creation through the hook, handle maps,
// subclassing, dispatch of each window-message entry kind, command routing
// from controls, menus and accelerators, reflection and owner drawing,
// pre-translation, dialog-control updates and messages to descendants.
#include "afxtest.h"

#include <afxpriv.h>
#include <commctrl.h>
#include <gtest/gtest.h>

namespace {

using afxtest::g_log;
using afxtest::Log;

const UINT WM_PROBE = WM_USER + 1;
const UINT WM_THROW = WM_USER + 2;
const UINT WM_DESCEND = WM_USER + 3;
// The system hands out this number at run time, so it cannot be a constant, and the message map
// refers to the variable instead.
UINT g_nRegistered = ::RegisterWindowMessageA("QuireTestRegistered");

enum
{
    ID_TEST_CMD = 0x8101,
    ID_TEST_DISABLED = 0x8102,
    IDC_BUTTON = 10,
    // Both ends of the range belong to it: IDs 20 to 29 share the one handler OnRange.
    IDC_RANGE_FIRST = 20,
    IDC_RANGE_LAST = 29,
    IDC_NOTIFIER = 40,
};

// Records what its handlers are given.
class CProbe : public CWnd
{
public:
    std::vector<UINT> m_first;   // the first messages the object saw
    BOOL m_bPostNcDestroy = FALSE;
    BOOL m_bPreSubclass = FALSE;
    // Makes OnCreate return -1, which refuses the window.
    BOOL m_bRefuseCreate = FALSE;
    // Read by the update handler of ID_TEST_DISABLED, so it decides whether that command may run.
    BOOL m_bEnableCmd = FALSE;
    // At 0 the window claims no key message, since 0 is WM_NULL.
    UINT m_nPreTranslate = 0;    // message this window claims in PreTranslateMessage
    std::string m_name;

    // Runs ahead of the message map, so it also sees messages that have no entry there. Three are
    // enough to tell what came first.
    LRESULT WindowProc(UINT message, WPARAM wParam, LPARAM lParam) override
    {
        if (m_first.size() < 3)
            m_first.push_back(message);
        return CWnd::WindowProc(message, wParam, lParam);
    }
    // The probes live on the stack, so this only records the call and must not delete the object.
    void PostNcDestroy() override { m_bPostNcDestroy = TRUE; }
    void PreSubclassWindow() override { m_bPreSubclass = TRUE; }
    // Key messages are logged whether or not they are claimed, which lets a test read the order of
    // the walk from g_log. The base class is not asked, so m_nPreTranslate alone decides the
    // result.
    BOOL PreTranslateMessage(MSG* pMsg) override
    {
        if (pMsg->message == WM_KEYDOWN || pMsg->message == WM_KEYUP)
            Log("pre:" + m_name);
        return pMsg->message == m_nPreTranslate;
    }

    afx_msg int OnCreate(LPCREATESTRUCT lpcs)
    {
        // The window name may be NULL, and a std::string must not be built from a null pointer.
        Log(std::string("Create:") + (lpcs->lpszName ? lpcs->lpszName : ""));
        // A result of -1 from WM_CREATE makes the system destroy the new window, and the creating
        // call then returns NULL.
        if (m_bRefuseCreate)
            return -1;
        return CWnd::OnCreate(lpcs);
    }
    afx_msg void OnSize(UINT nType, int cx, int cy)
    {
        Log("Size:" + std::to_string(nType) + "," + std::to_string(cx) + "," + std::to_string(cy));
    }
    afx_msg void OnMove(int x, int y) { Log("Move:" + std::to_string(x) + "," + std::to_string(y)); }
    afx_msg void OnLButtonDown(UINT nFlags, CPoint point)
    {
        Log("LDown:" + std::to_string(nFlags) + "," + std::to_string(point.x) + ","
            + std::to_string(point.y));
    }
    afx_msg void OnKeyDown(UINT nChar, UINT nRepCnt, UINT nFlags)
    {
        Log("Key:" + std::to_string(nChar) + "," + std::to_string(nRepCnt) + ","
            + std::to_string(nFlags));
    }
    afx_msg void OnTimer(UINT nIDEvent)
    {
        Log("Timer:" + std::to_string(nIDEvent));
        // A timer repeats until it is killed, so one tick is enough to stop it. For a WM_TIMER
        // sent by hand there is no such timer, and the call has no effect.
        KillTimer(nIDEvent);
    }
    afx_msg void OnSetFocus(CWnd* pOldWnd)
    {
        Log(std::string("SetFocus:") + (pOldWnd != NULL && pOldWnd->m_hWnd != NULL ? "wnd" : "none"));
    }
    afx_msg void OnCaptureChanged(CWnd* pWnd)
    {
        // Compares handles, so it holds for whichever object stands for the window. OnContextMenu
        // compares the pointers instead and so also checks that the handle was turned into this
        // very object.
        Log(std::string("CaptureChanged:") + (pWnd != NULL && pWnd->m_hWnd == m_hWnd ? "self" : "other"));
    }
    afx_msg void OnContextMenu(CWnd* pWnd, CPoint pos)
    {
        Log(std::string("Context:") + (pWnd == this ? "self" : "other") + ","
            + std::to_string(pos.x) + "," + std::to_string(pos.y));
    }
    afx_msg BOOL OnMouseWheel(UINT nFlags, short zDelta, CPoint pt)
    {
        Log("Wheel:" + std::to_string(nFlags) + "," + std::to_string(zDelta) + ","
            + std::to_string(pt.x));
        return TRUE;
    }
    afx_msg BOOL OnEraseBkgnd(CDC* pDC)
    {
        Log(std::string("Erase:") + (pDC != NULL && pDC->m_hDC != NULL ? "dc" : "none"));
        // TRUE tells the system that the background is done, so no further erasing is asked for.
        return TRUE;
    }
    afx_msg void OnPaint()
    {
        // The constructor calls BeginPaint and the destructor EndPaint, which validates the
        // window. Without this WM_PAINT would keep coming back.
        CPaintDC dc(this);
        Log("Paint");
    }
    // Logs nothing, so the dispatch table expects an empty log and checks the result alone.
    afx_msg UINT OnGetDlgCode() { return DLGC_WANTARROWS; }
    afx_msg void OnInitMenuPopup(CMenu* pMenu, UINT nIndex, BOOL bSysMenu)
    {
        // The item count shows that pMenu really stands for the popup whose handle was in wParam.
        Log("InitMenuPopup:" + std::to_string(pMenu->GetMenuItemCount()) + ","
            + std::to_string(nIndex) + "," + std::to_string(bSysMenu));
    }
    afx_msg void OnHScroll(UINT nSBCode, UINT nPos, CScrollBar* pScrollBar)
    {
        Log("HScroll:" + std::to_string(nSBCode) + "," + std::to_string(nPos) + ","
            + (pScrollBar != NULL ? "bar" : "none"));
        // The base class offers the scroll to the control itself, so a reflecting scroll bar logs
        // after this handler. Without this call it would hear nothing.
        CWnd::OnHScroll(nSBCode, nPos, pScrollBar);
    }
    afx_msg HBRUSH OnCtlColor(CDC* pDC, CWnd* pWnd, UINT nCtlColor)
    {
        Log("CtlColor:" + std::to_string(nCtlColor));
        // The base class lets the control answer through its reflected handler, and the brush it
        // returns becomes the result of the message.
        return CWnd::OnCtlColor(pDC, pWnd, nCtlColor);
    }
    afx_msg LRESULT OnProbe(WPARAM wParam, LPARAM lParam)
    {
        Log("Probe:" + std::to_string(wParam) + "," + std::to_string(lParam));
        // A nonzero value shows that the handler's result gets back to the sender.
        return 42;
    }
    afx_msg LRESULT OnRegistered(WPARAM wParam, LPARAM)
    {
        Log("Registered:" + std::to_string(wParam));
        return 43;
    }
    afx_msg LRESULT OnThrow(WPARAM, LPARAM)
    {
        // Does not return, so the function needs no return statement.
        AfxThrowUserException();
    }
    afx_msg LRESULT OnDescend(WPARAM, LPARAM)
    {
        Log("Descend:" + m_name);
        return 0;
    }
    afx_msg void OnCmd() { Log("Cmd"); }
    afx_msg void OnCmdDisabled() { Log("CmdDisabled"); }
    // Also consulted when the command itself arrives: while it leaves the command disabled,
    // OnCmdDisabled is not run.
    afx_msg void OnUpdateCmdDisabled(CCmdUI* pCmdUI) { pCmdUI->Enable(m_bEnableCmd); }
    afx_msg void OnButton() { Log("Button"); }
    afx_msg void OnRange(UINT nID) { Log("Range:" + std::to_string(nID)); }
    afx_msg void OnNotifyClick(NMHDR* pNMHDR, LRESULT* pResult)
    {
        Log("Notify:" + std::to_string(pNMHDR->idFrom));
        *pResult = 77;
    }

    DECLARE_MESSAGE_MAP()
};

// The kind of entry fixes how wParam and lParam are unpacked for the handler, so each signature
// above must match its macro. ID_TEST_DISABLED has two entries, one for running the command and
// one for updating its state.
BEGIN_MESSAGE_MAP(CProbe, CWnd)
    ON_WM_CREATE()
    ON_WM_SIZE()
    ON_WM_MOVE()
    ON_WM_LBUTTONDOWN()
    ON_WM_KEYDOWN()
    ON_WM_TIMER()
    ON_WM_SETFOCUS()
    ON_WM_CAPTURECHANGED()
    ON_WM_CONTEXTMENU()
    ON_WM_MOUSEWHEEL()
    ON_WM_ERASEBKGND()
    ON_WM_PAINT()
    ON_WM_GETDLGCODE()
    ON_WM_INITMENUPOPUP()
    ON_WM_HSCROLL()
    ON_WM_CTLCOLOR()
    ON_MESSAGE(WM_PROBE, OnProbe)
    ON_MESSAGE(WM_THROW, OnThrow)
    ON_MESSAGE(WM_DESCEND, OnDescend)
    ON_REGISTERED_MESSAGE(g_nRegistered, OnRegistered)
    ON_COMMAND(ID_TEST_CMD, OnCmd)
    ON_COMMAND(ID_TEST_DISABLED, OnCmdDisabled)
    ON_UPDATE_COMMAND_UI(ID_TEST_DISABLED, OnUpdateCmdDisabled)
    ON_BN_CLICKED(IDC_BUTTON, OnButton)
    ON_CONTROL_RANGE(BN_CLICKED, IDC_RANGE_FIRST, IDC_RANGE_LAST, OnRange)
    ON_NOTIFY(NM_CLICK, IDC_NOTIFIER, OnNotifyClick)
END_MESSAGE_MAP()

CRect Rect(int l, int t, int r, int b) { return CRect(l, t, r, b); }

// A top-level probe, shown so that painting and focus happen.
BOOL CreateTop(CProbe& wnd, const char* name = "top", BOOL bShow = TRUE)
{
    // Set before the window is made, because handlers already run during creation.
    wnd.m_name = name;
    return wnd.CreateEx(0, NULL, name, WS_OVERLAPPEDWINDOW | (bShow ? WS_VISIBLE : 0), 10, 10,
                        300, 200, NULL, NULL);
}

// WS_CHILD is not passed because CWnd::Create adds it.
BOOL CreateChild(CProbe& wnd, CWnd* pParent, UINT nID, const char* name)
{
    wnd.m_name = name;
    return wnd.Create(NULL, name, WS_VISIBLE, Rect(0, 0, 100, 50), pParent, nID);
}

// ---------------------------------------------------------------------------

TEST(Window, CreationHookGivesTheObjectTheFirstMessages)
{
    CProbe wnd;
    g_log.clear();
    ASSERT_TRUE(CreateTop(wnd, "hooked"));
    ASSERT_NE(nullptr, wnd.m_hWnd);
    // PreSubclassWindow runs as the object is attached, before CreateEx returns.
    EXPECT_TRUE(wnd.m_bPreSubclass);
    ASSERT_FALSE(wnd.m_first.empty());
    // the window system's very first messages reached the object
    EXPECT_TRUE(wnd.m_first[0] == WM_GETMINMAXINFO || wnd.m_first[0] == WM_NCCREATE);
    // OnCreate went through the message map, which needs the object to be attached while the
    // window is still being created.
    EXPECT_NE(std::string::npos, g_log.find("Create:hooked"));
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(wnd.m_hWnd));
    EXPECT_EQ(&wnd, CWnd::FromHandle(wnd.m_hWnd));
    // The framework's window procedure answers 1 to this query, so the reply shows that it is
    // installed.
    EXPECT_EQ(1, ::SendMessageA(wnd.m_hWnd, WM_QUERYAFXWNDPROC, 0, 0));

    // DestroyWindow clears m_hWnd, so the handle is kept for the checks that follow.
    HWND hWnd = wnd.m_hWnd;
    EXPECT_TRUE(wnd.DestroyWindow());
    EXPECT_FALSE(::IsWindow(hWnd));
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_TRUE(wnd.m_bPostNcDestroy);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hWnd));
}

TEST(Window, RefusedCreationCleansUp)
{
    CProbe wnd;
    wnd.m_bRefuseCreate = TRUE;
    g_log.clear();
    // OnCreate returns -1. The half-made window is destroyed, its last messages still reach the
    // object, and so PostNcDestroy runs and m_hWnd is NULL again.
    EXPECT_FALSE(CreateTop(wnd, "refused"));
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    EXPECT_TRUE(wnd.m_bPostNcDestroy);
    EXPECT_NE(std::string::npos, g_log.find("Create:refused"));
    // the hook is gone: a window made now is nobody's
    HWND hRaw = ::CreateWindowExA(0, "STATIC", "raw", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hRaw));
    ::DestroyWindow(hRaw);
}

TEST(Window, HandleMapsTemporaryAndPermanent)
{
    HWND hRaw = ::CreateWindowExA(0, "STATIC", "raw", WS_POPUP, 0, 0, 10, 10, NULL, NULL, NULL, NULL);
    ASSERT_NE(nullptr, hRaw);
    // Locking and then unlocking with TRUE frees leftover temporary objects, so the counts below
    // start from 0.
    AfxLockTempMaps();
    AfxUnlockTempMaps(TRUE);
    ASSERT_EQ(0u, AfxGetTempObjectCount());

    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hRaw));
    CWnd* pTemp = CWnd::FromHandle(hRaw);
    ASSERT_NE(nullptr, pTemp);
    EXPECT_EQ(hRaw, pTemp->m_hWnd);
    EXPECT_EQ(pTemp, CWnd::FromHandle(hRaw));   // the same temporary again
    EXPECT_EQ(1u, AfxGetTempObjectCount());
    EXPECT_EQ(nullptr, CWnd::FromHandle(NULL));

    // Freed at idle time without touching the window.
    AfxLockTempMaps();
    // Locks nest. With two taken, the first unlock only lowers the count, and the second one,
    // reaching zero, frees the temporaries.
    AfxLockTempMaps();
    EXPECT_FALSE(AfxUnlockTempMaps(TRUE));   // still locked: nothing freed
    EXPECT_EQ(1u, AfxGetTempObjectCount());
    EXPECT_TRUE(AfxUnlockTempMaps(TRUE));
    EXPECT_EQ(0u, AfxGetTempObjectCount());
    // A temporary object does not own its window, so freeing it leaves the window in place.
    EXPECT_TRUE(::IsWindow(hRaw));

    // Attached, the object is the permanent one and found again.
    CWnd wnd;
    ASSERT_TRUE(wnd.Attach(hRaw));
    EXPECT_EQ(&wnd, CWnd::FromHandlePermanent(hRaw));
    EXPECT_EQ(&wnd, CWnd::FromHandle(hRaw));
    CWnd other;
    EXPECT_FALSE(other.Attach(hRaw));      // one owner per handle
    // Detach takes the handle out of the permanent map and gives up ownership. Otherwise pOwner
    // could not attach it below, and the destructor of wnd would try to destroy the window.
    EXPECT_EQ(hRaw, wnd.Detach());
    EXPECT_EQ(nullptr, CWnd::FromHandlePermanent(hRaw));

    // An object that owns its window destroys it with itself.
    CWnd* pOwner = new CWnd;
    ASSERT_TRUE(pOwner->Attach(hRaw));
    delete pOwner;
    EXPECT_FALSE(::IsWindow(hRaw));
}

// An edit control taken over after creation.
class CEditProbe : public CWnd
{
public:
    BOOL m_bPreSubclass = FALSE;
    void PreSubclassWindow() override { m_bPreSubclass = TRUE; }
    // Default() needs no arguments because it passes on the message being handled with its
    // original parameters. Without it the log would be right, but the text of the control would
    // stay empty.
    afx_msg void OnChar(UINT nChar, UINT, UINT)
    {
        Log(std::string("Char:") + (char)nChar);
        Default();   // the edit control still gets it
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CEditProbe, CWnd)
    ON_WM_CHAR()
END_MESSAGE_MAP()

TEST(Window, SubclassingAWindowMadeElsewhere)
{
    // Both windows are made with plain system calls, so at first no framework object belongs to
    // either of them.
    HWND hParent = ::CreateWindowExA(0, "STATIC", "parent", WS_POPUP, 0, 0, 200, 100, NULL, NULL,
                                     NULL, NULL);
    HWND hEdit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, 0, 0, 100, 20, hParent,
                                   (HMENU)5, NULL, NULL);
    ASSERT_NE(nullptr, hEdit);
    // Kept to show later that unsubclassing puts back exactly this procedure.
    LONG_PTR pfnOriginal = ::GetWindowLongPtrA(hEdit, GWLP_WNDPROC);

    CEditProbe edit;
    // Looks up the child with ID 5, the value given in the menu argument when the edit control was
    // made, and routes its messages through the object.
    ASSERT_TRUE(edit.SubclassDlgItem(5, CWnd::FromHandle(hParent)));
    EXPECT_TRUE(edit.m_bPreSubclass);
    EXPECT_EQ(&edit, CWnd::FromHandlePermanent(hEdit));
    g_log.clear();
    ::SendMessageA(hEdit, WM_CHAR, 'q', 1);
    EXPECT_EQ("Char:q", g_log);
    EXPECT_EQ("q", afxtest::TextOf(hEdit));   // the control's own procedure ran

    // Hands back the handle and leaves the window alive. The next character is then typed into the
    // control without reaching OnChar.
    EXPECT_EQ(hEdit, edit.UnsubclassWindow());
    EXPECT_EQ(pfnOriginal, ::GetWindowLongPtrA(hEdit, GWLP_WNDPROC));
    g_log.clear();
    ::SendMessageA(hEdit, WM_CHAR, 'r', 1);
    EXPECT_EQ("", g_log);
    EXPECT_EQ("qr", afxtest::TextOf(hEdit));

    // The parent has no child with ID 99, so there is nothing to attach and the call fails.
    EXPECT_FALSE(edit.SubclassDlgItem(99, CWnd::FromHandle(hParent)));
    ::DestroyWindow(hParent);
}

// One message to send, with the exact log text and the result that SendMessage must give back.
struct WndMsgCase
{
    UINT message;
    WPARAM wParam;
    LPARAM lParam;
    const char* log;
    LRESULT result;
};

TEST(Window, EachWindowMessageEntryCracksItsParameters)
{
    CProbe wnd;
    // Kept hidden so that painting and focus do not add entries of their own to the log.
    ASSERT_TRUE(CreateTop(wnd, "dispatch", FALSE));
    CProbe other;
    ASSERT_TRUE(CreateTop(other, "other", FALSE));
    HWND hOther = other.m_hWnd;

    CMenu popup;
    popup.CreatePopupMenu();
    // Two items, which is the 2 in the expected "InitMenuPopup:2,3,0".
    popup.AppendMenu(MF_STRING, 1, "a");
    popup.AppendMenu(MF_STRING, 2, "b");

    // Coordinates are signed 16-bit halves of lParam: -3 travels as 0xFFFD and must come out as
    // -3, not 65533. For the key message the low half, 3, is the repeat count and the high half,
    // 0x3C, gives the flags, 60. The wheel takes its keys from the low half of wParam (MK_SHIFT is
    // 4) and its signed distance from the high half.
    const WndMsgCase cases[] = {
        {WM_SIZE, SIZE_RESTORED, MAKELPARAM(120, 80), "Size:0,120,80", 0},
        {WM_MOVE, 0, MAKELPARAM(-5, 7), "Move:-5,7", 0},
        {WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(12, -3), "LDown:1,12,-3", 0},
        {WM_KEYDOWN, VK_F2, MAKELPARAM(3, 0x3C), "Key:113,3,60", 0},
        {WM_SETFOCUS, (WPARAM)hOther, 0, "SetFocus:wnd", 0},
        {WM_SETFOCUS, 0, 0, "SetFocus:none", 0},
        {WM_CAPTURECHANGED, 0, (LPARAM)wnd.m_hWnd, "CaptureChanged:self", 0},
        {WM_CONTEXTMENU, (WPARAM)wnd.m_hWnd, MAKELPARAM(30, 40), "Context:self,30,40", 0},
        {WM_MOUSEWHEEL, MAKEWPARAM(MK_SHIFT, (WORD)-120), MAKELPARAM(5, 6), "Wheel:4,-120,5", TRUE},
        {WM_GETDLGCODE, 0, 0, "", DLGC_WANTARROWS},
        {WM_INITMENUPOPUP, (WPARAM)popup.m_hMenu, MAKELPARAM(3, 0), "InitMenuPopup:2,3,0", 0},
        {WM_PROBE, 7, 9, "Probe:7,9", 42},
        {g_nRegistered, 5, 0, "Registered:5", 43},
        {WM_TIMER, 11, 0, "Timer:11", 0},
    };
    for (const WndMsgCase& c : cases)
    {
        g_log.clear();
        // Sent rather than posted, so the handler has finished by the time the log is compared.
        LRESULT result = ::SendMessageA(wnd.m_hWnd, c.message, c.wParam, c.lParam);
        EXPECT_EQ(c.log, g_log) << std::hex << c.message;
        EXPECT_EQ(c.result, result) << std::hex << c.message;
    }

    // A framework exception ends the handling, not the program.
    g_log.clear();
    // OnThrow leaves by exception. It is caught before it can pass through the system's
    // SendMessage, and the message gets 0 as its result.
    EXPECT_EQ(0, ::SendMessageA(wnd.m_hWnd, WM_THROW, 0, 0));
    EXPECT_TRUE(::IsWindow(wnd.m_hWnd));
    // the current message is back to what it was outside any handler
    EXPECT_EQ(0u, CWnd::GetCurrentMessage()->message);
}

TEST(Window, RealEventsReachTheirHandlers)
{
    CProbe wnd;
    ASSERT_TRUE(CreateTop(wnd, "events"));

    g_log.clear();
    // Position and size both differ from the 10, 10, 300, 200 used by CreateTop, so a move and a
    // size message are both due.
    wnd.MoveWindow(20, 30, 250, 150);
    EXPECT_NE(std::string::npos, g_log.find("Move:"));
    EXPECT_NE(std::string::npos, g_log.find("Size:0,"));

    g_log.clear();
    wnd.Invalidate();
    // UpdateWindow sends WM_PAINT at once instead of leaving it to the queue. The erase message
    // comes from within BeginPaint, because Invalidate asks for erasing by default.
    wnd.UpdateWindow();
    EXPECT_NE(std::string::npos, g_log.find("Erase:dc"));
    EXPECT_NE(std::string::npos, g_log.find("Paint"));

    g_log.clear();
    wnd.SetCapture();
    EXPECT_EQ(&wnd, CWnd::GetCapture());
    // Losing the capture is what sends WM_CAPTURECHANGED; taking it, with no earlier holder, does
    // not.
    CWnd::ReleaseCapture();
    EXPECT_NE(std::string::npos, g_log.find("CaptureChanged:"));

    g_log.clear();
    ASSERT_NE(0u, wnd.SetTimer(3, 1, NULL));
    // Timer messages come only through the queue, so it has to be pumped. The loop ends at the
    // first tick, and the limit of 200 rounds makes a missing timer fail the test rather than hang
    // it.
    for (int i = 0; i < 200 && g_log.find("Timer:3") == std::string::npos; i++)
    {
        ::Sleep(1);
        afxtest::PumpPending();
    }
    EXPECT_NE(std::string::npos, g_log.find("Timer:3"));
}

class CThrowing : public CWnd
{
public:
    // The helper throws and does not return, so there is no result to give.
    afx_msg int OnCreate(LPCREATESTRUCT) { AfxThrowResourceException(); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CThrowing, CWnd)
    ON_WM_CREATE()
END_MESSAGE_MAP()

TEST(Window, ExceptionDuringCreationFailsIt)
{
    CThrowing wnd;
    // The exception is stopped inside the creation, which then fails like a refused one: FALSE is
    // returned and no handle is left behind.
    EXPECT_FALSE(wnd.CreateEx(0, NULL, "throws", WS_POPUP, 0, 0, 10, 10, NULL, NULL));
    EXPECT_EQ(nullptr, wnd.m_hWnd);
    CProbe after;   // creation still works afterwards
    ASSERT_TRUE(CreateTop(after, "after", FALSE));
}

// ---------------------------------------------------------------------------
// Command routing

TEST(Window, CommandsFromControlsMenusAndAccelerators)
{
    CProbe wnd;
    ASSERT_TRUE(CreateTop(wnd, "commands", FALSE));
    // For a child window the menu argument carries the control ID, hence the cast.
    HWND hButton = ::CreateWindowExA(0, "BUTTON", "b", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20,
                                     wnd.m_hWnd, (HMENU)IDC_BUTTON, NULL, NULL);
    // ID 20 + 3 = 23 lies inside the range, and OnRange logs that number.
    HWND hRanged = ::CreateWindowExA(0, "BUTTON", "r", WS_CHILD | WS_VISIBLE, 0, 0, 40, 20,
                                     wnd.m_hWnd, (HMENU)(IDC_RANGE_FIRST + 3), NULL, NULL);

    struct Case
    {
        WPARAM wParam;
        LPARAM lParam;
        const char* log;
    };
    // The low half of wParam is the ID and the high half the notification code. With a control
    // handle in lParam the code comes from the control; with 0 there, a high half of 0 means a
    // menu and 1 an accelerator. BN_SETFOCUS has no entry in the map, so its row expects an empty
    // log.
    const Case cases[] = {
        {MAKEWPARAM(IDC_BUTTON, BN_CLICKED), (LPARAM)hButton, "Button"},
        {MAKEWPARAM(IDC_RANGE_FIRST + 3, BN_CLICKED), (LPARAM)hRanged, "Range:23"},
        {MAKEWPARAM(IDC_BUTTON, BN_SETFOCUS), (LPARAM)hButton, ""},
        {MAKEWPARAM(ID_TEST_CMD, 0), 0, "Cmd"},                 // menu
        {MAKEWPARAM(ID_TEST_CMD, 1), 0, "Cmd"},                 // accelerator
        {MAKEWPARAM(ID_TEST_DISABLED, 0), 0, ""},           // disabled by its update handler
        {MAKEWPARAM(ID_TEST_DISABLED, 1), 0, ""},
    };
    for (const Case& c : cases)
    {
        g_log.clear();
        ::SendMessageA(wnd.m_hWnd, WM_COMMAND, c.wParam, c.lParam);
        EXPECT_EQ(c.log, g_log) << std::hex << c.wParam;
    }

    // Enabled by its update handler, the same command runs.
    wnd.m_bEnableCmd = TRUE;
    g_log.clear();
    ::SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(ID_TEST_DISABLED, 0), 0);
    EXPECT_EQ("CmdDisabled", g_log);

    // A real click of the button (the click also moves the focus).
    g_log.clear();
    ::SendMessageA(hButton, BM_CLICK, 0, 0);
    EXPECT_NE(std::string::npos, g_log.find("Button"));

    // WM_NOTIFY from a child, with the handler's result.
    HWND hNotifier = ::CreateWindowExA(0, "STATIC", "n", WS_CHILD, 0, 0, 10, 10, wnd.m_hWnd,
                                       (HMENU)IDC_NOTIFIER, NULL, NULL);
    // The fields are the sending window, its ID and the code. NM_CLICK is negative, so it is cast
    // to the unsigned type of the field.
    NMHDR hdr = {hNotifier, IDC_NOTIFIER, (UINT)NM_CLICK};
    g_log.clear();
    EXPECT_EQ(77, ::SendMessageA(wnd.m_hWnd, WM_NOTIFY, IDC_NOTIFIER, (LPARAM)&hdr));
    EXPECT_EQ("Notify:40", g_log);
    hdr.code = (UINT)NM_RCLICK;
    // No entry exists for NM_RCLICK, so the result stays 0 although the sender and the ID are the
    // same.
    EXPECT_EQ(0, ::SendMessageA(wnd.m_hWnd, WM_NOTIFY, IDC_NOTIFIER, (LPARAM)&hdr));
}

// Controls that handle their own notifications.
class CReflectButton : public CButton
{
public:
    // When set, the handler reports the click as not handled, and it goes on to the parent.
    BOOL m_bPass = FALSE;
    // The _EX form of the entry uses the return value: TRUE ends the routing at the control, FALSE
    // lets the parent have the notification.
    afx_msg BOOL OnClickedEx()
    {
        Log("Reflected");
        return !m_bPass;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectButton, CButton)
    ON_CONTROL_REFLECT_EX(BN_CLICKED, OnClickedEx)
END_MESSAGE_MAP()

class CReflectNotifier : public CWnd
{
public:
    // This entry has no _EX, so the notification ends here. A result of 5 instead of the parent's
    // 77 tells which handler answered.
    afx_msg void OnClick(NMHDR*, LRESULT* pResult)
    {
        Log("ReflectedNotify");
        *pResult = 5;
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectNotifier, CWnd)
    ON_NOTIFY_REFLECT(NM_CLICK, OnClick)
END_MESSAGE_MAP()

class CColorStatic : public CStatic
{
public:
    CBrush m_brush;
    // No control colour type has the value 99, so it shows when the handler has not run.
    UINT m_nCtlColor = 99;
    // The brush handle becomes the reply to the parent's message. It is NULL until the brush is
    // created, so the test creates the brush before sending.
    afx_msg HBRUSH CtlColor(CDC*, UINT nCtlColor)
    {
        m_nCtlColor = nCtlColor;
        return (HBRUSH)m_brush.GetSafeHandle();
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CColorStatic, CStatic)
    ON_WM_CTLCOLOR_REFLECT()
END_MESSAGE_MAP()

class CReflectScroll : public CScrollBar
{
public:
    // Gets no scroll bar pointer, because the object is itself the bar.
    afx_msg void HScroll(UINT nSBCode, UINT nPos)
    {
        Log("ReflectedScroll:" + std::to_string(nSBCode) + "," + std::to_string(nPos));
    }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CReflectScroll, CScrollBar)
    ON_WM_HSCROLL_REFLECT()
END_MESSAGE_MAP()

TEST(Window, ReflectedMessagesReachTheControlFirst)
{
    CProbe wnd;
    ASSERT_TRUE(CreateTop(wnd, "reflect", FALSE));

    CReflectButton button;
    ASSERT_TRUE(button.Create("b", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, Rect(0, 0, 40, 20), &wnd,
                              IDC_BUTTON));
    g_log.clear();
    ::SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED), (LPARAM)button.m_hWnd);
    EXPECT_EQ("Reflected", g_log);          // the parent never sees it
    button.m_bPass = TRUE;
    g_log.clear();
    ::SendMessageA(wnd.m_hWnd, WM_COMMAND, MAKEWPARAM(IDC_BUTTON, BN_CLICKED), (LPARAM)button.m_hWnd);
    EXPECT_EQ("Reflected Button", g_log);   // passed on

    CReflectNotifier notifier;
    ASSERT_TRUE(notifier.Create(NULL, "n", WS_CHILD, Rect(0, 0, 10, 10), &wnd, IDC_NOTIFIER));
    NMHDR hdr = {notifier.m_hWnd, IDC_NOTIFIER, (UINT)NM_CLICK};
    g_log.clear();
    // The parent has an entry for the same ID and code that would answer 77, so 5 proves that the
    // control was asked first.
    EXPECT_EQ(5, ::SendMessageA(wnd.m_hWnd, WM_NOTIFY, IDC_NOTIFIER, (LPARAM)&hdr));
    EXPECT_EQ("ReflectedNotify", g_log);

    // Colours: the control's reflected handler answers the parent's message.
    CColorStatic colored;
    ASSERT_TRUE(colored.Create("s", WS_CHILD | WS_VISIBLE, Rect(0, 30, 40, 50), &wnd, 50));
    ASSERT_TRUE(colored.m_brush.CreateSolidBrush(RGB(1, 2, 3)));
    // The message must carry a device context, and a memory one serves since nothing is drawn.
    CDC dc;
    ASSERT_TRUE(dc.CreateCompatibleDC(NULL));
    g_log.clear();
    LRESULT hbr = ::SendMessageA(wnd.m_hWnd, WM_CTLCOLORSTATIC, (WPARAM)dc.m_hDC, (LPARAM)colored.m_hWnd);
    EXPECT_EQ((LRESULT)colored.m_brush.GetSafeHandle(), hbr);
    // CTLCOLOR_STATIC is 6, the same number the parent logs below.
    EXPECT_EQ((UINT)CTLCOLOR_STATIC, colored.m_nCtlColor);
    EXPECT_EQ("CtlColor:6", g_log);         // the parent's handler ran first and offered it

    // Scrolling: a plain scroll bar is given to the parent's handler, a
    // reflecting one handles it itself.
    HWND hBar = ::CreateWindowExA(0, "SCROLLBAR", "", WS_CHILD | SBS_HORZ, 0, 60, 80, 15, wnd.m_hWnd,
                                  (HMENU)60, NULL, NULL);
    g_log.clear();
    ::SendMessageA(wnd.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_THUMBTRACK, 12), (LPARAM)hBar);
    // SB_THUMBTRACK is 5 and the position 12 comes from the high half of wParam. The plain window
    // has no object of its own, yet the handler is still given a scroll bar pointer for it.
    EXPECT_EQ("HScroll:5,12,bar", g_log);
    CReflectScroll bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | SBS_HORZ, Rect(0, 80, 80, 95), &wnd, 61));
    g_log.clear();
    ::SendMessageA(wnd.m_hWnd, WM_HSCROLL, MAKEWPARAM(SB_LINERIGHT, 0), (LPARAM)bar.m_hWnd);
    // Both handlers log: the parent's runs first and its call to the base class then reaches the
    // bar. SB_LINERIGHT is 1.
    EXPECT_EQ("HScroll:1,0,bar ReflectedScroll:1,0", g_log);
}

// Owner-drawn controls draw and measure themselves.
class COwnerButton : public CButton
{
public:
    int m_nDraws = 0;
    UINT m_nCtlType = 0;
    // The system sends the draw request to the parent window, which finds the object of the
    // control and calls this.
    void DrawItem(LPDRAWITEMSTRUCT lpDIS) override
    {
        m_nDraws++;
        m_nCtlType = lpDIS->CtlType;
        ::FillRect(lpDIS->hDC, &lpDIS->rcItem, (HBRUSH)::GetStockObject(BLACK_BRUSH));
    }
};

class COwnerCombo : public CComboBox
{
public:
    int m_nMeasures = 0;
    int m_nDraws = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override
    {
        m_nMeasures++;
        // An unusual height, so reading 23 back shows that it came from here and not from the
        // font.
        lpMIS->itemHeight = 23;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override { m_nDraws++; }
};

class COwnerList : public CListBox
{
public:
    int m_nMeasures = 0;
    void MeasureItem(LPMEASUREITEMSTRUCT lpMIS) override
    {
        m_nMeasures++;
        lpMIS->itemHeight = 17;
    }
    void DrawItem(LPDRAWITEMSTRUCT) override {}
    int CompareItem(LPCOMPAREITEMSTRUCT lpCIS) override
    {
        // Negative, zero or positive, as a sort needs. Plain subtraction is enough for the small
        // values used here.
        return (int)lpCIS->itemData1 - (int)lpCIS->itemData2;
    }
};

TEST(Window, OwnerDrawReachesTheControlsObject)
{
    CProbe wnd;
    // Shown, because a window that is not visible gets no paint requests.
    ASSERT_TRUE(CreateTop(wnd, "owner"));

    COwnerButton button;
    ASSERT_TRUE(button.Create("o", WS_CHILD | WS_VISIBLE | BS_OWNERDRAW, Rect(0, 0, 40, 20), &wnd, 70));
    button.Invalidate();
    // Parent and button are updated separately, since UpdateWindow acts on the one window it is
    // called for.
    wnd.UpdateWindow();
    button.UpdateWindow();
    // Not an exact count, because the system may ask for drawing more than once.
    EXPECT_GE(button.m_nDraws, 1);
    EXPECT_EQ((UINT)ODT_BUTTON, button.m_nCtlType);

    // Measured while it is being created: the creation hook has attached it.
    COwnerCombo combo;
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | CBS_DROPDOWNLIST | CBS_OWNERDRAWFIXED | CBS_HASSTRINGS,
                             Rect(0, 30, 100, 200), &wnd, 71));
    // The height is requested while Create is still running, so this holds only if the object was
    // attached before Create returned.
    EXPECT_GE(combo.m_nMeasures, 1);
    EXPECT_EQ(23, combo.GetItemHeight(0));
    combo.AddString("x");
    EXPECT_EQ(0, combo.SetCurSel(0));

    COwnerList list;
    // Without LBS_HASSTRINGS the list keeps the bare values handed to AddString instead of text,
    // and LBS_SORT makes it call CompareItem to place each one.
    ASSERT_TRUE(list.Create(WS_CHILD | WS_VISIBLE | LBS_OWNERDRAWFIXED | LBS_SORT, Rect(0, 60, 100, 160),
                            &wnd, 72));
    EXPECT_GE(list.m_nMeasures, 1);
    EXPECT_EQ(17, list.GetItemHeight(0));
    // sorting without strings asks the object to compare
    list.AddString((LPCTSTR)(UINT_PTR)30);
    list.AddString((LPCTSTR)(UINT_PTR)10);
    list.AddString((LPCTSTR)(UINT_PTR)20);
    // Stops the test here if an item is missing, since the lines below read indexes 0 to 2.
    ASSERT_EQ(3, list.GetCount());
    EXPECT_EQ(10u, list.GetItemData(0));
    EXPECT_EQ(20u, list.GetItemData(1));
    EXPECT_EQ(30u, list.GetItemData(2));
}

// A window whose horizontal bar is a separate scroll-bar control.
class CBarOwner : public CWnd
{
public:
    CScrollBar* m_pHorz = NULL;
    // For SB_HORZ the scroll functions of CWnd use the control returned here. NULL, which the
    // vertical bar always gets, means the window's own bar.
    CScrollBar* GetScrollBarCtrl(int nBar) const override { return nBar == SB_HORZ ? m_pHorz : NULL; }
};

TEST(Window, ScrollingOwnBarsAndControls)
{
    CBarOwner wnd;
    ASSERT_TRUE(wnd.CreateEx(0, NULL, "scroll", WS_OVERLAPPEDWINDOW | WS_HSCROLL | WS_VSCROLL, 0, 0,
                             200, 150, NULL, NULL));
    wnd.SetScrollRange(SB_VERT, 0, 100, FALSE);
    SCROLLINFO info;
    memset(&info, 0, sizeof(info));
    info.fMask = SIF_PAGE;
    info.nPage = 10;
    wnd.SetScrollInfo(SB_VERT, &info, FALSE);
    // The last position at which a full page still fits: 100 - (10 - 1) = 91.
    EXPECT_EQ(91, wnd.GetScrollLimit(SB_VERT));
    wnd.SetScrollPos(SB_VERT, 95, FALSE);
    EXPECT_EQ(91, wnd.GetScrollPos(SB_VERT));   // clamped to the page

    CScrollBar bar;
    ASSERT_TRUE(bar.Create(WS_CHILD | SBS_HORZ, Rect(0, 0, 100, 15), &wnd, 5));
    // From here on the horizontal calls go to the control. Until now GetScrollBarCtrl returned
    // NULL for both directions.
    wnd.m_pHorz = &bar;
    wnd.SetScrollRange(SB_HORZ, 0, 50, FALSE);
    wnd.SetScrollPos(SB_HORZ, 20, FALSE);
    EXPECT_EQ(20, bar.GetScrollPos());            // the control holds the state
    EXPECT_EQ(20, wnd.GetScrollPos(SB_HORZ));
    // The window also has a horizontal bar of its own from WS_HSCROLL, and it must be left
    // untouched at 0.
    EXPECT_EQ(0, ::GetScrollPos(wnd.m_hWnd, SB_HORZ));
    int nMin = -1, nMax = -1;
    bar.GetScrollRange(&nMin, &nMax);
    EXPECT_EQ(50, nMax);
}

// ---------------------------------------------------------------------------
// Pre-translation, dialog controls, descendants

TEST(Window, PreTranslateWalksFromTheTargetUpToTheStop)
{
    // Each window is the parent of the next. Locals are destroyed in reverse order, so children go
    // before their parents.
    CProbe frame, child, grandchild;
    ASSERT_TRUE(CreateTop(frame, "frame", FALSE));
    ASSERT_TRUE(CreateChild(child, &frame, 1, "child"));
    ASSERT_TRUE(CreateChild(grandchild, &child, 2, "grandchild"));

    // Never posted: the structure is only walked up the chain, starting at the window it names,
    // the grandchild.
    MSG msg = {grandchild.m_hWnd, WM_KEYDOWN, VK_F5, 0, 0, {0, 0}};
    frame.m_nPreTranslate = WM_KEYDOWN;
    g_log.clear();
    // Only the frame claims the key, so the two windows below it are asked first and decline.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(frame.m_hWnd, &msg));
    EXPECT_EQ("pre:grandchild pre:child pre:frame", g_log);

    // Nobody claims it.
    msg.message = WM_KEYUP;
    g_log.clear();
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(frame.m_hWnd, &msg));
    EXPECT_EQ("pre:grandchild pre:child pre:frame", g_log);

    // The walk stops at the given window.
    msg.message = WM_KEYDOWN;
    g_log.clear();
    // The stop window is itself still asked. The frame would claim this key, but it lies beyond
    // the stop, so the result is FALSE.
    EXPECT_FALSE(CWnd::WalkPreTranslateTree(child.m_hWnd, &msg));
    EXPECT_EQ("pre:grandchild pre:child", g_log);

    // A first claim ends it.
    child.m_nPreTranslate = WM_KEYDOWN;
    g_log.clear();
    // The frame still claims this key as well, but is not reached once the child has answered
    // TRUE.
    EXPECT_TRUE(CWnd::WalkPreTranslateTree(frame.m_hWnd, &msg));
    EXPECT_EQ("pre:grandchild pre:child", g_log);
}

// A button that updates itself.
class CSelfUpdatingButton : public CButton
{
public:
    afx_msg void OnUpdateSelf(CCmdUI* pCmdUI) { pCmdUI->SetText("updated itself"); }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CSelfUpdatingButton, CButton)
    ON_UPDATE_COMMAND_UI_REFLECT(OnUpdateSelf)
END_MESSAGE_MAP()

class CUpdater : public CCmdTarget
{
public:
    afx_msg void OnUpdateDisable(CCmdUI* pCmdUI) { pCmdUI->Enable(FALSE); }
    afx_msg void OnUpdateCheck(CCmdUI* pCmdUI) { pCmdUI->SetCheck(1); }
    // Left empty on purpose of the check: the mere presence of a command handler for 103 keeps its
    // button enabled, and it is not called.
    afx_msg void OnCommandOnly() {}
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CUpdater, CCmdTarget)
    ON_UPDATE_COMMAND_UI(101, OnUpdateDisable)
    ON_UPDATE_COMMAND_UI(104, OnUpdateCheck)
    ON_COMMAND(103, OnCommandOnly)
END_MESSAGE_MAP()

TEST(Window, UpdateDialogControlsRunsTheTargetsHandlers)
{
    CProbe wnd;
    ASSERT_TRUE(CreateTop(wnd, "controls", FALSE));
    struct Control
    {
        UINT nID;
        DWORD dwStyle;
        BOOL bEnabledAfter;
        int nCheckAfter;
    };
    // The outcome expected after an update that disables buttons without a handler. Each row gives
    // the ID, the button style, and whether the button is then enabled and checked.
    const Control controls[] = {
        {101, BS_PUSHBUTTON, FALSE, 0},     // update handler disables it
        {102, BS_PUSHBUTTON, FALSE, 0},     // no handler at all
        {103, BS_PUSHBUTTON, TRUE, 0},      // a command handler
        {104, BS_CHECKBOX, TRUE, 1},        // update handler checks it
        {105, BS_AUTOCHECKBOX, TRUE, 0},    // check boxes manage themselves
        {106, BS_GROUPBOX, TRUE, 0},
    };
    HWND hWnds[6];
    for (int i = 0; i < 6; i++)
        hWnds[i] = ::CreateWindowExA(0, "BUTTON", "c", WS_CHILD | controls[i].dwStyle, 0, 0, 40, 20,
                                     wnd.m_hWnd, (HMENU)(UINT_PTR)controls[i].nID, NULL, NULL);
    HWND hEdit = ::CreateWindowExA(0, "EDIT", "", WS_CHILD, 0, 0, 40, 20, wnd.m_hWnd, (HMENU)107,
                                   NULL, NULL);
    CSelfUpdatingButton self;   // its own handler comes before the target's (101 disables)
    // Shares ID 101 with the first plain button. That one ends up disabled while this one stays
    // enabled, so the difference lies in the object and not in the ID.
    ASSERT_TRUE(self.Create("self", WS_CHILD | BS_PUSHBUTTON, Rect(0, 0, 40, 20), &wnd, 101));

    CUpdater target;
    // TRUE asks for push buttons without any handler to be disabled, which is what happens to 102.
    wnd.UpdateDialogControls(&target, TRUE);
    EXPECT_EQ("updated itself", afxtest::TextOf(self.m_hWnd));
    EXPECT_TRUE(self.IsWindowEnabled());
    for (int i = 0; i < 6; i++)
    {
        EXPECT_EQ(controls[i].bEnabledAfter, ::IsWindowEnabled(hWnds[i])) << controls[i].nID;
        EXPECT_EQ(controls[i].nCheckAfter, (int)::SendMessageA(hWnds[i], BM_GETCHECK, 0, 0))
            << controls[i].nID;
    }
    EXPECT_TRUE(::IsWindowEnabled(hEdit));   // only buttons lose their state

    ::EnableWindow(hWnds[1], TRUE);
    // With FALSE a missing handler changes nothing, so button 102, enabled again by hand just
    // before, keeps its state.
    wnd.UpdateDialogControls(&target, FALSE);
    EXPECT_TRUE(::IsWindowEnabled(hWnds[1]));
}

TEST(Window, MessagesToDescendants)
{
    CProbe top, child, grandchild;
    ASSERT_TRUE(CreateTop(top, "top", FALSE));
    ASSERT_TRUE(CreateChild(child, &top, 1, "child"));
    ASSERT_TRUE(CreateChild(grandchild, &child, 2, "grandchild"));
    // A window of no framework object sits among them.
    HWND hRaw = ::CreateWindowExA(0, "STATIC", "", WS_CHILD, 0, 0, 5, 5, top.m_hWnd, (HMENU)3, NULL,
                                  NULL);
    ASSERT_NE(nullptr, hRaw);

    g_log.clear();
    // The third argument asks for all levels and the fourth does not limit the call to framework
    // objects. The sender is not among its own descendants, so "Descend:top" must be missing.
    top.SendMessageToDescendants(WM_DESCEND, 0, 0, TRUE, FALSE);
    EXPECT_NE(std::string::npos, g_log.find("Descend:child"));
    EXPECT_NE(std::string::npos, g_log.find("Descend:grandchild"));
    EXPECT_EQ(std::string::npos, g_log.find("Descend:top"));

    g_log.clear();
    // Without the deep flag only direct children get the message. The limit to permanent objects
    // also leaves out the plain window, so exactly one entry is logged.
    top.SendMessageToDescendants(WM_DESCEND, 0, 0, FALSE, TRUE);
    EXPECT_EQ("Descend:child", g_log);

    // Relatives
    EXPECT_EQ(&child, grandchild.GetParent());
    // With no owner set, the parent counts as the owner. Setting one explicitly changes GetOwner.
    EXPECT_EQ(&child, grandchild.GetOwner());
    grandchild.SetOwner(&top);
    EXPECT_EQ(&top, grandchild.GetOwner());
    EXPECT_EQ(&top, grandchild.GetTopLevelParent());
    // ID 2 belongs to a child of a child, so the search has to go below the first level.
    EXPECT_EQ(&grandchild, top.GetDescendantWindow(2));
    EXPECT_EQ(nullptr, top.GetDescendantWindow(3, TRUE));   // not a framework object
    // Without the restriction to permanent objects the plain window is found, and a temporary
    // object wrapping its handle is returned.
    EXPECT_EQ(hRaw, top.GetDescendantWindow(3)->m_hWnd);
    EXPECT_EQ(nullptr, grandchild.GetParentFrame());         // no frames here
}

} // namespace
