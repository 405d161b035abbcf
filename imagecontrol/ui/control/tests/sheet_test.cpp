// The object property sheet of the hosted control, opened by its command
// and driven page by page as the user would: the text page with its
// preview, the line and fill page with the colour choosers, the brush page
// with its preview and brush-shape control; OK applies one step, Cancel
// nothing; help goes to the host.
#include "uihost.h"

#include <commctrl.h>
#include <prsht.h>

#include <functional>

#include "DDialogIds.h"
#include "QuireBrushShape.h"

namespace {

using afxtest::AutoPress;

// Boxes in page units, 250 to a pixel at 72 dots per inch: kRect is 25000 x 11000 units, so 100 x
// 44 pixels on the 200 x 150 pixel page that Only makes. All three lie inside that page's 50000 x
// 37500 units.
const RECT kText = {5000, 5000, 30000, 12000};
const RECT kRect = {5000, 15000, 30000, 26000};
const RECT kArrow = {5000, 30000, 30000, 34000};

// A page of one object of a type (4 text, 5 arrow, 7 rectangle), selected;
// the undo stack empty.
struct Sheet : ::testing::Test
{
    UiHost f;
    // Zero means there is no page to drop, which lets Drop run before the first page and again
    // after the last.
    long page = 0;
    void TearDown() override { Drop(); }
    void Drop()
    {
        if (!page) return;
        // The control is taken off the page before the page is deleted, so that it does not go on
        // showing a page that is gone.
        f.im->SetPage(0);
        f.im->DeletePage(page);
        page = 0;
    }
    // Drops the page before, so a test may call this several times with different types. It must
    // stay void, because the ASSERT macros return without a value; a failed one ends this helper
    // and not the test that called it.
    void Only(LONG type)
    {
        Drop();
        Gems g;
        g.Page(50000, 37500);
        if (type == 4) g.Text(kText, "Hello");
        else g.Rect(type == 5 ? kArrow : kRect, RGB(0, 0, 0), RGB(255, 0, 0), false, 0, type);
        page = PageFromGems(f.im, g);
        ASSERT_NE(0, page);
        ASSERT_EQ(S_OK, f.im->SetPage(page));
        // The sheet edits the selection, so the one object on the page has to be selected before
        // it opens.
        f.h.Command(40114);   // select all
        // Takes out the notices of the setup, so that a later Take in a test shows what the sheet
        // caused.
        f.h.Take();
    }
    // Opens the sheet at page `start` (the command's wParam less one) and
    // runs `onSheet` on it; `onOther` gets every other dialog it opens (the
    // colour dialogs). Returns the sheet's count of pages.
    int Open(int start, std::function<void(HWND sheet, HWND page)> onSheet,
             std::function<void(HWND)> onOther = nullptr)
    {
        // Stays 0 when no sheet comes up, so a wrong count of pages also tells that nothing
        // opened. It is declared before the AutoPress that refers to it and so outlives it.
        int pages = 0;
        // Called for the sheet and also for a chooser opened from it; the chooser's call comes
        // while onSheet is still inside the Click that opened it. A plain dialog answers the
        // request for a tab control with null, which tells the two apart.
        AutoPress press([&](HWND d) {
            if (!PropSheet_GetTabControl(d)) {
                // Without a handler an unexpected dialog is cancelled, since a modal dialog left
                // open would keep the test waiting.
                if (onOther) onOther(d);
                else AutoPress::Press(d, IDCANCEL);
                return;
            }
            pages = TabCtrl_GetItemCount(PropSheet_GetTabControl(d));
            // The callback gets the page shown at the start and has to end with Ok or Cancel, as
            // nothing here closes the sheet for it.
            onSheet(d, PropSheet_GetCurrentPageHwnd(d));
        });
        // The command counts pages from one in its wParam: start 0 is sent as 1, start 2 as 3.
        f.h.Post(40269, WPARAM(start + 1), 0);
        // Exactly one sheet must have come up. Choosers opened on the way have other captions and
        // do not disturb the count.
        EXPECT_EQ(1, std::count_if(press.Captions().begin(), press.Captions().end(),
                                   [](const std::string& c) { return c == "Properties"; }));
        return pages;
    }
    bool Undoable() { return f.Undoable(); }
};

// BM_CLICK is sent, not posted, so it returns after the page has handled the click. For a colour
// button that is after its modal chooser has closed, and tests may read the page's new state on
// the next line.
void Click(HWND page, int id) { SendDlgItemMessageA(page, id, BM_CLICK, 0, 0); }
bool Checked(HWND page, int id) { return IsDlgButtonChecked(page, id) == BST_CHECKED; }
// The macro posts its message, so the sheet and its pages still exist when this returns; the
// button takes effect once the sheet's message loop reaches it.
void Ok(HWND sheet) { PropSheet_PressButton(sheet, PSBTN_OK); }
void Cancel(HWND sheet) { PropSheet_PressButton(sheet, PSBTN_CANCEL); }

// Selects the combo box entry with the text and tells the page.
void Choose(HWND page, int id, const char* text)
{
    HWND combo = GetDlgItem(page, id);
    // Starting at -1 searches the whole list from its top, and the match is of the full text: "10"
    // does not find "100".
    LRESULT i = SendMessageA(combo, CB_FINDSTRINGEXACT, WPARAM(-1), LPARAM(text));
    ASSERT_NE(CB_ERR, i) << text;
    // CB_SETCURSEL does not send CBN_SELCHANGE to the parent. Without the message sent by hand
    // after it the page would keep its old value.
    SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
    SendMessageA(page, WM_COMMAND, MAKEWPARAM(id, CBN_SELCHANGE), LPARAM(combo));
}

std::string Selected(HWND page, int id)
{
    HWND combo = GetDlgItem(page, id);
    LRESULT i = SendMessageA(combo, CB_GETCURSEL, 0, 0);
    // No selection is a state the tests expect, for a face or a layout that the list lacks, so it
    // gets a text of its own to compare with.
    if (i == CB_ERR) return "(none)";
    char text[128] = "";
    // CB_GETLBTEXT is not told the size of the buffer, so the entries read here have to fit into
    // 127 characters.
    SendMessageA(combo, CB_GETLBTEXT, WPARAM(i), LPARAM(text));
    return text;
}

std::string Text(HWND page, int id)
{
    char text[128] = "";
    GetDlgItemTextA(page, id, text, sizeof text);
    return text;
}

// The colour of the bar a colour button shows (below its picture).
COLORREF BarColour(HWND page, int id)
{
    HWND b = GetDlgItem(page, id);
    // The button keeps its bitmap; the handle is borrowed and must not be deleted here.
    HBITMAP bmp = reinterpret_cast<HBITMAP>(SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0));
    BITMAP info = {};
    if (!bmp || !GetObjectA(bmp, sizeof info, &info)) return CLR_INVALID;
    HDC dc = CreateCompatibleDC(nullptr);
    HGDIOBJ old = SelectObject(dc, bmp);
    // Samples the middle column a little above the lowest fifth. For a bitmap 20 high the row is
    // 20 - 4 - 2.5 = 13.5, cut to 13. If the layout of the button's picture changes, this row has
    // to follow.
    COLORREF c = GetPixel(dc, info.bmWidth / 2, int(info.bmHeight - 0.2 * info.bmHeight - 2.5));
    // The bitmap is selected out before the DC goes, since the button still uses it.
    SelectObject(dc, old);
    DeleteDC(dc);
    return c;
}

