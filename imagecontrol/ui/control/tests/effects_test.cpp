// The control's effects on real images: applied at once or after the
// preview component asked for the parameter, refused with a message, on a
// marked area, two-stage with a reference point or a lasso, the hint of the
// long effect, and undo.
#include "uihost.h"

#include <commctrl.h>

#include <algorithm>

#include "QuirePreview.h"

namespace {

using afxtest::AutoPress;

const COLORREF kGrey = RGB(100, 100, 100);

// An image of 100 x 80 pixels at 72 dpi, centred on the page.
struct Effects : ::testing::Test
{
    UiHost f;
    RECT image = {};
    void SetUp() override
    {
        QuirePreviewClearLog();
        f.AddImage(100, 80, kGrey);
        image = f.BoundsOf(3);
        f.h.Take();
    }
    COLORREF Centre() { return f.PagePixel((image.left + image.right) / 2, (image.top + image.bottom) / 2); }
    bool Saw(WORD code, WORD sub, LPARAM l)
    {
        for (const Notice& n : f.h.Take())
            if (n.code == code && n.sub == sub && n.lParam == l) return true;
        return false;
    }
};

void MoveSlider(HWND dialog, int id, int value)
{
    HWND slider = GetDlgItem(dialog, id);
    SendMessageA(slider, TBM_SETPOS, TRUE, value);
    SendMessageA(dialog, WM_HSCROLL, MAKEWPARAM(TB_THUMBPOSITION, value), LPARAM(slider));
}

TEST_F(Effects, AnEffectWithoutPreviewAppliesAtOnceAsOneStep)
{
    ASSERT_EQ(25000, image.right - image.left);
    EXPECT_EQ(kGrey, Centre());
    AutoPress press(IDCANCEL);
    f.h.Command(40302);
    EXPECT_EQ(0, press.Count()) << "no preview";
    EXPECT_EQ(RGB(155, 155, 155), Centre());
    EXPECT_TRUE(f.Undoable());
    std::vector<Notice> n = f.h.Take();
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{7, 1, 40302, nullptr}));
    EXPECT_NE(n.end(), std::find(n.begin(), n.end(), Notice{7, 2, 40250, nullptr}));
    EXPECT_EQ("", QuirePreviewLog());
    f.im->UndoLast();
    EXPECT_EQ(kGrey, Centre());
    // A command with a wParam is not one.
    f.h.Post(40302, 1, 0);
    EXPECT_EQ(kGrey, Centre());
}

TEST_F(Effects, ThePreviewAsksForTheParameterFirst)
{
    std::string caption;
    AutoPress press([&](HWND dialog) {
        caption = afxtest::TextOf(dialog);
        MoveSlider(dialog, IDC_PREVIEW_SLIDER, 30);
        AutoPress::Press(dialog, IDOK);
    });
    f.h.Command(40300);
    EXPECT_EQ(1, press.Count());
    EXPECT_EQ("Brightness", caption);
    // Owned by the window the control tells (its parent here).
    char owner[64];
    wsprintfA(owner, "SetOwner %x\n", unsigned(UINT_PTR(f.h.ax)));
    EXPECT_EQ(std::string(owner) + "Show 40300 3 100x80x24 1 \"Brightness\" -> 30\n", QuirePreviewLog());
    EXPECT_EQ(RGB(176, 176, 176), Centre());
    EXPECT_TRUE(f.Undoable());
    EXPECT_TRUE(Saw(7, 1, 40300));
}

TEST_F(Effects, CancelInThePreviewLeavesThePageAndNoStep)
{
    AutoPress press(IDCANCEL);
    f.h.Command(40304);
    EXPECT_EQ(1, press.Count());
    EXPECT_EQ(kGrey, Centre());
    EXPECT_FALSE(f.Undoable());
    EXPECT_FALSE(Saw(7, 1, 40304));
    EXPECT_EQ(40250, f.Tool());
}

// A message box (or any box) pressed with OK or Cancel; its texts kept.
struct Boxes
{
    explicit Boxes(UINT button = IDOK)
        : press([this, button](HWND box) {
              texts.push_back(afxtest::TextOf(box) + "|" + press.LastTexts());
              AutoPress::Press(box, button);
          })
    {
    }
    AutoPress press;
    std::vector<std::string> texts;
    bool Said(const char* text) const
    {
        for (const std::string& t : texts)
            if (t.find(text) != std::string::npos) return true;
        return false;
    }
};

