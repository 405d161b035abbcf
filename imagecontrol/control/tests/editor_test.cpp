// The in-place text editor: opened on a text object by a double click or by
// the text tools, grown as the user types, committed by a click outside or
// the loss of focus, with the soft line breaks stored as explicit ones.
#include "host.h"

#include <gtest/gtest.h>

#include <stdexcept>

namespace {

struct Fixture : ControlFixture
{
    HWND Editor() const { return GetDlgItem(h.control, 1000); }
    SIZE EditorSize() const
    {
        RECT r = {};
        GetClientRect(Editor(), &r);
        return {r.right, r.bottom};
    }
    // A click selects the object, the double click that follows opens the
    // editor, which takes the mouse: the last release goes to it.
    void DoubleClick(int x, int y)
    {
        h.Click(x, y);
        h.Mouse(WM_LBUTTONDBLCLK, x, y, MK_LBUTTON);
        HWND target = Editor() ? Editor() : h.control;
        POINT pt = {x, y};
        MapWindowPoints(h.control, target, &pt, 1);
        PostMessageA(target, WM_LBUTTONUP, 0, MAKELPARAM(pt.x, pt.y));
        h.Pump();
    }
    void Type(const char* text)
    {
        for (const char* p = text; *p; ++p) PostMessageA(Editor(), WM_CHAR, WPARAM(BYTE(*p)), 0);
        h.Pump();
    }
    // A click in the control outside the editor, as the editor (holding the
    // mouse) receives it.
    void ClickOutside()
    {
        HWND e = Editor();
        POINT pt = {5, 5};
        MapWindowPoints(h.control, e, &pt, 1);
        PostMessageA(e, WM_LBUTTONDOWN, MK_LBUTTON, MAKELPARAM(pt.x, pt.y));
        h.Pump();
    }
    std::string Text(size_t i) { return reinterpret_cast<const char*>(Objects()[i].words.data()) + 265; }
};

// What reaches the editor as message 0x501.
WNDPROC g_base;
UINT g_seen;
LRESULT CALLBACK Recording(HWND w, UINT m, WPARAM wp, LPARAM lp)
{
    if (m == 0x501) g_seen = UINT(wp);
    return CallWindowProcA(g_base, w, m, wp, lp);
}

size_t Count(const std::string& s, const std::string& what)
{
    size_t n = 0;
    for (size_t at = s.find(what); at != std::string::npos; at = s.find(what, at + what.size())) ++n;
    return n;
}

} // namespace

TEST(Editor, DoubleClickEditsTheTextInPlace)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Text({10000, 10000, 30000, 15000}, "Hello");   // pixels (140, 115)-(220, 135)
    f.Show(g);
    f.DoubleClick(160, 125);
    HWND e = f.Editor();
    ASSERT_NE(nullptr, e);
    EXPECT_TRUE(IsWindowVisible(e));
    EXPECT_EQ(e, GetCapture());
    EXPECT_EQ(e, GetFocus());
    char text[64] = "";
    GetWindowTextA(e, text, sizeof text);
    EXPECT_STREQ("Hello", text);
    RECT r;
    GetWindowRect(e, &r);
    MapWindowPoints(nullptr, f.h.control, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_EQ(140, r.left);
    EXPECT_EQ(115, r.top);
    EXPECT_GE(r.right - r.left, 80);
    std::vector<Notice> n = f.h.Take();
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{9, 1, 0, nullptr}));
    // The object itself is not drawn while the editor shows it.
    EXPECT_EQ(RGB(255, 255, 255), f.h.Capture().At(150, 125));

    SendMessageA(e, EM_SETSEL, 5, 5);
    f.Type(" world");
    f.ClickOutside();
    EXPECT_EQ(nullptr, f.Editor());
    EXPECT_EQ("Hello world", f.Text(1));
    EXPECT_EQ(1, f.Objects()[1].words[12] & 1);   // drawn as stored, without wrapping
    n = f.h.Take();
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{9, 0, 0, nullptr}));
    // Drawn again.
    Picture p = f.h.Capture();
    EXPECT_LT(p.Count({140, 115, 220, 135}, RGB(255, 255, 255)), 80 * 20);
}