// The second instance of the control in a page's item.
CComPtr<IDImage> Nested(HWND page, int id)
{
    CComPtr<IUnknown> unknown;
    CComQIPtr<IDImage> image;
    // The assignment asks the hosted object for IDImage. An item without a control, or with a
    // control of another kind, gives a null pointer, so callers test the result before using it.
    if (SUCCEEDED(AtlAxGetControl(GetDlgItem(page, id), &unknown))) image = unknown;
    return CComPtr<IDImage>(image);
}

struct Font { long size, weight; std::string face; };
Font FontOf(IDImage* im)
{
    long valid, size, w, esc, ori, weight, it, un, st, cs, op, cp, q, pf;
    BSTR face = nullptr;
    im->GetTextFont(1, &valid, &size, &w, &esc, &ori, &weight, &it, &un, &st, &cs, &op, &cp, &q, &pf, &face);
    // Narrow makes the struct's own copy of the name, so this has to come before the BSTR, which
    // is the caller's to free, is released.
    Font f{size, weight, Narrow(face)};
    SysFreeString(face);
    return f;
}

// The distance is in page units, 250 to a point: the page's field shows 12 where this holds 3000.
struct Shadow { long on, distance; };
Shadow ShadowOf(IDImage* im)
{
    long valid, art, on, distance, direction, colour, intensity;
    im->GetTextShadowArt(1, &valid, &art, &on, &distance, &direction, &colour, &intensity);
    return Shadow{on, distance};
}

