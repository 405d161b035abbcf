// The colour pickers with real windows under the null driver: the palette's
// grid from the resource library's colours, pressing, keyboard moves and the
// parent's notifications, the buttons' bevels drawn through the owner-draw
// reflection, the colour dialog, and the named colour lists.
#include "ClassLib.h"
#include "ColorControls.h"
#include "AnnotationControlsRes.h"
#include "afxtest.h"

#include <afxdlgs.h>
#include <gtest/gtest.h>

using afxtest::AutoPress;
using afxtest::Canvas;

namespace {

const COLORREF kLightGrey = RGB(0xE0, 0xE0, 0xE0);

// A property page stand-in: records the palette's notifications.
class CPage : public CWnd
{
public:
    int m_nChanges = 0;
    afx_msg void OnPaletteChange() { m_nChanges++; }
    DECLARE_MESSAGE_MAP()
};

BEGIN_MESSAGE_MAP(CPage, CWnd)
    ON_CONTROL(CPN_COLORCHANGE, 1044, OnPaletteChange)
END_MESSAGE_MAP()

class Pickers : public ::testing::Test
{
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_page.CreateEx(0, NULL, "page", WS_POPUP | WS_VISIBLE, 0, 0, 400, 400, NULL,
                                    NULL));
        m_page.SetActiveWindow();
    }
    void TearDown() override { m_page.DestroyWindow(); }

    // A palette of 161 x 106 pixels (cells of 20 x 21 for 40 colours).
    void CreatePalette(CColorPalette& palette)
    {
        ASSERT_TRUE(palette.Create(NULL, NULL, WS_CHILD | WS_VISIBLE | WS_TABSTOP,
                                   CRect(10, 10, 171, 116), &m_page, 1044));
    }
    void Key(CWnd* pWnd, UINT nKey) { pWnd->SendMessage(WM_KEYDOWN, nKey, 0); }
    int FocusID() { CWnd* p = CWnd::GetFocus(); return p != NULL ? p->GetDlgCtrlID() : 0; }

    CPage m_page;
};

} // namespace

TEST(PaletteLayout, FiveRowsAndEnoughColumnsForEveryButton)
{
    struct Case { int n; int button; CRect rect; };
    const Case cases[] = {
        {40, 1, CRect(1, 1, 20, 21)},      // 8 columns of 5, cells 20 x 21
        {40, 5, CRect(1, 85, 20, 105)},
        {40, 6, CRect(21, 1, 40, 21)},     // column by column
        {40, 40, CRect(141, 85, 160, 105)},
        {3, 3, CRect(1, 43, 160, 63)},     // fewer than five: one column
        {42, 42, CRect(141, 22, 157, 42)}, // a ninth column, part-filled
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.n << " buttons, button " << c.button);
        CRect rect;
        ASSERT_TRUE(CColorPalette::CalcButtonRect(c.n, CSize(161, 106), c.button, &rect));
        EXPECT_EQ(c.rect, rect);
    }
    CRect rect;
    EXPECT_FALSE(CColorPalette::CalcButtonRect(0, CSize(161, 106), 1, &rect));
    EXPECT_FALSE(CColorPalette::CalcButtonRect(40, CSize(161, 106), 41, &rect));
    EXPECT_FALSE(CColorPalette::CalcButtonRect(40, CSize(161, 106), 0, &rect));
    EXPECT_TRUE(CColorPalette::CalcButtonRect(40, CSize(0, 0), 40, &rect));   // no room: no crash
}

