// The dialogs' shared utilities: locale numbers, lines of resource strings,
// recoloured bitmaps, colour buttons and numeric edit fields.
#include "uifixtures.h"
#include "DDialogIds.h"
#include "DDialogUtil.h"

// Overrides the decimal separator for one scope. The destructor ends the override even when an
// assertion leaves the test early, so later tests are not affected.
struct Separator
{
    explicit Separator(const char* s) { OverrideDecimalSeparator(s); }
    ~Separator() { OverrideDecimalSeparator(nullptr); }
};

// The check runs while the user is typing, so unfinished entries must pass: an empty text in both
// kinds of field, and a lone separator in a real one. A second separator, a letter or a space
// fails in both.
TEST(Numbers, TextsOfIntegerAndRealFields)
{
    struct Case { const char* text; bool integer, real; } cases[] = {
        {"", true, true},        {"120", true, true},    {"-4", true, true},
        {"+7", true, true},      {"1.5", false, true},   {"1.5.2", false, false},
        {".", false, true},      {"12a", false, false},  {"1 2", false, false},
        {"1,5", false, false},
    };
    CDNumericEdit e;
    for (const Case& c : cases) {
        e.real = false;
        EXPECT_EQ(c.integer, e.IsValidText(c.text)) << c.text;
        e.real = true;
        EXPECT_EQ(c.real, e.IsValidText(c.text)) << c.text;
    }
}

TEST(Numbers, CommaLocaleReadsAndWritesItsSeparator)
{
    Separator comma(",");
    CDNumericEdit e;
    e.real = true;
    EXPECT_TRUE(e.IsValidText("1,5"));
    EXPECT_FALSE(e.IsValidText("1.5"));
    EXPECT_EQ(',', DecimalSeparator());
    EXPECT_EQ("0,20", FormatLocale2(0.2));
    EXPECT_EQ("110,00", FormatLocale2(110));
    // Any window will do as the parent, since GetDlgItem only looks for a child with the given id;
    // that id is passed in the menu argument.
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 100, 100, nullptr, nullptr, nullptr, nullptr);
    CreateWindowExA(0, "EDIT", "1,5", WS_CHILD, 0, 0, 50, 20, parent, HMENU(7), nullptr, nullptr);
    EXPECT_DOUBLE_EQ(1.5, GetDlgItemDouble(parent, 7));
    SetDlgItemTextA(parent, 7, "");
    // An empty field reads as zero rather than keeping the earlier 1.5.
    EXPECT_DOUBLE_EQ(0.0, GetDlgItemDouble(parent, 7));
    DestroyWindow(parent);
}

// The two values are texts already formatted for the locale, so %d and %s alike simply mark a
// place. Two places are filled and %% becomes a single sign. Anything further, such as a third %s
// or a %n, comes out as written, where a printf call would look for arguments that were not
// passed.
TEST(Numbers, PlaceholdersOfMessagesAreReplacedAndNothingElse)
{
    EXPECT_EQ("from 1 to 9.", FormatTwo("from %d to %d.", "1", "9"));
    EXPECT_EQ("0,20 - 73,33 %", FormatTwo("%s - %s %%", "0,20", "73,33"));
    EXPECT_EQ("a b %s %n %x", FormatTwo("%s %s %s %n %x", "a", "b"));
}

TEST(Lines, NthLineOfAText)
{
    struct Case { const char* text; int n; bool found; const char* line; } cases[] = {
        {"", 0, true, ""},           {"", 1, false, ""},
        {"Fade\nTowards white", 0, true, "Fade"},
        {"Fade\nTowards white", 1, true, "Towards white"},
        {"Fade\nTowards white", 2, false, ""},
        {"a\n", 1, true, ""},        {"a\n\nc", 2, true, "c"},
    };
    for (const Case& c : cases) {
        // Starts with old content to show that a line not found empties the output instead of
        // leaving it as it was.
        std::string out = "old";
        EXPECT_EQ(c.found, ExtractLine(c.text, out, c.n)) << c.text << " " << c.n;
        EXPECT_EQ(c.line, out) << c.text << " " << c.n;
    }
    EXPECT_EQ(unsigned('A'), MbcsCharAt("AB"));
    EXPECT_EQ(0u, MbcsCharAt(""));
}