// Colours come back as long, which is why the tests cast RGB values before they compare.
struct TextColours { long transparent, back, fore; };
TextColours ColoursOf(IDImage* im)
{
    long valid, transparent, back, fore, align;
    im->GetTextColor(1, &valid, &transparent, &back, &fore, &align);
    return TextColours{transparent, back, fore};
}

void SetShadow(IDImage* im, long on, long distance)
{
    // Takes the distance in page units, so callers multiply points by 250.
    im->SetTextShadowArt(1, 0x80000 | 0x10000, 0, on, distance, 0, 0, 0);
}

// Opens the sheet twice: once cancelled, to see the empty face choice, and once with edits to
// size, weight and face. The sheet's values, the preview's, the object's after OK and the object's
// after one undo are compared in turn. The point size goes 12, 10, 12 and the shadow distance
// 3000, 2500, 3000.
TEST_F(Sheet, TheTextPageShowsTheTextsAttributesAndOkAppliesItsEditsAsOneStep)
{
    Only(4);
    // "Arial" stands for another face here: it is no TrueType face of the
    // list, which shows none then.
    Font preview{};
    Open(0, [&](HWND sheet, HWND page) {
        EXPECT_EQ("(none)", Selected(page, IDC_TP_FACE));
        Cancel(sheet);
    });
    BSTR serif = SysAllocString(L"Liberation Serif");
    // The zeros beside the face are not applied: the size still reads 12 below.
    f.im->SetTextFont(1, 0x2000, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, serif);
    SysFreeString(serif);
    // Puts the distance at the full 12 points, so that a smaller size has to push it down. This is
    // a step of its own on the undo stack and has to outlive the undo at the end.
    SetShadow(f.im, 1, 12 * 250);
    ASSERT_EQ(12, FontOf(f.im).size);
    Open(0, [&](HWND sheet, HWND page) {
        EXPECT_EQ("12", Selected(page, IDC_TP_SIZE));
        EXPECT_EQ("Liberation Serif", Selected(page, IDC_TP_FACE));
        EXPECT_EQ("12", Text(page, IDC_TP_DISTANCE));
        EXPECT_TRUE(Checked(page, IDC_TP_SHADOW));
        EXPECT_FALSE(Checked(page, IDC_TP_BOLD));
        EXPECT_EQ("Straight Line", Selected(page, IDC_TP_CURVE));
        // A smaller size pulls the shadow distance down with it.
        Choose(page, IDC_TP_SIZE, "10");
        EXPECT_EQ("10", Text(page, IDC_TP_DISTANCE));
        Click(page, IDC_TP_BOLD);
        Choose(page, IDC_TP_FACE, "Liberation Mono");
        // The preview is read while the page is up, because the nested control belongs to the page
        // and goes with it. If there is none, the zeros in `preview` fail the checks below.
        CComPtr<IDImage> nested = Nested(page, IDC_TP_PREVIEW);
        if (nested) preview = FontOf(nested);
        Ok(sheet);
    });
    EXPECT_EQ(10, preview.size) << "the preview shows the edits";
    EXPECT_EQ(700, preview.weight);
    Font font = FontOf(f.im);
    EXPECT_EQ(10, font.size);
    EXPECT_EQ(700, font.weight);
    EXPECT_EQ("Liberation Mono", font.face);
    // 10 points of 250 units: the distance pulled down in the field reached the object too.
    EXPECT_EQ(2500, ShadowOf(f.im).distance);
    std::vector<Notice> n = f.h.Take();
    // Looked for anywhere among the notices, as others may come with it. The cancelled sheet sends
    // the same one, so it tells of the sheet's end and not of a change.
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{6, 0, 0, nullptr}));
    // One step: the one undo brings back the size and the weight, and the
    // shadow step before it is still there.
    f.im->UndoLast();
    // Selects the text again, so that the readings do not depend on what the undo left selected.
    f.h.Command(40114);
    EXPECT_EQ("Liberation Serif", FontOf(f.im).face);
    EXPECT_EQ(12, FontOf(f.im).size);
    EXPECT_EQ(400, FontOf(f.im).weight);
    EXPECT_EQ(3000, ShadowOf(f.im).distance);
}