TEST_F(Pickers, ThePaletteShowsTheResourceColoursAndPressesOneAtATime)
{
    const CDWordArray& colors = CColorPalette::GetPaletteColors();
    ASSERT_EQ(40, colors.GetSize());
    CColorPalette palette;
    CreatePalette(palette);
    ASSERT_EQ(40, palette.GetButtonCount());
    for (UINT id = 1; id <= 40; id++)
    {
        CColorButton* pButton = palette.GetButton(id);
        ASSERT_NE(nullptr, pButton);
        EXPECT_EQ(colors[id - 1], pButton->GetColor());
        CRect shown, expected;
        pButton->GetWindowRect(&shown);
        palette.ScreenToClient(&shown);
        CColorPalette::CalcButtonRect(40, CSize(161, 106), (int)id, &expected);
        EXPECT_EQ(expected, shown) << id;
    }
    EXPECT_TRUE(palette.GetButton(1)->GetStyle() & WS_GROUP);
    EXPECT_FALSE(palette.GetButton(2)->GetStyle() & WS_GROUP);
    EXPECT_EQ(nullptr, palette.GetButton(41));

    EXPECT_EQ(-1, palette.GetPressedButton());
    EXPECT_EQ(0u, palette.GetColor());
    palette.SetColor(colors[11]);
    EXPECT_EQ(12, palette.GetPressedButton());
    EXPECT_TRUE(palette.GetButton(12)->IsPressed());
    EXPECT_EQ(colors[11], palette.GetColor());
    // A colour it does not hold goes onto the last button.
    palette.SetColor(RGB(1, 2, 3));
    EXPECT_EQ(40, palette.GetPressedButton());
    EXPECT_FALSE(palette.GetButton(12)->IsPressed());
    EXPECT_EQ(RGB(1, 2, 3), palette.GetColor());
    EXPECT_EQ(0, m_page.m_nChanges);   // setting is no choice of the user's

    // A click presses and notifies; the pressed one again does nothing.
    palette.GetButton(7)->SendMessage(BM_CLICK);
    EXPECT_EQ(7, palette.GetPressedButton());
    EXPECT_EQ(1, m_page.m_nChanges);
    palette.GetButton(7)->SendMessage(BM_CLICK);
    EXPECT_EQ(1, m_page.m_nChanges);
    // Focus given to the palette goes to the pressed button.
    palette.SetFocus();
    EXPECT_EQ(7, FocusID());

    // Nothing reaches a hidden parent.
    m_page.ShowWindow(SW_HIDE);
    palette.GetButton(8)->SendMessage(BM_CLICK);
    EXPECT_EQ(8, palette.GetPressedButton());
    EXPECT_EQ(1, m_page.m_nChanges);
}

TEST_F(Pickers, ArrowKeysMoveThroughTheGridAndStopAtItsEdges)
{
    CColorPalette palette;
    CreatePalette(palette);
    struct Step { UINT from; UINT key; UINT to; };
    const Step steps[] = {
        {3, VK_RIGHT, 8},    // a column is five buttons
        {8, VK_LEFT, 3},
        {5, VK_DOWN, 6},     // down from the bottom of a column: the next one's top
        {6, VK_UP, 5},
        {1, VK_LEFT, 1},     // the edges stop the focus
        {1, VK_UP, 1},
        {36, VK_RIGHT, 36},
        {40, VK_DOWN, 40},
    };
    for (const Step& s : steps)
    {
        SCOPED_TRACE(testing::Message() << s.from << " key " << s.key);
        palette.GetButton(s.from)->SetFocus();
        ASSERT_EQ((int)s.from, FocusID());
        Key(palette.GetButton(s.from), s.key);
        EXPECT_EQ((int)s.to, FocusID());
    }
    EXPECT_EQ(DLGC_WANTARROWS, (UINT)palette.GetButton(1)->SendMessage(WM_GETDLGCODE));

    // Space presses the button and tells the page.
    Key(palette.GetButton(9), VK_SPACE);
    EXPECT_EQ(9, palette.GetPressedButton());
    EXPECT_EQ(1, m_page.m_nChanges);
}

