// The page-size dialog, run for real and driven through its controls, and
// what an accepted dialog does to the page.
#include "uifixtures.h"
#include "DDialogIds.h"
#include "DResizeDialog.h"

#include <commctrl.h>
#include <cmath>

namespace {

// Page units to the inch: a page of 4 * kInch opens as 4.00 inches.
const LONG kInch = 18000;

struct Session
{
    explicit Session(CDResizeDialog& d, std::function<void(HWND)> act)
    {
        afxtest::AutoPress press([&](HWND h) {
            dialog = h;
            // As the dialog's loop shows it once its queue is empty.
            ShowWindow(h, SW_SHOWNORMAL);
            act(h);
        });
        result = d.Run(nullptr, control.hwnd, nullptr);
    }
    // A member rather than a local of the constructor, so that messages posted to the control can
    // still be read after the dialog has closed.
    ControlStandIn control;
    HWND dialog = nullptr;
    INT_PTR result = 0;
};

// Types as a user would: the focus comes first, because the dialog follows a field's text only
// while that field has the focus. Setting the text of an edit field makes it send its own change
// notification.
void Type(HWND dialog, int id, const char* text)
{
    SetFocus(GetDlgItem(dialog, id));
    SetDlgItemTextA(dialog, id, text);
}

// A combo box sends no CBN_EDITCHANGE when its text is set from code, so the notification is sent
// by hand.
void Percent(HWND dialog, int id, const char* text)
{
    SetDlgItemTextA(dialog, id, text);
    Notify(dialog, id, CBN_EDITCHANGE);
}

}  // namespace

TEST(ResizeDialog, OpensWithTheSizeInEveryUnit)
{
    LanguageLibrary lang;
    CDResizeDialog d(4 * kInch, 6 * kInch, 300, 300);
    std::vector<std::string> texts;
    // Each flag starts as the opposite of what is expected, so the test fails if the callback
    // never runs.
    bool sizesEnabled = true, percentEnabled = false, resolutionEnabled = true;
    Session r(d, [&](HWND h) {
        for (int id : {IDC_RS_INCHESW, IDC_RS_INCHESH, IDC_RS_CMW, IDC_RS_CMH, IDC_RS_PIXELSW,
                       IDC_RS_PIXELSH, IDC_RS_PERCENTW, IDC_RS_PERCENTH, IDC_RS_RESX, IDC_RS_RESY})
            texts.push_back(ItemText(h, id));
        sizesEnabled = IsWindowEnabled(GetDlgItem(h, IDC_RS_INCHESW));
        percentEnabled = IsWindowEnabled(GetDlgItem(h, IDC_RS_PERCENTW));
        resolutionEnabled = IsWindowEnabled(GetDlgItem(h, IDC_RS_RESX));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(h, IDC_RS_BYPERCENT));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(h, IDC_RS_KEEP));
        EXPECT_EQ(BST_CHECKED, IsDlgButtonChecked(h, IDC_RS_SCALE));
        EXPECT_EQ(11, SendDlgItemMessageA(h, IDC_RS_PERCENTW, CB_GETCOUNT, 0, 0));
        afxtest::AutoPress::Press(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, r.result);
    // The 4 x 6 inches in centimetres are 4 * 2.54 = 10.16 and 6 * 2.54 = 15.24; at 300 dots per
    // inch they are 1200 x 1800 pixels.
    std::vector<std::string> expected = {"4.00", "6.00", "10.16", "15.24", "1200", "1800",
                                         "100%", "100%", "300", "300"};
    EXPECT_EQ(expected, texts);
    EXPECT_FALSE(sizesEnabled);
    EXPECT_TRUE(percentEnabled);
    EXPECT_FALSE(resolutionEnabled);
}

TEST(ResizeDialog, HalfWidthInPercentKeepsTheProportions)
{
    LanguageLibrary lang;
    CDResizeDialog d(LONG(8.5 * kInch), 11 * kInch, 72, 72);
    std::string w, h, ph;
    Session r(d, [&](HWND dlg) {
        // Only the width is edited. The height follows because the proportions are kept when the
        // dialog opens: 8.5 x 11 becomes 4.25 x 5.5.
        Percent(dlg, IDC_RS_PERCENTW, "50%");
        w = ItemText(dlg, IDC_RS_INCHESW);
        h = ItemText(dlg, IDC_RS_INCHESH);
        ph = ItemText(dlg, IDC_RS_PERCENTH);
        afxtest::AutoPress::Press(dlg, IDOK);
    });
    EXPECT_EQ(IDOK, r.result);
    EXPECT_EQ("4.25", w);
    EXPECT_EQ("5.50", h);
    EXPECT_EQ("50%", ph);
    EXPECT_DOUBLE_EQ(4.25, d.curW);
    EXPECT_DOUBLE_EQ(5.5, d.curH);
    RECT n = d.NewRect();
    // Back in page units: 4.25 * 18000 = 76500 and 5.5 * 18000 = 99000.
    EXPECT_EQ(76500, n.right);
    EXPECT_EQ(99000, n.bottom);
    EXPECT_TRUE(d.scaleObjects);
}