TEST_F(Sheet, CancelLeavesTheSelectionAndTheUndoStackAsTheyWere)
{
    Only(4);
    // The last check says something only if the stack was empty before the sheet opened.
    ASSERT_FALSE(Undoable());
    Open(0, [&](HWND sheet, HWND page) {
        // Two edits are made first, so that there is something for Cancel to throw away.
        Click(page, IDC_TP_BOLD);
        Click(page, IDC_TP_ITALIC);
        Cancel(sheet);
    });
    EXPECT_EQ(400, FontOf(f.im).weight);
    EXPECT_FALSE(Undoable());
    std::vector<Notice> n = f.h.Take();
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{6, 0, 0, nullptr}));
}

TEST_F(Sheet, TheShadowDistanceIsKeptWithinThePointSize)
{
    Only(4);
    Open(0, [&](HWND sheet, HWND page) {
        Choose(page, IDC_TP_SIZE, "24");
        Click(page, IDC_TP_SHADOW);
        // The click toggles the box, so this makes sure that it ended ticked and not cleared.
        ASSERT_TRUE(Checked(page, IDC_TP_SHADOW));
        // Typed as the user types: the field's update runs the check.
        HWND edit = GetDlgItem(page, IDC_TP_DISTANCE);
        // Selects the old number, so that the typed one replaces it and is not inserted into it.
        SendMessageA(edit, EM_SETSEL, 0, -1);
        SendMessageA(edit, EM_REPLACESEL, TRUE, LPARAM("300"));
        Ok(sheet);
    });
    Shadow s = ShadowOf(f.im);
    EXPECT_EQ(1, s.on);
    // The typed 300 is cut to the chosen size: 24 points of 250 units are 6000.
    EXPECT_EQ(24 * 250, s.distance);
}

TEST_F(Sheet, TransparencySurvivesACancelledBackgroundChoiceAndAnAcceptedOneEndsIt)
{
    Only(4);
    int colourDialogs = 0;
    bool accept = false;
    // Each flag starts at the opposite of what is expected, so a callback that never ran fails the
    // checks.
    bool ticked = false, tickedAfterCancel = false, tickedAfterOk = true;
    Open(
        0,
        [&](HWND sheet, HWND page) {
            // The text is transparent, and the button shows no colour.
            ticked = Checked(page, IDC_TP_TRANSPARENT);
            EXPECT_EQ(GetSysColor(COLOR_BTNFACE), BarColour(page, IDC_TP_BACKCOLOUR));
            Click(page, IDC_TP_BACKCOLOUR);   // cancelled
            tickedAfterCancel = Checked(page, IDC_TP_TRANSPARENT);
            EXPECT_EQ(GetSysColor(COLOR_BTNFACE), BarColour(page, IDC_TP_BACKCOLOUR));
            // Set before the click, because the chooser opens and is answered inside it.
            accept = true;
            Click(page, IDC_TP_BACKCOLOUR);   // a colour chosen
            tickedAfterOk = Checked(page, IDC_TP_TRANSPARENT);
            EXPECT_EQ(RGB(1, 2, 3), BarColour(page, IDC_TP_BACKCOLOUR));
            Ok(sheet);
        },
        [&](HWND colour) {
            ++colourDialogs;
            if (accept) afxtest::TypeColour(colour, RGB(1, 2, 3));
            AutoPress::Press(colour, accept ? IDOK : IDCANCEL);
        });
    EXPECT_EQ(2, colourDialogs);
    EXPECT_TRUE(ticked);
    EXPECT_TRUE(tickedAfterCancel);
    EXPECT_FALSE(tickedAfterOk);
    // Read from the object after OK, which shows that the choice went beyond the page's own
    // controls.
    TextColours c = ColoursOf(f.im);
    EXPECT_EQ(0, c.transparent);
    EXPECT_EQ(long(RGB(1, 2, 3)), c.back);
}