TEST_F(Pickers, ButtonsDrawTheirBevelThroughTheOwnerDrawReflection)
{
    CColorPalette palette;
    CreatePalette(palette);
    CColorButton* pButton = palette.GetButton(12);   // 19 x 20 pixels
    pButton->SetColor(RGB(0, 128, 255));
    COLORREF face = ::GetSysColor(COLOR_BTNFACE), shadow = ::GetSysColor(COLOR_BTNSHADOW);
    struct Case { bool pressed; COLORREF outerTL, outerBR, innerTL, innerBR; };
    const Case cases[] = {
        {false, kLightGrey, RGB(0, 0, 0), face, shadow},
        {true, shadow, kLightGrey, RGB(0, 0, 0), face},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.pressed ? "pressed" : "raised");
        if (c.pressed)
            palette.PressButton(12);
        auto shot = Canvas::Print(pButton);
        ASSERT_EQ(19, shot->cx);
        // The bevel lies 2 pixels in; its right and bottom one more pixel in.
        EXPECT_EQ(face, shot->At(0, 0));
        EXPECT_EQ(c.outerTL, shot->At(2, 2));
        EXPECT_EQ(c.outerTL, shot->At(2, 10));
        EXPECT_EQ(c.outerBR, shot->At(16, 10));   // x = 19 - 2 - 1
        EXPECT_EQ(c.outerBR, shot->At(10, 17));
        EXPECT_EQ(c.innerTL, shot->At(3, 10));
        EXPECT_EQ(c.innerBR, shot->At(15, 10));
        EXPECT_EQ(RGB(0, 128, 255), shot->At(9, 10));   // the colour inside
    }

    // The focus frames the whole button in black on the screen; losing it
    // takes the frame away.
    pButton->SetFocus();
    EXPECT_EQ(RGB(0, 0, 0), Canvas::Capture(pButton)->At(0, 10));
    palette.GetButton(1)->SetFocus();
    EXPECT_EQ(face, Canvas::Capture(pButton)->At(0, 10));
    EXPECT_EQ(RGB(0, 128, 255), Canvas::Capture(pButton)->At(9, 10));
}

TEST_F(Pickers, TheColourDialogChangesAButtonAndThePressedOneNotifies)
{
    CColorPalette palette;
    CreatePalette(palette);
    palette.GetButton(4)->SendMessage(BM_CLICK);
    ASSERT_EQ(1, m_page.m_nChanges);
    COLORREF initial = 0;
    AutoPress press([&](HWND hDlg) {
        char red[8];
        ::GetDlgItemTextA(hDlg, 0x2c2, red, sizeof(red));
        initial = RGB(atoi(red), 0, 0);
        afxtest::TypeColour(hDlg, RGB(200, 100, 50));
        AutoPress::Press(hDlg, IDOK);
    });
    COLORREF before = palette.GetButton(4)->GetColor();
    palette.GetButton(4)->SendMessage(WM_LBUTTONDBLCLK, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(1, press.Count());
    EXPECT_EQ(GetRValue(before), GetRValue(initial));   // the dialog opened on its colour
    EXPECT_EQ(RGB(200, 100, 50), palette.GetButton(4)->GetColor());
    EXPECT_EQ(RGB(200, 100, 50), palette.GetColor());
    EXPECT_EQ(2, m_page.m_nChanges);

    // Another button's colour changes silently; Cancel changes nothing.
    palette.GetButton(5)->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(RGB(200, 100, 50), palette.GetButton(5)->GetColor());
    EXPECT_EQ(2, m_page.m_nChanges);
    AutoPress cancel(IDCANCEL);
    palette.GetButton(6)->SendMessage(WM_RBUTTONUP, 0, MAKELPARAM(5, 5));
    EXPECT_EQ(1, cancel.Count());
    // Alt+Enter opens it too (a system key); Enter alone does not.
    palette.GetButton(6)->SendMessage(WM_SYSKEYDOWN, VK_RETURN, 1 << 29);
    EXPECT_EQ(2, cancel.Count());
    palette.GetButton(6)->SendMessage(WM_KEYDOWN, VK_RETURN, 0);
    EXPECT_EQ(2, cancel.Count());
    EXPECT_EQ(CColorPalette::GetPaletteColors()[5], palette.GetButton(6)->GetColor());
}

TEST_F(Pickers, ColourListsOfTheTwoSets)
{
    struct Case { UINT set; int entries; int red; };
    const Case cases[] = {{1, 16, 9}, {2, 14, -1}, {3, 0, -1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.set);
        CColorComboBox combo;
        combo.LoadColorset(c.set);
        // Asked for a variable-height plain list, it makes itself a fixed
        // owner-drawn drop-down list.
        ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL | CBS_OWNERDRAWVARIABLE,
                                 CRect(10, 150, 210, 300), &m_page, 1024));
        DWORD style = combo.GetStyle();
        EXPECT_EQ((DWORD)CBS_DROPDOWNLIST, style & 3);
        EXPECT_TRUE(style & CBS_OWNERDRAWFIXED);
        EXPECT_FALSE(style & CBS_OWNERDRAWVARIABLE);
        ASSERT_EQ(c.entries, combo.GetCount());
        EXPECT_EQ(c.entries, combo.GetEntryCount());
        for (int i = 0; i < c.entries; i++)
            EXPECT_EQ((DWORD_PTR)i, combo.GetItemData(i));
        if (c.entries == 0)
        {
            EXPECT_EQ(0u, combo.GetColor());
            combo.SetColor(0);
            EXPECT_EQ(CB_ERR, combo.GetCurSel());
            continue;
        }
        // The item height measured while the list was created.
        CClientDC dc(&combo);
        TEXTMETRIC tm;
        dc.GetTextMetrics(&tm);
        EXPECT_EQ(tm.tmHeight, combo.GetItemHeight(0));

        COLORREF first = combo.GetColor();   // nothing selected: the first colour
        combo.SetColor(RGB(255, 0, 0));
        EXPECT_EQ(c.red, combo.GetCurSel());
        if (c.red >= 0)
            EXPECT_EQ(RGB(255, 0, 0), combo.GetColor());
        else
            EXPECT_EQ(first, combo.GetColor());
        combo.SetColor(RGB(1, 2, 3));   // not in the set: unchanged
        EXPECT_EQ(c.red, combo.GetCurSel());
    }
}