TEST_F(Effects, EffectsWithoutATargetAreRefusedWithAMessage)
{
    struct Case { const char* what; const char* message; } cases[] = {
        {"two selected", "Several images are selected"},
        {"two, none selected", "There are several images on the page"},
        {"an area without an image", "There is no image in the marked area"},
        {"no image", "There is no image to work on"},
    };
    f.AddImage(10, 10, RGB(0, 0, 255));
    for (const Case& c : cases) {
        std::string what = c.what;
        if (what == "two selected") {
            f.h.Command(40114);
        } else if (what == "two, none selected") {
            f.h.Command(40115);
        } else if (what == "an area without an image") {
            f.h.Command(40251);
            f.h.Drag(102, 77, 110, 85);
        } else {
            f.h.Command(40250);   // the area goes with the tool
            f.h.Command(40114);
            f.h.Command(40113);
        }
        f.h.Take();
        Boxes boxes;
        f.h.Command(40302);
        ASSERT_EQ(1u, boxes.texts.size()) << c.what;
        EXPECT_TRUE(boxes.Said(c.message)) << c.what << ": " << boxes.texts[0];
        EXPECT_TRUE(boxes.Said("Image control host")) << "the caption is the top window's text";
        EXPECT_FALSE(Saw(7, 1, 40302)) << c.what;
    }
}

TEST_F(Effects, AnAreaReachingBeyondTheImageAsksFirst)
{
    // An area from the page's corner to the image's centre.
    POINT a = UiHost::Device(1000, 1000);
    POINT b = UiHost::Device((image.left + image.right) / 2, (image.top + image.bottom) / 2);
    f.h.Command(40251);
    f.h.Drag(a.x, a.y, b.x, b.y);
    f.h.Take();
    {
        Boxes cancel(IDCANCEL);
        f.h.Command(40302);
        EXPECT_TRUE(cancel.Said("reaches beyond the image"));
    }
    EXPECT_EQ(kGrey, f.PagePixel(image.left + 1000, image.top + 1000));
    EXPECT_FALSE(f.Undoable());
    {
        Boxes ok(IDOK);
        f.h.Command(40302);
        EXPECT_EQ(1u, ok.texts.size());
    }
    // Inside both the area and the image: inverted; the rest of the image not.
    EXPECT_EQ(RGB(155, 155, 155), f.PagePixel(image.left + 1000, image.top + 1000));
    EXPECT_EQ(kGrey, f.PagePixel(image.right - 1000, image.bottom - 1000));
    EXPECT_TRUE(f.Undoable());
    EXPECT_TRUE(Saw(7, 1, 40302));
}

TEST_F(Effects, RotationThroughTransformWithAndWithoutAStep)
{
    EXPECT_EQ(S_OK, f.im->Transform(40272, 0, 90, 1));
    RECT turned = f.BoundsOf(3);
    EXPECT_EQ(image.bottom - image.top, turned.right - turned.left);
    EXPECT_EQ(image.right - image.left, turned.bottom - turned.top);
    EXPECT_TRUE(f.Undoable());
    EXPECT_EQ(S_OK, f.im->Transform(40272, 0, 90, 0));
    RECT back = f.BoundsOf(3);
    EXPECT_EQ(image.right - image.left, back.right - back.left);
    // The one step brings back the page before the first turn.
    f.im->UndoLast();
    EXPECT_EQ(image, f.BoundsOf(3));
    EXPECT_FALSE(f.Undoable());
}

TEST_F(Effects, RedEyeAsksForTheEyesFirstThenPreviewsAtFullResolution)
{
    {
        Boxes told;
        f.h.Command(40318);
        EXPECT_EQ(1u, told.texts.size());
    }
    EXPECT_EQ(40251, f.Tool());
    EXPECT_TRUE(Saw(7, 4, 1));
    EXPECT_FALSE(f.Undoable());
    EXPECT_EQ("RedEye 1\n", QuirePreviewLog().substr(QuirePreviewLog().find('\n') + 1));
    // The user marks the eyes: 10 x 8 pixels of the image.
    POINT a = UiHost::Device(image.left + 2500, image.top + 2500);
    f.h.Drag(a.x, a.y, a.x + 10, a.y + 8);
    QuirePreviewClearLog();
    AutoPress press(IDOK);
    f.h.Command(40318);
    EXPECT_EQ(1, press.Count());
    EXPECT_NE(std::string::npos, QuirePreviewLog().find("Show 40318 3 10x8x24 1 "));
    EXPECT_TRUE(f.Undoable());
    EXPECT_EQ(40250, f.Tool());
}