TEST(Bitmaps, WhiteBecomesTheColourAndNothingElseChanges)
{
    LanguageLibrary lang;
    HBITMAP swatch = LoadBitmapRecoloured(lang.module, IDB_GREYSWATCH, RGB(10, 20, 30));
    ASSERT_NE(nullptr, swatch);
    EXPECT_EQ(RGB(10, 20, 30), PixelOf(swatch, 8, 6));
    EXPECT_EQ(RGB(0, 0, 0), PixelOf(swatch, 0, 0));
    DeleteObject(swatch);
    // The sample photograph holds no pure white: it comes back unchanged.
    HBITMAP plain = LoadBitmapRecoloured(lang.module, IDB_SAMPLE, RGB(1, 2, 3));
    HBITMAP again = LoadBitmapRecoloured(lang.module, IDB_SAMPLE, RGB(200, 0, 0));
    // The two loads differ only in the colour asked for, so a sampled pixel that was replaced
    // would differ between them.
    for (int x = 0; x < 96; x += 7)
        for (int y = 0; y < 64; y += 5) ASSERT_EQ(PixelOf(plain, x, y), PixelOf(again, x, y));
    DeleteObject(plain);
    DeleteObject(again);
    // An unknown resource id gives null, not an empty bitmap.
    EXPECT_EQ(nullptr, LoadBitmapRecoloured(lang.module, 4242, 0));
    // The button-face loader maps the pictures' light grey to the face colour.
    HBITMAP align = LoadBitmapImage(lang.module, IDB_TP_ALIGNLEFT);
    ASSERT_NE(nullptr, align);
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), PixelOf(align, 0, 0));
    DeleteObject(align);
}

TEST(ColourButton, ShowsItsPictureAboveABarOfItsColour)
{
    LanguageLibrary lang;
    HWND parent = CreateWindowExA(0, "STATIC", "", WS_POPUP, 0, 0, 200, 100, nullptr, nullptr, nullptr, nullptr);
    HWND b = CreateWindowExA(0, "BUTTON", "", WS_CHILD | BS_PUSHBUTTON | BS_BITMAP, 0, 0, 50, 40, parent,
                             HMENU(250), nullptr, nullptr);
    HBITMAP source = LoadBitmapImage(lang.module, IDB_LINECOLOUR);
    CDColorButton button;
    button.Attach(b, source, RGB(255, 0, 0));
    // Asks the button itself for its picture, which shows that Attach handed the canvas over and
    // did not merely create it.
    HBITMAP canvas = reinterpret_cast<HBITMAP>(SendMessageA(b, BM_GETIMAGE, IMAGE_BITMAP, 0));
    ASSERT_EQ(button.canvas, canvas);
    SIZE s = SizeOf(canvas);
    // The canvas takes the size of the button, 50 x 40, not that of the picture.
    EXPECT_EQ(50, s.cx);
    EXPECT_EQ(40, s.cy);
    // The bar spans (10, 27) to (40, 32): a 0x404040 outline round the colour.
    EXPECT_EQ(RGB(255, 0, 0), PixelOf(canvas, 25, 29));
    EXPECT_EQ(RGB(0x40, 0x40, 0x40), PixelOf(canvas, 10, 29));
    EXPECT_EQ(GetSysColor(COLOR_3DFACE), PixelOf(canvas, 2, 38));
    // The picture, centred at a fifth of the height: its dark pen stroke.
    SIZE p = SizeOf(source);
    // The picture starts at (50 - its width) / 2 across and 40 / 5 = 8 down, so its pixel (9, 0)
    // is found 9 further right in row 8.
    EXPECT_EQ(PixelOf(source, 9, 0), PixelOf(canvas, (50 - p.cx) / 2 + 9, 8));
    // A new colour is drawn into the existing canvas: the same handle shows blue where it showed
    // red.
    button.SetColour(RGB(0, 0, 255));
    EXPECT_EQ(canvas, button.canvas) << "the canvas is made once";
    EXPECT_EQ(RGB(0, 0, 255), PixelOf(canvas, 25, 29));
    // Detached while the button window and the source bitmap both still exist.
    button.Detach();
    DeleteObject(source);
    DestroyWindow(parent);
}