TEST(Editor, GrowsAsTheUserTypesAndNeverShrinks)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Text({10000, 10000, 15000, 15000}, "ab");   // pixels (140, 115)-(160, 135)
    f.Show(g);
    f.DoubleClick(150, 125);
    ASSERT_NE(nullptr, f.Editor());
    SendMessageA(f.Editor(), EM_SETSEL, 2, 2);
    SIZE s0 = f.EditorSize();
    f.Type("cdefgh");
    SIZE s1 = f.EditorSize();
    EXPECT_GT(s1.cx, s0.cx);
    EXPECT_EQ(s0.cy, s1.cy);
    // Past the page's right edge (pixel 300) a single line becomes two lines
    // of the width it has.
    SIZE last = s1;
    for (int i = 0; i < 60 && f.EditorSize().cy == s1.cy; ++i) {
        last = f.EditorSize();
        f.Type("w");
    }
    SIZE s2 = f.EditorSize();
    EXPECT_EQ(last.cx, s2.cx);
    HDC dc = GetDC(f.Editor());
    HGDIOBJ old = SelectObject(dc, HGDIOBJ(SendMessageA(f.Editor(), WM_GETFONT, 0, 0)));
    TEXTMETRICA tm;
    GetTextMetricsA(dc, &tm);
    SelectObject(dc, old);
    ReleaseDC(f.Editor(), dc);
    EXPECT_EQ(2 * tm.tmHeight, s2.cy);
    RECT r;
    GetWindowRect(f.Editor(), &r);
    MapWindowPoints(nullptr, f.h.control, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_LE(r.right, 301);
    // Enter adds a line, and never reaches past the page's bottom (pixel 225).
    SendMessageA(f.Editor(), EM_SETSEL, 0, 0);
    f.Type("\r");
    EXPECT_GT(f.EditorSize().cy, s2.cy);
    for (int i = 0; i < 20; ++i) f.Type("\r");
    GetWindowRect(f.Editor(), &r);
    MapWindowPoints(nullptr, f.h.control, reinterpret_cast<POINT*>(&r), 2);
    EXPECT_LE(r.bottom, 226);
    // Deleting text leaves the size.
    SIZE before = f.EditorSize();
    SendMessageA(f.Editor(), EM_SETSEL, 0, -1);
    PostMessageA(f.Editor(), WM_CHAR, 8, 0);
    f.h.Pump();
    EXPECT_EQ(before.cx, f.EditorSize().cx);
    EXPECT_EQ(before.cy, f.EditorSize().cy);
}

TEST(Editor, SoftLineBreaksAreStoredAsMarkers)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    // 60 pixels wide: a width at which the platform's edit and rich edit
    // controls break this text alike.
    g.Text({10000, 5000, 25000, 30000}, "alpha beta gamma delta epsilon");
    f.Show(g);
    f.DoubleClick(160, 100);
    ASSERT_NE(nullptr, f.Editor());
    int lines = int(SendMessageA(f.Editor(), EM_GETLINECOUNT, 0, 0));
    ASSERT_GE(lines, 3);
    f.ClickOutside();
    std::string text = f.Text(1);
    EXPECT_EQ(size_t(lines - 1), Count(text, "\r\r")) << text;
    std::string plain;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\r')) plain += text[i];
        else ++i;
    EXPECT_EQ("alpha beta gamma delta epsilon", plain);

    // Hard breaks stay as they are, with no marker.
    f.DoubleClick(160, 100);
    ASSERT_NE(nullptr, f.Editor());
    SetWindowTextA(f.Editor(), "a\r\nb");
    f.ClickOutside();
    EXPECT_EQ("a\r\nb", f.Text(1));
}

TEST(Editor, AnEmptyTextDeletesItsObject)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Text({10000, 10000, 30000, 15000}, "Bye");
    f.Show(g);
    f.DoubleClick(160, 125);
    ASSERT_NE(nullptr, f.Editor());
    SetWindowTextA(f.Editor(), "");
    f.ClickOutside();
    EXPECT_EQ(1u, f.Objects().size());
}