TEST_F(Effects, TheLassoIsDrawnFirstThenTheEffectAppliesInsideItAndTakesIt)
{
    f.h.Command(40357);
    EXPECT_EQ(40268, f.Tool());
    EXPECT_EQ(kGrey, Centre());
    // A triangle round the image's centre, closed on its first point.
    POINT c = UiHost::Device((image.left + image.right) / 2, (image.top + image.bottom) / 2);
    f.h.Click(c.x - 30, c.y - 25);
    f.h.Click(c.x + 30, c.y - 25);
    f.h.Click(c.x, c.y + 30);
    f.h.Click(c.x - 30, c.y - 25);
    f.h.Pump();
    EXPECT_EQ(RGB(155, 155, 155), Centre());
    EXPECT_EQ(kGrey, f.PagePixel(image.left + 500, image.bottom - 500)) << "outside the lasso";
    EXPECT_EQ(40250, f.Tool());
    EXPECT_TRUE(f.Undoable());
    // The lasso went with the effect: the next one asks for a new lasso.
    f.h.Command(40357);
    EXPECT_EQ(40268, f.Tool());
    EXPECT_EQ(RGB(155, 155, 155), Centre());
}

TEST_F(Effects, CloningFirstPlacesTheReferencePointThenTheBrushPaintsFromIt)
{
    f.h.Command(40355);
    EXPECT_EQ(40267, f.Tool());
    POINT c = UiHost::Device(image.left + 5000, image.top + 5000);
    f.h.Drag(c.x, c.y, c.x + 8, c.y + 8);
    f.h.Pump();
    EXPECT_EQ(40262, f.Tool());
    long effect = 0, w = 0, h = 0, shape = 0;
    VARIANT p;
    VariantInit(&p);
    ASSERT_EQ(S_OK, f.im->GetPaintProperties(&effect, &w, &h, &shape, &p));
    EXPECT_EQ(40355, effect);
    EXPECT_EQ(50, w);
    EXPECT_EQ(2, shape);
    VariantClear(&p);
    // Through Transform nothing is applied and no step taken.
    EXPECT_EQ(S_OK, f.im->Transform(40355, 0, 0, 1));
    EXPECT_FALSE(f.Undoable());
}

LRESULT CALLBACK RecordShows(int code, WPARAM w, LPARAM l);
std::vector<int> g_hintShows;
HHOOK g_hook;

LRESULT CALLBACK RecordShows(int code, WPARAM w, LPARAM l)
{
    const CWPSTRUCT* m = reinterpret_cast<const CWPSTRUCT*>(l);
    char cls[64] = "";
    if (code == HC_ACTION && m->message == WM_SHOWWINDOW && GetClassNameA(m->hwnd, cls, sizeof cls) &&
        std::string(cls) == "CDExampleChildWindow")
        g_hintShows.push_back(int(m->wParam));
    return CallNextHookEx(g_hook, code, w, l);
}

TEST_F(Effects, TheLongEffectShowsTheHintWhileItRuns)
{
    g_hintShows.clear();
    g_hook = SetWindowsHookExA(WH_CALLWNDPROC, &RecordShows, nullptr, GetCurrentThreadId());
    // The library has no such effect: the failure comes back, nothing is told.
    EXPECT_EQ(E_FAIL, f.im->Transform(40342, 0, 5, 1));
    EXPECT_EQ(E_FAIL, f.im->Transform(40342, 0, 5, 1));
    UnhookWindowsHookEx(g_hook);
    EXPECT_EQ((std::vector<int>{1, 0, 1, 0}), g_hintShows);
    HWND hint = FindWindowA("CDExampleChildWindow", nullptr);
    ASSERT_NE(nullptr, hint);
    // Made with the control as its parent: owned by the control's top window.
    EXPECT_EQ(GetAncestor(f.h.control, GA_ROOT), GetWindow(hint, GW_OWNER));
    EXPECT_EQ("Please wait", afxtest::TextOf(hint));
    EXPECT_FALSE(IsWindowVisible(hint));
    EXPECT_FALSE(Saw(7, 1, 40342));
    EXPECT_EQ(kGrey, Centre());
}

TEST_F(Effects, PaintingWithTheFillColourNeedsNoPreview)
{
    AutoPress press(IDCANCEL);
    f.h.Command(40345);
    EXPECT_EQ(0, press.Count());
    EXPECT_EQ(RGB(0, 0, 255), Centre());
    EXPECT_TRUE(Saw(7, 1, 40345));
}

TEST_F(Effects, TheRedEyeStagesOfTheComponent)
{
    {
        Boxes told;
        EXPECT_EQ(S_OK, f.im->ShowRedEyeDialog(1));
        EXPECT_EQ(1u, told.texts.size());
    }
    EXPECT_EQ(E_INVALIDARG, f.im->ShowRedEyeDialog(2));
}
}  // namespace
