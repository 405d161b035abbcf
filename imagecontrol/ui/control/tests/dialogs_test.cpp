// The page-size dialog opened by the hosted control's command, and
// calendars made through IDImage on the control's page.
#include "uihost.h"

#include "DDialogIds.h"

namespace {

using afxtest::AutoPress;

struct Dialogs : ::testing::Test
{
    UiHost f;
    long Width()
    {
        long w = 0;
        f.im->get_Width(&w);
        return w;
    }
    long Height()
    {
        long h = 0;
        f.im->get_Height(&h);
        return h;
    }
};

// Half the size in percent (the proportions kept), scaling the objects or
// not, then OK or Cancel.
void Halve(HWND d, bool scale, UINT button)
{
    ShowWindow(d, SW_SHOWNORMAL);
    SetDlgItemTextA(d, IDC_RS_PERCENTW, "50%");
    SendMessageA(d, WM_COMMAND, MAKEWPARAM(IDC_RS_PERCENTW, CBN_EDITCHANGE), LPARAM(GetDlgItem(d, IDC_RS_PERCENTW)));
    if (!scale) CheckDlgButton(d, IDC_RS_SCALE, BST_UNCHECKED);
    AutoPress::Press(d, button);
}

TEST_F(Dialogs, ThePageSizeCommandScalesOrCutsThePageAsOneStep)
{
    f.AddImage(100, 80, RGB(100, 100, 100));
    RECT image = f.BoundsOf(3);
    ASSERT_EQ(50000, Width());
    // The image lies in the page's middle: cutting keeps its left edge and
    // cuts it at the new right edge; scaling halves it and its place.
    struct Case { bool scale; UINT button; long width, height; RECT image; } cases[] = {
        {false, IDCANCEL, 50000, 37500, image},
        {false, IDOK, 25000, 18750, {image.left, image.top, 25000, 18750}},
        {true, IDOK, 25000, 18750, {image.left / 2, image.top / 2, image.right / 2, image.bottom / 2}},
    };
    for (const Case& c : cases) {
        int shown = 0;
        AutoPress press([&](HWND d) {
            ++shown;
            Halve(d, c.scale, c.button);
        });
        f.h.Command(40271);
        EXPECT_EQ(1, shown);
        EXPECT_EQ(c.width, Width()) << c.scale << c.button;
        EXPECT_EQ(c.height, Height()) << c.scale << c.button;
        EXPECT_EQ(c.image, f.BoundsOf(3)) << c.scale << c.button;
        EXPECT_EQ(c.button == IDOK, f.Undoable());
        if (c.button == IDOK) {
            f.im->UndoLast();
            EXPECT_EQ(50000, Width());
            EXPECT_EQ(image, f.BoundsOf(3));
        }
    }
}

TEST_F(Dialogs, ACalendarFillsThePlaceholderImageAndTakesTheHostsPage)
{
    // The picture frame, then the placeholder over it (the last image).
    f.AddImage(100, 80, RGB(100, 100, 100));
    RECT picture = f.BoundsOf(3);
    f.AddImage(40, 40, RGB(0, 0, 255));
    // The host's page: a red rectangle.
    Gems g;
    g.Page(10000, 10000);
    g.Rect(RECT{0, 0, 10000, 10000}, RGB(255, 0, 0), RGB(255, 0, 0), true);
    long host = PageFromGems(f.im, g);
    ASSERT_NE(0, host);
    long code = -1;
    // A system colour is taken as the system has it.
    ASSERT_EQ(S_OK, f.im->MakeCalendar(host, 2000, 0, 1, 0x80000008, RGB(0, 0, 128), 1, 0, 0, &code));
    EXPECT_EQ(0, code);
    int texts = 0, rects = 0, images = 0;
    std::vector<Record> records = Records(f.im);
    for (size_t i = 1; i < records.size(); ++i) {
        const Record& r = records[i];
        texts += r.type == 4;
        rects += r.type == 7;
        images += r.type == 3;
    }
    EXPECT_EQ(7 + 1 + 29, texts) << "letters, the title and February 2000's days";
    EXPECT_EQ(3, rects) << "the frames of the header and the month, the host's rectangle";
    EXPECT_EQ(0, images) << "the placeholder went, the picture took the host's page";
    // The picture now shows the host's red page.
    EXPECT_EQ(RGB(255, 0, 0), f.PagePixel((picture.left + picture.right) / 2, picture.top + 500));

    struct Bad { long image; long year, all, month; HRESULT hr; long code; } bad[] = {
        {0, 2000, 0, 1, E_POINTER, -1},
        {12345, 2000, 0, 1, E_INVALIDARG, -1},
        {host, 2000, 0, 12, S_OK, 1},
        {host, 0, 1, 0, S_OK, 1},
    };
    size_t objects = Records(f.im).size();
    for (const Bad& b : bad) {
        long c = -1;
        EXPECT_EQ(b.hr, f.im->MakeCalendar(b.image, b.year, b.all, b.month, 0, 0, 0, 0, 0, &c)) << b.month;
        EXPECT_EQ(b.code, c) << b.image << " " << b.year << " " << b.month;
        EXPECT_EQ(objects, Records(f.im).size());
    }
    f.im->DeletePage(host);
}

}  // namespace