TEST(Editor, LosingTheFocusCommitsOnce)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Text({10000, 10000, 30000, 15000}, "Hi");
    f.Show(g);
    f.DoubleClick(160, 125);
    ASSERT_NE(nullptr, f.Editor());
    SetWindowTextA(f.Editor(), "Focus");
    f.h.Take();
    SetFocus(f.h.frame);
    f.ClickOutside();
    f.h.Pump();
    EXPECT_EQ(nullptr, f.Editor());
    EXPECT_EQ("Focus", f.Text(1));
    std::vector<Notice> n = f.h.Take();
    EXPECT_EQ(1, std::count(n.begin(), n.end(), Notice{9, 0, 0, nullptr}));
}

TEST(Editor, TextToolMakesAnObjectAndEditsIt)
{
    Fixture f;
    f.h.image->SelectTool(40252);
    f.h.Down(150, 120);
    POINT pt = {150, 120};
    f.h.Up(150, 120);
    HWND e = f.Editor();
    ASSERT_NE(nullptr, e);
    (void)pt;
    f.Type("New");
    f.ClickOutside();
    std::vector<Record> r = f.Objects();
    ASSERT_EQ(2u, r.size());
    EXPECT_EQ(4, r[1].type);
    EXPECT_EQ("New", f.Text(1));
    EXPECT_EQ(12500, r[1].bounds.left);
    EXPECT_EQ(11250, r[1].bounds.top);
    EXPECT_EQ(1, r[1].words[42]);   // the transparent tool
    long tool = 0;
    f.h.image->GetTool(&tool);
    EXPECT_EQ(40250, tool);
}

TEST(Editor, OnlyTextObjectsAndOnlyOneAtATime)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Rect({0, 0, 5000, 5000}, 0, 0xFF, true);
    g.Text({10000, 10000, 30000, 15000}, "Field", 1004);
    g.Text({10000, 20000, 30000, 25000}, "Plain");
    f.Show(g);
    f.DoubleClick(110, 85);   // a rectangle
    EXPECT_EQ(nullptr, f.Editor());
    f.DoubleClick(160, 125);   // a field placeholder wraps: not edited in place
    EXPECT_EQ(nullptr, f.Editor());
    f.DoubleClick(160, 165);
    HWND e = f.Editor();
    ASSERT_NE(nullptr, e);
    // A second double click while the editor is open opens no other.
    PostMessageA(f.h.control, WM_LBUTTONDBLCLK, MK_LBUTTON, MAKELPARAM(160, 165));
    f.h.Pump();
    EXPECT_EQ(e, f.Editor());
    // The editor's notifications come back to it through the control.
    g_base = reinterpret_cast<WNDPROC>(GetWindowLongPtrA(e, GWLP_WNDPROC));
    SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(Recording));
    SendMessageA(f.h.control, WM_COMMAND, MAKEWPARAM(1000, EN_MAXTEXT), LPARAM(e));
    EXPECT_EQ((0x501u << 16) | 1000, g_seen);
    SetWindowLongPtrA(e, GWLP_WNDPROC, reinterpret_cast<LONG_PTR>(g_base));
    f.ClickOutside();
}

TEST(Editor, ChangesOfThePageEndTheEditingFirst)
{
    Fixture f;
    Gems g;
    g.Page(50000, 37500);
    g.Text({10000, 10000, 30000, 15000}, "Old");
    f.Show(g);
    f.DoubleClick(160, 125);
    ASSERT_NE(nullptr, f.Editor());
    SetWindowTextA(f.Editor(), "Kept");
    // An undo step taken now holds the edited text.
    f.h.Command(40114);
    f.h.Command(40113);
    f.h.Pump();
    EXPECT_EQ(nullptr, f.Editor());
    EXPECT_EQ(1u, f.Objects().size());
    f.h.image->UndoLast();
    EXPECT_EQ("Kept", f.Text(1));
    // And a control that goes while editing writes the text back first.
    f.DoubleClick(160, 125);
    ASSERT_NE(nullptr, f.Editor());
}
