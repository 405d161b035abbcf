// Windows of the component layer: objects bound to their windows, message
// maps (handlers, ranges, commands, notifications, chains, alternate maps),
// superclasses of system classes, subclassing, reflection of child
// notifications, and the classes' life with the module.
#include <atlbase.h>

// Holds the instance handle that window classes are registered under and the list of those
// classes. CWindowImpl::Create registers a class on first use and Term unregisters it, so windows
// live between the fixture's Init and Term.
CComModule _Module;

#include <atlwin.h>

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace {

// Both ends belong to the range, which spans ten messages. Handlers outside it use WM_APP + 1 to
// WM_APP + 3.
const UINT WM_TEST_FIRST = WM_APP + 10;
const UINT WM_TEST_LAST = WM_APP + 19;

// Starting and ending the module around each test means that no window class carries over. Tests
// must destroy their windows before TearDown, because a class still in use cannot be unregistered.
class WindowTest : public ::testing::Test
{
protected:
    void SetUp() override { _Module.Init(NULL, GetModuleHandle(NULL)); }
    void TearDown() override { _Module.Term(); }
};

// Handlers of the base map, reached through CHAIN_MSG_MAP.
class CBaseHandlers
{
public:
    int timesBase = 0;
    // This class has no window of its own; the chaining class passes messages to the function this
    // map generates.
    BEGIN_MSG_MAP(CBaseHandlers)
        MESSAGE_HANDLER(WM_APP + 1, OnBase)
    END_MSG_MAP()
    LRESULT OnBase(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++timesBase;
        return 100;
    }
    virtual ~CBaseHandlers() {}
};

// Records in seen which handler ran and with what, so tests can check the routing. The frame
// traits supply an overlapped style, which lets it be created without a parent.
class CPlain : public CWindowImpl<CPlain, CWindow, CFrameWinTraits>, public CBaseHandlers
{
public:
    DECLARE_WND_CLASS("QuireTestPlain")

    std::vector<std::string> seen;
    HWND finalWindow = NULL;
    int finals = 0;

    // Entries are tried from the top until one handles the message. WM_APP + 1 is answered by the
    // chained base with 100; WM_APP + 2, unknown there, carries on to the entry after the chain.
    // Map 1 is separate and used only when asked for by number.
    BEGIN_MSG_MAP(CPlain)
        MESSAGE_HANDLER(WM_SETTEXT, OnSetText)
        MESSAGE_RANGE_HANDLER(WM_TEST_FIRST, WM_TEST_LAST, OnRange)
        COMMAND_HANDLER(7, BN_CLICKED, OnSevenClicked)
        COMMAND_ID_HANDLER(8, OnEight)
        COMMAND_CODE_HANDLER(EN_CHANGE, OnAnyChange)
        COMMAND_RANGE_HANDLER(20, 29, OnTwenties)
        NOTIFY_HANDLER(5, NM_CLICK, OnFiveClick)
        NOTIFY_CODE_HANDLER(NM_DBLCLK, OnDoubleClick)
        CHAIN_MSG_MAP(CBaseHandlers)
        MESSAGE_HANDLER(WM_APP + 2, OnAfterChain)
    ALT_MSG_MAP(1)
        MESSAGE_HANDLER(WM_APP + 1, OnAlternate)
    END_MSG_MAP()

    // Seen, then passed on: the default procedure still sets the text.
    LRESULT OnSetText(UINT, WPARAM, LPARAM lParam, BOOL& bHandled)
    {
        seen.push_back(std::string("text:") + (const char*)lParam);
        // The flag arrives as TRUE. Clearing it resumes the search and, with no other taker, leads
        // to the default procedure, whose result replaces the 0 below.
        bHandled = FALSE;
        return 0;
    }
    LRESULT OnRange(UINT uMsg, WPARAM wParam, LPARAM, BOOL&)
    {
        seen.push_back("range:" + std::to_string(uMsg - WM_TEST_FIRST));
        EXPECT_EQ(uMsg, GetCurrentMessage()->message);
        EXPECT_EQ(wParam, GetCurrentMessage()->wParam);
        // Twice the offset into the range, so the last message gives 9 * 2 = 18.
        return (LRESULT)(uMsg - WM_TEST_FIRST) * 2;
    }
    LRESULT OnSevenClicked(WORD, WORD, HWND, BOOL&)
    {
        seen.push_back("7 clicked");
        return 0;
    }
    LRESULT OnEight(WORD code, WORD, HWND, BOOL&)
    {
        seen.push_back("8:" + std::to_string(code));
        return 0;
    }
    LRESULT OnAnyChange(WORD, WORD id, HWND, BOOL&)
    {
        seen.push_back("change:" + std::to_string(id));
        return 0;
    }
    LRESULT OnTwenties(WORD, WORD id, HWND, BOOL&)
    {
        seen.push_back("twenties:" + std::to_string(id));
        return 0;
    }
    LRESULT OnFiveClick(int id, LPNMHDR, BOOL&)
    {
        seen.push_back("5 click:" + std::to_string(id));
        return 55;
    }
    LRESULT OnDoubleClick(int, LPNMHDR pnmh, BOOL&)
    {
        seen.push_back("dblclk:" + std::to_string(pnmh->idFrom));
        return 66;
    }
    LRESULT OnAfterChain(UINT, WPARAM, LPARAM, BOOL&) { return 200; }
    LRESULT OnAlternate(UINT, WPARAM, LPARAM, BOOL&) { return 300; }

    // Runs once the window is gone. m_hWnd is already cleared by then, so the handle comes in as
    // the parameter.
    void OnFinalMessage(HWND hWnd) override
    {
        finalWindow = hWnd;
        ++finals;
        EXPECT_EQ(NULL, m_hWnd);
    }
};

TEST_F(WindowTest, MessagesReachTheirObjectsHandlers)
{
    CPlain a, b;
    RECT rc = {0, 0, 200, 100};
    ASSERT_NE((HWND)NULL, a.Create(NULL, rc, "a"));
    ASSERT_NE((HWND)NULL, b.Create(NULL, rc, "b"));
    EXPECT_NE(a.m_hWnd, b.m_hWnd);

    // Each window its own object.
    ::SendMessage(a, WM_TEST_FIRST + 3, 0, 0);
    ::SendMessage(b, WM_TEST_FIRST + 5, 0, 0);
    // Exactly one entry: creating the window with a title did not go through OnSetText, and the
    // message sent to b did not arrive here.
    ASSERT_EQ(1u, a.seen.size());
    EXPECT_EQ("range:3", a.seen[0]);
    EXPECT_EQ("range:5", b.seen.back());

    // Handlers' results; a handler that passes lets the default work.
    EXPECT_EQ(18, ::SendMessage(a, WM_TEST_LAST, 0, 0));
    EXPECT_TRUE(a.SetWindowText("renamed"));
    char text[32] = "";
    a.GetWindowText(text, sizeof text);
    EXPECT_STREQ("renamed", text);
    EXPECT_EQ("text:renamed", a.seen.back());
    EXPECT_EQ(0, ::SendMessage(a, WM_TEST_LAST + 1, 0, 0));  // nobody's: the default

    // Chained and alternate maps.
    EXPECT_EQ(100, ::SendMessage(a, WM_APP + 1, 0, 0));
    EXPECT_EQ(1, a.timesBase);
    EXPECT_EQ(200, ::SendMessage(a, WM_APP + 2, 0, 0));
    LRESULT result = 0;
    // The final argument selects alternate map 1, where the same message gives 300 instead of 100.
    EXPECT_TRUE(a.ProcessWindowMessage(a, WM_APP + 1, 0, 0, result, 1));
    EXPECT_EQ(300, result);
    // An alternate map does not fall back to the main one, so WM_APP + 2 goes unhandled here.
    EXPECT_FALSE(a.ProcessWindowMessage(a, WM_APP + 2, 0, 0, result, 1));

    // The object does not destroy its window when it goes out of scope, so the test must do it.
    a.DestroyWindow();
    b.DestroyWindow();
}

TEST_F(WindowTest, CommandsAndNotificationsByIdentifierAndCode)
{
    CPlain w;
    RECT rc = {0, 0, 100, 100};
    ASSERT_NE((HWND)NULL, w.Create(NULL, rc, NULL));
    w.seen.clear();
    struct Case
    {
        WORD id, code;
        const char* expected;
    };
    // BN_CLICKED is 0, hence "8:0". Identifier 25 matches whatever its code, while 30 lies just
    // past the range's end at 29.
    const Case commands[] = {
        {7, BN_CLICKED, "7 clicked"},
        {8, BN_CLICKED, "8:0"},
        {8, 5, "8:5"},
        {3, EN_CHANGE, "change:3"},
        {25, 99, "twenties:25"},
        {7, 99, NULL},  // 7 with another code: nobody's
        {30, 99, NULL},
    };
    for (const Case& c : commands) {
        w.seen.clear();
        ::SendMessage(w, WM_COMMAND, MAKEWPARAM(c.id, c.code), 0);
        // Otherwise the whole list is compared, so a command that reached two handlers would fail
        // as well.
        if (c.expected == NULL)
            EXPECT_TRUE(w.seen.empty()) << c.id;
        else
            EXPECT_EQ(std::vector<std::string>{c.expected}, w.seen) << c.id;
    }
    NMHDR hdr = {NULL, 5, NM_CLICK};
    EXPECT_EQ(55, ::SendMessage(w, WM_NOTIFY, 5, (LPARAM)&hdr));
    // Notifications are matched on the identifier and code in this structure, so changing them
    // redirects the next one.
    hdr.idFrom = 9;
    hdr.code = NM_DBLCLK;
    EXPECT_EQ(66, ::SendMessage(w, WM_NOTIFY, 9, (LPARAM)&hdr));
    EXPECT_EQ("dblclk:9", w.seen.back());
    w.DestroyWindow();
}

TEST_F(WindowTest, TheObjectHearsTheLastMessageWithoutItsWindow)
{
    CPlain w;
    RECT rc = {0, 0, 100, 100};
    // Kept aside, because destroying the window clears the object's own copy.
    HWND h = w.Create(NULL, rc, NULL);
    ASSERT_NE((HWND)NULL, h);
    EXPECT_TRUE(w.DestroyWindow());
    EXPECT_EQ(1, w.finals);
    EXPECT_EQ(h, w.finalWindow);
    EXPECT_EQ(NULL, w.m_hWnd);
    EXPECT_FALSE(::IsWindow(h));
    // The object can have a window again.
    EXPECT_NE((HWND)NULL, w.Create(NULL, rc, NULL));
    w.DestroyWindow();
    // One final message for each window the object has had.
    EXPECT_EQ(2, w.finals);
}

// A superclass of the system's EDIT: digits are swallowed, everything
// else reaches EDIT's own procedure.
class CLettersOnly : public CWindowImpl<CLettersOnly>
{
public:
    // Registers a new class from EDIT's attributes and keeps EDIT's procedure as the place for
    // unhandled messages to go.
    DECLARE_WND_SUPERCLASS("QuireTestLettersOnly", "EDIT")
    int swallowed = 0;
    BEGIN_MSG_MAP(CLettersOnly)
        MESSAGE_HANDLER(WM_CHAR, OnChar)
    END_MSG_MAP()
    LRESULT OnChar(UINT, WPARAM wParam, LPARAM, BOOL& bHandled)
    {
        // A digit leaves bHandled TRUE, so EDIT never sees it: "a1b2c3" leaves "abc" and counts 3.
        if (wParam >= '0' && wParam <= '9')
            ++swallowed;
        else
            bHandled = FALSE;
        return 0;
    }
};

TEST_F(WindowTest, ASuperclassChainsToTheBaseClassProcedure)
{
    CPlain parent;
    RECT rc = {0, 0, 300, 200};
    ASSERT_NE((HWND)NULL, parent.Create(NULL, rc, NULL));
    CLettersOnly edit;
    RECT rcEdit = {10, 10, 200, 40};
    // The last argument, 1000, becomes the child's control identifier.
    ASSERT_NE((HWND)NULL, edit.Create(parent, rcEdit, NULL, WS_CHILD | WS_VISIBLE | ES_AUTOHSCROLL, 0, 1000));
    for (const char* c = "a1b2c3"; *c; ++c)
        ::SendMessage(edit, WM_CHAR, (WPARAM)*c, 1);
    char text[32] = "";
    edit.GetWindowText(text, sizeof text);
    EXPECT_STREQ("abc", text);
    EXPECT_EQ(3, edit.swallowed);
    // EDIT's own messages work unchanged.
    EXPECT_EQ(3, ::SendMessage(edit, WM_GETTEXTLENGTH, 0, 0));
    ::SendMessage(edit, EM_SETSEL, 0, -1);
    DWORD start = 0, end = 0;
    ::SendMessage(edit, EM_GETSEL, (WPARAM)&start, (LPARAM)&end);
    EXPECT_EQ(3u, end);
    EXPECT_EQ(1000, edit.GetDlgCtrlID());

    // The class is ours, with EDIT's attributes.
    WNDCLASSEXA ours, base;
    // GetClassInfoExA needs the size filled in before the call.
    ours.cbSize = base.cbSize = sizeof ours;
    ASSERT_TRUE(GetClassInfoExA(GetModuleHandle(NULL), "QuireTestLettersOnly", &ours));
    ASSERT_TRUE(GetClassInfoExA(NULL, "EDIT", &base));
    EXPECT_EQ(base.cbWndExtra, ours.cbWndExtra);
    EXPECT_EQ(base.hCursor, ours.hCursor);
    EXPECT_NE(base.lpfnWndProc, ours.lpfnWndProc);
    // EDIT's procedure is not lost but saved in the object, which is how unhandled messages still
    // get to it.
    EXPECT_EQ(base.lpfnWndProc, edit.m_pfnSuperWindowProc);
    char cls[64] = "";
    GetClassNameA(edit, cls, sizeof cls);
    EXPECT_STREQ("QuireTestLettersOnly", cls);
    parent.DestroyWindow();
    EXPECT_EQ(NULL, edit.m_hWnd);  // destroyed with its parent
}

// The module's classes go when the module terminates.
TEST_F(WindowTest, ClassesLiveAsLongAsTheModule)
{
    {
        CPlain w;
        RECT rc = {0, 0, 100, 100};
        ASSERT_NE((HWND)NULL, w.Create(NULL, rc, NULL));
        // The window has to go before Term, as Windows does not unregister a class that still has
        // windows.
        w.DestroyWindow();
    }
    WNDCLASSEXA wc;
    wc.cbSize = sizeof wc;
    EXPECT_TRUE(GetClassInfoExA(GetModuleHandle(NULL), "QuireTestPlain", &wc));
    _Module.Term();
    EXPECT_FALSE(GetClassInfoExA(GetModuleHandle(NULL), "QuireTestPlain", &wc));
    // Needed for the next Create, and so that the Term in TearDown has an Init to match.
    _Module.Init(NULL, GetModuleHandle(NULL));
    CPlain again;
    RECT rc = {0, 0, 100, 100};
    EXPECT_NE((HWND)NULL, again.Create(NULL, rc, NULL));  // registered anew
    again.DestroyWindow();
}

// An existing window of another class, taken over and given back.
class CCounting : public CWindowImpl<CCounting>
{
public:
    // Counts WM_APP + 3 messages, not painting.
    int painted = 0;
    BEGIN_MSG_MAP(CCounting)
        MESSAGE_HANDLER(WM_APP + 3, OnCount)
    END_MSG_MAP()
    LRESULT OnCount(UINT, WPARAM, LPARAM, BOOL&)
    {
        ++painted;
        return 7;
    }
};

// Answers WM_APP + 3 with 99 and passes everything else to the procedure stored in the window's
// "next" property, which must be there for as long as this one is installed.
LRESULT CALLBACK OtherProc(HWND h, UINT m, WPARAM w, LPARAM l)
{
    return m == WM_APP + 3 ? 99 : CallWindowProcA((WNDPROC)GetPropA(h, "next"), h, m, w, l);
}

TEST_F(WindowTest, SubclassingAnExistingWindow)
{
    HWND h = CreateWindowA("STATIC", "static", WS_OVERLAPPED, 0, 0, 50, 50, NULL, NULL, NULL, NULL);
    ASSERT_NE((HWND)NULL, h);
    // Saved to check later that unsubclassing puts back exactly this procedure.
    WNDPROC original = (WNDPROC)GetWindowLongPtrA(h, GWLP_WNDPROC);
    CCounting counting;
    ASSERT_TRUE(counting.SubclassWindow(h));
    EXPECT_EQ(7, ::SendMessage(h, WM_APP + 3, 0, 0));
    EXPECT_EQ(1, counting.painted);
    char text[16] = "";
    // CCounting has no entry for this, so it passes through to the procedure it replaced.
    GetWindowTextA(h, text, sizeof text);  // the static's own handling
    EXPECT_STREQ("static", text);
    EXPECT_EQ(h, counting.UnsubclassWindow());
    EXPECT_EQ(original, (WNDPROC)GetWindowLongPtrA(h, GWLP_WNDPROC));
    EXPECT_EQ(0, ::SendMessage(h, WM_APP + 3, 0, 0));

    // Subclassed again by someone else after us: not given back unless forced.
    ASSERT_TRUE(counting.SubclassWindow(h));
    // SetWindowLongPtrA returns the procedure it replaces, here that of counting, and OtherProc
    // forwards to it through the property.
    SetPropA(h, "next", (HANDLE)SetWindowLongPtrA(h, GWLP_WNDPROC, (LONG_PTR)OtherProc));
    // The window's current procedure is no longer the one counting installed, and restoring the
    // original would cut OtherProc off. The call returns NULL and the object stays attached.
    EXPECT_EQ(NULL, counting.UnsubclassWindow());
    EXPECT_EQ(h, counting.m_hWnd);
    // Forced, it restores the original procedure over OtherProc, so the property is no longer
    // needed.
    EXPECT_EQ(h, counting.UnsubclassWindow(TRUE));
    RemovePropA(h, "next");
    EXPECT_FALSE(counting.SubclassWindow(NULL));
    DestroyWindow(h);
}

// A button that handles its own click: the parent reflects it back.
class CSelfButton : public CWindowImpl<CSelfButton>
{
public:
    DECLARE_WND_SUPERCLASS("QuireTestSelfButton", "BUTTON")
    int clicks = 0;
    // The parent sends its WM_COMMAND back as OCM_COMMAND. Other reflected messages go to the
    // default procedure under their original numbers.
    BEGIN_MSG_MAP(CSelfButton)
        MESSAGE_HANDLER(OCM_COMMAND, OnReflectedCommand)
        DEFAULT_REFLECTION_HANDLER()
    END_MSG_MAP()
    LRESULT OnReflectedCommand(UINT, WPARAM wParam, LPARAM, BOOL&)
    {
        if (HIWORD(wParam) == BN_CLICKED)
            ++clicks;
        return 0;
    }
};

class CReflecting : public CWindowImpl<CReflecting, CWindow, CFrameWinTraits>
{
public:
    // Finds the child from the message itself, such as the window handle in lParam of WM_COMMAND,
    // and sends it the OCM_ form. With no handle there is nothing to reflect to.
    BEGIN_MSG_MAP(CReflecting)
        REFLECT_NOTIFICATIONS()
    END_MSG_MAP()
};

TEST_F(WindowTest, ChildNotificationsAreReflectedToTheChild)
{
    CReflecting parent;
    RECT rc = {0, 0, 200, 100};
    ASSERT_NE((HWND)NULL, parent.Create(NULL, rc, NULL));
    CSelfButton button;
    RECT rcButton = {10, 10, 90, 40};
    ASSERT_NE((HWND)NULL, button.Create(parent, rcButton, "press", WS_CHILD | WS_VISIBLE | BS_PUSHBUTTON, 0, 12));
    ::SendMessage(button, BM_CLICK, 0, 0);
    EXPECT_EQ(1, button.clicks);
    // A reflected message the child does not handle gets the default answer.
    HDC dc = GetDC(button);
    // Goes from the parent to the button and on to the default procedure, and the brush returns
    // the same way, so it must equal the direct answer below.
    LRESULT brush = ::SendMessage(parent, WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)button.m_hWnd);
    EXPECT_EQ(DefWindowProcA(parent, WM_CTLCOLORBTN, (WPARAM)dc, (LPARAM)button.m_hWnd), brush);
    ReleaseDC(button, dc);
    // A menu command has no child to reflect to.
    EXPECT_EQ(0, ::SendMessage(parent, WM_COMMAND, MAKEWPARAM(40001, 0), 0));
    parent.DestroyWindow();
}