TEST_F(Sheet, HelpOfThePagesGoesToTheHost)
{
    Only(4);
    // A text-art layout the list does not have (a host may set it) shows
    // none.
    f.im->SetTextShadowArt(1, 0x40000, 3, 0, 0, 0, 0, 0);
    std::string layout;
    // Sub 8 carries a help topic of the item itself. Items without one, here OK and the strength
    // slider, are expected to give sub 1 with the id of the sheet's command.
    struct Case { int page, item; WORD sub; LPARAM topic; } cases[] = {
        {0, IDC_TP_FACE, 8, 106},      {0, IDC_TP_ALIGNCENTRE, 8, 117}, {0, IDC_TP_ALIGNRIGHT, 8, 118},
        {0, IDC_TP_DIRECTION0 + 5, 8, 122}, {0, IDC_TP_DISTANCE, 8, 121},
        {1, IDC_LP_NOFILL, 8, 102},    {1, IDC_LP_NOLINE, 8, 103},     {1, IDC_LP_STYLEDART, 8, 105},
        {1, IDC_LP_ENDHEAD, 8, 104},   {1, IDOK, 1, 40269},            {2, IDC_IP_STRENGTH, 1, 40269},
    };
    Open(0, [&](HWND sheet, HWND first) {
        layout = Selected(first, IDC_TP_CURVE);
        for (const Case& c : cases) {
            PropSheet_SetCurSel(sheet, nullptr, c.page);
            // Fetched anew for each case, since every page has its own window and the one handed
            // to the callback is the first page's.
            HWND page = PropSheet_GetCurrentPageHwnd(sheet);
            // Stands in for F1 on an item: the page gets the same message with the item's id,
            // without a need for focus or keys.
            HELPINFO hi = {};
            hi.cbSize = sizeof hi;
            hi.iContextType = HELPINFO_WINDOW;
            hi.iCtrlId = c.item;
            SendMessageA(page, WM_HELP, 0, LPARAM(&hi));
        }
        // The Help button of a page.
        PSHNOTIFY n = {};
        // Sent straight to the page as the sheet would do it. The page shown by now is the one of
        // the last case, the brush page.
        n.hdr.hwndFrom = sheet;
        n.hdr.code = UINT(PSN_HELP);
        SendMessageA(PropSheet_GetCurrentPageHwnd(sheet), WM_NOTIFY, 0, LPARAM(&n));
        Cancel(sheet);
    });
    EXPECT_EQ("(none)", layout);
    std::vector<Notice> seen;
    for (const Notice& n : f.h.Take())
        if (n.code == 8) seen.push_back(n);
    // Has to stop the test on a wrong count, because the loop indexes `seen` by case and back()
    // needs an entry. The one more is the Help button's.
    ASSERT_EQ(std::size(cases) + 1, seen.size());
    for (size_t i = 0; i < std::size(cases); ++i) {
        EXPECT_EQ(cases[i].sub, seen[i].sub) << cases[i].item;
        EXPECT_EQ(cases[i].topic, seen[i].lParam) << cases[i].item;
    }
    EXPECT_EQ((Notice{8, 1, 40269, nullptr}), seen.back());
}

TEST_F(Sheet, TheLinePageChecksTheWidthOfThePen)
{
    Only(7);
    // Widths in page units. A width between two buttons ticks the lower one: 749 still gives 253
    // and 750 the next, 2999 gives 255 and 3000 gives 256. A pen of -1 is no line, while 0 is the
    // thinnest.
    struct Case { long pen; int button; } cases[] = {
        {-1, IDC_LP_NOLINE}, {0, 252}, {499, 252}, {600, 253}, {749, 253}, {750, 254}, {2999, 255}, {3000, 256},
    };
    for (const Case& c : cases) {
        f.im->SetVectorStyle(1, 0x10, c.pen, 0, 0, 0);
        int checked = 0;
        Open(1, [&](HWND sheet, HWND page) {
            // Walks the whole row of width buttons, whose ids must stay consecutive up to the one
            // for no line. One tick leaves its id, none leaves 0, and a second turns the result
            // into -1, which further ticks keep.
            for (int id = IDC_LP_WIDTH1; id <= IDC_LP_NOLINE; ++id)
                if (Checked(page, id)) checked = checked ? -1 : id;
            Cancel(sheet);
        });
        EXPECT_EQ(c.button, checked) << c.pen;
    }
}