// Two numeric edits and a Cancel button in a dialog-like window.
struct EditsWindow
{
    // Field 11 takes real numbers from 0.2 to 110 and field 12 whole numbers from 60 to 33000; the
    // tests choose their values around these limits. The Cancel button has the id IDCANCEL, by
    // which the range check knows to let the focus go.
    EditsWindow()
    {
        dialog = CreateWindowExA(0, "STATIC", "", WS_POPUP | WS_VISIBLE, 0, 0, 300, 100, nullptr,
                                 nullptr, nullptr, nullptr);
        SetWindowLongPtrA(dialog, GWL_STYLE, GetWindowLongPtrA(dialog, GWL_STYLE));
        for (int id : {11, 12})
            CreateWindowExA(0, "EDIT", "", WS_CHILD | WS_VISIBLE, id * 10, 0, 50, 20, dialog, HMENU(INT_PTR(id)),
                            nullptr, nullptr);
        CreateWindowExA(0, "BUTTON", "Cancel", WS_CHILD | WS_VISIBLE, 0, 50, 50, 20, dialog, HMENU(IDCANCEL),
                        nullptr, nullptr);
        a.Attach(dialog, 11);
        b.Attach(dialog, 12);
        a.SetRealRange(0.2, 110, IDS_RANGE_REAL);
        b.SetIntRange(60, 33000, IDS_RANGE_INT);
    }
    // The edits are members and outlive this body, so they still exist while their windows are
    // being destroyed.
    ~EditsWindow() { DestroyWindow(dialog); }
    // Focuses the field first, so that a later move of the focus counts as leaving it, then runs
    // the text check directly.
    void Type(CDNumericEdit& e, const char* text)
    {
        SetFocus(e.edit);
        SetWindowTextA(e.edit, text);
        e.Validate();
    }
    HWND dialog;
    CDNumericEdit a, b;
};

TEST(NumericEdit, InvalidTextIsRefusedAndTheLastValidComesBack)
{
    EditsWindow w;
    w.Type(w.a, "12.5");
    EXPECT_STREQ("12.5", w.a.lastValid);
    // The whole text is refused, not just its last character, and the stored 12.5 is put back.
    w.Type(w.a, "12.5x");
    EXPECT_EQ("12.5", ItemText(w.dialog, 11));
    w.Type(w.b, "1.5");
    // Nothing valid was typed into this field before, so it goes back to being empty.
    EXPECT_EQ("", ItemText(w.dialog, 12)) << "no separator in an integer field";
}

TEST(NumericEdit, LeavingWithAValueOutOfRangeShowsTheRangeAndKeepsTheFocus)
{
    LanguageLibrary lang;
    MessageLog log;
    EditsWindow w;
    w.Type(w.a, "0.1");
    // Taking the focus from the first field runs its check: 0.1 is below 0.20, so the message
    // appears and the focus returns.
    SetFocus(w.b.edit);
    ASSERT_EQ(1u, MessageLog::texts.size());
    EXPECT_EQ("Enter a number from 0.20 to 110.00.", MessageLog::texts[0]);
    EXPECT_EQ("", MessageLog::captions[0]);
    EXPECT_EQ(w.a.edit, GetFocus());
    // To Cancel, nothing is checked.
    SetFocus(GetDlgItem(w.dialog, IDCANCEL));
    // The field still holds 0.1, but a user who cancels must not be held back by it.
    EXPECT_EQ(1u, MessageLog::texts.size());
    // Integers in decimal; Enter runs the check too.
    w.Type(w.b, "40");
    // 13 is the Enter key. The check runs without the focus having moved, and 40 is below 60.
    SendMessageA(w.b.edit, WM_CHAR, 13, 0);
    ASSERT_EQ(2u, MessageLog::texts.size());
    EXPECT_EQ("Enter a whole number from 60 to 33000.", MessageLog::texts[1]);
    EXPECT_EQ(w.b.edit, GetFocus());
    w.Type(w.b, "600");
    SetFocus(w.a.edit);
    // 600 lies within the range, so leaving is silent. The first field still holds its 0.1, but
    // gaining the focus checks nothing.
    EXPECT_EQ(2u, MessageLog::texts.size());
}

TEST(NumericEdit, TwoFieldsOutOfRangeDoNotTakeTheFocusFromEachOther)
{
    LanguageLibrary lang;
    MessageLog log;
    EditsWindow w;
    // Set without focusing the field, so its 5, below the minimum of 60, has raised no message
    // yet.
    SetWindowTextA(w.b.edit, "5");
    w.b.Validate();
    w.Type(w.a, "500");
    // a loses the focus to b (out of range itself): one message, a keeps it.
    SetFocus(w.b.edit);
    // When the first field takes the focus back, the second one loses it while holding a bad
    // value. If that counted as leaving, it would show its own message and pull the focus over,
    // and the two could go on in turn.
    EXPECT_EQ(1u, MessageLog::texts.size());
    EXPECT_EQ(w.a.edit, GetFocus());
}