// Needs no module, since CWindow merely wraps a handle and registers no class.
TEST(WindowHandle, CallsOnTheHandle)
{
    HWND h = CreateWindowA("STATIC", "x", WS_OVERLAPPEDWINDOW, 10, 20, 300, 200, NULL, NULL, NULL, NULL);
    CWindow w(h);
    EXPECT_TRUE(w.IsWindow());
    // The first argument lists the bits to remove, the second those to add. The result tells
    // whether the style changed, which is why the repeat below returns FALSE.
    EXPECT_TRUE(w.ModifyStyle(WS_THICKFRAME, WS_BORDER));
    EXPECT_EQ(0u, w.GetStyle() & WS_THICKFRAME);
    EXPECT_FALSE(w.ModifyStyle(WS_THICKFRAME, 0));  // nothing to change
    // For a child window the menu parameter carries the control identifier, which GetDlgItem(5)
    // finds.
    HWND child = CreateWindowA("STATIC", "c", WS_CHILD, 0, 0, 40, 20, h, (HMENU)5, NULL, NULL);
    CWindow c(child);
    EXPECT_EQ(h, c.GetTopLevelParent());
    EXPECT_EQ(child, w.GetDlgItem(5));
    c.CenterWindow();
    RECT rcChild, rcClient;
    c.GetWindowRect(&rcChild);
    // Brings the child's screen rectangle into the parent's client coordinates, where centring can
    // be checked.
    w.ScreenToClient(&rcChild);
    w.GetClientRect(&rcClient);
    // A client width of 284, for example, puts the 40 wide child at (284 - 40) / 2 = 122; the
    // tolerance of 1 allows for rounding.
    EXPECT_NEAR((rcClient.right - 40) / 2, rcChild.left, 1);
    EXPECT_NEAR((rcClient.bottom - 20) / 2, rcChild.top, 1);
    EXPECT_TRUE(w.DestroyWindow());
    // DestroyWindow clears the handle on success, so the wrapper does not keep a dead one.
    EXPECT_EQ(NULL, w.m_hWnd);
}

}  // namespace