TEST_F(Sheet, ArrowHeadsFollowThePenWidth)
{
    Only(5);
    // A head is four pens long and three wide: pen 1000 gives 4000 and 3000. Below 250 the pen
    // counts as 250, so 100 gives 1000 and 750. In the last case the width button sets the pen to
    // 4000, hence 16000 and 12000. startLen and endLen only say whether that end has a head.
    struct Case { long pen; int width, heads, style; long length, headWidth, startLen, endLen, styleValue; } cases[] = {
        {1000, 0, IDC_LP_BOTHHEADS, IDC_LP_STYLETRIANGLE, 4000, 3000, 1, 1, 2},
        {100, 0, IDC_LP_ENDHEAD, IDC_LP_STYLEDART, 1000, 750, 0, 1, 4},
        {250, IDC_LP_WIDTH16, IDC_LP_STARTHEAD, IDC_LP_STYLEOPEN, 16000, 12000, 1, 0, 1},
    };
    for (const Case& c : cases) {
        f.im->SetVectorStyle(1, 0x10, c.pen, 0, 0, 0);
        Open(1, [&](HWND sheet, HWND page) {
            // Clicked in the same session as the heads, so their size has to come from the new
            // width and not from the 250 set before.
            if (c.width) Click(page, c.width);
            Click(page, c.heads);
            Click(page, c.style);
            Ok(sheet);
        });
        long valid, sl, sw, ss, el, ew, es;
        f.im->GetArrowStyle(1, &valid, &sl, &sw, &ss, &el, &ew, &es);
        // An end without a head reads back with length 0. The width is compared at an end that has
        // one, the start if both do.
        EXPECT_EQ(c.startLen ? c.length : 0, sl) << c.pen;
        EXPECT_EQ(c.endLen ? c.length : 0, el) << c.pen;
        EXPECT_EQ(c.headWidth, c.startLen ? sw : ew) << c.pen;
        // The style goes to both ends, also to the one that shows no head.
        EXPECT_EQ(c.styleValue, ss) << c.pen;
        EXPECT_EQ(c.styleValue, es) << c.pen;
    }
}

TEST_F(Sheet, TheFillChooserCancelledOnNoFillGoesBackToNoFill)
{
    Only(7);
    bool accept = false;
    bool noFillAfterCancel = false, noFillAfterOk = true;
    COLORREF barAfterCancel = 0, barAfterOk = 0;
    Open(
        1,
        [&](HWND sheet, HWND page) {
            EXPECT_TRUE(Checked(page, IDC_LP_NOFILL));
            EXPECT_EQ(GetSysColor(COLOR_3DFACE), BarColour(page, IDC_LP_FILLCOLOUR));
            // `accept` is still false, so this chooser is cancelled; the second click gets the
            // colour.
            Click(page, IDC_LP_FILLCOLOUR);
            noFillAfterCancel = Checked(page, IDC_LP_NOFILL);
            // Kept for the check after the sheet, since the button and its bitmap are gone by
            // then.
            barAfterCancel = BarColour(page, IDC_LP_FILLCOLOUR);
            accept = true;
            Click(page, IDC_LP_FILLCOLOUR);
            noFillAfterOk = Checked(page, IDC_LP_NOFILL);
            barAfterOk = BarColour(page, IDC_LP_FILLCOLOUR);
            Ok(sheet);
        },
        [&](HWND colour) {
            if (accept) afxtest::TypeColour(colour, RGB(0, 128, 0));
            AutoPress::Press(colour, accept ? IDOK : IDCANCEL);
        });
    EXPECT_TRUE(noFillAfterCancel);
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), barAfterCancel) << "the button shows no fill too";
    EXPECT_FALSE(noFillAfterOk);
    EXPECT_EQ(RGB(0, 128, 0), barAfterOk);
    long valid, filled, fill, border;
    f.im->GetVectorColor(1, &valid, &filled, &fill, &border);
    // Choosing a colour has to turn the filling on as well, as the rectangle had none.
    EXPECT_EQ(1, filled);
    EXPECT_EQ(long(RGB(0, 128, 0)), fill);
}