TEST_F(Pickers, AColourEntryShowsItsSwatchAndName)
{
    CColorComboBox combo;
    combo.LoadColorset(1);
    ASSERT_TRUE(combo.Create(WS_CHILD | WS_VISIBLE | WS_VSCROLL, CRect(10, 150, 210, 300), &m_page, 1024));
    CString name;
    {
        CCodexResourceSwitch resources(RUNTIME_CLASS(CColorComboBox));
        name.LoadString(IDS_COLOR_RED);
    }
    ASSERT_EQ("Red", std::string(name));
    COLORREF highlight = ::GetSysColor(COLOR_HIGHLIGHT), window = ::GetSysColor(COLOR_WINDOW);
    for (bool selected : {false, true})
    {
        SCOPED_TRACE(selected);
        Canvas canvas(200, 16, RGB(9, 9, 9));
        DRAWITEMSTRUCT dis = {};
        dis.CtlType = ODT_COMBOBOX;
        dis.itemID = 9;
        dis.itemData = 9;
        dis.itemAction = ODA_DRAWENTIRE;
        dis.itemState = selected ? ODS_SELECTED : 0;
        dis.hDC = canvas.dc.m_hDC;
        dis.hwndItem = combo.m_hWnd;
        dis.rcItem = CRect(0, 0, 200, 16);
        combo.DrawItem(&dis);
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(1, 8));     // the swatch's outline at x = 1
        EXPECT_EQ(RGB(255, 0, 0), canvas.At(17, 8));  // its colour up to x = 35
        EXPECT_EQ(RGB(0, 0, 0), canvas.At(33, 8));
        EXPECT_EQ(selected ? highlight : window, canvas.At(0, 8));
        EXPECT_EQ(selected ? highlight : window, canvas.At(190, 1));
        COLORREF ink = ::GetSysColor(selected ? COLOR_HIGHLIGHTTEXT : COLOR_WINDOWTEXT);
        EXPECT_GT(canvas.Count(CRect(37, 0, 120, 16), ink), 10);   // the name
        EXPECT_EQ(0, canvas.Count(CRect(0, 0, 200, 16), RGB(9, 9, 9)));
    }

    // The live list shows the selected entry in its field.
    combo.SetColor(RGB(255, 0, 0));
    auto shot = Canvas::Print(&combo);
    EXPECT_GT(shot->Count(CRect(0, 0, 40, shot->cy), RGB(255, 0, 0)), 40);
}