TEST(ResizeDialog, FieldsFollowTheEditedOneOnlyWhileItHasTheFocus)
{
    LanguageLibrary lang;
    CDResizeDialog d(4 * kInch, 6 * kInch, 300, 300);
    std::string afterPixels, afterCm, untouched;
    Session r(d, [&](HWND h) {
        // The notification makes the dialog switch its fields, but does not move the radio
        // button's mark; the next line does that.
        Notify(h, IDC_RS_BYSIZE, BN_CLICKED);
        CheckRadioButton(h, IDC_RS_BYSIZE, IDC_RS_BYPERCENT, IDC_RS_BYSIZE);
        EXPECT_TRUE(IsWindowEnabled(GetDlgItem(h, IDC_RS_PIXELSW)));
        EXPECT_FALSE(IsWindowEnabled(GetDlgItem(h, IDC_RS_SPINW)));
        // Without the focus, a field's text changes nothing.
        SetDlgItemTextA(h, IDC_RS_INCHESW, "9");
        // Had the dialog followed the 9 inches, this would read 2700 pixels.
        untouched = ItemText(h, IDC_RS_PIXELSW);
        // 600 pixels at 300 dots per inch are 2.00 inches, half the width, and the kept 4:6 gives
        // a height of 3.00.
        Type(h, IDC_RS_PIXELSW, "600");
        afterPixels = ItemText(h, IDC_RS_INCHESW) + " " + ItemText(h, IDC_RS_INCHESH) + " " +
                      ItemText(h, IDC_RS_PERCENTW);
        // Without proportions only the edited dimension moves.
        SetFocus(GetDlgItem(h, IDC_RS_KEEP));
        // Sending BN_CLICKED does not toggle the box, so the mark is cleared first and the dialog
        // is told afterwards.
        CheckDlgButton(h, IDC_RS_KEEP, BST_UNCHECKED);
        Notify(h, IDC_RS_KEEP, BN_CLICKED);
        // With a point as the separator the comma text is no number; the valid text that follows
        // decides the result.
        Type(h, IDC_RS_CMH, "5,10");
        Type(h, IDC_RS_CMH, "5.10");
        afterCm = ItemText(h, IDC_RS_INCHESW) + " " + ItemText(h, IDC_RS_INCHESH) + " " +
                  ItemText(h, IDC_RS_PIXELSH);
        afxtest::AutoPress::Press(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, r.result);
    EXPECT_EQ("1200", untouched);
    EXPECT_EQ("2.00 3.00 50%", afterPixels);
    // The width keeps its 2.00 inches. The height is 5.10 / 2.54 = 2.008 inches, shown as 2.01,
    // and 2.008 * 300 gives 602 pixels; taking the rounded 2.01 would give 603.
    EXPECT_EQ("2.00 2.01 602", afterCm);
}

TEST(ResizeDialog, AWidthBelowTheMinimumIsRefusedAtItsField)
{
    LanguageLibrary lang;
    MessageLog log;
    CDResizeDialog d(4 * kInch, 6 * kInch, 300, 300);
    HWND focusAfter = nullptr, field = nullptr;
    Session r(d, [&](HWND h) {
        Notify(h, IDC_RS_BYSIZE, BN_CLICKED);
        Type(h, IDC_RS_INCHESW, "0.1");
        field = GetDlgItem(h, IDC_RS_INCHESW);
        // Leaving the field runs its range check, which shows the message and brings the focus
        // back to the width in inches.
        SetFocus(GetDlgItem(h, IDC_RS_CMW));
        focusAfter = GetFocus();
        // OK with the width still out of range: refused again.
        Notify(h, IDOK, BN_CLICKED);
        // A refused OK must leave the dialog open, otherwise the Cancel below would have nothing
        // to press.
        EXPECT_TRUE(IsWindow(h));
        afxtest::AutoPress::Press(h, IDCANCEL);
    });
    EXPECT_EQ(IDCANCEL, r.result);
    EXPECT_EQ(field, focusAfter);
    // Keeping 4:6, the width can reach 110 * 4 / 6 inches.
    ASSERT_EQ(2u, MessageLog::texts.size());
    EXPECT_EQ("Enter a number from 0.20 to 73.33.", MessageLog::texts[0]);
    // One message comes from leaving the field and one from OK, both with the same limits.
    EXPECT_EQ(MessageLog::texts[0], MessageLog::texts[1]);
}

TEST(ResizeDialog, PercentBeyondTheLimitsIsRefusedAtOk)
{
    LanguageLibrary lang;
    MessageLog log;
    CDResizeDialog d(10 * kInch, 10 * kInch, 72, 72);
    Session r(d, [&](HWND h) {
        // The percentage is judged by the size it gives: 2000 percent of 10 inches is 200, beyond
        // the 110 allowed, while 1000 percent is 100 inches and passes. The percent sign may be
        // left out.
        Percent(h, IDC_RS_PERCENTW, "2000");
        Notify(h, IDOK, BN_CLICKED);
        EXPECT_TRUE(IsWindow(h));
        Percent(h, IDC_RS_PERCENTW, "1000%");
        afxtest::AutoPress::Press(h, IDOK);
    });
    EXPECT_EQ(IDOK, r.result);
    ASSERT_EQ(1u, MessageLog::texts.size());
    EXPECT_EQ("Enter a number from 0.20 to 110.00.", MessageLog::texts[0]);
    EXPECT_DOUBLE_EQ(100, d.curW);
}

TEST(ResizeDialog, SpinnersRunUpwardsWithinTheLimits)
{
    LanguageLibrary lang;
    CDResizeDialog d(LONG(8.5 * kInch), 11 * kInch, 72, 72);
    int lowW = 0, highW = 0, lowH = 0, highH = 0;
    std::string afterSpin;
    Session r(d, [&](HWND h) {
        // The message writes the lower bound through wParam and the upper one through lParam, so
        // both must point to living ints.
        SendDlgItemMessageA(h, IDC_RS_SPINW, UDM_GETRANGE32, WPARAM(&lowW), LPARAM(&highW));
        SendDlgItemMessageA(h, IDC_RS_SPINH, UDM_GETRANGE32, WPARAM(&lowH), LPARAM(&highH));
        SendDlgItemMessageA(h, IDC_RS_SPINW, UDM_SETPOS32, 0, 200);
        // Tells the dialog of the new position the way an up-down control does when its arrows are
        // used.
        SendMessageA(h, WM_VSCROLL, MAKEWPARAM(SB_THUMBPOSITION, 200), LPARAM(GetDlgItem(h, IDC_RS_SPINW)));
        afterSpin = ItemText(h, IDC_RS_INCHESW) + " " + ItemText(h, IDC_RS_PERCENTH);
        afxtest::AutoPress::Press(h, IDCANCEL);
    });
    // Keeping 8.5:11 both run from the larger lower bound to the smaller upper.
    CDResizeDialog::Spin s = d.SpinRanges();
    EXPECT_EQ(s.lowerW, lowW);
    EXPECT_EQ(s.upperW, highW);
    // An up-down control whose lower bound exceeds its upper one counts backwards, so the order
    // matters as much as the values.
    EXPECT_LT(lowW, highW);
    EXPECT_EQ(lowW, lowH);
    EXPECT_EQ(highW, highH);
    EXPECT_EQ("17.00 200%", afterSpin);
}

// With the proportions kept, the side that reaches its limit first also limits the other. For 8 x
// 2 the width stops at 110, so the height stops at 110 / 4 = 27.5; the height cannot go below 0.2,
// so the width cannot go below 0.8.
TEST(ResizeDialog, LimitsFollowTheProportions)
{
    struct Case { double w, h; double maxW, minH, minW, maxH; } cases[] = {
        {4, 6, 110 * 4 / 6.0, 0.2 * 6 / 4.0, 0.2, 110},
        {5, 5, 110, 0.2, 0.2, 110},
        {8, 2, 110, 0.2, 0.2 * 4, 110 / 4.0},
    };
    for (const Case& c : cases) {
        CDResizeDialog d(LONG(c.w * kInch), LONG(c.h * kInch), 100, 100);
        CDResizeDialog::Ranges r = d.EditRanges();
        EXPECT_NEAR(c.maxW, r.maxW, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(c.minH, r.minH, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(c.minW, r.minW, 1e-9) << c.w << "x" << c.h;
        EXPECT_NEAR(c.maxH, r.maxH, 1e-9) << c.w << "x" << c.h;
        // Without proportions each side has the plain limits of 0.2 to 110 inches.
        d.keep = false;
        CDResizeDialog::Ranges free = d.EditRanges();
        EXPECT_EQ(110, free.maxW);
        EXPECT_EQ(0.2, free.minH);
        CDResizeDialog::Spin s = d.SpinRanges();
        // The limits as whole percentages, rounded and at least 1. For the 4 x 6 page the lowest
        // width is 0.2 / 4 = 5 percent and the greatest height 110 / 6 = 1833 percent.
        EXPECT_EQ(std::max(1, int(0.2 / c.w * 100 + 0.5)), s.lowerW);
        EXPECT_EQ(int(110 / c.h * 100 + 0.5), s.upperH);
    }
    // A page without width or height limits nothing to infinity.
    CDResizeDialog flat(0, 6 * kInch, 0, 0);
    // A zero width gives no usable ratio and a zero resolution no pixels, so the dialog falls back
    // to an aspect of 1 and 72 dots per inch.
    EXPECT_EQ(1, flat.aspect);
    EXPECT_EQ(72, flat.xres);
    CDResizeDialog::Spin s = flat.SpinRanges();
    // An infinite percentage forced into an int could come out negative.
    EXPECT_GE(s.upperW, 0);
    EXPECT_EQ(0, flat.PercentW());
}

TEST(ResizeDialog, HelpGoesToTheControl)
{
    LanguageLibrary lang;
    CDResizeDialog d(4 * kInch, 6 * kInch, 300, 300);
    ControlStandIn* control = nullptr;
    Session r(d, [&](HWND h) {
        afxtest::AutoPress::Press(h, IDC_RS_HELP);
        // What Windows sends for F1 on a field: the control's id and its window handle.
        HELPINFO hi = {sizeof hi, HELPINFO_WINDOW, IDC_RS_CMW, GetDlgItem(h, IDC_RS_CMW), 0, {0, 0}};
        SendMessageA(h, WM_HELP, 0, LPARAM(&hi));
        afxtest::AutoPress::Press(h, IDCANCEL);
    });
    control = &r.control;
    auto posted = control->Take(2929);
    // The help for a field came first: the button's click waited in the queue.
    ASSERT_EQ(2u, posted.size());
    // The low word names the field that help was asked for; the Help button sends 1 there instead
    // of its own id.
    EXPECT_EQ(WPARAM((8 << 16) | IDC_RS_CMW), posted[0].first);
    EXPECT_EQ(40271, posted[0].second);
    EXPECT_EQ(WPARAM((8 << 16) | 1), posted[1].first);
    EXPECT_EQ(40271, posted[1].second);
}

// The dialog is never shown here: its size and scaling choice are set directly and ApplyResize is
// called on a fresh page for each case, since it changes the page. When scaling to half, the
// object at 60000 to 70000 shrinks to 30000 to 35000 and still fits the new width of 36000. When
// cutting to that width it starts beyond the edge and is removed.
TEST(ResizeDialog, AcceptedSizeScalesOrCutsThePage)
{
    ComInit com;
    struct Case { bool scale; LONG w, h; RECT expect; int children; } cases[] = {
        // Scaling: the page halves, its objects with it.
        {true, 2 * kInch, 3 * kInch, {1000, 1000, 3000, 3000}, 2},
        // Cutting to 2 x 3 inches: the object far right goes, the other stays.
        {false, 2 * kInch, 3 * kInch, {2000, 2000, 6000, 6000}, 1},
        // A larger page: everything stays where it was.
        {false, 6 * kInch, 8 * kInch, {2000, 2000, 6000, 6000}, 2},
    };
    for (const Case& c : cases) {
        CDPageObject* page = NewPage(4 * kInch, 6 * kInch);
        page->Insert(NewRect(2000, 2000, 6000, 6000), false, false);
        page->Insert(NewRect(60000, 2000, 70000, 6000), false, false);
        page->referenceMark = NewRect(0, 0, 100, 100);
        CDResizeDialog d(4 * kInch, 6 * kInch, 72, 72);
        d.curW = double(c.w) / kInch;
        d.curH = double(c.h) / kInch;
        d.scaleObjects = c.scale;
        ApplyResize(page, d);
        EXPECT_TRUE(SameRect(R(0, 0, c.w, c.h), page->bounds));
        ASSERT_EQ(size_t(c.children), page->children.size());
        EXPECT_TRUE(SameRect(c.expect, page->children[0]->bounds)) << c.scale << " " << c.w;
        EXPECT_TRUE(page->selection.empty());
        // The reference mark survives only when the objects are scaled; any other resize clears
        // it, even one that enlarges the page.
        EXPECT_EQ(c.scale, page->referenceMark != nullptr);
        delete page;
    }
}