TEST_F(Sheet, GreyScaleModeLeavesTheBrushPageOutAndChoosesGreys)
{
    Only(7);
    // Set before the sheet opens, because the mode decides which pages it gets.
    f.im->SetGrayScaleMode(1);
    int current = -1;
    std::string greyCaption;
    int pages = Open(
        2,
        [&](HWND sheet, HWND) {
            // Read before the page is changed below, to catch the page the sheet chose itself.
            // Index 2 was asked for, but the two pages left are 0 and 1.
            current = PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet));
            PropSheet_SetCurSel(sheet, nullptr, 1);
            Click(PropSheet_GetCurrentPageHwnd(sheet), IDC_LP_LINECOLOUR);
            Ok(sheet);
        },
        [&](HWND grey) {
            greyCaption = afxtest::TextOf(grey);
            // The grey chooser offers buttons in place of a free colour; the one 16 after the
            // first has to arrive as the line colour 132, 132, 132.
            Click(grey, IDC_GC_FIRST + 16);
            AutoPress::Press(grey, IDOK);
        });
    EXPECT_EQ(2, pages);
    EXPECT_EQ(0, current) << "a start page beyond the pages opens the first";
    EXPECT_NE("", greyCaption);
    long valid, filled, fill, border;
    f.im->GetVectorColor(1, &valid, &filled, &fill, &border);
    EXPECT_EQ(long(RGB(132, 132, 132)), border);
}

TEST_F(Sheet, TheBrushPageSetsUpTheEffectItsStrengthAndTheBrush)
{
    Only(7);
    VARIANT p;
    VariantInit(&p);
    p.vt = VT_I4;
    p.lVal = 10;
    // Effect, width, height, shape and strength, in the order in which GetPaintProperties returns
    // them at the end. The brush page has to start from these values.
    f.im->SetPaintProperties(40343, 30, 30, 1, p);
    struct Seen
    {
        long data = 0, min = 0, max = 0, pos = 0;
        std::string minLabel, maxLabel, size;
        bool same = false, rect = false;
        // Starts at values that no check expects, so a preview or shape control that could not be
        // reached shows up as a failure.
        long images = -1, shape = 0;
        bool undoable = false;
    } first, second;
    bool oneStep = false;
    long setUpAt = 0;
    Open(2, [&](HWND sheet, HWND page) {
        HWND combo = GetDlgItem(page, IDC_IP_EFFECT);
        HWND strength = GetDlgItem(page, IDC_IP_STRENGTH);
        auto look = [&](Seen& s) {
            // The effect's id is kept as the entry's data, so the test need not know the text
            // shown for it.
            s.data = long(SendMessageA(combo, CB_GETITEMDATA, SendMessageA(combo, CB_GETCURSEL, 0, 0), 0));
            s.min = long(SendMessageA(strength, TBM_GETRANGEMIN, 0, 0));
            s.max = long(SendMessageA(strength, TBM_GETRANGEMAX, 0, 0));
            s.pos = long(SendMessageA(strength, TBM_GETPOS, 0, 0));
            s.minLabel = Text(page, IDC_IP_MIN);
            s.maxLabel = Text(page, IDC_IP_MAX);
            s.size = Text(page, IDC_IP_SIZELABEL);
            s.same = Checked(page, IDC_IP_SAMESIZE);
            s.rect = Checked(page, IDC_IP_RECTANGLE);
            CComPtr<IDImage> nested = Nested(page, IDC_IP_PREVIEW);
            if (nested) {
                nested->GetNumberBitmaps(&s.images);
                long time = 0, undo = 0;
                nested->IsUndoAvailable(&time, &undo);
                s.undoable = undo != 0;
            }
            CComPtr<IUnknown> unknown;
            if (SUCCEEDED(AtlAxGetControl(GetDlgItem(page, IDC_IP_SHAPE), &unknown))) {
                CComQIPtr<IDBrushShape> brush(unknown);
                if (brush) brush->get_Shape(&s.shape);
            }
        };
        look(first);
        // Another effect: its range, at the default plus a page.
        LRESULT n = SendMessageA(combo, CB_GETCOUNT, 0, 0);
        for (LRESULT i = 0; i < n; ++i)
            if (SendMessageA(combo, CB_GETITEMDATA, WPARAM(i), 0) == 40300) SendMessageA(combo, CB_SETCURSEL, WPARAM(i), 0);
        // The selection was set by message, which does not notify the page, so the page is told by
        // hand.
        SendMessageA(page, WM_COMMAND, MAKEWPARAM(IDC_IP_EFFECT, CBN_SELCHANGE), LPARAM(combo));
        // Read before the strength is moved, to catch the position the page chose for the new
        // effect.
        setUpAt = long(SendMessageA(strength, TBM_GETPOS, 0, 0));
        // The strength moved twice: the preview keeps one step, of the last.
        for (int v : {40, 60}) {
            // Setting the position does not send WM_HSCROLL either; the message after it makes the
            // page take the value and redo the preview.
            SendMessageA(strength, TBM_SETPOS, TRUE, v);
            SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, v), LPARAM(strength));
        }
        // The width with the same height.
        HWND width = GetDlgItem(page, IDC_IP_WIDTH);
        // The box for the same size is still ticked, so the height has to follow and the label
        // becomes 44 x 44.
        SendMessageA(width, TBM_SETPOS, TRUE, 44);
        SendMessageA(page, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, 44), LPARAM(width));
        Click(page, IDC_IP_ELLIPSE);
        look(second);
        // Only the last strength's step is left on the preview.
        CComPtr<IDImage> nested = Nested(page, IDC_IP_PREVIEW);
        if (nested) {
            // Comes after the second look, because it changes the preview. After this one undo
            // nothing may be left, though the effect was chosen and the strength moved twice. The
            // stack is the preview's own.
            nested->UndoLast();
            long time = 0, undo = 1;
            nested->IsUndoAvailable(&time, &undo);
            oneStep = undo == 0;
        }
        Ok(sheet);
    });
    EXPECT_EQ(40343, first.data);
    EXPECT_EQ(4, first.min);
    EXPECT_EQ(64, first.max);
    EXPECT_EQ(10, first.pos) << "the record's strength, within the range";
    EXPECT_EQ("4", first.minLabel);
    EXPECT_EQ("64", first.maxLabel);
    EXPECT_EQ("30 x 30", first.size);
    EXPECT_TRUE(first.same);
    EXPECT_TRUE(first.rect);
    EXPECT_EQ(1, first.shape);
    EXPECT_EQ(1, first.images) << "the sample picture";
    EXPECT_FALSE(first.undoable);

    EXPECT_EQ(40300, second.data);
    EXPECT_EQ(0 + 20, setUpAt) << "a new effect starts at its default plus a page";
    EXPECT_EQ(-100, second.min);
    EXPECT_EQ(100, second.max);
    EXPECT_EQ(60, second.pos);
    EXPECT_EQ("44 x 44", second.size);
    EXPECT_EQ(2, second.shape);
    EXPECT_EQ(1, second.images);
    EXPECT_TRUE(second.undoable);
    EXPECT_TRUE(oneStep);

    long effect = 0, w = 0, h = 0, shape = 0;
    // Emptied before it is used again, as the call below fills it anew.
    VariantClear(&p);
    ASSERT_EQ(S_OK, f.im->GetPaintProperties(&effect, &w, &h, &shape, &p));
    EXPECT_EQ(40300, effect);
    EXPECT_EQ(44, w);
    EXPECT_EQ(44, h);
    EXPECT_EQ(2, shape);
    EXPECT_EQ(VT_I4, p.vt);
    EXPECT_EQ(60, p.lVal);
    VariantClear(&p);
}

TEST_F(Sheet, ThePropertiesCommandOpensThePageOfTheFirstSelected)
{
    struct Case { LONG type; int page; } cases[] = {{4, 0}, {7, 1}};
    for (const Case& c : cases) {
        Only(c.type);
        // Stays -1 if no sheet opens, which matches neither case.
        int current = -1;
        AutoPress press([&](HWND sheet) {
            current = PropSheet_HwndToIndex(sheet, PropSheet_GetCurrentPageHwnd(sheet));
            Cancel(sheet);
        });
        // Sent directly and not through Open, because Open always names a start page and here the
        // type of the object has to decide: text gives page 0, the rectangle page 1.
        f.h.Command(40269);
        EXPECT_EQ(c.page, current) << c.type;
    }
}

}  // namespace
